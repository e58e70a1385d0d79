// The share service's pollers: chat lines, the other players' ghosts and the share commands.
// The chat window starts them; with no share client to poll, each ends at once.
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

eng::Routine Main::ChatUpdate() { co_return; }
eng::Routine Main::UserUpdate() { co_return; }
eng::Routine Main::CmdUpdate() { co_return; }

void Main::webChat(std::string_view name, std::string_view line) {
  (void)name;
  noteCall(Call::webChat, -1, {-1, -1, 0.0f, 0.0f, line});
}

void Main::ChatUpdateNow() { noteCall(Call::ChatUpdateNow, -1); }

void Main::chatOff() {
  chatRoutine.stop();
  ghostRoutine.stop();
  cmdRoutine.stop();
  noteCall(Call::chatOff, -1);
}

void Main::setupGhostSlot(int slot) { noteCall(Call::setupGhostSlot, -1, {slot}); }

void Main::startPollers(bool withChat) {
  if (withChat) chatRoutine = start(ChatUpdate(), "ChatUpdate");
  ghostRoutine = start(UserUpdate(), "UserUpdate");
  cmdRoutine = start(CmdUpdate(), "CmdUpdate");
}

void Main::webPosSendNow(std::string_view name) { noteCall(Call::webPosSendNow, -1, {-1, -1, 0.0f, 0.0f, name}); }

bool Main::webCmdSend(std::string_view myName, std::string_view targetName, std::string_view command) {
  (void)targetName;
  if (myName.empty()) return false;
  noteCall(Call::webCmdSend, -1, {-1, -1, 0.0f, 0.0f, command});
  return true;
}

}  // namespace game
