// A frame of the caught screen on the loaded school: the player is caught and every other human
// of the cast stands in a ring 6 m around it, facing it, so each one sees the player and takes the
// onlooker's stance (its routines stopped, the turn, personalSpace against the whole cast) in
// every frame. It reports the heap blocks a frame takes and how many onlookers reacted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace {

constexpr float kRing = 6.0f;       // m
constexpr int kSettleFrames = 120;  // the ring's first frames: routines stopped, talks ended

int ringUp() {
  game::Character* player = game::Main::character(game::Main::playerNo);
  const eng::Vec3 centre = player->object().position();
  const int count = game::Main::castSize();
  int placed = 0;
  for (int n = 0; n < count; ++n) {
    game::Character* c = game::Main::character(n);
    if (!c || n == game::Main::playerNo || c->type >= 50 || c->type == 40 || c->type == 41 || c->isDead) continue;
    const float angle = 6.2831853f * static_cast<float>(n) / static_cast<float>(count);
    c->isExit = false;
    c->object().setPosition(centre + kRing * eng::Vec3(std::sin(angle), 0.0f, std::cos(angle)));
    c->LookAtNow(centre);
    c->state = game::Character::st::freetime;
    ++placed;
  }
  return placed;
}

void BM_CaughtScreenFrameWithEveryOnlookerReacting(benchmark::State& state) {
  bench::LoadedSchool school("school-game-over-bench-", false);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  school.main().onButtonClick(1, 12);
  school.world().run(2);
  const int placed = ringUp();
  game::Main::isGameOver = true;
  school.world().run(kSettleFrames);
  const uint64_t before = bench::heapAllocations();
  for (auto _ : state) school.world().step();
  const uint64_t taken = bench::heapAllocations() - before;
  state.counters["allocations"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
  state.counters["placed"] = placed;
  // One more frame, watched, tells how many of them reacted.
  game::CallLog calls;
  school.world().step();
  state.counters["onlookers"] = calls.count(game::Call::GameOver) - calls.count(game::Call::GameOver, game::Main::playerNo);
}
BENCHMARK(BM_CaughtScreenFrameWithEveryOnlookerReacting)->Unit(benchmark::kMicrosecond);

}  // namespace
