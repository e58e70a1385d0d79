// The ship of the scene "ship": cannon timers and spawn points, thrust below the speed limit,
// the heel and roll with the pitch cleared, the camera's zoom and chase, and the mouse-turned
// turret.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/physics/physics.h"
#include "tests/game/demo_scene_fixture.h"

namespace testscenes::testing {
namespace {

struct ShipScene : DemoSceneFixture {
  explicit ShipScene(uint32_t seed = 7) : DemoSceneFixture(seed) {
    load("ship");
    ship = &on<Controller>("/Ship");
    body = &on<eng::Rigidbody>("/Ship");
  }
  std::vector<eng::SceneObject*> balls() const {
    std::vector<eng::SceneObject*> out;
    for (eng::SceneObject* o : world.roots())
      if (o->name() == "CannonBall(Clone)" && !o->destroyPending()) out.push_back(o);
    return out;
  }
  // The debug lines that begin with `prefix`, the prefix cut off.
  std::vector<std::string> logged(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : log.lines())
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
  }
  Controller* ship = nullptr;
  eng::Rigidbody* body = nullptr;
};

TEST_F(ShipScene, EachGroupFiresFromItsOwnSpawnPointsOnly) {
  frames(1);
  for (int i = 0; i < 60; ++i) {
    ship->left_cannons = ship->right_cannons = ship->forward_cannons = true;
    ship->FireL();
    ship->FireR();
    ship->FireF();
    EXPECT_FALSE(ship->left_cannons || ship->right_cannons || ship->forward_cannons);
  }
  struct Group {
    const char* prefix;
    std::set<std::string> expected;
  };
  const Group groups[] = {{"ln_", {"spawnl", "spawn1l", "spawn2l"}},
                          {"rn_", {"spawn", "spawn1", "spawn2"}},
                          {"fn_", {"spawn1f", "spawn2f"}}};
  for (const Group& g : groups) {
    SCOPED_TRACE(g.prefix);
    const std::vector<std::string> names = logged(g.prefix);
    EXPECT_EQ(names.size(), 60u);
    // Sixty draws from three or two names reach every one of them.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), g.expected);
  }
  const std::vector<eng::SceneObject*> made = balls();
  ASSERT_EQ(made.size(), 180u);
  // Each ball starts at a spawn point, turned as it is.
  std::set<std::string> points;
  for (const auto* b : made) {
    const eng::SceneObject* from = nullptr;
    for (eng::SceneObject* p : at("/Ship/SpawnPoints").children())
      if (glm::distance(p->position(), b->position()) < 1e-4f) from = p;
    ASSERT_NE(from, nullptr);
    points.insert(from->name());
    EXPECT_NEAR(std::abs(glm::dot(from->rotation(), b->rotation())), 1.0f, 1e-6f);
  }
  EXPECT_EQ(points.size(), 8u);
  // Nothing pending, nothing fired.
  ship->FireL();
  ship->FireR();
  ship->FireF();
  EXPECT_EQ(balls().size(), 180u);
}

TEST_F(ShipScene, HeldCFiresRightBallsOncePerTickThatFlyOutAndAreGoneThreeSecondsLater) {
  held->keys.insert("C");
  frames(60);
  held->keys.clear();
  frames(2);  // the last ball's first physics step
  std::vector<eng::Ref<eng::SceneObject>> fired;
  for (eng::SceneObject* b : balls()) fired.emplace_back(b);
  // Ticks at 0, 0.1 ... 0.9 s of the first second: one ball each.
  EXPECT_GE(fired.size(), 9u);
  EXPECT_LE(fired.size(), 11u);
  EXPECT_EQ(logged("rn_").size(), fired.size());
  EXPECT_TRUE(logged("ln_").empty());
  EXPECT_TRUE(logged("fn_").empty());
  // Pushed out of the starboard side by 2000 N over one physics step.
  const eng::Vec3 out = at("/Ship/SpawnPoints/spawn").forward();
  for (const auto& b : fired) {
    const eng::Vec3 v = b->getComponent<eng::Rigidbody>()->velocity();
    EXPECT_GT(glm::dot(v, out), 20.0f);
  }
  // The first ball, fired in the first frame, lasts 3 s.
  const double firstFired = 0.0;
  while (world.time().timeAsDouble() < firstFired + 2.95) frames(1);
  EXPECT_TRUE(fired.front());
  frames(6);
  EXPECT_FALSE(fired.front());
  frames(60);
  for (const auto& b : fired) EXPECT_FALSE(b);
  EXPECT_TRUE(balls().empty());
}

TEST_F(ShipScene, ForwardCannonsFireOnlyOnABigShip) {
  struct Case {
    bool big;
    bool fires;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.big ? "big" : "small");
    eng::World w(def(3));
    auto source = std::make_unique<HeldInput>();
    source->keys.insert("X");
    w.service<eng::Input>().setSource(std::move(source));
    eng::LogCapture lines;
    eng::loadScene(w, sceneFile("ship"));
    w.find("/Ship")->getComponent<Controller>()->is_big = c.big;
    for (int i = 0; i < 30; ++i) w.step();
    int forward = 0;
    for (const std::string& line : lines.lines()) forward += line.rfind("fn_", 0) == 0;
    if (c.fires) {
      EXPECT_GE(forward, 4);
    } else {
      EXPECT_EQ(forward, 0);
    }
  }
}

