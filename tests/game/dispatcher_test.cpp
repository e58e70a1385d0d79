// The dispatcher on a hand-built cast: which routine each state gets, the speed and the rules of
// the pass, the talk stack, the end of a talk and the lesson check.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/world/chair.h"
#include "tests/game/game_fixture.h"
#include "tests/game/nav_school_fixture.h"

namespace {

using game::Call;
using game::Character;
using game::Main;
using st = Character::st;

// Sets a character's fields by hand, starts the pass through newGoal, newGoal0 or
// stateCheckUpdate, and reads back the state, the name of the running routine and the recorded
// calls. Tests that look straight after the call rely on the pass running inside it; those about
// waiting or ending routines step the world themselves. SetUp ties characters 0 to 7 to seats of
// the same number, while other() adds characters behind them that have no seat. A pass that is
// still waiting shows as "eventSystem" in runningRoutineNames, and routineOf then gives an empty
// name.
class Dispatcher : public game::testing::GameFixture {
 protected:
  static void SetUpTestSuite() { game::registerComponents(); }

  void SetUp() override {
    spawnCast(8);  // 0..7 students; 2 is the player
    for (int no = 0; no < 8; ++no) {
      Character& c = ch(no);
      c.no = no;
      c.goalNo = -1;
      // The stack gets its full size up front because its entries are reached by index; a
      // character added later needs the same, which other() repeats.
      c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
      seats.push_back(&world.createObject("seat" + std::to_string(no)));
      // The seats stand 10 apart from x = 100, so seat 5 is at x = 150. A character near its own
      // seat is therefore never near a neighbour's.
      seats.back()->setPosition(eng::Vec3(100.0f + 10.0f * static_cast<float>(no), 0.0f, 0.0f));
      // The position in studentChair is the student's number, so the chairs must be added in the
      // order of the cast.
      Main::studentChair.emplace_back(seats.back());
    }
  }

  Character& ch(int no) { return *Main::character(no); }
  // The new character goes to the end of the cast and its number is that last index: the first one
  // added after SetUp gets 8. The number must match the index, since ch() and the call log both
  // look characters up by it.
  Character& other(int type, int sex = 0) {
    Character& c = spawn(type, sex);
    c.no = Main::castSize() - 1;
    c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
    c.goalNo = -1;
    return c;
  }
  static std::string routineOf(const Character& c) { return std::string(c.routine.name()); }

