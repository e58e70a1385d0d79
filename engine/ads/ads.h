#pragma once
// The world's advert service: it holds the advert provider (a simulated one unless another is
// set) and hands the ends of rewarded videos to the game at the start of each frame, on the
// game's thread, whether or not the game is paused.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/ad_provider.h"
#include "engine/core/world.h"

namespace eng {

class SimulatedAdProvider;

class Adverts final : public Service {
 public:
  // Starts with a SimulatedAdProvider of default settings (no video is ever ready).
  explicit Adverts(World& world);
  ~Adverts() override;

  AdProvider& provider() { return *provider_; }
  const AdProvider& provider() const { return *provider_; }
  // Replaces the provider (null puts a default simulated one back). Videos asked of the old one
  // never end.
  void setProvider(std::unique_ptr<AdProvider> provider);
  // The provider when it is the simulated one, else null.
  SimulatedAdProvider* simulated() { return simulated_; }

  // Receives each ended rewarded video, at the start of the frame in which the provider reports
  // it. One handler; a new one replaces the old.
  using CompletionHandler = std::function<void(const AdCompletion&)>;
  void setCompletionHandler(CompletionHandler handler) { handler_ = std::move(handler); }

  // A fresh event id, the text of a GUID made from a counter of this world: ids never repeat
  // within a world, and a run repeats its ids.
  std::string newEventId();

  // The provider's requests with the current frame.
  bool rewardedVideoReady(std::string_view placement) const { return provider_->rewardedVideoReady(placement); }
  void showRewardedVideo(std::string_view eventId);
  void showInterstitial();
  void showTreasureBox();
  void openPanel(AdPanel panel);
  void hideAntiAddictionLoading();
  void setAntiAddictionLog(bool on);

 private:
  void deliver();

  World& world_;
  std::unique_ptr<AdProvider> provider_;
  SimulatedAdProvider* simulated_ = nullptr;
  CompletionHandler handler_;
  std::vector<AdCompletion> ended_;  // reused each frame
  unsigned long long nextEventNumber_ = 1;
};

}  // namespace eng