TEST_F(ShipScene, ThrustPushesOnlyBelowTheSpeedLimit) {
  frames(2);
  struct Case {
    const char* name;
    float startSpeed;
    bool pushes;
  };
  const Case cases[] = {{"at rest", 0.0f, true}, {"below the limit", 9.0f, true}, {"above the limit", 11.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same start twice, once coasting and once on the up arrow.
    float reached[2] = {};
    for (int thrust = 0; thrust < 2; ++thrust) {
      // A push given in a frame without a physics step waits for the next step: let it go, and
      // start both runs at the same point of the cycle of frames and steps (6 frames, 5 steps).
      held->keys.clear();
      frames(3);
      while (world.time().frameCount() % 6 != 0) frames(1);
      body->setVelocity(at("/Ship").forward() * c.startSpeed);
      body->setAngularVelocity(eng::Vec3(0.0f));
      if (thrust) held->keys.insert("UpArrow");
      frames(3);
      reached[thrust] = glm::length(body->velocity());
    }
    held->keys.clear();
    if (c.pushes) {
      EXPECT_GT(reached[1], reached[0] + 0.01f);
    } else {
      EXPECT_NEAR(reached[1], reached[0], 1e-4f);
    }
  }
}

TEST_F(ShipScene, ThePitchIsClearedEveryFrameAndTheRollStaysFiniteAtAnyAngle) {
  frames(2);
  body->setVelocity(at("/Ship").forward() * 3.0f);
  held->keys = {"RightArrow"};
  held->axes["Horizontal"] = 1.0f;
  frames(1);  // the turn keys are read
  for (float roll : {0.0f, 60.0f, 119.5f, 120.0f, 200.0f, 350.0f}) {
    SCOPED_TRACE(roll);
    at("/Ship").setEulerAngles({20.0f, 45.0f, roll});
    body->setAngularVelocity(eng::Vec3(0.0f));
    // One frame's step of the ship on the roll as set, before physics moves it.
    ship->update();
    const eng::Vec3 e = at("/Ship").eulerAngles();
    EXPECT_NEAR(std::min(e.x, 360.0f - e.x), 0.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(e.z) && std::isfinite(ship->opt) && std::isfinite(ship->tra) && std::isfinite(ship->change));
    EXPECT_EQ(ship->turning, 1.0f);
    // 120 and above take the upper branch: (370 - z) / 10 and z - 180.
    if (roll == 120.0f) {
      EXPECT_NEAR(ship->opt, 25.0f, 1e-3f);
    }
    if (roll >= 120.0f) {
      EXPECT_LT(ship->tra, 180.0f);
    } else {
      EXPECT_GE(ship->tra, 180.0f);
    }
  }
}

TEST_F(ShipScene, TheZoomStopsAtEightAndAtSixteen) {
  frames(1);
  struct Case {
    const char* name;
    float scroll;
    float height;  // where the target height comes to rest
  };
  const Case cases[] = {{"towards the ship", 0.25f, 8.0f}, {"away", -0.25f, 16.0f}, {"back in", 0.5f, 8.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    held->axes["Mouse ScrollWheel"] = c.scroll;
    frames(40);
    EXPECT_FLOAT_EQ(ship->maxHeight, c.height);
    const float distance = ship->maxDist;
    frames(5);
    EXPECT_EQ(ship->maxDist, distance);
  }
  held->axes["Mouse ScrollWheel"] = 0.0f;
  frames(200);
  // A ship at rest brings the camera's pair to the targets.
  EXPECT_NEAR(FollowShip::height, ship->maxHeight, 1e-3f);
  EXPECT_NEAR(FollowShip::distance, ship->maxDist, 1e-3f);
}

TEST_F(ShipScene, TheChaseCameraDampsYawAndHeightWithFactorsClampedToOne) {
  auto& chase = on<FollowShip>("/Main Camera");
  frames(200);
  struct Case {
    const char* name;
    float damping;
    float share;  // of the yaw and height gap closed in one frame
  };
  const Case cases[] = {{"damped", 3.0f, 3.0f / 60.0f}, {"clamped", 600.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chase.rotationDamping = c.damping;
    chase.heightDamping = c.damping;
    eng::SceneObject& camera = at("/Main Camera");
    camera.setPosition(at("/Ship").position() + eng::Vec3(0.0f, 2.0f, -10.0f));
    camera.setRotation(eng::kIdentity);
    at("/Ship").setEulerAngles({0.0f, 40.0f, at("/Ship").eulerAngles().z});
    const float shipYaw = at("/Ship").eulerAngles().y;
    const float wantedHeight = at("/Ship").position().y + FollowShip::height;
    const float heightBefore = camera.position().y;
    frames(1);
    const eng::Vec3 shipAt = at("/Ship").position();
    const eng::Vec3 offset = shipAt - camera.position();
    const float yaw = std::atan2(offset.x, offset.z) * 57.29578f;
    EXPECT_NEAR(eng::deltaAngle(0.0f, yaw), eng::deltaAngle(0.0f, shipYaw) * c.share, 0.5f);
    EXPECT_NEAR(camera.position().y, heightBefore + (wantedHeight - heightBefore) * c.share, 0.05f);
    EXPECT_NEAR(glm::length(eng::Vec2(offset.x, offset.z)), FollowShip::distance, 0.05f);
    EXPECT_NEAR(glm::dot(camera.forward(), glm::normalize(offset)), 1.0f, 1e-4f);
  }
}

TEST_F(ShipScene, TheMouseTurnsTheTurretOnlyWhileItsButtonIsHeld) {
  frames(2);
  eng::SceneObject& gg = at("/Ship/gg");
  const eng::Vec2 centre = world.service<eng::Input>().mousePosition();
  struct Case {
    const char* name;
    bool button;
    float dx;
    float turn;  // degrees about the turret's own up axis
  };
  const Case cases[] = {{"held, right", true, 50.0f, 5.0f}, {"free", false, 80.0f, 0.0f}, {"held, left", true, -30.0f, -3.0f}};
  float x = centre.x;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const eng::Quat before = gg.localRotation();
    held->mouse[0] = c.button;
    x += c.dx;
    held->pointerTo = eng::Vec2(x, centre.y);
    frames(1);
    const eng::Quat turned = glm::inverse(before) * gg.localRotation();
    EXPECT_NEAR(std::abs(glm::dot(turned, eng::angleAxis(c.turn, eng::kUp))), 1.0f, 1e-6f);
    EXPECT_EQ(ship->prev_p, eng::Vec2(x, centre.y));
  }
}

TEST_F(ShipScene, WithoutItsSpawnPointsAndTurretTheShipSaysSoOnceAndStillSails) {
  at("/Ship/SpawnPoints").setName("Hold");
  at("/Ship/gg").setName("Turret");
  held->keys = {"C", "Z", "X", "UpArrow"};
  held->mouse[0] = true;
  const eng::Quat turret = at("/Ship/Turret").localRotation();
  for (int i = 0; i < 30; ++i) {
    held->pointerTo = eng::Vec2(100.0f + 10.0f * static_cast<float>(i), 300.0f);
    frames(1);
  }
  EXPECT_TRUE(balls().empty());
  EXPECT_EQ(at("/Ship/Turret").localRotation(), turret);
  EXPECT_GT(glm::length(body->velocity()), 0.1f);
  for (const char* part : {"'SpawnPoints'", "'gg'"}) {
    int lines = 0;
    for (const std::string& l : log.lines()) lines += l.find(part) != std::string::npos;
    EXPECT_EQ(lines, 1) << part;
  }
}

// A run of the ship scene with every key held: its controller's fields, where it ended up and
// how many balls fly.
std::string shipRun(uint32_t seed) {
  eng::World w(DemoSceneFixture::def(seed));
  auto source = std::make_unique<HeldInput>();
  source->keys = {"UpArrow", "Z", "C", "X", "RightArrow"};
  source->axes["Horizontal"] = 1.0f;
  w.service<eng::Input>().setSource(std::move(source));
  eng::LogCapture quiet;
  FollowShip::resetShared();
  eng::loadScene(w, DemoSceneFixture::sceneFile("ship"));
  for (int i = 0; i < 90; ++i) w.step();
  const eng::SceneObject& ship = *w.find("/Ship");
  nlohmann::ordered_json out = DemoSceneFixture::fieldsOf(*ship.getComponent<Controller>());
  out["at"] = {ship.position().x, ship.position().z, ship.eulerAngles().y, ship.eulerAngles().z};
  int balls = 0;
  for (const eng::SceneObject* o : w.roots()) balls += o->name() == "CannonBall(Clone)";
  out["balls"] = balls;
  out["camera"] = {FollowShip::height, FollowShip::distance};
  FollowShip::resetShared();
  return out.dump();
}

TEST(ShipRuns, TheSameSeedAndKeysGiveTheSameShip) {
  game::registerComponents();
  EXPECT_EQ(shipRun(11), shipRun(11));
}

}  // namespace
}  // namespace testscenes::testing
