/*
 * Checks vectors axis by axis, so a failure shows which component is off.
 */
#pragma once
#include <gtest/gtest.h>

#include "engine/core/math.h"

namespace eng::testing {

inline void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace eng::testing
