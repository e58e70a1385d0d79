// The initial set-up of the whole cast on the real school: kinds, looks, names and colours,
// clubs and leaders, money and needs, start places, class-room seats and desks, bags and fish;
// and the seat and class of a number.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"
#include "game/world/one_room.h"
#include "tests/game/cast_fixture.h"

namespace {

using game::Character;
using game::Main;

// Seats are numbered eight to a room: i / 8 is the room and i % 8 the chair, and index 0 of either
// has no number in its name. So seat 8 is "/School/ClassRoom (1)/Chair", seat 9 is
// "/School/ClassRoom (1)/Chair (1)" and seat 47 is "/School/ClassRoom (5)/Chair (7)".
std::string chairPath(int i) {
  const int k = i % 8, r = i / 8;
  return "/School/" + (r == 0 ? std::string("ClassRoom") : "ClassRoom (" + std::to_string(r) + ")") + "/" +
         (k == 0 ? std::string("Chair") : "Chair (" + std::to_string(k) + ")");
}

// Compares the straight-line distance, so eps bounds the whole offset and not each axis by itself.
bool near(eng::Vec3 a, eng::Vec3 b, float eps = 1e-3f) { return glm::length(a - b) <= eps; }

// One loaded cast shared by the read-only checks of this suite.
class LoadedCast : public testing::Test {
 protected:
  // Runs once for the suite. The seat poses have to be read before loadAll: afterwards each seat
  // hangs under a chair without a parent, and the paths of chairPath would no longer lead to it.
  static void SetUpTestSuite() {
    school = new game::testing::SchoolWorld();  // NOLINT: suite-lifetime fixture
    // Where the seats were before the set-up moved them under their chairs.
    for (int i = 0; i < 48; ++i) {
      // at() throws on a missing path, so a scene without one of the 48 seats stops here with the
      // path in the message.
      const eng::SceneObject& seat = school->at(chairPath(i));
      seatPose[i] = {seat.position(), seat.rotation()};
    }
    // The default arguments matter to the counts below: two characters of type 45 make 48 students
    // + 6 teachers + 3 single staff + 2 + 2 + 2 extras = 63.
    school->loadAll();
  }
  // The destructor drops the world first and then resets the statics of Main, which the loads of
  // the second suite need, because the cast lists are static and not held by the world.
  static void TearDownTestSuite() {
    delete school;  // NOLINT
    school = nullptr;
  }
  // Throws instead of returning null, so a gap in the cast ends the test with the number that is
  // missing.
  static Character& c(int no) {
    Character* p = Main::character(no);
    if (!p) throw std::runtime_error("no character " + std::to_string(no));
    return *p;
  }
  // Dereferences without a check, so it is for numbers below the cast size only.
  static eng::SceneObject& o(int no) { return *Main::characterObject(no); }

