// The player's close attacks and what they leave: the knife stab, the syringe injection and its
// six medicines, the revival of the dead, the death cry, the punch's sound, a blood pool, and the
// removal of a body sold at the shop.
//
// The stab and the injection hold both characters still while they run, and some medicines their
// patient afterwards; however a routine ends (done, stopped, its host destroyed) what it holds
// is let go, so a stopped attack never leaves anybody frozen.
#include <string>
#include <utility>

#include "engine/animation/animator.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/combat/combat_counts.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/core/state_codes.h"
#include "game/core/text.h"
#include "game/world/item_records.h"

namespace game {

namespace {

using frame::releasable;

constexpr float kStabTurn = 3.2f;        // s turning to the victim before the blade goes in
constexpr float kInjectWait = 1.6f;      // s from the prick to the medicine
constexpr float kStabPower = 10.0f, kStabDamage = 60.0f;
constexpr float kPrickPower = 5.0f, kPrickDamage = 5.0f;
constexpr float kMedicineWait = 5.0f;  // s from the needle out to the medicine, and its later steps
constexpr float kPoisonDamage = 200.0f;
constexpr float kDiureticUrine = 50.0f;
constexpr float kSleepTime = 180.0f;   // s a sleeper lies
constexpr Text kRevived{"生き返った", "活过来了"};
constexpr int kScreamDraw = 1000, kFirstScream = 500;  // a whole number below 1000; below 500: se3

void unfreeze(int n) {
  if (Character* c = releasable(n)) c->freeze = false;
}

// Releases what an attack holds however its routine ends (done, stopped, or its host gone):
// the freezes of the attacker and the victim until the blade or the needle is out, then the
// victim's stillness ("wait" and the "APPREHENDED" pose) or its freeze while a medicine works.
struct AttackHold {
  int attacker, victim;
  bool both = true;          // attacker's and victim's freeze
  bool apprehended = false;  // victim's wait and pose
  bool patient = false;      // victim's freeze

  AttackHold(int a, int v) : attacker(a), victim(v) {}
  AttackHold(const AttackHold&) = delete;
  AttackHold& operator=(const AttackHold&) = delete;
  ~AttackHold() {
    releaseBoth();
    releaseApprehended();
    releasePatient();
  }

  void releaseBoth() {
    if (!std::exchange(both, false)) return;
    unfreeze(attacker);
    unfreeze(victim);
  }
  void holdApprehended() {
    apprehended = true;
    if (Character* v = releasable(victim)) setApprehended(*v, true);
  }
  void releaseApprehended() {
    if (!std::exchange(apprehended, false)) return;
    if (Character* v = releasable(victim)) setApprehended(*v, false);
  }
  void releasePatient() {
    if (std::exchange(patient, false)) unfreeze(victim);
  }

