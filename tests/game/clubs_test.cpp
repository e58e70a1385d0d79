// Club time and physical education on a hand-built cast whose own frames are off: the walks end
// when a test says so (isGoal), and only the routines and their waits run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/npc/clubs.h"
#include "tests/game/game_fixture.h"

namespace {

using game::Character;
using game::Main;
using st = Character::st;

// The tests count time in steps of a sixtieth of a second, so their second-based waits become
// whole numbers of world steps.
constexpr float kFrame = 1.0f / 60.0f;

// The controller has one looping state and no transitions that would use up a trigger. A trigger
// set by a routine therefore stays readable through getBool until a test resets it.
constexpr const char* kController = R"({
  "parameters": [{"name": "SitDown", "type": "bool"}, {"name": "SitDown2", "type": "bool"},
                 {"name": "Kick", "type": "trigger"}, {"name": "Kick2", "type": "trigger"},
                 {"name": "Punch", "type": "trigger"}, {"name": "Nage", "type": "trigger"},
                 {"name": "speed", "type": "float"}],
  "states": [{"name": "idle", "length": 1.0, "loop": true}]
})";

// Game speed, language and both seat tables are static members of Main and outlive a test. The
// fixture sets the speed and the tables before each test and puts speed and language back
// afterwards.
class Clubs : public game::testing::GameFixture {
 protected:
  // BallGames inherits this, so it runs once for each of the two suites.
  static void SetUpTestSuite() { game::registerComponents(); }

  void SetUp() override {
    Main::speed4 = 1.0f;
    spawnRoutineCast(12);  // 2 is the player
    // -1 marks a seat as held by nobody, in this table and in the sitter table.
    Main::FreeSeats.fill(-1);
    Main::sittingSeat.fill(-1);
  }
  void TearDown() override {
    Main::speed4 = 1.0f;
    Main::English = false;
  }

  eng::SceneObject& placeAt(const std::string& path, eng::Vec3 p) {
    eng::SceneObject& o = game::testing::objectAtPath(world, path);
    o.setPosition(p);
    return o;
  }
  // Rounds to the nearest frame, so float error cannot drop one: 1.45 s gives 87 steps and 3.05 s
  // gives 183.
  void runFor(float seconds) { world.run(static_cast<int>(std::lround(seconds / kFrame))); }
  void giveAnimator(Character& c) {
    eng::Animator& a = c.object().addComponent<eng::Animator>();
    a.setController(eng::AnimatorController::parse(kController, "test", "character"));
    c.anim = &a;
  }
  // Keeps the handle in the character so that a test can stop the routine or ask whether it is
  // alive. The opening's text and goal are expected right after this call, before any world step.
  void startRoutine(Character& c, eng::Routine r, std::string_view name) { c.routine = c.start(std::move(r), name); }
  // Ends the walk without moving the character. Whether it then counts as being at the ball
  // depends only on where the test placed the two.
  void arrive(Character& c) {
    c.isGoal = true;
    world.step();
  }
};

// ---- who plays -----------------------------------------------------------------------------------

TEST_F(Clubs, TheCountTakesClassmatesOrClubMatesWhileTheSearchTakesEitherAndSkipsTheAbsent) {
  // Character 5 does the asking. 7, 8 and 9 match the sport but are ruled out by being dead, gone
  // or frozen, and 10 plays something else.
  Character& me = ch(5);
  ch(3).taikuNo = 1;   // a PE classmate
  ch(4).clubNo = 1;    // a club member
  ch(6).clubNo = 1;
  ch(7).clubNo = 1;
  ch(7).isDead = true;
  ch(8).taikuNo = 1;
  ch(8).isExit = true;
  ch(9).clubNo = 1;
  ch(9).freeze = true;
  ch(10).clubNo = 5;   // another sport
  ch(11).taikuNo = 1;

  // With no lesson, the asker's club mates are counted. 5 is in the club too but does not count
  // itself, so only 4 and 6 remain.
  me.clubNo = 1;
  me.taikuNo = 0;
  EXPECT_EQ(game::npc::ballGameCount(me, 1), 2) << "club members 4 and 6 after school";
  // The lesson takes precedence over the club: clubNo is still 1, yet only classmates are counted
  // now.
  me.taikuNo = 1;
  EXPECT_EQ(game::npc::ballGameCount(me, 1), 2) << "PE classmates 3 and 11 during the lesson";

  // The receivers are 3, 4, 6 and 11 in number order, whatever the count.
  const int expected[] = {3, 4, 6, 11, -1};
  // Unlike the count, the search mixes both groups. It skips the asker, and an index past the last
  // receiver gives -1.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(game::npc::ballGameReceiver(me, 1, k), expected[k]) << k;
  EXPECT_FALSE(game::npc::ballGameParticipant(&ch(7), 1));
  EXPECT_FALSE(game::npc::ballGameParticipant(&ch(10), 1));
  EXPECT_FALSE(game::npc::ballGameParticipant(nullptr, 1));
}

