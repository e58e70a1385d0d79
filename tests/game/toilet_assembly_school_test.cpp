// The loaded school at the fastest speed, with the clock held in the morning after the 07:00
// phase so no later phase cuts in: student 15, whose bladder is nearly full after loading, visits
// the toilet; the assembly and the physical measurement forced on the school: the line-up in the
// gym, the principal's script and the dismissal; the girls measured one at a time, and a girl
// killed at the height station does not stall the queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"
#include "tests/game/loaded_school_fixture.h"

namespace {

using game::Character;
using game::Main;
using st = Character::st;

bool present(const Character& c) { return !c.isDead && !c.isExit; }

// What the balloon shows now.
std::string balloonOf(const Character& c) { return c.fukidasi ? c.fukidasi->text() : c.preTalkText; }

class ToiletAndAssemblyOnTheSchool : public game::testing::LoadedSchoolWithMesh {
 protected:
  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    if (HasFatalFailure()) return;
    Main::speed4 = 7.0f;
    Main::English = true;
    // The 07:00 phase first, so it does not come after the forced period.
    ASSERT_TRUE(step([&] { return game.main->timeSchedule == 1.0f; }, 200));
    // The zombie of the hour goes at once: the police would leave the school to fight it.
    for (int no = 0; no < Main::castSize(); ++no) {
      Character* c = Main::character(no);
      if (!c || c->type < 50) continue;
      c->stopAll();
      c->isExit = true;
    }
  }
  void TearDown() override {
    Main::speed4 = 1.0f;
    Main::English = false;
  }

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

TEST_F(ToiletAndAssemblyOnTheSchool, StudentFifteenTakesTheFirstPlaceAndLeavesItRelieved) {
  Character& girl = *Main::character(15);
  ASSERT_EQ(girl.sex, 0);
  ASSERT_GE(girl.urine, 80.0f);
  ASSERT_TRUE(step([&] { return girl.state == st::actToilet; }, 60));
  bool held = false;
  ASSERT_TRUE(step([&] {
    held = held || Main::Toilet01 == 15;
    return held && Main::Toilet01 == -1;
  }, 1500));
  EXPECT_NE(girl.state, st::actToilet);
  EXPECT_LT(girl.urine, 5.0f);
  EXPECT_NE(Main::Toilet02, 15);
}

TEST_F(ToiletAndAssemblyOnTheSchool, TheAssemblyLinesUpTheSchoolRunsTheScriptAndDismissesEverybody) {
  game.main->AllSchoolMeetings();
  const eng::SceneObject* gym0 = game.world->find("/WayPoint/Gym0");
  const eng::SceneObject* gym1 = game.world->find("/WayPoint/Gym1");
  const eng::SceneObject* gym2 = game.world->find("/WayPoint/Gym2");
  ASSERT_TRUE(gym0 && gym1 && gym2);
  const int principal = Main::TeacherStartNo + Main::classMax + 1;
  const int mc = principal - 2;
  std::map<int, int> extras;  // type 40 and above: their states before
  for (int no = 0; no < Main::castSize(); ++no)
    if (const Character* c = Main::character(no); c && c->type >= 40) extras[no] = c->state;

  // The script in order, as the principal and the master of ceremonies say it; he may begin
  // before the last student is in place.
  const std::vector<std::string_view> script = {
      "开始全校集会。", "校长先生有话要说。", "大家好!", "没精神呀，再来一次！", "大家好！", "好!",
      "（来自校长的话语）", "我要说的就这些了", "到此结束全校集会。", "全体行礼!", "解散！"};
  std::vector<std::string> heard;
  std::string last[2];
  const auto listen = [&] {
    const int who[2] = {principal, mc};
    for (int i = 0; i < 2; ++i) {
      const std::string now = balloonOf(*Main::character(who[i]));
      if (now == last[i]) continue;
      last[i] = now;
      if (std::find(script.begin(), script.end(), now) != script.end()) heard.push_back(now);
    }
    return Main::character(principal)->state != st::allSchoolMeetings;
  };
  // Everybody who took part stands at its place, with the place's facing.
  const auto lined = [&] {
    listen();
    for (int no = 0; no < Main::castSize(); ++no) {
      const Character* c = Main::character(no);
      if (!c || !present(*c) || c->state != st::allSchoolMeetings || no == principal) continue;
      if (c->routine.alive()) return false;
    }
    return true;
  };
  ASSERT_TRUE(step(lined, 2500));
  int standing = 0;
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    if (!c || !present(*c) || c->state != st::allSchoolMeetings || no == principal) continue;
    SCOPED_TRACE(no);
    const eng::SceneObject* row = c->type == 0 ? gym1 : gym2;
    const eng::Vec3 want = c->type == 0 ? gym1->position() + eng::Vec3(-1.5f * static_cast<float>(no % 8), 0.0f,
                                                                          1.2f * static_cast<float>(no / 8))
                                        : gym2->position() + eng::Vec3(0.0f, 0.0f, 0.5f * static_cast<float>(no % 10));
    EXPECT_LT(glm::length(c->object().position() - want), 1e-4f);
    EXPECT_GT(std::abs(glm::dot(c->object().rotation(), row->rotation())), 1.0f - 1e-5f);
    ++standing;
  }
  EXPECT_GT(standing, 30);

