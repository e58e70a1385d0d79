#pragma once
// A small world for the senses: a game manager, characters placed by hand with a head bone at
// 1.6 m, and static walls on physics layer 0 that block sight. Nothing is stepped: the queries
// read positions and cast lines against the walls as they stand.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace game::testing {

// Where a character stands and how.
struct Place {
  eng::Vec3 pos{0.0f};
  float yaw = 0.0f;      // degrees about y; 0 faces +z
  bool head = true;
  bool isGoal = true;    // standing; false: walking to a goal
};

struct SightFixture : ::testing::Test {
  CallLog calls;
  eng::World world;
  Main* main = nullptr;

  SightFixture() {
    registerComponents();  // the floating texts some reactions show
    Main::resetAllStatics();
    Main::resetSceneStatics();
    Main::isTopMenu = false;
    main = &world.createObject("Main").addComponent<Main>();
  }
  ~SightFixture() override { Main::resetAllStatics(); }

  // Appends a character of `type` at `p` with the fields the senses and the reactions read set
  // to a living, idle, standing state.
  Character& put(int type, Place p = {}) {
    auto& o = world.createObject("ch" + std::to_string(Main::castSize()));
    auto& c = o.addComponent<Character>();
    c.type = type;
    c.main = main;
    o.setPosition(p.pos);
    o.setEulerAngles(eng::Vec3(0.0f, p.yaw, 0.0f));
    if (p.head) {
      auto& h = world.createObject("Head", &o);
      h.setLocalPosition(eng::Vec3(0.0f, 1.6f, 0.0f));
      c.playerHead = &h;
    }
    c.isGoal = p.isGoal;
    c.state = Character::st::freetime;
    c.murderNo = -1;
    c.deadNo = -1;
    c.targetNo = -1;
    c.goalNo = -1;
    c.lookableNearestNo = -1;
    c.targetedTeacher = -1;
    c.reputation.assign(Main::maxPlayer, 0.0f);
    Main::appendCharacter(&o, &c);
    main->chIndex = Main::castSize();
    return c;
  }
  // Headless bystanders up to number `count` - 1: never found, never seeing.
  void fillTo(int count) {
    while (Main::castSize() < count) put(0, {eng::Vec3(500.0f, 0.0f, 500.0f), 0.0f, false});
  }
  // A static wall on layer `layer` (0 blocks sight, any other layer does not).
  eng::SceneObject& wall(eng::Vec3 center, eng::Vec3 size, int layer = 0) {
    auto& o = world.createObject("Wall");
    o.setLayer(layer);
    o.setPosition(center);
    eng::BoxColliderDef def;
    def.size = size;
    o.addComponent<eng::BoxCollider>(def);
    return o;
  }
  // The player's message line, which the witness messages write.
  eng::Text& messageLine(Character& player) {
    auto& o = world.createObject("gameMessage");
    auto& t = o.addComponent<eng::Text>();
    player.gameMessage = &t;
    return t;
  }
};

}  // namespace game::testing
