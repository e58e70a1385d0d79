// The publisher's hooks: the interstitials of ShowAD and StartPanel, the anti-addiction calls,
// the store panels by store code, the gift box's offer, turning and exits, and the rest
// reminder's schedule through the pause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/ads/ads.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/gift_box.h"
#include "game/ads/rest_reminder.h"
#include "game/ads/store_panels.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "tests/game/advert_provider.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {
namespace {

using eng::AdRequestKind;

// A bare world with no scene and no started game, so a test sees just the requests made by the
// components it adds. The statics are reset before and after each test because they outlive the
// world and would carry counts and singletons into the next one.
struct BareAdverts : ::testing::Test {
  static void SetUpTestSuite() { registerComponents(); }
  BareAdverts() { Main::resetAllStatics(); }
  ~BareAdverts() override { Main::resetAllStatics(); }

  // The destructor body clears the statics while this world still exists; the members go after it,
  // the log first.
  eng::World world;
  eng::LogCapture log;
  int count(AdRequestKind kind) { return simulatedAds(world).count(kind); }
};

TEST_F(BareAdverts, ShowADAsksAtEveryEnableAndStartPanelAtEveryCall) {
  auto& o = world.createObject("Advert");
  o.addComponent<ShowAD>();
  world.step();
  EXPECT_EQ(count(AdRequestKind::Interstitial), 1);
  // Each change gets a step of its own, so hiding and showing are two separate events. The count
  // goes 1, 2, 3.
  for (int k = 0; k < 2; ++k) {
    o.setActive(false);
    world.step();
    o.setActive(true);
    world.step();
  }
  EXPECT_EQ(count(AdRequestKind::Interstitial), 3) << "hidden and shown again twice: two more";
  StartPanel& panel = world.createObject("Start").addComponent<StartPanel>();
  // Four calls raise the count by two, from 3 to 5. The test fixes the sum and not which call
  // asked.
  panel.ShowAD_IsBlack(true);
  panel.ShowAD_IsBlack(false);
  panel.AddIcon();
  panel.ShowBox_StartGame();
  EXPECT_EQ(count(AdRequestKind::Interstitial), 5);
  // The static tally must agree with the provider's own count, which also needs it to start the
  // test at zero.
  EXPECT_EQ(AdEventUtils::requests().interstitial, 5);
}

TEST_F(BareAdverts, GameSceneQuietsTheAntiAddictionComponentOnceMade) {
  world.createObject("GameScene").addComponent<GameScene>();
  // Three frames rather than one, so a request repeated per frame would show as a count above 1.
  world.run(3);
  EXPECT_EQ(count(AdRequestKind::HideAntiAddictionLoading), 1);
  // Fatal on failure, since back() below needs at least one request. Reading the last entry also
  // checks the order: nothing may be requested after the one carrying "off".
  ASSERT_EQ(count(AdRequestKind::AntiAddictionLog), 1);
  EXPECT_EQ(simulatedAds(world).requests().back().argument, "off");
}

// A store root with four panels and a button for each. Panels, buttons, names and mask bits share
// one index order: privacy, service, more, clean.
struct StorePanel : BareAdverts {
  APKManager* manager = nullptr;
  eng::SceneObject* panels[4] = {};
  eng::Button* buttons[4] = {};
  // Counts clicks that reach the listeners connected before the manager ran; it has to stay 0.
  int oldClicks = 0;

