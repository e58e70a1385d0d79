#pragma once
// The hook wire, placed in a scene by whoever throws it (nothing in the game creates one): it
// flies along `fw` at 15 m/s, hooks the first chair (a collider named "chair") or the first
// object whose root is named "f02_h" that it touches, and reels it back toward the player's hips
// at d × 5 m/s (fast from afar, slow near, stopping 1 m short). Touching the body of any of the
// five player models while reeling, it lets the object fall and goes. A wire that hooks nothing
// goes after 60 s of flight.
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class Collider;
class SceneObject;
}  // namespace eng

namespace game {

class Wire : public eng::Behaviour {
 public:
  static constexpr float kFlightMps = 15.0f;
  static constexpr float kReelPerS = 5.0f;     // reel speed per metre of distance to the hips
  static constexpr float kReelStopM = 1.0f;    // the pull ends this near the hips
  static constexpr float kFlightLimitS = 60.0f;

  eng::Vec3 fw{0.0f, 0.0f, 1.0f};  // flight direction, set by whoever places the wire
  int owner = -1;
  float timer = 0.0f;               // seconds flown without a catch
  eng::Ref<eng::SceneObject> ps;
  bool firstFlag = true;            // nothing hooked yet
  eng::Ref<eng::SceneObject> target;  // the hooked object, a child of the wire while reeled
  bool rev = false;                 // reeling back

  Wire() { receiveContactsOf<Wire>(); }
  void onStart() override;
  void update() override;
  void onTriggerEnter(eng::Collider& other) override;

  // {"type": "Wire", "fw": [0, 0, 1], "owner": 2}
  static void registerComponent();

 private:
  void hook(eng::SceneObject& o);
  void release();
};

}  // namespace game
