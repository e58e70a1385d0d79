#pragma once
// What the talk window (player/talk_window.cpp) shares with its tests and with the other prompts
// that show money: the seam of its draws and the dollar form of a sum of yen.
#include <functional>
#include <string>

namespace game::talk {

// The whole-number draws of the talk window (the kiss roll, the opinion changes, the word said),
// a <= r < b: the world's generator unless set (a test's own sequence of rolls).
inline std::function<int(int a, int b)> draw;

// A sum of yen as the second variant shows it: yen / 100 with one decimal, rounded to nearest,
// or the whole number when the sum is a whole number of dollars ("0.6" for 60, "2.5" for 250,
// "5" for 500, "-1.2" for -120). Appends to a text the caller keeps.
void appendDollars(std::string& out, int yen);

}  // namespace game::talk
