#pragma once
// Small life round the school: the cat that lives by the player's home and follows the player,
// the goats that graze and wander, the fish of the sea, and the ball the player kicks and the
// others pass on. The cat walks navigation paths; goats and fish steer straight at random goals
// and test the way with a line cast; the ball moves by impulses.
#include <optional>

#include "engine/audio/audio.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics_types.h"

namespace eng {
class Animator;
class Collider;
class NavMeshAgent;
class Renderer;
class Rigidbody;
class SceneObject;
}  // namespace eng

namespace game {

class Character;
class Main;

// The topmost object of a character's model below its root ("f02_h_tomoka" for the player models,
// "f02_h_ragdoll" for the others) that the collider belongs to; a collider on the root itself (the
// controller) counts as one of the model. Null for a collider outside any character.
eng::SceneObject* topObject(const eng::Collider& collider);

// The cat. Its routine decides where to go (after the player, home, or somewhere near); its frame
// walks the path there.
class cat : public eng::Behaviour {
 public:
  static constexpr float arriveRange = 0.25f;     // m, across the floor (or in 3D, see below)
  static constexpr float sameLevel = 1.5f;        // m: a bigger height difference counts in 3D
  static constexpr float retarget = 3.0f;         // s between looks at a followed goal
  static constexpr float goalMoved = 1.0f;        // m
  static constexpr float giveUp = 10.0f;          // s of walking before a decision gives up
  static constexpr float followFrom = 4.0f;       // m from the player, exclusive
  static constexpr float followTo = 25.0f;
  static constexpr float homeRange = 40.0f;       // m: farther from home it never follows
  static constexpr float cryRange = 5.0f;         // m from the player for the miaow to sound

  eng::Ref<eng::AudioSource> audioSource;
  eng::Ref<Main> main;
  eng::Ref<eng::Animator> anim;
  eng::Ref<eng::SceneObject> goal;
  eng::Vec3 goalPos{0.0f};
  eng::NavPath path;
  eng::Ref<eng::NavMeshAgent> agent;
  int index = 0;
  eng::Vec3 homePos{0.0f};
  bool isGoal = true;
  eng::Vec3 goalBias{0.0f};
  float distHome = 0.0f;
  float distOwn = 0.0f;
  eng::Ref<eng::Renderer> mesh;
  float timer2 = retarget;
  float giveUpTimer = giveUp;  // the routine's walking budget

  void onStart() override;
  void update() override;

  void calcPath();
  eng::Vec3 getEscapePos(eng::Vec3 pos0, float dis);
  void playSound(eng::AudioClip clip);
  void LookAtNow();
  eng::Routine stateCat();

  // {"type": "cat"}
  static void registerComponent();

 private:
  eng::SceneObject* player() const;
  void measure(const eng::SceneObject& player);
  // Waits until the cat stands or its walking budget runs out.
  eng::Routine walkOrGiveUp();
  // The miaow of a decision's end, one time in ten.
  void maybeCry();
  bool inert_ = false;
};

// A goat: walks to a random spot near it, grazes now and then, and picks the next spot.
class Goat : public eng::Behaviour {
 public:
  static constexpr float arrival = 0.6f;  // m
  static constexpr int maxRedraws = 100;

  eng::Ref<eng::Animator> anim;
  float speed = 1.0f;  // m/s
  eng::Vec3 goal{0.0f};
  std::optional<eng::RaycastHit> hit;

  void onStart() override;
  eng::Routine stateGoat();

  // {"type": "Goat", "speed": 1}
  static void registerComponent();

 private:
  void pickGoal();
  void step();
};

// A fish of the sea: swims to random spots while in the water and not held by the player.
class fish : public eng::Behaviour {
 public:
  static constexpr float waterLine = -0.8f;  // m: at or below it the fish is in the water
  static constexpr float arrival = 0.6f;     // m
  static constexpr float arrivalPause = 0.3f;  // s after an arrival before the next test
  static constexpr float reach = 15.0f;      // m: goals within this across, either way
  static constexpr int maxRedraws = 100;

  float speed = 1.0f;  // m/s
  eng::Vec3 goal{0.0f};
  std::optional<eng::RaycastHit> hit;
  eng::Ref<eng::Rigidbody> rb;
  float timer = arrivalPause;

  void onStart() override;
  eng::Routine stateMove();

  // {"type": "fish", "speed": 1}
  static void registerComponent();

 private:
  bool heldByPlayer() const;
  void swim();
};

// The ball the player kicks by touching it and the other characters pass on.
class ball : public eng::Behaviour {
 public:
  static constexpr float coolDown = 0.4f;       // s
  static constexpr float kickImpulse = 4.0f;    // N·s
  static constexpr float passImpulse = 5.0f;
  static constexpr float passFrom = 3.0f;       // m from the ball, exclusive
  static constexpr float passTo = 10.0f;
  static constexpr float ahead = 0.6f;          // m ahead of the kicker, exclusive
  static constexpr float lift = 0.5f;           // share of up in the impulse's direction

  eng::Ref<eng::Rigidbody> rb;
  float timer = 0.0f;

  ball() { receiveContactsOf<ball>(); }
  void onStart() override;
  void update() override;
  void onCollisionEnter(const eng::Collision& c) override;
  void onTriggerEnter(eng::Collider& other) override;

  // The character the kicker passes to from the ball at `at`: the nearest live one 3 to 10 m from
  // the ball and more than 0.6 m ahead of the kicker (the first of equals); -1 for none.
  static int receiver(const Character& kicker, eng::Vec3 at);

  // {"type": "ball", "timer": 0}
  static void registerComponent();
};

}  // namespace game
