// The settings and mission records between the live game and the save store.
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/save_data.h"

namespace game {

void Main::envCopy() {
  // The store fits every stored array to the record's length when it reads env2, so one
  // assignment is the element-by-element copy, and entries env2 never held keep their defaults.
  env1 = env2;
}

bool Main::envSave() {
  env1.uuid = uuid;
  env1.axis = axis;
  env1.BloodOK = BloodOk;
  env1.ZombieSpawn = ZombieSpawn;
  env1.isCat = isCat;
  // Before the player exists (a save during start-up) only the statics are taken.
  if (const Character* player = character(playerNo)) {
    copyPlayerLook(env1, *player);
    // The record keeps the best count ever reached; a new game starts counting from 0 again.
    if (env1.zombieKillerCount < player->zombieKillCount) env1.zombieKillerCount = player->zombieKillCount;
  }
  SaveData::SetClass("env1", env1);
  // A failure is logged by the store; the record stays in memory for the next save.
  return SaveData::Save().outcome != eng::PrefsSaveResult::Outcome::Failed;
}

void Main::missionSave() {
  SaveData::SetClass("mis1", mis1);
  SaveData::Save();
}

}  // namespace game
