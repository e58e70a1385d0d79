// Scene-file factories of the render components. Fields, all optional:
//   every renderer   "enabled" (true), "materials" (asset names, slot order)
//   MeshRenderer     "mesh"
//   SkinnedMeshRenderer "mesh", "quality" ("Auto", "Bone1", "Bone2", "Bone4"), "bones" (object
//                    paths), "rootBone" (object path), "boundsCenter", "boundsSize"
//   SpriteRenderer   "sprite", "color" ([r,g,b] or [r,g,b,a]), "flipX", "flipY"
//   LineRenderer     "positions" ([x0,y0,z0, x1,y1,z1, ...]), "startWidth", "endWidth",
//                    "startColor", "endColor", "useWorldSpace" (true)
//   TrailRenderer    "time", "startWidth", "endWidth", "emitting"
//   TextMesh         "text", "color", "fontSize", "characterSize", "anchor" ("UpperLeft" ...)
//   Light            "enabled", "lightType" ("Directional", "Point", "Spot"; "type" names the
//                    component), "intensity",
//                    "bounceIntensity", "color", "shadows" ("None", "Hard", "Soft"), "range",
//                    "spotAngle"
//   ParticleSystem   "duration", "loop", "playOnAwake" (true: playing once built), "emission"
//   Camera           "enabled", "fieldOfView", "nearClipPlane", "farClipPlane", "depth",
//                    "rect" ([x,y,w,h]), "aspect", "cullingMask" (layer names; "Everything")
#include <array>
#include <string>
#include <utility>

#include "engine/core/layers.h"
#include "engine/render/render.h"
#include "engine/core/scene_file.h"