  static void setApprehended(Character& v, bool on) {
    v.wait = on;
    if (eng::Animator* a = v.anim.get()) a->setBool("APPREHENDED", on);
  }
};

eng::Vec3 torsoOf(const Character& c) {
  if (const eng::SceneObject* t = c.playerTorso.get()) return t->position();
  return c.object().position();
}

// The sleep medicine's effect: the victim drops where it stands, a ragdoll for its sleep.
void fallAsleep(Character& victim) {
  victim.sleep = true;
  if (eng::NavMeshAgent* a = victim.agent.get()) {
    a->setUpdatePosition(false);
    a->setUpdateRotation(false);
  }
  frame::switchOff(victim.agent.get());
  frame::switchTo(victim.cc.get(), false);
  frame::switchOff(victim.anim.get());
  victim.restoreRagDoll(victim.no, false, false);
  // The sleeper's fall from where it lies is measured from its own height, and only its own.
  if (Character* player = Main::character(victim.playerNo)) {
    player->dropPositionY = victim.object().position().y;
    player->dropPositionOwner = victim.no;
  }
  victim.showTalkText("ZZzzz");
  victim.sleepTimer = kSleepTime;
  victim.murderNo = -1;
}

}  // namespace

eng::Routine Character::KnifeAttack(int no2) {
  const int self = no;
  AttackHold hold{self, no2};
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
  // The victim stands as its own attacker: a stab pays no money and counts no kill.
  victim->getDamage2(no2, "Spine", at, me->object().forward(), kStabPower, kStabDamage);
}

eng::Routine Character::SyringeAttack(int no2) {
  const int self = no;
  AttackHold hold{self, no2};
  eng::SceneObject* held = holdItem.get();
  Syringe* s = held ? held->getComponent<Syringe>() : nullptr;
  Character* victim = Main::character(no2);
  if (!s || s->empty || !victim) co_return;
  s->empty = true;
  const int medicineNo = s->no;
  const bool sleeping = s->IsNo2();
  const std::string medicineName = s->mname;
  victim->getDamage2(no2, "Spine", torsoOf(*victim), object().forward(), kPrickPower, kPrickDamage);
  co_await eng::seconds(kInjectWait);
  Character* me = Main::character(self);
  if (!me || !me->holdItem.get()) co_return;
  Main* m = frame::manager(*me);
  if (eng::Renderer* r = me->holdItem.get()->getComponent<eng::Renderer>(); r && m && !m->syringeMat.empty())
    r->setMaterial(m->syringeMat[0]);
  hold.releaseBoth();
  std::string said = Main::English ? "I injected " : "";
  said += medicineName;
  if (!Main::English) said += "注入";
  me->showTalkText(said);
  noteCall(Call::SyringeAttack, no2, {self, medicineNo});

  victim = Main::character(no2);
  if (!victim) co_return;
  const bool alive = !victim->isDead;
  const int kind = victim->type;
  using namespace medicine;
  // Each medicine takes its condition from the moment the needle comes out.
  if (medicineNo == revival) {
    if (alive) co_return;
  } else if (medicineNo == poison) {
    if (!alive) co_return;
  } else if (sleeping) {
    if (!alive || victim->sleep) co_return;
  } else if (medicineNo == antiZombie) {
    if (!alive || kind < 51 || kind == 54) co_return;
  } else if (medicineNo == diuretic) {
    if (!alive || kind > 39) co_return;
  } else if (medicineNo == zombieDrug) {
    if (!alive || kind >= 50) co_return;
  } else {
    co_return;
  }
  co_await eng::seconds(kMedicineWait);
  me = Main::character(self);
  victim = Main::character(no2);
  if (!me || !victim) co_return;

  if (medicineNo == revival) {
    // The victim hosts its own revival: the attacker may go while it runs.
    Character& host = victim->object().activeInHierarchy() ? *victim : *me;
    host.start(me->Heal(no2), "Heal");
  } else if (medicineNo == poison) {
    hold.holdApprehended();
    co_await eng::seconds(kMedicineWait);
    me = Main::character(self);
    victim = Main::character(no2);
    if (!victim) co_return;
    const eng::Vec3 fw = me ? me->object().forward() : victim->object().forward();
    victim->getDamage2(no2, "Spine", torsoOf(*victim), fw, 0.0f, kPoisonDamage);
    hold.releaseApprehended();
  } else if (sleeping) {
    fallAsleep(*victim);
  } else if (medicineNo == antiZombie) {
    hold.patient = true;
    me->RestoreZombie(no2);
    co_await eng::seconds(kMedicineWait);
    hold.releasePatient();
    if (Character* v = Main::character(no2)) v->murderNo = -1;
  } else if (medicineNo == diuretic) {
    victim->urine += kDiureticUrine;
  } else if (medicineNo == zombieDrug) {
    hold.holdApprehended();
    co_await eng::seconds(kMedicineWait);
    hold.releaseApprehended();
    victim = Main::character(no2);
    if (!victim) co_return;
    victim->murderNo = -1;
    victim->makeZombie(no2);
  }
}

eng::Routine Character::Heal(int no2) {
  Character* c = Main::character(no2);
  if (!c || !c->isDead) co_return;
  if (c->type < 50) c->showTalkText(shown(kRevived));
  if (c->type != SakuraType && c->type != NaokoType && c->type != 50 && c->type != 54)
    if (Main* m = frame::manager(*c)) m->setupHair(no2, c->hairNo, c->rev, c->hairColor, c->eyeColor, c->megane, c->cosNo);
  c->o2 = 100.0f;
  c->hp = c->hpMax;
  c->isDead = false;
  ++combatCounts().revivals;
  // The death switched the controller off; the living walk with it again.
  if (eng::CharacterController* body = c->cc.get()) body->setEnabled(true);
  Character* player = Main::character(playerNo);
  if (!player || player->isDrag != no2) {
    c->isExit = false;
    c->targetedTeacher = -1;
    c->restoreRagDoll(no2, true, true);
    c->murderNo = -1;
    c->state = c->type == 54 ? st::zombie2 : c->type == 50 ? st::zombie : st::freetime;
    // This routine may run on the revived character itself: nothing follows the restart.
    c->stopAll();
    c->newGoal();
    co_return;
  }
  c->state = st::freetime;
  if (!c->object().activeInHierarchy()) {
    co_await eng::nextFrame();
    c = Main::character(no2);
    player = Main::character(playerNo);
    if (!c || !player) co_return;
  } else {
    c->newGoal();
  }
  player->isDrag2 = no2;
  player->isDrag = -1;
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
  // Whatever way the body leaves, the toilet it may still hold is free again.
  if (Main::Toilet01 == no2) Main::Toilet01 = -1;
  if (Main::Toilet02 == no2) Main::Toilet02 = -1;
  ++combatCounts().burials;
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
