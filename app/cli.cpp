/*
 * Turns the words after the program name into a ParsedCommand: filled-in options, a request for
 * help, or one finished error line. parseCommandLine chooses by the first word, then parseRun or
 * parsePlay walks the rest from left to right, splits "--name=value" and hands the value to a
 * helper that writes into the options. The helpers share one convention: nullopt means success,
 * and a string is the message that fail() turns into the result. parsePlay sends the valued flags
 * it has no branch for through the table of run, so both commands read those alike. Checks that
 * involve several flags wait until the loop has seen them all.
 */
#include "app/cli.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "game/share/share_client.h"

namespace app {
namespace {

// Appended to errors about a word that is not recognised, where the usage text helps more than a
// note on the value.
constexpr char kTryHelp[] = " (try 'school --help')";


// Builds a fresh command, so options already filled by the failed parse are dropped with it.
// Messages come in without the "school: " prefix, which is added here once.
ParsedCommand fail(std::string message) {
  ParsedCommand c;
  c.action = ParsedCommand::Action::Fail;
  c.error = "school: " + std::move(message);
  return c;
}

bool isHelpFlag(std::string_view a) { return a == "--help" || a == "-h"; }

// Digits only: from_chars alone would accept a leading '-' for signed types and stop quietly
// at junk, and a '+' or a space is as likely a typo as anything else.
std::optional<std::string> parseWhole(std::string_view flag, std::string_view text, uint64_t max, uint64_t& out) {
  // A minus sign gets its own message only when digits follow it: "-5" must not be negative, while
  // "-" and "-x" fall through to the next check.
  if (!text.empty() && text.front() == '-' && text.size() > 1 &&
      text.find_first_not_of("0123456789", 1) == std::string_view::npos)
    return std::string(flag) + " must not be negative, got " + eng::quoted(text);
  // From here on the text is one or more digits. Leading zeros pass, so "007" reads as 7.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::string(flag) + " needs a whole number, got " + eng::quoted(text);
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Both tests are needed. With a max of 3650, "3651" is caught by the comparison, but a number
  // too big for 64 bits leaves v at 0 and shows only in ec.
  if (ec == std::errc::result_out_of_range || v > max)
    return std::string(flag) + " must be at most " + std::to_string(max) + ", got " + eng::quoted(text);
  if (ec != std::errc() || end != text.data() + text.size())
    return std::string(flag) + " needs a whole number, got " + eng::quoted(text);
  // Written only on success, so a refused text leaves the caller's default in place.
  out = v;
  return std::nullopt;
}

// The kind selects the parser in applyFlag and the wording in valueNoun. Where several flags share
// a kind, applyFlag tells them apart by name.
enum class ValueKind { Frames, Days, Until, Speed, Seed, Folder, File, Switch, Every, Scene, Url, Adverts, AdvertFrames, Store };

struct Flag {
  std::string_view name;
  ValueKind kind;
};

// The flags of run, also searched by parsePlay. A new Switch, Folder or File entry needs its own
// branch in applyFlag as well: the last else there takes any name it does not list, as
// dumpReputation for switches and dumpFile for paths.
constexpr Flag kRunFlags[] = {
    {"--frames", ValueKind::Frames}, {"--days", ValueKind::Days},     {"--until", ValueKind::Until},
    {"--speed", ValueKind::Speed},   {"--seed", ValueKind::Seed},     {"--data", ValueKind::Folder},
    {"--assets", ValueKind::Folder}, {"--dump", ValueKind::File},     {"--script", ValueKind::File},
    {"--title", ValueKind::Switch},  {"--no-zombies", ValueKind::Switch}, {"--auto", ValueKind::Switch},
    {"--dump-every", ValueKind::Every}, {"--dump-reputation", ValueKind::Switch},
    {"--scene", ValueKind::Scene},
    {"--share-url", ValueKind::Url},
    {"--adverts", ValueKind::Adverts}, {"--advert-frames", ValueKind::AdvertFrames}, {"--store", ValueKind::Store},
    {"--shielded", ValueKind::Switch},
};

// A scene name is a file name under scenes/: letters, digits, '_' and '-' only.
std::optional<std::string> parseSceneName(std::string_view flag, std::string_view text, std::string& out) {
  // Plain range comparisons keep the answer independent of the locale. Neither '.' nor '/' is in
  // the set, so "../x" and "school.json" are both refused.
  const auto allowed = [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
  };
  if (text.empty() || !std::all_of(text.begin(), text.end(), allowed))
    return std::string(flag) + " needs a scene name of letters, digits, '_' and '-', got " + eng::quoted(text);
  out = std::string(text);
  return std::nullopt;
}

// A scene other than the school has no school clock, title menu or game speed: the flags that
// steer them are refused with it.
std::optional<std::string> sceneConflict(const RunOptions& o, const std::vector<std::string_view>& seen) {
  // The scene must be final by now: --scene may come after the flags it rules out, so the callers
  // ask only when their loop is done.
  if (o.scene == kSchoolScene) return std::nullopt;
  // What counts is that a flag was given, not its value: "--speed 1" is refused although 1 is the
  // default. If several were given, the first in this list is named.
  for (std::string_view flag : {"--days", "--until", "--title", "--no-zombies", "--speed"})
    if (std::find(seen.begin(), seen.end(), flag) != seen.end())
      return std::string(flag) + " does not apply to the scene " + eng::quoted(o.scene) +
             ", which has no school; its span is --frames N (600 by default)";
  return std::nullopt;
}

// "HH:MM" with 00 <= HH <= 23 and 00 <= MM <= 59, two digits each.
std::optional<std::string> parseClock(std::string_view flag, std::string_view text, uint32_t& out) {
  const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  // The length is tested first, which keeps the indexing after it in range. "7:30" has four
  // characters and is refused; it has to be "07:30".
  if (text.size() != 5 || text[2] != ':' || !digit(text[0]) || !digit(text[1]) || !digit(text[3]) ||
      !digit(text[4]))
    return std::string(flag) + " needs a time of day as HH:MM, got " + eng::quoted(text);
  const uint32_t h = static_cast<uint32_t>((text[0] - '0') * 10 + (text[1] - '0'));
  const uint32_t m = static_cast<uint32_t>((text[3] - '0') * 10 + (text[4] - '0'));
  if (h > 23 || m > 59) return std::string(flag) + " needs a time of day from 00:00 to 23:59, got " + eng::quoted(text);
  // Seconds since midnight: "07:30" gives 7 * 3600 + 30 * 60 = 27000.
  out = h * 3600 + m * 60;
  return std::nullopt;
}

// The speeds the settings window offers.
std::optional<std::string> parseSpeed(std::string_view flag, std::string_view text, float& out) {
  // The text is compared, not converted, so other spellings of an offered speed such as "0.50",
  // "1.0" or "07" are refused.
  if (text == "0.5") {
    out = 0.5f;
    return std::nullopt;
  }
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '7') {
    out = static_cast<float>(text[0] - '0');
    return std::nullopt;
  }
  return std::string(flag) + " must be 0.5 or a whole number from 1 to 7, got " + eng::quoted(text);
}

// Expects the bare name, without "=value". The pointer leads into the constant table and stays
// valid; null means run has no such flag.
const Flag* findFlag(std::string_view name) {
  for (const Flag& f : kRunFlags)
    if (f.name == name) return &f;
  return nullptr;
}

// Completes the sentence "--flag needs ..." when a value is missing or, for some kinds, unusable.
// The return after the switch serves a value outside the enumerators.
std::string_view valueNoun(ValueKind kind) {
  switch (kind) {
    case ValueKind::Frames:
    case ValueKind::Days:
    case ValueKind::Seed: return "a whole number";
    case ValueKind::Until: return "a time of day as HH:MM";
    case ValueKind::Speed: return "a speed";
    case ValueKind::Switch: return "no value";
    case ValueKind::Folder: return "a folder";
    case ValueKind::File: return "a file name";
    case ValueKind::Every: return "a frame count and a file pattern";
    case ValueKind::Scene: return "a scene name";
    case ValueKind::Url: return "an http:// or https:// address";
    case ValueKind::Adverts: return "none, pays or fails";
    case ValueKind::AdvertFrames: return "a frame count";
    case ValueKind::Store: return "a store code";
  }
  return "a value";
}

// Stores one flag's value in `o`, or returns the message. On an error `o` may already be partly
// changed, for instance its span, which does no harm because the callers then return fail() and
// not these options.
std::optional<std::string> applyFlag(const Flag& flag, std::string_view value, RunOptions& o) {
  switch (flag.kind) {
    case ValueKind::Frames:
      // The span can be set before the number is checked, as parseRun lets only one of --frames,
      // --days and --until through. Zero frames is accepted here, unlike zero days below.
      o.span = RunOptions::Span::Frames;
      return parseWhole(flag.name, value, std::numeric_limits<uint64_t>::max(), o.frames);
    case ValueKind::Days: {
      o.span = RunOptions::Span::Days;
      // parseWhole only knows an upper bound, so the lower one is tested after it. "0" is
      // therefore stored first and then refused.
      if (auto err = parseWhole(flag.name, value, 3650, o.days)) return err;
      if (o.days == 0) return std::string(flag.name) + " must be at least 1, got " + eng::quoted(value);
      return std::nullopt;
    }
    case ValueKind::Until:
      o.span = RunOptions::Span::Until;
      return parseClock(flag.name, value, o.untilSeconds);
    case ValueKind::Speed:
      return parseSpeed(flag.name, value, o.speed);
    case ValueKind::Switch:
      if (flag.name == "--title") o.title = true;
      else if (flag.name == "--no-zombies") o.noZombies = true;
      else if (flag.name == "--auto") o.autoPlayer = true;
      else if (flag.name == "--shielded") o.shielded = true;
      else o.dumpReputation = true;
      return std::nullopt;
    case ValueKind::Every:
      // Both words are taken by parseRun (applyDumpEvery).
      return std::nullopt;
    case ValueKind::Scene:
      return parseSceneName(flag.name, value, o.scene);
    case ValueKind::Url:
      // The result is used only as a yes or no: what is stored is the text as given, not a
      // normalised form.
      if (!game::share::normaliseBaseUrl(value))
        return std::string(flag.name) + " needs " + std::string(valueNoun(flag.kind)) + ", got " + eng::quoted(value);
      o.shareUrl = std::string(value);
      return std::nullopt;
    case ValueKind::Adverts:
      if (value == "none") o.adverts = RunOptions::Adverts::None;
      else if (value == "pays") o.adverts = RunOptions::Adverts::Pays;
      else if (value == "fails") o.adverts = RunOptions::Adverts::Fails;
      else return std::string(flag.name) + " must be none, pays or fails, got " + eng::quoted(value);
      return std::nullopt;
    case ValueKind::AdvertFrames:
      if (auto err = parseWhole(flag.name, value, 1000000, o.advertFrames)) return err;
      if (o.advertFrames == 0) return std::string(flag.name) + " must be at least 1, got " + eng::quoted(value);
      return std::nullopt;
    case ValueKind::Store: {
      // parseWhole writes 64 bits, so the code passes through a local. The limit of 999999 makes
      // the cast to int exact.
      uint64_t code = 0;
      if (auto err = parseWhole(flag.name, value, 999999, code)) return err;
      o.storeCode = static_cast<int>(code);
      return std::nullopt;
    }
    case ValueKind::Seed: {
      // The limit is the largest 32-bit value, so 4294967296 is refused instead of wrapping round
      // to seed 0.
      uint64_t seed = 0;
      if (auto err = parseWhole(flag.name, value, std::numeric_limits<uint32_t>::max(), seed)) return err;
      o.seed = static_cast<uint32_t>(seed);
      return std::nullopt;
    }
    case ValueKind::Folder:
    case ValueKind::File: {
      // An empty value can come from "--dump=" or an empty quoted word. An empty path means "not
      // set" in RunOptions, so without this check the flag would be silently ignored.
      if (value.empty()) return std::string(flag.name) + " needs " + std::string(valueNoun(flag.kind)) + ", got ''";
      std::filesystem::path p(value);
      if (flag.name == "--data") o.dataDir = p;
      else if (flag.name == "--assets") o.assetRoot = p;
      else if (flag.name == "--script") o.scriptFile = p;
      else o.dumpFile = p;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// `--dump-every N PATTERN`: a snapshot every N frames, the pattern's one "%d" standing for the
// frame number (a second '%' would be a printf directive the writer does not replace).
std::optional<std::string> applyDumpEvery(std::string_view flag, std::string_view every, std::string_view pattern,
                                          RunOptions& o) {
  if (auto err = parseWhole(flag, every, std::numeric_limits<uint64_t>::max(), o.dumpEvery)) return err;
  if (o.dumpEvery == 0) return std::string(flag) + " must be at least 1 frame, got " + eng::quoted(every);
  // The first '%' has to be the one that starts "%d", and no other may follow. "snap-%d.json"
  // passes; "50%-%d" fails because its first '%' is at 2 and "%d" at 4; "%d-%d" fails on the later
  // '%'. The code that names the snapshots replaces "%d" without checking that it is there.
  const size_t at = pattern.find("%d");
  if (at == std::string_view::npos || pattern.find('%') != at || pattern.find('%', at + 1) != std::string_view::npos)
    return std::string(flag) + " needs a file pattern with one %d for the frame number, got " + eng::quoted(pattern);
  o.dumpPattern = std::string(pattern);
  return std::nullopt;
}

// Help anywhere after the command wins, so `school run --frames 10 --help` answers instead of
// running.
bool helpAsked(const std::vector<std::string>& args) {
  // Starts at 1 because args[0] is the command. The words are compared raw, before flags and
  // values are told apart, so `--dump -h` shows the help too.
  for (size_t i = 1; i < args.size(); ++i)
    if (isHelpFlag(args[i])) return true;
  return false;
}

ParsedCommand helpCommand() {
  ParsedCommand c;
  c.action = ParsedCommand::Action::ShowHelp;
  return c;
}

// "--name=value" as the flag's name and its value; a flag without "=" has no value of its own.
std::pair<std::string_view, std::optional<std::string_view>> splitFlag(std::string_view arg) {
  // Only the first '=' splits, so "--dump=a=b.json" has the value "a=b.json". "--dump=" gives an
  // empty value, which differs from no value: the caller then does not take the next word. Both
  // views point into `arg`.
  const size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return {arg, std::nullopt};
  return {arg.substr(0, eq), arg.substr(eq + 1)};
}

// Stops at the first error from the left, so only one problem is reported at a time.
ParsedCommand parseRun(const std::vector<std::string>& args, const std::filesystem::path& defaultAssetRoot) {
  if (helpAsked(args)) return helpCommand();

  ParsedCommand c;
  c.action = ParsedCommand::Action::Run;
  // Set before the loop so that --assets can replace it.
  c.options.assetRoot = defaultAssetRoot;
  std::vector<std::string_view> seen;
  // The span flag met so far, kept by name so that a second one can be reported together with it.
  std::string_view spanFlag;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" counts as a plain word. Other words with a single dash, such as "-x", go on and
    // are reported as unknown flags.
    if (!arg.starts_with("-") || arg == "-") return fail("unexpected argument " + eng::quoted(arg) + kTryHelp);

    const auto [name, inlineValue] = splitFlag(arg);
    const Flag* flag = findFlag(name);
    if (!flag) return fail("unknown flag " + eng::quoted(name) + " for run" + kTryHelp);
    // Names are compared after the split, so "--seed=1 --seed 2" counts as given twice.
    for (std::string_view s : seen)
      if (s == flag->name) return fail(std::string(flag->name) + " given twice");
    seen.push_back(flag->name);
    if (flag->kind == ValueKind::Frames || flag->kind == ValueKind::Days || flag->kind == ValueKind::Until) {
      if (!spanFlag.empty()) return fail(std::string(spanFlag) + " and " + std::string(flag->name) + " both say how long to run; give one");
      spanFlag = flag->name;
    }
    if (flag->kind == ValueKind::Switch) {
      if (inlineValue) return fail(std::string(flag->name) + " takes no value");
      if (auto err = applyFlag(*flag, {}, c.options)) return fail(std::move(*err));
      continue;
    }

    std::string_view value;
    if (inlineValue) {
      value = *inlineValue;
    } else {
      // A following flag is never taken as the value: `--dump --frames 10` is a forgotten file
      // name, not a dump called "--frames".
      if (i + 1 >= args.size() || std::string_view(args[i + 1]).starts_with("--"))
        return fail(std::string(flag->name) + " needs " + std::string(valueNoun(flag->kind)));
      // Steps over the value so the loop does not read it as a flag. Only "--" was ruled out
      // above: "-5" gets through and earns the clearer message about negative numbers.
      value = args[++i];
    }
    if (flag->kind == ValueKind::Every) {
      // The pattern is a word of its own even when the count came inline, as in `--dump-every=10
      // snap-%d.json`.
      if (i + 1 >= args.size() || std::string_view(args[i + 1]).starts_with("--"))
        return fail(std::string(flag->name) + " needs " + std::string(valueNoun(flag->kind)));
      if (auto err = applyDumpEvery(flag->name, value, args[++i], c.options)) return fail(std::move(*err));
      continue;
    }
    if (auto err = applyFlag(*flag, value, c.options)) return fail(std::move(*err));
  }
  if (auto err = sceneConflict(c.options, seen)) return fail(std::move(*err));
  // Such a scene has no school clock to measure days with, so the default span of one day gives
  // way to frames: those of --frames, or the default 600.
  if (c.options.scene != kSchoolScene) c.options.span = RunOptions::Span::Frames;
  return c;
}

// "WxH" with each side from 64 to 16384 pixels.
std::optional<std::string> parseSize(std::string_view flag, std::string_view text, int& width, int& height) {
  // Splits at the first lower-case 'x'. "1280x720" gives 1280 and 720; "1x2x3" leaves "2x3" for
  // the height, which is not a number.
  const size_t x = text.find('x');
  uint64_t w = 0, h = 0;
  const std::string bad = std::string(flag) + " needs a size as WIDTHxHEIGHT in pixels, got " + eng::quoted(text);
  // parseWhole's own messages are dropped in favour of one about the whole size, so "20000x100",
  // above the limit, gets it as well.
  if (x == std::string_view::npos || parseWhole(flag, text.substr(0, x), 16384, w) || parseWhole(flag, text.substr(x + 1), 16384, h))
    return bad;
  if (w < 64 || h < 64) return std::string(flag) + " must be at least 64x64, got " + eng::quoted(text);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return std::nullopt;
}

// Walks the words as parseRun does, but checks names against its own two lists, since play takes
// only some of run's flags and adds others.
ParsedCommand parsePlay(const std::vector<std::string>& args, const std::filesystem::path& defaultAssetRoot) {
  if (helpAsked(args)) return helpCommand();
  ParsedCommand c;
  c.action = ParsedCommand::Action::Play;
  PlayOptions& o = c.play;
  o.run.assetRoot = defaultAssetRoot;
  constexpr std::string_view kSwitches[] = {"--fullscreen", "--mouse-touch", "--start", "--no-zombies"};
  // A name added here needs either its own branch further down or an entry in kRunFlags, because
  // the final else uses findFlag's result without a null check.
  constexpr std::string_view kValued[] = {"--seed", "--data", "--assets", "--speed", "--size", "--screenshot", "--frames",
                                          "--scene"};
  std::vector<std::string_view> seen;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!arg.starts_with("-") || arg == "-") return fail("unexpected argument " + eng::quoted(arg) + kTryHelp);
    const auto [name, inlineValue] = splitFlag(arg);
    const bool isSwitch = std::find(std::begin(kSwitches), std::end(kSwitches), name) != std::end(kSwitches);
    const bool isValued = std::find(std::begin(kValued), std::end(kValued), name) != std::end(kValued);
    if (!isSwitch && !isValued) return fail("unknown flag " + eng::quoted(name) + " for play" + kTryHelp);
    for (std::string_view s : seen)
      if (s == name) return fail(std::string(name) + " given twice");
    seen.push_back(name);
    if (isSwitch) {
      if (inlineValue) return fail(std::string(name) + " takes no value");
      if (name == "--fullscreen") o.fullscreen = true;
      else if (name == "--mouse-touch") o.mouseTouch = true;
      else if (name == "--start") o.start = true;
      else o.run.noZombies = true;
      continue;
    }
    std::string_view value;
    if (inlineValue) {
      value = *inlineValue;
    } else {
      if (i + 1 >= args.size() || std::string_view(args[i + 1]).starts_with("--")) {
        // Null for --size and --screenshot, which run does not have; their nouns are chosen before
        // `known` is looked at.
        const Flag* known = findFlag(name);
        const std::string noun = name == "--size" ? "a size as WIDTHxHEIGHT"
                                 : name == "--screenshot" ? "a file name"
                                 : name == "--scene"      ? "a scene name"
                                 : known ? std::string(valueNoun(known->kind)) : "a whole number";
        return fail(std::string(name) + " needs " + noun);
      }
      value = args[++i];
    }
    std::optional<std::string> err;
    if (name == "--size") {
      err = parseSize(name, value, o.width, o.height);
    } else if (name == "--frames") {
      // Goes to the frame count of PlayOptions, not to the one in `run`. There 0 stands for no
      // limit, so an explicit 0 is refused.
      err = parseWhole(name, value, std::numeric_limits<uint64_t>::max(), o.frames);
      if (!err && o.frames == 0) err = "--frames must be at least 1, got " + eng::quoted(value);
    } else if (name == "--screenshot") {
      if (value.empty()) err = "--screenshot needs a file name, got ''";
      o.screenshot = value;
    } else {
      const Flag* flag = findFlag(name);
      err = applyFlag(*flag, value, o.run);
    }
    if (err) return fail(std::move(*err));
  }
  // Tested after the loop because the two flags may come in either order. An explicit 0 has
  // already failed, so 0 here means --frames was not given.
  if (!o.screenshot.empty() && o.frames == 0) return fail("--screenshot needs --frames N: the frame to picture");
  // Of the flags this looks for, play accepts only --speed and --no-zombies.
  if (auto err = sceneConflict(o.run, seen)) return fail(std::move(*err));
  return c;
}

}  // namespace

