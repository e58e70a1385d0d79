/*
 * Pins down the fixed text and number tables of the game: their lengths, entries at known places,
 * and the way rows are addressed. Most tables are flat arrays read with index arithmetic, such as
 * two cells per pair or three per mission, so inserting or removing an entry shifts what every
 * later index finds. The tests share no state; they read the constant tables directly, partly
 * through a helper that views tables of different lengths as one type.
 */
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "game/core/main.h"
#include "game/core/world_tables.h"

namespace game {
namespace {

using namespace tables;

// Gives tables of different sizes one common type, so they can sit in one list. It is only a view
// and copies nothing.
std::span<const char* const> all(const auto& table) { return {table.data(), table.size()}; }

// Some lengths are products that the readers rely on: 118 is 59 pairs and 75 is 25 missions of
// three cells.
TEST(WorldTablesTest, LengthsAreThoseReadersDrawOver) {
  struct Case {
    const char* name;
    size_t size, expected;
  } cases[] = {
      {"weapons22", weapons22.size(), 31}, {"weapons", weapons.size(), 26},
      {"foods", foods.size(), 15},         {"items", items.size(), 3},
      {"hats", hats.size(), 5},            {"weekly", weekly.size(), 5},
      {"weeklyE", weeklyE.size(), 5},      {"help", help.size(), 81},
      {"helpE", helpE.size(), 60},         {"HelpSpa", HelpSpa.size(), 81},
      {"help_iOS", help_iOS.size(), 35},   {"helpE_iOS", helpE_iOS.size(), 41},
      {"HelpSpa_iOS", HelpSpa_iOS.size(), 54}, {"lnames", lnames.size(), 246},
      {"lnamesE", lnamesE.size(), 246},    {"fnames", fnames.size(), 303},
      {"fnamesE", fnamesE.size(), 303},    {"nameNo", nameNo.size(), 118},
      {"hairEyeColor", hairEyeColor.size(), 118}, {"missionJ", missionJ.size(), 75},
      {"missionE", missionE.size(), 75},
  };
  for (const Case& c : cases) EXPECT_EQ(c.size, c.expected) << c.name;
}

TEST(WorldTablesTest, NameTablesHoldDistinctNonEmptyEntries) {
  struct Case {
    const char* name;
    std::span<const char* const> table;
  } cases[] = {{"lnames", all(lnames)}, {"lnamesE", all(lnamesE)}, {"fnames", all(fnames)},
               {"weapons22", all(weapons22)}, {"foods", all(foods)}, {"help", all(help)},
               {"HelpSpa", all(HelpSpa)}, {"helpE", all(helpE)}, {"HelpSpa_iOS", all(HelpSpa_iOS)}};
  for (const Case& c : cases) {
    std::set<std::string_view> seen;
    for (const char* e : c.table) {
      EXPECT_NE(std::string_view(e), "") << c.name;
      // The set compares the text, not the pointer, and starts empty for each table, so the same
      // entry may occur in two tables but not twice in one.
      EXPECT_TRUE(seen.insert(e).second) << c.name << " repeats " << e;
    }
  }
  for (size_t i = 0; i < fnames.size(); ++i) EXPECT_STREQ(fnames[i], fnamesE[i]);
  EXPECT_STREQ(lnames[50], "ぎんとき");
  EXPECT_STREQ(lnamesE[50], "银时");
  EXPECT_STREQ(fnames[302], "齋藤");
  // Compares addresses: Main must refer to this very table and not hold a copy.
  EXPECT_EQ(&Main::lnames, &lnames);
}

TEST(WorldTablesTest, EveryHintTableHasTextInEveryRow) {
  // These two tables are checked for empty rows only; they are not in the list for distinct
  // entries above.
  for (auto table : {all(help_iOS), all(helpE_iOS)})
    for (const char* e : table) EXPECT_NE(std::string_view(e), "");
}

TEST(WorldTablesTest, HelpTablesLineUpAtTheTellingRows) {
  EXPECT_STREQ(help[3], "好きな人への評価が150を超えるとハートが出る");
  EXPECT_STREQ(HelpSpa[3], "对喜欢的人的评价超过150就会出现爱心");
  EXPECT_STREQ(helpE[3], "Heartmark will appear if the rating for a favorite person exceeds 150");
  EXPECT_STREQ(help[27], "相手への評価が50を超えると「告白」できる");
  EXPECT_STREQ(HelpSpa[27], "对对方的评价超过50就可以「告白」");
}

TEST(WorldTablesTest, ItemTables) {
  // Item numbers start at 100, so item 113 is entry 13. Items 126 and 130 exist only in weapons22,
  // since weapons ends at entry 25.
  EXPECT_STREQ(weapons22[113 - 100], "lowball");
  EXPECT_STREQ(weapons[113 - 100], "矮脚酒杯");
  EXPECT_STREQ(weapons22[126 - 100], "SMG");
  EXPECT_STREQ(weapons22[130 - 100], "flamegun");
  EXPECT_STREQ(foods[14], "袋子(包)");
  EXPECT_STREQ(hats[0], "ArmyHat");
}

TEST(WorldTablesTest, WeekdaysRepeatEveryFiveDays) {
  EXPECT_STREQ(weekly[5 % 5], "月");
  EXPECT_STREQ(weeklyE[5 % 5], "星期一");
  EXPECT_STREQ(weekly[4], "金");
}

TEST(WorldTablesTest, PairTablesIndexTheNameTables) {
  // Pair k lies at 2k and 2k + 1: first an index into fnames, then one into lnames. The last pair,
  // 58, uses cells 116 and 117.
  for (size_t k = 0; k < 59; ++k) {
    EXPECT_LT(nameNo[2 * k], static_cast<int>(fnames.size())) << k;
    EXPECT_LT(nameNo[2 * k + 1], static_cast<int>(lnames.size())) << k;
  }
  EXPECT_STREQ(fnames[nameNo[0]], "飯");
  EXPECT_STREQ(lnames[nameNo[1]], "りな");
  EXPECT_STREQ(fnames[nameNo[2 * 58]], "中澤");
  EXPECT_STREQ(lnames[nameNo[2 * 58 + 1]], "ねね");
  EXPECT_EQ(hairEyeColor[2 * 56], 4);
  EXPECT_EQ(hairEyeColor[2 * 56 + 1], 8);
}

TEST(WorldTablesTest, MissionRows) {
  // Mission n fills cells 3n to 3n + 2 with title, money and gp, so mission 20 starts at cell 60.
  auto title = [](const auto& t, int n) { return std::string_view(t[static_cast<size_t>(3 * n)]); };
  auto money = [](int n) { return std::string_view(missionJ[static_cast<size_t>(3 * n + 1)]); };
  auto gp = [](int n) { return std::string_view(missionJ[static_cast<size_t>(3 * n + 2)]); };
  EXPECT_EQ(title(missionJ, 20), "空的");
  EXPECT_EQ(money(20), "0");
  EXPECT_EQ(gp(20), "0");
  EXPECT_EQ(title(missionJ, 15), "");
  EXPECT_EQ(title(missionJ, 17), "");
  EXPECT_EQ(money(9), "5000");
  EXPECT_EQ(gp(9), "30");
  for (int n = 0; n < 25; ++n) {
    // Only these two titles differ between the tables; the other 23 must stay equal, so a change
    // to one table has to be made in both.
    if (n == 19 || n == 23) {
      EXPECT_NE(title(missionJ, n), title(missionE, n)) << n;
    } else {
      EXPECT_EQ(title(missionJ, n), title(missionE, n)) << n;
    }
  }
  EXPECT_EQ(title(missionE, 23), "在恋人面前亲吻朋友人");
}

}  // namespace
}  // namespace game
