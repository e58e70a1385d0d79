#pragma once
// The three records the game keeps between runs: the settings record (one per install), the
// game-slot record (one per save slot) and the mission record. Plain values with public fields;
// `Main` holds the live ones (Main::envData, Main::user and Main::missionData name these types).
//
// Text form: one compact JSON object, members named as the fields and in declaration order.
// Arrays always hold their full length (70 per character, 50 lockable items, 50 missions,
// 70 x 70 opinions), so every reader may index them without a bounds check.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace game {

// Entries of every per-character array of the records (Main::maxPlayer). Character numbers of
// 70 or more have no entry.
inline constexpr std::size_t kRecordCharacters = 70;
inline constexpr std::size_t kLockItems = 50;
inline constexpr std::size_t kMissions = 50;

// A version-4 UUID in its 36-character lower-case text form, from the system's entropy.
std::string newUuid();
// A new share-service identity: 3 characters, each uniformly one of a-z, A-Z, 0-9, from the
// system's entropy (never the game's seeded generator: two installs started with the same seed
// would otherwise share one identity).
std::string newUniqueStr();

// Main::envData: the install's settings, the player character's look and a few counters.
struct envData {
  envData();  // draws a new uuid every time

  std::string uuid;
  int axis = 0;
  bool BloodOK = false;
  int ZombieSpawn = 1;
  int isCat = 1;
  int playCount = 0;
  float rotateSpeed = 1.0f;
  float cameraSpeed = 1.0f;
  float autoCameraSpeed = 0.0f;
  int sex = 0;  // of the first extra player model (model 5, sex 0)
  int hairNo = 1;
  bool rev = false;
  int hairColor = 0;
  int megane = 0;
  int eyeColor = 0;
  int cosNo = 1;
  int clubNo = 0;
  bool Fps = false;
  int zombieKillerCount = 0;
  std::array<int, kRecordCharacters> email{};
  std::array<int, kLockItems> lockItem{};
  std::string userName;
  float greenTimer = 0.0f;
  bool BloodOK2 = true;
  bool autoTalk = false;
  int quality = 1;
  bool autoCam = false;
  bool shadow = false;
  int polMax = 2;
  std::string chatUserName;
  int chatRoomNo = 0;
  std::string uniqueStr;
  int ghostMax = 5;
  std::string loverName;
  bool chatOnOff = false;
  int model = 5;  // the first extra player model
  float vol1 = 1.0f;
  float vol2 = 1.0f;
  bool outline = false;

  bool IsSex0() const { return sex == 0; }
  bool IsModelE2() const { return model == 2; }
  bool IsModelE3() const { return model == 3; }

  bool operator==(const envData&) const = default;
};

// Main::user: the progress of one saved game.
struct user {
  user();

  int day = 0;
  int ZombieSpawn = 1;
  bool noZombie = false;
  std::array<int, kRecordCharacters> type{};  // -1: no school character under that number
  std::array<int, kRecordCharacters> fname{};
  std::array<int, kRecordCharacters> lname{};
  // Row-major: entry 70 * i + k is character i's opinion of character k.
  std::array<float, kRecordCharacters * kRecordCharacters> reputation{};
  std::array<bool, kRecordCharacters> isDead{};
  std::array<bool, kRecordCharacters> isExit{};
  std::array<int, kRecordCharacters> money{};
  std::array<float, kRecordCharacters> inteli{};
  std::array<int, kRecordCharacters> lover{};  // all -1 (set by the constructor)
  int sex = 0;
  int hairNo = 1;
  bool rev = false;
  int hairColor = 0;
  int megane = 0;
  int eyeColor = 0;
  int cosNo = 1;
  int clubNo = 0;
  int model = 0;

  bool IsSex0() const { return sex == 0; }
  bool IsModelE2() const { return model == 2; }
  bool IsModelE3() const { return model == 3; }

  bool operator==(const user&) const = default;
};

// Main::missionData: mission points and the state of each mission
// (0 open, 1 completed with the reward waiting, 2 reward received).
struct missionData {
  int GP = 50;
  std::array<int, kMissions> locked{};

  bool operator==(const missionData&) const = default;
};

// The compact JSON text of a record. Floats are written in a short form that reads back to the
// same float; a non-finite float is written as null (and reads back as the field's default).
// Text fields that are not valid UTF-8 are written with U+FFFD in place of the bad bytes.
std::string recordText(const envData& record);
std::string recordText(const user& record);
std::string recordText(const missionData& record);

// What a reader found in a record text and what it mended; every mend is also logged. Member
// lists name the record's fields in declaration order.
struct RecordReport {
  bool object = false;                  // the text is a JSON object; false: nothing was read
  std::string notObject;                // why not ("not valid JSON", "not a JSON object")
  std::vector<std::string> found;       // members of the record the text holds
  std::vector<std::string> missing;     // members it lacks: they keep their defaults
  std::vector<std::string> wrongType;   // members of the wrong type or out of range: defaults kept
  std::vector<std::string> badEntries;  // arrays with entries of the wrong type: those keep defaults
  std::vector<std::string> nulls;       // floats (or float entries) written as null, the writer's
                                        // form of a non-finite value: defaults kept
  std::vector<std::string> fitted;      // arrays of another length, fitted to the record's
  std::size_t unknown = 0;              // members the record does not have, ignored

  // Whether anything was mended (a missing member, a wrong type, a fitted array, an unknown
  // member); a text that is no object counts as mended too.
  bool repaired() const;
};

// Reads `text` into `record`, which the caller makes with its defaults. False (record untouched)
// when the text is not a JSON object. Otherwise true: members found replace the defaults;
// a missing member keeps its default, an unknown one is ignored, one of the wrong type keeps
// its default; arrays of another length fill what they hold and drop the surplus. Each
// irregularity is logged with `context` (the store key) in the message, and listed in `report`
// when one is given.
bool readRecord(std::string_view text, envData& record, std::string_view context = {},
                RecordReport* report = nullptr);
bool readRecord(std::string_view text, user& record, std::string_view context = {}, RecordReport* report = nullptr);
bool readRecord(std::string_view text, missionData& record, std::string_view context = {},
                RecordReport* report = nullptr);

// The same readers over a text parsed once by parseRecordText, for reading one text as more
// than one kind of record. Any text parses: one that is no JSON object reads as above.
nlohmann::json parseRecordText(std::string_view text);
bool readParsedRecord(const nlohmann::json& doc, envData& record, std::string_view context = {},
                      RecordReport* report = nullptr);
bool readParsedRecord(const nlohmann::json& doc, user& record, std::string_view context = {},
                      RecordReport* report = nullptr);
bool readParsedRecord(const nlohmann::json& doc, missionData& record, std::string_view context = {},
                      RecordReport* report = nullptr);

namespace detail {
// The double to give the JSON writer for a finite float: it prints short ("0.1") and reads back
// as exactly `f`.
double floatForJson(float f);
// The float a JSON number `v` stands for; false when `v` lies beyond the float range.
bool floatFromJson(double v, float& out);
}  // namespace detail

// The player's club and look as the settings record and a save slot both keep them.
template <class Record, class Player>
void copyPlayerLook(Record& r, const Player& p) {
  r.clubNo = p.clubNo;
  r.sex = p.sex;
  r.hairNo = p.hairNo;
  r.rev = p.rev;
  r.hairColor = p.hairColor;
  r.megane = p.megane;
  r.eyeColor = p.eyeColor;
  r.cosNo = p.cosNo;
}

}  // namespace game
