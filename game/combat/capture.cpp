// Staff and police answering a crime or a body: the chase of a known culprit until it is caught
// (state 4), the walk to a reported body that ends in its burial or its revival (state 3), and the
// police alarm that sends every free officer after the player.
//
// Every wait of both routines is divided by the game speed. The routines hold the culprit and
// the bodies by number and look everybody up again after each wait: an emptied slot counts as
// gone. Catching the player ends the game (Main::isGameOver) and leaves the catcher standing in
// state 4 with no routine; every other ending hands the character back to free time.
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/character/animator_params.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/combat/combat_counts.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

using st = Character::st;

constexpr float kShoutWait = 3.0f;        // s between the shout and the chase
constexpr float kLostPathWait = 3.0f;     // s before planning again after a walk that gave out
constexpr float kCatchReach = 0.7f;       // m
constexpr float kShotReach = 20.0f;       // m an officer shoots at the culprit in view
constexpr float kShotDelay = 0.5f;        // s from the "Fire" trigger to the shot
constexpr float kNextShotMin = 3.0f, kNextShotMax = 6.0f;  // s
constexpr float kColleagueSight = 10.0f;  // m an officer sees a fallen colleague
constexpr float kBodySight = 15.0f;       // m a carer sees a body
constexpr float kBodyReach = 3.0f;        // m to crouch at a body
constexpr float kCatchCrouch = 2.0f;      // m: a catcher this close to the player crouches
constexpr float kCatchEscape = 1.0f, kCatchEscapeToo = 1.5f;  // m the catchers step aside
constexpr float kCatchMood = 50.0f, kCatchMoodToo = 10.0f;
constexpr float kColleagueKneel = 2.0f;   // s at a fallen colleague before the treatment
constexpr float kAfterWords = 1.0f;       // s after the treatment's words, and after the revival
constexpr float kAtBody = 5.0f;           // s crouched at a body, and again after the finding
constexpr float kBurial = 6.0f;           // s the burial takes

constexpr Text kPoliceStop{"止まりなさい", "停!"};
constexpr Text kStaffStop{"待てこらー\n", "站在那儿别动 "};
constexpr Text kGotYou{"捕まえたあ", "I got you!"};
constexpr Text kGotYouToo{"私も捕まえた", "I got you too!"};
constexpr Text kSorry{"Sorry", "Sorry"};
constexpr Text kLeaveItToYou{"まかせる", "我就拜托你了"};
constexpr Text kNurseHasIt{"まかせる", "I'll Leave it\n to you"};
constexpr Text kBuried{"死体は\n埋葬しました", "I buried the body."};
constexpr Text kPoliceAlarm{"ターゲット攻撃中", "正在攻击目标"};

float scaled(float seconds) { return seconds / Main::speed4; }

void toFreeTime(Character& c) {
  c.state = st::freetime;
  c.newGoalTanomu = true;
}

void crouch(const Character& c, bool on) {
  if (eng::Animator* a = c.anim.get()) a->setBool(kAnimCrouch, on);
}

// On the feet and still, as both routines begin.
void standStill(Character& c) {
  crouch(c, false);
  npc::standUp(c);
  c.isGoal = true;
  if (eng::Animator* a = c.anim.get()) a->setFloat(kAnimSpeed, 0.0f);
  c.personalSpace();
}

void planTo(Character& c) {
  c.calcPath();
  c.isGoal = false;
  c.isGoal2 = false;
}

// The path goal: character `target`'s object, followed as it moves.
void chase(Character& c, int target) {
  c.goal = {};
  c.goalNo = target;
  planTo(c);
}

// The player lets go of body `no2` if it is in the hand, dragged or carried.
void takeFromPlayer(int no2) {
  Character* player = Main::character(Main::playerNo);
  if (!player) return;
  if (player->isDrag == no2) {
    player->dragDisConnect(player->isDrag);
    player->isDrag = -1;
  } else if (player->isDrag2 == no2) {
    player->dragDisConnect(player->isDrag2);
    player->isDrag2 = -1;
  }
}

