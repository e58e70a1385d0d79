/*
 * Turns a text of timed commands into steps once, in the constructor, and replays them into the
 * polled input state. Each line that is not blank goes through words, which splits it, and
 * parseLine, which checks it and fills one Step. A LineError on the way leaves as a ScriptError,
 * so a script with a bad line never yields a source and poll needs no checks of its own. poll
 * walks the steps in file order, firing each due one once: it either changes a held value or
 * appends an event.
 */
#include "engine/input/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>


namespace eng {

// `op` decides which other fields count: Axis reads `name` and `value`, Event reads only `event`,
// and the rest keep their defaults. `bySeconds` picks whether `seconds` or `frame` is compared
// with the clock.
struct ScriptedInput::Step {
  enum class Op { Axis, Button, Key, Mouse, Event, Gyro, Screen };
  bool bySeconds = false;
  uint64_t frame = 0;
  double seconds = 0.0;
  Op op = Op::Event;
  std::string name;
  float value = 0.0f;
  bool down = false;
  int mouseButton = 0;
  InputEvent event;
  Quat attitude{1.0f, 0.0f, 0.0f, 0.0f};
  int width = 0, height = 0;
  bool fired = false;
};

namespace {

constexpr double kTimeSlack = 1e-7;  // as the world's waits: 0.5 s is frame 30, not 31

// Says only what is wrong with a line. The helpers that throw it don't know where the line stands,
// so the constructor catches it and adds the source name and line number.
class LineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A carriage return counts as a blank, so CRLF files parse the same. A '#' starts a comment only
// where a word would begin: `a#b` stays one word. An empty pair of quotes yields an empty word,
// which still counts as an argument.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string w;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // The test for a closing quote has already run, so a quote taken here after its backslash
        // is text and does not end the word. A backslash before any other character stays as it
        // is.
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) d = line[i++];
        w.push_back(d);
      }
      if (!closed) throw LineError("a quoted word has no closing '\"'");
      // Without this check `"ab"cd` would quietly become two words.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        throw LineError("a space must follow a closing '\"'");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w.push_back(line[i++]);
    }
    out.push_back(std::move(w));
  }
  return out;
}

std::string q(std::string_view s) { return "'" + std::string(s) + "'"; }

// The number must fill the whole word, so `1.5x` is refused, and so is `+1`, because from_chars
// takes no plus sign.
float number(const std::string& w, std::string_view what) {
  float v = 0.0f;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // from_chars reads "nan" and "inf" too: no axis, pointer or attitude can use them.
  if (ec != std::errc() || end != w.data() + w.size() || w.empty() || !std::isfinite(v))
    throw LineError(std::string(what) + " must be a number, got " + q(w));
  return v;
}

// Both bounds are inclusive. Callers cast the result to int, so the range they pass must fit one.
long whole(const std::string& w, std::string_view what, long min, long max) {
  long v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || end != w.data() + w.size() || w.empty())
    throw LineError(std::string(what) + " must be a whole number, got " + q(w));
  if (v < min || v > max)
    throw LineError(std::string(what) + " must be in " + std::to_string(min) + ".." + std::to_string(max) + ", got " + q(w));
  return v;
}

bool upOrDown(const std::string& w) {
  if (w == "down") return true;
  if (w == "up") return false;
  throw LineError("expected 'down' or 'up', got " + q(w));
}

void parseWhen(const std::string& w, ScriptedInput::Step& s) {
  if (w.size() < 2 || w.front() != '@') throw LineError("a line starts with @FRAME or @SECONDSs, got " + q(w));
  std::string_view t(w);
  t.remove_prefix(1);
  if (t.back() == 's') {
    t.remove_suffix(1);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // `@s` passes the length check above but leaves nothing once the suffix is gone. Writing !(v
    // >= 0.0) rather than v < 0.0 refuses NaN as well.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !(v >= 0.0) || !std::isfinite(v))
      throw LineError("the time must be seconds at or above 0, like @2.5s, got " + q(w));
    s.bySeconds = true;
    s.seconds = v;
    return;
  }
  uint64_t f = 0;
  // For an unsigned type from_chars accepts no minus sign, so `@-1` fails here instead of wrapping
  // to a huge frame.
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), f);
  if (ec != std::errc() || end != t.data() + t.size())
    throw LineError("the frame must be a whole number, like @120, or seconds, like @2.5s, got " + q(w));
  if (f == 0) throw LineError("frames count from 1: @0 never comes");
  s.frame = f;
}

