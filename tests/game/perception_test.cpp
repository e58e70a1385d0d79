// The senses: distance and facing, sight between heads, and the nearest character of a kind,
// with real line casts against static walls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "sight_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;

struct PerceptionTest : SightFixture {};

// One candidate of a nearest-query case.
struct Cand {
  int type = 0;
  Vec3 pos{0.0f};
  bool isGoal = true;
  bool dead = false;
  bool head = true;
};

struct NearestCase {
  std::string name;
  std::vector<Cand> cands;   // numbered from 4 on; the asker is 3, facing +z at the origin
  int mode = 0;
  bool wall = false;         // a wall across +z from 0.6 m to 0.75 m, blocking anything beyond
  bool askerHead = true;
  int expected = -1;         // index into cands, -1 none
};

TEST_F(PerceptionTest, NearestQueryScoresFacingRangeAndTies) {
  const float behind = 0.3f;
  const std::vector<NearestCase> cases = {
      {"near behind a wall is found without a line", {{0, Vec3(0, 0, 1.4f)}}, 0, true, true, 0},
      {"farther behind a wall is not", {{0, Vec3(0, 0, 1.6f)}}, 0, true, true, -1},
      {"0.3 m behind the facing plane at 2 m stays",
       {{0, Vec3(std::sqrt(4.0f - behind * behind), 0, -behind)}}, 0, false, true, 0},
      {"0.3 m behind the facing plane at 4 m is rejected",
       {{0, Vec3(std::sqrt(16.0f - behind * behind), 0, -behind)}}, 0, false, true, -1},
      {"exactly -0.2 beyond 3 m stays", {{0, Vec3(4, 0, -0.2f)}}, 0, false, true, 0},
      {"exactly -0.4 within 3 m stays", {{0, Vec3(2, 0, -0.4f)}}, 0, false, true, 0},
      {"just below -0.4 within 3 m is rejected", {{0, Vec3(2, 0, -0.41f)}}, 0, false, true, -1},
      {"straight behind at exactly 3 m escapes both rejections", {{0, Vec3(0, 0, -3)}}, 0, false, true, 0},
      {"a walker at 10 m beats a stander at 9.6 m",
       {{0, Vec3(0, 0, 9.6f)}, {0, Vec3(0, 0, 10), false}}, 0, false, true, 1},
      {"equal scores: the lower number", {{0, Vec3(1, 0, 5)}, {0, Vec3(-1, 0, 5)}}, 0, false, true, 0},
      {"nothing at all", {}, 0, false, true, -1},
      {"999 m or more is never found", {{0, Vec3(0, 0, 1000)}}, 0, false, true, -1},
      {"a walker at 1050 m scores below 999", {{0, Vec3(0, 0, 1050), false}}, 0, false, true, 0},
      {"a candidate without a head is never found", {{0, Vec3(0, 0, 1), true, false, false}}, 0,
       false, true, -1},
      {"an asker without a head finds within 1.5 m", {{0, Vec3(0, 0, 1.4f)}}, 0, false, false, 0},
      {"an asker without a head finds nothing beyond",
       {{0, Vec3(0, 0, 1.6f)}, {0, Vec3(0, 0, 8)}}, 0, false, false, -1},
      {"a blocked nearer one gives way to a visible farther one",
       {{0, Vec3(0, 0, 3)}, {0, Vec3(3, 0, 3)}}, 0, true, true, 1},
  };
  for (const NearestCase& k : cases) {
    SCOPED_TRACE(k.name);
    Main::resetAllStatics();
    Main::resetSceneStatics();
    fillTo(3);
    Character& asker = put(0, {Vec3(0.0f), 0.0f, k.askerHead});
    std::vector<int> numbers;
    for (const Cand& c : k.cands) {
      Character& x = put(c.type, {c.pos, 0.0f, c.head, c.isGoal});
      x.isDead = c.dead;
      numbers.push_back(x.no);
    }
    eng::SceneObject* w = k.wall ? &wall(Vec3(0.0f, 1.6f, 0.675f), Vec3(0.8f, 3.0f, 0.15f)) : nullptr;
    const int want = k.expected < 0 ? -1 : numbers[static_cast<size_t>(k.expected)];
    EXPECT_EQ(asker.GetNearest0(k.mode), want);
    if (w) w->getComponent<eng::BoxCollider>()->setEnabled(false);
  }
}

