// The developer behaviours on a model: the bone search, the ragdoll switch, Sorvane::test's walk,
// buttons and probe, its faces and blink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/resources.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "game/testscenes/developer_behaviours.h"
#include "test_scene_fixture.h"

namespace game::testing {
namespace {

using testscenes::NameRule;

// A small rig: every bone kinematic with trigger colliders; "LeftForeArm" has no body, "LeftLeg"
// sits in an inactive pocket, the other limbs are missing.
constexpr const char* kRig = R"({"name": "Rig", "components": [{"type": "Rigidbody", "isKinematic": true}],
  "children": [
    {"name": "Hips", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "isTrigger": true}],
     "children": [
       {"name": "Spine", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "isTrigger": true}],
        "children": [
          {"name": "RightArmBand"},
          {"name": "RightArm"},
          {"name": "Head", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "isTrigger": true}]},
          {"name": "LeftArm", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "CapsuleCollider", "isTrigger": true}]},
          {"name": "LeftForeArm", "components": [{"type": "CapsuleCollider", "isTrigger": true}]}
        ]},
       {"name": "Pocket", "active": false, "children": [
          {"name": "LeftLeg", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "CapsuleCollider", "isTrigger": true}]},
          {"name": "eye_Left"}
       ]}
     ]}
  ]})";

// The base constructor has already made the world when this one runs. The rig text is registered
// as a resource and then instantiated, so each test gets its own copy. The explicit setName fixes
// the root of the paths the bone search compares, such as "/Rig/Hips/Spine/RightArm".
struct RigFixture : TestSceneFixture {
  eng::SceneObject* rig = nullptr;
  RigFixture() {
    world.resources().add("test/Rig", kRig);
    rig = world.resources().instantiate("test/Rig", eng::Vec3(0.0f), eng::kIdentity);
    rig->setName("Rig");
  }
  // Looks the bone up in whatever rig points to at the time, so a test that swaps rig gets the new
  // copy's bodies. The bone must exist and carry a Rigidbody, since neither lookup is checked:
  // "LeftForeArm" must not be asked for here.
  eng::Rigidbody& body(const std::string& bone) { return *rig->findDeep(bone)->getComponent<eng::Rigidbody>(); }
};

// The order of the children in kRig matters. RightArmBand stands before RightArm, so Contains
// stops at the band while Equals passes it by and reaches the arm.
TEST_F(RigFixture, TheBoneSearchFollowsEachRule) {
  struct Case {
    const char* name;
    NameRule rule;
    // Whether the search may enter inactive objects. The eye_Left rows rest on it, as that bone
    // hangs under the inactive Pocket.
    bool inactive;
    const char* found;  // null: none
  };
  const Case cases[] = {
      {"RightArm", NameRule::Contains, true, "/Rig/Hips/Spine/RightArmBand"},
      {"RightArm", NameRule::Equals, true, "/Rig/Hips/Spine/RightArm"},
      {"eye_Left", NameRule::Contains, true, "/Rig/Hips/Pocket/eye_Left"},
      {"eye_Left", NameRule::Equals, false, nullptr},
      {"Ri", NameRule::Contains, false, "/Rig"},  // the object itself comes first
      {"Nose", NameRule::Contains, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.inactive ? " with inactive" : ""));
    eng::SceneObject* hit = testscenes::findBone(*rig, c.name, c.rule, c.inactive);
    if (!c.found) {
      EXPECT_EQ(hit, nullptr);
    } else {
      // ASSERT and not EXPECT, because the next line dereferences hit.
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->path(), c.found);
    }
  }
}

// The log gathers text over the whole test, so the two silent searches must run before the one
// that reports. Once test2 has written its line, the check that nothing was logged could no longer
// pass.
TEST_F(RigFixture, OnlyThePoseModelReportsAMissingBone) {
  auto& model = rig->addComponent<testscenes::Sorvane::test>();
  auto& poses = rig->addComponent<testscenes::Sorvane::test2>();
  auto& crowd = rig->addComponent<testscenes::test3>();
  EXPECT_EQ(model.FindDeep(*rig, "Nose"), nullptr);
  EXPECT_EQ(crowd.FindDeep(*rig, "Nose"), nullptr);
  EXPECT_FALSE(log.contains("FindDeep fail"));
  EXPECT_EQ(poses.FindDeep(*rig, "Nose"), nullptr);
  EXPECT_TRUE(log.contains("FindDeep fail :Nose"));
}

