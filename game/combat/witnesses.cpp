// How a murder becomes known: the flight of a witness (state 1), which warns the unaware it meets
// and brings the news to staff or the police; the report that hands it over; and the dodge
// (state 2) away from a speeding vehicle or a zombie. The marks and the end of every pursuit are
// aiming.cpp's, the reactions that start these states reactions.cpp's.
//
// The routines hold every character by number and look it up again after each wait: a runner, the
// one it runs to and the threat may all be gone by then.
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

using st = Character::st;

constexpr float kFlightCheckS = 0.5f;      // frame time between a runner's looks around
constexpr float kDodgeCheckS = 0.1f;       // frame time between a dodger's arrival checks
constexpr int kStareFrames = 20, kStareFramesEnd = 80;  // a whole number of frames, 20..79
constexpr int kSurpriseStartFrames = 10;   // frames the "Surprised" trigger gets to show its state
constexpr float kOthersFlightM = 4.0f;     // a non-student's flight point
constexpr float kVehicleDodgeM = 3.0f;
constexpr float kZombieDodgeM = 5.0f;
constexpr float kDodgeAgainM = 6.0f;       // a new point when the dodge's path gives out
// Divided by the game speed: the news told after the first cry, the dodger's freeze and its rest.
constexpr float kMurdererNamedS = 4.0f, kVictimNamedS = 2.0f, kDodgeFreezeS = 1.0f, kDodgeRestS = 1.0f;
constexpr int kScooter = 1, kBuggy = 3;
constexpr float kScooterHitsAbove = 3.0f, kBuggyHitsAbove = 2.0f, kFacesVehicleBelow = 2.0f;
constexpr float kStaffHitPower = 10.0f, kStaffHitDamage = 5.0f;
constexpr float kHitPower = 50.0f, kHitDamage = 40.0f;

constexpr Text kCryGirl{"いやあああ", "Oh, my gosh"};
constexpr Text kCryBoy{"うわああああ", "Oh, my gosh"};
constexpr Text kTeacherCall{"先生！たいへんです！", "老师！情况很严重!"};
constexpr Text kKilledBy{"が殺しました！", " 被打没了."};
constexpr Text kVictimToStaff{"さんが\n殺されました！", " 被害"};
constexpr Text kVictimToPolice{"さんが\n殺されました！", "被害!"};
constexpr Text kBeCareful{"あぶない", "Be careful!"};
constexpr Text kZombieRun{"ゾンビだー", "Is that\n a Zombie?!\nRun!"};

bool isStaffType(int type) { return type >= 1 && type <= 4; }

std::string numbered(const Character& teller) {
  return teller.getName(teller.no) + "(#" + std::to_string(teller.no + 1) + ")";
}

void tellPlayer(std::string_view text) {
  if (Character* player = Main::character(Main::playerNo)) player->showMessage(text);
}

// The end of a routine that hands the character to free time.
void toFreeTime(Character& c) {
  c.state = st::freetime;
  c.newGoalTanomu = true;
}

// A runner faces the murderer it knows, or else the body.
void faceWhatItFlees(Character& c) { c.LookAtNow(c.murderNo >= 0 ? c.murderNo : c.deadNo); }

// The dodger's freeze, let go however the dodge ends (done, stopped, its host destroyed); nothing
// while the scene is torn down.
struct DodgeFreeze {
  int no;
  explicit DodgeFreeze(Character& c) : no(c.no) { c.freeze = true; }
  DodgeFreeze(const DodgeFreeze&) = delete;
  DodgeFreeze& operator=(const DodgeFreeze&) = delete;
  ~DodgeFreeze() {
    const Main* m = Main::current();
    if (!m || m->object().destroyPending()) return;
    Character* c = Main::character(no);
    if (c && !c->object().destroyPending()) c->freeze = false;
  }
};

// The "Surprised" animation: a few frames to show, then as long as it plays the runner faces what
// it flees, checking once per frame.
eng::Routine faceWhileSurprised(int self) {
  bool shown = false;
  for (int f = 0;; ++f) {
    Character* me = Main::character(self);
    if (!me) co_return;
    const bool plays = npc::showsMoving(self, "Surprised");
    shown = shown || plays;
    if (shown ? !plays : f >= kSurpriseStartFrames) co_return;
    faceWhatItFlees(*me);
    co_await eng::nextFrame();
  }
}

// The runner walks up to `j` (arrival tested every frame), steps out of its personal space, faces
// it and is surprised again.
eng::Routine walkUpTo(int self, int j) {
  Character* me = Main::character(self);
  if (!me) co_return;
  me->goal = Main::characterObject(j);
  npc::plan(*me);
  co_await eng::until(npc::Arrived{self});
  me = Main::character(self);
  if (!me) co_return;
  me->personalSpace();
  me->LookAtNow(j);
  npc::trigger(*me, "Surprised");
}

