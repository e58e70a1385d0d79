#pragma once
// The codes the records share: the state codes (a character's `state`, and the day phase in
// `Main::state`), the type codes and the fixed character numbers. Character and Main give them
// their usual names (Character::st, Main::st, Character::SakuraType, Main::playerNo ...), so a
// header can use them without the records.

namespace game::codes {

// State codes. Declared in this order on purpose: the club states 23, 25 and 29 sit among the
// clubs, 30 and 31 after 15. Written st::home; a plain enum inside a struct keeps the codes ints
// without taking the names of the fields (home) and operations of the record.
struct st {
  enum : int {
    freetime = 0,
    escape = 1,
    escape2 = 2,
    gotoAccident = 3,
    gotoCapture = 4,
    gotoLocker = 5,
    gotoLocker2 = 6,
    gotoGate = 7,
    gotoGate2 = 8,
    toTennisClub = 9,
    toSwimmingClub = 10,
    toGameClub = 23,
    toKarateClub = 25,
    toBaskeClub = 29,
    gotoClassRoom = 11,
    gotoSchool = 12,
    afterSchool = 13,
    finStudy = 14,
    finStudyAll = 15,
    allSchoolMeetings = 30,
    physicalMeasure = 31,
    gotoShop = 16,
    waitShop = 17,
    gotoShop2 = 26,
    waitShop2 = 27,
    cafe = 34,
    cafeMaid = 35,
    attack = 28,
    actToilet = 18,
    talking = 19,
    FollowMe = 20,
    Call = 21,
    zombie = 22,
    home = 24,
    home2 = 32,
    zombie2 = 36,
    sakura = 33,
    idle = 99,
  };
};

// Type codes: 0 student, 1 class teacher, 2 shop clerk, 3 principal, 4 nurse, 40 and 41 crowd
// characters, 44 an extra player model, 50 and 54 the two kinds of born zombie, 51 a human turned
// zombie. The police officer, the maid and their zombie kinds are named:
inline constexpr int SakuraType = 45;
inline constexpr int NaokoType = 47;
inline constexpr int ZombieSakuraType = 52;
inline constexpr int ZombieNaokoType = 53;

// Character numbers.
inline constexpr int maxPlayer = 70;        // entries of every stored per-character array
inline constexpr int playerNo = 2;
inline constexpr int classStudentMax = 8;   // class of a student = number / 8 + 1
inline constexpr int TeacherStartNo = 48;   // teacher of class k (1..6) is 47 + k

}  // namespace game::codes
