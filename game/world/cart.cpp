/*
 * Catches listed loose items that enter the cart's trigger and makes them ride along as its
 * children. The name list is built once, on first use, and shared by all carts. An item passes a
 * row of refusals before its body, collider and parent are touched, so a refused one is left
 * exactly as it was. Nothing is caught unless onStart has found the Main component.
 */
#include "game/world/cart.h"

#include "engine/core/random.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/character/vocabulary.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"

namespace game {

namespace {

constexpr int kCartWeapon = 24;  // "cart" among the weapon names

// The writes are not range-checked, so targetCount must equal the sum of the parts: 16 foods, 30
// weapon names without index 24, one chair and one bag make 48.
std::array<std::string_view, Cart::targetCount> makeTargets() {
  std::array<std::string_view, Cart::targetCount> t{};
  size_t n = 0;
  for (std::string_view f : vocabulary::foods) t[n++] = f;
  for (size_t i = 0; i < tables::weapons22.size(); ++i)
    if (static_cast<int>(i) != kCartWeapon) t[n++] = tables::weapons22[i];
  t[n++] = "Chair";
  t[n++] = "bag";
  return t;
}

template <class C>
void makeTrigger(eng::SceneObject& o) {
  if (C* c = o.getComponent<C>()) c->setTrigger(true);
}

}  // namespace

const std::array<std::string_view, Cart::targetCount>& Cart::targets() {
  static const std::array<std::string_view, targetCount> t = makeTargets();
  return t;
}

void Cart::onStart() {
  eng::SceneObject* m = world().find("/Main");
  main = m ? m->getComponent<Main>() : nullptr;
}

void Cart::onTriggerEnter(eng::Collider& other) {
  if (!main) return;
  eng::SceneObject& self = object();
  eng::SceneObject& o = other.object();
  // The cart's own parts, and things already riding in it.
  if (&o == &self || o.isChildOf(self)) return;
  if (o.compareTag("CafeFood")) return;
  // Whatever a character holds stays in the hand.
  if (o.root().getComponent<Character>()) return;
  if (const Character* p = Main::character(Main::playerNo); p && (p->holdItem.get() == &o || p->holdItem2.get() == &o))
    return;
  bool listed = false;
  for (std::string_view name : target) {
    if (o.name() == name) {
      listed = true;
      break;
    }
  }
  if (!listed) return;
  eng::Rigidbody* body = o.getComponent<eng::Rigidbody>();
  if (!body) return;
  body->setKinematic(true);
  if (o.getComponent<eng::BoxCollider>()) makeTrigger<eng::BoxCollider>(o);
  else if (o.getComponent<eng::CapsuleCollider>()) makeTrigger<eng::CapsuleCollider>(o);
  else makeTrigger<eng::SphereCollider>(o);
  o.setParent(&self, true);
  eng::Random& rng = world().random();
  // The anchor is used as a position in the cart's own frame, which fits a center that is a direct
  // child of the cart. Without one, the cart's origin serves.
  const eng::Vec3 anchor = center ? center->localPosition() : eng::Vec3(0.0f);
  // Separate statements fix the order of the three draws; as constructor arguments their order
  // would be unspecified.
  const float dx = rng.range(-spread, spread);
  const float dy = rng.range(-spread, spread);
  const float dz = rng.range(-spread, spread);
  o.setLocalPosition(anchor + eng::Vec3(dx, dy, dz));
}

void Cart::registerComponent() {
  eng::registerComponent<Cart>("Cart", [](Cart& c, const eng::FieldReader& f) { c.center = f.optionalObject("center"); });
}

}  // namespace game
