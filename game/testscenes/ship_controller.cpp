// The ship of the demonstration scene "ship" and its chase camera: thrust, heel and roll, three
// groups of cannons on repeating timers, and the camera's zoom.
#include <cmath>

#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/testscenes/demo_controllers.h"
#include "game/testscenes/demo_fields.h"

namespace testscenes {

// ---------------------------------------------------------------------------------------------
// FollowShip

void FollowShip::resetShared() {
  // Distance and height belong to the class, not to one camera, and Controller::adjust_camera
  // changes them, so they keep their last values until they are set back here.
  distance = 10.0f;
  height = 14.0f;
}

void FollowShip::lateUpdate() {
  const eng::SceneObject* ship = target.get();
  // Without a ship the camera stays where it is.
  if (!ship) return;
  const float dt = world().time().deltaTime();
  eng::SceneObject& self = object();
  const float wantedYaw = ship->eulerAngles().y;
  const float wantedHeight = ship->position().y + height;
  float yaw = self.eulerAngles().y;
  // deltaAngle takes the short way round: from 350 to 10 it is +20, not -340. With a damping of 3
  // and a frame of 0.02 seconds the factor is 0.06 and the yaw becomes 351.2. The clamp keeps a
  // long frame from turning past the ship's heading.
  yaw += eng::deltaAngle(yaw, wantedYaw) * eng::clamp01(rotationDamping * dt);
  const float y = eng::lerp(self.position().y, wantedHeight, heightDamping * dt);
  // Steps back from the ship along the smoothed yaw alone, so the ship's heel and roll do not
  // swing the camera.
  eng::Vec3 at = ship->position() - eng::euler(0.0f, yaw, 0.0f) * eng::kForward * distance;
  // The step back is level and would leave the camera at the ship's own height; the smoothed
  // height replaces that.
  at.y = y;
  self.setPosition(at);
  // Comes after the move, because the direction to the ship depends on the new position.
  self.lookAt(ship->position());
}

void FollowShip::writeFields(nlohmann::ordered_json& f) const {
  f["target"] = demo::pathOf(target.get());
  f["distance"] = distance;
  f["height"] = height;
  f["heightDamping"] = heightDamping;
  f["rotationDamping"] = rotationDamping;
}

void FollowShip::registerComponent() {
  eng::registerComponent<FollowShip>("FollowShip", [](FollowShip& c, const eng::FieldReader& f) {
    c.target = f.optionalObject("target");
    // The member's present value is the fallback, so a field left out of the scene file keeps the
    // class's default. Distance and height are not read here, as they are shared.
    c.heightDamping = f.number("heightDamping", c.heightDamping);
    c.rotationDamping = f.number("rotationDamping", c.rotationDamping);
  });
}

// ---------------------------------------------------------------------------------------------
// Controller

float Controller::shipSpeed() const { return body_ ? glm::length(body_->velocity()) : 0.0f; }

void Controller::onStart() {
  body_ = object().getComponent<eng::Rigidbody>();
  if (!body_) demo::missing(object(), "Controller", "its Rigidbody (thrust and turns)");
  // Reported once here, so that spawnPoint and update can pass over a missing child in silence.
  if (!object().find("SpawnPoints")) demo::missing(object(), "Controller", "the child 'SpawnPoints' (no cannon fires)");
  if (!object().find("gg")) demo::missing(object(), "Controller", "the child 'gg' (the mouse turns nothing)");
  // Starts from the present mouse position so that the first frame does not see a large jump.
  prev_p = world().service<eng::Input>().mousePosition();
  // Turns milliseconds into seconds: 500 gives 0.5.
  const float every = firedelay / 1000.0f;
  // The timers run all the time, and a tick fires only if the key has set that side's flag since
  // the last shot. Holding a key therefore gives one shot per interval. The forward guns get a
  // timer only on a big ship.
  invokeRepeating("FireL", 0.0f, every, [this] { FireL(); });
  invokeRepeating("FireR", 0.0f, every, [this] { FireR(); });
  if (is_big) invokeRepeating("FireF", 0.0f, every, [this] { FireF(); });
}

eng::SceneObject* Controller::spawnPoint(const std::string& name) {
  eng::SceneObject* points = object().find("SpawnPoints");
  if (!points) return nullptr;  // said at the start
  eng::SceneObject* at = points->find(name);
  // One flag serves all names, so only the first missing spawn point is reported.
  if (!at && !spawnReported_) {
    spawnReported_ = true;
    demo::missing(object(), "Controller", "the spawn point 'SpawnPoints/" + name + "'");
  }
  return at;
}

// Fires one ball from a randomly chosen left spawn point, if a shot was asked for.
void Controller::FireL() {
  if (!left_cannons) return;
  lf = world().random().range(0, numberCannons);
  // Number 0 has no digit in its name: 0 gives "spawnl" and 2 gives "spawn2l".
  ln = lf == 0 ? std::string("spawnl") : "spawn" + std::to_string(lf) + "l";
  eng::logDebug("ln_%s", ln.c_str());
  if (eng::SceneObject* at = spawnPoint(ln)) Inst_ball(*at);
  // Cleared even if no ball was made, so a missing spawn point uses up the request instead of
  // retrying at each tick.
  left_cannons = false;
}

void Controller::FireR() {
  if (!right_cannons) return;
  rf = world().random().range(0, numberCannons);
  // The right side has no closing letter: 0 gives "spawn" and 2 gives "spawn2".
  rn = rf == 0 ? std::string("spawn") : "spawn" + std::to_string(rf);
  eng::logDebug("rn_%s", rn.c_str());
  if (eng::SceneObject* at = spawnPoint(rn)) Inst_ball(*at);
  right_cannons = false;
}

void Controller::FireF() {
  if (!forward_cannons) return;
  // The draw starts at 1, so these names carry a number, as in "spawn1f".
  ff = world().random().range(1, 3);
  fn = "spawn" + std::to_string(ff) + "f";
  eng::logDebug("fn_%s", fn.c_str());
  if (eng::SceneObject* at = spawnPoint(fn)) Inst_ball(*at);
  forward_cannons = false;
}

// The spawn point sets the ball's place, rotation and direction of flight, so aiming a cannon
// means turning its spawn point.
void Controller::Inst_ball(eng::SceneObject& pos) {
  eng::SceneObject* ball = world().resources().instantiate(Cannon_ball, pos.position(), pos.rotation());
  if (!ball) return;
  if (auto* rb = ball->getComponent<eng::Rigidbody>()) rb->addForce(pos.forward() * shooting_speed, eng::ForceMode::Force);
  else demo::missing(object(), "Controller", "a Rigidbody on the cannon ball " + eng::quoted(Cannon_ball));
  // Removes the ball after 3 seconds, with or without a Rigidbody, so that shots do not pile up in
  // the scene.
  world().destroy(ball, 3.0f);
}

void Controller::update() {
  const eng::Input& input = world().service<eng::Input>();
  const float dt = world().time().deltaTime();
  eng::SceneObject& ship = object();
  const float v = shipSpeed();
  const float h = input.getAxis("Horizontal");
  if (body_) {
    // The factor dt * 60 is 1 at 60 frames per second, where the force equals speed. The limit
    // only withholds thrust; it does not slow a ship that is already faster.
    if (input.getKey("UpArrow") && v < maxSpeed) body_->addRelativeForce(eng::Vec3(0.0f, 0.0f, speed * dt * 60.0f));
    if (input.getKey("LeftArrow") || input.getKey("RightArrow")) {
      turning = 1.0f;
      // No more turn is added once the body spins at 1 or faster.
      if (glm::length(body_->angularVelocity()) < 1.0f) {
        const float z = ship.eulerAngles().z;
        // A roll of exactly 120 degrees takes the upper branch; leaving it out would divide by 0.
        opt = z < 120.0f ? (z + 10.0f) / 10.0f : (370.0f - z) / 10.0f;
        ship.setEulerAngles(ship.eulerAngles() + eng::Vec3(0.0f, 0.0f, h * v * dt * 10.0f / opt));
        // The 1 added to the speed lets the ship turn even when it stands still.
        body_->addRelativeTorque(eng::kUp * (h * dt * turning * 30.0f * (v + 1.0f)));
      }
    }
  }
  const eng::Vec3 e = ship.eulerAngles();
  // Removes the pitch and keeps yaw and roll, so the ship cannot tip over its bow or stern.
  ship.setEulerAngles(eng::Vec3(0.0f, e.y, e.z));
  const float z = ship.eulerAngles().z;
  tra = z < 120.0f ? z + 180.0f : z - 180.0f;
  // Without the sine this is the way back to upright: z 10 gives tra 190 and change -10, z 350
  // gives tra 170 and change 10. The sine adds a sway that grows with the speed.
  change = 180.0f - tra + std::sin(t) * (v + 1.0f) * 3.0f;
  ship.setEulerAngles(ship.eulerAngles() + eng::Vec3(0.0f, 0.0f, dt * change));
  t += dt;

  // These only set requests; the Fire timers carry them out and clear them.
  if (input.getKey("C")) right_cannons = true;
  if (input.getKey("X")) forward_cannons = true;
  if (input.getKey("Z")) left_cannons = true;
  adjust_camera();

  const eng::Vec2 mouse = input.mousePosition();
  const eng::Vec2 delta = mouse - prev_p;
  // Stored whether or not the button is down, so that a new drag starts from zero.
  prev_p = mouse;
  if (input.getMouseButton(0))
    if (eng::SceneObject* gg = ship.find("gg"))
      gg->setLocalRotation(gg->localRotation() * eng::angleAxis(delta.x * 0.1f, eng::kUp));
}

// The wheel moves the targets maxHeight and maxDist; the shared camera values then follow them,
// and FollowShip::lateUpdate reads those.
void Controller::adjust_camera() {
  const float s = world().service<eng::Input>().getAxis("Mouse ScrollWheel");
  // Reaching either limit stops both values in that direction, while scrolling back is still
  // accepted.
  const bool nearest = (maxHeight <= minHeightM || maxDist <= minDistM) && s > 0.0f;
  const bool farthest = (maxHeight >= maxHeightM || maxDist >= maxDistM) && s < 0.0f;
  if (!nearest && !farthest) {
    maxHeight -= 8.0f * s;
    maxDist -= 2.0f * s;
  }
  const float v = shipSpeed();
  // Pulls the camera toward half the target, more strongly the faster the ship goes; a ship at
  // rest feels none of it.
  FollowShip::height -= v * (FollowShip::height - maxHeight / 2.0f) / 3.0f;
  FollowShip::distance -= v * (FollowShip::distance - maxDist / 2.0f) / 15.0f;
  // Closes a tenth of the gap per call: at rest, height 14 with maxHeight 24 becomes 15. The
  // distance closes a fifth, so 10 with maxDist 20 becomes 12.
  FollowShip::height += (maxHeight - FollowShip::height) / 10.0f;
  FollowShip::distance += (maxDist - FollowShip::distance) / 5.0f;
}

void Controller::writeFields(nlohmann::ordered_json& f) const {
  f["maxSpeed"] = maxSpeed;
  f["speed"] = speed;
  f["turning"] = turning;
  f["opt"] = opt;
  f["tra"] = tra;
  f["change"] = change;
  f["t"] = t;
  f["Cannon_ball"] = Cannon_ball;
  f["shooting_speed"] = shooting_speed;
  f["firedelay"] = firedelay;
  f["numberCannons"] = numberCannons;
  f["is_big"] = is_big;
  f["left_cannons"] = left_cannons;
  f["right_cannons"] = right_cannons;
  f["forward_cannons"] = forward_cannons;
  f["lf"] = lf;
  f["rf"] = rf;
  f["ff"] = ff;
  f["ln"] = ln;
  f["rn"] = rn;
  f["fn"] = fn;
  f["maxHeight"] = maxHeight;
  f["maxDist"] = maxDist;
  f["minHeightM"] = minHeightM;
  f["minDistM"] = minDistM;
  f["maxHeightM"] = maxHeightM;
  f["maxDistM"] = maxDistM;
  f["prev_p"] = demo::vec(prev_p);
}

void Controller::registerComponent() {
  eng::registerComponent<Controller>("Controller", [](Controller& c, const eng::FieldReader& f) {
    c.maxSpeed = f.number("maxSpeed", c.maxSpeed);
    c.speed = f.number("speed", c.speed);
    c.Cannon_ball = f.string("Cannon_ball", "");
    c.shooting_speed = f.number("shooting_speed", c.shooting_speed);
    c.firedelay = f.number("firedelay", c.firedelay);
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // onStart uses this as the interval of the repeating timers.
    if (!(c.firedelay > 0.0f)) f.fail("firedelay", "must be greater than 0 (milliseconds between cannon checks)");
    c.numberCannons = f.integer("numberCannons", 0);
    c.is_big = f.boolean("is_big", false);
    c.maxHeight = f.number("maxHeight", c.maxHeight);
    c.maxDist = f.number("maxDist", c.maxDist);
    c.minHeightM = f.number("minHeightM", c.minHeightM);
    c.minDistM = f.number("minDistM", c.minDistM);
    c.maxHeightM = f.number("maxHeightM", c.maxHeightM);
    c.maxDistM = f.number("maxDistM", c.maxDistM);
  });
}

}  // namespace testscenes
