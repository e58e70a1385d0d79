#pragma once
// The armed extra: a walking, armed figure placed in a scene (nothing in the game creates one).
// It follows a character (the player unless told otherwise), turns its head toward it when near,
// and shoots police bullets at the player whenever it sees the player within 15 m. It has no
// `Character` record, so nothing hurts it: its bullets carry the attacker number 90, which names
// nobody, and the damage model skips the attacker's side of such a hit.
//
// The once-a-second clock `timer` gates both the navigation agent (on for that frame only, to
// keep the figure on the mesh) and the shot; `timer2` is the pause after a shot, during which it
// stands; `timer3` paces re-planning toward a goal that moved. Its 3 to 10 s rests between goals
// are frame time, not scaled by the game speed.
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/navigation/navigation.h"

namespace eng {
class NavMeshAgent;
class SceneObject;
}  // namespace eng

namespace game {

class Main;

class Mob : public eng::Behaviour {
 public:
  // The number its bullets carry: it belongs to no character.
  static constexpr int kShooterNo = 90;

  eng::Ref<eng::SceneObject> ob;    // the model child carrying the animator (scene)
  // Following: the object followed, the point walked to and the path toward it.
  eng::Ref<eng::SceneObject> goal;
  eng::Vec3 goalPos{0.0f};
  eng::Vec3 NextPos{0.0f};          // corner 1 of the current path, (0,0,0) for fewer corners
  int goalNo = -1;                  // character whose object becomes `goal` when it is empty
  int index = 0;                    // the corner walked to now
  bool isGoal = false, isGoal2 = false;  // arrived at goalPos; passed the last corner
  int length = 0;                   // corners of the current path
  eng::Ref<eng::SceneObject> gunfire;    // the muzzle (scene)
  // Own parts, bound at start: the audio source, the animator of `ob`, the agent, the path.
  eng::Ref<eng::AudioSource> audioSource;
  eng::Ref<eng::Animator> anim;
  eng::Ref<eng::NavMeshAgent> agent;
  eng::NavPath path;
  bool isCrouch = false;
  float speed = 0.0f;               // walking factor: 1 while following
  eng::Ref<Main> main;              // the "/Main" object's manager
  // Head turning: the character looked at and followed (-1 none), turns done (at most 4), weight.
  int lookTarget = 2;
  int lookCount = 0;
  float lookWeight = 0.0f;
  // Once-a-second clock; pause after a shot; re-planning pause (seconds).
  float timer = 0.0f, timer2 = 0.0f, timer3 = 0.0f;
  // The muzzle flash and the blood spray, as resource paths (built when played).
  std::string_view ps3, ps;
  eng::AnimatorStateInfo _stateInfo;  // the last layer-0 state read

  void onStart() override;
  void update() override;
  // The look-at step of its model's IK pass (the model's IK component hands it over).
  void OnAnimatorIK(eng::Animator& a);

  // Follows character `lookTarget` for ever: walks to it, rests 3 to 10 s, starts again; with
  // no target it waits a frame and looks again.
  eng::Routine stateSakura();

  // Character no2 is nearer than maxDis, not behind (forward · offset > -0.15) and the line from
  // the extra's feet to no2's head crosses nothing on the default layer; false for no2 < 0 or a
  // character without object or head.
  bool lookable(int no2, float maxDis) const;
  // Turns at once about the vertical axis toward character no2 (nothing for an empty slot).
  void LookAtNow(int no2);
  // Distance to, and forward · (unnormalised) offset to, character no2's position; 0 for an
  // empty slot.
  float getDistance(int no2) const;
  float getDot(int no2) const;
  // Whether the animator's current layer-0 state is `name` (the state read is kept).
  bool isAnime(std::string_view name);
  // Plans `path` from here to the goal (goalNo's object, `goal` or `goalPos`), snapped onto the
  // mesh within 0.1 to 1.9 m; index 1, length and NextPos set.
  void calcPath();
  // One frame of walking the path (see the file head of armed_extra.cpp).
  void MoveUpdate();
  // The delayed shot: at the player.
  void NPCfire();
  // A police bullet at character no2's hips from the muzzle, with the shot sound and the flash;
  // dropped when the muzzle, no2 or its hips are gone.
  void NPCfire(int no2);
  void playSound(eng::AudioClip au);
  // The blood spray at `pos` for 3 s and the "damage" animation; nothing else happens to it.
  void getDamage2(int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 forward, int attackpower, float damage);
  // A random reachable point dis/2 to about dis away in the extra's own frame; its own position
  // when 20 tries find none.
  eng::Vec3 getNextPos(float dis);

  // {"type": "Mob", "ob": "model", "gunfire": "model/gunFire"}
  static void registerComponent();

 private:
  void agentOn();
  void agentOff();
};

}  // namespace game