TEST_F(PerceptionTest, ModesAdmitTheirKinds) {
  fillTo(3);
  Character& asker = put(0);
  auto at = [&](int type, float z, bool dead = false) -> Character& {
    Character& c = put(type, {Vec3(0.3f, 0.0f, z)});
    c.isDead = dead;
    return c;
  };
  Character& gone = at(0, 1.0f);
  gone.isExit = true;                    // has left: never a candidate
  Character& deadZombie = at(50, 2.0f, true);
  Character& deadStudent = at(0, 2.5f, true);
  Character& student = at(0, 3.0f);
  Character& nurse = at(4, 4.0f);
  at(45, 5.0f);
  Character& zombie = at(51, 6.0f);
  Character& rider = at(0, 7.0f);
  rider.isMobile = true;
  const std::vector<std::pair<int, int>> want = {
      {0, student.no}, {1, deadZombie.no}, {2, nurse.no},  {3, student.no},
      {4, zombie.no},  {5, rider.no},      {6, deadStudent.no}, {7, deadZombie.no},
      {8, -1},
  };
  for (auto [mode, no] : want) EXPECT_EQ(asker.GetNearest0(mode), no) << "mode " << mode;
  EXPECT_EQ(asker.GetNearestTeacher(), nurse.no);
  EXPECT_EQ(asker.GetNearestHumanDead(), deadStudent.no);
  // Staff as mode 2 counts them: a police officer is found once the nurse is gone.
  nurse.isDead = true;
  EXPECT_EQ(Main::character(asker.GetNearest0(2))->type, 45);
}

TEST_F(PerceptionTest, KeptNearestShortcutsModesTwoToFourForNpcsOnly) {
  fillTo(2);
  Character& player = put(0, {Vec3(0, 0, 0)});
  ASSERT_EQ(player.no, Main::playerNo);
  Character& npc = put(0, {Vec3(2, 0, 0)});
  // A zombie behind both, dead since it was kept, and behind a wall: the shortcut still gives
  // it back to the NPC, whatever its state.
  Character& zombie = put(50, {Vec3(1, 0, -6)});
  zombie.isDead = true;
  wall(Vec3(1.0f, 1.6f, -3.0f), Vec3(6.0f, 3.0f, 0.2f));
  npc.lookableNearestNo = zombie.no;
  player.lookableNearestNo = zombie.no;
  EXPECT_EQ(npc.GetNearest0(4), zombie.no);
  EXPECT_EQ(player.GetNearest0(4), -1);  // the player scans
  EXPECT_EQ(npc.GetNearest0(3), player.no);  // a kept zombie is no human: the scan runs
  EXPECT_EQ(npc.GetNearest0(0), player.no);  // mode 0 has no shortcut

  // Mode 2: the kept character comes back only for types 1 to 3.
  for (int type : {1, 2, 3, 4, 45}) {
    zombie.type = type;
    EXPECT_EQ(npc.GetNearest0(2), type <= 3 ? zombie.no : -1) << "type " << type;
  }
  // Mode 3 takes any kept human.
  zombie.type = 0;
  EXPECT_EQ(npc.GetNearest0(3), zombie.no);
  // An emptied slot is no kept character.
  Main::clearCharacterSlot(zombie.no);
  EXPECT_EQ(npc.GetNearest0(3), player.no);
  npc.lookableNearestNo = 999;
  EXPECT_EQ(npc.GetNearest0(4), -1);
}

