#pragma once
// The input of a world (world.service<Input>()): pad axes and buttons by name, keys, the mouse,
// touches, the gyroscope and the screen size, read from one InputSource. The source is polled
// once per frame at the start of the Input stage; edges ("pressed this frame", "released this
// frame") come from comparing held states between polls, so each edge is seen by every reader
// of exactly one frame. Pointer events of the frame then go, one by one, to the dispatcher (the
// UI, ui.h), with the pointer state already moved to each event as it is delivered.
//
// Names: axes "Horizontal", "Vertical" (left stick), "Horizontal2", "Vertical2", "Horizontal3"
// (the pad's third to fifth axes), "Mouse X", "Mouse Y", "Mouse ScrollWheel"; pad buttons
// "joystick button 0" to "joystick button 19"; keys by any name ("Space", "Escape", "a" ...).
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace eng {

inline constexpr int kDefaultScreenWidth = 1280;
inline constexpr int kDefaultScreenHeight = 720;

// True for the axis names above; for the pad button names above.
bool isAxisName(std::string_view name);
bool isPadButtonName(std::string_view name);

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0.0f};       // screen pixels, origin bottom-left, y up
  Vec2 deltaPosition{0.0f};  // since the previous frame
  TouchPhase phase = TouchPhase::Stationary;
};

// What a source reports. Held values stay as they are between polls unless the source changes
// them, so a scripted source writes only changes and a window source may write everything.
struct InputDeviceState {
  std::map<std::string, float, std::less<>> axes;  // -1..1 (clamped when read)
  std::set<std::string, std::less<>> buttons;      // pad buttons held
  std::set<std::string, std::less<>> keys;         // keys held
  std::array<bool, 3> mouseButtons{};              // left, right, middle held
  Quat gyroAttitude{1.0f, 0.0f, 0.0f, 0.0f};
  int screenWidth = kDefaultScreenWidth;
  int screenHeight = kDefaultScreenHeight;
};

// One event of a frame, in the order it happened. Pointer events carry an id (-1 the mouse,
// 0 and up touches) and a screen position; Click and Type address a widget by path (the
// headless driver's actions, see Ui::click and Ui::type).
struct InputEvent {
  // Native: a message from the platform's native side, `message` with `text` to the object
  // named `path` (World::sendMessage); it does not reach the interface.
  enum class Kind : uint8_t { PointerDown, PointerMove, PointerUp, Click, Type, Native };
  Kind kind = Kind::PointerDown;
  int pointerId = 0;
  Vec2 position{0.0f};
  std::string path;
  std::string text;
  std::string message;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Once per frame: updates `state` and appends this frame's events to `events` in order.
  virtual void poll(World& world, InputDeviceState& state, std::vector<InputEvent>& events) = 0;
};

class Input final : public Service {
 public:
  explicit Input(World& world);
  ~Input() override;

  // Replaces the source (null: none, so everything reads idle from the next poll). Held pad
  // buttons, keys and axes of the old source are dropped, and so are touches.
  void setSource(std::unique_ptr<InputSource> source);
  InputSource* source() const { return source_.get(); }

  // Pad axis by name in -1..1; 0 for an axis nobody moved. An unknown name is logged once.
  float getAxis(std::string_view name) const;
  // Pad button held / went down this frame / went up this frame. Unknown names: logged once, false.
  bool getButton(std::string_view name) const;
  bool getButtonDown(std::string_view name) const;
  bool getButtonUp(std::string_view name) const;
  // Keys by name, same rules; any non-empty name is a key.
  bool getKey(std::string_view name) const;
  bool getKeyDown(std::string_view name) const;
  bool getKeyUp(std::string_view name) const;

  // Touches down this frame (or lifted this frame, phase Ended), in the order they went down.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // Index outside 0..touchCount()-1: logged once, a default Touch.
  Touch getTouch(int index) const;
  // The pointer: where the last pointer event of any id happened (a touch moves it too, as the
  // platform lets a single touch stand for the mouse); the screen centre before any.
  Vec2 mousePosition() const { return mousePosition_; }
  // Mouse buttons 0 (left), 1 (right), 2 (middle). Button 0 is also held while any pointer or
  // touch is down. Other numbers: logged once, false.
  bool getMouseButton(int button) const;
  bool getMouseButtonDown(int button) const;
  bool getMouseButtonUp(int button) const;

  // The gyroscope; its attitude reads identity while it is disabled (the default).
  bool gyroEnabled() const { return gyroEnabled_; }
  void setGyroEnabled(bool on) { gyroEnabled_ = on; }
  Quat gyroAttitude() const;

  // Screen size in pixels (1280 x 720 unless the source or setResolution says otherwise).
  int screenWidth() const { return state_.screenWidth; }
  int screenHeight() const { return state_.screenHeight; }
  Vec2 screenSize() const { return Vec2(static_cast<float>(state_.screenWidth), static_cast<float>(state_.screenHeight)); }
  // Sizes below 1 pixel are logged and refused.
  void setResolution(int width, int height, bool fullScreen);
  bool fullScreen() const { return fullScreen_; }

  // For the UI: receives each event of the frame in order, after the pointer state moved to it.
  using Dispatcher = std::function<void(const InputEvent&)>;
  void setDispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }
  // Moves touches, mouse position and pointer-down state to `event` (pointer kinds only). The
  // frame's poll calls it; the headless driver calls it for the events it makes.
  void applyPointerEvent(const InputEvent& event);

  // The polled state; for tests and the window.
  const InputDeviceState& state() const { return state_; }
  // The Input stage: ages touches, polls the source, computes edges, delivers events.
  void poll();

 private:
  bool mouseHeldNow(int button) const;
  void shareScreenSize();

  World& world_;
  std::unique_ptr<InputSource> source_;
  Dispatcher dispatcher_;
  InputDeviceState state_;
  std::set<std::string, std::less<>> previousButtons_;
  std::set<std::string, std::less<>> previousKeys_;
  std::array<bool, 3> previousMouse_{};
  std::vector<Touch> touches_;
  std::set<int> pointersDown_;
  std::vector<InputEvent> events_;
  Vec2 mousePosition_{kDefaultScreenWidth / 2.0f, kDefaultScreenHeight / 2.0f};
  bool gyroEnabled_ = false;
  bool fullScreen_ = true;
};

}  // namespace eng
