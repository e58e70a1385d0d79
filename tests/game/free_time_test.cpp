// Free time and the seat model on a hand-built cast whose own frames are off: the walks end when a
// test says so (isGoal), and only the routines and their waits run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/world/chair.h"
#include "tests/game/game_fixture.h"

namespace {

using game::Character;
using game::Main;
using st = Character::st;

// runFor and secondsUntil convert between seconds and frames with this value, so every timing
// below assumes that one world step lasts 1/60 s.
constexpr float kFrame = 1.0f / 60.0f;

// One looping state and no transitions, so no state change can use up a trigger: Greet and Greet2
// stay set until a test resets them, and the bools can be read back as plain flags.
constexpr const char* kController = R"({
  "parameters": [{"name": "SitDown", "type": "bool"}, {"name": "SitDown2", "type": "bool"},
                 {"name": "APPREHENDED", "type": "bool"}, {"name": "speed", "type": "float"},
                 {"name": "Greet", "type": "trigger"}, {"name": "Greet2", "type": "trigger"}],
  "states": [{"name": "idle", "length": 1.0, "loop": true}]
})";

std::string seatPath(int k) { return "/School/FreeSeat/Chair (" + std::to_string(k) + ")"; }

// Tests play the part of the walk: they set isGoal for an arrival or isGoal2 for a path that ran
// out, step the world and look at what the routine chose next. Seat claims live in static arrays
// of Main that the whole cast shares, so one character's claims affect the searches of all the
// others.
class FreeTime : public game::testing::GameFixture {
 protected:
  static void SetUpTestSuite() { game::registerComponents(); }

  // Gives the cast a neutral start, so that a test sees only the influence it adds. Speed 1 makes
  // the waits last their plain length in seconds.
  void SetUp() override {
    Main::speed4 = 1.0f;
    spawnRoutineCast(Main::TeacherStartNo + 9);  // 0..56; 2 is the player
    for (int no = 0; no < Main::castSize(); ++no) {
      Character& c = ch(no);
      // Without a loved one, a known murderer or tiredness, a choice falls to the ordinary goals.
      // Tests that need one of these set it themselves.
      c.LoveMaxNo = -1;
      c.murderNo = -1;
      c.power = 100.0f;
      // More entries than characters: 69 is the last number that can have an opinion, although the
      // cast ends earlier, and 200 lies outside the table. The liking test uses both.
      c.reputation.assign(70, 0.0f);
    }
    giveStaffRoles();
    // The seats stand in a row two metres apart, for example seat 3 at x = 106 and seat 8 at x =
    // 116. The test of released claims depends on these distances.
    for (int k = 0; k < Main::freeSeatCount; ++k)
      placeAt(seatPath(k), {100.0f + 2.0f * static_cast<float>(k), 0.0f, 50.0f});
    // FreeSeats holds the number of the character that claimed a seat, sittingSeat the one that
    // actually sits there; -1 means nobody in both.
    Main::FreeSeats.fill(-1);
    Main::sittingSeat.fill(-1);
  }
  // These are static members and outlive the fixture, so without the reset a language, platform,
  // speed or claim set here would leak into the next test.
  void TearDown() override {
    Main::speed4 = 1.0f;
    Main::English = false;
    Main::iOS = false;
    Main::FreeSeats.fill(-1);
    Main::sittingSeat.fill(-1);
  }

  eng::SceneObject& place(const std::string& path) { return game::testing::objectAtPath(world, path); }
  eng::SceneObject& placeAt(const std::string& path, eng::Vec3 p) {
    eng::SceneObject& o = place(path);
    o.setPosition(p);
    return o;
  }
  eng::SceneObject* seat(int k) { return world.find(seatPath(k)); }
  // Rounds to the nearest whole frame, so that a float quotient just under a whole number loses no
  // frame: 0.1 s runs 6 frames and 4.5 s runs 270.
  void runFor(float seconds) { world.run(static_cast<int>(std::lround(seconds / kFrame))); }
  static std::string routineOf(const Character& c) { return std::string(c.routine.name()); }
  // c.anim has to be set by hand as well as adding the component, because boolOf reads the
  // animator through that pointer and answers false while it is null.
  void giveAnimator(Character& c) {
    eng::Animator& a = c.object().addComponent<eng::Animator>();
    a.setController(eng::AnimatorController::parse(kController, "test", "character"));
    c.anim = &a;
  }
  // Writes both arrays at once. Leaving out the sitter records a seat that is claimed but still
  // empty, and also wipes any sitter recorded there before.
  static void claim(int k, int holder, int sitter = -1) {
    Main::FreeSeats[static_cast<size_t>(k)] = holder;
    Main::sittingSeat[static_cast<size_t>(k)] = sitter;
  }
  // Frames until `done` holds (at most `cap` seconds); the seconds they took.
  template <class Done>
  float secondsUntil(Done done, float cap = 60.0f) {
    int frames = 0;
    // The condition is tested before the first step, so one that already holds gives 0. Reaching
    // the cap is not reported as a failure: the caller gets about `cap` back and has to catch it
    // with its own upper bound.
    while (!done() && static_cast<float>(frames) * kFrame < cap) {
      world.step();
      ++frames;
    }
    return static_cast<float>(frames) * kFrame;
  }
  // What the balloon of `c` shows now (an empty text hides it, `preTalkText` keeps the last one).
  eng::TextMesh& balloon(Character& c) {
    // Made on first use as a child of the character and kept in fukidasi, so later calls return
    // the same balloon that the character writes to.
    if (!c.fukidasi) c.fukidasi = &world.createObject("balloon", &c.object()).addComponent<eng::TextMesh>();
    return *c.fukidasi;
  }
  static bool boolOf(const Character& c, std::string_view name) { return c.anim && c.anim->getBool(name); }
};

// ---- liking --------------------------------------------------------------------------------------

