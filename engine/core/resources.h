#pragma once
// Registry of what can be instantiated by path ("Sorvane/f02_h_tomoka", "foods/Tuna"), read from
// <asset root>/resources/<path>.json on first use and cached, parsed once per world. A resource
// file holds one OBJECT of the scene file format (scene_file.h), without "repeat" at its root; its
// root is named after the last path segment when it has no "name".
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace eng {

class SceneObject;
class World;

class Resources {
 public:
  explicit Resources(World& world);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  // True when the path is allowed and names an added resource or a file that passes the checks
  // of its structure (component fields are read when a copy is built; a copy that fails them
  // marks the resource broken). A broken file is logged once; a missing one is not logged.
  bool exists(std::string_view path);

  // A copy of the resource named "<root name>(Clone)" (only the root gets the suffix), placed at
  // the world pose (position, rotation); with a parent it is made under it, keeping that world
  // pose. Null when the path is refused (empty, absolute, "..", "." or empty segments,
  // backslashes), missing or broken: logged once per path, never thrown.
  SceneObject* instantiate(std::string_view path, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  // Same, at the resource's own pose (local to `parent` when given).
  SceneObject* instantiate(std::string_view path, SceneObject* parent = nullptr);

  // An in-memory resource (tests, generated content): `objectJson` is one OBJECT. Replaces an
  // earlier one or a cached file of that path. Throws SceneLoadError when the path is refused or
  // the text is bad, naming the path and the object path.
  void add(std::string path, std::string_view objectJson);

  // Drops the definitions read from files (each is read again on its next use); in-memory
  // resources stay. Copies already made keep what they were built from.
  void releaseUnused();
  // Calls of releaseUnused so far.
  int releasedCount() const { return released_; }

  // <asset root>/resources/<path>.json.
  std::filesystem::path fileOf(std::string_view path) const;

 private:
  struct Entry;
  struct Cache;
  Entry& entry(std::string_view path);
  SceneObject* build(std::string_view path, SceneObject* parent, const Vec3* position, const Quat* rotation);

  World& world_;
  std::unique_ptr<Cache> cache_;
  int released_ = 0;
};

}  // namespace eng
