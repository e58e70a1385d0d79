// A zombie's per-frame logic, in its least version until the zombies are built: the frame
// counts the call.
#include "game/character/character.h"

namespace game {

void Character::Zombie() { ++frameCalls.Zombie; }

}  // namespace game