TEST_F(FreeTime, SeatLikingIsTheMeanOpinionOfTheGroupOverItsFullSize) {
  // The groups used here are seats 0 to 3, 4 to 7 and 8 to 10. The sum of opinions is divided by
  // the group's size, not by the number of claimants, so a single friend in a larger group counts
  // for less.
  Character& asker = ch(5);
  asker.reputation[10] = 8.0f;
  asker.reputation[11] = -20.0f;
  asker.reputation[12] = 6.0f;

  EXPECT_EQ(asker.isLikeSeat(1), 0.0f) << "nobody else in the group: liked";

  claim(0, 10);
  EXPECT_FLOAT_EQ(asker.isLikeSeat(1), 2.0f) << "8 over the whole group of 4";
  EXPECT_FLOAT_EQ(asker.isLikeSeat(0), 0.0f) << "the seat's own claimant does not count";

  claim(9, 12);
  EXPECT_FLOAT_EQ(asker.isLikeSeat(8), 2.0f) << "6 over the group of 3";

  claim(2, 11);
  // The mean would be -3, but the result is exactly -1: any negative mean is reported as the same
  // value.
  EXPECT_EQ(asker.isLikeSeat(1), -1.0f) << "(8 - 20) / 4 is negative";

  // Only the sitter changes. With seat 2 recorded as occupied by 5, the -20 for its claimant 11
  // drops out and 8 / 4 = 2 remains.
  claim(2, 11, 5);
  EXPECT_FLOAT_EQ(asker.isLikeSeat(1), 2.0f) << "a claimant recorded as sitting under the asker's number is left out";

  // Seats 5 and 6 share the group of seat 4. Claimant 69 has the last opinion entry and gives 4 /
  // 4 = 1, while 200 must be skipped without reading past the table.
  claim(6, 69);
  claim(5, 200);  // a number with no opinion entry has no say
  asker.reputation[69] = 4.0f;
  EXPECT_FLOAT_EQ(asker.isLikeSeat(4), 1.0f);

  // Seats from 27 up belong to no group, and they give the same -1 as a disliked seat, so a caller
  // that tests the sign turns both down.
  for (int k : {-1, 27, 30, 36, 37}) EXPECT_EQ(asker.isLikeSeat(k), -1.0f) << "seat " << k;
}

TEST_F(FreeTime, EnjoyingASeatNeedsLikedSittersAndSittingDownPaysForEachLikedClaim) {
  // Seats 0 and 12 lie in different groups, so each claim is judged by its own neighbour: 4 / 4 =
  // 1 for the first and -4 / 4 = -1 for the second.
  Character& c = ch(5);
  c.reputation[10] = 4.0f;
  c.reputation[11] = -4.0f;
  claim(0, 5);
  claim(12, 5);
  EXPECT_FALSE(c.isSitingEnjoySeat()) << "claimed is not sitting";

  claim(1, 10, 10);  // a liked sitter beside seat 0
  claim(13, 11, 11);  // a disliked one beside seat 12
  c.emotion = 0.0f;
  // Turns both claims into sitting. The disliked seat is occupied too; it only brings no gain in
  // emotion.
  c.SeatUpdate();
  EXPECT_EQ(Main::sittingSeat[0], 5);
  EXPECT_EQ(Main::sittingSeat[12], 5);
  EXPECT_FLOAT_EQ(c.emotion, 10.0f) << "+10 for the liked seat only";
  EXPECT_TRUE(c.isSitingEnjoySeat());

  // Joy needs a liking above 0, whereas the seat searches accept 0 as liked. The two limits differ
  // on purpose in the expectations here.
  c.reputation[10] = 0.0f;
  EXPECT_FALSE(c.isSitingEnjoySeat()) << "a liking of exactly 0 is no joy";
}

TEST_F(FreeTime, SeatFriendshipRaisesTheOpinionOfEveryClaimantOfTheGroup) {
  Character& c = ch(5);
  claim(4, 10);
  claim(6, 11);
  claim(7, 5);
  // The argument is a seat number, not the character's: seat 5 is itself unclaimed but stands for
  // the group 4 to 7. The character's own claim on seat 7 must not raise its opinion of itself.
  c.SeatReputationUpdate(5);
  EXPECT_FLOAT_EQ(c.reputation[10], 5.0f);
  EXPECT_FLOAT_EQ(c.reputation[11], 5.0f);
  EXPECT_FLOAT_EQ(c.reputation[5], 0.0f);
  c.SeatReputationUpdate(30);
  EXPECT_FLOAT_EQ(c.reputation[10], 5.0f) << "no group, nothing";
}

// ---- searches ------------------------------------------------------------------------------------

TEST_F(FreeTime, TheLunchSearchClaimsALikedSeatOfAnyGroupButNeverAnUngroupedOne) {
  Character& c = ch(5);
  c.state = st::gotoShop;
  // Character 30 has an opinion of 0, so its claims make no seat disliked and seat 20 is the only
  // one left to take.
  for (int k = 0; k <= 26; ++k)
    if (k != 20) claim(k, 30);
  c.goal = seat(33);
  // The search draws seats at random rather than scanning them. With 370 draws from 31 numbers the
  // chance of missing the one free seat is about 5 in a million.
  c.getSeat();
  EXPECT_EQ(c.goal.get(), seat(20));
  EXPECT_EQ(Main::FreeSeats[20], 5);
  EXPECT_EQ(Main::sittingSeat[20], -1);
  for (int k = 27; k < Main::freeSeatCount; ++k) EXPECT_EQ(Main::FreeSeats[static_cast<size_t>(k)], -1);
}

TEST_F(FreeTime, BothSearchesEndAtTheOwnDeskWhenNothingIsFreeOrLiked) {
  Character& c = ch(5);
  // Outside lunch the searches look at seats 0 to 10 only, so claiming these is enough to make
  // both fail, although the higher seats are free.
  for (int k = 0; k <= 10; ++k) claim(k, 30);
  c.getSeat();
  EXPECT_EQ(c.goal.get(), c.getMyDesk(5));

  c.power = 10.0f;  // tired: the free-time search
  c.getFreeTimeGoal();
  EXPECT_EQ(c.goal.get(), c.getMyDesk(5));
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(Main::FreeSeats[static_cast<size_t>(k)], 30);
}

