#pragma once
// The two touch regions of the in-game screen: TouchEventHandler on the left, TouchEventHandlerR
// on the right. A region takes the pointer events of its element (through the element's
// EventTrigger), keeps only those whose touch lies on its own side of the split line at 40 % of
// the screen width, and turns them into press, drag and pinch events for the floating sticks
// (joystick.h). With two fingers down each side picks the finger on its own side.
#include <cstdint>
#include <map>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/ui/ui_types.h"

namespace eng {
class Input;
}  // namespace eng

namespace game {

// Which comparison with the split line a component uses: the left region and the left stick
// take x < split, the right region x >= split and the right stick x > split, so a touch on the
// line itself reaches the right region but does not show the right stick.
enum class ScreenSide : uint8_t { Left, RightRegion, RightStick };

// The split line in screen pixels: 0.4 x the input's screen width.
float splitLine(const eng::Input& input);
bool onScreenSide(ScreenSide side, float x, float split);
// The screen point a side reads: the pointer position, or with two or more touches down touch 0
// when it lies on this side and then touch 1 when it does (so touch 1 wins when both do). No
// touch beyond the second is ever looked at.
eng::Vec2 sidePoint(const eng::Input& input, ScreenSide side);
bool sideTouchOk(const eng::Input& input, ScreenSide side);

class TouchRegion : public eng::Behaviour {
 public:
  explicit TouchRegion(ScreenSide side);

  bool IsPressing() const { return _isPressing; }
  bool IsDragging() const { return _isDragging; }
  bool IsPinching() const { return _isPinching; }
  ScreenSide side() const { return side_; }

  // The five pointer handlers; the element's EventTrigger calls them once the region started.
  void OnPointerDown(const eng::PointerEventData& e);
  void OnPointerUp(const eng::PointerEventData& e);
  void OnBeginDrag(const eng::PointerEventData& e);
  void OnEndDrag(const eng::PointerEventData& e);
  void OnDrag(const eng::PointerEventData& e);

  bool isTouchOk() const;
  // The side's touch point in the region's own rectangle, taken through the main camera at the
  // depth of minus its world z (the point itself, z 0, without a main camera).
  eng::Vec3 GetTapWorldPoint() const;
  void OnDragInWorldPoint();
  // One pinch measurement over the first two dragging pointers (by pointer id); no pointer
  // handler calls it.
  void OnPinch();

  void onStart() override;

  bool _isPressing = false;
  bool _isDragging = false;
  bool _isPinching = false;
  eng::Vec3 _beforeTapWorldPoint{0.0f};
  float _beforeDistanceOfPinch = 0.0f;
  std::map<int, eng::PointerEventData> _draggingDataDict;

  // Each event holds one empty handler from the start, so raising one never meets an empty list;
  // subscribing answers the id that unsubscribing takes.
  eng::UiEvent<bool> onPress;
  eng::UiEvent<> onBeginPress;
  eng::UiEvent<> onEndPress;
  eng::UiEvent<eng::Vec2> onDrag;
  eng::UiEvent<eng::Vec3> onDragIn3D;
  eng::UiEvent<> onBeginDrag;
  eng::UiEvent<> onEndDrag;
  eng::UiEvent<float> onPinch;
  eng::UiEvent<> onBeginPinch;
  eng::UiEvent<> onEndPinch;

 private:
  ScreenSide side_;
};

class TouchEventHandler final : public TouchRegion {
 public:
  TouchEventHandler() : TouchRegion(ScreenSide::Left) {}
};

class TouchEventHandlerR final : public TouchRegion {
 public:
  TouchEventHandlerR() : TouchRegion(ScreenSide::RightRegion) {}
};

void registerTouchRegions();

}  // namespace game
