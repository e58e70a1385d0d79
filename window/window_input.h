#pragma once
// The window's input source: SDL's events, read once a frame in the Input stage, into the same
// input service the scripted runs use (engine/input/input.h).
//
//   keys          held by name: letters and digits in lower case ("a", "7"), the rest as SDL
//                 names them without spaces ("Space", "Escape", "LeftShift", "Return")
//   mouse         motion as "Mouse X" / "Mouse Y" (0.1 per pixel of the frame's motion, y up),
//                 the wheel as "Mouse ScrollWheel" (0.1 per notch); buttons left, right,
//                 middle; the pointer is -1, or touch 0 while the mouse-touch switch is on (F2),
//                 so the on-screen sticks can be held without a touch screen
//   touches       SDL fingers as touches 1 and up, in the order they go down
//   game pads     SDL game controllers in the standard layout: A B X Y as "joystick button"
//                 0 1 2 3, shoulders 4 5, Back 6, Start 7, stick presses 8 9; left stick
//                 "Horizontal" / "Vertical" (up +1), right stick "Horizontal2" / "Vertical2",
//                 triggers "Horizontal3" (right less left)
//   pad keys      WASD or the arrows move the left stick, IJKL the right; Space A, E B, Q X,
//                 R Y, Z L, C R, Return Start; they add to a real pad's values
//   window        a resize becomes the screen size; closing the window asks the run to end
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"

union SDL_Event;

namespace win {

// What the window and its input source share: the window's size, the switch and the close.
struct WindowInputShared {
  int width = 1280;
  int height = 720;
  bool mouseTouch = false;
  bool quit = false;
};

class WindowInput final : public eng::InputSource {
 public:
  explicit WindowInput(std::shared_ptr<WindowInputShared> shared);
  ~WindowInput() override;

  void poll(eng::World& world, eng::InputDeviceState& state, std::vector<eng::InputEvent>& events) override;

  // One SDL event into the state of the frame (poll calls it for each queued event).
  void take(const SDL_Event& e, eng::InputDeviceState& state, std::vector<eng::InputEvent>& events);

 private:
  void pointer(eng::InputEvent::Kind kind, int id, float x, float y, std::vector<eng::InputEvent>& events);
  void writeAxes(eng::InputDeviceState& state);
  int mousePointerId() const;

  std::shared_ptr<WindowInputShared> shared_;
  std::vector<void*> pads_;  // SDL_GameController handles, closed with the source
  std::map<long long, int> fingers_;  // SDL finger id -> touch id
  std::array<float, 5> padAxes_{};    // Horizontal, Vertical, Horizontal2, Vertical2, Horizontal3
  float triggerLeft_ = 0.0f, triggerRight_ = 0.0f;
  std::array<bool, 8> padKeys_{};     // left stick -x +x -y +y, right stick -x +x -y +y
  float mouseDx_ = 0.0f, mouseDy_ = 0.0f, wheel_ = 0.0f;
  bool hoverMoved_ = false;
  float hoverX_ = 0.0f, hoverY_ = 0.0f;
  int mouseTouchHeld_ = -2;  // the pointer id that went down with the left button; -2: none
};

}  // namespace win
