#pragma once
// The pool flags of a character. Every character model carries a `water` on its root; it keeps
// `inPool` (inside the pool area), `inWater` and `isSwim` of the character's record up to date
// from the character's contacts with the volumes "poolInTrigger", "waterCollider" and
// "swimCollider", dresses a student in a swimsuit on the way in and back in its own costume on
// the way out, and lets a character other than the player set off a mine it walks into.
//
// The volumes and the mines carry a `waterTouch`, which hands each trigger contact to the
// `water` of the character whose collider it is: the characters themselves receive no contacts,
// so their limbs make no pairs with anything but what listens to them. A character meets a
// volume with several colliders (controller, body triggers, limbs, what it holds); a contact
// begins at the first of them and ends when the last has left, per volume name and per mine, so
// the flags, the costume and a blast change once per character.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace eng {
class Collider;
class SceneObject;
}

namespace game {

class Character;
class Main;

class water : public eng::Behaviour {
 public:
  static constexpr int swimsuitGirl = 3;  // costume numbers
  static constexpr int swimsuitBoy = 1;

  eng::Ref<eng::SceneObject> root;  // the top of the model: the character's own object
  eng::Ref<Character> cc;
  eng::Ref<Main> main;

  water();
  void onStart() override;

  // A trigger contact between the character's collider `own` and `volume` (a pool volume or a
  // mine, by its name) begins or ends.
  void touchBegins(eng::Collider& own, eng::SceneObject& volume);
  void touchEnds(eng::Collider& own, eng::SceneObject& volume);

 private:
  // What the first contact of the character with the volume and the end of the last one do.
  void contactBegins(eng::SceneObject& volume);
  void contactEnds(eng::SceneObject& volume);
  // The colliders of the character inside a volume: key 0..2 the pool volume by name, 3 a mine
  // (told apart by its object).
  struct Touch {
    eng::Ref<eng::Collider> own;
    eng::Ref<eng::SceneObject> volume;
    int key = 0;
  };
  bool touchingKey(int key, const eng::SceneObject* volume) const;
  void dropGone();
  std::vector<Touch> touches_;
};

// On a pool volume or a mine: hands its trigger contacts to the `water` of the character
// touching it (the nearest `water` above the other collider), nothing for anything else.
class waterTouch : public eng::Behaviour {
 public:
  waterTouch() { receiveContactsOf<waterTouch>(); }
  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;
};

// Makes "water" and "waterTouch" known to scene and resource files; neither has fields to set:
// {"type": "water"}, {"type": "waterTouch"}.
void registerWater();

}  // namespace game
