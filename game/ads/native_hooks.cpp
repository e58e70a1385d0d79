// What the store builds' native side and advert SDK ask of the game manager.
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/ads/ad_event_utils.h"

namespace game {

void Main::SetNPCState(bool on) {
  // Roots of the scene, not the cast lists: the switch reveals whatever carries a character,
  // including one that left the lists.
  const std::vector<eng::SceneObject*> roots = world().roots();
  for (eng::SceneObject* root : roots) {
    Character* c = root->getComponent<Character>();
    if (!c || c->no == playerNo || root == characterObject(playerNo)) continue;
    root->setActive(true);
    c->setEnabled(on);
  }
}

void Main::AdUpdate() {
  // -10 marks the interval advert as asked for: it is asked for once.
  if (appTime == -10.0f || !isAdOK || isTopMenu || appTime > 0.0f) return;
  appTime = -10.0f;
  AdEventUtils::ShowIntervalAd();
}

}  // namespace game
