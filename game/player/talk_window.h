#pragma once
// What the talk window (player/talk_window.cpp) shares with its tests: the seam of its draws.
#include <functional>

namespace game::talk {

// The whole-number draws of the talk window (the kiss roll, the opinion changes, the word said),
// a <= r < b: the world's generator unless set (a test's own sequence of rolls).
inline std::function<int(int a, int b)> draw;

}  // namespace game::talk
