#include "game/core/game.h"

namespace game {

void registerComponents() {}

}  // namespace game
