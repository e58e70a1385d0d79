// The vehicles: boarding, driving and the chain's vehicle context. The driving and the context
// run on a small rig (a rider and one vehicle with its own capsule controller, a floor where a
// test wants one, the pad buttons as bare components); boarding, the lover and getting off run
// on the loaded school with its five vehicles under "/Mobiles".
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/interface/joypad.h"
#include "tests/game/game_fixture.h"
#include "tests/game/loaded_school_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;
using Context = Character::Context;

// The step every expected value here is worked out from; the first test asserts that the world's
// own delta time equals it. At 1/60 s a rate of 2 per second is about 0.0333 a frame.
constexpr float kDt = 1.0f / 60.0f;
// Slots in the character's `mobiles` list and the numbers `mobileRide` takes. The order matters to
// the tests: tables are indexed by it, and comparisons such as `>= kBuggy` split off the two
// vehicles the rider sits in.
constexpr int kBicycle = 0, kScooter = 1, kYacht = 2, kBuggy = 3, kHelicopter = 4;

// The centre lies at half the height (0.7 of 1.4), so the bottom of the capsule is at the object's
// origin. A vehicle standing on a floor at y 0 therefore has a position of about y 0, which the
// settling test relies on.
eng::CharacterControllerDef vehicleCapsule() {
  eng::CharacterControllerDef d;
  d.height = 1.4f;
  d.radius = 0.4f;
  d.center = Vec3(0.0f, 0.7f, 0.0f);
  return d;
}

// Makes pad button `pad` clicked in the current frame, and held while `held`.
void press(Joypad& pad, const eng::World& world, bool click, bool held) {
  // A click counts only when its frame equals the world's current frame. The rig tests don't step
  // the world again, so the frame count stands still and a click remains valid until another call
  // here sets it back to 0.
  pad.clickFrame = click ? world.time().frameCount() : 0;
  pad.onDown = held;
}

// A rider (number 2) and one vehicle, on a world stepped once so that a click has a frame to
// fall in; nothing runs its own frame.
struct VehicleRig : GameFixture {
  eng::LogCapture quiet;
  Character* rider = nullptr;
  eng::SceneObject* vehicle = nullptr;
  eng::CharacterController* vehicleCC = nullptr;
  eng::SceneObject* camera = nullptr;
  eng::SceneObject* shadow = nullptr;
  Joypad* padA = nullptr;
  Joypad* padB = nullptr;
  Joypad* padX = nullptr;
  Joypad* padR = nullptr;

  // Everything that could act by itself is disabled, so the rider and vehicle change only when a
  // test calls `mobileRide`, `mobileControl` or `contextVehicle`. The camera, the shadow and the
  // four pads are plain objects hooked to the fields those methods read.
  VehicleRig() {
    spawnCast(3);
    main->setEnabled(false);
    for (int no = 0; no < 3; ++no) {
      ch(no).no = no;
      ch(no).setEnabled(false);
    }
    rider = &ch(Main::playerNo);
    // Boarding switches this controller off and getting off switches it on again, so the rider
    // must have one before the first ride.
    rider->cc = &rider->object().addComponent<eng::CharacterController>();
    // Well away from x 0, where the tests put the vehicle, so the two capsules don't start out
    // touching.
    rider->object().setPosition(Vec3(-50.0f, 0.0f, -100.0f));
    camera = &world.createObject("Camera");
    rider->cameraTransform = camera;
    shadow = &world.createObject("shadow");
    main->shadow = shadow;
    vehicle = &world.createObject("Vehicle");
    vehicleCC = &vehicle->addComponent<eng::CharacterController>(vehicleCapsule());
    // Pointers to the member pointers, so that the loop fills `padA` to `padR` themselves and not
    // copies of them.
    Joypad** pads[] = {&padA, &padB, &padX, &padR};
    for (Joypad** p : pads) {
      *p = &world.createObject("pad").addComponent<Joypad>();
      (*p)->setEnabled(false);
    }
    main->_joypadA = padA;
    main->_joypadB = padB;
    main->_joypadX = padX;
    main->_joypadR = padR;
    // Moves the frame count off 0, the value that `press` uses for "not clicked".
    world.step();
  }

  // Boards vehicle `no2`, the rig's one vehicle in that slot alone, standing at `at`, facing
  // +z, at `speed`.
  void ride(int no2, Vec3 at, float speed = 0.0f) {
    // Empties every slot first, so a vehicle boarded earlier under another number is not left in
    // the list when one test goes through several kinds.
    rider->mobiles = {};
    rider->mobiles[static_cast<size_t>(no2)] = vehicle;
    // Placed and turned before boarding, which parents the rider to the vehicle; from then on the
    // rider moves with it.
    vehicle->setPosition(at);
    vehicle->setRotation(eng::kIdentity);
    rider->mobileRide(no2);
    // Set after boarding, so the test's speed holds whatever boarding itself does to the value.
    rider->speed = speed;
  }
  void stick(float ax, float ay) {
    rider->ax = ax;
    rider->ay = ay;
  }
  // Each call counts as one frame of kDt, because the world is not stepped and its delta time
  // stays the same. Only the driving runs here; sinking, settling, weapons and getting off belong
  // to `contextVehicle`.
  void drive(int frames = 1) {
    for (int i = 0; i < frames; ++i) rider->mobileControl();
  }
  // The box is 1 m thick and centred half a metre below `y`, so its top face lies at `y`: for -6
  // the centre is at -6.5 and the surface at -6.
  void floorAt(float y) {
    world.createObject("Floor")
        .addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(400.0f, 1.0f, 400.0f), Vec3(0.0f, y - 0.5f, 0.0f)});
  }
};

// Friction takes 2 per second off the speed, 0.0333 a frame, and must stop at 0 from either side.
// From 0.02 one frame would overshoot to -0.0133, so it has to end on 0; from 1.0, 15 frames are a
// quarter of a second and leave 0.5.
TEST_F(VehicleRig, FrictionBringsAReleasedVehicleToRestAtZero) {
  ASSERT_FLOAT_EQ(world.time().deltaTime(), kDt);
  struct Case {
    float start;
    int frames;
    float expected;
  } cases[] = {
      {0.02f, 1, 0.0f},   // less than one frame's friction: it stops, it does not creep
      {1.0f, 15, 0.5f},   // 2 per second
      {1.0f, 90, 0.0f},   // and stays at rest
      {-0.02f, 1, 0.0f},  // a speed below 0 comes back to 0, never past it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ride(kBicycle, Vec3(0.0f, 0.0f, -100.0f), c.start);
    stick(0.0f, 0.0f);
    drive(c.frames);
    EXPECT_NEAR(rider->speed, c.expected, 1e-5f);
  }
  // The last case ends at speed 0, so ten more frames must leave the position exactly equal, not
  // merely near.
  const Vec3 rest = vehicle->position();
  drive(10);
  EXPECT_EQ(vehicle->position(), rest) << "a vehicle at rest stays where it is";
}

