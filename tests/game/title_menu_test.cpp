// The title menu on the started school: the four start buttons and what leaving the title does,
// the first-play hint, the look wraps of the editor, the turn and the hats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/io/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/receiver.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/core/save_data.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {
namespace {

// The school started up to the title, its world complete.
struct Title {
  Title() {
    game.frames(1);
    game.main->loadComplete = true;
  }
  // False for a window that does not exist as well as for a closed one. Only the window's own flag
  // is read, so an inactive parent goes unnoticed.
  bool shown(const std::string& window) const {
    const eng::SceneObject* w = game.at("/Canvas/" + window);
    return w && w->activeSelf();
  }
  // Dereferences the slot without a check, as figure() does, so neither may be called once the
  // player's slot has been cleared.
  Character& player() const { return *Main::character(Main::playerNo); }
  eng::SceneObject& figure() const { return *Main::characterObject(Main::playerNo); }
  // Counts all sounds since the world began, so callers compare it with an earlier reading.
  size_t sounds() const { return game.world->service<eng::Audio>().played().size(); }
  void click(int a, int b) { game.main->onButtonClick(a, b); }
  // Two characters of the cast made zombies of the kinds a game without zombies drops.
  static void makeZombies() {
    Main::character(0)->type = 50;
    Main::character(1)->type = 54;
  }
  void expectTitleExit() const {
    EXPECT_FALSE(shown("TopMenu") || shown("StartMenu"));
    EXPECT_TRUE(shown("Game"));
    EXPECT_FALSE(Main::pause);
    EXPECT_FALSE(Main::isTopMenu);
    const eng::Canvas* c = Main::canvas->getComponent<eng::Canvas>();
    // A fatal failure here leaves only this helper; the calling test carries on.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->renderMode(), eng::RenderMode::ScreenSpaceOverlay);
  }

