#include "engine/physics/physics.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <cstdint>
#include <mutex>
#include <tuple>

#include "engine/core/log.h"
#include "engine/physics/internal/physics_internal.h"
#include "engine/core/scene_object.h"

namespace eng {

using detail::BodyState;
using detail::ColliderState;
using detail::fromBt;
using detail::Pose;
using detail::toBt;
using detail::worldPose;

namespace {

// Collision pairs count as touching up to this gap, so a body resting on the floor (whose
// contact distance wobbles around zero) does not flicker between exit and enter.
constexpr btScalar kTouchDistance = 0.01f;
// How near a waiting trigger may come to a receiving collider's bounds before it is brought up to
// date: a receiving body's bounds in Bullet lag its move of the step under way, which this covers
// up to 33 m/s.
constexpr btScalar kReceiverReach = 1.0f;
// The same for a receiver that does not move in Bullet's step (a door's trigger, a kinematic hit
// box), whose bounds are those it meets the step with: only a little more than the bounds' own
// rounding, since Bullet's bounds of the receiver already hold its contact threshold.
constexpr btScalar kStillReceiverReach = 0.05f;
// How far a receiver's reach may move before the waiting triggers are all looked at again. A
// static receiver's reach moves only when the game places it anew: it gets none.
constexpr btScalar kReceiverSlack = 1.0f;
// How deep a resting contact settles, in metres (see the solver set-up in the constructor).
constexpr btScalar kRestingDepth = 0.001f;
constexpr btScalar kDefaultFriction = 0.6f;
// A body falls asleep once its kinetic energy per kilogram stays under this for Bullet's
// deactivation time (2 s): 0.1 m/s on its own, and a spin that depends on the body's size.
constexpr btScalar kSleepEnergy = 0.005f;
// A body with no solid collider turns as a ball of its mass 1.4 m across (2/5 m r^2: 0.2 kg m^2 a
// kilogram).
constexpr btScalar kShapelessInertia = 0.2f;
// Solver rounds for the island of a fixed joint (Bullet's default for all is ten).
constexpr int kFixedJointIterations = 40;

// Bullet tests the speed and the spin apart, each against its own threshold. The spin's is the
// one whose energy reaches kSleepEnergy about the body's hardest axis: a hand may still tremble
// a little when it falls asleep, a bus must be nearly still. A single spin threshold for every
// body kept a corpse's hands trembling on the floor for ever, and with them the whole corpse
// awake.
void setSleepThresholds(btRigidBody& body, btScalar mass, const btVector3& inertia) {
  const btScalar linear = std::sqrt(2.0f * kSleepEnergy);
  const btScalar hardest = std::max({inertia.x(), inertia.y(), inertia.z()});
  const btScalar angular = hardest > 0.0f && mass > 0.0f ? std::sqrt(2.0f * kSleepEnergy * mass / hardest) : linear;
  body.setSleepingThresholds(linear, angular);
}

bool isController(const Collider& c) { return c.shape() == ColliderShape::CharacterCapsule; }

bool acceptCollider(const Collider* c, LayerMask mask, bool hitTriggers) {
  return c && layerInMask(c->layer(), mask) && (hitTriggers || !c->isTrigger());
}

const btCollisionObject* objectOf(const btBroadphaseProxy* proxy) {
  return static_cast<const btCollisionObject*>(proxy->m_clientObject);
}

// Broadphase test of queries: standalone colliders are judged whole, bodies child by child later.
bool queryNeeds(const btBroadphaseProxy* proxy, LayerMask mask, bool hitTriggers) {
  if (proxy->m_collisionFilterGroup == 0) return false;
  const btCollisionObject* o = objectOf(proxy);
  if (o->getUserIndex() == detail::kKindBody) return true;
  return acceptCollider(detail::colliderOf(o, -1), mask, hitTriggers);
}

struct ClosestRay final : btCollisionWorld::RayResultCallback {
  LayerMask mask;
  bool hitTriggers;
  Collider* collider = nullptr;
  btVector3 normal{0, 0, 0};
  const btCollisionObject* skip = nullptr;  // a wheel's own body
  ClosestRay(LayerMask m, bool t) : mask(m), hitTriggers(t) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return objectOf(proxy) != skip && queryNeeds(proxy, mask, hitTriggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = detail::colliderOf(r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    if (!acceptCollider(c, mask, hitTriggers)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct AllRay final : btCollisionWorld::RayResultCallback {
  struct Hit {
    btScalar fraction;
    Collider* collider;
    btVector3 normal;
  };
  LayerMask mask;
  bool hitTriggers;
  std::vector<Hit> hits;
  AllRay(LayerMask m, bool t) : mask(m), hitTriggers(t) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override { return queryNeeds(proxy, mask, hitTriggers); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = detail::colliderOf(r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    if (!acceptCollider(c, mask, hitTriggers)) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    hits.push_back({r.m_hitFraction, c,
                    normalInWorldSpace ? r.m_hitNormalLocal
                                       : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal});
    return m_closestHitFraction;  // stays 1: every hit along the ray is wanted
  }
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  LayerMask mask;
  bool hitTriggers;
  std::vector<Collider*> found;
  OverlapCallback(const btCollisionObject* s, LayerMask m, bool t) : self(s), mask(m), hitTriggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return queryNeeds(proxy, mask, hitTriggers); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 1e-4f) return 0;
    const bool firstIsSelf = w0->getCollisionObject() == self;
    Collider* c = firstIsSelf ? detail::colliderOf(w1->getCollisionObject(), index1)
                              : detail::colliderOf(w0->getCollisionObject(), index0);
    if (acceptCollider(c, mask, hitTriggers)) found.push_back(c);
    return 0;
  }
};

// Boxes, most of the school, are cut analytically (slabs); Bullet's iterative convex cast takes
// several times longer per box. Other shapes go through Bullet.
struct RayBroadphase final : btBroadphaseRayCallback {
  btVector3 from, to;
  btCollisionWorld::RayResultCallback& result;
  RayBroadphase(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& r)
      : from(f), to(t), result(r) {
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0;
    }
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == btScalar(0)) return false;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(obj->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = obj->getCollisionShape();
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
      btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                      btTransform(btQuaternion::getIdentity(), to), obj, shape,
                                      obj->getWorldTransform(), result);
      return true;
    }
    const btTransform inv = obj->getWorldTransform().inverse();
    const btVector3 lf = inv * from;
    const btVector3 d = inv * to - lf;
    const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    btScalar tmin = 0, tmax = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
      if (std::abs(d[i]) < btScalar(1e-9)) {
        if (lf[i] < -h[i] || lf[i] > h[i]) return true;
        continue;
      }
      btScalar t1 = (-h[i] - lf[i]) / d[i];
      btScalar t2 = (h[i] - lf[i]) / d[i];
      if (t1 > t2) std::swap(t1, t2);
      if (t1 > tmin) {
        tmin = t1;
        axis = i;
        sign = d[i] > 0 ? btScalar(-1) : btScalar(1);
      }
      tmax = std::min(tmax, t2);
      if (tmin > tmax) return true;
    }
    // A ray starting inside the box does not hit it, as with Bullet's convex casts.
    if (axis < 0 || tmin >= result.m_closestHitFraction) return true;
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    btCollisionWorld::LocalRayResult r(obj, nullptr, obj->getWorldTransform().getBasis() * n, tmin);
    result.addSingleResult(r, true);
    return true;
  }
};

struct QueryTreeLeaves final : btDbvt::ICollide {
  RayBroadphase& broad;
  explicit QueryTreeLeaves(RayBroadphase& b) : broad(b) {}
  void Process(const btDbvtNode* leaf) override { broad.process(static_cast<const btBroadphaseProxy*>(leaf->data)); }
};

void castRay(detail::PhysicsWorld& pw, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& result, bool queryTree) {
  RayBroadphase broad(from, to, result);
  if (!queryTree) {
    pw.broadphase->rayTest(from, to, broad);
    return;
  }
  QueryTreeLeaves leaves(broad);
  const btDbvt& tree = pw.broadphase->queryTree;
  tree.rayTestInternal(tree.m_root, from, to, broad.m_rayDirectionInverse, broad.m_signs, broad.m_lambda_max,
                       btVector3(0, 0, 0), btVector3(0, 0, 0), pw.rayStack, leaves);
}

// The walk of Bullet's own ray test over both broad-phase trees (or the query tree alone), node
// for node (the same boxes cut the same way, so the same leaves are tested), that stops as soon as
// a leaf's exact test reports a hit to `result`.
void castRayUntilHit(detail::PhysicsWorld& pw, const btVector3& from, const btVector3& to,
                     btCollisionWorld::RayResultCallback& result, bool queryTree) {
  RayBroadphase broad(from, to, result);
  btAlignedObjectArray<const btDbvtNode*>& stack = pw.rayStack;
  const btDbvt* trees[2] = {&pw.broadphase->m_sets[0], &pw.broadphase->m_sets[1]};
  if (queryTree) trees[0] = &pw.broadphase->queryTree;
  for (int k = 0; k < (queryTree ? 1 : 2); ++k) {
    const btDbvt& tree = *trees[k];
    if (!tree.m_root) continue;
    stack.resize(0);
    stack.push_back(tree.m_root);
    while (stack.size() > 0) {
      const btDbvtNode* node = stack[stack.size() - 1];
      stack.pop_back();
      const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
      btScalar tmin = 1;
      if (!btRayAabb2(from, broad.m_rayDirectionInverse, broad.m_signs, bounds, tmin, 0, broad.m_lambda_max)) continue;
      if (node->isinternal()) {
        stack.push_back(node->childs[0]);
        stack.push_back(node->childs[1]);
        continue;
      }
      broad.process(static_cast<const btBroadphaseProxy*>(node->data));
      if (result.hasHit()) return;
    }
  }
}

RaycastHit makeHit(Collider* c, Vec3 origin, Vec3 dir, float distance, const btVector3& normal) {
  RaycastHit h;
  h.collider = c;
  h.object = &c->object();
  h.rigidbody = c->attachedRigidbody();
  h.distance = distance;
  h.point = origin + dir * distance;
  h.normal = normalizedOrZero(fromBt(normal));
  return h;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

namespace {

const SceneObject* sceneObjectOf(const btCollisionObject* o) {
  if (o->getUserIndex() == detail::kKindCollider) return &static_cast<const Collider*>(o->getUserPointer())->object();
  if (o->getUserIndex() == detail::kKindBody) {
    const auto* s = static_cast<const detail::BodyState*>(o->getUserPointer());
    return s->owner ? &s->owner->object() : nullptr;
  }
  return nullptr;
}

const SceneObject* topOf(const SceneObject* o) {
  while (o && o->parent()) o = o->parent();
  return o;
}

// A trigger on a body's object or below it moves with that body and is part of it: it tells
// nothing of its own body (a cone's hit box sits on a child of the cone).
bool triggerOfBody(const btCollisionObject* trigger, const btCollisionObject* other) {
  if (trigger->getUserIndex() != detail::kKindCollider || other->getUserIndex() != detail::kKindBody) return false;
  const auto* s = static_cast<const detail::BodyState*>(other->getUserPointer());
  return s->owner && static_cast<const Collider*>(trigger->getUserPointer())->attachedRigidbody() == s->owner;
}

// Pairs that can neither push anything nor tell anybody anything never reach the narrow phase.
// A crowd of animated people carries a kinematic trigger on every limb, and their touching
// limbs would otherwise cost more than the rest of a frame together.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (!o0 || !o1) return true;
    const bool trigger0 = (o0->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    const bool trigger1 = (o1->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    if (trigger0 != trigger1 && triggerOfBody(trigger0 ? o0 : o1, trigger0 ? o1 : o0)) return false;
    const bool dynamic = !o0->isStaticOrKinematicObject() || !o1->isStaticOrKinematicObject();
    // A dynamic body against a solid is pushed, whether anybody listens or not.
    if (dynamic && !trigger0 && !trigger1) return true;
    // Everything else only tells, and is worth a pair only when one side has a receiver.
    if (o0->getUserIndex2() != detail::kReceives && o1->getUserIndex2() != detail::kReceives) return false;
    if (dynamic) return true;
    // Kinematic against kinematic or static: collisions are reported only with a dynamic body.
    if (!trigger0 && !trigger1) return false;
    // The limbs of one animated figure overlap at every joint; their triggers are not news.
    const SceneObject* top0 = topOf(sceneObjectOf(o0));
    return !top0 || top0 != topOf(sceneObjectOf(o1));
  }
};

// The step being run, as stamped on the objects that moved before it. Only one thread steps a
// world, and every step sets it first.
int gStepStamp = 0;
// Narrow phases run in the step under way; every step clears it first.
uint64_t gNarrowPhases = 0;

// Bullet's small blocks are kept for reuse once freed, in lists by size: its broad phase moves
// each proxy that stops or starts moving between its trees of resting and moving bounds, a node
// freed and one taken every time, and a school of figures moving now and then would otherwise
// ask the heap for blocks at every step. A block goes on the list of the largest class its
// usable size covers, so one taken from a list always fits; larger blocks go back to the heap.
// gBulletAllocations counts the blocks taken from the heap.
constexpr size_t kPoolClassBytes = 16;
constexpr size_t kPoolClasses = 64;  // blocks of up to 1 KiB
struct PooledBlock {
  PooledBlock* next;
};
struct BlockPool {
  std::mutex lock;  // worlds on other threads share the lists
  std::array<PooledBlock*, kPoolClasses + 1> lists{};
};
BlockPool& blockPool() {
  static BlockPool pool;
  return pool;
}

std::atomic<uint64_t> gBulletAllocations{0};
void* countedBulletAlloc(size_t size) {
  const size_t cls = (std::max(size, sizeof(PooledBlock)) + kPoolClassBytes - 1) / kPoolClassBytes;
  if (cls <= kPoolClasses) {
    BlockPool& pool = blockPool();
    {
      std::lock_guard<std::mutex> hold(pool.lock);
      if (PooledBlock* b = pool.lists[cls]) {
        pool.lists[cls] = b->next;
        return b;
      }
    }
    size = cls * kPoolClassBytes;
  }
  gBulletAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
// Bullet's default allocator is malloc and free too, so blocks from before the hook free alike;
// their usable size says which list they may join.
void countedBulletFree(void* p) {
  if (!p) return;
  const size_t cls = malloc_usable_size(p) / kPoolClassBytes;
  if (cls == 0 || cls > kPoolClasses) {
    std::free(p);
    return;
  }
  BlockPool& pool = blockPool();
  std::lock_guard<std::mutex> hold(pool.lock);
  auto* b = static_cast<PooledBlock*>(p);
  b->next = pool.lists[cls];
  pool.lists[cls] = b;
}

// A trigger only tells whether it overlaps: Bullet's pair of two convex shapes works out how deep
// each overlap goes (its EPA), every step, for a limb standing in a door's zone. A pair with a
// trigger on either side is asked only how far apart the shapes' cores are (GJK); overlapping, it
// gives one point at the depth that tells (the cores' distance less both margins, or less than
// nothing once the cores meet). That is the touch Bullet's pair reports: a point at a depth of at
// most zero. The pairs Bullet answers by exact shapes (box and box, sphere and sphere, sphere and
// box) keep Bullet's own answer, so a corner reads as it did.
class TriggerOverlapAlgorithm final : public btCollisionAlgorithm {
 public:
  TriggerOverlapAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
                          const btCollisionObjectWrapper* b)
      : btCollisionAlgorithm(info), manifold_(info.m_manifold) {
    if (!manifold_) {
      manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
      own_ = true;
    }
  }
  ~TriggerOverlapAlgorithm() override {
    if (own_ && manifold_) m_dispatcher->releaseManifold(manifold_);
  }
  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                        btManifoldResult* out) override {
    out->setPersistentManifold(manifold_);
    const auto* shapeA = static_cast<const btConvexShape*>(a->getCollisionShape());
    const auto* shapeB = static_cast<const btConvexShape*>(b->getCollisionShape());
    const btTransform& ta = a->getWorldTransform();
    const btTransform& tb = b->getWorldTransform();
    const btScalar margins = shapeA->getMargin() + shapeB->getMargin();
    btGjkEpaSolver2::sResults r;
    btVector3 normal(0, 1, 0);
    btVector3 onB = tb.getOrigin();
    btScalar depth = -margins;
    if (btGjkEpaSolver2::Distance(shapeA, ta, shapeB, tb, ta.getOrigin() - tb.getOrigin(), r)) {
      depth = r.distance - margins;
      if (depth > 0) return;
      if (r.distance > SIMD_EPSILON) normal = (r.witnesses[0] - r.witnesses[1]) / r.distance;
      onB = r.witnesses[1] + normal * shapeB->getMargin();
    } else if (r.status != btGjkEpaSolver2::sResults::Penetrating) {
      // GJK gave up: the shapes are all but touching.
      depth = 0;
    }
    out->addContactPoint(normal, onB, depth);
  }
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_ && own_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_;
  bool own_ = false;
};

class TriggerAwareDispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                      btPersistentManifold* shared, ebtDispatcherQueryType type) override {
    if (type == BT_CONTACT_POINT_ALGORITHMS && overlapOnly(*a, *b)) {
      btCollisionAlgorithmConstructionInfo info;
      info.m_dispatcher1 = this;
      info.m_manifold = shared;
      return new (allocateCollisionAlgorithm(sizeof(TriggerOverlapAlgorithm))) TriggerOverlapAlgorithm(info, a, b);
    }
    return btCollisionDispatcher::findAlgorithm(a, b, shared, type);
  }

