// The zombies' hunt: the routine of the ordinary kind (state 22) and of the second kind (state
// 36), the bite and the turning of a human into a zombie. The zombie's frame moves it along the
// path these routines plan (zombie_control.cpp); the way back is zombie_mode.cpp's.
//
// The ordinary routine and the bite's 2 s and 0.5 s steps wait frame time whatever the game
// speed; the second kind's pauses and the eating follow the game speed.
#include <algorithm>

#include "engine/animation/animator.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/combat/combat_counts.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

using frame::releasable;

using st = Character::st;

constexpr Text kGrowl{"がおー", "Uuuuunnnngg"};
constexpr Text kEating{"むしゃむしゃ", "啊 哇哇哇 啊吧啊吧 歪比巴卜"};

constexpr float kStillS = 4.0f;          // the pause on arrival and after a bite
constexpr float kCheckS = 0.2f;          // the ordinary routine's walk check
constexpr float kRetargetTimer = 6.0f;   // lowered by 0.1 a check: about 12 s on one target
constexpr float kRetargetStep = 0.1f;
constexpr float kSightM = 15.0f;
constexpr float kBiteReachM = 0.5f;
constexpr float kNewPreyStareS = 2.0f;
constexpr float kWanderM = 10.0f;
constexpr float kSecondKindCheckS = 0.4f;  // divided by the game speed
constexpr float kSecondKindChase = 2.2f, kSecondKindWander = 1.1f;
constexpr float kBiteLungeM = 2.3f;        // a victim farther than this is not bitten
constexpr float kTriggerGraceS = 0.5f;     // the attack clip is given this long to begin
constexpr float kAfterAttackS = 2.0f;
constexpr float kRiseS = 0.5f;

// The ordinary kind grows faster with the school days: day 0-1, 2-3, ... 10-11, 12 on.
float speedBase(int day) {
  static constexpr float kByTwoDays[] = {1.0f, 1.1f, 1.2f, 1.3f, 1.5f, 1.7f, 1.9f};
  const int row = std::clamp(day / 2, 0, 6);
  return kByTwoDays[row];
}

// The nearest human this zombie perceives, unless it is a police officer or a maid: those are
// never prey. -1 for none.
int acceptablePrey(Character& z) {
  const int n = z.GetNearestHuman();
  const Character* h = Main::character(n);
  if (!h || h->type == Character::SakuraType || h->type == Character::NaokoType) return -1;
  return n;
}

int preyInSight(Character& z) {
  const int n = acceptablePrey(z);
  return n >= 0 && z.lookable(n, kSightM) ? n : -1;
}

void growl(Character& z) {
  if (z.type >= 51) z.showTalkText(shown(kGrowl));
}

void cry(Character& z) {
  if (const Main* m = frame::manager(z)) z.playSound(m->se21);
}

float chaseSpeed(Character& z, float base) {
  float s = z.world().random().range(0.6f, 0.8f) * base;
  // Turned tennis and swimming club members run as they used to.
  if (z.type == 51 && (z.clubNo == 1 || z.clubNo == 2)) s *= 1.1f;
  return s;
}

void chase(Character& z, int prey, float base) {
  growl(z);
  z.speed = chaseSpeed(z, base);
  cry(z);
  z.goal.reset();
  z.goalNo = prey;
  z.calcPath();
}

void wander(Character& z, float speed) {
  z.goalNo = -1;
  z.goal.reset();
  z.goalPos = z.getZombieNextPos(kWanderM);
  z.speed = speed;
  z.calcPath();
}

void clearArrival(Character& z) {
  z.isGoal = false;
  z.isGoal2 = false;
}

// A prey number whose slot was emptied counts as gone, like a dead or turned one.
bool preyHolds(int prey) {
  if (prey < 0) return true;
  const Character* p = Main::character(prey);
  return p && p->type < 50 && !p->isDead;
}

