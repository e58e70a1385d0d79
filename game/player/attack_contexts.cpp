// The help line, the gift to another player's ghost, the incinerator and the attacks of the
// player's chain.
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

Character::Context Character::contextHelpLine() { return Context::NotApply; }

Character::Context Character::contextGhostGift() { return Context::NotApply; }

Character::Context Character::contextIncinerator() { return Context::NotApply; }

void Character::fixChainTarget() {
  int t = lookableNearestNo;
  if (t >= 0 && !Main::character(t)) {
    t = GetNearest0(0);
    lookableNearestNo = t;
  }
  chainTarget = Main::character(t) ? t : -1;
  chainTargetDistance = chainTarget >= 0 ? getDistance(chainTarget) : 0.0f;
}

Character::Context Character::contextAttacks() {
  fixChainTarget();
  return Context::NotApply;
}

}  // namespace game