  std::vector<eng::SceneObject*> seats;
};

TEST_F(Dispatcher, RoutineTableByStateAndKind) {
  struct Case {
    int state;
    int type;
    std::string_view routine;  // empty: none
    bool plansPath;  // by the pass, or by the routine's first step
  };
  const Case cases[] = {
      {st::freetime, 0, "stateFreeTime", false},      {st::gotoGate, 0, "stateGotoGate", false},
      {st::gotoGate2, 0, "stateGotoGate2", false},
      // A girl in her uniform has nothing to change back: the locker hands her on to the gate.
      {st::gotoLocker2, 0, "stateGotoGate2", false},
      {st::gotoClassRoom, 0, "stateGotoClassRoom", true}, {st::gotoSchool, 2, "stateGotoSchool", true},
      {st::afterSchool, 0, "stateAfterSchool", true}, {st::actToilet, 0, "stateGotoToilet", true},
      {st::FollowMe, 0, "stateFollowMe", true},       {st::Call, 0, "stateCall", true},
      {st::home, 0, "stateHome", false},              {st::home2, 0, "stateHome2", false},
      {st::zombie, 0, "stateZombie", false},          {st::zombie2, 0, "stateZombie2", false},
      // Without its gathering point the ball game walks around where the player stands.
      {st::toTennisClub, 0, "stateTennisClub", true},
      {st::gotoAccident, 0, "", false},               {st::gotoCapture, 0, "", false},
      {st::gotoAccident, 1, "stateGotoAccident", true}, {st::gotoCapture, 45, "stateGotoCapture", true},
      {st::waitShop, 0, "", false},                   {st::talking, 1, "", false},
      {st::waitShop2, 45, "", false},                 {st::sakura, 0, "", false},
      {st::idle, 0, "", false},                       {77, 0, "", false},
      {st::freetime, 50, "", false},                  {st::gotoClassRoom, 50, "", false},
      {st::zombie, 50, "stateZombie", false},         {st::zombie2, 54, "stateZombie2", false},
  };
  // The shop clerk's seat: the morning walks there, planning its walk in its first step.
  world.createObject("shopChair", &world.createObject("School"));
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.state) + " type " + std::to_string(k.type));
    Character& c = other(k.type);
    c.state = k.state;
    c.urine = k.state == st::actToilet ? 90.0f : 0.0f;  // the toilet visit needs a full bladder
    if (k.state == st::FollowMe) c.goalNo = 0;  // a follower without a leader goes back to free time
    // Staff told of a body and of no culprit attend it; told of nothing they go back to free time.
    if (k.state == st::gotoAccident) c.murderNo = -1, c.deadNo = 0;
    // Counting before and after the pass leaves only the plans this newGoal made for this
    // character.
    const int planned = calls.count(Call::calcPath, c.no);
    c.newGoal();
    EXPECT_EQ(routineOf(c), k.routine);
    // The home routines plan their first walk in their own first step.
    const int ownPlans = k.state == st::home || k.state == st::home2 ? 1 : 0;
    // For the two home states the count rises by one and ownPlans takes it off again, so their
    // rows say false although a walk is planned. In the other rows the difference is the pass's
    // own plan, or that of the routine's first step.
    EXPECT_EQ(calls.count(Call::calcPath, c.no) - planned - ownPlans, k.plansPath ? 1 : 0);
  }
}

TEST_F(Dispatcher, AStateWithoutRoutineWritesTheDebugLine) {
  eng::LogCapture log;
  log.silence(true);
  Character& c = ch(5);
  c.state = st::waitShop;
  c.newGoal();
  // The text is matched as it is written, with no space between the club number and "type".
  EXPECT_TRUE(log.contains("#5 statewaitShop clubNo=0type=0 no=5"));
  EXPECT_TRUE(c.runningRoutineNames().empty());
}

TEST_F(Dispatcher, MinusOneBecomesFreeTime) {
  Character& c = ch(5);
  c.state = -1;
  c.newGoal();
  EXPECT_EQ(c.state, st::freetime);
  EXPECT_EQ(routineOf(c), "stateFreeTime");
}

