#pragma once
// The navigation agent of a walking object ("NavMeshAgent" in scene files). It moves nothing by
// itself: the game asks for a path and walks the corners; the agent keeps the object on the mesh.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/navigation/navigation.h"

namespace eng {

class NavMeshAgent : public Behaviour {
 public:
  // Switching the agent on (or its first frame) snaps the object onto the nearest mesh point
  // within snapDistance; while on, each late update holds it there after the game has moved it.
  // With updatePosition off the agent follows the object on the mesh but leaves it where it is.
  bool updatePosition() const { return updatePosition_; }
  void setUpdatePosition(bool on) { updatePosition_ = on; }
  // When on, the object turns to face its horizontal movement along the mesh (changes under
  // 1 mm a frame keep the heading).
  bool updateRotation() const { return updateRotation_; }
  void setUpdateRotation(bool on) { updateRotation_ = on; }
  // Metres the object may be off the mesh and still be taken onto it (default 2).
  float snapDistance() const { return snapDistance_; }
  void setSnapDistance(float metres) { snapDistance_ = metres; }
  // Areas the agent stands on and plans over (kNavAllAreas by default).
  int areaMask() const { return areaMask_; }
  void setAreaMask(int mask) { areaMask_ = mask; }

  // Puts the object on the mesh point nearest `position` (within snapDistance) at once, enabled
  // or not. False, and the object stays, when there is no mesh there.
  bool warp(Vec3 position);
  // True when the object stood on the mesh at its last snap.
  bool isOnNavMesh() const { return onMesh_; }
  // Where the agent stands on the mesh (the object's position when it is off the mesh).
  Vec3 meshPosition() const { return meshPosition_; }
  // Path from where the agent stands to `target` over its areas (see NavMesh::findPath).
  NavPath calculatePath(Vec3 target) const;
  // Straight walk along the mesh from where the agent stands to `target` over its areas (see
  // NavMesh::raycast); blocked when an edge of the mesh comes first.
  NavRayHit raycast(Vec3 target) const;

  void onStart() override;
  void update() override;
  void lateUpdate() override;

 private:
  // Projects onto the mesh; `noisy` logs (once) when the object is off the mesh.
  void snap(bool noisy);

  bool updatePosition_ = true;
  bool updateRotation_ = true;
  float snapDistance_ = 2.0f;
  int areaMask_ = kNavAllAreas;
  bool onMesh_ = false;
  Vec3 meshPosition_{0.0f};
  bool warnedNoMesh_ = false;  // each misuse is logged once per agent
  bool warnedOffMesh_ = false;
  uint64_t lastFrame_ = 0;  // frame of the last late update: a gap means it was switched off
};

// Registers "NavMeshAgent" with the scene loader: fields enabled, updatePosition, updateRotation
// (true), snapDistance (metres, 2) and areaMask (-1: all areas).
void registerNavigationComponents();

}  // namespace eng
