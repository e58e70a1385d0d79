/*
 * Opens the content switch once and tells its listeners. A native message or the scene start leads
 * to SetShowAttackBtn, which clears the shared flag and raises RefreshEvent; joined buttons then
 * show their objects. A button reads the flag when enabled and stays joined while it hides itself.
 */
#include "game/ads/receiver.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/ads/platform_options.h"

namespace game {

void Receiver::onAttach() {
  if (Receiver* first = Instance.get(); first && first != this) {
    // The surviving receiver already takes the messages; this one came with a reload.
    object().setActive(false);
    world().destroy(&object());
    return;
  }
  Instance = this;
  object().setName(kObjectName);
  world().keepOnLoad(object());
}

bool Receiver::onMessage(std::string_view message, std::string_view text) {
  if (message != "SetShowAttackBtn") return false;
  SetShowAttackBtn(text);
  return true;
}

void Receiver::SetShowAttackBtn(std::string_view text) {
  if (text != "1" || !IsShielded) return;
  // Cleared before the event is raised: showing a button can run its onEnable, which reads this
  // flag and would hide the button again.
  IsShielded = false;
  RefreshEvent.invoke(true);
}

void Receiver::deliverStartMessages() {
  if (PlatformOptions::contentSwitchOpen && IsShielded) SetShowAttackBtn("1");
}

void Receiver::registerComponents() {
  eng::registerComponent<Receiver>("Receiver", [](Receiver&, const eng::FieldReader&) {});
  eng::registerComponent<BtnShield>("BtnShield", [](BtnShield&, const eng::FieldReader&) {});
}

// ---- the attack buttons --------------------------------------------------------------------

void BtnShield::onEnable() {
  SetState(!Receiver::IsShielded);
  join();
}

void BtnShield::onDisable() {
  // The mark is used up here, so the next disable from elsewhere does remove the listener.
  if (std::exchange(hidingItself_, false)) return;
  leave();
}

void BtnShield::onDestroy() { leave(); }

void BtnShield::SetState(bool state) {
  // An object already inactive gets no disable from this call, and a mark left standing would
  // swallow a later one.
  if (!state && object().activeSelf()) hidingItself_ = true;
  object().setActive(state);
}

void BtnShield::join() {
  if (joined_) return;
  const eng::Ref<BtnShield> self(this);
  listener_ = Receiver::RefreshEvent.addListener([self](bool on) {
    if (BtnShield* b = self.get()) b->SetState(on);
  });
  joined_ = true;
}

void BtnShield::leave() {
  // Makes a destroy after a disable harmless, when the listener has already been removed.
  if (!joined_) return;
  Receiver::RefreshEvent.removeListener(listener_);
  joined_ = false;
}

}  // namespace game
