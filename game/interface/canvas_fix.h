#pragma once
// Puts the interface in front: whenever it is enabled, the nearest canvas on its own object or
// a parent draws above every other canvas (sorting order 32767, the highest). The default
// canvas carries one on "/Canvas".
#include "engine/core/behaviour.h"

namespace game {

class CanvasFix : public eng::Behaviour {
 public:
  static constexpr int kFrontOrder = 32767;

  CanvasFix() { receiveEnable(); }
  void onEnable() override;

  // Makes "CanvasFix" known to scene files: {"type": "CanvasFix"} (no fields).
  static void registerComponent();
};

}  // namespace game
