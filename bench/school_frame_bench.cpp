// Frames of the school in the middle of a lesson, with the whole cast loaded (63 characters):
// the baseline cost of a frame of play, with more zombies, with every NPC's fast tick due, and
// after a murder that everybody knows of.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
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

// The loaded school at 10:10 with `zombies` zombies about, the 10:00 lesson starting; the world
// lives as long as the fixture.
class LoadedSchool {
 public:
  explicit LoadedSchool(int zombies)
      : data_(fs::temp_directory_path() / ("school-bench-" + std::to_string(::getpid()))) {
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
    main_ = world_->find("/Main")->getComponent<game::Main>();
    // Loading takes 46 frames; the first frame of the loop starts the day and brings a zombie.
    world_->run(47);
    if (!main_->loadComplete || game::Main::castSize() < 63) return;
    game::Main::isTopMenu = false;
    if (eng::SceneObject* at = main_->SpawnZ.get()) main_->spawnZombies(zombies - 1, at->position());
    // 10:10, the counter still at the 09:00 lesson: the 10:00 lesson starts in the next frame.
    main_->datetime = 36600.0f;
    main_->timeSchedule = 3.0f;
    world_->run(120);
    ok_ = true;
  }
  ~LoadedSchool() {
    world_.reset();
    std::error_code ignored;
    fs::remove_all(data_, ignored);
  }
  LoadedSchool(const LoadedSchool&) = delete;
  LoadedSchool& operator=(const LoadedSchool&) = delete;

  bool ok() const { return ok_; }
  eng::World& world() { return *world_; }

  // Every NPC's fast tick falls due in the next frame.
  static void dueFastTicks() {
    for (int no = 0; no < game::Main::castSize(); ++no)
      if (game::Character* c = game::Main::character(no); c && no != game::Main::playerNo) c->timerFast = -1.0f;
  }

 private:
  fs::path data_;
  std::unique_ptr<eng::World> world_;
  game::Main* main_ = nullptr;
  bool ok_ = false;
};

void BM_SchoolFrameMidLesson(benchmark::State& state) {
  LoadedSchool school(5);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  for (auto _ : state) school.world().step();
  state.counters["characters"] = static_cast<double>(game::Main::castSize());
}
BENCHMARK(BM_SchoolFrameMidLesson)->Unit(benchmark::kMicrosecond);

void BM_SchoolFrameTwentyZombies(benchmark::State& state) {
  LoadedSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  for (auto _ : state) school.world().step();
  state.counters["characters"] = static_cast<double>(game::Main::castSize());
}
BENCHMARK(BM_SchoolFrameTwentyZombies)->Unit(benchmark::kMicrosecond);

// A frame in which every NPC runs its fast tick (nearest-character queries, errands).
void BM_SchoolFrameEveryFastTick(benchmark::State& state) {
  LoadedSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  for (auto _ : state) {
    LoadedSchool::dueFastTicks();
    school.world().step();
  }
}
BENCHMARK(BM_SchoolFrameEveryFastTick)->Unit(benchmark::kMicrosecond);

// A frame after a murder that every NPC knows of: each casts its sight lines to the culprit.
void BM_SchoolFrameEveryoneKnowsTheMurderer(benchmark::State& state) {
  LoadedSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  const auto everyoneKnows = [] {
    for (int no = 0; no < game::Main::castSize(); ++no)
      if (game::Character* c = game::Main::character(no); c && no != game::Main::playerNo && c->IsTypeL50())
        c->murderNo = game::Main::playerNo;
  };
  for (auto _ : state) {
    everyoneKnows();
    school.world().step();
  }
  // The sight lines of two more seconds of such frames (the senses are paced), counted by a call
  // log outside the timed frames.
  constexpr int kCountedFrames = 120;
  game::CallLog calls;
  for (int f = 0; f < kCountedFrames; ++f) {
    everyoneKnows();
    school.world().step();
  }
  state.counters["sightLinesPerFrame"] =
      static_cast<double>(calls.count(game::Call::sightLine)) / static_cast<double>(kCountedFrames);
}
BENCHMARK(BM_SchoolFrameEveryoneKnowsTheMurderer)->Unit(benchmark::kMicrosecond);

}  // namespace
