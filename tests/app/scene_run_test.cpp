// `--scene NAME` on the command line and the headless runs of the test scenes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/run.h"
#include "tests/app/temp_folder_run.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Json = nlohmann::json;

// Parsing alone is checked here; no scene is loaded. The school keeps a span of days, while
// another scene gets a span of frames even when no length is given.
TEST(SceneFlag, ChoosesTheSceneAndAFrameSpanOfItsOwn) {
  struct Case {
    Args args;
    std::string scene;
    app::RunOptions::Span span;
    uint64_t frames;
  };
  // The frame count stays at 600 under a span of days, so it does not tell by itself which length
  // is in force: "--days 2" gives Days with frames still 600. That is why span and frames are both
  // compared.
  const Case cases[] = {
      {{"run"}, "school", app::RunOptions::Span::Days, 600},
      {{"run", "--scene", "school", "--days", "2"}, "school", app::RunOptions::Span::Days, 600},
      {{"run", "--scene", "crowd"}, "crowd", app::RunOptions::Span::Frames, 600},
      {{"run", "--scene=nav_path-2", "--frames", "30"}, "nav_path-2", app::RunOptions::Span::Frames, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const app::ParsedCommand p = app::parseCommandLine(c.args, "assets");
    ASSERT_EQ(p.action, app::ParsedCommand::Action::Run) << p.error;
    EXPECT_EQ(p.options.scene, c.scene);
    EXPECT_EQ(p.options.span, c.span);
    EXPECT_EQ(p.options.frames, c.frames);
  }
  // The play command keeps its run options nested in play.run, so the scene has to reach that copy
  // as well.
  const app::ParsedCommand play = app::parseCommandLine({"play", "--scene", "car", "--frames", "5"}, "assets");
  ASSERT_EQ(play.action, app::ParsedCommand::Action::Play) << play.error;
  EXPECT_EQ(play.play.run.scene, "car");
}

// These cases go through runSchool rather than the parser alone, so they fix the exit status and
// the exact text on the error stream, with nothing on the normal output.
TEST(SceneFlag, RefusesBadNamesAndTheSchoolsFlagsWithOneLine) {
  const std::string noSchool = " does not apply to the scene 'model', which has no school; its span is --frames N "
                               "(600 by default)";
  struct Case {
    Args args;
    std::string line;
  };
  // "--scene=" hands over an empty name and gets the message about allowed characters, while a
  // bare "--scene" at the end has no value and gets the shorter one. Some rows put the school's
  // flag before --scene, so the refusal may not depend on the order of the flags.
  const Case cases[] = {
      {{"run", "--scene", "../school"},
       "school: --scene needs a scene name of letters, digits, '_' and '-', got '../school'"},
      {{"run", "--scene="}, "school: --scene needs a scene name of letters, digits, '_' and '-', got ''"},
      {{"run", "--scene", "a b"}, "school: --scene needs a scene name of letters, digits, '_' and '-', got 'a b'"},
      {{"run", "--scene"}, "school: --scene needs a scene name"},
      {{"run", "--scene", "model", "--days", "1"}, "school: --days" + noSchool},
      {{"run", "--until", "10:00", "--scene", "model"}, "school: --until" + noSchool},
      {{"run", "--scene", "model", "--title"}, "school: --title" + noSchool},
      {{"run", "--scene", "model", "--no-zombies"}, "school: --no-zombies" + noSchool},
      {{"run", "--scene", "model", "--speed", "2"}, "school: --speed" + noSchool},
      {{"play", "--scene", "model", "--speed", "2"}, "school: --speed" + noSchool},
      {{"play", "--no-zombies", "--scene", "model"}, "school: --no-zombies" + noSchool},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::ostringstream out, err;
    EXPECT_EQ(app::runSchool(c.args, out, err), app::kExitUsage);
    EXPECT_EQ(err.str(), c.line + "\n");
    EXPECT_EQ(out.str(), "");
  }
}

class SceneRunTest : public app::testing::TempFolderRun {
 protected:
  fs::path script(const std::string& text) {
    // The counter goes up before use, giving script1.txt, script2.txt and so on, so a later script
    // in the same test does not overwrite an earlier one.
    const fs::path p = dir_ / ("script" + std::to_string(++scripts_) + ".txt");
    // The unnamed stream closes at the end of this statement, so the text is on disk before a run
    // opens the file.
    std::ofstream(p) << text;
    return p;
  }
  // Runs the scene and answers its snapshot.
  Json dumpOf(const std::string& scene, int frames, const std::string& scriptText = "", int seed = 0) {
    // A second run of one scene gets its own file (model1.json, then model2.json), so a dump left
    // by the first cannot be read as the result of the second.
    const fs::path dump = dir_ / (scene + std::to_string(++dumps_) + ".json");
    Args args = {"--scene", scene, "--frames", std::to_string(frames), "--seed", std::to_string(seed),
                 "--dump", dump.string()};
    if (!scriptText.empty()) args.insert(args.end(), {"--script", script(scriptText).string()});
    // An ASSERT cannot be used in a function that returns a value. If the run fails and leaves no
    // dump, the text below is empty and parse throws, which ends the test.
    EXPECT_EQ(runHere(args), app::kExitOk) << err_.str();
    std::ifstream f(dump);
    std::stringstream text;
    text << f.rdbuf();
    return Json::parse(text.str());
  }
  // Gives the first entry of that type, or null if there is none, so callers check it before use.
  // The pointer leads into the snapshot itself, which must outlive it: never pass a temporary.
  static const Json* entryOf(const Json& snapshot, const std::string& type) {
    for (const Json& e : snapshot.at("behaviours"))
      if (e.at("type") == type) return &e;
    return nullptr;
  }

  int scripts_ = 0, dumps_ = 0;
};

TEST_F(SceneRunTest, AnUnknownSceneNamesTheScenesThereAndExitsWithUsageStatus) {
  // A scene name that is not there counts as a wrong argument, hence the usage status and not
  // kExitFailure.
  EXPECT_EQ(runHere({"--scene", "nowhere"}), app::kExitUsage);
  const std::string line = err_.str();
  EXPECT_TRUE(line.starts_with("school: no scene 'nowhere' in ")) << line;
  for (const char* name : {"atlas", "crowd", "model", "mover", "navpath", "poses", "resolution", "school"})
    EXPECT_NE(line.find(name), std::string::npos) << name;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

TEST_F(SceneRunTest, EachSceneRunsWithoutTheSchoolAndListsItsBehaviours) {
  for (const char* scene : {"model", "poses", "crowd", "resolution", "navpath", "atlas", "mover"}) {
    SCOPED_TRACE(scene);
    const Json j = dumpOf(scene, 20);
    EXPECT_EQ(j.at("frame"), 20);
    ASSERT_TRUE(j.contains("behaviours"));
    EXPECT_FALSE(j.at("behaviours").empty());
    for (const Json& c : j.at("characters")) EXPECT_TRUE(c.is_null());
    for (const Json& o : j.at("objects")) EXPECT_NE(o.at("path"), "/Main");
  }
}

TEST_F(SceneRunTest, TheCrowdSeatsAHundredGhostsAndShowsItsMeter) {
  const Json j = dumpOf("crowd", 60);
  int ghosts = 0;
  for (const Json& o : j.at("objects")) {
    // The ghosts share one path, so they are counted by it and not looked up singly.
    if (o.at("path") != "/netGhost") continue;
    ++ghosts;
    const Json& p = o.at("position");
    // The crowd is centred on x = -63 and z = 20, so x may run from -65 to -61 and z from 18 to
    // 22. Height is not checked.
    EXPECT_LE(std::abs(p[0].get<double>() + 63.0), 2.0);
    EXPECT_LE(std::abs(p[2].get<double>() - 20.0), 2.0);
  }
  EXPECT_EQ(ghosts, 100);
  bool meter = false;
  for (const Json& t : j.at("texts")) meter = meter || t.at("path") == "/Canvas/FPS";
  EXPECT_TRUE(meter);
}

TEST_F(SceneRunTest, TheModelWalksAlongTheCameraAndKeyTwoMakesTheAngryFace) {
  const Json j = dumpOf("model", 60, "@1 axis Vertical 1\n@30 key 2 down\n@31 key 2 up\n");
  const Json* e = entryOf(j, "Sorvane::test");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->at("path"), "/halfup_sailor");
  EXPECT_EQ(e->at("animator").at("parameters").at("speed"), 12.0);
  const Json& w = e->at("fields").at("SkinnedMesh").at("blendShapes");
  // Key 2 goes up at frame 31 and the dump is taken at frame 60, so these weights also show that
  // the face stays after the key is released.
  EXPECT_EQ(w[15], 100.0);
  EXPECT_EQ(w[5], 100.0);
  EXPECT_EQ(w[18], 60.0);
  EXPECT_EQ(w[31], 50.0);
  // The 0.3 m tolerance on z allows the walk to be one frame short (12 / 60 = 0.2 m) but not two
  // (0.4 m).
  for (const Json& o : j.at("objects")) {
    if (o.at("path") != "/halfup_sailor") continue;
    // 60 frames of 12 m/s x 1/60 s along the camera's forward, which looks along +z.
    EXPECT_NEAR(o.at("position")[2].get<double>(), 12.0, 0.3);
    EXPECT_NEAR(o.at("position")[0].get<double>(), 0.0, 0.05);
  }
}

TEST_F(SceneRunTest, APressPutsTheMarkersOnThePathAndTheLineInTheEntry) {
  const Json j = dumpOf("navpath", 20, "@5 button \"joystick button 0\" down\n@6 button \"joystick button 0\" up\n");
  const Json* e = entryOf(j, "navtest");
  ASSERT_TRUE(e);
  const Json& corners = e->at("fields").at("path").at("corners");
  // Three corners mean at least one bend between start and end, so corners[1] below is a point on
  // the way and not the goal.
  ASSERT_GE(corners.size(), 3u);
  // The length field is the number of corners, not a distance.
  EXPECT_EQ(e->at("fields").at("length"), corners.size());
  const Json& line = e->at("fields").at("LR").at("positions");
  ASSERT_EQ(line.size(), corners.size());
  // The line is drawn 0.5 above the path: index 1 of a position is its height.
  EXPECT_NEAR(line[1][1].get<double>(), corners[1][1].get<double>() + 0.5, 1e-4);
  for (const Json& o : j.at("objects")) {
    // The marker sits on the corner itself, without the lift the line has, so the positions must
    // be equal.
    if (o.at("path") == "/NAV2") {
      EXPECT_EQ(o.at("position"), corners[1]);
    }
  }
}

TEST_F(SceneRunTest, TheSameSeedAndScriptGiveTheSameSnapshot) {
  // W and the mouse button are never released and the axes keep their values, so the run goes on
  // under held input up to frame 240.
  const std::string keys =
      "@2 axis Horizontal 0.5\n@2 axis Vertical 1\n@10 button \"joystick button 0\" down\n"
      "@11 button \"joystick button 0\" up\n@12 key 9 down\n@13 key 9 up\n@20 key W down\n@40 mouse 0 down\n";
  for (const char* scene : {"model", "crowd", "navpath", "mover"}) {
    SCOPED_TRACE(scene);
    // Both runs get the same seed and script but write separate dumps, which are compared as
    // parsed values and not as text.
    const Json a = dumpOf(scene, 240, keys, 5);
    const Json b = dumpOf(scene, 240, keys, 5);
    EXPECT_EQ(a, b);
  }
}

}  // namespace
