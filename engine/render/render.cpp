/*
 * Loads the named render assets from JSON, hands them out by name, and once a frame steps the
 * particle clocks and works out which renderers the cameras see. Lookups and additions go through
 * ensureAssets first, so the files are read on first use and before code adds its own assets. Bad
 * files throw SceneLoadError, while a missing name only logs and answers null. Cameras, lights and
 * particle systems put themselves in the lists the frame walks. Each visibility pass has its own
 * number, which renderers are stamped with so that shared work and counting happen once.
 */
#include "engine/render/render.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"

namespace eng {

using json = nlohmann::json;

namespace {

// One entry of an asset file, for error messages: "<file>: materials[3] 'Wood': ...".
struct EntryContext {
  // A reference, so the path must outlive the context; the loaders below pass the one held in
  // docs.
  const std::filesystem::path& file;
  // Starts as the section and index; the loaders append the name once it is read, so an entry with
  // a bad name is still reported by its index.
  std::string where;
  [[noreturn]] void fail(const std::string& what) const {
    throw SceneLoadError(file.string() + ": " + where + ": " + what);
  }
};

// A missing key gives the fallback, but a key of the wrong shape throws instead of falling back.
Vec3 readVec3(const json& j, const char* key, Vec3 fallback, const EntryContext& ctx) {
  if (!j.contains(key)) return fallback;
  const json& v = j.at(key);
  if (!v.is_array() || v.size() != 3 || !std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); }))
    ctx.fail(std::string("'") + key + "' must be an array of 3 numbers");
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// Three numbers leave alpha at 1: [0.2, 0.4, 0.6] reads as opaque.
Color readColor(const json& v, const std::string& key, const EntryContext& ctx) {
  if (!v.is_array() || (v.size() != 3 && v.size() != 4) ||
      !std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); }))
    ctx.fail("colour '" + key + "' must be an array of 3 or 4 numbers (r, g, b[, a])");
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
}

std::string readName(const json& entry, const EntryContext& ctx) {
  if (!entry.is_object()) ctx.fail("must be an object");
  // The order matters: the string test comes before get<std::string>(), which would throw the JSON
  // library's own error, without the file and entry, on another type.
  if (!entry.contains("name") || !entry.at("name").is_string() || entry.at("name").get<std::string>().empty())
    ctx.fail("needs a non-empty string \"name\"");
  return entry.at("name").get<std::string>();
}

// Makes a misspelt key an error instead of a setting that silently does nothing.
void allowOnly(const json& entry, std::initializer_list<std::string_view> keys, const EntryContext& ctx) {
  for (const auto& [key, value] : entry.items())
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) ctx.fail("unknown field '" + key + "'");
}

// The flat list must divide evenly: with group 3, six numbers pass and seven fail (7 % 3 = 1). A
// missing key gives an empty list, and so does an empty array.
std::vector<float> readNumbers(const json& entry, const char* key, size_t group, const EntryContext& ctx) {
  std::vector<float> out;
  if (!entry.contains(key)) return out;
  const json& v = entry.at(key);
  if (!v.is_array() || v.size() % group != 0 ||
      !std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); }))
    ctx.fail(std::string("'") + key + "' must be a flat array of numbers in groups of " + std::to_string(group));
  for (const json& e : v) out.push_back(e.get<float>());
  return out;
}

// The editable part of a mesh: vertex positions, the first texture-coordinate channel and the
// number of blend shapes.
void readMeshData(const json& entry, Mesh& m, const EntryContext& ctx) {
  const std::vector<float> v = readNumbers(entry, "vertices", 3, ctx);
  // readNumbers has checked that the count is a multiple of 3, so i + 2 stays in range.
  for (size_t i = 0; i < v.size(); i += 3) m.vertices.emplace_back(v[i], v[i + 1], v[i + 2]);
  const std::vector<float> uv = readNumbers(entry, "uv", 2, ctx);
  for (size_t i = 0; i < uv.size(); i += 2) m.uv.emplace_back(uv[i], uv[i + 1]);
  // No uv at all is fine, but a partial channel is not, nor is uv on a mesh without vertices: an
  // editor may then index both lists alike.
  if (!m.uv.empty() && m.uv.size() != m.vertices.size())
    ctx.fail("'uv' must hold one pair per vertex (" + std::to_string(m.vertices.size()) + " vertices, " +
             std::to_string(m.uv.size()) + " pairs)");
  if (entry.contains("blendShapeCount")) {
    const json& n = entry.at("blendShapeCount");
    if (!n.is_number_integer() || n.get<int>() < 0 || n.get<int>() > 1024)
      ctx.fail("'blendShapeCount' must be a whole number from 0 to 1024");
    m.blendShapeCount = n.get<int>();
  }
}

