// The morning and the class room on a hand-built cast whose own frames are off: the walks end
// when a test says so (isGoal, isGoal2), and only the routines and their waits run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/world/chair.h"
#include "tests/game/game_fixture.h"

namespace {

using game::Call;
using game::Character;
using game::Main;
using st = Character::st;

// The frame length that runFor divides by to turn seconds into a count of frames, so 10.6 s
// becomes 636 frames.
constexpr float kFrame = 1.0f / 60.0f;

// One looping state without transitions: the tests read only the parameters the routines set, so
// no change of state can disturb them.
constexpr const char* kController = R"({
  "parameters": [{"name": "SitDown", "type": "bool"}, {"name": "SitDown2", "type": "bool"},
                 {"name": "BlackBoard", "type": "bool"}, {"name": "APPREHENDED", "type": "bool"},
                 {"name": "Greet", "type": "trigger"}, {"name": "Greet2", "type": "trigger"}],
  "states": [{"name": "idle", "length": 1.0, "loop": true}]
})";

// Two rotations turn alike.
void expectSameTurn(eng::Quat a, eng::Vec3 euler) {
  // A quaternion and its negative are the same rotation, hence the absolute value. The dot product
  // is the cosine of half the angle between the two, so the bound lets through about half a
  // degree.
  EXPECT_GT(std::abs(glm::dot(a, eng::euler(euler))), 1.0f - 1e-5f);
}

// Compares axis by axis. The default of 1 mm still tells apart places that differ by 1 cm, as two
// of the open doors below do; pass a smaller tolerance for offsets of a few millimetres.
void expectNear(eng::Vec3 a, eng::Vec3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Base of the seat and lesson fixtures. A test gives a goal with newGoal0, raises isGoal (arrived)
// or isGoal2 (the walk gave out) by hand, then steps the world so that the routine goes on from
// its wait.
class Morning : public game::testing::GameFixture {
 protected:
  static void SetUpTestSuite() { game::registerComponents(); }

  void SetUp() override {
    // At speed 1 a wait such as 10 / speed4 lasts its plain number of seconds. It is set before
    // each test because the shoe test changes it.
    Main::speed4 = 1.0f;
    spawnRoutineCast(Main::TeacherStartNo + 9);  // 0..56; 2 is the player
    // The tests rely on these numbers: 48 and up are the class teachers, 55 is the principal and
    // 56 the nurse.
    giveStaffRoles();
  }

  // The object at `path`, made with every missing parent on the way.
  eng::SceneObject& place(const std::string& path) { return game::testing::objectAtPath(world, path); }

  // A head within reach of the nearest-character queries.
  void giveHead(Character& c) { c.playerHead = &world.createObject("head", &c.object()); }

  // Rounds to the nearest frame: a quotient that falls just under a whole number in float would
  // lose a frame if it were cut off, and several checks sit only a few frames from the end of a
  // wait.
  void runFor(float seconds) { world.run(static_cast<int>(std::lround(seconds / kFrame))); }
  static std::string routineOf(const Character& c) { return std::string(c.routine.name()); }
  // Gives false for a character without an animator too, so an expected false proves something
  // only after giveAnimator.
  static bool boolOf(const Character& c, std::string_view name) { return c.anim && c.anim->getBool(name); }
  void giveAnimator(Character& c) {
    eng::Animator& a = c.object().addComponent<eng::Animator>();
    a.setController(eng::AnimatorController::parse(kController, "test", "character"));
    c.anim = &a;
  }
};

// Lockers count from 0 and doors from 1: locker 1, door 3 is "/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker
// (1)/door3".
std::string doorPath(int locker, int d) {
  return "/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker (" + std::to_string(locker) + ")/door" + std::to_string(d);
}

TEST_F(Morning, EachSchoolPersonOpensItsOwnShoeLockerDoor) {
  struct Case {
    std::string_view who;
    int no;
    int locker, d;
    eng::Vec3 open;
    std::string_view said;
  };
  // The rows fit one rule: a student's locker is no / 8, the staff share locker 8, and the door is
  // no % 8 + 1. Student 13 gets locker 1, door 6; teacher 50 gets door 3 and the nurse, 56, starts
  // again at door 1. Door 3 opens to z 0.48 for the student but 0.47 for the teacher.
  const Case cases[] = {
      {"student 10, class 2", 10, 1, 3, {-0.13f, 0.0f, 0.48f}, "我换了鞋子"},
      {"teacher 50", 50, 8, 3, {-0.13f, 0.0f, 0.47f}, "换成拖鞋"},
      {"student 0", 0, 0, 1, {0.5f, 0.0f, -0.1f}, "我换了鞋子"},
      {"student 13", 13, 1, 6, {0.203f, 0.0f, 0.196f}, "我换了鞋子"},
      {"student 47, class 6", 47, 5, 8, {-0.414f, 0.0f, 0.8f}, "我换了鞋子"},
      {"principal", 55, 8, 8, {-0.414f, 0.0f, 0.8f}, "换成拖鞋"},
      {"nurse", 56, 8, 1, {0.5f, 0.0f, -0.1f}, "换成拖鞋"},
  };
  eng::LogCapture quiet;
  quiet.silence(true);
  // With this flag on the expected lines are the Chinese ones; with it off the other tests expect
  // Japanese.
  Main::English = true;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.who);
    eng::SceneObject& locker = *place(doorPath(k.locker, k.d)).parent();
    // Each locker stands away from the origin and turned, so that a mix-up of local and world
    // space shows: the walk's goal is checked in world space, the door's movement in the locker's.
    locker.setPosition(eng::Vec3(10.0f * static_cast<float>(k.locker), 0.0f, 0.0f));
    locker.setEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
    eng::SceneObject& door = place(doorPath(k.locker, k.d));
    door.setLocalPosition(eng::Vec3(0.0f));
    door.setLocalRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));

    Character& c = ch(k.no);
    c.shoes = 0;
    c.newGoal0(st::gotoGate, nullptr);
    ASSERT_EQ(routineOf(c), "stateGotoGate");
    // newGoal0 runs the routine up to its first wait, so the goal, half a metre in front of the
    // door, is there before any step.
    expectNear(c.goalPos, door.position() + 0.5f * door.forward());
    // Arrival opens the door on the next step, but the shoes count as changed only when the wait
    // is over.
    c.isGoal = true;
    world.step();
    expectNear(door.localPosition(), k.open);
    expectSameTurn(door.localRotation(), eng::Vec3(0.0f, -90.0f, 0.0f));
    EXPECT_EQ(c.shoes, 0);
    // Just past the 10 / 1 + 0.5 = 10.5 s of the change. By then the door must be shut again and
    // the state moved on.
    runFor(10.6f);
    expectNear(door.localPosition(), eng::Vec3(0.0f));
    expectSameTurn(door.localRotation(), eng::Vec3(0.0f));
    EXPECT_EQ(c.shoes, 1);
    EXPECT_EQ(c.preTalkText, k.said);
    EXPECT_NE(c.state, st::gotoGate);
  }
}

