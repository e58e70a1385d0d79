// The school clock: its rates, the phase table, the once-per-second tick, the pause gate, the
// attack window, the advert and boost timers, the title-menu shortcuts, the clock text with its
// calendar turn, sun, sky and hands, and the hourly zombie arrivals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/render/light.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/save_data.h"
#include "game/interface/joypad.h"
#include "tests/game/button_presses.h"
#include "tests/game/clock_fixture.h"
#include "tests/game/start_up_fixture.h"

namespace game {
namespace {

using testing::ClockFixture;
using testing::Press;
using testing::presses;
using st = Character::st;

// ---------------------------------------------------------------------------------------------
// Rates.

using ClockRateTest = ClockFixture;

// Six hundred frames of 1/60 s make ten real seconds, so an advance of 100 means ten clock seconds
// per real second, 106 means 10.6 in a lesson, and 250 means 25 before 07:00 and after 18:00.
// Assemblies and measurements keep the plain day rate. speed4 multiplies whichever rate applies: 7
// * 250 = 1750.
TEST_F(ClockRateTest, TenRealSecondsAdvanceTheClockByThePeriodsRate) {
  // Times and counters at which no phase row matches, so only the rate moves the clock.
  struct Case {
    const char* what;
    int state;
    // Start value for timeSchedule, which the phase table reads together with the time of day. It
    // has to suit the start time, or a row would fire and change the state in the middle of the
    // measurement.
    float counter;
    float start;
    float speed;
    // Clock seconds expected after ten real seconds. Start plus advance must stay short of the
    // next phase: 29000 + 700 = 29700 is still before the 08:30 break at 30600.
    float advance;
  } cases[] = {
      {"by day", st::finStudy, 2, 30000, 1, 100},
      {"in a lesson", st::gotoClassRoom, 2, 30000, 1, 106},
      {"in an assembly", st::allSchoolMeetings, 3, 33000, 1, 100},
      {"in a measurement", st::physicalMeasure, 4, 36100, 1, 100},
      {"before 07:00", st::afterSchool, 0, 10000, 1, 250},
      {"after 18:00", st::afterSchool, 9, 70000, 1, 250},
      {"half speed", st::finStudy, 2, 30000, 0.5f, 50},
      {"speed 7", st::finStudy, 2, 29000, 7, 700},
      {"speed 7 at night", st::afterSchool, 9, 66000, 7, 1750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->state = c.state;
    main->timeSchedule = c.counter;
    main->datetime = c.start;
    Main::speed4 = c.speed;
    frames(600);
    // The clock is a float, as the game keeps it: many small steps round by up to 1%.
    EXPECT_NEAR(main->datetime - c.start, c.advance, c.advance * 0.01f);
    // Guards the choice of cases: a lesson row that fired would have raised the counter.
    EXPECT_EQ(main->timeSchedule, c.counter);
  }
}

// At ten clock seconds per real second, a frame capped at a third of a second moves the clock by
// 3.33. Uncapped, the same stall would move it by 50.
TEST_F(ClockRateTest, LongFrameIsCappedBeforeTheClockUsesIt) {
  main->state = st::finStudy;
  main->timeSchedule = 2;
  main->datetime = 30000;
  frame(5.0);  // a stall of five seconds counts as a third of one
  EXPECT_NEAR(main->datetime, 30000 + 3.33f, 0.01f);
}

// ---------------------------------------------------------------------------------------------
// The phase table.

using PhaseTableTest = ClockFixture;

// Lists each row that matched, whether or not it started anything. The fixture's startedPhases()
// keeps only those that did, so comparing the two shows rows that matched to no effect.
std::vector<std::string> firedRows(const std::vector<Main::ClockEvent>& events) {
  std::vector<std::string> out;
  for (const Main::ClockEvent& e : events)
    if (e.kind == Main::ClockEvent::Kind::Phase) out.emplace_back(e.phase);
  return out;
}

// The 09:00 row (32400) and the 10:00 row (36000) are both overdue here. Each frame lets one row
// through, and that row raises the counter by one, so catching up takes two frames: 2 to 3, then 3
// to 4.
TEST_F(PhaseTableTest, JumpOverSeveralThresholdsFiresOneRowPerFrameLatestFirst) {
  schoolCast();
  main->state = st::finStudy;
  main->timeSchedule = 2;
  main->datetime = 36300;  // 10:05, counter still at the 08:00 lesson
  frame();
  EXPECT_EQ(firedRows(events), std::vector<std::string>{"GotoClassRoom"});
  EXPECT_EQ(main->timeSchedule, 3);
  frame();
  EXPECT_EQ(firedRows(events), (std::vector<std::string>{"GotoClassRoom", "GotoClassRoom"}));
  EXPECT_EQ(main->timeSchedule, 4);
  frames(5);
  // The 09:30 and 10:30 breaks are not due: 10:05 is before the 10:30 row.
  EXPECT_EQ(firedRows(events).size(), 2u);
}

// Keeps the whole event where firedRows keeps the name alone, so that a test can also check the
// started flag and the state.
std::vector<Main::ClockEvent> phaseEvents(const std::vector<Main::ClockEvent>& all) {
  std::vector<Main::ClockEvent> out;
  for (const Main::ClockEvent& e : all)
    if (e.kind == Main::ClockEvent::Kind::Phase) out.push_back(e);
  return out;
}

TEST_F(PhaseTableTest, LessonThenLessonOfTheNextHourDoesNothingWhileTheLessonRuns) {
  schoolCast();
  main->state = st::finStudy;
  main->timeSchedule = 2;
  main->datetime = 36300;
  frames(2);
  // The filtered list is built completely before it replaces the member, so passing events to the
  // helper and assigning to it in one line is fine.
  events = phaseEvents(events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].started);
  // The first lesson row may lead to either a lesson or an assembly, and the test accepts both.
  EXPECT_TRUE(events[0].state == st::gotoClassRoom || events[0].state == st::allSchoolMeetings) << events[0].state;
  // The second lesson row finds a lesson (or assembly) under way.
  EXPECT_FALSE(events[1].started);
}

// 65000 is 18:03 with the counter still at a morning value. The rows for lunch, the afternoon
// lessons and the clubs are all overdue too, yet only AfterSchool fires; they are not caught up
// one by one as the lessons are.
TEST_F(PhaseTableTest, EighteenOClockBeforeClubsGoesStraightToAfterSchool) {
  schoolCast();
  main->state = st::gotoClassRoom;
  main->timeSchedule = 3;
  main->datetime = 65000;
  frame();
  ASSERT_EQ(firedRows(events), std::vector<std::string>{"AfterSchool"});
  EXPECT_TRUE(phaseEvents(events)[0].started);
  EXPECT_EQ(main->state, st::afterSchool);
  frame();  // AfterSchool set the counter back to 8; its row matches once more, to no effect
  EXPECT_EQ(main->timeSchedule, 9);
  EXPECT_FALSE(phaseEvents(events).back().started);
}

// Unlike a lesson row, the break row leaves the counter at 2, so it matches again in the next
// frame. Ten frames move the clock by under two seconds from 08:30, well inside the window, which
// gives ten matches but a single start.
TEST_F(PhaseTableTest, BreakRowRefreshesTheStatusEveryFrameOfItsWindow) {
  schoolCast();
  main->state = st::gotoClassRoom;
  main->timeSchedule = 2;
  main->datetime = 30600;
  frames(10);
  const std::vector<std::string> rows = firedRows(events);
  ASSERT_EQ(rows.size(), 10u);
  for (const std::string& r : rows) EXPECT_EQ(r, "FreeTime");
  EXPECT_EQ(startedPhases(), std::vector<std::string>{"FreeTime"});
  EXPECT_EQ(main->timeSchedule, 2);
  // The once-per-second tick is first due after half a second. Ten frames are only a sixth of a
  // second, so this text cannot come from the tick.
  EXPECT_NE(status->text().find("自由时间"), std::string::npos) << status->text();
}

TEST_F(PhaseTableTest, WholeDayAtSpeedSevenRunsEveryPhaseInOrderAndTurnsTheCalendar) {
  schoolCast();
  Main::speed4 = 7;
  struct Seen {
    std::string phase;
    int day;
    float at;
  };
  // Collects started phases only, together with the day and clock time at which each one fired.
  std::vector<Seen> seen;
  // Replaces the fixture's watcher, so events stays empty in this test. The lambda refers to the
  // local list, so no frame may run after the body ends; the fixture's destructor then removes the
  // watcher.
  Main::clockWatcher = [&seen](const Main::ClockEvent& e) {
    if (e.kind == Main::ClockEvent::Kind::Phase && e.started) seen.push_back({std::string(e.phase), e.day, e.datetime});
  };
  // Makes the later check on the same key meaningful: nothing has been saved before the calendar
  // turns.
  ASSERT_FALSE(SaveData::ContainsKey("env1"));
  // Stops an endless loop if a phase never starts. At speed 7 a full day takes roughly 50,000
  // frames: about 34,000 for the eleven hours from 07:00 to 18:00 and 16,000 for the faster
  // thirteen hours of night.
  int guard = 0;
  while (!(main->day == 1 && seen.size() >= 15) && ++guard < 80000) frame();
  ASSERT_LT(guard, 80000) << "the second morning never came";

  struct Expect {
    const char* phase;
    float at;
  } expected[] = {
      {"GotoSchool", 25200},   {"GotoClassRoom", 28800}, {"FreeTime", 30600},  {"GotoClassRoom", 32400},
      {"FreeTime", 34200},     {"GotoClassRoom", 36000}, {"FreeTime", 37800},  {"GotoClassRoom", 39600},
      {"lunchTime", 41400},    {"GotoClassRoom", 46800}, {"FreeTime", 48600},  {"GotoClassRoom", 50400},
      {"ClubTime", 52200},     {"AfterSchool", 64800},   {"GotoSchool", 25200},
  };
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].phase, expected[i].phase);
    // Only the last entry, the second GotoSchool, belongs to day 1; the fourteen before it are all
    // on day 0.
    EXPECT_EQ(seen[i].day, i + 1 < seen.size() ? 0 : 1);
    // The start and end of the day set the clock exactly; the others fire within a frame.
    EXPECT_GE(seen[i].at, expected[i].at);
    // The bound is one frame at the fastest rate: 25 * 7 / 60 is about 2.92 clock seconds. By day
    // a frame moves the clock by little more than one.
    EXPECT_LT(seen[i].at, expected[i].at + 3.0f);
  }
  EXPECT_TRUE(SaveData::ContainsKey("env1")) << "the calendar turn saves the settings";
  EXPECT_EQ(main->timeSchedule, 0) << "GotoSchool sets the counter back; the next frame raises it";
  frame();
  EXPECT_EQ(main->timeSchedule, 1);
}

