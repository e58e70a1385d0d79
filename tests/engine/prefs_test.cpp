/*
 * Exercises the preference store through its public calls, on real files in a temporary folder, in
 * memory and inside a World. The usual path is to construct a store, which loads at once, check
 * loadResult(), change values, call save(), then open a second store on the same file to see what
 * really reached it. Damaged input has to be set aside unchanged, and a failed save has to leave
 * both the old file and the new values intact. The last test runs a separate writer process and
 * kills it at varied moments to check that a save replaces the file as a whole.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/core/world.h"
#include "tests/engine/prefs_writer.h"

namespace {

namespace fs = std::filesystem;
using eng::Preferences;
using Load = eng::PrefsLoadResult::Outcome;
using Save = eng::PrefsSaveResult::Outcome;

// Binary mode keeps the bytes as they are for exact comparison. A file that can't be opened gives
// an empty string, not an error.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Matches by the start of the name only, so whatever follows the prefix may vary; rfind with
// position 0 is a starts-with test.
std::vector<fs::path> damagedFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("prefs.json.damaged-", 0) == 0) out.push_back(e.path());
  return out;
}

// The folder name joins process id and test name, so tests running side by side don't share files.
// Leftovers under the same name are removed first. The log capture lives as long as the fixture,
// so it also sees what stores write while loading.
struct PrefsTest : ::testing::Test {
  PrefsTest() {
    dir = fs::temp_directory_path() /
          ("prefs_test_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "prefs.json";
  }
  ~PrefsTest() override { fs::remove_all(dir); }

  fs::path dir;
  fs::path file;
  eng::LogCapture log;
};

TEST_F(PrefsTest, EntriesWithUnicodeQuotesAndControlCharactersSurviveSaveAndLoad) {
  // The first value is itself JSON text, and its backslash-u sequences must come back as written,
  // not decoded. The control character is in a literal of its own because the e of "end" would
  // otherwise be read as another hex digit of \x01. An empty key and an empty value are both
  // legal.
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"Save_Data", R"({"keys":["env1"],"values":["{\"name\":\"\u3055\u304f\u3089\"}"]})"},
      {"名前", "さくら 🌸"},
      {"quote\"and\\slash", "line\nbreak\ttab\x01" "end"},
      {"", "empty key"},
      {"empty value", ""},
  };
  {
    Preferences prefs(file);
    EXPECT_EQ(prefs.loadResult().outcome, Load::Missing);
    for (const auto& [k, v] : entries) prefs.setString(k, v);
    const eng::PrefsSaveResult saved = prefs.save();
    ASSERT_TRUE(saved.written()) << saved.reason;
  }
  const auto doc = nlohmann::json::parse(readAll(file));
  ASSERT_TRUE(doc.is_object());
  EXPECT_EQ(doc.size(), entries.size());

  // A new store on the same path has only the file to go by. The fallback differs from every
  // stored value, so the empty value can't be mistaken for an absent key.
  Preferences again(file);
  EXPECT_EQ(again.loadResult().outcome, Load::Loaded);
  for (const auto& [k, v] : entries) {
    EXPECT_TRUE(again.hasKey(k)) << k;
    EXPECT_EQ(again.getString(k, "fallback"), v) << k;
  }
  EXPECT_EQ(again.getString("absent", "fallback"), "fallback");
  // The temporary file used while saving must be gone once the save is done.
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
}

TEST_F(PrefsTest, DeletionsReachTheFileOnlyWithTheNextSave) {
  {
    Preferences prefs(file);
    prefs.setString("a", "1");
    prefs.setString("b", "2");
    ASSERT_TRUE(prefs.save().written());
    // This block ends without a save, so the next store must still find "a"; destroying a store
    // writes nothing. Deleting an unknown key does no harm.
    prefs.deleteKey("a");
    prefs.deleteKey("never there");
  }
  {
    Preferences prefs(file);
    EXPECT_TRUE(prefs.hasKey("a"));
    prefs.deleteKey("a");
    ASSERT_TRUE(prefs.save().written());
  }
  {
    Preferences prefs(file);
    EXPECT_FALSE(prefs.hasKey("a"));
    EXPECT_EQ(prefs.getString("b"), "2");
    prefs.deleteAll();
    ASSERT_TRUE(prefs.save().written());
  }
  // Clearing everything leaves an empty JSON object on disk and doesn't remove the file.
  EXPECT_EQ(readAll(file), "{}");
}

TEST_F(PrefsTest, DamagedFileIsKeptAsideByteForByteAndReported) {
  // Valid JSON of the wrong shape counts as damage just like broken text: the top level must be an
  // object and its values strings. The null case also holds a good entry "a", which must not be
  // loaded either, as one bad value rejects the whole file.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not JSON", "Save_Data=hello"},
      {"empty file", ""},
      {"cut short", R"({"Save_Data":"{\"keys\":[)"},
      {"an array", R"(["Save_Data"])"},
      {"a bare string", R"("Save_Data")"},
      {"a number value", R"({"Save_Data":1})"},
      {"a null value", R"({"a":"ok","Save_Data":null})"},
      {"an object value", R"({"Save_Data":{"keys":[]}})"},
      {"bad UTF-8", "{\"Save_Data\":\"\xff\xfe\"}"},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    // Clears what the previous case set aside, so every round starts with just its own damaged
    // file.
    for (const auto& p : damagedFiles(dir)) fs::remove(p);
    writeAll(file, text);

    Preferences prefs(file);
    const eng::PrefsLoadResult& load = prefs.loadResult();
    ASSERT_EQ(load.outcome, Load::Damaged);
    EXPECT_FALSE(load.reason.empty());
    EXPECT_FALSE(prefs.hasKey("Save_Data"));
    EXPECT_FALSE(prefs.hasKey("a"));
    ASSERT_FALSE(load.keptAs.empty()) << load.reason;
    EXPECT_EQ(load.keptAs.parent_path(), dir);
    EXPECT_EQ(readAll(load.keptAs), text);
    // The damaged file is moved, not copied, which leaves its old path free for the next save.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(log.contains(load.keptAs.string()));

    // A fresh save must not touch what was kept.
    prefs.setString("Save_Data", "new");
    ASSERT_TRUE(prefs.save().written());
    EXPECT_EQ(readAll(load.keptAs), text);
    EXPECT_EQ(Preferences(file).getString("Save_Data"), "new");
  }
}

TEST_F(PrefsTest, SecondDamageInTheSameSecondKeepsBothFiles) {
  writeAll(file, "first");
  // The path is copied out, since the store it comes from is gone at the end of this statement.
  const fs::path first = Preferences(file).loadResult().keptAs;
  writeAll(file, "second");
  const fs::path second = Preferences(file).loadResult().keptAs;
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // Two files set aside back to back need different names, or the second would replace the first.
  EXPECT_NE(first, second);
  EXPECT_EQ(readAll(first), "first");
  EXPECT_EQ(readAll(second), "second");
}

TEST_F(PrefsTest, SaveIntoAMissingFolderFailsAndKeepsTheValues) {
  const fs::path blocker = dir / "not_a_folder";
  writeAll(blocker, "x");
  // One parent folder doesn't exist and the other is a plain file. Both load as Missing, and
  // save() must fail without creating the folder.
  for (const fs::path& target : {dir / "missing" / "prefs.json", blocker / "prefs.json"}) {
    SCOPED_TRACE(target.string());
    Preferences prefs(target);
    EXPECT_EQ(prefs.loadResult().outcome, Load::Missing);
    prefs.setString("Save_Data", "value");
    const eng::PrefsSaveResult saved = prefs.save();
    EXPECT_EQ(saved.outcome, Save::Failed);
    EXPECT_NE(saved.reason.find(target.parent_path().string()), std::string::npos) << saved.reason;
    EXPECT_EQ(prefs.getString("Save_Data"), "value");
  }
}

// A write that runs out of room (here: the file size limit, which fails like a full disk) must
// leave the old file whole and the new values in memory for the next try.
TEST_F(PrefsTest, WriteFailingHalfwayLeavesTheOldFile) {
  Preferences prefs(file);
  prefs.setString("Save_Data", "old");
  ASSERT_TRUE(prefs.save().written());
  const std::string before = readAll(file);

  // 64 KiB is far above the 4096 byte limit set below, so the write begins and then fails partway.
  prefs.setString("Save_Data", std::string(64 * 1024, 'n'));
  // By default SIGXFSZ ends the process. When it is ignored, the write past the limit returns an
  // error that save() can report.
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit oldLimit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
  // Only the soft limit is lowered. With the hard limit untouched, the process may raise it again
  // without special rights.
  rlimit small = oldLimit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const eng::PrefsSaveResult saved = prefs.save();
  ::setrlimit(RLIMIT_FSIZE, &oldLimit);
  ::signal(SIGXFSZ, oldHandler);

  // The checks start only after limit and handler are back in place, so a failing one can't leave
  // the small limit to later tests.
  EXPECT_EQ(saved.outcome, Save::Failed);
  EXPECT_NE(saved.reason.find("prefs.json.tmp"), std::string::npos) << saved.reason;
  EXPECT_EQ(readAll(file), before);
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
  EXPECT_EQ(prefs.getString("Save_Data").size(), 64u * 1024u);

  // With room again, the same store saves the value it kept, with no need to set it a second time.
  ASSERT_TRUE(prefs.save().written());
  EXPECT_EQ(Preferences(file).getString("Save_Data").size(), 64u * 1024u);
}

TEST_F(PrefsTest, InvalidUtf8IsRefusedAndTheRestStillSaves) {
  Preferences prefs(file);
  prefs.setString("ok", "fine");
  // A lead byte with nothing after it, then a key with a byte that never occurs in UTF-8. Both are
  // refused when set, so they can't spoil the later save of "ok".
  prefs.setString("bad", "\xc3");
  prefs.setString("\xff", "value");
  EXPECT_FALSE(prefs.hasKey("bad"));
  EXPECT_TRUE(log.contains("UTF-8"));
  ASSERT_TRUE(prefs.save().written());
  EXPECT_EQ(Preferences(file).getString("ok"), "fine");
}

// The store keeps exactly the texts the JSON writer can write.
TEST_F(PrefsTest, ATextIsStoredExactlyWhenItIsValidUtf8) {
  // The first six are valid, up to the highest code point, U+10FFFF. Most of the rest are cut
  // short, overlong, a surrogate, beyond the range or a stray continuation byte. The last is valid
  // and needs its length of 10, because a plain literal would end at the NUL.
  const std::vector<std::string> texts = {
      "", "plain", "caf\xc3\xa9", "\xe5\x90\x8d\xe7\x84\xa1\xe3\x81\x97", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf",
      "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf0\x9f\x98", "\x80",
      "ok\xff", "\xe2\x82\xac\xe2\x82", std::string("nul\0inside", 10)};
  for (const std::string& text : texts) {
    // The JSON library is the judge here: by default dump() throws type_error on invalid UTF-8,
    // and the store has to agree with it on each text.
    bool writable = true;
    try {
      (void)nlohmann::json(text).dump();
    } catch (const nlohmann::json::type_error&) {
      writable = false;
    }
    Preferences prefs(file);
    prefs.setString("k", text);
    EXPECT_EQ(prefs.hasKey("k"), writable) << testing::PrintToString(text);
  }
}

TEST_F(PrefsTest, WorldStoreLivesInTheDataFolderOrInMemory) {
  {
    eng::WorldDef def;
    def.dataDir = dir;
    eng::World world(def);
    auto& prefs = world.service<Preferences>();
    EXPECT_EQ(prefs.file(), file);
    prefs.setString("Save_Data", "{}");
    ASSERT_TRUE(prefs.save().written());
    EXPECT_TRUE(fs::exists(file));
  }
  // Without a data folder there is no file. save() then reports InMemory with a reason, and the
  // values stay readable in this world.
  eng::World world;
  auto& prefs = world.service<Preferences>();
  EXPECT_EQ(prefs.loadResult().outcome, Load::InMemory);
  prefs.setString("Save_Data", "{}");
  const eng::PrefsSaveResult saved = prefs.save();
  EXPECT_EQ(saved.outcome, Save::InMemory);
  EXPECT_FALSE(saved.reason.empty());
  EXPECT_EQ(prefs.getString("Save_Data"), "{}");
}

// The same reader over a file held in memory: what the file back end would read, keep aside and
// write, with no file at all.
TEST(MemoryPrefs, ReadsKeepsDamageAsideAndTakesTheSavesWhole) {
  struct Case {
    const char* label;
    std::string text;
    Load outcome;
    std::string value;  // of "k" after the load
    std::string reason;  // part of the reason after the store's name
  };
  const Case cases[] = {
      {"entries", R"({"k":"v","n":"1"})", Load::Loaded, "v", ""},
      {"not JSON", "{\n\"k\": v}", Load::Damaged, "", " is not JSON (line 2, column 6)"},
      {"a number too large", R"({"k":1E400})", Load::Damaged, "", " is not JSON"},
      {"not an object", R"(["k"])", Load::Damaged, "", " does not hold a JSON object"},
      {"a value that is no string", R"({"k":"v","n":1})", Load::Damaged, "", ": the value of \"n\" is not a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    eng::LogCapture log;
    auto file = std::make_unique<eng::MemoryPrefs>(c.text);
    // Ownership moves into prefs on the next line, but the object stays where it is, so this
    // reference is good for as long as prefs lives.
    eng::MemoryPrefs& stored = *file;
    Preferences prefs(std::move(file));
    EXPECT_EQ(prefs.loadResult().outcome, c.outcome);
    EXPECT_EQ(prefs.getString("k"), c.value);
    EXPECT_TRUE(prefs.file().empty());
    if (c.outcome == Load::Damaged) {
      EXPECT_EQ(stored.keptAside(), std::vector<std::string>{c.text});
      EXPECT_NE(prefs.loadResult().reason.find(stored.name() + c.reason), std::string::npos) << prefs.loadResult().reason;
      EXPECT_FALSE(prefs.loadResult().keptAs.empty());
    }
    prefs.setString("k", "new");
    ASSERT_TRUE(prefs.save().written());
    // Feeds the saved text to a new store, the in-memory match for opening the file again.
    EXPECT_EQ(Preferences(std::make_unique<eng::MemoryPrefs>(stored.text())).getString("k"), "new");
  }
  const Preferences none(std::make_unique<eng::MemoryPrefs>());
  EXPECT_EQ(none.loadResult().outcome, Load::Missing);
}

// Kills a process that saves in a tight loop at 200 different moments; after each kill the file
// must load and hold one of the two values whole. A torn write or a rename of an unflushed file
// would show up as a damaged load or a value of the wrong length.
TEST_F(PrefsTest, SaveKilledAtAnyMomentLeavesTheOldOrTheNewValue) {
  {
    Preferences seed(file);
    seed.setString(prefs_writer::kKey, prefs_writer::value(0));
    // A second entry that the writer's saves have to carry along unchanged; it is checked after
    // every kill.
    seed.setString("other", "untouched ✓");
    ASSERT_TRUE(seed.save().written());
  }
  const std::string values[2] = {prefs_writer::value(0), prefs_writer::value(1)};
  int seen[2] = {0, 0};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The child's standard output goes into this pipe, and the parent waits on it to learn that
    // the first save is done.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child goes straight on to exec. If that fails it leaves through _exit, which skips the
    // test's cleanup; otherwise the fixture's destructor could delete the folder the parent still
    // uses.
    if (pid == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execl(SCHOOL_PREFS_WRITER, SCHOOL_PREFS_WRITER, file.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    // poll also returns 1 when the child dies and its end of the pipe closes, so an early exit
    // gets past this and is caught by the WIFSIGNALED check.
    const bool started = ::poll(&ready, 1, 20000) == 1;
    // Delays run from 0 to 19999 microseconds. 7919 shares no factor with 20000, so all 200 rounds
    // differ: 0, 7919, 15838, 3757 and so on.
    if (started) ::usleep(static_cast<useconds_t>((round * 7919) % 20000));
    ::kill(pid, SIGKILL);
    // The child is reaped before the file is opened, so no writer is still at work. The asserts
    // come after this, so a failing one leaves no process or open pipe behind.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    ASSERT_TRUE(started) << "the writer never finished its first save";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << WEXITSTATUS(status);

    Preferences after(file);
    ASSERT_EQ(after.loadResult().outcome, Load::Loaded) << after.loadResult().reason;
    const std::string got = after.getString(prefs_writer::kKey);
    // -1 stands for a text that is neither value whole, which is what a torn write would give.
    const int which = got == values[0] ? 0 : got == values[1] ? 1 : -1;
    ASSERT_NE(which, -1) << "a value of " << got.size() << " bytes";
    ++seen[which];
    ASSERT_EQ(after.getString("other"), "untouched ✓");
  }
  // Both values must have turned up, or the kills would not have covered both sides of a save.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_TRUE(damagedFiles(dir).empty());
}

}  // namespace
