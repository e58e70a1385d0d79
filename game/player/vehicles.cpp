// The five vehicles: boarding, driving and the chain's vehicle context.
//
// Boarding parents the player (and a lover close by) to the vehicle and places the rider's
// anchors; the vehicle then moves only through its own capsule controller. Driving runs once per
// frame from the player's locomotion while `isMobile` is set, after the sticks were read. The
// chain's vehicle context keeps the last vehicle on the ground, sinks an idle helicopter, and
// while the player rides it owns the frame: the helicopter's weapons and getting off.
#include <array>
#include <cmath>
#include <optional>

#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/character/animator_params.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

using eng::Vec3;
using Part = eng::Ref<eng::SceneObject> Character::*;

constexpr Vec3 v(float x, float y, float z) { return Vec3(x, y, z); }

constexpr int kBicycle = 0, kScooter = 1, kYacht = 2, kBuggy = 3, kHelicopter = 4;
constexpr int kVehicleCount = 5;

// South of this line lies the sea: every vehicle moves twice as fast there, and the yacht is
// held south of it.
constexpr float kSeaZ = -210.0f;
constexpr float kYachtShoreZ = -210.3f;
constexpr float kYachtWaterline = -0.514f;
// The ground ray looks at the default layer only.
constexpr eng::LayerMask kDefaultLayer = 1u;

// A moving part or rider anchor found by (part of) its name under the vehicle.
struct NamedPart {
  Part field = nullptr;
  const char* name = "";
};

// The rider's anchors in the vehicle's space; the grips also turn (Euler degrees).
struct Anchors {
  Vec3 rightGrip, rightGripRotation;
  Vec3 leftGrip, leftGripRotation;
  Vec3 gravity;
  Vec3 lookAt;
  Vec3 rightFoot;
  Vec3 leftFoot;
};

// Where a lover riding along sits, and how it is held there.
struct LoverSeat {
  Vec3 position;
  Vec3 rotation;  // Euler degrees
  bool waits;     // `wait` and the animation flag "SitDown"
  bool agentOff;  // the navigation agent is switched off
};

struct Vehicle {
  float speedCap;
  eng::AudioClip Main::*engine;  // looped while riding; none for the bicycle
  std::array<NamedPart, 4> parts;
  Anchors anchors;
  bool riderSits;                // the rider's "SitDown" (buggy and helicopter)
  float loverReach;              // a lover nearer than this rides along
  LoverSeat lover;
};

const std::array<Vehicle, kVehicleCount> kVehicles = {{
    {3.5f, nullptr,
     {{{&Character::BikePedal, "PedalPivot"},
       {&Character::BikeHandle, "HandleSet"},
       {&Character::BikeZenrin, "Cylinder098"},
       {&Character::BikeKourin, "Cylinder105"}}},
     {v(0.43f, 1.07f, 1.409f), v(4.996f, 0.0f, 0.0f), v(-0.56f, 1.032f, 1.444f), v(0.0f, 0.0f, 0.0f),
      v(-0.85f, 3.39f, -0.25f), v(-0.042f, 1.021f, 3.409f), v(0.217f, -0.236f, 0.117f),
      v(0.773f, -0.204f, -0.547f)},
     false, 3.0f,
     {v(0.0f, -0.05f, -0.48f), v(2.0f, 0.0f, 0.0f), false, false}},
    {5.0f, &Main::se25,
     {{{&Character::BikeZenrin, "TireFront"}, {&Character::BikeKourin, "TireBack"}}},
     {v(1.065f, 2.55f, 1.37f), v(4.7f, 26.18f, 0.0f), v(-1.25f, 2.62f, 1.42f), v(22.8f, -1.6f, 0.0f),
      v(0.02f, 2.235f, -1.45f), v(-0.04f, 2.9f, 3.67f), v(0.52f, -0.35f, 0.12f), v(-0.55f, -0.29f, 0.12f)},
     false, 3.0f,
     {v(0.0f, -1.06f, -1.82f), v(14.0f, 0.0f, 0.0f), true, false}},
    {5.0f, &Main::se25,
     {},
     {v(0.582f, 0.929f, -0.658f), v(4.996f, 0.0f, 0.0f), v(0.359f, 0.903f, -0.633f), v(0.0f, 0.0f, 0.0f),
      v(0.469f, 0.783f, -1.049f), v(0.652f, 1.175f, 0.856f), v(0.533f, 0.263f, -0.529f),
      v(0.282f, 0.294f, -0.546f)},
     false, 4.0f,
     {v(-0.1f, 0.5f, -1.0f), v(2.0f, 0.0f, 0.0f), false, true}},
    {6.0f, &Main::se25,
     {{{&Character::CarZenrinL, "wheel_F_L_LOD2"},
       {&Character::CarZenrinR, "wheel_F_R_LOD2"},
       {&Character::CarKourinL, "wheel_B_L_LOD2"},
       {&Character::CarKourinR, "wheel_B_R_LOD2"}}},
     {v(-0.176f, 0.414f, -0.128f), v(-21.0f, 24.81f, -38.98f), v(-0.49f, 0.448f, -0.0559f),
      v(-9.897f, 34.65f, 41.9f), v(-0.33f, 0.219f, -0.365f), v(-0.357f, 0.85f, 1.083f),
      v(-0.279f, -0.303f, 0.218f), v(-0.405f, -0.301f, 0.22f)},
     true, 3.0f,
     {v(0.306f, -0.491f, -0.071f), v(0.0f, 0.0f, 0.0f), true, false}},
    {4.0f, &Main::se35,
     {{{&Character::BikeZenrin, "Special_Forces_Helicopter_mainrotor8"},
       {&Character::BikeKourin, "Special_Forces_Helicopter_backrotor8"}}},
     {v(0.25f, 1.52f, -0.92f), v(-79.0f, 111.0f, -5.6f), v(0.305f, 1.49f, -0.95f), v(-104.0f, -103.9f, -7.12f),
      v(0.26f, 1.139f, -1.041f), v(0.39f, 2.95f, -0.73f), v(0.127f, 1.77f, -1.21f), v(0.3f, 1.82f, -1.21f)},
     true, 3.0f,
     {v(0.161f, 0.869f, 1.512f), v(-16.6f, -6.1f, 1.765f), true, false}},
}};

