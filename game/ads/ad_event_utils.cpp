#include "game/ads/ad_event_utils.h"

namespace game {

void AdEventUtils::ShowInterstitialAd() { ++interstitialRequests; }

void AdEventUtils::ShowIntervalAd() { ++intervalRequests; }

}  // namespace game
