#include "game/ads/ad_event_utils.h"

#include "game/ads/platform_options.h"
#include "game/core/call_log.h"

namespace game {

AdRequests& AdEventUtils::requests() {
  static AdRequests r;
  return r;
}

void AdEventUtils::ShowInterstitialAd() {
  ++requests().interstitials;
  noteCall(Call::ShowInterstitialAd, -1);
}

void AdEventUtils::ShowIntervalAd() { noteCall(Call::ShowIntervalAd, -1); }

bool AdEventUtils::RewardedVideoReady() { return PlatformOptions::rewardedVideoReady; }

void AdEventUtils::ShowRewardedAd(int mode) {
  requests().rewardedModes.push_back(mode);
  noteCall(Call::ShowRewardedAd, -1, {mode});
}

void AdEventUtils::PostEvent() {
  ++requests().events;
  noteCall(Call::PostEvent, -1);
}

void AdEventUtils::BaoXiang() {
  ++requests().treasureBoxes;
  noteCall(Call::BaoXiang, -1);
}

}  // namespace game
