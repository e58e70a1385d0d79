// The doors and the pool water on a bare world: one fixed step with `n` movers built like
// characters (a controller and solid parts) standing in one sliding door's zone, and the same
// with them standing in the pool volumes that tell their water. The per-mover cost should stay
// flat as n grows, and a step in steady state takes no heap block (ours or Bullet's).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/alloc_count.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/world/doors.h"
#include "game/world/water.h"

namespace {

eng::SceneObject& mover(eng::World& w, eng::Vec3 at, bool withWater) {
  auto& o = w.createObject("npc");
  o.setPosition(at);
  eng::RigidbodyDef kinematic;
  kinematic.isKinematic = true;
  o.addComponent<eng::Rigidbody>(kinematic);
  eng::CharacterControllerDef body;
  body.height = 1.7f;
  body.radius = 0.25f;
  body.center = eng::Vec3(0.0f, 0.85f, 0.0f);
  o.addComponent<eng::CharacterController>(body);
  if (withWater) o.addComponent<game::water>();
  for (int k = 0; k < 3; ++k) {
    auto& part = w.createObject("part", &o);
    part.setLocalPosition(eng::Vec3(0.0f, 0.4f + 0.4f * static_cast<float>(k), 0.0f));
    part.addComponent<eng::Rigidbody>(kinematic);
    part.addComponent<eng::SphereCollider>(eng::SphereColliderDef{0.1f, eng::Vec3(0.0f), false});
  }
  return o;
}

void run(benchmark::State& state, bool pool) {
  const int n = static_cast<int>(state.range(0));
  eng::World world;
  auto& zone = world.createObject(pool ? "poolInTrigger" : "Door");
  zone.addComponent<eng::BoxCollider>(eng::BoxColliderDef{eng::Vec3(6.0f, 3.0f, 6.0f), eng::Vec3(0.0f, 1.5f, 0.0f), true});
  if (pool) {
    zone.addComponent<game::waterTouch>();
  } else {
    auto& l = world.createObject("doorL", &zone);
    auto& r = world.createObject("doorR", &zone);
    auto& door = zone.addComponent<game::DoorOpen>();
    door.doorL = &l;
    door.doorR = &r;
  }
  for (int k = 0; k < n; ++k)
    mover(world, eng::Vec3(-2.5f + 0.25f * static_cast<float>(k % 20), 0.0f, -2.0f + 0.8f * static_cast<float>(k / 20)), pool);
  world.run(10);
  eng::Physics& physics = world.service<eng::Physics>();
  const float dt = world.time().fixedDeltaTime();
  const uint64_t before = bench::heapAllocations() + eng::Physics::bulletAllocations();
  for (auto _ : state) physics.step(dt);
  const uint64_t allocations = bench::heapAllocations() + eng::Physics::bulletAllocations() - before;
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["perMover"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                                benchmark::Counter::kInvert);
}

void BM_DoorZoneStep(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_DoorZoneStep)->Unit(benchmark::kMicrosecond)->Arg(1)->Arg(20)->Arg(40);

void BM_PoolVolumeStep(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_PoolVolumeStep)->Unit(benchmark::kMicrosecond)->Arg(1)->Arg(20)->Arg(40);

}  // namespace