// A burial or a removal frees the toilet a body still holds (a death near the toilet keeps it).
void freeToiletOf(int no2) {
  if (Main::Toilet01 == no2) Main::Toilet01 = -1;
  if (Main::Toilet02 == no2) Main::Toilet02 = -1;
}

template <class R>
void hide(const eng::Ref<R>& r) {
  if (R* renderer = r.get()) renderer->setEnabled(false);
}

// The body is buried where it lies: it stays in the world, unseen and out of the school.
void bury(Character& body) {
  body.targetedTeacher = -1;
  hide(body.skinRender);
  hide(body.myHair);
  hide(body.myHair2);
  hide(body.myMegane);
  hide(body.armBand);
  body.isExit = true;
  freeToiletOf(body.no);
  ++combatCounts().burials;
}

// The accident routine's every ending but its first checks.
void endAttending(Character& c) {
  c.NormalFace();
  crouch(c, false);
  c.isCrouch = false;
  c.state = st::freetime;
  c.deadNo = -1;
  c.murderNo = -1;
  c.newGoalTanomu = true;
}

// Nobody else has claimed the body.
bool unclaimedBy(const Character& body, int carer) { return body.targetedTeacher < 0 || body.targetedTeacher == carer; }

struct ArrivedOrBodyGone {
  int self, body;
  bool operator()() const {
    const Character* c = Main::character(self);
    return !c || c->isGoal || !Main::character(body);
  }
};
struct WalkEndedOrBodyGone {
  int self, body;
  bool operator()() const {
    const Character* c = Main::character(self);
    return !c || c->isGoal || c->isGoal2 || !Main::character(body);
  }
};
struct WalkEnded {
  int self;
  bool operator()() const {
    const Character* c = Main::character(self);
    return !c || c->isGoal || c->isGoal2;
  }
};

// The culprit can still be caught: chased in state 4 and at least the catching reach away.
bool stillChasing(const Character& c) {
  return c.state == st::gotoCapture && c.murderNo >= 0 && !(c.getDistance(c.murderNo) < kCatchReach);
}

}  // namespace

// ---- the capture -----------------------------------------------------------------------------

