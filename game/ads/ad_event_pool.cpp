/*
 * Keeps the callbacks of acquired events in one static list, looked up by id. Running an event
 * leaves its entry in place, so it can run again until release or reset takes it out.
 */
#include "game/ads/ad_event_pool.h"

#include <algorithm>
#include <cstdio>

#include "engine/ads/ads.h"
#include "engine/core/world.h"

namespace game {

AdEvent AdEventPool::acquire(std::function<void()> callback) {
  std::string id;
  if (eng::World* w = eng::World::currentOrNull()) {
    id = w->service<eng::Adverts>().newEventId();
  } else {
    char text[40];
    // The counter is zero-padded to twelve hex digits: 26 ends the id in 00000000001a.
    std::snprintf(text, sizeof text, "ffffffff-0000-4000-8000-%012llx", nextId_++);
    id = text;
  }
  events_.push_back({id, std::move(callback)});
  return AdEvent{id};
}

void AdEventPool::release(AdEvent& event) {
  if (event.id.empty()) return;
  std::erase_if(events_, [&](const Entry& e) { return e.id == event.id; });
  event.id.clear();
}

bool AdEventPool::held(std::string_view id) {
  return std::any_of(events_.begin(), events_.end(), [&](const Entry& e) { return e.id == id; });
}

bool AdEventPool::run(std::string_view id) {
  for (const Entry& e : events_) {
    if (e.id != id) continue;
    // A copy: the callback may acquire or release events.
    const std::function<void()> callback = e.callback;
    if (callback) callback();
    // The loop must end here: the callback may have changed events_, which would invalidate its
    // iterator.
    return true;
  }
  return false;
}

void AdEventPool::reset() {
  events_.clear();
  nextId_ = 1;
}

}  // namespace game
