#include "game/ads/ad_event_utils.h"

#include "game/ads/platform_options.h"
#include "game/core/call_log.h"

namespace game {

AdEventUtils::Requests AdEventUtils::requests_;

void AdEventUtils::ShowInterstitialAd() {
  ++requests_.interstitial;
  noteCall(Call::ShowInterstitialAd, -1);
}

void AdEventUtils::ShowIntervalAd() { noteCall(Call::ShowIntervalAd, -1); }

bool AdEventUtils::RewardedVideoReady() { return PlatformOptions::rewardedVideoReady; }

void AdEventUtils::ShowRewardedAd(int mode) {
  requests_.rewardedModes.push_back(mode);
  noteCall(Call::ShowRewardedAd, -1, {mode});
}

void AdEventUtils::PostEvent() {
  ++requests_.events;
  noteCall(Call::PostEvent, -1);
}

void AdEventUtils::BaoXiang() {
  ++requests_.treasureBox;
  noteCall(Call::BaoXiang, -1);
}

}  // namespace game
