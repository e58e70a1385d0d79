/*
 * Drives an Animator through whole frames of a small world and checks which state it is in, how
 * its transitions, layers and bone poses move, and what the IK pass sees. Controllers come from
 * fixture files or from JSON text registered with the world's Animation service, and registration
 * has to come before an animator asks for the name. A typical test sets parameters, steps the
 * world, then reads the state, since parameters take effect during a step while play acts at once.
 * The fixture structs build on each other, from bare animator to layered rig to IK rig, and share
 * one world and one captured log per test.
 */
#include "engine/animation/animator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"

namespace {

using eng::Animator;
using eng::AvatarIKGoal;
using eng::HumanBodyBones;
using eng::SceneObject;
using eng::Vec3;

// Points the world at the fixture folder, so that a controller name such as "sit" is read from a
// test file and not from the game's own assets.
eng::WorldDef fixtureWorld() {
  eng::WorldDef def;
  def.assetRoot = SCHOOL_FIXTURE_DIR;
  return def;
}

// Three states chained by one trigger, an any-state escape and float and int gates: enough to
// show the order transitions are tried in and what a trigger does once used.
constexpr const char* kChain = R"({
  "parameters": [
    {"name": "Go", "type": "trigger"},
    {"name": "Panic", "type": "trigger"},
    {"name": "Stop", "type": "bool"},
    {"name": "AnimSpeed", "type": "float", "default": 1}
  ],
  "states": [
    {"name": "A", "length": 1.0, "loop": true},
    {"name": "B", "length": 1.0, "loop": true, "speed": 2.0, "speedParameter": "AnimSpeed"},
    {"name": "C", "length": 0.5},
    {"name": "Flee", "length": 1.0, "loop": true}
  ],
  "transitions": [
    {"from": "A", "to": "B", "conditions": [{"parameter": "Go"}]},
    {"from": "B", "to": "C", "conditions": [{"parameter": "Go"}]},
    {"from": "A", "to": "C", "conditions": [{"parameter": "Panic"}]},
    {"anyState": true, "to": "Flee", "conditions": [{"parameter": "Panic"}]},
    {"from": "B", "to": "A", "conditions": [{"parameter": "Stop", "mode": "true"}], "exitTime": 0.5, "duration": 0.1}
  ]
})";

// GoogleTest builds a new instance for each test, so frame counts, registered controllers and log
// lines start afresh. The member order matters: `animation` is a reference obtained from `world`,
// which must therefore be declared first.
struct AnimatorTest : ::testing::Test {
  eng::World world{fixtureWorld()};
  eng::Animation& animation = world.service<eng::Animation>();
  eng::LogCapture log;

  // Puts an Animator on a new root object and gives it the named controller. Text controllers such
  // as "chain" must already be registered, because an unknown name throws. The reference stays
  // usable while the fixture's world keeps the object.
  Animator& makeAnimator(const std::string& controller, const std::string& name = "npc") {
    auto& a = world.createObject(name).addComponent<Animator>();
    a.setController(animation.controller(controller));
    return a;
  }
  // Steps until `done` holds, at most `limit` frames; answers the frames taken (limit + 1: never).
  int stepUntil(const std::function<bool()>& done, int limit = 1000) {
    // Counting starts at 1 and `done` is asked only after a step, so a condition that already
    // holds still costs one frame and the answer is never 0.
    for (int i = 1; i <= limit; ++i) {
      world.step();
      if (done()) return i;
    }
    // With the default limit this is 1001, far outside the frame counts expected below, so a
    // condition that never comes fails the caller's check and does not hang the test.
    return limit + 1;
  }
};

// Follows one sitting from idle and back, counting frames at each change, so a wrong blend length,
// exit time or transition name shows up as a separate failure.
TEST_F(AnimatorTest, SitDownPlaysOutThenStandsUpThroughTheNamedTransition) {
  Animator& a = makeAnimator("sit");
  world.step();
  a.setBool("SitDown", true);
  const int toSit = stepUntil([&] { return a.currentState().isName("SitDown"); });
  // At 60 frames a second 0.1 s is 6 frames; the bound leaves two more for starting and ending the
  // blend.
  EXPECT_LE(toSit, 8);          // 0.1 s of blend
  a.setBool("SitDown", false);  // the sitting clip plays out regardless: its exit time is 1

  const int toLeave = stepUntil([&] { return a.isInTransition(); });
  // 2 s of clip at 60 frames a second, counted from the start of the blend into it.
  EXPECT_NEAR(toSit + toLeave, 121, 2);
  EXPECT_TRUE(a.currentTransition().isName("SitDown -> idle"));
  // While a blend runs the state being left is still the current one, and the target is only the
  // next state until the blend ends.
  EXPECT_TRUE(a.currentState().isName("SitDown"));
  EXPECT_GE(a.currentState().normalizedTime, 1.0f);
  EXPECT_TRUE(a.nextState().isName("idle"));

  const int toIdle = stepUntil([&] { return a.currentState().isName("idle"); });
  EXPECT_NEAR(toIdle, 15, 1);  // 0.25 s
  EXPECT_FALSE(a.isInTransition());
  EXPECT_FALSE(a.currentTransition().isName("SitDown -> idle"));
  // Outside a transition there is no next state, which is answered as a state with an empty name.
  EXPECT_TRUE(a.nextState().name.empty());
  // The target ran during the blend and keeps that time.
  EXPECT_NEAR(a.currentState().normalizedTime, 0.25f / 2.0f, 0.02f);
}

// A -> B and B -> C both wait on "Go". If the trigger outlived the first transition, the remaining
// frames of the run would carry the animator on to C.
TEST_F(AnimatorTest, ATriggerFiresOneTransitionOnly) {
  animation.addController("chain", kChain);
  Animator& a = makeAnimator("chain");
  a.setTrigger("Go");
  world.run(10);
  EXPECT_TRUE(a.currentState().isName("B"));  // not on to C, which waits on the same trigger
  // getBool also reads triggers, and here it shows that the transition cleared this one.
  EXPECT_FALSE(a.getBool("Go"));

  a.setTrigger("Go");
  // The transitions of this chain on "Go" have no duration, so a single step is enough to be in
  // the target state.
  world.step();
  EXPECT_TRUE(a.currentState().isName("C"));
}

