// The manager's own names for the timeline and the phone window, the item lookup by display
// name, and two small text helpers.
#include <string>

#include "engine/core/random.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"

namespace game {

namespace {

// The five male students whose given names are fixed rather than drawn from the tables.
struct FixedName {
  int no;
  Text name;  // ja, second
};
constexpr FixedName kFixedNames[] = {
    {7, {"そら", "Sora"}},    {14, {"あさと", "Asato"}}, {22, {"きょうた", "Kyota"}},
    {30, {"けいや", "Keiya"}}, {45, {"りん", "Rin"}},
};

// A saved or hand-edited index outside a table reads as no name rather than past its end.
template <class Table>
std::string entry(const Table& table, int index) {
  if (index < 0 || index >= static_cast<int>(table.size())) return {};
  return table[static_cast<size_t>(index)];
}

template <class Table>
int find(const Table& table, std::string_view name) {
  for (size_t i = 0; i < table.size(); ++i)
    if (name == table[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::string Main::getName(int no2) const {
  if (no2 == playerNo && !env1.userName.empty()) return env1.userName;
  if (English) return getLname(no2) + " " + getFname(no2);
  return getFname(no2) + getLname(no2);
}

std::string Main::getLname(int no2) const {
  for (const FixedName& f : kFixedNames)
    if (f.no == no2) return std::string(f.name.pick(English));
  const Character* c = character(no2);
  if (!c) return {};
  return English ? entry(tables::lnamesE, c->lname) : entry(tables::lnames, c->lname);
}

std::string Main::getFname(int no2) const {
  const Character* c = character(no2);
  if (!c) return {};
  return English ? entry(tables::fnamesE, c->fname) : entry(tables::fnames, c->fname);
}

int Main::getItemNo(std::string_view name) {
  if (int i = find(tables::foods, name); i >= 0) return i;
  if (int i = find(tables::weapons, name); i >= 0) return 100 + i;
  if (int i = find(tables::items, name); i >= 0) return 200 + i;
  return -1;
}

std::string Main::getUniqueStr() {
  static constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s;
  for (int i = 0; i < 2; ++i)
    s += kAlphabet[static_cast<size_t>(eng::random().range(0, static_cast<int>(kAlphabet.size())))];
  return s;
}

std::string Main::numberName(int num) { return std::to_string(num); }

}  // namespace game
