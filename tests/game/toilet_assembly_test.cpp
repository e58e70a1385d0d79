// The toilet visit, wetting, the assembly and the physical measurement on a hand-built cast whose
// own frames are off: the walks end when a test says so (isGoal), and only the routines and their
// waits run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "tests/game/game_fixture.h"

namespace {

using game::Call;
using game::Character;
using game::Main;
using st = Character::st;

// The tests count time in steps of this length. Their margins are often only a few steps wide:
// 0.05 s is 3 steps and 0.15 s is 9.
constexpr float kFrame = 1.0f / 60.0f;

// One looping state and no transitions, so the animator never changes pose by itself; the tests
// look only at the parameters. A bool such as SitDown reads true just when a routine has set it.
constexpr const char* kController = R"({
  "parameters": [{"name": "SitDown", "type": "bool"}, {"name": "SitDown2", "type": "bool"},
                 {"name": "APPREHENDED", "type": "bool"}, {"name": "speed", "type": "float"},
                 {"name": "Greet", "type": "trigger"}, {"name": "Greet2", "type": "trigger"},
                 {"name": "Sad", "type": "trigger"}],
  "states": [{"name": "idle", "length": 1.0, "loop": true}]
})";

// Base of the four groups below. It spawns the cast, gives out the staff roles and offers helpers
// to read a routine's name or an animator's bool. Nobody walks by themselves here: a test writes
// isGoal where a walk would have ended and then steps the world, so each arrival falls on a chosen
// frame.
class HandBuiltSchool : public game::testing::GameFixture {
 protected:
  static void SetUpTestSuite() { game::registerComponents(); }

  void SetUp() override {
    Main::speed4 = 1.0f;
    spawnRoutineCast(Main::TeacherStartNo + 9);  // 0..56; 2 is the player
    giveStaffRoles();
    Main::nurseNo = 56;
  }
  // Both settings are static and outlive the fixture. Left at 7 or true, they would change the
  // waits and the spoken texts of whichever test runs next.
  void TearDown() override {
    Main::speed4 = 1.0f;
    Main::English = false;
  }

  // The object at `path`, made with every missing parent on the way.
  eng::SceneObject& place(const std::string& path) { return game::testing::objectAtPath(world, path); }
  eng::SceneObject& placeAt(const std::string& path, eng::Vec3 p, eng::Vec3 euler = eng::Vec3(0.0f)) {
    eng::SceneObject& o = place(path);
    o.setPosition(p);
    o.setEulerAngles(euler);
    return o;
  }

  // Rounds to the nearest whole step, since the float quotient can fall just under a whole number
  // and a plain cast would then lose a frame. For example, 1.95 s gives 117 steps.
  void runFor(float seconds) { world.run(static_cast<int>(std::lround(seconds / kFrame))); }
  static std::string routineOf(const Character& c) { return std::string(c.routine.name()); }
  // A character without an animator also reads as false, so an expectation of false means
  // something only after giveAnimator.
  static bool boolOf(const Character& c, std::string_view name) { return c.anim && c.anim->getBool(name); }
  // Each call adds a fresh animator and points anim at it, so a character that gets a second one
  // is read through the newer, whose bools have not been set yet.
  void giveAnimator(Character& c) {
    eng::Animator& a = c.object().addComponent<eng::Animator>();
    a.setController(eng::AnimatorController::parse(kController, "test", "character"));
    c.anim = &a;
  }
  void giveHead(Character& c) {
    eng::SceneObject& head = world.createObject("head", &c.object());
    head.setLocalPosition(eng::Vec3(0.0f, 1.5f, 0.0f));
    c.playerHead = &head;
  }
};

// ---- the toilet ------------------------------------------------------------------------------------

class Toilet : public HandBuiltSchool {
 protected:
  void SetUp() override {
    HandBuiltSchool::SetUp();
    Main::Toilet01Pos = &placeAt("/School/Toilet/Toilet01", {190.0f, 0.0f, -257.0f}, {0.0f, 180.0f, 0.0f});
    Main::Toilet02Pos = &placeAt("/School/Toilet/Toilet02", {196.0f, 0.0f, -257.0f}, {0.0f, 180.0f, 0.0f});
    // The corridor is turned 90 degrees and both places 180, so the check of her facing at the end
    // of a visit can tell the corridor's turn from the one she had on the seat. It lies midway
    // between the places in x, 3 m from each.
    corridor = &placeAt("/School/Toilet/Toilet03", {193.0f, 0.0f, -263.0f}, {0.0f, 90.0f, 0.0f});
    // -1 marks a free place; otherwise the value is the number of the character who holds it.
    // These are static, so they must be cleared before each test.
    Main::Toilet01 = Main::Toilet02 = -1;
  }
  // The need, the corridor, the state and the goal must all be set before newGoal, because the
  // routine starts inside that call and checks the need at once. With 79.9 the character is
  // already back in free time when this returns.
  Character& needy(int no, float urine) {
    Character& c = ch(no);
    c.urine = urine;
    c.toilet03 = corridor;
    c.state = st::actToilet;
    c.goal = corridor;
    c.newGoal();
    return c;
  }
  eng::SceneObject* corridor = nullptr;
};