// One bite at a time: a human already held by another zombie's bite, or already dead, is not
// bitten again (a second bite would kill the risen victim and leave it turned, dead and held).
bool biteable(const Character& z, const Character& p) {
  return p.type < 50 && !p.isDead && (p.bittenBy < 0 || p.bittenBy == z.no);
}

bool withinBite(const Character& z, int prey) {
  const Character* p = Main::character(prey);
  return p && biteable(z, *p) && z.getDistance(prey) < kBiteReachM;
}

// What a bite holds, let go however it ends. A bite cut short (its biter killed, or the biter's
// routines restarted) leaves nobody frozen; an NPC victim already killed stays a body, while a
// bitten player, whose death the bite has undone, gets up as the human it still is; a victim
// already risen gets its controller and, for an NPC, its behaviour back.
struct BiteHold {
  enum Phase { before, frozen, killed, risen, done };
  int biter, victim;
  Phase phase = before;

  BiteHold(int b, int v) : biter(b), victim(v) {}
  BiteHold(const BiteHold&) = delete;
  BiteHold& operator=(const BiteHold&) = delete;
  ~BiteHold() {
    if (phase == before) return;
    Character* v = releasable(victim);
    if (v && v->bittenBy == biter) v->bittenBy = -1;
    if (phase == done) {
      // The turning unfreezes a living victim; one that died meanwhile, or that something else
      // turned first, is not held by this bite either.
      if (v) v->freeze = false;
      return;
    }
    if (Character* b = releasable(biter)) b->freeze = false;
    if (!v) return;
    v->freeze = false;
    if (v->isDead || v->type >= 50) return;
    if (phase == killed) {
      if (!v->IsPlayer()) return;
      v->restoreRagDoll(v->no, true, true);
    }
    if (phase == killed || phase == risen) {
      if (eng::CharacterController* body = v->cc.get()) body->setEnabled(true);
      if (!v->IsPlayer()) v->newGoal();
    }
  }
};

bool attackClipRuns(const Character& z, float waited) {
  const eng::Animator* a = z.anim.get();
  if (!a || !a->enabled()) return false;
  if (a->currentState().isName("ZomAttack") || a->nextState().isName("ZomAttack")) return true;
  return waited < kTriggerGraceS && a->getBool("ZomAttack");
}

}  // namespace

// ---- the ordinary kind -----------------------------------------------------------------------

eng::Routine Character::stateZombie() {
  const int self = no;
  stackPoint = 0;
  speed = 0.0f;
  isGoal = true;
  co_await eng::seconds(kStillS);
  Character* me = Main::character(self);
  if (!me) co_return;
  const Main* m = frame::manager(*me);
  const float base = speedBase(m ? m->day : 0);

  // The first prey needs no sight of it.
  int prey = acceptablePrey(*me);
  if (prey >= 0) {
    growl(*me);
    cry(*me);
    me->LookAtTarget(prey);
    me->goal.reset();
    me->goalNo = prey;
    me->speed = chaseSpeed(*me, base);
    me->calcPath();
  }
  // A chase with no path wanders, the prey's number kept.
  if (prey < 0 || me->length == 0) {
    me->showTalkText("");
    wander(*me, base * 0.5f);
  }
  clearArrival(*me);
  float retarget = kRetargetTimer;
  co_await eng::seconds(kCheckS);

  for (;;) {
    if (!(me = Main::character(self))) co_return;
    bool bitten = false;
    if (me->isGoal) {
      // Arriving beside the prey is biting it: the pause of an arrival is for an empty spot.
      if (withinBite(*me, prey)) {
        co_await me->ZombieAttack(prey);
        bitten = true;
      }
    } else {
      co_await eng::seconds(kCheckS);
      if (!(me = Main::character(self))) co_return;
      if (withinBite(*me, prey)) {
        co_await me->ZombieAttack(prey);
        bitten = true;
      } else {
        retarget -= kRetargetStep;
        if (retarget > 0.0f && preyHolds(prey)) continue;
        retarget = kRetargetTimer;
        const int next = preyInSight(*me);
        if (next >= 0 && next != prey) {
          prey = next;
          me->LookAtTarget(prey);
          me->speed = 0.0f;
          co_await eng::seconds(kNewPreyStareS);
          if (!(me = Main::character(self))) co_return;
          if (Main::character(prey)) {
            chase(*me, prey, base);
            if (me->length > 0) {
              clearArrival(*me);
              continue;
            }
          }
        }
        // The same prey again after all this time, none in sight, or no way to it: give up.
        prey = -1;
        if (me->type >= 51) me->showTalkText("");
        wander(*me, base * 0.5f);
        clearArrival(*me);
        continue;
      }
    }

    // Arrived, or done eating: a pause, then a look round.
    if (!(me = Main::character(self))) co_return;
    if (bitten || me->isGoal) {
      me->showTalkText("");
      me->speed = 0.0f;
      co_await eng::seconds(kStillS);
      if (!(me = Main::character(self))) co_return;
    }
    const int next = preyInSight(*me);
    if (next >= 0) {
      prey = next;
      chase(*me, prey, base);
      if (me->length > 0) clearArrival(*me);
    } else {
      prey = -1;
    }
    if (next < 0 || me->length == 0) {
      me->speed = base * 0.5f;
      wander(*me, me->speed);
      clearArrival(*me);
    }
    co_await eng::seconds(kCheckS);
  }
}

