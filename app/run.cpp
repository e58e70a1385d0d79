#include "app/run.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <ostream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/input_script.h"
#include "engine/log.h"
#include "engine/navigation.h"
#include "engine/scene_file.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "game/core/game.h"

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

// A float widened to double prints as 0.10000000149011612; going through the float's shortest
// decimal keeps the dump readable and still reads back as the same float.
double tidy(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  double d = v;
  std::from_chars(buf, r.ptr, d);
  return d;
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

nlohmann::json dumpWorld(const eng::World& world) {
  nlohmann::json out;
  out["frame"] = world.time().frameCount();
  out["time"] = world.time().timeAsDouble();
  nlohmann::json objects = nlohmann::json::array();
  world.forEachObject([&](eng::SceneObject& o) {
    const eng::Vec3 p = o.position();
    objects.push_back({
        {"path", o.path()},
        {"active", o.activeSelf()},
        {"activeInHierarchy", o.activeInHierarchy()},
        {"position", {tidy(p.x), tidy(p.y), tidy(p.z)}},
    });
  });
  out["objects"] = std::move(objects);
  game::dumpState(world, out);
  return out;
}

int runGame(const RunOptions& options, std::ostream& out, std::ostream& err) {
  const std::optional<fs::path> dataDir = resolveDataDir(options);
  if (!dataDir) {
    err << "school: no folder for preferences and saves: set XDG_DATA_HOME or HOME, or pass --data\n";
    return kExitFailure;
  }
  std::error_code ec;
  fs::create_directories(*dataDir, ec);
  if (ec || !fs::is_directory(*dataDir)) {
    err << "school: cannot create the data folder " << dataDir->string() << ": "
        << (ec ? ec.message() : std::string("a file is in the way")) << "\n";
    return kExitFailure;
  }

  registerGameOnce();
  eng::WorldDef def;
  def.headless = true;
  def.seed = options.seed;
  def.assetRoot = options.assetRoot;
  def.dataDir = *dataDir;
  eng::World world(def);
  world.time().setWallClockStart(kWallClockBaseMs + static_cast<int64_t>(options.seed));

  if (!options.scriptFile.empty()) {
    // Read before the scene, so a mistyped script costs no load.
    try {
      world.service<eng::Input>().setSource(eng::ScriptedInput::load(options.scriptFile));
    } catch (const eng::ScriptError& e) {
      err << "school: " << e.what() << "\n";
      return kExitFailure;
    }
    world.service<eng::Ui>();
  }

  const fs::path scene = options.assetRoot / "scenes" / "school.json";
  if (!fs::exists(scene, ec)) {
    err << "school: " << scene.string() << ": scene file not found\n";
    return kExitFailure;
  }
  // The interface lives in its own file next to the school; an asset folder without one (a test
  // scene) runs without a canvas.
  const fs::path canvas = options.assetRoot / "ui" / "canvas.json";
  const fs::path* loading = &scene;
  try {
    world.requestSceneLoad(scene);
    if (fs::exists(canvas, ec)) {
      loading = &canvas;
      eng::loadScene(world, canvas);
    }
  } catch (const eng::SceneLoadError& e) {
    err << "school: " << e.what() << "\n";
    return kExitFailure;
  } catch (const std::exception& e) {
    // Anything else from the loader is still a fault of this file as far as the player knows.
    err << "school: " << loading->string() << ": " << e.what() << "\n";
    return kExitFailure;
  }

  // People walk on a mesh built from the scene's static geometry; it is cached in the data
  // folder, so only the first start (or a changed scene) pays for the build. A scene without
  // floors (a test scene) simply has no mesh.
  const eng::NavBuildResult nav = world.service<eng::Navigation>().buildFromScene();
  if (!nav.ok()) eng::logWarning("%s: no navigation mesh: %s", scene.string().c_str(), nav.message.c_str());

  try {
    world.run(options.frames);
  } catch (const std::exception& e) {
    err << "school: the run stopped at frame " << world.time().frameCount() << ": " << e.what() << "\n";
    return kExitFailure;
  }

  if (!options.dumpFile.empty()) {
    if (auto failure = writeFileReplacing(options.dumpFile, dumpWorld(world).dump(2) + "\n")) {
      err << "school: " << *failure << "\n";
      return kExitFailure;
    }
  }

  const uint64_t frames = world.time().frameCount();
  out << "school: ran " << frames << (frames == 1 ? " frame" : " frames") << " ("
      << gameSeconds(world.time().timeAsDouble()) << " s of game time), " << world.objectCount() << " objects, seed "
      << options.seed << "\n";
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
    case ParsedCommand::Action::Run:
      break;
  }
  return runGame(command.options, out, err);
}

}  // namespace app
