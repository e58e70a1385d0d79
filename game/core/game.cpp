#include "game/core/game.h"

#include <nlohmann/json.hpp>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/nav_agent.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace game {

void registerComponents() {
  eng::registerAnimationComponents();
  eng::registerAudioComponents();
  eng::registerNavigationComponents();
  eng::registerPhysicsComponents();
  eng::registerRenderComponents();
  eng::registerUiComponents();
}

void dumpState(const eng::World&, nlohmann::json&) {}

}  // namespace game
