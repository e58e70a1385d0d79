// The status line: its two lines in every language form, the period texts, the head counts and
// their formats, and the music mode with its clip switch only on a change of mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "tests/game/clock_fixture.h"
#include "tests/game/start_up_fixture.h"

namespace game {
namespace {

using testing::ClockFixture;
using st = Character::st;

using StatusLineTest = ClockFixture;

// Runs one cast through three texts. With no day phase set the period is empty, which leaves two
// spaces before the clock; gotoSchool at 07:00 fills it in. The count line then loses its zombie
// part as soon as no zombie is left.
TEST_F(StatusLineTest, FirstMorningReadsDayWeekdayPeriodClockAndHeadCounts) {
  schoolCast();
  person(50);
  main->updateStatusText();
  EXPECT_EQ(status->text(), "第 1 天(星期一)  07:00\n学生:48 老师:9 警察:2 僵尸:1") << "before the first school start";
  main->state = st::gotoSchool;
  main->updateStatusText();
  EXPECT_EQ(status->text(), "第 1 天(星期一) 早晨 07:00\n学生:48 老师:9 警察:2 僵尸:1");
  // Slot 63 holds the person of type 50 added after the school cast. Emptying it takes the zombie
  // count to 0, and on this platform form a zero count drops the whole part, not just the number.
  Main::clearCharacterSlot(63);
  main->updateStatusText();
  EXPECT_EQ(status->text(), "第 1 天(星期一) 早晨 07:00\n学生:48 老师:9 警察:2");
}

// Each row sets phase, lesson counter and time by hand, then reads the line in Chinese and in
// Japanese. The rows also fix which rule wins: at 41400 s (11:30) and 45000 s (12:30) lunch
// replaces both the lesson and the shop phase, and at 3600 s (01:00) an unset phase still reads as
// morning.
TEST_F(StatusLineTest, PeriodTextFollowsTheDayPhaseTheLunchWindowAndTheNight) {
  struct Case {
    int state;
    // Goes into timeSchedule. The lesson number shown is one less: 2 gives #1, 5 gives #4 and 7
    // gives #6.
    float counter;
    float t;
    const char* chinese;
    const char* japanese;
  } cases[] = {
      {-1, 0, 25200, "", ""},
      {-1, 0, 3600, "早晨", "朝"},
      {st::gotoSchool, 1, 25300, "早晨", "朝"},
      {st::gotoClassRoom, 2, 28900, "上课中 #1", "授業中 #1"},
      {st::gotoClassRoom, 5, 39700, "上课中 #4", "授業中 #4"},
      {st::gotoClassRoom, 5, 41400, "午餐时间", "昼休み"},
      {st::gotoShop, 5, 45000, "午餐时间", "昼休み"},
      {st::gotoClassRoom, 7, 50500, "上课中 #6", "授業中 #6"},
      {st::finStudy, 2, 30700, "自由时间", "自由時間"},
      {st::physicalMeasure, 4, 36100, "身体测量", "身体測定"},
      {st::allSchoolMeetings, 3, 32500, "全体会议", "全校集会"},
      {st::finStudyAll, 8, 53000, "社团时间", "部活時間"},
      {st::afterSchool, 9, 70000, "课后", "放課後"},
      {st::afterSchool, 0, 3600, "课后", "放課後"},  // after-school wins over the early morning
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chinese);
    main->state = c.state;
    main->timeSchedule = c.counter;
    main->datetime = c.t;
    // Taken from the same function for both languages, so these rows check where the clock stands
    // in the line and not how it is formatted.
    const std::string clock = Main::timeOfDayText(c.t);
    Main::English = Main::Spanish = true;
    main->updateStatusText();
    EXPECT_EQ(status->text(), "第 1 天(星期一) " + std::string(c.chinese) + " " + clock + "\n学生:0 老师:0");
    Main::English = Main::Spanish = false;
    main->updateStatusText();
    EXPECT_EQ(status->text(), "1day(月) " + std::string(c.japanese) + " " + clock + "\n生徒0 教0");
  }
}

// The two flags act on different parts. Spanish alone decides the leading 第, English alone decides
// the wording of the counts, and either one is enough for Chinese weekday and period texts. Only
// with both off does the Japanese day line appear.
TEST_F(StatusLineTest, LanguageFlagsChooseTheLineForm) {
  person(0);
  main->state = st::gotoSchool;
  // Days count from 0, so day 6 is printed as 7, and 6 % 5 = 1 makes it the second weekday,
  // Tuesday.
  main->day = 6;
  struct Case {
    bool spanish, english;
    const char* text;
  } cases[] = {
      {true, true, "第 7 天(星期二) 早晨 07:00\n学生:1 老师:0"},
      {false, true, "7 天(星期二) 早晨 07:00\n学生:1 老师:0"},
      {true, false, "第 7 天(星期二) 早晨 07:00\n生徒1 教0"},
      {false, false, "7day(火) 朝 07:00\n生徒1 教0"},
  };
  for (const Case& c : cases) {
    Main::Spanish = c.spanish;
    Main::English = c.english;
    main->updateStatusText();
    EXPECT_EQ(status->text(), c.text);
  }
}

TEST_F(StatusLineTest, WeekdaysRepeatEveryFiveDays) {
  const char* names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期一", "星期二"};
  for (int d = 0; d < 7; ++d) {
    main->day = d;
    main->updateStatusText();
    // rfind with start 0 can match only at the beginning, so this is a prefix test; period, clock
    // and counts after the weekday are left open. Day 5 prints as 6 but is Monday again.
    EXPECT_EQ(status->text().rfind("第 " + std::to_string(d + 1) + " 天(" + names[d] + ")", 0), 0u) << status->text();
  }
}

// People who must not count are mixed in with those who do. Five students are added, one is dead,
// one has left and one has its slot emptied, which leaves 2. Types 1 to 4 all count as teachers,
// and of the three zombies the dead one drops out.
TEST_F(StatusLineTest, HeadCountsTakeTheLivingPresentByKind) {
  person(0);
  person(0);
  person(0).isDead = true;
  person(0).isExit = true;
  for (int t : {1, 2, 3, 4}) person(t);
  for (int t : {40, 41, 44, 47}) person(t);  // crowd, extra model and maid count nowhere
  person(45);
  person(51);  // a turned student is a zombie
  person(54);
  person(50).isDead = true;
  person(0);
  // Empties the slot of the student added just before, so the count has to step over a slot
  // without a character.
  Main::clearCharacterSlot(Main::castSize() - 1);
  main->updateStatusText();
  EXPECT_EQ(Main::stuCount, 2);
  EXPECT_EQ(Main::teaCount, 4);
  EXPECT_EQ(Main::polCount, 1);
  EXPECT_EQ(Main::zomCount, 2);
  EXPECT_NE(status->text().find("\n学生:2 老师:4 警察:1 僵尸:2"), std::string::npos) << status->text();
}

// Off iOS, police and zombies are shown independently, each only when above 0. On iOS a police
// officer brings both numbers, even a zombie count of 0, while zombies without police show alone.
// The Japanese police part off iOS ends in a space even when nothing follows.
TEST_F(StatusLineTest, CountLineFormatByPlatformPresenceAndLanguage) {
  struct Case {
    bool iOS;
    int police, zombies;
    const char* chinese;
    const char* japanese;
  } cases[] = {
      {false, 0, 0, "\n学生:3 老师:2", "\n生徒3 教2"},
      {false, 1, 0, "\n学生:3 老师:2 警察:1", "\n生徒3 教2 警1 "},
      {false, 0, 4, "\n学生:3 老师:2 僵尸:4", "\n生徒3 教2 ゾンビ4"},
      {false, 1, 4, "\n学生:3 老师:2 警察:1 僵尸:4", "\n生徒3 教2 警1 ゾンビ4"},
      {true, 0, 0, "\n学生3 老师2", "\n生徒3 教2"},
      {true, 0, 4, "\n学生3 老师2 僵尸4", "\n生徒3 教2 ゾンビ4"},
      {true, 1, 0, "\n学生3 老师2 警察1 僵尸0", "\n生徒3 教2 警察1 ゾンビ0"},
      {true, 1, 4, "\n学生3 老师2 警察1 僵尸4", "\n生徒3 教2 警察1 ゾンビ4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chinese);
    // The expected 3 students and 2 teachers hold per row, so the cast of the row before has to go
    // first.
    Main::resetSceneStatics();
    main->chIndex = 0;
    for (int i = 0; i < 3; ++i) person(0);
    person(1);
    person(4);
    for (int i = 0; i < c.police; ++i) person(45);
    for (int i = 0; i < c.zombies; ++i) person(50);
    Main::iOS = c.iOS;
    Main::English = true;
    main->updateStatusText();
    const std::string& text = status->text();
    // Cut from the line break on, so the day line plays no part here.
    EXPECT_EQ(text.substr(text.find('\n')), c.chinese);
    Main::English = false;
    main->updateStatusText();
    EXPECT_EQ(status->text().substr(status->text().find('\n')), c.japanese);
  }
}

// The split screen blanks the text but not the counting, so code that reads stuCount and the other
// totals still gets fresh numbers.
TEST_F(StatusLineTest, SplitScreenViewerHidesTheLine) {
  person(0);
  Main::vr = 1;
  main->updateStatusText();
  EXPECT_EQ(status->text(), "");
  EXPECT_EQ(Main::stuCount, 1) << "the counts are still taken";
}

TEST_F(StatusLineTest, WatcherHearsEachNewHourOnceWithTheLine) {
  person(0);
  main->updateStatusText();  // 07:00 is new: the clock text last saw hour 0
  // 07:30 lies in the hour already reported, so this update adds no event; 28800 s is 08:00 and
  // does.
  main->datetime = 25200 + 1800;
  main->updateStatusText();
  main->datetime = 28800;
  main->updateStatusText();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Main::ClockEvent::Kind::Hour);
  EXPECT_EQ(events[0].status, "第 1 天(星期一)  07:00\n学生:1 老师:0");
  EXPECT_EQ(events[1].status, "第 1 天(星期一)  08:00\n学生:1 老师:0");
}

TEST_F(StatusLineTest, LineWrittenAtTheCalendarTurnShowsTheNewDay) {
  main->state = st::afterSchool;
  // Half a second past midnight. The turn has to happen before the text is built: day 0 becomes 1,
  // printed as 2 with 1 % 5 = Tuesday, and the clock is back at 00:00.
  main->datetime = 86400.5f;
  main->updateStatusText();
  EXPECT_EQ(main->day, 1);
  EXPECT_EQ(status->text().rfind("第 2 天(星期二) 课后 00:00", 0), 0u) << status->text();
}

// ---------------------------------------------------------------------------------------------
// Music mode.

struct MusicTest : ClockFixture {
  eng::Audio& audio = world.service<eng::Audio>();
  // Clip names in the order they were played since the test began. The record is not cleared
  // between steps, so a clip started without need shows up as an extra entry.
  std::vector<std::string> played() const {
    std::vector<std::string> out;
    for (const eng::AudioPlayRecord& r : audio.played()) out.push_back(r.clip);
    return out;
  }
  // Each clip is registered under the name of the member that holds it, so the record of played
  // names tells which member was used.
  MusicTest() {
    main->audioSource = &world.createObject("MainCamera").addComponent<eng::AudioSource>();
    main->se17 = audio.addClip("se17", 60);
    main->se18 = audio.addClip("se18", 60);
    main->se19 = audio.addClip("se19", 60);
    main->se32 = audio.addClip("se32", 60);
  }
};

TEST_F(MusicTest, ModeFollowsAlarmCaptureAndThePlayersPlaceAndSwitchesOnlyOnChange) {
  schoolCast();
  // 50 is a slot number here, not the zombie type that person(50) adds elsewhere.
  Character& chaser = *Main::character(50);
  Character& player = *Main::character(2);
  eng::SceneObject& playerObject = *Main::characterObject(2);
  eng::SceneObject& vehicle = world.createObject("vehicle");

  // The steps build on each other: what one changes stays in force for the next, so they cannot be
  // reordered. That is how mode 3 is shown to win over a capture that is still under way, and why
  // mode 1 returns once the player is back up.
  struct Step {
    const char* what;
    std::function<void()> change;
    int mode;
  } steps[] = {
      {"normal", [] {}, 0},
      {"zombie alarm", [this] { main->isZombie = true; }, 2},
      {"alarm goes on", [] {}, 2},
      {"capture under way", [&] { main->isZombie = false; chaser.state = st::gotoCapture; }, 1},
      {"a dead chaser counts not", [&] { chaser.isDead = true; }, 0},
      {"chaser again", [&] { chaser.isDead = false; }, 1},
      {"player under water", [&] { playerObject.setPosition(eng::Vec3(0.0f, -0.4f, 0.0f)); }, 3},
      {"player back up", [&] { playerObject.setPosition(eng::Vec3(0.0f, -0.39f, 0.0f)); }, 1},
      {"player's vehicle below", [&] {
         // The player itself ends at height -2 + 3 = 1, well above the limit of -0.4, so mode 3
         // must come from the height of the vehicle it hangs on.
         vehicle.setPosition(eng::Vec3(0.0f, -2.0f, 0.0f));
         playerObject.setParent(&vehicle);
         playerObject.setLocalPosition(eng::Vec3(0.0f, 3.0f, 0.0f));
       }, 3},
      {"off the vehicle", [&] { playerObject.setParent(nullptr); }, 1},
      {"riding vehicle 2", [&] { player.isMobile = true; player.mobileNo = 2; }, 3},
      {"riding vehicle 1", [&] { player.mobileNo = 1; }, 1},
      {"capture over", [&] { chaser.state = st::freetime; }, 0},
  };
  // Indexed by mode: 0 normal, 1 capture, 2 zombie alarm, 3 player below or on vehicle 2.
  const char* clips[] = {"se19", "se18", "se17", "se32"};
  int mode = 0;
  std::vector<std::string> expected;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    main->updateStatusText();
    // A clip is expected only where the mode differs from the step before. The first step stays in
    // mode 0 and plays nothing, the alarm plays se17, and the alarm going on adds nothing.
    if (s.mode != mode) expected.push_back(clips[s.mode]);
    mode = s.mode;
    EXPECT_EQ(main->BGMmode, s.mode);
    EXPECT_EQ(played(), expected);
  }
}

