#pragma once
// The record and behaviour of every person and zombie. For now this holds the fields the game
// manager's tables, names, timelines and utilities read; the full record joins it with the
// character entity.
#include <string>

#include "engine/behaviour.h"
#include "engine/object.h"

namespace eng {
class Animator;
class SceneObject;
}  // namespace eng

namespace game {

class Main;

class Character : public eng::Behaviour {
 public:
  // Type codes of the police officer, the maid and their zombie kinds.
  static constexpr int SakuraType = 45;
  static constexpr int NaokoType = 47;
  static constexpr int ZombieSakuraType = 52;
  static constexpr int ZombieNaokoType = 53;

  // Identity: number (index into Main::ch and Main::chcc), type code, sex (0 female, 1 male),
  // model family, name indices (fname into the family-name tables, lname into the given-name
  // tables), personality and club.
  int type = 0;
  int no = 0;
  int sex = 0;
  int model = 0;
  int fname = 0;
  int lname = 0;
  int character = 0;
  int clubNo = 0;
  int taikuNo = 0;

  // Look.
  int nekoMimi = 0;
  int headphone = 0;
  int hairNo = 0;
  bool rev = false;
  int hairColor = 0;
  int eyeColor = 0;
  int megane = 0;
  float height = 0.0f;
  int cosNo = 0;
  int hatNo = 0;

  // Standing and counters.
  int money = 0;
  int lover = -1;
  int zombieKillCount = 0;

  // Routine state: -1 until the first state is set.
  int state = -1;
  bool isDead = false;
  bool isExit = false;

  // Water, jumps and vehicles.
  bool inWater = false;
  bool isSwim = false;
  bool inPool = false;
  bool isJump = false;
  bool isMobile = false;
  int mobileNo = 0;
  eng::Ref<eng::SceneObject> Mobile;
  bool isBus = false;
  std::string busName;

  // Held objects: right hand and torso slot, empty when nothing is held.
  eng::Ref<eng::SceneObject> holdItem;
  eng::Ref<eng::SceneObject> holdItem2;

  // Components of the character's model.
  eng::Ref<eng::Animator> anim;

  bool IsTypeL50() const { return type < 50; }
  bool IsTypeHE50() const { return type >= 50; }

  // Restarts the character's routine from where it stands. The routines of the character
  // entity take this over; until then it only counts the requests, so the teleport can be
  // tested.
  void newGoal() { ++newGoalRequests; }
  int newGoalRequests = 0;
};

}  // namespace game