// Only the ten seconds scale with the speed; the half second does not. At speed 7 the whole wait
// is about 1.93 s, at 0.5 it is 20.5 s.
TEST_F(Morning, ShoeChangeTakesTenSecondsByTheSpeedAndHalfASecond) {
  struct Case {
    float speed;
    float wait;  // 10 / speed + 0.5
  };
  eng::LogCapture quiet;
  quiet.silence(true);
  for (const Case& k : {Case{1.0f, 10.5f}, Case{7.0f, 10.0f / 7.0f + 0.5f}, Case{0.5f, 20.5f}}) {
    SCOPED_TRACE(k.speed);
    Main::speed4 = k.speed;
    eng::SceneObject& door = place(doorPath(1, 3));
    Character& c = ch(10);
    // All cases share character 10 and the same door, so the shoes of the case before must be
    // taken back.
    c.shoes = 0;
    c.newGoal0(st::gotoGate, nullptr);
    c.isGoal2 = true;  // a walk that gave out still ends at the door
    world.step();
    // The two checks close in on the end of the wait: nothing has changed 0.1 s before it, and
    // everything is done 0.05 s after it.
    runFor(k.wait - 0.1f);
    EXPECT_EQ(c.shoes, 0);
    EXPECT_NE(door.localPosition(), eng::Vec3(0.0f));
    runFor(0.15f);
    EXPECT_EQ(c.shoes, 1);
    EXPECT_EQ(door.localPosition(), eng::Vec3(0.0f));
  }
}

TEST_F(Morning, WithoutItsDoorTheCharacterStillChangesItsShoes) {
  eng::LogCapture quiet;
  quiet.silence(true);
  Character& c = ch(12);
  // Counted before the goal is given, so that a path planned inside newGoal0 would show. No
  // arrival is faked here either: the routine has to reach its wait by itself.
  const int planned = calls.count(Call::calcPath, c.no);
  c.newGoal0(st::gotoGate, nullptr);
  EXPECT_EQ(calls.count(Call::calcPath, c.no), planned);  // nowhere to walk
  runFor(10.6f);
  EXPECT_EQ(c.shoes, 1);
}

