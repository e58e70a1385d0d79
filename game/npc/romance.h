// Romance between the player and another character (npc/romance.cpp): what the routines share
// with their tests and the benchmark.
#pragma once

#include <functional>

namespace game::npc {

// The whole-number draws of the confession, the kiss, the contact IDs and the witnesses,
// a <= r < b: the world's generator unless set (a test's own sequence of rolls).
inline std::function<int(int a, int b)> romanceDraw;

// The characters who see `actor` confess to (`kissing` false) or kiss `partner`: a jealous lover
// loses regard and may break up, other students come over, and staff who see a kiss come to
// catch the kisser.
void witnessRomance(int actor, int partner, bool kissing);

}  // namespace game::npc
