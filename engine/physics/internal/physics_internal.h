#pragma once
// The Bullet side of physics. Only the physics .cpp files include this header: no Bullet type
// may reach a public engine header or game code.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

namespace eng {
class Collider;
class Rigidbody;
class SceneObject;
struct StaticTriangle;
}  // namespace eng

namespace eng::detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// World pose of an object as position, rotation and lossy scale, composed from the local values
// the same way SceneObject does, but in one walk.
struct Pose {
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 scale{1.0f};
  bool operator==(const Pose&) const = default;
};
Pose worldPose(const SceneObject& o);
// Pose of `o` in the frame of its ancestor `top` (position in top's scaled space). Built from
// local values only, so it repeats bit for bit while nothing between them moves.
Pose poseUnder(const SceneObject& o, const SceneObject& top);
inline btTransform toBt(const Pose& p) { return btTransform(toBt(p.rotation), toBt(p.position)); }
// Bullet's frame of a body whose object stands at `p`: the object's axes, its origin moved to the
// centre of mass `com` (in those axes, scaled).
inline btTransform bodyFrame(const Pose& p, const btVector3& com) {
  btTransform t(toBt(p.rotation), toBt(p.position));
  t.setOrigin(t(com));
  return t;
}

// Collision object user index: what the user pointer is.
inline constexpr int kKindCollider = 1;  // a Collider*
inline constexpr int kKindBody = 2;      // a BodyState* whose compound children are colliders

// Collision object user index 3: the step before which the engine last moved the object, so a
// pair of two objects that nothing pushes is looked at again only when one of them moved.
inline int stepStamp(uint64_t step) { return static_cast<int>(step & 0x3fffffff); }
inline void stampMove(btCollisionObject& o, uint64_t nextStep) { o.setUserIndex3(stepStamp(nextStep)); }

// Collision object user index 2: some collider it stands for has a contact receiver.
inline constexpr int kReceives = 1;

// Broadphase groups. Static pairs are never made; controllers skip static solids (they sweep
// against them) and each other (nothing to report).
inline constexpr int kGroupStatic = 1 << 6;
inline constexpr int kGroupStaticTrigger = 1 << 7;
inline constexpr int kGroupBody = 1 << 8;
inline constexpr int kGroupController = 1 << 9;
inline constexpr int kMaskStatic = kGroupBody;
inline constexpr int kMaskStaticTrigger = kGroupBody | kGroupController;
inline constexpr int kMaskBody = kGroupStatic | kGroupStaticTrigger | kGroupBody | kGroupController;
inline constexpr int kMaskController = kGroupStaticTrigger | kGroupBody;

struct ColliderState {
  uint64_t id = 0;
  std::unique_ptr<btCollisionShape> shape;
  // Mesh data the shape points into (scaled vertices, indices).
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  btTransform offset = btTransform::getIdentity();  // shape frame in the object's (unscaled) frame
  Vec3 builtScale{0.0f};
  bool shapeDirty = true;
  bool builtForBody = false;

  // Standalone collision object: static colliders, triggers, controllers.
  std::unique_ptr<btCollisionObject> object;
  bool inWorld = false;
  int group = 0;

  Rigidbody* body = nullptr;  // attached body, found at the last attachment pass
  const SceneObject* parentSeen = nullptr;
  bool inCompound = false;
  bool live = false;
  bool havePose = false;
  Pose pose;  // of the collider's object at the last sync
  bool hasReceiver = false;  // a receiving behaviour on its object or its body's object
  ContactHooks hooks = 0;    // the hooks those receivers override
  bool lazy = false;         // in Physics::lazy_: its pose and bounds wait for a query
  // While it waits with receivers in the world: its bounds at the pose it waits with, exact or
  // (waitExact false) the cube around its object's position that holds them at any turn.
  btVector3 waitMin{0, 0, 0}, waitMax{0, 0, 0};
  bool waitExact = false;
  // How far the shape's bounds reach from the object's position, whichever way it is turned.
  btScalar waitReach = 0;
  // The receivers' layout (Physics::receiverLayout_) under which its bounds in Bullet were found
  // out of every receiver's reach; 0 once Bullet's bounds may have changed.
  uint64_t farUnderLayout = 0;
  btDbvtNode* queryLeaf = nullptr;  // its leaf in QueryBroadphase::queryTree, while it is there

  // The query-tree leaf of a collision object's collider or body, and whether a query that
  // cannot see the "Ignore Raycast" layer can hit it (one of its colliders is on another layer).
  static btDbvtNode*& queryLeafOf(const btCollisionObject& o);
  static bool seenWithoutIgnoreRaycast(const btCollisionObject& o);
};

