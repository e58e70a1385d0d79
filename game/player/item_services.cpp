// Items carried on the body. The torso slot hangs its object on the torso bone, or on the head
// or the left hand for the items that are carried there, placed by the item's name and the rig
// (models 2 and 3 orient their bones differently from the standard rig). The hand slot holds its
// object in the right hand; dropped or thrown, the object falls as a solid body again.
#include <string_view>

#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/character/vocabulary.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

enum class Bone { Torso, Head, LeftHand };

struct Placement {
  Bone bone;
  eng::Vec3 position;
  eng::Vec3 rotation;  // Euler degrees
};

struct TorsoRow {
  std::string_view name;
  Placement standard;
  Placement second;
};

constexpr eng::Vec3 v(float x, float y, float z) { return eng::Vec3(x, y, z); }

// First matching name wins; a name without a row takes the last placement (left hand).
const TorsoRow kTorsoRows[] = {
    {"Ski", {Bone::Torso, v(0.001f, 0.082f, -0.245f), v(-99.3f, 60.8f, -52.6f)},
     {Bone::Torso, v(0.126f, -0.263f, -0.054f), v(-180.4f, 98.7f, -4.97f)}},
    // The school bag sits the same on both rigs.
    {"bag", {Bone::Torso, v(0.274f, -0.21f, -0.1f), v(26.9f, -87.6f, -5.36f)},
     {Bone::Torso, v(0.274f, -0.21f, -0.1f), v(26.9f, -87.6f, -5.36f)}},
    {"shield", {Bone::Torso, v(-0.216f, 0.065f, 0.2f), v(0.0f, -39.5f, 0.0f)},
     {Bone::Torso, v(-0.119f, 0.173f, 0.176f), v(-38.4f, -5.31f, -88.14f)}},
    {"FaceMask", {Bone::Head, v(0.0007f, -0.0038f, 0.0042f), v(0.0f, 0.0f, 0.0f)},
     {Bone::Head, v(-0.02f, -0.03f, -0.008f), v(-81.1f, 52.7f, 37.8f)}},
    {"Rock", {Bone::Head, v(0.0f, 1.0f, 0.0f), v(0.0f, 0.0f, 0.0f)},
     {Bone::Head, v(-0.94f, 0.28f, 0.19f), v(0.0f, 0.0f, 90.0f)}},
    {"Bat", {Bone::Torso, v(-0.054f, 0.086f, -0.18f), v(-73.6f, 304.0f, -192.0f)},
     {Bone::Torso, v(-0.068f, -0.235f, -0.045f), v(-178.6f, 93.7f, 30.4f)}},
    {"notepc", {Bone::Torso, v(-0.147f, 0.187f, -0.145f), v(3.85f, -206.5f, -91.6f)},
     {Bone::Torso, v(-0.043f, -0.166f, -0.115f), v(64.76f, 332.7f, -212.0f)}},
    {"Axe", {Bone::Torso, v(-0.054f, 0.086f, -0.18f), v(180.0f, -339.0f, 74.0f)},
     {Bone::Torso, v(-0.063f, -0.194f, -0.03f), v(-75.37f, 26.8f, -198.3f)}},
    {"Sword", {Bone::Torso, v(-0.15f, 0.52f, -0.07f), v(72.0f, 116.0f, -71.0f)},
     {Bone::Torso, v(-0.313f, -0.129f, 0.109f), v(-1.29f, 104.9f, -0.356f)}},
    {"katana", {Bone::Torso, v(-0.15f, 0.52f, -0.07f), v(72.0f, 116.0f, -71.0f)},
     {Bone::Torso, v(-0.515f, -0.09f, 0.1f), v(5.0f, 92.3f, 0.204f)}},
    {"BattleRifle", {Bone::Torso, v(-0.134f, 0.29f, -0.127f), v(70.0f, 78.0f, -15.0f)},
     {Bone::Torso, v(-0.068f, -0.235f, -0.045f), v(-1.4f, -86.3f, -9.94f)}},
    {"AssaultRifle", {Bone::Torso, v(-0.134f, 0.29f, -0.127f), v(70.0f, 78.0f, -15.0f)},
     {Bone::Torso, v(-0.068f, -0.235f, -0.045f), v(-1.4f, -86.3f, -9.94f)}},
    {"Shotgun", {Bone::Torso, v(-0.134f, 0.29f, -0.127f), v(70.0f, 78.0f, -15.0f)},
     {Bone::Torso, v(-0.068f, -0.235f, -0.045f), v(-1.4f, -86.3f, -9.94f)}},
    {"SMG", {Bone::Torso, v(-0.134f, 0.29f, -0.127f), v(70.0f, 78.0f, -15.0f)},
     {Bone::Torso, v(-0.134f, 0.29f, -0.127f), v(70.0f, 78.0f, -15.0f)}},
    {"Pistol", {Bone::Torso, v(0.12f, -0.14f, 0.012f), v(78.0f, 8.6f, 1.91f)},
     {Bone::Torso, v(0.12f, -0.14f, 0.012f), v(78.0f, 8.6f, 1.91f)}},
    // The second rig has no row of its own for this one: it takes the last placement.
    {"Pistol2", {Bone::Torso, v(0.12f, -0.14f, 0.012f), v(78.0f, 8.6f, 1.91f)},
     {Bone::LeftHand, v(0.1f, -0.06f, 0.021f), v(0.0f, 0.0f, 0.0f)}},
    {"Revolver", {Bone::Torso, v(0.1344f, -0.17f, 0.061f), v(-5.49f, -2.9f, 87.86f)},
     {Bone::Torso, v(0.191f, -0.026f, -0.146f), v(-81.0f, 164.26f, 14.5f)}},
    {"syringe", {Bone::Torso, v(0.177f, -0.037f, 0.01f), v(170.0f, 6.66f, -0.4f)},
     {Bone::Torso, v(0.166f, -0.0246f, -0.148f), v(-171.0f, 10.3f, -10.89f)}},
    {"tacticKnife", {Bone::Torso, v(-0.05f, 0.149f, -0.076f), v(3.2f, 0.349f, -80.0f)},
     {Bone::Torso, v(0.257f, -0.058f, -0.217f), v(-4.2f, -185.0f, -135.0f)}},
    {"Knife", {Bone::Torso, v(0.038f, 0.172f, -0.103f), v(3.9f, -19.4f, -77.8f)},
     {Bone::Torso, v(0.227f, -0.07f, -0.132f), v(5.057f, -173.0f, -131.6f)}},
    {"Lighter", {Bone::Torso, v(0.161f, -0.26f, 0.04f), v(12.6f, -100.0f, 3.3f)},
     {Bone::Torso, v(0.095f, -0.118f, 0.026f), v(82.3f, -192.0f, -93.6f)}},
    {"Broom", {Bone::Torso, v(-0.052f, 0.21f, -0.14f), v(-64.0f, -70.7f, -12.0f)},
     {Bone::Torso, v(-0.068f, -0.235f, -0.045f), v(-178.6f, 93.7f, 30.4f)}},
    {"chair", {Bone::Torso, v(0.0f, -0.222f, -0.29f), v(0.0f, 180.0f, 0.0f)},
     {Bone::Torso, v(0.0f, -0.222f, -0.29f), v(0.0f, 180.0f, 0.0f)}},
    {"Chair", {Bone::Torso, v(0.0f, -0.222f, -0.29f), v(0.0f, 180.0f, 0.0f)},
     {Bone::Torso, v(0.0f, -0.222f, -0.29f), v(0.0f, 180.0f, 0.0f)}},
    {"Neko01", {Bone::LeftHand, v(-0.059f, -0.6f, -0.01f), v(0.0f, -65.0f, 0.0f)},
     {Bone::LeftHand, v(0.12f, -0.58f, -0.014f), v(0.0f, 0.0f, 0.0f)}},
    {"Neko02", {Bone::LeftHand, v(-0.059f, -0.6f, -0.01f), v(0.0f, -65.0f, 0.0f)},
     {Bone::LeftHand, v(0.12f, -0.58f, -0.014f), v(0.0f, 0.0f, 0.0f)}},
    {"RocketLauncher", {Bone::Torso, v(0.264f, 0.33f, -0.11f), v(90.0f, 0.0f, 97.0f)},
     {Bone::Torso, v(0.145f, -0.461f, -0.137f), v(-1.4f, -86.3f, -12.6f)}},
};

