// The staged loading on the real school: one student per frame, the end of loading in the 46th
// frame, the cast it leaves, the settings store after it, the content switch, the variants of
// the police count and iOS, the stall of a spawn that keeps failing, and what repeats.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "tests/game/start_up_fixture.h"

namespace game {
namespace {

using testing::StartedGame;

TEST(Loading, EndsInTheFortySixthFrameWithNoGameLoopBefore) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused);
    StartedGame g;
    for (int frame = 1; frame <= 45; ++frame) {
      g.frames(1);
      if (frame == 1) Main::pause = paused;
      ASSERT_FALSE(g.main->loadComplete) << frame;
      EXPECT_EQ(g.main->chIndex, 3 + frame) << frame;
    }
    g.frames(1);
    EXPECT_TRUE(g.main->loadComplete);
    EXPECT_FLOAT_EQ(g.main->datetime, 25200.0f);
    EXPECT_FLOAT_EQ(g.main->appTime, 0.0f);  // the interval advert is due in the first game-loop frame
  }
}

class LoadedGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game = new StartedGame();  // NOLINT: one load shared by the read-only checks
    game->load();
  }
  static void TearDownTestSuite() {
    delete game;  // NOLINT
    game = nullptr;
  }
  static inline StartedGame* game = nullptr;
};

TEST_F(LoadedGame, HasTheWholeCastInItsNumbers) {
  EXPECT_EQ(game->main->chIndex, 63);
  ASSERT_EQ(Main::castSize(), 63);
  for (int no = 0; no < 63; ++no) {
    const Character* c = Main::character(no);
    ASSERT_NE(c, nullptr) << no;
    const int want = no < 48   ? 0
                     : no < 54 ? 1
                     : no == 54 ? 2
                     : no == 55 ? 3
                     : no == 56 ? 4
                     : no == 57 ? 40
                     : no == 58 ? 41
                     : no < 61  ? 47
                                : 45;
    EXPECT_EQ(c->type, want) << no;
  }
  EXPECT_EQ(Main::shopperNo, 54);
  EXPECT_EQ(Main::nurseNo, 56);
}

TEST_F(LoadedGame, PlayerFacesTheTitleAndTheMusicPlays) {
  const eng::SceneObject* player = Main::characterObject(Main::playerNo);
  ASSERT_NE(player, nullptr);
  EXPECT_NEAR(player->eulerAngles().y, 260.0f, 0.01f);  // -100 degrees
  EXPECT_EQ(game->main->BGMmode, 0);
  ASSERT_TRUE(game->main->audioSource);
  EXPECT_EQ(game->main->audioSource->clip(), game->main->se19);
  EXPECT_TRUE(game->main->audioSource->isPlaying());
}

TEST_F(LoadedGame, StoresOnlyTheSettingsWithANewShareIdentity) {
  EXPECT_EQ(game->storedKeys(), std::vector<std::string>{"env1"});
  EXPECT_TRUE(std::regex_match(game->main->env1.uniqueStr, std::regex("^[A-Za-z0-9]{3}$")))
      << game->main->env1.uniqueStr;
  const std::optional<envData> stored = game->storedEnv();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->uniqueStr, game->main->env1.uniqueStr);
  EXPECT_EQ(stored->playCount, 1);
}

TEST_F(LoadedGame, WithTheSwitchOpenEveryCharacterShows) {
  game->frames(1);
  for (int no = 0; no < Main::castSize(); ++no) EXPECT_TRUE(Main::characterObject(no)->activeSelf()) << no;
}

