#pragma once
// Entry points of the game for the application: what it registers with the engine before the
// first scene loads.
namespace eng {
class World;
}

namespace game {

// Registers the game's component types with the scene loader.
void registerComponents();

}  // namespace game
