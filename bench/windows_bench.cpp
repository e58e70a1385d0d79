// The phone's contacts list: 11 rows made, wired and labelled in the loaded school, and the
// game screen's settings toggle opened and closed again. Both happen on a click, never per frame.
#include <benchmark/benchmark.h>

#include "bench/loaded_school.h"

#include "engine/core/world.h"
#include "game/core/main.h"

namespace {

void BM_ContactsListOfElevenRows(benchmark::State& state) {
  bench::LoadedSchool school("windows-bench-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Main& main = school.main();
  game::Main::isTopMenu = false;
  for (int c = 0; c < 20; ++c) main.env1.email[static_cast<size_t>(c)] = 1;
  for (auto _ : state) {
    main.makeContactList();
    // The old rows go at the end of the frame, as they do in play.
    state.PauseTiming();
    school.world().step();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ContactsListOfElevenRows)->Unit(benchmark::kMicrosecond);

}  // namespace