TEST_F(Dispatcher, SpeedByStateKindAndPosture) {
  struct Case {
    std::string_view name;
    int state, type, sex;
    bool crouch;
    float lo, hi;  // the base times every factor, before U(0.9, 1.2)
  };
  // The bounds leave out the random factor, which the checks below add. The crouching boy has 4.0
  // * 1.1 * 0.5 = 2.2 and so may get 1.98 to 2.64; free time has a random base as well and may get
  // 0.54 to 1.68.
  const Case cases[] = {
      {"crouching boy to class", st::gotoClassRoom, 0, 1, true, 4.0f * 1.1f * 0.5f, 4.0f * 1.1f * 0.5f},
      {"teacher to class", st::gotoClassRoom, 1, 0, false, 4.2f, 4.2f},
      {"nurse to class", st::gotoClassRoom, 4, 0, false, 1.0f, 1.0f},
      {"armed police chasing", st::gotoCapture, 45, 0, false, 1.5f, 1.5f},
      {"teacher chasing", st::gotoCapture, 1, 0, false, 4.0f, 4.0f},
      {"zombie", st::zombie2, 54, 0, false, 0.7f, 0.7f},
      {"free time", st::freetime, 0, 0, false, 0.6f, 1.4f},
      {"gate", st::gotoGate, 0, 0, false, 1.2f, 2.0f},
      {"toilet", st::actToilet, 0, 0, false, 2.0f, 2.0f},
      {"unlisted", st::waitShop, 0, 0, false, 1.0f, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Character& c = other(k.type, k.sex);
    c.isCrouch = k.crouch;
    c.state = k.state;
    c.urine = k.state == st::actToilet ? 90.0f : 0.0f;
    c.newGoal();
    EXPECT_GE(c.speed, k.lo * 0.9f - 1e-4f);
    EXPECT_LE(c.speed, k.hi * 1.2f + 1e-4f);
  }
}

TEST_F(Dispatcher, RefusedForTheDeadTheGoneAndThePlayerWithoutAuto) {
  ch(3).isDead = true;
  ch(4).isExit = true;
  // Each of the three is refused for a different reason: 2 is the player while Auto is off, 3 is
  // dead and 4 has left.
  for (int no : {2, 3, 4}) {
    SCOPED_TRACE(no);
    Character& c = ch(no);
    c.state = st::freetime;
    c.newGoal0(st::gotoClassRoom, seats[0]);
    EXPECT_EQ(c.state, st::freetime);
    EXPECT_FALSE(c.goal);
    EXPECT_TRUE(c.runningRoutineNames().empty());
    // The refusal must come before newGoal is reached. An unchanged state alone would not show
    // that, since a pass could run and leave free time as it was.
    EXPECT_EQ(calls.count(Call::newGoal, no), 0);
  }
  // With Auto on, the same player is accepted, so the refusal above hangs on this flag and not on
  // the number.
  Main::Auto = true;
  ch(2).newGoal0(st::gotoClassRoom, seats[2]);
  EXPECT_EQ(routineOf(ch(2)), "stateGotoClassRoom");
}

TEST_F(Dispatcher, NewGoal0IsIgnoredWhileFleeingOrAttendingAndStoresOtherwise) {
  for (int s : {st::escape, st::gotoAccident, st::gotoCapture}) {
    Character& c = ch(5);
    c.state = s;
    c.newGoal0(st::gotoClassRoom, seats[5]);
    EXPECT_EQ(c.state, s);
  }
  Character& c = ch(6);
  // A character as target is set first to show that an object as goal replaces it: goalNo must
  // fall from 4 back to -1.
  c.goalNo = 4;
  c.newGoal0(st::gotoClassRoom, seats[6]);
  EXPECT_EQ(c.state, st::gotoClassRoom);
  EXPECT_EQ(c.goal.get(), seats[6]);
  EXPECT_EQ(c.goalNo, -1);
  EXPECT_EQ(routineOf(c), "stateGotoClassRoom");
}

TEST_F(Dispatcher, InactiveObjectLosesItsRoutinesAndGetsNoDispatcher) {
  Character& c = ch(5);
  c.state = st::freetime;
  c.newGoal();
  // Without a running routine here, the empty list at the end would prove nothing.
  ASSERT_FALSE(c.runningRoutineNames().empty());
  c.object().setActive(false);
  c.newGoal();
  EXPECT_TRUE(c.runningRoutineNames().empty());
}

TEST_F(Dispatcher, TalkingCharacterSentToClassGoesBackToTheSavedState) {
  Character& a = ch(5);
  Character& b = ch(6);
  // Both sides are put into the same talk: free time is saved on the stack first, then the state
  // becomes talking and each holds the other's number. The push has to come before the change of
  // state, or talking itself would be saved.
  for (auto [self, partner] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    self->state = st::freetime;
    self->pushTalk();
    self->state = st::talking;
    self->isCommunicate = true;
    self->talkingNo = partner->no;
  }
  // The request goes to one of the two but ends the talk for both. The class room asked for does
  // not survive: the saved free time comes back over it, and that is the state whose routine
  // starts.
  a.newGoal0(st::gotoClassRoom, seats[5]);
  for (Character* c : {&a, &b}) {
    EXPECT_FALSE(c->isCommunicate);
    EXPECT_EQ(c->talkingNo, -1);
    EXPECT_EQ(c->stackPoint, 0);
    EXPECT_EQ(c->state, st::freetime);
  }
  EXPECT_EQ(routineOf(a), "stateFreeTime");
}

TEST_F(Dispatcher, TalkStackStaysInItsBounds) {
  Character& c = ch(5);
  // Popping an empty stack must leave the pointer at 0 and not take it below the first entry.
  c.popTalk();
  EXPECT_EQ(c.stackPoint, 0);
  // A push writes at the pointer and then raises it, up to 79. Push 78 puts 178 in entry 78 and
  // moves the pointer to 79; from push 79 on, each one overwrites entry 79, so the last value, 100
  // + 89 = 189, is what stays there.
  for (int i = 0; i < 90; ++i) {
    c.state = 100 + i;
    c.pushTalk();
  }
  EXPECT_EQ(c.stackPoint, 79);
  EXPECT_EQ(c.stateStack[79].state, 189);
  EXPECT_EQ(c.stateStack[78].state, 178);

  // For the player a push and a pop bring the pointer back to 0, but the state stays talking: the
  // saved free time is not given back.
  Character& p = ch(2);
  p.state = st::freetime;
  p.pushTalk();
  p.state = st::talking;
  p.popTalk();
  EXPECT_EQ(p.stackPoint, 0);
  EXPECT_EQ(p.state, st::talking);
}

TEST_F(Dispatcher, PassFreesStaleCafeChairsAndTheOwnSeat) {
  // Adds a chair to the cafe's list that is reserved for the given number, whether or not a
  // character has that number.
  const auto cafeSeat = [&](int holder) {
    eng::SceneObject& o = world.createObject("cafeChair");
    game::chair& c = o.addComponent<game::chair>();
    c.reserveNo = holder;
    main->CafeChair.emplace_back(&o);
    return &c;
  };
  ch(3).cafeState = 2;  // still a customer
  game::chair* stale = cafeSeat(4);
  game::chair* kept = cafeSeat(3);
  // The cast has only 8 characters, so 65 belongs to nobody. The pass has to free such a chair
  // without looking its holder up in the cast.
  game::chair* pastTheCast = cafeSeat(65);
  game::chair* own = cafeSeat(5);
  // This chair is not in the cafe's list. The pass can reach it only through lastSittingChair,
  // which makes it a check of its own beside the cafe chairs.
  game::chair& desk = world.createObject("deskChair").addComponent<game::chair>();
  desk.reserveNo = 5;
  Character& c = ch(5);
  // The character whose pass runs counts as a customer until the pass resets it, and still its own
  // cafe chair is freed, while the chair of customer 3 stays reserved.
  c.cafeState = 3;
  c.cafeTargeted = 7;
  c.cafeOrder = "Cola";
  c.lastSittingChair = &desk;
  c.state = st::freetime;
  c.newGoal();
  EXPECT_EQ(stale->reserveNo, -1);
  EXPECT_EQ(kept->reserveNo, 3);
  EXPECT_EQ(pastTheCast->reserveNo, -1);
  EXPECT_EQ(own->reserveNo, -1);
  EXPECT_EQ(desk.reserveNo, -1);
  EXPECT_EQ(c.cafeState, 0);
  EXPECT_EQ(c.cafeTargeted, -1);
  EXPECT_TRUE(c.cafeOrder.empty());
}

TEST_F(Dispatcher, PassTakesTheCharacterOffItsSkisVehicleAndParent) {
  Character& c = ch(5);
  Character& lover = ch(6);
  eng::SceneObject& bike = world.createObject("bike");
  c.object().setParent(&bike);
  lover.object().setParent(&bike);
  c.isSki = true;
  c.isMobile = true;
  c.mobileNo = 0;
  // The lover shares the ride: through this number the pass also takes character 6 off the bike
  // and releases its freeze.
  c.lover = 6;
  lover.freeze = true;
  // The player's link points at character 5. The pass of 5 must clear it too, or the player would
  // go on holding someone who has moved away.
  ch(2).isStraddle = 5;
  c.wait = true;
  c.state = st::freetime;
  c.newGoal();
  EXPECT_EQ(c.object().parent(), nullptr);
  EXPECT_EQ(lover.object().parent(), nullptr);
  EXPECT_FALSE(lover.freeze);
  EXPECT_FALSE(c.isSki);
  EXPECT_FALSE(c.isMobile);
  EXPECT_EQ(c.mobileNo, -1);
  EXPECT_EQ(ch(2).isStraddle, -1);
  EXPECT_FALSE(c.wait);
}

TEST_F(Dispatcher, ClubPhysicalEducationAndLockerRules) {
  struct Case {
    std::string_view name;
    int state, clubNo, sex, cosNo, taikuNo;
    int expected;
    std::string_view routine;
  };
  // A pass may rewrite the state before it picks a routine, so each row gives the state after the
  // rules. The karate girl ends the lessons in costume 0 and is sent to the locker; in costume 11
  // she goes straight to the club. In the tennis row with taikuNo 2 the swimming club wins over
  // the girl's own club.
  const Case cases[] = {
      {"karate boy in costume 1", st::finStudyAll, 4, 1, 1, 0, st::freetime, "stateFreeTime"},
      {"karate girl in uniform", st::finStudyAll, 4, 0, 0, 0, st::gotoLocker, ""},
      {"karate girl in kit", st::finStudyAll, 4, 0, 11, 0, st::toKarateClub, "statekarateClub"},
      {"game club in any costume", st::finStudyAll, 3, 0, 7, 0, st::toGameClub, "stateGameClub"},
      {"tennis girl in 3 with swimming PE", st::finStudyAll, 1, 0, 3, 2, st::toSwimmingClub, "stateSwimmingClub"},
      {"tennis boy in kit", st::finStudyAll, 1, 1, 2, 0, st::toTennisClub, "stateTennisClub"},
      {"basketball boy in uniform", st::finStudyAll, 5, 1, 0, 0, st::gotoLocker, ""},
      {"no club", st::finStudyAll, 0, 1, 2, 0, st::freetime, "stateFreeTime"},
      {"PE 3 keeps the locker", st::gotoLocker, 0, 0, 5, 3, st::gotoLocker, ""},
      {"PE karate boy in uniform", st::gotoLocker, 0, 1, 0, 4, st::toKarateClub, "statekarateClub"},
      {"leaving boy in 1", st::gotoGate2, 0, 1, 1, 0, st::gotoLocker2, ""},
      {"leaving boy in 2", st::gotoGate2, 0, 1, 2, 0, st::gotoGate2, ""},
      {"leaving girl in 7", st::gotoGate2, 0, 0, 7, 0, st::gotoGate2, ""},
      {"leaving girl in the towel", st::gotoGate2, 0, 0, 4, 0, st::gotoLocker2, ""},
  };
  eng::LogCapture quiet;
  quiet.silence(true);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Character& c = other(0, k.sex);  // no seat of its own: nobody waits
    c.clubNo = k.clubNo;
    c.cosNo = k.cosNo;
    c.taikuNo = k.taikuNo;
    c.state = k.state;
    c.newGoal();
    EXPECT_EQ(c.state, k.expected);
    // An empty name here means that the routine is not checked, unlike in the routine table above,
    // where it means that none may run.
    if (!k.routine.empty()) {
      EXPECT_EQ(routineOf(c), k.routine);
    }
  }
}

