// The talk window on the loaded school in the middle of a lesson: one Player2 while the player
// talks with a classmate, whose prompt (head, number, name, opinion and the romance's note) is
// rebuilt every frame of the talk. Reports the heap blocks a call takes.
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
constexpr int kClassmate = 3;

bool toMidLesson(bench::LoadedSchool& school) {
  if (!school.ok()) return false;
  game::Main& main = school.main();
  game::Main::isTopMenu = false;
  school.world().run(kSettleFrames);
  main.datetime = 36600.0f;
  main.timeSchedule = 3.0f;
  school.world().run(120);
  return game::Main::character(game::Main::playerNo) != nullptr && game::Main::character(kClassmate) != nullptr;
}

void BM_Player2TalkWindowOpen(benchmark::State& state) {
  bench::LoadedSchool school("school-talk-bench-", false);
  if (!toMidLesson(school)) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Character& player = *game::Main::character(game::Main::playerNo);
  game::Character& partner = *game::Main::character(kClassmate);
  player.isCommunicate = partner.isCommunicate = true;
  player.talkingNo = kClassmate;
  partner.talkingNo = game::Main::playerNo;
  player.Player2();  // the first call sizes the kept buffers
  const uint64_t before = bench::heapAllocations();
  for (auto _ : state) player.Player2();
  const uint64_t taken = bench::heapAllocations() - before;
  state.counters["allocations"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Player2TalkWindowOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
