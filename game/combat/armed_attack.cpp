// The fight back against zombies (state 28): police officers, maids and anyone holding a gun
// keep the nearest zombie within 16 m as their target, run from one closer than 5 m, walk up to
// one 9 m or more away and, in between, shoot it or, for a maid, give a turned one the heart
// injection (zombie_mode.cpp). The routine's waits are frame time whatever the game speed.
#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

using st = Character::st;

constexpr float kScanS = 0.3f;
constexpr float kFleeCheckS = 0.1f;
constexpr float kTargetRangeM = 16.0f;
constexpr float kFleeBelowM = 5.0f;
constexpr float kApproachFromM = 9.0f;
constexpr float kHeartSightM = 12.0f;
constexpr float kFleeSpeed = 3.5f, kApproachSpeed = 2.0f;
constexpr float kEscapeM = 6.0f;

constexpr Text kNoBullets{"弾が無い!", "没有子弹了"};

bool eligible(const Character& fighter, const Character& z) {
  if (z.isDead || z.isExit) return false;
  return fighter.type == Character::NaokoType ? z.type >= 51 : z.type >= 50;
}

// The nearest eligible zombie within 16 m, straight-line, over every slot; -1 for none.
int nearestZombie(const Character& fighter, float& distance) {
  int best = -1;
  distance = kTargetRangeM;
  const eng::Vec3 here = fighter.object().position();
  const int count = Main::castSize();
  for (int n = 0; n < count; ++n) {
    const Character* z = Main::character(n);
    if (!z || z == &fighter || !eligible(fighter, *z)) continue;
    const float d = eng::distance(here, z->object().position());
    if (d < distance) {
      distance = d;
      best = n;
    }
  }
  return best;
}

bool arrivedOrStuck(int no) {
  const Character* c = Main::character(no);
  return !c || c->isGoal || c->isGoal2;
}

}  // namespace

eng::Routine Character::stateAttack() {
  const int self = no;
  stackPoint = 0;
  isCrouch = false;
  if (eng::Animator* a = anim.get()) {
    a->setBool("Crouch", false);
    a->setBool("SitDown", false);
    a->setBool("SitDown2", false);
  }
  // The walk of the state before is over: the fighter stands until it chooses where to go.
  isGoal = true;
  int oldTarget = -1;
  co_await eng::seconds(kScanS);

  for (;;) {
    Character* me = Main::character(self);
    if (!me) co_return;
    float d = 0.0f;
    me->targetNo = nearestZombie(*me, d);
    const int target = me->targetNo;
    if (target < 0) {
      me->state = st::freetime;
      me->newGoalTanomu = true;
      co_return;
    }
    const Character* z = Main::character(target);
    const bool maidAndPlayer = me->type == NaokoType && z->IsPlayer();
    if (d < kFleeBelowM && !maidAndPlayer) {
      me->freeze = false;
      me->speed = kFleeSpeed;
      me->goal.reset();
      me->goalPos = me->getEscapePos(kEscapeM);
      me->goalNo = -1;
      me->calcPath();
      me->isGoal = false;
      me->isGoal2 = false;
      while (!arrivedOrStuck(self)) co_await eng::seconds(kFleeCheckS);
      co_await eng::seconds(kScanS);
      continue;
    }

    me->freeze = false;
    if (d >= kApproachFromM) {
      if (target != oldTarget) {
        me->goal.reset();
        me->goalNo = target;
        me->calcPath();
        me->isGoal = false;
        me->isGoal2 = false;
        me->speed = kApproachSpeed;
        oldTarget = target;
      }
    } else if (me->type < 45 && me->reload <= 0) {
      me->showTalkText(shown(kNoBullets));
    } else if (me->type == SakuraType && me->timer4 < 0.0f) {
      me->LookAtNow(target);
      me->timer4 = me->world().random().range(2.5f, 5.0f);
      me->NPCfire(target);
    } else if (me->type < 50 && me->holdItem && me->isAimWeapon() && me->timer4 < 0.0f) {
      me->LookAtNow(target);
      me->timer4 = me->world().random().range(2.5f, 5.0f);
      me->NPCfire(target);
    } else if (me->type == NaokoType && me->timer4 < 0.0f && z->type >= 51 && z->type <= 53 &&
               me->lookable(target, kHeartSightM)) {
      me->LookAtNow(target);
      me->timer4 = me->world().random().range(2.5f, 5.0f);
      co_await me->stateHeartAttack2(target);
    }
    co_await eng::seconds(kScanS);
  }
}

}  // namespace game
