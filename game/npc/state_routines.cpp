// The two waits the state routines share: walking a planned path to its end, and standing while
// the character keeps its state. The routines themselves live with what they do: the morning and
// the class room in morning_lessons.cpp, lockers, leaving school and home in leaving_home.cpp,
// the toilet, the assembly and the measurement in toilet_assembly.cpp, free time in
// free_time.cpp, the clubs in clubs.cpp, following and coming here in talk.cpp, the cafe in
// cafe.cpp, the shops in shops.cpp; the flight and the dodge in combat/witnesses.cpp, the capture
// and the accident in combat/capture.cpp, the zombies and the fight back against them in
// combat/zombies.cpp and combat/armed_attack.cpp.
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

}  // namespace game