// No frame is stepped between the request and the checks: the refusal happens while the routine
// starts. 79.9 lies just under the limit of 80, and no place is claimed on the way.
TEST_F(Toilet, ANeedBelowEightyGivesUpAtOnce) {
  Character& c = needy(5, 79.9f);
  EXPECT_EQ(c.state, st::freetime);
  EXPECT_EQ(routineOf(c), "stateFreeTime");
  EXPECT_EQ(Main::Toilet01, -1);
}

// Walks one visit through its three arrivals: the corridor, where a place is claimed, the place
// itself, where she sits, and the corridor again, where she waits before free time. Each arrival
// is an isGoal written by the test, followed by one step.
TEST_F(Toilet, AGirlTakesAPlaceSitsAndComesBackRelieved) {
  Main::English = true;
  Character& c = needy(5, 85.4f);
  giveAnimator(c);
  c.emotion = 20.0f;
  ASSERT_EQ(routineOf(c), "stateGotoToilet");
  // The first 2 to 3 s she stands; arriving then changes nothing.
  runFor(1.95f);
  c.isGoal = true;
  world.step();
  EXPECT_EQ(Main::Toilet01, -1);
  // Together with the 1.95 s and the single step before, this makes about 3.07 s, just beyond the
  // longest possible stand of 3 s, so the next arrival must count whatever length was drawn.
  runFor(1.1f);
  c.isGoal = true;
  world.step();
  EXPECT_EQ(Main::Toilet01, 5);
  EXPECT_EQ(Main::Toilet02, -1);
  EXPECT_EQ(c.goal.get(), Main::Toilet01Pos.get());
  EXPECT_FALSE(c.isGoal);

  c.isGoal = true;
  world.step();
  EXPECT_TRUE(c.isSitdown);
  EXPECT_TRUE(boolOf(c, "SitDown"));
  // Her own frames are off, so no walk has moved her; the exact match shows that the routine
  // itself puts her on the place when she arrives.
  EXPECT_EQ(c.object().position(), Main::Toilet01Pos->position());
  runFor(5.9f);
  EXPECT_FLOAT_EQ(c.urine, 85.4f) << "seated at least 6 s";
  // Now 12.1 s after sitting down, the longest stay has to be over. The check at 5.9 s and this
  // one enclose the allowed span without fixing the drawn length.
  runFor(6.2f);
  EXPECT_EQ(c.urine, 0.0f);
  EXPECT_EQ(c.preTalkText, "I feel so much better");
  // Relief is worth 10 points of mood here, from the 20 set above to 30.
  EXPECT_FLOAT_EQ(c.emotion, 30.0f);
  EXPECT_FALSE(boolOf(c, "SitDown"));
  EXPECT_EQ(c.goal.get(), corridor);

  c.isGoal = true;
  world.step();
  // A quaternion and its negative describe the same turn, so the absolute value of the dot product
  // is compared with 1 instead of the components.
  EXPECT_GT(std::abs(glm::dot(c.object().rotation(), corridor->rotation())), 1.0f - 1e-5f);
  EXPECT_EQ(c.state, st::actToilet);
  runFor(4.1f);
  EXPECT_EQ(c.state, st::freetime);
  EXPECT_EQ(routineOf(c), "stateFreeTime");
  // The place is the holder's own frame's to release, once she has walked away.
  EXPECT_EQ(Main::Toilet01, 5);
}

TEST_F(Toilet, TheThirdGirlWaitsUntilAPlaceIsFreedAndGivesUpWhenTheNeedPasses) {
  for (bool relieved : {false, true}) {
    SCOPED_TRACE(relieved ? "the need passes" : "a place is freed");
    // The first round ends with both places held and the places are static, so without this the
    // girls of the second round would find them taken.
    Main::Toilet01 = Main::Toilet02 = -1;
    Character& a = needy(3, 90.0f);
    Character& b = needy(4, 90.0f);
    Character& third = needy(5, 90.0f);
    runFor(3.1f);
    // They arrive in separate steps, which fixes who gets what: 3 claims the first place, and 4
    // then finds it held and takes the second.
    for (Character* c : {&a, &b}) {
      c->isGoal = true;
      world.step();
    }
    ASSERT_EQ(Main::Toilet01, 3);
    ASSERT_EQ(Main::Toilet02, 4);
    third.isGoal = true;
    world.step();
    EXPECT_EQ(third.preTalkText, "赶紧出发吧");
    runFor(1.0f);
    EXPECT_EQ(third.state, st::actToilet);
    EXPECT_EQ(routineOf(third), "stateGotoToilet");
    if (relieved) {
      // 70 is under the limit of 80 that also applies at the start. The waiting girl checks her
      // need again while she waits, so one step is enough to send her off, and she claims nothing.
      third.urine = 70.0f;
      world.step();
      EXPECT_EQ(third.state, st::freetime);
      EXPECT_EQ(Main::Toilet02, 4);
    } else {
      // Only the second place is freed while 3 still holds the first, so the waiting girl must
      // look at both and take the one that is open, within a single step.
      Main::Toilet02 = -1;
      world.step();
      EXPECT_EQ(Main::Toilet02, 5);
      EXPECT_EQ(third.goal.get(), Main::Toilet02Pos.get());
    }
    for (int no : {3, 4, 5}) ch(no).newGoal0(st::freetime, nullptr);
  }
}