 private:
  static bool overlapOnly(const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b) {
    if (a.getCollisionObject()->hasContactResponse() && b.getCollisionObject()->hasContactResponse()) return false;
    const btCollisionShape* sa = a.getCollisionShape();
    const btCollisionShape* sb = b.getCollisionShape();
    if (!sa->isConvex() || !sb->isConvex()) return false;
    auto exact = [](int t) { return t == BOX_SHAPE_PROXYTYPE || t == SPHERE_SHAPE_PROXYTYPE; };
    return !(exact(sa->getShapeType()) && exact(sb->getShapeType()));
  }
};

// Two objects that nothing pushes and that have not moved since their pair was last looked at
// still touch exactly as they did: their manifold is kept instead of being computed again. A
// school full of standing people is mostly such pairs.
//
// A trigger pair is looked at afresh: whether it touches is whether the shapes overlap now. Bullet
// keeps a manifold's points from step to step for the solver, and a point kept from an earlier
// step, moved along with its shapes, can read as touching a step after they parted (or, on a pair
// made later, a step later than on one made earlier): a trigger's enter and exit would hang on
// when its pair happened to be made.
void nearCallbackKeepingRest(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (pair.m_algorithm && o0->isStaticOrKinematicObject() && o1->isStaticOrKinematicObject() &&
      o0->getUserIndex3() != gStepStamp && o1->getUserIndex3() != gStepStamp)
    return;
  if (!dispatcher.needsCollision(o0, o1)) return;
  ++gNarrowPhases;
  if (pair.m_algorithm && (!o0->hasContactResponse() || !o1->hasContactResponse())) {
    // One list, its room kept from pair to pair: the steps run on one thread.
    static btManifoldArray manifolds;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

uint64_t Physics::bulletAllocations() { return gBulletAllocations.load(std::memory_order_relaxed); }

Physics::Physics(World& world) : world_(world) {
  static const bool hooked = [] {
    btAlignedAllocSetCustom(countedBulletAlloc, countedBulletFree);
    return true;
  }();
  (void)hooked;
  bullet_ = std::make_unique<detail::PhysicsWorld>();
  auto& b = *bullet_;
  b.pairFilter = std::make_unique<PairFilter>();
  b.config = std::make_unique<btDefaultCollisionConfiguration>();
  b.dispatcher = std::make_unique<TriggerAwareDispatcher>(b.config.get());
  b.dispatcher->setNearCallback(nearCallbackKeepingRest);
  b.broadphase = std::make_unique<detail::QueryBroadphase>();
  b.solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  b.world = std::make_unique<detail::CountingWorld>(b.dispatcher.get(), b.broadphase.get(), b.solver.get(),
                                                      b.config.get());
  b.world->setGravity(toBt(gravity_));
  // Resting contacts settle a millimetre deep instead of exactly at the surface. Bullet drops the
  // contact of a body's collider as soon as the collider's exact bounds stop touching the other
  // object's, so a ball resting on a floor at zero depth would lose it at the first hair of
  // separation, fall for a step every two seconds and never sleep.
  b.world->getSolverInfo().m_linearSlop = kRestingDepth;
  // Each island is solved on its own, so the extra rounds of a fixed joint's island (below) are
  // not run over every other awake island too. Islands share nothing: the result is the same.
  b.world->getSolverInfo().m_minimumSolverBatchSize = 1;
  b.world->getPairCache()->setOverlapFilterCallback(b.pairFilter.get());
  // Static colliders are refreshed by hand when they move; refreshing every box of the school
  // each step costs more than the whole step otherwise does.
  b.world->setForceUpdateAllAabbs(false);
  world.addHook(Stage::PhysicsStep, [this](World& w) { step(w.time().fixedDeltaTime()); });
}

Physics::~Physics() {
  // Components normally leave first (the world frees objects before services); whatever is
  // still registered is unhooked so its Bullet objects never outlive the Bullet world.
  auto& w = *bullet_->world;
  for (Joint* j : joints_) {
    if (j->state_->constraint) w.removeConstraint(j->state_->constraint.get());
    j->state_->constraint.reset();
    j->physics_ = nullptr;
  }
  for (Rigidbody* b : bodies_) {
    if (b->state_->inWorld) w.removeRigidBody(b->state_->body.get());
    b->state_->inWorld = false;
    b->physics_ = nullptr;
    b->object().setPoseFollowEntry(-1);
  }
  for (Collider* c : colliders_) {
    if (c->state_->inWorld) w.removeCollisionObject(c->state_->object.get());
    c->state_->inWorld = false;
    c->physics_ = nullptr;
    c->object().setPoseFollowEntry(-1);
  }
}

void Physics::setGravity(Vec3 g) {
  gravity_ = g;
  bullet_->world->setGravity(toBt(g));
  for (Rigidbody* b : bodies_)
    if (b->useGravity() && b->state_->body) b->state_->body->setGravity(toBt(g));
}

// ---------------------------------------------------------------------------------------------
// Registration

void Physics::follow(SceneObject& o, Collider* c, Rigidbody* b) {
  int entry = o.poseFollowEntry();
  if (entry < 0) {
    if (freeFollows_.empty()) {
      entry = static_cast<int>(follows_.size());
      follows_.emplace_back();
    } else {
      entry = freeFollows_.back();
      freeFollows_.pop_back();
    }
    o.setPoseFollowEntry(entry);
  }
  Follow& f = follows_[static_cast<size_t>(entry)];
  if (c) f.colliders.push_back(c);
  if (b) f.bodies.push_back(b);
}

void Physics::unfollow(SceneObject& o, const Collider* c, const Rigidbody* b) {
  const int entry = o.poseFollowEntry();
  if (entry < 0) return;
  Follow& f = follows_[static_cast<size_t>(entry)];
  if (c) std::erase(f.colliders, c);
  if (b) std::erase(f.bodies, b);
  if (!f.colliders.empty() || !f.bodies.empty()) return;
  o.setPoseFollowEntry(-1);
  freeFollows_.push_back(entry);
}

void Physics::addCollider(Collider& c) {
  ColliderState& s = *c.state_;
  s.id = nextId_++;
  s.object = std::make_unique<btCollisionObject>();
  s.object->setUserIndex(detail::kKindCollider);
  s.object->setUserPointer(&c);
  s.object->setFriction(kDefaultFriction);
  colliders_.push_back(&c);
  follow(c.object(), &c, nullptr);
  attachmentsChanged();
}

// The compound points at the collider's shape, which is about to go: take it out at once.
void Physics::detachFromCompound(Collider& c) {
  ColliderState& s = *c.state_;
  if (!s.inCompound || !s.body) return;
  BodyState& bs = *s.body->state_;
  auto it = std::find(bs.children.begin(), bs.children.end(), &c);
  if (it != bs.children.end()) {
    const int index = static_cast<int>(it - bs.children.begin());
    if (bs.inWorld) {
      bullet_->world->removeRigidBody(bs.body.get());
      bs.inWorld = false;
    }
    bs.compound->removeChildShapeByIndex(index);
    // removeChildShapeByIndex swaps the last child into the hole.
    bs.children[static_cast<size_t>(index)] = bs.children.back();
    bs.children.pop_back();
    bs.childTransforms[static_cast<size_t>(index)] = bs.childTransforms.back();
    bs.childTransforms.pop_back();
    bs.solid = !bs.children.empty();
    if (!bs.solid) bs.body->setCollisionShape(bs.placeholder.get());
  }
  bs.rebuild = true;
  s.inCompound = false;
}

void Physics::removeCollider(Collider& c) {
  ColliderState& s = *c.state_;
  if (s.lazy) std::erase(lazy_, &c);
  s.lazy = false;
  if (s.inWorld) bullet_->world->removeCollisionObject(s.object.get());
  s.inWorld = false;
  detachFromCompound(c);
  s.inCompound = false;
  if (s.body) std::erase(s.body->state_->riders, &c);
  std::erase(receivingColliders_, &c);
  std::erase(waitMoved_, &c);
  std::erase(colliders_, &c);
  std::erase(movedColliders_, &c);
  unfollow(c.object(), &c, nullptr);
  attachmentsChanged();
}

void Physics::addBody(Rigidbody& b) {
  BodyState& s = *b.state_;
  s.id = nextId_++;
  s.compound = std::make_unique<btCompoundShape>();
  s.placeholder = std::make_unique<btSphereShape>(0.05f);
  btVector3 inertia(0, 0, 0);
  s.placeholder->calculateLocalInertia(b.mass(), inertia);
  btRigidBody::btRigidBodyConstructionInfo info(b.mass(), nullptr, s.placeholder.get(), inertia);
  info.m_friction = kDefaultFriction;
  s.body = std::make_unique<btRigidBody>(info);
  s.body->setUserIndex(detail::kKindBody);
  s.body->setUserPointer(&s);
  setSleepThresholds(*s.body, b.mass(), inertia);
  s.body->setWorldTransform(toBt(worldPose(b.object())));
  bodies_.push_back(&b);
  follow(b.object(), nullptr, &b);
  attachmentsChanged();
}

void Physics::removeBody(Rigidbody& b) {
  BodyState& s = *b.state_;
  for (Joint* j : joints_) {
    auto& js = *j->state_;
    if (!js.constraint) continue;
    if (&js.constraint->getRigidBodyA() == s.body.get() || &js.constraint->getRigidBodyB() == s.body.get()) {
      bullet_->world->removeConstraint(js.constraint.get());
      js.constraint.reset();
      js.dirty = true;
    }
  }
  if (s.inWorld) bullet_->world->removeRigidBody(s.body.get());
  s.inWorld = false;
  for (Collider* c : colliders_)
    if (c->state_->body == &b) {
      c->state_->body = nullptr;
      c->state_->inCompound = false;
    }
  s.children.clear();
  s.riders.clear();
  std::erase(listeningBodies_, &b);
  std::erase(bodies_, &b);
  std::erase(movedBodies_, &b);
  unfollow(b.object(), nullptr, &b);
  attachmentsChanged();
}

void Physics::addJoint(Joint& j) {
  joints_.push_back(&j);
  structureChanged();
}

void Physics::removeJoint(Joint& j) {
  auto& js = *j.state_;
  if (js.constraint) bullet_->world->removeConstraint(js.constraint.get());
  js.constraint.reset();
  std::erase(joints_, &j);
}

// ---------------------------------------------------------------------------------------------
// Sync: game-side state into Bullet

void Physics::syncAttachments() {
  for (Rigidbody* b : bodies_) b->state_->riders.clear();
  for (Collider* c : colliders_) {
    ColliderState& s = *c->state_;
    Rigidbody* body = isController(*c) ? nullptr : c->object().getComponentInParent<Rigidbody>();
    s.parentSeen = c->object().parent();
    if (body) body->state_->riders.push_back(c);
    if (body == s.body) continue;
    if (s.body) s.body->state_->rebuild = true;
    if (body) body->state_->rebuild = true;
    s.body = body;
  }
  attachDirty_ = false;
}

void Physics::syncCollider(Collider& c, bool poses, bool mayWait) {
  ColliderState& s = *c.state_;
  auto& w = *bullet_->world;
  const bool live = c.enabled() && c.object().activeInHierarchy();
  const bool forBody = s.body && !c.isTrigger();
  // A trigger nobody receives pairs only with a receiving collider, and only a query or such a
  // pair can see it: a limb's trigger on a walking figure waits, pose and bounds, for a query
  // that can, or until it comes near a receiver. With receivers about, it keeps its bounds at the
  // pose it waits with for that test.
  if (mayWait && live && s.inWorld && s.havePose && !s.shapeDirty && c.isTrigger() && !isController(c) &&
      !s.hasReceiver && s.shape) {
    if (!receiverObjects_.empty()) noteWaitMoved(c);
    if (!s.lazy) {
      s.lazy = true;
      lazy_.push_back(&c);
    }
    const int layer = c.layer();
    if (layer >= 0 && layer < 32) lazyLayers_ |= LayerMask{1} << layer;
    return;
  }
  if (s.lazy) {
    s.lazy = false;
    lazyStale_ = true;
  }
  s.farUnderLayout = 0;
  if (poses || !s.havePose) {
    s.pose = worldPose(c.object());
    s.havePose = true;
  }
  const bool shapeStale = s.shapeDirty || s.builtScale != s.pose.scale || s.builtForBody != forBody;
  const bool wantStandalone = live && !forBody;
  if (shapeStale && live) {
    if (s.inWorld) w.removeCollisionObject(s.object.get());
    s.inWorld = false;
    detachFromCompound(c);
    detail::buildShape(c, s, s.pose.scale, forBody);
    if (s.shape) {
      s.object->setCollisionShape(s.shape.get());
      // The shape's bounding sphere, where the offset puts it; a hair larger against rounding.
      btVector3 centre;
      btScalar radius = 0;
      s.shape->getBoundingSphere(centre, radius);
      const btScalar reach = s.offset.getOrigin().length() + centre.length() + radius;
      s.waitReach = reach * 1.0001f + 1e-4f;
    }
  }
  if (forBody && s.body && (live && s.shape) != s.inCompound) s.body->state_->rebuild = true;

  if (!wantStandalone || !s.shape) {
    if (s.inWorld) w.removeCollisionObject(s.object.get());
    s.inWorld = false;
    return;
  }
  const bool controller = isController(c);
  const int group = controller ? detail::kGroupController
                    : s.body   ? detail::kGroupBody
                    : c.isTrigger() ? detail::kGroupStaticTrigger
                                    : detail::kGroupStatic;
  if (s.inWorld && s.group != group) {
    w.removeCollisionObject(s.object.get());
    s.inWorld = false;
  }
  btTransform t;
  if (controller) t = btTransform(btQuaternion::getIdentity(), toBt(s.pose.position + s.pose.rotation * fromBt(s.offset.getOrigin())));
  else t = toBt(s.pose) * s.offset;
  if (!s.inWorld) {
    int flags = s.object->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    flags |= group == detail::kGroupStatic || group == detail::kGroupStaticTrigger
                 ? btCollisionObject::CF_STATIC_OBJECT
                 : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    s.object->forceActivationState(restingState(c));
    s.object->setWorldTransform(t);
    s.object->setInterpolationWorldTransform(t);
    detail::stampMove(*s.object, steps_ + 1);
    const int mask = group == detail::kGroupController ? detail::kMaskController
                     : group == detail::kGroupBody     ? detail::kMaskBody
                     : group == detail::kGroupStaticTrigger ? detail::kMaskStaticTrigger
                                                        : detail::kMaskStatic;
    w.addCollisionObject(s.object.get(), group, mask);
    s.inWorld = true;
    s.group = group;
  } else if (!(s.object->getWorldTransform() == t)) {
    s.object->setWorldTransform(t);
    detail::stampMove(*s.object, steps_ + 1);
    w.refreshAabb(s.object.get());
  }
}

namespace {
// The joint's own body is the one on its object.
bool jointEnds(const Joint& j, const Rigidbody& b) { return &j.object() == &b.object() || j.connectedBody() == &b; }
}  // namespace

// A kinematic body with no solid collider moves nothing and touches nothing, so Bullet is spared
// its bounds, its velocity and its island; unless a joint ties it to a dynamic body (a ragdoll
// hangs from it).
bool Physics::needsBullet(const Rigidbody& b) const {
  if (!b.isKinematic() || b.state_->solid) return true;
  for (const Joint* j : joints_) {
    if (!jointEnds(*j, b)) continue;
    const Rigidbody* own = j->object().getComponent<Rigidbody>();
    const Rigidbody* other = j->connectedBody();
    const Rigidbody* partner = own == &b ? other : own;
    if (partner && partner != &b && !partner->isKinematic()) return true;
  }
  return false;
}

// After `b` was rebuilt, a partner through a joint may now need Bullet or no longer need it.
void Physics::wakePartners(const Rigidbody& b) {
  for (const Joint* j : joints_) {
    if (!jointEnds(*j, b)) continue;
    for (Rigidbody* p : {j->object().getComponent<Rigidbody>(), j->connectedBody()}) {
      if (!p || p == &b || p->state_->rebuild || (!p->state_->inWorld && !p->state_->parked)) continue;
      if (needsBullet(*p) == p->state_->inWorld) continue;
      p->state_->rebuild = true;
      partnersChanged_ = true;
    }
  }
}

int Physics::staleKinematicBounds() const { return bullet_->world->staleKinematicBounds(); }

// Statics sleep; whatever the engine moves stays awake, so that it meets a sleeping static (a
// receiving zone) and wakes what it pushes. Bullet's own bounds pass skips both kinds: the sync
// refreshes the bounds of whatever it moves.
int Physics::restingState(const Collider& c) const {
  const ColliderState& s = *c.state_;
  const bool standsStill = !isController(c) && !s.body;
  return standsStill ? ISLAND_SLEEPING : DISABLE_DEACTIVATION;
}

void Physics::rebuildBody(Rigidbody& b) {
  BodyState& s = *b.state_;
  auto& w = *bullet_->world;
  btRigidBody& body = *s.body;
  jointsStale_ = true;
  // Joints hold the body; they are rebuilt from the new state below.
  for (Joint* j : joints_) {
    auto& js = *j->state_;
    if (js.constraint && (&js.constraint->getRigidBodyA() == &body || &js.constraint->getRigidBodyB() == &body)) {
      w.removeConstraint(js.constraint.get());
      js.constraint.reset();
      js.dirty = true;
    }
    if (js.idle && jointEnds(*j, b)) js.dirty = true;
  }
  if (s.inWorld) w.removeRigidBody(&body);
  s.inWorld = false;
  s.parked = false;
  for (Collider* c : s.children) c->state_->inCompound = false;
  s.children.clear();
  s.childTransforms.clear();
  while (s.compound->getNumChildShapes() > 0) s.compound->removeChildShapeByIndex(s.compound->getNumChildShapes() - 1);

  const Pose bodyPose = worldPose(b.object());
  s.com = toBt(bodyPose.scale * b.centerOfMass());
  const btTransform toCom(btQuaternion::getIdentity(), -s.com);
  for (Collider* c : colliders_) {
    ColliderState& cs = *c->state_;
    if (cs.body != &b || c->isTrigger() || !cs.shape || cs.shapeDirty) continue;
    if (!c->enabled() || !c->object().activeInHierarchy()) continue;
    const Pose rel = detail::poseUnder(c->object(), b.object());
    const btTransform t = toCom * btTransform(toBt(rel.rotation), toBt(bodyPose.scale * rel.position)) * cs.offset;
    s.compound->addChildShape(t, cs.shape.get());
    s.children.push_back(c);
    s.childTransforms.push_back(t);
    cs.inCompound = true;
  }
  s.solid = !s.children.empty();
  body.setCollisionShape(s.solid ? static_cast<btCollisionShape*>(s.compound.get()) : s.placeholder.get());

  int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.isKinematic()) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    body.getCollisionShape()->calculateLocalInertia(b.mass(), inertia);
    // A body with no solid collider turns as a ball of its mass 1.4 m across, not as the 5 cm
    // placeholder Bullet holds for it: with that placeholder's inertia (a thousandth of its
    // mass), a collider-less body held by a joint (a ragdoll's model body) spun the limbs it
    // hangs from and kept them from ever coming to rest. A ball of a metre's radius was wrong the
    // other way: it outweighed the hips it hangs from fifty-fold, and a corpse, with its
    // character's root and model body held to its hips, swayed on the floor for hours.
    if (!s.solid) inertia = btVector3(1, 1, 1) * (kShapelessInertia * b.mass());
    body.setMassProps(b.mass(), inertia);
    setSleepThresholds(body, b.mass(), inertia);
    if (body.getActivationState() == DISABLE_DEACTIVATION) {
      // Made dynamic: it starts at rest where it stands.
      body.forceActivationState(ACTIVE_TAG);
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    }
    body.activate(true);
  }
  body.updateInertiaTensor();
  const RigidbodyConstraints k = b.constraints();
  using RC = RigidbodyConstraints;
  body.setLinearFactor(btVector3(hasFlag(k, RC::FreezePositionX) ? 0 : 1, hasFlag(k, RC::FreezePositionY) ? 0 : 1,
                                 hasFlag(k, RC::FreezePositionZ) ? 0 : 1));
  body.setAngularFactor(btVector3(hasFlag(k, RC::FreezeRotationX) ? 0 : 1, hasFlag(k, RC::FreezeRotationY) ? 0 : 1,
                                  hasFlag(k, RC::FreezeRotationZ) ? 0 : 1));
  if (b.useGravity()) body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  else body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);

  const btTransform t = detail::bodyFrame(bodyPose, s.com);
  if (!(body.getWorldTransform() == t)) detail::stampMove(body, steps_ + 1);
  body.setWorldTransform(t);
  body.setInterpolationWorldTransform(t);
  s.written = bodyPose;
  s.haveWritten = true;
  s.rebuild = false;
  if (b.object().activeInHierarchy()) {
    if (!needsBullet(b)) s.parked = true;
    else if (s.solid) w.addRigidBody(&body, detail::kGroupBody, detail::kMaskBody);
    else w.addRigidBody(&body, 0, 0);
    s.inWorld = !s.parked;
  }
  body.setGravity(b.useGravity() ? toBt(gravity_) : btVector3(0, 0, 0));
  if (!joints_.empty()) wakePartners(b);
}