const json& section(const json& doc, const char* key, const std::filesystem::path& file) {
  // Static because the function returns a reference; a local empty array would be gone by the time
  // the caller loops over it.
  static const json kEmpty = json::array();
  if (!doc.contains(key)) return kEmpty;
  const json& s = doc.at(key);
  if (!s.is_array()) throw SceneLoadError(file.string() + ": '" + key + "' must be an array");
  return s;
}

}  // namespace

Render::Render(World& world) : world_(world) {
  // Registered before any file is read, so a material that names no shader has its default in the
  // table even with no asset folder.
  shaders_.emplace(std::string(kDefaultShader), Shader{std::string(kDefaultShader)});
  // One hook drives both halves of the frame, the particle clocks and the visibility pass, with
  // the world's frame time.
  world.addHook(Stage::Render, [this](World& w) { renderFrame(w.time().deltaTime()); });
}

// Components unregister as they go (objects die before services); anything left was never freed
// through the world, so only the back pointers are cut.
Render::~Render() {
  // With a null render_, the detach of a camera, light or particle system returns early, so one
  // that outlives the service does not reach into its lists.
  for (Renderer* r : renderers_) r->render_ = nullptr;
  for (Camera* c : cameras_) c->render_ = nullptr;
  for (Light* l : lights_) l->render_ = nullptr;
  for (ParticleSystem* p : particles_) p->render_ = nullptr;
}

void Render::setScreenSize(int width, int height) {
  if (width < 1 || height < 1) {
    logWarningOnce("render.screenSize", "Render::setScreenSize(%d, %d) refused: both sizes must be at least 1 pixel",
                   width, height);
    return;
  }
  screenWidth_ = width;
  screenHeight_ = height;
}

void Render::setResolution(int width, int height) {
  if (width < 1 || height < 1) {
    logWarningOnce("render.resolution", "Render::setResolution(%d, %d) refused: both sizes must be at least 1 pixel",
                   width, height);
    return;
  }
  resolutionSet_ = true;
  resolutionWidth_ = width;
  resolutionHeight_ = height;
}

void Render::setResolution(int width, int height, bool fullScreen) {
  if (width < 1 || height < 1) {
    // The two-argument form logs the refusal; returning here leaves the full-screen flag as it
    // was, so a refused call changes nothing.
    setResolution(width, height);
    return;
  }
  setResolution(width, height);
  fullScreen_ = fullScreen;
}

// ---------------------------------------------------------------------------------------------
// Assets

void Render::loadAssets() { ensureAssets(); }

