#pragma once
// One demonstration scene of assets/scenes loaded into a bare headless world, with held keys,
// axes, mouse buttons and pointer moves fed by the test.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/core/game.h"
#include "game/testscenes/demo_controllers.h"

namespace testscenes::testing {

// What the test holds, read at each poll.
struct HeldInput final : eng::InputSource {
  std::map<std::string, float, std::less<>> axes;
  std::set<std::string, std::less<>> keys;
  std::array<bool, 3> mouse{};
  std::optional<eng::Vec2> pointerTo;  // the mouse moves there at the next poll
  void poll(eng::World&, eng::InputDeviceState& state, std::vector<eng::InputEvent>& events) override {
    state.axes = axes;
    state.keys = keys;
    state.mouseButtons = mouse;
    if (pointerTo) {
      eng::InputEvent e;
      e.kind = eng::InputEvent::Kind::PointerMove;
      e.pointerId = -1;  // the mouse
      e.position = *pointerTo;
      events.push_back(e);
      pointerTo.reset();
    }
  }
};

struct DemoSceneFixture : ::testing::Test {
  static void SetUpTestSuite() { game::registerComponents(); }
  static eng::WorldDef def(uint32_t seed) {
    eng::WorldDef d;
    d.seed = seed;
    d.assetRoot = std::filesystem::path(SCHOOL_ASSET_DIR);
    return d;
  }
  static std::filesystem::path sceneFile(const std::string& name) {
    return std::filesystem::path(SCHOOL_ASSET_DIR) / "scenes" / (name + ".json");
  }

  explicit DemoSceneFixture(uint32_t seed = 7) : world(def(seed)) {
    FollowShip::resetShared();
    auto source = std::make_unique<HeldInput>();
    held = source.get();
    world.service<eng::Input>().setSource(std::move(source));
  }
  ~DemoSceneFixture() override { FollowShip::resetShared(); }

  void load(const std::string& name) { eng::loadScene(world, sceneFile(name)); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }
  eng::SceneObject& at(std::string_view path) const {
    eng::SceneObject* o = world.findIncludingInactive(path);
    if (!o) throw std::runtime_error("no object " + std::string(path));
    return *o;
  }
  template <class T>
  T& on(std::string_view path) const {
    T* c = at(path).getComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + std::string(path));
    return *c;
  }
  // The fields a behaviour lists for the snapshot.
  static nlohmann::ordered_json fieldsOf(const SceneBehaviour& b) {
    nlohmann::ordered_json f = nlohmann::ordered_json::object();
    b.writeFields(f);
    return f;
  }

  eng::LogCapture log;
  eng::World world;
  HeldInput* held = nullptr;
};

}  // namespace testscenes::testing
