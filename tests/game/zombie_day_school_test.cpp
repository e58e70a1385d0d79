// Zombies in the loaded school, the game started from the title menu: zombies let loose among
// the students hunt, bite and turn them, and nobody is held frozen for long; a bitten player comes back as a zombie with the game going on, and a police
// officer who sees it shoots it dead.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/core/main.h"
#include "tests/game/loaded_school_fixture.h"

namespace game::testing {
namespace {

using st = Character::st;

struct ZombieDay : LoadedSchoolWithMesh {
  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    if (HasFatalFailure()) return;
    Main::English = true;
    combatCounts() = {};
    game.main->onButtonClick(1, 1);
    game.frames(3);
    ASSERT_FALSE(Main::isTopMenu);
  }
  void TearDown() override {
    Main::speed4 = 1.0f;
    Main::English = false;
    combatCounts() = {};
  }
  // Frames until `done` holds, at most `cap`; true when it held.
  template <class Done>
  bool step(Done done, int cap) {
    for (int i = 0; i < cap; ++i) {
      if (done()) return true;
      game.world->step();
    }
    return done();
  }
  Character* firstOf(int type) {
    for (int no = 0; no < Main::castSize(); ++no)
      if (Character* c = Main::character(no); c && c->type == type && !c->isDead && !c->isExit) return c;
    return nullptr;
  }
  // A standing spot `d` m ahead of `c`.
  static eng::Vec3 ahead(const Character& c, float d) { return c.object().position() + c.object().forward() * d; }
};

TEST_F(ZombieDay, ZombiesAmongTheStudentsHuntBiteAndTurnThemAndNobodyStaysFrozen) {
  Main::speed4 = 7.0f;
  Character* gathering = Main::character(10);
  ASSERT_NE(gathering, nullptr);
  const eng::Vec3 here = gathering->object().position();
  // Students stand about in a line with their backs to where the zombies arrive.
  const eng::Quat facing = gathering->object().rotation();
  for (int no = 3; no < 13; ++no) {
    Character* s = Main::character(no);
    if (!s || s->isExit) continue;
    s->stopAll();
    s->wait = true;
    s->object().setPosition(ahead(*gathering, 3.0f + 0.6f * static_cast<float>(no - 3)));
    s->object().setRotation(facing);
  }
  const int first = Main::castSize();
  game.main->spawnZombies(4, here);
  ASSERT_EQ(Main::castSize(), first + 4);
  for (int no = first; no < Main::castSize(); ++no) Main::character(no)->object().setRotation(facing);

  std::map<int, double> frozenFor;
  double longestFrozen = 0.0;
  bool hunting = false;
  const bool turned = step(
      [&] {
        const double dt = game.world->time().deltaTime();
        for (int no = 0; no < Main::castSize(); ++no) {
          const Character* c = Main::character(no);
          if (!c) continue;
          const std::string_view r = c->routine.name();
          if (c->type >= 50 && (r == "stateZombie" || r == "stateZombie2")) hunting = true;
          double& f = frozenFor[no];
          f = c->freeze && !c->sleep && !c->isDead ? f + dt : 0.0;
          longestFrozen = std::max(longestFrozen, f);
        }
        for (int no = 0; no < first; ++no)
          if (const Character* c = Main::character(no); c && c->type == 51) return true;
        return false;
      },
      6000);
  EXPECT_TRUE(turned);
  EXPECT_TRUE(hunting);
  EXPECT_GE(combatCounts().bites, 1u);
  EXPECT_GE(combatCounts().turned, 1u);
  EXPECT_LT(longestFrozen, 60.0);
}

TEST_F(ZombieDay, ABittenPlayerTurnsWithTheGameGoingOnAndAnOfficerShootsItDead) {
  Character& player = *Main::character(Main::playerNo);
  Character* officer = firstOf(Character::SakuraType);
  ASSERT_NE(officer, nullptr);
  player.object().setPosition(ahead(*officer, 30.0f));
  const int z = Main::castSize();
  game.main->spawnZombies(1, player.object().position());
  Character* zombie = Main::character(z);
  ASSERT_NE(zombie, nullptr);
  zombie->object().setPosition(player.object().position() + eng::Vec3(1.0f, 0.0f, 0.0f));
  zombie->stopAll();
  zombie->start(zombie->ZombieAttack(Main::playerNo), "ZombieAttack");
  ASSERT_TRUE(player.freeze);
  ASSERT_TRUE(step([&] { return player.type == 51; }, 900));
  EXPECT_FALSE(Main::isGameOver);
  EXPECT_FALSE(player.isDead);
  game.frames(2);
  EXPECT_FALSE(player.freeze);

  // Out of the zombie's way, in front of the officer.
  zombie->kill(eng::Vec3(0.0f, 0.0f, 1.0f), 0.0f, 0.5f);
  player.object().setPosition(ahead(*officer, 7.0f));
  EXPECT_TRUE(step([&] { return player.isDead; }, 3600));
  EXPECT_GE(combatCounts().shots[CombatCounts::npcBullet], 1u);
}

}  // namespace
}  // namespace game::testing
