// The steps of the per-frame update that move the body: a character held still (asleep, or
// frozen with its ragdoll) and the walk along the planned path, with re-planning, arrival and
// the last metres of a chase. The position is stepped here directly, frame by frame; no physics
// is used while walking.
#include <cmath>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/animator_params.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

constexpr Text kNotForgiven{"ゆるせない！", "我不会原谅你的"};
constexpr std::string_view kSnore = "ZZzzz";

constexpr float kRestSpeed = 0.2f;          // m/s: a ragdoll slower than this has come to rest
constexpr float kFallDamageFrom = 2.5f;     // metres fallen
constexpr float kSleeperWakesFrom = 2.0f;   // metres fallen
constexpr float kFallAttackPower = 13.0f;   // attack points
constexpr float kAngryOpinion = -30.0f;     // opinion points
constexpr float kHeldStillInfoPace = 0.6f;  // s

constexpr float kChaseStop = 0.5f;            // m
constexpr float kChaseDirect = 1.5f;          // m
constexpr float kChaseDirectGrounded = 2.0f;  // m
constexpr float kReplanPace = 1.0f;           // s
constexpr float kGoalMoved = 1.0f;            // m
constexpr float kArrival = 0.4f;              // m
constexpr float kCornerReached = 0.3f;        // m
constexpr float kSlope = 0.1f;                // rise of the unit walking direction (m per m)
constexpr float kPowerPerMetre = 0.15f;       // power points per metre walked
constexpr float kHungerPerMetre = 0.06f;      // hunger points per metre walked

// The animator states and transitions in which a walk waits (sitting down, standing up, the
// greeting and reaction clips).
constexpr std::string_view kHoldingStates[] = {"SitDown", "SitDown2", "Greet",  "Greet2", "Surprised",
                                                "Joy",     "damage",   "Sad",    "Fire"};
constexpr std::string_view kHoldingTransitions[] = {"SitDown -> idle", "SitDown2 -> idle", "SitDown -> Walk",
                                                    "SitDown -> Run"};

void animSpeed(eng::Animator* a, float v) {
  if (a) a->setFloat(kAnimSpeed, v);
}

// The yaw of facing `dir` (its horizontal part); the current rotation for a vertical or zero one.
eng::Quat yawToward(const eng::SceneObject& o, eng::Vec3 dir) {
  dir.y = 0.0f;
  if (glm::dot(dir, dir) < 1e-10f) return o.rotation();
  return eng::lookRotation(glm::normalize(dir));
}

float walkFactor(float dt, float speed) { return dt * speed * Main::speed2 * Main::speed4; }

}  // namespace

bool Character::heldStill() {
  if (!sleep && !freeze) return false;

  if (timerFast <= 0.0f && type != 50 && distCamera < 10.0f && isRendere) {
    timerFast = kHeldStillInfoPace;
    informationUpdate();
  }
  ax = 0.0f;
  ay = 0.0f;
  if (eng::Animator* a = anim.get(); a && a->enabled()) a->setFloat(kAnimSpeed, 0.0f);
  if (sleep) showTalkText(kSnore);

  Character* player = Main::character(playerNo);
  const eng::Rigidbody* body = rb.get();
  const bool heldByPlayer = player && player->isDrag2 == no;
  if (!body || body->isKinematic() || heldByPlayer || isDead || glm::length(body->velocity()) >= kRestSpeed)
    return true;

  // The release height belongs to the body the player let go of; any other body that comes to
  // rest (knocked down, never held) neither takes it nor uses it up.
  float fall = 0.0f;
  if (player && player->dropPositionOwner == no) {
    fall = player->dropPositionY - object().position().y;
    player->dropPositionY = 0.0f;
    player->dropPositionOwner = -1;
  }
  if (fall >= kFallDamageFrom && !Main::iOS) {
    noteCall(Call::fallDamage, no);
    getDamage2(playerNo, "Spine", object().position(), eng::kUp, kFallAttackPower, 4.0f * std::trunc(fall));
  }
  if ((fall < kSleeperWakesFrom && sleep) || isDead || !freeze) return true;

  // Waking angry. Sleep ends with it: a woken character left asleep would go straight back to
  // being held still, snoring, in its new state.
  noteCall(Call::wakeAngry, no);
  showTalkText(shown(kNotForgiven));
  restoreRagDoll(no, true, true);
  timer5 = -1.0f;
  freeze = false;
  sleep = false;
  sleepTimer = 0.0f;
  sendEval0(playerNo, kAngryOpinion);
  LookAtNow(playerNo);
  if (isTeacher(type)) {
    murderNo = playerNo;
    state = st::gotoCapture;
  } else {
    state = st::freetime;
  }
  newGoal();
  return true;
}

bool Character::holdTalkPose() {
  eng::Animator* a = anim.get();
  if (a && a->enabled()) a->setFloat(kAnimSpeed, 0.0f);
  if (!isCommunicate || talkingNo < 0) return false;
  emotion += 0.5f * world().time().deltaTime();
  if (distCamera < 8.0f) {
    if (eng::SceneObject* balloon = Baloon.get()) {
      balloon->setActive(true);
      if (eng::SceneObject* text = Fukidasi.get()) text->setActive(true);
      LookAtNow(talkingNo);
      lookTarget = talkingNo;
      lookWeight = 0.0f;
      lookCount = 0;
    }
  }
  return true;
}