TEST_F(VehicleRig, FullStickGainsTwoPerSecondAndEndsOnTheVehiclesCap) {
  // Top speeds indexed by vehicle number, from the bicycle to the helicopter.
  const float caps[] = {3.5f, 5.0f, 5.0f, 6.0f, 4.0f};
  for (int k = kBicycle; k <= kHelicopter; ++k) {
    SCOPED_TRACE(k);
    // High above everything and north of the shore line. The yacht is moved back to the sea from
    // here, which doesn't touch its speed.
    ride(k, Vec3(0.0f, 50.0f, -100.0f), 1.0f);
    stick(0.0f, 1.0f);
    drive(15);
    EXPECT_NEAR(rider->speed, 1.5f, 1e-4f);
    rider->speed = caps[k] - 0.01f;
    drive();
    EXPECT_FLOAT_EQ(rider->speed, caps[k]) << "the frame that crosses the cap ends on it";
    drive(60);
    EXPECT_FLOAT_EQ(rider->speed, caps[k]);
  }
}

TEST_F(VehicleRig, FirstPersonBrakesWithTheStickBack) {
  main->env1.Fps = true;
  ride(kBuggy, Vec3(0.0f, 50.0f, -100.0f), 2.0f);
  stick(0.0f, -1.0f);
  drive();
  // The stick pulled back still gives the usual gain, then friction is taken, and the brake
  // multiplies what is left by 0.9: 2 + 0.0667 - 0.0333 = 2.0333, and 0.9 of that is 1.83. The
  // order shows in the result, since the factor covers the gain and the friction too.
  EXPECT_NEAR(rider->speed, (2.0f + 4.0f * kDt - 2.0f * kDt) * 0.9f, 1e-5f);
  EXPECT_EQ(vehicle->rotation(), eng::kIdentity) << "no steering in first person";
}

TEST_F(VehicleRig, VrResetsTheSpeedFromTheForwardStickEveryFrameAndTurnsByTheSticks) {
  Main::vr = 1;
  // The starting speed of 5 must leave no trace: the forward stick sets the speed anew in the
  // frame, so half a stick gives 0.75 less 0.0167, about 0.733, after one frame and after thirty
  // more.
  ride(kBuggy, Vec3(0.0f, 50.0f, -100.0f), 5.0f);
  stick(0.0f, 0.5f);
  drive();
  EXPECT_NEAR(rider->speed, 0.75f - kDt, 1e-5f) << "0.75 plus one frame's gain less friction";
  drive(30);
  EXPECT_NEAR(rider->speed, 0.75f - kDt, 1e-5f) << "no momentum builds";

  // Each stick turns the vehicle by 1.5 degrees a frame and the two add up, hence 3 degrees with
  // both. The left stick counts only when it points more sideways than forward, so ax 0.5 with ay
  // 1.0 turns nothing.
  struct Turn {
    float ax, ay, ax2;
    float yaw;  // degrees after one frame
  } turns[] = {
      {0.0f, 0.0f, 1.0f, 1.5f},    // right stick
      {0.0f, 0.0f, -1.0f, -1.5f},
      {1.0f, 0.5f, 0.0f, 1.5f},    // left stick more sideways than forward
      {0.5f, 1.0f, 0.0f, 0.0f},    // mostly forward: no turn
      {1.0f, 0.5f, 1.0f, 3.0f},    // both
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.yaw);
    // Boarding again through `ride` puts the rotation back to identity, so each row measures the
    // turn of a single frame.
    ride(kBuggy, Vec3(0.0f, 50.0f, -100.0f));
    stick(t.ax, t.ay);
    // The right stick's sideways axis is set directly, as `stick` writes only the left stick. It
    // also stays set between rows, so each row must give its own value.
    rider->ax2 = t.ax2;
    drive();
    EXPECT_NEAR(eng::signedAngle(eng::kForward, vehicle->forward(), eng::kUp), t.yaw, 1e-3f);
  }
}

// With the camera looking east, stick forward means world +x, a heading of 90 degrees. Each frame
// closes 10 x dt, a sixth, of the angle still open, so the first frame turns 15 degrees and the
// later ones ever less. After 120 more frames the rest is far below the tolerance.
TEST_F(VehicleRig, ThirdPersonTurnsTheVehicleTowardTheStickSeenFromTheCamera) {
  camera->setEulerAngles(Vec3(0.0f, 90.0f, 0.0f));  // looking east
  ride(kBicycle, Vec3(0.0f, 50.0f, -100.0f));
  stick(0.0f, 1.0f);
  drive();
  EXPECT_NEAR(eng::signedAngle(eng::kForward, vehicle->forward(), eng::kUp), 90.0f * 10.0f * kDt, 0.05f);
  drive(120);
  EXPECT_NEAR(eng::signedAngle(eng::kForward, vehicle->forward(), eng::kUp), 90.0f, 0.05f);
  // `input` holds the stick direction already turned into world space by the camera, so forward on
  // the stick reads as +x.
  EXPECT_NEAR(rider->input.x, 1.0f, 1e-5f);
}

TEST_F(VehicleRig, EveryVehicleMovesTwiceAsFarSouthOfTheShoreLine) {
  // One frame from speed 2 with the stick at rest: the speed is 2 - 2/60 for the move.
  const float once = 2.0f * (2.0f - 2.0f * kDt) * kDt;
  struct Case {
    int vehicle;
    float z;
    // At sea the ordinary move runs twice. The helicopter's own step comes on top of that, 2 + 1 =
    // 3, while on land it covers the length of one move in all.
    float times;  // moves of 2 x speed x dt along the rider's forward
  } cases[] = {
      {kBicycle, -100.0f, 1.0f}, {kScooter, -100.0f, 1.0f}, {kBuggy, -100.0f, 1.0f},
      {kBicycle, -300.0f, 2.0f}, {kScooter, -300.0f, 2.0f}, {kBuggy, -300.0f, 2.0f},
      {kYacht, -300.0f, 2.0f},
      // The helicopter also flies by its own step, on land and at sea.
      {kHelicopter, -100.0f, 1.0f}, {kHelicopter, -300.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.vehicle << " at z " << c.z);
    // The height is the yacht's waterline, so its row starts where the yacht is kept anyway. The
    // vehicle faces +z, so the whole move shows up in z.
    ride(c.vehicle, Vec3(0.0f, -0.514f, c.z), 2.0f);
    stick(0.0f, 0.0f);
    drive();
    EXPECT_NEAR(vehicle->position().z - c.z, c.times * once, 1e-4f);
  }
}

