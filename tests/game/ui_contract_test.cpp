// The canvas file holds everything the game reaches under "/Canvas", in the state start-up
// expects: the title windows shown, the others present but hidden, every button clickable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui.h"
#include "engine/core/world.h"
#include "game/core/game.h"
#include "game/core/scene_contract.h"

namespace {

namespace fs = std::filesystem;

fs::path canvasFile() {
#ifdef SCHOOL_ASSET_DIR
  return fs::path(SCHOOL_ASSET_DIR) / "ui" / "canvas.json";
#else
  return fs::path(SCHOOL_ASSET_DIR) / "ui" / "canvas.json";
#endif
}

class UiContract : public testing::Test {
 protected:
  static void SetUpTestSuite() { game::registerComponents(); }
  // Runs before each test, on a fresh world, so listeners or changes of one test do not reach the
  // next. The component types are registered by then.
  void SetUp() override { eng::loadScene(world, canvasFile()); }

  // Looks among inactive objects too, because most windows start hidden and their buttons and
  // texts could not be checked otherwise.
  eng::SceneObject* at(const std::string& path) const { return world.findIncludingInactive(path); }

  eng::World world;
};

TEST_F(UiContract, EveryPathTheGameUsesExists) {
  // An empty list would let the loop below pass without checking a single path.
  ASSERT_FALSE(game::scene_contract::uiObjects().empty());
  for (std::string_view path : game::scene_contract::uiObjects()) EXPECT_NE(at(std::string(path)), nullptr) << path;
}

TEST_F(UiContract, WindowsAreDirectChildrenAndOnlyTheTitleIsShown) {
  struct Window {
    const char* name;
    bool shown;
  };
  const Window windows[] = {{"TopMenu", true},  {"StartMenu", true},  {"SetupMenu", false}, {"Move", false},
                            {"Game", false},    {"Mission", false},   {"Kakunin", false},   {"SmartPhone", false},
                            {"Chat", false},    {"Ghost", false}};
  eng::SceneObject* canvas = world.find("/Canvas");
  ASSERT_NE(canvas, nullptr);
  ASSERT_NE(canvas->getComponent<eng::Canvas>(), nullptr);
  for (const Window& w : windows) {
    eng::SceneObject* o = at(std::string("/Canvas/") + w.name);
    ASSERT_NE(o, nullptr) << w.name;
    // The path alone would be satisfied by a lookup; this ties the window to the very canvas
    // object found above.
    EXPECT_EQ(o->parent(), canvas) << w.name;
    // Compares the window's own flag, which is what start-up code switches, and not whether it is
    // visible through its parents.
    EXPECT_EQ(o->activeSelf(), w.shown) << w.name;
  }
  EXPECT_NE(at("/Canvas/Game")->getComponent<eng::CanvasGroup>(), nullptr);
}

// Each numbered group holds exactly the buttons its wiring tries, every one a Button with a
// caption, and no number beyond.
TEST_F(UiContract, NumberedButtonGroupsAreComplete) {
  struct Group {
    const char* window;
    int count;
  };
  // The counts are limits on both sides: Button1 to Button20 must exist under TopMenu, and
  // Button21 must not.
  const Group groups[] = {{"StartMenu", 20}, {"TopMenu", 20}, {"SetupMenu", 70},  {"Game", 10},
                          {"Kakunin", 10},   {"Mission", 1},  {"SmartPhone", 10}, {"Move", 70}};
  for (const Group& g : groups) {
    const std::string prefix = std::string("/Canvas/") + g.window + "/Button";
    for (int i = 1; i <= g.count; ++i) {
      // Checked with an ASSERT because the next line calls into the object; the same holds for the
      // caption below.
      eng::SceneObject* b = at(prefix + std::to_string(i));
      ASSERT_NE(b, nullptr) << prefix << i;
      EXPECT_NE(b->getComponent<eng::Button>(), nullptr) << prefix << i;
      eng::SceneObject* caption = at(prefix + std::to_string(i) + "/Text");
      ASSERT_NE(caption, nullptr) << prefix << i;
      EXPECT_NE(caption->getComponent<eng::Text>(), nullptr) << prefix << i;
    }
    EXPECT_EQ(at(prefix + std::to_string(g.count + 1)), nullptr) << prefix << g.count + 1;
  }
  // Chat and Ghost name their buttons differently, with a plain "Button" and copies in brackets,
  // so they are listed by full path and stay out of the numbered groups.
  for (const char* named : {"/Canvas/Chat/Button", "/Canvas/Chat/Button (1)", "/Canvas/Chat/Button (2)",
                            "/Canvas/Ghost/Button", "/Canvas/Ghost/Button (1)", "/Canvas/Ghost/Button (2)"})
    EXPECT_NE(at(named)->getComponent<eng::Button>(), nullptr) << named;
}

TEST_F(UiContract, TitleItemButtonsComeInTheirNumberOrder) {
  // The order is part of the contract, since an item's place among the children gives its number.
  // The list starts at number 2, so the 29 items take 2 to 30: "NekoMimi01" is 2 and "PoliceCap"
  // is 30. Inserting or sorting entries would shift the numbers of those behind them.
  const char* items[] = {"NekoMimi01",    "NekoMimi02",    "SatomiHair01",  "BlackBlue",     "Black",
                         "BlackPink",     "BlackWhite",    "PinkBlue",      "Pink",          "GreenPanty",
                         "PinkPanty",     "SimaPan_B",     "SimaPan_B&W",   "SkyBlue",       "Headphone",
                         "Headphone (1)", "Headphone (2)", "Headphone (3)", "Headphone (4)", "Headphone (5)",
                         "KohakuHair",    "helmet",        "HairBand",      "SakuraHair",    "NaokoHair",
                         "LongSkirt",     "zHair1",        "zHair2",        "PoliceCap"};
  eng::SceneObject* content = at("/Canvas/TopMenu/ScrollView/Content");
  ASSERT_NE(content, nullptr);
  // Equal sizes are required before the loop, which indexes the children by the position in the
  // list.
  ASSERT_EQ(content->children().size(), std::size(items));
  for (size_t k = 0; k < std::size(items); ++k) {
    EXPECT_EQ(content->children()[k]->name(), items[k]) << "button number " << k + 2;
    eng::SceneObject* b = at(std::string("/Canvas/TopMenu/ScrollView/Content/") + items[k] + "/Button");
    ASSERT_NE(b, nullptr) << items[k];
    EXPECT_NE(b->getComponent<eng::Button>(), nullptr) << items[k];
  }
  // Compares object identity: the scroll view must move this very Content, not merely have some
  // content set.
  EXPECT_EQ(at("/Canvas/TopMenu/ScrollView")->getComponent<eng::ScrollRect>()->content(), content);
}

TEST_F(UiContract, FieldsTextsAndListsCarryTheirWidgets) {
  for (const char* f : {"/Canvas/Chat/NameField", "/Canvas/Chat/TextField", "/Canvas/Ghost/NameField",
                        "/Canvas/SetupMenu/UserName", "/Canvas/SetupMenu/LoverName"})
    EXPECT_NE(at(f)->getComponent<eng::InputField>(), nullptr) << f;
  for (const char* t : {"/Canvas/FPS", "/Canvas/Game/StatusText", "/Canvas/Game/Text", "/Canvas/Game/Timer",
                        "/Canvas/Game/Message", "/Canvas/Chat/Text", "/Canvas/Kakunin/Text", "/Canvas/Mission/Text",
                        "/Canvas/SetupMenu/Speed"})
    EXPECT_NE(at(t)->getComponent<eng::Text>(), nullptr) << t;
  // Both lists sit in windows that start hidden, so the wiring of scroll view and content is
  // checked without showing them.
  for (const char* list : {"/Canvas/Mission/ScrollView", "/Canvas/SmartPhone/ScrollView"})
    EXPECT_EQ(at(list)->getComponent<eng::ScrollRect>()->content(), at(std::string(list) + "/Content")) << list;
}

TEST_F(UiContract, StartButtonClickReachesItsListener) {
  eng::Button* start = world.find("/Canvas/StartMenu/Button1")->getComponent<eng::Button>();
  int clicks = 0;
  // The listener counts by reference into a local that outlives the click.
  start->onClick().addListener([&] { ++clicks; });
  // Goes through the Ui service by path instead of calling the listener directly, so it covers the
  // whole way from the click to the button. The count must be exactly 1, which also rules out a
  // click delivered twice.
  EXPECT_TRUE(world.service<eng::Ui>().click("/Canvas/StartMenu/Button1"));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
