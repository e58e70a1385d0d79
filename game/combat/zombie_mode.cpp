// Zombie mode and the way back: the player's alarm when a zombie is near, the restoration of a
// turned zombie to the human it was, and the maid's heart injection that ends in one.
#include <cmath>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/render/particle_system.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/combat/combat_counts.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

using frame::releasable;

using st = Character::st;

constexpr float kAlarmHorizontalM = 20.0f;
constexpr float kAlarmVerticalM = 3.0f;
constexpr int kRestoreMission = 11;
constexpr int kFlights = 4;
constexpr int kFlightFrames = 100;
constexpr float kPatientHoldS = 3.0f;  // divided by the game speed, then one more second

constexpr Text kWhatHappenedHer{"あれ？\n私どうしたの？", "我怎么了?"};
constexpr Text kWhatHappenedHim{"あれ？\n俺どうしたの？", "我怎么了?"};
constexpr Text kInjection{"萌え、\n萌え、\nきゅ～ん！", "好萌呀,心都化了！"};

// The human type a turned zombie goes back to: by its zombie kind, else by its number; -1 for
// the born zombies and for the numbers no human type belongs to.
int humanTypeOf(int type, int no) {
  if (type == 50 || type == 54) return -1;
  if (type == Character::ZombieSakuraType) return Character::SakuraType;
  if (type == Character::ZombieNaokoType) return Character::NaokoType;
  if (no < Main::TeacherStartNo) return 0;
  if (no < Main::TeacherStartNo + Main::classMax) return 1;
  switch (no) {
    case 54: return 2;
    case 55: return 3;
    case 56: return 4;
    // The two crowd characters were created as the crowd's two kinds.
    case 57: return 40;
    case 58: return 41;
    default: return -1;
  }
}

// What the heart injection holds, let go however it ends: the maid's freeze and her heart effect
// while the heart flies, then the restored patient's freeze.
struct InjectionHold {
  int maid, patient;
  eng::Ref<eng::ParticleSystem> heart;
  eng::Vec3 home;  // the heart's local position
  bool maidHeld = true;
  bool patientHeld = false;

  InjectionHold(int m, int p, eng::Ref<eng::ParticleSystem> h, eng::Vec3 home0)
      : maid(m), patient(p), heart(h), home(home0) {}
  InjectionHold(const InjectionHold&) = delete;
  InjectionHold& operator=(const InjectionHold&) = delete;
  ~InjectionHold() {
    releaseMaid();
    releasePatient();
  }
  void releaseMaid() {
    if (!maidHeld) return;
    maidHeld = false;
    if (eng::ParticleSystem* h = heart.get()) {
      h->stop();
      h->object().setLocalPosition(home);
    }
    if (Character* c = releasable(maid)) c->freeze = false;
  }
  void releasePatient() {
    if (!patientHeld) return;
    patientHeld = false;
    if (Character* c = releasable(patient)) c->freeze = false;
  }
};

}  // namespace

void Character::ZombieModeCheck() {
  Main* m = frame::manager(*this);
  if (!m) return;
  m->isZombie = false;
  const eng::Vec3 here = object().position();
  const int count = Main::castSize();
  for (int n = 0; n < count; ++n) {
    if (n == no) continue;
    const Character* z = Main::character(n);
    if (!z || z->isDead || z->type < 50) continue;
    const eng::Vec3 there = z->object().position();
    const float dx = there.x - here.x;
    const float dz = there.z - here.z;
    if (std::fabs(there.y - here.y) < kAlarmVerticalM && dx * dx + dz * dz < kAlarmHorizontalM * kAlarmHorizontalM) {
      m->isZombie = true;
      return;
    }
  }
}

void Character::RestoreZombie(int no2) {
  Character* c = Main::character(no2);
  if (!c || c->type < 50) return;
  const int human = humanTypeOf(c->type, no2);
  if (human < 0) return;
  c->type = human;
  ++combatCounts().restored;
  if (Main* m = frame::manager(*this)) m->SetMissionComplete(kRestoreMission);
  if (Character* player = Main::character(playerNo)) {
    std::string line = "#";
    line += std::to_string(no2 + 1);
    line += " ";
    line += getName(no2);
    line += Main::English ? " 恢复了" : "が人間に戻った";
    player->showMessage(line);
  }
  if (eng::Animator* a = c->anim.get()) {
    for (const char* flag : {"Zombie", "ZomCrawl", "ZomWalk", "ZomEat"}) a->setBool(flag, false);
    a->crossFade("idle", 0.0f);
  }
  c->freeze = true;
  c->showTalkText(shown(c->sex == 1 ? kWhatHappenedHim : kWhatHappenedHer));
  c->StatusNameUpdate();
  if (!c->IsPlayer() || Main::Auto) {
    c->state = st::freetime;
    if (const eng::SceneObject* o = Main::characterObject(no2); o && o->activeInHierarchy()) c->newGoal();
  }
  if (c->IsPlayer())
    if (eng::CharacterController* body = c->cc.get()) body->setEnabled(true);
}

eng::Routine Character::stateHeartAttack2(int no2) {
  const int self = no;
  showTalkText("");
  eng::ParticleSystem* h = heart.get();
  const eng::Vec3 from = h ? h->object().position() : eng::Vec3(0.0f);
  InjectionHold hold{self, no2, heart, h ? h->object().localPosition() : eng::Vec3(0.0f)};
  freeze = true;
  if (h) h->play();
  if (eng::Animator* a = anim.get()) a->setTrigger("HeartInjection");
  showTalkText(shown(kInjection));
  co_await eng::nextFrame();

  for (int flight = 0; flight < kFlights; ++flight) {
    if (flight > 0) showTalkText(shown(kInjection));
    if (eng::ParticleSystem* p = heart.get()) p->object().setPosition(from);
    for (int frameNo = 0; frameNo < kFlightFrames; ++frameNo) {
      const Character* patient = Main::character(no2);
      if (eng::ParticleSystem* p = heart.get(); p && patient && patient->playerHead) {
        eng::SceneObject& o = p->object();
        o.setPosition(eng::lerp(o.position(), patient->playerHead->position(), world().time().deltaTime()));
      }
      co_await eng::nextFrame();
      LookAtNow(no2);
    }
  }

  showTalkText("");
  hold.releaseMaid();
  const Character* patient = Main::character(no2);
  const int before = patient ? patient->type : -1;
  RestoreZombie(no2);
  patient = Main::character(no2);
  hold.patientHeld = patient && patient->type != before;
  co_await eng::seconds(kPatientHoldS / Main::speed4 + 1.0f);
  hold.releasePatient();
}

}  // namespace game
