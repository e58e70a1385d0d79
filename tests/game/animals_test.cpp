// The cat on a small flat mesh, the goats and fish steering at random goals, and the ball the
// player kicks and the others pass on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/world/animals.h"
#include "tests/game/live_world_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;

// Steps a small live world at a fixed 60 frames a second and checks where the cat, goats, fish and
// ball go and which goals they choose. Animals builds the shared ground, cast and home point, and
// the fixtures for the other creatures derive from it and add their own makers. Time passes only
// through frame(), so a count of frames is an exact duration. Many goals are random, so those
// tests check ranges and limits instead of exact places. Static fields of Main such as speed4,
// pause and isCat steer the creatures and are set by the tests directly.
constexpr int kFps = 60;
// The expected steps are worked out from this: 3 m/s makes 0.05 m a frame.
constexpr float kDt = 1.0f / kFps;

// Distance over the ground; the height is left out.
float across(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A game manager, three cast members far off (number 2 the player), a flat mesh 80 m square round
// the origin and the home way point.
struct Animals : LiveWorldFixture {
  Character* player = nullptr;
  eng::SceneObject* home = nullptr;

  Animals() : LiveWorldFixture(11) {
    // They stand at x = -30, -27 and -24 with z = -30, so the player begins about 38 m from the
    // origin, too far for a cat there to follow until a test moves it.
    for (int i = 0; i < 3; ++i) bindBareBody(castMemberAt(Vec3(-30.0f + 3.0f * static_cast<float>(i), 0.0f, -30.0f)));
    player = Main::character(Main::playerNo);
    Main::isCat = 1;
    eng::NavGeometry floor;
    // The square is cut along its diagonal into two triangles, both at height 0.
    floor.addTriangle({-40, 0, -40}, {-40, 0, 40}, {40, 0, 40});
    floor.addTriangle({-40, 0, -40}, {40, 0, 40}, {40, 0, -40});
    // A non-fatal check, because GoogleTest's fatal assertions cannot be used in a constructor.
    EXPECT_TRUE(world.service<eng::Navigation>().build(floor).ok());
    home = &world.createObject("home", &world.createObject("WayPoint"));
    frame();
  }

  void frame() {
    // The frame time is given by hand before the step, so results do not depend on how fast the
    // machine runs.
    world.setNextFrameTime(1.0 / kFps);
    world.step();
  }
  void frames(int n) {
    for (int f = 0; f < n; ++f) frame();
  }

  // The agent, sound, animator and mesh child are in place before the cat component is added. No
  // frame is run here, so a caller can still set things such as the pause before the cat's first
  // update.
  cat& makeCat(Vec3 at) {
    eng::SceneObject& o = world.createObject("cat");
    o.setPosition(at);
    o.addComponent<eng::NavMeshAgent>();
    o.addComponent<eng::AudioSource>().setPlayOnAwake(false);
    o.addComponent<eng::Animator>().setController(world.service<eng::Animation>().controller("cat"));
    world.createObject("cu_cat_mesh", &o).addComponent<eng::SkinnedMeshRenderer>();
    return o.addComponent<cat>();
  }
  void removeCat(cat& c) {
    world.destroy(&c.object());
    // One frame passes after the removal, so the next case starts without the old cat.
    frame();
  }
};

// The first decision, one frame after the start, by the distances to the player and to home.
TEST_F(Animals, FollowsOnlyBetweenFourAndTwentyFiveMetresFromThePlayerAndWithinFortyOfHome) {
  struct Case {
    float player, home;
    bool follows;
  };
  for (const Case& k : {Case{3.0f, 0.0f, false}, Case{10.0f, 0.0f, true}, Case{24.0f, 0.0f, true},
                       Case{26.0f, 0.0f, false}, Case{10.0f, 45.0f, false}}) {
    SCOPED_TRACE("player " + std::to_string(k.player) + " m, home " + std::to_string(k.home) + " m");
    // The factors 0.6 and 0.8 make a direction of length 1, so home lies exactly k.home metres
    // from the cat at (20, 0, 20). For 45 m that is (-7, 0, -16), still on the mesh.
    home->setPosition(Vec3(-k.home * 0.6f, 0.0f, -k.home * 0.8f) + Vec3(20.0f, 0.0f, 20.0f));
    player->object().setPosition(Vec3(20.0f - k.player, 0.0f, 20.0f));
    cat& c = makeCat(Vec3(20.0f, 0.0f, 20.0f));
    frames(2);
    EXPECT_FALSE(c.isGoal);
    if (k.follows) {
      EXPECT_EQ(c.goal.get(), &player->object());
      // The goal is a spot beside the player, not the player's own position, hence the 3 m
      // allowance.
      EXPECT_LE(across(c.goalPos, player->object().position()), 3.0f);
    } else {
      EXPECT_EQ(c.goal.get(), nullptr);
      const bool homeward = across(c.goalPos, home->position()) < 0.5f;
      const bool near = across(c.goalPos, Vec3(20.0f, 0.0f, 20.0f)) <= 2.9f;
      // A cat that does not follow picks at random between going home and strolling nearby, so
      // either result is accepted.
      EXPECT_TRUE(homeward || near) << "home, or a spot within reach of itself";
    }
    removeCat(c);
  }
}

// The cat follows a player 12 m off, at clamp(distance to the goal, 1, 3) m/s times the game speed,
// running from 2.5 m/s, and stands where it arrives.
TEST_F(Animals, WalksToThePlayerAtTheGameSpeedAndStandsOnArrival) {
  for (float speed4 : {1.0f, 2.0f}) {
    SCOPED_TRACE("speed4 " + std::to_string(speed4));
    Main::speed4 = speed4;
    player->object().setPosition(Vec3(12.0f, 0.0f, 0.0f));
    cat& c = makeCat(Vec3(0.0f, 0.0f, 0.0f));
    frames(2);
    ASSERT_EQ(c.goal.get(), &player->object());
    auto* anim = c.object().getComponent<eng::Animator>();
    float fastest = 0.0f;
    bool ran = false, walked = false;
    int walking = 0;
    // The limit of 20 s ends the loop if the cat never arrives; the assertion after it then fails.
    while (!c.isGoal && walking < 60 * 20) {
      const Vec3 before = c.object().position();
      frame();
      ++walking;
      const bool running = anim->getBool("Run"), walking2 = anim->getBool("Walk");
      // Frames that put the cat on a corner or on its goal take no step.
      if (running || walking2) fastest = std::max(fastest, eng::distance(before, c.object().position()));
      ran = ran || running;
      walked = walked || walking2;
    }
    ASSERT_TRUE(c.isGoal);
    // The top speed is the clamp's upper end: 3 m/s gives 0.05 m a frame at game speed 1 and 0.1 m
    // at 2.
    EXPECT_NEAR(fastest, 3.0f * kDt * speed4, 1e-3f);
    EXPECT_TRUE(ran && walked) << "runs while far, walks in the last metres";
    // About 12 m at up to 3 m/s takes some 4 s, and slowing down near the goal adds to it. The
    // bound is 8 s at speed 1 and 4 s at speed 2.
    EXPECT_LT(walking, static_cast<int>(60 * 8 / speed4));
    // Arrival puts the cat exactly on its goal, so the comparison needs no tolerance.
    EXPECT_EQ(c.object().position(), c.goalPos);
    EXPECT_LE(across(c.goalPos, player->object().position()), 3.0f);
    removeCat(c);
  }
}

TEST_F(Animals, AnUnreachableFollowGoalWaitsThreeToTenSecondsThenTheCatWanders) {
  player->object().setPosition(Vec3(30.0f, 0.0f, 52.0f));  // 12 m off the mesh
  home->setPosition(Vec3(30.0f, 0.0f, 30.0f));
  // The player is 14 m away and home 8 m, so by distance the cat chooses to follow, although no
  // path leads off the mesh.
  cat& c = makeCat(Vec3(30.0f, 0.0f, 38.0f));
  frames(2);
  ASSERT_EQ(c.goal.get(), &player->object());
  EXPECT_TRUE(c.path.corners.empty());
  int waited = 0;
  while (c.goal && waited < 60 * 11) {
    frame();
    ++waited;
  }
  // One frame of slack at either end allows for the frame in which the wait begins or ends.
  EXPECT_GE(waited, 3 * kFps - 1);
  EXPECT_LE(waited, 10 * kFps + 1);
  EXPECT_EQ(c.goal.get(), nullptr);
}

// Every 3 s of walking the cat looks where the followed player is: a move of more than 1 m sends
// it there, a smaller one does not.
TEST_F(Animals, ReTargetsAFollowedPlayerEveryThreeSecondsWhenTheGoalMovedMoreThanAMetre) {
  player->object().setPosition(Vec3(-20.0f, 0.0f, 0.0f));
  cat& c = makeCat(Vec3(0.0f, 0.0f, 0.0f));
  frames(2);
  ASSERT_EQ(c.goal.get(), &player->object());
  frames(3 * kFps + 2);  // the first look puts the goal beside the player
  // The goal keeps a fixed offset from the player, so it is compared with the player's position
  // plus that offset.
  const Vec3 beside = player->object().position() + c.goalBias;
  ASSERT_LT(eng::distance(c.goalPos, beside), 0.2f);
  struct Case {
    float move;
    bool follows;
  };
  // The rows build on each other: the same cat walks on, so it must still be under way when the
  // next look comes. A move of 0.6 m leaves the goal untouched, one of 5 m shifts it.
  for (const Case& k : {Case{0.6f, false}, Case{5.0f, true}}) {
    SCOPED_TRACE(k.move);
    ASSERT_FALSE(c.isGoal);
    player->object().setPosition(player->object().position() + Vec3(0.0f, 0.0f, k.move));
    const Vec3 before = c.goalPos;
    frames(3 * kFps + 2);
    EXPECT_EQ(c.goalPos != before, k.follows);
  }
}

// The give-up timer counts down only while the cat walks, is not set back by an arrival, and is
// set back to 10 s only when it runs out, the cat walking on.
TEST_F(Animals, TheTenSecondWalkingBudgetIsSharedByWalksAndSetBackOnlyWhenItRunsOut) {
  player->object().setPosition(Vec3(-14.0f, 0.0f, 0.0f));
  cat& c = makeCat(Vec3(0.0f, 0.0f, 0.0f));
  frames(2);
  ASSERT_FALSE(c.isGoal);
  int guard = 0;
  while (!c.isGoal && guard++ < 10 * kFps) frame();
  ASSERT_TRUE(c.isGoal);
  // About 14 m at up to 3 m/s uses up roughly half of the 10 s. The lower bound makes sure the
  // timer has not run out yet, the upper one that walking has spent some of it.
  const float left = c.giveUpTimer;
  EXPECT_GT(left, 0.5f);
  EXPECT_LT(left, 8.0f);
  frames(kFps / 2);
  EXPECT_EQ(c.giveUpTimer, left) << "standing spends nothing";
  // From near x = -14 this is about 22 m, still within following range but over 7 s of walking.
  player->object().setPosition(Vec3(8.0f, 0.0f, 0.0f));  // the next walk is longer than what is left
  bool setBack = false;
  float last = c.giveUpTimer;
  for (int f = 0; f < 12 * kFps && !setBack; ++f) {
    frame();
    // The timer otherwise only falls or stands still, so a rise marks the frame in which it was
    // set back.
    setBack = c.giveUpTimer > last;
    if (setBack) {
      EXPECT_FLOAT_EQ(c.giveUpTimer, 10.0f);
      EXPECT_FALSE(c.isGoal) << "the cat walks on";
    }
    last = c.giveUpTimer;
  }
  EXPECT_TRUE(setBack);
}

TEST_F(Animals, WithTheCatSettingOffItHidesAndFreezesAndComesBackWhereItStood) {
  player->object().setPosition(Vec3(15.0f, 0.0f, 0.0f));
  cat& c = makeCat(Vec3(0.0f, 0.0f, 0.0f));
  // Half a second lets the cat decide and get under way, so the freeze catches it in the middle of
  // a walk.
  frames(30);
  ASSERT_FALSE(c.isGoal);
  auto* mesh = c.object().find("cu_cat_mesh")->getComponent<eng::Renderer>();
  Main::isCat = 0;
  frame();
  const Vec3 stood = c.object().position();
  frames(120);
  EXPECT_FALSE(mesh->enabled());
  EXPECT_EQ(c.object().position(), stood);
  Main::isCat = 1;
  frame();
  EXPECT_TRUE(mesh->enabled());
  // The frame that brings it back may already take one step, at most 0.05 m, and no more: the 2 s
  // spent hidden are not made up.
  EXPECT_LE(eng::distance(c.object().position(), stood), 3.0f * kDt + 1e-4f);
}

TEST_F(Animals, ThePauseHoldsTheCatsDecisionsAndSteps) {
  player->object().setPosition(Vec3(15.0f, 0.0f, 0.0f));
  cat& c = makeCat(Vec3(0.0f, 0.0f, 0.0f));
  // Set before the first frame, so isGoal and the empty goal checked below are still the cat's
  // starting values.
  Main::pause = true;
  frames(120);
  EXPECT_TRUE(c.isGoal);
  EXPECT_EQ(c.goal.get(), nullptr);
  Main::pause = false;
  frames(2);
  EXPECT_EQ(c.goal.get(), &player->object());
}

// A goal less than 1.5 m above or below counts across the floor, a higher one in 3D.
TEST_F(Animals, ArrivalCountsAcrossTheFloorWhileTheHeightDifferenceIsBelowOneAndAHalfMetres) {
  struct Case {
    Vec3 offset;
    bool arrives;
  };
  cat& c = makeCat(Vec3(0.0f, 0.0f, 0.0f));
  frame();
  // From here the test sets goal and path by hand and calls update itself, without running frames,
  // so a row shows the result of a single update.
  c.stopAll();
  // At 1 m up, the 0.2 m across counts and the cat arrives, though the goal is 1.02 m off in 3D.
  // At 1.6 m up the same 0.2 m becomes about 1.61 m and it does not. The last row shows that 0.3 m
  // on the level is too far.
  for (const Case& k : {Case{{0.2f, 1.0f, 0.0f}, true}, Case{{0.1f, -1.4f, 0.1f}, true},
                       Case{{0.2f, 1.6f, 0.0f}, false}, Case{{0.3f, 0.0f, 0.0f}, false}}) {
    SCOPED_TRACE(std::to_string(k.offset.x) + ", " + std::to_string(k.offset.y));
    c.object().setPosition(Vec3(0.0f));
    c.path = {};
    c.isGoal = false;
    c.goalPos = k.offset;
    c.update();
    EXPECT_EQ(c.isGoal, k.arrives);
  }
}

TEST_F(Animals, EscapePointsLieOnTheMeshHalfTheDistanceAwayOrTheStartWhenThereIsNone) {
  cat& c = makeCat(Vec3(0.0f, 0.0f, 0.0f));
  frame();
  c.stopAll();
  auto* agent = c.object().getComponent<eng::NavMeshAgent>();
  // The points are random, so many are drawn to test the limits.
  for (int k = 0; k < 40; ++k) {
    const Vec3 p = c.getEscapePos(Vec3(5.0f, 0.0f, 5.0f), 2.0f);
    EXPECT_GE(across(p, Vec3(5.0f, 0.0f, 5.0f)), 0.9f);
    // The reach of 2 m holds for x and z separately, so a corner point may lie up to about 2.83 m
    // away. The lower bound of 0.9 m is half the reach less some tolerance.
    EXPECT_LE(std::max(std::fabs(p.x - 5.0f), std::fabs(p.z - 5.0f)), 2.0f);
    EXPECT_NEAR(p.y, 0.0f, 0.1f);
  }
  // This is 60 m beyond the mesh on both axes, so the search finds nothing and hands back the
  // point it was given.
  const Vec3 far(100.0f, 0.0f, 100.0f);
  EXPECT_EQ(c.getEscapePos(far, 2.0f), far);
  EXPECT_FALSE(agent->enabled()) << "off after a failed search";
  // Switched on again, so that finding it off afterwards shows calcPath's own doing and not what
  // the failed search left.
  agent->setEnabled(true);
  c.goalPos = Vec3(10.0f, 0.0f, 0.0f);
  c.calcPath();
  EXPECT_FALSE(agent->enabled()) << "off after planning";
  EXPECT_FALSE(c.path.corners.empty());
}

// ---- goats ----

struct Goats : Animals {
  Goat& makeGoat(Vec3 at) {
    eng::SceneObject& o = world.createObject("goat");
    o.setPosition(at);
    o.addComponent<eng::Animator>().setController(world.service<eng::Animation>().controller("goat"));
    Goat& g = o.addComponent<Goat>();
    // Unlike a new cat, the goat has been through a frame before the test gets it, so a goal set
    // afterwards is not overwritten by its start.
    frame();
    return g;
  }
  // Forces an arrival and runs until the goat has picked its next goal; the goal's offset from
  // where the goat stood.
  Vec3 nextOffset(Goat& g) {
    const Vec3 at = g.object().position();
    g.goal = at;
    // The wait is capped at 11 s; an offset of zero means that no new goal was picked in that
    // time.
    for (int f = 0; f < 11 * kFps && g.goal == at; ++f) frame();
    return g.goal - at;
  }
};

TEST_F(Goats, LaterGoalsAreRedrawnWhileAWallOfTheDefaultLayerStandsInTheWay) {
  struct Case {
    int layer;
    bool blocks;
  };
  for (const Case& k : {Case{0, true}, Case{2, false}}) {
    SCOPED_TRACE("wall layer " + std::to_string(k.layer));
    eng::SceneObject& wall = world.createObject("Wall");
    wall.setLayer(k.layer);
    wall.setPosition(Vec3(5.0f, 0.5f, 0.0f));
    // The wall is 1 m thick round x = 5, so its near face is at 4.5. It reaches 20 m to either
    // side, farther than the 10 m a goal can lie away, so no line can pass round its ends.
    wall.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(1.0f, 4.0f, 40.0f)});
    Goat& g = makeGoat(Vec3(0.0f, 0.5f, 0.0f));
    bool east = false;
    for (int n = 0; n < 25; ++n) {
      // Back to the start before the next draw, so the wall stays at the same distance.
      g.object().setPosition(Vec3(0.0f, 0.5f, 0.0f));
      const Vec3 d = nextOffset(g);
      EXPECT_EQ(d.y, 0.0f);
      EXPECT_EQ(d.x, std::round(d.x));
      EXPECT_GE(std::min(d.x, d.z), -10.0f);
      EXPECT_LE(std::max(d.x, d.z), 9.0f);
      // Goals lie on whole metres from -10 to 9, so this means 5 or more: a spot in or behind the
      // wall. One such goal in 25 draws is enough to show that the wall does not block.
      east = east || d.x > 4.5f;
    }
    EXPECT_EQ(east, !k.blocks);
    world.destroy(&g.object());
    world.destroy(&wall);
    frame();
  }
}