// The need is checked again at both arrivals. A drop on the way to the corridor ends the visit
// before a place is claimed; a drop on the way from the corridor to the place ends it with the
// place still held, since the routine does not give it back.
TEST_F(Toilet, ANeedThatFallsOnTheWayOrAtThePlaceEndsTheVisit) {
  Character& c = needy(6, 88.0f);
  runFor(3.1f);
  c.urine = 60.0f;
  world.step();
  EXPECT_EQ(c.state, st::freetime);
  EXPECT_EQ(Main::Toilet01, -1);

  Character& d = needy(7, 88.0f);
  runFor(3.1f);
  d.isGoal = true;
  world.step();
  ASSERT_EQ(Main::Toilet01, 7);
  d.urine = 10.0f;
  d.isGoal = true;
  world.step();
  EXPECT_EQ(d.state, st::freetime);
  EXPECT_FALSE(d.isSitdown);
  EXPECT_EQ(Main::Toilet01, 7) << "left to the release by distance";
}

TEST_F(Toilet, ADrinkFillsTheBladderUpToNinetyThreeAndFoodLeavesItAlone) {
  struct Case {
    std::string_view held;  // empty: nothing in the hand
    float before, after;
  };
  // A drink adds 20 and the result is capped at 93: 80 + 20 = 100 becomes 93, and 10 becomes 30.
  // The cap also pulls a higher value down, as 95 ends at 93. Anything else in the hand, or an
  // empty hand, changes nothing.
  const Case cases[] = {
      {"Cola", 80.0f, 93.0f},         {"water_bottle", 10.0f, 30.0f}, {"Milk", 95.0f, 93.0f},
      {"Cake", 80.0f, 80.0f},         {"medicine", 50.0f, 50.0f},     {"", 50.0f, 50.0f},
  };
  Character& c = ch(5);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.held));
    c.holdItem.reset();
    // The item is a bare object with nothing but its name, so the name alone decides whether it
    // counts as a drink.
    if (!k.held.empty()) c.holdItem = &world.createObject(std::string(k.held));
    c.urine = k.before;
    c.EatOrDrinkSound();
    EXPECT_FLOAT_EQ(c.urine, k.after);
  }
}

// ---- wetting ---------------------------------------------------------------------------------------

class Wetting : public HandBuiltSchool {
 protected:
  // `wetter` at the origin facing +z; an onlooker 3 m in front facing it.
  void SetUp() override {
    HandBuiltSchool::SetUp();
    for (int no = 0; no < Main::castSize(); ++no) {
      Character& c = ch(no);
      c.object().setPosition(eng::Vec3(0.0f, 0.0f, -100.0f - static_cast<float>(no)));  // far off
      giveHead(c);
    }
  }
  // The position has to be set before the turn, because LookAtNow aims from where the character
  // stands. Turned first, it would face along the line from its old spot.
  void lookOn(Character& c, float z) {
    c.object().setPosition(eng::Vec3(0.0f, 0.0f, z));
    c.LookAtNow(eng::Vec3(0.0f, 0.0f, 0.0f));
  }
};

// The three rounds reuse the same four characters, so need, mood, wait and goals are set anew each
// time; the mood ends a round at -50 and has to start the next at 0. The onlookers differ in one
// respect each: 11 is near and facing, 12 is facing but too far, 13 is near but turned away.
TEST_F(Wetting, TheWetterStandsStillCallsWhoSeesItAndLosesMoodWhileItsRoutineRunsOn) {
  struct Case {
    float speed;
    int sex;
    bool english;
    std::string_view cry;
  };
  for (const Case& k : {Case{1.0f, 0, false, "いやーん"}, Case{7.0f, 1, false, "うわー"}, Case{1.0f, 1, true, "讨厌啦"}}) {
    SCOPED_TRACE(k.cry);
    Main::speed4 = k.speed;
    Main::English = k.english;
    Character& w = ch(10);
    w.object().setPosition(eng::Vec3(0.0f));
    giveAnimator(w);
    w.sex = k.sex;
    w.urine = 100.0f;
    w.emotion = 0.0f;
    w.wait = false;
    w.newGoal0(st::freetime, nullptr);
    Character& near = ch(11);
    lookOn(near, 3.0f);
    near.newGoal0(st::freetime, nullptr);
    Character& far = ch(12);
    lookOn(far, 12.0f);
    far.newGoal0(st::freetime, nullptr);
    Character& behind = ch(13);
    behind.object().setPosition(eng::Vec3(0.0f, 0.0f, 4.0f));
    behind.LookAtNow(eng::Vec3(0.0f, 0.0f, 10.0f));
    behind.newGoal0(st::freetime, nullptr);

    // statePee is started beside the character's routine and not in place of it, which is why
    // routineOf still says stateFreeTime at the end. It runs up to its first wait inside this
    // call, so the cry, the wait flag and the animator bool can be checked before any step.
    w.start(w.statePee(), "statePee");
    EXPECT_EQ(w.preTalkText, k.cry);
    EXPECT_TRUE(w.wait);
    EXPECT_TRUE(boolOf(w, "APPREHENDED"));
    runFor(1.9f);
    EXPECT_EQ(w.urine, 100.0f);
    EXPECT_EQ(near.state, st::freetime);
    runFor(0.2f);
    EXPECT_EQ(w.urine, 0.0f);
    EXPECT_EQ(near.state, st::Call);
    EXPECT_EQ(near.reportNo, 10);
    EXPECT_EQ(near.goalPos, eng::Vec3(0.0f));
    EXPECT_EQ(near.preTalkText, k.english ? "wow" : "わお");
    EXPECT_EQ(far.state, st::freetime) << "beyond 10 m";
    EXPECT_EQ(behind.state, st::freetime) << "looking away";

    // Counted from the 2 s mark at which the need drops to 0. The game speed shortens only the 25
    // s part: 28 s at speed 1, about 6.57 s at speed 7. At speed 1 the end is therefore due 30 s
    // after the start, and the checks fall at 29.95 s and 30.25 s.
    const float rest = 25.0f / k.speed + 3.0f;
    runFor(rest - 0.15f);
    EXPECT_TRUE(w.wait);
    EXPECT_EQ(w.emotion, 0.0f);
    runFor(0.3f);
    EXPECT_FALSE(w.wait);
    EXPECT_FALSE(boolOf(w, "APPREHENDED"));
    EXPECT_EQ(w.preTalkText, k.english ? "最坏" : "最悪");
    EXPECT_FLOAT_EQ(w.emotion, -50.0f);
    EXPECT_EQ(routineOf(w), "stateFreeTime") << "the own routine runs on";
    EXPECT_EQ(w.state, st::freetime);
  }
}

