#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/internal/physics_internal.h"
#include "engine/core/scene_object.h"

namespace eng {

using detail::fromBt;
using detail::toBt;

namespace {

constexpr int kSlideIterations = 4;
constexpr int kRecoverIterations = 4;

// What a controller's sweeps stop at: solids other than itself.
bool blocks(const btBroadphaseProxy* proxy, const btCollisionObject* self, bool dynamicBodiesToo) {
  if (proxy->m_collisionFilterGroup == 0) return false;
  const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (o == self) return false;
  if (o->getUserIndex() == detail::kKindBody) {
    return dynamicBodiesToo || o->isStaticOrKinematicObject();
  }
  const Collider* c = detail::colliderOf(o, -1);
  return c && !c->isTrigger();
}

struct Sweep final : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* self;
  btVector3 dir;
  Sweep(const btVector3& from, const btVector3& to, const btCollisionObject* s)
      : ClosestConvexResultCallback(from, to), self(s), dir((to - from).normalized()) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return blocks(proxy, self, true); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Surfaces we already move away from (or along) do not stop us; without this a capsule
    // resting on the floor could not walk.
    if (n.dot(dir) > -1e-3f) return m_closestHitFraction;
    ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    return r.m_hitFraction;
  }
};

struct Penetration final : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  btScalar deepest = 0;
  btVector3 push{0, 0, 0};
  explicit Penetration(const btCollisionObject* s) : self(s) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return blocks(proxy, self, false); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const btScalar d = cp.getDistance();
    if (d >= deepest) return 0;
    deepest = d;
    // The normal points from the second object towards the first.
    push = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    return 0;
  }
};

}  // namespace

CharacterController::CharacterController(CharacterControllerDef def) : def_(def) {
  def_.radius = std::max(def_.radius, 0.001f);
  def_.stepOffset = std::max(def_.stepOffset, 0.0f);
  def_.skinWidth = std::max(def_.skinWidth, 0.001f);
}

void CharacterController::setTrigger(bool on) {
  if (!on) return;
  logWarningOnce("cctrigger:" + object().path(),
                 "CharacterController on '%s' cannot be a trigger; add a trigger collider beside it instead",
                 object().path().c_str());
}

void CharacterController::setHeight(float height) {
  def_.height = height;
  markShapeDirty();
}

void CharacterController::setRadius(float radius) {
  def_.radius = std::max(radius, 0.001f);
  markShapeDirty();
}

void CharacterController::setCenter(Vec3 center) {
  def_.center = center;
  markShapeDirty();
}

