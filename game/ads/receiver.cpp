#include "game/ads/receiver.h"

#include "game/ads/platform_options.h"

namespace game {

void Receiver::SetShowAttackBtn(std::string_view text) {
  if (text != "1") return;
  IsShielded = false;
  RefreshEvent.invoke(true);
}

void Receiver::deliverStartMessages() {
  if (PlatformOptions::contentSwitchOpen && IsShielded) SetShowAttackBtn("1");
}

}  // namespace game