// ---------------------------------------------------------------------------------------------
// The once-per-second tick, pause, the attack window, the advert and the boost label.

using LoopTimersTest = ClockFixture;

// The tick leaves its trace in nextTime, so a change of that value marks the frame in which it
// ran. Ticks are expected at frames 30, 90, 150 and so on up to 570.
TEST_F(LoopTimersTest, TickRunsEverySixtiethFrame) {
  main->state = st::finStudy;
  main->timeSchedule = 2;
  main->datetime = 30000;
  std::vector<uint64_t> ticks;
  float last = main->nextTime;
  for (int i = 0; i < 600; ++i) {
    frame();
    if (main->nextTime != last) {
      ticks.push_back(world.time().frameCount());
      last = main->nextTime;
    }
  }
  ASSERT_GE(ticks.size(), 9u);
  EXPECT_EQ(ticks[0], 30u);  // half a second after the start
  for (size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 60u) << i;
  EXPECT_FALSE(status->text().empty());
}

// The 200 paused frames last 3.3 s, longer than the attack window, the paint cool-down and the
// wait for the first tick, so a timer that ignored the pause would show it.
TEST_F(LoopTimersTest, PauseHoldsClockTimersAndTickThenTheFirstFrameAfterTicks) {
  main->state = st::finStudy;
  main->timeSchedule = 2;
  main->datetime = 30000;
  // The advert clock also stands still while the title menu shows. Without this line the appTime
  // check would pass even if the pause did nothing.
  Main::isTopMenu = false;
  main->inAttack = true;
  main->env1.greenTimer = 100;
  main->appTime = 50;
  main->paintTimer = 0.3f;
  Main::pause = true;
  frames(200);
  EXPECT_EQ(main->datetime, 30000);
  EXPECT_EQ(main->attackTimer, 0);
  EXPECT_EQ(main->env1.greenTimer, 100);
  EXPECT_EQ(main->appTime, 50);
  EXPECT_EQ(main->paintTimer, 0.3f);
  // The tick's due time is left where it was, not moved along with the pause. That is why the tick
  // is overdue when play resumes.
  EXPECT_EQ(main->nextTime, 0.5f);
  EXPECT_TRUE(status->text().empty());

  Main::pause = false;
  frame();
  EXPECT_GT(main->nextTime, 0.5f) << "the tick that fell due during the pause runs at once";
  EXPECT_FALSE(status->text().empty());
  EXPECT_GT(main->datetime, 30000);
  EXPECT_LT(main->env1.greenTimer, 100);
}

