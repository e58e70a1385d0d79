// The look built from a character's numbers on the real model resources and the look tables of
// the render assets: the costume and eye rules for girls of both models and for boys, the level
// argument, the vetoes, the hair styles of the player and of others, the glasses, the blood wipe
// and the editor's delayed look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_painter.h"
#include "game/interface/mod_manager.h"
#include "engine/core/scene_file.h"
#include "model_fixture.h"

namespace game::testing {
namespace {

struct LooksTest : ModelFixture {
  eng::MeshPtr startMesh = std::make_shared<const eng::Mesh>(eng::Mesh{"start"});
  eng::MaterialPtr start0 = named("start0");
  eng::MaterialPtr start1 = named("start1");

  static eng::MaterialPtr named(const char* name) {
    eng::MaterialDef d;
    d.name = name;
    return std::make_shared<eng::Material>(d);
  }

  LooksTest() {
    // The tables as the school scene lists them: entry i of table T is the asset "T[i]".
    eng::Render& r = world.service<eng::Render>();
    auto materials = [&](std::vector<eng::MaterialPtr>& t, const char* name, int n) {
      for (int i = 0; i < n; ++i) t.push_back(r.findMaterial(std::string(name) + "[" + std::to_string(i) + "]"));
    };
    auto meshes = [&](std::vector<eng::MeshPtr>& t, const char* name, int n) {
      for (int i = 0; i < n; ++i) t.push_back(r.findMesh(std::string(name) + "[" + std::to_string(i) + "]"));
    };
    materials(main->hairMaterials, "hairMaterials", 10);
    materials(main->NakahairMaterials, "NakahairMaterials", 10);
    materials(main->hair01, "hair01", 10);
    materials(main->hair02, "hair02", 10);
    materials(main->faceMaterials, "faceMaterials", 7);
    materials(main->costuneMaterials, "costuneMaterials", 32);
    materials(main->maleHairFace, "maleHairFace", 5);
    materials(main->maleCos, "maleCos", 7);
    meshes(main->maleMesh, "maleMesh", 7);
    meshes(main->humanoidMeshes, "humanoidMeshes", 13);
    meshes(main->humanoidMeshes2, "humanoidMeshes2", 13);
    meshes(main->humanoidMeshesLOD, "humanoidMeshesLOD", 7);
    meshes(main->humanoidMeshesLOD2, "humanoidMeshesLOD2", 7);
  }

