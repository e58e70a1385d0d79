// The share client against the loopback share server on a real socket: every action, and a
// server that holds, fails, drops, answers in CRLF or sends far too much. Nothing may crash or
// hang the game; each outcome is the one the client promises.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/io/net.h"
#include "tests/game/share_fixture.h"
#include "tools/share_server/share_server.h"

namespace game::testing {
namespace {

struct ShareLoopback : ShareClient {
  tools::ShareServer server;
  ShareLoopback() {
    EXPECT_GT(server.start(0), 0);
    main->share.baseUrl = server.baseUrl();
    main->share.transport = nullptr;  // the world's own HTTP service
    chatName->setText("Bob");
  }
  ~ShareLoopback() override { server.stop(); }
  // Frames (with a little wall time each, for the server's thread) until `done`, at most 20 s of
  // wall time; whether it came.
  bool until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  bool logged(const eng::LogCapture& log, const char* text) {
    return until([&] { return log.contains(text); });
  }
};

TEST_F(ShareLoopback, EveryActionReachesTheServerAndItsRepliesAreUsed) {
  eng::LogCapture log;
  // pos and add: the server keeps the record under the key and the line under the name.
  main->webPosSendNow("Bob");
  main->webChat("Bob", "hi <> there, all");
  ASSERT_TRUE(until([&] { return server.countOf("chat") >= 1 && transport.sent.empty(); }));
  ASSERT_TRUE(until([&] { return chatText->text() == "Bob: hi <> there, all\n"; })) << chatText->text();
  EXPECT_TRUE(log.contains("webApi success:ok"));
  // set: a gift for Alice waits on the server until Alice's game acknowledges it.
  ASSERT_TRUE(main->webCmdSend("Bob", "Alice:Qw3", "give,蛋糕"));
  ASSERT_TRUE(until([&] { return server.pendingCommands().size() == 1; }));
  EXPECT_EQ(server.pendingCommands()[0], "Bob:Xy7<>Alice:Qw3<>give,蛋糕");
  // user and cmd: another player's place and a gift for Bob, read by the pollers.
  server.setUser(0, "Alice:Qw3", "3.0,0.0,4.0,90.0,0,1,1,0,-1,0.0");
  server.addCommand("Alice:Qw3", "Bob:Xy7", "give,可乐");
  openChat();
  chatName->setText("Bob");  // the window shows the stored name, empty here
  ASSERT_TRUE(until([&] { return main->netGhostKey[1] == "Alice:Qw3"; }));
  EXPECT_NEAR(main->netGhost[1]->position().x, 3.0f, 1e-4f);
  EXPECT_EQ(main->netGhostKey[0], "Bob:Xy7") << "the user list holds the player too";
  ASSERT_TRUE(until([&] { return player->holdItem.get() != nullptr; }));
  EXPECT_EQ(player->holdItem->name(), "Cola");
  EXPECT_EQ(message->text(), "Aliceより可乐を受け取った");
  // unset: acknowledged exactly once; the server's list loses that gift only.
  ASSERT_TRUE(until([&] { return server.countOf("unset") == 1; }));
  EXPECT_EQ(server.pendingCommands().size(), 1u);
  frames(600);
  EXPECT_EQ(server.countOf("unset"), 1u);
}

TEST_F(ShareLoopback, ACrlfServerStillDeliversGifts) {
  server.setCrlf(true);
  server.addCommand("Alice:Qw3", "Bob:Xy7", "give,牛奶");
  chatWindow->setActive(true);
  main->startPollers(false);
  ASSERT_TRUE(until([&] { return player->holdItem.get() != nullptr; }));
  EXPECT_EQ(player->holdItem->name(), "Milk");
}

TEST_F(ShareLoopback, ABrokenServerCostsALogLineAtMost) {
  struct Case {
    const char* what;
    tools::ActionKnobs knobs;
    const char* logged;
  } cases[] = {
      {"an HTTP 500", {false, 500, false, std::nullopt, 0}, "webApi error:HTTP 500"},
      {"a dropped connection", {false, 200, true, std::nullopt, 0}, "webApi error:"},
      {"a 1 MiB body", {false, 200, false, std::nullopt, 1u << 20}, "webApi error:reply body larger than 262144 bytes"},
      {"a held reply", {true, 200, false, std::nullopt, 0}, "webApi error:TimeOut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.setKnobs("pos", c.knobs);
    eng::LogCapture log;
    main->webPosSendNow("Bob");
    EXPECT_TRUE(logged(log, c.logged));
    frames(3);
    EXPECT_FALSE(log.contains("webApi success:"));
    server.release("pos");
  }
}

TEST_F(ShareLoopback, PollsOfABrokenServerChangeNothing) {
  server.setKnobs("cmd", {false, 200, false, std::string("Alice<>Bob:Xy7<>give,可乐\n"), 1u << 20});
  server.setKnobs("user", {true, 200, false, std::nullopt, 0});
  openGhosts();
  ghostName->setText("Bob");
  ASSERT_TRUE(until([&] { return server.countOf("cmd") >= 2; }));
  EXPECT_EQ(player->holdItem.get(), nullptr) << "an oversize reply is an error, read by nobody";
  ASSERT_TRUE(until([&] { return server.countOf("user") >= 1; }));
  frames(6 * 60);
  EXPECT_EQ(main->netGhost[0]->position(), eng::Vec3(0.0f));
  server.release("user");
}

TEST(ShareServer, ParsesTheRawTargetAndKeepsTheProtocolsState) {
  tools::ShareServer s;
  struct Step {
    const char* target;
    const char* reply;
  } steps[] = {
      {"/share.cgi?act=pos&no=2&val=Bob%3aXy7<>1.0%2c2.0%2c3.0%2c0.0", "ok"},
      {"/share.cgi?act=add&no=2&val=Bo+b<>Xy7%3aa%3c%3eb%2cc", "ok"},
      {"/share.cgi?act=chat&no=2", "Bo b: a<>b,c\n"},
      {"/share.cgi?act=chat&no=0", ""},
      {"/share.cgi?act=user&no=2", "Bob:Xy7>1.0,2.0,3.0,0.0\n"},
      {"/share.cgi?act=set&val=Bob%3aXy7<>Alice%3aQw3<>give%2c%e8%9b%8b%e7%b3%95", "ok"},
      {"/share.cgi?act=set&val=Bob%3aXy7<>Alice%3aQw3<>give%2cCake", "ng"},
      {"/share.cgi?act=set&val=Bob%3aXy7<>Alice%3aQw3<>give%2c%e8%8d%af%e5%93%81", "ng"},
      {"/share.cgi?act=cmd", "Bob<>Alice:Qw3<>give,蛋糕\n"},
      {"/share.cgi?act=unset&val=Alice%3aQw3", "ok"},
      {"/share.cgi?act=cmd", ""},
      {"/share.cgi?act=nothing", "ok"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.target);
    EXPECT_EQ(s.answer(st.target), st.reply);
  }
}

}  // namespace
}  // namespace game::testing
