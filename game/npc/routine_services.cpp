// Restarting a character's behaviour. A restart ends the character's talk and routines; the
// call log notes it with the state it restarts.
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

void Character::newGoal() {
  if (isDead || isExit) return;
  // The player runs its own control unless it walks by itself.
  if (IsPlayer() && !Main::Auto) return;
  if (isCommunicate) stopTaklingEachOther();
  stopAll();
  if (!object().activeInHierarchy()) return;
  // The dispatcher runs free time for a character that has no state yet.
  noteCall(Call::newGoal, no, {state < 0 ? st::freetime : state});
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
