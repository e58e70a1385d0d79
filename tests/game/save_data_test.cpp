// The save store over real preferences files in a temporary data folder: what is written and
// when, key order, key checks, damaged entries, failed saves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "game/core/records.h"
#include "game/core/save_data.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Outcome = SaveLoadResult::Outcome;
using Keys = std::vector<std::string>;

// A file that cannot be opened gives an empty string and no error. Binary mode keeps the bytes as
// they are on disk.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SaveData is reached through static calls, so its state would carry over from one test to the
// next. The fixture detaches it before and after each test and gives the test its own folder,
// named by process id and test name, so that test processes running side by side do not share a
// file.
struct SaveStore : ::testing::Test {
  fs::path dir;
  fs::path file;
  std::unique_ptr<eng::Preferences> prefs;

  SaveStore() {
    dir = fs::temp_directory_path() /
          ("school-save-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "prefs.json";
    SaveData::detach();
  }
  ~SaveStore() override {
    // The store lets go of the preferences before they are destroyed, and the folder goes last,
    // when nothing here uses the file any more.
    SaveData::detach();
    prefs.reset();
    fs::remove_all(dir);
  }

  // A new process: the preferences read from the file again and the store loads on first use.
  void restart() {
    // Detaching has to come first: the assignment below destroys the Preferences object the store
    // was attached to. Values set since the last Save are lost here, as they would be in a real
    // restart.
    SaveData::detach();
    prefs = std::make_unique<eng::Preferences>(file);
    SaveData::attach(*prefs);
  }
  // The entry as it stands in the file on disk.
  std::string entryOnDisk() const {
    // A missing file and a missing member both give "". The entry is JSON text held inside a JSON
    // string, so get<std::string>() takes off the outer layer and leaves the inner text exactly as
    // saved.
    if (!fs::exists(file)) return "";
    const json doc = json::parse(readFile(file));
    return doc.contains("Save_Data") ? doc["Save_Data"].get<std::string>() : "";
  }
  void writeEntry(const std::string& entry) {
    // dump() quotes and escapes the entry, so even a broken entry sits in a valid preferences
    // file. The temporary stream closes at the end of the statement, which puts the bytes on disk
    // before restart() reads them.
    std::ofstream(file) << json{{"Save_Data", entry}}.dump();
    restart();
  }
};

// ---- writing -----------------------------------------------------------------------------------

TEST_F(SaveStore, FreshStoreAnswersTheDefaultItselfAndWritesNothingBeforeSave) {
  restart();
  missionData d;
  const missionData got = SaveData::GetClass("mis1", d);
  EXPECT_EQ(got.GP, 50);
  EXPECT_EQ(got.locked, (std::array<int, 50>{}));
  // The first GetClass was given a default with GP 50. Asking again with 7 would still give 50 if
  // that call had stored its default under the key.
  d.GP = 7;
  EXPECT_EQ(SaveData::GetClass("mis1", d).GP, 7) << "an absent key answers the default given";
  SaveData::SetClass("env1", envData{});
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(prefs->hasKey("Save_Data"));
}

TEST_F(SaveStore, SaveOfAnEmptyStoreWritesTwoEmptyArrays) {
  restart();
  const eng::PrefsSaveResult result = SaveData::Save();
  EXPECT_TRUE(result.written()) << result.reason;
  EXPECT_EQ(entryOnDisk(), "{\"keys\":[],\"values\":[]}");
}

TEST_F(SaveStore, SavedEntryHoldsEachRecordTextAsAString) {
  restart();
  const envData e;
  SaveData::SetClass("env1", e);
  ASSERT_TRUE(SaveData::Save().written());
  EXPECT_EQ(entryOnDisk(), SaveData::entryText({{"env1", recordText(e)}}));
  // The expected text is spelled out by hand as well, because the check above would also pass if
  // entryText and Save shared the same mistake. Dumping the record text as a JSON string shows
  // that the value is a quoted string and not a nested object.
  EXPECT_EQ(entryOnDisk(), "{\"keys\":[\"env1\"],\"values\":[" + json(recordText(e)).dump() + "]}");
}

TEST_F(SaveStore, KeysKeepTheOrderOfFirstInsertionAcrossRestarts) {
  restart();
  missionData m;
  SaveData::SetClass("env1", envData{});
  SaveData::SetClass("mis1", m);
  SaveData::SetClass("p2", user{});
  ASSERT_TRUE(SaveData::Save().written());

  restart();
  EXPECT_EQ(SaveData::Keys(), (Keys{"env1", "mis1", "p2"}));
  envData e;
  e.playCount = 5;
  // env1 already stands first and keeps its place when rewritten. p1 is new and goes to the end,
  // behind p2, so the order is by insertion and not by name.
  SaveData::SetClass("env1", e);
  SaveData::SetClass("p1", user{});
  EXPECT_EQ(SaveData::Keys(), (Keys{"env1", "mis1", "p2", "p1"}));
  EXPECT_EQ(SaveData::GetClass("env1", envData{}).playCount, 5) << "the newer text replaces the old";
  ASSERT_TRUE(SaveData::Save().written());

  restart();
  EXPECT_EQ(SaveData::Keys(), (Keys{"env1", "mis1", "p2", "p1"}));
  EXPECT_EQ(SaveData::GetClass("env1", envData{}).playCount, 5);
}

TEST_F(SaveStore, SetClassTakesASnapshotAndGetClassHandsOutCopies) {
  restart();
  missionData m;
  m.GP = 10;
  SaveData::SetClass("mis1", m);
  m.GP = 99;
  missionData a = SaveData::GetClass("mis1", missionData{});
  EXPECT_EQ(a.GP, 10);
  a.GP = 20;
  EXPECT_EQ(SaveData::GetClass("mis1", missionData{}).GP, 10);
}

TEST_F(SaveStore, NothingIsSavedWhenTheStoreGoesAway) {
  restart();
  SaveData::SetClass("env1", envData{});
  SaveData::detach();  // as at the end of the process
  prefs.reset();
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SaveStore, FailedWriteIsReportedAndTheMapStays) {
  // A plain file stands where the parent folder should be, so prefs.json cannot be created below
  // it, whatever rights the test runs with.
  std::ofstream(dir / "not-a-folder") << "x";
  file = dir / "not-a-folder" / "prefs.json";
  restart();
  SaveData::SetClass("mis1", missionData{});
  eng::LogCapture log;
  const eng::PrefsSaveResult result = SaveData::Save();
  EXPECT_EQ(result.outcome, eng::PrefsSaveResult::Outcome::Failed);
  EXPECT_FALSE(result.reason.empty());
  EXPECT_TRUE(log.contains("Save_Data"));
  // A failed save must not cost the player the values in memory; a later Save can still write
  // them.
  EXPECT_TRUE(SaveData::ContainsKey("mis1"));
}

TEST_F(SaveStore, InvalidUtf8ValueIsSavedWithReplacementCharacters) {
  restart();
  // The literal is split because a hex escape takes every hex digit that follows, and b is one.
  // The byte FE never occurs in valid UTF-8; it comes back as EF BF BD, the encoding of the
  // replacement character U+FFFD.
  SaveData::SetString("name", "a\xfe" "b");
  ASSERT_TRUE(SaveData::Save().written());
  restart();
  EXPECT_EQ(SaveData::GetString("name", ""), "a\xef\xbf\xbd" "b");
}

TEST_F(SaveStore, UnboundStoreWorksInMemoryOnly) {
  eng::LogCapture quiet;
  // There is no restart() in this test, so the store is still detached from the fixture's
  // constructor and has no preferences to write to. Save then answers InMemory, which is distinct
  // from Failed.
  SaveData::SetInt("n", 3);
  EXPECT_EQ(SaveData::Save().outcome, eng::PrefsSaveResult::Outcome::InMemory);
  EXPECT_EQ(SaveData::GetInt("n", 0), 3);
}

// ---- key checks ------------------------------------------------------------------------------

TEST_F(SaveStore, EmptyKeyIsRefusedByEveryCheckedOperation) {
  restart();
  SaveData::SetString("kept", "1");
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"SetClass", [] { SaveData::SetClass("", missionData{}); }},
      {"GetClass", [] { (void)SaveData::GetClass("", missionData{}); }},
      {"SetList", [] { SaveData::SetList<int>("", {1}); }},
      {"GetList", [] { (void)SaveData::GetList<int>("", {}); }},
      {"SetString", [] { SaveData::SetString("", "x"); }},
      {"GetString", [] { (void)SaveData::GetString("", "x"); }},
      {"SetInt", [] { SaveData::SetInt("", 1); }},
      {"GetInt", [] { (void)SaveData::GetInt("", 1); }},
      {"SetFloat", [] { SaveData::SetFloat("", 1.0f); }},
      {"GetFloat", [] { (void)SaveData::GetFloat("", 1.0f); }},
      {"Remove", [] { SaveData::Remove(""); }},
      {"GetJsonString", [] { (void)SaveData::Savedatabase().GetJsonString(""); }},
  };
  for (const auto& [name, op] : operations) {
    SCOPED_TRACE(name);
    try {
      op();
      // Reached when the operation returned without throwing. ADD_FAILURE records that and lets
      // the loop go on to the remaining operations.
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "invalid key!!");
    }
    // Checked after each operation, so a setter that threw but had already added the empty key
    // would be found under its own name.
    EXPECT_EQ(SaveData::Keys(), Keys{"kept"});
  }
  // ContainsKey is the exception: for an empty key it answers false and does not throw.
  EXPECT_FALSE(SaveData::ContainsKey(""));
  EXPECT_TRUE(SaveData::ContainsKey("kept"));
}

