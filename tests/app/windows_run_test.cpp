// The game screen's windows driven from a script through `school run`, read back from the dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Plays short scripts of clicks on the game screen's windows and checks the JSON dump written when
// the run ends. run() writes the script, calls app::runSchool, expects exit code 0 and hands back
// the parsed dump; object() and text() then look up entries in it by scene path. A test has one
// folder, and the data folder inside it takes the run's name unless another is given, which is how
// a second run can continue the game an earlier one saved. Clicks start at frame 60, and the runs
// stop two to four frames after the last click.
class WindowsRun : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("school-windows-run-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Runs `frames` frames of the school in the data folder `data` (fresh unless an earlier run
  // used it) with `script`; the dump at the end.
  Json run(const std::string& name, const std::string& script, int frames, const std::string& data = {},
           bool title = false) {
    const fs::path s = dir_ / (name + ".script"), dump = dir_ / (name + ".json");
    std::ofstream(s) << script;
    std::ostringstream out, err;
    std::vector<std::string> args{"run",      "--frames", std::to_string(frames), "--data", (dir_ / (data.empty() ? name : data)).string(),
                                  "--script", s.string(), "--dump",               dump.string()};
    if (title) args.push_back("--title");
    EXPECT_EQ(app::runSchool(args, out, err), 0) << err.str();
    std::ifstream f(dump);
    return Json::parse(f);
  }
  // Searches the dump's objects in order and answers nullptr when no path matches. The pointer
  // leads into j, so the dump must outlive it.
  static const Json* object(const Json& j, const std::string& path) {
    for (const Json& o : j.at("objects"))
      if (o.at("path") == path) return &o;
    return nullptr;
  }
  // A path without a text answers an empty string, the same as a text that is empty.
  static std::string text(const Json& j, const std::string& path) {
    for (const Json& t : j.at("texts"))
      if (t.at("path") == path) return t.at("text");
    return {};
  }
  fs::path dir_;
};

TEST_F(WindowsRun, TheSettingsToggleOpensTheWindowAtMiddleQuality) {
  const Json j = run("settings", "@60 click /Canvas/Game/Button1\n", 62);
  const Json& m = j.at("main");
  ASSERT_NE(object(j, "/Canvas/SetupMenu"), nullptr);
  EXPECT_TRUE(object(j, "/Canvas/SetupMenu")->at("active").get<bool>());
  EXPECT_TRUE(m.at("pause").get<bool>());
  EXPECT_EQ(m.at("gameAlpha").get<float>(), 0.0f);
  EXPECT_EQ(text(j, "/Canvas/SetupMenu/Speed"), "系统速度:1");
  EXPECT_EQ(text(j, "/Canvas/SetupMenu/Button43/Text"), "中\n质量");
  // Middle quality draws 1024 wide and steps the physics at 0.04 s; the script's screen stays.
  EXPECT_EQ(m.at("resolution"), Json::array({1024, 576}));
  EXPECT_FLOAT_EQ(m.at("fixedDeltaTime").get<float>(), 0.04f);
  EXPECT_GE(m.at("resourcesReleased").get<int>(), 1);
}

TEST_F(WindowsRun, TheMoveWindowTakesThePlayerToTheRoadAndAsksForOneInterstitial) {
  // This run opens the window and does nothing else. It shows that opening asks for no
  // interstitial, so the one counted in the second run comes from the move itself.
  const Json before = run("stay", "@60 click /Canvas/Game/Button10\n", 62);
  EXPECT_TRUE(object(before, "/Canvas/Move")->at("active").get<bool>());
  EXPECT_EQ(before.at("main").at("adverts").at("interstitials"), 0);

  const Json j = run("move", "@60 click /Canvas/Game/Button10\n@62 click /Canvas/Move/Button3\n", 64);
  const Json& m = j.at("main");
  EXPECT_FALSE(object(j, "/Canvas/Move")->at("active").get<bool>());
  EXPECT_FALSE(m.at("pause").get<bool>());
  EXPECT_EQ(m.at("gameAlpha").get<float>(), 1.0f);
  EXPECT_EQ(m.at("adverts").at("interstitials"), 1);
  const Json& at = object(j, "/WayPoint/way")->at("position");
  const Json& player = j.at("characters").at(2).at("position");
  // Adds up the squared distance over x, y and z; its root must be below 1, so the player stands
  // at the way point but need not match it exactly.
  double d2 = 0.0;
  for (int i = 0; i < 3; ++i) d2 += std::pow(player.at(i).get<double>() - at.at(i).get<double>(), 2.0);
  EXPECT_LT(std::sqrt(d2), 1.0);
}

TEST_F(WindowsRun, AGameSavedFromTheSettingsContinuesFromTheTitleAtSevenOfItsDay) {
  const Json saved = run("save", "@60 click /Canvas/Game/Button1\n@62 click /Canvas/SetupMenu/Button1\n", 64);
  EXPECT_FALSE(saved.at("main").at("pause").get<bool>());
  // The data folder "save" is the one the first run wrote to, as run() names it after the run by
  // default. The last argument adds --title, so this run starts at the title, where Button2 exists
  // to be clicked.
  const Json j = run("continue", "@60 click /Canvas/StartMenu/Button2\n", 64, "save", true);
  const Json& m = j.at("main");
  EXPECT_FALSE(m.at("isTopMenu").get<bool>());
  EXPECT_EQ(m.at("state"), 12);
  // Seven o'clock is 7 * 3600 = 25200 seconds into the day; the margin of 5 leaves room for the
  // frames that run after the click.
  EXPECT_NEAR(m.at("datetime").get<double>(), 7 * 3600.0, 5.0);
  EXPECT_EQ(m.at("day"), saved.at("main").at("day"));
  // A slot of the array may be null, and characters of type 50 and above are left out of the money
  // check.
  for (const Json& c : j.at("characters"))
    if (!c.is_null() && c.at("type").get<int>() < 50) {
      EXPECT_GE(c.at("money").get<int>(), 1000) << c.at("no");
    }
}

}  // namespace
