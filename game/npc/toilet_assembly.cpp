// The toilet visit (state 18) and wetting beside the current routine, the school assembly in the
// gym (state 30) and the girls' physical measurement (state 31).
//
// The toilet: a girl whose bladder is full walks to the toilet corridor, takes one of the two
// places (polling while both are held), sits a while and comes back relieved; the place is
// released by the holder's own frame once she has left state 18 and stepped away. Wetting: the
// character freezes in place, leaves a puddle, calls the onlookers that see it and loses mood;
// its own state routine runs on meanwhile.
//
// The assembly: students line up in a grid at "/WayPoint/Gym1", the class teachers and the nurse
// in a row at "/WayPoint/Gym2", and the principal at "/WayPoint/Gym0" runs the script with the
// class teacher two numbers below him as master of ceremonies, then sends the whole school to
// free time. The measurement: the nurse closes the queue until she stands at her post; each girl
// changes into the gym suit at her locker, queues at "/WayPoint/nurse4" and is measured at the
// height and the weight stations, one girl at a time, then changes back.
//
// Waits hold characters by number and look them up again afterwards.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/render_types.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

using st = Character::st;
using npc::changeInto;
using npc::closeDoor;
using npc::Arrived;
using npc::findPlace;
using npc::plan;
using npc::setBool;
using npc::standUp;
using npc::trigger;

constexpr float kNeedsToilet = 80.0f;       // urine
constexpr float kRelievedMood = 10.0f;      // emotion
constexpr float kWetMood = 50.0f;           // emotion
constexpr float kOnlookerReach = 10.0f;     // m
constexpr float kWetShock = 2.0f;           // s, frame time
constexpr float kWetShame = 25.0f;          // s, divided by the game speed, then + kWetRest
constexpr float kWetRest = 3.0f;            // s, frame time
constexpr float kSideStep = 0.1f;           // m either way along the own right axis
constexpr float kNoTalk = 20.0f;            // s of talk cool-down after the assembly
constexpr float kClassRow = 1.2f;           // m between the class rows, along +z
constexpr float kClassPlace = 1.5f;         // m between the members of a class, along -x
constexpr float kStaffStep = 0.5f;          // m between the staff places, along +z
constexpr float kPoll = 0.1f;               // s, frame time
constexpr float kStationSpeed = 0.6f;
constexpr float kChange = 5.0f;             // s, divided by the game speed, then + 1 s
constexpr float kReading = 2.0f;            // s, divided by the game speed, then + 1 s
constexpr float kHeavy = 54.0f;             // kg from which the weight is bad news
constexpr float kBaseHeight = 158.0f;       // cm at body scale 1
constexpr float kBaseWeight = 53.0f;        // kg at body scale 1
constexpr int kRemarkOdds = 5000;           // in 10000: an onlooker remarks on the weight
constexpr eng::Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};

constexpr Text kBothHeld{"赶紧出发吧", "赶紧出发吧"};
constexpr Text kRelieved{"すっきり", "I feel so much better"};
constexpr Text kWetGirl{"いやーん", "讨厌啦"};
constexpr Text kWetBoy{"うわー", "讨厌啦"};
constexpr Text kWow{"わお", "wow"};
constexpr Text kWorst{"最悪", "最坏"};

constexpr Text kMcOpens{"全校集会を\n始めます", "开始全校集会。"};
constexpr Text kMcPrincipal{"校長先生から\nお話があります", "校长先生有话要说。"};
constexpr Text kHello1{"みなさん\nこんにちわ", "大家好!"};
constexpr Text kStudentsHello1{"こんにちわ", "hello"};
constexpr Text kNoSpirit{"元気がないな\nもう一度！", "没精神呀，再来一次！"};
constexpr Text kHello2{"みなさん\nこんにちわ！", "大家好！"};
constexpr Text kStudentsHello2{"こんにちわ！", "下午好!"};
constexpr Text kGood{"よろしい", "好!"};
constexpr Text kSpeech{"(校長からの言葉)", "（来自校长的话语）"};
constexpr Text kSpeechEnd{"私からは\n以上です", "我要说的就这些了"};
constexpr Text kMcEnds{"これにて\n全校集会を\n終わります", "到此结束全校集会。"};
constexpr Text kMcBow{"一同礼！", "全体行礼!"};
constexpr Text kMcDismiss{"解散！", "解散！"};