  // Order matters here: the store settings go in first and the panels are assigned before the
  // closing step, because the manager reads both when it is enabled. A second call points the
  // arrays at the new objects.
  void make(int storeCode, bool subBrand) {
    eng::SimulatedAdSettings s;
    s.storeCode = storeCode;
    s.storeLabel = eng::simulatedStoreLabel(storeCode);
    s.subBrand = subBrand;
    simulatedAds(world).setSettings(s);
    auto& root = world.createObject("Store");
    manager = &root.addComponent<APKManager>();
    const char* names[] = {"Privacy", "Service", "More", "Clean"};
    for (int k = 0; k < 4; ++k) {
      panels[k] = &world.createObject(names[k], &root);
      // The clean panel's button sits one level down.
      eng::SceneObject& carrier = k == 3 ? world.createObject("Inner", panels[k]) : *panels[k];
      buttons[k] = &carrier.addComponent<eng::Button>();
      // Connected before the manager's first step, standing in for what a scene had wired, so the
      // tests can tell whether the manager replaces listeners or adds to them.
      buttons[k]->onClick().addListener([this] { ++oldClicks; });
    }
    manager->privacy = panels[0];
    manager->service = panels[1];
    manager->more = panels[2];
    manager->clean = panels[3];
    world.step();
  }
  // Rebuilds the mask from what is on screen, to compare with the one the manager reports. With
  // all four panels shown it gives 15. activeSelf() reads the panel's own flag, whatever its
  // parents do.
  int shownMask() const {
    const int bits[] = {APKManager::kPrivacy, APKManager::kService, APKManager::kMore, APKManager::kClean};
    int m = 0;
    for (int k = 0; k < 4; ++k)
      if (panels[k]->activeSelf()) m |= bits[k];
    return m;
  }
};

// The masks are sums of panel bits: 9 is 8 + 1, 12 is 8 + 4 and 14 is 8 + 4 + 2. For code 100 the
// sub-brand flag takes away the 1 and leaves 8.
TEST_F(StorePanel, TheStoreCodeChoosesThePanels) {
  struct Case {
    int code;
    bool subBrand;
    int mask;  // -1: the panels stay as the scene set them, with the log line
    const char* label;
  } cases[] = {{100, false, 9, ""},        {100, true, 8, ""},  {102, false, 14, ""}, {103, false, 12, ""},
               {106, false, 8, ""},        {0, false, -1, "desktop"}, {101, false, -1, "Store 101"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.code << (c.subBrand ? " sub-brand" : ""));
    // All cases share one world, so the previous store with its manager has to go before the next
    // is built.
    world.destroyAllObjects();
    make(c.code, c.subBrand);
    // An unknown code hides nothing: make() creates all four panels active, hence 15, and mask()
    // is empty rather than 0. The log is kept across the cases, so the label in the line tells the
    // two unknown stores apart.
    if (c.mask < 0) {
      EXPECT_EQ(shownMask(), 15);
      EXPECT_FALSE(manager->mask());
      EXPECT_TRUE(log.contains(std::string("不支持自动设置的平台 :") + c.label));
    } else {
      EXPECT_EQ(shownMask(), c.mask);
      EXPECT_EQ(manager->mask(), c.mask);
    }
  }
}

TEST_F(StorePanel, EachButtonKeepsOnlyItsOperationAndRefreshRepeatsTheEnableStep) {
  make(106, false);
  // One listener, not two: the manager's operation took the place of the one make() connected.
  for (eng::Button* b : buttons) EXPECT_EQ(b->onClick().listenerCount(), 1);
  // Code 106 alone gives mask 8; 15 asks for all four panels before their buttons are clicked.
  manager->Set(15);
  const AdRequestKind kinds[] = {AdRequestKind::PrivacyPanel, AdRequestKind::ServicePanel, AdRequestKind::MoreGamesPanel,
                                 AdRequestKind::CleanDataPanel};
  for (int k = 0; k < 4; ++k) {
    // The kinds are listed in the order of the buttons, so a button wired to another panel's
    // operation, or wired twice, fails at its own index.
    buttons[k]->onClick().invoke();
    EXPECT_EQ(count(kinds[k]), 1) << k;
  }
  EXPECT_EQ(oldClicks, 0) << "what the scene connected before is dropped";
  eng::SimulatedAdSettings s = simulatedAds(world).settings();
  s.storeCode = 103;
  simulatedAds(world).setSettings(s);
  // Changing the settings does not touch a running manager; Refresh reads the code again. The mask
  // falls from 15 to 12, so panels are hidden as well as shown.
  APKManager::Refresh();
  EXPECT_EQ(shownMask(), 12);
  // Enabled again: the store is read again, the buttons are not wired twice.
  manager->object().setActive(false);
  world.step();
  manager->object().setActive(true);
  world.step();
  // If each enable added a listener, this would be 2.
  EXPECT_EQ(buttons[0]->onClick().listenerCount(), 1);
}

// ---- the gift box ----------------------------------------------------------------------------

TEST_F(BareAdverts, TheGiftBoxTurnsAboutItsOwnAxesWhileItMay) {
  auto& o = world.createObject("Box");
  // The tilt separates the box's own Y axis from the world's; without it a turn about either would
  // look the same.
  o.setLocalRotation(eng::euler(90.0f, 0.0f, 0.0f));
  GiftBoxOnClick& box = o.addComponent<GiftBoxOnClick>();
  // One frame to start and 60 to turn: 45 degrees in a second of 60 frames, or 0.75 degrees a
  // frame.
  world.run(61);  // the first frame starts it
  // Multiplying the turn on the right applies it in the box's own axes; on the left it would turn
  // about the world's Y.
  const eng::Quat turned = eng::euler(90.0f, 0.0f, 0.0f) * eng::euler(0.0f, 45.0f, 0.0f);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::abs(glm::dot(o.localRotation(), turned)), 1.0f, 1e-4f);
  box.canRotate = false;
  const eng::Quat still = o.localRotation();
  world.run(30);
  // Exact equality on purpose: a stopped box must not write its rotation at all.
  EXPECT_EQ(o.localRotation(), still);
}