// Every onlooker faces the wetter from within reach, so only the state or flag in its row can
// decide whether it is called. All are tried in one run, against a single wetter.
TEST_F(Wetting, OnlookersBusyDeadGoneOrPlayerControlledStayPutAndATalkEndsFirst) {
  struct Case {
    std::string_view who;
    int no;
    int state;
    bool dead, gone, talking;
    bool called;
  };
  const Case cases[] = {
      {"in free time", 20, st::freetime, false, false, false, true},
      {"fleeing", 21, st::escape, false, false, false, false},
      {"dodging", 22, st::escape2, false, false, false, false},
      {"at a body", 23, st::gotoAccident, false, false, false, false},
      {"chasing", 24, st::gotoCapture, false, false, false, false},
      {"attacking", 25, st::attack, false, false, false, false},
      {"dead", 26, st::freetime, true, false, false, false},
      {"gone", 27, st::freetime, false, true, false, false},
      {"the player", Main::playerNo, st::freetime, false, false, false, false},
      {"in a talk", 28, st::talking, false, false, true, true},
  };
  Character& w = ch(10);
  w.object().setPosition(eng::Vec3(0.0f));
  w.urine = 100.0f;
  // Ten rows spaced 0.5 m apart from 1.5 m put the last onlooker at 6 m, well within the 10 m
  // reach that the test before this one establishes.
  float z = 1.5f;
  for (const Case& k : cases) {
    Character& c = ch(k.no);
    lookOn(c, z);
    z += 0.5f;
    c.state = k.state;
    c.isDead = k.dead;
    c.isExit = k.gone;
    if (k.talking) {
      // A talk begun in free time keeps free time on the talk stack.
      c.state = st::freetime;
      c.pushTalk();
      c.state = st::talking;
      c.isCommunicate = true;
      c.talkingNo = 30;
      // The partner stays far off at z = -130, so no call can reach it directly. Its flag can only
      // fall because the called one ends the talk for both sides.
      Character& partner = ch(30);
      partner.isCommunicate = true;
      partner.talkingNo = k.no;
    }
  }
  w.start(w.statePee(), "statePee");
  runFor(2.1f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.who);
    const Character& c = ch(k.no);
    if (k.called) {
      EXPECT_EQ(c.state, st::Call);
      EXPECT_EQ(routineOf(c), "stateCall");
      EXPECT_FALSE(c.isCommunicate);
      EXPECT_EQ(c.preTalkText, "わお");
    } else {
      EXPECT_EQ(c.state, k.state);
      EXPECT_NE(c.preTalkText, "わお");
    }
  }
  EXPECT_FALSE(ch(30).isCommunicate) << "the partner's side of the talk ends too";
}

// ---- the assembly ----------------------------------------------------------------------------------

class Assembly : public HandBuiltSchool {
 protected:
  void SetUp() override {
    HandBuiltSchool::SetUp();
    gym0 = &placeAt("/WayPoint/Gym0", {168.0f, 0.0f, -317.0f}, {0.0f, 30.0f, 0.0f});
    gym1 = &placeAt("/WayPoint/Gym1", {160.0f, 0.0f, -302.0f}, {0.0f, 180.0f, 0.0f});
    gym2 = &placeAt("/WayPoint/Gym2", {182.0f, 0.0f, -310.0f}, {0.0f, -90.0f, 0.0f});
    for (int no = 0; no < Main::castSize(); ++no) giveAnimator(ch(no));
    // An extra added after the cast of 0 to 56, so it becomes number 57. Its number, goal, state
    // and state stack are filled in by hand, and it is disabled so that its own frames do not run.
    // The tests use it to show that the assembly and the dismissal leave extras alone.
    crowd = &spawn(40);
    crowd->no = Main::castSize() - 1;
    crowd->goalNo = -1;
    crowd->state = st::freetime;
    crowd->stateStack.assign(Character::stateStackSize, Character::stateInfo{});
    crowd->setEnabled(false);
  }
  // Everybody arrives at once.
  void arriveAll() {
    for (int no = 0; no < Main::castSize(); ++no) ch(no).isGoal = true;
    world.step();
  }
  static void expectTurn(const Character& c, const eng::SceneObject& like) {
    EXPECT_GT(std::abs(glm::dot(c.object().rotation(), like.rotation())), 1.0f - 1e-5f);
  }
  eng::SceneObject *gym0 = nullptr, *gym1 = nullptr, *gym2 = nullptr;
  Character* crowd = nullptr;
};