TEST_F(Goats, StepsAtItsOwnSpeedKeepingItsHeightWhateverTheGameSpeed) {
  Main::speed4 = 7.0f;
  Goat& g = makeGoat(Vec3(3.0f, 0.25f, 3.0f));
  // The goal is 23 m off and the goat covers at most 2 m in these 120 frames, so no arrival
  // interrupts the walk.
  g.goal = Vec3(-20.0f, 0.25f, 3.0f);
  int moved = 0;
  for (int f = 0; f < 120; ++f) {
    const Vec3 before = g.object().position();
    frame();
    const float d = eng::distance(before, g.object().position());
    EXPECT_EQ(g.object().position().y, 0.25f);
    if (d > 0.0f) {
      ++moved;
      // The goat keeps to 1 m/s, about 0.017 m a frame, although speed4 is 7. Frames without a
      // step are left out here and limited by the count below.
      EXPECT_NEAR(d, kDt, 1e-4f);
    }
  }
  EXPECT_GT(moved, 100);
  EXPECT_LT(g.object().position().x, 3.0f) << "it has turned towards the goal";
  world.setPaused(true);
  Main::pause = true;
  const Vec3 held = g.object().position();
  frames(30);
  EXPECT_EQ(g.object().position(), held);
}

// ---- fish ----