// The box and the question window of the real scene. The tests call the trigger methods themselves
// with made-up movers, so they choose the order of enter, stay and exit.
struct GiftBox : ::testing::Test {
  StartedGame game;
  GiftBoxOnClick* box = nullptr;
  eng::SceneObject* kakunin = nullptr;

  void SetUp() override {
    game.frames(1);
    box = game.at("/GiftBox")->getComponent<GiftBoxOnClick>();
    // A fatal failure in SetUp keeps the test body from running with a null box.
    ASSERT_NE(box, nullptr);
    kakunin = game.at("/Canvas/Kakunin");
  }
  // A mover: a root tagged as given with `parts` colliders below it.
  std::vector<eng::Collider*> mover(const char* name, const char* tag, int parts) {
    // Only the root has the name and the tag, while the box is handed a collider on a child, so it
    // has to look above the collider to know who it is.
    auto& root = game.world->createObject(name);
    root.setTag(tag);
    std::vector<eng::Collider*> out;
    for (int k = 0; k < parts; ++k)
      out.push_back(&game.world->createObject("part", &root).addComponent<eng::BoxCollider>());
    return out;
  }
  std::string question() const { return game.at("/Canvas/Kakunin/Text")->getComponent<eng::Text>()->text(); }
  // An offer is four things at once: the static holder is taken, this box stands still, the window
  // is up and the mode is 3. The holder is shared by all boxes; the stopped turning is what points
  // to this one.
  bool offering(const GiftBoxOnClick& b) const {
    return GiftBoxOnClick::i && !b.canRotate && kakunin->activeSelf() && game.main->KakuninMode == 3;
  }
};

