#include "game/core/save_data.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/log.h"

namespace game {

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;
using Outcome = SaveLoadResult::Outcome;

// `bound` is not owned: the attached preferences must live until detach() or until others are
// attached, because the store keeps a plain pointer to them.
struct StoreState {
  eng::Preferences* bound = nullptr;
  std::unique_ptr<eng::Preferences> memory;  // stands in while nothing is bound
  // Declared last, destroyed first: the store never outlives the preferences it points to.
  std::unique_ptr<SaveData::SaveDataBase> store;
};

// A function-local static is built on the first call, so use during start-up does not depend on
// the order in which source files initialise their globals.
StoreState& state() {
  static StoreState s;
  return s;
}

// Findings pile up in one line, for example "2 keys and 1 values; an empty key".
void addReason(std::string& reasons, std::string_view reason) {
  if (!reasons.empty()) reasons += "; ";
  reasons += reason;
}

// One of the two arrays: null when absent, false when present but not an array of strings.
bool stringArray(const json& doc, const char* name, const json*& out, SaveEntryParse& parse) {
  out = nullptr;
  const auto it = doc.find(name);
  if (it == doc.end()) {
    // A missing array counts as empty.
    parse.outcome = Outcome::Repaired;
    addReason(parse.reason, std::string("\"") + name + "\" missing");
    return true;
  }
  if (!it->is_array()) {
    addReason(parse.reason, std::string("\"") + name + "\" is not an array");
    return false;
  }
  // One entry that is no string rejects the whole array. parseEntry relies on this when it takes
  // string references to the entries without checking them.
  for (const json& e : *it)
    if (!e.is_string()) {
      addReason(parse.reason, std::string("\"") + name + "\" holds a " + e.type_name());
      return false;
    }
  // Points into `doc`, so it holds only as long as the parsed document does.
  out = &*it;
  return true;
}

ordered_json listValue(int v) { return v; }
ordered_json listValue(bool v) { return v; }
ordered_json listValue(float v) {
  // listRead refuses null for a float, so a list saved with a non-finite entry reads back as the
  // caller's default list.
  if (!std::isfinite(v)) return nullptr;
  return detail::floatForJson(v);
}
ordered_json listValue(const std::string& v) { return v; }

// Both 64-bit range checks come before get<int>(), which narrows without checking. On false `out`
// is unchanged.
bool listRead(const json& j, int& out) {
  if (j.is_number_unsigned()) {
    if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
  } else if (j.is_number_integer()) {
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  } else {
    return false;
  }
  out = j.get<int>();
  return true;
}
bool listRead(const json& j, float& out) {
  // Whole numbers pass too, so [1, 2.5] is a valid float list; NaN and values beyond the float
  // range are refused.
  return j.is_number() && detail::floatFromJson(j.get<double>(), out);
}
bool listRead(const json& j, bool& out) {
  if (!j.is_boolean()) return false;
  out = j.get<bool>();
  return true;
}
bool listRead(const json& j, std::string& out) {
  if (!j.is_string()) return false;
  out = j.get<std::string>();
  return true;
}

std::string dumpCompact(const ordered_json& j) {
  // Replacement characters rather than an exception: a stray byte in one value must not stop
  // the whole store from being written.
  return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace

// ---- SaveData ----------------------------------------------------------------------------------

void SaveData::attach(eng::Preferences& prefs) {
  StoreState& s = state();
  if (s.bound == &prefs) return;
  s.store.reset();
  s.bound = &prefs;
}

// The store goes first because it may point to `memory`. Nothing is written here, so changes that
// should last need a Save() before this call.
void SaveData::detach() {
  StoreState& s = state();
  s.store.reset();
  s.memory.reset();
  s.bound = nullptr;
}

SaveData::SaveDataBase& SaveData::Savedatabase() {
  StoreState& s = state();
  // Built and loaded once, then shared until attach() or detach() resets it; a reference kept
  // across either call dangles.
  if (!s.store) {
    eng::Preferences* prefs = s.bound;
    if (!prefs) {
      eng::logWarningOnce("SaveData.unbound",
                          "SaveData used before SaveData::attach(world preferences): saves stay in memory");
      if (!s.memory) s.memory = std::make_unique<eng::Preferences>(std::filesystem::path());
      prefs = s.memory.get();
    }
    // The two parts join into the entry name "Save_Data". The constructor just records them, so
    // Load() has to follow before the store is used.
    s.store = std::make_unique<SaveDataBase>(*prefs, "Save", "_Data");
    s.store->Load();
  }
  return *s.store;
}

// Any of these forwarders may be the first use and so trigger the load.
eng::PrefsSaveResult SaveData::Save() { return Savedatabase().Save(); }
std::string SaveData::keepAside(std::string_view key) { return Savedatabase().keepAside(key); }
void SaveData::SetString(std::string_view key, std::string_view value) { Savedatabase().SetString(key, value); }
std::string SaveData::GetString(std::string_view key, std::string_view def) {
  return Savedatabase().GetString(key, def);
}
void SaveData::SetInt(std::string_view key, int value) { Savedatabase().SetInt(key, value); }
int SaveData::GetInt(std::string_view key, int def) { return Savedatabase().GetInt(key, def); }
void SaveData::SetFloat(std::string_view key, float value) { Savedatabase().SetFloat(key, value); }
float SaveData::GetFloat(std::string_view key, float def) { return Savedatabase().GetFloat(key, def); }
void SaveData::Clear() { Savedatabase().Clear(); }
void SaveData::Remove(std::string_view key) { Savedatabase().Remove(key); }
bool SaveData::ContainsKey(std::string_view key) { return Savedatabase().ContainsKey(key); }
std::vector<std::string> SaveData::Keys() { return Savedatabase().Keys(); }

// The pairs a=1 and b=2 become {"keys":["a","b"],"values":["1","2"]}. Position alone ties a value
// to its key, so both arrays must be filled in step. A value that is itself JSON, such as a
// record, is stored as an escaped string.
std::string SaveData::entryText(const std::vector<std::pair<std::string, std::string>>& pairs) {
  ordered_json keys = ordered_json::array();
  ordered_json values = ordered_json::array();
  for (const auto& [k, v] : pairs) {
    keys.push_back(k);
    values.push_back(v);
  }
  ordered_json out = ordered_json::object();
  out["keys"] = std::move(keys);
  out["values"] = std::move(values);
  return dumpCompact(out);
}

// Gives up, with Damaged and no pairs, when the text is no object or one of the two arrays is not
// made of strings. Lesser flaws set Repaired, add a reason and let the pairs be gathered all the
// same.
SaveEntryParse SaveData::parseEntry(std::string_view text) {
  SaveEntryParse parse;
  // The JSON layer keeps the last of two equal member names; notice it, since the first is lost.
  bool memberTwice = false;
  std::unordered_set<std::string> members;
  // Depth 1 means the outer object's own member names. A set remembers the names seen, and a
  // failed insert reveals a repeat.
  const json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 && parsed.is_string() &&
        !members.insert(parsed.get<std::string>()).second)
      memberTwice = true;
    // Returning false would make the parser drop the element; this callback only watches.
    return true;
  };
  const json doc = json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    parse.outcome = Outcome::Damaged;
    parse.reason = doc.is_discarded() ? "not valid JSON" : std::string("a JSON ") + doc.type_name() + ", not an object";
    return parse;
  }
  const json* keys = nullptr;
  const json* values = nullptr;
  if (!stringArray(doc, "keys", keys, parse) || !stringArray(doc, "values", values, parse)) {
    // Overrides a Repaired set for the other array: "keys" missing and "values" a number ends as
    // Damaged.
    parse.outcome = Outcome::Damaged;
    return parse;
  }
  if (memberTwice) {
    parse.outcome = Outcome::Repaired;
    addReason(parse.reason, "a member twice");
  }
  const std::size_t nKeys = keys ? keys->size() : 0;
  const std::size_t nValues = values ? values->size() : 0;
  // Skipped when an array is absent, which stringArray has already reported.
  if (keys && values && nKeys != nValues) {
    parse.outcome = Outcome::Repaired;
    addReason(parse.reason, std::to_string(nKeys) + " keys and " + std::to_string(nValues) + " values");
  }
  // Unknown members are not carried into the pairs, so the next Save() writes the entry without
  // them.
  std::size_t extra = 0;
  for (const auto& [name, v] : doc.items())
    if (name != "keys" && name != "values") ++extra;
  if (extra > 0) {
    parse.outcome = Outcome::Repaired;
    addReason(parse.reason, std::to_string(extra) + " unknown members");
  }

  // Maps each key to its position in parse.pairs, so that a repeat can find the pair to overwrite.
  std::unordered_map<std::string, std::size_t> at;
  bool keyTwice = false;
  bool emptyKey = false;
  // Surplus entries of the longer array have no partner and are dropped: 3 keys and 2 values give
  // at most 2 pairs.
  const std::size_t count = std::min(nKeys, nValues);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& k = (*keys)[i].get_ref<const std::string&>();
    const std::string& v = (*values)[i].get_ref<const std::string&>();
    if (k.empty()) {
      // No operation can reach an empty key, so it is not carried into the map.
      emptyKey = true;
      continue;
    }
    // The position offered is where the pair will land if the key is new. Keys a, b, a with values
    // 1, 2, 3 end as a=3, b=2.
    const auto [it, fresh] = at.try_emplace(k, parse.pairs.size());
    if (fresh) {
      parse.pairs.emplace_back(k, v);
    } else {
      // As if the pairs had been stored one after another: first position, last value.
      parse.pairs[it->second].second = v;
      keyTwice = true;
    }
  }
  if (keyTwice) {
    parse.outcome = Outcome::Repaired;
    addReason(parse.reason, "a key twice");
  }
  if (emptyKey) {
    parse.outcome = Outcome::Repaired;
    addReason(parse.reason, "an empty key");
  }
  return parse;
}

