// The level-of-detail decision and the seen flag: the tables by distance, seen flag and kind,
// the body swaps of female students, write-on-change, and the visibility component's frame order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "engine/core/scene_file.h"
#include "game/character/visibility.h"
#include "model_fixture.h"

namespace game::testing {
namespace {

// A character with every part the decision switches, each on an object of its own.
struct Body {
  Character* c = nullptr;
  eng::SkinnedMeshRenderer* body = nullptr;
  eng::MeshRenderer* hair = nullptr;
  eng::SkinnedMeshRenderer* hair2 = nullptr;
  eng::MeshRenderer* glasses = nullptr;
  eng::MeshRenderer* band = nullptr;
  eng::Animator* anim = nullptr;
  eng::SceneObject* balloon = nullptr;
  eng::LineRenderer* line = nullptr;

  // Parts in the order of the expectation strings: body, animation, hair, glasses, arm band,
  // balloon, line. Hair reads the first hair renderer; both are switched together.
  std::string states() const {
    auto b = [](bool on) { return on ? '1' : '0'; };
    std::string s;
    s += b(body->enabled());
    s += b(anim->enabled());
    s += b(hair->enabled());
    s += b(glasses->enabled());
    s += b(band->enabled());
    s += b(balloon->activeSelf());
    s += b(line->enabled());
    return s;
  }
  void setAll(bool on) {
    body->setEnabled(on);
    anim->setEnabled(on);
    hair->setEnabled(on);
    hair2->setEnabled(on);
    glasses->setEnabled(on);
    band->setEnabled(on);
    balloon->setActive(on);
    line->setEnabled(on);
  }
};

eng::MaterialPtr material(std::string name) {
  eng::MaterialDef def;
  def.name = std::move(name);
  return std::make_shared<eng::Material>(def);
}

struct Lod : ModelFixture {
  eng::MeshPtr fullMesh = std::make_shared<const eng::Mesh>(eng::Mesh{"full"});
  eng::MeshPtr reducedMesh = std::make_shared<const eng::Mesh>(eng::Mesh{"reduced"});
  eng::MaterialPtr lodFace = material("lodFace");

  Lod() {
    fillTo(3);  // the player is number 2; the characters under test come after
    main->humanoidMeshes = {std::make_shared<const eng::Mesh>(eng::Mesh{"mesh0"}), fullMesh};
    main->LODMESH_L = reducedMesh;
    main->LODFaceMat = lodFace;
    for (int i = 0; i < 20; ++i) {
      main->costuneMaterials.push_back(material("cos" + std::to_string(i)));
    }
    for (int i = 0; i < 4; ++i) {
      main->faceMaterials.push_back(material("eye" + std::to_string(i)));
    }
  }