// The distances to the ball at x = 10 are 4 m for 3, 4 m for 4 and 20 m for 6. The tie goes to the
// lower number. Moving 4 to x = 6.1 makes it 3.9 m and lets it win.
TEST_F(Clubs, TheNearestToTheBallIsTheFirstOfEqualsAndOnlyStrictlyNearerReplaces) {
  const eng::Vec3 ball(10.0f, 0.0f, 0.0f);
  for (int no : {3, 4, 6}) ch(no).clubNo = 1;
  ch(3).object().setPosition({14.0f, 0.0f, 0.0f});
  ch(4).object().setPosition({6.0f, 0.0f, 0.0f});   // as near as 3, later
  ch(6).object().setPosition({10.0f, 0.0f, 20.0f});
  EXPECT_EQ(game::npc::nearestToBall(ball, 1), 3);
  ch(4).object().setPosition({6.1f, 0.0f, 0.0f});
  EXPECT_EQ(game::npc::nearestToBall(ball, 1), 4);
  // A dead player drops out of the search, so the choice falls back to 3.
  ch(4).isDead = true;
  EXPECT_EQ(game::npc::nearestToBall(ball, 1), 3);
  EXPECT_EQ(game::npc::nearestToBall(ball, 2), -1) << "nobody plays";
  // Beyond the search's start nobody is nearest.
  EXPECT_EQ(game::npc::nearestToBall({20000.0f, 0.0f, 0.0f}, 1), -1);
}

// ---- the ball games ------------------------------------------------------------------------------

TEST_F(Clubs, TheOpeningSaysWhereItGoesAndWalksToTheGatheringPoint) {
  // The sport number goes into clubNo in every case and into taikuNo only for a lesson, so the
  // lesson rows also show that the lesson's words win over the club's. The game club's lesson row
  // still expects the club to be named.
  struct Case {
    int state, sport;
    bool lesson, english;
    const char* point;
    std::string said;
  };
  const Case cases[] = {
      {st::toTennisClub, 1, true, false, "/WayPoint/tennis", "テニスの授業へ行きます"},
      {st::toTennisClub, 1, false, true, "/WayPoint/tennis", "我要去\n 网球俱乐部"},
      {st::toSwimmingClub, 2, true, true, "/WayPoint/pool", "我要去上\n游泳课"},
      {st::toSwimmingClub, 2, false, false, "/WayPoint/pool", "水泳部へ行きます"},
      {st::toBaskeClub, 5, true, false, "/WayPoint/baske", "バスケの授業に行きます"},
      {st::toBaskeClub, 5, false, true, "/WayPoint/baske", "我要去篮球俱乐部。"},
      {st::toKarateClub, 4, true, true, "/WayPoint/karate", "我要去上\n 空手道课"},
      {st::toKarateClub, 4, false, false, "/WayPoint/karate", "空手部へ行きます"},
      {st::toGameClub, 3, true, false, "/WayPoint/game", "ゲーム研究会へ行きます"},
      {st::toGameClub, 3, false, true, "/WayPoint/game", "我要去\n 游戏俱乐部"},
  };
  int x = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.said);
    Main::English = k.english;
    Character& c = ch(5);
    c.routine.stop();
    c.clubNo = k.sport;
    c.taikuNo = k.lesson ? k.sport : 0;
    // Leftovers of an earlier walk, set to non-default values so that the resets to -1 and 0 below
    // can be seen.
    c.goalNo = 7;
    c.stackPoint = 3;
    // Each case gets its own x, starting at 3 and rising by 3, so a goal position left from the
    // case before cannot pass the check.
    const eng::Vec3 at(static_cast<float>(x += 3), 0.0f, 40.0f);
    placeAt(k.point, at);
    switch (k.state) {
      case st::toTennisClub: startRoutine(c, c.stateTennisClub(), "stateTennisClub"); break;
      case st::toSwimmingClub: startRoutine(c, c.stateSwimmingClub(), "stateSwimmingClub"); break;
      case st::toBaskeClub: startRoutine(c, c.stateBaskeClub(), "stateBaskeClub"); break;
      case st::toKarateClub: startRoutine(c, c.statekarateClub(), "statekarateClub"); break;
      default: startRoutine(c, c.stateGameClub(), "stateGameClub"); break;
    }
    EXPECT_EQ(c.preTalkText, k.said);
    EXPECT_EQ(c.state, k.state);
    EXPECT_EQ(c.goalNo, -1);
    EXPECT_EQ(c.stackPoint, 0);
    // The walk heads for a fixed position, not for an object it would follow.
    EXPECT_EQ(c.goal.get(), nullptr);
    EXPECT_EQ(c.goalPos, at);
    // No time limit: the walk waits for arrival however long it takes.
    runFor(120.0f);
    EXPECT_TRUE(c.routine.alive());
    EXPECT_EQ(c.preTalkText, k.said);
  }
}