const Vehicle* vehicleRow(int no2) {
  return no2 >= 0 && no2 < kVehicleCount ? &kVehicles[static_cast<size_t>(no2)] : nullptr;
}

// The anchor `name` under the vehicle into `field`, placed at `position` (and turned to
// `rotation`); an absent anchor leaves the field empty.
void placeAnchor(Character& c, eng::SceneObject& vehicle, Part field, const char* name, Vec3 position,
                 const std::optional<Vec3>& rotation = std::nullopt) {
  eng::SceneObject* a = Character::FindDeep(&vehicle, name);
  c.*field = a;
  if (!a) return;
  a->setLocalPosition(position);
  if (rotation) a->setLocalEulerAngles(*rotation);
}

void placeAnchors(Character& c, eng::SceneObject& vehicle, const Anchors& a) {
  placeAnchor(c, vehicle, &Character::BikeRightGrip, "RightGrip", a.rightGrip, a.rightGripRotation);
  placeAnchor(c, vehicle, &Character::BikeLeftGrip, "LeftGrip", a.leftGrip, a.leftGripRotation);
  placeAnchor(c, vehicle, &Character::gravity, "gravity", a.gravity);
  placeAnchor(c, vehicle, &Character::BikeLookAt, "BikeLookAt", a.lookAt);
  placeAnchor(c, vehicle, &Character::BikeRightFoot, "RightFoot", a.rightFoot);
  placeAnchor(c, vehicle, &Character::BikeLeftFoot, "LeftFoot", a.leftFoot);
}

// The lover rides along when alive, human, not led by the hand and close enough.
void seatLover(Character& c, eng::SceneObject& vehicle, const Vehicle& row) {
  if (c.lover < 0 || c.lover == c.isDrag2) return;
  Character* l = Main::character(c.lover);
  if (!l || l->isDead || !l->IsTypeL50()) return;
  if (c.getDistance(c.lover) > row.loverReach) return;
  l->freeze = true;
  if (row.lover.waits) {
    l->wait = true;
    if (eng::Animator* a = l->anim.get()) a->setBool(kAnimSitDown, true);
  }
  if (row.lover.agentOff) frame::switchOff(l->agent.get());
  eng::SceneObject& o = l->object();
  o.setParent(&vehicle);
  o.setLocalPosition(row.lover.position);
  o.setLocalEulerAngles(row.lover.rotation);
}

// Turns `o` about its own axis by `degrees`.
void spinLocal(eng::SceneObject* o, Vec3 axis, float degrees) {
  if (o) o->setLocalRotation(o->localRotation() * eng::angleAxis(degrees, axis));
}

void advanceAngle(float& angle, float by) {
  angle += by;
  if (angle >= 360.0f) angle -= 360.0f;
}

// The view the sticks steer in: VR, first person or third person.
struct View {
  bool vr;
  bool firstPerson;
};

