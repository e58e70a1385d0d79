// Romance on the loaded school, its own frames running, with the rolls given by each test: the
// player kisses student 5 in front of a class teacher, and confesses to student 6, who accepts
// and follows. They stand by the school's spawn point, on a line along which nothing stands
// between the teacher and the player.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/npc/romance.h"
#include "tests/game/loaded_school_fixture.h"

namespace {

using game::Character;
using game::Main;
using st = Character::st;

constexpr int kPlayer = 2;
constexpr int kTeacher = 48;

class RomanceOnTheSchool : public game::testing::LoadedSchoolWithMesh {
 protected:
  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    if (HasFatalFailure()) return;
    game::npc::romanceDraw = [this](int a, int) {
      if (rolls.empty()) return a;
      const int r = rolls.front();
      rolls.pop_front();
      return r;
    };
    const eng::SceneObject* spawn = game.world->find("/WayPoint/Spawn");
    ASSERT_NE(spawn, nullptr);
    at = spawn->position();
  }
  void TearDown() override { game::npc::romanceDraw = nullptr; }

  // Puts `no` `ahead` m from the spot along the line of the scene, facing along it (`back`: facing
  // the spot).
  Character& put(int no, float ahead, bool back) {
    Character& c = *Main::character(no);
    const eng::Vec3 dir(std::sin(glm::radians(yaw)), 0.0f, std::cos(glm::radians(yaw)));
    c.object().setPosition(at + ahead * dir);
    c.object().setEulerAngles(eng::Vec3(0.0f, back ? yaw + 180.0f : yaw, 0.0f));
    return c;
  }
  // The first of eight directions in which the teacher 4 m away sees the player.
  bool openLine() {
    for (int k = 0; k < 8; ++k) {
      yaw = 45.0f * static_cast<float>(k);
      put(kPlayer, 0.0f, false);
      // The detail level binds a model's bones once it is near the camera.
      put(kTeacher, 4.0f, true);
      game.world->run(5);
      put(kPlayer, 0.0f, false);
      Character& t = put(kTeacher, 4.0f, true);
      if (t.lookable(kPlayer, 10.0f)) return true;
    }
    return false;
  }
  void runFor(float seconds) { game.world->run(static_cast<int>(std::lround(seconds * 60.0f))); }

  std::deque<int> rolls;
  eng::Vec3 at{0.0f};
  float yaw = 0.0f;
};

TEST_F(RomanceOnTheSchool, AKissSeenByATeacherSendsHerAfterThePlayer) {
  ASSERT_TRUE(openLine());
  Character& player = put(kPlayer, 0.0f, false);
  Character& partner = put(5, 0.6f, true);
  Character& teacher = put(kTeacher, 4.0f, true);
  ASSERT_TRUE(player.anim);
  ASSERT_NE(teacher.state, st::gotoCapture);
  rolls = {12, 20};
  player.start(player.kiss(5));

  EXPECT_EQ(teacher.state, st::gotoCapture);
  EXPECT_EQ(teacher.murderNo, kPlayer);
  EXPECT_EQ(teacher.goalNo, kPlayer);
  EXPECT_EQ(teacher.routine.name(), "stateGotoCapture");
  EXPECT_TRUE(player.anim->currentState().isName("Kiss"));
  EXPECT_TRUE(partner.freeze);
  const float partnerOpinion = partner.reputation[kPlayer];
  const float playerOpinion = player.reputation[5];
  runFor(3.6f / Main::speed4 + 1.6f / Main::speed4);
  EXPECT_FALSE(partner.freeze);
  EXPECT_FALSE(player.freeze);
  EXPECT_FLOAT_EQ(player.reputation[5], playerOpinion + 6.0f);
  EXPECT_FLOAT_EQ(partner.reputation[kPlayer], partnerOpinion + 10.0f);
  EXPECT_TRUE(rolls.empty());
}

TEST_F(RomanceOnTheSchool, AnAcceptedConfessionHasTheNewLoverFollowThePlayer) {
  ASSERT_TRUE(openLine());
  Character& player = put(kPlayer, 0.0f, false);
  Character& partner = put(6, 0.6f, true);
  player.reputation[6] = 80.0f;
  partner.reputation[kPlayer] = 100.0f;
  rolls = {2499};
  player.start(player.LoveYou(6));
  runFor(4.2f);
  EXPECT_EQ(partner.lover, kPlayer);
  EXPECT_EQ(player.lover, 6);
  EXPECT_FALSE(partner.freeze);
  EXPECT_EQ(partner.state, st::FollowMe);
  EXPECT_EQ(partner.goalNo, kPlayer);
  EXPECT_NE(Main::character(kTeacher)->state, st::gotoCapture) << "a confession is no offence";
}

}  // namespace
