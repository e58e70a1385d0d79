#pragma once
// Colliders: shapes on scene objects, in the object's space (its world pose and lossy scale
// apply). A collider without a rigid body on its object or an ancestor is static: it follows its
// object when game code moves it, but never reports contacts with other static colliders.
// Changes (enabled, isTrigger, sizes, poses) reach the physics world at the next step; ray casts
// see added, removed and resized colliders at once, moved ones after the next step (or
// Physics::syncTransforms()).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/physics/physics_types.h"

namespace eng {

class Physics;
class Rigidbody;
class SceneObject;
namespace detail {
struct ColliderState;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh, CharacterCapsule };

class Collider : public Component {
 public:
  ~Collider() override;

  // A disabled collider (or one whose object is inactive) is out of the world: no hits, no
  // contacts; pairs it was in get their exit callbacks at the next step.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Triggers report overlaps (onTrigger*) instead of colliding.
  bool isTrigger() const { return isTrigger_; }
  virtual void setTrigger(bool on);
  // The body this collider moves with (its object's or the nearest ancestor's), or null.
  Rigidbody* attachedRigidbody() const;
  int layer() const;
  virtual ColliderShape shape() const = 0;

  void onAttach() override;
  void onDestroy() override;

 protected:
  Collider();
  // Sizes changed: the shape is rebuilt before the next step or query.
  void markShapeDirty();

 private:
  friend class Physics;
  friend class CharacterController;
  friend struct detail::ColliderState;
  void detach();

  bool enabled_ = true;
  bool isTrigger_ = false;
  Physics* physics_ = nullptr;
  std::unique_ptr<detail::ColliderState> state_;
};

struct BoxColliderDef {
  Vec3 size{1.0f};    // edge lengths, metres
  Vec3 center{0.0f};  // in the object's space
  bool isTrigger = false;
};

class BoxCollider final : public Collider {
 public:
  explicit BoxCollider(BoxColliderDef def = {});
  Vec3 size() const { return size_; }
  void setSize(Vec3 size);
  Vec3 center() const { return center_; }
  void setCenter(Vec3 center);
  ColliderShape shape() const override { return ColliderShape::Box; }

 private:
  Vec3 size_;
  Vec3 center_;
};

struct SphereColliderDef {
  float radius = 0.5f;  // scaled by the largest axis of the object's scale
  Vec3 center{0.0f};
  bool isTrigger = false;
};

class SphereCollider final : public Collider {
 public:
  explicit SphereCollider(SphereColliderDef def = {});
  float radius() const { return radius_; }
  void setRadius(float radius);
  Vec3 center() const { return center_; }
  void setCenter(Vec3 center);
  ColliderShape shape() const override { return ColliderShape::Sphere; }

 private:
  float radius_;
  Vec3 center_;
};

struct CapsuleColliderDef {
  Axis direction = Axis::Y;
  float height = 2.0f;  // end to end, never less than 2 x radius (shorter reads as a sphere)
  float radius = 0.5f;
  Vec3 center{0.0f};
  bool isTrigger = false;
};

class CapsuleCollider final : public Collider {
 public:
  explicit CapsuleCollider(CapsuleColliderDef def = {});
  Axis direction() const { return direction_; }
  void setDirection(Axis axis);
  float height() const { return height_; }
  void setHeight(float height);
  float radius() const { return radius_; }
  void setRadius(float radius);
  Vec3 center() const { return center_; }
  void setCenter(Vec3 center);
  ColliderShape shape() const override { return ColliderShape::Capsule; }

 private:
  Axis direction_;
  float height_;
  float radius_;
  Vec3 center_;
};

struct MeshColliderDef {
  std::vector<Vec3> vertices;     // object space
  std::vector<uint32_t> indices;  // three per triangle
  bool isTrigger = false;
};

// A triangle mesh as given. On a rigid body the mesh collides as its convex hull (Bullet moves no
// concave shapes); a static one is exact.
class MeshCollider final : public Collider {
 public:
  explicit MeshCollider(MeshColliderDef def = {});
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  // Indices past the vertex list or a count not a multiple of 3 are logged and the mesh left empty.
  void setMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
  ColliderShape shape() const override { return ColliderShape::Mesh; }

 private:
  std::vector<Vec3> vertices_;
  std::vector<uint32_t> indices_;
};

}  // namespace eng
