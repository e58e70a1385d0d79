/*
 * Drives an orbit camera through a separate goal object. Each lateUpdate sets speed, distance and
 * offset, updates the yaw and pitch, places the goal on an arm around a pivot at the player,
 * shortens the arm at walls and moves the camera to the goal. The steps hand results on through
 * members such as Offset, distance, horizontalAngle and pos, so their order matters. Without the
 * manager that onStart looks up, lateUpdate does nothing.
 */
#include "game/camera/tps_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/camera/gyro.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {
namespace {

// An angle in degrees mapped into (-180, 180] by taking 360 off above 180.
float signedYaw(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }

float wrap360(float degrees) {
  // fmod keeps the sign of its input, so -30 stays -30 and becomes 330 below, while 370 becomes
  // 10.
  float a = std::fmod(degrees, 360.0f);
  if (a < 0.0f) a += 360.0f;
  // fmod of a small negative angle plus 360 can round up to 360 itself.
  return a >= 360.0f ? 0.0f : a;
}

}  // namespace

void TPSCamera::onStart() {
  eng::SceneObject& self = object();
  titlePosition_ = self.position();
  titleRotation_ = self.rotation();
  eng::World& w = world();
  eng::SceneObject* mainObject = w.find("/Main");
  Main* m = mainObject ? mainObject->getComponent<Main>() : nullptr;
  if (!m) return;
  main = m;
  target = w.find("Target");
  if (!target)
    eng::logWarningOnce("TPSCamera.noTarget", "%s: no scene object 'Target' for the goal pose: the camera stays still",
                        self.path().c_str());
  // The width is held to at least 1 to avoid a division by zero; 900 pixels give 2 per pixel.
  angelPerPixel = 1800.0f / static_cast<float>(std::max(1, w.service<eng::Input>().screenWidth()));
  if (Main::isTopMenu) {
    self.setPositionAndRotation(titlePosition_, titleRotation_);
    // The goal gets the title pose too, so goal and camera agree when play begins.
    if (eng::SceneObject* goal = target.get()) goal->setPositionAndRotation(titlePosition_, titleRotation_);
  }
}

void TPSCamera::lateUpdate() {
  Main* m = main.get();
  if (!m) return;
  // Looked up only while empty, so a later change of playerNo does not move the camera while the
  // old object is still referenced.
  if (!LookAtTarget)
    if (eng::SceneObject* p = Main::characterObject(Main::playerNo)) LookAtTarget = p;
  eng::SceneObject* root = LookAtTarget.get();
  if (!root) return;
  if (Main::isTopMenu || !m->loadComplete) return;
  const Character* player = Main::character(Main::playerNo);
  eng::SceneObject* goal = target.get();
  if (!player || !goal) return;

  const float dt = world().time().deltaTime();
  const eng::Vec3 rootPos = root->position();
  const eng::SceneObject* headObject = player->playerHead.get();
  // Without a head the root stands in, which puts the usual pivot 0.2 m below the root.
  const eng::Vec3 head = headObject ? headObject->position() : rootPos;

  speedDistanceAndOffset(*m, head, rootPos);
  // Must follow the call above, whose distance and Offset it replaces in special cases.
  distanceOverrides(*m, *player, head, rootPos);
  const eng::Vec2 stick = m->rightStick();
  ax2 = stick.x;
  ay2 = stick.y;
  // Runs only with the right stick at rest, so it never works against the player's own turn.
  if (m->env1.autoCam && ax2 == 0.0f && ay2 == 0.0f) automaticYaw(dt);
  if (Main::vr == 0) manualOrbit(*player, dt);
  const eng::Vec3 pivot = rootPos + Offset;
  placeGoal(*goal, pivot);
  lineTest(*goal, *player, pivot);
  moveCamera(*m, *goal, head, dt);
}

void TPSCamera::speedDistanceAndOffset(const Main& m, eng::Vec3 head, eng::Vec3 root) {
  const float speed = m.env1.cameraSpeed;
  if (Main::isGunUse) {
    cameraRotateSpeed = speed * 45.0f;
    if (cameraRotateSpeed >= kAimSpeedMax)
      cameraRotateSpeed = kAimSpeedMax;
    else if (cameraRotateSpeed <= kAimSpeedMin)
      cameraRotateSpeed = kAimSpeedMin;
    distance = 2.5f;
    // Uses the camera's right axis as the last frame left it, for a view over the shoulder.
    Offset = head - root + object().right() * 0.5f;
  } else {
    cameraRotateSpeed = speed * 70.0f;
    // A NaN fails both comparisons, so these limits alone would let it through; the finite check
    // below catches it.
    if (cameraRotateSpeed >= kSpeedMax)
      cameraRotateSpeed = kSpeedMax;
    else if (cameraRotateSpeed <= kSpeedMin)
      cameraRotateSpeed = kSpeedMin;
    distance = 3.0f;
    Offset = head - root;
  }
  // A settings record damaged to a non-finite speed would stop the orbit for good.
  if (!std::isfinite(cameraRotateSpeed)) cameraRotateSpeed = Main::isGunUse ? kAimSpeedMin : kSpeedMin;
  Offset -= eng::Vec3(0.0f, 0.2f, 0.0f);
}

