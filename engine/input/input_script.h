#pragma once
// A scripted input source, for tests and `school run --script FILE`: timed events, one a line.
//
//   # a comment; blank lines are skipped; a '#' after a command starts a comment too
//   @120 axis Horizontal 1                 held value of an axis (-1..1) until changed
//   @2.5s button "joystick button 0" down  pad button held ... until "up"
//   @130 key Space down                    key held ... until "up"
//   @131 mouse 1 down                      mouse button 0..2 held ... until "up"
//   @100 press 1 640 360                   pointer 1 goes down at screen pixel (640, 360)
//   @105 drag 1 700 360                    ... moves there
//   @110 release 1 700 360                 ... goes up there
//   @120 click /Canvas/StartMenu/Button1   the headless driver's click (Ui::click)
//   @125 type /Canvas/Chat/TextField "hi"  the driver's typing (Ui::type)
//   @200 native AttackBtnMgr SetShowAttackBtn 1   a native message to an object (World::sendMessage)
//   @1 gyro 0 0 0 1                        gyroscope attitude x y z w
//   @1 screen 1024 576                     screen size in pixels
//
// "@N" is frame N (the first frame of a run is 1); "@Ts" is the first frame whose game time is
// at least T seconds. Each poll fires, in file order, every event whose moment has come, so
// lines need not be in time order and an event whose moment passed before the source was
// installed fires at the first poll. Pointer ids: -1 the mouse, 0 and up touches; screen pixels
// count from the bottom-left corner, y up. Words with spaces go in double quotes, with \" and
// \\ inside. A held button or key that goes down and up in one frame shows no edge: put the two
// a frame apart. Clicks and typing go to the interface (world.service<Ui>()), which must exist
// by then: a world with a canvas has one.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace eng {

// A bad line: "FILE:LINE: what is wrong".
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ScriptedInput final : public InputSource {
 public:
  // Parses a whole script; `source` names it in errors (usually the file name). Throws
  // ScriptError at the first bad line.
  ScriptedInput(std::string_view text, std::string source);
  ~ScriptedInput() override;
  // Reads and parses `file`; an unreadable file is a ScriptError naming it.
  static std::unique_ptr<ScriptedInput> load(const std::filesystem::path& file);

  void poll(World& world, InputDeviceState& state, std::vector<InputEvent>& events) override;

  // Events not fired yet.
  size_t pendingCount() const;

  struct Step;  // one parsed line; defined in input_script.cpp

 private:
  std::string source_;
  std::vector<std::unique_ptr<Step>> steps_;
};

}  // namespace eng
