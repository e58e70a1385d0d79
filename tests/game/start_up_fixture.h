#pragma once
// A headless game as the application starts it: the real school and its canvas, the game
// manager from the scene, a data folder of this process's own, and the platform settings put
// back afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/io/prefs.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/core/call_log.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/save_data.h"
#include "game/ads/platform_options.h"
#include "game/ads/receiver.h"

namespace game::testing {

inline std::filesystem::path gameAssets() {
#ifdef SCHOOL_ASSET_DIR
  return std::filesystem::path(SCHOOL_ASSET_DIR);
#else
  return std::filesystem::path(SCHOOL_ASSET_DIR);
#endif
}

inline void resetPlatform() {
  PlatformOptions::contentSwitchOpen = true;
  PlatformOptions::iOS = false;
  Receiver::IsShielded = true;
}

struct StartedGame {
  struct Options {
    std::optional<envData> stored = std::nullopt;  // a settings record in the store before the start
    int64_t wallClockMs = 0;         // 0: the engine's default start instant
    bool iOS = false;
    bool switchOpen = true;
  };

  CallLog calls;
  std::filesystem::path dataDir;
  std::unique_ptr<eng::World> world;
  Main* main = nullptr;

  StartedGame() : StartedGame(Options{}) {}
  explicit StartedGame(const Options& o) {
    static int counter = 0;
    game::registerComponents();
    Main::resetAllStatics();
    resetPlatform();
    PlatformOptions::iOS = o.iOS;
    PlatformOptions::contentSwitchOpen = o.switchOpen;
    dataDir = std::filesystem::temp_directory_path() /
              ("school-start-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    makeWorld();
    if (o.wallClockMs) world->time().setWallClockStart(o.wallClockMs);
    if (o.stored) {
      SaveData::attach(world->service<eng::Preferences>());
      SaveData::SetClass("env1", *o.stored);
      SaveData::Save();
    }
    loadGame();
  }
  ~StartedGame() {
    world.reset();
    SaveData::detach();
    Main::resetAllStatics();
    resetPlatform();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
  }

  void makeWorld() {
    eng::WorldDef def;
    def.assetRoot = gameAssets();
    def.dataDir = dataDir;
    world = std::make_unique<eng::World>(def);
  }
  void loadGame() {
    eng::loadScene(*world, gameAssets() / "scenes" / "school.json");
    eng::loadScene(*world, gameAssets() / "ui" / "canvas.json");
    main = world->find("/Main")->getComponent<Main>();
  }
  // Ends the run as the application does (the quit step), keeping the data folder.
  void quit() {
    world.reset();
    SaveData::detach();
    main = nullptr;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step();
  }
  void load() { frames(46); }

  eng::SceneObject* at(const std::string& path) const { return world->findIncludingInactive(path); }

  // The store as the preferences file holds it.
  std::vector<std::string> storedKeys() const {
    eng::Preferences prefs(dataDir / "prefs.json");
    const SaveEntryParse parsed = SaveData::parseEntry(prefs.getString("Save_Data"));
    std::vector<std::string> keys;
    for (const auto& [k, v] : parsed.pairs) keys.push_back(k);
    return keys;
  }
  std::optional<envData> storedEnv() const {
    eng::Preferences prefs(dataDir / "prefs.json");
    const SaveEntryParse parsed = SaveData::parseEntry(prefs.getString("Save_Data"));
    for (const auto& [k, v] : parsed.pairs) {
      envData e;
      if (k == "env1" && readRecord(v, e)) return e;
    }
    return std::nullopt;
  }
};

}  // namespace game::testing
