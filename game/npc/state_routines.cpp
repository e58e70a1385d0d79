// The routines of the states, as the dispatcher starts them. Each is made unstarted by its
// factory and ends either standing in its state (no newGoalTanomu: the character keeps its state
// and pose until the next new goal) or with a new state and newGoalTanomu, which has the
// dispatcher run the next pass at once.
//
// The schedule's own routines here are the short forms (the morning and the class room are
// morning_lessons.cpp's; lockers, leaving school and home leaving_home.cpp's; the toilet, the
// assembly and the measurement toilet_assembly.cpp's; free time free_time.cpp's; the clubs
// clubs.cpp's; following and coming here talk.cpp's; the cafe cafe.cpp's; the shops shops.cpp's):
// the flight, accident and capture routines walk and end. The zombies' routines and the fight
// back against them are combat/zombies.cpp's and combat/armed_attack.cpp's.
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

using st = Character::st;
using npc::findPlace;

constexpr float kLongWait = 3600.0f;      // s between the checks of a routine that waits for ever

bool hasGoal(const Character& c) { return c.goal || c.goalNo >= 0; }

}  // namespace

// ---- walking and standing --------------------------------------------------------------------

eng::Routine Character::walkPlannedPath(bool planned) {
  isGoal = false;
  isGoal2 = false;
  if (!planned) calcPath();
  co_await eng::until([no = no] {
    const Character* c = Main::character(no);
    return !c || c->isGoal || c->isGoal2;
  });
}

eng::Routine Character::standWhileInState(int state0) {
  co_await eng::until([no = no, state0] {
    const Character* c = Main::character(no);
    return !c || c->state != state0;
  });
}

namespace {

// The end of a routine that hands the character to free time.
void toFreeTime(Character& c) {
  c.state = Character::st::freetime;
  c.newGoalTanomu = true;
}

}  // namespace

// ---- emergencies and zombies -----------------------------------------------------------------

eng::Routine Character::stateEscape() {
  stackPoint = 0;
  if (!hasGoal(*this)) goalPos = getEscapePos(10.0f);
  co_await walkPlannedPath(false);
  toFreeTime(*this);
}

eng::Routine Character::stateEscape2() {
  stackPoint = 0;
  if (!hasGoal(*this)) goalPos = getEscapePos(10.0f);
  co_await walkPlannedPath(false);
  toFreeTime(*this);
}

eng::Routine Character::stateGotoAccident() {
  stackPoint = 0;
  co_await walkPlannedPath(true);
  toFreeTime(*this);
}

eng::Routine Character::stateGotoCapture() {
  stackPoint = 0;
  co_await walkPlannedPath(true);
  toFreeTime(*this);
}

}  // namespace game