TEST_F(Dispatcher, EndOfALessonGivesMarksOnlyAtTheOwnSeat) {
  world.resources().add("point", R"({"name": "point", "components": [{"type": "TextMesh"}, {"type": "point"}]})");
  Character& near = ch(5);
  Character& far = ch(6);
  // The two distances lie on either side of the limit for being at the seat: 1.5 counts and brings
  // 5 points, 2.5 does not. Both students still go on to free time.
  near.object().setPosition(seats[5]->position() + eng::Vec3(1.5f, 0.0f, 0.0f));
  far.object().setPosition(seats[6]->position() + eng::Vec3(2.5f, 0.0f, 0.0f));
  // The teacher has no seat in the students' list. It gets its own closing words and no marks.
  Character& teacher = other(1);
  for (Character* c : {&near, &far, &teacher}) {
    c->inteli = 10.0f;
    c->state = st::finStudy;
    c->newGoal();
    EXPECT_EQ(c->state, st::freetime);
    EXPECT_EQ(routineOf(*c), "stateFreeTime");
  }
  EXPECT_EQ(near.inteli, 15.0f);
  EXPECT_EQ(near.preTalkText, "終わったあ");
  EXPECT_EQ(far.inteli, 10.0f);
  EXPECT_EQ(teacher.inteli, 10.0f);
  EXPECT_EQ(teacher.preTalkText, "今日はここまで");
}

