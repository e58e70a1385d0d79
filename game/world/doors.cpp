/*
 * Moves door leaves from trigger contacts and frame updates. A sliding door is pushed open
 * directly by each stay and released by an exit, after which update draws the leaves together. A
 * hinged door only notes the stay in a flag and a timer, and update does all the turning; its two
 * kinds differ just in which leaves they supply. Both start inert, and onStart enables them once
 * the needed leaves are set.
 */
#include "game/world/doors.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace game {

namespace {

// The top object stands for the whole mover, so a limb and a held thing under one root compare
// equal.
const eng::SceneObject* topOf(const eng::SceneObject* o) {
  while (o->parent()) o = o->parent();
  return o;
}

// Works in the parent's space, so a turned door still slides along its own opening.
void slide(eng::SceneObject& leaf, float dx) {
  eng::Vec3 p = leaf.localPosition();
  p.x += dx;
  leaf.setLocalPosition(p);
}

eng::Quat yaw(float degrees) { return eng::euler(0.0f, degrees, 0.0f); }

}  // namespace

// ---- the sliding double door -----------------------------------------------------------------

DoorOpen::DoorOpen() {
  receiveContactsOf<DoorOpen>();
  // Clearing keeps this capacity, so steps with up to 32 movers do not allocate.
  counted_.reserve(32);
}

void DoorOpen::onStart() {
  eng::SceneObject* l = doorL.get();
  if (!l) return;
  eng::SceneObject* r = doorR.get();
  if (!r) {
    eng::logWarning("DoorOpen %s: it has a doorL but no doorR; the door stays as it is", eng::quoted(object().path()).c_str());
    return;
  }
  inert_ = false;
  // The positions at start are taken as the shut pose and put back when closing ends, so the
  // leaves must stand shut in the scene.
  oldPosL = l->localPosition();
  oldPosR = r->localPosition();
  closeOK = false;
}

void DoorOpen::onTriggerStay(eng::Collider& other) {
  if (inert_) return;
  eng::SceneObject* l = doorL.get();
  eng::SceneObject* r = doorR.get();
  if (!l || !r) return;
  // Each mover once per step: the stays of one step all come before the next step's.
  const eng::Physics* physics = world().findService<eng::Physics>();
  // countedStep_ starts at the largest value, so the first stay finds a different step and begins
  // with an empty list.
  const uint64_t step = physics ? physics->stepCount() : 0;
  if (step != countedStep_) {
    counted_.clear();
    countedStep_ = step;
  }
  const eng::SceneObject* mover = topOf(&other.object());
  if (std::find(counted_.begin(), counted_.end(), mover) != counted_.end()) return;
  counted_.push_back(mover);

  // A stay cancels closing. When one of two people leaves, the exit sets the flag and the next
  // stay of the other clears it again.
  closeOK = false;
  // With a step of 0.02 s each mover shifts a leaf by 0.02 m, so one person needs about 0.8 s for
  // the full 0.8 m.
  const float dt = world().time().fixedDeltaTime();
  // Tested before the move: a leaf may pass its limit by one step.
  if (r->localPosition().x > -openLimit) slide(*r, -openSpeed * dt);
  if (l->localPosition().x < openLimit) slide(*l, openSpeed * dt);
}

void DoorOpen::onTriggerExit(eng::Collider& other) {
  (void)other;
  if (inert_) return;
  closeOK = true;
}

void DoorOpen::update() {
  if (inert_ || !closeOK) return;
  eng::SceneObject* l = doorL.get();
  eng::SceneObject* r = doorR.get();
  if (!l || !r) return;
  const float dt = world().time().deltaTime();
  // Each leaf heads for local x 0 at half the opening speed: from 0.8 m that takes about 1.6 s.
  if (r->localPosition().x < 0.0f) slide(*r, closeSpeed * dt);
  if (l->localPosition().x > 0.0f) slide(*l, -closeSpeed * dt);
  // The right leaf alone decides when the door is shut.
  if (r->localPosition().x >= 0.0f) {
    // Restoring the stored positions removes the overshoot of the last frame, which would
    // otherwise add up over many closings.
    r->setLocalPosition(oldPosR);
    l->setLocalPosition(oldPosL);
    closeOK = false;
  }
}

