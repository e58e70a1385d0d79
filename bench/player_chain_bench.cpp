// The player's chain of context actions on the loaded school in the middle of a lesson: one
// Player2 with nothing open (the steady frame of play: every context tried, none acting), and one
// with the item window open over a food, whose prompt is rebuilt with the food's name each frame.
// Each reports the heap blocks a call takes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace {

constexpr int kSettleFrames = 180;  // 3 s: the furniture made while loading comes to rest

// The loaded school at 10:10, the 10:00 lesson under way.
bool toMidLesson(bench::LoadedSchool& school) {
  if (!school.ok()) return false;
  game::Main& main = school.main();
  game::Main::isTopMenu = false;
  school.world().run(kSettleFrames);
  main.datetime = 36600.0f;
  main.timeSchedule = 3.0f;
  school.world().run(120);
  return game::Main::character(game::Main::playerNo) != nullptr;
}

void runChain(benchmark::State& state, game::Character& player) {
  player.Player2();  // the first call sizes the kept buffers
  const uint64_t before = bench::heapAllocations();
  for (auto _ : state) player.Player2();
  const uint64_t taken = bench::heapAllocations() - before;
  state.counters["allocations"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
}

void BM_Player2MidLesson(benchmark::State& state) {
  bench::LoadedSchool school("school-chain-bench-", false);
  if (!toMidLesson(school)) {
    state.SkipWithError("the school did not load");
    return;
  }
  runChain(state, *game::Main::character(game::Main::playerNo));
}
BENCHMARK(BM_Player2MidLesson)->Unit(benchmark::kMicrosecond);

void BM_Player2ItemWindowOverAFood(benchmark::State& state) {
  bench::LoadedSchool school("school-chain-bench-", false);
  if (!toMidLesson(school)) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Character& player = *game::Main::character(game::Main::playerNo);
  player.itemEquipRightHand(&school.world().createObject("Cake"));
  player.itemWindow = true;
  runChain(state, player);
}
BENCHMARK(BM_Player2ItemWindowOverAFood)->Unit(benchmark::kMicrosecond);

}  // namespace
