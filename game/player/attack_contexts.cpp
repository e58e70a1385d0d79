// The help line, the gift to another player's ghost, the incinerator and the attacks of the
// player's chain.
#include "game/character/character.h"

namespace game {

Character::Context Character::contextHelpLine() { return Context::NotApply; }

Character::Context Character::contextGhostGift() { return Context::NotApply; }

Character::Context Character::contextIncinerator() { return Context::NotApply; }

Character::Context Character::contextAttacks() { return Context::NotApply; }

}  // namespace game