// The shore line is at z -210.3 and the sea lies at smaller z. A yacht at any greater z is put
// back on the line, keeping its x; at -300 its z is left alone. In all three cases its y becomes
// -0.514, whatever height it had.
TEST_F(VehicleRig, TheYachtKeepsToTheSea) {
  struct Case {
    Vec3 at;
    Vec3 expected;
  } cases[] = {
      {Vec3(5.0f, 1.0f, -100.0f), Vec3(5.0f, -0.514f, -210.3f)},  // on land: back to the shore line
      {Vec3(5.0f, 1.0f, -210.0f), Vec3(5.0f, -0.514f, -210.3f)},  // on the line itself
      {Vec3(5.0f, 1.0f, -300.0f), Vec3(5.0f, -0.514f, -300.0f)},  // at sea: only the waterline
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.z);
    ride(kYacht, c.at);
    stick(0.0f, 0.0f);
    drive();
    EXPECT_NEAR(glm::distance(vehicle->position(), c.expected), 0.0f, 1e-4f);
    // Exact equality holds because the rider sits at local zero under the vehicle and so is
    // carried along by the correction too.
    EXPECT_EQ(rider->object().position(), vehicle->position());
  }
}

TEST_F(VehicleRig, TheHelicopterCoastsClimbsWithRAndPitchesWithTheStick) {
  ride(kHelicopter, Vec3(0.0f, 50.0f, -100.0f), 3.0f);
  stick(0.0f, 0.0f);
  // Half a second at 2 per second brings 3.0 down to 2.0. The height stays at 50 because
  // `mobileControl` doesn't sink the helicopter; `contextVehicle` does that, as a later test
  // shows.
  drive(30);
  EXPECT_NEAR(rider->speed, 2.0f, 1e-4f) << "coasting loses 2 per second";
  EXPECT_NEAR(vehicle->position().y, 50.0f, 1e-4f) << "no climb without R";

  ride(kHelicopter, Vec3(0.0f, 50.0f, -100.0f));
  // Climbing reads the held state, so no click is given. Sixty frames are one second, hence 5 m.
  press(*padR, world, false, true);
  drive(60);
  EXPECT_NEAR(vehicle->position().y, 55.0f, 1e-3f) << "5 m/s with R held";
  // R must be up for the pitch rows, or the rise checked there could come from the button and not
  // from the stick.
  press(*padR, world, false, false);

  // In first person the stick does not steer, so the yaw stays as it was.
  main->env1.Fps = true;
  // The nose goes down 10 degrees for a strong stick, 8 for a weaker one and levels out with none.
  // On the diagonal the change lies between 0.5 and 0.6 on both axes, stick lengths of about 0.71
  // and 0.85.
  struct Case {
    float ax, ay;
    float pitch;
  } cases[] = {{0.0f, 1.0f, 10.0f}, {0.6f, 0.6f, 10.0f}, {0.5f, 0.5f, 8.0f}, {0.0f, 0.3f, 8.0f}, {0.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    ride(kHelicopter, Vec3(0.0f, 50.0f, -100.0f));
    // Starts pitched at 10 degrees so that the stick-at-rest row proves the nose is brought level,
    // and yawed by 30 so that a lost heading would show.
    vehicle->setEulerAngles(Vec3(10.0f, 30.0f, 0.0f));
    stick(c.ax, c.ay);
    drive();
    const Vec3 e = vehicle->eulerAngles();
    // Compared as a difference of angles, because a pitch near 0 may read as almost 360.
    EXPECT_NEAR(eng::deltaAngle(e.x, c.pitch), 0.0f, 1e-3f);
    EXPECT_NEAR(eng::deltaAngle(e.y, 30.0f), 0.0f, 1e-3f);
    if (c.pitch > 0.0f) {
      EXPECT_GT(vehicle->position().y, 50.0f) << "a helicopter with the stick on rises";
    }
  }
}

TEST_F(VehicleRig, RotorsTurnByTheRunningAngleAndWheelsBySixHundredTimesTheSpeed) {
  // The parts are made before any ride, because boarding looks them up by name below the vehicle.
  // One object carries the parts of several kinds, so the rig's single vehicle can serve as each
  // of them.
  auto& mainRotor = world.createObject("Special_Forces_Helicopter_mainrotor8", vehicle);
  auto& tailRotor = world.createObject("Special_Forces_Helicopter_backrotor8", vehicle);
  auto& front = world.createObject("Cylinder098", vehicle);
  auto& pedal = world.createObject("PedalPivot", vehicle);
  auto& buggyWheel = world.createObject("wheel_B_R_LOD2", vehicle);

  ride(kHelicopter, Vec3(0.0f, 50.0f, -100.0f));
  rider->bikeAngle = 100.0f;
  stick(0.0f, 0.0f);
  drive();
  // For the helicopter the running angle grows by 3 x dt, 0.05 a frame, whatever the speed, and
  // the rotors take the angle itself in degrees: 100 becomes 100.05.
  EXPECT_NEAR(rider->bikeAngle, 100.0f + 3.0f * kDt, 1e-4f);
  EXPECT_NEAR(eng::angle(mainRotor.localRotation(), eng::kIdentity), 100.05f, 1e-2f);
  // A rotation leaves its own axis unmoved, so a forward vector that comes out the same proves the
  // turn is about z. The checks below use the same trick for the other axes.
  EXPECT_NEAR(glm::distance(mainRotor.localRotation() * eng::kForward, eng::kForward), 0.0f, 1e-5f) << "about z";
  EXPECT_NEAR(eng::angle(tailRotor.localRotation(), eng::kIdentity), 100.05f, 1e-2f);
  EXPECT_NEAR(glm::distance(tailRotor.localRotation() * eng::kRight, eng::kRight), 0.0f, 1e-5f) << "about x";
  rider->bikeAngle = 359.99f;
  drive();
  // 359.99 + 0.05 = 360.04, which wraps to 0.04.
  EXPECT_NEAR(rider->bikeAngle, 359.99f + 3.0f * kDt - 360.0f, 1e-3f) << "kept below 360";

  struct Case {
    int vehicle;
    eng::SceneObject* wheel;
    Vec3 axis;
    float ay;
    // Degrees of pedal turn for each unit of speed x dt. The pedals follow the stick, not the
    // rolling: with the stick at rest the wheel still turns and they don't.
    float pedalTurn;
  } cases[] = {
      {kBicycle, &front, eng::kForward, 0.0f, 0.0f},  // the pedals rest with the stick
      {kBicycle, &front, eng::kForward, 1.0f, 90.0f},
      {kBuggy, &buggyWheel, eng::kRight, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.vehicle << " ay " << c.ay);
    // Each row checks the turn of one frame, so what the previous row left on the parts is
    // cleared.
    for (eng::SceneObject* o : {&front, &pedal, &buggyWheel}) o->setLocalRotation(eng::kIdentity);
    ride(c.vehicle, Vec3(0.0f, 50.0f, -100.0f), 1.0f);
    rider->bikeAngle = 0.0f;
    stick(0.0f, c.ay);
    drive();
    // Read after the drive, because the wheels use the speed already changed by this frame's gain
    // and friction. With the stick at rest 1.0 becomes 0.9667 and the wheel turns 0.9667 x 600 /
    // 60 = 9.67 degrees; with full stick it is 10.33, and the pedals turn 1.55.
    const float speed = rider->speed;
    EXPECT_NEAR(rider->bikeAngle, speed * kDt, 1e-5f);
    EXPECT_NEAR(eng::angle(c.wheel->localRotation(), eng::kIdentity), speed * 600.0f * kDt, 1e-2f);
    EXPECT_NEAR(glm::distance(c.wheel->localRotation() * c.axis, c.axis), 0.0f, 1e-5f);
    EXPECT_NEAR(eng::angle(pedal.localRotation(), eng::kIdentity), c.pedalTurn * speed * kDt, 1e-2f);
  }
}

TEST_F(VehicleRig, RidingPoseClearsTheWalkingFlags) {
  auto& a = rider->object().addComponent<eng::Animator>();
  // A controller with just the four parameters the test reads and one looping state for it to be
  // in.
  a.setController(eng::AnimatorController::parse(R"({
    "parameters": [{"name": "SitDown", "type": "bool"}, {"name": "SitDown2", "type": "bool"},
                   {"name": "Crouch", "type": "bool"}, {"name": "speed", "type": "float"}],
    "states": [{"name": "idle", "length": 1.0, "loop": true}]
  })", "test", "character"));
  rider->anim = &a;
  struct Case {
    int vehicle;
    bool sitDownAfter;
  } cases[] = {{kBicycle, false}, {kScooter, false}, {kYacht, false}, {kBuggy, true}, {kHelicopter, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vehicle);
    ride(c.vehicle, Vec3(0.0f, 50.0f, -100.0f));
    // Set after boarding, so the flags checked below were cleared, or kept, by the one driven
    // frame. SitDown is not set here: the buggy and the helicopter have it from boarding.
    a.setBool("SitDown2", true);
    a.setBool("Crouch", true);
    a.setFloat("speed", 3.0f);
    drive();
    EXPECT_EQ(a.getBool("SitDown"), c.sitDownAfter) << "buggy and helicopter keep the seat they board with";
    // Only the bicycle, the scooter and the yacht clear SitDown2; the buggy and the helicopter
    // leave it as it was.
    EXPECT_EQ(a.getBool("SitDown2"), c.vehicle >= kBuggy);
    EXPECT_FALSE(a.getBool("Crouch"));
    EXPECT_EQ(a.getFloat("speed"), 0.0f);
  }
}

// The vehicle context.

TEST_F(VehicleRig, TheContextAppliesOnlyWhileRidingAndEndsTheFrame) {
  EXPECT_EQ(rider->contextVehicle(), Context::NotApply) << "no vehicle boarded yet";
  ride(kScooter, Vec3(0.0f, 50.0f, -100.0f));
  EXPECT_EQ(rider->contextVehicle(), Context::EndsFrame);
  EXPECT_EQ(rider->preAction2, "(A)Get Off");
  press(*padA, world, true, false);
  EXPECT_EQ(rider->contextVehicle(), Context::EndsFrame) << "the frame of getting off ends too";
  EXPECT_FALSE(rider->isMobile);
  EXPECT_EQ(rider->mobileNo, -1);
  // The record is needed after getting off, as `contextVehicle` goes on bringing a parked vehicle
  // down to the ground. Whether someone is riding is told by `isMobile` and `mobileNo`, not by
  // this pointer.
  EXPECT_EQ(rider->Mobile.get(), vehicle) << "the last vehicle stays recorded";
  press(*padA, world, false, false);
  EXPECT_EQ(rider->contextVehicle(), Context::NotApply) << "a parked vehicle settles without the frame";
}

TEST_F(VehicleRig, GettingOffPutsThePlayerAtTheVehicleWithItsOwnControllerOn) {
  struct Case {
    int vehicle;
    // Height above the vehicle's origin at which the player is put down; only the yacht's row has
    // any.
    float above;
  } cases[] = {{kBicycle, 0.0f}, {kBuggy, 0.0f}, {kYacht, 1.5f}, {kHelicopter, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vehicle);
    ride(c.vehicle, Vec3(10.0f, 40.0f, -100.0f));
    vehicle->setEulerAngles(Vec3(10.0f, 40.0f, 0.0f));  // a helicopter flown nose down
    ASSERT_FALSE(rider->cc->enabled());
    press(*padA, world, true, false);
    rider->contextVehicle();
    press(*padA, world, false, false);
    // Read after the call, since the same call may also have moved the vehicle.
    const Vec3 at = vehicle->position();
    EXPECT_EQ(rider->object().parent(), nullptr);
    EXPECT_TRUE(rider->cc->enabled());
    EXPECT_NEAR(glm::distance(rider->object().position(), at + Vec3(0.0f, c.above, 0.0f)), 0.0f, 1e-4f);
    // The vehicle's pitch of 10 degrees is dropped and only its yaw of 40 is handed to the player.
    EXPECT_NEAR(eng::angle(rider->object().rotation(), eng::euler(0.0f, 40.0f, 0.0f)), 0.0f, 1e-2f)
        << "upright, facing the vehicle's way";
  }
}

// The gun needs X held and rounds in `reload`, then cools down for 0.3 s. The rocket and the bomb
// need a click and a count in `magazine`, then cool down for 1.5 s. None fires while `timer4` is
// above 0, and the gun and the rocket report a murder while the bomb doesn't. Several rows fill
// the other counter on purpose, to show that it is not the one consulted.
TEST_F(VehicleRig, HelicopterWeaponsFireByTheirOwnRules) {
  struct Case {
    const char* what;
    int weaponNo, reload, magazine;
    float timer4;
    bool click, held;
    bool fires, murder;
    // A shot sets the timer to the weapon's cool-down; without one it stays as given, so
    // `contextVehicle` doesn't count it down itself.
    float timerAfter;
  } cases[] = {
      {"gun held", 0, 5, 0, 0.0f, false, true, true, true, 0.3f},
      {"gun cooling down", 0, 5, 0, 0.1f, false, true, false, false, 0.1f},
      {"gun empty", 0, 0, 3, 0.0f, true, true, false, false, 0.0f},
      {"gun clicked, not held", 0, 5, 0, 0.0f, true, false, false, false, 0.0f},
      {"rocket clicked", 1, 0, 2, 0.0f, true, false, true, true, 1.5f},
      {"rocket held, not clicked", 1, 0, 2, 0.0f, false, true, false, false, 0.0f},
      {"rocket out of magazines", 1, 5, 0, 0.0f, true, false, false, false, 0.0f},
      {"rocket cooling down", 1, 0, 2, 1.0f, true, false, false, false, 1.0f},
      {"bomb clicked", 2, 0, 2, 0.0f, true, false, true, false, 1.5f},
      {"bomb out of magazines", 2, 0, 0, 0.0f, true, false, false, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ride(kHelicopter, Vec3(0.0f, 50.0f, -100.0f));
    calls.clear();
    rider->weaponNo = c.weaponNo;
    rider->reload = c.reload;
    rider->magazine = c.magazine;
    rider->timer4 = c.timer4;
    press(*padX, world, c.click, c.held);
    press(*padA, world, true, false);  // a shot ends the frame before getting off is read
    EXPECT_EQ(rider->contextVehicle(), Context::EndsFrame);
    press(*padX, world, false, false);
    press(*padA, world, false, false);
    EXPECT_EQ(calls.count(Call::heliFire), c.fires ? 1 : 0);
    if (c.fires) {
      EXPECT_EQ(calls.last(Call::heliFire).a, c.weaponNo);
    }
    EXPECT_EQ(calls.count(Call::setNowMurder), c.murder ? 1 : 0);
    EXPECT_FLOAT_EQ(rider->timer4, c.timerAfter);
    // A is clicked in every row, so whether the player is still aboard tells if the shot ended the
    // frame first.
    EXPECT_EQ(rider->isMobile, c.fires) << "without a shot A gets the player off";
    // After a shot the rider is still parented to the vehicle. It is detached by hand, so the next
    // row boards from outside as the others do.
    if (rider->isMobile) rider->object().setParent(nullptr);
  }
}

TEST_F(VehicleRig, TheGunFiresEveryThreeTenthsOfASecondWhileXIsHeld) {
  ride(kHelicopter, Vec3(0.0f, 50.0f, -100.0f));
  // Far more rounds than the frames here can use, so only the cool-down and the trigger limit the
  // shots.
  rider->reload = 300;
  calls.clear();
  // Frames of the shots over `frames` frames, the cool-down counted as the character's frame does.
  auto shots = [&](int frames) {
    std::vector<int> at;
    for (int frame = 0; frame < frames; ++frame) {
      // `contextVehicle` leaves the timer alone, so the loop takes the frame's time off before
      // each call. Without this the first shot would also be the last.
      if (rider->timer4 >= 0.0f) rider->timer4 -= kDt;
      const int before = calls.count(Call::heliFire);
      rider->contextVehicle();
      if (calls.count(Call::heliFire) > before) at.push_back(frame);
    }
    return at;
  };
  press(*padX, world, false, true);
  const std::vector<int> held = shots(90);
  ASSERT_GE(held.size(), 2u);
  EXPECT_EQ(held.front(), 0);
  for (size_t i = 1; i < held.size(); ++i) {
    const int gap = held[i] - held[i - 1];
    // 0.3 s is 18 frames of 1/60 s. Repeated subtraction in floats can leave a tiny rest above 0,
    // which costs one frame more, so 19 is accepted too.
    EXPECT_TRUE(gap == 18 || gap == 19) << "0.3 s between shots, not " << gap << " frames";
  }
  rider->reload = 0;
  // Sixty frames outlast any cool-down left from the last shot, so the silence comes from the
  // empty gun and not from the timer.
  EXPECT_TRUE(shots(60).empty()) << "an empty gun stays quiet";
  rider->reload = 300;
  press(*padX, world, false, false);
  EXPECT_TRUE(shots(60).empty()) << "nor does one whose trigger is let go";
}

// The prompt is written before the click on B takes effect, so each call still names the weapon
// that was selected on entry and `weaponNo` has already moved on: the first call shows the gun and
// leaves 1. The cycle is 0, 1, 2 and back to 0, and the fourth call repeats the first.
TEST_F(VehicleRig, BCyclesTheHelicopterWeaponsAndThePromptNamesTheOneSelected) {
  ride(kHelicopter, Vec3(0.0f, 50.0f, -100.0f));
  EXPECT_EQ(rider->weaponNo, 0) << "boarding selects the gun";
  const char* prompts[] = {"(A) 卸下 (B) 枪", "(A)卸下 (B)火箭", "(A)卸下 (B)炸弹", "(A) 卸下 (B) 枪"};
  const int next[] = {1, 2, 0, 1};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    press(*padB, world, true, false);
    rider->contextVehicle();
    EXPECT_EQ(rider->preAction2, prompts[i]);
    EXPECT_EQ(rider->weaponNo, next[i]);
  }
}

TEST_F(VehicleRig, OnIosTheHelicopterOffersItsWeaponsFromTheTenthStart) {
  Main::iOS = true;
  // The two rows stand on either side of the limit: at 9 starts holding X does nothing and the
  // plain prompt shows, at 10 the gun fires and the prompt names it.
  struct Case {
    int playCount;
    const char* prompt;
    bool fires;
  } cases[] = {{9, "(A)Get Off", false}, {10, "(A) 卸下 (B) 枪", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playCount);
    main->env1.playCount = c.playCount;
    ride(kHelicopter, Vec3(0.0f, 50.0f, -100.0f));
    rider->reload = 5;
    rider->timer4 = 0.0f;
    calls.clear();
    press(*padX, world, false, true);
    rider->contextVehicle();
    press(*padX, world, false, false);
    EXPECT_EQ(calls.count(Call::heliFire), c.fires ? 1 : 0);
    // The prompt is read after a second call with X up, because a shot ends the frame early. The
    // timer is cleared so that both rows reach that call in the same state.
    rider->timer4 = 0.0f;
    rider->contextVehicle();
    EXPECT_EQ(rider->preAction2, c.prompt);
  }
}

// The sinking is part of `contextVehicle`, not of the driving: sixty calls are one second and take
// 50 down to 47.5. Half a stick is enough to stop it, and the height then stays where it was.
TEST_F(VehicleRig, AnIdleHelicopterSinksTwoAndAHalfMetresPerSecond) {
  ride(kHelicopter, Vec3(0.0f, 50.0f, -100.0f));
  stick(0.0f, 0.0f);
  for (int i = 0; i < 60; ++i) rider->contextVehicle();
  EXPECT_NEAR(vehicle->position().y, 47.5f, 1e-3f);
  stick(0.0f, 0.5f);
  for (int i = 0; i < 60; ++i) rider->contextVehicle();
  EXPECT_NEAR(vehicle->position().y, 47.5f, 1e-3f) << "a stick in use holds it";
}

TEST_F(VehicleRig, ALandVehicleSettlesAndTheRiderStandsOnTheGroundOnlyWhileRiding) {
  floorAt(0.0f);
  const Vec3 shadowAt(7.0f, 7.0f, 7.0f);
  // An arbitrary spot the shadow would not reach by itself, so any change shows that the call
  // moved it.
  shadow->setPosition(shadowAt);

  ride(kBicycle, Vec3(0.0f, 1.0f, -100.0f));
  // Cleared, so that the flag found below was set by the settling. The loop ends on the frame that
  // grounds the rider and gives up after one second.
  rider->isGround = false;
  for (int i = 0; i < 60 && !rider->isGround; ++i) rider->contextVehicle();
  EXPECT_TRUE(rider->isGround);
  EXPECT_LT(vehicle->position().y, 0.1f) << "within 0.1 m of the ground counts as on it";
  EXPECT_NEAR(shadow->position().y, 0.01f, 0.05f) << "the shadow lies on the ground under the ride";

  press(*padA, world, true, false);
  rider->contextVehicle();
  press(*padA, world, false, false);
  // Getting off leaves the player at the vehicle's position. It is moved aside so that its own
  // capsule is not under the vehicle coming down.
  rider->object().setPosition(Vec3(-50.0f, 0.0f, -100.0f));
  vehicle->setPosition(Vec3(0.0f, 3.0f, -100.0f));
  shadow->setPosition(shadowAt);
  rider->isGround = false;
  // The objects were moved directly and the world is not stepped, so the physics must be told of
  // the new places before the vehicle is moved against the floor.
  world.service<eng::Physics>().syncTransforms();
  // Two seconds for a drop of 3 m. Each call must also report NotApply, so a vehicle still coming
  // down never takes the frame from a player on foot.
  for (int i = 0; i < 120; ++i) EXPECT_EQ(rider->contextVehicle(), Context::NotApply);
  EXPECT_NEAR(vehicle->position().y, 0.0f, 0.05f) << "the parked vehicle comes down to the ground";
  EXPECT_FALSE(rider->isGround) << "the player on foot is not grounded by it";
  EXPECT_EQ(shadow->position(), shadowAt) << "nor does the player's shadow go under it";
}

// Unlike the land vehicle above, a parked yacht is not brought down: two seconds of calls must
// leave it at its waterline.
TEST_F(VehicleRig, AParkedYachtFloatsWhereItWasLeft) {
  floorAt(-6.0f);  // the seabed
  ride(kYacht, Vec3(0.0f, -0.514f, -300.0f));
  press(*padA, world, true, false);
  rider->contextVehicle();
  press(*padA, world, false, false);
  rider->object().setPosition(Vec3(-50.0f, 0.0f, -100.0f));
  world.service<eng::Physics>().syncTransforms();
  for (int i = 0; i < 120; ++i) rider->contextVehicle();
  EXPECT_NEAR(vehicle->position().y, -0.514f, 1e-4f);
}

// Boarding, the lover and getting off in the school.

struct VehiclesInTheSchool : LoadedSchoolWithMesh {
  Character* player = nullptr;
  eng::AudioClip engine, rotors;

  // The base set-up comes first, as it loads the game the rest reads from. Two clips with known
  // names are put in the sound slots, and the volume gets a value of its own, so the boarding test
  // can tell from the played record which loop started and how loud.
  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    player = Main::character(Main::playerNo);
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->cc);
    ASSERT_TRUE(player->audioSource);
    engine = game.world->service<eng::Audio>().clip("engine");
    rotors = game.world->service<eng::Audio>().clip("rotors");
    game.main->se25 = engine;
    game.main->se35 = rotors;
    game.main->env1.vol2 = 0.4f;
  }
  eng::SceneObject* vehicleObject(int k) const { return player->mobiles[static_cast<size_t>(k)].get(); }
  // One metre along +z from the vehicle. The lover's distances are measured from the player placed
  // here, so call it before placing the lover.
  void standBeside(int k) {
    eng::SceneObject* v = vehicleObject(k);
    player->object().setPosition(v->position() + Vec3(0.0f, 0.0f, 1.0f));
  }
  // Clicks A in the current frame, runs the context once and takes the click back; without that,
  // another context call before the next step would still see it.
  void getOff() {
    game.main->_joypadA->clickFrame = game.world->time().frameCount();
    player->contextVehicle();
    game.main->_joypadA->clickFrame = 0;
  }
};

