/*
 * Asks for a rewarded video and pays for it later, with RewardMode joining the two steps.
 * ShowRewardedAd stores the mode, pauses the game and posts the held event; the event's callback,
 * HandleShowResultReward, picks revive, boost or unlock by that mode and ends the pause. The event
 * is acquired on enable and given back on disable or destroy, so a request outside that span is
 * refused.
 */
#include "game/ads/rewarded_ad_script.h"

#include <string>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_event_utils.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr Text kLuckyYou{"Lucky you!", "祝你好运!"};

}  // namespace

void RewardedAdScript::onAttach() {
  // Without "/Main" the reference stays null, and revive, boost and unlock then return before
  // paying.
  if (eng::SceneObject* o = world().find("/Main")) main = o->getComponent<Main>();
}

void RewardedAdScript::onEnable() {
  // An event already held is kept; acquiring over it would drop it without a release.
  if (reward) return;
  const eng::Ref<RewardedAdScript> self(this);
  // The callback holds a Ref, so a video that ends after the component is gone calls nothing.
  reward = AdEventPool::acquire([self] {
    if (RewardedAdScript* s = self.get()) s->HandleShowResultReward();
  });
}

void RewardedAdScript::onDisable() { AdEventPool::release(reward); }

void RewardedAdScript::onDestroy() { AdEventPool::release(reward); }

void RewardedAdScript::ShowRewardedAd(int mode) {
  noteCall(Call::ShowRewardedAd, -1, {mode});
  // One video at a time: a second request would change the reward the first one pays.
  if (AdEventUtils::refusedWhilePending("reward " + std::to_string(mode))) return;
  // Must stay ahead of the pause: with no event to post, no callback would come to clear
  // Main::pause.
  if (!reward) {
    eng::logInfo("%s: the rewarded video of reward %d is refused: the component is not enabled",
                 object().path().c_str(), mode);
    return;
  }
  Main::pause = true;
  // Stored before the event is posted, because the callback reads it to choose the reward.
  RewardMode = mode;
  eng::logDebug("rewardedVideo is ready");
  AdEventUtils::noteRewardedMode(mode);
  AdEventUtils::PostEvent(reward);
}

void RewardedAdScript::HandleShowResultReward() {
  eng::logDebug("The ad was successfully shown.");
  // The three tests exclude each other, so one video pays one reward at most. A negative mode pays
  // nothing, and the pause below still ends, as it does when a reward returns early.
  if (RewardMode == 0) revive();
  if (RewardMode == 1) boost();
  if (RewardMode >= 2) unlock(RewardMode);
  Main::pause = false;
}

void RewardedAdScript::revive() {
  Main* m = main.get();
  Character* p = Main::character(Main::playerNo);
  if (!m || !p) {
    eng::logInfo("revive: no game manager or no player; nothing revived");
    return;
  }
  // Noted only after both lookups succeed, so a revive that could not happen is not recorded as
  // paid.
  AdEventUtils::notePaid("revive");
  p->clearMurderNo(Main::playerNo);
  // Cleared before the cast loop below, which skips dead and exited characters; the player can
  // then pass that test if his type fits.
  p->isDead = false;
  p->isExit = false;
  p->restoreRagDoll(Main::playerNo, true, true);
  if (eng::Animator* a = p->anim.get()) a->setEnabled(true);
  if (eng::NavMeshAgent* agent = p->agent.get()) {
    agent->setEnabled(true);
    agent->setUpdatePosition(true);
    agent->setUpdateRotation(true);
  }
  p->isCrouch = false;
  p->freeze = false;
  if (eng::Animator* a = p->anim.get()) a->setBool("APPREHENDED", false);
  p->hp = p->hpMax;
  p->o2 = 100.0f;
  Main::isGameOver = false;
  m->setupHair(Main::playerNo, p->hairNo, p->rev, p->hairColor, p->eyeColor, p->megane, p->cosNo);
  switch (m->BGMmode) {
    case 0: m->playBGM(m->se19); break;
    case 1: m->playBGM(m->se18); break;
    case 2: m->playBGM(m->se17); break;
    default: break;  // the police music keeps playing
  }
  for (int i = 0; i < Main::castSize(); ++i) {
    Character* c = Main::character(i);
    if (!c || c->isDead || c->isExit) continue;
    // Lets through types 1 to 4 and 45: type 3 stands up and speaks, type 5 is skipped.
    if (c->type != 45 && (c->type < 1 || c->type > 4)) continue;
    c->isCrouch = false;
    if (eng::Animator* a = c->anim.get()) a->setBool("Crouch", false);
    c->showTalkText(shown(kLuckyYou));
  }
}

void RewardedAdScript::boost() {
  Main* m = main.get();
  if (!m) return;
  AdEventUtils::notePaid("boost");
  // Set, not added: a boost earned with 600 seconds left gives 1800, not 2400.
  m->env1.greenTimer = kBoostSeconds;
  m->envSave();
}

void RewardedAdScript::unlock(int b) {
  Main* m = main.get();
  if (!m) return;
  const int k = b - 2;
  // The two lists are checked separately since their lengths may differ. For b = 5, k is 3; with
  // four lock flags but three icons the unlock is refused before a flag changes.
  if (k < 0 || k >= static_cast<int>(m->env1.lockItem.size()) || k >= static_cast<int>(m->LockItems.size())) {
    eng::logInfo("unlock reward: title item %d has no lock item; nothing unlocked", b);
    return;
  }
  AdEventUtils::notePaid("unlock " + std::to_string(b));
  m->env1.lockItem[static_cast<size_t>(k)] = 1;
  // The icon is optional here: the flag above is set and saved even if the image or sprite is
  // missing.
  if (eng::Image* icon = m->LockItems[static_cast<size_t>(k)].get(); icon && m->UnLockSprite)
    icon->setSprite(m->UnLockSprite->name);
  m->envSave();
  // Takes the title item number b, not the list index k.
  m->setLockItems(b);
}

RewardedAdScript* rewardedAds(Main& m) {
  RewardedAdScript* ads = m.ads.get();
  if (!ads)
    eng::logWarningOnce("Main.ads.missing", "%s: no rewarded-advert component (Main's field ads): no video can be asked for",
                        m.object().path().c_str());
  return ads;
}

void RewardedAdScript::registerComponent() {
  eng::registerComponent<RewardedAdScript>("RewardedAdScript", [](RewardedAdScript&, const eng::FieldReader&) {});
}

}  // namespace game
