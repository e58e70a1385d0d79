// The talk window and the message window of the player's chain.
#include "game/character/character.h"

namespace game {

Character::Context Character::contextTalkWindow() { return Context::NotApply; }

Character::Context Character::contextMessageWindow() { return Context::NotApply; }

}  // namespace game