// ---- the second kind -------------------------------------------------------------------------

eng::Routine Character::stateZombie2() {
  const int self = no;
  stackPoint = 0;
  int prey = -1;
  constexpr float base = 1.0f;
  float timer0 = kSecondKindCheckS / Main::speed4;
  co_await eng::nextFrame();
  for (;;) {
    Character* me = Main::character(self);
    if (!me) co_return;
    if (prey >= 0 && !Main::character(prey)) prey = -1;
    timer0 -= me->world().time().deltaTime();
    if (timer0 <= 0.0f) {
      timer0 = kSecondKindCheckS / Main::speed4;
      if (withinBite(*me, prey)) {
        me->isGoal = true;
        co_await me->ZombieAttack(prey);
        if (!(me = Main::character(self))) co_return;
        prey = -1;
        me->speed = 0.0f;
        me->isGoal = true;
      }
      int next = me->GetNearestHuman();
      const Character* n = Main::character(next);
      if (!n || n->type >= 50 || n->type == SakuraType || n->type == NaokoType || !me->lookable(next, kSightM))
        next = -1;
      if (next >= 0 && next != prey) {
        me->speed = 0.0f;
        co_await eng::seconds(me->world().random().range(1.0f, 3.0f) / Main::speed4);
        if (!(me = Main::character(self))) co_return;
        prey = Main::character(next) ? next : -1;
        if (prey >= 0) {
          me->goal.reset();
          clearArrival(*me);
          me->goalNo = prey;
          me->calcPath();
          me->speed = kSecondKindChase * base;
          cry(*me);
        }
      }
    }
    if (me->isGoal || me->isGoal2) {
      if (prey < 0) {
        me->speed = 0.0f;
        co_await eng::seconds(me->world().random().range(2.0f, 6.0f) / Main::speed4);
        if (!(me = Main::character(self))) co_return;
        clearArrival(*me);
        wander(*me, kSecondKindWander * base);
      } else {
        me->goal.reset();
        clearArrival(*me);
        me->goalNo = prey;
        me->calcPath();
        me->speed = kSecondKindChase * base;
      }
    }
    co_await eng::nextFrame();
  }
}

// ---- the bite --------------------------------------------------------------------------------