void Physics::syncBody(Rigidbody& b, bool poses) {
  BodyState& s = *b.state_;
  auto& w = *bullet_->world;
  const bool live = b.object().activeInHierarchy();
  if (s.rebuild) rebuildBody(b);
  if (!live) {
    if (s.inWorld) w.removeRigidBody(s.body.get());
    s.inWorld = false;
    s.parked = false;
    return;
  }
  if (s.parked) return;
  if (!s.inWorld) {
    rebuildBody(b);
    return;
  }
  if (!poses) return;
  const Pose pose = worldPose(b.object());
  btRigidBody& body = *s.body;
  const bool moved = !s.haveWritten || pose.position != s.written.position || pose.rotation != s.written.rotation;
  if (moved) {
    const btTransform t = detail::bodyFrame(pose, s.com);
    if (!(body.getWorldTransform() == t)) detail::stampMove(body, steps_ + 1);
    body.setWorldTransform(t);
    // A kinematic body's velocity comes from the move (interpolation transform = where it was);
    // a dynamic body moved by hand is teleported.
    if (!b.isKinematic()) {
      body.setInterpolationWorldTransform(t);
      body.activate(true);
    }
    w.refreshAabb(&body);
  }
  s.written = pose;
  s.haveWritten = true;
  bool childMoved = false;
  const btTransform toCom(btQuaternion::getIdentity(), -s.com);
  for (size_t i = 0; i < s.children.size(); ++i) {
    const Collider& c = *s.children[i];
    if (&c.object() == &b.object()) continue;
    const Pose rel = detail::poseUnder(c.object(), b.object());
    const btTransform t = toCom * btTransform(toBt(rel.rotation), toBt(pose.scale * rel.position)) * c.state_->offset;
    if (t == s.childTransforms[i]) continue;
    s.childTransforms[i] = t;
    s.compound->updateChildTransform(static_cast<int>(i), t, false);
    childMoved = true;
  }
  if (childMoved) {
    s.compound->recalculateLocalAabb();
    w.refreshAabb(&body);
  }
}

