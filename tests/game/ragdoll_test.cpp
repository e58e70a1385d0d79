// Going limp and back on the real model resources: which way each kind takes, the body swap and
// what it leaves bound, the in-place switch of each rig's bones, the missing hip bone, the bone
// collider shapes and the player's drag joint.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/physics/rigidbody.h"
#include "model_fixture.h"

namespace game::testing {
namespace {

// The tests drive restoreRagDoll on loaded models: false makes a character limp, true brings it
// back. The body is either swapped for a twin model or has its own bones switched in place, and
// the helpers serve to check those two ways.
struct RagdollTest : ModelFixture {
  // The arm band materials have to be there before a character is set up, since one test compares
  // the band it wears with main->armBands.
  RagdollTest() { addArmBands(); }
  // Every bone of the character that carries a body, with its drag reset so a write shows.
  static std::vector<eng::Rigidbody*> boneBodies(Character& c) {
    std::vector<eng::Rigidbody*> out;
    // The character's own body is left out, because it is switched separately from the bones.
    for (eng::Rigidbody* b : c.object().getComponentsInChildren<eng::Rigidbody>())
      if (&b->object() != &c.object()) out.push_back(b);
    return out;
  }
  // The model itself counts as inside. A null on either side gives false, so a reference that was
  // never bound fails the check instead of crashing it.
  static bool inside(const eng::SceneObject* o, const eng::SceneObject* model) {
    return o && model && (o == model || o->isChildOf(*model));
  }
};

TEST_F(RagdollTest, SwapTurnsEachBodyIntoItsTwinAndBack) {
  struct Case {
    const char* resource;
    int type, sex;
    const char* animated;
    const char* ragdoll;
  } cases[] = {
      {"Sorvane/f02_h", 0, 0, "f02_h_noRag", "f02_h_rag"},
      {"Sorvane/m01_h", 1, 1, "m01_h_noRag", "m01_h_rag"},
      {"Sorvane/ZomOyaji", 50, 0, "ZomOyaji_noRag", "ZomOyaji_rag"},
      // The second zombie kind wears the same body and goes limp the same way.
      {"Sorvane/ZomOyaji", 54, 0, "ZomOyaji_noRag", "ZomOyaji_rag"},
  };
  for (const Case& k : cases) {
    // Two cases share a resource, so the type is needed to tell them apart in a failure.
    SCOPED_TRACE(std::string(k.resource) + " type " + std::to_string(k.type));
    Character& c = npc(k.resource, k.type, k.sex);
    // Spawning hands the body model over; the binding only looks for one that is missing.
    c.mecanim = Character::FindDeep2(&c.object(), k.animated);
    c.setupNPC(c.no, true);
    ASSERT_TRUE(c.mecanim);
    ASSERT_EQ(c.mecanim->name(), k.animated);
    // Kept raw to look at the old body after the swap. That is valid only until world.step(), when
    // the object is gone.
    eng::SceneObject* old = c.mecanim.get();
    auto* joint = c.object().getComponent<eng::FixedJoint>();
    ASSERT_NE(joint, nullptr);

    // Going limp takes the twin with the _rag name and frees the root body, which the joint then
    // ties to the new model.
    c.restoreRagDoll(c.no, false, false);
    ASSERT_TRUE(c.mecanim);
    EXPECT_NE(c.mecanim.get(), old);
    EXPECT_EQ(c.mecanim->name(), k.ragdoll);
    EXPECT_EQ(c.mecanim->parent(), &c.object());
    EXPECT_EQ(c.mecanim->localPosition(), eng::Vec3(0.0f));
    EXPECT_FALSE(c.rb->isKinematic());
    EXPECT_EQ(joint->connectedBody(), c.mecanim->getComponent<eng::Rigidbody>());
    // Without this the comparison before it would also hold if both sides were null.
    EXPECT_NE(joint->connectedBody(), nullptr);
    // The old body is out of the hierarchy at once and gone at the end of the frame.
    EXPECT_FALSE(old->activeSelf());
    EXPECT_EQ(old->parent(), nullptr);
    EXPECT_TRUE(inside(c.playerHipmaster.get(), c.mecanim.get()));
    // The frame in which the old body is destroyed; a binding that still pointed into it would
    // show now.
    world.step();
    EXPECT_EQ(c.mecanim->name(), k.ragdoll);
    EXPECT_TRUE(inside(c.playerHipmaster.get(), c.mecanim.get()));

    c.restoreRagDoll(c.no, true, true);
    EXPECT_EQ(c.mecanim->name(), k.animated);
    EXPECT_TRUE(c.rb->isKinematic());
    // The root is kinematic again and follows no ragdoll, so the joint must let go of the body
    // that is being removed.
    EXPECT_EQ(joint->connectedBody(), nullptr);
    ASSERT_TRUE(c.anim);
    // The animator has to be the one on the new model, since the earlier one went away with its
    // body.
    EXPECT_EQ(c.anim.get(), c.mecanim->getComponent<eng::Animator>());
    EXPECT_TRUE(c.anim->enabled());
  }
}

TEST_F(RagdollTest, OnlyTheMatchingTwinOfTheKindIsTried) {
  struct Case {
    const char* resource;
    int type;
    std::string rename;  // "" keeps the model's name
    bool flag;
  } cases[] = {
      {"Sorvane/f02_h", 0, "f02_h_noRag(Clone)", false},  // a leftover "(Clone)" matches nothing
      {"Sorvane/f02_h", 0, "", true},                     // already animated
      {"Sorvane/ZomOyaji", 50, "f02_h_noRag", false},     // a zombie tries the zombie pair only
      {"Sorvane/f02_h", 0, "ZomOyaji_noRag", false},      // a human never takes the zombie pair
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rename);
    Character& c = npc(k.resource, k.type);
    // The search uses only the ending the animated models have in common, so it serves both kinds.
    c.mecanim = Character::FindDeep(&c.object(), "_noRag");
    c.setupNPC(c.no, true);
    // The joint rig binds no marks; they sit on the shell of every kind.
    c.SmileImage = Character::FindDeep(&c.object(), "SmileImage")->getComponent<eng::SpriteRenderer>();
    c.WarnImage = Character::FindDeep(&c.object(), "WarnImage")->getComponent<eng::SpriteRenderer>();
    ASSERT_TRUE(c.mecanim && c.SmileImage && c.WarnImage);
    // Renamed after the setup, so the binding is intact and only the choice of twin sees the odd
    // name.
    if (!k.rename.empty()) c.mecanim->setName(k.rename);
    eng::SceneObject* model = c.mecanim.get();
    // Both marks start visible so that switching them off can be seen.
    c.SmileImage->setEnabled(true);
    c.WarnImage->setEnabled(true);
    // Starts as the opposite of what the call should leave, so an unchanged value cannot pass.
    c.rb->setKinematic(!k.flag);
    // A new goal would mean the character had been set up again, which must not happen when no
    // body is swapped.
    const int goals = calls.count(Call::newGoal, c.no);
    c.restoreRagDoll(c.no, k.flag, k.flag);
    // Only the root body and the marks.
    EXPECT_EQ(c.mecanim.get(), model);
    EXPECT_TRUE(model->activeSelf());
    EXPECT_EQ(c.rb->isKinematic(), k.flag);
    EXPECT_FALSE(c.SmileImage->enabled());
    EXPECT_FALSE(c.WarnImage->enabled());
    EXPECT_EQ(calls.count(Call::newGoal, c.no), goals);
  }
}

// The state a caller sets right after bringing a body back survives the next frame: the swap
// binds the new body at once and nothing is left pointing into the old one.
TEST_F(RagdollTest, SwapBindsTheNewBodyAndKeepsTheCallersState) {
  Character& c = npc("Sorvane/f02_h", 4);
  // Band, club and glasses are chosen before setupNPC, so that the swap has something to carry
  // over to the new body.
  c.isArmBand = true;
  c.clubNo = 100;
  c.megane = 1;
  c.setupNPC(c.no, true);
  // Limp and back gives two swaps, so the body checked below is a fresh one and not the model the
  // character spawned with.
  c.restoreRagDoll(c.no, false, false);
  world.step();
  ASSERT_EQ(c.mecanim->name(), "f02_h_rag");

  c.restoreRagDoll(c.no, true, true);
  eng::SceneObject* body = c.mecanim.get();
  ASSERT_EQ(body->name(), "f02_h_noRag");
  // Counted after the swap, so only a late setup in the next frame could raise it. Such a setup
  // could also overwrite the state set on the next line.
  const int goals = calls.count(Call::newGoal, c.no);
  c.state = 7;  // a teacher who wakes up angry
  // Each reference must lead into the new body; one left on the old model would dangle after the
  // frame.
  for (const eng::SceneObject* o :
       {c.playerHead.get(), c.playerTorso.get(), c.playerHipmaster.get(), c.playerRightHand.get(),
        c.playerLeftHand.get(), c.ob1.get(), c.ob2.get()})
    EXPECT_TRUE(inside(o, body)) << (o ? o->name() : std::string("(none)"));
  ASSERT_TRUE(c.skinRender && c.armBand);
  EXPECT_TRUE(inside(&c.skinRender->object(), body));
  EXPECT_TRUE(inside(&c.armBand->object(), body));
  // The new renderer starts with the model's own material, so the right band has to be put on it
  // again.
  EXPECT_EQ(c.armBand->sharedMaterial(), main->armBands[2]);
  // Glasses are checked only if the model has them.
  if (c.myMegane) {
    EXPECT_TRUE(inside(&c.myMegane->object(), body));
  }
  // The nurse's hairband is made again on the new head.
  EXPECT_NE(Character::FindDeep(c.playerHead.get(), "Hairband"), nullptr);

  world.step();
  // The state written by the caller is still there after a whole frame, so the binding was
  // complete when restoreRagDoll returned.
  EXPECT_EQ(c.state, 7);
  EXPECT_EQ(calls.count(Call::newGoal, c.no), goals);
  EXPECT_TRUE(inside(c.playerHipmaster.get(), body));
}

TEST_F(RagdollTest, InPlaceSwitchOfEachRig) {
  // The bones are listed by each rig's own names. With player set, the character takes the
  // player's number; dropBody clears mecanim to force the in-place way on models that otherwise
  // have a twin.
  struct Case {
    const char* name;
    const char* resource;
    int type, model;
    bool player;
    bool dropBody;  // a character without a body model
    std::vector<const char*> bones;
  } cases[] = {
      {"player, standard", "Sorvane/f02_h_tomoka", 0, 0, true, false,
       {"Hips", "Spine", "Head", "LeftUpLeg", "LeftLeg", "LeftFoot", "RightUpLeg", "RightLeg", "RightFoot",
        "LeftArm", "LeftForeArm", "RightArm", "RightForeArm"}},
      {"player, special model", "Mod/shejing", 0, 2, true, false,
       {"Root_M", "Spine1_M", "Head_M", "Hip_L", "Knee_L", "Hip_R", "Knee_R", "Shoulder_L", "Elbow_L",
        "Shoulder_R", "Elbow_R"}},
      {"police", "Sorvane/sakura", Character::SakuraType, 0, false, false,
       {"Root_M", "Spine1_M", "Head_M", "Hip_L", "Knee_L", "Elbow_R"}},
      {"maid turned", "Sorvane/naoko", Character::ZombieNaokoType, 0, false, false, {"Root_M", "Spine1_M", "Knee_R"}},
      {"zombie without a body model", "Sorvane/ZomOyaji", 50, 0, false, true,
       {"joint_HipMaster", "joint_Torso", "joint_Head", "joint_LeftHip", "joint_LeftKnee", "joint_LeftFoot",
        "joint_RightHip", "joint_RightKnee", "joint_RightFoot", "joint_LeftArm", "joint_LeftElbow",
        "joint_RightArm", "joint_RightElbow"}},
      {"human without a body model", "Sorvane/f02_h", 0, 0, false, true, {"Hips", "Spine", "Head", "RightForeArm"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // All cases run in one test, so the cast of the previous one must be cleared or the next
    // character would get another number.
    Main::resetAllStatics();
    Main::resetSceneStatics();
    // Fills the places before the player's, so the character made next is the player; the
    // assertion below confirms it.
    if (k.player) fillTo(2);
    Character& c = k.player ? make(k.resource, k.type, 0, k.model) : npc(k.resource, k.type, 0, k.model);
    ASSERT_EQ(c.IsPlayer(), k.player);
    // No setup runs here, so the root body and the animator are bound by hand. The animator may
    // sit on the root or below it, or be missing, hence the checks for null further on.
    c.rb = c.object().getComponent<eng::Rigidbody>();
    if (!c.anim) c.anim = c.object().getComponent<eng::Animator>();
    if (!c.anim) c.anim = c.object().getComponentInChildren<eng::Animator>();
    if (k.dropBody) c.mecanim.reset();
    eng::SceneObject* model = c.mecanim.get();
    // Drag is cleared so that the 1 expected later can only come from the switch.
    for (eng::Rigidbody* b : boneBodies(c)) b->setDrag(0.0f);

    c.restoreRagDoll(c.no, false, false);
    // For the cases without a body model both sides are null, which also shows that none was made.
    EXPECT_EQ(c.mecanim.get(), model);  // never swapped
    EXPECT_FALSE(c.rb->isKinematic());
    if (c.anim) {
      EXPECT_FALSE(c.anim->enabled());
    }
    for (const char* name : k.bones) {
      SCOPED_TRACE(name);
      eng::SceneObject* bone = Character::FindDeep2(&c.object(), name);
      ASSERT_NE(bone, nullptr);
      auto* body = bone->getComponent<eng::Rigidbody>();
      ASSERT_NE(body, nullptr);
      EXPECT_FALSE(body->isKinematic());
      EXPECT_EQ(body->drag(), 1.0f);
      auto* col = bone->getComponent<eng::Collider>();
      ASSERT_NE(col, nullptr);
      // A limp bone has to collide, so its collider is solid; once animated it goes back to being
      // a trigger.
      EXPECT_FALSE(col->isTrigger());
    }

    c.restoreRagDoll(c.no, true, true);
    EXPECT_TRUE(c.rb->isKinematic());
    if (c.anim) {
      EXPECT_TRUE(c.anim->enabled());
    }
    for (const char* name : k.bones) {
      SCOPED_TRACE(name);
      // Used without a null check, because the first pass has already asserted that bone, body and
      // collider exist.
      eng::SceneObject* bone = Character::FindDeep2(&c.object(), name);
      EXPECT_TRUE(bone->getComponent<eng::Rigidbody>()->isKinematic());
      EXPECT_TRUE(bone->getComponent<eng::Collider>()->isTrigger());
    }
  }
}

TEST_F(RagdollTest, WithoutHipsTheBonesAreLeftAlone) {
  Character& c = npc("Sorvane/f02_h", 0);
  // Without a body model there is nothing to swap, so the call has to search for the bones itself.
  c.mecanim.reset();
  c.rb = c.object().getComponent<eng::Rigidbody>();
  // Renaming the hip bone makes that search fail while the rest of the rig stays whole.
  Character::FindDeep2(&c.object(), "Hips")->setName("Pelvis");
  eng::Rigidbody* spine = Character::FindDeep2(&c.object(), "Spine")->getComponent<eng::Rigidbody>();
  eng::Rigidbody* head = Character::FindDeep(&c.object(), "Head")->getComponent<eng::Rigidbody>();
  ASSERT_TRUE(spine && head);
  spine->setDrag(0.0f);
  // The values are remembered rather than assumed, since the model resource decides how they
  // start.
  const bool spineKinematic = spine->isKinematic();
  const bool headKinematic = head->isKinematic();
  eng::LogCapture log;
  c.restoreRagDoll(c.no, false, false);
  EXPECT_TRUE(log.contains("not found Hips"));
  // The root body is still switched; only the bones depend on the hips being found.
  EXPECT_FALSE(c.rb->isKinematic());
  EXPECT_EQ(spine->isKinematic(), spineKinematic);
  EXPECT_EQ(head->isKinematic(), headKinematic);
  EXPECT_EQ(spine->drag(), 0.0f);
}

TEST_F(RagdollTest, BoneColliderShapes) {
  Character& c = make("Sorvane/f02_h", 0);
  c.setCollider(true);
  // A bone may already carry capsules from its model, so the last one is taken as the one
  // setCollider added. A missing bone gives null, which the caller asserts on.
  auto lastCapsule = [&](const char* bone) {
    eng::SceneObject* o = Character::FindDeep(&c.object(), bone);
    EXPECT_NE(o, nullptr) << bone;
    auto all = o ? o->getComponents<eng::CapsuleCollider>() : std::vector<eng::CapsuleCollider*>{};
    return all.empty() ? nullptr : all.back();
  };
  // Arms lie along X, legs along Y and feet along Z. The upper leg's centre is half its height
  // below the joint: -0.159 with a height of 0.318 spans from 0 down to -0.318, so the capsule
  // hangs from the hip.
  struct Shape {
    const char* bone;
    eng::Axis axis;
    eng::Vec3 center;
    float height, radius;
  } shapes[] = {
      {"LeftArm", eng::Axis::X, eng::Vec3(0.0f), 0.2f, 0.06f},
      {"RightArm", eng::Axis::X, eng::Vec3(0.0f), 0.2f, 0.06f},
      {"LeftForeArm", eng::Axis::X, eng::Vec3(0.0f), 0.3f, 0.07f},
      {"RightForeArm", eng::Axis::X, eng::Vec3(0.0f), 0.3f, 0.07f},
      {"LeftUpLeg", eng::Axis::Y, eng::Vec3(0.0f, -0.159f, 0.0f), 0.318f, 0.095f},
      {"RightUpLeg", eng::Axis::Y, eng::Vec3(0.0f, -0.159f, 0.0f), 0.318f, 0.095f},
      {"LeftLeg", eng::Axis::Y, eng::Vec3(0.0f, -0.1f, 0.0f), 0.4f, 0.08f},
      {"RightLeg", eng::Axis::Y, eng::Vec3(0.0f, -0.1f, 0.0f), 0.4f, 0.08f},
      {"LeftFoot", eng::Axis::Z, eng::Vec3(0.0f, -0.04f, 0.03f), 0.3f, 0.04f},
      {"RightFoot", eng::Axis::Z, eng::Vec3(0.0f, -0.04f, 0.03f), 0.3f, 0.04f},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.bone);
    eng::CapsuleCollider* cap = lastCapsule(s.bone);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->direction(), s.axis);
    EXPECT_NEAR(cap->center().x, s.center.x, 1e-6f);
    EXPECT_NEAR(cap->center().y, s.center.y, 1e-6f);
    EXPECT_NEAR(cap->center().z, s.center.z, 1e-6f);
    EXPECT_FLOAT_EQ(cap->height(), s.height);
    EXPECT_FLOAT_EQ(cap->radius(), s.radius);
    EXPECT_TRUE(cap->isTrigger());
  }
  eng::SceneObject* head = Character::FindDeep(&c.object(), "Head");
  auto spheres = head->getComponents<eng::SphereCollider>();
  ASSERT_FALSE(spheres.empty());
  EXPECT_FLOAT_EQ(spheres.back()->radius(), 0.1f);
  EXPECT_EQ(spheres.back()->center(), eng::Vec3(0.0f, 0.1f, 0.0f));
  // The head gets a sphere; a last capsule of height 0.2 would mean it had been given the upper
  // arm's shape.
  EXPECT_TRUE(head->getComponents<eng::CapsuleCollider>().empty() ||
              head->getComponents<eng::CapsuleCollider>().back()->height() != 0.2f);
  // Both trunk boxes have the same size and differ in centre. The hip box reaches from y = -0.196
  // to 0.004 and the spine box from 0 to 0.2, each relative to its own bone.
  struct Core {
    const char* bone;
    eng::Vec3 center;
  } cores[] = {{"Hips", eng::Vec3(0.0f, -0.096f, -0.016f)}, {"Spine", eng::Vec3(0.0f, 0.1f, -0.016f)}};
  for (const Core& k : cores) {
    SCOPED_TRACE(k.bone);
    auto boxes = Character::FindDeep(&c.object(), k.bone)->getComponents<eng::BoxCollider>();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back()->size(), eng::Vec3(0.18f, 0.2f, 0.2f));
    EXPECT_EQ(boxes.back()->center(), k.center);
    EXPECT_TRUE(boxes.back()->isTrigger());
  }
}