TEST_F(Assembly, TheSchoolLinesUpInTheGym) {
  eng::LogCapture quiet;
  quiet.silence(true);
  main->AllSchoolMeetings();
  EXPECT_EQ(ch(54).state, st::freetime) << "the clerk minds the shop";
  EXPECT_EQ(crowd->state, st::freetime);
  EXPECT_NE(routineOf(*crowd), "stateAllSchoolMeetings");
  EXPECT_FLOAT_EQ(ch(48).speed, 2.5f);
  EXPECT_FLOAT_EQ(ch(55).speed, 1.0f);
  // A student's speed is held only to a range, while the teacher 48 and the principal 55 have
  // exact values.
  EXPECT_GE(ch(10).speed, 1.5f);
  EXPECT_LE(ch(10).speed, 2.5f);
  arriveAll();
  struct Case {
    int no;
    eng::Vec3 at;
    const eng::SceneObject* turn;
  };
  const eng::Vec3 g1 = gym1->position(), g2 = gym2->position();
  // Students stand 8 to a row, -1.5 m in x per column and 1.2 m in z per row: 47 % 8 = 7 gives
  // -10.5 and 47 / 8 = 5 gives 6.0. Staff stand in one line at 0.5 m times no % 10, so 49 is at
  // 4.5 and 50 wraps round to the marker itself. The principal has a marker of his own.
  const Case cases[] = {
      {0, g1, gym1},
      {47, g1 + eng::Vec3(-10.5f, 0.0f, 6.0f), gym1},
      {13, g1 + eng::Vec3(-7.5f, 0.0f, 1.2f), gym1},
      {48, g2 + eng::Vec3(0.0f, 0.0f, 4.0f), gym2},
      {49, g2 + eng::Vec3(0.0f, 0.0f, 4.5f), gym2},
      {50, g2, gym2},
      {53, g2 + eng::Vec3(0.0f, 0.0f, 1.5f), gym2},
      {56, g2 + eng::Vec3(0.0f, 0.0f, 3.0f), gym2},
      {55, gym0->position(), gym0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.no);
    const Character& c = ch(k.no);
    EXPECT_EQ(c.state, st::allSchoolMeetings);
    const eng::Vec3 p = c.object().position();
    EXPECT_NEAR(p.x, k.at.x, 1e-4f);
    EXPECT_NEAR(p.y, k.at.y, 1e-4f);
    EXPECT_NEAR(p.z, k.at.z, 1e-4f);
    expectTurn(c, *k.turn);
  }
  // The routine is over although the state stays allSchoolMeetings, so students do not leave by
  // themselves: the dismissal must give them a new goal.
  EXPECT_FALSE(ch(10).routine.alive()) << "a student stands until dismissed";
  EXPECT_EQ(routineOf(ch(55)), "stateAllSchoolMeetings") << "the principal runs the script";
}

// The script as the principal (55), the master of ceremonies (53, the principal's number less
// two) and a student (10) say it, in order.
struct Line {
  int who;
  std::string_view text;
};
// Each entry is one change of a balloon's text, so an emptied balloon counts as a line too. The
// listener polls 55, then 53, then 10, and changes that fall in the same frame must be listed here
// in that order.
constexpr Line kScript[] = {
    {53, "开始全校集会。"}, {53, "校长先生有话要说。"}, {55, "大家好!"},          {53, ""},
    {10, "hello"},         {55, "没精神呀，再来一次！"}, {55, "大家好！"},        {10, "下午好!"},
    {55, "好!"},           {10, ""},                 {55, "（来自校长的话语）"}, {55, "我要说的就这些了"},
    {53, "到此结束全校集会。"}, {53, "全体行礼!"},      {53, "解散！"},
};

