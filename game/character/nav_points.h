#pragma once
// Navigation-mesh points that the characters' planning (path_planning.cpp) shares with walkers
// that carry no `Character` record (the armed extra). Neither touches a navigation agent: the
// caller switches its own.
#include "engine/core/math.h"

namespace eng {
class SceneObject;
class World;
}  // namespace eng

namespace game::navpoints {

// The nearest mesh point (all areas) to `p` within 0.1, 0.4 ... 1.9 m, the first radius that
// finds one; `p` unchanged, and false, when none does.
bool snap(eng::World& w, eng::Vec3& p);

// A random reachable point around `self` in its own frame: up to 20 candidates position +
// forward * a + right * b + up * c (a, b, c drawn from -dis to dis, in that order); the first at
// least dis / 2 away with floor mesh (area 0) within 3 m gives that mesh point; none gives the
// position itself.
eng::Vec3 aroundInOwnFrame(eng::World& w, const eng::SceneObject& self, float dis);

}  // namespace game::navpoints
