// The player's weapons and the bite: arming a gun, the murder mark and its wiping, the zombie
// alarm, the helicopter's weapons and the bite. Least versions: each notes its call.
#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

void Character::AimWeaponOn() { noteCall(Call::AimWeaponOn, no); }

void Character::setNowMurder() { noteCall(Call::setNowMurder, no); }

void Character::clearMurderNo(int no2) { noteCall(Call::clearMurderNo, no2); }

void Character::ZombieModeCheck() { noteCall(Call::ZombieModeCheck, no); }

void Character::heliFire() { noteCall(Call::heliFire, no, {weaponNo}); }

eng::Routine Character::ZombieAttack(int no2) {
  noteCall(Call::ZombieAttack, no, {no2});
  co_return;
}

void Main::getBloodFlush(eng::Vec3 pos, eng::SceneObject* body) {
  (void)pos;
  const Character* c = body ? body->getComponent<Character>() : nullptr;
  noteCall(Call::getBloodFlush, c ? c->no : -1);
}

}  // namespace game