void Render::ensureAssets() {
  if (assetsRead_) return;
  // Set before the reading, so the files are tried once even when one of them throws.
  assetsRead_ = true;
  const std::filesystem::path dir = world_.assetRoot() / "render";
  std::error_code ec;
  // A project without the folder simply has no file assets. The error_code form reports a failure
  // through ec instead of throwing.
  if (!std::filesystem::is_directory(dir, ec)) return;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  // Directory order is unspecified; sorting fixes the load order, and with it which file a
  // duplicate is blamed on.
  std::sort(files.begin(), files.end());

  // Every file is parsed and its sections checked before an asset is stored, so a syntax error in
  // the last file throws before the first one adds anything.
  std::vector<std::pair<std::filesystem::path, json>> docs;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The last two arguments turn parse exceptions off, so a failure comes back as a discarded
    // value and can be reported with the file name, and let the files contain comments.
    json doc = json::parse(text.str(), nullptr, false, true);
    if (doc.is_discarded()) throw SceneLoadError(file.string() + ": not valid JSON");
    if (!doc.is_object()) throw SceneLoadError(file.string() + ": must hold one JSON object");
    for (const auto& [key, value] : doc.items())
      if (key != "shaders" && key != "meshes" && key != "materials" && key != "sprites" && key != "textures")
        throw SceneLoadError(file.string() + ": unknown section '" + key +
                             "' (sections: shaders, meshes, materials, sprites, textures)");
    docs.emplace_back(file, std::move(doc));
  }

  // Shaders of every file first, so a material may use a shader listed in another file.
  std::map<std::string, std::filesystem::path, std::less<>> seen;
  // Refuses a second definition of a name across all files and names the file of the first. The
  // kind is part of the key, so "mesh:Wood" and "material:Wood" can live side by side. Assets
  // added from code do not pass through here.
  auto claim = [&](const std::string& kind, const std::string& name, const EntryContext& ctx) {
    const std::string key = kind + ":" + name;
    if (auto it = seen.find(key); it != seen.end())
      ctx.fail(kind + " '" + name + "' is already defined in " + it->second.string());
    seen.emplace(key, ctx.file);
  };
  for (const auto& [file, doc] : docs) {
    const json& list = section(doc, "shaders", file);
    for (size_t i = 0; i < list.size(); ++i) {
      const EntryContext ctx{file, "shaders[" + std::to_string(i) + "]"};
      if (!list[i].is_string() || list[i].get<std::string>().empty()) ctx.fail("must be a non-empty string");
      const std::string name = list[i].get<std::string>();
      // The default is already in the table, so files may list it, even more than once, without a
      // duplicate error.
      if (name == kDefaultShader) continue;
      claim("shader", name, ctx);
      shaders_.emplace(name, Shader{name});
    }
  }
  // A second walk over the files, started only when the shader table is complete.
  for (const auto& [file, doc] : docs) {
    const json& meshes = section(doc, "meshes", file);
    for (size_t i = 0; i < meshes.size(); ++i) {
      EntryContext ctx{file, "meshes[" + std::to_string(i) + "]"};
      const std::string name = readName(meshes[i], ctx);
      ctx.where += " '" + name + "'";
      allowOnly(meshes[i], {"name", "center", "size", "vertices", "uv", "blendShapeCount"}, ctx);
      claim("mesh", name, ctx);
      Mesh m;
      m.name = name;
      m.bounds = {readVec3(meshes[i], "center", Vec3(0.0f), ctx), readVec3(meshes[i], "size", Vec3(1.0f), ctx)};
      // Zero is allowed, so a flat mesh can have a box with no thickness.
      if (m.bounds.size.x < 0 || m.bounds.size.y < 0 || m.bounds.size.z < 0) ctx.fail("'size' must not be negative");
      readMeshData(meshes[i], m, ctx);
      meshes_.byName[name] = std::make_shared<const Mesh>(std::move(m));
    }
    const json& textures = section(doc, "textures", file);
    for (size_t i = 0; i < textures.size(); ++i) {
      EntryContext ctx{file, "textures[" + std::to_string(i) + "]"};
      const std::string name = readName(textures[i], ctx);
      ctx.where += " '" + name + "'";
      allowOnly(textures[i], {"name", "size", "color"}, ctx);
      claim("texture", name, ctx);
      const json* size = textures[i].contains("size") ? &textures[i].at("size") : nullptr;
      // Unlike a sprite's, a texture's size is required. The tests run left to right, so the null
      // pointer and the non-integers are ruled out before they are read.
      if (!size || !size->is_array() || size->size() != 2 || !(*size)[0].is_number_integer() ||
          !(*size)[1].is_number_integer() || (*size)[0].get<int>() < 1 || (*size)[1].get<int>() < 1 ||
          (*size)[0].get<int>() > 8192 || (*size)[1].get<int>() > 8192)
        ctx.fail("'size' must be [width, height] in whole pixels from 1 to 8192");
      const Color fill = textures[i].contains("color") ? readColor(textures[i].at("color"), "color", ctx) : kWhite;
      textures_.byName[name] = std::make_shared<Texture2D>(name, (*size)[0].get<int>(), (*size)[1].get<int>(), fill);
    }
    const json& sprites = section(doc, "sprites", file);
    for (size_t i = 0; i < sprites.size(); ++i) {
      EntryContext ctx{file, "sprites[" + std::to_string(i) + "]"};
      const std::string name = readName(sprites[i], ctx);
      ctx.where += " '" + name + "'";
      allowOnly(sprites[i], {"name", "size"}, ctx);
      claim("sprite", name, ctx);
      // Without a size the sprite is 1 x 1 m.
      Sprite s{name, Vec2(1.0f)};
      if (sprites[i].contains("size")) {
        const json& v = sprites[i].at("size");
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() || v[0].get<float>() < 0 ||
            v[1].get<float>() < 0)
          ctx.fail("'size' must be an array of 2 numbers, not negative");
        s.size = {v[0].get<float>(), v[1].get<float>()};
      }
      sprites_.byName[name] = std::make_shared<const Sprite>(std::move(s));
    }
    const json& materials = section(doc, "materials", file);
    for (size_t i = 0; i < materials.size(); ++i) {
      EntryContext ctx{file, "materials[" + std::to_string(i) + "]"};
      const json& e = materials[i];
      MaterialDef def;
      def.name = readName(e, ctx);
      ctx.where += " '" + def.name + "'";
      allowOnly(e, {"name", "shader", "colors", "floats", "mainTexture"}, ctx);
      claim("material", def.name, ctx);
      if (e.contains("shader")) {
        if (!e.at("shader").is_string()) ctx.fail("'shader' must be a string");
        def.shader = e.at("shader").get<std::string>();
        // Stricter than Material::setShader, which keeps any name: a shader named in a file must
        // be known by now, either the default or one listed in some file.
        if (!shaders_.contains(def.shader))
          ctx.fail("shader '" + def.shader + "' is not listed under \"shaders\" in any file of " +
                   (world_.assetRoot() / "render").string());
      }
      if (e.contains("colors")) {
        if (!e.at("colors").is_object()) ctx.fail("'colors' must be an object of property: [r, g, b, a]");
        for (const auto& [prop, value] : e.at("colors").items()) def.colors[prop] = readColor(value, prop, ctx);
      }
      if (e.contains("floats")) {
        if (!e.at("floats").is_object()) ctx.fail("'floats' must be an object of property: number");
        for (const auto& [prop, value] : e.at("floats").items()) {
          if (!value.is_number()) ctx.fail("float '" + prop + "' must be a number");
          def.floats[prop] = value.get<float>();
        }
      }
      if (e.contains("mainTexture")) {
        if (!e.at("mainTexture").is_string()) ctx.fail("'mainTexture' must be a string");
        // Kept as a name only; it is not checked against the textures, so a wrong one shows up no
        // earlier than when it is looked up.
        def.mainTexture = e.at("mainTexture").get<std::string>();
      }
      std::string key = def.name;  // not def.name in place: the right side is moved from first
      materials_.byName[std::move(key)] = std::make_shared<Material>(std::move(def));
    }
  }
}

