// The player's chain of context actions: what the six buttons do in this frame.
#include "game/character/character.h"

namespace game {

void Character::Player2() { PlayerControl(); }

}  // namespace game
