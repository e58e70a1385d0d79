// The ball games' rules of who plays, and the game club's seat claims (npc/clubs.cpp).
#pragma once

#include <string_view>

#include "engine/core/math.h"

namespace eng {
class SceneObject;
}  // namespace eng

namespace game {

class Character;

namespace npc {

// A participant of ball game `n` (1 tennis, 2 the pool, 5 basketball): present, not dead, gone
// or frozen, and in the club or the lesson of the sport.
bool ballGameParticipant(const Character* c, int n);
// The others that `c` counts on arrival: its PE classmates of the sport while it has a lesson,
// else the members of the club.
int ballGameCount(const Character& c, int n);
// The (k+1)-th participant other than `c` in number order; -1 when there are fewer.
int ballGameReceiver(const Character& c, int n, int k);
// The participant nearest to the ball (the first of equals); -1 when none.
int nearestToBall(eng::Vec3 ballPos, int n);

// A ball kicked off the grounds or into a hole falls for ever; once it is 20 m below the ground it
// comes back, at rest, 1 m above `point` (the gathering point of its game).
void bringBackLostBall(eng::SceneObject& ball, eng::Vec3 point);

// The karate move of a draw r from 0..9999 ("Nage", "Punch", "Kick2", "Kick", each band including
// its upper end); none above 5500, where the member steps about instead.
std::string_view karateMove(int r);

// Takes the first unclaimed game-club seat (10, then 31 to 36) for `no`; -1 when all are held.
int claimGameClubSeat(int no);
// Gives back every free seat that `no` claims or sits on.
void releaseFreeSeats(int no);

}  // namespace npc
}  // namespace game
