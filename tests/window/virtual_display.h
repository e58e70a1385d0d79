#pragma once
// A display for the window tests: an Xvfb server of the test process's own (Debian xvfb), with
// Mesa's software OpenGL, so every run draws the same pixels on any machine. Without Xvfb an
// existing $DISPLAY is used; with neither the tests are skipped with the reason.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace school_test {

class VirtualDisplay {
 public:
  // The one display of the process; the reason in `why` when there is none.
  static bool ensure(std::string& why) {
    static VirtualDisplay display;
    why = display.why_;
    return display.ok_;
  }

  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  VirtualDisplay() {
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // The GL drivers stay mapped to the end (closing them is a no-op), so LeakSanitizer can name
    // the allocations they keep and tests/window/lsan.supp can pass over them by library.
    for (const char* driver : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
      ::dlopen(driver, RTLD_LAZY | RTLD_NODELETE);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* xvfb = nullptr;
    for (const char* candidate : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
      if (std::filesystem::exists(candidate)) xvfb = candidate;
    if (!xvfb) {
      const char* existing = std::getenv("DISPLAY");
      ok_ = existing && *existing;
      why_ = ok_ ? "" : "no display: neither Xvfb (Debian xvfb) nor $DISPLAY";
      return;
    }
    // Xvfb picks a free display number and writes it to the pipe once it takes connections.
    int fds[2];
    if (::pipe(fds) != 0) {
      why_ = "no pipe for Xvfb";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
      }
      const std::string fd = std::to_string(fds[1]);
      ::execl(xvfb, xvfb, "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char buf[32] = {};
    size_t got = 0;
    while (got < sizeof buf - 1) {
      const ssize_t n = ::read(fds[0], buf + got, sizeof buf - 1 - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (buf[got - 1] == '\n') break;
    }
    ::close(fds[0]);
    const int number = got > 0 ? std::atoi(buf) : -1;
    if (pid_ < 0 || got == 0 || number < 0) {
      why_ = "Xvfb did not start";
      return;
    }
    ::setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    ok_ = true;
  }

  pid_t pid_ = -1;
  bool ok_ = false;
  std::string why_;
};

}  // namespace school_test
