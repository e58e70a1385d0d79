// The least versions of the look and mission services the school day calls, until the
// character's looks and the mission window are built. Each does the part the day phases depend
// on and leaves the rest (camera range, mission rows) to those. The balloon, message line and
// floating texts live in speech.cpp.
#include <string>

#include "engine/animation/animator.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"

namespace game {

void Main::costumeEyeChange(int no, int cosNo, int eyeColor, int lod) {
  // The costume meshes and eye materials come with the looks; until then the model keeps the
  // costume and eyes its template brought.
  (void)no;
  (void)cosNo;
  (void)eyeColor;
  (void)lod;
}

void Main::SetMissionComplete(int no2) {
  if (Auto) return;
  // Only missions with a row in the mission table can be completed.
  constexpr int rows = static_cast<int>(tables::missionJ.size()) / 3;
  if (no2 < 0 || no2 >= missionMax || no2 >= rows) return;
  int& done = mis1.locked[static_cast<size_t>(no2)];
  if (done != 0) return;
  done = 1;
  missionSave();
  envSave();
}

}  // namespace game
