/*
 * Runs an on-screen stick that appears where a finger lands and turns the finger's offset into a
 * direction. A touch region's press, drag and release events drive it: a press moves the stick
 * under the finger, a drag moves the knob within the radius, and a release centres and hides it.
 * Hiding means a zero scale, so the object itself stays active. Knob moves during play go through
 * _stickPosition, which keeps the readable _position in step with the picture. Registration binds
 * each stick type to the region type of its own side.
 */
#include "game/interface/joystick.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_widgets.h"

namespace game {

// With a radius of 100, a knob at (50, 0) gives a _position of (0.5, 0). The value is updated even
// when there is no knob to draw.
void FloatingStick::_stickPosition(eng::Vec3 v) {
  if (eng::SceneObject* knob = _stick.get()) knob->setLocalPosition(v);
  _position = eng::Vec2(v.x, v.y) / _radius;
}

// Looks the knob up among the direct children by name and caches it, so the search runs again only
// while the handle is empty.
bool FloatingStick::IsInitialized() {
  if (!_stick)
    for (eng::SceneObject* child : object().children())
      if (child->name() == STICK_NAME) {
        _stick = child;
        break;
      }
  return static_cast<bool>(_stick);
}

void FloatingStick::InitIfNeeded() {
  if (IsInitialized()) return;
  eng::SceneObject& knob = world().createObject(STICK_NAME, &object());
  knob.setLocalRotation(eng::kIdentity);
  knob.setLocalPosition(eng::Vec3(0.0f));
  knob.addComponent<eng::RectTransform>();
  knob.addComponent<eng::Image>();
  _stick = &knob;
}

bool FloatingStick::isTouchOk() const { return sideTouchOk(world().service<eng::Input>(), side_); }

// The result is in the local space of the stick's own rect, so it changes when the stick moves,
// even if the finger does not.
eng::Vec3 FloatingStick::GetTouchPointInWorld() const {
  const eng::Vec2 screen = sidePoint(world().service<eng::Input>(), side_);
  const auto* rect = object().getComponent<eng::RectTransform>();
  if (!rect) {
    eng::logWarningOnce("FloatingStick.noRect." + object().path(), "%s: a stick without a RectTransform stays centred",
                        object().path().c_str());
    return eng::Vec3(0.0f);
  }
  return eng::Vec3(rect->screenToLocal(screen), 0.0f);
}

bool FloatingStick::shown() const { return object().localScale() != eng::Vec3(0.0f); }

void FloatingStick::onStart() {
  InitIfNeeded();
  // Touches pass through the knob to the region under it.
  if (eng::SceneObject* knob = _stick.get())
    if (auto* image = knob->getComponent<eng::Image>()) image->setRaycastTarget(false);
  if (eng::SceneObject* cursor = _cursor.get()) cursor->setLocalScale(eng::Vec3(0.0f));
  TouchRegion* region = touchEventHandler.get();
  if (!region) {
    eng::logWarningOnce("FloatingStick.noRegion." + object().path(), "%s: no touch region; the stick never shows",
                        object().path().c_str());
    return;
  }
  // Handles let a callback that outlives the stick fall through without touching it.
  const eng::Ref<FloatingStick> self(this);
  beginPressId_ = region->onBeginPress.addListener([self] {
    if (FloatingStick* s = self.get()) s->OnBeginPress();
  });
  endPressId_ = region->onEndPress.addListener([self] {
    if (FloatingStick* s = self.get()) s->OnEndPress();
  });
  endDragId_ = region->onEndDrag.addListener([self] {
    if (FloatingStick* s = self.get()) s->OnEndDrag();
  });
  dragId_ = region->onDrag.addListener([self](eng::Vec2 delta) {
    if (FloatingStick* s = self.get()) s->OnDrag(delta);
  });
  // Remembers the region that holds the listeners, so onDestroy removes the ids from that one even
  // if touchEventHandler has since been changed.
  subscribed_ = region;
}

void FloatingStick::onDestroy() {
  if (TouchRegion* region = subscribed_.get()) {
    region->onBeginPress.removeListener(beginPressId_);
    region->onEndPress.removeListener(endPressId_);
    region->onEndDrag.removeListener(endDragId_);
    region->onDrag.removeListener(dragId_);
  }
  subscribed_.reset();
}

void FloatingStick::OnBeginPress() {
  if (!isTouchOk()) return;
  eng::SceneObject& o = object();
  // Undoes the zero scale that hide() left, which also makes shown() true.
  o.setLocalScale(eng::Vec3(1.0f));
  o.setLocalPosition(eng::Vec3(0.0f));
  // Measured after the reset, so the stick's centre lands under the finger.
  o.setLocalPosition(GetTouchPointInWorld());
  if (eng::SceneObject* cursor = _cursor.get()) {
    cursor->setLocalScale(eng::Vec3(0.5f));
    cursor->setLocalPosition(eng::Vec3(0.0f));
    // Measured again because the stick has just moved, so the earlier point no longer applies.
    cursor->setLocalPosition(GetTouchPointInWorld());
  }
  _stickPosition(eng::Vec3(0.0f));
}

// The delta is ignored and the finger's current point is read each time, so no error builds up
// over a long drag.
void FloatingStick::OnDrag(eng::Vec2) {
  if (!isTouchOk()) return;
  const eng::Vec3 p = GetTouchPointInWorld();
  _stickPosition(p);
  if (eng::SceneObject* cursor = _cursor.get()) cursor->setLocalPosition(p);
  const float reach = glm::length(p);
  // Pulls the knob back to the rim in the same direction: with a radius of 100, a finger at (300,
  // 400) is 500 away and gives (60, 80), a _position of (0.6, 0.8). The cursor keeps the unclamped
  // point.
  if (reach > _radius) _stickPosition(p / reach * _radius);
}

// Does not ask isTouchOk, so a release hides the stick whatever the touch state. It writes fixed
// values, so running for both the drag end and the press end does no harm.
void FloatingStick::hide() {
  _stickPosition(eng::Vec3(0.0f));
  if (eng::SceneObject* cursor = _cursor.get()) cursor->setLocalScale(eng::Vec3(0.0f));
  object().setLocalScale(eng::Vec3(0.0f));
}

void FloatingStick::OnEndDrag() { hide(); }
void FloatingStick::OnEndPress() { hide(); }

namespace {

template <class Stick, class Region>
void registerStick(const char* typeName) {
  eng::registerComponent<Stick>(typeName, [typeName](Stick& s, const eng::FieldReader& f) {
    s._radius = f.number("_radius", 100.0f);
    // _stickPosition divides by the radius; the negated test also rejects NaN.
    if (!(s._radius > 0.0f)) f.fail("_radius", "must be above 0");
    s._cursor = f.optionalObject("_cursor");
    // The region is resolved in a later callback, by which time the stick may be gone, hence the
    // handle.
    const eng::Ref<Stick> self(&s);
    f.objectLater("touchEventHandler", [self, typeName](eng::SceneObject& o) {
      Stick* stick = self.get();
      if (!stick) return;
      Region* region = o.getComponent<Region>();
      if (!region)
        eng::logError("%s %s: touchEventHandler %s carries no region of its side", typeName,
                      stick->object().path().c_str(), o.path().c_str());
      // Without a matching region this stores null, and onStart then subscribes to nothing.
      stick->touchEventHandler = region;
    });
  });
}

}  // namespace

void registerJoysticks() {
  registerStick<Joystick, TouchEventHandler>("Joystick");
  registerStick<JoystickR, TouchEventHandlerR>("JoystickR");
}

}  // namespace game
