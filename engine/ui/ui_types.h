#pragma once
// Small types of the interface: pointer event data, the listener list of buttons and fields,
// and the enums of the widgets.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace eng {

// Screen pixels have their origin at the bottom-left corner, x right, y up.
struct PointerEventData {
  int pointerId = 0;       // -1 the mouse, 0 and up the touches; the headless click uses kDriverPointerId
  Vec2 position{0.0f};     // now, screen pixels
  Vec2 delta{0.0f};        // movement since this pointer's previous event, screen pixels
  Vec2 pressPosition{0.0f};
};

inline constexpr int kMousePointerId = -1;
inline constexpr int kDriverPointerId = -100;

enum class PointerEventKind : uint8_t { Down, Up, Click, BeginDrag, Drag, EndDrag };

// Bit of each kind, for PointerHandler::handledPointerEvents.
constexpr uint32_t pointerBit(PointerEventKind k) { return 1u << static_cast<unsigned>(k); }
inline constexpr uint32_t kAllPointerEvents = 0x3f;

enum class RenderMode : uint8_t { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

enum class TextAnchor : uint8_t {
  UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

// Listeners of a button's click or a field's edits. Invoking runs a snapshot, so a listener may
// add or remove listeners (itself included): removed ones that have not run yet are skipped,
// added ones wait for the next invoke.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = uint32_t;

  ListenerId addListener(Listener fn) {
    entries_.push_back({nextId_, std::move(fn)});
    return nextId_++;
  }
  // Unknown or already removed ids are ignored.
  void removeListener(ListenerId id) { std::erase_if(entries_, [id](const Entry& e) { return e.id == id; }); }
  void removeAllListeners() { entries_.clear(); }
  int listenerCount() const { return static_cast<int>(entries_.size()); }

  void invoke(Args... args) {
    if (entries_.empty()) return;
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) {
      const bool stillThere = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.id == e.id; });
      if (stillThere) e.fn(args...);
    }
  }

 private:
  struct Entry {
    ListenerId id;
    Listener fn;
  };
  std::vector<Entry> entries_;
  ListenerId nextId_ = 1;
};

}  // namespace eng

namespace eng {

// A rectangle in screen pixels.
struct ScreenRect {
  Vec2 min{0.0f};
  Vec2 max{0.0f};
  // Edges included, so two widgets that share an edge both answer for a point on it.
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  Vec2 center() const { return (min + max) * 0.5f; }
  Vec2 size() const { return max - min; }
};

}  // namespace eng
