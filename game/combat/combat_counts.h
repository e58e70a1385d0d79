#pragma once
// What the fighting in the school has come to since the scene started: shots by the kind of
// projectile, hits by damage entry, deaths by death routine, blasts, and the witnesses' flights,
// dodges and reports. Read by the snapshot; reset with the scene's statics.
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
};

// The counts of the running scene.
CombatCounts& combatCounts();

}  // namespace game
