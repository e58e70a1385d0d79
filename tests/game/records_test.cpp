// The three save records: text form, reading back, repairs of foreign texts, identities, and the
// settings flows of the game manager.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/core/world.h"
#include "game/core/main.h"
#include "game/core/records.h"
#include "game/core/save_data.h"
#include "game_fixture.h"

namespace game {
namespace {

using ordered_json = nlohmann::ordered_json;

// ordered_json keeps the members as they stand in the text. The plain json type would sort them by
// name and hide a wrong order.
std::vector<std::string> memberNames(const std::string& text) {
  std::vector<std::string> names;
  const ordered_json doc = ordered_json::parse(text);
  for (const auto& [name, value] : doc.items()) names.push_back(name);
  return names;
}

// A refused text fails the test but still returns the default record. EXPECT is used because
// ASSERT cannot leave a function that returns a value.
template <class R>
R readBack(const std::string& text) {
  R r;
  EXPECT_TRUE(readRecord(text, r, "test"));
  return r;
}

// ---- text form ---------------------------------------------------------------------------------

TEST(RecordText, SettingsRecordHasItsThirtyNineMembersInDeclarationOrder) {
  const std::vector<std::string> expected = {
      "uuid",     "axis",       "BloodOK",    "ZombieSpawn",       "isCat",     "playCount",  "rotateSpeed",
      "cameraSpeed", "autoCameraSpeed", "sex",  "hairNo",         "rev",       "hairColor",  "megane",
      "eyeColor", "cosNo",      "clubNo",     "Fps",               "zombieKillerCount", "email", "lockItem",
      "userName", "greenTimer", "BloodOK2",   "autoTalk",          "quality",   "autoCam",    "shadow",
      "polMax",   "chatUserName", "chatRoomNo", "uniqueStr",       "ghostMax",  "loverName",  "chatOnOff",
      "model",    "vol1",       "vol2",       "outline"};
  const envData d;
  const std::string text = recordText(d);
  EXPECT_EQ(memberNames(text), expected);
  // The default strings hold no blanks, so a space or line break could only come from the layout.
  EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << "compact";
  const auto j = ordered_json::parse(text);
  EXPECT_EQ(j["email"].size(), 70u);
  EXPECT_EQ(j["lockItem"].size(), 50u);
  EXPECT_EQ(j["model"], 5);
  EXPECT_EQ(j["sex"], 0);
  EXPECT_EQ(j["BloodOK2"], true);
  EXPECT_EQ(j["userName"], "");
}

TEST(RecordText, GameSlotRecordHasItsTwentyOneMembersInDeclarationOrder) {
  const std::vector<std::string> expected = {"day",   "ZombieSpawn", "noZombie", "type",   "fname",  "lname",
                                             "reputation", "isDead", "isExit", "money",  "inteli", "lover",
                                             "sex",   "hairNo",      "rev",      "hairColor", "megane", "eyeColor",
                                             "cosNo", "clubNo",      "model"};
  const std::string text = recordText(user{});
  EXPECT_EQ(memberNames(text), expected);
  const auto j = ordered_json::parse(text);
  // 4900 is 70 times 70, while the other arrays checked here have 70 entries.
  EXPECT_EQ(j["reputation"].size(), 4900u);
  EXPECT_EQ(j["lover"], std::vector<int>(70, -1));
  EXPECT_EQ(j["isDead"], std::vector<bool>(70, false));
}

TEST(RecordText, DefaultMissionRecordIsFiftyPointsAndFiftyOpenMissions) {
  std::string zeros;
  // Builds fifty zeros with commas between them and none in front, so that the whole record can be
  // compared as one literal.
  for (int i = 0; i < 50; ++i) zeros += i ? ",0" : "0";
  EXPECT_EQ(recordText(missionData{}), "{\"GP\":50,\"locked\":[" + zeros + "]}");
}

// ---- round trips -------------------------------------------------------------------------------

TEST(RecordRoundTrip, FloatsReadBackBitForBitAndPrintShort) {
  const std::vector<float> cases = {0.1f, 1e-7f, 3.4e38f, FLT_MAX, -FLT_MAX, FLT_MIN,
                                    std::numeric_limits<float>::denorm_min(), -0.0f, 1.0f / 3.0f,
                                    123456.789f, 16777217.0f, 0.3f, 2.5e-40f,
                                    // Its shortest text "7.038531e-26", read as a double, rounds to
                                    // the neighbouring float: one of two such floats.
                                    std::bit_cast<float>(0x15ae43fdu)};
  // Each value goes through two records, as itself and negated, and into the very last reputation
  // entry, so that a loss at the end of the long array shows too.
  for (float f : cases) {
    SCOPED_TRACE(f);
    envData e;
    e.rotateSpeed = f;
    e.greenTimer = -f;
    const envData e2 = readBack<envData>(recordText(e));
    // 0.0f and -0.0f compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(e2.rotateSpeed), std::signbit(f));
    EXPECT_EQ(e2.rotateSpeed, f);
    EXPECT_EQ(e2.greenTimer, -f);
    user u;
    u.reputation[4899] = f;
    u.inteli[0] = f;
    const user u2 = readBack<user>(recordText(u));
    EXPECT_EQ(u2.reputation[4899], f);
    EXPECT_EQ(u2.inteli[0], f);
  }
  envData e;
  e.rotateSpeed = 0.1f;
  e.cameraSpeed = 1e-7f;
  e.vol1 = 3.4e38f;
  const std::string text = recordText(e);
  // The comma right after the digits proves that nothing follows them: 0.1 must not come out as
  // 0.10000000149.
  EXPECT_NE(text.find("\"rotateSpeed\":0.1,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"cameraSpeed\":1e-07,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"vol1\":3.4e+38,"), std::string::npos) << text;
}

// Values are chosen to differ from the defaults, since a field that is lost on the way would come
// back as its default and go unnoticed otherwise.
TEST(RecordRoundTrip, EveryFieldOfEveryRecordComesBack) {
  envData e;
  e.uuid = "00000000-0000-4000-8000-000000000000";
  e.axis = 2;
  e.BloodOK = true;
  e.ZombieSpawn = 4;
  e.isCat = 0;
  // The two ends of the int range, which must not pass through a type that cannot hold them.
  e.playCount = std::numeric_limits<int>::max();
  e.zombieKillerCount = std::numeric_limits<int>::min();
  // First and last entries, so that an array cut short by one is caught.
  e.email[0] = 1;
  e.email[69] = 1;
  e.lockItem[49] = 1;
  // Quotes, backslash, line breaks and tab each need an escape in JSON, and all must come back as
  // single characters.
  e.userName = "名前 \"quoted\" back\\slash\nline\r\ttab";
  e.loverName = "恋人の名前";
  e.chatUserName = "中文名字 ✓";
  e.uniqueStr = "aZ9";
  e.BloodOK2 = false;
  e.model = 3;
  e.vol2 = 0.3f;
  e.outline = true;
  EXPECT_EQ(readBack<envData>(recordText(e)), e);

  user u;
  u.day = 12;
  u.noZombie = true;
  for (size_t i = 0; i < kRecordCharacters; ++i) {
    // Steps of 5, 3 and 7 give the arrays different patterns, so two that were swapped or shifted
    // would not compare equal.
    u.type[i] = i % 5 == 0 ? -1 : 0;
    u.isDead[i] = i % 3 == 0;
    u.isExit[i] = i % 7 == 0;
    u.money[i] = static_cast<int>(i) * 1000;
    // Sevenths have no exact binary or short decimal form, which makes them a fair test of the
    // float text.
    u.inteli[i] = static_cast<float>(i) / 7.0f;
    u.lover[i] = static_cast<int>(69 - i);
  }
  // Runs from -20 up to about 28.99, so nearly all 4900 entries differ and both signs occur.
  for (size_t i = 0; i < u.reputation.size(); ++i) u.reputation[i] = static_cast<float>(i) * 0.01f - 20.0f;
  u.rev = true;
  u.model = 2;
  EXPECT_EQ(readBack<user>(recordText(u)), u);

  missionData m;
  m.GP = -3;
  m.locked[0] = 1;
  m.locked[49] = 2;
  EXPECT_EQ(readBack<missionData>(recordText(m)), m);
}

TEST(RecordRoundTrip, InvalidUtf8InUserTextIsWrittenWithReplacementCharacters) {
  envData e;
  // The literal is split because a hex escape takes in all hex digits that follow; "\xffcd" would
  // not be three characters.
  e.userName = "ab\xff" "cd";
  e.loverName = "\xe3\x81";  // a cut-off character
  e.chatUserName = "\xc0\x80";
  std::string text;
  // The JSON library's dump throws on invalid UTF-8 unless told otherwise, and one bad name must
  // not stop the settings from being saved.
  ASSERT_NO_THROW(text = recordText(e));
  const envData back = readBack<envData>(text);
  // The bad byte becomes the three bytes of U+FFFD, and the letters around it stay.
  EXPECT_EQ(back.userName, "ab\xef\xbf\xbd" "cd");
  // For a cut-off or overlong sequence, only the presence of a replacement is required, not how
  // many there are.
  EXPECT_NE(back.loverName.find("\xef\xbf\xbd"), std::string::npos);
  EXPECT_NE(back.chatUserName.find("\xef\xbf\xbd"), std::string::npos);
}

TEST(RecordRoundTrip, NonFiniteFloatIsWrittenAsNullAndReadsAsTheDefault) {
  envData e;
  // JSON has no form for infinity or NaN, so null takes their place. Reading it gives the field's
  // own default, 0 here and 1 for cameraSpeed, not a general zero.
  e.greenTimer = std::numeric_limits<float>::infinity();
  e.cameraSpeed = std::nanf("");
  eng::LogCapture log;
  const envData back = readBack<envData>(recordText(e));
  EXPECT_EQ(back.greenTimer, 0.0f);
  EXPECT_EQ(back.cameraSpeed, 1.0f);
}

// Stored slots and settings were written by the JSON layer's compact dump; the writer must go on
// giving that same text, byte for byte, for every kind of value.
TEST(RecordText, TextIsTheJsonLayersOwnCompactForm) {
  // Parsing a text and dumping it again gives the library's own form: -1 means no indentation,
  // false leaves Japanese characters unescaped, and replace accepts invalid UTF-8.
  auto canonical = [](const std::string& text) {
    return ordered_json::parse(text).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  };
  envData e;
  e.userName = "名前 \"q\" \\ \n\t\x01";
  e.loverName = "ab\xff" "cd";  // written with a replacement character
  e.rotateSpeed = -0.0f;
  e.cameraSpeed = std::numeric_limits<float>::denorm_min();
  e.vol1 = 3.4e38f;
  e.greenTimer = std::numeric_limits<float>::infinity();
  e.zombieKillerCount = std::numeric_limits<int>::min();
  e.email[3] = 1;
  const std::string settings = recordText(e);
  // The text is compared with its own re-dump, so any difference in escapes, digits or spacing
  // shows up byte for byte.
  EXPECT_EQ(settings, canonical(settings));
  user u;
  u.reputation[0] = 1e-7f;
  u.reputation[1] = 123456.789f;
  u.reputation[2] = std::nanf("");
  u.inteli[5] = 16777217.0f;
  u.money[0] = std::numeric_limits<int>::max();
  u.isDead[69] = true;
  const std::string slot = recordText(u);
  EXPECT_EQ(slot, canonical(slot));
  const std::string missions = recordText(missionData{});
  EXPECT_EQ(missions, canonical(missions));
}

// ---- foreign texts -----------------------------------------------------------------------------

// The default record's text with one member replaced (or removed when `value` is empty).
std::string withMember(const std::string& base, const std::string& name, const std::string& value) {
  // `value` is itself JSON text: "2" stores a number, while "\"2\"" stores a string. Replacing an
  // existing member keeps its place in the order.
  ordered_json j = ordered_json::parse(base);
  if (value.empty())
    j.erase(name);
  else
    j[name] = ordered_json::parse(value);
  return j.dump();
}

// Short arrays are filled up with the defaults and long ones are cut. Either way the member is
// named in the log and the record still reads as valid.
TEST(RecordRepair, ArraysOfAnotherLengthAreFittedToTheRecord) {
  struct Case {
    const char* member;
    size_t stored;
  };
  const Case cases[] = {{"email", 30}, {"email", 80}, {"email", 0}, {"lockItem", 30}, {"lockItem", 51}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.stored));
    // Builds an array of ones, which can be told from the default 0; a count of 0 gives "[]".
    std::string values = "[";
    for (size_t i = 0; i < c.stored; ++i) values += (i ? "," : "") + std::string("1");
    values += "]";
    eng::LogCapture log;
    const envData e = readBack<envData>(withMember(recordText(envData{}), c.member, values));
    EXPECT_TRUE(log.contains(c.member));
    // The two arrays differ in length, so both are copied into a vector to be checked by the same
    // loop.
    const auto& arr = std::string(c.member) == "email" ? std::vector<int>(e.email.begin(), e.email.end())
                                                       : std::vector<int>(e.lockItem.begin(), e.lockItem.end());
    // With 30 stored, entries 30 and up hold 0. With 80 stored for email, the 70 that fit are all
    // 1 and the rest are gone.
    for (size_t i = 0; i < arr.size(); ++i) EXPECT_EQ(arr[i], i < c.stored ? 1 : 0) << i;
  }