// Foods, the flame gun, the cart, bombs and the rest are held in the left hand.
const TorsoRow kOtherItems = {{}, {Bone::LeftHand, v(-0.0488f, -0.0629f, 0.0206f), v(0.0f, 0.0f, 0.0f)},
                              {Bone::LeftHand, v(0.1f, -0.06f, 0.021f), v(0.0f, 0.0f, 0.0f)}};

const TorsoRow& torsoRow(std::string_view name) {
  for (const TorsoRow& r : kTorsoRows)
    if (r.name == name) return r;
  return kOtherItems;
}

// The item number of a food or drink by its object's name; -1 for anything else.
int foodNumber(std::string_view name) {
  for (size_t i = 0; i < vocabulary::foods.size(); ++i)
    if (vocabulary::foods[i] == name) return static_cast<int>(i);
  return -1;
}

// The object leaves the hand where it is and falls as a solid body: its rigid body dynamic, its
// first box, capsule or sphere collider (in that order of kinds) no longer a trigger.
void release(eng::SceneObject& ob) {
  ob.setParent(nullptr, true);
  if (eng::Rigidbody* body = ob.getComponent<eng::Rigidbody>()) body->setKinematic(false);
  eng::Collider* solid = ob.getComponent<eng::BoxCollider>();
  if (!solid) solid = ob.getComponent<eng::CapsuleCollider>();
  if (!solid) solid = ob.getComponent<eng::SphereCollider>();
  if (solid) solid->setTrigger(false);
}

}  // namespace

