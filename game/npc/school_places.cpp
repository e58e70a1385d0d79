/*
 * Helpers for character routines: they find places in the scene, pose locker doors, change
 * costumes, manage a carried bag or food, and test how a walk or an animation stands. The
 * changing-room walk ties several together: it plans a path to the stand point, clears the arrival
 * flags, waits on one of the two walk conditions, then turns the character, opens the door and
 * lets the change time pass. Characters are held by number across a wait, because a pointer could
 * outlive its character. Absent doors, animators and managers are skipped, so a routine carries on
 * without them.
 */
#include "game/npc/school_places.h"

#include <algorithm>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game::npc {

namespace {

constexpr float kDoorStand = 0.5f;  // m in front of a locker or door
constexpr int kBagTorsoCode = 14;
constexpr float kChange = 5.0f;  // s at a changing-room locker, divided by the game speed, then + 1 s

}  // namespace

eng::SceneObject* findPlace(eng::World& w, std::string_view path) {
  if (eng::SceneObject* o = w.find(path)) return o;
  // A string_view need not end in a null character, so its length is passed along with its data.
  eng::logWarningOnce(path, "school routine: no '%.*s' in the scene; the character goes on without it",
                      static_cast<int>(path.size()), path.data());
  return nullptr;
}

eng::Vec3 standPoint(const eng::SceneObject& o) { return o.position() + kDoorStand * o.forward(); }

bool isStaff(int type) { return type == 1 || type == 3 || type == 4; }

int shoeDoorNumber(int no) { return no % 8 + 1; }

std::string shoeDoorPath(const Character& c) {
  // Locker numbers in the scene path start at 0, so class 1 uses locker (0).
  const int locker = isStaff(c.type) ? 8 : Character::getMyClassNo(c.no) - 1;
  return "/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker (" + std::to_string(locker) + ")/door" +
         std::to_string(shoeDoorNumber(c.no));
}

void openShoeDoor(eng::SceneObject* door, int d, bool staff) {
  if (!door) return;
  static constexpr float kX[] = {0.5f, 0.203f, -0.13f, -0.414f};
  static constexpr float kZ[] = {-0.1f, 0.196f, 0.48f, 0.8f};
  // The door number must be at least 1, or the row would be a negative index. Door 7 gives (7 - 1)
  // % 4 = 2, so it opens at z 0.48, or 0.47 for staff.
  const int row = (d - 1) % 4;
  const float z = row == 2 && staff ? 0.47f : kZ[row];
  door->setLocalEulerAngles(eng::Vec3(0.0f, -90.0f, 0.0f));
  door->setLocalPosition(eng::Vec3(kX[row], 0.0f, z));
}