TEST_F(VehiclesInTheSchool, BoardingEachVehicleFindsItsPartsPlacesTheAnchorsAndParentsThePlayer) {
  struct Case {
    int vehicle;
    const char* path;
    // The buggy's four names are its wheels, checked against the CarZenrin and CarKourin fields.
    // An empty name means no part is expected there, and the check is skipped.
    std::array<const char*, 4> parts;  // BikePedal, BikeHandle, BikeZenrin, BikeKourin or the buggy's
    const char* loop;
    bool sits;
    Vec3 rightGrip, rightGripRotation, leftFoot;
  } cases[] = {
      {kBicycle, "/Mobiles/mountine_bike2", {"PedalPivot", "HandleSet", "Cylinder098", "Cylinder105"}, "", false,
       Vec3(0.43f, 1.07f, 1.409f), Vec3(4.996f, 0.0f, 0.0f), Vec3(0.773f, -0.204f, -0.547f)},
      {kScooter, "/Mobiles/Scooter", {"", "", "TireFront", "TireBack"}, "engine", false,
       Vec3(1.065f, 2.55f, 1.37f), Vec3(4.7f, 26.18f, 0.0f), Vec3(-0.55f, -0.29f, 0.12f)},
      {kYacht, "/Mobiles/yacht", {"", "", "", ""}, "engine", false,
       Vec3(0.582f, 0.929f, -0.658f), Vec3(4.996f, 0.0f, 0.0f), Vec3(0.282f, 0.294f, -0.546f)},
      {kBuggy, "/Mobiles/Buggy", {"wheel_F_L_LOD2", "wheel_F_R_LOD2", "wheel_B_L_LOD2", "wheel_B_R_LOD2"}, "engine",
       true, Vec3(-0.176f, 0.414f, -0.128f), Vec3(-21.0f, 24.81f, -38.98f), Vec3(-0.405f, -0.301f, 0.22f)},
      {kHelicopter, "/Mobiles/Heli",
       {"", "", "Special_Forces_Helicopter_mainrotor8", "Special_Forces_Helicopter_backrotor8"}, "rotors", true,
       Vec3(0.25f, 1.52f, -0.92f), Vec3(-79.0f, 111.0f, -5.6f), Vec3(0.3f, 1.82f, -1.21f)},
  };
  eng::Animator* a = player->anim.get();
  ASSERT_TRUE(a);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    eng::SceneObject* v = game.world->find(c.path);
    ASSERT_TRUE(v);
    ASSERT_EQ(vehicleObject(c.vehicle), v);
    standBeside(c.vehicle);
    // SitDown is cleared here, and the weapon set to 2 below, so that the values found after
    // boarding were put there by boarding.
    a->setBool("SitDown", false);
    game.calls.clear();
    game.world->service<eng::Audio>().clearPlayed();
    player->weaponNo = 2;
    // Taken before boarding, because being parented to the vehicle changes the player's path. The
    // engine loop is expected under this earlier path.
    const std::string riderPath = player->object().path();
    player->mobileRide(c.vehicle);

    EXPECT_TRUE(player->isMobile);
    EXPECT_EQ(player->mobileNo, c.vehicle);
    EXPECT_EQ(player->Mobile.get(), v);
    EXPECT_EQ(player->MobileCC.get(), v->getComponent<eng::CharacterController>());
    EXPECT_EQ(player->MobileRb.get(), v->getComponent<eng::Rigidbody>());
    EXPECT_FALSE(player->cc->enabled());
    EXPECT_EQ(player->object().parent(), v);
    EXPECT_EQ(player->object().localPosition(), Vec3(0.0f));
    EXPECT_NEAR(eng::angle(player->object().localRotation(), eng::kIdentity), 0.0f, 1e-3f);

    const std::array<const eng::SceneObject*, 4> found =
        c.vehicle == kBuggy
            ? std::array<const eng::SceneObject*, 4>{player->CarZenrinL.get(), player->CarZenrinR.get(),
                                                     player->CarKourinL.get(), player->CarKourinR.get()}
            : std::array<const eng::SceneObject*, 4>{player->BikePedal.get(), player->BikeHandle.get(),
                                                     player->BikeZenrin.get(), player->BikeKourin.get()};
    for (size_t i = 0; i < 4; ++i) {
      if (*c.parts[i] == '\0') continue;
      ASSERT_TRUE(found[i]) << c.parts[i];
      EXPECT_EQ(found[i]->name(), c.parts[i]);
      EXPECT_TRUE(found[i]->isChildOf(*v));
    }

    struct Anchor {
      const eng::SceneObject* field;
      const char* name;
    } anchors[] = {{player->BikeRightGrip.get(), "RightGrip"}, {player->BikeLeftGrip.get(), "LeftGrip"},
                   {player->gravity.get(), "gravity"},         {player->BikeLookAt.get(), "BikeLookAt"},
                   {player->BikeRightFoot.get(), "RightFoot"}, {player->BikeLeftFoot.get(), "LeftFoot"}};
    // The anchors must be direct children of the vehicle, since their local positions and
    // rotations are given in its space. The parts above may lie deeper in it.
    for (const Anchor& an : anchors) {
      ASSERT_TRUE(an.field) << an.name;
      EXPECT_EQ(an.field->name(), an.name);
      EXPECT_EQ(an.field->parent(), v);
    }
    EXPECT_NEAR(glm::distance(player->BikeRightGrip->localPosition(), c.rightGrip), 0.0f, 1e-5f);
    EXPECT_NEAR(eng::angle(player->BikeRightGrip->localRotation(), eng::euler(c.rightGripRotation)), 0.0f, 1e-2f);
    EXPECT_NEAR(glm::distance(player->BikeLeftFoot->localPosition(), c.leftFoot), 0.0f, 1e-5f);

    const auto& played = game.world->service<eng::Audio>().played();
    if (*c.loop == '\0') {
      EXPECT_TRUE(played.empty()) << "the bicycle makes no engine sound";
    } else {
      ASSERT_FALSE(played.empty());
      EXPECT_EQ(played.back().clip, c.loop);
      EXPECT_TRUE(played.back().loop);
      EXPECT_FLOAT_EQ(played.back().volume, 0.4f);
      EXPECT_EQ(played.back().source, riderPath);
    }
    EXPECT_EQ(a->getBool("SitDown"), c.sits);
    EXPECT_EQ(game.calls.count(Call::AimWeaponOn), c.vehicle == kHelicopter ? 1 : 0);
    EXPECT_EQ(player->weaponNo, c.vehicle == kHelicopter ? 0 : 2);

    getOff();
    EXPECT_FALSE(player->isMobile);
    EXPECT_EQ(player->object().parent(), nullptr);
    // The engine loop stops; what may still sound is the click of getting off, once.
    const auto& after = game.world->service<eng::Audio>().played();
    ASSERT_FALSE(after.empty());
    if (player->audioSource->isPlaying()) {
      EXPECT_TRUE(after.back().oneShot) << "the engine loop stops";
      EXPECT_EQ(after.back().source, riderPath);
    }
  }
}

