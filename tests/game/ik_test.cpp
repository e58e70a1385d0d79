// The animation pass of the characters on the real model resources: which bodies carry the IK
// component, the look-at window and its weights, seated, swimming and riding body offsets, the
// umbrella, cart and vehicle grips, hand-holding, aiming, the instant turns and the glance.
// The frame runs paused, so the per-frame update stops at its pause gate and only the binding
// retry and the animation pass touch the characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/physics/collider.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/ik_component.h"
#include "model_fixture.h"

namespace game::testing {
namespace {

using eng::AvatarIKGoal;
using eng::Vec3;

// Tolerance for positions and weights. Values the code sets or leaves alone outright are compared
// with EXPECT_EQ instead, so a tiny drift there still fails.
constexpr float kEps = 1e-4f;

void expectNear(Vec3 a, Vec3 b, const std::string& what = "") {
  EXPECT_NEAR(a.x, b.x, kEps) << what;
  EXPECT_NEAR(a.y, b.y, kEps) << what;
  EXPECT_NEAR(a.z, b.z, kEps) << what;
}

// Takes the five weights in the order overall, body, head, eyes, clamp. The vector is indexed
// without a size check, so a caller must pass exactly that many values.
void expectWeights(const eng::AnimatorLookAt& l, std::vector<float> w, const std::string& what = "") {
  EXPECT_NEAR(l.weight, w[0], kEps) << what;
  EXPECT_NEAR(l.bodyWeight, w[1], kEps) << what;
  EXPECT_NEAR(l.headWeight, w[2], kEps) << what;
  EXPECT_NEAR(l.eyesWeight, w[3], kEps) << what;
  EXPECT_NEAR(l.clampWeight, w[4], kEps) << what;
}

// Positive degrees turn the forward direction from +z toward +x: yaw(90) faces +x and yaw(180)
// faces -z. The expected positions below rely on this.
eng::Quat yaw(float degrees) { return eng::euler(Vec3(0.0f, degrees, 0.0f)); }

// Shared ground for the tests: they set fields on a character by hand, run one world step and read
// back the IK record its animator kept. A field under test has to be written before frame(), since
// the pass reads it during the step.
struct IkTest : ModelFixture {
  eng::LogCapture log;

  IkTest() {
    log.silence(true);
    Main::pause = true;
    main->loadComplete = true;
  }

  // Length of the last stepped frame. Ramp expectations read it after frame(), so they follow the
  // clock and assume no fixed rate.
  float dt() const { return world.time().deltaTime(); }
  void frame() { world.step(); }
  static const eng::AnimatorIKFrame& ik(const Character& c) { return c.anim->lastIK(); }

