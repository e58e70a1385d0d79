#pragma once
// The IK pass of a body model that carries its own animator (the standard and joint-rig bodies):
// the seated pose, the pool offsets, the umbrella hand and the head turned toward the look
// target. It serves the animator on its own object and finds its character up the hierarchy.
// The player's body routes the pass to the character's own pass instead, which alone knows
// aiming, vehicles and hand-holding; the model of an armed extra, which has no character,
// routes it to the extra's look-at step.
#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class SceneObject;
}

namespace game {

class Character;
class Mob;

class IK final : public eng::Behaviour {
 public:
  eng::Ref<eng::Animator> anim;  // the animator on this object
  eng::Ref<Character> c1;        // the character on the root of the hierarchy
  eng::Ref<Mob> mob;             // or the armed extra whose model this is

  void onStart() override;
  void onAnimatorIK(int layer) override;

  void SetIk3(eng::AvatarIKGoal goal, eng::Vec3 pos);

  // Scene files name it "IK"; it has no fields.
  static void registerComponent();

 private:
  // Takes the animator and the character when they are still unbound (a character added to the
  // root after the model was built).
  bool bind();
};

// The rules both IK passes share (ik.cpp).
namespace ik {

// Look-at weights (fractions 0..1) of the seated pose and of aiming: (overall, body, head, eyes,
// clamp).
inline constexpr float kSeatedLook[5] = {1.0f, 0.4f, 0.3f, 0.3f, 1.0f};

// The head turned toward `c.lookTarget` through the animator `a`; `self` gives the looker's
// position and forward. `poolDrop` lowers the look point a further 0.8 m while the looker is
// in the pool (the body-model variant).
void lookAtTarget(Character& c, eng::Animator& a, const eng::SceneObject& self, bool poolDrop);

}  // namespace ik

}  // namespace game