TEST_F(FreeTime, AFailedSearchTakesAllItsDrawsBeforeTheDesk) {
  // The generator after the search is compared with one that made the same draws: 370 seat draws
  // for the lunch search; the goal's own draw from 0..13 and 74 seat draws for the tired student.
  struct Case {
    const char* what;
    bool lunch, freeTime, disliked;
    // drawEnd is exclusive: 11 covers the first three groups, 27 covers all groups, and 31 adds
    // the ungrouped seats 27 to 30, which the lunch search can draw but must refuse.
    int seatDraws, drawEnd;
  };
  const Case cases[] = {
      {"lunch search at lunch", true, false, false, 370, 31},
      {"lunch search outside lunch", false, false, false, 370, 11},
      {"free-time search at lunch", true, true, false, 74, 27},
      {"free-time search outside lunch", false, true, false, 74, 11},
      {"free-time search, every free seat disliked", true, true, true, 74, 27},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ch(5);
    c.state = k.lunch ? st::gotoShop : st::freetime;
    c.power = 10.0f;
    // Set in each case, because the same character is used for all of them and a leftover -100
    // would change the next one.
    c.reputation[30] = k.disliked ? -100.0f : 0.0f;
    Main::FreeSeats.fill(30);
    // Disliked: one disliked claimant in each group leaves every other seat of it free but below 0.
    if (k.disliked)
      for (int seat = 0; seat <= 26; ++seat)
        if (seat != 0 && seat != 4 && seat != 8 && seat != 11 && seat != 15 && seat != 19 && seat != 23) claim(seat, -1);
    // Seeded last, right before the search, so that the setup cannot move the generator and the
    // replay below starts from the same point.
    world.random().setSeed(99);
    if (k.freeTime) c.getFreeTimeGoal();
    else c.getSeat();
    EXPECT_EQ(c.goal.get(), c.getMyDesk(5));
    eng::Random replay(99);
    if (k.freeTime) replay.range(0, 14);
    for (int i = 0; i < k.seatDraws; ++i) replay.range(0, k.drawEnd);
    // Both generators must give the same next number, which shows that the search used up its
    // draws in full. A change in the count would shift every later random choice of the game.
    EXPECT_EQ(world.random().nextU32(), replay.nextU32()) << "the number or the range of the draws differs";
    Main::FreeSeats.fill(-1);
  }
}

TEST_F(FreeTime, OutsideLunchTheSearchesUseOnlyTheFirstThreeGroups) {
  // One search could miss a wrong range by luck, so it is repeated with fresh claims. The first
  // three groups end at seat 10.
  for (int round = 0; round < 20; ++round) {
    Main::FreeSeats.fill(-1);
    ch(5).getSeat();
    ch(6).power = 10.0f;
    ch(6).getFreeTimeGoal();
    for (int k = 11; k < Main::freeSeatCount; ++k) EXPECT_EQ(Main::FreeSeats[static_cast<size_t>(k)], -1) << k;
  }
}

// ---- the free-time goal ----------------------------------------------------------------------------

TEST_F(FreeTime, AChoiceReleasesOnlyTheClaimsMoreThanTwoMetresAway) {
  Character& c = ch(5);
  // At x = 107.5 the character is 1.5 m from seat 3 and 8.5 m from seat 8, one on each side of the
  // two-metre limit. Seat 9 belongs to somebody else and must stay whatever the distance.
  c.object().setPosition(seat(3)->position() + eng::Vec3(1.5f, 0.0f, 0.0f));
  claim(3, 5, 5);
  claim(8, 5, 5);
  claim(9, 6, 6);
  c.getFreeTimeGoal();
  EXPECT_EQ(Main::FreeSeats[3], 5);
  EXPECT_EQ(Main::sittingSeat[3], 5);
  EXPECT_EQ(Main::FreeSeats[8], -1);
  EXPECT_EQ(Main::sittingSeat[8], -1);
  EXPECT_EQ(Main::FreeSeats[9], 6);
}

TEST_F(FreeTime, ABoyNeverHeadsForTheToiletCorridorAndTheGirlsDo) {
  eng::SceneObject& corridor = place("/School/Toilet/Toilet03");
  Character& boy = ch(5);
  Character& girl = ch(6);
  boy.sex = 1;
  girl.sex = 0;
  boy.toilet03 = girl.toilet03 = &corridor;
  int girlVisits = 0;
  for (int i = 0; i < 400; ++i) {
    // Choices can claim seats, so the claims are cleared each round to keep earlier rounds from
    // narrowing the later ones.
    Main::FreeSeats.fill(-1);
    boy.getFreeTimeGoal();
    EXPECT_NE(boy.goal.get(), &corridor);
    girl.getFreeTimeGoal();
    if (girl.goal.get() == &corridor) ++girlVisits;
  }
  EXPECT_GT(girlVisits, 0);
}

TEST_F(FreeTime, OnlyTheLoverAndTheDeeplyLovedOneSetTheCharacterHeadedFor) {
  Character& c = ch(5);
  // 12 serves as a marker: any choice that wrote goalNo, even with -1, would show up in the check
  // after the loop.
  c.goalNo = 12;
  for (int i = 0; i < 200; ++i) c.getFreeTimeGoal();
  EXPECT_EQ(c.goalNo, 12) << "without lover or loved one every choice keeps goalNo";

  c.lover = 9;
  std::set<std::string> said;
  int toLover = 0;
  for (int i = 0; i < 300; ++i) {
    // A choice that does not go to the lover leaves goalNo alone, so without this reset one hit
    // would be counted again in each following round.
    c.goalNo = -1;
    c.getFreeTimeGoal();
    if (c.goalNo == 9) {
      ++toLover;
      EXPECT_EQ(c.preTalkText, "好き");
    }
  }
  // The bounds leave room for the draw, about 17 to 43 per cent of 300 choices, and still rule out
  // a lover who is ignored or always chosen.
  EXPECT_GT(toLover, 50);
  EXPECT_LT(toLover, 130);
}

