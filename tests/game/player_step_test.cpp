// The player's step and locomotion on a hand-built player: a girl with the school's animator and
// a capsule controller on a floor, a pad feeding the sticks, the camera at the origin looking
// along +z. The player's own frame is switched off after its start, so each test runs the step
// (or the locomotion) itself in a frame of known length and reads what it did.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"
#include "game/world/chair.h"
#include "tests/game/game_fixture.h"
#include "tests/game/live_world_fixture.h"

namespace game::testing {
namespace {

// One frame at 60 Hz. Expected distances are speed times this, so 3 m/s gives 0.05 m in a single
// step.
constexpr float kDt = 1.0f / 60.0f;

// Pad values set by the test, read at the next poll.
struct PadSource final : eng::InputSource {
  // Values stay held from poll to poll until a test changes them, like a stick kept in place. A
  // name missing from the map is missing from the device state as well.
  std::map<std::string, float, std::less<>> axes;
  std::set<std::string, std::less<>> buttons;
  // Replaces both maps whole instead of merging, so an axis dropped by a test disappears at the
  // next poll too. No events are produced; the tests drive the player through axis values alone.
  void poll(eng::World&, eng::InputDeviceState& state, std::vector<eng::InputEvent>&) override {
    state.axes = axes;
    state.buttons = buttons;
  }
};

// The cast is two bystanders with numbers 0 and 1 and the player with number 2. That 2 comes back
// throughout the tests: as the argument of logged calls, as the value in the seat tables and as
// the index into a character's reputation.
struct PlayerStep : LiveWorldFixture {
  Character* player = nullptr;
  // Not owned: the input service holds the source, and this pointer only lets the tests change its
  // values.
  PadSource* pad = nullptr;
  // The same source as main->audioSource2, the one the footstep loops play on.
  eng::AudioSource* steps = nullptr;
  eng::Text* status = nullptr;
  eng::Text* prompt1 = nullptr;

  // The order matters. Widgets, audio, input and cast exist before the one frame that runs the
  // player's start, and the values the tests rely on are written after it, so the start cannot
  // overwrite them.
  PlayerStep() : LiveWorldFixture(3) {
    auto& floor = world.createObject("Floor");
    floor.setPosition(eng::Vec3(0.0f, -0.5f, 0.0f));
    // One metre thick and centred at -0.5, so its top face is y = 0. It reaches 30 m from the
    // origin each way; tests that place the player at x = 40 or x = 100 use that to have no floor
    // below.
    floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.size = eng::Vec3(60.0f, 1.0f, 60.0f)});
    status = &objectAtPath(world, "/Canvas/Game/StatusText2").addComponent<eng::Text>();
    prompt1 = &objectAtPath(world, "/Canvas/Game/ActionText (1)").addComponent<eng::Text>();
    for (const char* path : {"/Canvas/Game/Text", "/Canvas/Game/ActionText", "/Canvas/Game/ActionText (2)", "/Canvas/Game/ActionStatic"})
      objectAtPath(world, path).addComponent<eng::Text>();
    eng::Audio& audio = world.service<eng::Audio>();
    main->audioSource2 = &world.createObject("Footsteps").addComponent<eng::AudioSource>();
    steps = main->audioSource2.get();
    // The two footstep loops: se31 is played for walking and se14 for running.
    main->se31 = audio.addClip("se31", 1.0f);
    main->se14 = audio.addClip("se14", 1.0f);
    main->shadow = &world.createObject("Shadow");
    auto source = std::make_unique<PadSource>();
    // The raw pointer has to be taken before the move below, which leaves the unique_ptr empty.
    pad = source.get();
    world.service<eng::Input>().setSource(std::move(source));

    // Added before the player so that they take numbers 0 and 1. They stand about 25 m and 27 m
    // away, well clear of the player unless a test moves them closer.
    for (int i = 0; i < 2; ++i) person(eng::Vec3(20.0f + 3.0f * static_cast<float>(i), 0.0f, 20.0f));
    player = &person(eng::Vec3(0.0f, 0.0f, 5.0f));
    // With height 1.6 and centre 0.8 the capsule's lowest point is the object's own origin, so a
    // position with y = 0 has the feet exactly on the floor.
    player->object().addComponent<eng::CharacterController>(
        eng::CharacterControllerDef{.height = 1.6f, .radius = 0.3f, .center = eng::Vec3(0.0f, 0.8f, 0.0f)});
    // Runs the player's start and first update. It must come before the component is disabled,
    // because a disabled one would not get its frame.
    frame();
    player->setEnabled(false);
    // The start looks for the rig's bones; this body's torso is a plain child.
    player->playerTorso = player->object().find("Spine1");
    player->hp = player->hpMax = 100.0f;
    player->power = 50.0f;
    player->hungry = 0.0f;
    player->timerFast = 10.0f;  // no tick unless a test asks for one
    // 9:30 lies outside both meal windows (11:00 to 12:00 and 18:00 to 19:00), so moving costs its
    // hunger only once unless a test sets another clock.
    main->datetime = clockTime(9, 30);
  }

  // Builds a body with the few parts these tests need and registers it with the cast. There is no
  // head and no full rig, so a test that depends on a head adds one itself.
  Character& person(eng::Vec3 at, int type = 0) {
    auto& o = world.createObject("ch" + std::to_string(Main::castSize()));
    o.setPosition(at);
    o.setLayer(2);  // "Ignore Raycast", as the character models are: rays pass the own capsule
    auto& hips = world.createObject("Hips", &o);
    auto& torso = world.createObject("Spine1", &o);
    auto& balloon = world.createObject("FukidasiText", &o);
    auto& a = o.addComponent<eng::Animator>();
    a.setController(world.service<eng::Animation>().controller("character"));
    auto& c = o.addComponent<Character>();
    c.fukidasi = &balloon.addComponent<eng::TextMesh>();
    c.type = type;
    c.anim = &a;
    c.playerHipmaster = &hips;
    c.playerTorso = &torso;
    c.o2 = 100.0f;
    // The object is named from the cast size before this append, and the update order is read from
    // the character's number after it, so neither line can move across the append.
    Main::appendCharacter(&o, &c);
    c.setUpdateOrder(c.no);
    main->chIndex = Main::castSize();
    return c;
  }

  // The frame length is set just before the step that uses it, which makes every distance and turn
  // in the tests computable.
  void frame(float dt = kDt) {
    world.setNextFrameTime(dt);
    world.step();
  }
  // Sets the left stick only, leaving the right stick's axes as they were. The player sees the new
  // values after the next frame() has polled the pad, so call this before frame() or step().
  void stick(float x, float y) {
    pad->axes["Horizontal"] = x;
    pad->axes["Vertical"] = y;
  }
  // One frame of the world, then the player's step in it (its animator state read first, as
  // the player's own frame does).
  void step() {
    // Tests that must note a position or overwrite a value between the world's frame and the
    // player's step don't use this helper; they call frame() and Player() themselves.
    frame();
    player->CacheUpdate();
    player->Player();
  }
  eng::Vec3 at() const { return player->object().position(); }
  eng::Animator& anim() const { return *player->anim.get(); }
};

