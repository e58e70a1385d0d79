// Restarting a character's behaviour. The dispatcher of the state routines is not built yet:
// until it is, a restart that would start it is recorded (newGoalRequests, lastGoalState), so
// the day phases, the binding and the teleport can be checked for the restarts they ask.
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

void Character::newGoal() {
  if (isDead || isExit) return;
  // The player runs its own control unless it walks by itself.
  if (IsPlayer() && !Main::Auto) return;
  if (isCommunicate) stopTaklingEachOther();
  stopAll();
  if (!object().activeInHierarchy()) return;
  ++newGoalRequests;
  // The dispatcher runs free time for a character that has no state yet.
  lastGoalState = state < 0 ? st::freetime : state;
}

void Character::newGoal0(int state0, eng::SceneObject* goal0) {
  if (isDead || isExit) return;
  if (IsPlayer() && !Main::Auto) return;
  // A witness in flight and staff attending a body or chasing a culprit finish that first.
  if (state == st::escape || state == st::gotoAccident || state == st::gotoCapture) return;
  state = state0;
  goal = goal0;
  goalNo = -1;
  newGoal();
}

}  // namespace game