  std::string shortRep = "[";
  for (int i = 0; i < 100; ++i) shortRep += (i ? "," : "") + std::string("2.5");
  shortRep += "]";
  const user u = readBack<user>(withMember(recordText(user{}), "reputation", shortRep));
  EXPECT_EQ(u.reputation[99], 2.5f);
  EXPECT_EQ(u.reputation[100], 0.0f);
  // The filling is the member's own default: lover continues with -1, where reputation continued
  // with 0.
  const user u2 = readBack<user>(withMember(recordText(user{}), "lover", "[3]"));
  EXPECT_EQ(u2.lover[0], 3);
  EXPECT_EQ(u2.lover[1], -1);
  const missionData m = readBack<missionData>("{\"GP\":1,\"locked\":[2,2,2]}");
  EXPECT_EQ(m.locked[2], 2);
  EXPECT_EQ(m.locked[3], 0);
}

TEST(RecordRepair, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
  const envData e = readBack<envData>("{\"axis\":2,\"somethingNew\":[1,2],\"uniqueStr\":\"abc\"}");
  EXPECT_EQ(e.axis, 2);
  EXPECT_EQ(e.uniqueStr, "abc");
  EXPECT_EQ(e.ghostMax, 5);
  // The text has no uuid, so the one made at construction remains, 36 characters long.
  EXPECT_EQ(e.uuid.size(), 36u);
  const missionData m = readBack<missionData>("{}");
  EXPECT_EQ(m, missionData{});
}

