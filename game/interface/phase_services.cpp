// The mission services the school day calls: a mission completed is marked in the mission
// record and both records are saved; a reward collected pays the player and the record. The
// costume change is in core/looks.cpp; the balloon, message line and floating texts live in speech.cpp.
#include <algorithm>
#include <cstdlib>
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

void Main::GetMissionReward() {
  constexpr int rows = static_cast<int>(tables::missionJ.size()) / 3;
  const int last = std::min({static_cast<int>(mis1.locked.size()), missionMax, rows});
  for (int m = 0; m < last; ++m) {
    int& progress = mis1.locked[static_cast<size_t>(m)];
    if (progress != 1) continue;
    progress = 2;
    // Money and points always come from the Japanese table, whichever language shows.
    const int yen = std::atoi(missionJ[static_cast<size_t>(3 * m + 1)]);
    const int gp = std::atoi(missionJ[static_cast<size_t>(3 * m + 2)]);
    if (Character* player = character(codes::playerNo)) player->money += yen;
    mis1.GP += gp;
    missionSave();
    return;
  }
}

}  // namespace game
