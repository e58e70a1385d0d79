#pragma once
// Scene files: JSON descriptions of objects with their components and fields.
#include <filesystem>
#include <stdexcept>

namespace eng {

class World;

struct SceneLoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Builds the objects of `file` in `world`. Throws SceneLoadError naming the file, the object path
// and what is wrong.
void loadScene(World& world, const std::filesystem::path& file);

}  // namespace eng