// Adds one ball shared by the whole cast, lying half a metre from the tennis gathering point at
// the origin.
class BallGames : public Clubs {
 protected:
  void SetUp() override {
    Clubs::SetUp();
    placeAt("/WayPoint/tennis", {0.0f, 0.0f, 0.0f});
    ball = &placeAt("/ball", {0.5f, 0.3f, 0.0f});
    // The routines reach the ball through the character's own reference, so each cast member needs
    // it set.
    for (int no = 0; no < Main::castSize(); ++no) ch(no).ball = ball;
  }
  // Starts `c` in the tennis routine and brings it to the gathering point.
  void toCourt(Character& c) {
    giveAnimator(c);
    startRoutine(c, c.stateTennisClub(), "stateTennisClub");
    arrive(c);
  }
  eng::SceneObject* ball = nullptr;
};

TEST_F(BallGames, APlayerAtTheBallPassesToThePlayerOrOnlyToTheFirstClubCountParticipants) {
  // 5 has a tennis lesson with no classmate (count 0); 7 and 9 are club members elsewhere, so
  // every member pass goes to 7, the first participant in number order.
  Character& c = ch(5);
  c.taikuNo = 1;
  ch(7).clubNo = 1;
  ch(9).clubNo = 1;
  toCourt(c);
  // The balloon text is how the test tells the two kinds of pass apart: the player is named with
  // getName, a member with getLname.
  const std::string toPlayer = c.getName(2) + "にボールをパス";
  const std::string toFirst = c.getLname(7) + "にボールをパス";
  int players = 0, members = 0;
  bool passedToPlayer = false;
  for (int cycle = 0; cycle < 60; ++cycle) {
    SCOPED_TRACE(cycle);
    // A pass to the player is followed by a slow walk to a spot within 4 m of the gathering point,
    // a pass to a member by another chase. The last pass therefore decides which goal is expected
    // here.
    if (passedToPlayer) {
      // One cycle walking away around the gathering point.
      ASSERT_EQ(c.goal.get(), nullptr);
      EXPECT_FLOAT_EQ(c.speed, 1.5f);
      EXPECT_LE(glm::distance(c.goalPos, eng::Vec3(0.0f)), 4.0f + 1e-4f);
    } else {
      ASSERT_EQ(c.goal.get(), ball) << "a chase cycle";
      ASSERT_EQ(c.preTalkText, "ボールを追う");
      ASSERT_FLOAT_EQ(c.speed, 3.0f);
    }
    arrive(c);  // at the ball: passes at once (the walk-away cleared the flag)
    passedToPlayer = c.preTalkText == toPlayer;
    if (passedToPlayer) {
      ++players;
    } else {
      ASSERT_EQ(c.preTalkText, toFirst);
      ++members;
    }
    // The pass waits 1.5 s of frame time, whatever the game speed.
    Main::speed4 = 7.0f;
    // If the wait were scaled by the speed of 7, it would end after about 0.21 s and the chase
    // text would already be back. The next 0.1 s carries the time past 1.5 s.
    runFor(1.45f);
    ASSERT_NE(c.preTalkText, "ボールを追う");
    runFor(0.1f);
    Main::speed4 = 1.0f;
  }
  // The receiver is drawn at random, so the bounds are set well below what 60 cycles should give.
  EXPECT_GT(players, 5);
  EXPECT_GT(members, 20);
}