// ---- SaveData::SaveDataBase ------------------------------------------------------------------

SaveData::SaveDataBase::SaveDataBase(eng::Preferences& prefs, std::string path, std::string fileName)
    : prefs_(&prefs), path_(std::move(path)), fileName_(std::move(fileName)) {}

// Starts from an empty set, so loading again discards changes not yet saved. An absent entry, as
// on a first run, returns the fresh result without a warning.
const SaveLoadResult& SaveData::SaveDataBase::Load() {
  const std::string entry = path_ + fileName_;
  saveDictionary_.clear();
  index_.clear();
  load_ = SaveLoadResult{};
  if (!prefs_->hasKey(entry)) return load_;

  const std::string text = prefs_->getString(entry);
  SaveEntryParse parse = parseEntry(text);
  saveDictionary_ = std::move(parse.pairs);
  // index_ holds each key's position in saveDictionary_, and the two must change together.
  // parseEntry leaves no repeated keys, so every pair gets its own index entry.
  for (std::size_t i = 0; i < saveDictionary_.size(); ++i) index_.emplace(saveDictionary_[i].first, i);
  load_.outcome = parse.outcome;
  if (parse.outcome == Outcome::Loaded) return load_;

  load_.reason = std::move(parse.reason);
  // A merely repaired entry is copied aside as well: the next Save() writes the mended form over
  // it, and whatever was dropped would be gone.
  load_.keptAs = keepAsideAs(entry + ".damaged", text);
  eng::logWarning("save store: the preference entry \"%s\" is damaged (%s); %zu pairs kept, its text is kept under \"%s\"",
                  entry.c_str(), load_.reason.c_str(), saveDictionary_.size(), load_.keptAs.c_str());
  return load_;
}

