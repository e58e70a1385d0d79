// The player's close attacks and what they leave: the knife stab, the syringe injection, the
// gun's shot and the burning (least: both note their call), the death cry, the punch's sound,
// a blood pool, and the removal of a body sold at the shop.
//
// The stab and the injection hold both characters still while they run; however they end,
// both are free again afterwards, so a stopped attack never leaves the player frozen.
#include <string>

#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/world/item_records.h"

namespace game {

namespace {

constexpr float kStabTurn = 3.2f;        // s turning to the victim before the blade goes in
constexpr float kInjectWait = 1.6f;      // s from the prick to the medicine
constexpr float kStabPower = 10.0f, kStabDamage = 60.0f;
constexpr float kPrickPower = 5.0f, kPrickDamage = 5.0f;
constexpr int kScreamDraw = 1000, kFirstScream = 500;  // a whole number below 1000; below 500: se3

// Frees the attacker and the victim however the attack routine ends.
struct FreeBoth {
  int attacker, victim;
  FreeBoth(int a, int v) : attacker(a), victim(v) {}
  FreeBoth(const FreeBoth&) = delete;
  FreeBoth& operator=(const FreeBoth&) = delete;
  ~FreeBoth() {
    for (int n : {attacker, victim})
      if (Character* c = Main::character(n)) c->freeze = false;
  }
};

eng::Vec3 torsoOf(const Character& c) {
  if (const eng::SceneObject* t = c.playerTorso.get()) return t->position();
  return c.object().position();
}

}  // namespace

void Character::fire() { noteCall(Call::fire, no, {isItemHave}); }

eng::Routine Character::KnifeAttack(int no2) {
  const int self = no;
  FreeBoth guard{self, no2};
  for (float left = kStabTurn; left > 0.0f;) {
    Character* me = Main::character(self);
    if (!me || !Main::character(no2)) co_return;
    me->LookAtNow(no2);
    left -= me->world().time().deltaTime();
    co_await eng::nextFrame();
  }
  Character* me = Main::character(self);
  Character* victim = Main::character(no2);
  if (!me || !victim) co_return;
  const eng::Vec3 at = torsoOf(*victim);
  if (Main* m = frame::manager(*me)) m->getBloodFlush(at, &victim->object());
  victim->getDamage2(no2, "Spine", at, me->object().forward(), kStabPower, kStabDamage);
}

eng::Routine Character::SyringeAttack(int no2) {
  const int self = no;
  FreeBoth guard{self, no2};
  eng::SceneObject* held = holdItem.get();
  Syringe* s = held ? held->getComponent<Syringe>() : nullptr;
  Character* victim = Main::character(no2);
  if (!s || s->empty || !victim) co_return;
  s->empty = true;
  const int medicineNo = s->no;
  const std::string medicineName = s->mname;
  victim->getDamage2(no2, "Spine", torsoOf(*victim), object().forward(), kPrickPower, kPrickDamage);
  co_await eng::seconds(kInjectWait);
  Character* me = Main::character(self);
  if (!me || !me->holdItem.get()) co_return;
  Main* m = frame::manager(*me);
  if (eng::Renderer* r = me->holdItem.get()->getComponent<eng::Renderer>(); r && m && !m->syringeMat.empty())
    r->setMaterial(m->syringeMat[0]);
  for (int n : {self, no2})
    if (Character* c = Main::character(n)) c->freeze = false;
  std::string said = Main::English ? "I injected " : "";
  said += medicineName;
  if (!Main::English) said += "注入";
  me->showTalkText(said);
  // What the medicine does to the victim is the medicines' own work; the injection notes it.
  noteCall(Call::SyringeAttack, no2, {self, medicineNo});
}

void Character::killedVoice(int no2) {
  Character* c = Main::character(no2);
  if (!c || c->type > 49) return;
  Main* m = frame::manager(*c);
  if (!m) return;
  if (c->sex == 1) {
    c->playSound(m->se28);
    return;
  }
  const int draw = world().random().range(0, kScreamDraw);
  c->playSound(draw < kFirstScream ? m->se3 : m->se4);
}

void Character::punchSound() {
  if (Main* m = frame::manager(*this)) playSound(m->se27);
}

void Character::SplashBlood(const eng::SceneObject& tr) {
  if (!Main::BloodOk) return;
  world().resources().instantiate("Blood", tr.position(), tr.rotation());
}

void Character::makeDeadbodyToExit(int no2) {
  Character* body = Main::character(no2);
  if (!body || !body->isDead) return;
  if (Character* player = Main::character(playerNo); player && player->isDrag == no2) {
    player->dragDisConnect(no2);
    player->isDrag = -1;
  }
  if (body->type == 50 || body->type == 54) {
    body->stopAll();
    Main* m = frame::manager(*body);
    eng::SceneObject* o = Main::characterObject(no2);
    if (o) body->world().destroy(o);
    if (m) m->clearCharacterSlot(no2);
    return;
  }
  body->isExit = true;
}

}  // namespace game
