// The per-frame update of a character: gates, timers, the think tick and its decisions by the
// clock, needs and drowning, the fast tick and the errands it starts, corpses and exits. The
// characters are bare objects with a hip bone (so the binding retry leaves them alone) and an
// animator; a main camera stands at the origin and the tests place the characters around it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/render/renderer.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/save_data.h"
#include "game/character/vocabulary.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using st = Character::st;

// The three people made here stand some 70 m from the camera at the origin, out of the way of
// those a test adds. Most tests create their characters, call settle() once, set the fields under
// test and then run frames.
struct UpdateFixture : LiveWorldFixture {
  eng::SceneObject* toilet = nullptr;
  eng::SceneObject* schoolShop = nullptr;
  eng::SceneObject* townShop = nullptr;

  UpdateFixture() : LiveWorldFixture(2) {
    // The innermost call runs first, so School exists by the time the next line looks it up. The
    // two shops share the name shop2 and differ by parent, which is why the tests compare paths.
    toilet = &world.createObject("Toilet03", &world.createObject("Toilet", &world.createObject("School")));
    schoolShop = &world.createObject("shop2", world.find("/School"));
    townShop = &world.createObject("shop2", &world.createObject("WayPoint"));
    // Numbers 0 and 1, and the player as 2.
    for (int i = 0; i < 3; ++i) person(0, 0, eng::Vec3(50.0f + 5.0f * static_cast<float>(i), 0.0f, 50.0f));
  }

  // Adds a character whose number is its place in the cast. The object's name is built before the
  // append, when castSize() still equals that number, so "ch3" belongs to number 3. Its start-up
  // runs in the next frame, so call settle() or frame() before setting fields that must last.
  Character& person(int type, int sex = 0, eng::Vec3 at = eng::Vec3(0.0f, 0.0f, 3.0f)) {
    auto& o = world.createObject("ch" + std::to_string(Main::castSize()));
    o.setPosition(at);
    auto& hips = world.createObject("Hips", &o);
    auto& balloon = world.createObject("FukidasiText", &o);
    auto& a = o.addComponent<eng::Animator>();
    auto& c = o.addComponent<Character>();
    c.fukidasi = &balloon.addComponent<eng::TextMesh>();
    c.type = type;
    c.sex = sex;
    c.anim = &a;
    c.playerHipmaster = &hips;
    c.o2 = 100.0f;  // as spawning gives it
    c.power = 50.0f;
    Main::appendCharacter(&o, &c);
    c.setUpdateOrder(c.no);
    main->chIndex = Main::castSize();
    return c;
  }
  // Runs the start-ups, then gives everybody quiet needs, so only what a test sets speaks.
  void settle() {
    frame();
    for (int i = 0; i < Main::castSize(); ++i) {
      Character* c = Main::character(i);
      // A removed corpse leaves a null entry in the cast, so the list can have gaps.
      if (!c) continue;
      c->power = 50.0f;
      c->hungry = c->urine = 0.0f;
      c->o2 = 100.0f;
      c->hp = c->hpMax = 100.0f;
      c->emotion = 0.0f;
      // Chats need this timer below zero, so 100 seconds keeps people from starting one during
      // most tests.
      c->timer2 = 100.0f;
      c->showTalkText("");
    }
  }
  // The length given here is the time the world advances by, so tests can choose coarse or fine
  // steps.
  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }
  void seconds(double s, double dt = 0.25) {
    // The small margin absorbs rounding: ten additions of 0.1 end a hair below 1.0 and would
    // otherwise buy an eleventh frame. A length that dt does not divide is rounded up, so 1.0 s at
    // 0.3 takes four frames, or 1.2 s.
    for (double t = 0.0; t < s - 1e-9; t += dt) frame(dt);
  }
  // One frame in which `c` has its fast tick and, unless asked, no think tick.
  void fastTickOf(Character& c, bool think = false) {
    // A negative timer counts as run out, so the tick happens in this very frame. Putting timer5
    // at 100 keeps the think tick from changing the state in the same frame.
    c.timerFast = -1.0f;
    c.timer5 = think ? -1.0f : 100.0f;
    frame();
  }
};

// ------------------------------------------------------------------------------------------------
// Timers.

TEST_F(UpdateFixture, TimersStopJustBelowZeroAndBoostDoublesTalkAndKissWaits) {
  Character& c = person(0);
  settle();
  c.timer3 = 0.05f;
  c.timer = 1.0f;
  c.timer2 = 1.0f;
  c.kissTimer = 1.0f;
  frame(0.1);
  EXPECT_NEAR(c.timer3, -0.05f, 1e-5f);
  frame(0.1);
  EXPECT_NEAR(c.timer3, -0.05f, 1e-5f) << "a run-out timer stays where it stopped";
  EXPECT_NEAR(c.timer, 0.8f, 1e-5f);
  EXPECT_NEAR(c.timer2, 0.8f, 1e-5f);
  EXPECT_NEAR(c.kissTimer, 0.8f, 1e-5f);

  // A running greenTimer is the boost. In one 0.1 s frame timer falls from 0.8 to 0.7, while
  // timer2 and kissTimer lose twice that and fall to 0.6.
  main->env1.greenTimer = 100.0f;
  frame(0.1);
  EXPECT_NEAR(c.timer, 0.7f, 1e-5f) << "the boost leaves other timers alone";
  EXPECT_NEAR(c.timer2, 0.6f, 1e-5f);
  EXPECT_NEAR(c.kissTimer, 0.6f, 1e-5f);
}

TEST_F(UpdateFixture, BalloonClearsOnlyInTheFrameItsTimerRunsOut) {
  Character& c = person(0);
  settle();
  c.showTalkText("hello");
  // Two frames of 0.1 s bring 0.25 down to 0.15 and then 0.05. The third frame therefore finds a
  // remainder no longer than itself, which is the moment to clear.
  c.ballonTalkTimer = 0.25f;
  frame(0.1);
  frame(0.1);
  EXPECT_EQ(c.preTalkText, "hello");
  frame(0.1);  // 0.05 left: inside [0, dt]
  // The balloon empties; the last line stays remembered for the repeat filter.
  EXPECT_EQ(c.fukidasi->text(), "");
  EXPECT_EQ(c.preTalkText, "hello");

  // A line set after its timer ran out is not wiped by the old timer.
  c.showTalkText("again");
  // Well below zero, hence outside the clearing window in all ten frames that follow.
  c.ballonTalkTimer = -0.5f;
  seconds(1.0, 0.1);
  EXPECT_EQ(c.preTalkText, "again");
}

// Only a's timer runs out: 0.15, 0.05, -0.05. With b's at 100, the end of b's side can come from
// nowhere but a.
TEST_F(UpdateFixture, ConversationEndsEveryFrameWhileTheTalkTimerIsNegative) {
  Character& a = person(0);
  Character& b = person(0, 0, eng::Vec3(1.0f, 0.0f, 3.0f));
  settle();
  a.isCommunicate = b.isCommunicate = true;
  a.talkingNo = b.no;
  b.talkingNo = a.no;
  a.talkTimer = 0.15f;
  b.talkTimer = 100.0f;
  frame(0.1);
  EXPECT_TRUE(a.isCommunicate);
  frame(0.1);
  frame(0.1);
  EXPECT_FALSE(a.isCommunicate);
  EXPECT_FALSE(b.isCommunicate) << "the partner's side ends too";
  // Switched on again while talkTimer is still negative. It has to end once more, which shows that
  // the check looks at the sign and not at the moment of crossing zero.
  a.isCommunicate = true;
  frame(0.1);
  EXPECT_FALSE(a.isCommunicate);
}

// ------------------------------------------------------------------------------------------------
// Think tick.

