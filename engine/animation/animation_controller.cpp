/*
 * Turns the JSON text of an animator controller into an immutable AnimatorController, or throws a
 * SceneLoadError that names the source and the place of the first mistake. Parameters are read
 * first, then the base layer from the document itself, then the extra layers, because states and
 * conditions refer to parameters by name and transitions refer to states. Names are resolved to
 * indices while parsing, through name-sorted index lists that the public lookups use as well. All
 * layers share one list of bone names, so a bone has the same index in each of them.
 */
#include "engine/animation/animation_controller.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"

namespace eng {
namespace {

using json = nlohmann::json;


// Checked access to the JSON values. A reader either returns a usable value or throws through
// fail, so the parsing code does not test results again. It keeps a reference to the source name,
// which must outlive it.
class ControllerParser {
 public:
  explicit ControllerParser(const std::string& source) : source_(source) {}

  // Never returns, which is why functions with a result can end in a call to it. With an empty
  // `where` the message is just the source and the mistake.
  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw SceneLoadError(source_ + ": " + (where.empty() ? "" : where + ": ") + what);
  }

  json parse(std::string_view text) const {
    try {
      return json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
    } catch (const json::parse_error& e) {
      size_t line = 1;
      for (size_t i = 0; i < std::min<size_t>(e.byte, text.size()); ++i) line += text[i] == '\n';
      fail("", "JSON syntax error at line " + std::to_string(line));
    }
  }

  void onlyKeys(const json& j, const std::string& where, std::initializer_list<std::string_view> keys) const {
    if (!j.is_object()) fail(where, "must be a JSON object");
    for (const auto& [key, value] : j.items()) {
      (void)value;
      // A misspelt optional key would otherwise be ignored and its default used in silence, so
      // unknown keys are errors that list the accepted ones.
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        std::string known;
        for (std::string_view k : keys) known += (known.empty() ? "" : ", ") + std::string(k);
        fail(where, "unknown key " + eng::quoted(key) + " (known: " + known + ")");
      }
    }
  }

  std::string name(const json& j, const std::string& where) const {
    const auto it = j.find("name");
    if (it == j.end() || !it->is_string() || it->get<std::string>().empty())
      fail(where, "needs a non-empty string 'name'");
    return it->get<std::string>();
  }

  // Only a missing key gives the fallback; a value of the wrong type is an error. The finite test
  // looks at the value after its conversion to float, the form that is stored.
  float number(const json& j, const char* key, const std::string& where, float fallback) const {
    const auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) fail(where, eng::quoted(key) + " must be a number");
    const float v = it->get<float>();
    if (!std::isfinite(v)) fail(where, eng::quoted(key) + " must be finite");
    return v;
  }

  bool boolean(const json& j, const char* key, const std::string& where, bool fallback) const {
    const auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_boolean()) fail(where, eng::quoted(key) + " must be true or false");
    return it->get<bool>();
  }

  std::string string(const json& j, const char* key, const std::string& where) const {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) fail(where, "needs a string " + eng::quoted(key));
    return it->get<std::string>();
  }

  // Null means the section is absent, which is allowed. The pointer leads into `doc` and is good
  // only as long as that document.
  const json* array(const json& doc, const char* key) const {
    const auto it = doc.find(key);
    if (it == doc.end()) return nullptr;
    if (!it->is_array()) fail("", eng::quoted(key) + " must be an array");
    return &*it;
  }

 private:
  const std::string& source_;
};

AnimatorParameterType parameterType(const ControllerParser& p, const std::string& text, const std::string& where) {
  if (text == "float") return AnimatorParameterType::Float;
  if (text == "int") return AnimatorParameterType::Int;
  if (text == "bool") return AnimatorParameterType::Bool;
  if (text == "trigger") return AnimatorParameterType::Trigger;
  p.fail(where, "type " + eng::quoted(text) + " is not one of float, int, bool, trigger");
}

// The same word can serve two types, so rows of other types are skipped before the word is
// compared. The words passed over on the way make up the hint: "equals" on a float parameter fails
// with "greater, less" as the words to use.
AnimatorConditionMode conditionMode(const ControllerParser& p, AnimatorParameterType type, const std::string& text,
                                    const std::string& where) {
  using M = AnimatorConditionMode;
  using T = AnimatorParameterType;
  struct Allowed {
    const char* word;
    M mode;
    T type;
  };
  static constexpr Allowed kAllowed[] = {
      {"true", M::True, T::Bool},        {"false", M::False, T::Bool},  {"set", M::Set, T::Trigger},
      {"greater", M::Greater, T::Float}, {"less", M::Less, T::Float},   {"greater", M::Greater, T::Int},
      {"less", M::Less, T::Int},         {"equals", M::Equals, T::Int}, {"notEqual", M::NotEqual, T::Int},
  };
  std::string allowed;
  for (const Allowed& a : kAllowed) {
    if (a.type != type) continue;
    if (text == a.word) return a.mode;
    allowed += (allowed.empty() ? "" : ", ") + std::string(a.word);
  }
  p.fail(where, "mode " + eng::quoted(text) + " does not suit a " + toString(type) + " parameter (use " + allowed + ")");
}

