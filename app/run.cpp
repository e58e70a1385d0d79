#include "app/run.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <iostream>
#include <ostream>
#include <system_error>
#include <algorithm>
#include <vector>

#include "engine/ads/ads.h"
#include "engine/ads/simulated_ads.h"
#include "engine/input/input_script.h"
#include "engine/core/log.h"
#include "engine/io/net.h"
#include "engine/navigation/navigation.h"
#include "engine/core/scene_file.h"
#include "engine/ui/ui.h"
#include "engine/core/world.h"
#include "game/ads/platform_options.h"
#include "game/ads/receiver.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/snapshot.h"

#ifndef SCHOOL_ASSET_DIR
#define SCHOOL_ASSET_DIR "assets"
#endif

namespace app {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> absoluteOrNone(const char* value) {
  if (!value || !*value) return std::nullopt;
  fs::path p(value);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

std::optional<std::string> writeFileReplacing(const fs::path& file, const std::string& text) {
  // A reader never sees half a dump: the old file stays whole until the rename.
  const fs::path tmp = fs::path(file.string() + ".tmp");
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return "cannot write " + tmp.string() + ": " + std::strerror(errno);
    f << text;
    f.flush();
    if (!f) {
      std::error_code ignored;
      fs::remove(tmp, ignored);
      return "cannot write " + tmp.string() + ": " + std::strerror(errno);
    }
  }
  std::error_code ec;
  fs::rename(tmp, file, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return "cannot replace " + file.string() + ": " + ec.message();
  }
  return std::nullopt;
}

std::optional<std::string> writeSnapshot(const eng::World& world, const fs::path& file, const RunOptions& options) {
  game::SnapshotOptions what;
  what.reputation = options.dumpReputation;
  return writeFileReplacing(file, game::snapshotText(world, what));
}

// The file of --dump-every's pattern for a frame.
fs::path periodicDumpFile(const std::string& pattern, uint64_t frame) {
  std::string name = pattern;
  name.replace(name.find("%d"), 2, std::to_string(frame));
  return name;
}

void registerGameOnce() {
  // The game's component types live in a process-wide registry; tests run many worlds in one
  // process.
  static const bool registered = [] {
    game::registerComponents();
    return true;
  }();
  (void)registered;
}

std::string gameSeconds(double seconds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", seconds);
  return buf;
}

std::string clockText(double gameSeconds) {
  const auto total = static_cast<long long>(std::floor(gameSeconds));
  const long long inDay = ((total % 86400) + 86400) % 86400;
  char buf[48];
  std::snprintf(buf, sizeof buf, "day %lld %02lld:%02lld", total / 86400 + 1, inDay / 3600, (inDay / 60) % 60);
  return buf;
}

// Status lines have two rows; the run prints them on one.
std::string oneLine(std::string text) {
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, " | ");
  return text;
}

// Game time as the calendar counts it: whole days plus the clock.
// The most memory the process has held resident, in MB, as the operating system counts it.
long long peakResidentMb() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<long long>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
}

double gameClock(const game::Main& m) { return static_cast<double>(m.day) * 86400.0 + static_cast<double>(m.datetime); }

// Prints what a watcher of the school would note: the status line at every new game hour and
// each day phase as it begins. The clock calls it; it is unhooked when the run ends.
class DayWatcher {
 public:
  explicit DayWatcher(std::ostream& out) : out_(out) {
    game::Main::clockWatcher = [this](const game::Main::ClockEvent& e) { take(e); };
  }
  ~DayWatcher() { game::Main::clockWatcher = nullptr; }
  DayWatcher(const DayWatcher&) = delete;
  DayWatcher& operator=(const DayWatcher&) = delete;

 private:
  void take(const game::Main::ClockEvent& e) {
    const double at = static_cast<double>(e.day) * 86400.0 + static_cast<double>(e.datetime);
    if (e.kind == game::Main::ClockEvent::Kind::Phase) {
      if (e.started && !e.phase.empty()) out_ << clockText(at) << "  " << e.phase << std::endl;
    } else if (!e.status.empty()) {
      // Flushed at once: a day takes minutes, and a watcher may be reading through a pipe.
      out_ << clockText(at) << "  " << oneLine(e.status) << std::endl;
    }
  }
  std::ostream& out_;
};

}  // namespace

