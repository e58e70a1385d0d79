#pragma once
// What happens to an object that leaves a character's hand, shared by the slot operations and the
// action routines (item_services.cpp).
namespace eng {
class SceneObject;
}

namespace game::hand {

// A time bomb let go by its holder starts its fuse and a mine is armed, also from a dead hand; a
// rolled one is neither (its routine does not call this).
void setOff(eng::SceneObject& ob);
// The object leaves the hand where it is and falls as a solid body: its rigid body dynamic, its
// first box, capsule or sphere collider (in that order of kinds) no longer a trigger.
void release(eng::SceneObject& ob);

}  // namespace game::hand
