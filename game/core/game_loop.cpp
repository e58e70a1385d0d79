// The manager's per-frame step once the cast is loaded: the pause gate, the attack window, the
// once-per-second tick, the title-menu shortcuts, the advert and boost timers, the school clock
// and its phase table; and the fifteen input functions that read the on-screen controls and the pad.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/input/input.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"
#include "game/interface/joypad.h"
#include "game/interface/joystick.h"

namespace game {

namespace {

// A long frame (a stall, a debugger) must not throw the clock hours ahead in one step.
constexpr float kMaxFrameTime = 0.333f;  // s
constexpr float kAttackWindow = 1.3f;    // s: how long the fight window stays open

// One row of the school day's phase table, tried from the latest time down; the first whose
// condition holds fires, at most one per frame.
struct PhaseRow {
  float at;                // time of day: datetime >= at (or < at for the night row)
  bool before;             // the night row: datetime < at
  float counterLo, counterHi;  // counter in [lo, hi]
  float newCounter;        // < 0: unchanged
  void (Main::*op)();      // null: status refresh only
  std::string_view name;
};

constexpr PhaseRow kPhaseTable[] = {
    {clockTime(18, 0), false, 1.0f, 7.0f, 9.0f, &Main::AfterSchool, "AfterSchool"},  // before clubs began
    {clockTime(7, 0), true, 9.0f, 9.0f, 0.0f, nullptr, ""},                          // after midnight
    {clockTime(18, 0), false, 8.0f, 8.0f, 9.0f, &Main::AfterSchool, "AfterSchool"},
    {clockTime(14, 30), false, 7.0f, 7.0f, 8.0f, &Main::ClubTime, "ClubTime"},
    {clockTime(14, 0), false, 6.0f, 6.0f, 7.0f, &Main::GotoClassRoom, "GotoClassRoom"},
    {clockTime(13, 30), false, 6.0f, 6.0f, -1.0f, &Main::FreeTime, "FreeTime"},
    {clockTime(13, 0), false, 5.0f, 5.0f, 6.0f, &Main::GotoClassRoom, "GotoClassRoom"},
    {clockTime(11, 30), false, 5.0f, 5.0f, -1.0f, &Main::lunchTime, "lunchTime"},
    {clockTime(11, 0), false, 4.0f, 4.0f, 5.0f, &Main::GotoClassRoom, "GotoClassRoom"},
    {clockTime(10, 30), false, 4.0f, 4.0f, -1.0f, &Main::FreeTime, "FreeTime"},
    {clockTime(10, 0), false, 3.0f, 3.0f, 4.0f, &Main::GotoClassRoom, "GotoClassRoom"},
    {clockTime(9, 30), false, 3.0f, 3.0f, -1.0f, &Main::FreeTime, "FreeTime"},
    {clockTime(9, 0), false, 2.0f, 2.0f, 3.0f, &Main::GotoClassRoom, "GotoClassRoom"},
    {clockTime(8, 30), false, 2.0f, 2.0f, -1.0f, &Main::FreeTime, "FreeTime"},
    {clockTime(8, 0), false, 1.0f, 1.0f, 2.0f, &Main::GotoClassRoom, "GotoClassRoom"},
    {clockTime(7, 0), false, 0.0f, 0.0f, 1.0f, &Main::GotoSchool, "GotoSchool"},
};

// The label of the boost timer for `seconds` left (above 0): seconds rounded to the nearest
// whole second below a minute, whole minutes from then on.
std::string boostLabel(float seconds, bool english) {
  const int whole = static_cast<int>(seconds);
  if (whole < 60) return "Boost " + std::to_string(static_cast<int>(std::lround(seconds)));
  return "Boost " + std::to_string(whole / 60) + (english ? "min" : "分");
}

}  // namespace

void Main::gameLoop() {
  // Pause holds everything, the once-per-second tick included; the first frame after it runs a
  // tick at once, since nextTime then lies in the past.
  if (pause) return;

  const eng::Time& clock = world().time();
  const float dt = std::min(clock.deltaTime(), kMaxFrameTime);

  if (inAttack) {
    attackTimer += dt;
    if (attackTimer > kAttackWindow) inAttack = false;
  }
  if (paintTimer >= 0.0f) paintTimer -= dt;

  // Real time is a float: a quarter-frame allowance keeps the tick on the same frame count
  // (every 60th frame headless) where rounding would otherwise slip it by one frame now and then.
  const float now = clock.realtimeSinceStartup();
  ++frameCount;
  if (now + dt * 0.25f >= nextTime) {
    nextTime = now + 1.0f;
    frameCount = 0;
    if (StatusText) updateStatusText();
    checkAfterSchool();
  }

  if (isTopMenu) {
    if (buttonA()) {
      onButtonClick(1, 1);
      return;
    }
    if (buttonB()) {
      onButtonClick(1, 12);
      return;
    }
  }

  if (!StatusText) return;

  if (!isTopMenu) {
    if (isAdOK) {
      if (appTime >= 0.0f) appTime -= dt;
      if (isAdOK && appTime <= 0.0f) AdUpdate();
    }
    if (env1.greenTimer > 0.0f) env1.greenTimer -= dt;
    if (eng::Text* label = GreenTimerText.get())
      label->setText(env1.greenTimer > 0.0f ? boostLabel(env1.greenTimer, English) : std::string());
  }

  // The clock runs while the title menu shows too.
  const float speed = speed3 * speed4;
  if (state == st::gotoClassRoom) datetime += dt * 0.6f * speed;
  const float night = (timeSchedule == 0.0f || timeSchedule == 9.0f) ? 2.5f : 1.0f;
  datetime += dt * 10.0f * speed * night;

  for (const PhaseRow& row : kPhaseTable) {
    const bool timeHolds = row.before ? datetime < row.at : datetime >= row.at;
    if (!timeHolds || timeSchedule < row.counterLo || timeSchedule > row.counterHi) continue;
    if (row.newCounter >= 0.0f) timeSchedule = row.newCounter;
    updateStatusText();
    const int before = state;
    if (row.op) (this->*row.op)();
    if (clockWatcher) {
      ClockEvent e = clockEventNow(ClockEvent::Kind::Phase);
      e.phase = row.name;
      // The break and lunch rows match every frame of their window and the start and end rows
      // twice; only a call that moved the day on is a phase starting.
      e.started = row.op && state != before;
      clockWatcher(e);
    }
    break;
  }
}

Main::ClockEvent Main::clockEventNow(ClockEvent::Kind kind) const {
  ClockEvent e;
  e.kind = kind;
  e.day = day;
  e.datetime = datetime;
  e.timeSchedule = timeSchedule;
  e.state = state;
  return e;
}

// ---------------------------------------------------------------------------------------------
// The input functions.

namespace {

// A value as the controls read it: finite, within [-1, 1].
float controlValue(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

float padAxis(const Main& m, std::string_view name) { return controlValue(m.world().service<eng::Input>().getAxis(name)); }
bool padReleased(const Main& m, std::string_view name) { return m.world().service<eng::Input>().getButtonUp(name); }
bool padHeld(const Main& m, std::string_view name) { return m.world().service<eng::Input>().getButton(name); }

template <class T>
T* componentAt(eng::World& w, std::string_view path) {
  eng::SceneObject* o = w.findIncludingInactive(path);
  return o ? o->getComponent<T>() : nullptr;
}

bool clicked(const eng::Ref<Joypad>& pad) {
  const Joypad* p = pad.get();
  return p && p->onClicked();
}
bool held(const eng::Ref<Joypad>& pad) {
  const Joypad* p = pad.get();
  return p && p->onDown;
}

// The left stick's component when it is not exactly 0, else the pad's axis.
float leftStick(const Main& m, int component, std::string_view padName) {
  if (const Joystick* s = m._joystickL.get()) {
    const float v = controlValue(s->Position()[component]);
    if (v != 0.0f) return v;
  }
  return padAxis(m, padName);
}

}  // namespace

float Main::joystickLx() const { return leftStick(*this, 0, "Horizontal"); }
float Main::joystickLy() const { return leftStick(*this, 1, "Vertical"); }
float Main::joystickRx() const { return padAxis(*this, "Horizontal2"); }
float Main::joystickRy() const { return padAxis(*this, "Vertical2"); }
float Main::joystickAxis3() const { return padAxis(*this, "Horizontal3"); }
bool Main::buttonA() const { return clicked(_joypadA) || padReleased(*this, "joystick button 0"); }
bool Main::buttonB() const { return clicked(_joypadB) || padReleased(*this, "joystick button 1"); }
bool Main::buttonX() const { return clicked(_joypadX) || padReleased(*this, "joystick button 2"); }
bool Main::buttonY() const { return clicked(_joypadY) || padReleased(*this, "joystick button 3"); }
bool Main::buttonL() const { return clicked(_joypadL) || padReleased(*this, "joystick button 4"); }
bool Main::buttonR() const { return clicked(_joypadR) || padReleased(*this, "joystick button 5"); }
bool Main::buttonAdown() const { return held(_joypadA) || padHeld(*this, "joystick button 0"); }
bool Main::buttonLdown() const { return held(_joypadL) || padHeld(*this, "joystick button 4"); }
bool Main::buttonRdown() const { return held(_joypadR) || padHeld(*this, "joystick button 5"); }
bool Main::buttonXdown() const { return held(_joypadX) || padHeld(*this, "joystick button 2"); }

eng::Vec2 Main::rightStick() const {
  eng::Vec2 v;
  if (axis == 0) v = eng::Vec2(joystickRx(), joystickRy());
  else if (axis == 1) v = eng::Vec2(joystickAxis3(), joystickRx());
  else v = eng::Vec2(joystickAxis3(), joystickRy());
  if (const JoystickR* s = _joystickR.get()) {
    const eng::Vec2 p = s->Position();
    if (v.x == 0.0f) v.x = controlValue(p.x);
    if (v.y == 0.0f) v.y = controlValue(p.y);
  }
  return v;
}

void Main::bindControls() {
  eng::World& w = world();
  _joystickL = componentAt<Joystick>(w, "/Canvas/Game/Joystick");
  _joystickR = componentAt<JoystickR>(w, "/Canvas/Game/JoystickR");
  eng::Ref<Joypad>* pads[] = {&_joypadA, &_joypadB, &_joypadX, &_joypadY, &_joypadL, &_joypadR};
  static constexpr const char* kPadPaths[] = {"/Canvas/Game/Joypad/A", "/Canvas/Game/Joypad/B", "/Canvas/Game/Joypad/X",
                                              "/Canvas/Game/Joypad/Y", "/Canvas/Game/Joypad/L", "/Canvas/Game/Joypad/R"};
  for (size_t k = 0; k < std::size(pads); ++k) *pads[k] = componentAt<Joypad>(w, kPadPaths[k]);
}

}  // namespace game