TEST_F(RigFixture, TheRagdollSwitchFollowsEachBehavioursRow) {
  struct Case {
    // Chooses the branch below that adds the behaviour and calls its switch.
    const char* behaviour;
    // True where the switch writes ragDrag to the bodies. Where it is false the drag is expected
    // to stay 0.
    bool dragSet;
    // True where the switch also reaches bones under the inactive Pocket, which LeftLeg shows.
    bool pocketSearched;
  };
  for (const Case& c : {Case{"Sorvane::test", false, true}, Case{"Sorvane::test2", true, false},
                        Case{"test3", true, false}}) {
    SCOPED_TRACE(c.behaviour);
    // A fresh rig for each row, as the switch changes bodies and colliders and a used rig would
    // pass without the next behaviour doing anything. The old one is set inactive, and rig is
    // pointed at the new one so that body() follows.
    eng::SceneObject* r = world.resources().instantiate("test/Rig", eng::Vec3(0.0f), eng::kIdentity);
    r->setName("Rig");
    rig->setActive(false);
    rig = r;
    // A std::string makes the comparisons below compare text; two const char pointers would
    // compare addresses.
    const std::string kind = c.behaviour;
    if (kind == "Sorvane::test") {
      rig->addComponent<testscenes::Sorvane::test>().restoreRagDoll(false, false);
    } else if (kind == "Sorvane::test2") {
      auto& b = rig->addComponent<testscenes::Sorvane::test2>();
      b.ragDrag = 2.5f;
      b.restoreRagDoll(false, false);
    } else {
      // test3 sits on an object of its own and takes the rig as an argument, unlike the other two,
      // which work on the object that holds them.
      auto& b = world.createObject("Crowd").addComponent<testscenes::test3>();
      b.ragDrag = 2.5f;
      b.restoreRagDoll(*rig, false, false);
    }
    EXPECT_FALSE(rig->getComponent<eng::Rigidbody>()->isKinematic());
    for (const char* bone : {"Hips", "Spine", "Head", "LeftArm"}) {
      SCOPED_TRACE(bone);
      EXPECT_FALSE(body(bone).isKinematic());
      EXPECT_EQ(body(bone).drag(), c.dragSet ? 2.5f : 0.0f);
      EXPECT_FALSE(rig->findDeep(bone)->getComponent<eng::Collider>()->isTrigger());
    }
    // A limb without a body is passed over, colliders and all.
    EXPECT_TRUE(rig->findDeep("LeftForeArm")->getComponent<eng::Collider>()->isTrigger());
    // LeftLeg starts kinematic, so it is freed where the pocket is searched and stays kinematic
    // where it is not.
    EXPECT_EQ(body("LeftLeg").isKinematic(), !c.pocketSearched);
  }
}

// Loads the scene and steps the world once before the lookups, so the tests start from a model
// that has had a frame to run. object() throws if the path is missing, but model may be null,
// which the first test checks.
struct ModelScene : TestSceneFixture {
  testscenes::Sorvane::test* model = nullptr;
  eng::SceneObject* self = nullptr;
  ModelScene() {
    load("model");
    frames(1);
    self = &object("/halfup_sailor");
    model = self->getComponent<testscenes::Sorvane::test>();
  }
};

TEST_F(ModelScene, TakesItsBonesCameraAndAgentAndHoldsItsRagdoll) {
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->cameraTransform.get(), &object("/Camera"));
  EXPECT_EQ(model->agent.get(), self->getComponent<eng::NavMeshAgent>());
  EXPECT_EQ(model->anim.get(), self->getComponent<eng::Animator>());
  ASSERT_TRUE(model->eyeLeft && model->eyeRight && model->jaw && model->mayuLeft && model->mayuRight);
  // The eyes are crossed: eyeLeft holds the bone named eye_Right and the other way round. The brow
  // is not crossed.
  EXPECT_EQ(model->eyeLeft->name(), "eye_Right");
  EXPECT_EQ(model->eyeRight->name(), "eye_Left");
  EXPECT_EQ(model->mayuLeft->name(), "eyebrow_b_Left");
  EXPECT_TRUE(object("/halfup_sailor/Hips/Spine").getComponent<eng::Rigidbody>()->isKinematic());
}

