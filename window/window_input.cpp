/*
 * Drains SDL's event queue on every poll() and turns it into the engine's held keys, buttons and
 * axes and a list of pointer events. take() handles one event: keys and buttons go straight into
 * the state, while mouse motion, the wheel, sticks and triggers gather in members. writeAxes()
 * combines those once the queue is empty, so it sees the whole frame's motion. Keyboard stick keys
 * are stored apart from the pad's axes, so letting go of a key leaves the stick's value intact.
 * The window's size, the mouse-touch switch and the quit flag live in the object shared with the
 * window.
 */
#include "window/window_input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/ui/ui_types.h"

namespace win {
namespace {

constexpr float kMouseAxisPerPixel = 0.1f;
constexpr float kWheelPerNotch = 0.1f;

// The keyboard stand-ins of the pad's buttons.
struct PadKey {
  // The button names must match those of padButtonName(), because keys and real pads write into
  // the same set.
  SDL_Keycode key;
  const char* button;
};
constexpr PadKey kPadButtonKeys[] = {
    {SDLK_SPACE, "joystick button 0"}, {SDLK_e, "joystick button 1"}, {SDLK_q, "joystick button 2"},
    {SDLK_r, "joystick button 3"},     {SDLK_z, "joystick button 4"}, {SDLK_c, "joystick button 5"},
    {SDLK_RETURN, "joystick button 7"},
};

// Keys of the two sticks, by slot of padKeys_: left -x +x -y +y, then right.
int stickSlot(SDL_Keycode k) {
  // Slots come in pairs, the negative direction even and the positive one odd; writeAxes() names
  // them in that order.
  switch (k) {
    case SDLK_a: case SDLK_LEFT: return 0;
    case SDLK_d: case SDLK_RIGHT: return 1;
    case SDLK_s: case SDLK_DOWN: return 2;
    case SDLK_w: case SDLK_UP: return 3;
    case SDLK_j: return 4;
    case SDLK_l: return 5;
    case SDLK_k: return 6;
    case SDLK_i: return 7;
    default: return -1;
  }
}

const char* padButtonName(int sdlButton) {
  switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: return "joystick button 0";
    case SDL_CONTROLLER_BUTTON_B: return "joystick button 1";
    case SDL_CONTROLLER_BUTTON_X: return "joystick button 2";
    case SDL_CONTROLLER_BUTTON_Y: return "joystick button 3";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "joystick button 4";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "joystick button 5";
    case SDL_CONTROLLER_BUTTON_BACK: return "joystick button 6";
    case SDL_CONTROLLER_BUTTON_START: return "joystick button 7";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "joystick button 8";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "joystick button 9";
    // Buttons without a name here, such as the directional pad's, are ignored by take().
    default: return nullptr;
  }
}

// Letters and digits in lower case, the rest as SDL names them, without spaces.
std::string keyName(SDL_Keycode k) {
  std::string name;
  // "Left Shift" becomes "LeftShift". SDL gives an empty string for a key it has no name for, and
  // take() skips empty names.
  for (const char* p = SDL_GetKeyName(k); *p; ++p) {
    if (*p == ' ') continue;
    name += *p;
  }
  // SDL names letter keys in upper case, so "A" becomes "a". The cast is needed because tolower is
  // undefined for negative values.
  if (name.size() == 1) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return name;
}

// The second name a key is also held under: letters in upper case and the arrows as "UpArrow",
// the names the small test and demonstration scenes read. Empty: none.
std::string keyAlias(SDL_Keycode k, const std::string& name) {
  switch (k) {
    case SDLK_UP: return "UpArrow";
    case SDLK_DOWN: return "DownArrow";
    case SDLK_LEFT: return "LeftArrow";
    case SDLK_RIGHT: return "RightArrow";
    default: break;
  }
  // Relies on keyName() having lowered the letter already. Digits, punctuation and longer names
  // get no alias.
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
  return {};
}

// The range is uneven: -32768 / 32767 falls just below -1, which the clamp corrects.
float stickValue(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }

// Writes a held axis; the name is copied into the map only the first time.
void setAxis(eng::InputDeviceState& state, std::string_view name, float value) {
  if (auto it = state.axes.find(name); it != state.axes.end()) it->second = value;
  else state.axes.emplace(std::string(name), value);
}

}  // namespace

WindowInput::WindowInput(std::shared_ptr<WindowInputShared> shared) : shared_(std::move(shared)) {
  // Opens the pads already plugged in at the start; later ones arrive as device events in take().
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i))
      if (SDL_GameController* pad = SDL_GameControllerOpen(i)) pads_.push_back(pad);
}

