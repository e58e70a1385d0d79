// Counters, home, furniture and the player's own items in the player's chain.
#include "game/character/character.h"

namespace game {

Character::Context Character::contextHomeAndFurniture() { return Context::NotApply; }

}  // namespace game
