#pragma once
// The animator of a model ("Animator" in scene files) and the world's Animation service.
//
// An animator runs one controller (animation_controller.h): it holds the parameter values and,
// per layer, the current state and its normalised time and at most one running transition. There
// are no clips, only their lengths and the controller's bone keys. Once per frame, in the
// animation stage, every started, active and enabled animator advances each layer, in layer
// order, and poses the bones its playing states key (a later layer wins a bone both key; during
// a transition the pose blends from the source's to the target's by its progress); then the
// behaviours on each animator's object get onAnimatorIK(0), where the game sets IK goals and
// look-at targets; the animator records them (lastIK()) and turns the "Head" bone toward the
// look-at point. An animator switched off puts the bones it posed back to their rest poses.
//
// Misuse (an unknown parameter or state, a type mismatch, IK calls outside the IK pass) is
// logged once per animator with the object's path and ignored; getters then answer 0 / false.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_controller.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace eng {

class SceneObject;

enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };
inline constexpr size_t kAvatarIKGoalCount = 4;

enum class HumanBodyBones {
  Hips, Spine, Chest, Neck, Head,
  LeftShoulder, LeftUpperArm, LeftLowerArm, LeftHand,
  RightShoulder, RightUpperArm, RightLowerArm, RightHand,
  LeftUpperLeg, LeftLowerLeg, LeftFoot,
  RightUpperLeg, RightLowerLeg, RightFoot,
  Count
};
// The standard child name of a bone, the same as its enumerator ("Head", "LeftHand" ...).
std::string_view toString(HumanBodyBones bone);
// The bone with that standard name; Count when there is none.
HumanBodyBones boneFromName(std::string_view name);

// A state as an animator reports it. A value: the game caches it for the frame. `name` points
// into the controller, which the world's Animation service keeps for the life of the world.
struct AnimatorStateInfo {
  std::string_view name;        // empty: no state (no controller; nextState() outside a transition)
  float normalizedTime = 0.0f;  // loops count on: 2.5 is halfway through the third loop; a
                                // non-looping state passes 1 at its end and keeps counting
  float length = 0.0f;          // seconds of the clip at speed 1
  float speed = 1.0f;           // the state's speed times its speed parameter
  bool loop = false;
  bool isName(std::string_view n) const { return !name.empty() && name == n; }
};

struct AnimatorTransitionInfo {
  std::string_view name;        // "From -> To"; empty outside a transition and for a crossFade
  float normalizedTime = 0.0f;  // 0 at the start, 1 at the end
  float duration = 0.0f;        // seconds
  bool isName(std::string_view n) const { return !name.empty() && name == n; }
};

struct AnimatorIKGoalState {
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float positionWeight = 0.0f;
  float rotationWeight = 0.0f;
  bool positionSet = false;
  bool rotationSet = false;
};

struct AnimatorLookAt {
  Vec3 position{0.0f};
  bool positionSet = false;
  float weight = 0.0f, bodyWeight = 0.0f, headWeight = 1.0f, eyesWeight = 0.0f, clampWeight = 0.5f;
};

// What the game asked for in one IK pass; cleared at the start of the next.
struct AnimatorIKFrame {
  uint64_t frame = 0;  // frame of the pass; 0: no pass yet
  std::array<AnimatorIKGoalState, kAvatarIKGoalCount> goals{};
  Vec3 bodyPosition{0.0f};
  bool bodyPositionSet = false;
  AnimatorLookAt lookAt;
  const AnimatorIKGoalState& goal(AvatarIKGoal g) const { return goals[static_cast<size_t>(g)]; }
};

class Animator final : public Behaviour {
 public:
  Animator();
  ~Animator() override;

