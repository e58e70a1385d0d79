/*
 * Runs state machines that pose a model's bones, and hands controllers out by name. Once per frame
 * the service's pass first advances and poses the registered animators, then runs their IK
 * callbacks. Advancing moves each layer's state times and picks transitions; posing samples the
 * keys of the current and next states, blends them and writes local transforms, remembering rest
 * poses so that bones can be given back. Parameter values, layer runs and pose slots are arrays
 * parallel to the controller's own lists, so setController rebuilds all three together. A call
 * with a wrong name, type or layer is ignored with a warning logged once per animator.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"

namespace eng {
namespace {

// Indexed by the enum value, so the order here must match HumanBodyBones. The same strings are the
// default child names searched for under the model and the names that controllers and scene files
// use.
constexpr std::array<std::string_view, static_cast<size_t>(HumanBodyBones::Count)> kBoneNames = {
    "Hips",         "Spine",    "Chest",         "Neck",          "Head",          "LeftShoulder", "LeftUpperArm",
    "LeftLowerArm", "LeftHand", "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand",    "LeftUpperLeg",
    "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot",
};

// Indexed by AvatarIKGoal: the bone whose live transform answers for a goal that has not been set.
constexpr HumanBodyBones kGoalBones[kAvatarIKGoalCount] = {HumanBodyBones::LeftFoot, HumanBodyBones::RightFoot,
                                                           HumanBodyBones::LeftHand, HumanBodyBones::RightHand};

size_t boneIndex(HumanBodyBones bone) { return static_cast<size_t>(bone); }
bool validBone(HumanBodyBones bone) { return boneIndex(bone) < kBoneNames.size(); }
// An out-of-range goal is clamped to the last one, so indexing the goal arrays stays in bounds.
size_t goalIndex(AvatarIKGoal goal) { return std::min(static_cast<size_t>(goal), kAvatarIKGoalCount - 1); }

// Depth first like findDeep, but past objects already on their way out: a model swapped in this
// frame must not answer with the bones of the one it replaces.
SceneObject* findLiveDescendant(const SceneObject& root, std::string_view name) {
  for (SceneObject* ch : root.children()) {
    // Skips the whole subtree, not just the object, so children of a dying model are not found
    // either.
    if (ch->destroyPending()) continue;
    if (ch->name() == name) return ch;
    if (SceneObject* hit = findLiveDescendant(*ch, name)) return hit;
  }
  return nullptr;
}

// A looping state reaches an exit time below 1 once per loop; any other exit time is reached
// once and stays reached (a finished non-looping state holds its end), so waiting for it ends.
bool exitReached(const AnimatorTransitionDef& t, bool loop, double before, double now) {
  if (now < t.exitTime) return false;
  if (!loop || t.exitTime >= 1.0f) return true;
  // The newest moment at which the exit time was crossed. With exitTime 0.75, before 1.6 and now
  // 1.8 this is floor(1.05) + 0.75 = 1.75, later than 1.6, so it fires. On the next pass, from 1.8
  // to 2.0, it is still 1.75, which is not later than 1.8, so it waits for 2.75.
  const double latest = std::floor(now - t.exitTime) + t.exitTime;
  return latest > before;
}


// Accepts relative paths with '/' between segments, such as "npc/guard". Refuses an empty name, a
// leading '/', any backslash, and any segment that is empty, "." or "..".
bool refusedName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return true;
  size_t start = 0;
  // The loop also runs when start equals the size, so "npc/" yields an empty last segment and is
  // refused.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view seg = name.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return true;
    start = end + 1;
  }
  return false;
}

// Marks the time in which IK setters are accepted. The destructor clears the flag even when a
// callback throws; a copy would clear it early, so copying is deleted.
struct IKPassScope {
  bool& flag;
  explicit IKPassScope(bool& f) : flag(f) { flag = true; }
  ~IKPassScope() { flag = false; }
  IKPassScope(const IKPassScope&) = delete;
  IKPassScope& operator=(const IKPassScope&) = delete;
};

}  // namespace

std::string_view toString(HumanBodyBones bone) { return validBone(bone) ? kBoneNames[boneIndex(bone)] : "?"; }

// Exact, case-sensitive match. Count is the "not found" answer, which callers must test before
// using the result as a bone.
HumanBodyBones boneFromName(std::string_view name) {
  for (size_t i = 0; i < kBoneNames.size(); ++i)
    if (kBoneNames[i] == name) return static_cast<HumanBodyBones>(i);
  return HumanBodyBones::Count;
}

// ---------------------------------------------------------------------------------------------
// Animator: controller and parameters

Animator::Animator() {
  for (size_t i = 0; i < bones_.size(); ++i) bones_[i].name = std::string(kBoneNames[i]);
}

Animator::~Animator() = default;

// The old pose must be given back first, because clearing poses_ drops the rest transforms needed
// for it. Pushing in the controller's own order keeps an index valid in both its lists and these
// arrays. Passing null leaves the animator idle with all three arrays empty.
void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
  restorePose();
  controller_ = std::move(controller);
  values_.clear();
  layers_.clear();
  poses_.clear();
  if (!controller_) return;
  for (const AnimatorParameter& p : controller_->parameters())
    values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
  for (const AnimatorLayerDef& l : controller_->layers()) {
    LayerRun run;
    run.current.state = l.defaultState;
    layers_.push_back(run);
  }
  for (const std::string& target : controller_->boneTargets()) {
    PoseSlot slot;
    // A target that is a human bone name is stored as a bone number, so it later follows
    // setBoneName; any other target is searched for by its own name.
    const HumanBodyBones b = boneFromName(target);
    if (b != HumanBodyBones::Count) slot.humanBone = static_cast<int>(b);
    poses_.push_back(slot);
  }
}

// The key decides what counts as the same warning, not the text: a second call with a known key
// logs nothing, even if its text differs. This keeps a mistake made every frame from flooding the
// log.
void Animator::warnOnce(std::string key, const std::string& text) const {
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(std::move(key));
  logWarning("Animator on '%s': %s", object().path().c_str(), text.c_str());
}

// Resolves a name to an index into values_, or -1 after a warning. Callers treat -1 as "do
// nothing" in setters and as 0 or false in getters.
int Animator::parameter(std::string_view name, AnimatorParameterType type, const char* call) const {
  if (!controller_) {
    warnOnce("no controller", std::string(call) + "(" + eng::quoted(name) + ") with no controller set; give it a controller");
    return -1;
  }
  return checkedParameter(controller_->findParameter(name), name, type, call);
}

int Animator::parameter(AnimatorParameterId id, AnimatorParameterType type, const char* call) const {
  if (!controller_) {
    warnOnce("no controller",
             std::string(call) + "(" + eng::quoted(id.name()) + ") with no controller set; give it a controller");
    return -1;
  }
  return checkedParameter(controller_->findParameter(id), id.name(), type, call);
}

// Shared tail of both lookups, by name and by id. The index is checked for existence first, since
// it is then used to read the parameter's type.
int Animator::checkedParameter(int i, std::string_view name, AnimatorParameterType type, const char* call) const {
  if (i < 0) {
    warnOnce("parameter " + std::string(name), std::string(call) + ": controller '" + controller_->name() +
                                                   "' has no parameter " + eng::quoted(name) + "; add it to " +
                                                   controller_->source() + " or fix the name (ignored)");
    return -1;
  }
  const AnimatorParameterType actual = controller_->parameters()[static_cast<size_t>(i)].type;
  // A trigger may be read with getBool but not written with setBool. The test compares the call's
  // text, so the literal "getBool" passed by the two getters is part of the logic and not only of
  // the message.
  const bool readsTrigger = type == AnimatorParameterType::Bool && actual == AnimatorParameterType::Trigger &&
                            std::string_view(call) == "getBool";
  if (actual != type && !readsTrigger) {
    warnOnce("type " + std::string(name), std::string(call) + ": parameter " + eng::quoted(name) + " is of type " +
                                              toString(actual) + ", not " + toString(type) + " (ignored)");
    return -1;
  }
  return i;
}

void Animator::setFloat(std::string_view name, float value) {
  if (const int i = parameter(name, AnimatorParameterType::Float, "setFloat"); i >= 0)
    values_[static_cast<size_t>(i)].f = value;
}
float Animator::getFloat(std::string_view name) const {
  const int i = parameter(name, AnimatorParameterType::Float, "getFloat");
  return i >= 0 ? values_[static_cast<size_t>(i)].f : 0.0f;
}
void Animator::setInteger(std::string_view name, int value) {
  if (const int i = parameter(name, AnimatorParameterType::Int, "setInteger"); i >= 0)
    values_[static_cast<size_t>(i)].i = value;
}
int Animator::getInteger(std::string_view name) const {
  const int i = parameter(name, AnimatorParameterType::Int, "getInteger");
  return i >= 0 ? values_[static_cast<size_t>(i)].i : 0;
}
void Animator::setBool(std::string_view name, bool value) {
  if (const int i = parameter(name, AnimatorParameterType::Bool, "setBool"); i >= 0)
    values_[static_cast<size_t>(i)].b = value;
}
bool Animator::getBool(std::string_view name) const {
  const int i = parameter(name, AnimatorParameterType::Bool, "getBool");
  return i >= 0 && values_[static_cast<size_t>(i)].b;
}
// A trigger shares the bool field of Value. It stays set until a transition that names it in a Set
// condition fires, or until resetTrigger.
void Animator::setTrigger(std::string_view name) {
  if (const int i = parameter(name, AnimatorParameterType::Trigger, "setTrigger"); i >= 0)
    values_[static_cast<size_t>(i)].b = true;
}
void Animator::resetTrigger(std::string_view name) {
  if (const int i = parameter(name, AnimatorParameterType::Trigger, "resetTrigger"); i >= 0)
    values_[static_cast<size_t>(i)].b = false;
}

// The overloads taking an id behave like those taking a name, including the warnings; only the
// lookup in the controller differs.
void Animator::setFloat(AnimatorParameterId id, float value) {
  if (const int i = parameter(id, AnimatorParameterType::Float, "setFloat"); i >= 0) values_[static_cast<size_t>(i)].f = value;
}
float Animator::getFloat(AnimatorParameterId id) const {
  const int i = parameter(id, AnimatorParameterType::Float, "getFloat");
  return i >= 0 ? values_[static_cast<size_t>(i)].f : 0.0f;
}
void Animator::setInteger(AnimatorParameterId id, int value) {
  if (const int i = parameter(id, AnimatorParameterType::Int, "setInteger"); i >= 0) values_[static_cast<size_t>(i)].i = value;
}
int Animator::getInteger(AnimatorParameterId id) const {
  const int i = parameter(id, AnimatorParameterType::Int, "getInteger");
  return i >= 0 ? values_[static_cast<size_t>(i)].i : 0;
}
void Animator::setBool(AnimatorParameterId id, bool value) {
  if (const int i = parameter(id, AnimatorParameterType::Bool, "setBool"); i >= 0) values_[static_cast<size_t>(i)].b = value;
}
bool Animator::getBool(AnimatorParameterId id) const {
  const int i = parameter(id, AnimatorParameterType::Bool, "getBool");
  return i >= 0 && values_[static_cast<size_t>(i)].b;
}
void Animator::setTrigger(AnimatorParameterId id) {
  if (const int i = parameter(id, AnimatorParameterType::Trigger, "setTrigger"); i >= 0) values_[static_cast<size_t>(i)].b = true;
}
void Animator::resetTrigger(AnimatorParameterId id) {
  if (const int i = parameter(id, AnimatorParameterType::Trigger, "resetTrigger"); i >= 0)
    values_[static_cast<size_t>(i)].b = false;
}

// ---------------------------------------------------------------------------------------------
// Animator: states and transitions

Animator::StateRef Animator::state(std::string_view name, const char* call) const {
  // Searches the layers in order and returns the first that has the state, so a name used in two
  // layers means the lower one. Callers recognise failure by a negative state.
  if (!controller_) {
    warnOnce("no controller", std::string(call) + "(" + eng::quoted(name) + ") with no controller set; give it a controller");
    return {};
  }
  const auto& layers = controller_->layers();
  for (size_t l = 0; l < layers.size(); ++l)
    if (const int s = layers[l].findState(name); s >= 0) return {l, s};
  warnOnce("state " + std::string(name), std::string(call) + ": controller '" + controller_->name() +
                                             "' has no state " + eng::quoted(name) + " (" + controller_->source() +
                                             "); ignored");
  return {};
}

// Cuts to the state at once and drops any transition running on that layer; other layers are
// untouched. A negative start time becomes 0.
void Animator::play(std::string_view stateName, float normalizedTime) {
  const StateRef s = state(stateName, "play");
  if (s.state < 0) return;
  LayerRun& run = layers_[s.layer];
  run.current = {s.state, std::max(0.0, static_cast<double>(normalizedTime))};
  // Lets the next advanceLayer count an exit time lying exactly at the start time as reached.
  run.fresh = true;
  run.inTransition = false;
  run.transitionIndex = -1;
}

// Looks only in the given layer, so it can reach a state whose name a lower layer also uses.
void Animator::play(std::string_view stateName, int layer, float normalizedTime) {
  if (!layerRun(layer, "play")) return;
  const int s = layerDef(static_cast<size_t>(layer)).findState(stateName);
  if (s < 0) {
    warnOnce("state " + std::to_string(layer) + " " + std::string(stateName),
             "play: layer " + std::to_string(layer) + " of controller '" + controller_->name() + "' has no state " +
                 eng::quoted(stateName) + " (" + controller_->source() + "); ignored");
    return;
  }
  LayerRun& run = layers_[static_cast<size_t>(layer)];
  run.current = {s, std::max(0.0, static_cast<double>(normalizedTime))};
  run.fresh = true;
  run.inTransition = false;
  run.transitionIndex = -1;
}

// When a transition is already running, the layer first jumps to that transition's target and the
// new fade starts from there, since a layer blends two states at most. Index -1 marks a fade that
// has no definition in the controller.
void Animator::crossFade(std::string_view stateName, float seconds) {
  const StateRef s = state(stateName, "crossFade");
  if (s.state < 0) return;
  LayerRun& run = layers_[s.layer];
  if (run.inTransition) finishTransition(run);
  startTransition(run, s.state, seconds, -1);
}

void Animator::startTransition(LayerRun& run, int to, float seconds, int transitionIndex) {
  // A fade of no length becomes a cut. This also keeps transitionDuration above zero while
  // inTransition is set, which the divisions in currentTransition and applyBoneKeys rely on.
  if (seconds <= 0.0f) {
    run.current = {to, 0.0};
    run.fresh = true;
    run.inTransition = false;
    run.transitionIndex = -1;
    return;
  }
  run.inTransition = true;
  run.next = {to, 0.0};
  run.transitionIndex = transitionIndex;
  run.transitionDuration = seconds;
  run.transitionElapsed = 0.0f;
}

void Animator::finishTransition(LayerRun& run) {
  run.current = run.next;
  // The target has been advancing during the blend, so its start is long past. For a looping
  // target, an exit time passed during the blend is not made up for; it counts again when crossed
  // in the next loop.
  run.fresh = false;
  run.inTransition = false;
  run.transitionIndex = -1;
}

// Normalized time gained per unit of step, where 1 is one full run of the state. A state of length
// 2 with speed 1 and a speed parameter of 1.5 gives 0.75. The length must not be zero.
double Animator::rate(size_t layer, int s) const {
  const AnimatorStateDef& st = layerDef(layer).states[static_cast<size_t>(s)];
  double speed = st.speed;
  if (st.speedParameter >= 0) speed *= values_[static_cast<size_t>(st.speedParameter)].f;
  return speed / st.length;
}

// All conditions must hold; an empty list holds, so a transition can depend on its exit time
// alone.
bool Animator::conditionsHold(const AnimatorTransitionDef& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const Value& v = values_[static_cast<size_t>(c.parameter)];
    const bool isFloat =
        controller_->parameters()[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Float;
    const double x = isFloat ? static_cast<double>(v.f) : static_cast<double>(v.i);
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::True:
      case AnimatorConditionMode::Set:
        ok = v.b;
        break;
      case AnimatorConditionMode::False:
        ok = !v.b;
        break;
      case AnimatorConditionMode::Greater:
        ok = x > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = x < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        // Equality compares integers and cuts off the threshold's fraction, so a threshold of 2.9
        // matches 2.
        ok = v.i == static_cast<int>(c.threshold);
        break;
      case AnimatorConditionMode::NotEqual:
        ok = v.i != static_cast<int>(c.threshold);
        break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::advance(float deltaTime) {
  if (!controller_) return;
  const double step = static_cast<double>(deltaTime) * speed_;
  // Layer order matters: a trigger two layers wait on is taken by the lower one.
  for (size_t l = 0; l < layers_.size(); ++l) advanceLayer(l, step);
}

// Moves one layer by one step. Times are not wrapped at 1, so 2.25 means a quarter into the third
// loop; exitReached needs the whole loops to tell one crossing from the next.
void Animator::advanceLayer(size_t layer, double step) {
  LayerRun& run = layers_[layer];
  const AnimatorLayerDef& def = layerDef(layer);
  // A state entered since the last pass has not yet been tested at its start time, so the
  // window of exit times reached this pass opens just before it.
  const double before = run.fresh ? run.current.time - 1e-9 : run.current.time;
  run.fresh = false;
  // A negative speed runs the state backwards, but it stops at 0 and does not wrap to the end of a
  // loop.
  run.current.time = std::max(0.0, run.current.time + step * rate(layer, run.current.state));
  // While blending, both states keep moving and no transition is tested, so a trigger set now
  // stays set until the blend is over. The return also holds on the pass that ends the blend: the
  // new state's transitions wait for the next one.
  if (run.inTransition) {
    run.next.time = std::max(0.0, run.next.time + step * rate(layer, run.next.state));
    // The absolute value lets a blend finish when the animator runs backwards. The step already
    // contains the animator's speed, so at speed 0 the blend stands still.
    run.transitionElapsed += static_cast<float>(std::abs(step));
    if (run.transitionElapsed >= run.transitionDuration) finishTransition(run);
    return;
  }
  const bool loop = def.states[static_cast<size_t>(run.current.state)].loop;
  // The first transition in this order that passes both tests wins, and at most one starts per
  // layer and pass.
  for (const int ti : def.transitionsFrom(run.current.state)) {
    const AnimatorTransitionDef& t = def.transitions[static_cast<size_t>(ti)];
    if (t.hasExitTime && !exitReached(t, loop, before, run.current.time)) continue;
    if (!conditionsHold(t)) continue;
    // Only the transition that fires consumes its triggers: a second one waiting on the same
    // trigger does not fire from the state this one leads to.
    for (const AnimatorCondition& c : t.conditions)
      if (c.mode == AnimatorConditionMode::Set) values_[static_cast<size_t>(c.parameter)].b = false;
    startTransition(run, t.to, t.duration, ti);
    return;
  }
}

AnimatorStateInfo Animator::info(size_t layer, const StateTime& st) const {
  const AnimatorStateDef& d = layerDef(layer).states[static_cast<size_t>(st.state)];
  AnimatorStateInfo out;
  out.name = d.name;
  out.normalizedTime = static_cast<float>(st.time);
  out.length = d.length;
  // Multiplying by the length undoes the division in rate, leaving the state's speed times its
  // speed parameter. The animator's own speed is not included.
  out.speed = static_cast<float>(rate(layer, st.state) * d.length);
  out.loop = d.loop;
  return out;
}

// Turns a caller's layer number into its run, or null. A missing controller answers null without a
// warning, an out-of-range layer with one. The pointer is good only until setController rebuilds
// layers_.
const Animator::LayerRun* Animator::layerRun(int layer, const char* call) const {
  if (!controller_) return nullptr;
  if (layer >= 0 && static_cast<size_t>(layer) < layers_.size()) return &layers_[static_cast<size_t>(layer)];
  warnOnce("layer " + std::to_string(layer), std::string(call) + ": controller '" + controller_->name() +
                                                 "' has no layer " + std::to_string(layer) + " (it has " +
                                                 std::to_string(layers_.size()) + "); answered empty");
  return nullptr;
}

// During a transition this is still the state being left; nextState gives the one being entered.
AnimatorStateInfo Animator::currentState(int layer) const {
  const LayerRun* run = layerRun(layer, "currentState");
  return run ? info(static_cast<size_t>(layer), run->current) : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::nextState(int layer) const {
  const LayerRun* run = layerRun(layer, "nextState");
  return run && run->inTransition ? info(static_cast<size_t>(layer), run->next) : AnimatorStateInfo{};
}

bool Animator::isInTransition(int layer) const {
  const LayerRun* run = layerRun(layer, "isInTransition");
  return run && run->inTransition;
}

AnimatorTransitionInfo Animator::currentTransition(int layer) const {
  AnimatorTransitionInfo out;
  const LayerRun* run = layerRun(layer, "currentTransition");
  if (!run || !run->inTransition) return out;
  // A fade started by crossFade has index -1 and so reports no transition name.
  if (run->transitionIndex >= 0)
    out.name = layerDef(static_cast<size_t>(layer)).transitions[static_cast<size_t>(run->transitionIndex)].name;
  out.duration = run->transitionDuration;
  out.normalizedTime = std::clamp(run->transitionElapsed / run->transitionDuration, 0.0f, 1.0f);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Animator: bone keys

SceneObject* Animator::poseBone(size_t target) {
  // Finds the object for a pose target and keeps its rest pose up to date. The object is searched
  // for again when it is gone, about to be destroyed or no longer below this animator.
  PoseSlot& slot = poses_[target];
  SceneObject* bone = slot.bone.get();
  if (slot.humanBone >= 0) {
    bone = getBoneTransform(static_cast<HumanBodyBones>(slot.humanBone));
  } else if (!bone || bone->destroyPending() || !bone->isChildOf(object())) {
    bone = findLiveDescendant(object(), controller_->boneTargets()[target]);
  }
  if (bone != slot.bone.get()) {
    // Another object answers (a model swapped in): the old one's rest pose means nothing now.
    slot.bone = bone;
    slot.driven = false;
  }
  // Only an undriven bone shows its own pose; once driven, its local transform is the animation's
  // output and must not be taken for the rest pose. Until then it is read again on each call, so
  // changes made by the game are picked up.
  if (bone && !slot.driven) {
    slot.restPosition = bone->localPosition();
    slot.restRotation = bone->localRotation();
  }
  return bone;
}

// Writes one state's pose into the "from" or "to" half of the slots and touches no bone. Tracks
// whose bone is not found are skipped, leaving their flag unset.
void Animator::sampleTracks(const AnimatorLayerDef& layer, const StateTime& st, bool intoTarget) {
  const AnimatorStateDef& def = layer.states[static_cast<size_t>(st.state)];
  if (def.bones.empty()) return;
  double t = st.time;
  // A loop uses only the fraction, so 2.25 samples at 0.25; a state that does not loop holds its
  // end at 1.
  t = def.loop ? t - std::floor(t) : std::min(t, 1.0);
  const float time = static_cast<float>(t);
  for (const AnimatorBoneTrack& track : def.bones) {
    const size_t target = static_cast<size_t>(track.target);
    if (!poseBone(target)) continue;
    PoseSlot& slot = poses_[target];
    const auto& keys = track.keys;
    // Becomes the first key at or after the time, which needs keys sorted by time. With keys at 0,
    // 0.5 and 1 and time 0.6, hi is 2, a is the key at 0.5, b the key at 1, and f is 0.2.
    size_t hi = 0;
    while (hi < keys.size() && keys[hi].time < time) ++hi;
    // Before the first key and after the last, a and b become the same key, so the pose holds
    // there. The track must have at least one key, or size() - 1 wraps around.
    const AnimatorBoneKey& b = keys[std::min(hi, keys.size() - 1)];
    const AnimatorBoneKey& a = keys[hi == 0 ? 0 : std::min(hi, keys.size()) - 1];
    const float span = b.time - a.time;
    // A span of zero, from a single key or two at the same time, would divide by zero; f = 0 takes
    // key a.
    const float f = span > 0.0f ? std::clamp((time - a.time) / span, 0.0f, 1.0f) : 0.0f;
    // A key that lacks a position or rotation stands for the rest value of that part, not for its
    // neighbour's value.
    const Vec3 pa = a.hasPosition ? a.position : slot.restPosition;
    const Vec3 pb = b.hasPosition ? b.position : slot.restPosition;
    const Quat ra = a.hasRotation ? a.rotation : slot.restRotation;
    const Quat rb = b.hasRotation ? b.rotation : slot.restRotation;
    Vec3& position = intoTarget ? slot.toPosition : slot.fromPosition;
    Quat& rotation = intoTarget ? slot.toRotation : slot.fromRotation;
    position = lerp(pa, pb, f);
    rotation = nlerp(ra, rb, f);
    (intoTarget ? slot.hasTo : slot.hasFrom) = true;
  }
}

// Works out the whole pose in the slots before writing any bone. That order matters: two layers
// may key the same bone, and the second must still read the true rest pose in poseBone.
void Animator::applyBoneKeys() {
  if (poses_.empty()) return;
  for (PoseSlot& slot : poses_) slot.posed = false;
  for (size_t l = 0; l < layers_.size(); ++l) {
    const LayerRun& run = layers_[l];
    const AnimatorLayerDef& def = layerDef(l);
    // The from and to flags belong to one layer, while posed gathers over all of them.
    for (PoseSlot& slot : poses_) slot.hasFrom = slot.hasTo = false;
    sampleTracks(def, run.current, false);
    if (run.inTransition) sampleTracks(def, run.next, true);
    // Share of the next state: 0.1 elapsed of 0.4 gives 0.25.
    const float w =
        run.inTransition ? std::clamp(run.transitionElapsed / run.transitionDuration, 0.0f, 1.0f) : 0.0f;
    for (PoseSlot& slot : poses_) {
      // A layer that does not key this bone leaves the result of the layers below. One that does
      // key it replaces that result entirely.
      if (!slot.hasFrom && !slot.hasTo) continue;
      // A bone keyed in only one of the two states blends to or from its rest pose instead of
      // jumping when the transition ends.
      const Vec3 from = slot.hasFrom ? slot.fromPosition : slot.restPosition;
      const Quat fromR = slot.hasFrom ? slot.fromRotation : slot.restRotation;
      if (!run.inTransition) {
        slot.position = from;
        slot.rotation = fromR;
      } else {
        slot.position = lerp(from, slot.hasTo ? slot.toPosition : slot.restPosition, w);
        slot.rotation = nlerp(fromR, slot.hasTo ? slot.toRotation : slot.restRotation, w);
      }
      slot.posed = true;
    }
  }
  anyDriven_ = false;
  for (PoseSlot& slot : poses_) {
    SceneObject* bone = slot.bone.get();
    if (slot.posed && bone) {
      bone->setLocalPosition(slot.position);
      bone->setLocalRotation(slot.rotation);
      slot.driven = true;
      anyDriven_ = true;
    } else if (slot.driven) {
      // No layer keys this bone any more, so it gets its rest pose back once; clearing driven then
      // leaves it to the game.
      if (bone) {
        bone->setLocalPosition(slot.restPosition);
        bone->setLocalRotation(slot.restRotation);
      }
      slot.driven = false;
    }
  }
}

// Gives back all driven bones. runPass calls it every frame for a disabled animator, and
// anyDriven_ makes the repeated calls return at once.
void Animator::restorePose() {
  if (!anyDriven_) return;
  for (PoseSlot& slot : poses_) {
    if (!slot.driven) continue;
    if (SceneObject* bone = slot.bone.get()) {
      bone->setLocalPosition(slot.restPosition);
      bone->setLocalRotation(slot.restRotation);
    }
    slot.driven = false;
  }
  anyDriven_ = false;
}

// ---------------------------------------------------------------------------------------------
// Animator: IK and bones

bool Animator::inIKPass(const char* call) const {
  // Gate for the IK setters. The warning key holds the call's name, so each setter warns once.
  if (inIK_) return true;
  warnOnce(std::string("ik ") + call, std::string(call) + " outside the IK pass is ignored; call it from onAnimatorIK");
  return false;
}

void Animator::setIKPosition(AvatarIKGoal goal, Vec3 position) {
  if (!inIKPass("setIKPosition")) return;
  AnimatorIKGoalState& g = ik_.goals[goalIndex(goal)];
  g.position = position;
  g.positionSet = true;
}

void Animator::setIKRotation(AvatarIKGoal goal, Quat rotation) {
  if (!inIKPass("setIKRotation")) return;
  AnimatorIKGoalState& g = ik_.goals[goalIndex(goal)];
  g.rotation = rotation;
  g.rotationSet = true;
}

void Animator::setIKPositionWeight(AvatarIKGoal goal, float weight) {
  if (inIKPass("setIKPositionWeight")) ik_.goals[goalIndex(goal)].positionWeight = clamp01(weight);
}

void Animator::setIKRotationWeight(AvatarIKGoal goal, float weight) {
  if (inIKPass("setIKRotationWeight")) ik_.goals[goalIndex(goal)].rotationWeight = clamp01(weight);
}

// Falls back to the animator's own position when the model lacks the bone.
Vec3 Animator::bonePosition(HumanBodyBones bone) const {
  const SceneObject* b = getBoneTransform(bone);
  return b ? b->position() : object().position();
}

// Readable outside the IK pass too: a goal set in the last pass keeps its answer until the next
// runIK clears it, and an unset goal answers with the bone's present position.
Vec3 Animator::getIKPosition(AvatarIKGoal goal) const {
  const AnimatorIKGoalState& g = ik_.goals[goalIndex(goal)];
  return g.positionSet ? g.position : bonePosition(kGoalBones[goalIndex(goal)]);
}

Quat Animator::getIKRotation(AvatarIKGoal goal) const {
  const AnimatorIKGoalState& g = ik_.goals[goalIndex(goal)];
  if (g.rotationSet) return g.rotation;
  const SceneObject* b = getBoneTransform(kGoalBones[goalIndex(goal)]);
  return b ? b->rotation() : object().rotation();
}

Vec3 Animator::bodyPosition() const {
  return ik_.bodyPositionSet ? ik_.bodyPosition : bonePosition(HumanBodyBones::Hips);
}

void Animator::setBodyPosition(Vec3 position) {
  if (!inIKPass("setBodyPosition")) return;
  ik_.bodyPosition = position;
  ik_.bodyPositionSet = true;
}

void Animator::setLookAtPosition(Vec3 position) {
  if (!inIKPass("setLookAtPosition")) return;
  ik_.lookAt.position = position;
  ik_.lookAt.positionSet = true;
}

void Animator::setLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight) {
  if (!inIKPass("setLookAtWeight")) return;
  AnimatorLookAt& l = ik_.lookAt;
  l.weight = clamp01(weight);
  l.bodyWeight = clamp01(bodyWeight);
  l.headWeight = clamp01(headWeight);
  l.eyesWeight = clamp01(eyesWeight);
  l.clampWeight = clamp01(clampWeight);
}

SceneObject* Animator::getBoneTransform(HumanBodyBones bone) const {
  if (!validBone(bone)) return nullptr;
  BoneSlot& slot = bones_[boneIndex(bone)];
  SceneObject* hit = slot.cached.get();
  // Nothing was renamed, moved to another parent or destroyed since the last check: it holds.
  const uint64_t now = world().structureVersion();
  if (hit && slot.checkedAt == now) return hit;
  // The structure changed somewhere in the world, but perhaps not here. Checking the cached object
  // is cheaper than searching the tree, so the search runs only if it no longer fits. A bone that
  // was not found is searched for again on each call.
  if (!hit || hit->destroyPending() || hit->name() != slot.name || !hit->isChildOf(object())) {
    hit = findLiveDescendant(object(), slot.name);
    slot.cached = hit;
  }
  slot.checkedAt = hit ? now : 0;
  return hit;
}

void Animator::setBoneName(HumanBodyBones bone, std::string childName) {
  if (!validBone(bone)) return;
  bones_[boneIndex(bone)].name = std::move(childName);
  // A rename here does not change the world's structure version, so without the reset the old
  // object would still be returned.
  bones_[boneIndex(bone)].cached.reset();
}

const std::string& Animator::boneName(HumanBodyBones bone) const {
  // Static, so the returned reference stays valid for a bone out of range.
  static const std::string kNone;
  return validBone(bone) ? bones_[boneIndex(bone)].name : kNone;
}

void Animator::runIK() {
  // Goals, weights and look-at last for one pass, so callbacks must set them every frame to keep
  // an effect.
  ik_ = AnimatorIKFrame{};
  ik_.frame = world().time().frameCount();
  // The animation would have reset the pose: put back the head the last pass turned before the
  // game reads bones in this one.
  if (SceneObject* head = turnedHead_.get()) head->setLocalRotation(headRest_);
  turnedHead_.reset();
  {
    const IKPassScope scope(inIK_);
    SceneObject& o = object();
    // By index: a callback may add components (never remove them before the end of the frame).
    for (size_t i = 0; i < o.components().size(); ++i) {
      Behaviour* b = o.components()[i]->asBehaviour();
      // Skips the animator itself, which is also one of the object's behaviours, and those not
      // started or not active.
      if (!b || b == this || !b->started() || !b->isActiveAndEnabled()) continue;
      b->onAnimatorIK(0);
    }
  }
  const AnimatorLookAt& look = ik_.lookAt;
  // Both weights scale the turn: 0.8 and 0.5 turn the head 0.4 of the way.
  const float w = look.weight * look.headWeight;
  if (!look.positionSet || w <= 0.0f) return;
  SceneObject* head = getBoneTransform(HumanBodyBones::Head);
  if (!head) return;
  const Vec3 toward = look.position - head->position();
  // This is a squared length, so targets nearer than 0.0001 are dropped; they give no usable
  // direction to look in.
  if (glm::dot(toward, toward) < 1e-8f) return;
  headRest_ = head->localRotation();
  turnedHead_ = head;
  head->setRotation(nlerp(head->rotation(), lookRotation(toward, kUp), w));
}

void Animator::onStart() {
  world().service<Animation>().add(*this);
  // Tells onDestroy whether there is anything to remove, as an animator can be destroyed before it
  // starts.
  inService_ = true;
}

void Animator::onDestroy() {
  if (inService_) world().service<Animation>().remove(*this);
  inService_ = false;
}

// ---------------------------------------------------------------------------------------------
// Animation service

Animation::Animation(World& world) : world_(world) {
  // The hook captures this, so the service must stay alive and in place for as long as the world
  // runs the stage.
  world_.addHook(Stage::Animation, [this](World& w) { runPass(w.time().deltaTime()); });
}

Animation::~Animation() = default;

// Answers from byName_ first, so a file is parsed once and a controller given to addController
// needs no file. Otherwise the name maps to a file: "npc/guard" becomes anim/npc/guard.json under
// the asset root. A refused name or missing file throws SceneLoadError.
std::shared_ptr<const AnimatorController> Animation::controller(std::string_view name) {
  for (const auto& [n, c] : byName_)
    if (n == name) return c;
  const std::filesystem::path file = world_.assetRoot() / "anim" / (std::string(name) + ".json");
  // Checked before the path is used to touch the disk.
  if (refusedName(name))
    throw SceneLoadError("animator controller '" + std::string(name) +
                         "': refused name (use a relative path like 'character' without '.', '..' or '\\')");
  // With an error code the check does not throw on a file system error; it answers false, which is
  // reported as a missing file.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw SceneLoadError(file.string() + ": animator controller is missing");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) throw SceneLoadError(file.string() + ": animator controller cannot be read");
  auto c = AnimatorController::parse(text.str(), file.string(), std::string(name));
  byName_.emplace_back(std::string(name), c);
  kept_.push_back(c);
  return c;
}

// Registers a controller from text, replacing one of the same name for later lookups. Animators
// that already hold the old one keep it. Parsing comes first, so if it throws, both lists are
// unchanged.
void Animation::addController(std::string name, std::string_view json) {
  auto c = AnimatorController::parse(json, "animator controller '" + name + "'", name);
  // Copies the pointer before it is moved below. kept_ also holds on to controllers whose name has
  // since been replaced.
  kept_.push_back(c);
  for (auto& [n, existing] : byName_)
    if (n == name) {
      existing = std::move(c);
      return;
    }
  byName_.emplace_back(std::move(name), std::move(c));
}

void Animation::add(Animator& animator) {
  if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end()) animators_.push_back(&animator);
}

void Animation::remove(Animator& animator) {
  std::erase(animators_, &animator);
  // The entry is blanked, not erased, because a callback may destroy an animator while runPass is
  // walking pass_; erasing would shift the elements under the loop.
  std::replace(pass_.begin(), pass_.end(), &animator, static_cast<Animator*>(nullptr));
}

void Animation::runPass(float deltaTime) {
  // Works on a copy, so an animator that starts during the pass can be added to animators_ without
  // disturbing the loops. It joins in on the next frame.
  pass_ = animators_;
  for (Animator* a : pass_) {
    if (!a || !a->controller_) continue;
    if (a->isActiveAndEnabled()) {
      a->advance(deltaTime);
      a->applyBoneKeys();
    } else {
      // An animator switched off while its keys pose bones (its model gone limp) gives them back.
      a->restorePose();
    }
  }
  // A separate loop, so every IK callback sees all animators of this pass already posed. The tests
  // are repeated because an earlier callback may have removed or disabled an animator or taken its
  // controller away.
  for (Animator* a : pass_)
    if (a && a->controller_ && a->isActiveAndEnabled()) a->runIK();
}

// ---------------------------------------------------------------------------------------------
// Scene files

void registerAnimationComponents() {
  registerComponent<Animator>("Animator", [](Animator& a, const FieldReader& f) {
    a.setEnabled(f.boolean("enabled", true));
    if (f.has("controller")) {
      const std::string name = f.string("controller");
      try {
        // A load error is passed on as a failure of the "controller" field, so it is reported
        // against the scene entry that named the controller.
        a.setController(a.world().service<Animation>().controller(name));
      } catch (const SceneLoadError& e) {
        f.fail("controller", e.what());
      }
    }
    a.setSpeed(f.number("speed", 1.0f));
    a.setApplyRootMotion(f.boolean("applyRootMotion", false));
    for (const FieldReader& b : f.records("bones")) {
      const std::string bone = b.string("bone");
      // Tested here because setBoneName ignores an invalid bone without a word. Naming bones after
      // setting the controller works, since pose slots store the bone number and look up the child
      // name later.
      const HumanBodyBones which = boneFromName(bone);
      if (which == HumanBodyBones::Count)
        b.fail("bone", "'" + bone + "' is not a bone name (Hips, Spine, Head, LeftHand ...)");
      a.setBoneName(which, b.string("name"));
    }
  });
}

}  // namespace eng
