// The car of the demonstration scene "car": steering, drive and brakes on wheel colliders, and
// the visible wheels kept where the colliders touch.
#include <cmath>

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/testscenes/demo_controllers.h"
#include "game/testscenes/demo_fields.h"

namespace testscenes {

// Steers and drives a car through its wheel colliders, then moves and spins the visible wheels by
// what those colliders report. registerComponent collects the references from the scene, the
// colliders last, and onStart pairs each collider with the visible wheel at the same index, so
// both must be done in that order. Only when the lists pair up does fixedUpdate act: it passes the
// input to CarMove and then lets UpdateWheels follow. The `wheels` list carries each wheel's start
// position and spin from step to step.
CarController::WheelData CarController::SetupWheels(eng::SceneObject* wheel, eng::WheelCollider* col) {
  WheelData d;
  d.wheelTransform = wheel;
  d.col = col;
  d.wheelStartPos = wheel ? wheel->localPosition() : eng::Vec3(0.0f);
  return d;
}

void CarController::onStart() {
  eng::Rigidbody* body = object().getComponent<eng::Rigidbody>();
  // A missing body or marker is only logged; the car still drives, with its centre of mass left
  // alone.
  if (!body) demo::missing(object(), "CarController", "its Rigidbody (the centre of mass)");
  else if (!MassCenter) demo::missing(object(), "CarController", "MassCenter");
  else body->setCenterOfMass(MassCenter->localPosition());

  // Wheels are paired by index, so each axle's two lists must be equally long. On a mismatch
  // drives_ stays false and the car stands idle.
  if (WheelColForward.size() != wheelsMeshF.size() || WheelColBack.size() != wheelsMeshB.size()) {
    demo::missing(object(), "CarController", "a visible wheel for each wheel collider (the arrays differ in length)");
    return;
  }
  drives_ = true;
  for (size_t i = 0; i < WheelColForward.size(); ++i)
    wheels.push_back(SetupWheels(wheelsMeshF[i].get(), WheelColForward[i].get()));
  for (size_t i = 0; i < WheelColBack.size(); ++i)
    wheels.push_back(SetupWheels(wheelsMeshB[i].get(), WheelColBack[i].get()));
}

void CarController::fixedUpdate() {
  if (!drives_) return;
  const eng::Input& input = world().service<eng::Input>();
  // Steering is set first, so that UpdateWheels reads this step's angle from the colliders.
  CarMove(input.getAxis("Vertical"), input.getAxis("Horizontal"));
  UpdateWheels();
}

void CarController::CarMove(float accel, float steer) {
  for (const auto& col : WheelColForward)
    if (col) col->setSteerAngle(maxAngle * steer);
  for (const auto& col : WheelColBack) {
    if (!col) continue;
    // Only an input of exactly zero brakes. A negative one drives backwards: -1 gives -130 with
    // the default maxAccelerate. The brake has to be released first, or the torque of the last
    // coasting step would still hold the wheel.
    if (accel != 0.0f) {
      col->setBrakeTorque(0.0f);
      col->setMotorTorque(maxAccelerate * accel);
    } else {
      // Coasting brakes, and the motor keeps the torque it last had.
      col->setBrakeTorque(maxBrake);
    }
  }
}

void CarController::UpdateWheels() {
  const float step = world().time().fixedDeltaTime();
  const eng::Vec3 carUp = object().up();
  for (WheelData& w : wheels) {
    eng::SceneObject* wheel = w.wheelTransform.get();
    eng::WheelCollider* col = w.col.get();
    if (!wheel || !col) continue;
    eng::Vec3 local = wheel->localPosition();
    eng::WheelHit hit;
    // The dot product is the wheel centre's height above the contact along the car's up. At 0.50
    // with a radius of 0.38 the wheel drops by 0.12 and so rests on the ground. Off the ground it
    // hangs wheelOffset below its start height, which is measured from the stored position so that
    // repeated steps do not add up.
    if (col->getGroundHit(hit)) local.y -= glm::dot(wheel->position() - hit.point, carUp) - wheelRadius;
    else local.y = w.wheelStartPos.y - wheelOffset;
    wheel->setLocalPosition(local);
    // One turn a minute is 6 degrees a second: 100 rpm over a step of 0.02 s adds 12 degrees.
    const float turned = w.rotation + step * col->rpm() * 360.0f / 60.0f;
    // floor, unlike fmod, also brings reverse spin into range: -30 becomes 330.
    w.rotation = turned - std::floor(turned / 360.0f) * 360.0f;
    if (w.rotation >= 360.0f) w.rotation = 0.0f;  // a tiny negative turn rounds up to 360
    // The rotation is set whole from spin and steering, so any other local rotation given to the
    // wheel is overwritten.
    wheel->setLocalRotation(eng::euler(w.rotation, col->steerAngle(), 90.0f));
  }
}

void CarController::writeFields(nlohmann::ordered_json& f) const {
  f["WheelColForward"] = demo::paths(WheelColForward);
  f["WheelColBack"] = demo::paths(WheelColBack);
  f["wheelsMeshF"] = demo::paths(wheelsMeshF);
  f["wheelsMeshB"] = demo::paths(wheelsMeshB);
  f["MassCenter"] = demo::pathOf(MassCenter.get());
  f["wheelOffset"] = wheelOffset;
  f["wheelRadius"] = wheelRadius;
  f["maxAngle"] = maxAngle;
  f["maxAccelerate"] = maxAccelerate;
  f["maxBrake"] = maxBrake;
  // Made an array explicitly, so a car without wheels writes [] and not null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const WheelData& w : wheels) {
    nlohmann::ordered_json e;
    e["wheelTransform"] = demo::pathOf(w.wheelTransform.get());
    e["col"] = demo::pathOf(w.col);
    e["wheelStartPos"] = demo::vec(w.wheelStartPos);
    e["rotation"] = w.rotation;
    // Without a collider these readings are left out of the entry, while the keys above are still
    // written.
    if (const eng::WheelCollider* c = w.col.get()) {
      // What the collider was told and what it reports, for reading a run back.
      e["steerAngle"] = c->steerAngle();
      e["motorTorque"] = c->motorTorque();
      e["brakeTorque"] = c->brakeTorque();
      e["rpm"] = c->rpm();
      e["isGrounded"] = c->isGrounded();
    }
    list.push_back(std::move(e));
  }
  f["wheels"] = std::move(list);
}