struct Fish : Animals {
  fish& makeFish(Vec3 at) {
    eng::SceneObject& o = world.createObject("Tuna");
    o.setPosition(at);
    // The fish starts tilted by 80 degrees, so the later check shows that swimming sets it
    // upright.
    o.setRotation(eng::euler(0.0f, 30.0f, 80.0f));
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.5f, 0.5f, 1.6f)});
    // Without gravity a fish that does not swim stays where it is, so any change of position comes
    // from swimming.
    o.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.mass = 60.0f, .useGravity = false});
    fish& f = o.addComponent<fish>();
    return f;
  }
};

TEST_F(Fish, SwimsOnlyInTheWaterAndNotInThePlayersHands) {
  struct Case {
    const char* name;
    float y;
    int held;  // 0 no, 1 hand, 2 torso slot
    bool swims;
  };
  for (const Case& k : {Case{"above the water", -0.5f, 0, false}, Case{"in the hand", -2.0f, 1, false},
                       Case{"in the torso slot", -2.0f, 2, false}, Case{"in the water", -2.0f, 0, true}}) {
    SCOPED_TRACE(k.name);
    fish& f = makeFish(Vec3(0.0f, k.y, 0.0f));
    // Both slots are written for each row, so a fish of an earlier row does not stay in the
    // player's hands.
    player->holdItem = k.held == 1 ? &f.object() : nullptr;
    player->holdItem2 = k.held == 2 ? &f.object() : nullptr;
    frames(3);
    const Vec3 before = f.object().position();
    frames(30);
    EXPECT_EQ(f.object().position() != before, k.swims);
    EXPECT_EQ(f.rb->isKinematic(), k.swims);
    if (k.swims) {
      const Vec3 e = eng::eulerAngles(f.object().rotation());
      // The angle is folded to the range round 0 first: 359.9995 becomes -0.0005 and passes as
      // upright.
      EXPECT_NEAR(std::fmod(e.z + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f) << "upright again";
      EXPECT_NEAR(f.object().position().y, k.y, 1e-4f);
    }
    world.destroy(&f.object());
    frame();
  }
}

TEST_F(Fish, AfterAnArrivalTheNextTestComesAtLeastThreeTenthsOfASecondLater) {
  fish& f = makeFish(Vec3(0.0f, -2.0f, 0.0f));
  frames(2);
  // Putting the goal where the fish already is counts as an arrival and makes it pick a new one.
  f.goal = f.object().position();
  int f0 = 0;
  Vec3 old = f.goal;
  for (; f0 < 3 * kFps && f.goal == old; ++f0) frame();
  ASSERT_NE(f.goal, old);
  const Vec3 d = f.goal - old;
  EXPECT_LE(std::max(std::fabs(d.x), std::fabs(d.z)), 15.0f + 0.1f);
  EXPECT_NEAR(d.y, 0.0f, 0.05f);
  // 16 frames are about 0.27 s, just under the 0.3 s pause. The arrival is forced again before
  // each frame, so an earlier test would replace the goal at once.
  for (int n = 0; n < 16; ++n) {
    f.goal = f.object().position();
    const Vec3 set = f.goal;
    frame();
    EXPECT_EQ(f.goal, set) << "frame " << n;
  }
}

// ---- the ball ----

struct Ball : Animals {
  ball* b = nullptr;
  eng::Rigidbody* body = nullptr;

  Ball() {
    eng::SceneObject& o = world.createObject("ball");
    o.setPosition(Vec3(0.0f, 0.0f, 1.0f));
    o.addComponent<eng::SphereCollider>(eng::SphereColliderDef{.radius = 0.11f});
    // With no gravity the ball keeps its velocity between touches, so a changed velocity means a
    // kick or a pass. The mass of 2 halves the impulse in the expected speeds.
    body = &o.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.mass = 2.0f, .useGravity = false});
    b = &o.addComponent<ball>();
    frame();
  }
  // A character's model under its root: the top object and one body collider under it.
  eng::Collider& bodyPart(Character& c, const char* top) {
    // The chain is character, model, top, Hips, with the collider at the bottom, so topObject has
    // to climb from the limb to the named part.
    eng::SceneObject& model = world.createObject("model", &c.object());
    eng::SceneObject& t = world.createObject(top, &model);
    eng::SceneObject& hips = world.createObject("Hips", &t);
    return hips.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.isTrigger = true});
  }
  Character& at(int no, Vec3 p) {
    Character& c = *Main::character(no);
    c.object().setPosition(p);
    // Facing +z unless the test turns the character afterwards.
    c.object().setRotation(eng::kIdentity);
    return c;
  }
};

