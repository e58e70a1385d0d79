/*
 * Checks the command line of the school program at two levels. The Parse tests mostly call
 * parseCommandLine and compare the options it fills in, while the help, bad-line and script tests
 * go through runSchool, with string streams in place of the console, to check exit status and
 * exact output as well. Good and bad lines are tables of rows fed to one test body, so a new flag
 * usually means new rows in both. RunScript, at the end, starts real runs and writes files to a
 * temporary folder.
 */
#include "app/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/run.h"

namespace {

using app::ParsedCommand;
using Args = std::vector<std::string>;

// No row names this folder on its command line, so finding it in the options proves that the
// fallback was used; the row with "--assets a" shows it being overridden.
const std::filesystem::path kDefaultAssets = "/default/assets";

// Rows fill this by position: the arguments first, then the expected options. A new field belongs
// at the end with a default value, or else each row has to be extended.
struct GoodCase {
  Args args;
  // As wide as the option itself, so the row with 18446744073709551615, the largest 64-bit value,
  // is compared without being cut. The seed below has 32 bits and its own row at 4294967295.
  uint64_t frames;
  uint32_t seed;
  std::string assets;
  // An empty string here, as in dump, expects an empty path: the flag was not given.
  std::string data;
  std::string dump;
};

// Holds no state; it just ties the row type to the test. GoogleTest numbers the rows from 0 in its
// test names, so a row put in the middle renames those after it, which matters to test filters.
class ParseGood : public testing::TestWithParam<GoodCase> {};

TEST_P(ParseGood, GivesTheOptions) {
  const GoodCase& c = GetParam();
  const ParsedCommand parsed = app::parseCommandLine(c.args, kDefaultAssets);
  // Stops here when the line was refused, since comparing the options would then add noise, and
  // prints the parser's own message as the reason.
  ASSERT_EQ(parsed.action, ParsedCommand::Action::Run) << parsed.error;
  EXPECT_EQ(parsed.options.frames, c.frames);
  EXPECT_EQ(parsed.options.seed, c.seed);
  EXPECT_EQ(parsed.options.assetRoot, std::filesystem::path(c.assets));
  EXPECT_EQ(parsed.options.dataDir, std::filesystem::path(c.data));
  EXPECT_EQ(parsed.options.dumpFile, std::filesystem::path(c.dump));
}

// The first row fixes the defaults of 600 frames and seed 0, and each later row departs from them.
// Values come both as the next argument and after "=", and the long row mixes both forms with the
// flags in shuffled order. Zero frames is a valid request for run, although ParseBad shows that
// play refuses it.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ParseGood,
    testing::Values(
        GoodCase{{"run"}, 600, 0, "/default/assets", "", ""},
        GoodCase{{"run", "--frames", "10"}, 10, 0, "/default/assets", "", ""},
        GoodCase{{"run", "--frames=0"}, 0, 0, "/default/assets", "", ""},
        GoodCase{{"run", "--frames", "18446744073709551615"}, 18446744073709551615u, 0, "/default/assets", "", ""},
        GoodCase{{"run", "--seed", "4294967295"}, 600, 4294967295u, "/default/assets", "", ""},
        GoodCase{{"run", "--seed", "007"}, 600, 7, "/default/assets", "", ""},
        GoodCase{{"run", "--dump", "out.json", "--seed=3", "--data", "/tmp/d", "--assets", "a", "--frames", "5"},
                 5, 3, "a", "/tmp/d", "out.json"},
        // A lone "-" is a file name to some tools; here it is just a name.
        GoodCase{{"run", "--dump", "-"}, 600, 0, "/default/assets", "", "-"}));

// A plain run pins the defaults first; the second line then gives each of the four flags a value
// unlike its default, so a flag that was parsed but not stored would show.
TEST(ParseAdverts, TheProviderFlagsAndTheirDefaults) {
  const ParsedCommand plain = app::parseCommandLine({"run"}, kDefaultAssets);
  ASSERT_EQ(plain.action, ParsedCommand::Action::Run);
  EXPECT_EQ(plain.options.adverts, app::RunOptions::Adverts::None);
  EXPECT_EQ(plain.options.advertFrames, 120u);
  EXPECT_EQ(plain.options.storeCode, 0);
  EXPECT_FALSE(plain.options.shielded);
  const ParsedCommand set = app::parseCommandLine(
      {"run", "--adverts=pays", "--advert-frames", "30", "--store", "102", "--shielded"}, kDefaultAssets);
  ASSERT_EQ(set.action, ParsedCommand::Action::Run) << set.error;
  EXPECT_EQ(set.options.adverts, app::RunOptions::Adverts::Pays);
  EXPECT_EQ(set.options.advertFrames, 30u);
  EXPECT_EQ(set.options.storeCode, 102);
  EXPECT_TRUE(set.options.shielded);
  // The remaining provider value, this time with a space instead of "=", so that none, pays and
  // fails have each been parsed once.
  EXPECT_EQ(app::parseCommandLine({"run", "--adverts", "fails"}, kDefaultAssets).options.adverts,
            app::RunOptions::Adverts::Fails);
}

