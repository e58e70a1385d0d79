// The school day's later phases: the breaks after the lessons, lunch, the start of clubs, the
// evening, the once-per-second call home of idle characters at night, and the skip to the next
// morning.
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/render/render_types.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/core/clock_time.h"
#include "game/core/day_phases.h"
#include "game/core/main.h"
#include "game/world/one_room.h"

namespace game {

using day_phases::forEachSchoolCharacter;
using day_phases::isEscapeAccidentOrCapture;

namespace {

using st = Character::st;

// Whether the study bonus applies now: the player, not walking by itself, within 2 m of its desk.
bool studyBonusApplies(const Main& m) {
  if (Main::Auto) return false;
  const Character* player = Main::character(Main::playerNo);
  const eng::SceneObject* desk = m.getMyDesk(Main::playerNo);
  if (!player || !desk) return false;
  return eng::distance(player->object().position(), desk->position()) <= 2.0f;
}

}  // namespace

namespace day_phases {

// The first matching branch wins: a player numbered 0 or 1 gets that number's point, and one
// numbered 5 gets the home way point, not a flat. If the place is missing, the position stays
// unchanged.
void placeAtDayStart(Main& m, int no, Character& c) {
  eng::World& w = m.world();
  eng::SceneObject& root = c.object();
  const auto placeAtPoint = [&](size_t i) {
    if (i < m.points.size())
      if (eng::SceneObject* p = m.points[i].get()) root.setPosition(p->position());
  };
  if (no == 0) {
    placeAtPoint(9);
  } else if (no == 1) {
    placeAtPoint(11);
  } else if (no == Main::playerNo) {
    if (eng::SceneObject* h = w.find("WayPoint/home")) root.setPosition(h->position());
    root.setRotation(eng::euler(0.0f, 100.0f, 0.0f));
  } else if (no == 3) {
    placeAtPoint(16);
  } else if (no >= 4 && no <= 7) {
    // Without a flat the character starts the day where it stands.
    const OneRoom* flat = flatOf(w, no);
    if (eng::SceneObject* h = flat ? flat->home.get() : nullptr) root.setPosition(h->position());
  } else {
    eng::SceneObject* at = w.random().range(0, 10000) < 5000 ? m.Spawn.get() : m.Spawn2.get();
    if (at) {
      root.setPosition(at->position());
      root.setPosition(root.position() + m.getStartPos(&root, 4.0f));
    }
  }
}

// True tells FreeTime and ClubTime to leave the player without a new goal. studyBonusApplies has
// already found the player's character, so the pointer is not tested again.
bool grantStudyBonus(Main& m) {
  if (!studyBonusApplies(m)) return false;
  Character* player = Main::character(Main::playerNo);
  player->pointText("+5 智力", eng::kWhite);
  player->inteli += 5.0f;
  return true;
}

}  // namespace day_phases

// The break rows of the phase table leave the counter alone and so call this on each frame of
// their window. The state test lets only the first call through; otherwise the bonus would be paid
// repeatedly.
void Main::FreeTime() {
  if (state == st::finStudy) return;
  day_phases::clearStartStudy();
  state = st::finStudy;
  forEachSchoolCharacter([&](int no, Character& c) {
    if (no == playerNo && day_phases::grantStudyBonus(*this)) {
      SetMissionComplete(1);
      if (c.inteli >= 100.0f) SetMissionComplete(24);
      return;
    }
    if (c.type == 0 && c.taikuNo != 0) {
      c.taikuNo = 0;
      c.newGoal0(st::freetime, nullptr);
    } else if (c.state == st::gotoClassRoom) {
      c.newGoal0(st::finStudy, nullptr);
    }
  });
}

void Main::lunchTime() {
  if (state == st::gotoShop) return;
  playSound(se);
  state = st::gotoShop;
  datetime = clockTime(11, 30);
  timeSchedule = 5.0f;
  eng::SceneObject* shop2 = world().find("/School/shop2");
  forEachSchoolCharacter([&](int, Character& c) {
    if (c.type == 2) {
      c.showTalkText(English ? "要变得忙起来了!" : "忙しくなるわよ");
      return;
    }
    // Cleared before the state test, so those who keep their goal lose the sport number too.
    c.taikuNo = 0;
    if (c.state == st::gotoAccident || c.state == st::gotoCapture || c.state == st::waitShop) return;
    c.newGoal0(st::gotoShop, shop2);
  });
}

void Main::ClubTime() {
  if (state == st::finStudyAll) return;
  day_phases::clearStartStudy();
  playSound(se);
  state = st::finStudyAll;
  datetime = clockTime(14, 30);
  timeSchedule = 8.0f;
  forEachSchoolCharacter([&](int no, Character& c) {
    if (isEscapeAccidentOrCapture(c.state)) return;
    if (no == playerNo && day_phases::grantStudyBonus(*this)) return;
    c.newGoal0(st::finStudyAll, nullptr);
  });
}

// The 18:00 row raises the counter to 9 before the call and this puts it back to 8, so the row
// matches again on the next frame; the state test then returns at once and 9 stands. Without that
// test the clock would jump back to 18:00 on each frame.
void Main::AfterSchool() {
  if (state == st::afterSchool) return;
  datetime = clockTime(18, 0);
  timeSchedule = 8.0f;
  playSound(se);
  state = st::afterSchool;
  forEachSchoolCharacter([&](int, Character& c) {
    c.taikuNo = 0;
    c.newGoal0(st::gotoGate2, nullptr);
  });
}

void Main::checkAfterSchool() {
  // The night runs over midnight, so it is tested as whatever lies outside 07:00 to 19:00: 18:59
  // returns, while 19:00 and 06:59 go on.
  if (datetime >= clockTime(7, 0) && datetime < clockTime(19, 0)) return;
  forEachSchoolCharacter([&](int, Character& c) {
    if (c.isDead || c.isExit || c.state != st::freetime) return;
    c.newGoal0(st::afterSchool, nullptr);
  });
}

// Does the morning's work itself: with the state already gotoSchool, the 07:00 row raises the
// counter from 0 to 1 and its call to GotoSchool returns at once. There is no state test here, so
// each call adds a day.
void Main::NextDay() {
  state = st::gotoSchool;
  datetime = clockTime(7, 0);
  timeSchedule = 0.0f;
  day += 1;
  forEachSchoolCharacter([&](int no, Character& c) {
    if (c.isDead) return;
    if (c.isExit) day_phases::returnFromHome(no, c);
    c.shoes = 0;
    day_phases::resetPosture(c);

    day_phases::placeAtDayStart(*this, no, c);
    if (no == playerNo) {
      setupHair(playerNo, c.hairNo, c.rev, c.hairColor, c.eyeColor, c.megane, c.cosNo);
      // A player under manual control is placed but gets neither state nor goal.
      if (!Auto) return;
    }
    c.state = st::gotoGate;
    c.newGoal();
  });
}

}  // namespace game
