// The bone search and the ragdoll switch of the developer behaviours.
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/testscenes/developer_behaviours.h"

namespace testscenes {

namespace {

// Finds bones by name below a root object and switches their bodies and colliders between
// kinematic and simulated. switchRagdoll handles the root, then the two trunk bones, then the
// limbs, and looks each bone up afresh through findFor and findBone. A part that is lacking is
// passed over and the rest are still switched, so a ragdoll may end up partly switched. The limbs
// share resetSpring, which is also usable on its own.
bool matches(const eng::SceneObject& o, std::string_view name, NameRule rule) {
  return rule == NameRule::Equals ? o.name() == name : o.name().find(name) != std::string::npos;
}

eng::SceneObject* searchFrom(eng::SceneObject& o, std::string_view name, NameRule rule, bool searchInactive) {
  // An object is tested before its children and each branch is finished before the next, so with
  // several matches the first in that order wins.
  if (matches(o, name, rule)) return &o;
  for (eng::SceneObject* child : o.children()) {
    // Skipping an inactive child skips everything below it as well.
    if (!searchInactive && !child->activeSelf()) continue;
    if (eng::SceneObject* hit = searchFrom(*child, name, rule, searchInactive)) return hit;
  }
  return nullptr;
}

eng::SceneObject* findFor(eng::SceneObject& root, std::string_view bone, const RagdollSearch& s) {
  // With exactArms set, these two bones ignore the looser rule, under which a longer name such as
  // "RightArmTwist" would also match "RightArm".
  const bool exact = s.exactArms && (bone == "RightArm" || bone == "RightForeArm");
  eng::SceneObject* found = findBone(root, bone, exact ? NameRule::Equals : s.rule, s.searchInactive);
  if (!found && s.logMissing) eng::logDebug("FindDeep fail :%.*s", static_cast<int>(bone.size()), bone.data());
  return found;
}

// "Hips" and "Spine": the body and the box collider are expected; a lack is told, not fatal.
void switchTrunkBone(eng::SceneObject& root, std::string_view bone, bool kinematic, bool trigger,
                     const RagdollSearch& s) {
  eng::SceneObject* b = findFor(root, bone, s);
  if (!b) {
    eng::logWarning("ragdoll of '%s': no bone '%.*s'; left out", root.path().c_str(), static_cast<int>(bone.size()),
                    bone.data());
    return;
  }
  // Body and box are handled separately: a bone without a body still has its collider switched.
  if (eng::Rigidbody* body = b->getComponent<eng::Rigidbody>()) {
    body->setKinematic(kinematic);
    if (s.setDrag) body->setDrag(s.drag);
  } else {
    eng::logWarning("ragdoll of '%s': bone '%s' has no Rigidbody; left out", root.path().c_str(), b->path().c_str());
  }
  if (eng::BoxCollider* box = b->getComponent<eng::BoxCollider>())
    box->setTrigger(trigger);
  else
    eng::logWarning("ragdoll of '%s': bone '%s' has no BoxCollider; left out", root.path().c_str(), b->path().c_str());
}

}  // namespace

eng::SceneObject* findBone(eng::SceneObject& self, std::string_view name, NameRule rule, bool searchInactive) {
  // The walk tests only the children's own flags, so the start and its ancestors must be checked
  // here.
  if (!searchInactive && !self.activeInHierarchy()) return nullptr;
  return searchFrom(self, name, rule, searchInactive);
}

void switchRagdoll(eng::SceneObject& root, bool kinematic, bool trigger, const RagdollSearch& s) {
  if (eng::Rigidbody* body = root.getComponent<eng::Rigidbody>())
    body->setKinematic(kinematic);
  else
    eng::logWarning("ragdoll of '%s': the root has no Rigidbody; left out", root.path().c_str());
  switchTrunkBone(root, "Hips", kinematic, trigger, s);
  switchTrunkBone(root, "Spine", kinematic, trigger, s);
  // findFor may give null for a limb; resetSpring accepts that and does nothing.
  for (std::string_view limb : kRagdollLimbs) resetSpring(findFor(root, limb, s), s.setDrag, s.drag, kinematic, trigger);
}

void resetSpring(eng::SceneObject* bone, bool setDrag, float drag, bool kinematic, bool trigger) {
  if (!bone) return;
  eng::Rigidbody* body = bone->getComponent<eng::Rigidbody>();
  // Unlike a trunk bone, a limb without a body keeps its colliders as they were, and nothing is
  // logged here.
  if (!body) return;
  if (setDrag) body->setDrag(drag);
  body->setKinematic(kinematic);
  if (eng::CapsuleCollider* capsule = bone->getComponent<eng::CapsuleCollider>()) capsule->setTrigger(trigger);
  if (eng::SphereCollider* sphere = bone->getComponent<eng::SphereCollider>()) sphere->setTrigger(trigger);
}

}  // namespace testscenes