std::string SaveData::SaveDataBase::keepAsideAs(const std::string& base, const std::string& text) {
  // A preference key rather than a file: the copy reaches the disk in the same atomic write as
  // the next entry, so the old text is never lost before the new one is stored.
  std::string name = base;
  // Stops at the first name that is free or already holds this very text, so meeting the same
  // damage again adds no second copy. If "Save_Data.damaged" holds another text,
  // "Save_Data.damaged.2" is tried next.
  for (int n = 2; prefs_->hasKey(name) && prefs_->getString(name) != text; ++n) name = base + "." + std::to_string(n);
  prefs_->setString(name, text);
  // An empty result tells the caller that no copy is in the preferences.
  return prefs_->hasKey(name) ? name : std::string();
}

// For a text that its reader could not use. The key keeps its value and a copy goes aside: "env1"
// in the "Save_Data" store is copied to "Save_Data.env1.damaged". An absent key gives an empty
// string and no warning.
std::string SaveData::SaveDataBase::keepAside(std::string_view key) {
  keyCheck(key);
  const std::string* text = find(key);
  if (!text) return {};
  const std::string kept = keepAsideAs(path_ + fileName_ + "." + std::string(key) + ".damaged", *text);
  eng::logWarning("save store: the text under \"%.*s\" cannot be read; it is kept under \"%s\"",
                  static_cast<int>(key.size()), key.data(), kept.c_str());
  return kept;
}

