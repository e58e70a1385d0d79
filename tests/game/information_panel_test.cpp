// The information panel on a hand-built cast: the whole text of a student in the three
// languages, the role line of every school type, the relation rows at their thresholds, the
// player's own panel, the number formats and the characters the panel refuses.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/game_fixture.h"

namespace game {
namespace {

using testing::GameFixture;

// These tests check the text that `Character::information` writes into a `Text` widget for a
// character chosen by number. The fixture builds a cast, gives its members the same name and hands
// the player the widget. A test then sets the language flags and the fields it cares about, calls
// `show` or `lineOf`, and compares the result with literal text. The language and several other
// inputs are statics of `Main`, so they must be set before the panel is rendered.
constexpr int kTozaki = 134;  // family name 戸崎
constexpr int kHitomi = 130;  // given name ひとみ / 瞳

enum class Lang { ja, zhB, zhA };

// Two flags encode three languages: ja clears both, zhB sets only `English`, and zhA sets both.
// `Spanish` is thus never set here without `English`.
void setLang(Lang lang) {
  Main::English = lang != Lang::ja;
  Main::Spanish = lang == Lang::zhA;
}

struct InformationPanelTest : GameFixture {
  eng::Text* panel = nullptr;

  InformationPanelTest() {
    spawnCast(57);
    giveStaffRoles();
    // Because the whole cast shares one name, a relation row identifies its person only by the
    // number in brackets.
    for (int no = 0; no < Main::castSize(); ++no) {
      Character& c = ch(no);
      c.fname = kTozaki;
      c.lname = kHitomi;
      c.main = main;
      // Sized to the player limit and zeroed, so tests can index it by character number and unset
      // evaluations print as 0.0.
      c.reputation.assign(Main::maxPlayer, 0.0f);
      c.state = Character::st::freetime;
    }
    // The fixture keeps its own pointer to the widget, so the text can still be read after a test
    // clears the player's `Text`.
    panel = &world.createObject("Text").addComponent<eng::Text>();
    player().Text = panel;
  }
  Character& player() { return ch(Main::playerNo); }
  // Returns whatever the widget holds after the call. For a refused number that is the previous
  // text, so refusal has to be tested with a known text set beforehand.
  std::string show(int no2) {
    player().information(no2);
    return panel->text();
  }
  // The line of the panel that begins with `head` (empty when none does).
  std::string lineOf(int no2, const std::string& head) {
    const std::string text = show(no2);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      // The last line has no newline after it, so `end` is then npos and the rest of the text is
      // taken.
      const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      if (line.rfind(head, 0) == 0) return line;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return {};
  }

