// What the school-day routines share: places looked up by path, the shoe-locker doors, the school
// bag, and the test of an animation that a wait can rely on.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace eng {
class SceneObject;
class World;
}  // namespace eng

namespace game {

class Character;
struct Text;

namespace npc {

// A scene object a routine goes to; a missing one is logged once per path and answered with
// none, and the routine goes on without it.
eng::SceneObject* findPlace(eng::World& w, std::string_view path);

// Where one stands to use a locker or a door: half a metre in front of it.
eng::Vec3 standPoint(const eng::SceneObject& o);

// Class teachers, the principal and the nurse: they use the staff's shoe locker.
bool isStaff(int type);

// The shoe-locker door of a school person, by its class (staff: locker 8) and d = no mod 8 + 1.
int shoeDoorNumber(int no);
std::string shoeDoorPath(const Character& c);
// Opens a shoe-locker door to its fixed local pose (doors 1..4 and 5..8 of a locker open alike;
// the staff's third and seventh doors sit a centimetre nearer); none is skipped.
void openShoeDoor(eng::SceneObject* door, int d, bool staff);
// The changing-room locker of a student: a girl's own, numbered after her; a boy's in the men's
// room, where a few have their own and every other boy shares number 7.
std::string changingLockerPath(int no, int sex);

// Opens a changing-room locker's door to its fixed local pose; none is skipped.
void openLockerDoor(eng::SceneObject* door);
// A closed door rests in its parent's own frame.
void closeDoor(eng::SceneObject* door);

// The walk to a changing-room locker (when there is one), the turn to it and the opening of its
// door, then the 5 s / speed + 1 s that a change takes; without a locker the change happens where
// the character stands. The walk ends on arrival, or also where it ends short when
// `shortWalkArrives`.
eng::Routine toChangingLocker(int no, eng::Ref<eng::SceneObject> locker, eng::Ref<eng::SceneObject> door,
                              bool shortWalkArrives);

// Shows costume `cosNo` with the character's eyes (the record's `cosNo` is left alone).
void showCostume(const Character& c, int cosNo);
// Puts on costume `cosNo`, shows it and says what changed.
void changeInto(Character& c, int cosNo, const Text& said);

// A student that is not the player, with an empty torso slot and a bag of its own, wears the bag
// again, taken from the player's hand or torso if need be.
void takeBagBack(Character& c);

// The animator's flags and triggers of a character, skipped without an animator.
void setBool(const Character& c, std::string_view name, bool on);
void trigger(const Character& c, std::string_view name);
// "SitDown" and "SitDown2" off.
void standUp(const Character& c);
// Plans the walk to the goal and clears both arrival flags.
void plan(Character& c);
// A meal eaten: mood +30, hunger -50 (not below 0) with its floating text, strength +30 (at most
// 100), health +30 (at most the most it can have), in this order.
void eatMeal(Character& c);
// The food or dish in the right hand removed from the world, the hand empty. itemDelete leaves an
// object without an item number where it is, so such a one goes here too.
void removeHeldFood(Character& c);

// Wait conditions on a walk; each looks its character up again by number, and a character that
// has gone ends the wait. `Arrived`: the walk ended, at the goal or short of it; `Reached`: at the
// goal only.
struct Arrived {
  int no;
  bool operator()() const;
};
struct Reached {
  int no;
  bool operator()() const;
};

// Whom a call to come over, follow or look on leaves where it is: the dead, the gone, the player
// while it does not walk by itself, and a character whose `state` is fleeing, attending a body,
// chasing a culprit or fighting (a chasing officer must not be called away).
bool keptFromCalls(const Character& c, int state);

// Whether a scene object's name contains `part` (none: no).
bool nameHas(const eng::SceneObject* o, std::string_view part);

// Whether character `no`'s animation is in state `name` and will move on from it. The level of
// detail stops the animators of characters far from the camera, and a stopped animator stays in
// its state, so a wait for it to pass would never end: such a character counts as out of it.
bool showsMoving(int no, std::string_view name);

}  // namespace npc
}  // namespace game