namespace {

// Answers a copy of the stored pointer, or null on a miss. The return type is spelled out so that
// nullptr converts to the map's pointer type. Searching by string_view needs a map whose
// comparison accepts one.
template <class Map>
auto lookup(Map& byName, std::string_view name) -> typename Map::mapped_type {
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

// Passes the pointer through unchanged and warns on null. The log key holds kind and name, so a
// lookup repeated every frame warns once, while another missing name still gets its own warning.
// The name is printed with a length because a string_view need not end in a zero.
template <class Ptr>
Ptr loggedMiss(Ptr found, const char* kind, std::string_view name) {
  if (!found)
    logWarningOnce(std::string("render.missing.") + kind + "." + std::string(name),
                   "no %s named '%.*s' among the render assets (assets/render/*.json); answering none", kind,
                   static_cast<int>(name.size()), name.data());
  return found;
}

}  // namespace

// The find form is silent on a miss, for callers that only ask whether the asset exists; the plain
// form below adds the warning. The material, sprite and texture pairs work the same way.
MeshPtr Render::findMesh(std::string_view name) {
  ensureAssets();
  return lookup(meshes_.byName, name);
}
MeshPtr Render::mesh(std::string_view name) { return loggedMiss(findMesh(name), "mesh", name); }

MaterialPtr Render::findMaterial(std::string_view name) {
  ensureAssets();
  return lookup(materials_.byName, name);
}
MaterialPtr Render::material(std::string_view name) { return loggedMiss(findMaterial(name), "material", name); }

SpritePtr Render::findSprite(std::string_view name) {
  ensureAssets();
  return lookup(sprites_.byName, name);
}
SpritePtr Render::sprite(std::string_view name) { return loggedMiss(findSprite(name), "sprite", name); }

TexturePtr Render::findTexture(std::string_view name) {
  ensureAssets();
  return lookup(textures_.byName, name);
}
TexturePtr Render::texture(std::string_view name) { return loggedMiss(findTexture(name), "texture", name); }

TexturePtr Render::addTexture(TexturePtr texture) {
  // Loading first lets the added asset win: read later, a file's texture of the same name would
  // overwrite it. The other add methods load first too.
  ensureAssets();
  // A texture of the same name is replaced in the table; a null one is handed back without being
  // stored.
  if (texture) textures_.byName[texture->name()] = texture;
  return texture;
}

// Unlike the other finders this one warns on a miss itself, and it answers a pointer into the
// table rather than shared ownership.
const Shader* Render::findShader(std::string_view name) {
  ensureAssets();
  auto it = shaders_.find(name);
  return loggedMiss(it == shaders_.end() ? nullptr : &it->second, "shader", name);
}

MeshPtr Render::addMesh(Mesh mesh) {
  ensureAssets();
  auto p = std::make_shared<const Mesh>(std::move(mesh));
  // The argument has been moved from, so the name is read through the new pointer.
  meshes_.byName[p->name] = p;
  return p;
}

MaterialPtr Render::addMaterial(MaterialDef def) {
  ensureAssets();
  auto p = std::make_shared<Material>(std::move(def));
  materials_.byName[p->name()] = p;
  return p;
}

SpritePtr Render::addSprite(Sprite sprite) {
  ensureAssets();
  auto p = std::make_shared<const Sprite>(std::move(sprite));
  sprites_.byName[p->name] = p;
  return p;
}

void Render::addShader(std::string name) {
  ensureAssets();
  // Copies the name before the next line moves it into the key. emplace keeps an existing entry,
  // so adding a known shader changes nothing, whereas adding a mesh, material or sprite replaces.
  Shader s{name};
  shaders_.emplace(std::move(name), std::move(s));
}

// ---------------------------------------------------------------------------------------------
// Cameras and the pass

namespace {

// An empty viewport rectangle counts as off, so such a camera neither makes renderers visible nor
// triggers callbacks.
bool drawsSomething(const Camera& c) {
  const ViewportRect r = c.rect();
  return c.enabled() && r.width > 0.0f && r.height > 0.0f && c.object().activeInHierarchy() &&
         !c.object().destroyPending();
}

// Sibling indices from the root, for comparing hierarchy order.
void hierarchyKey(const SceneObject& o, const std::vector<SceneObject*>& roots, std::vector<size_t>& out) {
  out.clear();
  const SceneObject* at = &o;
  // Collects from the object upwards, hence the reversal below. The third child of the second root
  // gives 2, then 1, and ends as {1, 2}.
  for (; at->parent(); at = at->parent()) out.push_back(static_cast<size_t>(at->siblingIndex()));
  out.push_back(static_cast<size_t>(std::find(roots.begin(), roots.end(), at) - roots.begin()));
  std::reverse(out.begin(), out.end());
}

}  // namespace

Camera* Render::mainCamera() const {
  Camera* best = nullptr;
  std::vector<size_t> bestKey, key;
  for (Camera* c : cameras_) {
    if (!c->enabled() || !c->object().compareTag("MainCamera") || !c->object().activeInHierarchy()) continue;
    // The usual single main camera is answered without building a key.
    if (!best) {
      best = c;
      continue;
    }
    // Several main cameras are rare; only then is the hierarchy walked.
    if (bestKey.empty()) hierarchyKey(best->object(), world_.roots(), bestKey);
    hierarchyKey(c->object(), world_.roots(), key);
    // Vectors compare element by element with a prefix first, so {1} comes before {1, 0} and a
    // parent's camera beats its child's. The strict comparison keeps the earlier registered one
    // when two cameras share an object.
    if (key < bestKey) {
      best = c;
      bestKey.swap(key);
    }
  }
  return best;
}

Camera* Camera::main(World& world) {
  const Render* r = world.findService<Render>();
  // A world without a render service has no main camera rather than an error.
  return r ? r->mainCamera() : nullptr;
}

void Render::renderFrame(float dt) {
  // The clocks move before the visibility pass, so behaviours called from it read this frame's
  // particle times. A system that does not loop clears its playing flag in advance() and is
  // skipped from the next frame on.
  for (size_t i = 0, n = particles_.size(); i < n; ++i) {
    ParticleSystem* p = particles_[i];
    if (p->isPlaying() && p->object().activeInHierarchy()) p->advance(dt);
  }
  visibilityPass();
}

void Render::visibilityPass() {
  // A fresh number makes the stamps left by earlier passes stale at once, so no loop is needed to
  // reset the renderers.
  const uint64_t pass = ++pass_;
  visibleCount_ = 0;
  // clear() keeps the capacity, so the list stops allocating once it has held the largest number
  // of cameras.
  passCameras_.clear();
  for (Camera* c : cameras_)
    if (drawsSomething(*c)) passCameras_.push_back(c);
  // By depth, equal depths in list order. An insertion sort: std::stable_sort takes a heap buffer
  // every call, and there are only a few cameras.
  for (size_t i = 1; i < passCameras_.size(); ++i)
    for (size_t j = i; j > 0 && passCameras_[j]->depth() < passCameras_[j - 1]->depth(); --j)
      std::swap(passCameras_[j], passCameras_[j - 1]);

  // Indices, not iterators: a behaviour told below may add renderers or components; they wait
  // for the next pass. Nothing is freed before the end of the frame, so the pointers hold.
  const size_t rendererCount = renderers_.size();
  for (Camera* cam : passCameras_) {
    const Frustum frustum = cam->frustum();
    const uint32_t mask = cam->cullingMask();
    for (size_t i = 0; i < rendererCount; ++i) {
      Renderer* r = renderers_[i];
      if (!r->enabled() || !r->drawable()) continue;
      SceneObject& obj = r->object();
      // As in physics: a layer outside 0..31 is matched only by the everything mask.
      const int layer = obj.layer();
      // The range test must come before the shift, which is undefined for a negative count or one
      // of 32 and up. Mask 5 (binary 101) takes layers 0 and 2 and skips layer 1.
      if (mask != kEverythingMask && (layer < 0 || layer > 31 || ((mask >> layer) & 1u) == 0)) continue;
      if (obj.destroyPending() || !obj.activeInHierarchy()) continue;
      // The first camera to get this far computes the box and later cameras reuse it. The stamp
      // must be written with the refresh, or each camera would repeat the work.
      if (r->boundsPass_ != pass) {
        r->refreshPassBounds();
        r->boundsPass_ = pass;
      }
      if (!frustum.intersects(r->cachedBounds_)) continue;
      // Counted before the stamp is written, so a renderer seen by two cameras adds 1, not 2.
      if (r->seenPass_ != pass) ++visibleCount_;
      r->seenPass_ = pass;
      // Runs for each camera that sees the renderer: with two cameras a behaviour is called twice
      // in one pass, though the renderer is counted once. Disabled behaviours are passed over.
      const auto& comps = obj.components();
      for (size_t k = 0; k < comps.size(); ++k)
        if (Behaviour* b = comps[k]->asBehaviour(); b && b->isActiveAndEnabled()) b->onWillRenderObject();
    }
  }
}

}  // namespace eng
