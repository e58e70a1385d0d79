// The settings window on the started school: the cycles of its settings and their labels, the
// rule by which each reaches the store, the look buttons, auto walk, the split view, the boost
// and the revival of everybody.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/io/prefs.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/platform_options.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "tests/game/advert_provider.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {
namespace {

// Presses the settings window's buttons on a started game and checks what each press does to the
// game's fields, the on-screen labels, the preferences file, the advert calls and the player's
// movement components. Every test begins with the window already open, because SetUp enters the
// game and opens it through the same click path the tests use. A press is a pair of numbers handed
// straight to Main, and pairs starting with 2 belong to this window. Several settings are static
// members of Main rather than part of the fixture, so the tests write the starting value they
// depend on before pressing.
struct SetupWindow : ::testing::Test {
  void SetUp() override {
    game.frames(1);
    ASSERT_NE(Main::character(Main::playerNo), nullptr);
    game.main->loadComplete = true;
    click(1, 1);  // into the game
    click(0, 1);  // the settings window
    ASSERT_TRUE(shown("/Canvas/SetupMenu"));
  }

  // Looks only at the object's own active flag, not at its parents. A missing object also reads as
  // hidden, so a false result alone does not show that the path exists.
  bool shown(const std::string& path) const {
    const eng::SceneObject* w = game.at(path);
    return w && w->activeSelf();
  }
  std::string text(const std::string& path) const {
    const eng::SceneObject* o = game.at(path);
    const eng::Text* t = o ? o->getComponent<eng::Text>() : nullptr;
    return t ? t->text() : "<none>";
  }
  // The store as the preferences file holds it.
  std::string stored() const {
    // A new reader is built on each call, so two calls around a press can be compared to see
    // whether that press wrote to the file.
    eng::Preferences prefs(game.dataDir / "prefs.json");
    return prefs.getString("Save_Data");
  }
  void click(int a, int b) { game.main->onButtonClick(a, b); }
  Main& m() const { return *game.main; }
  // Dereferences without a check. SetUp asserts that this character exists, and a fatal failure
  // there keeps the test body from running.
  Character& player() const { return *Main::character(Main::playerNo); }

