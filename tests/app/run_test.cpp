#include "app/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

long lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every test works in a fresh folder of its own and never touches the real home.
class RunTest : public testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("school-app-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  int run(Args args) {
    out_.str("");
    err_.str("");
    args.insert(args.begin(), "run");
    return app::runSchool(args, out_, err_);
  }
  // A run with its own data folder, on the real school scene unless --assets is given.
  int runHere(Args args) {
    args.insert(args.end(), {"--data", (dir_ / "data").string()});
    return run(std::move(args));
  }
  fs::path fixtureAssets(const std::string& sceneText) {
    const fs::path assets = dir_ / "assets";
    writeFile(assets / "scenes" / "school.json", sceneText);
    return assets;
  }

  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(RunTest, RealSceneRunsAndDumpsTheFrameAndObjects) {
  const fs::path dump = dir_ / "dump.json";
  ASSERT_EQ(runHere({"--frames", "10", "--seed", "3", "--dump", dump.string()}), app::kExitOk) << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_TRUE(out_.str().starts_with("school: ran 10 frames (0.2 s of frame time), ")) << out_.str();
  EXPECT_NE(out_.str().find(" objects, seed 3\n"), std::string::npos) << out_.str();
  EXPECT_TRUE(std::regex_search(out_.str(), std::regex("\nschool: peak memory [1-9][0-9]* MB\n$"))) << out_.str();

  const nlohmann::json j = nlohmann::json::parse(readFile(dump));
  EXPECT_EQ(j.at("frame"), 10);
  EXPECT_NEAR(j.at("time").get<double>(), 10.0 / 60.0, 1e-9);
  // The school and its interface, loaded from their two files.
  bool spawn = false, startButton = false;
  for (const auto& o : j.at("objects")) {
    spawn = spawn || o.at("path") == "/WayPoint/Spawn";
    startButton = startButton || o.at("path") == "/Canvas/StartMenu/Button1";
  }
  EXPECT_TRUE(spawn);
  EXPECT_TRUE(startButton);
  EXPECT_FALSE(fs::exists(dir_ / "dump.json.tmp"));
}

TEST_F(RunTest, FramesCountFromTheStart) {
  ASSERT_EQ(runHere({"--frames", "600", "--title"}), app::kExitOk) << err_.str();
  EXPECT_NE(out_.str().find("school: ran 600 frames (10.0 s of frame time), "), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find(" objects, seed 0\n"), std::string::npos) << out_.str();
}

// The morning of a school day at the fastest speed: the cast arrives, the game starts from the
// title menu, and the run reports the phases and the hour as the clock passes them.
TEST_F(RunTest, UntilRunsTheSchoolClockAndReportsTheDay) {
  ASSERT_EQ(runHere({"--until", "08:31", "--speed", "7"}), app::kExitOk) << err_.str();
  const std::string out = out_.str();
  const size_t school = out.find("day 1 07:00  GotoSchool\n");
  const size_t lesson = out.find("day 1 08:00  GotoClassRoom\n");
  const size_t hour = out.find("day 1 08:00  ");
  const size_t freeTime = out.find("day 1 08:30  FreeTime\n");
  ASSERT_NE(school, std::string::npos) << out;
  ASSERT_NE(lesson, std::string::npos) << out;
  ASSERT_NE(freeTime, std::string::npos) << out;
  EXPECT_LT(school, lesson);
  EXPECT_LT(lesson, freeTime);
  // The status line of the new hour names the day and the head counts.
  EXPECT_NE(out.find("day 1 08:00  \u7b2c 1 \u5929"), std::string::npos) << out;
  (void)hour;
  EXPECT_NE(out.find("school: 0 game days 1 hour (day 1 07:00 to day 1 08:31)"), std::string::npos) << out;
}

TEST_F(RunTest, BrokenStartUpEndsTheRunAtOnce) {
  // The school without its interface file cannot start; the run says why instead of waiting for
  // a day that never comes.
  const fs::path assets = dir_ / "assets";
  fs::copy(SCHOOL_ASSET_DIR, assets, fs::copy_options::recursive);
  fs::remove(assets / "ui" / "canvas.json");
  ASSERT_EQ(runHere({"--days", "1", "--assets", assets.string()}), app::kExitFailure) << out_.str();
  const std::string err = err_.str();
  EXPECT_TRUE(err.starts_with("school: ")) << err;
  EXPECT_NE(err.find("Canvas"), std::string::npos) << err;
  EXPECT_EQ(lineCount(err), 1) << err;
}

