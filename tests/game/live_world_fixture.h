#pragma once
// A bare world in which characters run their own frames: a game manager past loading and off
// the title menu, a main camera, the store attached, frame time set by each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "engine/render/camera.h"
#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/save_data.h"

namespace game::testing {

struct LiveWorldFixture : ::testing::Test {
  static void SetUpTestSuite() { registerComponents(); }
  static eng::WorldDef def(uint32_t seed) {
    eng::WorldDef d;
    d.headless = false;  // frame time from setNextFrameTime
    d.seed = seed;
    d.assetRoot = std::filesystem::path(SCHOOL_ASSET_DIR);
    return d;
  }

  CallLog calls;
  eng::LogCapture quiet;
  eng::World world;
  Main* main = nullptr;
  eng::SceneObject* camera = nullptr;

  explicit LiveWorldFixture(uint32_t seed) : world(def(seed)) {
    Main::resetAllStatics();
    Main::resetSceneStatics();
    SaveData::attach(world.service<eng::Preferences>());
    Main::isTopMenu = false;
    main = &world.createObject("Main").addComponent<Main>();
    main->loadComplete = true;
    camera = &world.createObject("Camera");
    camera->setTag("MainCamera");
    camera->addComponent<eng::Camera>();
  }
  ~LiveWorldFixture() override {
    SaveData::detach();
    Main::resetAllStatics();
  }
};

}  // namespace game::testing