TEST_F(UpdateFixture, ThinkPaceFollowsTheCameraDistanceWithItsBoundaries) {
  Character& c = person(0);
  settle();
  struct Row {
    float distance;
    float pace;
  };
  for (const Row& r : {Row{0.5f, 0.1f}, Row{3.9f, 0.1f}, Row{4.0f, 0.2f}, Row{5.9f, 0.2f}, Row{6.0f, 0.5f},
                       Row{9.9f, 0.5f}, Row{10.0f, 1.3f}, Row{14.9f, 1.3f}, Row{15.0f, 2.0f}, Row{19.9f, 2.0f},
                       Row{20.0f, 5.0f}, Row{80.0f, 5.0f}}) {
    // The camera is at the origin, so the z coordinate is the distance itself.
    c.object().setPosition(eng::Vec3(0.0f, 0.0f, r.distance));
    c.timer5 = -0.01f;
    frame();
    EXPECT_FLOAT_EQ(c.distCamera, r.distance);
    EXPECT_FLOAT_EQ(c.timer5, r.pace) << "at " << r.distance << " m";
  }
}

// The clock counts seconds from midnight, so 27000 is 07:30. Costume 4 is exchanged, costume 8 is
// one a girl keeps, and a boy goes to costume 0.
TEST_F(UpdateFixture, MorningDressingPutsGirlsInUniformAndBoysInCostumeZero) {
  Character& girl = person(0, 0);
  Character& keeps = person(0, 0);
  Character& boy = person(0, 1);
  settle();
  girl.cosNo = 4;
  keeps.cosNo = 8;
  boy.cosNo = 3;
  for (Character* c : {&girl, &keeps, &boy}) c->state = st::freetime;
  main->datetime = 27000.0f;  // 07:30
  for (Character* c : {&girl, &keeps, &boy}) c->timer5 = -1.0f;
  // A difference is taken because setupHair may already have been called during settle(). Three
  // characters think in this frame, but the one keeping her costume must not add a call.
  const int looks = calls.count(Call::setupHair);
  frame();
  EXPECT_NE(girl.cosNo, 4);
  EXPECT_EQ(keeps.cosNo, 8);
  EXPECT_EQ(boy.cosNo, 0);
  EXPECT_EQ(calls.count(Call::setupHair), looks + 2) << "the girl and the boy get their look rebuilt";

  // The costume is put back by hand so that a second change would show.
  girl.cosNo = 4;
  main->datetime = 28800.0f;  // 08:00: too late to change
  girl.state = st::gotoGate;
  girl.timer5 = -1.0f;
  frame();
  EXPECT_EQ(girl.cosNo, 4);
}

// Being let go to a club depends on club, sex and costume together: in club 1 a girl leaves in
// costume 5 but not in 0, while a boy leaves in 0. The hours used are 14:30, 15:00 and 18:00; at
// 18:00 even a member in the right costume goes home.
TEST_F(UpdateFixture, ClubDepartureByTheCostumeTable) {
  struct Row {
    int club, sex, cosNo;
    float clock;
    int state;  // expected
  };
  const Row rows[] = {
      {1, 0, 5, 54000.0f, st::toTennisClub},   {1, 1, 0, 54000.0f, st::toTennisClub},
      {1, 0, 0, 54000.0f, st::freetime},       {2, 1, 1, 54000.0f, st::toSwimmingClub},
      {2, 1, 0, 54000.0f, st::freetime},       {2, 0, 3, 54000.0f, st::toSwimmingClub},
      {3, 0, 9, 54000.0f, st::toGameClub},     {4, 0, 11, 54000.0f, st::toKarateClub},
      {5, 1, 0, 54000.0f, st::toBaskeClub},    {5, 0, 5, 54000.0f, st::freetime},
      {3, 0, 9, 52200.0f, st::toGameClub},     {3, 0, 9, 64800.0f, st::home},
  };
  std::vector<Character*> cs;
  for (const Row& r : rows) cs.push_back(&person(0, r.sex));
  settle();
  for (size_t i = 0; i < cs.size(); ++i) {
    Character& c = *cs[i];
    main->datetime = rows[i].clock;
    c.clubNo = rows[i].club;
    c.cosNo = rows[i].cosNo;
    c.state = st::freetime;
    // The clock is shared by all, so nobody but this row's character may think while it shows this
    // row's hour.
    for (Character* other : cs) other->timer5 = 100.0f;
    c.timer5 = -1.0f;
    frame();
    EXPECT_EQ(c.state, rows[i].state) << "row " << i;
    if (rows[i].state != st::freetime) {
      // The recorded call carries the new state in a, which shows that the goal was asked for
      // along with the state and not just the field changed.
      EXPECT_EQ(calls.last(Call::newGoal, c.no).a, rows[i].state);
    }
  }
}

// At 18:30 a student in shoes 1 is sent to gotoGate2 first, while one in shoes 0 goes straight
// home. The SakuraType character stays until the early morning check at 05:30.
TEST_F(UpdateFixture, GoingHomeByTheClockAndShoes) {
  Character& indoor = person(0);
  Character& outdoor = person(0);
  Character& police = person(Character::SakuraType);
  settle();
  indoor.shoes = 1;
  outdoor.shoes = 0;
  main->datetime = 66600.0f;  // 18:30
  for (Character* c : {&indoor, &outdoor, &police}) {
    c->state = st::freetime;
    c->timer5 = -1.0f;
  }
  frame();
  EXPECT_EQ(indoor.state, st::gotoGate2);
  EXPECT_EQ(outdoor.state, st::home);
  EXPECT_EQ(police.state, st::freetime) << "the police stay on in the evening";

  main->datetime = 19800.0f;  // 05:30
  police.timer5 = -1.0f;
  frame();
  EXPECT_EQ(police.state, st::home);
}

// One side is enough: a's opinion of b is 0 while b still thinks 50 of a. b gets no think tick, so
// both fields must be cleared by a's.
TEST_F(UpdateFixture, BreakUpWhenTheOpinionOfTheLoverFallsToZero) {
  Character& a = person(0);
  Character& b = person(0, 1);
  settle();
  a.lover = b.no;
  b.lover = a.no;
  a.reputation[static_cast<size_t>(b.no)] = 0.0f;
  b.reputation[static_cast<size_t>(a.no)] = 50.0f;
  b.timer5 = 100.0f;
  a.timer5 = -1.0f;
  frame();
  EXPECT_EQ(a.lover, -1);
  EXPECT_EQ(b.lover, -1);
}

// ------------------------------------------------------------------------------------------------
// Needs.

TEST_F(UpdateFixture, NeedsRisePerSecondByKindAndState) {
  Character& girl = person(0, 0);
  Character& boy = person(0, 1);
  Character& resting = person(0, 0);
  Character& clerk = person(2, 0);
  Character& maid = person(Character::NaokoType, 0);
  settle();
  resting.state = st::home;
  // Half empty, so the refill shows: five seconds at 10 per second reach 100, and the other five
  // test the cap.
  for (Character* c : {&girl, &boy, &resting, &clerk, &maid}) c->o2 = 50.0f;
  seconds(10.0);
  EXPECT_NEAR(girl.hungry, 0.06f, 1e-4f);
  EXPECT_NEAR(girl.urine, 0.2f, 1e-4f);
  EXPECT_NEAR(girl.power, 51.0f, 1e-3f);
  EXPECT_NEAR(boy.urine, 0.0f, 1e-6f) << "boys gain no bladder here";
  EXPECT_NEAR(resting.hungry, 0.08f, 1e-4f);
  EXPECT_NEAR(resting.urine, 0.0f, 1e-6f);
  EXPECT_EQ(clerk.hungry, 0.0f);
  EXPECT_EQ(maid.hungry, 0.0f);
  EXPECT_EQ(girl.o2, 100.0f) << "oxygen refills at 10 per second up to 100";
}

