// The player's chain when nothing applies until its last step: the player stands mid-lesson
// where no character, counter, door, furniture point, toilet, free seat or locker is in reach,
// so every context is tried and the last one measures every distance of the own context; once
// with empty hands and once with a food in hand (the item menu's prompt); and once with a loose
// object noted by the pickup volume, whose owner is looked for over the whole cast. Each reports
// the heap blocks a call takes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace {

constexpr int kSettleFrames = 180;

// The loaded school at 10:10 with the player far out of every reach.
game::Character* farFromEverything(bench::LoadedSchool& school) {
  if (!school.ok()) return nullptr;
  game::Main& main = school.main();
  game::Main::isTopMenu = false;
  school.world().run(kSettleFrames);
  main.datetime = 36600.0f;
  main.timeSchedule = 3.0f;
  school.world().run(120);
  game::Character* player = game::Main::character(game::Main::playerNo);
  if (player) player->object().setPosition(eng::Vec3(600.0f, 0.0f, 600.0f));
  return player;
}

void runChain(benchmark::State& state, game::Character& player) {
  player.Player2();
  const uint64_t before = bench::heapAllocations();
  for (auto _ : state) player.Player2();
  const uint64_t taken = bench::heapAllocations() - before;
  state.counters["allocations"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
}

void BM_Player2NothingInReach(benchmark::State& state) {
  bench::LoadedSchool school("school-home-bench-", false);
  game::Character* player = farFromEverything(school);
  if (!player) {
    state.SkipWithError("the school did not load");
    return;
  }
  runChain(state, *player);
}
BENCHMARK(BM_Player2NothingInReach)->Unit(benchmark::kMicrosecond);

void BM_Player2NothingInReachFoodInHand(benchmark::State& state) {
  bench::LoadedSchool school("school-home-bench-", false);
  game::Character* player = farFromEverything(school);
  if (!player) {
    state.SkipWithError("the school did not load");
    return;
  }
  player->itemEquipRightHand(&school.world().createObject("Cake"));
  runChain(state, *player);
}
BENCHMARK(BM_Player2NothingInReachFoodInHand)->Unit(benchmark::kMicrosecond);

void BM_Player2WithALooseObjectNoted(benchmark::State& state) {
  bench::LoadedSchool school("school-home-bench-", false);
  game::Character* player = farFromEverything(school);
  if (!player) {
    state.SkipWithError("the school did not load");
    return;
  }
  eng::SceneObject& bat = school.world().createObject("Bat");
  bat.setPosition(player->object().position() + eng::Vec3(0.0f, 0.0f, 0.5f));
  // A weapon's number, as the pickup volume notes it.
  player->pickupItem = 100;
  player->pickupItemObj = &bat;
  runChain(state, *player);
}
BENCHMARK(BM_Player2WithALooseObjectNoted)->Unit(benchmark::kMicrosecond);

}  // namespace
