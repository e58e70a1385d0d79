/*
 * Turns the state of the test scenes' behaviours into ordered JSON. behavioursSnapshot walks the
 * world's objects, picks out the components that are SceneBehaviours and lets each write its own
 * fields, mostly through the small helpers in the fields namespace; it then adds the type name and
 * the state of the object's Animator. The helpers that take a pointer write null for a null one,
 * so callers can pass a reference's target without a check. Type names come from run-time type
 * information, which ties this code to compilers that offer cxxabi.h.
 */
#include "game/testscenes/scene_fields.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/core/records.h"
#include "game/testscenes/scene_behaviour.h"

namespace testscenes {

namespace fields {

// JSON has no form for NaN or infinity, so they are sorted out before the conversion.
Json number(float v) {
  if (!std::isfinite(v)) return nullptr;
  return game::detail::floatForJson(v);
}
// Each part is checked on its own: (1, NaN, 2) becomes [1, null, 2].
Json vector(eng::Vec3 v) { return Json::array({number(v.x), number(v.y), number(v.z)}); }
Json vector(eng::Vec2 v) { return Json::array({number(v.x), number(v.y)}); }
Json pathOf(const eng::SceneObject* o) { return o ? Json(o->path()) : Json(nullptr); }
// Gives the path of the owning object, so two components on one object are written alike.
Json pathOf(const eng::Component* c) { return c ? Json(c->object().path()) : Json(nullptr); }

Json skinnedMesh(const eng::SkinnedMeshRenderer* r) {
  if (!r) return nullptr;
  Json weights = Json::array();
  // The weights keep the renderer's order, so an index here is the blend shape's index.
  for (float w : r->blendShapeWeights()) weights.push_back(number(w));
  Json out = Json::object();
  out["path"] = r->object().path();
  out["mesh"] = r->sharedMesh() ? Json(r->sharedMesh()->name) : Json(nullptr);
  out["blendShapes"] = std::move(weights);
  return out;
}

Json lineRenderer(const eng::LineRenderer* r) {
  if (!r) return nullptr;
  Json points = Json::array();
  for (eng::Vec3 p : r->positions()) points.push_back(vector(p));
  const auto colour = [](eng::Color c) { return Json::array({number(c.r), number(c.g), number(c.b), number(c.a)}); };
  Json out = Json::object();
  out["path"] = r->object().path();
  out["enabled"] = r->enabled();
  out["positions"] = std::move(points);
  out["startWidth"] = number(r->startWidth());
  out["endWidth"] = number(r->endWidth());
  out["startColor"] = colour(r->startColor());
  out["endColor"] = colour(r->endColor());
  return out;
}

}  // namespace fields

std::string sceneTypeName(const SceneBehaviour& b) {
  // typeid on a reference to a polymorphic class gives the type of the actual object, not
  // SceneBehaviour.
  const char* mangled = typeid(b).name();
  int status = 0;
  // The demangler returns memory from malloc, so the owner has to release it with free and not
  // with delete.
  const std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        std::free);
  // Falls back to the raw name if demangling fails. The text is copied, so it outlives the buffer.
  std::string name = status == 0 && readable ? readable.get() : mangled;
  constexpr std::string_view kOwn = "testscenes::";
  // Only a leading namespace is removed: "testscenes::Sorvane::test" becomes "Sorvane::test".
  if (name.starts_with(kOwn)) name.erase(0, kOwn.size());
  return name;
}

nlohmann::ordered_json animatorSnapshot(const eng::Animator& a) {
  using Json = nlohmann::ordered_json;
  Json parameters = Json::object();
  // An Animator without a controller gives an empty parameters object, not null.
  if (const eng::AnimatorController* c = a.controller()) {
    for (const eng::AnimatorParameter& p : c->parameters()) {
      switch (p.type) {
        case eng::AnimatorParameterType::Float: parameters[p.name] = fields::number(a.getFloat(p.name)); break;
        case eng::AnimatorParameterType::Int: parameters[p.name] = a.getInteger(p.name); break;
        case eng::AnimatorParameterType::Bool:
        case eng::AnimatorParameterType::Trigger: parameters[p.name] = a.getBool(p.name); break;
      }
    }
  }
  const eng::AnimatorStateInfo state = a.currentState(0);
  Json out = Json::object();
  out["state"] = state.name.empty() ? Json(nullptr) : Json(std::string(state.name));
  out["parameters"] = std::move(parameters);
  return out;
}

nlohmann::ordered_json behavioursSnapshot(const eng::World& world) {
  using Json = nlohmann::ordered_json;
  Json out = Json::array();
  world.forEachObject([&out](eng::SceneObject& o) {
    for (const auto& c : o.components()) {
      // Other components, such as renderers and bodies, fail the cast and are passed over.
      const auto* b = dynamic_cast<const SceneBehaviour*>(c.get());
      if (!b) continue;
      Json fieldsJson = Json::object();
      b->writeFields(fieldsJson);
      // Looked up per behaviour, so two behaviours on one object both carry the same animator
      // state.
      const eng::Animator* a = o.getComponent<eng::Animator>();
      Json entry = Json::object();
      entry["path"] = o.path();
      entry["type"] = sceneTypeName(*b);
      entry["fields"] = std::move(fieldsJson);
      entry["animator"] = a ? animatorSnapshot(*a) : Json(nullptr);
      out.push_back(std::move(entry));
    }
  });
  return out;
}

}  // namespace testscenes
