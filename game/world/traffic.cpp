/*
 * Animates three independent kinds of scene object. The bus heads for one way point at a time:
 * each frame it sets its speed from the distance left, handles arrival and waiting, then steers
 * and moves along its own forward direction. The bicycle turns two parts by a growing step. A
 * knocked prop counts a vehicle's colliders between enter and exit, so that one contact gives one
 * push.
 */
#include "game/world/traffic.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"

namespace game {

// ---- the bus -------------------------------------------------------------------------------------

void bus::onStart() {
  eng::SceneObject* first = way.empty() ? nullptr : way.front().get();
  if (!first) {
    inert_ = true;
    eng::logWarning("bus %s: no way points (field \"way\"); it stays where it is", object().path().c_str());
    return;
  }
  // The bus starts at the first way point whatever `index` says. With index 0 the distance is then
  // 0, so the first update already moves on to way point 1.
  object().setPosition(first->position());
}

void bus::update() {
  if (inert_) return;
  eng::SceneObject& self = object();
  const eng::SceneObject* target = way[static_cast<size_t>(index)].get();
  if (!target) return;
  const float dt = world().time().deltaTime();
  const eng::Vec3 pos = self.position();
  const float d = eng::distance(pos, target->position());

  const float a = accel * dt;
  if (d < brakeRange) {
    speed -= a;
    // The lower limit keeps the bus rolling until it is within arrival range. Slowing from 6 to 2
    // m/s at 5 m/s² takes 0.8 s and about 3.2 m, which fits in the 4 m brake range.
    if (speed < approach)
      speed = approach;
    else if (speed > cruise)
      speed = cruise;
  } else {
    speed += a;
    if (speed > cruise) speed = cruise;
  }

  if (d < arrival) {
    if (index == stopIndex) {
      // Needed on each waiting frame, because the braking branch above has just lifted the speed
      // back to 2. The bus therefore also leaves the stop from rest.
      speed = 0.0f;
      timer -= dt;
      if (timer > 0.0f) return;
      timer = stopTime;
    }
    index = (index + 1) % static_cast<int>(way.size());
  }

  // Pitch follows the road at once, the heading turns smoothly, the bus never rolls.
  if (const eng::SceneObject* next = way[static_cast<size_t>(index)].get()) {
    const eng::Vec3 toNext = next->position() - pos;
    if (eng::normalizedOrZero(toNext) != eng::Vec3(0.0f)) {
      const eng::Quat look = eng::lookRotation(toNext);
      // The factor is small per frame, 0.05 at 60 frames a second, so the bus swings round in a
      // curve rather than turning on the spot.
      const eng::Quat blend = eng::nlerp(self.rotation(), look, turnRate * dt);
      self.setRotation(eng::euler(eng::eulerAngles(look).x, eng::eulerAngles(blend).y, 0.0f));
    }
  }
  self.setPosition(pos + self.forward() * (dt * speed));
}

void bus::registerComponent() {
  eng::registerComponent<bus>("bus", [](bus& b, const eng::FieldReader& f) {
    for (eng::SceneObject* o : f.objects("way")) b.way.emplace_back(o);
    b.index = f.integer("index", 0);
    b.speed = f.number("speed", 0.0f);
    b.timer = f.number("timer", stopTime);
    // update() indexes `way` without a bounds check, so a bad start index has to be caught here.
    // An empty route passes, as onStart makes that bus inert.
    if (!b.way.empty() && (b.index < 0 || b.index >= static_cast<int>(b.way.size())))
      f.fail("index", "must name one of the way points (0 to their count - 1)");
  });
}

// ---- the bicycle ---------------------------------------------------------------------------------

void bikeTear::onStart() {
  eng::SceneObject* self = &object();
  zenrin = Character::FindDeep(self, "Cylinder098");
  pedal = Character::FindDeep(self, "PedalPivot");
  handle = Character::FindDeep(self, "HandleSet");
  if (!zenrin || !pedal)
    eng::logWarning("bikeTear %s: no %s part; the wheels stay still", self->path().c_str(),
                    !zenrin ? "wheel (\"Cylinder098\")" : "pedal (\"PedalPivot\")");
}

void bikeTear::update() {
  eng::SceneObject* wheel = zenrin.get();
  eng::SceneObject* crank = pedal.get();
  if (!wheel || !crank) return;
  // `angle` is the step added this frame, not the wheel's position. From 0 it reaches 3 degrees
  // per frame after 10 seconds; taking off 360 changes nothing visible, as a full turn is no turn.
  const eng::Quat turn = eng::angleAxis(angle, eng::kForward);
  wheel->setLocalRotation(wheel->localRotation() * turn);
  crank->setLocalRotation(crank->localRotation() * turn);
  angle += spinUp * world().time().deltaTime();
  if (angle >= 360.0f) angle -= 360.0f;
}

void bikeTear::registerComponent() {
  eng::registerComponent<bikeTear>("bikeTear", [](bikeTear& b, const eng::FieldReader& f) {
    b.angle = f.number("angle", 0.0f);
  });
}

// ---- knocked props -------------------------------------------------------------------------------

namespace {

float impulseFrom(const eng::SceneObject& o) {
  if (o.name() == "Scooter") return getAttacked::scooterImpulse;
  if (o.name() == "Buggy") return getAttacked::buggyImpulse;
  return 0.0f;
}

}  // namespace

// The trigger may sit on a child of the prop (so that the prop's resting contacts tell nobody):
// the body is the one the trigger moves with.
void getAttacked::onStart() { rb = object().getComponentInParent<eng::Rigidbody>(); }

void getAttacked::onTriggerEnter(eng::Collider& other) {
  eng::SceneObject& vehicle = other.object();
  const float impulse = impulseFrom(vehicle);
  if (impulse <= 0.0f) return;
  // A destroyed vehicle's contacts end without an exit.
  std::erase_if(touching_, [](const Touch& t) { return !t.vehicle; });
  for (Touch& t : touching_)
    if (t.vehicle.get() == &vehicle) {
      ++t.colliders;
      return;
    }
  // Noted before the push, so a scooter entering with two colliders pushes once and counts 2. Only
  // after both have left is the entry erased, and the next contact pushes again.
  touching_.push_back({eng::Ref<eng::SceneObject>(&vehicle), 1});
  eng::Rigidbody* body = rb.get();
  if (!body) return;
  // Points from the vehicle to the prop's body. If the two positions coincide the direction is
  // zero and no push results.
  const eng::Vec3 dir = eng::normalizedOrZero(body->object().position() - vehicle.position());
  body->addForce(dir * impulse, eng::ForceMode::Impulse);
}

void getAttacked::onTriggerExit(eng::Collider& other) {
  const eng::SceneObject* vehicle = &other.object();
  auto it = std::find_if(touching_.begin(), touching_.end(), [vehicle](const Touch& t) { return t.vehicle.get() == vehicle; });
  if (it == touching_.end()) return;
  if (--it->colliders <= 0) touching_.erase(it);
}

void getAttacked::registerComponent() {
  eng::registerComponent<getAttacked>("getAttacked", [](getAttacked&, const eng::FieldReader&) {});
}

}  // namespace game
