/*
 * Checks the rotation helpers, the random generator and the world's clock against values worked
 * out by hand or drawn again from the same seed. Rotations are mostly compared by where they send
 * a vector or by the angle between them, not by their components, since q and -q are the same
 * rotation. The tests of the shared generator and of time create worlds, because both take their
 * state from one.
 */
#include <gtest/gtest.h>

#include "tests/engine/expect_vec.h"

#include <cmath>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace {

using eng::Quat;
using eng::Vec3;

using eng::testing::expectNear;

TEST(EulerTest, AppliesZThenXThenY) {
  const Quat q = eng::euler(90, 90, 90);
  const Quat expected = eng::angleAxis(90, eng::kUp) * eng::angleAxis(90, eng::kRight) * eng::angleAxis(90, eng::kForward);
  // Three different components make a swapped axis or a wrong order show up.
  expectNear(q * Vec3(1, 2, 3), expected * Vec3(1, 2, 3));
  // z first turns right into up; x then turns up into forward; y then turns forward into right.
  expectNear(q * eng::kRight, eng::kRight);
}

TEST(EulerTest, LeftHandedYawTurnsForwardToRightAndPitchTurnsItDown) {
  expectNear(eng::euler(0, 90, 0) * eng::kForward, eng::kRight);
  expectNear(eng::euler(90, 0, 0) * eng::kForward, -eng::kUp);
}

TEST(EulerTest, AnglesRoundTrip) {
  const Vec3 cases[] = {{10, 20, 30}, {350, 0, 0}, {0, 270, 45}, {80, 190, 5}};
  for (Vec3 deg : cases) {
    const Vec3 back = eng::eulerAngles(eng::euler(deg));
    // Compares the rotations first and then the angles themselves, so 350 has to come back as 350
    // and not as -10.
    EXPECT_LT(eng::angle(eng::euler(back), eng::euler(deg)), 0.01f) << deg.x << " " << deg.y << " " << deg.z;
    expectNear(back, deg, 0.01f);
  }
}

TEST(RotationTest, LookRotationFacesTheTarget) {
  expectNear(eng::lookRotation({1, 0, 0}) * eng::kForward, {1, 0, 0});
  // The direction need not have unit length, and a zero direction, as in the last line, leaves
  // forward where it was.
  expectNear(eng::lookRotation({0, 0, -3}) * eng::kUp, eng::kUp);
  expectNear(eng::lookRotation({0, 5, 0}) * eng::kForward, {0, 1, 0});  // along up: still faces it
  expectNear(eng::lookRotation({0, 0, 0}) * eng::kForward, eng::kForward);
}

TEST(RotationTest, InterpolationsClampTheFraction) {
  expectNear(eng::lerp(Vec3(0), Vec3(10, 0, 0), 1.5f), {10, 0, 0});
  expectNear(eng::lerp(Vec3(0), Vec3(10, 0, 0), -1.0f), {0, 0, 0});
  const Quat a = eng::euler(0, 0, 0), b = eng::euler(0, 90, 0);
  EXPECT_NEAR(eng::angle(eng::slerp(a, b, 0.5f), eng::euler(0, 45, 0)), 0.0f, 0.05f);
  EXPECT_NEAR(eng::angle(eng::slerp(a, b, 2.0f), b), 0.0f, 0.05f);
  EXPECT_NEAR(eng::angle(eng::nlerp(a, b, 0.5f), eng::euler(0, 45, 0)), 0.0f, 0.05f);
}

TEST(RandomTest, IntegerRangeExcludesTheTopAndHandlesEmptyRanges) {
  eng::Random r(7);
  bool sawTop = false;
  for (int i = 0; i < 2000; ++i) {
    EXPECT_EQ(r.range(0, 1), 0);
    const int n = r.range(-3, 4);
    EXPECT_GE(n, -3);
    EXPECT_LT(n, 4);
    // The range holds seven values, -3 to 3, so 2000 draws should reach the highest one allowed.
    sawTop = sawTop || n == 3;
  }
  EXPECT_TRUE(sawTop);
  EXPECT_EQ(r.range(5, 5), 5);
  // An empty or reversed range returns its first bound.
  EXPECT_EQ(r.range(5, 2), 5);
}

TEST(RandomTest, RealRangeStaysWithinEitherOrderOfBounds) {
  eng::Random r(11);
  for (int i = 0; i < 2000; ++i) {
    const float x = r.range(3.0f, 1.0f);
    EXPECT_GE(x, 1.0f);
    EXPECT_LE(x, 3.0f);
    const float v = r.value();
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST(RandomTest, SameSeedRepeatsAndReseedingRestarts) {
  eng::Random a(2), b(2), c(3);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int x = a.range(0, 10000);
    EXPECT_EQ(x, b.range(0, 10000));
    differs = differs || x != c.range(0, 10000);
  }
  EXPECT_TRUE(differs);
  a.setSeed(9);
  b.setSeed(9);
  EXPECT_EQ(a.value(), b.value());
}

TEST(RandomTest, TheWorldGeneratorIsSeededFromTheWorldDef) {
  eng::WorldDef def;
  def.seed = 42;
  eng::World w1(def);
  const int first = eng::random().range(0, 1000000);
  // Creating a second world with the same seed restarts the shared sequence, so the first draw
  // repeats although the first world is still alive.
  eng::World w2(def);  // now current
  EXPECT_EQ(eng::random().range(0, 1000000), first);
}

TEST(TimeTest, HeadlessClockIsFramesTimesFrameTimeAndWallClockFollowsIt) {
  eng::World world;
  world.time().setWallClockStart(1767258000000 + 250);
  // 90 frames at 1/60 s are 1.5 s; with the 250 ms in the start value that makes 1750 ms, read
  // below as second 1 and millisecond 750.
  world.run(90);
  EXPECT_FLOAT_EQ(world.time().time(), 1.5f);
  EXPECT_FLOAT_EQ(world.time().realtimeSinceStartup(), 1.5f);
  const eng::WallClockTime wc = world.time().wallClock();
  EXPECT_EQ(wc.year, 2026);
  EXPECT_EQ(wc.hour, 9);
  EXPECT_EQ(wc.second, 1);
  EXPECT_EQ(wc.millisecond, 750);
  // A source replaces the start value and the frame clock: one day and 5 ms after the epoch is day
  // 2.
  world.time().setWallClockSource([] { return int64_t{86400000 + 5}; });
  EXPECT_EQ(world.time().wallClock().day, 2);
  EXPECT_EQ(world.time().wallClock().millisecond, 5);
}

TEST(TimeTest, FixedStepsRunAtTheirOwnRate) {
  struct Counter : eng::Behaviour {
    int fixed = 0;
    void fixedUpdate() override { ++fixed; }
  };
  eng::World world;
  world.time().setFixedDeltaTime(0.03f);
  auto& c = world.createObject("c").addComponent<Counter>();
  world.step();  // starts the behaviour; fixed steps come before starts
  world.run(59);  // 1 s in all: 33 steps of 0.03 s
  // 1 / 0.03 is 33.3, so 33 steps fit; 32 is accepted because a step due before the behaviour
  // started is not counted.
  EXPECT_GE(c.fixed, 32);
  EXPECT_LE(c.fixed, 33);
}

}  // namespace
