/*
 * Fills item records from scene fields and gives two of them behaviour of their own. A medicine
 * derives its display name from its number at start, and a gun that nobody holds becomes a child
 * of the cart it touches. Trigger and collision contacts both end in weapon::touch, which decides
 * from the object's name and the gun's place in the hierarchy.
 */
#include "game/world/item_records.h"

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/core/text.h"

namespace game {

namespace {

constexpr game::Text kMedicineNames[] = {
    {"毒薬", "毒药"},         {"蘇生薬", "回复药"},   {"睡眠薬", "安眠药"},
    {"ゾンビ薬", "僵尸药"},   {"利尿薬", "利便剂"},   {"抗ゾンビ薬", "反僵尸药"},
};
constexpr game::Text kUnknownMedicine{"不明の薬", "未知药剂"};

}  // namespace

std::string Medicine::nameOf(int no) {
  // A number outside the table, such as -1 or 6, yields the unknown text instead of reading past
  // the array.
  const bool known = no >= 0 && no < static_cast<int>(std::size(kMedicineNames));
  return std::string(shown(known ? kMedicineNames[no] : kUnknownMedicine));
}

void Medicine::onStart() { name = nameOf(no); }

void Medicine::registerComponent() {
  eng::registerComponent<Medicine>("Medicine", [](Medicine& m, const eng::FieldReader& f) { m.no = f.integer("no", 0); });
}

void Syringe::onStart() { empty = true; }

void Syringe::registerComponent() {
  eng::registerComponent<Syringe>("Syringe", [](Syringe&, const eng::FieldReader&) {});
}

void buy::registerComponent() {
  eng::registerComponent<buy>("buy", [](buy& b, const eng::FieldReader& f) {
    b.itemName = f.string("itemName");
    b.price = f.integer("price");
    b.no = f.integer("no");
  });
}

void weapon::onTriggerEnter(eng::Collider& other) { touch(other); }

void weapon::onCollisionEnter(const eng::Collision& c) {
  if (c.collider) touch(*c.collider);
}

// Only the gun's own colliders count: a gun inside a character's hand is under the character's
// root, and a gun already in the cart is its child.
void weapon::touch(eng::Collider& other) {
  eng::SceneObject& cart = other.object();
  if (cart.name() != "cart") return;
  eng::SceneObject& gun = object();
  if (gun.root().getComponent<Character>()) return;
  if (gun.parent() == &cart) return;
  gun.setParent(&cart, true);
  // A kinematic body is no longer moved by forces or gravity, so the gun stays put in the cart.
  if (eng::Rigidbody* body = gun.getComponent<eng::Rigidbody>()) body->setKinematic(true);
}

void weapon::registerComponent() {
  eng::registerComponent<weapon>("weapon", [](weapon& w, const eng::FieldReader& f) {
    w.maxBullets = f.integer("maxBullets", 0);
    // maxBullets must be read first, since it is the default here: a scene giving only maxBullets
    // 30 starts with 30 bullets.
    w.bullets = f.integer("bullets", w.maxBullets);
    w.magazine = f.integer("magazine", 0);
  });
}

}  // namespace game
