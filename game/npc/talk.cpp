// Talks between characters: the fast tick's search for a partner, the acceptance of a talk (silent
// between characters, spoken toward the player), the two sides of a talk and the starter's roll
// of compliment, insult or silence; the follow and come-here routines of states 20 and 21, and
// the player's three group commands that send characters into them.
//
// A talk runs beside the state routine: its start saves the state on the talk stack and sets 19,
// and its end puts the saved state back. Each side ends on its own (talkTimer, the mark flight, a
// new goal), so the partner's answer to the roll comes even when its own side has already ended.
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"
#include "game/npc/talk.h"

namespace game {

namespace {

using st = Character::st;
using frame::manager;

constexpr Text kLetsTalk{"お話しよう", "咱们聊聊吧?"};
constexpr Text kLetsTalkToPlayer{"お話しよう", "Can we talk?"};
constexpr Text kWhisperStarting{"ひそひそ", "悄悄地"};
constexpr Text kWhisperAnswering{"ひそひそ", "buzz-buzz"};
constexpr Text kTooCrowded{"ここでは邪魔になるよ", "打扰到别人了"};
constexpr Text kSleepy{"眠い", "睡着了..."};
constexpr std::string_view kTiredChinese = "对不起,我累了";
constexpr Text kFollowMe{"ついてきて", "跟着我"};
constexpr Text kComeHere{"こっちにきて", "呼叫"};
constexpr std::string_view kByeBye = "再见";
constexpr std::string_view kOk = "OK";
constexpr Text kWaitForMe{"待ってよ", "请等一下"};

constexpr float kSameFloor = 0.1f;          // m of height between two who may talk
constexpr float kTalkNearest = 0.2f;        // m
constexpr float kTalkFarthest = 1.0f;       // m
constexpr float kFrontFarthest = 0.7f;      // m: the first spot tried in front of the partner
constexpr int kFrontSpots = 6;              // 0.7, 0.6 ... 0.2 m
constexpr float kTalkLife = 20.0f;          // s of talkTimer
constexpr float kSilentTalkLife = 2.0f;     // s of talkTimer after a silent roll
constexpr float kRollWaitPlayer = 1.0f;     // s, divided by the game speed
constexpr float kRollWait = 10.0f;          // s, divided by the game speed
constexpr int kComplimentMood = -3;
constexpr int kInsultMood = 20;
constexpr float kFamiliar = 60.0f;          // opinion from which a recent partner may come again
constexpr float kTired = 30.0f;             // power
constexpr float kGroupReach = 6.0f;         // m of the group commands
constexpr float kNearLeader = 2.0f;         // m: a follower stays while its leader is this near
constexpr float kLostLeader = 8.0f;         // m: farther, the follower calls out
constexpr float kApproachCheck = 0.2f;      // s, frame time
constexpr float kStayCheck = 0.3f;          // s, frame time
constexpr float kArrivalCheck = 0.2f;       // s, frame time

void agentOn(eng::NavMeshAgent* a) {
  if (!a || a->enabled()) return;
  a->setUpdatePosition(true);
  a->setUpdateRotation(true);
  a->setEnabled(true);
}

void agentOff(eng::NavMeshAgent* a) {
  if (a && a->enabled()) a->setEnabled(false);
}

bool boostRuns(const Character& c) {
  const Main* m = manager(c);
  return m && m->env1.greenTimer > 0.0f;
}

bool inRow(const Character& c, int no2) { return no2 >= 0 && no2 < static_cast<int>(c.reputation.size()); }

float opinionOf(const Character& c, int no2) {
  return inRow(c, no2) ? c.reputation[static_cast<size_t>(no2)] : 0.0f;
}

bool onOtherFloor(const Character& c, const Character& other) {
  return std::fabs(c.object().position().y - other.object().position().y) > kSameFloor;
}

bool inTalkRange(const Character& c, int no2) {
  const float d = c.getDistance(no2);
  return d >= kTalkNearest && d <= kTalkFarthest;
}

// States in which a character does not accept a talk from another character.
bool busyState(int s) {
  switch (s) {
    case st::escape: case st::escape2: case st::gotoAccident: case st::gotoCapture: case st::gotoClassRoom:
    case st::finStudy: case st::finStudyAll: case st::gotoShop: case st::waitShop: case st::actToilet:
    case st::talking: case st::allSchoolMeetings: case st::physicalMeasure:
      return true;
    default:
      return false;
  }
}

// The starter steps in front of its partner: the first mesh point found within d of the spot d
// ahead of the partner, for d from 0.7 down to 0.2 m. A seated starter stays seated and keeps
// its agent on.
void stepInFront(Character& starter, const Character& partner) {
  eng::NavMeshAgent* a = starter.agent.get();
  agentOn(a);
  if (starter.isAnime("SitDown")) return;
  const eng::SceneObject& p = partner.object();
  const eng::Navigation& nav = starter.world().service<eng::Navigation>();
  for (int k = 0; k < kFrontSpots; ++k) {
    const float d = kFrontFarthest - 0.1f * static_cast<float>(k);
    const eng::NavHit spot = nav.nearestPoint(p.position() + p.forward() * d, d);
    if (spot.found()) {
      starter.object().setPosition(spot.position);
      break;
    }
  }
  agentOff(a);
}

// The side of a talk both starts share; `starting` is the starter's side with the roll.
bool openTalk(Character& c, int no2, std::string_view text, bool starting) {
  if (c.no < 0 || !inRow(c, no2) || !inRow(c, c.no)) return false;
  c.pushTalk();
  c.state = st::talking;
  if (eng::Animator* a = c.anim.get()) a->setFloat("speed", 0.0f);
  if (c.IsPlayer()) c.ax = c.ay = 0.0f;
  c.LookAtNow(no2);
  c.LookAtTarget(no2);
  c.lastCommunicateNo = no2;
  c.isCommunicate = true;
  c.talkingNo = no2;
  eng::Random& rng = c.world().random();
  c.timer2 = static_cast<float>(!starting && c.IsPlayer() ? rng.range(20, 35) : rng.range(40, 100));
  if (starting || c.no <= Main::maxPlayer - 1) c.reputation[static_cast<size_t>(c.no)] += 1.0f;
  if (text.empty()) text = shown(starting ? kWhisperStarting : kWhisperAnswering);
  c.showTalkText(text);
  if (!c.isAnime("SitDown")) c.personalSpace();
  if (starting) c.start(c.stateTalk(no2), "stateTalk");
  c.talkTimer = kTalkLife;
  return true;
}

// The line a remark takes: Chinese, else by the speaker's sex.
template <size_t N>
std::string_view lineOf(Character& c, const std::array<std::string_view, N>& girls,
                        const std::array<std::string_view, N>& boys, const std::array<std::string_view, N>& chinese) {
  const int i = c.world().random().range(0, static_cast<int>(N));
  const auto& table = Main::English ? chinese : c.sex == 1 ? boys : girls;
  return table[static_cast<size_t>(i)];
}

// "<said>\n(" + n + "秒)": a cooldown refusal with the whole seconds left.
std::string withSeconds(std::string_view said, int n) { return std::string(said) + std::to_string(n) + "秒)"; }

// The state a character goes back to: in a talk, the one saved when the talk began.
int lastingState(const Character& c) {
  if (c.isCommunicate && c.state == st::talking && c.stackPoint > 0 &&
      c.stackPoint <= static_cast<int>(c.stateStack.size()))
    return c.stateStack[static_cast<size_t>(c.stackPoint - 1)].state;
  return c.state;
}

// Who the follow-me and come-here commands of `caller` take: present, alive, human, within
// reach, not the human player, not fleeing, attending, chasing or armed, not following or called.
bool takesGroupCommand(const Character& caller, const Character& c) {
  if (&c == &caller || c.type >= 50) return false;
  const int s = lastingState(c);
  if (npc::keptFromCalls(c, s) || s == st::FollowMe || s == st::Call) return false;
  return caller.getDistance(c.no) <= kGroupReach;
}

void toFreeTime(Character& c) {
  c.state = st::freetime;
  c.newGoalTanomu = true;
}

}  // namespace

namespace npc {

int talkThreshold(float opinion) {
  if (opinion > 30.0f) return 4000;
  if (opinion > 10.0f) return 4500;
  if (opinion < -30.0f) return 7000;
  if (opinion < -10.0f) return 6000;
  return 5000;
}

TalkMove talkMove(int roll, float opinion) {
  if (roll > talkThreshold(opinion)) return TalkMove::Compliment;
  if (roll >= 1001) return TalkMove::Insult;
  return TalkMove::Silence;
}

}  // namespace npc

// ---- starting a talk -------------------------------------------------------------------------

void Character::talkNearest() {
  noteCall(Call::talkNearest, no);
  const Main* m = manager(*this);
  if (isCommunicate || timer2 > 0.0f || (m && m->isZombie) || type == SakuraType || type == NaokoType) return;
  int other = lookableNearestNo;
  if (other < 0) return;
  if (!Main::character(other)) {
    lookableNearestNo = GetNearest0(0);
    other = lookableNearestNo;
    if (other < 0) return;
  }
  Character* partner = Main::character(other);
  if (!partner) return;
  const bool humanPlayer = other == playerNo && !Main::Auto;
  if (humanPlayer && !(m && m->env1.autoTalk)) return;
  if (!partner->Talkable(no)) return;
  if (!humanPlayer) {
    npc::setBool(*this, "Sleep", false);
    npc::standUp(*this);
    LookAtMe(other);
    LookAtNow(other);
    stepInFront(*this, *partner);
    startTalk(other, shown(kLetsTalk));
  } else {
    if (type == 2) return;
    startTalk2(other, shown(kLetsTalkToPlayer));
  }
  // The starter's side may have moved things on; the partner is looked up again.
  if (Character* p = Main::character(other)) p->startTalk2(no, "");
}

bool Character::Talkable(int no2) {
  const Character* other = Main::character(no2);
  if (!other) return false;
  if (isMobile || isDead || isCommunicate || freeze || sleep || type >= 50) return false;
  if (onOtherFloor(*this, *other)) return false;
  if (state == -1 || no2 == lastCommunicateNo || timer2 > 0.0f) return false;
  if (busyState(state) || isAnime("Sleep")) return false;
  return inTalkRange(*this, no2);
}

bool Character::Talkable2(int no2) {
  const Character* other = Main::character(no2);
  if (!other) return false;
  if (isDead || isCommunicate || isMobile || state == -1 || freeze || sleep || type >= 50) return false;
  const int n = static_cast<int>(timer2);
  const bool boy = sex == 1;
  if (no2 == lastCommunicateNo && opinionOf(*this, no2) < kFamiliar && !boostRuns(*this)) {
    showTalkText(Main::English ? withSeconds("不好意思\n我们已经交流过了\n(", n)
                               : withSeconds(boy ? "さっき話したじゃん\n(" : "さっき話したでしょ\n(", n));
    return false;
  }
  if (timer2 > 0.0f) {
    showTalkText(Main::English ? withSeconds("等一会儿\n(", n)
                               : withSeconds(boy ? "ちょっと\n待っててよ\n(" : "ちょっと待って\n(", n));
    return false;
  }
  if (onOtherFloor(*this, *other)) {
    showTalkText(shown(kTooCrowded));
    return false;
  }
  // Only the Chinese setting lets a tired student turn the player away.
  if (Main::English && type == 0 && power < kTired) {
    showTalkText(kTiredChinese);
    return false;
  }
  if (isAnime("Sleep")) {
    showTalkText(shown(kSleepy));
    return false;
  }
  return inTalkRange(*this, no2);
}

bool Character::startTalk(int no2, std::string_view text) { return openTalk(*this, no2, text, true); }

bool Character::startTalk2(int no2, std::string_view text) { return openTalk(*this, no2, text, false); }

// ---- the roll --------------------------------------------------------------------------------

eng::Routine Character::stateTalk(int no2) {
  if (!isCommunicate || talkingNo == -1 || !inRow(*this, no2)) co_return;
  co_await eng::seconds((no2 == playerNo ? kRollWaitPlayer : kRollWait) / Main::speed4);
  if (!isCommunicate || talkingNo == -1) {
    stopTalking();
    co_return;
  }
  int roll = world().random().range(0, 10000);
  // Staff and police are always kind to the player, and the principal to everybody.
  if ((isTeacher(type) && no2 == playerNo) || type == 3) roll = 10000;
  const npc::TalkMove move = npc::talkMove(roll, opinionOf(*this, no2));
  Character* partner = Main::character(talkingNo);
  if (move == npc::TalkMove::Compliment) {
    showTalkText(lineOf(*this, good2, b_good2, good2E));
    emotion += static_cast<float>(kComplimentMood);
    const int v = world().random().range(5, 15);
    if (partner) partner->sendEval(no, static_cast<float>(v));
    talkTimer = kTalkLife;
  } else if (move == npc::TalkMove::Insult) {
    showTalkText(lineOf(*this, bad2, b_bad2, bad2E));
    emotion += static_cast<float>(kInsultMood);
    const int v = world().random().range(5, 15);
    if (partner) partner->sendEval(no, -static_cast<float>(v));
    talkTimer = kTalkLife;
  } else {
    talkTimer = kSilentTalkLife;
  }
}

// ---- following and coming here ---------------------------------------------------------------

eng::Routine Character::stateFollowMe() {
  const int self = no;
  float left = world().random().range(30.0f, 60.0f);  // s, lost one frame time per check
  showTalkText(kOk);
  npc::standUp(*this);
  LookAtTarget(goalNo);
  isGoal = false;
  isGoal2 = false;
  if (isDead) {
    toFreeTime(*this);
    co_return;
  }
  const auto talkOver = [self] {
    const Character* c = Main::character(self);
    return !c || !c->isCommunicate;
  };
  for (;;) {
    while (!isGoal && goalNo >= 0) {
      if (const Character* leader = Main::character(goalNo)) isCrouch = leader->isCrouch;
      left -= world().time().deltaTime();
      if (left <= 0.0f) break;
      co_await eng::seconds(kApproachCheck);
      if (state != st::FollowMe) break;
    }
    co_await eng::until(talkOver);
    if (goalNo < 0 || state != st::FollowMe) {
      toFreeTime(*this);
      co_return;
    }
    showTalkText("");
    isGoal = true;
    if (eng::Animator* a = anim.get()) a->setFloat("speed", 0.0f);
    LookAtNow(goalNo);
    // A leader that has gone is never near.
    while (Main::character(goalNo) && getDistance(goalNo) <= kNearLeader) {
      isCrouch = Main::character(goalNo)->isCrouch;
      left -= world().time().deltaTime();
      if (left <= 0.0f) break;
      co_await eng::seconds(kStayCheck);
      if (state != st::FollowMe) break;
    }
    co_await eng::until(talkOver);
    if (goalNo < 0 || left <= 0.0f || state != st::FollowMe) {
      toFreeTime(*this);
      co_return;
    }
    LookAtNow(goalNo);
    co_await eng::nextFrame();
    calcPath();
    isGoal = false;
    isGoal2 = false;
    LookAtTarget(goalNo);
    if (getDistance(goalNo) > kLostLeader) showTalkText(shown(kWaitForMe));
    if (isDead) {
      toFreeTime(*this);
      co_return;
    }
  }
}

eng::Routine Character::stateCall() {
  float left = world().random().range(10.0f, 30.0f);  // s, counted after arrival
  LookAtNow(reportNo);
  npc::standUp(*this);
  isGoal = false;
  isGoal2 = false;
  while (!isGoal && !isGoal2) co_await eng::seconds(kArrivalCheck);
  for (;;) {
    LookAtNow(reportNo);
    left -= world().time().deltaTime();
    if (left <= 0.0f) {
      toFreeTime(*this);
      co_return;
    }
    co_await eng::nextFrame();
  }
}

// ---- the group commands ----------------------------------------------------------------------

void Character::sendFollowMe() {
  showTalkText(shown(kFollowMe));
  for (int i = 0; i < Main::castSize(); ++i) {
    Character* c = Main::character(i);
    if (!c || !takesGroupCommand(*this, *c)) continue;
    // The talk ends first: its end puts back the state saved when it began.
    if (c->isCommunicate) c->stopTaklingEachOther();
    c->state = st::FollowMe;
    c->goal.reset();
    c->goalNo = no;
    c->newGoal();
  }
}

void Character::sendCall() {
  showTalkText(shown(kComeHere));
  const eng::Vec3 here = object().position();
  for (int i = 0; i < Main::castSize(); ++i) {
    Character* c = Main::character(i);
    if (!c || !takesGroupCommand(*this, *c)) continue;
    if (c->isCommunicate) c->stopTaklingEachOther();
    c->state = st::Call;
    c->reportNo = no;
    c->goal.reset();
    c->goalPos = here;
    c->goalNo = -1;
    c->newGoal();
  }
}

void Character::sendByeBye() {
  showTalkText(kByeBye);
  for (int i = 0; i < Main::castSize(); ++i) {
    Character* c = Main::character(i);
    if (!c || c == this || c->isDead || c->type >= 50) continue;
    const int s = lastingState(*c);
    if (s != st::FollowMe && s != st::Call) continue;
    if (c->isCommunicate) c->stopTaklingEachOther();
    c->state = st::freetime;
    c->newGoal();
  }
}

}  // namespace game
