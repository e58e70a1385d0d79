#pragma once
// The whole school started through its own loading, with the navigation mesh built from the
// scene first (cached per process), for tests of routines that walk the real school.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "engine/navigation/navigation.h"
#include "engine/core/world.h"
#include "game/core/main.h"
#include "tests/game/nav_school_fixture.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {

struct LoadedSchoolWithMesh : ::testing::Test {
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(navCacheDir(), ignored);
  }

  void SetUp() override {
    eng::NavBuildDef def;
    def.cacheDir = navCacheDir();
    ASSERT_TRUE(game.world->service<eng::Navigation>().buildFromScene(def).ok());
    game.load();
    ASSERT_TRUE(game.main->loadComplete);
  }

  StartedGame game;
};

}  // namespace game::testing
