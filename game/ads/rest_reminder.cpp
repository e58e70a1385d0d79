/*
 * Runs the reminder as one endless coroutine. onAttach settles which component may run, onStart
 * starts schedule(), and each round of schedule() goes through RepeatEye to ShowEye. The close
 * button leads to HideEye, which touches only the panel, so closing it neither stops nor restarts
 * the wait.
 */
#include "game/ads/rest_reminder.h"

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_event_utils.h"

namespace game {

void EyeManager::onAttach() {
  if (EyeManager* first = Instance.get(); first && first != this) {
    // The surviving reminder keeps its schedule; a second would double the reminders.
    duplicate_ = true;
    object().setActive(false);
    world().destroy(&object());
    return;
  }
  Instance = this;
  world().keepOnLoad(object());
}

void EyeManager::onStart() {
  // A duplicate that still gets its start call must neither hide the panel nor begin a second
  // schedule.
  if (duplicate_) return;
  if (eng::SceneObject* p = eyePanel.get()) p->setActive(false);
  // The reminder's time is game time with or without the pause: it runs through the windows.
  start(schedule(), "EyeManager.schedule", eng::PauseMode::RunsWhilePaused);
}

eng::Routine EyeManager::schedule() {
  co_await eng::seconds(firstTime);
  for (;;) {
    RepeatEye();
    // With the default times the reminders come at about 180, 300 and 420 seconds. A zero or
    // negative repeatTime waits one frame instead, because a loop that never suspends would not
    // hand control back.
    if (repeatTime > 0.0f) co_await eng::seconds(repeatTime);
    else co_await eng::nextFrame();
  }
}

void EyeManager::RepeatEye() {
  eng::logDebug("RepeatEye");
  ShowEye();
}

void EyeManager::ShowEye() {
  eng::logDebug("ShowEye");
  // Counted before the panel is looked up, so a reminder without a panel counts too.
  ++shown_;
  if (eng::SceneObject* p = eyePanel.get()) p->setActive(true);
  AdEventUtils::ShowInterstitialAd();
}

void EyeManager::HideEye() {
  eng::logDebug("HideEye");
  if (eng::SceneObject* p = eyePanel.get()) p->setActive(false);
}

void EyeManager::registerComponent() {
  eng::registerComponent<EyeManager>("EyeManager", [](EyeManager& e, const eng::FieldReader& f) {
    e.eyePanel = f.optionalObject("eyePanel");
    e.firstTime = f.number("firstTime", e.firstTime);
    e.repeatTime = f.number("repeatTime", e.repeatTime);
    if (eng::SceneObject* close = f.optionalObject("closeButton")) {
      const eng::Ref<EyeManager> self(&e);
      const eng::Ref<eng::SceneObject> button(close);
      // The Button is looked up after the build, when the object's components can be expected to
      // exist. Both objects are held by Ref because either may be gone by then.
      f.afterBuild([self, button] {
        eng::SceneObject* o = button.get();
        eng::Button* b = o ? o->getComponent<eng::Button>() : nullptr;
        if (!b) {
          eng::logWarning("EyeManager: its closeButton %s carries no Button; the panel has no close control",
                          o ? eng::quoted(o->path()).c_str() : "(gone)");
          return;
        }
        b->onClick().addListener([self] {
          if (EyeManager* m = self.get()) m->HideEye();
        });
      });
    }
  });
}

}  // namespace game