TEST_F(VehiclesInTheSchool, TheLoverRidesAlongOnlyWhenAliveHumanFreeAndClose) {
  const int loverNo = 5;
  Character* lover = Main::character(loverNo);
  ASSERT_TRUE(lover && lover->anim);
  struct Case {
    const char* what;
    int vehicle;
    float distance;
    // The rows where the lover is left behind name only what keeps it off the vehicle; the
    // defaults say that it doesn't ride.
    bool dead = false;
    int type = 0;
    bool dragged = false;
    bool rides = false;
    // Place and rotation in the vehicle's space, checked only when the lover rides.
    Vec3 seat{0.0f}, seatRotation{0.0f};
    bool waits = false;
  } cases[] = {
      {"bicycle", kBicycle, 2.5f, false, 0, false, true, Vec3(0.0f, -0.05f, -0.48f), Vec3(2.0f, 0.0f, 0.0f), false},
      {"scooter", kScooter, 2.5f, false, 0, false, true, Vec3(0.0f, -1.06f, -1.82f), Vec3(14.0f, 0.0f, 0.0f), true},
      {"yacht at 3.5 m", kYacht, 3.5f, false, 0, false, true, Vec3(-0.1f, 0.5f, -1.0f), Vec3(2.0f, 0.0f, 0.0f), false},
      {"buggy", kBuggy, 2.5f, false, 0, false, true, Vec3(0.306f, -0.491f, -0.071f), Vec3(0.0f), true},
      {"helicopter", kHelicopter, 2.5f, false, 0, false, true, Vec3(0.161f, 0.869f, 1.512f),
       Vec3(-16.6f, -6.1f, 1.765f), true},
      {"bicycle at 3.5 m", kBicycle, 3.5f},
      {"yacht at 4.5 m", kYacht, 4.5f},
      {"dead", kBuggy, 1.0f, true},
      {"a zombie", kBuggy, 1.0f, false, 50},
      {"led by the hand", kScooter, 1.0f, false, 0, true},
  };
  player->lover = loverNo;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standBeside(c.vehicle);
    // Undoes whatever the previous row left: the parent, the two flags, the pose and the agent.
    // Without it a lover who should be refused could still look seated.
    lover->object().setParent(nullptr);
    // The reach depends on the vehicle: 3.5 m is close enough for the yacht but too far for the
    // bicycle, and 4.5 m is too far for the yacht as well.
    lover->object().setPosition(player->object().position() + Vec3(c.distance, 0.0f, 0.0f));
    lover->freeze = lover->wait = false;
    lover->anim->setBool("SitDown", false);
    if (eng::NavMeshAgent* ag = lover->agent.get()) ag->setEnabled(true);
    lover->isDead = c.dead;
    // The real type is kept and put back at the end of the row, as the same character serves every
    // row.
    const int type = lover->type;
    lover->type = c.type;
    player->isDrag2 = c.dragged ? loverNo : -1;

    player->mobileRide(c.vehicle);
    eng::SceneObject* v = vehicleObject(c.vehicle);
    EXPECT_EQ(lover->object().parent(), c.rides ? v : nullptr);
    EXPECT_EQ(lover->freeze, c.rides);
    EXPECT_EQ(lover->wait, c.rides && c.waits);
    EXPECT_EQ(lover->anim->getBool("SitDown"), c.rides && c.waits);
    if (c.rides) {
      EXPECT_NEAR(glm::distance(lover->object().localPosition(), c.seat), 0.0f, 1e-4f);
      EXPECT_NEAR(eng::angle(lover->object().localRotation(), eng::euler(c.seatRotation)), 0.0f, 1e-2f);
    }
    if (c.vehicle == kYacht && lover->agent) {
      // Boarding the yacht switches the lover's navigation agent off, and only when the lover
      // really rides.
      EXPECT_EQ(lover->agent->enabled(), !c.rides);
    }

    lover->isDead = false;
    lover->type = type;
    getOff();
  }
}

