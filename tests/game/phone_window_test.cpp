/*
 * Drives the phone window through the same entry points its buttons use and checks what the player
 * would see. The fixture supplies row templates, a cast, a save store and a message line. Tests
 * fill the held-contacts array, press a window button or a row button, then read back the rows,
 * the pause flag, the message line and the called character's state. Rebuilt rows settle only
 * after a world step, so reading the texts comes before clicking on a new list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/io/prefs.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/save_data.h"
#include "tests/game/button_presses.h"
#include "tests/game/game_fixture.h"

namespace game {
namespace {

using testing::GameFixture;
using testing::objectAtPath;

// A cast of 75 (the last five arrived zombies numbered past the stored arrays), the phone
// window shown over a paused game, and the player's message line.
struct PhoneTest : GameFixture {
  eng::Preferences prefs{std::filesystem::path()};
  eng::SceneObject* view = nullptr;
  eng::Text* message = nullptr;

  PhoneTest() {
    SaveData::attach(prefs);
    registerComponents();
    // Both templates carry a Text that the row reader can find. Only Node2 has buttons, and their
    // order here (Call, Open, Remove) fixes the indices 0, 1 and 2 that clickRow takes.
    world.resources().add("Node", R"({"name": "Node", "components": [{"type": "RectTransform"}, {"type": "Text"}]})");
    world.resources().add("Node2", R"({"name": "Node2", "components": [{"type": "RectTransform"}],
        "children": [{"name": "Label", "components": [{"type": "Text"}]},
        {"name": "Call", "components": [{"type": "Button"}]}, {"name": "Open", "components": [{"type": "Button"}]},
        {"name": "Remove", "components": [{"type": "Button"}]}]})");
    spawnRoutineCast(75);
    for (int no = 70; no < 75; ++no) ch(no).type = 50;
    Main::canvas = &objectAtPath(world, "/Canvas");
    view = &objectAtPath(world, "/Canvas/SmartPhone/ScrollView/Content");
    main->MobileView = view;
    message = &objectAtPath(world, "/Canvas/Game/Message").addComponent<eng::Text>();
    ch(Main::playerNo).gameMessage = message;
    main->loadComplete = true;
    Main::pause = true;
  }
  // The destructor body runs before members are destroyed, so the save store lets go of prefs
  // while it still exists.
  ~PhoneTest() override { SaveData::detach(); }

  // Closed means the lookup by path gives null; the window object itself stays and can be
  // activated again.
  bool phoneShown() const { return world.find("/Canvas/SmartPhone") != nullptr; }
  std::vector<std::string> rowTexts() {
    world.step();  // the old rows go at the end of the frame
    std::vector<std::string> out;
    for (eng::SceneObject* row : view->children()) out.push_back(row->getComponentInChildren<eng::Text>(true)->text());
    return out;
  }
  // The row index counts the view's current children, so call rowTexts() first after a list
  // change, or the index may hit an outgoing row.
  void clickRow(size_t row, size_t button) {
    view->child(static_cast<int>(row))->getComponentsInChildren<eng::Button>(true).at(button)->onClick().invoke();
  }
};

TEST_F(PhoneTest, ContactsListsElevenLowestHeldNumbersWithClassAndClub) {
  main->env1.email.fill(1);  // the player's own entry too
  Main::clearCharacterSlot(5);
  ch(9).clubNo = 2;
  ch(9).lover = Main::playerNo;
  ch(10).clubNo = 7;  // no such club
  for (bool english : {false, true}) {
    SCOPED_TRACE(english);
    Main::English = english;
    main->onPhoneButton(2);
    const std::vector<std::string> texts = rowTexts();
    // Every entry is held, yet 2 (the player) and 5 (the emptied slot) are passed over without
    // using up a place, so the eleventh row is number 12.
    const int listed[] = {0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(texts.size(), std::size(listed));
    for (size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(texts[k].rfind(main->getName(listed[k]) + " 社团", 0), 0u) << texts[k];
    // The printed number is the index plus one: 9 shows as #10. The unknown club 7 in the next
    // check leaves nothing after the number but the space.
    EXPECT_EQ(texts[7], main->getName(9) + " 社团2 #10 游泳俱乐部 [恋人]");
    EXPECT_EQ(texts[8], main->getName(10) + " 社团2 #11 ");
  }

  // Staff get the name alone; a list with nothing held is empty.
  main->env1.email.fill(0);
  main->env1.email[48] = 1;
  main->onPhoneButton(2);
  EXPECT_EQ(rowTexts(), std::vector<std::string>{main->getName(48)});
  main->env1.email[48] = 0;
  main->onPhoneButton(2);
  EXPECT_TRUE(rowTexts().empty());
}

TEST_F(PhoneTest, RowButtonsCallOpenAndDeleteTheirCharacter) {
  main->env1.email[3] = 1;
  main->env1.email[4] = 1;
  main->onPhoneButton(2);
  ASSERT_EQ(rowTexts().size(), 2u);
  // Rows follow the held numbers in ascending order, so with 3 and 4 held, row 1 is character 4.
  clickRow(1, 1);  // character 4's timeline, whose header row carries the same buttons
  EXPECT_EQ(testing::lastPress(calls), testing::Press(7, 4));
  ASSERT_EQ(rowTexts().size(), 1u);
  clickRow(0, 2);  // delete over the timeline: the contacts list comes back at once
  EXPECT_EQ(testing::lastPress(calls), testing::Press(9, 4));
  EXPECT_EQ(rowTexts(), std::vector<std::string>{main->getName(3) + " 社团1 #4 "});
  // Read back from the save store, not from env1 in memory: the deletion must already be saved,
  // and must have cleared entry 4 alone.
  EXPECT_EQ(SaveData::GetClass("env1", envData{}).email[4], 0);
  EXPECT_EQ(SaveData::GetClass("env1", envData{}).email[3], 1);
  clickRow(0, 0);
  EXPECT_EQ(testing::lastPress(calls), testing::Press(6, 3));
  EXPECT_EQ(ch(3).state, Character::st::Call);
}

TEST_F(PhoneTest, CallBringsAFreeCharacterAndABusyOneSaysSo) {
  enum Answer { Nothing, Busy, Comes };
  struct Case {
    const char* what;
    int c;
    int type;
    int state;
    bool dead, gone;
    Answer answer;
  };
  // Being dead, gone or of an unsuitable type gives no reaction at all; a suitable character who
  // is occupied still answers, but refuses.
  const Case cases[] = {
      {"free student", 3, 0, 0, false, false, Comes},
      {"free teacher", 48, 1, 0, false, false, Comes},
      {"student in class", 4, 0, 5, false, false, Busy},
      {"talking student", 6, 0, Character::st::talking, false, false, Busy},
      {"police", 60, 45, 0, false, false, Nothing},
      {"maid", 61, 47, 0, false, false, Nothing},
      {"dead", 7, 0, 0, true, false, Nothing},
      {"gone home", 8, 0, 0, false, true, Nothing},
      {"the player", Main::playerNo, 0, 0, false, false, Nothing},
      {"zombie past the stored numbers", 72, 50, 0, false, false, Nothing},
  };
  ch(Main::playerNo).object().setPosition({4.0f, 0.0f, -2.0f});
  for (const Case& k : cases) {
    for (bool english : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (english ? " en" : " ja"));
      Main::English = english;
      Character& t = ch(k.c);
      t.type = k.type;
      t.state = k.state;
      t.isDead = k.dead;
      t.isExit = k.gone;
      // Marker values: a refusal must leave goalNo at 5, while an accepted call must replace both
      // this and reportNo.
      t.goalNo = 5;
      t.reportNo = 0;
      // An answered call closes the window and ends the pause, so both are restored before each
      // pass.
      objectAtPath(world, "/Canvas/SmartPhone").setActive(true);
      Main::pause = true;
      message->setText("");
      // Taken before the press, so that an ignored call can be shown to add no line to the
      // player's own timeline.
      const int playerLines = main->timeLineIndex[Main::playerNo];

      main->onPhoneRow(6, k.c);
      if (k.answer == Nothing) {
        EXPECT_TRUE(phoneShown());
        EXPECT_TRUE(Main::pause);
        EXPECT_EQ(message->text(), "");
        EXPECT_EQ(main->timeLineIndex[Main::playerNo], playerLines);
        continue;
      }
      EXPECT_FALSE(phoneShown());
      EXPECT_FALSE(Main::pause);
      const std::string name = main->getName(k.c);
      const std::vector<std::string> said = main->timelineRows(k.c).lines;
      ASSERT_FALSE(said.empty());
      if (k.answer == Busy) {
        EXPECT_EQ(message->text(), name + (english ? "\"对不起，我很忙。\"" : "「ごめん。いま無理」"));
        // The newest line comes first: the second pass finds its own language in front of the line
        // left by the first. Only the prefix is compared, leaving the text after "to:" open.
        EXPECT_EQ(said[0].rfind(english ? "对不起，我很忙。 to:" : "ごめん。いま無理 to:", 0), 0u) << said[0];
        EXPECT_EQ(t.state, k.state);
        EXPECT_EQ(t.goalNo, 5);
        continue;
      }
      EXPECT_EQ(message->text(), name + (english ? "\"现在就去\"" : "「今から行きます」"));
      EXPECT_EQ(said[0].rfind(english ? "我来啦 to:" : "今から行く to:", 0), 0u) << said[0];
      EXPECT_EQ(askedState(t), Character::st::Call);
      EXPECT_EQ(t.reportNo, Main::playerNo);
      EXPECT_EQ(t.goalNo, -1);
      // The goal is the point where the player stood, set before the loop, with goalNo at -1 so
      // that no character number is the target.
      EXPECT_FLOAT_EQ(eng::distance(t.goalPos, eng::Vec3(4.0f, 0.0f, -2.0f)), 0.0f);
      EXPECT_EQ(askedGoal(t), "");
    }
  }
}

TEST_F(PhoneTest, PhoneButtonsCloseAndShowTheOwnTimeline) {
  main->addTimeline(Main::playerNo, 3, "やあ");
  main->onPhoneButton(3);
  // Two rows: the header and the one line just added.
  EXPECT_EQ(rowTexts().size(), 2u);
  EXPECT_EQ(view->child(0)->name(), "Node(Clone)");  // no contact buttons on the player's own
  // Button 7 must leave the window open and the game paused; button 1 below is the one that closes
  // it and resumes play.
  main->onPhoneButton(7);
  EXPECT_TRUE(phoneShown());
  EXPECT_TRUE(Main::pause);
  main->onPhoneButton(1);
  EXPECT_FALSE(phoneShown());
  EXPECT_FALSE(Main::pause);
}

}  // namespace
}  // namespace game
