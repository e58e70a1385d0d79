#pragma once
// Animator controllers: the parameters, states and transitions one kind of model animates with,
// read from <asset root>/anim/<name>.json and shared by every animator that uses them.
//
//   { "parameters": [ {"name": "speed", "type": "float" | "int" | "bool" | "trigger",
//                      "default": 0} ],                       default 0 / false; none for triggers
//     "defaultState": "idle",                                  optional: the first state
//     "states": [ {"name": "SitDown", "length": 2.0,           seconds of the clip, > 0
//                  "loop": false, "speed": 1.0,                optional
//                  "speedParameter": "AnimSpeed",              optional float that multiplies speed
//                  "bones": [ {"bone": "RightFoot",            optional: bone keys (below)
//                              "keys": [ {"time": 0.5, "position": [0, 0.5, 0.6],
//                                         "rotation": [-90, 0, 0]} ]} ]} ],
//     "transitions": [ {"from": "SitDown" | "anyState": true, "to": "idle",
//                       "conditions": [ {"parameter": "SitDown", "mode": "false"} ],
//                       "exitTime": 1.0,                       optional, normalised; absent: none
//                       "duration": 0.25} ],                   seconds, optional (0)
//     "layers": [ {"name": "Arms", "defaultState": "Empty",   optional: layers 1, 2 ... in order,
//                  "states": [...], "transitions": [...]} ] }  each as the base layer above
//
// The top-level states and transitions are layer 0, the base layer. Every layer runs its own
// state machine on the shared parameters; a transition names states of its own layer only.
//
// Bone keys pose a child object of the model while their state plays: "bone" is a standard bone
// name (mapped as the animator maps it, so "RightFoot" finds a rig's "Ankle_R") or any other
// child's name; each key gives the local position (metres) and/or rotation (Euler degrees) at a
// normalised time in [0, 1], times increasing. Between keys the pose is linear; before the first
// and after the last it holds that key; a looping state wraps. A channel a key leaves out is the
// rest pose, the bone's local pose when the animation took it over, so {"time": 0} starts from
// wherever the rig has the bone. A bone no playing state keys is put back to its rest pose.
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

#include "engine/core/math.h"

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

// A bone's local pose at one normalised time of its state; a channel left out is the rest pose.
struct AnimatorBoneKey {
  float time = 0.0f;
  bool hasPosition = false;
  bool hasRotation = false;
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct AnimatorBoneTrack {
  int target = -1;                    // index into AnimatorController::boneTargets
  std::vector<AnimatorBoneKey> keys;  // at least one, times increasing
};

struct AnimatorStateDef {
  std::string name;
  float length = 1.0f;  // seconds at speed 1
  bool loop = false;
  float speed = 1.0f;
  int speedParameter = -1;  // float parameter index, -1: none
  std::vector<AnimatorBoneTrack> bones;  // at most one track per target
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

// One state machine of a controller; states and transitions index into the layer's own lists.
struct AnimatorLayerDef {
  std::string name;
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorTransitionDef> transitions;
  int defaultState = 0;
  std::vector<std::vector<int>> candidates;  // per state, the transitions tried, in order
  std::vector<int> statesByName;

  // Index of the state with that name, -1 when there is none.
  int findState(std::string_view stateName) const;
  const std::vector<int>& transitionsFrom(int state) const { return candidates[static_cast<size_t>(state)]; }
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
  // Layer 0 ("Base Layer") first; never empty.
  const std::vector<AnimatorLayerDef>& layers() const { return layers_; }
  // The base layer's states, transitions and default state.
  const std::vector<AnimatorStateDef>& states() const { return layers_.front().states; }
  const std::vector<AnimatorTransitionDef>& transitions() const { return layers_.front().transitions; }
  int defaultState() const { return layers_.front().defaultState; }
  // The names bone keys pose, each once, in the order first keyed.
  const std::vector<std::string>& boneTargets() const { return boneTargets_; }

  // Index of the parameter, layer or base-layer state with that name, -1 when there is none.
  int findParameter(std::string_view name) const;
  int findParameter(AnimatorParameterId id) const;
  int findLayer(std::string_view name) const;
  int findState(std::string_view name) const { return layers_.front().findState(name); }
  // Transitions tested while in base-layer `state`, in the order tried: those from any state
  // first, then the state's own, each in file order.
  const std::vector<int>& transitionsFrom(int state) const { return layers_.front().transitionsFrom(state); }

 private:
  std::string name_;
  std::string source_;
  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorLayerDef> layers_;
  std::vector<std::string> boneTargets_;
  std::vector<int> parametersByName_;  // indices sorted by name, for lookups every frame
  std::vector<std::pair<uint32_t, int>> parametersByHash_;  // (name hash, index), sorted
};

}  // namespace eng