  // A school NPC (number 10 or more) on a standard or joint-rig body, bound by the frame.
  Character& npc(std::string_view resource = "Sorvane/f02_h", int type = 0, int sex = 0) {
    // The cast is filled up to at least ten before the new member is made, which is what gives it
    // a school number. Taking the larger of 10 and the current size lets the helper be called
    // again when the cast has already grown.
    fillTo(std::max(10, Main::castSize()));
    Character& c = make(resource, type, sex);
    // With no look target the look-at window stays out of tests that are about something else.
    c.lookTarget = -1;
    // The binding happens during this step, so c.anim can be checked only after it.
    frame();
    EXPECT_TRUE(c.anim) << resource;
    return c;
  }
  // A bare character with a head bone 1.5 m above its feet, to be looked at or held by the hand.
  Character& bare(Vec3 at) {
    fillTo(std::max(10, Main::castSize()));
    Character& t = make("", 0);
    t.lookTarget = -1;
    // With a hip bone the binding retry leaves the bare character alone.
    t.playerHipmaster = &world.createObject("Hips", &t.object());
    eng::SceneObject& head = world.createObject("Head", &t.object());
    // The look-at tests build on this height: the expected look point is 1.7 m above the feet, 0.2
    // m over this bone.
    head.setLocalPosition(Vec3(0.0f, 1.5f, 0.0f));
    t.object().setPosition(at);
    t.playerHead = &head;
    return t;
  }
  // The player (number 2) on its own model, whose body routes the pass to the character.
  Character& player(int sex = 0) {
    // Filling to two makes the next character number 2, the player's number.
    fillTo(2);
    Character& p = make(sex == 1 ? "Sorvane/m01_h_satosi" : "Sorvane/f02_h_tomoka", 0, sex);
    frame();
    // The animator links are set by hand from whatever animator the model carries, after the frame
    // has run, so the tests do not depend on the binding having reached the player.
    p.mecanim = &p.object().getComponentInChildren<eng::Animator>()->object();
    p.anim = p.mecanim->getComponent<eng::Animator>();
    p.lookTarget = -1;
    return p;
  }
};

// ---------------------------------------------------------------------------------------------
// Who carries the pass.

TEST_F(IkTest, BodyModelsCarryTheComponentWhereTheirAnimatorSitsAndTheSpecialRigDoesNot) {
  for (const char* r : {"Sorvane/f02_h_noRag", "Sorvane/m01_h_noRag", "Sorvane/ZomOyaji_noRag", "Sorvane/f02_h",
                        "Sorvane/m01_h", "Sorvane/ZomOyaji", "Sorvane/f02_h_tomoka", "Sorvane/f05_h_satomi",
                        "Sorvane/m01_h_satosi"}) {
    eng::SceneObject* o = world.resources().instantiate(r);
    ASSERT_TRUE(o) << r;
    eng::Animator* a = o->getComponentInChildren<eng::Animator>();
    ASSERT_TRUE(a) << r;
    EXPECT_TRUE(a->object().getComponent<IK>()) << r;
  }
  // These two models keep their animator on the root object itself, and the search through their
  // children must find no IK component.
  for (const char* r : {"Sorvane/sakura", "Sorvane/naoko"}) {
    eng::SceneObject* o = world.resources().instantiate(r);
    ASSERT_TRUE(o) << r;
    EXPECT_TRUE(o->getComponent<eng::Animator>()) << r;
    EXPECT_TRUE(o->getComponentsInChildren<IK>(true).empty()) << r;
  }
}

TEST_F(IkTest, ComponentFindsItsCharacterAndPublishesTheHandGoals) {
  Character& c = npc();
  IK* k = c.mecanim->getComponent<IK>();
  ASSERT_TRUE(k);
  EXPECT_EQ(k->c1.get(), &c);
  EXPECT_EQ(k->anim.get(), c.anim.get());
  ASSERT_TRUE(c.playerRightHand && c.playerLeftHand);
  // A value no hand bone could have, so the check after the frame proves that the pass wrote the
  // field.
  c.RightHandPos = Vec3(99.0f);
  frame();
  // The record must be stamped with the current frame; otherwise the goals read below could be
  // left over from an earlier one.
  EXPECT_EQ(ik(c).frame, world.time().frameCount());
  // No goal set: the published goals are the hand bones.
  expectNear(c.RightHandPos, c.playerRightHand->position());
  expectNear(c.LeftHandPos, c.playerLeftHand->position());
}

// The special rig's animator sits on the root: the character's own pass serves it.
TEST_F(IkTest, SpecialRigRunsTheCharactersOwnPass) {
  Character& c = npc("Sorvane/sakura", Character::SakuraType, 0);
  // Confirms the premise of the test: animator and character share one object.
  ASSERT_EQ(&c.anim->object(), &c.object());
  eng::SceneObject& umbrella = world.createObject("Umbrella");
  umbrella.setPosition(Vec3(0.3f, 1.8f, 0.4f));
  c.kasa = &umbrella;
  frame();
  const auto& g = ik(c).goal(AvatarIKGoal::LeftHand);
  EXPECT_EQ(g.positionWeight, 1.0f);
  // The hand grips below and behind the umbrella's origin: 1.8 - 0.72 = 1.08 m high, 0.4 - 0.2 =
  // 0.2 m ahead, with x unchanged.
  expectNear(g.position, Vec3(0.3f, 1.8f - 0.72f, 0.4f - 0.2f));
}

// ---------------------------------------------------------------------------------------------
// The look-at window, in both passes.

TEST_F(IkTest, LookWindowRampsInsideAndResetsOutside) {
  // "looks" means the weight ramps up and a look point is set; "keeps" means lookTarget survives
  // the frame. They are separate because a target outside the window stops the look long before it
  // is forgotten.
  struct Case {
    const char* name;
    Vec3 at;
    bool looks;
    bool keeps;
  };
  // The rows pin the edges: exactly 1 m and exactly 4 m are already outside, while exactly 10 m
  // still keeps the target. The raised target is about 2.8 m away in a straight line and less than
  // 2 m higher, so it counts as inside.
  const Case cases[] = {
      {"2 m ahead", {0, 0, 2}, true, true},        {"exactly 1 m", {0, 0, 1}, false, true},
      {"exactly 4 m", {0, 0, 4}, false, true},     {"2 m behind", {0, 0, -2}, false, true},
      {"10 m keeps", {0, 0, 10}, false, true},     {"10.1 m drops", {0, 0, 10.1f}, false, false},
      {"1.9 m above", {0, 1.9f, 2}, true, true},
  };
  Character& c = npc();
  for (const Case& k : cases) {
    Character& t = bare(k.at);
    c.LookAtTarget(t.no);
    // Starting from the middle separates the outcomes: a ramp gives 0.5 plus one frame, a reset
    // gives 0, and an untouched weight stays at 0.5.
    c.lookWeight = 0.5f;
    frame();
    const auto& l = ik(c).lookAt;
    if (k.looks) {
      // The weight grows by the frame time, so a full look takes one second from zero.
      EXPECT_NEAR(c.lookWeight, 0.5f + dt(), kEps) << k.name;
      expectWeights(l, {c.lookWeight, 0.2f, 0.5f, 0.6f, 1.0f}, k.name);
      expectNear(l.position, k.at + Vec3(0.0f, 1.7f, 0.0f), k.name);
    } else {
      EXPECT_EQ(c.lookWeight, 0.0f) << k.name;
      // Outside the window the overall weight is zero, yet the head and eye weights change too, to
      // 0.8 and 0.9 in place of 0.5 and 0.6.
      expectWeights(l, {0.0f, 0.2f, 0.8f, 0.9f, 1.0f}, k.name);
    }
    EXPECT_EQ(c.lookTarget, k.keeps ? t.no : -1) << k.name;
  }
}

// A height difference of exactly 2 m, up or down, is a third outcome beside ramp and reset: the
// weight stays at 0.5, the target is kept and no look point is set. At 1.9 m the window test still
// sees a normal look.
TEST_F(IkTest, TargetTwoMetresAboveOrBelowOrWithoutHeadLeavesTheWeightsAlone) {
  Character& c = npc();
  for (Vec3 at : {Vec3(0, 2, 2), Vec3(0, -2, 2)}) {
    Character& t = bare(at);
    c.LookAtTarget(t.no);
    c.lookWeight = 0.5f;
    frame();
    EXPECT_EQ(c.lookWeight, 0.5f);
    EXPECT_EQ(c.lookTarget, t.no);
    EXPECT_FALSE(ik(c).lookAt.positionSet);
  }
  Character& headless = bare(Vec3(0, 0, 2));
  // Takes away the head that bare() attached. The distance is inside the window, so the missing
  // bone alone stops the look.
  headless.playerHead.reset();
  c.LookAtTarget(headless.no);
  c.lookWeight = 0.5f;
  frame();
  EXPECT_EQ(c.lookWeight, 0.5f);
  EXPECT_FALSE(ik(c).lookAt.positionSet);
}

TEST_F(IkTest, FourCompletedLooksEndTheLookUntilANewTarget) {
  Character& c = npc();
  Character& t = bare(Vec3(0, 0, 2));
  c.LookAtTarget(t.no);
  c.lookCount = 3;
  // Half a frame short of full: the next step would reach 1 + dt/2, so the weight must be cut to 1
  // and the look counted as the fourth.
  c.lookWeight = 1.0f - dt() / 2.0f;
  frame();
  EXPECT_EQ(c.lookCount, 4);
  EXPECT_EQ(c.lookWeight, 1.0f);
  frame();
  // With the count at four the weight falls back to zero although the target is still in range and
  // still set. Calling LookAtTarget again clears the count, even for the same character, and the
  // ramp restarts.
  EXPECT_EQ(c.lookWeight, 0.0f);
  EXPECT_EQ(c.lookTarget, t.no);
  c.LookAtTarget(t.no);
  EXPECT_EQ(c.lookCount, 0);
  frame();
  EXPECT_GT(c.lookWeight, 0.0f);
}

TEST_F(IkTest, LookPointDropsForTargetsInWaterAndForLookersInThePool) {
  struct Case {
    const char* name;
    bool water, crouch, lookerInPool;
    float drop;
  };
  // The drop is taken from the usual 1.7 m: a target in water is looked at 1.1 m up, one crouching
  // there at 0.3 m. The looker's own 0.8 m adds to the target's 0.6 m, which makes 1.4 m in the
  // last row.
  const Case cases[] = {
      {"dry", false, false, false, 0.0f},
      {"target in water", true, false, false, 0.6f},
      {"target crouching in water", true, true, false, 1.4f},
      {"looker in the pool", false, false, true, 0.8f},
      {"both", true, false, true, 1.4f},
  };
  Character& c = npc();
  Character& t = bare(Vec3(0, 0, 2));
  for (const Case& k : cases) {
    // The same two characters serve the whole table, so every flag is written in every row,
    // including the false ones.
    t.inWater = k.water;
    t.isCrouch = k.crouch;
    c.inPool = k.lookerInPool;
    c.LookAtTarget(t.no);
    frame();
    expectNear(ik(c).lookAt.position, Vec3(0.0f, 1.7f - k.drop, 2.0f), k.name);
  }
}

// The player's own look target counts only while it walks by itself.
TEST_F(IkTest, PlayerIgnoresItsLookTargetUnlessAuto) {
  Character& p = player();
  Character& t = bare(Vec3(0, 0, 2));
  p.LookAtTarget(t.no);
  frame();
  // The target is 2 m ahead, where an NPC's weight would already have grown by one frame.
  EXPECT_EQ(p.lookWeight, 0.0f);
  EXPECT_FALSE(ik(p).lookAt.positionSet);
  Main::Auto = true;
  frame();
  EXPECT_GT(p.lookWeight, 0.0f);
  EXPECT_TRUE(ik(p).lookAt.positionSet);
}

TEST_F(IkTest, LookTargetInAnEmptiedSlotIsNoTarget) {
  Character& c = npc();
  Character& t = bare(Vec3(0, 0, 2));
  // The number is copied before the slot is emptied, so nothing has to be read through t
  // afterwards.
  const int gone = t.no;
  c.LookAtTarget(gone);
  Main::ch[gone].reset();
  Main::chcc[gone].reset();
  frame();
  EXPECT_EQ(c.lookTarget, -1);
  EXPECT_FALSE(ik(c).lookAt.positionSet);
  // A number past the end of the cast must be handled like an empty slot: the target is cleared
  // and no slot is read out of range.
  c.LookAtTarget(Main::castSize() + 5);
  frame();
  EXPECT_EQ(c.lookTarget, -1);
}

// ---------------------------------------------------------------------------------------------
// Body offsets.

TEST_F(IkTest, PlayerBodyOffsetsForSeatsWaterGroundAndRiding) {
  // A non-empty state also sets isGoal, which the seated rows need. "body" is the expected world
  // position, not an offset: the row standing at -1.2 expects -0.6, which is 0.6 m above its own
  // height.
  struct Case {
    const char* name;
    int sex;
    const char* state;
    bool autoWalk, water, crouch, jump;
    int straddle;
    float y;  // own height
    Vec3 body;
  };
  // The two seated rows differ: the player sits at 0.62 m and 0.155 m back when steered by hand,
  // but at 0.71 m and 0.165 m back under Auto. Crouching in water lowers the body from -0.8 to
  // -1.35.
  const Case cases[] = {
      {"seated male", 1, "SitDown", false, false, false, false, -1, 0.0f, {0, 0.62f, -0.155f}},
      {"seated male, Auto", 1, "SitDown2", true, false, false, false, -1, 0.0f, {0, 0.71f, -0.165f}},
      {"in water", 0, "", false, true, false, false, -1, 0.0f, {0, -0.8f, 0}},
      {"crouching in water", 0, "", false, true, true, false, -1, 0.0f, {0, -1.35f, 0}},
      {"below -1.2", 0, "", false, false, false, false, -1, -1.2f, {0, -0.6f, 0}},
      {"straddling", 0, "", false, false, false, false, 11, 0.0f, {0, 0.8f, 0}},
      {"jumping", 0, "", false, false, false, true, -1, 0.0f, {0, 0.9f, 0}},
  };
  eng::SceneObject& shadow = world.createObject("shadow");
  main->shadow = &shadow;
  Character& p = player();
  for (const Case& k : cases) {
    p.sex = k.sex;
    Main::Auto = k.autoWalk;
    p.isGoal = *k.state != '\0';
    // A fresh state info puts its other fields back to their defaults, so a row differs from the
    // one before by the name alone.
    p._stateInfo = eng::AnimatorStateInfo{};
    p._stateInfo.name = k.state;
    p.inWater = k.water;
    p.isCrouch = k.crouch;
    p.isJump = k.jump;
    p.isStraddle = k.straddle;
    p.object().setPosition(Vec3(0.0f, k.y, 0.0f));
    // Parked away from the player again for each row, so a row without water can show that the
    // pass left the shadow alone. In water it is expected at -1.8 m under the player.
    shadow.setPosition(Vec3(5.0f));
    frame();
    ASSERT_TRUE(ik(p).bodyPositionSet) << k.name;
    expectNear(ik(p).bodyPosition, k.body, k.name);
    expectNear(shadow.position(), k.water ? Vec3(0, -1.8f, 0) : Vec3(5.0f), k.name);
    // The seated Auto row also looks straight ahead, at a point 4 m in front at foot height,
    // though no look target is set.
    if (std::string_view(k.state) == "SitDown2") {
      expectWeights(ik(p).lookAt, {1, 0.4f, 0.3f, 0.3f, 1}, k.name);
      expectNear(ik(p).lookAt.position, Vec3(0, 0, 4), k.name);
    }
  }
  EXPECT_TRUE(log.contains("inWater down!"));
  // The message was captured even though the threshold stands above Debug, so the check does not
  // depend on a lowered log level.
  EXPECT_GT(eng::logThreshold(), eng::LogLevel::Debug);
}

TEST_F(IkTest, ComponentBodyOffsetsHaveNoPlayerVariantAndSwimOnlyInThePool) {
  // Only the record's sex counts, so a female body serves.
  Character& c = npc("Sorvane/f02_h", 0, 1);
  c.object().setPosition(Vec3(1.0f, 0.0f, 0.0f));
  // Turned away from +z on purpose: the 0.165 m seat offset must follow the body's facing, which
  // gives x = 1 - 0.165 = 0.835. An offset along world z would fail here.
  c.object().setRotation(yaw(90.0f));  // facing +x
  c.isGoal = true;
  c._stateInfo.name = "SitDown";
  frame();
  // The component uses 0.71 m and 0.165 m, the figures the player gets under Auto; the player's
  // hand-steered 0.62 m does not occur here.
  expectNear(ik(c).bodyPosition, Vec3(1.0f - 0.165f, 0.71f, 0.0f), "seated");
  // Jumping and water outside the pool belong to the character's own pass only.
  c.isGoal = false;
  c.inWater = true;
  c.isJump = true;
  frame();
  EXPECT_FALSE(ik(c).bodyPositionSet) << "water outside the pool";
  // isJump and inWater are still set, so the pool flag alone makes the difference between no
  // offset and -0.8 m.
  c.inPool = true;
  frame();
  expectNear(ik(c).bodyPosition, Vec3(1.0f, -0.8f, 0.0f), "pool");
  c.isCrouch = true;
  frame();
  expectNear(ik(c).bodyPosition, Vec3(1.0f, -1.35f, 0.0f), "pool, crouching");
}

// A disabled skinned mesh stops the pass before it writes anything: the planted hand position
// survives, and the jump, which would raise the body, leaves no offset. Enabling the renderer
// brings both back on the next frame.
TEST_F(IkTest, HiddenBodyGetsNothingFromTheCharactersPass) {
  Character& p = player();
  eng::SkinnedMeshRenderer* r = p.object().getComponentInChildren<eng::SkinnedMeshRenderer>();
  ASSERT_TRUE(r);
  p.skinRender = r;
  r->setEnabled(false);
  p.RightHandPos = Vec3(99.0f);
  p.isJump = true;
  frame();
  EXPECT_EQ(p.RightHandPos, Vec3(99.0f));
  EXPECT_FALSE(ik(p).bodyPositionSet);
  r->setEnabled(true);
  frame();
  EXPECT_NE(p.RightHandPos, Vec3(99.0f));
  EXPECT_TRUE(ik(p).bodyPositionSet);
}

// ---------------------------------------------------------------------------------------------
// Hands and vehicles.

TEST_F(IkTest, CartGripsTakeTheHandsAndKeepThePublishedGoals) {
  Character& p = player();
  eng::SceneObject& cart = world.createObject("cart");
  eng::SceneObject& rg = world.createObject("RightGrip");
  eng::SceneObject& lg = world.createObject("LeftGrip");
  rg.setPosition(Vec3(0.2f, 1.0f, 0.6f));
  rg.setRotation(yaw(30.0f));
  lg.setPosition(Vec3(-0.2f, 1.0f, 0.6f));
  // This frame runs without grips, so the hand position stored next comes from the free hand. The
  // cart must leave that value exactly as it is while the IK goals move to the grips.
  frame();
  const Vec3 published = p.RightHandPos;
  p.holdItem = &cart;
  p.BikeRightGrip = &rg;
  p.BikeLeftGrip = &lg;
  frame();
  const auto& r = ik(p).goal(AvatarIKGoal::RightHand);
  expectNear(r.position, rg.position());
  EXPECT_EQ(r.positionWeight, 1.0f);
  EXPECT_EQ(r.rotationWeight, 1.0f);
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(r.rotation, rg.rotation())), 1.0f, kEps);
  expectNear(ik(p).goal(AvatarIKGoal::LeftHand).position, lg.position());
  EXPECT_EQ(p.RightHandPos, published);
}

