// Scene-file factories of the physics components. Fields are named as the C++ accessors.
#include <stdexcept>
#include <string>

#include "engine/physics/physics.h"
#include "engine/core/scene_file.h"

namespace eng {
namespace {

// An absent field gives the fallback, but a present one must match exactly: "y" or an empty string
// is refused. The function ends in fail without returning a value, so it relies on fail never
// coming back.
Axis readAxis(const FieldReader& f, std::string_view field, Axis fallback) {
  if (!f.has(field)) return fallback;
  const std::string s = f.string(field);
  if (s == "X") return Axis::X;
  if (s == "Y") return Axis::Y;
  if (s == "Z") return Axis::Z;
  f.fail(field, "must be \"X\", \"Y\" or \"Z\"");
}

// Written as !(v > 0) so that NaN is refused along with zero and negatives, which v <= 0 would let
// through. The fallback takes the same test, so callers must pass one above zero.
float positive(const FieldReader& f, std::string_view field, float fallback) {
  const float v = f.number(field, fallback);
  if (!(v > 0.0f)) f.fail(field, "must be greater than 0");
  return v;
}

// Shared tail of the four collider factories, called after the shape is set. A collider that names
// neither field is solid and enabled.
void readColliderCommon(Collider& c, const FieldReader& f) {
  c.setTrigger(f.boolean("isTrigger", false));
  c.setEnabled(f.boolean("enabled", true));
}

// Builds one set of freeze flags from a list of names, starting from None, so an empty list
// freezes nothing.
RigidbodyConstraints readConstraints(const FieldReader& f) {
  using RC = RigidbodyConstraints;
  static constexpr std::pair<std::string_view, RC> kNames[] = {
      {"FreezePositionX", RC::FreezePositionX}, {"FreezePositionY", RC::FreezePositionY},
      {"FreezePositionZ", RC::FreezePositionZ}, {"FreezeRotationX", RC::FreezeRotationX},
      {"FreezeRotationY", RC::FreezeRotationY}, {"FreezeRotationZ", RC::FreezeRotationZ},
      {"FreezePosition", RC::FreezePosition},   {"FreezeRotation", RC::FreezeRotation},
      {"FreezeAll", RC::FreezeAll}};
  RC out = RC::None;
  for (const std::string& name : f.strings("constraints")) {
    bool known = false;
    for (const auto& [n, flag] : kNames)
      if (n == name) {
        // Flags are joined with OR, so repeats and overlaps do no harm. FreezePositionX (2) with
        // FreezeRotation (16 + 32 + 64 = 112) gives 114, and naming FreezeRotationY as well leaves
        // it at 114.
        out = out | flag;
        known = true;
      }
    if (!known) f.fail("constraints", "unknown freeze flag \"" + name + "\" (FreezePositionX ... FreezeAll)");
  }
  return out;
}

// Applies the fields both joint types share. The connected body is looked up in a later callback,
// because the target object may not have its Rigidbody yet while this joint is being read.
void readJointCommon(Joint& j, const FieldReader& f) {
  j.setAnchor(f.vec3("anchor", Vec3(0.0f)));
  j.setEnableCollision(f.boolean("enableCollision", false));
  if (SceneObject* target = f.optionalObject("connectedBody")) {
    // The callback outlives this call, so it captures Refs by value instead of the references j
    // and f. If the joint or the target is gone by then, it does nothing.
    Ref<Joint> joint(&j);
    Ref<SceneObject> other(target);
    f.afterBuild([joint, other]() {
      if (!joint || !other) return;
      auto* body = other->getComponent<Rigidbody>();
      // An object named as connectedBody must carry a Rigidbody. Throwing with both paths tells
      // the scene's author which joint and which target to look at, where a silent return would
      // leave the joint unconnected.
      if (!body)
        throw std::runtime_error(joint->object().path() + ": connectedBody \"" + other->path() +
                                 "\" has no Rigidbody");
      joint->setConnectedBody(body);
    });
  }
}

}  // namespace

// Pairs each type name with a function that fills a new component through its public setters, so
// the setters' own checks and change notices apply to scene data too. The number, vector and flag
// reads pass a fallback, which is what a scene gets when it leaves the field out.
void registerPhysicsComponents() {
  registerComponent<BoxCollider>("BoxCollider", [](BoxCollider& c, const FieldReader& f) {
    c.setSize(f.vec3("size", Vec3(1.0f)));
    c.setCenter(f.vec3("center", Vec3(0.0f)));
    readColliderCommon(c, f);
  });
  registerComponent<SphereCollider>("SphereCollider", [](SphereCollider& c, const FieldReader& f) {
    c.setRadius(positive(f, "radius", 0.5f));
    c.setCenter(f.vec3("center", Vec3(0.0f)));
    readColliderCommon(c, f);
  });
  registerComponent<CapsuleCollider>("CapsuleCollider", [](CapsuleCollider& c, const FieldReader& f) {
    c.setDirection(readAxis(f, "direction", Axis::Y));
    c.setHeight(f.number("height", 2.0f));
    c.setRadius(positive(f, "radius", 0.5f));
    c.setCenter(f.vec3("center", Vec3(0.0f)));
    readColliderCommon(c, f);
  });
  registerComponent<MeshCollider>("MeshCollider", [](MeshCollider& c, const FieldReader& f) {
    // "vertices": [x0,y0,z0, x1,y1,z1, ...], "indices": [a,b,c, ...]
    const std::vector<float> flat = f.numbers("vertices");
    const std::vector<float> idx = f.numbers("indices");
    // The loop below reads i, i + 1 and i + 2, so a count that is not a multiple of three would
    // run past the end. Twelve numbers make four vertices.
    if (flat.size() % 3 != 0) f.fail("vertices", "must hold x, y, z triples");
    if (idx.size() % 3 != 0) f.fail("indices", "must hold three indices per triangle");
    std::vector<Vec3> vertices;
    for (size_t i = 0; i < flat.size(); i += 3) vertices.emplace_back(flat[i], flat[i + 1], flat[i + 2]);
    std::vector<uint32_t> indices;
    for (float v : idx) {
      // The range tests come first so that the cast to uint32_t only sees values it can hold; the
      // cast then exposes fractions. With four vertices, 3 passes, 4 and -1 are out of range, and
      // 2.5 fails because it casts to 2.
      if (v < 0 || v >= static_cast<float>(vertices.size()) || v != static_cast<float>(static_cast<uint32_t>(v)))
        f.fail("indices", "must be whole numbers below the vertex count");
      indices.push_back(static_cast<uint32_t>(v));
    }
    c.setMesh(std::move(vertices), std::move(indices));
    readColliderCommon(c, f);
  });
  registerComponent<Rigidbody>("Rigidbody", [](Rigidbody& b, const FieldReader& f) {
    // Mass is checked here so that a bad value stops with an error on the field; setMass alone
    // would only warn and keep the old mass.
    b.setMass(positive(f, "mass", 1.0f));
    b.setDrag(f.number("drag", 0.0f));
    b.setAngularDrag(f.number("angularDrag", 0.05f));
    b.setUseGravity(f.boolean("useGravity", true));
    b.setKinematic(f.boolean("isKinematic", false));
    b.setConstraints(readConstraints(f));
    b.setCenterOfMass(f.vec3("centerOfMass", Vec3(0.0f)));
  });
  registerComponent<WheelCollider>("WheelCollider", [](WheelCollider& w, const FieldReader& f) {
    // The def's own defaults serve as fallbacks, so a field the scene omits keeps the value
    // WheelColliderDef starts with.
    WheelColliderDef d;
    d.radius = positive(f, "radius", d.radius);
    d.suspensionDistance = f.number("suspensionDistance", d.suspensionDistance);
    d.center = f.vec3("center", d.center);
    d.mass = positive(f, "mass", d.mass);
    d.spring = f.number("spring", d.spring);
    d.damper = f.number("damper", d.damper);
    d.forwardFriction = f.number("forwardFriction", d.forwardFriction);
    d.sidewaysFriction = f.number("sidewaysFriction", d.sidewaysFriction);
    // These fields may be zero, unlike radius and mass, so positive() does not fit them. The
    // fallback of 0 lets absent fields pass, and only values written in the scene can fail.
    for (const char* field : {"suspensionDistance", "spring", "damper", "forwardFriction", "sidewaysFriction"})
      if (f.number(field, 0.0f) < 0.0f) f.fail(field, "must not be negative");
    w.setSettings(d);
    w.setEnabled(f.boolean("enabled", true));
  });
  registerComponent<CharacterController>("CharacterController", [](CharacterController& c, const FieldReader& f) {
    c.setHeight(f.number("height", 2.0f));
    c.setRadius(positive(f, "radius", 0.5f));
    c.setCenter(f.vec3("center", Vec3(0.0f)));
    c.setStepOffset(f.number("stepOffset", 0.3f));
    c.setSlopeLimit(f.number("slopeLimit", 45.0f));
    c.setSkinWidth(f.number("skinWidth", 0.01f));
    c.setEnabled(f.boolean("enabled", true));
  });
  // A fixed joint has no settings of its own, so the shared fields are all it reads.
  registerComponent<FixedJoint>("FixedJoint", [](FixedJoint& j, const FieldReader& f) { readJointCommon(j, f); });
  registerComponent<CharacterJoint>("CharacterJoint", [](CharacterJoint& j, const FieldReader& f) {
    CharacterJointDef d;
    d.axis = f.vec3("axis", d.axis);
    d.swingAxis = f.vec3("swingAxis", d.swingAxis);
    d.lowTwistLimit = f.number("lowTwistLimit", d.lowTwistLimit);
    d.highTwistLimit = f.number("highTwistLimit", d.highTwistLimit);
    d.swing1Limit = f.number("swing1Limit", d.swing1Limit);
    d.swing2Limit = f.number("swing2Limit", d.swing2Limit);
    d.enableProjection = f.boolean("enableProjection", d.enableProjection);
    d.enablePreprocessing = f.boolean("enablePreprocessing", d.enablePreprocessing);
    // Compared after the defaults are filled in, so a scene that gives just one limit is checked
    // against the default of the other. Equal limits are accepted.
    if (d.lowTwistLimit > d.highTwistLimit) f.fail("lowTwistLimit", "must not exceed highTwistLimit");
    j.setSettings(d);
    readJointCommon(j, f);
  });
}

}  // namespace eng
