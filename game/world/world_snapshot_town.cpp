// Snow and town in the snapshot's "world" member.
#include "game/world/world_snapshot.h"

#include "engine/core/world.h"

namespace game {

void snapshotTownAndSnow(const eng::World& world, nlohmann::ordered_json& out) {
  (void)world;
  (void)out;
}

}  // namespace game
