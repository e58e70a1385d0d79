#pragma once
// The physics world of a World (world.service<Physics>()), on Bullet. It steps once per fixed
// step (Time::fixedDeltaTime) in the PhysicsStep stage, single-threaded and with no substeps, so
// the same inputs give the same motion. Each step:
//   1. sync: colliders, bodies and joints added, removed, enabled, resized or moved by game code
//   2. drag, then one Bullet step of fixedDeltaTime; dynamic bodies write their poses back
//   3. callbacks, in a fixed order: for each touching pair, enter (first step), stay (every step)
//      and exit (first step apart, or after a collider was disabled or its object deactivated;
//      a destroyed collider's pairs are dropped without exit). Pairs of two static colliders
//      never report; trigger pairs need a body or a controller on one side, collision pairs a
//      dynamic body. Behaviours on the collider's object and on its body's object are told if
//      they receive contact events (Behaviour::receivesContacts). A pair with no receiver on
//      either side is not made at all, except a dynamic body against a solid, which is pushed;
//      a collider that gains or loses a receiver has its pairs made or dropped at the next step.
// Wheel colliders (wheel_collider.h) push their bodies between the sync and the Bullet step.
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/core/world.h"

namespace eng {

namespace detail {
struct PhysicsWorld;
}

// The work of this world's steps, summed over every step so far: a bench divides the change over
// its frames by the change of `steps`.
struct PhysicsWork {
  uint64_t steps = 0;
  uint64_t pairs = 0;           // broad-phase pairs standing after each step
  uint64_t narrowPhases = 0;    // pairs whose narrow phase ran (a resting pair's manifold is kept)
  uint64_t contactsSolved = 0;  // contact points handed to the solver
  uint64_t aabbUpdates = 0;     // bounds recomputed: by the engine for what it moved, and by Bullet
  uint64_t activeObjects = 0;   // objects whose bounds Bullet's own pass recomputes each step
  uint64_t contactEvents = 0;   // enter, stay and exit events built
  uint64_t syncVisits = 0;      // colliders and bodies the step's sync looked at
  uint64_t fullSyncs = 0;       // syncs that looked at every collider and body (structure or wide activity changes)
  uint64_t waitRescans = 0;     // steps whose receivers had moved, so every waiting trigger was looked at
  uint64_t waitWoken = 0;       // waiting triggers brought up to date because they came near a receiver
};

// Rays longer than this are cut to it (Bullet needs a finite end point).
inline constexpr float kMaxRayDistance = 10000.0f;

class Physics final : public Service {
 public:
  explicit Physics(World& world);
  ~Physics() override;

