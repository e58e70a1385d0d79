// The quiet hit (getDamage2b) and the hit of an armed character or the police (getDamage3):
// each takes the damage off the hit points and kills at zero, like getDamage2.
#include <string_view>

#include "game/character/character.h"

namespace game {

void Character::getDamage2b(int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 fw, float attackpower,
                            float damage) {
  (void)no2;
  (void)parts;
  (void)pos;
  if (isDead) return;
  hp -= damage;
  if (hp <= 0.0f) kill(fw, attackpower, 0.0f);
}

void Character::getDamage3(int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 fw, float attackpower,
                           float damage) {
  (void)no2;
  (void)parts;
  (void)pos;
  if (isDead) return;
  hp -= damage;
  if (hp <= 0.0f) kill(fw, attackpower, 0.0f);
}

}  // namespace game
