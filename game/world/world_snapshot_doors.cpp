// Doors in the snapshot's "world" member: under "doors", each door by its object's path with
// its kind, its opening state and every leaf's local position and local yaw.
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/core/records.h"
#include "game/world/doors.h"
#include "game/world/world_snapshot.h"

namespace game {

namespace {

using Json = nlohmann::ordered_json;

// JSON has no NaN or infinity, so such a value is written as null.
Json number(float v) { return std::isfinite(v) ? Json(detail::floatForJson(v)) : Json(nullptr); }
Json vec(eng::Vec3 v) { return Json::array({number(v.x), number(v.y), number(v.z)}); }

// A door whose leaf is unset or gone still gets the key, with null as its value, so a reader can
// tell a lost leaf from a kind of door that has no such key.
Json leaf(const eng::Ref<eng::SceneObject>& r) {
  const eng::SceneObject* o = r.get();
  if (!o) return nullptr;
  return Json{{"path", o->path()}, {"localPosition", vec(o->localPosition())}, {"localYaw", number(o->localEulerAngles().y)}};
}

// Takes the common base, so DoorOpen2 and DoorOpen3 write the same four keys in the same order,
// between their kind and their leaves.
void hinged(Json& e, const HingedDoor& d) {
  e["openFlag"] = d.openFlag;
  e["timer"] = number(d.timer);
  e["openAngle"] = number(d.openAngle);
  e["closeAngle"] = number(d.closeAngle);
}

}  // namespace

void snapshotDoors(const eng::World& world, nlohmann::ordered_json& out) {
  // Starts as an object and not as null, so a world without doors still gives "doors": {}. Entries
  // are keyed by path, so doors need distinct paths to keep one each.
  Json doors = Json::object();
  world.forEachObject([&doors](eng::SceneObject& o) {
    if (const DoorOpen* d = o.getComponent<DoorOpen>()) {
      Json e{{"kind", "DoorOpen"}, {"closeOK", d->closeOK}, {"oldPosL", vec(d->oldPosL)}, {"oldPosR", vec(d->oldPosR)}};
      e["doorL"] = leaf(d->doorL);
      e["doorR"] = leaf(d->doorR);
      doors[o.path()] = std::move(e);
    } else if (const DoorOpen2* d2 = o.getComponent<DoorOpen2>()) {
      Json e{{"kind", "DoorOpen2"}};
      hinged(e, *d2);
      e["door"] = leaf(d2->door);
      doors[o.path()] = std::move(e);
    } else if (const DoorOpen3* d3 = o.getComponent<DoorOpen3>()) {
      Json e{{"kind", "DoorOpen3"}};
      hinged(e, *d3);
      e["doorL"] = leaf(d3->doorL);
      e["doorR"] = leaf(d3->doorR);
      doors[o.path()] = std::move(e);
    }
  });
  out["doors"] = std::move(doors);
}

}  // namespace game
