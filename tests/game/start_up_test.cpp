// The game manager's start: what the scene-start step and the pre-frame step leave behind, the
// wiring of every button to the one dispatcher, the quit step, the restart, and the starts
// that must fail loudly or not at all.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/world_tables.h"
#include "tests/game/button_presses.h"
#include "tests/game/game_fixture.h"
#include "tests/game/start_up_fixture.h"

namespace game {
namespace {

using testing::lastPress;
using testing::Press;
using testing::presses;
using testing::StartedGame;

// Starts the game from its real scene and canvas and checks the state left by the start, the quit
// step and a restart. A test either calls sceneStart() to see that step alone, or runs frames,
// which add the pre-frame step and the first loading steps. Stored settings go in through the
// options of StartedGame, while renamed objects and changed fields must be set before the first
// step. Button presses and ad requests are read back from the call log. The BareManager tests use
// a manager without the game scene.
constexpr const char* kWindows[] = {"TopMenu", "StartMenu", "SetupMenu", "Move",       "Game",
                                    "Mission", "Kakunin",   "SmartPhone", "Chat", "Ghost"};

// Returns -1 for a missing object or one without a Button, which keeps that apart from 0, a button
// nobody listens to. Inactive objects are found too, so buttons in hidden windows can be counted.
int listeners(const StartedGame& g, const std::string& path) {
  eng::SceneObject* o = g.at(path);
  if (!o || !o->getComponent<eng::Button>()) return -1;
  return o->getComponent<eng::Button>()->onClick().listenerCount();
}

TEST(SceneStart, SetsTheGameUpForTheTitleMenu) {
  StartedGame g;
  // Called directly, with no frame run, so no loading step has added to the cast: chIndex is 3
  // here, just enough to include the player, number 2. After one full frame it is 4, as the
  // restart test shows.
  g.main->sceneStart();
  Main& m = *g.main;
  EXPECT_EQ(Main::Lang, 2);
  // Both language flags hold at once: the Spanish start goes through setupEnglish and has no setup
  // call of its own.
  EXPECT_TRUE(Main::English);
  EXPECT_TRUE(Main::Spanish);
  EXPECT_EQ(g.calls.lastOf({Call::setupEnglish, Call::setupJapanese}), Call::setupEnglish);
  EXPECT_EQ(g.calls.count(Call::setupJapanese), 0);
  EXPECT_FLOAT_EQ(g.world->time().fixedDeltaTime(), 0.03f);
  EXPECT_EQ(g.world->time().targetFrameRate(), 60);
  // A fresh record holds 0 plays and the start raises it by one.
  EXPECT_EQ(m.env1.playCount, 1);
  EXPECT_FLOAT_EQ(m.appTime, 3600.0f);
  EXPECT_FLOAT_EQ(m.datetime, 25200.0f);
  EXPECT_EQ(m.day, 0);
  EXPECT_EQ(m.state, -1);
  EXPECT_FLOAT_EQ(m.timeSchedule, 0.0f);
  EXPECT_EQ(m.chIndex, 3);
  ASSERT_NE(Main::character(Main::playerNo), nullptr);
  EXPECT_EQ(Main::character(Main::playerNo)->cosNo, m.env1.cosNo);
  EXPECT_FLOAT_EQ(Main::character(Main::playerNo)->height, 1.0f);
  // The three seat tables have the same length and must agree at the start: true in freeSeat goes
  // with -1 in the other two.
  ASSERT_EQ(Main::freeSeat.size(), 37u);
  for (const auto& s : Main::freeSeat) EXPECT_TRUE(s);
  for (int k = 0; k < 37; ++k) {
    EXPECT_EQ(Main::FreeSeats[k], -1);
    EXPECT_EQ(Main::sittingSeat[k], -1);
  }
  ASSERT_EQ(Main::waypoint.size(), 15u);
  // Checks the order as well as the count: the index must match the number in the object's name.
  EXPECT_EQ(Main::waypoint[14]->name(), " (14)");
  EXPECT_EQ(Main::Toilet01, -1);
  EXPECT_EQ(Main::Toilet02, -1);
  for (bool started : Main::startStudy) EXPECT_FALSE(started);
  EXPECT_TRUE(Main::isTopMenu);
  EXPECT_FALSE(Main::pause);
  EXPECT_FALSE(m.loadComplete);
  for (eng::SceneObject* marker : g.world->findAllWithTag("Respawn")) {
    if (auto* r = marker->getComponent<eng::MeshRenderer>()) {
      EXPECT_FALSE(r->enabled()) << marker->path();
    }
  }
  ASSERT_TRUE(m.subCamera);
  EXPECT_FALSE(m.subCamera->activeSelf());
  EXPECT_FALSE(g.at("/Canvas/SetupMenu/Button20")->activeSelf());
  EXPECT_EQ(m.points.size(), 24u);
  EXPECT_EQ(m.xl, 0);
  EXPECT_TRUE(m.ChatNameField && m.ChatTextField && m.ChatText && m.GhostNameField);
  EXPECT_TRUE(m.audioSource && m.audioSource2);
  // Looking up the first AudioSource twice would pass the check above, so the two must also
  // differ.
  EXPECT_NE(m.audioSource.get(), m.audioSource2.get());
  ASSERT_EQ(m.LockItems.size(), 29u);
  // A fresh record has every item locked.
  for (const auto& icon : m.LockItems) {
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->sprite(), m.LockSprite->name);
  }
}

TEST(SceneStart, CaptionsAreTheSecondTextsThroughTheTranslationTable) {
  StartedGame g;
  g.main->sceneStart();
  auto caption = [&](const std::string& path) { return g.at(path)->getComponent<eng::Text>()->text(); };
  EXPECT_EQ(caption("/Canvas/Move/Button34/Text"), "Vestuario");           // "Dressing\nRoom", translated
  EXPECT_EQ(caption("/Canvas/SetupMenu/Button1/Text"), "Guardar partida 1");  // "保存游戏1", translated
  EXPECT_EQ(caption("/Canvas/Kakunin/Text"), "你确定吗？\n返回到顶部菜单？");   // never translated
  EXPECT_EQ(Main::MultiLang.count("#text"), 0u);  // the table's heading is no entry
  // The line break is part of the key. A caption is looked up whole, and its translation brings a
  // break of its own.
  EXPECT_EQ(Main::transLang("Teacher\nRoom"), "Sala de\nprofesores");
}

TEST(SceneStart, UnlockedItemsShowTheirOpenMark) {
  envData stored;
  // Entries 0 and 28 are the two ends of the 29 icons, so a table shifted by one would show.
  stored.lockItem[0] = 1;
  stored.lockItem[28] = 1;
  stored.lockItem[3] = 7;  // neither mark: the icon keeps what the canvas gives it
  StartedGame g({.stored = stored});
  // Read before sceneStart() writes the icons. The comparison at the end holds only while this
  // lock is the one behind LockItems[3].
  const std::string authored = g.at("/Canvas/TopMenu/ScrollView/Content/BlackBlue/Lock")->getComponent<eng::Image>()->sprite();
  g.main->sceneStart();
  EXPECT_EQ(g.main->LockItems[0]->sprite(), g.main->UnLockSprite->name);
  EXPECT_EQ(g.main->LockItems[28]->sprite(), g.main->UnLockSprite->name);
  EXPECT_EQ(g.main->LockItems[1]->sprite(), g.main->LockSprite->name);
  EXPECT_EQ(g.main->LockItems[3]->sprite(), authored);
}

TEST(PreFrame, LeavesOnlyTheTitleShownAndTheClockHandsFound) {
  StartedGame g;
  g.frames(1);
  for (const char* w : kWindows) {
    const bool shown = std::string(w) == "TopMenu" || std::string(w) == "StartMenu";
    EXPECT_EQ(g.at(std::string("/Canvas/") + w)->activeSelf(), shown) << w;
  }
  // Index k must mean the same clock in both arrays, so the two hands share a parent. Neighbouring
  // entries must have different parents, which catches one clock being found twice in a row.
  for (int k = 0; k < 6; ++k) {
    ASSERT_TRUE(g.main->ClockLong2[k]) << k;
    ASSERT_TRUE(g.main->ClockShort2[k]) << k;
    EXPECT_EQ(g.main->ClockLong2[k]->name(), "long");
    EXPECT_EQ(g.main->ClockShort2[k]->name(), "short");
    EXPECT_EQ(g.main->ClockLong2[k]->parent(), g.main->ClockShort2[k]->parent());
    if (k > 0) {
      EXPECT_NE(g.main->ClockLong2[k]->parent(), g.main->ClockLong2[k - 1]->parent());
    }
  }
  EXPECT_EQ(g.world->service<eng::Render>().settings().skybox, g.main->skyboxMorning);
  // Rules out that the comparison above passed because both sides were empty.
  EXPECT_TRUE(g.main->skyboxMorning);
  EXPECT_FALSE(g.at("/SCHOOL_ALL/pool/poolNavMesh")->getComponent<eng::MeshRenderer>()->enabled());
  EXPECT_TRUE(g.main->StatusText && g.main->text && g.main->busStop);
  EXPECT_TRUE(g.main->startUpDone());
}

TEST(PreFrame, FewerClockHandsLeaveTheLastEntriesEmpty) {
  StartedGame g;
  // The last class room without its clock.
  eng::SceneObject* rooms = g.at("/CLASSROOMS");
  // The renamed object stays in the scene but the search by name no longer finds it. It is in the
  // last room, so entries 0 to 4 are filled as before and only entry 5 stays empty.
  rooms->children().back()->children().front()->setName("broken clock");
  g.frames(1);
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(g.main->ClockLong2[k]) << k;
  EXPECT_FALSE(g.main->ClockLong2[5]);
  EXPECT_FALSE(g.main->ClockShort2[5]);
}

TEST(ButtonWiring, ClicksReachTheDispatcherWithTheirGroupAndNumber) {
  StartedGame g;
  g.frames(1);
  eng::Ui& ui = g.world->service<eng::Ui>();
  // During loading the dispatcher takes nothing.
  ASSERT_TRUE(ui.click("/Canvas/StartMenu/Button1"));
  EXPECT_TRUE(presses(g.calls).empty());

  g.main->loadComplete = true;
  // The pre-frame step has hidden this window, so it is opened before its button is clicked.
  Main::SetActive(Main::canvas.get(), "SetupMenu", true);
  ASSERT_TRUE(ui.click("/Canvas/SetupMenu/Button7"));
  EXPECT_EQ(lastPress(g.calls), Press(2, 7));
  // Item buttons carry no number in their names. The number comes from the wiring: 30 for this
  // item and 2 for the next, both in group 8.
  ASSERT_TRUE(ui.click("/Canvas/TopMenu/ScrollView/Content/PoliceCap/Button"));
  EXPECT_EQ(lastPress(g.calls), Press(8, 30));
  ASSERT_TRUE(ui.click("/Canvas/TopMenu/ScrollView/Content/NekoMimi01/Button"));
  EXPECT_EQ(lastPress(g.calls), Press(8, 2));
  EXPECT_EQ(g.calls.count(Call::ShowInterstitialAd), 0);
  Main::SetActive(Main::canvas.get(), "Move", true);
  ASSERT_TRUE(ui.click("/Canvas/Move/Button70"));
  EXPECT_EQ(lastPress(g.calls), Press(12, 70));
  // Only this press asks for an ad; the count was still 0 after the presses before it.
  EXPECT_EQ(g.calls.count(Call::ShowInterstitialAd), 1);
  Main::SetActive(Main::canvas.get(), "Chat", true);
  // The number in the name runs one behind the number that is sent: "Button (2)" arrives as 3.
  ASSERT_TRUE(ui.click("/Canvas/Chat/Button (2)"));
  EXPECT_EQ(lastPress(g.calls), Press(10, 3));
  // The click made during loading is not among the five.
  EXPECT_EQ(presses(g.calls).size(), 5u);
}

TEST(ButtonWiring, EveryButtonGetsOneListenerAndAMissingOneIsSkipped) {
  StartedGame g;
  g.at("/Canvas/StartMenu/Button7")->setName("Button7 (removed)");
  g.frames(1);
  // Exactly one listener each, since a second one would run the dispatcher twice for one click.
  // The gap at 7 neither ends the wiring nor shifts the numbers after it. A missing
  // "/Canvas/Mission/Button1", by contrast, makes the start fail.
  for (int n = 1; n <= 20; ++n)
    EXPECT_EQ(listeners(g, "/Canvas/StartMenu/Button" + std::to_string(n)), n == 7 ? -1 : 1) << n;
  EXPECT_EQ(listeners(g, "/Canvas/StartMenu/Button7 (removed)"), 0);
  EXPECT_EQ(listeners(g, "/Canvas/Move/Button70"), 1);
  EXPECT_EQ(listeners(g, "/Canvas/SetupMenu/Button70"), 1);
  EXPECT_EQ(listeners(g, "/Canvas/Mission/Button1"), 1);
  EXPECT_EQ(listeners(g, "/Canvas/Ghost/Button (1)"), 1);
}

TEST(QuitStep, WritesTheSettingsRecordOnly) {
  StartedGame g;
  g.frames(3);
  EXPECT_TRUE(g.storedKeys().empty());
  // Changed in memory after the start, so finding 42 in the file shows that quitting writes the
  // live record.
  g.main->env1.greenTimer = 42.0f;
  g.quit();
  EXPECT_EQ(g.storedKeys(), std::vector<std::string>{"env1"});
  // Opens the preferences file anew, so this checks what reached the disk; the world that wrote it
  // is already gone.
  const std::optional<envData> stored = g.storedEnv();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->playCount, 1);
  EXPECT_FLOAT_EQ(stored->greenTimer, 42.0f);
}

