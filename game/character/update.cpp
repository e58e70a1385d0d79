// The per-frame update of every character: one fixed order of 36 steps, each a call below. A
// step that answers true ends the character's frame. The gates, timers, think tick, branch by
// kind and the fast tick live here; needs, drowning and the errands they start in needs.cpp;
// perception and reactions in reactions.cpp; the held-still step and walking in movement.cpp.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/navigation/nav_agent.h"
#include "engine/render/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/animator_params.h"
#include "game/character/frame_helpers.h"
#include "game/character/model_lookup.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"

namespace game {

using frame::countDown;
using frame::manager;
using frame::switchOff;
using frame::switchTo;

namespace {

bool boostRuns(const Main* m) { return m && m->env1.greenTimer > 0.0f; }

// Think pace by camera distance, seconds.
float thinkPace(float distCamera) {
  if (distCamera < 4.0f) return 0.1f;
  if (distCamera < 6.0f) return 0.2f;
  if (distCamera < 10.0f) return 0.5f;
  if (distCamera < 15.0f) return 1.3f;
  if (distCamera < 20.0f) return 2.0f;
  return 5.0f;
}

// Club departure: the state of each club and the costume a boy and a girl must wear (-1 any).
struct ClubRow {
  int state;
  int boyCos;
  int girlCos;
};
constexpr ClubRow kClubRows[] = {
    {Character::st::toTennisClub, 0, 5},   {Character::st::toSwimmingClub, 1, 3},
    {Character::st::toGameClub, -1, -1},   {Character::st::toKarateClub, 0, 11},
    {Character::st::toBaskeClub, 0, 11},
};

constexpr Text kSleptWell{"よく寝た", "我睡了个好觉"};

constexpr float kDressFrom = clockTime(7, 0), kDressUntil = clockTime(8, 0);
constexpr float kClubsFrom = clockTime(14, 30), kClubsUntil = clockTime(18, 0);
constexpr float kHomeEvening = clockTime(18, 0), kHomeNight = clockTime(6, 0);
constexpr float kCorpseHiddenBeyond = 20.0f;  // m from the camera

}  // namespace

void Character::update() {
  fastTick = false;
  if (retryModelBinding()) return;
  if (findAnimator()) return;
  if (stopsForTitleMenu()) return;
  if (stopsForPause()) return;
  if (stopsWhileLoading()) return;
  if (deadPlayerGameOver()) return;
  if (putAwayExited()) return;
  if (retryHairAndGlasses()) return;
  if (countFastTimers()) return;
  if (lieDead()) return;
  if (countTalkTimers()) return;
  if (cacheAndMeasureCamera()) return;
  if (think()) return;
  if (countTimersAndMurderFlags()) return;
  if (needsAndOxygen()) return;
  if (wakeFromSleep()) return;
  if (heldStill()) return;
  if (branchByKind()) return;
  if (witnessMurder()) return;
  if (dodgeNearMiss()) return;
  if (placeBalloon()) return;
  if (beginFastTick()) return;
  if (witnessGameOver()) return;
  if (rearmFastTick()) return;
  if (spotZombie()) return;
  if (discoverBody()) return;
  if (answerBladder()) return;
  if (startChat()) return;
  if (mutter()) return;
  if (satisfyHunger()) return;
  if (holdTalkPose()) return;
  if (prepareWalk()) return;
  if (chaseLastMetres()) return;
  if (replan()) return;
  if (arrive()) return;
  followCorners();
}

bool Character::retryModelBinding() {
  // A model whose hip bone is still missing (just spawned, or its old body destroyed by a swap)
  // is bound again, switched on only when it may move.
  if (!playerHipmaster) setupNPC(no, !freeze && !sleep && !isDead);
  return false;
}

bool Character::findAnimator() {
  if (!anim && mecanim) anim = mecanim->getComponent<eng::Animator>();
  if (!anim && (no == 2 || animatorOnRoot(type))) anim = object().getComponent<eng::Animator>();
  return false;
}

bool Character::stopsForTitleMenu() {
  if (!Main::isTopMenu) return false;
  if (no == playerNo) {
    BaloonUpdate();
    return true;
  }
  return type > 49;
}

bool Character::stopsForPause() {
  if (!Main::pause) return false;
  if (eng::Animator* a = anim.get()) a->setFloat(kAnimSpeed, 0.0f);
  return true;
}

bool Character::stopsWhileLoading() {
  const Main* m = manager(*this);
  return !m || !m->loadComplete;
}

bool Character::deadPlayerGameOver() {
  if (!IsPlayer() || !isDead) return false;
  BaloonUpdate();
  GameOver2();
  return true;
}

bool Character::putAwayExited() {
  if (!isExit) return false;
  setupNPC2(no, false);
  // What was carried goes home with the character: hidden and kept (never destroyed), so the
  // bag that myBag still names is there for the next morning.
  if (eng::SceneObject* item = holdItem.get()) {
    item->setActive(false);
    isItemHave = -1;
    holdItem.reset();
  }
  if (eng::SceneObject* item = holdItem2.get()) {
    item->setActive(false);
    isItemHave2 = -1;
    holdItem2.reset();
  }
  if (eng::Rigidbody* body = rb.get(); body && !body->isKinematic()) restoreRagDoll(no, true, true);
  switchOff(anim.get());
  switchOff(agent.get());
  switchOff(skinRender.get());
  switchOff(myHair.get());
  switchOff(myHair2.get());
  switchOff(myMegane.get());
  switchOff(armBand.get());
  if (eng::SceneObject* b = Baloon.get(); b && b->activeSelf()) b->setActive(false);
  if (eng::SceneObject* k = kasa.get()) {
    world().destroy(k);
    kasa.reset();
  }
  return true;
}

bool Character::retryHairAndGlasses() {
  if (sex == 0 && type <= 44 && !myHair && !myHair2) myHairMeganeSetup();
  return false;
}

bool Character::countFastTimers() {
  const float dt = world().time().deltaTime();
  countDown(timerFast, dt);
  countDown(timer3, dt);
  countDown(pointTimer, dt);
  return false;
}

bool Character::lieDead() {
  if (!isDead) return false;
  // Love ends.
  if (lover >= 0) {
    if (Character* partner = Main::character(lover); partner && partner->lover == no) partner->lover = -1;
    lover = -1;
  }
  if (type == 50 || type == 54) {
    countDown(ztimer, world().time().deltaTime());
    if (ztimer < 0.0f) {
      removeZombieCorpse();
      return true;
    }
  }
  switchOff(anim.get());
  switchOff(agent.get());
  if (eng::SceneObject* k = kasa.get()) {
    world().destroy(k);
    kasa.reset();
  }
  // A body's distance is measured on: one killed near the camera is hidden once the camera has
  // gone far off and no longer sees it.
  measureCameraDistance();
  const bool shown = isRendere || distCamera <= kCorpseHiddenBeyond;
  switchTo(skinRender.get(), shown);
  switchTo(myHair.get(), shown);
  switchTo(myHair2.get(), shown);
  switchTo(myMegane.get(), shown);
  if (eng::SceneObject* b = Baloon.get(); b && b->activeSelf() != shown) b->setActive(shown);
  if (!shown) switchOff(armBand.get());
  else if (isArmBand) switchTo(armBand.get(), true);
  return true;
}

void Character::removeZombieCorpse() {
  Character* player = Main::character(playerNo);
  if (player && player->isDrag == no) {
    player->dragDisConnect(no);
    player->isDrag = -1;
  }
  // Nobody may keep pointing at a number whose slot is about to be emptied.
  for (int i = 0; i < Main::castSize(); ++i) {
    Character* c = Main::character(i);
    if (!c || c == this) continue;
    if (c->lookTarget == no) c->lookTarget = -1;
    if (c->lookableNearestNo == no) c->lookableNearestNo = -1;
    if (c->targetNo == no) c->targetNo = -1;
    if (c->goalNo == no) c->goalNo = -1;
  }
  if (player) {
    if (player->isStraddle == no) player->isStraddle = -1;
    if (player->isDrag2 == no) player->isDrag2 = -1;
  }
  stopAll();
  world().destroy(&object());
  Main::clearCharacterSlot(no);
}

bool Character::countTalkTimers() {
  const float dt = world().time().deltaTime();
  // Cleared only in the frame the timer passes through [0, dt], so a later line set by a
  // routine is not wiped by a timer that has long run out.
  if (ballonTalkTimer >= 0.0f && ballonTalkTimer <= dt) showTalkText("");
  countDown(ballonTalkTimer, dt);
  if (talkTimer >= 0.0f) talkTimer -= dt;
  else stopTaklingEachOther();
  countDown(kissTimer, boostRuns(manager(*this)) ? dt * 2.0f : dt);
  if (IsPlayer() && gameMessage) {
    countDown(mesTimer, dt);
    if (mesTimer < 0.0f) showMessage("");
  }
  return false;
}

bool Character::cacheAndMeasureCamera() {
  CacheUpdate();
  measureCameraDistance();
  return false;
}

void Character::measureCameraDistance() {
  if (!cameraTransform) {
    if (eng::Camera* cam = eng::Camera::main(world())) {
      mainCamera = cam;
      cameraTransform = &cam->object();
    }
  }
  if (eng::SceneObject* cam = cameraTransform.get()) distCamera = glm::distance(cam->position(), object().position());
}

bool Character::think() {
  if ((IsPlayer() && !Main::Auto) || freeze || sleep || isDead) return false;
  switchOff(agent.get());
  if (timer5 >= 0.0f) {
    timer5 -= world().time().deltaTime();
    return false;
  }
  Main* m = manager(*this);
  const float clock = m ? m->datetime : 0.0f;

  // Break-up.
  if (lover >= 0 && lover < static_cast<int>(reputation.size()) && reputation[static_cast<size_t>(lover)] <= 0.0f) {
    if (Character* partner = Main::character(lover); partner && partner->lover == no) partner->lover = -1;
    lover = -1;
  }

  // Dressing for school.
  if (no != 2 && type == 0 && (state == st::freetime || state == st::gotoGate) && clock >= kDressFrom &&
      clock < kDressUntil && m) {
    if (sex == 0 && cosNo >= 2 && cosNo <= 7) {
      setSchoolUniform();
      m->setupHair(no, hairNo, rev, hairColor, eyeColor, megane, cosNo);
    } else if (sex == 1 && cosNo != 0) {
      cosNo = 0;
      m->setupHair(no, hairNo, rev, hairColor, eyeColor, megane, 0);
    }
  }

  stateCheckUpdate();

  // Club departure.
  if (type == 0 && clubNo >= 1 && clubNo <= 5 && state == st::freetime && clock >= kClubsFrom && clock < kClubsUntil) {
    const ClubRow& row = kClubRows[clubNo - 1];
    const int wanted = sex == 1 ? row.boyCos : sex == 0 ? row.girlCos : -2;
    if (wanted == -1 || wanted == cosNo) {
      state = row.state;
      newGoal();
    }
  }

  // Going home.
  if (state == st::freetime && ((clock >= kHomeEvening && type <= 4) || clock < kHomeNight)) {
    state = shoes == 1 ? st::gotoGate2 : st::home;
    newGoal();
  }

  timer5 = thinkPace(distCamera);

  // The agent is on from a think tick until the next frame switches it off again.
  eng::NavMeshAgent* a = agent.get();
  const eng::Rigidbody* body = rb.get();
  if (!isSakamichi && a && !a->enabled() && body && body->isKinematic() && !_stateInfo.isName("SitDown") && !isGoal &&
      (type == SakuraType || type == NaokoType || isRendere)) {
    a->setUpdatePosition(true);
    a->setUpdateRotation(true);
    a->setEnabled(true);
  }
  return false;
}

bool Character::countTimersAndMurderFlags() {
  const float dt = world().time().deltaTime();
  countDown(timer, dt);
  countDown(timer2, boostRuns(manager(*this)) ? dt * 2.0f : dt);
  if (timer2 <= 0.0f) lastCommunicateNo = -1;
  countDown(timer4, dt);
  if (timer4 < 0.0f) nowMurder = false;
  return false;
}

bool Character::wakeFromSleep() {
  if (!sleep) return false;
  if (sleepTimer > 0.0f) sleepTimer -= world().time().deltaTime();
  if (sleepTimer <= 0.0f && !isDead && !isExit) {
    restoreRagDoll(no, true, true);
    sleep = false;
    showTalkText(shown(kSleptWell));
    return true;
  }
  return false;
}

bool Character::branchByKind() {
  if (hungry > 70.0f || power < 20.0f || urine > 79.0f) emotion -= 0.05f * world().time().deltaTime();
  eng::Animator* a = anim.get();
  if (!a) return true;
  if (type == 40 || type == 41) {
    Mob();
    return true;
  }
  if (type >= 50 && !(IsPlayer() && !Main::Auto)) {
    Zombie();
    return true;
  }
  a->setBool(kAnimZombie, false);
  if (IsPlayer()) {
    if (wait) {
      ax = ay = 0.0f;
      if (a->enabled()) a->setFloat(kAnimSpeed, 0.0f);
      return true;
    }
    Player();
    if (!Main::Auto || setupWindow) return true;
  }
  if (!IsPlayer() && skinRender) LOD();
  return false;
}

bool Character::placeBalloon() {
  BaloonUpdate();
  return false;
}

bool Character::beginFastTick() {
  // Forgetting dead or turned murderers does not depend on who asks: it runs once per frame
  // for the whole cast, from the first character that gets this far, not once per tick each.
  if (Main* m = manager(*this)) {
    const uint64_t frameNo = world().time().frameCount();
    if (m->murderMemoryFrame != frameNo) {
      m->murderMemoryFrame = frameNo;
      updateMurderNo();
    }
  }

  fastTick = timerFast <= 0.0f;
  if (!fastTick) return false;
  Main* m = manager(*this);

  // Animator recovery.
  if (!anim && mecanim && !isDead && !isExit && !sleep) {
    const std::string& body = mecanim->name();
    if (body == "f02_h_noRag" || body == "m01_h_noRag" || body == "ZomOyaji_noRag") {
      anim = mecanim->getComponent<eng::Animator>();
      if (eng::Animator* a = anim.get()) a->setBool("Zombie", type > 49);
    }
  }

  umbrellaUpdate();
  setupNPC2(no, false);

  // Missions for kills nobody saw.
  if (m) {
    const int kills = Main::humanKillerCount;
    if (kills >= 1) m->SetMissionComplete(12);
    if (kills >= 5) m->SetMissionComplete(13);
    if (kills >= 30) m->SetMissionComplete(14);
  }

  // Hearts.
  if (LoveMax >= 100.0f && LoveMaxNo >= 0 && LoveMaxNo != no && lookable(LoveMaxNo, 6.0f)) {
    if (!isHeartMoving) {
      if (eng::ParticleSystem* h = heart.get()) h->play();
      isHeartMoving = true;
    }
    if (m && m->isZombie)
      if (eng::ParticleSystem* h = heart.get()) h->stop();
  } else if (isHeartMoving) {
    if (eng::ParticleSystem* h = heart.get()) h->stop();
    isHeartMoving = false;
  }

  // Glance.
  lookableNearestNo = GetNearest0(0);
  if (!IsPlayer() && distCamera < 15.0f) LookNearestCharacter();

  if (distCamera < 10.0f && isRendere) informationUpdate();
  return false;
}

void Character::umbrellaUpdate() {
  const Main* m = manager(*this);
  const int weather = m ? m->whether : 0;
  const bool rain = weather == 1;
  const Character* player = Main::character(2);
  const bool straddled = player && player->isStraddle == no;
  const bool swimwear = (sex == 1 && cosNo == 1) || (sex == 0 && cosNo == 3);
  const bool mayOpen = type <= 49 && type != SakuraType && !inPool && !straddled && rain && !kasa &&
                       (sex == 0 || sex == 1) && !swimwear;
  umbrellaByWeather(mayOpen, type == NaokoType, weather);
}

bool Character::umbrellaByWeather(bool mayOpen, bool secondPose, int weather) {
  const eng::Vec3 at = object().position();
  constexpr eng::LayerMask kRoofs = 1;
  constexpr float kSkyRay = 30.0f;  // m
  constexpr bool kSolidsOnly = false;  // a trigger (a pickup volume, a limb) is no roof
  // The sky is cast at most once, and only when the answer matters.
  bool cast = false;
  std::optional<eng::RaycastHit> roof;
  auto castSky = [&]() -> const std::optional<eng::RaycastHit>& {
    if (!cast) {
      cast = true;
      roof = world().service<eng::Physics>().raycast(at, eng::Vec3(0.0f, 1.0f, 0.0f), kSkyRay, kRoofs, kSolidsOnly);
      if (roof) hit = *roof;
    }
    return roof;
  };

  if (mayOpen && !castSky()) {
    const char* resource = (sex == 1 || (type >= 1 && type <= 3)) ? "Umbrella" : "Umbrella2";
    eng::SceneObject* torso = playerTorso.get();
    // A missing torso bone or umbrella model leaves the character without one.
    if (!torso || !world().resources().exists(resource)) return false;
    eng::SceneObject* u = world().resources().instantiate(resource, torso);
    if (!u) return false;
    Tools::StripClone(u);
    if (secondPose) {
      u->setLocalPosition(eng::Vec3(-0.68f, 0.162f, 0.162f));
      u->setLocalEulerAngles(eng::Vec3(-178.0f, 90.0f, -5.7f));
    } else {
      u->setLocalPosition(eng::Vec3(-0.13f, 0.774f, 0.296f));
      u->setLocalEulerAngles(eng::Vec3(-90.0f, 0.0f, 68.454f));
    }
    kasa = u;
    return true;
  }
  eng::SceneObject* k = kasa.get();
  if (!k) return false;
  // Under a roof in the rain, or in clear weather; any other weather keeps it.
  bool close = weather == 0;
  if (weather == 1) {
    const auto& r = castSky();
    close = r && r->object && r->object->name() != "Umbrella";
  }
  if (close) {
    world().destroy(k);
    kasa.reset();
  }
  return false;
}

bool Character::rearmFastTick() {
  if (!fastTick) return false;
  timerFast = isRendere ? 0.4f : 0.7f;
  const eng::Vec3 at = object().position();
  const auto release = [&](int& slot, const eng::Ref<eng::SceneObject>& place) {
    if (slot != no || state == st::actToilet) return;
    const eng::SceneObject* p = place.get();
    if (!p || glm::distance(at, p->position()) >= 1.5f) slot = -1;
  };
  release(Main::Toilet01, Main::Toilet01Pos);
  release(Main::Toilet02, Main::Toilet02Pos);
  return false;
}

}  // namespace game