// Help is asked of runSchool and not of the parser, because the point is where the text goes: to
// the output stream, with status ok and nothing on the error stream.
TEST(ParseHelp, AnswersHelpWhereverItIsAsked) {
  for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"help"}, Args{"run", "--help"},
                           Args{"run", "--frames", "10", "-h"},
                           // Help wins over a mistake elsewhere on the line.
                           Args{"run", "--frames", "12x", "--help"}}) {
    std::ostringstream out, err;
    // The argument count is printed on failure to narrow down which line it was; lines of equal
    // length, such as the first three, are not told apart by it.
    EXPECT_EQ(app::runSchool(args, out, err), app::kExitOk) << args.size();
    EXPECT_EQ(out.str(), app::usageText());
    EXPECT_EQ(err.str(), "");
  }
}

// The message is written without its line end, which the test adds, so a row shows just what the
// user reads.
struct BadCase {
  Args args;
  std::string message;
};

class ParseBad : public testing::TestWithParam<BadCase> {};

// The whole error text is compared, so the wording is part of what is tested and a reworded
// message needs its rows changed too. The output stream must stay empty, so that a caller who
// pipes the output gets no error text mixed into it.
TEST_P(ParseBad, ExitsWithUsageStatusAndOneLine) {
  const BadCase& c = GetParam();
  std::ostringstream out, err;
  EXPECT_EQ(app::runSchool(c.args, out, err), app::kExitUsage);
  EXPECT_EQ(err.str(), c.message + "\n");
  EXPECT_EQ(out.str(), "");
}

// Options that play shares with run land in the nested run member, the window's own beside it. The
// frame count is one of play's own: it is read from o.frames and not from o.run.frames. The line
// gives --frames along with --screenshot because the parser refuses a screenshot without it.
TEST(ParsePlay, GivesTheWindowAndTheSharedOptions) {
  const ParsedCommand parsed = app::parseCommandLine(
      {"play", "--size=1600x900", "--fullscreen", "--mouse-touch", "--seed", "9", "--speed", "0.5", "--no-zombies",
       "--start", "--data", "/tmp/d", "--screenshot", "s.png", "--frames", "30"},
      kDefaultAssets);
  ASSERT_EQ(parsed.action, ParsedCommand::Action::Play) << parsed.error;
  const app::PlayOptions& o = parsed.play;
  EXPECT_EQ(o.width, 1600);
  EXPECT_EQ(o.height, 900);
  EXPECT_TRUE(o.fullscreen && o.mouseTouch && o.start && o.run.noZombies);
  EXPECT_EQ(o.run.seed, 9u);
  // An exact comparison is fine here, as 0.5 has an exact binary form.
  EXPECT_EQ(o.run.speed, 0.5f);
  EXPECT_EQ(o.run.dataDir, std::filesystem::path("/tmp/d"));
  // The fallback folder has to reach the nested options too, since this line gives no --assets.
  EXPECT_EQ(o.run.assetRoot, kDefaultAssets);
  EXPECT_EQ(o.screenshot, std::filesystem::path("s.png"));
  EXPECT_EQ(o.frames, 30u);

  const ParsedCommand plain = app::parseCommandLine({"play"}, kDefaultAssets);
  ASSERT_EQ(plain.action, ParsedCommand::Action::Play);
  EXPECT_EQ(plain.play.width, 1280);
  EXPECT_EQ(plain.play.height, 720);
  // Zero means that no count was given. It cannot be typed, since ParseBad has "play --frames 0"
  // refused, so the two are never confused.
  EXPECT_EQ(plain.play.frames, 0u);
  EXPECT_FALSE(plain.play.start || plain.play.fullscreen || plain.play.mouseTouch);
}

