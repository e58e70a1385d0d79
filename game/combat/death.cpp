// Deaths and the blood painted on the player's view. kill leaves a bloody corpse, noBloodkill one
// without blood: both free what the character held in the school (seat, toilet, vehicle, talk),
// stop its routines and start the death routine, which cries, drops both hands, turns the body
// into a ragdoll, pushes it and, with blood, leaves two pools. A zombie corpse gets the time it
// lies before removal.
#include <cmath>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/texture_painter.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/character/frame_helpers.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

constexpr float kZombieCorpseSeconds = 600.0f;
constexpr float kToiletKeepM = 3.0f;       // dying this close to a held toilet keeps the slot
constexpr float kLoverBehindM = 1.5f;      // where a riding lover is set down behind the vehicle
constexpr float kSpraySeconds = 3.0f;
constexpr int kScreamDraw = 1000, kFirstScream = 500;  // a whole number below 1000; below 500: se3
constexpr float kPaintEveryS = 0.3f;
constexpr float kPaintAheadM = 1.5f, kPaintUpM = 0.1f, kPaintScatterM = 0.2f;

constexpr Text kDyingCry{"あああああああ\nああああああああ", "Ahhhhhhhh!"};
constexpr Text kBurningCry{"ああああああ\nあああああああああ", "Ahhhhhhhh!"};
constexpr Text kLoverCry{"うわーー!", "哦!\n不!!!"};

enum class Death { blood, noBlood };

void freeToilet(int& holder, const eng::Ref<eng::SceneObject>& pos, const Character& c) {
  if (holder != c.no) return;
  if (c.state == Character::st::actToilet) return;
  if (const eng::SceneObject* t = pos.get(); t && glm::length(c.object().position() - t->position()) < kToiletKeepM)
    return;
  holder = -1;
}

// The lover riding with the player is set down behind the vehicle, cries out and faces the player.
void setDownLover(Character& player, eng::SceneObject& vehicle, Death how) {
  Character* l = Main::character(player.lover);
  if (!l || !l->object().parent()) return;
  if (how == Death::noBlood && (l->isDead || l->type >= 50)) return;
  l->object().setParent(nullptr);
  l->object().setPosition(vehicle.position() - vehicle.forward() * kLoverBehindM);
  if (eng::Animator* a = l->anim.get()) a->setBool("SitDown", false);
  l->freeze = false;
  if (how == Death::blood) l->wait = false;
  l->showTalkText(shown(kLoverCry));
  eng::Vec3 toPlayer = player.object().position() - l->object().position();
  toPlayer.y = 0.0f;
  if (glm::length(toPlayer) > 1e-4f)
    l->object().setRotation(eng::angleAxis(glm::degrees(std::atan2(toPlayer.x, toPlayer.z)), eng::kUp));
}

void die(Character& c, eng::Vec3 fw, float attackpower, float delay, Death how) {
  for (size_t i = 0; i < Main::FreeSeats.size(); ++i) {
    if (Main::FreeSeats[i] != c.no) continue;
    Main::FreeSeats[i] = -1;
    Main::sittingSeat[i] = -1;
  }
  freeToilet(Main::Toilet01, Main::Toilet01Pos, c);
  freeToilet(Main::Toilet02, Main::Toilet02Pos, c);
  if (c.IsPlayer()) {
    if (how == Death::blood) {
      if (c.isSki) {
        c.isSki = false;
        c.skiRb = nullptr;
      }
      if (Character* s = Main::character(c.isStraddle)) {
        s->object().setParent(nullptr);
        s->wait = false;
        if (eng::Animator* a = s->anim.get()) a->setBool("SitDown", false);
      }
      c.isStraddle = -1;
    }
    if (eng::SceneObject* vehicle = c.Mobile.get(); vehicle && c.isMobile) {
      c.object().setParent(nullptr);
      c.object().setPosition(vehicle->position());
      c.isMobile = false;
      if (how == Death::blood) c.mobileNo = -1;
      if (c.lover >= 0) setDownLover(c, *vehicle, how);
    }
  }
  if (c.isCommunicate) c.stopTaklingEachOther();
  if (eng::ParticleSystem* h = c.heart.get(); h && h->isPlaying()) h->stop();
  c.isHeartMoving = false;
  c.stopAll();
  if (how == Death::blood) {
    c.start(c.stateBlood(fw, attackpower, delay), "stateBlood");
  } else {
    c.start(c.stateNoBlood(fw, attackpower, delay), "stateNoBlood");
  }
  c.isDead = true;
}

void pushBone(eng::SceneObject* bone, eng::Vec3 impulse) {
  if (!bone) return;
  if (eng::Rigidbody* body = bone->getComponent<eng::Rigidbody>()) body->addForce(impulse, eng::ForceMode::Impulse);
}

// Step 3 of both death routines: the goals forgotten, both hands dropped (a carried bomb or mine
// falls armed), collider, animator and c.agent off, and the body a ragdoll.
// The push of a falling body: forward by the blow's power and up by half of it, on the hips and
// the torso.
void pushBody(Character& c, eng::Vec3 fw, float attackpower) {
  const eng::Vec3 impulse = fw * attackpower + eng::kUp * (attackpower * 0.5f);
  pushBone(c.playerHipmaster.get(), impulse);
  pushBone(c.playerTorso.get(), impulse);
}

// The dying character's last words and tears.
void cryOut(Character& c, const Text& words) {
  c.showTalkText(shown(words));
  c.start(c.EmotionMarkMoving("Namida", -1), "EmotionMarkMoving");
}

