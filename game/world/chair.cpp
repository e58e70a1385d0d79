/*
 * Records who holds a seat and switches its rigid body to match; the number is stored even when
 * the chair has no body to switch.
 */
#include "game/world/chair.h"

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigidbody.h"

namespace game {

void chair::hold(int no) {
  reserveNo = no;
  eng::Rigidbody* body = object().getComponent<eng::Rigidbody>();
  if (!body) return;
  if (no >= 0) body->setKinematic(true);
  else if (!object().parent()) body->setKinematic(false);
}

void chair::registerComponent() {
  eng::registerComponent<chair>("chair", [](chair& c, const eng::FieldReader&) { c.reserveNo = -1; });
}

}  // namespace game
