#pragma once
// Preferences: string entries by key, kept in memory and written as one file on save()
// (<data folder>/prefs.json, a JSON object of strings). The game keeps its whole save store in one
// entry ("Save_Data"), so losing that file loses everything: a save replaces the file atomically
// (temporary file, fsync, rename, fsync of the folder) and a damaged file is moved aside, never
// overwritten. Single-threaded, like the rest of the world.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/world.h"

namespace eng {

struct PrefsLoadResult {
  enum class Outcome {
    Loaded,    // the file was read
    Missing,   // no file yet: the store starts empty
    InMemory,  // no file path: nothing is read or written
    Damaged,   // unreadable or not an object of strings: moved to keptAs, the store starts empty
  };
  Outcome outcome = Outcome::InMemory;
  std::string reason;              // Damaged: what was wrong (and whether moving it aside failed)
  std::filesystem::path keptAs;    // Damaged: where the old file now is (empty if it could not move)
};

struct PrefsSaveResult {
  enum class Outcome {
    Written,   // the file now holds every entry
    InMemory,  // no file path: nothing was written
    Failed,    // the entries stay in memory for a later save; the file holds the old entries
               // (or the new ones when only the final flush of the folder failed)
  };
  Outcome outcome = Outcome::Failed;
  std::string reason;  // InMemory and Failed: why (the failing step, the path and the system error)
  bool written() const { return outcome == Outcome::Written; }
};

class Preferences final : public Service {
 public:
  // The world's store: <dataDir>/prefs.json, or in memory when the world has no data folder.
  // Loads at once; see loadResult().
  explicit Preferences(World& world);
  // A store on `file` (empty: in memory), loaded at once. The folder is not created.
  explicit Preferences(std::filesystem::path file);

  // How the file was found when the store was made. A damaged file is also logged as a warning.
  const PrefsLoadResult& loadResult() const { return load_; }
  const std::filesystem::path& file() const { return file_; }

  // The value under `key`, or `fallback` when there is none.
  std::string getString(std::string_view key, std::string_view fallback = {}) const;
  // Replaces the value in memory only; save() writes it. Key or value that is not valid UTF-8 is
  // refused (logged once per key) and the old value stays.
  void setString(std::string_view key, std::string_view value);
  bool hasKey(std::string_view key) const;
  // Removes one key (absent: nothing happens) or every key, in memory only.
  void deleteKey(std::string_view key);
  void deleteAll();

  // Writes every entry to the file, replacing the old one atomically: after a crash at any moment
  // the file holds either the old or the new entries. Never throws; a failure is the result.
  PrefsSaveResult save();

 private:
  void loadFile();

  std::filesystem::path file_;
  std::map<std::string, std::string, std::less<>> values_;
  PrefsLoadResult load_;
  bool damagedInPlace_ = false;  // a damaged file that could not be moved aside: never replace it
};

}  // namespace eng
