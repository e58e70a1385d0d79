#pragma once
// A class-room desk. It belongs to the student whose chair stands at it; during the first half
// hour of a lesson, with that student at the desk, it shows its props (`ob1`, `ob2`) and the
// student's own prop (Character::ob1), and hides them otherwise.
#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace eng {
class SceneObject;
}

namespace game {

class Main;

class desk : public eng::Behaviour {
 public:
  static constexpr float interval = 2.0f;
  // The chair's seat mark puts the desk 0.5 m ahead of it (desks.cpp): the chair that far or
  // nearer, measured across the floor, owns the desk. The tolerance takes the rounding of world
  // positions far from the origin (a hundredth of a millimetre there).
  static constexpr float ownerRange = 0.5f;
  static constexpr float ownerTolerance = 0.001f;
  static constexpr float seatedRange = 0.6f;

  eng::Ref<eng::SceneObject> ob1, ob2;
  int owner = -1;
  float timer = interval;
  eng::Ref<Main> main;

  void onStart() override;
  void update() override;

  // The first student 0..47 whose chair (Main::studentChair) stands at the desk, -1 for none.
  int findOwner() const;
  // Seconds since midnight within the first half hour of a lesson (08:00, 09:00, 10:00, 11:00,
  // 13:00, 14:00, each up to but not including half past).
  static bool lessonStart(float datetime);
  // One check: shows or hides the props.
  void check();

  // {"type": "desk", "ob1": "pen", "ob2": "note"}
  static void registerComponent();
};

}  // namespace game
