// The scene "rig": the head's look-at, the mesh swap and re-bind, the short-lived copies, the
// pushed crate, the marker on the head bone and the inert markers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/animation/animator.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "tests/game/demo_scene_fixture.h"

namespace testscenes::testing {
namespace {

struct RigScene : DemoSceneFixture {
  RigScene() { load("rig"); }
  // Space down for one frame, then up for one.
  void pressSpace() {
    held->keys.insert("Space");
    frames(1);
    held->keys.erase("Space");
    frames(1);
  }
};

TEST_F(RigScene, TheHeadTurnsTowardsTheOriginFirstThenTheLatchedTargetWithinItsStepAndWeights) {
  auto& look = on<LookAt>("/Figure");
  const eng::Animator& anim = on<eng::Animator>("/Figure");
  const eng::Vec3 head = at("/Figure/Hips/Spine/Neck/Head").position();
  frames(1);
  // Set up on the point in front of the head.
  const eng::Vec3 target = head + at("/Figure").forward();
  EXPECT_EQ(look.lookAtTargetPosition, target);
  const float dt = 1.0f / 60.0f;
  eng::Vec3 previous = look.lookAtPosition;
  float weight = look.lookAtWeight;
  // The first second: the latched target is still the world origin.
  for (int i = 0; i < 58; ++i) {
    frames(1);
    EXPECT_EQ(look.lookAtTargetPosition0, eng::Vec3(0.0f));
    const float turned = eng::angle(previous - head, look.lookAtPosition - head);
    EXPECT_LE(turned, 6.28f * dt * 57.2958f + 1e-3f);
    previous = look.lookAtPosition;
    weight = std::min(1.0f, weight + dt / 0.2f);
    EXPECT_NEAR(look.lookAtWeight, weight, 1e-4f);
    const eng::AnimatorLookAt& l = anim.lastIK().lookAt;
    EXPECT_NEAR(l.weight, look.lookAtWeight, 1e-6f);
    EXPECT_EQ(l.bodyWeight, 0.2f);
    EXPECT_EQ(l.headWeight, 0.5f);
    EXPECT_EQ(l.eyesWeight, 0.6f);
    EXPECT_EQ(l.clampWeight, 0.5f);
    EXPECT_EQ(l.position, look.lookAtPosition);
  }
  // It looks at the origin by now: about 1.6 m down and in front of the head.
  EXPECT_NEAR(glm::dot(glm::normalize(look.lookAtPosition - head), glm::normalize(-head)), 1.0f, 1e-4f);
  frames(4);
  EXPECT_EQ(look.lookAtTargetPosition0, target);
  // A new target waits for the next latch, 5 s on.
  look.lookAtTargetPosition = {-3.0f, 1.0f, 2.0f};
  frames(290);
  EXPECT_EQ(look.lookAtTargetPosition0, target);
  EXPECT_NEAR(glm::distance(look.lookAtPosition, target), 0.0f, 1e-3f);
  frames(15);
  EXPECT_EQ(look.lookAtTargetPosition0, eng::Vec3(-3.0f, 1.0f, 2.0f));

  // Looking away, the weight falls by the cooling rate until the timer runs out.
  look.looking = false;
  const float before = look.lookAtWeight;
  frames(3);
  EXPECT_NEAR(look.lookAtWeight, before - 3.0f * dt / 0.2f, 1e-4f);
}

TEST_F(RigScene, WithoutAHeadLookAtReportsAndSwitchesItselfOff) {
  eng::SceneObject& o = world.createObject("Headless");
  o.addComponent<eng::Animator>().setController(world.service<eng::Animation>().controller("character"));
  auto& look = o.addComponent<LookAt>();
  frames(3);
  EXPECT_FALSE(look.enabled());
  int lines = 0;
  for (const std::string& l : log.lines()) lines += l.find("No head transform - LookAt disabled") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(look.lookAtWeight, 0.0f);
}

TEST_F(RigScene, SpaceSwapsTheMeshAndRebindsTheBonesByNameInactiveOnesIncluded) {
  frames(1);
  auto& body = on<eng::SkinnedMeshRenderer>("/Figure/Body");
  const auto& outfit = on<eng::SkinnedMeshRenderer>("/Outfit");
  ASSERT_NE(body.sharedMesh(), outfit.sharedMesh());
  frames(5);
  EXPECT_NE(body.sharedMesh(), outfit.sharedMesh());
  pressSpace();
  EXPECT_EQ(body.sharedMesh(), outfit.sharedMesh());
  ASSERT_EQ(body.bones().size(), 4u);
  EXPECT_EQ(body.bones()[0].get(), &at("/Figure/Hips"));
  EXPECT_EQ(body.bones()[1].get(), &at("/Figure/Hips/Spine"));
  EXPECT_EQ(body.bones()[2].get(), &at("/Figure/Hips/Pouch"));
  EXPECT_FALSE(at("/Figure/Hips/Pouch").activeSelf());
  // "Tail" has no namesake under the figure.
  EXPECT_EQ(body.bones()[3].get(), nullptr);
}

TEST_F(RigScene, SpaceSpawnsCopiesAtWholeNumbersInTheirRangesGoneFiveSecondsLater) {
  frames(1);
  std::vector<eng::Ref<eng::SceneObject>> copies;
  std::set<eng::SceneObject*> seen;
  for (int press = 0; press < 40; ++press) {
    pressSpace();
    for (eng::SceneObject* o : world.roots())
      if (o->name() == "TestCube(Clone)" && seen.insert(o).second) copies.emplace_back(o);
  }
  // One copy a press: the key's edge, not its hold.
  ASSERT_EQ(copies.size(), 40u);
  for (const auto& c : copies) {
    const eng::Vec3 p = c->position();
    for (float v : {p.x, p.y, p.z}) EXPECT_EQ(v, std::floor(v));
    EXPECT_GE(p.x, -20.0f);
    EXPECT_LT(p.x, 20.0f);
    EXPECT_GE(p.y, -15.0f);
    EXPECT_LT(p.y, 15.0f);
    EXPECT_GE(p.z, 0.0f);
    EXPECT_LT(p.z, 30.0f);
    EXPECT_EQ(c->rotation(), eng::kIdentity);
  }
  // The first copy came at 2 frames in; 5 s later it is gone, the last one is not yet.
  while (world.time().time() < 5.0f + 1.0f / 60.0f) frames(1);
  frames(2);
  EXPECT_FALSE(copies.front());
  EXPECT_TRUE(copies.back());
  frames(200);
  for (const auto& c : copies) EXPECT_FALSE(c);
}

TEST_F(RigScene, SpacePushesTheCrateUpAndTheMarkerKeepsToTheHeadBone) {
  frames(60);
  auto& crate = on<eng::Rigidbody>("/Crate");
  const float force = on<RagdollTest>("/Crate").force;
  EXPECT_NEAR(glm::length(crate.velocity()), 0.0f, 0.05f);
  held->keys.insert("Space");
  frames(1);
  EXPECT_NEAR(crate.velocity().y, force / crate.mass(), 1e-3f);
  EXPECT_NEAR(crate.velocity().x, 0.0f, 1e-3f);

  eng::SceneObject& head = at("/Figure/Hips/Spine/Neck/Head");
  EXPECT_EQ(at("/HeadMarker").position(), head.position());
  at("/Figure").setPosition({1.0f, 0.0f, -2.0f});
  frames(1);
  EXPECT_EQ(at("/HeadMarker").position(), head.position());
  on<FollowBone>("/HeadMarker").Follow = false;
  at("/Figure").setPosition({5.0f, 0.0f, -2.0f});
  frames(1);
  EXPECT_NE(at("/HeadMarker").position(), head.position());
}

TEST_F(RigScene, TheInertMarkersHoldTheirFieldsAndTheLodMarkerTakesItsRenderer) {
  frames(1);
  EXPECT_EQ(fieldsOf(on<BillBoard>("/Sign")), nlohmann::ordered_json::object());
  EXPECT_EQ(fieldsOf(on<DecalProperties>("/Decal"))["size"], 2.0f);
  auto& lod = on<LODshader>("/LodBox");
  EXPECT_EQ(lod.rend.get(), at("/LodBox").getComponent<eng::MeshRenderer>());
  EXPECT_EQ(fieldsOf(lod)["rend"], "/LodBox");
  const nlohmann::ordered_json look = fieldsOf(on<LookAt>("/Figure"));
  EXPECT_EQ(look["head"], "/Figure/Hips/Spine/Neck/Head");
  EXPECT_EQ(look["animator"], "/Figure");
  EXPECT_EQ(look["lookAtTargetPosition"], nlohmann::ordered_json::array({0.0f, 1.6f, 1.0f}));
}

}  // namespace
}  // namespace testscenes::testing
