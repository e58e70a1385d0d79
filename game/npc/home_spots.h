#pragma once
// The spot one cycle of life at home goes to (npc/leaving_home.cpp), by the clock and a draw.

namespace game::home {

enum class Spot {
  A,       // by day: the house's sofa, the flat's chair
  B,       // the bed (a house's night set)
  Point,   // a spot of Main::points every resident shares
  Wander,  // a reachable point within 4 m
};

struct Pick {
  Spot spot;
  int point = -1;  // the Main::points entry of Spot::Point
};

// For a draw `a` of 0..999 at `datetime` (seconds since midnight): from 22:00 to before 06:00
// the bed whatever the draw; by day A below 200, B below 300, points 1, 20 and 21 below 400, 500
// and 600, and a wander for the rest.
Pick pickSpot(int a, float datetime);

}  // namespace game::home
