// The advert service and its simulated provider: when each rewarded video ends and how, that
// the frames run on through a paused game, what is recorded; and the platform's way in:
// native messages to an object by name, from a call and from a script line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/ads.h"
#include "engine/ads/simulated_ads.h"
#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"

namespace {

using eng::AdCompletion;
using eng::AdRequestKind;
using eng::SimulatedAdSettings;
using eng::VideoOutcome;

// Exercises the simulated adverts and, around them, the world features they lean on: messages sent
// to an object by name, the enable and disable hooks, and objects kept over a scene load. The
// advert tests share a fixture whose completion handler stores each finished video as one of these
// records, stamped with the frame it ended in, so a test can compare that with the frame of the
// request. Time moves when a test calls step() or run(), so between those calls the state stands
// still. The later tests build a world of their own and watch it through small behaviours that
// write down what they receive.
struct Ended {
  uint64_t frame;
  std::string id;
  VideoOutcome outcome;
};

// The members are initialised in the order they stand: world has to come before ads, which is a
// service taken from it.
struct AdvertService : ::testing::Test {
  eng::World world;
  eng::Adverts& ads = world.service<eng::Adverts>();
  std::vector<Ended> ended;

  AdvertService() {
    // The handler keeps a pointer to this fixture and reads the frame count at the moment of the
    // call, so Ended::frame is the frame the video ended in and not the one it was asked for.
    ads.setCompletionHandler([this](const AdCompletion& c) { ended.push_back({world.time().frameCount(), c.eventId, c.outcome}); });
  }
  // Starts from default settings and replaces the provider's whole set, so nothing but the two
  // given values differs from the defaults.
  void settings(SimulatedAdSettings::Videos videos, uint32_t frames) {
    SimulatedAdSettings s;
    s.videos = videos;
    s.videoFrames = frames;
    ads.simulated()->setSettings(s);
  }
};

TEST_F(AdvertService, EachVideoEndsAfterItsFramesAsTheSettingsSay) {
  struct Case {
    const char* name;
    SimulatedAdSettings::Videos videos;
    uint32_t frames;
    bool ready;
    uint64_t endsAfter;  // frames after the request's frame
    // Closed covers two cases here: no video was ready, and a video ran its full length but
    // failed.
    VideoOutcome outcome;
  } cases[] = {
      {"none is ready: closed at the next frame", SimulatedAdSettings::Videos::None, 120, false, 1, VideoOutcome::Closed},
      {"pays", SimulatedAdSettings::Videos::Pay, 30, true, 30, VideoOutcome::Rewarded},
      {"fails", SimulatedAdSettings::Videos::Fail, 30, true, 30, VideoOutcome::Closed},
      {"no length is one frame", SimulatedAdSettings::Videos::Pay, 0, true, 1, VideoOutcome::Rewarded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the record of the case before must go or the size check
    // below would count it.
    ended.clear();
    settings(c.videos, c.frames);
    EXPECT_EQ(ads.rewardedVideoReady("rewardedVideo"), c.ready);
    world.step();
    const uint64_t asked = world.time().frameCount();
    ads.showRewardedVideo("id-1");
    EXPECT_TRUE(ended.empty()) << "never from inside the request";
    // A paused world counts the video's frames too.
    world.setPaused(true);
    // Steps three frames past the expected end, 33 for a video of 30, so that a second completion
    // would show up as a second entry.
    for (uint64_t f = 0; f < c.endsAfter + 3; ++f) world.step();
    world.setPaused(false);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].frame, asked + c.endsAfter);
    EXPECT_EQ(ended[0].id, "id-1");
    EXPECT_EQ(ended[0].outcome, c.outcome);
  }
}