TEST(LoadingIdentity, AShortIdentityIsReplacedAndAWholeOneKept) {
  struct Case {
    const char* stored;
    bool kept;
  } cases[] = {{"", false}, {"a", false}, {"ab", false}, {"abc", true}, {"abcd", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    envData stored;
    stored.uniqueStr = c.stored;
    StartedGame g({.stored = stored});
    g.load();
    if (c.kept) {
      EXPECT_EQ(g.main->env1.uniqueStr, c.stored);
      // Nothing new to store: the file still holds the record as it was.
      EXPECT_EQ(g.storedEnv()->playCount, 0);
    } else {
      EXPECT_TRUE(std::regex_match(g.main->env1.uniqueStr, std::regex("^[A-Za-z0-9]{3}$")));
      EXPECT_EQ(g.storedEnv()->uniqueStr, g.main->env1.uniqueStr);
    }
  }
}

TEST(LoadingVariants, PoliceFollowTheSettingAndTheIOSEarlyPlays) {
  struct Case {
    int polMax;
    bool iOS;
    int storedPlays;
    int castSize;
  } cases[] = {
      {0, false, 0, 61},   // the first free number after the maids is left for the first zombie
      {2, true, 8, 61},    // ninth play on iOS: no police at all
      {2, true, 9, 63},
      {9, false, 0, 66},   // a damaged setting is held to the five the window offers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.polMax);
    SCOPED_TRACE(c.storedPlays);
    envData stored;
    stored.polMax = c.polMax;
    stored.playCount = c.storedPlays;
    StartedGame g({.stored = stored, .iOS = c.iOS});
    g.load();
    ASSERT_TRUE(g.main->loadComplete);
    EXPECT_EQ(g.main->chIndex, c.castSize);
    EXPECT_EQ(g.main->env1.polMax, c.polMax);  // the record keeps what it holds
  }
}

TEST(ContentSwitch, ClosedHidesEveryoneButThePlayerFullySetUp) {
  StartedGame g({.switchOpen = false});
  g.load();
  g.frames(1);  // the first game-loop frame (it may already bring the hour's zombies)
  ASSERT_GE(Main::castSize(), 63);
  EXPECT_TRUE(Receiver::IsShielded);
  for (int no = 0; no < 63; ++no) {
    const eng::SceneObject* o = Main::characterObject(no);
    ASSERT_NE(o, nullptr) << no;
    EXPECT_EQ(o->activeSelf(), no == Main::playerNo) << no;
    const Character* c = Main::character(no);
    ASSERT_NE(c, nullptr) << no;
    // Each ran its own start while still shown.
    EXPECT_TRUE(c->started()) << no;
    if (c->type == 0 && no != Main::playerNo) {
      EXPECT_TRUE(c->myBag) << no;
    }
  }
  // The native message opens the switch and brings them back.
  Receiver::SetShowAttackBtn("0");
  EXPECT_TRUE(Receiver::IsShielded);
  Receiver::SetShowAttackBtn("1");
  EXPECT_FALSE(Receiver::IsShielded);
  for (int no = 0; no < 63; ++no) {
    EXPECT_TRUE(Main::characterObject(no)->activeSelf()) << no;
    EXPECT_TRUE(Main::character(no)->enabled()) << no;
  }
}

TEST(LoadingStall, ASpawnThatKeepsFailingIsReportedAndLoadingGoesOnOnceItWorks) {
  StartedGame g;
  g.frames(2);
  const int stuck = g.main->chIndex;
  g.main->xl = 20;
  eng::LogCapture log;
  g.frames(Main::loadingStallReportFrames);
  EXPECT_EQ(g.main->chIndex, stuck);
  EXPECT_FALSE(g.main->loadComplete);
  EXPECT_EQ(g.main->loadingStallFrames(), Main::loadingStallReportFrames);
  EXPECT_TRUE(log.contains("student " + std::to_string(stuck) + " was not created"));
  EXPECT_TRUE(log.contains("loading stalled"));
  g.main->xl = 0;
  g.frames(48 - stuck + 1);
  EXPECT_TRUE(g.main->loadComplete);
  EXPECT_EQ(g.main->loadingStallFrames(), 0);
}

// What a character is made of before the re-seed, and where the fish swim after it.
struct Snapshot {
  std::vector<std::vector<float>> cast;
  std::vector<eng::Vec3> fish;
};

Snapshot snapshot() {
  Snapshot s;
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    const eng::Vec3 p = Main::characterObject(no)->position();
    s.cast.push_back({static_cast<float>(c->type), static_cast<float>(c->sex), static_cast<float>(c->fname),
                      static_cast<float>(c->lname), static_cast<float>(c->hairNo), static_cast<float>(c->cosNo),
                      static_cast<float>(c->megane), static_cast<float>(c->clubNo), static_cast<float>(c->money),
                      c->hp, c->height, p.x, p.y, p.z});
  }
  for (eng::SceneObject* root : Main::current()->world().roots())
    if (root->name() == "Tuna" || root->name() == "Shark") s.fish.push_back(root->position());
  return s;
}

TEST(LoadingDeterminism, TheCastRepeatsAndTheWallClockMovesOnlyTheFish) {
  Snapshot runs[3];
  const int64_t clocks[3] = {1767258000123, 1767258000123, 1767258000777};
  for (int k = 0; k < 3; ++k) {
    StartedGame g({.wallClockMs = clocks[k]});
    g.load();
    runs[k] = snapshot();
  }
  ASSERT_EQ(runs[0].fish.size(), 9u);
  EXPECT_EQ(runs[0].cast, runs[1].cast);
  EXPECT_EQ(runs[0].fish, runs[1].fish);
  EXPECT_EQ(runs[0].cast, runs[2].cast);
  EXPECT_NE(runs[0].fish, runs[2].fish);
}

}  // namespace
}  // namespace game
