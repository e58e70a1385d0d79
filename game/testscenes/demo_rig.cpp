// The demonstration controllers of the scenes "car" and "rig" that are not vehicles: the follow
// camera, the head's look-at, the mesh swap, the copies, the push, the bone follower and the
// markers; and the registration of every demonstration controller.
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "game/testscenes/demo_controllers.h"
#include "game/testscenes/demo_fields.h"

namespace testscenes {

namespace {

// `from` turned towards `to` by at most `maxRadians`, taking `to`'s length at once.
eng::Vec3 rotateTowards(eng::Vec3 from, eng::Vec3 to, float maxRadians) {
  // Only the direction is limited by the step. The distance comes straight from `to`, so a look
  // point that moves nearer or farther does so within one call.
  const float length = glm::length(to);
  const eng::Vec3 a = eng::normalizedOrZero(from);
  const eng::Vec3 b = eng::normalizedOrZero(to);
  // A zero vector has no direction and so no arc to turn along; the result goes straight to `to`.
  if (a == eng::Vec3(0.0f) || b == eng::Vec3(0.0f)) return to;
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
  // clamp prevents that.
  const float between = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
  // Returning `to` itself when the step covers the remaining angle ends the turn exactly on the
  // target, with no overshoot.
  if (between <= maxRadians) return to;
  eng::Vec3 axis = glm::cross(a, b);
  // The cross product of unit vectors is as long as the sine of their angle, so it shrinks to
  // nothing at half a turn and normalizing it would divide by almost zero.
  if (glm::length(axis) < 1e-6f) {
    // Opposite directions: any axis square to them will do.
    axis = glm::cross(a, std::abs(a.y) < 0.9f ? eng::kUp : eng::kRight);
  }
  // `a` has length 1, so the turned vector has to be scaled back up to the target's length.
  return glm::angleAxis(maxRadians, glm::normalize(axis)) * a * length;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Demo02Camera

void Demo02Camera::onStart() {
  // A fixed direction: lateUpdate does not turn it with the target, so the camera keeps to one
  // side of it however the target spins.
  forward = eng::kForward;
  followPosition = eng::Vec3(0.0f);
  // The whole application's pace, kept after this scene goes; headless runs keep their fixed
  // frame and only the window is paced by it.
  world().time().setTargetFrameRate(10);
  // Said once here because lateUpdate returns silently on each frame without a target.
  if (!follow) demo::missing(object(), "Demo02Camera", "follow (the camera stays put)");
}

void Demo02Camera::lateUpdate() {
  const eng::SceneObject* target = follow.get();
  if (!target) return;
  followPosition.y = followHeight;
  // With distanceUp 2 and distanceAway 5 the goal lies 2 above the target and 5 behind it along
  // `forward`; Inverse flips the sign and puts it 5 ahead.
  targetPosition = target->position() + eng::kUp * distanceUp + forward * distanceAway * (Inverse ? 1.0f : -1.0f);
  eng::SceneObject& self = object();
  // Covers a share of the remaining gap, not a fixed distance: a frame of 0.1 s with smooth 3
  // closes 0.3 of it, so the camera slows as it nears the goal.
  self.setPosition(eng::lerp(self.position(), targetPosition, world().time().deltaTime() * smooth));
  // Must follow the move, since the view is aimed from the new position. The aim is not eased: it
  // points at once at the spot followHeight above the target.
  self.lookAt(target->position() + followPosition);
}

// The last three values are working state: they are written out here but not read back by
// registerComponent.
void Demo02Camera::writeFields(nlohmann::ordered_json& f) const {
  f["follow"] = demo::pathOf(follow.get());
  f["followHeight"] = followHeight;
  f["distanceAway"] = distanceAway;
  f["distanceUp"] = distanceUp;
  f["smooth"] = smooth;
  f["Inverse"] = Inverse;
  f["targetPosition"] = demo::vec(targetPosition);
  f["followPosition"] = demo::vec(followPosition);
  f["forward"] = demo::vec(forward);
}

void Demo02Camera::registerComponent() {
  eng::registerComponent<Demo02Camera>("Demo02Camera", [](Demo02Camera& c, const eng::FieldReader& f) {
    c.follow = f.optionalObject("follow");
    // The member's own value is passed as the fallback, so a scene that omits the field keeps the
    // class default.
    c.followHeight = f.number("followHeight", c.followHeight);
    c.distanceAway = f.number("distanceAway", c.distanceAway);
    c.distanceUp = f.number("distanceUp", c.distanceUp);
    c.smooth = f.number("smooth", c.smooth);
    c.Inverse = f.boolean("Inverse", false);
  });
}

// ---------------------------------------------------------------------------------------------
// LookAt

void LookAt::onStart() {
  // Leaving here also skips the animator lookup, so onAnimatorIK would return early even if it
  // were called.
  if (!head) {
    eng::logError("No head transform - LookAt disabled");
    setEnabled(false);
    return;
  }
  animator = object().getComponent<eng::Animator>();
  if (!animator) demo::missing(object(), "LookAt", "an Animator (the head is never turned)");
  // Starts with a point straight ahead of the head, so the first look does not pull it aside.
  // lookAtTargetPosition0 gets its value later, when the timer runs out in onAnimatorIK.
  lookAtTargetPosition = head->position() + object().forward();
  lookAtPosition = lookAtTargetPosition;
}

void LookAt::onAnimatorIK(int) {
  eng::Animator* anim = animator.get();
  const eng::SceneObject* h = head.get();
  if (!anim || !h) return;
  const float dt = world().time().deltaTime();
  // Counts only while positive and may end slightly below zero, which is why the tests below use
  // <= 0.
  if (timer > 0.0f) timer -= dt;
  // After `looking` goes off the code below keeps running until the timer ends, which gives the
  // weight time to fade. From then on a weight of 0 is sent directly.
  if (!looking && timer <= 0.0f) {
    anim->setLookAtWeight(0.0f, 0.2f, 0.5f, 0.6f, 0.5f);
    return;
  }
  // Reached with the timer out only while `looking` is on. The target is sampled once per 5
  // seconds, so a change to lookAtTargetPosition in between waits for the next sample.
  if (timer <= 0.0f) {
    timer = 5.0f;
    lookAtTargetPosition0 = lookAtTargetPosition;
  }
  const eng::Vec3 from = h->position();
  // Turns the offsets from the head, not the points, so the look sweeps around the head instead of
  // cutting through it. 6.28 radians a second is about one full turn: a frame of 0.02 s allows
  // 0.126, about 7 degrees.
  lookAtPosition = from + rotateTowards(lookAtPosition - from, lookAtTargetPosition0 - from, 6.28f * dt);
  const float wanted = looking ? 1.0f : 0.0f;
  const float blend = wanted > lookAtWeight ? lookAtHeatTime : lookAtCoolTime;
  // The weight changes linearly, and the chosen time is what a full change takes: with
  // lookAtHeatTime 0.2 and frames of 0.02 s the step is 0.1, so 0 reaches 1 in ten frames.
  lookAtWeight = eng::moveTowards(lookAtWeight, wanted, dt / blend);
  anim->setLookAtWeight(lookAtWeight, 0.2f, 0.5f, 0.6f, 0.5f);
  anim->setLookAtPosition(lookAtPosition);
}

void LookAt::writeFields(nlohmann::ordered_json& f) const {
  f["head"] = demo::pathOf(head.get());
  f["lookAtTargetPosition"] = demo::vec(lookAtTargetPosition);
  f["lookAtTargetPosition0"] = demo::vec(lookAtTargetPosition0);
  f["lookAtPosition"] = demo::vec(lookAtPosition);
  f["lookAtCoolTime"] = lookAtCoolTime;
  f["lookAtHeatTime"] = lookAtHeatTime;
  f["looking"] = looking;
  f["animator"] = demo::pathOf(animator);
  f["lookAtWeight"] = lookAtWeight;
  f["timer"] = timer;
}

void LookAt::registerComponent() {
  eng::registerComponent<LookAt>("LookAt", [](LookAt& c, const eng::FieldReader& f) {
    c.head = f.optionalObject("head");
    c.lookAtCoolTime = f.number("lookAtCoolTime", c.lookAtCoolTime);
    c.lookAtHeatTime = f.number("lookAtHeatTime", c.lookAtHeatTime);
    // These times divide the frame time in onAnimatorIK, so zero must not get through. Written as
    // a negated comparison, the test also rejects NaN.
    if (!(c.lookAtCoolTime > 0.0f)) f.fail("lookAtCoolTime", "must be greater than 0 (seconds)");
    if (!(c.lookAtHeatTime > 0.0f)) f.fail("lookAtHeatTime", "must be greater than 0 (seconds)");
    c.looking = f.boolean("looking", true);
  });
}

// ---------------------------------------------------------------------------------------------
// SkinnedMeshUpdater

void SkinnedMeshUpdater::update() {
  if (!world().service<eng::Input>().getKeyDown("Space")) return;
  if (!original) {
    // `reported_` is shared with the warning in UpdateMeshRenderer, so one component logs at most
    // one of the two, once.
    if (!reported_) demo::missing(object(), "SkinnedMeshUpdater", "original (nothing to swap in)");
    reported_ = true;
    return;
  }
  UpdateMeshRenderer(original.get());
}

// Gives this object's renderer the mesh of another, then rebuilds the bone list from namesakes in
// this object's own hierarchy, so the new mesh moves with this skeleton and not with the source's.
void SkinnedMeshUpdater::UpdateMeshRenderer(eng::SkinnedMeshRenderer* newMeshRenderer) {
  if (!newMeshRenderer) return;
  eng::SkinnedMeshRenderer* mine = object().getComponentInChildren<eng::SkinnedMeshRenderer>(false);
  if (!mine) {
    if (!reported_) demo::missing(object(), "SkinnedMeshUpdater", "an active SkinnedMeshRenderer under it");
    reported_ = true;
    return;
  }
  mine->setSharedMesh(newMeshRenderer->sharedMesh());
  // Every object under this one, inactive ones too, in the order the hierarchy lists them: the
  // first namesake wins.
  std::vector<eng::SceneObject*> ordered;
  // An explicit stack walks the tree depth first, parents before their children.
  std::vector<eng::SceneObject*> stack{&object()};
  while (!stack.empty()) {
    eng::SceneObject* o = stack.back();
    stack.pop_back();
    ordered.push_back(o);
    const auto& kids = o->children();
    // Pushed in reverse because the stack hands back the last one first: children 1, 2, 3 go in as
    // 3, 2, 1, so 1 and all below it are listed before 2.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  std::vector<eng::Ref<eng::SceneObject>> bones;
  bones.reserve(newMeshRenderer->bones().size());
  for (const auto& bone : newMeshRenderer->bones()) {
    eng::SceneObject* found = nullptr;
    if (bone)
      for (eng::SceneObject* o : ordered)
        if (o->name() == bone->name()) {
          found = o;
          break;
        }
    // A bone that is unset or has no namesake still takes its slot. A skinned mesh refers to bones
    // by index, so leaving one out would shift those after it: A, B, C without B must become A,
    // null, C.
    bones.emplace_back(found);
  }
  mine->setBones(std::move(bones));
}

void SkinnedMeshUpdater::writeFields(nlohmann::ordered_json& f) const { f["original"] = demo::pathOf(original); }

void SkinnedMeshUpdater::registerComponent() {
  eng::registerComponent<SkinnedMeshUpdater>("SkinnedMeshUpdater", [](SkinnedMeshUpdater& c, const eng::FieldReader& f) {
    eng::SceneObject* from = f.optionalObject("original");
    if (!from) return;
    eng::Ref<SkinnedMeshUpdater> self(&c);
    eng::Ref<eng::SceneObject> source(from);
    // The renderer is looked up in the afterBuild callback, not while the fields are read. The
    // lambda holds references instead of raw pointers, so it can tell when either object has gone
    // by then.
    f.afterBuild([self, source]() {
      if (!self || !source) return;
      self->original = source->getComponent<eng::SkinnedMeshRenderer>();
      if (!self->original)
        demo::missing(self->object(), "SkinnedMeshUpdater", "a SkinnedMeshRenderer on " + eng::quoted(source->path()));
    });
  });
}

// ---------------------------------------------------------------------------------------------
// Test, RagdollTest, FollowBone

void Test::update() {
  if (!world().service<eng::Input>().getKeyDown("Space")) return;
  eng::Random& r = world().random();
  // Whole-number coordinates, drawn in separate statements so that x, y and z take the random
  // numbers in a fixed order.
  const int x = r.range(-20, 20);
  const int y = r.range(-15, 15);
  const int z = r.range(0, 30);
  eng::SceneObject* copy = world().resources().instantiate(
      testObject, eng::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)), eng::kIdentity);
  // A failed instantiate leaves nothing to remove, so only a real copy is passed to destroy.
  if (copy) world().destroy(copy, 5.0f);
}

void Test::writeFields(nlohmann::ordered_json& f) const { f["testObject"] = testObject; }

void Test::registerComponent() {
  eng::registerComponent<Test>("Test", [](Test& c, const eng::FieldReader& f) { c.testObject = f.string("testObject", ""); });
}

void RagdollTest::update() {
  if (!world().service<eng::Input>().getKeyDown("Space")) return;
  // An impulse acts all at once, which suits a single key press: a force of 10 on a mass of 2 adds
  // 5 to the upward speed.
  if (eng::Rigidbody* body = rb.get()) body->addForce(eng::kUp * force, eng::ForceMode::Impulse);
}

void RagdollTest::writeFields(nlohmann::ordered_json& f) const {
  f["rb"] = demo::pathOf(rb);
  f["force"] = force;
}

void RagdollTest::registerComponent() {
  eng::registerComponent<RagdollTest>("RagdollTest", [](RagdollTest& c, const eng::FieldReader& f) {
    // Without a value in the scene the force is 0 and the key has no visible effect.
    c.force = f.number("force", 0.0f);
    eng::SceneObject* from = f.optionalObject("rb");
    if (!from) return;
    eng::Ref<RagdollTest> self(&c);
    eng::Ref<eng::SceneObject> source(from);
    // The body is fetched late and through references, for the same reasons as the renderer in
    // SkinnedMeshUpdater.
    f.afterBuild([self, source]() {
      if (!self || !source) return;
      self->rb = source->getComponent<eng::Rigidbody>();
      if (!self->rb) demo::missing(self->object(), "RagdollTest", "a Rigidbody on " + eng::quoted(source->path()));
    });
  });
}

void FollowBone::update() {
  // Copies the position alone, with no easing; this object keeps its own rotation and scale.
  if (Follow && Target) object().setPosition(Target->position());
}

void FollowBone::writeFields(nlohmann::ordered_json& f) const {
  f["Target"] = demo::pathOf(Target.get());
  f["Follow"] = Follow;
}

void FollowBone::registerComponent() {
  eng::registerComponent<FollowBone>("FollowBone", [](FollowBone& c, const eng::FieldReader& f) {
    c.Target = f.optionalObject("Target");
    c.Follow = f.boolean("Follow", false);
  });
}

// ---------------------------------------------------------------------------------------------
// Markers

void BillBoard::writeFields(nlohmann::ordered_json& f) const { f = nlohmann::ordered_json::object(); }

void BillBoard::registerComponent() {
  // The empty reader takes no fields; registering just makes the name known to scene files.
  eng::registerComponent<BillBoard>("BillBoard", [](BillBoard&, const eng::FieldReader&) {});
}

void DecalProperties::writeFields(nlohmann::ordered_json& f) const { f["size"] = size; }

void DecalProperties::registerComponent() {
  eng::registerComponent<DecalProperties>(
      "DecalProperties", [](DecalProperties& c, const eng::FieldReader& f) { c.size = f.number("size", c.size); });
}

// Found on its own object at the start and not read from the scene, which is why the reader below
// is empty.
void LODshader::onStart() { rend = object().getComponent<eng::Renderer>(); }

void LODshader::writeFields(nlohmann::ordered_json& f) const { f["rend"] = demo::pathOf(rend); }

void LODshader::registerComponent() {
  eng::registerComponent<LODshader>("LODshader", [](LODshader&, const eng::FieldReader&) {});
}

// ---------------------------------------------------------------------------------------------

void registerDemoControllers() {
  // A further demonstration controller needs its own line here, or this function leaves its name
  // unregistered.
  CarController::registerComponent();
  Controller::registerComponent();
  FollowShip::registerComponent();
  Demo02Camera::registerComponent();
  LookAt::registerComponent();
  SkinnedMeshUpdater::registerComponent();
  Test::registerComponent();
  RagdollTest::registerComponent();
  FollowBone::registerComponent();
  BillBoard::registerComponent();
  DecalProperties::registerComponent();
  LODshader::registerComponent();
}

}  // namespace testscenes