// The expected yaw is the camera's 90 degrees plus the stick's angle from up. Stick right gives 90
// + 90 = 180, left gives 90 - 90 = 0, and the diagonal gives 90 + 45 = 135.
TEST_F(ModelScene, WalksByYawAlongTheCameraAtTheSquaredStickSpeed) {
  // A level camera turned a quarter round: the stick's up walks along world +x.
  object("/Camera").setEulerAngles(eng::Vec3(0, 90, 0));
  struct Case {
    float ax, ay, yaw;
  };
  for (const Case& c : {Case{0, 1, 90}, Case{1, 0, 180}, Case{-1, 0, 0}, Case{0.5f, 0.5f, 135}}) {
    SCOPED_TRACE(std::to_string(c.ax) + " " + std::to_string(c.ay));
    input->axes = {{"Horizontal", c.ax}, {"Vertical", c.ay}};
    // The model walks on from one case to the next, so each case measures its own step and not the
    // position.
    const eng::Vec3 before = self->position();
    frames(1);
    // The squared length of the stick times 12. Full tilt gives 12, or 0.2 units in a frame of
    // 1/60 s; (0.5, 0.5) gives 0.5 * 12 = 6, or 0.1 units.
    const float s = (c.ax * c.ax + c.ay * c.ay) * 12.0f;
    EXPECT_NEAR(model->anim->getFloat("speed"), s, 1e-5f);
    const eng::Vec3 step = self->position() - before;
    const float rad = glm::radians(c.yaw);
    EXPECT_NEAR(step.x, std::sin(rad) * s / 60.0f, 1e-3f);
    EXPECT_NEAR(step.z, std::cos(rad) * s / 60.0f, 1e-3f);
    // The heading must stay level, with no pitch taken into the model.
    EXPECT_NEAR(self->eulerAngles().x, 0.0f, 1e-3f);
  }
  // Both axes at rest: no turn and no step.
  self->setEulerAngles(eng::Vec3(0, 33, 0));
  input->axes.clear();
  const eng::Vec3 before = self->position();
  frames(2);
  EXPECT_NEAR(self->eulerAngles().y, 33.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(self->position(), before), 0.0f, 1e-4f);
  EXPECT_EQ(model->anim->getFloat("speed"), 0.0f);
}

TEST_F(ModelScene, EachPressFlipsTheCrouchAndButtonTwoSwings) {
  // The button is put in by hand, since pressButton would let go after one frame and could not
  // show that holding it flips once.
  input->buttons.insert("joystick button 1");
  frames(3);  // held: one flip
  EXPECT_TRUE(model->isCrouch);
  EXPECT_TRUE(model->anim->getBool("Crouch"));
  input->buttons.clear();
  // One frame with the button up, so that the next press counts as a new one.
  frames(1);
  pressButton("joystick button 1");
  EXPECT_FALSE(model->isCrouch);
  EXPECT_FALSE(model->anim->getBool("Crouch"));

  input->buttons.insert("joystick button 2");
  frames(1);
  const int swing = 3;
  // Either state counts, since one frame after the press the change to Swing may still be under
  // way.
  EXPECT_TRUE(model->anim->currentState(swing).isName("Swing") || model->anim->nextState(swing).isName("Swing"));
}

TEST_F(ModelScene, TheProbeWritesOnlyReachableMeshPoints) {
  pressButton("joystick button 0");
  int lines = 0;
  for (const std::string& l : log.lines()) {
    const size_t at = l.find("flag=");
    if (at == std::string::npos) continue;
    ++lines;
    float x = 0, y = 0, z = 0;
    // The format holds "True/False" as literal text, so a line with just one of the two words
    // would stop the match before the first number and fail the test.
    ASSERT_EQ(std::sscanf(l.c_str() + at, "flag=True/False x=%f y=%f z=%f", &x, &y, &z), 3) << l;
    // On the floor, within reach of the 5 m cube round the model, and not on the crate.
    EXPECT_NEAR(y, 0.0f, 0.3f);
    // Measured from the world origin, not from the model, so the bound relies on the scene keeping
    // the model near it. The extra 0.5 is tolerance.
    EXPECT_LE(std::abs(x), 5.0f + 0.5f);
    EXPECT_LE(std::abs(z), 5.0f + 0.5f);
  }
  // The lower bound keeps the test from passing when the probe writes nothing and the loop checks
  // no line.
  EXPECT_GT(lines, 5);
  EXPECT_LE(lines, 50);
}

// ---- faces ------------------------------------------------------------------------------------

