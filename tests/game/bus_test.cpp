// The bus on its loop, the bicycle's wheels and the props the scooter and the buggy knock away,
// in bare worlds at a fixed frame time of 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/world/traffic.h"

namespace game {
namespace {

using eng::Vec3;

// The tests build a small scene by hand, let one component act on it, and read back its public
// fields and the resulting position, rotation or velocity. The bus and the bicycle are driven by
// stepping the world, so their scene has to be complete before the first step. The prop gets its
// trigger calls straight from the test, and its velocity is read with no frame in between. The
// expected accelerations assume that this constant equals the world's own step.
constexpr float kDt = 1.0f / 60.0f;

float yawOf(const eng::SceneObject& o) { return eng::eulerAngles(o.rotation()).y; }

struct BusRoad : ::testing::Test {
  // Declared ahead of the world, so it exists before the first object can log and is destroyed
  // only after the world is gone.
  eng::LogCapture log;
  eng::World world;
  bus* b = nullptr;

  // The way list is filled after the component is added, which works because the bus first reads
  // it during a world step. Each call points b at a new bus and leaves an earlier one in the
  // world.
  bus& make(std::vector<Vec3> points, int index = 0) {
    eng::SceneObject& o = world.createObject("bus");
    o.setPosition(Vec3(-50.0f, 0.0f, 7.0f));  // anywhere: the start puts it on way[0]
    b = &o.addComponent<bus>();
    for (size_t k = 0; k < points.size(); ++k) {
      eng::SceneObject& w = world.createObject("Way" + std::to_string(k));
      w.setPosition(points[k]);
      b->way.emplace_back(&w);
    }
    b->index = index;
    return *b;
  }
  eng::SceneObject& self() { return b->object(); }
  Vec3 way(int k) { return b->way[static_cast<size_t>(k)]->position(); }
};

const std::vector<Vec3> kTriangle = {Vec3(0, 0, 0), Vec3(40, 0, 0), Vec3(40, 0, 40)};

TEST_F(BusRoad, StartsOnTheFirstWayPointAndAcceleratesFromTwoToCruiseSpeed) {
  make(kTriangle);
  world.step();
  EXPECT_EQ(b->index, 1) << "standing on way point 0 counts as arriving there";
  EXPECT_FLOAT_EQ(b->speed, 2.0f) << "the way point it stands on is nearer than 4 m";
  EXPECT_GT(self().position().x, 0.0f);
  float last = b->speed;
  // The speed gains 5 / 60 = 0.083 a frame, so going from 2 to 6 takes 48 frames and the rest of
  // the loop tests the cap. In these two seconds the bus covers less than 12 m of a 40 m leg and
  // stays well clear of way point 1.
  for (int f = 1; f < 120; ++f) {
    world.step();
    EXPECT_NEAR(b->speed, std::min(6.0f, last + 5.0f * kDt), 1e-4f) << "frame " << f;
    last = b->speed;
  }
  EXPECT_FLOAT_EQ(b->speed, 6.0f);
}

// Both start values of `index` reach way point 1 first and stop there for 5 s; the stop is the
// only one of the lap, and the way point after it is passed at no less than 2 m/s.
TEST_F(BusRoad, StopsFiveSecondsAtWayPointOneOnlyOncePerLap) {
  for (int startIndex : {0, 1}) {
    SCOPED_TRACE("index " + std::to_string(startIndex));
    make(kTriangle, startIndex);
    int stoppedFrames = 0, stops = 0, secondStopFrame = -1;
    bool wasStopped = false;
    float leastNearWay2 = 100.0f;
    // A lap is 40 + 40 + 56.6 m, about 23 s at 6 m/s plus the 5 s stop, so 90 s leave room for the
    // second stop the test needs.
    for (int f = 0; f < 60 * 90; ++f) {
      world.step();
      const bool stopped = b->speed == 0.0f;
      if (stopped) {
        ++stoppedFrames;
        EXPECT_LT(eng::distance(self().position(), way(1)), 0.5f) << "frame " << f;
        // The count rises only on the change from moving to stopped; on the other frames of a stop
        // the short circuit leaves it alone.
        if (!wasStopped && ++stops == 2) secondStopFrame = f;
      }
      if (eng::distance(self().position(), way(2)) < 4.0f && !stopped) leastNearWay2 = std::min(leastNearWay2, b->speed);
      wasStopped = stopped;
    }
    ASSERT_GE(stops, 2);
    EXPECT_GT(secondStopFrame, 60 * 20) << "one stop per lap of about 130 m";
    // A stop still running when the 90 s end would pull this average down, so a new route or run
    // length has to let the last stop finish.
    EXPECT_NEAR(stoppedFrames / stops, 300, 2) << "5 s at the stop, each lap";
    EXPECT_GE(leastNearWay2, 2.0f);
    EXPECT_LE(b->speed, 6.0f);
    world.destroyAllObjects();
  }
}

TEST_F(BusRoad, TheFrameTheStopEndsTurnsButDoesNotMoveAndThePitchFollowsAtOnce) {
  // Way point 2 lies up a slope: the pitch towards it is taken at once, the heading blends.
  make({Vec3(0, 0, 0), Vec3(20, 0, 0), Vec3(20, 10, 30)});
  world.step();
  // Both loops share this counter: the first may use 20 s, and the second gives up at 40 s counted
  // from here.
  int guard = 0;
  while (!(b->speed == 0.0f) && guard++ < 60 * 20) world.step();
  ASSERT_EQ(b->speed, 0.0f);
  while (b->index == 1 && guard++ < 60 * 40) {
    const Vec3 before = self().position();
    const float yawBefore = yawOf(self());
    world.step();
    if (b->index != 1) {
      EXPECT_EQ(self().position(), before) << "the stop's last frame moves nothing";
      EXPECT_NE(yawOf(self()), yawBefore) << "but it turns towards the next way point";
      EXPECT_FLOAT_EQ(b->timer, 5.0f);
      const Vec3 look = eng::eulerAngles(eng::lookRotation(way(2) - self().position()));
      EXPECT_NEAR(eng::eulerAngles(self().rotation()).x, look.x, 1e-3f);
      // The bus came along +x and way point 2 lies towards +z, so the turn is close to 90 degrees
      // and one blended frame leaves well over 10 of them.
      EXPECT_GT(std::fabs(eng::deltaAngle(yawOf(self()), look.y)), 10.0f) << "the heading has not caught up";
      EXPECT_NEAR(eng::eulerAngles(self().rotation()).z, 0.0f, 1e-3f);
    }
  }
  EXPECT_EQ(b->index, 2);
}

TEST_F(BusRoad, WithoutWayPointsStaysWhereItIsAndSaysSo) {
  make({});
  for (int f = 0; f < 30; ++f) world.step();
  EXPECT_EQ(self().position(), Vec3(-50.0f, 0.0f, 7.0f));
  EXPECT_EQ(b->speed, 0.0f);
  EXPECT_TRUE(log.contains("no way points"));
}

// ---- the bicycle ----

struct Bicycle : ::testing::Test {
  eng::LogCapture log;
  eng::World world;
  bikeTear* t = nullptr;
  eng::SceneObject* wheel = nullptr;
  eng::SceneObject* crank = nullptr;

