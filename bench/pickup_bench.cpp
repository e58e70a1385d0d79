// The player's pickup trigger: one physics step with 20 items lying inside the volume at the
// player's feet, each pair told to the trigger's receiver as a stay. Reports the heap blocks
// (the counting operator new and Bullet's allocator) and the contact events of a step.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "bench/alloc_count.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/world/item_getter.h"

namespace {

using eng::Vec3;

uint64_t allocationsSoFar() { return bench::heapAllocations() + eng::Physics::bulletAllocations(); }

void BM_PickupTriggerStepWith20ItemsInside(benchmark::State& state) {
  game::Main::resetAllStatics();
  game::Main::resetSceneStatics();
  eng::World world;
  auto& floor = world.createObject("Floor");
  floor.setPosition({0.0f, -0.5f, 0.0f});
  floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{{20.0f, 1.0f, 20.0f}});
  // Numbers 0 and 1 stand far off; the player is 2. Their own frames are off: only the trigger
  // runs game code.
  game::Character* player = nullptr;
  for (int no = 0; no <= game::Main::playerNo; ++no) {
    auto& o = world.createObject("ch" + std::to_string(no));
    o.setPosition(no == game::Main::playerNo ? Vec3(0.0f) : Vec3(50.0f, 0.0f, 50.0f * static_cast<float>(no + 1)));
    auto& c = o.addComponent<game::Character>();
    c.no = no;
    c.setEnabled(false);
    game::Main::appendCharacter(&o, &c);
    player = &c;
  }
  game::itemGetter& getter = game::itemGetter::addTo(*player);
  // Twenty small things on the floor within the volume's metre square.
  const std::array<const char*, 5> names = {"Knife", "Bat", "Cola", "Rock", "Broom"};
  for (int i = 0; i < 20; ++i) {
    auto& o = world.createObject(names[static_cast<size_t>(i) % names.size()]);
    o.setPosition({-0.36f + 0.18f * static_cast<float>(i % 5), 0.05f, -0.27f + 0.18f * static_cast<float>(i / 5)});
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.1f)});
    o.addComponent<eng::Rigidbody>();
  }
  auto& physics = world.service<eng::Physics>();
  world.run(240);  // the things come to rest, the player notes one, every list has its room
  const float dt = world.time().fixedDeltaTime();
  const eng::PhysicsWork before = physics.work();
  const uint64_t allocationsBefore = allocationsSoFar();
  for (auto _ : state) physics.step(dt);
  const uint64_t allocations = allocationsSoFar() - allocationsBefore;
  const eng::PhysicsWork& after = physics.work();
  const double steps = static_cast<double>(after.steps - before.steps);
  if (steps > 0.0) {
    state.counters["allocations"] = static_cast<double>(allocations) / steps;
    state.counters["contactEvents"] = static_cast<double>(after.contactEvents - before.contactEvents) / steps;
  }
  state.counters["notedItem"] = player->pickupItem;
  benchmark::DoNotOptimize(getter.timer);
  game::Main::resetAllStatics();
}
BENCHMARK(BM_PickupTriggerStepWith20ItemsInside)->Unit(benchmark::kMicrosecond);

}  // namespace
