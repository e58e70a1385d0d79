#pragma once
// The gift box of the school: a turning box whose trigger offers the player a random weapon for
// a rewarded video. The player's stay in the trigger opens the confirm window in mode 3 (its
// button 1 posts Main's weapon event) and stops the turning; the last collider of anybody
// leaving closes the offer again. Only one box offers at a time (the shared flag `i`).
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class Collider;
class SceneObject;
}

namespace game {

class Main;

class GiftBoxOnClick : public eng::Behaviour {
 public:
  static constexpr const char* kOffer = "观看视频，\n可以随机获取一种武器。要看吗？";

  eng::Ref<Main> main;                          // "/Main"'s manager, found at creation
  eng::Vec3 rotationSpeed{0.0f, 45.0f, 0.0f};   // degrees per second about the box's own axes
  bool canRotate = true;
  eng::Ref<eng::SceneObject> items;             // set in the scene; the box never reads it
  // A box's offer is open (shared by every box).
  static inline bool i = false;

  GiftBoxOnClick();
  void onAttach() override;
  void lateUpdate() override;
  void onDisable() override;
  void onDestroy() override;
  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerStay(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;

  // The box whose offer is open, null when none is.
  static GiftBoxOnClick* offering() { return offering_.get(); }

  // Makes "GiftBoxOnClick" known to scene files: rotationSpeed, canRotate, items (all optional).
  static void registerComponent();

 private:
  void closeOffer();
  void forgetOffer();

  static inline eng::Ref<GiftBoxOnClick> offering_;
  // Movers inside the trigger by their top object, with the count of their colliders inside:
  // a mover leaves when its last collider does.
  struct Mover {
    eng::Ref<eng::SceneObject> top;
    int inside = 0;
  };
  std::vector<Mover> movers_;
  Mover* moverOf(const eng::SceneObject* top);
};

}  // namespace game
