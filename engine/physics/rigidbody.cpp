/*
 * Holds a rigid body's settings and passes velocities, forces and sleep requests to its Bullet
 * body. Mass, kinematic, gravity, constraint and centre of mass changes are stored in def_,
 * flagged for a rebuild and announced to Physics, so they reach Bullet at a later sync. Velocities
 * and forces act on the Bullet body directly, and so need one that exists and is not kinematic.
 * Attaching creates the shared state and registers with Physics; detaching unregisters.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/internal/physics_internal.h"
#include "engine/core/scene_object.h"

namespace eng {

using detail::fromBt;
using detail::toBt;

// A mass of zero or less becomes 1 kg without a warning, whereas setMass refuses it and keeps the
// old value.
Rigidbody::Rigidbody(RigidbodyDef def) : def_(def) {
  if (def_.mass <= 0.0f) def_.mass = 1.0f;
}

Rigidbody::~Rigidbody() { detach(); }

void Rigidbody::onAttach() {
  // The state and its owner are set before addBody, so Physics never receives a body without them.
  state_ = std::make_unique<detail::BodyState>();
  state_->owner = this;
  physics_ = &world().service<Physics>();
  physics_->addBody(*this);
}

void Rigidbody::onDestroy() { detach(); }

// Runs from both onDestroy and the destructor. Clearing physics_ makes the second call a no-op, so
// the body is removed once.
void Rigidbody::detach() {
  if (!physics_) return;
  physics_->removeBody(*this);
  physics_ = nullptr;
}

void Rigidbody::setMass(float kg) {
  if (kg <= 0.0f) {
    logWarningOnce("mass:" + object().path(), "Rigidbody on '%s': mass %g refused (must be > 0); keeping %g kg",
                   object().path().c_str(), static_cast<double>(kg), static_cast<double>(def_.mass));
    return;
  }
  def_.mass = kg;
  // The live Bullet body keeps its old mass until the rebuild. Before attachment both pointers are
  // null and just def_ changes.
  if (state_) state_->rebuild = true;
  if (physics_) physics_->structureChanged();
}

void Rigidbody::setKinematic(bool on) {
  if (def_.isKinematic == on) return;
  def_.isKinematic = on;
  if (state_) state_->rebuild = true;
  if (physics_) physics_->structureChanged();
}

// Negative drag is clamped to 0, as it would speed the body up. No rebuild is requested, because
// drag is applied by the physics step itself.
void Rigidbody::setDrag(float perSecond) { def_.drag = perSecond < 0.0f ? 0.0f : perSecond; }
void Rigidbody::setAngularDrag(float perSecond) { def_.angularDrag = perSecond < 0.0f ? 0.0f : perSecond; }

void Rigidbody::setUseGravity(bool on) {
  if (def_.useGravity == on) return;
  def_.useGravity = on;
  if (state_) state_->rebuild = true;
  if (physics_) physics_->structureChanged();
}

void Rigidbody::setConstraints(RigidbodyConstraints c) {
  def_.constraints = c;
  if (state_) state_->rebuild = true;
  if (physics_) physics_->structureChanged();
}

Vec3 Rigidbody::velocity() const {
  return state_ && state_->body ? fromBt(state_->body->getLinearVelocity()) : Vec3(0.0f);
}

Vec3 Rigidbody::angularVelocity() const {
  return state_ && state_->body ? fromBt(state_->body->getAngularVelocity()) : Vec3(0.0f);
}

namespace {
// Gate for the calls that push a body. Without a Bullet body the request is dropped silently, not
// queued; on a kinematic one it is dropped with one warning per call name and object path.
bool usable(const Rigidbody& rb, const detail::BodyState* s, const char* what) {
  if (!s || !s->body) return false;
  if (rb.isKinematic()) {
    logWarningOnce(std::string(what) + ":" + rb.object().path(),
                   "Rigidbody on '%s' is kinematic: %s ignored (move its object instead)", rb.object().path().c_str(),
                   what);
    return false;
  }
  return true;
}
}  // namespace

void Rigidbody::setVelocity(Vec3 v) {
  if (!usable(*this, state_.get(), "setVelocity")) return;
  state_->body->setLinearVelocity(toBt(v));
  // Bullet does not move a sleeping body, so without this the new velocity would have no effect
  // until something else woke it.
  state_->body->activate(true);
}

void Rigidbody::setAngularVelocity(Vec3 w) {
  if (!usable(*this, state_.get(), "setAngularVelocity")) return;
  state_->body->setAngularVelocity(toBt(w));
  state_->body->activate(true);
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
  if (!usable(*this, state_.get(), "addForce")) return;
  btRigidBody& b = *state_->body;
  // Drops the part along axes whose linear factor is 0. VelocityChange depends on this, since
  // setLinearVelocity does not apply the factor.
  const btVector3 f = toBt(force) * b.getLinearFactor();
  // For a 2 kg body, a value of 10 and a step of 0.02 s, Force adds 0.1 m/s, Acceleration 0.2,
  // Impulse 5 and VelocityChange 10.
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(f); break;
    case ForceMode::Acceleration: b.applyCentralForce(f * def_.mass); break;
    case ForceMode::Impulse: b.applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + f); break;
  }
  b.activate(true);
}

void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
  if (!usable(*this, state_.get(), "addTorque")) return;
  btRigidBody& b = *state_->body;
  const btVector3 t = toBt(torque) * b.getAngularFactor();
  switch (mode) {
    case ForceMode::Force: b.applyTorque(t); break;
    // Bullet multiplies torque by the inverse inertia, so multiplying by the inertia first cancels
    // it. With 0.5 kg·m² about the axis, asking for 4 rad/s² applies 2 N·m.
    case ForceMode::Acceleration: b.applyTorque(b.getInvInertiaTensorWorld().inverse() * t); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + t); break;
  }
  b.activate(true);
}

void Rigidbody::addRelativeForce(Vec3 force, ForceMode mode) { addForce(object().rotation() * force, mode); }

void Rigidbody::addRelativeTorque(Vec3 torque, ForceMode mode) { addTorque(object().rotation() * torque, mode); }

void Rigidbody::addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
  if (!usable(*this, state_.get(), "addForceAtPosition")) return;
  btRigidBody& b = *state_->body;
  const btVector3 f = toBt(force) * b.getLinearFactor();
  // Bullet wants the offset from the centre of mass in world axes, not the point itself. A force
  // of (0, 10, 0) applied 2 m along +X also gives a torque of (0, 0, 20).
  const btVector3 arm = toBt(worldPoint) - b.getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: b.applyForce(f, arm); break;
    case ForceMode::Acceleration: b.applyForce(f * def_.mass, arm); break;
    case ForceMode::Impulse: b.applyImpulse(f, arm); break;
    // Scaling by mass makes the centre of mass gain exactly f, while the spin gained still depends
    // on the inertia.
    case ForceMode::VelocityChange: b.applyImpulse(f * def_.mass, arm); break;
  }
  b.activate(true);
}

void Rigidbody::setCenterOfMass(Vec3 local) {
  if (def_.centerOfMass == local) return;
  def_.centerOfMass = local;
  if (state_) state_->rebuild = true;
  if (physics_) physics_->structureChanged();
}

// Computed from the object's pose and def_, so it works before a Bullet body exists.
Vec3 Rigidbody::worldCenterOfMass() const { return object().transformPoint(def_.centerOfMass); }

bool Rigidbody::isSleeping() const {
  return state_ && state_->body && !def_.isKinematic && state_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::sleep() {
  if (!state_ || !state_->body || def_.isKinematic) return;
  // Velocities are cleared first, or the body would carry on with its old motion when woken.
  state_->body->setLinearVelocity(btVector3(0, 0, 0));
  state_->body->setAngularVelocity(btVector3(0, 0, 0));
  state_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
  if (state_ && state_->body && !def_.isKinematic) state_->body->activate(true);
}

}  // namespace eng