// ---------------------------------------------------------------------------------------------
// The loaded school.

TEST(StatusLineSchoolTest, FirstLoopFramesShowTheWholeCastAndTheFirstArrival) {
  testing::StartedGame g;
  g.load();
  ASSERT_TRUE(g.main->loadComplete);
  eng::Text* status = g.main->StatusText.get();
  ASSERT_NE(status, nullptr);
  g.frames(1);
  EXPECT_EQ(status->text(), "第 1 天(星期一)  07:00\n学生:48 老师:9 警察:2 僵尸:1") << "the day phase is still unset";
  // One more frame is enough for the day phase to be set, and with it the period appears.
  g.frames(1);
  EXPECT_EQ(status->text(), "第 1 天(星期一) 早晨 07:00\n学生:48 老师:9 警察:2 僵尸:1");
}

TEST(StatusLineSchoolTest, WithoutZombiesTheCountLineEndsWithThePolice) {
  testing::StartedGame::Options noArrivals;
  // The stored settings must exist before a field can be set, and they have to reach StartedGame
  // before load(), which fills the school.
  noArrivals.stored.emplace();
  noArrivals.stored->ZombieSpawn = 0;
  testing::StartedGame g(noArrivals);
  g.load();
  g.frames(2);
  ASSERT_NE(g.main->StatusText.get(), nullptr);
  EXPECT_EQ(g.main->StatusText->text(), "第 1 天(星期一) 早晨 07:00\n学生:48 老师:9 警察:2");
}

}  // namespace
}  // namespace game