constexpr Text kToLocker{"身体測定だから\nロッカーに行きます", "因为要进行身体测量，\n所以我要去储物柜那儿。"};
constexpr Text kTowel{"バスタオルにチェンジ", "I changed to bath towel"};
constexpr Text kGymSuit{"体操着にチェンジ", "I changed to the gym suit"};
constexpr Text kUniform{"制服にチェンジ", "I changed to uniform"};
constexpr Text kTaller{"背伸びたかな？", "长高了吗？"};
constexpr Text kBadGirl{"やばい", "不妙"};
constexpr Text kBadOnlooker{"やばい", "糟糕！"};
constexpr Text kNext{"次", "下一个!"};
constexpr Text kNurseOpens{"身体測定\nはじめるわよ", "要开始身体测量了哦。"};
constexpr std::string_view kSilence = "・・・";

eng::Random& rng(Character& c) { return c.world().random(); }

void toFreeTime(Character& c) {
  c.state = st::freetime;
  c.newGoalTanomu = true;
}

std::string oneDecimal(float v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.1f", static_cast<double>(v));
  return s;
}

// Wait conditions: each looks its character up again by number, and a character that has gone
// ends the wait.
struct ArrivedOrRelieved {
  int no;
  bool operator()() const {
    const Character* c = Main::character(no);
    return !c || c->isGoal || c->isGoal2 || c->urine < kNeedsToilet;
  }
};
struct PlaceFreeOrRelieved {
  int no;
  bool operator()() const {
    const Character* c = Main::character(no);
    return !c || c->isDead || c->urine < kNeedsToilet || Main::Toilet01 == -1 || Main::Toilet02 == -1;
  }
};
struct WeightStationFree {
  bool operator()() const { return Main::mesure2 == -1; }
};

// ---- the toilet --------------------------------------------------------------------------------

// Takes a free place for `c` and makes it the goal; false while both are held.
bool takeToiletPlace(Character& c) {
  if (Main::Toilet01 == -1) {
    Main::Toilet01 = c.no;
    c.goal = Main::Toilet01Pos;
    return true;
  }
  if (Main::Toilet02 == -1) {
    Main::Toilet02 = c.no;
    c.goal = Main::Toilet02Pos;
    return true;
  }
  return false;
}

// Whether `c` may be fetched to look at a wetting: the dead, the gone, the player under the
// player's own control and the characters busy with an emergency stay where they are.
bool canLookOn(const Character& c) {
  return c.type < 50 && !npc::keptFromCalls(c, c.state);
}

// ---- the assembly ------------------------------------------------------------------------------

// Every student whose object exists, for the script's lines to the whole school.
template <class Each>
void forEachStudent(Each each) {
  for (int n = 0; n < Main::castSize(); ++n)
    if (Character* s = Main::character(n); s && s->type == 0) each(*s);
}

// The master of ceremonies of principal `no`, none when missing or dead.
Character* masterOfCeremonies(int no) {
  Character* mc = Main::character(no - 2);
  return mc && !mc->isDead ? mc : nullptr;
}

void mcSays(int principal, const Text& line) {
  if (Character* mc = masterOfCeremonies(principal)) mc->showTalkText(shown(line));
}

eng::Routine assemblyScript(int no) {
  const auto pause = [](float s) { return eng::seconds(s / Main::speed4); };
  co_await pause(10.0f);
  mcSays(no, kMcOpens);
  co_await pause(3.0f);
  mcSays(no, kMcPrincipal);
  co_await pause(3.0f);
  if (Character* p = Main::character(no)) p->showTalkText(shown(kHello1));
  if (Character* mc = masterOfCeremonies(no)) mc->showTalkText("");
  co_await pause(2.0f);
  forEachStudent([](Character& s) {
    trigger(s, "Greet");
    s.showTalkText(shown(kStudentsHello1));
  });
  co_await pause(7.0f);
  if (Character* p = Main::character(no)) p->showTalkText(shown(kNoSpirit));
  co_await pause(3.0f);
  if (Character* p = Main::character(no)) p->showTalkText(shown(kHello2));
  co_await pause(1.0f);
  forEachStudent([](Character& s) {
    trigger(s, "Greet2");
    s.showTalkText(shown(kStudentsHello2));
  });
  co_await pause(5.0f);
  if (Character* p = Main::character(no)) p->showTalkText(shown(kGood));
  co_await pause(3.0f);
  forEachStudent([](Character& s) { s.showTalkText(""); });
  co_await pause(3.0f);
  if (Character* p = Main::character(no)) p->showTalkText(shown(kSpeech));
  co_await pause(13.0f);
  if (Character* p = Main::character(no)) p->showTalkText(shown(kSpeechEnd));
  co_await pause(3.0f);
  mcSays(no, kMcEnds);
  co_await pause(3.0f);
  mcSays(no, kMcBow);
  co_await pause(1.0f);
  forEachStudent([](Character& s) {
    if (!s.anim) return;
    trigger(s, "Greet");
    s.showTalkText("");
  });
  co_await pause(5.0f);
  mcSays(no, kMcDismiss);
  co_await pause(3.0f);
  // The principal's own new goal stops this routine in the middle of the loop; the step runs to
  // its end all the same, so everybody after him is dismissed too.
  for (int n = 0; n < Main::castSize(); ++n) {
    Character* c = Main::character(n);
    if (!c || c->type > 39) continue;
    c->timer2 = kNoTalk;
    c->newGoal0(st::freetime, nullptr);
  }
}

