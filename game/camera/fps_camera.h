#pragma once
// The follow camera, for a scene that carries it on its camera instead of the orbit camera: it
// keeps the pivot "Target" at the followed character's head, turns the pivot with the right
// stick, trails it 4 m behind (aiming: 2 m, or 1.6 m while steering, and 0.5 m to the right),
// draws in while a wall of the first layer blocks the view and, after five idle seconds, turns by
// itself to a view beside the character's facing, changing sides after every 50 blocked frames.
// Without a game manager in the scene it follows the stand-alone "f02_h_ragdoll" and reads the
// pad's axes itself. Its object needs a collider (and a kinematic body, so that the physics
// reports its touches of the characters' limbs): touching a "Head" moves it out.
#include <cstdint>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class Collider;
class SceneObject;
struct Collision;
}  // namespace eng

namespace game {

class Character;
class Main;

class FPScamera : public eng::Behaviour {
 public:
  FPScamera();

  eng::Ref<eng::SceneObject> target;        // the pivot "Target"
  eng::Ref<eng::SceneObject> targetChara;   // the followed character's object
  eng::Ref<Character> targetCharaCC;        // ... and its record
  eng::Ref<eng::SceneObject> Head;          // the followed character's head
  int targetNo = 2;                         // number of the character to follow
  float focus = 1.0f;                       // share of `offset` in use, 0.2..1
  int NGcount = 0;                          // blocked frames towards the next side swap
  int cameraSw = 0;                         // side of the idle turn, 0 or 1
  eng::Ref<Main> main;
  float cameraY = -0.5f;                    // along the pivot's up, metres
  float cameraZ = 2.0f;                     // behind the pivot, metres
  float cameraX = 0.5f;                     // along the pivot's right, metres
  float speed = 4.0f;                       // glide rate, per second
  float speed2 = 0.6f;                      // rate of turning behind a steered character, per second
  float rotationY = -10.0f;                 // pivot pitch, degrees, applied negated; -60..30
  float alpha = 1.0f;                       // rate of focus change, 0.001..1
  float ax = 0.0f, ay = 0.0f;               // left stick of this frame
  float ax2 = 0.0f, ay2 = 0.0f;             // right stick of this frame
  eng::Vec3 offset{0.0f};                   // camera offset from the pivot at full focus
  int layerMask = 1;                        // the line tests see the first layer alone
  float freeTimer = 0.0f;                   // seconds until idle turning may start

  static constexpr uint32_t kLineMask = 1u;
  static constexpr int kSwapFrames = 50;

  // The first object whose name contains `name`: `object` itself, then its descendants depth
  // first, inactive ones included; null when none (or `object` is null).
  static eng::SceneObject* FindDeep(eng::SceneObject* object, std::string_view name);

  void onStart() override;
  void update() override;
  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerStay(eng::Collider& other) override;
  void onCollisionEnter(const eng::Collision& c) override;
  void onCollisionStay(const eng::Collision& c) override;

  // Makes "FPScamera" known to scene files: {"type": "FPScamera"} (no fields).
  static void registerComponent();

 private:
  void findCharacter();
  void readSticks(Main* m);
  void setOffsets();
  void turnByRightStick(eng::SceneObject& pivot);
  void setOffset(const eng::SceneObject& pivot);
  bool viewBlocked(const eng::SceneObject& pivot) const;
  void focusAndIdleTurn(eng::SceneObject& pivot, bool blocked, float dt);
  void placePivot(eng::SceneObject& pivot);
  void touchedObject(const eng::SceneObject& other);
  bool sticksMoved() const { return ax != 0.0f || ay != 0.0f || ax2 != 0.0f || ay2 != 0.0f; }

  // The pose the scene gives the camera, taken back while the title menu shows.
  eng::Vec3 titlePosition_{0.0f};
  eng::Quat titleRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  eng::Ref<eng::SceneObject> headlessWarned_;  // the head-less character last warned about
};

}  // namespace game
