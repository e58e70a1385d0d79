// The information panel of the player's HUD: one character described from its live values,
// rebuilt in full at every call into the panel text `Text`. The text is assembled from fixed
// pieces and numbers written by fixed formats; no translated text ever serves as a pattern.
#include <string>
#include <string_view>

#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/number_text.h"
#include "game/core/snapshot.h"
#include "game/core/text.h"

namespace game {

namespace {

using numbers::appendDollars;
using numbers::appendF0;
using numbers::appendF1;
using numbers::appendInt;

// The panel's three languages: the Chinese variant A while Main::Spanish is set, else the
// Chinese variant B while Main::English is set, else Japanese. A piece is a Text whose second
// is B and whose third is A; A is B wherever the two read alike.
enum class Lang { ja, zhB, zhA };

Lang panelLang() {
  if (Main::Spanish) return Lang::zhA;
  return Main::English ? Lang::zhB : Lang::ja;
}

std::string_view say(const Text& t, Lang lang) {
  switch (lang) {
    case Lang::zhA: return t.third ? t.third : t.second;
    case Lang::zhB: return t.second;
    case Lang::ja: break;
  }
  return t.ja;
}

constexpr Text kTitle{"的信息\n\n", "'的信息\n\n", " 的信息\n\n"};
constexpr Text kStudentNo{"学号#", "学号#"};
constexpr Text kStudentClass{" 班级:", " 班级:"};
constexpr Text kStudentClassEnd{"組", ""};
constexpr Text kTeacher{"教師 担任:", "教学课程"};
constexpr Text kTeacherEnd{"組\n", "\n"};
constexpr Text kClerk{"事務員\n", "职员\n"};
constexpr Text kPrincipal{"校長\n", "校长\n"};
constexpr Text kNurse{"養護教諭\n", "护理\n"};
constexpr Text kLeaderMark{"(部長)", "(领袖)"};
constexpr Text kInteli{"知性:", "智力:"};
constexpr Text kPower{" 体力:", " 力量:"};
constexpr Text kHp{" H.P:", " HP:"};
constexpr Text kHungry{"空腹:", "饥饿:"};
constexpr Text kUrine{" トイレ:", " 小便:"};
constexpr Text kO2{" O2:", " O2:"};
constexpr Text kEmotion{"感情:", "情感:"};
constexpr Text kLover{"恋人:", "恋人:"};
constexpr Text kLove{"好きな相手:", "心仪的:"};
constexpr Text kHate{"嫌いな相手:", "最讨厌:"};
constexpr Text kLoved{"好かれている人:", "被谁欢迎:"};
constexpr Text kHated{"一番嫌われている人:", "被谁讨厌:"};
constexpr Text kHatedNone{"嫌われている人:特になし\n", "被谁讨厌:none\n", "被谁讨厌:无\n"};
constexpr Text kEval{")評価:", ")评价:"};
constexpr Text kNone{"特になし\n", "无\n"};
constexpr Text kTotal{"総合評価:", "总评价:"};
constexpr Text kAverage{" 平均評価", " 平均评价"};
constexpr Text kToYou{"あなたへの評価:", "对你的评估:"};
constexpr Text kDistance{" 距離:", " 距离:"};
constexpr Text kState{"state:", "状态:"};
constexpr Text kZombiesDefeated{"\n累計ゾンビ撃退数:", "\n累计击败僵尸数:"};
constexpr Text kUnseenKills{"\n暗殺成功数:", "\n偷袭成功的数量:"};

struct ClubText {
  int clubNo;
  Text text;
};
constexpr ClubText kClubs[] = {
    {0, {" 部活：なし", " 社团:无"}},         {1, {" 部活：テニス部", " 社团:网球"}},
    {2, {" 部活：水泳部", " 社团:游泳"}},     {3, {" 部活：ゲーム部", " 社团:游戏"}},
    {4, {" 部活：空手部", " 社团:空手道"}},   {5, {" 部活：バスケ部", " 社团:篮球"}},
    {100, {" 生徒会長", " 社长"}},            {101, {" 生徒会書記", " 秘书"}},
    {102, {" 生徒会会計", " 司库"}},          {110, {" 安全風紀委員", " 安全委员会"}},
};

// One of C's own evaluations, 0 for the number -1 (or any number its row does not hold).
float ownEvaluation(const Character& c, int no2) {
  if (no2 < 0 || no2 >= static_cast<int>(c.reputation.size())) return 0.0f;
  return c.reputation[static_cast<size_t>(no2)];
}

// The panel is rebuilt every frame while it is open; its scratch text keeps its capacity.
std::string& scratch() {
  static std::string s;
  s.clear();
  return s;
}

}  // namespace

void Character::toggleInformation(int no2) {
  if (informationWindow && informationNo == no2) {
    closeInformation();
    return;
  }
  informationWindow = true;
  informationNo = no2;
}

void Character::closeInformation() {
  if (eng::Text* t = Text.get()) t->setText("");
  informationWindow = false;
  informationNo = -1;
}

void Character::information(int no2) {
  if (no2 < 0) return;
  const Character* c = Main::character(no2);
  if (!c || c->type > 49 || c->isDead) return;
  const Main* m = main ? main.get() : Main::current();
  const Lang lang = panelLang();
  const bool ja = lang == Lang::ja;
  const bool isPlayer = no2 == playerNo;
  const auto add = [lang](std::string& out, const game::Text& t) { out += say(t, lang); };
  const auto addRef = [this](std::string& out, int n) {
    out += getName(n);
    out += "(#";
    appendInt(out, static_cast<long long>(n) + 1);
  };

  std::string& out = scratch();
  out += getName(no2);
  add(out, kTitle);

  switch (c->type) {
    case 0:
      add(out, kStudentNo);
      appendInt(out, static_cast<long long>(no2) + 1);
      add(out, kStudentClass);
      appendInt(out, getMyClassNo(no2));
      add(out, kStudentClassEnd);
      for (const ClubText& club : kClubs)
        if (club.clubNo == c->clubNo) add(out, club.text);
      // Only clubs 1 to 4 mark their leader: the leader of club 5 shows no mark.
      if (m)
        for (int k = 1; k <= 4; ++k)
          if (m->leaders[static_cast<size_t>(k)] == no2) add(out, kLeaderMark);
      out += '\n';
      break;
    case 1:
      add(out, kTeacher);
      appendInt(out, getMyClassNo(no2));
      add(out, kTeacherEnd);
      break;
    case 2: add(out, kClerk); break;
    case 3: add(out, kPrincipal); break;
    case 4: add(out, kNurse); break;
    default: break;
  }

  add(out, kInteli);
  appendF1(out, c->inteli);
  add(out, kPower);
  appendF1(out, c->power);
  add(out, kHp);
  appendF0(out, c->hp);
  out += '/';
  appendF0(out, c->hpMax);
  out += '\n';

  add(out, kHungry);
  appendF1(out, c->hungry);
  add(out, kUrine);
  appendF1(out, c->urine);
  add(out, kO2);
  appendF1(out, c->o2);
  out += '\n';

  const int missionPoints = m ? m->mis1.GP : 0;
  if (ja) {
    appendInt(out, c->money);
    out += "円 ";
    if (isPlayer) {
      appendInt(out, missionPoints);
      out += "GP ";
    }
  } else {
    out += '$';
    appendDollars(out, c->money);
    out += ' ';
    if (isPlayer) {
      out += "点数:";
      appendInt(out, missionPoints);
    }
  }
  add(out, kEmotion);
  appendF1(out, c->emotion);
  out += '\n';

  if (c->lover >= 0) {
    add(out, kLover);
    addRef(out, c->lover);
    out += ")\n";
  }

  // C's own liking and dislike come from its own row; how the others see C comes from the
  // summaries of their rows (LovedMax, HatedMax), which C's row does not hold.
  const float vLove = ownEvaluation(*c, c->LoveMaxNo);
  const float vHate = ownEvaluation(*c, c->HateMaxNo);
  const float vLoved = c->LovedMaxNo < 0 ? 0.0f : c->LovedMax;
  const float vHated = c->HatedMaxNo < 0 ? 0.0f : c->HatedMax;
  const auto relation = [&](const game::Text& head, bool shows, int n, float v) {
    add(out, head);
    if (!shows) {
      add(out, kNone);
      return;
    }
    addRef(out, n);
    add(out, kEval);
    appendF1(out, v);
    out += '\n';
  };
  relation(kLove, vLove > 10.0f, c->LoveMaxNo, vLove);
  relation(kHate, vHate < -5.0f, c->HateMaxNo, vHate);
  relation(kLoved, vLoved > 10.0f, c->LovedMaxNo, vLoved);
  if (vHated < -5.0f) relation(kHated, true, c->HatedMaxNo, vHated);
  else add(out, kHatedNone);

  add(out, kTotal);
  appendF1(out, c->TotalEval);
  add(out, kAverage);
  appendF1(out, c->AVGEval);
  out += '\n';

  if (!isPlayer) {
    add(out, kToYou);
    appendF1(out, ownEvaluation(*c, no));
    add(out, kDistance);
    appendF1(out, getDistance(no2));
    out += '\n';
  }
  if (!isPlayer || Main::Auto) {
    add(out, kState);
    const std::string_view name = stateName(c->state);
    if (name.empty()) appendInt(out, c->state);
    else out += name;
  }
  if (isPlayer) {
    add(out, kZombiesDefeated);
    appendInt(out, m ? m->env1.zombieKillerCount : 0);
    add(out, kUnseenKills);
    appendInt(out, Main::humanKillerCount);
  }

  eng::Text* panel = Text.get();
  if (panel && panel->text() != out) panel->setText(out);
}

}  // namespace game
