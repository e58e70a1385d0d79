// Its own executable: it replaces the global allocator to count allocations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace {
size_t gAllocations = 0;
}

void* operator new(size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

struct Walker : eng::Behaviour {
  int steps = 0;
  float speed = 1.0f;
  void update() override { speed += 0.001f; }

  eng::Routine walk(int seed) {
    for (;;) {
      co_await eng::seconds(0.05f * static_cast<float>(seed % 7 + 1));
      co_await eng::nextFrame();
      const int target = steps + 2;
      co_await eng::until([this, target] { return ++steps >= target; });
    }
  }
};

TEST(FrameAllocationTest, SteadyStateFramesWithWaitingRoutinesDoNotAllocate) {
  eng::World world;
  for (int i = 0; i < 100; ++i) {
    auto& w = world.createObject("walker").addComponent<Walker>();
    w.start(w.walk(i), "walk");
  }
  world.run(120);  // warm up: every list has reached its size
  const size_t before = gAllocations;
  ASSERT_GT(before, 0u) << "the counting allocator is not in use";
  world.run(600);
  EXPECT_EQ(gAllocations - before, 0u);
}

// A receiver that hears of every stay, with its contact points.
struct Listener : eng::Behaviour {
  int heard = 0;
  Listener() { receiveContacts(); }
  void onTriggerStay(eng::Collider&) override { ++heard; }
  void onCollisionStay(const eng::Collision& c) override { heard += static_cast<int>(c.contacts.size()); }
};

// Walks its controller round a circle, swings an arm and looks about, every frame.
struct Pacer : eng::Behaviour {
  eng::CharacterController* legs = nullptr;
  eng::SceneObject* arm = nullptr;
  float t = 0.0f;
  int seen = 0;
  void update() override {
    t += 0.05f;
    legs->move(eng::Vec3(std::cos(t), 0.0f, std::sin(t)) * 0.02f + eng::Vec3(0.0f, -0.05f, 0.0f));
    arm->setLocalEulerAngles({0.0f, 0.0f, 40.0f * std::sin(3.0f * t)});
    auto& physics = world().service<eng::Physics>();
    seen += physics.raycast(object().position() + eng::Vec3(0.0f, 1.5f, 0.0f), eng::kForward, 20.0f).has_value();
    seen += physics.raycast(object().position() + eng::Vec3(0.0f, 1.5f, -3.0f), eng::kForward, 20.0f,
                            eng::kAllLayers, true).has_value();
  }
};

// Physics steps of a small busy world: a box resting on the floor and a zone with a body in it,
// both with receivers, walkers with swinging limb triggers, sight lines. Once every list has its
// room, neither the heap nor Bullet's allocator is asked for anything.
TEST(FrameAllocationTest, SteadyStatePhysicsStepsDoNotAllocate) {
  eng::World world;
  using eng::Vec3;
  auto& floor = world.createObject("Floor");
  floor.setPosition({0.0f, -0.5f, 0.0f});
  floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{{40.0f, 1.0f, 40.0f}});
  auto& crate = world.createObject("Crate");
  crate.setPosition({5.0f, 0.25f, 5.0f});
  crate.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.5f)});
  crate.addComponent<eng::Rigidbody>();
  auto& crateEars = crate.addComponent<Listener>();
  auto& zone = world.createObject("Zone");
  zone.setPosition({-5.0f, 1.0f, -5.0f});
  zone.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(3.0f), Vec3(0.0f), true});
  auto& zoneEars = zone.addComponent<Listener>();
  auto& visitor = world.createObject("Visitor");
  visitor.setPosition({-5.0f, 1.0f, -5.0f});
  visitor.addComponent<eng::SphereCollider>(eng::SphereColliderDef{0.3f});
  visitor.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.isKinematic = true});
  std::vector<Pacer*> pacers;
  for (int i = 0; i < 8; ++i) {
    auto& npc = world.createObject("npc");
    npc.setPosition({2.0f * static_cast<float>(i) - 8.0f, 0.0f, 0.0f});
    eng::CharacterControllerDef def;
    def.height = 1.6f;
    def.radius = 0.3f;
    def.center = {0.0f, 0.8f, 0.0f};
    auto& legs = npc.addComponent<eng::CharacterController>(def);
    npc.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.isKinematic = true});
    auto& arm = world.createObject("Arm", &npc);
    arm.setLocalPosition({0.3f, 1.4f, 0.0f});
    arm.setLayer(2);
    arm.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.isKinematic = true});
    auto& hand = world.createObject("Hand", &arm);
    hand.setLocalPosition({0.5f, 0.0f, 0.0f});
    hand.setLayer(2);
    hand.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.isKinematic = true});
    hand.addComponent<eng::SphereCollider>(eng::SphereColliderDef{0.1f, Vec3(0.0f), true});
    auto& p = npc.addComponent<Pacer>();
    p.legs = &legs;
    p.arm = &arm;
    p.t = static_cast<float>(i);
    pacers.push_back(&p);
  }
  world.run(240);  // warm up: the crate has settled, every list has reached its size
  const size_t before = gAllocations;
  const uint64_t bulletBefore = eng::Physics::bulletAllocations();
  const uint64_t stepsBefore = world.service<eng::Physics>().stepCount();
  world.run(600);
  EXPECT_EQ(gAllocations - before, 0u);
  EXPECT_EQ(eng::Physics::bulletAllocations() - bulletBefore, 0u);
  EXPECT_GT(world.service<eng::Physics>().stepCount(), stepsBefore + 100);
  EXPECT_GT(crateEars.heard, 0);
  EXPECT_GT(zoneEars.heard, 0);
  EXPECT_GT(pacers.front()->seen, 0);
}

