#pragma once
// The rewarded-advert component (one in the scene; Main::ads refers to it): it asks the SDK for
// a rewarded video and, when the video earns its reward, pays the reward asked for: 0 the revive
// of the player, 1 thirty minutes of boost, b >= 2 the unlock of title item b (lock item b - 2).
// The weapon reward is Main's own event (native_hooks.cpp).
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "game/ads/ad_event_pool.h"

namespace game {

class Main;

class RewardedAdScript : public eng::Behaviour {
 public:
  static constexpr float kBoostSeconds = 1800.0f;

  int RewardMode = 0;       // the reward of the video last asked for
  eng::Ref<Main> main;      // "/Main"'s manager, found at creation
  AdEvent reward;           // held while the component is enabled

  RewardedAdScript() { receiveEnable(); }
  void onAttach() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Asks for the video of `mode`: pauses the game and remembers the reward. Refused, changing
  // nothing, while another rewarded video is pending or while the component holds no event.
  void ShowRewardedAd(int mode);
  // The callback of `reward`: pays RewardMode's reward and lets the game run again.
  void HandleShowResultReward();
  // The timed hook's advert: shows nothing.
  void ShowAd() {}

  // Makes "RewardedAdScript" known to scene files (no fields).
  static void registerComponent();

 private:
  void revive();
  void boost();
  void unlock(int b);
};

// The manager's rewarded-advert component, or null with one log line when the scene has none.
RewardedAdScript* rewardedAds(Main& m);

}  // namespace game
