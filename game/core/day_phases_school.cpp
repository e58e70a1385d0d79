// The school day's morning and lesson phases: the start of the day at 07:00, the lessons with
// one class at PE, the all-school assembly, the physical measurement, and the goal of one
// character for the current phase.
#include <array>
#include <string>

#include "engine/animation/animator.h"
#include "engine/navigation/nav_agent.h"
#include "engine/core/random.h"
#include "engine/render/renderer.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/core/clock_time.h"
#include "game/core/day_phases.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

using day_phases::forEachSchoolCharacter;
using day_phases::isEscapeAccidentOrCapture;

namespace {

using st = Character::st;

template <class R>
void showIfHidden(const eng::Ref<R>& r) {
  if (R* p = r.get(); p && !p->enabled()) p->setEnabled(true);
}

// The type a staff member turned into a zombie (51) is given back at the start of the day, by
// number; every other character keeps its type.
int restoredStaffType(int no, int type) {
  if (type != 51) return type;
  const int first = Main::TeacherStartNo, clerk = Main::TeacherStartNo + Main::classMax;
  if (no >= first && no < clerk) return 1;
  if (no == clerk) return 2;
  if (no == clerk + 1) return 3;
  if (no == clerk + 2) return 4;
  return type;
}

bool isRevivedStaffType(int type) { return type >= 1 && type <= 4; }

void showMessageToPlayer(std::string_view text) {
  if (Character* player = Main::character(Main::playerNo)) player->showMessage(text);
}

// PE sport names by sport number; 3 is never drawn.
Text sportName(int taikuNo) {
  switch (taikuNo) {
    case 1: return {"テニス", "网球"};
    case 2: return {"水泳", "游泳"};
    case 4: return {"空手", "空手道"};
    case 5: return {"バスケット", "篮球"};
    default: return {};
  }
}

}  // namespace

namespace day_phases {

void clearStartStudy() { Main::startStudy.fill(false); }

void resetPosture(Character& c) {
  eng::Animator* a = c.anim.get();
  if (!a) return;
  a->setFloat("speed", 0.0f);
  a->setBool("SitDown", false);
  a->setBool("Crouch", false);
  a->setBool("APPREHENDED", false);
}

void returnFromHome(int no, Character& c) {
  c.isExit = false;
  if (eng::Rigidbody* rb = c.rb.get(); rb && !rb->isKinematic()) c.restoreRagDoll(no, true, true);
  if (eng::Animator* a = c.anim.get(); a && !a->enabled()) a->setEnabled(true);
  showIfHidden(c.skinRender);
  showIfHidden(c.myHair);
  showIfHidden(c.myHair2);
  showIfHidden(c.myMegane);
  if (eng::SceneObject* b = c.Baloon.get(); b && !b->activeSelf()) b->setActive(true);
  if (c.isArmBand) showIfHidden(c.armBand);
}

}  // namespace day_phases

