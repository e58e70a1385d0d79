// Fuzz target of the save store's loader: any text as the "Save_Data" entry, and any text as a
// record, over preferences held in memory so that no input touches the disk.
//
// Beyond "no crash, no sanitizer report" it checks what the game relies on after a load:
// keys are unique and never empty, the loaded store writes and reads back unchanged, the
// preferences-backed load agrees with the parser, what the store saves into the preferences file
// loads back as the same store, and every record read from any text writes a text that reads
// back as the same record.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "game/core/records.h"
#include "game/core/save_data.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// A text holding none of the record's members reads as the defaults, whose round trip is the
// same for every input: checked once, so the target spends its time on texts that differ.
template <class R>
void recordRoundTrip(std::string_view text) {
  R record;
  game::RecordReport report;
  if (!game::readRecord(text, record, "fuzz", &report)) return;
  if (report.found.empty()) {
    static const bool defaultsChecked = (recordRoundTrip<R>(game::recordText(R{})), true);
    (void)defaultsChecked;
    return;
  }
  const std::string written = game::recordText(record);
  R again;
  fuzz::check(game::readRecord(written, again, "fuzz"), "a written record reads back");
  fuzz::check(again == record, "a written record reads back equal");
  fuzz::check(game::recordText(again) == written, "a record read back writes the same text");
}

}  // namespace

SCHOOL_FUZZ_TARGET(save_data, 64 * 1024) {
  const std::string_view text = fuzz::text(data, size);
  eng::LogCapture quiet;

  const game::SaveEntryParse parse = game::SaveData::parseEntry(text);
  std::unordered_set<std::string> seen;
  for (const auto& [key, value] : parse.pairs)
    fuzz::check(!key.empty() && seen.insert(key).second, "keys are unique and never empty");
  if (parse.outcome == game::SaveLoadResult::Outcome::Damaged)
    fuzz::check(parse.pairs.empty(), "a damaged entry gives no pairs");

  const std::string written = game::SaveData::entryText(parse.pairs);

  // Through the preferences, as the game loads and saves it. The preferences hold only valid
  // UTF-8, so other texts never reach this path in the game either: their entry is read back
  // straight from the parser.
  auto file = std::make_unique<eng::MemoryPrefs>();
  eng::MemoryPrefs& stored = *file;
  eng::Preferences prefs(std::move(file));
  prefs.setString("Save_Data", text);
  if (!prefs.hasKey("Save_Data")) {
    const game::SaveEntryParse reread = game::SaveData::parseEntry(written);
    fuzz::check(reread.outcome == game::SaveLoadResult::Outcome::Loaded, "a written entry loads cleanly");
    fuzz::check(reread.pairs == parse.pairs, "a written entry reads back the same pairs");
  } else {
    game::SaveData::SaveDataBase store(prefs, "Save", "_Data");
    store.Load();
    fuzz::check(store.Keys().size() == parse.pairs.size(), "the store holds every parsed pair");
    if (parse.outcome != game::SaveLoadResult::Outcome::Loaded)
      fuzz::check(prefs.getString(store.loadResult().keptAs) == text, "a damaged entry is kept aside whole");
    fuzz::check(store.Save().written(), "the store saves into the preferences file");
    fuzz::check(prefs.getString("Save_Data") == written, "the store saves the parsed pairs");

    eng::Preferences again(std::make_unique<eng::MemoryPrefs>(stored.text()));
    fuzz::check(again.loadResult().outcome == eng::PrefsLoadResult::Outcome::Loaded, "the saved file loads");
    game::SaveData::SaveDataBase back(again, "Save", "_Data");
    fuzz::check(back.Load().outcome == game::SaveLoadResult::Outcome::Loaded, "the saved entry loads cleanly");
    fuzz::check(back.Keys() == store.Keys(), "the saved store reads back the same keys");
    for (const std::string& key : store.Keys())
      fuzz::check(*back.GetJsonString(key) == *store.GetJsonString(key), "the saved store reads back the same texts");
  }

  // A value is read as the record its key names, as the game reads it. A text that is no store
  // entry is read as each record: a record text damaged into something else lands here.
  for (const auto& [key, value] : parse.pairs) {
    const bool known = key == "env1" || key == "p1" || key == "p2" || key == "mis1";
    if (key == "env1" || !known) recordRoundTrip<game::envData>(value);
    if (key == "p1" || key == "p2" || !known) recordRoundTrip<game::user>(value);
    if (key == "mis1" || !known) recordRoundTrip<game::missionData>(value);
  }
  if (parse.outcome != game::SaveLoadResult::Outcome::Loaded) {
    recordRoundTrip<game::envData>(text);
    recordRoundTrip<game::user>(text);
    recordRoundTrip<game::missionData>(text);
  }
  return 0;
}