eng::Routine Character::stateGotoCapture() {
  const int self = no;
  stackPoint = 0;
  if (murderNo < 0) {
    toFreeTime(*this);
    co_return;
  }
  const bool police = type == SakuraType;
  isCrouch = false;
  LookAtTarget(murderNo);
  if (police) showTalkText(shown(kPoliceStop));
  else showTalkText(std::string(shown(kStaffStop)) + getLname(murderNo));
  standStill(*this);
  co_await eng::seconds(scaled(kShoutWait));

  Character* me = Main::character(self);
  if (!me) co_return;
  if (me->murderNo < 0) {
    me->showTalkText("");
    toFreeTime(*me);
    co_return;
  }
  me->AngryFace();
  me->LookAtTarget(me->murderNo);
  me->LookAtNow(me->murderNo);
  me->isGoal = false;
  me->isGoal2 = false;

  enum class Next { plan, chase, check, caught };
  Next next = Next::plan;
  while (next != Next::caught) {
    if (next == Next::plan) {
      if (me->isGoal2) {
        co_await eng::seconds(scaled(kLostPathWait));
        if (!(me = Main::character(self))) co_return;
      }
      chase(*me, me->murderNo);
      co_await eng::nextFrame();
      if (!(me = Main::character(self))) co_return;
      next = Next::chase;
    }
    int fallen = -1;
    if (next == Next::chase) {
      next = Next::check;
      while (!me->isGoal && !me->isGoal2) {
        if (!stillChasing(*me)) {
          next = Next::caught;
          break;
        }
        if (police) {
          // The officer's shot always flies at the player: another culprit is only chased.
          const bool shoots = me->murderNo == playerNo && me->timer4 <= 0.0f && me->lookable(me->murderNo, kShotReach);
          if (shoots) {
            me->timer4 = me->world().random().range(kNextShotMin, kNextShotMax);
            me->LookAtNow(me->murderNo);
            npc::trigger(*me, "Fire");
            me->invoke("SakuraFire", kShotDelay, [me] { me->SakuraFire(); });
          } else {
            const int d = me->GetNearestHumanDead();
            const Character* body = Main::character(d);
            if (body && body->type == SakuraType && body->targetedTeacher < 0 && me->lookable(d, kColleagueSight)) {
              fallen = d;
              break;
            }
          }
        }
        co_await eng::nextFrame();
        if (!(me = Main::character(self))) co_return;
      }
    }
    if (fallen >= 0) {
      // A fallen colleague comes first: the officer treats it and takes up the chase again.
      me->start(me->EmotionMarkMoving("Warn", me->deadNo), "EmotionMarkMoving");
      me->goal = {};
      me->goalNo = -1;
      me->goalPos = Main::characterObject(fallen)->position();
      planTo(*me);
      co_await eng::until(ArrivedOrBodyGone{self, fallen});
      if (!(me = Main::character(self))) co_return;
      Character* body = Main::character(fallen);
      next = Next::chase;
      if (me->isGoal && body && me->getDistance(fallen) < kBodyReach) {
        if (!unclaimedBy(*body, self)) {
          me->showTalkText(shown(kLeaveItToYou));
          next = Next::check;
        } else {
          body->targetedTeacher = self;
          takeFromPlayer(fallen);
          crouch(*me, true);
          me->isCrouch = true;
          me->personalSpace();
          me->LookAtNow(fallen);
          co_await eng::seconds(scaled(kColleagueKneel));
          if (!(me = Main::character(self))) co_return;
          if (Main::English) me->showTalkText("治疗了 " + me->getName(fallen));
          else me->showTalkText(me->getName(fallen) + "を治療しました");
          co_await eng::seconds(scaled(kAfterWords));
          if (!(me = Main::character(self))) co_return;
          co_await me->Heal(fallen);
          if (!(me = Main::character(self))) co_return;
          co_await eng::seconds(scaled(kAfterWords));
          if (!(me = Main::character(self))) co_return;
          crouch(*me, false);
        }
      }
      if (next == Next::chase) chase(*me, me->murderNo);
    }
    if (next == Next::check) next = stillChasing(*me) ? Next::plan : Next::caught;
  }

  // The catch, or the end of a chase whose culprit has gone (forgotten, or its slot emptied).
  const int culprit = me->murderNo;
  Character* caught = Main::character(culprit);
  if (!caught || me->state != st::gotoCapture) {
    me->showTalkText("");
    toFreeTime(*me);
    co_return;
  }
  if (culprit != playerNo) {
    ++combatCounts().captures;
    caught->state = st::freetime;
    caught->newGoal();
    caught->showTalkText(shown(kSorry));
    me->showTalkText("");
    toFreeTime(*me);
    co_return;
  }
  float aside = kCatchEscape;
  if (Main::isGameOver) {
    me->showTalkText(shown(kGotYouToo));
    aside = kCatchEscapeToo;
    me->emotion += kCatchMoodToo;
  } else {
    ++combatCounts().captures;
    me->showTalkText(shown(kGotYou));
    if (Main* m = frame::manager(*me)) m->playBGM(m->se20);
    me->emotion += kCatchMood;
  }
  // The catcher steps aside to a point of its own: the culprit is no longer the goal.
  me->goal = {};
  me->goalNo = -1;
  me->goalPos = me->getEscapePos(aside);
  Main::isGameOver = true;
  planTo(*me);
  co_await eng::until(WalkEnded{self});
  if (!(me = Main::character(self))) co_return;
  me->personalSpace();
  me->LookAtNow(playerNo);
  me->lookTarget = playerNo;
  me->LookAtTarget(playerNo);
  if (me->getDistance(playerNo) < kCatchCrouch) crouch(*me, true);
}

// ---- the body --------------------------------------------------------------------------------