TEST_F(FreeTime, TheLovedOneIsSoughtOnlyAboveTheThresholdsAndNeverWhenItIsTheKnownMurderer) {
  // The values sit at or just above each limit: 40 must not count as above 40, and 61 must pass
  // both limits. The last two cases have enough love and are stopped by another condition.
  struct Case {
    const char* name;
    float love;
    int murderer;
    bool dead;
    bool noticed, followed;
  };
  const Case cases[] = {
      {"at 40 nothing", 40.0f, -1, false, false, false},
      {"above 40 noticed", 41.0f, -1, false, true, false},
      {"above 60 followed", 61.0f, -1, false, true, true},
      {"the murderer it knows", 80.0f, 9, false, false, false},
      {"a dead one", 80.0f, -1, true, false, false},
  };
  for (const Case& k : cases) {
    Character& c = ch(5);
    c.sex = 0;
    c.LoveMaxNo = 9;
    c.LoveMax = k.love;
    c.murderNo = k.murderer;
    ch(9).isDead = k.dead;
    ch(9).object().setPosition({40.0f, 0.0f, 3.0f});
    bool noticed = false, followed = false;
    for (int i = 0; i < 400; ++i) {
      // Both the number and the text survive a choice that does not set them, so they are cleared
      // to tie each result to its own choice.
      c.goalNo = -1;
      c.preTalkText.clear();
      c.getFreeTimeGoal();
      // Noticing only copies the loved one's present position into goalPos and leaves goalNo
      // unset; following also sets goalNo. This is how the two results are told apart.
      if (c.preTalkText == "気になる") {
        noticed = true;
        EXPECT_EQ(c.goalPos, eng::Vec3(40.0f, 0.0f, 3.0f)) << k.name;
      }
      if (c.goalNo == 9) {
        followed = true;
        EXPECT_EQ(c.preTalkText, "好きかも") << k.name;
      }
    }
    EXPECT_EQ(noticed, k.noticed) << k.name;
    EXPECT_EQ(followed, k.followed) << k.name;
    ch(9).isDead = false;
  }
}

TEST_F(FreeTime, ATiredStudentSaysSoAndLooksForASeat) {
  Character& c = ch(5);
  c.power = 29.0f;
  c.getFreeTimeGoal();
  EXPECT_EQ(c.preTalkText, "疲れたあ");
  ASSERT_TRUE(c.goal);
  EXPECT_NE(c.goal->name().find("Chair ("), std::string::npos);
  int claimed = 0;
  // Exactly one claim must be left: the search may try many seats but keeps only the one it heads
  // for.
  for (int k = 0; k <= 10; ++k) claimed += Main::FreeSeats[static_cast<size_t>(k)] == 5;
  EXPECT_EQ(claimed, 1);
}

// ---- the routine's openings and staff --------------------------------------------------------------

TEST_F(FreeTime, TheCafeTakesHungryCharactersWithMoneyAtOneInTenAndTheMaidsAlways) {
  // At one in ten, 300 probes give about 30 visits, hence the wide bounds of 11 to 59. The sums of
  // 149 and 150 lie on either side of the money needed.
  int went149 = 0, went150 = 0;
  for (int i = 0; i < 300; ++i) {
    for (int no : {5, 6}) {
      Character& c = ch(no);
      c.state = st::freetime;
      c.newGoalTanomu = false;
      c.money = no == 5 ? 149 : 150;
      c.hungry = 20.5f;
      // Each probe starts the routine afresh, runs one frame and stops it, so that only the
      // opening draw for the café is counted.
      c.start(c.stateFreeTime(), "probe");
      world.run(1);
      if (c.state == st::cafe) {
        ++(no == 5 ? went149 : went150);
        EXPECT_TRUE(c.newGoalTanomu);
      }
      c.stopAll();
    }
  }
  EXPECT_EQ(went149, 0);
  EXPECT_GT(went150, 10);
  EXPECT_LT(went150, 60);

  Character& maid = ch(7);
  maid.type = Character::NaokoType;
  maid.newGoal();
  EXPECT_EQ(maid.state, st::cafeMaid);
}

TEST_F(FreeTime, TeachersSitAtTheirStaffRoomChairsAndRemarkOnTheBestAndTheWorstPupil) {
  eng::SceneObject& chair3 = place("/School/TeacherRoom/Chair (3)");
  // Waits are divided by the speed, so an opening wait of up to 4 s takes at most 4 / 7 = 0.57 s
  // and fits into the one second run below.
  Main::speed4 = 7.0f;
  for (int no = 0; no < Main::castSize(); ++no) ch(no).inteli = 50.0f;
  ch(11).inteli = 90.0f;
  ch(12).inteli = 90.0f;  // equal later: the first wins
  ch(20).inteli = 3.0f;
  Character& t = ch(Main::TeacherStartNo + 3);
  giveAnimator(t);
  t.newGoal();
  EXPECT_EQ(routineOf(t), "stateFreeTime");
  runFor(1.0f);
  EXPECT_EQ(t.goal.get(), &chair3);
  t.isGoal = true;
  runFor(0.1f);
  EXPECT_TRUE(t.isSitdown);
  EXPECT_EQ(t.object().position(), chair3.position());

  const std::string best = "一番学力優秀なのは\n" + t.getName(11) + "さんですね";
  const std::string worst = "一番学力が低いのは\n" + t.getName(20) + "さんですね";
  std::set<std::string> seen;
  for (int i = 0; i < 120; ++i) {
    runFor(10.0f / 7.0f);
    seen.insert(t.preTalkText);
  }
  EXPECT_TRUE(seen.count(best));
  EXPECT_TRUE(seen.count(worst));
  for (const std::string& s : seen) EXPECT_TRUE(s.empty() || s == best || s == worst) << s;
}

TEST_F(FreeTime, ASeatedStudentSitsOutItsTimeAndEnjoysLikedCompany) {
  Character& c = ch(5);
  giveAnimator(c);
  c.power = 20.0f;  // tired: a seat
  // With one liked sitter in each of the three groups, the tired student finds liked company
  // wherever the random search puts it: 40 / 4 = 10, or 40 / 3 in the small group.
  c.reputation[10] = 40.0f;
  claim(1, 10, 10);
  claim(5, 10, 10);
  claim(9, 10, 10);
  c.newGoal();
  runFor(4.5f);
  ASSERT_TRUE(c.goal);
  int k = -1;
  for (int i = 0; i <= 10; ++i)
    if (Main::FreeSeats[static_cast<size_t>(i)] == 5) k = i;
  ASSERT_GE(k, 0);
  EXPECT_EQ(c.goal.get(), seat(k));
  // Cleared after the seat is chosen and before the arrival, so only the gains from sitting are
  // measured.
  c.emotion = 0.0f;
  c.isGoal = true;
  runFor(0.1f);
  EXPECT_EQ(Main::sittingSeat[static_cast<size_t>(k)], 5);
  EXPECT_TRUE(c.isSitdown);
  EXPECT_EQ(c.preTalkText, "楽しいね");
  EXPECT_GT(c.emotion, 25.0f - 0.01f) << "+15 on sitting and +10 for the liked seat";
  runFor(39.0f);
  EXPECT_TRUE(c.isGoal) << "the doubled wait lasts at least 40 s: no new goal yet";
  EXPECT_EQ(c.goal.get(), seat(k));
  // The 25 came at the arrival; the other 35 must build up during the 39 s, so emotion goes on
  // rising while the student sits with someone it likes.
  EXPECT_GT(c.emotion, 25.0f + 35.0f);
}