TEST_F(AnimatorTest, ATriggerWaitsUntilATransitionTakesItAndResetDropsIt) {
  animation.addController("chain", kChain);
  Animator& a = makeAnimator("chain");
  a.play("C");
  a.setTrigger("Go");  // nothing leaves C on Go
  world.run(5);
  EXPECT_TRUE(a.getBool("Go"));
  // play changes the state but leaves parameters alone, so the "Go" set while in C is still
  // pending and takes A -> B on the next step.
  a.play("A");
  world.step();
  EXPECT_TRUE(a.currentState().isName("B"));

  a.play("A");
  a.setTrigger("Go");
  // The reset comes before any step, so no transition has had a chance to take the trigger.
  a.resetTrigger("Go");
  world.run(3);
  EXPECT_TRUE(a.currentState().isName("A"));
}

// kChain lists A -> C ahead of the any-state transition, so ending in Flee cannot be the result of
// the order in the file.
TEST_F(AnimatorTest, AnyStateTransitionsAreTriedBeforeTheStatesOwn) {
  animation.addController("chain", kChain);
  Animator& a = makeAnimator("chain");
  a.setTrigger("Panic");  // both A -> C and Any State -> Flee wait on it
  world.step();
  EXPECT_TRUE(a.currentState().isName("Flee"));
}

TEST_F(AnimatorTest, LoopingExitTimeIsReachedOncePerLoopNotAsSoonAsTheConditionHolds) {
  animation.addController("chain", kChain);
  Animator& a = makeAnimator("chain");
  // AnimSpeed keeps its default of 1, so normalised time grows by 2/60 a frame: 21 frames give
  // 0.7, and the step after the bool is set gives about 0.73.
  a.play("B");    // 1 s clip at speed 2: two loops a second, exit at half of each loop
  world.run(21);  // 0.35 s: 0.7 of the first loop, past the exit time
  a.setBool("Stop", true);
  world.step();
  EXPECT_FALSE(a.isInTransition()) << "fired at " << a.currentState().normalizedTime;
  const int frames = stepUntil([&] { return a.isInTransition(); });
  // The exit time of 0.5 means the halfway point of any loop. The first one, at 0.5, went by
  // before "Stop" was set, so the next chance is 1.5 in the second loop.
  EXPECT_GE(a.currentState().normalizedTime, 1.5f);
  EXPECT_NEAR(frames, 24, 2);  // from 0.73 to 1.5 at 2 per second
  EXPECT_TRUE(a.currentTransition().isName("B -> A"));
}

// Normalised time is counted in clip lengths and not wrapped at each loop: its whole part is the
// number of finished loops and its fraction the place within the current one.
TEST_F(AnimatorTest, NormalisedTimeCountsLoopsAndScalesWithEverySpeed) {
  animation.addController("chain", kChain);
  Animator& a = makeAnimator("chain");
  world.run(150);  // 2.5 s in A: halfway through the third loop
  EXPECT_NEAR(a.currentState().normalizedTime, 2.5f, 0.02f);

  a.play("B");
  a.setFloat("AnimSpeed", 0.5f);
  a.setSpeed(3.0f);
  world.run(60);  // 1 s x animator 3 x state 2 x parameter 0.5
  EXPECT_NEAR(a.currentState().normalizedTime, 3.0f, 0.03f);
  // The reported state speed is the state's 2 times the parameter's 0.5. The animator's own factor
  // of 3 moves the time but is not part of this figure.
  EXPECT_FLOAT_EQ(a.currentState().speed, 1.0f);

  // At speed 0 the world goes on stepping while the state's time stands still. The pose tests
  // below rely on this to look at one exact moment.
  a.setSpeed(0.0f);
  const float held = a.currentState().normalizedTime;
  world.run(10);
  EXPECT_FLOAT_EQ(a.currentState().normalizedTime, held);
}

// The time is not clamped at 1 for a clip that has ended: one second in a clip of 0.5 s reads as
// 2.
TEST_F(AnimatorTest, ANonLoopingStateWithoutExitKeepsCountingPastItsEnd) {
  animation.addController("chain", kChain);
  Animator& a = makeAnimator("chain");
  a.play("C");  // 0.5 s, nothing leaves it
  world.run(60);
  EXPECT_TRUE(a.currentState().isName("C"));
  EXPECT_NEAR(a.currentState().normalizedTime, 2.0f, 0.05f);
}

// One condition to try: a parameter of `type` set to `value`, compared by `mode` with `threshold`.
// The numbers are floats for int parameters too, and the value is cast when it is set.
struct GateCase {
  const char* type;
  const char* mode;
  float threshold;
  float value;
  bool fires;
};

