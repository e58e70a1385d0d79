#pragma once
// The shopping cart: foods, weapons and tools, a "Chair" or a "bag" that fall into its basket
// stay there (kinematic, their collider a trigger), near the anchor `center`.
#include <array>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace eng {
class Collider;
class SceneObject;
}  // namespace eng

namespace game {

class Main;

class Cart : public eng::Behaviour {
 public:
  static constexpr int targetCount = 48;
  static constexpr float spread = 0.2f;

  // The 16 food names, the weapon names 100..123 and 125..130 (not "cart" itself), "Chair" and
  // "bag".
  static const std::array<std::string_view, targetCount>& targets();

  const std::array<std::string_view, targetCount>& target = targets();
  eng::Ref<eng::SceneObject> center;
  eng::Ref<Main> main;

  Cart() { receiveContactsOf<Cart>(); }
  void onStart() override;
  void onTriggerEnter(eng::Collider& other) override;

  // {"type": "Cart", "center": "center"}
  static void registerComponent();
};

}  // namespace game