namespace eng {

namespace {

// The component must already sit on an object in a world, because the factories below reach the
// assets through it.
Render& renderOf(SceneObject& o) { return o.world().service<Render>(); }

// Reads a colour, giving the fallback when the field is absent. Three numbers mean an opaque
// colour: [1, 0.5, 0] becomes (1, 0.5, 0, 1). The components are not clamped or checked for range,
// only their count is.
Color readColor(const FieldReader& f, std::string_view field, Color fallback) {
  if (!f.has(field)) return fallback;
  const std::vector<float> v = f.numbers(field);
  if (v.size() != 3 && v.size() != 4) f.fail(field, "must hold 3 or 4 numbers (r, g, b[, a])");
  return {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
}

// Maps a name in the file to its enum value by exact, case-sensitive match. The accepted names are
// gathered while searching, so a miss can list them: for the shadows field the error ends in
// 'None', 'Hard', 'Soft'. Nothing is returned after the failure, so this relies on fail() not
// coming back.
template <class E, size_t N>
E readEnum(const FieldReader& f, std::string_view field, const std::array<std::pair<std::string_view, E>, N>& names,
           E fallback) {
  if (!f.has(field)) return fallback;
  const std::string s = f.string(field);
  std::string all;
  for (const auto& [name, value] : names) {
    if (name == s) return value;
    all += (all.empty() ? "'" : ", '") + std::string(name) + "'";
  }
  f.fail(field, "must be one of " + all);
}

// An absent field gives null, which the mesh factories pass straight to the setter; a name that is
// present must resolve. The silent findMesh is used because fail() already reports the unknown
// name together with its field.
MeshPtr readMesh(const FieldReader& f, Render& render) {
  if (!f.has("mesh")) return nullptr;
  const std::string name = f.string("mesh");
  MeshPtr m = render.findMesh(name);
  if (!m) f.fail("mesh", "names no mesh of the render assets: '" + name + "'");
  return m;
}

// Applies the fields shared by all renderer types; every renderer factory ends with it. Without
// "materials" the renderer keeps the materials it has, while an empty list replaces them with
// none.
void readRendererCommon(Renderer& r, const FieldReader& f) {
  Render& render = renderOf(r.object());
  r.setEnabled(f.boolean("enabled", true));
  if (!f.has("materials")) return;
  // The list is completed before it is handed over, so an unknown name never leaves the renderer
  // with half of its slots filled. Slot order is file order, and a repeated name fills several
  // slots with the same shared material.
  std::vector<MaterialPtr> list;
  for (const std::string& name : f.strings("materials")) {
    MaterialPtr m = render.findMaterial(name);
    if (!m) f.fail("materials", "names no material of the render assets: '" + name + "'");
    list.push_back(std::move(m));
  }
  r.setSharedMaterials(std::move(list));
}

// Zero is accepted. The check also covers the fallback, so callers must pass one that is not
// negative.
float nonNegative(const FieldReader& f, std::string_view field, float fallback) {
  const float v = f.number(field, fallback);
  if (v < 0.0f) f.fail(field, "must not be negative");
  return v;
}

// The names in these tables are the scene-file spelling, so renaming one breaks existing scenes.
// The array size is written out and has to grow with a new entry, or the table will not compile.
constexpr std::array<std::pair<std::string_view, SkinQuality>, 4> kQualities{{
    {"Auto", SkinQuality::Auto}, {"Bone1", SkinQuality::Bone1}, {"Bone2", SkinQuality::Bone2},
    {"Bone4", SkinQuality::Bone4}}};
constexpr std::array<std::pair<std::string_view, LightType>, 3> kLightTypes{{
    {"Directional", LightType::Directional}, {"Point", LightType::Point}, {"Spot", LightType::Spot}}};
constexpr std::array<std::pair<std::string_view, LightShadows>, 3> kShadows{{
    {"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}}};
constexpr std::array<std::pair<std::string_view, TextAnchor>, 9> kAnchors{{
    {"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight}}};

}  // namespace

void registerRenderComponents() {
  registerComponent<MeshRenderer>("MeshRenderer", [](MeshRenderer& r, const FieldReader& f) {
    r.setMesh(readMesh(f, renderOf(r.object())));
    readRendererCommon(r, f);
  });
  registerComponent<SkinnedMeshRenderer>("SkinnedMeshRenderer", [](SkinnedMeshRenderer& r, const FieldReader& f) {
    r.setSharedMesh(readMesh(f, renderOf(r.object())));
    r.setQuality(readEnum(f, "quality", kQualities, SkinQuality::Auto));
    // Bones keep the order of the file.
    std::vector<Ref<SceneObject>> bones;
    for (SceneObject* b : f.objects("bones")) bones.emplace_back(b);
    r.setBones(std::move(bones));
    r.setRootBone(f.optionalObject("rootBone"));
    // Either field alone is enough to set the bounds; the other takes its default. With only
    // "boundsSize" [2, 2, 2] the box is centred on the origin, and with only "boundsCenter" it is
    // a unit cube. With neither, the component's own bounds stay untouched.
    if (f.has("boundsCenter") || f.has("boundsSize")) {
      const Vec3 size = f.vec3("boundsSize", Vec3(1.0f));
      if (size.x < 0 || size.y < 0 || size.z < 0) f.fail("boundsSize", "must not be negative");
      r.setLocalBounds({f.vec3("boundsCenter", Vec3(0.0f)), size});
    }
    readRendererCommon(r, f);
  });
  registerComponent<SpriteRenderer>("SpriteRenderer", [](SpriteRenderer& r, const FieldReader& f) {
    if (f.has("sprite")) {
      const std::string name = f.string("sprite");
      SpritePtr s = renderOf(r.object()).findSprite(name);
      if (!s) f.fail("sprite", "names no sprite of the render assets: '" + name + "'");
      r.setSprite(std::move(s));
    }
    r.setColor(readColor(f, "color", kWhite));
    r.setFlipX(f.boolean("flipX", false));
    r.setFlipY(f.boolean("flipY", false));
    readRendererCommon(r, f);
  });
  registerComponent<LineRenderer>("LineRenderer", [](LineRenderer& r, const FieldReader& f) {
    const std::vector<float> flat = f.numbers("positions");
    // Checked before the loop, which reads three numbers at a time: with 7 numbers the last round
    // would start at index 6 and read indices 7 and 8, past the end. Six numbers give two points,
    // none give an empty line.
    if (flat.size() % 3 != 0) f.fail("positions", "must hold x, y, z triples");
    std::vector<Vec3> points;
    for (size_t i = 0; i < flat.size(); i += 3) points.emplace_back(flat[i], flat[i + 1], flat[i + 2]);
    r.setPositions(std::move(points));
    r.setStartWidth(nonNegative(f, "startWidth", 1.0f));
    r.setEndWidth(nonNegative(f, "endWidth", 1.0f));
    r.setStartColor(readColor(f, "startColor", kWhite));
    r.setEndColor(readColor(f, "endColor", kWhite));
    r.setUseWorldSpace(f.boolean("useWorldSpace", true));
    readRendererCommon(r, f);
  });
  registerComponent<TrailRenderer>("TrailRenderer", [](TrailRenderer& r, const FieldReader& f) {
    r.setTime(nonNegative(f, "time", 5.0f));
    r.setStartWidth(nonNegative(f, "startWidth", 1.0f));
    r.setEndWidth(nonNegative(f, "endWidth", 1.0f));
    r.setEmitting(f.boolean("emitting", true));
    readRendererCommon(r, f);
  });
  registerComponent<TextMesh>("TextMesh", [](TextMesh& t, const FieldReader& f) {
    t.setText(f.string("text", ""));
    t.setColor(readColor(f, "color", kWhite));
    const int size = f.integer("fontSize", 0);
    if (size < 0) f.fail("fontSize", "must not be negative (0: the font's own size)");
    t.setFontSize(size);
    t.setCharacterSize(nonNegative(f, "characterSize", 1.0f));
    t.setAnchor(readEnum(f, "anchor", kAnchors, TextAnchor::UpperLeft));
    readRendererCommon(t, f);
  });
  registerComponent<Light>("Light", [](Light& l, const FieldReader& f) {
    l.setEnabled(f.boolean("enabled", true));
    l.setType(readEnum(f, "lightType", kLightTypes, LightType::Point));
    l.setIntensity(nonNegative(f, "intensity", 1.0f));
    l.setBounceIntensity(nonNegative(f, "bounceIntensity", 1.0f));
    l.setColor(readColor(f, "color", kWhite));
    l.setShadows(readEnum(f, "shadows", kShadows, LightShadows::None));
    l.setRange(nonNegative(f, "range", 10.0f));
    l.setSpotAngle(nonNegative(f, "spotAngle", 30.0f));
  });
  registerComponent<ParticleSystem>("ParticleSystem", [](ParticleSystem& p, const FieldReader& f) {
    const float duration = f.number("duration", 5.0f);
    // Exactly 0.05 is accepted; anything shorter stops here before the system is touched.
    if (duration < 0.05f) f.fail("duration", "must be at least 0.05 s");
    p.setDuration(duration);
    p.setLoop(f.boolean("loop", true));
    p.setEmissionEnabled(f.boolean("emission", true));
    // Played last, so that the system starts with its duration, loop and emission already set.
    if (f.boolean("playOnAwake", true)) p.play();
  });
  registerComponent<Camera>("Camera", [](Camera& c, const FieldReader& f) {
    c.setEnabled(f.boolean("enabled", true));
    const float fov = f.number("fieldOfView", 60.0f);
    // Both limits are excluded.
    if (fov <= 0.0f || fov >= 180.0f) f.fail("fieldOfView", "must lie between 0 and 180 degrees");
    c.setFieldOfView(fov);
    const float nearPlane = f.number("nearClipPlane", 0.3f);
    const float farPlane = f.number("farClipPlane", 1000.0f);
    if (nearPlane <= 0.0f) f.fail("nearClipPlane", "must be above 0");
    // Compared after defaults are filled in, so a scene giving only "nearClipPlane" 1000 fails
    // here against the default far plane of 1000, and the error names "farClipPlane". As the near
    // plane is already known to be above 0, the far plane is too.
    if (farPlane <= nearPlane) f.fail("farClipPlane", "must be beyond nearClipPlane");
    c.setNearClipPlane(nearPlane);
    c.setFarClipPlane(farPlane);
    c.setDepth(f.number("depth", 0.0f));
    if (f.has("rect")) {
      const std::vector<float> r = f.numbers("rect");
      // The count is tested first, so r[2] and r[3] are read only when they exist. A negative x or
      // y is allowed, and so is a size of 0, which makes an empty viewport that the visibility
      // pass skips.
      if (r.size() != 4 || r[2] < 0 || r[3] < 0) f.fail("rect", "must hold x, y, width, height (sizes not negative)");
      c.setRect({r[0], r[1], r[2], r[3]});
    }
    // There is no default to pass: without the field setAspect is not called and the camera keeps
    // its own behaviour.
    if (f.has("aspect")) {
      const float a = f.number("aspect");
      if (a <= 0.0f) f.fail("aspect", "must be above 0");
      c.setAspect(a);
    }
    if (f.has("cullingMask")) {
      // Starts empty and gains one bit per named layer: layers 0 and 5 give 1 | 32 = 33. An empty
      // list therefore leaves a mask of 0, and the camera sees no renderer, whereas an absent
      // field keeps the camera's existing mask.
      uint32_t mask = 0;
      for (const std::string& name : f.strings("cullingMask")) {
        // Handled before the layer lookup, as it stands for a whole mask and not one layer. The
        // loop goes on, so a misspelt layer after it is still reported.
        if (name == "Everything") {
          mask = kEverythingMask;
          continue;
        }
        const int layer = layerFromName(name);
        if (layer < 0) f.fail("cullingMask", "names no layer: '" + name + "'");
        // The unsigned 1 keeps the shift well defined up to layer 31.
        mask |= 1u << layer;
      }
      c.setCullingMask(mask);
    }
  });
}

}  // namespace eng