TEST_F(Ball, TheTopObjectIsTheModelsTopmostNamedPartAndTheRootsControllerCountsAsTheModel) {
  Character& npc = *Main::character(0);
  eng::Collider& limb = bodyPart(npc, "f02_h_ragdoll");
  eng::Collider& rootCapsule = npc.object().addComponent<eng::CapsuleCollider>();
  EXPECT_EQ(topObject(limb)->name(), "f02_h_ragdoll");
  EXPECT_EQ(topObject(rootCapsule), topObject(limb));
  // The name alone is not enough: the same name outside a character must give null.
  eng::Collider& loose = world.createObject("f02_h_ragdoll").addComponent<eng::BoxCollider>();
  EXPECT_EQ(topObject(loose), nullptr) << "not part of a character";
}

TEST_F(Ball, ThePlayersTouchKicksOnceWithinTheCoolDown) {
  Character& p = at(Main::playerNo, Vec3(0.0f, 0.0f, 0.5f));
  // A quarter turn makes forward +x, so the kick goes along (1, 0.5, 0) and y divided by x is 0.5.
  p.object().setRotation(eng::euler(0.0f, 90.0f, 0.0f));
  eng::Collider& foot = bodyPart(p, "f02_h_tomoka");
  eng::Collision touch;
  touch.collider = &foot;
  b->onCollisionEnter(touch);
  const Vec3 kicked = body->velocity();
  // An impulse of 4 on a mass of 2 gives 2 m/s.
  EXPECT_NEAR(glm::length(kicked), 4.0f / 2.0f, 1e-3f);
  EXPECT_NEAR(kicked.y / kicked.x, 0.5f, 1e-3f) << "along forward + 0.5 up";
  // 20 frames are 0.33 s, within the 0.4 s; the 5 more below make 0.42 s, and the touch counts
  // again.
  frames(20);
  b->onCollisionEnter(touch);
  EXPECT_EQ(body->velocity(), kicked) << "a second touch within 0.4 s";
  frames(5);
  b->onCollisionEnter(touch);
  // The second kick adds to the first along the same line, about 4 m/s in all, well above the 3
  // m/s asked for.
  EXPECT_GT(glm::length(body->velocity()), glm::length(kicked) + 1.0f);
}