void CarController::registerComponent() {
  eng::registerComponent<CarController>("CarController", [](CarController& c, const eng::FieldReader& f) {
    // Holds the objects named for the colliders until the callback below, which copies both lists
    // because it runs after this function has returned.
    std::vector<eng::Ref<eng::SceneObject>> front, back;
    for (eng::SceneObject* o : f.objects("WheelColForward")) front.emplace_back(o);
    for (eng::SceneObject* o : f.objects("WheelColBack")) back.emplace_back(o);
    for (eng::SceneObject* o : f.objects("wheelsMeshF")) c.wheelsMeshF.emplace_back(o);
    for (eng::SceneObject* o : f.objects("wheelsMeshB")) c.wheelsMeshB.emplace_back(o);
    c.MassCenter = f.optionalObject("MassCenter");
    // The current value is passed as the fallback, so a field the scene leaves out keeps its
    // default.
    c.wheelOffset = f.number("wheelOffset", c.wheelOffset);
    c.wheelRadius = f.number("wheelRadius", c.wheelRadius);
    c.maxAngle = f.number("maxAngle", c.maxAngle);
    c.maxAccelerate = f.number("maxAccelerate", c.maxAccelerate);
    c.maxBrake = f.number("maxBrake", c.maxBrake);
    // The colliders' components are read once every object of the file has its own.
    eng::Ref<CarController> self(&c);
    f.afterBuild([self, front, back]() {
      // The car may be gone by the time the callback runs.
      if (!self) return;
      auto take = [&](const std::vector<eng::Ref<eng::SceneObject>>& from, std::vector<eng::Ref<eng::WheelCollider>>& to) {
        for (const auto& o : from) {
          if (!o) continue;
          // An object without a WheelCollider adds no entry, so the list comes out shorter than
          // its visible wheels: two named objects with one collider give 1 against 2, and onStart
          // then refuses to drive.
          if (auto* w = o->getComponent<eng::WheelCollider>()) to.emplace_back(w);
          else demo::missing(self->object(), "CarController", "a WheelCollider on " + eng::quoted(o->path()));
        }
      };
      take(front, self->WheelColForward);
      take(back, self->WheelColBack);
    });
  });
}

}  // namespace testscenes
