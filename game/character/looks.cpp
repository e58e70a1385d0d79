// The school uniform of each character number.
#include "game/character/character.h"

namespace game {

namespace {

// Rows are tested in order: the mod-20 exceptions come before the mod-4 rule that would
// otherwise give 1, 3 and 5 (and 21, 45 ...) the plain uniform.
struct UniformRow {
  int modulus, remainder, cosNo;
};
constexpr UniformRow kUniforms[] = {
    {20, 1, 14}, {20, 3, 16}, {20, 5, 19}, {4, 2, 13}, {4, 0, 10},
};
constexpr int kPlainUniform = 1;

}  // namespace

void Character::setSchoolUniform() {
  for (const UniformRow& r : kUniforms) {
    if (no % r.modulus == r.remainder) {
      cosNo = r.cosNo;
      return;
    }
  }
  cosNo = kPlainUniform;
}

}  // namespace game
