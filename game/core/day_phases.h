#pragma once
// Pieces shared by the day phases of the school morning and of the evening (day_phases_*.cpp).
#include "game/character/character.h"
#include "game/core/main.h"

namespace game::day_phases {

// Characters the school day moves: students, the player, class teachers, the shop clerk, the
// principal and the nurse (type 39 or less).
inline bool isSchoolCharacter(const Character& c) { return c.type <= 39; }

// The states a phase never interrupts: fleeing, attending a body, chasing a culprit.
inline bool isEscapeAccidentOrCapture(int state) {
  return state == Character::st::escape || state == Character::st::gotoAccident ||
         state == Character::st::gotoCapture;
}

// Runs `f(no, character)` for every school character, in number order, skipping empty slots.
template <class F>
void forEachSchoolCharacter(F&& f) {
  for (int no = 0; no < Main::castSize(); ++no) {
    Character* c = Main::character(no);
    if (c && isSchoolCharacter(*c)) f(no, *c);
  }
}

// Brings back a character that went home (isExit): animated body, animator, renderers, balloon
// and arm band shown again.
void returnFromHome(int no, Character& c);

// Puts character `no` where the school day starts for it (the next morning, a loaded slot): 0 at
// points[9], 1 at points[11], the player at "WayPoint/home" facing yaw 100, 3 at points[16], 4 to
// 7 at the home of their one-room flat, everybody else at Spawn or Spawn2 (an even draw) moved
// by a free offset within 4 m. A missing place leaves the character where it stands.
void placeAtDayStart(Main& m, int no, Character& c);

// The animator's posture parameters as a fresh morning wants them.
void resetPosture(Character& c);

// Clears the lesson flag of every class.
void clearStartStudy();

// The study bonus of the player at its desk: "+5 智力" in white and 5 more intelligence. True
// when it was granted.
bool grantStudyBonus(Main& m);

}  // namespace game::day_phases
