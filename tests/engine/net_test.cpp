/*
 * Runs the engine's HTTP service against a real server on loopback and checks the status, text and
 * error each request ends with. The server answers from its own threads while the test thread
 * steps the world and sleeps in turn, so replies arrive between frames as they would in a game.
 * Each route provokes one behaviour, such as a late reply, a hang-up or a redirect, and a test
 * picks it by path. Waiting loops are bounded, so a request that does not finish shows up as a
 * failed expectation instead of an endless run. The last test needs no server and checks URL
 * escaping from a table.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/net.h"
#include "engine/core/world.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A small share server on 127.0.0.1 with an ephemeral port, answering from its own threads.
class LoopbackServer {
 public:
  // Handlers are registered before the thread starts, so the route table does not change while
  // requests are served. If binding fails the constructor returns without a thread, and the
  // fixture's SetUp reports the bad port.
  LoopbackServer() {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello ✓", "text/plain; charset=utf-8");
    });
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Long compared with the 1 ms frames of the tests, so the reply cannot be there on the first
      // step.
      std::this_thread::sleep_for(100ms);
      res.set_content("late", "text/plain");
    });
    server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
      // Holds the reply for at least 5 s (1000 sleeps of 5 ms) unless the destructor sets the
      // flag. Without the flag, shutting the server down would have to wait for this handler.
      for (int i = 0; i < 1000 && !released_; ++i) std::this_thread::sleep_for(5ms);
      res.set_content("too late", "text/plain");
    });
    server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    server_.Get("/drop", [](const httplib::Request&, httplib::Response& res) {
      // Promises 1000 bytes, sends 10, then hangs up.
      res.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
        // The second call comes with offset 10, and returning false there breaks the transfer off
        // with 990 promised bytes unsent.
        if (offset > 0) return false;
        sink.write("0123456789", 10);
        return true;
      });
    });
    server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // The number in the path sets the body size. set_content sends a Content-Length, so the
      // client can learn the size before the body arrives.
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
    });
    server_.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const size_t total = std::stoul(req.matches[1]);
      // A chunked reply announces no total, so a client has to count as it reads. For 100000 the
      // provider writes six pieces of 16384 bytes, then 1696, and the next call finds offset equal
      // to total and ends the reply. The total is captured by value because the provider runs
      // after the handler has returned.
      res.set_chunked_content_provider("text/plain", [total](size_t offset, httplib::DataSink& sink) {
        if (offset >= total) {
          sink.done();
          return true;
        }
        const std::string chunk(std::min<size_t>(16 * 1024, total - offset), 'y');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    server_.Get(R"(/echo.*)", [](const httplib::Request& req, httplib::Response& res) {
      // The target is the path and query as they came over the wire, before decoding, so the body
      // shows exactly what the client sent.
      res.set_content(req.target, "text/plain");
    });
    server_.Get("/to-hello", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    server_.Get("/count", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_content("counted", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The socket listens from here on; connections wait in its backlog until the thread accepts.
    if (port_ <= 0) return;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs: a test that ends at once would hang in join.
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(1ms);
  }
  ~LoopbackServer() {
    // Must come before stop() and join(): it lets waiting /hang handlers return, and the server
    // thread cannot finish while they run.
    released_ = true;
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int hits() const { return hits_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  std::atomic<bool> released_{false};
  // Incremented on a server thread and read on the test thread, hence atomic.
  std::atomic<int> hits_{0};
  int port_ = -1;
};

// Members are destroyed in reverse order, so the world and its open requests go before the server.
// The world sits behind a pointer so that a test can end it early; after that the http reference
// must not be used.
struct HttpTest : ::testing::Test {
  void SetUp() override { ASSERT_GT(server.port(), 0) << "no loopback port to listen on"; }

  // Frames until the request is done, each followed by a short sleep; bounded by `frames`.
  int stepUntilDone(const eng::HttpRequest& req, int frames = 5000) {
    int n = 0;
    for (; n < frames && !req.isDone(); ++n) {
      world->step();
      std::this_thread::sleep_for(1ms);
    }
    return n;
  }

  LoopbackServer server;
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  eng::Http& http = world->service<eng::Http>();
};

TEST_F(HttpTest, ReplyArrivesOverSeveralFramesWithoutBlockingThem) {
  auto req = http.get(server.url("/slow"));
  std::vector<double> stepMs;
  for (int n = 0; n < 5000 && !req->isDone(); ++n) {
    const auto t0 = Clock::now();
    world->step();
    // Times the step alone; the sleep that follows is left out.
    stepMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(req->isDone());
  EXPECT_EQ(req->error(), "");
  EXPECT_EQ(req->statusCode(), 200);
  EXPECT_EQ(req->text(), "late");
  EXPECT_GT(stepMs.size(), 1u);
  double sum = 0;
  for (double ms : stepMs) sum += ms;
  // A step that waited for the reply would take close to 100 ms and break the 50 ms ceiling below.
  // The mean is held much tighter, while the ceiling leaves room for a scheduling hiccup.
  EXPECT_LT(sum / static_cast<double>(stepMs.size()), 1.0);
  EXPECT_LT(*std::max_element(stepMs.begin(), stepMs.end()), 50.0);
  EXPECT_EQ(http.openCount(), 0u);
}

TEST_F(HttpTest, RequestsInFlightTogetherEachGetTheirOwnOutcome) {
  auto slow = http.get(server.url("/slow"));
  auto hello = http.get(server.url("/hello"));
  auto fail = http.get(server.url("/fail"));
  // Each wait steps the whole world, so the other two requests can progress during it and the
  // order of the waits does not matter.
  stepUntilDone(*slow);
  stepUntilDone(*hello);
  stepUntilDone(*fail);

  EXPECT_EQ(slow->text(), "late");
  EXPECT_EQ(hello->error(), "");
  EXPECT_EQ(hello->text(), "hello ✓");
  // An error status is an error for the game's log, but its body stays readable.
  EXPECT_EQ(fail->statusCode(), 500);
  EXPECT_EQ(fail->error(), "HTTP 500");
  EXPECT_EQ(fail->text(), "broken");
}

TEST_F(HttpTest, TimeOutRefusedConnectionAndHangUpAreErrors) {
  // A bound socket that never listens: connections to it are refused at once.
  const int idle = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(idle, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero here, so the system picks a free one and getsockname reads it back. The
  // socket stays open until the requests have ended, which keeps another process from taking the
  // port.
  ASSERT_EQ(::bind(idle, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(idle, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/hello";

  eng::HttpRequestDef quick;
  // Far below the 5 s that /hang holds its reply, so the timeout comes first.
  quick.timeoutSeconds = 0.2;
  auto timedOut = http.get(server.url("/hang"), quick);
  auto refused = http.get(refusedUrl);
  auto dropped = http.get(server.url("/drop"));
  stepUntilDone(*timedOut);
  stepUntilDone(*refused);
  stepUntilDone(*dropped);
  ::close(idle);

  ASSERT_TRUE(timedOut->isDone());
  EXPECT_NE(timedOut->error().find("Timeout"), std::string::npos) << timedOut->error();
  ASSERT_TRUE(refused->isDone());
  EXPECT_NE(refused->error().find("connect"), std::string::npos) << refused->error();
  EXPECT_EQ(refused->statusCode(), 0);
  ASSERT_TRUE(dropped->isDone());
  EXPECT_FALSE(dropped->error().empty());
  // Bytes received before the hang-up stay readable next to the error.
  EXPECT_EQ(dropped->text(), "0123456789");
}

TEST_F(HttpTest, BodyCapStopsLongRepliesWhetherOrNotTheirLengthIsKnown) {
  struct Case {
    const char* path;
    size_t cap;  // 0: the default 1 MiB
    bool fits;
  };
  // Pairs sit on the limit and one byte past it: 1048576 bytes fit the default cap, 1048577 do
  // not. Every fitting row is exactly as long as its cap, which lets the loop compare the text
  // size with the cap.
  const Case cases[] = {
      {"/bytes/1048576", 0, true},      {"/bytes/1048577", 0, false}, {"/chunked/4000000", 0, false},
      {"/bytes/1000", 1000, true},      {"/bytes/1001", 1000, false}, {"/chunked/100000", 100000, true},
      {"/chunked/100001", 100000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    eng::HttpRequestDef def;
    def.maxBodyBytes = c.cap;
    // The request itself is given the 0; this works out the number that the size check and the
    // error message should then show.
    const size_t cap = c.cap ? c.cap : eng::HttpRequestDef{}.maxBodyBytes;
    auto req = http.get(server.url(c.path), def);
    stepUntilDone(*req);
    ASSERT_TRUE(req->isDone());
    if (c.fits) {
      EXPECT_EQ(req->error(), "");
      EXPECT_EQ(req->text().size(), cap);
    } else {
      EXPECT_EQ(req->error(), "reply body larger than " + std::to_string(cap) + " bytes");
      EXPECT_LE(req->text().size(), cap);
    }
  }
}

TEST_F(HttpTest, UrlIsSentExactlyAsGiven) {
  // Dot segments, an escaped slash, raw angle brackets and lower-case escapes would each change if
  // the client normalised or re-encoded the URL.
  const std::string query = "/echo/a/../b%2F?act=add&val=" + eng::escapeUrl("名前") + "<>" + eng::escapeUrl("a,b");
  auto req = http.get(server.url(query));
  stepUntilDone(*req);
  EXPECT_EQ(req->error(), "");
  EXPECT_EQ(req->text(), query);
}

TEST_F(HttpTest, UrlsOutsideHttpAreRefusedWithoutBlocking) {
  // Covers a raw space, two other schemes, an empty URL and an http address that redirects to a
  // file. The last is refused after a first reply, so checking the given URL alone would not catch
  // it.
  const std::string refusedUrls[] = {
      server.url("/hello world"), "file:///etc/hostname", "ftp://127.0.0.1/", "", server.url("/to-file"),
  };
  for (const std::string& url : refusedUrls) {
    SCOPED_TRACE(url);
    auto req = http.get(url);
    stepUntilDone(*req);
    ASSERT_TRUE(req->isDone());
    EXPECT_FALSE(req->error().empty());
    EXPECT_EQ(req->text(), "");
  }
  auto redirected = http.get(server.url("/to-hello"));
  stepUntilDone(*redirected);
  EXPECT_EQ(redirected->error(), "");
  EXPECT_EQ(redirected->text(), "hello ✓");
}

TEST_F(HttpTest, RequestLetGoStillRunsToItsEnd) {
  // The returned handle is dropped at once, so the loop watches openCount() instead of isDone(),
  // and the hit counter shows that the request reached the server once.
  http.get(server.url("/count"));
  for (int n = 0; n < 5000 && http.openCount() > 0; ++n) {
    world->step();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(http.openCount(), 0u);
  EXPECT_EQ(server.hits(), 1);
}

TEST_F(HttpTest, RequestsStillRunningWhenTheWorldEndsReadCancelled) {
  auto req = http.get(server.url("/hang"));
  for (int n = 0; n < 5; ++n) world->step();
  ASSERT_FALSE(req->isDone());
  // The handle outlives the world, and its state and error must still be readable afterwards.
  world.reset();
  EXPECT_TRUE(req->isDone());
  EXPECT_EQ(req->error(), "cancelled");
}

TEST_F(HttpTest, CancelEndsAnOpenRequestAtOnceAndTheLimitRefusesMore) {
  auto hang = http.get(server.url("/hang"));
  world->step();
  http.cancel(*hang);
  EXPECT_TRUE(hang->isDone());
  EXPECT_EQ(hang->error(), "cancelled");
  EXPECT_EQ(http.openCount(), 0u);
  http.cancel(*hang);  // a done request is left alone
  EXPECT_EQ(hang->error(), "cancelled");

  // Two hanging requests fill the limit, so the third is done on return, without a step.
  // Cancelling one frees its place at once and the next request goes through.
  http.setMaxOpen(2);
  auto a = http.get(server.url("/hang"));
  auto b = http.get(server.url("/hang"));
  auto refused = http.get(server.url("/hello"));
  EXPECT_TRUE(refused->isDone());
  EXPECT_EQ(refused->error(), "too many open requests (2)");
  EXPECT_FALSE(a->isDone());
  http.cancel(*a);
  auto next = http.get(server.url("/hello"));
  stepUntilDone(*next);
  EXPECT_EQ(next->text(), "hello ✓");
  http.cancel(*b);
}

// Space becomes a plus sign and other escaped bytes become lower-case hex, byte by byte in UTF-8:
// é is the two bytes c3 a9 and gives %c3%a9.
TEST(EscapeUrl, MatchesTheShareServerForm) {
  // Rows with control bytes pass an explicit length; without it the string holding a zero byte
  // would end after its first letter.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a b&c=d/é", "a+b%26c%3dd%2f%c3%a9"},
      {"<>,", "%3c%3e%2c"},
      {"AZaz09-_.~()*", "AZaz09-_.~()*"},
      {"@&;:<>=?\"'/\\!#%+$,{}|^[]`",
       "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
      {std::string("\x01\t\n\x1f\x7f", 5), "%01%09%0a%1f%7f"},
      {std::string("a\0b", 3), "a%00b"},
      {"さくら", "%e3%81%95%e3%81%8f%e3%82%89"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(eng::escapeUrl(in), out) << in;
}

}  // namespace
