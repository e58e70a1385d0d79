// The damage model: every harm to a person or a zombie passes through one of four entries of the
// victim's record. getDamage2 is the loud one (murder mark, zombie mode, money, reputation);
// getDamage2b the quiet shot from afar; getDamage3 the shots of armed extras and police;
// getDamage the instant death of blasts and heavy objects.
//
// The attacker is looked up by number: a number that names no present record (the armed
// extra's 90, an emptied slot) skips every step on the attacker's side, and the victim's own
// number (the knife and the syringe pass it) gains the victim nothing and sends nobody after it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/character/frame_helpers.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

constexpr float kHitCoolDownS = 0.5f;
constexpr float kBlastCoolDownS = 0.2f;
constexpr float kSpraySeconds = 3.0f;
constexpr int kMoneyAttackerLimit = 71;  // attackers numbered from here gain no money from a kill
const eng::Vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};

constexpr Text kDefeated{"被击败", "被击败"};
constexpr Text kOuch{"痛い", "痛!"};
constexpr Text kCallForHelp{"応援要請", "发送应援请求"};
constexpr Text kRoger{"了解", "了解"};

// Which entry a hit came through; the table of their differences reads off these.
enum class Entry { loud, quiet, armed };

using st = Character::st;

bool contains(std::string_view s, std::string_view word) { return s.find(word) != std::string_view::npos; }

// General float notation: up to seven significant digits, no trailing zeros ("39", "9.75").
std::string general(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

// A survivor's loss as it floats up: "-39hp", "-9.75hp". Written by appending: the prepending
// concatenation trips a false overlap warning of the optimiser.
std::string lossText(float damage) {
  std::string t = "-";
  t += general(damage);
  t += "hp";
  return t;
}

void push(eng::SceneObject* bone, eng::Vec3 impulse) {
  if (!bone) return;
  if (eng::Rigidbody* body = bone->getComponent<eng::Rigidbody>()) body->addForce(impulse, eng::ForceMode::Impulse);
}

void hitSpray(Character& c, eng::Vec3 pos) {
  if (!Main::BloodOk) return;
  if (Main* m = frame::manager(c)) c.playSound(m->se6);
  if (eng::SceneObject* spray = c.world().resources().instantiate("Eff_Blood_1", pos, eng::kIdentity))
    c.world().destroy(spray, kSpraySeconds);
}

void pushBody(Character& c, eng::Vec3 impulse) {
  push(c.playerHipmaster.get(), impulse);
  push(c.playerTorso.get(), impulse);
}

// The three hit entries share their steps; `kind` picks the rows where they differ.
void takeHit(Character& v, Entry kind, int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 fw, float attackpower,
         float damage) {
  if (v.isExit || v.timer3 > 0.0f) return;
  v.timer3 = kHitCoolDownS;
  ++combatCounts().hits[kind == Entry::loud ? CombatCounts::getDamage2 : kind == Entry::quiet ? CombatCounts::getDamage2b : CombatCounts::getDamage3];
  hitSpray(v, pos);
  Main* m = frame::manager(v);
  Character* found = Main::character(no2);
  // The attacker-side steps need a present record other than the victim's own.
  Character* attacker = found && found != &v ? found : nullptr;
  const bool byPlayer = attacker && no2 == v.playerNo;
  Character* player = Main::character(v.playerNo);

  if (v.isDead || v.isRagDoll) {
    if (byPlayer) attacker->emotion += 1.0f;
    pushBody(v, fw * attackpower + eng::kUp * attackpower);
    if (kind != Entry::loud || !byPlayer) return;
    if (v.type < 50) {
      attacker->setNowMurder();
      if (m && m->isZombie) v.clearMurderNo(no2);
    } else {
      v.clearMurderNo(no2);
      attacker->nowMurder = false;
      attacker->nowSwing = false;
    }
    return;
  }

  if (contains(parts, "Head") || contains(parts, "Neck")) {
    damage *= 2.6f;
  } else if (contains(parts, "Torso") || contains(parts, "Hips") || contains(parts, "Spine") ||
             contains(parts, "HipMaster")) {
    damage *= 1.95f;
    attackpower *= 2.0f;
  } else {
    damage *= 1.3f;
  }
  const bool zombieMode = m && m->isZombie;

  if (v.type < 50) {
    v.killedVoice(v.no);
    if (kind == Entry::loud && byPlayer) {
      attacker->setNowMurder();
      if (zombieMode) v.clearMurderNo(no2);
    }
    v.hp -= damage;
    v.emotion -= 30.0f;
    if (kind != Entry::quiet && attacker && attacker->type <= 4)
      v.setReputation(v.no, no2, -std::max(2.0f, damage * 0.25f));
    if (v.hp <= 0.0f) {
      v.pointText(shown(kDefeated), kRed);
      if (kind != Entry::quiet) {
        const int before = v.money;
        if (attacker && no2 < kMoneyAttackerLimit) attacker->money += before / 10;
        v.money = before * 9 / 10;
      }
      v.kill(fw, attackpower, 0.0f);
      if (attacker) attacker->emotion += 10.0f;
      if (v.IsPlayer()) {
        Main::isGameOver = true;
        if (m) m->playBGM(m->se20);
      }
      if (kind != Entry::armed && !zombieMode && byPlayer) ++Main::humanKillerCount;
      return;
    }
    if (v.sleep) {
      v.restoreRagDoll(v.no, true, true);
      v.sleep = false;
    }
    v.pointText(lossText(damage), kRed);
    if (eng::Animator* a = v.anim.get()) a->setTrigger("damage");
    if (attacker) attacker->emotion += 3.0f;
    v.showTalkText(shown(kOuch));
    if (kind == Entry::quiet) {
      if (v.state != st::escape2) {
        v.state = st::escape2;
        v.newGoal();
      }
      return;
    }
    const bool extra = (v.type >= 40 && v.type <= 44) || v.type == 47;
    if (extra && v.state != st::escape2) {
      v.state = st::escape2;
      v.newGoal();
      return;
    }
    if (v.type == 45) {
      if (!attacker) return;
      v.showTalkText(shown(kCallForHelp));
      if (player) {
        const std::string n = std::to_string(v.no);
        player->showMessage(Main::English ? "樱花(#" + n + "):发送应援请求" : "Sakura(#" + n + ")より応援要請");
      }
      const int count = Main::castSize();
      for (int i = 0; i < count; ++i) {
        Character* c = Main::character(i);
        if (!c || c->type != 45 || c->isDead || c->isExit || c->state == st::gotoCapture) continue;
        const bool self = c == &v;
        if (self && kind != Entry::armed) continue;
        c->reportNo = v.no;
        c->murderNo = no2;
        c->state = st::gotoCapture;
        c->goal = nullptr;
        c->goalNo = no2;
        c->newGoal();
        if (!self) c->showTalkText(shown(kRoger));
      }
      return;
    }
    if (v.state == st::escape || !attacker) return;
    v.murderNo = no2;
    v.state = st::escape;
    v.newGoal();
    return;
  }

  if (kind == Entry::loud && byPlayer) {
    v.clearMurderNo(no2);
    attacker->freeze = false;
    attacker->nowMurder = false;
    attacker->nowSwing = false;
    if (m) m->isZombie = true;
  }
  v.hp -= damage;
  v.emotion -= 30.0f;
  if (kind == Entry::loud && attacker && attacker->type <= 4 && m) m->setAllReputation(no2, damage / 60.0f);
  if (v.hp <= 0.0f) {
    if (kind != Entry::armed && byPlayer) {
      ++attacker->zombieKillCount;
      if (m) {
        ++m->env1.zombieKillerCount;
        const int count = attacker->zombieKillCount;
        if (count >= 10) m->SetMissionComplete(7);
        if (count >= 100) m->SetMissionComplete(8);
        if (count >= 200) m->SetMissionComplete(9);
        m->SetMissionComplete(6);
      }
    }
    if (kind != Entry::quiet) {
      const int before = v.money;
      if (attacker) attacker->money += before * 9 / 10;
      v.money = before / 10;
    }
    v.pointText(shown(kDefeated), kRed);
    v.kill(fw, attackpower, 0.0f);
    if (attacker) {
      attacker->emotion += 10.0f;
      if (kind == Entry::armed && !byPlayer)
        if (eng::Animator* a = attacker->anim.get()) a->setTrigger("Joy");
    }
    if (v.IsPlayer()) {
      Main::isGameOver = true;
      if (m) m->playBGM(m->se20);
    }
    return;
  }
  v.pointText(lossText(damage), kRed);
  eng::Animator* a = v.anim.get();
  if (a && !v.isCrouch) a->setTrigger("damage");
  if (attacker) attacker->emotion += 3.0f;
  v.isCrouch = true;
  if (a) {
    a->setBool("ZomCrawl", true);
    a->setBool("ZomWalk", false);
  }
}

}  // namespace

