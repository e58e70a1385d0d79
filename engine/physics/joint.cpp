/*
 * Setters only store values and mark the joint dirty; Physics rebuilds the Bullet constraint in a
 * later sync. A joint stays registered with Physics from onAttach until its first detach.
 */
#include "engine/physics/joint.h"

#include <algorithm>

#include "engine/physics/physics.h"
#include "engine/physics/internal/physics_internal.h"

namespace eng {

Joint::Joint() = default;
Joint::~Joint() { detach(); }

void Joint::onAttach() {
  state_ = std::make_unique<detail::JointState>();
  physics_ = &world().service<Physics>();
  physics_->addJoint(*this);
}

void Joint::onDestroy() { detach(); }

// Runs from both onDestroy and the destructor; the null physics_ makes the second call do nothing.
void Joint::detach() {
  if (!physics_) return;
  physics_->removeJoint(*this);
  physics_ = nullptr;
}

void Joint::markDirty() {
  if (state_) state_->dirty = true;
  if (physics_) physics_->structureChanged();
}

void Joint::setConnectedBody(Rigidbody* body) {
  connected_ = body;
  // Lets syncJoint tell a destroyed body, whose reference turned null, from one never set.
  hadConnected_ = body != nullptr;
  markDirty();
}

void Joint::setAnchor(Vec3 local) {
  anchor_ = local;
  markDirty();
}

void Joint::setEnableCollision(bool on) {
  enableCollision_ = on;
  markDirty();
}

namespace {
CharacterJointDef clamped(CharacterJointDef d) {
  d.lowTwistLimit = std::clamp(d.lowTwistLimit, -177.0f, 177.0f);
  // Low is clamped first because it bounds high: low 50 with high 20 gives 50 for both.
  d.highTwistLimit = std::clamp(d.highTwistLimit, d.lowTwistLimit, 177.0f);
  d.swing1Limit = std::clamp(d.swing1Limit, 0.0f, 89.0f);
  d.swing2Limit = std::clamp(d.swing2Limit, 0.0f, 177.0f);
  return d;
}
}  // namespace

CharacterJoint::CharacterJoint(CharacterJointDef def) : def_(clamped(def)) {}

void CharacterJoint::setSettings(const CharacterJointDef& def) {
  def_ = clamped(def);
  markDirty();
}

}  // namespace eng
