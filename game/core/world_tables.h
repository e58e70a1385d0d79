#pragma once
// The fixed vocabulary of the world, built once and shared by every manager and character:
// item, food and hat names, weekdays, help hints, the name tables of the cast, the fixed names
// and colours of the first 59 characters, and the missions. The lengths are part of the data:
// readers draw random indices over whole tables or index them by item, day or character number.
#include <array>

namespace game::tables {

// Items: food i, weapon or tool 100 + i, other item 200 + i.
extern const std::array<const char*, 31> weapons22;  // object names of items 100..130
extern const std::array<const char*, 26> weapons;    // display names of items 100..125
extern const std::array<const char*, 15> foods;      // display names of items 0..14
extern const std::array<const char*, 3> items;       // display names of items 200..202
extern const std::array<const char*, 5> hats;        // hat n (1..5) is "hats/" + entry n - 1

// Weekday of game day d: entry d % 5 (day 0 is a Monday).
extern const std::array<const char*, 5> weekly;      // Japanese
extern const std::array<const char*, 5> weeklyE;     // Chinese

// Help hints. help and HelpSpa line up index by index; the others are shorter selections of
// the same hints.
extern const std::array<const char*, 81> help;          // Japanese
extern const std::array<const char*, 60> helpE;         // English
extern const std::array<const char*, 81> HelpSpa;       // Chinese
extern const std::array<const char*, 35> help_iOS;      // Japanese
extern const std::array<const char*, 41> helpE_iOS;     // English
extern const std::array<const char*, 54> HelpSpa_iOS;   // Spanish

// Given names (Character::lname) and family names (Character::fname). The Japanese variant
// reads lnames and fnames, the other lnamesE and fnamesE.
extern const std::array<const char*, 246> lnames;    // hiragana
extern const std::array<const char*, 246> lnamesE;   // Chinese characters, same order
extern const std::array<const char*, 303> fnames;
extern const std::array<const char*, 303>& fnamesE;  // the same table as fnames

// Pairs per character 0..58: (family index, given index) and (hair colour, eye colour).
extern const std::array<int, 118> nameNo;
extern const std::array<int, 118> hairEyeColor;

// Missions 0..24 as rows of three: title, money reward (yen), mission points, all as texts.
// Rewards are read from missionJ; the title from missionE in the second variant.
extern const std::array<const char*, 75> missionJ;
extern const std::array<const char*, 75> missionE;

}  // namespace game::tables