// The return happens inside newGoal0, with no step needed. myBag says which object to fetch, so it
// works even when nobody holds the bag.
TEST_F(Morning, TheBagComesBackToItsStudent) {
  struct Case {
    std::string_view where;
    bool inPlayersHand, onPlayersTorso;
  };
  for (const Case& k : {Case{"in the player's hand", true, false}, Case{"on the player's torso", false, true},
                        Case{"nowhere", false, false}}) {
    SCOPED_TRACE(k.where);
    Character& player = ch(Main::playerNo);
    Character& c = ch(5);
    eng::SceneObject& bag = world.createObject("bag");
    c.myBag = &bag;
    // The same student serves all cases and ended the last one with a bag, so its slot is emptied
    // first; -1 goes with an empty slot.
    c.holdItem2.reset();
    c.isItemHave2 = -1;
    // The item number depends on the slot: 214 in the player's hand, 14 on the torso. The student
    // must end with 14 in each case, not with a copy of the hand's number.
    player.holdItem = k.inPlayersHand ? &bag : nullptr;
    player.isItemHave = k.inPlayersHand ? 214 : -1;
    player.holdItem2 = k.onPlayersTorso ? &bag : nullptr;
    player.isItemHave2 = k.onPlayersTorso ? 14 : -1;
    c.newGoal0(st::gotoGate, nullptr);
    EXPECT_EQ(c.holdItem2.get(), &bag);
    EXPECT_EQ(c.isItemHave2, 14);
    EXPECT_FALSE(player.holdItem);
    EXPECT_EQ(player.isItemHave, -1);
    EXPECT_FALSE(player.holdItem2);
    EXPECT_EQ(player.isItemHave2, -1);
  }
}

// The complaint is made inside newGoal0 and does not end the routine: the student still goes to
// change its shoes.
TEST_F(Morning, AStudentWithoutBagSaysSoAndGoesOn) {
  for (bool english : {false, true}) {
    Main::English = english;
    Character& c = ch(english ? 6 : 5);
    c.newGoal0(st::gotoGate, nullptr);
    EXPECT_EQ(c.preTalkText, english ? "我的包不见了！" : "カバンが無い！");
    EXPECT_EQ(routineOf(c), "stateGotoGate");
  }
}

TEST_F(Morning, ExtrasLeaveTheMorningForFreeTimeAtOnce) {
  for (int type : {40, 41, Character::SakuraType}) {
    for (int s : {st::gotoGate, st::gotoSchool}) {
      SCOPED_TRACE(std::to_string(type) + " in " + std::to_string(s));
      Character& c = spawn(type);
      c.no = Main::castSize() - 1;
      c.goalNo = -1;
      c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
      c.setEnabled(false);
      // The state is written directly and newGoal called on it, so the switch to free time is the
      // work of that call alone, without a step.
      c.state = s;
      c.newGoal();
      EXPECT_EQ(c.state, st::freetime);
      // Without the shop's scene point the crowd's shop visit ends at once, standing.
      if (type != 41) {
        EXPECT_EQ(routineOf(c), "stateFreeTime");
      }
    }
  }
}

// A student's seat: the mark under its chair, and its desk.
struct Seat {
  eng::SceneObject* chairObj;
  // Null when seatOf was asked for a seat without the component.
  game::chair* chair;
  // The seat table holds this mark, not the chair object, and the students are sent to it.
  eng::SceneObject* mark;
  eng::SceneObject* desk;
};

