// The settings window's buttons: the two save slots, the player's look, the settings with the
// rule each follows for reaching the store, auto walk, the split view, the boost and the revival
// of everybody. The labels and the application of the settings are setButton's
// (interface/buttons.cpp).
#include <charconv>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/rewarded_ad_script.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/interface/look_edits.h"

namespace game {

namespace {

// The settings window's look buttons: female hair colours stop at 7 here, male hair styles run
// 0 to 4.
constexpr LookEdit kSetupEdits[] = {
    {6, &Character::cosNo, 1, {{{Cmp::Equal, 13, 30}, {Cmp::Equal, 32, 0}}}, {{{Cmp::AtLeast, 7, 0}, {}}}},
    {7, &Character::hairColor, 1, {{{Cmp::AtLeast, 8, 0}, {}}}, {{{Cmp::AtLeast, 5, 0}, {}}}},
    {8, &Character::hairNo, -1, {{{Cmp::AtMost, 0, 16}, {}}}, {{{Cmp::AtMost, 0, 4}, {}}}},
    {9, &Character::hairNo, 1, {{{Cmp::AtLeast, 17, 1}, {}}}, {{{Cmp::AtLeast, 5, 0}, {}}}},
    {10, &Character::eyeColor, 1, {{{Cmp::AtLeast, 7, 0}, {}}}, {{{Cmp::AtLeast, 5, 0}, {}}}},
    {11, &Character::megane, 1, {{{Cmp::AtLeast, 4, 0}, {}}}, {{{Cmp::AtLeast, 4, 0}, {}}}},
};


// The volume steps 1, 0.7, 0.3, 0 and back to 1; a value off the steps stays.
float nextVolume(float v) {
  // Exact comparison of floats works because each step is returned as the same literal it is
  // tested against; 0.5 matches none and comes back as 0.5.
  if (v == 0.0f) return 1.0f;
  if (v == 1.0f) return 0.7f;
  if (v == 0.7f) return 0.3f;
  if (v == 0.3f) return 0.0f;
  return v;
}

// The second line of the music label, or the sound label; empty off the steps.
std::string_view volumeText(float v) {
  if (v == 0.0f) return "静音";
  if (v == 1.0f) return "100%";
  if (v == 0.7f) return "70%";
  if (v == 0.3f) return "30%";
  return {};
}

void writeText(eng::World& w, const char* path, const std::string& text) {
  if (eng::SceneObject* o = w.find(path))
    if (eng::Text* t = o->getComponent<eng::Text>()) t->setText(text);
}

// A null object, or one with no InputField on it or below it, gives an empty string, which button
// 18 then puts into env1 as the name.
std::string fieldTextOf(eng::SceneObject* o) {
  if (!o) return {};
  eng::InputField* f = o->getComponent<eng::InputField>();
  if (!f) f = o->getComponentInChildren<eng::InputField>(true);
  return f ? f->text() : std::string();
}

// std::to_chars without a precision writes the fewest digits that read back as the same float:
// 2.0f gives 2, 0.5f gives 0.5. It adds no terminating zero, so the string ends at the returned
// ptr.
std::string shortestText(float v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

// A number without a case of its own is looked up in kSetupEdits; one found in neither place
// changes nothing. The speed, volume, split view, outline and look buttons do not call envSave
// here, so moving one onto labelsAndSave changes when its value is stored.
void Main::onSetupButton(int b) {
  eng::World& w = world();
  // S: labels, then the store; E: the store only.
  const auto labelsAndSave = [this] {
    setButton();
    envSave();
  };
  switch (b) {
    case 1:
    case 40:
      playSave(b == 1 ? 1 : 2);
      pause = false;
      setGameAlpha(1.0f);
      AdEventUtils::ShowInterstitialAd();
      SetActive(canvas.get(), "SetupMenu", false);
      break;
    case 12: toggleAuto(); break;
    case 13:
      BloodOk = !BloodOk;
      labelsAndSave();
      break;
    case 14:
    case 15:
      if (b == 14) {
        // Up from 0.5 gives 1.5, which is turned into 1, so the steps are 0.5, 1, 2 and on to 7.
        // The test for 1.5 can be exact because halves are exact in binary.
        speed4 += 1.0f;
        if (speed4 == 1.5f) speed4 = 1.0f;
        if (speed4 >= 7.0f) speed4 = 7.0f;
      } else {
        speed4 -= 1.0f;
        // Down from 1 gives 0, which becomes 0.5, and 0.5 stays there. The speed must not reach
        // zero: the cafe's waits divide by speed4.
        if (speed4 < 1.0f) speed4 = 0.5f;
      }
      writeText(w, "/Canvas/SetupMenu/Speed", "系统速度:" + shortestText(speed4));
      break;
    case 17:
    case 52: {
      float& volume = b == 17 ? env1.vol1 : env1.vol2;
      volume = nextVolume(volume);
      if (const std::string_view t = volumeText(volume); !t.empty()) {
        if (b == 17) writeText(w, "/Canvas/SetupMenu/Button17/Text", "背景音乐\n" + std::string(t));
        else writeText(w, "/Canvas/SetupMenu/Button52/Text", (volume == 0.0f ? "音效：" : "音效:") + std::string(t));
      }
      // A volume off the steps leaves its label alone but is still passed on here. Music goes to
      // Main's own source, the sound volume to that of the character in cc.
      if (b == 17) {
        if (eng::AudioSource* s = audioSource.get()) s->setVolume(volume);
      } else if (Character* p = cc.get()) {
        if (eng::AudioSource* s = p->audioSource.get()) s->setVolume(volume);
      }
      break;
    }
    case 18:
      setGameAlpha(1.0f);
      AdEventUtils::ShowInterstitialAd();
      SetActive(canvas.get(), "SetupMenu", false);
      pause = false;
      env1.userName = fieldTextOf(PlayerNameField.get());
      env1.loverName = fieldTextOf(LoverNameField.get());
      envSave();
      if (Character* p = character(playerNo)) p->StatusNameUpdate();
      break;
    case 21:
      ZombieSpawn = zombieSpawnNow() + 1 > 4 ? 0 : zombieSpawnNow() + 1;
      labelsAndSave();
      break;
    case 23: cycleLanguage(); break;  // it ends with setButton
    case 25:
      axis = axisSetting() + 1 > 2 ? 0 : axisSetting() + 1;
      labelsAndSave();
      break;
    case 26: {
      eng::SceneObject* game = w.findIncludingInactive("/Canvas/Game");
      // show is read before vr flips: a non-zero vr means the split view is being left, so the
      // touch controls come back, while entering it hides them. setVRmode comes after the flip so
      // that it meets the new value.
      const bool show = vr != 0;
      for (std::string_view name : {"Joypad", "Button4", "Button6", "Button2"}) SetActive(game, name, show);
      vr = show ? 0 : 1;
      setButton();
      setVRmode();
      break;
    }
    case 31:
      isCat = isCat > 0 ? 0 : 1;
      labelsAndSave();
      break;
    case 36:
      env1.cameraSpeed += 0.1f;
      // A sum that reaches 1.6 starts again at 0.2, not at 0. Repeated steps of 0.1 gather float
      // rounding, so this is a threshold and not an equality as in nextVolume.
      if (env1.cameraSpeed >= 1.6f) env1.cameraSpeed = 0.2f;
      labelsAndSave();
      break;
    case 37: env1.BloodOK2 = !env1.BloodOK2; labelsAndSave(); break;
    case 38: env1.Fps = !env1.Fps; labelsAndSave(); break;
    case 39:
      // Above 600 the press is dropped before anything changes, so the window stays open; exactly
      // 600 still goes on.
      if (env1.greenTimer > 600.0f) break;
      SetActive(canvas.get(), "SetupMenu", false);
      setGameAlpha(1.0f);
      // The video's end resumes the game, paid or not; without the component nothing would.
      if (RewardedAdScript* script = rewardedAds(*this)) script->ShowRewardedAd(1);
      else pause = false;
      break;
    case 42: env1.autoTalk = !env1.autoTalk; labelsAndSave(); break;
    case 43:
      env1.quality = qualitySetting() >= 2 ? 0 : qualitySetting() + 1;
      labelsAndSave();
      break;
    case 44: reviveAll(); break;
    case 45: env1.autoCam = !env1.autoCam; labelsAndSave(); break;
    case 46: env1.shadow = !env1.shadow; labelsAndSave(); break;
    case 49:
      env1.polMax = polMaxSetting() + 1 > 5 ? 0 : polMaxSetting() + 1;
      labelsAndSave();
      break;
    case 50:
      // Runs from 3 to 10: 10 gives 11 and wraps to 3 rather than 0.
      env1.ghostMax = ghostMaxSetting() + 1 > 10 ? 3 : ghostMaxSetting() + 1;
      labelsAndSave();
      break;
    case 51:
      env1.chatOnOff = !env1.chatOnOff;
      SetActive(w.findIncludingInactive("/Canvas/Game"), "Button8", env1.chatOnOff);
      envSave();
      break;
    case 53:
      env1.outline = !env1.outline;
      setButton();
      setOutline();
      break;
    default:
      // Button 7 at a female hair colour of 7, for example, steps to 8, which the table turns into
      // 0. The record is edited first, then ChangeElements puts it on the figure.
      if (const LookEdit* e = findLookEdit(kSetupEdits, b)) {
        if (Character* p = cc.get()) {
          applyLookEdit(*e, *p);
          ChangeElements(0.0f);
        }
      }
      break;
  }
}

// Hands the player's body from one mover to the other: the navigation agent in auto mode, the
// character controller in manual mode. The old mover is switched off before the new one goes on,
// so the two do not pull at the same object. Without a player record only the flag and the label
// change.
void Main::toggleAuto() {
  Character* p = character(playerNo);
  if (Auto) {
    Auto = false;
    writeText(world(), "/Canvas/SetupMenu/Button12/Text", "手动模式");
    if (!p) return;
    p->stopAll();
    if (eng::NavMeshAgent* a = p->agent.get(); a && a->enabled()) a->setEnabled(false);
    if (eng::CharacterController* c = p->cc.get(); c && !c->enabled()) c->setEnabled(true);
    return;
  }
  Auto = true;
  writeText(world(), "/Canvas/SetupMenu/Button12/Text", "自动模式");
  if (!p) return;
  if (eng::CharacterController* c = p->cc.get(); c && c->enabled()) c->setEnabled(false);
  if (eng::NavMeshAgent* a = p->agent.get()) {
    if (!a->enabled()) a->setEnabled(true);
    // Set even when the agent was already enabled, since enabling it does not by itself turn
    // position updates back on.
    a->setUpdatePosition(true);
  }
  if (p->type == 0) {
    p->state = 0;
    p->newGoal();
  } else if (p->type == 51) {
    // The dispatcher stops the player's routines and starts the zombie routine of this state.
    p->state = st::zombie;
    p->newGoal();
  }
}

void Main::reviveAll() {
  for (int i = 0; i < static_cast<int>(ch.size()); ++i) {
    Character* c = character(i);
    // Needs both the record and its scene object, and passes over the living and types from 50 up,
    // zombies among them.
    if (!c || !characterObject(i) || c->type >= 50 || !(c->isDead || c->isExit)) continue;
    c->restoreRagDoll(i, true, true);
    setupHair(i, c->hairNo, c->rev, c->hairColor, c->eyeColor, c->megane, c->cosNo);
    c->o2 = 100.0f;
    c->hp = c->hpMax;
    c->isDead = false;
    c->isExit = false;
    if (eng::Animator* a = c->anim.get()) a->setEnabled(true);
    if (eng::NavMeshAgent* a = c->agent.get()) {
      a->setEnabled(true);
      a->setUpdatePosition(true);
      a->setUpdateRotation(true);
    }
    c->isCrouch = false;
    // A character still frozen would wait at its dispatcher, so the freeze is lifted before
    // newGoal.
    c->freeze = false;
    c->state = 0;
    c->newGoal();
  }
}

}  // namespace game