  // The pedal sits under Frame, one level deeper than the wheel and the handle, so a search of the
  // bike's direct children would miss it. Without a pedal, crank stays null.
  void make(bool withPedal) {
    eng::SceneObject& bike = world.createObject("mountine_bike2");
    wheel = &world.createObject("Cylinder098.001", &bike);
    if (withPedal) crank = &world.createObject("PedalPivot", &world.createObject("Frame", &bike));
    world.createObject("HandleSet", &bike);
    t = &bike.addComponent<bikeTear>();
  }
};

TEST_F(Bicycle, SpinsAboutThreeDegreesAFrameAfterTenSecondsAndWrapsAt360) {
  make(true);
  for (int f = 0; f < 600; ++f) world.step();
  // The field is the turn made per frame, not the wheel's heading. It grows by 0.005 a frame, so
  // 600 frames bring it to 3 degrees, and the next frame turns wheel and crank by about that much.
  EXPECT_NEAR(t->angle, 3.0f, 0.01f);
  const eng::Quat before = wheel->localRotation();
  const eng::Quat crankBefore = crank->localRotation();
  world.step();
  EXPECT_NEAR(eng::angle(before, wheel->localRotation()), 3.0f, 0.01f);
  EXPECT_NEAR(eng::angle(crankBefore, crank->localRotation()), 3.0f, 0.01f);
  EXPECT_NEAR(std::fabs(eng::eulerAngles(wheel->localRotation() * glm::inverse(before)).x), 0.0f, 1e-3f)
      << "about the part's own z axis";
  EXPECT_EQ(t->handle->name(), "HandleSet");
  // One more frame adds 0.005: 359.998 becomes 360.003, which wraps to 0.003.
  t->angle = 359.998f;
  world.step();
  EXPECT_NEAR(t->angle, 0.003f, 1e-3f);
}

TEST_F(Bicycle, WithoutItsPedalNothingTurns) {
  make(false);
  for (int f = 0; f < 60; ++f) world.step();
  EXPECT_EQ(t->angle, 0.0f);
  EXPECT_EQ(wheel->localRotation(), eng::kIdentity);
  EXPECT_TRUE(log.contains("no pedal"));
}

// ---- knocked props ----

// A cone as the scene has it: the body and its solid on the cone, the trigger and the component on
// a child standing a little off the cone's origin (the push goes from the cone's own position).
struct Props : ::testing::Test {
  eng::World world;
  getAttacked* prop = nullptr;
  eng::Rigidbody* body = nullptr;