class MorningSeats : public Morning {
 protected:
  // Builds the seat of student `no`: for 5 the chair stands at x = 10, its desk at x = 11, and the
  // mark is a child 1.4 m from the chair's origin. A second call for the same number puts a new
  // chair on the same spot and replaces the table entry and the desk.
  Seat seatOf(int no, bool withChair = true) {
    eng::SceneObject& chairObj = world.createObject("Chair");
    chairObj.setPosition(eng::Vec3(2.0f * static_cast<float>(no), 0.0f, 5.0f));
    chairObj.setEulerAngles(eng::Vec3(0.0f, -90.0f, 0.0f));
    game::chair* c = withChair ? &chairObj.addComponent<game::chair>() : nullptr;
    eng::SceneObject& mark = world.createObject("Chair (" + std::to_string(no) + ")", &chairObj);
    mark.setLocalPosition(eng::Vec3(0.0f, 0.0f, 1.4f));
    eng::SceneObject& desk = world.createObject("desk02");
    desk.setPosition(chairObj.position() + eng::Vec3(1.0f, 0.0f, 0.0f));
    // The table may still be shorter than this number; growing it keeps the seats already entered.
    if (Main::studentChair.size() <= static_cast<size_t>(no)) Main::studentChair.resize(static_cast<size_t>(no) + 1);
    Main::studentChair[static_cast<size_t>(no)] = &mark;
    ch(no).myDesk = &desk;
    return {&chairObj, c, &mark, &desk};
  }
};

TEST_F(MorningSeats, TheStudentWalksToItsSeatPutsTheBagOnTheDeskAndSits) {
  Character& c = ch(5);
  giveAnimator(c);
  const Seat s = seatOf(5);
  eng::SceneObject& bag = world.createObject("bag");
  c.holdItem2 = &bag;
  c.isItemHave2 = 14;
  c.newGoal0(st::gotoSchool, nullptr);
  ASSERT_EQ(routineOf(c), "stateGotoSchool");
  EXPECT_EQ(c.goal.get(), s.mark);

  // A walk that gives out is planned again after 3 / speed4 + 1 s, as often as it takes.
  for (int retry = 1; retry <= 2; ++retry) {
    // Counted anew in each round, since the round before added a path.
    const int planned = calls.count(Call::calcPath, c.no);
    c.isGoal2 = true;
    // At speed 1 the wait is 3 + 1 = 4 s: no new path by 3.9 s, exactly one by 4.05 s. The new
    // plan also lowers isGoal2, so the next round can raise it again.
    runFor(3.9f);
    EXPECT_EQ(calls.count(Call::calcPath, c.no), planned);
    runFor(0.15f);
    EXPECT_EQ(calls.count(Call::calcPath, c.no), planned + 1);
    EXPECT_FALSE(c.isGoal2);
  }
  c.isGoal = true;
  world.step();
  EXPECT_EQ(bag.parent(), s.desk);
  // The default tolerance of 1 mm would hardly notice the 0.0018 of the last axis, so this one is
  // tighter.
  expectNear(bag.localPosition(), eng::Vec3(0.39f, 0.055f, 0.0018f), 1e-5f);
  expectSameTurn(bag.localRotation(), eng::Vec3(0.0f, 90.0f, 0.0f));
  EXPECT_FALSE(c.holdItem2);
  EXPECT_EQ(c.isItemHave2, -1);
  // Nobody to greet: it sits at once, on the seat, in free time.
  EXPECT_EQ(c.state, st::freetime);
  expectNear(c.object().position(), s.mark->position());
  EXPECT_TRUE(boolOf(c, "SitDown"));
  // The state is free time already, but the morning routine keeps running while the student sits
  // down: still there after 2.9 s, replaced by 6.1 s.
  runFor(2.9f);
  EXPECT_EQ(routineOf(c), "stateGotoSchool");
  runFor(3.2f);
  EXPECT_EQ(routineOf(c), "stateFreeTime");
}

TEST_F(MorningSeats, TheGreetingGoesToTheNearestAndSeatedStudentsWaitForTheTalk) {
  Character& c = ch(5);
  Character& friend1 = ch(6);
  for (Character* x : {&c, &friend1}) {
    giveAnimator(*x);
    giveHead(*x);
  }
  const Seat s = seatOf(5);
  // One metre from the seat and with a head, the friend can be found as the nearest character.
  friend1.object().setPosition(s.mark->position() + eng::Vec3(0.0f, 0.0f, 1.0f));
  c.object().setPosition(s.mark->position());
  c.newGoal0(st::gotoSchool, nullptr);
  c.isGoal = true;
  // Raised before arrival, the talk holds back only the end of the routine; the greeting and the
  // change of state still come at once.
  c.isCommunicate = true;
  world.step();
  EXPECT_EQ(c.preTalkText, "おはよう");
  EXPECT_EQ(c.state, st::freetime);
  // Without a talk free time has taken over by 6.1 s, as the test above shows, so at 9.1 s only
  // the talk can be holding the routine. One step after it ends, free time starts.
  runFor(3.0f + 6.1f);
  EXPECT_EQ(routineOf(c), "stateGotoSchool");  // still in a talk
  c.isCommunicate = false;
  world.step();
  EXPECT_EQ(routineOf(c), "stateFreeTime");
}

