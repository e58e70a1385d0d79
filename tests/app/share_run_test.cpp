// The share windows in `school run`, read back from the dump: without a server, and against the
// loopback share server on a free port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "tools/share_server/share_server.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Runs `school run` inside the test process through app::runSchool and judges the share windows by
// the JSON the run leaves behind. A test gets one folder named after the process id, emptied
// before use and removed afterwards. run() writes the script there, builds the flags and returns
// the exit code; dump() then parses a file from the same folder, so it has to come second. The
// run's name ties the two together: run("peer", ...) is read back with dump("peer.json"). out_ and
// err_ collect the program's output, and err_ is printed when a run fails.
class ShareRun : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("school-share-run-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  int run(const std::string& name, const std::string& script, int frames, std::vector<std::string> extra = {}) {
    const fs::path s = dir_ / (name + ".script");
    std::ofstream(s) << script;
    std::vector<std::string> args{"run", "--frames", std::to_string(frames), "--data", (dir_ / name).string(),
                                  "--script", s.string(), "--dump", (dir_ / (name + ".json")).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return app::runSchool(args, out_, err_);
  }
  Json dump(const std::string& file) {
    std::ifstream f(dir_ / file);
    return Json::parse(f);
  }
  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(ShareRun, WithoutAServerTheGhostWindowSetsUpItsSlotsAndSendsNothing) {
  const std::string pattern = (dir_ / "open-%d.json").string();
  // The click at frame 60 opens the window and the one at 70 closes it. Within 72 frames a dump
  // every 66 frames falls once, at 66, so open-66.json shows the window open and off.json, written
  // at the end, shows it closed.
  ASSERT_EQ(run("off", "@60 click /Canvas/Game/Button9\n@70 click \"/Canvas/Ghost/Button (2)\"\n", 72,
                {"--dump-every", "66", pattern}),
            0)
      << err_.str();
  const Json open = dump("open-66.json").at("share");
  EXPECT_EQ(open.at("baseUrl"), "");
  ASSERT_EQ(open.at("ghosts").size(), 5u);
  for (const Json& g : open.at("ghosts")) {
    EXPECT_EQ(g.at("path"), "/netGhost");
    EXPECT_EQ(g.at("position"), Json::array({0, 0, 0}));
    EXPECT_EQ(g.at("item"), 0);
  }
  EXPECT_EQ(open.at("UserUpdate").at("state"), "waiting");
  EXPECT_EQ(open.at("CmdUpdate").at("state"), "waiting");
  EXPECT_EQ(open.at("ChatUpdate").at("state"), "idle");
  EXPECT_TRUE(open.at("requests").empty());
  const Json closed = dump("off.json").at("share");
  for (const Json& g : closed.at("ghosts")) EXPECT_TRUE(g.at("path").is_null());
  EXPECT_EQ(closed.at("UserUpdate").at("state"), "stopped");
}

TEST_F(ShareRun, APeerTheServerListsStandsInItsSlot) {
  tools::ShareServer server;
  // Port 0 lets the system pick a free one, so parallel runs don't collide; start answers the port
  // it got. The assertion stops the test here because baseUrl() below depends on it.
  ASSERT_GT(server.start(0), 0);
  // The checks below find this record again in the dump: 3.5 and -7.0 as x and z, 270.0 as the yaw
  // and -1 as the item.
  server.setUser(0, "Peer:abc", "3.5,0.0,-7.0,270.0,0,1,1,0,-1,0.0");
  // The first user poll comes about 5 s after the window opens.
  ASSERT_EQ(run("peer", "@60 click /Canvas/Game/Button9\n", 60 + 5 * 60 + 30, {"--share-url", server.baseUrl()}), 0)
      << err_.str();
  server.stop();
  const Json share = dump("peer.json").at("share");
  EXPECT_EQ(share.at("baseUrl"), server.baseUrl());
  const Json& g = share.at("ghosts").at(0);
  EXPECT_EQ(g.at("key"), "Peer:abc");
  EXPECT_EQ(g.at("label"), "Peer:abc");
  EXPECT_NEAR(g.at("position")[0].get<double>(), 3.5, 1e-4);
  EXPECT_NEAR(g.at("position")[2].get<double>(), -7.0, 1e-4);
  EXPECT_NEAR(g.at("yaw").get<double>(), 270.0, 1e-3);
  EXPECT_EQ(g.at("item"), -1);
  EXPECT_GE(server.countOf("user"), 1u);
  EXPECT_GE(server.countOf("cmd"), 1u);
  // Opening this window starts the user and command polls but leaves the chat poll idle.
  EXPECT_EQ(server.countOf("chat"), 0u);
}

TEST_F(ShareRun, OnlyHttpShareUrlsAreTaken) {
  for (const char* bad : {"ftp://share.test/", "share.test", ""}) {
    SCOPED_TRACE(bad);
    // Fresh streams for each case, so that the flag's name found in err comes from this refusal
    // and not from an earlier one.
    std::ostringstream out, err;
    EXPECT_EQ(app::runSchool({"run", "--frames", "1", "--share-url", bad}, out, err), 2);
    EXPECT_NE(err.str().find("--share-url"), std::string::npos) << err.str();
  }
}

}  // namespace