TEST_F(IkTest, VehicleGripsPedalsSeatAndLook) {
  Character& p = player();
  // Makes a named marker at a point. The world owns it; the character is only given the pointer.
  auto at = [&](const char* name, Vec3 pos) {
    eng::SceneObject& o = world.createObject(name);
    o.setPosition(pos);
    return &o;
  };
  p.isMobile = true;
  p.mobileNo = 0;
  p.BikeRightGrip = at("RG", {0.3f, 1.1f, 0.5f});
  p.BikeLeftGrip = at("LG", {-0.3f, 1.1f, 0.5f});
  p.BikeRightFoot = at("RF", {0.15f, 0.3f, 0.1f});
  p.BikeLeftFoot = at("LF", {-0.15f, 0.3f, 0.1f});
  p.gravity = at("G", {0.0f, 0.9f, 0.0f});
  p.BikeLookAt = at("L", {0.0f, 1.5f, 3.0f});
  frame();
  const auto& f = ik(p);
  expectNear(f.goal(AvatarIKGoal::RightHand).position, p.BikeRightGrip->position());
  expectNear(f.goal(AvatarIKGoal::LeftHand).position, p.BikeLeftGrip->position());
  expectNear(f.goal(AvatarIKGoal::RightFoot).position, p.BikeRightFoot->position());
  expectNear(f.goal(AvatarIKGoal::LeftFoot).position, p.BikeLeftFoot->position());
  EXPECT_EQ(f.goal(AvatarIKGoal::RightFoot).positionWeight, 1.0f);
  // The body goes to the p.gravity marker, and the look weights put everything on the body and
  // nothing on head or eyes.
  expectNear(f.bodyPosition, Vec3(0.0f, 0.9f, 0.0f));
  expectWeights(f.lookAt, {1, 1, 0, 0, 1});
  expectNear(f.lookAt.position, Vec3(0.0f, 1.5f, 3.0f));
  // The published goals are the grips, for whoever reads them.
  expectNear(p.RightHandPos, p.BikeRightGrip->position());
}

