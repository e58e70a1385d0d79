#pragma once
// The interface of a world (world.service<Ui>()): widgets (ui_widgets.h), pointer events and a
// headless driver. Pointer events of the frame come from the input (input.h) in the Input
// stage, after the source is polled, in the order they happened:
//   press    the topmost raycast target under the point is hit; the press goes to the nearest
//            object upwards that takes presses (or, failing that, clicks): the press target.
//   move     once the pointer is kDragThresholdPixels from its press point, a drag begins on
//            the nearest object upwards of the first hit that takes drags; a drag target other
//            than the press target ends the press (it gets its release now, and no click).
//            Every further move is a drag step.
//   release  the press target gets the release wherever the pointer is, then the click if the
//            nearest click taker above the point of release is the press target; then the drag
//            target gets the end of the drag.
// Clicks are one-frame flags on buttons (Button::clickedThisFrame), cleared at the end of the
// frame.
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"

namespace eng {

// The platform's distance before a press becomes a drag.
inline constexpr float kDragThresholdPixels = 10.0f;

namespace detail {
// Where a UI object sits: its rectangle (size, pivot) in its own units and the map from those
// units, measured from the pivot, to screen pixels (screen = origin + scale * local).
struct UiFrame {
  Vec2 size{0.0f};
  Vec2 pivot{0.5f};
  Vec2 origin{0.0f};
  Vec2 scale{1.0f};
};
// Null when the object is not under a root canvas.
std::optional<UiFrame> uiFrameOf(const SceneObject& object);
ScreenRect screenRectOf(const UiFrame& f);
}  // namespace detail

class Ui final : public Service {
 public:
  explicit Ui(World& world);
  ~Ui() override;

  // Headless driver. click: a press and a release on the object at `path` (World::find syntax,
  // found active or not), delivered to it and its parents as a real pointer over it would be,
  // whatever covers it; answers whether a click was taken. An object not active in the
  // hierarchy, a non-interactable button or an object with no click taker is logged and
  // answers false.
  bool click(std::string_view path);
  // A pointer (-1 the mouse, 0 and up a touch) at screen pixels: moves the input's pointer
  // state, then dispatches, at once.
  void press(int pointerId, Vec2 screen);
  void drag(int pointerId, Vec2 screen);
  void release(int pointerId, Vec2 screen);
  // Types `text` into the input field at `path` and ends the edit (see InputField::type).
  bool type(std::string_view path, std::string_view text);

  // The topmost raycast target under a screen point, or null.
  SceneObject* raycast(Vec2 screen);
  // Stacks the rows of every active scroll list.
  void layout();

  // For a drawer: the root and nested canvases in order of creation (entries read null once
  // destroyed), and whether some pointer holds its press on `object` now (a button's pressed look).
  const std::vector<Ref<Canvas>>& canvases() const { return canvases_; }
  bool isPressed(const SceneObject& object) const;

  // One event of the frame (the input's dispatcher).
  void dispatch(const InputEvent& event);

  // Used by the widgets.
  void addCanvas(Canvas& c);
  void removeCanvas(Canvas& c);
  void addScrollRect(ScrollRect& s);
  void removeScrollRect(ScrollRect& s);
  void noteClicked(Button& b);

 private:
  struct PointerState {
    Ref<SceneObject> press;
    Ref<SceneObject> drag;
    Vec2 pressPosition{0.0f};
    Vec2 lastPosition{0.0f};
    bool dragging = false;
    bool eligibleForClick = false;
  };
  void pointerDown(int id, Vec2 pos, SceneObject* hit);
  void pointerMove(int id, Vec2 pos);
  // Answers whether a click was delivered.
  bool pointerUp(int id, Vec2 pos, SceneObject* hit);
  void endOfFrame();

  World& world_;
  Input& input_;
  std::vector<Ref<Canvas>> canvases_;  // in order of creation
  std::vector<Ref<ScrollRect>> scrollRects_;
  std::vector<Ref<Button>> clicked_;
  std::map<int, PointerState> pointers_;
};

// Makes "Canvas", "CanvasGroup", "RectTransform", "Image", "Text", "Button", "InputField",
// "ScrollRect" and "EventTrigger" known to scene files. Fields are named as the accessors;
// vectors of two are [x, y], colors [r, g, b, a]:
//   Canvas        renderMode ("ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"),
//                 sortingOrder, scaleFactor
//   CanvasGroup   alpha
//   RectTransform anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition (wins over the
//                 object's position when given; without it the position places the pivot,
//                 measured from the parent's pivot)
//   Image         sprite, color, raycastTarget, fillAmount
//   Text          text, color, raycastTarget, fontSize, alignment ("UpperLeft" ... "LowerRight")
//   Button        interactable, color
//   InputField    text, characterLimit, interactable
//   ScrollRect    content (object path), spacing
//   EventTrigger  no fields (game code adds the callbacks)
void registerUiComponents();

}  // namespace eng
