// The move window: teleports, the clock, the day phases and the weather.
#include "game/core/main.h"

namespace game {

void Main::onMoveButton(int b) { (void)b; }

}  // namespace game
