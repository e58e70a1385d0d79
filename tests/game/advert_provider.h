#pragma once
// The simulated advert provider of a test's world, set as the test needs it.
#include <cstdint>

#include "engine/ads/ads.h"
#include "engine/ads/simulated_ads.h"
#include "engine/core/world.h"

namespace game::testing {

inline eng::SimulatedAdProvider& simulatedAds(eng::World& world) { return *world.service<eng::Adverts>().simulated(); }

// Every rewarded video ready and ending as `videos` says after `frames` frames.
inline void setVideos(eng::World& world, eng::SimulatedAdSettings::Videos videos, uint32_t frames = 120) {
  eng::SimulatedAdSettings s = simulatedAds(world).settings();
  s.videos = videos;
  s.videoFrames = frames;
  simulatedAds(world).setSettings(s);
}

}  // namespace game::testing