// The greeting lands on the teachers' own records, not on the principal's. 48 has arrived and
// speaks, 49 is still on its way, and 50 has arrived but is dead.
TEST_F(MorningSeats, ThePrincipalGreetsTheClassTeachersThatHaveArrived) {
  place("/School/TeacherRoom/Chair (6)");
  Character& principal = ch(55);
  ch(48).isGoal = true;
  ch(49).isGoal = false;
  ch(50).isGoal = true;
  ch(50).isDead = true;
  principal.newGoal0(st::gotoSchool, nullptr);
  principal.isGoal = true;
  world.step();
  EXPECT_EQ(ch(48).preTalkText, "おはようございます\n校長先生");
  EXPECT_EQ(ch(49).preTalkText, "");
  EXPECT_EQ(ch(50).preTalkText, "");
}

TEST_F(MorningSeats, AMissingSeatGoesStraightToFreeTime) {
  eng::LogCapture quiet;
  quiet.silence(true);
  Character& teacher = ch(49);  // no staff room in this world
  // With no seat to walk to, the routine passes on to free time inside newGoal0, before any step.
  teacher.newGoal0(st::gotoSchool, nullptr);
  EXPECT_EQ(teacher.state, st::freetime);
  EXPECT_EQ(routineOf(teacher), "stateFreeTime");
}

TEST_F(MorningSeats, ClassRoomWalkIsTriedOnceMoreThenGivenUp) {
  Character& nurse = ch(56);
  // Without a goal the nurse goes straight to the free-time routine.
  nurse.newGoal0(st::gotoClassRoom, nullptr);
  EXPECT_EQ(routineOf(nurse), "stateFreeTime");

  const Seat s = seatOf(5);
  Character& c = ch(5);
  // The drop in emotion and the remark both come when the goal is given, not on arrival.
  c.emotion = 20.0f;
  c.newGoal0(st::gotoClassRoom, s.mark);
  EXPECT_EQ(c.emotion, 10.0f);
  EXPECT_EQ(c.preTalkText, "授業が始まる");
  const int planned = calls.count(Call::calcPath, c.no);
  // Unlike the morning walk, the new plan comes on the very next step, without a wait, and only
  // once: the second failure ends in free time.
  c.isGoal2 = true;
  world.step();
  EXPECT_EQ(calls.count(Call::calcPath, c.no), planned + 1);
  EXPECT_EQ(routineOf(c), "stateGotoClassRoom");
  c.isGoal2 = true;
  world.step();
  EXPECT_EQ(c.state, st::freetime);
  EXPECT_EQ(routineOf(c), "stateFreeTime");
}

TEST_F(MorningSeats, AFreeChairIsReservedAndSatOn) {
  const Seat s = seatOf(5);
  Character& c = ch(5);
  giveAnimator(c);
  Main::startStudy[0] = true;  // the lesson is already open: no greeting
  c.newGoal0(st::gotoClassRoom, s.mark);
  c.isGoal = true;
  world.step();
  // A reservation is the sitter's character number, so the checks in these tests compare it with
  // 5.
  EXPECT_EQ(s.chair->reserveNo, 5);
  EXPECT_EQ(c.lastSittingChair.get(), s.chair);
  EXPECT_TRUE(c.isSitdown);
  EXPECT_TRUE(boolOf(c, "SitDown") || boolOf(c, "SitDown2"));
  // The sitter goes to the chair itself, lifted by 5 cm, not to the mark it walked to.
  expectNear(c.object().position(), s.chairObj->position() + eng::Vec3(0.0f, 0.05f, 0.0f));
  runFor(3.1f);
  // The routine is over but the state stays: a seated student remains in class until it gets a new
  // goal.
  EXPECT_EQ(c.state, st::gotoClassRoom);
  EXPECT_TRUE(c.runningRoutineNames().empty());
}

