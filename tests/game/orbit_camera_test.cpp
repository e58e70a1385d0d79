// The orbit camera on a hand-made rig: turn speeds from the settings, distance and pivot by the
// player's activity, automatic and manual yaw, the pitch limits, the goal pose with its line test,
// the glide, the first-person and VR views and the cases in which the camera stays still.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "game/camera/tps_camera.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/engine/expect_vec.h"
#include "tests/game/camera_rig.h"

namespace game::testing {
namespace {

using eng::testing::expectNear;

// Height of the head above the player's origin in this rig. The camera's Offset is compared with
// it directly, so Offset is measured from the player and not from the world origin.
constexpr float kHeadHeight = 1.6f;

// The camera rig with a cast placed first and the orbit camera then added to its camera object, so
// the tests can set angles through `cam` before they step the first frame.
struct OrbitRig : CameraRig {
  TPSCamera* cam = nullptr;
  explicit OrbitRig(bool withMain = true, eng::Vec3 playerAt = eng::Vec3(0.0f)) : CameraRig(withMain) {
    cast(playerAt);
    cam = &camera->addComponent<TPSCamera>();
  }
  // Read from the live head transform at each call, so a test that moves or turns the player gets
  // the present place, not the one at construction.
  eng::Vec3 head() { return player().playerHead->position(); }
  // The point the ordinary view looks at, 0.2 m under the head: 1.4 m above the player's origin
  // for a head at 1.6 m. Aiming and first person use other pivots, so this helper does not fit
  // those views.
  eng::Vec3 expectedPivot() { return head() - eng::Vec3(0.0f, 0.2f, 0.0f); }
};

TEST(OrbitCamera, TurnSpeedFollowsTheSettingWithinItsLimits) {
  struct Case {
    float cameraSpeed;
    bool aiming;
    float degreesPerSecond;
  };
  // The setting multiplies a base of 70 degrees a second, or 45 while aiming, and is held between
  // 0.2 and 1.5. So 2.0 counts as 1.5 and gives 105 or 67.5, and 0.1 counts as 0.2 and gives 14 or
  // 9.
  const std::vector<Case> cases = {{1.0f, false, 70.0f}, {2.0f, false, 105.0f}, {0.1f, false, 14.0f},
                                   {1.0f, true, 45.0f},  {2.0f, true, 67.5f},   {0.1f, true, 9.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cameraSpeed) + (c.aiming ? " aiming" : ""));
    OrbitRig rig;
    rig.main->env1.cameraSpeed = c.cameraSpeed;
    Main::isGunUse = c.aiming;
    // One frame is enough, since the speed is worked out afresh from the setting and the aiming
    // flag during the step.
    rig.frames(1);
    EXPECT_FLOAT_EQ(rig.cam->cameraRotateSpeed, c.degreesPerSecond);
  }
}

TEST(OrbitCamera, FullRightStickForOneSecondTurnsYawFasterThanPitch) {
  OrbitRig rig;
  rig.pad->axes["Horizontal2"] = 1.0f;
  // The vertical axis acts in reverse: a push of -0.5 raises the pitch by 35 degrees over the 60
  // frames, which make one second.
  rig.pad->axes["Vertical2"] = -0.5f;
  rig.frames(60);
  EXPECT_NEAR(rig.cam->horizontalAngle, 84.0f, 0.01f);  // 70 x 1.2
  EXPECT_NEAR(rig.cam->verticalAngle, 35.0f, 0.01f);    // 0.5 x 70, no factor
  // The camera keeps the raw axis values, without speed or sign applied, hence the exact
  // comparison.
  EXPECT_EQ(rig.cam->ax2, 1.0f);
  EXPECT_EQ(rig.cam->ay2, -0.5f);
}

TEST(OrbitCamera, DistanceAndPivotByWhatThePlayerDoes) {
  struct Case {
    std::string name;
    bool aiming = false, vr = false, iOS = false, sleeping = false, boy = false, fps = false;
    // -1 means on foot. 0 is a real vehicle number, the bicycle, so the test for riding has to be
    // `>= 0`.
    int vehicle = -1;
    float distance;
    enum class Pivot { BelowHead, AimRight, FirstPerson } pivot = Pivot::BelowHead;
  };
  using P = Case::Pivot;
  // The combined cases fix the precedence. First person beats a vehicle, and the yacht or
  // helicopter beats both VR and aiming for the distance, yet aiming still moves the pivot to the
  // right. The 5 m view of a sleeper needs iOS and a girl together; dropping either one gives back
  // 3 m.
  const std::vector<Case> cases = {
      {.name = "walking", .distance = 3.0f},
      {.name = "aiming", .aiming = true, .distance = 2.5f, .pivot = P::AimRight},
      {.name = "VR", .vr = true, .distance = 2.0f},
      {.name = "iOS girl asleep", .iOS = true, .sleeping = true, .distance = 5.0f},
      {.name = "iOS boy asleep", .iOS = true, .sleeping = true, .boy = true, .distance = 3.0f},
      {.name = "girl asleep elsewhere", .sleeping = true, .distance = 3.0f},
      {.name = "yacht", .vehicle = 2, .distance = 10.0f},
      {.name = "helicopter", .vehicle = 4, .distance = 10.0f},
      {.name = "bicycle", .vehicle = 0, .distance = 3.0f},
      {.name = "VR in the helicopter", .vr = true, .vehicle = 4, .distance = 10.0f},
      {.name = "aiming in the helicopter", .aiming = true, .vehicle = 4, .distance = 10.0f, .pivot = P::AimRight},
      {.name = "first person", .fps = true, .distance = 0.5f, .pivot = P::FirstPerson},
      {.name = "first person in the helicopter", .fps = true, .vehicle = 4, .distance = 0.5f, .pivot = P::FirstPerson},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The player stands away from the origin and is turned by 90 degrees, so an Offset in world
    // coordinates, or one that ignored the facing, would not match.
    OrbitRig rig(true, eng::Vec3(2.0f, 0.0f, 5.0f));
    rig.playerObject().setEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
    Character& p = rig.player();
    Main::isGunUse = c.aiming;
    Main::vr = c.vr ? 1 : 0;
    Main::iOS = c.iOS;
    p.isSleep = c.sleeping;
    p.sex = c.boy ? 1 : 0;
    p.isMobile = c.vehicle >= 0;
    p.mobileNo = c.vehicle;
    rig.main->env1.Fps = c.fps;
    rig.frames(1);
    EXPECT_FLOAT_EQ(rig.cam->distance, c.distance);
    const eng::Vec3 headUp(0.0f, kHeadHeight, 0.0f);
    switch (c.pivot) {
      case P::BelowHead: expectNear(rig.cam->Offset, headUp - eng::Vec3(0.0f, 0.2f, 0.0f)); break;
      case P::AimRight:
        // The aiming pivot is shifted 0.5 m along the camera's own right. That direction is read
        // here after the frame, while Offset was set during it, so the tolerance is wider than
        // elsewhere.
        expectNear(rig.cam->Offset, headUp - eng::Vec3(0.0f, 0.2f, 0.0f) + rig.camera->right() * 0.5f, 0.02f);
        break;
      // With a yaw of 90 degrees the player faces +x, so this 0.1 m lies straight ahead of the
      // head.
      case P::FirstPerson: expectNear(rig.cam->Offset, headUp + eng::Vec3(0.1f, 0.0f, 0.0f)); break;
    }
    if (c.aiming) {
      EXPECT_FLOAT_EQ(rig.cam->cameraRotateSpeed, 45.0f);
    }
  }
}

TEST(OrbitCamera, AutomaticYawTurnsTheShorterWayOnlyBetweenThirtyAndOneHundredFiftyDegrees) {
  struct Case {
    float cameraYaw, playerYaw;
    int direction;  // +1 increases, -1 decreases, 0 stays
  };
  // Both yaws are first brought into -180 to 180, m for the camera and l for the player, and d is
  // the gap between them the shorter way. A turn needs d between 30 and 150: 350 against 21
  // becomes -10 against 21, a gap of 31, so the yaw increases.
  const std::vector<Case> cases = {
      {350.0f, 21.0f, +1},   // m -10, l 21: d 31
      {10.0f, 200.0f, 0},    // m 10, l -160: d 170
      {0.0f, 100.0f, +1},    // d 100
      {100.0f, 0.0f, -1},
      {0.0f, 260.0f, -1},    // l -100
      {300.0f, 200.0f, -1},  // m -60, l -160
      {0.0f, 20.0f, 0},      // closer than 30
      {180.0f, 0.0f, 0},     // opposite
      {170.0f, 280.0f, +1},  // m 170, l -80: m - l 250, so the way round through 180
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cameraYaw) + " towards " + std::to_string(c.playerYaw));
    OrbitRig rig;
    rig.main->env1.autoCam = true;
    rig.cam->horizontalAngle = c.cameraYaw;
    rig.playerObject().setEulerAngles(eng::Vec3(0.0f, c.playerYaw, 0.0f));
    rig.frames(1);
    // Automatic yaw runs at 50 degrees a second whatever the gap, about 0.83 in a frame.
    const float step = 50.0f * rig.dt();
    // The signed shortest difference is compared, so a yaw that passes 360 or 0 during the step
    // still yields the small turn and not one of nearly 360.
    EXPECT_NEAR(eng::deltaAngle(c.cameraYaw, rig.cam->horizontalAngle), static_cast<float>(c.direction) * step, 1e-3f);
  }
}

