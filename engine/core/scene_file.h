#pragma once
// Scene files: JSON descriptions of objects with their components and fields.
//
//   { "layers": {"Character": 8},            optional: names of layers 8..31 (see layers.h)
//     "objects": [ OBJECT, ... ] }
//   OBJECT = { "name": "Desk{i}",             required, non-empty, no '/'
//              "tag": "Untagged", "layer": "Default" or 0..31, "active": true,
//              "position": [x,y,z], "rotation": [ex,ey,ez] (Euler degrees), "scale": [x,y,z],
//              "components": [ {"type": "Door", ...fields...} ],
//              "children": [ OBJECT, ... ],
//              "repeat": {"count": N, "start": 0, "offset": [dx,dy,dz]} }
//
// A repeat makes N copies; copy k is moved by k * offset and "{i}" in its name, its descendants'
// names and its components' string fields reads start + k (the innermost repeat wins). A file
// makes at most 20,000 objects, every copy counted. A resource file (resources.h) holds one OBJECT.
//
// Comments (// and /* */) are allowed. Loading first checks the whole file, then makes every object of it, then adds the components
// in file order (parent before children), then runs the afterBuild calls. Every fault is a
// SceneLoadError naming the file, the object path and what is wrong.
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene_object.h"

namespace eng {

class World;
class SceneBuilder;

struct SceneLoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The fields of one component in a file, handed to its factory. Valid only during the factory
// call. Every getter's error names the file, object path, component type and field. A field the
// factory never asks about (through any getter or has()) is an error once the factory returns, so
// a misspelt field is caught. String fields read "{i}" as the repeat index.
class FieldReader {
 public:
  const std::string& typeName() const;

  // Present and not null.
  bool has(std::string_view field) const;

  // Forms without a fallback require the field.
  float number(std::string_view field) const;
  float number(std::string_view field, float fallback) const;
  int integer(std::string_view field) const;
  int integer(std::string_view field, int fallback) const;
  bool boolean(std::string_view field) const;
  bool boolean(std::string_view field, bool fallback) const;
  std::string string(std::string_view field) const;
  std::string string(std::string_view field, std::string_view fallback) const;
  Vec3 vec3(std::string_view field) const;
  Vec3 vec3(std::string_view field, Vec3 fallback) const;
  // Arrays; an absent field is empty.
  std::vector<float> numbers(std::string_view field) const;
  std::vector<std::string> strings(std::string_view field) const;
  // An array of JSON objects, each read like a component's fields (same rules, same lifetime).
  std::vector<FieldReader> records(std::string_view field) const;

  // Object paths name objects of the same file (for a resource: of the same copy), active or
  // not: "/A/B" starts at a root object of the file (a resource root by its name in the file,
  // without "(Clone)"), "A/B" or "B" matches the end of a path, first in file order. Every object
  // of the file exists when factories run; their components may not yet (see afterBuild).
  SceneObject& object(std::string_view field) const;
  // Null when the field is absent or null; a path that names no object is still an error.
  SceneObject* optionalObject(std::string_view field) const;
  // An array of paths, each required.
  std::vector<SceneObject*> objects(std::string_view field) const;
  // Resolves a required path now and calls `assign` once every component of the file is built.
  void objectLater(std::string_view field, std::function<void(SceneObject&)> assign) const;
  // Runs `fn` once every component of the file (or resource copy) is built, in the order asked.
  // Do not use this reader inside `fn`.
  void afterBuild(std::function<void()> fn) const;

  // Throws the SceneLoadError for `field` with the reason, e.g. fail("mode", "must be 'open' or 'shut'").
  [[noreturn]] void fail(std::string_view field, std::string_view what) const;

  struct State;  // defined in scene_file.cpp

 private:
  friend class SceneBuilder;
  explicit FieldReader(State& state) : state_(&state) {}
  State* state_;
};

using ComponentFactory = std::function<void(SceneObject& owner, const FieldReader& fields)>;

// Makes `typeName` known to scene and resource files; replaces an earlier factory of that name.
// Register before loading. In a static library, a .cpp holding only registrations may be left
// out by the linker: call registration from code that is linked anyway.
void registerComponentType(std::string typeName, ComponentFactory factory);
bool componentTypeRegistered(std::string_view typeName);

// Registers a factory that adds a T and lets `fill(T&, const FieldReader&)` read its fields.
template <class T, class Fill>
void registerComponent(std::string typeName, Fill fill) {
  registerComponentType(std::move(typeName),
                        [fill](SceneObject& owner, const FieldReader& fields) { fill(owner.addComponent<T>(), fields); });
}

// Builds the objects of `file` in `world` next to any objects already there. Throws
// SceneLoadError naming the file, the object path and what is wrong; objects built before the
// fault are deactivated and destroyed at the end of the frame.
void loadScene(World& world, const std::filesystem::path& file);
// The same for a scene file's whole `text`; `source` names it in errors.
void loadSceneText(World& world, std::string_view text, const std::string& source);

// Throws a SceneLoadError naming `sceneFile` and the first of `paths` (World::find syntax) that
// finds no object, active or not.
void requireObjects(const World& world, const std::filesystem::path& sceneFile, const std::vector<std::string>& paths);

namespace detail {
// One validated OBJECT of a file with its repeats expanded; used by Resources.
struct ObjectTemplate;
// Parses `text` as one OBJECT; `source` names it in errors; the root is named `defaultName` when
// the text has no "name". Throws SceneLoadError.
std::shared_ptr<const ObjectTemplate> parseObjectTemplate(std::string_view text, const std::string& source,
                                                          const std::string& defaultName);
// Builds a copy named "<root name>(Clone)" under `parent` (null: at the root). With a pose, the
// copy is placed at that world pose; without, at the template's own local pose. Throws
// SceneLoadError; a partly built copy is deactivated and destroyed at the end of the frame.
SceneObject& buildObjectTemplate(World& world, const ObjectTemplate& tpl, const std::string& source,
                                 SceneObject* parent, const Vec3* position, const Quat* rotation);
}  // namespace detail

}  // namespace eng