void Physics::syncJoint(Joint& j) {
  auto& js = *j.state_;
  if (j.hadConnected_ && !j.connected_) {
    j.hadConnected_ = false;
    js.dirty = true;
  }
  if (!js.dirty && (js.constraint || js.idle)) return;
  auto& w = *bullet_->world;
  if (js.constraint) w.removeConstraint(js.constraint.get());
  js.constraint.reset();
  js.dirty = false;
  js.idle = false;
  Rigidbody* own = j.object().getComponent<Rigidbody>();
  if (!own) {
    logWarningOnce("joint:" + j.object().path(),
                   "joint on '%s' has no Rigidbody on its object; add one or the joint does nothing",
                   j.object().path().c_str());
    return;
  }
  Rigidbody* other = j.connected_.get();
  if (other == own) {
    logWarningOnce("jointself:" + j.object().path(),
                   "joint on '%s' is connected to its own body; joined to the world instead",
                   j.object().path().c_str());
    other = nullptr;
  }
  // Neither end can move under it: the solver is given nothing to hold (the rebuild of either
  // body looks at the joint again).
  if (own->isKinematic() && (!other || other->isKinematic())) {
    js.idle = true;
    return;
  }
  // A kinematic end kept out of Bullet is needed now that it holds a dynamic body.
  for (Rigidbody* end : {own, other})
    if (end && end->state_->parked) rebuildBody(*end);
  if (!own->state_->inWorld || (other && !other->state_->inWorld)) {
    js.dirty = true;  // try again once both bodies are simulated
    return;
  }
  const Pose ownPose = worldPose(own->object());
  btQuaternion basis = btQuaternion::getIdentity();
  btGeneric6DofSpring2Constraint* made = nullptr;
  if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) {
    const Vec3 x = normalizedOrZero(cj->def_.axis);
    Vec3 y = cj->def_.swingAxis - x * glm::dot(cj->def_.swingAxis, x);
    y = normalizedOrZero(y);
    if (x == Vec3(0.0f) || y == Vec3(0.0f)) {
      logWarningOnce("jointaxis:" + j.object().path(),
                     "CharacterJoint on '%s': axis and swingAxis must be non-zero and not parallel; using x and y",
                     j.object().path().c_str());
    } else {
      const Vec3 z = glm::cross(x, y);
      btMatrix3x3 m(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
      m.getRotation(basis);
    }
  }
  // Our body is B, the connected body (or the world) A, so angles read as our body's turn
  // relative to what it hangs from, whichever way it is joined.
  const btTransform frameOwn(basis, toBt(j.anchor_ * ownPose.scale) - own->state_->com);
  btRigidBody& rbOwn = *own->state_->body;
  std::unique_ptr<btGeneric6DofSpring2Constraint> c;
  if (other) {
    const btTransform jointWorld = rbOwn.getWorldTransform() * frameOwn;
    const btTransform frameOther = other->state_->body->getWorldTransform().inverse() * jointWorld;
    c = std::make_unique<btGeneric6DofSpring2Constraint>(*other->state_->body, rbOwn, frameOther, frameOwn);
  } else {
    c = std::make_unique<btGeneric6DofSpring2Constraint>(rbOwn, frameOwn);
  }
  made = c.get();
  made->setLinearLowerLimit(btVector3(0, 0, 0));
  made->setLinearUpperLimit(btVector3(0, 0, 0));
  if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) {
    const auto& d = cj->def_;
    const btScalar k = SIMD_PI / 180.0f;
    // The 6-dof constraint measures the twist the other way round from a limb's own turn.
    made->setAngularLowerLimit(btVector3(-d.highTwistLimit * k, -d.swing1Limit * k, -d.swing2Limit * k));
    made->setAngularUpperLimit(btVector3(-d.lowTwistLimit * k, d.swing1Limit * k, d.swing2Limit * k));
  } else {
    made->setAngularLowerLimit(btVector3(0, 0, 0));
    made->setAngularUpperLimit(btVector3(0, 0, 0));
    // A fixed joint may not give: with Bullet's ten rounds the two fixed joints from a corpse's
    // hips to its character's root were so soft that the corpse never came to rest. Its island
    // is solved with more.
    made->setOverrideNumSolverIterations(kFixedJointIterations);
  }
  w.addConstraint(made, !j.enableCollision_);
  js.constraint = std::move(c);
}