// The cases sit on the threshold itself as well as beside it, since that is where strict and
// non-strict comparisons part: 0.1 is neither greater nor less than 0.1.
TEST_F(AnimatorTest, NumberConditionsCompareStrictly) {
  const GateCase cases[] = {
      {"float", "greater", 0.1f, 0.1f, false}, {"float", "greater", 0.1f, 0.2f, true},
      {"float", "less", 0.1f, 0.1f, false},    {"float", "less", 0.1f, -1.0f, true},
      {"int", "equals", 2, 2, true},           {"int", "equals", 2, 3, false},
      {"int", "notEqual", 2, 2, false},        {"int", "notEqual", 2, 0, true},
      {"int", "greater", 2, 3, true},          {"int", "less", 2, 2, false},
  };
  int n = 0;
  for (const GateCase& c : cases) {
    // Each case has its own controller name and its own object, so all of them can live in one
    // world without sharing a definition or a parameter value.
    const std::string name = "gate" + std::to_string(n++);
    // std::to_string writes 0.1f as 0.100000, which converts back to the same float, so the
    // boundary cases really do meet their threshold.
    animation.addController(name, std::string(R"({"parameters": [{"name": "x", "type": ")") + c.type +
                                      R"("}], "states": [{"name": "a", "length": 1, "loop": true},
                                      {"name": "b", "length": 1, "loop": true}],
                                      "transitions": [{"from": "a", "to": "b", "conditions":
                                      [{"parameter": "x", "mode": ")" +
                                      c.mode + R"(", "threshold": )" + std::to_string(c.threshold) + "}]}]}");
    Animator& a = makeAnimator(name, name);
    if (std::string(c.type) == "float")
      a.setFloat("x", c.value);
    else
      a.setInteger("x", static_cast<int>(c.value));
    // The generated transition has no duration, so one step decides the case: the animator is in
    // "b" or has stayed in "a".
    world.step();
    EXPECT_EQ(a.currentState().isName("b"), c.fires)
        << c.type << " " << c.mode << " " << c.threshold << " with " << c.value;
  }
}

TEST_F(AnimatorTest, CrossFadeBlendsUnnamedAndPlayCutsIn) {
  Animator& a = makeAnimator("sit");
  world.step();
  a.crossFade("SitDown", 0.5f);
  world.step();
  EXPECT_TRUE(a.isInTransition());
  // A blend asked for by crossFade belongs to no transition of the controller, so its name is
  // empty, unlike "SitDown -> idle" above.
  EXPECT_TRUE(a.currentTransition().name.empty());
  EXPECT_TRUE(a.currentState().isName("idle"));
  EXPECT_TRUE(a.nextState().isName("SitDown"));

  // play ends a running blend at once, without waiting for a step.
  a.play("idle");
  EXPECT_FALSE(a.isInTransition());
  // A cross-fade of zero length behaves like play: the state has changed before the next step and
  // starts from time 0.
  a.crossFade("SitDown", 0.0f);
  EXPECT_TRUE(a.currentState().isName("SitDown"));
  EXPECT_FLOAT_EQ(a.currentState().normalizedTime, 0.0f);
}

// Wrong names and types must leave the animator as it was, answer with false, 0 or an empty state,
// and leave a message that says which object was misused.
TEST_F(AnimatorTest, MisuseIsLoggedOnceWithThePathAndAnsweredSafely) {
  auto& parent = world.createObject("Sakura");
  auto& model = world.createObject("f02_h_noRag", &parent);
  auto& a = model.addComponent<Animator>();
  a.setController(animation.controller("sit"));

  a.setBool("Sleeep", true);
  a.setBool("Sleeep", true);
  EXPECT_FALSE(a.getBool("Sleeep"));
  // The value is refused, not converted, so reading the float as an int gives 0 and not 3.
  a.setInteger("speed", 3);  // a float
  EXPECT_EQ(a.getInteger("speed"), 0);
  a.play("Seiza");
  int unknown = 0;
  // Two writes and one read use the unknown name, yet one line is expected: a message that is
  // repeated each frame would flood the log.
  for (const std::string& line : log.lines()) unknown += line.find("'Sleeep'") != std::string::npos;
  EXPECT_EQ(unknown, 1);
  EXPECT_TRUE(log.contains("/Sakura/f02_h_noRag"));
  EXPECT_TRUE(log.contains("is of type float, not int"));
  EXPECT_TRUE(log.contains("no state 'Seiza'"));
  // No step has run in this test, so the default state is already answered once the controller is
  // set, and the failed play did not change it.
  EXPECT_TRUE(a.currentState().isName("idle"));

  auto& bare = world.createObject("bare").addComponent<Animator>();
  bare.setTrigger("Go");
  EXPECT_TRUE(log.contains("no controller"));
  EXPECT_TRUE(bare.currentState().name.empty());
}

// Ids find parameters by a hash of the name; "costarring" and "liquid" share theirs, so only the
// name check keeps them apart.
constexpr const char* kEveryType = R"({
  "parameters": [
    {"name": "speed", "type": "float", "default": 0.5},
    {"name": "FlyMove", "type": "int"},
    {"name": "SitDown", "type": "bool"},
    {"name": "Go", "type": "trigger"},
    {"name": "costarring", "type": "float"},
    {"name": "liquid", "type": "float"}
  ],
  "states": [{"name": "idle", "length": 1.0, "loop": true}]
})";

TEST_F(AnimatorTest, AParameterSetByIdReadsAsSetByNameAndTheOtherWayRound) {
  // The rest of the test only means something while these two names collide. If the hash function
  // changes, this stops the build, and another colliding pair has to be found for kEveryType.
  static_assert(eng::AnimatorParameterId::hashOf("costarring") == eng::AnimatorParameterId::hashOf("liquid"));
  animation.addController("every", kEveryType);
  Animator& byName = makeAnimator("every", "byName");
  Animator& byId = makeAnimator("every", "byId");
  constexpr eng::AnimatorParameterId speed{"speed"}, flyMove{"FlyMove"}, sitDown{"SitDown"}, go{"Go"},
      costarring{"costarring"}, liquid{"liquid"};
  EXPECT_EQ(byId.getFloat(speed), 0.5f);

  // The same values go in by name on one animator and by id on the other. The loop then reads both
  // animators both ways, which covers all four pairings of writing and reading.
  byName.setFloat("speed", 2.5f);
  byName.setInteger("FlyMove", 3);
  byName.setBool("SitDown", true);
  byName.setTrigger("Go");
  // Only "liquid" is written. "costarring" is declared before it with the same hash, so a lookup
  // by hash alone could hand back the wrong one of the two.
  byName.setFloat("liquid", 7.0f);
  byId.setFloat(speed, 2.5f);
  byId.setInteger(flyMove, 3);
  byId.setBool(sitDown, true);
  byId.setTrigger(go);
  byId.setFloat(liquid, 7.0f);
  for (const Animator* a : {&byName, &byId}) {
    SCOPED_TRACE(a->object().name());
    EXPECT_EQ(a->getFloat(speed), 2.5f);
    EXPECT_EQ(a->getFloat("speed"), 2.5f);
    EXPECT_EQ(a->getInteger(flyMove), 3);
    EXPECT_EQ(a->getInteger("FlyMove"), 3);
    EXPECT_TRUE(a->getBool(sitDown));
    EXPECT_TRUE(a->getBool("SitDown"));
    EXPECT_TRUE(a->getBool(go)) << "getBool reads a trigger";
    EXPECT_EQ(a->getFloat(liquid), 7.0f);
    EXPECT_EQ(a->getFloat(costarring), 0.0f) << "the same hash, another parameter";
    EXPECT_EQ(a->getFloat("costarring"), 0.0f);
  }
  byId.resetTrigger(go);
  EXPECT_FALSE(byId.getBool("Go"));

  // Misuse by id is told and answered as by name.
  constexpr eng::AnimatorParameterId sleeep{"Sleeep"};
  byId.setBool(sleeep, true);
  EXPECT_FALSE(byId.getBool(sleeep));
  EXPECT_TRUE(log.contains("has no parameter 'Sleeep'"));
  byId.setInteger(speed, 4);
  EXPECT_EQ(byId.getInteger(speed), 0);
  // The refused integer write has not disturbed the float stored earlier.
  EXPECT_EQ(byId.getFloat(speed), 2.5f);
  EXPECT_TRUE(log.contains("is of type float, not int"));
}

