#pragma once
// The one layer through which the game addresses the advert SDK (the world's eng::Adverts
// provider): rewarded videos by event, interstitials, the treasure box and the debug log of the
// store panel. It also keeps the rule of one rewarded video at a time: a video is pending from
// its request to its end, a request made meanwhile is refused, and each end pays at most once.
// Every request is noted in the call log (call_log.h) and counted for the snapshot.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ads/ad_event_pool.h"

namespace eng {
class Adverts;
struct AdCompletion;
}

namespace game {

class AdEventUtils {
 public:
  // The requests made since the program started (or the last reset), for the world snapshot.
  struct Requests {
    int interstitial = 0;
    int treasureBox = 0;
    int events = 0;                  // rewarded videos asked for (PostEvent taken)
    std::vector<int> rewardedModes;  // the reward of each ShowRewardedAd taken, in order
    std::vector<std::string> paid;   // rewards paid, in order: "revive", "boost", "unlock B", "weapon"
    int failedVideos = 0;            // videos that ended without their reward
    int refused = 0;                 // requests refused while a video was pending
  };
  // The rewarded video under way: its event and the frame it was asked for in.
  struct Pending {
    std::string eventId;
    uint64_t frame = 0;
  };
  static const Requests& requests() { return requests_; }
  static const std::optional<Pending>& pending() { return pending_; }
  // Clears the counts and forgets the pending video (a new game scene: a video of an earlier
  // world never ends). The events stay with their holders.
  static void resetRequests() {
    requests_ = {};
    pending_.reset();
  }
  // The same and an empty event pool with ids from 1 (a fresh process; for tests).
  static void resetAll();

  // The current world's advert service, null outside a world.
  static eng::Adverts* sdk();

  // Asks for a rewarded video tagged with the event's id (its argument list holds only the id).
  // Refused, with a log line, while another video is pending or for an event not held; answers
  // whether it was asked for.
  static bool PostEvent(const AdEvent& event);
  // Asks for an interstitial advert; nothing waits for it.
  static void ShowInterstitialAd();
  // Asks for the treasure box of a new game.
  static void BaoXiang();
  // True, with a log line naming `what` and the refusal counted, while a video is pending.
  static bool refusedWhilePending(std::string_view what);
  // Writes `value` to the debug log and gives it back.
  static std::string Log(std::string value);
  // Whether the SDK has a rewarded video ready for the placement "rewardedVideo".
  static bool RewardedVideoReady();

  // For the rewarded-advert component and the weapon reward: what was asked for and what paid.
  static void noteRewardedMode(int mode) { requests_.rewardedModes.push_back(mode); }
  static void notePaid(std::string reward) { requests_.paid.push_back(std::move(reward)); }

  // The SDK's report of a video's end (installed as the service's completion handler): the
  // pending video's reward is paid through the pool; any other end pays nothing and clears the
  // game's pause, which the request had set. An end for no pending video, or for another one, is
  // ignored.
  static void onVideoEnded(const eng::AdCompletion& ended);

 private:
  static Requests requests_;
  static inline std::optional<Pending> pending_;
};

}  // namespace game
