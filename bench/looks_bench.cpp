// The whole look of school characters on the loaded school: one student dressed again (the
// editor, a change of clothes) and all 48 students as the 07:00 dressing does. The old hair and
// glasses go at the end of the frame, so each round runs one untimed frame after the dressing.
#include <benchmark/benchmark.h>

#include "bench/loaded_school.h"

#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace {

constexpr int kStudents = 48;

void dress(game::Main& m, int no) {
  if (const game::Character* c = game::Main::character(no))
    m.setupHair(no, c->hairNo, c->rev, c->hairColor, c->eyeColor, c->megane, c->cosNo);
}

void BM_SetupHairOneStudent(benchmark::State& state) {
  bench::LoadedSchool school("school-looks-bench-", false);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  constexpr int kGirl = 10;
  for (auto _ : state) {
    dress(school.main(), kGirl);
    state.PauseTiming();
    school.world().step();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetupHairOneStudent)->Unit(benchmark::kMicrosecond);

void BM_SetupHairAllStudents(benchmark::State& state) {
  bench::LoadedSchool school("school-looks-bench-", false);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  for (auto _ : state) {
    for (int no = 0; no < kStudents; ++no) dress(school.main(), no);
    state.PauseTiming();
    school.world().step();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetupHairAllStudents)->Unit(benchmark::kMicrosecond);

}  // namespace