TEST_F(BallGames, AParticipantFarFromTheBallChasesOnlyWhenItIsTheNearest) {
  Character& c = ch(5);
  c.clubNo = 1;
  ch(7).clubNo = 1;
  toCourt(c);
  ASSERT_EQ(c.goal.get(), ball);
  // The ball flies off; 7 stands nearer to it, so 5 waits around the gathering point.
  ball->setPosition({20.0f, 0.0f, 0.0f});
  ch(7).object().setPosition({18.0f, 0.0f, 0.0f});
  // The routine is started afresh so that its decision at the gathering point is made with the
  // ball already far away.
  c.routine.stop();
  c.state = st::freetime;
  runFor(0.1f);
  c.state = st::toTennisClub;
  startRoutine(c, c.stateTennisClub(), "stateTennisClub");
  arrive(c);
  EXPECT_EQ(c.goal.get(), nullptr);
  EXPECT_FLOAT_EQ(c.speed, 1.5f);
  // Not at the ball: it waits 1.5 to 3 s, and, now nearest, goes for the ball.
  arrive(c);
  // 7 moves off during the wait, so the chase below shows that the nearest player is judged again
  // when the wait ends.
  ch(7).object().setPosition({60.0f, 0.0f, 0.0f});
  // Just over the longest wait of 3 s, so the next decision has been made whatever length was
  // drawn.
  runFor(3.05f);
  EXPECT_EQ(c.goal.get(), ball);
  EXPECT_EQ(c.goalPos, ball->position());
}

TEST_F(BallGames, AMissingBallLeavesThePlayersWalkingAroundAndALeftStateEndsTheGame) {
  Character& c = ch(5);
  c.clubNo = 1;
  for (int no = 0; no < Main::castSize(); ++no) ch(no).ball = nullptr;
  toCourt(c);
  for (int cycle = 0; cycle < 5; ++cycle) {
    EXPECT_EQ(c.goal.get(), nullptr);
    EXPECT_NE(c.preTalkText, "ボールを追う");
    arrive(c);
    runFor(3.05f);
  }
  // Leaving the state does not kill the routine at once. It needs the arrival and the rest of its
  // wait before it notices and ends.
  c.state = st::talking;
  arrive(c);
  runFor(3.05f);
  EXPECT_FALSE(c.routine.alive());
}

TEST_F(BallGames, ABallLostBelowTheGroundsComesBackToTheGatheringPoint) {
  Character& c = ch(5);
  c.clubNo = 1;
  toCourt(c);
  // The two depths lie either side of the limit: at -19 the ball stays where it is, at -20.5 it is
  // brought back to 1 m above the gathering point.
  ball->setPosition({40.0f, -19.0f, 0.0f});
  for (int i = 0; i < 3; ++i) arrive(c), runFor(3.05f);
  EXPECT_EQ(ball->position(), eng::Vec3(40.0f, -19.0f, 0.0f)) << "not yet lost";
  ball->setPosition({40.0f, -20.5f, 0.0f});
  for (int i = 0; i < 3; ++i) arrive(c), runFor(3.05f);
  EXPECT_EQ(ball->position(), eng::Vec3(0.0f, 1.0f, 0.0f));
  // Its flight is stopped too.
  eng::SceneObject& other = placeAt("/lost", {0.0f, -50.0f, 0.0f});
  eng::Rigidbody& body = other.addComponent<eng::Rigidbody>();
  // A ball that kept its fall of 30 m/s would drop away again from the place it was returned to.
  body.setVelocity({3.0f, -30.0f, 0.0f});
  game::npc::bringBackLostBall(other, {5.0f, 0.0f, 5.0f});
  EXPECT_EQ(other.position(), eng::Vec3(5.0f, 1.0f, 5.0f));
  EXPECT_EQ(body.velocity(), eng::Vec3(0.0f));
}

// Only the horizontal distance counts. The second case is about 3.1 m away in a straight line, but
// 0.79 m on the level, so it still passes.
TEST_F(BallGames, AtTheBallMeansWithinEightTenthsOfAMetreLevelWithTheBall) {
  struct Case {
    const char* what;
    eng::Vec3 ball;
    bool passes;
  };
  const Case cases[] = {
      {"0.79 m aside", {0.79f, 0.0f, 0.0f}, true},
      {"0.79 m aside and 3 m up", {0.0f, 3.0f, 0.79f}, true},
      {"0.81 m aside", {0.0f, 0.0f, -0.81f}, false},
  };
  Character& c = ch(5);
  c.clubNo = 1;
  ch(7).clubNo = 1;  // someone to pass to, so every arrival at the ball passes
  giveAnimator(c);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.routine.stop();
    // Stopping the routine does not cancel a strike already scheduled by name, so a pending one is
    // removed separately, or it would show up in the next case.
    c.cancelInvoke("kick");
    c.anim->resetTrigger("Kick");
    c.object().setPosition(eng::Vec3(0.0f));
    ball->setPosition(k.ball);
    startRoutine(c, c.stateTennisClub(), "stateTennisClub");
    arrive(c);
    ASSERT_EQ(c.goal.get(), ball);
    arrive(c);  // where it stands: the ball has not moved
    EXPECT_EQ(c.anim->getBool("Kick"), k.passes);
    EXPECT_EQ(c.isInvoking("kick"), k.passes);
  }
}

