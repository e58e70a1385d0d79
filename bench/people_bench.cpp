// The player's chain standing before a classmate on the loaded school: every frame shows the
// talk prompt (context 27) rebuilt with the classmate's number and name. It reports the heap
// blocks a call takes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace {

constexpr int kSettleFrames = 180;  // 3 s: the furniture made while loading comes to rest
constexpr int kClassmate = 5;

void BM_Player2BeforeAClassmate(benchmark::State& state) {
  bench::LoadedSchool school("school-people-bench-", false);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Main::isTopMenu = false;
  school.world().run(kSettleFrames);
  game::Character* player = game::Main::character(game::Main::playerNo);
  game::Character* mate = game::Main::character(kClassmate);
  if (!player || !mate) {
    state.SkipWithError("no player or classmate");
    return;
  }
  // The classmate holds still 0.6 m before the player, where the chain takes it as its target.
  mate->setEnabled(false);
  mate->stopAll();
  if (eng::NavMeshAgent* a = mate->agent.get()) a->setEnabled(false);
  eng::SceneObject& self = player->object();
  mate->object().setPosition(self.position() + self.forward() * 0.6f);
  player->lookableNearestNo = kClassmate;
  player->Player2();  // the first call sizes the kept buffers
  const uint64_t before = bench::heapAllocations();
  for (auto _ : state) player->Player2();
  const uint64_t taken = bench::heapAllocations() - before;
  state.counters["allocations"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
  state.counters["target"] = static_cast<double>(player->chainTarget);
}
BENCHMARK(BM_Player2BeforeAClassmate)->Unit(benchmark::kMicrosecond);

}  // namespace