eng::Routine Character::ZombieAttack(int no2) {
  const int self = no;
  if (eng::NavMeshAgent* a = agent.get(); a && !a->enabled()) {
    a->setUpdatePosition(true);
    a->setEnabled(true);
  }
  Character* victim = Main::character(no2);
  if (!victim || victim == this || !biteable(*this, *victim) || getDistance(no2) > kBiteLungeM) co_return;

  BiteHold hold{self, no2};
  victim->bittenBy = self;
  victim->freeze = true;
  freeze = true;
  hold.phase = BiteHold::frozen;
  emotion += 10.0f;
  LookAtNow(no2);
  object().setPosition(victim->object().position());
  clearMurderNo(no2);
  killedVoice(no2);
  victim->splash("Spine");
  if (eng::Animator* a = anim.get()) a->setTrigger("ZomAttack");

  Character* me = this;
  for (float waited = 0.0f;; waited += me->world().time().deltaTime()) {
    co_await eng::nextFrame();
    if (!(me = Main::character(self))) co_return;
    if (!attackClipRuns(*me, waited)) break;
    me->LookAtNow(no2);
  }
  co_await eng::seconds(kAfterAttackS);
  if (!(me = Main::character(self))) co_return;
  if (!(victim = Main::character(no2))) co_return;
  if (me->isDead) co_return;

  victim->splash("Spine");
  victim->kill(me->object().forward(), 0.0f, 0.5f);
  hold.phase = BiteHold::killed;
  ++combatCounts().bites;
  // A bitten player is not lost: it comes back as one of them.
  if (victim->IsPlayer()) {
    victim->isDead = false;
    Main::isGameOver = false;
  }

  me->object().setPosition(victim->object().position());
  me->LookAtNow(no2);
  victim->splash("Spine");
  if (me->type >= 51) me->showTalkText(shown(kEating));
  if (eng::Animator* a = me->anim.get()) {
    a->setBool("Zombie", true);
    a->setBool("ZomEat", true);
    a->setBool("ZomWalk", false);
  }
  me->hungry *= 0.5f;
  const float eating = me->IsPlayer() ? 3.0f : 4.0f;
  co_await eng::seconds(eating / Main::speed4 + 1.0f);
  if (!(me = Main::character(self))) co_return;
  if (!(victim = Main::character(no2))) co_return;

  if (eng::Animator* a = me->anim.get()) {
    a->setBool("Zombie", true);
    a->setBool("ZomEat", false);
    a->setBool("ZomWalk", false);
  }
  me->showTalkText("");
  me->hungry = 0.0f;
  victim->isDead = false;
  me->restoreRagDoll(no2, true, true);
  hold.phase = BiteHold::risen;
  co_await eng::seconds(kRiseS);
  if (!(me = Main::character(self))) co_return;
  if (!(victim = Main::character(no2))) co_return;

  // Whoever rises walks with its controller again, the player and the others alike.
  if (eng::CharacterController* body = victim->cc.get()) body->setEnabled(true);
  hold.phase = BiteHold::done;
  me->makeZombie(no2);
  me->freeze = false;
}

// ---- turning ---------------------------------------------------------------------------------

void Character::makeZombie(int no2) {
  Character* c = Main::character(no2);
  if (!c || c->type > 49) return;
  // A turned player is nobody's culprit any more.
  if (c->IsPlayer()) clearMurderNo(no2);
  if (eng::Animator* a = c->anim.get()) {
    for (const char* flag : {"Aim", "AimP", "SitDown", "SitDown2", "Crouch", "APPREHENDED"}) a->setBool(flag, false);
    a->setFloat("speed", 0.0f);
    a->setBool("Zombie", true);
  }
  c->isCrouch = false;
  if (c->type == SakuraType) {
    c->type = ZombieSakuraType;
  } else if (c->type == NaokoType) {
    c->type = ZombieNaokoType;
  } else {
    c->type = 51;
  }
  c->hungry = 100.0f;
  c->urine = 0.0f;
  c->StatusNameUpdate();
  c->showTalkText("");
  ++combatCounts().turned;
  // The player turned by its own bite while it plays itself takes up the hunt in its next frame.
  if (!IsPlayer() || Main::Auto) {
    c->state = st::zombie;
    c->goal.reset();
    const eng::SceneObject* o = Main::characterObject(no2);
    if (!o || !o->activeInHierarchy()) return;
    c->newGoal();
  }
  if (!c->isDead) c->freeze = false;
}

}  // namespace game