// ---- the measurement ---------------------------------------------------------------------------

// A station whose holder died, left or is no longer being measured is free again.
void freeStaleStation(int& station) {
  if (station < 0) return;
  const Character* holder = Main::character(station);
  if (!holder || holder->isDead || holder->isExit || holder->state != st::physicalMeasure) station = -1;
}

// Frees the stations a girl holds when her routine ends, however it ends: a girl killed or sent
// away at a station must not stall the queue.
struct StationGuard {
  int no;
  explicit StationGuard(int no0) : no(no0) {}
  StationGuard(const StationGuard&) = delete;
  StationGuard& operator=(const StationGuard&) = delete;
  ~StationGuard() {
    if (Main::mesure1 == no) Main::mesure1 = -1;
    if (Main::mesure2 == no) Main::mesure2 = -1;
  }
};

void nurseSays(std::string_view line) {
  if (Character* n = Main::character(Main::nurseNo)) n->showTalkText(line);
}

// Each student standing at its goal but `except`: `each` on it.
template <class Each>
void forEachStudentAtGoal(int except, Each each) {
  forEachStudent([&](Character& s) {
    if (s.no != except && s.isGoal) each(s);
  });
}

eng::Routine girlMeasured(int no) {
  StationGuard guard{no};
  Character* c = Main::character(no);
  if (!c) co_return;
  eng::World& w = c->world();
  const std::string lockerPath = npc::changingLockerPath(no, 0);
  eng::Ref<eng::SceneObject> locker = findPlace(w, lockerPath);
  eng::Ref<eng::SceneObject> door;
  if (eng::SceneObject* l = locker.get()) door = l->find("door");
  const eng::Ref<eng::SceneObject> queue = c->nurse4;
  const eng::Ref<eng::SceneObject> height = c->nurse2;
  const eng::Ref<eng::SceneObject> weight = c->nurse3;

  c->speed = rng(*c).range(1.0f, 2.5f);
  c->showTalkText(shown(kToLocker));
  co_await npc::toChangingLocker(no, locker, door, true);
  if (!(c = Main::character(no))) co_return;
  changeInto(*c, 4, kTowel);
  co_await eng::seconds(kChange / Main::speed4 + 1.0f);
  if (!(c = Main::character(no))) co_return;
  changeInto(*c, 5, kGymSuit);
  closeDoor(door.get());

  if (eng::SceneObject* q = queue.get()) {
    c->goal = {};
    c->goalPos = q->position();
    plan(*c);
    co_await eng::until(Arrived{no});
    if (!(c = Main::character(no))) co_return;
    c->showTalkText("");
    c->object().setPosition(c->goalPos);
    c->personalSpace();
  }
  if (eng::SceneObject* h = height.get()) c->LookAtNow(h);

  for (;;) {
    if (Character* n = Main::character(Main::nurseNo); n && n->state != st::physicalMeasure)
      n->newGoal0(st::physicalMeasure, nullptr);
    freeStaleStation(Main::mesure1);
    freeStaleStation(Main::mesure2);
    if (Main::mesure1 == -1) break;
    co_await eng::seconds(kPoll);
  }
  if (!(c = Main::character(no))) co_return;
  Main::mesure1 = no;
  c->speed = kStationSpeed;
  if (eng::SceneObject* h = height.get()) {
    c->goal = {};
    c->goalPos = h->position();
    plan(*c);
    co_await eng::until(Arrived{no});
    if (!(c = Main::character(no))) co_return;
  }
  c->showTalkText(shown(kTaller));
  forEachStudentAtGoal(no, [](Character& s) { s.showTalkText(""); });
  if (Character* n = Main::character(Main::nurseNo)) n->showTalkText("");
  if (eng::SceneObject* h = height.get()) c->object().setPositionAndRotation(h->position(), h->rotation());
  co_await eng::seconds(kChange / Main::speed4 + 1.0f);
  if (!(c = Main::character(no))) co_return;
  const std::string cm = oneDecimal((c->height - 1.0f) * kBaseHeight + kBaseHeight);
  nurseSays((Main::English ? "身高" : "身長") + cm + "cm");
  co_await eng::seconds(kReading / Main::speed4 + 1.0f);

  co_await eng::until(WeightStationFree{});
  if (!(c = Main::character(no))) co_return;
  Main::mesure2 = no;
  c->speed = kStationSpeed;
  if (eng::SceneObject* wt = weight.get()) {
    c->goal = {};
    c->goalPos = wt->position();
    plan(*c);
    co_await eng::until(Arrived{no});
    if (!(c = Main::character(no))) co_return;
  }
  c->showTalkText(kSilence);
  if (eng::SceneObject* wt = weight.get()) c->object().setPositionAndRotation(wt->position(), wt->rotation());
  co_await eng::seconds(kChange / Main::speed4 + 1.0f);
  if (!(c = Main::character(no))) co_return;
  const float kg = (c->height - 1.0f) * kBaseWeight + kBaseWeight;
  nurseSays("体重" + oneDecimal(kg) + "kg");
  if (kg >= kHeavy) {
    c->showTalkText(shown(kBadGirl));
    trigger(*c, "Sad");
    forEachStudentAtGoal(no, [](Character& s) {
      if (rng(s).range(0, 10000) < kRemarkOdds) s.showTalkText(shown(kBadOnlooker));
    });
  }
  co_await eng::seconds(kReading / Main::speed4 + 1.0f);

  if (!(c = Main::character(no))) co_return;
  nurseSays(shown(kNext));
  // Only the own hold is given up: a station the poll has passed on belongs to the next girl.
  if (Main::mesure1 == no) Main::mesure1 = -1;
  if (Main::mesure2 == no) Main::mesure2 = -1;
  c->showTalkText("");
  c->speed = 2.0f;
  co_await npc::toChangingLocker(no, locker, door, true);
  if (!(c = Main::character(no))) co_return;
  changeInto(*c, 4, kTowel);
  co_await eng::seconds(kChange / Main::speed4 + 1.0f);
  if (!(c = Main::character(no))) co_return;
  c->setSchoolUniform();
  changeInto(*c, c->cosNo, kUniform);
  closeDoor(door.get());
  toFreeTime(*c);
}