TEST(QuitStep, ASecondRunCountsOnFromTheSavedRecord) {
  StartedGame g;
  g.frames(1);
  g.quit();
  // quit() keeps the data folder and makeWorld() points the new world at it. The second manager
  // thus reads a record with playCount 1 and raises it to 2.
  g.makeWorld();
  g.loadGame();
  g.frames(1);
  EXPECT_EQ(g.main->env1.playCount, 2);
}

TEST(Restart, ReloadsTheSceneKeepingSpeedAndAutoButNotTheGameOver) {
  StartedGame g;
  g.frames(2);
  Main* first = g.main;
  // These four are static and would all outlive the scene by themselves. The restart has to clear
  // the last two and leave the first two alone.
  Main::speed4 = 3.0f;
  Main::Auto = true;
  Main::isGameOver = true;
  Main::pause = true;
  first->restartScene();  // between frames the reload happens at once
  g.frames(1);            // the new manager starts
  // g.main still points to the manager of the old scene, so from here on the new one must be
  // reached through Main::current().
  Main* second = Main::current();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->startUpDone());
  EXPECT_EQ(Main::speed4, 3.0f);
  EXPECT_TRUE(Main::Auto);
  EXPECT_FALSE(Main::isGameOver);
  EXPECT_FALSE(Main::pause);
  EXPECT_TRUE(Main::isTopMenu);
  // Nothing was saved, so the count starts from the same fresh record; the canvas came back
  // with the school and its buttons call the new manager.
  EXPECT_EQ(second->env1.playCount, 1);
  EXPECT_TRUE(g.storedKeys().empty());
  // Three characters come from the start itself and the fourth from the loading step in the same
  // frame.
  EXPECT_EQ(second->chIndex, 4);
  EXPECT_EQ(Main::castSize(), 4);  // the old cast went with the old scene
  EXPECT_EQ(listeners(g, "/Canvas/StartMenu/Button1"), 1);
  second->loadComplete = true;
  ASSERT_TRUE(g.world->service<eng::Ui>().click("/Canvas/StartMenu/Button3"));
  EXPECT_EQ(lastPress(g.calls), Press(1, 3));
}

