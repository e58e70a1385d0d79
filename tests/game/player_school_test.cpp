// The player walking in the loaded school from a script, as `school run --script` drives it: the
// pad's left stick and a finger dragged on the left half move the player at the speed of the
// stick along the camera, with the footstep loop of that speed, and the status line follows the
// player's values on the 0.3 s tick.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/loaded_school_fixture.h"

namespace game::testing {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct PlayerInSchool : LoadedSchoolWithMesh {
  Character* player = nullptr;

  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    game.main->onButtonClick(1, 1);
    player = Main::character(Main::playerNo);
    ASSERT_NE(player, nullptr);
  }
  eng::World& world() { return *game.world; }
  void script(const std::string& text) {
    world().service<eng::Input>().setSource(std::make_unique<eng::ScriptedInput>(text, "walk"));
  }
  // Runs to frame `n` of the world.
  void toFrame(uint64_t n) {
    while (world().time().frameCount() < n) world().step();
  }
  // The player's move in the next frame, and the camera's right as the player's step reads it.
  struct Move {
    eng::Vec3 delta;
    eng::Vec3 cameraRight;
  };
  Move nextFrame() {
    const eng::Vec3 from = player->object().position();
    const eng::SceneObject* cam = player->cameraTransform.get();
    const eng::Vec3 right = cam ? cam->right() : eng::Vec3(0.0f);
    world().step();
    return {player->object().position() - from, right};
  }
};

TEST_F(PlayerInSchool, TheStickAndAFingerWalkThePlayerAlongTheCamera) {
  script(
      "@200 axis Horizontal 1\n"
      "@240 axis Horizontal 0.5\n"
      "@280 axis Horizontal 0\n"
      "@320 press 0 200 300\n"
      "@322 drag 0 250 300\n"
      "@324 drag 0 300 300\n");
  struct Check {
    const char* label;
    uint64_t frame;
    float speed;
    int footStep;
  } checks[] = {
      {"full stick", 210, 3.0f, 2},
      {"half stick", 250, 0.75f, 1},
      {"released", 290, 0.0f, 0},
      {"finger dragged 100 px right", 334, 3.0f, 2},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.label);
    toFrame(c.frame);
    const Move m = nextFrame();
    EXPECT_NEAR(player->speed, c.speed, 1e-4f);
    EXPECT_EQ(Main::footStep, c.footStep);
    const eng::Vec3 flat(m.delta.x, 0.0f, m.delta.z);
    EXPECT_NEAR(glm::length(flat), c.speed * 1.5f * kDt, 2e-3f);
    if (c.speed > 0.0f) {
      EXPECT_GT(glm::dot(glm::normalize(flat), m.cameraRight), 0.999f) << "along the camera's right";
    }
  }
}

TEST_F(PlayerInSchool, StatusLineFollowsThePlayerOnTheTick) {
  script("");
  toFrame(100);
  const eng::Text* line = player->StatusText2.get();
  ASSERT_NE(line, nullptr);
  // Frames until the line starts with `head`, holding hp at `hp` meanwhile; 0 when it never does.
  const auto framesUntil = [&](float hp, const std::string& head) {
    for (int n = 1; n <= 40; ++n) {
      player->hp = hp;
      world().step();
      if (line->text().starts_with(head)) return n;
    }
    return 0;
  };
  ASSERT_GT(framesUntil(55.25f, "HP:55.3 "), 0) << line->text();
  // The next value waits for the next tick: 0.3 s later, not before.
  const int frames = framesUntil(60.0f, "HP:60.0 ");
  EXPECT_GE(frames, 18);
  EXPECT_LE(frames, 19);
  char evaluation[32];
  std::snprintf(evaluation, sizeof evaluation, "%.1f", static_cast<double>(player->AVGEval));
  EXPECT_EQ(line->text(), std::string("HP:60.0 $:10.0 声誉:") + evaluation);
}

}  // namespace
}  // namespace game::testing
