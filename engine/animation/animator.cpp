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

constexpr std::array<std::string_view, static_cast<size_t>(HumanBodyBones::Count)> kBoneNames = {
    "Hips",         "Spine",    "Chest",         "Neck",          "Head",          "LeftShoulder", "LeftUpperArm",
    "LeftLowerArm", "LeftHand", "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand",    "LeftUpperLeg",
    "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot",
};

constexpr HumanBodyBones kGoalBones[kAvatarIKGoalCount] = {HumanBodyBones::LeftFoot, HumanBodyBones::RightFoot,
                                                           HumanBodyBones::LeftHand, HumanBodyBones::RightHand};

size_t boneIndex(HumanBodyBones bone) { return static_cast<size_t>(bone); }
bool validBone(HumanBodyBones bone) { return boneIndex(bone) < kBoneNames.size(); }
size_t goalIndex(AvatarIKGoal goal) { return std::min(static_cast<size_t>(goal), kAvatarIKGoalCount - 1); }

// Depth first like findDeep, but past objects already on their way out: a model swapped in this
// frame must not answer with the bones of the one it replaces.
SceneObject* findLiveDescendant(const SceneObject& root, std::string_view name) {
  for (SceneObject* ch : root.children()) {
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
  const double latest = std::floor(now - t.exitTime) + t.exitTime;
  return latest > before;
}


bool refusedName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return true;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view seg = name.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return true;
    start = end + 1;
  }
  return false;
}

struct IKPassScope {
  bool& flag;
  explicit IKPassScope(bool& f) : flag(f) { flag = true; }
  ~IKPassScope() { flag = false; }
  IKPassScope(const IKPassScope&) = delete;
  IKPassScope& operator=(const IKPassScope&) = delete;
};

}  // namespace

std::string_view toString(HumanBodyBones bone) { return validBone(bone) ? kBoneNames[boneIndex(bone)] : "?"; }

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

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  values_.clear();
  current_ = {};
  next_ = {};
  fresh_ = true;
  inTransition_ = false;
  transitionIndex_ = -1;
  if (!controller_) return;
  for (const AnimatorParameter& p : controller_->parameters())
    values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
  current_.state = controller_->defaultState();
}

void Animator::warnOnce(std::string key, const std::string& text) const {
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(std::move(key));
  logWarning("Animator on '%s': %s", object().path().c_str(), text.c_str());
}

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

int Animator::checkedParameter(int i, std::string_view name, AnimatorParameterType type, const char* call) const {
  if (i < 0) {
    warnOnce("parameter " + std::string(name), std::string(call) + ": controller '" + controller_->name() +
                                                   "' has no parameter " + eng::quoted(name) + "; add it to " +
                                                   controller_->source() + " or fix the name (ignored)");
    return -1;
  }
  const AnimatorParameterType actual = controller_->parameters()[static_cast<size_t>(i)].type;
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
void Animator::setTrigger(std::string_view name) {
  if (const int i = parameter(name, AnimatorParameterType::Trigger, "setTrigger"); i >= 0)
    values_[static_cast<size_t>(i)].b = true;
}
void Animator::resetTrigger(std::string_view name) {
  if (const int i = parameter(name, AnimatorParameterType::Trigger, "resetTrigger"); i >= 0)
    values_[static_cast<size_t>(i)].b = false;
}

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

int Animator::state(std::string_view name, const char* call) const {
  if (!controller_) {
    warnOnce("no controller", std::string(call) + "(" + eng::quoted(name) + ") with no controller set; give it a controller");
    return -1;
  }
  const int s = controller_->findState(name);
  if (s < 0)
    warnOnce("state " + std::string(name), std::string(call) + ": controller '" + controller_->name() +
                                               "' has no state " + eng::quoted(name) + " (" + controller_->source() +
                                               "); ignored");
  return s;
}

void Animator::play(std::string_view stateName, float normalizedTime) {
  const int s = state(stateName, "play");
  if (s < 0) return;
  current_ = {s, std::max(0.0, static_cast<double>(normalizedTime))};
  fresh_ = true;
  inTransition_ = false;
  transitionIndex_ = -1;
}

void Animator::crossFade(std::string_view stateName, float seconds) {
  const int s = state(stateName, "crossFade");
  if (s < 0) return;
  if (inTransition_) finishTransition();
  startTransition(s, seconds, -1);
}

void Animator::startTransition(int to, float seconds, int transitionIndex) {
  if (seconds <= 0.0f) {
    current_ = {to, 0.0};
    fresh_ = true;
    inTransition_ = false;
    transitionIndex_ = -1;
    return;
  }
  inTransition_ = true;
  next_ = {to, 0.0};
  transitionIndex_ = transitionIndex;
  transitionDuration_ = seconds;
  transitionElapsed_ = 0.0f;
}

void Animator::finishTransition() {
  current_ = next_;
  fresh_ = false;
  inTransition_ = false;
  transitionIndex_ = -1;
}

double Animator::rate(int s) const {
  const AnimatorStateDef& st = controller_->states()[static_cast<size_t>(s)];
  double speed = st.speed;
  if (st.speedParameter >= 0) speed *= values_[static_cast<size_t>(st.speedParameter)].f;
  return speed / st.length;
}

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
  // A state entered since the last pass has not yet been tested at its start time, so the
  // window of exit times reached this pass opens just before it.
  const double before = fresh_ ? current_.time - 1e-9 : current_.time;
  fresh_ = false;
  current_.time = std::max(0.0, current_.time + step * rate(current_.state));
  if (inTransition_) {
    next_.time = std::max(0.0, next_.time + step * rate(next_.state));
    transitionElapsed_ += static_cast<float>(std::abs(step));
    if (transitionElapsed_ >= transitionDuration_) finishTransition();
    return;
  }
  const bool loop = controller_->states()[static_cast<size_t>(current_.state)].loop;
  for (const int ti : controller_->transitionsFrom(current_.state)) {
    const AnimatorTransitionDef& t = controller_->transitions()[static_cast<size_t>(ti)];
    if (t.hasExitTime && !exitReached(t, loop, before, current_.time)) continue;
    if (!conditionsHold(t)) continue;
    // Only the transition that fires consumes its triggers: a second one waiting on the same
    // trigger does not fire from the state this one leads to.
    for (const AnimatorCondition& c : t.conditions)
      if (c.mode == AnimatorConditionMode::Set) values_[static_cast<size_t>(c.parameter)].b = false;
    startTransition(t.to, t.duration, ti);
    return;
  }
}

