/*
 * Checks how a camera turns world points into screen and viewport points and back, and how it
 * makes rays through pixels. The fixture builds a world holding one camera, and the parameterised
 * suites repeat the same checks for several camera poses and screen shapes. Results are compared
 * in pixels, with z as the distance in front of the camera, on a screen of 1280 by 720 unless a
 * test sets another size. Round trips feed one conversion's result straight into its inverse.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/core/world.h"

namespace {

using eng::Camera;
using eng::Vec3;

void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The members are built in the order written, and each depends on one above it, so world has to
// stay first.
struct CameraTest : ::testing::Test {
  eng::World world;
  eng::Render& render = world.service<eng::Render>();
  eng::SceneObject& object = world.createObject("Camera");
  Camera& camera = object.addComponent<Camera>();
};

struct PoseCase {
  Vec3 position;
  Vec3 euler;
};

class CameraPoseTest : public CameraTest, public ::testing::WithParamInterface<PoseCase> {
 protected:
  // Runs after the fixture has added the camera, so the pose reaches the camera through its object
  // and not at creation.
  void SetUp() override {
    object.setPosition(GetParam().position);
    object.setEulerAngles(GetParam().euler);
  }
};

TEST_P(CameraPoseTest, PointStraightAheadIsTheScreenCentreAndBehindHasNegativeDepth) {
  const Vec3 ahead = object.position() + object.forward() * 12.0f;
  expectNear(camera.worldToScreenPoint(ahead), {640, 360, 12});
  expectNear(camera.worldToViewportPoint(ahead), {0.5f, 0.5f, 12});
  const Vec3 behind = object.position() - object.forward() * 7.0f;
  // Depth is signed along the forward axis, so 7 m behind reads as -7 and a caller can tell the
  // point from one in front.
  EXPECT_NEAR(camera.worldToScreenPoint(behind).z, -7.0f, 1e-3f);
  // Right and up on the screen are the camera's right and up.
  const Vec3 offAxis = ahead + object.right() * 1.0f + object.up() * 1.0f;
  const Vec3 s = camera.worldToScreenPoint(offAxis);
  EXPECT_GT(s.x, 640.0f);
  EXPECT_GT(s.y, 360.0f);
}

TEST_P(CameraPoseTest, ScreenAndViewportPointsGoBackToTheSameWorldPoint) {
  // An off-centre part of the screen makes the round trip cover the rect's offset and size too: on
  // 1280 by 720 it spans x 320 to 960 and y 72 to 648.
  camera.setRect({0.25f, 0.1f, 0.5f, 0.8f});
  for (Vec3 local : {Vec3(0, 0, 5), Vec3(-3, 2, 9), Vec3(4, -1, 0.5f), Vec3(0.1f, 0.2f, 300)}) {
    const Vec3 p = object.transformPoint(local);
    // The tolerance grows with depth, since float error does: 0.003 m at depth 0.5 but about 0.6 m
    // at depth 300.
    expectNear(camera.screenToWorldPoint(camera.worldToScreenPoint(p)), p, 2e-3f * (1.0f + local.z));
    expectNear(camera.viewportToWorldPoint(camera.worldToViewportPoint(p)), p, 2e-3f * (1.0f + local.z));
  }
}

TEST_P(CameraPoseTest, RayThroughAPixelStartsOnTheNearPlaneAndPassesThroughItsWorldPoint) {
  const eng::Ray centre = camera.screenPointToRay({640, 360, 0});
  expectNear(centre.origin, object.position() + object.forward() * camera.nearClipPlane());
  expectNear(centre.direction, object.forward());
  const Vec3 pixel{100, 650, 0};
  const eng::Ray ray = camera.screenPointToRay(pixel);
  EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
  // Measured along forward, not as a distance from the camera: an off-centre ray starts further
  // away than the near clip distance yet still on the plane.
  EXPECT_NEAR(glm::dot(ray.origin - object.position(), object.forward()), camera.nearClipPlane(), 1e-4f);
  const Vec3 far = camera.screenToWorldPoint({pixel.x, pixel.y, 20});
  const Vec3 toFar = glm::normalize(far - ray.origin);
  expectNear(toFar, ray.direction, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Poses, CameraPoseTest,
                         ::testing::Values(PoseCase{{0, 0, 0}, {0, 0, 0}}, PoseCase{{5, 2, -3}, {0, 90, 0}},
                                           PoseCase{{-1, 4, 2}, {30, -45, 0}}, PoseCase{{0, 1, 0}, {-10, 200, 15}}));

struct EdgeCase {
  float fieldOfView;
  int width, height;
};

class CameraEdgeTest : public CameraTest, public ::testing::WithParamInterface<EdgeCase> {};

// The field of view is vertical; the horizontal one follows from the screen's aspect.
TEST_P(CameraEdgeTest, CornerOfTheViewIsTheTopRightPixel) {
  const EdgeCase& c = GetParam();
  render.setScreenSize(c.width, c.height);
  camera.setFieldOfView(c.fieldOfView);
  const float d = 10.0f;
  // For 60 degrees at depth 10 this is 10 * tan(30°) = 5.77, and on 1280 by 720 the half width
  // becomes 10.26.
  const float halfHeight = d * std::tan(glm::radians(c.fieldOfView) * 0.5f);
  const float halfWidth = halfHeight * static_cast<float>(c.width) / static_cast<float>(c.height);
  expectNear(camera.worldToScreenPoint({halfWidth, halfHeight, d}), {float(c.width), float(c.height), d});
  expectNear(camera.worldToScreenPoint({-halfWidth, -halfHeight, d}), {0, 0, d});
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraEdgeTest,
                         ::testing::Values(EdgeCase{60, 1280, 720}, EdgeCase{90, 1280, 720}, EdgeCase{40, 800, 600},
                                           EdgeCase{60, 720, 1280}));

TEST_F(CameraTest, SplitScreenHalvesHaveTheirOwnCentreAndAspect) {
  camera.setRect({0, 0, 0.5f, 1});
  eng::SceneObject& rightEye = world.createObject("Sub Camera");
  rightEye.setPosition({0.3f, 0, 0});
  Camera& sub = rightEye.addComponent<Camera>();
  sub.setRect({0.5f, 0, 0.5f, 1});
  EXPECT_NEAR(camera.aspect(), 640.0f / 720.0f, 1e-5f);
  // The left half is 640 pixels wide, so its centre is x = 320; the right half starts at 640 and
  // has its centre at 960.
  expectNear(camera.worldToScreenPoint({0, 0, 5}), {320, 360, 5});
  expectNear(sub.worldToScreenPoint({0.3f, 0, 5}), {960, 360, 5});
  // A set aspect holds until resetAspect, which goes back to the one worked out from the rect and
  // the screen.
  camera.setAspect(2.0f);
  EXPECT_EQ(camera.aspect(), 2.0f);
  camera.resetAspect();
  EXPECT_NEAR(camera.aspect(), 640.0f / 720.0f, 1e-5f);
}

TEST_F(CameraTest, BadScreenSizeIsRefusedAndLogged) {
  eng::LogCapture log;
  render.setScreenSize(0, 600);
  EXPECT_EQ(render.screenWidth(), 1280);
  EXPECT_TRUE(log.contains("setScreenSize(0, 600)"));
  // A valid size after the refused one still takes effect, moving the centre to (400, 300).
  render.setScreenSize(800, 600);
  expectNear(camera.worldToScreenPoint({0, 0, 3}), {400, 300, 3});
}

// A point in the camera's own plane must not divide by zero.
TEST_F(CameraTest, PointBesideTheCameraGivesFiniteValues) {
  const Vec3 s = camera.worldToScreenPoint({1, 0, 0});
  EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
  EXPECT_EQ(s.z, 0.0f);
}

}  // namespace
