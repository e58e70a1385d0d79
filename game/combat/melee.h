#pragma once
// The hit box of everything that hurts by touch: a swing weapon in the player's hand, the
// player's kicking foot ("RightFoot" or "Ankle_R"), a thrown object and the helicopter's "rotor".
// It sits next to a trigger collider (or the solid collider of an item) and, when that collider
// enters another one, works out who hits (the character on the root of its own object) and who
// is hit (the character on the root of the touched collider) and hands the numbers of the attack
// to the damage model. Swings and kicks count only inside the player's attack window
// (`Main::inAttack`); `Main::FirstAttack` lets one kick move one prop and is cleared by every hit.
#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace eng {
class Collider;
class Rigidbody;
}  // namespace eng

namespace game {

class Main;

class attack : public eng::Behaviour {
 public:
  eng::Ref<Main> main;          // "/Main", found at start
  bool firstFlag = false;
  eng::Ref<eng::Rigidbody> rb;  // the body of the hit box's own object, if any

  attack() { receiveContactsOf<attack>(); }
  void onStart() override;
  void onTriggerEnter(eng::Collider& other) override;

  // {"type": "attack"}
  static void registerComponent();
};

}  // namespace game