// Modes that compare with a number. The parser demands a threshold for exactly these and refuses
// one for the others.
bool needsThreshold(AnimatorConditionMode m) {
  return m == AnimatorConditionMode::Greater || m == AnimatorConditionMode::Less ||
         m == AnimatorConditionMode::Equals || m == AnimatorConditionMode::NotEqual;
}

// Sorts indices instead of the elements, so indices into the file's order stay valid. The names
// run, idle, walk give 1, 0, 2.
std::vector<int> sortedByName(size_t count, const auto& nameOf) {
  std::vector<int> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = static_cast<int>(i);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return nameOf(a) < nameOf(b); });
  return order;
}

// Binary search, right only if `order` came from sortedByName with the same names. lower_bound
// stops at the first name not below the one sought, so equality still has to be checked; -1 means
// not found.
int findSorted(const std::vector<int>& order, std::string_view name, const auto& nameOf) {
  const auto it = std::lower_bound(order.begin(), order.end(), name,
                                   [&](int i, std::string_view n) { return std::string_view(nameOf(i)) < n; });
  return it != order.end() && nameOf(*it) == name ? *it : -1;
}

// The key must be present: indexing a const JSON object by a missing key is not allowed. Callers
// test with contains first.
Vec3 vec3(const ControllerParser& p, const json& j, const char* key, const std::string& where) {
  const json& v = j[key];
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
    p.fail(where, eng::quoted(key) + " must be an array of 3 numbers");
  const Vec3 out(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
  if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z))
    p.fail(where, eng::quoted(key) + " must be finite");
  return out;
}

// Gives a bone the index of its first mention and appends it if new. Entries are never moved or
// removed here, so indices already stored in tracks stay right.
int boneTarget(std::vector<std::string>& targets, const std::string& name) {
  const auto it = std::find(targets.begin(), targets.end(), name);
  if (it != targets.end()) return static_cast<int>(it - targets.begin());
  targets.push_back(name);
  return static_cast<int>(targets.size() - 1);
}