// The ball is chosen by a member pointer, so one loop can drive three sports. The animation
// trigger and the strike's name are separate columns because they need not match: basketball plays
// "Kick" but schedules "kick2".
TEST_F(Clubs, EachBallGameChasesAtItsSpeedAndPassesWithItsOwnBlowAndWords) {
  struct Case {
    const char* sport;
    int state, n;
    const char* point;
    eng::Ref<eng::SceneObject> Character::*ball;
    float speed;
    std::string_view pass, strike, chase, toPlayer, toMember;
  };
  const Case cases[] = {
      {"tennis", st::toTennisClub, 1, "/WayPoint/tennis", &Character::ball, 3.0f, "Kick", "kick", "追球", "把球传给\n ",
       "把球传给\n"},
      {"pool", st::toSwimmingClub, 2, "/WayPoint/pool", &Character::ball2, 2.0f, "Punch", "punch", "追球", "把球传给\n",
       "把球传给\n"},
      {"basketball", st::toBaskeClub, 5, "/WayPoint/baske", &Character::ball3, 3.0f, "Kick", "kick2", "我会跟着球。",
       "传球给\n  ", "传球给\n "},
  };
  Main::English = true;
  Character& c = ch(5);
  giveAnimator(c);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sport);
    c.routine.stop();
    c.clubNo = k.n;
    ch(7).clubNo = k.n;  // the one member to pass to
    c.object().setPosition(eng::Vec3(0.0f));
    placeAt(k.point, eng::Vec3(0.0f));
    c.*k.ball = &placeAt(std::string("/") + k.sport + "Ball", {0.5f, 0.3f, 0.0f});
    switch (k.state) {
      case st::toTennisClub: startRoutine(c, c.stateTennisClub(), "stateTennisClub"); break;
      case st::toSwimmingClub: startRoutine(c, c.stateSwimmingClub(), "stateSwimmingClub"); break;
      default: startRoutine(c, c.stateBaskeClub(), "stateBaskeClub"); break;
    }
    arrive(c);
    const std::string toPlayer = std::string(k.toPlayer) + c.getName(2);
    const std::string toMember = std::string(k.toMember) + c.getLname(7);
    int players = 0, members = 0;
    for (int cycle = 0; cycle < 40; ++cycle) {
      SCOPED_TRACE(cycle);
      // The goal shows which kind of cycle this is: the ball itself for a chase, no object for the
      // walk that follows a pass to the player.
      if (c.goal.get() == (c.*k.ball).get()) {
        EXPECT_FLOAT_EQ(c.speed, k.speed);
        EXPECT_EQ(c.preTalkText, k.chase);
      } else {
        EXPECT_FLOAT_EQ(c.speed, 1.5f) << "walking away after a pass to the player";
      }
      // Cleared before the arrival so that the trigger seen afterwards can only come from this
      // pass.
      c.anim->resetTrigger(k.pass);
      arrive(c);  // it stands at the ball, so every arrival passes
      EXPECT_TRUE(c.anim->getBool(k.pass));
      EXPECT_TRUE(c.isInvoking(k.strike));
      if (c.preTalkText == toPlayer) {
        ++players;
      } else {
        EXPECT_EQ(c.preTalkText, toMember);
        ++members;
      }
      // Longer than the 1.5 s pass and the strike's delay, so no strike of this cycle is still
      // pending when the next one is checked.
      runFor(1.55f);
    }
    EXPECT_GT(players, 3);
    EXPECT_GT(members, 10);
    ch(7).clubNo = 0;
  }
}

// ---- the strikes ---------------------------------------------------------------------------------