// ---- the other operations --------------------------------------------------------------------

TEST_F(SaveStore, ScalarsListsAndRemovalWork) {
  restart();
  SaveData::SetInt("i", -42);
  SaveData::SetFloat("f", 0.1f);
  SaveData::SetString("s", "文字列");
  SaveData::SetList<std::string>("ls", {"a", "\"b\"", ""});
  SaveData::SetList<float>("lf", {0.1f, 3.4e38f});
  SaveData::SetList<bool>("lb", {true, false});
  EXPECT_EQ(SaveData::GetInt("i", 0), -42);
  EXPECT_EQ(SaveData::GetFloat("f", 0.0f), 0.1f);
  // The float is stored as the short text "0.1", not as the longer decimal expansion of its binary
  // value, and still reads back as exactly 0.1f.
  EXPECT_EQ(*SaveData::Savedatabase().GetJsonString("f"), "0.1");
  EXPECT_EQ(SaveData::GetString("s", ""), "文字列");
  EXPECT_EQ(SaveData::GetList<std::string>("ls", {}), (Keys{"a", "\"b\"", ""}));
  EXPECT_EQ(SaveData::GetList<float>("lf", {}), (std::vector<float>{0.1f, 3.4e38f}));
  EXPECT_EQ(SaveData::GetList<bool>("lb", {}), (std::vector<bool>{true, false}));
  // A list is stored as an object with the single member "target", not as a bare array.
  EXPECT_EQ(*SaveData::Savedatabase().GetJsonString("lb"), "{\"target\":[true,false]}");

  // Absent keys answer the default; texts that do not parse answer 0, not the default.
  EXPECT_EQ(SaveData::GetInt("none", 5), 5);
  EXPECT_EQ(SaveData::GetFloat("none", 5.0f), 5.0f);
  EXPECT_EQ(SaveData::GetString("none", "d"), "d");
  EXPECT_EQ(SaveData::GetList<int>("none", {9}), std::vector<int>{9});
  EXPECT_EQ(SaveData::GetInt("s", 5), 0);
  EXPECT_EQ(SaveData::GetFloat("s", 5.0f), 0.0f);
  // This is above 2147483647, the largest 32-bit int. The answer is 0, neither a clamped nor a
  // wrapped number.
  SaveData::SetString("big", "99999999999");
  EXPECT_EQ(SaveData::GetInt("big", 5), 0);
  EXPECT_EQ(SaveData::GetInt("f", 5), 0);
  // Lists differ from the scalars above: a text that is present but does not fit the element type
  // answers the given default.
  EXPECT_EQ(SaveData::GetList<int>("ls", {9}), std::vector<int>{9}) << "a list of another type";

  SaveData::Remove("f");
  SaveData::Remove("absent");
  EXPECT_FALSE(SaveData::ContainsKey("f"));
  EXPECT_EQ(SaveData::Keys(), (Keys{"i", "s", "ls", "lf", "lb", "big"}));
  SaveData::SetFloat("f", 2.0f);
  EXPECT_EQ(SaveData::Keys().back(), "f") << "a removed key comes back at the end";
  // All kinds of value share one map of texts, so a number set with SetInt can be read as the
  // string "-42".
  EXPECT_EQ(SaveData::GetString("i", ""), "-42");
  SaveData::Clear();
  EXPECT_TRUE(SaveData::Keys().empty());
}

