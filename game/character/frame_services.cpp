// What the frame asks of the animator cache (complete; the level-of-detail decision itself lives
// in lod.cpp) and the balloon placement over the head. The instant turns and the NPC glance
// live with the look-at (ik.cpp).
#include "engine/animator.h"
#include "engine/math.h"
#include "engine/renderer.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"

namespace game {

void Character::CacheUpdate() {
  const eng::Animator* a = anim.get();
  if (!a || !a->enabled()) return;
  _transitionInfo = a->currentTransition();
  _stateInfo = a->currentState();
}

void Character::BaloonUpdate() {
  eng::SceneObject* b = Baloon.get();
  if (!b) return;
  const eng::SceneObject& self = object();
  const eng::Vec3 headAt = playerHead ? playerHead->position() : self.position() + eng::Vec3(0.0f, 1.6f, 0.0f);
  b->setPosition(headAt + eng::Vec3(0.0f, 0.25f, 0.0f) + self.forward() * 0.25f);
}

}  // namespace game