bool Physics::syncReceivers(bool structure) {
  auto& now = receiverScratch_;
  now.clear();
  for (const Behaviour* b : world_.contactReceivers())
    if (b->isActiveAndEnabled()) now.emplace_back(&b->object(), b->contactHooks());
  std::sort(now.begin(), now.end());
  // One entry per object, with the hooks of all its receivers.
  size_t kept = 0;
  for (size_t k = 0; k < now.size(); ++k) {
    if (kept > 0 && now[kept - 1].first == now[k].first) now[kept - 1].second |= now[k].second;
    else now[kept++] = now[k];
  }
  now.resize(kept);
  if (!structure && now == receiverObjects_) return false;
  const bool changed = now != receiverObjects_;
  receiverObjects_.swap(now);
  // The object's entry, or null when nothing on it receives.
  auto entryOf = [this](const SceneObject& o) -> const std::pair<const SceneObject*, ContactHooks>* {
    auto at = std::lower_bound(receiverObjects_.begin(), receiverObjects_.end(), &o,
                               [](const auto& e, const SceneObject* x) { return e.first < x; });
    return at != receiverObjects_.end() && at->first == &o ? &*at : nullptr;
  };
  // A pair is judged when it is made, so an object whose answer changed is put in the broad
  // phase again: its pairs are dropped and made anew under the new answer.
  auto mark = [this](btCollisionObject& o, bool inWorld, bool has) {
    o.setUserIndex2(has ? detail::kReceives : 0);
    if (inWorld) bullet_->world->refreshBroadphaseProxy(&o);
  };
  for (Rigidbody* b : bodies_) b->state_->listensNext = false;
  for (Collider* c : colliders_) {
    ColliderState& s = *c->state_;
    const auto* own = entryOf(c->object());
    const auto* bodys = s.body ? entryOf(s.body->object()) : nullptr;
    const bool has = own || bodys;
    s.hooks = static_cast<ContactHooks>((own ? own->second : 0) | (bodys ? bodys->second : 0));
    if (has && s.body && !c->isTrigger()) s.body->state_->listensNext = true;
    if (has == s.hasReceiver) continue;
    s.hasReceiver = has;
    mark(*s.object, s.inWorld, has);
  }
  for (Rigidbody* b : bodies_) {
    BodyState& s = *b->state_;
    if (s.listensNext == s.listens) continue;
    s.listens = s.listensNext;
    mark(*s.body, s.inWorld, s.listens);
  }
  receivingColliders_.clear();
  for (Collider* c : colliders_)
    if (c->state_->hasReceiver) receivingColliders_.push_back(c);
  listeningBodies_.clear();
  for (Rigidbody* b : bodies_)
    if (b->state_->listens) listeningBodies_.push_back(b);
  return changed;
}

void Physics::queueBody(Rigidbody& b, bool evenParked) {
  // A parked body (kinematic, shapeless, out of Bullet) has nothing to follow unless rebuilt.
  if (b.state_->queued || (!evenParked && b.state_->parked && !b.state_->rebuild)) return;
  b.state_->queued = true;
  movedBodies_.push_back(&b);
}

void Physics::sync(bool poses) {
  // A parent change anywhere moves the world's activity version on. The objects whose activity
  // or parent changed come with their subtrees: only what is on those is looked at, unless too
  // much changed to list.
  const bool activity = world_.activityVersion() != activitySeen_;
  bool activityWide = false;
  activityColliders_.clear();
  activityBodies_.clear();
  if (activity && poses) {
    world_.takeActivityChanges(activityChanged_, activityWide);
    if (!activityWide)
      for (SceneObject* o : activityChanged_) collectSubtree(*o);
    activityChanged_.clear();
  }
  if (activity) {
    const auto& looked = activityWide || !poses ? colliders_ : activityColliders_;
    for (size_t i = 0; i < looked.size() && !attachDirty_; ++i)
      if (looked[i]->object().parent() != looked[i]->state_->parentSeen) attachDirty_ = true;
  }
  const bool structure = structureDirty_ || attachDirty_;
  if (attachDirty_) syncAttachments();
  const bool receiversChanged = syncReceivers(structure);
  // Waiting is only for steps that change no attachment and no receiver; otherwise everything is
  // brought up to date.
  const bool mayWait = !structure && !receiversChanged;
  if (!mayWait) refreshWaiting(kAllLayers, true);
  if (poses) world_.takeMovedObjects(moved_);
  const bool full = !poses || structure || (activity && activityWide);
  if (full) {
    // Something may have changed that no pose shows (activity, shapes, attachments): every
    // collider and body is looked at.
    lazyLayers_ = 0;
    ++work_.fullSyncs;
    work_.syncVisits += colliders_.size() + bodies_.size();
    for (Collider* c : colliders_) syncCollider(*c, poses, mayWait);
    for (Rigidbody* b : bodies_) syncBody(*b, poses);
    if (poses) activitySeen_ = world_.activityVersion();
  } else {
    // Only what moved since the last step: the colliders and bodies on the objects that moved,
    // and the bodies whose compound has a child among them, each in creation order as the full
    // pass would take them.
    movedColliders_.clear();
    movedBodies_.clear();
    for (SceneObject* o : moved_) {
      const int entry = o->poseFollowEntry();
      if (entry < 0) continue;
      const Follow& f = follows_[static_cast<size_t>(entry)];
      for (Collider* c : f.colliders) {
        // A waiting trigger that moved again just goes on waiting, on its layer of now, with its
        // bounds of now while a receiver is about.
        if (mayWait && c->state_->lazy) {
          if (!receiverObjects_.empty()) noteWaitMoved(*c);
          const int layer = c->layer();
          if (layer >= 0 && layer < 32) lazyLayers_ |= LayerMask{1} << layer;
          continue;
        }
        movedColliders_.push_back(c);
        if (c->state_->body) queueBody(*c->state_->body);
      }
      for (Rigidbody* b : f.bodies) queueBody(*b);
    }
    // What sits under an object whose activity or parent changed may have come or gone.
    for (Collider* c : activityColliders_) {
      movedColliders_.push_back(c);
      if (c->state_->body) queueBody(*c->state_->body, true);
    }
    for (Rigidbody* b : activityBodies_) queueBody(*b, true);
    if (activity) activitySeen_ = world_.activityVersion();
    auto byId = [](const auto* x, const auto* y) { return x->state_->id < y->state_->id; };
    std::sort(movedColliders_.begin(), movedColliders_.end(), byId);
    movedColliders_.erase(std::unique(movedColliders_.begin(), movedColliders_.end()), movedColliders_.end());
    for (Collider* c : movedColliders_) {
      syncCollider(*c, true, mayWait);
      // Reshaped, a solid child asks its body for a rebuild.
      if (Rigidbody* b = c->state_->body; b && b->state_->rebuild) queueBody(*b, true);
    }
    std::sort(movedBodies_.begin(), movedBodies_.end(), byId);
    work_.syncVisits += movedColliders_.size() + movedBodies_.size();
    for (Rigidbody* b : movedBodies_) {
      b->state_->queued = false;
      syncBody(*b, true);
    }
    movedColliders_.clear();
    movedBodies_.clear();
  }
  if (lazyStale_) {
    std::erase_if(lazy_, [](const Collider* c) { return !c->state_->lazy; });
    lazyStale_ = false;
  }
  // The receivers are where this step has them: a trigger that waits near one is brought up to
  // date, so their pairs are made and ended as if it had kept up.
  if (mayWait && !receiverObjects_.empty()) refreshWaitingNearReceivers();
  // A body rebuilt above may have changed what its joint partners need, earlier in the list.
  while (partnersChanged_) {
    partnersChanged_ = false;
    for (Rigidbody* b : bodies_)
      if (b->state_->rebuild) syncBody(*b, poses);
  }
  // Joints change only with the structure or with a rebuild of a body they hold.
  if (full || jointsStale_) {
    jointsStale_ = false;
    for (Joint* j : joints_) syncJoint(*j);
  }
  structureDirty_ = false;
}

void Physics::collectSubtree(SceneObject& o) {
  if (const int entry = o.poseFollowEntry(); entry >= 0) {
    const Follow& f = follows_[static_cast<size_t>(entry)];
    activityColliders_.insert(activityColliders_.end(), f.colliders.begin(), f.colliders.end());
    activityBodies_.insert(activityBodies_.end(), f.bodies.begin(), f.bodies.end());
  }
  for (SceneObject* child : o.children()) collectSubtree(*child);
}

bool Physics::prepareQueryTree(LayerMask mask) {
  // A query that cannot see the "Ignore Raycast" layer may walk the query tree alone: nothing it
  // can hit is left out of it.
  if ((mask & (LayerMask{1} << detail::kIgnoreRaycastLayer)) != 0) return false;
  // Moves keep the tree's leaves current; a layer changes which objects belong in it.
  if (world_.layerVersion() == layerSeen_) return true;
  layerSeen_ = world_.layerVersion();
  auto& objects = bullet_->world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i)
    if (btBroadphaseProxy* p = objects[i]->getBroadphaseHandle()) bullet_->broadphase->place(*p);
  return true;
}