View viewOf(const Main* m) {
  const bool vr = Main::vr == 1;
  return {vr, !vr && m && m->env1.Fps};
}

// Driving, step by step.

void poseForRiding(Character& c) {
  eng::Animator* a = c.anim.get();
  if (!a) return;
  a->setFloat(kAnimSpeed, 0.0f);
  if (c.mobileNo <= kYacht) {
    a->setBool(kAnimSitDown, false);
    a->setBool(kAnimSitDown2, false);
  }
  a->setBool(kAnimCrouch, false);
}

void steer(Character& c, eng::SceneObject& vehicle, View view, float dt) {
  if (view.vr) frame::turnBySign(vehicle, c.ax2, c.cameraRotateSpeed * dt);
  if (c.ax == 0.0f && c.ay == 0.0f) return;
  if (view.vr) {
    c.speed = c.ay * c.ay * 3.0f;
    if (c.ay * c.ay < c.ax * c.ax) frame::turnBySign(vehicle, c.ax, c.cameraRotateSpeed * dt);
  } else if (!view.firstPerson) {
    const eng::SceneObject* cam = c.cameraTransform.get();
    if (!cam) return;
    c.input = cam->right() * c.ax + cam->forward() * c.ay;
    vehicle.setRotation(eng::slerp(vehicle.rotation(), eng::euler(0.0f, frame::yawOf(c.input), 0.0f), dt * 10.0f));
  }
}

// Throttle and friction, then the vehicle's cap. Friction stops at 0: a speed it would carry
// past 0 becomes 0, so a released vehicle comes to rest instead of creeping on.
void accelerate(Character& c, const Vehicle& row, View view, float dt) {
  c.speed += dt * (c.ax * c.ax + c.ay * c.ay) * 4.0f;
  const float friction = 2.0f * dt;
  if (c.speed > 0.0f) c.speed = c.speed > friction ? c.speed - friction : 0.0f;
  else if (c.speed < 0.0f) c.speed = c.speed < -friction ? c.speed + friction : 0.0f;
  if (c.speed >= row.speedCap) c.speed = row.speedCap;
  if (view.firstPerson && c.ay < 0.0f) c.speed *= 0.9f;
}

void holdYachtToSea(const Character& c, eng::SceneObject& vehicle) {
  const Vec3 rider = c.object().position();
  if (rider.z >= kSeaZ) {
    Vec3 p = vehicle.position();
    vehicle.setPosition(v(p.x, p.y, kYachtShoreZ));
  }
  if (c.object().position().y != kYachtWaterline) {
    Vec3 p = vehicle.position();
    vehicle.setPosition(v(p.x, kYachtWaterline, p.z));
  }
}

void moveController(eng::CharacterController* cc, Vec3 delta) {
  if (cc && cc->enabled()) cc->move(delta);
}

bool atSea(const Character& c) { return c.object().position().z < kSeaZ; }

void driveForward(Character& c, float dt) {
  eng::CharacterController* cc = c.MobileCC.get();
  if (c.mobileNo == kBicycle || c.mobileNo == kScooter || atSea(c))
    moveController(cc, c.object().forward() * 2.0f * c.speed * dt);
  if (c.mobileNo == kBuggy || atSea(c)) moveController(cc, c.object().forward() * 2.0f * c.speed * dt);
}

void flyHelicopter(Character& c, eng::SceneObject& vehicle, const Main* m, float dt) {
  advanceAngle(c.bikeAngle, 3.0f * dt);
  Vec3 step = c.object().forward() * 2.0f * c.speed;
  if (m && m->buttonRdown()) step += eng::kUp * 5.0f;
  moveController(c.MobileCC.get(), step * dt);
  spinLocal(c.BikeZenrin.get(), eng::kForward, c.bikeAngle);
  spinLocal(c.BikeKourin.get(), eng::kRight, c.bikeAngle);
  const Vec3 e = vehicle.eulerAngles();
  vehicle.setEulerAngles(v(0.0f, e.y, e.z));
  if (c.ax == 0.0f && c.ay == 0.0f) return;
  moveController(c.MobileCC.get(), eng::kUp * 1.1f * dt);
  const float pitch = c.ax * c.ax + c.ay * c.ay > 0.5f ? 10.0f : 8.0f;
  vehicle.setEulerAngles(v(pitch, e.y, e.z));
}