// The nurse closes the stations nobody holds while she walks to her post and opens them there; a
// girl on a station keeps it, so a nurse called back in the middle of a measurement lets nobody
// step forward before that girl is done.
void closeStation(int& station) {
  freeStaleStation(station);
  if (station < 0) station = -2;
}
void openStation(int& station) {
  if (station == -2) station = -1;
}

eng::Routine nurseAtMeasurement(int no) {
  closeStation(Main::mesure1);
  closeStation(Main::mesure2);
  Character* c = Main::character(no);
  if (!c) co_return;
  if (eng::SceneObject* post = c->nurse.get()) {
    c->goal = {};
    c->goalPos = post->position();
    plan(*c);
    c->speed = 2.5f;
    co_await eng::until(Arrived{no});
    if (!(c = Main::character(no))) co_return;
    c->object().setPosition(c->goalPos);
  }
  c->showTalkText(shown(kNurseOpens));
  c->LookAtNow(Main::playerNo);
  openStation(Main::mesure1);
  openStation(Main::mesure2);
  for (;;) {
    co_await eng::seconds(kPoll);
    if (!(c = Main::character(no))) co_return;
    if (Main::mesure1 >= 0) c->LookAtNow(Main::mesure1);
    else if (Main::mesure2 >= 0) c->LookAtNow(Main::mesure2);
  }
}

}  // namespace

// ---- state 18: the toilet ------------------------------------------------------------------------

