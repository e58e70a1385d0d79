#pragma once
// The time bombs and mines an item can be, and the blast they share with the rocket. Dropped by
// the one who holds it, a bomb or mine is set off: `trigger` starts the time bomb's fuse of 6 s
// and arms the mine, which is safe for its first 2 s. A blast tests distance only (walls shield
// nobody): it kills every live character within its radius, throws corpses up and ends the game
// for a player caught in it. The size of a bomb or mine is told by its name: "BigTimeBomb" and
// "BigMine" are big.
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class World;
}

namespace game {

class Main;

// One kind of blast: reach, power at the centre (5 less per metre of distance) and the scale of
// its flame.
struct Blast {
  float radius;  // m
  float power;   // impulse at distance 0
  float scale;   // uniform scale of the "Explosion" effect
  bool flameFirst;  // the rocket's flame comes before its smoke
};
inline constexpr Blast kSmallBlast{2.0f, 80.0f, 4.0f, false};
inline constexpr Blast kBigBlast{6.0f, 80.0f, 7.0f, false};
inline constexpr Blast kRocketBlast{2.5f, 70.0f, 5.0f, true};

// The blast kind of a bomb or mine named `name`.
const Blast& blastOf(std::string_view name);
// Sets off `b` at `at`: the smoke and the flame for 6 s, se34, then every character in reach in
// number order. `m` plays the sounds and may be null (the blast is then silent).
void explode(eng::World& w, Main* m, eng::Vec3 at, const Blast& b);

class TimeBomb : public eng::Behaviour {
 public:
  static constexpr float kFuseSeconds = 6.0f;
  static constexpr float kRemovalSeconds = 0.3f;

  eng::Ref<Main> main;
  float timer = kFuseSeconds;  // fuse time left
  bool trigger = false;        // armed: the fuse burns

  void onStart() override;
  void update() override;
  // Blasts at once, armed or not; the object goes 0.3 s later and may blast again meanwhile.
  void Explore();

  // Makes "TimeBomb" known to scene files: {"type": "TimeBomb"}.
  static void registerComponent();
};

class Mime : public eng::Behaviour {
 public:
  static constexpr float kSafetySeconds = 2.0f;

  eng::Ref<Main> main;
  float safetyTimer = kSafetySeconds;  // time left before it can go off; counts while armed
  bool trigger = false;                // armed

  void onStart() override;
  void update() override;
  // Blasts only armed and past its safety time; it stays armed, so a second call within the
  // 0.3 s before the object goes blasts again.
  void Explore();

  // Makes "Mime" known to scene files: {"type": "Mime"}.
  static void registerComponent();
};

}  // namespace game
