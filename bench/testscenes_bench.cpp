// One frame of the "crowd" test scene, headless: 100 seated ghosts animated, the meter and the
// camera keys, physics at 0.03 s. Reports the heap blocks a frame takes (the meter writes its
// text once a second; nothing else should allocate). And the atlas pass of the "atlas" scene,
// once: 2048 x 2048 pixels cleared and four textures copied in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/alloc_count.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace {

uint64_t allocationsSoFar() { return bench::heapAllocations() + eng::Physics::bulletAllocations(); }

std::unique_ptr<eng::World> openScene(const char* name) {
  game::registerComponents();
  game::Main::resetAllStatics();
  eng::WorldDef def;
  def.assetRoot = SCHOOL_ASSET_DIR;
  auto world = std::make_unique<eng::World>(def);
  eng::loadScene(*world, std::filesystem::path(SCHOOL_ASSET_DIR) / "scenes" / (std::string(name) + ".json"));
  world->service<eng::Navigation>().buildFromScene();
  return world;
}

void BM_CrowdSceneFrame(benchmark::State& state) {
  std::unique_ptr<eng::World> world = openScene("crowd");
  world->run(120);  // the ghosts seated, the meter past its first readings
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = allocationsSoFar();
    world->step();
    allocations += allocationsSoFar() - before;
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  game::Main::resetAllStatics();
}
BENCHMARK(BM_CrowdSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The frames of the atlas scene up to and through its pass (3 s in), the pass being most of it.
void BM_AtlasScenePass(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<eng::World> world = openScene("atlas");
    world->run(179);
    state.ResumeTiming();
    world->run(3);
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  game::Main::resetAllStatics();
}
BENCHMARK(BM_AtlasScenePass)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