bool Character::prepareWalk() {
  if (wait || speed == 0.0f || isGoal) return true;
  eng::Animator* a = anim.get();
  if (a && a->enabled()) {
    a->setBool(kAnimCrouch, isCrouch);
    for (eng::AnimatorParameterId b : {kAnimPiano, kAnimBlackBoard, kAnimSleep, kAnimSitDown, kAnimSitDown2})
      a->setBool(b, false);
    for (std::string_view s : kHoldingStates)
      if (_stateInfo.isName(s)) return true;
    for (std::string_view t : kHoldingTransitions)
      if (_transitionInfo.isName(t)) return true;
  } else if (a) {
    a->setEnabled(true);
    if (a->getBool(kAnimSitDown) || a->getBool(kAnimSitDown2)) {
      // The seated pose plays out from the next frame while the animator stays on. Far from the
      // camera the level of detail switches it off again before then, and flags left set would
      // hold the character on its seat for good: they are cleared here as the running animator's
      // branch clears them.
      a->setBool(kAnimSitDown, false);
      a->setBool(kAnimSitDown2, false);
      return true;
    }
    a->setEnabled(false);
  }
  isSitdown = false;
  if (eng::SceneObject* p = ob1.get(); p && p->activeSelf()) p->setActive(false);
  if (eng::SceneObject* p = ob2.get(); p && p->activeSelf()) p->setActive(false);
  animSpeed(a, speed * Main::speed2 * Main::speed4);
  return false;
}

bool Character::chaseLastMetres() {
  eng::SceneObject* target = goal.get();
  if (state != st::gotoCapture || !target || goalNo < 0) return false;
  eng::SceneObject& self = object();
  const eng::Vec3 to = target->position() - self.position();
  const float d = glm::length(to);
  if (d < kChaseStop) {
    isGoal = true;
    animSpeed(anim.get(), 0.0f);
    return true;
  }
  // A chased number whose slot has been emptied counts as on the ground.
  const Character* chased = Main::character(goalNo);
  const bool jumping = chased && chased->isJump;
  if (d < kChaseDirect || (d < kChaseDirectGrounded && !jumping)) {
    const float dt = world().time().deltaTime();
    self.setRotation(eng::slerp(self.rotation(), yawToward(self, to), dt * 10.0f * Main::speed4));
    const eng::Vec3 fw = self.forward();
    const eng::Vec3 dir = eng::normalizedOrZero(eng::Vec3(fw.x, eng::normalizedOrZero(to).y, fw.z));
    self.translate(dir * walkFactor(dt, speed));
    return true;
  }
  return false;
}

bool Character::replan() {
  if (timer > 0.0f) return false;
  eng::SceneObject* target = goal.get();
  const auto goalMoved = [&] {
    const eng::Vec3 aimed = target->position() + goalBias;
    return eng::distance(heightRuled(goalPos, target->position()), aimed) > kGoalMoved;
  };
  if (target && goalNo >= 0) {
    const Character* chased = Main::character(goalNo);
    if (chased && Main::characterObject(goalNo) && !chased->isDead) {
      timer = kReplanPace;
      if (goalMoved()) {
        calcPath();
        return true;
      }
    }
  }
  if (timer <= 0.0f && target && clubNo >= 1 &&
      (state == st::toTennisClub || state == st::toSwimmingClub || state == st::toBaskeClub)) {
    timer = kReplanPace;
    if (goalMoved()) {
      calcPath();
      return true;
    }
  }
  return false;
}

bool Character::arrive() {
  eng::SceneObject& self = object();
  if (eng::distance(heightRuled(self.position(), goalPos), goalPos) >= kArrival) return false;
  if (goalNo >= 0) {
    const Character* chased = Main::character(goalNo);
    const eng::SceneObject* chasedObj = Main::characterObject(goalNo);
    if (chased && chasedObj && !chased->isDead &&
        eng::distance(chasedObj->position() + goalBias, goalPos) > kGoalMoved) {
      calcPath();
      return true;
    }
  }
  self.setPosition(goalPos);
  isGoal = true;
  animSpeed(anim.get(), 0.0f);
  return true;
}

bool Character::followCorners() {
  const std::vector<eng::Vec3>& corners = path.corners;
  if (corners.empty()) {
    isGoal2 = true;
    animSpeed(anim.get(), 0.0f);
    return true;
  }
  // A shorter new path may leave the index past its end.
  const int last = static_cast<int>(corners.size()) - 1;
  if (index > last) index = last;
  if (index < 0) index = 0;

  eng::SceneObject& self = object();
  const eng::Vec3 c = corners[static_cast<size_t>(index)];
  if (eng::distance(heightRuled(self.position(), c), c) < kCornerReached) {
    self.setPosition(c);
    if (index < last) {
      ++index;
      NextPos = corners[static_cast<size_t>(index)];
    } else {
      animSpeed(anim.get(), 0.0f);
      isGoal2 = true;
    }
    return true;
  }

  const eng::Vec3 to = c - self.position();
  self.setRotation(yawToward(self, to));
  const eng::Vec3 dir = eng::normalizedOrZero(to);
  isSakamichi = dir.y >= kSlope || dir.y <= -kSlope;
  const float dt = world().time().deltaTime();
  self.translate(dir * walkFactor(dt, speed));
  if (state != st::afterSchool) {
    power -= kPowerPerMetre * speed * dt;
    hungry += kHungerPerMetre * speed * dt;
  }
  return true;
}

}  // namespace game
