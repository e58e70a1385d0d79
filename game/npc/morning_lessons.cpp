// The school morning and the lessons: the walk to the shoe lockers with the bag (stateGotoGate),
// the way to the seat or the staff-room chair with the greeting (stateGotoSchool), and the class
// room (stateGotoClassRoom): students sit at their reserved chairs and greet their teacher, who
// opens the lesson at the "Teacher" place and alternates between the blackboard and the class;
// the principal wanders and the nurse keeps her post. The lesson ends through the dispatcher's
// inline states.
//
// Waits hold other characters and scene objects by number and handle and look them up again
// afterwards; the routine itself dies with its character.
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"
#include "game/world/chair.h"

namespace game {

namespace {

using st = Character::st;
using npc::closeDoor;
using npc::Arrived;
using npc::findPlace;
using npc::Reached;
using npc::setBool;
using npc::trigger;
using npc::isStaff;
using npc::openShoeDoor;
using npc::shoeDoorPath;
using npc::showsMoving;
using npc::standUp;
using npc::standPoint;
using npc::takeBagBack;

constexpr Text kNoBag{"カバンが無い！", "我的包不见了！"};
constexpr Text kShoesStudent{"上履きにチェンジ", "我换了鞋子"};
constexpr Text kShoesStaff{"上履きにチェンジ", "换成拖鞋"};
constexpr Text kMorningPrincipal{"おはようございます\n校長先生", "早上好，校长先生。"};
constexpr Text kMorningStaff{"おはようございます。", "Good morning"};
constexpr Text kMorningStudent{"おはよう", "Good morning"};
constexpr Text kClassStarts{"授業が始まる", "My class starts soon."};
constexpr Text kOpenLesson{"授業を始めます", "开始上课。"};
constexpr Text kYesPlease{"お願いします", "Yes,please."};
constexpr Text kUnderstand{"わかりましたか？", "Do you understand?"};
constexpr Text kMoveGirl{"どいてよ", "让开呀!!"};
constexpr Text kMoveBoy{"どけよ", "让开呀!!"};
constexpr std::string_view kSilence = "....";

constexpr float kShoeChange = 10.0f;       // s, divided by the game speed
constexpr float kShoeChangeRest = 0.5f;    // s, not divided
constexpr float kWalkRetry = 3.0f;         // s, divided, then + 1 s
constexpr float kGreetRest = 3.0f;         // s, divided
constexpr float kPrincipalRetry = 10.0f;   // s, divided
constexpr float kPrincipalRest = 5.0f;     // s, divided, then + 2 s
constexpr float kBoardStep = 0.4f;         // m
constexpr float kChairLift = 0.05f;        // m
constexpr float kPlayerAtSeat = 2.0f;      // m
constexpr eng::Vec3 kBagOnDesk{0.39f, 0.055f, 0.0018f};
constexpr eng::Vec3 kBagOnDeskTurn{0.0f, 90.0f, 0.0f};

eng::Random& rng(Character& c) { return c.world().random(); }

void show(eng::SceneObject* prop) {
  if (prop && !prop->activeSelf()) prop->setActive(true);
}

// Wait conditions: each looks its character up again by number, and a character that has gone
// ends the wait.
struct OutOfAnimation {
  int no;
  std::string_view name;
  bool operator()() const {
    return !showsMoving(no, name);
  }
};
struct TalkOver {
  int no;
  bool operator()() const {
    const Character* c = Main::character(no);
    return !c || !c->isCommunicate;
  }
};
struct LessonOpen {
  int cls;
  bool operator()() const { return Main::startStudy[static_cast<size_t>(cls - 1)]; }
};
// A chair is another's while its holder is there to sit on it: a holder whose slot has gone, who
// died or who left holds nothing any more.
bool heldByAnother(const chair& seat, int no) {
  if (seat.reserveNo == -1 || seat.reserveNo == no) return false;
  const Character* holder = Main::character(seat.reserveNo);
  return holder && !holder->isDead && !holder->isExit;
}
struct ChairFree {
  int no;
  eng::Ref<chair> seat;
  bool operator()() const {
    const chair* c = seat.get();
    return !c || !heldByAnother(*c, no);
  }
};

bool lessonOpen(int cls) { return cls >= 1 && cls <= Main::classMax && Main::startStudy[static_cast<size_t>(cls - 1)]; }

// The school bag goes from the torso or the hand onto the own desk.
void bagOntoDesk(Character& c) {
  eng::SceneObject* desk = c.myDesk.get();
  if (!desk) return;
  const auto put = [desk](eng::Ref<eng::SceneObject>& slot, int& item) {
    eng::SceneObject* bag = slot.get();
    if (!bag || bag->name() != "bag") return;
    bag->setParent(desk, true);
    bag->setLocalPosition(kBagOnDesk);
    bag->setLocalEulerAngles(kBagOnDeskTurn);
    slot.reset();
    item = -1;
  };
  put(c.holdItem2, c.isItemHave2);
  put(c.holdItem, c.isItemHave);
}

// The staff-room chair of class teacher `no`, by its place after the first teacher.
std::string staffRoomChair(int no) {
  const int k = no - Main::TeacherStartNo;
  return k == 0 ? std::string("/School/TeacherRoom/Chair") : "/School/TeacherRoom/Chair (" + std::to_string(k) + ")";
}

// Where state 12 walks to, by role; none for a character without a seat.
eng::SceneObject* morningSeat(Character& c) {
  eng::World& w = c.world();
  switch (c.type) {
    case 0: return c.getMyDesk(c.no);
    case 1:
      if (c.no < Main::TeacherStartNo || c.no >= Main::TeacherStartNo + Main::classMax) return nullptr;
      return findPlace(w, staffRoomChair(c.no));
    case 2: return findPlace(w, "/School/shopChair");
    case 3: return findPlace(w, "/School/TeacherRoom/Chair (6)");
    case 4: return findPlace(w, "/WayPoint/nurse");
    default: return nullptr;
  }
}

eng::SceneObject& topmost(eng::SceneObject& o) {
  eng::SceneObject* top = &o;
  while (top->parent()) top = top->parent();
  return *top;
}

// The principal walks between free-time spots, sitting a while at a chair; only a new goal ends
// the round.
eng::Routine principalRounds(int no) {
  for (;;) {
    Character* c = Main::character(no);
    if (!c) co_return;
    c->getFreeTimeGoal();
    c->calcPath();
    standUp(*c);
    c->isGoal = false;
    c->isGoal2 = false;
    co_await eng::until(Arrived{no});
    c = Main::character(no);
    if (!c) co_return;
    if (!c->isGoal) {
      co_await eng::seconds(kPrincipalRetry / Main::speed4);
      continue;
    }
    eng::SceneObject* at = c->goal.get();
    if (at && at->name().find("Chair") != std::string::npos) {
      c->object().setPositionAndRotation(at->position(), at->rotation());
      setBool(*c, "SitDown", true);
      c->isSitdown = true;
      co_await eng::seconds(kPrincipalRest / Main::speed4 + 2.0f);
      co_await eng::seconds(kPrincipalRest / Main::speed4 + 2.0f);
    } else {
      co_await eng::seconds(kPrincipalRest / Main::speed4 + 2.0f);
    }
  }
}

// A class teacher at the "Teacher" place opens the lesson of its class and turns between the
// blackboard and the class until a new goal comes.
eng::Routine teachLesson(int no, int cls) {
  Character* c = Main::character(no);
  if (!c) co_return;
  c->showTalkText(shown(kOpenLesson));
  show(c->ob2.get());
  Main::startStudy[static_cast<size_t>(cls - 1)] = true;
  if (cls == 1) {
    Character* player = Main::character(Main::playerNo);
    const eng::SceneObject* seat = c->getMyDesk(Main::playerNo);
    if (player && seat && eng::distance(player->object().position(), seat->position()) <= kPlayerAtSeat) {
      trigger(*player, "Greet");
      player->showTalkText(shown(kYesPlease));
    }
  }
  co_await eng::seconds(kGreetRest / Main::speed4 + 2.0f);
  for (;;) {
    c = Main::character(no);
    if (!c) co_return;
    eng::SceneObject& self = c->object();
    self.rotate(eng::kUp, 180.0f);
    self.translate(self.forward() * kBoardStep);
    setBool(*c, "BlackBoard", true);
    if (rng(*c).range(0, 10000) <= 4999) {
      c->showTalkText(kSilence);
    } else {
      const int line = rng(*c).range(0, static_cast<int>(Character::teach.size()));
      c->showTalkText(Main::English ? Character::teach[static_cast<size_t>(line)]
                                    : Character::teachJ[static_cast<size_t>(line)]);
    }
    co_await eng::seconds(static_cast<float>(rng(*c).range(7, 15)) / Main::speed4 + 2.0f);

    c = Main::character(no);
    if (!c) co_return;
    eng::SceneObject& back = c->object();
    setBool(*c, "BlackBoard", false);
    back.translate(-back.forward() * kBoardStep);
    back.rotate(eng::kUp, 180.0f);
    c->showTalkText(shown(kUnderstand));
    co_await eng::seconds(static_cast<float>(rng(*c).range(7, 15)) / Main::speed4 + 2.0f);
  }
}

void sitOn(Character& c, eng::SceneObject& seat, bool lift, int oddsOfFirstPose) {
  if (rng(c).range(0, 10000) < oddsOfFirstPose) setBool(c, "SitDown", true);
  else setBool(c, "SitDown2", true);
  c.isSitdown = true;
  c.object().setPositionAndRotation(seat.position() + eng::Vec3(0.0f, lift ? kChairLift : 0.0f, 0.0f), seat.rotation());
}

// A student at its class-room seat: takes the chair (or complains about its holder), waits for
// the lesson to open and greets the teacher, then sits down again.
eng::Routine takeSeat(int no, eng::Ref<eng::SceneObject> goal) {
  Character* c = Main::character(no);
  eng::SceneObject* at = goal.get();
  if (!c || !at) co_return;
  bagOntoDesk(*c);
  eng::Ref<eng::SceneObject> seatObj = &topmost(*at);
  eng::Ref<chair> seat = seatObj->getComponent<chair>();
  c->lastSittingChair = seat;
  if (chair* ch = seat.get()) {
    if (!heldByAnother(*ch, no)) {
      ch->hold(no);
      sitOn(*c, *seatObj, true, 7000);
      c->NormalFace();
    } else {
      c->personalSpace();
      c->showTalkText(shown(c->sex == 1 ? kMoveBoy : kMoveGirl));
      c->LookAtNow(ch->reserveNo);
    }
  }

  const int cls = Character::getMyClassNo(no);
  if (lessonOpen(cls)) co_return;
  co_await eng::until(LessonOpen{cls});
  c = Main::character(no);
  at = goal.get();
  if (!c) co_return;
  if (at) c->object().setRotation(at->rotation());
  const int teacher = c->GetNearestTeacher();
  if (teacher < 0) co_return;
  c->LookAtTarget(teacher);
  // Only the seat is given up for the greeting: the chair itself stays still where it stands.
  if (chair* ch = seat.get(); ch && ch->reserveNo == no) ch->reserveNo = -1;
  standUp(*c);
  co_await eng::until(OutOfAnimation{no, "SitDown"});
  c = Main::character(no);
  if (!c) co_return;
  c->LookAtNow(teacher);
  trigger(*c, "Greet");
  c->showTalkText(shown(kYesPlease));
  show(c->ob1.get());
  co_await eng::until(OutOfAnimation{no, "Greet"});
  co_await eng::until(ChairFree{no, seat});
  c = Main::character(no);
  if (!c || !seatObj) co_return;
  if (chair* ch = seat.get()) ch->hold(no);
  sitOn(*c, *seatObj, false, 6000);
}

}  // namespace

// ---- state 7: to the shoe lockers --------------------------------------------------------------

eng::Routine Character::stateGotoGate() {
  if (type >= 40) {
    state = st::freetime;
    newGoalTanomu = true;
    co_return;
  }
  const bool student = type == 0 && !IsPlayer();
  if (student && !myBag) showTalkText(shown(kNoBag));
  takeBagBack(*this);

  const bool staff = isStaff(type);
  goal = {};
  eng::Ref<eng::SceneObject> door;
  bool walks = true;
  if (type == 2) {
    if (eng::SceneObject* at = findPlace(world(), "/School/shopChair")) goalPos = at->position();
    else walks = false;
  } else {
    door = findPlace(world(), shoeDoorPath(*this));
    // Without its door the character changes its shoes where it stands.
    if (eng::SceneObject* d = door.get()) goalPos = standPoint(*d);
    else walks = false;
  }

  if (walks) {
    calcPath();
    standUp(*this);
    isGoal = false;
    isGoal2 = false;
    co_await eng::until(Arrived{no});
    personalSpace();
  }

  if (type == 2) {
    state = st::gotoSchool;
    newGoalTanomu = true;
    co_return;
  }
  if (eng::SceneObject* at = door.get()) {
    LookAtNow(at);
    openShoeDoor(at, npc::shoeDoorNumber(no), staff);
  }
  co_await eng::seconds(kShoeChange / Main::speed4 + kShoeChangeRest);
  closeDoor(door.get());
  showTalkText(shown(staff ? kShoesStaff : kShoesStudent));
  shoes = 1;
  state = st::gotoSchool;
  newGoalTanomu = true;
}

// ---- state 12: to the seat, the greeting ---------------------------------------------------------

eng::Routine Character::stateGotoSchool() {
  if (type >= 40) {
    state = st::freetime;
    newGoalTanomu = true;
    co_return;
  }
  state = st::gotoSchool;
  goal = morningSeat(*this);
  // Without a seat there is nothing to walk to or sit on: free time once any talk is over.
  if (!goal) {
    state = st::freetime;
    co_await eng::until(TalkOver{no});
    newGoalTanomu = true;
    co_return;
  }
  calcPath();
  isGoal = false;
  isGoal2 = false;
  while (!isGoal) {
    co_await eng::until(Arrived{no});
    if (isGoal) break;
    co_await eng::seconds(kWalkRetry / Main::speed4 + 1.0f);
    calcPath();
    isGoal = false;
    isGoal2 = false;
  }

  if (type == 3) {
    for (int i = 0; i < Main::castSize(); ++i) {
      Character* t = Main::character(i);
      if (!t || t->isDead || t->type != 1 || !t->isGoal) continue;
      trigger(*t, "Greet");
      t->showTalkText(shown(kMorningPrincipal));
    }
  }
  if (type == 0) bagOntoDesk(*this);

  const int n = GetNearest();
  if (n >= 0) {
    LookAtNow(n);
    LookAtMe(n);
    std::string_view greet = "Greet";
    if (type == 0) {
      showTalkText(shown(kMorningStudent));
      if (rng(*this).range(0, 10000) < 5000) greet = "Greet2";
    } else {
      showTalkText(shown(kMorningStaff));
    }
    trigger(*this, greet);
    co_await eng::until(OutOfAnimation{no, greet});
    state = st::freetime;
    co_await eng::seconds(kGreetRest / Main::speed4);
  }

  state = st::freetime;
  if (eng::SceneObject* at = goal.get()) {
    object().setPositionAndRotation(at->position(), at->rotation());
    setBool(*this, "SitDown", true);
    co_await eng::until(OutOfAnimation{no, "SitDown"});
    co_await eng::seconds(rng(*this).range(3.0f, 6.0f) / Main::speed4);
  }
  co_await eng::until(TalkOver{no});
  newGoalTanomu = true;
}

// ---- state 11: the class room --------------------------------------------------------------------

eng::Routine Character::stateGotoClassRoom() {
  stackPoint = 0;
  if (type == 4) {
    state = st::freetime;
    newGoalTanomu = true;
    co_return;
  }
  if (type == 3) {
    co_await principalRounds(no);
    co_return;
  }

  if (type == 0) emotion -= 10.0f;
  if (type == 0 || type == 1) showTalkText(shown(kClassStarts));
  standUp(*this);
  isGoal = false;
  isGoal2 = false;
  co_await eng::until(Arrived{no});
  if (isGoal2) {
    calcPath();
    isGoal = false;
    isGoal2 = false;
    co_await eng::until(Arrived{no});
    if (isGoal2) {
      state = st::freetime;
      newGoalTanomu = true;
      co_return;
    }
  }

  showTalkText("");
  eng::Ref<eng::SceneObject> at = goal;
  if (eng::SceneObject* g = at.get()) {
    object().setRotation(g->rotation());
    const int cls = getMyClassNo(no);
    if (type == 1 && g->name() == "Teacher" && cls >= 1 && cls <= Main::classMax && !lessonOpen(cls)) {
      co_await teachLesson(no, cls);
      co_return;
    }
    if (type == 0 && g->name().find("Chair") != std::string::npos) co_await takeSeat(no, at);
  }
  co_await eng::seconds(kGreetRest / Main::speed4);
  showTalkText("");
}

}  // namespace game