TEST_F(MorningSeats, AChairHeldByAnotherIsComplainedAbout) {
  struct Case {
    int no, sex;
    bool english;
    std::string_view said;
  };
  // The wording goes by the speaker's sex only while the flag is off; with it on, both sexes say
  // the same.
  const Case cases[] = {{5, 1, false, "どけよ"}, {6, 0, false, "どいてよ"}, {7, 1, true, "让开呀!!"}, {4, 0, true, "让开呀!!"}};
  Main::startStudy[0] = true;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.said);
    Main::English = k.english;
    const Seat s = seatOf(k.no);
    // Character 3 is alive and in the cast, so its claim stands: the newcomer complains, the
    // reservation is kept and nobody sits down.
    s.chair->reserveNo = 3;
    Character& c = ch(k.no);
    c.sex = k.sex;
    c.newGoal0(st::gotoClassRoom, s.mark);
    c.isGoal = true;
    world.step();
    EXPECT_EQ(c.preTalkText, k.said);
    EXPECT_EQ(s.chair->reserveNo, 3);
    EXPECT_FALSE(c.isSitdown);
  }
}

TEST_F(MorningSeats, AChairOfTheDeadTheGoneOrAnEmptiedSlotIsFree) {
  Main::startStudy[0] = true;
  ch(3).isDead = true;
  ch(4).isExit = true;
  // 3 is dead, 4 has left, and 90 lies beyond the cast, which ends at 56. None of them can hold a
  // chair, so student 5 takes it over.
  for (int holder : {3, 4, 90}) {
    SCOPED_TRACE(holder);
    const Seat s = seatOf(5);
    s.chair->reserveNo = holder;
    Character& c = ch(5);
    // The case before left the student seated; without this the last check could pass without a
    // new sitting.
    c.isSitdown = false;
    c.newGoal0(st::gotoClassRoom, s.mark);
    c.isGoal = true;
    world.step();
    EXPECT_EQ(s.chair->reserveNo, 5);
    EXPECT_TRUE(c.isSitdown);
  }
}

TEST_F(MorningSeats, StudentsGreetTheTeacherWhenTheLessonOpensAndSitAgain) {
  const Seat s = seatOf(5);
  Character& c = ch(5);
  Character& teacher = ch(48);
  for (Character* x : {&c, &teacher}) {
    giveAnimator(*x);
    // Both need a head and an animator: the student finds the teacher through the
    // nearest-character query.
    giveHead(*x);
  }
  eng::SceneObject& pen = world.createObject("writing_implements01_pen", &c.object());
  pen.setActive(false);
  c.ob1 = &pen;
  teacher.object().setPosition(s.chairObj->position() + eng::Vec3(0.0f, 0.0f, 1.0f));
  // With the lesson closed the student first sits down and then waits for this flag; had it been
  // open on arrival, there would be no greeting.
  Main::startStudy[0] = false;
  c.newGoal0(st::gotoClassRoom, s.mark);
  c.isGoal = true;
  world.step();
  ASSERT_EQ(s.chair->reserveNo, 5);
  runFor(1.0f);
  EXPECT_EQ(routineOf(c), "stateGotoClassRoom");  // waiting for the lesson

  Main::startStudy[0] = true;
  // One step after the lesson opens the student greets, brings out its pen and looks at character
  // 48, the teacher.
  world.step();
  EXPECT_EQ(c.preTalkText, "お願いします");
  EXPECT_TRUE(pen.activeSelf());
  EXPECT_EQ(c.lookTarget, 48);
  // The greeting interrupts the sitting, and a tenth of a second later the student is on the same
  // chair again with its reservation kept.
  runFor(0.1f);
  EXPECT_EQ(s.chair->reserveNo, 5);
  EXPECT_TRUE(c.isSitdown);
  expectNear(c.object().position(), s.chairObj->position());  // without the lift this time
  runFor(3.1f);
  EXPECT_TRUE(c.runningRoutineNames().empty());
  EXPECT_EQ(c.state, st::gotoClassRoom);
}

// Nobody is given a head here, so no teacher is found. The student skips the greeting, keeps its
// chair, and the routine still comes to its end.
TEST_F(MorningSeats, WithoutATeacherInViewTheStudentsStayAsTheyAre) {
  const Seat s = seatOf(5);
  Character& c = ch(5);
  giveAnimator(c);
  c.newGoal0(st::gotoClassRoom, s.mark);
  c.isGoal = true;
  world.step();
  Main::startStudy[0] = true;
  world.step();
  EXPECT_NE(c.preTalkText, "お願いします");
  EXPECT_EQ(s.chair->reserveNo, 5);
  runFor(3.1f);
  EXPECT_TRUE(c.runningRoutineNames().empty());
}

class MorningLesson : public Morning {
 protected:
  // The lesson is opened only from this place in the class room. A second call returns the same
  // object, so cases in a loop share it.
  eng::SceneObject& teacherPlace() {
    eng::SceneObject& at = place("/School/ClassRoom/Teacher");
    at.setPosition(eng::Vec3(1.5f, 0.0f, -5.0f));
    at.setEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
    return at;
  }
};

