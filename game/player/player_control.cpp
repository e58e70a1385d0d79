// The player's locomotion from the sticks, run first by the context-action chain: the guards,
// the stick reading, then one mode: skis (the physics step moves them), a vehicle
// (vehicles.cpp), astride another character, walking, or the zombie walk. Also the release of a
// dragged body: it frees the hand's joints, the dragged part's constraints and makes its
// collider solid.
#include <cmath>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "game/character/animator_params.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/world/chair.h"

namespace game {

namespace {

constexpr eng::AnimatorParameterId kAnimAnimSpeed{"AnimSpeed"};
constexpr eng::AnimatorParameterId kAnimBath{"Bath"};
constexpr eng::AnimatorParameterId kAnimAim{"Aim"};
constexpr eng::AnimatorParameterId kAnimAimP{"AimP"};
constexpr eng::AnimatorParameterId kAnimFlyMove{"FlyMove"};
constexpr eng::AnimatorParameterId kAnimSwim{"Swim"};

constexpr int kBroom = 109;
constexpr int kPistol = 108;
constexpr float kWalkFactor = 3.0f;     // speed per squared stick
constexpr float kThirdPersonPace = 1.5f;  // m/s per unit of speed
constexpr float kHungerSlows = 90.0f;
// Held on the ground: the step down each move adds, in metres, not per second.
constexpr float kStickToGround = 1.0f;

bool isOn(const eng::CharacterController* c) { return c && c->enabled() && c->object().activeInHierarchy(); }
bool isOn(const eng::NavMeshAgent* a) { return a && a->enabled(); }

}  // namespace

void Character::PlayerControl() {
  if (no != playerNo) return;
  Main* m = frame::manager(*this);
  if (Main::Auto || wait || sleep || freeze || isCommunicate || Main::isGameOver || !m) return;
  ax = m->joystickLx();
  ay = m->joystickLy();
  const eng::Vec2 right = m->rightStick();
  ax2 = right.x;
  ay2 = right.y;
  if (isSki) return;
  if (isMobile) {
    mobileControl();
    return;
  }
  if (isStraddle != -1) {
    straddleWalk();
    return;
  }
  if (type < 50) playerWalk();
  else zombieWalk();
}

void Character::turnBy(float x) {
  frame::turnBySign(object(), x, cameraRotateSpeed * world().time().deltaTime());
}

float Character::faceInput() {
  const eng::SceneObject* cam = cameraTransform.get();
  if (!cam) return frame::yawOf(object().forward());
  input = cam->right() * ax + cam->forward() * ay;
  const float yaw = frame::yawOf(input);
  object().setRotation(eng::euler(0.0f, yaw, 0.0f));
  return yaw;
}

void Character::leaveSeats() {
  for (size_t j = 0; j < Main::FreeSeats.size(); ++j) {
    if (Main::FreeSeats[j] != no) continue;
    Main::FreeSeats[j] = -1;
    Main::sittingSeat[j] = -1;
  }
  cafeState = 0;
  cafeTargeted = -1;
  cafeOrder.clear();
  // Only the player's own hold is let go: the chair last sat on may be somebody else's by now.
  if (chair* seat = lastSittingChair.get(); seat && seat->reserveNo == no) seat->hold(-1);
  isSitdown = false;
  if (isAnime("Seiza")) {
    sitType = 0;
    if (eng::Animator* a = anim.get()) a->crossFade("idle", 0.0f);
  }
}

void Character::playerWalk() {
  eng::Animator* a = anim.get();
  Main* m = frame::manager(*this);
  const bool vr = Main::vr == 1;
  const bool fps = !vr && m && m->env1.Fps;
  const float dt = world().time().deltaTime();
  const bool blocked = isAnime("Greet") || isAnime("Greet2") || isAnime("APPREHENDED") || isAnime("Surprised") ||
                       isAnime("damage") || isAnimeTransit("SitDown -> idle") || isAnimeTransit("SitDown2 -> idle") ||
                       isAnimeTransit("idle -> SitDown2") || isAnimeTransit("idle -> SitDown");
  if (!blocked && vr) turnBy(ax2);
  if (blocked || (ax == 0.0f && ay == 0.0f)) {
    speed = 0.0f;
    if (a) {
      a->setFloat(kAnimAnimSpeed, 0.0f);
      a->setFloat(kAnimSpeed, 0.0f);
    }
  } else {
    leaveSeats();
    const float ax2q = ax * ax, ay2q = ay * ay;
    speed = (vr ? ay2q : ax2q + ay2q) * kWalkFactor;
    if (hungry > kHungerSlows) speed *= 0.7f;
    if (vr || fps) {
      if (ay2q < ax2q) turnBy(ax);
    } else {
      faceInput();
    }
    if (isSleep) {
      isSleep = false;
      if (m) m->setupHair(no, hairNo, rev, hairColor, eyeColor, megane, cosNo);
    }
    if (isBath) {
      isBath = false;
      if (m) m->setupHair(no, hairNo, rev, hairColor, eyeColor, megane, cosNo);
    }
    if (a) {
      a->setFloat(kAnimAnimSpeed, 1.0f);
      a->setBool(kAnimBath, false);
      a->setBool(kAnimSitDown, false);
      a->setBool(kAnimSitDown2, false);
      a->setBool(kAnimSleep, false);
    }
    if (isJump) {
      if (a) {
        a->setBool(kAnimAim, false);
        a->setBool(kAnimAimP, false);
        a->setInteger(kAnimFlyMove, 3);
        a->setFloat(kAnimSpeed, 0.0f);
        a->setBool(kAnimCrouch, false);
        a->setBool(kAnimSwim, false);
      }
      isCrouch = false;
      speed *= (isItemHave == kBroom || isItemHave2 == kBroom) ? 3.0f : 1.5f;
      upspeed = 0.0f;
    } else {
      bool aim = false, aimP = false;
      if (const eng::SceneObject* item = holdItem.get(); item && isAimWeapon()) {
        const bool oneHand = isItemHave == kPistol || item->name() == "SMG" || item->name() == "Revolver";
        aimP = oneHand;
        aim = !oneHand;
      }
      if (isCrouch) speed *= 0.5f;
      if (a) {
        a->setBool(kAnimAim, aim);
        a->setBool(kAnimAimP, aimP);
        a->setFloat(kAnimSpeed, speed);
        a->setBool(kAnimSwim, false);
      }
    }
  }

  // Moving the body; the forward step of the first-person and VR views holds even in a pose that
  // keeps the third-person walk still.
  eng::SceneObject& self = object();
  eng::CharacterController* c = cc.get();
  eng::NavMeshAgent* agentNow = agent.get();
  if (vr || fps) {
    if (ay * ay > ax * ax) {
      const eng::Vec3 step = self.forward() * (ay * kWalkFactor * dt);
      if (isOn(agentNow)) self.setPosition(self.position() + step);
      else if (isOn(c)) c->move(step);
    }
    if (isOn(c)) c->move(eng::kUp * (upspeed * dt));
  } else if (isOn(agentNow)) {
    self.setPosition(self.position() + self.forward() * (speed * kThirdPersonPace * dt));
  } else if (isOn(c)) {
    c->move((self.forward() * (kThirdPersonPace * speed) + eng::kUp * upspeed) * dt);
  }
}

void Character::zombieWalk() {
  eng::Animator* a = anim.get();
  const Main* m = frame::manager(*this);
  const bool vr = Main::vr == 1;
  const bool fps = !vr && m && m->env1.Fps;
  isSitdown = false;
  if (a) {
    a->setFloat(kAnimSpeed, 0.0f);
    a->setBool(kAnimSitDown, false);
    a->setBool(kAnimSitDown2, false);
    a->setBool(kAnimCrouch, false);
    a->setBool(kAnimZombie, true);
    a->setBool(kAnimZomWalk, false);
    a->setBool(kAnimZomCrawl, isCrouch);
  }
  if (vr) turnBy(ax2);
  speed = (ax * ax + ay * ay) * kWalkFactor;
  if (ax == 0.0f && ay == 0.0f) return;
  if (!isCrouch && a) a->setBool(kAnimZomWalk, true);
  eng::SceneObject& self = object();
  if (vr) {
    speed = ay * ay * kWalkFactor;
    if (ax * ax > ay * ay) turnBy(ax);
  } else if (fps) {
    turnBy(ax2);
  } else if (const eng::SceneObject* cam = cameraTransform.get()) {
    input = cam->right() * ax + cam->forward() * ay;
    // The zombie's turn leaves the body as it is when the yaw comes out exactly 0.
    if (const float yaw = frame::yawOf(input); yaw != 0.0f) self.setRotation(eng::euler(0.0f, yaw, 0.0f));
  }
  const float dt = world().time().deltaTime();
  const float along = fps && ay < 0.0f ? -speed : speed;
  const eng::Vec3 step = self.forward() * (along * dt);
  if (eng::CharacterController* c = cc.get(); isOn(c)) c->move(step - eng::kUp * kStickToGround);
  else self.setPosition(self.position() + step);
}

void Character::straddleWalk() {
  Character* carrier = Main::character(isStraddle);
  eng::Animator* carried = carrier ? carrier->anim.get() : nullptr;
  speed = (ax * ax + ay * ay) * kWalkFactor;
  if (ax == 0.0f && ay == 0.0f) {
    if (carried) carried->setFloat(kAnimAnimSpeed, 0.0f);
    return;
  }
  const float yaw = faceInput();
  if (carrier) carrier->object().setRotation(eng::euler(0.0f, yaw, 0.0f));
  if (carried) {
    carried->setBool(kAnimCrouch, true);
    carried->setFloat(kAnimSpeed, speed);
    carried->setFloat(kAnimAnimSpeed, 1.0f);
  }
  if (eng::Animator* a = anim.get()) a->crossFade("Seiza", 0.0f);
  eng::SceneObject& self = object();
  const eng::Vec3 step = self.forward() * (speed * world().time().deltaTime());
  if (eng::CharacterController* c = cc.get(); isOn(c)) c->move(step - eng::kUp * kStickToGround);
  else self.setPosition(self.position() + step);
}

void Character::dragDisConnect(int no2) {
  if (no2 < 0) return;
  if (eng::SceneObject* hand = playerRightHand.get()) {
    if (auto* j = hand->getComponent<eng::FixedJoint>()) j->setConnectedBody(nullptr);
    if (auto* j = hand->getComponent<eng::CharacterJoint>()) j->setConnectedBody(nullptr);
  }
  Character* body = Main::character(no2);
  if (!body || dragPart.empty()) return;
  // The same search as the join: in the model when there is one, by the exact name, else by a
  // name that contains it.
  eng::SceneObject* rig = body->mecanim ? body->mecanim.get() : &body->object();
  eng::SceneObject* part = FindDeep2(rig, dragPart);
  if (!part) part = FindDeep(rig, dragPart);
  if (!part) return;
  if (auto* r = part->getComponent<eng::Rigidbody>()) r->setConstraints(eng::RigidbodyConstraints::None);
  // The join made the limb's collider a trigger; solid again, the released limb rests on the floor.
  eng::Collider* limb = part->getComponent<eng::CapsuleCollider>();
  if (!limb) limb = part->getComponent<eng::BoxCollider>();
  if (limb) limb->setTrigger(false);
}

}  // namespace game