TEST_F(RagdollTest, HandDragJointIsSetOnceWithItsLimits) {
  Character& c = make("Sorvane/f02_h", 0);
  // The hand is bound by hand because no setup has run, and the joint is built on this object.
  c.playerRightHand = Character::FindDeep(&c.object(), "RightHand");
  ASSERT_TRUE(c.playerRightHand);
  c.playerRightHandSetJoint();
  // The second call must find the parts already there and add none, so each count below stays at
  // one.
  c.playerRightHandSetJoint();
  eng::SceneObject& hand = *c.playerRightHand;
  EXPECT_EQ(hand.getComponents<eng::Rigidbody>().size(), 1u);
  EXPECT_EQ(hand.getComponents<eng::FixedJoint>().size(), 1u);
  ASSERT_EQ(hand.getComponents<eng::CharacterJoint>().size(), 1u);
  // Kinematic, so the hand is moved by its transform and not by the pull of what hangs on the
  // joint.
  EXPECT_TRUE(hand.getComponent<eng::Rigidbody>()->isKinematic());
  const eng::CharacterJoint& j = *hand.getComponent<eng::CharacterJoint>();
  const eng::CharacterJointDef& d = j.settings();
  EXPECT_EQ(d.axis, eng::Vec3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(d.swingAxis, eng::Vec3(0.0f, 0.0f, 1.0f));
  // The joint may twist 30 degrees either way but not swing, since both swing limits are zero.
  EXPECT_EQ(d.lowTwistLimit, -30.0f);
  EXPECT_EQ(d.highTwistLimit, 30.0f);
  EXPECT_EQ(d.swing1Limit, 0.0f);
  EXPECT_EQ(d.swing2Limit, 0.0f);
  EXPECT_TRUE(d.enableProjection);
  EXPECT_FALSE(d.enablePreprocessing);
  EXPECT_FALSE(j.enableCollision());
  // Only the angle of a limit is written.
  const Character::SoftJointLimit l = Character::setJointLimit({5.0f, 0.3f, 0.01f}, 45);
  // The angle goes from 5 to 45, while 0.3 and 0.01 come through as they were given.
  EXPECT_EQ(l.limit, 45.0f);
  EXPECT_EQ(l.bounciness, 0.3f);
  EXPECT_EQ(l.contactDistance, 0.01f);
}

}  // namespace
}  // namespace game::testing