// 1.3 s is exactly 78 frames of 1/60 s. Rounding in the float sum can leave the timer a hair under
// 1.3 after frame 78, so frame 79 is accepted as well.
TEST_F(LoopTimersTest, AttackWindowClosesInTheFrameItsTimerPassesOnePointThreeSeconds) {
  main->inAttack = true;
  main->attackTimer = 0;
  // Zero means not yet closed. If the window never closes, the loop ends at 100 with this still
  // zero and the last check fails.
  int closedAt = 0;
  for (int i = 1; i <= 100 && !closedAt; ++i) {
    frame();
    if (!main->inAttack) closedAt = i;
    else EXPECT_LE(main->attackTimer, 1.3f);
  }
  // Closing the window clears the flag but leaves the timer at the value that closed it.
  EXPECT_GT(main->attackTimer, 1.3f);
  EXPECT_TRUE(closedAt == 78 || closedAt == 79) << closedAt;
}

// The cool-down is used up after about 18 of the 30 frames. The step that crosses zero overshoots
// by at most 1/60 s, about 0.017, hence the bound of -0.02; a timer that kept running would reach
// -0.2.
TEST_F(LoopTimersTest, PaintCoolDownRunsDownToJustBelowZeroAndStops) {
  main->paintTimer = 0.3f;
  frames(30);
  EXPECT_LT(main->paintTimer, 0.0f);
  EXPECT_GT(main->paintTimer, -0.02f);
}