// Kicker 0 at the origin facing +z, the ball 1 m ahead of it.
TEST_F(Ball, TheReceiverIsTheNearestLiveCharacterThreeToTenMetresFromTheBallAndAheadOfTheKicker) {
  struct Case {
    const char* name;
    Vec3 one, two;
    bool twoDead;
    int expected;
  };
  // Distances are taken from the ball at z = 1, not from the kicker: z = 8 is 7 m, z = 6 is 5 m, z
  // = 4 is exactly 3 m and already too near, and z = 11 is exactly 10 m and too far. In the
  // sideways row 0.7 m ahead is accepted though its cosine is only about 0.12. The result -1
  // stands for nobody.
  for (const Case& k : {Case{"nearest wins", {0, 0, 8}, {0, 0, 6}, false, 2},
                       Case{"three metres or nearer is too near", {0, 0, 4}, {0, 0, 9}, false, 2},
                       Case{"ten metres or more is too far", {0, 0, 11}, {0, 0, 30}, false, -1},
                       Case{"behind the kicker", {0, 0, -5}, {0, 0, 20}, false, -1},
                       Case{"ahead counts in metres, not as a cosine", {6, 0, 0.7f}, {6, 0, 0.5f}, false, 1},
                       Case{"an equal distance keeps the earlier number", {-4, 0, 1}, {4, 0, 1}, false, 1},
                       Case{"the dead receive nothing", {0, 0, 8}, {0, 0, 6}, true, 1}}) {
    SCOPED_TRACE(k.name);
    Character& kicker = at(0, Vec3(0.0f));
    at(1, k.one);
    // Written in every row, so a death does not carry over to the next one.
    at(2, k.two).isDead = k.twoDead;
    EXPECT_EQ(ball::receiver(kicker, Vec3(0.0f, 0.0f, 1.0f)), k.expected);
  }
}

