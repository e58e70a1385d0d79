// The morning on the loaded school: the first 07:00 phase, the walk to the shoe lockers and the
// seats at the fastest speed, and a lesson from its start to its end with the clock moved on
// between them, so the run stays a few game minutes long.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation.h"
#include "game/character/character.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"
#include "game/world/chair.h"
#include "tests/game/loaded_school_fixture.h"

namespace {

using game::Character;
using game::Main;
using st = Character::st;

bool schoolPerson(const Character& c) { return c.type <= 39 && !c.isDead && !c.isExit; }

// Doors stand at local zero, unturned, whenever nobody is changing shoes at them.
void expectDoorsClosedButForChangers(eng::World& w) {
  for (int locker = 0; locker <= 8; ++locker) {
    for (int d = 1; d <= 8; ++d) {
      const std::string path =
          "/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker (" + std::to_string(locker) + ")/door" + std::to_string(d);
      const eng::SceneObject* door = w.find(path);
      ASSERT_NE(door, nullptr) << path;
      if (door->localPosition() == eng::Vec3(0.0f)) continue;
      bool changer = false;
      for (int no = 0; no < Main::castSize(); ++no)
        if (const Character* c = Main::character(no); c && c->no % 8 + 1 == d && c->state == st::gotoGate) changer = true;
      EXPECT_TRUE(changer) << path << " is open with nobody at it";
    }
  }
}

class MorningOnTheSchool : public game::testing::LoadedSchoolWithMesh {
 protected:
  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    if (HasFatalFailure()) return;
    // No zombie arrives: the morning is watched without anyone dodging, fleeing or fighting one.
    game.main->noZombie = true;
  }
  void TearDown() override { Main::speed4 = 1.0f; }

  // Frames until `done` holds, at most `cap`; true when it held.
  template <class Done>
  bool runUntil(Done done, int cap) {
    for (int i = 0; i < cap; ++i) {
      if (done()) return true;
      game.world->step();
    }
    return done();
  }
  // The clock just before `seconds`, so the next phase row fires within a few frames.
  void clockTo(float seconds) { game.main->datetime = seconds - 2.0f; }

};

TEST_F(MorningOnTheSchool, TheFirstMorningSendsEverySchoolPersonToTheShoeLockers) {
  game.frames(108 - 46);
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    if (!c || no == Main::playerNo) continue;
    SCOPED_TRACE(no);
    if (!schoolPerson(*c)) {
      // The extras keep their own states: the crowd and the police in free time, the maids at
      // the cafe, the zombie its own.
      EXPECT_NE(c->state, st::gotoGate);
      continue;
    }
    if (c->state == st::actToilet) {
      EXPECT_EQ(c->sex, 0);
      EXPECT_GE(c->urine + 1.0f, 80.0f);
      continue;
    }
    // A student on its way from the flats may meet the hour's zombie and flee.
    if (c->state == st::escape2 && c->type == 0) continue;
    EXPECT_EQ(c->state, st::gotoGate);
    EXPECT_EQ(c->routine.name(), "stateGotoGate");
  }
  for (int no = Main::TeacherStartNo; no <= Main::TeacherStartNo + 8; ++no) {
    SCOPED_TRACE(no);
    EXPECT_EQ(Main::character(no)->state, st::gotoGate);
  }
}

