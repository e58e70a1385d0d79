#pragma once
// Requests to the advertising platform. Our builds have no advert SDK: each request is counted
// so the callers can be checked, and nothing is shown.

namespace game {

class AdEventUtils {
 public:
  // Asks for an interstitial advert; nothing waits for it.
  static void ShowInterstitialAd();
  // The advert component's interval advert, whose body is empty in every store build.
  static void ShowIntervalAd();

  static inline int interstitialRequests = 0;
  static inline int intervalRequests = 0;
};

}  // namespace game