// Values start just inside a limit, on it or beyond it. Power 99.99 would reach 100.09 within the
// second and has to end at exactly 100; negative values are pulled up to 0 in a single frame.
TEST_F(UpdateFixture, NeedsAreClamped) {
  Character& c = person(0, 0);
  settle();
  c.timerFast = 1e6f;  // no wetting, no errands
  c.power = 99.99f;
  c.hungry = 100.0f;
  c.urine = 99.999f;
  c.emotion = 150.0f;
  seconds(1.0);
  EXPECT_EQ(c.power, 100.0f);
  EXPECT_EQ(c.hungry, 100.0f);
  EXPECT_EQ(c.urine, 100.0f);
  // Not compared exactly, because full hunger lowers the mood a little after the clamp has run.
  EXPECT_NEAR(c.emotion, 100.0f, 0.1f) << "clamped, then the hungry drift";
  c.power = -5.0f;
  c.hungry = -5.0f;
  c.emotion = -150.0f;
  c.urine = 0.0f;
  frame();
  EXPECT_EQ(c.power, 0.0f);
  EXPECT_EQ(c.hungry, 0.0f);
  // Clamped with the needs; the mood drift of the tired comes after.
  EXPECT_NEAR(c.emotion, -100.0f, 0.01f);
}

// Hunger of 71 is enough to cost 0.05 mood a second, hence -0.5 after ten. The second character
// has no such need and serves as the control.
TEST_F(UpdateFixture, MoodDriftsDownWhenHungryTiredOrBursting) {
  Character& hungry = person(0);
  Character& fine = person(0);
  settle();
  hungry.hungry = 71.0f;
  hungry.timerFast = fine.timerFast = 100.0f;  // no mutterings, no errands
  seconds(10.0);
  EXPECT_NEAR(hungry.emotion, -0.5f, 1e-3f);
  EXPECT_NEAR(fine.emotion, 0.0f, 1e-6f);
}

// The depth at which somebody drowns depends on posture. Standing, -1.972 drowns and -1.9 does
// not; crouching, -1.0 does and -0.9 does not; held by the player, -0.7 does and -0.6 does not.
// With inWater set, crouching or being held drowns even at height 0, while standing does not.
TEST_F(UpdateFixture, DrowningWhereTheHeightOrThePostureSaysSo) {
  struct Row {
    float y;
    bool inWater, crouch, held;
    bool drowns;
  };
  const Row rows[] = {
      {-2.0f, false, false, false, true},   {-1.972f, false, false, false, true},
      {-1.9f, false, false, false, false},  {-1.0f, false, true, false, true},
      {-0.9f, false, true, false, false},   {0.0f, true, true, false, true},
      {0.0f, true, false, false, false},    {0.0f, true, false, true, true},
      {-0.7f, false, false, true, true},    {-0.6f, false, false, true, false},
  };
  std::vector<Character*> cs;
  for (size_t i = 0; i < std::size(rows); ++i)
    cs.push_back(&person(0, 1, eng::Vec3(3.0f * static_cast<float>(i), rows[i].y, 3.0f)));
  settle();
  Character* player = Main::character(2);
  for (size_t i = 0; i < cs.size(); ++i) {
    cs[i]->inWater = rows[i].inWater;
    cs[i]->isCrouch = rows[i].crouch;
    // Longer than the whole run, so no muttering or errand gets in the way.
    cs[i]->timerFast = 100.0f;
  }
  for (size_t i = 0; i < cs.size(); ++i) {
    // Everybody is refilled for each row, since the others in deep water lose oxygen during it
    // too.
    for (Character* c : cs) c->o2 = 100.0f;
    // isDrag2 names a single character, so the rows have to take turns at being held.
    player->isDrag2 = rows[i].held ? cs[i]->no : -1;
    seconds(1.0);
    // Any net loss counts as drowning. Outside the water the refill keeps oxygen at 100, while a
    // drowning character is down to about 95 after the second.
    EXPECT_EQ(cs[i]->o2 < 100.0f, rows[i].drowns) << "row " << i;
  }
}

// From 100 at 5 a second, death comes at 20 s. The checks sit just before and after the marks on
// the way: at 12 s, with 40 left, the balloon empties; at 14 s, with 30 left, the first line
// comes.
TEST_F(UpdateFixture, DrowningTakesTwentySecondsWithItsLinesAndCountsAnUnseenKill) {
  Character& c = person(0, 0, eng::Vec3(0.0f, -2.0f, 3.0f));
  // Placed in the same deep water, so both die together and the kill count has to tell them apart.
  Character& zombie = person(50, 0, eng::Vec3(3.0f, -2.0f, 3.0f));
  settle();
  c.timerFast = zombie.timerFast = 100.0f;
  c.showTalkText("hello");
  // It gains 10 and loses 15 oxygen a second: 5 in all.
  constexpr double kDt = 1.0 / 60.0;
  seconds(11.9, kDt);
  EXPECT_EQ(c.preTalkText, "hello");
  seconds(0.3, kDt);  // 12.2 s
  EXPECT_EQ(c.fukidasi->text(), "");
  seconds(1.7, kDt);  // 13.9 s
  EXPECT_EQ(c.fukidasi->text(), "");
  seconds(0.3, kDt);  // 14.2 s
  EXPECT_EQ(c.preTalkText, "(息ができない)");
  seconds(4.0, kDt);  // 18.2 s
  EXPECT_EQ(c.preTalkText, "(助けて)");
  seconds(1.7, kDt);  // 19.9 s
  EXPECT_FALSE(c.isDead);
  seconds(0.3, kDt);  // 20.2 s
  EXPECT_TRUE(c.isDead);
  EXPECT_TRUE(zombie.isDead);
  EXPECT_EQ(c.o2, 0.0f);
  EXPECT_EQ(Main::humanKillerCount, 1) << "the zombie's drowning is no human kill";

  // The next fast tick of anybody completes the mission of the first unseen kill.
  Character& witness = person(0);
  // Gives the new witness its start-up before the timer is set.
  frame();
  witness.timerFast = -1.0f;
  frame();
  EXPECT_EQ(main->mis1.locked[12], 1);
  EXPECT_EQ(main->mis1.locked[13], 0);
}

// The player drowns like the others, in a little over 20 s, but the death ends the game and is not
// added to the kill count.
TEST_F(UpdateFixture, ADrownedPlayerEndsTheGame) {
  Character* player = Main::character(2);
  settle();
  player->object().setPosition(eng::Vec3(0.0f, -2.0f, 3.0f));
  seconds(20.5);
  EXPECT_TRUE(player->isDead);
  EXPECT_TRUE(Main::isGameOver);
  EXPECT_EQ(Main::humanKillerCount, 0);
  // Counted from here so that exactly one more call in the next frame proves the screen is run per
  // frame.
  const int screens = calls.count(Call::GameOver2, player->no);
  frame();
  EXPECT_EQ(calls.count(Call::GameOver2, player->no), screens + 1) << "the dead player's screen runs every frame";
}

// The count is written directly, and 4 and 29 check that nothing is given one kill early. Rows
// must climb: locked is not cleared between them, so a mission once completed would show in a
// later, lower row.
TEST_F(UpdateFixture, MissionsForUnseenKillsAtOneFiveAndThirty) {
  Character& c = person(0);
  settle();
  struct Row {
    int kills;
    int m12, m13, m14;
  };
  for (const Row& r : {Row{0, 0, 0, 0}, Row{1, 1, 0, 0}, Row{4, 1, 0, 0}, Row{5, 1, 1, 0}, Row{29, 1, 1, 0},
                       Row{30, 1, 1, 1}}) {
    Main::humanKillerCount = r.kills;
    fastTickOf(c);
    EXPECT_EQ(main->mis1.locked[12], r.m12) << r.kills;
    EXPECT_EQ(main->mis1.locked[13], r.m13) << r.kills;
    EXPECT_EQ(main->mis1.locked[14], r.m14) << r.kills;
  }
}

