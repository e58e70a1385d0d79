#pragma once
// The native content switch of the app stores. While it is shielded the other characters and
// the attack buttons stay hidden; the native message SetShowAttackBtn("1") opens it, once and
// for good. In our builds the platform layer delivers that message itself (PlatformOptions).
#include <string_view>

#include "engine/ui/ui_types.h"

namespace game {

class Receiver {
 public:
  // True when the program starts; nothing sets it back once the switch has opened.
  static inline bool IsShielded = true;
  // Raised with true when the switch opens (Main::SetNPCState listens while a game scene runs).
  static inline eng::UiEvent<bool> RefreshEvent;

  // The native message. Only the text "1" opens the switch; anything else is ignored.
  static void SetShowAttackBtn(std::string_view text);
  // What the native side would send when the game scene starts: the open switch of
  // PlatformOptions. Harmless to call again.
  static void deliverStartMessages();
};

}  // namespace game
