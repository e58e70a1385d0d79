#pragma once
// A wheel of a rigid body (the body on its object or the nearest ancestor). Each physics step,
// before the body moves, the wheel casts a ray from its centre point (`center` in the object's
// space) down the object's -y axis, suspensionDistance + radius long, past its own body and
// triggers. On a hit the wheel is grounded: the suspension pushes along the object's up axis
// (spring x compression - damper x closing speed, never pulling), and the tyre at the contact
// point drives (motorTorque / radius), brakes (brakeTorque / radius, never past a stop) and
// holds against sliding sideways, each force within its friction coefficient x the suspension
// force. A grounded wheel rolls with the ground; one in the air spins up under its motor and
// down under its brake. Without a body, or on a kinematic one, it is never grounded.
// Angles in degrees, torques in N·m, forces in N, spin in revolutions per minute.
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {

class Collider;
class Physics;
class Rigidbody;

// Where a grounded wheel touches, as of the last physics step.
struct WheelHit {
  Vec3 point{0.0f};        // world space, on the ground
  Vec3 normal{0.0f};       // the ground's surface normal, unit
  Vec3 forwardDir{0.0f};   // the tyre's rolling direction along the ground, unit
  Vec3 sidewaysDir{0.0f};  // the tyre's axle direction along the ground, unit
  float force = 0.0f;      // the suspension's push, N
  float forwardSlip = 0.0f;   // the contact point's speed along forwardDir, m/s
  float sidewaysSlip = 0.0f;  // ... along sidewaysDir, m/s
  Collider* collider = nullptr;  // the ground's collider; valid until the end of the frame
};

struct WheelColliderDef {
  float radius = 0.5f;              // m, > 0
  float suspensionDistance = 0.3f;  // m, the travel below the centre point, >= 0
  Vec3 center{0.0f};                // the top of the travel, in the object's space
  float mass = 20.0f;               // kg, > 0: how fast it spins up in the air
  float spring = 35000.0f;          // N/m
  float damper = 4500.0f;           // N·s/m
  float forwardFriction = 1.0f;     // grip along the rolling direction, x the suspension force
  float sidewaysFriction = 1.0f;    // grip across it
};

class WheelCollider final : public Component {
 public:
  explicit WheelCollider(WheelColliderDef def = {});
  ~WheelCollider() override;

  // A disabled wheel (or one on an inactive object) pushes nothing and reads as in the air.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

  const WheelColliderDef& settings() const { return def_; }
  // Out-of-range values (a radius or mass <= 0, negative travel, spring or damper) are logged
  // and the old value kept.
  void setSettings(const WheelColliderDef& def);
  float radius() const { return def_.radius; }
  float suspensionDistance() const { return def_.suspensionDistance; }

  // The turn of the tyre about the object's up axis, positive to the right.
  float steerAngle() const { return steerAngle_; }
  void setSteerAngle(float degrees) { steerAngle_ = degrees; }
  // Drive: positive pushes forward (+z of the object). Kept until changed.
  float motorTorque() const { return motorTorque_; }
  void setMotorTorque(float nm) { motorTorque_ = nm; }
  // Brake, negatives read as 0. Kept until changed.
  float brakeTorque() const { return brakeTorque_; }
  void setBrakeTorque(float nm) { brakeTorque_ = nm < 0.0f ? 0.0f : nm; }

  // Spin, positive rolling forward.
  float rpm() const { return rpm_; }
  bool isGrounded() const { return grounded_; }
  // The contact of the last step; false (and `hit` untouched) in the air.
  bool getGroundHit(WheelHit& hit) const;
  // The body the wheel belongs to, or null.
  Rigidbody* attachedRigidbody() const;
  // Where the wheel's centre sits now (the top of the travel less the suspension's extension),
  // in world space.
  Vec3 wheelCenter() const;

  void onAttach() override;
  void onDestroy() override;

 private:
  friend class Physics;
  void detach();

  WheelColliderDef def_;
  bool enabled_ = true;
  float steerAngle_ = 0.0f;
  float motorTorque_ = 0.0f;
  float brakeTorque_ = 0.0f;
  float rpm_ = 0.0f;
  float extension_ = 0.0f;  // m of travel below the centre point at the last step
  bool grounded_ = false;
  WheelHit hit_;
  Ref<Collider> ground_;
  Physics* physics_ = nullptr;
};

}  // namespace eng