TEST_F(Dispatcher, LastLessonWaitsOnlyForAStudentAtItsSeat) {
  Character& near = ch(5);
  near.object().setPosition(seats[5]->position());
  near.inteli = 0.0f;
  near.state = st::finStudyAll;
  near.newGoal();
  EXPECT_EQ(near.inteli, 5.0f);
  EXPECT_EQ(near.preTalkText, "全部終わったあ！");
  // A student at its seat stays in this state with only the waiting pass running; the one below,
  // never moved to its seat, goes straight on to free time.
  EXPECT_EQ(near.state, st::finStudyAll);
  EXPECT_EQ(near.runningRoutineNames(), (std::vector<std::string_view>{"eventSystem"}));

  Character& far = ch(6);
  far.state = st::finStudyAll;
  far.newGoal();
  EXPECT_EQ(routineOf(far), "stateFreeTime");
}

TEST_F(Dispatcher, ChainedPassRunsInTheSameCall) {
  Character& maid = other(Character::NaokoType);
  maid.state = st::freetime;
  maid.newGoal();
  // The state set by the first pass starts a second one inside the same newGoal, so no frame has
  // to run before these checks.
  EXPECT_EQ(maid.state, st::cafeMaid);
  EXPECT_EQ(routineOf(maid), "stateCafeMaid");

  Character& c = ch(5);
  c.state = st::gotoShop;
  c.newGoal();
  EXPECT_EQ(c.state, st::freetime);
  EXPECT_EQ(routineOf(c), "stateFreeTime");
  // The list must hold the new routine alone: a chained pass may leave neither the pass before it
  // nor an older routine running.
  EXPECT_EQ(c.runningRoutineNames(), (std::vector<std::string_view>{"stateFreeTime"}));

  // A routine that ends without asking leaves the character in its state without a routine.
  Character& d = ch(6);
  d.state = st::gotoClassRoom;
  d.goal = seats[6];
  d.newGoal();
  ASSERT_EQ(routineOf(d), "stateGotoClassRoom");
  // Marks the arrival by hand, since nothing walks the character to its seat here.
  d.isGoal = true;
  // Only the routines move on: the frame's own steps stay out of this fixture. The class room
  // ends 3 s after the arrival.
  for (int no = 0; no < Main::castSize(); ++no) ch(no).setEnabled(false);
  // At 1/60 s a frame, 190 frames are about 3.17 s, just past the 3 s the class room lasts after
  // the arrival.
  world.run(190);
  EXPECT_EQ(d.state, st::gotoClassRoom);
  EXPECT_TRUE(d.runningRoutineNames().empty());
}

