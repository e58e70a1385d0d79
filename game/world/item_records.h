#pragma once
// Records that item objects carry: the kind of a medicine bottle (`Medicine`), what a syringe
// holds (`Syringe`), a shop good on a counter (`buy`) and a gun's ammunition (`weapon`). The
// pickup, buying, syringe and shooting actions read and write their fields.
#include <string>

#include "engine/core/behaviour.h"

namespace eng {
class Collider;
struct Collision;
}  // namespace eng

namespace game {

// Medicine kinds, shared by a bottle, a filled syringe and a medicine good.
namespace medicine {
inline constexpr int poison = 0, revival = 1, sleepingDrug = 2, zombieDrug = 3, diuretic = 4, antiZombie = 5;
}  // namespace medicine

class Medicine : public eng::Behaviour {
 public:
  int no = 0;
  std::string name;

  // The display text of a medicine kind in the language of Main::English.
  static std::string nameOf(int no);
  void onStart() override;

  // {"type": "Medicine", "no": 2}
  static void registerComponent();
};

class Syringe : public eng::Behaviour {
 public:
  bool empty = true;
  std::string mname;
  int no = 0;

  bool IsNo2() const { return no == medicine::sleepingDrug; }
  void onStart() override;

  // {"type": "Syringe"}
  static void registerComponent();
};

class buy : public eng::Behaviour {
 public:
  std::string itemName;
  int price = 0;
  int no = 0;

  bool IsNo2() const { return no == medicine::sleepingDrug; }

  // {"type": "buy", "itemName": "medicine", "price": 500, "no": 2}
  static void registerComponent();
};

// The ammunition lives on the gun so that it goes with the gun from hand to hand. A gun that
// nobody holds and that touches the cart rides in it.
class weapon : public eng::Behaviour {
 public:
  int maxBullets = 0;
  int bullets = 0;
  int magazine = 0;

  weapon() { receiveContactsOf<weapon>(); }
  void onTriggerEnter(eng::Collider& other) override;
  void onCollisionEnter(const eng::Collision& c) override;

  // {"type": "weapon", "maxBullets": 30, "bullets": 30, "magazine": 3}
  static void registerComponent();

 private:
  void touch(eng::Collider& other);
};

}  // namespace game
