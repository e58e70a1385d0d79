#pragma once
// A small world for the camera behaviours: a game manager on "/Main" past loading and off the
// title menu, the pivot "Target", a main camera and a hand-made cast of three whose player (2)
// has a "Head" 1.6 m above its root. The characters' own frames are off, so only the tests move
// them; a test pad feeds the input service its axes and the gyroscope.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace game::testing {

// Pad axes and a gyroscope attitude that tests set between frames.
struct TestPad : eng::InputSource {
  std::map<std::string, float, std::less<>> axes;
  eng::Quat gyro{1.0f, 0.0f, 0.0f, 0.0f};
  void poll(eng::World&, eng::InputDeviceState& state, std::vector<eng::InputEvent>&) override {
    state.axes = axes;
    state.gyroAttitude = gyro;
  }
};

struct CameraRig {
  eng::LogCapture log;
  eng::World world;
  Main* main = nullptr;
  eng::SceneObject* pivot = nullptr;   // "Target"
  eng::SceneObject* camera = nullptr;  // "Main Camera"
  TestPad* pad = nullptr;

  explicit CameraRig(bool withMain = true) {
    registerComponents();
    log.silence(true);
    Main::resetAllStatics();
    Main::resetSceneStatics();
    Main::isTopMenu = false;
    if (withMain) {
      main = &world.createObject("Main").addComponent<Main>();
      main->loadComplete = true;
    }
    pivot = &world.createObject("Target");
    camera = &world.createObject("Main Camera");
    camera->setTag("MainCamera");
    camera->addComponent<eng::Camera>();
    auto source = std::make_unique<TestPad>();
    pad = source.get();
    world.service<eng::Input>().setSource(std::move(source));
  }
  // The world of a fixture scene (tests/fixtures/scenes) holding "Target" and "Main Camera", and
  // perhaps "Main".
  explicit CameraRig(const std::filesystem::path& sceneFile) {
    registerComponents();
    log.silence(true);
    Main::resetAllStatics();
    Main::resetSceneStatics();
    Main::isTopMenu = false;
    eng::loadScene(world, sceneFile);
    if (eng::SceneObject* m = world.find("/Main")) main = m->getComponent<Main>();
    pivot = world.find("/Target");
    camera = world.find("/Main Camera");
    auto source = std::make_unique<TestPad>();
    pad = source.get();
    world.service<eng::Input>().setSource(std::move(source));
  }
  ~CameraRig() { Main::resetAllStatics(); }

  // Appends a character with its frame off; `head` false leaves it without a "Head".
  Character& person(eng::Vec3 at, bool head = true) {
    auto& o = world.createObject("ch" + std::to_string(Main::castSize()));
    o.setPosition(at);
    auto& c = o.addComponent<Character>();
    c.setEnabled(false);
    if (head) {
      auto& h = world.createObject("Head", &o);
      h.setLocalPosition(eng::Vec3(0.0f, 1.6f, 0.0f));
      c.playerHead = &h;
    }
    Main::appendCharacter(&o, &c);
    return c;
  }
  void cast(eng::Vec3 playerAt, bool playerHead = true) {
    person(eng::Vec3(30.0f, 0.0f, 30.0f));
    person(eng::Vec3(-30.0f, 0.0f, 30.0f));
    person(playerAt, playerHead);
  }
  Character& player() { return *Main::character(Main::playerNo); }
  eng::SceneObject& playerObject() { return *Main::characterObject(Main::playerNo); }

  // A solid box on the first layer (or `layer`), no body, turned by `yaw` degrees.
  eng::SceneObject& wall(eng::Vec3 at, eng::Vec3 size, int layer = 0, bool trigger = false, float yaw = 0.0f) {
    auto& o = world.createObject("Wall");
    o.setPositionAndRotation(at, eng::euler(0.0f, yaw, 0.0f));
    o.setLayer(layer);
    auto& box = o.addComponent<eng::BoxCollider>();
    box.setSize(size);
    box.setTrigger(trigger);
    return o;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }
  float dt() const { return world.time().deltaTime(); }
};

}  // namespace game::testing
