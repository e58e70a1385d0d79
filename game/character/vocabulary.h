#pragma once
// The words every character uses: food and weapon names, love and friendship ranks, the lines
// said when praised or insulted and when praising or insulting, the blackboard texts and the club
// names. One set of constant tables shared by the whole cast (Character exposes them as static
// members); nothing ever changes them.
//
// Japanese and second-variant tables sit side by side: a name ending in E (or China) is the
// variant shown while Main::English is set; b_ tables are the Japanese lines of male speakers.
#include <array>
#include <span>
#include <string_view>

#include "game/core/world_tables.h"

namespace game::vocabulary {

// Foods, drinks and the medicine bottle: the item names of foods 0..15. A food object carries
// its item name, and "foods/" + name is the path of its model resource. The Chinese texts that
// once stood in this table are display texts only (foodsChina): with them no food object would
// ever be recognised and a purchase would load a resource that does not exist.
extern const std::array<std::string_view, 16> foods;
extern const std::array<std::string_view, 16> foodsChina;
extern const std::array<int, 9> foodsValue;                // of the first nine foods; unread
inline constexpr int medicineFood = 13;                    // "medicine" is not something to eat
// Object names of the other carried things 200..204.
inline constexpr std::array<std::string_view, 5> otherItems = {"vaulting horse", "item", "Chair", "Ski", "bag"};
// Cafe orders and bought food draw from the first 11 foods only (never the last five).
inline constexpr int foodChoiceCount = 11;

// Object names of the carried weapons and tools 100..125: the first 26 names of the world's
// weapon table, never a second copy of them. Entries are C strings: compare them with a
// std::string or std::string_view, never with another const char*.
inline constexpr std::span<const char* const, 26> weapons{tables::weapons22.data(), 26};
extern const std::array<std::string_view, 26> weaponsChina;  // display names, index for index

// Love ranks, highest first, and friendship ranks, best friend to arch-enemy; unread.
extern const std::array<std::string_view, 4> rank;
extern const std::array<std::string_view, 8> rank2;

// Replies to praise and to insults (Character::sendEval).
extern const std::array<std::string_view, 5> good, b_good, goodE;
extern const std::array<std::string_view, 6> bad, b_bad, badE;

// Praise and insult lines of a talk and of the player's actions.
extern const std::array<std::string_view, 10> good2, b_good2, good2E;
extern const std::array<std::string_view, 12> bad2, b_bad2, bad2E;

// Blackboard texts of a lesson: teach in the second variant, teachJ in Japanese.
extern const std::array<std::string_view, 6> teach, teachJ;

// Club names by clubNo; entry 0 (no club) is the empty string. Basketball (5) has no entry.
extern const std::array<std::string_view, 5> clubNameJ, clubNameE;

}  // namespace game::vocabulary