bool GameOverLines::look(const game::Main* m) {
  if (!m) return false;
  if (!m->loadComplete) {
    if (loaded_) out_ << "school loaded again at " << clockText(clock_) << std::endl;
    loaded_ = false;
    fate_ = Fate::playing;
    return false;
  }
  const bool ended = !loaded_;
  loaded_ = true;
  clock_ = gameClock(*m);
  const game::Character* player = game::Main::character(game::Main::playerNo);
  const Fate now = player && player->isDead ? Fate::dead : game::Main::isGameOver ? Fate::caught : Fate::playing;
  if (now != fate_) {
    fate_ = now;
    if (now == Fate::caught) out_ << "game over: caught at " << clockText(clock_) << std::endl;
    else if (now == Fate::dead) out_ << "game over: dead at " << clockText(clock_) << std::endl;
    else out_ << "game won back at " << clockText(clock_) << std::endl;
  }
  return ended;
}

namespace {

struct Outcome {
  bool ok = true;
  std::string error;
  double gameStart = 0.0, gameEnd = 0.0;
};

// Runs the world until `done` says so, pressing the title menu's button once loading ends.
// `maxFrames` bounds a clock that does not move (a paused or broken game).
template <class Done>
Outcome runUntil(eng::World& world, const RunOptions& options, uint64_t maxFrames, std::ostream& out,
                 std::ostream& err, Done done) {
  Outcome result;
  DayWatcher watcher(out);
  GameOverLines fate(out);
  bool started = false;
  const bool progress = ::isatty(STDERR_FILENO) == 1 && &err == &std::cerr;
  const auto wallStart = std::chrono::steady_clock::now();
  auto nextProgress = wallStart + std::chrono::seconds(3);
  for (uint64_t frame = 0;; ++frame) {
    game::Main* m = game::Main::current();
    if (m && !m->startUpError().empty()) {
      result.ok = false;
      result.error = m->startUpError();
      break;
    }
    // A reload (A on a game-over screen) loads the school anew: its title menu is passed again.
    if (fate.look(m) && !options.title) {
      if (options.autoPlayer) game::Main::Auto = true;
      m->onButtonClick(1, options.noZombies ? 12 : 1);
    }
    if (m && m->loadComplete) {
      if (!started) {
        started = true;
        result.gameStart = gameClock(*m);
      }
      result.gameEnd = gameClock(*m);
    }
    if (done(frame, m, started, result.gameStart)) break;
    if (frame >= maxFrames) {
      result.ok = false;
      result.error = m && m->loadComplete ? "the school clock did not get there within " + std::to_string(frame) + " frames"
                                          : "loading did not end within " + std::to_string(frame) + " frames";
      break;
    }
    world.step();
    if (options.dumpEvery > 0 && world.time().frameCount() % options.dumpEvery == 0) {
      if (auto failure = writeSnapshot(world, periodicDumpFile(options.dumpPattern, world.time().frameCount()), options)) {
        result.ok = false;
        result.error = *failure;
        break;
      }
    }
    if (progress && std::chrono::steady_clock::now() >= nextProgress) {
      nextProgress += std::chrono::milliseconds(500);
      err << "\r" << (m && m->loadComplete ? clockText(gameClock(*m)) : std::string("loading")) << "  frame "
          << world.time().frameCount() << "   " << std::flush;
    }
  }
  if (progress && std::chrono::steady_clock::now() >= wallStart + std::chrono::seconds(3)) err << "\r\033[K" << std::flush;
  if (game::Main* m = game::Main::current(); m && m->loadComplete) result.gameEnd = gameClock(*m);
  return result;
}

}  // namespace

std::optional<fs::path> defaultDataDir(const char* xdgDataHome, const char* home) {
  if (auto xdg = absoluteOrNone(xdgDataHome)) return *xdg / "school-sim";
  if (auto h = absoluteOrNone(home)) return *h / ".local" / "share" / "school-sim";
  return std::nullopt;
}

std::optional<fs::path> resolveDataDir(const RunOptions& options) {
  if (!options.dataDir.empty()) return options.dataDir;
  return defaultDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::optional<std::string> dumpDestinationProblem(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return "cannot write " + file.string() + ": the folder " + folder.string() + " does not exist";
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "cannot write " + file.string() + ": the folder " + folder.string() + " is not writable";
  if (fs::is_directory(file, ec)) return "cannot write " + file.string() + ": a folder is in the way";
  return std::nullopt;
}

std::optional<std::string> unknownSceneProblem(const RunOptions& options) {
  // The school's own file missing is a broken asset folder, told when the school is opened.
  if (options.scene == kSchoolScene) return std::nullopt;
  const fs::path folder = options.assetRoot / "scenes";
  std::error_code ec;
  if (fs::is_regular_file(folder / (options.scene + ".json"), ec)) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec) && e.path().extension() == ".json") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return "no scene " + eng::quoted(options.scene) + " in " + folder.string() + " (scenes there: " +
         (list.empty() ? std::string("none") : list) + ")";
}