  // The nearest hit of the ray from `origin` along `direction` (need not be unit; zero: no hit)
  // within `maxDistance` metres, on colliders whose object's layer is in `mask`; triggers only
  // when `hitTriggers`. A ray starting inside a convex collider does not hit it. No hit: nullopt.
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance = kMaxRayDistance,
                                    LayerMask mask = kDefaultRaycastLayers, bool hitTriggers = true);
  // Every hit of that ray, nearest first (one per collider and surface crossed).
  std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = kMaxRayDistance,
                                     LayerMask mask = kDefaultRaycastLayers, bool hitTriggers = true);
  // The nearest hit between `from` and `to` (a raycast of length |to - from|); from == to: none.
  std::optional<RaycastHit> linecast(Vec3 from, Vec3 to, LayerMask mask = kDefaultRaycastLayers,
                                     bool hitTriggers = true);
  // Some hit between `from` and `to`, whenever linecast has one: the first the walk comes to,
  // not always the nearest. For "is the line clear?", where it stops at the first hit.
  std::optional<RaycastHit> linecastAny(Vec3 from, Vec3 to, LayerMask mask = kDefaultRaycastLayers,
                                        bool hitTriggers = true);
  // Colliders touching or inside the sphere, each once, in creation order. radius <= 0: none.
  std::vector<Collider*> overlapSphere(Vec3 center, float radius, LayerMask mask = kAllLayers,
                                       bool hitTriggers = true);

  // Brings every collider and kinematic body to its object's current pose now (the step does
  // this itself); for queries right after game code moved things.
  void syncTransforms();
  // One step of `dt` seconds (the PhysicsStep hook calls it with the fixed step).
  void step(float dt);

  Vec3 gravity() const { return gravity_; }
  void setGravity(Vec3 g);

  // Counts for tests and benches.
  int colliderCount() const { return static_cast<int>(colliders_.size()); }
  int bodyCount() const { return static_cast<int>(bodies_.size()); }
  uint64_t stepCount() const { return steps_; }
  const PhysicsWork& work() const { return work_; }
  // Kinematic objects in Bullet whose broad-phase bounds lag behind where they stand: the engine
  // keeps them up to date itself, so this is 0 between steps.
  int staleKinematicBounds() const;
  // Blocks Bullet has allocated since the process started, in every world (its allocator hook).
  static uint64_t bulletAllocations();
  const std::vector<Collider*>& colliders() const { return colliders_; }

  // The world these physics belong to.
  World& world() { return world_; }

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class Joint;
  friend class CharacterController;
  friend class WheelCollider;

  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void detachFromCompound(Collider& c);
  void addBody(Rigidbody& b);
  void removeBody(Rigidbody& b);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  void addWheel(WheelCollider& w) { wheels_.push_back(&w); }
  void removeWheel(WheelCollider& w);
  // Casts every wheel's ray and puts its suspension and tyre forces on its body.
  void stepWheels(float dt);
  void structureChanged() { structureDirty_ = true; }
  void attachmentsChanged() { attachDirty_ = structureDirty_ = true; }

  void sync(bool poses);
  void syncAttachments();
  // Answers whether the set of objects with a receiver changed.
  bool syncReceivers(bool structure);
  void syncCollider(Collider& c, bool poses, bool mayWait);
  // Brings the waiting triggers that a query with this mask can see to their current pose.
  void refreshWaiting(LayerMask mask, bool hitTriggers);
  // Brings to their current pose the waiting triggers that could pair with a receiving collider:
  // those whose bounds, at their current pose or as Bullet has them, come within a receiver's
  // reach of its bounds (kReceiverReach for a body Bullet moves, kStillReceiverReach otherwise).
  void refreshWaitingNearReceivers();
  // The nearest hit of the ray, or with `firstHit` the first the walk comes to.
  std::optional<RaycastHit> castClosest(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                        bool hitTriggers, bool firstHit);
  // Notes that waiting trigger `c` moved: the test above finds its bounds at its current pose.
  void noteWaitMoved(Collider& c);
  // Bounds of waiting trigger `c` at its current pose, kept for that test: a cube that holds
  // them whichever way the trigger is turned, or its exact bounds.
  void takeWaitBounds(Collider& c);
  void takeExactWaitBounds(Collider& c);
  int restingState(const Collider& c) const;
  void syncBody(Rigidbody& b, bool poses);
  void syncJoint(Joint& j);
  void rebuildBody(Rigidbody& b);
  bool needsBullet(const Rigidbody& b) const;
  void wakePartners(const Rigidbody& b);
  void prepareQuery();
  // Whether a query with `mask` walks the query tree; if so, puts in or takes out of it what a
  // layer change since the last such query concerns.
  bool prepareQueryTree(LayerMask mask);
  void writeBack();
  void reportContacts();
  void countStep();
  // The colliders and bodies on each object whose pose the physics follows (its entry number is
  // on the object), so a step visits only what moved.
  void follow(SceneObject& o, Collider* c, Rigidbody* b);
  void unfollow(SceneObject& o, const Collider* c, const Rigidbody* b);
  void queueBody(Rigidbody& b, bool evenParked = false);
  // Adds the colliders and bodies on `o` and below it to the activity lists.
  void collectSubtree(SceneObject& o);

  struct Follow {
    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
  };

  World& world_;
  Vec3 gravity_{0.0f, -9.81f, 0.0f};
  std::unique_ptr<detail::PhysicsWorld> bullet_;
  std::vector<Collider*> colliders_;  // in creation order
  std::vector<Rigidbody*> bodies_;
  std::vector<Joint*> joints_;
  std::vector<WheelCollider*> wheels_;  // in creation order
  uint64_t nextId_ = 1;
  uint64_t steps_ = 0;
  PhysicsWork work_;
  // Sorted by object: the objects with an active receiver, with the hooks their receivers want.
  std::vector<std::pair<const SceneObject*, ContactHooks>> receiverObjects_;
  std::vector<std::pair<const SceneObject*, ContactHooks>> receiverScratch_;
  std::vector<Behaviour*> tellScratch_;
  std::vector<Collider*> receivingColliders_;  // with a receiver, at the last receiver pass
  std::vector<Rigidbody*> listeningBodies_;    // with a receiving solid, at the last receiver pass
  std::vector<SceneObject*> activityChanged_;   // objects whose activity or parent changed
  std::vector<Collider*> activityColliders_;   // on them or below them
  std::vector<Rigidbody*> activityBodies_;
  std::vector<Collider*> waitMoved_;           // waiting triggers that moved this step
  std::vector<float> receiverBoundsSeen_;      // the boxes around the receivers' reach, 6 per receiver
  // The receivers' reach on the ground: a grid over their united bounds (x and z), each cell the
  // set of receivers (bit i: the i-th of the last look) whose reach touches it.
  struct ReceiverGrid {
    float x0 = 0, z0 = 0, cell = 1, perCell = 1;  // perCell: 1 / cell
    int nx = 0, nz = 0;
    std::vector<uint64_t> cells;
  };
  ReceiverGrid receiverGrid_;
  uint64_t layerSeen_ = 0;  // the world's layer version the query tree was last sorted under
  uint64_t receiverLayout_ = 1;  // counts the layouts of the receivers' boxes
  std::vector<Collider*> lazy_;  // triggers whose pose waits for a query that can see them
  bool lazyStale_ = false;
  LayerMask lazyLayers_ = 0;  // the layers (0..31) of the waiting triggers at the last step
  std::vector<Follow> follows_;
  std::vector<int> freeFollows_;
  std::vector<SceneObject*> moved_;   // scratch: the objects that moved since the last step
  std::vector<Collider*> movedColliders_;
  std::vector<Rigidbody*> movedBodies_;
  std::vector<Collider*> riders_;     // scratch of writeBack
  struct Written {
    int depth;
    int index;  // in Bullet's list of simulated bodies
  };
  std::vector<Written> writeOrder_;   // scratch of writeBack
  uint64_t activitySeen_ = 0;         // the world's activity version at the last full sync
  bool structureDirty_ = true;
  bool attachDirty_ = true;
  bool partnersChanged_ = false;
  bool jointsStale_ = true;  // a body was rebuilt: its joints are looked at again
};

// Scene-file types "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
// "Rigidbody", "CharacterController", "FixedJoint" and "CharacterJoint", with fields named as
// the C++ accessors (size, center, isTrigger, radius, height, direction "X"/"Y"/"Z", mass,
// isKinematic ...). Call once before loading scenes; again is harmless.
void registerPhysicsComponents();

}  // namespace eng