ParsedCommand parseCommandLine(const std::vector<std::string>& args, const std::filesystem::path& defaultAssetRoot) {
  // Has to come before front(), which needs a non-empty vector. The std::string is there because
  // two character arrays cannot be joined with +.
  if (args.empty()) return fail(std::string("no command given") + kTryHelp);
  const std::string& command = args.front();
  // Help as the first word wins at once, and the words after it are not looked at.
  if (isHelpFlag(command) || command == "help") {
    ParsedCommand c;
    c.action = ParsedCommand::Action::ShowHelp;
    return c;
  }
  if (command == "run") return parseRun(args, defaultAssetRoot);
  if (command == "play") return parsePlay(args, defaultAssetRoot);
  // Both endings fail; the dash only decides whether the word is called a flag or a command.
  if (command.starts_with("-")) return fail("unknown flag " + eng::quoted(command) + kTryHelp);
  return fail("unknown command " + eng::quoted(command) + kTryHelp);
}

// The text is built on the first call and the reference stays valid afterwards. It is written by
// hand, so a change to the flag tables, limits or defaults has to be repeated here.
const std::string& usageText() {
  static const std::string text =
      "usage: school run [--days N | --until HH:MM | --frames N] [--speed S] [--title]\n"
      "                  [--no-zombies] [--auto] [--seed N] [--data DIR] [--dump FILE]\n"
      "                  [--dump-every N PATTERN] [--dump-reputation] [--script FILE]\n"
      "                  [--assets DIR] [--scene NAME] [--share-url URL]\n"
      "                  [--adverts none|pays|fails] [--advert-frames N] [--store CODE] [--shielded]\n"
      "       school play [--seed N] [--data DIR] [--speed S] [--no-zombies] [--start]\n"
      "                   [--size WxH] [--fullscreen] [--mouse-touch] [--assets DIR]\n"
      "                   [--screenshot FILE --frames N] [--scene NAME]\n"
      "       school help\n"
      "\n"
      "run    runs the school headless: loads the cast, starts the game from the title menu and\n"
      "       lets the school clock run, printing the status line each game hour and each day\n"
      "       phase as it begins, a line when the game is lost, won back or loaded again\n"
      "       (button A on a game-over screen), then a summary\n"
      "  --days N      school days to run, from 07:00 to 07:00 (default 1)\n"
      "  --until HH:MM runs until the school clock first shows HH:MM\n"
      "  --frames N    runs N frames from the start instead, 1/60 s of game time each\n"
      "  --speed S     game speed: 0.5 or 1 to 7 (default 1)\n"
      "  --title       stays on the title menu (the clock still runs)\n"
      "  --no-zombies  starts the game without zombies\n"
      "  --auto        the player walks and acts by itself, as the others do\n"
      "  --seed N      seed of the run, 0 to 4294967295 (default 0); the same seed repeats the\n"
      "                run exactly\n"
      "  --data DIR    folder for preferences and saves (default $XDG_DATA_HOME/school-sim,\n"
      "                or ~/.local/share/school-sim); created if missing\n"
      "  --dump FILE   writes a JSON snapshot of the world at the end of the run; its folder\n"
      "                must exist and be writable\n"
      "  --dump-every N PATTERN\n"
      "                writes a snapshot every N frames to PATTERN, its one %d replaced by the\n"
      "                frame number (snap-%d.json)\n"
      "  --dump-reputation\n"
      "                the snapshots also hold the 70 x 70 opinion matrix under \"main\"\n"
      "  --script FILE plays the timed input events of FILE (pad, keys, touches, clicks);\n"
      "                a bad line is named with its line number and the run does not start\n"
      "  --assets DIR  the asset folder; the scene is DIR/scenes/school.json\n"
      "  --scene NAME  runs DIR/scenes/NAME.json instead (default school): a test scene of its\n"
      "                own runs --frames N (600 by default), without a school; --days, --until,\n"
      "                --title, --no-zombies and --speed do not apply to it\n"
      "  --share-url URL\n"
      "                the share server's base address (http:// or https://) for this run,\n"
      "                instead of the stored \"share_url\" preference; not stored\n"
      "  --adverts none|pays|fails\n"
      "                the simulated advert provider (no real advert network is linked):\n"
      "                no video is ever ready (none, the default), or every rewarded video\n"
      "                pays its reward, or every one ends without it\n"
      "  --advert-frames N\n"
      "                frames a rewarded video takes, counted while the game is paused too\n"
      "                (default 120)\n"
      "  --store CODE  the store code the provider reports (default 0, which has no panels)\n"
      "  --shielded    the content switch stays closed: every character but the player and the\n"
      "                attack button stay hidden until the native message\n"
      "                'AttackBtnMgr SetShowAttackBtn 1' (a script's native line) opens it\n"
      "\n"
      "play   opens a window on the school: the title menu, then the game, with the keyboard,\n"
      "       the mouse, touches and game pads (the README has the key map); no sound\n"
      "  --size WxH    window size in pixels (default 1280x720)\n"
      "  --fullscreen  fills the screen\n"
      "  --mouse-touch the mouse stands for a finger on the on-screen sticks (F2 switches)\n"
      "  --start       presses the title menu's start button once loading ends\n"
      "  --frames N    closes after N frames\n"
      "  --scene NAME  opens DIR/scenes/NAME.json instead of the school\n"
      "  --screenshot FILE\n"
      "                with --frames N: draws N frames in a hidden window, writes the last as\n"
      "                a PNG and exits\n"
      "\n"
      "Flags also take the form --flag=VALUE.\n";
  return text;
}

}  // namespace app
