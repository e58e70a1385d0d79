// Physics on small real Bullet worlds built in code: queries, triggers and contacts, rigid
// bodies, joints, the static triangles navigation reads, and the scene-file factories.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/physics/static_geometry.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"

namespace eng {
namespace {

constexpr float kDt = 0.03f;

class PhysicsWorld : public ::testing::Test {
 protected:
  void SetUp() override { world.time().setFixedDeltaTime(kDt); }
  Physics& physics() { return world.service<Physics>(); }
  SceneObject& box(const std::string& name, Vec3 at, Vec3 size, bool trigger = false) {
    SceneObject& o = world.createObject(name);
    o.setPosition(at);
    o.addComponent<BoxCollider>(BoxColliderDef{size, Vec3(0.0f), trigger});
    return o;
  }
  SceneObject& floor() { return box("Floor", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f}); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) physics().step(kDt);
  }
  World world;
};

// ---------------------------------------------------------------------------------------------
// Queries

using PhysicsRaycast = PhysicsWorld;

TEST_F(PhysicsRaycast, AMaskWithoutALayerPassesThroughIt) {
  ASSERT_TRUE(defineLayer("PhysicsTestGlass", 20));
  box("Glass", {0.0f, 1.0f, 2.0f}, {2.0f, 2.0f, 0.1f}).setLayer(20);
  box("Wall", {0.0f, 1.0f, 5.0f}, {2.0f, 2.0f, 1.0f});
  const Vec3 from{0.0f, 1.0f, 0.0f};
  auto all = physics().raycast(from, kForward);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->object->name(), "Glass");
  EXPECT_NEAR(all->distance, 1.95f, 1e-3f);
  auto past = physics().raycast(from, kForward, 100.0f, kAllLayers & ~layerMask({"PhysicsTestGlass"}));
  ASSERT_TRUE(past);
  EXPECT_EQ(past->object->name(), "Wall");
  EXPECT_NEAR(past->point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(past->normal.z, -1.0f, 1e-3f);
  EXPECT_FALSE(physics().raycast(from, kForward, 100.0f, layerMask({"PhysicsTestGlass"}) & 0u));
}

TEST_F(PhysicsRaycast, ALinecastThroughAWallReportsTheWall) {
  box("Wall", {0.0f, 1.0f, 5.0f}, {4.0f, 2.0f, 1.0f});
  auto hit = physics().linecast({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 10.0f});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Wall");
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_FALSE(physics().linecast({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 4.4f})) << "stops short of the wall";
  EXPECT_FALSE(physics().linecast({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f})) << "an empty line hits nothing";
}

TEST_F(PhysicsRaycast, TriggersAreHitOnlyWhenAsked) {
  box("Zone", {0.0f, 1.0f, 2.0f}, {2.0f, 2.0f, 1.0f}, true);
  box("Wall", {0.0f, 1.0f, 5.0f}, {2.0f, 2.0f, 1.0f});
  const Vec3 from{0.0f, 1.0f, 0.0f};
  EXPECT_EQ(physics().raycast(from, kForward, 20.0f, kAllLayers, true)->object->name(), "Zone");
  EXPECT_EQ(physics().raycast(from, kForward, 20.0f, kAllLayers, false)->object->name(), "Wall");
  EXPECT_EQ(physics().raycastAll(from, kForward, 20.0f, kAllLayers, false).size(), 1u);
}

TEST_F(PhysicsRaycast, RaycastAllListsHitsNearestFirst) {
  box("Far", {0.0f, 0.0f, 9.0f}, Vec3(1.0f));
  box("Near", {0.0f, 0.0f, 3.0f}, Vec3(1.0f));
  box("Middle", {0.0f, 0.0f, 6.0f}, Vec3(1.0f));
  box("Aside", {3.0f, 0.0f, 6.0f}, Vec3(1.0f));
  auto hits = physics().raycastAll({0.0f, 0.0f, 0.0f}, kForward, 20.0f);
  std::vector<std::string> names;
  for (const auto& h : hits) names.push_back(h.object->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Near", "Middle", "Far"}));
  for (size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);
}

// The clear-line question answers as the nearest-hit line does, over boxes, round shapes, a
// mesh, triggers and a masked layer, for lines that cross several of them, miss them all, start
// inside one or run along a face.
TEST_F(PhysicsRaycast, ALineWithAnyHitIsALineWithANearestHit) {
  ASSERT_TRUE(defineLayer("PhysicsTestAnyHitGlass", 22));
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  auto around = [&](float r) { return Vec3(next() * 2 * r - r, next() * 4.0f, next() * 2 * r - r); };
  for (int i = 0; i < 40; ++i) {
    SceneObject& o = world.createObject("Thing" + std::to_string(i));
    o.setPosition(around(12.0f));
    o.setRotation(glm::angleAxis(next() * 6.28f, glm::normalize(Vec3(next(), next() + 0.1f, next()))));
    const bool trigger = i % 5 == 0;
    switch (i % 4) {
      case 0: o.addComponent<BoxCollider>(BoxColliderDef{Vec3(0.5f + next() * 2.0f), Vec3(0.0f), trigger}); break;
      case 1: o.addComponent<SphereCollider>(SphereColliderDef{0.3f + next(), Vec3(0.0f), trigger}); break;
      default: o.addComponent<CapsuleCollider>(CapsuleColliderDef{Axis::Y, 2.0f, 0.4f, Vec3(0.0f), trigger}); break;
    }
    if (i % 7 == 3) o.setLayer(22);
  }
  SceneObject& ramp = world.createObject("Ramp");
  ramp.addComponent<MeshCollider>(MeshColliderDef{{{-3, 0, -3}, {3, 0, -3}, {3, 2, 3}, {-3, 2, 3}}, {0, 1, 2, 0, 2, 3}});
  floor();
  // A few steps, so that the resting objects have moved to the broad phase's tree of still ones.
  steps(4);
  const LayerMask noGlass = kAllLayers & ~layerMask({"PhysicsTestAnyHitGlass"});
  int blocked = 0, clear = 0;
  for (int i = 0; i < 400; ++i) {
    const Vec3 from = around(16.0f);
    // Every tenth line runs along the floor's top face.
    const Vec3 to = i % 10 == 0 ? Vec3(-from.x, 0.0f, -from.z) : around(16.0f);
    const Vec3 start = i % 10 == 0 ? Vec3(from.x, 0.0f, from.z) : from;
    for (const auto& [mask, triggers] : {std::pair{kAllLayers, true}, std::pair{noGlass, false}}) {
      const auto nearest = physics().linecast(start, to, mask, triggers);
      const auto any = physics().linecastAny(start, to, mask, triggers);
      ASSERT_EQ(nearest.has_value(), any.has_value()) << "line " << i;
      if (!any) {
        ++clear;
        continue;
      }
      ++blocked;
      EXPECT_GE(any->distance, nearest->distance - 1e-4f) << "line " << i;
      EXPECT_LE(any->distance, distance(start, to) + 1e-4f) << "line " << i;
      EXPECT_TRUE(triggers || !any->collider->isTrigger()) << "line " << i;
      EXPECT_TRUE(layerInMask(any->object->layer(), mask)) << "line " << i;
    }
  }
  EXPECT_GT(blocked, 100);
  EXPECT_GT(clear, 100);
}

// Rays that cannot see the "Ignore Raycast" layer walk a tree of their own, which leaves out
// whatever is on that layer. They must find what a walk of everything finds, however the objects
// moved, changed layer, came or went since the last step.
TEST_F(PhysicsRaycast, RaysBlindToIgnoreRaycastFindWhatAWalkOfEverythingFinds) {
  constexpr int kIgnore = 2;
  uint32_t seed = 777;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  auto around = [&](float r) { return Vec3(next() * 2 * r - r, next() * 4.0f, next() * 2 * r - r); };
  std::vector<SceneObject*> things;
  auto make = [&](int i) {
    SceneObject& o = world.createObject("Thing" + std::to_string(i));
    o.setPosition(around(12.0f));
    const bool trigger = i % 5 == 0;
    if (i % 3 == 0) o.addComponent<BoxCollider>(BoxColliderDef{Vec3(0.3f + next()), Vec3(0.0f), trigger});
    else o.addComponent<SphereCollider>(SphereColliderDef{0.2f + next() * 0.5f, Vec3(0.0f), trigger});
    if (i % 2 == 0) o.setLayer(kIgnore);
    if (i % 6 == 1) {
      // A body of two children, one on each layer; or all on "Ignore Raycast".
      RigidbodyDef def;
      def.isKinematic = i % 4 != 1;
      o.addComponent<Rigidbody>(def);
      SceneObject& arm = world.createObject("Arm", &o);
      arm.setLocalPosition({0.8f, 0.0f, 0.0f});
      arm.addComponent<BoxCollider>(BoxColliderDef{Vec3(0.4f)});
      arm.setLayer(i % 12 == 1 ? kIgnore : 0);
    }
    things.push_back(&o);
  };
  for (int i = 0; i < 60; ++i) make(i);
  floor();
  steps(3);
  struct Query {
    LayerMask mask;
    bool triggers;
  };
  const Query queries[] = {{kDefaultRaycastLayers, true}, {kDefaultRaycastLayers, false}, {1u, true}};
  int hits = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A thing gone and a new one, then moves by hand and layer changes after the last step.
    const size_t gone = static_cast<size_t>(next() * 59.0f);
    world.destroy(things[gone]);
    things.erase(things.begin() + static_cast<std::ptrdiff_t>(gone));
    make(100 + round);
    world.step();
    if (round % 2 == 1) steps(1);
    for (int k = 0; k < 8; ++k) things[static_cast<size_t>(next() * 59.0f)]->setPosition(around(12.0f));
    for (int k = 0; k < 4; ++k) {
      SceneObject* o = things[static_cast<size_t>(next() * 59.0f)];
      SceneObject* target = o->childCount() > 0 && k % 2 == 0 ? o->child(0) : o;
      target->setLayer(target->layer() == kIgnore ? 0 : kIgnore);
    }
    for (int i = 0; i < 60; ++i) {
      const Vec3 from = around(16.0f);
      const Vec3 to = around(16.0f);
      const float length = distance(from, to);
      for (const Query& q : queries) {
        std::vector<RaycastHit> all = physics().raycastAll(from, to - from, length, kAllLayers, q.triggers);
        std::erase_if(all, [&](const RaycastHit& h) { return !layerInMask(h.object->layer(), q.mask); });
        const auto nearest = physics().linecast(from, to, q.mask, q.triggers);
        const auto any = physics().linecastAny(from, to, q.mask, q.triggers);
        ASSERT_EQ(nearest.has_value(), !all.empty()) << "line " << i;
        ASSERT_EQ(any.has_value(), !all.empty()) << "line " << i;
        if (all.empty()) continue;
        ++hits;
        EXPECT_NEAR(nearest->distance, all.front().distance, 1e-4f) << "line " << i;
        if (all.size() == 1 || all[1].distance > all[0].distance + 1e-4f) {
          EXPECT_EQ(nearest->collider, all.front().collider) << "line " << i;
        }
        EXPECT_TRUE(layerInMask(any->object->layer(), q.mask)) << "line " << i;
      }
    }
  }
  EXPECT_GT(hits, 150);
}

