/*
 * Runs a furnace as a small state machine driven by sw, the request, and state, the situation
 * reached. Request 2 slides the doors to their End positions and gives state 1, request 1 slides
 * them back and gives state 0, and request 3 lights the fire and gives state 2. While it burns,
 * update checks the chamber once a second and counts down for the player, then fireOut resets
 * everything and removes the dead. Without Main, update does nothing.
 */
#include "game/world/incinerator.h"

#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

// The chamber's centre hangs above its floor, and whoever stands in it has the feet on that
// floor: the chamber is measured across the floor, up to a storey above or below the centre.
constexpr float kChamberHeight = 2.0f;

// Compares squared distances across the floor, which spares the root; a point exactly on the range
// or height limit counts as inside.
bool inChamber(eng::Vec3 at, eng::Vec3 centre, float range) {
  const float dx = at.x - centre.x, dz = at.z - centre.z;
  return dx * dx + dz * dz <= range * range && std::abs(at.y - centre.y) <= kChamberHeight;
}

// Empties every slot that holds `item`, in any character's hands.
void emptySlotsHolding(const eng::SceneObject* item) {
  for (int k = 0; k < Main::castSize(); ++k) {
    Character* c = Main::character(k);
    if (!c) continue;
    // The two hands are tested separately, since each has its own reference and its own item
    // number to reset.
    if (c->holdItem.get() == item) {
      c->holdItem.reset();
      c->isItemHave = -1;
    }
    if (c->holdItem2.get() == item) {
      c->holdItem2.reset();
      c->isItemHave2 = -1;
    }
  }
}

// A burnt body leaves the school: it is marked gone and no longer drawn.
void removeBody(Character& c) {
  // fireOut skips whoever has this flag, so a body is removed once.
  c.isExit = true;
  frame::switchOff(c.skinRender.get());
  frame::switchOff(c.myHair.get());
  frame::switchOff(c.myHair2.get());
  frame::switchOff(c.myMegane.get());
  if (eng::SceneObject* b = c.Baloon.get(); b && b->activeSelf()) b->setActive(false);
}

}  // namespace

void incinerator::onStart() {
  eng::SceneObject* m = world().find("/Main");
  main = m ? m->getComponent<Main>() : nullptr;
  if (!main) return;
  // The first incinerator to start registers itself; later ones leave that entry alone.
  if (!main->incinerator) main->incinerator = this;
  sw = state = 0;
  if (eng::SceneObject* r = doorR.get()) StartR = r->localPosition();
  if (eng::SceneObject* l = doorL.get()) StartL = l->localPosition();
  // The leaves travel in opposite directions along local z, both measured from where they stand at
  // start.
  EndR = StartR - eng::Vec3(0.0f, 0.0f, doorTravel);
  EndL = StartL + eng::Vec3(0.0f, 0.0f, doorTravel);
}

bool incinerator::slide(eng::Vec3 toL, eng::Vec3 toR, float dt) {
  eng::SceneObject* l = doorL.get();
  eng::SceneObject* r = doorR.get();
  if (l) l->setLocalPosition(eng::lerp(l->localPosition(), toL, dt));
  if (r) r->setLocalPosition(eng::lerp(r->localPosition(), toR, dt));
  // The right leaf alone decides arrival. If it is missing, its target stands in for it, and the
  // slide finishes at once.
  const eng::Vec3 right = r ? r->localPosition() : toR;
  if (glm::length(right - toR) >= snapDistance) return false;
  if (l) l->setLocalPosition(toL);
  if (r) r->setLocalPosition(toR);
  return true;
}

