// Path planning on the school's navigation mesh: the snap of the goal, the plan's corner
// bookkeeping, the goalBias drift, the push apart, the random reachable points, the flight goals
// and the agent switched off again after every operation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/nav_school_fixture.h"

namespace game {
namespace {

using testing::NavSchool;
using st = Character::st;

float across(eng::Vec3 a, eng::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct PathPlanning : NavSchool {
  eng::Vec3 open;  // a flat stretch of plain floor outside: 3 m around it are mesh at one height

  PathPlanning() {
    open = floorAt("/WayPoint/Spawn");
    // Later checks measure pushes and snaps against this height, so make sure it is flat.
    for (float dx = -3.0f; dx <= 3.0f; dx += 0.5f)
      for (float dz = -3.0f; dz <= 3.0f; dz += 0.5f) {
        const eng::NavHit h = nav.nearestPoint(open + eng::Vec3(dx, 0.0f, dz), 0.05f, 1);
        EXPECT_TRUE(h.found() && std::fabs(h.position.y - open.y) < 0.02f) << dx << "," << dz;
      }
  }
};

TEST_F(PathPlanning, GoalSnapsOntoTheMeshWithinOnePointNineMetres) {
  Character& c = make(open + eng::Vec3(2.0f, 0.0f, 0.0f));
  c.goalNo = -1;
  struct Row {
    float above;  // metres straight above the floor point
    bool snaps;
  };
  for (const Row r : {Row{0.05f, true}, Row{0.35f, true}, Row{1.0f, true}, Row{1.85f, true}, Row{1.95f, false},
                      Row{2.5f, false}}) {
    const eng::Vec3 raw = open + eng::Vec3(0.0f, r.above, 0.0f);
    c.goalPos = raw;
    c.calcPath();
    if (r.snaps) {
      EXPECT_NEAR(glm::length(c.goalPos - open), 0.0f, 0.02f) << r.above;
    } else {
      EXPECT_EQ(c.goalPos, raw) << r.above;
      // The path is still computed, toward the raw point.
      const eng::NavPath direct = nav.findPath(c.object().position(), raw);
      EXPECT_EQ(c.path.corners, direct.corners) << r.above;
    }
  }
}

TEST_F(PathPlanning, PlanStartsAtCornerOneOrLeavesTheNextPointAtZero) {
  Character& c = make(open);
  c.goalNo = -1;
  c.goalPos = floorAt("/School/shop2");
  c.index = 7;
  c.calcPath();
  ASSERT_GE(c.path.corners.size(), 2u);
  EXPECT_EQ(c.index, 1);
  EXPECT_EQ(c.length, static_cast<int>(c.path.corners.size()));
  EXPECT_EQ(c.NextPos, c.path.corners[1]);
  EXPECT_LT(glm::length(c.path.corners.back() - c.goalPos), 0.05f);

  // A character far off the mesh gets no corners: nothing to walk, NextPos zero.
  Character& lost = make(eng::Vec3(5000.0f, 300.0f, 5000.0f));
  lost.goalNo = -1;
  lost.goalPos = open;
  lost.NextPos = eng::Vec3(1.0f);
  lost.calcPath();
  EXPECT_EQ(lost.length, 0);
  EXPECT_EQ(lost.index, 1);
  EXPECT_EQ(lost.NextPos, eng::Vec3(0.0f));
}

TEST_F(PathPlanning, BiasDriftsAPointGoalButNotAnObjectGoal) {
  Character& c = make(open + eng::Vec3(0.0f, 0.0f, 2.0f));
  c.goalNo = -1;
  c.goalBias = eng::Vec3(1.0f, 0.0f, 0.0f);
  c.goalPos = open + eng::Vec3(-1.0f, 0.0f, 0.0f);
  c.calcPath();
  c.calcPath();
  EXPECT_NEAR(across(c.goalPos, open + eng::Vec3(1.0f, 0.0f, 0.0f)), 0.0f, 0.02f);

  eng::SceneObject& mark = world.createObject("mark");
  mark.setPosition(open + eng::Vec3(-1.0f, 0.0f, 0.0f));
  c.goal = &mark;
  c.calcPath();
  c.calcPath();
  EXPECT_NEAR(across(c.goalPos, open), 0.0f, 0.02f);
}

TEST_F(PathPlanning, GoalNumberTakesThatCharactersObject) {
  Character& walker = make(open);
  Character& friendly = make(open + eng::Vec3(2.0f, 0.0f, 1.0f));
  walker.goalNo = friendly.no;
  walker.goalPos = eng::Vec3(99.0f);
  walker.calcPath();
  EXPECT_EQ(walker.goal.get(), &friendly.object());
  EXPECT_NEAR(across(walker.goalPos, friendly.object().position()), 0.0f, 0.02f);

  // An emptied slot gives no object; the point goal stays.
  Character& other = make(open);
  Main::clearCharacterSlot(friendly.no);
  other.goalNo = friendly.no;
  other.goalPos = open + eng::Vec3(0.0f, 0.0f, 2.0f);
  other.calcPath();
  EXPECT_FALSE(other.goal);
  EXPECT_NEAR(across(other.goalPos, open + eng::Vec3(0.0f, 0.0f, 2.0f)), 0.0f, 0.02f);
}

TEST_F(PathPlanning, PersonalSpacePushesByTheRadiusLeftOver) {
  struct Row {
    float apart;
    int state;
    float pushed;
  };
  for (const Row r : {Row{1.0f, st::freetime, 0.1f}, Row{1.0f, st::gotoCapture, 0.2f}, Row{0.0f, st::freetime, 1.1f},
                      Row{0.0f, st::gotoCapture, 1.2f}, Row{1.15f, st::freetime, 0.0f}, Row{1.15f, st::gotoCapture, 0.05f}}) {
    Main::ch.clear();
    Main::chcc.clear();
    Character& c = make(open);
    c.object().setRotation(eng::euler(0.0f, 90.0f, 0.0f));  // facing +x: its back is -x
    make(open + eng::Vec3(r.apart, 0.0f, 0.0f));
    c.state = r.state;
    c.personalSpace();
    const eng::Vec3 at = c.object().position();
    EXPECT_NEAR(at.x - open.x, -r.pushed, 0.01f) << r.apart << " state " << r.state;
    EXPECT_NEAR(at.z, open.z, 0.01f);
    EXPECT_NEAR(at.y, open.y, 0.02f);
  }
}

TEST_F(PathPlanning, PersonalSpaceAveragesThePushesAndNeedsAnAgent) {
  Character& c = make(open);
  make(open + eng::Vec3(1.0f, 0.0f, 0.0f));
  make(open + eng::Vec3(0.0f, 0.0f, 0.6f));
  make(open + eng::Vec3(5.0f, 0.0f, 0.0f));  // outside: neither pushes nor counts
  c.personalSpace();
  const eng::Vec3 at = c.object().position();
  EXPECT_NEAR(at.x - open.x, -0.05f, 0.01f);
  EXPECT_NEAR(at.z - open.z, -0.25f, 0.01f);

  Character& noAgent = make(open + eng::Vec3(2.0f, 0.0f, 2.0f), 0, false);
  make(open + eng::Vec3(2.5f, 0.0f, 2.0f));
  noAgent.personalSpace();
  EXPECT_EQ(noAgent.object().position(), open + eng::Vec3(2.0f, 0.0f, 2.0f));
}

TEST_F(PathPlanning, EscapePointsLieOnThePlainFloorAwayFromTheStart) {
  Character& c = make(open);
  for (uint32_t seed = 1; seed <= 25; ++seed) {
    world.random().setSeed(seed);
    const eng::Vec3 p = c.getEscapePos(10.0f);
    if (p == open) continue;
    // The candidate lay at least 5 m away and the mesh point within 3 m of it.
    EXPECT_GE(glm::length(p - open), 2.0f) << seed;
    EXPECT_LE(glm::length(p - open), std::sqrt(300.0f) + 3.0f) << seed;
    EXPECT_TRUE(nav.nearestPoint(p, 0.01f, 1).found()) << seed;
  }
  // The same seed, the same point.
  world.random().setSeed(7);
  const eng::Vec3 first = c.getEscapePos(10.0f);
  world.random().setSeed(7);
  EXPECT_EQ(c.getEscapePos(10.0f), first);

  // Around a place: the vertical draw is only +-0.3 m, so the point stays on this level.
  const eng::Vec3 spot = floorAt("/School/shop2");
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    world.random().setSeed(seed);
    const eng::Vec3 p = c.getEscapePos(spot, 4.0f);
    if (p == spot) continue;
    EXPECT_LE(across(p, spot), std::sqrt(32.0f) + 3.0f) << seed;
    EXPECT_LE(std::fabs(p.y - spot.y), 3.3f) << seed;
  }
}

// The search replayed from the same seed: offsets drawn along forward, right and up, candidates
// nearer than dis/2 skipped, the first with floor mesh within 3 m taken, 20 tries at most.
TEST_F(PathPlanning, EscapeSearchTakesTheFirstFarEnoughCandidateWithFloorNearby) {
  Character& c = make(open);
  int skipped = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    eng::Random replay(seed);
    eng::Vec3 expected = open;
    for (int k = 0; k < 20; ++k) {
      const float f = replay.range(-10.0f, 10.0f);
      const float r = replay.range(-10.0f, 10.0f);
      const float u = replay.range(-10.0f, 10.0f);
      const eng::Vec3 candidate = open + eng::Vec3(r, u, f);
      if (glm::length(candidate - open) < 5.0f) {
        ++skipped;
        continue;
      }
      const eng::NavHit h = nav.nearestPoint(candidate, 3.0f, 1);
      if (h.found()) {
        expected = h.position;
        break;
      }
    }
    world.random().setSeed(seed);
    EXPECT_EQ(c.getEscapePos(10.0f), expected) << seed;
  }
  EXPECT_GT(skipped, 0) << "no seed drew a candidate too near";
}

TEST_F(PathPlanning, EscapeSearchesWithoutMeshReturnTheirCentre) {
  const eng::Vec3 far(5000.0f, 300.0f, 5000.0f);
  Character& lost = make(far);
  EXPECT_EQ(lost.getEscapePos(10.0f), far);
  EXPECT_EQ(lost.getZombieNextPos(10.0f), far);
  EXPECT_EQ(lost.getEscapePos(far + eng::Vec3(1.0f, 0.0f, 0.0f), 4.0f), far + eng::Vec3(1.0f, 0.0f, 0.0f));
  // A distance of 0 rejects nothing but finds the floor under the centre itself.
  Character& here = make(open);
  EXPECT_NEAR(glm::length(here.getEscapePos(0.0f) - open), 0.0f, 0.02f);
}

TEST_F(PathPlanning, ZombieWandersInItsOwnFrame) {
  // Offsets along the zombie's own forward and right: turning it turns the drawn point with it.
  Character& z = make(open, 50);
  world.random().setSeed(3);
  const eng::Vec3 a = z.getZombieNextPos(1.5f);
  z.object().setRotation(eng::euler(0.0f, 180.0f, 0.0f));
  world.random().setSeed(3);
  const eng::Vec3 b = z.getZombieNextPos(1.5f);
  ASSERT_NE(a, open);
  EXPECT_NEAR(a.x - open.x, -(b.x - open.x), 0.05f);
  EXPECT_NEAR(a.z - open.z, -(b.z - open.z), 0.05f);
}

// Whether the agent was on before or not (the think tick may have left it on). The flight-goal
// choice switches nothing itself; it only reaches the agent through getEscapePos.
TEST_F(PathPlanning, EveryOperationSwitchesTheAgentOffAgain) {
  Character& c = make(open);
  make(open + eng::Vec3(0.5f, 0.0f, 0.0f));
  c.goalNo = -1;
  c.goalPos = floorAt("/School/shop2");
  const std::vector<std::pair<std::string, std::function<void()>>> ops = {
      {"calcPath", [&] { c.calcPath(); }},
      {"personalSpace", [&] { c.personalSpace(); }},
      {"getEscapePos", [&] { c.getEscapePos(10.0f); }},
      {"getEscapePos around", [&] { c.getEscapePos(open, 3.0f); }},
      {"getZombieNextPos", [&] { c.getZombieNextPos(3.0f); }},
  };
  for (const auto& [name, op] : ops)
    for (bool wasOn : {true, false}) {
      c.agent->setEnabled(wasOn);
      op();
      EXPECT_FALSE(c.agent->enabled()) << name << (wasOn ? " (was on)" : " (was off)");
    }
}

// The flight goal by the draw: the test reads the draw the operation will take from a copy of
// the world's generator with the same seed.
struct EscapeGoal : PathPlanning {
  Character* player = nullptr;
  Character* friendly = nullptr;
  Character* me = nullptr;