TEST_F(Dispatcher, LessonCheckSendsFreeTimeToClassInTheFirstHalfHour) {
  eng::SceneObject& school = world.createObject("School");
  eng::SceneObject& staffRoom = world.createObject("TeacherRoom", &school);
  std::vector<eng::SceneObject*> staff;
  for (int k = 0; k <= 6; ++k)
    staff.push_back(&world.createObject(k == 0 ? "Chair" : "Chair (" + std::to_string(k) + ")", &staffRoom));
  eng::SceneObject& shopChair = world.createObject("shopChair", &school);
  eng::SceneObject& wayPoint = world.createObject("WayPoint");
  eng::SceneObject& nurseRoom = world.createObject("nurse", &wayPoint);
  // The lesson check picks staff goals by cast number, so the cast must reach past the students
  // into the numbers of the staff. The added characters then get their index as number, as in
  // SetUp.
  spawnCast(Main::TeacherStartNo + 10);
  for (int no = 8; no < Main::castSize(); ++no) ch(no).no = no;
  ch(48).type = 1;
  ch(50).type = 1;
  ch(54).type = 2;
  // The principal's chair goes by number: a principal's own routine would go wandering at once.
  ch(55).type = 1;
  ch(56).type = 4;

  struct Clock {
    float at;
    bool lesson;
  };
  // Times are seconds of the day, and the lesson window is the first 1800 s of an hour with its
  // end left out: 28800 (8:00) and 30599 are in, 30600 (8:30) is out. The hours 8 to 11, 13 and 14
  // have lessons; 12 and 15 have none.
  const Clock clocks[] = {{28799.0f, false}, {28800.0f, true},  {30599.0f, true},  {30600.0f, false},
                          {32400.0f, true},  {36000.0f, true},  {39600.0f, true},  {41400.0f, false},
                          {43200.0f, false}, {46800.0f, true},  {50400.0f, true},  {52199.0f, true},
                          {52200.0f, false}, {54000.0f, false}};
  for (const Clock& k : clocks) {
    SCOPED_TRACE(k.at);
    main->datetime = k.at;
    Character& c = ch(5);
    // The same character serves every time, so the state and goal of the round before must be
    // wiped first.
    c.state = st::freetime;
    c.goal = {};
    c.stateCheckUpdate();
    EXPECT_EQ(c.state, k.lesson ? st::gotoClassRoom : st::freetime);
  }

  main->datetime = 28800.0f;
  eng::SceneObject* kept = &world.createObject("kept");
  struct Goal {
    int no;
    eng::SceneObject* expected;
  };
  // The staff chairs follow the number counted from 48: 48 takes chair 0, 50 chair 2 and 53 chair
  // 5. Number 54 takes the shop chair instead, so 55 gets chair 6. The nurse goes to her room, and
  // 57 has no place of its own and keeps the goal it had.
  const Goal goals[] = {{5, seats[5]},      {48, staff[0]},   {50, staff[2]},       {53, staff[5]},
                        {54, &shopChair},   {55, staff[6]},   {56, &nurseRoom},     {57, kept}};
  for (const Goal& g : goals) {
    SCOPED_TRACE(g.no);
    Character& c = ch(g.no);
    c.state = st::freetime;
    c.goal = kept;
    // A target left over from free time must be cleared even for 57, whose goal object stays the
    // same.
    c.goalNo = 3;
    c.stateCheckUpdate();
    EXPECT_EQ(askedState(c), st::gotoClassRoom);  // the nurse goes on to free time at once
    ASSERT_TRUE(c.goal);
    EXPECT_EQ(c.goal->path(), g.expected->path());
    EXPECT_EQ(c.goalNo, -1);
  }

  // The clock still stands at 28800, inside a lesson, so it is the state alone that keeps these
  // from being sent to class.
  for (int s : {st::gotoGate, st::home}) {
    Character& c = ch(6);
    c.state = s;
    c.stateCheckUpdate();
    EXPECT_EQ(c.state, s);
  }
  // Type 40 is in free time during a lesson and is still left alone: the check depends on the kind
  // of character too.
  Character& crowd = other(40);
  crowd.state = st::freetime;
  crowd.stateCheckUpdate();
  EXPECT_EQ(crowd.state, st::freetime);
}