// A runner who knows the murderer tells `j`, who knows none yet: a student is warned off and
// flees in turn; staff and police take the report.
eng::Routine passOnTheMurderer(int self, int j) {
  co_await walkUpTo(self, j);
  Character* me = Main::character(self);
  Character* other = Main::character(j);
  // The news may have reached j another way while the runner came.
  if (!me || !other || other->murderNo >= 0 || me->murderNo < 0) co_return;
  const int murderer = me->murderNo;
  const std::string murdererName = me->getName(murderer);
  if (other->type == 0) {
    const std::string otherName = me->getName(j);
    me->showTalkText(Main::English ? "从" + murdererName + "逃离" : murdererName + "から逃げて");
    tellPlayer(Main::English ? me->getName(self) + " 告诉 " + otherName + " 赶紧逃跑."
                             : me->getName(self) + "が" + otherName + "に逃げるように伝えた");
    other->murderNo = murderer;
    other->deadNo = me->deadNo;
    other->newGoal0(st::escape, nullptr);
  } else if (isStaffType(other->type)) {
    other->report(murderer, me->deadNo, self);
    me->showTalkText(me->getFname(j) + std::string(shown(kTeacherCall)));
    co_await eng::seconds(kMurdererNamedS / Main::speed4);
    me = Main::character(self);
    if (!me) co_return;
    me->showTalkText(me->getName(murderer) + std::string(shown(kKilledBy)));
  } else if (other->type == Character::SakuraType) {
    other->report(murderer, me->deadNo, self);
    me->showTalkText(murdererName + std::string(shown(kKilledBy)));
  }
}

// A runner who knows only a body brings it to `j`, a member of staff or an officer who knows
// nothing yet.
eng::Routine reportTheBody(int self, int j) {
  co_await walkUpTo(self, j);
  Character* me = Main::character(self);
  Character* other = Main::character(j);
  if (!me || !other || me->deadNo < 0) co_return;
  const int body = me->deadNo;
  other->report(-1, body, self);
  if (isStaffType(other->type)) {
    me->showTalkText(me->getFname(j) + std::string(shown(kTeacherCall)));
    co_await eng::seconds(kVictimNamedS / Main::speed4);
    me = Main::character(self);
    if (!me) co_return;
    me->showTalkText(me->getName(body) + std::string(shown(kVictimToStaff)));
  } else {
    me->showTalkText(me->getName(body) + std::string(shown(kVictimToPolice)));
  }
}

bool vehicleHits(const Character& driver) {
  if (Main::iOS) return false;
  return (driver.mobileNo == kScooter && driver.speed > kScooterHitsAbove) ||
         (driver.mobileNo == kBuggy && driver.speed > kBuggyHitsAbove);
}

}  // namespace

// ---- the flight ------------------------------------------------------------------------------

eng::Routine Character::stateEscape() {
  const int self = no;
  isCrouch = false;
  stackPoint = 0;
  const bool knows = murderNo >= 0 || deadNo >= 0;
  if (knows) {
    ++combatCounts().flights;
  } else {
    eng::logDebug("stateEscape error");
  }
  isGoal = true;
  npc::standUp(*this);
  if (eng::Animator* a = anim.get()) a->setFloat("speed", 0.0f);
  personalSpace();
  if (knows) start(EmotionMarkMoving("Warn", -1), "EmotionMarkMoving");
  npc::trigger(*this, "Surprised");
  co_await faceWhileSurprised(self);

  Character* me = Main::character(self);
  if (!me) co_return;
  const int stare = me->world().random().range(kStareFrames, kStareFramesEnd);
  for (int f = 0; f < stare; ++f) {
    me = Main::character(self);
    if (!me) co_return;
    faceWhatItFlees(*me);
    co_await eng::nextFrame();
  }

  me = Main::character(self);
  if (!me) co_return;
  me->showTalkText(shown(me->sex == 0 ? kCryGirl : kCryBoy));
  me->goal = nullptr;
  if (me->type == 0) {
    me->getEscapeGoalPos();
  } else {
    me->goalPos = me->getEscapePos(kOthersFlightM);
  }
  npc::plan(*me);

  for (;;) {
    me = Main::character(self);
    if (!me) co_return;
    if (me->isGoal || me->isGoal2 || (me->murderNo < 0 && me->deadNo < 0)) {
      me->LookAtNow(me->murderNo);
      toFreeTime(*me);
      co_return;
    }
    const int j = me->GetNearest();
    const Character* other = Main::character(j);
    if (other && me->murderNo >= 0 && j != me->murderNo && other->murderNo < 0) {
      co_await passOnTheMurderer(self, j);
    } else if (other && me->murderNo < 0 && (isStaffType(other->type) || other->type == SakuraType) &&
               other->murderNo < 0 && other->deadNo < 0) {
      co_await reportTheBody(self, j);
    }
    co_await eng::seconds(kFlightCheckS);
  }
}