// Nothing is converted: 1.5 is not cut to 1, true is not taken as 1, nor 0 as false. Numbers out
// of range, such as 3000000000 for an int or 1e39 for a float, count as the wrong type as well.
TEST(RecordRepair, MemberOfTheWrongTypeKeepsItsDefaultAndIsLogged) {
  struct Case {
    const char* member;
    const char* value;
  };
  const Case cases[] = {{"axis", "\"2\""},       {"axis", "1.5"},         {"axis", "3000000000"},
                        {"axis", "-3000000000"}, {"axis", "true"},        {"BloodOK2", "0"},
                        {"userName", "5"},       {"userName", "null"},    {"cameraSpeed", "\"1\""},
                        {"cameraSpeed", "1e39"}, {"cameraSpeed", "-1e300"}, {"email", "{}"}};
  const envData def;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + "=" + c.value);
    eng::LogCapture log;
    envData e = readBack<envData>(withMember(recordText(def), c.member, c.value));
    EXPECT_TRUE(log.contains(c.member));
    e.uuid = def.uuid;
    EXPECT_EQ(e, def);
  }
  eng::LogCapture log;
  // Entries are judged one by one: the string and the null fall back to 0 while the ones around
  // them are kept.
  const envData e = readBack<envData>(withMember(recordText(def), "email", "[1,\"x\",1,null]"));
  EXPECT_TRUE(log.contains("email"));
  EXPECT_EQ(e.email[0], 1);
  EXPECT_EQ(e.email[1], 0);
  EXPECT_EQ(e.email[2], 1);
  EXPECT_EQ(e.email[3], 0);
  // A whole float and an integer are both numbers a float field takes.
  const envData f = readBack<envData>(withMember(recordText(def), "vol1", "0"));
  EXPECT_EQ(f.vol1, 0.0f);
}

