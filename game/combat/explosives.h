#pragma once
// The time bombs and mines an item can be. Dropped by the one who holds it, a bomb or mine is
// set off: `trigger` starts the time bomb's fuse and arms the mine. The fuse, the safety time
// and the blast are the combat pass's.
#include "engine/core/behaviour.h"

namespace game {

class TimeBomb : public eng::Behaviour {
 public:
  bool trigger = false;

  // Makes "TimeBomb" known to scene files: {"type": "TimeBomb"}.
  static void registerComponent();
};

class Mime : public eng::Behaviour {
 public:
  bool trigger = false;

  // Makes "Mime" known to scene files: {"type": "Mime"}.
  static void registerComponent();
};

}  // namespace game