// ------------------------------------------------------------------------------------------------
// Fast tick.

TEST_F(UpdateFixture, FastTickPacedByWhetherTheCharacterWasSeen) {
  Character& seen = person(0, 0, eng::Vec3(0.0f, 0.0f, 5.0f));
  Character& unseen = person(0, 0, eng::Vec3(2.0f, 0.0f, 5.0f));
  settle();
  seen.isRendere = true;
  unseen.isRendere = false;
  seen.timerFast = unseen.timerFast = -1.0f;
  frame(0.03);
  EXPECT_FLOAT_EQ(seen.timerFast, 0.4f);
  EXPECT_FLOAT_EQ(unseen.timerFast, 0.7f);
  const int a = calls.count(Call::LookNearestCharacter, seen.no);
  const int b = calls.count(Call::LookNearestCharacter, unseen.no);
  // One glance per tick. At 0.03 s a frame a tick comes 14 frames (0.42 s) or 24 frames
  // (0.72 s) after the last: the first frame that finds the timer run out.
  for (int i = 0; i < 420; ++i) frame(0.03);
  EXPECT_EQ(calls.count(Call::LookNearestCharacter, seen.no) - a, 30);
  EXPECT_EQ(calls.count(Call::LookNearestCharacter, unseen.no) - b, 17);
}

// Occupied places are held as character numbers, -1 when free. The two distances straddle the
// limit along x: from 0 to 1.4 m is kept, from 5 to 3.5 m is exactly 1.5 m and already freed.
TEST_F(UpdateFixture, ToiletSlotsFreedOnceTheHolderIsAwayFromThePlace) {
  Character& near = person(0, 0, eng::Vec3(0.0f, 0.0f, 3.0f));
  Character& far = person(0, 0, eng::Vec3(5.0f, 0.0f, 3.0f));
  settle();
  eng::SceneObject& p1 = world.createObject("T1");
  p1.setPosition(eng::Vec3(1.4f, 0.0f, 3.0f));
  eng::SceneObject& p2 = world.createObject("T2");
  p2.setPosition(eng::Vec3(3.5f, 0.0f, 3.0f));
  Main::Toilet01Pos = &p1;
  Main::Toilet02Pos = &p2;
  Main::Toilet01 = near.no;  // 1.4 m away: kept
  Main::Toilet02 = far.no;   // 1.5 m away: freed
  near.timerFast = -1.0f;
  far.timerFast = -1.0f;
  frame();
  EXPECT_EQ(Main::Toilet01, near.no);
  EXPECT_EQ(Main::Toilet02, -1);

  // The same distance as before, so the state alone makes the difference.
  Main::Toilet02 = far.no;
  far.state = st::actToilet;
  far.timerFast = -1.0f;
  frame();
  EXPECT_EQ(Main::Toilet02, far.no) << "a character on its way to the toilet keeps its place";
}

// At 80 a girl sets out for the toilet; at 100 she wets herself where she is. Boys, the SakuraType
// character and somebody in gotoAccident show who is left out.
TEST_F(UpdateFixture, ToiletAtEightyAndWettingAtOneHundred) {
  Character& girl = person(0, 0);
  Character& inLesson = person(0, 0);
  Character& boy = person(0, 1);
  Character& police = person(Character::SakuraType, 0);
  Character& fleeing = person(0, 0);
  settle();
  // Class numbers start at 1 and the array at 0, hence the minus one. With her class started, the
  // student in gotoClassRoom speaks to the teacher instead of using the ordinary line.
  Main::startStudy[static_cast<size_t>(Main::getMyClassNo(inLesson.no) - 1)] = true;
  girl.urine = inLesson.urine = boy.urine = police.urine = 80.0f;
  inLesson.state = st::gotoClassRoom;
  fleeing.urine = 100.0f;
  fleeing.state = st::gotoAccident;
  for (Character* c : {&girl, &inLesson, &boy, &police, &fleeing}) {
    c->timerFast = -1.0f;
    // Without a think tick in this frame, the states checked below are the work of the fast tick.
    c->timer5 = 100.0f;
  }
  frame();
  EXPECT_EQ(girl.state, st::actToilet);
  EXPECT_EQ(girl.goal.get(), toilet);
  EXPECT_EQ(calls.last(Call::newGoal, girl.no).a, st::actToilet);
  EXPECT_EQ(girl.preTalkText, "トイレに行こう");
  EXPECT_EQ(inLesson.state, st::actToilet);
  EXPECT_EQ(inLesson.preTalkText, "先生\nトイレに\n行ってきます");
  EXPECT_NE(boy.state, st::actToilet);
  EXPECT_NE(police.state, st::actToilet) << "only the school's own people use its toilet";
  EXPECT_EQ(calls.count(Call::statePee, fleeing.no), 0) << "no wetting while attending or fleeing";

  // Created after settle(), so she needs the next frame for her start-up; her needs are set after
  // it.
  Character& bursting = person(0, 0);
  frame();
  bursting.urine = 100.0f;
  bursting.emotion = 0.0f;
  bursting.state = st::freetime;
  fastTickOf(bursting);
  EXPECT_EQ(calls.count(Call::statePee, bursting.no), 1);
  // The wetting itself (toilet_assembly_test.cpp) begins at once beside the state routine.
  EXPECT_TRUE(bursting.wait);
  EXPECT_EQ(bursting.preTalkText, "いやーん");
  EXPECT_EQ(bursting.state, st::freetime) << "she wets herself instead of walking";
}

// Tries the states 0 to 36 one by one. Eleven of them permit a chat, and the rest must not call
// talkNearest even with the cool-down over.
TEST_F(UpdateFixture, ChatsOnlyFromTheChatStatesOnceTheCoolDownIsOver) {
  Character& c = person(0);
  settle();
  const std::vector<int> chat = {0, 7, 8, 9, 10, 12, 16, 23, 24, 25, 29};
  for (int s = 0; s <= 36; ++s) {
    c.state = s;
    // Run out anew for each state, so a cool-down begun by one chat cannot silence the next state.
    c.timer2 = -1.0f;
    const int before = calls.count(Call::talkNearest, c.no);
    fastTickOf(c);
    const bool expected = std::find(chat.begin(), chat.end(), s) != chat.end();
    EXPECT_EQ(calls.count(Call::talkNearest, c.no) - before, expected ? 1 : 0) << "state " << s;
  }
  c.state = st::freetime;
  // The same permitted state with time left on the timer: now the cool-down alone must prevent the
  // chat.
  c.timer2 = 5.0f;
  const int before = calls.count(Call::talkNearest, c.no);
  fastTickOf(c);
  EXPECT_EQ(calls.count(Call::talkNearest, c.no), before);
}

