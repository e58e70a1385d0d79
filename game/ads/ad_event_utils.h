#pragma once
// Requests to the advertising platform. Our builds have no advert SDK: a request is noted in the
// call log (call_log.h) and nothing is shown.

namespace game {

class AdEventUtils {
 public:
  // Asks for an interstitial advert; nothing waits for it.
  static void ShowInterstitialAd();
  // The advert component's interval advert, whose body is empty in every store build.
  static void ShowIntervalAd();
};

}  // namespace game
