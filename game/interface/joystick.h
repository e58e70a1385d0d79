#pragma once
// The floating on-screen sticks: Joystick on the left part of the screen, JoystickR on the right.
// A stick listens to its touch region (touch_regions.h): a press on its side brings the stick
// under the finger, its knob "Stick" follows the finger's offset from the press point up to
// `_radius` canvas units, the cursor marks the finger, and lifting the finger hides both and
// centres the knob. `Position` is the knob's offset / `_radius`: length at most 1, (0, 0) at rest.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/ui_types.h"
#include "game/interface/touch_regions.h"

namespace eng {
class SceneObject;
}  // namespace eng

namespace game {

class FloatingStick : public eng::Behaviour {
 public:
  static constexpr const char* STICK_NAME = "Stick";

  explicit FloatingStick(ScreenSide side) : side_(side) {}

  eng::Vec2 Position() const { return _position; }
  // Places the knob and sets `_position` from it.
  void _stickPosition(eng::Vec3 v);
  // Whether the knob is known; an empty `_stick` adopts a direct child "Stick" on the way.
  bool IsInitialized();
  // Makes the knob when the stick has none.
  void InitIfNeeded();
  bool isTouchOk() const;
  // The side's touch point in the stick's own rectangle (z 0).
  eng::Vec3 GetTouchPointInWorld() const;
  // Whether the stick shows (its scale is not 0).
  bool shown() const;

  void OnBeginPress();
  void OnEndPress();
  void OnEndDrag();
  void OnDrag(eng::Vec2 delta);

  void onStart() override;
  void onDestroy() override;

  eng::Ref<eng::SceneObject> _cursor;
  eng::Ref<TouchRegion> touchEventHandler;
  eng::Ref<eng::SceneObject> _stick;
  float _radius = 100.0f;
  eng::Vec2 _position{0.0f};

 private:
  void hide();
  ScreenSide side_;
  // The handlers added to the region, removed again when the stick goes.
  eng::Ref<TouchRegion> subscribed_;
  uint32_t beginPressId_ = 0, endPressId_ = 0, endDragId_ = 0, dragId_ = 0;
};

class Joystick final : public FloatingStick {
 public:
  Joystick() : FloatingStick(ScreenSide::Left) {}
};

class JoystickR final : public FloatingStick {
 public:
  JoystickR() : FloatingStick(ScreenSide::RightStick) {}
};

// "Joystick" and "JoystickR" in scene files: `touchEventHandler` (the path of an object with a
// TouchEventHandler, a TouchEventHandlerR for JoystickR), `_cursor` (optional path), `_radius`.
void registerJoysticks();

}  // namespace game