  StartedGame game;
};

// Each row puts a setting at its start value, presses its button once per expected value and
// compares after every press. A last value that repeats marks a setting that stops at its end
// (speed stays at 7, or at 0.5 going down). The others wrap: the camera goes from 1.5 to 0.2, the
// police limit from 5 to 0. Music at 0.5 is on none of its steps 1, 0.7, 0.3 and 0, so a press
// leaves it there.
TEST_F(SetupWindow, EachSettingRunsItsCycleAndStaysInside) {
  struct Case {
    const char* name;
    int b;
    // Flags and whole numbers travel as float too, which lets one table hold every kind of
    // setting.
    std::function<void(Main&, float)> set;
    std::function<float(Main&)> get;
    float start;
    std::vector<float> after;  // after each press
  };
  // Some getters in the table capture this lambda by reference, so it must be declared before the
  // table and live as long as it.
  auto flag = [](bool& f) { return f ? 1.0f : 0.0f; };
  const Case cases[] = {
      {"speed up", 14, [](Main&, float v) { Main::speed4 = v; }, [](Main&) { return Main::speed4; }, 0.5f,
       {1, 2, 3, 4, 5, 6, 7, 7}},
      {"speed down", 15, [](Main&, float v) { Main::speed4 = v; }, [](Main&) { return Main::speed4; }, 7.0f,
       {6, 5, 4, 3, 2, 1, 0.5f, 0.5f}},
      {"camera", 36, [](Main& m, float v) { m.env1.cameraSpeed = v; }, [](Main& m) { return m.env1.cameraSpeed; },
       1.0f, {1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 0.2f, 0.3f}},
      {"music", 17, [](Main& m, float v) { m.env1.vol1 = v; }, [](Main& m) { return m.env1.vol1; }, 1.0f,
       {0.7f, 0.3f, 0, 1}},
      {"music off the steps", 17, [](Main& m, float v) { m.env1.vol1 = v; }, [](Main& m) { return m.env1.vol1; },
       0.5f, {0.5f}},
      {"sounds", 52, [](Main& m, float v) { m.env1.vol2 = v; }, [](Main& m) { return m.env1.vol2; }, 0.3f, {0, 1}},
      {"zombies", 21, [](Main&, float v) { Main::ZombieSpawn = static_cast<int>(v); },
       [](Main&) { return static_cast<float>(Main::ZombieSpawn); }, 0, {1, 2, 3, 4, 0}},
      {"axis", 25, [](Main&, float v) { Main::axis = static_cast<int>(v); },
       [](Main&) { return static_cast<float>(Main::axis); }, 0, {1, 2, 0}},
      {"police", 49, [](Main& m, float v) { m.env1.polMax = static_cast<int>(v); },
       [](Main& m) { return static_cast<float>(m.env1.polMax); }, 2, {3, 4, 5, 0, 1}},
      {"ghosts", 50, [](Main& m, float v) { m.env1.ghostMax = static_cast<int>(v); },
       [](Main& m) { return static_cast<float>(m.env1.ghostMax); }, 5, {6, 7, 8, 9, 10, 3, 4}},
      {"quality", 43, [](Main& m, float v) { m.env1.quality = static_cast<int>(v); },
       [](Main& m) { return static_cast<float>(m.env1.quality); }, 0, {1, 2, 0}},
      {"cat", 31, [](Main&, float v) { Main::isCat = static_cast<int>(v); },
       [](Main&) { return static_cast<float>(Main::isCat); }, 1, {0, 1}},
      {"blood", 13, [](Main&, float v) { Main::BloodOk = v != 0; }, [&](Main&) { return flag(Main::BloodOk); }, 1,
       {0, 1}},
      {"dirty clothes", 37, [](Main& m, float v) { m.env1.BloodOK2 = v != 0; },
       [&](Main& m) { return flag(m.env1.BloodOK2); }, 1, {0, 1}},
      {"first person", 38, [](Main& m, float v) { m.env1.Fps = v != 0; }, [&](Main& m) { return flag(m.env1.Fps); },
       0, {1, 0}},
      {"talk", 42, [](Main& m, float v) { m.env1.autoTalk = v != 0; },
       [&](Main& m) { return flag(m.env1.autoTalk); }, 0, {1, 0}},
      {"camera by itself", 45, [](Main& m, float v) { m.env1.autoCam = v != 0; },
       [&](Main& m) { return flag(m.env1.autoCam); }, 0, {1, 0}},
      {"shadows", 46, [](Main& m, float v) { m.env1.shadow = v != 0; }, [&](Main& m) { return flag(m.env1.shadow); },
       0, {1, 0}},
      {"chat", 51, [](Main& m, float v) { m.env1.chatOnOff = v != 0; },
       [&](Main& m) { return flag(m.env1.chatOnOff); }, 0, {1, 0}},
      {"outline", 53, [](Main& m, float v) { m.env1.outline = v != 0; },
       [&](Main& m) { return flag(m.env1.outline); }, 0, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed for every row, since rows share fields: "speed up" leaves speed4 at 7 and the first
    // music row ends at 1, while the second must begin at 0.5.
    c.set(m(), c.start);
    std::vector<float> seen;
    for (size_t i = 0; i < c.after.size(); ++i) {
      click(2, c.b);
      seen.push_back(c.get(m()));
    }
    ASSERT_EQ(seen.size(), c.after.size());
    // Compared with a tolerance because steps such as 0.1 have no exact float value and repeated
    // adding may drift.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.after[i], 1e-5f) << "press " << i + 1;
  }
}

TEST_F(SetupWindow, SpeedCameraAndVolumeLabelsFollowTheirButtons) {
  Main::speed4 = 1.0f;
  // One press down takes 1 to 0.5; the two presses up then pass through 1 to 2, and the label
  // shows whole speeds without a decimal part.
  click(2, 15);
  EXPECT_EQ(text("/Canvas/SetupMenu/Speed"), "系统速度:0.5");
  click(2, 14);
  click(2, 14);
  EXPECT_EQ(text("/Canvas/SetupMenu/Speed"), "系统速度:2");

  // The heading of this label depends on the language flag, so the expected text is put together
  // from the flag's current value.
  const std::string head = Main::English ? "相机旋转\n速度 = " : "カメラ回転\n速度 = ";
  m().env1.cameraSpeed = 1.0f;
  for (const char* shown : {"1.1", "1.2", "1.3", "1.4", "1.5", "0.2"}) {
    click(2, 36);
    EXPECT_EQ(text("/Canvas/SetupMenu/Button36/Text"), head + shown);
  }

  m().env1.vol1 = 1.0f;
  click(2, 17);
  EXPECT_EQ(text("/Canvas/SetupMenu/Button17/Text"), "背景音乐\n70%");
  // The new volume must already be on the audio source after the press, with no frame run in
  // between.
  EXPECT_FLOAT_EQ(m().audioSource->volume(), 0.7f);
  m().env1.vol2 = 0.3f;
  click(2, 52);
  EXPECT_EQ(text("/Canvas/SetupMenu/Button52/Text"), "音效：静音");
  if (player().audioSource) {
    EXPECT_FLOAT_EQ(player().audioSource->volume(), 0.0f);
  }
  // Off the steps the value and its label stay.
  m().env1.vol2 = 0.5f;
  // The label still carries the mute text from the press at 0.3, although the value is now 0.5: a
  // press off the steps rewrites neither.
  click(2, 52);
  EXPECT_EQ(text("/Canvas/SetupMenu/Button52/Text"), "音效：静音");
}

// Compares the stored text before and after a single press of each button. A button counts as
// saving only if that text differs, so its press must change something that is stored.
TEST_F(SetupWindow, EachButtonReachesTheStoreByItsRule) {
  struct Case {
    int b;
    bool savedAtOnce;
  };
  // S and E buttons save at once; the rest wait for the window's own close.
  const Case cases[] = {{13, true}, {21, true}, {25, true}, {31, true}, {36, true}, {37, true}, {38, true},
                        {42, true}, {43, true}, {45, true}, {46, true}, {49, true}, {50, true}, {51, true},
                        {6, false}, {7, false}, {8, false}, {9, false}, {10, false}, {11, false},
                        {12, false}, {14, false}, {15, false}, {17, false}, {26, false}, {52, false},
                        {53, false}, {44, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    // Read again for every button, because the saving ones before it have already changed the
    // file.
    const std::string before = stored();
    click(2, c.b);
    EXPECT_EQ(stored() != before, c.savedAtOnce);
  }
  // The outline waits for the close button, which also takes the typed names.
  m().env1.outline = false;
  // Writes outline = false to the store as a known baseline. If the file still says false after
  // the press, the press changed only the value in memory.
  m().envSave();
  click(2, 53);
  ASSERT_TRUE(game.storedEnv());
  EXPECT_FALSE(game.storedEnv()->outline);
  // Puts the name in the field without any button press, so it can reach the store only when the
  // close button collects it.
  game.at("/Canvas/SetupMenu/UserName")->getComponent<eng::InputField>()->setText("Ann");
  click(2, 18);
  EXPECT_TRUE(game.storedEnv()->outline);
  EXPECT_EQ(game.storedEnv()->userName, "Ann");
  EXPECT_FALSE(shown("/Canvas/SetupMenu"));
  EXPECT_FALSE(Main::pause);
  EXPECT_FLOAT_EQ(m().gameAlpha(), 1.0f);
  // The count covers the whole test, so it also shows that none of the buttons pressed in the
  // table asked for an advert.
  EXPECT_EQ(game.calls.count(Call::ShowInterstitialAd), 1);
}

TEST_F(SetupWindow, SaveButtonsCloseTheWindowAndRequestAnAdvert) {
  for (int b : {1, 40}) {
    SCOPED_TRACE(b);
    // The counter keeps growing over the loop, so each pass checks for one more than it found.
    const int adverts = game.calls.count(Call::ShowInterstitialAd);
    click(2, b);
    EXPECT_FALSE(shown("/Canvas/SetupMenu"));
    EXPECT_FALSE(Main::pause);
    EXPECT_FLOAT_EQ(m().gameAlpha(), 1.0f);
    EXPECT_EQ(game.calls.count(Call::ShowInterstitialAd), adverts + 1);
    // The press has just closed the window; it is opened again for the next button.
    click(0, 1);
  }
}

// The range of a look depends on sex as well as on the button. Button 9 counts hairNo up: for sex
// 0 it goes from 16 to 1, for sex 1 from 3 to 4 and then 0, and for sex 2 it runs past 16 to 17
// and 18. Button 8 counts down, so for sex 1 it goes from 1 to 4 and then 3.
TEST_F(SetupWindow, LookButtonsWrapTheirOwnWayAndSaveNothing) {
  struct Case {
    int sex;
    int b;
    // A pointer to member, so that each row names the field its button changes and one loop can
    // set and read them all.
    int Character::*field;
    int start;
    std::vector<int> after;
  };
  const Case cases[] = {
      {0, 6, &Character::cosNo, 12, {30, 31, 0}},  {1, 6, &Character::cosNo, 6, {0}},
      {0, 7, &Character::hairColor, 6, {7, 0}},     {1, 7, &Character::hairColor, 4, {0}},
      {0, 8, &Character::hairNo, 1, {16}},          {1, 8, &Character::hairNo, 1, {4, 3}},
      {0, 9, &Character::hairNo, 16, {1}},          {1, 9, &Character::hairNo, 3, {4, 0}},
      {0, 10, &Character::eyeColor, 6, {0}},        {1, 10, &Character::eyeColor, 4, {0}},
      {0, 11, &Character::megane, 3, {0}},          {2, 9, &Character::hairNo, 16, {17, 18}},
  };
  const std::string before = stored();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sex " << c.sex << " button " << c.b << " from " << c.start);
    player().sex = c.sex;
    player().*c.field = c.start;
    std::vector<int> seen;
    for (size_t i = 0; i < c.after.size(); ++i) {
      click(2, c.b);
      seen.push_back(player().*c.field);
    }
    EXPECT_EQ(seen, c.after);
  }
  EXPECT_EQ(stored(), before);
}

// The character controller and the navigation agent take turns: exactly one is enabled in either
// mode. The test forces the manual arrangement first, so that both switches are visible after the
// press.
TEST_F(SetupWindow, AutoWalkSwitchesTheColliderAndTheAgent) {
  Character& p = player();
  ASSERT_TRUE(p.cc && p.agent);
  Main::Auto = false;
  p.cc->setEnabled(true);
  p.agent->setEnabled(false);
  click(2, 12);
  EXPECT_TRUE(Main::Auto);
  EXPECT_EQ(text("/Canvas/SetupMenu/Button12/Text"), "自动模式");
  EXPECT_FALSE(p.cc->enabled());
  EXPECT_TRUE(p.agent->enabled());
  EXPECT_TRUE(p.agent->updatePosition());
  click(2, 12);
  EXPECT_FALSE(Main::Auto);
  EXPECT_EQ(text("/Canvas/SetupMenu/Button12/Text"), "手动模式");
  EXPECT_TRUE(p.cc->enabled());
  EXPECT_FALSE(p.agent->enabled());
  // Going back to manual must also end the routine that automatic mode may have started, not just
  // swap the components.
  EXPECT_FALSE(p.routine.alive());

  // A player turned into a zombie walks as one.
  p.type = 51;
  // Auto is off again here, so this press turns it on. The state changes within the press, while
  // the routine's name is checked one frame later.
  click(2, 12);
  EXPECT_EQ(p.state, 22);
  game.frames(1);
  EXPECT_EQ(std::string(p.routine.name()), "stateZombie");
}

// Toggles the view both ways: the main camera shrinks to half the width while it is on and must
// get the full rectangle back, along with the controls.
TEST_F(SetupWindow, TheSplitViewHidesTheFourControlsAndComesBack) {
  const char* controls[] = {"/Canvas/Game/Joypad", "/Canvas/Game/Button4", "/Canvas/Game/Button6",
                            "/Canvas/Game/Button2"};
  Main::vr = 0;
  click(2, 26);
  EXPECT_EQ(Main::vr, 1);
  for (const char* c : controls) EXPECT_FALSE(game.at(c)->activeSelf()) << c;
  EXPECT_EQ(text("/Canvas/SetupMenu/Button26/Text"), "VR 开启");
  const eng::Camera* main = game.world->service<eng::Render>().mainCamera();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->rect(), (eng::ViewportRect{0.0f, 0.0f, 0.5f, 1.0f}));
  click(2, 26);
  EXPECT_EQ(Main::vr, 0);
  for (const char* c : controls) EXPECT_TRUE(game.at(c)->activeSelf()) << c;
  EXPECT_EQ(main->rect(), (eng::ViewportRect{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST_F(SetupWindow, TheBoostAsksForItsVideoOnlyAtTenMinutesOrLess) {
  // 601 lies just above the limit, so the window stays open and no video is requested; 600 itself
  // is already allowed.
  m().env1.greenTimer = 601.0f;
  click(2, 39);
  EXPECT_TRUE(shown("/Canvas/SetupMenu"));
  EXPECT_EQ(game.calls.count(Call::ShowRewardedAd), 0);

  m().env1.greenTimer = 600.0f;
  click(2, 39);
  EXPECT_FALSE(shown("/Canvas/SetupMenu"));
  EXPECT_FLOAT_EQ(m().gameAlpha(), 1.0f);
  EXPECT_EQ(game.calls.count(Call::ShowRewardedAd), 1);
  EXPECT_EQ(game.calls.last(Call::ShowRewardedAd).a, 1);
  // No video to show: it ends at once, and the game does not stay paused with no window open.
  game.frames(1);
  EXPECT_FALSE(Main::pause);

  // With failure set to come after 30 frames, the game must still be paused after 29 and resume on
  // the next one. The window has to be reopened first, as the earlier press closed it.
  setVideos(*game.world, eng::SimulatedAdSettings::Videos::Fail, 30);
  click(0, 1);
  click(2, 39);
  game.frames(29);
  EXPECT_TRUE(Main::pause);  // the video's end resumes it
  game.frames(1);
  EXPECT_FALSE(Main::pause);
}

// Covers a dead human, a dead character of type 50 and a human who is gone but not dead. Either
// flag is cleared for humans, while the type 50 character is not brought back.
TEST_F(SetupWindow, ReviveAllBringsBackEveryHumanButNoZombie) {
  struct Case {
    int no;
    int type;
    bool dead, gone;
    bool revived;
  };
  // The player is a human like any other here.
  const Case cases[] = {{0, 0, true, false, true}, {1, 50, true, false, false}, {2, 0, false, true, true}};
  for (const Case& c : cases) {
    Character* ch = Main::character(c.no);
    ASSERT_NE(ch, nullptr) << c.no;
    ch->type = c.type;
    ch->isDead = c.dead;
    ch->isExit = c.gone;
    // Different from the 100 expected for o2, so a revival that filled hp to a fixed 100 instead
    // of the character's own maximum would fail.
    ch->hpMax = 80.0f;
    ch->hp = 0.0f;
    ch->o2 = 5.0f;
    ch->state = 7;
    ch->freeze = true;
    ch->isCrouch = true;
    // Switched off beforehand so that the check after the press can tell that the revival enabled
    // it.
    if (ch->agent) ch->agent->setEnabled(false);
  }
  click(2, 44);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no);
    const Character& ch = *Main::character(c.no);
    // All conditions are joined into one value: a revived character must meet every one, while for
    // the other it is enough that one is unmet.
    EXPECT_EQ(ch.hp == 80.0f && ch.o2 == 100.0f && !ch.isDead && !ch.isExit && !ch.freeze && !ch.isCrouch,
              c.revived);
    if (c.revived) {
      EXPECT_EQ(ch.state, 0);
      if (ch.agent) {
        EXPECT_TRUE(ch.agent->enabled());
      }
    }
  }
}

TEST_F(SetupWindow, TheChatSettingShowsTheChatButtonAtOnce) {
  // Starts from off, so the first press shows the button and the second hides it. No frame is run
  // before either check, so the press itself has to switch it.
  m().env1.chatOnOff = false;
  click(2, 51);
  EXPECT_TRUE(game.at("/Canvas/Game/Button8")->activeSelf());
  click(2, 51);
  EXPECT_FALSE(game.at("/Canvas/Game/Button8")->activeSelf());
}

}  // namespace
}  // namespace game::testing
