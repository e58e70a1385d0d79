#include "app/cli.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

#include "engine/log.h"

namespace app {
namespace {

constexpr char kTryHelp[] = " (try 'school --help')";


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
  if (!text.empty() && text.front() == '-' && text.size() > 1 &&
      text.find_first_not_of("0123456789", 1) == std::string_view::npos)
    return std::string(flag) + " must not be negative, got " + eng::quoted(text);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::string(flag) + " needs a whole number, got " + eng::quoted(text);
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range || v > max)
    return std::string(flag) + " must be at most " + std::to_string(max) + ", got " + eng::quoted(text);
  if (ec != std::errc() || end != text.data() + text.size())
    return std::string(flag) + " needs a whole number, got " + eng::quoted(text);
  out = v;
  return std::nullopt;
}

enum class ValueKind { Frames, Seed, Folder, File };

struct Flag {
  std::string_view name;
  ValueKind kind;
};

constexpr Flag kRunFlags[] = {
    {"--frames", ValueKind::Frames}, {"--seed", ValueKind::Seed},   {"--data", ValueKind::Folder},
    {"--assets", ValueKind::Folder}, {"--dump", ValueKind::File},   {"--script", ValueKind::File},
};

const Flag* findFlag(std::string_view name) {
  for (const Flag& f : kRunFlags)
    if (f.name == name) return &f;
  return nullptr;
}

std::string_view valueNoun(ValueKind kind) {
  switch (kind) {
    case ValueKind::Frames:
    case ValueKind::Seed: return "a whole number";
    case ValueKind::Folder: return "a folder";
    case ValueKind::File: return "a file name";
  }
  return "a value";
}

std::optional<std::string> applyFlag(const Flag& flag, std::string_view value, RunOptions& o) {
  switch (flag.kind) {
    case ValueKind::Frames:
      return parseWhole(flag.name, value, std::numeric_limits<uint64_t>::max(), o.frames);
    case ValueKind::Seed: {
      uint64_t seed = 0;
      if (auto err = parseWhole(flag.name, value, std::numeric_limits<uint32_t>::max(), seed)) return err;
      o.seed = static_cast<uint32_t>(seed);
      return std::nullopt;
    }
    case ValueKind::Folder:
    case ValueKind::File: {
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

ParsedCommand parseRun(const std::vector<std::string>& args, const std::filesystem::path& defaultAssetRoot) {
  // Help anywhere wins, so `school run --frames 10 --help` answers instead of running.
  for (size_t i = 1; i < args.size(); ++i)
    if (isHelpFlag(args[i])) {
      ParsedCommand c;
      c.action = ParsedCommand::Action::ShowHelp;
      return c;
    }

  ParsedCommand c;
  c.action = ParsedCommand::Action::Run;
  c.options.assetRoot = defaultAssetRoot;
  std::vector<std::string_view> seen;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!arg.starts_with("-") || arg == "-") return fail("unexpected argument " + eng::quoted(arg) + kTryHelp);

    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    const Flag* flag = findFlag(name);
    if (!flag) return fail("unknown flag " + eng::quoted(name) + " for run" + kTryHelp);
    for (std::string_view s : seen)
      if (s == flag->name) return fail(std::string(flag->name) + " given twice");
    seen.push_back(flag->name);

    std::string_view value;
    if (inlineValue) {
      value = *inlineValue;
    } else {
      // A following flag is never taken as the value: `--dump --frames 10` is a forgotten file
      // name, not a dump called "--frames".
      if (i + 1 >= args.size() || std::string_view(args[i + 1]).starts_with("--"))
        return fail(std::string(flag->name) + " needs " + std::string(valueNoun(flag->kind)));
      value = args[++i];
    }
    if (auto err = applyFlag(*flag, value, c.options)) return fail(std::move(*err));
  }
  return c;
}

}  // namespace

ParsedCommand parseCommandLine(const std::vector<std::string>& args, const std::filesystem::path& defaultAssetRoot) {
  if (args.empty()) return fail(std::string("no command given") + kTryHelp);
  const std::string& command = args.front();
  if (isHelpFlag(command) || command == "help") {
    ParsedCommand c;
    c.action = ParsedCommand::Action::ShowHelp;
    return c;
  }
  if (command == "run") return parseRun(args, defaultAssetRoot);
  if (command.starts_with("-")) return fail("unknown flag " + eng::quoted(command) + kTryHelp);
  return fail("unknown command " + eng::quoted(command) + kTryHelp);
}

const std::string& usageText() {
  static const std::string text =
      "usage: school run [--frames N] [--seed N] [--data DIR] [--dump FILE] [--script FILE]\n"
      "                  [--assets DIR]\n"
      "       school help\n"
      "\n"
      "run    runs the school headless and prints a summary line at the end\n"
      "  --frames N    frames to run, 1/60 s of game time each (default 600)\n"
      "  --seed N      seed of the run, 0 to 4294967295 (default 0); the same seed repeats the\n"
      "                run exactly\n"
      "  --data DIR    folder for preferences and saves (default $XDG_DATA_HOME/school-sim,\n"
      "                or ~/.local/share/school-sim); created if missing\n"
      "  --dump FILE   writes a JSON snapshot of the world at the end of the run\n"
      "  --script FILE plays the timed input events of FILE (pad, keys, touches, clicks);\n"
      "                a bad line is named with its line number and the run does not start\n"
      "  --assets DIR  the asset folder; the scene is DIR/scenes/school.json\n"
      "\n"
      "Flags also take the form --flag=VALUE.\n";
  return text;
}

}  // namespace app
