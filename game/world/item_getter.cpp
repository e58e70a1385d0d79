#include "game/world/item_getter.h"

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/character/character.h"
#include "game/character/vocabulary.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"
#include "game/world/chair.h"
#include "game/world/item_records.h"

namespace game {

namespace {

template <class List>
int position(const List& list, std::string_view name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (std::string_view(list[i]) == name) return static_cast<int>(i);
  return -1;
}

bool inSlot(const Character& p, const eng::SceneObject* o) {
  return o && (p.holdItem.get() == o || p.holdItem2.get() == o);
}

}  // namespace

itemGetter::itemGetter() : foods(vocabulary::foods), weapons(tables::weapons22), items(vocabulary::otherItems) { receiveContacts(); }

void itemGetter::onStart() { timer = interval; }

Character* itemGetter::player() {
  if (Main::ch.empty()) return nullptr;
  return Main::character(Main::playerNo);
}

void itemGetter::clearNote(Character& p) {
  p.pickupItem = -1;
  p.pickupItemObj.reset();
  p.pickupMed.reset();
}

int itemGetter::itemNumber(std::string_view name) const {
  if (int i = position(foods, name); i >= 0) return i;
  if (int i = position(weapons, name); i >= 0) return 100 + i;
  if (int i = position(items, name); i >= 0) return 200 + i;
  return -1;
}

void itemGetter::update() {
  Character* p = player();
  if (!p || p->pickupItem == -1) return;
  // An object that left the world (eaten, burnt) sends no exit: its note would block every
  // other note until something of its kind walked out of the volume.
  const eng::SceneObject* noted = p->pickupItemObj.get();
  if (!noted || noted->destroyPending() || inSlot(*p, noted)) clearNote(*p);
}

void itemGetter::onTriggerStay(eng::Collider& other) {
  Character* p = player();
  if (!p) return;
  // The player's own body and whatever hangs on it are not things lying about.
  if (other.object().root().getComponent<Character>() == p) return;
  timer -= world().time().deltaTime();
  if (timer > 0.0f) return;
  timer = interval;
  eng::SceneObject& o = other.object();
  if (p->pickupItem != -1 || inSlot(*p, &o) || o.destroyPending()) return;
  const std::string& name = o.name();
  if (int i = position(foods, name); i >= 0) {
    p->pickupItem = i;
    p->pickupItemObj = &o;
    p->pickupBuy.reset();
    if (name == "medicine") p->pickupMed = o.getComponent<Medicine>();
    return;
  }
  if (int i = position(weapons, name); i >= 0) {
    p->pickupItem = 100 + i;
    p->pickupItemObj = &o;
    p->pickupMed.reset();
    p->pickupBuy.reset();
    return;
  }
  if (int i = position(items, name); i >= 0) {
    p->pickupItem = 200 + i;
    p->pickupItemObj = &o;
    p->pickupMed.reset();
    p->pickupBuy.reset();
    if (name == "item") p->pickupBuy = o.getComponent<buy>();
    else if (name == "Chair") p->pickupChair = o.getComponent<chair>();
  }
}

// Any object of the noted kind leaving clears the note; one still inside is noted again at the
// next examination.
void itemGetter::onTriggerExit(eng::Collider& other) {
  Character* p = player();
  if (!p || p->pickupItem == -1) return;
  if (itemNumber(other.object().name()) == p->pickupItem) clearNote(*p);
}

itemGetter& itemGetter::addTo(Character& player) {
  eng::SceneObject& self = player.object();
  if (eng::SceneObject* o = self.find("itemGetter"))
    if (itemGetter* g = o->getComponent<itemGetter>()) return *g;
  eng::SceneObject& o = self.world().createObject("itemGetter", &self);
  o.setLocalPosition(eng::Vec3(0.0f));
  // No body of its own: the things lying about bring theirs, and a volume without one never
  // pairs with the floors and walls it passes.
  o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{eng::Vec3(1.0f, 0.4f, 1.0f), eng::Vec3(0.0f, 0.25f, 0.0f), true});
  return o.addComponent<itemGetter>();
}

void itemGetter::registerComponent() {
  eng::registerComponent<itemGetter>("itemGetter", [](itemGetter&, const eng::FieldReader&) {});
}

}  // namespace game