void incinerator::burnCheck(Main& m) {
  const eng::SceneObject* centre = central.get();
  if (!centre) return;
  const eng::Vec3 at = centre->position();
  for (int k = 0; k < Main::castSize(); ++k) {
    Character* c = Main::character(k);
    if (!c) continue;
    if (eng::SceneObject* bag = c->myBag.get(); bag && inChamber(bag->position(), at, killRange)) {
      // The hands are emptied before the bag is destroyed, so no slot is left referring to it.
      emptySlotsHolding(bag);
      world().destroy(bag);
      c->myBag.reset();
    }
    // The bag is handled before this test, so a dead or distant character's bag still burns.
    if (c->isDead || !inChamber(c->object().position(), at, killRange)) continue;
    if (eng::AudioSource* s = c->audioSource.get()) {
      if (!c->IsSex0()) s->playOneShot(m.se28);
      else s->playOneShot(world().random().range(0, 1000) < 500 ? m.se3 : m.se4);
    }
    c->noBloodkill(object().forward(), 10.0f, 0.0f);
    // The flag keeps the game-over music from being started again by a later check.
    if (c->IsPlayer() && !Main::isGameOver) {
      Main::isGameOver = true;
      m.playBGM(m.se20);
    }
  }
}

void incinerator::fireOut() {
  if (Character* p = Main::character(Main::playerNo)) p->showMessage({});
  // sw still holds 3 from the ignition, and update goes on to test it in the same call. Resetting
  // state alone would light the fire again at once. A door request made during the burn is dropped
  // here too.
  sw = state = 0;
  if (eng::ParticleSystem* e = p1.get()) e->stop();
  if (eng::ParticleSystem* e = p2.get()) e->stop();
  const eng::SceneObject* centre = central.get();
  if (!centre) return;
  for (int k = 0; k < Main::castSize(); ++k) {
    Character* c = Main::character(k);
    // Only the dead are removed, within exitRange, which is separate from the range that kills.
    if (c && c->isDead && !c->isExit && inChamber(c->object().position(), centre->position(), exitRange))
      removeBody(*c);
  }
}

void incinerator::update() {
  Main* m = main.get();
  if (!m) return;
  const float dt = world().time().deltaTime();
  if (state == 2) {
    timer -= dt;
    if (timer <= 0.0f) {
      timer = 1.0f;
      burnCheck(*m);
    }
    if (burnTimer > 0.0f) {
      burnTimer -= dt;
      if (burnTimer > 0.0f) {
        // The message is renewed only when the rounded second changes: 9.6 and 10.4 both show 10,
        // and 9.4 shows 9.
        const long left = std::lround(burnTimer);
        if (left != shownSeconds_) {
          shownSeconds_ = left;
          if (Character* p = Main::character(Main::playerNo))
            p->showMessage(std::string(shown(game::Text{"焼却中:残り", "燃烧中: 剩余 "})) + std::to_string(left) + "秒");
        }
      } else {
        fireOut();
      }
    }
  }
  // A slide request stays set until slide reports arrival, so this branch runs each frame until
  // then.
  if (sw == 2 && state == 0) {
    if (slide(EndL, EndR, dt)) {
      sw = 0;
      state = 1;
    }
  } else if (sw == 1 && state == 1) {
    if (slide(StartL, StartR, dt)) {
      sw = 0;
      state = 0;
    }
  } else if (sw == 3 && (state == 0 || state == 1)) {
    if (eng::ParticleSystem* e = p1.get()) e->play();
    if (eng::ParticleSystem* e = p2.get()) e->play();
    timer = 1.0f;
    burnTimer = burnSeconds;
    state = 2;
    // No rounded time left equals -1, so the first burning frame shows its message even if the
    // last burn ended on the same number.
    shownSeconds_ = -1;
  }
}

void incinerator::registerComponent() {
  eng::registerComponent<incinerator>("incinerator", [](incinerator& in, const eng::FieldReader& f) {
    in.doorL = f.optionalObject("doorL");
    in.doorR = f.optionalObject("doorR");
    in.central = f.optionalObject("central");
    eng::SceneObject* e1 = f.optionalObject("p1");
    eng::SceneObject* e2 = f.optionalObject("p2");
    incinerator* self = &in;
    // The particle systems are looked up after the build, since their objects may not have their
    // components yet while fields are being read.
    f.afterBuild([self, e1, e2] {
      if (e1) self->p1 = e1->getComponent<eng::ParticleSystem>();
      if (e2) self->p2 = e2->getComponent<eng::ParticleSystem>();
    });
  });
}

}  // namespace game
