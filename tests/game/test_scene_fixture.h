#pragma once
// A world on one of the test scenes (assets/scenes/NAME.json) with its navigation mesh, fed by
// input the test holds: axes, pad buttons, keys and mouse buttons, read at each poll.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/navigation/navigation.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace game::testing {

struct HeldInput final : eng::InputSource {
  std::map<std::string, float, std::less<>> axes;
  std::set<std::string, std::less<>> buttons;
  std::set<std::string, std::less<>> keys;
  std::array<bool, 3> mouse{};
  void poll(eng::World&, eng::InputDeviceState& state, std::vector<eng::InputEvent>&) override {
    state.axes = axes;
    state.buttons = buttons;
    state.keys = keys;
    state.mouseButtons = mouse;
  }
};

struct TestSceneFixture : ::testing::Test {
  static void SetUpTestSuite() {
    static const bool registered = [] {
      registerComponents();
      return true;
    }();
    (void)registered;
  }
  static eng::WorldDef def(uint32_t seed) {
    eng::WorldDef d;
    d.seed = seed;
    d.assetRoot = std::filesystem::path(SCHOOL_ASSET_DIR);
    return d;
  }

  eng::LogCapture log;
  eng::World world;
  HeldInput* input = nullptr;

  explicit TestSceneFixture(uint32_t seed = 1) : world(def(seed)) {
    Main::resetAllStatics();
    auto source = std::make_unique<HeldInput>();
    input = source.get();
    world.service<eng::Input>().setSource(std::move(source));
  }
  ~TestSceneFixture() override { Main::resetAllStatics(); }

  // Loads the scene and builds its navigation mesh, as `school run --scene NAME` does.
  void load(const std::string& scene) {
    eng::loadScene(world, std::filesystem::path(SCHOOL_ASSET_DIR) / "scenes" / (scene + ".json"));
    world.service<eng::Navigation>().buildFromScene();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }
  // Down for one frame, then up.
  void pressButton(const std::string& name) {
    input->buttons.insert(name);
    world.step();
    input->buttons.erase(name);
    world.step();
  }
  void pressKey(const std::string& name) {
    input->keys.insert(name);
    world.step();
    input->keys.erase(name);
    world.step();
  }
  eng::SceneObject& object(const std::string& path) {
    eng::SceneObject* o = world.findIncludingInactive(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  template <class T>
  T& component(const std::string& path) {
    T* c = object(path).getComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
};

}  // namespace game::testing
