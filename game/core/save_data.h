#pragma once
// The save store: string values under string keys, kept in memory in insertion order and written
// as one preference entry "Save_Data" holding {"keys":[...],"values":[...]} (compact JSON, the
// pairs in map order). The game keeps each record's JSON text under "env1", "p1", "p2" or "mis1".
//
// Bind the store to the world's preferences once at start (SaveData::attach); the store loads the
// entry on first use and never reloads it. Changes stay in memory until Save(), which writes at
// once through the atomic preferences save and reports the outcome. Nothing saves on its own:
// neither a destructor nor the end of the process writes anything (the quit step saves).
//
// A damaged entry (not JSON, wrong shape, a key twice, unequal arrays, "keys" or "values"
// missing) is logged and its text kept aside under the preference key "Save_Data.damaged"
// (".damaged.2", ".3" ... when that key already holds other text), written with the next save;
// the store keeps what can be read of it. The game then starts with default records.
//
// A record text under one key that cannot be read (GetClass finds no JSON object there, or a
// reader refuses it through keepAside) is kept the same way under "Save_Data.<key>.damaged"
// (".2", ".3" ... when taken by other text); the key's own text stays in the map until a writer
// replaces it, and the copy goes to disk with the same save that writes the replacement.
#include <concepts>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/io/prefs.h"
#include "game/core/records.h"

namespace game {

// How the entry was found when the store loaded it.
struct SaveLoadResult {
  enum class Outcome {
    Missing,   // no entry: the store starts empty
    Loaded,    // read as the game writes it
    Repaired,  // read in part (a key twice, unequal arrays, extra members); text kept aside
    Damaged,   // nothing could be read (not JSON, wrong shape); text kept aside, store empty
  };
  Outcome outcome = Outcome::Missing;
  std::string reason;  // Repaired and Damaged: what was wrong
  std::string keptAs;  // Repaired and Damaged: the preference key holding the old text
};

// The pairs read from one entry text, and what was wrong with it.
struct SaveEntryParse {
  std::vector<std::pair<std::string, std::string>> pairs;  // keys unique, in stored order
  SaveLoadResult::Outcome outcome = SaveLoadResult::Outcome::Loaded;
  std::string reason;
};

// A record type of the store: its text form and its reader (game/core/records.h).
template <class T>
concept SaveRecord = requires(const T& c, T& r, std::string_view s) {
  { recordText(c) } -> std::convertible_to<std::string>;
  { readRecord(s, r, s) } -> std::convertible_to<bool>;
};

class SaveData {
 public:
  class SaveDataBase;

  SaveData() = default;

  // Binds the store to `prefs` (the world's preferences). Binding another store object drops
  // the loaded map, so the next operation loads from the new one; binding the same is a no-op.
  // `prefs` must outlive the binding (detach() before it goes).
  static void attach(eng::Preferences& prefs);
  // Drops the binding and the loaded map, without saving. Unbound, the store works on a private
  // in-memory preferences object (logged once): nothing reaches a file.
  static void detach();

  // The one store, made and loaded on first use.
  static SaveDataBase& Savedatabase();

  // Every operation with a key refuses an empty key with std::invalid_argument("invalid key!!")
  // and leaves the map unchanged; ContainsKey answers false instead.
  template <SaveRecord T>
  static void SetClass(std::string_view key, const T& record);
  // A new record read from the text under `key`, or `def` itself (moved) when the key is absent
  // or its text is no JSON object (that text is then kept aside, see above).
  template <SaveRecord T>
  static T GetClass(std::string_view key, T def);
  // Keeps the text under `key` aside as "Save_Data.<key>.damaged" (or the next free ".n") in the
  // preferences, unless that copy exists already; answers the preference key holding it, empty
  // when `key` is absent. Key check as above.
  static std::string keepAside(std::string_view key);
  // Writes the whole map to the entry and saves the preferences file at once.
  static eng::PrefsSaveResult Save();

