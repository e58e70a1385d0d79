#pragma once
// The shots in flight. Each sits with a trigger collider and a kinematic body on the resource
// made for the shot ("Bullet", "NPCBullet", "PoliceBullet", "FireBullet", "Rocket"), flies in a
// straight line every frame and decides at each contact, by the names of the touched collider
// and of its root, whether to pass, hurt the character through the damage model, or burst.
// The shooter sets `fw`, `owner` and a bullet's `damage` right after creating it. Nothing is
// allocated while a shot flies.
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace eng {
class Collider;
struct Collision;
}  // namespace eng

namespace game {

class Main;

// Whether `name` is the root name of one of the five player models ("f02_h_tomoka",
// "f05_h_satomi", "m01_h_satosi", "p_Naoko", "p_Sakura"): what the shots and the hook wire pass.
bool isPlayerRoot(std::string_view name);

// The player's bullet (also the helicopter gun's).
class bullet : public eng::Behaviour {
 public:
  eng::Vec3 fw{0.0f, 0.0f, 1.0f};
  int owner = -1;
  float damage = 0.0f;
  float timer = 16.0f;
  bool firstFlag = true;
  eng::Vec3 shootPos{0.0f};  // where the player stood when the bullet started

  bullet() { receiveContactsOf<bullet>(); }
  void onStart() override;
  void update() override;
  void onTriggerEnter(eng::Collider& other) override;

  // {"type": "bullet"}
  static void registerComponent();
};

// An armed character's bullet at a zombie.
class NPCbullet : public eng::Behaviour {
 public:
  eng::Vec3 fw{0.0f, 0.0f, 1.0f};
  int owner = -1;
  float timer = 20.0f;
  bool firstFlag = true;

  NPCbullet() { receiveContactsOf<NPCbullet>(); }
  void onStart() override;
  void update() override;
  void onTriggerEnter(eng::Collider& other) override;

  // {"type": "NPCbullet"}
  static void registerComponent();
};

// The police shot at the player (and the armed extra's).
class PoliceBullet : public eng::Behaviour {
 public:
  eng::Vec3 fw{0.0f, 0.0f, 1.0f};
  int owner = -1;
  float timer = 12.0f;
  bool firstFlag = true;

  PoliceBullet() { receiveContactsOf<PoliceBullet>(); }
  void onStart() override;
  void update() override;
  void onTriggerEnter(eng::Collider& other) override;

  // {"type": "PoliceBullet"}
  static void registerComponent();
};

// The flame of the flame gun: it flies for `timer`, then lies still and burns until `timer2`
// runs out.
class FireBullet : public eng::Behaviour {
 public:
  eng::Vec3 fw{0.0f, 0.0f, 1.0f};
  int owner = -1;
  bool firstFlag = true;
  eng::Vec3 shootPos{0.0f};
  float timer = 1.0f;
  float timer2 = 30.0f;

  FireBullet() { receiveContactsOf<FireBullet>(); }
  void onStart() override;
  void update() override;
  void onTriggerEnter(eng::Collider& other) override;

  // {"type": "FireBullet"}
  static void registerComponent();
};

// The launcher's and the helicopter's rocket.
class Rocket : public eng::Behaviour {
 public:
  eng::Vec3 fw{0.0f, 0.0f, 1.0f};
  int owner = -1;
  float timer = 20.0f;
  bool firstFlag = true;
  Main* main = nullptr;

  Rocket() { receiveContactsOf<Rocket>(); }
  void onStart() override;
  void update() override;
  void onTriggerEnter(eng::Collider& other) override;
  void onCollisionEnter(const eng::Collision& c) override;
  // The rocket's end: its blast where it is, and it goes at once.
  void Explore();

  // {"type": "Rocket"}
  static void registerComponent();
};

}  // namespace game