// 0.05 s is three frames' worth, so twenty frames under the title would have used it up, and five
// frames in play are enough to do so.
TEST_F(LoopTimersTest, IntervalAdvertFiresOnceAndNeverWhileTheTitleShows) {
  Main::isTopMenu = true;
  main->appTime = 0.05f;
  frames(20);
  EXPECT_EQ(main->appTime, 0.05f) << "the advert clock stands while the title menu shows";

  Main::isTopMenu = false;
  frames(5);
  // On firing, the timer jumps to exactly -10 and no longer counts down, so the exact comparison
  // holds here and again sixty frames later.
  EXPECT_EQ(main->appTime, -10.0f);
  frames(60);
  EXPECT_EQ(main->appTime, -10.0f) << "parked: later frames call it to no effect";
}

// The unrounded time picks the unit: 59.6 is still under a minute and shows as 60 seconds, while
// 60.2 already shows as 1min. Minutes drop the remainder, so 125.7 gives 2min. Once the time has
// run out the label is emptied.
TEST_F(LoopTimersTest, BoostLabelShowsRoundedSecondsThenWholeMinutes) {
  Main::isTopMenu = false;
  struct Case {
    float left;  // after the frame
    bool english;
    const char* label;
  } cases[] = {
      {59.6f, true, "Boost 60"}, {125.7f, true, "Boost 2min"}, {125.7f, false, "Boost 2分"},
      {60.2f, true, "Boost 1min"}, {3.2f, true, "Boost 3"},     {-0.01f, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Main::English = c.english;
    // The frame takes its own length off the timer before the label is written, so that length is
    // added first to land on the wanted value.
    main->env1.greenTimer = c.left + static_cast<float>(kFrame);
    frame();
    EXPECT_NEAR(main->env1.greenTimer, c.left, 1e-3f);
    EXPECT_EQ(boost->text(), c.label);
  }
}

// With no status widget bound, the game loop moves neither the clock nor the boost timer. Normally
// these sixty frames would add ten clock seconds and take one second off the boost.
TEST_F(LoopTimersTest, MissingStatusWidgetStopsTimersAndClock) {
  Main::isTopMenu = false;
  main->StatusText.reset();
  main->datetime = 30000;
  main->timeSchedule = 2;
  main->env1.greenTimer = 10;
  frames(60);
  EXPECT_EQ(main->datetime, 30000);
  EXPECT_EQ(main->env1.greenTimer, 10);
}

// ---------------------------------------------------------------------------------------------
// Title-menu shortcuts and the A / B buttons.

using TitleShortcutTest = ClockFixture;

// The script holds button 0 from frame 1 to 3 and button 1 from frame 4 to 6. Only the release
// frames 3 and 6 may count, not the press and not the frames in between.
TEST_F(TitleShortcutTest, PadButtonsCountInTheFrameTheyAreReleased) {
  world.service<eng::Input>().setSource(std::make_unique<eng::ScriptedInput>(
      "@1 button \"joystick button 0\" down\n@3 button \"joystick button 0\" up\n"
      "@4 button \"joystick button 1\" down\n@6 button \"joystick button 1\" up\n",
      "pad"));
  Main::isTopMenu = false;  // only the buttons are read here
  std::vector<int> a, b;
  for (int f = 1; f <= 7; ++f) {
    frame();
    if (main->buttonA()) a.push_back(f);
    if (main->buttonB()) b.push_back(f);
  }
  EXPECT_EQ(a, std::vector<int>{3});
  EXPECT_EQ(b, std::vector<int>{6});
}

TEST_F(TitleShortcutTest, OnScreenPadButtonCountsInTheFrameOfItsClick) {
  // These names form the path /Canvas/Game/Joypad/B that the scripted click uses, so the hierarchy
  // must be built exactly like this and before bindControls() runs.
  eng::SceneObject& canvas = world.createObject("Canvas");
  eng::SceneObject& game = world.createObject("Game", &canvas);
  eng::SceneObject& pad = world.createObject("Joypad", &game);
  for (const char* name : {"A", "B"}) {
    eng::SceneObject& button = world.createObject(name, &pad);
    button.addComponent<eng::EventTrigger>();
    button.addComponent<Joypad>();
  }
  main->bindControls();
  world.service<eng::Ui>();
  world.service<eng::Input>().setSource(
      std::make_unique<eng::ScriptedInput>("@3 click /Canvas/Game/Joypad/B\n", "pad"));
  Main::isTopMenu = false;
  std::vector<int> a, b;
  for (int f = 1; f <= 5; ++f) {
    frame();
    if (main->buttonA()) a.push_back(f);
    if (main->buttonB()) b.push_back(f);
  }
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b, std::vector<int>{3});
}

