/*
 * Throws for every file, naming it, without opening it.
 */
#include "engine/scene_file.h"

namespace eng {

void loadScene(World&, const std::filesystem::path& file) {
  throw SceneLoadError(file.string() + ": scene loading is not built yet");
}

}  // namespace eng
