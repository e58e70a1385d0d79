/*
 * Turns the many collider enters and exits of a character into single changes of its pool flags.
 * waterTouch finds the water above the colliding object and calls touchBegins or touchEnds, which
 * keep touches_, a list of live pairs of own collider and volume. When a key goes from untouched
 * to touched or back, contactBegins or contactEnds acts on the Character that onStart stored in
 * cc; until then pairs are recorded but change nothing.
 */
#include "game/world/water.h"

#include <algorithm>
#include <string_view>

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/character/character.h"
#include "game/combat/explosives.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr int kPoolArea = 0, kWater = 1, kSwim = 2, kMine = 3;

// The match is exact, so "Mine(Clone)" gives -1, on which both touch methods return before they
// look at the list.
int keyOf(std::string_view name) {
  if (name == "poolInTrigger") return kPoolArea;
  if (name == "waterCollider") return kWater;
  if (name == "swimCollider") return kSwim;
  if (name == "Mine" || name == "BigMine") return kMine;
  return -1;
}

}  // namespace

water::water() { touches_.reserve(32); }

void water::onStart() {
  eng::SceneObject* top = &object();
  while (top->parent()) top = top->parent();
  root = top;
  cc = top->getComponent<Character>();
  if (eng::SceneObject* m = world().find("/Main")) main = m->getComponent<Main>();
}

bool water::touchingKey(int key, const eng::SceneObject* volume) const {
  return std::any_of(touches_.begin(), touches_.end(), [&](const Touch& t) {
    // Two pool volumes of one name count as one, so crossing from one to an overlapping other
    // keeps the flag; mines are told apart by object.
    return t.key == key && t.own && t.volume && (key != kMine || t.volume.get() == volume);
  });
}

// A collider destroyed inside a volume (a body swapped for its ragdoll, a mine gone off) leaves
// without an exit.
void water::dropGone() {
  std::erase_if(touches_, [](const Touch& t) { return !t.own || !t.volume; });
}

void water::touchBegins(eng::Collider& own, eng::SceneObject& volume) {
  const int key = keyOf(volume.name());
  if (key < 0) return;
  dropGone();
  // Must be worked out before the new pair is added, which would itself count as a touch.
  const bool first = !touchingKey(key, &volume);
  const bool known = std::any_of(touches_.begin(), touches_.end(),
                                 [&](const Touch& t) { return t.own.get() == &own && t.volume.get() == &volume; });
  if (!known) touches_.push_back({eng::Ref<eng::Collider>(&own), eng::Ref<eng::SceneObject>(&volume), key});
  if (first) contactBegins(volume);
}

void water::touchEnds(eng::Collider& own, eng::SceneObject& volume) {
  const int key = keyOf(volume.name());
  if (key < 0) return;
  std::erase_if(touches_, [&](const Touch& t) { return t.own.get() == &own && t.volume.get() == &volume; });
  dropGone();
  // With torso and arm in the water, the arm's exit leaves the torso's pair, so nothing ends yet.
  if (!touchingKey(key, &volume)) contactEnds(volume);
}

void water::contactBegins(eng::SceneObject& volume) {
  Character* c = cc.get();
  if (!c) return;
  const int key = keyOf(volume.name());
  if (key == kMine) {
    // The player never sets a mine off by walking into it.
    if (c->no == Main::playerNo) return;
    if (Mime* mine = volume.getComponent<Mime>()) mine->Explore();
    return;
  }
  if (c->IsTypeHE50()) return;
  // inPool is read before it is set below, so reaching the water after the pool area does not
  // change the costume again.
  if (!c->IsTypeSakura() && !c->inPool && c->IsTypeE0()) {
    if (Main* m = main.get()) m->costumeEyeChange(c->no, c->IsSex0() ? swimsuitGirl : swimsuitBoy, c->eyeColor, 0);
  }
  c->inPool = true;
  if (key == kWater || key == kSwim) c->inWater = true;
  if (key == kSwim) c->isSwim = true;
}

void water::contactEnds(eng::SceneObject& volume) {
  Character* c = cc.get();
  if (!c) return;
  switch (keyOf(volume.name())) {
    case kWater: c->inWater = false; break;
    case kSwim: c->isSwim = false; break;
    case kPoolArea:
      // Leaving the water or swim volume keeps the swimsuit; the pool area's end brings back
      // cosNo.
      if (c->inPool && c->IsTypeE0()) {
        if (Main* m = main.get()) m->costumeEyeChange(c->no, c->cosNo, c->eyeColor, 0);
      }
      c->inPool = false;
      break;
    default: break;
  }
}

void waterTouch::onTriggerEnter(eng::Collider& other) {
  if (water* w = other.object().getComponentInParent<water>()) w->touchBegins(other, object());
}

void waterTouch::onTriggerExit(eng::Collider& other) {
  if (water* w = other.object().getComponentInParent<water>()) w->touchEnds(other, object());
}

void registerWater() {
  eng::registerComponent<water>("water", [](water&, const eng::FieldReader&) {});
  eng::registerComponent<waterTouch>("waterTouch", [](waterTouch&, const eng::FieldReader&) {});
}

}  // namespace game