  // With no gravity and 2 kg, the velocity is just the impulse divided by 2. The step at the end
  // lets the component start before a test calls its trigger methods.
  Props() {
    eng::SceneObject& o = world.createObject("Cone");
    o.setPosition(Vec3(0.0f, 0.0f, 0.0f));
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.4f), Vec3(0.0f), false});
    body = &o.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.mass = 2.0f, .useGravity = false});
    eng::SceneObject& hit = world.createObject("hit", &o);
    hit.setLocalPosition(Vec3(0.0f, 0.0f, 0.3f));
    hit.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.9f), Vec3(0.0f), true});
    prop = &hit.addComponent<getAttacked>();
    world.step();
  }
  // No step follows in these tests, so the physics reports no contact of its own and the prop sees
  // only the calls made by hand.
  eng::Collider& other(const char* name, Vec3 at) {
    eng::SceneObject& v = world.createObject(name);
    v.setPosition(at);
    return v.addComponent<eng::BoxCollider>();
  }
};

TEST_F(Props, OnlyTheScooterAndTheBuggyKnockThePropAwayFromThem) {
  struct Case {
    const char* name;
    float impulse;
  };
  for (const Case& k : {Case{"Scooter", 150.0f}, Case{"Buggy", 200.0f}, Case{"f02_h_tomoka", 0.0f},
                        Case{"mountine_bike2", 0.0f}, Case{"Knife", 0.0f}}) {
    SCOPED_TRACE(k.name);
    body->setVelocity(Vec3(0.0f));
    eng::Collider& c = other(k.name, Vec3(-3.0f, 0.0f, 4.0f));
    prop->onTriggerEnter(c);
    EXPECT_NEAR(glm::length(body->velocity()), k.impulse / 2.0f, 1e-3f);
    if (k.impulse > 0.0f) {
      // From (-3, 0, 4) to the cone's origin is (3, 0, -4), 5 m long, hence 0.6 and -0.8. Measured
      // to the trigger child at z 0.3 it would be (3, 0, -3.7), and these checks would fail.
      EXPECT_NEAR(body->velocity().x, 0.6f * k.impulse / 2.0f, 1e-3f);
      EXPECT_NEAR(body->velocity().z, -0.8f * k.impulse / 2.0f, 1e-3f);
    }
    prop->onTriggerExit(c);
  }
}

TEST_F(Props, AVehicleTouchingWithSeveralCollidersPushesOnceAndAVehicleOnTheSpotNotAtAll) {
  eng::Collider& a = other("Scooter", Vec3(2.0f, 0.0f, 0.0f));
  eng::Collider& second = a.object().addComponent<eng::SphereCollider>();
  prop->onTriggerEnter(a);
  prop->onTriggerEnter(second);
  // 150 / 2 = 75, away from the scooter at x 2; one push per collider would give -150.
  EXPECT_NEAR(body->velocity().x, -75.0f, 1e-3f);
  prop->onTriggerExit(a);
  prop->onTriggerExit(second);
  body->setVelocity(Vec3(0.0f));
  prop->onTriggerEnter(second);
  EXPECT_NEAR(body->velocity().x, -75.0f, 1e-3f) << "all its colliders left: a new contact pushes again";

  body->setVelocity(Vec3(0.0f));
  eng::Collider& onTop = other("Buggy", body->object().position());
  prop->onTriggerEnter(onTop);
  // The offset between vehicle and cone has length zero here, and normalising it would divide by
  // zero.
  EXPECT_EQ(body->velocity(), Vec3(0.0f)) << "no direction, no push, no NaN";
}

}  // namespace
}  // namespace game