TEST_F(MorningLesson, TheTeacherOpensTheLessonAndTurnsBetweenBoardAndClass) {
  eng::SceneObject& at = teacherPlace();
  Character& t = ch(48);
  giveAnimator(t);
  eng::SceneObject& chalk = world.createObject("chalk01_white", &t.object());
  chalk.setActive(false);
  t.ob2 = &chalk;
  // Standing exactly on its place from the start, the teacher can be checked against that place
  // after each turn.
  t.object().setPosition(at.position());
  t.newGoal0(st::gotoClassRoom, &at);
  t.isGoal = true;
  world.step();
  EXPECT_EQ(t.preTalkText, "授業を始めます");
  EXPECT_TRUE(Main::startStudy[0]);
  EXPECT_TRUE(chalk.activeSelf());
  const eng::Vec3 front = t.object().forward();
  // The opening lasts 5 s: still facing the class at 4.9 s, at the board by 5.1 s.
  runFor(4.9f);
  EXPECT_FALSE(boolOf(t, "BlackBoard"));
  runFor(0.2f);
  // At the board: turned round, 0.4 m on.
  EXPECT_TRUE(boolOf(t, "BlackBoard"));
  expectNear(t.object().forward(), -front);
  expectNear(t.object().position(), at.position() - front * 0.4f);
  // 13.9 s in, about 8.9 s into the board phase and so under its shortest length of 9 s.
  runFor(8.8f);
  EXPECT_TRUE(boolOf(t, "BlackBoard"));
  // About 16.1 s after the turn to the board, so even the longest phase is over. The earliest turn
  // back is at 14 s and the one after that at 23 s, so at 21.1 s the teacher faces the class
  // whatever lengths were drawn.
  runFor(7.2f);
  // Facing the class again, where it began (each phase lasts 9 to 16 s).
  EXPECT_FALSE(boolOf(t, "BlackBoard"));
  EXPECT_EQ(t.preTalkText, "わかりましたか？");
  expectNear(t.object().forward(), front);
  expectNear(t.object().position(), at.position());
  EXPECT_EQ(routineOf(t), "stateGotoClassRoom");
}

TEST_F(MorningLesson, InClassOneThePlayerAtItsSeatAnswers) {
  struct Case {
    std::string_view where;
    float fromSeat;  // m
    std::string_view said;
  };
  // The limit lies between the two distances: at 1.5 m from its seat the player answers, at 2.5 m
  // it stays silent.
  for (const Case& k : {Case{"at its seat", 1.5f, "お願いします"}, Case{"away", 2.5f, ""}}) {
    SCOPED_TRACE(k.where);
    eng::SceneObject& at = teacherPlace();
    eng::SceneObject& seat = world.createObject("playerSeat");
    seat.setPosition(eng::Vec3(20.0f, 0.0f, 0.0f));
    Main::studentChair.resize(3);
    // Index 2 because the player is character 2; its distance is measured from this entry.
    Main::studentChair[2] = &seat;
    Character& player = ch(2);
    player.preTalkText.clear();
    player.object().setPosition(seat.position() + eng::Vec3(k.fromSeat, 0.0f, 0.0f));
    // Opening the lesson in the first case sets this flag, and an open lesson is not opened again,
    // so the second case needs it lowered.
    Main::startStudy[0] = false;
    Character& t = ch(48);
    t.newGoal0(st::gotoClassRoom, &at);
    t.isGoal = true;
    world.step();
    EXPECT_EQ(player.preTalkText, k.said);
  }
}

TEST_F(MorningLesson, AnOpenLessonOrAnotherPlaceIsNotOpenedAgain) {
  eng::SceneObject& at = teacherPlace();
  eng::SceneObject& staffChair = place("/School/TeacherRoom/Chair");
  struct Case {
    std::string_view name;
    eng::SceneObject* goal;
    bool open;
  };
  // Each case breaks one condition: the right place with the lesson already open, or a closed
  // lesson at the wrong place. In both the flag keeps its value and the routine ends with the
  // state unchanged.
  for (const Case& k : {Case{"lesson already open", &at, true}, Case{"staff-room chair", &staffChair, false}}) {
    SCOPED_TRACE(k.name);
    Main::startStudy[0] = k.open;
    Character& t = ch(48);
    t.preTalkText.clear();
    t.newGoal0(st::gotoClassRoom, k.goal);
    t.isGoal = true;
    world.step();
    EXPECT_NE(t.preTalkText, "授業を始めます");
    EXPECT_EQ(Main::startStudy[0], k.open);
    runFor(3.1f);
    EXPECT_TRUE(t.runningRoutineNames().empty());
    EXPECT_EQ(t.state, st::gotoClassRoom);
  }
}