// The complaints have an order. The first row is both hungry and tired and speaks of hunger; the
// second, at hunger 75 and power 14, of tiredness. The toilet line needs a girl, and 79.5 stays
// below the 80 that would send her off. Being exactly 15 m away or in a conversation gives
// silence.
TEST_F(UpdateFixture, MutteringsWithinFifteenMetresFirstThatApplies) {
  struct Row {
    float hungry, power, urine;
    int sex;
    float distance;
    bool talking;
    const char* line;
  };
  const Row rows[] = {
      {77.0f, 10.0f, 0.0f, 0, 5.0f, false, "腹減ったあ"},
      {75.0f, 14.0f, 0.0f, 0, 5.0f, false, "疲れた"},
      {0.0f, 50.0f, 79.5f, 0, 5.0f, false, "トイレ行きたい"},
      {0.0f, 50.0f, 79.5f, 1, 5.0f, false, ""},
      {77.0f, 50.0f, 0.0f, 0, 15.0f, false, ""},
      {77.0f, 50.0f, 0.0f, 0, 5.0f, true, ""},
  };
  std::vector<Character*> cs;
  for (const Row& r : rows) cs.push_back(&person(0, r.sex));
  settle();
  for (size_t i = 0; i < cs.size(); ++i) {
    Character& c = *cs[i];
    c.object().setPosition(eng::Vec3(0.0f, 0.0f, rows[i].distance));
    c.hungry = rows[i].hungry;
    c.power = rows[i].power;
    c.urine = rows[i].urine;
    c.isCommunicate = rows[i].talking;
    c.talkingNo = -1;
    // A conversation is ended once this timer is negative, so it must be positive for the talking
    // row to stay in one.
    c.talkTimer = 100.0f;
    c.state = st::gotoShop;  // no errand for the hungry, no toilet trip test here
    c.timerFast = 100.0f;
  }
  for (size_t i = 0; i < cs.size(); ++i) {
    // The distance has to be up to date before the tick that compares it, as the character was
    // moved only after settle().
    frame();  // distances measured
    fastTickOf(*cs[i]);
    EXPECT_EQ(cs[i]->preTalkText, rows[i].line) << "row " << i;
  }
}

// The choice is random, so counts are checked and not single results. At noon the shop is the
// school's, at 18:30 the town's; without a living clerk or with less than 120 money other outcomes
// follow.
TEST_F(UpdateFixture, HungerSendsToTheShopOrTheCafeAtEvenOdds) {
  Character& c = person(0);
  Character& clerk = person(2);
  settle();
  Main::shopperNo = clerk.no;
  c.money = 120;
  struct Outcome {
    int state;
    std::string goal;  // path of the goal given with it
  };
  // Repeats the same hungry moment n times. Clock, state, hunger and goal are set again for each
  // try, because the errand started by the last one changes them.
  const auto trials = [&](float clock, int n) {
    std::vector<Outcome> out;
    for (int i = 0; i < n; ++i) {
      main->datetime = clock;
      c.state = st::freetime;
      c.hungry = 80.0f;
      c.goal.reset();
      // Tells a fresh request from an old note: last() would otherwise return the goal of an
      // earlier try. Without a new call the character's own state is the outcome.
      const int asked = calls.count(Call::newGoal, c.no);
      fastTickOf(c);
      // The state and goal asked for: an errand's routine may hand the character on at once.
      const bool restarted = calls.count(Call::newGoal, c.no) > asked;
      const CallNote note = calls.last(Call::newGoal, c.no);
      out.push_back({restarted ? note.a : c.state, restarted ? note.text : std::string()});
    }
    return out;
  };
  int shop = 0, cafe = 0;
  for (const Outcome& o : trials(43200.0f, 200)) {
    if (o.state == st::gotoShop) {
      ++shop;
      EXPECT_EQ(o.goal, schoolShop->path());
    } else if (o.state == st::cafe) {
      ++cafe;
    }
  }
  EXPECT_EQ(shop + cafe, 200);
  // At even odds 200 tries give about 100 of each, with a spread near 7, so falling to 60 by
  // chance is practically excluded.
  EXPECT_GT(shop, 60);
  EXPECT_GT(cafe, 60);

  int town = 0;
  for (const Outcome& o : trials(66600.0f, 100)) {
    if (o.state == st::gotoShop2) {
      ++town;
      EXPECT_EQ(o.goal, townShop->path());
    } else {
      EXPECT_EQ(o.state, st::cafe);
    }
  }
  // Here 50 of 100 are expected with a spread of 5, which leaves a wide margin above 20.
  EXPECT_GT(town, 20);

  clerk.isDead = true;
  for (const Outcome& o : trials(43200.0f, 40)) EXPECT_EQ(o.state, st::cafe) << "no shop without its clerk";

  // One below the 120 that sufficed before: too little for either errand, so the student stays in
  // freetime.
  c.money = 119;
  for (const Outcome& o : trials(43200.0f, 3)) EXPECT_EQ(o.state, st::freetime);
}

// A single tick is enough here, since no draw between shop and cafe is expected for this type. No
// clerk is appointed and the clock is not set to evening.
TEST_F(UpdateFixture, PoliceAlwaysGoToTheTownShop) {
  Character& c = person(Character::SakuraType);
  settle();
  c.money = 500;
  c.hungry = 85.0f;
  c.state = st::freetime;
  fastTickOf(c);
  EXPECT_EQ(calls.last(Call::newGoal, c.no).a, st::gotoShop2);
  EXPECT_EQ(calls.last(Call::newGoal, c.no).text, townShop->path());
}

// The meal takes 50 off the hunger, 90 to 40. Power and hp rise to their limits, 100 and hpMax,
// without passing them. Money is plentiful, so going shopping would have been possible and the
// held food must come first.
TEST_F(UpdateFixture, EatingHeldFoodEmptiesTheHand) {
  Character& c = person(0);
  settle();
  eng::SceneObject& cake = world.createObject("Cake", &c.object());
  c.holdItem = &cake;
  c.isItemHave = 2;
  c.hungry = 90.0f;
  c.power = 80.0f;
  c.hp = 50.0f;
  c.hpMax = 60.0f;
  c.money = 1000;
  c.state = st::freetime;
  fastTickOf(c);
  EXPECT_EQ(c.isItemHave, -1);
  EXPECT_FALSE(c.holdItem);
  EXPECT_EQ(calls.count(Call::EatOrDrinkSound, c.no), 1);
  EXPECT_NEAR(c.hungry, 40.0f, 0.01f);
  EXPECT_EQ(c.power, 100.0f);
  EXPECT_EQ(c.hp, 60.0f);
  EXPECT_EQ(c.preTalkText, "うまい");
  EXPECT_EQ(c.state, st::freetime) << "a meal in hand is no errand";
  // The slot is emptied during the tick, but the object leaves the world with the following frame.
  frame();
  EXPECT_EQ(world.find("Cake"), nullptr) << "the food is gone";
}

// Both characters carry item number 0 and differ in the name of the object held, so it is the name
// that makes the pumpkin deadly. The drink adds 20 to the bladder.
TEST_F(UpdateFixture, ADrinkFillsTheBladderAndThePumpkinKills) {
  Character& drinker = person(0);
  Character& eater = person(0);
  settle();
  eng::SceneObject& cola = world.createObject("Cola", &drinker.object());
  eng::SceneObject& pumpkin = world.createObject("Pumpkin", &eater.object());
  drinker.holdItem = &cola;
  eater.holdItem = &pumpkin;
  for (Character* c : {&drinker, &eater}) {
    c->isItemHave = 0;
    c->hungry = 80.0f;
    // Not a state that leads to shopping in these tests, so hunger of 80 is answered by the food
    // in hand.
    c->state = st::gotoClassRoom;
    c->timerFast = -1.0f;
    c->timer5 = 100.0f;
  }
  frame();
  EXPECT_NEAR(drinker.urine, 20.0f, 0.01f);
  EXPECT_FALSE(drinker.isDead);
  EXPECT_TRUE(eater.isDead);
  EXPECT_EQ(eater.preTalkText, "お腹が痛い");
  EXPECT_FALSE(Main::isGameOver);
}

// ------------------------------------------------------------------------------------------------
// Corpses, exits and gates.