void fallLimp(Character& c, bool clearBalloon) {
  if (clearBalloon) c.showTalkText("");
  c.goal = nullptr;
  c.isGoal = true;
  c.goalNo = -1;
  c.deadNo = -1;
  c.murderNo = -1;
  c.ItemDrop();
  c.ItemDrop2();
  if (eng::CharacterController* controller = c.cc.get(); controller && controller->enabled())
    controller->setEnabled(false);
  if (eng::Animator* a = c.anim.get(); a && a->enabled()) a->setEnabled(false);
  if (eng::NavMeshAgent* a = c.agent.get(); a && a->enabled()) {
    a->setUpdatePosition(false);
    a->setUpdateRotation(false);
    a->setEnabled(false);
  }
  c.restoreRagDoll(c.no, false, false);
}

}  // namespace

void Character::kill(eng::Vec3 fw, float attackpower, float delay) {
  if (isDead) return;
  ++combatCounts().deaths[CombatCounts::kill];
  die(*this, fw, attackpower, delay, Death::blood);
  if (type == 50 || type == 54) ztimer = kZombieCorpseSeconds;
}

void Character::noBloodkill(eng::Vec3 fw, float attackpower, float delay) {
  if (isDead) return;
  ++combatCounts().deaths[CombatCounts::noBloodkill];
  die(*this, fw, attackpower, delay, Death::noBlood);
  if (IsPlayer()) {
    Main::isGameOver = true;
    Main* m = main ? main.get() : Main::current();
    if (m) m->playBGM(m->se20);
  }
  if (type == 50) ztimer = kZombieCorpseSeconds;
}

// The 0.1 s and 1 s steps are frame time; only the waits before the pools follow the game speed.
eng::Routine Character::stateBlood(eng::Vec3 fw, float attackpower, float delay) {
  const int self = no;
  const bool silent = type == 50 || type == 54;
  emotion -= 100.0f;
  co_await eng::seconds(delay * 0.25f);
  Character* me = Main::character(self);
  if (!me) co_return;
  if (!silent) cryOut(*me, kDyingCry);
  co_await eng::seconds(delay);
  if (!(me = Main::character(self))) co_return;
  fallLimp(*me, !silent);
  co_await eng::seconds(0.1f);
  if (!(me = Main::character(self))) co_return;
  pushBody(*me, fw, attackpower);
  co_await eng::seconds(1.0f);
  if (!Main::BloodOk) co_return;
  for (int pool = 0; pool < 2; ++pool) {
    co_await eng::seconds(1.0f / Main::speed4 + 1.0f);
    if (!(me = Main::character(self))) co_return;
    const eng::SceneObject* hips = me->playerHipmaster.get();
    const eng::Vec3 at = hips ? hips->position() : me->object().position();
    me->world().resources().instantiate("Blood", at, me->object().rotation());
  }
}

eng::Routine Character::stateNoBlood(eng::Vec3 fw, float attackpower, float delay) {
  const int self = no;
  const bool silent = type == 50;
  emotion -= 100.0f;
  co_await eng::seconds(delay * 0.25f);
  Character* me = Main::character(self);
  if (!me) co_return;
  if (!silent) cryOut(*me, kBurningCry);
  co_await eng::seconds(delay);
  if (!(me = Main::character(self))) co_return;
  fallLimp(*me, !silent);
  co_await eng::seconds(0.1f);
  if (!(me = Main::character(self))) co_return;
  pushBody(*me, fw, attackpower);
  co_await eng::seconds(1.0f);
}

void Character::killedVoice(Character& ch) {
  if (ch.type >= 50) return;
  Main* m = frame::manager(ch);
  if (!m) return;
  if (ch.sex == 1) {
    ch.playSound(m->se28);
    return;
  }
  const int draw = world().random().range(0, kScreamDraw);
  ch.playSound(draw < kFirstScream ? m->se3 : m->se4);
}

void Character::splash(std::string_view parts) {
  if (!Main::BloodOk) return;
  eng::SceneObject* at = nullptr;
  for (eng::SceneObject* child : object().children())
    if (child->name().find(parts) != std::string::npos && (at = child)) break;
  if (!at) at = FindDeep(&object(), parts);
  if (!at) return;
  if (eng::SceneObject* spray = world().resources().instantiate("Eff_Blood_1", at->position(), object().rotation()))
    world().destroy(spray, kSpraySeconds);
}

void Main::getBloodFlush(eng::Vec3 pos, eng::SceneObject* body) {
  (void)pos;
  const Character* victim = body ? body->getComponent<Character>() : nullptr;
  noteCall(Call::getBloodFlush, victim ? victim->no : -1);
  if (!BloodOk || !env1.BloodOK2 || paintTimer > 0.0f) return;
  Character* player = character(playerNo);
  if (!player) return;
  paintTimer = kPaintEveryS;
  eng::SceneObject& model = player->object();
  // The balloon is off while the decal is projected, so none of the paint lands on it.
  eng::SceneObject* balloon = player->Baloon.get();
  if (balloon) balloon->setActive(false);
  const eng::SceneObject* torso = player->playerTorso.get();
  eng::Random& r = world().random();
  const float dx = r.range(-kPaintScatterM, kPaintScatterM);
  const float dy = r.range(-kPaintScatterM, kPaintScatterM);
  const float dz = r.range(-kPaintScatterM, kPaintScatterM);
  const eng::Vec3 spot = (torso ? torso->position() : model.position()) + model.forward() * kPaintAheadM +
                         eng::kUp * kPaintUpM + eng::Vec3(dx, dy, dz);
  const eng::Quat rotation = eng::euler(-model.eulerAngles());
  world().service<eng::TexturePainter>().paint(model, spot, rotation, Decal);
  if (balloon) balloon->setActive(true);
}

}  // namespace game
