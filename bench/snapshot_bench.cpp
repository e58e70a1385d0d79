// Writing the world snapshot of the loaded school (63 characters and a zombie, 2 s into the
// first day): what `school run --dump` pays once and `--dump-every` every N frames. The text
// is made as the file gets it; the file write itself is not measured.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/snapshot.h"

namespace {

namespace fs = std::filesystem;

fs::path assets() {
#ifdef SCHOOL_ASSET_DIR
  return fs::path(SCHOOL_ASSET_DIR);
#else
  return fs::path(__FILE__).parent_path().parent_path() / "assets";
#endif
}

class SnapshotSchool {
 public:
  SnapshotSchool() : data_(fs::temp_directory_path() / ("school-snapshot-bench-" + std::to_string(::getpid()))) {
    eng::setLogThreshold(eng::LogLevel::Error);
    game::registerComponents();
    game::Main::resetAllStatics();
    fs::create_directories(data_);
    eng::WorldDef def;
    def.assetRoot = assets();
    def.dataDir = data_;
    world_ = std::make_unique<eng::World>(def);
    eng::loadScene(*world_, assets() / "scenes" / "school.json");
    eng::loadScene(*world_, assets() / "ui" / "canvas.json");
    game::Main* main = world_->find("/Main")->getComponent<game::Main>();
    world_->run(47);  // loading
    if (!main->loadComplete || game::Main::castSize() < 63) return;
    main->onButtonClick(1, 1);
    world_->run(120);
    ok_ = true;
  }
  ~SnapshotSchool() {
    world_.reset();
    game::Main::resetAllStatics();
    std::error_code ignored;
    fs::remove_all(data_, ignored);
  }
  SnapshotSchool(const SnapshotSchool&) = delete;
  SnapshotSchool& operator=(const SnapshotSchool&) = delete;

  bool ok() const { return ok_; }
  const eng::World& world() const { return *world_; }

 private:
  fs::path data_;
  std::unique_ptr<eng::World> world_;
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
