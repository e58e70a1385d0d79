/*
 * Ties colliders to the Physics service and turns their settings into geometry. Setters store the
 * raw value and call markShapeDirty, which flags the collider's state and tells Physics;
 * buildShape later reads the settings, clears the flag and makes the Bullet shape. Until onAttach
 * there is neither state nor service, so constructors and early setters only store. colliderOf and
 * the two ColliderState lookups go the other way, from a Bullet object back to its colliders.
 * collectStaticTriangles skips Bullet and reads the current scene poses, giving the same solids as
 * world-space triangles.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/character_controller.h"
#include "engine/physics/static_geometry.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/internal/physics_internal.h"
#include "engine/core/scene_object.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Collider

Collider::Collider() = default;
// Covers a collider freed without onDestroy; after onDestroy, detach finds physics_ null and does
// nothing. The derived part is already gone here, so nothing detach reaches may call shape().
Collider::~Collider() { detach(); }

// State and service pointer are set before addCollider, so Physics receives a complete collider. A
// new state starts with shapeDirty true, so sizes set before attaching need no mark of their own.
void Collider::onAttach() {
  state_ = std::make_unique<detail::ColliderState>();
  physics_ = &world().service<Physics>();
  physics_->addCollider(*this);
}

void Collider::onDestroy() { detach(); }

// A null physics_ means "not registered", which makes a second call harmless. state_ is kept, so
// removeCollider can still use it; it is freed with the collider.
void Collider::detach() {
  if (!physics_) return;
  physics_->removeCollider(*this);
  physics_ = nullptr;
}

void Collider::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (physics_) physics_->structureChanged();
}

// The shape constructors call this while physics_ is still null, so there it only stores the flag.
void Collider::setTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  if (physics_) physics_->structureChanged();
}

// Searched anew on each call, whereas state_->body holds what the last attachment pass found; the
// two can differ after a reparenting.
Rigidbody* Collider::attachedRigidbody() const { return object().getComponentInParent<Rigidbody>(); }

int Collider::layer() const { return object().layer(); }

void Collider::markShapeDirty() {
  if (state_) state_->shapeDirty = true;
  if (physics_) physics_->structureChanged();
}

// ---------------------------------------------------------------------------------------------
// Shapes

BoxCollider::BoxCollider(BoxColliderDef def) : size_(def.size), center_(def.center) { setTrigger(def.isTrigger); }
// The size is kept as given, even zero or negative, and the getter returns it so; buildShape takes
// absolute values and applies the minimum. Unlike setEnabled, setting an equal value still causes
// a rebuild.
void BoxCollider::setSize(Vec3 size) {
  size_ = size;
  markShapeDirty();
}
void BoxCollider::setCenter(Vec3 center) {
  center_ = center;
  markShapeDirty();
}

SphereCollider::SphereCollider(SphereColliderDef def) : radius_(def.radius), center_(def.center) {
  setTrigger(def.isTrigger);
}
void SphereCollider::setRadius(float radius) {
  radius_ = radius;
  markShapeDirty();
}
void SphereCollider::setCenter(Vec3 center) {
  center_ = center;
  markShapeDirty();
}

CapsuleCollider::CapsuleCollider(CapsuleColliderDef def)
    : direction_(def.direction), height_(def.height), radius_(def.radius), center_(def.center) {
  setTrigger(def.isTrigger);
}
void CapsuleCollider::setDirection(Axis axis) {
  direction_ = axis;
  markShapeDirty();
}
// Not checked against the radius here: capsuleExtent settles the two together, so height and
// radius can be set in either order.
void CapsuleCollider::setHeight(float height) {
  height_ = height;
  markShapeDirty();
}
void CapsuleCollider::setRadius(float radius) {
  radius_ = radius;
  markShapeDirty();
}
void CapsuleCollider::setCenter(Vec3 center) {
  center_ = center;
  markShapeDirty();
}

MeshCollider::MeshCollider(MeshColliderDef def) : vertices_(std::move(def.vertices)), indices_(std::move(def.indices)) {
  setTrigger(def.isTrigger);
}
// Both lists are replaced in one call so that no build sees new indices over old vertices.
// Validity is checked when the mesh is used, not here.
void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  markShapeDirty();
}

namespace detail {
namespace {

// Smallest radius or half extent, in metres, given to a Bullet shape; it keeps a zero size or
// scale from making a degenerate one.
constexpr float kMinExtent = 1e-3f;
constexpr btScalar kBoxMargin = 0.04f;

// Extents need the size of the scale without its sign. Centres and mesh vertices use the signed
// scale instead, so mirroring still moves them to the other side.
Vec3 absScale(Vec3 s) { return glm::abs(s); }
float maxOf(Vec3 v) { return std::max({v.x, v.y, v.z}); }
int axisIndex(Axis a) { return a == Axis::X ? 0 : a == Axis::Y ? 1 : 2; }

// Capsule (or sphere, halfCylinder 0) extents in the collider's scaled frame.
struct CapsuleExtent {
  int axis;
  float radius;
  // Half the straight part only, without the round caps: the full height is 2 x (halfCylinder +
  // radius).
  float halfCylinder;
};

// Height follows the scale along the axis, radius the larger of the two scales across it. Height
// 2, radius 0.5, axis Y, scale (1, 2, 3): r = 0.5 x 3 = 1.5, h = max(4, 3) = 4, halfCylinder = 2 -
// 1.5 = 0.5. Raising h to at least 2r keeps halfCylinder from going negative.
CapsuleExtent capsuleExtent(const CapsuleCollider& c, Vec3 scale) {
  const Vec3 s = absScale(scale);
  const int a = axisIndex(c.direction());
  const float along = s[a];
  const float radial = std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
  const float r = std::max(c.radius() * radial, kMinExtent);
  const float h = std::max(c.height() * along, 2.0f * r);
  return {a, r, 0.5f * h - r};
}

// The same rule with the axis fixed at Y. Height 1, radius 0.5, scale (2, 1, 1): r = 1, h is
// raised from 1 to 2, halfCylinder is 0, a sphere.
CapsuleExtent controllerExtent(const CharacterController& c, Vec3 scale) {
  const Vec3 s = absScale(scale);
  const float r = std::max(c.radius() * std::max(s.x, s.z), kMinExtent);
  const float h = std::max(c.height() * s.y, 2.0f * r);
  return {1, r, 0.5f * h - r};
}

// Must pass before the indices are used, as later reads have no bounds check. An empty index list
// counts as valid, so callers handle it themselves.
bool meshValid(const MeshCollider& m) {
  if (m.indices().size() % 3 != 0) return false;
  for (uint32_t i : m.indices())
    if (i >= m.vertices().size()) return false;
  return true;
}

}  // namespace

Pose worldPose(const SceneObject& o) { return {o.position(), o.rotation(), o.lossyScale()}; }

// Recurses up to `top` and composes on the way back; `top`'s own pose is not included. `top` must
// be an ancestor: otherwise the walk ends at the root and leaves out the root's local pose.
Pose poseUnder(const SceneObject& o, const SceneObject& top) {
  if (&o == &top || !o.parent()) return {};
  if (o.parent() == &top) return {o.localPosition(), o.localRotation(), o.localScale()};
  const Pose p = poseUnder(*o.parent(), top);
  // With a parent at (1, 0, 0) scaled by 2 and unrotated, a child at local (0, 1, 0) lands at (1,
  // 2, 0). Scales multiply per axis, so shear from rotated, unevenly scaled parents is not
  // represented.
  return {p.position + p.rotation * (p.scale * o.localPosition()), p.rotation * o.localRotation(),
          p.scale * o.localScale()};
}

// The user pointer passes through void*, so it must have been stored as exactly the type its kind
// names. For a body, an index outside the children still resolves when there is just one child;
// with several the hit is ambiguous and gives null.
Collider* colliderOf(const btCollisionObject* object, int childIndex) {
  if (!object) return nullptr;
  if (object->getUserIndex() == kKindCollider) return static_cast<Collider*>(object->getUserPointer());
  if (object->getUserIndex() == kKindBody) {
    const auto* s = static_cast<const BodyState*>(object->getUserPointer());
    if (!s->solid) return nullptr;
    if (childIndex >= 0 && childIndex < static_cast<int>(s->children.size()))
      return s->children[static_cast<size_t>(childIndex)];
    return s->children.size() == 1 ? s->children.front() : nullptr;
  }
  return nullptr;
}

// Every object in the Bullet world is a collider's or a body's.
btDbvtNode*& ColliderState::queryLeafOf(const btCollisionObject& o) {
  if (o.getUserIndex() == kKindBody) return static_cast<BodyState*>(o.getUserPointer())->queryLeaf;
  // Goes through state_, so the object must leave the broad phase while the collider's state still
  // exists: destroyProxy comes this way.
  return static_cast<Collider*>(o.getUserPointer())->state_->queryLeaf;
}

// One child on another layer is enough: layers {2, 0} give true, {2, 2} false. Layers are read at
// the call, so a later change takes effect only when QueryBroadphase::place runs again.
bool ColliderState::seenWithoutIgnoreRaycast(const btCollisionObject& o) {
  if (o.getUserIndex() == kKindCollider) return static_cast<const Collider*>(o.getUserPointer())->layer() != kIgnoreRaycastLayer;
  if (o.getUserIndex() != kKindBody) return false;
  const auto* s = static_cast<const BodyState*>(o.getUserPointer());
  if (!s->solid) return false;
  return std::any_of(s->children.begin(), s->children.end(),
                     [](const Collider* c) { return c->layer() != kIgnoreRaycastLayer; });
}

void buildShape(Collider& c, ColliderState& s, Vec3 scale, bool forBody) {
  // Released from user to used: the mesh shape points into meshArray, which points into the two
  // vectors. A collision object that still holds the old shape must be given the new one.
  s.shape.reset();
  s.meshArray.reset();
  s.meshVertices.clear();
  s.meshIndices.clear();
  // Recorded before the shape is made, so a rejected mesh also counts as built and is not retried
  // merely for being dirty. Its shape stays null, which callers must allow for.
  s.builtScale = scale;
  s.builtForBody = forBody;
  s.shapeDirty = false;
  const Vec3 as = absScale(scale);
  Vec3 center{0.0f};
  switch (c.shape()) {
    case ColliderShape::Box: {
      const auto& box = static_cast<const BoxCollider&>(c);
      // Size (1, 0, 2) at scale 1 gives half extents (0.5, 0.001, 1).
      const Vec3 half = glm::max(glm::abs(box.size()) * as * 0.5f, Vec3(kMinExtent));
      auto shape = std::make_unique<btBoxShape>(toBt(half));
      // Bullet keeps the margin inside the box; a margin wider than a thin box turns it inside out.
      shape->setMargin(std::min(kBoxMargin, 0.5f * std::min({half.x, half.y, half.z})));
      s.shape = std::move(shape);
      center = box.center();
      break;
    }
    case ColliderShape::Sphere: {
      const auto& sphere = static_cast<const SphereCollider&>(c);
      s.shape = std::make_unique<btSphereShape>(std::max(sphere.radius() * maxOf(as), kMinExtent));
      center = sphere.center();
      break;
    }
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      const CapsuleExtent e = capsuleExtent(cap, scale);
      // Bullet's capsules take the length between the cap centres, not end to end: height 2 with
      // radius 0.5 passes 1.
      const btScalar cyl = 2.0f * e.halfCylinder;
      if (e.axis == 0) s.shape = std::make_unique<btCapsuleShapeX>(e.radius, cyl);
      else if (e.axis == 1) s.shape = std::make_unique<btCapsuleShape>(e.radius, cyl);
      else s.shape = std::make_unique<btCapsuleShapeZ>(e.radius, cyl);
      center = cap.center();
      break;
    }
    case ColliderShape::CharacterCapsule: {
      const auto& cc = static_cast<const CharacterController&>(c);
      const CapsuleExtent e = controllerExtent(cc, scale);
      s.shape = std::make_unique<btCapsuleShape>(e.radius, 2.0f * e.halfCylinder);
      center = cc.center();
      break;
    }
    case ColliderShape::Mesh: {
      const auto& mesh = static_cast<const MeshCollider&>(c);
      if (!meshValid(mesh)) {
        logWarningOnce("mesh:" + c.object().path(),
                       "MeshCollider on '%s': %zu indices over %zu vertices do not make triangles; the collider "
                       "stays empty until setMesh gets a whole triangle list",
                       c.object().path().c_str(), mesh.indices().size(), mesh.vertices().size());
        break;
      }
      // No triangles is a legitimate state, so it leaves the shape null without a warning.
      if (mesh.indices().empty()) break;
      for (Vec3 v : mesh.vertices()) {
        // The scale is baked into the vertices because a btTransform carries none.
        const Vec3 p = v * scale;
        s.meshVertices.insert(s.meshVertices.end(), {p.x, p.y, p.z});
      }
      if (forBody) {
        // The hull takes in every vertex, including those no index names, and copies the points it
        // is given.
        auto hull = std::make_unique<btConvexHullShape>(s.meshVertices.data(),
                                                        static_cast<int>(mesh.vertices().size()),
                                                        static_cast<int>(3 * sizeof(btScalar)));
        hull->optimizeConvexHull();
        s.shape = std::move(hull);
        break;
      }
      for (uint32_t i : mesh.indices()) s.meshIndices.push_back(static_cast<int>(i));
      // Bullet keeps these pointers without copying, so both vectors are filled first and must not
      // change while the shape lives.
      s.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(s.meshIndices.size() / 3), s.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(mesh.vertices().size()), s.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
      s.shape = std::make_unique<btBvhTriangleMeshShape>(s.meshArray.get(), true);
      break;
    }
  }
  // Scaled here for the same reason as the extents; for a mesh it is zero, its vertices being
  // already in place.
  s.offset = btTransform(btQuaternion::getIdentity(), toBt(center * scale));
}

// `c` should be static, since the triangles are a snapshot of its pose now. Each one keeps a
// pointer to the object, which must outlive its use.
void appendTriangles(const Collider& c, std::vector<StaticTriangle>& out) {
  const SceneObject& o = c.object();
  const Pose pose = worldPose(o);
  const Vec3 as = absScale(pose.scale);
  auto emit = [&](Vec3 a, Vec3 b, Vec3 d) {
    out.push_back({pose.position + pose.rotation * a, pose.position + pose.rotation * b,
                   pose.position + pose.rotation * d, &o});
  };
  switch (c.shape()) {
    case ColliderShape::Box: {
      const auto& box = static_cast<const BoxCollider&>(c);
      const Vec3 cs = box.center() * pose.scale;
      // No minimum thickness here, unlike buildShape: a box of zero height puts its top and bottom
      // in one plane.
      const Vec3 h = glm::abs(box.size()) * as * 0.5f;
      // Bits 0, 1 and 2 of the corner number choose the positive side in x, y and z: corner 5 is
      // (+x, -y, +z).
      auto corner = [&](int i) {
        return cs + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
      };
      // Each face wound so that cross(b - a, c - a) points out of the box.
      static constexpr int kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                           {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
      for (const auto& f : kFaces) {
        emit(corner(f[0]), corner(f[1]), corner(f[2]));
        emit(corner(f[0]), corner(f[2]), corner(f[3]));
      }
      break;
    }
    case ColliderShape::Sphere:
    case ColliderShape::Capsule: {
      Vec3 center;
      CapsuleExtent e{1, 0.0f, 0.0f};
      if (c.shape() == ColliderShape::Sphere) {
        const auto& sphere = static_cast<const SphereCollider&>(c);
        center = sphere.center() * pose.scale;
        e.radius = std::max(sphere.radius() * maxOf(as), kMinExtent);
      } else {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        center = cap.center() * pose.scale;
        e = capsuleExtent(cap, pose.scale);
      }
      // A coarse hull: 8 segments, poles and rings at +-45 degrees per end.
      Vec3 u(0.0f), v(0.0f), w(0.0f);
      u[e.axis] = 1.0f;
      v[(e.axis + 1) % 3] = 1.0f;
      w = glm::cross(u, v);  // so cross(v, w) == u and the windings below face outwards
      constexpr int kSegments = 8;
      constexpr float kPi = 3.14159265358979f;
      std::vector<std::pair<float, float>> rings;  // (sin, cos) of latitude, offset along u
      std::vector<float> offsets;
      const float lat[3] = {-0.5f * kPi, -0.25f * kPi, 0.0f};
      for (float a : lat) {
        rings.emplace_back(std::sin(a), std::cos(a));
        offsets.push_back(-e.halfCylinder);
      }
      // Mirrors the lower rings, from equator to pole. A capsule has an equator at each end of its
      // cylinder, 6 rings in all; a sphere's two would coincide, so one is skipped, leaving 5.
      for (int i = 2; i >= 0; --i) {
        if (i == 2 && e.halfCylinder <= 0.0f) continue;
        rings.emplace_back(-std::sin(lat[i]), std::cos(lat[i]));
        offsets.push_back(e.halfCylinder);
      }
      auto point = [&](size_t ring, int seg) {
        // The wrap makes segment 8 reuse angle 0 exactly, so the seam closes without a rounding
        // gap.
        const float theta = 2.0f * kPi * static_cast<float>(seg % kSegments) / kSegments;
        const auto [s, co] = rings[ring];
        return center + u * (offsets[ring] + e.radius * s) +
               e.radius * co * (std::cos(theta) * v + std::sin(theta) * w);
      };
      auto tri = [&](Vec3 a, Vec3 b, Vec3 d) {
        if (glm::length(glm::cross(b - a, d - a)) > 1e-9f) emit(a, b, d);
      };
      for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int j = 0; j < kSegments; ++j) {
          const Vec3 a = point(r, j), b = point(r, j + 1), cc = point(r + 1, j + 1), d = point(r + 1, j);
          tri(a, b, cc);
          tri(a, cc, d);
        }
      break;
    }
    case ColliderShape::Mesh: {
      const auto& mesh = static_cast<const MeshCollider&>(c);
      // Skipped silently; buildShape is where a bad mesh is reported.
      if (!meshValid(mesh)) break;
      const auto& vs = mesh.vertices();
      const auto& is = mesh.indices();
      for (size_t i = 0; i + 2 < is.size(); i += 3)
        emit(vs[is[i]] * pose.scale, vs[is[i + 1]] * pose.scale, vs[is[i + 2]] * pose.scale);
      break;
    }
    case ColliderShape::CharacterCapsule:
      break;
  }
}

}  // namespace detail

// Appends to `out` without clearing it, and leaves it untouched when the world has no Physics
// service.
void collectStaticTriangles(World& world, std::vector<StaticTriangle>& out) {
  const Physics* physics = world.findService<Physics>();
  if (!physics) return;
  for (const Collider* c : physics->colliders()) {
    if (!c->enabled() || c->isTrigger() || c->shape() == ColliderShape::CharacterCapsule) continue;
    if (!c->object().activeInHierarchy() || c->attachedRigidbody()) continue;
    detail::appendTriangles(*c, out);
  }
}

}  // namespace eng