TEST_F(Dispatcher, FrozenCharacterWaitsWithoutRepeatingTheReset) {
  // With the characters' own frame steps off, only the routines move on, so nothing else can
  // change the fields checked here.
  for (int no = 0; no < Main::castSize(); ++no) ch(no).setEnabled(false);
  Character& c = ch(5);
  c.freeze = true;
  c.cafeState = 2;
  c.state = st::freetime;
  c.newGoal();
  // The reset runs at once inside newGoal, even for a frozen character; only the start of the
  // state's routine is held back.
  EXPECT_EQ(c.cafeState, 0);
  EXPECT_EQ(c.runningRoutineNames(), (std::vector<std::string_view>{"eventSystem"}));
  c.cafeState = 2;  // set while frozen: the reset is not run again
  world.run(3);
  EXPECT_EQ(routineOf(c), "");
  c.freeze = false;
  world.step();
  // A value of 0 would mean that the pass had started over after the freeze instead of going on
  // from where it waited.
  EXPECT_EQ(c.cafeState, 2);
  EXPECT_EQ(routineOf(c), "stateFreeTime");
}

TEST_F(Dispatcher, ThePauseOfTheGameHoldsTheRoutines) {
  for (int no = 0; no < Main::castSize(); ++no) ch(no).setEnabled(false);
  Character& c = ch(5);
  // The freeze only parks the pass in its wait. It is lifted again before any frame runs, so from
  // then on the pause alone holds the routine back.
  c.freeze = true;
  c.state = st::freetime;
  c.newGoal();
  c.freeze = false;
  Main::pause = true;
  world.run(5);
  // The game's flag must have reached the world by now, which is what stops the waiting pass.
  EXPECT_TRUE(world.paused());
  EXPECT_EQ(routineOf(c), "");
  Main::pause = false;
  world.step();
  EXPECT_EQ(routineOf(c), "stateFreeTime");
}

