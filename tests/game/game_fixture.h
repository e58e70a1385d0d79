#pragma once
// A world with a game manager on "/Main" and a cast built by hand, for the game-core tests.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game::testing {

// The object at `path` ("/A/B/C"), made with every missing parent on the way.
inline eng::SceneObject& objectAtPath(eng::World& world, const std::string& path) {
  eng::SceneObject* at = nullptr;
  size_t from = 1;
  while (from <= path.size()) {
    const size_t to = path.find('/', from);
    const std::string name = path.substr(from, to == std::string::npos ? std::string::npos : to - from);
    eng::SceneObject* next = at ? at->find(name) : world.find("/" + name);
    if (!next) next = &world.createObject(name, at);
    at = next;
    if (to == std::string::npos) break;
    from = to + 1;
  }
  return *at;
}

struct GameFixture : ::testing::Test {
  CallLog calls;
  eng::World world;
  Main* main = nullptr;

  GameFixture() {
    Main::resetAllStatics();
    Main::resetSceneStatics();
    main = &world.createObject("Main").addComponent<Main>();
  }
  ~GameFixture() override { Main::resetAllStatics(); }

  // The state the last restart of `c` asked for: the dispatcher may have moved it on at once (a
  // club member already in kit, an errand that ends in its first step). Its state when it has
  // had none.
  int askedState(const Character& c) const {
    const CallNote n = calls.last(Call::newGoal, c.no);
    return n.order != 0 ? n.a : c.state;
  }
  // The path of the goal the last restart of `c` was given (empty for none): the routine may
  // have chosen its own since.
  std::string askedGoal(const Character& c) const { return calls.last(Call::newGoal, c.no).text; }

  // Appends one character as the next number.
  Character& spawn(int type = 0, int sex = 0, int fname = 0, int lname = 0) {
    auto& o = world.createObject("ch" + std::to_string(Main::castSize()));
    auto& c = o.addComponent<Character>();
    c.type = type;
    c.sex = sex;
    c.fname = fname;
    c.lname = lname;
    Main::appendCharacter(&o, &c);
    main->chIndex = Main::castSize();
    return c;
  }
  void spawnCast(int count) {
    while (Main::castSize() < count) spawn(0, 0, Main::castSize() % 303, Main::castSize() % 246);
  }
  // A cast of `count` for the routine tests: numbered, in free time with no goal, partner or
  // talk stack, and its own frame off, so that only the routines move it.
  void spawnRoutineCast(int count) {
    spawnCast(count);
    for (int no = 0; no < Main::castSize(); ++no) {
      Character& c = ch(no);
      c.no = no;
      c.goalNo = -1;
      c.state = Character::st::freetime;
      c.talkingNo = -1;
      c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
      c.setEnabled(false);
    }
  }
  // The school's staff numbers: 48-53 class teachers, 54 the clerk, 55 the principal, 56 the nurse.
  void giveStaffRoles() {
    for (int k = 0; k < 6; ++k) ch(Main::TeacherStartNo + k).type = 1;
    ch(54).type = 2;
    ch(55).type = 3;
    ch(56).type = 4;
  }
  Character& ch(int no) { return *Main::character(no); }
};

}  // namespace game::testing
