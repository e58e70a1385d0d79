/*
 * Turns what an input source reports into per-frame answers about axes, buttons, keys, touches and
 * the mouse. Once a frame the Input hook runs poll(), which saves the old held state, lets the
 * source refresh the device state and queue events, then applies and delivers those events in
 * order. The getters only read the result: a press or release edge is the difference between the
 * current state and the saved one. Pointer events feed both the touch list and an emulated left
 * mouse button. The screen size kept here is pushed to the render service, if there is one.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/core/log.h"
#include "engine/render/render.h"

namespace eng {
namespace {

constexpr std::string_view kAxisNames[] = {"Horizontal", "Vertical",  "Horizontal2",      "Vertical2",
                                           "Horizontal3", "Mouse X", "Mouse Y", "Mouse ScrollWheel"};
constexpr int kPadButtonCount = 20;


}  // namespace

Input::Input(World& world) : world_(world) {
  world_.addHook(Stage::Input, [this](World&) { poll(); });
}

Input::~Input() = default;

// The screen size survives the change of source, while held inputs and touches are dropped. The
// previous-frame sets stay, so a key held at the last poll reads as released until the next one.
void Input::setSource(std::unique_ptr<InputSource> source) {
  source_ = std::move(source);
  const int w = state_.screenWidth, h = state_.screenHeight;
  state_ = InputDeviceState{};
  state_.screenWidth = w;
  state_.screenHeight = h;
  touches_.clear();
  pointersDown_.clear();
}

bool isAxisName(std::string_view name) {
  return std::find(std::begin(kAxisNames), std::end(kAxisNames), name) != std::end(kAxisNames);
}

// The whole rest of the name must parse as a number below the count: "joystick button 7" passes,
// while "joystick button 20" and "joystick button 7x" fail. "joystick button 07" fails too,
// because buttons are looked up by their exact text.
bool isPadButtonName(std::string_view name) {
  constexpr std::string_view prefix = "joystick button ";
  if (!name.starts_with(prefix)) return false;
  const std::string_view digits = name.substr(prefix.size());
  int n = -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() && n >= 0 &&
         n < kPadButtonCount && (digits.size() == 1 || digits.front() != '0');
}

float Input::getAxis(std::string_view name) const {
  if (!isAxisName(name)) {
    logWarningOnce("input.axis." + std::string(name),
                   "getAxis: no axis %s; the axes are Horizontal, Vertical, Horizontal2, Vertical2, Horizontal3, "
                   "Mouse X, Mouse Y and Mouse ScrollWheel",
                   eng::quoted(name).c_str());
    return 0.0f;
  }
  const auto it = state_.axes.find(name);
  // An axis the source has not reported reads as 0, and a reported 1.5 reads as 1.
  return it == state_.axes.end() ? 0.0f : std::clamp(it->second, -1.0f, 1.0f);
}

bool Input::getButton(std::string_view name) const {
  if (!isPadButtonName(name)) {
    logWarningOnce("input.button." + std::string(name),
                   "getButton: no pad button %s; pad buttons are \"joystick button 0\" to \"joystick button 19\"",
                   eng::quoted(name).c_str());
    return false;
  }
  return state_.buttons.contains(name);
}

bool Input::getButtonDown(std::string_view name) const {
  return getButton(name) && !previousButtons_.contains(name);
}

bool Input::getButtonUp(std::string_view name) const {
  // A bad name goes through getButton for its warning and its false; negating the lookup alone
  // would skip the warning.
  return isPadButtonName(name) ? !state_.buttons.contains(name) && previousButtons_.contains(name) : getButton(name);
}

bool Input::getKey(std::string_view name) const {
  if (name.empty()) {
    logWarningOnce("input.key.empty", "getKey: an empty key name is no key");
    return false;
  }
  return state_.keys.contains(name);
}

bool Input::getKeyDown(std::string_view name) const { return getKey(name) && !previousKeys_.contains(name); }

bool Input::getKeyUp(std::string_view name) const {
  return !name.empty() ? !state_.keys.contains(name) && previousKeys_.contains(name) : getKey(name);
}

// The index is a place in this frame's list, not a finger id, and a finger's index can shift once
// an earlier touch has been removed.
Touch Input::getTouch(int index) const {
  if (index < 0 || index >= touchCount()) {
    logWarningOnce("input.touch.index", "getTouch: index %d is outside the %d touches of this frame", index,
                   touchCount());
    return {};
  }
  return touches_[static_cast<size_t>(index)];
}

// A pointer that is down counts as button 0. Callers must have checked that the button is 0 to 2.
bool Input::mouseHeldNow(int button) const {
  return state_.mouseButtons[static_cast<size_t>(button)] || (button == 0 && !pointersDown_.empty());
}

bool Input::getMouseButton(int button) const {
  if (button < 0 || button > 2) {
    logWarningOnce("input.mouse." + std::to_string(button), "getMouseButton: no mouse button %d (0 to 2)", button);
    return false;
  }
  return mouseHeldNow(button);
}

bool Input::getMouseButtonDown(int button) const {
  return getMouseButton(button) && !previousMouse_[static_cast<size_t>(button)];
}

bool Input::getMouseButtonUp(int button) const {
  // Out of range, getMouseButton logs and answers false before the array is indexed.
  if (button < 0 || button > 2) return getMouseButton(button);
  return !mouseHeldNow(button) && previousMouse_[static_cast<size_t>(button)];
}

Quat Input::gyroAttitude() const { return gyroEnabled_ ? state_.gyroAttitude : kIdentity; }

void Input::setResolution(int width, int height, bool fullScreen) {
  if (width < 1 || height < 1) {
    logWarning("setResolution: %d x %d refused; the screen stays %d x %d", width, height, state_.screenWidth,
               state_.screenHeight);
    return;
  }
  state_.screenWidth = width;
  state_.screenHeight = height;
  fullScreen_ = fullScreen;
  shareScreenSize();
}

// Looks the render service up without creating it, and calls it only when the size differs.
void Input::shareScreenSize() {
  // Cameras convert with the render service's screen; it must be the one pointers come from.
  if (Render* render = world_.findService<Render>())
    if (render->screenWidth() != state_.screenWidth || render->screenHeight() != state_.screenHeight)
      render->setScreenSize(state_.screenWidth, state_.screenHeight);
}

void Input::applyPointerEvent(const InputEvent& event) {
  using Kind = InputEvent::Kind;
  if (event.kind != Kind::PointerDown && event.kind != Kind::PointerMove && event.kind != Kind::PointerUp) return;
  mousePosition_ = event.position;
  if (event.kind == Kind::PointerDown)
    pointersDown_.insert(event.pointerId);
  else if (event.kind == Kind::PointerUp)
    pointersDown_.erase(event.pointerId);
  // Pointers with a negative id move the mouse and hold button 0 but never become touches.
  if (event.pointerId < 0) return;

  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == event.pointerId; });
  if (event.kind == Kind::PointerDown) {
    if (it != touches_.end() && it->phase != TouchPhase::Ended) {
      logWarningOnce("input.touch.twice", "touch %d went down while already down; taken as a move", event.pointerId);
    } else {
      // A finger lifted and put down again within one poll replaces its ended entry, so an id
      // appears once in the list.
      if (it != touches_.end()) touches_.erase(it);
      touches_.push_back({event.pointerId, event.position, Vec2(0.0f), TouchPhase::Began});
      return;
    }
  }
  if (it == touches_.end()) return;  // a move or lift of a finger that never went down
  // Movement adds up over the frame's events: x going from 10 to 14 to 13 gives a delta of 3. A
  // touch that began this frame stays Began while it moves, so the game doesn't miss its start.
  it->deltaPosition += event.position - it->position;
  it->position = event.position;
  if (event.kind == Kind::PointerUp)
    it->phase = TouchPhase::Ended;
  else if (it->phase != TouchPhase::Began)
    it->phase = TouchPhase::Moved;
}

void Input::poll() {
  // An ended touch stays listed for the frame in which it was lifted and goes here, at the next
  // poll.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0.0f);
  }
  // This must come before the source writes the new state, or current and previous would match and
  // no edge would be seen. The mouse copy includes touches, so a finger landing while button 0 is
  // held is no new press.
  previousButtons_ = state_.buttons;
  previousKeys_ = state_.keys;
  for (int b = 0; b < 3; ++b) previousMouse_[static_cast<size_t>(b)] = mouseHeldNow(b);

  events_.clear();
  if (source_) source_->poll(world_, state_, events_);
  // The source may have changed the screen size, so it is shared before listeners handle this
  // frame's positions.
  shareScreenSize();
  // Listeners run game code, which may change the source mid-loop: deliver from a local list.
  const std::vector<InputEvent> events = std::move(events_);
  events_.clear();
  for (const InputEvent& e : events) {
    if (e.kind == InputEvent::Kind::Native) {
      // Native messages go straight to the named object and touch neither pointer state nor the
      // dispatcher.
      world_.sendMessage(e.path, e.message, e.text);
      continue;
    }
    // State is updated before the dispatcher runs, so a listener that queries input sees this
    // event applied, but not the later ones in the list.
    applyPointerEvent(e);
    if (dispatcher_) {
      dispatcher_(e);
    } else if (e.kind == InputEvent::Kind::Click || e.kind == InputEvent::Kind::Type) {
      logWarningOnce("input.noui", "input: no interface to deliver the action on '%s' to", e.path.c_str());
    }
  }
}

}  // namespace eng
