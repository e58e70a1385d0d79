#pragma once
// The headless run of `school`: options in, exit status out, every word written to the given
// streams, so tests call it in-process.
#include <filesystem>
#include <functional>
#include <memory>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/cli.h"

namespace eng {
class World;
}

namespace game {
class Main;
}

namespace app {

// Exit statuses of `school`.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a broken scene or script, an unusable data folder, a failed dump
inline constexpr int kExitUsage = 2;    // a bad command line, a dump folder that cannot take the file

// The headless wall clock of a run starts here plus the seed in milliseconds, so a seed fixes
// the calendar as well as the generator (2026-01-01 09:00:00 UTC).
inline constexpr int64_t kWallClockBaseMs = 1767258000000;

// The data folder when --data is not given: $XDG_DATA_HOME/school-sim, else
// $HOME/.local/share/school-sim. An unset, empty or relative value counts as unset, as the XDG
// base directory rules ask. Nothing when neither gives a folder.
std::optional<std::filesystem::path> defaultDataDir(const char* xdgDataHome, const char* home);
// --data when given, else defaultDataDir of this process's environment.
std::optional<std::filesystem::path> resolveDataDir(const RunOptions& options);

// Why `file` cannot be a dump: its folder is missing or not writable, or a folder is in its
// place; nothing when it can. A pattern of --dump-every is checked as a file name.
std::optional<std::string> dumpDestinationProblem(const std::filesystem::path& file);

// The line to print when options.scene, a scene other than the school, names no file under
// <assetRoot>/scenes: it names the scenes there; nothing when the scene file exists.
std::optional<std::string> unknownSceneProblem(const RunOptions& options);

// Watches the school in play frame by frame: tells when its loading has ended (at the start,
// and again after a game-over screen's A press has loaded it anew), and writes one line to
// `out` whenever the player's fate changes: "game over: caught at day D HH:MM"
// (Main::isGameOver while alive), "game over: dead at ..." (the player dead), "game won back at
// ..." (neither any more), and "school loaded again at ..." with the old clock's time.
class GameOverLines {
 public:
  explicit GameOverLines(std::ostream& out) : out_(out) {}
  // After each frame, with the live manager (null between scenes); true in the frame in which a
  // loading has ended.
  bool look(const game::Main* m);
  // The school clock as last seen, in seconds (days and the time of day).
  double lastClock() const { return clock_; }

 private:
  enum class Fate { playing, caught, dead };
  std::ostream& out_;
  Fate fate_ = Fate::playing;
  bool loaded_ = false;
  double clock_ = 0.0;
};

// The school as both commands start it: the data folder made, the world built (headless: frames
// of 1/60 s and a wall clock fixed by the seed; else frames of the measured time), the input
// script installed, then `beforeScene` (a window attaches there), the scene and its interface
// loaded and the navigation mesh built. A scene other than the school loads only its own file.
// Null after one line on `err`.
std::unique_ptr<eng::World> openSchool(const RunOptions& options, bool headless, std::ostream& err,
                                        const std::function<void(eng::World&)>& beforeScene);

// Loads <assetRoot>/scenes/school.json, installs the input script if any, runs options.frames
// frames, writing the snapshots asked for (game/core/snapshot.h), and prints the summary line to
// `out`; a failure is one line on `err`. Returns kExitOk or kExitFailure, or kExitUsage before
// anything runs when a dump could not be written where it is asked for.
int runGame(const RunOptions& options, std::ostream& out, std::ostream& err);

// `school play`: the game in a window (app/play.cpp). No display, no OpenGL 3.3 or no font is one
// line on `err` and kExitUsage; `school run` needs none of them.
int playGame(const PlayOptions& options, std::ostream& out, std::ostream& err);

// The whole program on the words after its name: help, a usage error (kExitUsage) or a run.
int runSchool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
