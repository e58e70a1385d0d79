// Scene binding of a character model: the references into the model that the character code
// caches instead of searching the hierarchy (animator, body renderer, five bones, the label and
// its balloon, glasses and hair), found by name per rig family, and the switching of the
// animator and the navigation agent together.
//
// Binding is lazy and repeated: a reference is searched only while it is empty, and the frame
// retries the whole binding while the hip bone is missing. The exceptions run on every call: the
// joint rig's body renderer, the special rig's animator and bones, the label refresh and the
// hiding of the balloon pictures, the look, and the switching.
#include <functional>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/navigation/nav_agent.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/model_lookup.h"
#include "game/core/main.h"

namespace game {

namespace {

// Depth first with `o` first; an inactive descendant hides its subtree. The start object is
// walked whatever its own state: a hidden character (the content switch closes while the cast
// loads) must still find its bones.
eng::SceneObject* walk(eng::SceneObject* o, const std::function<bool(const std::string&)>& match) {
  if (match(o->name())) return o;
  for (eng::SceneObject* c : o->children()) {
    if (!c->activeSelf()) continue;
    if (eng::SceneObject* hit = walk(c, match)) return hit;
  }
  return nullptr;
}

// Fills `ref` by a containment search under `root` while it is empty.
void bindIfEmpty(eng::Ref<eng::SceneObject>& ref, eng::SceneObject* root, std::string_view name) {
  if (!ref) ref = Character::FindDeep(root, name);
}

template <class T>
void bindComponentIfEmpty(eng::Ref<T>& ref, eng::SceneObject* root, std::string_view name) {
  if (!ref) ref = componentOf<T>(Character::FindDeep(root, name));
}

struct RigNames {
  const char* head;
  const char* torso;
  const char* hip;
  const char* rightHand;
  const char* leftHand;
};
constexpr RigNames kStandardRig{"Head", "Spine", "Hips", "RightHand", "LeftHand"};
constexpr RigNames kJointRig{"joint_Head", "joint_Torso", "joint_HipMaster", "RightHand", "LeftHand"};
constexpr RigNames kSpecialRig{"Head_M", "Spine1_M", "Root_M", "Wrist_R", "Wrist_L"};

// The body models of the standard rig under the root, animated before ragdoll, female first.
constexpr const char* kStandardBodies[] = {"f02_h_noRag", "f02_h_rag", "m01_h_noRag", "m01_h_rag"};

constexpr const char* kFemaleBody = "f02_h_Merged";
constexpr const char* kMaleBody = "m01_schoolwear_000_h";
constexpr const char* kJointBody = "U_Char";

// Arm-band material by club office: president 2, secretary and treasurer 3, safety 1, else 0.
int armBandMaterial(int clubNo) {
  switch (clubNo) {
    case 100: return 2;
    case 101:
    case 102: return 3;
    case 110: return 1;
    default: return 0;
  }
}

// The second zombie kind wears the type-50 body, so it binds on the joint rig like type 50.
bool jointRig(int type) { return type == 50 || type == 54; }

void switchBehaviour(Character& c, bool on) {
  eng::Animator* a = c.anim.get();
  eng::NavMeshAgent* agent = c.agent.get();
  if (!on) {
    if (a) a->setEnabled(false);
    if (agent) agent->setEnabled(false);
    return;
  }
  if (a) {
    a->setEnabled(true);
    for (const char* flag : {"Aim", "AimP", "SitDown", "SitDown2", "Crouch", "APPREHENDED"}) a->setBool(flag, false);
    a->setFloat("speed", 0.0f);
  }
  if (agent) {
    c.timer5 = -1.0f;
    agent->setEnabled(true);
    agent->setUpdatePosition(true);
    agent->setUpdateRotation(true);
  }
}

void bindLabel(Character& c, eng::SceneObject* root) {
  bindIfEmpty(c.Baloon, root, "characterUI");
  if (!c.Fukidasi && c.Baloon) c.Fukidasi = Character::FindDeep(c.Baloon.get(), "FukidasiImage");
  bindComponentIfEmpty(c.FukidasiImage, root, "FukidasiImage");
  bindComponentIfEmpty(c.SmileImage, root, "SmileImage");
  bindIfEmpty(c.SmileTransform, root, "SmileImage");
  bindComponentIfEmpty(c.NamidaImage, root, "NamidaImage");
  bindIfEmpty(c.NamidaTransform, root, "NamidaImage");
  bindComponentIfEmpty(c.WarnImage, root, "WarnImage");
  bindIfEmpty(c.WarnTransform, root, "WarnImage");
  bindComponentIfEmpty(c.fukidasi, root, "FukidasiText");
  bindComponentIfEmpty(c.StatusText, root, "StatusText");
  bindComponentIfEmpty(c.StatusTextOutline, root, "StatusTextOutline");
}

// The body model, animator, bones and body renderer of the standard rig, each while empty.
// Answers whether this call found the head (the nurse's hairband hangs on it).
bool bindStandardModel(Character& c, eng::SceneObject* root) {
  if (!c.mecanim) {
    for (const char* name : kStandardBodies) {
      if (eng::SceneObject* m = Character::FindDeep(root, name)) {
        c.mecanim = m;
        break;
      }
    }
  }
  if (!c.anim && c.mecanim) c.anim = c.mecanim->getComponent<eng::Animator>();
  bool foundHead = false;
  if (!c.playerHead) {
    c.playerHead = Character::FindDeep(root, kStandardRig.head);
    foundHead = static_cast<bool>(c.playerHead);
  }
  bindIfEmpty(c.playerTorso, root, kStandardRig.torso);
  bindIfEmpty(c.playerHipmaster, root, kStandardRig.hip);
  bindIfEmpty(c.playerRightHand, root, kStandardRig.rightHand);
  bindIfEmpty(c.playerLeftHand, root, kStandardRig.leftHand);
  if (!c.skinRender) {
    // A girl of a special player model has no standard body to bind.
    const char* body = c.sex == 1 ? kMaleBody : (c.model == 0 || c.model == 1 ? kFemaleBody : nullptr);
    if (body) c.skinRender = componentOf<eng::SkinnedMeshRenderer>(Character::FindDeep(root, body));
  }
  return foundHead;
}

void bindSpecialRig(Character& c, eng::SceneObject* root) {
  c.anim = root->getComponent<eng::Animator>();
  c.playerHead = Character::FindDeep2(root, kSpecialRig.head);
  c.playerTorso = Character::FindDeep2(root, kSpecialRig.torso);
  c.playerHipmaster = Character::FindDeep2(root, kSpecialRig.hip);
  c.playerRightHand = Character::FindDeep2(root, kSpecialRig.rightHand);
  c.playerLeftHand = Character::FindDeep2(root, kSpecialRig.leftHand);
}

void makeHairband(eng::SceneObject& head) {
  eng::SceneObject* band = head.world().resources().instantiate("Hairband", eng::Vec3(0.0f), eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!band) return;
  band->setParent(&head, true);
  band->setLocalPosition(eng::Vec3(0.0f, 0.014f, 0.0f));
  band->setLocalEulerAngles(eng::Vec3(0.0f));
}

void makeArmBand(Character& c, eng::SceneObject* root, const Main* main) {
  eng::SceneObject* arm = Character::FindDeep(root, "LeftArm");
  if (!arm) return;
  eng::SceneObject* band =
      arm->world().resources().instantiate("Sorvane/ArmBand", arm->position(), arm->rotation(), arm);
  if (!band) return;
  band->setName(Tools::T_Replace(band->name(), "(Clone)"));
  band->setLocalPosition(eng::Vec3(-0.08f, -0.008f, 0.003f));
  band->setLocalEulerAngles(eng::Vec3(-85.36f, 194.9f, 73.9f));
  c.armBand = band->getComponent<eng::MeshRenderer>();
  eng::MeshRenderer* r = c.armBand.get();
  if (!r) return;
  // The material table is scene content; a short one leaves the band's own material.
  const size_t k = static_cast<size_t>(armBandMaterial(c.clubNo));
  if (main && k < main->armBands.size()) {
    r->setSharedMaterial(main->armBands[k]);
  } else {
    eng::logWarningOnce("binding:armBands", "binding: arm-band material %zu missing from the manager's table", k);
  }
}

}  // namespace

eng::SceneObject* Character::FindDeep(eng::SceneObject* self, std::string_view name) {
  if (!self) return nullptr;
  return walk(self, [name](const std::string& n) { return n.find(name) != std::string::npos; });
}

eng::SceneObject* Character::FindDeep2(eng::SceneObject* self, std::string_view name) {
  if (!self) return nullptr;
  return walk(self, [name](const std::string& n) { return n == name; });
}

void Character::setupNPC(int no2, bool flag) {
  if (no2 == 2) return;
  Character* target = Main::character(no2);
  if (!target && no2 == no) target = this;
  if (!target) return;
  Character& c = *target;
  eng::SceneObject* root = &c.object();

  if (jointRig(c.type)) {
    c.skinRender = componentOf<eng::SkinnedMeshRenderer>(FindDeep(root, kJointBody));
    if (!c.anim && c.mecanim) c.anim = c.mecanim->getComponent<eng::Animator>();
    bindIfEmpty(c.playerHead, root, kJointRig.head);
    bindIfEmpty(c.playerTorso, root, kJointRig.torso);
    bindIfEmpty(c.playerHipmaster, root, kJointRig.hip);
    bindIfEmpty(c.playerRightHand, root, kJointRig.rightHand);
    bindIfEmpty(c.playerLeftHand, root, kJointRig.leftHand);
    if (flag) {
      // A zombie keeps its state: it only gets its animator and agent back, both or neither.
      if (c.anim && c.agent) {
        c.anim->setEnabled(true);
        c.agent->setEnabled(true);
        c.agent->setUpdatePosition(true);
        c.agent->setUpdateRotation(true);
        c.timer5 = -1.0f;
      }
    } else {
      switchBehaviour(c, false);
    }
    return;
  }

  if (c.type <= 4) {
    bindIfEmpty(c.ob1, root, "writing_implements01_pen");
    bindIfEmpty(c.ob2, root, "chalk01_white");
    for (eng::SceneObject* prop : {c.ob1.get(), c.ob2.get()})
      if (prop && prop->activeSelf()) prop->setActive(false);
  }
  bindLabel(c, root);
  if (c.type != SakuraType) bindComponentIfEmpty(c.heart, root, "HeartParticle");
  c.StatusNameUpdate();
  for (eng::SpriteRenderer* s : {c.FukidasiImage.get(), c.NamidaImage.get(), c.SmileImage.get(), c.WarnImage.get()})
    if (s) s->setEnabled(false);
  if (eng::SceneObject* f = c.Fukidasi.get()) f->setActive(false);
  if (eng::SceneObject* b = c.Baloon.get()) b->setActive(true);
  // The last line comes back only while it is still due to show: once its time is up the
  // per-frame clear has passed, and nothing would ever take a restored line away again.
  if (eng::TextMesh* t = c.fukidasi.get()) t->setText(c.ballonTalkTimer > 0.0f ? c.preTalkText : std::string());

  if (c.type == SakuraType || c.type == NaokoType) {
    bindSpecialRig(c, root);
    if (c.type == SakuraType) c.gunfire = FindDeep2(root, "gunFire");
    return;
  }

  if (bindStandardModel(c, root) && c.type == 4) makeHairband(*c.playerHead);
  Main* m = c.main ? c.main.get() : Main::current();
  if (m) m->setupHair(no2, c.hairNo, c.rev, c.hairColor, c.eyeColor, c.megane, c.cosNo);
  c.myHairMeganeSetup();
  if (c.isArmBand && !c.armBand) makeArmBand(c, root, m);

  if (!flag) {
    switchBehaviour(c, false);
    return;
  }
  switchBehaviour(c, true);
  c.isCrouch = false;
  c.state = st::freetime;
  if (Main::character(no2) == &c && c.object().activeInHierarchy()) c.newGoal();
}

void Character::setupNPC2(int no2, bool /*flag*/) {
  Character* target = Main::character(no2);
  if (!target && no2 == no) target = this;
  if (!target) return;
  Character& c = *target;
  if (c.type == SakuraType || c.type == NaokoType || c.model != 0 || c.type > 49) return;
  eng::SceneObject* root = &c.object();
  bindStandardModel(c, root);
  bindLabel(c, root);
  bindComponentIfEmpty(c.heart, root, "HeartParticle");
}

void Character::myHairMeganeSetup() {
  eng::SceneObject* head = playerHead.get();
  if (!head || model > 1) return;
  myMegane.reset();
  static constexpr const char* kGlasses[] = {"megane", "megane2", "megane3"};
  if (megane >= 1 && megane <= 3)
    myMegane = componentOf<eng::MeshRenderer>(FindDeep(head, kGlasses[megane - 1]));
  if (sex != 0) return;
  eng::SceneObject* hair = FindDeep(head, "Hair00" + std::to_string(hairNo));
  // A skinned hair that the look builder bound stays bound through its own child: taking the
  // holder's mesh here would drop the renderer the colours and the level of detail work on.
  if (!hair || (myHairObj && hair == myHairObj.get() && myHair2)) return;
  if (eng::MeshRenderer* r = hair->getComponent<eng::MeshRenderer>()) {
    myHair = r;
    myHair2.reset();
  }
}

}  // namespace game