TEST_F(Assembly, ThePrincipalRunsTheScriptAndDismissesTheWholeSchool) {
  struct Case {
    std::string_view what;
    float speed;
    bool mcThere;
  };
  eng::LogCapture quiet;
  quiet.silence(true);
  Main::English = true;
  crowd->state = st::sakura;
  for (const Case& k : {Case{"at speed 7", 7.0f, true}, Case{"without the master of ceremonies", 1.0f, false}}) {
    SCOPED_TRACE(k.what);
    Main::speed4 = k.speed;
    main->state = -1;
    for (int no = 0; no < Main::castSize(); ++no) {
      // Text and timer left from the first round would spoil the second: timer2 would already be
      // 20, and the check after the dismissal would pass even if nothing had set it.
      ch(no).preTalkText.clear();
      ch(no).timer2 = 0.0f;
    }
    // The balloons survive into the second round, while the record of last texts starts empty. An
    // old text left in one would be logged as the first thing said.
    for (int who : {55, 53, 10})
      if (ch(who).fukidasi) ch(who).fukidasi->setText("");
    ch(53).isDead = !k.mcThere;
    main->AllSchoolMeetings();
    arriveAll();
    const float arrived = world.time().time();

    struct Heard {
      int who;
      std::string text;
    };
    std::vector<Heard> said;
    std::string last[3];
    const int whos[3] = {55, 53, 10};
    for (int who : whos) {
      Character& c = ch(who);
      if (!c.fukidasi) c.fukidasi = &world.createObject("balloon", &c.object()).addComponent<eng::TextMesh>();
    }
    float dismissed = -1.0f;
    // The cap of 4200 steps is 70 s, a little over the 68 s the script takes at speed 1. If
    // student 10 is never dismissed, dismissed stays at -1 and the lower bound below fails.
    for (int frame = 0; frame < 70 * 60 && dismissed < 0.0f; ++frame) {
      world.step();
      for (int i = 0; i < 3; ++i) {
        const std::string now = ch(whos[i]).fukidasi->text();
        if (now == last[i]) continue;
        last[i] = now;
        said.push_back({whos[i], now});
      }
      if (ch(10).state == st::freetime) dismissed = world.time().time() - arrived;
    }
    std::vector<Line> expected;
    for (const Line& l : kScript)
      if (k.mcThere || l.who != 53) expected.push_back(l);
    std::string heard;
    for (const Heard& l : said) heard += std::to_string(l.who) + ":" + l.text + " | ";
    ASSERT_EQ(said.size(), expected.size()) << heard;
    for (size_t i = 0; i < said.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(said[i].who, expected[i].who);
      EXPECT_EQ(said[i].text, expected[i].text);
    }
    // 68 s of waits by the game speed, each resumed in the first frame after it is due.
    EXPECT_GE(dismissed, 68.0f / k.speed);
    // At speed 7 the window runs from about 9.71 s to 10.0 s, the 17 frames adding some 0.28 s for
    // late resumes.
    EXPECT_LE(dismissed, 68.0f / k.speed + 17.0f * kFrame);

    for (int no = 0; no < Main::castSize(); ++no) {
      SCOPED_TRACE(no);
      const Character& c = ch(no);
      if (c.type > 39) {
        EXPECT_EQ(c.timer2, 0.0f);
        EXPECT_EQ(c.state, st::sakura);
        continue;
      }
      EXPECT_EQ(c.timer2, 20.0f);
      // The player and the dead master of ceremonies still get the 20 s timer, which is why it is
      // checked first, but the test does not ask for a new state from them.
      if (no == Main::playerNo || c.isDead) continue;
      EXPECT_EQ(c.state, st::freetime);
      // The nurse comes after the principal in the loop that his own new goal stops.
      EXPECT_EQ(routineOf(c), "stateFreeTime");
    }
  }
}

// ---- the measurement -------------------------------------------------------------------------------

class Measurement : public HandBuiltSchool {
 protected:
  void SetUp() override {
    HandBuiltSchool::SetUp();
    placeAt("/WayPoint/nurse", {76.0f, 0.0f, -258.0f}, {0.0f, 180.0f, 0.0f});
    placeAt("/WayPoint/nurse2", {73.0f, 0.0f, -262.0f}, {0.0f, 45.0f, 0.0f});
    placeAt("/WayPoint/nurse3", {79.0f, 0.0f, -262.0f}, {0.0f, -45.0f, 0.0f});
    placeAt("/WayPoint/nurse4", {76.0f, 0.0f, -268.0f});
    for (int no = 0; no < Main::castSize(); ++no) {
      Character& c = ch(no);
      c.nurse = world.find("/WayPoint/nurse");
      c.nurse2 = world.find("/WayPoint/nurse2");
      c.nurse3 = world.find("/WayPoint/nurse3");
      c.nurse4 = world.find("/WayPoint/nurse4");
      c.sex = no % 2;  // even numbers are girls
      c.height = 1.0f;
      giveAnimator(c);
    }
  }
  // Locker names count from 1, so student 4 owns locker5, at x = 175. The door is a separate
  // child, because the test follows its local position as it opens and closes.
  eng::SceneObject& locker(int no) {
    eng::SceneObject& l = placeAt("/SCHOOL_ALL/lockers/locker" + std::to_string(no + 1),
                                  {173.0f + 0.5f * static_cast<float>(no), 0.0f, -279.6f});
    place("/SCHOOL_ALL/lockers/locker" + std::to_string(no + 1) + "/door");
    return l;
  }
  // Every walking girl and the nurse arrive; stations are where they stand.
  void arriveAll() {
    // Sets the flags only and steps nothing, unlike the assembly's helper of the same name, so the
    // caller must step afterwards. Characters in other states are left as they are.
    for (int no = 0; no < Main::castSize(); ++no)
      if (Character& c = ch(no); c.state == st::physicalMeasure) c.isGoal = true;
  }
};

