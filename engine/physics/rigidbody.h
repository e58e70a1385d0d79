#pragma once
// A rigid body: moves its object under forces, gravity and contacts. Its shape is every
// non-trigger collider on its object and on descendants that have no body of their own (one
// compound; the centre of mass is the object's origin unless set). Trigger colliders under it
// move with it.
// A body with no collider still falls but touches nothing.
// Dynamic bodies write their pose to the object after each step; moving the object by hand
// teleports the body. A kinematic body follows its object and pushes dynamic ones.
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/physics/physics_types.h"

namespace eng {

class Physics;
namespace detail {
struct BodyState;
}

struct RigidbodyDef {
  float mass = 1.0f;           // kg, > 0
  float drag = 0.0f;           // per second: each step v *= max(0, 1 - drag * dt)
  float angularDrag = 0.05f;   // same, for the angular velocity
  bool useGravity = true;
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  Vec3 centerOfMass{0.0f};     // in the object's own space (its scale applies)
};

class Rigidbody final : public Component {
 public:
  explicit Rigidbody(RigidbodyDef def = {});
  ~Rigidbody() override;

  float mass() const { return def_.mass; }
  // Values <= 0 are logged and refused.
  void setMass(float kg);
  bool isKinematic() const { return def_.isKinematic; }
  // Switching keeps the object where it is; a body made dynamic starts at rest.
  void setKinematic(bool on);
  float drag() const { return def_.drag; }
  void setDrag(float perSecond);
  float angularDrag() const { return def_.angularDrag; }
  void setAngularDrag(float perSecond);
  bool useGravity() const { return def_.useGravity; }
  void setUseGravity(bool on);
  RigidbodyConstraints constraints() const { return def_.constraints; }
  // Frozen axes keep their position (world axes) or rotation; None clears every freeze.
  void setConstraints(RigidbodyConstraints c);

  // m/s, world space. Setting it on a kinematic body is logged once and ignored.
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  // radians/s about world axes.
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // World-space force at the centre of mass (see ForceMode). Ignored by kinematic bodies.
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  // World-space torque (N·m, or its impulse / change forms).
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  // The same in the body's own frame (its object's axes: x right, y up, z forward).
  void addRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  // A world-space force at a world point: off the centre of mass it also turns the body.
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);

  // The point the body turns about and gravity pulls at, in the object's own space; moving it
  // keeps the object where it is and the body's motion as it was. A low one steadies a car.
  Vec3 centerOfMass() const { return def_.centerOfMass; }
  void setCenterOfMass(Vec3 local);
  // That point in world space.
  Vec3 worldCenterOfMass() const;

  bool isSleeping() const;
  void sleep();
  void wakeUp();

  void onAttach() override;
  void onDestroy() override;

 private:
  friend class Physics;
  friend struct detail::BodyState;
  void detach();

  RigidbodyDef def_;
  Physics* physics_ = nullptr;
  std::unique_ptr<detail::BodyState> state_;
};

}  // namespace eng
