#pragma once
// The advert provider: the platform that shows adverts and the store's compliance panels. The
// game asks; the provider answers only whether a rewarded video is ready, what store the build
// is for, and, later, how each rewarded video ended. No request waits or fails at once: a video
// that cannot be shown ends as Closed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The store's information panels.
enum class AdPanel : uint8_t { Privacy, Service, MoreGames, CleanData };

// Every kind of request a provider takes, in a fixed order (counts and records use it).
enum class AdRequestKind : uint8_t {
  RewardedVideo,             // argument: the event id the video is tagged with
  Interstitial,
  TreasureBox,
  PrivacyPanel,
  ServicePanel,
  MoreGamesPanel,
  CleanDataPanel,
  HideAntiAddictionLoading,  // the anti-addiction component's loading panel put away
  AntiAddictionLog,          // its on-screen log switched; argument "on" or "off"
};
inline constexpr int kAdRequestKinds = static_cast<int>(AdRequestKind::AntiAddictionLog) + 1;
// "rewardedVideo", "interstitial", "treasureBox", "privacy", "service", "more", "clean",
// "antiAddictionLoading", "antiAddictionLog".
std::string_view adRequestKindName(AdRequestKind kind);

// How a rewarded video ended: watched to its reward, or anything else (skipped, failed, never
// shown because none was ready).
enum class VideoOutcome : uint8_t { Rewarded, Closed };

struct AdCompletion {
  std::string eventId;
  VideoOutcome outcome = VideoOutcome::Closed;
};

class AdProvider {
 public:
  virtual ~AdProvider() = default;

  // Whether a rewarded video could play now for the placement (the game asks for
  // "rewardedVideo"). Cheap: the game asks every frame a game-over screen shows.
  virtual bool rewardedVideoReady(std::string_view placement) const = 0;
  // Asks for a rewarded video tagged with `eventId` at frame `frame`; its end comes later through
  // takeCompletions, never from inside this call.
  virtual void showRewardedVideo(std::string_view eventId, uint64_t frame) = 0;
  virtual void showInterstitial(uint64_t frame) = 0;
  virtual void showTreasureBox(uint64_t frame) = 0;
  virtual void openPanel(AdPanel panel, uint64_t frame) = 0;
  virtual void hideAntiAddictionLoading(uint64_t frame) = 0;
  virtual void setAntiAddictionLog(bool on, uint64_t frame) = 0;

  // The store the build is for: its code, its label, and the sub-brand flag of store 100.
  virtual int storeCode() const = 0;
  virtual std::string storeLabel() const = 0;
  virtual bool subBrand() const = 0;

  // Called at the start of every frame, paused or not (a video plays over a paused game):
  // appends the rewarded videos that ended by `frame`, in the order they ended.
  virtual void takeCompletions(uint64_t frame, std::vector<AdCompletion>& out) = 0;
};

}  // namespace eng