// `n` counts the @WHEN word and the command too: `@5 key Space down` is 4.
void expectCount(const std::vector<std::string>& w, size_t n, std::string_view usage) {
  if (w.size() != n) throw LineError((w.size() < n ? "too few words; usage: " : "too many words; usage: ") + std::string(usage));
}

// Needs at least one word, since w[0] is read unchecked; the constructor skips empty lines first.
ScriptedInput::Step parseLine(const std::vector<std::string>& w) {
  using Step = ScriptedInput::Step;
  Step s;
  parseWhen(w[0], s);
  if (w.size() < 2) throw LineError("a command must follow " + q(w[0]));
  const std::string& cmd = w[1];
  if (cmd == "axis") {
    expectCount(w, 4, "@WHEN axis NAME VALUE");
    if (!isAxisName(w[2])) throw LineError("no axis " + q(w[2]) + " (Horizontal, Vertical, Horizontal2, Vertical2, Horizontal3, Mouse X, Mouse Y, Mouse ScrollWheel)");
    s.op = Step::Op::Axis;
    s.name = w[2];
    s.value = number(w[3], "the axis value");
    if (s.value < -1.0f || s.value > 1.0f) throw LineError("the axis value must be in -1..1, got " + q(w[3]));
  } else if (cmd == "button") {
    expectCount(w, 4, "@WHEN button \"joystick button N\" down|up");
    if (!isPadButtonName(w[2])) throw LineError("no pad button " + q(w[2]) + " (\"joystick button 0\" to \"joystick button 19\")");
    s.op = Step::Op::Button;
    s.name = w[2];
    s.down = upOrDown(w[3]);
  } else if (cmd == "key") {
    expectCount(w, 4, "@WHEN key NAME down|up");
    if (w[2].empty()) throw LineError("a key needs a name");
    s.op = Step::Op::Key;
    s.name = w[2];
    s.down = upOrDown(w[3]);
  } else if (cmd == "mouse") {
    expectCount(w, 4, "@WHEN mouse 0|1|2 down|up");
    s.op = Step::Op::Mouse;
    s.mouseButton = static_cast<int>(whole(w[2], "the mouse button", 0, 2));
    s.down = upOrDown(w[3]);
  } else if (cmd == "press" || cmd == "drag" || cmd == "release") {
    expectCount(w, 5, "@WHEN " + cmd + " POINTER X Y");
    s.op = Step::Op::Event;
    s.event.kind = cmd == "press" ? InputEvent::Kind::PointerDown
                   : cmd == "drag" ? InputEvent::Kind::PointerMove
                                   : InputEvent::Kind::PointerUp;
    s.event.pointerId = static_cast<int>(whole(w[2], "the pointer id", -1, 1000));
    s.event.position = Vec2(number(w[3], "x"), number(w[4], "y"));
  } else if (cmd == "click") {
    expectCount(w, 3, "@WHEN click PATH");
    s.op = Step::Op::Event;
    s.event.kind = InputEvent::Kind::Click;
    s.event.path = w[2];
  } else if (cmd == "type") {
    expectCount(w, 4, "@WHEN type PATH TEXT");
    s.op = Step::Op::Event;
    s.event.kind = InputEvent::Kind::Type;
    s.event.path = w[2];
    s.event.text = w[3];
  } else if (cmd == "native") {
    expectCount(w, 5, "@WHEN native OBJECT MESSAGE TEXT");
    if (w[2].empty() || w[3].empty()) throw LineError("a native message needs an object name and a message name");
    s.op = Step::Op::Event;
    s.event.kind = InputEvent::Kind::Native;
    s.event.path = w[2];
    s.event.message = w[3];
    s.event.text = w[4];
  } else if (cmd == "gyro") {
    expectCount(w, 6, "@WHEN gyro X Y Z W");
    s.op = Step::Op::Gyro;
    const double x = number(w[2], "x"), y = number(w[3], "y"), z = number(w[4], "z"), qw = number(w[5], "w");
    // In double: the squares of large floats overflow to infinity and would normalise to zero.
    const double length = std::sqrt(x * x + y * y + z * z + qw * qw);
    if (length < 1e-6) throw LineError("the gyroscope attitude must not be zero");
    // The script gives x y z w but Quat takes w first. Dividing by the length makes it a unit
    // quaternion: `0 0 0 2` has length 2 and becomes Quat(1, 0, 0, 0).
    s.attitude = Quat(static_cast<float>(qw / length), static_cast<float>(x / length), static_cast<float>(y / length),
                      static_cast<float>(z / length));
  } else if (cmd == "screen") {
    expectCount(w, 4, "@WHEN screen WIDTH HEIGHT");
    s.op = Step::Op::Screen;
    s.width = static_cast<int>(whole(w[2], "the width", 1, 100000));
    s.height = static_cast<int>(whole(w[3], "the height", 1, 100000));
  } else {
    throw LineError("unknown command " + q(cmd) +
                    " (axis, button, key, mouse, press, drag, release, click, type, native, gyro, screen)");
  }
  return s;
}

}  // namespace

