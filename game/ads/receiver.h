#pragma once
// The native content switch of the app stores. While it is shielded the other characters and
// the attack buttons stay hidden; the native message SetShowAttackBtn("1"), sent by the native
// side to the scene object "AttackBtnMgr", opens it once and for the rest of the run. In our
// builds the platform layer sends that message itself at a scene start unless the run is
// shielded (PlatformOptions::contentSwitchOpen); a script line or a test may send it later.
#include <cstdint>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/ui/ui_types.h"

namespace game {

// The message target: one for the whole run, on an object that survives scene loads.
class Receiver : public eng::Behaviour {
 public:
  static constexpr const char* kObjectName = "AttackBtnMgr";

  // True when the program starts; nothing sets it back once the switch has opened.
  static inline bool IsShielded = true;
  // Raised with true when the switch opens: every enabled BtnShield and the game manager of a
  // running game scene listen.
  static inline eng::UiEvent<bool> RefreshEvent;
  // The receiver that takes the messages; a second one made by a reload destroys itself.
  static inline eng::Ref<Receiver> Instance;

  void onAttach() override;
  bool onMessage(std::string_view message, std::string_view text) override;

  // The native message. Only the text "1" has an effect, and only the first time: the switch
  // opens and RefreshEvent is raised. Anything else is ignored without a log.
  static void SetShowAttackBtn(std::string_view text);
  // What the native side would send when a game scene starts: the open switch of
  // PlatformOptions. Harmless to call again.
  static void deliverStartMessages();

  // Makes "Receiver" and "BtnShield" known to scene files (no fields).
  static void registerComponents();
};

// On an attack button: visible exactly while the switch is open. A button hidden by its own
// enable step stays listening, so that it shows as soon as the switch opens.
class BtnShield : public eng::Behaviour {
 public:
  BtnShield() { receiveEnable(); }
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Shows the button's object for true, hides it for false.
  void SetState(bool state);

 private:
  void join();
  void leave();

  uint32_t listener_ = 0;
  bool joined_ = false;
  bool hidingItself_ = false;  // the disable to come is its own SetState(false)
};

}  // namespace game