TEST(RecordRepair, TextThatIsNoObjectLeavesTheRecordUntouched) {
  for (const char* text : {"", "not json", "[1,2]", "\"text\"", "{\"GP\":", "null", "{\"GP\":1}x"}) {
    SCOPED_TRACE(text);
    eng::LogCapture log;
    missionData m;
    // 7 is neither the default 50 nor the 1 in the last text, so both a reset and a partial read
    // would show.
    m.GP = 7;
    EXPECT_FALSE(readRecord(text, m, "mis1"));
    EXPECT_EQ(m.GP, 7);
    // The name passed in is what identifies the damaged record in the log.
    EXPECT_TRUE(log.contains("mis1"));
  }
}

// Each kind of repair has its own list of member names. One member can be in two of them:
// "[true,1]" for isDead has a bad entry and is also too short.
TEST(RecordRepair, TheReportListsWhatTheReaderMended) {
  using Names = std::vector<std::string>;
  ordered_json withNull = ordered_json::parse(recordText(user{}));
  // Stands for what the writer puts in place of a non-finite float; the report keeps it apart from
  // entries of the wrong type.
  withNull["reputation"][0] = nullptr;
  const std::string nullRep = withNull.dump();
  // Filled by position: five lists of names, then the number of unknown members, then the overall
  // verdict.
  struct Case {
    const char* name;
    std::string text;
    Names missing, wrongType, badEntries, nulls, fitted;
    size_t unknown;
    bool repaired;
  };
  const Case cases[] = {
      {"as written", recordText(user{}), {}, {}, {}, {}, {}, 0, false},
      {"a short array and an unknown member", withMember(withMember(recordText(user{}), "money", "[1,2]"), "x", "1"),
       {}, {}, {}, {}, {"money"}, 1, true},
      {"members of the wrong type", withMember(withMember(recordText(user{}), "day", "\"3\""), "lover", "7"),
       {}, {"day", "lover"}, {}, {}, {}, 0, true},
      {"an entry of the wrong type", withMember(recordText(user{}), "isDead", "[true,1]"),
       {}, {}, {"isDead"}, {}, {"isDead"}, 0, true},
      {"a non-finite value", nullRep, {}, {}, {}, {"reputation"}, {}, 0, true},
      {"only two members", "{\"day\":1,\"model\":2}",
       {"ZombieSpawn", "noZombie", "type", "fname", "lname", "reputation", "isDead", "isExit", "money", "inteli",
        "lover", "sex", "hairNo", "rev", "hairColor", "megane", "eyeColor", "cosNo", "clubNo"},
       {}, {}, {}, {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::LogCapture log;
    user u;
    RecordReport r;
    ASSERT_TRUE(readRecord(c.text, u, "p1", &r));
    EXPECT_TRUE(r.object);
    EXPECT_EQ(r.missing, c.missing);
    EXPECT_EQ(r.wrongType, c.wrongType);
    EXPECT_EQ(r.badEntries, c.badEntries);
    EXPECT_EQ(r.nulls, c.nulls);
    EXPECT_EQ(r.fitted, c.fitted);
    EXPECT_EQ(r.unknown, c.unknown);
    // Found and missing together make up the 21 members. A member of the wrong type still counts
    // as found, as in the row where day and lover are mended but none is missing.
    EXPECT_EQ(r.found.size() + r.missing.size(), 21u);
    EXPECT_EQ(r.repaired(), c.repaired);
  }
  user u;
  RecordReport r;
  EXPECT_FALSE(readRecord("[1]", u, "p1", &r));
  EXPECT_FALSE(r.object);
  EXPECT_EQ(r.notObject, "not a JSON object");
  // A text that could not be read at all counts as repaired too, since the record does not hold
  // what was stored.
  EXPECT_TRUE(r.repaired());
}

// ---- identities ------------------------------------------------------------------------------

TEST(RecordIdentity, UuidIsVersionFourAndNewOnEveryConstruction) {
  // The third group starts with 4, the version, and the fourth with 8, 9, a or b, the variant.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const envData e;
    EXPECT_TRUE(std::regex_match(e.uuid, form)) << e.uuid;
    seen.insert(e.uuid);
  }
  EXPECT_EQ(seen.size(), 50u);
}

// Two worlds with the same seed give the same numbers. The first supplies the expected draw, and
// the second has to give it too after identities were made.
TEST(RecordIdentity, IdentitiesDoNotDrawFromTheGameGenerator) {
  eng::WorldDef def;
  def.seed = 2;
  eng::World plain(def);
  const uint32_t expected = plain.random().nextU32();
  // Made before the identities, so that a draw from its generator would shift the number compared
  // at the end.
  eng::World world(def);
  const envData e;
  (void)newUniqueStr();
  (void)newUuid();
  EXPECT_EQ(world.random().nextU32(), expected);
}

TEST(RecordIdentity, ShareIdentityIsThreeLettersOrDigitsFromTheWholeAlphabet) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::set<char> seen;
  // 2000 strings of three make 6000 draws, enough to expect each of the 62 characters.
  for (int i = 0; i < 2000; ++i) {
    const std::string s = newUniqueStr();
    ASSERT_EQ(s.size(), 3u);
    for (char c : s) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << s;
      seen.insert(c);
    }
  }
  // 6000 draws miss one of 62 characters with a chance of about 62 * e^-97.
  EXPECT_EQ(seen.size(), alphabet.size());
}