void turnWheels(Character& c, float dt) {
  const float turn = c.speed * 600.0f * dt;
  advanceAngle(c.bikeAngle, dt * c.speed);
  if (c.mobileNo == kBuggy) {
    for (Part p : {&Character::CarZenrinL, &Character::CarZenrinR, &Character::CarKourinL, &Character::CarKourinR})
      spinLocal((c.*p).get(), eng::kRight, turn);
    return;
  }
  spinLocal(c.BikeZenrin.get(), eng::kForward, turn);
  spinLocal(c.BikeKourin.get(), eng::kForward, turn);
  if (c.mobileNo != kBicycle || (c.ax == 0.0f && c.ay == 0.0f)) return;
  spinLocal(c.BikePedal.get(), eng::kForward, c.cameraRotateSpeed * c.speed * dt);
}

// The vehicle context, step by step.

// The ground under the vehicle's controller: grounded by its last move, or a ray of 10 m
// straight down on the default layer meeting something within 0.1 m. The rider's shadow goes
// onto what the ray meets, and the rider stands on the ground with the vehicle, only while the
// player rides: a parked vehicle settles alone.
bool groundUnder(Character& c, eng::CharacterController& cc, Main* m) {
  const bool riding = c.isMobile;
  bool onGround = cc.isGrounded();
  const Vec3 from = cc.object().position();
  if (auto hit = c.world().service<eng::Physics>().raycast(from, -eng::kUp, 10.0f, kDefaultLayer)) {
    if (riding && m)
      if (eng::SceneObject* s = m->shadow.get()) s->setPosition(hit->point + eng::kUp * 0.01f);
    if (hit->distance < 0.1f) onGround = true;
  }
  if (riding && onGround) c.isGround = true;
  return onGround;
}

// The vehicle ridden last, while it is parked, settles too; a parked yacht floats where it was
// left, since settling would sink it to the seabed, out of reach for boarding again.
void settleLandVehicle(Character& c, eng::CharacterController& cc, Main* m, float dt) {
  if (!(c.mobileNo < kYacht || c.mobileNo == kBuggy)) return;
  if (!c.isMobile && c.Mobile.get() == c.mobiles[kYacht].get()) return;
  moveController(&cc, -eng::kUp * 1.0f * dt);
  if (!groundUnder(c, cc, m)) moveController(&cc, -eng::kUp * 2.0f * dt);
}

void sinkIdleHelicopter(Character& c, eng::CharacterController& cc, Main* m, float dt) {
  if (c.mobileNo != kHelicopter || c.ax != 0.0f || c.ay != 0.0f) return;
  if (!groundUnder(c, cc, m)) moveController(&cc, -eng::kUp * 2.5f * dt);
}

// The helicopter's weapons; true when one fired (that ends the frame's context).
bool fireHelicopterWeapon(Character& c, Main& m) {
  if (c.timer4 > 0.0f) return false;
  if (c.weaponNo == 0) {
    if (c.reload <= 0 || !m.buttonXdown()) return false;
    c.timer4 = 0.3f;
  } else if (c.weaponNo == 1 || c.weaponNo == 2) {
    if (c.magazine <= 0 || !m.buttonX()) return false;
    c.timer4 = 1.5f;
  } else {
    return false;
  }
  // The bomb is dropped, not fired at anyone: it leaves no murder mark.
  if (c.weaponNo != 2) c.setNowMurder();
  c.playSound(m.se1);
  c.heliFire();
  return true;
}

void showHelicopterWeapon(Character& c, Main& m) {
  if (c.weaponNo == 0) c.showActionText2("(A) 卸下 (B) 枪");
  else if (c.weaponNo == 1) c.showActionText2("(A)卸下 (B)火箭");
  else c.showActionText2("(A)卸下 (B)炸弹");
  if (m.buttonB()) c.weaponNo = c.weaponNo + 1 > 2 ? 0 : c.weaponNo + 1;
}

// A lover within 2 m of the player's new place steps off behind the vehicle, and so does one
// seated on it: the scooter's pillion sits 2.1 m from the player's place on leaving, and would
// stay aboard, frozen, for good.
void letLoverOff(Character& c, const eng::SceneObject& vehicle, bool yacht) {
  if (c.lover < 0 || c.lover == c.isDrag2) return;
  Character* l = Main::character(c.lover);
  if (!l) return;
  const bool aboard = l->object().parent() == &vehicle;
  if (!aboard && c.getDistance(c.lover) > 2.0f) return;
  l->wait = false;
  l->freeze = false;
  if (eng::Animator* a = l->anim.get()) a->setBool(kAnimSitDown, false);
  eng::SceneObject& o = l->object();
  o.setParent(nullptr);
  const Vec3 behind = yacht ? vehicle.position() - vehicle.forward() + eng::kUp * 1.0f
                            : vehicle.position() - vehicle.forward() * 1.5f;
  o.setPosition(behind);
  o.setLocalEulerAngles(v(0.0f, 0.0f, 0.0f));
  l->showTalkText(shown(Text{"楽しかった", "很开心"}));
  l->LookAtNow(c.no);
}

