// The gun shots: the player's shot by gun, the spent cases, the helicopter's three weapons, the
// police shot at the player and the armed characters' delayed shot. Every shot and case made
// here carries its plain resource name ("Bullet", "cartridge" ...), which the hit tests read;
// the flashes keep theirs.
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/combat/explosives.h"
#include "game/combat/projectiles.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/npc/school_places.h"
#include "game/world/item_records.h"

namespace game {

namespace {

constexpr float kSpread = 0.1f;         // per axis, the aim's scatter and the SMG's start
constexpr float kPelletSpread = 0.2f;   // per axis, each shotgun pellet's start
constexpr int kPellets = 4;
constexpr float kHeliSpread = 0.5f;     // per axis, the helicopter gun's start
constexpr float kHeliDamage = 45.0f;
constexpr float kFlashAhead = 1.0f;
constexpr float kFlashSeconds = 0.6f, kNPCFlashSeconds = 0.5f;
constexpr float kNPCFireDelay = 0.5f;   // frame time from the "Fire" trigger to the shot
constexpr float kCaseSeconds = 6.0f;
constexpr float kCaseSide = 0.05f, kShortCaseBack = 0.15f, kLongCaseBack = 0.5f;
constexpr int kBattleRifle = 107, kPistol = 108, kRocketLauncher = 119;

eng::Vec3 drawOffset(eng::Random& r, float half) {
  const float x = r.range(-half, half);
  const float y = r.range(-half, half);
  const float z = r.range(-half, half);
  return {x, y, z};
}

// A copy of resource `path` at the pose, carrying its plain name; null when the resource is missing.
eng::SceneObject* made(eng::World& w, const char* path, const char* name, eng::Vec3 at, eng::Quat rot) {
  eng::SceneObject* o = w.resources().instantiate(path, at, rot);
  if (o) o->setName(name);
  return o;
}

void bulletAt(eng::World& w, eng::Vec3 at, eng::Quat rot, eng::Vec3 fw, int owner, float damage) {
  if (eng::SceneObject* o = made(w, "Bullet", "Bullet", at, rot)) {
    if (bullet* b = o->getComponent<bullet>()) {
      b->fw = fw;
      b->owner = owner;
      b->damage = damage;
    }
  }
}

template <class Shot>
void shotAt(eng::World& w, const char* path, eng::Vec3 at, eng::Quat rot, eng::Vec3 fw, int owner) {
  if (eng::SceneObject* o = made(w, path, path, at, rot)) {
    if (Shot* s = o->getComponent<Shot>()) {
      s->fw = fw;
      s->owner = owner;
    }
  }
}

void flash(eng::World& w, eng::Vec3 at, float seconds) {
  if (eng::SceneObject* f = w.resources().instantiate("GunFire", at, eng::kIdentity)) w.destroy(f, seconds);
}

eng::Vec3 towards(eng::Vec3 from, eng::Vec3 to) {
  const eng::Vec3 d = to - from;
  const float len = glm::length(d);
  return len > 0.0f ? d / len : eng::kForward;
}

// One bullet of the hand's gun spent; a gun without its ammunition record counts only `reload`.
void spendOne(Character& c) {
  eng::SceneObject* gun = c.holdItem.get();
  if (weapon* w = gun ? gun->getComponent<weapon>() : nullptr) {
    --w->bullets;
  } else {
    static bool told = false;
    if (!told) eng::logWarning("a gun without its ammunition record spends only the loaded count");
    told = true;
  }
  --c.reload;
}

// Logs once that a shot found no muzzle.
void noMuzzle() {
  static bool told = false;
  if (!told) eng::logWarning("a shot without a muzzle (gunFire) is not fired");
  told = true;
}

}  // namespace

void Character::fire() {
  noteCall(Call::fire, no, {isItemHave});
  if (!isAimWeapon() || reload < 1) return;
  eng::SceneObject* muzzle = gunfire.get();
  if (!muzzle) {
    noMuzzle();
    return;
  }
  eng::World& w = world();
  const eng::Vec3 s = drawOffset(w.random(), kSpread);
  const eng::Vec3 from = muzzle->position();
  // Facing the camera the shot goes along the muzzle; otherwise at the aim point. Without a
  // camera the player counts as facing away, without an aim point as facing it.
  const eng::SceneObject* cam = cameraTransform.get();
  const eng::SceneObject* target = gunTarget.get();
  const bool alongMuzzle = !target || (cam && glm::dot(object().forward(), cam->forward()) < 0.0f);
  eng::Vec3 d = muzzle->forward();
  eng::Quat rot = muzzle->rotation();
  if (!alongMuzzle) {
    d = towards(from, target->position());
    const eng::Vec3 look = target->position() + s - from;
    if (glm::length(look) > 0.0f) rot = eng::lookRotation(look);
  }
  const eng::SceneObject* gun = holdItem.get();
  const std::string name = gun ? gun->name() : std::string();
  if (isItemHave == kRocketLauncher) {
    shotAt<Rocket>(w, "Rocket", from, rot, d, no);
  } else if (name == "Shotgun") {
    for (int k = 0; k < kPellets; ++k) {
      bulletAt(w, from + drawOffset(w.random(), kPelletSpread), rot, d, no, 20.0f);
      cartridge(muzzle);
    }
  } else if (name == "SMG") {
    bulletAt(w, from + s, rot, d, no, alongMuzzle ? 16.0f : 13.0f);
    cartridge(muzzle);
  } else if (name == "Pistol") {
    bulletAt(w, from, rot, d, no, 20.0f);
    cartridge(muzzle);
  } else if (name == "Revolver") {
    bulletAt(w, from, rot, d, no, alongMuzzle ? 45.0f : 40.0f);
  } else if (name == "flamegun") {
    shotAt<FireBullet>(w, "FireBullet", from, rot, d, no);
  } else {
    bulletAt(w, from, rot, d, no, 40.0f);
    cartridge(muzzle);
  }
  spendOne(*this);
  flash(w, from + d * kFlashAhead, kFlashSeconds);
}

void Character::cartridge(eng::SceneObject* gun) {
  const eng::SceneObject* item = holdItem.get();
  const std::string name = item ? item->name() : std::string();
  if (!gun || name == "Revolver") return;
  const float back = name == "Pistol" || name == "SMG" ? kShortCaseBack : kLongCaseBack;
  eng::World& w = world();
  const eng::Vec3 at = gun->position() - gun->forward() * back + gun->right() * kCaseSide;
  eng::SceneObject* c = made(w, "cartridge", "cartridge", at, gun->rotation());
  if (!c) return;
  const float r = w.random().range(-0.1f, 0.1f);
  const float q = w.random().range(0.3f, 0.5f);
  if (eng::Rigidbody* body = c->getComponent<eng::Rigidbody>())
    body->addForce((gun->up() + gun->right() + gun->forward() * r) * q, eng::ForceMode::Impulse);
  w.destroy(c, kCaseSeconds);
}

void Character::heliFire() {
  noteCall(Call::heliFire, no, {weaponNo});
  eng::SceneObject* muzzle = gunfire.get();
  if (!muzzle) {
    noMuzzle();
    return;
  }
  eng::World& w = world();
  const eng::Vec3 o = drawOffset(w.random(), kSpread) * (kHeliSpread / kSpread);
  const eng::Vec3 at = muzzle->position();
  const eng::Quat rot = muzzle->rotation();
  // An empty weapon fires nothing: the player's control asks for a shot only with one left.
  if (weaponNo == 1) {
    if (magazine <= 0) return;
    shotAt<Rocket>(w, "Rocket", at, rot, muzzle->forward(), no);
    --magazine;
  } else if (weaponNo == 2) {
    if (magazine <= 0) return;
    if (eng::SceneObject* b = made(w, "TimeBomb", "TimeBomb", at, rot))
      if (TimeBomb* t = b->getComponent<TimeBomb>()) t->trigger = true;
    --magazine;
  } else {
    if (reload <= 0) return;
    bulletAt(w, at + o, rot, muzzle->forward(), no, kHeliDamage);
    --reload;
  }
}

void Character::SakuraFire() {
  eng::SceneObject* muzzle = gunfire.get();
  if (!muzzle) {
    noMuzzle();
    return;
  }
  const Character* player = Main::character(playerNo);
  const eng::SceneObject* torso = player ? player->playerTorso.get() : nullptr;
  if (isDead || isExit || !torso) return;
  if (Main* m = frame::manager(*this)) playSound(m->se2);
  eng::World& w = world();
  const eng::Vec3 from = muzzle->position();
  const eng::Vec3 look = player->object().position() - from;
  const eng::Quat rot = glm::length(look) > 0.0f ? eng::lookRotation(look) : muzzle->rotation();
  shotAt<PoliceBullet>(w, "PoliceBullet", from, rot, towards(from, torso->position()), no);
  flash(w, from, kNPCFlashSeconds);
}

void Character::NPCfire(int no2) {
  const bool armed = (isItemHave == kBattleRifle || isItemHave == kPistol) && reload >= 1;
  if (type != SakuraType && !armed) return;
  NPCfireTarget = no2;
  npc::trigger(*this, "Fire");
  invoke("NPCfire", kNPCFireDelay, [this] { NPCfire(); });
}

void Character::NPCfire() {
  eng::SceneObject* muzzle = gunfire.get();
  if (!muzzle) {
    noMuzzle();
    return;
  }
  const Character* target = Main::character(NPCfireTarget);
  const eng::SceneObject* torso = target ? target->playerTorso.get() : nullptr;
  if (isDead || isExit || !torso) return;
  if (Main* m = frame::manager(*this)) playSound(m->se2);
  eng::World& w = world();
  const eng::Vec3 from = muzzle->position();
  const eng::Vec3 look = target->object().position() - from;
  const eng::Quat rot = glm::length(look) > 0.0f ? eng::lookRotation(look) : muzzle->rotation();
  shotAt<NPCbullet>(w, "NPCBullet", from, rot, towards(from, torso->position()), no);
  if (type != SakuraType) spendOne(*this);
  flash(w, from, kNPCFlashSeconds);
}

}  // namespace game
