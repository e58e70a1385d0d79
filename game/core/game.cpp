#include "game/core/game.h"

#include <nlohmann/json.hpp>

#include "engine/nav_agent.h"
#include "engine/physics.h"

namespace game {

void registerComponents() {
  eng::registerNavigationComponents();
  eng::registerPhysicsComponents();
}

void dumpState(const eng::World&, nlohmann::json&) {}

}  // namespace game
