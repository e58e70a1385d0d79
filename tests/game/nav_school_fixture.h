#pragma once
// The real school with its navigation mesh built (cached per process), a game manager on
// "/Main" and characters made by hand: a bare object with a Character and a navigation agent,
// appended as the next number. Nothing steps the world unless a test does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/cast_fixture.h"

namespace game::testing {

inline std::filesystem::path navCacheDir() {
  return std::filesystem::temp_directory_path() / ("movement-navcache-" + std::to_string(::getpid()));
}

struct NavSchool : ::testing::Test {
  SchoolWorld school;
  eng::World& world = *school.world;
  eng::Navigation& nav = world.service<eng::Navigation>();

  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(navCacheDir(), ignored);
  }

  NavSchool() {
    eng::NavBuildDef def;
    def.cacheDir = navCacheDir();
    const eng::NavBuildResult built = nav.buildFromScene(def);
    EXPECT_TRUE(built.ok()) << built.message;
  }

  // A character standing at `pos`, with a navigation agent unless told otherwise.
  Character& make(eng::Vec3 pos, int type = 0, bool withAgent = true) {
    eng::SceneObject& o = world.createObject("npc" + std::to_string(Main::castSize()));
    o.setPosition(pos);
    auto& c = o.addComponent<Character>();
    c.type = type;
    c.main = school.main;
    c.no = Main::castSize();
    if (withAgent) c.agent = &o.addComponent<eng::NavMeshAgent>();
    Main::appendCharacter(&o, &c);
    return c;
  }

  // The mesh point under a scene place (within 0.5 m).
  eng::Vec3 floorAt(const std::string& path) {
    const eng::NavHit hit = nav.nearestPoint(school.at(path).position(), 0.5f);
    EXPECT_TRUE(hit.found()) << path;
    return hit.position;
  }
};

}  // namespace game::testing
