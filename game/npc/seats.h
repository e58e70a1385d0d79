// The free seats of the school: seven groups of claimable seats, the claim and sitter tables in
// Main, and the searches that claim a seat where the people around it are not disliked on average.
#pragma once

#include <string_view>

namespace eng {
class SceneObject;
class World;
}  // namespace eng

namespace game {

class Character;

namespace npc {

// "/School/FreeSeat/Chair (k)" for k in 0..36; an empty path for any other k.
std::string_view seatPath(int k);
// Seat k's object, found again by its path (a seat removed from the scene reads as missing).
eng::SceneObject* seatObject(eng::World& w, int k);

// Draws seat numbers in 0 <= k < drawEnd, with replacement, `tries` times, and claims the first
// unclaimed one that `c` likes: the claim table holds c, the sitter table nobody. The claimed
// seat's number, or -1 when every draw failed.
int claimLikedSeat(Character& c, int tries, int drawEnd);

}  // namespace npc
}  // namespace game
