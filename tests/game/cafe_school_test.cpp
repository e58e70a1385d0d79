// The cafe on the loaded school at the fastest speed, the clock held in the morning after the
// 07:00 phase: three students sent straight into the cafe (their hunger rule's roll left out)
// beside its two maids walk the real mesh through the whole protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>
#include <set>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"
#include "game/world/chair.h"
#include "tests/game/loaded_school_fixture.h"

namespace {

using game::Character;
using game::Main;
using st = Character::st;

constexpr int kMaid = 59, kMaid2 = 60;
constexpr std::array<int, 3> kCustomers{20, 29, 37};

class CafeOnTheSchool : public game::testing::LoadedSchoolWithMesh {
 protected:
  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    if (HasFatalFailure()) return;
    Main::speed4 = 7.0f;
    // No zombie arrives: one standing by the cafe would keep the maids dodging it.
    game.main->noZombie = true;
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
  int chairHeldBy(int no) const {
    int k = 0;
    for (const eng::Ref<eng::SceneObject>& seat : game.main->CafeChair) {
      const game::chair* c = seat ? seat->getComponent<game::chair>() : nullptr;
      if (c && c->reserveNo == no) return k;
      ++k;
    }
    return -1;
  }
};

TEST_F(CafeOnTheSchool, TwoMaidsServeThreeCustomersEachOnceAndEveryonePaysEatsAndLeaves) {
  for (int no : {kMaid, kMaid2}) {
    ASSERT_EQ(Main::character(no)->type, Character::NaokoType);
    ASSERT_EQ(Main::character(no)->state, st::cafeMaid);
  }
  const int maidsBefore = Main::character(kMaid)->money + Main::character(kMaid2)->money;
  const eng::SceneObject* cafe = game.world->find("/WayPoint/Cafe");
  ASSERT_NE(cafe, nullptr);
  int k = 0;
  for (int no : kCustomers) {
    Character& c = *Main::character(no);
    c.object().setPosition(cafe->position() + eng::Vec3(static_cast<float>(k++) - 1.0f, 0.0f, 0.0f));
    c.money = 1000;
    c.hungry = 60.0f;
    c.urine = 0.0f;  // no toilet call in the middle of the meal
    c.newGoal0(st::cafe, nullptr);
    ASSERT_EQ(c.state, st::cafe);
  }

  std::array<std::set<int>, 3> servers;  // the maids each customer's order named
  std::array<bool, 3> paid{}, done{};
  std::array<int, 3> seat{-1, -1, -1};
  // Every payment at a table, whoever the customer: each one is a dish a maid handed over.
  std::vector<int> lastState(static_cast<size_t>(Main::castSize()), 0);
  int payments = 0;
  const bool finished = step([&] {
    lastState.resize(std::max(lastState.size(), static_cast<size_t>(Main::castSize())), 0);
    for (int no = 0; no < Main::castSize(); ++no) {
      const Character* c = Main::character(no);
      const int now = c ? c->cafeState : 0;
      if (now == 3 && lastState[static_cast<size_t>(no)] != 3 && no != Main::playerNo) ++payments;
      lastState[static_cast<size_t>(no)] = now;
    }
    for (size_t i = 0; i < kCustomers.size(); ++i) {
      const Character& c = *Main::character(kCustomers[i]);
      if (c.cafeTargeted >= 0) servers[i].insert(c.cafeTargeted);
      if (c.cafeState >= 1 && seat[i] < 0) seat[i] = chairHeldBy(c.no);
      paid[i] = paid[i] || c.cafeState == 3;
      done[i] = done[i] || (paid[i] && c.state != st::cafe);
    }
    return done[0] && done[1] && done[2];
  }, 12000);
  ASSERT_TRUE(finished) << "visits ended: " << done[0] << done[1] << done[2];

  std::set<int> chairs;
  for (size_t i = 0; i < kCustomers.size(); ++i) {
    SCOPED_TRACE(kCustomers[i]);
    const Character& c = *Main::character(kCustomers[i]);
    EXPECT_EQ(servers[i].size(), 1u) << "one maid per order";
    EXPECT_EQ(c.money, 850);
    EXPECT_LT(c.hungry, 15.0f) << "the meal took 50";
    EXPECT_FALSE(c.holdItem);
    EXPECT_EQ(chairHeldBy(c.no), -1) << "freed when the visit ended";
    chairs.insert(seat[i]);
  }
  EXPECT_EQ(chairs.size(), 3u) << "three chairs, one each";
  EXPECT_GE(payments, 3);
  EXPECT_EQ(Main::character(kMaid)->money + Main::character(kMaid2)->money, maidsBefore + 30 * payments);
  for (int no : {kMaid, kMaid2}) {
    EXPECT_EQ(Main::character(no)->state, st::cafeMaid);
    EXPECT_FALSE(Main::character(no)->holdItem);
  }
}

}  // namespace