eng::Routine Character::stateGotoToilet() {
  if (urine < kNeedsToilet) {
    toFreeTime(*this);
    co_return;
  }
  co_await eng::seconds(rng(*this).range(2.0f, 3.0f) / Main::speed4);
  standUp(*this);
  isGoal = false;
  isGoal2 = false;
  co_await eng::until(ArrivedOrRelieved{no});
  if (urine < kNeedsToilet) {
    toFreeTime(*this);
    co_return;
  }
  personalSpace();
  if (Main::Toilet01 != -1 && Main::Toilet02 != -1) showTalkText(shown(kBothHeld));
  for (;;) {
    if (isDead) co_return;
    if (takeToiletPlace(*this)) break;
    if (urine < kNeedsToilet) {
      toFreeTime(*this);
      co_return;
    }
    co_await eng::until(PlaceFreeOrRelieved{no});
  }

  const eng::Ref<eng::SceneObject> place = goal;
  goalBias = eng::Vec3(0.0f);
  if (place) {
    plan(*this);
    co_await eng::until(Arrived{no});
  }
  if (urine < kNeedsToilet) {
    toFreeTime(*this);
    co_return;
  }
  showTalkText("");
  if (eng::Animator* a = anim.get()) a->setFloat("speed", 0.0f);
  if (eng::SceneObject* at = place.get()) object().setPositionAndRotation(at->position(), at->rotation());
  setBool(*this, "SitDown", true);
  isSitdown = true;
  co_await eng::seconds(rng(*this).range(6.0f, 12.0f) / Main::speed4);

  std::string relieved(1, '-');
  relieved += std::to_string(std::lround(urine));
  pointText(relieved, eng::kWhite);
  urine = 0.0f;
  standUp(*this);
  showTalkText(shown(kRelieved));
  emotion += kRelievedMood;
  goal = toilet03;
  if (toilet03) {
    plan(*this);
    co_await eng::until(Arrived{no});
    if (eng::SceneObject* at = toilet03.get()) object().setRotation(at->rotation());
  }
  eng::SceneObject& self = object();
  self.setPosition(self.position() + rng(*this).range(-kSideStep, kSideStep) * self.right());
  personalSpace();
  co_await eng::seconds(rng(*this).range(3.0f, 4.0f) / Main::speed4);
  toFreeTime(*this);
}

// ---- wetting, beside the current routine -------------------------------------------------------

eng::Routine Character::statePee() {
  showTalkText(shown(sex == 0 ? kWetGirl : kWetBoy));
  setBool(*this, "APPREHENDED", true);
  wait = true;
  co_await eng::seconds(kWetShock);

  // The tears bounce on their own; the shame below does not wait for them.
  start(EmotionMarkMoving("Namida", -1), "EmotionMarkMoving");
  const eng::SceneObject* hip = playerHipmaster.get();
  world().resources().instantiate("Urine", hip ? hip->position() : object().position(), object().rotation());
  urine = 0.0f;
  const eng::Vec3 here = object().position();
  for (int n = 0; n < Main::castSize(); ++n) {
    Character* c = Main::character(n);
    if (!c || c == this || !canLookOn(*c) || !c->lookable(no, kOnlookerReach)) continue;
    // The talk ends first: ending it later would put back the state it interrupted.
    if (c->isCommunicate) c->stopTaklingEachOther();
    c->state = st::Call;
    c->goal = {};
    c->reportNo = no;
    c->goalPos = here;
    c->goalNo = -1;
    c->newGoal();
    if ((c = Main::character(n))) c->showTalkText(shown(kWow));
  }

  co_await eng::seconds(kWetShame / Main::speed4 + kWetRest);
  wait = false;
  setBool(*this, "APPREHENDED", false);
  showTalkText(shown(kWorst));
  emotion -= kWetMood;
  pointText("-50情感", kBlue);
}

// ---- state 30: the assembly ----------------------------------------------------------------------

eng::Routine Character::stateAllSchoolMeetings() {
  if (type == 2 || type >= 40) {
    toFreeTime(*this);
    co_return;
  }
  if (type != 0 && type != 1 && type != 3 && type != 4) co_return;
  eng::World& w = world();
  const char* pointPath = type == 0 ? "/WayPoint/Gym1" : type == 3 ? "/WayPoint/Gym0" : "/WayPoint/Gym2";
  const eng::Ref<eng::SceneObject> point = findPlace(w, pointPath);
  const eng::SceneObject* at = point.get();
  if (at) {
    // The places are laid out in world axes; the rows only take the point's facing.
    eng::Vec3 spot = at->position();
    if (type == 0) spot += eng::Vec3(-kClassPlace * static_cast<float>(no % 8), 0.0f, kClassRow * static_cast<float>(no / 8));
    else if (type != 3) spot += eng::Vec3(0.0f, 0.0f, kStaffStep * static_cast<float>(no % 10));
    goal = {};
    goalPos = spot;
    if (type == 3) goal = point;
    plan(*this);
    speed = type == 1 ? 2.5f : type == 3 ? 1.0f : rng(*this).range(1.5f, 2.5f);
    co_await eng::until(Arrived{no});
    if (const eng::SceneObject* p = point.get()) object().setPositionAndRotation(spot, p->rotation());
  }
  if (type == 3) co_await assemblyScript(no);
}

// ---- state 31: the physical measurement ----------------------------------------------------------

eng::Routine Character::statePhysicalMeasure() {
  if (sex == 1 || type > 4) {
    toFreeTime(*this);
    co_return;
  }
  if (type == 4) co_await nurseAtMeasurement(no);
  else if (type == 0) co_await girlMeasured(no);
}

}  // namespace game
