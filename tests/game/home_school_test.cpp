// The player's own context on the default school, driven by the pad through the player's own
// frames: the way to school and back home from the start, and the ambush on the way.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/loaded_school_fixture.h"
#include "tests/game/pad_buttons.h"

namespace game::testing {
namespace {

struct HomeInSchool : LoadedSchoolWithMesh {
  Character* player = nullptr;
  PadSource* pad = nullptr;

  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    auto source = std::make_unique<PadSource>();
    pad = source.get();
    world().service<eng::Input>().setSource(std::move(source));
    player = Main::character(Main::playerNo);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(Main::isTopMenu);
  }
  eng::World& world() { return *game.world; }
  // Pad button 0 pressed for a frame and released in the next; then one more frame.
  void pressA() {
    pad->buttons = {"joystick button 0"};
    game.frames(1);
    pad->buttons.clear();
    game.frames(2);
  }
  float distanceTo(const char* path) {
    const eng::SceneObject* o = world().find(path);
    return o ? glm::distance(player->object().position(), o->position()) : 1e9f;
  }
  std::string prompt1() { return world().find("/Canvas/Game/ActionText (1)")->getComponent<eng::Text>()->text(); }
};

TEST_F(HomeInSchool, FromHomeTheDoorLeadsToSchoolAndBack) {
  // The press that starts the game from the title menu leaves the player at home.
  pressA();
  ASSERT_FALSE(Main::isTopMenu);
  ASSERT_LT(distanceTo("/WayPoint/home"), 0.05f);
  EXPECT_EQ(prompt1(), "(A)上学");
  pressA();
  EXPECT_LT(distanceTo("/WayPoint/SpawnP"), 0.05f);
  EXPECT_LT(glm::distance(player->object().position(), eng::Vec3(136.0f, 0.0f, -246.0f)), 0.05f);
  EXPECT_EQ(prompt1(), "(A)回家");
  pressA();
  EXPECT_LT(distanceTo("/WayPoint/home"), 0.05f);
  EXPECT_EQ(prompt1(), "(A)上学");
}

TEST_F(HomeInSchool, TheAmbushSpawnsTenZombiesTheFirstTimeOnly) {
  game.main->onButtonClick(1, 1);
  game.frames(3);
  const eng::SceneObject* ambush = world().find("/WayPoint/SpawnZ3");
  ASSERT_NE(ambush, nullptr);
  const int before = Main::castSize();
  player->object().setPosition(ambush->position() + eng::Vec3(0.0f, 0.0f, 0.9f));
  game.frames(2);
  EXPECT_TRUE(game.main->spawnZ3flag);
  EXPECT_EQ(Main::castSize(), before + 10);
  for (int n = before; n < Main::castSize(); ++n) EXPECT_EQ(Main::character(n)->type, 50) << n;

  player->object().setPosition(ambush->position() + eng::Vec3(0.0f, 0.0f, 5.0f));
  game.frames(2);
  player->object().setPosition(ambush->position() + eng::Vec3(0.5f, 0.0f, 0.0f));
  game.frames(2);
  EXPECT_EQ(Main::castSize(), before + 10) << "never again";
}

}  // namespace
}  // namespace game::testing
