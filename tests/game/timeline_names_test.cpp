/*
 * Tests how characters' timelines are written, windowed and shown, and how names and item names
 * are looked up. The timeline tests write through addTimeline and read back through timelineRows,
 * or through the rows that showTimeline builds in the phone view. Expected lines are put together
 * from the same getName and clock that the writer uses, so the cast and datetime must be set
 * first. The language switch is static, so tests that depend on it set it on Main and not on an
 * instance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"
#include "tests/game/game_fixture.h"

namespace game {
namespace {

using testing::GameFixture;

struct TimelineTest : GameFixture {
  TimelineTest() {
    spawnCast(10);
    // 25200 seconds are 7 * 3600, which is the "07:00" that suffix() expects. A test that changes
    // datetime cannot use suffix().
    main->datetime = 25200.0f;
  }
  std::vector<std::string> lines(int no) const { return main->timelineRows(no).lines; }
  // Writes lines "1" .. "n" from character 3 to character 4.
  void say(int n) {
    for (int i = 1; i <= n; ++i) main->addTimeline(3, 4, std::to_string(i));
  }
  std::string suffix() const { return " to:" + main->getName(4) + " 07:00"; }
};

TEST_F(TimelineTest, WindowKeepsTheLastTwentyLinesNewestFirst) {
  struct Case {
    int written;
    int first, last;  // newest and oldest line shown
  } cases[] = {{0, 0, 0}, {19, 19, 1}, {20, 20, 1}, {21, 21, 2}, {45, 45, 26}};
  // With 45 lines written the window shows 45 down to 26, and 45 - 26 + 1 = 20. The empty case is
  // singled out below, because 0 - 0 + 1 would ask for one line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // Both the lines and the write positions are cleared, so each case counts from an empty
    // timeline.
    main->timeLine = {};
    main->timeLineIndex = {};
    say(c.written);
    const auto shown = lines(3);
    ASSERT_EQ(shown.size(), static_cast<size_t>(c.written == 0 ? 0 : c.first - c.last + 1));
    for (size_t i = 0; i < shown.size(); ++i)
      EXPECT_EQ(shown[i], std::to_string(c.first - static_cast<int>(i)) + suffix());
  }
}

TEST_F(TimelineTest, GuardsLeaveTheTimelineUnchanged) {
  Character& zombie = spawn(50);
  spawnCast(72);
  // An emptied slot stands for a character who is gone. Each refused kind of number is tried as
  // the writer and as the addressee, since either one must stop the line.
  Main::clearCharacterSlot(6);
  main->addTimeline(-1, 4, "a");
  main->addTimeline(3, -1, "a");
  main->addTimeline(70, 4, "a");
  main->addTimeline(3, 71, "a");
  main->addTimeline(zombie.no, 4, "a");
  main->addTimeline(3, zombie.no, "a");
  main->addTimeline(6, 4, "a");
  main->addTimeline(3, 6, "a");
  for (const char* filler : {"お話しよう", "buzz-buzz", "ひそひそ"}) main->addTimeline(3, 4, filler);
  // Looks at all slots and not just character 3, so a line filed under the wrong character would
  // show up too.
  for (int no = 0; no < Main::maxPlayer; ++no) EXPECT_EQ(main->timeLineIndex[no], 0) << no;
  EXPECT_TRUE(main->timelineRows(70).header.empty());
  main->showTimeline(70);  // refused before it needs the phone window
}

TEST_F(TimelineTest, TimeIsWrittenAsHoursAndMinutes) {
  struct Case {
    // Seconds are cut off, not rounded: 45299.9 is 12 hours and 2099.9 seconds, or 34.998 minutes,
    // and reads 12:34.
    float datetime;
    const char* clock;
  } cases[] = {{25230.0f, "07:00"}, {0.0f, "00:00"}, {45299.9f, "12:34"}, {86399.0f, "23:59"}};
  for (const Case& c : cases) {
    main->timeLineIndex[3] = 0;
    main->datetime = c.datetime;
    main->addTimeline(3, 4, "hi");
    EXPECT_EQ(lines(3).at(0), "hi to:" + main->getName(4) + " " + c.clock);
  }
}

TEST_F(TimelineTest, HeaderOfThePlayerHasNoButtons) {
  Main::English = true;
  const auto player = main->timelineRows(Main::playerNo);
  EXPECT_EQ(player.header, main->getName(Main::playerNo) + " timeline");
  EXPECT_FALSE(player.headerButtons);
  EXPECT_TRUE(main->timelineRows(5).headerButtons);
}

TEST_F(TimelineTest, PhoneWindowListsRowsUnderMobileViewNewestFirst) {
  // The templates below name their components by type, so the types have to be registered before
  // rows are made from them.
  registerComponents();
  world.resources().add("Node", R"({"name": "Node", "components": [{"type": "RectTransform"},
      {"type": "Text"}]})");
  world.resources().add("Node2", R"({"name": "Node2", "components": [{"type": "RectTransform"},
      {"type": "Text"}], "children": [{"name": "Call", "components": [{"type": "Button"}]},
      {"name": "Open", "components": [{"type": "Button"}]},
      {"name": "Remove", "components": [{"type": "Button"}]}]})");
  auto& view = world.createObject("Content");
  // A row left from an earlier view; the count of three below fails if showTimeline does not clear
  // it.
  world.createObject("stale row", &view);
  main->MobileView = &view;
  say(2);
  main->showTimeline(3);
  world.step();  // the old rows go at the end of the frame

  std::vector<std::string> texts;
  for (eng::SceneObject* row : view.children()) texts.push_back(row->getComponent<eng::Text>()->text());
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], main->getName(3) + " timeline");
  EXPECT_EQ(view.child(0)->name(), "Node2(Clone)");
  EXPECT_EQ(texts[1], "2" + suffix());
  EXPECT_EQ(texts[2], "1" + suffix());

  main->showTimeline(Main::playerNo);
  world.step();
  // The player has no lines here, so only the header is left, made from the template without
  // buttons.
  ASSERT_EQ(view.childCount(), 1);
  EXPECT_EQ(view.child(0)->name(), "Node(Clone)");
}

// ---------------------------------------------------------------------------------------------
// Names.

struct NamesTest : GameFixture {
  NamesTest() { spawnCast(46); }
};

// Japanese puts the fname part first with no space. English puts the lname part first, in its
// other spelling, with a space between.
TEST_F(NamesTest, VariantsOrderTheNameParts) {
  Character& c = *Main::character(9);
  c.fname = 134;  // 戸崎
  c.lname = 130;  // ひとみ / 瞳
  EXPECT_EQ(main->getName(9), "戸崎ひとみ");
  Main::English = true;
  EXPECT_EQ(main->getName(9), "瞳 戸崎");
}

TEST_F(NamesTest, FixedMaleNamesComeFromTheirOwnTable) {
  struct Case {
    int no;
    // The given name follows from the character's number: only fname is set here, and lname keeps
    // whatever the spawn gave it.
    const char* ja;
    const char* second;
  } cases[] = {{7, "そら", "Sora"}, {14, "あさと", "Asato"}, {22, "きょうた", "Kyota"},
               {30, "けいや", "Keiya"}, {45, "りん", "Rin"}};
  for (const Case& c : cases) {
    Character& ch = *Main::character(c.no);
    ch.fname = 3;  // 三浦
    // Set back in each round, because the static switch is still true from the round before.
    Main::English = false;
    EXPECT_EQ(main->getName(c.no), std::string("三浦") + c.ja);
    Main::English = true;
    EXPECT_EQ(main->getName(c.no), std::string(c.second) + " 三浦");
  }
}

TEST_F(NamesTest, UserNameReplacesOnlyThePlayersName) {
  Character& p = *Main::character(Main::playerNo);
  p.fname = 23;
  p.lname = 103;
  EXPECT_EQ(main->getName(Main::playerNo), "伊東ともか");
  main->env1.userName = "Mika";
  EXPECT_EQ(main->getName(Main::playerNo), "Mika");
  Main::English = true;
  EXPECT_EQ(main->getName(Main::playerNo), "Mika");
  EXPECT_NE(main->getName(3), "Mika");
}

TEST_F(NamesTest, MissingCharacterOrBadIndexGivesNoName) {
  Main::clearCharacterSlot(9);
  EXPECT_EQ(main->getName(9), "");
  // An index too large and a negative one together: the result is an empty name, not a partial
  // one.
  Main::character(10)->lname = 246;
  Main::character(10)->fname = -1;
  EXPECT_EQ(main->getName(10), "");
}

TEST(ItemNoTest, DisplayNamesToItemNumbers) {
  struct Case {
    const char* name;
    int no;
  } cases[] = {{"剑", 100}, {"可乐", 0}, {"鞍马", 200}, {"SMG", -1}, {"袋子(包)", 14},
               {"笔记本电脑", 125}, {"椅子", 101}, {"物品", 201}, {"", -1}, {"剑 ", -1}};
  for (const Case& c : cases) EXPECT_EQ(Main::getItemNo(c.name), c.no) << c.name;
}

TEST(UniqueStrTest, TwoCharactersOfTheAlphabet) {
  eng::World world;
  for (int i = 0; i < 50; ++i) {
    const std::string s = Main::getUniqueStr();
    ASSERT_EQ(s.size(), 2u);
    // The cast matters: isalnum is undefined for a negative char.
    for (char ch : s) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << s;
  }
  EXPECT_EQ(Main::numberName(-42), "-42");
}

}  // namespace
}  // namespace game