WindowInput::~WindowInput() {
  for (void* pad : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
}

// Real fingers are numbered from 1, so touch 0 cannot clash with one.
int WindowInput::mousePointerId() const { return shared_->mouseTouch ? 0 : eng::kMousePointerId; }

// Uses the height at the time of the event, so a resize earlier in the queue already counts. At
// height 720 SDL's y of 100 becomes 620.
void WindowInput::pointer(eng::InputEvent::Kind kind, int id, float x, float y, std::vector<eng::InputEvent>& events) {
  eng::InputEvent e;
  e.kind = kind;
  e.pointerId = id;
  // SDL counts from the top; the engine's screen from the bottom.
  e.position = eng::Vec2(x, static_cast<float>(shared_->height) - y);
  events.push_back(std::move(e));
}

void WindowInput::poll(eng::World& world, eng::InputDeviceState& state, std::vector<eng::InputEvent>& events) {
  (void)world;
  // Motion and wheel belong to one poll and start again from zero. Sticks and held keys keep their
  // values, since SDL reports them when they change.
  mouseDx_ = mouseDy_ = wheel_ = 0.0f;
  hoverMoved_ = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) take(e, state, events);
  // However many hover motions the queue held, one move event goes out, at the last position.
  if (hoverMoved_) pointer(eng::InputEvent::Kind::PointerMove, eng::kMousePointerId, hoverX_, hoverY_, events);
  // Written on every poll, so the starting size reaches the state without a resize event.
  state.screenWidth = shared_->width;
  state.screenHeight = shared_->height;
  writeAxes(state);
}

void WindowInput::writeAxes(eng::InputDeviceState& state) {
  // Gives -1, 0 or 1; opposite keys held together cancel out.
  auto keyAxis = [this](int minus, int plus) {
    return (padKeys_[static_cast<size_t>(plus)] ? 1.0f : 0.0f) - (padKeys_[static_cast<size_t>(minus)] ? 1.0f : 0.0f);
  };
  // Key and stick add up before the clamp: a stick at 0.6 with the right key held makes 1.6, which
  // becomes 1.
  setAxis(state, "Horizontal", std::clamp(padAxes_[0] + keyAxis(0, 1), -1.0f, 1.0f));
  setAxis(state, "Vertical", std::clamp(padAxes_[1] + keyAxis(2, 3), -1.0f, 1.0f));
  setAxis(state, "Horizontal2", std::clamp(padAxes_[2] + keyAxis(4, 5), -1.0f, 1.0f));
  setAxis(state, "Vertical2", std::clamp(padAxes_[3] + keyAxis(6, 7), -1.0f, 1.0f));
  setAxis(state, "Horizontal3", padAxes_[4]);
  // At 0.1 per pixel, ten pixels in one poll reach the limit, and faster motion reads the same.
  setAxis(state, "Mouse X", std::clamp(mouseDx_ * kMouseAxisPerPixel, -1.0f, 1.0f));
  setAxis(state, "Mouse Y", std::clamp(mouseDy_ * kMouseAxisPerPixel, -1.0f, 1.0f));
  setAxis(state, "Mouse ScrollWheel", std::clamp(wheel_ * kWheelPerNotch, -1.0f, 1.0f));
}