TEST_F(PhysicsRaycast, EdgesAreMissesNotErrors) {
  box("Crate", {0.0f, 0.0f, 5.0f}, Vec3(1.0f));
  struct Case {
    const char* name;
    Vec3 origin, dir;
    float maxDistance;
  };
  const Case cases[] = {
      {"zero direction", {0, 0, 0}, {0, 0, 0}, 10.0f},
      {"too short", {0, 0, 0}, {0, 0, 1}, 4.4f},
      {"zero distance", {0, 0, 0}, {0, 0, 1}, 0.0f},
      {"negative distance", {0, 0, 0}, {0, 0, 1}, -3.0f},
      {"pointing away", {0, 0, 0}, {0, 0, -1}, 10.0f},
      {"from inside the crate", {0, 0, 5}, {0, 0, 1}, 10.0f},
  };
  for (const auto& c : cases) EXPECT_FALSE(physics().raycast(c.origin, c.dir, c.maxDistance)) << c.name;
  // A long direction is normalised: distance is still in metres.
  EXPECT_NEAR(physics().raycast({0, 0, 0}, {0, 0, 50})->distance, 4.5f, 1e-3f);
}

TEST_F(PhysicsRaycast, HitsOnABodyNameTheChildColliderThatWasHit) {
  SceneObject& npc = world.createObject("npc");
  npc.setPosition({0.0f, 0.0f, 5.0f});
  npc.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  SceneObject& torso = world.createObject("Torso", &npc);
  torso.setLocalPosition({0.0f, 1.0f, 0.0f});
  torso.addComponent<BoxCollider>(BoxColliderDef{{0.5f, 0.8f, 0.3f}});
  SceneObject& head = world.createObject("Head", &torso);
  head.setLocalPosition({0.0f, 0.6f, 0.0f});
  head.addComponent<SphereCollider>(SphereColliderDef{0.15f});
  auto headHit = physics().raycast({0.0f, 1.6f, 0.0f}, kForward);
  ASSERT_TRUE(headHit);
  EXPECT_EQ(headHit->object->name(), "Head");
  EXPECT_EQ(&headHit->object->root(), &npc);
  EXPECT_EQ(headHit->rigidbody, npc.getComponent<Rigidbody>());
  EXPECT_NEAR(headHit->distance, 4.85f, 2e-3f);
  auto torsoHit = physics().raycast({0.0f, 1.0f, 0.0f}, kForward);
  ASSERT_TRUE(torsoHit);
  EXPECT_EQ(torsoHit->object->name(), "Torso");
  // Turning the kinematic body swings its colliders round with it after a step.
  npc.setEulerAngles({0.0f, 0.0f, 90.0f});
  steps(1);
  EXPECT_FALSE(physics().raycast({0.0f, 1.6f, 0.0f}, kForward, 20.0f));
  auto sideways = physics().raycast({-3.0f, 0.0f, 5.0f}, kRight, 20.0f);
  ASSERT_TRUE(sideways);
  EXPECT_EQ(sideways->object->name(), "Head");
}

TEST_F(PhysicsRaycast, OverlapSphereFindsWhatTouchesIt) {
  box("Near", {1.0f, 0.0f, 0.0f}, Vec3(1.0f));
  box("Far", {4.0f, 0.0f, 0.0f}, Vec3(1.0f));
  box("Zone", {-1.0f, 0.0f, 0.0f}, Vec3(1.0f), true);
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (const Collider* c : cs) out.push_back(c->object().name());
    return out;
  };
  EXPECT_EQ(names(physics().overlapSphere({0, 0, 0}, 0.6f)), (std::vector<std::string>{"Near", "Zone"}));
  EXPECT_EQ(names(physics().overlapSphere({0, 0, 0}, 0.6f, kAllLayers, false)), (std::vector<std::string>{"Near"}));
  EXPECT_TRUE(physics().overlapSphere({0, 0, 0}, 0.4f).empty());
  EXPECT_TRUE(physics().overlapSphere({0, 0, 0}, 0.0f).empty());
}

TEST_F(PhysicsRaycast, DisabledInactiveAndDestroyedCollidersAreNotHit) {
  SceneObject& wall = box("Wall", {0.0f, 0.0f, 5.0f}, Vec3(1.0f));
  auto* c = wall.getComponent<BoxCollider>();
  c->setEnabled(false);
  EXPECT_FALSE(physics().raycast({0, 0, 0}, kForward));
  c->setEnabled(true);
  EXPECT_TRUE(physics().raycast({0, 0, 0}, kForward));
  wall.setActive(false);
  steps(1);
  EXPECT_FALSE(physics().raycast({0, 0, 0}, kForward));
  wall.setActive(true);
  steps(1);
  EXPECT_TRUE(physics().raycast({0, 0, 0}, kForward));
  world.destroy(&wall);
  world.step();
  EXPECT_FALSE(physics().raycast({0, 0, 0}, kForward));
  EXPECT_EQ(physics().colliderCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Triggers and contacts

struct Event {
  std::string what;
  std::string other;
  uint64_t step;
  bool operator==(const Event&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << e.what << " " << e.other << " @" << e.step;
  }
};

struct Recorder final : Behaviour {
  Recorder() { receiveContacts(); }
  Physics* physics = nullptr;
  std::vector<Event> events;
  std::vector<Collision> collisions;
  void note(const char* what, const Collider& o) { events.push_back({what, o.object().name(), physics->stepCount()}); }
  void onTriggerEnter(Collider& o) override { note("trigger enter", o); }
  void onTriggerStay(Collider& o) override { note("trigger stay", o); }
  void onTriggerExit(Collider& o) override { note("trigger exit", o); }
  void onCollisionEnter(const Collision& c) override {
    note("collision enter", *c.collider);
    collisions.push_back(c);
  }
  void onCollisionStay(const Collision& c) override { note("collision stay", *c.collider); }
  void onCollisionExit(const Collision& c) override { note("collision exit", *c.collider); }
  int count(const std::string& what) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.what == what; }));
  }
};

using PhysicsTrigger = PhysicsWorld;

TEST_F(PhysicsTrigger, AMovingBodyEntersStaysEveryStepAndExitsOnce) {
  SceneObject& zone = box("Zone", {0.0f, 1.0f, 0.0f}, Vec3(1.0f), true);
  auto& zoneLog = zone.addComponent<Recorder>();
  zoneLog.physics = &physics();
  SceneObject& ball = world.createObject("Ball");
  ball.setPosition({-2.0f, 1.0f, 0.0f});
  ball.addComponent<SphereCollider>(SphereColliderDef{0.25f});
  auto& rb = ball.addComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
  auto& ballLog = ball.addComponent<Recorder>();
  ballLog.physics = &physics();
  physics().syncTransforms();
  rb.setVelocity({2.0f, 0.0f, 0.0f});
  steps(100);  // 6 m: through the zone and well past it

  for (const Recorder* log : {&zoneLog, &ballLog}) {
    ASSERT_EQ(log->count("trigger enter"), 1);
    ASSERT_EQ(log->count("trigger exit"), 1);
    const auto& e = log->events;
    EXPECT_EQ(e.front().what, "trigger enter");
    EXPECT_EQ(e.back().what, "trigger exit");
    // Every step between enter and exit is a stay, and nothing else happens.
    EXPECT_EQ(e.size(), e.back().step - e.front().step + 1);
    for (size_t i = 1; i + 1 < e.size(); ++i) EXPECT_EQ(e[i], (Event{"trigger stay", e[i].other, e.front().step + i}));
  }
  EXPECT_EQ(zoneLog.events.front().other, "Ball");
  EXPECT_EQ(ballLog.events.front().other, "Zone");
  // The ball covers 1.5 m (zone plus its diameter) at 2 m/s: about 25 steps of overlap.
  EXPECT_NEAR(static_cast<double>(zoneLog.events.size()), 25.0, 2.0);
}

// A trigger touches while the shapes overlap, by a hair or wholly, and not while 2 cm part them:
// for a limb's capsule or sphere in a box or capsule zone, as for a sphere in a box.
TEST_F(PhysicsTrigger, ATriggerTouchesWhileTheShapesOverlapHoweverDeep) {
  enum class Zone { Box, Capsule };
  enum class Limb { Capsule, Sphere };
  struct Case {
    Zone zone;
    Limb limb;
    float gap;  // m between the surfaces, below zero an overlap
    bool touches;
  };
  const Case cases[] = {
      {Zone::Box, Limb::Capsule, 0.02f, false},     {Zone::Box, Limb::Capsule, -0.02f, true},
      {Zone::Box, Limb::Capsule, -0.6f, true},      {Zone::Box, Limb::Capsule, -1.2f, true},
      {Zone::Capsule, Limb::Sphere, 0.02f, false},  {Zone::Capsule, Limb::Sphere, -0.02f, true},
      {Zone::Capsule, Limb::Sphere, -0.7f, true},   {Zone::Capsule, Limb::Capsule, 0.02f, false},
      {Zone::Capsule, Limb::Capsule, -0.02f, true}, {Zone::Capsule, Limb::Capsule, -0.5f, true},
      {Zone::Box, Limb::Sphere, 0.02f, false},      {Zone::Box, Limb::Sphere, -0.02f, true},
      {Zone::Box, Limb::Sphere, -1.2f, true},
  };
  std::vector<Recorder*> logs;
  for (const Case& c : cases) {
    const float x = 20.0f * static_cast<float>(logs.size());
    SceneObject& zone = world.createObject("Zone");
    zone.setPosition({x, 1.0f, 0.0f});
    // The box's face and the lying capsule's side are 1 m and 0.5 m above the centre.
    float surface = 1.0f;
    if (c.zone == Zone::Box) {
      zone.addComponent<BoxCollider>(BoxColliderDef{Vec3(2.0f), Vec3(0.0f), true});
    } else {
      zone.addComponent<CapsuleCollider>(CapsuleColliderDef{Axis::X, 3.0f, 0.5f, Vec3(0.0f), true});
      surface = 0.5f;
    }
    auto& log = zone.addComponent<Recorder>();
    log.physics = &physics();
    logs.push_back(&log);
    // A kinematic limb above the zone, its lowest point `gap` over the zone's top.
    SceneObject& limb = world.createObject("Limb");
    limb.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    float halfDown = 0.2f;
    if (c.limb == Limb::Sphere) {
      limb.addComponent<SphereCollider>(SphereColliderDef{0.2f, Vec3(0.0f), true});
    } else {
      limb.addComponent<CapsuleCollider>(CapsuleColliderDef{Axis::Y, 1.0f, 0.2f, Vec3(0.0f), true});
      halfDown = 0.5f;
    }
    limb.setPosition({x + 0.3f, 1.0f + surface + halfDown + c.gap, 0.1f});
  }
  physics().syncTransforms();
  steps(2);
  for (size_t i = 0; i < logs.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i << ", gap " << c.gap);
    EXPECT_EQ(logs[i]->count("trigger enter"), c.touches ? 1 : 0);
    EXPECT_EQ(logs[i]->count("trigger stay"), c.touches ? 1 : 0);
  }
}

TEST_F(PhysicsTrigger, StaticCollidersNeverReportEvenWhenMovedIntoEachOther) {
  SceneObject& zone = box("Zone", {0.0f, 0.0f, 0.0f}, Vec3(2.0f), true);
  SceneObject& crate = box("Crate", {0.5f, 0.0f, 0.0f}, Vec3(1.0f));
  SceneObject& shelf = box("Shelf", {0.0f, 0.5f, 0.0f}, Vec3(1.0f));
  std::vector<Recorder*> logs;
  for (SceneObject* o : {&zone, &crate, &shelf}) {
    logs.push_back(&o->addComponent<Recorder>());
    logs.back()->physics = &physics();
  }
  steps(5);
  crate.setPosition({-0.5f, 0.0f, 0.0f});
  steps(5);
  for (const Recorder* log : logs) EXPECT_TRUE(log->events.empty());
}