TEST_F(PerceptionTest, NearestQueryCastsInOrderOfScoreAndStopsAtTheFirstClear) {
  fillTo(3);
  Character& asker = put(0);
  // Nine clear candidates fanning out, then the nearest of all with the highest number, behind a
  // narrow post: the scan by number would cast for every improvement, the ordered one casts for
  // the blocked nearest and the clear second only.
  for (int k = 0; k < 9; ++k) put(0, {Vec3(1.0f + k, 0.0f, 12.0f + k)});
  put(0, {Vec3(0.0f, 0.0f, 11.0f)});
  wall(Vec3(0.0f, 1.6f, 10.5f), Vec3(0.2f, 3.0f, 0.2f));
  const int before = calls.count(Call::sightLine);
  EXPECT_EQ(asker.GetNearest0(0), 4);
  EXPECT_EQ(calls.count(Call::sightLine) - before, 2);
}

TEST_F(PerceptionTest, LookableNeedsRangeFacingHeadsAndAClearLine) {
  fillTo(3);
  Character& a = put(0);
  Character& ahead = put(0, {Vec3(0, 0, 5)});
  Character& edge = put(0, {Vec3(1, 0, -0.15f)});
  Character& justInFront = put(0, {Vec3(-1, 0, -0.14f)});
  Character& headless = put(0, {Vec3(0, 0, 3), 0.0f, false});
  EXPECT_FALSE(a.lookable(ahead.no, 5.0f));          // d == maxDis
  EXPECT_TRUE(a.lookable(ahead.no, 5.01f));
  EXPECT_FALSE(a.lookable(edge.no, 15.0f));          // f == -0.15
  EXPECT_TRUE(a.lookable(justInFront.no, 15.0f));
  EXPECT_FALSE(a.lookable(-1, 15.0f));
  EXPECT_FALSE(a.lookable(Main::castSize(), 15.0f));
  EXPECT_FALSE(a.lookable(headless.no, 15.0f));
  // Sight is symmetric in heads: the asker without one sees nobody.
  eng::SceneObject* head = a.playerHead.get();
  a.playerHead = nullptr;
  EXPECT_FALSE(a.lookable(ahead.no, 15.0f));
  a.playerHead = head;
  ASSERT_TRUE(a.lookable(ahead.no, 15.0f));
  // A wall on another layer does not block; one on layer 0 does.
  eng::SceneObject& glass = wall(Vec3(0.0f, 1.6f, 2.5f), Vec3(2.0f, 3.0f, 0.1f), 8);
  EXPECT_TRUE(a.lookable(ahead.no, 15.0f));
  glass.getComponent<eng::BoxCollider>()->setEnabled(false);
  wall(Vec3(0.0f, 1.6f, 2.5f), Vec3(2.0f, 3.0f, 0.1f));
  EXPECT_FALSE(a.lookable(ahead.no, 15.0f));
  // An emptied slot.
  Main::clearCharacterSlot(justInFront.no);
  EXPECT_FALSE(a.lookable(justInFront.no, 15.0f));
}

TEST_F(PerceptionTest, DistanceAndFacingMeasures) {
  fillTo(3);
  Character& a = put(0, {Vec3(1, 0, 1), 90.0f});   // faces +x
  Character& b = put(0, {Vec3(4, 0, 5)});
  EXPECT_FLOAT_EQ(a.getDistance(b.no), 5.0f);
  EXPECT_NEAR(a.getDot(b.no), 3.0f, 1e-5f);
  EXPECT_NEAR(a.getDot(b.no, a.no), -4.0f, 1e-5f);  // b faces +z; a is 4 m behind it
  // Numbers with no character measure nothing rather than fail.
  EXPECT_EQ(a.getDistance(-1), 0.0f);
  EXPECT_EQ(a.getDistance(500), 0.0f);
  EXPECT_EQ(a.getDot(500), 0.0f);
}

}  // namespace
}  // namespace game::testing