TEST_F(Ball, AnotherCharactersTouchPassesToTheReceiverOrStartsTheCoolDownAlone) {
  Character& kicker = at(0, Vec3(0.0f));
  eng::Collider& foot = bodyPart(kicker, "f02_h_ragdoll");
  // Number 1 is 39 m from the ball and number 2 is behind the kicker, so no receiver qualifies,
  // yet the cool-down must begin.
  at(1, Vec3(0.0f, 0.0f, 40.0f));
  at(2, Vec3(0.0f, 0.0f, -20.0f));
  b->onTriggerEnter(foot);
  EXPECT_FLOAT_EQ(b->timer, 0.4f);
  EXPECT_EQ(body->velocity(), Vec3(0.0f)) << "nobody to pass to";

  // Half a second lets the cool-down of 0.4 s run out, or the next touch would be ignored.
  frames(30);
  at(1, Vec3(4.0f, 0.0f, 7.0f));
  b->onTriggerEnter(foot);
  // From the ball at z = 1 to the receiver is (4, 0, 6), and the pass adds 0.5 upward before the
  // direction is normalized. An impulse of 5 on a mass of 2 gives 2.5 m/s.
  const Vec3 dir = glm::normalize(Vec3(4.0f, 0.5f, 6.0f));
  EXPECT_NEAR(glm::distance(body->velocity(), dir * (5.0f / 2.0f)), 0.0f, 1e-3f);

  frames(30);
  // Stopped first, so any pass by the player would show as a velocity. Number 1 is still in reach,
  // so it is not for want of a receiver that nothing happens.
  body->setVelocity(Vec3(0.0f));
  Character& p = at(Main::playerNo, Vec3(0.0f));
  eng::Collider& playerFoot = bodyPart(p, "f02_h_ragdoll");
  b->onTriggerEnter(playerFoot);
  EXPECT_FLOAT_EQ(b->timer, 0.4f);
  EXPECT_EQ(body->velocity(), Vec3(0.0f)) << "the player passes nothing";
}

}  // namespace
}  // namespace game::testing
