#include <gtest/gtest.h>

#include <string>

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "tests/game/game_fixture.h"

namespace game {
namespace {

using testing::GameFixture;
using testing::objectAtPath;

// The move window shown over an invisible game screen, as its toggle leaves them, with the
// player standing at the origin.
struct MoveWindowTest : GameFixture {
  eng::CanvasGroup* gameScreen = nullptr;
  eng::SceneObject* move = nullptr;

  MoveWindowTest() {
    registerComponents();
    spawnRoutineCast(3);
    Main::canvas = &objectAtPath(world, "/Canvas");
    gameScreen = &objectAtPath(world, "/Canvas/Game").addComponent<eng::CanvasGroup>();
    gameScreen->setAlpha(0.0f);
    move = &objectAtPath(world, "/Canvas/Move");
    Main::pause = true;
    // A falling effect keeps its systems at different depths, as the real ones do.
    auto add = [&](const std::string& path, const std::string& kind) {
      world.resources().add(path, R"({"name": ")" + path + R"(", "children": [
          {"name": "Inner", "children": [{"name": ")" + kind + R"(Inner", "components": [{"type": "ParticleSystem"}]}]},
          {"name": ")" + kind + R"(Outer", "components": [{"type": "ParticleSystem"}]}]})");
    };
    add("Rain Storm Parent Mobile", "Rain");
    add("Snow Blizzard Parent Mobile", "Snow");
    world.resources().add("Lightning Parent Mobile", R"({"name": "Lightning Parent Mobile"})");
  }
  eng::SceneObject& player() { return ch(Main::playerNo).object(); }
  bool open() const { return move->activeSelf(); }
  int effectsUnderPlayer() { return static_cast<int>(player().childCount()); }
};

TEST_F(MoveWindowTest, ClockButtonsShiftTheHourAndKeepTheWindowAndTheScreen) {
  main->datetime = 8 * 3600.0f;
  for (int k = 0; k < 3; ++k) main->onMoveButton(16);
  EXPECT_FLOAT_EQ(main->datetime, 11 * 3600.0f);
  main->datetime = 1800.0f;  // 00:30 goes to midnight, not into the day before
  main->onMoveButton(49);
  EXPECT_FLOAT_EQ(main->datetime, 0.0f);
  EXPECT_TRUE(Main::pause);
  EXPECT_TRUE(open());
  EXPECT_FLOAT_EQ(gameScreen->alpha(), 0.0f);

  // An unknown number gives the screen back and leaves the window open and the game paused.
  main->onMoveButton(60);
  EXPECT_FLOAT_EQ(gameScreen->alpha(), 1.0f);
  EXPECT_TRUE(open());
  EXPECT_TRUE(Main::pause);
}

TEST_F(MoveWindowTest, EveryPlaceWarpsThePlayerAndCloses) {
  struct Case {
    int b;
    const char* path;  // where the scene keeps it
  };
  const Case cases[] = {
      {3, "/WayPoint/way"},     {4, "/WayPoint/way2"},      {5, "/WayPoint/pool"},   {22, "/School/shop2"},
      {24, "/WayPoint/SpawnP"}, {27, "/WayPoint/home"},     {32, "/WayPoint/game"},  {33, "/WayPoint/karate"},
      {34, "/WayPoint/dress"},  {35, "/WayPoint/teachers"}, {41, "/WayPoint/Gym1"},  {47, "/WayPoint/Cafe"},
      {48, "/WayPoint/nurse4"}, {50, "/WayPoint/Sea"},      {51, "/liftStart"},      {56, "/WayPoint/Fire"},
      {2, "/School/Desk"},
  };
  // A decoy at the end of a longer path: the short names are taken from the root.
  objectAtPath(world, "/Decoy/WayPoint/Sea").setPosition({-9.0f, 0.0f, -9.0f});
  ch(Main::playerNo).type = 2;  // the clerk's seat is its own
  objectAtPath(world, "/School/shopChair").setPosition({7.0f, 0.0f, 7.0f});
  float x = 10.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    const eng::Vec3 at = c.b == 2 ? eng::Vec3(7.0f, 0.0f, 7.0f) : eng::Vec3(x += 3.0f, 1.0f, 2.0f);
    if (c.b != 2) objectAtPath(world, c.path).setPosition(at);
    move->setActive(true);
    Main::pause = true;
    gameScreen->setAlpha(0.0f);
    main->onMoveButton(c.b);
    EXPECT_FLOAT_EQ(eng::distance(player().position(), at), 0.0f);
    EXPECT_FALSE(open());
    EXPECT_FALSE(Main::pause);
    EXPECT_FLOAT_EQ(gameScreen->alpha(), 1.0f);
  }
}

TEST_F(MoveWindowTest, MissingPlaceClosesWithoutAMove) {
  player().setPosition({1.0f, 2.0f, 3.0f});
  main->onMoveButton(41);
  EXPECT_FLOAT_EQ(eng::distance(player().position(), eng::Vec3(1.0f, 2.0f, 3.0f)), 0.0f);
  EXPECT_FALSE(open());
  EXPECT_FALSE(Main::pause);
}

TEST_F(MoveWindowTest, NextDayClearsThePlayersMurderHuntFirst) {
  main->datetime = 15 * 3600.0f;
  main->onMoveButton(19);
  EXPECT_EQ(calls.count(Call::clearMurderNo), 1);
  EXPECT_NE(calls.last(Call::clearMurderNo, Main::playerNo).order, 0u);
  EXPECT_FLOAT_EQ(main->datetime, 7 * 3600.0f);
  EXPECT_EQ(main->state, Main::st::gotoSchool);
  EXPECT_FALSE(open());
}

TEST_F(MoveWindowTest, WeatherButtonsSetTheSkyAndOneFallingEffect) {
  struct Case {
    int b;
    int whether;
    const char* inner;  // the started system, or none
    bool lightning;
  };
  const Case cases[] = {
      {54, 1, "RainInner", false}, {54, 1, "RainInner", false}, {53, 1, "RainInner", true},
      {55, 0, "RainInner", false}, {57, 1, "SnowInner", false}, {52, 0, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    main->onMoveButton(c.b);
    world.step();  // the replaced effects go at the end of the frame
    EXPECT_EQ(main->whether, c.whether);
    EXPECT_EQ(effectsUnderPlayer(), (c.inner ? 1 : 0) + (c.lightning ? 1 : 0));
    EXPECT_EQ(main->whether2.get() != nullptr, c.lightning);
    eng::ParticleSystem* inner = Main::RainInner.get();
    eng::ParticleSystem* outer = Main::RainOuter.get();
    if (!c.inner) {
      EXPECT_EQ(main->whether1.get(), nullptr);
      EXPECT_EQ(inner, nullptr);
      continue;
    }
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(inner->object().name(), c.inner);
    EXPECT_TRUE(inner->isPlaying());
    EXPECT_TRUE(outer->isPlaying());
    EXPECT_EQ(main->whether1->parent(), &player());
  }
  EXPECT_EQ(calls.count(Call::makeSnow), 1);
  EXPECT_FALSE(open());
}

}  // namespace
}  // namespace game