struct BodyState {
  Rigidbody* owner = nullptr;
  uint64_t id = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;
  std::unique_ptr<btRigidBody> body;
  std::vector<Collider*> children;          // compound child i is children[i]
  std::vector<btTransform> childTransforms;
  bool inWorld = false;
  bool rebuild = true;
  bool solid = false;  // has children (else the placeholder, touching nothing)
  Pose written;        // object pose last given to or taken from Bullet
  btVector3 com{0, 0, 0};  // centre of mass in the body frame, scaled; compound children sit around it
  bool haveWritten = false;
  Vec3 velocityBefore{0.0f};
  bool listens = false;  // one of its solid colliders has a receiver
  bool listensNext = false;
  bool parked = false;   // live, but kept out of Bullet: kinematic, shapeless and tied to nothing dynamic
  bool queued = false;   // in the step's list of bodies to sync
  std::vector<Collider*> riders;  // every collider attached to it, at the last attachment pass
  btDbvtNode* queryLeaf = nullptr;  // see ColliderState::queryLeaf
};

// The layer no query of the default layers sees (Unity's "Ignore Raycast"): the figures' limbs,
// roots and controllers are on it.
inline constexpr int kIgnoreRaycastLayer = 2;

// Bullet's broad phase, with a tree of its own beside Bullet's two for the queries that cannot
// see the "Ignore Raycast" layer (the sight lines, the default rays). That tree holds only the
// objects such a query can hit, each with the bounds Bullet has for it, so their walks pass over
// the thousand limbs of the figures. Bullet's own trees, pairs and order are as without it.
class QueryBroadphase final : public btDbvtBroadphase {
 public:
  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override {
    btBroadphaseProxy* p = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                                         collisionFilterMask, dispatcher);
    place(*p);
    return p;
  }
  void destroyProxy(btBroadphaseProxy* p, btDispatcher* dispatcher) override {
    btDbvtNode*& leaf = ColliderState::queryLeafOf(*static_cast<const btCollisionObject*>(p->m_clientObject));
    if (leaf) queryTree.remove(leaf);
    leaf = nullptr;
    btDbvtBroadphase::destroyProxy(p, dispatcher);
  }
  // What an object's proxy may meet changes only with its layers, so a move just moves its leaf
  // (if it has one), kept a little larger than its bounds as Bullet keeps its own leaves.
  void setAabb(btBroadphaseProxy* p, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override {
    // Bullet's own pass sets the bounds of still objects too.
    const btVector3 &was0 = p->m_aabbMin, &was1 = p->m_aabbMax;
    const bool same = was0.x() == aabbMin.x() && was0.y() == aabbMin.y() && was0.z() == aabbMin.z() &&
                      was1.x() == aabbMax.x() && was1.y() == aabbMax.y() && was1.z() == aabbMax.z();
    btDbvtBroadphase::setAabb(p, aabbMin, aabbMax, dispatcher);
    if (same) return;
    if (btDbvtNode* leaf = ColliderState::queryLeafOf(*static_cast<const btCollisionObject*>(p->m_clientObject))) {
      btDbvtVolume v = btDbvtVolume::FromMM(aabbMin, aabbMax);
      queryTree.update(leaf, v, btScalar(0.05));
    }
  }
  // Puts the proxy in the query tree or takes it out, as its layers say.
  void place(btBroadphaseProxy& p) {
    const auto& o = *static_cast<const btCollisionObject*>(p.m_clientObject);
    btDbvtNode*& leaf = ColliderState::queryLeafOf(o);
    const bool seen = p.m_collisionFilterGroup != 0 && ColliderState::seenWithoutIgnoreRaycast(o);
    if (seen == (leaf != nullptr)) return;
    if (seen) {
      leaf = queryTree.insert(btDbvtVolume::FromMM(p.m_aabbMin, p.m_aabbMax), &p);
    } else {
      queryTree.remove(leaf);
      leaf = nullptr;
    }
  }
  btDbvt queryTree;
};

struct JointState {
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  bool dirty = true;
  bool idle = false;  // both ends kinematic or the world: nothing for the solver to hold
};

// A pair of colliders touching after a step; a has the smaller id. Read from one manifold point
// it holds that point (solid pairs); merged per pair it names its points in the step's lists.
struct Touch {
  uint64_t idA = 0, idB = 0;
  bool trigger = false;
  Collider* a = nullptr;
  Collider* b = nullptr;
  ContactPoint forA{}, forB{};  // normals towards a, towards b
  uint32_t first = 0, count = 0;
  bool operator<(const Touch& o) const {
    if (idA != o.idA) return idA < o.idA;
    if (idB != o.idB) return idB < o.idB;
    return trigger < o.trigger;
  }
};

