#pragma once
// A headless world with the real school scene and resources and a game manager on "/Main", and
// the creation and set-up of the cast driven in the order the start-up and the loading frames
// run them (scene start: seed 2 and characters 0 to 2; one student per loading frame; then the
// staff and extras, the set-up and the end-of-loading steps).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace game::testing {

inline std::filesystem::path assetDir() {
#ifdef SCHOOL_ASSET_DIR
  return std::filesystem::path(SCHOOL_ASSET_DIR);
#else
  return std::filesystem::path(SCHOOL_ASSET_DIR);
#endif
}

struct SchoolWorld {
  CallLog calls;
  std::unique_ptr<eng::World> world;
  Main* main = nullptr;

  SchoolWorld() {
    game::registerComponents();
    Main::resetAllStatics();
    Main::resetSceneStatics();
    eng::WorldDef def;
    def.assetRoot = assetDir();
    world = std::make_unique<eng::World>(def);
    eng::loadScene(*world, assetDir() / "scenes" / "school.json");
    main = &world->find("/Main")->addComponent<Main>();
    // The places the scene start takes from the scene.
    main->Spawn = world->find("/WayPoint/Spawn");
    main->Spawn2 = world->find("/WayPoint/Spawn2");
    main->SpawnZ = world->find("/WayPoint/SpawnZ");
    main->SpawnZ2 = world->find("/WayPoint/SpawnZ2");
    main->SpawnZ3 = world->find("/WayPoint/SpawnZ3");
    for (eng::SceneObject* p : world->find("/Points")->children()) main->points.emplace_back(p);
  }
  ~SchoolWorld() {
    world.reset();
    Main::resetAllStatics();
  }

  eng::SceneObject& at(const std::string& path) const {
    eng::SceneObject* o = world->find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }

  // Scene start: seed 2, characters 0 to 2, the player dressed from the settings record.
  void sceneStart() {
    world->random().setSeed(2);
    for (int k = 0; k < 3; ++k) main->spawn(0);
    if (Character* p = Main::character(Main::playerNo)) {
      main->dressFromSettings(*p);
      p->model = main->env1.model;
    }
  }
  // The loading frames that create the students, then the staff and the extras.
  void spawnCast(int polMax) {
    for (int guard = 0; main->chIndex < Main::TeacherStartNo && guard < 100; ++guard) main->spawn(0);
    for (int k = 0; k < Main::classMax; ++k) main->spawn(1);
    main->spawn(2);
    main->spawnNoRandom(3);
    main->spawnNoRandom(4);
    main->spawn(40);
    main->spawn(41);
    main->spawn(47);
    main->spawn(47);
    for (int k = 0; k < polMax; ++k) main->spawn(45);
  }
  // The set-up of the end of loading, with the re-seed before the fish.
  void setUp(uint32_t wallClockMillis = 123) {
    main->setCharaStatus();
    main->setFixedHair();
    main->setupCastPass();
    main->setClubOffices();
    main->setClubLeaders();
    world->random().setSeed(wallClockMillis);
    main->setStartNeeds();
    main->spawnFish();
  }
  void loadAll(int polMax = 2, uint32_t wallClockMillis = 123) {
    sceneStart();
    spawnCast(polMax);
    setUp(wallClockMillis);
  }
};

}  // namespace game::testing