// Rows come in near pairs that must get different answers. A flag at the end of the line lacks its
// value, while "--dump=" has an empty one and is answered with "got ''". "7:00" fails on its
// shape, "24:00" has the right shape but is out of range. Limits are tried one step outside:
// 18446744073709551616 for frames, 4294967296 for the seed, 3651 for days. Repeats are caught
// across both forms, as in "--frames 10 --frames=20".
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ParseBad,
    testing::Values(
        BadCase{{}, "school: no command given (try 'school --help')"},
        BadCase{{"walk"}, "school: unknown command 'walk' (try 'school --help')"},
        BadCase{{"--frames", "10"}, "school: unknown flag '--frames' (try 'school --help')"},
        BadCase{{"run", "--frames"}, "school: --frames needs a whole number"},
        BadCase{{"run", "--frames", "12x"}, "school: --frames needs a whole number, got '12x'"},
        BadCase{{"run", "--frames", ""}, "school: --frames needs a whole number, got ''"},
        BadCase{{"run", "--frames", "+3"}, "school: --frames needs a whole number, got '+3'"},
        BadCase{{"run", "--frames", " 3"}, "school: --frames needs a whole number, got ' 3'"},
        BadCase{{"run", "--frames", "3.5"}, "school: --frames needs a whole number, got '3.5'"},
        BadCase{{"run", "--frames", "1e3"}, "school: --frames needs a whole number, got '1e3'"},
        BadCase{{"run", "--frames", "-3"}, "school: --frames must not be negative, got '-3'"},
        BadCase{{"run", "--frames", "18446744073709551616"},
                "school: --frames must be at most 18446744073709551615, got '18446744073709551616'"},
        BadCase{{"run", "--seed", "4294967296"}, "school: --seed must be at most 4294967295, got '4294967296'"},
        BadCase{{"run", "--seed", "-1"}, "school: --seed must not be negative, got '-1'"},
        BadCase{{"run", "--seed=x"}, "school: --seed needs a whole number, got 'x'"},
        BadCase{{"run", "--adverts", "maybe"}, "school: --adverts must be none, pays or fails, got 'maybe'"},
        BadCase{{"run", "--adverts"}, "school: --adverts needs none, pays or fails"},
        BadCase{{"run", "--advert-frames", "0"}, "school: --advert-frames must be at least 1, got '0'"},
        BadCase{{"run", "--advert-frames", "-5"}, "school: --advert-frames must not be negative, got '-5'"},
        BadCase{{"run", "--store", "x1"}, "school: --store needs a whole number, got 'x1'"},
        BadCase{{"run", "--shielded=1"}, "school: --shielded takes no value"},
        BadCase{{"run", "--dump"}, "school: --dump needs a file name"},
        // The forgotten file name must not swallow the next flag.
        BadCase{{"run", "--dump", "--frames", "10"}, "school: --dump needs a file name"},
        BadCase{{"run", "--dump="}, "school: --dump needs a file name, got ''"},
        BadCase{{"run", "--data", ""}, "school: --data needs a folder, got ''"},
        BadCase{{"run", "--assets"}, "school: --assets needs a folder"},
        BadCase{{"run", "--speed", "8"}, "school: --speed must be 0.5 or a whole number from 1 to 7, got '8'"},
        BadCase{{"run", "--speed", "0"}, "school: --speed must be 0.5 or a whole number from 1 to 7, got '0'"},
        BadCase{{"run", "--speed", "1.5"}, "school: --speed must be 0.5 or a whole number from 1 to 7, got '1.5'"},
        BadCase{{"run", "--days", "0"}, "school: --days must be at least 1, got '0'"},
        BadCase{{"run", "--days", "3651"}, "school: --days must be at most 3650, got '3651'"},
        BadCase{{"run", "--until", "7:00"}, "school: --until needs a time of day as HH:MM, got '7:00'"},
        BadCase{{"run", "--until", "24:00"}, "school: --until needs a time of day from 00:00 to 23:59, got '24:00'"},
        BadCase{{"run", "--until"}, "school: --until needs a time of day as HH:MM"},
        BadCase{{"run", "--days", "2", "--frames", "10"},
                "school: --days and --frames both say how long to run; give one"},
        BadCase{{"run", "--title=yes"}, "school: --title takes no value"},
        BadCase{{"run", "-f", "10"}, "school: unknown flag '-f' for run (try 'school --help')"},
        BadCase{{"run", "10"}, "school: unexpected argument '10' (try 'school --help')"},
        BadCase{{"play", "--size", "640"}, "school: --size needs a size as WIDTHxHEIGHT in pixels, got '640'"},
        BadCase{{"play", "--size", "640x-1"}, "school: --size needs a size as WIDTHxHEIGHT in pixels, got '640x-1'"},
        BadCase{{"play", "--size", "32x32"}, "school: --size must be at least 64x64, got '32x32'"},
        BadCase{{"play", "--size"}, "school: --size needs a size as WIDTHxHEIGHT"},
        BadCase{{"play", "--screenshot", "a.png"}, "school: --screenshot needs --frames N: the frame to picture"},
        BadCase{{"play", "--frames", "0"}, "school: --frames must be at least 1, got '0'"},
        BadCase{{"play", "--until", "08:00"}, "school: unknown flag '--until' for play (try 'school --help')"},
        BadCase{{"play", "--start=1"}, "school: --start takes no value"},
        BadCase{{"play", "--seed", "1", "--seed", "2"}, "school: --seed given twice"},
        BadCase{{"run", "--frames", "10", "--frames=20"}, "school: --frames given twice"},
        BadCase{{"run", "--script"}, "school: --script needs a file name"},
        BadCase{{"run", "--script", "a.txt", "--script=b.txt"}, "school: --script given twice"},
        BadCase{{"run", "--dump-every"}, "school: --dump-every needs a frame count and a file pattern"},
        BadCase{{"run", "--dump-every", "10"}, "school: --dump-every needs a frame count and a file pattern"},
        // The forgotten pattern must not swallow the next flag either.
        BadCase{{"run", "--dump-every", "10", "--frames", "5"},
                "school: --dump-every needs a frame count and a file pattern"},
        BadCase{{"run", "--dump-every", "0", "s%d.json"}, "school: --dump-every must be at least 1 frame, got '0'"},
        BadCase{{"run", "--dump-every", "x", "s%d.json"}, "school: --dump-every needs a whole number, got 'x'"},
        BadCase{{"run", "--dump-every", "10", "s.json"},
                "school: --dump-every needs a file pattern with one %d for the frame number, got 's.json'"},
        BadCase{{"run", "--dump-every", "10", "s%d-%d.json"},
                "school: --dump-every needs a file pattern with one %d for the frame number, got 's%d-%d.json'"},
        BadCase{{"run", "--dump-every", "10", "s%s%d.json"},
                "school: --dump-every needs a file pattern with one %d for the frame number, got 's%s%d.json'"},
        BadCase{{"run", "--dump-every", "10", "s%d%.json"},
                "school: --dump-every needs a file pattern with one %d for the frame number, got 's%d%.json'"},
        BadCase{{"run", "--dump-reputation=yes"}, "school: --dump-reputation takes no value"}));