TEST(OrbitCamera, AutomaticYawStopsWithinThirtyDegreesAndWhileTheRightStickMoves) {
  OrbitRig rig;
  rig.main->env1.autoCam = true;
  rig.playerObject().setEulerAngles(eng::Vec3(0.0f, 100.0f, 0.0f));
  rig.frames(60);
  EXPECT_NEAR(rig.cam->horizontalAngle, 50.0f, 0.01f);  // 50 degrees a second
  // Two more seconds would carry the yaw from 50 to 150, but turning ends when the gap to 100
  // falls to 30. The yaw therefore rests at 70 or less than one step of 0.83 beyond it.
  rig.frames(120);
  EXPECT_GE(rig.cam->horizontalAngle, 70.0f);
  EXPECT_LT(rig.cam->horizontalAngle, 71.0f);

  // A pitch-only push still holds the yaw where it is.
  OrbitRig held;
  held.main->env1.autoCam = true;
  held.playerObject().setEulerAngles(eng::Vec3(0.0f, 100.0f, 0.0f));
  // Even a push this small counts as use of the right stick; a dead zone on that check would let
  // the automatic yaw run and fail the exact zero below.
  held.pad->axes["Vertical2"] = 0.01f;
  held.frames(30);
  EXPECT_EQ(held.cam->horizontalAngle, 0.0f);
  EXPECT_LT(held.cam->verticalAngle, 0.0f);
}

