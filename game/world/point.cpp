#include "game/world/point.h"

#include <glm/geometric.hpp>

#include "engine/render/camera.h"
#include "engine/core/random.h"
#include "engine/render/renderer.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace game {

void point::onStart() {
  eng::Random& rng = world().random();
  const float dx = rng.range(-0.1f, 0.1f);
  const float dy = rng.range(-0.1f, 0.1f);
  const float dz = rng.range(-0.1f, 0.1f);
  object().translate(eng::Vec3(dx, dy, dz));
  timer = 3.0f;
  if (eng::Camera* cam = eng::Camera::main(world())) mainCameraTransform = &cam->object();
  if (eng::TextMesh* t = object().getComponent<eng::TextMesh>()) {
    t->setText(text);
    t->setColor(col);
  }
}

void point::update() {
  const float dt = world().time().deltaTime();
  eng::SceneObject& self = object();
  self.translate(eng::kUp * (0.15f * dt));
  if (const eng::SceneObject* cam = mainCameraTransform.get()) {
    const eng::Vec3 away = self.position() - cam->position();
    // A text sitting exactly on the camera has no direction to face; it keeps its turn.
    if (glm::dot(away, away) > 1e-12f) self.setRotation(eng::lookRotation(away));
  }
  if (timer > 0.0f) {
    timer -= dt;
  } else if (!destroyAsked_) {
    // The first request decides the moment; asking again every frame would only queue more.
    destroyAsked_ = true;
    world().destroy(&self, 0.3f);
  }
}

void point::registerComponent() {
  eng::registerComponent<point>("point", [](point&, const eng::FieldReader&) {});
}

}  // namespace game