void Main::GotoSchool() {
  if (state == st::gotoSchool) return;
  day_phases::clearStartStudy();
  state = st::gotoSchool;
  datetime = clockTime(7, 0);
  timeSchedule = 0.0f;

  for (int no = 0; no < castSize(); ++no) {
    Character* cp = character(no);
    if (!cp) continue;
    Character& c = *cp;
    const int restored = restoredStaffType(no, c.type);
    // Staff who turned into zombies are no school characters by type, yet they are the ones
    // the morning gives back to the school.
    if (!day_phases::isSchoolCharacter(c) && restored == c.type) continue;
    // Dead students are not revived: a buried one stays buried and unseen, or the morning would
    // stand its body up at home.
    const bool staysBuried = c.isDead && c.isExit && !isRevivedStaffType(restored);

    if (c.isExit && !staysBuried) day_phases::returnFromHome(no, c);
    if (restored != c.type) {
      c.type = restored;
      if (restored == 4) c.shoes = 0;
    }
    if (c.type >= 0 && c.type <= 4) c.shoes = 0;

    if (c.isDead && isRevivedStaffType(c.type)) {
      c.restoreRagDoll(no, true, true);
      setupHair(no, c.hairNo, c.rev, c.hairColor, c.eyeColor, c.megane, c.cosNo);
      eng::SceneObject* at = world().random().range(0, 10000) <= 4999 ? Spawn.get() : Spawn2.get();
      if (at) c.object().setPositionAndRotation(at->position(), eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
      if (eng::NavMeshAgent* agent = c.agent.get()) {
        agent->setEnabled(true);
        agent->setUpdatePosition(true);
        agent->setUpdateRotation(true);
      }
      c.isDead = false;
      c.isExit = false;
      if (eng::Animator* a = c.anim.get()) a->setEnabled(true);
      c.isGoal = false;
      c.isGoal2 = false;
      c.state = st::freetime;
    }

    c.isCrouch = false;
    c.sleep = false;
    c.freeze = false;
    c.wait = false;
    costumeEyeChange(no, c.cosNo, c.eyeColor, 0);
    if (!staysBuried) {
      showIfHidden(c.skinRender);
      showIfHidden(c.myHair);
      showIfHidden(c.myHair2);
      showIfHidden(c.myMegane);
    }
    day_phases::resetPosture(c);
    c.power = 100.0f;
    c.hp = c.hpMax;
    if (c.money < 1000) c.money = 1000;
    c.newGoal0(st::gotoGate, nullptr);
  }
}

void Main::GotoClassRoom() {
  if (state == st::gotoClassRoom || state == st::allSchoolMeetings || state == st::physicalMeasure) return;
  if (timeSchedule == 3.0f && world().random().range(0, 10000) <= 1999) {
    AllSchoolMeetings();
    return;
  }
  if (timeSchedule == 4.0f && world().random().range(0, 10000) <= 1499) {
    physicalMeasure();
    return;
  }
  day_phases::clearStartStudy();
  playSound(se);

  const int peClass = world().random().range(0, classMax);
  int sport = world().random().range(1, 6);
  // Swimming takes the place of the sport the school does not have, so it comes up twice as often.
  if (sport == 3) sport = 2;
  TaikuClass(peClass, sport);

  state = st::gotoClassRoom;
  forEachSchoolCharacter([&](int no, Character& c) {
    if (isEscapeAccidentOrCapture(c.state)) return;
    const bool ofPeClass = getMyClassNo(no) == peClass + 1;
    if ((c.type == 0 || c.type == 1) && ofPeClass) return;
    c.taikuNo = 0;
    c.newGoal0(st::gotoClassRoom, getMyDesk(no));
  });
}

void Main::TaikuClass(int classNo, int taikuNo) {
  const Text name = sportName(taikuNo);
  const std::string number = std::to_string(classNo + 1);
  showMessageToPlayer(English ? number + "课：" + name.second + "课" : number + "組は" + name.ja + "の授業です");
  // A class index from outside the six classes has no lesson flag and no pupils.
  if (classNo < 0 || classNo >= classMax) return;
  startStudy[static_cast<size_t>(classNo)] = false;

  forEachSchoolCharacter([&](int no, Character& c) {
    if (getMyClassNo(no) != classNo + 1) return;
    if (c.type == 0 && c.state != st::gotoLocker) {
      // Set for the player too, who is not moved: the sport is what the player's class does now.
      c.taikuNo = taikuNo;
      c.newGoal0(st::gotoLocker, nullptr);
    } else if (c.type == 1 && c.state != st::freetime) {
      c.newGoal0(st::freetime, nullptr);
    }
  });
}

void Main::physicalMeasure() {
  if (state == st::physicalMeasure) return;
  showMessageToPlayer(English ? "身体检测" : "これより身体測定が行われます");
  day_phases::clearStartStudy();
  playSound(se);
  state = st::physicalMeasure;
  // The queue stays closed until the nurse stands at her post; a station left over from an
  // earlier measurement holds nobody.
  mesure1 = mesure2 = -2;
  forEachSchoolCharacter([&](int, Character& c) {
    if (c.type != 0 && c.type != 4) return;
    if (c.sex == 1 || isEscapeAccidentOrCapture(c.state)) return;
    c.newGoal0(st::physicalMeasure, nullptr);
  });
}

void Main::AllSchoolMeetings() {
  if (state == st::allSchoolMeetings) return;
  showMessageToPlayer(English ? "所有学校会议" : "これより全校集会が行われます");
  day_phases::clearStartStudy();
  playSound(se);
  state = st::allSchoolMeetings;
  for (int no = 0; no < castSize(); ++no) {
    Character* c = character(no);
    if (!c || c->type >= 40 || c->type == 2 || isEscapeAccidentOrCapture(c->state)) continue;
    c->newGoal0(st::allSchoolMeetings, nullptr);
  }
}

void Main::setMyState(int no) {
  Character* c = character(no);
  if (!c) return;
  eng::World& w = world();
  eng::SceneObject* goal0 = nullptr;
  switch (state) {
    case st::gotoClassRoom: {
      static constexpr std::array<const char*, 6> teacherChairs = {
          "/School/TeacherRoom/Chair",     "/School/TeacherRoom/Chair (1)", "/School/TeacherRoom/Chair (2)",
          "/School/TeacherRoom/Chair (3)", "/School/TeacherRoom/Chair (4)", "/School/TeacherRoom/Chair (5)"};
      const int k = no - TeacherStartNo;
      if (c->type == 2) goal0 = w.find("/School/shopChair");
      else if (k >= 0 && k < static_cast<int>(teacherChairs.size())) goal0 = w.find(teacherChairs[static_cast<size_t>(k)]);
      else if (k == 7) goal0 = w.find("/School/TeacherRoom/Chair (6)");
      else if (k == 8) goal0 = w.find("/WayPoint/nurse");
      else if (k < 0) goal0 = getMyDesk(no);
      break;
    }
    case st::gotoSchool:
      goal0 = getMyDesk(no);
      break;
    case st::afterSchool:
      // The home places list stays empty in our school; a number without one has no goal.
      if (no >= 0 && no < static_cast<int>(home.size())) goal0 = home[static_cast<size_t>(no)].get();
      break;
    case st::gotoShop:
      goal0 = w.find("/School/shop2");
      break;
    default:
      break;
  }
  c->newGoal0(state, goal0);
}

}  // namespace game