AnimatorStateInfo Animator::info(const StateTime& st) const {
  const AnimatorStateDef& d = controller_->states()[static_cast<size_t>(st.state)];
  AnimatorStateInfo out;
  out.name = d.name;
  out.normalizedTime = static_cast<float>(st.time);
  out.length = d.length;
  out.speed = static_cast<float>(rate(st.state) * d.length);
  out.loop = d.loop;
  return out;
}

AnimatorStateInfo Animator::currentState() const { return controller_ ? info(current_) : AnimatorStateInfo{}; }

AnimatorStateInfo Animator::nextState() const {
  return controller_ && inTransition_ ? info(next_) : AnimatorStateInfo{};
}

AnimatorTransitionInfo Animator::currentTransition() const {
  AnimatorTransitionInfo out;
  if (!controller_ || !inTransition_) return out;
  if (transitionIndex_ >= 0) out.name = controller_->transitions()[static_cast<size_t>(transitionIndex_)].name;
  out.duration = transitionDuration_;
  out.normalizedTime = std::clamp(transitionElapsed_ / transitionDuration_, 0.0f, 1.0f);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Animator: IK and bones

bool Animator::inIKPass(const char* call) const {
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

Vec3 Animator::bonePosition(HumanBodyBones bone) const {
  const SceneObject* b = getBoneTransform(bone);
  return b ? b->position() : object().position();
}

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
  if (hit && !hit->destroyPending() && hit->name() == slot.name && hit->isChildOf(object())) return hit;
  hit = findLiveDescendant(object(), slot.name);
  slot.cached = hit;
  return hit;
}

void Animator::setBoneName(HumanBodyBones bone, std::string childName) {
  if (!validBone(bone)) return;
  bones_[boneIndex(bone)].name = std::move(childName);
  bones_[boneIndex(bone)].cached.reset();
}

const std::string& Animator::boneName(HumanBodyBones bone) const {
  static const std::string kNone;
  return validBone(bone) ? bones_[boneIndex(bone)].name : kNone;
}

void Animator::runIK() {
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
      if (!b || b == this || !b->started() || !b->isActiveAndEnabled()) continue;
      b->onAnimatorIK(0);
    }
  }
  const AnimatorLookAt& look = ik_.lookAt;
  const float w = look.weight * look.headWeight;
  if (!look.positionSet || w <= 0.0f) return;
  SceneObject* head = getBoneTransform(HumanBodyBones::Head);
  if (!head) return;
  const Vec3 toward = look.position - head->position();
  if (glm::dot(toward, toward) < 1e-8f) return;
  headRest_ = head->localRotation();
  turnedHead_ = head;
  head->setRotation(nlerp(head->rotation(), lookRotation(toward, kUp), w));
}

void Animator::onStart() {
  world().service<Animation>().add(*this);
  inService_ = true;
}

void Animator::onDestroy() {
  if (inService_) world().service<Animation>().remove(*this);
  inService_ = false;
}

// ---------------------------------------------------------------------------------------------
// Animation service

Animation::Animation(World& world) : world_(world) {
  world_.addHook(Stage::Animation, [this](World& w) { runPass(w.time().deltaTime()); });
}

Animation::~Animation() = default;

std::shared_ptr<const AnimatorController> Animation::controller(std::string_view name) {
  for (const auto& [n, c] : byName_)
    if (n == name) return c;
  const std::filesystem::path file = world_.assetRoot() / "anim" / (std::string(name) + ".json");
  if (refusedName(name))
    throw SceneLoadError("animator controller '" + std::string(name) +
                         "': refused name (use a relative path like 'character' without '.', '..' or '\\')");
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

void Animation::addController(std::string name, std::string_view json) {
  auto c = AnimatorController::parse(json, "animator controller '" + name + "'", name);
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
  std::replace(pass_.begin(), pass_.end(), &animator, static_cast<Animator*>(nullptr));
}

void Animation::runPass(float deltaTime) {
  pass_ = animators_;
  for (Animator* a : pass_)
    if (a && a->controller_ && a->isActiveAndEnabled()) a->advance(deltaTime);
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
        a.setController(a.world().service<Animation>().controller(name));
      } catch (const SceneLoadError& e) {
        f.fail("controller", e.what());
      }
    }
    a.setSpeed(f.number("speed", 1.0f));
    a.setApplyRootMotion(f.boolean("applyRootMotion", false));
    for (const FieldReader& b : f.records("bones")) {
      const std::string bone = b.string("bone");
      const HumanBodyBones which = boneFromName(bone);
      if (which == HumanBodyBones::Count)
        b.fail("bone", "'" + bone + "' is not a bone name (Hips, Spine, Head, LeftHand ...)");
      a.setBoneName(which, b.string("name"));
    }
  });
}

}  // namespace eng
