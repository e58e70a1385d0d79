// The native reveal switch as the native side reaches it: a message to "AttackBtnMgr" that only
// an exact "1" honours, once; the attack button's shield; the characters brought back; and a
// switch that stays open over a reload.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/ads/receiver.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {
namespace {

constexpr const char* kAttackButton = "/Canvas/Game/Joypad/X";

int send(StartedGame& g, std::string_view text) { return g.world->sendMessage("AttackBtnMgr", "SetShowAttackBtn", text); }

TEST(RevealSwitch, OnlyTheExactTextOneOpensIt) {
  StartedGame g({.switchOpen = false});
  g.frames(1);
  ASSERT_NE(g.world->find("/AttackBtnMgr"), nullptr);
  int opened = 0;
  const uint32_t listener = Receiver::RefreshEvent.addListener([&](bool on) { opened += on ? 1 : 100; });
  eng::LogCapture log;
  for (const char* text : {"0", "", "true", " 1", "1\n", "01", "1 "}) {
    SCOPED_TRACE(::testing::Message() << "'" << text << "'");
    EXPECT_EQ(send(g, text), 1) << "the receiver takes the message";
    EXPECT_TRUE(Receiver::IsShielded);
  }
  EXPECT_TRUE(log.lines().empty()) << "ignored without a log";
  EXPECT_EQ(opened, 0);
  send(g, "1");
  EXPECT_FALSE(Receiver::IsShielded);
  EXPECT_EQ(opened, 1);
  send(g, "1");
  send(g, "0");
  EXPECT_FALSE(Receiver::IsShielded) << "nothing closes it again";
  EXPECT_EQ(opened, 1) << "a second one changes nothing";
  Receiver::RefreshEvent.removeListener(listener);
}

TEST(RevealSwitch, TheShieldHidesTheCastAndTheAttackButtonUntilTheMessageAndAReloadKeepsItOpen) {
  StartedGame g({.switchOpen = false});
  g.load();
  g.main->onButtonClick(1, 1);  // a new game: the game screen shows
  g.frames(2);
  eng::SceneObject* x = g.at(kAttackButton);
  ASSERT_NE(x, nullptr);
  EXPECT_FALSE(x->activeSelf()) << "hidden by its shield";
  // One character not at a root of the scene stays as it was.
  eng::SceneObject* nested = Main::characterObject(10);
  eng::SceneObject& holder = g.world->createObject("Holder");
  nested->setParent(&holder);
  ASSERT_FALSE(nested->activeSelf());

  send(g, "1");
  EXPECT_TRUE(x->activeSelf());
  for (int no = 0; no < 63; ++no) {
    SCOPED_TRACE(no);
    if (no == 10) continue;
    EXPECT_TRUE(Main::characterObject(no)->activeSelf());
    EXPECT_TRUE(Main::character(no)->enabled());
  }
  EXPECT_FALSE(nested->activeSelf());
  // An attack button enabled after the switch opened shows at once.
  eng::SceneObject& late = g.world->createObject("LateButton", g.at("/Canvas/Game"));
  late.addComponent<BtnShield>();
  g.frames(1);
  EXPECT_TRUE(late.activeSelf());

  // A reload brings the school back with its cast shown: the receiver is the one kept.
  const Receiver* receiver = Receiver::Instance.get();
  g.main->restartScene();  // between frames the reload happens at once
  g.main = Main::current();
  ASSERT_NE(g.main, nullptr);
  g.load();
  ASSERT_TRUE(g.main->loadComplete);
  EXPECT_EQ(Receiver::Instance.get(), receiver);
  EXPECT_FALSE(Receiver::IsShielded);
  for (int no = 0; no < 63; ++no) EXPECT_TRUE(Main::characterObject(no)->activeSelf()) << no;
}

}  // namespace
}  // namespace game::testing