struct FaceFixture : TestSceneFixture {
  eng::SkinnedMeshRenderer* mesh = nullptr;
  testscenes::Sorvane::test* face = nullptr;
  FaceFixture() {
    eng::Mesh m;
    m.name = "face60";
    // Sixty shapes leave room above the highest index the presets use, 51, so a stray write up to
    // 59 is seen too.
    m.blendShapeCount = 60;
    eng::SceneObject& o = world.createObject("Face");
    mesh = &o.addComponent<eng::SkinnedMeshRenderer>();
    mesh->setSharedMesh(world.service<eng::Render>().addMesh(m));
  }
  // Makes an object of the given name, as the name picks the row of presets, and hands it the one
  // shared mesh. All 60 weights go back to kBefore, so nothing from an earlier case shows in
  // changed().
  testscenes::Sorvane::test& model(const std::string& name) {
    eng::SceneObject& o = world.createObject(name);
    face = &o.addComponent<testscenes::Sorvane::test>();
    face->SkinnedMesh = mesh;
    for (int i = 0; i < 60; ++i) mesh->setBlendShapeWeight(i, kBefore);
    return *face;
  }
  // A weight no preset uses, so every write shows.
  static constexpr float kBefore = 7.0f;
  // Maps shape index to weight for the shapes that differ from kBefore. A shape set to 0 is listed
  // as well, so clearing shows just like raising.
  std::map<int, float> changed() const {
    std::map<int, float> out;
    for (int i = 0; i < 60; ++i)
      if (mesh->getBlendShapeWeight(i) != kBefore) out[i] = mesh->getBlendShapeWeight(i);
    return out;
  }
};

TEST_F(FaceFixture, PresetsFollowTheObjectsRow) {
  using Op = void (*)(testscenes::Sorvane::test&);
  struct Case {
    const char* name;
    const char* face;
    Op op;
    // The complete set of writes. The maps are compared whole, so one extra or missing shape
    // fails, and an empty map means the preset leaves the mesh alone.
    std::map<int, float> set;
  };
  const Op angry = [](testscenes::Sorvane::test& t) { t.AngryFace(); };
  const Op scared = [](testscenes::Sorvane::test& t) { t.ScaredFace(); };
  const Op dead = [](testscenes::Sorvane::test& t) { t.DeadFace(); };
  const Op joy0 = [](testscenes::Sorvane::test& t) { t.JoyFace(0); };
  const Op joy7 = [](testscenes::Sorvane::test& t) { t.JoyFace(7); };
  const Op sad = [](testscenes::Sorvane::test& t) { t.SadFace(0); };
  const Case cases[] = {
      {"halfup_sailor", "angry", angry, {{15, 100}, {5, 100}, {18, 60}, {31, 50}}},
      {"Katame", "angry", angry, {{15, 100}, {5, 100}, {18, 60}, {31, 50}}},
      {"Katame", "dead", dead, {{1, 70}, {3, 50}, {5, 100}, {18, 80}, {30, 30}}},
      {"EyeGlassTightSkirt", "scared", scared, {}},
      {"ZomOyaji", "scared", scared, {}},
      {"ZomOyaji", "angry", angry, {{3, 100}, {44, 100}}},
      {"CamiPink", "joy 0", joy0, {{2, 50}, {6, 50}, {9, 30}, {30, 30}, {33, 20}}},
      {"CamiPink", "joy 7", joy7, {{2, 50}, {6, 50}, {9, 30}, {30, 30}, {33, 20}}},
      {"Bob", "sad", sad, {{1, 100}, {22, 50}}},
      {"PonnyGirl", "joy 0", joy0, {{2, 50}, {6, 100}, {9, 100}, {51, 100}}},
      {"Nobody", "angry", angry, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.face);
    c.op(model(c.name));
    EXPECT_EQ(changed(), c.set);
  }
}

TEST_F(FaceFixture, NormalFaceClearsExactlyTheFirstThirtyThreeShapes) {
  model("Nobody").NormalFace();
  const std::map<int, float> set = changed();
  // 33 distinct keys with the lowest 0 and the highest 32 leave no gap, so shapes 33 to 59 are
  // shown to be untouched.
  ASSERT_EQ(set.size(), 33u);
  EXPECT_EQ(set.begin()->first, 0);
  EXPECT_EQ(set.rbegin()->first, 32);
  for (const auto& [shape, w] : set) EXPECT_EQ(w, 0.0f) << shape;
}