void Character::getDamage2(int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 fw, float attackpower,
                           float damage) {
  noteCall(Call::getDamage2, no, {no2, -1, attackpower, damage, parts});
  takeHit(*this, Entry::loud, no2, parts, pos, fw, attackpower, damage);
}

void Character::getDamage2b(int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 fw, float attackpower,
                            float damage) {
  takeHit(*this, Entry::quiet, no2, parts, pos, fw, attackpower, damage);
}

void Character::getDamage3(int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 fw, int attackpower,
                           float damage) {
  takeHit(*this, Entry::armed, no2, parts, pos, fw, static_cast<float>(attackpower), damage);
}

void Character::getDamage(int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 fw, int attackpower,
                          float damage) {
  (void)no2;
  (void)parts;
  (void)pos;
  (void)damage;
  if (isExit || isDead || isRagDoll || timer3 > 0.0f) return;
  timer3 = kBlastCoolDownS;
  ++combatCounts().hits[CombatCounts::getDamage];
  killedVoice(no);
  hp = 0.0f;
  kill(fw, static_cast<float>(attackpower), 0.0f);
  if (IsPlayer()) {
    Main::isGameOver = true;
    if (Main* m = frame::manager(*this)) m->playBGM(m->se20);
  }
}

eng::Routine Character::damageMotion(std::string parts) {
  freeze = true;
  if (eng::Animator* a = anim.get()) a->setTrigger("damage");
  const int self = no;
  for (;;) {
    co_await eng::nextFrame();
    Character* me = Main::character(self);
    if (!me) co_return;
    const eng::Animator* a = me->anim.get();
    if (!a || !a->currentState().isName("damage")) break;
  }
  Character* me = Main::character(self);
  if (!me) co_return;
  me->splash(parts);
  me->kill(me->object().forward(), 10.0f, 0.5f);
}

}  // namespace game
