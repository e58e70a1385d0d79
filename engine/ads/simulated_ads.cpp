/*
 * Plays the part of an advert platform by bookkeeping alone. Each request is counted and logged by
 * record; a rewarded video also joins a waiting list, with its end frame and outcome fixed when it
 * is asked for. takeCompletions later hands out those whose end frame has come.
 */
#include "engine/ads/simulated_ads.h"

#include <algorithm>

namespace eng {

std::string simulatedStoreLabel(int code) {
  switch (code) {
    case 0: return "desktop";
    case 100: return "Store A";
    case 102: return "Store B";
    case 103: return "Store C";
    case 106: return "Store D";
    default: return "Store " + std::to_string(code);
  }
}

bool SimulatedAdProvider::rewardedVideoReady(std::string_view placement) const {
  (void)placement;
  return settings_.videos != SimulatedAdSettings::Videos::None;
}

void SimulatedAdProvider::showRewardedVideo(std::string_view eventId, uint64_t frame) {
  record(AdRequestKind::RewardedVideo, std::string(eventId), frame);
  const bool ready = settings_.videos != SimulatedAdSettings::Videos::None;
  // At least one frame, so a video never ends in the frame that asked for it: 120 frames asked at
  // frame 10 end at frame 130.
  const uint64_t length = ready ? std::max<uint64_t>(settings_.videoFrames, 1) : 1;
  const VideoOutcome outcome =
      settings_.videos == SimulatedAdSettings::Videos::Pay ? VideoOutcome::Rewarded : VideoOutcome::Closed;
  videos_.push_back({std::string(eventId), frame + length, outcome});
}

void SimulatedAdProvider::openPanel(AdPanel panel, uint64_t frame) {
  // Indexed by the value of AdPanel, so the order here must match that enum.
  constexpr AdRequestKind kinds[] = {AdRequestKind::PrivacyPanel, AdRequestKind::ServicePanel,
                                     AdRequestKind::MoreGamesPanel, AdRequestKind::CleanDataPanel};
  record(kinds[static_cast<size_t>(panel)], {}, frame);
}

void SimulatedAdProvider::takeCompletions(uint64_t frame, std::vector<AdCompletion>& out) {
  if (videos_.empty()) return;
  // Request order is end order for videos of one length; a later, shorter video may end first.
  std::stable_sort(videos_.begin(), videos_.end(), [](const Video& a, const Video& b) { return a.endFrame < b.endFrame; });
  size_t done = 0;
  // The list is sorted by end frame, so the first video still running ends the search.
  while (done < videos_.size() && videos_[done].endFrame <= frame) {
    out.push_back({videos_[done].eventId, videos_[done].outcome});
    ++done;
  }
  videos_.erase(videos_.begin(), videos_.begin() + static_cast<std::ptrdiff_t>(done));
}

void SimulatedAdProvider::record(AdRequestKind kind, std::string argument, uint64_t frame) {
  ++counts_[static_cast<size_t>(kind)];
  requests_.push_back({kind, std::move(argument), frame});
  // Only the log is trimmed; the counts go on.
  if (requests_.size() > kRecentRequests) requests_.pop_front();
}

}  // namespace eng