TEST_F(RunTest, SameSeedGivesTheSameDump) {
  const fs::path a = dir_ / "a.json", b = dir_ / "b.json";
  // Each run saves the settings (a play more, and the install's identity on the first), so both
  // runs start from copies of one store.
  ASSERT_EQ(runHere({"--frames", "60"}), app::kExitOk) << err_.str();
  fs::copy(dir_ / "data", dir_ / "data2", fs::copy_options::recursive);
  ASSERT_EQ(runHere({"--frames", "600", "--seed", "4294967295", "--dump", a.string()}), app::kExitOk) << err_.str();
  ASSERT_EQ(run({"--frames", "600", "--seed", "4294967295", "--dump", b.string(), "--data", (dir_ / "data2").string()}),
            app::kExitOk)
      << err_.str();
  const std::string first = readFile(a);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, readFile(b));
}

// Own scene, so the dump can be checked against known poses: world positions (not local ones),
// the object's own flag apart from its activity in the hierarchy, and depth-first order.
TEST_F(RunTest, DumpHoldsWorldPositionsAndBothActivityFlags) {
  const fs::path assets = fixtureAssets(R"({"objects": [
    {"name": "Hall", "position": [10, 0, 0], "active": false,
     "children": [{"name": "Desk", "position": [1, 2, 3]}]},
    {"name": "Yard", "position": [0.1, 0, 0]}
  ]})");
  const fs::path dump = dir_ / "dump.json";
  ASSERT_EQ(runHere({"--frames", "2", "--assets", assets.string(), "--dump", dump.string()}), app::kExitOk)
      << err_.str();

  const nlohmann::json objects = nlohmann::json::parse(readFile(dump)).at("objects");
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].at("path"), "/Hall");
  EXPECT_EQ(objects[0].at("active"), false);
  EXPECT_EQ(objects[0].at("activeInHierarchy"), false);
  EXPECT_EQ(objects[1].at("path"), "/Hall/Desk");
  EXPECT_EQ(objects[1].at("active"), true);
  EXPECT_EQ(objects[1].at("activeInHierarchy"), false);
  EXPECT_EQ(objects[1].at("position"), nlohmann::json({11.0, 2.0, 3.0}));
  EXPECT_EQ(objects[2].at("path"), "/Yard");
  // Floats are written by their shortest decimal, not widened to 0.10000000149011612.
  EXPECT_EQ(objects[2].at("position"), nlohmann::json({0.1, 0.0, 0.0}));
}

TEST_F(RunTest, DumpReplacesAnOldFile) {
  const fs::path dump = dir_ / "dump.json";
  writeFile(dump, "old");
  ASSERT_EQ(runHere({"--frames", "1", "--dump", dump.string()}), app::kExitOk) << err_.str();
  EXPECT_EQ(nlohmann::json::parse(readFile(dump)).at("frame"), 1);
}

TEST_F(RunTest, DumpThatCannotBeWrittenFailsNamingTheFile) {
  const fs::path dump = dir_ / "no-such-folder" / "dump.json";
  EXPECT_EQ(runHere({"--frames", "1", "--dump", dump.string()}), app::kExitFailure);
  EXPECT_NE(err_.str().find(dump.string()), std::string::npos) << err_.str();
  EXPECT_EQ(lineCount(err_.str()), 1);
  EXPECT_EQ(out_.str(), "");

  // A folder where the file should go: the rename fails and the temporary file goes away.
  const fs::path inTheWay = dir_ / "taken";
  fs::create_directories(inTheWay / "inside");
  EXPECT_EQ(runHere({"--frames", "1", "--dump", inTheWay.string()}), app::kExitFailure);
  EXPECT_NE(err_.str().find(inTheWay.string()), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(dir_ / "taken.tmp"));
}

struct BrokenScene {
  const char* what;
  const char* text;  // null: no scene file at all
};

class BrokenSceneTest : public RunTest, public testing::WithParamInterface<BrokenScene> {};

