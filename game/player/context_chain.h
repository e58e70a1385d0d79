#pragma once
// The player's chain of context actions as data: the 28 contexts in their fixed order, each a
// name and the call that answers whether it does not apply, applies and lets the chain go on,
// or applies and ends the frame's dispatch. Character::Player2 runs the prologue, then these in
// order until one ends the frame.
#include <array>
#include <string_view>

#include "game/character/character.h"

namespace game::chain {

struct Step {
  std::string_view name;
  Character::Context (*run)(Character&);
};

inline constexpr int kSteps = 28;
using Steps = std::array<Step, kSteps>;

// The chain as the game runs it, context 1 first.
const Steps& steps();
// The chain Player2 runs now: steps(), unless a Substitute has put another in its place.
const Steps& inUse();

// A test seam: while it lives, Player2 runs `replacement` (which the caller keeps alive) instead
// of steps(); the one before comes back when it goes.
class Substitute {
 public:
  explicit Substitute(const Steps& replacement);
  ~Substitute();
  Substitute(const Substitute&) = delete;
  Substitute& operator=(const Substitute&) = delete;

 private:
  const Steps* previous_;
};

}  // namespace game::chain