// Writes the complete set each time, whatever changed. After a failure the pairs are still in
// memory, so a later call can try again.
eng::PrefsSaveResult SaveData::SaveDataBase::Save() {
  const std::string entry = path_ + fileName_;
  prefs_->setString(entry, entryText(saveDictionary_));
  eng::PrefsSaveResult result = prefs_->save();
  if (result.outcome == eng::PrefsSaveResult::Outcome::Failed)
    eng::logError("save store: writing \"%s\" failed: %s", entry.c_str(), result.reason.c_str());
  return result;
}

// Null means absent, which differs from a stored empty text. The pointer leads into
// saveDictionary_ and may dangle after any put, removal, clear or load.
const std::string* SaveData::SaveDataBase::find(std::string_view key) const {
  const auto it = index_.find(std::string(key));
  return it == index_.end() ? nullptr : &saveDictionary_[it->second].second;
}

void SaveData::SaveDataBase::put(std::string_view key, std::string value) {
  // The current size is the slot emplace_back is about to fill, so it is the right index for a new
  // key; for an existing key it is ignored and the pair keeps its place.
  const auto [it, fresh] = index_.try_emplace(std::string(key), saveDictionary_.size());
  if (fresh)
    saveDictionary_.emplace_back(std::string(key), std::move(value));
  else
    saveDictionary_[it->second].second = std::move(value);
}

// Wraps the list in an object, so the ints 1 and 2 are stored as {"target":[1,2]}, the shape
// GetList expects.
template <class T>
void SaveData::SaveDataBase::SetList(std::string_view key, const std::vector<T>& list) {
  keyCheck(key);
  ordered_json target = ordered_json::array();
  for (const T& e : list) target.push_back(listValue(e));
  ordered_json out = ordered_json::object();
  out["target"] = std::move(target);
  put(key, dumpCompact(out));
}

// All or nothing: an absent key gives the default silently, while a text of another shape or a
// single unreadable entry gives the default with a warning. An empty array is a valid empty list.
template <class T>
std::vector<T> SaveData::SaveDataBase::GetList(std::string_view key, std::vector<T> def) const {
  keyCheck(key);
  const std::string* text = find(key);
  if (!text) return def;
  const json doc = json::parse(text->begin(), text->end(), nullptr, /*allow_exceptions=*/false);
  const auto target = doc.is_object() ? doc.find("target") : doc.end();
  if (!doc.is_object() || target == doc.end() || !target->is_array()) {
    eng::logWarning("save store: \"%.*s\" holds no list; the default is used", static_cast<int>(key.size()), key.data());
    return def;
  }
  std::vector<T> out(target->size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Read into a local first, because an element of std::vector<bool> cannot bind to the bool&
    // that listRead takes.
    T e{};
    if (!listRead((*target)[i], e)) {
      eng::logWarning("save store: list \"%.*s\" holds a %s; the default is used", static_cast<int>(key.size()),
                      key.data(), (*target)[i].type_name());
      return def;
    }
    out[i] = std::move(e);
  }
  return out;
}

