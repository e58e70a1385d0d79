#pragma once
// The demonstration controllers: a car on wheel colliders, a ship with three groups of cannons
// and its chase camera, a follow camera, a head that looks at a point, a skinned mesh swapped
// and re-bound, short-lived copies, a pushed body and an object on a bone. Each runs only on an
// object of its scene; none reads or writes the school's game state. What a scene leaves out
// is logged once as the behaviour starts, and only the part that needs it stays idle.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/testscenes/scene_behaviour.h"

namespace eng {
class Animator;
class Renderer;
class Rigidbody;
class SceneObject;
class SkinnedMeshRenderer;
class WheelCollider;
}  // namespace eng

namespace testscenes {

// Scene files name these types; call before loading a scene that holds them.
void registerDemoControllers();

// Drives a four-wheel car: the front colliders steer, the rear ones drive and brake, and the
// visible wheels are kept on the colliders, every physics step.
class CarController final : public SceneBehaviour {
 public:
  struct WheelData {
    eng::Ref<eng::SceneObject> wheelTransform;  // the visible wheel
    eng::Ref<eng::WheelCollider> col;
    eng::Vec3 wheelStartPos{0.0f};  // its local position when set up
    float rotation = 0.0f;          // spin in degrees, kept in [0, 360)
  };

  // Scene: the colliders, the visible wheels in the same order, the centre-of-mass marker.
  std::vector<eng::Ref<eng::WheelCollider>> WheelColForward, WheelColBack;
  std::vector<eng::Ref<eng::SceneObject>> wheelsMeshF, wheelsMeshB;
  eng::Ref<eng::SceneObject> MassCenter;
  float wheelOffset = 0.1f;
  float wheelRadius = 0.38f;
  float maxAngle = 40.0f;       // degrees of steering at full input
  float maxAccelerate = 130.0f;  // N·m of motor at full input
  float maxBrake = 50.0f;       // N·m
  std::vector<WheelData> wheels;  // the front wheels, then the rear ones

  WheelData SetupWheels(eng::SceneObject* wheel, eng::WheelCollider* col);
  void CarMove(float accel, float steer);
  void UpdateWheels();

  void onStart() override;
  void fixedUpdate() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();

 private:
  bool drives_ = false;  // the scene's wheel arrays pair up
};

// The chase camera of a ship. Height and distance are one pair for every ship camera, steered by
// the ship's Controller; they outlive a scene load.
class FollowShip final : public SceneBehaviour {
 public:
  eng::Ref<eng::SceneObject> target;  // scene
  static inline float distance = 10.0f;
  static inline float height = 14.0f;
  float heightDamping = 2.0f;
  float rotationDamping = 3.0f;

  // Back to the values of a fresh start (tests).
  static void resetShared();

  void lateUpdate() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();
};

// Sails a ship: thrust on the up arrow, heel and roll on the turn keys, cannons on C (right),
// Z (left) and X (forward) fired by repeating timers, the camera's zoom on the scroll wheel and
// the turret "gg" turned by the mouse while its button is held.
class Controller final : public SceneBehaviour {
 public:
  float maxSpeed = 10.0f;
  float speed = 7.0f;
  float turning = 0.0f;
  float opt = 0.0f, tra = 0.0f, change = 0.0f, t = 0.0f;
  std::string Cannon_ball;  // scene: the resource each ball is made from
  float shooting_speed = 2000.0f;
  float firedelay = 100.0f;  // ms between cannon checks
  int numberCannons = 0;     // scene: per side
  bool is_big = false;       // scene: the ship has forward cannons
  bool left_cannons = false, right_cannons = false, forward_cannons = false;
  int lf = 0, rf = 0, ff = 0;
  std::string ln, rn, fn;
  float maxHeight = 14.0f, maxDist = 10.0f;
  float minHeightM = 8.0f, minDistM = 8.0f, maxHeightM = 16.0f, maxDistM = 16.0f;
  eng::Vec2 prev_p{0.0f};

  void FireL();
  void FireR();
  void FireF();
  void Inst_ball(eng::SceneObject& pos);
  void adjust_camera();

  void onStart() override;
  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();

 private:
  // The ship's speed, 0 without a body.
  float shipSpeed() const;
  // The named spawn point under "SpawnPoints", or null (logged).
  eng::SceneObject* spawnPoint(const std::string& name);
  eng::Ref<eng::Rigidbody> body_;
  bool spawnReported_ = false;  // a missing spawn point was logged
};

// Follows an object from a fixed world offset; it also asks the application for 10 frames a
// second.
class Demo02Camera final : public SceneBehaviour {
 public:
  eng::Ref<eng::SceneObject> follow;  // scene
  float followHeight = 1.3f;
  float distanceAway = 5.0f;
  float distanceUp = 2.0f;
  float smooth = 1.0f;
  bool Inverse = false;  // scene
  eng::Vec3 targetPosition{0.0f}, followPosition{0.0f}, forward{0.0f};

  void onStart() override;
  void lateUpdate() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();
};

// Turns a head towards a point through its animator's look-at, latching the point every 5 s.
class LookAt final : public SceneBehaviour {
 public:
  eng::Ref<eng::SceneObject> head;  // scene
  eng::Vec3 lookAtTargetPosition{0.0f};
  eng::Vec3 lookAtTargetPosition0{0.0f};
  eng::Vec3 lookAtPosition{0.0f};
  float lookAtCoolTime = 0.2f;
  float lookAtHeatTime = 0.2f;
  bool looking = true;
  eng::Ref<eng::Animator> animator;
  float lookAtWeight = 0.0f;
  float timer = 1.0f;

  void onStart() override;
  void onAnimatorIK(int layer) override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();
};

// On Space, gives the object's skinned mesh the mesh of `original` and its bones by name.
class SkinnedMeshUpdater final : public SceneBehaviour {
 public:
  eng::Ref<eng::SkinnedMeshRenderer> original;  // scene

  void UpdateMeshRenderer(eng::SkinnedMeshRenderer* newMeshRenderer);

  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();

 private:
  bool reported_ = false;  // what a swap lacked was logged
};

// On Space, makes a copy of `testObject` at a random spot, gone 5 s later.
class Test final : public SceneBehaviour {
 public:
  std::string testObject;  // scene: the resource copied

  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();
};

// On Space, pushes a body straight up.
class RagdollTest final : public SceneBehaviour {
 public:
  eng::Ref<eng::Rigidbody> rb;  // scene
  float force = 0.0f;           // scene: N·s

  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();
};

// Keeps the object on a target's position while `Follow` is set.
class FollowBone final : public SceneBehaviour {
 public:
  eng::Ref<eng::SceneObject> Target;  // scene
  bool Follow = false;                // scene

  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();
};

// Markers the demonstration scenes carry; they hold their fields and do nothing.
class BillBoard final : public SceneBehaviour {
 public:
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();
};

class DecalProperties final : public SceneBehaviour {
 public:
  float size = 2.0f;
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();
};

class LODshader final : public SceneBehaviour {
 public:
  eng::Ref<eng::Renderer> rend;  // the renderer of the same object, taken at start
  void onStart() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  static void registerComponent();
};

}  // namespace testscenes
