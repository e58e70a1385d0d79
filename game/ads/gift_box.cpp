/*
 * Turns the box and runs its offer from trigger contacts. Enter and exit count colliders per
 * top-level object, while stay opens the confirm window for an object tagged Player and sets the
 * shared flag that holds back further offers. A mover's last collider leaving closes the offer;
 * disabling or destroying the box drops its counts and its hold on the flag.
 */
#include "game/ads/gift_box.h"

#include <algorithm>

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/main.h"

namespace game {

namespace {

eng::SceneObject* topOf(eng::SceneObject* o) {
  while (o->parent()) o = o->parent();
  return o;
}

}  // namespace

GiftBoxOnClick::GiftBoxOnClick() {
  receiveContactsOf<GiftBoxOnClick>();
  receiveEnable();
}

void GiftBoxOnClick::onAttach() {
  if (main) return;
  if (eng::SceneObject* o = world().find("/Main")) main = o->getComponent<Main>();
}

void GiftBoxOnClick::lateUpdate() {
  if (!canRotate) return;
  // At 45 degrees per second, a frame of 0.02 s turns the box by 0.9 degrees. Multiplying the step
  // on the right below applies it about the box's own axes.
  const eng::Vec3 turn = rotationSpeed * world().time().deltaTime();
  object().setLocalRotation(object().localRotation() * eng::euler(turn.x, turn.y, turn.z));
}

// The pointer leads into movers_ and holds only until that vector next grows or shrinks.
GiftBoxOnClick::Mover* GiftBoxOnClick::moverOf(const eng::SceneObject* top) {
  for (Mover& m : movers_)
    if (m.top.get() == top) return &m;
  return nullptr;
}

void GiftBoxOnClick::onTriggerEnter(eng::Collider& other) {
  eng::SceneObject* top = topOf(&other.object());
  std::erase_if(movers_, [](const Mover& m) { return !m.top; });
  if (Mover* m = moverOf(top)) ++m->inside;
  else movers_.push_back({eng::Ref<eng::SceneObject>(top), 1});
}

void GiftBoxOnClick::onTriggerStay(eng::Collider& other) {
  if (i) return;
  eng::SceneObject* top = topOf(&other.object());
  // The tag is read on the top object, so a collider on a child of the player counts too.
  if (top->tag() != "Player") return;
  Main* m = main.get();
  if (!m) return;
  Main::SetActive(Main::canvas.get(), "Kakunin", true);
  if (eng::SceneObject* o = world().find("/Canvas/Kakunin/Text"))
    if (eng::Text* t = o->getComponent<eng::Text>()) t->setText(kOffer);
  m->KakuninMode = 3;
  // Without the flag, further stays would set the window and its mode again, over a question asked
  // meanwhile.
  i = true;
  canRotate = false;
  offering_ = this;
}

void GiftBoxOnClick::onTriggerExit(eng::Collider& other) {
  eng::SceneObject* top = topOf(&other.object());
  if (Mover* m = moverOf(top)) {
    // With two colliders inside, the first exit takes the count from 2 to 1 and stops here; the
    // second reaches 0 and closes the offer.
    if (--m->inside > 0) return;  // the mover is still inside with another collider
    std::erase_if(movers_, [top](const Mover& x) { return x.top.get() == top; });
  }
  closeOffer();
}

void GiftBoxOnClick::closeOffer() {
  // Only the gift offer's window is closed: a back-to-title or unlock question asked meanwhile
  // would be lost with the game left paused.
  if (Main* m = main.get(); m && m->KakuninMode == 3) {
    Main::SetActive(Main::canvas.get(), "Kakunin", false);
    m->KakuninMode = 0;
  }
  i = false;
  canRotate = true;
  offering_.reset();
}

void GiftBoxOnClick::forgetOffer() {
  movers_.clear();
  // A box that goes while it offers would otherwise keep every box from offering again.
  if (offering_.get() == this) {
    i = false;
    offering_.reset();
  }
}

void GiftBoxOnClick::onDisable() { forgetOffer(); }

void GiftBoxOnClick::onDestroy() { forgetOffer(); }

void GiftBoxOnClick::registerComponent() {
  eng::registerComponent<GiftBoxOnClick>("GiftBoxOnClick", [](GiftBoxOnClick& g, const eng::FieldReader& f) {
    // The current value is the fallback, so a scene without the field keeps the default.
    g.rotationSpeed = f.vec3("rotationSpeed", g.rotationSpeed);
    g.canRotate = f.boolean("canRotate", g.canRotate);
    g.items = f.optionalObject("items");
  });
}

}  // namespace game
