// Fuzz target of the save store's loader: any text as the "Save_Data" entry, and any text as a
// record. Built with libFuzzer under clang (SCHOOL_FUZZ); game_tests also links it and replays
// the corpus in tests/fuzz/corpus/save_data/ through it.
//
// Beyond "no crash, no sanitizer report" it checks what the game relies on after a load:
// keys are unique and never empty, the loaded store writes and reads back unchanged, the
// preferences-backed load agrees with the parser, and every record read from any text writes a
// text that reads back as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "game/core/records.h"
#include "game/core/save_data.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

template <class R>
void recordRoundTrip(std::string_view text) {
  R record;
  if (!game::readRecord(text, record, "fuzz")) return;
  const std::string written = game::recordText(record);
  R again;
  require(game::readRecord(written, again, "fuzz"));
  require(again == record);
  require(game::recordText(again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::LogCapture quiet;

  const game::SaveEntryParse parse = game::SaveData::parseEntry(text);
  std::unordered_set<std::string> seen;
  for (const auto& [key, value] : parse.pairs) require(!key.empty() && seen.insert(key).second);
  if (parse.outcome == game::SaveLoadResult::Outcome::Damaged) require(parse.pairs.empty());

  const std::string written = game::SaveData::entryText(parse.pairs);
  const game::SaveEntryParse reread = game::SaveData::parseEntry(written);
  require(reread.outcome == game::SaveLoadResult::Outcome::Loaded);
  require(reread.pairs == parse.pairs);

  // Through an in-memory preferences store, as the game loads it. The preferences hold only
  // valid UTF-8, so other texts never reach this path in the game either.
  eng::Preferences prefs{std::filesystem::path()};
  prefs.setString("Save_Data", text);
  if (prefs.hasKey("Save_Data")) {
    game::SaveData::SaveDataBase store(prefs, "Save", "_Data");
    store.Load();
    require(store.Keys().size() == parse.pairs.size());
    if (parse.outcome != game::SaveLoadResult::Outcome::Loaded) require(prefs.getString(store.loadResult().keptAs) == text);
    store.Save();
    require(prefs.getString("Save_Data") == written);
  }

  for (const auto& [key, value] : parse.pairs) {
    recordRoundTrip<game::envData>(value);
    recordRoundTrip<game::user>(value);
    recordRoundTrip<game::missionData>(value);
  }
  recordRoundTrip<game::envData>(text);
  recordRoundTrip<game::user>(text);
  recordRoundTrip<game::missionData>(text);
  return 0;
}
