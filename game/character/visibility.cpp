/*
 * Keeps the drawn flag on a model's Character up to date and binds the references of LODcull. Each
 * lateUpdate overwrites the flag with the result of the state test, so a value left from the last
 * frame cannot linger, and a later draw callback can only raise it. Both go through record(),
 * which retries its lookup until a Character is found and does nothing without one.
 */
#include "game/character/visibility.h"

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"

namespace game {

Character* IsRendered::record() {
  // The record is added to the model's root after the model is built, so it may come later
  // than this component.
  if (!root) root = object().root().getComponent<Character>();
  return root.get();
}

void IsRendered::onStart() {
  root = object().root().getComponent<Character>();
  current = eng::Camera::main(world());
}

void IsRendered::lateUpdate() {
  if (Character* c = record()) c->isRendere = c->state == Character::st::toSwimmingClub;
}

void IsRendered::onWillRenderObject() {
  if (Character* c = record()) c->isRendere = true;
}

void IsRendered::registerComponent() {
  eng::registerComponent<IsRendered>("IsRendered", [](IsRendered&, const eng::FieldReader&) {});
}

void LODcull::onStart() {
  cc = object().root().getComponent<Character>();
  // With no tagged object in the world both camera and mesh stay unset; cc is looked up before
  // this and does not depend on it.
  if (eng::SceneObject* cam = world().findWithTag(IsRendered::MAIN_CAMERA_TAG_NAME)) {
    camera = cam;
    mesh = object().getComponent<eng::MeshRenderer>();
  }
}

void LODcull::registerComponent() {
  eng::registerComponent<LODcull>("LODcull", [](LODcull& l, const eng::FieldReader& f) {
    l.cullDist = f.number("cullDist", 40.0f);
  });
}

}  // namespace game
