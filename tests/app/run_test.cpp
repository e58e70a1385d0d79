#include "app/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/core/main.h"
#include "tests/app/temp_folder_run.h"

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

// Every test works in a fresh folder of its own and never touches the real home; runHere runs on
// the real school scene unless --assets is given.
class RunTest : public app::testing::TempFolderRun {
 protected:
  fs::path fixtureAssets(const std::string& sceneText) {
    const fs::path assets = dir_ / "assets";
    writeFile(assets / "scenes" / "school.json", sceneText);
    return assets;
  }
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

// --auto hands the player to the NPC logic as the game starts, and only then.
TEST_F(RunTest, AutoSetsThePlayerWalkingByItselfAsTheGameStarts) {
  struct Case {
    const char* name;
    Args extra;
    bool autoPlayer;
  };
  for (const Case& c : {Case{"started", {"--auto"}, true}, Case{"left on the title menu", {"--auto", "--title"}, false},
                        Case{"without the flag", {}, false}}) {
    SCOPED_TRACE(c.name);
    game::Main::Auto = false;
    const fs::path dump = dir_ / "auto.json";
    Args args{"--frames", "200", "--dump", dump.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ASSERT_EQ(runHere(args), app::kExitOk) << err_.str();
    const nlohmann::json j = nlohmann::json::parse(readFile(dump));
    EXPECT_EQ(j.at("main").at("Auto").get<bool>(), c.autoPlayer);
  }
  game::Main::Auto = false;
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

// A short day after loading (about 47 frames): the cast as the set-up made it, the needs it
// gave, the status line on the screen and the camera that shows it.
TEST_F(RunTest, DumpAfterLoadingShowsTheCastTheScreenAndTheCamera) {
  const fs::path dump = dir_ / "day.json";
  ASSERT_EQ(runHere({"--frames", "300", "--seed", "3", "--dump", dump.string()}), app::kExitOk) << err_.str();
  const nlohmann::json j = nlohmann::json::parse(readFile(dump));

  const nlohmann::json& cast = j.at("characters");
  ASSERT_EQ(cast.size(), j.at("main").at("castSize").get<size_t>());
  ASSERT_GE(cast.size(), 63u);
  for (size_t no = 0; no < cast.size(); ++no) {
    if (cast[no].is_null()) continue;
    EXPECT_EQ(cast[no].at("no"), no);
  }
  struct Member {
    int no, type;
  };
  // Students, the six class teachers, clerk, principal, nurse, the extras, maids and officers.
  for (const Member m : {Member{0, 0}, Member{2, 0}, Member{47, 0}, Member{48, 1}, Member{53, 1}, Member{54, 2},
                         Member{55, 3}, Member{56, 4}, Member{57, 40}, Member{58, 41}, Member{59, 47},
                         Member{61, 45}}) {
    SCOPED_TRACE(m.no);
    EXPECT_EQ(cast.at(m.no).at("type"), m.type);
    EXPECT_FALSE(cast.at(m.no).at("name").get<std::string>().empty());
  }
  // The set-up gives these two their needs at 85; a few seconds of the day have passed since.
  EXPECT_NEAR(cast.at(15).at("urine").get<double>(), 85.0, 1.0);
  EXPECT_NEAR(cast.at(16).at("hungry").get<double>(), 85.0, 1.0);
  EXPECT_EQ(j.at("main").at("loadComplete"), true);
  EXPECT_FALSE(j.at("main").contains("reputation"));

  const nlohmann::json& statusPath = j.at("main").at("StatusText");
  ASSERT_TRUE(statusPath.is_string());
  bool statusShown = false;
  for (const auto& t : j.at("texts"))
    statusShown = statusShown || (t.at("path") == statusPath && t.at("text").get<std::string>().starts_with("\u7b2c 1 \u5929"));
  EXPECT_TRUE(statusShown) << j.at("texts").dump();

  std::vector<std::string> mainCameras;
  for (const auto& c : j.at("cameras"))
    if (c.at("main") == true) mainCameras.push_back(c.at("path"));
  EXPECT_EQ(mainCameras, std::vector<std::string>{"/Main Camera"});
}

// The first line where two texts differ, for a failure message (a whole dump is too long for
// the test framework's own diff).
std::string firstDifference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(sa, la)), moreB = static_cast<bool>(std::getline(sb, lb));
    if (!moreA && !moreB) return "no difference";
    if (!moreA || !moreB || la != lb) return "line " + std::to_string(line) + ": " + la + " / " + lb;
  }
}

