// A zombie's own per-frame logic. The shared update moves, senses and ages a zombie; this step
// adds nothing to it.
#include "game/character/character.h"
#include "game/core/call_log.h"

namespace game {

void Character::Zombie() { noteCall(Call::Zombie, no); }

}  // namespace game
