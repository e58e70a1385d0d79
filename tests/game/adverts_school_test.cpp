// The adverts on the loaded school, through its own buttons and scene objects: the boost of the
// settings window with videos that pay, fail or are never ready; the timed hook; the gift box
// in the entrance hall met by the walking player.
#include <gtest/gtest.h>

#include <string>

#include "engine/ads/ads.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/gift_box.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "tests/game/advert_provider.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {
namespace {

using Videos = eng::SimulatedAdSettings::Videos;
using eng::AdRequestKind;
// Half a second at 60 frames a second, and the basis of the frame counts below.
constexpr int kVideoFrames = 30;

// Each test starts in play and not on the title screen, because the timed hook, the boost timer's
// text and the gift box belong to the running game.
struct AdvertsOnTheSchool : ::testing::Test {
  StartedGame game;

  void SetUp() override {
    game.load();
    ASSERT_TRUE(game.main->loadComplete);
    game.main->onButtonClick(1, 1);  // a new game
    game.frames(2);
    ASSERT_FALSE(Main::isTopMenu);
  }
  Main& m() { return *game.main; }
  // Reads the text on screen, so the display is checked as well as the value behind it.
  std::string timerText() { return game.at("/Canvas/Game/Timer")->getComponent<eng::Text>()->text(); }
};

// The two cases that pay nothing come first, and the timer is set to zero before each, so a boost
// can come only from the case's own video.
TEST_F(AdvertsOnTheSchool, TheBoostButtonPaysOnlyWhenTheVideoPaysAndNeverLeavesTheGamePaused) {
  EXPECT_EQ(simulatedAds(*game.world).count(AdRequestKind::TreasureBox), 1) << "the new game's treasure box";
  EXPECT_EQ(game.calls.count(Call::ShowAd), 1) << "the timed hook fired in the first frame of play";
  struct Case {
    const char* name;
    Videos videos;
    int frames;
    bool pays;
  } cases[] = {{"fails", Videos::Fail, kVideoFrames, false}, {"never ready", Videos::None, 1, false},
               {"pays", Videos::Pay, kVideoFrames, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setVideos(*game.world, c.videos, kVideoFrames);
    m().env1.greenTimer = 0.0f;
    m().onButtonClick(0, 1);  // the settings window pauses the game
    ASSERT_TRUE(Main::pause);
    // The boost button closes the settings window, but the pause must hold on until the video
    // ends.
    m().onButtonClick(2, 39);
    EXPECT_FALSE(game.at("/Canvas/SetupMenu")->activeSelf());
    // For "never ready" this is zero frames: the pause is checked before the end can arrive.
    game.frames(c.frames - 1);
    EXPECT_TRUE(Main::pause) << "the video plays over the paused game";
    // One frame ends the video and one more lets the timer count. Two frames take about 0.033
    // seconds off 1800, which lies between the bounds below.
    game.frames(2);
    EXPECT_FALSE(Main::pause);
    if (c.pays) {
      EXPECT_GT(m().env1.greenTimer, 1799.9f);
      EXPECT_LT(m().env1.greenTimer, 1800.0f) << "counting down again";
      // Whole minutes, rounded down: 1799.97 seconds are 29.99 minutes.
      EXPECT_EQ(timerText(), "Boost 29min");
      ASSERT_TRUE(game.storedEnv());
      // The save keeps the full amount, as it was written when the reward was paid.
      EXPECT_FLOAT_EQ(game.storedEnv()->greenTimer, 1800.0f);
    } else {
      EXPECT_EQ(m().env1.greenTimer, 0.0f);
      EXPECT_EQ(timerText(), "");
    }
  }
  // Totals over the three cases: one payment and two failures.
  EXPECT_EQ(AdEventUtils::requests().paid, std::vector<std::string>{"boost"});
  EXPECT_EQ(AdEventUtils::requests().failedVideos, 2);
  EXPECT_EQ(game.calls.count(Call::ShowAd), 1) << "once per load";
}

TEST_F(AdvertsOnTheSchool, ThePlayerWalkingIntoTheGiftBoxIsOfferedAWeapon) {
  setVideos(*game.world, Videos::Pay, kVideoFrames);
  Character& p = *Main::character(Main::playerNo);
  eng::SceneObject* boxObject = game.at("/GiftBox");
  ASSERT_NE(boxObject, nullptr);
  const GiftBoxOnClick& box = *boxObject->getComponent<GiftBoxOnClick>();
  EXPECT_EQ(p.object().tag(), "Player");
  // Here the physics finds the contact: the player is set down 0.3 from the box and no trigger
  // method is called by hand.
  m().warp(&p, boxObject->position() + eng::Vec3(0.0f, 0.0f, 0.3f));
  // A few frames for the contact to be noticed and the stay to open the offer.
  game.frames(5);
  ASSERT_TRUE(GiftBoxOnClick::i);
  EXPECT_FALSE(box.canRotate);
  EXPECT_TRUE(game.at("/Canvas/Kakunin")->activeSelf());
  EXPECT_EQ(m().KakuninMode, 3);
  EXPECT_FALSE(Main::pause) << "the offer does not pause";
  m().onButtonClick(3, 1);
  EXPECT_FALSE(game.at("/Canvas/Kakunin")->activeSelf());
  // The video's full length; the player stands at the box all the while.
  game.frames(kVideoFrames);
  EXPECT_EQ(AdEventUtils::requests().paid, std::vector<std::string>{"weapon"});
  // Walking away ends the offer: the box turns again and may offer once more.
  m().warp(&p, boxObject->position() + eng::Vec3(0.0f, 0.0f, 6.0f));
  game.frames(5);
  EXPECT_FALSE(GiftBoxOnClick::i);
  EXPECT_TRUE(box.canRotate);
}

}  // namespace
}  // namespace game::testing
