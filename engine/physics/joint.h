#pragma once
// Joints between the rigid body on the joint's object and a connected body; a null connected
// body joins it to the world at the pose it has when the joint is (re)built. The joint's object
// needs a Rigidbody (without one the joint is logged once and does nothing). Frames are taken
// from the poses at build time: a joint holds the bodies as they were placed.
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {

class Physics;
class Rigidbody;
namespace detail {
struct JointState;
}

class Joint : public Component {
 public:
  ~Joint() override;

  Rigidbody* connectedBody() const { return connected_.get(); }
  // Null (or a destroyed body) joins to the world. Rebuilds the joint from the current poses.
  void setConnectedBody(Rigidbody* body);
  // Anchor in the joint object's space.
  Vec3 anchor() const { return anchor_; }
  void setAnchor(Vec3 local);
  // Whether the two joined bodies still collide with each other.
  bool enableCollision() const { return enableCollision_; }
  void setEnableCollision(bool on);

  void onAttach() override;
  void onDestroy() override;

 protected:
  Joint();
  void markDirty();

 private:
  friend class Physics;
  friend struct detail::JointState;
  void detach();

  Ref<Rigidbody> connected_;
  bool hadConnected_ = false;
  Vec3 anchor_{0.0f};
  bool enableCollision_ = false;
  Physics* physics_ = nullptr;
  std::unique_ptr<detail::JointState> state_;
};

// Holds the two bodies (or the body and the world) in their relative pose.
class FixedJoint final : public Joint {
 public:
  FixedJoint() = default;
};

struct CharacterJointDef {
  Vec3 axis{1.0f, 0.0f, 0.0f};       // twist axis, object space
  Vec3 swingAxis{0.0f, 1.0f, 0.0f};  // swing 1 turns about it; swing 2 about axis x swingAxis
  float lowTwistLimit = -20.0f;      // degrees, -177..177, low <= high
  float highTwistLimit = 70.0f;
  float swing1Limit = 40.0f;         // degrees either way, 0..89 (a larger value is clamped)
  float swing2Limit = 40.0f;
  // Kept for the game's settings; Bullet's solver needs neither (projection and preprocessing
  // have no effect here).
  bool enableProjection = false;
  bool enablePreprocessing = true;
};

// A ball joint with twist and swing limits (ragdoll limbs), on Bullet's 6-dof constraint.
class CharacterJoint final : public Joint {
 public:
  explicit CharacterJoint(CharacterJointDef def = {});
  const CharacterJointDef& settings() const { return def_; }
  // Out-of-range limits are clamped (see CharacterJointDef); rebuilds the joint.
  void setSettings(const CharacterJointDef& def);

 private:
  friend class Physics;
  CharacterJointDef def_;
};

}  // namespace eng
