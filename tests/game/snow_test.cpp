// Snow on the roofs and the grounds: the cover switched on and off, the snowfall's slow rise
// from the move window's snow, and the stone fence.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/render.h"
#include "game/core/main.h"
#include "game/core/snapshot.h"
#include "tests/game/live_world_fixture.h"

namespace game::testing {
namespace {

// Drives the snow cover through whole frames of a live world and reads the result off the four
// materials named here. The fixture hands these materials to the manager, after which setSnow, the
// move window's button or setWeather change them and expectCover reads them back. Time moves only
// through frame and seconds, so the moment of each rise can be worked out exactly. The last test
// builds the stone fence, which uses no snow.
constexpr const char* kSnowMaterials[] = {"SchoolRoof", "GymRoof", "SchoolGround", "TownGround"};

struct Snow : LiveWorldFixture {
  Snow() : LiveWorldFixture(3) {
    for (const char* name : kSnowMaterials) {
      eng::MaterialPtr m = world.service<eng::Render>().findMaterial(name);
      EXPECT_NE(m, nullptr) << name;
      main->snowMaterials.push_back(m);
    }
    frame();
  }

  // A quarter of a second is exact in binary, so four frames add up to one second with no drift.
  void frame() {
    world.setNextFrameTime(0.25);
    world.step();
  }
  void seconds(double s) {
    // The small margin keeps rounding from adding a frame at the end: 1.5 seconds gives six
    // frames, starting at 0 up to 1.25.
    for (double t = 0.0; t < s - 1e-9; t += 0.25) frame();
  }
  // Every snow material on the snow shader with strength `snow`, or all bare (snow < 0).
  void expectCover(float snow) const {
    for (const eng::MaterialPtr& m : main->snowMaterials) {
      SCOPED_TRACE(m->name());
      if (snow < 0.0f) {
        EXPECT_EQ(m->shader(), "Mobile/Diffuse");
        continue;
      }
      EXPECT_EQ(m->shader(), "Custom/Snow2");
      EXPECT_NEAR(m->getFloat("_Snow"), snow, 1e-5f);
    }
  }
  bool snowing() const {
    const auto names = main->runningRoutineNames();
    return std::count(names.begin(), names.end(), "makeSnow") > 0;
  }
};

constexpr float kBare = -1.0f;

// Clearing changes only the shader. The strength of 0.3 stays in the material, so the shader has
// to be checked to know whether snow is showing.
TEST_F(Snow, ClearingTheCoverPutsThePlainShaderBackAndLeavesTheStrengthAndColour) {
  std::vector<eng::Color> colours;
  for (const eng::MaterialPtr& m : main->snowMaterials) colours.push_back(m->color());
  main->setSnow(0.3f);
  expectCover(0.3f);
  main->setSnow(0.0f);
  expectCover(kBare);
  for (size_t k = 0; k < colours.size(); ++k) {
    EXPECT_FLOAT_EQ(main->snowMaterials[k]->getFloat("_Snow"), 0.3f);
    EXPECT_EQ(main->snowMaterials[k]->color(), colours[k]);
  }
  // The snapshot shows each material as it is now.
  const nlohmann::ordered_json snow = worldSnapshot(world)["main"]["snowMaterials"];
  ASSERT_EQ(snow.size(), std::size(kSnowMaterials));
  EXPECT_EQ(snow[0]["name"], "SchoolRoof");
  EXPECT_EQ(snow[0]["shader"], "Mobile/Diffuse");
  EXPECT_FLOAT_EQ(snow[0]["_Snow"].get<float>(), 0.3f);
}

TEST_F(Snow, TheSnowfallRaisesTheCoverEveryTwoPlainSecondsToPointSixThenEnds) {
  struct Point {
    double after;  // seconds since the snow was chosen
    float snow;
  };
  // Each step adds 0.012 every two seconds: ten steps make 0.12 at 20 s, 49 make 0.588 at 99.5 s
  // and the 50th reaches 0.6 at 100 s. The point at 130 s shows that it stays there.
  const Point timeline[] = {{1.5, kBare}, {2.0, 0.012f}, {3.5, 0.012f}, {4.0, 0.024f},
                            {20.0, 0.12f}, {99.5, 0.588f}, {100.0, 0.6f}, {130.0, 0.6f}};
  // The same timeline must hold at both game speeds, as the snowfall counts plain seconds.
  for (float speed : {1.0f, 7.0f}) {
    SCOPED_TRACE(::testing::Message() << "speed4 " << speed);
    Main::speed4 = speed;
    // The first pass leaves the cover at 0.6, so the second needs bare ground to start from.
    main->setSnow(0.0f);
    main->onMoveButton(57);
    ASSERT_TRUE(snowing());
    double at = 0.0;
    for (const Point& p : timeline) {
      SCOPED_TRACE(::testing::Message() << p.after << " s");
      seconds(p.after - at);
      at = p.after;
      expectCover(p.snow);
    }
    EXPECT_FALSE(snowing());
  }
}

// The snowfall keeps its own level and clock, so clearing the ground does not set it back. Without
// the pause, 1.0 + 0.5 + 1.0 = 2.5 seconds have passed at the first cover, just beyond the first
// step at 2.0.
TEST_F(Snow, PausedSecondsDoNotCountAndNothingClearsTheSnowfallForGood) {
  main->onMoveButton(57);
  seconds(1.0);
  Main::pause = true;
  seconds(5.0);
  expectCover(kBare);
  Main::pause = false;
  seconds(0.5);
  expectCover(kBare);
  seconds(1.0);
  expectCover(0.012f);
  // Rain clears the ground; the next step of the snowfall covers it again.
  main->setWeather(54);
  expectCover(kBare);
  seconds(2.0);
  expectCover(0.024f);
  // A second snowfall rises from its own level, in turn with the first.
  main->setWeather(57);
  // The first snowfall is now at 6.0 s and takes its third step, 0.036. The second began at 4.5 s,
  // so its first step falls at 6.5 s and the next check sees its 0.012 instead.
  seconds(1.5);
  expectCover(0.036f);
  seconds(1.0);
  expectCover(0.012f);
}

TEST_F(Snow, TheFenceIsFourRowsOfWallSectionsAroundFence2) {
  eng::SceneObject& parent = world.createObject("Fence2");
  parent.setPosition(eng::Vec3(55.0f, 0.0f, -420.0f));
  eng::LogCapture lines;
  main->setFence();
  EXPECT_TRUE(lines.contains("/Fence2"));
  EXPECT_TRUE(lines.contains("StoneFence_Wall_LOD2"));
  struct Row {
    int count;
    eng::Vec3 first, step;
    float yaw;
  };
  // Two rows of 31 run along x from -42 to 48, and two of 52 along z from -122 to 31. All
  // positions are relative to the parent, which stands away from the origin.
  const Row rows[] = {{31, {-42.0f, 0.0f, -124.0f}, {3.0f, 0.0f, 0.0f}, -90.0f},
                      {31, {-42.0f, 0.0f, 33.0f}, {3.0f, 0.0f, 0.0f}, -90.0f},
                      {52, {-44.0f, 0.0f, -122.0f}, {0.0f, 0.0f, 3.0f}, 0.0f},
                      {52, {50.0f, 0.0f, -122.0f}, {0.0f, 0.0f, 3.0f}, 0.0f}};
  // 31 + 31 + 52 + 52 = 166. The loop below also relies on the children being added row by row.
  ASSERT_EQ(parent.childCount(), 166);
  int k = 0;
  for (const Row& r : rows) {
    for (int s = 0; s < r.count; ++s, ++k) {
      const eng::SceneObject& section = *parent.child(k);
      SCOPED_TRACE(::testing::Message() << "section " << k);
      EXPECT_EQ(section.name(), "StoneFence_Wall_LOD2");
      const eng::Vec3 at = r.first + static_cast<float>(s) * r.step;
      EXPECT_NEAR(section.localPosition().x, at.x, 1e-3f);
      EXPECT_NEAR(section.localPosition().z, at.z, 1e-3f);
      EXPECT_NEAR(section.localPosition().y, 0.0f, 1e-3f);
      EXPECT_LT(eng::angle(section.rotation(), eng::euler(0.0f, r.yaw, 0.0f)), 0.01f);
    }
  }
  // Without its parent no fence is made, and the log says so.
  parent.setName("Fence3");
  // The first capture already holds a line with /Fence2, so only a separate one can show that the
  // second call logged it.
  eng::LogCapture again;
  main->setFence();
  EXPECT_TRUE(again.contains("/Fence2"));
  EXPECT_EQ(parent.childCount(), 166);
}

}  // namespace
}  // namespace game::testing