TEST_F(FreeTime, ThePrincipalTakesChairSixAndHisRoutineEnds) {
  eng::SceneObject& chair6 = place("/School/TeacherRoom/Chair (6)");
  chair6.setPosition({88.0f, 0.0f, -257.0f});
  Character& p = ch(55);
  giveAnimator(p);
  p.newGoal();
  runFor(4.5f);
  EXPECT_EQ(p.goal.get(), &chair6);
  EXPECT_EQ(routineOf(p), "stateFreeTime");
  p.isGoal = true;
  runFor(0.1f);
  EXPECT_TRUE(p.isSitdown);
  EXPECT_EQ(p.object().position(), chair6.position());
  // An empty name means that no routine is running. The state stays at freetime all the same, so
  // state alone does not tell whether a routine is active.
  EXPECT_EQ(routineOf(p), "");
  EXPECT_EQ(p.state, st::freetime);
}

TEST_F(FreeTime, StudentsInClubClothesChangeBackAtTheirChangingRoomLockers) {
  struct Case {
    const char* name;
    int no, sex, cosNo;
    std::string locker;
    bool towel;
  };
  const Case cases[] = {
      {"a girl in the bath towel", 5, 0, 4, "/SCHOOL_ALL/lockers/locker6", true},
      {"a girl in the swimsuit", 6, 0, 11, "/SCHOOL_ALL/lockers/locker7", true},
      {"boy 7 at the second men's locker", 7, 1, 1, "/SCHOOL_ALL/Menslockers/locker2", false},
      {"any other boy at the seventh", 9, 1, 1, "/SCHOOL_ALL/Menslockers/locker7", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    eng::SceneObject& locker = placeAt(k.locker, {10.0f * static_cast<float>(k.no), 0.0f, 5.0f});
    eng::SceneObject& door = place(k.locker + "/door");
    Character& c = ch(k.no);
    giveAnimator(c);
    c.sex = k.sex;
    c.cosNo = k.cosNo;
    c.newGoal();
    runFor(4.5f);
    // The goal is half a metre in front of the locker, along the way it faces, and not the
    // locker's own position.
    EXPECT_EQ(c.goalPos, locker.position() + 0.5f * locker.forward());
    if (k.towel) {
      EXPECT_FLOAT_EQ(c.speed, 2.0f) << "the girls walk to their lockers at speed 2";
    }
    c.isGoal = true;
    runFor(0.1f);
    EXPECT_EQ(door.localPosition(), eng::Vec3(0.015f, 0.0f, 0.523f));
    runFor(6.1f);
    // The girls change in two steps, first to the towel and then to the uniform, so they need a
    // second run of 6.1 s. This holds even for the one who starts in the towel.
    if (k.towel) {
      EXPECT_EQ(c.cosNo, 4);
      EXPECT_EQ(c.preTalkText, "バスタオルにチェンジ");
      runFor(6.1f);
    } else {
      EXPECT_EQ(c.cosNo, 0);
    }
    EXPECT_EQ(c.preTalkText, "制服にチェンジ");
    EXPECT_EQ(door.localPosition(), eng::Vec3(0.0f));
  }
}

TEST_F(FreeTime, PoliceOnIOSPatrolPastTheSpawningPointButNeverToPointTwenty) {
  // The list must reach index 23; the entries not filled below stay empty.
  main->points.resize(24);
  eng::SceneObject& p20 = placeAt("/Points/p20", {300.0f, 0.0f, -200.0f});
  eng::SceneObject& p23 = placeAt("/Points/p23", {310.0f, 0.0f, -190.0f});
  main->points[20] = &p20;
  main->points[23] = &p23;
  Main::iOS = true;
  Character& cop = ch(7);
  cop.type = Character::SakuraType;
  cop.newGoal();
  int atSpawn = 0;
  for (int i = 0; i < 80; ++i) {
    runFor(0.1f);
    EXPECT_NE(cop.goalPos, p20.position());
    if (cop.goalPos == p23.position()) ++atSpawn;
    cop.isGoal = true;
    // Longer than the longest rest of 10 s at speed 1, so the next leg is planned before it is
    // looked at.
    runFor(10.1f);
  }
  EXPECT_GT(atSpawn, 0);
  EXPECT_LT(atSpawn, 25);
  EXPECT_EQ(routineOf(cop), "stateFreeTime");
}

TEST_F(FreeTime, APatrolTakesPointTwentyThreeOrTwentyAtOneInTenEachAndRestsOnlyAfterArriving) {
  main->points.resize(24);
  eng::SceneObject& p20 = placeAt("/Points/p20", {300.0f, 0.0f, -200.0f});
  eng::SceneObject& p23 = placeAt("/Points/p23", {310.0f, 0.0f, -190.0f});
  main->points[20] = &p20;
  main->points[23] = &p23;
  Main::speed4 = 2.0f;
  Character& cop = ch(7);
  cop.type = Character::SakuraType;
  const eng::Vec3 beat(40.0f, 0.0f, 40.0f);  // without a mesh a step of the beat is where it stands
  cop.object().setPosition(beat);
  cop.newGoal();
  int at23 = 0, at20 = 0, legs = 0;
  float shortest = 1e9f, longest = 0.0f;
  for (; legs < 600; ++legs) {
    SCOPED_TRACE(legs);
    if (cop.goalPos == p23.position()) ++at23;
    else if (cop.goalPos == p20.position()) ++at20;
    else ASSERT_EQ(cop.goalPos, beat);
    ASSERT_EQ(cop.goal.get(), nullptr);
    ASSERT_EQ(cop.goalNo, -1);
    // Even legs end in an arrival and odd ones in a path that ran out, which measures both kinds
    // of rest in one run.
    const bool arrives = legs % 2 == 0;
    (arrives ? cop.isGoal : cop.isGoal2) = true;
    // This step lets the routine see the flag and is not part of the measured rest.
    world.step();
    const float rest = secondsUntil([&] { return !cop.isGoal && !cop.isGoal2; });
    if (arrives) {
      shortest = std::min(shortest, rest);
      longest = std::max(longest, rest);
    } else {
      EXPECT_NEAR(rest, kFrame, 0.5f * kFrame) << "after a failed leg only one frame";
    }
  }
  EXPECT_NEAR(at23 / 600.0, 0.10, 0.035);
  // Point 20 is drawn only when point 23 was not taken: 0.9 × 0.1 = 0.09.
  EXPECT_NEAR(at20 / 600.0, 0.09, 0.035);
  // 5 to 10 s by the speed, then one frame.
  EXPECT_GE(shortest, 2.5f + kFrame);
  EXPECT_LE(longest, 5.0f + 2.0f * kFrame);
  EXPECT_LT(shortest, 3.0f);
  EXPECT_GT(longest, 4.5f);

  // Without the two points every leg is a step of the beat.
  main->points.clear();
  for (int i = 0; i < 40; ++i) {
    cop.isGoal2 = true;
    world.step();
    secondsUntil([&] { return !cop.isGoal2; });
    EXPECT_EQ(cop.goalPos, beat);
  }
  EXPECT_EQ(routineOf(cop), "stateFreeTime");
}

TEST_F(FreeTime, TheToiletCorridorCountsAsReachedOnlyWithinFiveCentimetres) {
  eng::SceneObject& corridor = placeAt("/School/Toilet/Toilet03", {193.0f, 0.0f, -263.0f});
  corridor.setEulerAngles({0.0f, 90.0f, 0.0f});
  struct Case {
    float off;
    float mood;
  };
  // 3 cm and 20 cm lie on either side of the five-centimetre limit. Reaching the corridor is worth
  // 15, falling short of it 10.
  for (const Case k : {Case{0.03f, 15.0f}, Case{0.2f, 10.0f}}) {
    SCOPED_TRACE(k.off);
    Character& girl = ch(6);
    girl.sex = 0;
    girl.toilet03 = &corridor;
    girl.newGoal();
    runFor(4.5f);
    bool chosen = false;
    // The corridor is one of several random goals, so the girl is sent through other goals until
    // it comes up. The runs of 101 s and 31 s are meant to outlast the rest at a seat and
    // elsewhere.
    for (int i = 0; i < 200 && !chosen; ++i) {
      if (girl.goal.get() == &corridor) {
        chosen = true;
        break;
      }
      const bool seated = girl.goal && girl.goal->name().find("Chair") != std::string::npos;
      girl.isGoal = true;
      runFor(seated ? 101.0f : 31.0f);
    }
    ASSERT_TRUE(chosen);
    // Moves the goal and puts the girl at the corridor itself, so the distance between her and
    // goalPos is exactly the offset under test.
    girl.goalPos = corridor.position() + eng::Vec3(k.off, 0.0f, 0.0f);
    girl.object().setPosition(corridor.position());
    girl.emotion = 0.0f;
    girl.isGoal = true;
    runFor(0.05f);
    EXPECT_FLOAT_EQ(girl.emotion, k.mood);
    if (k.mood == 15.0f) {
      EXPECT_LT(std::abs(girl.object().eulerAngles().y - 90.0f), 0.5f) << "turned as the corridor faces";
    }
  }
}

// ---- the crowd, the nurse and the student loop -----------------------------------------------------

TEST_F(FreeTime, TheWanderingCrowdRestsFiveToTenSecondsAfterAWalkAndThreeToFiveAfterAFailedOne) {
  // Without a navigation mesh a random point is where the character stands: a new choice is told
  // from a second try at the old point by moving the walker before the next plan.
  Main::speed4 = 2.0f;
  Character& c = ch(7);
  c.type = 40;
  c.money = 0;
  c.object().setPosition({-40.0f, 0.0f, 10.0f});
  c.newGoal();
  EXPECT_EQ(routineOf(c), "stateFreeTime");
  EXPECT_EQ(c.goal.get(), nullptr);
  EXPECT_EQ(c.goalNo, -1);
  // No frame has been stepped yet, so the first walk must already be planned inside newGoal.
  EXPECT_EQ(c.goalPos, eng::Vec3(-40.0f, 0.0f, 10.0f)) << "no opening wait for the crowd";

  struct Case {
    const char* leg;
    bool arrives;
    float lo, hi;  // the rest, seconds at speed 2
  };
  const Case cases[] = {{"arrived", true, 2.5f, 5.0f}, {"the path ran out", false, 1.5f, 2.5f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.leg);
    float shortest = 1e9f, longest = 0.0f;
    for (int cycle = 0; cycle < 40; ++cycle) {
      const eng::Vec3 old = c.goalPos;
      const eng::Vec3 moved = old + eng::Vec3(0.5f, 0.0f, 0.0f);
      (k.arrives ? c.isGoal : c.isGoal2) = true;
      world.step();
      c.object().setPosition(moved);
      const float rest = secondsUntil([&] { return !c.isGoal && !c.isGoal2; });
      shortest = std::min(shortest, rest);
      longest = std::max(longest, rest);
      // After a walk a new point (here where it now stands); after a failed one the old point again.
      EXPECT_EQ(c.goalPos, k.arrives ? moved : old);
      EXPECT_EQ(c.goal.get(), nullptr);
    }
    EXPECT_GE(shortest, k.lo);
    EXPECT_LE(longest, k.hi + 2.0f * kFrame);
    // With 40 draws, the chance that none falls in the lowest 30 per cent of the range is 0.7 to
    // the 40th, under one in a million. A fixed rest would fail this check or the next.
    EXPECT_LT(shortest, k.lo + 0.3f * (k.hi - k.lo)) << "the rest is drawn";
    EXPECT_GT(longest, k.hi - 0.3f * (k.hi - k.lo));
  }
  EXPECT_EQ(routineOf(c), "stateFreeTime") << "the wander goes on for as long as free time";
}

TEST_F(FreeTime, ACrowdShopperWalksToTheFirstScenePointAndSitsOnlyWhenItIsTheShop) {
  struct Case {
    const char* what;
    const char* point;  // none: the scene has no first point
    bool sits;
  };
  const Case cases[] = {
      {"the shop", "shop", true},
      {"a name that only contains it", "shop2", false},
      {"no first point", nullptr, false},
  };
  eng::LogCapture quiet;
  quiet.silence(true);
  int no = 7;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ch(no++);
    c.type = 41;
    c.money = 0;
    giveAnimator(c);
    c.object().setPosition({-30.0f, 0.0f, static_cast<float>(no)});
    balloon(c);
    // An old line is put in the balloon first, so the empty text after newGoal proves that the
    // visit hides it.
    c.showTalkText("いらっしゃい");
    // The list has one entry, but it is null: the shopper has to check the point itself and not
    // only the size of the list.
    main->points.assign(1, {});
    eng::SceneObject* point = nullptr;
    if (k.point) {
      point = &placeAt(std::string("/Points") + std::to_string(no) + "/" + k.point, {150.0f, 0.0f, -258.0f});
      point->setEulerAngles({0.0f, 180.0f, 0.0f});
      main->points[0] = point;
    }
    c.newGoal();
    EXPECT_EQ(balloon(c).text(), "");
    EXPECT_EQ(c.goalNo, -1);
    if (!point) {
      EXPECT_EQ(routineOf(c), "") << "the visit ends at once";
      EXPECT_FALSE(boolOf(c, "SitDown"));
      continue;
    }
    EXPECT_EQ(c.goal.get(), point);
    EXPECT_EQ(c.goalPos, point->position());
    // Thirty seconds with the failed-path flag set must change nothing; the routine goes on
    // waiting for isGoal.
    c.isGoal2 = true;  // only an arrival ends the walk
    runFor(30.0f);
    EXPECT_EQ(routineOf(c), "stateFreeTime");
    c.isGoal = true;
    world.step();
    EXPECT_EQ(routineOf(c), "");
    EXPECT_EQ(boolOf(c, "SitDown"), k.sits);
    EXPECT_EQ(c.isSitdown, k.sits);
    if (k.sits) {
      EXPECT_EQ(c.object().position(), point->position());
      // A quaternion and its negative describe the same rotation, so the size of the dot product
      // is compared and not its sign.
      EXPECT_GT(std::abs(glm::dot(c.object().rotation(), point->rotation())), 1.0f - 1e-5f);
    }
  }
}