void Character::itemEquipTorso(eng::SceneObject* ob) {
  if (!ob) return;
  if (eng::Rigidbody* body = ob->getComponent<eng::Rigidbody>()) body->setKinematic(true);
  eng::SceneObject* torso = playerTorso.get();
  if (!torso) return;
  ob->setParent(torso, true);
  const TorsoRow& row = torsoRow(ob->name());
  const Placement& p = (model == 2 || model == 3) ? row.second : row.standard;
  eng::SceneObject* bone = torso;
  if (p.bone == Bone::Head) bone = playerHead.get();
  if (p.bone == Bone::LeftHand) bone = playerLeftHand.get();
  // A rig without that bone keeps the item on the torso rather than dropping it in the world.
  if (bone && bone != torso) ob->setParent(bone, true);
  ob->setLocalPosition(p.position);
  ob->setLocalEulerAngles(p.rotation);
  // A mask worn on the head hides the wearer's name on its label.
  if (ob->name() == "FaceMask") StatusNameUpdate();
}

void Character::itemEquipRightHand(eng::SceneObject* ob) {
  if (!ob) return;
  // A character standing in or riding the object gets off it first.
  eng::SceneObject& self = object();
  if (&self.root() == ob) {
    self.setParent(nullptr, true);
    if (isBus && ob->name() == busName) isBus = false;
  }
  if (eng::Rigidbody* body = ob->getComponent<eng::Rigidbody>()) body->setKinematic(true);
  if (eng::SceneObject* hand = playerRightHand.get()) {
    ob->setParent(hand, true);
    ob->setLocalPosition(eng::Vec3(0.0f));
    ob->setLocalEulerAngles(eng::Vec3(0.0f));
  }
  holdItem = ob;
  isItemHave = foodNumber(ob->name());
  if (ob->name() == "FaceMask") StatusNameUpdate();
}

void Character::ItemDrop() {
  eng::SceneObject* ob = holdItem.get();
  if (!ob) return;
  release(*ob);
  holdItem = nullptr;
  isItemHave = -1;
}

void Character::itemDelete() {
  if (isItemHave < 0) return;
  if (eng::SceneObject* ob = holdItem.get()) world().destroy(ob);
  holdItem = nullptr;
  isItemHave = -1;
}

}  // namespace game