TEST_F(IkTest, HoldingHandsChoosesTheHandByFacingAndSide) {
  // "hand" is the player's hand that reaches out and "partnersLeft" tells which of the partner's
  // hands it takes. Side by side, the right hand meets the partner's left; face to face on the
  // same side, it meets the partner's right, because the partner is turned round.
  struct Case {
    const char* name;
    Vec3 partnerAt;
    float partnerYaw;
    AvatarIKGoal hand;
    bool partnersLeft;
  };
  const Case cases[] = {
      {"same way, on the right", {1, 0, 0}, 0.0f, AvatarIKGoal::RightHand, true},
      {"same way, on the left", {-1, 0, 0}, 0.0f, AvatarIKGoal::LeftHand, false},
      {"facing, on the right", {1, 0, 0.5f}, 180.0f, AvatarIKGoal::RightHand, false},
      {"facing, on the left", {-1, 0, 0.5f}, 180.0f, AvatarIKGoal::LeftHand, true},
  };
  Character& p = player();
  Character& q = bare(Vec3(1, 0, 0));
  // The two hands are set far apart, at x = 10 and x = 20, so the goal position shows at once
  // which one was taken.
  q.LeftHandPos = Vec3(10.0f, 1.0f, 0.0f);
  q.RightHandPos = Vec3(20.0f, 1.0f, 0.0f);
  p.isHandShake = true;
  p.lover = q.no;
  for (const Case& k : cases) {
    q.object().setPosition(k.partnerAt);
    q.object().setRotation(yaw(k.partnerYaw));
    frame();
    const auto& g = ik(p).goal(k.hand);
    EXPECT_EQ(g.positionWeight, 1.0f) << k.name;
    expectNear(g.position, k.partnersLeft ? q.LeftHandPos : q.RightHandPos, k.name);
  }
  // A partner gone from the cast holds no hand.
  Main::ch[q.no].reset();
  Main::chcc[q.no].reset();
  frame();
  // Both hands are checked, since the row before used the left and its weight must not linger.
  EXPECT_EQ(ik(p).goal(AvatarIKGoal::RightHand).positionWeight, 0.0f);
  EXPECT_EQ(ik(p).goal(AvatarIKGoal::LeftHand).positionWeight, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Aiming.

struct AimTest : IkTest {
  Character* p = nullptr;
  eng::SceneObject* camera = nullptr;
  eng::SceneObject* muzzle = nullptr;
  eng::Image* cross = nullptr;
  eng::Image* cross2 = nullptr;
  eng::LineRenderer* line = nullptr;
  eng::SceneObject* target = nullptr;

  // The starting scene allows aiming: the camera stands 3 m behind the player and looks the same
  // way, a pistol is held, and reload is 5, so there are shots for the line. Tests then take away
  // one condition at a time.
  AimTest() {
    p = &player();
    camera = &world.createObject("Main Camera");
    camera->setTag("MainCamera");
    camera->setPosition(Vec3(0.0f, 1.6f, -3.0f));
    p->mainCamera = &camera->addComponent<eng::Camera>();
    muzzle = &world.createObject("gunfire");
    muzzle->setPosition(Vec3(0.0f, 1.4f, 0.5f));
    p->gunfire = muzzle;
    cross = &world.createObject("crosshair").addComponent<eng::Image>();
    cross2 = &world.createObject("crosshair2").addComponent<eng::Image>();
    p->crosshair = cross;
    p->crosshair2 = cross2;
    line = &world.createObject("line").addComponent<eng::LineRenderer>();
    p->LR = line;
    target = &world.createObject("GunTarget");
    p->gunTarget = target;
    p->holdItem = &world.createObject("Pistol");
    p->reload = 5;
  }
  // A solid 1 m cube, so a ray along +z meets its near face half a metre before the centre: a box
  // at z = 6 is hit at 5.5.
  eng::SceneObject& box(const char* name, Vec3 at, const char* layer = "Default") {
    eng::SceneObject& o = world.createObject(name);
    o.setPosition(at);
    o.setLayer(eng::layerFromName(layer));
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(1.0f), Vec3(0.0f), false});
    return o;
  }
  Vec3 M() const { return muzzle->position(); }
};

