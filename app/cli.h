#pragma once
// The command line of `school`: turning the words after the program name into what to do.
// Parsing reads nothing but its arguments, so every case is a plain table in the tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace app {

struct RunOptions {
  // How long the run lasts: whole school days from the morning after loading (the default, one
  // day: 07:00 to the next 07:00), until a time of day, or a count of frames from the start.
  enum class Span { Days, Until, Frames };
  Span span = Span::Days;
  uint64_t days = 1;
  uint32_t untilSeconds = 0;  // seconds since midnight, for Span::Until
  uint64_t frames = 600;      // for Span::Frames; 1/60 s each
  bool title = false;         // stay on the title menu instead of starting the game
  bool noZombies = false;     // start with the no-zombie button
  bool autoPlayer = false;    // the player lives under the NPC logic from the start (Main::Auto)
  float speed = 1.0f;         // game speed: 0.5 or 1 to 7
  uint32_t seed = 0;
  std::filesystem::path assetRoot;  // the scene is <assetRoot>/scenes/<scene>.json
  // The scene to load: "school", or a test scene of its own, which runs without a game manager
  // for `frames` frames and loads no canvas but what its file holds.
  std::string scene = "school";
  // Empty: the default folder under $XDG_DATA_HOME (see resolveDataDir).
  std::filesystem::path dataDir;
  // Empty: no dump.
  std::filesystem::path dumpFile;
  // A snapshot every dumpEvery frames (0: none) to dumpPattern, its one "%d" replaced by the
  // frame number.
  uint64_t dumpEvery = 0;
  std::string dumpPattern;
  bool dumpReputation = false;  // the snapshots hold the opinion matrix
  // Empty: no scripted input (engine/input_script.h gives the format).
  std::filesystem::path scriptFile;
  // Empty: the stored preference "share_url" (none by default, the share service off).
  std::string shareUrl;
  // The simulated advert provider: no video is ever ready (None), every video pays, or every
  // video fails; a video lasts advertFrames frames; the store code the build is for.
  enum class Adverts { None, Pays, Fails };
  Adverts adverts = Adverts::None;
  uint64_t advertFrames = 120;
  int storeCode = 0;
  bool shielded = false;  // the content switch stays closed until a native message opens it
};

// `school play`: the game in a window. The shared fields of `run` (seed, data, assets, speed,
// no-zombies) live in `run`.
struct PlayOptions {
  RunOptions run;
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool mouseTouch = false;  // the mouse stands for touch 0 from the start
  bool start = false;       // presses the title menu's start button once loading ends, as run does
  // Non-empty: renders `frames` frames in a hidden window, writes a PNG of the last and exits.
  std::filesystem::path screenshot;
  uint64_t frames = 0;
};

struct ParsedCommand {
  enum class Action { Run, Play, ShowHelp, Fail };
  Action action = Action::Fail;
  RunOptions options;  // for Run
  PlayOptions play;    // for Play
  std::string error;   // for Fail: the whole line to print, "school: ..."
};

inline constexpr const char* kSchoolScene = "school";

// `args` are the words after the program name. `defaultAssetRoot` is used unless --assets is
// given.
ParsedCommand parseCommandLine(const std::vector<std::string>& args,
                               const std::filesystem::path& defaultAssetRoot);

// The text of `school --help`, ending in a newline.
const std::string& usageText();

}  // namespace app
