// The share service's pollers: chat lines, the other players' ghosts and the share commands.
// The chat window starts them; with no share client to poll, each ends at once.
#include "game/core/main.h"

namespace game {

eng::Routine Main::ChatUpdate() { co_return; }
eng::Routine Main::UserUpdate() { co_return; }
eng::Routine Main::CmdUpdate() { co_return; }

}  // namespace game
