#pragma once
// What the fighting in the school has come to since the scene started: shots by the kind of
// projectile, hits by damage entry, deaths by death routine, blasts, and the witnesses' flights,
// dodges and reports; the bites, turns and restorations of zombies, the captures, burials and
// revivals of the staff, and the games lost. Read by the snapshot; reset with the scene's statics.
#include <array>
#include <cstdint>

namespace game {

struct CombatCounts {
  enum Shot { bulletShot, npcBullet, policeBullet, fireBullet, rocket, shotKinds };
  enum Hit { getDamage2, getDamage2b, getDamage3, getDamage, hitEntries };
  enum Death { kill, noBloodkill, deathKinds };

  std::array<std::uint64_t, shotKinds> shots{};
  std::array<std::uint64_t, hitEntries> hits{};
  std::array<std::uint64_t, deathKinds> deaths{};
  std::uint64_t blasts = 0;
  std::uint64_t flights = 0;  // witnesses who started to flee
  std::uint64_t dodges = 0;   // characters who dodged a vehicle or a zombie
  std::uint64_t reports = 0;  // reports that reached a member of staff or the police
  std::uint64_t bites = 0;     // zombie bites that went through
  std::uint64_t turned = 0;    // characters turned into zombies
  std::uint64_t restored = 0;  // zombies restored to their human selves
  std::uint64_t captures = 0;  // culprits caught by a chaser
  std::uint64_t burials = 0;   // bodies buried or taken away
  std::uint64_t revivals = 0;  // characters brought back by Heal
  std::uint64_t gameOvers = 0; // games lost, caught or dead
};

// The counts of the running scene.
CombatCounts& combatCounts();

}  // namespace game