// The run's length is given in days, up to a time of day or in frames, and the span option records
// which. Fields that belong to another span keep their defaults, so the --until and --frames rows
// still expect 1 day.
TEST(ParseSpan, DayIsTheDefaultAndEachSpanFlagChoosesItsOwn) {
  using Span = app::RunOptions::Span;
  struct Case {
    Args args;
    Span span;
    uint64_t days;
    uint32_t until;
    float speed;
    bool title, noZombies;
    // Has a default so that the rows without --auto can leave it out; only the last row sets it.
    bool autoPlayer = false;
  };
  // A time of day becomes seconds since midnight: 13:30 is 13 * 3600 + 30 * 60 = 48600. "00:00"
  // gives 0, the same number as no --until at all, so the span alone tells these two apart.
  for (const Case& c : {Case{{"run"}, Span::Days, 1, 0, 1.0f, false, false},
                        Case{{"run", "--days", "3", "--speed", "7"}, Span::Days, 3, 0, 7.0f, false, false},
                        Case{{"run", "--until=13:30", "--speed", "0.5"}, Span::Until, 1, 48600, 0.5f, false, false},
                        Case{{"run", "--until", "00:00", "--no-zombies"}, Span::Until, 1, 0, 1.0f, false, true},
                        Case{{"run", "--frames", "5", "--title"}, Span::Frames, 1, 0, 1.0f, true, false},
                        Case{{"run", "--speed", "7", "--auto"}, Span::Days, 1, 0, 7.0f, false, false, true}}) {
    const ParsedCommand parsed = app::parseCommandLine(c.args, kDefaultAssets);
    ASSERT_EQ(parsed.action, ParsedCommand::Action::Run) << parsed.error;
    // The last argument is printed with each failed check to show which row it came from.
    EXPECT_EQ(parsed.options.span, c.span) << c.args.back();
    EXPECT_EQ(parsed.options.days, c.days) << c.args.back();
    EXPECT_EQ(parsed.options.untilSeconds, c.until) << c.args.back();
    EXPECT_EQ(parsed.options.speed, c.speed) << c.args.back();
    EXPECT_EQ(parsed.options.title, c.title) << c.args.back();
    EXPECT_EQ(parsed.options.noZombies, c.noZombies) << c.args.back();
    EXPECT_EQ(parsed.options.autoPlayer, c.autoPlayer) << c.args.back();
  }
}

