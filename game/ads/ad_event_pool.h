#pragma once
// The advert SDK's event pool as the game uses it: an event is acquired for a callback and gets
// a fresh id from the world's advert service (a counter written as a GUID, so a run's ids repeat
// with the run; outside a world a counter of its own); a rewarded video
// is tagged with the id, and when the video earns its reward the pool runs the callback on the
// game's thread. Releasing the event drops it: a reward reported after that is lost.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// What holds an acquired event: its id, empty while none is held.
struct AdEvent {
  std::string id;
  explicit operator bool() const { return !id.empty(); }
};

class AdEventPool {
 public:
  static AdEvent acquire(std::function<void()> callback);
  // Drops the event and empties `event`; an empty or unknown one is ignored.
  static void release(AdEvent& event);
  static bool held(std::string_view id);
  // Runs the callback of event `id`; false, and nothing runs, for an id not held.
  static bool run(std::string_view id);
  static size_t size() { return events_.size(); }
  // Drops every event and starts the ids outside a world from 1 again (for tests).
  static void reset();

 private:
  struct Entry {
    std::string id;
    std::function<void()> callback;
  };
  static inline std::vector<Entry> events_;
  static inline unsigned long long nextId_ = 1;
};

}  // namespace game