TEST_F(PhysicsTrigger, DisablingAColliderInsideExitsAtTheNextStep) {
  SceneObject& zone = box("Zone", {0.0f, 0.0f, 0.0f}, Vec3(2.0f), true);
  auto& log = zone.addComponent<Recorder>();
  log.physics = &physics();
  SceneObject& crate = box("Crate", {0.0f, 0.0f, 0.0f}, Vec3(0.5f));
  crate.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  steps(3);
  crate.getComponent<BoxCollider>()->setEnabled(false);
  steps(3);
  std::vector<std::string> what;
  for (const auto& e : log.events) what.push_back(e.what);
  EXPECT_EQ(what, (std::vector<std::string>{"trigger enter", "trigger stay", "trigger stay", "trigger exit"}));
}

TEST_F(PhysicsTrigger, DestroyingAColliderInsideDropsThePairWithoutExit) {
  SceneObject& zone = box("Zone", {0.0f, 0.0f, 0.0f}, Vec3(2.0f), true);
  auto& log = zone.addComponent<Recorder>();
  log.physics = &physics();
  SceneObject& crate = box("Crate", {0.0f, 0.0f, 0.0f}, Vec3(0.5f));
  crate.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  steps(2);
  world.destroy(&crate);
  world.step();  // the destroy happens at the end of this frame
  steps(2);
  EXPECT_EQ(log.count("trigger enter"), 1);
  EXPECT_EQ(log.count("trigger exit"), 0);
}

TEST_F(PhysicsTrigger, AFallingBoxReportsItsImpactToBothSides) {
  SceneObject& ground = floor();
  auto& groundLog = ground.addComponent<Recorder>();
  groundLog.physics = &physics();
  SceneObject& crate = box("Crate", {0.0f, 2.0f, 0.0f}, Vec3(0.5f));
  crate.addComponent<Rigidbody>();
  auto& crateLog = crate.addComponent<Recorder>();
  crateLog.physics = &physics();
  steps(60);
  ASSERT_EQ(crateLog.count("collision enter"), 1);
  EXPECT_EQ(crateLog.count("collision exit"), 0);
  EXPECT_GT(crateLog.count("collision stay"), 20);
  EXPECT_EQ(groundLog.count("collision enter"), 1);
  const Collision& hit = crateLog.collisions.front();
  EXPECT_EQ(hit.collider->object().name(), "Floor");
  EXPECT_EQ(hit.thisCollider->object().name(), "Crate");
  EXPECT_EQ(hit.rigidbody, nullptr);
  // Dropped 1.75 m: it arrives at about sqrt(2 g h) = 5.9 m/s, downwards.
  EXPECT_NEAR(hit.relativeVelocity.y, -5.9f, 0.4f);
  ASSERT_FALSE(hit.contacts.empty());
  for (const auto& p : hit.contacts) {
    EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f);  // from the floor towards the crate
    EXPECT_NEAR(p.point.y, 0.0f, 0.02f);
  }
  EXPECT_NEAR(groundLog.collisions.front().contacts.front().normal.y, -1.0f, 1e-3f);
  EXPECT_EQ(groundLog.collisions.front().rigidbody, crate.getComponent<Rigidbody>());
}

// A trigger on a body's child moves with the body and is part of it: it hears of other bodies,
// never of its own.
TEST_F(PhysicsTrigger, ATriggerOnABodysChildHearsOfOthersButNotOfItsOwnBody) {
  SceneObject& cone = box("Cone", {0.0f, 1.0f, 0.0f}, Vec3(0.5f));
  cone.addComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
  SceneObject& hit = world.createObject("Hit", &cone);
  hit.addComponent<BoxCollider>(BoxColliderDef{Vec3(1.0f), Vec3(0.0f), true});
  auto& log = hit.addComponent<Recorder>();
  log.physics = &physics();
  steps(10);
  EXPECT_TRUE(log.events.empty()) << "its own cone";
  SceneObject& ball = world.createObject("Ball");
  ball.setPosition({-2.0f, 1.0f, 0.0f});
  ball.addComponent<SphereCollider>(SphereColliderDef{0.1f});
  ball.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  for (int k = 1; k <= 4; ++k) {
    ball.setPosition({-2.0f + 0.4f * static_cast<float>(k), 1.0f, 0.0f});
    steps(1);
  }
  ASSERT_FALSE(log.events.empty());
  EXPECT_EQ(log.events.front(), (Event{"trigger enter", "Ball", log.events.front().step}));
  for (const Event& e : log.events) EXPECT_EQ(e.other, "Ball");
}

TEST_F(PhysicsTrigger, ABodysObjectHearsOfItsChildCollidersContacts) {
  SceneObject& zone = box("Zone", {0.0f, 1.0f, 0.0f}, Vec3(1.0f), true);
  (void)zone;
  SceneObject& npc = world.createObject("npc");
  npc.setPosition({0.0f, 0.0f, 0.0f});
  npc.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  auto& npcLog = npc.addComponent<Recorder>();
  npcLog.physics = &physics();
  SceneObject& head = world.createObject("Head", &npc);
  head.setLocalPosition({0.0f, 1.0f, 0.0f});
  head.addComponent<SphereCollider>(SphereColliderDef{0.2f});
  steps(1);
  ASSERT_EQ(npcLog.events.size(), 1u);
  EXPECT_EQ(npcLog.events.front(), (Event{"trigger enter", "Zone", 1}));
}

// Contact receivers: pairs only where somebody listens, or where a body is pushed.

// Overrides a contact hook but does not say that it receives contact events.
struct Deaf final : Behaviour {
  int heard = 0;
  void onTriggerEnter(Collider&) override { ++heard; }
  void onTriggerStay(Collider&) override { ++heard; }
};

using PhysicsReceivers = PhysicsWorld;

TEST_F(PhysicsReceivers, OnlyPushingPairsAreMadeWhileNobodyReceives) {
  SceneObject& ground = floor();
  SceneObject& zone = box("Zone", {5.0f, 1.0f, 0.0f}, Vec3(2.0f), true);
  auto& deaf = zone.addComponent<Deaf>();
  SceneObject& visitor = box("Visitor", {5.0f, 1.0f, 0.0f}, Vec3(0.5f));
  visitor.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  SceneObject& crate = box("Crate", {0.0f, 1.0f, 0.0f}, Vec3(0.5f));
  crate.addComponent<Rigidbody>();
  steps(60);
  const PhysicsWork before = physics().work();
  steps(1);
  const PhysicsWork& after = physics().work();
  // The crate rests on the floor, its only pair; the visitor in the zone makes none.
  EXPECT_EQ(after.pairs - before.pairs, 1u);
  EXPECT_EQ(after.contactEvents, 0u);
  EXPECT_NEAR(crate.position().y, 0.25f, 0.02f);
  EXPECT_EQ(deaf.heard, 0);
  (void)ground;
}

TEST_F(PhysicsReceivers, AReceiverPutOnLaterHearsFromTheNextStep) {
  SceneObject& zone = box("Zone", {0.0f, 0.0f, 0.0f}, Vec3(2.0f), true);
  SceneObject& crate = box("Crate", {0.0f, 0.0f, 0.0f}, Vec3(0.5f));
  crate.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  steps(3);
  EXPECT_EQ(physics().work().pairs, 0u);
  auto& log = zone.addComponent<Recorder>();
  log.physics = &physics();
  steps(2);
  EXPECT_EQ(log.events, (std::vector<Event>{{"trigger enter", "Crate", 4}, {"trigger stay", "Crate", 5}}));
}

// Reads only the comings and goings in its zone.
struct Doorbell : Behaviour {
  Doorbell() { receiveContactsOf<Doorbell>(); }
  Physics* physics = nullptr;
  std::vector<Event> events;
  void onTriggerEnter(Collider& o) override { events.push_back({"trigger enter", o.object().name(), physics->stepCount()}); }
  void onTriggerExit(Collider& o) override { events.push_back({"trigger exit", o.object().name(), physics->stepCount()}); }
};
struct Chime final : Doorbell {
  void onCollisionStay(const Collision&) override {}
};
static_assert(Behaviour::overriddenContactHooks<Doorbell>() == (kTriggerEnter | kTriggerExit));
static_assert(Behaviour::overriddenContactHooks<Chime>() == (kTriggerEnter | kTriggerExit | kCollisionStay));
static_assert(Behaviour::overriddenContactHooks<Deaf>() == (kTriggerEnter | kTriggerStay));
static_assert(Behaviour::overriddenContactHooks<Recorder>() == kAllContactHooks);

// Only the events some receiver reads are built; what each receiver hears stays the same.
TEST_F(PhysicsReceivers, StaysAreBuiltOnlyForAReceiverThatReadsThem) {
  SceneObject& zone = box("Zone", {0.0f, 0.0f, 0.0f}, Vec3(2.0f), true);
  auto& bell = zone.addComponent<Doorbell>();
  bell.physics = &physics();
  SceneObject& crate = box("Crate", {5.0f, 0.0f, 0.0f}, Vec3(0.5f));
  crate.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  // In for five steps, out for two; the events built meanwhile.
  auto visit = [&] {
    const uint64_t before = physics().work().contactEvents;
    crate.setPosition({0.0f, 0.0f, 0.0f});
    steps(5);
    crate.setPosition({5.0f, 0.0f, 0.0f});
    steps(2);
    return physics().work().contactEvents - before;
  };
  steps(2);
  EXPECT_EQ(visit(), 2u);  // the enter and the exit, no stay
  const uint64_t first = bell.events.front().step;
  EXPECT_EQ(bell.events, (std::vector<Event>{{"trigger enter", "Crate", first}, {"trigger exit", "Crate", first + 5}}));

  // Somebody on the crate reads everything: the stays are built, told to both, and the bell hears
  // what it heard before.
  auto& log = crate.addComponent<Recorder>();
  log.physics = &physics();
  steps(1);
  bell.events.clear();
  EXPECT_EQ(visit(), 6u);
  const uint64_t second = bell.events.front().step;
  EXPECT_EQ(bell.events, (std::vector<Event>{{"trigger enter", "Crate", second}, {"trigger exit", "Crate", second + 5}}));
  EXPECT_EQ(log.count("trigger enter"), 1);
  EXPECT_EQ(log.count("trigger stay"), 4);
  EXPECT_EQ(log.count("trigger exit"), 1);
}

// A limb's trigger costs Bullet's own per-step pass nothing, receiver or not, yet a ray that
// looks for triggers finds it where its figure was moved.
TEST_F(PhysicsReceivers, ALimbTriggerCostsBulletsPassNothingYetRaysFindItWhereItWasMoved) {
  SceneObject& npc = world.createObject("npc");
  npc.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  SceneObject& hand = world.createObject("Hand", &npc);
  hand.setLocalPosition({0.0f, 1.0f, 0.0f});
  hand.addComponent<SphereCollider>(SphereColliderDef{0.2f, Vec3(0.0f), true});
  auto activeOfAStep = [&] {
    const uint64_t before = physics().work().activeObjects;
    steps(1);
    return physics().work().activeObjects - before;
  };
  EXPECT_EQ(activeOfAStep(), 0u);
  npc.setPosition({3.0f, 0.0f, 0.0f});
  EXPECT_EQ(activeOfAStep(), 0u);
  const auto hit = physics().raycast({3.0f, 1.0f, -5.0f}, kForward, 10.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &hand);
  EXPECT_NEAR(hit->point.z, -0.2f, 1e-3f);
  npc.addComponent<Recorder>().physics = &physics();
  steps(1);
  npc.setPosition({4.0f, 0.0f, 0.0f});
  EXPECT_EQ(activeOfAStep(), 0u);
  EXPECT_EQ(physics().staleKinematicBounds(), 0);
}

