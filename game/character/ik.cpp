// The character's own IK pass (head turning, hand-holding, cart and vehicle grips and pedals,
// aiming with its ray and crosshairs, seated and swimming body placement), the instant turns,
// the setting of a look target and the NPC glance at its nearest character.
#include <algorithm>
#include <string>

#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/animator_params.h"
#include "game/character/frame_helpers.h"
#include "game/character/ik_component.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

using eng::AvatarIKGoal;
using eng::Vec3;

namespace {

constexpr Text kWow{"わお", "哇"};
constexpr Text kMorning{"おはー", "早上好"};
constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr float kAimRay = 150.0f;  // m

// A character without an animator counts as not seated, so turns still apply to it.
bool seated(const Character& c) {
  const eng::Animator* a = c.anim.get();
  return a && a->getBool(kAnimSitDown);
}

// Turns `who` about the vertical axis only, toward `target`; nothing when they stand together.
void turnToward(eng::SceneObject& who, Vec3 target) {
  // Dropping the height keeps the body upright. It also means a target straight above or below
  // leaves a zero vector, which has no heading, so the rotation stays as it was.
  Vec3 d = target - who.position();
  d.y = 0.0f;
  if (glm::dot(d, d) <= 0.0f) return;
  who.setRotation(eng::lookRotation(d));
}

void lookWeights(eng::Animator& a, const float (&w)[5]) { a.setLookAtWeight(w[0], w[1], w[2], w[3], w[4]); }

// The test uses the name of the hierarchy's root, so a hit on a limb or a carried part still
// counts as a person. Renaming those roots changes which crosshair shows.
bool personRoot(eng::SceneObject* hitObject) {
  if (!hitObject) return false;
  const std::string& n = hitObject->root().name();
  return n == "npc" || n == "Sakura" || n == "Naoko";
}

void enable(eng::Image* img, bool on) {
  if (img) img->setEnabled(on);
}

}  // namespace

namespace ik {

// Fades the head toward the target over about one second and counts finished fades in lookCount.
// When the count reaches 4, the next pass drops the weight to 0, and looking resumes only after
// LookAtTarget resets the count.
void lookAtTarget(Character& c, eng::Animator& a, const eng::SceneObject& self, bool poolDrop) {
  if (c.lookTarget == -1) return;
  Character* t = Main::character(c.lookTarget);
  eng::SceneObject* T = Main::characterObject(c.lookTarget);
  if (!t || !T) {
    // A removed character is no target: forget it so the glance can choose again.
    c.lookTarget = -1;
    return;
  }
  const eng::SceneObject* head = t->playerHead.get();
  if (!head) return;
  const Vec3 own = self.position();
  const Vec3 tp = T->position();
  // Two metres or more of height difference, such as another floor, leaves before the weights are
  // touched, so lookWeight and lookCount keep their values.
  if (tp.y - own.y >= 2.0f || own.y - tp.y >= 2.0f) return;
  const float d = glm::distance(own, tp);
  // The difference is not normalised because only the sign matters: positive means the target is
  // in the front half.
  const float ahead = glm::dot(self.forward(), tp - own);
  if (d > 1.0f && d < 4.0f && ahead > 0.0f && c.lookCount <= 3) {
    const float dt = c.world().time().deltaTime();
    // Counts only the pass in which the weight crosses 1. Once capped at 1 it cannot cross again
    // until the other branch has put it back to 0.
    if (c.lookWeight < 1.0f && c.lookWeight + dt >= 1.0f) ++c.lookCount;
    c.lookWeight = std::min(c.lookWeight + dt, 1.0f);
    a.setLookAtWeight(c.lookWeight, 0.2f, 0.5f, 0.6f, 1.0f);
    Vec3 at = head->position() + kUp * 0.2f;
    // The drops add up: for a crouched target in water, with poolDrop set and the looker in the
    // pool, the point lies 0.2 - 1.4 - 0.8 = -2.0 m from the head object.
    if (t->inWater) at.y -= t->isCrouch ? 1.4f : 0.6f;
    if (poolDrop && c.inPool) at.y -= 0.8f;
    a.setLookAtPosition(at);
  } else {
    c.lookWeight = 0.0f;
    // Between 4 and 10 m the target is kept, so coming close again starts a new fade without
    // clearing lookCount. Beyond 10 m it is forgotten.
    if (d > 10.0f) c.lookTarget = -1;
    a.setLookAtWeight(0.0f, 0.2f, 0.8f, 0.9f, 1.0f);
  }
}

}  // namespace ik