std::unique_ptr<eng::World> openSchool(const RunOptions& options, bool headless, std::ostream& err,
                                        const std::function<void(eng::World&)>& beforeScene) {
  const std::optional<fs::path> dataDir = resolveDataDir(options);
  if (!dataDir) {
    err << "school: no folder for preferences and saves: set XDG_DATA_HOME or HOME, or pass --data\n";
    return nullptr;
  }
  std::error_code ec;
  fs::create_directories(*dataDir, ec);
  if (ec || !fs::is_directory(*dataDir)) {
    err << "school: cannot create the data folder " << dataDir->string() << ": "
        << (ec ? ec.message() : std::string("a file is in the way")) << "\n";
    return nullptr;
  }

  registerGameOnce();
  eng::WorldDef def;
  def.headless = headless;
  def.seed = options.seed;
  def.assetRoot = options.assetRoot;
  def.dataDir = *dataDir;
  auto made = std::make_unique<eng::World>(def);
  eng::World& world = *made;
  if (headless) world.time().setWallClockStart(kWallClockBaseMs + static_cast<int64_t>(options.seed));
  // A headless frame takes no time of its own: while a share request is open, game time keeps
  // to the wall clock, so the client's 5 s watch is 5 s of the server's time as well.
  if (headless) world.service<eng::Http>().setWallPacing(1.0 / 60.0);
  if (options.shareUrl.empty()) game::ShareOptions::url.reset();
  else game::ShareOptions::url = options.shareUrl;
  game::ShareOptions::offLogged = false;
  {
    // No real advert network: a simulated provider, set as the flags say; the native switch
    // opens at the scene start unless the run is shielded.
    eng::SimulatedAdSettings ads;
    ads.videos = options.adverts == RunOptions::Adverts::Pays    ? eng::SimulatedAdSettings::Videos::Pay
                 : options.adverts == RunOptions::Adverts::Fails ? eng::SimulatedAdSettings::Videos::Fail
                                                                 : eng::SimulatedAdSettings::Videos::None;
    ads.videoFrames = static_cast<uint32_t>(options.advertFrames);
    ads.storeCode = options.storeCode;
    ads.storeLabel = eng::simulatedStoreLabel(options.storeCode);
    if (eng::SimulatedAdProvider* sim = world.service<eng::Adverts>().simulated()) sim->setSettings(ads);
    game::PlatformOptions::contentSwitchOpen = !options.shielded;
    game::Receiver::IsShielded = true;  // every run starts as the app does
  }

  if (!options.scriptFile.empty()) {
    // Read before the scene, so a mistyped script costs no load.
    try {
      world.service<eng::Input>().setSource(eng::ScriptedInput::load(options.scriptFile));
    } catch (const eng::ScriptError& e) {
      err << "school: " << e.what() << "\n";
      return nullptr;
    }
    world.service<eng::Ui>();
  }
  if (beforeScene) beforeScene(world);

  const fs::path scene = options.assetRoot / "scenes" / (options.scene + ".json");
  if (!fs::exists(scene, ec)) {
    err << "school: " << scene.string() << ": scene file not found\n";
    return nullptr;
  }
  // The interface lives in its own file next to the school; an asset folder without one (a test
  // scene) runs without a canvas. A scene of its own holds its own canvas where it needs one.
  const fs::path canvas = options.assetRoot / "ui" / "canvas.json";
  const fs::path* loading = &scene;
  try {
    world.requestSceneLoad(scene);
    if (options.scene == kSchoolScene && fs::exists(canvas, ec)) {
      loading = &canvas;
      eng::loadScene(world, canvas);
    }
  } catch (const eng::SceneLoadError& e) {
    err << "school: " << e.what() << "\n";
    return nullptr;
  } catch (const std::exception& e) {
    // Anything else from the loader is still a fault of this file as far as the player knows.
    err << "school: " << loading->string() << ": " << e.what() << "\n";
    return nullptr;
  }

  // People walk on a mesh built from the scene's static geometry; it is cached in the data
  // folder, so only the first start (or a changed scene) pays for the build. A scene without
  // floors (a test scene) simply has no mesh.
  const eng::NavBuildResult nav = world.service<eng::Navigation>().buildFromScene();
  if (!nav.ok()) eng::logWarning("%s: no navigation mesh: %s", scene.string().c_str(), nav.message.c_str());

  game::Main::speed4 = options.speed;
  return made;
}

