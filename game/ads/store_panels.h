#pragma once
// The publisher's hooks that scene objects carry: `ShowAD` asks for an interstitial each time
// its object is enabled, `StartPanel` is the title screen's advert control, `GameScene` quiets
// the SDK's anti-addiction component once it is made, and `APKManager` shows the store's
// information panels (privacy, customer service, more games, clean data) by the store the
// build is for. None is made by code; the school carries `GameScene` and `APKManager` only.
#include <optional>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace eng {
class SceneObject;
}

namespace game {

class ShowAD : public eng::Behaviour {
 public:
  ShowAD() { receiveEnable(); }
  void onEnable() override;
};

class StartPanel : public eng::Behaviour {
 public:
  // Asks for an interstitial; the argument is not used.
  void ShowAD_IsBlack(bool isBlack);
  void AddIcon() {}
  void ShowBox_StartGame() {}
};

class GameScene : public eng::Behaviour {
 public:
  void onAttach() override;
};

class APKManager : public eng::Behaviour {
 public:
  // Bits of the panel mask.
  static constexpr int kPrivacy = 8, kService = 4, kMore = 2, kClean = 1;

  eng::Ref<eng::SceneObject> privacy, service, more, clean;  // set in the scene

  APKManager() { receiveEnable(); }
  void onEnable() override;
  void onDestroy() override;

  // The SDK's panels, each asked for with an empty argument list.
  void Privacy();
  void Service();
  void More();
  void CleanPackage();
  // Shows each panel object whose bit is set in `b` and hides the others.
  void Set(int b);
  // Repeats the enable step of the scene's store panel, if there is one (the SDK calls it).
  static void Refresh();

  // The mask of a store code and the sub-brand flag; none for a store without panels.
  static std::optional<int> maskFor(int storeCode, bool subBrand);
  // The mask last set, none before the first Set.
  std::optional<int> mask() const { return mask_; }
  static APKManager* instance() { return instance_.get(); }

  // Makes "ShowAD", "StartPanel", "GameScene" and "APKManager" (privacy, service, more, clean:
  // objects, each carrying a button on itself or below) known to scene files.
  static void registerComponents();

 private:
  void wireButtons();
  void applyStore();

  std::optional<int> mask_;
  bool wired_ = false;
  static inline eng::Ref<APKManager> instance_;
};

}  // namespace game