void Physics::prepareQuery() {
  if (structureDirty_) sync(false);
}

void Physics::refreshWaiting(LayerMask mask, bool hitTriggers) {
  // Most queries (sight lines on the default layers) see none of the waiting limbs: answered
  // from the layers they were on at the step, without a look at each.
  if (lazy_.empty() || !hitTriggers || (mask != kAllLayers && (mask & lazyLayers_) == 0)) return;
  size_t kept = 0;
  for (Collider* c : lazy_) {
    if (!layerInMask(c->layer(), mask)) {
      lazy_[kept++] = c;
      continue;
    }
    c->state_->lazy = false;
    syncCollider(*c, true, false);
  }
  lazy_.resize(kept);
  // What still waits is on layers outside the mask.
  lazyLayers_ = mask == kAllLayers ? 0 : lazyLayers_ & ~mask;
}

void Physics::noteWaitMoved(Collider& c) {
  if (c.state_->shape) waitMoved_.push_back(&c);
}

void Physics::takeWaitBounds(Collider& c) {
  ColliderState& s = *c.state_;
  const btVector3 at = toBt(c.object().position());
  const btVector3 reach(s.waitReach, s.waitReach, s.waitReach);
  s.waitMin = at - reach;
  s.waitMax = at + reach;
  s.waitExact = false;
}

void Physics::takeExactWaitBounds(Collider& c) {
  ColliderState& s = *c.state_;
  s.shape->getAabb(toBt(worldPose(c.object())) * s.offset, s.waitMin, s.waitMax);
  s.waitExact = true;
}

void Physics::refreshWaitingNearReceivers() {
  struct Bounds {
    btVector3 min, max;
    btScalar slack;
    btBroadphaseProxy* proxy;
  };
  // A handful of receivers at most in a scene: a small fixed list, looked through linearly.
  constexpr size_t kMaxBounds = 64;
  std::array<Bounds, kMaxBounds> bounds;
  size_t count = 0;
  bool overflow = false;
  auto add = [&](btCollisionObject& o) {
    btBroadphaseProxy* p = o.getBroadphaseHandle();
    if (!p) return;
    if (count == kMaxBounds) {
      overflow = true;
      return;
    }
    const btScalar r = o.isStaticOrKinematicObject() ? kStillReceiverReach : kReceiverReach;
    const btVector3 reach(r, r, r);
    bounds[count++] = {p->m_aabbMin - reach, p->m_aabbMax + reach, o.isStaticObject() ? 0.0f : kReceiverSlack, p};
  };
  for (const Collider* c : receivingColliders_)
    if (c->state_->inWorld) add(*c->state_->object);
  for (const Rigidbody* b : listeningBodies_)
    if (b->state_->inWorld) add(*b->state_->body);
  // More receivers than the list holds: every waiting trigger is brought up to date.
  if (overflow) {
    waitMoved_.clear();
    receiverBoundsSeen_.clear();
    refreshWaiting(kAllLayers, true);
    return;
  }
  // Each receiver's reach is looked at through a box a little larger, kept from look to look
  // while the reach stays inside it: a receiver that turns on the spot or moves a little (a gift
  // box, a rolling ball) changes nothing, and only the triggers that moved since can have come
  // near one. A reach that left its box lays every box anew, and every waiting trigger is looked
  // at.
  auto& seen = receiverBoundsSeen_;
  bool receiversMoved = seen.size() != count * 6;
  for (size_t i = 0; i < count && !receiversMoved; ++i)
    for (int k = 0; k < 3; ++k)
      if (bounds[i].min[k] < seen[i * 6 + k] || bounds[i].max[k] > seen[i * 6 + 3 + k]) receiversMoved = true;
  ReceiverGrid& grid = receiverGrid_;
  if (receiversMoved) {
    ++work_.waitRescans;
    ++receiverLayout_;
    seen.resize(count * 6);
    for (size_t i = 0; i < count; ++i)
      for (int k = 0; k < 3; ++k) {
        seen[i * 6 + k] = bounds[i].min[k] - bounds[i].slack;
        seen[i * 6 + 3 + k] = bounds[i].max[k] + bounds[i].slack;
      }
  }
  // From here on a receiver's reach is its box.
  for (size_t i = 0; i < count; ++i) {
    bounds[i].min = btVector3(seen[i * 6], seen[i * 6 + 1], seen[i * 6 + 2]);
    bounds[i].max = btVector3(seen[i * 6 + 3], seen[i * 6 + 4], seen[i * 6 + 5]);
  }
  if (receiversMoved) {
    // The grid is laid anew over the receivers' united boxes, at most 64 cells a side (the far
    // edge inside the last) and no cell under 4 m; its storage is kept from look to look.
    grid.nx = grid.nz = 0;
    if (count > 0) {
      btVector3 lo = bounds[0].min, hi = bounds[0].max;
      for (size_t i = 1; i < count; ++i) {
        lo.setMin(bounds[i].min);
        hi.setMax(bounds[i].max);
      }
      constexpr int kMaxCells = 64;
      const float extent = std::max(hi.x() - lo.x(), hi.z() - lo.z());
      grid.cell = std::max(4.0f, extent / static_cast<float>(kMaxCells - 1));
      grid.perCell = 1.0f / grid.cell;
      grid.x0 = lo.x();
      grid.z0 = lo.z();
      grid.nx = std::min(kMaxCells, static_cast<int>((hi.x() - lo.x()) / grid.cell) + 1);
      grid.nz = std::min(kMaxCells, static_cast<int>((hi.z() - lo.z()) / grid.cell) + 1);
      grid.cells.assign(static_cast<size_t>(grid.nx) * static_cast<size_t>(grid.nz), 0);
    }
  }
  // The cells a box covers, clipped to the grid; false when it lies wholly outside.
  auto cellRange = [&](const btVector3& mn, const btVector3& mx, int& ax, int& bx, int& az, int& bz) {
    if (grid.nx == 0) return false;
    // The receivers' boxes go in by the same rule, and it never decreases: a box that meets a
    // receiver's box shares a cell with it.
    const float fx0 = (mn.x() - grid.x0) * grid.perCell, fx1 = (mx.x() - grid.x0) * grid.perCell;
    const float fz0 = (mn.z() - grid.z0) * grid.perCell, fz1 = (mx.z() - grid.z0) * grid.perCell;
    // Also false for boxes with non-finite corners.
    if (!(fx1 >= 0.0f && fz1 >= 0.0f && fx0 < static_cast<float>(grid.nx) && fz0 < static_cast<float>(grid.nz)))
      return false;
    ax = std::max(0, static_cast<int>(fx0));
    bx = std::min(grid.nx - 1, static_cast<int>(fx1));
    az = std::max(0, static_cast<int>(fz0));
    bz = std::min(grid.nz - 1, static_cast<int>(fz1));
    return true;
  };
  if (receiversMoved)
    for (size_t i = 0; i < count; ++i) {
      int ax, bx, az, bz;
      if (!cellRange(bounds[i].min, bounds[i].max, ax, bx, az, bz)) continue;
      for (int z = az; z <= bz; ++z)
        for (int x = ax; x <= bx; ++x) grid.cells[static_cast<size_t>(z * grid.nx + x)] |= uint64_t{1} << i;
    }
  auto reaches = [&](const btVector3& mn, const btVector3& mx) {
    int ax, bx, az, bz;
    if (!cellRange(mn, mx, ax, bx, az, bz)) return false;
    uint64_t candidates = 0;
    for (int z = az; z <= bz; ++z)
      for (int x = ax; x <= bx; ++x) candidates |= grid.cells[static_cast<size_t>(z * grid.nx + x)];
    while (candidates) {
      const int i = std::countr_zero(candidates);
      candidates &= candidates - 1;
      const Bounds& b = bounds[static_cast<size_t>(i)];
      if (mn.x() <= b.max.x() && mx.x() >= b.min.x() && mn.y() <= b.max.y() && mx.y() >= b.min.y() &&
          mn.z() <= b.max.z() && mx.z() >= b.min.z())
        return true;
    }
    return false;
  };
  // Near at its pose of now, or as Bullet has it.
  // - Its pose of now: the cube around its position first, since most triggers are far from
  //   every receiver and a cube out of reach has its bounds out of reach; then its exact
  //   bounds, which are those of the pose it waits with (it has not moved since the cube).
  // - Bullet's bounds stay as they are while it waits, and the receivers' boxes while their
  //   layout stays: once found out of reach under a layout, they are not looked at again.
  auto near = [&](Collider& c) {
    ColliderState& s = *c.state_;
    if (reaches(s.waitMin, s.waitMax)) {
      if (s.waitExact) return true;
      takeExactWaitBounds(c);
      if (reaches(s.waitMin, s.waitMax)) return true;
    }
    if (s.farUnderLayout == receiverLayout_) return false;
    const btBroadphaseProxy* p = s.object->getBroadphaseHandle();
    if (!p || reaches(p->m_aabbMin, p->m_aabbMax)) return true;
    s.farUnderLayout = receiverLayout_;
    return false;
  };
  // A waiting trigger has no receiver, so its only pairs are with the receivers (the pair filter
  // refuses the rest): brought up to date, it is paired with those whose leaves it meets, as
  // Bullet's broad phase would pair it, without Bullet's search of both its trees for them.
  detail::QueryBroadphase& broadphase = *bullet_->broadphase;
  btOverlappingPairCache& pairs = *broadphase.getOverlappingPairCache();
  auto wake = [&](Collider& c) {
    c.state_->lazy = false;
    ++work_.waitWoken;
    broadphase.m_deferedcollide = true;
    syncCollider(c, true, false);
    broadphase.m_deferedcollide = false;
    auto* p = static_cast<btDbvtProxy*>(c.state_->object->getBroadphaseHandle());
    if (!p || !c.state_->inWorld) return;
    for (size_t i = 0; i < count; ++i) {
      auto* r = static_cast<btDbvtProxy*>(bounds[i].proxy);
      if (r != p && Intersect(p->leaf->volume, r->leaf->volume)) pairs.addOverlappingPair(p, r);
    }
  };
  if (!receiversMoved) {
    bool any = false;
    for (Collider* c : waitMoved_) {
      ColliderState& s = *c->state_;
      if (!s.lazy) continue;
      takeWaitBounds(*c);
      if (!near(*c)) continue;
      any = true;
      wake(*c);
    }
    waitMoved_.clear();
    if (any) std::erase_if(lazy_, [](const Collider* c) { return !c->state_->lazy; });
    return;
  }
  // Every waiting trigger is looked at, each at the pose it waits with.
  for (Collider* c : waitMoved_)
    if (c->state_->lazy) takeWaitBounds(*c);
  waitMoved_.clear();
  size_t kept = 0;
  for (Collider* c : lazy_) {
    if (!near(*c)) {
      lazy_[kept++] = c;
      continue;
    }
    wake(*c);
  }
  lazy_.resize(kept);
}

