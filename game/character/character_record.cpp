/*
 * Answers which character fills the shopper and nurse roles by comparing numbers with Main, and
 * saves or restores `state` through stateStack, with stackPoint as the shared cursor.
 */
#include "game/character/character.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/render/camera.h"
#include "engine/physics/character_controller.h"
#include "engine/navigation/nav_agent.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/main.h"

namespace game {

Character::Character() = default;
Character::~Character() = default;

void Character::onAttach() {}

bool Character::IsShopperNO() const { return no == Main::shopperNo; }
bool Character::IsNurseNO() const { return no == Main::nurseNo; }

// Saves at the cursor, then advances it without passing the last slot. The player is skipped
// unless Main::Auto is on.
void Character::pushTalk() {
  if (IsPlayer() && !Main::Auto) return;
  if (stateStack.empty()) return;
  const int last = static_cast<int>(stateStack.size()) - 1;
  stackPoint = std::clamp(stackPoint, 0, last);
  stateStack[static_cast<size_t>(stackPoint)].state = state;
  stackPoint = std::min(stackPoint + 1, last);
}

// Steps back before reading: a push at slot 0 of several leaves the cursor at 1, and this returns
// it to 0.
void Character::popTalk() {
  if (IsPlayer() && !Main::Auto) return;
  if (stateStack.empty()) return;
  const int last = static_cast<int>(stateStack.size()) - 1;
  stackPoint = std::clamp(stackPoint - 1, 0, last);
  state = stateStack[static_cast<size_t>(stackPoint)].state;
}

}  // namespace game
