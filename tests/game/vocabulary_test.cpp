// The shared word tables of the cast: their shape, the entries other code relies on, the food
// test by object name and the draw of a food.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/vocabulary.h"
#include "game/core/game.h"
#include "game/core/world_tables.h"

namespace game {
namespace {

// Readers draw random indices over whole tables and index the pairs by the same number, so
// the lengths are part of the data.
static_assert(Character::foods.size() == 16 && Character::foodsChina.size() == 16);
// Unlike the pair above, this table does not run alongside foods: its indexes end at 8, so a food
// number cannot be used on it unchecked.
static_assert(Character::foodsValue.size() == 9);
static_assert(Character::weapons.size() == 26 && Character::weaponsChina.size() == 26);
static_assert(Character::rank.size() == 4 && Character::rank2.size() == 8);
// The three tables of a set are the same line in female Japanese, male Japanese and Chinese, so
// one drawn number must be valid in all of them. A line added to one has to be added to the other
// two at the same place.
static_assert(Character::good.size() == 5 && Character::b_good.size() == 5 && Character::goodE.size() == 5);
static_assert(Character::bad.size() == 6 && Character::b_bad.size() == 6 && Character::badE.size() == 6);
static_assert(Character::good2.size() == 10 && Character::b_good2.size() == 10 &&
              Character::good2E.size() == 10);
static_assert(Character::bad2.size() == 12 && Character::b_bad2.size() == 12 &&
              Character::bad2E.size() == 12);
static_assert(Character::teach.size() == 6 && Character::teachJ.size() == 6);
static_assert(Character::clubNameJ.size() == 5 && Character::clubNameE.size() == 5);

std::filesystem::path assetRoot() { return std::filesystem::path(SCHOOL_ASSET_DIR); }

// Tables of different lengths are different types, hence the template. The result holds views, not
// copies, so the text of the table has to outlive it.
template <class Table>
std::vector<std::string_view> entries(const Table& t) {
  return std::vector<std::string_view>(t.begin(), t.end());
}

TEST(VocabularyTest, EveryLineHasTextAndOnlyTheNoClubNamesAreEmpty) {
  // The name beside each table appears in a failure and also decides below whether an empty entry
  // is expected. A new table is not checked until it is listed here.
  const std::vector<std::pair<const char*, std::vector<std::string_view>>> tables = {
      {"foods", entries(Character::foods)},     {"foodsChina", entries(Character::foodsChina)},
      {"weapons", entries(Character::weapons)}, {"weaponsChina", entries(Character::weaponsChina)},
      {"rank", entries(Character::rank)},       {"rank2", entries(Character::rank2)},
      {"good", entries(Character::good)},       {"b_good", entries(Character::b_good)},
      {"goodE", entries(Character::goodE)},     {"bad", entries(Character::bad)},
      {"b_bad", entries(Character::b_bad)},     {"badE", entries(Character::badE)},
      {"good2", entries(Character::good2)},     {"b_good2", entries(Character::b_good2)},
      {"good2E", entries(Character::good2E)},   {"bad2", entries(Character::bad2)},
      {"b_bad2", entries(Character::b_bad2)},   {"bad2E", entries(Character::bad2E)},
      {"teach", entries(Character::teach)},     {"teachJ", entries(Character::teachJ)},
      {"clubNameJ", entries(Character::clubNameJ)}, {"clubNameE", entries(Character::clubNameE)},
  };
  for (const auto& [name, table] : tables) {
    const bool club = std::string_view(name).starts_with("clubName");
    // Comparing the two booleans tests both directions: entry 0 of a club table must be empty, and
    // an empty entry anywhere else fails, clubNameJ[1] included.
    for (size_t i = 0; i < table.size(); ++i)
      EXPECT_EQ(table[i].empty(), club && i == 0) << name << "[" << i << "]";
  }
  EXPECT_EQ(Character::clubNameJ[1], "テニス部");
  EXPECT_EQ(Character::clubNameE[4], "空手道俱乐部");
}

TEST(VocabularyTest, LinesWithABreakAreSingleEntries) {
  // Neighbouring entries are checked together: if the line break had split entry 1 in two, the
  // text expected at 2 would have moved to 3.
  EXPECT_EQ(Character::goodE[1], "真的吗？\n 多谢。");
  EXPECT_EQ(Character::goodE[2], "我很开心。");
  EXPECT_EQ(Character::teachJ[5], "エジソンは\n1847年に\n生まれた");
  EXPECT_EQ(Character::teach[0], "E=mc² \n（质能方程式）");
  // The male Japanese lines differ from the female ones only where the wording is gendered.
  EXPECT_EQ(Character::b_bad[5], "いいかげんにしろ");
  EXPECT_EQ(Character::b_bad2[11], Character::bad2[11]);
}

// Food objects carry their item name: the names must be those of the catalogue and of the
// food resources, never the display texts.
TEST(VocabularyTest, FoodsAreTheItemNamesOfTheFoodResources) {
  EXPECT_EQ(Character::foods[0], "Cola");
  // The spelling is a key, since the loop below loads "foods/Hambuger"; changing it in the table
  // alone would break that lookup.
  EXPECT_EQ(Character::foods[4], "Hambuger");
  EXPECT_EQ(Character::foods[13], "medicine");
  EXPECT_EQ(Character::foods[15], "Shark");
  EXPECT_EQ(Character::foodsChina[15], "鲨鱼");
  // A repeated name would leave the set smaller than 16, and two food numbers could no longer be
  // told apart by object name.
  EXPECT_EQ(std::set<std::string_view>(Character::foods.begin(), Character::foods.end()).size(), 16u);

  registerComponents();
  eng::WorldDef def;
  def.assetRoot = assetRoot();
  eng::World world(def);
  for (std::string_view name : Character::foods) {
    const eng::SceneObject* o = world.resources().instantiate("foods/" + std::string(name));
    ASSERT_NE(o, nullptr) << name;
    // A fresh instance carries the suffix, and isFoods refuses "Cola(Clone)", so an instance needs
    // its bare name back before it counts as food.
    EXPECT_EQ(o->name(), std::string(name) + "(Clone)");
  }
}

TEST(VocabularyTest, WeaponsAreTheFirstObjectNamesOfTheWorldTable) {
  // The loop is bounded by the weapons table, so only the first 26 names of weapons22 are compared
  // and their order matters.
  for (size_t i = 0; i < Character::weapons.size(); ++i) {
    EXPECT_EQ(std::string_view(Character::weapons[i]), tables::weapons22[i]) << i;
  }
  EXPECT_EQ(std::string_view(Character::weapons[22]), "FaceMask");
  EXPECT_EQ(Character::weaponsChina[22], "防毒面具");
  EXPECT_EQ(std::string_view(Character::weapons[25]), "notepc");
  EXPECT_EQ(Character::weaponsChina[25], "笔记本电脑");
}

TEST(VocabularyTest, FoodTestGoesByExactObjectNameAndRefusesTheMedicine) {
  eng::World world;
  // These objects get a name and nothing else, so the answer can depend on the name alone. The
  // world owns them, and the pointers hold while it lives.
  const auto object = [&world](std::string name) -> const eng::SceneObject* {
    return &world.createObject(std::move(name));
  };
  for (size_t i = 0; i < Character::foods.size(); ++i)
    EXPECT_EQ(Character::isFoods(object(std::string(Character::foods[i]))), i != 13) << Character::foods[i];
  struct Case {
    const char* name;
    bool food;
  } cases[] = {
      {"medicine", false}, {"药品", false},      {"鲨鱼", false},  {"可乐", false},
      {"Shark", true},     {"Cola(Clone)", false}, {"cola", false}, {"", false},
      {"Sword", false},
  };
  // The cases cover display texts, a clone suffix, a change of case, an empty name and a weapon,
  // each of which a looser comparison could let through.
  for (const Case& c : cases) EXPECT_EQ(Character::isFoods(object(c.name)), c.food) << c.name;
  EXPECT_FALSE(Character::isFoods(nullptr));
}

TEST(VocabularyTest, DrawnFoodsComeFromTheFirstElevenOnly) {
  eng::World world;
  std::set<int> seen;
  // With an even draw, the chance that 3000 tries miss a given number is (10/11)^3000, far too
  // small to make the final count flaky.
  for (int i = 0; i < 3000; ++i) {
    const int f = Character::randomFoodNo();
    ASSERT_GE(f, 0);
    // The limit of 10 keeps the medicine, number 13, out of the draw, so a drawn number always
    // names something isFoods accepts.
    ASSERT_LE(f, 10);
    seen.insert(f);
  }
  EXPECT_EQ(seen.size(), 11u);  // every one of them can come up
}

}  // namespace
}  // namespace game