// A walking figure's limb triggers, on the layer the sight lines skip: stepping moves none of
// them in Bullet, a query that cannot see them leaves them waiting, and one that can finds each
// at its current pose. A receiver far off leaves them waiting; next to the figure it makes them
// keep up again.
TEST_F(PhysicsReceivers, LimbTriggersWaitForAQueryThatCanSeeThem) {
  constexpr int kLimbLayer = 2;
  SceneObject& npc = world.createObject("npc");
  npc.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  for (int i = 0; i < 4; ++i) {
    SceneObject& limb = world.createObject("Limb" + std::to_string(i), &npc);
    limb.setLayer(kLimbLayer);
    limb.setLocalPosition({0.0f, 0.5f * static_cast<float>(i + 1), 0.0f});
    limb.addComponent<SphereCollider>(SphereColliderDef{0.1f, Vec3(0.0f), true});
  }
  auto aabbsOfAStep = [&] {
    const uint64_t before = physics().work().aabbUpdates;
    steps(1);
    return physics().work().aabbUpdates - before;
  };
  steps(1);
  for (int i = 1; i <= 3; ++i) {
    npc.setPosition({static_cast<float>(i), 0.0f, 0.0f});
    EXPECT_EQ(aabbsOfAStep(), 0u) << "step " << i;
  }
  const uint64_t before = physics().work().aabbUpdates;
  EXPECT_FALSE(physics().raycast({3.0f, 1.5f, -5.0f}, kForward, 10.0f, kDefaultRaycastLayers));
  EXPECT_FALSE(physics().raycast({3.0f, 1.5f, -5.0f}, kForward, 10.0f, kAllLayers, false));
  EXPECT_EQ(physics().work().aabbUpdates, before) << "queries that cannot see the limbs leave them waiting";
  const auto hit = physics().raycast({3.0f, 1.5f, -5.0f}, kForward, 10.0f, kAllLayers, true);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Limb2");
  EXPECT_NEAR(hit->point.z, -0.1f, 1e-3f);
  EXPECT_EQ(physics().overlapSphere({3.0f, 2.0f, 0.0f}, 0.05f).size(), 1u);

  SceneObject& zone = box("Zone", {-10.0f, 0.0f, 0.0f}, Vec3(1.0f), true);
  zone.addComponent<Recorder>().physics = &physics();
  steps(1);
  npc.setPosition({4.0f, 0.0f, 0.0f});
  EXPECT_EQ(aabbsOfAStep(), 0u) << "a receiver 13 m off";
  zone.setPosition({5.0f, 1.0f, 0.0f});
  npc.setPosition({4.5f, 0.0f, 0.0f});
  EXPECT_EQ(aabbsOfAStep(), 4u) << "the zone and the three limbs that reach it (the top one ends 0.4 m above)";
  npc.setPosition({4.0f, 0.0f, 0.0f});
  EXPECT_EQ(aabbsOfAStep(), 3u) << "the three leave it";
}

// Limb triggers that wait while a receiver is about pair with it exactly as if they had kept up:
// a figure walking into a zone enters, stays and leaves; a zone carried onto a figure that stands
// still enters; a zone carried to where a limb was before it moved off hears of nothing.
TEST_F(PhysicsReceivers, WaitingLimbsPairWithAReceiverAsIfTheyKeptUp) {
  constexpr int kLimbLayer = 2;
  auto figure = [&](const std::string& name, Vec3 at) -> SceneObject& {
    SceneObject& root = world.createObject(name);
    root.setPosition(at);
    root.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    SceneObject& hand = world.createObject(name + "Hand", &root);
    hand.setLayer(kLimbLayer);
    hand.setLocalPosition({0.0f, 1.0f, 0.0f});
    hand.addComponent<SphereCollider>(SphereColliderDef{0.1f, Vec3(0.0f), true});
    return root;
  };
  SceneObject& walker = figure("W", {-8.0f, 0.0f, 0.0f});
  SceneObject& stander = figure("S", {0.0f, 0.0f, 20.0f});
  SceneObject& zone = box("Zone", {0.0f, 1.0f, 0.0f}, Vec3(1.0f), true);
  zone.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  auto& log = zone.addComponent<Recorder>();
  log.physics = &physics();
  steps(2);
  ASSERT_TRUE(log.events.empty());

  // The walker comes in 0.5 m a step along x: inside from x = -0.5 (the hand's radius reaches the
  // zone's face) to x = 0.5, then out.
  for (int k = 1; k <= 24; ++k) {
    walker.setPosition({-8.0f + 0.5f * static_cast<float>(k), 0.0f, 0.0f});
    steps(1);
  }
  std::vector<Event> walked;
  for (const Event& e : log.events)
    if (e.other == "WHand") walked.push_back(e);
  ASSERT_FALSE(walked.empty());
  EXPECT_EQ(walked.front().what, "trigger enter");
  EXPECT_EQ(walked.back().what, "trigger exit");
  const uint64_t firstStep = walked.front().step;
  // Steps 2 + k: entered with the hand at x = -0.5 (k = 15), gone at x = 1 (k = 18).
  EXPECT_EQ(firstStep, 17u);
  EXPECT_EQ(walked.back().step, 20u);
  EXPECT_EQ(walked.size(), 4u) << "enter, two stays, exit";

  // The stander's hand has waited at z = 20 all along; the zone is carried onto it.
  log.events.clear();
  zone.setPosition({0.0f, 1.0f, 20.0f});
  steps(2);
  EXPECT_EQ(log.events, (std::vector<Event>{{"trigger enter", "SHand", physics().stepCount() - 1},
                                            {"trigger stay", "SHand", physics().stepCount()}}));

  // The stander walks 10 m off, waiting once out of reach; the zone then goes where its hand was
  // and leaves it: nothing pairs with where the hand is no more.
  stander.setPosition({10.0f, 0.0f, 20.0f});
  steps(1);
  stander.setPosition({10.0f, 0.0f, 30.0f});
  steps(1);
  zone.setPosition({0.0f, 1.0f, -20.0f});
  steps(1);
  log.events.clear();
  zone.setPosition({10.0f, 1.0f, 20.0f});
  steps(2);
  EXPECT_TRUE(log.events.empty());
}

// A waiting limb whose shape sits far off its object's origin, turned and scaled, meets a zone at
// the very steps it would if it kept up: the zone hears the same events either way.
TEST_F(PhysicsReceivers, AnOffsetTurnedLimbWaitsAndMeetsAZoneAsIfItKeptUp) {
  struct Case {
    const char* shape;
    Vec3 handTurn, handScale;
  };
  const Case cases[] = {
      {"capsule", {0.0f, 35.0f, 20.0f}, Vec3(1.0f)},
      {"box", {10.0f, -50.0f, 0.0f}, {1.5f, 1.0f, 1.0f}},
      {"sphere", {0.0f, 90.0f, 0.0f}, Vec3(2.0f)},
  };
  SceneObject& zone = box("Zone", {0.0f, 1.0f, 0.0f}, Vec3(1.0f), true);
  zone.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  auto& log = zone.addComponent<Recorder>();
  log.physics = &physics();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    SceneObject& root = world.createObject(std::string("W") + c.shape);
    root.setPosition({-12.0f, 0.0f, 0.0f});
    root.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    SceneObject& hand = world.createObject("Hand", &root);
    hand.setLayer(2);
    hand.setLocalPosition({0.0f, 1.0f, 0.0f});
    hand.setLocalEulerAngles(c.handTurn);
    hand.setLocalScale(c.handScale);
    if (std::string(c.shape) == "capsule")
      hand.addComponent<CapsuleCollider>(CapsuleColliderDef{Axis::X, 3.0f, 0.1f, {1.2f, 0.0f, 0.0f}, true});
    else if (std::string(c.shape) == "box")
      hand.addComponent<BoxCollider>(BoxColliderDef{{2.5f, 0.2f, 0.2f}, {1.0f, 0.3f, 0.0f}, true});
    else
      hand.addComponent<SphereCollider>(SphereColliderDef{0.2f, {0.0f, 0.0f, 1.5f}, true});
    // Walks past the zone and back, a quarter metre a step, waiting or (with a receiver of its
    // own) kept up.
    auto walk = [&] {
      log.events.clear();
      for (int k = 0; k <= 160; ++k) {
        const float x = k <= 80 ? -10.0f + 0.25f * static_cast<float>(k) : 10.0f - 0.25f * static_cast<float>(k - 80);
        root.setPosition({x, 0.0f, 0.0f});
        steps(1);
      }
      std::vector<std::pair<std::string, uint64_t>> heard;
      const uint64_t start = physics().stepCount();
      for (const Event& e : log.events) heard.push_back({e.what, start - e.step});
      root.setPosition({-12.0f, 0.0f, 0.0f});
      steps(2);
      return heard;
    };
    steps(2);
    const auto waiting = walk();
    ASSERT_FALSE(waiting.empty());
    auto& own = hand.addComponent<Recorder>();
    own.physics = &physics();
    steps(2);
    EXPECT_EQ(walk(), waiting);
    root.setActive(false);
    steps(1);
  }
}

