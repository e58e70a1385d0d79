#pragma once
// Entry points of the game for the application: what it registers with the engine before the
// first scene loads. The world snapshot of a dump is in snapshot.h.
namespace game {

// Registers the game's component types with the scene loader and fills the player-model
// registry (once).
void registerComponents();

}  // namespace game
