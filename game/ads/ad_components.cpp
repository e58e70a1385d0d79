/*
 * Passes the registration on to each class in turn; one call can cover several types, as
 * Receiver's does for BtnShield too.
 */
#include "game/ads/ad_components.h"

#include "game/ads/gift_box.h"
#include "game/ads/receiver.h"
#include "game/ads/rest_reminder.h"
#include "game/ads/rewarded_ad_script.h"
#include "game/ads/store_panels.h"

namespace game {

void registerAdComponents() {
  RewardedAdScript::registerComponent();
  Receiver::registerComponents();
  APKManager::registerComponents();
  GiftBoxOnClick::registerComponent();
  EyeManager::registerComponent();
}

}  // namespace game