TEST_F(Measurement, BoysAndOthersGoToFreeTimeTheNurseClosesTheQueueUntilSheIsAtHerPost) {
  eng::LogCapture quiet;
  quiet.silence(true);
  Main::mesure1 = Main::mesure2 = -1;
  ch(56).sex = 0;
  main->physicalMeasure();
  EXPECT_EQ(ch(1).state, st::freetime) << "a boy";
  EXPECT_EQ(askedState(ch(4)), st::physicalMeasure);
  // The two station fields hold -2 while closed, -1 when open and free, and otherwise the number
  // of the girl being measured. Time alone does not open them, as the half second below shows; the
  // nurse's arrival does.
  EXPECT_EQ(Main::mesure1, -2);
  EXPECT_EQ(Main::mesure2, -2);
  EXPECT_FLOAT_EQ(ch(56).speed, 2.5f);
  runFor(0.5f);
  EXPECT_EQ(Main::mesure1, -2);
  ch(56).isGoal = true;
  world.step();
  EXPECT_EQ(Main::mesure1, -1);
  EXPECT_EQ(Main::mesure2, -1);
  EXPECT_EQ(ch(56).preTalkText, "身体測定\nはじめるわよ");
}

TEST_F(Measurement, AGirlChangesQueuesIsMeasuredAndChangesBack) {
  struct Case {
    float height;
    std::string_view cm, kg;
    bool bad;
  };
  eng::LogCapture quiet;
  quiet.silence(true);
  // The readings scale with the height factor from 158 cm and 53 kg: 1.02 gives 161.16, shown as
  // 161.2, and 54.06, shown as 54.1. The second weight counts as bad news and the first does not.
  for (const Case& k : {Case{1.0f, "身長158.0cm", "体重53.0kg", false}, Case{1.02f, "身長161.2cm", "体重54.1kg", true}}) {
    SCOPED_TRACE(k.kg);
    main->state = -1;
    Character& girl = ch(4);
    girl.height = k.height;
    girl.cosNo = 0;
    eng::SceneObject& l = locker(4);
    eng::SceneObject& door = *l.find("door");
    // Students standing at their goal react to bad news.
    for (int no : {6, 8, 10, 12, 14, 16}) {
      Character& s = ch(no);
      s.sex = 1;
      s.isGoal = true;
      s.showTalkText("");
    }
    main->physicalMeasure();
    // With all the other girls sent off, girl 4 is alone in the queue, so each station she reaches
    // is free and the timings below depend on nobody else.
    for (int no = 0; no < Main::castSize(); ++no)
      if (no != 4 && no != 56 && ch(no).state == st::physicalMeasure) ch(no).newGoal0(st::freetime, nullptr);
    EXPECT_EQ(girl.preTalkText, "身体測定だから\nロッカーに行きます");
    ch(56).isGoal = true;
    girl.isGoal = true;
    world.step();
    ASSERT_EQ(Main::mesure1, -1);
    EXPECT_EQ(door.localPosition(), eng::Vec3(0.015f, 0.0f, 0.523f));
    runFor(6.05f);
    EXPECT_EQ(girl.cosNo, 4);
    EXPECT_EQ(girl.preTalkText, "バスタオルにチェンジ");
    // Changing takes two waits of 6 s, with one change of cosNo after each; the door closes and
    // she heads for the queue only after the second. The way back at the end has the same two
    // halves.
    runFor(6.0f);
    EXPECT_EQ(girl.cosNo, 5);
    EXPECT_EQ(door.localPosition(), eng::Vec3(0.0f));
    EXPECT_EQ(girl.goalPos, world.find("/WayPoint/nurse4")->position());
    girl.isGoal = true;
    world.step();
    EXPECT_EQ(Main::mesure1, 4);
    EXPECT_FLOAT_EQ(girl.speed, 0.6f);
    girl.isGoal = true;
    world.step();
    EXPECT_EQ(girl.preTalkText, "背伸びたかな？");
    EXPECT_EQ(girl.object().position(), world.find("/WayPoint/nurse2")->position());
    runFor(6.05f);
    EXPECT_EQ(ch(56).preTalkText, k.cm);
    runFor(3.05f);
    // She moves on to the second station 3 s after her height is read. The first is not offered to
    // anyone else meanwhile, and both come free together when the nurse calls for the next.
    EXPECT_EQ(Main::mesure2, 4);
    girl.isGoal = true;
    world.step();
    EXPECT_EQ(girl.preTalkText, "・・・");
    runFor(6.05f);
    EXPECT_EQ(ch(56).preTalkText, k.kg);
    int remarks = 0;
    for (int no : {6, 8, 10, 12, 14, 16}) remarks += ch(no).preTalkText == "やばい";
    if (k.bad) {
      EXPECT_EQ(girl.preTalkText, "やばい");
      // Some of the six bystanders must join in, but not all of them; the exact number is left
      // open.
      EXPECT_GT(remarks, 0);
      EXPECT_LT(remarks, 6);
    } else {
      EXPECT_EQ(girl.preTalkText, "・・・");
      EXPECT_EQ(remarks, 0);
    }
    runFor(3.05f);
    EXPECT_EQ(ch(56).preTalkText, "次");
    EXPECT_EQ(Main::mesure1, -1);
    EXPECT_EQ(Main::mesure2, -1);
    EXPECT_FLOAT_EQ(girl.speed, 2.0f);
    girl.isGoal = true;
    world.step();
    runFor(6.05f);
    EXPECT_EQ(girl.cosNo, 4);
    runFor(6.0f);
    EXPECT_EQ(girl.preTalkText, "制服にチェンジ");
    EXPECT_EQ(girl.state, st::freetime);
    EXPECT_EQ(door.localPosition(), eng::Vec3(0.0f));
    ch(56).newGoal0(st::freetime, nullptr);
  }
}