void TPSCamera::distanceOverrides(const Main& m, const Character& player, eng::Vec3 head, eng::Vec3 root) {
  // Later tests win: a phone case sets 10 m even in VR, and Fps overrides both with 0.5 m.
  if (Main::vr == 1) distance = 2.0f;
  if (Main::iOS && player.isSleep && player.IsSex0()) distance = 5.0f;
  if (player.isMobile && (player.mobileNo == 2 || player.mobileNo == 4)) distance = 10.0f;
  if (m.env1.Fps) {
    distance = 0.5f;
    // Replaces Offset whole, so neither the shoulder shift nor the 0.2 m drop remains.
    Offset = head - root + LookAtTarget->forward() * 0.1f;
  }
}

void TPSCamera::automaticYaw(float dt) {
  const float l = signedYaw(LookAtTarget->eulerAngles().y);
  const float mm = signedYaw(horizontalAngle);
  float d = 0.0f;
  if (mm > 0.0f && l < 0.0f)
    d = mm - l;
  else if (l > 0.0f && mm < 0.0f)
    d = l - mm;
  else
    d = std::fabs(l - mm);
  // Takes the shorter way round: yaws of 170 and -170 differ by 340, which becomes 20.
  if (d > 180.0f) d = 360.0f - d;
  // Leaves the camera alone when it is nearly behind the player or nearly in front.
  if (d < 30.0f || d > 150.0f) return;
  const float u = 50.0f * dt;
  // When the signs differ, the sum of both angles tells which way is shorter. From 170 to -100 the
  // gap is 270, so the yaw increases through 180 and covers 90 degrees instead.
  if (mm > 0.0f && l < 0.0f)
    horizontalAngle += (mm - l <= 180.0f) ? -u : u;
  else if (l > 0.0f && mm < 0.0f)
    horizontalAngle += (l - mm <= 180.0f) ? u : -u;
  else if (mm > l)
    horizontalAngle -= u;
  else if (mm < l)
    horizontalAngle += u;
}

void TPSCamera::manualOrbit(const Character& player, float dt) {
  // Wrapped each time because signedYaw takes off a single 360 and needs an angle within one turn.
  horizontalAngle = wrap360(horizontalAngle + ax2 * dt * cameraRotateSpeed * 1.2f);
  verticalAngle -= ay2 * dt * cameraRotateSpeed;
  float lowest = -60.0f;
  // Jumping is tested before crouching, so it wins when both are set. The limit acts at once: if
  // IsSex0() holds, a crouch at pitch 0 lifts the angle to 20 in the same frame.
  if (Main::iOS) {
    if (player.IsSex0() && player.isJump)
      lowest = 50.0f;
    else if (player.IsSex0() && player.isCrouch)
      lowest = 20.0f;
    else
      lowest = -20.0f;
  }
  verticalAngle = std::clamp(verticalAngle, lowest, 70.0f);
}

void TPSCamera::placeGoal(eng::SceneObject& goal, eng::Vec3 pivot) {
  // In VR the arm follows the player's facing and ignores the orbit angles. Otherwise, with both
  // angles at 0 and a distance of 3, the goal sits at -3 on the pivot's z axis.
  const eng::Vec3 arm = Main::vr == 1 ? -LookAtTarget->forward() * distance
                                      : eng::euler(verticalAngle, horizontalAngle, 0.0f) * eng::Vec3(0.0f, 0.0f, -distance);
  goal.setPosition(pivot + arm);
  goal.lookAt(pivot);
  if (Main::vr == 1) {
    // Comes after lookAt, since the sideways shift needs the right axis of the new rotation.
    goal.translate(-goal.right() * 0.2f);
    const eng::Quat q = gyroForView(world().service<eng::Input>().gyroAttitude());
    goal.setRotation(goal.rotation() * eng::euler(90.0f, 0.0f, 0.0f) * q);
  }
  // Kept before lineTest moves the goal; it is the unblocked spot that the goal is pushed back
  // towards.
  pos = goal.position();
}

void TPSCamera::lineTest(eng::SceneObject& goal, const Character& player, eng::Vec3 pivot) {
  if (Main::iOS && player.isSleep) return;
  if (!player.IsTypeE0() && player.isCrouch) return;
  // Triggers are left out: the camera's own sphere sits at the end of the line and would pull
  // the camera in a little more every frame.
  if (auto hit = world().service<eng::Physics>().linecast(pivot, goal.position(), kLineMask, false))
    goal.setPosition(hit->point);
  dist = eng::distance(goal.position(), pivot);
  // A wall 0.1 m from the pivot leaves the goal at 0.3 m after this push. With nothing hit, goal
  // and pos coincide and the direction is zero, so the goal stays.
  if (dist < 0.4f) goal.translate(eng::normalizedOrZero(pos - goal.position()) * 0.2f);
}

void TPSCamera::moveCamera(const Main& m, eng::SceneObject& goal, eng::Vec3 head, float dt) {
  eng::SceneObject& self = object();
  if (m.env1.Fps) {
    // Moves without a glide. The goal's rotation counts only while the right stick is moved;
    // otherwise the view turns with the player.
    self.setPositionAndRotation(head, (ax2 != 0.0f || ay2 != 0.0f) ? goal.rotation() : LookAtTarget->rotation());
    return;
  }
  const float k = Main::vr == 1 ? 15.0f : 3.0f;
  // Capped so that a long frame cannot overshoot: 0.5 s times 3 would be 1.5. At 60 frames a
  // second t is 0.05, or 0.25 in VR.
  const float t = std::min(dt * k, 1.0f);
  self.setPositionAndRotation(eng::lerp(self.position(), goal.position(), t), eng::nlerp(self.rotation(), goal.rotation(), t));
}

void TPSCamera::registerComponent() {
  eng::registerComponent<TPSCamera>("TPSCamera", [](TPSCamera&, const eng::FieldReader&) {});
}

}  // namespace game
