/*
 * Keeps a wheel's settings and its registration with the physics service, and answers queries from
 * contact fields that it reads but does not fill.
 */
#include "engine/physics/wheel_collider.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics.h"

namespace eng {

WheelCollider::WheelCollider(WheelColliderDef def) {
  setSettings(def);
  // Refused settings return before the extension is set, so this starts it at the travel def_
  // holds, 0.3 m by default.
  extension_ = def_.suspensionDistance;
}

WheelCollider::~WheelCollider() { detach(); }

void WheelCollider::onAttach() {
  physics_ = &world().service<Physics>();
  physics_->addWheel(*this);
}

void WheelCollider::onDestroy() { detach(); }

void WheelCollider::detach() {
  if (!physics_) return;
  physics_->removeWheel(*this);
  physics_ = nullptr;
}

void WheelCollider::setSettings(const WheelColliderDef& def) {
  // Stated as what must hold, so a NaN is refused too.
  const bool ok = def.radius > 0.0f && def.mass > 0.0f && def.suspensionDistance >= 0.0f && def.spring >= 0.0f &&
                  def.damper >= 0.0f && def.forwardFriction >= 0.0f && def.sidewaysFriction >= 0.0f;
  if (!ok) {
    logWarning("WheelCollider%s%s: refused settings (radius and mass must be > 0; travel, spring, damper and "
               "friction >= 0); keeping the old ones",
               physics_ ? " on " : "", physics_ ? eng::quoted(object().path()).c_str() : "");
    return;
  }
  def_ = def;
  // In the air the wheel hangs at full travel; a grounded one keeps its last extension.
  if (!grounded_) extension_ = def_.suspensionDistance;
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
  if (!grounded_ || !ground_) return false;
  hit = hit_;
  hit.collider = ground_.get();
  return true;
}

Rigidbody* WheelCollider::attachedRigidbody() const { return object().getComponentInParent<Rigidbody>(); }

Vec3 WheelCollider::wheelCenter() const {
  return object().transformPoint(def_.center) - object().up() * extension_;
}

}  // namespace eng
