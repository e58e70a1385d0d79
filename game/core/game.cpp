#include "game/core/game.h"

#include <nlohmann/json.hpp>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "engine/core/world.h"
#include "game/character/visibility.h"
#include "game/character/ik_component.h"
#include "game/core/main.h"
#include "game/core/records.h"
#include "game/world/one_room.h"
#include "game/world/point.h"

namespace game {

void registerComponents() {
  eng::registerAnimationComponents();
  eng::registerAudioComponents();
  eng::registerNavigationComponents();
  eng::registerPhysicsComponents();
  eng::registerRenderComponents();
  eng::registerUiComponents();
  registerOneRoom();
  Main::registerComponent();
  IK::registerComponent();
  IsRendered::registerComponent();
  LODcull::registerComponent();
  point::registerComponent();
}

void dumpState(const eng::World& world, nlohmann::json& out) {
  nlohmann::json m = nlohmann::json::object();
  // The clock and the loading flags live on the manager; without one (no game scene) only the
  // statics are written.
  if (eng::SceneObject* o = world.find("/Main")) {
    if (const Main* main = o->getComponent<Main>()) {
      m["datetime"] = main->datetime;
      m["day"] = main->day;
      m["timeSchedule"] = main->timeSchedule;
      m["state"] = main->state;
      m["loadComplete"] = main->loadComplete;
      m["isZombie"] = main->isZombie;
      m["noZombie"] = main->noZombie;
      m["chIndex"] = main->chIndex;
      // The live records in the same text form the save store writes.
      m["env1"] = nlohmann::json::parse(recordText(main->env1));
      m["mis1"] = nlohmann::json::parse(recordText(main->mis1));
    }
  }
  m["isGameOver"] = Main::isGameOver;
  m["isTopMenu"] = Main::isTopMenu;
  m["pause"] = Main::pause;
  m["Auto"] = Main::Auto;
  m["speed4"] = Main::speed4;
  m["English"] = Main::English;
  m["ZombieSpawn"] = Main::ZombieSpawn;
  m["castSize"] = Main::castSize();
  out["main"] = std::move(m);
}

}  // namespace game