TEST_F(AimTest, RayAlongTheCameraPlacesTargetCrosshairLineAndHead) {
  struct Case {
    const char* root;
    bool person;
  };
  for (const Case k : {Case{"npc", true}, Case{"Sakura", true}, Case{"Naoko", true}, Case{"Wall", false}}) {
    eng::SceneObject& root = world.createObject(k.root);
    eng::SceneObject& b = box("Torso", Vec3(0.0f, 1.4f, 6.0f));
    // The ray strikes "Torso" in every row; the name of the root above it decides whether it
    // counts as a person.
    b.setParent(&root);
    // Cleared in each row, so the frame itself has to set it on a hit.
    Main::isGunUse = false;
    frame();
    // The hit lies at the muzzle's height of 1.4 m and not at the camera's 1.6 m: the ray starts
    // at the muzzle and takes only its direction from the camera.
    expectNear(target->position(), Vec3(0.0f, 1.4f, 5.5f), k.root);
    EXPECT_TRUE(Main::isGunUse) << k.root;
    EXPECT_EQ(cross->enabled(), k.person) << k.root;
    EXPECT_EQ(cross2->enabled(), !k.person) << k.root;
    expectNear((k.person ? cross : cross2)->object().position(), p->mainCamera->worldToScreenPoint(target->position()),
               k.root);
    ASSERT_EQ(line->positionCount(), 2);
    expectNear(line->positions()[1], target->position(), k.root);
    expectWeights(ik(*p).lookAt, {1, 0.4f, 0.3f, 0.3f, 1}, k.root);
    expectNear(ik(*p).lookAt.position, target->position(), k.root);
    // The box goes with its root, and the extra frame lets the removal take effect before the next
    // row puts a new box in the same place.
    world.destroy(&root);
    frame();
  }
}

