#pragma once
// How the test scenes' behaviours write their fields for the snapshot, and the snapshot's
// "behaviours" member: one entry per SceneBehaviour of the world, depth first,
//   {"path", "type", "fields": {...by code name}, "animator": {"state", "parameters"} or null}
// where the animator is the one on the behaviour's object. Floats are written by their shortest
// decimal that reads back to the same float (a non-finite one as null), vectors as arrays, object
// and component references as the object's path (null when unset or gone), a skinned mesh as
// {"path", "mesh", "blendShapes": [weights]}.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class Animator;
class Component;
class LineRenderer;
class SceneObject;
class SkinnedMeshRenderer;
class World;
}  // namespace eng

namespace testscenes {

class SceneBehaviour;

namespace fields {

using Json = nlohmann::ordered_json;

Json number(float v);
Json vector(eng::Vec3 v);
Json vector(eng::Vec2 v);
Json pathOf(const eng::SceneObject* o);
Json pathOf(const eng::Component* c);
template <class T>
Json pathOf(const eng::Ref<T>& r) {
  return pathOf(r.get());
}
template <class T>
Json pathsOf(const std::vector<eng::Ref<T>>& list) {
  Json out = Json::array();
  for (const eng::Ref<T>& r : list) out.push_back(pathOf(r.get()));
  return out;
}
Json skinnedMesh(const eng::SkinnedMeshRenderer* r);
// {"path", "positions", "startWidth", "endWidth", "startColor", "endColor", "enabled"} or null.
Json lineRenderer(const eng::LineRenderer* r);

}  // namespace fields

// The type name a scene file gives the behaviour: its class name with the namespace of the
// test scenes left off ("Sorvane::test", "test3").
std::string sceneTypeName(const SceneBehaviour& b);
// {"state": the base layer's current state, "parameters": {name: value}}.
nlohmann::ordered_json animatorSnapshot(const eng::Animator& a);
nlohmann::ordered_json behavioursSnapshot(const eng::World& world);

}  // namespace testscenes