TEST(Restart, AfterASaveCountsThePlayAgain) {
  StartedGame g;
  g.frames(2);
  // Writes the record with playCount 1, which the new manager reads and raises to 2. Without this
  // call a restart saves nothing and the count would be 1 again, as in the test before.
  g.main->envSave();
  g.main->restartScene();
  g.frames(1);
  ASSERT_NE(Main::current(), nullptr);
  EXPECT_EQ(Main::current()->env1.playCount, 2);
}

TEST(StartFailure, ASceneWithoutARequiredObjectNamesIt) {
  StartedGame g;
  // Two objects are taken away at once because the error must name both: the check may not stop at
  // the first one missing.
  g.at("/WayPoint/busStop")->setName("busStop (moved)");
  g.at("/Canvas/Mission/Button1")->setName("Button1 (moved)");
  eng::LogCapture log;
  g.frames(3);
  // A reference into the manager, so its last use must come before quit() destroys the world.
  const std::string& error = g.main->startUpError();
  EXPECT_NE(error.find("'/WayPoint/busStop'"), std::string::npos) << error;
  EXPECT_NE(error.find("'/Canvas/Mission/Button1'"), std::string::npos) << error;
  EXPECT_TRUE(log.contains(error));
  EXPECT_FALSE(g.main->startUpDone());
  // The start fails before any character is created.
  EXPECT_EQ(Main::castSize(), 0);
  g.quit();
  EXPECT_TRUE(g.storedKeys().empty());  // a failed start writes nothing at quit
}