void closeDoor(eng::SceneObject* door) {
  if (!door) return;
  door->setLocalPosition(eng::Vec3(0.0f));
  door->setLocalRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

std::string changingLockerPath(int no, int sex) {
  // Character numbers start at 0 and these lockers at 1: number 11 gets locker12.
  if (sex == 0) return "/SCHOOL_ALL/lockers/locker" + std::to_string(no + 1);
  int k = 7;
  switch (no) {
    case 2: k = 1; break;
    case 7: k = 2; break;
    case 14: k = 3; break;
    case 22: k = 4; break;
    case 30: k = 5; break;
    case 45: k = 6; break;
    default: break;
  }
  return "/SCHOOL_ALL/Menslockers/locker" + std::to_string(k);
}

void openLockerDoor(eng::SceneObject* door) {
  if (!door) return;
  door->setLocalEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
  door->setLocalPosition(eng::Vec3(0.015f, 0.0f, 0.523f));
}

eng::Routine toChangingLocker(int no, eng::Ref<eng::SceneObject> locker, eng::Ref<eng::SceneObject> door,
                              bool shortWalkArrives) {
  Character* c = Main::character(no);
  if (!c) co_return;
  if (eng::SceneObject* l = locker.get()) {
    c->goal = {};
    c->goalPos = standPoint(*l);
    c->calcPath();
    standUp(*c);
    // A flag left set by an earlier walk would end the wait below at once, with the door opening
    // before the character gets there.
    c->isGoal = false;
    c->isGoal2 = false;
    if (shortWalkArrives) {
      co_await eng::until(Arrived{no});
    } else {
      // A walk that sets only isGoal2 does not end this wait.
      co_await eng::until(Reached{no});
    }
    c = Main::character(no);
    if (!c) co_return;
    // The locker may have left the scene during the walk, so its reference is read again.
    if (eng::SceneObject* at = locker.get()) c->LookAtNow(at);
    openLockerDoor(door.get());
  }
  // At speed 2 this is 5 / 2 + 1 = 3.5 s; the added second does not shrink with speed.
  co_await eng::seconds(kChange / Main::speed4 + 1.0f);
}

void showCostume(const Character& c, int cosNo) {
  if (Main* m = frame::manager(c)) m->costumeEyeChange(c.no, cosNo, c.eyeColor, 0);
}

void changeInto(Character& c, int cosNo, const Text& said) {
  c.cosNo = cosNo;
  showCostume(c, cosNo);
  c.showTalkText(shown(said));
}

void takeBagBack(Character& c) {
  if (c.type != 0 || c.IsPlayer() || c.holdItem2 || !c.myBag) return;
  eng::SceneObject* bag = c.myBag.get();
  if (Character* player = Main::character(Main::playerNo); player && player != &c) {
    // The player's slot is emptied before the bag is worn, so the two do not both hold one object;
    // -1 is the item code of an empty slot.
    if (player->holdItem == bag) {
      player->holdItem.reset();
      player->isItemHave = -1;
    }
    if (player->holdItem2 == bag) {
      player->holdItem2.reset();
      player->isItemHave2 = -1;
    }
  }
  c.itemEquipTorso(bag);
  c.isItemHave2 = kBagTorsoCode;
  c.holdItem2 = bag;
}

void setBool(const Character& c, std::string_view name, bool on) {
  if (eng::Animator* a = c.anim.get()) a->setBool(name, on);
}

void trigger(const Character& c, std::string_view name) {
  if (eng::Animator* a = c.anim.get()) a->setTrigger(name);
}

void eatMeal(Character& c) {
  constexpr float kMood = 30.0f, kHunger = 50.0f, kPower = 30.0f, kHp = 30.0f, kMostPower = 100.0f;
  c.emotion += kMood;
  // A hunger of 30 drops to 0, not -20, though the floating text still shows -50.
  c.hungry = std::max(c.hungry - kHunger, 0.0f);
  c.pointText("-50饥饿", eng::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
  c.power = std::min(c.power + kPower, kMostPower);
  c.hp = std::min(c.hp + kHp, c.hpMax);
}

void removeHeldFood(Character& c) {
  c.itemDelete();
  if (eng::SceneObject* left = c.holdItem.get()) {
    c.world().destroy(left);
    c.holdItem.reset();
    c.isItemHave = -1;
  }
}

bool keptFromCalls(const Character& c, int state) {
  using st = Character::st;
  if (c.isDead || c.isExit) return true;
  if (c.IsPlayer() && !Main::Auto) return true;
  // The range test relies on the declared order of the states: one added between escape and
  // gotoCapture would be kept from calls too.
  return (state >= st::escape && state <= st::gotoCapture) || state == st::attack;
}

void standUp(const Character& c) {
  setBool(c, "SitDown", false);
  setBool(c, "SitDown2", false);
}

void plan(Character& c) {
  c.calcPath();
  c.isGoal = false;
  c.isGoal2 = false;
}

// True can mean that the character has gone, so the caller must check for it after the wait.
bool Arrived::operator()() const {
  const Character* c = Main::character(no);
  return !c || c->isGoal || c->isGoal2;
}

bool Reached::operator()() const {
  const Character* c = Main::character(no);
  return !c || c->isGoal;
}

bool nameHas(const eng::SceneObject* o, std::string_view part) {
  return o && o->name().find(part) != std::string_view::npos;
}

bool showsMoving(int no, std::string_view name) {
  const Character* c = Main::character(no);
  const eng::Animator* a = c ? c->anim.get() : nullptr;
  return a && a->enabled() && c->isAnime(name);
}

}  // namespace game::npc
