#pragma once
// Preferences: string entries by key, kept in memory and written as one file on save()
// (<data folder>/prefs.json, a JSON object of strings). The game keeps its whole save store in one
// entry ("Save_Data"), so losing that file loses everything: a save replaces the file atomically
// (temporary file, fsync, rename, fsync of the folder) and a damaged file is moved aside, never
// overwritten. Single-threaded, like the rest of the world.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Where the entries live between runs: the text of one JSON object of strings. The store keeps the
// parsing, the checks and the entries; a back end only reads, keeps aside and replaces that text.
class PrefsBackend {
 public:
  virtual ~PrefsBackend() = default;

  struct Read {
    enum class Outcome { Found, Missing, Failed };
    Outcome outcome = Outcome::Missing;
    std::string text;     // Found: the whole stored text
    std::string problem;  // Failed: why it could not be read
  };
  // How the store is named in messages (the file's path).
  virtual std::string name() const = 0;
  virtual Read read() = 0;
  // Keeps the text read() found, found damaged, where no later write() replaces it, and takes it
  // out of the way of the next write. Answers where it went, or empty with `problem` saying why
  // (the store then never writes over it).
  virtual std::filesystem::path keepAside(std::string& problem) = 0;
  // Replaces the stored text with `text`, whole or not at all.
  virtual PrefsSaveResult write(const std::string& text) = 0;
};

// A preferences "file" held in memory: for fuzzing and tests of the readers, so no input touches
// the disk. Starts with `text`, or with no file at all.
class MemoryPrefs final : public PrefsBackend {
 public:
  MemoryPrefs() = default;
  explicit MemoryPrefs(std::string text) : text_(std::move(text)), present_(true) {}

  std::string name() const override { return "prefs.json (in memory)"; }
  Read read() override;
  std::filesystem::path keepAside(std::string& problem) override;
  PrefsSaveResult write(const std::string& text) override;

  // The stored text: what it started with or what the last write() put there.
  const std::string& text() const { return text_; }
  bool present() const { return present_; }
  // Texts kept aside as damaged, oldest first.
  const std::vector<std::string>& keptAside() const { return kept_; }

 private:
  std::string text_;
  bool present_ = false;
  std::vector<std::string> kept_;
};

class Preferences final : public Service {
 public:
  // The world's store: <dataDir>/prefs.json, or in memory when the world has no data folder.
  // Loads at once; see loadResult().
  explicit Preferences(World& world);
  // A store on `file` (empty: in memory), loaded at once. The folder is not created.
  explicit Preferences(std::filesystem::path file);
  // A store on `backend`, loaded at once; file() is empty.
  explicit Preferences(std::unique_ptr<PrefsBackend> backend);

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
  std::unique_ptr<PrefsBackend> backend_;  // null: in memory only, nothing is read or written
  std::map<std::string, std::string, std::less<>> values_;
  PrefsLoadResult load_;
  bool damagedInPlace_ = false;  // a damaged file that could not be moved aside: never replace it
};

}  // namespace eng