TEST_F(UpdateFixture, ZombieCorpseRemovedAfterSixHundredSecondsAndForgotten) {
  Character& zombie = person(50, 0, eng::Vec3(0.0f, 0.0f, 4.0f));
  Character& later = person(0, 0, eng::Vec3(2.0f, 0.0f, 4.0f));
  settle();
  Character* player = Main::character(2);
  const int z = zombie.no;
  zombie.kill(eng::Vec3(0.0f, 0.0f, 1.0f), 10.0f, 0.0f);
  EXPECT_EQ(zombie.ztimer, 600.0f);
  // Fills the fields that can name another character, on the player and on a bystander, so that
  // one left out of the clean-up shows.
  player->isDrag = player->isDrag2 = player->isStraddle = z;
  later.lookTarget = later.lookableNearestNo = later.targetNo = later.goalNo = z;
  later.timerFast = 1e6f;  // no glance to rewrite the fields
  // Steps of 0.3 s round this up to 599.7 s, still short of 600. The four frames of the next call
  // bring it to 600.9 s.
  seconds(599.5, 0.3);
  ASSERT_EQ(Main::character(z), &zombie);
  seconds(1.0, 0.3);
  EXPECT_EQ(Main::character(z), nullptr);
  EXPECT_EQ(Main::characterObject(z), nullptr);
  EXPECT_EQ(Main::castSize(), later.no + 1) << "the lists keep their length";
  EXPECT_EQ(Main::character(later.no), &later);
  EXPECT_EQ(player->isDrag, -1);
  EXPECT_EQ(player->isDrag2, -1);
  EXPECT_EQ(player->isStraddle, -1);
  EXPECT_EQ(later.lookTarget, -1);
  EXPECT_EQ(later.lookableNearestNo, -1);
  EXPECT_EQ(later.targetNo, -1);
  EXPECT_EQ(later.goalNo, -1);
  // The references are dropped first; the object itself is gone a frame later.
  frame();
  EXPECT_EQ(world.find("ch" + std::to_string(z)), nullptr);
}

// Hiding takes both conditions, farther than 20 m and not rendered. At 20.0 m the body is still
// shown and at 20.1 m it is not; at 25 m being seen keeps it visible. Arm band and balloon follow
// the skin.
TEST_F(UpdateFixture, HumanCorpseStaysAndIsHiddenOnlyFarAndUnseen) {
  Character& c = person(0);
  eng::SceneObject& body = world.createObject("body", &c.object());
  auto& skin = body.addComponent<eng::SkinnedMeshRenderer>();
  auto& band = world.createObject("band", &c.object()).addComponent<eng::MeshRenderer>();
  eng::SceneObject& balloon = world.createObject("characterUI", &c.object());
  settle();
  c.skinRender = &skin;
  c.armBand = &band;
  c.Baloon = &balloon;
  c.isArmBand = true;
  c.isDead = true;
  struct Row {
    float distance;
    bool rendered, shown;
  };
  for (const Row& r : {Row{25.0f, false, false}, Row{25.0f, true, true}, Row{20.0f, false, true},
                       Row{20.1f, false, false}, Row{5.0f, false, true}, Row{200.0f, false, false}}) {
    // The body's distance is measured on after death: the camera moving off hides it.
    camera->setPosition(c.object().position() + eng::Vec3(0.0f, 0.0f, r.distance));
    c.isRendere = r.rendered;
    frame();
    EXPECT_EQ(skin.enabled(), r.shown) << r.distance << (r.rendered ? " seen" : " unseen");
    EXPECT_EQ(band.enabled(), r.shown);
    EXPECT_EQ(balloon.activeSelf(), r.shown);
  }
  // Longer than the 600 s after which a zombie's corpse is removed, to show that a human's stays
  // in the cast.
  seconds(700.0, 0.3);
  EXPECT_EQ(Main::character(c.no), &c);
}

// The items leave the two slots but are switched off, not destroyed. The bag is both the second
// item and myBag, and emptying the slot must not clear that other reference.
TEST_F(UpdateFixture, LeavingTheSchoolHidesTheCharacterAndKeepsWhatItCarried) {
  Character& c = person(0);
  auto& skin = world.createObject("body", &c.object()).addComponent<eng::SkinnedMeshRenderer>();
  eng::SceneObject& balloon = world.createObject("characterUI", &c.object());
  eng::SceneObject& bag = world.createObject("bag", &c.object());
  eng::SceneObject& book = world.createObject("book", &c.object());
  settle();
  c.skinRender = &skin;
  c.Baloon = &balloon;
  c.holdItem = &book;
  c.isItemHave = 201;
  c.holdItem2 = &bag;
  c.isItemHave2 = 202;
  c.myBag = &bag;
  // Kept for the comparison at the end: two seconds of normal life would have raised it.
  const float hungry = c.hungry;
  c.isExit = true;
  seconds(2.0);
  EXPECT_EQ(c.isItemHave, -1);
  EXPECT_EQ(c.isItemHave2, -1);
  EXPECT_FALSE(c.holdItem);
  EXPECT_FALSE(c.holdItem2);
  EXPECT_FALSE(bag.activeSelf());
  EXPECT_FALSE(book.activeSelf());
  EXPECT_EQ(c.myBag.get(), &bag) << "the bag is kept for the next morning";
  EXPECT_FALSE(skin.enabled());
  EXPECT_FALSE(balloon.activeSelf());
  EXPECT_FALSE(c.anim->enabled());
  EXPECT_EQ(c.hungry, hungry) << "an exited character's needs stand still";
}

// The character lies in drowning depth and its timers have one second left, so five seconds of
// running time would show in each of them. The animator's speed is set to 0 as well, so the figure
// stands still.
TEST_F(UpdateFixture, PauseFreezesEverything) {
  Character& c = person(0, 0, eng::Vec3(0.0f, -2.0f, 3.0f));
  settle();
  c.timer = c.timer2 = c.timer5 = c.timerFast = 1.0f;
  c.hungry = 50.0f;
  c.anim->setFloat("speed", 1.0f);
  const eng::Vec3 at = c.object().position();
  Main::pause = true;
  seconds(5.0);
  EXPECT_EQ(c.timer, 1.0f);
  EXPECT_EQ(c.timer2, 1.0f);
  EXPECT_EQ(c.timer5, 1.0f);
  EXPECT_EQ(c.timerFast, 1.0f);
  EXPECT_EQ(c.hungry, 50.0f);
  EXPECT_EQ(c.o2, 100.0f) << "no drowning while paused";
  EXPECT_EQ(c.object().position(), at);
  EXPECT_EQ(c.anim->getFloat("speed"), 0.0f);
}

// With the title menu up the student's hunger still grows, while zombie and player get no needs
// and the zombie routine is not called again.
TEST_F(UpdateFixture, TitleMenuStopsZombiesAndThePlayerButNotTheSchool) {
  Character& student = person(0);
  Character& zombie = person(50);
  settle();
  Character* player = Main::character(2);
  Main::isTopMenu = true;
  seconds(10.0);
  EXPECT_GT(student.hungry, 0.0f);
  EXPECT_EQ(zombie.hungry, 0.0f);
  EXPECT_EQ(calls.count(Call::Zombie, zombie.no), 1) << "only in the settle frame";
  EXPECT_EQ(player->hungry, 0.0f);
}

TEST_F(UpdateFixture, NothingRunsUntilLoadingIsComplete) {
  Character& c = person(0);
  settle();
  // Switched off after settle(), so start-up is done and only the per-frame work can be held back.
  main->loadComplete = false;
  c.timer = 1.0f;
  seconds(2.0);
  EXPECT_EQ(c.timer, 1.0f);
  EXPECT_EQ(c.hungry, 0.0f);
}

