// Deaths and the dead player's game-over screen. A death frees what the character held in the
// school (seat, toilet, vehicle, talk), stops its routines and marks it dead; a zombie corpse
// gets the time it lies before removal. The player's death without blood ends the game, with
// its music. The game-over screen draws nothing of its own; the frame calls it every frame
// while the player lies dead.
#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr float kZombieCorpseSeconds = 600.0f;

void die(Character& c) {
  for (int& holder : Main::FreeSeats)
    if (holder == c.no) holder = -1;
  for (int& seated : Main::sittingSeat)
    if (seated == c.no) seated = -1;
  if (Main::Toilet01 == c.no) Main::Toilet01 = -1;
  if (Main::Toilet02 == c.no) Main::Toilet02 = -1;
  c.isMobile = false;
  if (c.isCommunicate) c.stopTaklingEachOther();
  c.stopAll();
  c.isDead = true;
  if (c.type == 50 || c.type == 54) c.ztimer = kZombieCorpseSeconds;
}

}  // namespace

void Character::kill(eng::Vec3 fw, float attackpower, float delay) {
  (void)fw;
  (void)attackpower;
  (void)delay;
  if (isDead) return;
  die(*this);
}

void Character::noBloodkill(eng::Vec3 fw, float attackpower, float delay) {
  (void)fw;
  (void)attackpower;
  (void)delay;
  if (isDead) return;
  die(*this);
  if (IsPlayer()) {
    Main::isGameOver = true;
    Main* m = main ? main.get() : Main::current();
    if (m) m->playBGM(m->se20);
  }
}

void Character::GameOver2() { noteCall(Call::GameOver2, no); }

}  // namespace game