// A figure whose animation moves its limbs on some frames and not on others (a figure drawn at
// a lower rate), with a receiver in the world far from it: its waiting limb triggers are never
// shuffled between Bullet's trees of moving and resting bounds, so the steps take nothing.
struct Fidget : eng::Behaviour {
  eng::SceneObject* arm = nullptr;
  int frame = 0;
  void update() override {
    if (++frame % 3 == 0) arm->setLocalEulerAngles({0.0f, 0.0f, static_cast<float>(frame % 90)});
  }
};

TEST(FrameAllocationTest, LimbsMovedNowAndThenFarFromAReceiverDoNotAllocate) {
  eng::World world;
  using eng::Vec3;
  auto& zone = world.createObject("Zone");
  zone.setPosition({-30.0f, 1.0f, -30.0f});
  zone.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(1.0f), Vec3(0.0f), true});
  zone.addComponent<Listener>();
  for (int i = 0; i < 12; ++i) {
    auto& npc = world.createObject("npc");
    npc.setPosition({2.0f * static_cast<float>(i), 0.0f, 5.0f});
    npc.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.isKinematic = true});
    auto& arm = world.createObject("Arm", &npc);
    arm.setLocalPosition({0.3f, 1.4f, 0.0f});
    arm.setLayer(2);
    arm.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.isKinematic = true});
    auto& hand = world.createObject("Hand", &arm);
    hand.setLocalPosition({0.5f, 0.0f, 0.0f});
    hand.setLayer(2);
    hand.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.isKinematic = true});
    hand.addComponent<eng::SphereCollider>(eng::SphereColliderDef{0.1f, Vec3(0.0f), true});
    auto& f = npc.addComponent<Fidget>();
    f.arm = &arm;
    f.frame = i;
  }
  world.run(240);
  const size_t before = gAllocations;
  const uint64_t bulletBefore = eng::Physics::bulletAllocations();
  world.run(600);
  EXPECT_EQ(gAllocations - before, 0u);
  EXPECT_EQ(eng::Physics::bulletAllocations() - bulletBefore, 0u);
}

// A crate made and removed again every frame next to a resting one: once the first few have come
// and gone, Bullet's blocks for each new one are those the last one gave back.
struct CrateMaker : eng::Behaviour {
  eng::SceneObject* last = nullptr;
  void update() override {
    if (last) world().destroy(last);
    last = &world().createObject("Crate");
    last->setPosition({0.0f, 0.25f, 0.0f});
    last->addComponent<eng::BoxCollider>(eng::BoxColliderDef{eng::Vec3(0.5f)});
    last->addComponent<eng::Rigidbody>();
  }
};

TEST(FrameAllocationTest, BulletBlocksOfARemovedBodyServeTheNextOne) {
  eng::World world;
  auto& floor = world.createObject("Floor");
  floor.setPosition({0.0f, -0.5f, 0.0f});
  floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{{10.0f, 1.0f, 10.0f}});
  world.createObject("Maker").addComponent<CrateMaker>();
  world.run(120);
  const uint64_t bulletBefore = eng::Physics::bulletAllocations();
  world.run(300);
  EXPECT_EQ(eng::Physics::bulletAllocations() - bulletBefore, 0u);
}

}  // namespace
