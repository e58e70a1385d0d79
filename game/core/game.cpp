#include "game/core/game.h"

#include <nlohmann/json.hpp>

namespace game {

void registerComponents() {}

void dumpState(const eng::World&, nlohmann::json&) {}

}  // namespace game
