// The player's per-frame logic and the release of a dragged body. The player's frame adds
// nothing to the shared update; a release frees the hand's joints, the dragged part's
// constraints and makes its collider solid.
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

void Character::Player() { noteCall(Call::Player, no); }

void Character::PlayerControl() {}

void Character::dragDisConnect(int no2) {
  if (no2 < 0) return;
  if (eng::SceneObject* hand = playerRightHand.get()) {
    if (auto* j = hand->getComponent<eng::FixedJoint>()) j->setConnectedBody(nullptr);
    if (auto* j = hand->getComponent<eng::CharacterJoint>()) j->setConnectedBody(nullptr);
  }
  Character* body = Main::character(no2);
  if (!body || dragPart.empty()) return;
  // The same search as the join: in the model when there is one, by the exact name, else by a
  // name that contains it.
  eng::SceneObject* rig = body->mecanim ? body->mecanim.get() : &body->object();
  eng::SceneObject* part = FindDeep2(rig, dragPart);
  if (!part) part = FindDeep(rig, dragPart);
  if (!part) return;
  if (auto* r = part->getComponent<eng::Rigidbody>()) r->setConstraints(eng::RigidbodyConstraints::None);
  // The join made the limb's collider a trigger; solid again, the released limb rests on the floor.
  eng::Collider* limb = part->getComponent<eng::CapsuleCollider>();
  if (!limb) limb = part->getComponent<eng::BoxCollider>();
  if (limb) limb->setTrigger(false);
}

}  // namespace game
