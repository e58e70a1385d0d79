// The default school as the benchmarks load it: the scene and the canvas in a world whose data
// folder is a fresh one under the temp directory (removed with the fixture), optionally its
// navigation mesh, then the loading frames. What a benchmark does with the loaded school (the
// hour, the zombies, the menu) stays in the benchmark.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace bench {

inline std::filesystem::path assets() {
#ifdef SCHOOL_ASSET_DIR
  return std::filesystem::path(SCHOOL_ASSET_DIR);
#else
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
#endif
}

// A data folder of its own, <temp>/<prefix><pid>, made empty and removed with the object.
class DataFolder {
 public:
  explicit DataFolder(const std::string& prefix)
      : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
  }
  ~DataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Called with the new world before anything is loaded into it: its hooks run before those of
// the services the scene brings.
using BeforeLoad = std::function<void(eng::World&)>;

// A world storing into `data` with the school scene and the canvas loaded, no frame run yet.
inline std::unique_ptr<eng::World> schoolWorld(const std::filesystem::path& data, const BeforeLoad& beforeLoad = {}) {
  eng::WorldDef def;
  def.assetRoot = assets();
  def.dataDir = data;
  auto world = std::make_unique<eng::World>(def);
  if (beforeLoad) beforeLoad(*world);
  eng::loadScene(*world, assets() / "scenes" / "school.json");
  eng::loadScene(*world, assets() / "ui" / "canvas.json");
  return world;
}

// The school past its loading frames (46, and the first frame of the loop, which starts the day
// and brings a zombie); the world lives as long as the fixture. With `navigation` the mesh is
// built from the scene (or read from the cache) as `school run` does, so paths can be planned;
// without it every path is empty. ok() tells whether the loading finished with the whole cast.
class LoadedSchool {
 public:
  explicit LoadedSchool(const std::string& dataPrefix, bool navigation = false, const BeforeLoad& beforeLoad = {})
      : data_(dataPrefix) {
    eng::setLogThreshold(eng::LogLevel::Error);
    game::registerComponents();
    game::Main::resetAllStatics();
    world_ = schoolWorld(data_.path(), beforeLoad);
    if (navigation && !world_->service<eng::Navigation>().buildFromScene().ok()) return;
    main_ = world_->find("/Main")->getComponent<game::Main>();
    world_->run(47);
    ok_ = main_->loadComplete && game::Main::castSize() >= 63;
  }
  ~LoadedSchool() {
    world_.reset();
    game::Main::resetAllStatics();
  }
  LoadedSchool(const LoadedSchool&) = delete;
  LoadedSchool& operator=(const LoadedSchool&) = delete;

  bool ok() const { return ok_; }
  eng::World& world() { return *world_; }
  const eng::World& world() const { return *world_; }
  game::Main& main() { return *main_; }

 private:
  DataFolder data_;  // outlives the world, which stores into it
  std::unique_ptr<eng::World> world_;
  game::Main* main_ = nullptr;
  bool ok_ = false;
};

}  // namespace bench
