// Fuzz target of the save store's loader: any text as the "Save_Data" entry, over preferences
// held in memory so that no input touches the disk (the records inside have their own target,
// save_records_fuzz.cpp).
//
// Beyond "no crash, no sanitizer report" it checks what the game relies on after a load:
// keys are unique and never empty, the loaded store writes and reads back unchanged, the
// preferences-backed load agrees with the parser, and what the store saves into the
// preferences file loads back as the same store.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "game/core/save_data.h"
#include "tests/fuzz/fuzz_target.h"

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

  return 0;
}
