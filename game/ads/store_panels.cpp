/*
 * Ties scene objects to the advert SDK. The small components ask for an interstitial or adjust the
 * SDK, while APKManager runs the information buttons: on enable it records itself as the shared
 * instance, wires its buttons once and turns the store code into a bit mask that Set applies to
 * its objects. Refresh applies the store again through that instance, and a click goes through
 * openPanel to the SDK.
 */
#include "game/ads/store_panels.h"

#include <string>

#include "engine/ads/ads.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_event_utils.h"

namespace game {

namespace {

// Searches depth first, and a button on the object itself wins over those below it. A null object
// gives null, so callers can pass an unset reference.
eng::Button* firstButton(eng::SceneObject* o) {
  if (!o) return nullptr;
  if (eng::Button* b = o->getComponent<eng::Button>()) return b;
  for (eng::SceneObject* child : o->children())
    if (eng::Button* b = firstButton(child)) return b;
  return nullptr;
}

void openPanel(eng::AdPanel panel) {
  // Without an SDK the click does nothing.
  if (eng::Adverts* ads = AdEventUtils::sdk()) ads->openPanel(panel);
}

}  // namespace

void ShowAD::onEnable() { AdEventUtils::ShowInterstitialAd(); }

void StartPanel::ShowAD_IsBlack(bool isBlack) {
  (void)isBlack;
  AdEventUtils::ShowInterstitialAd();
}

void GameScene::onAttach() {
  eng::Adverts& ads = world().service<eng::Adverts>();
  ads.hideAntiAddictionLoading();
  ads.setAntiAddictionLog(false);
}

void APKManager::onEnable() {
  // The component enabled last becomes the one Refresh reaches.
  instance_ = this;
  wireButtons();
  applyStore();
}

void APKManager::onDestroy() {
  // Only the current holder clears the reference, so destroying an older component leaves a newer
  // one registered.
  if (instance_.get() == this) instance_.reset();
}

void APKManager::wireButtons() {
  // Once, at the first enable (the objects are all there by then): each button keeps exactly
  // the one operation, whatever the scene connected to it.
  if (wired_) return;
  wired_ = true;
  const eng::Ref<APKManager> self(this);
  const auto wire = [&](eng::SceneObject* o, void (APKManager::*op)()) {
    eng::Button* b = firstButton(o);
    if (!b) return;
    b->onClick().removeAllListeners();
    // Captures self and op by value because the listener outlives this function and its locals.
    b->onClick().addListener([self, op] {
      if (APKManager* m = self.get()) (m->*op)();
    });
  };
  wire(privacy.get(), &APKManager::Privacy);
  wire(service.get(), &APKManager::Service);
  wire(more.get(), &APKManager::More);
  wire(clean.get(), &APKManager::CleanPackage);
}

void APKManager::applyStore() {
  const eng::AdProvider& sdk = world().service<eng::Adverts>().provider();
  // A store without a mask leaves the objects and mask_ as they were; only the log line is
  // written.
  if (const std::optional<int> m = maskFor(sdk.storeCode(), sdk.subBrand())) {
    Set(*m);
    return;
  }
  AdEventUtils::Log("不支持自动设置的平台 :" + sdk.storeLabel());
}

void APKManager::Privacy() { openPanel(eng::AdPanel::Privacy); }
void APKManager::Service() { openPanel(eng::AdPanel::Service); }
void APKManager::More() { openPanel(eng::AdPanel::MoreGames); }
void APKManager::CleanPackage() { openPanel(eng::AdPanel::CleanData); }

void APKManager::Set(int b) {
  mask_ = b;
  const auto show = [](const eng::Ref<eng::SceneObject>& o, bool on) {
    if (eng::SceneObject* p = o.get()) p->setActive(on);
  };
  // A mask of 14 (8 + 4 + 2) shows privacy, service and more, and hides clean.
  show(privacy, (b & kPrivacy) != 0);
  show(service, (b & kService) != 0);
  show(more, (b & kMore) != 0);
  show(clean, (b & kClean) != 0);
}

void APKManager::Refresh() {
  if (APKManager* m = instance_.get()) m->applyStore();
}

std::optional<int> APKManager::maskFor(int storeCode, bool subBrand) {
  switch (storeCode) {
    // Gives 8 for the sub-brand and 8 + 1 = 9 otherwise, so only the clean panel differs.
    case 100: return subBrand ? kPrivacy : kPrivacy | kClean;
    case 102: return kPrivacy | kService | kMore;
    case 103: return kPrivacy | kService;
    case 106: return kPrivacy;
    default: return std::nullopt;
  }
}

void APKManager::registerComponents() {
  eng::registerComponent<ShowAD>("ShowAD", [](ShowAD&, const eng::FieldReader&) {});
  eng::registerComponent<StartPanel>("StartPanel", [](StartPanel&, const eng::FieldReader&) {});
  eng::registerComponent<GameScene>("GameScene", [](GameScene&, const eng::FieldReader&) {});
  eng::registerComponent<APKManager>("APKManager", [](APKManager& m, const eng::FieldReader& f) {
    // An object the scene leaves out stays null, and both the wiring and Set pass over it.
    m.privacy = f.optionalObject("privacy");
    m.service = f.optionalObject("service");
    m.more = f.optionalObject("more");
    m.clean = f.optionalObject("clean");
  });
}

}  // namespace game
