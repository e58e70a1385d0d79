/*
 * Narrows the pointer events of a UI element to one side of the screen and raises them again as
 * press and drag events, with a pinch measurement to be called separately. onStart ties the
 * handlers to the element's EventTrigger, and until then a region hears nothing. Down, up, begin
 * and drag first ask whether the side's touch point is on its side; the end of a drag does not
 * ask. Between events a region keeps its press and drag flags, the last world point and the latest
 * data of each dragging pointer.
 */
#include "game/interface/touch_regions.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/ui/ui_widgets.h"

namespace game {

// On a screen 1920 wide the line is at 768; a touch at exactly 768 passes RightRegion but neither
// Left nor RightStick.
float splitLine(const eng::Input& input) { return 0.4f * static_cast<float>(input.screenWidth()); }

bool onScreenSide(ScreenSide side, float x, float split) {
  switch (side) {
    case ScreenSide::Left: return x < split;
    case ScreenSide::RightRegion: return x >= split;
    case ScreenSide::RightStick: return x > split;
  }
  return false;
}

// The loop has no break, which is what lets touch 1 replace touch 0. With touches at x 300 and
// 1200 and the line at 768, Left reads 300 and the right sides 1200. When neither lies on the
// side, the pointer position stays and sideTouchOk judges that.
eng::Vec2 sidePoint(const eng::Input& input, ScreenSide side) {
  eng::Vec2 point = input.mousePosition();
  if (input.touchCount() >= 2) {
    const float split = splitLine(input);
    for (int k = 0; k < 2; ++k) {
      const eng::Vec2 p = input.getTouch(k).position;
      if (onScreenSide(side, p.x, split)) point = p;
    }
  }
  return point;
}

bool sideTouchOk(const eng::Input& input, ScreenSide side) {
  return onScreenSide(side, sidePoint(input, side).x, splitLine(input));
}

namespace {

template <class... Args>
void addEmptyHandler(eng::UiEvent<Args...>& event) {
  event.addListener([](Args...) {});
}

}  // namespace

TouchRegion::TouchRegion(ScreenSide side) : side_(side) {
  addEmptyHandler(onPress);
  addEmptyHandler(onBeginPress);
  addEmptyHandler(onEndPress);
  addEmptyHandler(onDrag);
  addEmptyHandler(onDragIn3D);
  addEmptyHandler(onBeginDrag);
  addEmptyHandler(onEndDrag);
  addEmptyHandler(onPinch);
  addEmptyHandler(onBeginPinch);
  addEmptyHandler(onEndPinch);
}

void TouchRegion::onStart() {
  eng::SceneObject& o = object();
  eng::EventTrigger* trigger = o.getComponent<eng::EventTrigger>();
  if (!trigger) {
    eng::logWarningOnce("TouchRegion.noTrigger." + o.path(), "%s: a touch region without an EventTrigger takes no touches",
                        o.path().c_str());
    return;
  }
  // The trigger keeps the callbacks, so they hold a Ref and look the region up on each event; once
  // it has gone they do nothing.
  const eng::Ref<TouchRegion> self(this);
  using Kind = eng::PointerEventKind;
  auto hook = [&](Kind kind, void (TouchRegion::*handler)(const eng::PointerEventData&)) {
    trigger->add(kind, [self, handler](const eng::PointerEventData& e) {
      if (TouchRegion* r = self.get()) (r->*handler)(e);
    });
  };
  hook(Kind::Down, &TouchRegion::OnPointerDown);
  hook(Kind::Up, &TouchRegion::OnPointerUp);
  hook(Kind::BeginDrag, &TouchRegion::OnBeginDrag);
  hook(Kind::EndDrag, &TouchRegion::OnEndDrag);
  hook(Kind::Drag, &TouchRegion::OnDrag);
}

bool TouchRegion::isTouchOk() const { return sideTouchOk(world().service<eng::Input>(), side_); }

eng::Vec3 TouchRegion::GetTapWorldPoint() const {
  eng::World& w = world();
  const eng::Vec2 screen = sidePoint(w.service<eng::Input>(), side_);
  const auto* rect = object().getComponent<eng::RectTransform>();
  const eng::Vec2 local = rect ? rect->screenToLocal(screen) : screen;
  const eng::Render* render = w.findService<eng::Render>();
  const eng::Camera* camera = render ? render->mainCamera() : nullptr;
  if (!camera) return eng::Vec3(local, 0.0f);
  // A main camera at z -10 gives a depth of 10.
  return camera->screenToWorldPoint(eng::Vec3(local, -camera->object().position().z));
}

void TouchRegion::OnPointerDown(const eng::PointerEventData&) {
  if (!isTouchOk()) return;
  _isPressing = true;
  onBeginPress.invoke();
  onPress.invoke(true);
}

void TouchRegion::OnPointerUp(const eng::PointerEventData&) {
  if (!isTouchOk()) return;
  _isPressing = false;
  onEndPress.invoke();
  onPress.invoke(false);
  if (_isPinching && _draggingDataDict.size() <= 1) {
    _isPinching = false;
    onEndPinch.invoke();
  }
}

void TouchRegion::OnBeginDrag(const eng::PointerEventData& e) {
  if (!isTouchOk()) return;
  // Only the first finger sets the starting point; a second one joining a running drag leaves it,
  // so the next world step does not jump.
  if (!_isDragging) _beforeTapWorldPoint = GetTapWorldPoint();
  _isDragging = true;
  onBeginDrag.invoke();
  _draggingDataDict[e.pointerId] = e;
}

void TouchRegion::OnDrag(const eng::PointerEventData& e) {
  if (!isTouchOk()) return;
  if (!_isDragging) {
    // The drag's begin was refused (it started on the other side): this step only begins it.
    OnBeginDrag(e);
    return;
  }
  _draggingDataDict[e.pointerId] = e;
  onDrag.invoke(e.delta);
  OnDragInWorldPoint();
}

// One flag serves all pointers: when one of two fingers lifts, the other's next OnDrag finds it
// false and begins a new drag with a new starting point. Erasing an id that was not recorded does
// nothing.
void TouchRegion::OnEndDrag(const eng::PointerEventData& e) {
  // No side test: a finger that slid over the split line and lifted there still ends its drag.
  _isDragging = false;
  onEndDrag.invoke();
  _draggingDataDict.erase(e.pointerId);
}

void TouchRegion::OnDragInWorldPoint() {
  const eng::Vec3 p = GetTapWorldPoint();
  onDragIn3D.invoke(p - _beforeTapWorldPoint);
  _beforeTapWorldPoint = p;
}

// The first call only records the distance and raises onBeginPinch; later calls report the change,
// so 100 then 130 gives 30. Needs two dragging pointers, as a missing one counts as the point (0,
// 0).
void TouchRegion::OnPinch() {
  eng::Vec2 points[2] = {eng::Vec2(0.0f), eng::Vec2(0.0f)};
  int k = 0;
  for (const auto& [id, data] : _draggingDataDict) {
    if (k == 2) break;
    points[k++] = data.position;
  }
  const float d = glm::length(points[0] - points[1]);
  if (_isPinching) {
    onPinch.invoke(d - _beforeDistanceOfPinch);
    _beforeDistanceOfPinch = d;
  } else {
    _isPinching = true;
    _beforeDistanceOfPinch = d;
    onBeginPinch.invoke();
  }
}

void registerTouchRegions() {
  // The readers are empty because the side is fixed by each class's constructor and nothing is
  // taken from the scene's fields.
  eng::registerComponent<TouchEventHandler>("TouchEventHandler", [](TouchEventHandler&, const eng::FieldReader&) {});
  eng::registerComponent<TouchEventHandlerR>("TouchEventHandlerR", [](TouchEventHandlerR&, const eng::FieldReader&) {});
}

}  // namespace game