TEST_F(Measurement, AGirlStoppedAtAStationFreesItAndTheNextStepsForward) {
  struct Case {
    std::string_view how;
    bool kill;
  };
  eng::LogCapture quiet;
  quiet.silence(true);
  for (const Case& k : {Case{"killed", true}, Case{"sent away", false}}) {
    SCOPED_TRACE(k.how);
    main->state = -1;
    // The first round leaves its holder dead, so everyone is revived before the second begins.
    for (int no = 0; no < Main::castSize(); ++no) ch(no).isDead = false;
    main->physicalMeasure();
    runFor(0.1f);
    arriveAll();
    world.step();
    runFor(12.2f);  // every girl changed and on the way to the queue
    arriveAll();
    world.step();
    ASSERT_GE(Main::mesure1, 0);
    const int first = Main::mesure1;
    Character& holder = ch(first);
    if (k.kill) holder.kill(eng::Vec3(0.0f, 0.0f, 1.0f), 10.0f, 0.0f);
    else holder.newGoal0(st::freetime, nullptr);
    // No step lies between the stop and this check: both being killed and being given another goal
    // must release the station at once, without waiting for a poll.
    EXPECT_EQ(Main::mesure1, -1);
    runFor(0.25f);
    EXPECT_GE(Main::mesure1, 0);
    EXPECT_NE(Main::mesure1, first);
    for (int no = 0; no < Main::castSize(); ++no) ch(no).newGoal0(st::freetime, nullptr);
  }
}

TEST_F(Measurement, ANurseCalledBackDuringAMeasurementLeavesTheHeldStationToItsGirl) {
  eng::LogCapture quiet;
  quiet.silence(true);
  main->physicalMeasure();
  runFor(0.1f);
  arriveAll();
  world.step();
  runFor(12.2f);  // every girl changed and at the queue
  arriveAll();
  world.step();
  ASSERT_GE(Main::mesure1, 0);
  const int first = Main::mesure1;
  // The nurse is taken away; the next poll of a waiting girl calls her back, and on her way she
  // closes only the station nobody holds.
  ch(56).newGoal0(st::freetime, nullptr);
  runFor(0.15f);
  ASSERT_EQ(ch(56).state, st::physicalMeasure);
  // A returning nurse treats the stations separately: the one with an active girl keeps its
  // holder, the idle one is closed with -2 until she is back at her post.
  EXPECT_EQ(Main::mesure1, first);
  EXPECT_EQ(Main::mesure2, -2);
  ch(56).isGoal = true;
  world.step();
  EXPECT_EQ(Main::mesure2, -1);
  // The first girl goes on to her weight; nobody else steps forward before she is done.
  std::vector<int> holders;
  // Only the first girl is made to arrive, on every frame, so her walks cost no time and what
  // remains is about 18 s of waits. The cap of 30 s leaves room for that.
  for (int frame = 0; frame < 30 * 60; ++frame) {
    ch(first).isGoal = true;
    world.step();
    if (ch(56).preTalkText == "次") break;  // both given back: the next may step up in this frame
    if (Main::mesure1 >= 0) holders.push_back(Main::mesure1);
    if (Main::mesure2 >= 0) holders.push_back(Main::mesure2);
  }
  EXPECT_EQ(ch(56).preTalkText, "次");
  for (int h : holders) EXPECT_EQ(h, first);
  for (int no = 0; no < Main::castSize(); ++no) ch(no).newGoal0(st::freetime, nullptr);
}

TEST_F(Measurement, WithoutANurseTheQueueStaysClosedAndALeavingNurseIsCalledBack) {
  eng::LogCapture quiet;
  quiet.silence(true);
  ch(56).isDead = true;
  main->physicalMeasure();
  runFor(0.1f);
  arriveAll();
  world.step();
  runFor(12.2f);
  arriveAll();
  world.step();
  // Girls are now waiting at the queue, yet with the nurse dead nobody arrives to open the
  // stations, so they stay at -2.
  runFor(1.0f);
  EXPECT_EQ(Main::mesure1, -2);

  main->state = -1;
  ch(56).isDead = false;
  main->physicalMeasure();
  ch(56).isGoal = true;
  world.step();
  ASSERT_EQ(Main::mesure1, -1);
  ch(56).newGoal0(st::freetime, nullptr);
  runFor(0.05f);
  for (int no = 0; no < Main::castSize(); ++no) ch(no).newGoal0(st::freetime, nullptr);
  // A girl already waiting at the queue: the nurse's departure is noticed at the next poll.
  Main::mesure1 = Main::mesure2 = 7;  // a stale holder: a boy in free time
  ch(4).newGoal0(st::physicalMeasure, nullptr);
  ch(4).isGoal = true;
  world.step();
  runFor(12.2f);
  ch(4).isGoal = true;
  world.step();
  runFor(0.15f);
  EXPECT_EQ(ch(56).state, st::physicalMeasure) << "called back";
  EXPECT_EQ(Main::mesure1, -2) << "the stale hold is dropped and the nurse closes the queue on her way";
}

}  // namespace
