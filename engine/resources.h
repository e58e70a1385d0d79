#pragma once
// Registry of what can be instantiated by path ("Sorvane/f02_h_tomoka", "foods/Tuna"), read from
// <asset root>/resources/<path>.json on first use.
#include <string_view>

#include "engine/math.h"

namespace eng {

class SceneObject;
class World;

class Resources {
 public:
  explicit Resources(World& world) : world_(world) {}

 private:
  World& world_;
};

}  // namespace eng
