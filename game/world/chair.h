#pragma once
// A seat that one character at a time can hold: the class-room and staff-room chairs ("Chair")
// and the cafe's chairs (tagged "CafeChair"). `reserveNo` is the holder's number, -1 free.
#include "engine/core/behaviour.h"

namespace game {

class chair : public eng::Behaviour {
 public:
  int reserveNo = -1;

  // Makes "chair" known to scene files: {"type": "chair"}.
  static void registerComponent();
};

}  // namespace game
