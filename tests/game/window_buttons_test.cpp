// The button dispatcher on the started school: the order a click is handled in, the game
// screen's window toggles, the confirm window, the title's item list, the chat and ghost rooms,
// and the settings window's labels and quality.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/render/texture_painter.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {
namespace {

// Presses buttons through the same dispatcher call the game uses, a group number and then a button
// number, and reads the outcome from scene objects, from Main's shared state and from the log of
// outgoing calls. SetUp brings the game past its title: one frame, then loadComplete, then button
// 1 of group 1. That order matters, because clicks have no effect on the windows while
// loadComplete is false. The tests open windows with group 0 and work inside them with the other
// groups, or set a mode and a setting by hand and let one click or setButton act on it.
struct WindowButtons : ::testing::Test {
  void SetUp() override {
    game.frames(1);
    ASSERT_NE(Main::character(Main::playerNo), nullptr);
    game.main->loadComplete = true;
    game.main->onButtonClick(1, 1);  // into the game
  }

  bool shown(const std::string& window) const {
    // A window missing from the scene counts as not shown, so a misspelt name fails an EXPECT_TRUE
    // but would pass an EXPECT_FALSE. activeSelf reads the window's own flag, not that of its
    // parents.
    const eng::SceneObject* w = game.at("/Canvas/" + window);
    return w && w->activeSelf();
  }
  std::string text(const std::string& path) const {
    const eng::SceneObject* o = game.at(path);
    const eng::Text* t = o ? o->getComponent<eng::Text>() : nullptr;
    // The marker keeps a missing object or Text apart from a label that is really empty.
    return t ? t->text() : "<none>";
  }
  eng::InputField* field(const std::string& path) const {
    eng::SceneObject* o = game.at(path);
    return o ? o->getComponent<eng::InputField>() : nullptr;
  }
  void click(int a, int b) { game.main->onButtonClick(a, b); }