int runGame(const RunOptions& options, std::ostream& out, std::ostream& err) {
  if (auto problem = unknownSceneProblem(options)) {
    err << "school: " << *problem << "\n";
    return kExitUsage;
  }
  // Checked first: a day takes minutes, and its snapshot should not be lost at the end.
  for (const fs::path& file : {options.dumpFile, fs::path(options.dumpPattern)}) {
    if (file.empty()) continue;
    if (auto problem = dumpDestinationProblem(file)) {
      err << "school: " << *problem << "\n";
      return kExitUsage;
    }
  }
  std::unique_ptr<eng::World> made = openSchool(options, true, err, nullptr);
  if (!made) return kExitFailure;
  eng::World& world = *made;
  // By day the clock runs 10 game seconds per second at speed 1, its slowest rate; twice the
  // frames that would take, plus loading, is a generous bound for a clock that never stalls.
  const double spanSeconds = options.span == RunOptions::Span::Days ? static_cast<double>(options.days) * 86400.0
                                                                    : 86400.0;
  const uint64_t maxFrames =
      options.span == RunOptions::Span::Frames
          ? options.frames
          : static_cast<uint64_t>(spanSeconds / (10.0 * options.speed) * 60.0 * 2.0) + 10000;
  const auto wallStart = std::chrono::steady_clock::now();
  Outcome outcome;
  try {
    if (options.span == RunOptions::Span::Frames) {
      outcome = runUntil(world, options, maxFrames, out, err,
                         [&](uint64_t frame, game::Main*, bool, double) { return frame >= options.frames; });
    } else if (options.span == RunOptions::Span::Days) {
      outcome = runUntil(world, options, maxFrames, out, err, [&](uint64_t, game::Main* m, bool started, double start) {
        return started && gameClock(*m) >= start + static_cast<double>(options.days) * 86400.0;
      });
    } else {
      double target = -1.0;
      outcome = runUntil(world, options, maxFrames, out, err, [&](uint64_t, game::Main* m, bool started, double start) {
        if (!started) return false;
        if (target < 0.0) {
          target = std::floor(start / 86400.0) * 86400.0 + options.untilSeconds;
          if (target <= start) target += 86400.0;
        }
        return gameClock(*m) >= target;
      });
    }
  } catch (const std::exception& e) {
    err << "school: the run stopped at frame " << world.time().frameCount() << ": " << e.what() << "\n";
    return kExitFailure;
  }
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  if (!outcome.ok) {
    err << "school: " << outcome.error << "\n";
    return kExitFailure;
  }

  if (!options.dumpFile.empty()) {
    if (auto failure = writeSnapshot(world, options.dumpFile, options)) {
      err << "school: " << *failure << "\n";
      return kExitFailure;
    }
  }

  const uint64_t frames = world.time().frameCount();
  out << "school: ran " << frames << (frames == 1 ? " frame" : " frames") << " ("
      << gameSeconds(world.time().timeAsDouble()) << " s of frame time), " << world.objectCount() << " objects, seed "
      << options.seed << "\n";
  const double simulated = outcome.gameEnd - outcome.gameStart;
  if (simulated > 0.0) {
    const auto wholeHours = static_cast<long long>(std::floor(simulated / 3600.0 + 1e-6));
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "school: %lld game day%s %lld hour%s (%s to %s) in %.1f s of wall time: %.0f frames/s, game "
                  "time %.0f x wall time\n",
                  wholeHours / 24, wholeHours / 24 == 1 ? "" : "s", wholeHours % 24, wholeHours % 24 == 1 ? "" : "s",
                  clockText(outcome.gameStart).c_str(), clockText(outcome.gameEnd).c_str(), wallSeconds,
                  wallSeconds > 0.0 ? static_cast<double>(frames) / wallSeconds : 0.0,
                  wallSeconds > 0.0 ? simulated / wallSeconds : 0.0);
    out << buf;
  }
  out << "school: peak memory " << peakResidentMb() << " MB\n";
  return kExitOk;
}

int runSchool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const ParsedCommand command = parseCommandLine(args, SCHOOL_ASSET_DIR);
  switch (command.action) {
    case ParsedCommand::Action::ShowHelp:
      out << usageText();
      return kExitOk;
    case ParsedCommand::Action::Fail:
      err << command.error << "\n";
      return kExitUsage;
    case ParsedCommand::Action::Play:
      return playGame(command.play, out, err);
    case ParsedCommand::Action::Run:
      break;
  }
  return runGame(command.options, out, err);
}

}  // namespace app