enum class ContactPhase { Enter, Stay, Exit };

// An event of a step, told once the step's touch lists are settled.
struct ContactEvent {
  ContactPhase phase;
  bool trigger;
  Ref<Collider> a, b;
  size_t touch;  // index into the step's touches for contacts, or SIZE_MAX
};

struct PreviousTouch {
  uint64_t idA = 0, idB = 0;
  bool trigger = false;
  Ref<Collider> a, b;
};

// Bullet's world, counting the bounds its own per-step pass recomputes (the objects it keeps
// active) and those the engine refreshes by hand.
// The per-step passes over objects look only at the objects they concern, in lists kept in the
// order of Bullet's own: the bounds and the islands at the dynamic bodies, the kinematic
// velocities at the kinematic bodies. Only the engine moves the rest, and it refreshes their
// bounds when it does. A town of a thousand houses then costs a step nothing.
// The islands are made of the dynamic bodies alone. A kinematic or static object takes no part:
// its island tag is -1 for good, its companion id negative between solver runs (Bullet's solver
// leaves -1 where the pass left -2; both mean "no solver body yet") and its hit fraction 1. Those
// are set once, when it is added (CountingWorld::addCollisionObject), not every step.
class MovingObjectsIslands final : public btSimulationIslandManager {
 public:
  explicit MovingObjectsIslands(const std::vector<btCollisionObject*>& dynamic) : dynamic_(dynamic) {}
  void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
    int index = 0;
    for (btCollisionObject* o : dynamic_) {
      o->setIslandTag(index++);
      o->setCompanionId(-1);
      o->setHitFraction(btScalar(1));
    }
    initUnionFind(index);
    findUnions(dispatcher, world);
  }
  void storeIslandActivationState(btCollisionWorld*) override {
    int index = 0;
    for (btCollisionObject* o : dynamic_) {
      o->setIslandTag(getUnionFind().find(index));
      getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
      o->setCompanionId(-1);
      ++index;
    }
  }

 private:
  const std::vector<btCollisionObject*>& dynamic_;
};