  // Lists are kept as {"target":[...]}; element types int, float, bool and std::string.
  template <class T>
  static void SetList(std::string_view key, const std::vector<T>& list);
  template <class T>
  static std::vector<T> GetList(std::string_view key, std::vector<T> def);
  static void SetString(std::string_view key, std::string_view value);
  static std::string GetString(std::string_view key, std::string_view def);
  static void SetInt(std::string_view key, int value);
  // Absent: `def`; present but not an int's text: 0.
  static int GetInt(std::string_view key, int def);
  static void SetFloat(std::string_view key, float value);
  // Absent: `def`; present but not a float's text: 0.
  static float GetFloat(std::string_view key, float def);
  static void Clear();
  static void Remove(std::string_view key);
  static bool ContainsKey(std::string_view key);
  static std::vector<std::string> Keys();

  // The entry text of `pairs` exactly as Save writes it.
  static std::string entryText(const std::vector<std::pair<std::string, std::string>>& pairs);
  // Reads an entry text: never throws, whatever the text holds.
  static SaveEntryParse parseEntry(std::string_view text);
};

class SaveData::SaveDataBase {
 public:
  SaveDataBase(eng::Preferences& prefs, std::string path, std::string fileName);
  // No save here: a destructor cannot report a failed write, and at process end the
  // preferences it writes to may already be gone.
  ~SaveDataBase() = default;
  SaveDataBase(const SaveDataBase&) = delete;
  SaveDataBase& operator=(const SaveDataBase&) = delete;

  // Reads the entry path + fileName ("Save_Data") into the map, replacing it.
  const SaveLoadResult& Load();
  const SaveLoadResult& loadResult() const { return load_; }
  eng::PrefsSaveResult Save();

  const std::string& Path() const { return path_; }
  void Path(std::string path) { path_ = std::move(path); }
  const std::string& FileName() const { return fileName_; }
  void FileName(std::string fileName) { fileName_ = std::move(fileName); }

  template <SaveRecord T>
  void SetClass(std::string_view key, const T& record) {
    keyCheck(key);
    put(key, recordText(record));
  }
  template <SaveRecord T>
  T GetClass(std::string_view key, T def) {
    keyCheck(key);
    const std::string* text = find(key);
    if (!text) return def;
    T fresh;
    if (!readRecord(*text, fresh, key)) {
      keepAside(key);
      return def;
    }
    return fresh;
  }
  std::string keepAside(std::string_view key);

  template <class T>
  void SetList(std::string_view key, const std::vector<T>& list);
  template <class T>
  std::vector<T> GetList(std::string_view key, std::vector<T> def) const;
  void SetString(std::string_view key, std::string_view value);
  std::string GetString(std::string_view key, std::string_view def) const;
  void SetInt(std::string_view key, int value);
  int GetInt(std::string_view key, int def) const;
  void SetFloat(std::string_view key, float value);
  float GetFloat(std::string_view key, float def) const;
  // The raw text under `key`, or nullptr when absent (valid until the map changes).
  const std::string* GetJsonString(std::string_view key) const;
  void Clear();
  void Remove(std::string_view key);
  bool ContainsKey(std::string_view key) const;
  std::vector<std::string> Keys() const;

 private:
  static void keyCheck(std::string_view key) {
    if (key.empty()) throw std::invalid_argument("invalid key!!");
  }
  const std::string* find(std::string_view key) const;
  // A replaced value keeps the position of the key's first insertion.
  void put(std::string_view key, std::string value);
  // Puts `text` under `base` in the preferences, or under base.2, base.3 ... when taken by
  // another text; answers the key used (empty when the preferences refused it).
  std::string keepAsideAs(const std::string& base, const std::string& text);

  eng::Preferences* prefs_;  // not owned: the world's service
  std::string path_;
  std::string fileName_;
  std::vector<std::pair<std::string, std::string>> saveDictionary_;
  std::unordered_map<std::string, std::size_t> index_;  // key -> position in saveDictionary_
  SaveLoadResult load_;
};

template <SaveRecord T>
void SaveData::SetClass(std::string_view key, const T& record) {
  Savedatabase().SetClass(key, record);
}

template <SaveRecord T>
T SaveData::GetClass(std::string_view key, T def) {
  return Savedatabase().GetClass(key, std::move(def));
}

template <class T>
void SaveData::SetList(std::string_view key, const std::vector<T>& list) {
  Savedatabase().SetList(key, list);
}

template <class T>
std::vector<T> SaveData::GetList(std::string_view key, std::vector<T> def) {
  return Savedatabase().GetList(key, std::move(def));
}

}  // namespace game