TEST_F(AimTest, MissFallsBackTwentyMetresAndNoShotsHideTheLine) {
  // Two conditions are covered together: nothing stands in the way, so the target goes to 20 m
  // from the muzzle, at z = 20.5, and there are no shots, so both ends of the line collapse to the
  // origin.
  p->reload = 0;
  Main::isGunUse = false;
  frame();
  expectNear(target->position(), M() + Vec3(0, 0, 20), "miss");
  EXPECT_FALSE(Main::isGunUse);
  EXPECT_FALSE(cross->enabled());
  EXPECT_TRUE(cross2->enabled());
  ASSERT_EQ(line->positionCount(), 2);
  expectNear(line->positions()[0], Vec3(0.0f));
  expectNear(line->positions()[1], Vec3(0.0f));
}

TEST_F(AimTest, FacingTheCameraTurnsTheCrosshairsOffAndPointsTheLineAlongTheMuzzle) {
  // The camera now looks along -z against the player's +z, which ends the aim. The muzzle is
  // turned separately to +x, so the line's end shows that it follows the muzzle and neither of the
  // others.
  camera->setRotation(yaw(180.0f));
  muzzle->setRotation(yaw(90.0f));
  // Switched on first, so the checks after the frame prove that the pass turns them off.
  cross->setEnabled(true);
  cross2->setEnabled(true);
  frame();
  EXPECT_FALSE(cross->enabled());
  EXPECT_FALSE(cross2->enabled());
  ASSERT_EQ(line->positionCount(), 2);
  expectNear(line->positions()[1], M() + Vec3(20, 0, 0));
  EXPECT_FALSE(ik(*p).lookAt.positionSet);
  // Without shots the line keeps what it showed.
  line->setPositions({Vec3(1.0f), Vec3(2.0f)});
  // In this facing the empty gun leaves the line's points untouched, whereas while aiming it sets
  // both to zero.
  p->reload = 0;
  frame();
  expectNear(line->positions()[1], Vec3(2.0f));
  // With the camera behind the character again the aim is back.
  camera->setRotation(eng::Quat(1, 0, 0, 0));
  frame();
  EXPECT_TRUE(ik(*p).lookAt.positionSet);
}

