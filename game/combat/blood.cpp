/*
 * Start-up draws a pool's drift, growing time, offset and first size; each frame then runs two
 * countdowns, the short one gating growth and drift, the long one ending in removal.
 */
#include "game/combat/blood.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace game {

namespace {

constexpr float kShiftM = 0.2f;
// Tiny: 0.001 m/s per axis, so even 7 s of drift moves a pool at most 7 mm along x or z.
constexpr float kDriftMps = 0.1f * 0.01f;
constexpr float kGrowMinS = 4.0f, kGrowMaxS = 7.0f;
constexpr float kSlowDownPerS = 0.1f, kSlowest = 0.2f;
constexpr float kGrowthPerS = 0.1f;

}  // namespace

void Blood::onStart() {
  eng::Random& r = world().random();
  // Draw order is fixed so the same seed lays the same pools.
  const float vx = r.range(-kDriftMps, kDriftMps);
  // Each draw has its own statement because C++ leaves the evaluation order of function arguments
  // open.
  const float vz = r.range(-kDriftMps, kDriftMps);
  vec = eng::Vec3(vx, 0.0f, vz);
  timer = r.range(kGrowMinS, kGrowMaxS);
  const float dx = r.range(-kShiftM, kShiftM);
  const float dz = r.range(-kShiftM, kShiftM);
  eng::SceneObject& o = object();
  o.setPosition(o.position() + eng::Vec3(dx, 0.0f, dz));
  o.setLocalScale(eng::Vec3(0.03f, 0.001f, r.range(0.02f, 0.04f)));
}

void Blood::update() {
  if (timer2 < 0.0f) {
    world().destroy(&object());
    return;
  }
  const float dt = world().time().deltaTime();
  // Must run before the early return below, or a pool that has stopped growing would never expire.
  timer2 -= dt;
  if (timer >= 0.0f) timer -= dt;
  if (timer <= 0.0f) return;
  speed = std::max(kSlowest, speed - kSlowDownPerS * dt);
  eng::SceneObject& o = object();
  // The height stays at 0.001. From speed 2, 4 s add about 0.1 * (8 - 0.8) = 0.72 to x and z.
  o.setLocalScale(o.localScale() + eng::Vec3(kGrowthPerS, 0.0f, kGrowthPerS) * (dt * speed));
  o.setPosition(o.position() + vec * dt);
}

void Blood::onTriggerEnter(eng::Collider& other) {
  if (other.object().name() == "Broom") world().destroy(&object());
}

void Blood::registerComponent() {
  eng::registerComponent<Blood>("Blood", [](Blood& b, const eng::FieldReader&) { b.timer2 = 300.0f; });
}

}  // namespace game