ScriptedInput::ScriptedInput(std::string_view text, std::string source) : source_(std::move(source)) {
  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    // A last line without a newline gives npos: substr then takes all that is left, and `text`
    // becomes empty, which ends the loop.
    const size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    try {
      const std::vector<std::string> w = words(line);
      if (w.empty()) continue;
      steps_.push_back(std::make_unique<Step>(parseLine(w)));
    } catch (const LineError& e) {
      throw ScriptError(source_ + ":" + std::to_string(lineNo) + ": " + e.what());
    }
  }
}

// Defined here because unique_ptr can only destroy a complete Step, and the header merely declares
// it.
ScriptedInput::~ScriptedInput() = default;

std::unique_ptr<ScriptedInput> ScriptedInput::load(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  if (!f) throw ScriptError(file.string() + ": cannot read the input script");
  std::ostringstream text;
  text << f.rdbuf();
  return std::make_unique<ScriptedInput>(text.str(), file.string());
}

size_t ScriptedInput::pendingCount() const {
  return static_cast<size_t>(std::count_if(steps_.begin(), steps_.end(), [](const auto& s) { return !s->fired; }));
}

void ScriptedInput::poll(World& world, InputDeviceState& state, std::vector<InputEvent>& events) {
  const uint64_t frame = world.time().frameCount();
  const double now = world.time().timeAsDouble();
  for (const auto& owned : steps_) {
    Step& s = *owned;
    // A step waits until its moment and is skipped for good once fired. The slack absorbs rounding
    // in the clock: at 0.49999999 s a step for 0.5 s compares 0.50000009 with 0.5 and fires, where
    // a bare comparison would hold it back a frame.
    if (s.fired || (s.bySeconds ? now + kTimeSlack < s.seconds : frame < s.frame)) continue;
    s.fired = true;
    switch (s.op) {
      // Steps due in the same poll apply in file order, so the last line for an axis wins.
      case Step::Op::Axis: state.axes[s.name] = s.value; break;
      case Step::Op::Button:
        if (s.down) state.buttons.insert(s.name);
        else state.buttons.erase(s.name);
        break;
      case Step::Op::Key:
        if (s.down) state.keys.insert(s.name);
        else state.keys.erase(s.name);
        break;
      case Step::Op::Mouse: state.mouseButtons[static_cast<size_t>(s.mouseButton)] = s.down; break;
      case Step::Op::Gyro: state.gyroAttitude = s.attitude; break;
      case Step::Op::Screen:
        state.screenWidth = s.width;
        state.screenHeight = s.height;
        break;
      case Step::Op::Event: events.push_back(s.event); break;
    }
  }
}

}  // namespace eng
