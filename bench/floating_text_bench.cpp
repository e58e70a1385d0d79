// A frame with 40 floating texts alive (the "point" texts over heads: each rises, turns to the
// camera and counts down), in a world holding nothing else but the camera. Heap blocks per frame
// are counted: the texts' steady frames take none.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/alloc_count.h"

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/core/game.h"
#include "game/world/point.h"

namespace {

void BM_FrameWithFortyFloatingTexts(benchmark::State& state) {
  game::registerComponents();
  eng::WorldDef def;
  def.assetRoot = std::filesystem::path(SCHOOL_ASSET_DIR);
  eng::World world(def);
  eng::SceneObject& cam = world.createObject("Camera");
  cam.setTag("MainCamera");
  cam.addComponent<eng::Camera>();
  cam.setPosition(eng::Vec3(0.0f, 1.5f, -4.0f));
  for (int i = 0; i < 40; ++i) {
    eng::SceneObject* o = world.resources().instantiate("point", eng::Vec3(0.1f * static_cast<float>(i), 1.0f, 0.0f),
                                                        eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!o) {
      state.SkipWithError("no resource 'point'");
      return;
    }
    o->getComponent<game::point>()->text = "+50评价";
  }
  world.step();
  // Kept alive for the whole measurement.
  for (eng::SceneObject* o : world.roots())
    if (game::point* p = o->getComponent<game::point>()) p->timer = 1e9f;
  world.step();
  const uint64_t before = bench::heapAllocations();
  for (auto _ : state) world.step();
  state.counters["allocs/frame"] = static_cast<double>(bench::heapAllocations() - before) /
                                   static_cast<double>(state.iterations());
}

BENCHMARK(BM_FrameWithFortyFloatingTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
