// Going limp and coming back: the swap between a body model and its ragdoll twin, the in-place
// switch of the bone bodies for the rigs that have no twin, the player's drag joint on the right
// hand, and the bone colliders of the standard rig.
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/core/log.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

namespace {

// Each row ties a body's object name to the resource it is loaded from. The names are compared
// with the body in place to see which twin it is; the paths serve to load the other one.
struct ModelPair {
  const char* animatedName;
  const char* animatedPath;
  const char* ragdollName;
  const char* ragdollPath;
};
constexpr ModelPair kFemalePair{"f02_h_noRag", "Sorvane/f02_h_noRag", "f02_h_rag", "Sorvane/f02_h_rag"};
constexpr ModelPair kMalePair{"m01_h_noRag", "Sorvane/m01_h_noRag", "m01_h_rag", "Sorvane/m01_h_rag"};
constexpr ModelPair kZombiePair{"ZomOyaji_noRag", "Sorvane/ZomOyaji_noRag", "ZomOyaji_rag", "Sorvane/ZomOyaji_rag"};

// The second zombie kind is spawned in the type-50 body, so it shares that body's twin and rig.
bool zombieBody(int type) { return type == 50 || type == 54; }

// These kinds have no row in the pair tables, so restoreRagDoll switches their bones in place and
// tries the Root_M rig on them whatever their model number.
bool specialKind(int type) {
  return type == Character::SakuraType || type == Character::NaokoType || type == Character::ZombieSakuraType ||
         type == Character::ZombieNaokoType;
}

// The model root counts as inside itself, and a null object counts as outside, so references
// already empty are left alone.
bool inside(const eng::SceneObject* o, const eng::SceneObject& model) {
  return o && (o == &model || o->isChildOf(model));
}

// A component reference yields the object that carries the component, while the specialization
// below returns an object reference as it is. That lets dropIfInside take both kinds.
template <class T>
eng::SceneObject* objectOf(const eng::Ref<T>& ref) {
  T* p = ref.get();
  return p ? &p->object() : nullptr;
}
template <>
eng::SceneObject* objectOf(const eng::Ref<eng::SceneObject>& ref) {
  return ref.get();
}

// Only references into the given model are cleared; a part that hangs elsewhere on the character
// keeps its reference through the swap.
template <class T>
void dropIfInside(eng::Ref<T>& ref, const eng::SceneObject& model) {
  if (inside(objectOf(ref), model)) ref.reset();
}

// The old body stays readable until the end of the frame. Were its bones still bound, the next
// frame would find the hip bone gone and bind again, switching the character on and wiping the
// state its caller has just given it; so it is taken out of the hierarchy (the searches skip it)
// and every reference into it is dropped before the new body is bound.
void unbindModel(Character& c, eng::SceneObject& old) {
  dropIfInside(c.anim, old);
  dropIfInside(c.skinRender, old);
  dropIfInside(c.armBand, old);
  dropIfInside(c.myHair, old);
  dropIfInside(c.myHair2, old);
  dropIfInside(c.myHairObj, old);
  dropIfInside(c.myMegane, old);
  for (eng::Ref<eng::SceneObject>* r : {&c.playerHead, &c.playerTorso, &c.playerHipmaster, &c.playerRightHand,
                                        &c.playerLeftHand, &c.ob1, &c.ob2, &c.gunfire, &c.eyeRight, &c.eyeLeft,
                                        &c.mayuRight, &c.mayuLeft, &c.jaw, &c.RIK, &c.LIK})
    dropIfInside(*r, old);
  dropIfInside(c.heart, old);
  old.setActive(false);
  old.setParent(nullptr, true);
  c.world().destroy(&old);
}

// Replaces the body model of `c` by `path`; bound switched on (`animated`) or off.
void swapModel(Character& c, int no2, eng::SceneObject& old, const char* path, bool animated) {
  eng::SceneObject& root = c.object();
  // The new body is loaded before the old one is touched, so when the resource is missing the
  // character keeps its present body and bindings.
  eng::SceneObject* fresh = c.world().resources().instantiate(path, &root);
  if (!fresh) {
    eng::logWarningOnce(std::string("ragdoll:") + path, "ragdoll: no resource %s", eng::quoted(path).c_str());
    return;
  }
  unbindModel(c, old);
  // The next swap recognises the twin by its exact name, so the instance suffix has to go:
  // "f02_h_rag(Clone)" would match no row and the character could not be brought back.
  fresh->setName(Tools::T_Replace(fresh->name(), "(Clone)"));
  fresh->setLocalPosition(eng::Vec3(0.0f));
  fresh->setLocalRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (animated) {
    c.anim = fresh->getComponent<eng::Animator>();
    if (eng::Animator* a = c.anim.get()) a->setEnabled(true);
  }
  // unbindModel leaves mecanim alone, so this line is what takes the reference off the old body.
  // Until then it points at an object already marked for destruction.
  c.mecanim = fresh;
  c.setupNPC(no2, animated);
  // A fixed joint on the character's root holds the limp body by the Rigidbody on the new model's
  // top object; going back to the animated body releases it.
  if (auto* joint = root.getComponent<eng::FixedJoint>())
    joint->setConnectedBody(animated ? nullptr : fresh->getComponent<eng::Rigidbody>());
}

// Trunk bones carry box colliders. With `flag` true the body is kinematic and follows the pose,
// with false physics moves it; `flag2` separately decides whether the collider is a trigger. A
// missing bone or component is skipped.
void switchCore(eng::SceneObject* bone, float drag, bool flag, bool flag2) {
  if (!bone) return;
  if (auto* body = bone->getComponent<eng::Rigidbody>()) {
    body->setKinematic(flag);
    body->setDrag(drag);
  }
  if (auto* box = bone->getComponent<eng::BoxCollider>()) box->setTrigger(flag2);
}

// Limb counterpart of switchCore: the same meaning of the flags, but for capsules and the head's
// sphere. The collider is switched even if the bone has no Rigidbody.
void switchLimb(eng::SceneObject* bone, float drag, bool flag, bool flag2) {
  if (!bone) return;
  if (auto* body = bone->getComponent<eng::Rigidbody>()) {
    body->setDrag(drag);
    body->setKinematic(flag);
  }
  if (auto* capsule = bone->getComponent<eng::CapsuleCollider>()) capsule->setTrigger(flag2);
  if (auto* sphere = bone->getComponent<eng::SphereCollider>()) sphere->setTrigger(flag2);
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

}  // namespace

// `flag` true brings the character back to animation, false lets it go limp. `flag2` reaches only
// the bones switched in place; a twin swap ignores it.
void Character::restoreRagDoll(int no2, bool flag, bool flag2) {
  Character* target = Main::character(no2);
  // A character that Main does not return under its own number can still switch itself; for
  // another number that is not found, nothing happens.
  if (!target && no2 == no) target = this;
  if (!target) return;
  // From here on the work is done on `c`, which may be a different character from the one the
  // method was called on.
  Character& c = *target;

  if (eng::Rigidbody* body = c.rb.get()) body->setKinematic(flag);
  for (eng::SpriteRenderer* s : {c.SmileImage.get(), c.NamidaImage.get(), c.WarnImage.get()})
    if (s) s->setEnabled(false);

  eng::SceneObject* body = c.mecanim.get();
  // The player and the special kinds keep their body object, and so does a character with no body
  // model bound; the rest exchange it for the twin.
  const bool inPlace = c.IsPlayer() || specialKind(c.type) || !body;
  if (!inPlace) {
    // The model's own name tells which twin is in place; a "(Clone)" left in it matches nothing.
    const std::string name = body->name();
    // The result tells whether the name matched, not whether the load succeeded. A body already in
    // the wanted state matches nothing: with `flag` false, "f02_h_rag" is not the animated name,
    // so a repeated call swaps nothing.
    auto tryPair = [&](const ModelPair& p) {
      if (flag && name == p.ragdollName) {
        swapModel(c, no2, *body, p.animatedPath, true);
        return true;
      }
      if (!flag && name == p.animatedName) {
        swapModel(c, no2, *body, p.ragdollPath, false);
        return true;
      }
      return false;
    };
    if (zombieBody(c.type)) {
      tryPair(kZombiePair);
    } else if (!tryPair(kFemalePair)) {
      tryPair(kMalePair);
    }
    return;
  }

  // The Animator runs only while the bones are kinematic; left on, it would pose the same bones
  // that physics is moving.
  if (eng::Animator* a = c.anim.get()) a->setEnabled(flag);
  eng::SceneObject* root = &c.object();
  // The rig is chosen by kind and by the presence of its root bone. If that bone is missing,
  // control falls through to the next rig and at last to the standard one with "Hips".
  if (zombieBody(c.type) && FindDeep(root, "joint_HipMaster")) {
    c.restoreRagDoll2(no2, flag, flag2);
    return;
  }
  if ((c.model > 1 || specialKind(c.type)) && FindDeep2(root, "Root_M")) {
    c.restoreRagDoll3(no2, flag, flag2);
    return;
  }
  eng::SceneObject* hips = FindDeep2(root, "Hips");
  // By now the root body, the sprites and the Animator have been switched already; without hips
  // only the bones stay as they were.
  if (!hips) {
    eng::logDebug("not found Hips");
    return;
  }
  switchCore(hips, c.ragDrag, flag, flag2);
  switchCore(FindDeep2(root, "Spine"), c.ragDrag, flag, flag2);
  // These limbs are looked up through FindDeep, the right arm below through FindDeep2, so the two
  // groups cannot be merged without changing the search.
  for (const char* limb : {"Head", "LeftUpLeg", "LeftLeg", "LeftFoot", "RightUpLeg", "RightLeg", "RightFoot",
                           "LeftArm", "LeftForeArm"})
    c.ResetSpring(limb, flag, flag2);
  c.ResetSpring2("RightArm", flag, flag2);
  c.ResetSpring2("RightForeArm", flag, flag2);
}

// Works on its own object, which is why the number goes unused and restoreRagDoll calls it on the
// target. The root body is set here too, so a direct call leaves root and bones in the same state.
void Character::restoreRagDoll2(int /*no2*/, bool flag, bool flag2) {
  eng::SceneObject* root = &object();
  if (eng::Rigidbody* body = rb.get()) body->setKinematic(flag);
  switchCore(FindDeep(root, "joint_HipMaster"), ragDrag, flag, flag2);
  switchCore(FindDeep(root, "joint_Torso"), ragDrag, flag, flag2);
  for (const char* limb : {"joint_Head", "joint_LeftHip", "joint_LeftKnee", "joint_LeftFoot", "joint_RightHip",
                           "joint_RightKnee", "joint_RightFoot", "joint_LeftArm", "joint_LeftElbow",
                           "joint_RightArm", "joint_RightElbow"})
    ResetSpring2(limb, rb.get(), flag, flag2);
}

// Same scheme for the rig rooted at "Root_M". No foot bones are listed, so the feet get no switch
// of their own.
void Character::restoreRagDoll3(int /*no2*/, bool flag, bool flag2) {
  eng::SceneObject* root = &object();
  if (eng::Rigidbody* body = rb.get()) body->setKinematic(flag);
  switchCore(FindDeep2(root, "Root_M"), ragDrag, flag, flag2);
  switchCore(FindDeep2(root, "Spine1_M"), ragDrag, flag, flag2);
  for (const char* limb : {"Head_M", "Hip_L", "Knee_L", "Hip_R", "Knee_R", "Shoulder_L", "Elbow_L", "Shoulder_R",
                           "Elbow_R"})
    ResetSpring2(limb, rb.get(), flag, flag2);
}

void Character::ResetSpring(std::string_view name, bool flag, bool flag2) {
  switchLimb(FindDeep(&object(), name), ragDrag, flag, flag2);
}

void Character::ResetSpring2(std::string_view name, bool flag, bool flag2) {
  switchLimb(FindDeep2(&object(), name), ragDrag, flag, flag2);
}

// The Rigidbody argument is not read; it only selects this overload, which searches with FindDeep.
// Dropping it from a call would pick the three-argument overload and its FindDeep2 search.
void Character::ResetSpring2(std::string_view name, eng::Rigidbody* /*parent*/, bool flag, bool flag2) {
  switchLimb(FindDeep(&object(), name), ragDrag, flag, flag2);
}

// Searches below `pa` instead of the whole character and, unlike the other overloads, leaves a
// bone without a Rigidbody entirely alone, its colliders included.
void Character::ResetSpring(std::string_view name, eng::SceneObject* pa, bool flag, bool flag2) {
  eng::SceneObject* bone = FindDeep(pa, name);
  if (!bone || !bone->getComponent<eng::Rigidbody>()) return;
  switchLimb(bone, ragDrag, flag, flag2);
}

// Adds colliders without looking for existing ones, so a second call on the same bones would give
// them a second set. `flag` becomes the trigger state of each.
void Character::setCollider(bool flag) {
  eng::SceneObject* root = &object();
  struct Core {
    const char* name;
    eng::Vec3 center;
  };
  for (const Core& core : {Core{"Hips", eng::Vec3(0.0f, -0.096f, -0.016f)}, Core{"Spine", eng::Vec3(0.0f, 0.1f, -0.016f)}}) {
    eng::SceneObject* bone = FindDeep(root, core.name);
    if (!bone) continue;
    eng::BoxColliderDef def;
    // Both trunk bones share one box size and differ in the centre: for the spine, a centre of 0.1
    // with a height of 0.2 spans 0 to 0.2 above the bone, while the hips' box runs from -0.196 to
    // 0.004.
    def.size = eng::Vec3(0.18f, 0.2f, 0.2f);
    def.center = core.center;
    def.isTrigger = flag;
    bone->addComponent<eng::BoxCollider>(def);
  }
  for (const char* limb : {"Head", "LeftUpLeg", "LeftLeg", "LeftFoot", "RightUpLeg", "RightLeg", "RightFoot",
                           "LeftArm", "LeftForeArm", "RightArm", "RightForeArm"})
    setPartsCollider(limb, rb.get(), flag);
}

void Character::setPartsCollider(std::string_view name, eng::Rigidbody* /*parent*/, bool flag) {
  eng::SceneObject* bone = FindDeep(&object(), name);
  if (!bone) return;
  // The head is the one part with a sphere, and returning here keeps it from getting a capsule as
  // well. Centre 0.1 and radius 0.1 make the sphere start at the bone's origin.
  if (contains(name, "Head")) {
    eng::SphereColliderDef def;
    def.center = eng::Vec3(0.0f, 0.1f, 0.0f);
    def.radius = 0.1f;
    def.isTrigger = flag;
    bone->addComponent<eng::SphereCollider>(def);
    return;
  }
  eng::CapsuleColliderDef def;
  // Starting values for every capsule. The arm rows change only the size and so keep the X axis;
  // the leg and foot rows set their own axis and centre.
  def.direction = eng::Axis::X;
  def.height = 0.2f;
  def.radius = 0.1f;
  def.isTrigger = flag;
  auto& capsule = bone->addComponent<eng::CapsuleCollider>(def);
  // First match wins, and the tests are by containment: "RightForeArm" holds no "RightArm" and
  // "LeftUpLeg" no "LeftLeg", so each falls to its own row.
  if (contains(name, "RightArm") || contains(name, "LeftArm")) {
    capsule.setRadius(0.06f);
  } else if (contains(name, "ForeArm")) {
    capsule.setHeight(0.3f);
    capsule.setRadius(0.07f);
  } else if (contains(name, "UpLeg")) {
    capsule.setDirection(eng::Axis::Y);
    // The centre lies half the height down, 0.318 / 2 = 0.159, so the capsule begins at the bone's
    // origin and reaches along the thigh; change both numbers together.
    capsule.setCenter(eng::Vec3(0.0f, -0.159f, 0.0f));
    capsule.setHeight(0.318f);
    capsule.setRadius(0.095f);
  } else if (contains(name, "RightLeg") || contains(name, "LeftLeg")) {
    capsule.setDirection(eng::Axis::Y);
    // This one overlaps the joint above: centre -0.1 and height 0.4 span from 0.1 above the bone
    // to 0.3 below it.
    capsule.setCenter(eng::Vec3(0.0f, -0.1f, 0.0f));
    capsule.setHeight(0.4f);
    capsule.setRadius(0.08f);
  } else if (contains(name, "RightFoot") || contains(name, "LeftFoot")) {
    capsule.setDirection(eng::Axis::Z);
    capsule.setCenter(eng::Vec3(0.0f, -0.04f, 0.03f));
    capsule.setHeight(0.3f);
    capsule.setRadius(0.04f);
  }
}

void Character::playerRightHandSetJoint() {
  eng::SceneObject* hand = playerRightHand.get();
  if (!hand) return;
  // A re-bound or changed player model calls this again: each part is added only once.
  eng::Rigidbody* body = hand->getComponent<eng::Rigidbody>();
  // The body comes first because the joints below attach to it. It is made kinematic on every
  // call, so the hand follows its pose and is not pulled by what hangs on the joints.
  if (!body) body = &hand->addComponent<eng::Rigidbody>();
  body->setKinematic(true);
  if (!hand->getComponent<eng::FixedJoint>()) hand->addComponent<eng::FixedJoint>();
  if (!hand->getComponent<eng::CharacterJoint>()) {
    eng::CharacterJointDef def;
    def.axis = eng::Vec3(1.0f, 0.0f, 0.0f);
    def.swingAxis = eng::Vec3(0.0f, 0.0f, 1.0f);
    def.enablePreprocessing = false;
    def.enableProjection = true;
    // The joint may twist 30 degrees either way about X, and both swing limits of zero leave no
    // other bending.
    def.lowTwistLimit = -30.0f;
    def.highTwistLimit = 30.0f;
    def.swing1Limit = 0.0f;
    def.swing2Limit = 0.0f;
    auto& joint = hand->addComponent<eng::CharacterJoint>(def);
    joint.setEnableCollision(false);
  }
}

// The limit is passed by value, so the caller has to use the returned copy; its own stays
// unchanged. Only `limit` is replaced, the other settings pass through.
Character::SoftJointLimit Character::setJointLimit(SoftJointLimit a, int b) {
  a.limit = static_cast<float>(b);
  return a;
}

}  // namespace game