  // One world for all tests of the suite: a test that changes something in it has to put it back,
  // as the seat test does with the bindings of its asker.
  static inline game::testing::SchoolWorld* school = nullptr;
  struct Pose {
    eng::Vec3 position;
    eng::Quat rotation;
  };
  // Indexed by student number, the same index as Main::studentChair.
  static inline Pose seatPose[48];
};

TEST_F(LoadedCast, KindsByNumber) {
  // Both counts are asserted, not just expected, because the loops of this suite run up to 62 and
  // use every character in between.
  ASSERT_EQ(school->main->chIndex, 63);
  ASSERT_EQ(Main::castSize(), 63);
  for (int no = 0; no < 63; ++no) {
    // The order of creation fixes the number, and with it the type: type 0 stands for the students
    // 0 to 47, and the branches follow the calls of spawnCast after that. The last branch can be
    // open-ended because 59 and 60 are taken before it.
    int type = 0;
    if (no >= 48 && no <= 53) type = 1;
    else if (no == 54) type = 2;
    else if (no == 55) type = 3;
    else if (no == 56) type = 4;
    else if (no == 57) type = 40;
    else if (no == 58) type = 41;
    else if (no == 59 || no == 60) type = 47;
    else if (no >= 61) type = 45;
    EXPECT_EQ(c(no).type, type) << no;
    EXPECT_EQ(c(no).sex, Main::isMaleStudentNo(no) ? 1 : 0) << no;
    EXPECT_EQ(c(no).no, no);
  }
  EXPECT_EQ(Main::shopperNo, 54);
  EXPECT_EQ(Main::nurseNo, 56);
}

TEST_F(LoadedCast, LooksFollowTheRules) {
  // The three arrays run in parallel: entry k describes student males[k]. For k = 2 that is
  // student 22 with megane 0 and clubNo 3.
  const int maleMegane[] = {1, 0, 0, 0, 2, 1, 1, 0};
  const int maleClub[] = {2, 0, 3, 0, 0, 2, 0, 0};
  const int males[] = {7, 14, 22, 30, 34, 36, 40, 45};
  for (int k = 0; k < 8; ++k) {
    const Character& m = c(males[k]);
    EXPECT_EQ(m.hairNo, 0) << males[k];
    EXPECT_EQ(m.cosNo, 0) << males[k];
    EXPECT_EQ(m.megane, maleMegane[k]) << males[k];
    EXPECT_EQ(m.clubNo, maleClub[k]) << males[k];
    // Heights are drawn, so only their range is checked here; that the draw repeats from load to
    // load is the business of the second suite.
    EXPECT_GE(m.height, 1.0f);
    EXPECT_LE(m.height, 1.05f);
    ASSERT_TRUE(m.skinRender) << males[k];
  }
  // Student 3 has a look of its own, height and scale included, so the values are exact and not
  // ranges.
  const Character& three = c(3);
  EXPECT_EQ(three.hairNo, 4);
  EXPECT_TRUE(three.rev);
  EXPECT_EQ(three.megane, 0);
  EXPECT_EQ(three.cosNo, 10);
  EXPECT_EQ(three.clubNo, 0);
  EXPECT_EQ(three.height, 1.0f);
  EXPECT_EQ(o(3).localScale(), eng::Vec3(1.0f));

  for (int no : {9, 32, 43}) EXPECT_EQ(c(no).hairNo, 15) << no;
  for (int no : {11, 16}) EXPECT_EQ(c(no).hairNo, 16) << no;
  const std::pair<int, int> uniforms[] = {{5, 19}, {23, 16}, {21, 14}, {6, 13}, {8, 10}, {9, 1}, {1, 14}, {0, 10}};
  for (auto [no, cos] : uniforms) EXPECT_EQ(c(no).cosNo, cos) << no;

  for (int no = 0; no < 48; ++no) {
    const Character& s = c(no);
    // The player is dressed from the settings, and the boys follow other rules: student 22 is in
    // club 3 with megane 0, which the check for club 3 below would reject.
    if (no == 2 || s.sex == 1) continue;
    EXPECT_NE(s.hairNo, 6) << no;
    // clubNo is read after the offices were given out, so students 4, 23, 28, 33 and 43 carry a
    // number from 100 up and fall under neither club check.
    if (s.clubNo == 3) {
      EXPECT_EQ(s.megane, 1) << no;
    }
    if (s.clubNo == 4) {
      EXPECT_EQ(s.megane, 0) << no;
    }
    EXPECT_GE(s.height, 0.95f) << no;
    EXPECT_LE(s.height, 1.05f) << no;
    // The height is applied as an even scale on all three axes, so a height of 0.97 gives (0.97,
    // 0.97, 0.97).
    EXPECT_EQ(o(no).localScale(), eng::Vec3(s.height)) << no;
    ASSERT_TRUE(s.skinRender) << no;
  }
  // The six teachers and number 54 share one look; only megane varies, between 1 and 2.
  for (int no = 48; no <= 54; ++no) {
    EXPECT_EQ(c(no).hairNo, 2);
    EXPECT_EQ(c(no).cosNo, 2);
    EXPECT_GE(c(no).megane, 1);
    EXPECT_LE(c(no).megane, 2);
    EXPECT_EQ(o(no).localScale(), eng::Vec3(1.05f));
  }
  EXPECT_EQ(c(56).cosNo, 12);
  for (int no : {57, 58}) {
    EXPECT_EQ(c(no).cosNo, 7);
    EXPECT_GE(c(no).hairNo, 2);
    EXPECT_LE(c(no).hairNo, 6);
  }
}

TEST_F(LoadedCast, FixedNamesAndColours) {
  // Ends before 59: the names and colours of the types 47 and 45 are not held against the tables.
  // Both tables keep two entries per number, so character 10 reads entries 20 and 21.
  for (int no = 0; no < 59; ++no) {
    if (no == 2) continue;
    const Character& s = c(no);
    EXPECT_EQ(s.fname, game::tables::nameNo[2 * no]) << no;
    // The second name entry is compared for sex 0 only.
    if (s.sex == 0) {
      EXPECT_EQ(s.lname, game::tables::nameNo[2 * no + 1]) << no;
    }
    EXPECT_EQ(s.hairColor, game::tables::hairEyeColor[2 * no]) << no;
    EXPECT_EQ(s.eyeColor, game::tables::hairEyeColor[2 * no + 1]) << no;
  }
  // The player is dressed from the settings record.
  const auto& e = school->main->env1;
  // The player was dressed in sceneStart, before the rest of the cast existed. Equality here also
  // shows that the later passes over the whole cast left the player's look alone.
  const Character& p = c(2);
  EXPECT_EQ(p.hairNo, e.hairNo);
  EXPECT_EQ(p.cosNo, e.cosNo);
  EXPECT_EQ(p.clubNo, e.clubNo);
  EXPECT_EQ(p.hairColor, e.hairColor);
  EXPECT_EQ(p.height, 1.0f);
}

TEST_F(LoadedCast, ClubOfficesAndLeaders) {
  // An office replaces the club number, and two students may hold the same one, as 33 and 4 do
  // with 110.
  const std::pair<int, int> offices[] = {{43, 100}, {28, 101}, {23, 102}, {33, 110}, {4, 110}};
  for (auto [no, club] : offices) {
    EXPECT_EQ(c(no).clubNo, club) << no;
    EXPECT_TRUE(c(no).isArmBand) << no;
  }
  const auto& leaders = school->main->leaders;
  EXPECT_EQ(leaders[0], -1);
  for (int k = 6; k < 10; ++k) EXPECT_EQ(leaders[static_cast<size_t>(k)], -1);
  // The search for a leader starts at start[club - 1] and takes the lowest number in the club.
  // Club 3 starts at 20 and student 22 is in it, so its leader is 20, 21 or 22, and a member below
  // 20 is passed over.
  const int start[] = {10, 3, 20, 20, 10};
  for (int club = 1; club <= 5; ++club) {
    int expected = -1;
    // The final club numbers give the same answer as the set-up saw, because setClubLeaders runs
    // after setClubOffices: an office holder has already left the club and cannot lead it.
    for (int k = start[club - 1]; k < Main::castSize(); ++k)
      if (c(k).clubNo == club) {
        expected = k;
        break;
      }
    EXPECT_EQ(leaders[static_cast<size_t>(club)], expected) << club;
    if (expected >= 0) {
      EXPECT_TRUE(c(expected).isArmBand) << club;
    }
  }
}

TEST_F(LoadedCast, MoneyNeedsAndHitPoints) {
  for (int no = 0; no < 63; ++no) {
    // The default of 1000 covers the students and also 57 and 58. Number 55 is tested first
    // because it lies between the staff numbers that get 2000.
    int money = 1000;
    if (no == 55) money = 4000;
    else if ((no >= 48 && no <= 54) || no == 56) money = 2000;
    else if (no >= 59) money = 500;
    EXPECT_EQ(c(no).money, money) << no;
    float lo = 50.0f, hi = 100.0f;
    if (no == 55 || no == 56) lo = 100.0f;
    // Overrides both bounds; for 55 and 56 only the lower one moves, so those two must have
    // exactly 100.
    if (no >= 61) lo = 100.0f, hi = 200.0f;
    EXPECT_GE(c(no).hp, lo) << no;
    EXPECT_LE(c(no).hp, hi) << no;
    // Everyone starts with full hit points, whatever was drawn.
    EXPECT_EQ(c(no).hpMax, c(no).hp) << no;
  }
  EXPECT_EQ(c(15).urine, 85.0f);
  EXPECT_EQ(c(16).hungry, 85.0f);
  EXPECT_EQ(c(55).hungry, 10.0f);
  EXPECT_EQ(c(56).urine, 10.0f);
}

TEST_F(LoadedCast, StartPlaces) {
  const auto& points = school->main->points;
  // points follows the order of the children of "/Points", so reordering them in the scene moves
  // these starts.
  EXPECT_TRUE(near(o(0).position(), points[9]->position()));
  EXPECT_TRUE(near(o(1).position(), points[11]->position()));
  EXPECT_TRUE(near(o(3).position(), points[16]->position()));
  for (int no = 4; no <= 7; ++no)
    EXPECT_TRUE(near(o(no).position(), school->at("/OneRooms/OneRoomM" + std::to_string(no) + "/home").position())) << no;
  // Scattered by 4 around one of the two spawn points, along x and z only.
  const eng::Vec3 a = school->at("/WayPoint/Spawn").position(), b = school->at("/WayPoint/Spawn2").position();
  // d bounds x and z separately, so the area is a square: an offset of 4 on both axes passes
  // although it is about 5.7 away. The height must match exactly, since the scatter leaves y
  // alone.
  auto within = [](eng::Vec3 p, eng::Vec3 q, float d) {
    return std::abs(p.x - q.x) <= d && std::abs(p.z - q.z) <= d && p.y == q.y;
  };
  for (int no : {8, 12, 14, 47, 48, 53, 54})
    EXPECT_TRUE(within(o(no).position(), a, 4.0f) || within(o(no).position(), b, 4.0f)) << no;
  // Unlike the students and teachers, these two are tied to the first spawn point alone.
  for (int no : {55, 56}) EXPECT_TRUE(within(o(no).position(), a, 4.0f)) << no;
  for (int no : {57, 58}) EXPECT_TRUE(within(o(no).position(), school->at("/WayPoint/mob3").position(), 0.5f)) << no;
  for (int no : {59, 60, 61, 62}) EXPECT_TRUE(near(o(no).position(), points[23]->position())) << no;
}

TEST_F(LoadedCast, SeatsChairsAndDesks) {
  // Asserted first because the loop indexes the list up to 47.
  ASSERT_EQ(Main::studentChair.size(), 48u);
  for (int i = 0; i < 48; ++i) {
    eng::SceneObject* seat = Main::studentChair[static_cast<size_t>(i)].get();
    ASSERT_NE(seat, nullptr) << i;
    // Despite its name, getMyDesk answers with the seat and not with the desk object.
    EXPECT_EQ(school->main->getMyDesk(i), seat);
    const Character& s = c(i);
    ASSERT_TRUE(s.myChair) << i;
    ASSERT_TRUE(s.myDesk) << i;
    EXPECT_EQ(s.myChair->name(), "Chair");
    EXPECT_EQ(s.myDesk->name(), "desk02");
    EXPECT_EQ(seat->parent(), s.myChair.get()) << i;
    // Chair and desk have no parent, so the local scale of 5 checked below is also their world
    // scale.
    EXPECT_EQ(s.myChair->parent(), nullptr);
    EXPECT_EQ(s.myDesk->parent(), nullptr);
    EXPECT_EQ(s.myChair->localScale(), eng::Vec3(5.0f));
    EXPECT_EQ(s.myDesk->localScale(), eng::Vec3(5.0f));
    // The seat kept its place; chair and desk stand where its own axes put them.
    EXPECT_TRUE(near(seat->position(), seatPose[i].position)) << i;
    // Measured in the seat's own space, so one offset holds for rooms turned any way: the chair is
    // 1.4 behind the seat, the desk 0.5 behind and slightly raised.
    EXPECT_TRUE(near(seat->inverseTransformPoint(s.myChair->position()), {0.0f, 0.0f, -1.4f})) << i;
    EXPECT_TRUE(near(seat->inverseTransformPoint(s.myDesk->position()), {0.0f, 0.02f, -0.5f})) << i;
    // q and -q are the same rotation, so the absolute dot product is compared with 1. The upper
    // bound catches a quaternion that is not of unit length.
    EXPECT_LT(std::abs(glm::dot(s.myChair->rotation(), seatPose[i].rotation)), 1.0f + 1e-4f);
    EXPECT_GT(std::abs(glm::dot(s.myChair->rotation(), seatPose[i].rotation)), 1.0f - 1e-4f) << i;
  }
  for (int room = 0; room < 6; ++room) {
    eng::SceneObject* t = school->main->getMyDesk(48 + room);
    ASSERT_NE(t, nullptr) << room;
    EXPECT_EQ(t->name(), "Teacher");
    // A teacher's desk stays a child of the "Teacher" place, so its local position is what is
    // fixed, unlike the students' desks.
    eng::SceneObject* desk = t->find("desk01");
    ASSERT_NE(desk, nullptr) << room;
    EXPECT_TRUE(near(desk->localPosition(), {0.32f, 0.0f, 2.22f}));
    EXPECT_EQ(desk->localScale(), eng::Vec3(5.0f));
  }
}

TEST_F(LoadedCast, BagsAndFish) {
  int bags = 0;
  for (int no = 0; no < 63; ++no) {
    const Character& s = c(no);
    // The player is of type 0 too but gets no bag, which is why 48 students give 47 bags.
    if (s.type != 0 || no == 2) {
      EXPECT_FALSE(s.myBag) << no;
      continue;
    }
    ++bags;
    EXPECT_EQ(s.isItemHave2, 14) << no;
    ASSERT_TRUE(s.myBag) << no;
    EXPECT_EQ(s.holdItem2, s.myBag) << no;
    EXPECT_EQ(s.myBag->name(), "bag");
  }
  EXPECT_EQ(bags, 47);
  int tuna = 0, shark = 0;
  school->world->forEachObject([&](eng::SceneObject& f) {
    const eng::Vec3 p = f.position();
    // Both kinds share one area in x and z and differ in depth, so the height bands are checked by
    // name below.
    if (f.name() == "Tuna" || f.name() == "Shark") {
      EXPECT_GE(p.x, -200.0f);
      EXPECT_LE(p.x, 50.0f);
      EXPECT_GE(p.z, -478.0f);
      EXPECT_LE(p.z, -267.0f);
    }
    if (f.name() == "Tuna") {
      ++tuna;
      EXPECT_GE(p.y, -2.5f);
      EXPECT_LE(p.y, -1.2f);
    } else if (f.name() == "Shark") {
      ++shark;
      EXPECT_GE(p.y, -1.3f);
      EXPECT_LE(p.y, -0.9f);
    }
  });
  EXPECT_EQ(tuna, 6);
  EXPECT_EQ(shark, 3);
}

TEST_F(LoadedCast, SeatsOfStaffAndClasses) {
  const Main& m = *school->main;
  const std::pair<int, const char*> desks[] = {
      {48, "/School/ClassRoom/Teacher"},     {50, "/School/ClassRoom (2)/Teacher"},
      {53, "/School/ClassRoom (5)/Teacher"}, {54, "/School/shopChair"},
      {55, "/School/TeacherRoom/Chair (6)"}, {56, "/WayPoint/nurse"},
  };
  // Compares addresses: the answer has to be the scene object itself, not one of the same name.
  for (auto [no, path] : desks) EXPECT_EQ(m.getMyDesk(no), &school->at(path)) << no;
  // A character asks through its own bindings for the principal's and the nurse's places.
  Character& asker = c(10);
  EXPECT_EQ(asker.getMyDesk(54), &school->at("/School/shopChair"));
  EXPECT_EQ(asker.getMyDesk(51), &school->at("/School/ClassRoom (3)/Teacher"));
  EXPECT_EQ(asker.getMyDesk(12), Main::studentChair[12].get());
  EXPECT_EQ(asker.getMyDesk(62), nullptr);
  // The character is shared by the suite, so its two bindings are kept and restored after the
  // check.
  const auto keptDesk = asker.principalDesk;
  const auto keptNurse = asker.nurse;
  // For 55 and 56 the answer comes from the asker's own fields, so they are filled before asking.
  asker.principalDesk = &school->at("/School/TeacherRoom/Chair (6)");
  asker.nurse = &school->at("/WayPoint/nurse");
  EXPECT_EQ(asker.getMyDesk(55), &school->at("/School/TeacherRoom/Chair (6)"));
  EXPECT_EQ(asker.getMyDesk(56), &school->at("/WayPoint/nurse"));
  asker.principalDesk = keptDesk;
  asker.nurse = keptNurse;
  // Numbers past the students' list have no seat.
  for (int no : {57, 59, 61, 62, 100, -1}) EXPECT_EQ(m.getMyDesk(no), nullptr) << no;
  // Eight numbers to a class, counted from 1: 7 gives 1, 8 gives 2, 47 gives 6. Teachers 48 to 53
  // count from 1 again, and the numbers after them checked here stay at 6.
  const std::pair<int, int> classes[] = {{0, 1}, {7, 1}, {8, 2}, {47, 6}, {48, 1}, {53, 6}, {54, 6}, {60, 6}};
  for (auto [no, cls] : classes) EXPECT_EQ(Main::getMyClassNo(no), cls) << no;
}

// Loads of their own, one or two per test.
class CastLoads : public testing::Test {};

TEST_F(CastLoads, TheCastIsTheSameInEveryGameAndTheFishAreNot) {
  // Holds plain values only, because the world they come from is destroyed when the load returns.
  struct Snapshot {
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<eng::Vec3> fish;
  };
  // One world at a time: the cast lists are static, so each load has to be read out and torn down
  // before the next one starts.
  auto load = [](uint32_t millis) {
    game::testing::SchoolWorld s;
    s.loadAll(2, millis);
    Snapshot out;
    for (int no = 0; no < Main::castSize(); ++no) {
      const Character& k = *Main::character(no);
      out.ints.insert(out.ints.end(), {k.type, k.sex, k.lname, k.fname, k.hairNo, k.rev ? 1 : 0, k.megane, k.cosNo,
                                       k.clubNo, k.money, k.hairColor, k.eyeColor});
      const eng::Vec3 p = Main::characterObject(no)->position();
      out.floats.insert(out.floats.end(), {k.height, k.hungry, k.urine, k.hp, p.x, p.y, p.z});
    }
    // The positions are gathered in the order of the walk over the world, so equal vectors mean
    // the same fish in the same places.
    s.world->forEachObject([&](eng::SceneObject& f) {
      if (f.name() == "Tuna" || f.name() == "Shark") out.fish.push_back(f.position());
    });
    return out;
  };
  // Two loads with one clock value show that a load repeats; the third, with another value, shows
  // what depends on the clock.
  const Snapshot a = load(123), b = load(123), other = load(777);
  EXPECT_EQ(a.ints, b.ints);
  EXPECT_EQ(a.floats, b.floats);
  EXPECT_EQ(a.fish, b.fish);
  EXPECT_EQ(a.ints, other.ints);
  // Exact float equality is meant. setStartNeeds runs after the re-seed, so this also shows that
  // the needs and hit points do not change with the clock.
  EXPECT_EQ(a.floats, other.floats);
  EXPECT_NE(a.fish, other.fish);
}

TEST_F(CastLoads, AMissingClassRoomChairLeavesOnlyThatStudentWithoutASeat) {
  game::testing::SchoolWorld s;
  s.sceneStart();
  s.spawnCast(0);
  // Seat 9 is looked up by its path, so a new name is enough to make it missing. It has to happen
  // before setupCastPass gathers the seats.
  s.at(chairPath(9)).setName("Gone");
  // Must exist before the set-up runs, or the message would go by unseen.
  eng::LogCapture log;
  s.main->setCharaStatus();
  s.main->setupCastPass();
  EXPECT_TRUE(log.contains("studentChairAdd failed"));
  // The list keeps an empty entry for 9 instead of closing the gap; otherwise every later student
  // would move one seat forward.
  ASSERT_EQ(Main::studentChair.size(), 48u);
  EXPECT_FALSE(Main::studentChair[9]);
  EXPECT_EQ(s.main->getMyDesk(9), nullptr);
  EXPECT_FALSE(Main::character(9)->myChair);
  // The two neighbours and the last student: a shift by one would show at 10 and at 47.
  for (int i : {8, 10, 47}) {
    ASSERT_TRUE(Main::studentChair[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(Main::studentChair[static_cast<size_t>(i)]->parent(), Main::character(i)->myChair.get()) << i;
  }
  // The later students still sit at their own seats: the one of 10 is chair 2 of room 1.
  EXPECT_EQ(Main::studentChair[10]->name(), "Chair (2)");
}

}  // namespace