// ------------------------------------------------------------------------------------------------
// Walking.

TEST_F(PlayerStep, WalkingSpeedByViewNeedsFlightAndCrouch) {
  // Ground speed is 3 times the squared stick length: half stick gives 3 * 0.25 = 0.75 and the pad
  // corner 3 * 2 = 6. Hunger above 90 multiplies by 0.7, crouching by 0.5, flight by 1.5 and
  // flight with the broom by 3, so hungry on the broom is 3 * 0.7 * 3 = 6.3.
  struct Case {
    const char* label;
    float ax, ay;
    float hungry = 0.0f;
    bool jump = false;
    int hand = -1, torso = -1;
    bool crouch = false;
    float speed;
  } cases[] = {
      {"full stick right", 1.0f, 0.0f, 0.0f, false, -1, -1, false, 3.0f},
      {"half stick", 0.5f, 0.0f, 0.0f, false, -1, -1, false, 0.75f},
      {"pad corner: nothing limits the stick", 1.0f, 1.0f, 0.0f, false, -1, -1, false, 6.0f},
      {"hungry walks at 70 %", 1.0f, 0.0f, 91.0f, false, -1, -1, false, 2.1f},
      {"exactly 90 is not hungry", 1.0f, 0.0f, 90.0f, false, -1, -1, false, 3.0f},
      {"crouching halves", 1.0f, 0.0f, 0.0f, false, -1, -1, true, 1.5f},
      {"flying", 1.0f, 0.0f, 0.0f, true, -1, -1, false, 4.5f},
      {"flying with the broom in hand", 1.0f, 0.0f, 0.0f, true, 109, -1, false, 9.0f},
      {"hungry, broom on the torso: hunger first", 1.0f, 0.0f, 91.0f, true, -1, 109, false, 6.3f},
      {"flying ends crouching", 1.0f, 0.0f, 0.0f, true, -1, -1, true, 4.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every input of the speed is written for each case, so nothing carries over from the previous
    // row. In the item fields 109 is the broom and -1 is empty.
    player->hungry = c.hungry;
    player->isJump = c.jump;
    player->isItemHave = c.hand;
    player->isItemHave2 = c.torso;
    player->isCrouch = c.crouch;
    stick(c.ax, c.ay);
    step();
    EXPECT_NEAR(player->speed, c.speed, 1e-4f);
    // In flight the crouch is dropped instead of halving the speed, which is why the crouching row
    // still expects 4.5. The animator's "speed" is held at 0 so that FlyMove, and not the ground
    // walk, picks the pose.
    if (c.jump) {
      EXPECT_FALSE(player->isCrouch);
      EXPECT_EQ(anim().getInteger("FlyMove"), 3);
      EXPECT_EQ(anim().getFloat("speed"), 0.0f);
    } else {
      EXPECT_NEAR(anim().getFloat("speed"), c.speed, 1e-4f);
    }
    EXPECT_EQ(anim().getFloat("AnimSpeed"), 1.0f);
  }
}

// One-handed and small guns raise AimP, long guns raise Aim, and the bat raises neither. The two
// flags must never both be left on after a step.
TEST_F(PlayerStep, AimPoseByTheGunInHand) {
  struct Case {
    const char* name;
    int item;
    bool aim, aimP;
  } cases[] = {
      {"Pistol", 108, false, true},      {"SMG", 105, false, true},      {"Revolver", 120, false, true},
      {"AssaultRifle", 106, true, false}, {"Shotgun", 104, true, false}, {"Bat", 101, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& gun = world.createObject(c.name);
    player->holdItem = &gun;
    player->isItemHave = c.item;
    // Both flags start as the opposite of what is expected, so the step has to write each of them.
    // A step that only switched flags on would fail on the bat, where both begin true.
    anim().setBool("Aim", !c.aim);
    anim().setBool("AimP", !c.aimP);
    stick(0.0f, 1.0f);
    step();
    EXPECT_EQ(anim().getBool("Aim"), c.aim);
    EXPECT_EQ(anim().getBool("AimP"), c.aimP);
    // The reference is dropped before the object is destroyed, so the next case does not start
    // with a hand pointing at a gun that is gone.
    player->holdItem = nullptr;
    player->isItemHave = -1;
    world.destroy(&gun);
  }
}

// A full stick gives speed 3, and the third person walk covers 1.5 times that: 4.5 m/s, or 0.075 m
// in one frame. The direction is the stick turned by the camera's yaw, so pushing up under a
// camera turned by 90 degrees walks along +x.
TEST_F(PlayerStep, ThirdPersonWalksOnePointFiveSpeedAlongTheCameraRelativeStick) {
  struct Case {
    const char* label;
    float ax, ay, cameraYaw;
    eng::Vec3 along;
  } cases[] = {
      {"right of the camera", 1.0f, 0.0f, 0.0f, eng::Vec3(1.0f, 0.0f, 0.0f)},
      {"forward of a camera turned 90 degrees", 0.0f, 1.0f, 90.0f, eng::Vec3(1.0f, 0.0f, 0.0f)},
      {"back", 0.0f, -1.0f, 0.0f, eng::Vec3(0.0f, 0.0f, -1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    camera->setEulerAngles(eng::Vec3(0.0f, c.cameraYaw, 0.0f));
    player->object().setPosition(eng::Vec3(0.0f, 0.0f, 5.0f));
    stick(c.ax, c.ay);
    // This first step takes in the new position and the turn away from the last case's heading.
    // Only the second step is measured.
    step();
    const eng::Vec3 from = at();
    step();
    const eng::Vec3 moved = at() - from;
    EXPECT_NEAR(moved.x, c.along.x * 4.5f * kDt, 1e-3f);
    EXPECT_NEAR(moved.z, c.along.z * 4.5f * kDt, 1e-3f);
    EXPECT_NEAR(glm::dot(player->object().forward(), c.along), 1.0f, 1e-4f) << "the player faces the input";
  }
}

// In first person the larger stick component decides: (0.6, 0.8) steps forward by 0.8 * 3 / 60 =
// 0.04 m without turning, while (0.8, 0.6) turns by 90 / 60 = 1.5 degrees without stepping. The
// turn is not scaled by the stick. In VR sideways input of the left stick does not count towards
// speed, leaving 3 * 0.64 = 1.92.
TEST_F(PlayerStep, FirstPersonAndVrTurnByTheSticksAndStepAlongTheirForward) {
  struct Case {
    const char* label;
    bool vr, fps;
    float ax, ay, ax2;
    float speed;
    float turn;     // degrees of yaw the frame adds
    float forward;  // metres along the body's forward
  } cases[] = {
      {"first person, mostly forward", false, true, 0.6f, 0.8f, 0.0f, 3.0f, 0.0f, 0.8f * 3.0f * kDt},
      {"first person, mostly sideways turns", false, true, 0.8f, 0.6f, 0.0f, 3.0f, 90.0f * kDt, 0.0f},
      {"first person backwards", false, true, 0.0f, -1.0f, 0.0f, 3.0f, 0.0f, -3.0f * kDt},
      {"vr counts only the forward stick", true, false, 0.6f, 0.8f, 0.0f, 0.64f * 3.0f, 0.0f, 0.8f * 3.0f * kDt},
      {"vr turns by the right stick too", true, false, 0.0f, 1.0f, -1.0f, 3.0f, -90.0f * kDt, 3.0f * kDt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Main::vr = c.vr ? 1 : 0;
    main->env1.Fps = c.fps;
    // stick() does not touch this axis, so it is written for each case, or the turn of one VR row
    // would leak into the next.
    pad->axes["Horizontal2"] = c.ax2;
    player->object().setPosition(eng::Vec3(0.0f, 0.0f, 5.0f));
    player->object().setEulerAngles(eng::Vec3(0.0f, 0.0f, 0.0f));
    stick(c.ax, c.ay);
    frame();
    // Taken after the world's frame and before the player's step, so the difference is what the
    // step alone moved.
    const eng::Vec3 from = at();
    player->Player();
    EXPECT_NEAR(player->speed, c.speed, 1e-4f);
    // Euler angles are read back between 0 and 360, so a turn of -1.5 degrees has to be compared
    // with 358.5.
    EXPECT_NEAR(player->object().eulerAngles().y, c.turn < 0.0f ? 360.0f + c.turn : c.turn, 1e-3f);
    EXPECT_NEAR(glm::dot(at() - from, player->object().forward()), c.forward, 1e-3f);
  }
  // Static state that does not belong to this fixture's objects, so the test puts it back to third
  // person itself.
  Main::vr = 0;
}

// A reaction pose zeroes the speed and stops the walk animation in all three views. The first
// person and VR step still moves 0.05 m, because its length comes from the forward stick times 3
// m/s and not from the player's speed.
TEST_F(PlayerStep, ReactionPosesHoldTheThirdPersonWalkButNotTheFirstPersonStep) {
  for (const char* pose : {"Greet", "Greet2", "APPREHENDED", "Surprised", "damage"}) {
    SCOPED_TRACE(pose);
    for (const int view : {0, 1, 2}) {  // third person, first person, vr
      const bool fps = view != 0;
      main->env1.Fps = view == 1;
      Main::vr = view == 2 ? 1 : 0;
      player->object().setPosition(eng::Vec3(0.0f, 0.0f, 5.0f));
      player->object().setEulerAngles(eng::Vec3(0.0f));
      stick(0.0f, 1.0f);
      frame();
      // The pose is started after the frame and before CacheUpdate(), so the state the player
      // caches is the pose itself. With another frame in between, the animator could already have
      // moved on.
      anim().play(pose);
      player->CacheUpdate();
      const eng::Vec3 from = at();
      player->Player();
      EXPECT_EQ(player->speed, 0.0f);
      EXPECT_EQ(anim().getFloat("AnimSpeed"), 0.0f);
      EXPECT_NEAR(at().z - from.z, fps ? 3.0f * kDt : 0.0f, 1e-3f) << "view " << view;
    }
  }
  Main::vr = 0;
}

// While the animator is still blending from idle into a seat, a pushed stick neither moves the
// player nor cancels the sitting. Otherwise a stick still held when sitting down would stand the
// player up at once.
TEST_F(PlayerStep, SittingDownHoldsTheWalkUntilTheTransitionEnds) {
  for (const char* seat : {"SitDown", "SitDown2"}) {
    SCOPED_TRACE(seat);
    // Cuts off whatever transition the previous seat left behind, so each pass begins from a
    // settled idle.
    anim().play("idle");
    anim().setBool(seat, true);
    stick(0.0f, 1.0f);
    frame();  // the animator starts its 0.25 s transition
    player->CacheUpdate();
    // Checks the premise: without a running transition the expectations below would say nothing
    // about holding the walk.
    ASSERT_TRUE(player->isAnimeTransit(std::string("idle -> ") + seat));
    const eng::Vec3 from = at();
    player->Player();
    EXPECT_EQ(player->speed, 0.0f);
    EXPECT_EQ(at(), from);
    EXPECT_TRUE(anim().getBool(seat)) << "the walk's own clearing waits too";
    // Cleared by hand because the step just shown leaves it set.
    anim().setBool(seat, false);
  }
}

// In both seat tables the index is the seat and the value is the number of the character who has
// it, with -1 for free. Walking releases each entry holding the player's own number, 2, and leaves
// those of others alone.
TEST_F(PlayerStep, WalkingFreesTheOwnSeatsCafeOrderChairAndWakesTheSleeper) {
  Main::FreeSeats.fill(-1);
  Main::sittingSeat.fill(-1);
  Main::FreeSeats[3] = Main::sittingSeat[3] = 2;
  // Entered in FreeSeats only, without a matching sittingSeat entry. It must be released as well,
  // so the two tables cannot be assumed to agree.
  Main::FreeSeats[30] = 2;
  Main::FreeSeats[4] = Main::sittingSeat[4] = 7;
  auto& mine = world.createObject("Chair").addComponent<chair>();
  mine.reserveNo = 2;
  player->lastSittingChair = &mine;
  player->cafeState = 2;
  player->cafeTargeted = 59;
  player->cafeOrder = "Cake";
  player->isSitdown = true;
  player->isSleep = true;
  player->sitType = 2;
  anim().play("Seiza");
  // First pass with the stick at rest: the freeing must hang on real input, not on merely being
  // seated while the step runs.
  stick(0.0f, 0.0f);
  step();
  EXPECT_EQ(Main::FreeSeats[3], 2) << "standing still keeps the seat";
  EXPECT_TRUE(player->isSleep);

  // Counted here because earlier frames may already have logged the same call; the checks below
  // look at the increase only.
  const int dressed = calls.count(Call::setupHair, 2);
  stick(0.0f, 1.0f);
  step();
  EXPECT_EQ(Main::FreeSeats[3], -1);
  EXPECT_EQ(Main::sittingSeat[3], -1);
  EXPECT_EQ(Main::FreeSeats[30], -1);
  EXPECT_EQ(Main::FreeSeats[4], 7) << "somebody else's seat stays";
  EXPECT_EQ(Main::sittingSeat[4], 7);
  EXPECT_EQ(mine.reserveNo, -1);
  EXPECT_EQ(player->cafeState, 0);
  EXPECT_EQ(player->cafeTargeted, -1);
  EXPECT_TRUE(player->cafeOrder.empty());
  EXPECT_FALSE(player->isSitdown);
  EXPECT_FALSE(player->isSleep);
  EXPECT_EQ(player->sitType, 0);
  EXPECT_EQ(calls.count(Call::setupHair, 2), dressed + 1) << "the look comes back on waking";
  // Leaving the seated pose may be an immediate switch or a blend, so idle is accepted as the
  // current state or as the one being entered.
  EXPECT_TRUE(anim().currentState().isName("idle") || anim().nextState().isName("idle"));

  // The chair last sat on, taken by somebody since, is not freed from under them.
  mine.reserveNo = 12;
  // Leaving the bath by walking also restores the hair, which makes the second increase over the
  // count taken earlier.
  player->isBath = true;
  step();
  EXPECT_EQ(mine.reserveNo, 12);
  EXPECT_FALSE(player->isBath);
  EXPECT_EQ(calls.count(Call::setupHair, 2), dressed + 2);
}

// Each guard must make PlayerControl() return before it reads the pad. A case names either a
// member flag or a static one, and the other pointer is null.
TEST_F(PlayerStep, GuardsLeaveTheSticksAsTheyWere) {
  struct Case {
    const char* label;
    bool Character::*flag;
    bool* global;
  } cases[] = {
      {"wait", &Character::wait, nullptr},       {"sleep", &Character::sleep, nullptr},
      {"freeze", &Character::freeze, nullptr},   {"talking", &Character::isCommunicate, nullptr},
      {"walks by itself", nullptr, &Main::Auto}, {"game over", nullptr, &Main::isGameOver},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A marker value the pad never sends here: the stick is at 1, so 0.25 surviving shows that the
    // axes were not read at all, rather than read as zero.
    player->ax = 0.25f;
    if (c.flag) player->*c.flag = true;
    if (c.global) *c.global = true;
    stick(1.0f, 0.0f);
    frame();
    player->PlayerControl();
    EXPECT_EQ(player->ax, 0.25f);
    // Lifted again at once, so each guard is tested alone and not covered by the one before it.
    if (c.flag) player->*c.flag = false;
    if (c.global) *c.global = false;
  }
  // Any other character's record is never driven.
  Character& other = *Main::character(0);
  other.ax = 0.25f;
  other.PlayerControl();
  EXPECT_EQ(other.ax, 0.25f);
}

// Layout 0 reads Horizontal2 and Vertical2, layout 1 reads Horizontal3 and Horizontal2, and layout
// 2 reads Horizontal3 and Vertical2, each as x then y.
TEST_F(PlayerStep, RightStickFollowsThePadLayout) {
  // Three different values, so a swapped or wrong axis shows up in the result. The assignment
  // replaces the whole map, which removes the left stick's axes too.
  pad->axes = {{"Horizontal2", 0.1f}, {"Vertical2", 0.2f}, {"Horizontal3", 0.3f}};
  struct Case {
    int axis;
    float ax2, ay2;
  } cases[] = {{0, 0.1f, 0.2f}, {1, 0.3f, 0.1f}, {2, 0.3f, 0.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    Main::axis = c.axis;
    frame();
    player->PlayerControl();
    EXPECT_FLOAT_EQ(player->ax2, c.ax2);
    EXPECT_FLOAT_EQ(player->ay2, c.ay2);
  }
  Main::axis = 0;
}

// On skis or in a vehicle the sticks must still be read, since something other than the walk uses
// them, but the walk may change neither speed nor position.
TEST_F(PlayerStep, SkisAndVehiclesTakeTheSticksWithoutTheWalk) {
  for (bool Character::*mode : {&Character::isSki, &Character::isMobile}) {
    player->*mode = true;
    // Not a speed the walk would give: a full stick on foot makes 3, so an unchanged 4 shows the
    // walk was skipped.
    player->speed = 4.0f;
    stick(1.0f, 0.0f);
    frame();
    const eng::Vec3 from = at();
    player->PlayerControl();
    EXPECT_EQ(player->ax, 1.0f) << "the sticks are read";
    EXPECT_EQ(player->speed, 4.0f);
    EXPECT_EQ(at(), from);
    player->*mode = false;
  }
}

// ------------------------------------------------------------------------------------------------
// The zombie walk and the straddle.

TEST_F(PlayerStep, ZombieWalkCrawlsWhenCrouchingAndKeepsAYawOfExactlyZero) {
  // Type 51 selects the zombie walk. It is animated through its own flags, Zombie, ZomWalk and
  // ZomCrawl, while the animator's "speed" stays 0 although the player's speed is 3.
  player->type = 51;
  // A yaw of 30 makes the special case visible: input straight along the camera's forward works
  // out as yaw 0, which is not applied, so the body keeps its 30 degrees.
  player->object().setEulerAngles(eng::Vec3(0.0f, 30.0f, 0.0f));
  stick(0.0f, 1.0f);
  step();
  EXPECT_TRUE(anim().getBool("Zombie"));
  EXPECT_TRUE(anim().getBool("ZomWalk"));
  EXPECT_FALSE(anim().getBool("ZomCrawl"));
  EXPECT_EQ(anim().getFloat("speed"), 0.0f);
  EXPECT_EQ(player->speed, 3.0f);
  EXPECT_NEAR(player->object().eulerAngles().y, 30.0f, 1e-3f) << "straight along the camera's forward: yaw 0 is not set";

  stick(1.0f, 0.0f);
  // Crouching swaps the walk flag for the crawl flag but does not halve the pace as in the normal
  // walk: the distance below is still 3 / 60 = 0.05 m.
  player->isCrouch = true;
  step();
  EXPECT_FALSE(anim().getBool("ZomWalk"));
  EXPECT_TRUE(anim().getBool("ZomCrawl"));
  EXPECT_NEAR(player->object().eulerAngles().y, 90.0f, 1e-3f);
  const eng::Vec3 from = at();
  step();
  EXPECT_NEAR(at().x - from.x, 3.0f * kDt, 1e-3f) << "speed in metres per second, kept on the ground";
  EXPECT_NEAR(at().y, from.y, 1e-3f);

  main->env1.Fps = true;
  // Turned back to face +z, so that stepping backwards shows as a plain decrease of z.
  player->object().setEulerAngles(eng::Vec3(0.0f));
  stick(0.0f, -1.0f);
  frame();
  const eng::Vec3 back = at();
  player->Player();
  EXPECT_NEAR(at().z - back.z, -3.0f * kDt, 1e-3f) << "first person walks backwards";
}

// isStraddle holds the number of the character being ridden, here 1. The player's stick then turns
// and animates that character, and the rider moves and turns with it.
TEST_F(PlayerStep, StraddleSteersTheCarrier) {
  Character& carrier = *Main::character(1);
  carrier.object().setEulerAngles(eng::Vec3(0.0f, 45.0f, 0.0f));
  player->isStraddle = 1;
  stick(0.0f, 0.0f);
  // Set running first, so the 0 read afterwards was written by the step. With the stick at rest
  // the carrier's animation halts and its heading is left alone.
  carrier.anim->setFloat("AnimSpeed", 1.0f);
  step();
  EXPECT_EQ(carrier.anim->getFloat("AnimSpeed"), 0.0f);
  EXPECT_NEAR(carrier.object().eulerAngles().y, 45.0f, 1e-3f);

  stick(1.0f, 0.0f);
  const eng::Vec3 from = at();
  step();
  EXPECT_NEAR(carrier.object().eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_NEAR(player->object().eulerAngles().y, 90.0f, 1e-3f);
  // The carrier goes on all fours at the rider's speed of 3, while the rider's own animator holds
  // the seated pose.
  EXPECT_TRUE(carrier.anim->getBool("Crouch"));
  EXPECT_EQ(carrier.anim->getFloat("speed"), 3.0f);
  EXPECT_EQ(carrier.anim->getFloat("AnimSpeed"), 1.0f);
  EXPECT_TRUE(anim().currentState().isName("Seiza"));
  EXPECT_NEAR(at().x - from.x, 3.0f * kDt, 1e-3f);
}

// ------------------------------------------------------------------------------------------------
// Upkeep after the chain.

TEST_F(PlayerStep, CostOfMovingWithTheTwoMealWindows) {
  // Moving costs power at 0.3 and hunger at 0.05 per metre per second and second. Inside a meal
  // window, both ends included, the hunger is paid a second time if it has reached 40 after the
  // first payment: 39.999 + 0.0025 = 40.0015 pays twice, 30 does not.
  struct Case {
    const char* label;
    float clock;
    float hungry;
    int times;  // how often the hunger of moving is paid
  } cases[] = {
      {"morning", clockTime(9, 30), 50.0f, 1},
      {"11:00 opens the lunch window", clockTime(11, 0), 50.0f, 2},
      {"12:00 still in it", clockTime(12, 0), 50.0f, 2},
      {"just after", clockTime(12, 0) + 1.0f, 50.0f, 1},
      {"below 40 at lunch", clockTime(11, 30), 30.0f, 1},
      {"reaching 40 with this frame's cost", clockTime(11, 30), 39.999f, 2},
      {"18:00", clockTime(18, 0), 50.0f, 2},
      {"19:00", clockTime(19, 0), 50.0f, 2},
  };
  // 0.05 * 3 / 60 = 0.0025, the hunger of one frame at full stick.
  const float hungerOnce = 0.05f * 3.0f * kDt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    stick(1.0f, 0.0f);
    frame();
    // Set after the world's frame, so nothing in that frame can shift the clock or the body's
    // values off the exact edges being tested.
    main->datetime = c.clock;
    player->hungry = c.hungry;
    player->power = 50.0f;
    player->Player();
    EXPECT_NEAR(player->power, 50.0f - 0.3f * 3.0f * kDt, 1e-5f);
    EXPECT_NEAR(player->hungry, c.hungry + static_cast<float>(c.times) * hungerOnce, 1e-5f);
  }
  // The clock was last set to 19:00, inside a meal window, and hunger is above 40, so standing
  // still is checked where moving would cost double.
  stick(0.0f, 0.0f);
  step();
  player->hungry = 50.0f;
  step();
  EXPECT_EQ(player->hungry, 50.0f) << "standing costs nothing here";
}

// With speed = 3 * ax * ax the rows give about 1, 1.92, 3, 2.71, 0 and 0.75. Walking changes to
// running somewhere between 1.92 and 2.71. The pitch is set when a loop starts, and both walking
// starts fit 0.9 + 0.1 * speed: 1.0 at speed 1 and 0.975 at 0.75.
TEST_F(PlayerStep, FootstepLoopsRestartOnlyWhenTheirStateChanges) {
  eng::Audio& audio = world.service<eng::Audio>();
  audio.clearPlayed();
  struct Frame {
    const char* label;
    float ax;
    int footStep;
    const char* started;  // the loop this frame starts, "" none
    float pitch;
  } frames[] = {
      {"walking at speed 1", std::sqrt(1.0f / 3.0f), 1, "se31", 1.0f},
      {"faster walking keeps the loop", 0.8f, 1, "", 0.0f},
      {"running at speed 3", 1.0f, 2, "se14", 0.7f},
      {"still running", 0.95f, 2, "", 0.0f},
      {"release", 0.0f, 0, "", 0.0f},
      {"walking again", 0.5f, 1, "se31", 0.975f},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.label);
    // A growing log is how a restart is told from a loop that simply plays on; isPlaying() would
    // be true for both.
    const size_t before = audio.played().size();
    stick(f.ax, 0.0f);
    step();
    EXPECT_EQ(Main::footStep, f.footStep);
    EXPECT_EQ(steps->isPlaying(), f.footStep != 0);
    if (*f.started) {
      ASSERT_EQ(audio.played().size(), before + 1);
      EXPECT_EQ(audio.played().back().clip, f.started);
      EXPECT_TRUE(audio.played().back().loop);
      EXPECT_NEAR(audio.played().back().pitch, f.pitch, 1e-4f);
    } else {
      EXPECT_EQ(audio.played().size(), before);
    }
  }
  // Silent while flying or off the ground, even at walking speed.
  for (const bool fly : {true, false}) {
    SCOPED_TRACE(fly ? "flying" : "off the ground");
    stick(0.5f, 0.0f);
    player->isJump = fly;
    // Three metres up leaves nothing within reach of the feet, while the flight flag stays off, so
    // only the missing ground contact can silence the steps.
    if (!fly) player->object().setPosition(at() + eng::Vec3(0.0f, 3.0f, 0.0f));
    // The contact is the one the last move left: the frame after the move off the floor tells.
    step();
    step();
    EXPECT_EQ(Main::footStep, 0);
    EXPECT_FALSE(steps->isPlaying());
    player->isJump = false;
  }
}

// The water positions use x = 100, beyond the edge of the floor, so nothing solid holds the body
// up. Fast input there becomes the swim pose at 0.4 of the walking speed, 3 * 0.4 = 1.2; slow
// input keeps its 0.75 and treads water through FlyMove 1.
TEST_F(PlayerStep, SwimmingPoseTreadingWaterAndTheSeaLift) {
  struct Case {
    const char* label;
    eng::Vec3 pos;
    bool swim;
    float ax;
    bool swimPose;
    int flyMove;  // -1: not set by the pose
    float speed;
    float upspeed;  // the flight control's fall, unless the sea lifts
  } cases[] = {
      {"deep and fast swims", eng::Vec3(100.0f, -1.3f, 0.0f), false, 1.0f, true, 0, 1.2f, -2.0f},
      {"deep and slow treads water", eng::Vec3(100.0f, -1.3f, 0.0f), false, 0.5f, false, 1, 0.75f, -2.0f},
      {"swimming flag on the surface", eng::Vec3(100.0f, 0.0f, 0.0f), true, 1.0f, true, 0, 1.2f, -2.0f},
      {"on land", eng::Vec3(0.0f, 0.0f, 5.0f), false, 1.0f, false, -1, 3.0f, -2.0f},
      {"the sea lifts below -1.5", eng::Vec3(100.0f, -1.6f, -201.0f), false, 0.0f, false, 1, 0.0f, 1.0f},
      {"north of the sea no lift", eng::Vec3(100.0f, -1.6f, -199.0f), false, 0.0f, false, 1, 0.0f, -2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    player->object().setPosition(c.pos);
    player->isSwim = c.swim;
    // Zeroed for each row, so the value checked is the one this step wrote: 1 when the sea lifts
    // the body, -2 otherwise. The lift needs both a depth below -1.5 and a position on the far
    // side of a line between z = -199 and z = -201.
    player->upspeed = 0.0f;
    // An otherwise unused value, so the land row can show that the swimming code left FlyMove
    // alone.
    anim().setInteger("FlyMove", -1);
    stick(c.ax, 0.0f);
    frame();
    player->Player();
    EXPECT_NEAR(player->speed, c.speed, 1e-4f);
    EXPECT_EQ(anim().getBool("Swim"), c.swimPose);
    EXPECT_EQ(anim().getInteger("FlyMove"), c.flyMove);
    EXPECT_EQ(player->upspeed, c.upspeed);
  }
}

// ------------------------------------------------------------------------------------------------
// The step's order.

TEST_F(PlayerStep, GameOverFreezeAutoAndTalkCutTheStepShort) {
  // The widget and the remembered prompt are set together, because the prompt writer compares with
  // the remembered text. Changing only the widget would make it believe nothing is shown.
  player->ActionText1->setText("old");
  player->preAction1 = "old";
  Main::isGameOver = true;
  // Below zero means the tick is due. That it stays at -1 through the game over step shows that
  // the tick was not reached.
  player->timerFast = -1.0f;
  // A marker: the chain sets the state back to 0 whenever it runs, so a 5 that survives a step
  // means that step ended before the chain. The frozen and self-walking parts below reuse it.
  player->state = 5;
  step();
  EXPECT_EQ(calls.count(Call::GameOver, 2), 1);
  EXPECT_EQ(player->timerFast, -1.0f) << "no tick after game over";
  EXPECT_EQ(prompt1->text(), "ゲームオーバー\nあなたは捕まった\n(A)はじめから") << "the caught screen instead";
  EXPECT_EQ(player->state, 5);
  Main::isGameOver = false;

  // The tick left due above now runs and rearms its timer to 0.3 s.
  step();
  EXPECT_EQ(prompt1->text(), "") << "a prompt no context wrote is cleared";
  EXPECT_FLOAT_EQ(player->timerFast, 0.3f);
  EXPECT_EQ(player->state, 0) << "the chain runs in state 0";

  // Frozen: the footsteps stop, the chain does not run.
  stick(1.0f, 0.0f);
  step();
  // The loop must be playing before the freeze, or finding it silent afterwards would prove
  // nothing.
  ASSERT_TRUE(steps->isPlaying());
  player->freeze = true;
  player->state = 5;
  player->power = 50.0f;
  step();
  EXPECT_FALSE(steps->isPlaying());
  EXPECT_EQ(Main::footStep, 0) << "forgotten, so the next walk starts it again";
  EXPECT_EQ(player->state, 5);
  EXPECT_EQ(player->power, 50.0f);
  player->freeze = false;
  // The stick was held all along. Because the freeze reset the remembered footstep state to 0,
  // this step sees a change and starts the loop again.
  step();
  EXPECT_TRUE(steps->isPlaying()) << "running on after the routine";

  // Walking by itself: the tick does not rearm its timer, the panel follows its character.
  Main::Auto = true;
  player->state = 5;
  player->timerFast = -1.0f;
  player->informationWindow = true;
  // The number of the character the panel describes. The text is emptied next, so any content
  // found after the step was written by it.
  player->informationNo = 0;
  player->Text->setText("");
  step();
  EXPECT_EQ(player->timerFast, -1.0f);
  EXPECT_FALSE(player->Text->text().empty());
  EXPECT_EQ(player->state, 5);
  Main::Auto = false;

  // A talk opened: no cost of moving, the footsteps stop.
  step();
  ASSERT_TRUE(steps->isPlaying());
  player->isCommunicate = true;
  player->power = 50.0f;
  // The world's frame and the player's step are run apart here, without CacheUpdate(), since this
  // part depends on the talk flag and not on a new animator state.
  frame();
  player->Player();
  EXPECT_EQ(player->power, 50.0f);
  EXPECT_FALSE(steps->isPlaying());
  EXPECT_EQ(Main::footStep, 0);
}

// collectPrompts() opens a collecting phase in which each prompt replaces the one before, and
// writePrompts() sends the last one to the widget. A step that passes through several contexts
// therefore changes the screen text once at most.
TEST_F(PlayerStep, PromptsAreWrittenOnceAtTheEndAndOnlyWhenChanged) {
  player->collectPrompts();
  player->showActionText1("(A)Eat");
  player->showActionText1("(B)Drop");
  EXPECT_EQ(prompt1->text(), "") << "nothing reaches the widget while the step runs";
  player->writePrompts();
  EXPECT_EQ(prompt1->text(), "(B)Drop");
  // The remembered text, not the widget's own, is what later prompts are compared with.
  EXPECT_EQ(player->preAction1, "(B)Drop");

  // The same prompt again: the widget is not written (a text set behind its back stays).
  prompt1->setText("untouched");
  player->collectPrompts();
  player->showActionText1("(B)Drop");
  player->writePrompts();
  EXPECT_EQ(prompt1->text(), "untouched");

  // Outside the step a prompt is written at once, as before.
  player->showActionText1("(X)Throw");
  EXPECT_EQ(prompt1->text(), "(X)Throw");
}

// ------------------------------------------------------------------------------------------------
// The 0.3 s tick.

TEST_F(PlayerStep, MirrorCameraSwitchesOnlyInsideOrOutsideSevenMetres) {
  // At exactly 7 m the camera keeps whatever state it had, which gives two rows for that distance:
  // off stays off and on stays on. Only 6.9 switches it on and only 7.1 switches it off.
  auto& toilet = world.createObject("Toilet03");
  auto& mirror = world.createObject("MirrorCamera");
  player->toilet03 = &toilet;
  player->mirrorCamera = &mirror;
  struct Case {
    float distance;
    bool before, after;
  } cases[] = {{6.9f, false, true}, {7.0f, false, false}, {7.0f, true, true}, {7.1f, true, false}, {7.1f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // Placed relative to the player, so the distance is the case's number wherever earlier steps
    // left the body.
    toilet.setPosition(at() + eng::Vec3(c.distance, 0.0f, 0.0f));
    mirror.setActive(c.before);
    player->timerFast = -1.0f;
    step();
    EXPECT_EQ(mirror.activeSelf(), c.after);
  }
}

// The dead character stands at about 1.04 m (0.3 aside, 1.0 ahead) and the living one at 1.2 m, so
// choosing number 0 shows that death does not exclude a candidate from being the nearest.
TEST_F(PlayerStep, TickTakesTheNearestInSightDeadOrAliveAndLooksForZombies) {
  Character& alive = *Main::character(1);
  Character& dead = *Main::character(0);
  // person() builds no head, so both candidates are given one here before they are looked for.
  for (Character* c : {&alive, &dead}) c->playerHead = &world.createObject("Head", &c->object());
  alive.object().setPosition(at() + eng::Vec3(0.0f, 0.0f, 1.2f));
  dead.object().setPosition(at() + eng::Vec3(0.3f, 0.0f, 1.0f));
  dead.isDead = true;
  // No zombie is about: a check turns zombie mode off.
  main->isZombie = true;
  player->lookableNearestNo = -1;
  player->timerFast = -1.0f;
  step();
  EXPECT_EQ(player->lookableNearestNo, 0) << "the dead count too";
  EXPECT_FALSE(main->isZombie);

  // Between ticks, and for a turned player, neither is asked.
  main->isZombie = true;
  step();
  player->type = 51;
  player->lookableNearestNo = -1;
  player->timerFast = -1.0f;
  step();
  EXPECT_EQ(player->lookableNearestNo, -1);
  EXPECT_TRUE(main->isZombie);
}

// Only the pool and water flags together sink the cart to -1.79; either one alone leaves it at its
// normal height of -0.019. The starting height of 0.5 is neither, so every row has to write it,
// and x and z must come through unchanged.
TEST_F(PlayerStep, CartSinksInThePoolWater) {
  auto& cart = world.createObject("cart", player->playerRightHand ? player->playerRightHand.get() : &player->object());
  cart.setLocalPosition(eng::Vec3(0.2f, 0.5f, 0.4f));
  player->holdItem = &cart;
  struct Case {
    bool pool, water;
    float y;
  } cases[] = {{true, true, -1.79f}, {true, false, -0.019f}, {false, true, -0.019f}};
  for (const Case& c : cases) {
    player->inPool = c.pool;
    player->inWater = c.water;
    player->timerFast = -1.0f;
    step();
    EXPECT_EQ(cart.localPosition(), eng::Vec3(0.2f, c.y, 0.4f));
  }
}

// Weather 1 opens an umbrella, 0 removes it and 2 leaves things as they are. All of this is
// decided in the tick, which is why every change is followed by one.
TEST_F(PlayerStep, UmbrellaOpensUnderOpenSkyInRainAndGoesByItsRules) {
  Main* m = main;
  const auto tick = [&] {
    player->timerFast = -1.0f;
    step();
  };
  m->whether = 1;
  tick();
  ASSERT_TRUE(player->kasa);
  EXPECT_EQ(player->kasa->name(), "Umbrella2") << "a girl's umbrella";
  EXPECT_EQ(player->kasa->parent(), player->playerTorso.get());
  EXPECT_NEAR(player->kasa->localPosition().y, 0.774f, 1e-5f);

  m->whether = 2;
  tick();
  EXPECT_TRUE(player->kasa) << "another weather keeps it";
  m->whether = 0;
  tick();
  EXPECT_FALSE(player->kasa);

  // A roof over the player: none opens, and one carried under it closes.
  m->whether = 1;
  // The roof hangs 5 m above the player's feet and spans 2 m to each side, enough to cover the
  // whole body.
  auto& roof = world.createObject("Roof");
  roof.setPosition(at() + eng::Vec3(0.0f, 5.0f, 0.0f));
  roof.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.size = eng::Vec3(4.0f, 0.2f, 4.0f)});
  tick();
  EXPECT_FALSE(player->kasa);
  // The physics world takes a switched roof at its next step.
  const auto switchRoof = [&](bool on) {
    roof.setActive(on);
    frame();
    frame();
  };
  switchRoof(false);
  tick();
  ASSERT_TRUE(player->kasa);
  switchRoof(true);
  tick();
  EXPECT_FALSE(player->kasa);
  switchRoof(false);

  // Boarding or skis take it away; flying, swimwear or the pool never open one.
  for (bool Character::*mode : {&Character::isMobile, &Character::isSki}) {
    // Opens a fresh umbrella for this mode first, so that its removal on the next tick is caused
    // by the mode and not by an earlier state.
    tick();
    ASSERT_TRUE(player->kasa);
    player->*mode = true;
    tick();
    EXPECT_FALSE(player->kasa);
    player->*mode = false;
  }
  struct Blocker {
    const char* label;
    bool Character::*flag;
    int cosNo;
  } blockers[] = {{"flying", &Character::isJump, 0}, {"in the pool", &Character::inPool, 0}, {"swimsuit", nullptr, 3}};
  tick();
  // Taken away by hand, object and reference both, so that each blocker starts with no umbrella
  // and the loop checks the opening alone.
  world.destroy(player->kasa.get());
  player->kasa.reset();
  frame();
  for (const Blocker& b : blockers) {
    SCOPED_TRACE(b.label);
    if (b.flag) player->*b.flag = true;
    player->cosNo = b.cosNo;
    tick();
    EXPECT_FALSE(player->kasa);
    if (b.flag) player->*b.flag = false;
    player->cosNo = 0;
  }
}

// The pattern Umbrella2 goes to girls of type 0 only; a boy or a girl of type 1 gets the plain
// one. The position depends on the model instead: 0 and 1 share one offset, 2 and 5 the other.
TEST_F(PlayerStep, UmbrellaByWhoCarriesItAndTheRig) {
  main->whether = 1;
  struct Case {
    const char* label;
    int sex, type, model;
    const char* resource;
    eng::Vec3 at;
  } cases[] = {
      {"girl, standard rig", 0, 0, 0, "Umbrella2", eng::Vec3(-0.13f, 0.774f, 0.296f)},
      {"boy, standard rig", 1, 0, 1, "Umbrella", eng::Vec3(-0.13f, 0.774f, 0.296f)},
      {"girl teacher, second rig", 0, 1, 2, "Umbrella", eng::Vec3(-0.68f, 0.162f, 0.162f)},
      {"girl, loaded model", 0, 0, 5, "Umbrella2", eng::Vec3(-0.68f, 0.162f, 0.162f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    player->sex = c.sex;
    player->type = c.type;
    player->model = c.model;
    player->timerFast = -1.0f;
    step();
    ASSERT_TRUE(player->kasa);
    EXPECT_EQ(player->kasa->name(), c.resource);
    const eng::Vec3 p = player->kasa->localPosition();
    EXPECT_NEAR(glm::distance(p, c.at), 0.0f, 1e-5f);
    // Without removing it the next case would keep this umbrella, and its resource and offset
    // would never be chosen anew.
    world.destroy(player->kasa.get());
    player->kasa.reset();
    frame();
  }
}

// Halves round away from zero, so 87.25 is shown as 87.3 and 3.25 as 3.3. The dollar amount is
// money / 100, 1250 becoming 12.5. Vehicles show speed times 10, 2.5 giving 25.0 km/h, and skis
// show the board's velocity times 3: (3, 0, 4) has length 5 and gives 15.0.
TEST_F(PlayerStep, StatusLineByLanguageAimAndWhatThePlayerRides) {
  player->hp = 87.25f;
  player->money = 1250;
  // Everybody's opinion of the player averages 3.25 (the player's own counts too).
  Main::character(0)->reputation[2] = 9.75f;
  player->reload = 6;
  player->magazine = 2;
  auto& pistol = world.createObject("Pistol");
  auto& heli = world.createObject("Heli");
  // The helicopter's own height feeds the altitude, shown as 12.3. Someone flying without a
  // vehicle gets the player's height instead, 0.0 in these cases.
  heli.setPosition(eng::Vec3(0.0f, 12.34f, 0.0f));
  struct Case {
    const char* label;
    bool english, spanish, aiming, jump, mobile;
    int mobileNo;
    int vr;
    const char* line;
    bool ski = false;
  } cases[] = {
      {"Japanese", false, false, false, false, false, -1, 0, "HP87.3 1250円 評判3.3"},
      {"Japanese aiming", false, false, true, false, false, -1, 0, "残弾6/2 HP87.3 1250円 評判3.3"},
      {"Chinese", true, false, false, false, false, -1, 0, "HP:87.3 $:12.5 声誉:3.3"},
      {"Chinese aiming", false, true, true, false, false, -1, 0, "弹药:6/2 HP:87.3 $:12.5 "},
      {"flying", true, false, false, true, false, -1, 0, "HP:87.3 $:12.5 声誉:3.3 高度0.0m"},
      {"riding the buggy", false, false, false, false, true, 3, 0, "HP87.3 1250円 評判3.3 速度25.0km/h"},
      {"helicopter: its gun is aimed", true, false, false, true, true, 4, 0, "弹药:6/2 HP:87.3 $:12.5  高度.12.3m 速度25.0km/h"},
      {"helicopter in Japanese", false, false, false, false, true, 4, 0, "残弾6/2 HP87.3 1250円 評判3.3 高度12.3m 速度25.0km/h"},
      {"vr empties it", true, false, false, false, false, -1, 1, ""},
      {"on skis going 5 m/s", true, false, false, false, false, -1, 0, "HP:87.3 $:12.5 声誉:3.3 速度15.0km/h", true},
  };
  auto& skis = world.createObject("Ski");
  // Far above everything else and without gravity, so the board neither touches the player nor
  // changes its velocity by falling.
  skis.setPosition(eng::Vec3(0.0f, 50.0f, 0.0f));
  skis.addComponent<eng::BoxCollider>();
  auto& board = skis.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.useGravity = false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Main::English = c.english;
    Main::Spanish = c.spanish;
    Main::vr = c.vr;
    player->holdItem = c.aiming ? &pistol : nullptr;
    player->isJump = c.jump;
    player->isMobile = c.mobile;
    player->mobileNo = c.mobileNo;
    player->Mobile = c.mobile ? &heli : nullptr;
    player->isSki = c.ski;
    player->skiRb = c.ski ? &board : nullptr;
    player->object().setPosition(eng::Vec3(0.0f, 0.0f, 5.0f));
    stick(0.0f, 0.0f);
    frame();
    // Speed and board velocity are set after the world's frame and right before the step, so the
    // line is built from exactly these numbers.
    player->speed = 2.5f;
    board.setVelocity(eng::Vec3(3.0f, 0.0f, 4.0f));
    player->timerFast = -1.0f;
    player->Player();
    EXPECT_EQ(status->text(), c.line);
  }
  Main::vr = 0;
  Main::English = Main::Spanish = false;
  player->holdItem = nullptr;
  player->isJump = player->isMobile = player->isSki = false;
}

// A turned player gets a different line with emotion, health and hunger. Its rounding also goes
// away from zero: -12.25 reads -12.3, 40.5 reads 41 and 70.5 reads 71. The Spanish flag picks
// between two wordings for hunger while English is on.
TEST_F(PlayerStep, TurnedPlayersLineInThreeLanguagesAndItsBalloonHidden) {
  player->type = 51;
  player->emotion = -12.25f;
  player->hp = 40.5f;
  player->hpMax = 100.0f;
  player->hungry = 70.5f;
  player->fukidasi->setText("grr");
  player->Fukidasi = &player->fukidasi->object();
  struct Case {
    bool english, spanish;
    const char* line;
  } cases[] = {
      {false, false, "感情-12.3 HP41/100 空腹71 "},
      {true, true, "感情-12.3 HP41/100 饥饿71 "},
      {true, false, "感情-12.3 HP41/100 饱腹71 "},
  };
  for (const Case& c : cases) {
    Main::English = c.english;
    Main::Spanish = c.spanish;
    // Shown again for each language, so every case sees the balloon being hidden by its own tick.
    player->Fukidasi->setActive(true);
    player->timerFast = -1.0f;
    step();
    EXPECT_EQ(status->text(), c.line);
    EXPECT_FALSE(player->Fukidasi->activeSelf());
    EXPECT_EQ(player->fukidasi->text(), "");
  }
  Main::English = Main::Spanish = false;
}

// ------------------------------------------------------------------------------------------------
// Ground contact and riding by contact.

TEST_F(PlayerStep, RidesWhatItStandsOnByName) {
  // Riding is decided by the name of the object underfoot: the bus carries a standing player, the
  // animals put the player in the seated pose, and a desk is only ground. An animal that is the
  // held item does not count as a ride.
  struct Case {
    const char* name;
    bool held;
    bool rides;
    bool seiza;
  } cases[] = {
      {"bus", false, true, false},  {"goat", false, true, true}, {"Shark", false, true, true},
      {"Tuna", false, true, true},  {"Tuna", true, false, false}, {"Desk", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(c.held ? " held" : ""));
    // Detached before the position is set, so the player does not start a case as the child of an
    // earlier ride.
    player->object().setParent(nullptr);
    player->isBus = false;
    player->busName.clear();
    player->object().setPosition(eng::Vec3(40.0f, 3.0f, 40.0f));
    anim().play("idle");
    auto& ride = world.createObject(c.name);
    // The box's top lies at y = 3, level with the player's feet, and the spot is beyond the
    // floor's edge, so the ride is the only thing below. The shadow is expected 0.01 above that
    // surface.
    ride.setPosition(eng::Vec3(40.0f, 2.5f, 40.0f));
    ride.addComponent<eng::BoxCollider>();
    player->holdItem = c.held ? &ride : nullptr;
    stick(0.0f, 0.0f);
    step();
    EXPECT_EQ(player->isBus, c.rides);
    EXPECT_EQ(player->object().parent(), c.rides ? &ride : nullptr);
    if (c.rides) {
      EXPECT_EQ(player->busName, c.name);
    }
    EXPECT_EQ(anim().currentState().isName("Seiza"), c.seiza);
    EXPECT_TRUE(player->isGround) << "standing on it";
    EXPECT_NEAR(main->shadow->position().y, 3.01f, 1e-4f);
    player->holdItem = nullptr;
    world.destroy(&ride);
    // The destroyed ride is still the player's parent at this point. It has to be let go before
    // the next frame, so that the player does not go with it.
    if (c.rides) player->object().setParent(nullptr);
    frame();
  }
}

// Riding ends when something else is found underfoot, not when contact is lost. A moving ride may
// drop away for a frame, and ending it there would throw the passenger off.
TEST_F(PlayerStep, RideEndsOnAnotherNameAndANoHitFrameChangesNothing) {
  auto& bus = world.createObject("bus");
  bus.setPosition(eng::Vec3(40.0f, 2.5f, 40.0f));
  bus.addComponent<eng::BoxCollider>();
  player->object().setPosition(eng::Vec3(40.0f, 3.0f, 40.0f));
  step();
  ASSERT_TRUE(player->isBus);

  // Carried up with 10 m of air below: nothing is hit and riding goes on.
  player->object().setPosition(eng::Vec3(40.0f, 30.0f, 40.0f));
  // The second step is needed because ground contact is the one left by the previous move; the
  // first may still report the bus.
  step();
  step();
  EXPECT_TRUE(player->isBus);
  EXPECT_FALSE(player->isGround);
  EXPECT_EQ(player->object().parent(), &bus);

  // Over the floor: any other name ends the ride.
  player->object().setPosition(eng::Vec3(0.0f, 0.0f, 5.0f));
  step();
  EXPECT_FALSE(player->isBus);
  EXPECT_EQ(player->object().parent(), nullptr);
  EXPECT_TRUE(player->isGround);
}

}  // namespace
}  // namespace game::testing
