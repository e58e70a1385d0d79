// The combat operations the frame and the reactions call: the murderer memory, the aiming test,
// the gun line, and the type turns of zombies and their cure.
#include <string>

#include "engine/animation/animator.h"
#include "engine/render/renderer.h"
#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

CombatCounts& combatCounts() {
  static CombatCounts counts;
  return counts;
}

void Character::updateMurderNo() {
  const int count = Main::castSize();
  for (int n = 0; n < count; ++n) {
    Character* c = Main::character(n);
    if (!c || c->isDead || c->isExit || c->murderNo < 0) continue;
    Character* m = Main::character(c->murderNo);
    // A murderer who is gone from the cast (an emptied slot) is forgotten like a dead one:
    // every later use of the number would find nobody.
    if (!m || m->isDead || m->type > 49) c->murderNo = -1;
  }
}

bool Character::isAimWeapon() const {
  if (isMobile && mobileNo == 4) return true;
  const eng::SceneObject* item = holdItem.get();
  if (!item) return false;
  const std::string& n = item->name();
  if (n == "flamegun" || n == "Pistol" || n == "Revolver" || n == "SMG" || n == "AssaultRifle" ||
      n == "Shotgun")
    return true;
  return isItemHave == 107 || isItemHave == 108 || isItemHave == 119;
}

void Character::gunLine(eng::Vec3 pos1, eng::Vec3 pos2) {
  if (eng::LineRenderer* line = LR.get()) line->setPositions({pos1, pos2});
}

void Character::makeZombie(int no2) {
  Character* c = Main::character(no2);
  if (!c || c->type > 49) return;
  noteCall(Call::makeZombie, no2);
  if (c->type == SakuraType) {
    c->type = ZombieSakuraType;
  } else if (c->type == NaokoType) {
    c->type = ZombieNaokoType;
  } else {
    c->type = 51;
  }
}

void Character::RestoreZombie(int no2) {
  Character* c = Main::character(no2);
  // Born zombies (50, 54) have no human to go back to; humans need no cure.
  if (!c || c->type < 50 || c->type == 50 || c->type == 54) return;
  noteCall(Call::RestoreZombie, no2);
  if (c->type == ZombieSakuraType) {
    c->type = SakuraType;
  } else if (c->type == ZombieNaokoType) {
    c->type = NaokoType;
  } else if (no2 < Main::TeacherStartNo) {
    c->type = 0;
  } else if (no2 <= 53) {
    c->type = 1;
  } else if (no2 == 54) {
    c->type = 2;
  } else if (no2 == 55) {
    c->type = 3;
  } else if (no2 == 56) {
    c->type = 4;
  }
}

}  // namespace game
