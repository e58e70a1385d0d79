#pragma once
// The doors of the school and the town: each sits on a door object whose trigger is the zone in
// which somebody keeps it open. `DoorOpen` slides its two leaves apart along their parent's x
// axis, `DoorOpen2` swings one leaf, `DoorOpen3` two leaves to one open angle. The leaves carry
// no colliders: a door never blocks a walker and the navigation mesh never sees it.
//
// Opening runs in the physics step (the stays of the zone), closing in the frame. A mover counts
// once per step however many of its colliders (controller, limbs, held things) are in the zone:
// two people open a sliding door twice as fast, the twelve limbs of one person do not.
#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class Collider;
class SceneObject;
}

namespace game {

// The sliding double door: open, the right leaf stands at local x -0.8, the left at +0.8.
class DoorOpen : public eng::Behaviour {
 public:
  static constexpr float openLimit = 0.8f;   // metres from the middle
  static constexpr float openSpeed = 1.0f;   // metres per second for each mover in the zone
  static constexpr float closeSpeed = 0.5f;  // metres per second

  eng::Ref<eng::SceneObject> doorL, doorR;
  bool closeOK = false;
  eng::Vec3 oldPosL{0.0f}, oldPosR{0.0f};

  DoorOpen();
  // Inert for good without `doorL`; without `doorR` as well, with one log line.
  bool inert() const { return inert_; }

  void onStart() override;
  void update() override;
  void onTriggerStay(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;

 private:
  bool inert_ = true;
  // The movers already counted in the step `countedStep_`, by their top object.
  uint64_t countedStep_ = UINT64_MAX;
  std::vector<const eng::SceneObject*> counted_;
};

// The swinging doors: while open the leaves ease towards yaw `openAngle`, 3 s after the last
// stay of anybody but the cat they snap back to `closeAngle`, where an idle door is held.
class HingedDoor : public eng::Behaviour {
 public:
  static constexpr float holdSeconds = 3.0f;
  static constexpr float blendRate = 5.0f;  // blend factor per second of frame time
  static constexpr const char* ignoredName = "cat";

  float openAngle = 0.0f, closeAngle = 0.0f;  // local yaw, degrees
  bool openFlag = false;
  float timer = 0.0f;

  HingedDoor();
  bool inert() const { return inert_; }

  void onStart() override;
  void update() override;
  void onTriggerStay(eng::Collider& other) override;

 protected:
  // The kind's leaves (the second null for a single door) and the name of the first leaf field
  // that is not set, null when all are.
  virtual void leaves(eng::SceneObject*& first, eng::SceneObject*& second) const = 0;
  virtual const char* missingLeaf() const = 0;

 private:
  bool inert_ = true;
};

class DoorOpen2 : public HingedDoor {
 public:
  eng::Ref<eng::SceneObject> door;

 protected:
  void leaves(eng::SceneObject*& first, eng::SceneObject*& second) const override;
  const char* missingLeaf() const override;
};

class DoorOpen3 : public HingedDoor {
 public:
  eng::Ref<eng::SceneObject> doorL, doorR;

 protected:
  void leaves(eng::SceneObject*& first, eng::SceneObject*& second) const override;
  const char* missingLeaf() const override;
};

// Makes the three kinds known to scene files, every field optional:
// {"type": "DoorOpen", "doorL": "<path>", "doorR": "<path>"} (closeOK, oldPosL, oldPosR are set at start),
// {"type": "DoorOpen2", "door": "<path>", "openAngle": 90, "closeAngle": 0, "openFlag": false, "timer": 0},
// {"type": "DoorOpen3", "doorL": ..., "doorR": ..., "openAngle", "closeAngle", "timer", "openFlag"}.
void registerDoors();

}  // namespace game