TEST_F(FreeTime, TheNurseSitsOnlyAtHerPostStandsUpForAnywhereElseAndRestsTwoSecondsMoreThanTheDrawnWait) {
  eng::SceneObject& post = placeAt("/WayPoint/nurse", {76.0f, 0.0f, -258.0f});
  post.setEulerAngles({0.0f, 180.0f, 0.0f});
  placeAt("/WayPoint/nurse4", {76.0f, 0.0f, -268.0f});
  Main::speed4 = 5.0f;
  Character& n = ch(56);
  giveAnimator(n);
  n.object().setPosition({70.0f, 0.0f, -250.0f});
  n.newGoal();
  runFor(4.0f / 5.0f + 0.05f);  // the opening 1 to 4 s by the speed
  ASSERT_FALSE(n.isGoal);

  int toPost = 0, elsewhere = 0;
  bool wasSitting = false;
  float shortest = 1e9f, longest = 0.0f;
  for (int cycle = 0; cycle < 60; ++cycle) {
    SCOPED_TRACE(cycle);
    const bool post0 = n.goal.get() == &post;
    ++(post0 ? toPost : elsewhere);
    // Off to her post she stays seated; anywhere else she gets up first.
    EXPECT_EQ(boolOf(n, "SitDown"), post0 && wasSitting);
    n.isGoal = true;
    world.step();
    EXPECT_EQ(boolOf(n, "SitDown"), post0);
    if (post0) {
      EXPECT_EQ(n.object().position(), post.position());
      EXPECT_TRUE(n.isSitdown);
    }
    wasSitting = post0;
    // 5 to 15 s by the speed, then 2 s of frame time.
    const float rest = secondsUntil([&] { return !n.isGoal; });
    shortest = std::min(shortest, rest);
    longest = std::max(longest, rest);
    // Puts her back 10 m from the post, so that the position check after the next arrival cannot
    // pass merely because she never left.
    n.object().setPosition({70.0f, 0.0f, -250.0f});
  }
  EXPECT_GT(toPost, 3);
  EXPECT_GT(elsewhere, 10);
  // The drawn 5 to 15 s shrink to 1 to 3 s at speed 5, but the extra 2 s do not shrink, which
  // gives 3 to 5 s in all.
  EXPECT_GE(shortest, 3.0f);
  EXPECT_LE(longest, 5.0f + 2.0f * kFrame);
  EXPECT_LT(shortest, 3.6f);
  EXPECT_GT(longest, 4.4f);

  // A walk whose path runs out is chosen again after 10 s by the speed.
  n.isGoal2 = true;
  EXPECT_NEAR(secondsUntil([&] { return !n.isGoal2; }), 2.0f, 1.5f * kFrame);

  // Seated and off to her post again, a walk that runs out and is chosen anew elsewhere gets her up.
  bool checked = false;
  // The case needs her seated with the post as goal again, which depends on the draw. Until then
  // each try just completes another ordinary arrival; a new plan that picks the post once more
  // does not count either.
  for (int tries = 0; tries < 400 && !checked; ++tries) {
    if (n.goal.get() != &post || !boolOf(n, "SitDown")) {
      n.isGoal = true;
      world.step();
      secondsUntil([&] { return !n.isGoal; });
      continue;
    }
    n.isGoal2 = true;
    world.step();
    secondsUntil([&] { return !n.isGoal2; });
    if (n.goal.get() != &post) {
      EXPECT_FALSE(boolOf(n, "SitDown"));
      checked = true;
    }
  }
  EXPECT_TRUE(checked);
}