// The type picks the routine that gets the frame. All four fast timers are run out beforehand, so
// the value each holds afterwards tells which path reloaded it: 0.3 for the player, 1.0 for the
// crowd.
TEST_F(UpdateFixture, BranchByKindHandsTheFrameOn) {
  Character& crowd = person(40);
  Character& zombie = person(50);
  Character& student = person(0);
  settle();
  Character* player = Main::character(2);
  for (Character* c : {&crowd, &zombie, &student, player}) c->timerFast = -1.0f;
  const int mob = calls.count(Call::Mob, crowd.no), zom = calls.count(Call::Zombie, zombie.no);
  const int pl = calls.count(Call::Player, player->no);
  const int glances = calls.count(Call::LookNearestCharacter, player->no);
  frame();
  EXPECT_EQ(calls.count(Call::Mob, crowd.no), mob + 1);
  EXPECT_EQ(calls.count(Call::Zombie, zombie.no), zom + 1);
  EXPECT_EQ(calls.count(Call::Player, player->no), pl + 1);
  EXPECT_FLOAT_EQ(player->timerFast, 0.3f) << "the player's frame ends with its own logic and its own 0.3 s tick";
  EXPECT_FLOAT_EQ(crowd.timerFast, 1.0f) << "the crowd keeps its own one-second tick, not the frame's";
  // The exact pause depends on whether the student was seen, so it is enough that the timer was
  // reloaded.
  EXPECT_GT(student.timerFast, 0.0f);
  EXPECT_EQ(calls.count(Call::LookNearestCharacter, player->no), glances);

  // Auto does not replace the player's own routine: it is called once more, and the fast tick of
  // the others runs after it.
  Main::Auto = true;
  player->timerFast = -1.0f;
  frame();
  EXPECT_EQ(calls.count(Call::Player, player->no), pl + 2);
  EXPECT_GT(player->timerFast, 0.0f) << "under Auto the player goes on like an NPC";

  // Without an animator the frame ends after the needs.
  student.anim = nullptr;
  student.object().getComponent<eng::Animator>()->setEnabled(false);
  student.timerFast = -1.0f;
  frame();
  EXPECT_FLOAT_EQ(student.timerFast, -1.0f) << "no fast tick without an animator";
}

// Five steps of 0.05 s leave about 0.05 on the timer, so sleep goes on. Two more carry it below
// zero.
TEST_F(UpdateFixture, WakesWhenTheSleepTimerRunsOut) {
  Character& c = person(0);
  settle();
  c.sleep = true;
  c.sleepTimer = 0.3f;
  seconds(0.25, 0.05);
  EXPECT_TRUE(c.sleep);
  seconds(0.1, 0.05);
  EXPECT_FALSE(c.sleep);
  EXPECT_EQ(c.preTalkText, "よく寝た");
}

TEST_F(UpdateFixture, KnownMurderersAreForgottenEveryFrameNotOnlyOnTicks) {
  Character& witness = person(0);
  Character& murderer = person(0);
  settle();
  witness.murderNo = murderer.no;
  // Keeps the fast tick away, so the forgetting in the second frame must happen outside it.
  witness.timerFast = 1e6f;
  frame();
  EXPECT_EQ(witness.murderNo, murderer.no);
  murderer.isDead = true;
  frame();
  EXPECT_EQ(witness.murderNo, -1);
}

// One character for each rule: the girl gets the normal umbrella, NaokoType one held at another
// offset, SakuraType none, and the boy in costume 1 none either. They stand far apart, so the roof
// added later covers the girl alone.
TEST_F(UpdateFixture, UmbrellaOpensUnderTheSkyAndClosesUnderARoof) {
  Character& girl = person(0, 0, eng::Vec3(0.0f, 0.0f, 3.0f));
  Character& maid = person(Character::NaokoType, 0, eng::Vec3(20.0f, 0.0f, 3.0f));
  Character& police = person(Character::SakuraType, 0, eng::Vec3(-20.0f, 0.0f, 3.0f));
  Character& swimmer = person(0, 1, eng::Vec3(0.0f, 0.0f, 30.0f));
  // The umbrella is attached to the torso, so these bare characters need one.
  for (Character* c : {&girl, &maid, &police, &swimmer}) c->playerTorso = &world.createObject("Spine", &c->object());
  settle();
  swimmer.cosNo = 1;
  main->whether = 1;
  for (Character* c : {&girl, &maid, &police, &swimmer}) c->timerFast = -1.0f;
  frame();
  ASSERT_TRUE(girl.kasa);
  EXPECT_EQ(girl.kasa->name(), "Umbrella2");
  EXPECT_EQ(girl.kasa->parent(), girl.playerTorso.get());
  EXPECT_NEAR(girl.kasa->localPosition().y, 0.774f, 1e-4f);
  ASSERT_TRUE(maid.kasa);
  EXPECT_NEAR(maid.kasa->localPosition().x, -0.68f, 1e-4f);
  EXPECT_FALSE(police.kasa);
  EXPECT_FALSE(swimmer.kasa);

  // Its own canopy does not count as a roof.
  girl.timerFast = -1.0f;
  // A second tick with the umbrella already open: a check for a roof that hit the umbrella itself
  // would close it again here.
  frame();
  ASSERT_TRUE(girl.kasa);

  eng::SceneObject& roof = world.createObject("Roof");
  // Centred 4 m above the girl and reaching 2 m to either side, far from the maid at x = 20, whose
  // umbrella stays open for the weather check.
  roof.setPosition(eng::Vec3(0.0f, 4.0f, 3.0f));
  eng::BoxColliderDef box;
  box.size = eng::Vec3(4.0f, 0.2f, 4.0f);
  roof.addComponent<eng::BoxCollider>(box);
  frame();
  girl.timerFast = -1.0f;
  frame();
  EXPECT_FALSE(girl.kasa);
  girl.timerFast = -1.0f;
  frame();
  EXPECT_FALSE(girl.kasa) << "none opens under the roof";

  main->whether = 0;
  maid.timerFast = -1.0f;
  frame();
  EXPECT_FALSE(maid.kasa) << "fair weather closes it";
}

}  // namespace
}  // namespace game::testing

