// Writing the world snapshot of the loaded school (63 characters and a zombie, 2 s into the
// first day): what `school run --dump` pays once and `--dump-every` every N frames. The text
// is made as the file gets it; the file write itself is not measured.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "bench/loaded_school.h"

#include "engine/core/world.h"
#include "game/core/snapshot.h"

namespace {

// The school 2 s into the first day, its game started from the menu.
class SnapshotSchool {
 public:
  SnapshotSchool() : school_("school-snapshot-bench-") {
    if (!school_.ok()) return;
    school_.main().onButtonClick(1, 1);
    school_.world().run(120);
    ok_ = true;
  }

  bool ok() const { return ok_; }
  const eng::World& world() const { return school_.world(); }

 private:
  bench::LoadedSchool school_;
  bool ok_ = false;
};

void snapshot(benchmark::State& state, bool reputation) {
  SnapshotSchool school;
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::SnapshotOptions options;
  options.reputation = reputation;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = game::snapshotText(school.world(), options);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SnapshotOfTheLoadedSchool(benchmark::State& state) { snapshot(state, false); }
void BM_SnapshotWithReputation(benchmark::State& state) { snapshot(state, true); }

BENCHMARK(BM_SnapshotOfTheLoadedSchool)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotWithReputation)->Unit(benchmark::kMillisecond);

}  // namespace