eng::Routine Character::stateGotoAccident() {
  const int self = no;
  stackPoint = 0;
  if (murderNo >= 0 || deadNo < 0) {
    toFreeTime(*this);
    co_return;
  }
  standStill(*this);
  co_await eng::seconds(scaled(kShoutWait));

  Character* me = Main::character(self);
  if (!me) co_return;
  me->goal = {};
  const eng::SceneObject* told = Main::characterObject(me->deadNo);
  if (!told) {
    toFreeTime(*me);
    co_return;
  }
  me->goalPos = told->position();
  me->goalNo = -1;
  planTo(*me);
  co_await eng::nextFrame();
  if (!(me = Main::character(self))) co_return;

  // On the way the carer goes to the nearest body it sees, which need not be the one it was
  // told of.
  int no2 = -1;
  for (;;) {
    const Character* reported = Main::character(me->deadNo);
    if (!reported || reported->isExit) {
      endAttending(*me);
      co_return;
    }
    const int seen = me->GetNearestHumanDead();
    if (seen >= 0 && me->lookable(seen, kBodySight)) {
      const Character* body = Main::character(seen);
      if (me->type <= 3 && body->type == SakuraType) {
        endAttending(*me);
        co_return;
      }
      if (body->targetedTeacher < 0 || me->type > 3) {
        no2 = seen;
        me->start(me->EmotionMarkMoving("Warn", me->deadNo), "EmotionMarkMoving");
        chase(*me, no2);
        break;
      }
      me->showTalkText(shown(kLeaveItToYou));
      endAttending(*me);
      co_return;
    }
    if (me->isGoal) {
      endAttending(*me);
      co_return;
    }
    co_await eng::nextFrame();
    if (!(me = Main::character(self))) co_return;
  }

  co_await eng::until(WalkEndedOrBodyGone{self, no2});
  if (!(me = Main::character(self))) co_return;
  if (me->isGoal2 || !Main::character(no2) || me->getDistance(no2) > kBodyReach) {
    endAttending(*me);
    co_return;
  }
  crouch(*me, true);
  me->personalSpace();
  me->LookAtNow(no2);
  co_await eng::seconds(scaled(kAtBody));
  if (!(me = Main::character(self))) co_return;
  Character* body = Main::character(no2);
  if (!body) {
    endAttending(*me);
    co_return;
  }
  if (!unclaimedBy(*body, self) && me->type <= 3) {
    me->showTalkText(shown(kLeaveItToYou));
    endAttending(*me);
    co_return;
  }
  const std::string name = me->getName(no2);
  if (Main::English) me->showTalkText("我的天呀\n" + name + " 没了!\n");
  else me->showTalkText(name + "さんが\n死んでる");
  body->targetedTeacher = self;
  co_await eng::seconds(scaled(kAtBody));
  if (!(me = Main::character(self))) co_return;
  takeFromPlayer(no2);

  body = Main::character(no2);
  const bool treat = me->no == Main::nurseNo || (body && (body->type == SakuraType || body->type == NaokoType));
  if (treat) {
    if (Main::English) me->showTalkText("治疗了" + name);
    else me->showTalkText(name + "を\n治療しました");
    co_await eng::seconds(scaled(kAfterWords));
    if (!(me = Main::character(self))) co_return;
    co_await me->Heal(no2);
    if (!(me = Main::character(self))) co_return;
    endAttending(*me);
    co_return;
  }
  if (!body || !body->isDead) {
    endAttending(*me);
    co_return;
  }
  if (const Character* claimant = Main::character(body->targetedTeacher); claimant && claimant->type == 4) {
    me->showTalkText(shown(kNurseHasIt));
    endAttending(*me);
    co_return;
  }
  if (body->skinRender) {
    me->showTalkText(shown(kBuried));
    co_await eng::seconds(scaled(kBurial));
    if (!(me = Main::character(self))) co_return;
    // A body revived or taken away during the burial is left as it is.
    body = Main::character(no2);
    if (body && body->isDead && !body->isExit) bury(*body);
  }
  endAttending(*me);
}

// ---- the police alarm ------------------------------------------------------------------------

void Main::setSakuraAttack() {
  for (int n = 0; n < castSize(); ++n) {
    Character* c = character(n);
    if (!c || c->isDead || c->isExit || c->type != Character::SakuraType || c->state == st::gotoCapture) continue;
    c->murderNo = playerNo;
    c->state = st::gotoCapture;
    c->goal = {};
    c->goalNo = playerNo;
    c->newGoal();
    c->showTalkText(shown(kPoliceAlarm));
  }
}

}  // namespace game
