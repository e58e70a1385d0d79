#pragma once
// The pad's buttons by the names the game reads them under, and an input source that holds the
// buttons a test sets until it clears them.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"

namespace game::testing {

inline constexpr const char* kA = "joystick button 0";
inline constexpr const char* kB = "joystick button 1";
inline constexpr const char* kX = "joystick button 2";
inline constexpr const char* kY = "joystick button 3";
inline constexpr const char* kL = "joystick button 4";
inline constexpr const char* kR = "joystick button 5";

// Pad buttons held as the test sets them, read at the next poll.
struct PadSource final : eng::InputSource {
  std::set<std::string, std::less<>> buttons;
  void poll(eng::World&, eng::InputDeviceState& state, std::vector<eng::InputEvent>&) override {
    state.buttons = buttons;
  }
};

}  // namespace game::testing
