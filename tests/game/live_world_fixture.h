#pragma once
// A bare world in which characters run their own frames: a game manager past loading and off
// the title menu, a main camera, the store attached, frame time set by each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/animation/animator.h"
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

  using Bone = std::pair<const char*, eng::Vec3>;
  // A new cast member on object o: an animator on the "character" controller, the record tied
  // to the manager and appended to the cast, and the bones named (local positions).
  Character& castMember(eng::SceneObject& o, std::initializer_list<Bone> bones = {
                                                 {"Head", {0.0f, 1.5f, 0.0f}},
                                                 {"Torso", {0.0f, 1.1f, 0.0f}},
                                                 {"RightHand", {0.3f, 1.0f, 0.3f}}}) {
    auto& a = o.addComponent<eng::Animator>();
    a.setController(world.service<eng::Animation>().controller("character"));
    auto& c = o.addComponent<Character>();
    for (const Bone& b : bones) world.createObject(b.first, &o).setLocalPosition(b.second);
    c.main = main;
    Main::appendCharacter(&o, &c);
    c.setUpdateOrder(c.no);
    main->chIndex = Main::castSize();
    return c;
  }
  // A bare cast member's parts bound by hand, as the start-up would bind a real model's: its
  // own frame off (the test runs the steps), its animator and bones, nobody loved, dragged or
  // straddled, no panel, close to the camera.
  static void bindBareBody(Character& c) {
    c.setEnabled(false);
    eng::SceneObject& o = c.object();
    c.anim = o.getComponent<eng::Animator>();
    c.playerHead = o.find("Head");
    c.playerTorso = o.find("Torso");
    c.playerRightHand = o.find("RightHand");
    c.lover = c.LoveMaxNo = c.isDrag2 = c.isStraddle = -1;
    c.informationNo = -1;
    c.distCamera = 1.0f;
  }
  // A new cast member standing at `at`, on an object named after its number.
  Character& castMemberAt(eng::Vec3 at) {
    eng::SceneObject& o = world.createObject("ch" + std::to_string(Main::castSize()));
    o.setPosition(at);
    return castMember(o);
  }
};

}  // namespace game::testing
