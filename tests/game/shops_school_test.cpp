// The school shop on the loaded school at the fastest speed, with the clock held in the morning
// after the 07:00 phase so no later phase cuts in: a student sent to the shop walks to the counter,
// pays the clerk, takes a food of the school's own models into its hand and sits down to eat it at
// a lunch seat.
#include <gtest/gtest.h>

#include <string>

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

class ShopOnTheSchool : public game::testing::LoadedSchoolWithMesh {
 protected:
  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    if (HasFatalFailure()) return;
    Main::speed4 = 7.0f;
    ASSERT_TRUE(step([&] { return game.main->timeSchedule == 1.0f; }, 200));
  }
  void TearDown() override { Main::speed4 = 1.0f; }

  // Frames with the clock held at 07:05 until `done` holds, at most `cap`; true when it held.
  template <class Done>
  bool step(Done done, int cap) {
    for (int i = 0; i < cap; ++i) {
      if (done()) return true;
      game.main->datetime = game::clockTime(7, 5);
      game.world->step();
    }
    return done();
  }
};

TEST_F(ShopOnTheSchool, AStudentPaysTheClerkAndSitsDownToEatAtALunchSeat) {
  Character& clerk = *Main::character(Main::shopperNo);
  ASSERT_EQ(clerk.type, 2);
  Character& c = *Main::character(20);
  ASSERT_EQ(c.type, 0);
  c.money = 140;  // too little for the cafe: the counter it is
  c.hungry = 60.0f;
  c.urine = 0.0f;
  const int clerkMoney = clerk.money;
  eng::SceneObject* counter = game.world->find("/School/shop2");
  ASSERT_NE(counter, nullptr);
  c.newGoal0(st::gotoShop, counter);
  ASSERT_EQ(c.state, st::gotoShop);

  ASSERT_TRUE(step([&] { return c.money == 20; }, 3000)) << "state " << c.state;
  EXPECT_EQ(clerk.money, clerkMoney + 120);
  const eng::SceneObject* food = c.holdItem.get();
  ASSERT_NE(food, nullptr);
  EXPECT_TRUE(Character::isFoods(food)) << food->name();
  EXPECT_EQ(food->parent(), c.playerRightHand.get());
  const eng::SceneObject* seat = c.goal.get();
  ASSERT_NE(seat, nullptr);

  ASSERT_TRUE(step([&] { return c.isSitdown || c.state != st::gotoShop; }, 3000));
  EXPECT_EQ(c.state, st::gotoShop);
  EXPECT_TRUE(c.isSitdown);
  EXPECT_LT(eng::distance(c.object().position(), seat->position()), 0.01f);
  EXPECT_GE(c.hungry, 60.0f) << "the meal comes after the thanks";
}

}  // namespace
