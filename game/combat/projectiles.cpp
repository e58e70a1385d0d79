/*
 * Flies the shots and settles what each contact does. Bullets and rockets move and age through
 * fly(), while the flame runs two clocks of its own. A contact handler first lets through the
 * names its shot ignores, then treats special targets and characters, and ends the shot's flight
 * on whatever is left. For the three bullets `firstFlag` means that the one hit is still to be
 * scored. Their handlers and the rocket's also test enabled(), so a shot that has been switched
 * off takes no further contacts.
 */
#include "game/combat/projectiles.h"

#include <array>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/render/particle_system.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/combat/explosives.h"
#include "game/core/main.h"

namespace game {

namespace {

// With the default timers of the header these reach about 288, 240 and 60 metres (18 x 16, 12 x 20
// and 5 x 12).
constexpr float kBulletSpeed = 18.0f, kNPCBulletSpeed = 12.0f, kPoliceBulletSpeed = 5.0f;
constexpr float kRocketSpeed = 15.0f, kFlameSpeed = 15.0f;
constexpr float kQuietShotM = 30.0f;        // from where the player stood: a quiet hit beyond
// At 18 m/s this is about 3.6 m of further flight, at the police bullet's 5 m/s about 1 m.
constexpr float kAfterHitSeconds = 0.2f;    // a bullet that hit goes this much later
constexpr float kBurstBack = 0.2f, kBurstSeconds = 2.0f;
constexpr float kNPCShotPower = 30.0f, kNPCShotDamage = 30.0f;
constexpr float kPoliceShotPower = 30.0f, kPoliceShotDamage = 20.0f;
constexpr float kFlamePower = 10.0f, kFlameDelay = 2.0f;

// Compares whole names, case included; the size is deduced so that lists of different lengths
// share one search.
template <size_t N>
bool among(std::string_view name, const std::array<std::string_view, N>& names) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

// The player's models: the three students, the two staff members and the extra model a new game
// starts with ("shejing"), which the shots must know as the player's too.
constexpr std::array<std::string_view, 6> kPlayerRoots = {"f02_h_tomoka", "f05_h_satomi", "m01_h_satosi",
                                                          "p_Naoko",      "p_Sakura",     "shejing"};
// The same four names also close kBulletPasses, so a new kind of water has to be added to both
// lists.
constexpr std::array<std::string_view, 4> kWater = {"swimCollider", "waterCollider", "poolInTrigger", "poolNavMesh"};
// What the player's bullet and the flame pass through: effects, cases, other shots, guns, water.
constexpr std::array<std::string_view, 14> kBulletPasses = {"Explosion(Clone)", "GunFire(Clone)", "cartridge", "Bullet", "AssaultRifle",
                                 "SMG", "Shotgun", "BattleRifle", "BattleRifle2", "Pistol", "swimCollider",
                                 "waterCollider", "poolInTrigger", "poolNavMesh"};

bool isNPCRoot(std::string_view name) { return name == "npc" || name == "Sakura" || name == "Naoko"; }

// One step of straight flight and the life count; false once the shot is gone.
bool fly(eng::Behaviour& b, eng::Vec3 fw, float speed, float& life) {
  const float dt = b.world().time().deltaTime();
  eng::SceneObject& o = b.object();
  // `fw` is not normalised here, so its length scales the speed.
  o.setPosition(o.position() + fw * dt * speed);
  // Life is tested after the move, so a spent shot takes one last step. With 0.01 s left and
  // frames of 0.02 s it moves and drops to -0.01, then moves once more and is destroyed.
  if (life > 0.0f) {
    life -= dt;
    return true;
  }
  b.world().destroy(&o);
  return false;
}

// The shot goes and leaves a burst just behind where it was, turned as it was.
void burst(eng::Behaviour& b, float seconds) {
  eng::World& w = b.world();
  const eng::SceneObject& o = b.object();
  // The effect may fail to appear; the shot is removed all the same.
  if (eng::SceneObject* e = w.resources().instantiate("Explosion", o.position() - o.forward() * kBurstBack, o.rotation()))
    w.destroy(e, seconds);
  // Switched off first, so that the enabled() test in the handlers turns away any contact arriving
  // before the object is gone.
  b.setEnabled(false);
  w.destroy(&b.object());
}

// Unlike burst() it leaves the shot itself alone, so the caller must disable and destroy it. The
// lifetime falls back to 2 s when the effect has no particle system.
float particleSeconds(eng::Behaviour& b) {
  // The burst of an armed character's bullet lasts as long as its particles.
  eng::World& w = b.world();
  const eng::SceneObject& o = b.object();
  eng::SceneObject* e = w.resources().instantiate("Explosion", o.position() - o.forward() * kBurstBack, o.rotation());
  float seconds = kBurstSeconds;
  if (e) {
    if (const eng::ParticleSystem* ps = e->getComponent<eng::ParticleSystem>()) seconds = ps->duration();
    w.destroy(e, seconds);
  }
  return seconds;
}

// Null when the root carries no Character; the handlers then treat the contact as an ordinary
// obstacle.
Character* characterOfRoot(eng::SceneObject& root) { return root.getComponent<Character>(); }

}  // namespace

bool isPlayerRoot(std::string_view name) { return among(name, kPlayerRoots); }

// --- bullet ---

void bullet::onStart() {
  // Taken once at the start, so the player walking on during the flight does not change whether
  // the hit counts as quiet.
  if (const eng::SceneObject* p = Main::characterObject(Main::playerNo)) shootPos = p->position();
  firstFlag = true;
  ++combatCounts().shots[CombatCounts::bulletShot];
}

void bullet::update() { fly(*this, fw, kBulletSpeed, timer); }

void bullet::onTriggerEnter(eng::Collider& other) {
  if (!enabled()) return;
  const std::string& part = other.object().name();
  eng::SceneObject& root = other.object().root();
  if (among(part, kBulletPasses) || isPlayerRoot(root.name())) return;
  // The bullet has already hit a character and is living out its last 0.2 s; the next obstacle
  // ends it with a burst, without a second hit.
  if (!firstFlag) {
    burst(*this, kBurstSeconds);
    return;
  }
  // The name is the collider's, while the component is looked for up through its parents. The
  // bullet is spent even if neither component is found.
  if (part == "TimeBomb" || part == "BigTimeBomb" || part == "Mine" || part == "BigMine") {
    firstFlag = false;
    setEnabled(false);
    world().destroy(&object());
    // A bomb goes off at once, armed or not; a mine loses its safety time and goes off if armed.
    if (TimeBomb* bomb = other.object().getComponentInParent<TimeBomb>()) {
      bomb->Explore();
    } else if (Mime* mine = other.object().getComponentInParent<Mime>()) {
      // Has to be cleared before Explore(), which would otherwise still find the safety time
      // running.
      mine->safetyTimer = 0.0f;
      mine->Explore();
    }
    return;
  }
  // A shield is treated as an obstacle even under a character's root, so it stops the bullet and
  // its bearer takes no damage.
  Character* v = part != "shield" && isNPCRoot(root.name()) ? characterOfRoot(root) : nullptr;
  if (!v) {
    burst(*this, kBurstSeconds);
    return;
  }
  // The bullet flies on with its hit unspent.
  if (v->isMobile) return;
  v->timer3 = 0.0f;
  const eng::Vec3 at = object().position();
  const eng::Vec3 push = object().forward();
  // Measured to the victim's root, not to the touched part; exactly 30 m already counts as quiet.
  // Both calls pass `damage` twice, as power and as damage.
  if (glm::distance(shootPos, root.position()) >= kQuietShotM) {
    eng::logDebug("隠密");
    v->getDamage2b(owner, part, at, push, damage, damage);
  } else {
    v->getDamage2(owner, part, at, push, damage, damage);
  }
  // The bullet stays enabled until the delayed destroy, so this flag is what prevents a second
  // hit.
  firstFlag = false;
  world().destroy(&object(), kAfterHitSeconds);
}

void bullet::registerComponent() {
  eng::registerComponent<bullet>("bullet", [](bullet&, const eng::FieldReader&) {});
}

// --- NPCbullet ---

void NPCbullet::onStart() {
  firstFlag = true;
  ++combatCounts().shots[CombatCounts::npcBullet];
}

void NPCbullet::update() { fly(*this, fw, kNPCBulletSpeed, timer); }

void NPCbullet::onTriggerEnter(eng::Collider& other) {
  if (!enabled()) return;
  const std::string& part = other.object().name();
  eng::SceneObject& root = other.object().root();
  // The two guns are matched by collider and by root name, water by collider name only.
  if (part == "BattleRifle" || part == "Pistol" || among(part, kWater) || root.name() == "Pistol" ||
      root.name() == "BattleRifle")
    return;
  if (firstFlag && (isNPCRoot(root.name()) || isPlayerRoot(root.name()))) {
    if (Character* v = characterOfRoot(root)) {
      // The shooter and every type below 50 are passed without spending the hit, so someone of
      // type 50 or more standing behind them can still be struck.
      if (v->no == owner || v->type < 50) return;
      v->getDamage3(owner, part, object().position(), object().forward(), kNPCShotPower, kNPCShotDamage);
      // The bullet is not destroyed here. It flies on until its life ends or until the next
      // contact that is not passed, which makes it burst.
      firstFlag = false;
      return;
    }
  }
  // The effect removes itself after its own time, so the returned seconds are not needed.
  particleSeconds(*this);
  setEnabled(false);
  world().destroy(&object());
}

void NPCbullet::registerComponent() {
  eng::registerComponent<NPCbullet>("NPCbullet", [](NPCbullet&, const eng::FieldReader&) {});
}

// --- PoliceBullet ---

void PoliceBullet::onStart() {
  firstFlag = true;
  ++combatCounts().shots[CombatCounts::policeBullet];
}

void PoliceBullet::update() { fly(*this, fw, kPoliceBulletSpeed, timer); }

void PoliceBullet::onTriggerEnter(eng::Collider& other) {
  if (!enabled()) return;
  const std::string& part = other.object().name();
  eng::SceneObject& root = other.object().root();
  if (among(part, kWater) || part == "BattleRifle2" || part == "BattleRifle1" || part == "PoliceBullet") return;
  // Tested before the root, so these two parts stop the bullet on any character, the passed
  // "Sakura" root included, and whether or not it has already hit.
  if (part == "shield" || part == "Soldier_helmet") {
    burst(*this, kBurstSeconds);
    return;
  }
  if (root.name() == "Sakura") return;
  if (firstFlag && (isPlayerRoot(root.name()) || root.name() == "npc" || root.name() == "Naoko")) {
    if (Character* v = characterOfRoot(root)) {
      // Held items can share the character's root, so a touch on one would count as a body hit. A
      // collider named like either held item is passed and the hit is kept for the body.
      const eng::SceneObject* hand = v->holdItem.get();
      const eng::SceneObject* torsoItem = v->holdItem2.get();
      if ((hand && hand->name() == part) || (torsoItem && torsoItem->name() == part)) return;
      v->getDamage3(owner, part, object().position(), object().forward(), kPoliceShotPower, kPoliceShotDamage);
      firstFlag = false;
      world().destroy(&object(), kAfterHitSeconds);
      return;
    }
  }
  // Reached by plain obstacles, by roots without a Character and by a second target after the hit.
  burst(*this, kBurstSeconds);
}

void PoliceBullet::registerComponent() {
  eng::registerComponent<PoliceBullet>("PoliceBullet", [](PoliceBullet&, const eng::FieldReader&) {});
}

// --- FireBullet ---

void FireBullet::onStart() {
  if (const eng::SceneObject* p = Main::characterObject(Main::playerNo)) shootPos = p->position();
  firstFlag = true;
  ++combatCounts().shots[CombatCounts::fireBullet];
}

// Both clocks run from the start: with the defaults of 1 s and 30 s the flame covers about 15 m,
// then lies still for the remaining 29 s or so. Hitting something early shortens the flight but
// not the burning.
void FireBullet::update() {
  const float dt = world().time().deltaTime();
  if (timer > 0.0f) {
    object().setPosition(object().position() + fw * dt * kFlameSpeed);
    timer -= dt;
  }
  if (timer2 > 0.0f) {
    timer2 -= dt;
  } else {
    world().destroy(&object());
  }
}

void FireBullet::onTriggerEnter(eng::Collider& other) {
  const std::string& part = other.object().name();
  eng::SceneObject& root = other.object().root();
  if (among(part, kBulletPasses)) return;
  const bool player = isPlayerRoot(root.name());
  // The player is passed only during the flight; a flame that has come to rest burns the player
  // too.
  if (timer > 0.0f && player) return;
  if (player || isNPCRoot(root.name())) {
    if (Character* v = characterOfRoot(root)) {
      // Someone already frozen is skipped, and since the flag is set just below, a second flame or
      // another body part does not repeat the kill.
      if (v->freeze || v->isMobile) return;
      v->timer3 = 0.0f;
      v->freeze = true;
      v->noBloodkill(object().forward(), kFlamePower, kFlameDelay);
      // The shake routine is started only on an active object; the kill and the voice do not
      // depend on it.
      if (v->object().activeInHierarchy()) v->start(v->shake(), "shake");
      v->killedVoice(v->no);
      // The flight timer is left alone, so the flame goes on and can catch others.
      return;
    }
  }
  // Ends the flight only; `timer2` still decides when the flame goes out.
  timer = 0.0f;
}

void FireBullet::registerComponent() {
  eng::registerComponent<FireBullet>("FireBullet", [](FireBullet&, const eng::FieldReader&) {});
}

// --- Rocket ---

void Rocket::onStart() {
  if (eng::SceneObject* m = world().find("/Main")) main = m->getComponent<Main>();
  firstFlag = true;
  ++combatCounts().shots[CombatCounts::rocket];
}

void Rocket::update() { fly(*this, fw, kRocketSpeed, timer); }

void Rocket::onTriggerEnter(eng::Collider& other) {
  if (!enabled()) return;
  const std::string& part = other.object().name();
  eng::SceneObject& root = other.object().root();
  // The launcher is matched by root name, so touching any part of it does not set the rocket off.
  if (among(part, kWater) || root.name() == "RocketLauncher" || isPlayerRoot(root.name())) return;
  if (firstFlag) {
    const std::string& r = root.name();
    // A bomb or mine on the way goes off (a mine only armed and past its safety time); the
    // rocket flies on.
    if (r == "TimeBomb" || r == "BigTimeBomb") {
      // Bombs and mines are recognised by root name here, and the component must sit on the root
      // itself, unlike the parent search of the player's bullet.
      if (TimeBomb* bomb = root.getComponent<TimeBomb>()) bomb->Explore();
      return;
    }
    if (r == "Mine" || r == "BigMine") {
      if (Mime* mine = root.getComponent<Mime>()) mine->Explore();
      return;
    }
    if (isNPCRoot(r)) firstFlag = false;
  }
  // A character gets no direct hit from the rocket; the harm is left to the blast.
  Explore();
}

// Solid contacts have no list of names to pass: the first one sets the rocket off.
void Rocket::onCollisionEnter(const eng::Collision& c) {
  (void)c;
  if (enabled()) Explore();
}

void Rocket::Explore() {
  if (!enabled()) return;
  // Switched off before the blast, so a trigger and a collision together, or a call coming back
  // out of the blast, cannot set it off twice.
  setEnabled(false);
  explode(world(), main, object().position(), kRocketBlast);
  world().destroy(&object());
}

void Rocket::registerComponent() {
  // As with the other shots, no field is read from the scene data, so the header's defaults stand
  // until the shooter sets its values.
  eng::registerComponent<Rocket>("Rocket", [](Rocket&, const eng::FieldReader&) {});
}

}  // namespace game