TEST(StartFailure, APlayerThatIsNotCreatedStopsTheStart) {
  StartedGame g;
  g.main->xl = 20;  // refuses every ordinary character, so numbers 0 and 1 never come
  eng::LogCapture log;
  // The second frame shows that the failure lasts: a loading step after it would have changed
  // chIndex.
  g.frames(2);
  EXPECT_NE(g.main->startUpError().find("player (character 2) was not created"), std::string::npos)
      << g.main->startUpError();
  EXPECT_EQ(Main::character(Main::playerNo), nullptr);
  EXPECT_FALSE(g.main->startUpDone());
  EXPECT_EQ(g.main->chIndex, 0);  // no loading step runs after a failed start
}

using BareManager = testing::GameFixture;

TEST_F(BareManager, WithoutTheGameSceneStartsNothingAndKeepsTheCast) {
  spawnCast(3);
  eng::LogCapture log;
  // Two steps, so that anything put off to the second frame would show as well. The cast made by
  // hand must survive both, and chIndex staying at 3 shows that no loading step ran.
  world.step();
  world.step();
  EXPECT_EQ(Main::castSize(), 3);
  EXPECT_NE(Main::character(2), nullptr);
  EXPECT_FALSE(main->startUpDone());
  EXPECT_EQ(main->chIndex, 3);
}