  StartedGame game;
};

float distance(eng::Vec3 a, eng::Vec3 b) { return glm::length(a - b); }

struct TitleMenu : ::testing::Test {
  // The title is built before SetUp runs. A failure here skips the test body, which would
  // otherwise dereference an empty player slot.
  void SetUp() override { ASSERT_NE(Main::character(Main::playerNo), nullptr); }
  Title t;
};

TEST(TitleStart, EveryStartButtonLeavesTheTitleFromHome) {
  for (int b : {1, 12, 2, 16}) {
    SCOPED_TRACE(b);
    // A new game for each button, since the first press already leaves the title.
    Title t;
    // Set before the press, because the split is expected as part of leaving: the main camera then
    // covers the left half, width 0.5.
    Main::vr = 1;
    t.click(1, b);
    t.expectTitleExit();
    const eng::SceneObject* home = t.game.world->find("/WayPoint/home");
    ASSERT_NE(home, nullptr);
    EXPECT_LT(distance(t.figure().position(), home->position()), 0.01f);
    // Compares directions instead of angles, so 100 degrees and an equal angle a full turn away
    // count as the same.
    EXPECT_LT(distance(t.figure().forward(), eng::euler(0.0f, 100.0f, 0.0f) * eng::kForward), 0.001f);
    // The split view is applied on the way out.
    const eng::Camera* main = t.game.world->service<eng::Render>().mainCamera();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->rect(), (eng::ViewportRect{0.0f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(t.game.calls.count(Call::BaoXiang), 1);
    EXPECT_EQ(AdEventUtils::requests().treasureBox, 1);  // as the snapshot tells it
  }
}

TEST(TitleStart, TheFirstPlayHintByPlayCountAndShield) {
  struct Case {
    int b;
    bool shielded;
    int playCount;
    bool english;
    const char* message;  // "" none
    const char* balloon;
  };
  // Read as limits: the hint still shows at a play count of 3 and is gone at 4, while the greeting
  // balloon appears only at 1. A shield silences both for button 1.
  const Case cases[] = {
      {1, false, 1, true, "当你点击帮助后，会告诉你怎么玩", "你好"},
      {1, false, 1, false, "HELPを押すと遊び方のヒントが表示されます", "はじめまして"},
      {1, false, 3, true, "当你点击帮助后，会告诉你怎么玩", ""},
      {1, false, 4, true, "", ""},
      {1, true, 1, true, "", ""},
      // Without zombies the hint shows even while shielded.
      {12, true, 2, true, "当你点击帮助后，会告诉你怎么玩", ""},
      // A continue shows none: the load says what it brought back instead.
      {2, false, 1, true, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "b " << c.b << " shielded " << c.shielded << " count " << c.playCount);
    Title t;
    // The shield and the language are static and outlive the Title, so each case sets both before
    // it presses.
    Receiver::IsShielded = c.shielded;
    Main::English = c.english;
    t.game.main->env1.playCount = c.playCount;
    t.click(1, c.b);
    ASSERT_TRUE(t.player().gameMessage && t.player().fukidasi);
    // An empty message must match exactly. Null means the text is left open and only the hint must
    // be absent, as the load writes a message of its own.
    if (c.message) {
      EXPECT_EQ(t.player().gameMessage->text(), c.message);
    } else {
      EXPECT_EQ(t.player().gameMessage->text().find("当你点击帮助后"), std::string::npos);
    }
    EXPECT_EQ(t.player().fukidasi->text(), c.balloon);
  }
}

TEST(TitleStart, NewGamesSaveTheLookAndWithoutZombiesDropBothKinds) {
  {
    // The inner scope ends this game before the next one is built, because both would fill the
    // same static character slots.
    Title t;
    Title::makeZombies();
    t.player().cosNo = 3;
    t.click(1, 1);
    ASSERT_TRUE(t.game.storedEnv());
    EXPECT_EQ(t.game.storedEnv()->cosNo, 3);
    EXPECT_FALSE(t.game.main->noZombie);
    EXPECT_NE(Main::character(0), nullptr);
    EXPECT_NE(Main::character(1), nullptr);
  }
  Title t;
  Title::makeZombies();
  // The zombies have to be in place before the press, since the press itself drops them. Button 1
  // above leaves the same two alone.
  t.click(1, 12);
  EXPECT_TRUE(t.game.main->noZombie);
  EXPECT_EQ(Main::character(0), nullptr);
  EXPECT_EQ(Main::character(1), nullptr);
  EXPECT_NE(Main::character(Main::playerNo), nullptr);
}
TEST_F(TitleMenu, AContinueWithoutZombiesDropsBothKindsAndSavesNothing) {
  Title::makeZombies();
  // Slot 2 was saved in a game without zombies; the title's own game has them.
  t.game.main->noZombie = true;
  // Writes slot 2 while the flag is up. The flag is then lowered, so it can only be true after the
  // press if the load brought it back.
  t.game.main->playSave(2);
  t.game.main->noZombie = false;
  // Taken after the slot was written, so that only what the continue itself stores could make a
  // difference.
  const auto before = t.game.storedEnv();
  t.click(1, 16);
  EXPECT_TRUE(t.game.main->noZombie) << "the slot's flag";
  t.expectTitleExit();
  EXPECT_EQ(Main::character(0), nullptr);
  EXPECT_EQ(Main::character(1), nullptr);
  const auto after = t.game.storedEnv();
  EXPECT_EQ(before.has_value(), after.has_value());
  EXPECT_EQ(t.game.calls.count(Call::BaoXiang), 1);
}

TEST_F(TitleMenu, AContinueWithADamagedSlotKeepsTheTitleAndSaysWhy) {
  SaveData::SetString("p1", "not json");
  // Kept to show that the failed load did not touch the running game.
  const int day = t.game.main->day;
  t.click(1, 2);
  EXPECT_TRUE(Main::isTopMenu);
  EXPECT_TRUE(t.shown("Kakunin"));
  EXPECT_EQ(t.game.main->KakuninMode, 0);
  const eng::Text* text = t.game.at("/Canvas/Kakunin/Text")->getComponent<eng::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "存档1已损坏，无法读取");
  EXPECT_EQ(t.game.main->day, day);
  // This call is counted once when the title is left, so zero confirms that the press went no
  // further than the message.
  EXPECT_EQ(t.game.calls.count(Call::BaoXiang), 0);
  EXPECT_EQ(t.game.world->service<eng::Preferences>().getString("Save_Data.p1.damaged"), "not json")
      << "the text is kept aside";
}

TEST_F(TitleMenu, TheModelButtonSwapsTheFigureForTheNextModelWithAFreshRecord) {
  t.game.main->env1.model = 0;
  t.game.main->env1.sex = 0;
  // The press replaces the record, so afterwards this reference is used only for its address and
  // not read.
  Character& old = t.player();
  old.model = 0;
  old.sex = 0;
  old.money = 4321;
  const eng::Vec3 at = t.figure().position();
  t.click(1, 18);
  Character& c = t.player();
  EXPECT_NE(&c, &old);
  // From model 0 with sex 0 the next step is the same model with sex 1. Costume and names start
  // afresh while the money is carried over.
  EXPECT_EQ(c.model, 0);
  EXPECT_EQ(c.sex, 1);
  EXPECT_EQ(t.game.main->env1.sex, 1);
  EXPECT_EQ(t.game.main->env1.cosNo, 0);
  EXPECT_EQ(c.type, 0);
  EXPECT_EQ(c.fname, 23);
  EXPECT_EQ(c.lname, 103);
  EXPECT_EQ(c.money, 4321);
  EXPECT_GE(c.hp, 50.0f);
  EXPECT_LE(c.hp, 100.0f);
  // The health is drawn anew between 50 and 100, so the test checks the range and that the figure
  // starts at its own maximum.
  EXPECT_EQ(c.hp, c.hpMax);
  EXPECT_EQ(c.height, 1.0f);
  EXPECT_LT(distance(t.figure().position(), at), 0.01f);
  EXPECT_EQ(t.figure().name().find("(Clone)"), std::string::npos);
  ASSERT_TRUE(t.game.storedEnv());
  EXPECT_EQ(t.game.storedEnv()->sex, 1);
}

TEST_F(TitleMenu, LookButtonsStepAndWrapBySex) {
  struct Case {
    int sex;
    int b;
    // A pointer to member lets one loop set and read whichever field a button edits.
    int Character::*field;
    int start;
    std::vector<int> after;  // after each press
  };
  // For sex 0 the costumes run 0 to 12 and then 30 and 31, so stepping down from 0 gives 31, 30,
  // 12 and stepping up from 12 gives 30. For sex 1 they run 0 to 6. Hair for sex 0 starts at 1,
  // not 0, and ends at 16.
  const Case cases[] = {
      {0, 4, &Character::cosNo, 0, {31, 30, 12, 11}},
      {0, 15, &Character::cosNo, 12, {30, 31, 0}},
      {1, 4, &Character::cosNo, 0, {6, 5}},
      {1, 15, &Character::cosNo, 6, {0, 1}},
      {0, 6, &Character::hairNo, 1, {16, 15}},
      {0, 7, &Character::hairNo, 16, {1, 2}},
      {1, 6, &Character::hairNo, 0, {0, 0}},
      {1, 7, &Character::hairNo, 0, {0, 0}},
      {1, 7, &Character::hairNo, 3, {0}},
      {0, 5, &Character::hairColor, 8, {9, 0}},
      {1, 5, &Character::hairColor, 3, {4, 0}},
      {0, 8, &Character::eyeColor, 5, {6, 0}},
      {1, 8, &Character::eyeColor, 3, {4, 0}},
      {0, 9, &Character::megane, 2, {3, 0}},
      {1, 9, &Character::megane, 2, {3, 0}},
      // Neither sex: no wrap at all.
      {2, 4, &Character::cosNo, 0, {-1, -2}},
      {2, 15, &Character::cosNo, 12, {13, 14}},
  };
  const auto stored = t.game.storedEnv();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sex " << c.sex << " button " << c.b << " from " << c.start);
    t.player().sex = c.sex;
    t.player().*c.field = c.start;
    std::vector<int> seen;
    for (size_t i = 0; i < c.after.size(); ++i) {
      // Read before each press, so that one press must rebuild the look exactly once, even when
      // the value stays the same, as with 0 to 0.
      const int looks = t.game.calls.count(Call::setupHair, Main::playerNo);
      t.click(1, c.b);
      seen.push_back(t.player().*c.field);
      EXPECT_EQ(t.game.calls.count(Call::setupHair, Main::playerNo), looks + 1);  // the figure shows it
    }
    EXPECT_EQ(seen, c.after);
  }
  // An edit is never saved by itself.
  EXPECT_EQ(stored.has_value(), t.game.storedEnv().has_value());
  if (stored) {
    EXPECT_EQ(t.game.storedEnv()->cosNo, stored->cosNo);
  }
}

TEST_F(TitleMenu, CostumeButtonsGreetAndOtherEditsDoNot) {
  eng::Animator* a = t.player().anim.get();
  ASSERT_NE(a, nullptr);
  // Reads and clears in one go. All four names are reset even after one was found set, so a
  // greeting cannot leak into the check of the next button. Any of the four counts as a greeting.
  auto greeted = [&] {
    bool any = false;
    for (const char* name : {"Greet", "Greet2", "Greet4", "Joy"}) {
      any = any || a->getBool(name);
      a->resetTrigger(name);
    }
    return any;
  };
  // The result is dropped: this call only clears triggers that were set before the first press.
  greeted();
  for (int b : {4, 15}) {
    t.click(1, b);
    EXPECT_TRUE(greeted()) << b;
  }
  for (int b : {5, 6, 7, 8, 9}) {
    t.click(1, b);
    EXPECT_FALSE(greeted()) << b;
  }
}

TEST_F(TitleMenu, TurnButtonsTurnTheFigureAndClickOnlyWithIt) {
  const float yaw = t.figure().eulerAngles().y;
  size_t before = t.sounds();
  t.click(1, 13);
  EXPECT_NEAR(t.figure().eulerAngles().y, yaw + 25.0f, 0.01f);
  EXPECT_EQ(t.sounds(), before + 1);
  t.click(1, 14);
  t.click(1, 14);
  // One turn forward and two back leave the figure 25 degrees behind where it began.
  EXPECT_NEAR(t.figure().eulerAngles().y, yaw - 25.0f, 0.01f);

  // Without a figure nothing turns and nothing sounds; another title button still clicks.
  Main::clearCharacterSlot(Main::playerNo);
  // The turns above made sounds, so the count is taken again.
  before = t.sounds();
  t.click(1, 13);
  t.click(1, 14);
  EXPECT_EQ(t.sounds(), before);
  t.click(1, 3);
  EXPECT_EQ(t.sounds(), before + 1);
}

TEST_F(TitleMenu, HatsRunThroughTheFiveAndBackToNone) {
  // The extra model of a new record keeps the look its template brings: no hat.
  ASSERT_EQ(t.game.main->env1.model, 5);
  t.click(1, 19);
  EXPECT_EQ(t.player().hatNo, 0);

  // The extra model refuses hats, so the test moves to model 0 before it runs through them.
  t.player().model = 0;
  const std::vector<std::string> hats = {"ArmyHat", "CapHat", "CowboyHat", "EarFlapsHat", "WinterHat"};
  for (int press = 1; press <= 6; ++press) {
    SCOPED_TRACE(press);
    t.click(1, 19);
    // Five presses give hats 1 to 5 and the sixth gives 6 % 6 = 0, no hat. On that press no entry
    // of the list equals the press number, so all five must be absent.
    EXPECT_EQ(t.player().hatNo, press % 6);
    // The old hat has left the figure at once; only the new one is found.
    for (size_t h = 0; h < hats.size(); ++h)
      EXPECT_EQ(Main::FindDeep(&t.figure(), hats[h]) != nullptr, static_cast<int>(h) + 1 == press) << hats[h];
    // The frame runs only after the check, so an old hat merely queued for removal would still be
    // found and fail it.
    t.game.frames(1);
  }
}

}  // namespace
}  // namespace game::testing
