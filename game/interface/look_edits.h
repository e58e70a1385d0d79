#pragma once
// The look buttons of the title editor and of the settings window: each steps one look field of
// the player's record and wraps it by the figure's sex. The two windows wrap differently, so each
// keeps its own table of these rows.
#include <array>
#include <span>

#include "game/character/character.h"

namespace game {

class Main;

enum class Cmp { None, Below, AtMost, Equal, AtLeast };

// A wrap: when the stepped value compares with `at` as `cmp` says, it becomes `to`.
struct Wrap {
  Cmp cmp = Cmp::None;
  int at = 0;
  int to = 0;
};

struct LookEdit {
  int b;                     // the button
  int Character::*field;     // cosNo, hairColor, hairNo, eyeColor or megane
  int step;                  // +1 or -1
  std::array<Wrap, 2> female;  // tested in order, each on the value the one before left
  std::array<Wrap, 2> male;
};

inline const LookEdit* findLookEdit(std::span<const LookEdit> table, int b) {
  for (const LookEdit& e : table)
    if (e.b == b) return &e;
  return nullptr;
}

// Steps the field; a sex other than 0 or 1 gets no wrap.
inline void applyLookEdit(const LookEdit& e, Character& c) {
  int v = c.*e.field + e.step;
  if (c.sex == 0 || c.sex == 1) {
    for (const Wrap& w : c.sex == 0 ? e.female : e.male) {
      const bool hit = (w.cmp == Cmp::Below && v < w.at) || (w.cmp == Cmp::AtMost && v <= w.at) ||
                       (w.cmp == Cmp::Equal && v == w.at) || (w.cmp == Cmp::AtLeast && v >= w.at);
      if (hit) v = w.to;
    }
  }
  c.*e.field = v;
}

}  // namespace game