// The hook is due at 0 or below, except at exactly -10, which marks it as already asked. In the
// first case 0.0 asks once and becomes -10, so the second call stays quiet; -3.0 is still due.
// AdUpdate() does not count the time down itself, as 0.5 comes back unchanged.
TEST_F(BareManager, TimedHookFiresOnceWhenDueOutsideTheTitle) {
  struct Case {
    float appTime;
    bool adOK, topMenu, asked;
  } cases[] = {{0.0f, true, false, true},  {-3.0f, true, false, true}, {0.5f, true, false, false},
               {-10.0f, true, false, false}, {0.0f, false, false, false}, {0.0f, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appTime);
    // The log is shared by all cases, so each one is judged by the difference.
    const int before = calls.count(Call::ShowAd);
    main->appTime = c.appTime;
    main->isAdOK = c.adOK;
    Main::isTopMenu = c.topMenu;
    main->AdUpdate();
    main->AdUpdate();
    EXPECT_EQ(calls.count(Call::ShowAd) - before, c.asked ? 1 : 0);
    // Exact comparison works here because the value is either assigned or left alone, never
    // computed.
    EXPECT_EQ(main->appTime, c.asked ? -10.0f : c.appTime);
  }
}

// The first plays on iOS hide the violent parts; from the 13th play on nothing is hidden.
TEST(IOSStart, EarlyPlaysHideBloodAndItems) {
  // The start raises the stored count before it decides, so the rows stand for plays 9, 12 and 13.
  // At 9 everything is hidden and three mission texts are replaced. At 12 the shop items, Button49
  // and the original texts are back, while blood, the items and Button13 wait until 13. Where
  // between 9 and 12 the first group changes is not fixed by this table.
  struct Case {
    int storedPlays;  // raised by one at the start
    bool blood, items, shopItems, button13, button49, retitled;
  } cases[] = {
      {8, false, false, false, false, false, true},
      {11, false, false, true, false, true, false},
      {12, true, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedPlays);
    envData stored;
    stored.playCount = c.storedPlays;
    // Both are switched on in the stored record, so a false afterwards is the work of the start
    // and not a default.
    stored.BloodOK = true;
    stored.chatOnOff = true;
    StartedGame g({.stored = stored, .iOS = true});
    g.frames(1);
    Main& m = *g.main;
    EXPECT_TRUE(Main::iOS);
    EXPECT_EQ(Main::BloodOk, c.blood);
    EXPECT_EQ(m.env1.BloodOK2, c.blood);
    EXPECT_EQ(g.at("/Items")->activeSelf(), c.items);
    EXPECT_EQ(g.at("/ShopItems")->activeSelf(), c.shopItems);
    EXPECT_EQ(g.at("/Canvas/SetupMenu/Button13")->activeSelf(), c.button13);
    EXPECT_EQ(g.at("/Canvas/SetupMenu/Button37")->activeSelf(), c.button13);
    EXPECT_EQ(g.at("/Canvas/SetupMenu/Button49")->activeSelf(), c.button49);
    for (int entry : {36, 39, 42}) {
      // While retitled, entries 36, 39 and 42 read "1", "5" and "30" in both languages. Otherwise
      // want is null and each entry is compared with its own table.
      const char* want = c.retitled ? (entry == 36 ? "1" : entry == 39 ? "5" : "30") : nullptr;
      EXPECT_STREQ(m.missionJ[entry], want ? want : tables::missionJ[entry]) << entry;
      EXPECT_STREQ(m.missionE[entry], want ? want : tables::missionE[entry]) << entry;
    }
    // No share service on iOS: its buttons stay unwired and hidden.
    EXPECT_FALSE(m.env1.chatOnOff);
    // 0 and not -1: the button exists, but nothing was attached to it.
    EXPECT_EQ(listeners(g, "/Canvas/Chat/Button"), 0);
    EXPECT_FALSE(g.at("/Canvas/Game/Button8")->activeSelf());
    EXPECT_FALSE(g.at("/Canvas/SetupMenu/Button50")->activeSelf());
    EXPECT_FALSE(m.ChatNameField);
  }
}

}  // namespace
}  // namespace game