  // A bound character (body renderer, head) from the real model of its sex.
  Character& bound(int type, int sex = 0, int model = 0) {
    Character& c = npc(sex == 1 ? "Sorvane/m01_h" : "Sorvane/f02_h", type, sex, model);
    c.setupNPC(c.no, false);
    return c;
  }
  void resetBody(Character& c) {
    c.skinRender->setSharedMesh(startMesh);
    c.skinRender->setSharedMaterials({start0, start1});
  }
  static std::string meshOf(const Character& c) {
    const eng::MeshPtr& m = c.skinRender->sharedMesh();
    return m ? m->name : "none";
  }
  static std::vector<std::string> slotsOf(const Character& c) {
    std::vector<std::string> out;
    for (const eng::MaterialPtr& m : c.skinRender->sharedMaterials()) out.push_back(m ? m->name() : "none");
    return out;
  }
  // A player (number 2) of the given model from its own resource.
  Character& player(int model, int sex) {
    fillTo(2);
    static constexpr const char* kModels[] = {"Sorvane/f02_h_tomoka", "Sorvane/f05_h_satomi", "Sorvane/p_Naoko",
                                              "Sorvane/p_Sakura"};
    const char* resource = sex == 1 ? "Sorvane/m01_h_satosi" : model <= 3 ? kModels[model] : "Mod/shejing";
    Character& c = make(resource, 0, sex, model);
    c.onStart();
    return c;
  }
};

// The school scene gives the manager every look table in index order, each entry the render
// asset named by its table and index, with the shader the outline setting swaps.
TEST(LookTables, TheSchoolSceneNamesEveryEntryByTableAndIndex) {
  registerComponents();
  Main::resetAllStatics();
  eng::WorldDef def;
  def.assetRoot = assetRoot();
  eng::World world(def);
  eng::loadScene(world, assetRoot() / "scenes" / "school.json");
  const Main* found = world.find("/Main")->getComponent<Main>();
  ASSERT_NE(found, nullptr);
  const Main& m = *found;
  struct MaterialTable {
    const char* name;
    const std::vector<eng::MaterialPtr>* table;
    size_t size;
    const char* shader;
  };
  const MaterialTable materials[] = {
      {"hairMaterials", &m.hairMaterials, 10, "Toon/Regular"},
      {"NakahairMaterials", &m.NakahairMaterials, 10, "Toon/Regular"},
      {"hair01", &m.hair01, 10, "Toon/Regular"},
      {"hair02", &m.hair02, 10, "Toon/Regular"},
      {"faceMaterials", &m.faceMaterials, 7, "Toon/Face"},
      {"costuneMaterials", &m.costuneMaterials, 32, "Toon/Regular"},
      {"maleHairFace", &m.maleHairFace, 5, "Toon/HairEyeDecal"},
      {"maleCos", &m.maleCos, 7, "Toon/Regular"},
  };
  for (const MaterialTable& t : materials) {
    ASSERT_EQ(t.table->size(), t.size) << t.name;
    for (size_t i = 0; i < t.size; ++i) {
      EXPECT_EQ((*t.table)[i]->name(), std::string(t.name) + "[" + std::to_string(i) + "]");
      EXPECT_EQ((*t.table)[i]->shader(), t.shader) << t.name << i;
    }
  }
  struct MeshTable {
    const char* name;
    const std::vector<eng::MeshPtr>* table;
    size_t size;
  };
  const MeshTable meshes[] = {
      {"maleMesh", &m.maleMesh, 7},           {"humanoidMeshes", &m.humanoidMeshes, 13},
      {"humanoidMeshes2", &m.humanoidMeshes2, 13}, {"humanoidMeshesLOD", &m.humanoidMeshesLOD, 7},
      {"humanoidMeshesLOD2", &m.humanoidMeshesLOD2, 7},
  };
  for (const MeshTable& t : meshes) {
    ASSERT_EQ(t.table->size(), t.size) << t.name;
    for (size_t i = 0; i < t.size; ++i)
      EXPECT_EQ((*t.table)[i]->name, std::string(t.name) + "[" + std::to_string(i) + "]");
  }
  ASSERT_TRUE(m.LODMESH && m.LODMESH_L && m.LODFaceMat);
  EXPECT_EQ(m.LODMESH_L->name, "LODMESH_L");
  EXPECT_EQ(m.LODFaceMat->name(), "LODFaceMat");
  Main::resetAllStatics();
}

// Every costume of a girl, as model 0 and as model 1, with eye colour 3 and level 0.
TEST_F(LooksTest, CostumeTableGivesMeshAndSlotsForBothModels) {
  struct Row {
    int cosNo;
    const char* mesh0;
    const char* slot00;
    const char* slot01;
    const char* mesh1;
    const char* slot10;
    const char* slot11;
  };
  const char* F = "faceMaterials[3]";
  const Row rows[] = {
      {0, "humanoidMeshes[0]", "costuneMaterials[0]", F, "humanoidMeshes2[0]", "costuneMaterials[0]", F},
      {1, "humanoidMeshes[1]", "costuneMaterials[1]", F, "humanoidMeshes2[1]", F, "costuneMaterials[1]"},
      {2, "humanoidMeshes[2]", "costuneMaterials[2]", F, "humanoidMeshes2[2]", "costuneMaterials[27]", F},
      {3, "humanoidMeshes[3]", "costuneMaterials[3]", F, "humanoidMeshes2[3]", F, "costuneMaterials[3]"},
      {4, "humanoidMeshes[4]", "costuneMaterials[4]", F, "humanoidMeshes2[4]", "costuneMaterials[4]", F},
      {5, "humanoidMeshes[5]", "costuneMaterials[5]", F, "humanoidMeshes2[5]", "costuneMaterials[5]", F},
      {6, "humanoidMeshes[6]", "costuneMaterials[6]", F, "humanoidMeshes2[6]", "costuneMaterials[28]", F},
      {7, "humanoidMeshes[7]", F, "costuneMaterials[7]", "humanoidMeshes2[7]", "costuneMaterials[29]", F},
      {8, "humanoidMeshes[1]", "costuneMaterials[8]", F, "start", "start0", "start1"},
      {9, "humanoidMeshes[1]", "costuneMaterials[9]", F, "humanoidMeshes2[1]", F, "costuneMaterials[9]"},
      {10, "humanoidMeshes[1]", "costuneMaterials[10]", F, "humanoidMeshes2[1]", F, "costuneMaterials[10]"},
      {11, "humanoidMeshes[8]", "costuneMaterials[11]", F, "humanoidMeshes2[8]", F, "costuneMaterials[1]"},
      {12, "humanoidMeshes[7]", F, "costuneMaterials[12]", "humanoidMeshes2[7]", "costuneMaterials[28]", F},
      {13, "humanoidMeshes[1]", "costuneMaterials[13]", F, "humanoidMeshes2[1]", F, "costuneMaterials[13]"},
      {14, "humanoidMeshes[1]", "costuneMaterials[14]", F, "humanoidMeshes2[1]", F, "costuneMaterials[14]"},
      {15, "humanoidMeshes[1]", "costuneMaterials[15]", F, "humanoidMeshes2[1]", F, "costuneMaterials[15]"},
      {16, "humanoidMeshes[1]", "costuneMaterials[16]", F, "humanoidMeshes2[1]", F, "costuneMaterials[16]"},
      {17, "humanoidMeshes[1]", "costuneMaterials[17]", F, "humanoidMeshes2[1]", F, "costuneMaterials[17]"},
      {18, "humanoidMeshes[1]", "costuneMaterials[18]", F, "humanoidMeshes2[1]", F, "costuneMaterials[18]"},
      {19, "humanoidMeshes[1]", "costuneMaterials[19]", F, "humanoidMeshes2[1]", F, "costuneMaterials[19]"},
      {20, "humanoidMeshes[1]", "costuneMaterials[20]", F, "humanoidMeshes2[1]", F, "costuneMaterials[20]"},
      {21, "humanoidMeshes[1]", "costuneMaterials[21]", F, "humanoidMeshes2[1]", F, "costuneMaterials[21]"},
      {22, "humanoidMeshes[1]", "costuneMaterials[22]", F, "humanoidMeshes2[1]", F, "costuneMaterials[22]"},
      {23, "humanoidMeshes[1]", "costuneMaterials[23]", F, "humanoidMeshes2[1]", F, "costuneMaterials[23]"},
      {24, "humanoidMeshes[1]", "costuneMaterials[24]", F, "humanoidMeshes2[1]", F, "costuneMaterials[24]"},
      {25, "humanoidMeshes[10]", "costuneMaterials[25]", F, "humanoidMeshes2[10]", F, "costuneMaterials[25]"},
      {26, "humanoidMeshes[1]", "costuneMaterials[26]", F, "humanoidMeshes2[1]", F, "costuneMaterials[26]"},
      {27, "humanoidMeshes[1]", "costuneMaterials[27]", F, "humanoidMeshes2[1]", F, "costuneMaterials[27]"},
      {28, "humanoidMeshes[1]", "costuneMaterials[28]", F, "humanoidMeshes2[1]", F, "costuneMaterials[28]"},
      {29, "humanoidMeshes[1]", "costuneMaterials[29]", F, "humanoidMeshes2[1]", F, "costuneMaterials[29]"},
      {30, "humanoidMeshes[11]", "costuneMaterials[30]", F, "humanoidMeshes2[11]", F, "costuneMaterials[30]"},
      {31, "humanoidMeshes[12]", "costuneMaterials[31]", F, "humanoidMeshes2[12]", F, "costuneMaterials[31]"},
  };
  Character& girl0 = bound(0, 0, 0);
  Character& girl1 = bound(0, 0, 1);
  for (const Row& r : rows) {
    SCOPED_TRACE("costume " + std::to_string(r.cosNo));
    resetBody(girl0);
    resetBody(girl1);
    main->costumeEyeChange(girl0.no, r.cosNo, 3, 0);
    main->costumeEyeChange(girl1.no, r.cosNo, 3, 0);
    EXPECT_EQ(meshOf(girl0), r.mesh0);
    EXPECT_EQ(slotsOf(girl0), (std::vector<std::string>{r.slot00, r.slot01}));
    EXPECT_EQ(meshOf(girl1), r.mesh1);
    EXPECT_EQ(slotsOf(girl1), (std::vector<std::string>{r.slot10, r.slot11}));
    EXPECT_EQ(girl0.cosNo, 0) << "the record keeps its own costume";
  }
}

// Levels 1 and 2 take the reduced bodies except for the costumes with only a full one; a level
// outside 0 to 2 keeps the mesh; model 1 has one table for every level.
TEST_F(LooksTest, LevelArgumentPicksTheBodyTable) {
  struct Row {
    int model, cosNo, lod;
    const char* mesh;
  };
  const Row rows[] = {
      {0, 1, 1, "humanoidMeshesLOD[1]"},  {0, 1, 2, "humanoidMeshesLOD2[1]"}, {0, 9, 2, "humanoidMeshesLOD2[1]"},
      {0, 0, 1, "humanoidMeshesLOD[0]"},  {0, 3, 1, "humanoidMeshes[3]"},     {0, 11, 2, "humanoidMeshes[8]"},
      {0, 12, 1, "humanoidMeshes[7]"},    {0, 25, 1, "humanoidMeshes[10]"},   {0, 1, 3, "start"},
      {0, 0, -1, "start"},                {0, 4, 3, "humanoidMeshes[4]"},     {1, 1, 2, "humanoidMeshes2[1]"},
      {1, 9, 7, "start"},
  };
  Character& girl0 = bound(0, 0, 0);
  Character& girl1 = bound(0, 0, 1);
  for (const Row& r : rows) {
    SCOPED_TRACE("model " + std::to_string(r.model) + " costume " + std::to_string(r.cosNo) + " level " +
                 std::to_string(r.lod));
    Character& c = r.model == 1 ? girl1 : girl0;
    resetBody(c);
    main->costumeEyeChange(c.no, r.cosNo, 0, r.lod);
    EXPECT_EQ(meshOf(c), r.mesh);
    const std::vector<std::string> slots = slotsOf(c);
    EXPECT_TRUE(slots[0] == "faceMaterials[0]" || slots[1] == "faceMaterials[0]")
        << "the materials change at every level";
  }
  // The character-number form names the table it took by costume number; the record form is quiet.
  eng::LogCapture log;
  main->costumeEyeChange(girl0.no, 1, 0, 1);
  main->costumeEyeChange(girl1.no, 3, 0, 0);
  main->costumeEyeChange2(&girl0, 2, 0, 2);
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(log.contains("humanoidMeshes_21"));
  EXPECT_TRUE(log.contains("humanoidMeshes23"));
}

TEST_F(LooksTest, BoysBodyClampsAndEyesAndTheNumberSixtyLine) {
  fillTo(20);
  Character& boy = bound(0, 1);
  boy.hairColor = 7;
  // Costume 8 is worn as 6 and hair colour 7 as 4; the eye colour plays no part.
  resetBody(boy);
  main->costumeEyeChange(boy.no, 8, 6, 0);
  EXPECT_EQ(meshOf(boy), "maleMesh[6]");
  EXPECT_EQ(slotsOf(boy), (std::vector<std::string>{"maleCos[6]", "maleHairFace[4]"}));
  // Costumes 0 and 5 put the face first.
  main->costumeEyeChange(boy.no, 5, 0, 0);
  EXPECT_EQ(slotsOf(boy), (std::vector<std::string>{"maleHairFace[4]", "maleCos[5]"}));

  // From number 60 boys follow the girls' rules with the boys' clamps.
  fillTo(60);
  Character& late = bound(0, 1);
  ASSERT_EQ(late.no, 60);
  resetBody(late);
  main->costumeEyeChange(late.no, 9, 6, 0);
  EXPECT_EQ(meshOf(late), "humanoidMeshes[6]");
  EXPECT_EQ(slotsOf(late), (std::vector<std::string>{"costuneMaterials[6]", "faceMaterials[4]"}));
}

TEST_F(LooksTest, VetoedAndUnboundCharactersKeepTheirBody) {
  Character& p = player(1, 0);
  for (int type : {45, 47, 50, 52, 53, 54}) {
    Character& c = bound(0);
    c.type = type;
    resetBody(c);
    main->costumeEyeChange(c.no, 2, 1, 0);
    EXPECT_EQ(meshOf(c), "start") << type;
    EXPECT_EQ(slotsOf(c)[0], "start0") << type;
  }
  // The player of a model above 1 keeps the model's own body; of model 1 it is dressed.
  ASSERT_EQ(p.no, 2);
  ASSERT_TRUE(p.skinRender);
  resetBody(p);
  p.model = 2;
  main->costumeEyeChange(2, 2, 1, 0);
  EXPECT_EQ(meshOf(p), "start");
  p.model = 1;
  main->costumeEyeChange(2, 2, 1, 0);
  EXPECT_EQ(meshOf(p), "humanoidMeshes2[2]");

  Character& bare = make("", 0);
  main->costumeEyeChange(bare.no, 2, 1, 0);  // no body renderer: nothing to dress
  main->costumeEyeChange2(nullptr, 2, 1, 0);
  main->costumeEyeChange(-1, 2, 1, 0);
}

// The nurse's body is skinned by two bones; model 1 leaves the quality alone.
TEST_F(LooksTest, NurseBodyTakesTwoBones) {
  Character& nurse = bound(4);
  nurse.skinRender->setQuality(eng::SkinQuality::Bone1);
  main->costumeEyeChange(nurse.no, 1, 0, 0);
  EXPECT_EQ(nurse.skinRender->quality(), eng::SkinQuality::Bone2);
  nurse.model = 1;
  nurse.skinRender->setQuality(eng::SkinQuality::Bone1);
  main->costumeEyeChange(nurse.no, 1, 0, 0);
  EXPECT_EQ(nurse.skinRender->quality(), eng::SkinQuality::Bone1);
}

// Eye colours are clamped; a costume past the table leaves its slot as it was, with one warning
// for that table and index however often it is asked.
TEST_F(LooksTest, ClampsAndIndexesPastTheTables) {
  Character& girl = bound(0);
  resetBody(girl);
  main->costumeEyeChange(girl.no, 0, 9, 0);
  EXPECT_EQ(slotsOf(girl)[1], "faceMaterials[6]");
  main->costumeEyeChange(girl.no, 0, -3, 0);
  EXPECT_EQ(slotsOf(girl)[1], "faceMaterials[0]");

  resetBody(girl);
  eng::LogCapture log;
  main->costumeEyeChange(girl.no, 40, 2, 0);
  main->costumeEyeChange(girl.no, 40, 2, 0);
  EXPECT_EQ(meshOf(girl), "humanoidMeshes[1]");
  EXPECT_EQ(slotsOf(girl), (std::vector<std::string>{"start0", "faceMaterials[2]"}));
  int warnings = 0;
  for (const std::string& line : log.lines())
    warnings += line.find("costuneMaterials has no entry 40") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(girl.shownCosNo, 40) << "the costume asked for is noted";
}

// The hair styles: rigid or skinned, and which colour tables go to which slot.
TEST_F(LooksTest, HairStylesTakeTheirColourTables) {
  struct Row {
    int style;
    bool skinned;
    std::vector<std::string> slots;  // empty: the resource's own materials
  };
  const Row rows[] = {
      {1, false, {"hairMaterials[4]"}},
      {3, false, {"hairMaterials[4]"}},
      {7, false, {"NakahairMaterials[4]", "hairMaterials[4]"}},
      {15, false, {"hair02[4]"}},
      {16, false, {"hair01[4]"}},
      {17, false, {}},
      {18, true, {"hairMaterials[4]"}},
      {19, true, {}},
      {20, true, {"hair02[4]"}},
      {21, true, {}},
      {24, true, {}},
  };
  Character& girl = bound(0);
  for (const Row& r : rows) {
    SCOPED_TRACE("style " + std::to_string(r.style));
    main->setupHair(girl.no, r.style, false, 4, 0, 0, 1);
    const eng::Renderer* hair = r.skinned ? static_cast<const eng::Renderer*>(girl.myHair2.get()) : girl.myHair.get();
    ASSERT_NE(hair, nullptr);
    EXPECT_EQ(bool(girl.myHairObj), r.skinned);
    EXPECT_EQ(bool(girl.myHair), !r.skinned);
    std::vector<std::string> slots;
    for (const eng::MaterialPtr& m : hair->sharedMaterials()) slots.push_back(m ? m->name() : "none");
    EXPECT_EQ(slots, r.slots);
    world.step();
  }
  // Mirroring style 7 turns its width.
  main->setupHair(girl.no, 7, true, 0, 0, 0, 1);
  ASSERT_TRUE(girl.myHair);
  EXPECT_LT(girl.myHair->object().localScale().x, 0.0f);
  EXPECT_GT(girl.myHair->object().localScale().z, 0.0f);
}

TEST_F(LooksTest, GlassesByNumber) {
  struct Row {
    int megane;
    const char* glasses;
  };
  const Row rows[] = {{4, "megane3"}, {2, "megane2"}, {1, "megane"}, {0, nullptr}, {-1, nullptr}};
  Character& girl = bound(0);
  for (const Row& r : rows) {
    main->setupHair(girl.no, 2, false, 0, 0, r.megane, 1);
    if (r.glasses) {
      ASSERT_TRUE(girl.myMegane) << r.megane;
      EXPECT_EQ(girl.myMegane->object().name(), r.glasses);
    } else {
      EXPECT_FALSE(girl.myMegane) << r.megane;
    }
    world.step();
  }
}

// The player's girl wears the skinned forms of styles 1, 15 and 17; a girl of the cast wears the
// rigid style 1. The record keeps the number.
TEST_F(LooksTest, PlayerGirlWearsTheSkinnedFormsOfThreeStyles) {
  Character& p = player(0, 0);
  struct Row {
    int record;
    const char* worn;
  };
  for (const Row& r : {Row{1, "Hair0018"}, Row{15, "Hair0020"}, Row{17, "Hair0021"}, Row{3, "Hair003"}}) {
    p.hairNo = r.record;
    main->setupHair(2, r.record, false, 0, 0, 0, 1);
    const eng::SceneObject* hair = p.myHair ? &p.myHair->object() : p.myHairObj.get();
    ASSERT_NE(hair, nullptr) << r.record;
    EXPECT_EQ(hair->name(), r.worn);
    EXPECT_EQ(p.hairNo, r.record);
    world.step();
  }
  Character& girl = bound(0);
  main->setupHair(girl.no, 1, false, 0, 0, 0, 1);
  ASSERT_TRUE(girl.myHair);
  EXPECT_EQ(girl.myHair->object().name(), "Hair001");
}

// The player as a girl of models 2, 3 and 5 keeps the whole look of the model, glasses and blood
// included; as models 0 and 1 the look is built and the blood wiped first.
TEST_F(LooksTest, PlayerLookByModel) {
  struct Row {
    int model;
    bool built;
  };
  for (const Row& r : {Row{2, false}, Row{3, false}, Row{5, false}, Row{0, true}, Row{1, true}}) {
    SCOPED_TRACE("model " + std::to_string(r.model));
    Main::resetAllStatics();
    Character& p = player(r.model, 0);
    ASSERT_EQ(p.no, 2);
    eng::TexturePainter& painter = world.service<eng::TexturePainter>();
    painter.paint(p.object(), eng::Vec3(0.0f), eng::kIdentity, "blood");
    main->setupHair(2, 3, false, 0, 0, 2, 1);
    EXPECT_EQ(bool(p.myMegane), r.built);
    EXPECT_EQ(bool(p.myHair), r.built);
    EXPECT_EQ(painter.countOn(p.object()), r.built ? 0 : 1);
    EXPECT_EQ(ModManager::CharacterJudge(2), !r.built);
    world.destroy(&p.object());
    world.step();
  }
}

// The male player whose body renderer is not bound yet gets his glasses and nothing else.
TEST_F(LooksTest, MalePlayerBeforeBindingGetsOnlyGlasses) {
  Character& p = player(0, 1);
  p.skinRender.reset();
  main->setupHair(2, 3, false, 2, 0, 1, 2);
  EXPECT_TRUE(p.myMegane);
  EXPECT_FALSE(p.myHair);
  EXPECT_FALSE(p.myHairObj);
  EXPECT_EQ(p.shownCosNo, -1);
}

// The blood wipe needs both blood settings and the player's model; it touches nobody else.
TEST_F(LooksTest, FullRestoreWipesOnlyThePlayerWhileBloodIsOn) {
  main->fullRestore();  // no player yet
  Character& p = player(0, 0);
  Character& other = bound(0);
  eng::TexturePainter& painter = world.service<eng::TexturePainter>();
  struct Row {
    bool bloodOk, bloodOk2;
    int left;
  };
  for (const Row& r : {Row{false, true, 1}, Row{true, false, 1}, Row{true, true, 0}}) {
    painter.clear(p.object());
    painter.paint(p.object(), eng::Vec3(0.0f), eng::kIdentity, "blood");
    painter.paint(other.object(), eng::Vec3(0.0f), eng::kIdentity, "blood");
    Main::BloodOk = r.bloodOk;
    main->env1.BloodOK2 = r.bloodOk2;
    main->fullRestore();
    EXPECT_EQ(painter.countOn(p.object()), r.left) << r.bloodOk << r.bloodOk2;
  }
  EXPECT_EQ(painter.countOn(other.object()), 3);
}

// The editor's look: applied once the delay of frame time has passed (whatever the game speed),
// from the current record as it is then, while the game is paused; the routine lasts 0.4 s more.
TEST_F(LooksTest, ChangeElementsAppliesTheCurrentRecordAfterItsDelay) {
  Character& p = player(0, 0);
  main->cc = &p;
  world.setPaused(true);
  Main::speed4 = 7.0f;
  // Headless frames last 1/60 s.
  p.megane = 0;
  eng::RoutineHandle h = main->ChangeElements(0.5f);
  p.megane = 3;  // changed after the start: the look is read when the delay is over
  world.run(27);
  EXPECT_FALSE(p.myMegane) << "0.45 s of 0.5";
  world.run(4);
  ASSERT_TRUE(p.myMegane);
  EXPECT_EQ(p.myMegane->object().name(), "megane3");
  world.run(20);
  EXPECT_TRUE(h.alive()) << "0.33 s of the last 0.4";
  world.run(6);
  EXPECT_FALSE(h.alive());

  // With no delay the look is there as the call returns.
  p.megane = 1;
  main->ChangeElements(0.0f);
  ASSERT_TRUE(p.myMegane);
  EXPECT_EQ(p.myMegane->object().name(), "megane");
}

}  // namespace
}  // namespace game::testing
