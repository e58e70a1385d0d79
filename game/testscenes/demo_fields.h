#pragma once
// How the demonstration controllers write their fields and read their scene references.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace testscenes::demo {

inline nlohmann::ordered_json vec(eng::Vec3 v) { return nlohmann::ordered_json::array({v.x, v.y, v.z}); }
inline nlohmann::ordered_json vec(eng::Vec2 v) { return nlohmann::ordered_json::array({v.x, v.y}); }

// An object reference as its path, null when unset or gone.
inline nlohmann::ordered_json pathOf(const eng::SceneObject* o) {
  return o ? nlohmann::ordered_json(o->path()) : nlohmann::ordered_json(nullptr);
}

// A component reference as its object's path.
template <class T>
nlohmann::ordered_json pathOf(const eng::Ref<T>& c) {
  return c ? pathOf(&c->object()) : nlohmann::ordered_json(nullptr);
}

template <class T>
nlohmann::ordered_json paths(const std::vector<eng::Ref<T>>& list) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& r : list) {
    if constexpr (std::is_same_v<T, eng::SceneObject>) out.push_back(pathOf(r.get()));
    else out.push_back(pathOf(r));
  }
  return out;
}

// The scene left out something a behaviour needs: one line naming the behaviour's object and
// what is missing.
inline void missing(const eng::SceneObject& owner, std::string_view behaviour, std::string_view what) {
  eng::logWarning("%s on %s: %.*s is missing; that part stays idle", std::string(behaviour).c_str(),
                  eng::quoted(owner.path()).c_str(), static_cast<int>(what.size()), what.data());
}

}  // namespace testscenes::demo
