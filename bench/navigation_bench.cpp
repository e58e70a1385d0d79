#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "bench/loaded_school.h"

#include "engine/navigation/navigation.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/world/auto_city.h"

namespace {

using eng::NavGeometry;
using eng::Vec3;

void addBox(NavGeometry& g, Vec3 lo, Vec3 hi) {
  const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                     {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  const int faces[6][4] = {{4, 7, 6, 5}, {0, 1, 2, 3}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
  for (const auto& f : faces) {
    g.addTriangle(c[f[0]], c[f[1]], c[f[2]]);
    g.addTriangle(c[f[0]], c[f[2]], c[f[3]]);
  }
}

// School grounds: a 200 x 200 m floor with 50 boxes from 1 to 12 m across, some low enough to
// stand on, the rest walls and blocks; the same boxes every run.
NavGeometry grounds() {
  NavGeometry g;
  addBox(g, {0, -0.5f, 0}, {200, 0, 200});
  eng::Random rng(2024);
  for (int i = 0; i < 50; ++i) {
    const float x = rng.range(5.0f, 185.0f), z = rng.range(5.0f, 185.0f);
    const float w = rng.range(1.0f, 12.0f), d = rng.range(1.0f, 12.0f), h = rng.range(0.3f, 4.0f);
    addBox(g, {x, 0, z}, {x + w, h, z + d});
  }
  return g;
}

// Arg: threads (0 = one per core, 1 = this thread only).
void BM_NavBuild200mWith50Boxes(benchmark::State& state) {
  const NavGeometry g = grounds();
  eng::NavBuildDef def;
  def.settings.threads = static_cast<int>(state.range(0));
  int polygons = 0;
  for (auto _ : state) {
    eng::NavMesh mesh;
    const auto r = mesh.build(g, def);
    if (!r.ok()) state.SkipWithError(r.message.c_str());
    polygons = r.polygons;
  }
  state.counters["polygons"] = polygons;
}
BENCHMARK(BM_NavBuild200mWith50Boxes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The second start: the same mesh read back from its cache file.
void BM_NavLoad200mFromCache(benchmark::State& state) {
  const NavGeometry g = grounds();
  eng::NavBuildDef def;
  def.cacheDir = std::filesystem::temp_directory_path() / ("school_navbench_" + std::to_string(::getpid()));
  eng::NavMesh first;
  if (!first.build(g, def).cacheWritten) state.SkipWithError("cache not written");
  for (auto _ : state) {
    eng::NavMesh mesh;
    if (!mesh.build(g, def).loadedFromCache) state.SkipWithError("not loaded from the cache");
  }
  std::filesystem::remove_all(def.cacheDir);
}
BENCHMARK(BM_NavLoad200mFromCache)->Unit(benchmark::kMillisecond);

// One path from corner to corner across the 200 m grounds, around the boxes.
void BM_NavPathAcross200m(benchmark::State& state) {
  eng::NavMesh mesh;
  if (!mesh.build(grounds()).ok()) state.SkipWithError("build failed");
  size_t corners = 0;
  for (auto _ : state) {
    const auto p = mesh.findPath({2, 0, 2}, {198, 0, 198});
    if (p.status != eng::NavStatus::Success) state.SkipWithError("no full path");
    corners = p.corners.size();
    benchmark::DoNotOptimize(p.corners.data());
  }
  state.counters["corners"] = static_cast<double>(corners);
}
BENCHMARK(BM_NavPathAcross200m)->Unit(benchmark::kMicrosecond);

void BM_NavNearestPoint(benchmark::State& state) {
  eng::NavMesh mesh;
  if (!mesh.build(grounds()).ok()) state.SkipWithError("build failed");
  float x = 0.0f;
  for (auto _ : state) {
    x = x > 199.0f ? 0.5f : x + 1.3f;
    benchmark::DoNotOptimize(mesh.nearestPoint({x, 0.5f, 100.0f - x * 0.4f}, 1.0f));
  }
}
BENCHMARK(BM_NavNearestPoint);

// The school's mesh built from its scene with no cache, as the first start on a fresh data
// folder builds it (the static triangles gathered from the scene included). Arg: threads. Also
// tells the tiles holding polygons and the tiles given an earlier tile's polygons.
void BM_NavBuildSchoolCold(benchmark::State& state) {
  eng::setLogThreshold(eng::LogLevel::Error);
  game::registerComponents();
  game::Main::resetAllStatics();
  bench::DataFolder data("school-navbench-cold-");
  std::unique_ptr<eng::World> world = bench::schoolWorld(data.path());
  eng::NavBuildDef def;
  def.settings.threads = static_cast<int>(state.range(0));
  int polygons = 0, reused = 0, tiles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ignored;
    std::filesystem::remove_all(data.path() / "navcache", ignored);
    state.ResumeTiming();
    const eng::NavBuildResult r = world->service<eng::Navigation>().buildFromScene(def);
    if (!r.ok() || r.loadedFromCache) state.SkipWithError("the school's mesh was not built");
    polygons = r.polygons;
    reused = r.tilesReused;
    tiles = r.tiles;
  }
  state.counters["polygons"] = polygons;
  state.counters["tiles"] = tiles;
  state.counters["tilesReused"] = reused;
  world.reset();
  game::Main::resetAllStatics();
}
BENCHMARK(BM_NavBuildSchoolCold)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The town's generation as the scene load runs it: the models read and about 1,155 copies made
// under "/AutoCity/Road", each with its renderer and static box, in a fresh world.
void BM_TownGeneration(benchmark::State& state) {
  eng::setLogThreshold(eng::LogLevel::Error);
  game::registerComponents();
  int made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    eng::WorldDef def;
    def.assetRoot = bench::assets();
    auto world = std::make_unique<eng::World>(def);
    eng::SceneObject& road = world->createObject("Road", &world->createObject("AutoCity"));
    auto& city = road.addComponent<game::AutoCity>();
    state.ResumeTiming();
    city.build();
    state.PauseTiming();
    made = road.childCount();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["objects"] = made;
}
BENCHMARK(BM_TownGeneration)->Unit(benchmark::kMillisecond);

// A start of the school on a data folder that holds the mesh's cache: a new world, the scene and
// the canvas loaded, the mesh read from the cache and the first frame run. The world's teardown
// is not timed.
void BM_SchoolStartWithNavCache(benchmark::State& state) {
  eng::setLogThreshold(eng::LogLevel::Error);
  game::registerComponents();
  bench::DataFolder data("school-navbench-start-");
  {
    game::Main::resetAllStatics();
    std::unique_ptr<eng::World> world = bench::schoolWorld(data.path());
    if (!world->service<eng::Navigation>().buildFromScene().cacheWritten) state.SkipWithError("cache not written");
    game::Main::resetAllStatics();
  }
  for (auto _ : state) {
    game::Main::resetAllStatics();
    std::unique_ptr<eng::World> world = bench::schoolWorld(data.path());
    if (!world->service<eng::Navigation>().buildFromScene().loadedFromCache)
      state.SkipWithError("not loaded from the cache");
    world->step();
    state.PauseTiming();
    world.reset();
    game::Main::resetAllStatics();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SchoolStartWithNavCache)->Unit(benchmark::kMillisecond);

}  // namespace