TEST_F(MorningOnTheSchool, AtTheFastestSpeedTheSchoolChangesShoesAndTakesItsSeatsForTheLesson) {
  Main::speed4 = 7.0f;
  // Nobody needs the toilet this morning: a visit sends its student back through free time,
  // which takes it to the class room even on a day of physical education.
  const auto noneNeedsTheToilet = [] {
    for (int no = 0; no < Main::castSize(); ++no)
      if (Character* c = Main::character(no)) c->urine = 0.0f;
  };
  noneNeedsTheToilet();
  // The arrival: shoes, doors and bags.
  ASSERT_TRUE(runUntil([&] { return game.main->datetime >= game::clockTime(7, 12); }, 2000));
  int changed = 0, bagsOnDesks = 0;
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    if (!c || !schoolPerson(*c) || no == Main::playerNo) continue;
    SCOPED_TRACE(no);
    if (c->state == st::gotoSchool || c->state == st::freetime) {
      if (c->type != 2 && c->state == st::gotoSchool) {
        EXPECT_EQ(c->shoes, 1);
      }
      changed += c->shoes;
    }
    if (c->type != 0 || !c->myBag) continue;
    const eng::SceneObject* bag = c->myBag.get();
    if (bag->parent() != c->myDesk.get()) continue;
    ++bagsOnDesks;
    EXPECT_EQ(c->shoes, 1);
    EXPECT_FALSE(c->holdItem2);
    EXPECT_EQ(c->isItemHave2, -1);
    EXPECT_LT(glm::length(bag->localPosition() - eng::Vec3(0.39f, 0.055f, 0.0018f)), 1e-4f);
  }
  EXPECT_GT(changed, 10);
  EXPECT_GT(bagsOnDesks, 5);
  expectDoorsClosedButForChangers(*game.world);

  // The lesson: teachers open it, students sit at their own chairs.
  noneNeedsTheToilet();
  clockTo(game::clockTime(8, 0));
  std::vector<int> classes;  // without physical education
  const auto seated = [&] {
    classes.clear();
    bool all = true;
    for (int cls = 1; cls <= Main::classMax; ++cls) {
      bool pe = false;
      for (int no = (cls - 1) * 8; no < cls * 8; ++no) pe = pe || Main::character(no)->taikuNo != 0;
      if (pe) continue;
      classes.push_back(cls);
      all = all && Main::startStudy[static_cast<size_t>(cls - 1)];
      for (int no = (cls - 1) * 8; no < cls * 8; ++no) {
        const Character* c = Main::character(no);
        if (no == Main::playerNo || !schoolPerson(*c) || c->hungry >= 80.0f) continue;
        all = all && c->isSitdown && c->state == st::gotoClassRoom && !c->routine.alive();
      }
    }
    return all && !classes.empty();
  };
  const bool allSeated = runUntil(seated, 3000);
  EXPECT_TRUE(allSeated);
  std::map<int, int> holders;  // student -> chairs it holds
  game.world->forEachObject([&](eng::SceneObject& o) {
    if (const game::chair* ch = o.getComponent<game::chair>(); ch && ch->reserveNo >= 0) ++holders[ch->reserveNo];
  });
  std::map<int, float> marks;
  for (int cls : classes) {
    SCOPED_TRACE("class " + std::to_string(cls));
    const Character* teacher = Main::character(Main::TeacherStartNo + cls - 1);
    EXPECT_EQ(teacher->state, st::gotoClassRoom);
    EXPECT_EQ(teacher->routine.name(), "stateGotoClassRoom");
    for (int no = (cls - 1) * 8; no < cls * 8; ++no) {
      const Character* c = Main::character(no);
      // A hungry student may sit at a lunch seat of the shop instead.
      if (no == Main::playerNo || !schoolPerson(*c) || !c->isSitdown || c->state != st::gotoClassRoom) continue;
      SCOPED_TRACE(no);
      EXPECT_EQ(holders[no], 1);
      ASSERT_TRUE(c->lastSittingChair);
      EXPECT_EQ(c->lastSittingChair->reserveNo, no);
      // The chair of its own seat.
      EXPECT_TRUE(Main::studentChair[static_cast<size_t>(no)]->isChildOf(c->lastSittingChair->object()));
      marks[no] = c->inteli;
    }
  }
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    // The player keeps to its own control, whatever its class does.
    if (c && no != Main::playerNo && c->taikuNo != 0) {
      // A student stopped for a talk on the way goes back to the state the talk saved.
      const int s = c->isCommunicate && c->state == st::talking && c->stackPoint > 0
                        ? c->stateStack[static_cast<size_t>(c->stackPoint - 1)].state
                        : c->state;
      EXPECT_TRUE(s == st::gotoLocker || s == st::toTennisClub || s == st::toSwimmingClub || s == st::toKarateClub ||
                  s == st::toBaskeClub)
          << no << " in " << c->state << ", back to " << s;
    }
  }

  // The end of the lesson: marks at the seat, and everybody out of the class room.
  clockTo(game::clockTime(8, 30));
  ASSERT_TRUE(runUntil([&] { return game.main->datetime >= game::clockTime(8, 30); }, 60));
  game.world->step();
  ASSERT_FALSE(marks.empty());
  for (const auto& [no, before] : marks) {
    SCOPED_TRACE(no);
    const Character* c = Main::character(no);
    EXPECT_FLOAT_EQ(c->inteli, before + 5.0f) << "state " << c->state << ", "
        << glm::length(c->object().position() - Main::studentChair[static_cast<size_t>(no)]->position()) << " m from the seat";
    EXPECT_NE(c->state, st::gotoClassRoom);
  }
}

}  // namespace