  StartedGame game;
};

TEST_F(WindowButtons, TheWashButtonTakesTheBloodOffThePlayer) {
  eng::TexturePainter& painter = game.world->service<eng::TexturePainter>();
  eng::SceneObject& body = *Main::characterObject(Main::playerNo);
  painter.paint(body, eng::Vec3(0.0f), eng::kIdentity, "blood");
  Main::BloodOk = true;
  game.main->env1.BloodOK2 = true;
  click(0, 5);
  EXPECT_EQ(painter.countOn(body), 0);
}

TEST_F(WindowButtons, NothingActsBeforeTheWorldIsBuilt) {
  // Undoes what SetUp set. With the flag on, these three buttons open SetupMenu, Kakunin and Move.
  game.main->loadComplete = false;
  for (int b : {1, 2, 10}) click(0, b);
  EXPECT_FALSE(Main::pause);
  EXPECT_FALSE(shown("SetupMenu") || shown("Kakunin") || shown("Move"));
}

TEST_F(WindowButtons, SettingsOpenAndSaveTheNamesOnlyThroughTheirOwnButton) {
  // Set before the click, because the speed label is compared right after the window opens.
  Main::speed4 = 0.5f;
  click(0, 1);
  ASSERT_TRUE(shown("SetupMenu"));
  EXPECT_TRUE(Main::pause);
  EXPECT_FLOAT_EQ(game.main->gameAlpha(), 0.0f);
  EXPECT_EQ(text("/Canvas/SetupMenu/Speed"), "系统速度:0.5");
  EXPECT_EQ(game.world->resources().releasedCount(), 1);

  ASSERT_NE(field("/Canvas/SetupMenu/UserName"), nullptr);
  // Typing alone stores nothing; the second press of the same button both closes the window and
  // writes the name.
  field("/Canvas/SetupMenu/UserName")->setText("Ann");
  click(0, 1);
  EXPECT_FALSE(shown("SetupMenu"));
  EXPECT_FALSE(Main::pause);
  EXPECT_FLOAT_EQ(game.main->gameAlpha(), 1.0f);
  ASSERT_TRUE(game.storedEnv());
  EXPECT_EQ(game.storedEnv()->userName, "Ann");

  // Closed by another toggle, the typed name is not saved.
  click(0, 1);
  // The reopened field shows the stored name, so "Bob" below is a real change that could be lost
  // or saved.
  EXPECT_EQ(field("/Canvas/SetupMenu/UserName")->text(), "Ann");
  field("/Canvas/SetupMenu/UserName")->setText("Bob");
  // Button 4 opens Mission when no window is up. Here it is spent on closing the settings, so
  // Mission stays hidden.
  click(0, 4);
  EXPECT_FALSE(shown("SetupMenu") || shown("Mission"));
  EXPECT_FALSE(Main::pause);
  EXPECT_EQ(game.storedEnv()->userName, "Ann");
}

TEST_F(WindowButtons, EachToggleOpensItsWindowAndAnyToggleClosesIt) {
  struct Case {
    int b;
    const char* window;
    // The game screen's alpha while the window is open: Move hides the screen as the settings do,
    // Mission and SmartPhone leave it visible.
    float alpha;
  };
  for (const Case& c : {Case{4, "Mission", 1.0f}, Case{7, "SmartPhone", 1.0f}, Case{10, "Move", 0.0f}}) {
    SCOPED_TRACE(c.window);
    click(0, c.b);
    EXPECT_TRUE(shown(c.window));
    EXPECT_TRUE(Main::pause);
    EXPECT_FLOAT_EQ(game.main->gameAlpha(), c.alpha);
    // Mission is closed with 7 and the two others with 4, so the closing button is never the one
    // that opened the window.
    click(0, c.b == 4 ? 7 : 4);  // another toggle closes it and opens nothing
    EXPECT_FALSE(shown(c.window) || shown("Mission") || shown("SmartPhone"));
    EXPECT_FALSE(Main::pause);
    EXPECT_FLOAT_EQ(game.main->gameAlpha(), 1.0f);
  }
  // Help closes the windows and keeps the pause.
  click(0, 7);
  click(0, 6);
  EXPECT_FALSE(shown("SmartPhone"));
  EXPECT_TRUE(Main::pause);
  const eng::Text* line = Main::character(Main::playerNo)->gameMessage.get();
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->text().empty());
}

TEST_F(WindowButtons, ConfirmWindowActsByItsMode) {
  struct Case {
    // The first three are the input. rewarded and events are how many calls the click adds to the
    // log, not totals.
    int mode, var, button;
    bool pausedAfter;
    int rewarded, events, restarts;
  };
  // Mode 1 button 1 (the title) is left to the scene reload test of the start-up.
  const std::vector<Case> cases = {
      {0, 0, 1, false, 0, 0, 0}, {1, 0, 2, false, 0, 0, 0}, {2, 5, 1, true, 1, 1, 0},
      {2, 40, 1, false, 0, 0, 0}, {3, 0, 1, false, 0, 1, 0}, {2, 5, 2, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " var " << c.var << " button " << c.button);
    // The log grows over the whole table, so each row compares against the counts just before its
    // own click.
    const int rewarded = game.calls.count(Call::ShowRewardedAd), events = game.calls.count(Call::PostEvent);
    // The window, the pause and the mode are set by hand, so a row does not depend on the button
    // that would normally open it. The mode is set again in each row because the click resets it
    // to 0.
    Main::SetActive(Main::canvas.get(), "Kakunin", true);
    Main::pause = true;
    game.main->KakuninMode = c.mode;
    game.main->KakuninVAR = c.var;
    click(3, c.button);
    EXPECT_FALSE(shown("Kakunin"));
    EXPECT_EQ(game.main->KakuninMode, 0);
    EXPECT_EQ(Main::pause, c.pausedAfter);
    EXPECT_EQ(game.calls.count(Call::ShowRewardedAd) - rewarded, c.rewarded);
    EXPECT_EQ(game.calls.count(Call::PostEvent) - events, c.events);
    if (c.rewarded) {
      EXPECT_EQ(game.calls.last(Call::ShowRewardedAd).a, c.var);
    }
  }
  // The normal way in: this button opens the window in mode 1, the mode set by hand above.
  click(0, 2);
  EXPECT_TRUE(shown("Kakunin"));
  EXPECT_TRUE(Main::pause);
  EXPECT_EQ(game.main->KakuninMode, 1);
  EXPECT_EQ(text("/Canvas/Kakunin/Text"), Main::English ? "真的要返回顶部菜单吗?" : "本当にTopMenuに戻りますか？");
}

