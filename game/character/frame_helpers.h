#pragma once
// Small helpers the per-frame update and its neighbouring services share: the timer rule, the
// manager a character answers to, and switches that act only on a change.
#include <cmath>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game::frame {

// A timer loses the frame time only while it is 0 or more, so it stops just below 0.
inline void countDown(float& timer, float dt) {
  if (timer >= 0.0f) timer -= dt;
}

// The manager of the character's scene, or the live one when the record has none yet.
inline Main* manager(const Character& c) {
  if (Main* m = c.main.get()) return m;
  return Main::current();
}

// A character a routine's guard may still let go of: present, and not being taken down with the
// scene (a world closing stops the routine and frees what it holds itself).
inline Character* releasable(int n) {
  const Main* m = Main::current();
  if (!m || m->object().destroyPending()) return nullptr;
  Character* c = Main::character(n);
  if (!c || c->object().destroyPending()) return nullptr;
  return c;
}

// Switches a behaviour or renderer only when it is present and not already as wanted.
inline void switchTo(eng::Behaviour* b, bool on) {
  if (b && b->enabled() != on) b->setEnabled(on);
}
inline void switchTo(eng::Renderer* r, bool on) {
  if (r && r->enabled() != on) r->setEnabled(on);
}
inline void switchTo(eng::Collider* c, bool on) {
  if (c && c->enabled() != on) c->setEnabled(on);
}
inline void switchOff(eng::Behaviour* b) { switchTo(b, false); }
inline void switchOff(eng::Renderer* r) { switchTo(r, false); }

// The stab placement: the attacker steps up to the victim, half a metre short of it and a fifth
// of a metre to its own left, along its own axes (for a knife or a syringe).
inline void stepUpToStab(Character& c, const Character& victim) {
  constexpr float kBack = 0.5f, kLeft = 0.2f;
  eng::SceneObject& self = c.object();
  self.setPosition(victim.object().position() - self.forward() * kBack - self.right() * kLeft);
}

// The heading of a direction in degrees about the vertical axis (0 along +z, 90 along +x).
inline float yawOf(eng::Vec3 d) { return glm::degrees(std::atan2(d.x, d.z)); }

// Stick turning: `o` turns about the vertical axis by `step` degrees one way or the other by the
// sign of x, not at all for 0.
inline void turnBySign(eng::SceneObject& o, float x, float step) {
  if (x > 0.0f) o.rotate(eng::kUp, step);
  else if (x < 0.0f) o.rotate(eng::kUp, -step);
}

}  // namespace game::frame