// ---- the manager's flows ---------------------------------------------------------------------

struct RecordFlows : testing::GameFixture {
  // The destructor body runs before members are destroyed, so SaveData is detached while prefs
  // still exists.
  eng::Preferences prefs{std::filesystem::path()};
  RecordFlows() { SaveData::attach(prefs); }
  ~RecordFlows() override { SaveData::detach(); }
};

TEST_F(RecordFlows, EnvCopyTakesEveryFieldAndKeepsDefaultsPastAShortStoredArray) {
  ordered_json stored = ordered_json::parse(recordText(envData{}));
  // 30 values for 50 places and, below, 90 for 70, so the copy is tested behind both kinds of
  // fitting.
  stored["lockItem"] = std::vector<int>(30, 1);
  stored["email"] = std::vector<int>(90, 1);
  stored["userName"] = "たろう";
  stored["playCount"] = 8;
  SaveData::SetString("env1", stored.dump());
  main->env1 = envData{};
  // The flow goes from the store into env2 and from there, by envCopy, into env1. env1 starts as a
  // new record with its own uuid, so the last check proves that the stored one replaced it.
  main->env2 = SaveData::GetClass("env1", envData{});
  main->envCopy();
  for (size_t i = 0; i < kLockItems; ++i) EXPECT_EQ(main->env1.lockItem[i], i < 30 ? 1 : 0) << i;
  for (int v : main->env1.email) EXPECT_EQ(v, 1);
  EXPECT_EQ(main->env1.userName, "たろう");
  EXPECT_EQ(main->env1.playCount, 8);
  EXPECT_EQ(main->env1.uuid, stored["uuid"].get<std::string>());
}

