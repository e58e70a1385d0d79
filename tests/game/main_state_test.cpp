/*
 * Checks the state that Main keeps in static members and in its own settings record, plus its
 * scene helpers and two small free-standing utilities. The fixture tests spawn a cast numbered
 * from 0, change statics or characters directly, call one Main function and read the result back
 * through the accessors or the scene. Destroyed objects are checked only after a world step,
 * because that is when they are gone. Where a test needs the player, it uses character number 2,
 * so at least three characters are spawned first.
 */
#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "tests/game/game_fixture.h"

namespace game {
namespace {

using testing::GameFixture;

// ---------------------------------------------------------------------------------------------
// The cast accessor.

using CastTest = GameFixture;

TEST_F(CastTest, AccessorAnswersNoneOutsideTheLiveCast) {
  // Numbers 0 to 71 are filled, so 71 is the last valid one and 72 the first past the end. Slot 5
  // is emptied inside the range to show that a gap answers none without shifting its neighbours:
  // 69 still finds the character whose own number is 69.
  spawnCast(72);  // zombies have pushed the numbers past 69
  Main::clearCharacterSlot(5);
  struct Case {
    int no;
    bool found;
  } cases[] = {{-1, false}, {0, true}, {5, false}, {69, true}, {70, true}, {71, true},
               {72, false}, {1000, false}, {-70, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no);
    EXPECT_EQ(Main::character(c.no) != nullptr, c.found);
    EXPECT_EQ(Main::characterObject(c.no) != nullptr, c.found);
    if (c.found) {
      EXPECT_EQ(Main::character(c.no)->no, c.no);
    }
  }
}

TEST_F(CastTest, DestroyedCharacterReadsAsNoneOnceItsObjectHasGone) {
  spawnCast(3);
  world.destroy(Main::characterObject(1));
  // The step carries out the destruction; the accessors are expected to answer none from here on,
  // although nobody cleared slot 1 by hand.
  world.step();
  EXPECT_EQ(Main::character(1), nullptr);
  EXPECT_EQ(Main::characterObject(1), nullptr);
  EXPECT_NE(Main::character(2), nullptr);
}

TEST_F(CastTest, FreedNumberIsNeverReused) {
  spawnCast(4);
  // The last number is the telling one to free: a cast that shrank with it would hand out 3 again.
  // The next spawn gets 4, and the size of 5 counts the empty slot, so it is not a count of living
  // characters.
  Main::clearCharacterSlot(3);
  Character& next = spawn(50);
  EXPECT_EQ(next.no, 4);
  EXPECT_EQ(Main::character(3), nullptr);
  EXPECT_EQ(Main::castSize(), 5);
}

// ---------------------------------------------------------------------------------------------
// Statics over a scene restart.

using RestartTest = GameFixture;

TEST_F(RestartTest, SpeedAndAutoSurviveWhileGameFlagsStartAgain) {
  Main::speed4 = 3.0f;
  Main::Auto = true;
  Main::mesure1 = 7;
  Main::MultiLang["a"] = "b";
  Main::isGameOver = true;
  Main::pause = true;
  Main::isTopMenu = false;
  spawnCast(3);
  Main::FreeSeats[4] = 2;
  Main::Toilet01 = 9;

  // The first four statics set above must come through this call with their values; the rest go
  // back to their start values, which is -1 for seats and other places that hold a character
  // number.
  Main::resetSceneStatics();

  EXPECT_EQ(Main::speed4, 3.0f);
  EXPECT_TRUE(Main::Auto);
  EXPECT_EQ(Main::mesure1, 7);
  EXPECT_EQ(Main::MultiLang.size(), 1u);
  EXPECT_FALSE(Main::isGameOver);
  EXPECT_FALSE(Main::pause);
  EXPECT_TRUE(Main::isTopMenu);
  EXPECT_EQ(Main::castSize(), 0);
  EXPECT_EQ(Main::FreeSeats[4], -1);
  EXPECT_EQ(Main::Toilet01, -1);
  EXPECT_EQ(Main::shopperNo, -1);
}

TEST_F(RestartTest, CurrentManagerFollowsTheComponent) {
  EXPECT_EQ(Main::current(), main);
  world.destroy(&main->object());
  // The current manager must read as none after its component has gone with its object, not as a
  // stale pointer.
  world.step();
  EXPECT_EQ(Main::current(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Settings read through the clamped accessors; the record keeps what it holds.

using SettingsTest = GameFixture;

// The rows show both ends of each range: -3 gives the lower bounds and 99 the upper ones. The
// ghost maximum is the only one that does not start at 0: it runs from 3 to 10, so a stored 1
// reads as 3 while a stored 4 stays 4.
TEST_F(SettingsTest, OutOfRangeSettingsAreClampedWhereUsed) {
  struct Case {
    int stored;
    int polMax, zombieSpawn, ghostMax, chatRoomNo, quality, axis;
  } cases[] = {
      {-3, 0, 0, 3, 0, 0, 0},
      {1, 1, 1, 3, 1, 1, 1},
      {4, 4, 4, 4, 4, 2, 2},
      {99, 5, 4, 10, 4, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    main->env1.polMax = main->env1.ZombieSpawn = main->env1.ghostMax = c.stored;
    main->env1.chatRoomNo = main->env1.quality = main->env1.axis = c.stored;
    // The spawn setting exists twice, in the record and as a static, and each has its own
    // accessor; both must clamp to 0 to 4.
    Main::ZombieSpawn = c.stored;
    EXPECT_EQ(main->polMaxSetting(), c.polMax);
    EXPECT_EQ(main->zombieSpawnSetting(), c.zombieSpawn);
    EXPECT_EQ(Main::zombieSpawnNow(), c.zombieSpawn);
    EXPECT_EQ(main->ghostMaxSetting(), c.ghostMax);
    EXPECT_EQ(main->chatRoomNoSetting(), c.chatRoomNo);
    EXPECT_EQ(main->qualitySetting(), c.quality);
    EXPECT_EQ(main->axisSetting(), c.axis);
    EXPECT_EQ(main->env1.polMax, c.stored);
    EXPECT_EQ(main->env1.ghostMax, c.stored);
  }
}

TEST_F(SettingsTest, TransLangTranslatesOnlyKnownTextsWhileSpanishIsSet) {
  Main::MultiLang["僵尸!"] = "¡zombi!";
  // An entry in the table is not enough: without the Spanish flag the text comes back unchanged.
  // With the flag set, a text that has no entry also comes back as it was, so callers can pass any
  // text.
  EXPECT_EQ(Main::transLang("僵尸!"), "僵尸!");
  Main::Spanish = true;
  EXPECT_EQ(Main::transLang("僵尸!"), "¡zombi!");
  EXPECT_EQ(Main::transLang("其他"), "其他");
  Main::MultiLang.clear();
  EXPECT_EQ(Main::transLang("僵尸!"), "僵尸!");
}

TEST_F(SettingsTest, TextVariantsAreChosenByName) {
  const Text t{"日本語", "中文", "español"};
  EXPECT_EQ(shown(t), "日本語");
  Main::English = true;
  EXPECT_EQ(shown(t), "中文");
  EXPECT_EQ(shown(t, true), "中文");  // the third needs Spanish as well
  Main::Spanish = true;
  EXPECT_EQ(shown(t, true), "español");
  // Both flags are on here, but this text has no third variant, so the second is shown instead of
  // an empty one.
  EXPECT_EQ(shown(Text{"a", "b"}, true), "b");
}

// ---------------------------------------------------------------------------------------------
// Scene utilities.

struct SceneUtilsTest : GameFixture {
  eng::LogCapture log;
  // Silencing still leaves the lines in the capture, so the tests below can look for the not-found
  // messages.
  SceneUtilsTest() { log.silence(true); }
};

TEST_F(SceneUtilsTest, SetActiveSwitchesOnlyDirectChildren) {
  auto& parent = world.createObject("Canvas");
  auto& window = world.createObject("Window", &parent);
  auto& game = world.createObject("Game", &window);
  // Game is a grandchild of the canvas here, so the call finds nothing, logs the name and leaves
  // it active.
  Main::SetActive(&parent, "Game", false);
  EXPECT_TRUE(game.activeSelf());
  EXPECT_TRUE(log.contains("setActive:Notfound name=Game"));

  auto& first = world.createObject("Game", &parent);
  auto& second = world.createObject("Game", &parent);
  // setGameOff and setGameOn take no object and work on this static. With two direct children of
  // the same name only the first is switched.
  Main::canvas = &parent;
  Main::setGameOff();
  EXPECT_FALSE(first.activeSelf());
  EXPECT_TRUE(second.activeSelf());
  Main::setGameOn();
  EXPECT_TRUE(first.activeSelf());
}

TEST_F(SceneUtilsTest, FindDeepMatchesPartsOfNamesAmongActiveObjectsSelfFirst) {
  auto& root = world.createObject("Body");
  auto& hidden = world.createObject("Hidden", &root);
  world.createObject("HeadHidden", &hidden);
  // HeadHidden comes first in child order and contains "Head", but its inactive parent takes the
  // whole branch out of both searches, even for the exact name.
  hidden.setActive(false);
  auto& spine = world.createObject("Spine", &root);
  auto& headTop = world.createObject("HeadTop", &spine);
  auto& head = world.createObject("Head", &root);

  EXPECT_EQ(Main::FindDeep(&root, "Body"), &root);
  EXPECT_EQ(Main::FindDeep(&root, "Head"), &headTop);  // depth first: Spine's child comes first
  // FindDeep2 wants the whole name, so it passes over HeadTop, which FindDeep accepted.
  EXPECT_EQ(Main::FindDeep2(&root, "Head"), &head);
  EXPECT_EQ(Main::FindDeep2(&root, "HeadHidden"), nullptr);
  EXPECT_TRUE(log.contains("finddeep:Notfound name=HeadHidden"));
}

TEST_F(SceneUtilsTest, AllDestroyRemovesTheSubtree) {
  auto& o = world.createObject("Row");
  auto& kid = world.createObject("Text", &o);
  eng::Ref<eng::SceneObject> ro(&o), rk(&kid);
  Main::AllDestroy(&o);
  world.step();
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rk);
}

TEST_F(SceneUtilsTest, WarpCases) {
  spawnCast(3);
  Character& p = *Main::character(2);
  auto& bus = world.createObject("bus");
  auto& bike = world.createObject("bike");
  bike.setPosition({1.0f, 0.0f, 1.0f});
  const eng::Vec3 target{10.0f, 0.0f, 5.0f};

  // Vehicle 2 refuses the teleport and leaves every flag alone.
  p.isMobile = true;
  p.mobileNo = 2;
  p.Mobile = &bike;
  // These flags stay set after the refused warp, and the next case relies on that to show that a
  // successful one clears them.
  p.isJump = p.inPool = true;
  main->warp(&p, target);
  EXPECT_TRUE(p.isJump);
  EXPECT_TRUE(p.inPool);
  EXPECT_EQ(bike.position(), eng::Vec3(1.0f, 0.0f, 1.0f));

  // Another vehicle moves, 0.8 m above the target; the rider's root stays.
  p.mobileNo = 1;
  const eng::Vec3 riderAt = p.object().position();
  main->warp(&p, target);
  EXPECT_FALSE(p.isJump);
  EXPECT_FALSE(p.inPool);
  // The target (10, 0, 5) puts the bike at (10, 0.8, 5).
  EXPECT_EQ(bike.position(), target + eng::Vec3(0.0f, 0.8f, 0.0f));
  EXPECT_EQ(p.object().position(), riderAt);

  // A bus rider is taken off the bus and moved.
  p.isMobile = false;
  p.isBus = true;
  p.busName = "bus";
  p.object().setParent(&bus);
  p.isSwim = p.inWater = true;
  main->warp(&p, target);
  EXPECT_EQ(p.object().parent(), nullptr);
  EXPECT_EQ(p.object().position(), target);
  EXPECT_FALSE(p.isSwim);
  EXPECT_FALSE(p.inWater);
  // None of the warps so far has asked for a new goal; that happens only in the last case, with
  // Auto on.
  EXPECT_EQ(calls.count(Call::newGoal, p.no), 0);

  Main::Auto = true;
  p.state = 5;
  // Character 0 is the one warped, yet it is character 2 whose state goes from 5 to 0 and who gets
  // the new goal.
  main->warp(Main::character(0), target);
  EXPECT_EQ(p.state, 0);
  EXPECT_EQ(calls.count(Call::newGoal, p.no), 1);
}

TEST_F(SceneUtilsTest, CanGetItemWhileAHandIsFree) {
  spawnCast(3);
  Character& p = *Main::character(2);
  auto& item = world.createObject("item");
  struct Case {
    bool hand, torso, can;
  } cases[] = {{false, false, true}, {true, false, true}, {false, true, true}, {true, true, false}};
  // holdItem and holdItem2 are two separate places, and one free place is enough; only the last
  // row, with both taken, refuses.
  for (const Case& c : cases) {
    p.holdItem = c.hand ? &item : nullptr;
    p.holdItem2 = c.torso ? &item : nullptr;
    EXPECT_EQ(main->IsCanGetItem(), c.can) << c.hand << c.torso;
  }
  // With no character 2 the answer is no, rather than a read through an empty slot.
  Main::clearCharacterSlot(2);
  EXPECT_FALSE(main->IsCanGetItem());
}

TEST_F(SceneUtilsTest, MusicLoopsAndReplacesWhileOneShotsPlayOver) {
  auto& cam = world.createObject("MainCamera");
  auto& s1 = cam.addComponent<eng::AudioSource>();
  auto& s2 = cam.addComponent<eng::AudioSource>();
  // Neither source may start by itself in the step below, so that any playing seen later comes
  // from the calls under test.
  s1.setPlayOnAwake(false);
  s2.setPlayOnAwake(false);
  main->audioSource = &s1;
  main->audioSource2 = &s2;
  world.step();
  auto& audio = world.service<eng::Audio>();
  eng::AudioClip music = audio.addClip("se19", 30.0f);
  eng::AudioClip steps = audio.addClip("se31", 1.0f);

  main->playBGM(music);
  EXPECT_TRUE(s1.loop());
  EXPECT_EQ(s1.clip(), music);
  EXPECT_TRUE(s1.isPlaying());
  main->playSoundLoop2(steps);
  EXPECT_TRUE(s2.loop());
  EXPECT_TRUE(s2.isPlaying());
  // The two sources are independent: stopping the second must leave the music on the first
  // running.
  main->stopSound2();
  EXPECT_FALSE(s2.isPlaying());
  EXPECT_TRUE(s1.isPlaying());
}

// Matches are taken from the left without overlap: in "aaa" the first two letters go and the
// single "a" left no longer matches "aa". An empty search text removes nothing.
TEST(ToolsTest, TReplaceRemovesEveryOccurrence) {
  struct Case {
    const char* origin;
    const char* clear;
    const char* out;
  } cases[] = {{"a-b-c-", "-", "abc"}, {"abcabc", "bc", "aa"}, {"abc", "x", "abc"},
               {"abc", "", "abc"},     {"aaa", "aa", "a"},   {"", "a", ""}};
  for (const Case& c : cases) EXPECT_EQ(Tools::T_Replace(c.origin, c.clear), c.out) << c.origin;
}

TEST(PredicatesTest, NumbersAndTypes) {
  EXPECT_TRUE(Main::IsNoE2(2));
  EXPECT_FALSE(Main::IsNoE2(3));
  // Type 47 is accepted, while 50 itself is already outside.
  EXPECT_TRUE(Main::IsTypeL50(47));
  EXPECT_FALSE(Main::IsTypeL50(50));
}

}  // namespace
}  // namespace game
