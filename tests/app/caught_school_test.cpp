// The whole school started as the application starts it: the player hurts a student in front of a
// teacher, the teacher catches the player, the run's watcher reports the game lost, and an A press
// on the caught screen loads the school anew.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/run.h"
#include "engine/animation/animator.h"
#include "engine/input/input.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/snapshot.h"
#include "tests/game/loaded_school_fixture.h"
#include "tests/game/pad_buttons.h"

namespace game::testing {
namespace {

using eng::Vec3;

struct CaughtSchool : LoadedSchoolWithMesh {
  std::ostringstream out;
  app::GameOverLines lines{out};
  PadSource* pad = nullptr;

  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    auto source = std::make_unique<PadSource>();
    pad = source.get();
    game.world->service<eng::Input>().setSource(std::move(source));
    ASSERT_TRUE(lines.look(Main::current()));
    game.main->onButtonClick(1, 12);
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      game.frames(1);
      lines.look(Main::current());
    }
  }
  // Runs until `done` or `limit` frames.
  template <class Done>
  void until(Done done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) frames(1);
  }
};

TEST_F(CaughtSchool, AStudentHurtInFrontOfATeacherGetsThePlayerCaughtAndAPressStartsAgain) {
  Character* player = Main::character(Main::playerNo);
  // A student and a class teacher who are out and about, not at home.
  const auto present = [](int type) -> Character* {
    for (int n = 0; n < Main::castSize(); ++n)
      if (Character* c = Main::character(n); c && n != Main::playerNo && c->type == type && !c->isExit && !c->isDead)
        return c;
    return nullptr;
  };
  Character* student = present(0);
  Character* teacher = present(1);
  ASSERT_TRUE(player && student && teacher);
  // The nurse's room: the player at one bed, the teacher at the other, facing it.
  eng::Navigation& nav = game.world->service<eng::Navigation>();
  const eng::NavHit here = nav.nearestPoint(game.at("/WayPoint/nurse3")->position(), 1.0f);
  const eng::NavHit there = nav.nearestPoint(game.at("/WayPoint/nurse2")->position(), 1.0f);
  ASSERT_TRUE(here.found() && there.found());
  game.main->warp(player, here.position);
  student->object().setPosition(here.position + Vec3(-0.8f, 0.0f, 0.0f));
  teacher->object().setPosition(there.position);
  teacher->object().setEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
  frames(1);

  // The player's kick lands on the student's torso (after the cool-down of any bump on the way
  // to its new place).
  student->timer3 = -1.0f;
  player->timer4 = 1.5f;  // the kick's own pause, through which the murder mark lasts
  const Vec3 torso = student->playerTorso ? student->playerTorso->position() : student->object().position();
  student->getDamage2(Main::playerNo, "Torso", torso, Vec3(0.0f, 0.0f, 1.0f), 2.0f, 5.0f);
  ASSERT_TRUE(player->nowMurder);
  until([] { return Main::isGameOver; }, 60 * 30);
  ASSERT_TRUE(Main::isGameOver) << "teacher in state " << teacher->state << ", " << teacher->getDistance(Main::playerNo)
                                << " m from the player";
  frames(2);
  EXPECT_EQ(teacher->state, Character::st::gotoCapture);
  EXPECT_TRUE(player->anim->getBool("APPREHENDED"));
  const std::string snapshot = snapshotText(*game.world, SnapshotOptions{});
  EXPECT_NE(snapshot.find("你被逮捕了"), std::string::npos) << "the caught text in the snapshot's texts";
  EXPECT_NE(out.str().find("game over: caught at day 1 "), std::string::npos) << out.str();

  // The watcher follows the player's fate as it changes: dead, then won back, then caught again.
  player->isDead = true;
  frames(1);
  EXPECT_NE(out.str().find("game over: dead at day 1 "), std::string::npos) << out.str();
  player->isDead = false;
  Main::isGameOver = false;
  frames(1);
  EXPECT_NE(out.str().find("game won back at day 1 "), std::string::npos) << out.str();
  Main::isGameOver = true;
  frames(1);

  pad->buttons = {kA};
  frames(1);
  pad->buttons.clear();
  frames(1);
  const auto reloaded = [&] { return out.str().find("school loaded again at day 1 ") != std::string::npos; };
  until([&] { return reloaded() && Main::current() && Main::current()->loadComplete; }, 200);
  ASSERT_TRUE(reloaded()) << out.str();
  ASSERT_NE(Main::current(), nullptr);
  EXPECT_TRUE(Main::current()->loadComplete);
  EXPECT_FALSE(Main::isGameOver);
  EXPECT_TRUE(Main::isTopMenu);
}

}  // namespace
}  // namespace game::testing