  EscapeGoal() {
    make(open + eng::Vec3(2.0f, 0.0f, 0.0f));
    make(open + eng::Vec3(-2.0f, 0.0f, 0.0f));
    player = &make(open + eng::Vec3(0.0f, 0.0f, 2.0f));
    friendly = &make(open + eng::Vec3(1.0f, 0.0f, -2.0f));
    me = &make(open);
    me->toilet03 = world.find("/School/Toilet/Toilet03");
    me->LoveMaxNo = friendly->no;
    me->LovedMaxNo = -1;
    me->murderNo = player->no;
  }

  // A seed whose first integer draw 0..9 is n.
  uint32_t seedFor(int n) {
    for (uint32_t s = 1; s < 10000; ++s) {
      eng::Random r;
      r.setSeed(s);
      if (r.range(0, 10) == n) return s;
    }
    ADD_FAILURE() << "no seed draws " << n;
    return 1;
  }
  void pick(int n) {
    world.random().setSeed(seedFor(n));
    me->goal.reset();
    me->goalPos = eng::Vec3(-77.0f);
    me->preTalkText.clear();
    me->getEscapeGoalPos();
  }
};

TEST_F(EscapeGoal, TableOfDraws) {
  const char* ways[] = {"/WayPoint/way", "/WayPoint/way2", "/WayPoint/way3", "/WayPoint/way4", "/WayPoint/way5"};
  for (int n = 0; n < 5; ++n) {
    pick(n);
    EXPECT_EQ(me->goal.get(), world.find(ways[n])) << n;
    ASSERT_NE(world.find(ways[n]), nullptr);
  }
  pick(5);
  EXPECT_EQ(me->goal.get(), world.find("/School/TeacherRoom/Chair"));
  EXPECT_EQ(me->preTalkText, "先生！");
  Main::English = true;
  pick(5);
  EXPECT_EQ(me->preTalkText, "Teacher!");
  Main::English = false;

  pick(6);
  ASSERT_TRUE(me->toilet03);
  EXPECT_EQ(me->goal.get(), me->toilet03.get());

  pick(7);
  EXPECT_FALSE(me->goal);
  EXPECT_EQ(me->goalPos, friendly->object().position());
  EXPECT_EQ(me->preTalkText, "助けて");

  pick(8);
  EXPECT_EQ(me->goal.get(), me->getMyDesk(me->no));

  pick(9);
  EXPECT_FALSE(me->goal);
  EXPECT_NE(me->goalPos, eng::Vec3(-77.0f));
  EXPECT_TRUE(nav.nearestPoint(me->goalPos, 0.01f, 1).found());
}

TEST_F(EscapeGoal, BoysNeverRunToTheGirlsToilet) {
  me->sex = 1;
  pick(6);
  EXPECT_FALSE(me->goal);
  EXPECT_NE(me->goalPos, eng::Vec3(-77.0f));
  // Outcome 10 is a point drawn at 20 m: the candidate was at least 10 m away.
  EXPECT_GE(glm::length(me->goalPos - open), 7.0f);
}

TEST_F(EscapeGoal, AWitnessNeverRunsToTheCulpritItLikesMost) {
  struct Row {
    const char* what;
    int love;       // LoveMaxNo: 0 the player, 1 the friend, -1 none, 2 itself
    int loved;      // LovedMaxNo
    bool friendDead;
    int friendType;
    bool runsToFriend;
  };
  const Row rows[] = {
      {"most-liked friend", 1, -1, false, 0, true},
      // The culprit is the one it likes most; who likes it most does not matter.
      {"most-liked is the culprit", 0, 1, false, 0, false},
      {"culprit likes it most", 1, 0, false, 0, true},
      {"nobody", -1, -1, false, 0, false},
      {"itself", 2, -1, false, 0, false},
      {"dead friend", 1, -1, true, 0, false},
      {"turned friend", 1, -1, false, 51, false},
  };
  for (const Row& r : rows) {
    const int number[] = {player->no, friendly->no, me->no};
    me->LoveMaxNo = r.love < 0 ? -1 : number[r.love];
    me->LovedMaxNo = r.loved < 0 ? -1 : number[r.loved];
    friendly->isDead = r.friendDead;
    friendly->type = r.friendType;
    pick(7);
    const bool toFriend = me->goalPos == friendly->object().position();
    const bool toCulprit = me->goalPos == player->object().position();
    EXPECT_EQ(toFriend, r.runsToFriend) << r.what;
    EXPECT_FALSE(toCulprit) << r.what;
    EXPECT_EQ(me->preTalkText == "助けて", r.runsToFriend) << r.what;
    // A failed 7 runs to a point 20 m away.
    if (!r.runsToFriend) {
      EXPECT_GE(glm::length(me->goalPos - open), 7.0f) << r.what;
    }
  }
}

TEST_F(EscapeGoal, SecondChoiceTable) {
  struct Row {
    int n;
    int type;
    int sex;
    const char* path;  // "" the toilet, "desk" the own desk
  };
  const Row rows[] = {
      {0, 0, 0, "/School/TeacherRoom/Chair"}, {1, 0, 0, "/School/shop2"}, {2, 0, 0, "/WayPoint/way"},
      {6, 0, 0, "/WayPoint/way5"},            {7, 0, 0, ""},              {7, 0, 1, "/School/TeacherRoom/Chair"},
      {8, 0, 0, "/WayPoint/SpawnP"},
  };
  for (const Row& r : rows) {
    me->type = r.type;
    me->sex = r.sex;
    uint32_t seed = 1;
    for (; seed < 10000; ++seed) {
      eng::Random g;
      g.setSeed(seed);
      if (g.range(0, 9) == r.n) break;
    }
    world.random().setSeed(seed);
    me->goal.reset();
    me->getEscapeGoal();
    const std::string p = r.path;
    eng::SceneObject* want = p.empty() ? me->toilet03.get() : world.find(p);
    ASSERT_NE(want, nullptr) << p;
    EXPECT_EQ(me->goal.get(), want) << r.n << " " << p;
  }
}

}  // namespace
}  // namespace game
