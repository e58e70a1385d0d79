#pragma once
// Entry points of the game for the application: what it registers with the engine before the
// first scene loads, and what it adds to a world dump.
#include <nlohmann/json_fwd.hpp>

namespace eng {
class World;
}

namespace game {

// Registers the game's component types with the scene loader.
void registerComponents();

// Adds the game's own part of a `school run --dump` snapshot to `out` (a JSON object that
// already holds the engine's "frame", "time" and "objects"), each part under its own key.
void dumpState(const eng::World& world, nlohmann::json& out);

}  // namespace game
