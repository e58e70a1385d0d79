// The game-over screens and the onlookers' stance. While the player is caught (Main::isGameOver,
// alive) its step shows the caught screen every frame instead of reading any input; while it is
// dead its update shows the death screen. Both offer A, which loads the school again from the
// start without saving, and B, which asks for the rewarded video while one is ready. Everybody
// else who sees the player during a game over stops and looks at it.
//
// The screens run every frame: their texts are constants and the HUD writes only on a change.
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/physics/character_controller.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/rewarded_ad_script.h"
#include "game/character/animator_params.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/combat/combat_counts.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

constexpr float kJumpCut = 2.0f;  // m the caught player is put down from a jump

constexpr eng::AnimatorParameterId kAim{"Aim"};
constexpr eng::AnimatorParameterId kAimP{"AimP"};
constexpr eng::AnimatorParameterId kFlyMove{"FlyMove"};
constexpr eng::AnimatorParameterId kApprehended{"APPREHENDED"};

constexpr Text kCaught{"ゲームオーバー\nあなたは捕まった\n(A)はじめから", "游戏结束\n你被逮捕了\n(A)再试一次"};
constexpr Text kCaughtOrVideo{"ゲームオーバー\nあなたは捕まった\n(A)はじめから\n(B)動画広告を見て続ける",
                              "游戏结束\n你被逮捕了\n(A)再试一次\n(B)观看广告继续"};
constexpr Text kDead{"ゲームオーバー\nあなたは死んだ\n(A)はじめから", "游戏结束\n你HP等于0了\n(A)再试一次"};
constexpr Text kDeadOrVideo{"ゲームオーバー\nあなたは死んだ\n(A)はじめから\n(B)動画広告を見て続ける",
                            "游戏结束\n你HP等于0了\n(A)再试一次\n(B)观看广告继续"};
// The first line both screens share, in either language.
constexpr Text kGameOverHead{"ゲームオーバー\n", "游戏结束\n"};
constexpr Text kSorry{"ごめんなさい", "我很抱歉"};
constexpr Text kOnlookerCaught{"ひどいよ", "很过分"};
constexpr Text kOnlookerDead{"なに？", "什么?"};

bool aimLineCleared(const eng::LineRenderer* line) {
  if (!line) return true;
  const auto& p = line->positions();
  return p.size() == 2 && p[0] == eng::Vec3(0.0f) && p[1] == eng::Vec3(0.0f);
}

void hide(const eng::Ref<eng::Image>& image) {
  if (eng::Image* i = image.get(); i && i->enabled()) i->setEnabled(false);
}

// The HUD of a game-over screen: the other prompts and the message line empty, the screen's
// text in the middle one. A screen that replaces no other game-over screen is a game lost.
void showScreen(Character& player, const Text& text) {
  const std::string_view shownBefore = player.preAction1;
  if (!shownBefore.starts_with(kGameOverHead.ja) && !shownBefore.starts_with(kGameOverHead.second))
    ++combatCounts().gameOvers;
  player.showActionText("");
  player.showActionText2("");
  player.showActionStatic("");
  player.showMessage("");
  player.showActionText1(shown(text));
}

// A to play again from the start, B for the video while one is ready.
void screenButtons(Main* m, bool videoReady) {
  if (!m) return;
  if (videoReady && m->buttonB())
    if (RewardedAdScript* ads = rewardedAds(*m)) ads->ShowRewardedAd(0);
  if (m->buttonA()) m->restartScene();
}

// The caught player's pose: still, unarmed, down from any jump, and apprehended unless seated.
void takeCaughtPose(Character& player) {
  eng::Animator* a = player.anim.get();
  if (!a) return;
  a->setFloat(kAnimSpeed, 0.0f);
  a->setBool(kAnimCrouch, false);
  a->setBool(kAim, false);
  a->setBool(kAimP, false);
  if (eng::CharacterController* body = player.cc.get(); player.isJump && body && body->enabled()) {
    player.isJump = false;
    a->setInteger(kFlyMove, 0);
    body->move(eng::Vec3(0.0f, -kJumpCut, 0.0f));
  }
  if (!player.isAnime("SitDown")) {
    player.isCrouch = true;
    a->setBool(kApprehended, true);
  }
}

}  // namespace

void Character::GameOver() {
  noteCall(Call::GameOver, no);
  Main* m = frame::manager(*this);
  if (m) m->stopSound2();
  BaloonUpdate();
  if (IsPlayer()) {
    ax = ay = 0.0f;
    speed = 0.0f;
    // The drop in progress has already emptied isItemHave; a bomb or a mine falls armed.
    if (isItemHave >= 0 && holdItem) start(ItemDrop(false), "ItemDrop");
    hide(crosshair);
    hide(crosshair2);
    if (!aimLineCleared(LR.get())) gunLine(eng::Vec3(0.0f), eng::Vec3(0.0f));
    if (!isMobile) takeCaughtPose(*this);
    showTalkText(shown(kSorry));
    const bool videoReady = AdEventUtils::RewardedVideoReady();
    showScreen(*this, videoReady ? kCaughtOrVideo : kCaught);
    screenButtons(m, videoReady);
    return;
  }
  if (isCommunicate) {
    if (Character* partner = Main::character(talkingNo)) partner->stopTalking();
    stopTalking();
  }
  stopAll();
  isGoal = true;
  if (eng::Animator* a = anim.get()) a->setFloat(kAnimSpeed, 0.0f);
  if (type == 0) {
    const Character* player = Main::character(playerNo);
    showTalkText(shown(player && player->isDead ? kOnlookerDead : kOnlookerCaught));
  }
  LookAtNow(playerNo);
  lookTarget = playerNo;
  lookWeight = 0.0f;
  lookCount = 0;
  personalSpace();
}

void Character::GameOver2() {
  noteCall(Call::GameOver2, no);
  BaloonUpdate();
  clearMurderNo(playerNo);
  Main* m = frame::manager(*this);
  if (m) m->stopSound2();
  const bool videoReady = AdEventUtils::RewardedVideoReady();
  showScreen(*this, videoReady ? kDeadOrVideo : kDead);
  screenButtons(m, videoReady);
}

}  // namespace game