TEST_F(WindowButtons, ALockedItemAsksWithoutPausingAndAnUnknownValueDoesNothing) {
  // Button 5 of this list depends on slot 3. At 0 it asks, passing its own number 5 on as
  // KakuninVAR; at 7 the same click does nothing.
  game.main->env1.lockItem[3] = 0;
  click(8, 5);
  EXPECT_TRUE(shown("Kakunin"));
  EXPECT_FALSE(Main::pause);
  EXPECT_EQ(game.main->KakuninMode, 2);
  EXPECT_EQ(game.main->KakuninVAR, 5);
  EXPECT_EQ(text("/Canvas/Kakunin/Text"),
            Main::English ? "观看视频就能获得道具哦。要看吗？" : "動画を見るとアイテムがもらえます\n見ますか？");
  // Refusing closes the window and clears the mode. Otherwise the last two checks would see what
  // the first click left.
  click(3, 2);
  game.main->env1.lockItem[3] = 7;
  click(8, 5);
  EXPECT_FALSE(shown("Kakunin"));
  EXPECT_EQ(game.main->KakuninMode, 0);
}

TEST_F(WindowButtons, ChatSendsANewLineOnceAndBothWindowsShareTheRoom) {
  click(0, 8);
  ASSERT_TRUE(shown("Chat"));
  EXPECT_GE(game.calls.count(Call::setupGhostSlot), 1);
  EXPECT_EQ(game.calls.count(Call::ChatUpdateNow), 1);
  ASSERT_NE(game.main->ChatTextField, nullptr);
  game.main->ChatTextField->setText("hello");
  // Two presses with no typing between them give one webChat call, so a double tap does not repeat
  // the line.
  click(10, 1);
  click(10, 1);
  EXPECT_EQ(game.calls.count(Call::webChat), 1);
  EXPECT_EQ(game.calls.last(Call::webChat).text, "hello");

  // labels[k] belongs to room (k + 1) % 5: the first click goes from room 0 to room 1, "日本", and
  // the fifth wraps from 4 back to 0, "全世界".
  const std::vector<std::string> labels = {"日本", Main::English ? "房间1" : "ルーム1", Main::English ? "房间2" : "ルーム2",
                                           Main::English ? "房间3" : "ルーム3", "全世界"};
  game.main->env1.chatRoomNo = 0;
  for (int k = 0; k < 5; ++k) {
    // Even turns use the chat window's button and odd turns the ghost window's. The number keeps
    // counting across both because they step the same chatRoomNo.
    const bool fromChat = k % 2 == 0;
    if (!fromChat && !shown("Ghost")) click(0, 9);
    if (fromChat && !shown("Chat")) click(0, 8);
    click(fromChat ? 10 : 11, fromChat ? 3 : 2);
    EXPECT_EQ(game.main->env1.chatRoomNo, (k + 1) % 5);
    EXPECT_EQ(text(fromChat ? "/Canvas/Chat/Button (2)/Text" : "/Canvas/Ghost/Button (1)/Text"), labels[k]);
  }
  // A number outside 0 to 4 is labelled like room 0.
  game.main->env1.chatRoomNo = 7;
  game.main->setButton();
  EXPECT_EQ(text("/Canvas/Chat/Button (2)/Text"), "全世界");
}

