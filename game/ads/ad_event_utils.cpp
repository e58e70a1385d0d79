#include "game/ads/ad_event_utils.h"

#include "game/core/call_log.h"

namespace game {

void AdEventUtils::ShowInterstitialAd() { noteCall(Call::ShowInterstitialAd, -1); }

void AdEventUtils::ShowIntervalAd() { noteCall(Call::ShowIntervalAd, -1); }

}  // namespace game
