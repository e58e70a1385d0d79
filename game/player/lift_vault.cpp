// The two rides that move the player's body directly: the lift between its stations and the jump
// over the vaulting horse. Both hold `freeze` while they run, so the player's step neither walks
// nor acts meanwhile, and both hold the player by number, looked up again after every wait.
//
// However a ride ends, stopped with the player's routines included, the player is let go: a
// guard clears `freeze` and "SitDown" and gives skis the lift made kinematic their dynamic body
// back, so a death or a restart of the player's routines mid-ride never leaves the player held.
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

constexpr float kLiftPace = 0.3f;      // of the remaining way per second of frame time
constexpr float kLiftSnap = 2.0f;      // m: closer than this the body is placed on the station
constexpr float kVaultBehind = 1.0f;   // m behind the box at the run-up
constexpr float kVaultLift = 1.15f;    // m/s upwards at the take-off
constexpr float kVaultFall = 1.3f;     // m/s lost per second
constexpr float kRunUpRate = 1.5f;     // m/s forward in the first phase
constexpr float kLandingRate = 1.6f;   // m/s forward in the second phase
constexpr float kVaultFloor = 0.9f;    // m: the lowest height of the jump
constexpr int kRunUpFrames = 45, kVaultFrames = 55;

// Lets the player go however the ride ends; a world taking the player down is left alone.
struct RideGuard {
  int no;
  eng::Ref<eng::Rigidbody> kinematicSkis;  // the skis the ride made kinematic, none otherwise
  explicit RideGuard(int no0) : no(no0) {}
  RideGuard(const RideGuard&) = delete;
  RideGuard& operator=(const RideGuard&) = delete;
  ~RideGuard() {
    Character* c = Main::character(no);
    if (!c || c->object().destroyPending()) return;
    c->freeze = false;
    npc::setBool(*c, "SitDown", false);
    if (eng::Rigidbody* skis = kinematicSkis.get()) skis->setKinematic(false);
  }
};

// The lift from station `from` to station `to`: the body (the player's root, the skis when the
// player stands on them) starts on `from` and closes a fixed share of the remaining way every
// frame until the last 2 m, which it jumps.
eng::Routine liftRide(int n, eng::Ref<eng::SceneObject> from, eng::Ref<eng::SceneObject> to) {
  Character* c = Main::character(n);
  if (!c || !from || !to) co_return;
  RideGuard guard{n};
  c->object().root().setPosition(from->position());
  c->freeze = true;
  if (c->isSki)
    if (eng::Rigidbody* skis = c->skiRb.get()) {
      skis->setKinematic(true);
      guard.kinematicSkis = skis;
    }
  npc::setBool(*c, "SitDown", true);
  for (;;) {
    eng::SceneObject& body = c->object().root();
    const float share = c->world().time().deltaTime() * kLiftPace;
    body.setPosition(eng::lerp(body.position(), to->position(), share));
    co_await eng::nextFrame();
    c = Main::character(n);
    if (!c || !to) co_return;
    eng::SceneObject& moved = c->object().root();
    if (eng::distance(moved.position(), to->position()) < kLiftSnap) {
      moved.setPosition(to->position());
      co_return;  // the guard lets the player go
    }
  }
}

// One frame of the jump: the fall slows the climb, then the body goes forward at `rate` and up
// by what is left of the climb. Answers whether the body had to be held at the floor.
bool vaultStep(Character& c, float& climb, float rate) {
  const float dt = c.world().time().deltaTime();
  eng::SceneObject& self = c.object();
  climb -= kVaultFall * dt;
  self.setPosition(self.position() + self.forward() * (dt * rate));
  self.setPosition(self.position() + self.up() * (climb * dt));
  eng::Vec3 p = self.position();
  if (p.y >= kVaultFloor) return false;
  p.y = kVaultFloor;
  self.setPosition(p);
  return true;
}

}  // namespace

eng::Routine Character::moveLift() {
  const Main* m = frame::manager(*this);
  if (!m) return {};
  return liftRide(no, m->liftStart, m->liftGoal);
}

eng::Routine Character::moveLift2() {
  const Main* m = frame::manager(*this);
  if (!m) return {};
  return liftRide(no, m->liftGoal, m->liftStart);
}

// The jump counts frames, not seconds: its arc depends on the frame rate. Held at the floor in
// the run-up the body only stops sinking; held there in the second phase it has landed.
eng::Routine Character::tobibako() {
  const int n = no;
  const eng::Ref<eng::SceneObject> box = pickupItemObj;
  if (!box) co_return;
  RideGuard guard{n};
  ax = ay = 0.0f;
  if (const Main* m = frame::manager(*this)) playSound(m->se27);
  freeze = true;
  eng::SceneObject& self = object();
  self.setRotation(box->rotation());
  self.setPosition(box->position() - self.forward() * kVaultBehind);
  npc::trigger(*this, "Tobibako");
  float climb = kVaultLift;
  for (int i = 0; i < kVaultFrames; ++i) {
    Character* c = Main::character(n);
    if (!c) co_return;
    const bool held = vaultStep(*c, climb, i < kRunUpFrames ? kRunUpRate : kLandingRate);
    if (held && i >= kRunUpFrames) co_return;  // landed
    co_await eng::nextFrame();
  }
}

}  // namespace game
