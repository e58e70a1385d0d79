#pragma once
// Lookups into a character's model that the start-up, the binding and the per-frame update share.
#include "engine/core/scene_object.h"
#include "game/character/character.h"

namespace game {

// The component T on `o`; null for a null object or one without it.
template <class T>
T* componentOf(eng::SceneObject* o) {
  return o ? o->getComponent<T>() : nullptr;
}

// The police officer, the maid, their turned forms and the second zombie kind carry their
// animator on the root, so the root is where a missing animator is looked for.
inline bool animatorOnRoot(int type) {
  return type == Character::SakuraType || type == Character::NaokoType || type == Character::ZombieSakuraType ||
         type == Character::ZombieNaokoType || type == 54;
}

}  // namespace game
