#pragma once
// Small value types of physics: layer masks, force modes, freeze flags, controller collision
// flags, hits and contacts. Distances in metres, angles in degrees unless a name says radians.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Collider;
class Rigidbody;
class SceneObject;

// Bit n selects layer n (see layers.h; layerMask({"Wall", "Floor"}) builds one from names).
using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
// Every layer but "Ignore Raycast" (2): what queries use when no mask is given.
inline constexpr LayerMask kDefaultRaycastLayers = ~(LayerMask{1} << 2);

// Queries and collider layers: a layer outside 0..31 is matched only by kAllLayers.
inline bool layerInMask(int layer, LayerMask mask) {
  if (mask == kAllLayers) return true;
  return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) != 0;
}

enum class ForceMode {
  Force,           // newtons, spread over the next step (mass matters)
  Acceleration,    // m/s², spread over the next step (mass ignored)
  Impulse,         // N·s, at once (mass matters)
  VelocityChange,  // m/s, at once (mass ignored)
};

// Freeze flags of a rigid body; combine with |.
enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool hasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

// What a CharacterController::move touched; combine with |.
enum class CollisionFlags : uint32_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool hasFlag(CollisionFlags set, CollisionFlags flag) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

enum class Axis { X, Y, Z };

// A ray or line cast hit. The pointers stay valid until the end of the frame (destroys are
// deferred); keep a Ref<Collider> to hold one longer.
struct RaycastHit {
  Collider* collider = nullptr;
  SceneObject* object = nullptr;    // the collider's object (its name tells "Head" from "Torso")
  Rigidbody* rigidbody = nullptr;   // the body the collider belongs to, if any
  Vec3 point{0.0f};                 // world space
  Vec3 normal{0.0f};                // surface normal at the point, unit length
  float distance = 0.0f;            // metres from the ray's origin
};

struct ContactPoint {
  Vec3 point{0.0f};         // world space, on the other collider's surface
  Vec3 normal{0.0f};        // unit, pointing from the other collider towards this one
  float separation = 0.0f;  // metres; negative while penetrating
};

// What a behaviour's onCollisionEnter/Stay/Exit receives. Exits carry no contacts.
struct Collision {
  Collider* collider = nullptr;      // the other collider
  Collider* thisCollider = nullptr;  // ours (the one on this object or this body)
  Rigidbody* rigidbody = nullptr;    // the other collider's body, if any
  // This side's velocity minus the other's, taken before the step that made the contact (so an
  // impact reads the speed of arrival), m/s.
  Vec3 relativeVelocity{0.0f};
  std::vector<ContactPoint> contacts;
};

}  // namespace eng