// Each run saves the settings (a play more, and the install's identities once drawn), so the
// runs start from copies of one store.
// A finger on the left half moving up reads as the pad's left stick pushed up: the same
// "main.input" while held, and 0 again once lifted.
TEST_F(RunTest, TouchScriptMovesTheLeftStickAsThePadDoes) {
  struct Case {
    const char* label;
    const char* script;
    int frames;
    float joystickLy;
    bool shown;
  } cases[] = {
      {"finger held", "@100 press 0 200 300\n@101 drag 0 200 350\n@102 drag 0 200 400\n", 110, 1.0f, true},
      {"finger lifted", "@100 press 0 200 300\n@102 drag 0 200 400\n@105 release 0 200 400\n", 110, 0.0f, false},
      {"pad", "@100 axis Vertical 1\n", 110, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path script = dir_ / "controls.txt", dump = dir_ / "controls.json";
    writeFile(script, c.script);
    ASSERT_EQ(runHere({"--frames", std::to_string(c.frames), "--script", script.string(), "--dump", dump.string()}),
              app::kExitOk)
        << err_.str();
    const nlohmann::json in = nlohmann::json::parse(readFile(dump)).at("main").at("input");
    EXPECT_EQ(in.at("joystickLy").get<float>(), c.joystickLy);
    EXPECT_EQ(in.at("joystickLx").get<float>(), 0.0f);
    EXPECT_EQ(in.at("_joystickL").at("shown").get<bool>(), c.shown);
  }
}

// A script walks the player: the stick's pace shows in the player's speed and the footstep
// loop of the dump, from the pad or from a finger dragged on the left half.
TEST_F(RunTest, ScriptWalksThePlayerAtTheSticksPace) {
  struct Case {
    const char* label;
    const char* script;
    double speed;
    int footStep;
  } cases[] = {
      {"pad at half", "@200 axis Horizontal 0.5\n", 0.75, 1},
      {"finger dragged right", "@200 press 0 200 300\n@202 drag 0 250 300\n@204 drag 0 300 300\n", 3.0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path script = dir_ / "walk.txt", dump = dir_ / "walk.json";
    writeFile(script, c.script);
    ASSERT_EQ(runHere({"--frames", "230", "--script", script.string(), "--dump", dump.string()}), app::kExitOk)
        << err_.str();
    const nlohmann::json j = nlohmann::json::parse(readFile(dump));
    EXPECT_NEAR(j.at("characters").at(2).at("speed").get<double>(), c.speed, 1e-5);
    EXPECT_EQ(j.at("main").at("footStep"), c.footStep);
  }
}

TEST_F(RunTest, DumpRepeatsForTheSameSeedAndDiffersForAnother) {
  ASSERT_EQ(runHere({"--frames", "60"}), app::kExitOk) << err_.str();
  auto dumpOf = [&](const char* seed, const std::string& name) {
    const fs::path data = dir_ / ("data-" + name);
    fs::copy(dir_ / "data", data, fs::copy_options::recursive);
    const fs::path file = dir_ / (name + ".json");
    EXPECT_EQ(run({"--frames", "600", "--seed", seed, "--dump", file.string(), "--data", data.string()}), app::kExitOk)
        << err_.str();
    return readFile(file);
  };
  const std::string first = dumpOf("4294967295", "a");
  EXPECT_FALSE(first.empty());
  const std::string again = dumpOf("4294967295", "b");
  EXPECT_TRUE(first == again) << firstDifference(first, again);
  EXPECT_FALSE(first == dumpOf("5", "c"));
}

// Every 40 frames of 80: frames 40 and 80, each the world as it was then; the last one is the
// same text --dump writes as the run ends there, opinions included when asked.
TEST_F(RunTest, DumpEveryWritesTheFramesOfItsPattern) {
  ASSERT_EQ(runHere({"--frames", "80", "--dump-every", "40", (dir_ / "snap-%d.json").string(), "--dump",
                     (dir_ / "end.json").string(), "--dump-reputation"}),
            app::kExitOk)
      << err_.str();
  for (const int frame : {40, 80}) {
    SCOPED_TRACE(frame);
    const std::string text = readFile(dir_ / ("snap-" + std::to_string(frame) + ".json"));
    ASSERT_FALSE(text.empty());
    const nlohmann::json j = nlohmann::json::parse(text);
    EXPECT_EQ(j.at("frame"), frame);
    ASSERT_EQ(j.at("main").at("reputation").size(), 70u);
  }
  int snapshots = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) snapshots += entry.path().filename().string().starts_with("snap-");
  EXPECT_EQ(snapshots, 2);
  const std::string last = readFile(dir_ / "snap-80.json"), end = readFile(dir_ / "end.json");
  EXPECT_TRUE(last == end) << firstDifference(last, end);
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

// A dump that could not be written is found before the run, not after a day of it: one line
// naming the file, usage status, nothing run (the data folder is not even made).
TEST_F(RunTest, DumpThatCannotBeWrittenStopsBeforeTheRun) {
  writeFile(dir_ / "a-file", "x");
  fs::create_directories(dir_ / "taken" / "inside");
  struct Case {
    const char* what;
    Args flags;
    std::string named;
  };
  const std::string missing = (dir_ / "no-such-folder" / "dump.json").string();
  const std::string underFile = (dir_ / "a-file" / "dump.json").string();
  const std::string pattern = (dir_ / "no-such-folder" / "snap-%d.json").string();
  const Case cases[] = {
      {"missing folder", {"--dump", missing}, missing},
      {"a file for the folder", {"--dump", underFile}, underFile},
      {"a folder in the way", {"--dump", (dir_ / "taken").string()}, (dir_ / "taken").string()},
      {"pattern in a missing folder", {"--dump-every", "10", pattern}, pattern},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Args args{"--frames", "1", "--data", (dir_ / "data").string()};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    EXPECT_EQ(run(args), app::kExitUsage);
    EXPECT_TRUE(err_.str().starts_with("school: cannot write " + c.named + ": ")) << err_.str();
    EXPECT_EQ(lineCount(err_.str()), 1) << err_.str();
    EXPECT_EQ(out_.str(), "");
    EXPECT_FALSE(fs::exists(dir_ / "data"));
  }
}

TEST_F(RunTest, DumpIntoAFolderWithoutWriteAccessStopsBeforeTheRun) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  const fs::path locked = dir_ / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const std::string file = (locked / "dump.json").string();
  EXPECT_EQ(runHere({"--frames", "1", "--dump", file}), app::kExitUsage);
  EXPECT_EQ(err_.str(), "school: cannot write " + file + ": the folder " + locked.string() + " is not writable\n");
  fs::permissions(locked, fs::perms::owner_all);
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

// The world around the school moves by itself: the bus stops at the bus stop from about 31 s for
// 5 s, the bicycle's wheel turns about 3 degrees a frame after 10 s, goats and fish wander, and
// the cat follows the player who walked 3 s away from home.
TEST_F(RunTest, TheBusTheWheelTheAnimalsAndTheCatMoveOnTheDefaultSchool) {
  const fs::path script = dir_ / "walk.txt";
  writeFile(script, "@60 axis Vertical 1\n@240 axis Vertical 0\n");
  ASSERT_EQ(runHere({"--frames", "2220", "--script", script.string(), "--dump-every", "60",
                     (dir_ / "w-%d.json").string()}),
            app::kExitOk)
      << err_.str();
  auto at = [&](int frame) { return nlohmann::json::parse(readFile(dir_ / ("w-" + std::to_string(frame) + ".json"))); };
  auto vec = [](const nlohmann::json& v) { return std::array<double, 3>{v[0], v[1], v[2]}; };
  auto across = [](std::array<double, 3> a, std::array<double, 3> b) { return std::hypot(a[0] - b[0], a[2] - b[2]); };
  // Positions of the objects at `path`, in hierarchy order.
  auto positions = [&](const nlohmann::json& j, const std::string& path) {
    std::vector<std::array<double, 3>> out;
    for (const auto& o : j.at("objects"))
      if (o.at("path") == path) out.push_back(vec(o.at("position")));
    return out;
  };

  EXPECT_NEAR(at(600).at("world").at("/Mobiles/mountine_bike2").at("angle").get<double>(), 3.0, 0.01);

  EXPECT_GT(at(1860).at("world").at("/bus").at("speed").get<double>(), 0.0);
  for (int frame = 1920; frame <= 2160; frame += 60) {
    SCOPED_TRACE(frame);
    const nlohmann::json j = at(frame);
    EXPECT_EQ(j.at("world").at("/bus").at("speed").get<double>(), 0.0);
    EXPECT_LT(across(positions(j, "/bus").at(0), {150.0, 0.0, -227.0}), 0.5);
  }
  EXPECT_EQ(at(2220).at("world").at("/bus").at("index"), 2);

  const auto goats0 = positions(at(60), "/Goats/goat"), goats1 = positions(at(2220), "/Goats/goat");
  ASSERT_EQ(goats0.size(), 3u);
  for (size_t k = 0; k < goats0.size(); ++k) {
    EXPECT_GT(across(goats0[k], goats1[k]), 0.5) << "goat " << k;
    EXPECT_NEAR(goats0[k][1], goats1[k][1], 1e-4) << "goat " << k;
  }
  for (const char* kind : {"/Tuna", "/Shark"}) {
    const auto before = positions(at(1200), kind), after = positions(at(1260), kind);
    ASSERT_EQ(before.size(), std::string(kind) == "/Tuna" ? 6u : 3u);
    for (size_t k = 0; k < before.size(); ++k) {
      if (before[k][1] > -0.8) continue;
      EXPECT_GT(across(before[k], after[k]), 0.5) << kind << " " << k;
    }
  }

  // The cat's next decision after the walk sends it to within 3 m of the player, and it stands
  // on its goal there.
  int decided = -1;
  for (int frame = 300; frame <= 1500 && decided < 0; frame += 60)
    if (!at(frame).at("world").at("/cat").at("isGoal").get<bool>()) decided = frame;
  ASSERT_GT(decided, 0);
  const nlohmann::json d = at(decided);
  const auto goal = vec(d.at("world").at("/cat").at("goalPos"));
  const auto player = vec(d.at("characters").at(2).at("position"));
  EXPECT_LE(across(goal, player), 3.0);
  bool arrived = false;
  for (int frame = decided + 60; frame <= 2220 && !arrived; frame += 60) {
    const nlohmann::json j = at(frame);
    if (!j.at("world").at("/cat").at("isGoal").get<bool>()) continue;
    arrived = true;
    // Re-targeting may have moved the goal to the spot beside the player meanwhile.
    const auto end = vec(j.at("world").at("/cat").at("goalPos"));
    EXPECT_LT(across(positions(j, "/cat").at(0), end), 0.01) << "frame " << frame;
    EXPECT_LE(across(end, vec(j.at("characters").at(2).at("position"))), 3.0) << "frame " << frame;
  }
  EXPECT_TRUE(arrived);
}

}  // namespace

namespace {

// The simulated adverts of a headless run: the boost bought through the settings window, and the
// shielded switch opened by a script's native line.
TEST_F(RunTest, AdvertsPayAsTheFlagSaysAndTheNativeLineOpensTheShield) {
  const fs::path script = dir_ / "boost.script";
  writeFile(script, "@120 click /Canvas/Game/Button1\n@122 click /Canvas/SetupMenu/Button39\n");
  const fs::path dump = dir_ / "boost.json";
  ASSERT_EQ(runHere({"--frames", "300", "--adverts", "pays", "--advert-frames", "60", "--script", script.string(),
                     "--dump", dump.string()}),
            app::kExitOk)
      << err_.str();
  nlohmann::json j = nlohmann::json::parse(readFile(dump));
  const nlohmann::json& ads = j.at("main").at("adverts");
  EXPECT_EQ(ads.at("paid"), nlohmann::json::array({"boost"}));
  EXPECT_EQ(ads.at("provider").at("videos"), "pays");
  EXPECT_EQ(ads.at("requests").at("rewardedVideo"), 1);
  EXPECT_TRUE(ads.at("pending").is_null());
  EXPECT_EQ(j.at("main").at("pause"), false);
  const double timer = j.at("main").at("env1").at("greenTimer").get<double>();
  EXPECT_GT(timer, 1795.0);
  EXPECT_LT(timer, 1800.0);

  writeFile(script, "@200 native AttackBtnMgr SetShowAttackBtn 1\n");
  const fs::path before = dir_ / "shielded.json", after = dir_ / "opened.json";
  ASSERT_EQ(runHere({"--frames", "150", "--shielded", "--script", script.string(), "--dump", before.string()}),
            app::kExitOk)
      << err_.str();
  ASSERT_EQ(runHere({"--frames", "210", "--shielded", "--script", script.string(), "--dump", after.string()}),
            app::kExitOk)
      << err_.str();
  // Each character's object: hidden but the player's while shielded, all shown once opened.
  const auto shownCount = [](const nlohmann::json& snap) {
    int n = 0;
    for (const nlohmann::json& c : snap.at("characters")) n += !c.is_null() && c.at("active").get<bool>();
    return n;
  };
  j = nlohmann::json::parse(readFile(before));
  EXPECT_EQ(j.at("main").at("adverts").at("IsShielded"), true);
  EXPECT_EQ(shownCount(j), 1);
  j = nlohmann::json::parse(readFile(after));
  EXPECT_EQ(j.at("main").at("adverts").at("IsShielded"), false);
  EXPECT_GE(shownCount(j), 63);
}

}  // namespace
