#pragma once
// Times of day as the school clock keeps them (Main::datetime): seconds since midnight.

namespace game {

// hh:mm as seconds since midnight; clockTime(24, 0) is the length of a day.
constexpr float clockTime(int hours, int minutes) { return static_cast<float>(hours * 3600 + minutes * 60); }

}  // namespace game
