#pragma once
// An advert provider that shows nothing: it answers from its settings, records every request
// with its frame, and ends each rewarded video after a set number of frames, counted whether or
// not the game is paused. It reaches no network and runs nothing downloaded.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/ads/ad_provider.h"

namespace eng {

struct SimulatedAdSettings {
  // None: no video is ever ready, and one asked for anyway ends Closed at the next frame's
  // start. Pay: every video is ready and ends Rewarded; Fail: ready, and ends Closed.
  enum class Videos : uint8_t { None, Pay, Fail };
  Videos videos = Videos::None;
  uint32_t videoFrames = 120;  // frames from the request to the end; 0 counts as 1
  int storeCode = 0;
  std::string storeLabel = "desktop";
  bool subBrand = false;
};

// "desktop" for 0, "Store A" to "Store D" for 100, 102, 103 and 106, "Store <code>" otherwise.
std::string simulatedStoreLabel(int code);

struct AdRequest {
  AdRequestKind kind = AdRequestKind::Interstitial;
  std::string argument;  // the event id of a video, "on"/"off" of the log switch, else empty
  uint64_t frame = 0;
};

class SimulatedAdProvider final : public AdProvider {
 public:
  static constexpr size_t kRecentRequests = 256;

  explicit SimulatedAdProvider(SimulatedAdSettings settings = {}) : settings_(std::move(settings)) {}

  const SimulatedAdSettings& settings() const { return settings_; }
  // Applies to later requests; videos under way end as they were asked for.
  void setSettings(SimulatedAdSettings settings) { settings_ = std::move(settings); }

  // The last kRecentRequests requests, oldest first, and the count of each kind since creation.
  const std::deque<AdRequest>& requests() const { return requests_; }
  int count(AdRequestKind kind) const { return counts_[static_cast<size_t>(kind)]; }
  // Videos asked for that have not ended yet.
  size_t videosUnderWay() const { return videos_.size(); }

  bool rewardedVideoReady(std::string_view placement) const override;
  void showRewardedVideo(std::string_view eventId, uint64_t frame) override;
  void showInterstitial(uint64_t frame) override { record(AdRequestKind::Interstitial, {}, frame); }
  void showTreasureBox(uint64_t frame) override { record(AdRequestKind::TreasureBox, {}, frame); }
  void openPanel(AdPanel panel, uint64_t frame) override;
  void hideAntiAddictionLoading(uint64_t frame) override { record(AdRequestKind::HideAntiAddictionLoading, {}, frame); }
  void setAntiAddictionLog(bool on, uint64_t frame) override { record(AdRequestKind::AntiAddictionLog, on ? "on" : "off", frame); }
  int storeCode() const override { return settings_.storeCode; }
  std::string storeLabel() const override { return settings_.storeLabel; }
  bool subBrand() const override { return settings_.subBrand; }
  void takeCompletions(uint64_t frame, std::vector<AdCompletion>& out) override;

 private:
  struct Video {
    std::string eventId;
    uint64_t endFrame;
    VideoOutcome outcome;
  };
  void record(AdRequestKind kind, std::string argument, uint64_t frame);

  SimulatedAdSettings settings_;
  std::deque<AdRequest> requests_;
  std::array<int, kAdRequestKinds> counts_{};
  std::vector<Video> videos_;  // in request order
};

}  // namespace eng
