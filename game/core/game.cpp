/*
 * Makes the component types of the engine and the game known before a scene is loaded. A single
 * function calls the engine modules' registrations, then those of the game's own types, then those
 * of the test scenes, and fills the player-model registry last. A type is registered through its
 * own static function or through a free function of its module. The code keeps no state and
 * returns nothing, so a caller learns of no failure from it.
 */
#include "game/core/game.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/ads/ad_components.h"
#include "game/camera/fps_camera.h"
#include "game/camera/tps_camera.h"
#include "game/character/visibility.h"
#include "game/character/ik_component.h"
#include "game/combat/armed_extra.h"
#include "game/combat/blood.h"
#include "game/combat/explosives.h"
#include "game/combat/hook_wire.h"
#include "game/combat/melee.h"
#include "game/combat/projectiles.h"
#include "game/core/main.h"
#include "game/interface/canvas_fix.h"
#include "game/interface/joypad.h"
#include "game/interface/joystick.h"
#include "game/interface/mod_manager.h"
#include "game/interface/touch_regions.h"
#include "game/world/auto_city.h"
#include "game/world/cart.h"
#include "game/world/chair.h"
#include "game/world/desk.h"
#include "game/world/doors.h"
#include "game/world/incinerator.h"
#include "game/world/item_getter.h"
#include "game/world/item_records.h"
#include "game/world/one_room.h"
#include "game/world/point.h"
#include "game/world/water.h"
#include "game/world/animals.h"
#include "game/world/traffic.h"
#include "game/testscenes/developer_behaviours.h"
#include "game/testscenes/demo_controllers.h"

namespace game {

// A new component type needs its header above and its call here; nothing in this function checks
// the list for gaps.
void registerComponents() {
  eng::registerAnimationComponents();
  eng::registerAudioComponents();
  eng::registerNavigationComponents();
  eng::registerPhysicsComponents();
  eng::registerRenderComponents();
  eng::registerUiComponents();
  registerOneRoom();
  registerDoors();
  registerWater();
  chair::registerComponent();
  TimeBomb::registerComponent();
  Mime::registerComponent();
  bullet::registerComponent();
  NPCbullet::registerComponent();
  PoliceBullet::registerComponent();
  FireBullet::registerComponent();
  Rocket::registerComponent();
  Mob::registerComponent();
  Wire::registerComponent();
  Blood::registerComponent();
  attack::registerComponent();
  itemGetter::registerComponent();
  Medicine::registerComponent();
  Syringe::registerComponent();
  buy::registerComponent();
  weapon::registerComponent();
  desk::registerComponent();
  incinerator::registerComponent();
  Cart::registerComponent();
  AutoCity::registerComponent();
  Main::registerComponent();
  registerAdComponents();
  IK::registerComponent();
  IsRendered::registerComponent();
  LODcull::registerComponent();
  point::registerComponent();
  bus::registerComponent();
  bikeTear::registerComponent();
  getAttacked::registerComponent();
  cat::registerComponent();
  Goat::registerComponent();
  fish::registerComponent();
  ball::registerComponent();
  CanvasFix::registerComponent();
  TPSCamera::registerComponent();
  FPScamera::registerComponent();
  // Main::bindControls looks for this component on the on-screen buttons. Where it finds none, the
  // reference stays null and that button answers to the pad alone.
  Joypad::registerComponent();
  registerTouchRegions();
  registerJoysticks();
  // No condition surrounds these two calls, so the test scenes' types are registered whenever the
  // game's are.
  testscenes::registerDeveloperBehaviours();
  testscenes::registerDemoControllers();
  // The player-model registry is filled once, before the first scene is loaded.
  ModManager::Init();
}

}  // namespace game