TEST_F(GiftBox, ThePlayersStayOffersTheWeaponAndOnlyOneBoxOffers) {
  const auto player = mover("f02_h_tomoka", "Player", 2);
  const auto npc = mover("npc", "Untagged", 1);
  GiftBoxOnClick& second = game.world->createObject("SecondBox").addComponent<GiftBoxOnClick>();
  game.frames(1);
  box->onTriggerEnter(*npc[0]);
  box->onTriggerStay(*npc[0]);
  EXPECT_FALSE(GiftBoxOnClick::i) << "only the player's stay offers";
  for (bool english : {true, false}) {
    Main::English = english;
    box->onTriggerEnter(*player[0]);
    box->onTriggerStay(*player[0]);
    ASSERT_TRUE(offering(*box));
    EXPECT_EQ(question(), "观看视频，\n可以随机获取一种武器。要看吗？") << "one text for both variants";
    second.onTriggerStay(*player[0]);
    EXPECT_TRUE(second.canRotate) << "the other box waits while one offers";
    EXPECT_EQ(GiftBoxOnClick::offering(), box);
    box->onTriggerExit(*player[0]);
    EXPECT_FALSE(GiftBoxOnClick::i);
  }
  // Another character leaving closes the player's offer; the player's next stay opens it again.
  box->onTriggerEnter(*player[0]);
  box->onTriggerStay(*player[0]);
  // The npc entered at the start of the test and has a single collider, so this is its complete
  // exit.
  box->onTriggerExit(*npc[0]);
  EXPECT_FALSE(GiftBoxOnClick::i);
  EXPECT_FALSE(kakunin->activeSelf());
  EXPECT_EQ(game.main->KakuninMode, 0);
  EXPECT_TRUE(box->canRotate);
  // No new enter is needed: the player never left, and a stay is enough to offer.
  box->onTriggerStay(*player[0]);
  EXPECT_TRUE(offering(*box));
  // One of the player's two colliders leaving is no exit of the player.
  box->onTriggerEnter(*player[1]);
  box->onTriggerExit(*player[1]);
  EXPECT_TRUE(offering(*box));
  box->onTriggerExit(*player[0]);
  EXPECT_FALSE(GiftBoxOnClick::i);
}

TEST_F(GiftBox, AnExitClosesOnlyTheGiftOfferAndAGoneBoxFreesTheOthers) {
  const auto player = mover("f02_h_tomoka", "Player", 1);
  box->onTriggerEnter(*player[0]);
  box->onTriggerStay(*player[0]);
  // The back-to-title question replaces the offer (its window stays, mode 1): the exit leaves
  // the question open.
  game.main->KakuninMode = 1;
  // The exit closes the window only while the mode is still 3, yet it frees the holder and lets
  // the box turn in either case.
  box->onTriggerExit(*player[0]);
  EXPECT_TRUE(kakunin->activeSelf());
  EXPECT_EQ(game.main->KakuninMode, 1);
  EXPECT_FALSE(GiftBoxOnClick::i);
  EXPECT_TRUE(box->canRotate);
  // Put back by hand, because the exit left the mode at 1.
  game.main->KakuninMode = 0;
  // A box disabled while it offers lets the next box offer.
  box->onTriggerEnter(*player[0]);
  box->onTriggerStay(*player[0]);
  ASSERT_TRUE(GiftBoxOnClick::i);
  box->setEnabled(false);
  game.frames(1);
  EXPECT_FALSE(GiftBoxOnClick::i);
  GiftBoxOnClick& other = game.world->createObject("OtherBox").addComponent<GiftBoxOnClick>();
  game.frames(1);
  // This box saw no enter, only a stay, and the holder is free again.
  other.onTriggerStay(*player[0]);
  EXPECT_EQ(GiftBoxOnClick::offering(), &other);
}

TEST_F(GiftBox, TheConfirmButtonPostsTheWeaponEventThatPaysWhenTheVideoPays) {
  game.load();
  ASSERT_TRUE(game.main->loadComplete);
  setVideos(*game.world, eng::SimulatedAdSettings::Videos::Pay, 10);
  const auto player = mover("f02_h_tomoka", "Player", 1);
  box->onTriggerEnter(*player[0]);
  box->onTriggerStay(*player[0]);
  // Set by hand so that the confirm button can be seen to clear it.
  Main::pause = true;
  game.main->onButtonClick(3, 1);
  EXPECT_FALSE(kakunin->activeSelf());
  EXPECT_FALSE(Main::pause);
  // The request goes out within the click, before any frame runs.
  EXPECT_EQ(simulatedAds(*game.world).count(AdRequestKind::RewardedVideo), 1);
  game.frames(10);
  EXPECT_EQ(AdEventUtils::requests().paid, std::vector<std::string>{"weapon"});
}

