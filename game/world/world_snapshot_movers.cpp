// Moving world objects in the snapshot's "world" member: the bus, the bicycle wheels, the cat,
// the goats, the fish and the ball, each under its object's path. Objects that share a path (the
// three goats, the fish of one kind) stand under it as an array in hierarchy order.
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/world/animals.h"
#include "game/world/traffic.h"
#include "game/world/world_snapshot.h"

namespace game {

namespace {

using Json = nlohmann::ordered_json;

Json vec(eng::Vec3 v) { return Json::array({v.x, v.y, v.z}); }

void put(Json& out, const std::string& path, Json entry) {
  auto it = out.find(path);
  if (it == out.end()) {
    out[path] = std::move(entry);
  } else if (it->is_array()) {
    it->push_back(std::move(entry));
  } else {
    Json both = Json::array({std::move(*it), std::move(entry)});
    *it = std::move(both);
  }
}

Json busEntry(const bus& b) { return Json{{"type", "bus"}, {"index", b.index}, {"speed", b.speed}, {"timer", b.timer}}; }

Json catEntry(const cat& c) {
  const eng::Renderer* r = c.mesh.get();
  const eng::Animator* a = c.anim.get();
  return Json{{"type", "cat"},
              {"isGoal", c.isGoal},
              {"goalPos", vec(c.goalPos)},
              {"index", c.index},
              {"distHome", c.distHome},
              {"distOwn", c.distOwn},
              {"giveUpTimer", c.giveUpTimer},
              {"meshEnabled", r ? Json(r->enabled()) : Json(nullptr)},
              {"Walk", a ? a->getBool("Walk") : false},
              {"Run", a ? a->getBool("Run") : false}};
}

Json fishEntry(const fish& f) {
  const eng::Rigidbody* body = f.rb.get();
  return Json{{"type", "fish"},
              {"goal", vec(f.goal)},
              {"timer", f.timer},
              {"isKinematic", body ? Json(body->isKinematic()) : Json(nullptr)}};
}

}  // namespace

void snapshotMovers(const eng::World& world, nlohmann::ordered_json& out) {
  world.forEachObject([&out](eng::SceneObject& o) {
    if (const bus* b = o.getComponent<bus>()) put(out, o.path(), busEntry(*b));
    if (const bikeTear* t = o.getComponent<bikeTear>()) put(out, o.path(), Json{{"type", "bikeTear"}, {"angle", t->angle}});
    if (const cat* c = o.getComponent<cat>()) put(out, o.path(), catEntry(*c));
    if (const Goat* g = o.getComponent<Goat>()) put(out, o.path(), Json{{"type", "Goat"}, {"goal", vec(g->goal)}});
    if (const fish* f = o.getComponent<fish>()) put(out, o.path(), fishEntry(*f));
    if (const ball* b = o.getComponent<ball>()) put(out, o.path(), Json{{"type", "ball"}, {"timer", b->timer}});
  });
}

}  // namespace game