TEST_F(FaceFixture, WithoutAFaceMeshNothingIsSet) {
  testscenes::Sorvane::test& t = model("Katame");
  // Cleared after model() has set it. The fixture keeps its own pointer to the mesh, so changed()
  // can still look for writes.
  t.SkinnedMesh = nullptr;
  t.AngryFace();
  t.NormalFace();
  t.start(t.Mabataki(), "Mabataki");
  // Five seconds, longer than the longest wait of four, so a blink that ignored the missing mesh
  // would have begun.
  frames(300);
  EXPECT_TRUE(changed().empty());
}

TEST_F(FaceFixture, TheOffsetsMoveTheEyesBrowsAndJaw) {
  testscenes::Sorvane::test& t = model("Katame");
  eng::SceneObject& eyeL = world.createObject("eye_Left");
  eng::SceneObject& eyeR = world.createObject("eye_Right");
  eng::SceneObject& browL = world.createObject("eyebrow_b_Left");
  eng::SceneObject& browR = world.createObject("eyebrow_b_Right");
  eng::SceneObject& jaw = world.createObject("jaw");
  // Crossed as in the scene, so the position expected on eyeL is the one written through eyeRight.
  t.eyeLeft = &eyeR;
  t.eyeRight = &eyeL;
  t.mayuLeft = &browL;
  t.mayuRight = &browR;
  t.jaw = &jaw;
  t.DeadFace2();
  EXPECT_EQ(eyeL.localPosition(), eng::Vec3(-0.02089f, 0.0113f, 0.023207f));
  EXPECT_EQ(eyeR.localPosition(), eng::Vec3(-0.02088f, 0.013f, -0.0232f));
  t.AngryFace2();
  EXPECT_NEAR(browR.localEulerAngles().z, 12.0f, 1e-3f);
  // Angles are read back between 0 and 360, so a turn of -12 degrees shows as 348.
  EXPECT_NEAR(browL.localEulerAngles().z, 360.0f - 12.0f, 1e-3f);
  EXPECT_EQ(jaw.localPosition(), eng::Vec3(-0.0064f, -0.0497f, 0.0f));
}

TEST_F(FaceFixture, TheBlinkRisesAndFallsAFrameAStepAfterTwoToFourSeconds) {
  testscenes::Sorvane::test& t = model("Katame");
  t.start(t.Mabataki(), "Mabataki");
  std::vector<float> seen;
  // Nine seconds are 540 frames. Two waits of at most 240 frames and two blinks of 22 make 524, so
  // the second blink still fits at the slowest.
  for (int i = 0; i < 60 * 9; ++i) {
    frames(1);
    seen.push_back(mesh->getBlendShapeWeight(6));
  }
  std::vector<float> blink;
  for (int w = 0; w <= 100; w += 10) blink.push_back(static_cast<float>(w));
  // The peak lasts two frames: 0 to 100 takes 11 values, this one more, and 90 down to 0 another
  // 10, which makes 22.
  blink.push_back(100.0f);
  for (int w = 90; w >= 0; w -= 10) blink.push_back(static_cast<float>(w));
  const auto first = std::search(seen.begin(), seen.end(), blink.begin(), blink.end());
  ASSERT_NE(first, seen.end());
  const long start = first - seen.begin();
  // Two to four seconds are 120 to 240 frames, with two frames of slack at either end for when the
  // routine starts and resumes.
  EXPECT_GE(start, 2 * 60 - 2);
  EXPECT_LE(start, 4 * 60 + 2);
  // Nothing but the blink moves the shape, and a second one follows within the run.
  EXPECT_TRUE(std::all_of(seen.begin(), first, [](float w) { return w == kBefore; }));
  // Searching from first + 1 keeps the first blink from being found again.
  EXPECT_NE(std::search(first + 1, seen.end(), blink.begin(), blink.end()), seen.end());
}

TEST_F(ModelScene, TheKeysCallTheFacesAndNineStartsOneBlink) {
  eng::SkinnedMeshRenderer* m = model->SkinnedMesh.get();
  ASSERT_NE(m, nullptr);
  // Key 2 goes before key 1, since clearing shape 15 proves something once it has been raised.
  pressKey("2");
  EXPECT_EQ(m->getBlendShapeWeight(15), 100.0f);
  pressKey("1");
  EXPECT_EQ(m->getBlendShapeWeight(15), 0.0f);
  pressKey("9");
  // pressKey lets the key up for a frame, so this is a second full press. Only a few frames have
  // passed, so the first blink is still waiting out its two seconds or more, and a second routine
  // would be counted.
  pressKey("9");
  EXPECT_EQ(model->runningRoutines(), 1);
}

}  // namespace
}  // namespace game::testing
