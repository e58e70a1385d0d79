// The share client's cost: a frame of the loaded school with the chat window open and its three
// pollers waiting on replies that never come, against one with the window closed; and the
// handling of a command reply at the body cap (256 KiB of other players' gifts).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/loaded_school.h"
#include "engine/core/world.h"
#include "engine/io/net.h"
#include "game/core/main.h"

namespace {

// Keeps every request open, as a server that never answers would.
class OpenTransport final : public eng::HttpTransport {
 public:
  std::shared_ptr<eng::HttpRequest> get(std::string url, eng::HttpRequestDef) override {
    return std::make_shared<eng::HttpRequest>(std::move(url));
  }
  void cancel(eng::HttpRequest& r) override { r.settle(0, {}, "cancelled"); }
  size_t openCount() const override { return 0; }
};

void BM_SchoolFrameWithTheChatWindow(benchmark::State& state) {
  bench::LoadedSchool school("share-bench-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  OpenTransport transport;
  game::Main& main = school.main();
  main.share.baseUrl = "http://share.bench/";
  main.share.transport = &transport;
  if (state.range(0) == 1) {
    main.onButtonClick(0, 8);
    // Past the first sends: every poller waits on its reply.
    for (int i = 0; i < 6 * 60; ++i) school.world().step();
  }
  for (auto _ : state) school.world().step();
  state.SetLabel(state.range(0) == 1 ? "chat window open, three polls waiting" : "windows closed");
}
BENCHMARK(BM_SchoolFrameWithTheChatWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CmdReplyAtTheBodyCap(benchmark::State& state) {
  bench::LoadedSchool school("share-bench-cmd-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Main& main = school.main();
  std::string reply;
  for (int i = 0; reply.size() < game::share::kBodyCapBytes - 64; ++i)
    reply += "Sender" + std::to_string(i) + "<>Other" + std::to_string(i) + ":abc<>give,可乐\n";
  for (auto _ : state) main.handleCommands(reply);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_CmdReplyAtTheBodyCap)->Unit(benchmark::kMicrosecond);

}  // namespace
