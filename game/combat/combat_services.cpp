// The combat operations the frame and the reactions call: the murderer memory, the aiming test,
// and the gun line.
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

}  // namespace game