TEST_F(FreeTime, AStudentAtItsOwnDeskTakesTheDeskChairOnlyWhenNobodyElseHoldsIt) {
  // Tired, with every seat of the first groups claimed: the seat search ends at the own desk each
  // time, and after the desk the student rests 20 s by the speed.
  struct Case {
    const char* what;
    bool hasChair;
    int holder;
    bool sits;
  };
  const Case cases[] = {
      {"a free chair", true, -1, true},
      {"a chair another holds", true, 9, false},
      {"a desk mark without a chair", false, -1, false},
  };
  Main::speed4 = 4.0f;
  for (int k = 0; k <= 10; ++k) claim(k, 30);
  Main::studentChair.resize(Main::TeacherStartNo);
  int no = 5;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ch(no);
    giveAnimator(c);
    c.power = 20.0f;
    const eng::Vec3 start(-20.0f, 0.0f, 3.0f * static_cast<float>(no));
    c.object().setPosition(start);
    eng::SceneObject& root = placeAt("/DeskChair" + std::to_string(no), {70.0f + static_cast<float>(no), 0.0f, -270.0f});
    root.setEulerAngles({0.0f, -90.0f, 0.0f});
    eng::SceneObject& mark = world.createObject("Chair", &root);
    mark.setLocalPosition({0.0f, 0.0f, 0.3f});
    // The chair component sits on the parent and not on the mark the student walks to, so the
    // student has to find the chair from the mark.
    game::chair* seat = k.hasChair ? &root.addComponent<game::chair>() : nullptr;
    if (seat) seat->reserveNo = k.holder;
    Main::studentChair[static_cast<size_t>(no)] = &mark;

    c.newGoal();
    runFor(4.0f / 4.0f + 0.05f);
    ASSERT_EQ(c.goal.get(), &mark);
    EXPECT_EQ(c.preTalkText, "疲れたあ");
    c.isGoal = true;
    world.step();
    // The chair is remembered even when another character holds it and the student stays standing;
    // without a chair the field is null.
    EXPECT_EQ(c.lastSittingChair.get(), seat);
    EXPECT_EQ(boolOf(c, "SitDown"), k.sits);
    EXPECT_EQ(c.isSitdown, k.sits);
    if (seat) {
      EXPECT_EQ(seat->reserveNo, k.sits ? no : k.holder);
    }
    if (k.sits) {
      EXPECT_EQ(c.object().position(), root.position()) << "at the chair itself, not its mark";
      EXPECT_GT(std::abs(glm::dot(c.object().rotation(), root.rotation())), 1.0f - 1e-5f);
    } else {
      EXPECT_EQ(c.object().position(), start);
    }
    EXPECT_EQ(c.preTalkText, "休憩");
    const float rest = secondsUntil([&] { return !c.isGoal; });
    EXPECT_GE(rest, 5.0f) << "a rest of 20 s by the speed, then one frame";
    EXPECT_LE(rest, 5.0f + 2.0f * kFrame);
    EXPECT_EQ(c.goal.get(), &mark);
    // The chair stays the student's own while it walks about: the next visit sits again.
    c.isGoal = true;
    world.step();
    EXPECT_EQ(boolOf(c, "SitDown"), k.sits);
    if (seat) {
      EXPECT_EQ(seat->reserveNo, k.sits ? no : k.holder);
    }
    ++no;
  }
}

