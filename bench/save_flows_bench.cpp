// The game slots on the loaded school (63 characters and a zombie, at the title as the continue
// buttons find it): a save (the settings and the slot, 4,900 opinions, two atomic writes of the
// preferences file into a data folder on the temp directory) and a load of that slot (every
// character rebuilt and sent to the gate, the player's object kept).
#include <benchmark/benchmark.h>

#include "bench/loaded_school.h"

#include "engine/core/world.h"
#include "game/core/main.h"

namespace {

void BM_SaveSlotOfTheLoadedSchool(benchmark::State& state) {
  bench::LoadedSchool school("school-save-bench-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  for (auto _ : state) school.main().playSave(1);
}

void BM_LoadSlotOfTheLoadedSchool(benchmark::State& state) {
  bench::LoadedSchool school("school-load-bench-", /*navigation=*/true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  school.main().playSave(1);
  for (auto _ : state) {
    if (!school.main().playLoad(1)) state.SkipWithError("the slot was refused");
  }
}

BENCHMARK(BM_SaveSlotOfTheLoadedSchool)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSlotOfTheLoadedSchool)->Unit(benchmark::kMillisecond);

}  // namespace
