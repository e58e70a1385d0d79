// The loaded school at the fastest speed with club time forced and the clock held at 14:35: the
// club members dressed by their lockers play at their gathering points, the karate members stay
// near theirs, and the game club takes seat 10 first, then 31 to 36.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"
#include "tests/game/loaded_school_fixture.h"

namespace {

using game::Character;
using game::Main;
using st = Character::st;

class ClubsOnTheSchool : public game::testing::LoadedSchoolWithMesh {
 protected:
  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    if (HasFatalFailure()) return;
    Main::speed4 = 7.0f;
  }
  void TearDown() override { Main::speed4 = 1.0f; }

  // Frames with the clock held at 14:35, `each` after every one.
  template <class Each>
  void step(int frames, Each each) {
    for (int i = 0; i < frames; ++i) {
      game.main->datetime = game::clockTime(14, 35);
      game.world->step();
      each();
    }
  }
};

TEST_F(ClubsOnTheSchool, MembersPlayAtTheirPointsAndTheGameClubFillsItsSeatsInOrder) {
  const eng::SceneObject* karate = game.world->find("/WayPoint/karate");
  const eng::SceneObject* ball = game.world->find("/ball");
  ASSERT_TRUE(karate && ball);
  const eng::Vec3 ballStart = ball->position();
  game.main->ClubTime();

  constexpr int kGameSeats[] = {10, 31, 32, 33, 34, 35, 36};
  std::set<int> everClaimed;
  bool inOrder = true;
  // A member practises around its own gathering point, which lies up to 1.5 m off the karate
  // point (the walk's bias); its steps go up to about 2 m from there, and a push out of another's
  // personal space up to 2 m more.
  constexpr float kKarateReach = 6.5f;  // m
  int karateFar = 0, karateNear = 0;
  std::set<int> arrivedKarate;
  step(3000, [&] {
    // A seat is claimed only while every seat before it is held or was held in this run.
    for (int i = 0; i < 7; ++i) {
      const int holder = Main::FreeSeats[kGameSeats[i]];
      if (holder < 0) continue;
      const Character* c = Main::character(holder);
      EXPECT_TRUE(c && (c->clubNo == 3 || c->state != st::toGameClub)) << holder;
      if (!everClaimed.count(kGameSeats[i])) {
        for (int j = 0; j < i; ++j) inOrder = inOrder && everClaimed.count(kGameSeats[j]) == 1;
        everClaimed.insert(kGameSeats[i]);
      }
    }
    for (int no = 0; no < Main::castSize(); ++no) {
      const Character* c = Main::character(no);
      if (!c || c->state != st::toKarateClub || c->isDead) continue;
      const float d = glm::distance(c->object().position(), karate->position());
      if (d < 2.0f) arrivedKarate.insert(no);
      if (!arrivedKarate.count(no)) continue;
      (d <= kKarateReach ? karateNear : karateFar)++;
    }
  });
  EXPECT_TRUE(inOrder);
  EXPECT_TRUE(everClaimed.count(10));
  EXPECT_GE(everClaimed.size(), 2u) << "the club has more than one member";
  EXPECT_FALSE(arrivedKarate.empty());
  EXPECT_GT(karateNear, 0);
  EXPECT_EQ(karateFar, 0);
  EXPECT_GT(glm::distance(ball->position(), ballStart), 0.5f) << "the tennis ball was played";
}

}  // namespace
