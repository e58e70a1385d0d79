/*
 * Moves the wire through two phases told apart by rev: straight flight until a contact hooks
 * something, then a reel toward the player that ends on touching a player model. Contacts drive
 * the changes of phase, and update only moves the wire and ends a flight that caught nothing.
 */
#include "game/combat/hook_wire.h"

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/combat/projectiles.h"
#include "game/core/main.h"

namespace game {

void Wire::onStart() {
  rev = false;
  firstFlag = true;
}

void Wire::update() {
  const float dt = world().time().deltaTime();
  eng::SceneObject& self = object();
  if (!rev) {
    self.setPosition(self.position() + fw * dt * kFlightMps);
    timer += dt;
    if (timer >= kFlightLimitS) {
      // Disabled at once, so a contact that still arrives before the removal is ignored by
      // onTriggerEnter.
      setEnabled(false);
      world().destroy(&self);
    }
    return;
  }
  const Character* player = Main::character(Main::playerNo);
  const eng::SceneObject* hips = player ? player->playerHipmaster.get() : nullptr;
  if (!hips) return;
  const eng::Vec3 to = hips->position() - self.position();
  const float d = glm::length(to);
  // At 4 m and a 0.02 s frame the step is 4 * 0.02 * 5 = 0.4 m. The distance test also keeps the
  // division away from zero.
  if (d > kReelStopM) self.setPosition(self.position() + to / d * dt * d * kReelPerS);
}

void Wire::onTriggerEnter(eng::Collider& other) {
  if (!enabled()) return;
  eng::SceneObject& c = other.object();
  eng::SceneObject& root = c.root();
  if (isPlayerRoot(root.name())) {
    if (!rev) return;
    // Must come before the destroy, because the hooked object is still a child of the wire.
    release();
    setEnabled(false);
    world().destroy(&object());
    return;
  }
  if (!firstFlag) return;
  if (c.name() == "chair") {
    // A chair is hooked by the collider's own object, the other kind by its whole root.
    hook(c);
  } else if (root.name() == "f02_h") {
    hook(root);
  }
}

void Wire::hook(eng::SceneObject& o) {
  firstFlag = false;
  rev = true;
  target = &o;
  // Made kinematic so that physics does not move it against the wire; release undoes this.
  if (eng::Rigidbody* body = o.getComponent<eng::Rigidbody>()) body->setKinematic(true);
  o.setParent(&object(), true);
}

void Wire::release() {
  eng::SceneObject* t = target.get();
  if (!t) return;
  t->setParent(nullptr, true);
  if (eng::Rigidbody* body = t->getComponent<eng::Rigidbody>()) body->setKinematic(false);
}

void Wire::registerComponent() {
  eng::registerComponent<Wire>("Wire", [](Wire& w, const eng::FieldReader& f) {
    w.fw = f.vec3("fw", w.fw);
    w.owner = f.integer("owner", w.owner);
  });
}

}  // namespace game