// Three sources meet in envSave: the manager's statics, the player character, and values such as
// model and quality that live only in env1.
TEST_F(RecordFlows, EnvSaveTakesTheLiveValuesAndStoresAtOnce) {
  spawnCast(3);
  Character& player = *Main::character(Main::playerNo);
  player.clubNo = 4;
  player.sex = 1;
  player.hairNo = 7;
  player.rev = true;
  player.hairColor = 3;
  player.megane = 2;
  player.eyeColor = 5;
  player.cosNo = 6;
  player.zombieKillCount = 12;
  Main::uuid = "live-uuid";
  Main::axis = 2;
  Main::BloodOk = true;
  Main::ZombieSpawn = 3;
  Main::isCat = 0;
  main->env1.model = 2;
  main->env1.quality = 0;
  main->envSave();

  // Read from the preferences and not through SaveData, to prove that the value was stored at
  // once. The entry is JSON whose first value is the record's own text, so it is parsed twice.
  const envData stored = readBack<envData>(ordered_json::parse(prefs.getString("Save_Data"))["values"][0].get<std::string>());
  EXPECT_EQ(stored.uuid, "live-uuid");
  EXPECT_EQ(stored.axis, 2);
  EXPECT_TRUE(stored.BloodOK);
  EXPECT_EQ(stored.ZombieSpawn, 3);
  EXPECT_EQ(stored.isCat, 0);
  EXPECT_EQ(stored.clubNo, 4);
  EXPECT_EQ(stored.sex, 1);
  EXPECT_EQ(stored.hairNo, 7);
  EXPECT_TRUE(stored.rev);
  EXPECT_EQ(stored.hairColor, 3);
  EXPECT_EQ(stored.megane, 2);
  EXPECT_EQ(stored.eyeColor, 5);
  EXPECT_EQ(stored.cosNo, 6);
  EXPECT_EQ(stored.zombieKillerCount, 12);
  EXPECT_EQ(stored.model, 2) << "the model cycle owns env1.model";
  EXPECT_EQ(stored.quality, 0);

  // The best count stays when a later game has killed fewer.
  player.zombieKillCount = 4;
  // 4 is below the stored 12, so the larger count has to win.
  main->envSave();
  EXPECT_EQ(main->env1.zombieKillerCount, 12);
}

// No cast is spawned, so the character fields have no source: hairNo keeps the 9 already in env1,
// while axis still comes from the static.
TEST_F(RecordFlows, EnvSaveBeforeThePlayerExistsTakesOnlyTheStatics) {
  Main::axis = 1;
  main->env1.hairNo = 9;
  main->envSave();
  EXPECT_EQ(main->env1.axis, 1);
  EXPECT_EQ(main->env1.hairNo, 9);
  EXPECT_TRUE(SaveData::ContainsKey("env1"));
}

TEST_F(RecordFlows, MissionSaveStoresTheLiveMissionRecord) {
  main->mis1.GP = 80;
  main->mis1.locked[3] = 2;
  main->missionSave();
  // Exactly one key, so saving the missions must not write the settings along with them.
  EXPECT_EQ(SaveData::Keys(), std::vector<std::string>{"mis1"});
  EXPECT_EQ(SaveData::GetClass("mis1", missionData{}), main->mis1);
  EXPECT_NE(prefs.getString("Save_Data"), "");
}

}  // namespace
}  // namespace game