TEST_P(BrokenSceneTest, FailsWithOneLineNamingTheFile) {
  const fs::path assets = dir_ / "assets";
  fs::create_directories(assets / "scenes");
  const fs::path scene = assets / "scenes" / "school.json";
  if (GetParam().text) writeFile(scene, GetParam().text);

  EXPECT_EQ(runHere({"--frames", "1", "--assets", assets.string()}), app::kExitFailure);
  EXPECT_TRUE(err_.str().starts_with("school: ")) << err_.str();
  EXPECT_NE(err_.str().find(scene.string()), std::string::npos) << err_.str();
  EXPECT_EQ(lineCount(err_.str()), 1) << err_.str();
  EXPECT_EQ(out_.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Scenes, BrokenSceneTest,
                         testing::Values(BrokenScene{"missing", nullptr}, BrokenScene{"notJson", "{ \"objects\": ["},
                                         BrokenScene{"badPosition", R"({"objects": [{"name": "A", "position": [1, 2]}]})"},
                                         BrokenScene{"objectsNotAList", R"({"objects": 3})"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

TEST_F(RunTest, BrokenCanvasFailsWithOneLineNamingItsFile) {
  const fs::path assets = fixtureAssets(R"({"objects": [{"name": "Yard"}]})");
  const fs::path canvas = assets / "ui" / "canvas.json";
  writeFile(canvas, R"({"objects": [{"name": "Canvas", "components": [{"type": "Button", "colour": [1, 1, 1, 1]}]}]})");
  EXPECT_EQ(runHere({"--frames", "1", "--assets", assets.string()}), app::kExitFailure);
  EXPECT_TRUE(err_.str().starts_with("school: ")) << err_.str();
  EXPECT_NE(err_.str().find(canvas.string()), std::string::npos) << err_.str();
  EXPECT_EQ(lineCount(err_.str()), 1) << err_.str();
  EXPECT_EQ(out_.str(), "");
}

TEST_F(RunTest, DataFolderIsCreated) {
  const fs::path data = dir_ / "deep" / "er" / "data";
  ASSERT_EQ(run({"--frames", "1", "--data", data.string()}), app::kExitOk) << err_.str();
  EXPECT_TRUE(fs::is_directory(data));
}

TEST_F(RunTest, DataFolderThatCannotBeMadeFailsNamingIt) {
  writeFile(dir_ / "file", "x");
  for (const fs::path& data : {dir_ / "file", dir_ / "file" / "data"}) {
    EXPECT_EQ(run({"--frames", "1", "--data", data.string()}), app::kExitFailure) << data;
    EXPECT_NE(err_.str().find(data.string()), std::string::npos) << err_.str();
    EXPECT_EQ(lineCount(err_.str()), 1) << err_.str();
    EXPECT_EQ(out_.str(), "");
  }
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(RunTest, DefaultDataFolderIsUnderXdgDataHome) {
  const ScopedEnv xdg("XDG_DATA_HOME", (dir_ / "xdg").string());
  ASSERT_EQ(run({"--frames", "1"}), app::kExitOk) << err_.str();
  EXPECT_TRUE(fs::is_directory(dir_ / "xdg" / "school-sim"));
}

TEST(DefaultDataDir, FollowsTheXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<fs::path> want;
  };
  const Case cases[] = {
      {"/x/share", "/home/u", fs::path("/x/share/school-sim")},
      {nullptr, "/home/u", fs::path("/home/u/.local/share/school-sim")},
      {"", "/home/u", fs::path("/home/u/.local/share/school-sim")},
      // A relative XDG_DATA_HOME is to be ignored, not resolved against the working folder.
      {"rel/share", "/home/u", fs::path("/home/u/.local/share/school-sim")},
      {"/x/share", nullptr, fs::path("/x/share/school-sim")},
      {nullptr, nullptr, std::nullopt},
      {"", "", std::nullopt},
      {nullptr, "relative-home", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::defaultDataDir(c.xdg, c.home), c.want)
        << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

TEST(DefaultDataDir, DataFlagWinsOverTheEnvironment) {
  app::RunOptions o;
  o.dataDir = "/given";
  EXPECT_EQ(app::resolveDataDir(o), fs::path("/given"));
}

}  // namespace
