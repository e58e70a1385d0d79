// The player-model registry: the model button's cycle, the model key's hash and text, the one
// filling of the registry, the fixed-look veto, the title label and the player objects it makes.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "game/interface/mod_manager.h"
#include "model_fixture.h"

namespace game::testing {
namespace {

using Mod::ModData;
using MS = ModManager::MS;

struct ModManagerTest : ModelFixture {
  Character& record() { return make("", 0); }
};

TEST_F(ModManagerTest, SixPressesCycleThroughEveryModelAndUnknownPairsGoToTheFirst) {
  Character& cc = record();
  cc.model = 0;
  cc.sex = 0;
  const std::vector<MS> passed = {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 0}};
  for (const MS& want : passed) {
    ModManager::SetNextPlayerCharacter(cc);
    EXPECT_EQ((MS{cc.model, cc.sex}), want) << want.ToString();
  }
  for (const MS& odd : {MS{4, 0}, MS{0, 2}, MS{-1, 0}}) {
    cc.model = odd.model;
    cc.sex = odd.sex;
    ModManager::SetNextPlayerCharacter(cc);
    EXPECT_EQ((MS{cc.model, cc.sex}), (MS{0, 0})) << odd.ToString();
  }
}

TEST_F(ModManagerTest, KeysHashByModelAndSexAndStayDistinct) {
  EXPECT_EQ((MS{1, 0}).GetHashCode(), 397);
  EXPECT_EQ((MS{0, 397}).GetHashCode(), 397);
  EXPECT_FALSE((MS{1, 0}).Equals(MS{0, 397}));
  std::unordered_map<MS, int, MS::Hash> both{{MS{1, 0}, 1}, {MS{0, 397}, 2}};
  EXPECT_EQ(both.size(), 2u);
  EXPECT_EQ(both.at(MS{0, 397}), 2);
  EXPECT_EQ((MS{5, 0}).ToString(), "model: 5, sex: 0");
  EXPECT_EQ((MS{-2, 1}).ToString(), "model: -2, sex: 1");
  // 32-bit arithmetic: a large model wraps instead of overflowing.
  EXPECT_EQ((MS{10000000, 3}).GetHashCode(), static_cast<int>(10000000u * 397u) ^ 3);
}

TEST_F(ModManagerTest, InitFillsTheRegistryOnce) {
  // The component registration already filled it.
  ASSERT_TRUE(ModManager::loaded);
  {
    eng::LogCapture log;
    ModManager::Init();
    EXPECT_TRUE(log.lines().empty());
  }
  EXPECT_EQ(ModManager::MS2Data.size(), 1u);
  EXPECT_EQ(ModManager::PlayerList.size(), 5u);

  // Filled afresh (a fresh process), it registers each extra model and chains the cycle.
  ModManager::loaded = false;
  ModManager::MS2Data.clear();
  ModManager::PlayerList.clear();
  eng::LogCapture log;
  ModManager::Init();
  EXPECT_TRUE(log.contains("mod register done"));
  ASSERT_EQ(ModManager::MS2Data.size(), 1u);
  const ModData& d = ModManager::MS2Data.at(MS{5, 0});
  EXPECT_EQ(d.path, "Mod/shejing");
  EXPECT_EQ(d.type, 44);
  EXPECT_EQ(d.selectionName, "蛇精");
  EXPECT_EQ(ModManager::PlayerList.at(MS{3, 0}), (MS{5, 0}));
  EXPECT_FALSE(ModManager::PlayerList.contains(MS{5, 0})) << "the last model has no successor";
  EXPECT_EQ(ModManager::GetFirst(), (MS{5, 0}));
}

TEST_F(ModManagerTest, CharacterJudgeFixesTheLookOfGuardsZombiesAndThePlayersOwnRigs) {
  fillTo(2);
  Character& p = record();
  ASSERT_EQ(p.no, 2);
  struct Pair {
    int model, sex;
    bool fixed;
  };
  for (const Pair& k : {Pair{2, 0, true}, Pair{3, 0, true}, Pair{5, 0, true}, Pair{0, 0, false}, Pair{1, 0, false},
                        Pair{0, 1, false}, Pair{2, 1, false}}) {
    p.model = k.model;
    p.sex = k.sex;
    EXPECT_EQ(ModManager::CharacterJudge(2), k.fixed) << k.model << "," << k.sex;
  }
  Character& c = record();
  for (int type : {0, 1, 4, 40, 44, 45, 47, 50, 51, 52, 53, 54, 55}) {
    c.type = type;
    const bool fixed = type == 45 || type == 47 || type == 50 || (type >= 52 && type <= 54);
    EXPECT_EQ(ModManager::CharacterJudge(c.no), fixed) << type;
  }
  // A cast character in a special model is not the player: its look is built.
  c.type = 0;
  c.model = 5;
  EXPECT_FALSE(ModManager::CharacterJudge(c.no));
  EXPECT_FALSE(ModManager::CharacterJudge(-1));
  EXPECT_FALSE(ModManager::CharacterJudge(Main::castSize()));
  Main::clearCharacterSlot(c.no);
  EXPECT_FALSE(ModManager::CharacterJudge(c.no));
}

TEST_F(ModManagerTest, IsModRegionOnlyForRegisteredExtraModels) {
  Character& cc = record();
  for (const MS& k : {MS{5, 0}, MS{0, 0}, MS{2, 0}, MS{5, 1}, MS{4, 0}}) {
    cc.model = k.model;
    cc.sex = k.sex;
    EXPECT_EQ(ModManager::IsModRegion(cc), (k == MS{5, 0})) << k.ToString();
  }
}

// The settings label refresh writes the model's name on the title editor, only while it shows.
TEST_F(ModManagerTest, TitleLabelFollowsTheSettingsPairWhileTheEditorShows) {
  eng::SceneObject& canvas = world.createObject("Canvas");
  eng::SceneObject& top = world.createObject("TopMenu", &canvas);
  eng::SceneObject& button = world.createObject("Button18", &top);
  eng::Text& text = world.createObject("Text", &button).addComponent<eng::Text>();
  text.setText("18");
  struct Row {
    int model, sex;
    const char* label;
  };
  const Row rows[] = {{0, 0, "女孩1"}, {0, 1, "男孩"}, {1, 0, "女孩2"}, {2, 0, "直子"},
                      {3, 0, "樱花"},  {5, 0, "蛇精"}, {4, 0, "男孩"},  {2, 1, "男孩"}};
  for (const Row& r : rows) {
    main->env1.model = r.model;
    main->env1.sex = r.sex;
    main->setButton();
    EXPECT_EQ(text.text(), r.label) << r.model << "," << r.sex;
  }
  // A new settings record plays the extra model.
  main->env1 = envData{};
  ModManager::SetTopMenu(main->env1);
  EXPECT_EQ(text.text(), "蛇精");
  top.setActive(false);
  main->env1.model = 0;
  ModManager::SetTopMenu(main->env1);
  EXPECT_EQ(text.text(), "蛇精");
}

// The model button's object: made for the record's pair at the origin and kept as the player's.
TEST_F(ModManagerTest, NextPlayerModelIsMadeAtTheOriginAsThePlayersObject) {
  fillTo(3);
  Character& cc = *Main::character(2);
  struct Row {
    int model, sex;
    const char* name;
  };
  for (const Row& r : {Row{1, 0, "f05_h_satomi(Clone)"}, Row{3, 0, "p_Sakura(Clone)"}, Row{5, 0, "shejing(Clone)"},
                       Row{0, 1, "m01_h_satosi(Clone)"}, Row{4, 0, "m01_h_satosi(Clone)"}}) {
    cc.model = r.model;
    cc.sex = r.sex;
    eng::SceneObject* o = ModManager::SetNextPlayerCharacterModel(world, cc);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name(), r.name);
    EXPECT_EQ(Main::ch[2].get(), o);
    EXPECT_EQ(o->position(), eng::Vec3(0.0f));
    EXPECT_EQ(o->rotation(), eng::kIdentity);
  }
}

}  // namespace
}  // namespace game::testing