TEST_F(AdvertService, RecordsEveryRequestWithItsFrameAndCountsEachKind) {
  world.step();
  ads.showInterstitial();
  ads.showTreasureBox();
  ads.openPanel(eng::AdPanel::CleanData);
  world.step();
  ads.hideAntiAddictionLoading();
  ads.setAntiAddictionLog(false);
  ads.showRewardedVideo("ev");
  ads.showInterstitial();
  const eng::SimulatedAdProvider& sim = *ads.simulated();
  const auto& r = sim.requests();
  // Three requests fall in frame 1 and four in frame 2. They are kept in the order they were made,
  // so index 4 is the log switch, whose false is recorded as the text "off".
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].kind, AdRequestKind::Interstitial);
  EXPECT_EQ(r[0].frame, 1u);
  EXPECT_EQ(r[2].kind, AdRequestKind::CleanDataPanel);
  EXPECT_EQ(r[4].kind, AdRequestKind::AntiAddictionLog);
  EXPECT_EQ(r[4].argument, "off");
  EXPECT_EQ(r[5].kind, AdRequestKind::RewardedVideo);
  EXPECT_EQ(r[5].argument, "ev");
  EXPECT_EQ(r[5].frame, 2u);
  EXPECT_EQ(sim.count(AdRequestKind::Interstitial), 2);
  EXPECT_EQ(sim.count(AdRequestKind::PrivacyPanel), 0);
  // The record keeps the latest requests only; the counts go on.
  for (size_t i = 0; i < eng::SimulatedAdProvider::kRecentRequests; ++i) ads.showTreasureBox();
  EXPECT_EQ(sim.requests().size(), eng::SimulatedAdProvider::kRecentRequests);
  // One treasure box came before the loop and kRecentRequests more inside it. The count holds them
  // all, while the list has already dropped the older requests.
  EXPECT_EQ(sim.count(AdRequestKind::TreasureBox), 1 + static_cast<int>(eng::SimulatedAdProvider::kRecentRequests));
}

TEST_F(AdvertService, StoreLabelsAndTheDefaultDesktopStore) {
  EXPECT_EQ(ads.provider().storeCode(), 0);
  EXPECT_EQ(ads.provider().storeLabel(), "desktop");
  EXPECT_FALSE(ads.provider().subBrand());
  const std::pair<int, const char*> labels[] = {{0, "desktop"}, {100, "Store A"}, {102, "Store B"}, {103, "Store C"},
                                                {106, "Store D"}, {7, "Store 7"}};
  // Code 7 has no name of its own and gets one made from the number.
  for (const auto& [code, label] : labels) EXPECT_EQ(eng::simulatedStoreLabel(code), label) << code;
}

// ---- native messages -------------------------------------------------------------------------

struct Listener : eng::Behaviour {
  std::vector<std::string> heard;
  // The answer tells the sender whether the message was taken: sendMessage counts the behaviours
  // that return true, so "Other" adds nothing and leaves heard unchanged.
  bool onMessage(std::string_view message, std::string_view text) override {
    if (message != "Hello") return false;
    heard.push_back(std::string(text));
    return true;
  }
};

TEST(NativeMessages, ReachTheEnabledBehavioursOfTheNamedObject) {
  eng::World world;
  eng::LogCapture log;
  auto& target = world.createObject("Target");
  Listener& on = target.addComponent<Listener>();
  Listener& off = target.addComponent<Listener>();
  off.setEnabled(false);
  // Two listeners sit on the object, but the disabled one is passed over, so the count is 1.
  EXPECT_EQ(world.sendMessage("Target", "Hello", "1"), 1);
  EXPECT_EQ(on.heard, std::vector<std::string>{"1"});
  EXPECT_TRUE(off.heard.empty());
  EXPECT_EQ(world.sendMessage("Target", "Other", "1"), 0) << "a message nobody takes";
  target.setActive(false);
  EXPECT_EQ(world.sendMessage("Target", "Hello", "2"), 0) << "an inactive object is not found";
  EXPECT_TRUE(log.contains("no active object of that name takes it"));
}