class CountingWorld final : public btDiscreteDynamicsWorld {
 public:
  CountingWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    // Made as Bullet makes its own, which the base frees in its turn.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(MovingObjectsIslands), 16)) MovingObjectsIslands(dynamic_);
    m_ownsIslandManager = true;
  }

  // Bodies, and colliders that are not static: what is not fixed in place. A kinematic body has
  // no mass, which Bullet marks static too.
  static bool movesInBullet(const btCollisionObject& o) { return btRigidBody::upcast(&o) || !o.isStaticObject(); }
  void addCollisionObject(btCollisionObject* o, int group, int mask) override {
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    // Added last, so the lists stay in the order of Bullet's.
    if (movesInBullet(*o)) {
      if (!o->isStaticOrKinematicObject()) {
        dynamic_.push_back(o);
      } else {
        o->setIslandTag(-1);
        o->setCompanionId(-2);
        o->setHitFraction(btScalar(1));
        if (btRigidBody* body = btRigidBody::upcast(o); body && body->isKinematicObject()) kinematicBodies_.push_back(body);
        // Bullet adds an object with its bare bounds, which its own pass widens by the contact
        // threshold; that pass leaves kinematic objects alone, so they are widened here.
        refreshAabb(o);
      }
    }
  }
  void removeCollisionObject(btCollisionObject* o) override {
    if (btRigidBody* b = btRigidBody::upcast(o)) {
      removeRigidBody(b);
      return;
    }
    forget(o);
    btCollisionWorld::removeCollisionObject(o);
  }
  void removeRigidBody(btRigidBody* b) override {
    forget(b);
    btDiscreteDynamicsWorld::removeRigidBody(b);
  }

  void updateAabbs() override {
    if (m_forceUpdateAllAabbs) {
      for (int i = 0; i < m_collisionObjects.size(); ++i) {
        ++ownAabbUpdates;
        updateSingleAabb(m_collisionObjects[i]);
      }
      return;
    }
    // Only the engine moves a kinematic object, and it refreshes the bounds of what it moves
    // (or adds it anew): Bullet's own pass is left the dynamic bodies.
    for (btCollisionObject* o : dynamic_)
      if (o->isActive()) {
        ++ownAabbUpdates;
        updateSingleAabb(o);
      }
  }
  // Kinematic objects whose bounds in the broad phase are not those of their shape where Bullet
  // has them, widened as Bullet's pass widens them. For tests: there should be none.
  int staleKinematicBounds() const {
    int stale = 0;
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      const btCollisionObject* o = m_collisionObjects[i];
      if (!movesInBullet(*o) || !o->isStaticOrKinematicObject()) continue;
      btVector3 lo, hi;
      o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
      const btBroadphaseProxy* p = o->getBroadphaseHandle();
      if (!(p->m_aabbMin == lo - threshold) || !(p->m_aabbMax == hi + threshold)) ++stale;
    }
    return stale;
  }
  // A kinematic body's velocity comes from its move since the last step: one that did not move
  // and stands still keeps its zero velocity without the sum.
  void saveKinematicState(btScalar timeStep) override {
    for (btRigidBody* body : kinematicBodies_) {
      if (body->getActivationState() == ISLAND_SLEEPING) continue;
      if (body->getUserIndex3() != stepStamp && body->getLinearVelocity().isZero() &&
          body->getAngularVelocity().isZero())
        continue;
      body->saveKinematicState(timeStep);
    }
  }
  // Bullet predicts the motion of every dynamic body each step, asleep or not. A sleeping body
  // stands still and has no damping here (drag is the engine's), and waking rewrites its
  // prediction before anything reads it, so only the awake ones are predicted.
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
      body->applyDamping(timeStep);
      body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
  }
  // The engine's refresh of an object it moved.
  void refreshAabb(btCollisionObject* o) {
    ++engineAabbUpdates;
    updateSingleAabb(o);
  }
  uint64_t ownAabbUpdates = 0;
  uint64_t engineAabbUpdates = 0;
  int stepStamp = 0;  // the step under way, as stampMove writes it

 private:
  // Takes `o` out of the list. Bullet fills the gap in its own list with its last object, so
  // that one moves to the gap's place in this list too.
  void forget(btCollisionObject* o) {
    const int at = o->getWorldArrayIndex();
    const int last = m_collisionObjects.size() - 1;
    if (at < 0 || at > last || m_collisionObjects[at] != o) {
      std::erase(dynamic_, o);
      std::erase(kinematicBodies_, btRigidBody::upcast(o));
      return;
    }
    btCollisionObject* moved = m_collisionObjects[last];
    forgetIn(dynamic_, o, moved, at);
    forgetIn(kinematicBodies_, o, moved, at);
  }
  // Takes `o` out of a list kept in the order of Bullet's, where `moved` takes its place `at`.
  template <typename T>
  static void forgetIn(std::vector<T*>& list, btCollisionObject* o, btCollisionObject* moved, int at) {
    auto byIndex = [](const T* x, int i) { return x->getWorldArrayIndex() < i; };
    auto it = std::lower_bound(list.begin(), list.end(), at, byIndex);
    if (it != list.end() && static_cast<btCollisionObject*>(*it) == o) list.erase(it);
    if (moved == o || list.empty() || static_cast<btCollisionObject*>(list.back()) != moved) return;
    T* m = list.back();
    list.pop_back();
    list.insert(std::lower_bound(list.begin(), list.end(), at, byIndex), m);
  }
  // By their place in m_collisionObjects: the dynamic objects, and the kinematic bodies.
  std::vector<btCollisionObject*> dynamic_;
  std::vector<btRigidBody*> kinematicBodies_;
};

// Members in creation order; freed in reverse.
struct PhysicsWorld {
  // First, so it outlives the pair cache that calls it.
  std::unique_ptr<btOverlapFilterCallback> pairFilter;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<QueryBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<CountingWorld> world;
  std::vector<PreviousTouch> previous;
  std::vector<Touch> current;
  btAlignedObjectArray<const btDbvtNode*> rayStack;  // reused by the ray walk that stops at a hit
  std::vector<uint32_t> touchOrder;  // reused scratch of reportContacts
  std::vector<Touch> touchMerged;
  std::vector<ContactPoint> pointsA, pointsB;  // the merged touches' points, reused
  std::vector<ContactEvent> events;  // reused scratch of reportContacts
  Collision collision;
};

// The collider a hit on `object` means (`childIndex` picks a compound child), or null.
Collider* colliderOf(const btCollisionObject* object, int childIndex);
// Builds the shape of `c` for the object scale `scale`; `forBody` makes meshes convex hulls.
void buildShape(Collider& c, ColliderState& s, Vec3 scale, bool forBody);
// Appends the world-space triangles of a static collider.
void appendTriangles(const Collider& c, std::vector<StaticTriangle>& out);

}  // namespace eng::detail
