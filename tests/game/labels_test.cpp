// The characters' own names of the cast (given, family, display), the class of a number and the
// floating name label written to the label meshes.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/renderer.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/game_fixture.h"

namespace game {
namespace {

using testing::GameFixture;

constexpr int kTozaki = 134;  // family name 戸崎
constexpr int kHitomi = 130;  // given name ひとみ / 瞳

struct LabelsTest : GameFixture {
  LabelsTest() {
    spawnCast(63);
    for (int no = 0; no < Main::castSize(); ++no) {
      Character& c = *Main::character(no);
      c.fname = kTozaki;
      c.lname = kHitomi;
      c.main = main;
    }
  }
  Character& at(int no) { return *Main::character(no); }
  // Gives character `no` its two label meshes, as the model binding does.
  void giveLabel(int no) {
    Character& c = at(no);
    c.StatusText = &world.createObject("StatusText").addComponent<eng::TextMesh>();
    c.StatusTextOutline = &world.createObject("StatusTextOutline").addComponent<eng::TextMesh>();
  }
  std::string label(int no) { return at(no).StatusText->text(); }
  std::string outline(int no) { return at(no).StatusTextOutline->text(); }
  void mask(int no) {
    at(no).holdItem2 = &world.createObject("FaceMask");
  }
  // The name of an ordinary character in each variant.
  static std::string ja() { return std::string(Main::fnames[kTozaki]) + " " + Main::lnames[kHitomi]; }
  static std::string zh() { return std::string(Main::lnamesE[kHitomi]) + " " + Main::fnamesE[kTozaki]; }
};

TEST_F(LabelsTest, StudentNameAndLabelInBothVariants) {
  giveLabel(19);
  Main::English = false;
  EXPECT_EQ(at(3).getName(19), "戸崎 ひとみ");
  at(19).StatusNameUpdate();
  EXPECT_EQ(label(19), "戸崎 ひとみ(3組#20)");
  EXPECT_EQ(outline(19), label(19));

  Main::English = true;
  EXPECT_EQ(at(3).getName(19), "瞳 戸崎");
  at(19).StatusNameUpdate();
  EXPECT_EQ(label(19), "瞳 戸崎\n(班级3 #20)");
  EXPECT_EQ(outline(19), label(19));
}

TEST_F(LabelsTest, TheAnswerDoesNotDependOnWhoIsAsked) {
  main->env1.userName = "Mika";
  at(7).main = {};  // asked before its start-up bound the manager
  for (int asker : {0, 2, 7, 62}) {
    EXPECT_EQ(at(asker).getName(19), ja()) << asker;
    EXPECT_EQ(at(asker).getName(2), "Mika") << asker;
  }
}

TEST_F(LabelsTest, MalePlayerWithoutCustomName) {
  giveLabel(2);
  at(2).sex = 1;
  Main::English = false;
  EXPECT_EQ(at(5).getName(2), "伊藤 さとし");
  EXPECT_EQ(at(5).getLname(2), "聪");
  EXPECT_EQ(at(5).getFname(2), "伊藤");
  at(2).StatusNameUpdate();
  EXPECT_EQ(label(2), "伊藤 さとし(1組#3)");
  Main::English = true;
  EXPECT_EQ(at(5).getName(2), "伊藤智");
  EXPECT_EQ(at(5).getLname(2), "聪");
  EXPECT_EQ(at(5).getFname(2), "伊藤");

  at(2).sex = 0;  // the female player takes her names from the tables
  EXPECT_EQ(at(5).getName(2), zh());
}

TEST_F(LabelsTest, CustomNamesReplaceTheWholeName) {
  giveLabel(2);
  giveLabel(9);
  at(2).sex = 1;
  main->env1.userName = "Mika";
  main->env1.loverName = "Ken";
  at(2).lover = 9;
  for (bool english : {false, true}) {
    Main::English = english;
    for (const auto& name : {at(4).getName(2), at(4).getLname(2), at(4).getFname(2)}) EXPECT_EQ(name, "Mika");
    for (const auto& name : {at(4).getName(9), at(4).getLname(9), at(4).getFname(9)}) EXPECT_EQ(name, "Ken");
    EXPECT_EQ(at(4).getName(3), english ? zh() : ja());
  }
  Main::English = false;
  at(2).StatusNameUpdate();
  EXPECT_EQ(label(2), "Mika(1組#3)");
  at(9).StatusNameUpdate();
  EXPECT_EQ(label(9), "Ken(2組#10)");

  // The partner rule comes first: a partner number equal to the player's shows loverName.
  at(2).lover = 2;
  EXPECT_EQ(at(4).getName(2), "Ken");
  EXPECT_EQ(at(4).getName(9), ja());

  // A long typed name is cut on the label only, at whole characters; the name stays whole.
  main->env1.loverName = "ケンイチロウ・ヤマモトノスケ・タロウ";
  EXPECT_EQ(at(4).getName(2), "ケンイチロウ・ヤマモトノスケ・タロウ");
  at(2).StatusNameUpdate();
  EXPECT_EQ(label(2), "ケンイチロウ・ヤマモトノスケ・タ…(1組#3)");
  main->env1.loverName = "Ken";

  // Empty custom names do not apply; without a partner the partner name is nobody's.
  main->env1.userName.clear();
  at(2).lover = -1;
  EXPECT_EQ(at(4).getName(2), "伊藤 さとし");
  EXPECT_EQ(at(4).getName(9), ja());
}

TEST_F(LabelsTest, MaskHidesTheNameAndOnlyThePlayersLabel) {
  giveLabel(2);
  giveLabel(5);
  mask(2);
  mask(5);
  main->env1.userName = "Mika";  // the mask wins over the custom name
  for (bool english : {false, true}) {
    Main::English = english;
    EXPECT_EQ(at(3).getName(2), "不明");
    EXPECT_EQ(at(3).getLname(2), "不明");
    EXPECT_EQ(at(3).getFname(2), "不明");
    at(2).StatusNameUpdate();
    EXPECT_EQ(label(2), "不明");
    EXPECT_EQ(outline(2), "不明");

    EXPECT_EQ(at(3).getName(5), "不明");
    EXPECT_EQ(at(3).getLname(5), Main::English ? Main::lnamesE[kHitomi] : Main::lnames[kHitomi]);
    at(5).StatusNameUpdate();
    EXPECT_EQ(label(5), english ? "不明\n(班级1 #6)" : "不明(1組#6)");
  }
  at(5).holdItem2 = &world.createObject("bag");
  EXPECT_EQ(at(3).getName(5), zh());
}

TEST_F(LabelsTest, FixedGivenNamesWhateverTypeOrSex) {
  struct Case {
    int no;
    const char* ja;
    const char* zh;
  } cases[] = {{7, "そら", "空"},     {14, "あさと", "浅野"}, {22, "きょうた", "京太"},
               {30, "けいや", "敬也"}, {34, "はやと", "隼人"}, {36, "だいき", "大辉"},
               {40, "よしき", "吉树"}, {45, "りん", "铃"}};
  for (const Case& c : cases) {
    at(c.no).sex = c.no % 2;
    at(c.no).type = c.no == 40 ? 40 : 0;
    Main::English = false;
    EXPECT_EQ(at(0).getLname(c.no), c.ja);
    EXPECT_EQ(at(0).getName(c.no), std::string(Main::fnames[kTozaki]) + " " + c.ja);
    Main::English = true;
    EXPECT_EQ(at(0).getLname(c.no), c.zh);
    EXPECT_EQ(at(0).getName(c.no), std::string(c.zh) + " " + Main::fnamesE[kTozaki]);
  }
  EXPECT_EQ(at(0).getLname(8), Main::lnamesE[kHitomi]);
}

TEST_F(LabelsTest, LabelByTypeInBothVariants) {
  struct Case {
    int no, type;
    const char* ja;  // suffix after the Japanese name, or the whole label when `whole`
    const char* zh;
    bool whole;
  } cases[] = {
      {50, 1, "(3組担任)", "\n(班级3 教师)", false},
      {54, 2, "(事務)", "\n(职员)", false},
      {55, 3, "(校長)", "\n(校长)", false},
      {56, 4, "(養護)", "\n(护理)", false},
      {61, 45, "樱花", "樱花", true},
      {59, 47, "奈绪子", "奈绪子", true},
      {62, 50, "ゾンビ", "僵尸", true},
      {12, 51, "(ゾンビ)", "\n(僵尸)", false},
      {61, 52, "(ゾンビ)", "\n(僵尸)", false},
      {60, 53, "(ゾンビ)", "\n(僵尸)", false},
      {57, 40, "(モブ)", "\n(群众)", false},
      {58, 41, "(モブ)", "\n(群众)", false},
      {20, 44, "(モブ)", "\n(群众)", false},
      {62, 54, "(モブ)", "\n(群众)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    giveLabel(c.no);
    at(c.no).type = c.type;
    for (bool english : {false, true}) {
      Main::English = english;
      at(c.no).StatusNameUpdate();
      const std::string suffix = english ? c.zh : c.ja;
      EXPECT_EQ(label(c.no), c.whole ? suffix : (english ? zh() : ja()) + suffix);
      EXPECT_EQ(outline(c.no), label(c.no));
    }
  }
}

// Curing a turned officer or maid writes its label from another character: the romanised name
// in Japanese mode, unlike the own label.
TEST_F(LabelsTest, LabelWrittenForAnotherCharacter) {
  giveLabel(61);
  giveLabel(59);
  giveLabel(19);
  at(61).type = 45;
  at(59).type = 47;
  Main::English = false;
  at(3).StatusNameUpdate(61);
  at(3).StatusNameUpdate(59);
  at(3).StatusNameUpdate(19);
  EXPECT_EQ(label(61), "Sakura");
  EXPECT_EQ(label(59), "Naoko");
  EXPECT_EQ(label(19), ja() + "(3組#20)");
  EXPECT_EQ(at(3).getName(61), "樱花");
  EXPECT_EQ(at(3).getName(59), "奈绪子");
  Main::English = true;
  at(3).StatusNameUpdate(61);
  EXPECT_EQ(label(61), "樱花");

  // The variant for another number is refused for a number without a record.
  at(3).StatusNameUpdate(99);
  at(3).StatusNameUpdate(-1);
}

TEST_F(LabelsTest, MissingRecordOrLabelMeshWritesNothing) {
  Main::clearCharacterSlot(9);
  for (int no : {9, -1, 63, 500}) {
    EXPECT_EQ(at(0).getName(no), "") << no;
    EXPECT_EQ(at(0).getLname(no), "") << no;
    EXPECT_EQ(at(0).getFname(no), "") << no;
  }
  at(4).StatusNameUpdate();  // no label meshes: nothing to write, nothing fails
  at(4).StatusText = &world.createObject("StatusText").addComponent<eng::TextMesh>();
  at(4).StatusNameUpdate();  // an outline is not required
  EXPECT_EQ(label(4), ja() + "(1組#5)");

  // A saved index outside the tables reads as an empty part rather than past the end.
  at(10).lname = 246;
  at(10).fname = -1;
  EXPECT_EQ(at(0).getName(10), " ");
}

TEST(ClassNoTest, ClassOfEveryKindOfNumber) {
  struct Case {
    int no, cls;
  } cases[] = {{0, 1},  {7, 1},  {8, 2},  {15, 2}, {16, 3}, {23, 3}, {24, 4}, {31, 4},
               {32, 5}, {39, 5}, {40, 6}, {47, 6}, {48, 1}, {49, 2}, {53, 6}, {54, 6},
               {56, 6}, {60, 6}, {70, 6}, {200, 6}};
  for (const Case& c : cases) EXPECT_EQ(Character::getMyClassNo(c.no), c.cls) << c.no;
}

}  // namespace
}  // namespace game
