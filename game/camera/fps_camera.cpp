/*
 * Moves a follow camera by way of a pivot object. Each update() reads the sticks, picks the offset
 * for aiming or walking, turns the pivot, moves focus in or out by whether the view is blocked,
 * puts the pivot at the head and glides the camera towards pivot plus offset times focus. The
 * steps share alpha: stick input can triple it and each frame shrinks it, so focus changes fast
 * after input and slowly at rest. Contact callbacks add to focus outside this chain, and the next
 * update() limits the sum.
 */
#include "game/camera/fps_camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {
namespace {

// A pad axis read directly (no game manager): finite, within [-1, 1].
float padAxis(const eng::World& w, std::string_view name) {
  const eng::Input* input = w.findService<eng::Input>();
  const float v = input ? input->getAxis(name) : 0.0f;
  // A missing input service reads as a centred stick. The finite test is needed because std::clamp
  // passes a NaN through.
  return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

// Where the pivot sits above a character that has no head.
constexpr eng::Vec3 kHeadlessPivot{0.0f, 1.5f, 0.0f};
constexpr eng::Vec3 kAboveHead{0.0f, 0.05f, 0.0f};

void setPitchKeepYaw(eng::SceneObject& pivot, float rotationY) {
  // The pitch is negated, so a rotationY of -10 gives an x angle of 10 degrees. Writing 0 as the
  // roll removes tilt left by earlier rotation blends.
  pivot.setLocalEulerAngles(eng::Vec3(-rotationY, pivot.localEulerAngles().y, 0.0f));
}

}  // namespace

FPScamera::FPScamera() { receiveContactsOf<FPScamera>(); }

eng::SceneObject* FPScamera::FindDeep(eng::SceneObject* object, std::string_view name) {
  if (!object) return nullptr;
  // A parent is tested before its children, so an object named "HeadRoot" would win over a "Head"
  // below it.
  if (object->name().find(name) != std::string::npos) return object;
  for (eng::SceneObject* child : object->children())
    if (eng::SceneObject* found = FindDeep(child, name)) return found;
  return nullptr;
}

void FPScamera::onStart() {
  eng::SceneObject& self = object();
  // Saved before the camera is moved below, since the title menu needs the scene's own pose back.
  titlePosition_ = self.position();
  titleRotation_ = self.rotation();
  eng::World& w = world();
  // The physics reports touches only for pairs with a moving body: the camera's collider gets a
  // kinematic one when the scene gave it none.
  if (self.getComponent<eng::Collider>() && !self.getComponent<eng::Rigidbody>())
    self.addComponent<eng::Rigidbody>().setKinematic(true);
  target = w.find("Target");
  eng::SceneObject* mainObject = w.find("/Main");
  if (Main* m = mainObject ? mainObject->getComponent<Main>() : nullptr) {
    // With a manager the character is left unset here; update() looks it up by targetNo once the
    // cast has it.
    main = m;
  } else {
    targetChara = w.find("f02_h_ragdoll");
    Head = FindDeep(targetChara.get(), "Head");
  }
  if (eng::SceneObject* pivot = target.get()) {
    setOffset(*pivot);
    // Starts at the goal without a glide. setOffsets has not run yet, so the offset comes from the
    // members' initial values: 2 m back, 0.5 m down and 0.5 m right.
    self.setPositionAndRotation(pivot->position() + offset, pivot->rotation());
    rotationY = -10.0f;
    setPitchKeepYaw(*pivot, rotationY);
  } else {
    eng::logWarningOnce("FPScamera.noTarget", "%s: no scene object 'Target' for the pivot: the camera stays still",
                        self.path().c_str());
  }
  if (Main::isTopMenu) self.setPositionAndRotation(titlePosition_, titleRotation_);
}

void FPScamera::update() {
  eng::SceneObject* pivot = target.get();
  if (Main::isTopMenu || !pivot) return;
  // The search repeats each frame until the character exists, and the frame that finds it moves
  // nothing.
  if (!targetChara) {
    findCharacter();
    return;
  }
  Main* m = main.get();
  const float dt = world().time().deltaTime();

  readSticks(m);
  setOffsets();
  if (ax2 != 0.0f || ay2 != 0.0f) turnByRightStick(*pivot);
  // Comes after the stick turn because the offset is built on the pivot's axes. The idle turn
  // below changes those axes again, which reaches the offset one frame later.
  setOffset(*pivot);
  // The floor matters because input only multiplies alpha: from 0 it could never grow again.
  if (alpha > 1.0f)
    alpha = 1.0f;
  else if (alpha < 0.001f)
    alpha = 0.001f;
  freeTimer -= dt;
  // The pivot has not been moved yet, so the test uses its position from the previous frame.
  const bool blocked = viewBlocked(*pivot);
  if (!m)
    focus += blocked ? -alpha * 0.1f : alpha * 0.1f;
  else
    focusAndIdleTurn(*pivot, blocked, dt);
  // Without input alpha falls from 1 to about 0.43 in ten frames.
  alpha *= 0.92f;
  // Also limits what the contact callbacks added. At 0.2 the walking distance of 4 m shrinks to
  // 0.8 m.
  focus = std::clamp(focus, 0.2f, 1.0f);
  placePivot(*pivot);
  if (eng::SceneObject* chara = targetChara.get(); chara && (ax != 0.0f || ay != 0.0f))
    pivot->setRotation(eng::nlerp(pivot->rotation(), eng::angleAxis(-15.0f, eng::kUp) * chara->rotation(), dt * speed2));
  eng::SceneObject& self = object();
  // At 60 frames a second t is about 0.067, so each frame closes roughly a fifteenth of the gap.
  const float t = dt * speed;
  self.setPositionAndRotation(eng::lerp(self.position(), pivot->position() + offset * focus, t),
                              eng::nlerp(self.rotation(), pivot->rotation(), t));
}

void FPScamera::findCharacter() {
  // An out-of-range number leaves the references unset, so the camera stays where it is.
  if (targetNo < 0 || targetNo >= Main::castSize()) return;
  eng::SceneObject* o = Main::characterObject(targetNo);
  if (!o) return;
  targetChara = o;
  targetCharaCC = Main::character(targetNo);
  Head = FindDeep(o, "Head");
}

void FPScamera::readSticks(Main* m) {
  const eng::World& w = world();
  if (m) {
    ax = m->joystickLx();
    ay = m->joystickLy();
    const eng::Vec2 r = m->rightStick();
    ax2 = r.x;
    ay2 = r.y;
  } else {
    ax = padAxis(w, "Horizontal");
    ay = padAxis(w, "Vertical");
    ax2 = padAxis(w, "Horizontal2");
    ay2 = padAxis(w, "Vertical2");
  }
}

void FPScamera::setOffsets() {
  cameraX = 0.0f;
  if (Main::isGunUse) {
    cameraX = 0.5f;
    cameraY = 0.1f;
    cameraZ = 2.0f;
    if (ax != 0.0f || ay != 0.0f) {
      // Adds to the right stick's effect: with both sticks in use while aiming, alpha grows
      // ninefold before update() caps it at 1.
      alpha *= 3.0f;
      cameraY = 0.1f;
      cameraZ = 1.6f;
    }
  } else {
    cameraX = 0.0f;
    cameraY = -0.4f;
    cameraZ = 4.0f;
  }
}

void FPScamera::turnByRightStick(eng::SceneObject& pivot) {
  // Each right-stick input restarts the five idle seconds. The left stick does not; it only holds
  // the idle turn off while it is moved.
  freeTimer = 5.0f;
  alpha *= 3.0f;
  // A fully deflected stick turns the pivot 4 degrees a frame, or 2.5 while aiming.
  pivot.rotate(eng::kUp, ax2 * (Main::isGunUse ? 2.5f : 4.0f));
  rotationY = std::clamp(rotationY + ay2, -60.0f, 30.0f);
  setPitchKeepYaw(pivot, rotationY);
}

void FPScamera::setOffset(const eng::SceneObject& pivot) {
  offset = -pivot.forward() * cameraZ + pivot.up() * cameraY + pivot.right() * cameraX;
}

bool FPScamera::viewBlocked(const eng::SceneObject& pivot) const {
  eng::Physics& physics = world().service<eng::Physics>();
  const eng::Vec3 from = pivot.position();
  const eng::Vec3 to = object().position();
  // Triggers are left out: the camera's own sphere ends the line.
  return physics.linecast(from, to, kLineMask, false).has_value() || physics.linecast(to, from, kLineMask, false).has_value();
}

void FPScamera::focusAndIdleTurn(eng::SceneObject& pivot, bool blocked, float dt) {
  const Character* cc = targetCharaCC.get();
  // In a pool a blocked view counts as free: focus grows and the swap counter stands still.
  if (blocked && !(cc && cc->inPool)) {
    focus -= alpha * 0.1f;
    // Clear frames do not reset the counter, so the 50 blocked frames need not follow one another.
    if (++NGcount >= kSwapFrames) {
      NGcount = 0;
      cameraSw = cameraSw == 0 ? 1 : 0;
    }
    return;
  }
  focus += alpha * 0.1f;
  const eng::SceneObject* chara = targetChara.get();
  if (freeTimer > 0.0f || sticksMoved() || !chara) return;
  // Side 0 aims at -20 degrees from the character's facing, or at +160 once isGoal is set and Auto
  // is on, which is the exact opposite direction. At the goal without Auto the pivot keeps its
  // rotation.
  const float s = cameraSw == 1 ? 1.0f : -1.0f;
  const bool atGoal = cc && cc->isGoal;
  if (!atGoal)
    pivot.setRotation(eng::nlerp(pivot.rotation(), eng::angleAxis(s * 20.0f, eng::kUp) * chara->rotation(), dt));
  else if (Main::Auto)
    pivot.setRotation(eng::nlerp(pivot.rotation(), eng::angleAxis(-s * 160.0f, eng::kUp) * chara->rotation(), dt));
}

void FPScamera::placePivot(eng::SceneObject& pivot) {
  if (const eng::SceneObject* head = Head.get()) {
    pivot.setPosition(head->position() + kAboveHead);
    return;
  }
  eng::SceneObject* chara = targetChara.get();
  if (!chara) return;
  // Remembering the character spares building the log key again on each frame.
  if (!(headlessWarned_ == chara)) {
    headlessWarned_ = chara;
    eng::logWarningOnce("FPScamera.noHead:" + chara->path(), "%s: no object named 'Head' below it: the camera follows 1.5 m above its root",
                        chara->path().c_str());
  }
  pivot.setPosition(chara->position() + kHeadlessPivot);
}

void FPScamera::touchedObject(const eng::SceneObject& other) {
  // Needs the exact name, unlike FindDeep, which accepts a name that contains it.
  if (other.name() == "Head") focus += alpha * 0.2f;
}

void FPScamera::onTriggerEnter(eng::Collider& other) { touchedObject(other.object()); }
void FPScamera::onTriggerStay(eng::Collider& other) { touchedObject(other.object()); }
void FPScamera::onCollisionEnter(const eng::Collision& c) {
  // A contact without a collider is ignored.
  if (c.collider) touchedObject(c.collider->object());
}
void FPScamera::onCollisionStay(const eng::Collision& c) {
  if (c.collider) touchedObject(c.collider->object());
}

void FPScamera::registerComponent() {
  eng::registerComponent<FPScamera>("FPScamera", [](FPScamera&, const eng::FieldReader&) {});
}

}  // namespace game