// The callback count and the state's time are compared before and after switching off, so an
// animator that stops advancing but still runs its IK pass would be caught.
TEST_F(AnimatorTest, ASwitchedOffAnimatorHoldsItsStateAndGetsNoIK) {
  struct Counter : eng::Behaviour {
    int calls = 0;
    void onAnimatorIK(int) override { ++calls; }
  };
  Animator& a = makeAnimator("sit");
  auto& counter = a.object().addComponent<Counter>();
  world.run(2);
  // One call for each step taken so far. It is asserted because the later check, that the count
  // stays at 2, would prove nothing if the callback had never run.
  ASSERT_EQ(counter.calls, 2);
  a.setEnabled(false);
  const float held = a.currentState().normalizedTime;
  world.run(5);
  EXPECT_EQ(counter.calls, 2);
  EXPECT_FLOAT_EQ(a.currentState().normalizedTime, held);
}

// ---------------------------------------------------------------------------------------------
// Layers and bone keys

// A base layer that walks and kicks, and an arm layer (index 2, past an empty one) that swings;
// both wait on the trigger "Both". The kick keys the standard "RightFoot" and the swing a plain
// child "Blade", with a rotation.
constexpr const char* kLayered = R"({
  "parameters": [
    {"name": "Kick", "type": "trigger"}, {"name": "Swing", "type": "trigger"}, {"name": "Both", "type": "trigger"}
  ],
  "states": [
    {"name": "idle", "length": 1.0, "loop": true},
    {"name": "Kick", "length": 1.0, "bones": [{"bone": "RightFoot", "keys": [
      {"time": 0}, {"time": 0.5, "position": [0, 1, 0.6]}, {"time": 1}]}]},
    {"name": "Taken", "length": 1.0, "loop": true}
  ],
  "transitions": [
    {"anyState": true, "to": "Kick", "conditions": [{"parameter": "Kick"}]},
    {"from": "Kick", "to": "idle", "exitTime": 1.0},
    {"from": "idle", "to": "Taken", "conditions": [{"parameter": "Both"}]}
  ],
  "layers": [
    {"name": "Spare", "states": [{"name": "Empty", "length": 1.0, "loop": true}]},
    {"name": "Arms", "defaultState": "Empty", "states": [
      {"name": "Empty", "length": 1.0, "loop": true},
      {"name": "Swing", "length": 1.0, "bones": [{"bone": "Blade", "keys": [
        {"time": 0.5, "position": [1, 0, 0], "rotation": [0, 90, 0]}, {"time": 0.9, "position": [-1, 0, 0]}]}]},
      {"name": "Taken", "length": 1.0, "loop": true}
    ], "transitions": [
      {"anyState": true, "to": "Swing", "conditions": [{"parameter": "Swing"}], "duration": 0.5},
      {"from": "Swing", "to": "Empty", "exitTime": 1.0},
      {"from": "Empty", "to": "Taken", "conditions": [{"parameter": "Both"}]}
    ]}
  ]
})";

// A model with a foot mapped under another name and a blade found by its plain name. The objects
// are made by member initialisers, which run in this order after the base has built the world, so
// parents must come before their children and `model` before `a`.
struct LayeredAnimatorTest : AnimatorTest {
  SceneObject& model = world.createObject("model");
  SceneObject& leg = world.createObject("Leg", &model);
  SceneObject& foot = world.createObject("Foot_R", &leg);
  SceneObject& blade = world.createObject("Blade", &model);
  Animator& a = model.addComponent<Animator>();
  const Vec3 footRest{0.0f, -0.4f, 0.0f};
  const Vec3 bladeRest{0.0f, 1.2f, 0.3f};

  LayeredAnimatorTest() {
    // The text has to be registered before controller("layered") asks for it below.
    animation.addController("layered", kLayered);
    // The kick keys the standard bone "RightFoot" while this rig calls the object "Foot_R";
    // without the mapping the keys would not reach `foot`.
    a.setBoneName(HumanBodyBones::RightFoot, "Foot_R");
    a.setController(animation.controller("layered"));
    // These positions are neither zero nor equal to any key, so a bone put back at rest can be
    // told from one left in a keyed pose or reset to the origin.
    foot.setLocalPosition(footRest);
    blade.setLocalPosition(bladeRest);
    world.step();
  }
};

// Compares within a thousandth on each axis, since poses come out of float time and interpolation.
void expectNear(Vec3 got, Vec3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
  EXPECT_NEAR(got.z, want.z, 1e-3f);
}

