// Player (a minimal mover), test (the mouse logger) and paintTest (nothing).
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/testscenes/developer_behaviours.h"
#include "game/testscenes/scene_fields.h"

namespace testscenes {

namespace {
constexpr float kMoveSpeed = 3.0f;   // metres a second at full deflection
constexpr float kTurnSpeed = 10.0f;  // degrees a second at full deflection
}  // namespace

void Player::update() {
  const eng::Input& input = world().service<eng::Input>();
  ax = input.getAxis("Horizontal");
  ay = input.getAxis("Vertical");
  const float dt = world().time().deltaTime();
  eng::SceneObject& self = object();
  if (ay != 0.0f) self.translate(self.forward() * (ay * kMoveSpeed * dt));
  if (ax != 0.0f) self.setLocalRotation(self.localRotation() * eng::angleAxis(ax * kTurnSpeed * dt, eng::kUp));
}

void Player::writeFields(nlohmann::ordered_json& f) const {
  f["ax"] = fields::number(ax);
  f["ay"] = fields::number(ay);
}

void test::update() {
  const eng::Input& input = world().service<eng::Input>();
  if (input.getMouseButton(0)) eng::logDebug("button0");
  if (input.getMouseButton(1)) eng::logDebug("button1");
}

void test::writeFields(nlohmann::ordered_json& f) const { (void)f; }

void paintTest::writeFields(nlohmann::ordered_json& f) const { (void)f; }

}  // namespace testscenes
