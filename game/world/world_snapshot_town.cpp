// The town and the stone fence in the snapshot's "world" member; the snow cover itself is on
// the manager's snowMaterials ("main").
#include "game/world/world_snapshot.h"

#include <string>
#include <string_view>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/world/auto_city.h"

namespace game {

namespace {

// A copy of `resource` keeps its root's name, the path's last segment, with "(Clone)".
bool isCopyOf(std::string_view name, std::string_view resource) {
  if (resource.empty()) return false;
  const size_t slash = resource.rfind('/');
  const std::string_view root = slash == std::string_view::npos ? resource : resource.substr(slash + 1);
  constexpr std::string_view kClone = "(Clone)";
  return name.size() == root.size() + kClone.size() && name.starts_with(root) && name.ends_with(kClone);
}

template <class Slots>
bool isCopyOfAny(std::string_view name, const Slots& slots) {
  for (const auto& r : slots)
    if (isCopyOf(name, r)) return true;
  return false;
}

void writeTown(const AutoCity& a, nlohmann::ordered_json& out) {
  int roads = 0, houses = 0, buildings = 0;
  if (const eng::SceneObject* pa = a.pa.get()) {
    const AutoCity::Resource* pieces[] = {&a.road30, &a.road60, &a.road90, &a.crossT, &a.crossX};
    for (const eng::SceneObject* child : pa->children()) {
      const std::string& n = child->name();
      bool road = false;
      for (const AutoCity::Resource* p : pieces) road = road || isCopyOf(n, *p);
      if (road)
        ++roads;
      else if (isCopyOfAny(n, a.house) || isCopyOfAny(n, a.house3))
        ++houses;
      else if (isCopyOfAny(n, a.building))
        ++buildings;
    }
  }
  nlohmann::ordered_json t;
  t["kind"] = "AutoCity";
  t["topx"] = a.topx;
  t["topy"] = a.topy;
  t["built"] = a.built();
  t["pa"] = a.pa ? nlohmann::ordered_json(a.pa->path()) : nlohmann::ordered_json(nullptr);
  t["roads"] = roads;
  t["houses"] = houses;
  t["buildings"] = buildings;
  out[a.object().path()] = std::move(t);
}

}  // namespace

void snapshotTownAndSnow(const eng::World& world, nlohmann::ordered_json& out) {
  world.forEachObject([&out](const eng::SceneObject& o) {
    if (const AutoCity* a = o.getComponent<AutoCity>()) writeTown(*a, out);
  });
  // The fence stands only once setFence has run.
  if (const eng::SceneObject* fence = world.find("/Fence2")) {
    int sections = 0;
    for (const eng::SceneObject* child : fence->children()) sections += child->name() == "StoneFence_Wall_LOD2";
    out[fence->path()] = {{"kind", "Fence"}, {"sections", sections}};
  }
}

}  // namespace game
