// navtest (a path drawn as a line with markers) and atlas (four textures packed into one, the
// meshes remapped onto it).
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/navigation/nav_agent.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "game/testscenes/developer_behaviours.h"
#include "game/testscenes/scene_fields.h"

namespace testscenes {

namespace {

// Only the drawn line is lifted by this; the markers are set on the bare corners.
constexpr float kLineRaise = 0.5f;  // metres above the corners
constexpr float kLineWidth = 0.1f;
constexpr float kAtlasWait = 3.0f;  // seconds before the packing
// navtest::update puts these on the first corners in this order, and its loop bound of 3 is
// written out there, so a change to this list needs a change there too.
constexpr const char* kMarkers[] = {"NAV1", "NAV2", "NAV3"};
const eng::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
const eng::Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};

// Both branches build a JSON value explicitly because the conditional operator needs one common
// type; an unset texture becomes null.
nlohmann::ordered_json textureName(const eng::TexturePtr& t) {
  return t ? nlohmann::ordered_json(t->name()) : nlohmann::ordered_json(nullptr);
}

// Writes one entry per reference and a null for a renderer that is gone, so an entry's index still
// matches its place in the group.
nlohmann::ordered_json meshGroup(const std::vector<eng::Ref<eng::SkinnedMeshRenderer>>& group) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& r : group) {
    const eng::SkinnedMeshRenderer* m = r.get();
    if (!m) {
      out.push_back(nullptr);
      continue;
    }
    nlohmann::ordered_json e = nlohmann::ordered_json::object();
    e["path"] = m->object().path();
    e["mesh"] = m->sharedMesh() ? nlohmann::ordered_json(m->sharedMesh()->name) : nlohmann::ordered_json(nullptr);
    e["material"] =
        m->sharedMaterial() ? nlohmann::ordered_json(m->sharedMaterial()->name()) : nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json uv = nlohmann::ordered_json::array();
    // The UVs come from the mesh shown at the moment of the snapshot, so after the packing they
    // are the remapped ones. Without a mesh the array stays empty.
    if (m->sharedMesh())
      for (eng::Vec2 p : m->sharedMesh()->uv) uv.push_back(fields::vector(p));
    e["uv"] = std::move(uv);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

// ---- navtest ----------------------------------------------------------------------------------

void navtest::onStart() {
  LR = object().getComponent<eng::LineRenderer>();
  agent = object().getComponent<eng::NavMeshAgent>();
  // From here on the path holds a value with no corners, so writeFields gives an empty path
  // instead of null even before the first button press.
  path = eng::NavPath{};
  if (eng::LineRenderer* line = LR.get()) {
    line->setEnabled(true);
    line->setStartWidth(kLineWidth);
    line->setEndWidth(kLineWidth);
  } else {
    eng::logWarning("navtest on '%s': no LineRenderer on its object; no line is drawn", object().path().c_str());
  }
  // The agent is told to leave the object's position alone; update takes that position as the
  // start of each path.
  if (eng::NavMeshAgent* a = agent.get())
    a->setUpdatePosition(false);
  else
    eng::logWarning("navtest on '%s': no NavMeshAgent on its object", object().path().c_str());
}

void navtest::update() {
  eng::World& w = world();
  if (!w.service<eng::Input>().getButtonDown("joystick button 0")) return;
  // GOAL is looked up on each press, so a goal that has moved since the last press gives a new
  // path.
  const eng::SceneObject* goal = w.find("GOAL");
  if (!goal) {
    // std::exchange sets the flag and returns its old value, so the warning comes once however
    // often the button is pressed.
    if (!std::exchange(warnedGoal_, true))
      eng::logWarning("navtest on '%s': no object 'GOAL'; no path is drawn", object().path().c_str());
    return;
  }
  path = w.service<eng::Navigation>().findPath(object().position(), goal->position(), eng::kNavAllAreas);
  length = static_cast<int>(path->corners.size());
  // LineRender reads the stored path, so the path has to be assigned first.
  LineRender();
  // Stops at the shorter of the two lists. With 2 corners NAV1 and NAV2 move and NAV3 keeps its
  // earlier place.
  for (int i = 0; i < 3 && i < length; ++i) {
    if (eng::SceneObject* marker = w.find(kMarkers[i]))
      marker->setPosition(path->corners[static_cast<size_t>(i)]);
    else
      eng::logWarningOnce(std::string("navtest.marker.") + kMarkers[i], "navtest on '%s': no object '%s'",
                          object().path().c_str(), kMarkers[i]);
  }
}

// Redraws the line from the stored path. Without a LineRenderer it does nothing, and update still
// moves the markers.
void navtest::LineRender() {
  eng::LineRenderer* line = LR.get();
  if (!line || !path) return;
  const int n = static_cast<int>(path->corners.size());
  // The count is set before the points so that each index written below exists; a path without
  // corners empties the line.
  line->setPositionCount(n);
  for (int i = 0; i < n; ++i) line->setPosition(i, path->corners[static_cast<size_t>(i)] + eng::kUp * kLineRaise);
  line->setStartColor(kRed);
  line->setEndColor(kBlue);
}

void navtest::writeFields(nlohmann::ordered_json& f) const {
  f["LR"] = fields::lineRenderer(LR.get());
  f["agent"] = fields::pathOf(agent);
  // The path is null only until onStart has run.
  if (path) {
    nlohmann::ordered_json corners = nlohmann::ordered_json::array();
    for (eng::Vec3 c : path->corners) corners.push_back(fields::vector(c));
    f["path"] = nlohmann::ordered_json{{"status", eng::toString(path->status)}, {"corners", std::move(corners)}};
  } else {
    f["path"] = nullptr;
  }
  f["length"] = length;
}

// ---- atlas ------------------------------------------------------------------------------------

void atlas::onStart() { start(pack(), "atlas"); }

// Runs as a routine: the texture is made at once, and the rest follows after the wait. The
// sources, their names, Rects and the mesh groups share one order (face, hair, skin, cloth), so
// index i means the same part in all of them.
eng::Routine atlas::pack() {
  // The object's path is part of the name because the material refers to its texture by name, and
  // atlases on different objects must not share one.
  AtlasTex = std::make_shared<eng::Texture2D>(object().path() + ":AtlasTex", kSize, kSize);
  co_await eng::seconds(kAtlasWait);
  const std::array<const eng::TexturePtr*, 4> sources = {&FaceTex, &HairTex, &SkinTex, &ClothTex};
  static constexpr const char* kNames[] = {"FaceTex", "HairTex", "SkinTex", "ClothTex"};
  std::vector<const eng::Texture2D*> list;
  for (size_t i = 0; i < sources.size(); ++i) {
    // A missing texture is still pushed as null; skipping it would shift the later rectangles onto
    // the wrong groups.
    list.push_back(sources[i]->get());
    if (!*sources[i])
      eng::logWarning("atlas on '%s': no %s; its meshes keep their own", object().path().c_str(), kNames[i]);
  }
  const std::vector<std::optional<eng::TextureRect>> rects = AtlasTex->pack(list, kPadding);
  for (size_t i = 0; i < Rects.size(); ++i) Rects[i] = rects[i];
  eng::MaterialPtr material = AtlasMaterial;
  // Rects is already filled here, so the snapshot shows the packing even when no mesh is changed.
  if (!material) {
    eng::logWarning("atlas on '%s': no AtlasMaterial; the meshes keep their own", object().path().c_str());
    co_return;
  }
  // Registered before the material is given the name, so that the name has a texture behind it.
  world().service<eng::Render>().addTexture(AtlasTex);
  material->setMainTexture(AtlasTex->name());
  const std::array<const std::vector<eng::Ref<eng::SkinnedMeshRenderer>>*, 4> groups = {&FaceMeshs, &HairMeshs,
                                                                                       &SkinMeshs, &ClothMeshs};
  for (size_t i = 0; i < groups.size(); ++i)
    if (Rects[i]) ApplyUVAndMaterial(*groups[i], *Rects[i], material);
}

// Gives each renderer its own remapped mesh and the common material. A renderer should be listed
// only once over all groups, since a second pass would scale UVs that are already remapped.
void atlas::ApplyUVAndMaterial(const std::vector<eng::Ref<eng::SkinnedMeshRenderer>>& meshs,
                               const eng::TextureRect& rect, const eng::MaterialPtr& atlasMaterial) {
  for (const eng::Ref<eng::SkinnedMeshRenderer>& ref : meshs) {
    eng::SkinnedMeshRenderer* r = ref.get();
    if (!r) continue;
    const eng::MeshPtr& source = r->sharedMesh();
    if (!source) {
      eng::logWarning("atlas on '%s': '%s' shows no mesh; left out", object().path().c_str(), r->object().path().c_str());
      continue;
    }
    // The mesh may be shared with other renderers, so the UVs are changed in a copy.
    eng::Mesh copy = *source;
    copy.name += "(Clone)";
    // Scales, then shifts: with a rectangle at x 0.5, y 0, width 0.5 and height 0.25, the UV (0.5,
    // 1) becomes (0.75, 0.25). UVs from 0 to 1 stay inside the rectangle.
    for (eng::Vec2& uv : copy.uv) uv = eng::Vec2(uv.x * rect.width + rect.x, uv.y * rect.height + rect.y);
    r->setSharedMesh(std::make_shared<const eng::Mesh>(std::move(copy)));
    r->setMaterial(atlasMaterial);
  }
}

void atlas::writeFields(nlohmann::ordered_json& f) const {
  f["FaceTex"] = textureName(FaceTex);
  f["HairTex"] = textureName(HairTex);
  f["SkinTex"] = textureName(SkinTex);
  f["ClothTex"] = textureName(ClothTex);
  f["AtlasMaterial"] = AtlasMaterial ? nlohmann::ordered_json{{"name", AtlasMaterial->name()},
                                                              {"mainTexture", AtlasMaterial->mainTexture()}}
                                     : nlohmann::ordered_json(nullptr);
  f["FaceMeshs"] = meshGroup(FaceMeshs);
  f["HairMeshs"] = meshGroup(HairMeshs);
  f["SkinMeshs"] = meshGroup(SkinMeshs);
  f["ClothMeshs"] = meshGroup(ClothMeshs);
  f["AtlasTex"] = AtlasTex ? nlohmann::ordered_json{{"name", AtlasTex->name()},
                                                    {"width", AtlasTex->width()},
                                                    {"height", AtlasTex->height()}}
                           : nlohmann::ordered_json(nullptr);
  nlohmann::ordered_json rects = nlohmann::ordered_json::array();
  // A part without a rectangle is written as null, which keeps the four positions fixed.
  for (const auto& r : Rects)
    rects.push_back(r ? nlohmann::ordered_json::array({fields::number(r->x), fields::number(r->y),
                                                       fields::number(r->width), fields::number(r->height)})
                      : nlohmann::ordered_json(nullptr));
  f["Rects"] = std::move(rects);
}

}  // namespace testscenes
