// One frame of the school in the middle of a lesson, with the whole cast loaded (63 characters)
// and five zombies about: the baseline cost of a frame of play.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/scene_file.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace {

namespace fs = std::filesystem;

fs::path assets() {
#ifdef SCHOOL_ASSET_DIR
  return fs::path(SCHOOL_ASSET_DIR);
#else
  return fs::path(__FILE__).parent_path().parent_path() / "assets";
#endif
}

void BM_SchoolFrameMidLesson(benchmark::State& state) {
  eng::setLogThreshold(eng::LogLevel::Error);
  game::registerComponents();
  game::Main::resetAllStatics();
  const fs::path data = fs::temp_directory_path() / ("school-bench-" + std::to_string(::getpid()));
  fs::create_directories(data);
  {
    eng::WorldDef def;
    def.assetRoot = assets();
    def.dataDir = data;
    eng::World world(def);
    eng::loadScene(world, assets() / "scenes" / "school.json");
    eng::loadScene(world, assets() / "ui" / "canvas.json");
    game::Main* main = world.find("/Main")->getComponent<game::Main>();
    // Loading takes 46 frames; the first frame of the loop starts the day and brings a zombie.
    world.run(47);
    if (!main->loadComplete || game::Main::castSize() < 63) {
      state.SkipWithError("the school did not load");
      return;
    }
    game::Main::isTopMenu = false;
    if (eng::SceneObject* at = main->SpawnZ.get()) main->spawnZombies(4, at->position());
    // 10:10, the counter still at the 09:00 lesson: the 10:00 lesson starts in the next frame.
    main->datetime = 36600.0f;
    main->timeSchedule = 3.0f;
    world.run(120);
    for (auto _ : state) world.step();
    state.counters["characters"] = static_cast<double>(game::Main::castSize());
  }
  std::error_code ignored;
  fs::remove_all(data, ignored);
}
BENCHMARK(BM_SchoolFrameMidLesson)->Unit(benchmark::kMicrosecond);

}  // namespace
