#pragma once
// The traffic side of the world: the bus on its loop along the south road, the bicycle's spinning
// wheel and pedals, and the loose props the scooter and the buggy knock flying. Nothing in the
// game calls them; the scene places them.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class Rigidbody;
class SceneObject;
}  // namespace eng

namespace game {

// Drives its object round the way points in order and stops at way point 1 (the bus stop) once a
// lap. The player rides it on the child "seat" (player control).
class bus : public eng::Behaviour {
 public:
  static constexpr float accel = 5.0f;        // m/s² up and down
  static constexpr float cruise = 6.0f;       // m/s
  static constexpr float approach = 2.0f;     // m/s: the least speed near a way point
  static constexpr float brakeRange = 4.0f;   // m
  static constexpr float arrival = 0.5f;      // m
  static constexpr float stopTime = 5.0f;     // s at the stop
  static constexpr float turnRate = 3.0f;     // blend factor per second
  static constexpr int stopIndex = 1;

  std::vector<eng::Ref<eng::SceneObject>> way;
  int index = 0;
  float timer = stopTime;
  float speed = 0.0f;

  void onStart() override;
  void update() override;

  // {"type": "bus", "way": ["/BusWay/Way0", ...], "index": 0, "speed": 0, "timer": 5}
  static void registerComponent();

 private:
  bool inert_ = false;
};

// Turns the front wheel and the pedal crank a little more every frame.
class bikeTear : public eng::Behaviour {
 public:
  static constexpr float spinUp = 0.3f;  // degrees per frame gained each second

  eng::Ref<eng::SceneObject> zenrin, pedal, handle;
  float angle = 0.0f;

  void onStart() override;
  void update() override;

  // {"type": "bikeTear"}
  static void registerComponent();
};

// A loose prop: the scooter or the buggy running into its trigger sends it flying. It sits on the
// prop's trigger, on the prop itself or on a child of it, and pushes the body the trigger moves with.
class getAttacked : public eng::Behaviour {
 public:
  static constexpr float scooterImpulse = 150.0f;  // N·s
  static constexpr float buggyImpulse = 200.0f;

  eng::Ref<eng::Rigidbody> rb;

  getAttacked() { receiveContactsOf<getAttacked>(); }
  void onStart() override;
  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;

  // {"type": "getAttacked"}
  static void registerComponent();

 private:
  // A vehicle touching with several colliders pushes once: its colliders inside, by vehicle.
  struct Touch {
    eng::Ref<eng::SceneObject> vehicle;
    int colliders;
  };
  std::vector<Touch> touching_;
};

}  // namespace game