namespace game::testing {
namespace {

// ------------------------------------------------------------------------------------------------
// Opinions: the range, the guards and the summaries the frame reads (hearts, escape goals).

TEST_F(UpdateFixture, OpinionsStayInRangeAndRefuseBadNumbers) {
  Character& a = person(0);
  Character& b = person(0);
  Character& zombie = person(50);
  settle();
  const size_t bi = static_cast<size_t>(b.no);
  a.reputation[bi] = 295.0f;
  a.setReputation(a.no, b.no, 10.0f);
  EXPECT_EQ(a.reputation[bi], 300.0f);
  EXPECT_EQ(a.emotion, 10.0f) << "the holder's own mood follows";
  a.reputation[bi] = -95.0f;
  b.setReputation(a.no, b.no, -10.0f);
  EXPECT_EQ(a.reputation[bi], -100.0f);
  EXPECT_EQ(b.emotion, 0.0f) << "asked by another, no mood changes";

  // The whole row is compared afterwards, so a refused call that wrote to a wrong entry would show
  // too. Refused are oneself, numbers out of range, a zombie and a dead character.
  const std::vector<float> before = a.reputation;
  a.setReputation(a.no, a.no, 10.0f);
  a.setReputation(-1, b.no, 10.0f);
  a.setReputation(a.no, Main::maxPlayer, 10.0f);
  a.setReputation(a.no, zombie.no, 10.0f);
  b.isDead = true;
  a.setReputation(a.no, b.no, 10.0f);
  EXPECT_EQ(a.reputation, before);
}

TEST_F(UpdateFixture, InformationSummariesKeepTheLowerNumberOnTies) {
  Character& a = person(0);
  Character& b = person(0);
  Character& c = person(0);
  settle();
  // Leaves three people alive, so the summaries rest on the few opinions set below.
  for (int i = 0; i < Main::castSize(); ++i)
    if (Character* x = Main::character(i); x && x != &a && x != &b && x != &c) x->isDead = true;
  a.reputation[static_cast<size_t>(b.no)] = 50.0f;
  a.reputation[static_cast<size_t>(c.no)] = 50.0f;
  b.reputation[static_cast<size_t>(a.no)] = 20.0f;
  c.reputation[static_cast<size_t>(a.no)] = -30.0f;
  a.informationUpdate();
  EXPECT_EQ(a.LoveMaxNo, b.no);
  EXPECT_EQ(a.LoveMax, 50.0f);
  EXPECT_EQ(a.HateMaxNo, a.no) << "its own entry, 0, is its lowest opinion";
  EXPECT_EQ(a.LovedMaxNo, b.no);
  EXPECT_EQ(a.HatedMaxNo, c.no);
  // The sum of what others think of a: 20 from b, -30 from c and 0 for itself. Divided by three
  // entries, not two, this gives the average below.
  EXPECT_EQ(a.TotalEval, -10.0f);
  EXPECT_NEAR(a.AVGEval, -10.0f / 3.0f, 1e-5f) << "the own entry is counted";
}

// An evaluation received: the reaction doubles the mood change, the spoken form answers from the
// word table of the receiver's sex and changes both opinions.
TEST_F(UpdateFixture, EvaluationsReactSpeakAndChangeOpinions) {
  Character& girl = person(0, 0);
  Character& boy = person(0, 1);
  settle();
  const size_t gi = static_cast<size_t>(girl.no), bi = static_cast<size_t>(boy.no);

  girl.sendEval0(boy.no, 10.0f);
  EXPECT_EQ(girl.emotion, 20.0f) << "the joy and the holder's own side";
  EXPECT_EQ(girl.reputation[bi], 10.0f);
  EXPECT_EQ(boy.reputation[gi], 0.0f) << "one way";
  EXPECT_TRUE(girl.preTalkText.empty()) << "no line is spoken";

  boy.sendEval(girl.no, -10.0f);
  EXPECT_EQ(boy.emotion, -20.0f);
  EXPECT_EQ(boy.reputation[gi], -10.0f);
  EXPECT_EQ(girl.reputation[bi], 0.0f) << "both sides fall";
  EXPECT_EQ(girl.emotion, 20.0f) << "the other side's mood stays";
  // The line is drawn from a table, so any entry of the boys' bad answers will do.
  bool fromBoysTable = false;
  for (std::string_view line : vocabulary::b_bad) fromBoysTable |= boy.preTalkText == line;
  EXPECT_TRUE(fromBoysTable) << boy.preTalkText;

  girl.sendEval(boy.no, 0.0f);
  EXPECT_EQ(girl.emotion, 20.0f) << "nothing to react to";
}

// The change goes to living characters of a type below 40, the hero left out. It bypasses the
// limit of 300, and 0.5 is exact in binary, so plain equality can be tested.
TEST_F(UpdateFixture, EveryoneAtSchoolChangesItsOpinionUnclamped) {
  Character& hero = person(0);
  Character& a = person(0);
  Character& teacher = person(2);
  Character& police = person(40);
  Character& dead = person(0);
  settle();
  dead.isDead = true;
  const size_t h = static_cast<size_t>(hero.no);
  a.reputation[h] = 300.0f;
  const float policeBefore = police.reputation[h];
  int others = 0;
  for (int i = 0; i < Main::castSize(); ++i)
    if (const Character* c = Main::character(i); c && i != hero.no && c->type < 40 && !c->isDead) ++others;

  main->setAllReputation(hero.no, 0.5f);
  EXPECT_EQ(a.reputation[h], 300.5f) << "past the range of a single change";
  EXPECT_EQ(teacher.reputation[h], 0.5f);
  EXPECT_EQ(police.reputation[h], policeBefore);
  EXPECT_EQ(dead.reputation[h], 0.0f);
  EXPECT_EQ(hero.reputation[h], 0.0f) << "not its own";
  EXPECT_GT(others, 3);

  // Numbers just below and just past the valid range must change nothing.
  main->setAllReputation(-1, 5.0f);
  main->setAllReputation(Main::maxPlayer, 5.0f);
  EXPECT_EQ(a.reputation[h], 300.5f);

  EXPECT_EQ(hero.getReputation(a.no), 300.5f);
  EXPECT_EQ(hero.getReputation(-1), 0.0f);
  // Cuts the row so that the hero's number is the first index past its end. The lookup has to
  // answer 0 instead of reading there.
  a.reputation.resize(static_cast<size_t>(hero.no));
  EXPECT_EQ(hero.getReputation(a.no), 0.0f) << "a row too short";

  // Raises both moods. The shortened row keeps its length, so no opinion was written on the way.
  hero.GetEmotionTogether(teacher.no, 15);
  EXPECT_EQ(hero.emotion, 15.0f);
  EXPECT_EQ(teacher.emotion, 15.0f);
  EXPECT_EQ(a.reputation.size(), static_cast<size_t>(hero.no)) << "no opinion changes";
}

// The hand: taken in kinematic and counted by its food number; dropped at once or as a routine,
// thrown forward after the swing; deleted from the world.
TEST_F(UpdateFixture, TheHandTakesDropsThrowsAndDeletes) {
  Character& c = person(0);
  auto& hand = world.createObject("RightHand", &c.object());
  c.playerRightHand = &hand;
  settle();
  auto food = [&](const char* name) {
    eng::SceneObject& o = world.createObject(name);
    o.setPosition(eng::Vec3(5.0f, 1.0f, 5.0f));
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.isTrigger = true});
    o.addComponent<eng::Rigidbody>();
    return &o;
  };

  eng::SceneObject* bread = food("Cola");
  c.itemEquipRightHand(bread);
  EXPECT_EQ(c.holdItem.get(), bread);
  EXPECT_EQ(c.isItemHave, 0) << "the food number of its name";
  EXPECT_EQ(bread->parent(), &hand);
  EXPECT_TRUE(bread->getComponent<eng::Rigidbody>()->isKinematic());
  c.ItemDrop();
  EXPECT_EQ(c.holdItem.get(), nullptr);
  EXPECT_EQ(c.isItemHave, -1);
  EXPECT_EQ(bread->parent(), nullptr);
  EXPECT_FALSE(bread->getComponent<eng::Rigidbody>()->isKinematic());
  EXPECT_FALSE(bread->getComponent<eng::BoxCollider>()->isTrigger());

  eng::SceneObject* thrown = food("Cola");
  c.itemEquipRightHand(thrown);
  // Started on the manager: the character's own pass would end its routines.
  main->start(c.ItemDrop(true), "ItemDrop");
  EXPECT_EQ(c.isItemHave, -1) << "the slot empties at once";
  EXPECT_EQ(thrown->parent(), &hand) << "released after the swing";
  // Gives the swing about 0.67 s to finish; after the release the item must be moving on its own.
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(thrown->parent(), nullptr);
  EXPECT_EQ(c.holdItem.get(), nullptr);
  EXPECT_GT(glm::length(thrown->getComponent<eng::Rigidbody>()->velocity()), 1.0f);

  eng::SceneObject* eaten = food("Cola");
  c.itemEquipRightHand(eaten);
  c.itemDelete();
  EXPECT_EQ(c.holdItem.get(), nullptr);
  EXPECT_EQ(c.isItemHave, -1);
  // The hand is empty at once, but the deleted object needs a frame to leave the world.
  frame();
  EXPECT_EQ(world.find("/Cola"), bread) << "only the first, dropped one is left at the top";
}

}  // namespace
}  // namespace game::testing