TEST_F(Clubs, EachStrikePushesItsBallAlongTheForwardAxisWithWholeStrengthsAndStandsUp) {
  Character& c = ch(5);
  // A quarter turn takes the character's forward away from the world's, so a strike along the
  // world axis would fail the check on sideways motion.
  c.object().setEulerAngles({0.0f, 90.0f, 0.0f});
  struct Case {
    const char* name;
    eng::Ref<eng::SceneObject> Character::*ball;
    void (Character::*strike)();
    std::set<int> forward, up;
  };
  // The sets hold every strength expected along forward and up. A kick, for example, gives 5, 6 or
  // 7 forward and 1, 2 or 3 up.
  const Case cases[] = {
      {"kick", &Character::ball, &Character::kick, {5, 6, 7}, {1, 2, 3}},
      {"kick2", &Character::ball3, &Character::kick2, {3}, {2, 3, 4, 5}},
      {"punch", &Character::ball2, &Character::punch, {13, 14, 15, 16, 17}, {0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    eng::SceneObject& b = placeAt(std::string("/") + k.name + "Ball", {0.0f, 5.0f, 0.0f});
    eng::Rigidbody& body = b.addComponent<eng::Rigidbody>();
    body.setUseGravity(false);
    c.*k.ball = &b;
    std::set<int> forward, up;
    // The sets must match exactly, so each strength has to turn up at least once. With five
    // equally likely values, 200 strikes make a miss practically impossible.
    for (int i = 0; i < 200; ++i) {
      // Without this the strikes would add up and the velocity would no longer show a single one.
      body.setVelocity(eng::Vec3(0.0f));
      c.isCrouch = true;
      (c.*k.strike)();
      EXPECT_FALSE(c.isCrouch);
      // Velocity times mass gives back the impulse, which makes the result independent of the
      // body's mass.
      const eng::Vec3 v = body.velocity() * body.mass();
      const float f = glm::dot(v, c.object().forward());
      const float u = glm::dot(v, c.object().up());
      // Whatever remains after taking out the forward and up parts must be zero, so nothing is
      // pushed sideways.
      ASSERT_NEAR(glm::length(v - f * c.object().forward() - u * c.object().up()), 0.0f, 1e-4f);
      forward.insert(static_cast<int>(std::lround(f)));
      up.insert(static_cast<int>(std::lround(u)));
      ASSERT_NEAR(f, std::round(f), 1e-4f);
    }
    EXPECT_EQ(forward, k.forward);
    EXPECT_EQ(up, k.up);
  }
}

TEST_F(BallGames, ThePassRunsItsStrikeByNameAfterItsDelayEvenWhenANewGoalFollows) {
  Character& c = ch(5);
  c.clubNo = 1;
  eng::Rigidbody& body = ball->addComponent<eng::Rigidbody>();
  body.setUseGravity(false);
  toCourt(c);
  arrive(c);  // at the ball: a pass, to the player or to nobody (no other participant)
  // With no other participant an arrival may end without a strike, so the test tries again until
  // one is scheduled.
  for (int tries = 0; tries < 40 && !c.isInvoking("kick"); ++tries) {
    runFor(3.05f);
    if (c.goal.get() == ball) arrive(c);
  }
  ASSERT_TRUE(c.isInvoking("kick"));
  // From here only the scheduled call is left, because the routine is stopped and the state has
  // changed. The strike must still come between about 0.3 and 0.45 s after the pass.
  c.routine.stop();
  c.state = st::freetime;
  runFor(0.3f);
  EXPECT_EQ(body.velocity(), eng::Vec3(0.0f));
  runFor(0.15f);
  EXPECT_GT(glm::length(body.velocity()), 4.0f);
}

// ---- karate --------------------------------------------------------------------------------------

TEST_F(Clubs, KarateBandsIncludeTheirUpperEnds) {
  // Each band is checked at its edges: 1000 is still a throw and 1001 already a punch. Rolls from
  // 5501 to 9999, about 45 in 100, give no move.
  const std::pair<int, std::string_view> cases[] = {
      {0, "Nage"},     {1000, "Nage"},  {1001, "Punch"}, {2500, "Punch"}, {2501, "Kick2"},
      {4000, "Kick2"}, {4001, "Kick"},  {5500, "Kick"},  {5501, ""},      {9999, ""},
  };
  for (const auto& [r, move] : cases) EXPECT_EQ(game::npc::karateMove(r), move) << r;
}

// A seed whose first whole draw from 0..9999 is `roll`.
uint32_t seedDrawing(int roll) {
  // One seed in 10000 is expected to fit, so the search usually ends early and the limit leaves
  // ample room.
  for (uint32_t s = 1; s < 5000000; ++s) {
    eng::Random r(s);
    if (r.range(0, 10000) == roll) return s;
  }
  // This marks the test as failed but does not stop it, so a seed still has to be returned.
  ADD_FAILURE() << "no seed draws " << roll;
  return 1;
}

TEST_F(Clubs, AKarateLessonPlaysTheMoveOfItsRollWithTheBandEdgesBelowAndStepsAboutAbove) {
  struct Case {
    int roll;
    std::string_view move;  // empty: a step about
    bool english;
    std::string_view said;  // the balloon after the cycle's first step
  };
  const Case cases[] = {
      {0, "Nage", true, "喝啊!"},   {1000, "Nage", false, "せいや"}, {1001, "Punch", false, ""},
      {2500, "Punch", false, ""}, {2501, "Kick2", false, ""},    {4000, "Kick2", false, ""},
      {4001, "Kick", false, ""},  {5500, "Kick", false, ""},     {5501, "", false, ""},
      {9999, "", true, ""},
  };
  constexpr std::string_view kMoves[] = {"Nage", "Punch", "Kick2", "Kick"};
  eng::Audio& audio = world.service<eng::Audio>();
  main->se27 = audio.clip("se27");
  const eng::Vec3 point(30.0f, 0.0f, 30.0f);
  placeAt("/WayPoint/karate", point);
  // Double speed halves the wait of 6 to 10 s, which gives the 3 to 5 s checked at the end of each
  // case.
  Main::speed4 = 2.0f;
  Character& c = ch(5);
  c.clubNo = 0;
  // The karate number stands in the lesson field while the club field is 0, so the routine runs as
  // a lesson.
  c.taikuNo = 4;
  giveAnimator(c);
  c.audioSource = &c.object().addComponent<eng::AudioSource>();
  c.fukidasi = &world.createObject("balloon", &c.object()).addComponent<eng::TextMesh>();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.roll);
    Main::English = k.english;
    c.routine.stop();
    for (std::string_view m : kMoves) c.anim->resetTrigger(m);
    // The character starts 4 m from the point. A step planned around the character instead of the
    // point would fail the 2 m limit below.
    c.object().setPosition(point + eng::Vec3(4.0f, 0.0f, 0.0f));
    startRoutine(c, c.statekarateClub(), "statekarateClub");
    EXPECT_EQ(c.preTalkText, k.english ? "我要去上\n 空手道课" : "空手の授業へ行きます") << "the lesson's going text";
    audio.clearPlayed();
    // The seed is set right before the arrival because the roll must be the first number drawn.
    // Another draw in between would shift the result.
    world.random().setSeed(seedDrawing(k.roll));
    arrive(c);  // the first cycle draws its roll
    for (std::string_view m : kMoves) EXPECT_EQ(c.anim->getBool(m), m == k.move) << m;
    int strikes = 0;
    // A move plays the strike sound exactly once, and a step about plays none.
    for (const auto& p : audio.played()) strikes += p.clip == "se27";
    EXPECT_EQ(strikes, k.move.empty() ? 0 : 1);
    EXPECT_EQ(c.fukidasi->text(), k.said);
    if (k.move.empty()) {
      EXPECT_FALSE(c.isGoal) << "a walk is planned";
      EXPECT_LE(glm::distance(c.goalPos, point), 2.0f + 1e-4f);
      // The step is a walk of its own, and the wait before the next cycle starts only once it has
      // ended.
      arrive(c);
    }
    // 6 to 10 s by the speed until the next cycle, which begins by standing.
    c.anim->setBool("SitDown", true);
    float waited = 0.0f;
    while (c.anim->getBool("SitDown") && waited < 6.0f) {
      world.step();
      waited += kFrame;
    }
    EXPECT_GE(waited, 3.0f);
    EXPECT_LE(waited, 5.0f + 2.0f * kFrame);
  }
}

