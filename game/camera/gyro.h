#pragma once
// The device gyroscope as the VR view turns by it.
#include <cmath>

#include "engine/core/math.h"

namespace game {

// The attitude (x, y, z, w) normalised and mirrored into the view's handedness as (-x, -y, z, w);
// a zero or non-finite attitude counts as the identity.
inline eng::Quat gyroForView(eng::Quat attitude) {
  const float n2 = attitude.x * attitude.x + attitude.y * attitude.y + attitude.z * attitude.z + attitude.w * attitude.w;
  if (!std::isfinite(n2) || n2 < 1e-12f) return eng::kIdentity;
  const float inv = 1.0f / std::sqrt(n2);
  return eng::Quat(attitude.w * inv, -attitude.x * inv, -attitude.y * inv, attitude.z * inv);
}

}  // namespace game
