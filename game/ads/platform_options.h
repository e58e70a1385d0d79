#pragma once
// What the platform layer knows about the device the game runs on. Our builds have no native
// side, so these are plain settings with the desktop defaults; the application may set them
// before the game scene starts (`school run --shielded` closes the switch).

namespace game {

struct PlatformOptions {
  // The store's native content switch: open delivers SetShowAttackBtn("1") when the game scene
  // starts, so the cast and the attack buttons show. Closed keeps them hidden.
  static inline bool contentSwitchOpen = true;
  // The iOS variant of the game (no police on early plays, no blood, fewer items).
  static inline bool iOS = false;
};

}  // namespace game
