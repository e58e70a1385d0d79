#pragma once
// Static world geometry shared by physics and navigation.
#include <vector>

#include "engine/core/math.h"

namespace eng {

class SceneObject;
class World;

// One world-space triangle of a static collider, with the object whose collider it came from.
struct StaticTriangle {
  Vec3 a, b, c;
  const SceneObject* object = nullptr;
};

// Appends the triangles of every enabled, non-trigger collider without a rigid body whose object
// is active in the hierarchy (boxes as 12 triangles, spheres and capsules as coarse hulls, meshes
// as they are), in world space.
void collectStaticTriangles(World& world, std::vector<StaticTriangle>& out);

}  // namespace eng
