#pragma once
// A seat that one character at a time can hold: the class-room and staff-room chairs ("Chair")
// and the cafe's chairs (tagged "CafeChair"). `reserveNo` is the holder's number, -1 free.
#include "engine/core/behaviour.h"

namespace game {

class chair : public eng::Behaviour {
 public:
  int reserveNo = -1;

  // Holds the seat for character `no`, or frees it (-1). A held chair with a body stands still
  // (kinematic): whoever sits down puts its body inside the chair, which would otherwise be
  // shoved away, its seat mark with it. Freed, a chair standing on its own (not carried) is
  // moved by physics again.
  void hold(int no);

  // Makes "chair" known to scene files: {"type": "chair"}.
  static void registerComponent();
};

}  // namespace game
