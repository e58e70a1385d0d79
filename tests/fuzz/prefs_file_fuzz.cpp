// Fuzz target of the preferences file's reader: any text as the whole prefs.json, held in memory.
//
// A text is loaded or found damaged, never half read: a damaged one leaves no entry, is kept aside
// whole and named in the reason, and the next save writes a fresh file instead of it. A loaded one
// holds every member of the object, and what a save writes loads back as the same entries (the
// second save writes the same bytes).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "tests/fuzz/fuzz_target.h"

SCHOOL_FUZZ_TARGET(prefs_file, 256 * 1024) {
  using Outcome = eng::PrefsLoadResult::Outcome;
  const std::string_view text = fuzz::text(data, size);
  eng::LogCapture quiet;

  auto backend = std::make_unique<eng::MemoryPrefs>(std::string(text));
  eng::MemoryPrefs& file = *backend;
  eng::Preferences prefs(std::move(backend));
  const eng::PrefsLoadResult& load = prefs.loadResult();
  fuzz::check(load.outcome == Outcome::Loaded || load.outcome == Outcome::Damaged, "a present file loads or is damaged");

  if (load.outcome == Outcome::Damaged) {
    fuzz::check(load.reason.find(file.name()) != std::string::npos, "the reason names the file");
    fuzz::check(!load.keptAs.empty() && file.keptAside().size() == 1 && file.keptAside().front() == text,
                "a damaged file is kept aside whole");
    fuzz::check(quiet.contains(file.name()), "the warning names the file");
    fuzz::check(prefs.save().written() && file.text() == "{}", "a damaged file leaves no entry and is not reused");
    return 0;
  }

  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  fuzz::check(doc.is_object(), "a loaded file is a JSON object");
  for (const auto& [key, value] : doc.items())
    fuzz::check(prefs.hasKey(key) && prefs.getString(key) == value.get<std::string>(), "every member is an entry");

  fuzz::check(prefs.save().written(), "a loaded file saves");
  const std::string first = file.text();
  auto again = std::make_unique<eng::MemoryPrefs>(first);
  eng::MemoryPrefs& second = *again;
  eng::Preferences reread(std::move(again));
  fuzz::check(reread.loadResult().outcome == Outcome::Loaded, "a saved file loads");
  for (const auto& [key, value] : doc.items())
    fuzz::check(reread.getString(key) == value.get<std::string>(), "a saved file holds every entry");
  fuzz::check(reread.save().written() && second.text() == first, "a saved file saves the same bytes");
  return 0;
}
