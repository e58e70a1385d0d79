// The phone window: contacts, calls, timelines and deleting a contact.
#include "game/core/main.h"

namespace game {

void Main::onPhoneButton(int b) { (void)b; }

void Main::onPhoneRow(int a, int c) {
  (void)a;
  (void)c;
}

}  // namespace game