// ---- damaged entries -------------------------------------------------------------------------

TEST_F(SaveStore, UnequalArraysLoadThePairsUpToTheShorterOne) {
  // The key c has no value to pair with and is dropped, while a and b keep theirs. This counts as
  // Repaired, not Damaged.
  writeEntry("{\"keys\":[\"a\",\"b\",\"c\"],\"values\":[\"1\",\"2\"]}");
  EXPECT_EQ(SaveData::Keys(), (Keys{"a", "b"}));
  EXPECT_EQ(SaveData::GetString("b", ""), "2");
  EXPECT_EQ(SaveData::Savedatabase().loadResult().outcome, Outcome::Repaired);
}

TEST_F(SaveStore, DamagedEntriesAreLoggedKeptAsideAndReadAsFarAsTheyGo) {
  struct Case {
    const char* name;
    std::string entry;
    Outcome outcome;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  // A Damaged row loses every pair, even the sound a/"1" before the value that is no string. A
  // Repaired row keeps what can be used. With a key twice, a keeps its first place but takes the
  // last value, giving a=3, b=2. With a member twice, the later keys array wins, so b is paired
  // with "1".
  const std::vector<Case> cases = {
      {"not JSON", "{\"keys\":[\"env1\"", Outcome::Damaged, {}},
      {"empty text", "", Outcome::Damaged, {}},
      {"an array", "[\"keys\",\"values\"]", Outcome::Damaged, {}},
      {"keys not an array", "{\"keys\":\"env1\",\"values\":[\"x\"]}", Outcome::Damaged, {}},
      {"a value not a string", "{\"keys\":[\"a\",\"b\"],\"values\":[\"1\",2]}", Outcome::Damaged, {}},
      {"keys missing", "{\"values\":[\"1\"]}", Outcome::Repaired, {}},
      {"values missing", "{\"keys\":[\"a\"]}", Outcome::Repaired, {}},
      {"a key twice", "{\"keys\":[\"a\",\"b\",\"a\"],\"values\":[\"1\",\"2\",\"3\"]}", Outcome::Repaired,
       {{"a", "3"}, {"b", "2"}}},
      {"a member twice", "{\"keys\":[\"a\"],\"values\":[\"1\"],\"keys\":[\"b\"]}", Outcome::Repaired, {{"b", "1"}}},
      {"an empty key", "{\"keys\":[\"\",\"b\"],\"values\":[\"1\",\"2\"]}", Outcome::Repaired, {{"b", "2"}}},
      {"an extra member", "{\"keys\":[\"a\"],\"values\":[\"1\"],\"more\":1}", Outcome::Repaired, {{"a", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    eng::LogCapture log;
    writeEntry(c.entry);
    const SaveLoadResult& load = SaveData::Savedatabase().loadResult();
    EXPECT_EQ(load.outcome, c.outcome) << load.reason;
    EXPECT_TRUE(log.contains("damaged")) << "logged";
    // The plain name is free in each round because writeEntry replaces the whole file, including
    // the copy saved in the round before.
    EXPECT_EQ(load.keptAs, "Save_Data.damaged");
    EXPECT_EQ(prefs->getString("Save_Data.damaged"), c.entry);
    Keys keys;
    for (const auto& [k, v] : c.pairs) {
      keys.push_back(k);
      EXPECT_EQ(SaveData::GetString(k, ""), v);
    }
    EXPECT_EQ(SaveData::Keys(), keys);
    // The game still starts, with default records.
    EXPECT_EQ(SaveData::GetClass("mis1", missionData{}), missionData{});

    // The copy reaches the disk with the next save, beside the new entry.
    SaveData::SetClass("mis1", missionData{});
    ASSERT_TRUE(SaveData::Save().written());
    const json onDisk = json::parse(readFile(file));
    EXPECT_EQ(onDisk["Save_Data.damaged"], c.entry);
    // The entry written after the damage parses as Loaded, so the next start does not report the
    // same damage again.
    EXPECT_EQ(SaveData::parseEntry(onDisk["Save_Data"].get<std::string>()).outcome, Outcome::Loaded);
  }
}

TEST_F(SaveStore, ALaterDamageIsKeptBesideTheEarlierOne) {
  writeEntry("first damage");
  SaveData::SetString("a", "1");
  // This save puts the copy of the first damage on disk beside a sound entry. Without it the name
  // Save_Data.damaged would be free again after the restart below.
  ASSERT_TRUE(SaveData::Save().written());
  // Another writer breaks the entry again; the file itself stays readable.
  json doc = json::parse(readFile(file));
  doc["Save_Data"] = "second damage";
  std::ofstream(file) << doc.dump();
  restart();
  // The plain name is already taken, so the new copy gets the suffix .2 and the earlier one is not
  // overwritten.
  EXPECT_EQ(SaveData::Savedatabase().loadResult().keptAs, "Save_Data.damaged.2");
  EXPECT_EQ(prefs->getString("Save_Data.damaged"), "first damage");
  EXPECT_EQ(prefs->getString("Save_Data.damaged.2"), "second damage");
}

TEST_F(SaveStore, RecordTextThatIsNoObjectAnswersTheDefault) {
  // The entry itself is well formed, so it counts as Loaded; the faults lie inside the record
  // texts. mis1 is an array and answers the caller's whole default, GP 3. env1 is an object with
  // one member of the wrong type, which reads as 0 and is named in the log.
  writeEntry(SaveData::entryText({{"mis1", "[50]"}, {"env1", "{\"playCount\":\"many\"}"}}));
  EXPECT_EQ(SaveData::Savedatabase().loadResult().outcome, Outcome::Loaded);
  // Opened after the entry was loaded, so the message about playCount comes from the GetClass
  // calls.
  eng::LogCapture log;
  missionData d;
  d.GP = 3;
  EXPECT_EQ(SaveData::GetClass("mis1", d).GP, 3);
  EXPECT_EQ(SaveData::GetClass("env1", envData{}).playCount, 0);
  EXPECT_TRUE(log.contains("playCount"));
}

}  // namespace
}  // namespace game
