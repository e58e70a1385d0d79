#pragma once
// Animator controllers: the parameters, states and transitions one kind of model animates with,
// read from <asset root>/anim/<name>.json and shared by every animator that uses them.
//
//   { "parameters": [ {"name": "speed", "type": "float" | "int" | "bool" | "trigger",
//                      "default": 0} ],                       default 0 / false; none for triggers
//     "defaultState": "idle",                                  optional: the first state
//     "states": [ {"name": "SitDown", "length": 2.0,           seconds of the clip, > 0
//                  "loop": false, "speed": 1.0,                optional
//                  "speedParameter": "AnimSpeed"} ],           optional float that multiplies speed
//     "transitions": [ {"from": "SitDown" | "anyState": true, "to": "idle",
//                       "conditions": [ {"parameter": "SitDown", "mode": "false"} ],
//                       "exitTime": 1.0,                       optional, normalised; absent: none
//                       "duration": 0.25} ] }                  seconds, optional (0)
//
// Condition modes: bool "true" / "false"; trigger "set" (the default); float "greater" / "less";
// int "equals" / "notEqual" / "greater" / "less"; float and int modes need "threshold".
// A transition is named "From -> To" ("Any State -> To" for one from any state). Comments are
// allowed; an unknown key is an error, so a misspelt key is caught.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
const char* toString(AnimatorParameterType type);

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
};

// A parameter's name with its hash made once, for the calls a game makes every frame:
// `constexpr AnimatorParameterId kSpeed{"speed"};` then `animator.setFloat(kSpeed, v)` finds the
// parameter by the hash (the name is compared once to rule out a collision). The name is not
// copied: give it a literal or other text that outlives the id.
class AnimatorParameterId {
 public:
  constexpr explicit AnimatorParameterId(std::string_view name) : name_(name), hash_(hashOf(name)) {}
  constexpr std::string_view name() const { return name_; }
  constexpr uint32_t hash() const { return hash_; }
  // FNV-1a over the bytes of the name.
  static constexpr uint32_t hashOf(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
  }

 private:
  std::string_view name_;
  uint32_t hash_;
};

enum class AnimatorConditionMode { True, False, Set, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  int parameter = -1;  // index into AnimatorController::parameters
  AnimatorConditionMode mode = AnimatorConditionMode::Set;
  float threshold = 0.0f;
};

struct AnimatorStateDef {
  std::string name;
  float length = 1.0f;  // seconds at speed 1
  bool loop = false;
  float speed = 1.0f;
  int speedParameter = -1;  // float parameter index, -1: none
};

struct AnimatorTransitionDef {
  std::string name;  // "From -> To"
  int from = -1;     // state index; -1: any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0.0f;  // normalised time of the source state
  float duration = 0.0f;  // seconds of animator time
};

class AnimatorController {
 public:
  // Parses and checks `text`; `source` (the file) and `name` appear in every error. Throws
  // SceneLoadError naming the source and what is wrong.
  static std::shared_ptr<const AnimatorController> parse(std::string_view text, const std::string& source,
                                                         std::string name);

  const std::string& name() const { return name_; }
  const std::string& source() const { return source_; }
  const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
  const std::vector<AnimatorStateDef>& states() const { return states_; }
  const std::vector<AnimatorTransitionDef>& transitions() const { return transitions_; }
  int defaultState() const { return defaultState_; }

  // Index of the parameter or state with that name, -1 when there is none.
  int findParameter(std::string_view name) const;
  int findParameter(AnimatorParameterId id) const;
  int findState(std::string_view name) const;
  // Transitions tested while in `state`, in the order tried: those from any state first, then
  // the state's own, each in file order.
  const std::vector<int>& transitionsFrom(int state) const { return candidates_[static_cast<size_t>(state)]; }

 private:
  std::string name_;
  std::string source_;
  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorStateDef> states_;
  std::vector<AnimatorTransitionDef> transitions_;
  std::vector<std::vector<int>> candidates_;
  std::vector<int> parametersByName_;  // indices sorted by name, for lookups every frame
  std::vector<std::pair<uint32_t, int>> parametersByHash_;  // (name hash, index), sorted
  std::vector<int> statesByName_;
  int defaultState_ = 0;
};

}  // namespace eng