// A door's zone (a receiving trigger with no body, so static) or a kinematic one, and a figure
// whose root and limbs carry triggers, walking through at a stroll or at a run: the zone hears of
// every limb at the same steps whether the limbs wait or keep up.
TEST_F(PhysicsReceivers, WaitingLimbsMeetAStaticZoneAtTheStepsTheyWouldKeepingUp) {
  struct Case {
    const char* what;
    bool zoneHasBody;
    float stride;  // metres a step
  };
  const Case cases[] = {
      {"door zone, strolling", false, 0.03f},
      {"door zone, running", false, 0.2f},
      {"kinematic zone, strolling", true, 0.03f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    w.time().setFixedDeltaTime(kDt);
    Physics& ph = w.service<Physics>();
    SceneObject& zone = w.createObject("Zone");
    zone.setPosition({0.0f, 1.0f, 0.0f});
    zone.addComponent<BoxCollider>(BoxColliderDef{{1.2f, 2.0f, 0.3f}, Vec3(0.0f), true});
    if (c.zoneHasBody) zone.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    auto& log = zone.addComponent<Recorder>();
    log.physics = &ph;
    SceneObject& root = w.createObject("npc");
    root.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    root.addComponent<CapsuleCollider>(CapsuleColliderDef{Axis::Y, 1.6f, 0.25f, {0.0f, 0.8f, 0.0f}, true});
    std::vector<SceneObject*> limbs;
    for (int i = 0; i < 6; ++i) {
      SceneObject& limb = w.createObject("Limb" + std::to_string(i), &root);
      limb.setLayer(2);
      limb.setLocalPosition({0.3f * static_cast<float>(i % 2 ? 1 : -1), 0.3f * static_cast<float>(i + 1), 0.1f * static_cast<float>(i)});
      limb.addComponent<SphereCollider>(SphereColliderDef{0.08f, Vec3(0.0f), true});
      limbs.push_back(&limb);
    }
    // Across the zone along z, from 6 m before it to 6 m past it, the limbs swinging a little.
    auto walk = [&] {
      root.setPosition({0.0f, 0.0f, -6.0f});
      for (int k = 0; k < 3; ++k) ph.step(kDt);
      log.events.clear();
      const uint64_t start = ph.stepCount();
      const int n = static_cast<int>(12.0f / c.stride);
      for (int k = 0; k <= n; ++k) {
        root.setPosition({0.0f, 0.0f, -6.0f + c.stride * static_cast<float>(k)});
        for (size_t i = 0; i < limbs.size(); ++i)
          limbs[i]->setLocalEulerAngles({25.0f * std::sin(0.3f * static_cast<float>(k + static_cast<int>(i))), 0.0f, 0.0f});
        ph.step(kDt);
      }
      std::vector<Event> heard;
      for (Event e : log.events) {
        e.step -= start;
        heard.push_back(e);
      }
      return heard;
    };
    const auto waiting = walk();
    ASSERT_GE(waiting.size(), 14u) << "the root and every limb enter and leave";
    // A receiver on the figure's root makes its root and limbs keep up.
    root.addComponent<Recorder>().physics = &ph;
    const auto keptUp = walk();
    const auto split = std::mismatch(waiting.begin(), waiting.end(), keptUp.begin(), keptUp.end());
    EXPECT_TRUE(split.first == waiting.end() && split.second == keptUp.end())
        << "waiting: " << (split.first == waiting.end() ? std::string("(end)") : testing::PrintToString(*split.first))
        << ", kept up: " << (split.second == keptUp.end() ? std::string("(end)") : testing::PrintToString(*split.second));
  }
}

// Receivers spread over two kilometres, and one that moves: a waiting limb pairs with whichever
// it comes near, wherever it stands.
TEST_F(PhysicsReceivers, WaitingLimbsFindReceiversFarApart) {
  SceneObject& walker = world.createObject("W");
  walker.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  SceneObject& hand = world.createObject("WHand", &walker);
  hand.setLocalPosition({0.0f, 1.0f, 0.0f});
  hand.addComponent<SphereCollider>(SphereColliderDef{0.1f, Vec3(0.0f), true});
  std::vector<Recorder*> logs;
  for (const Vec3& at : {Vec3(0.0f, 1.0f, 0.0f), Vec3(2000.0f, 1.0f, 0.0f), Vec3(-300.0f, 1.0f, 1500.0f)}) {
    SceneObject& zone = box("Zone", at, Vec3(1.0f), true);
    zone.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    logs.push_back(&zone.addComponent<Recorder>());
    logs.back()->physics = &physics();
  }
  walker.setPosition({1000.0f, 0.0f, 0.0f});
  steps(2);
  for (const Recorder* log : logs) ASSERT_TRUE(log->events.empty());
  auto walkTo = [&](Vec3 at) {
    walker.setPosition(at);
    steps(1);
  };
  walkTo({2000.0f, 0.0f, 0.0f});
  EXPECT_EQ(logs[1]->count("trigger enter"), 1);
  walkTo({-300.0f, 0.0f, 1500.0f});
  EXPECT_EQ(logs[1]->count("trigger exit"), 1);
  EXPECT_EQ(logs[2]->count("trigger enter"), 1);
  // The first zone is carried onto the hand, which waits where it is.
  logs[2]->events.clear();
  walkTo({-300.0f, 0.0f, 1200.0f});
  EXPECT_EQ(logs[2]->count("trigger exit"), 1);
  logs[0]->object().setPosition({-300.0f, 1.0f, 1200.0f});
  steps(1);
  EXPECT_EQ(logs[0]->count("trigger enter"), 1);
  EXPECT_EQ(logs[1]->count("trigger enter"), 1);
  // A receiver turning on the spot, or moving a little, does not make every waiting trigger be
  // looked at again.
  const uint64_t rescans = physics().work().waitRescans;
  for (int k = 1; k <= 20; ++k) {
    logs[1]->object().setRotation(euler(0.0f, 9.0f * static_cast<float>(k), 0.0f));
    logs[2]->object().setPosition({-300.0f, 1.0f + 0.02f * static_cast<float>(k), 1500.0f});
    steps(1);
  }
  EXPECT_EQ(physics().work().waitRescans, rescans);
}

// A figure's limb triggers, which nobody receives, wait for a query: a walking, animated figure
// costs no bounds at its steps, and a query that can see the limbs finds each where the
// animation put it this frame, with no step between, in whichever figure the ray crosses.
TEST_F(PhysicsReceivers, AFiguresLimbsAreFoundWhereTheAnimationPutThemThisFrame) {
  constexpr int kLimbLayer = 2;
  struct Figure {
    SceneObject* root;
    SceneObject* arm;
    SceneObject* hand;
  };
  auto figure = [&](const std::string& name, Vec3 at) {
    auto bone = [&](const std::string& bn, SceneObject& parent, Vec3 local) -> SceneObject& {
      SceneObject& o = world.createObject(bn, &parent);
      o.setLocalPosition(local);
      o.setLayer(kLimbLayer);
      o.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
      return o;
    };
    SceneObject& root = world.createObject(name);
    root.setPosition(at);
    root.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    SceneObject& hips = bone("Hips", root, {0.0f, 1.0f, 0.0f});
    hips.addComponent<SphereCollider>(SphereColliderDef{0.15f, Vec3(0.0f), true});
    SceneObject& arm = bone("Arm", hips, {0.3f, 0.4f, 0.0f});
    SceneObject& hand = bone("Hand", arm, {0.5f, 0.0f, 0.0f});
    hand.addComponent<BoxCollider>(BoxColliderDef{Vec3(0.1f), Vec3(0.0f), true});
    return Figure{&root, &arm, &hand};
  };
  const Figure a = figure("A", {0.0f, 0.0f, 0.0f});
  const Figure b = figure("B", {0.0f, 0.0f, 3.0f});
  steps(2);
  auto aabbsOfAStep = [&] {
    const uint64_t before = physics().work().aabbUpdates;
    steps(1);
    return physics().work().aabbUpdates - before;
  };
  for (int i = 1; i <= 3; ++i) {
    a.root->setPosition({0.1f * static_cast<float>(i), 0.0f, 0.0f});
    a.arm->setLocalEulerAngles({0.0f, 0.0f, 10.0f * static_cast<float>(i)});
    EXPECT_EQ(aabbsOfAStep(), 0u) << "walking step " << i;
  }
  a.root->setPosition({0.0f, 0.0f, 0.0f});
  a.arm->setLocalEulerAngles({0.0f, 0.0f, 0.0f});
  steps(1);

  // This frame the animation raises A's arm: its hand goes from (0.8, 1.4, 0) to (0.3, 1.9, 0).
  a.arm->setLocalEulerAngles({0.0f, 0.0f, 90.0f});
  EXPECT_FALSE(physics().raycast({0.3f, 1.9f, -5.0f}, kForward, 20.0f, kDefaultRaycastLayers));
  const auto raised = physics().raycast({0.3f, 1.9f, -5.0f}, kForward, 20.0f, kAllLayers, true);
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->object, a.hand);
  EXPECT_NEAR(raised->point.z, -0.05f, 1e-3f);
  // Where A's hand was, the ray passes through A's figure to B's hand behind it.
  const auto through = physics().raycast({0.8f, 1.4f, -5.0f}, kForward, 20.0f, kAllLayers, true);
  ASSERT_TRUE(through);
  EXPECT_EQ(through->object, b.hand);
  EXPECT_NEAR(through->point.z, 2.95f, 1e-3f);
  const auto all = physics().raycastAll({0.8f, 1.4f, -5.0f}, kForward, 20.0f, kAllLayers, true);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all.front().object, b.hand);
  EXPECT_EQ(physics().overlapSphere({0.3f, 1.9f, 0.0f}, 0.01f),
            (std::vector<Collider*>{a.hand->getComponent<Collider>()}));
  EXPECT_TRUE(physics().overlapSphere({0.3f, 1.9f, 0.0f}, 0.01f, kAllLayers, false).empty());
}

// The step's sync looks only at the colliders and bodies whose objects moved since the last
// step, an ancestor's move included, and each of them is then where its object is: moved twice
// between steps, moved after game code read it, or carried by a parent.
using PhysicsSync = PhysicsWorld;

TEST_F(PhysicsSync, AStepLooksOnlyAtWhatMovedSinceTheLast) {
  floor();
  for (int i = 0; i < 20; ++i) box("Desk" + std::to_string(i), {2.0f * static_cast<float>(i) - 20.0f, 0.5f, 8.0f}, Vec3(1.0f));
  SceneObject& cart = world.createObject("Cart");
  SceneObject& crate = box("Crate", {0.0f, 0.5f, 0.0f}, Vec3(1.0f));
  crate.setParent(&cart, true);
  SceneObject& sign = box("Sign", {10.0f, 0.5f, 0.0f}, Vec3(1.0f));
  SceneObject& npc = world.createObject("npc");
  npc.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  SceneObject& hand = world.createObject("Hand", &npc);
  hand.setLocalPosition({0.0f, 1.0f, 0.0f});
  hand.addComponent<SphereCollider>(SphereColliderDef{0.2f});
  steps(2);
  auto visitsOfAStep = [&] {
    const uint64_t before = physics().work().syncVisits;
    steps(1);
    return physics().work().syncVisits - before;
  };
  auto hitZ = [&](Vec3 from) {
    const auto hit = physics().raycast(from, -kForward, 20.0f);
    return hit ? hit->point.z : 99.0f;
  };
  EXPECT_EQ(visitsOfAStep(), 0u) << "nothing moved";

  struct Case {
    const char* what;
    std::function<void()> move;
    uint64_t visits;
    Vec3 rayFrom;   // a ray towards -z that should meet the moved collider's face
    float faceZ;
  };
  const std::vector<Case> cases = {
      {"parent moved twice", [&] {
         cart.setPosition({0.0f, 0.0f, -3.0f});
         cart.setPosition({0.0f, 0.0f, -6.0f});
       }, 1, {0.0f, 0.5f, 5.0f}, -5.5f},
      {"parent read, then moved", [&] {
         (void)cart.position();
         cart.setPosition({0.0f, 0.0f, -9.0f});
       }, 1, {0.0f, 0.5f, 5.0f}, -8.5f},
      {"root read, then moved", [&] {
         (void)sign.position();
         sign.setPosition({10.0f, 0.5f, -4.0f});
       }, 1, {10.0f, 0.5f, 5.0f}, -3.5f},
      {"root moved again", [&] { sign.setPosition({10.0f, 0.5f, -7.0f}); }, 1, {10.0f, 0.5f, 5.0f}, -6.5f},
      {"a body carrying its child collider", [&] { npc.setPosition({3.0f, 0.0f, -2.0f}); }, 2,
       {3.0f, 1.0f, 5.0f}, -1.8f},
  };
  for (const Case& c : cases) {
    c.move();
    EXPECT_EQ(visitsOfAStep(), c.visits) << c.what;
    EXPECT_NEAR(hitZ(c.rayFrom), c.faceZ, 1e-3f) << c.what;
  }
  // An object switched off or on: what is on it and below it is looked at, nothing else.
  cart.setActive(false);
  EXPECT_EQ(visitsOfAStep(), 1u);
  EXPECT_EQ(hitZ({0.0f, 0.5f, 5.0f}), 99.0f) << "the crate went with its cart";
  cart.setActive(true);
  EXPECT_EQ(visitsOfAStep(), 1u);
  EXPECT_NEAR(hitZ({0.0f, 0.5f, 5.0f}), -8.5f, 1e-3f);
  // Switched off and freed before any step: nothing of it is looked at.
  SceneObject& gone = box("Gone", {-10.0f, 0.5f, 0.0f}, Vec3(1.0f));
  steps(1);
  gone.setActive(false);
  world.destroy(&gone);
  world.step();
  steps(1);
  EXPECT_EQ(hitZ({-10.0f, 0.5f, 5.0f}), 99.0f);
  const auto everything = [&] { return static_cast<uint64_t>(physics().colliderCount() + physics().bodyCount()); };
  // More switched in one step than can be listed: everything is looked at once.
  std::vector<SceneObject*> lamps;
  for (int i = 0; i < 300; ++i) lamps.push_back(&world.createObject("Lamp" + std::to_string(i)));
  steps(1);
  for (SceneObject* lamp : lamps) lamp->setActive(false);
  sign.setActive(false);
  EXPECT_EQ(visitsOfAStep(), everything());
  EXPECT_EQ(hitZ({10.0f, 0.5f, 5.0f}), 99.0f);
  EXPECT_EQ(visitsOfAStep(), 0u);
  // A parent change may change what is attached to what: everything is looked at once.
  hand.setParent(nullptr, true);
  EXPECT_EQ(visitsOfAStep(), everything());
  EXPECT_EQ(visitsOfAStep(), 0u);
}

