// The player's chain next to another character, and the player's own posture and the body in
// hand; the rest of the player's own context is in home_actions.cpp.
#include "game/character/character.h"

namespace game {

Character::Context Character::contextNearestCharacter() { return Context::NotApply; }

Character::Context Character::contextOneselfAndHome() { return contextHomeAndFurniture(); }

}  // namespace game