TEST_F(VehiclesInTheSchool, GettingOffTheYachtTheLoverStepsOffBehindAndAFarLoverStays) {
  const int loverNo = 5;
  Character* lover = Main::character(loverNo);
  ASSERT_TRUE(lover);
  player->lover = loverNo;
  player->isDrag2 = -1;
  Main::English = false;

  standBeside(kYacht);
  lover->object().setPosition(player->object().position() + Vec3(2.0f, 0.0f, 0.0f));
  player->mobileRide(kYacht);
  ASSERT_EQ(lover->object().parent(), vehicleObject(kYacht));
  eng::SceneObject* yacht = vehicleObject(kYacht);
  const Vec3 at = yacht->position();
  getOff();
  EXPECT_NEAR(glm::distance(player->object().position(), at + Vec3(0.0f, 1.5f, 0.0f)), 0.0f, 1e-4f);
  EXPECT_TRUE(player->cc->enabled());
  EXPECT_EQ(lover->object().parent(), nullptr);
  // One metre behind the yacht and one metre above its origin, while the player is put 1.5 m
  // straight above it.
  EXPECT_NEAR(glm::distance(lover->object().position(), at - yacht->forward() + Vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-4f);
  EXPECT_FALSE(lover->freeze);
  EXPECT_FALSE(lover->wait);
  // The text left for the lover follows the language flag: this one while `English` is false, the
  // other one further down once it is true.
  EXPECT_EQ(lover->preTalkText, "楽しかった");

  // A lover left 3.5 m from the bicycle is not taken along and stays where it stands.
  standBeside(kBicycle);
  const Vec3 stands = player->object().position() + Vec3(3.5f, 0.0f, 0.0f);
  lover->object().setPosition(stands);
  // Emptied so that the text from the yacht trip can't pass for one set by this ride.
  lover->preTalkText.clear();
  player->mobileRide(kBicycle);
  getOff();
  // Exact equality, because getting off must not touch a lover who did not ride.
  EXPECT_EQ(lover->object().position(), stands);
  EXPECT_EQ(lover->preTalkText, "");

  // Off the land vehicles the lover steps down 1.5 m behind, the scooter's pillion too.
  Main::English = true;
  for (int k : {kBuggy, kScooter}) {
    SCOPED_TRACE(k);
    standBeside(k);
    lover->object().setPosition(player->object().position() + Vec3(1.0f, 0.0f, 0.0f));
    lover->preTalkText.clear();
    player->mobileRide(k);
    eng::SceneObject* v = vehicleObject(k);
    ASSERT_EQ(lover->object().parent(), v);
    getOff();
    EXPECT_EQ(lover->object().parent(), nullptr);
    EXPECT_FALSE(lover->freeze);
    EXPECT_NEAR(glm::distance(lover->object().position(), v->position() - v->forward() * 1.5f), 0.0f, 1e-4f);
    EXPECT_EQ(lover->preTalkText, "很开心");
  }
}

TEST_F(VehiclesInTheSchool, VehiclesRollAlongTheGroundOfTheSchoolWithTheirRiders) {
  const int loverNo = 5;
  Character* lover = Main::character(loverNo);
  ASSERT_TRUE(lover);
  struct Case {
    int vehicle;
    bool withLover;
  } cases[] = {{kBicycle, false}, {kBuggy, true}, {kScooter, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vehicle);
    standBeside(c.vehicle);
    // -1 stands for no lover, so the first row rolls with the player alone although the character
    // stands within reach.
    player->lover = c.withLover ? loverNo : -1;
    player->isDrag2 = -1;
    lover->object().setPosition(player->object().position() + Vec3(1.0f, 0.0f, 0.0f));
    player->mobileRide(c.vehicle);
    eng::SceneObject* v = vehicleObject(c.vehicle);
    ASSERT_EQ(lover->object().parent() == v, c.withLover);
    const Vec3 start = v->position();
    // The stick is at rest, so the vehicle rolls only on the speed given here.
    player->ax = 0.0f;
    player->ay = 0.0f;
    player->speed = 2.0f;
    // The world steps first so that physics and the frame's time are current; then the driving
    // moves the vehicle and the context settles it on the ground.
    for (int i = 0; i < 30; ++i) {
      game.world->step();
      player->mobileControl();
      player->contextVehicle();
    }
    const Vec3 moved = v->position() - start;
    // At 2 x speed x dt a frame, with friction taking the speed from 2 to 1 in half a second, the
    // roll would be about 1.5 m. Asking for 0.5 m leaves room for uneven ground.
    EXPECT_GT(glm::dot(moved, v->forward()), 0.5f) << "it rolls forward as it slows";
    EXPECT_NEAR(v->position().y, start.y, 0.05f) << "on the ground, not through it";
    EXPECT_TRUE(player->isGround);
    EXPECT_EQ(player->object().position(), v->position());
    getOff();
  }
}

}  // namespace
}  // namespace game::testing
