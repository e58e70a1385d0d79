#pragma once
// The snapshot's "world" member: the moving world around the school, object by object. Each
// family of world objects writes its own entries, keyed by the object's path.
#include <nlohmann/json.hpp>

namespace eng {
class World;
}

namespace game {

// The doors (kind, opening state, timer, leaves) under "doors".
void snapshotDoors(const eng::World& world, nlohmann::ordered_json& out);
// The bus, the bicycle wheels, the cat, the goats, the fish and the ball.
void snapshotMovers(const eng::World& world, nlohmann::ordered_json& out);
// The town and the stone fence (the snow cover is on the manager's snowMaterials).
void snapshotTownAndSnow(const eng::World& world, nlohmann::ordered_json& out);

}  // namespace game