// Reads the bone tracks of one state; a state without 'bones' has none. Bone names go into
// `targets`, which grows across states and layers.
std::vector<AnimatorBoneTrack> boneTracks(const ControllerParser& p, const json& state, const std::string& where,
                                          std::vector<std::string>& targets) {
  std::vector<AnimatorBoneTrack> tracks;
  const auto it = state.find("bones");
  if (it == state.end()) return tracks;
  if (!it->is_array()) p.fail(where, "'bones' must be an array");
  for (size_t i = 0; i < it->size(); ++i) {
    const json& b = (*it)[i];
    // Errors name the entry by its position until the bone's name has been read, and by that name
    // afterwards.
    std::string bw = where + ": bones " + std::to_string(i);
    p.onlyKeys(b, bw, {"bone", "keys"});
    const std::string bone = p.string(b, "bone", bw);
    if (bone.empty()) p.fail(bw, "'bone' must not be empty");
    bw = where + ": bone " + eng::quoted(bone);
    AnimatorBoneTrack track;
    track.target = boneTarget(targets, bone);
    // Equal names get equal target indices, so comparing indices finds a bone listed twice. The
    // same bone may still be keyed in other states.
    if (std::any_of(tracks.begin(), tracks.end(), [&](const auto& t) { return t.target == track.target; }))
      p.fail(bw, "is keyed twice in this state");
    const auto keys = b.find("keys");
    if (keys == b.end() || !keys->is_array() || keys->empty()) p.fail(bw, "needs a non-empty array 'keys'");
    for (size_t k = 0; k < keys->size(); ++k) {
      const json& kj = (*keys)[k];
      const std::string kw = bw + ": key " + std::to_string(k);
      p.onlyKeys(kj, kw, {"time", "position", "rotation"});
      if (!kj.contains("time")) p.fail(kw, "needs 'time' (normalised, 0 to 1)");
      AnimatorBoneKey key;
      key.time = p.number(kj, "time", kw, 0.0f);
      if (key.time < 0.0f || key.time > 1.0f) p.fail(kw, "'time' must be from 0 to 1");
      // Times must rise strictly, so two keys never share a moment: 0, 0.5, 0.5 is refused at the
      // third key. The first key need not be at 0, nor the last at 1.
      if (!track.keys.empty() && key.time <= track.keys.back().time)
        p.fail(kw, "'time' must be later than the key before");
      // A key may give a position, a rotation, both or neither. The flags keep a missing value
      // distinct from one that was given.
      key.hasPosition = kj.contains("position");
      if (key.hasPosition) key.position = vec3(p, kj, "position", kw);
      key.hasRotation = kj.contains("rotation");
      if (key.hasRotation) key.rotation = euler(vec3(p, kj, "rotation", kw));
      track.keys.push_back(key);
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

// The states, default state and transitions of one layer, read from `j` (the document itself for
// the base layer). `prefix` starts every error of a layer above the base.
AnimatorLayerDef parseLayer(const ControllerParser& p, const AnimatorController& c, const json& j, std::string name,
                            const std::string& prefix, std::vector<std::string>& targets) {
  AnimatorLayerDef layer;
  layer.name = std::move(name);
  // The prefix ends in a colon and a space, which fail adds itself, so those two characters are
  // cut off for errors about the layer as a whole.
  const std::string layerWhere = prefix.empty() ? "" : prefix.substr(0, prefix.size() - 2);
  const auto statesIt = j.find("states");
  if (statesIt == j.end() || !statesIt->is_array() || statesIt->empty())
    p.fail(layerWhere, "needs at least one state in 'states'");
  const json& states = *statesIt;
  for (size_t i = 0; i < states.size(); ++i) {
    const json& sj = states[i];
    std::string where = prefix + "state " + std::to_string(i);
    p.onlyKeys(sj, where, {"name", "length", "loop", "speed", "speedParameter", "bones"});
    AnimatorStateDef st;
    st.name = p.name(sj, where);
    where = prefix + "state " + eng::quoted(st.name);
    // A plain scan, because the name index that findState needs is built only after the last
    // state.
    if (std::any_of(layer.states.begin(), layer.states.end(), [&](const auto& s) { return s.name == st.name; }))
      p.fail(where, "is defined twice");
    // Checked apart from the reading below, whose fallback of 1 would otherwise hide a missing
    // length.
    if (!sj.contains("length")) p.fail(where, "needs 'length' (seconds of the clip)");
    st.length = p.number(sj, "length", where, 1.0f);
    if (st.length <= 0.0f) p.fail(where, "'length' must be above 0 seconds");
    st.loop = p.boolean(sj, "loop", where, false);
    st.speed = p.number(sj, "speed", where, 1.0f);
    if (sj.contains("speedParameter")) {
      const std::string sp = p.string(sj, "speedParameter", where);
      // Works only because the parameters and their name index are complete before any layer is
      // parsed.
      st.speedParameter = c.findParameter(sp);
      if (st.speedParameter < 0) p.fail(where, "speedParameter " + eng::quoted(sp) + " is not a parameter");
      if (c.parameters()[static_cast<size_t>(st.speedParameter)].type != AnimatorParameterType::Float)
        p.fail(where, "speedParameter " + eng::quoted(sp) + " must be a float");
    }
    st.bones = boneTracks(p, sj, where, targets);
    layer.states.push_back(std::move(st));
  }
  // Must follow the last state and come before the first findState, which the default state and
  // the transitions both use.
  layer.statesByName =
      sortedByName(layer.states.size(), [&](int i) -> const std::string& { return layer.states[i].name; });

  // Without the key, the layer keeps the default state that AnimatorLayerDef starts with.
  if (j.contains("defaultState")) {
    const std::string d = p.string(j, "defaultState", layerWhere);
    layer.defaultState = layer.findState(d);
    if (layer.defaultState < 0) p.fail(layerWhere, "defaultState " + eng::quoted(d) + " is not a state");
  }

  if (const auto transitionsIt = j.find("transitions"); transitionsIt != j.end()) {
    if (!transitionsIt->is_array()) p.fail(layerWhere, eng::quoted("transitions") + " must be an array");
    const json& transitions = *transitionsIt;
    for (size_t i = 0; i < transitions.size(); ++i) {
      const json& tj = transitions[i];
      std::string where = prefix + "transition " + std::to_string(i);
      p.onlyKeys(tj, where, {"from", "anyState", "to", "conditions", "exitTime", "duration"});
      AnimatorTransitionDef t;
      const bool any = p.boolean(tj, "anyState", where, false);
      // Exactly one of the two must be given. The values are equal when both are present or when
      // neither is, and both cases are errors.
      if (any == tj.contains("from")) p.fail(where, "needs either 'from' (a state) or \"anyState\": true");
      const std::string to = p.string(tj, "to", where);
      t.to = layer.findState(to);
      if (t.to < 0) p.fail(where, "'to' " + eng::quoted(to) + " is not a state");
      if (!any) {
        const std::string from = p.string(tj, "from", where);
        t.from = layer.findState(from);
        if (t.from < 0) p.fail(where, "'from' " + eng::quoted(from) + " is not a state");
        t.name = from + " -> " + to;
      } else {
        // `from` is left as it was initialised; the candidate lists below recognise an any-state
        // transition by a negative `from`.
        t.name = "Any State -> " + to;
      }
      where = prefix + "transition " + eng::quoted(t.name);
      // Recorded separately because an exit time of 0 is valid and differs from having none.
      t.hasExitTime = tj.contains("exitTime");
      t.exitTime = p.number(tj, "exitTime", where, 0.0f);
      if (t.exitTime < 0.0f) p.fail(where, "'exitTime' must be 0 or more");
      t.duration = p.number(tj, "duration", where, 0.0f);
      if (t.duration < 0.0f) p.fail(where, "'duration' must be 0 or more seconds");
      if (tj.contains("conditions")) {
        const json& conds = tj["conditions"];
        if (!conds.is_array()) p.fail(where, "'conditions' must be an array");
        for (size_t k = 0; k < conds.size(); ++k) {
          const json& cj = conds[k];
          const std::string cw = where + ": condition " + std::to_string(k);
          p.onlyKeys(cj, cw, {"parameter", "mode", "threshold"});
          const std::string pname = p.string(cj, "parameter", cw);
          AnimatorCondition cond;
          cond.parameter = c.findParameter(pname);
          if (cond.parameter < 0) p.fail(cw, "parameter " + eng::quoted(pname) + " is not defined in 'parameters'");
          const AnimatorParameterType type = c.parameters()[static_cast<size_t>(cond.parameter)].type;
          if (cj.contains("mode")) {
            cond.mode = conditionMode(p, type, p.string(cj, "mode", cw), cw);
          } else if (type == AnimatorParameterType::Trigger) {
            cond.mode = AnimatorConditionMode::Set;
          } else {
            p.fail(cw, "needs 'mode' for the " + std::string(toString(type)) + " parameter " + eng::quoted(pname));
          }
          // Fails when the need for a threshold and its presence differ: "greater" without one, or
          // "true" with one.
          if (needsThreshold(cond.mode) != cj.contains("threshold"))
            p.fail(cw, needsThreshold(cond.mode) ? "needs 'threshold'" : "takes no 'threshold'");
          cond.threshold = p.number(cj, "threshold", cw, 0.0f);
          // Thresholds are stored as floats, so for an int 2.0 passes and 2.5 is refused.
          if (type == AnimatorParameterType::Int && needsThreshold(cond.mode) &&
              std::floor(cond.threshold) != cond.threshold)
            p.fail(cw, "the threshold of an int must be a whole number");
          t.conditions.push_back(cond);
        }
      }
      // Without either it would fire again the frame it lands, for ever.
      if (!t.hasExitTime && t.conditions.empty()) p.fail(where, "needs a condition or an 'exitTime'");
      layer.transitions.push_back(std::move(t));
    }
  }

  // For each state, the transitions that can leave it: those from any state first, then its own,
  // both in file order. If transitions 0 and 2 start at state A and 1 at any state, A gets 1, 0, 2
  // and every other state gets 1. A transition from any state is also listed for the state it
  // leads to.
  layer.candidates.resize(layer.states.size());
  for (size_t s = 0; s < layer.states.size(); ++s) {
    for (size_t i = 0; i < layer.transitions.size(); ++i)
      if (layer.transitions[i].from < 0) layer.candidates[s].push_back(static_cast<int>(i));
    for (size_t i = 0; i < layer.transitions.size(); ++i)
      if (layer.transitions[i].from == static_cast<int>(s)) layer.candidates[s].push_back(static_cast<int>(i));
  }
  return layer;
}

}  // namespace

// The words match those parameterType accepts, so error messages use the file's own vocabulary.
const char* toString(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float:
      return "float";
    case AnimatorParameterType::Int:
      return "int";
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Trigger:
      return "trigger";
  }
  return "?";
}

// Builds the controller in dependency order and returns it as const. On an error the exception
// leaves before anything is returned, so callers never receive a half-built controller.
std::shared_ptr<const AnimatorController> AnimatorController::parse(std::string_view text, const std::string& source,
                                                                    std::string name) {
  const ControllerParser p(source);
  const json doc = p.parse(text);
  p.onlyKeys(doc, "", {"parameters", "defaultState", "states", "transitions", "layers"});
  auto c = std::make_shared<AnimatorController>();
  c->name_ = std::move(name);
  c->source_ = source;

  if (const json* params = p.array(doc, "parameters")) {
    for (size_t i = 0; i < params->size(); ++i) {
      const json& j = (*params)[i];
      std::string where = "parameter " + std::to_string(i);
      p.onlyKeys(j, where, {"name", "type", "default"});
      AnimatorParameter par;
      par.name = p.name(j, where);
      where = "parameter " + eng::quoted(par.name);
      // Names must be unique, since the lookups by name return a single index.
      if (std::any_of(c->parameters_.begin(), c->parameters_.end(), [&](const auto& q) { return q.name == par.name; }))
        p.fail(where, "is defined twice");
      par.type = parameterType(p, p.string(j, "type", where), where);
      if (j.contains("default")) {
        const json& d = j["default"];
        switch (par.type) {
          case AnimatorParameterType::Float:
            par.defaultFloat = p.number(j, "default", where, 0.0f);
            break;
          case AnimatorParameterType::Int:
            // Tests how the number is written, so 3.0 is refused here although a condition's
            // threshold accepts it.
            if (!d.is_number_integer()) p.fail(where, "'default' of an int must be a whole number");
            par.defaultInt = d.get<int>();
            break;
          case AnimatorParameterType::Bool:
            par.defaultBool = p.boolean(j, "default", where, false);
            break;
          case AnimatorParameterType::Trigger:
            p.fail(where, "a trigger has no default (it starts unset)");
        }
      }
      c->parameters_.push_back(std::move(par));
    }
  }

  // Both indexes are built once all parameters are in, and before the first layer, whose parsing
  // calls findParameter.
  c->parametersByName_ =
      sortedByName(c->parameters_.size(), [&](int i) -> const std::string& { return c->parameters_[i].name; });
  for (size_t i = 0; i < c->parameters_.size(); ++i)
    c->parametersByHash_.emplace_back(AnimatorParameterId::hashOf(c->parameters_[i].name), static_cast<int>(i));
  // Pairs sort by hash first, which puts parameters with equal hashes next to each other for the
  // lookup by id.
  std::sort(c->parametersByHash_.begin(), c->parametersByHash_.end());

  // The base layer goes in first and so has index 0. It has no prefix, so its errors read as
  // errors of the document.
  c->layers_.push_back(parseLayer(p, *c, doc, "Base Layer", "", c->boneTargets_));
  if (const json* layers = p.array(doc, "layers")) {
    for (size_t i = 0; i < layers->size(); ++i) {
      const json& j = (*layers)[i];
      // Extra layers count from 1 because the base layer is 0.
      const std::string where = "layer " + std::to_string(i + 1);
      p.onlyKeys(j, where, {"name", "defaultState", "states", "transitions"});
      std::string layerName = p.name(j, where);
      // The base layer is already in the list, so an extra layer cannot be called "Base Layer"
      // either.
      if (c->findLayer(layerName) >= 0) p.fail("layer " + eng::quoted(layerName), "is defined twice");
      // Made before the call below, which moves the name away.
      const std::string prefix = "layer " + eng::quoted(layerName) + ": ";
      c->layers_.push_back(parseLayer(p, *c, j, std::move(layerName), prefix, c->boneTargets_));
    }
  }
  return c;
}

int AnimatorController::findParameter(std::string_view name) const {
  return findSorted(parametersByName_, name, [this](int i) -> const std::string& { return parameters_[i].name; });
}

// The hash narrows the search and the name decides. Different names can share a hash, so every
// entry with that hash is tried before giving -1.
int AnimatorController::findParameter(AnimatorParameterId id) const {
  const uint32_t h = id.hash();
  auto it = std::lower_bound(parametersByHash_.begin(), parametersByHash_.end(), h,
                             [](const std::pair<uint32_t, int>& e, uint32_t v) { return e.first < v; });
  for (; it != parametersByHash_.end() && it->first == h; ++it)
    if (parameters_[static_cast<size_t>(it->second)].name == id.name()) return it->second;
  return -1;
}

// Scans in layer order and needs no index, so parse can call it while layers are still being
// added.
int AnimatorController::findLayer(std::string_view name) const {
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].name == name) return static_cast<int>(i);
  return -1;
}

// Needs statesByName to be filled; while that list is empty, every name gives -1.
int AnimatorLayerDef::findState(std::string_view stateName) const {
  return findSorted(statesByName, stateName, [this](int i) -> const std::string& { return states[i].name; });
}

}  // namespace eng
