#pragma once
// The player's pickup trigger: a trigger volume at the player's feet that notes the nearest
// thing to pick up in the player's `pickupItem` (item number) and `pickupItemObj`, with the
// medicine record, the shop good or the seat where the thing has one. The colliders inside share
// one countdown, so each examination takes one of them.
#include <array>
#include <span>
#include <string_view>

#include "engine/core/behaviour.h"

namespace eng {
class Collider;
class SceneObject;
}  // namespace eng

namespace game {

class Character;

class itemGetter : public eng::Behaviour {
 public:
  static constexpr float interval = 0.2f;

  std::span<const std::string_view> foods;   // 0..15
  std::span<const char* const> weapons;      // 100..130
  std::span<const std::string_view> items;    // 200..204
  float timer = interval;

  itemGetter();
  void onStart() override;
  // A noted object that went into one of the player's slots, or left the world, is no longer
  // offered.
  void update() override;
  void onTriggerStay(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;

  // The item number of a name in these lists, -1 for none.
  int itemNumber(std::string_view name) const;

  // Gives the player its volume, once: a child "itemGetter" reaching half a metre around the feet,
  // clear of the floor it stands on.
  static itemGetter& addTo(Character& player);

  // {"type": "itemGetter"}
  static void registerComponent();

 private:
  static Character* player();
  static void clearNote(Character& p);
};

}  // namespace game