void Physics::syncTransforms() {
  sync(true);
  refreshWaiting(kAllLayers, true);
}

// ---------------------------------------------------------------------------------------------
// Step

void Physics::step(float dt) {
  if (dt <= 0.0f) return;
  sync(true);
  auto& simulated = bullet_->world->getNonStaticRigidBodies();
  for (int i = 0; i < simulated.size(); ++i) {
    btRigidBody& body = *simulated[i];
    if (body.getUserIndex() != detail::kKindBody) continue;
    BodyState& s = *static_cast<BodyState*>(body.getUserPointer());
    const Rigidbody* b = s.owner;
    if (!s.inWorld) continue;
    s.velocityBefore = fromBt(body.getLinearVelocity());
    if (b->isKinematic() || !body.isActive()) continue;
    const btScalar lin = std::max(0.0f, 1.0f - b->drag() * dt);
    const btScalar ang = std::max(0.0f, 1.0f - b->angularDrag() * dt);
    if (lin != 1.0f) body.setLinearVelocity(body.getLinearVelocity() * lin);
    if (ang != 1.0f) body.setAngularVelocity(body.getAngularVelocity() * ang);
  }
  // Moves were stamped where the engine set them (sync, write-back, controllers).
  gStepStamp = detail::stepStamp(steps_ + 1);
  gNarrowPhases = 0;
  auto& w = *bullet_->world;
  w.stepStamp = gStepStamp;
  const uint64_t ownAabbsBefore = w.ownAabbUpdates;
  if (!wheels_.empty()) stepWheels(dt);
  // No substeps: one Bullet step per fixed step, whatever the frame rate.
  w.stepSimulation(dt, 0, dt);
  ++steps_;
  work_.activeObjects += w.ownAabbUpdates - ownAabbsBefore;
  work_.narrowPhases += gNarrowPhases;
  writeBack();
  reportContacts();
  countStep();
}

void Physics::removeWheel(WheelCollider& wheel) { std::erase(wheels_, &wheel); }

namespace {
constexpr float kTwoPi = 6.28318530718f;
// A spin of 1 rad/s in revolutions per minute.
constexpr float kRpmPerRadPerSecond = 60.0f / kTwoPi;

// `v` along the plane of `normal`, unit; `fallback` when it stands on it.
btVector3 alongGround(const btVector3& v, const btVector3& normal, const btVector3& fallback) {
  btVector3 out = v - normal * v.dot(normal);
  return out.length2() > 1e-8f ? out.normalized() : fallback;
}
}  // namespace

void Physics::stepWheels(float dt) {
  // First every wheel's ray, so the tyres of one body share its mass by how many touch.
  for (WheelCollider* wheel : wheels_) {
    WheelCollider& wc = *wheel;
    wc.grounded_ = false;
    wc.ground_ = nullptr;
    Rigidbody* rb = wc.attachedRigidbody();
    const WheelColliderDef& d = wc.def_;
    const bool live = wc.enabled_ && wc.object().activeInHierarchy() && rb && !rb->isKinematic() &&
                      rb->state_->inWorld;
    if (live) {
      const SceneObject& o = wc.object();
      const Vec3 top = o.transformPoint(d.center);
      const Vec3 down = -o.up();
      const float length = d.suspensionDistance + d.radius;
      ClosestRay cb(kDefaultRaycastLayers, false);
      cb.skip = rb->state_->body.get();
      castRay(*bullet_, toBt(top), toBt(top + down * length), cb, false);
      if (cb.collider) {
        const float dist = cb.m_closestHitFraction * length;
        wc.grounded_ = true;
        wc.ground_ = cb.collider;
        wc.hit_ = WheelHit{};
        wc.hit_.point = top + down * dist;
        wc.hit_.normal = normalizedOrZero(fromBt(cb.normal));
        wc.hit_.collider = cb.collider;
        wc.extension_ = std::clamp(dist - d.radius, 0.0f, d.suspensionDistance);
        continue;
      }
    }
    wc.extension_ = d.suspensionDistance;
    // In the air the wheel turns freely: the motor spins it up, the brake down to a stop.
    const float inertia = 0.5f * d.mass * d.radius * d.radius;
    float spin = wc.rpm_ / kRpmPerRadPerSecond;
    spin += wc.motorTorque_ / inertia * dt;
    const float slow = wc.brakeTorque_ / inertia * dt;
    spin = std::abs(spin) <= slow ? 0.0f : spin - std::copysign(slow, spin);
    wc.rpm_ = spin * kRpmPerRadPerSecond;
  }
  for (WheelCollider* wheel : wheels_) {
    WheelCollider& wc = *wheel;
    if (!wc.grounded_) continue;
    Rigidbody* rb = wc.attachedRigidbody();
    int touching = 0;
    for (const WheelCollider* other : wheels_)
      if (other->grounded_ && other->attachedRigidbody() == rb) ++touching;
    const WheelColliderDef& d = wc.def_;
    btRigidBody& body = *rb->state_->body;
    const SceneObject& o = wc.object();
    const Quat rot = o.rotation();
    const btVector3 up = toBt(rot * kUp);
    const btVector3 n = toBt(wc.hit_.normal);
    const Quat steer = rot * angleAxis(wc.steerAngle_, kUp);
    const btVector3 fwd = alongGround(toBt(steer * kForward), n, toBt(rot * kForward));
    const btVector3 side = alongGround(toBt(steer * kRight), n, n.cross(fwd));
    const btVector3 point = toBt(wc.hit_.point);
    const btVector3 arm = point - body.getCenterOfMassPosition();
    const btVector3 v = body.getVelocityInLocalPoint(arm);
    const float compression = d.suspensionDistance - wc.extension_;
    const float load = std::max(0.0f, d.spring * compression - d.damper * v.dot(up));
    const float vf = v.dot(fwd);
    const float vs = v.dot(side);
    // The mass a push at the contact point moves, shared by the tyres on the ground. A tyre's
    // grip takes at most half its point's speed in a step: the tyres of one body push it
    // together, and stopping each point outright would overshoot and rock the body for ever.
    const auto share = [&](const btVector3& dir) {
      return 0.5f / (body.computeImpulseDenominator(point, dir) * static_cast<float>(touching));
    };
    // The brake stops the tyre's roll but never turns it back.
    const float brakeMax = wc.brakeTorque_ / d.radius;
    const float brake = -std::copysign(std::min(brakeMax, std::abs(vf) * share(fwd) / dt), vf);
    const float gripF = d.forwardFriction * load;
    const float gripS = d.sidewaysFriction * load;
    const float longForce = std::clamp(wc.motorTorque_ / d.radius + brake, -gripF, gripF);
    const float sideForce = std::clamp(-vs * share(side) / dt, -gripS, gripS);
    body.applyForce(up * load + fwd * longForce + side * sideForce, arm);
    if (wc.motorTorque_ != 0.0f) body.activate(true);
    wc.hit_.forwardDir = fromBt(fwd);
    wc.hit_.sidewaysDir = fromBt(side);
    wc.hit_.force = load;
    wc.hit_.forwardSlip = vf;
    wc.hit_.sidewaysSlip = vs;
    wc.rpm_ = vf / d.radius * kRpmPerRadPerSecond;
  }
}

void Physics::countStep() {
  auto& pw = *bullet_;
  ++work_.steps;
  work_.pairs += static_cast<uint64_t>(pw.world->getPairCache()->getNumOverlappingPairs());
  work_.aabbUpdates = pw.world->ownAabbUpdates + pw.world->engineAabbUpdates;
  // The solver takes the points of responding pairs in awake islands within the manifold's
  // processing threshold.
  const int manifolds = pw.dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = pw.dispatcher->getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!pw.dispatcher->needsResponse(o0, o1) || !(o0->isActive() || o1->isActive())) continue;
    for (int p = 0; p < m->getNumContacts(); ++p)
      if (m->getContactPoint(p).getDistance() <= m->getContactProcessingThreshold()) ++work_.contactsSolved;
  }
}

void Physics::writeBack() {
  auto& w = *bullet_->world;
  riders_.clear();
  auto& simulated = w.getNonStaticRigidBodies();
  // A body under another body's object (a ragdoll's limbs under its model, the model under the
  // character) is carried by that object's move. Bodies are written outermost first, so that each
  // ends where Bullet put it and is not taken for moved by hand (and teleported) at the next step.
  writeOrder_.clear();
  for (int i = 0; i < simulated.size(); ++i) {
    btRigidBody& body = *simulated[i];
    if (body.getUserIndex() != detail::kKindBody) continue;
    BodyState& s = *static_cast<BodyState*>(body.getUserPointer());
    if (!s.inWorld || s.owner->isKinematic() || !s.body->isActive()) continue;
    int depth = 0;
    for (const SceneObject* o = s.owner->object().parent(); o; o = o->parent()) ++depth;
    writeOrder_.push_back({depth, i});
  }
  // Within a depth in Bullet's order; a plain sort with the index as tie-break needs no buffer.
  std::sort(writeOrder_.begin(), writeOrder_.end(), [](const Written& x, const Written& y) {
    return x.depth != y.depth ? x.depth < y.depth : x.index < y.index;
  });
  for (const Written& at : writeOrder_) {
    btRigidBody& body = *simulated[at.index];
    BodyState& s = *static_cast<BodyState*>(body.getUserPointer());
    const Rigidbody* b = s.owner;
    const btTransform& t = s.body->getWorldTransform();
    SceneObject& o = b->object();
    o.setPosition(fromBt(t.getOrigin() - t.getBasis() * s.com));
    o.setRotation(fromBt(t.getRotation()));
    // Keep what Bullet gave, not the object's rounding of it, so an unmoved body is not teleported.
    s.written = worldPose(o);
    s.haveWritten = true;
    riders_.insert(riders_.end(), s.riders.begin(), s.riders.end());
  }
  // Triggers riding on bodies follow them now, so their overlaps are reported this step.
  std::sort(riders_.begin(), riders_.end(),
            [](const Collider* x, const Collider* y) { return x->state_->id < y->state_->id; });
  for (Collider* c : riders_) {
    ColliderState& cs = *c->state_;
    if (!cs.inWorld || cs.lazy || !cs.body || cs.body->isKinematic()) continue;
    cs.pose = worldPose(c->object());
    const btTransform t = toBt(cs.pose) * cs.offset;
    if (cs.object->getWorldTransform() == t) continue;
    cs.object->setWorldTransform(t);
    detail::stampMove(*cs.object, steps_ + 1);
    w.refreshAabb(cs.object.get());
  }
}