TEST_F(LayeredAnimatorTest, LayersRunTheirOwnStatesOnSharedParameters) {
  // The base states count as layer 0, so "Spare" is layer 1 and "Arms" is layer 2.
  ASSERT_EQ(a.layerCount(), 3);
  // A trigger both layers wait on goes to the lower one.
  a.setTrigger("Both");
  world.step();
  EXPECT_TRUE(a.currentState(0).isName("Taken"));
  // Both layers have a state "Taken" behind the same trigger. Layer 0 used it up in this step, so
  // nothing was left for the arm layer.
  EXPECT_TRUE(a.currentState(2).isName("Empty"));

  a.setTrigger("Swing");
  world.step();
  EXPECT_TRUE(a.currentState(0).isName("Taken"));
  // This transition lasts 0.5 s, so after one step "Swing" is still the next state and not the
  // current one.
  EXPECT_TRUE(a.nextState(2).isName("Swing"));
  EXPECT_TRUE(a.currentTransition(2).isName("Any State -> Swing"));
  EXPECT_FALSE(a.isInTransition(0));
  EXPECT_FALSE(a.getBool("Swing")) << "the arm layer took the trigger";

  // play finds the layer that has the state and cuts in there.
  a.play("Swing", 0.5f);
  EXPECT_FALSE(a.isInTransition(2));
  EXPECT_FLOAT_EQ(a.currentState(2).normalizedTime, 0.5f);
  EXPECT_TRUE(a.currentState(0).isName("Taken"));

  // A name several layers have is played on the layer asked for.
  a.play("Empty", 2, 0.0f);
  EXPECT_TRUE(a.currentState(2).isName("Empty"));
  // "Kick" exists on the base layer, but with a layer given the search does not go on to the
  // others: nothing moves and the miss is logged.
  a.play("Kick", 2, 0.0f);
  EXPECT_TRUE(a.currentState(2).isName("Empty"));
  EXPECT_TRUE(log.contains("layer 2 of controller 'layered' has no state 'Kick'"));

  // A layer past the last answers empty, logged once.
  EXPECT_TRUE(a.currentState(3).name.empty());
  EXPECT_TRUE(a.currentState(3).name.empty());
  EXPECT_FALSE(a.isInTransition(-1));
  int warnings = 0;
  // Layer 3 was asked for twice and is reported once; the question about layer -1 is not part of
  // this count.
  for (const std::string& line : log.lines()) warnings += line.find("has no layer 3") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(LayeredAnimatorTest, BoneKeysPoseTheMappedBoneLinearlyAndPutItBack) {
  a.setTrigger("Kick");
  world.step();  // enters "Kick" at 0 (no blend)
  ASSERT_TRUE(a.currentState().isName("Kick"));
  struct Case {
    float time;
    Vec3 want;
  } cases[] = {
      {0.0f, footRest}, {0.25f, {0.0f, 0.3f, 0.3f}}, {0.5f, {0.0f, 1.0f, 0.6f}}, {0.75f, {0.0f, 0.3f, 0.3f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    a.play("Kick", c.time);
    // With the speed at 0 the step applies the pose for exactly the time given to play, without
    // moving on by a frame.
    a.setSpeed(0.0f);
    world.step();
    expectNear(foot.localPosition(), c.want);
  }
  EXPECT_EQ(a.getBoneTransform(HumanBodyBones::RightFoot), &foot);

  // Once the kick has played out the foot is back where the rig had it.
  a.setSpeed(1.0f);
  // The last case left the kick at 0.75, so about 15 frames finish it and its exit time leads to
  // idle; the rest of the 90 are margin.
  world.run(90);
  EXPECT_TRUE(a.currentState().isName("idle"));
  expectNear(foot.localPosition(), footRest);

  // Switched off mid-kick (a ragdoll takes over), the rig gets its own pose back.
  a.play("Kick", 0.5f);
  world.step();
  // Makes sure that the foot really is away from rest, at about z 0.58 one frame past the key, as
  // otherwise the check after switching off would pass without anything being restored.
  ASSERT_GT(foot.localPosition().z, 0.5f);
  a.setEnabled(false);
  world.step();
  expectNear(foot.localPosition(), footRest);
}

TEST_F(LayeredAnimatorTest, AKeyedChildBlendsInDuringTheTransitionAndHoldsItsEndKeys) {
  // Keys 0.5 and 0.9: before the first and after the last the bone holds them; between, linear.
  a.play("Swing", 0.1f);
  // The speed stays 0 for all three moments tried here, until it is set back to 1 below.
  a.setSpeed(0.0f);
  world.step();
  expectNear(blade.localPosition(), {1.0f, 0.0f, 0.0f});
  EXPECT_NEAR(eng::eulerAngles(blade.localRotation()).y, 90.0f, 0.1f);
  // 0.7 is midway between the keys at 0.5 and 0.9, so x goes from 1 to -1 through 0.
  a.play("Swing", 0.7f);
  world.step();
  expectNear(blade.localPosition(), {0.0f, 0.0f, 0.0f});
  a.play("Swing", 0.95f);
  world.step();
  expectNear(blade.localPosition(), {-1.0f, 0.0f, 0.0f});
  // The last key gives a position but no rotation, so the rotation falls back to rest and does not
  // keep the 90 degrees of the key before it.
  EXPECT_NEAR(eng::eulerAngles(blade.localRotation()).y, 0.0f, 0.1f) << "the rest rotation";

  // Played out, the swing leaves the blade where it was before.
  a.setSpeed(1.0f);
  // From 0.95 the swing has 0.05 s left, about 3 frames, and its exit has no blend, so 10 frames
  // are enough to be in "Empty", which keys no bones.
  world.run(10);
  ASSERT_TRUE(a.currentState(2).isName("Empty"));
  expectNear(blade.localPosition(), bladeRest);

  // Into the swing over 0.5 s: halfway through the blend the pose is half the rest, half the key.
  a.setTrigger("Swing");
  world.step();  // the transition starts
  // 15 of the blend's 30 frames. The swing's own time is then only about 0.25, before its first
  // key at 0.5, so its side of the blend holds still at (1, 0, 0).
  world.run(15);
  ASSERT_TRUE(a.isInTransition(2));
  // The expected pose is computed from the weight the animator reports and not from 0.5, because
  // being one frame off changes the weight by about 0.03, far more than expectNear allows.
  const float w = a.currentTransition(2).normalizedTime;
  EXPECT_NEAR(w, 0.5f, 0.05f);
  expectNear(blade.localPosition(), eng::lerp(bladeRest, Vec3(1.0f, 0.0f, 0.0f), w));
}

// ---------------------------------------------------------------------------------------------
// IK pass

struct LookAndReach : eng::Behaviour {
  // Must be set before the first step, as the callback uses it without a null check; the fixture
  // does so right after adding the component.
  Animator* animator = nullptr;
  Vec3 target{0.0f, 1.5f, 5.0f};
  // When false the callback still records what it sees but sets no goals, which is how the tests
  // look at a pass without any.
  bool reach = true;
  // The seen values are copied during the callback, so a test can compare them after the step with
  // the animator's final state. The starting values differ from what a real pass records.
  float seenTime = -1.0f;
  uint64_t seenFrame = 0;
  Vec3 seenHandGoal{0.0f};
  Vec3 seenBody{0.0f};

  void onAnimatorIK(int layer) override {
    EXPECT_EQ(layer, 0);
    seenTime = animator->currentState().normalizedTime;
    seenFrame = world().time().frameCount();
    // Read before any goal is set, so it shows the body position the pass starts with.
    seenBody = animator->bodyPosition();
    if (!reach) return;
    animator->setIKPosition(AvatarIKGoal::RightHand, {0.5f, 1.0f, 0.3f});
    // Above the valid range of 0 to 1, so that the stored weight shows whether it was clamped.
    animator->setIKPositionWeight(AvatarIKGoal::RightHand, 2.0f);
    seenHandGoal = animator->getIKPosition(AvatarIKGoal::RightHand);
    animator->setLookAtWeight(1.0f, 0.4f, 0.3f, 0.3f, 1.0f);
    animator->setLookAtPosition(target);
  }
};

// A student with hips, head and right hand under their standard names, so no bone mapping is
// needed. The pointers refer to objects and components held by the world; the fixture owns none of
// them.
struct AnimatorIKTest : AnimatorTest {
  SceneObject* body = nullptr;
  SceneObject* head = nullptr;
  SceneObject* hand = nullptr;
  Animator* animator = nullptr;
  LookAndReach* ik = nullptr;

  void SetUp() override {
    body = &world.createObject("student");
    auto& hips = world.createObject("Hips", body);
    // Child positions are local: with the hips at height 0.9 the head ends up at 1.6 and the right
    // hand at (0.3, 1, 0) in the world.
    hips.setLocalPosition({0, 0.9f, 0});
    head = &world.createObject("Head", &hips);
    head->setLocalPosition({0, 0.7f, 0});
    hand = &world.createObject("RightHand", &hips);
    hand->setLocalPosition({0.3f, 0.1f, 0});
    animator = &body->addComponent<Animator>();
    animator->setController(animation.controller("sit"));
    ik = &body->addComponent<LookAndReach>();
    ik->animator = animator;
    // One IK pass has already run when a test body begins, so lastIK holds a frame from the start.
    world.step();
  }
};

TEST_F(AnimatorIKTest, CallbackSeesThisFramesAdvanceAndItsOwnGoals) {
  world.step();
  EXPECT_EQ(ik->seenFrame, world.time().frameCount());
  // The time seen in the callback equals the time after the step, so the state is advanced before
  // the IK pass and not after it.
  EXPECT_FLOAT_EQ(ik->seenTime, animator->currentState().normalizedTime);
  EXPECT_EQ(ik->seenHandGoal, Vec3(0.5f, 1.0f, 0.3f));
  EXPECT_EQ(ik->seenBody, Vec3(0, 0.9f, 0));  // the hips, as nobody moved the body

  const eng::AnimatorIKFrame& last = animator->lastIK();
  EXPECT_EQ(last.frame, world.time().frameCount());
  EXPECT_TRUE(last.goal(AvatarIKGoal::RightHand).positionSet);
  EXPECT_FLOAT_EQ(last.goal(AvatarIKGoal::RightHand).positionWeight, 1.0f);  // clamped
  // Goals that the callback left alone are reported as not set, so a leftover value cannot pass
  // for a request.
  EXPECT_FALSE(last.goal(AvatarIKGoal::LeftHand).positionSet);
  EXPECT_FLOAT_EQ(last.lookAt.bodyWeight, 0.4f);
  EXPECT_EQ(last.lookAt.position, ik->target);
}

TEST_F(AnimatorIKTest, GoalsLastOnePassAndUnsetGoalsReadTheBones) {
  world.step();
  // The pass before this one did set the goals; the next has none, so any goal still marked as set
  // would have leaked from one frame into the next.
  ik->reach = false;
  world.step();
  const eng::AnimatorIKFrame& last = animator->lastIK();
  EXPECT_FALSE(last.goal(AvatarIKGoal::RightHand).positionSet);
  EXPECT_FALSE(last.lookAt.positionSet);
  EXPECT_EQ(animator->getIKPosition(AvatarIKGoal::RightHand), hand->position());
  // This rig has no left foot, so the answer falls back to the position of the animator's own
  // object.
  EXPECT_EQ(animator->getIKPosition(AvatarIKGoal::LeftFoot), body->position());  // no such bone
}

TEST_F(AnimatorIKTest, HeadTurnsTowardTheLookAtByItsWeightAndComesBack) {
  // Set before the step because the callback reads it during the pass. The head faces +z with no
  // rotation, so a point along +x from it asks for a quarter turn.
  ik->target = head->position() + Vec3(10.0f, 0.0f, 0.0f);  // straight to the right
  world.step();
  // Head weight 0.3 of the whole 90 degree turn.
  EXPECT_NEAR(eng::angle(head->rotation(), eng::kIdentity), 0.3f * 90.0f, 6.0f);
  ik->reach = false;
  world.step();
  // A pass without a look-at gives the head its own rotation back, so the turns of successive
  // frames do not add up.
  EXPECT_NEAR(eng::angle(head->rotation(), eng::kIdentity), 0.0f, 0.01f);
}

TEST_F(AnimatorIKTest, IKCallsOutsideThePassAreIgnored) {
  world.step();
  animator->setIKPosition(AvatarIKGoal::RightHand, {9, 9, 9});
  // The goal from the pass is unchanged: the late call is dropped, neither altering the finished
  // frame nor being kept for the next one.
  EXPECT_EQ(animator->lastIK().goal(AvatarIKGoal::RightHand).position, Vec3(0.5f, 1.0f, 0.3f));
  EXPECT_TRUE(log.contains("outside the IK pass"));
}

TEST_F(AnimatorIKTest, BonesAreFoundByMappedNameAndNotInAModelOnItsWayOut) {
  EXPECT_EQ(animator->getBoneTransform(HumanBodyBones::Head), head);
  // No object in the rig is called "Neck", and a missing bone is answered with null.
  EXPECT_EQ(animator->getBoneTransform(HumanBodyBones::Neck), nullptr);
  auto& neck = world.createObject("J_Neck", head);
  animator->setBoneName(HumanBodyBones::Neck, "J_Neck");
  EXPECT_EQ(animator->getBoneTransform(HumanBodyBones::Neck), &neck);

  // A model swap: the old hips go at the end of the frame, the new ones answer at once.
  auto& newHips = world.createObject("Hips", body);
  auto& newHead = world.createObject("Head", &newHips);
  // Destroys the old hips with everything below them. Until the frame ends two objects called
  // "Head" hang under the student, and the lookup has to pick the one that is staying.
  world.destroy(head->parent());
  EXPECT_EQ(animator->getBoneTransform(HumanBodyBones::Head), &newHead);

  // A bone found once is not taken on trust after a rename or a move out of the model.
  newHead.setName("Skull");
  EXPECT_EQ(animator->getBoneTransform(HumanBodyBones::Head), nullptr);
  newHead.setName("Head");
  EXPECT_EQ(animator->getBoneTransform(HumanBodyBones::Head), &newHead);
  // Still alive and still called "Head", but no longer below the animator's object, so it does not
  // count as a bone of this model.
  newHead.setParent(nullptr);
  EXPECT_EQ(animator->getBoneTransform(HumanBodyBones::Head), nullptr);
  newHead.setParent(&newHips);
  EXPECT_EQ(animator->getBoneTransform(HumanBodyBones::Head), &newHead);
  // Only the hips are named here, yet the head below them goes as well, so the lookup must notice
  // a parent that is on its way out.
  world.destroy(&newHips);
  EXPECT_EQ(animator->getBoneTransform(HumanBodyBones::Head), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Controller files and the scene factory

TEST_F(AnimatorTest, ControllersAreParsedOncePerWorldAndShared) {
  Animator& a = makeAnimator("sit", "a");
  Animator& b = makeAnimator("sit", "b");
  // Both animators point to the same parsed definition, while parameter values belong to each
  // animator, as the bool set on only one of them shows.
  EXPECT_EQ(a.controller(), b.controller());
  a.setBool("SitDown", true);
  EXPECT_FALSE(b.getBool("SitDown"));
}

TEST_F(AnimatorTest, BadControllersNameTheFileAndTheFault) {
  struct Bad {
    const char* json;
    // A piece of the message, not all of it, that has to name the offending key, state or layer.
    const char* fault;
  };
  const Bad cases[] = {
      {R"({"states": []})", "at least one state"},
      {R"({"states": [{"name": "a"}]})", "needs 'length'"},
      {R"({"states": [{"name": "a", "length": 0}]})", "above 0"},
      {R"({"states": [{"name": "a", "length": 1}, {"name": "a", "length": 1}]})", "state 'a': is defined twice"},
      {R"({"states": [{"name": "a", "length": 1, "lenght": 2}]})", "unknown key 'lenght'"},
      {R"({"defaultState": "b", "states": [{"name": "a", "length": 1}]})", "defaultState 'b'"},
      {R"({"parameters": [{"name": "x", "type": "double"}], "states": [{"name": "a", "length": 1}]})", "type 'double'"},
      {R"({"parameters": [{"name": "x", "type": "bool"}], "states": [{"name": "a", "length": 1, "speedParameter": "x"}]})",
       "must be a float"},
      {R"({"states": [{"name": "a", "length": 1}], "transitions": [{"from": "a", "to": "b", "exitTime": 1}]})",
       "'to' 'b' is not a state"},
      {R"({"states": [{"name": "a", "length": 1}], "transitions": [{"from": "a", "to": "a"}]})",
       "needs a condition or an 'exitTime'"},
      {R"({"states": [{"name": "a", "length": 1}], "transitions": [{"to": "a", "exitTime": 1}]})", "either 'from'"},
      {R"({"states": [{"name": "a", "length": 1}], "transitions": [{"from": "a", "to": "a",
          "conditions": [{"parameter": "nope", "mode": "true"}]}]})",
       "parameter 'nope' is not defined"},
      {R"({"parameters": [{"name": "x", "type": "bool"}], "states": [{"name": "a", "length": 1}],
          "transitions": [{"from": "a", "to": "a", "conditions": [{"parameter": "x", "mode": "greater", "threshold": 1}]}]})",
       "does not suit a bool"},
      {R"({"parameters": [{"name": "x", "type": "float"}], "states": [{"name": "a", "length": 1}],
          "transitions": [{"from": "a", "to": "a", "conditions": [{"parameter": "x", "mode": "greater"}]}]})",
       "needs 'threshold'"},
      {R"({"states": [{"name": "a", "length": 1}], )", "JSON syntax error"},
      {R"({"states": [{"name": "a", "length": 1}], "layers": [{"name": "L", "states": [{"name": "b", "length": 1}],
          "transitions": [{"from": "b", "to": "a", "exitTime": 1}]}]})",
       "layer 'L': transition 0: 'to' 'a' is not a state"},
      {R"({"states": [{"name": "a", "length": 1}], "layers": [{"name": "L", "states": [{"name": "a", "length": 1}]},
          {"name": "L", "states": [{"name": "a", "length": 1}]}]})",
       "layer 'L': is defined twice"},
      {R"({"states": [{"name": "a", "length": 1}], "layers": [{"name": "L", "states": []}]})",
       "layer 'L': needs at least one state"},
      {R"({"states": [{"name": "a", "length": 1, "bones": [{"bone": "Foot", "keys": []}]}]})",
       "bone 'Foot': needs a non-empty array 'keys'"},
      {R"({"states": [{"name": "a", "length": 1, "bones": [{"bone": "Foot", "keys": [{"time": 1.5}]}]}]})",
       "key 0: 'time' must be from 0 to 1"},
      {R"({"states": [{"name": "a", "length": 1, "bones": [{"bone": "Foot", "keys": [{"time": 0.5}, {"time": 0.5}]}]}]})",
       "key 1: 'time' must be later"},
      {R"({"states": [{"name": "a", "length": 1, "bones": [{"bone": "Foot", "keys": [{"time": 0, "position": [0, 1]}]}]}]})",
       "'position' must be an array of 3 numbers"},
      {R"({"states": [{"name": "a", "length": 1, "bones": [{"bone": "Foot", "keys": [{"time": 0}]},
          {"bone": "Foot", "keys": [{"time": 1}]}]}]})",
       "bone 'Foot': is keyed twice"},
      {R"({"states": [{"name": "a", "length": 1, "bones": [{"bone": "Foot", "keys": [{"time": 0, "scale": [1, 1, 1]}]}]}]})",
       "unknown key 'scale'"},
  };
  for (const Bad& c : cases) {
    try {
      // Text is parsed and checked as it is registered, so the exception comes from here and not
      // from a later controller() call.
      animation.addController("bad", c.json);
      // Reached only when a faulty text was accepted. ADD_FAILURE does not leave the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const eng::SceneLoadError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("animator controller 'bad'"), std::string::npos) << what;
      EXPECT_NE(what.find(c.fault), std::string::npos) << what;
    }
  }
}

