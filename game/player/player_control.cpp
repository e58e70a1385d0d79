// The player's per-frame logic and the release of a dragged body. The player's frame adds
// nothing to the shared update; a release frees the hand's joints and the dragged part's
// constraints.
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

void Character::Player() { noteCall(Call::Player, no); }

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