void getOff(Character& c, eng::SceneObject& vehicle, Main& m) {
  const bool yacht = c.mobileNo == kYacht;
  c.object().setParent(nullptr);
  frame::switchTo(c.cc.get(), true);
  c.object().setPosition(yacht ? vehicle.position() + eng::kUp * 1.5f : vehicle.position());
  // The rider leaves upright, facing the vehicle's way: a helicopter flown with the stick on
  // is pitched, and the player would keep its tilt on foot.
  c.object().setEulerAngles(v(0.0f, vehicle.eulerAngles().y, 0.0f));
  c.isMobile = false;
  c.mobileNo = -1;
  if (eng::Animator* a = c.anim.get()) a->setBool(kAnimSitDown, false);
  letLoverOff(c, vehicle, yacht);
  // The engine loop stops before the click, which would otherwise be cut with it.
  if (eng::AudioSource* s = c.audioSource.get()) s->stop();
  c.playSound(m.se22);
}

}  // namespace

void Character::mobileRide(int no2) {
  const Vehicle* row = vehicleRow(no2);
  eng::SceneObject* vehicle = row ? mobiles[static_cast<size_t>(no2)].get() : nullptr;
  if (!vehicle) return;
  Mobile = vehicle;
  MobileCC = vehicle->getComponent<eng::CharacterController>();
  MobileRb = vehicle->getComponent<eng::Rigidbody>();
  frame::switchTo(MobileCC.get(), true);
  isMobile = true;
  frame::switchTo(cc.get(), false);
  mobileNo = no2;

  Main* m = frame::manager(*this);
  if (row->engine && m) playSoundLoop(m->*(row->engine));
  for (const NamedPart& p : row->parts)
    if (p.field) this->*(p.field) = FindDeep(vehicle, p.name);
  placeAnchors(*this, *vehicle, row->anchors);
  if (row->riderSits)
    if (eng::Animator* a = anim.get()) a->setBool(kAnimSitDown, true);
  if (no2 == kHelicopter) {
    AimWeaponOn();
    weaponNo = 0;
  }
  seatLover(*this, *vehicle, *row);

  object().setParent(vehicle);
  object().setLocalPosition(v(0.0f, 0.0f, 0.0f));
  object().setLocalEulerAngles(v(0.0f, 0.0f, 0.0f));
}

void Character::mobileControl() {
  eng::SceneObject* vehicle = Mobile.get();
  const Vehicle* row = vehicleRow(mobileNo);
  if (!vehicle || !row) return;
  const Main* m = frame::manager(*this);
  const float dt = world().time().deltaTime();
  const View view = viewOf(m);

  poseForRiding(*this);
  steer(*this, *vehicle, view, dt);
  accelerate(*this, *row, view, dt);
  if (mobileNo == kYacht) holdYachtToSea(*this, *vehicle);
  driveForward(*this, dt);
  if (mobileNo == kHelicopter) flyHelicopter(*this, *vehicle, m, dt);
  else if (mobileNo != kYacht) turnWheels(*this, dt);
}

Character::Context Character::contextVehicle() {
  eng::SceneObject* vehicle = Mobile.get();
  eng::CharacterController* vcc = MobileCC.get();
  if (!vehicle || !vcc) return Context::NotApply;
  Main* m = frame::manager(*this);
  const float dt = world().time().deltaTime();

  settleLandVehicle(*this, *vcc, m, dt);
  sinkIdleHelicopter(*this, *vcc, m, dt);
  if (!isMobile) return Context::NotApply;
  if (!m) return Context::EndsFrame;

  const bool armed = mobileNo == kHelicopter && !(Main::iOS && m->env1.playCount < 10);
  if (!armed) {
    showActionText2("(A)Get Off");
  } else {
    if (fireHelicopterWeapon(*this, *m)) return Context::EndsFrame;
    showHelicopterWeapon(*this, *m);
  }
  if (m->buttonA()) getOff(*this, *vehicle, *m);
  return Context::EndsFrame;
}

void Character::playSoundLoop(eng::AudioClip au) {
  eng::AudioSource* s = audioSource.get();
  if (!s) return;
  if (const Main* m = frame::manager(*this)) s->setVolume(m->env1.vol2);
  s->setLoop(true);
  s->setClip(au);
  s->play();
}

}  // namespace game
