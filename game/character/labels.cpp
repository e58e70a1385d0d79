// Display names of the cast and the floating name label over every head. The rules here are
// the characters' own: the manager's names for the timeline (names.cpp) follow other rules, so
// only the name tables are shared. Names and labels never pass through the translation table.
#include <string>
#include <string_view>

#include "engine/render/renderer.h"
#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"

namespace game {

namespace {

// The given names of these numbers are fixed, whatever the table indices, type or sex.
struct FixedGivenName {
  int no;
  Text name;  // ja, second
};
constexpr FixedGivenName kFixedGivenNames[] = {
    {7, {"そら", "空"}},     {14, {"あさと", "浅野"}}, {22, {"きょうた", "京太"}},
    {30, {"けいや", "敬也"}}, {34, {"はやと", "隼人"}}, {36, {"だいき", "大辉"}},
    {40, {"よしき", "吉树"}}, {45, {"りん", "铃"}},
};

constexpr std::string_view kUnknown = "不明";  // a mask hides the wearer's name

// A saved or hand-edited index outside a table reads as no name rather than past its end.
template <class Table>
std::string entry(const Table& table, int index) {
  if (index < 0 || index >= static_cast<int>(table.size())) return {};
  return table[static_cast<size_t>(index)];
}

bool wearsMask(const Character& c) { return c.holdItem2 && c.holdItem2->name() == "FaceMask"; }

// The custom names typed into the settings. The settings record lives on the manager; a record
// asked before its start-up has bound `main` uses the live manager, so the answer does not
// depend on which character is asked.
const envData* settings(const Character& asker) {
  if (const Main* m = asker.main.get()) return &m->env1;
  if (const Main* m = Main::current()) return &m->env1;
  return nullptr;
}

constexpr size_t kLabelNameChars = 16;

// Rules shared by the three name operations: the partner's and the player's own custom name.
// The partner rule comes first, so a partner number equal to the player's shows loverName.
const std::string* customName(const Character& asker, int no2) {
  const envData* env = settings(asker);
  if (!env) return nullptr;
  if (const Character* player = Main::character(asker.playerNo);
      player && player->lover >= 0 && no2 == player->lover && !env->loverName.empty())
    return &env->loverName;
  if (no2 == asker.playerNo && !env->userName.empty()) return &env->userName;
  return nullptr;
}

bool isMalePlayer(const Character& asker, int no2, const Character& c) {
  return no2 == asker.playerNo && c.sex == 1;
}

// The label of character `c`, number `no2`, as `asker` writes it (`own`: its own label).
std::string labelText(const Character& asker, const Character& c, int no2, bool own) {
  if (no2 == 2 && wearsMask(c)) return std::string(kUnknown);
  const bool zh = Main::English;
  // A name the player typed can be of any length; the label floats over a head.
  const std::string n = Tools::ClipForDisplay(asker.getName(no2), kLabelNameChars);
  const std::string br = zh ? "\n" : "";
  const std::string cls = std::to_string(Character::getMyClassNo(no2));
  switch (c.type) {
    case 0:
      return zh ? n + br + "(班级" + cls + " #" + std::to_string(no2 + 1) + ")"
                : n + "(" + cls + "組#" + std::to_string(no2 + 1) + ")";
    case 1: return zh ? n + br + "(班级" + cls + " 教师)" : n + "(" + cls + "組担任)";
    case 2: return n + br + (zh ? "(职员)" : "(事務)");
    case 3: return n + br + (zh ? "(校长)" : "(校長)");
    case 4: return n + br + (zh ? "(护理)" : "(養護)");
    // The label another character writes (on curing a turned one) is the romanised name in
    // Japanese mode; the own label never is.
    case Character::SakuraType: return zh || own ? "樱花" : "Sakura";
    case Character::NaokoType: return zh || own ? "奈绪子" : "Naoko";
    case 50: return zh ? "僵尸" : "ゾンビ";
    case 51:
    case Character::ZombieSakuraType:
    case Character::ZombieNaokoType: return n + br + (zh ? "(僵尸)" : "(ゾンビ)");
    default: return n + br + (zh ? "(群众)" : "(モブ)");
  }
}

void writeLabel(Character& c, const std::string& text) {
  if (!c.StatusText) return;
  c.StatusText->setText(text);
  if (c.StatusTextOutline) c.StatusTextOutline->setText(text);
}

}  // namespace

std::string Character::getName(int no2) const {
  const Character* c = Main::character(no2);
  if (!c) return {};
  if (wearsMask(*c)) return std::string(kUnknown);
  if (const std::string* custom = customName(*this, no2)) return *custom;
  if (c->type == SakuraType) return "樱花";
  if (c->type == NaokoType) return "奈绪子";
  if (isMalePlayer(*this, no2, *c)) return Main::English ? "伊藤智" : "伊藤 さとし";
  if (Main::English) return getLname(no2) + " " + getFname(no2);
  return getFname(no2) + " " + getLname(no2);
}

std::string Character::getLname(int no2) const {
  const Character* c = Main::character(no2);
  if (!c) return {};
  if (no2 == playerNo && wearsMask(*c)) return std::string(kUnknown);
  if (const std::string* custom = customName(*this, no2)) return *custom;
  if (isMalePlayer(*this, no2, *c)) return "聪";
  for (const FixedGivenName& f : kFixedGivenNames)
    if (f.no == no2) return std::string(f.name.pick(Main::English));
  return Main::English ? entry(Main::lnamesE, c->lname) : entry(Main::lnames, c->lname);
}

std::string Character::getFname(int no2) const {
  const Character* c = Main::character(no2);
  if (!c) return {};
  if (no2 == playerNo && wearsMask(*c)) return std::string(kUnknown);
  if (const std::string* custom = customName(*this, no2)) return *custom;
  if (isMalePlayer(*this, no2, *c)) return "伊藤";
  return Main::English ? entry(Main::fnamesE, c->fname) : entry(Main::fnames, c->fname);
}

// The characters and the manager count classes by one rule; the manager keeps it.
int Character::getMyClassNo(int no2) { return Main::getMyClassNo(no2); }

void Character::StatusNameUpdate() { writeLabel(*this, labelText(*this, *this, no, true)); }

void Character::StatusNameUpdate(int no2) {
  Character* c = Main::character(no2);
  if (!c) return;
  writeLabel(*c, labelText(*this, *c, no2, false));
}

}  // namespace game
