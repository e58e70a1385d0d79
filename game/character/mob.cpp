// The crowd characters' per-frame logic, in its least version until the crowd extras are built:
// the frame counts the call.
#include "game/character/character.h"

namespace game {

void Character::Mob() { ++frameCalls.Mob; }

}  // namespace game