// ---- the rest reminder -----------------------------------------------------------------------

struct Reminder : BareAdverts {
  EyeManager* eye = nullptr;
  eng::SceneObject* panel = nullptr;

  // The panel is assigned after the component is added, so this must be finished before the first
  // step starts the reminder.
  EyeManager& make(const char* name) {
    auto& root = world.createObject(name);
    EyeManager& e = root.addComponent<EyeManager>();
    e.eyePanel = &world.createObject("EyePanel", &root);
    return e;
  }
  void SetUp() override {
    eye = &make("EyeManager");
    panel = eye->eyePanel.get();
  }
  // Adding 0.5 rounds to the nearest frame; a product such as 10793.999 would otherwise be cut to
  // one frame too few.
  void runSeconds(double s) { world.run(static_cast<uint64_t>(s * 60.0 + 0.5)); }
};

TEST_F(Reminder, ComesAt180SecondsThenEvery120PausedOrNot) {
  world.step();
  EXPECT_FALSE(panel->activeSelf()) << "hidden when it starts";
  world.setPaused(true);  // a window pauses the game throughout
  // With the step above this is 10795 frames, five short of the 10800 that make 180 seconds.
  runSeconds(179.9);
  EXPECT_EQ(count(AdRequestKind::Interstitial), 0);
  // First 180, then 120 more each time. The loop steps to one frame past each mark, with a small
  // margin for rounding, so the frame in which the reminder is due has run.
  const double marks[] = {180.0, 300.0, 420.0};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(marks[k]);
    while (world.time().timeAsDouble() < marks[k] + 1.0 / 60.0 + 1e-9) world.step();
    EXPECT_EQ(count(AdRequestKind::Interstitial), k + 1);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(eye->shownCount(), k + 1);
    eye->HideEye();
    EXPECT_FALSE(panel->activeSelf());
    // The first reminder comes during the pause and the other two without it, on the same
    // schedule.
    if (k == 0) world.setPaused(false);
    // Still short of the next mark, so closing the panel must not bring another request early.
    runSeconds(119.0);
    EXPECT_EQ(count(AdRequestKind::Interstitial), k + 1);
  }
  EXPECT_TRUE(log.contains("RepeatEye"));
  EXPECT_TRUE(log.contains("ShowEye"));
  EXPECT_TRUE(log.contains("HideEye"));
}

TEST_F(Reminder, ASecondReminderDestroysItselfAndTheFirstOutlivesASceneLoad) {
  // The reference turns false when its object is destroyed, so it can be tested after the object
  // is gone.
  const eng::Ref<eng::SceneObject> second(&make("EyeManager2").object());
  world.step();
  EXPECT_FALSE(second) << "a second reminder goes";
  EXPECT_EQ(EyeManager::Instance.get(), eye);
  // The process id keeps test processes running side by side from sharing a file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("eye-" + std::to_string(::getpid()) + ".json");
  {
    // The inner block closes the stream, so the text is on disk before the load reads it. The
    // scene holds no reminder: one found afterwards has survived the load.
    std::ofstream f(file);
    f << R"({"objects": [{"name": "Other"}]})";
  }
  world.requestSceneLoad(file);
  // Removing the file here relies on the load having read it already, as it does between frames.
  std::filesystem::remove(file);
  ASSERT_EQ(EyeManager::Instance.get(), eye);
  EXPECT_NE(world.findIncludingInactive("/EyeManager/EyePanel"), nullptr) << "with its own panel";
  // Past the mark at 180 and well before 300: a second schedule still running would make the count
  // 2.
  runSeconds(181.0);
  EXPECT_EQ(count(AdRequestKind::Interstitial), 1) << "one schedule runs";
}

}  // namespace
}  // namespace game::testing