TEST_F(Clubs, KarateMembersPractiseOrStepAboutNearTheirPoint) {
  Character& c = ch(5);
  c.clubNo = 4;
  giveAnimator(c);
  placeAt("/WayPoint/karate", {30.0f, 0.0f, 30.0f});
  startRoutine(c, c.statekarateClub(), "statekarateClub");
  arrive(c);
  for (int i = 0; i < 30; ++i) {
    EXPECT_LE(glm::distance(c.goalPos, eng::Vec3(30.0f, 0.0f, 30.0f)), 2.0f + 1e-4f);
    arrive(c);
    // Covers the longest wait of 10 s at normal speed, so each pass of the loop reaches a new
    // cycle.
    runFor(10.05f);
    ASSERT_TRUE(c.routine.alive());
    // The going text stays up until a throw replaces it with the shout, so these two are the only
    // texts allowed.
    EXPECT_TRUE(c.preTalkText == "空手部へ行きます" || c.preTalkText == "せいや") << c.preTalkText;
  }
  c.state = st::talking;
  arrive(c);
  runFor(10.05f);
  EXPECT_FALSE(c.routine.alive());
}

// ---- the game club -------------------------------------------------------------------------------

TEST_F(Clubs, TheGameClubFillsSeatTenThenThirtyOneToThirtySixAndTheEighthFindsNone) {
  Main::freeSeat.assign(Main::freeSeatCount, {});
  for (int k : {10, 31, 32, 33, 34, 35, 36})
    Main::freeSeat[k] = &placeAt("/Seats/Chair (" + std::to_string(k) + ")", {static_cast<float>(k), 0.0f, 0.0f});
  // Seat 31 has a sitter but no claim, and it is still given to member 1 below, so claiming looks
  // only at FreeSeats.
  Main::sittingSeat[31] = 9;  // the sitter table is left alone
  const int expected[] = {10, 31, 32, 33, 34, 35, 36, -1};
  for (int m = 0; m < 8; ++m) EXPECT_EQ(game::npc::claimGameClubSeat(m), expected[m]) << m;
  for (int m = 0; m < 7; ++m) EXPECT_EQ(Main::FreeSeats[expected[m]], m);
  EXPECT_EQ(Main::sittingSeat[31], 9);
  // Releasing clears a character from both tables: 9 stands only in the sitter table, 1 only among
  // the claims.
  game::npc::releaseFreeSeats(9);
  EXPECT_EQ(Main::sittingSeat[31], -1);
  game::npc::releaseFreeSeats(1);
  EXPECT_EQ(Main::FreeSeats[31], -1);
  // The search starts from the front of the order each time, so the newcomer gets the gap at 31.
  EXPECT_EQ(game::npc::claimGameClubSeat(8), 31);
  // A seat missing from the scene is passed over.
  game::npc::releaseFreeSeats(8);
  Main::freeSeat[31] = nullptr;
  EXPECT_EQ(Main::FreeSeats[32], 2);
  // 31 is unclaimed but has no object, and the other six are taken, so nothing is left.
  EXPECT_EQ(game::npc::claimGameClubSeat(8), -1) << "31 is missing, the rest held";
}