// The press in frame 1 must do nothing and the release in frame 2 must record the request. No
// phase row is due at 25300 with the counter at 1, so an ordinary frame would simply add about
// 0.17 to the clock.
TEST_F(TitleShortcutTest, ButtonAAsksToStartTheGameAndEndsThatFrame) {
  schoolCast();
  world.service<eng::Input>().setSource(std::make_unique<eng::ScriptedInput>(
      "@1 button \"joystick button 0\" down\n@2 button \"joystick button 0\" up\n", "pad"));
  main->noZombie = true;
  main->state = st::gotoSchool;
  main->timeSchedule = 1;
  main->datetime = 25300;
  frame();
  EXPECT_TRUE(presses(calls).empty());
  // Read after the press frame, which still moves the clock, so the comparison covers the release
  // frame alone.
  const float before = main->datetime;
  frame();
  EXPECT_EQ(presses(calls), (std::vector<Press>{{1, 1}}));
  EXPECT_EQ(main->datetime, before) << "the frame of the shortcut does not move the clock";
}

// The same button is pressed and released twice, once with the title up and once in play. The
// record must grow on the first release only.
TEST_F(TitleShortcutTest, ButtonBAsksForTheGameWithoutZombiesOnlyWhileTheTitleShows) {
  schoolCast();
  world.service<eng::Input>().setSource(std::make_unique<eng::ScriptedInput>(
      "@1 button \"joystick button 1\" down\n@2 button \"joystick button 1\" up\n"
      "@3 button \"joystick button 1\" down\n@4 button \"joystick button 1\" up\n",
      "pad"));
  frames(2);
  EXPECT_EQ(presses(calls), (std::vector<Press>{{1, 12}}));
  Main::isTopMenu = false;  // in play, B belongs to the player's controls
  frames(2);
  EXPECT_EQ(presses(calls).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The clock text: calendar, sun, sky and hands.

using ClockTextTest = ClockFixture;

// Seconds are cut off, not rounded: 3599.9 shows 00:59 rather than 01:00, and 45296 is 12 h 34 min
// 56 s and shows 12:34. Exactly 86400 is not wrapped to 00:00.
TEST_F(ClockTextTest, WritesHoursAndMinutesWithTwoDigits) {
  struct Case {
    float t;
    const char* text;
  } cases[] = {{25500, "07:05"}, {0, "00:00"}, {59.9f, "00:00"}, {3599.9f, "00:59"}, {45296, "12:34"}, {86399, "23:59"}, {86400, "24:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    main->datetime = c.t;
    EXPECT_EQ(main->getDatetime(), c.text);
    EXPECT_EQ(Main::timeOfDayText(c.t), c.text);
  }
}

// The day turns only when the clock is strictly greater than 86400. The turn subtracts a full day,
// so 86400.5 becomes 0.5 and the fraction is not lost. Passing midnight can thus change the hour
// twice, from 23 to 24 and from 24 to 0.
TEST_F(ClockTextTest, CalendarTurnsOnlyPastMidnightAndSavesTheSettings) {
  main->preHour = 23;
  main->datetime = 86400;
  EXPECT_EQ(main->getDatetime(), "24:00");
  EXPECT_EQ(main->day, 0);
  EXPECT_EQ(main->preHour, 24) << "24:00 counts as a new hour";
  EXPECT_FALSE(SaveData::ContainsKey("env1"));

  main->datetime = 86400.5f;
  EXPECT_EQ(main->getDatetime(), "00:00");
  EXPECT_EQ(main->day, 1);
  EXPECT_NEAR(main->datetime, 0.5f, 0.01f);
  EXPECT_EQ(main->preHour, 0) << "and hour 0 is a further change";
  EXPECT_TRUE(SaveData::ContainsKey("env1"));
}

// The values fit 0.12 + 1.32x - 0.36x², capped at 1, where x is the share of the way from midnight
// to noon. 07:00 gives x = 7/12 and 0.12 + 0.77 - 0.1225 = 0.7675. The afternoon mirrors the
// morning, so 13:30 equals 10:30; the cap is reached just after 10:30.
TEST_F(ClockTextTest, SunFollowsTheTimeOfDay) {
  eng::Light& sun = world.createObject("Sun").addComponent<eng::Light>();
  main->sun = &sun;
  struct Case {
    float t;
    float intensity;
  } cases[] = {{0, 0.12f},       {21600, 0.69f}, {64800, 0.69f}, {25200, 0.7675f},
               {37800, 0.99937f}, {37860, 1.0f}, {43200, 1.0f},  {48540, 1.0f}, {48600, 0.99937f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    main->datetime = c.t;
    main->getDatetime();
    EXPECT_NEAR(sun.intensity(), c.intensity, 1e-4f);
    EXPECT_NEAR(sun.bounceIntensity(), c.intensity, 1e-4f);
  }
}

TEST_F(ClockTextTest, SkyFollowsTheHourUnlessItRains) {
  const eng::RenderSettings& settings = world.service<eng::Render>().settings();
  for (int hour = 0; hour < 24; ++hour) {
    SCOPED_TRACE(hour);
    // Half past each hour, so that every hour is tested away from its edges.
    main->datetime = static_cast<float>(hour * 3600 + 1800);
    main->whether = 0;
    main->getDatetime();
    const char* want = hour <= 5 ? "night" : hour == 6 ? "morning" : hour <= 16 ? "day" : hour <= 18 ? "evening" : "night";
    ASSERT_TRUE(settings.skybox);
    EXPECT_EQ(settings.skybox->name(), want);
    // Rain must replace the sky within the same hour, and the next pass sets it back to 0, so the
    // sky cannot depend on a change of hour alone.
    main->whether = 1;
    main->getDatetime();
    EXPECT_EQ(settings.skybox->name(), "rain");
  }
}

// The hour hand turns half a degree per minute and the minute hand six. 07:30 is 450 minutes,
// giving 225 and 180 degrees; 59 seconds later nothing has moved. 12:34 is 754 minutes, or 377
// degrees, which is 17 after a full turn.
TEST_F(ClockTextTest, HandsTurnInWholeMinutesOnEveryClockTheSceneHas) {
  const auto hand = [this](const char* name) { return &world.createObject(name); };
  main->ClockShort = hand("short");
  main->ClockLong = hand("long");
  // Three class-room clocks; the other entries stay empty and are skipped.
  for (int i = 0; i < 3; ++i) {
    main->ClockShort2[static_cast<size_t>(i)] = hand("short2");
    main->ClockLong2[static_cast<size_t>(i)] = hand("long2");
  }
  // Reads the turn about z by rotating the x axis and measuring its angle. atan2 answers between
  // -180 and 180, so a full turn is added and the remainder taken to compare on a scale from 0 to
  // 360.
  const auto zOf = [](eng::SceneObject* o) {
    const eng::Vec3 r = o->localRotation() * eng::Vec3(1.0f, 0.0f, 0.0f);
    return std::fmod(std::atan2(r.y, r.x) * 180.0f / 3.14159265f + 360.0f, 360.0f);
  };
  struct Case {
    float t;
    float hourDeg, minuteDeg;
  } cases[] = {{27000, 225, 180}, {27059, 225, 180}, {27120, 226, 192}, {0, 0, 0}, {45296, 17, 204}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    main->datetime = c.t;
    main->getDatetime();
    EXPECT_NEAR(zOf(main->ClockShort.get()), c.hourDeg, 0.01f);
    EXPECT_NEAR(zOf(main->ClockLong.get()), c.minuteDeg, 0.01f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(zOf(main->ClockShort2[static_cast<size_t>(i)].get()), c.hourDeg, 0.01f);
      EXPECT_NEAR(zOf(main->ClockLong2[static_cast<size_t>(i)].get()), c.minuteDeg, 0.01f);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hourly zombie arrivals.

using ArrivalTest = ClockFixture;

// Counts types 50 and 54 only, the two kinds that arrive by the hour. A cleared slot still lies
// within castSize() but yields no character, hence the null check.
int livingZombies() {
  int n = 0;
  for (int no = 0; no < Main::castSize(); ++no)
    if (const Character* c = Main::character(no); c && !c->isDead && (c->type == 50 || c->type == 54)) ++n;
  return n;
}

// Runs the clock text at the next hour and answers how many characters arrived.
int nextHour(Main& m) {
  const int before = Main::castSize();
  // One minute past the hour after preHour, so the clock text sees a new hour. After 23 this wraps
  // to 00:01 directly and never exceeds 86400, so the day, and the cap that depends on it, stays
  // as the test set it.
  m.datetime = static_cast<float>((m.preHour + 1) % 24 * 3600 + 60);
  m.getDatetime();
  return Main::castSize() - before;
}

// On day 0 the cap is five: the first hour brings the full three, the second only the two places
// left, the third none. Once the cap is 20, the fifteen free places fill in five hours at three an
// hour, and the remaining hours add nobody.
TEST_F(ArrivalTest, ArrivalsKeepTheLivingZombiesWithinTheDaysCap) {
  schoolCast();
  Main::ZombieSpawn = 3;
  main->preHour = 6;
  EXPECT_EQ(nextHour(*main), 3);
  EXPECT_EQ(nextHour(*main), 2);
  EXPECT_EQ(nextHour(*main), 0);
  EXPECT_EQ(livingZombies(), 5);
  main->datetime = 8 * 3600 + 120;  // same hour again: nobody
  main->getDatetime();
  EXPECT_EQ(Main::castSize(), 68);

  main->day = 5;  // from day 5 on the cap is 20
  int arrived = 0;
  for (int h = 0; h < 10; ++h) arrived += nextHour(*main);
  EXPECT_EQ(arrived, 15);
  EXPECT_EQ(livingZombies(), 20);
}

// Five hours at four each fill the cap of 20 exactly, giving numbers 63 to 82. The world is not
// stepped here, so the newcomers are checked as they were placed, before they can move.
TEST_F(ArrivalTest, NewcomerIsAZombieWithDrawnNeedsNearAnArrivalPoint) {
  schoolCast();
  Main::ZombieSpawn = 4;
  main->day = 10;
  main->preHour = 6;
  bool sawSecondKind = false;
  for (int h = 0; h < 5; ++h) nextHour(*main);
  ASSERT_EQ(Main::castSize(), 63 + 20);
  for (int no = 63; no < Main::castSize(); ++no) {
    SCOPED_TRACE(no);
    const Character* z = Main::character(no);
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(z->type == 50 || z->type == 54);
    sawSecondKind |= z->type == 54;
    EXPECT_GE(z->hungry, 0.0f);
    EXPECT_LE(z->hungry, 30.0f);
    EXPECT_EQ(z->urine, 0.0f);
    EXPECT_GE(z->hp, 50.0f);
    EXPECT_LE(z->hp, 100.0f);
    EXPECT_EQ(z->hpMax, z->hp);
    EXPECT_GE(z->money, 250);
    EXPECT_LE(z->money, 599);
    const eng::Vec3 p = Main::characterObject(no)->position();
    const eng::Vec3 a = main->SpawnZ->position(), b = main->SpawnZ2->position();
    const bool nearA = std::abs(p.x - a.x) <= 1.5f && std::abs(p.z - a.z) <= 1.5f;
    const bool nearB = std::abs(p.x - b.x) <= 1.5f && std::abs(p.z - b.z) <= 1.5f;
    EXPECT_TRUE(nearA || nearB) << p.x << "," << p.z;
  }
  // With three in ten, the chance that twenty draws contain none of this kind is below 0.1%, and
  // the fixture's fixed seed makes the draws repeatable.
  EXPECT_TRUE(sawSecondKind) << "about three in ten are of the second kind";
}

// Same set-up as the test before, which does see type 54, so the difference comes from the iOS
// flag together with the low play count.
TEST_F(ArrivalTest, EarlyIOSPlaysBringOnlyTheFirstKind) {
  schoolCast();
  Main::iOS = true;
  main->env1.playCount = 3;
  Main::ZombieSpawn = 4;
  main->day = 10;
  main->preHour = 6;
  for (int h = 0; h < 5; ++h) nextHour(*main);
  ASSERT_EQ(Main::castSize(), 83);
  for (int no = 63; no < 83; ++no) EXPECT_EQ(Main::character(no)->type, 50) << no;
}

// Of the seven added characters only the living type 50 counts: three are of other types, two are
// dead, and the last one's slot is cleared. The day's cap of five then leaves four places; each
// further one counted would lower the result.
TEST_F(ArrivalTest, OnlyLivingZombiesOfTheArrivingKindsCountTowardTheCap) {
  schoolCast();
  person(51);
  person(52);
  person(53);
  person(50).isDead = true;
  person(54).isDead = true;
  person(50);
  person(54);
  Main::clearCharacterSlot(Main::castSize() - 1);
  Main::ZombieSpawn = 4;
  main->preHour = 6;
  EXPECT_EQ(nextHour(*main), 4) << "one living zombie of five";
}

TEST_F(ArrivalTest, NoArrivalsWithoutZombiesOrWithASpawnCountOfZero) {
  schoolCast();
  main->preHour = 6;
  Main::ZombieSpawn = 0;
  EXPECT_EQ(nextHour(*main), 0);
  Main::ZombieSpawn = 2;
  main->noZombie = true;
  for (int h = 0; h < 5; ++h) EXPECT_EQ(nextHour(*main), 0);
  Main::ZombieSpawn = -3;  // a damaged settings file
  // Zombies are allowed again first, so the negative count alone has to stop the arrivals.
  main->noZombie = false;
  EXPECT_EQ(nextHour(*main), 0);
}

TEST_F(ArrivalTest, DamagedSpawnCountBringsAtMostFourAnHour) {
  schoolCast();
  Main::ZombieSpawn = 1000;
  // Raises the cap to 20, so that the result of four shows the hourly limit and not the cap.
  main->day = 10;
  main->preHour = 6;
  EXPECT_EQ(nextHour(*main), 4);
}

// Newcomers are appended, so after a refused spawn the last number still belongs to an old
// character, who must not receive the newcomer's draws. The values set here lie outside the drawn
// ranges (hunger to 30, money to 599, health to 100) and the position is far from both arrival
// points, so any overwrite would show.
TEST_F(ArrivalTest, RefusedSpawnLeavesTheLastCharacterAlone) {
  schoolCast();
  Character& last = *Main::character(62);
  last.hungry = 42;
  last.money = 1234;
  last.hp = last.hpMax = 150;
  Main::characterObject(62)->setPosition(eng::Vec3(3.0f, 0.0f, 4.0f));
  main->xl = 20;  // the scene refuses ordinary spawns
  Main::ZombieSpawn = 2;
  main->preHour = 6;
  eng::LogCapture quiet;
  EXPECT_EQ(nextHour(*main), 0);
  EXPECT_EQ(last.hungry, 42);
  EXPECT_EQ(last.money, 1234);
  EXPECT_EQ(last.hp, 150);
  EXPECT_EQ(Main::characterObject(62)->position(), eng::Vec3(3.0f, 0.0f, 4.0f));
  EXPECT_EQ(main->chIndex, 63);
}

// ---------------------------------------------------------------------------------------------
// The loaded school.

TEST(SchoolClockTest, FirstLoopFrameStartsTheDayAndBringsTheFirstZombie) {
  testing::StartedGame g;
  g.load();
  ASSERT_TRUE(g.main->loadComplete);
  ASSERT_EQ(Main::castSize(), 63);
  // One frame does both jobs: the morning row sets the clock to exactly 07:00, and the new hour
  // brings the day's first arrival as number 63.
  g.frames(1);
  EXPECT_EQ(g.main->state, st::gotoSchool);
  EXPECT_EQ(g.main->datetime, 25200.0f);
  ASSERT_EQ(Main::castSize(), 64);
  const Character* z = Main::character(63);
  ASSERT_NE(z, nullptr);
  EXPECT_TRUE(z->type == 50 || z->type == 54) << z->type;
  EXPECT_GE(z->hungry, 0.0f);
  EXPECT_LE(z->hungry, 30.0f);
  EXPECT_EQ(z->urine, 0.0f);
  EXPECT_GE(z->hp, 50.0f);
  EXPECT_LE(z->hp, 100.0f);
  EXPECT_EQ(z->hpMax, z->hp);
  EXPECT_GE(z->money, 250);
  EXPECT_LE(z->money, 599);
  const eng::Vec3 p = Main::characterObject(63)->position();
  const eng::Vec3 a = g.main->SpawnZ->position(), b = g.main->SpawnZ2->position();
  const bool nearA = std::abs(p.x - a.x) <= 1.5f && std::abs(p.z - a.z) <= 1.5f;
  const bool nearB = std::abs(p.x - b.x) <= 1.5f && std::abs(p.z - b.z) <= 1.5f;
  EXPECT_TRUE(nearA || nearB) << p.x << "," << p.z;

  // The clock is still within the 07:00 hour, so no second zombie arrives in this frame.
  g.frames(1);
  EXPECT_EQ(g.main->timeSchedule, 1) << "the second call of the morning row does nothing more";
  EXPECT_EQ(Main::castSize(), 64);
}

TEST(SchoolClockTest, ArrivalWhileTheSwitchIsClosedIsHiddenAfterItsStartUp) {
  testing::StartedGame::Options closed;
  closed.switchOpen = false;
  testing::StartedGame g(closed);
  g.load();
  g.frames(1);
  ASSERT_EQ(Main::castSize(), 64);
  eng::SceneObject* z = Main::characterObject(63);
  ASSERT_NE(z, nullptr);
  EXPECT_TRUE(z->activeSelf()) << "its start-up runs first";
  // Hiding waits one frame: the newcomer must have started before it is switched off. The player,
  // number 2, stays visible.
  g.frames(1);
  EXPECT_TRUE(Main::character(63)->started());
  EXPECT_FALSE(z->activeSelf());
  EXPECT_TRUE(Main::characterObject(2)->activeSelf());
}

}  // namespace
}  // namespace game