  // Student 19 of class 3, leader of the tennis club, with every row shown.
  Character& describedStudent() {
    // The panel prints character numbers plus one: index 19 appears as #20, and lover 5 as #6.
    Character& c = ch(19);
    c.clubNo = 1;
    main->leaders[1] = 19;
    c.inteli = 55.25f;  // halves go away from zero: 55.3, and H.P 72.5 gives 73
    c.power = 80.0f;
    c.hp = 72.5f;
    c.hpMax = 100.0f;
    c.hungry = 30.0f;
    c.urine = 12.25f;
    c.o2 = 100.0f;
    c.money = 850;
    c.emotion = 15.0f;
    c.lover = 5;
    c.LoveMaxNo = 8;
    c.reputation[8] = 30.5f;
    c.HateMaxNo = 9;
    c.reputation[9] = -12.75f;
    // How 11 and 13 see C, whatever C thinks of them.
    c.LovedMaxNo = 11;
    c.LovedMax = 40.0f;
    c.reputation[11] = 0.0f;
    c.HatedMaxNo = 13;
    c.HatedMax = -20.0f;
    c.reputation[13] = 50.0f;
    c.TotalEval = 123.25f;
    c.AVGEval = 2.5f;
    // This entry feeds the evaluation of the player: 15.75 prints as 15.8.
    c.reputation[Main::playerNo] = 15.75f;
    c.state = Character::st::gotoClassRoom;
    player().object().setPosition({0.0f, 0.0f, 0.0f});
    // Offsets of 3 and 4 from the player at the origin give the expected distance of exactly 5.0.
    c.object().setPosition({3.0f, 0.0f, 4.0f});
    return c;
  }
};

TEST_F(InformationPanelTest, StudentInEveryLanguage) {
  describedStudent();
  // Both Chinese settings share this body because every relation is filled in; here they differ
  // only in the title. Money is divided by 100, so 850 prints as $8.5.
  const std::string chineseBody =
      "学号#20 班级:3 社团:网球(领袖)\n"
      "智力:55.3 力量:80.0 HP:73/100\n"
      "饥饿:30.0 小便:12.3 O2:100.0\n"
      "$8.5 情感:15.0\n"
      "恋人:瞳 戸崎(#6)\n"
      "心仪的:瞳 戸崎(#9)评价:30.5\n"
      "最讨厌:瞳 戸崎(#10)评价:-12.8\n"
      "被谁欢迎:瞳 戸崎(#12)评价:40.0\n"
      "被谁讨厌:瞳 戸崎(#14)评价:-20.0\n"
      "总评价:123.3 平均评价2.5\n"
      "对你的评估:15.8 距离:5.0\n"
      "状态:gotoClassRoom";
  const struct {
    Lang lang;
    std::string text;
  } cases[] = {
      {Lang::ja,
       "戸崎 ひとみ的信息\n\n"
       "学号#20 班级:3組 部活：テニス部(部長)\n"
       "知性:55.3 体力:80.0 H.P:73/100\n"
       "空腹:30.0 トイレ:12.3 O2:100.0\n"
       "850円 感情:15.0\n"
       "恋人:戸崎 ひとみ(#6)\n"
       "好きな相手:戸崎 ひとみ(#9)評価:30.5\n"
       "嫌いな相手:戸崎 ひとみ(#10)評価:-12.8\n"
       "好かれている人:戸崎 ひとみ(#12)評価:40.0\n"
       "一番嫌われている人:戸崎 ひとみ(#14)評価:-20.0\n"
       "総合評価:123.3 平均評価2.5\n"
       "あなたへの評価:15.8 距離:5.0\n"
       "state:gotoClassRoom"},
      {Lang::zhB, "瞳 戸崎'的信息\n\n" + chineseBody},
      {Lang::zhA, "瞳 戸崎 的信息\n\n" + chineseBody},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(static_cast<int>(t.lang));
    setLang(t.lang);
    EXPECT_EQ(show(19), t.text);
  }
}

TEST_F(InformationPanelTest, RoleLineOfEverySchoolType) {
  const struct {
    int no;
    const char* ja;
    const char* zh;
  } cases[] = {
      {19, "学号#20 班级:3組 部活：なし", "学号#20 班级:3 社团:无"},
      {50, "教師 担任:3組", "教学课程3"},
      {54, "事務員", "职员"},
      {55, "校長", "校长"},
      {56, "養護教諭", "护理"},
  };
  for (const auto& t : cases) {
    for (Lang lang : {Lang::ja, Lang::zhB, Lang::zhA}) {
      SCOPED_TRACE(std::to_string(t.no) + " lang " + std::to_string(static_cast<int>(lang)));
      setLang(lang);
      const std::string text = show(t.no);
      const size_t title = text.find("\n\n");
      // This must stop the test: with npos, `title + 2` would wrap round to 1 and the comparison
      // below would read the wrong part of the text.
      ASSERT_NE(title, std::string::npos);
      const size_t end = text.find('\n', title + 2);
      // The role line starts after the two newlines that close the title and runs to the next
      // newline, so both are taken off the length.
      EXPECT_EQ(text.substr(title + 2, end - title - 2), lang == Lang::ja ? t.ja : t.zh);
    }
  }
  // Other humans have no role line: the stats follow the title.
  ch(41).type = 40;
  setLang(Lang::ja);
  EXPECT_EQ(show(41).rfind("戸崎 ひとみ的信息\n\n知性:", 0), 0u) << show(41);
}

TEST_F(InformationPanelTest, ClubTextsAndLeaderMarks) {
  const struct {
    int clubNo;
    int leaderOf;  // club whose leaders entry names the student, 0 none
    const char* ja;
    const char* zh;
  } cases[] = {
      {2, 0, " 部活：水泳部", " 社团:游泳"},
      {3, 3, " 部活：ゲーム部(部長)", " 社团:游戏(领袖)"},
      {4, 4, " 部活：空手部(部長)", " 社团:空手道(领袖)"},
      {5, 5, " 部活：バスケ部", " 社团:篮球"},  // the basketball leader gets no mark
      {100, 0, " 生徒会長", " 社长"},
      {101, 0, " 生徒会書記", " 秘书"},
      {102, 0, " 生徒会会計", " 司库"},
      {110, 0, " 安全風紀委員", " 安全委员会"},
      {7, 0, "", ""},
  };
  for (const auto& t : cases) {
    // Clearing the leaders keeps the entry of one case from adding a mark in the next.
    main->leaders.fill(-1);
    if (t.leaderOf > 0) main->leaders[static_cast<size_t>(t.leaderOf)] = 19;
    ch(19).clubNo = t.clubNo;
    setLang(Lang::ja);
    EXPECT_EQ(lineOf(19, "学号#"), std::string("学号#20 班级:3組") + t.ja) << t.clubNo;
    setLang(Lang::zhA);
    EXPECT_EQ(lineOf(19, "学号#"), std::string("学号#20 班级:3") + t.zh) << t.clubNo;
  }
  // The mark comes once for each of the first four entries that names the student.
  main->leaders.fill(-1);
  main->leaders[1] = 19;
  // The student belongs to club 1 only, yet the entry for club 2 adds a second mark: the entries
  // are not matched against `clubNo`.
  main->leaders[2] = 19;
  ch(19).clubNo = 1;
  setLang(Lang::ja);
  EXPECT_EQ(lineOf(19, "学号#"), "学号#20 班级:3組 部活：テニス部(部長)(部長)");
}

TEST_F(InformationPanelTest, RelationRowsAtTheirThresholds) {
  Character& c = ch(19);
  c.LoveMaxNo = 8;
  c.HateMaxNo = 9;
  c.LovedMaxNo = 11;
  c.HatedMaxNo = 13;
  // The bounds are strict: love must exceed 10 and hate must lie below -5. The quarter steps are
  // exact in binary, so 10.25 rounds to 10.3 and -5.25 to -5.3.
  const struct {
    const char* what;
    float love, hate, loved, hated;
    const char* ja;
  } cases[] = {
      {"exactly at the bounds", 10.0f, -5.0f, 10.0f, -5.0f,
       "好きな相手:特になし\n嫌いな相手:特になし\n好かれている人:特になし\n嫌われている人:特になし\n"},
      {"past the bounds", 10.25f, -5.25f, 10.25f, -5.25f,
       "好きな相手:戸崎 ひとみ(#9)評価:10.3\n嫌いな相手:戸崎 ひとみ(#10)評価:-5.3\n"
       "好かれている人:戸崎 ひとみ(#12)評価:10.3\n一番嫌われている人:戸崎 ひとみ(#14)評価:-5.3\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    c.reputation[8] = t.love;
    c.reputation[9] = t.hate;
    c.LovedMax = t.loved;
    c.HatedMax = t.hated;
    setLang(Lang::ja);
    const std::string text = show(19);
    EXPECT_NE(text.find(t.ja), std::string::npos) << text;
  }

  // Rows 9 and 10 follow how 11 and 13 see C, not what C thinks of them.
  c.LovedMax = 60.0f;
  c.HatedMax = -60.0f;
  c.reputation[11] = -40.0f;
  c.reputation[13] = 40.0f;
  EXPECT_EQ(lineOf(19, "好かれている人:"), "好かれている人:戸崎 ひとみ(#12)評価:60.0");
  // In Japanese the hated row changes its heading: this longer one when someone is named, the
  // shorter one when nobody is. The search must use the matching heading.
  EXPECT_EQ(lineOf(19, "一番嫌われている人:"), "一番嫌われている人:戸崎 ひとみ(#14)評価:-60.0");
  c.LovedMax = 5.0f;
  c.HatedMax = 0.0f;
  EXPECT_EQ(lineOf(19, "好かれている人:"), "好かれている人:特になし");
  EXPECT_EQ(lineOf(19, "嫌われている人:"), "嫌われている人:特になし");

  // A relation number -1 gives 0 and so the none line, whatever the values hold.
  c.LoveMaxNo = c.HateMaxNo = c.LovedMaxNo = c.HatedMaxNo = -1;
  // Entry 0 gets a value above the bound to show that -1 does not fall back to character 0.
  c.reputation[0] = 50.0f;
  c.LovedMax = 50.0f;
  c.HatedMax = -50.0f;
  const struct {
    Lang lang;
    const char* rows;
  } none[] = {
      {Lang::ja, "好きな相手:特になし\n嫌いな相手:特になし\n好かれている人:特になし\n嫌われている人:特になし\n"},
      {Lang::zhB, "心仪的:无\n最讨厌:无\n被谁欢迎:无\n被谁讨厌:none\n"},
      {Lang::zhA, "心仪的:无\n最讨厌:无\n被谁欢迎:无\n被谁讨厌:无\n"},
  };
  for (const auto& t : none) {
    setLang(t.lang);
    const std::string text = show(19);
    EXPECT_NE(text.find(t.rows), std::string::npos) << text;
  }
}

// The player's panel takes its title from `userName` and adds points and two kill counts. The
// state appears only while `Main::Auto` is set; otherwise its line stays empty, which gives the
// double newline before the counts.
TEST_F(InformationPanelTest, PlayersOwnPanel) {
  main->env1.userName = "Mika";
  main->env1.zombieKillerCount = 4;
  main->mis1.GP = 50;
  Main::humanKillerCount = 2;
  Character& p = player();
  p.money = 1000;
  p.hp = p.hpMax = 100.0f;
  p.reputation[Main::playerNo] = 70.0f;  // never shown: the player has no evaluation line
  const struct {
    Lang lang;
    bool autoOn;
    std::string text;
  } cases[] = {
      {Lang::ja, false,
       "Mika的信息\n\n学号#3 班级:1組 部活：なし\n知性:0.0 体力:0.0 H.P:100/100\n空腹:0.0 トイレ:0.0 O2:0.0\n"
       "1000円 50GP 感情:0.0\n好きな相手:特になし\n嫌いな相手:特になし\n好かれている人:特になし\n"
       "嫌われている人:特になし\n総合評価:0.0 平均評価0.0\n\n累計ゾンビ撃退数:4\n暗殺成功数:2"},
      {Lang::ja, true,
       "Mika的信息\n\n学号#3 班级:1組 部活：なし\n知性:0.0 体力:0.0 H.P:100/100\n空腹:0.0 トイレ:0.0 O2:0.0\n"
       "1000円 50GP 感情:0.0\n好きな相手:特になし\n嫌いな相手:特になし\n好かれている人:特になし\n"
       "嫌われている人:特になし\n総合評価:0.0 平均評価0.0\nstate:freetime\n累計ゾンビ撃退数:4\n暗殺成功数:2"},
      {Lang::zhA, false,
       "Mika 的信息\n\n学号#3 班级:1 社团:无\n智力:0.0 力量:0.0 HP:100/100\n饥饿:0.0 小便:0.0 O2:0.0\n"
       "$10.0 点数:50情感:0.0\n心仪的:无\n最讨厌:无\n被谁欢迎:无\n被谁讨厌:无\n总评价:0.0 平均评价0.0\n"
       "\n累计击败僵尸数:4\n偷袭成功的数量:2"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(t.lang)) + (t.autoOn ? " auto" : ""));
    setLang(t.lang);
    Main::Auto = t.autoOn;
    EXPECT_EQ(show(Main::playerNo), t.text);
  }
}

// Rounding happens after the division for money: 855 becomes 8.55 and prints as 8.6, while 4
// becomes 0.04 and prints as 0.0. Small negatives such as -0.04 lose their sign. The maximum after
// the slash is 0 because `hpMax` is not set here.
TEST_F(InformationPanelTest, NumbersRoundHalvesAwayFromZero) {
  Character& c = ch(19);
  setLang(Lang::zhB);
  const struct {
    float emotion;
    float hp;
    int money;
    const char* line5;
    const char* hpText;
  } cases[] = {
      {0.25f, 0.5f, 850, "$8.5 情感:0.3", "HP:1/0"},
      {-0.25f, 1.5f, 855, "$8.6 情感:-0.3", "HP:2/0"},
      {2.45f, 2.5f, 5, "$0.1 情感:2.5", "HP:3/0"},  // 2.45f lies just above 2.45
      {-0.04f, -0.4f, 4, "$0.0 情感:0.0", "HP:0/0"},
      {99.96f, 99.5f, 0, "$0.0 情感:100.0", "HP:100/0"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.line5);
    c.emotion = t.emotion;
    c.hp = t.hp;
    c.money = t.money;
    EXPECT_EQ(lineOf(19, "$"), t.line5);
    EXPECT_NE(lineOf(19, "智力:").find(t.hpText), std::string::npos) << lineOf(19, "智力:");
  }
  setLang(Lang::ja);
  // Yen are printed undivided. The emotion is still 99.96 from the last case, hence 100.0.
  c.money = 855;
  EXPECT_EQ(lineOf(19, "855円"), "855円 感情:100.0");
}

// Codes 0 and 99 have names; 37 and -1 have none and print as plain numbers.
TEST_F(InformationPanelTest, StateNamesAndCodesWithoutOne) {
  setLang(Lang::ja);
  const struct {
    int state;
    const char* line;
  } cases[] = {{0, "state:freetime"}, {99, "state:idle"}, {37, "state:37"}, {-1, "state:-1"}};
  for (const auto& t : cases) {
    ch(19).state = t.state;
    const std::string text = show(19);
    // The state is the last line of another character's panel, so the text after the final newline
    // is enough.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), t.line) << t.state;
  }
}

TEST_F(InformationPanelTest, RefusedCharactersKeepTheOldText) {
  spawn(0);  // 57: emptied below
  ch(30).type = 50;
  ch(31).type = 54;
  ch(32).isDead = true;
  const int emptied = 57;
  Main::clearCharacterSlot(emptied);
  // The numbers cover both sides of the valid range, types 50 and 54, a dead character and an
  // emptied slot. `castSize()` itself is the first number past the end.
  for (int no2 : {-1, 30, 31, 32, emptied, Main::castSize(), 1000}) {
    // Restored on every pass, so that a write for one number cannot hide behind the result of
    // another.
    panel->setText("old");
    player().information(no2);
    EXPECT_EQ(panel->text(), "old") << no2;
  }
  // The panel follows the live values at every call.
  setLang(Lang::ja);
  // The expected distances of 2.0 and 7.5 rely on the player standing at the origin.
  ch(19).object().setPosition({0.0f, 0.0f, 2.0f});
  EXPECT_EQ(lineOf(19, "あなたへの評価:"), "あなたへの評価:0.0 距離:2.0");
  ch(19).object().setPosition({0.0f, 0.0f, 7.5f});
  EXPECT_EQ(lineOf(19, "あなたへの評価:"), "あなたへの評価:0.0 距離:7.5");
  // Without its text widget the panel writes nothing and does not fail.
  player().Text = {};
  player().information(19);
  EXPECT_NE(panel->text().find("距離:7.5"), std::string::npos);
}

}  // namespace
}  // namespace game
