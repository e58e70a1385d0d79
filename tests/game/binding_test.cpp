// Scene binding of the three rig families on the real model resources, the look it builds
// (hair, glasses, the nurse's hairband, the leaders' arm band), the re-binding rules, and the
// torso placement of carried items.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/navigation/nav_agent.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/physics/rigidbody.h"
#include "model_fixture.h"

namespace game::testing {
namespace {

struct BindingTest : ModelFixture {
  BindingTest() { addArmBands(); }
  static int childrenNamed(const eng::SceneObject* o, std::string_view name) {
    int n = 0;
    for (const eng::SceneObject* c : o->children()) n += c->name() == name ? 1 : 0;
    return n;
  }
};

TEST_F(BindingTest, StandardRigBindsEverythingAndStartsFreeTime) {
  Character& c = npc("Sorvane/f02_h", 0);
  c.hairNo = 10;
  c.megane = 1;
  c.state = 7;
  c.setupNPC(c.no, true);
  ASSERT_TRUE(c.mecanim);
  EXPECT_EQ(c.mecanim->name(), "f02_h_noRag");
  EXPECT_EQ(c.anim.get(), c.mecanim->getComponent<eng::Animator>());
  EXPECT_EQ(c.playerHead->name(), "Head");
  EXPECT_EQ(c.playerTorso->name(), "Spine");
  EXPECT_EQ(c.playerHipmaster->name(), "Hips");
  EXPECT_EQ(c.playerLeftHand->name(), "LeftHand");
  EXPECT_EQ(c.skinRender->object().name(), "f02_h_Merged");
  EXPECT_TRUE(c.Baloon && c.Fukidasi && c.fukidasi && c.StatusText && c.heart && c.WarnImage);
  EXPECT_FALSE(c.Fukidasi->activeSelf());
  EXPECT_FALSE(c.ob1->activeSelf());
  // Hair 10 is "Hair0010", the bare number after "Hair00".
  ASSERT_TRUE(c.myHair);
  EXPECT_EQ(c.myHair->object().name(), "Hair0010");
  ASSERT_TRUE(c.myMegane);
  EXPECT_EQ(c.myMegane->object().name(), "megane");
  EXPECT_TRUE(c.anim->enabled());
  EXPECT_TRUE(c.agent->enabled());
  EXPECT_EQ(c.timer5, -1.0f);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(calls.count(Call::newGoal, c.no), 1);
  EXPECT_EQ(calls.last(Call::newGoal, c.no).a, 0);

  c.setupNPC(c.no, false);
  EXPECT_FALSE(c.anim->enabled());
  EXPECT_FALSE(c.agent->enabled());
}

TEST_F(BindingTest, SecondCallKeepsTheBindingsAndRebuildsOnlyTheLook) {
  Character& c = npc("Sorvane/f02_h", 0);
  c.hairNo = 1;
  c.megane = 2;
  c.isArmBand = true;
  c.clubNo = 101;
  c.setupNPC(c.no, true);
  const auto head = c.playerHead, hips = c.playerHipmaster, body = c.mecanim;
  const auto skin = c.skinRender;
  const auto label = c.Baloon;
  const auto band = c.armBand;
  const auto oldGlasses = c.myMegane;
  const auto oldHair = c.myHair;
  c.setupNPC(c.no, true);
  EXPECT_EQ(c.playerHead, head);
  EXPECT_EQ(c.playerHipmaster, hips);
  EXPECT_EQ(c.mecanim, body);
  EXPECT_EQ(c.skinRender, skin);
  EXPECT_EQ(c.Baloon, label);
  EXPECT_EQ(c.armBand, band);
  // Glasses and hair are built anew, and the bindings point at the new ones, not at the old
  // ones that go at the end of the frame.
  ASSERT_TRUE(c.myMegane && c.myHair);
  EXPECT_NE(c.myMegane, oldGlasses);
  EXPECT_NE(c.myHair, oldHair);
  EXPECT_TRUE(c.myMegane->object().activeInHierarchy());
  world.step();
  EXPECT_FALSE(oldGlasses);
  EXPECT_TRUE(c.myMegane);
  EXPECT_EQ(c.myMegane->object().name(), "megane2");
  EXPECT_EQ(childrenNamed(c.FindDeep(&c.object(), "LeftArm"), "ArmBand"), 1);
  // Bound, the frame does not bind it again: the two calls asked two restarts.
  EXPECT_EQ(calls.count(Call::newGoal, c.no), 2);
}

TEST_F(BindingTest, ArmBandMaterialByOffice) {
  struct Case {
    int clubNo, material;
  } cases[] = {{100, 2}, {101, 3}, {102, 3}, {110, 1}, {0, 0}, {3, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.clubNo);
    Character& c = npc("Sorvane/m01_h", 0, 1);
    c.isArmBand = true;
    c.clubNo = k.clubNo;
    c.setupNPC(c.no, false);
    ASSERT_TRUE(c.armBand);
    EXPECT_EQ(c.armBand->object().name(), "ArmBand");
    EXPECT_EQ(c.armBand->object().parent()->name(), "LeftArm");
    EXPECT_EQ(c.armBand->sharedMaterial(), main->armBands[static_cast<size_t>(k.material)]);
  }
  // A table too short for the office leaves the band's own material, with one warning.
  main->armBands.resize(2);
  eng::LogCapture log;
  Character& c = npc("Sorvane/m01_h", 0, 1);
  c.isArmBand = true;
  c.clubNo = 101;
  c.setupNPC(c.no, false);
  ASSERT_TRUE(c.armBand);
  EXPECT_TRUE(log.contains("arm-band material"));
}

TEST_F(BindingTest, NurseHairbandOnlyWithTheHeadFound) {
  Character& c = npc("Sorvane/f02_h", 4);
  c.setupNPC(c.no, false);
  ASSERT_TRUE(c.playerHead);
  EXPECT_EQ(childrenNamed(c.playerHead.get(), "Hairband(Clone)"), 1);
  c.setupNPC(c.no, false);
  EXPECT_EQ(childrenNamed(c.playerHead.get(), "Hairband(Clone)"), 1);
}

TEST_F(BindingTest, BodyRendererBySexAndModel) {
  struct Case {
    const char* resource;
    int sex, model;
    const char* body;  // "" none
  } cases[] = {{"Sorvane/f02_h", 0, 0, "f02_h_Merged"},          {"Sorvane/f02_h", 0, 1, "f02_h_Merged"},
               {"Sorvane/f02_h", 0, 2, ""},                      {"Sorvane/m01_h", 1, 0, "m01_schoolwear_000_h"},
               {"Sorvane/m01_h", 1, 3, "m01_schoolwear_000_h"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.resource) + " model " + std::to_string(k.model));
    Character& c = npc(k.resource, 0, k.sex, k.model);
    c.setupNPC(c.no, false);
    if (*k.body) {
      ASSERT_TRUE(c.skinRender);
      EXPECT_EQ(c.skinRender->object().name(), k.body);
    } else {
      EXPECT_FALSE(c.skinRender);
    }
  }
}

TEST_F(BindingTest, RigBranchByType) {
  // Turned police officers and maids take the standard branch and start free time.
  for (int type : {52, 53}) {
    SCOPED_TRACE(type);
    Character& c = npc("Sorvane/f02_h", type);
    c.state = 22;
    c.setupNPC(c.no, true);
    ASSERT_TRUE(c.playerHipmaster);
    EXPECT_EQ(c.playerHipmaster->name(), "Hips");
    EXPECT_EQ(c.state, 0);
  }
  // The police officer: special rig, animator on the root, the muzzle; nothing is switched.
  Character& s = npc("Sorvane/sakura", 45);
  s.state = 0;
  const int restarts = calls.count(Call::newGoal, s.no);
  s.setupNPC(s.no, true);
  EXPECT_EQ(s.anim.get(), s.object().getComponent<eng::Animator>());
  EXPECT_EQ(s.playerHead->name(), "Head_M");
  EXPECT_EQ(s.playerHipmaster->name(), "Root_M");
  EXPECT_EQ(s.playerRightHand->name(), "Wrist_R");
  ASSERT_TRUE(s.gunfire);
  EXPECT_EQ(s.gunfire->name(), "gunFire");
  EXPECT_FALSE(s.heart);
  EXPECT_EQ(calls.count(Call::newGoal, s.no), restarts);
  // Zombies of both kinds: joint rig, state kept, animator and agent back on together.
  for (int type : {50, 54}) {
    SCOPED_TRACE(type);
    Character& z = npc("Sorvane/ZomOyaji", type);
    z.mecanim = z.object().find("ZomOyaji_noRag");
    const int state = z.state;
    z.setupNPC(z.no, false);
    EXPECT_FALSE(z.agent->enabled());
    z.setupNPC(z.no, true);
    EXPECT_EQ(z.playerHead->name(), "joint_Head");
    EXPECT_EQ(z.playerHipmaster->name(), "joint_HipMaster");
    EXPECT_EQ(z.playerTorso->name(), "joint_Torso");
    EXPECT_EQ(z.skinRender->object().name(), "U_Char");
    EXPECT_TRUE(z.anim->enabled());
    EXPECT_TRUE(z.agent->enabled());
    EXPECT_EQ(z.state, state);
  }
}

TEST_F(BindingTest, PlayerIsNeverBoundHere) {
  fillTo(2);
  Character& p = make("Sorvane/f02_h", 0);
  p.setupNPC(2, true);
  EXPECT_FALSE(p.playerHipmaster);
  EXPECT_FALSE(p.Baloon);
}

TEST_F(BindingTest, SetupNPC2FillsOnlyStandardHumans) {
  struct Case {
    int type, model;
    bool binds;
  } cases[] = {{0, 0, true}, {1, 0, true}, {45, 0, false}, {47, 0, false}, {0, 1, false}, {0, 5, false},
               {50, 0, false}, {51, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.type) + "/" + std::to_string(k.model));
    Character& c = npc("Sorvane/f02_h", k.type, 0, k.model);
    c.setupNPC2(c.no, false);
    EXPECT_EQ(static_cast<bool>(c.playerHipmaster), k.binds);
    EXPECT_EQ(static_cast<bool>(c.Baloon), k.binds);
    EXPECT_EQ(static_cast<bool>(c.heart), k.binds);
    EXPECT_FALSE(c.myHair);  // no look is built
  }
}