  // Sets every parameter to its default and enters the default state at time 0; null: none.
  void setController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }

  // Parameters by name. A trigger stays set until a transition it fires consumes it or it is
  // reset. getBool also reads a trigger (true while set).
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name) const;
  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  // The same by a hashed id, for calls made every frame; misuse is logged as by name.
  void setFloat(AnimatorParameterId id, float value);
  float getFloat(AnimatorParameterId id) const;
  void setInteger(AnimatorParameterId id, int value);
  int getInteger(AnimatorParameterId id) const;
  void setBool(AnimatorParameterId id, bool value);
  bool getBool(AnimatorParameterId id) const;
  void setTrigger(AnimatorParameterId id);
  void resetTrigger(AnimatorParameterId id);

  // Jumps to `state` at `normalizedTime`, dropping any transition of its layer (the first layer,
  // from the base up, that has a state of that name).
  void play(std::string_view state, float normalizedTime = 0.0f);
  // The same on one layer, for a name several layers have; a layer out of range or without that
  // state is logged once and ignored.
  void play(std::string_view state, int layer, float normalizedTime);
  // Blends to `state` over `seconds` (<= 0: like play). A running transition is finished first.
  void crossFade(std::string_view state, float seconds);

  // Layers of the controller (1 without one). The calls below take a layer index, 0 the base
  // layer; an index out of range is logged once and answers an empty info / false.
  int layerCount() const { return static_cast<int>(layers_.size()); }
  // The state being left during a transition (the source stays current until it ends).
  AnimatorStateInfo currentState(int layer = 0) const;
  // The target during a transition, else an empty info.
  AnimatorStateInfo nextState(int layer = 0) const;
  bool isInTransition(int layer = 0) const;
  AnimatorTransitionInfo currentTransition(int layer = 0) const;

  // Overall playback multiplier (1); 0 holds every state and transition where it is.
  float speed() const { return speed_; }
  void setSpeed(float multiplier) { speed_ = multiplier; }
  // Stored for the game; nothing is moved by animation here.
  bool applyRootMotion() const { return applyRootMotion_; }
  void setApplyRootMotion(bool on) { applyRootMotion_ = on; }

  // IK, only from onAnimatorIK. Weights are clamped to [0, 1]. A goal not set this pass reads
  // as its bone's pose (LeftFoot ... RightHand), or the object's pose without that bone.
  void setIKPosition(AvatarIKGoal goal, Vec3 position);
  void setIKRotation(AvatarIKGoal goal, Quat rotation);
  void setIKPositionWeight(AvatarIKGoal goal, float weight);
  void setIKRotationWeight(AvatarIKGoal goal, float weight);
  Vec3 getIKPosition(AvatarIKGoal goal) const;
  Quat getIKRotation(AvatarIKGoal goal) const;
  // The body (hips) position of this pass: as set, else the Hips bone's, else the object's.
  Vec3 bodyPosition() const;
  void setBodyPosition(Vec3 position);
  void setLookAtPosition(Vec3 position);
  void setLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f, float eyesWeight = 0.0f,
                       float clampWeight = 0.5f);
  // The requests of the last IK pass (readable after it, until the next one starts).
  const AnimatorIKFrame& lastIK() const { return ik_; }

  // The bone's object: the first descendant, depth first, with the bone's mapped name (by default
  // its standard name); null when there is none.
  SceneObject* getBoneTransform(HumanBodyBones bone) const;
  void setBoneName(HumanBodyBones bone, std::string childName);
  const std::string& boneName(HumanBodyBones bone) const;

  void onStart() override;
  void onDestroy() override;

 private:
  friend class Animation;
  struct StateTime {
    int state = 0;
    double time = 0.0;  // normalised
  };
  struct Value {
    float f = 0.0f;
    int i = 0;
    bool b = false;
  };
  struct BoneSlot {
    std::string name;
    Ref<SceneObject> cached;
    uint64_t checkedAt = 0;  // World::structureVersion when `cached` was last found good
  };
  struct LayerRun {
    StateTime current;
    StateTime next;
    bool fresh = true;  // the current state was entered since the last advance
    bool inTransition = false;
    int transitionIndex = -1;  // -1: a crossFade
    float transitionDuration = 0.0f;
    float transitionElapsed = 0.0f;
  };
  // A bone the controller's keys pose: found once, its rest pose taken when the keys take it over.
  struct PoseSlot {
    int humanBone = -1;  // a HumanBodyBones value, -1: found by the target's own name
    Ref<SceneObject> bone;
    bool driven = false;
    Vec3 restPosition{0.0f};
    Quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // Scratch of one pass: the pose of this layer's source and target state.
    bool hasFrom = false, hasTo = false, posed = false;
    Vec3 fromPosition{0.0f}, toPosition{0.0f}, position{0.0f};
    Quat fromRotation{1.0f, 0.0f, 0.0f, 0.0f}, toRotation{1.0f, 0.0f, 0.0f, 0.0f}, rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };

  void advance(float deltaTime);
  void advanceLayer(size_t layer, double step);
  void applyBoneKeys();
  void sampleTracks(const AnimatorLayerDef& layer, const StateTime& st, bool intoTarget);
  SceneObject* poseBone(size_t target);
  void restorePose();
  void runIK();
  const AnimatorLayerDef& layerDef(size_t layer) const { return controller_->layers()[layer]; }
  double rate(size_t layer, int state) const;
  bool conditionsHold(const AnimatorTransitionDef& t) const;
  void startTransition(LayerRun& run, int to, float seconds, int transitionIndex);
  void finishTransition(LayerRun& run);
  AnimatorStateInfo info(size_t layer, const StateTime& st) const;
  const LayerRun* layerRun(int layer, const char* call) const;
  int parameter(std::string_view name, AnimatorParameterType type, const char* call) const;
  int parameter(AnimatorParameterId id, AnimatorParameterType type, const char* call) const;
  int checkedParameter(int index, std::string_view name, AnimatorParameterType type, const char* call) const;
  struct StateRef {
    size_t layer = 0;
    int state = -1;
  };
  StateRef state(std::string_view name, const char* call) const;
  bool inIKPass(const char* call) const;
  void warnOnce(std::string key, const std::string& text) const;
  Vec3 bonePosition(HumanBodyBones bone) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Value> values_;
  std::vector<LayerRun> layers_;
  std::vector<PoseSlot> poses_;  // one per bone target of the controller
  bool anyDriven_ = false;
  float speed_ = 1.0f;
  bool applyRootMotion_ = false;
  bool inService_ = false;

  AnimatorIKFrame ik_;
  bool inIK_ = false;
  Ref<SceneObject> turnedHead_;  // the head the last pass turned, put back before the next
  Quat headRest_{1.0f, 0.0f, 0.0f, 0.0f};

  mutable std::array<BoneSlot, static_cast<size_t>(HumanBodyBones::Count)> bones_;
  mutable std::vector<std::string> warned_;
};