void Physics::reportContacts() {
  auto& pw = *bullet_;
  auto& cur = pw.current;
  cur.clear();
  // Nobody receives: no touch can be told, and none is kept for the exits of the next step.
  if (receiverObjects_.empty()) {
    pw.previous.clear();
    return;
  }
  auto moving = [](const Collider& c) { return c.state_->body != nullptr || isController(c); };
  auto dynamicBody = [](const Collider& c) { return c.state_->body && !c.state_->body->isKinematic(); };
  const int manifolds = pw.dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = pw.dispatcher->getManifoldByIndexInternal(i);
    // A collider with a receiver is on an object marked so (a solid one on its body's), so a
    // manifold of two unmarked objects has no point anybody is told of.
    if (m->getBody0()->getUserIndex2() != detail::kReceives && m->getBody1()->getUserIndex2() != detail::kReceives)
      continue;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      Collider* c0 = detail::colliderOf(m->getBody0(), pt.m_index0);
      Collider* c1 = detail::colliderOf(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      // Pushing pairs are made for everybody, but only receivers are told of them.
      if (!c0->state_->hasReceiver && !c1->state_->hasReceiver) continue;
      if (c0->state_->body && c0->state_->body == c1->state_->body) continue;
      const bool trigger = c0->isTrigger() || c1->isTrigger();
      if (pt.getDistance() > (trigger ? 0.0f : kTouchDistance)) continue;
      if (trigger ? !(moving(*c0) || moving(*c1)) : !(dynamicBody(*c0) || dynamicBody(*c1))) continue;
      // m_normalWorldOnB points from body 1 towards body 0.
      ContactPoint for0{fromBt(pt.getPositionWorldOnB()), fromBt(pt.m_normalWorldOnB), pt.getDistance()};
      ContactPoint for1{fromBt(pt.getPositionWorldOnA()), -fromBt(pt.m_normalWorldOnB), pt.getDistance()};
      const bool swap = c0->state_->id > c1->state_->id;
      detail::Touch& t = cur.emplace_back();
      t.a = swap ? c1 : c0;
      t.b = swap ? c0 : c1;
      t.idA = t.a->state_->id;
      t.idB = t.b->state_->id;
      t.trigger = trigger;
      t.forA = swap ? for1 : for0;
      t.forB = swap ? for0 : for1;
    }
  }
  // Sorting moves only indices; equal pairs keep their manifold order.
  auto& order = pw.touchOrder;
  order.resize(cur.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    return cur[x] < cur[y] || (!(cur[y] < cur[x]) && x < y);
  });
  // One entry per pair, with every contact point of its manifolds (solid pairs have points).
  auto& merged = pw.touchMerged;
  merged.clear();
  pw.pointsA.clear();
  pw.pointsB.clear();
  for (uint32_t i : order) {
    const detail::Touch& t = cur[i];
    if (merged.empty() || merged.back() < t) {
      merged.push_back(t);
      merged.back().first = static_cast<uint32_t>(pw.pointsA.size());
      merged.back().count = 0;
    }
    if (t.trigger) continue;
    pw.pointsA.push_back(t.forA);
    pw.pointsB.push_back(t.forB);
    ++merged.back().count;
  }
  cur.swap(merged);

  using Phase = detail::ContactPhase;
  auto velocity = [](const Collider& c) {
    return c.state_ && c.state_->body ? c.state_->body->state_->velocityBefore : Vec3(0.0f);
  };
  auto tell = [&](Collider& self, Collider& other, bool trigger, Phase phase, const ContactPoint* pts, size_t n) {
    if (!self.state_ || !self.state_->hasReceiver) return;
    // One record, reused: its contact list keeps its room from step to step.
    Collision& col = pw.collision;
    col.collider = nullptr;
    col.thisCollider = nullptr;
    col.rigidbody = nullptr;
    col.relativeVelocity = Vec3(0.0f);
    col.contacts.clear();
    if (!trigger) {
      col.collider = &other;
      col.thisCollider = &self;
      col.rigidbody = other.state_ ? other.state_->body : nullptr;
      col.relativeVelocity = velocity(self) - velocity(other);
      if (pts) col.contacts.assign(pts, pts + n);
    }
    SceneObject* targets[2] = {&self.object(), nullptr};
    if (self.state_->body && &self.state_->body->object() != &self.object())
      targets[1] = &self.state_->body->object();
    for (SceneObject* o : targets) {
      if (!o) continue;
      // The receivers on the object as they are now, in component order: a callback may add more.
      auto& told = tellScratch_;
      told.clear();
      for (Behaviour* r : world_.contactReceivers())
        if (&r->object() == o) told.push_back(r);
      for (size_t k = 0; k < told.size(); ++k) {
        Behaviour* b = told[k];
        if (!b->isActiveAndEnabled()) continue;
        if (trigger) {
          if (phase == Phase::Enter) b->onTriggerEnter(other);
          else if (phase == Phase::Stay) b->onTriggerStay(other);
          else b->onTriggerExit(other);
        } else {
          if (phase == Phase::Enter) b->onCollisionEnter(col);
          else if (phase == Phase::Stay) b->onCollisionStay(col);
          else b->onCollisionExit(col);
        }
      }
    }
  };

  // Events go out after the lists are settled: callbacks may add, disable or destroy colliders.
  using Event = detail::ContactEvent;
  auto& events = pw.events;
  events.clear();
  auto& prev = pw.previous;
  size_t i = 0, j = 0;
  auto key = [](const auto& x) { return std::make_tuple(x.idA, x.idB, x.trigger); };
  // An event is built when a receiver on either side overrides its hook; the others would be
  // told nothing (the hook does nothing), so leaving it out changes nothing they see.
  auto wanted = [](const Collider& a, const Collider& b, bool trigger, Phase phase) {
    const int bit = static_cast<int>(phase) + (trigger ? 0 : 3);
    return (((a.state_->hooks | b.state_->hooks) >> bit) & 1) != 0;
  };
  static_assert(kTriggerStay == kTriggerEnter << 1 && kTriggerExit == kTriggerEnter << 2 &&
                kCollisionEnter == kTriggerEnter << 3 && kCollisionExit == kTriggerEnter << 5);
  while (i < prev.size() || j < cur.size()) {
    if (j < cur.size() && (i >= prev.size() || key(cur[j]) < key(prev[i]))) {
      if (wanted(*cur[j].a, *cur[j].b, cur[j].trigger, Phase::Enter))
        events.push_back({Phase::Enter, cur[j].trigger, cur[j].a, cur[j].b, j});
      ++j;
    } else if (i < prev.size() && (j >= cur.size() || key(prev[i]) < key(cur[j]))) {
      const Collider* a = prev[i].a.get();
      const Collider* b = prev[i].b.get();
      if (a && b && wanted(*a, *b, prev[i].trigger, Phase::Exit))
        events.push_back({Phase::Exit, prev[i].trigger, prev[i].a, prev[i].b, SIZE_MAX});
      ++i;
    } else {
      if (wanted(*cur[j].a, *cur[j].b, cur[j].trigger, Phase::Stay))
        events.push_back({Phase::Stay, cur[j].trigger, cur[j].a, cur[j].b, j});
      ++i;
      ++j;
    }
  }
  work_.contactEvents += events.size();
  prev.clear();
  for (const auto& t : cur) prev.push_back({t.idA, t.idB, t.trigger, Ref<Collider>(t.a), Ref<Collider>(t.b)});
  for (size_t k = 0; k < events.size(); ++k) {
    const Event e = events[k];
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    const detail::Touch* t = e.touch == SIZE_MAX ? nullptr : &cur[e.touch];
    const ContactPoint* ptsA = t ? pw.pointsA.data() + t->first : nullptr;
    const ContactPoint* ptsB = t ? pw.pointsB.data() + t->first : nullptr;
    const size_t n = t ? t->count : 0;
    tell(*a, *b, e.trigger, e.phase, ptsA, n);
    if ((a = e.a.get()) && (b = e.b.get())) tell(*b, *a, e.trigger, e.phase, ptsB, n);
  }
}

// ---------------------------------------------------------------------------------------------
// Queries

std::optional<RaycastHit> Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                           bool hitTriggers) {
  return castClosest(origin, direction, maxDistance, mask, hitTriggers, false);
}

std::optional<RaycastHit> Physics::castClosest(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                               bool hitTriggers, bool firstHit) {
  const Vec3 dir = normalizedOrZero(direction);
  const float length = std::min(maxDistance, kMaxRayDistance);
  if (dir == Vec3(0.0f) || !(length > 0.0f)) return std::nullopt;
  prepareQuery();
  refreshWaiting(mask, hitTriggers);
  const bool queryTree = prepareQueryTree(mask);
  ClosestRay cb(mask, hitTriggers);
  if (firstHit)
    castRayUntilHit(*bullet_, toBt(origin), toBt(origin + dir * length), cb, queryTree);
  else
    castRay(*bullet_, toBt(origin), toBt(origin + dir * length), cb, queryTree);
  if (!cb.collider) return std::nullopt;
  return makeHit(cb.collider, origin, dir, cb.m_closestHitFraction * length, cb.normal);
}

std::vector<RaycastHit> Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                            bool hitTriggers) {
  std::vector<RaycastHit> out;
  const Vec3 dir = normalizedOrZero(direction);
  const float length = std::min(maxDistance, kMaxRayDistance);
  if (dir == Vec3(0.0f) || !(length > 0.0f)) return out;
  prepareQuery();
  refreshWaiting(mask, hitTriggers);
  const bool queryTree = prepareQueryTree(mask);
  AllRay cb(mask, hitTriggers);
  castRay(*bullet_, toBt(origin), toBt(origin + dir * length), cb, queryTree);
  std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const AllRay::Hit& a, const AllRay::Hit& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return a.collider->state_->id < b.collider->state_->id;
  });
  out.reserve(cb.hits.size());
  for (const auto& h : cb.hits) out.push_back(makeHit(h.collider, origin, dir, h.fraction * length, h.normal));
  return out;
}

std::optional<RaycastHit> Physics::linecast(Vec3 from, Vec3 to, LayerMask mask, bool hitTriggers) {
  const float length = distance(from, to);
  if (!(length > 0.0f)) return std::nullopt;
  return castClosest(from, to - from, length, mask, hitTriggers, false);
}

std::optional<RaycastHit> Physics::linecastAny(Vec3 from, Vec3 to, LayerMask mask, bool hitTriggers) {
  const float length = distance(from, to);
  if (!(length > 0.0f)) return std::nullopt;
  return castClosest(from, to - from, length, mask, hitTriggers, true);
}

std::vector<Collider*> Physics::overlapSphere(Vec3 center, float radius, LayerMask mask, bool hitTriggers) {
  std::vector<Collider*> out;
  if (!(radius > 0.0f)) return out;
  prepareQuery();
  refreshWaiting(mask, hitTriggers);
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  OverlapCallback cb(&probe, mask, hitTriggers);
  bullet_->world->contactTest(&probe, cb);
  out = std::move(cb.found);
  std::sort(out.begin(), out.end(),
            [](const Collider* a, const Collider* b) { return a->state_->id < b->state_->id; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace eng