TEST(NativeMessages, AScriptLineSendsOneInItsFrameWithTheTextAsWritten) {
  eng::World world;
  auto& target = world.createObject("AttackBtnMgr");
  Listener& l = target.addComponent<Listener>();
  world.service<eng::Input>().setSource(
      std::make_unique<eng::ScriptedInput>("@3 native AttackBtnMgr Hello 1\n@4 native AttackBtnMgr Hello \" 1\"\n", "s"));
  // After two frames the line for frame 3 must not have run yet; the step after that is frame 3.
  world.run(2);
  EXPECT_TRUE(l.heard.empty());
  world.step();
  EXPECT_EQ(l.heard, std::vector<std::string>{"1"});
  world.step();
  // The quotes in the script keep the leading space, which is why the second text differs from the
  // first.
  EXPECT_EQ(l.heard, (std::vector<std::string>{"1", " 1"}));
}

// ---- objects kept over a load and the disable hook -------------------------------------------

struct EnableProbe : eng::Behaviour {
  // The hooks write through this pointer without a check, so it must be set before the first step
  // runs them. The test sets it straight after addComponent, which builds the probe with the null
  // default.
  std::vector<std::string>* seen;
  explicit EnableProbe(std::vector<std::string>* s = nullptr) : seen(s) { receiveEnable(); }
  void onEnable() override { seen->push_back("enable"); }
  void onDisable() override { seen->push_back("disable"); }
};

TEST(EnableHooks, DisableComesInTheStartPassAfterTheChangeAndNotForAFlicker) {
  eng::World world;
  std::vector<std::string> seen;
  auto& o = world.createObject("O");
  EnableProbe& p = o.addComponent<EnableProbe>();
  p.seen = &seen;
  world.step();
  o.setActive(false);
  world.step();
  p.setEnabled(false);
  o.setActive(true);
  world.step();  // still off: the component is disabled
  // Off and on again between two steps is not seen as a change of its own: the pass compares where
  // things stand, finds the probe enabled, and calls onEnable once.
  p.setEnabled(true);
  p.setEnabled(false);
  p.setEnabled(true);
  world.step();
  p.setEnabled(false);
  world.step();
  // By step: enable in the first, disable in the second, nothing in the third, enable in the
  // fourth after the flicker, disable in the fifth.
  EXPECT_EQ(seen, (std::vector<std::string>{"enable", "disable", "enable", "disable"}));
}

TEST(KeepOnLoad, KeptRootsSurviveASceneLoadAndChildrenAreRefused) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("keep-" + std::to_string(::getpid()) + ".json");
  {
    std::ofstream f(file);
    f << R"({"objects": [{"name": "Loaded"}]})";
  }
  eng::World world;
  eng::LogCapture log;
  auto& kept = world.createObject("Kept");
  auto& child = world.createObject("Child", &kept);
  auto& gone = world.createObject("Gone");
  world.keepOnLoad(kept);
  // A child can't be kept by itself and this call only logs; the child still survives below
  // because its root is kept.
  world.keepOnLoad(child);
  EXPECT_TRUE(log.contains("is not a root object"));
  // A Ref turns false once its object is gone, so it can be tested after the load, where using the
  // plain reference `gone` would be invalid.
  const eng::Ref<eng::SceneObject> keptRef(&kept), goneRef(&gone);
  world.requestSceneLoad(file);
  EXPECT_TRUE(keptRef);
  EXPECT_FALSE(goneRef);
  EXPECT_NE(world.find("/Kept/Child"), nullptr);
  EXPECT_NE(world.find("/Loaded"), nullptr);
  // The keep lasts: a second load keeps it again; a destroyed object is forgotten.
  world.requestSceneLoad(file);
  EXPECT_TRUE(keptRef);
  // The step lets the destruction take effect before the third load, which must not bring the
  // object back or trip over its old keep.
  world.destroy(&kept);
  world.step();
  world.requestSceneLoad(file);
  EXPECT_EQ(world.find("/Kept"), nullptr);
  std::filesystem::remove(file);
}

}  // namespace
