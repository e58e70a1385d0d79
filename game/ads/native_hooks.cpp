// What the store builds' native side and advert SDK ask of the game manager.
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/rewarded_ad_script.h"
#include "game/core/call_log.h"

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
  // -10 marks the hook as fired: it fires once per scene load.
  if (appTime == -10.0f || !isAdOK || isTopMenu || appTime > 0.0f) return;
  appTime = -10.0f;
  noteCall(Call::ShowAd, -1);
  if (RewardedAdScript* a = ads.get()) a->ShowAd();
}

void Main::acquireWeaponEvent() {
  if (weapon) return;
  const eng::Ref<Main> self(this);
  weapon = AdEventPool::acquire([self] {
    Main* m = self.get();
    if (!m) return;
    AdEventUtils::notePaid("weapon");
    m->RewardGetWeapon();
  });
}

void Main::releaseWeaponEvent() { AdEventPool::release(weapon); }

}  // namespace game
