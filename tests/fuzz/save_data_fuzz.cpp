// Fuzz target of the save store's loader: any text as the "Save_Data" entry, over preferences
// held in memory so that no input touches the disk (the records inside have their own target,
// save_records_fuzz.cpp; the preferences file itself has prefs_file_fuzz.cpp).
//
// Beyond "no crash, no sanitizer report" it checks what the game relies on after a load:
// keys are unique and never empty, a damaged entry is kept aside whole, and what the store
// saves into the preferences reads back as the same store. Each input is parsed twice (the
// load and the read-back) and written once, which keeps the target fast.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "game/core/save_data.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

void checkKeys(const Pairs& pairs) {
  std::unordered_set<std::string_view> seen;
  for (const auto& [key, value] : pairs)
    fuzz::check(!key.empty() && seen.insert(key).second, "keys are unique and never empty");
}

// A written entry must read back cleanly as the same pairs, in the same order.
void checkReadsBack(const std::string& written, const Pairs& pairs) {
  const game::SaveEntryParse reread = game::SaveData::parseEntry(written);
  fuzz::check(reread.outcome == game::SaveLoadResult::Outcome::Loaded, "a written entry loads cleanly");
  fuzz::check(reread.pairs == pairs, "a written entry reads back the same pairs");
}

}  // namespace

SCHOOL_FUZZ_TARGET(save_data, 64 * 1024) {
  const std::string_view text = fuzz::text(data, size);
  eng::LogCapture quiet;

  // Through the preferences, as the game loads and saves it. The preferences hold only valid
  // UTF-8, so other texts never reach this path in the game either: their entry is read straight
  // by the parser and written back by the store's writer.
  eng::Preferences prefs(std::make_unique<eng::MemoryPrefs>());
  prefs.setString("Save_Data", text);
  if (!prefs.hasKey("Save_Data")) {
    const game::SaveEntryParse parse = game::SaveData::parseEntry(text);
    checkKeys(parse.pairs);
    if (parse.outcome == game::SaveLoadResult::Outcome::Damaged)
      fuzz::check(parse.pairs.empty(), "a damaged entry gives no pairs");
    checkReadsBack(game::SaveData::entryText(parse.pairs), parse.pairs);
    return 0;
  }

  game::SaveData::SaveDataBase store(prefs, "Save", "_Data");
  const game::SaveLoadResult& load = store.Load();
  Pairs pairs;
  for (const std::string& key : store.Keys()) pairs.emplace_back(key, *store.GetJsonString(key));
  checkKeys(pairs);
  if (load.outcome == game::SaveLoadResult::Outcome::Damaged)
    fuzz::check(pairs.empty(), "a damaged entry gives no pairs");
  if (load.outcome != game::SaveLoadResult::Outcome::Loaded)
    fuzz::check(prefs.getString(load.keptAs) == text, "a damaged entry is kept aside whole");
  fuzz::check(store.Save().written(), "the store saves into the preferences file");
  checkReadsBack(prefs.getString("Save_Data"), pairs);
  return 0;
}