TEST_F(AnimatorTest, SceneFactoryReportsTheObjectAndTheControllerFile) {
  // Makes the "Animator" component type known to the scene loader; it has to happen before the
  // first resource that uses it is instantiated.
  eng::registerAnimationComponents();
  world.resources().add("Student", R"({"name": "Student", "children": [{"name": "Model",
    "components": [{"type": "Animator", "controller": "sit", "speed": 0.5,
                    "bones": [{"bone": "Head", "name": "J_Head"}]}],
    "children": [{"name": "J_Head"}]}]})");
  SceneObject* s = world.resources().instantiate("Student");
  ASSERT_NE(s, nullptr);
  auto* a = s->find("Model")->getComponent<Animator>();
  ASSERT_NE(a, nullptr);
  // Same pointer as the service answers, so a controller named in a scene goes through the same
  // shared store as one set from code.
  EXPECT_EQ(a->controller(), animation.controller("sit").get());
  EXPECT_FLOAT_EQ(a->speed(), 0.5f);
  EXPECT_EQ(a->getBoneTransform(HumanBodyBones::Head), s->find("Model/J_Head"));

  // Only the exception is caught here, to turn it into a clear failure: a broken component in a
  // scene is expected to end up in the log, with the controller's file and its fault.
  try {
    world.resources().add("Broken",
                          R"({"name": "Broken", "components": [{"type": "Animator", "controller": "unknown_state"}]})");
    world.resources().instantiate("Broken");
  } catch (const eng::SceneLoadError& e) {
    ADD_FAILURE() << "instantiate reports, it does not throw: " << e.what();
  }
  EXPECT_TRUE(log.contains("unknown_state.json")) << (log.lines().empty() ? "" : log.lines().back());
  EXPECT_TRUE(log.contains("'to' 'Sitdown' is not a state"));
  // Asked for directly, a controller that cannot be found throws. A name with a path in it is
  // refused with the same exception.
  EXPECT_THROW(animation.controller("missing"), eng::SceneLoadError);
  EXPECT_THROW(animation.controller("../anim/sit"), eng::SceneLoadError);
}

// Loads the game's own "character" controller, so a mistake in that file shows up here even when
// the fixture controllers are fine. It builds its own world because the asset root differs.
TEST(AnimatorAssets, TheCharacterControllerLoadsAndSitsDown) {
  eng::WorldDef def;
  def.assetRoot = std::string(SCHOOL_FIXTURE_DIR) + "/../../assets";
  eng::World world(def);
  auto& a = world.createObject("npc").addComponent<Animator>();
  a.setController(world.service<eng::Animation>().controller("character"));
  world.step();
  a.setBool("SitDown", true);
  world.run(30);
  EXPECT_TRUE(a.currentState().isName("SitDown"));
  a.setBool("SitDown", false);
  world.step();
  EXPECT_TRUE(a.currentTransition().isName("SitDown -> idle"));
  // Set while the blend back to idle has only just started; the trigger must survive until a
  // transition can take it.
  a.setTrigger("Greet");
  world.run(60);
  EXPECT_TRUE(a.currentState().isName("Greet"));
  // Nothing is asked of the animator in these 2.5 s, so the greeting has to find its own way back
  // to idle.
  world.run(150);
  EXPECT_TRUE(a.currentState().isName("idle"));
}

}  // namespace