TEST_F(FreeTime, AtAPersonAStudentTurnsToItAndGreetsThreeTimesInTenElseTwiceInTenOfTheRest) {
  // No way points, seats or desk: every goal is "anything else". Without a lover nobody is met;
  // the lover, once chosen, stays the character headed for, so every later arrival meets it.
  Main::speed4 = 7.0f;
  // The claims shut out the free seats and sex 1 the toilet corridor, so neither can take the
  // place of the goals under test.
  for (int k = 0; k <= 10; ++k) claim(k, 30);
  Character& c = ch(5);
  c.sex = 1;
  giveAnimator(c);
  c.object().setPosition({-30.0f, 0.0f, 0.0f});
  ch(9).object().setPosition({-10.0f, 0.0f, 20.0f});
  c.newGoal();
  runFor(4.0f / 7.0f + 0.05f);

  int greet = 0, greet2 = 0, none = 0, alone = 0;
  float shortest = 1e9f, longest = 0.0f;
  for (int cycle = 0; cycle < 630; ++cycle) {
    SCOPED_TRACE(cycle);
    // The first 30 arrivals happen without a lover and must bring no greeting. The other 600
    // supply the sample, less the few before the lover is first chosen.
    if (cycle == 30) c.lover = 9;
    c.isGoal = true;
    world.step();
    const bool g = boolOf(c, "Greet"), g2 = boolOf(c, "Greet2");
    // The controller never uses up the triggers, so without the reset one greeting would be
    // counted at every later arrival.
    c.anim->resetTrigger("Greet");
    c.anim->resetTrigger("Greet2");
    if (c.goalNo < 0) {
      ++alone;
      EXPECT_FALSE(g || g2) << "nobody to greet";
    } else {
      ASSERT_EQ(c.goalNo, 9);
      EXPECT_FALSE(g && g2);
      greet += g;
      greet2 += g2;
      none += !g && !g2;
      const eng::Vec3 to = glm::normalize(ch(9).object().position() - c.object().position());
      EXPECT_GT(glm::dot(c.object().forward(), to), 0.999f) << "turned to the person";
    }
    // 6 to 10 s by the speed, then one frame.
    const float rest = secondsUntil([&] { return !c.isGoal; });
    shortest = std::min(shortest, rest);
    longest = std::max(longest, rest);
    c.object().setPosition({-30.0f, 0.0f, 0.0f});
  }
  const double met = greet + greet2 + none;
  // At least 551 of the 600 arrivals must be meetings, so that the shares below rest on enough
  // draws for a tolerance of 0.05.
  ASSERT_GT(met, 550.0);
  EXPECT_GE(alone, 30);
  EXPECT_NEAR(greet / met, 0.30, 0.05);
  EXPECT_NEAR(greet2 / met, 0.21, 0.05) << "three in ten of the seven in ten left";
  EXPECT_GE(shortest, 6.0f / 7.0f + kFrame);
  EXPECT_LE(longest, 10.0f / 7.0f + 2.0f * kFrame);
}

}  // namespace
