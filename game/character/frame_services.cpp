// What the frame asks of the animator cache (complete; the level-of-detail decision itself lives
// in lod.cpp; the balloon placement over the head in speech.cpp). The instant turns and the NPC glance
// live with the look-at (ik.cpp).
#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"

namespace game {

void Character::CacheUpdate() {
  const eng::Animator* a = anim.get();
  if (!a || !a->enabled()) return;
  _transitionInfo = a->currentTransition();
  _stateInfo = a->currentState();
}

bool Character::isAnimeSwing(std::string_view name) const {
  constexpr int kSwingLayer = 3;
  const eng::Animator* a = anim.get();
  return a && a->layerCount() > kSwingLayer && a->currentState(kSwingLayer).isName(name);
}

}  // namespace game