CollisionFlags CharacterController::move(Vec3 delta) {
  if (!physics_ || !enabled() || !object().activeInHierarchy()) {
    logWarningOnce("ccmove:" + object().path(),
                   "CharacterController.move on '%s' while it is disabled or inactive; nothing moved",
                   object().path().c_str());
    return CollisionFlags::None;
  }
  physics_->prepareQuery();
  physics_->syncCollider(*this, true, false);
  detail::ColliderState& s = *state_;
  if (!s.shape) return CollisionFlags::None;
  auto& world = *physics_->bullet_->world;
  btCollisionObject* self = s.object.get();
  auto* shape = static_cast<btConvexShape*>(s.shape.get());
  const detail::Pose pose = s.pose;
  const Vec3 offset = pose.rotation * fromBt(s.offset.getOrigin());
  const btScalar skin = def_.skinWidth;
  const btScalar cosSlope = std::cos(glm::radians(std::clamp(def_.slopeLimit, 0.0f, 90.0f)));
  auto at = [](const btVector3& p) { return btTransform(btQuaternion::getIdentity(), p); };

  // Pushed out of whatever it overlaps first (spawned in a wall, stood up under a shelf):
  // sweeps that start inside a surface report nothing useful.
  btVector3 pos = toBt(pose.position + offset);
  const btTransform before = self->getWorldTransform();
  for (int i = 0; i < kRecoverIterations; ++i) {
    self->setWorldTransform(at(pos));
    Penetration pen(self);
    world.contactTest(self, pen);
    if (pen.deepest > -1e-4f) break;
    pos += pen.push * (-pen.deepest + 0.5f * skin);
  }

  struct Hit {
    bool hit = false;
    btScalar moved = 0;
    btVector3 normal{0, 0, 0};
  };
  // Moves `p` towards `p + d`, stopping a skin short of the first solid.
  auto sweep = [&](btVector3& p, const btVector3& d) {
    Hit h;
    const btScalar len = d.length();
    if (len < 1e-6f) return h;
    const btVector3 to = p + d;
    Sweep cb(p, to, self);
    world.convexSweepTest(shape, at(p), at(to), cb, 0);
    if (!cb.hasHit()) {
      p = to;
      h.moved = len;
      return h;
    }
    h.hit = true;
    h.normal = cb.m_hitNormalWorld;
    h.moved = std::max<btScalar>(0, cb.m_closestHitFraction * len - skin);
    p += d * (h.moved / len);
    return h;
  };

  const btVector3 horizontal(delta.x, 0, delta.z);
  const btScalar rise = std::max(delta.y, 0.0f);
  const btScalar fall = std::max(-delta.y, 0.0f);
  const btScalar probe = 2.0f * skin;
  const btVector3 start = pos;

  auto attempt = [&](bool useStep, CollisionFlags& flags, bool& grounded) {
    btVector3 p = start;
    flags = CollisionFlags::None;
    grounded = false;
    // Up: the step offset (only when walking) and any upward part of the move.
    const btScalar stepUp = useStep && horizontal.length2() > 1e-12f ? def_.stepOffset : 0.0f;
    btScalar stepUsed = 0;
    if (stepUp + rise > 0) {
      const Hit up = sweep(p, btVector3(0, stepUp + rise, 0));
      stepUsed = std::min(up.moved, stepUp);
      if (up.hit && up.moved < stepUp + rise - 1e-4f && rise > 0) flags = flags | CollisionFlags::Above;
    }
    // Side: collide and slide. Steep surfaces are walls: their normal is laid flat so the
    // controller cannot creep up them.
    btVector3 remaining = horizontal;
    for (int i = 0; i < kSlideIterations && remaining.length2() > 1e-12f; ++i) {
      const btScalar len = remaining.length();
      const Hit h = sweep(p, remaining);
      if (!h.hit) break;
      btVector3 n = h.normal;
      if (n.y() < cosSlope) {
        n.setY(0);
        if (n.length2() < 1e-8f) break;
        n.normalize();
        flags = flags | CollisionFlags::Sides;
      }
      remaining *= (len - h.moved) / len;
      remaining -= n * remaining.dot(n);
      if (remaining.dot(horizontal) <= 0) break;  // a corner would send it back and forth
    }
    // Down: undo the step, fall, and probe a little further so a walker stays on the ground.
    const btScalar down = stepUsed + fall;
    const Hit d = sweep(p, btVector3(0, -(down + probe), 0));
    if (d.hit) {
      flags = flags | CollisionFlags::Below;
      grounded = d.normal.y() >= cosSlope;
    } else {
      p += btVector3(0, probe, 0);  // the probe is not a move
    }
    return p;
  };

  CollisionFlags flags = CollisionFlags::None;
  bool grounded = false;
  btVector3 end = attempt(true, flags, grounded);
  if (def_.stepOffset > 0 && hasFlag(flags, CollisionFlags::Below) && !grounded) {
    // The step put it on a surface too steep to stand on: walk without stepping instead.
    end = attempt(false, flags, grounded);
  }

  object().setPosition(fromBt(end) - offset);
  const btTransform t = at(end);
  if (!(before == t)) detail::stampMove(*self, physics_->steps_ + 1);
  self->setWorldTransform(t);
  if (s.inWorld) world.refreshAabb(self);
  s.pose = detail::worldPose(object());
  grounded_ = grounded;
  flags_ = flags;
  return flags;
}

}  // namespace eng
