// The maid's sweep over the loaded school's whole cast (63 characters and the zombie): the scan a
// sweep makes for the first number it has business with, with nobody in the cafe, and with every
// character holding a chair but beyond the greeting's reach, so that each one costs a distance.
#include <benchmark/benchmark.h>

#include "bench/loaded_school.h"

#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace {

constexpr int kMaid = 59;

void sweep(benchmark::State& state, bool everyoneReserved) {
  bench::LoadedSchool school("school-cafe-bench-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Character* maid = game::Main::character(kMaid);
  if (!maid || maid->type != game::Character::NaokoType) {
    state.SkipWithError("no maid at 59");
    return;
  }
  maid->object().setPosition(eng::Vec3(0.0f, -500.0f, 0.0f));  // far from everybody
  for (int no = 0; no < game::Main::castSize(); ++no)
    if (game::Character* c = game::Main::character(no); c && no != kMaid) c->cafeState = everyoneReserved ? 1 : 0;
  int found = 0;
  for (auto _ : state) {
    found = maid->cafeSweepFrom(0);
    benchmark::DoNotOptimize(found);
  }
  // The cast's size when the sweep found nobody to attend, as it should here.
  state.counters["found"] = static_cast<double>(found);
  state.counters["characters"] = static_cast<double>(game::Main::castSize());
}

void BM_CafeMaidSweepNobodyInTheCafe(benchmark::State& state) { sweep(state, false); }
void BM_CafeMaidSweepEveryoneReservedOutOfReach(benchmark::State& state) { sweep(state, true); }
BENCHMARK(BM_CafeMaidSweepNobodyInTheCafe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CafeMaidSweepEveryoneReservedOutOfReach)->Unit(benchmark::kMicrosecond);

}  // namespace
