#pragma once
// The widgets of the interface, as components of scene objects under a Canvas.
//
// Layout. A root canvas (a Canvas with no canvas above it) covers the screen: its size in
// canvas units is the screen size divided by its scale factor, its pivot is the centre. Every
// object under it with a RectTransform is a rectangle placed in its parent's rectangle:
//   anchor box  = the parent's rectangle between anchorMin and anchorMax (0..1 each way)
//   size        = the anchor box's size + sizeDelta
//   pivot point = the object's local position (x, y), measured from the parent's pivot, like
//                 every transform; anchoredPosition is the same point measured from the anchor
//                 box's pivot-weighted point, and follows the layout when the parent resizes
//   local scale (x, y) scales the rectangle and everything under it about the pivot.
// An object under a canvas without a RectTransform takes its parent's rectangle. Rotation is
// not used. Screen pixels have their origin at the bottom-left, y up.
//
// A camera canvas is laid out like an overlay (it covers the screen); a world-space canvas is
// laid out the same way but takes no pointer hits (clicks by path still reach it).
//
// Hit testing (Ui::raycast): enabled Images and Texts with raycastTarget on objects active in
// the hierarchy, under an enabled root canvas that is not in world space. Alpha never matters
// (an invisible image still takes hits). The topmost is the one of the highest sorting order
// (of its nearest canvas), then of the root canvas made later, then the later in depth-first
// order (a later sibling is on top of an earlier one and of its children).
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/ui_types.h"

namespace eng {

class SceneObject;

// A component that reacts to pointer events itself (mixed into a Behaviour, which must be
// active and enabled to be told). An event goes to the nearest object, from the one hit
// upwards, that has a component handling its kind: see Ui for the rules of press and click.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  // Bits of pointerBit(kind) for the kinds this component takes.
  virtual uint32_t handledPointerEvents() const = 0;
  virtual void onPointerDown(const PointerEventData& e) { (void)e; }
  virtual void onPointerUp(const PointerEventData& e) { (void)e; }
  virtual void onPointerClick(const PointerEventData& e) { (void)e; }
  virtual void onBeginDrag(const PointerEventData& e) { (void)e; }
  virtual void onDrag(const PointerEventData& e) { (void)e; }
  virtual void onEndDrag(const PointerEventData& e) { (void)e; }
};

class RectTransform final : public Component {
 public:
  RectTransform();

  // Changing anchors, pivot or size keeps the anchored position, so the rectangle moves.
  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  // Anchors are clamped to 0..1; a min above its max is swapped.
  void setAnchors(Vec2 min, Vec2 max);
  Vec2 pivot() const { return pivot_; }
  void setPivot(Vec2 p);
  Vec2 sizeDelta() const { return sizeDelta_; }
  void setSizeDelta(Vec2 s);
  // Canvas units; see the layout rules above. A new RectTransform has anchored position (0, 0).
  // Off a canvas these read the stored value.
  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 p);
  // Lets the object's current local position place the pivot instead (scene files without an
  // anchoredPosition).
  void adoptPosition();
  // The rectangle's size in canvas units (0 off a canvas).
  Vec2 size() const;

  // Screen rectangle; empty (all zero) when the object is not under a root canvas.
  ScreenRect screenRect() const;
  // The screen point in this rectangle's own units, measured from its pivot. A zero scale on
  // the way reads 0 on that axis.
  Vec2 screenToLocal(Vec2 screen) const;

  // For the layout code: places the pivot for the anchor reference `ref` (parent units) and
  // returns the pivot point in parent units.
  Vec2 placePivot(Vec2 ref) const;

 private:
  Vec2 anchorMin_{0.5f};
  Vec2 anchorMax_{0.5f};
  Vec2 pivot_{0.5f};
  Vec2 sizeDelta_{100.0f};
  // anchoredPosition and the object's local position are kept in step lazily: whichever was
  // written last wins when the layout is next read.
  void keepAnchoredPosition() const;
  mutable Vec2 anchored_{0.0f};
  mutable Vec2 written_{std::numeric_limits<float>::quiet_NaN()};
  mutable bool anchoredPending_ = true;
};

class Canvas final : public Behaviour {
 public:
  void onAttach() override;
  void onDestroy() override;

  RenderMode renderMode() const { return renderMode_; }
  void setRenderMode(RenderMode m) { renderMode_ = m; }
  // Higher draws on top and takes hits first; clamped to -32768..32767 (logged).
  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int order);
  // Screen pixels per canvas unit; values <= 0 are logged and refused.
  float scaleFactor() const { return scaleFactor_; }
  void setScaleFactor(float f);

 private:
  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  int sortingOrder_ = 0;
  float scaleFactor_ = 1.0f;
};

// Opacity of a group of widgets (0..1). It is drawn, never hit-tested: a group at alpha 0
// still takes clicks, as on the platform.
class CanvasGroup final : public Component {
 public:
  float alpha() const { return alpha_; }
  void setAlpha(float a);

 private:
  float alpha_ = 1.0f;
};