// A count of 0 with an empty pattern means no repeated dumps. The pattern is stored as typed, with
// %d still in it. In the "=" form just the count is attached and the pattern remains the next
// argument; "%d" alone is already a full pattern. The last row shows that --dump-reputation takes
// nothing from the line, since --dump after it still parses.
TEST(ParseDumps, EveryTakesItsCountAndPatternAndReputationIsASwitch) {
  struct Case {
    Args args;
    uint64_t every;
    std::string pattern;
    bool reputation;
  };
  for (const Case& c : {Case{{"run"}, 0, "", false},
                        Case{{"run", "--dump-every", "600", "out/snap-%d.json"}, 600, "out/snap-%d.json", false},
                        Case{{"run", "--dump-every=1", "%d", "--dump-reputation"}, 1, "%d", true},
                        Case{{"run", "--dump-reputation", "--dump", "end.json"}, 0, "", true}}) {
    const ParsedCommand parsed = app::parseCommandLine(c.args, kDefaultAssets);
    ASSERT_EQ(parsed.action, ParsedCommand::Action::Run) << parsed.error;
    EXPECT_EQ(parsed.options.dumpEvery, c.every) << c.args.back();
    EXPECT_EQ(parsed.options.dumpPattern, c.pattern) << c.args.back();
    EXPECT_EQ(parsed.options.dumpReputation, c.reputation) << c.args.back();
  }
}

// Both forms have to give the same path, and without the flag the path is empty.
TEST(ParseScript, TakesTheFileInEitherForm) {
  for (const Args& args : {Args{"run", "--script", "walk.script"}, Args{"run", "--script=walk.script"}}) {
    const ParsedCommand parsed = app::parseCommandLine(args, kDefaultAssets);
    ASSERT_EQ(parsed.action, ParsedCommand::Action::Run) << parsed.error;
    EXPECT_EQ(parsed.options.scriptFile, std::filesystem::path("walk.script"));
  }
  EXPECT_TRUE(app::parseCommandLine({"run"}, kDefaultAssets).options.scriptFile.empty());
}

// A run with a script on the real scene: a good one plays, a bad one stops before the run with
// the file and line, an unreadable one names the file.
TEST(RunScript, GoodScriptRunsAndBadOneNamesItsLine) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("school-cli-script-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path good = dir / "good.script", bad = dir / "bad.script";
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a run reads it. The events at frames 2 to 4 fall within the five frames of the run.
  std::ofstream(good) << "# walk right, press A\n@2 axis Horizontal 1\n@3 button \"joystick button 0\" down\n"
                         "@4 click /Canvas/StartMenu\n";
  std::ofstream(bad) << "@2 axis Horizontal 1\n\n@3 wave hello\n";
  // Ends with --script so that the helper below can simply append the file name. It has its own
  // data folder inside the temporary one and names no assets, so the program's default assets are
  // used.
  const Args base{"run", "--frames", "5", "--data", (dir / "data").string(), "--script"};
  auto run = [&](const fs::path& script, std::string& errText) {
    Args args = base;
    args.push_back(script.string());
    std::ostringstream out, err;
    const int status = app::runSchool(args, out, err);
    errText = err.str();
    return status;
  };
  std::string err;
  EXPECT_EQ(run(good, err), app::kExitOk) << err;
  // The status is failure and not usage, because the command line itself was right and the fault
  // lies in the file.
  EXPECT_EQ(run(bad, err), app::kExitFailure);
  EXPECT_EQ(err, "school: " + bad.string() + ":3: unknown command 'wave' (axis, button, key, mouse, press, drag, "
                 "release, click, type, native, gyro, screen)\n");
  EXPECT_EQ(run(dir / "missing.script", err), app::kExitFailure);
  // Only the file's name is looked for, so the rest of this message may be reworded without
  // touching the test.
  EXPECT_NE(err.find("missing.script"), std::string::npos) << err;
  // The checks above are all EXPECT, which carry on after a failure, so the folder is removed even
  // when one of them fails. An ASSERT would return early and leave it behind.
  fs::remove_all(dir);
}

}  // namespace