// The two templates are defined in this source file, so callers elsewhere can link only against
// the types listed here. A new element type needs its own listValue and listRead as well as a line
// in each group.
template void SaveData::SaveDataBase::SetList<int>(std::string_view, const std::vector<int>&);
template void SaveData::SaveDataBase::SetList<float>(std::string_view, const std::vector<float>&);
template void SaveData::SaveDataBase::SetList<bool>(std::string_view, const std::vector<bool>&);
template void SaveData::SaveDataBase::SetList<std::string>(std::string_view, const std::vector<std::string>&);
template std::vector<int> SaveData::SaveDataBase::GetList<int>(std::string_view, std::vector<int>) const;
template std::vector<float> SaveData::SaveDataBase::GetList<float>(std::string_view, std::vector<float>) const;
template std::vector<bool> SaveData::SaveDataBase::GetList<bool>(std::string_view, std::vector<bool>) const;
template std::vector<std::string> SaveData::SaveDataBase::GetList<std::string>(std::string_view,
                                                                              std::vector<std::string>) const;

void SaveData::SaveDataBase::SetString(std::string_view key, std::string_view value) {
  keyCheck(key);
  put(key, std::string(value));
}

std::string SaveData::SaveDataBase::GetString(std::string_view key, std::string_view def) const {
  keyCheck(key);
  const std::string* text = find(key);
  return text ? *text : std::string(def);
}

// Numbers share the one text map, so GetString on the same key returns the digits.
void SaveData::SaveDataBase::SetInt(std::string_view key, int value) {
  keyCheck(key);
  put(key, std::to_string(value));
}

int SaveData::SaveDataBase::GetInt(std::string_view key, int def) const {
  keyCheck(key);
  const std::string* text = find(key);
  if (!text) return def;
  int v = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  // An absent key gives `def`, but a text that is not entirely an int in range gives 0: "12" reads
  // as 12, while "12x" and "99999999999" read as 0.
  return ec == std::errc() && end == text->data() + text->size() ? v : 0;
}

void SaveData::SaveDataBase::SetFloat(std::string_view key, float value) {
  keyCheck(key);
  char buf[32];
  // The shortest text that reads back to the same float, whatever the locale: 0.1f is stored as
  // "0.1".
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  put(key, std::string(buf, end));
}

float SaveData::SaveDataBase::GetFloat(std::string_view key, float def) const {
  keyCheck(key);
  const std::string* text = find(key);
  if (!text) return def;
  float v = 0.0f;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  // As in GetInt, the whole text must be used up, so "1.5x" gives 0 and not `def`.
  return ec == std::errc() && end == text->data() + text->size() ? v : 0.0f;
}

// Hands out find()'s pointer, not a copy: null when the key is absent, and to be used before the
// store next changes.
const std::string* SaveData::SaveDataBase::GetJsonString(std::string_view key) const {
  keyCheck(key);
  return find(key);
}

// Empties the set in memory; the preference entry keeps its old text until Save().
void SaveData::SaveDataBase::Clear() {
  saveDictionary_.clear();
  index_.clear();
}

void SaveData::SaveDataBase::Remove(std::string_view key) {
  keyCheck(key);
  const auto it = index_.find(std::string(key));
  if (it == index_.end()) return;
  saveDictionary_.erase(saveDictionary_.begin() + static_cast<std::ptrdiff_t>(it->second));
  // Erasing moves every later pair down by one, so the stored positions are rebuilt: with four
  // pairs, removing position 1 turns 2 and 3 into 1 and 2.
  index_.clear();
  for (std::size_t i = 0; i < saveDictionary_.size(); ++i) index_.emplace(saveDictionary_[i].first, i);
}

// Unlike the getters this skips keyCheck and simply answers false for an empty key.
bool SaveData::SaveDataBase::ContainsKey(std::string_view key) const {
  return !key.empty() && index_.count(std::string(key)) > 0;
}

// Returns copies in insertion order, so a caller may remove keys while walking the result.
std::vector<std::string> SaveData::SaveDataBase::Keys() const {
  std::vector<std::string> out;
  out.reserve(saveDictionary_.size());
  for (const auto& [k, v] : saveDictionary_) out.push_back(k);
  return out;
}

}  // namespace game