  Body body(int type, int sex, bool withHair = true) {
    Body b;
    b.c = &make("", type, sex);
    eng::SceneObject& root = b.c->object();
    auto part = [&](const char* name) -> eng::SceneObject& {
      eng::SceneObject& o = world.createObject(name);
      o.setParent(&root, false);
      return o;
    };
    b.body = &part("body").addComponent<eng::SkinnedMeshRenderer>();
    b.hair = &part("hair").addComponent<eng::MeshRenderer>();
    b.hair2 = &part("hair2").addComponent<eng::SkinnedMeshRenderer>();
    b.glasses = &part("glasses").addComponent<eng::MeshRenderer>();
    b.band = &part("band").addComponent<eng::MeshRenderer>();
    b.anim = &root.addComponent<eng::Animator>();
    b.balloon = &part("characterUI");
    b.line = &root.addComponent<eng::LineRenderer>();
    Character& c = *b.c;
    c.skinRender = b.body;
    if (withHair) {
      c.myHair = b.hair;
      c.myHair2 = b.hair2;
    }
    c.myMegane = b.glasses;
    c.armBand = b.band;
    c.anim = b.anim;
    c.Baloon = b.balloon;
    c.LR = b.line;
    return b;
  }
};

// One decision, run once from all parts on and once from all off: a digit is the state wanted
// in both runs, '-' a part the row leaves as it found it. Skinning: '2', '1' or '-' (untouched).
struct Case {
  const char* what;
  int type, sex;
  bool dead, ragdoll, pool, seen, worn;
  float d;
  const char* parts;
  char skin;
  int useLOD;  // after the call, from 0
};

TEST_F(Lod, BoundaryTablesByKindDistanceAndSeenFlag) {
  const std::vector<Case> cases = {
      // Table A, male students: no hair switching; the mid level starts at 15.0 m.
      {"male near", 0, 1, false, false, false, true, true, 14.99f, "11-1111", '-', 1},
      {"male mid at 15", 0, 1, false, false, false, true, true, 15.0f, "11-1100", '-', 2},
      {"male type 0 far away is mid, never hidden", 0, 1, false, false, false, false, true, 200.0f, "11-1100", '-', 2},
      {"male in the pool is near", 0, 1, false, false, true, true, true, 60.0f, "11-1111", '-', 1},
      {"arm band not worn is left alone", 0, 1, false, false, false, true, false, 20.0f, "11-1-00", '-', 2},
      {"turned male mid", 51, 1, false, false, false, true, true, 49.99f, "11-1100", '-', 2},
      {"turned male hidden at 50", 51, 1, false, false, false, true, true, 50.0f, "00-0000", '-', 3},
      {"turned male in the pool hidden at 50", 51, 1, false, false, true, true, true, 50.0f, "00-0000", '-', 3},
      {"dead male at 15 unseen shown", 0, 1, true, false, false, false, true, 15.0f, "10-1110", '-', 0},
      {"dead male past 15 unseen hidden", 0, 1, true, false, false, false, true, 15.01f, "00-00-0", '-', 0},
      {"dead male seen shown", 0, 1, true, false, false, true, true, 39.99f, "10-1110", '-', 0},
      {"dead male hidden at 40", 0, 1, true, false, false, true, true, 40.0f, "00-00-0", '-', 0},
      // Table B, corpses and ragdolls: hair switched, arm band left alone.
      {"corpse at 15 unseen shown", 0, 0, true, false, false, false, true, 15.0f, "1011-10", '-', 0},
      {"corpse at 20 unseen hidden", 0, 0, true, false, false, false, true, 20.0f, "0000--0", '-', 0},
      {"corpse at 14 unseen shown", 1, 0, true, false, false, false, true, 14.0f, "1011-10", '-', 0},
      {"corpse seen shown", 0, 0, true, false, false, true, true, 49.99f, "1011-10", '-', 0},
      {"corpse hidden at 50", 0, 0, true, false, false, true, true, 50.0f, "0000--0", '-', 0},
      {"ragdoll staff unseen hidden", 1, 1, false, true, false, false, true, 20.0f, "0000--0", '-', 0},
      {"ragdoll without hair still decided", 3, 0, false, true, false, true, true, 10.0f, "1011-10", '-', 0},
      // Table B, zombies of type 50: body and animation only.
      {"dead zombie seen shown", 50, 1, true, false, false, true, true, 29.99f, "10-----", '-', 0},
      {"dead zombie hidden at 30", 50, 1, true, false, false, true, true, 30.0f, "00-----", '-', 0},
      {"dead zombie at 15 unseen shown", 50, 1, true, false, false, false, true, 15.0f, "10-----", '-', 0},
      {"dead zombie past 15 unseen hidden", 50, 1, true, false, false, false, true, 15.01f, "00-----", '-', 0},
      {"live zombie always drawn", 50, 1, false, false, false, false, true, 100.0f, "11-----", '-', 0},
      // Table C, staff and crowd: the mid level starts at 10.0 m; skinning by level.
      {"staff near", 1, 1, false, false, false, true, true, 9.99f, "1111-11", '2', 0},
      {"staff mid at 10", 2, 0, false, false, false, true, true, 10.0f, "1111-00", '1', 0},
      {"staff mid", 4, 1, false, false, false, false, true, 59.99f, "1111-00", '1', 0},
      {"staff hidden at 60", 2, 0, false, false, false, true, true, 60.0f, "0000-00", '1', 0},
      {"crowd near", 40, 0, false, false, false, true, true, 5.0f, "1111-11", '2', 0},
      {"crowd mid", 41, 1, false, false, false, true, true, 14.99f, "1111-00", '1', 0},
      // Table D, female students (costume 2: no reduced body).
      {"female near", 0, 0, false, false, false, true, true, 9.99f, "1111111", '-', 1},
      {"female mid at 10", 0, 0, false, false, false, true, true, 10.0f, "1111100", '-', 2},
      {"female mid", 0, 0, false, false, false, false, true, 49.99f, "1111100", '-', 2},
      {"female hidden at 50", 0, 0, false, false, false, true, true, 50.0f, "0000000", '-', 3},
      {"female in the pool near", 0, 0, false, false, true, true, true, 49.99f, "1111111", '-', 1},
      {"female in the pool hidden at 50", 0, 0, false, false, true, true, true, 50.0f, "0000000", '-', 3},
      {"female mid without arm band", 0, 0, false, false, false, true, false, 20.0f, "1111-00", '-', 2},
      {"female hidden without arm band", 0, 0, false, false, false, true, false, 60.0f, "0000000", '-', 3},
      {"turned female mid", 51, 0, false, false, false, true, true, 30.0f, "1111100", '-', 2},
      // Never decided.
      {"police officer", 45, 1, false, false, false, true, true, 100.0f, "-------", '-', 0},
      {"maid", 47, 0, false, false, false, true, true, 5.0f, "-------", '-', 0},
      {"turned police officer", 52, 1, true, false, false, false, true, 100.0f, "-------", '-', 0},
      {"turned maid", 53, 0, false, true, false, false, true, 100.0f, "-------", '-', 0},
      {"type 51 of neither sex", 51, 2, false, false, false, true, true, 60.0f, "-------", '-', 0},
  };
  for (const Case& k : cases) {
    for (bool from : {true, false}) {
      SCOPED_TRACE(std::string(k.what) + (from ? " (from all on)" : " (from all off)"));
      // Type 3 stands for a body with no hair renderer bound.
      Body b = body(k.type, k.sex, k.type != 3);
      Character& c = *b.c;
      c.cosNo = 2;
      c.isDead = k.dead;
      c.isRagDoll = k.ragdoll;
      c.inPool = k.pool;
      c.isRendere = k.seen;
      c.isArmBand = k.worn;
      c.distCamera = k.d;
      b.setAll(from);
      c.LOD();
      std::string want = k.parts;
      for (char& ch : want) {
        if (ch == '-') ch = from ? '1' : '0';
      }
      // A ragdoll with no hair renderer bound keeps its hair objects untouched.
      if (k.type == 3) want[2] = from ? '1' : '0';
      EXPECT_EQ(b.states(), want);
      EXPECT_EQ(b.hair2->enabled(), want[2] == '1');
      const eng::SkinQuality skin = k.skin == '2'   ? eng::SkinQuality::Bone2
                                    : k.skin == '1' ? eng::SkinQuality::Bone1
                                                    : eng::SkinQuality::Auto;
      EXPECT_EQ(b.body->quality(), skin);
      EXPECT_EQ(c.useLOD, k.useLOD);
    }
  }
}

TEST_F(Lod, PlayerAndHairlessStaffOrFemalesAreNeverSwitched) {
  for (int type : {1, 40, 0}) {
    Body b = body(type, 0, false);
    b.setAll(false);
    for (float d : {1.0f, 30.0f, 100.0f}) {
      b.c->distCamera = d;
      b.c->LOD();
    }
    EXPECT_EQ(b.states(), "0000000") << type;
    EXPECT_EQ(calls.count(Call::lodSwitch, b.c->no), 0) << type;
  }
  Body p = body(0, 0);
  p.c->playerNo = p.c->no;
  p.setAll(false);
  p.c->distCamera = 1.0f;
  p.c->LOD();
  EXPECT_EQ(p.states(), "0000000");
  EXPECT_EQ(p.c->useLOD, 0);
}

TEST_F(Lod, SwimmingClubWalkCountsAsSeen) {
  Body b = body(0, 0);
  Character& c = *b.c;
  c.isDead = true;
  c.isRendere = false;
  c.state = Character::st::toSwimmingClub;
  c.distCamera = 20.0f;
  c.LOD();
  EXPECT_TRUE(b.body->enabled());
  c.state = Character::st::freetime;
  c.LOD();
  EXPECT_FALSE(b.body->enabled());
}

TEST_F(Lod, RepeatedDecisionsWriteNothing) {
  Body b = body(1, 1);
  Character& c = *b.c;
  c.isArmBand = true;
  for (float d : {5.0f, 20.0f, 70.0f}) {
    c.distCamera = d;
    const int before = calls.count(Call::lodSwitch, c.no);
    c.LOD();
    const int after = calls.count(Call::lodSwitch, c.no);
    EXPECT_GT(after - before, 0) << d;  // every level differs from the one before
    c.LOD();
    c.LOD();
    EXPECT_EQ(calls.count(Call::lodSwitch, c.no), after) << d;
  }
}

TEST_F(Lod, FemaleBodySwapsOncePerChangeOfLevel) {
  Body b = body(0, 0);
  Character& c = *b.c;
  c.cosNo = 1;
  c.eyeColor = 3;
  const eng::MaterialPtr extra = material("extra");
  b.body->setSharedMaterials({nullptr, nullptr, extra});
  auto slots = [&] {
    std::vector<std::string> s;
    for (const eng::MaterialPtr& m : b.body->sharedMaterials()) s.push_back(m ? m->name() : "none");
    return s;
  };

  // The first near decision restores the full body even though nothing swapped it yet.
  c.distCamera = 5.0f;
  c.LOD();
  EXPECT_EQ(calls.count(Call::lodMeshSwap, c.no), 1);
  EXPECT_EQ(b.body->sharedMesh(), fullMesh);
  EXPECT_EQ(slots(), (std::vector<std::string>{"cos1", "eye3", "extra"}));
  EXPECT_EQ(b.body->quality(), eng::SkinQuality::Bone2);

  c.distCamera = 20.0f;
  c.LOD();
  EXPECT_EQ(calls.count(Call::lodMeshSwap, c.no), 2);
  EXPECT_EQ(b.body->sharedMesh(), reducedMesh);
  EXPECT_EQ(slots(), (std::vector<std::string>{"lodFace", "cos1", "extra"}));
  EXPECT_EQ(b.body->quality(), eng::SkinQuality::Bone1);
  const int writes = calls.count(Call::lodSwitch, c.no);
  for (float d : {20.0f, 30.0f, 49.0f}) {
    c.distCamera = d;
    c.LOD();
  }
  EXPECT_EQ(calls.count(Call::lodMeshSwap, c.no), 2);
  EXPECT_EQ(calls.count(Call::lodSwitch, c.no), writes);

  c.distCamera = 5.0f;
  c.LOD();
  c.LOD();
  EXPECT_EQ(calls.count(Call::lodMeshSwap, c.no), 3);
  EXPECT_EQ(b.body->sharedMesh(), fullMesh);

  // Hidden and back to mid: one more swap each way only when the level changes.
  c.distCamera = 60.0f;
  c.LOD();
  EXPECT_EQ(calls.count(Call::lodMeshSwap, c.no), 3);
  EXPECT_EQ(c.useLOD, 3);
  c.distCamera = 20.0f;
  c.LOD();
  EXPECT_EQ(calls.count(Call::lodMeshSwap, c.no), 4);
}

TEST_F(Lod, ReducedBodyOnlyForItsCostumesAndPlainClothAtLowQuality) {
  for (int cos = 0; cos < 20; ++cos) {
    Body b = body(0, 0);
    b.c->cosNo = cos;
    b.c->distCamera = 20.0f;
    b.c->LOD();
    const bool reduced = cos == 1 || (cos >= 8 && cos != 11 && cos != 12);
    EXPECT_EQ(b.body->sharedMesh() == reducedMesh, reduced) << cos;
    EXPECT_EQ(calls.count(Call::lodMeshSwap, b.c->no), reduced ? 1 : 0) << cos;
  }
  main->env1.quality = 0;
  Body low = body(0, 0);
  low.c->cosNo = 16;
  low.c->distCamera = 20.0f;
  low.c->LOD();
  ASSERT_EQ(low.body->sharedMaterials().size(), 2u);
  EXPECT_EQ(low.body->sharedMaterials()[0], lodFace);
  EXPECT_EQ(low.body->sharedMaterials()[1], main->costuneMaterials[13]);
}

TEST_F(Lod, ThePoolKeepsWhicheverBodyIsOn) {
  Body b = body(0, 0);
  Character& c = *b.c;
  c.cosNo = 10;
  c.distCamera = 20.0f;
  c.LOD();
  ASSERT_EQ(b.body->sharedMesh(), reducedMesh);
  c.inPool = true;
  c.LOD();
  EXPECT_EQ(c.useLOD, 1);
  EXPECT_EQ(b.body->sharedMesh(), reducedMesh);
  EXPECT_TRUE(b.balloon->activeSelf());
  // Out of the pool but near: the level did not change, so the reduced body stays.
  c.inPool = false;
  c.distCamera = 5.0f;
  c.LOD();
  EXPECT_EQ(b.body->sharedMesh(), reducedMesh);
  EXPECT_EQ(calls.count(Call::lodMeshSwap, c.no), 1);
  // Through the mid level and back restores it.
  c.distCamera = 20.0f;
  c.LOD();
  c.distCamera = 5.0f;
  c.LOD();
  EXPECT_EQ(b.body->sharedMesh(), fullMesh);
  EXPECT_EQ(calls.count(Call::lodMeshSwap, c.no), 3);
}

TEST_F(Lod, LookNumbersPastTheTablesSkipTheSwap) {
  struct Look {
    int cosNo, eyeColor;
    float d;
    int quality;
  };
  main->costuneMaterials.resize(20);
  const std::vector<Look> looks = {
      {25, 0, 20.0f, 1},  // costume past the table (reduced by number)
      {25, 0, 5.0f, 1},
      {1, 9, 5.0f, 1},    // eye colour past the table
      {1, -1, 5.0f, 1},
      {-3, 0, 5.0f, 1},
  };
  for (const Look& l : looks) {
    Body b = body(0, 0);
    main->env1.quality = l.quality;
    const eng::MeshPtr before = std::make_shared<const eng::Mesh>(eng::Mesh{"before"});
    b.body->setSharedMesh(before);
    b.c->cosNo = l.cosNo;
    b.c->eyeColor = l.eyeColor;
    b.c->distCamera = l.d;
    b.c->LOD();
    EXPECT_EQ(b.body->sharedMesh(), before) << l.cosNo << "/" << l.eyeColor;
    EXPECT_TRUE(b.body->sharedMaterials().empty());
    EXPECT_EQ(calls.count(Call::lodMeshSwap, b.c->no), 0);
    EXPECT_EQ(b.c->useLOD, l.d < 10.0f ? 1 : 2);
  }
  // The plain cloth missing at low quality skips the reduced swap too.
  main->costuneMaterials.resize(13);
  main->env1.quality = 0;
  Body b = body(0, 0);
  b.c->cosNo = 1;
  b.c->distCamera = 20.0f;
  b.c->LOD();
  EXPECT_EQ(calls.count(Call::lodMeshSwap, b.c->no), 0);
  EXPECT_EQ(b.body->sharedMesh(), nullptr);
}

// Reads the seen flag during the update stage, first or last in the update order.
struct SeenProbe final : eng::Behaviour {
  eng::Ref<Character> c;
  std::vector<bool> seen;
  void update() override { seen.push_back(c->isRendere); }
};

TEST_F(Lod, SeenFlagIsTheLastDrawnFrameWhateverTheUpdateOrder) {
  eng::SceneObject& cam = world.createObject("Camera");
  cam.setTag("MainCamera");
  cam.addComponent<eng::Camera>();
  Character& c = make("Sorvane/f02_h", 0, 0);
  // Only the seen flag is under test here: the character's own frame stays out of it.
  c.setEnabled(false);
  c.object().setPosition({0.0f, -0.9f, 6.0f});
  ASSERT_NE(c.object().findDeep("f02_h_Merged")->getComponent<IsRendered>(), nullptr);

  eng::SceneObject& probes = world.createObject("probes");
  auto& first = probes.addComponent<SeenProbe>();
  auto& last = probes.addComponent<SeenProbe>();
  first.c = &c;
  last.c = &c;
  first.setUpdateOrder(eng::kUpdateOrderFirst);
  last.setUpdateOrder(eng::kUpdateOrderDefault + 1000);

  world.step();  // drawn
  EXPECT_TRUE(c.isRendere);
  c.object().setPosition({0.0f, -0.9f, -6.0f});  // behind the camera from now on
  world.step();
  EXPECT_FALSE(c.isRendere);
  world.step();
  // Both read the frame before: not yet drawn, drawn, not drawn.
  EXPECT_EQ(first.seen, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(last.seen, first.seen);

  c.state = Character::st::toSwimmingClub;
  world.step();
  EXPECT_TRUE(c.isRendere);
}

TEST_F(Lod, EveryCharacterModelTellsItsRecordWhenDrawn) {
  for (const char* model : {"Sorvane/f02_h", "Sorvane/f02_h_noRag", "Sorvane/f02_h_rag", "Sorvane/m01_h",
                            "Sorvane/m01_h_noRag", "Sorvane/m01_h_rag", "Sorvane/sakura", "Sorvane/naoko",
                            "Sorvane/p_Sakura", "Sorvane/p_Naoko", "Sorvane/ZomOyaji", "Sorvane/ZomOyaji_noRag",
                            "Sorvane/ZomOyaji_rag", "Sorvane/f05_h_satomi", "Sorvane/m01_h_satosi",
                            "Sorvane/f02_h_tomoka", "Mod/shejing"}) {
    eng::SceneObject* o = world.resources().instantiate(model);
    ASSERT_NE(o, nullptr) << model;
    const std::vector<IsRendered*> found = o->getComponentsInChildren<IsRendered>(true);
    ASSERT_EQ(found.size(), 1u) << model;
    // On the body, so a drawn body is what counts as seen.
    EXPECT_NE(found[0]->object().getComponent<eng::SkinnedMeshRenderer>(), nullptr) << model;
  }
}

TEST_F(Lod, CullComponentOnlyBindsItsReferences) {
  EXPECT_TRUE(eng::componentTypeRegistered("IsRendered"));
  EXPECT_TRUE(eng::componentTypeRegistered("LODcull"));
  Character& c = make("", 0);
  c.setEnabled(false);
  eng::SceneObject& part = world.createObject("hair");
  part.setParent(&c.object(), false);
  auto& mesh = part.addComponent<eng::MeshRenderer>();
  auto& cull = part.addComponent<LODcull>();
  world.step();
  EXPECT_EQ(cull.cc.get(), &c);
  // Without a main camera nothing but the record is bound.
  EXPECT_EQ(cull.mesh.get(), nullptr);
  EXPECT_FLOAT_EQ(cull.cullDist, 40.0f);

  eng::SceneObject& cam = world.createObject("Camera");
  cam.setTag("MainCamera");
  auto& late = part.addComponent<LODcull>();
  world.step();
  EXPECT_EQ(late.camera.get(), &cam);
  EXPECT_EQ(late.mesh.get(), &mesh);
}

}  // namespace
}  // namespace game::testing