// ---- the report ------------------------------------------------------------------------------

void Character::report(int murderNo2, int deadNo2, int talkNo) {
  if (!isTeacher(type)) return;
  eng::Animator* a = anim.get();
  const auto listen = [&](int newState) {
    a->setFloat("speed", 0.0f);
    isGoal = true;
    LookAtNow(talkNo);
    reportNo = talkNo;
    murderNo = murderNo2;
    deadNo = deadNo2;
    goal = nullptr;
    state = newState;
    ++combatCounts().reports;
  };
  if (murderNo2 >= 0) {
    if (state == st::gotoCapture || murderNo >= 0) return;
    const Character* teller = Main::character(talkNo);
    const std::string from = teller ? numbered(*teller) : std::string();
    tellPlayer(Main::English ? getName(no) + " 收到来自 " + from + "的报告" : getName(no) + "が" + from + "から報告を受けた");
    if (!a) return;
    listen(st::gotoCapture);
    goalNo = murderNo2;
    newGoal();
    return;
  }
  if (deadNo2 < 0 || state == st::gotoAccident || state == st::gotoCapture || murderNo >= 0 || deadNo >= 0) return;
  const Character* body = Main::character(deadNo2);
  const eng::SceneObject* bodyObject = Main::characterObject(deadNo2);
  if (!body || !bodyObject) return;
  // The police attend only their own.
  if (type == SakuraType && body->type != SakuraType) return;
  if (!a) return;
  listen(st::gotoAccident);
  goalPos = bodyObject->position();
  newGoal();
}

// ---- the dodge -------------------------------------------------------------------------------

eng::Routine Character::stateEscape2() {
  const int self = no;
  const int threatNo = targetNo;
  // A threat that names nobody (below 0, an emptied slot) leaves the character in state 2 without
  // a routine until its next goal.
  Character* threat = Main::character(threatNo);
  if (!threat) {
    eng::logDebug("escape2 target<0");
    co_return;
  }
  ++combatCounts().dodges;
  goal = nullptr;
  isCrouch = false;
  stackPoint = 0;
  start(EmotionMarkMoving("Warn", -1), "EmotionMarkMoving");
  npc::standUp(*this);

  if (threat->isMobile) {
    showTalkText(shown(kBeCareful));
    if (threat->speed < kFacesVehicleBelow) LookAtNow(threatNo);
    if (vehicleHits(*threat)) {
      threat->setNowMurder();
      const bool staff = isTeacher(type);
      const eng::SceneObject* torso = playerTorso.get();
      const eng::Vec3 at = torso ? torso->position() : object().position();
      // The hit may hand this character to a flight; the dodge still finishes this step.
      getDamage2(threatNo, "Spine", at, threat->object().forward(), staff ? kStaffHitPower : kHitPower,
                 staff ? kStaffHitDamage : kHitDamage);
    }
    goalPos = getEscapePos(kVehicleDodgeM);
    LookAtNow(threatNo);
    npc::plan(*this);
  } else if (threat->type >= 50) {
    LookAtNow(threatNo);
    showTalkText(shown(kZombieRun));
    {
      const DodgeFreeze held(*this);
      co_await eng::seconds(kDodgeFreezeS / Main::speed4);
    }
    Character* me = Main::character(self);
    if (!me) co_return;
    me->goal = nullptr;
    me->goalNo = -1;
    if (me->type == 0) {
      me->getEscapeGoalPos();
    } else {
      me->goalPos = me->getEscapePos(kZombieDodgeM);
    }
    me->LookAtNow(threatNo);
    npc::plan(*me);
  } else {
    LookAtNow(threatNo);
    npc::plan(*this);
  }

  for (;;) {
    Character* me = Main::character(self);
    if (!me) co_return;
    if (me->isGoal) {
      me->LookAtNow(threatNo);
      co_await eng::seconds(kDodgeRestS / Main::speed4);
      me = Main::character(self);
      if (!me) co_return;
      toFreeTime(*me);
      co_return;
    }
    if (me->isGoal2) {
      me->goal = nullptr;
      me->goalNo = -1;
      me->goalPos = me->getEscapePos(kDodgeAgainM);
      npc::plan(*me);
    }
    co_await eng::seconds(kDodgeCheckS);
  }
}

}  // namespace game
