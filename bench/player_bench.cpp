// The player's step on the loaded school in the middle of a lesson, with the pad's left stick
// held so the player walks: a frame between ticks (the steady frame, which must take no heap
// block) and a frame of the 0.3 s tick (status line, umbrella, mirror camera, nearest
// character). Heap blocks per step, ours and Bullet's, are counted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/physics/physics.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace {

uint64_t allocationsSoFar() { return bench::heapAllocations() + eng::Physics::bulletAllocations(); }

// 0: a steady frame, 1: a frame of the tick.
void BM_PlayerStep(benchmark::State& state) {
  bench::LoadedSchool school("player-bench-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  eng::World& world = school.world();
  game::Main& main = school.main();
  main.onButtonClick(1, 1);
  world.service<eng::Input>().setSource(std::make_unique<eng::ScriptedInput>("@1 axis Horizontal 0.7\n", "walk"));
  // 10:10, the 10:00 lesson starting in the next frame, then a second of it.
  main.datetime = 36600.0f;
  main.timeSchedule = 3.0f;
  world.run(60);
  game::Character* player = game::Main::character(game::Main::playerNo);
  if (!player) {
    state.SkipWithError("no player");
    return;
  }
  const bool tick = state.range(0) == 1;
  // Two seconds of steps of each kind first: the buffers take their room, the footstep loop
  // starts, and the physics world's own lists grow to what a walk needs.
  for (int i = 0; i < 120; ++i) {
    player->timerFast = i % 2 == 0 ? -1.0f : 1.0f;
    player->Player();
  }
  uint64_t blocks = 0;
  for (auto _ : state) {
    player->timerFast = tick ? -1.0f : 1.0f;
    const uint64_t before = allocationsSoFar();
    player->Player();
    blocks += allocationsSoFar() - before;
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayerStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