  ASSERT_TRUE(step(listen, 2500));
  ASSERT_EQ(heard.size(), script.size());
  for (size_t i = 0; i < script.size(); ++i) EXPECT_EQ(heard[i], script[i]) << i;
  // He spoke from his place, and his own free time has not moved him yet.
  EXPECT_LT(glm::length(Main::character(principal)->object().position() - gym0->position()), 1e-4f);

  // The frame of the dismissal: every school person in free time with no talk for 20 s.
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    if (!c) continue;
    SCOPED_TRACE(no);
    if (c->type >= 40) {
      // The hour's zombie stands by the cafe: a maid may be dodging it just now.
      if (c->state != st::escape2) {
        EXPECT_EQ(c->state, extras[no]);
      }
      continue;
    }
    EXPECT_EQ(c->timer2, 20.0f);
    const bool busy = c->state == st::escape || c->state == st::gotoAccident || c->state == st::gotoCapture;
    if (no == Main::playerNo || !present(*c) || busy) continue;
    // Free time's first step sends a hungry few with money straight on to the cafe.
    if (c->state == st::cafe) {
      EXPECT_GE(c->money, 150);
      continue;
    }
    EXPECT_EQ(c->state, st::freetime);
  }
}

TEST_F(ToiletAndAssemblyOnTheSchool, TheGirlsAreMeasuredOneAtATimeAndAGirlKilledAtTheHeightStationDoesNotStallTheQueue) {
  game.main->physicalMeasure();
  const eng::SceneObject* heightStation = game.world->find("/WayPoint/nurse2");
  ASSERT_TRUE(heightStation);
  std::vector<int> measured;  // the holders of the height station in turn
  int killed = -1;
  std::vector<std::string> readings;
  std::string lastReading;
  const auto queue = [&] {
    EXPECT_FALSE(Main::mesure1 >= 0 && Main::mesure2 >= 0 && Main::mesure1 != Main::mesure2)
        << Main::mesure1 << " and " << Main::mesure2 << " at the stations";
    if (Main::mesure1 >= 0 && (measured.empty() || measured.back() != Main::mesure1)) measured.push_back(Main::mesure1);
    if (const Character* nurse = Main::character(Main::nurseNo)) {
      const std::string now = balloonOf(*nurse);
      if (now != lastReading && (now.rfind("身高", 0) == 0 || now.rfind("体重", 0) == 0)) readings.push_back(now);
      lastReading = now;
    }
    // The second girl dies as she stands at the height station.
    if (killed < 0 && measured.size() == 2) {
      Character* girl = Main::character(measured[1]);
      if (girl->isGoal && glm::length(girl->object().position() - heightStation->position()) < 1e-3f) {
        killed = girl->no;
        girl->kill(girl->object().forward(), 10.0f, 0.0f);
      }
    }
    return measured.size() >= 3;
  };
  ASSERT_TRUE(step(queue, 4000)) << measured.size() << " girls at the height station";
  ASSERT_GE(killed, 0);
  EXPECT_NE(measured[2], killed);
  for (int no : measured) {
    const Character* girl = Main::character(no);
    EXPECT_EQ(girl->sex, 0);
    EXPECT_EQ(girl->type, 0);
  }
  // The first girl's height and weight were read before the second stepped up.
  ASSERT_GE(readings.size(), 2u);
  EXPECT_EQ(readings[0].rfind("身高", 0), 0u);
  EXPECT_EQ(readings[1].rfind("体重", 0), 0u);
}

}  // namespace