// Bullet's own bounds pass looks only at dynamic bodies; whatever moves a kinematic object, the
// engine brings its bounds up to date, and a step where nothing moves recomputes none.
TEST_F(PhysicsSync, KinematicBoundsKeepUpWithEveryWayOfMovingThem) {
  floor();
  auto& zoneLog = box("Zone", {6.0f, 1.0f, 0.0f}, Vec3(2.0f), true).addComponent<Recorder>();
  zoneLog.physics = &physics();
  SceneObject& npc = world.createObject("npc");
  npc.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  SceneObject& hand = world.createObject("Hand", &npc);
  hand.setLocalPosition({0.0f, 1.0f, 0.0f});
  hand.addComponent<SphereCollider>(SphereColliderDef{0.2f});
  SceneObject& flag = box("Flag", {-4.0f, 2.0f, 0.0f}, Vec3(0.5f), true);
  flag.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  SceneObject& walker = world.createObject("Walker");
  walker.setPosition({-8.0f, 1.1f, 0.0f});
  auto& cc = walker.addComponent<CharacterController>(CharacterControllerDef{});
  SceneObject& crate = box("Crate", {0.0f, 3.0f, 4.0f}, Vec3(0.5f));
  auto& crateBody = crate.addComponent<Rigidbody>();
  steps(2);

  const std::vector<std::pair<const char*, std::function<void()>>> moves = {
      {"nothing", [] {}},
      {"a body with its child", [&] { npc.setPosition({6.0f, 0.0f, 0.0f}); }},
      {"the child alone", [&] { hand.setLocalPosition({0.5f, 1.2f, 0.0f}); }},
      {"a trigger's body", [&] { flag.setPosition({6.0f, 1.0f, 1.0f}); }},
      {"a trigger resized", [&] { flag.getComponent<BoxCollider>()->setSize(Vec3(1.5f)); }},
      {"a controller", [&] { cc.move({0.3f, -0.05f, 0.0f}); }},
      {"a dynamic body made kinematic", [&] { crateBody.setKinematic(true); }},
      {"the same body moved", [&] { crate.setPosition({6.0f, 1.0f, -0.5f}); }},
      {"a collider added and left", [&] { box("Late", {6.0f, 1.0f, -1.0f}, Vec3(0.3f)).addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true}); }},
      {"a body switched off and on", [&] {
         npc.setActive(false);
         npc.setActive(true);
       }},
  };
  for (const auto& [what, move] : moves) {
    move();
    steps(1);
    EXPECT_EQ(physics().staleKinematicBounds(), 0) << what;
    steps(1);
    EXPECT_EQ(physics().staleKinematicBounds(), 0) << what << ", a step later";
  }
  // The crate fell asleep long ago and has been kinematic since: nothing moves, nothing is redone.
  const uint64_t before = physics().work().aabbUpdates;
  steps(3);
  EXPECT_EQ(physics().work().aabbUpdates, before);
  // Everything moved into the zone was heard of there.
  for (const char* name : {"Hand", "Flag", "Crate", "Late"})
    EXPECT_TRUE(std::any_of(zoneLog.events.begin(), zoneLog.events.end(),
                            [&](const Event& e) { return e.what == "trigger enter" && e.other == name; }))
        << name;
}

// A receiver disabled drops its pairs; enabled again, it hears of the overlap afresh. It sits on
// the body's object and hears of its child collider's contacts.
TEST_F(PhysicsReceivers, AReceiverDisabledAndEnabledAgainDropsAndRemakesItsPairs) {
  box("Zone", {0.0f, 0.0f, 0.0f}, Vec3(2.0f), true);
  SceneObject& npc = world.createObject("npc");
  npc.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  world.createObject("Hand", &npc).addComponent<SphereCollider>(SphereColliderDef{0.2f});
  auto& log = npc.addComponent<Recorder>();
  log.physics = &physics();
  auto pairsOfAStep = [&] {
    const uint64_t before = physics().work().pairs;
    steps(1);
    return physics().work().pairs - before;
  };
  EXPECT_EQ(pairsOfAStep(), 1u);
  steps(1);
  log.setEnabled(false);
  EXPECT_EQ(pairsOfAStep(), 0u);
  log.setEnabled(true);
  EXPECT_EQ(pairsOfAStep(), 1u);
  steps(1);
  std::vector<std::string> heard;
  for (const auto& e : log.events) heard.push_back(e.what + " " + e.other + " " + std::to_string(e.step));
  EXPECT_EQ(heard, (std::vector<std::string>{"trigger enter Zone 1", "trigger stay Zone 2", "trigger enter Zone 4",
                                             "trigger stay Zone 5"}));
}

// ---------------------------------------------------------------------------------------------
// Rigid bodies

using PhysicsRigidbody = PhysicsWorld;

TEST_F(PhysicsRigidbody, FallsUnderGravity) {
  SceneObject& crate = box("Crate", {0.0f, 10.0f, 0.0f}, Vec3(0.5f));
  auto& rb = crate.addComponent<Rigidbody>();
  steps(20);
  // One Bullet step per fixed step: semi-implicit Euler, v_n = n g dt, y drops g dt^2 n(n+1)/2.
  const float expectedDrop = 9.81f * kDt * kDt * 20.0f * 21.0f / 2.0f;
  EXPECT_NEAR(crate.position().y, 10.0f - expectedDrop, 1e-3f);
  EXPECT_NEAR(rb.velocity().y, -9.81f * kDt * 20.0f, 1e-3f);
}

// A body whose object hangs under another body's object (a ragdoll's limbs under its model) is
// carried along when its parent is written back. Bodies made child first are written child first
// by Bullet's own order; each must still end where Bullet put it, or the next step takes the
// carried child for moved by hand and teleports it there.
TEST_F(PhysicsRigidbody, ABodyUnderAnotherBodyFallsAsItsParentDoes) {
  SceneObject& parent = box("Parent", {0.0f, 10.0f, 0.0f}, Vec3(0.5f));
  SceneObject& child = box("Child", {2.0f, 10.0f, 0.0f}, Vec3(0.5f));
  child.setParent(&parent, true);
  auto& childBody = child.addComponent<Rigidbody>();
  auto& parentBody = parent.addComponent<Rigidbody>();
  steps(20);
  const float expectedDrop = 9.81f * kDt * kDt * 20.0f * 21.0f / 2.0f;
  EXPECT_NEAR(parent.position().y, 10.0f - expectedDrop, 1e-3f);
  EXPECT_NEAR(child.position().y, 10.0f - expectedDrop, 1e-3f);
  EXPECT_NEAR(child.position().x, 2.0f, 1e-4f);
  EXPECT_NEAR(childBody.velocity().y, parentBody.velocity().y, 1e-4f);
}

TEST_F(PhysicsRigidbody, MadeKinematicItStopsFallingAndFollowsItsObject) {
  SceneObject& crate = box("Crate", {0.0f, 10.0f, 0.0f}, Vec3(0.5f));
  auto& rb = crate.addComponent<Rigidbody>();
  steps(10);
  rb.setKinematic(true);
  steps(1);
  const float y = crate.position().y;
  steps(10);
  EXPECT_EQ(crate.position().y, y);
  crate.setPosition({3.0f, 1.0f, 0.0f});
  steps(1);
  auto hit = physics().raycast({3.0f, 5.0f, 0.0f}, -kUp);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &crate);
  EXPECT_NEAR(hit->point.y, 1.25f, 1e-3f);
  // A kinematic body pushes a dynamic one out of its way.
  SceneObject& ball = world.createObject("Ball");
  ball.setPosition({5.0f, 1.0f, 0.0f});
  ball.addComponent<SphereCollider>(SphereColliderDef{0.25f});
  ball.addComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
  for (int i = 0; i < 40; ++i) {
    crate.translate({0.1f, 0.0f, 0.0f});
    steps(1);
  }
  EXPECT_GT(ball.position().x, crate.position().x + 0.4f);
  // And made dynamic again it falls from where it stands, at rest.
  rb.setKinematic(false);
  const float before = crate.position().y;
  steps(5);
  EXPECT_LT(crate.position().y, before - 0.01f);
}

TEST_F(PhysicsRigidbody, ForceModesChangeVelocityByTheirRules) {
  struct Case {
    const char* name;
    ForceMode mode;
    float mass, amount, expectedVelocity;
  };
  const Case cases[] = {
      {"force over one step", ForceMode::Force, 2.0f, 10.0f, 10.0f / 2.0f * kDt},
      {"acceleration over one step", ForceMode::Acceleration, 2.0f, 10.0f, 10.0f * kDt},
      {"impulse", ForceMode::Impulse, 2.0f, 10.0f, 5.0f},
      {"velocity change", ForceMode::VelocityChange, 2.0f, 10.0f, 10.0f},
  };
  float z = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& o = box(c.name, {0.0f, 0.0f, z += 5.0f}, Vec3(0.5f));
    auto& rb = o.addComponent<Rigidbody>(RigidbodyDef{.mass = c.mass, .useGravity = false});
    physics().syncTransforms();
    rb.addForce({c.amount, 0.0f, 0.0f}, c.mode);
    steps(1);
    EXPECT_NEAR(rb.velocity().x, c.expectedVelocity, 1e-4f);
  }
}

// A body with no solid collider turns as a ball of its mass 1.4 m across (0.2 kg m^2 a kilogram);
// with the tiny inertia of a stand-in shape, the same twist would spin it two hundred times
// faster.
TEST_F(PhysicsRigidbody, ABodyWithoutAColliderTurnsAsABallOfItsMass) {
  SceneObject& o = world.createObject("Bare");
  o.setPosition({0.0f, 5.0f, 0.0f});
  auto& rb = o.addComponent<Rigidbody>(RigidbodyDef{.mass = 2.0f, .angularDrag = 0.0f, .useGravity = false});
  physics().syncTransforms();
  rb.addTorque({1.0f, 0.0f, 0.0f}, ForceMode::Impulse);
  steps(1);
  EXPECT_NEAR(rb.angularVelocity().x, 2.5f, 1e-4f);
}

