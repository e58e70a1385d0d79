/*
 * Passes each advert request to the one provider, stamped with the world's current frame number,
 * and brings the ends of rewarded videos back. The constructor installs a provider before it hooks
 * the start of the frame, so the hook has one to ask. On each frame the hook drains the provider
 * and calls the game's handler once for every video that ended.
 */
#include "engine/ads/ads.h"

#include "engine/ads/simulated_ads.h"

#include <cstdio>

namespace eng {

std::string_view adRequestKindName(AdRequestKind kind) {
  switch (kind) {
    case AdRequestKind::RewardedVideo: return "rewardedVideo";
    case AdRequestKind::Interstitial: return "interstitial";
    case AdRequestKind::TreasureBox: return "treasureBox";
    case AdRequestKind::PrivacyPanel: return "privacy";
    case AdRequestKind::ServicePanel: return "service";
    case AdRequestKind::MoreGamesPanel: return "more";
    case AdRequestKind::CleanDataPanel: return "clean";
    case AdRequestKind::HideAntiAddictionLoading: return "antiAddictionLoading";
    case AdRequestKind::AntiAddictionLog: return "antiAddictionLog";
  }
  return "unknown";
}

Adverts::Adverts(World& world) : world_(world) {
  setProvider(nullptr);
  world_.addHook(Stage::FrameStart, [this](World&) { deliver(); });
}

Adverts::~Adverts() = default;

void Adverts::setProvider(std::unique_ptr<AdProvider> provider) {
  if (!provider) {
    auto made = std::make_unique<SimulatedAdProvider>();
    // The plain pointer is taken before the move, which leaves `made` null.
    simulated_ = made.get();
    provider_ = std::move(made);
    return;
  }
  simulated_ = dynamic_cast<SimulatedAdProvider*>(provider.get());
  provider_ = std::move(provider);
}

std::string Adverts::newEventId() {
  char id[40];
  // The 24 fixed characters and 12 hexadecimal digits fill 36 of the 40 bytes; the first id ends
  // in 000000000001.
  std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012llx", nextEventNumber_++);
  return id;
}

void Adverts::showRewardedVideo(std::string_view eventId) { provider_->showRewardedVideo(eventId, world_.time().frameCount()); }
void Adverts::showInterstitial() { provider_->showInterstitial(world_.time().frameCount()); }
void Adverts::showTreasureBox() { provider_->showTreasureBox(world_.time().frameCount()); }
void Adverts::openPanel(AdPanel panel) { provider_->openPanel(panel, world_.time().frameCount()); }
void Adverts::hideAntiAddictionLoading() { provider_->hideAntiAddictionLoading(world_.time().frameCount()); }
void Adverts::setAntiAddictionLog(bool on) { provider_->setAntiAddictionLog(on, world_.time().frameCount()); }

void Adverts::deliver() {
  ended_.clear();
  provider_->takeCompletions(world_.time().frameCount(), ended_);
  // Without a handler the ended videos are dropped: the provider has already given them up.
  if (ended_.empty() || !handler_) return;
  // The handler runs game code, which may ask for the next video: deliver from a local list.
  const std::vector<AdCompletion> ended = std::move(ended_);
  // A moved-from vector has no promised contents, so it is emptied explicitly.
  ended_.clear();
  for (const AdCompletion& c : ended) handler_(c);
}

}  // namespace eng
