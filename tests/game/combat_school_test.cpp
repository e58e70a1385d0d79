// Fighting in the loaded school: a student killed with blood leaves two pools on the floor, and
// a bomb dropped armed among students kills those within its reach and the player with them.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <vector>

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/combat/blood.h"
#include "game/combat/explosives.h"
#include "game/core/main.h"
#include "tests/game/loaded_school_fixture.h"

namespace game::testing {
namespace {

struct FightInSchool : LoadedSchoolWithMesh {
  Character* player = nullptr;

  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    game.main->onButtonClick(1, 1);
    game.frames(3);
    player = Main::character(Main::playerNo);
    ASSERT_NE(player, nullptr);
    Main::BloodOk = true;
    game.main->env1.BloodOK2 = true;
  }
  eng::World& world() { return *game.world; }
  void seconds(float s) { game.frames(static_cast<int>(s * 60.0f + 0.5f)); }

  // Live students other than the player, in number order.
  std::vector<Character*> students(size_t n) {
    std::vector<Character*> out;
    for (int no = 0; no < Main::castSize() && out.size() < n; ++no) {
      Character* c = Main::character(no);
      if (c && no != Main::playerNo && c->type == 0 && !c->isDead && !c->isExit) out.push_back(c);
    }
    return out;
  }
  int poolsWithin(eng::Vec3 at, float r) {
    int n = 0;
    world().forEachObject([&](eng::SceneObject& o) {
      if (o.getComponent<Blood>() && glm::distance(o.position(), at) < r) ++n;
    });
    return n;
  }
};

TEST_F(FightInSchool, AStudentKilledWithBloodLeavesTwoPools) {
  Character* victim = students(1).at(0);
  const eng::Vec3 at = victim->object().position();
  ASSERT_EQ(poolsWithin(at, 3.0f), 0);
  victim->kill(victim->object().forward(), 10.0f, 0.0f);
  seconds(3.0f);
  EXPECT_EQ(poolsWithin(victim->object().position(), 3.0f), 0);
  seconds(0.2f);
  EXPECT_EQ(poolsWithin(victim->object().position(), 3.0f), 1);
  seconds(2.0f);
  EXPECT_EQ(poolsWithin(victim->object().position(), 3.0f), 2);
  EXPECT_TRUE(victim->isDead);
  EXPECT_FALSE(Main::isGameOver);
}

TEST_F(FightInSchool, AnArmedBombAmongStudentsKillsThoseInReachAndThePlayer) {
  eng::SceneObject* bomb = world().resources().instantiate("TimeBomb", player->object().position(), eng::kIdentity);
  ASSERT_NE(bomb, nullptr);
  bomb->setName("TimeBomb");  // as the scene's items are named
  player->holdItem = bomb;
  player->isItemHave = 117;
  player->ItemDrop();
  ASSERT_TRUE(bomb->getComponent<TimeBomb>()->trigger) << "dropped, it is armed";
  seconds(1.0f);
  const eng::Vec3 at = bomb->position();
  // Three students held still around the bomb: 1 m and 1.9 m inside its reach, 2.5 m outside.
  const std::vector<Character*> near = students(3);
  ASSERT_EQ(near.size(), 3u);
  const float reach[] = {1.0f, 1.9f, 2.5f};
  for (size_t i = 0; i < near.size(); ++i) {
    near[i]->freeze = true;
    near[i]->object().setPosition(at + eng::Vec3(reach[i], 0.0f, 0.0f));
  }
  player->object().setPosition(at + eng::Vec3(0.0f, 0.0f, 1.5f));
  seconds(4.9f);
  EXPECT_FALSE(near[0]->isDead) << "the fuse burns 6 s";
  seconds(0.3f);
  EXPECT_TRUE(near[0]->isDead);
  EXPECT_TRUE(near[1]->isDead);
  EXPECT_FALSE(near[2]->isDead);
  EXPECT_TRUE(Main::isGameOver) << "the player was inside the blast";
}

}  // namespace
}  // namespace game::testing