// The animators of one world: controllers by name, and the animation pass.
class Animation final : public Service {
 public:
  explicit Animation(World& world);
  ~Animation() override;

  // The controller <asset root>/anim/<name>.json, parsed on first use and shared afterwards.
  // Throws SceneLoadError naming the file when it is missing or bad, or when the name is refused
  // (empty, absolute, with "." or ".." segments or backslashes).
  std::shared_ptr<const AnimatorController> controller(std::string_view name);
  // An in-memory controller under `name` (tests, generated content); animators set up later get
  // it instead of the file. Throws SceneLoadError when the text is bad.
  void addController(std::string name, std::string_view json);

  // One pass: every started, active and enabled animator with a controller advances by
  // `deltaTime` seconds times its speed, in start order; then each one's IK callbacks run. The
  // animation stage calls it with the frame time.
  void runPass(float deltaTime);
  size_t animatorCount() const { return animators_.size(); }

 private:
  friend class Animator;
  void add(Animator& animator);
  void remove(Animator& animator);

  World& world_;
  std::vector<Animator*> animators_;
  std::vector<Animator*> pass_;  // the pass's own list: removals during it leave a null
  std::vector<std::pair<std::string, std::shared_ptr<const AnimatorController>>> byName_;
  // Every controller ever handed out stays alive, so state names in cached infos stay valid.
  std::vector<std::shared_ptr<const AnimatorController>> kept_;
};

// Registers "Animator" with the scene loader: fields controller (name under assets/anim/,
// optional), speed (1), applyRootMotion (false), enabled (true) and bones (an array of
// {"bone": "Head", "name": "J_Head"} that renames bones).
void registerAnimationComponents();

}  // namespace eng
