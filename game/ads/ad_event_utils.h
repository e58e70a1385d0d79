#pragma once
// Requests to the advertising platform. Our builds have no advert SDK: a request is noted in the
// call log (call_log.h) and nothing is shown; the requests of the present game are also
// counted for the snapshot.
#include <vector>

namespace game {

class AdEventUtils {
 public:
  // The requests made since the program started (or the last reset), for the world snapshot.
  struct Requests {
    int interstitial = 0;
    int treasureBox = 0;
    int events = 0;
    std::vector<int> rewardedModes;  // the mode of each rewarded video asked for, in order
  };
  static const Requests& requests() { return requests_; }
  static void resetRequests() { requests_ = {}; }

  // Asks for an interstitial advert; nothing waits for it.
  static void ShowInterstitialAd();
  // The advert component's interval advert, whose body is empty in every store build.
  static void ShowIntervalAd();
  // Whether a rewarded video is ready to play (PlatformOptions::rewardedVideoReady).
  static bool RewardedVideoReady();
  // Asks for the rewarded video of `mode` (0 the revive, 1 the boost timer, 2 and above the
  // unlock of a title item); noted only, nothing plays and no reward follows.
  static void ShowRewardedAd(int mode);
  // Posts an advert event (the random-weapon reward); noted only.
  static void PostEvent();
  // Asks for the treasure box of a new game; noted only.
  static void BaoXiang();

 private:
  static Requests requests_;
};

}  // namespace game
