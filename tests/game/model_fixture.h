#pragma once
// A headless world with the real assets, a game manager on "/Main" and characters made from the
// real model resources, the way spawning makes them: the template copied, a Character added to
// its root, the type, sex and model written, and the record appended as the next number.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/material.h"
#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace game::testing {

inline std::filesystem::path assetRoot() {
  return std::filesystem::path(SCHOOL_ASSET_DIR);
}

struct ModelFixture : ::testing::Test {
  static void SetUpTestSuite() { registerComponents(); }

  CallLog calls;
  eng::World world{[] {
    eng::WorldDef def;
    def.assetRoot = assetRoot();
    return def;
  }()};
  Main* main = nullptr;

  ModelFixture() {
    Main::resetAllStatics();
    Main::resetSceneStatics();
    main = &world.createObject("Main").addComponent<Main>();
  }
  ~ModelFixture() override { Main::resetAllStatics(); }

  // A character from `resource` ("" for a bare object), appended as the next number.
  Character& make(std::string_view resource, int type, int sex = 0, int model = 0) {
    eng::SceneObject* o = resource.empty() ? &world.createObject("npc")
                                           : world.resources().instantiate(resource);
    if (!o) throw std::runtime_error("resource '" + std::string(resource) + "' does not build");
    auto& c = o->addComponent<Character>();
    c.type = type;
    c.sex = sex;
    c.model = model;
    c.main = main;
    Main::appendCharacter(o, &c);
    main->chIndex = Main::castSize();
    return c;
  }
  // Bare characters up to number `count` - 1, so the next one made gets number `count`.
  void fillTo(int count) {
    while (Main::castSize() < count) make("", 0);
  }
  // The four arm-band materials the manager's table holds in the game.
  void addArmBands() {
    for (int i = 0; i < 4; ++i) {
      eng::MaterialDef d;
      d.name = "armBand" + std::to_string(i);
      main->armBands.push_back(std::make_shared<eng::Material>(d));
    }
  }
  // A school character of number >= 10 with its start-up done, as loading leaves it.
  Character& npc(std::string_view resource, int type, int sex = 0, int model = 0) {
    fillTo(std::max(10, Main::castSize()));
    Character& c = make(resource, type, sex, model);
    c.onStart();
    return c;
  }
};

}  // namespace game::testing
