#include "game/character/ik_component.h"

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "game/combat/armed_extra.h"

namespace game {

namespace {
constexpr eng::Vec3 kUp{0.0f, 1.0f, 0.0f};
}  // namespace

void IK::registerComponent() {
  eng::registerComponent<IK>("IK", [](IK&, const eng::FieldReader&) {});
}

void IK::onStart() { bind(); }

bool IK::bind() {
  if (!anim) anim = object().getComponent<eng::Animator>();
  // The nearest character up the hierarchy is the root's; a body parented under a vehicle or a
  // seat would otherwise find the wrong root.
  if (!c1) c1 = object().getComponentInParent<Character>();
  return anim && c1;
}

void IK::SetIk3(eng::AvatarIKGoal goal, eng::Vec3 pos) {
  eng::Animator* a = anim.get();
  if (!a) return;
  a->setIKPosition(goal, pos);
  a->setIKPositionWeight(goal, 1.0f);
}

void IK::onAnimatorIK(int layer) {
  if (!bind()) {
    if (!mob) mob = object().getComponentInParent<Mob>();
    if (Mob* m = mob.get(); m && anim) m->OnAnimatorIK(*anim);
    return;
  }
  Character& c = *c1;
  eng::Animator& a = *anim;
  // The player's body hands its pass to the character, which alone aims, rides and holds hands.
  if (c.no == 2) {
    if (c.anim.get() == &a) c.OnAnimatorIK(layer);
    return;
  }
  const eng::SceneObject& root = c.object();
  const eng::Vec3 pos = root.position();
  const eng::Vec3 fw = root.forward();

  c.RightHandPos = a.getIKPosition(eng::AvatarIKGoal::RightHand);
  c.LeftHandPos = a.getIKPosition(eng::AvatarIKGoal::LeftHand);
  if (c.isGoal && c._stateInfo.isName("SitDown2")) {
    const auto& w = ik::kSeatedLook;
    a.setLookAtWeight(w[0], w[1], w[2], w[3], w[4]);
    a.setLookAtPosition(pos + fw * 4.0f);
  }
  if (c.isGoal && c.IsSex1() && (c._stateInfo.isName("SitDown") || c._stateInfo.isName("SitDown2")))
    a.setBodyPosition(pos - fw * 0.165f + kUp * 0.71f);
  if (c.inWater && c.inPool) a.setBodyPosition(pos - kUp * (c.isCrouch ? 1.35f : 0.8f));
  if (const eng::SceneObject* k = c.kasa.get()) SetIk3(eng::AvatarIKGoal::LeftHand, k->position() - kUp * 0.72f - fw * 0.2f);
  ik::lookAtTarget(c, a, object(), true);
}

}  // namespace game