TEST_F(PhysicsRigidbody, FrozenAxesHoldUntilCleared) {
  SceneObject& crate = box("Crate", {0.0f, 10.0f, 0.0f}, Vec3(0.5f));
  auto& rb = crate.addComponent<Rigidbody>(
      RigidbodyDef{.constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation});
  steps(5);
  rb.addTorque({0.0f, 50.0f, 0.0f}, ForceMode::Impulse);
  rb.addForce({3.0f, 0.0f, 0.0f}, ForceMode::VelocityChange);
  steps(10);
  EXPECT_EQ(crate.position().y, 10.0f);
  EXPECT_NEAR(crate.position().x, 3.0f * kDt * 10.0f, 1e-3f);
  EXPECT_NEAR(angle(crate.rotation(), kIdentity), 0.0f, 1e-3f);
  rb.setConstraints(RigidbodyConstraints::None);
  steps(5);
  EXPECT_LT(crate.position().y, 9.9f);
}

TEST_F(PhysicsRigidbody, DragSlowsAndGravityCanBeSwitchedOff) {
  SceneObject& a = box("A", {0.0f, 0.0f, 0.0f}, Vec3(0.5f));
  auto& ra = a.addComponent<Rigidbody>(RigidbodyDef{.drag = 2.0f, .useGravity = false});
  physics().syncTransforms();
  ra.setVelocity({0.0f, 0.0f, 10.0f});
  steps(10);
  EXPECT_NEAR(ra.velocity().z, 10.0f * std::pow(1.0f - 2.0f * kDt, 10.0f), 1e-3f);
  EXPECT_EQ(a.position().y, 0.0f);
  ra.setUseGravity(true);
  steps(3);
  EXPECT_LT(ra.velocity().y, 0.0f);
}

TEST_F(PhysicsRigidbody, MovingADynamicBodyByHandTeleportsIt) {
  SceneObject& crate = box("Crate", {0.0f, 10.0f, 0.0f}, Vec3(0.5f));
  crate.addComponent<Rigidbody>();
  steps(5);
  crate.setPosition({7.0f, 20.0f, 0.0f});
  steps(1);
  EXPECT_EQ(crate.position().x, 7.0f);
  EXPECT_LT(crate.position().y, 20.0f);
  EXPECT_GT(crate.position().y, 19.0f);
}

TEST_F(PhysicsRigidbody, ResizingOrAddingCollidersOnABodyReshapesIt) {
  floor();
  SceneObject& crate = box("Crate", {0.0f, 3.0f, 0.0f}, Vec3(0.5f));
  crate.addComponent<Rigidbody>();
  steps(60);
  EXPECT_NEAR(crate.position().y, 0.25f, 0.02f);
  crate.getComponent<BoxCollider>()->setSize(Vec3(2.0f));
  steps(60);
  EXPECT_NEAR(crate.position().y, 1.0f, 0.02f) << "pushed up by the floor";
  crate.setPosition({0.0f, 4.0f, 0.0f});
  SceneObject& leg = world.createObject("Leg", &crate);
  leg.setLocalPosition({0.0f, -1.5f, 0.0f});
  leg.addComponent<BoxCollider>();
  steps(60);
  EXPECT_NEAR(crate.position().y, 2.0f, 0.05f) << "standing on its new leg";
  world.destroy(&leg);
  world.step();
  steps(60);
  EXPECT_NEAR(crate.position().y, 1.0f, 0.05f);
}

TEST_F(PhysicsRigidbody, SleepingBodiesStayPutUntilWoken) {
  SceneObject& crate = box("Crate", {0.0f, 10.0f, 0.0f}, Vec3(0.5f));
  auto& rb = crate.addComponent<Rigidbody>();
  steps(1);
  rb.sleep();
  EXPECT_TRUE(rb.isSleeping());
  const float y = crate.position().y;
  steps(5);
  EXPECT_EQ(crate.position().y, y);
  rb.wakeUp();
  steps(5);
  EXPECT_LT(crate.position().y, y);
}

// A ball dropped on a floor settles touching it by a hair and keeps its contact: it falls asleep
// and stays asleep, with no pair left for the narrow phase.
TEST_F(PhysicsRigidbody, ABallDroppedOnAFloorFallsAsleepAndStaysAsleep) {
  struct Case {
    const char* name;
    Vec3 floorAt, floorSize, ballAt;
  };
  const Case cases[] = {
      {"the school's north ground", {147.5f, -1.5f, -266.0f}, {185.0f, 3.0f, 68.0f}, {153.0f, 0.2f, -277.0f}},
      {"a small floor at the origin", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f}, {0.3f, 0.2f, -0.7f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    World w;
    w.time().setFixedDeltaTime(kDt);
    SceneObject& ground = w.createObject("Ground");
    ground.setPosition(k.floorAt);
    ground.addComponent<BoxCollider>(BoxColliderDef{k.floorSize});
    SceneObject& ball = w.createObject("Ball");
    ball.setPosition(k.ballAt);
    ball.addComponent<SphereCollider>(SphereColliderDef{0.11f});
    RigidbodyDef def;
    def.mass = 0.45f;
    auto& rb = ball.addComponent<Rigidbody>(def);
    Physics& physics = w.service<Physics>();
    auto stepFor = [&](float seconds) {
      for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) physics.step(kDt);
    };
    stepFor(6.0f);
    EXPECT_TRUE(rb.isSleeping());
    const uint64_t narrowPhasesBefore = physics.work().narrowPhases;
    int awakeSteps = 0;
    for (int i = 0; i < 200; ++i) {
      physics.step(kDt);
      awakeSteps += !rb.isSleeping();
    }
    EXPECT_EQ(awakeSteps, 0);
    EXPECT_EQ(physics.work().narrowPhases, narrowPhasesBefore);
    EXPECT_NEAR(ball.position().y, k.floorAt.y + 0.5f * k.floorSize.y + 0.11f, 0.005f);
  }
}

// A body falls asleep when its kinetic energy per kilogram stays low: a small body may still
// turn a little, a large one must be nearly still, and a slow slide keeps either awake.
TEST_F(PhysicsRigidbody, WhetherABodyFallsAsleepDependsOnItsEnergyPerKilogram) {
  struct Case {
    const char* name;
    float radius;  // a ball in empty space, set moving once
    Vec3 velocity, spin;
    bool sleeps;
  };
  const Case cases[] = {
      {"a hand-sized ball turning at 1 rad/s", 0.05f, Vec3(0.0f), {0.0f, 1.0f, 0.0f}, true},
      {"a hand-sized ball turning at 5 rad/s", 0.05f, Vec3(0.0f), {0.0f, 5.0f, 0.0f}, false},
      {"a ball of 4 m turning at 0.1 rad/s", 2.0f, Vec3(0.0f), {0.1f, 0.0f, 0.0f}, false},
      {"a ball of 4 m turning at 0.03 rad/s", 2.0f, Vec3(0.0f), {0.03f, 0.0f, 0.0f}, true},
      {"a hand-sized ball drifting at 0.2 m/s", 0.05f, {0.2f, 0.0f, 0.0f}, Vec3(0.0f), false},
      {"a ball of 4 m drifting at 0.05 m/s", 2.0f, {0.0f, 0.0f, 0.05f}, Vec3(0.0f), true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    World w;
    w.time().setFixedDeltaTime(kDt);
    SceneObject& ball = w.createObject("Ball");
    ball.addComponent<SphereCollider>(SphereColliderDef{k.radius});
    RigidbodyDef def;
    def.useGravity = false;
    def.angularDrag = 0.0f;
    auto& rb = ball.addComponent<Rigidbody>(def);
    Physics& physics = w.service<Physics>();
    physics.step(kDt);
    rb.setVelocity(k.velocity);
    rb.setAngularVelocity(k.spin);
    for (int i = 0; i < static_cast<int>(3.0f / kDt); ++i) physics.step(kDt);
    EXPECT_EQ(rb.isSleeping(), k.sleeps);
  }
}

// Builds a small stack and lets it fall over; answers the final poses.
std::vector<Vec3> tumble() {
  World w;
  w.time().setFixedDeltaTime(kDt);
  auto& ground = w.createObject("Floor");
  ground.setPosition({0.0f, -0.5f, 0.0f});
  ground.addComponent<BoxCollider>(BoxColliderDef{{20.0f, 1.0f, 20.0f}});
  std::vector<SceneObject*> crates;
  for (int i = 0; i < 6; ++i) {
    auto& o = w.createObject("Crate");
    o.setPosition({0.07f * static_cast<float>(i), 0.5f + 1.05f * static_cast<float>(i), 0.0f});
    o.setEulerAngles({0.0f, 10.0f * static_cast<float>(i), 0.0f});
    o.addComponent<BoxCollider>();
    o.addComponent<Rigidbody>();
    crates.push_back(&o);
  }
  for (int i = 0; i < 150; ++i) w.service<Physics>().step(kDt);
  std::vector<Vec3> out;
  for (auto* o : crates) out.push_back(o->position());
  return out;
}

TEST(PhysicsDeterminism, TheSameWorldRunsTheSameWay) {
  const auto a = tumble();
  const auto b = tumble();
  EXPECT_EQ(a, b);
}

TEST_F(PhysicsRigidbody, RunsFromTheWorldsFixedStep) {
  SceneObject& crate = box("Crate", {0.0f, 10.0f, 0.0f}, Vec3(0.5f));
  crate.addComponent<Rigidbody>();
  world.run(60);  // one second of frames at 1/60 s: 33 fixed steps of 0.03 s
  EXPECT_EQ(physics().stepCount(), 33u);
  EXPECT_LT(crate.position().y, 10.0f - 4.0f);
}

// ---------------------------------------------------------------------------------------------
// Joints

using PhysicsJoint = PhysicsWorld;

// Twist of `q` about the x axis, degrees.
float twistAboutX(Quat q) {
  const float t = 2.0f * std::atan2(q.x, q.w);
  float deg = glm::degrees(t);
  while (deg > 180.0f) deg -= 360.0f;
  while (deg < -180.0f) deg += 360.0f;
  return deg;
}

TEST_F(PhysicsJoint, ACharacterJointKeepsTheTwistWithinItsLimits) {
  struct Case {
    const char* name;
    float torque;
    float expectNear;
  };
  const Case cases[] = {{"twisted forwards", 30.0f, 50.0f}, {"twisted backwards", -30.0f, -15.0f}};
  float z = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& limb = box(c.name, {0.0f, 2.0f, z += 3.0f}, {1.0f, 0.2f, 0.2f});
    auto& rb = limb.addComponent<Rigidbody>(RigidbodyDef{.angularDrag = 0.5f, .useGravity = false});
    CharacterJointDef d;
    d.lowTwistLimit = -15.0f;
    d.highTwistLimit = 50.0f;
    d.swing1Limit = 20.0f;
    d.swing2Limit = 20.0f;
    limb.addComponent<CharacterJoint>(d);
    float extreme = 0.0f;
    for (int i = 0; i < 90; ++i) {
      rb.addTorque({c.torque, 0.0f, 0.0f});
      steps(1);
      const float twist = twistAboutX(limb.rotation());
      if (std::abs(twist) > std::abs(extreme)) extreme = twist;
    }
    EXPECT_NEAR(twistAboutX(limb.rotation()), c.expectNear, 3.0f);
    EXPECT_LE(std::abs(extreme), std::abs(c.expectNear) + 4.0f);
    EXPECT_NEAR(limb.position().z, z, 1e-2f) << "the anchor holds";
  }
}