// The path bias on the school's mesh: a reachable point around the character, by the state the
// pass found before a talk's end gave back the saved one.
using DispatcherOnTheMesh = game::testing::NavSchool;

TEST_F(DispatcherOnTheMesh, PathBiasByState) {
  struct Case {
    std::string_view name;
    int state;
    int goalNo;
    float r;  // 0: no bias
  };
  // The states with a club, a chase or someone to follow spread out by up to 1.5, the toilet by
  // only 0.3. Free time has a bias of 1.0 only when goalNo names a character, and none otherwise.
  const Case cases[] = {
      {"capture", st::gotoCapture, -1, 1.5f},   {"tennis", st::toTennisClub, -1, 1.5f},
      {"swimming", st::toSwimmingClub, -1, 1.5f}, {"follow", st::FollowMe, 1, 1.5f},
      {"call", st::Call, -1, 1.5f},              {"game club", st::toGameClub, -1, 1.5f},
      {"karate", st::toKarateClub, -1, 1.5f},    {"basketball", st::toBaskeClub, -1, 1.5f},
      {"toilet", st::actToilet, -1, 0.3f},
      {"free time toward a character", st::freetime, 1, 1.0f},
      {"free time", st::freetime, -1, 0.0f},     {"class room", st::gotoClassRoom, -1, 0.0f},
  };
  eng::LogCapture quiet;
  quiet.silence(true);
  const eng::Vec3 at = floorAt("/WayPoint/way");
  // 0 to 2 stand aside: 1 is the character free time walks toward, 2 the player.
  for (int i = 0; i < 3; ++i) make(at + eng::Vec3(3.0f, 0.0f, static_cast<float>(i)));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Every case gets a new character at the same spot, numbered after the three made above, so no
    // bias from an earlier case can be left in it.
    Character& c = make(at, 1);
    c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
    c.state = k.state;
    c.goalNo = k.goalNo;
    c.urine = k.state == st::actToilet ? 90.0f : 0.0f;  // else the visit ends in its first step
    c.newGoal();
    const float d = glm::length(c.goalBias);
    if (k.r == 0.0f) {
      EXPECT_EQ(d, 0.0f);
    } else {
      EXPECT_GT(d, 0.0f);
      // The bound allows 0.5 beyond the radius: a toilet bias may be up to 0.8 long, a club's up
      // to 2.0. Together with the check above it shows that there is a bias and that it stays near
      // the character, not its exact length.
      EXPECT_LE(d, k.r + 0.5f);
    }
  }
}

}  // namespace
