#pragma once
// Small helpers the per-frame update and its neighbouring services share: the timer rule, the
// manager a character answers to, and switches that act only on a change.
#include "engine/core/behaviour.h"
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

// Switches a behaviour or renderer only when it is present and not already as wanted.
inline void switchTo(eng::Behaviour* b, bool on) {
  if (b && b->enabled() != on) b->setEnabled(on);
}
inline void switchTo(eng::Renderer* r, bool on) {
  if (r && r->enabled() != on) r->setEnabled(on);
}
inline void switchOff(eng::Behaviour* b) { switchTo(b, false); }
inline void switchOff(eng::Renderer* r) { switchTo(r, false); }

}  // namespace game::frame
