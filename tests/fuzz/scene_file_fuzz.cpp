// Fuzz target of the scene loader: any text as a whole scene file, loaded with every component
// type of the game known, then two frames of the world it built.
//
// A text is loaded whole or refused with a SceneLoadError that names the file; a refused file
// leaves no object active; a scene that loads runs its first frames.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "tests/fuzz/fuzz_target.h"

SCHOOL_FUZZ_TARGET(scene_file, 32 * 1024) {
  static const bool registered = (game::registerComponents(), true);
  (void)registered;
  const std::string_view text = fuzz::text(data, size);
  eng::LogCapture quiet;
  game::Main::resetAllStatics();
  game::Main::resetSceneStatics();
  {
    eng::WorldDef def;
    def.seed = 3;
    def.assetRoot = std::filesystem::path(SCHOOL_ASSET_DIR);
    eng::World world(def);
    bool loaded = false;
    try {
      eng::loadSceneText(world, text, "fuzz.json");
      loaded = true;
    } catch (const eng::SceneLoadError& e) {
      fuzz::check(std::string_view(e.what()).starts_with("fuzz.json: "), "a scene fault names the file");
    }
    if (!loaded) {
      bool anyActive = false;
      world.forEachObject([&](eng::SceneObject& o) { anyActive = anyActive || o.activeInHierarchy(); });
      fuzz::check(!anyActive, "a refused scene leaves no object active");
    }
    world.step();
    world.step();
  }
  game::Main::resetAllStatics();
  return 0;
}