TEST(OrbitCamera, ManualYawWrapsIntoOneTurn) {
  OrbitRig rig;
  rig.cam->horizontalAngle = 359.0f;
  rig.pad->axes["Horizontal2"] = 1.0f;
  rig.frames(1);
  // One frame adds 1.4 degrees: 359 becomes 360.4, which is stored as 0.4.
  EXPECT_NEAR(rig.cam->horizontalAngle, 359.0f + 84.0f / 60.0f - 360.0f, 1e-3f);
  rig.pad->axes["Horizontal2"] = -1.0f;
  rig.frames(2);
  // Two frames the other way go from 0.4 through -1.0, stored as 359, to 357.6, so the wrap works
  // below zero as well.
  EXPECT_NEAR(rig.cam->horizontalAngle, 359.0f + 84.0f / 60.0f - 2.0f * 84.0f / 60.0f, 1e-3f);
  EXPECT_LT(rig.cam->horizontalAngle, 360.0f);
}

TEST(OrbitCamera, PitchLimitsByPlatformAndPose) {
  struct Case {
    std::string name;
    bool iOS, boy, jumping, crouching;
    float startPitch, stickY;
    float pitch;
  };
  // The ordinary range is -60 to 70. Half a second of full stick moves 35 degrees, so 60 would
  // reach 95 and -50 would reach -85 without the limits. On iOS the lower limit rises to -20, and
  // for a girl to 20 when crouching or 50 when jumping, jumping having precedence. With the stick
  // at rest the limit alone lifts the pitch to that value.
  const std::vector<Case> cases = {
      {"looking up far", false, false, false, false, 60.0f, -1.0f, 70.0f},
      {"looking down far", false, false, false, false, -50.0f, 1.0f, -60.0f},
      {"iOS girl jumping", true, false, true, false, 0.0f, 0.0f, 50.0f},
      {"iOS girl crouching", true, false, false, true, 0.0f, 0.0f, 20.0f},
      {"iOS girl jumping and crouching", true, false, true, true, 0.0f, 0.0f, 50.0f},
      {"iOS girl standing", true, false, false, false, -50.0f, 0.0f, -20.0f},
      {"iOS boy jumping", true, true, true, false, -50.0f, 0.0f, -20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrbitRig rig;
    Main::iOS = c.iOS;
    Character& p = rig.player();
    p.sex = c.boy ? 1 : 0;
    p.isJump = c.jumping;
    p.isCrouch = c.crouching;
    rig.cam->verticalAngle = c.startPitch;
    rig.pad->axes["Vertical2"] = c.stickY;
    rig.frames(30);
    EXPECT_FLOAT_EQ(rig.cam->verticalAngle, c.pitch);
  }
}

TEST(OrbitCamera, InVrTheStickDoesNotOrbitAndTheGyroscopeTurnsTheView) {
  struct Case {
    std::string name;
    eng::Quat attitude;  // (w, x, y, z)
    float pitch;         // of "Target": 90 less the attitude's turn about x, mirrored
  };
  // A quaternion holds half the angle, so the sine and cosine of 15 degrees describe a turn of 30.
  const float s = std::sin(glm::radians(15.0f)), co = std::cos(glm::radians(15.0f));
  // An attitude of any nonzero length is taken by its direction, so doubling it still gives 60. A
  // zero or non-finite one counts as level and gives 90, which keeps NaN out of the camera's
  // transform.
  const std::vector<Case> cases = {
      {"level", eng::Quat(1.0f, 0.0f, 0.0f, 0.0f), 90.0f},
      {"tilted 30 degrees", eng::Quat(co, s, 0.0f, 0.0f), 60.0f},
      {"tilted, not normalised", eng::Quat(2.0f * co, 2.0f * s, 0.0f, 0.0f), 60.0f},
      {"zero", eng::Quat(0.0f, 0.0f, 0.0f, 0.0f), 90.0f},
      {"not finite", eng::Quat(NAN, 0.0f, 0.0f, 0.0f), 90.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrbitRig rig;
    Main::vr = 1;
    rig.world.service<eng::Input>().setGyroEnabled(true);
    rig.pad->gyro = c.attitude;
    // Both sticks are pushed fully so that the zero angles checked below show the input being
    // ignored, not merely absent.
    rig.pad->axes["Horizontal2"] = 1.0f;
    rig.pad->axes["Vertical2"] = 1.0f;
    const eng::Vec3 cameraBefore = rig.camera->position();
    rig.frames(1);
    EXPECT_EQ(rig.cam->horizontalAngle, 0.0f);
    EXPECT_EQ(rig.cam->verticalAngle, 0.0f);
    // Facing +z: the arm is 2 m back, and the goal 0.2 m to the left of it.
    expectNear(rig.pivot->position(), rig.expectedPivot() + eng::Vec3(-0.2f, 0.0f, -2.0f));
    // The pivot's rotation comes from the gyroscope here, whereas outside VR it looks at the point
    // under the head.
    EXPECT_NEAR(eng::angle(rig.pivot->rotation(), eng::euler(c.pitch, 0.0f, 0.0f)), 0.0f, 0.05f);
    // The glide of VR: a quarter of the way in a frame of 1/60 s.
    expectNear(rig.camera->position(), eng::lerp(cameraBefore, rig.pivot->position(), 15.0f * rig.dt()));
  }
}

TEST(OrbitCamera, GoalSitsOnTheOrbitLooksAtThePivotAndTheCameraGlides) {
  OrbitRig rig(true, eng::Vec3(4.0f, 0.0f, -2.0f));
  rig.cam->horizontalAngle = 40.0f;
  rig.cam->verticalAngle = 20.0f;
  const eng::Vec3 cameraBefore = rig.camera->position();
  rig.frames(1);
  const eng::Vec3 pivot = rig.expectedPivot();
  const eng::Vec3 goal = rig.pivot->position();
  // The arm is a vector of 3 m along -z turned by pitch and then yaw. A positive pitch raises the
  // camera: 20 degrees puts it about 1.03 m above the pivot.
  expectNear(goal, pivot + eng::euler(20.0f, 40.0f, 0.0f) * eng::Vec3(0.0f, 0.0f, -3.0f));
  expectNear(rig.pivot->forward(), glm::normalize(pivot - goal));
  expectNear(rig.cam->pos, goal);
  EXPECT_NEAR(rig.cam->dist, 3.0f, 1e-4f);
  // Each frame covers 3 x dt of the remaining way, 5 percent at 1/60 s. After 300 more frames
  // about 0.95 to the power 300 of the gap is left, far below the tolerance used next.
  expectNear(rig.camera->position(), eng::lerp(cameraBefore, goal, 3.0f * rig.dt()));
  rig.frames(300);
  expectNear(rig.camera->position(), goal, 1e-3f);
  expectNear(rig.camera->forward(), glm::normalize(pivot - goal), 1e-3f);
}

TEST(OrbitCamera, LineTestPullsTheGoalInFrontOfWallsOfTheFirstLayer) {
  struct Case {
    std::string name;
    float wallZ;  // the wall's near face, metres behind the pivot along -z
    int layer = 0;
    bool trigger = false;
    bool iOSAsleep = false;
    int type = 0;
    bool crouching = false;
    float goalBehindPivot;
  };
  // The test runs from the pivot towards the goal, at most 3 m, and only solid colliders on layer
  // 0 shorten it. The goal is held at 0.5 m or more, so the wall at 0.3 m gives 0.5. Sleeping on
  // iOS, or crouching with type 1, skips the test and leaves the full 3 m.
  const std::vector<Case> cases = {
      {.name = "clear", .wallZ = 10.0f, .goalBehindPivot = 3.0f},
      {.name = "wall at 2 m", .wallZ = 2.0f, .goalBehindPivot = 2.0f},
      {.name = "wall at 0.3 m", .wallZ = 0.3f, .goalBehindPivot = 0.5f},
      {.name = "wall on another layer", .wallZ = 2.0f, .layer = 2, .goalBehindPivot = 3.0f},
      {.name = "trigger volume", .wallZ = 2.0f, .trigger = true, .goalBehindPivot = 3.0f},
      {.name = "asleep on iOS", .wallZ = 2.0f, .iOSAsleep = true, .goalBehindPivot = 3.0f},
      {.name = "crouching teacher", .wallZ = 2.0f, .type = 1, .crouching = true, .goalBehindPivot = 3.0f},
      {.name = "crouching student", .wallZ = 2.0f, .type = 0, .crouching = true, .goalBehindPivot = 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrbitRig rig;
    const eng::Vec3 pivot = rig.expectedPivot();
    // The box is 1 m thick, so its centre lies half a metre beyond the near face. The yaw is still
    // 0, which makes the arm run along -z straight into it.
    rig.wall(pivot - eng::Vec3(0.0f, 0.0f, c.wallZ + 0.5f), eng::Vec3(4.0f, 4.0f, 1.0f), c.layer, c.trigger);
    Character& p = rig.player();
    Main::iOS = c.iOSAsleep;
    p.isSleep = c.iOSAsleep;
    p.sex = c.iOSAsleep ? 1 : 0;  // a sleeping girl on iOS would be seen from 5 m
    p.type = c.type;
    p.isCrouch = c.crouching;
    rig.frames(1);
    expectNear(rig.pivot->position(), pivot - eng::Vec3(0.0f, 0.0f, c.goalBehindPivot), 1e-3f);
    // `pos` keeps the full orbit goal even when a wall has pulled the pivot object closer.
    expectNear(rig.cam->pos, pivot - eng::Vec3(0.0f, 0.0f, 3.0f), 1e-3f);
  }
}

TEST(OrbitCamera, FirstPersonSitsAtTheHeadAndTurnsWithThePlayerUnlessTheStickMoves) {
  OrbitRig rig(true, eng::Vec3(1.0f, 0.0f, 1.0f));
  rig.main->env1.Fps = true;
  rig.playerObject().setEulerAngles(eng::Vec3(0.0f, 30.0f, 0.0f));
  rig.frames(1);
  // First person has no glide: the camera is at the head after a single frame.
  expectNear(rig.camera->position(), rig.head());
  EXPECT_NEAR(eng::angle(rig.camera->rotation(), rig.playerObject().rotation()), 0.0f, 0.05f);

  rig.pad->axes["Horizontal2"] = 1.0f;
  rig.frames(1);
  expectNear(rig.camera->position(), rig.head());
  // While the stick moves, the view takes the orbit's rotation from the pivot object. The player
  // was turned by 30 degrees beforehand so that the two rotations can be told apart.
  EXPECT_NEAR(eng::angle(rig.camera->rotation(), rig.pivot->rotation()), 0.0f, 0.05f);
  EXPECT_GT(eng::angle(rig.camera->rotation(), rig.playerObject().rotation()), 10.0f);
}

TEST(OrbitCamera, StaysStillWithoutManagerPlayerOrDuringTitleAndLoading) {
  const eng::Vec3 start(5.0f, 5.0f, 5.0f);
  {
    SCOPED_TRACE("no /Main");
    OrbitRig rig(false);
    // Placed after the rig is built, so the start differs from any pose the rig set and a single
    // glide step would show.
    rig.camera->setPosition(start);
    rig.frames(10);
    expectNear(rig.camera->position(), start);
  }
  {
    SCOPED_TRACE("no player yet");
    CameraRig rig;
    // People are added singly, without the cast call that OrbitRig makes, so there are characters
    // but no player for the camera to find.
    rig.person(eng::Vec3(0.0f));
    rig.person(eng::Vec3(1.0f));
    auto& cam = rig.camera->addComponent<TPSCamera>();
    rig.camera->setPosition(start);
    rig.frames(10);
    expectNear(rig.camera->position(), start);
    // The camera has not taken up a target, so it can still do so once a player appears.
    EXPECT_FALSE(cam.LookAtTarget);
  }
  {
    SCOPED_TRACE("loading");
    OrbitRig rig;
    rig.main->loadComplete = false;
    rig.camera->setPosition(start);
    rig.frames(10);
    expectNear(rig.camera->position(), start);
  }
}

TEST(OrbitCamera, HoldsTheScenePoseDuringTheTitleMenuThenGlidesToThePlayer) {
  OrbitRig rig;
  const eng::Vec3 title(130.0f, 3.0f, -240.0f);
  const eng::Quat titleTurn = eng::euler(10.0f, 180.0f, 0.0f);
  rig.camera->setPositionAndRotation(title, titleTurn);
  Main::isTopMenu = true;
  rig.frames(30);
  expectNear(rig.camera->position(), title);
  EXPECT_NEAR(eng::angle(rig.camera->rotation(), titleTurn), 0.0f, 0.01f);
  // The pivot object is carried along to the camera's pose during the menu, not left at the orbit
  // goal.
  expectNear(rig.pivot->position(), title);

  Main::isTopMenu = false;
  rig.frames(1);
  // The goal lies along -z, at yaw 0, although the title pose faced 180: the orbit angles are not
  // taken over from the scene pose.
  const eng::Vec3 goal = rig.expectedPivot() + eng::Vec3(0.0f, 0.0f, -3.0f);
  // The first frame after the menu covers just 5 percent of the way, so the view starts from the
  // title pose without a jump.
  expectNear(rig.camera->position(), eng::lerp(title, goal, 3.0f * rig.dt()), 1e-3f);
  rig.frames(600);
  expectNear(rig.camera->position(), goal, 1e-3f);
}

}  // namespace
}  // namespace game::testing
