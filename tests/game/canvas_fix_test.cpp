// The canvas order fix: the nearest canvas above it goes in front whenever it is enabled.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/game.h"
#include "game/interface/canvas_fix.h"

namespace game {
namespace {

// Checks CanvasFix through the sorting order it leaves on a canvas: 32767, the largest signed
// 16-bit number. Components are registered once for the suite and each test gets a fresh world.
// The fix takes effect during a world step, so orders are read only after one.
struct CanvasFixTest : ::testing::Test {
  static void SetUpTestSuite() { registerComponents(); }
  eng::World world;
};

TEST_F(CanvasFixTest, TheNearestCanvasAboveGoesInFrontEachTimeItIsEnabled) {
  auto& outer = world.createObject("Outer").addComponent<eng::Canvas>();
  auto& inner = world.createObject("Inner", &outer.object()).addComponent<eng::Canvas>();
  outer.setSortingOrder(5);
  inner.setSortingOrder(-3);
  // Two canvases lie above this object. The search has to stop at the inner one, which goes from
  // -3 to 32767 while the outer keeps its 5.
  auto& fix = world.createObject("Fix", &inner.object()).addComponent<CanvasFix>();
  world.step();
  EXPECT_EQ(inner.sortingOrder(), 32767);
  EXPECT_EQ(outer.sortingOrder(), 5) << "only the nearest canvas";
  inner.setSortingOrder(10);
  world.step();
  EXPECT_EQ(inner.sortingOrder(), 10) << "only when enabled, not every frame";
  // The step between the two calls gives the world a whole frame with the component off.
  fix.setEnabled(false);
  world.step();
  fix.setEnabled(true);
  world.step();
  EXPECT_EQ(inner.sortingOrder(), 32767);
}

TEST_F(CanvasFixTest, OnACanvasObjectOrWithoutACanvas) {
  auto& own = world.createObject("Own").addComponent<eng::Canvas>();
  own.object().addComponent<CanvasFix>();
  auto& front = world.createObject("Front").addComponent<eng::Canvas>();
  // Starts at the top value already, so the fix must set the order and not add to it.
  front.setSortingOrder(32767);
  world.createObject("Fix", &front.object()).addComponent<CanvasFix>();
  world.createObject("Bare").addComponent<CanvasFix>();  // nothing to put in front
  world.step();
  EXPECT_EQ(own.sortingOrder(), 32767);
  EXPECT_EQ(front.sortingOrder(), 32767);
}

TEST_F(CanvasFixTest, TheGamesCanvasIsDrawnInFront) {
  eng::loadScene(world, std::filesystem::path(SCHOOL_ASSET_DIR) / "ui" / "canvas.json");
  world.step();
  EXPECT_EQ(world.find("/Canvas")->getComponent<eng::Canvas>()->sortingOrder(), 32767);
}

}  // namespace
}  // namespace game
