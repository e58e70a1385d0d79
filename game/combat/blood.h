#pragma once
// A blood pool on the floor (the resource "Blood"). Placed, it shifts a little and grows for
// 4 to 7 s, slower and slower, drifting; it dries away after 300 s, or at once when a broom
// mops it.
#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace game {

class Blood : public eng::Behaviour {
 public:
  float timer2 = 300.0f;  // s left to live
  float timer = 0.0f;     // s left to grow; drawn when placed
  float speed = 2.0f;     // growth speed
  eng::Vec3 vec{0.0f};    // drift, m/s

  Blood() { receiveContactsOf<Blood>(); }

  void onStart() override;
  void update() override;
  void onTriggerEnter(eng::Collider& other) override;

  // Makes "Blood" known to scene files: {"type": "Blood"}.
  static void registerComponent();
};

}  // namespace game