// Something drawn: a color (r, g, b, a, each 0..1) and whether it takes pointer hits.
class Graphic : public Behaviour {
 public:
  Vec4 color() const { return color_; }
  void setColor(Vec4 c) { color_ = c; }
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool on) { raycastTarget_ = on; }

 private:
  Vec4 color_{1.0f};
  bool raycastTarget_ = true;
};

class Image final : public Graphic {
 public:
  const std::string& sprite() const { return sprite_; }
  void setSprite(std::string name) { sprite_ = std::move(name); }
  // 0..1 (clamped): how much of a filled image shows.
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float f);

 private:
  std::string sprite_;
  float fillAmount_ = 1.0f;
};

class Text final : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }
  int fontSize() const { return fontSize_; }
  void setFontSize(int size) { fontSize_ = size; }
  TextAnchor alignment() const { return alignment_; }
  void setAlignment(TextAnchor a) { alignment_ = a; }

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
};

class Button final : public Behaviour, public PointerHandler {
 public:
  // Listeners run at each click, in the order added. A non-interactable button takes the
  // press and the click but calls nobody.
  UiEvent<>& onClick() { return onClick_; }
  bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }
  // The tint (r, g, b, a).
  Vec4 color() const { return color_; }
  void setColor(Vec4 c) { color_ = c; }
  // True from a click until the end of that frame (a click between frames counts for the next).
  bool clickedThisFrame() const { return clicked_; }

  uint32_t handledPointerEvents() const override {
    return pointerBit(PointerEventKind::Down) | pointerBit(PointerEventKind::Up) | pointerBit(PointerEventKind::Click);
  }
  void onPointerClick(const PointerEventData& e) override;

 private:
  friend class Ui;
  UiEvent<> onClick_;
  Vec4 color_{1.0f};
  bool interactable_ = true;
  bool clicked_ = false;
};

// Text typed by the player. Lengths count characters (UTF-8 code points), not bytes.
class InputField final : public Behaviour {
 public:
  const std::string& text() const { return text_; }
  // Cut to the character limit; onValueChanged runs when the text changes.
  void setText(std::string t);
  // 0: no limit. Negative values read as 0.
  int characterLimit() const { return characterLimit_; }
  void setCharacterLimit(int n);
  bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }
  UiEvent<const std::string&>& onValueChanged() { return onValueChanged_; }
  UiEvent<const std::string&>& onEndEdit() { return onEndEdit_; }

  // The player types `typed` (each character that fits the limit, one change each), then ends
  // the edit. Refused (false, logged) while not interactable or not active.
  bool type(std::string_view typed);

 private:
  std::string text_;
  int characterLimit_ = 0;
  bool interactable_ = true;
  UiEvent<const std::string&> onValueChanged_;
  UiEvent<const std::string&> onEndEdit_;
};

// A list whose rows are copies of a resource under its content object, stacked top down in
// child order (inactive rows and rows being destroyed take no room). Dragging does not
// scroll: the headless game needs no scrolling.
class ScrollRect final : public Behaviour {
 public:
  void onAttach() override;
  void onDestroy() override;
  SceneObject* content() const { return content_.get(); }
  void setContent(SceneObject* content) { content_ = content; }
  // Canvas units between rows.
  float spacing() const { return spacing_; }
  void setSpacing(float s) { spacing_ = s; }

  // A copy of the resource `path` as the last row; null (logged once by the resources) when the
  // resource is missing, or when there is no content object (logged once).
  SceneObject* addRow(std::string_view resourcePath);
  // Destroys every row at the end of the frame.
  void clearRows();
  // Rows that take room, in order.
  std::vector<SceneObject*> rows() const;
  // Stacks the rows now; the interface does this before each hit test and each driver click.
  void layoutRows();

 private:
  Ref<SceneObject> content_;
  float spacing_ = 0.0f;
};

// Lists of callbacks per pointer event kind on one element. It takes every kind of event, so
// none passes it up to a parent, as on the platform.
class EventTrigger final : public Behaviour, public PointerHandler {
 public:
  using Callback = std::function<void(const PointerEventData&)>;
  using EntryId = uint32_t;
  EntryId add(PointerEventKind kind, Callback fn);
  void remove(EntryId id);
  void clear() { entries_.clear(); }

  uint32_t handledPointerEvents() const override { return kAllPointerEvents; }
  void onPointerDown(const PointerEventData& e) override { run(PointerEventKind::Down, e); }
  void onPointerUp(const PointerEventData& e) override { run(PointerEventKind::Up, e); }
  void onPointerClick(const PointerEventData& e) override { run(PointerEventKind::Click, e); }
  void onBeginDrag(const PointerEventData& e) override { run(PointerEventKind::BeginDrag, e); }
  void onDrag(const PointerEventData& e) override { run(PointerEventKind::Drag, e); }
  void onEndDrag(const PointerEventData& e) override { run(PointerEventKind::EndDrag, e); }

 private:
  struct Entry {
    EntryId id;
    PointerEventKind kind;
    Callback fn;
  };
  void run(PointerEventKind kind, const PointerEventData& e);
  std::vector<Entry> entries_;
  EntryId nextId_ = 1;
};

}  // namespace eng
