// The armed extra's frame, its following routine, its walk along the path, its head turning and
// its shot.
//
// The frame: the agent goes off; once a second it comes on for that frame (keeping the figure on
// the mesh) and, when the last shot's pause is over and the player stands in view within 15 m,
// the extra turns to the player, stops, fires and the frame ends there; otherwise the pause
// counts down, and once it has run out the extra walks. So shots come 5 to 6 s apart and it
// stands still from a shot until its pause is over.
//
// The walk: it stops on arrival within 0.4 m of the goal point or while the "Fire" state plays;
// a goal that moved 1 m or more is planned again, at most once a second; corners are reached
// within 0.2 m; heights within 1.5 m of the target point count as level.
#include "game/combat/armed_extra.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics.h"
#include "game/character/animator_params.h"
#include "game/character/character.h"
#include "game/character/nav_points.h"
#include "game/combat/projectiles.h"
#include "game/core/main.h"

namespace game {

namespace {

using eng::Vec3;

constexpr float kSightM = 15.0f;        // the player is shot within this
constexpr float kShotPauseS = 5.0f;     // standing still after a shot
constexpr float kFireDelayS = 0.5f;     // from the "Fire" trigger to the shot
constexpr float kFlashS = 0.5f;
constexpr float kSprayS = 3.0f;
constexpr float kReplanS = 1.0f;
constexpr float kGoalMovedM = 1.0f;
constexpr float kArrivalM = 0.4f;
constexpr float kCornerM = 0.2f;
constexpr float kRestMinS = 3.0f, kRestMaxS = 10.0f;
constexpr float kBehind = -0.15f;       // forward · offset at or below this: not seen
constexpr eng::LayerMask kSightMask = 1;  // the default layer
// Head turning: within this band of distance, at most this many times, the target within
// this height of the extra; beyond kForgetM the extra stops following.
constexpr float kLookNearM = 1.0f, kLookFarM = 4.0f, kLookHeightM = 2.0f, kForgetM = 10.0f;
constexpr int kLookTurns = 4;
constexpr float kLookAbove = 0.2f, kWaterStand = 0.6f, kWaterCrouch = 1.4f;  // m

// Turns `who` about the vertical axis toward `target`; nothing when they stand together.
void turnToward(eng::SceneObject& who, Vec3 target) {
  Vec3 d = target - who.position();
  d.y = 0.0f;
  if (glm::dot(d, d) <= 0.0f) return;
  who.setRotation(eng::lookRotation(d));
}

}  // namespace

void Mob::agentOn() {
  eng::NavMeshAgent* a = agent.get();
  if (!a || a->enabled()) return;
  a->setUpdatePosition(true);
  a->setUpdateRotation(true);
  a->setEnabled(true);
}

void Mob::agentOff() {
  if (eng::NavMeshAgent* a = agent.get(); a && a->enabled()) a->setEnabled(false);
}

void Mob::onStart() {
  eng::World& w = world();
  if (eng::SceneObject* m = w.find("/Main")) main = m->getComponent<Main>();
  eng::SceneObject* model = ob.get();
  anim = model ? model->getComponent<eng::Animator>() : nullptr;
  if (!anim)
    eng::logWarningOnce("mob-anim:" + object().path(), "armed extra %s: no animator on its model `ob`; it walks and shoots unanimated",
                        eng::quoted(object().path()).c_str());
  audioSource = object().getComponent<eng::AudioSource>();
  agent = object().getComponent<eng::NavMeshAgent>();
  path = eng::NavPath{};
  isCrouch = false;
  speed = 0.0f;
  ps3 = "GunFire";
  ps = "Eff_Blood_1";
  start(stateSakura(), "stateSakura");
  timer = timer2 = timer3 = 0.0f;
}

void Mob::update() {
  agentOff();
  const float dt = world().time().deltaTime();
  if (timer >= 0.0f) {
    timer -= dt;
  } else {
    timer = 1.0f;
    agentOn();
    if (timer2 <= 0.0f && lookable(Main::playerNo, kSightM)) {
      timer2 = kShotPauseS;
      LookAtNow(Main::playerNo);
      if (eng::Animator* a = anim.get()) {
        a->setFloat(kAnimSpeed, 0.0f);
        a->setTrigger("Fire");
      }
      invoke("NPCfire", kFireDelayS, [this] { NPCfire(); });
      return;
    }
  }
  if (timer2 >= 0.0f) {
    timer2 -= dt;
  } else {
    MoveUpdate();
  }
}

eng::Routine Mob::stateSakura() {
  // The routine dies with the extra, so `this` holds across the waits.
  for (;;) {
    goalNo = -1;
    goal = lookTarget == -1 ? nullptr : Main::characterObject(lookTarget);
    if (!goal) {
      co_await eng::nextFrame();
      continue;
    }
    calcPath();
    isGoal = isGoal2 = false;
    speed = 1.0f;
    co_await eng::until([this] { return isGoal; });
    co_await eng::seconds(world().random().range(kRestMinS, kRestMaxS));
    co_await eng::nextFrame();
  }
}

bool Mob::lookable(int no2, float maxDis) const {
  if (no2 < 0) return false;
  const Character* c = Main::character(no2);
  const eng::SceneObject* body = Main::characterObject(no2);
  const eng::SceneObject* head = c ? c->playerHead.get() : nullptr;
  if (!body || !head) return false;
  const Vec3 own = object().position();
  const Vec3 to = body->position() - own;
  if (!(glm::length(to) < maxDis && glm::dot(object().forward(), to) > kBehind)) return false;
  return !world().service<eng::Physics>().linecast(own, head->position(), kSightMask, true).has_value();
}

void Mob::LookAtNow(int no2) {
  if (const eng::SceneObject* body = Main::characterObject(no2)) turnToward(object(), body->position());
}

float Mob::getDistance(int no2) const {
  const eng::SceneObject* body = Main::characterObject(no2);
  return body ? glm::distance(object().position(), body->position()) : 0.0f;
}

float Mob::getDot(int no2) const {
  const eng::SceneObject* body = Main::characterObject(no2);
  return body ? glm::dot(object().forward(), body->position() - object().position()) : 0.0f;
}

bool Mob::isAnime(std::string_view name) {
  const eng::Animator* a = anim.get();
  _stateInfo = a ? a->currentState() : eng::AnimatorStateInfo{};
  return _stateInfo.isName(name);
}

void Mob::calcPath() {
  agentOn();
  if (goalNo >= 0 && !goal) goal = Main::characterObject(goalNo);
  if (const eng::SceneObject* g = goal.get()) goalPos = g->position();
  navpoints::snap(world(), goalPos);
  path = world().service<eng::Navigation>().findPath(object().position(), goalPos, eng::kNavAllAreas);
  index = 1;
  length = static_cast<int>(path.corners.size());
  NextPos = path.corners.size() >= 2 ? path.corners[1] : Vec3(0.0f);
  agentOff();
}

void Mob::MoveUpdate() {
  eng::Animator* a = anim.get();
  if (a) a->setFloat(kAnimSpeed, 0.0f);
  if (isGoal || isAnime("Fire")) return;
  if (a) a->setFloat(kAnimSpeed, 1.0f);

  const float dt = world().time().deltaTime();
  if (timer3 >= 0.0f) timer3 -= dt;
  if (const eng::SceneObject* g = goal.get(); timer3 <= 0.0f && g && glm::distance(g->position(), goalPos) >= kGoalMovedM) {
    timer3 = kReplanS;
    calcPath();
  }

  eng::SceneObject& self = object();
  const Vec3 at = self.position();
  if (glm::distance(Character::heightRuled(at, goalPos), goalPos) < kArrivalM) {
    self.setPosition(goalPos);
    isGoal = true;
    return;
  }
  // A goal with no path to it leaves nothing to walk: the extra stays where it is.
  if (path.corners.empty()) {
    isGoal2 = true;
    return;
  }
  const int last = static_cast<int>(path.corners.size()) - 1;
  index = std::clamp(index, 0, last);
  const Vec3 corner = path.corners[static_cast<size_t>(index)];
  if (glm::distance(Character::heightRuled(at, corner), corner) < kCornerM) {
    self.setPosition(corner);
    if (index < last) {
      ++index;
    } else {
      isGoal2 = true;
    }
    return;
  }
  turnToward(self, corner);
  const Vec3 fw = self.forward();
  const Vec3 dir = eng::normalizedOrZero(Vec3(fw.x, eng::normalizedOrZero(corner - at).y, fw.z));
  self.setPosition(at + dir * dt * speed * Main::speed2 * Main::speed4);
}

void Mob::OnAnimatorIK(eng::Animator& a) {
  if (lookTarget == -1) return;
  const Character* t = Main::character(lookTarget);
  const eng::SceneObject* body = Main::characterObject(lookTarget);
  const eng::SceneObject* head = t ? t->playerHead.get() : nullptr;
  if (!body || !head) return;
  const Vec3 own = object().position();
  const Vec3 to = body->position() - own;
  if (std::fabs(to.y) >= kLookHeightM) return;
  const float d = glm::length(to);
  const float ahead = glm::dot(object().forward(), to);
  if (d > kLookNearM && d < kLookFarM && ahead > 0.0f && lookCount < kLookTurns) {
    const float dt = world().time().deltaTime();
    if (lookWeight < 1.0f && lookWeight + dt >= 1.0f) ++lookCount;
    lookWeight = std::min(lookWeight + dt, 1.0f);
    a.setLookAtWeight(lookWeight, 0.2f, 0.5f, 0.6f, 1.0f);
    Vec3 at = head->position() + eng::kUp * kLookAbove;
    if (t->inWater) at.y -= t->isCrouch ? kWaterCrouch : kWaterStand;
    a.setLookAtPosition(at);
    return;
  }
  lookWeight = 0.0f;
  a.setLookAtWeight(0.0f, 0.2f, 0.8f, 0.9f, 1.0f);
  // Once the target was this far it is let go for good: the walk under way ends, no new one
  // starts, the shooting goes on.
  if (d > kForgetM) lookTarget = -1;
}

void Mob::NPCfire() { NPCfire(Main::playerNo); }

void Mob::NPCfire(int no2) {
  eng::SceneObject* muzzle = gunfire.get();
  if (!muzzle) {
    eng::logWarningOnce("mob-muzzle:" + object().path(), "armed extra %s has no muzzle (gunfire): it does not fire",
                        eng::quoted(object().path()).c_str());
    return;
  }
  // The target may have gone during the half second since the trigger: the shot is dropped.
  const Character* target = Main::character(no2);
  const eng::SceneObject* body = Main::characterObject(no2);
  const eng::SceneObject* hips = target ? target->playerHipmaster.get() : nullptr;
  if (!body || !hips) return;
  if (const Main* m = main.get()) playSound(m->se2);
  eng::World& w = world();
  const Vec3 from = muzzle->position();
  const Vec3 look = body->position() - from;
  const eng::Quat rot = glm::dot(look, look) > 0.0f ? eng::lookRotation(look) : muzzle->rotation();
  if (eng::SceneObject* shot = w.resources().instantiate("PoliceBullet", from, rot)) {
    shot->setName("PoliceBullet");
    if (PoliceBullet* b = shot->getComponent<PoliceBullet>()) {
      b->fw = eng::normalizedOrZero(hips->position() - from);
      b->owner = kShooterNo;
    }
  }
  if (eng::SceneObject* flash = w.resources().instantiate(ps3, from, eng::kIdentity)) w.destroy(flash, kFlashS);
}

void Mob::playSound(eng::AudioClip au) {
  if (eng::AudioSource* s = audioSource.get()) s->playOneShot(au);
}

void Mob::getDamage2(int no2, std::string_view parts, Vec3 pos, Vec3 forward, int attackpower, float damage) {
  (void)no2;
  (void)parts;
  (void)forward;
  (void)attackpower;
  (void)damage;
  if (eng::SceneObject* spray = world().resources().instantiate(ps, pos, eng::kIdentity)) world().destroy(spray, kSprayS);
  if (eng::Animator* a = anim.get()) a->setTrigger("damage");
}

Vec3 Mob::getNextPos(float dis) {
  agentOn();
  const Vec3 p = navpoints::aroundInOwnFrame(world(), object(), dis);
  agentOff();
  return p;
}

void Mob::registerComponent() {
  eng::registerComponent<Mob>("Mob", [](Mob& m, const eng::FieldReader& f) {
    m.ob = f.optionalObject("ob");
    m.gunfire = f.optionalObject("gunfire");
  });
}

}  // namespace game
