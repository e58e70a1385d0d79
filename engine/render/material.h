#pragma once
// Render assets by name: meshes, sprites, shaders and materials. Meshes and sprites are read-only
// records shared by every renderer that shows them; a material is shared too, so a change to it
// (a shader swap, a colour) shows on every renderer that holds it, unless a renderer made its own
// copy (Renderer::material()). The names come from <asset root>/render/*.json (see render.h).
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/render_types.h"

namespace eng {

// A mesh as far as the headless engine needs it: a name, its box in the space of the object that
// shows it and, where a tool edits them, vertex positions and the first texture-coordinate
// channel (placeholder geometry has none). Meshes are shared read-only: an editor copies one
// (`Mesh copy = *shared;`), edits the copy and shows it as a mesh of its own.
struct Mesh {
  std::string name;
  Bounds bounds{Vec3(0.0f), Vec3(1.0f)};
  std::vector<Vec3> vertices{};
  std::vector<Vec2> uv{};   // empty, or one per vertex
  int blendShapeCount = 0;  // weights a skinned renderer of this mesh holds (SkinnedMeshRenderer)
};

// A picture shown flat in the object's x-y plane, centred on the object; size in metres at scale 1.
struct Sprite {
  std::string name;
  Vec2 size{1.0f, 1.0f};
};

struct Shader {
  std::string name;
};

inline constexpr std::string_view kMainColor = "_Color";
inline constexpr std::string_view kDefaultShader = "Standard";

struct MaterialDef {
  std::string name = "New Material";
  std::string shader = std::string(kDefaultShader);
  std::map<std::string, Color, std::less<>> colors;  // by property name; "_Color" is the main colour
  std::map<std::string, float, std::less<>> floats;
  std::string mainTexture;  // a texture name; empty: none
};

class Material {
 public:
  explicit Material(MaterialDef def = {});

  const std::string& name() const { return def_.name; }
  void setName(std::string name) { def_.name = std::move(name); }
  // The shader by name. Whether the name is known is Render::findShader's business: a material
  // keeps whatever it is given, like a material whose shader failed to load.
  const std::string& shader() const { return def_.shader; }
  void setShader(std::string name) { def_.shader = std::move(name); }
  void setShader(const Shader& s) { def_.shader = s.name; }

  // The main colour "_Color"; white while it was never set.
  Color color() const;
  void setColor(Color c) { setColor(kMainColor, c); }
  // A colour property; one never set reads (0, 0, 0, 0), except "_Color" (white).
  Color getColor(std::string_view property) const;
  void setColor(std::string_view property, Color c);
  // A float property; one never set reads 0.
  float getFloat(std::string_view property) const;
  void setFloat(std::string_view property, float value);
  // True when a colour or float of that name was set (by the asset file or in code).
  bool hasProperty(std::string_view property) const;

  const std::string& mainTexture() const { return def_.mainTexture; }
  void setMainTexture(std::string name) { def_.mainTexture = std::move(name); }

 private:
  MaterialDef def_;
};

using MaterialPtr = std::shared_ptr<Material>;
using MeshPtr = std::shared_ptr<const Mesh>;
using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace eng