TEST_F(AimTest, OnlyTheRocketLauncherRayHitsEveryLayer) {
  // The pistol's ray passes through this box and ends at its 20 m fallback; the rocket launcher's
  // stops on the near face at 5.5.
  box("Water", Vec3(0.0f, 1.4f, 6.0f), "Water");
  frame();
  expectNear(target->position(), M() + Vec3(0, 0, 20), "pistol");
  p->holdItem = &world.createObject("RPG");
  p->isItemHave = 119;
  frame();
  expectNear(target->position(), Vec3(0.0f, 1.4f, 5.5f), "rocket launcher");
}

TEST_F(AimTest, HelicopterAimsAlongTheMuzzleFortyMetres) {
  p->holdItem.reset();
  p->isMobile = true;
  p->mobileNo = 4;
  camera->setRotation(yaw(180.0f));  // the helicopter ignores the camera's direction
  frame();
  // Twice the reach of a gun on foot: the muzzle's z of 0.5 plus 40 gives 40.5. No look point is
  // set, so the body does not turn to the target.
  expectNear(target->position(), M() + Vec3(0, 0, 40), "helicopter");
  expectNear(line->positions()[1], target->position(), "helicopter line");
  EXPECT_FALSE(ik(*p).lookAt.positionSet);
  EXPECT_TRUE(cross2->enabled());
  // The trial build aims the helicopter like a gun on foot.
  Main::iOS = true;
  // With Main::iOS set and this play count the fallback is 20 m again, and the camera has to face
  // forward once more for the aim to work.
  main->env1.playCount = 3;
  camera->setRotation(eng::Quat(1, 0, 0, 0));
  frame();
  expectNear(target->position(), M() + Vec3(0, 0, 20), "trial");
}

// The line renderer starts without points, so a count of zero shows that the aim never ran. One
// condition blocks it at a time, and the last frame, with all of them lifted, proves that the
// scene itself was fit for aiming.
TEST_F(AimTest, NoAimWhileCrouchingJumpingOrForOthers) {
  p->isCrouch = true;
  frame();
  EXPECT_EQ(line->positionCount(), 0);
  p->isCrouch = false;
  p->isJump = true;
  frame();
  EXPECT_EQ(line->positionCount(), 0);
  p->isJump = false;
  p->type = 51;
  frame();
  EXPECT_EQ(line->positionCount(), 0);
  p->type = 0;
  frame();
  EXPECT_EQ(line->positionCount(), 2);
}

// ---------------------------------------------------------------------------------------------
// Instant turns and the glance.