void WindowInput::take(const SDL_Event& e, eng::InputDeviceState& state, std::vector<eng::InputEvent>& events) {
  using Kind = eng::InputEvent::Kind;
  switch (e.type) {
    case SDL_QUIT:
      shared_->quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        // At least 1, so that a division by the window's size cannot be one by zero.
        shared_->width = std::max(1, e.window.data1);
        shared_->height = std::max(1, e.window.data2);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      // A held key sends repeated down events. Without this check holding F2 would keep flipping
      // the mouse-touch switch.
      if (e.key.repeat) break;
      const SDL_Keycode k = e.key.keysym.sym;
      if (down && k == SDLK_F2) shared_->mouseTouch = !shared_->mouseTouch;
      const std::string name = keyName(k);
      // The key is held and released under both names together, so neither can stay behind after
      // the key goes up.
      for (const std::string& n : {name, keyAlias(k, name)}) {
        if (n.empty()) continue;
        if (down) state.keys.insert(n);
        else state.keys.erase(n);
      }
      if (const int slot = stickSlot(k); slot >= 0) padKeys_[static_cast<size_t>(slot)] = down;
      for (const PadKey& pk : kPadButtonKeys)
        if (pk.key == k) {
          if (down) state.buttons.insert(pk.button);
          else state.buttons.erase(pk.button);
        }
      break;
    }
    case SDL_MOUSEMOTION:
      // SDL also makes mouse events out of touches. Those are dropped here and for the buttons
      // below, as the finger events already report them.
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      mouseDx_ += static_cast<float>(e.motion.xrel);
      // SDL's y grows downwards, so moving the mouse up by 5 pixels (yrel -5) adds 5.
      mouseDy_ -= static_cast<float>(e.motion.yrel);
      // During a press every motion is passed on at once, which keeps the path of a drag and its
      // order against the press and release. With the mouse-touch switch on and nothing held no
      // move is sent, as with a finger off the screen.
      if (mouseTouchHeld_ != -2) {
        pointer(Kind::PointerMove, mouseTouchHeld_, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), events);
      } else if (!shared_->mouseTouch) {
        // Without a button held only where the pointer ended up matters.
        hoverMoved_ = true;
        hoverX_ = static_cast<float>(e.motion.x);
        hoverY_ = static_cast<float>(e.motion.y);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // The state's order is left, right, middle, unlike SDL's own numbering, which has the middle
      // button second.
      const int slot = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (slot < 0) break;
      state.mouseButtons[static_cast<size_t>(slot)] = down;
      // The right and middle buttons are held state and cause no pointer events.
      if (slot != 0) break;
      const float x = static_cast<float>(e.button.x), y = static_cast<float>(e.button.y);
      if (down && mouseTouchHeld_ == -2) {
        // The id is fixed for the whole press. If F2 flips the switch during a drag, the moves and
        // the release still carry the id that went down.
        mouseTouchHeld_ = mousePointerId();
        pointer(Kind::PointerDown, mouseTouchHeld_, x, y, events);
      } else if (!down && mouseTouchHeld_ != -2) {
        pointer(Kind::PointerUp, mouseTouchHeld_, x, y, events);
        mouseTouchHeld_ = -2;
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      wheel_ += static_cast<float>(e.wheel.y);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window: 0.5 at a width of 1280 is 640.
      const float x = e.tfinger.x * static_cast<float>(shared_->width);
      const float y = e.tfinger.y * static_cast<float>(shared_->height);
      const auto key = static_cast<long long>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        // Finds the lowest touch id not in use, so a lifted finger's id is given out again. The
        // map is ordered by SDL's finger id, not by touch id, so the search restarts after a hit:
        // with 2 and 1 stored in that order, the first pass moves from 1 to 2, the second from 2
        // to 3, and the third finds 3 free.
        int id = 1;
        for (bool taken = true; taken; ) {
          taken = false;
          for (const auto& [finger, used] : fingers_)
            if (used == id) {
              taken = true;
              ++id;
            }
        }
        fingers_[key] = id;
        pointer(Kind::PointerDown, id, x, y, events);
        break;
      }
      const auto it = fingers_.find(key);
      // A motion or release of a finger whose press was not seen is dropped.
      if (it == fingers_.end()) break;
      pointer(e.type == SDL_FINGERUP ? Kind::PointerUp : Kind::PointerMove, it->second, x, y, events);
      // Erased after the release event is made, because that event reads the touch id from this
      // entry.
      if (e.type == SDL_FINGERUP) fingers_.erase(it);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device `which` is an index into the connected devices; for a removed one it
      // is the instance id, hence the different lookup below. Opening a pad that is already open
      // returns the same handle, and the search keeps it from being listed twice.
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
        if (std::find(pads_.begin(), pads_.end(), pad) == pads_.end()) pads_.push_back(pad);
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which)) {
        SDL_GameControllerClose(pad);
        // Compares the pointer's value alone; the closed handle is not used again, and the
        // destructor will not close it a second time.
        std::erase(pads_, static_cast<void*>(pad));
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const char* name = padButtonName(e.cbutton.button)) {
        if (e.type == SDL_CONTROLLERBUTTONDOWN) state.buttons.insert(name);
        else state.buttons.erase(name);
      }
      break;
    case SDL_CONTROLLERAXISMOTION: {
      const float v = stickValue(e.caxis.value);
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: padAxes_[0] = v; break;
        // SDL reports a stick pushed up as negative, the engine's axes as positive.
        case SDL_CONTROLLER_AXIS_LEFTY: padAxes_[1] = -v; break;
        case SDL_CONTROLLER_AXIS_RIGHTX: padAxes_[2] = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: padAxes_[3] = -v; break;
        default: break;
      }
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) triggerRight_ = v;
        else triggerLeft_ = v;
        // An event carries one trigger, so both values are remembered and the shared axis is
        // worked out anew: right 1 with left 0.25 gives 0.75, and both fully pressed give 0.
        padAxes_[4] = triggerRight_ - triggerLeft_;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace win