TEST_F(WindowButtons, SettingsLabelsAreWrittenOnlyWhileTheWindowShows) {
  const std::string before = text("/Canvas/SetupMenu/Button49/Text");
  game.main->env1.polMax = 4;
  game.main->setButton();
  EXPECT_EQ(text("/Canvas/SetupMenu/Button49/Text"), before);

  // Default settings replace whatever start-up loaded and the polMax of 4 above, so the labels
  // below follow from the defaults alone.
  game.main->env1 = envData{};
  click(0, 1);
  EXPECT_EQ(text("/Canvas/SetupMenu/Button17/Text"), "音乐:100%");
  EXPECT_EQ(text("/Canvas/SetupMenu/Button52/Text"), "音效:100%");
  EXPECT_EQ(text("/Canvas/SetupMenu/Button25/Text"), "右手摇杆\n轴径 3,4");
  EXPECT_EQ(text("/Canvas/SetupMenu/Button26/Text"), "VR 关闭");
  EXPECT_EQ(text("/Canvas/SetupMenu/Button21/Text"), "1个僵尸/小时");
  EXPECT_EQ(text("/Canvas/SetupMenu/Button43/Text"), "中\n质量");
  EXPECT_EQ(text("/Canvas/SetupMenu/Button49/Text"), "警察 2人");
  EXPECT_EQ(text("/Canvas/SetupMenu/Button46/Text"), "阴影 关闭");
  // The float's last digits must not reach the label: 1.3000001 reads "1.3".
  game.main->env1.cameraSpeed = 1.3000001f;
  game.main->setButton();
  EXPECT_EQ(text("/Canvas/SetupMenu/Button36/Text"),
            std::string(Main::English ? "相机旋转\n速度 = " : "カメラ回転\n速度 = ") + "1.3");
}

TEST_F(WindowButtons, LowerQualityCapsTheDrawingWidthAndHighKeepsIt) {
  eng::Render& render = game.world->service<eng::Render>();
  struct Case {
    int fromW, fromH;  // the drawing resolution before; 0: as the case before left it
    int quality, w, h;
    float step;
  };
  click(0, 1);
  // Quality 1 halves 2048 x 1536 to 1024 x 768, keeping the shape. Quality 2 then stays at 1024 x
  // 768 and does not go back up. Quality 0 leaves 800 x 600 alone, as it is already narrow enough.
  // The fixed step is 0.03 at quality 2 and 0.04 at the others.
  const Case cases[] = {{2048, 1536, 1, 1024, 768, 0.04f}, {0, 0, 2, 1024, 768, 0.03f}, {800, 600, 0, 800, 600, 0.04f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fromW << " quality " << c.quality);
    if (c.fromW) render.setResolution(c.fromW, c.fromH);
    game.main->env1.quality = c.quality;
    game.main->setButton();
    EXPECT_EQ(render.resolutionWidth(), c.w);
    EXPECT_EQ(render.resolutionHeight(), c.h);
    EXPECT_FLOAT_EQ(game.world->time().fixedDeltaTime(), c.step);
  }
  // The pointer space stays the screen's.
  EXPECT_EQ(render.screenWidth(), 1280);
}

TEST_F(WindowButtons, TheSplitViewDrawsTwoHalves) {
  // setVRmode acts on this flag, so it is set first. Split view gives the main camera the left
  // half and turns the gyro on; the second call must undo both.
  Main::vr = 1;
  game.main->setVRmode();
  eng::Camera* main = game.world->service<eng::Render>().mainCamera();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->rect(), (eng::ViewportRect{0.0f, 0.0f, 0.5f, 1.0f}));
  EXPECT_TRUE(game.world->service<eng::Input>().gyroEnabled());
  Main::vr = 0;
  game.main->setVRmode();
  EXPECT_EQ(main->rect(), (eng::ViewportRect{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_FALSE(game.world->service<eng::Input>().gyroEnabled());
}

}  // namespace
}  // namespace game::testing
