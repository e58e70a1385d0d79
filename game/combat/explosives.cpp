/*
 * Carries a blast from its trigger to its victims. A component's Explore schedules its object's
 * removal, picks the blast kind by the object's name and calls explode, which shows the effects
 * and passes each character in reach to strike. TimeBomb burns its fuse in update and sets itself
 * off, while Mime's update only runs down the safety time and Explore has to be called from
 * elsewhere.
 */
#include "game/combat/explosives.h"

#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr float kEffectSeconds = 6.0f;
constexpr float kPowerPerMetre = 5.0f;
constexpr float kBlastDamage = 150.0f;  // the instant-death entry takes no health from it

void effect(eng::World& w, std::string_view path, eng::Vec3 at, float scale) {
  eng::SceneObject* o = w.resources().instantiate(path, at, eng::kIdentity);
  if (!o) return;
  o->setLocalScale(eng::Vec3(scale));
  w.destroy(o, kEffectSeconds);
}

// The blast on one character at distance d; a dead one flies up, a live one dies.
void strike(Character& v, float d, const Blast& b) {
  eng::SceneObject* torso = v.playerTorso.get();
  if (!torso) return;
  // Falls with distance but stays positive within the three blast radii: 80 - 5 * 6 = 50 at the
  // edge of the big blast. The rocket's edge gives 57.5, which getDamage receives as 57.
  const float p = b.power - kPowerPerMetre * d;
  // Tested before any damage, so a corpse gets only the upward push, and a player already dead
  // does not reach the game-over steps below.
  if (v.isDead) {
    if (eng::Rigidbody* body = torso->getComponent<eng::Rigidbody>())
      body->addForce(eng::kUp * p, eng::ForceMode::Impulse);
    return;
  }
  const bool isPlayer = v.no == Main::playerNo;
  eng::SceneObject& o = v.object();
  v.getDamage(Main::playerNo, torso->name(), o.position(), -o.forward(), static_cast<int>(p),
              kBlastDamage);
  // Caught in the blast, the player loses even when the kill entry let the hit pass (its
  // cool-down): the game ends all the same.
  if (!isPlayer) return;
  v.clearMurderNo(Main::playerNo);
  Main::isGameOver = true;
  if (Main* m = v.main ? v.main.get() : Main::current()) m->playBGM(m->se20);
}

Main* mainOf(eng::World& w) {
  eng::SceneObject* o = w.find("/Main");
  return o ? o->getComponent<Main>() : nullptr;
}

}  // namespace

// The match is exact, so any other name gets the small blast. The reference is to a namespace
// constant and stays valid.
const Blast& blastOf(std::string_view name) {
  return name == "BigTimeBomb" || name == "BigMine" ? kBigBlast : kSmallBlast;
}

void explode(eng::World& w, Main* m, eng::Vec3 at, const Blast& b) {
  ++combatCounts().blasts;
  if (b.flameFirst) {
    effect(w, "Explosion", at, b.scale);
    effect(w, "Smoke", at, 1.0f);
  } else {
    effect(w, "Smoke", at, 1.0f);
    effect(w, "Explosion", at, b.scale);
  }
  if (m) m->playSound(m->se34);
  const int count = Main::castSize();
  for (int i = 0; i < count; ++i) {
    eng::SceneObject* o = Main::characterObject(i);
    Character* v = Main::character(i);
    if (!o || !v) continue;
    const float d = eng::distance(o->position(), at);
    // A character exactly at the radius is still hit. The distance is to its object's position,
    // not to its torso.
    if (d > b.radius) continue;
    strike(*v, d, b);
  }
}

void TimeBomb::onStart() {
  main = mainOf(world());
  // Only the fuse is reset here: a bomb armed right after it was made, as heliFire does, keeps its
  // trigger.
  timer = kFuseSeconds;
}

void TimeBomb::update() {
  if (!trigger) return;
  timer -= world().time().deltaTime();
  if (timer <= 0.0f) Explore();
}

void TimeBomb::Explore() {
  // Cleared first, so that update does not blast again in the time before the object goes.
  trigger = false;
  world().destroy(&object(), kRemovalSeconds);
  explode(world(), main.get(), object().position(), blastOf(object().name()));
}

void Mime::onStart() { main = mainOf(world()); }

void Mime::update() {
  // Stops once below zero; an unarmed mine keeps its full safety time.
  if (trigger && safetyTimer >= 0.0f) safetyTimer -= world().time().deltaTime();
}

void Mime::Explore() {
  if (!trigger || safetyTimer > 0.0f) return;
  world().destroy(&object(), TimeBomb::kRemovalSeconds);
  explode(world(), main.get(), object().position(), blastOf(object().name()));
}

void TimeBomb::registerComponent() {
  eng::registerComponent<TimeBomb>("TimeBomb", [](TimeBomb& b, const eng::FieldReader&) { b.trigger = false; });
}

void Mime::registerComponent() {
  eng::registerComponent<Mime>("Mime", [](Mime& m, const eng::FieldReader&) { m.trigger = false; });
}

}  // namespace game
