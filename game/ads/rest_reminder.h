#pragma once
// The rest reminder: first `firstTime` seconds after it starts and then every `repeatTime`
// seconds of game time, whether or not the game is paused, it shows its panel and asks for an
// interstitial. Its object survives scene loads with its panel; a second reminder made by a
// reload destroys itself, so one schedule runs.
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace eng {
class SceneObject;
}

namespace game {

class EyeManager : public eng::Behaviour {
 public:
  eng::Ref<eng::SceneObject> eyePanel;  // set in the scene
  float firstTime = 180.0f;             // seconds
  float repeatTime = 120.0f;            // seconds
  // The reminder that runs.
  static inline eng::Ref<EyeManager> Instance;

  void onAttach() override;
  void onStart() override;

  void RepeatEye();
  void ShowEye();
  void HideEye();

  // Reminders shown since this one started.
  int shownCount() const { return shown_; }

  // Makes "EyeManager" known to scene files: eyePanel, firstTime, repeatTime, and closeButton
  // (an object with a button: its clicks call HideEye).
  static void registerComponent();

 private:
  eng::Routine schedule();
  int shown_ = 0;
  bool duplicate_ = false;
};

}  // namespace game
