// The player's per-frame logic and the release of a dragged body, in their least versions until
// the player's control is built: the frame counts the call, and a release frees the joints.
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

void Character::Player() { ++frameCalls.Player; }

void Character::dragDisConnect(int no2) {
  if (no2 < 0) return;
  if (eng::SceneObject* hand = playerRightHand.get()) {
    if (auto* j = hand->getComponent<eng::FixedJoint>()) j->setConnectedBody(nullptr);
    if (auto* j = hand->getComponent<eng::CharacterJoint>()) j->setConnectedBody(nullptr);
  }
  Character* body = Main::character(no2);
  if (!body || dragPart.empty()) return;
  if (eng::SceneObject* part = FindDeep(&body->object(), dragPart))
    if (auto* r = part->getComponent<eng::Rigidbody>()) r->setConstraints(eng::RigidbodyConstraints::None);
}

}  // namespace game