TEST_F(BindingTest, LastBalloonLineComesBackOnlyWhileItIsDue) {
  Character& c = npc("Sorvane/f02_h", 0);
  c.preTalkText = "おはよう";
  c.ballonTalkTimer = 0.0f;
  c.setupNPC(c.no, false);
  EXPECT_EQ(c.fukidasi->text(), "");
  c.ballonTalkTimer = 12.0f;
  c.setupNPC(c.no, false);
  EXPECT_EQ(c.fukidasi->text(), "おはよう");
}

TEST_F(BindingTest, LookClampsVetoAndSkinnedHair) {
  Character& c = npc("Sorvane/f02_h", 0);
  c.setupNPC(c.no, false);
  main->setupHair(c.no, 40, false, 0, 9, 4, 10);  // hair 40 -> 25, glasses 4 -> 3
  ASSERT_TRUE(c.myMegane && c.myHairObj && c.myHair2);
  EXPECT_EQ(c.myMegane->object().name(), "megane3");
  EXPECT_EQ(c.myHairObj->name(), "Hair0025");
  EXPECT_FALSE(c.myHair);
  // Binding again keeps the skinned hair on its strands.
  c.hairNo = 25;
  c.myHairMeganeSetup();
  EXPECT_TRUE(c.myHair2);
  EXPECT_EQ(calls.last(Call::setupHair).a, 40);
  // Mirroring a side-parted style turns its depth.
  main->setupHair(c.no, 3, true, 0, 0, 0, 10);
  ASSERT_TRUE(c.myHair);
  EXPECT_LT(c.myHair->object().localScale().z, 0.0f);
  EXPECT_GT(c.myHair->object().localScale().x, 0.0f);

  // The police officer keeps its template's look, glasses included.
  Character& s = npc("Sorvane/sakura", 45);
  s.setupNPC(s.no, false);
  main->setupHair(s.no, 3, false, 0, 0, 1, 0);
  EXPECT_FALSE(s.myMegane);
  EXPECT_EQ(Character::FindDeep(&s.object(), "megane"), nullptr);

  // A boy gets glasses and no hair.
  Character& b = npc("Sorvane/m01_h", 0, 1);
  b.setupNPC(b.no, false);
  main->setupHair(b.no, 3, false, 0, 0, 1, 0);
  EXPECT_TRUE(b.myMegane);
  EXPECT_FALSE(b.myHair);
  EXPECT_FALSE(b.myHairObj);
}