TEST_F(IkTest, InstantTurnsAreYawOnlyAndRespectTheSeat) {
  Character& c = npc();
  // Placed 2 m higher than the one who turns: the expected forward stays level, so the height is
  // dropped from the direction.
  Character& t = bare(Vec3(3.0f, 2.0f, 0.0f));
  c.LookAtNow(t.no);
  expectNear(c.object().forward(), Vec3(1, 0, 0), "toward a character");
  c.LookAtNow(Vec3(0.0f, 5.0f, -2.0f));
  expectNear(c.object().forward(), Vec3(0, 0, -1), "toward a point");
  // The cast selects the overload for objects. A null object leaves the heading as it was.
  c.LookAtNow(static_cast<const eng::SceneObject*>(nullptr));
  expectNear(c.object().forward(), Vec3(0, 0, -1), "missing object");
  // The seat is read from the animator's own flag. It blocks LookAtNow, while LookAtNow2 turns the
  // character regardless.
  c.anim->setBool("SitDown", true);
  c.LookAtNow(&t.object());
  expectNear(c.object().forward(), Vec3(0, 0, -1), "seated");
  c.LookAtNow2(Vec3(-4.0f, 0.0f, 0.0f));
  expectNear(c.object().forward(), Vec3(-1, 0, 0), "LookAtNow2 while seated");
  // LookAtMe turns the other one, guarded against a removed character.
  c.anim->setBool("SitDown", false);
  t.LookAtMe(c.no);
  expectNear(c.object().forward(), glm::normalize(Vec3(3, 0, 0)), "LookAtMe");
  Main::ch[c.no].reset();
  Main::chcc[c.no].reset();
  t.LookAtMe(c.no);
  // There is nothing to compare: the emptied slot and the number past the end pass if the calls
  // simply return.
  t.LookAtMe(Main::castSize() + 3);
}

TEST_F(IkTest, GlanceNudgesTheMoodAndPicksNewTargetsBelowEightMetres) {
  Character& c = bare(Vec3(0.0f));
  eng::TextMesh& balloon = world.createObject("balloon").addComponent<eng::TextMesh>();
  c.fukidasi = &balloon;
  c.state = Character::st::gotoSchool;
  frame();
  // With nobody near, the mood sinks by 0.01 per second; with somebody near it rises at the same
  // rate.
  c.lookableNearestNo = -1;
  c.emotion = 0.0f;
  c.LookNearestCharacter();
  // One frame's change is tiny, about 0.00017 at sixty frames a second, so kEps would be too
  // coarse to judge it.
  EXPECT_NEAR(c.emotion, -0.01f * dt(), 1e-7f);

  Character& far = bare(Vec3(0, 0, 9));
  c.lookableNearestNo = far.no;
  c.emotion = 0.0f;
  c.LookNearestCharacter();
  // The neighbour lifts the mood even at 9 m, where it is too far off to be looked at or greeted.
  EXPECT_NEAR(c.emotion, 0.01f * dt(), 1e-7f);
  EXPECT_EQ(c.lookTarget, -1) << "9 m is too far to look";
  EXPECT_TRUE(balloon.text().empty());

  Character& near = bare(Vec3(0, 0, 5));
  c.lookableNearestNo = near.no;
  // Leftovers of an earlier look; taking a new target must clear both the count and the weight.
  c.lookCount = 3;
  c.lookWeight = 0.7f;
  c.LookNearestCharacter();
  EXPECT_EQ(c.lookTarget, near.no);
  EXPECT_EQ(c.lookCount, 0);
  EXPECT_EQ(c.lookWeight, 0.0f);
  EXPECT_EQ(balloon.text(), "おはー");
  // The same target again greets no more.
  balloon.setText("");
  c.LookNearestCharacter();
  EXPECT_TRUE(balloon.text().empty());
}

TEST_F(IkTest, GlanceAdmirationOnlyForAMaleStudentNearTheFemalePlayerInCostumeFour) {
  fillTo(2);
  Character& p = make("", 0, 0);
  p.cosNo = 4;
  struct Case {
    const char* name;
    int sex, state, cosNo;
    float d;
    bool admires;
  };
  // The first row meets every condition, and the others break one each. The distance limit is
  // strict: 9 m admires, exactly 10 m does not.
  const Case cases[] = {
      {"male student", 1, 0, 4, 9.0f, true},       {"female student", 0, 0, 4, 9.0f, false},
      {"other costume", 1, 0, 3, 9.0f, false},     {"10 m away", 1, 0, 4, 10.0f, false},
      {"fleeing", 1, Character::st::escape, 4, 9.0f, false},
      {"already following", 1, Character::st::FollowMe, 4, 9.0f, false},
  };
  for (const Case& k : cases) {
    Character& c = bare(Vec3(0, 0, k.d));
    c.sex = k.sex;
    c.state = k.state;
    p.cosNo = k.cosNo;
    c.lookableNearestNo = 2;
    // Counted before the call because the last row already starts in FollowMe: the state alone
    // could not tell a fresh decision from an old one, but a new goal request can.
    const int before = calls.count(Call::newGoal, c.no);
    c.LookNearestCharacter();
    EXPECT_EQ(c.state == Character::st::FollowMe && calls.count(Call::newGoal, c.no) > before, k.admires) << k.name;
    if (k.admires) {
      EXPECT_EQ(c.goalNo, 2) << k.name;
      // The dispatcher plans the walk toward the followed character's object.
      EXPECT_EQ(c.goal.get(), &p.object()) << k.name;
    }
  }
}

}  // namespace
}  // namespace game::testing