TEST_F(PhysicsJoint, AFixedJointHoldsToItsBodyOrToTheWorld) {
  SceneObject& a = box("A", {0.0f, 5.0f, 0.0f}, Vec3(0.5f));
  auto& ra = a.addComponent<Rigidbody>();
  SceneObject& b = box("B", {1.0f, 5.0f, 0.0f}, Vec3(0.5f));
  auto& rb = b.addComponent<Rigidbody>();
  auto& joint = b.addComponent<FixedJoint>();
  joint.setConnectedBody(&ra);
  steps(20);
  EXPECT_LT(a.position().y, 4.0f) << "the pair falls together";
  EXPECT_NEAR(distance(a.position(), b.position()), 1.0f, 0.02f);
  joint.setConnectedBody(nullptr);
  steps(1);
  const Vec3 held = b.position();
  steps(20);
  EXPECT_LT(distance(b.position(), held), 0.02f) << "joined to the world";
  EXPECT_LT(a.position().y, held.y - 1.0f) << "the other body is free";
  (void)rb;
}

TEST_F(PhysicsJoint, AJointWithoutABodyIsLoggedOnce) {
  LogCapture log;
  SceneObject& o = box("Loose", {0.0f, 0.0f, 0.0f}, Vec3(1.0f));
  o.addComponent<FixedJoint>();
  steps(3);
  EXPECT_TRUE(log.contains("/Loose"));
  EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                          [](const std::string& l) { return l.find("/Loose") != std::string::npos; }),
            1);
}

// An animated figure's bones: kinematic bodies with no solid collider, the root joined to the
// world. Bullet is given none of them until a joint holds something dynamic.
TEST_F(PhysicsJoint, ShapelessKinematicBodiesCostBulletNothingUntilAJointHoldsADynamicOne) {
  SceneObject& root = world.createObject("Root");
  root.setPosition({0.0f, 2.0f, 0.0f});
  auto& rootBody = root.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
  auto& rootJoint = root.addComponent<FixedJoint>();
  std::vector<Rigidbody*> bones;
  for (int i = 0; i < 5; ++i) {
    SceneObject& bone = world.createObject("Bone" + std::to_string(i), &root);
    bone.setLocalPosition({0.3f * static_cast<float>(i), 0.0f, 0.0f});
    bones.push_back(&bone.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true}));
  }
  auto activeOfAStep = [&] {
    const uint64_t before = physics().work().activeObjects;
    steps(1);
    return physics().work().activeObjects - before;
  };
  EXPECT_EQ(activeOfAStep(), 0u);

  // Made dynamic, the root hangs on its joint to the world.
  rootBody.setKinematic(false);
  EXPECT_EQ(activeOfAStep(), 1u);
  steps(20);
  EXPECT_NEAR(root.position().y, 2.0f, 0.02f) << "held by the joint";

  // A ragdoll: the root kinematic again and a dynamic hip hanging from it, so the root stays in.
  rootBody.setKinematic(true);
  SceneObject& hip = world.createObject("Hip");
  hip.setPosition({0.0f, 1.5f, 0.0f});
  auto& hipBody = hip.addComponent<Rigidbody>();
  rootJoint.setConnectedBody(&hipBody);
  steps(20);
  EXPECT_NEAR(hip.position().y, 1.5f, 0.02f) << "the hip hangs from the kinematic root";
}

// ---------------------------------------------------------------------------------------------
// Static triangles for navigation

using PhysicsStaticTriangles = PhysicsWorld;

TEST_F(PhysicsStaticTriangles, OnlyStaticSolidActiveCollidersGiveTriangles) {
  SceneObject& floorBox = box("Floor", {1.0f, -0.5f, 2.0f}, {4.0f, 1.0f, 6.0f});
  box("Zone", {0.0f, 0.0f, 0.0f}, Vec3(1.0f), true);
  box("Crate", {0.0f, 3.0f, 0.0f}, Vec3(1.0f)).addComponent<Rigidbody>();
  box("Hidden", {0.0f, 3.0f, 0.0f}, Vec3(1.0f)).setActive(false);
  box("Off", {0.0f, 3.0f, 0.0f}, Vec3(1.0f)).getComponent<BoxCollider>()->setEnabled(false);
  std::vector<StaticTriangle> tris;
  collectStaticTriangles(world, tris);
  ASSERT_EQ(tris.size(), 12u);
  const Vec3 centre{1.0f, -0.5f, 2.0f};
  int up = 0;
  for (const auto& t : tris) {
    EXPECT_EQ(t.object, &floorBox);
    const Vec3 n = glm::cross(t.b - t.a, t.c - t.a);
    const Vec3 mid = (t.a + t.b + t.c) / 3.0f;
    EXPECT_GT(glm::dot(n, mid - centre), 0.0f) << "wound to face outwards";
    for (Vec3 p : {t.a, t.b, t.c}) {
      EXPECT_NEAR(std::abs(p.x - 1.0f), 2.0f, 1e-5f);
      EXPECT_NEAR(std::abs(p.y + 0.5f), 0.5f, 1e-5f);
      EXPECT_NEAR(std::abs(p.z - 2.0f), 3.0f, 1e-5f);
    }
    if (glm::normalize(n).y > 0.99f) {
      ++up;
      EXPECT_NEAR(mid.y, 0.0f, 1e-5f);
    }
  }
  EXPECT_EQ(up, 2);
}

TEST_F(PhysicsStaticTriangles, RoundShapesAndMeshesFollowTheirObject) {
  SceneObject& ball = world.createObject("Ball");
  ball.setPosition({0.0f, 2.0f, 0.0f});
  ball.setLocalScale(Vec3(2.0f));
  ball.addComponent<SphereCollider>(SphereColliderDef{0.5f});
  SceneObject& pillar = world.createObject("Pillar");
  pillar.setPosition({5.0f, 0.0f, 0.0f});
  pillar.addComponent<CapsuleCollider>(CapsuleColliderDef{Axis::Y, 3.0f, 0.5f, {0.0f, 1.5f, 0.0f}});
  SceneObject& slab = world.createObject("Slab");
  slab.setPosition({0.0f, 0.0f, 10.0f});
  slab.setEulerAngles({0.0f, 90.0f, 0.0f});
  slab.addComponent<MeshCollider>(MeshColliderDef{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}});
  std::vector<StaticTriangle> tris;
  collectStaticTriangles(world, tris);
  int ballTris = 0, pillarTris = 0, slabTris = 0;
  for (const auto& t : tris) {
    for (Vec3 p : {t.a, t.b, t.c}) {
      if (t.object == &ball) {
        EXPECT_NEAR(distance(p, {0.0f, 2.0f, 0.0f}), 1.0f, 1e-4f);
      }
      if (t.object == &pillar) {
        EXPECT_GE(p.y, -1e-4f);
        EXPECT_LE(p.y, 3.0f + 1e-4f);
      }
    }
    ballTris += t.object == &ball;
    pillarTris += t.object == &pillar;
    if (t.object == &slab) {
      ++slabTris;
      EXPECT_NEAR(t.c.z, 10.0f - 1.0f, 1e-5f) << "turned 90 degrees: x becomes -z";
    }
  }
  EXPECT_GT(ballTris, 20);
  EXPECT_GT(pillarTris, ballTris);
  EXPECT_EQ(slabTris, 1);
}

// ---------------------------------------------------------------------------------------------
// Scene files

class PhysicsSceneFile : public PhysicsWorld {
 protected:
  void SetUp() override {
    PhysicsWorld::SetUp();
    registerPhysicsComponents();
  }
  std::filesystem::path write(const std::string& text) {
    const auto dir = std::filesystem::temp_directory_path() / ("physics_scene_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json");
    std::ofstream(file) << text;
    return file;
  }
};

TEST_F(PhysicsSceneFile, TheFixtureBlockLoadsWithItsBodiesAndLayers) {
  loadScene(world, SCHOOL_FIXTURE_DIR "/physics/block.json");
  auto wall = physics().raycast({0.0f, 1.0f, -10.0f}, kRight, 20.0f);
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->object->name(), "Wall");
  EXPECT_FALSE(physics().raycast({0.0f, 1.0f, -10.0f}, kRight, 20.0f, kAllLayers & ~layerMask({"FixtureWall"})));
  SceneObject* crate = world.find("/Crate");
  ASSERT_TRUE(crate && crate->getComponent<Rigidbody>());
  EXPECT_EQ(crate->getComponent<Rigidbody>()->mass(), 5.0f);
  steps(60);
  EXPECT_NEAR(crate->position().y, 0.25f, 0.02f) << "fell onto the floor";
  EXPECT_EQ(world.find("/Stairs/Stair9")->getComponent<BoxCollider>()->size(), Vec3(2.0f, 0.2f, 0.3f));
}

TEST_F(PhysicsSceneFile, JointsConnectToBodiesNamedByPath) {
  auto file = write(R"({"objects": [
    {"name": "Upper", "position": [0, 3, 0], "components": [{"type": "Rigidbody", "isKinematic": true},
                                                             {"type": "SphereCollider", "radius": 0.2}]},
    {"name": "Lower", "position": [0, 2, 0], "components": [{"type": "Rigidbody"},
                                                             {"type": "SphereCollider", "radius": 0.2},
                                                             {"type": "CharacterJoint", "connectedBody": "/Upper",
                                                              "anchor": [0, 0.5, 0], "lowTwistLimit": -10}]}]})");
  loadScene(world, file);
  auto* joint = world.find("/Lower")->getComponent<CharacterJoint>();
  ASSERT_TRUE(joint);
  EXPECT_EQ(joint->connectedBody(), world.find("/Upper")->getComponent<Rigidbody>());
  steps(30);
  EXPECT_NEAR(world.find("/Lower")->position().y, 2.0f, 0.05f) << "hangs from the kinematic upper body";
}

TEST_F(PhysicsSceneFile, BadFieldsAreLoadErrorsNamingTheObject) {
  struct Case {
    const char* name;
    const char* component;
    const char* expect;
  };
  const Case cases[] = {
      {"direction", R"({"type": "CapsuleCollider", "direction": "W"})", "direction"},
      {"radius", R"({"type": "SphereCollider", "radius": -1})", "radius"},
      {"mass", R"({"type": "Rigidbody", "mass": 0})", "mass"},
      {"freeze", R"({"type": "Rigidbody", "constraints": ["FreezeEverything"]})", "FreezeEverything"},
      {"mesh", R"({"type": "MeshCollider", "vertices": [0, 0, 0, 1, 0, 0], "indices": [0, 1, 2]})", "indices"},
      {"misspelt", R"({"type": "BoxCollider", "sise": [1, 1, 1]})", "sise"},
      {"no body", R"({"type": "FixedJoint", "connectedBody": "/Thing"})", "Rigidbody"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = write(std::string(R"({"objects": [{"name": "Thing", "children": [{"name": "Part", "components": [)") +
                      c.component + "]}]}]}");
    try {
      loadScene(world, file);
      ADD_FAILURE() << "loaded";
    } catch (const SceneLoadError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Thing/Part"), std::string::npos) << what;
      EXPECT_NE(what.find(c.expect), std::string::npos) << what;
    }
    world.step();  // a failed load's objects go at the end of the frame
  }
}

}  // namespace
}  // namespace eng
