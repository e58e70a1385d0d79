#pragma once
// The incinerator behind the school: two sliding doors and a fire chamber. Commands arrive in
// `sw` (1 close, 2 open, 3 ignite); `state` is 0 closed, 1 open, 2 burning. A fire lasts 30 s and
// checks the chamber once a second: school bags there are burnt, and whoever stands at its centre
// dies, even with the doors open. When the fire ends, the bodies left inside are gone.
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class ParticleSystem;
class SceneObject;
}  // namespace eng

namespace game {

class Character;
class Main;

class incinerator : public eng::Behaviour {
 public:
  static constexpr float doorTravel = 0.7f;
  static constexpr float snapDistance = 0.1f;
  static constexpr float burnSeconds = 30.0f;
  static constexpr float killRange = 0.8f;
  static constexpr float exitRange = 1.7f;

  eng::Ref<eng::SceneObject> doorL, doorR;
  eng::Vec3 StartL{0.0f}, StartR{0.0f}, EndL{0.0f}, EndR{0.0f};
  int sw = 0;
  int state = 0;
  eng::Ref<eng::ParticleSystem> p1, p2;
  eng::Ref<eng::SceneObject> central;
  float burnTimer = 0.0f;
  float timer = 0.0f;
  eng::Ref<Main> main;

  void onStart() override;
  void update() override;

  // {"type": "incinerator", "doorL": "doorL", "doorR": "doorR", "central": "central",
  //  "p1": "p1", "p2": "p2"}
  static void registerComponent();

 private:
  void burnCheck(Main& m);
  void fireOut();
  // Moves both doors a share of the way to their targets; true once they have snapped there.
  bool slide(eng::Vec3 toL, eng::Vec3 toR, float dt);
  long shownSeconds_ = -1;  // the seconds the message line shows, so it is written on a change
};

}  // namespace game
