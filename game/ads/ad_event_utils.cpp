/*
 * Guards the single rewarded video. PostEvent checks that none is pending and that the event is
 * held, records it as pending and asks the SDK; the report comes back through onVideoEnded, which
 * matches the id, frees the slot and either runs the pool's callback or lifts the pause.
 * Interstitial and treasure box requests are counted, noted and passed on outside this rule.
 */
#include "game/ads/ad_event_utils.h"

#include "engine/ads/ads.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

AdEventUtils::Requests AdEventUtils::requests_;

void AdEventUtils::resetAll() {
  requests_ = {};
  pending_.reset();
  AdEventPool::reset();
}

eng::Adverts* AdEventUtils::sdk() {
  eng::World* w = eng::World::currentOrNull();
  return w ? &w->service<eng::Adverts>() : nullptr;
}

bool AdEventUtils::PostEvent(const AdEvent& event) {
  noteCall(Call::PostEvent, -1);
  if (refusedWhilePending("event " + event.id)) return false;
  if (!event || !AdEventPool::held(event.id)) {
    eng::logInfo("rewarded video refused: its event is not held (its owner is not enabled)");
    return false;
  }
  eng::Adverts* ads = sdk();
  // Leaving before anything is recorded keeps a video from staying pending with no request behind
  // it.
  if (!ads) return false;
  ads->setCompletionHandler(&AdEventUtils::onVideoEnded);
  // Set before the request, so that an end reported from within showRewardedVideo would still find
  // its match.
  pending_ = Pending{event.id, eng::World::current().time().frameCount()};
  ++requests_.events;
  ads->showRewardedVideo(event.id);
  return true;
}

void AdEventUtils::ShowInterstitialAd() {
  ++requests_.interstitial;
  noteCall(Call::ShowInterstitialAd, -1);
  if (eng::Adverts* ads = sdk()) ads->showInterstitial();
}

void AdEventUtils::BaoXiang() {
  ++requests_.treasureBox;
  noteCall(Call::BaoXiang, -1);
  if (eng::Adverts* ads = sdk()) ads->showTreasureBox();
}

bool AdEventUtils::refusedWhilePending(std::string_view what) {
  if (!pending_) return false;
  ++requests_.refused;
  // The length is passed along because a string_view need not end in a zero byte.
  eng::logInfo("rewarded video for %.*s refused: the video of event %s is still under way", static_cast<int>(what.size()),
               what.data(), pending_->eventId.c_str());
  return true;
}

std::string AdEventUtils::Log(std::string value) {
  eng::logDebug("%s", value.c_str());
  return value;
}

bool AdEventUtils::RewardedVideoReady() {
  const eng::Adverts* ads = sdk();
  return ads && ads->rewardedVideoReady("rewardedVideo");
}

void AdEventUtils::onVideoEnded(const eng::AdCompletion& ended) {
  if (!pending_ || pending_->eventId != ended.eventId) {
    eng::logDebug("rewarded video end for event %s ignored: it is not the video under way", ended.eventId.c_str());
    return;
  }
  // Freed before the callback runs, so that the callback can ask for another video without being
  // refused.
  pending_.reset();
  if (ended.outcome == eng::VideoOutcome::Rewarded) {
    // When the event was still held, the pause is left as its callback set it.
    if (AdEventPool::run(ended.eventId)) return;
    eng::logInfo("rewarded video of event %s earned its reward after the event was released: nothing paid",
                 ended.eventId.c_str());
  } else {
    ++requests_.failedVideos;
    eng::logInfo("rewarded video of event %s ended without its reward", ended.eventId.c_str());
  }
  // Whatever asked for the video paused the game until its reward; nothing else would end it.
  Main::pause = false;
}

}  // namespace game