// ---------------------------------------------------------------------------------------------
// IK goals.

void Character::SetIk3(AvatarIKGoal ikGoal, Vec3 pos) {
  // `pos` is an absolute position here, unlike in SetIk2 and SetIk, and the rotation weight is
  // left alone.
  eng::Animator* a = anim.get();
  if (!a) return;
  a->setIKPosition(ikGoal, pos);
  a->setIKPositionWeight(ikGoal, 1.0f);
}

// `pos` is an offset from the goal's current position. Callers pass grip minus hand: with the hand
// at height 1.0 and the grip at 1.2, the offset 0.2 puts the goal at 1.2.
void Character::SetIk2(AvatarIKGoal ikGoal, Vec3 pos, eng::Quat rot) {
  eng::Animator* a = anim.get();
  if (!a) return;
  a->setIKRotation(ikGoal, rot);
  a->setIKPosition(ikGoal, a->getIKPosition(ikGoal) + pos);
  a->setIKPositionWeight(ikGoal, 1.0f);
  a->setIKRotationWeight(ikGoal, 1.0f);
}

// Takes an offset as SetIk2 does, but ignores `rot`, so the foot keeps its animated rotation.
void Character::SetIk(AvatarIKGoal ikGoal, Vec3 pos, eng::Quat rot) {
  (void)rot;
  eng::Animator* a = anim.get();
  if (!a) return;
  a->setIKPosition(ikGoal, a->getIKPosition(ikGoal) + pos);
  a->setIKPositionWeight(ikGoal, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// The character's own pass.

void Character::onAnimatorIK(int layer) {
  // Only the animator the character is bound to is posed here; a body model with its own
  // animator runs the IK component instead.
  eng::Animator* a = anim.get();
  if (!a || &a->object() != &object()) return;
  OnAnimatorIK(layer);
}

void Character::OnAnimatorIK(int layer) {
  (void)layer;
  eng::Animator* a = anim.get();
  // A disabled skin renderer skips the whole pass, including the published hand positions. A
  // character with no skin renderer bound continues.
  if (const eng::SkinnedMeshRenderer* r = skinRender.get(); r && !r->enabled()) return;
  const Main* m = frame::manager(*this);
  if (isRagDoll || !m || !m->loadComplete || !a || isDead || isExit) return;
  eng::SceneObject& self = object();
  const Vec3 pos = self.position();
  const Vec3 fw = self.forward();
  const bool player = no == 2;

  // 2. Seated.
  if (isGoal) {
    // _stateInfo is the copy taken by CacheUpdate, not a fresh query, so it stays at its last
    // value while the animator is disabled.
    if (_stateInfo.isName("SitDown2")) {
      lookWeights(*a, ik::kSeatedLook);
      a->setLookAtPosition(pos + fw * 4.0f);
    }
    if (sex == 1 && (_stateInfo.isName("SitDown") || _stateInfo.isName("SitDown2"))) {
      const bool own = player && !Main::Auto;
      const float back = own ? 0.155f : 0.165f;
      const float up = own ? 0.62f : 0.71f;
      a->setBodyPosition(pos - fw * back + kUp * up);
    }
  }
  // 3. Water.
  if (!isSki && inWater) {
    // The body sinks relative to the `mecanim` object when there is one, otherwise relative to the
    // character itself.
    const Vec3 ref = mecanim ? mecanim->position() : pos;
    if (!isCrouch) {
      eng::logDebug("inWater down!");
      a->setBodyPosition(ref - kUp * 0.8f);
    } else {
      a->setBodyPosition(ref - kUp * 1.35f);
    }
    if (player)
      if (eng::SceneObject* s = m->shadow.get()) s->setPosition(pos - kUp * 1.8f);
  }
  // 4, 5. The player low in the ground, or astride another.
  if (player && pos.y <= -1.2f) a->setBodyPosition(pos + kUp * 0.6f);
  // Each setBodyPosition replaces the one before, so order is priority: astride beats low ground,
  // a jump beats astride, and the vehicle's `gravity` point beats them all.
  if (isStraddle != -1 && player) a->setBodyPosition(pos + kUp * 0.8f);
  if (Main::isGameOver) return;
  if (isJump) a->setBodyPosition(pos + kUp * 0.9f);
  // 8. Umbrella.
  if (const eng::SceneObject* k = kasa.get()) SetIk3(AvatarIKGoal::LeftHand, k->position() - kUp * 0.72f - fw * 0.2f);
  // 9. Cart: the hands stay on its grips, and the goals published before it stay as they were.
  const eng::SceneObject* item = holdItem.get();
  const eng::SceneObject* rg = BikeRightGrip.get();
  const eng::SceneObject* lg = BikeLeftGrip.get();
  // Without a right grip the cart is ignored and the pass goes on. With one, the return below also
  // skips hand-holding, aiming and the look target.
  if (item && item->name() == "cart" && rg) {
    const Vec3 rh = a->getIKPosition(AvatarIKGoal::RightHand);
    const Vec3 lh = a->getIKPosition(AvatarIKGoal::LeftHand);
    SetIk2(AvatarIKGoal::RightHand, rg->position() - rh, rg->rotation());
    if (lg) SetIk2(AvatarIKGoal::LeftHand, lg->position() - lh, lg->rotation());
    return;
  }
  // 10. Vehicle.
  if (isMobile && player) {
    // Both hands are read before either goal is written, since SetIk2 adds its offset to the
    // goal's current position.
    const Vec3 rh = a->getIKPosition(AvatarIKGoal::RightHand);
    const Vec3 lh = a->getIKPosition(AvatarIKGoal::LeftHand);
    if (rg) SetIk2(AvatarIKGoal::RightHand, rg->position() - rh, rg->rotation());
    if (lg) SetIk2(AvatarIKGoal::LeftHand, lg->position() - lh, lg->rotation());
    const eng::Quat none{1.0f, 0.0f, 0.0f, 0.0f};
    if (const eng::SceneObject* f = BikeRightFoot.get())
      SetIk(AvatarIKGoal::RightFoot, f->position() - a->getIKPosition(AvatarIKGoal::RightFoot), none);
    if (const eng::SceneObject* f = BikeLeftFoot.get())
      SetIk(AvatarIKGoal::LeftFoot, f->position() - a->getIKPosition(AvatarIKGoal::LeftFoot), none);
    if (const eng::SceneObject* g = gravity.get()) a->setBodyPosition(g->position());
    if (const eng::SceneObject* l = BikeLookAt.get()) {
      a->setLookAtWeight(1.0f, 1.0f, 0.0f, 0.0f, 1.0f);
      a->setLookAtPosition(l->position());
    }
  }
  // 11. Published for a partner's hand-holding.
  RightHandPos = a->getIKPosition(AvatarIKGoal::RightHand);
  LeftHandPos = a->getIKPosition(AvatarIKGoal::LeftHand);
  // 12. Holding hands.
  if (player && isHandShake && lover >= 0 && !isMobile && !isSki && isStraddle == -1) {
    const Character* partner = Main::character(lover);
    const eng::SceneObject* po = Main::characterObject(lover);
    if (partner && po) {
      Vec3 to = po->position() - pos;
      const float len = glm::length(to);
      // `side` is positive when the partner stands to the right. The length test avoids dividing
      // by zero when both share one position.
      const float side = len > 0.0f ? glm::dot(self.right(), to / len) : 0.0f;
      const float facing = glm::dot(fw, po->forward());
      // Facing the same way, a partner on the right offers the left hand to the player's right.
      // Facing each other, the nearer hand is the partner's right, so the pairs swap.
      if (facing > 0.0f) {
        if (side > 0.0f) SetIk3(AvatarIKGoal::RightHand, partner->LeftHandPos);
        else SetIk3(AvatarIKGoal::LeftHand, partner->RightHandPos);
      } else {
        if (side > 0.0f) SetIk3(AvatarIKGoal::RightHand, partner->RightHandPos);
        else SetIk3(AvatarIKGoal::LeftHand, partner->LeftHandPos);
      }
    }
  }
  // 13. Aiming.
  if (player && type < 50 && isAimWeapon() && !isCrouch && !isJump && !isDead && gunfire) aimPass(*a);
  // 14. The look target; the player's own only while it walks by itself.
  if (!(player && !Main::Auto)) ik::lookAtTarget(*this, *a, self, false);
}

// Needs a non-null `gunfire`, which it dereferences at once; OnAnimatorIK checks that before
// calling.
void Character::aimPass(eng::Animator& a) {
  const eng::SceneObject& muzzle = *gunfire;
  const Vec3 M = muzzle.position();
  const Vec3 mfw = muzzle.forward();
  eng::World& w = world();
  eng::Physics& physics = w.service<eng::Physics>();
  const eng::LayerMask mask = eng::layerMask({"Ignore Raycast", "Default"});
  const Main* m = frame::manager(*this);

  // The crosshair over a person when the ray found one, the other one otherwise, at the aim
  // target's screen point.
  auto crosshairs = [&](bool hitSomething, const eng::Camera* cam, Vec3 target) {
    // Reads the member `hit`, so each branch must store its ray result before calling this.
    const bool person = hitSomething && personRoot(hit.object);
    eng::Image* on = person ? crosshair.get() : crosshair2.get();
    enable(crosshair.get(), person);
    enable(crosshair2.get(), !person);
    if (on && cam) on->object().setPosition(cam->worldToScreenPoint(target));
  };
  auto place = [&](Vec3 p) {
    if (eng::SceneObject* g = gunTarget.get()) g->setPosition(p);
  };

  const bool trialHelicopter = Main::iOS && m && m->env1.playCount < 10;
  // Vehicle 4 aims along the muzzle rather than the camera, so it needs no facing test and draws
  // its line whatever `reload` is. On iOS with playCount below 10 it takes the camera path
  // instead.
  if (isMobile && mobileNo == 4 && !trialHelicopter) {
    const auto h = physics.raycast(M, mfw, kAimRay, mask);
    // A miss stores an empty hit, so the previous object does not linger.
    hit = h ? *h : eng::RaycastHit{};
    const Vec3 target = h ? h->point : M + mfw * 40.0f;
    place(target);
    crosshairs(h.has_value(), eng::Camera::main(w), target);
    gunLine(M, target);
    return;
  }
  const eng::Camera* cam = mainCamera.get();
  if (!cam) cam = eng::Camera::main(w);
  if (!cam) return;
  const Vec3 cfw = cam->object().forward();
  // A dot product below 0.1 means the camera looks more than about 84 degrees away from the body's
  // front. Both crosshairs go off, while `hit` and gunTarget keep their last values.
  if (glm::dot(object().forward(), cfw) < 0.1f) {
    enable(crosshair.get(), false);
    enable(crosshair2.get(), false);
    if (reload >= 1) gunLine(M, M + mfw * 20.0f);
    return;
  }
  // The rocket launcher's ray stops at everything.
  const auto h = physics.raycast(M, cfw, kAimRay, isItemHave == 119 ? eng::kAllLayers : mask);
  hit = h ? *h : eng::RaycastHit{};
  // The ray starts at the muzzle but follows the camera's direction. A miss aims 20 m ahead.
  const Vec3 target = h ? h->point : M + cfw * 20.0f;
  if (h) Main::isGunUse = true;
  place(target);
  crosshairs(h.has_value(), cam, target);
  if (reload >= 1) gunLine(M, target);
  else gunLine(Vec3(0.0f), Vec3(0.0f));
  // These weights stand while the player is steered by hand. With Main::Auto on, lookAtTarget runs
  // afterwards and may replace them.
  lookWeights(a, ik::kSeatedLook);
  a.setLookAtPosition(target);
}

// ---------------------------------------------------------------------------------------------
// Instant turns and look targets.

void Character::LookAtNow(int no2) {
  if (no2 < 0 || no2 == no) return;
  eng::SceneObject* target = Main::characterObject(no2);
  if (!target) return;
  // The seated test applies only to types below 50; the others turn even while sitting.
  if (type < 50 && seated(*this)) return;
  turnToward(object(), target->position());
}

void Character::LookAtNow(const eng::SceneObject* target) {
  if (!target) return;
  LookAtNow(target->position());
}

void Character::LookAtNow(Vec3 target) {
  if (type < 50 && seated(*this)) return;
  turnToward(object(), target);
}

// Skips the seated test, so it also turns a character that is sitting.
void Character::LookAtNow2(Vec3 target) { turnToward(object(), target); }

// Turns the other character toward this one. Here a seated one stays put whatever its type.
void Character::LookAtMe(int no2) {
  if (no2 < 0) return;
  Character* other = Main::character(no2);
  if (!other || seated(*other)) return;
  turnToward(other->object(), object().position());
}

// Clearing weight and count gives the new target a fade from 0 and a full set of four looks.
void Character::LookAtTarget(int no2) {
  lookTarget = no2;
  lookWeight = 0.0f;
  lookCount = 0;
}

// ---------------------------------------------------------------------------------------------
// The NPC glance.

void Character::LookNearestCharacter() {
  noteCall(Call::LookNearestCharacter, no);
  int n = lookableNearestNo;
  // Searches again only when a stored number no longer has an object. A negative number means
  // nobody is near and is left as it is.
  if (n >= 0 && !Main::characterObject(n)) {
    lookableNearestNo = GetNearest0(0);
    n = lookableNearestNo;
  }
  const float dt = world().time().deltaTime();
  const eng::SceneObject* other = Main::characterObject(n);
  if (n < 0 || !other) {
    // Emotion drifts by 0.01 per second, so 100 seconds alone lower it by 1. Company within 10 m
    // raises it at the same rate.
    emotion -= 0.01f * dt;
    return;
  }
  const float d = glm::distance(object().position(), other->position());
  if (d < 10.0f) emotion += 0.01f * dt;
  const Character* player = Main::character(2);
  // Setting FollowMe makes this condition false on the next call, so the balloon and the new goal
  // come once per change of state.
  if (type == 0 && n == 2 && d < 10.0f && sex == 1 && !isCommunicate && state != st::escape &&
      state != st::escape2 && state != st::FollowMe && player && player->cosNo == 4 && player->sex == 0) {
    showTalkText(shown(kWow));
    goal.reset();
    state = st::FollowMe;
    goalNo = 2;
    newGoal();
  }
  // Returning for an unchanged target is what lets lookCount run out; otherwise each call would
  // reset it. Targets are taken under 8 m but dropped only beyond 10 m, which stops flicker at the
  // edge.
  if (d >= 8.0f || n == lookTarget) return;
  // The greeting appears only in an empty balloon, so it does not overwrite text already shown.
  if (eng::TextMesh* t = fukidasi.get(); t && t->text().empty() && state == st::gotoSchool) showTalkText(shown(kMorning));
  LookAtTarget(n);
}

}  // namespace game
