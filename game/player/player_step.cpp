// The player's per-frame step: the game-over screen, the 0.3 s tick (status line, umbrella,
// mirror camera, nearest character), ground contact and riding by contact, the context-action
// chain (player/context_chain.cpp), then the cost of moving, the swimming pose, the footsteps and
// the sea's lift. The locomotion the chain runs first is in player_control.cpp.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include <glm/geometric.hpp>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/call_log.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"
#include "game/core/number_text.h"
#include "game/core/text.h"

namespace game {

using frame::manager;
using numbers::appendDollars;
using numbers::appendF0;
using numbers::appendF1;
using numbers::appendInt;

namespace {

constexpr eng::AnimatorParameterId kFlyMove{"FlyMove"};
constexpr eng::AnimatorParameterId kSwim{"Swim"};

constexpr float kTickSeconds = 0.3f;
constexpr float kMirrorRange = 7.0f;       // m from toilet03
constexpr float kGroundRay = 10.0f;        // m down from the feet
// The ground ray starts this far above the feet, so a floor the feet touch is still in front
// of it; its distances are measured from the feet.
constexpr float kGroundRayLift = 0.1f;
constexpr float kGroundContact = 0.1f;     // m below the feet: standing on what was hit
constexpr float kShadowLift = 0.01f;
constexpr float kDeepWater = -1.5f;        // height at which the water carries the player
constexpr float kSeaZ = -200.0f;           // the sea's lift applies south of this
constexpr float kSwimHeight = -1.2f;
constexpr eng::LayerMask kDefaultLayer = 1;
// Roofs and ground are solid: a trigger (the player's own pickup volume, a water surface) is
// neither.
constexpr bool kSolidsOnly = false;

// The turned player's hunger word, and the helicopter's height.
constexpr Text kTurnedHunger{" 空腹", " 饱腹", " 饥饿"};
constexpr Text kHeliHeight{" 高度", " 高度."};

constexpr float kLunchFrom = clockTime(11, 0), kLunchUntil = clockTime(12, 0);
constexpr float kEveningFrom = clockTime(18, 0), kEveningUntil = clockTime(19, 0);

// The aim line already reads as cleared: clearing it again would build a new point list.
bool aimLineCleared(const eng::LineRenderer* line) {
  if (!line) return true;
  const auto& p = line->positions();
  return p.size() == 2 && p[0] == eng::Vec3(0.0f) && p[1] == eng::Vec3(0.0f);
}

}  // namespace

void Character::Player() {
  noteCall(Call::Player, no);
  frame::switchTo(myHair.get(), true);
  frame::switchTo(myHair2.get(), true);
  if (!isAimWeapon() && !aimLineCleared(LR.get())) gunLine(eng::Vec3(0.0f), eng::Vec3(0.0f));
  BaloonUpdate();
  if (Main::isGameOver) {
    GameOver();
    return;
  }
  // The prompts of this frame collect while the rest of the step runs; each widget is written
  // once at its end, and only when its text changed.
  collectPrompts();
  playerStepsAfterClear();
  writePrompts();
}

void Character::playerStepsAfterClear() {
  Main* m = manager(*this);
  if (timerFast <= 0.0f) playerTick();
  trackGround();
  if (Main::Auto && informationWindow && informationNo >= 0) information(informationNo);
  if (Main::Auto) return;
  // A loop stopped here is also forgotten, so the next walk starts it again: otherwise a walk at
  // the same pace after a routine or a talk would find its loop "in play" and stay silent.
  const auto stopFootsteps = [m] {
    if (m) m->stopSound2();
    Main::footStep = 0;
  };
  if (freeze) {
    stopFootsteps();
    return;
  }
  state = st::freetime;
  // The click that started the game from the title menu is not the player's as well.
  if (!m || m->gameStartFrame != world().time().frameCount()) Player2();
  if (isCommunicate) {
    stopFootsteps();
    return;
  }
  payForMoving();
  if (isMobile || isSki) return;
  swimmingPose();
  footsteps();
  const eng::Vec3 at = object().position();
  if (at.z < kSeaZ && at.y < kDeepWater) upspeed = 1.0f;
}

// ---- the 0.3 s tick -----------------------------------------------------------------------------

void Character::playerTick() {
  if (!Main::Auto) timerFast = kTickSeconds;
  if (eng::SceneObject* item = holdItem.get(); item && item->name() == "cart") {
    eng::Vec3 p = item->localPosition();
    p.y = inPool && inWater ? -1.79f : -0.019f;
    item->setLocalPosition(p);
  }
  StatusNameUpdate();
  if (eng::SceneObject* mirror = mirrorCamera.get()) {
    if (const eng::SceneObject* toilet = toilet03.get()) {
      const float d = glm::distance(object().position(), toilet->position());
      // At exactly the range the camera keeps its state.
      if (d < kMirrorRange && !mirror->activeSelf()) mirror->setActive(true);
      else if (d > kMirrorRange && mirror->activeSelf()) mirror->setActive(false);
    }
  }
  playerUmbrella();
  if ((isMobile || isSki) && kasa) {
    world().destroy(kasa.get());
    kasa.reset();
  }
  informationUpdate();
  if (type == 51) {
    if (eng::SceneObject* bubble = Fukidasi.get(); bubble && bubble->activeSelf()) {
      if (eng::TextMesh* t = fukidasi.get()) t->setText(std::string());
      bubble->setActive(false);
    }
    playerStatusLine();
  } else if (type == 0) {
    lookableNearestNo = GetNearest0(7);
    ZombieModeCheck();
    playerStatusLine();
  }
}

void Character::playerUmbrella() {
  const Main* m = manager(*this);
  const int weather = m ? m->whether : 0;
  const bool dressed = (sex == 1 && cosNo != 1) || (sex == 0 && cosNo != 3);
  const bool mayOpen = !isMobile && !isSki && !isJump && !inPool && type != SakuraType && type <= 49 &&
                       weather == 1 && !kasa && !isAimWeapon() && !isSwingWeapon() && dressed;
  // The player's umbrella sits by the rig, not by the kind.
  if (umbrellaByWeather(mayOpen, !(model == 0 || model == 1), weather))
    if (eng::ParticleSystem* rain = Main::RainInner.get()) rain->play();
}

void Character::playerStatusLine() {
  eng::Text* widget = StatusText2.get();
  if (!widget) return;
  // Rebuilt on every tick in one buffer that keeps its room; the widget takes it only when it
  // changed.
  static std::string line;
  line.clear();
  if (type == 51) {
    line += "感情";
    appendF1(line, emotion);
    line += " HP";
    appendF0(line, hp);
    line += '/';
    appendF0(line, hpMax);
    line += shown(kTurnedHunger, true);
    appendF0(line, hungry);
    line += ' ';
  } else if (Main::vr != 1) {
    // The main part is Chinese under either language flag.
    const bool chinese = Main::Spanish || Main::English;
    const bool aiming = isAimWeapon();
    if (!chinese) {
      if (aiming) {
        line += "残弾";
        appendInt(line, reload);
        line += '/';
        appendInt(line, magazine);
        line += ' ';
      }
      line += "HP";
      appendF1(line, hp);
      line += ' ';
      appendInt(line, money);
      line += "円 評判";
      appendF1(line, AVGEval);
    } else if (aiming) {
      line += "弹药:";
      appendInt(line, reload);
      line += '/';
      appendInt(line, magazine);
      line += " HP:";
      appendF1(line, hp);
      line += " $:";
      appendDollars(line, money);
      line += ' ';
    } else {
      line += "HP:";
      appendF1(line, hp);
      line += " $:";
      appendDollars(line, money);
      line += " 声誉:";
      appendF1(line, AVGEval);
    }
    // The suffix: the height in flight; the vehicle's speed, and the helicopter's height in place
    // of the flight's; the skis' speed.
    const size_t suffixAt = line.size();
    if (isJump) {
      line += " 高度";
      appendF1(line, object().position().y);
      line += 'm';
    }
    if (isMobile) {
      if (mobileNo == 4) {
        line.resize(suffixAt);
        line += shown(kHeliHeight);
        const eng::SceneObject* vehicle = Mobile.get();
        appendF1(line, vehicle ? vehicle->position().y : object().position().y);
        line += 'm';
      }
      line += " 速度";
      appendF1(line, speed * 10.0f);
      line += "km/h";
    }
    if (isSki) {
      const eng::Rigidbody* board = skiRb.get();
      const float skiSpeed = board ? glm::length(board->velocity()) : 0.0f;
      line += " 速度";
      appendF1(line, skiSpeed * 10.0f * 0.3f);
      line += "km/h";
    }
  }
  if (widget->text() != line) widget->setText(line);
}

// ---- every frame --------------------------------------------------------------------------------

void Character::trackGround() {
  isGround = false;
  if (isMobile || isSki) return;
  eng::SceneObject& self = object();
  const eng::Vec3 feet = self.position();
  if (const eng::CharacterController* c = cc.get(); c && c->enabled() && c->isGrounded()) isGround = true;
  if (feet.y <= kDeepWater) isGround = true;

  const auto down = world().service<eng::Physics>().raycast(feet + eng::kUp * kGroundRayLift, -eng::kUp,
                                                            kGroundRay + kGroundRayLift, kDefaultLayer, kSolidsOnly);
  if (!down || !down->object) return;
  hit = *down;
  if (const Main* m = manager(*this))
    if (eng::SceneObject* s = m->shadow.get()) s->setPosition(down->point + eng::kUp * kShadowLift);
  if (down->distance - kGroundRayLift < kGroundContact) isGround = true;

  eng::SceneObject* under = down->object;
  const std::string& name = under->name();
  const bool loose = self.parent() == nullptr;
  const bool fish = (name == "Shark" || name == "Tuna") && under != holdItem.get() && under != holdItem2.get();
  if (name == "bus" || name == "goat" || fish) {
    if (!loose) return;
    isBus = true;
    busName = name;
    self.setParent(under);
    if (name != "bus")
      if (eng::Animator* a = anim.get()) a->crossFade("Seiza", 0.0f);
  } else if (isBus) {
    isBus = false;
    self.setParent(nullptr);
  }
}

void Character::payForMoving() {
  const float cost = speed * world().time().deltaTime();
  const Main* m = manager(*this);
  const float clock = m ? m->datetime : 0.0f;
  power -= 0.3f * cost;
  hungry += 0.05f * cost;
  if (hungry >= 40.0f && clock >= kLunchFrom && clock <= kLunchUntil) hungry += 0.05f * cost;
  if (hungry >= 40.0f && clock >= kEveningFrom && clock <= kEveningUntil) hungry += 0.05f * cost;
}

void Character::swimmingPose() {
  eng::Animator* a = anim.get();
  const float y = object().position().y;
  if ((isSwim || y <= kSwimHeight) && speed >= 2.0f) {
    if (a) {
      a->setInteger(kFlyMove, 0);
      a->setBool(kSwim, true);
    }
    speed *= 0.4f;
  } else if (y <= kSwimHeight) {
    // Treading water.
    if (a) {
      a->setBool(kSwim, false);
      a->setInteger(kFlyMove, 1);
    }
  } else if (a) {
    a->setBool(kSwim, false);
  }
}

void Character::footsteps() {
  Main* m = manager(*this);
  if (!m) return;
  eng::AudioSource* source = m->audioSource2.get();
  // A loop starts only on a change of Main::footStep, so its pitch is the one of that moment.
  if (speed > 0.0f && speed <= 2.5f && Main::footStep != 1) {
    Main::footStep = 1;
    m->stopSound2();
    if (source) source->setPitch(speed / 10.0f + 0.9f);
    m->playSoundLoop2(m->se31);
  } else if (speed > 2.5f && Main::footStep != 2) {
    Main::footStep = 2;
    m->stopSound2();
    if (source) source->setPitch(speed / 10.0f + 0.4f);
    m->playSoundLoop2(m->se14);
  }
  if ((speed <= 0.0f || isJump || !isGround || isSwim) && Main::footStep > 0) {
    m->stopSound2();
    Main::footStep = 0;
  }
}

}  // namespace game
