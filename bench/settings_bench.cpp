// The settings window on the loaded school: opening it (the speed label, the name fields, the
// labels of every setting with quality and shadows applied, the release of unused resources) and
// closing it again by another window's toggle, which saves nothing; and setButton alone while the
// window shows.
#include <benchmark/benchmark.h>

#include "bench/loaded_school.h"

#include "engine/core/world.h"
#include "game/core/main.h"

namespace {

void BM_SettingsWindowOpens(benchmark::State& state) {
  bench::LoadedSchool school("settings-bench-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Main& m = school.main();
  m.onButtonClick(1, 1);
  school.world().run(2);
  for (auto _ : state) {
    m.onButtonClick(0, 1);  // opens
    m.onButtonClick(0, 4);  // closes every window without saving
  }
}
BENCHMARK(BM_SettingsWindowOpens)->Unit(benchmark::kMicrosecond);

void BM_SettingsLabelsWhileShown(benchmark::State& state) {
  bench::LoadedSchool school("settings-labels-bench-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Main& m = school.main();
  m.onButtonClick(1, 1);
  school.world().run(2);
  m.onButtonClick(0, 1);
  for (auto _ : state) m.setButton();
}
BENCHMARK(BM_SettingsLabelsWhileShown)->Unit(benchmark::kMicrosecond);

}  // namespace
