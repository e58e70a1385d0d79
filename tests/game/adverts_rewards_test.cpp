// Rewarded videos on the started school with the simulated provider: what each reward pays and
// saves, the revive in full, and the rules of the video's end: one request at a time, one
// payment per request, and no video leaves the game paused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ads/ads.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/navigation/nav_agent.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/rewarded_ad_script.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/advert_provider.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {
namespace {

using Videos = eng::SimulatedAdSettings::Videos;
// The length of each simulated video. The pause checks stop one frame short of it and then take
// the last frame.
constexpr uint32_t kVideoFrames = 20;

// A loaded school whose videos pay unless a test sets them otherwise. The load has to complete
// first, since ads() and player() dereference what it creates.
struct RewardedVideos : ::testing::Test {
  StartedGame game;
  eng::LogCapture log;

  void SetUp() override {
    game.load();
    ASSERT_TRUE(game.main->loadComplete);
    ASSERT_NE(game.main->ads.get(), nullptr);
    setVideos(*game.world, Videos::Pay, kVideoFrames);
  }
  Main& m() { return *game.main; }
  RewardedAdScript& ads() { return *game.main->ads.get(); }
  Character& player() { return *Main::character(Main::playerNo); }
  // The list grows through the whole test, so tests with several cases compare its size before and
  // after.
  const std::vector<std::string>& paid() { return AdEventUtils::requests().paid; }
  // Exactly the video's length: the last of these frames brings its end.
  void watch() { game.frames(static_cast<int>(kVideoFrames)); }
};

// Mode 1 sets the boost; the other modes here are title items, whose lock entry is the item number
// less 2. So 4 opens entry 2 and 30 opens 28, while 52 would need entry 50, beyond the last index,
// 49.
TEST_F(RewardedVideos, BoostAndUnlocksPayTheirRewardSavedAndLetTheGameRun) {
  struct Case {
    const char* name;
    int mode;
    float timerBefore;
    float timerAfter;
    int lockItem;  // the entry unlocked, -1 none
    const char* paid;
  } cases[] = {
      {"boost from nothing", 1, 0.0f, 1800.0f, -1, "boost"},
      {"boost is set, not added", 1, 500.0f, 1800.0f, -1, "boost"},
      {"unlock of title item 4", 4, 0.0f, 0.0f, 2, "unlock 4"},
      {"unlock of title item 30", 30, 0.0f, 0.0f, 28, "unlock 30"},
      {"item 52: no lock item 50", 52, 0.0f, 0.0f, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that an unlock from the case before cannot pass for this one's.
    m().env1.greenTimer = c.timerBefore;
    m().env1.lockItem.fill(0);
    const size_t paidBefore = paid().size();
    ads().ShowRewardedAd(c.mode);
    EXPECT_TRUE(Main::pause) << "the request pauses";
    EXPECT_EQ(ads().RewardMode, c.mode);
    EXPECT_TRUE(log.contains("rewardedVideo is ready"));
    // 19 frames with the pause still on, then the twentieth ends the video.
    game.frames(static_cast<int>(kVideoFrames) - 1);
    EXPECT_TRUE(Main::pause) << "paused while the video plays";
    game.frames(1);
    EXPECT_FALSE(Main::pause) << "the payment lets the game run";
    EXPECT_TRUE(log.contains("The ad was successfully shown."));
    if (c.mode == 1) {
      // The timer may already have lost a frame or so of time; the tolerance of 0.05 covers about
      // three.
      EXPECT_NEAR(m().env1.greenTimer, c.timerAfter, 0.05f);  // counting down again
    }
    // All 50 entries are compared, so a reward that opened a neighbour too would fail. With
    // lockItem at -1 no index matches and each entry must be 0.
    for (int k = 0; k < 50; ++k) EXPECT_EQ(m().env1.lockItem[static_cast<size_t>(k)], k == c.lockItem ? 1 : 0) << k;
    if (!c.paid) {
      EXPECT_TRUE(log.contains("title item 52 has no lock item"));
      // Nothing was unlocked, so the checks of the save and the payment do not apply. The pause
      // was still lifted above.
      continue;
    }
    const std::optional<envData> stored = game.storedEnv();
    ASSERT_TRUE(stored);
    for (int k = 0; k < 50; ++k) EXPECT_EQ(stored->lockItem[static_cast<size_t>(k)], k == c.lockItem ? 1 : 0) << k;
    if (c.mode == 1) {
      // Exactly 1800, unlike the running timer: the save was written at the payment, before the
      // countdown took anything off.
      EXPECT_FLOAT_EQ(stored->greenTimer, 1800.0f);
    }
    if (c.lockItem >= 0) {
      EXPECT_EQ(m().LockItems[static_cast<size_t>(c.lockItem)]->sprite(), m().UnLockSprite->name);
    }
    ASSERT_EQ(paid().size(), paidBefore + 1);
    EXPECT_EQ(paid().back(), c.paid);
  }
  // Title item 4 is a hair style: the unlock put it on the player.
  EXPECT_EQ(player().hairNo, 17);
}

// Each case puts the player into every state the revive has to undo, then calls the payment
// handler directly. No frame runs between the payment and the checks, so they see its work alone.
TEST_F(RewardedVideos, TheReviveBringsThePlayerBackAndTheStaffSpeak) {
  struct Case {
    int bgm;
    const char* music;  // the clip playing after the revive
  } cases[] = {{0, "bgm_school"}, {1, "bgm_danger"}, {2, "bgm_zombie"}, {3, "bgm_night"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bgm);
    Character& p = player();
    p.isDead = p.isExit = true;
    p.isCrouch = p.freeze = true;
    p.hp = 0.0f;
    p.o2 = 5.0f;
    if (eng::Animator* a = p.anim.get()) a->setBool("APPREHENDED", true);
    if (eng::NavMeshAgent* agent = p.agent.get()) agent->setEnabled(false);
    Main::isGameOver = true;
    m().BGMmode = c.bgm;
    m().playBGM(m().se32);  // the night music plays before; mode 3 leaves it playing
    // Staff crouching, a student crouching, a dead teacher.
    std::vector<int> staff, others;
    for (int no = 0; no < Main::castSize(); ++no) {
      Character* ch = Main::character(no);
      if (!ch || no == Main::playerNo) continue;
      ch->isCrouch = true;
      // Emptied so that the words spoken in the case before cannot satisfy this one.
      ch->preTalkText.clear();
      (ch->type == 45 || (ch->type >= 1 && ch->type <= 4) ? staff : others).push_back(no);
    }
    // The dead teacher is taken from the end of the list and the chaser from the front; with fewer
    // than two they would be the same character.
    ASSERT_GE(staff.size(), 2u);
    Character& deadTeacher = *Main::character(staff.back());
    deadTeacher.isDead = true;
    Character& chaser = *Main::character(staff.front());
    chaser.murderNo = Main::playerNo;

    // The payment itself: the frames after it choose the music by the day again.
    Main::pause = true;
    // Mode 0 is the revive.
    ads().RewardMode = 0;
    ads().HandleShowResultReward();
    EXPECT_FALSE(Main::pause);
    EXPECT_FALSE(p.isDead);
    EXPECT_FALSE(p.isExit);
    EXPECT_FALSE(p.isCrouch);
    EXPECT_FALSE(p.freeze);
    EXPECT_NE(chaser.murderNo, Main::playerNo) << "the player is no longer wanted";
    EXPECT_FLOAT_EQ(p.hp, p.hpMax);
    // Needed beside the check above, which a maximum of 0 would also pass.
    EXPECT_GT(p.hp, 0.0f);
    EXPECT_FLOAT_EQ(p.o2, 100.0f);
    EXPECT_FALSE(Main::isGameOver);
    ASSERT_NE(p.anim.get(), nullptr);
    // The reset covers the animator and the agent as well as the flags: an agent left disabled, or
    // not driving position and rotation, would leave the player unable to follow its path.
    EXPECT_TRUE(p.anim->enabled());
    EXPECT_FALSE(p.anim->getBool("APPREHENDED"));
    if (eng::NavMeshAgent* agent = p.agent.get()) {
      EXPECT_TRUE(agent->enabled());
      EXPECT_TRUE(agent->updatePosition());
      EXPECT_TRUE(agent->updateRotation());
    }
    EXPECT_EQ(m().audioSource->clip().name(), c.music);
    for (int no : staff) {
      // One flag drives both checks: living staff stand up and speak, while the dead teacher must
      // stay crouched and silent.
      const Character& s = *Main::character(no);
      const bool speaks = !s.isDead;
      EXPECT_EQ(!s.isCrouch, speaks) << no;
      EXPECT_EQ(s.preTalkText == Main::transLang("祝你好运!"), speaks) << no;
    }
    for (int no : others) {
      EXPECT_NE(Main::character(no)->preTalkText, Main::transLang("祝你好运!")) << "students are not addressed: " << no;
    }
    // Alive again, because the next case collects the same staff anew.
    deadTeacher.isDead = false;
    EXPECT_EQ(paid().back(), "revive");
  }
}

// The two ways to end without a reward take different times: a failing video runs its 20 frames,
// while with none ready the end comes after a single frame.
TEST_F(RewardedVideos, AVideoWithoutItsRewardPaysNothingAndUnpauses) {
  struct Case {
    const char* name;
    Videos videos;
    int framesToEnd;
  } cases[] = {{"fails", Videos::Fail, static_cast<int>(kVideoFrames)}, {"none ready", Videos::None, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setVideos(*game.world, c.videos, kVideoFrames);
    m().env1.greenTimer = 0.0f;
    // The tally runs on through both cases, so each is measured against its value before the
    // request.
    const int failed = AdEventUtils::requests().failedVideos;
    const size_t paidBefore = paid().size();
    ads().ShowRewardedAd(1);
    EXPECT_TRUE(Main::pause);
    // For "none ready" this is zero frames, so the pause is checked straight after the request.
    game.frames(c.framesToEnd - 1);
    EXPECT_TRUE(Main::pause);
    game.frames(1);
    EXPECT_FALSE(Main::pause);
    EXPECT_EQ(m().env1.greenTimer, 0.0f);
    EXPECT_EQ(paid().size(), paidBefore);
    EXPECT_EQ(AdEventUtils::requests().failedVideos, failed + 1);
    // A request left pending would make the next one be refused.
    EXPECT_FALSE(AdEventUtils::pending());
  }
}

TEST_F(RewardedVideos, OneVideoAtATimeAndEachEndPaysAtMostOnce) {
  ads().ShowRewardedAd(1);
  // Copied as a string, because the id is used again below, after the video has ended.
  const std::string first = AdEventUtils::pending()->eventId;
  // A second request, the weapon's too, is refused and changes nothing.
  ads().ShowRewardedAd(5);
  EXPECT_FALSE(AdEventUtils::PostEvent(m().weapon));
  // The refused request asked for mode 5. Had it been stored, the running video would pay the
  // wrong reward at its end.
  EXPECT_EQ(ads().RewardMode, 1);
  EXPECT_EQ(AdEventUtils::pending()->eventId, first);
  EXPECT_EQ(AdEventUtils::requests().refused, 2);
  // Refusals are counted in AdEventUtils and do not reach the provider.
  EXPECT_EQ(simulatedAds(*game.world).count(eng::AdRequestKind::RewardedVideo), 1);
  watch();
  EXPECT_EQ(paid(), std::vector<std::string>{"boost"});
  // Ends of no pending video, a repeated one and an unknown one: ignored.
  m().env1.greenTimer = 0.0f;
  // The timer is emptied and the pause set so that either effect of a wrongly accepted end would
  // show.
  Main::pause = true;
  AdEventUtils::onVideoEnded({first, eng::VideoOutcome::Rewarded});
  AdEventUtils::onVideoEnded({"00000000-0000-4000-8000-00000000ffff", eng::VideoOutcome::Rewarded});
  EXPECT_EQ(paid().size(), 1u);
  EXPECT_EQ(m().env1.greenTimer, 0.0f);
  EXPECT_TRUE(Main::pause) << "an ignored end changes nothing";
  Main::pause = false;
  // Each event has an id of its own.
  EXPECT_NE(m().weapon.id, first);
}

TEST_F(RewardedVideos, ARewardEarnedAfterItsEventWasReleasedIsLost) {
  ads().ShowRewardedAd(1);
  // Disabled while the video is still playing; the video itself runs on to its end.
  ads().setEnabled(false);
  game.frames(1);
  EXPECT_FALSE(ads().reward) << "released when disabled";
  watch();
  EXPECT_TRUE(paid().empty());
  EXPECT_EQ(m().env1.greenTimer, 0.0f);
  // The reward is lost but the pause is not: the end of the video lifts it even with no event left
  // to pay.
  EXPECT_FALSE(Main::pause);
  // Enabled again, it holds a new event and pays.
  ads().setEnabled(true);
  // A frame for the enable to create the new event before the request uses it.
  game.frames(1);
  ads().ShowRewardedAd(1);
  watch();
  EXPECT_EQ(paid(), std::vector<std::string>{"boost"});
}

TEST_F(RewardedVideos, TheWeaponEventPaysThroughItsOwnCallbackWithoutPausing) {
  ASSERT_TRUE(m().weapon);
  EXPECT_TRUE(AdEventUtils::PostEvent(m().weapon));
  // The pause comes from ShowRewardedAd; posting an event directly does not set it.
  EXPECT_FALSE(Main::pause);
  watch();
  EXPECT_EQ(paid(), std::vector<std::string>{"weapon"});
  EXPECT_EQ(ads().RewardMode, 0) << "the weapon does not use the reward mode";
}

}  // namespace
}  // namespace game::testing