TEST_F(Clubs, AGameClubMemberSitsAtItsSeatStandsUpAndReleasesIt) {
  Main::freeSeat.assign(Main::freeSeatCount, {});
  eng::SceneObject& chair = placeAt("/Seats/Chair (10)", {4.0f, 0.0f, 2.0f});
  chair.setEulerAngles({0.0f, 45.0f, 0.0f});
  Main::freeSeat[10] = &chair;
  placeAt("/WayPoint/game", {0.0f, 0.0f, 0.0f});
  Character& c = ch(5);
  c.clubNo = 3;
  giveAnimator(c);
  startRoutine(c, c.stateGameClub(), "stateGameClub");
  arrive(c);
  bool sat = false;
  // Each cycle either heads for the seat or walks about, by chance, so the test allows up to 80
  // cycles for the member to choose the seat.
  for (int cycle = 0; cycle < 80 && !sat; ++cycle) {
    if (c.goal.get() == &chair) {
      // The seat is claimed when the member sets out, not when it sits down, and the sitter table
      // stays untouched.
      EXPECT_EQ(Main::FreeSeats[10], 5);
      EXPECT_EQ(Main::sittingSeat[10], -1);
      arrive(c);
      EXPECT_EQ(c.preTalkText, "楽しい");
      EXPECT_TRUE(c.anim->getBool("SitDown"));
      // Sitting puts the character exactly on the chair. Its own walk never moved it here, since
      // arrive only sets the flag.
      EXPECT_EQ(c.object().position(), chair.position());
      sat = true;
    } else {
      EXPECT_EQ(c.goal.get(), nullptr);
      EXPECT_EQ(Main::FreeSeats[10], -1) << "walking away gives the seat back";
      arrive(c);
      runFor(10.05f);
    }
  }
  ASSERT_TRUE(sat);
  runFor(19.9f);
  EXPECT_TRUE(c.anim->getBool("SitDown")) << "seated at least 20 s";
  bool stood = false;
  // The stay has a random length, so the test looks once a second for up to 400 s. A goal that is
  // no longer the chair shows that the member has left it.
  for (int s = 0; s < 400 && !stood; ++s) {
    runFor(1.0f);
    stood = c.goal.get() == nullptr;
  }
  EXPECT_TRUE(stood);
  EXPECT_FALSE(c.anim->getBool("SitDown"));
  // Standing up must give the claim back, or the seat would stay closed to the other members.
  EXPECT_EQ(Main::FreeSeats[10], -1);
}

}  // namespace