TEST_F(MorningLesson, ThePrincipalWandersUntilANewGoal) {
  Character& p = ch(55);
  p.newGoal0(st::gotoClassRoom, nullptr);
  ASSERT_EQ(routineOf(p), "stateGotoClassRoom");
  // Taken after the goal is given, so that only later plans count.
  int planned = calls.count(Call::calcPath, p.no);
  p.isGoal2 = true;
  // A walk that gave out is planned again after 10 s: none at 9.9 s, one at 10.1 s.
  runFor(9.9f);
  EXPECT_EQ(calls.count(Call::calcPath, p.no), planned);
  runFor(0.2f);
  EXPECT_EQ(calls.count(Call::calcPath, p.no), planned + 1);
  planned = calls.count(Call::calcPath, p.no);
  p.isGoal = true;
  world.step();
  // After an arrival the pause is shorter, 7 s, and the routine goes on with the next walk instead
  // of ending.
  runFor(6.9f);
  EXPECT_EQ(calls.count(Call::calcPath, p.no), planned);
  runFor(0.2f);
  EXPECT_EQ(calls.count(Call::calcPath, p.no), planned + 1);
  EXPECT_EQ(routineOf(p), "stateGotoClassRoom");
}

}  // namespace

namespace {

TEST_F(MorningLesson, TheSeatOfEachCharacterGoesByItsType) {
  eng::SceneObject& shopChair = place("/School/shopChair");
  eng::SceneObject& room1 = place("/School/ClassRoom (1)/Teacher");
  eng::SceneObject& principalDesk = world.createObject("principalDesk");
  eng::SceneObject& nurseRoom = world.createObject("nurseRoom");
  eng::SceneObject& seat5 = world.createObject("seat5");
  // Eight empty entries, of which only 5 is filled: 3 is inside the table but has no seat, while
  // 200 is outside both table and cast. Both must give null.
  Main::studentChair.assign(8, {});
  Main::studentChair[5] = &seat5;
  Character& asker = ch(7);
  // The principal's desk and the nurse's room are read from the character that asks, not from the
  // records of 55 and 56.
  asker.principalDesk = &principalDesk;
  asker.nurse = &nurseRoom;
  ch(53).type = 51;  // a class teacher turned: no class room of its own any more
  struct Case {
    int no;
    const eng::SceneObject* seat;
  };
  // A class teacher's room number is its distance from 48, so 49 gets "ClassRoom (1)".
  const Case cases[] = {{54, &shopChair}, {55, &principalDesk}, {56, &nurseRoom}, {49, &room1},
                        {53, nullptr},    {5, &seat5},           {3, nullptr},   {200, nullptr}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.no);
    EXPECT_EQ(asker.getMyDesk(k.no), k.seat);
  }
}

}  // namespace

namespace {

// A held chair stands still under its sitter; freed it is a loose body again, unless it is
// being carried.
TEST_F(MorningSeats, AChairStandsStillWhileHeld) {
  const Seat s = seatOf(5);
  // Added before the student sits, since holding the chair is what switches the body to kinematic.
  eng::Rigidbody& body = s.chairObj->addComponent<eng::Rigidbody>();
  Character& c = ch(5);
  Main::startStudy[0] = true;
  c.newGoal0(st::gotoClassRoom, s.mark);
  c.isGoal = true;
  world.step();
  ASSERT_EQ(s.chair->reserveNo, 5);
  EXPECT_TRUE(body.isKinematic());
  // Giving up the seat happens inside newGoal0: the reservation goes back to -1 and the body is
  // loose again without a step.
  c.newGoal0(st::freetime, nullptr);  // the next pass gives the seat up
  EXPECT_EQ(s.chair->reserveNo, -1);
  EXPECT_FALSE(body.isKinematic());

  eng::SceneObject& hands = world.createObject("hands");
  // A chair with a parent counts as carried. Holding and freeing it must then leave the body
  // kinematic, or physics would pull it away from the hands.
  s.chairObj->setParent(&hands);
  s.chair->hold(3);
  s.chair->hold(-1);
  EXPECT_TRUE(body.isKinematic());
}

}  // namespace