// ---- the hinged doors ------------------------------------------------------------------------

HingedDoor::HingedDoor() { receiveContactsOf<HingedDoor>(); }

void HingedDoor::onStart() {
  if (const char* missing = missingLeaf()) {
    eng::logWarning("hinged door %s: no %s; the door stays as it is", eng::quoted(object().path()).c_str(), missing);
    return;
  }
  inert_ = false;
}

void HingedDoor::onTriggerStay(eng::Collider& other) {
  if (inert_ || other.object().name() == ignoredName) return;
  // Every accepted stay restarts the full hold time, so the countdown gets through only once the
  // zone is empty or holds just the ignored name.
  timer = holdSeconds;
  openFlag = true;
}

void HingedDoor::update() {
  if (inert_) return;
  eng::SceneObject* leaf[2] = {nullptr, nullptr};
  leaves(leaf[0], leaf[1]);
  const float dt = world().time().deltaTime();
  if (openFlag) {
    // The blend starts from the current rotation, so the turn slows as it nears the angle. At 0.02
    // s a frame the factor is 0.1: about 9 of 90 degrees first, then about 8 of the remaining 81.
    const eng::Quat open = yaw(openAngle);
    for (eng::SceneObject* o : leaf)
      if (o) o->setLocalRotation(eng::nlerp(o->localRotation(), open, blendRate * dt));
  }
  if (timer > 0.0f) {
    timer -= dt;
    return;
  }
  // Also every frame of an idle door: it is held at its closed angle.
  const eng::Quat closed = yaw(closeAngle);
  for (eng::SceneObject* o : leaf)
    if (o) o->setLocalRotation(closed);
  // Cleared only after the hold has run out; until then the leaves keep easing open even with
  // nobody in the zone.
  openFlag = false;
}

void DoorOpen2::leaves(eng::SceneObject*& first, eng::SceneObject*& second) const {
  first = door.get();
  second = nullptr;
}

const char* DoorOpen2::missingLeaf() const { return door ? nullptr : "door"; }

void DoorOpen3::leaves(eng::SceneObject*& first, eng::SceneObject*& second) const {
  // The order does not matter to update, which gives both leaves the same angle.
  first = doorL.get();
  second = doorR.get();
}

const char* DoorOpen3::missingLeaf() const {
  if (!doorL) return "doorL";
  return doorR ? nullptr : "doorR";
}

// ---- scene files -----------------------------------------------------------------------------

namespace {

// Shared by both hinged kinds, so their scene fields and defaults stay the same.
template <class T>
void readAngles(T& d, const eng::FieldReader& f) {
  d.openAngle = f.number("openAngle", 0.0f);
  d.closeAngle = f.number("closeAngle", 0.0f);
  d.openFlag = f.boolean("openFlag", false);
  d.timer = f.number("timer", 0.0f);
}

}  // namespace

void registerDoors() {
  eng::registerComponent<DoorOpen>("DoorOpen", [](DoorOpen& d, const eng::FieldReader& f) {
    d.doorL = f.optionalObject("doorL");
    d.doorR = f.optionalObject("doorR");
    d.closeOK = f.boolean("closeOK", false);
    d.oldPosL = f.vec3("oldPosL", eng::Vec3(0.0f));
    d.oldPosR = f.vec3("oldPosR", eng::Vec3(0.0f));
  });
  eng::registerComponent<DoorOpen2>("DoorOpen2", [](DoorOpen2& d, const eng::FieldReader& f) {
    d.door = f.optionalObject("door");
    readAngles(d, f);
  });
  eng::registerComponent<DoorOpen3>("DoorOpen3", [](DoorOpen3& d, const eng::FieldReader& f) {
    d.doorL = f.optionalObject("doorL");
    d.doorR = f.optionalObject("doorR");
    readAngles(d, f);
  });
}

}  // namespace game
