// share_server [--port N] [--crlf]: the loopback share server on 127.0.0.1 until SIGINT or
// SIGTERM. Prints "share_server listening on http://127.0.0.1:PORT/" once it listens.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tools/share_server/share_server.h"

namespace {
// The handler does nothing but set this flag; a volatile sig_atomic_t is what a signal handler may
// portably write, so the real shutdown is left to main().
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  bool crlf = false;
  for (int i = 1; i < argc; ++i) {
    // A trailing "--port" with no value fails this test and ends in the usage message.
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long p = std::strtol(argv[++i], &end, 10);
      // "80x" leaves `end` at the "x" and is refused; 0 passes and lets the server pick a free
      // port.
      if (*end != '\0' || p < 0 || p > 65535) {
        std::fprintf(stderr, "share_server: --port needs 0 to 65535, got '%s'\n", argv[i]);
        return 2;
      }
      port = static_cast<int>(p);
    } else if (std::strcmp(argv[i], "--crlf") == 0) {
      crlf = true;
    } else {
      std::fprintf(stderr, "usage: share_server [--port N] [--crlf]\n");
      return 2;
    }
  }
  tools::ShareServer server;
  server.setCrlf(crlf);
  if (server.start(port) < 0) {
    std::fprintf(stderr, "share_server: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::printf("share_server listening on %s\n", server.baseUrl().c_str());
  // Stdout into a pipe is block-buffered, so without the flush a waiting parent process would not
  // see the line while the loop runs.
  std::fflush(stdout);
  while (!g_stop) ::usleep(50 * 1000);
  server.stop();
  return 0;
}