TEST_F(BindingTest, TorsoPlacementByNameAndRig) {
  Character& c = npc("Sorvane/f02_h", 0);
  c.setupNPC(c.no, false);
  struct Case {
    const char* name;
    int model;
    const char* bone;
    eng::Vec3 position;
  } cases[] = {
      {"bag", 0, "Spine", {0.274f, -0.21f, -0.1f}},   {"bag", 2, "Spine", {0.274f, -0.21f, -0.1f}},
      {"Ski", 0, "Spine", {0.001f, 0.082f, -0.245f}}, {"Cola", 0, "LeftHand", {-0.0488f, -0.0629f, 0.0206f}},
      {"Cola", 3, "LeftHand", {0.1f, -0.06f, 0.021f}}, {"Rock", 0, "Head", {0.0f, 1.0f, 0.0f}},
      {"katana", 2, "Spine", {-0.515f, -0.09f, 0.1f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " model " + std::to_string(k.model));
    c.model = k.model;
    auto& item = world.createObject(k.name);
    auto& body = item.addComponent<eng::Rigidbody>();
    c.itemEquipTorso(&item);
    EXPECT_TRUE(body.isKinematic());
    ASSERT_NE(item.parent(), nullptr);
    EXPECT_EQ(item.parent()->name(), k.bone);
    EXPECT_NEAR(glm::length(item.localPosition() - k.position), 0.0f, 1e-5f);
  }
  // Without a torso the item stays where it is; only its body turns kinematic.
  Character& bare = make("", 0);
  auto& item = world.createObject("bag");
  auto& body = item.addComponent<eng::Rigidbody>();
  bare.itemEquipTorso(&item);
  EXPECT_TRUE(body.isKinematic());
  EXPECT_EQ(item.parent(), nullptr);
}

}  // namespace
}  // namespace game::testing
