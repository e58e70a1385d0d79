/*
 * Implements the widgets: placing rectangles, the clicks of buttons, typing into fields, stacking
 * the rows of scroll lists and running trigger callbacks. A RectTransform holds both an anchored
 * position and the object's local position, and reconciles them whenever detail::uiFrameOf passes
 * through it, so getters and setters call that function for its effect. Canvases and scroll lists
 * register with the Ui service when attached and leave when destroyed. A clicked button reports
 * itself to the service, which resets its flag at the end of the frame.
 */
#include "engine/ui/ui_widgets.h"

#include <algorithm>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui.h"
#include "engine/core/world.h"

namespace eng {
namespace {

// Byte length of the first `limit` code points of UTF-8 text (all of it when shorter).
size_t utf8Prefix(std::string_view s, size_t limit) {
  // A code point is counted at its first byte, and the cut falls on the first byte of the one
  // after the limit, so no character is split. For "éa" (C3 A9 61) and limit 1 the answer is 2.
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // a continuation byte
    if (chars == limit) return i;
    ++chars;
  }
  return s.size();
}

size_t utf8Length(std::string_view s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RectTransform

RectTransform::RectTransform() = default;

// Run before anchors, pivot or size change: a move made by game code must be turned into an
// anchored position against the old reference point, or it would be measured from the new one. A
// pending anchored position already rules, so there is nothing to save.
void RectTransform::keepAnchoredPosition() const {
  if (!anchoredPending_) (void)detail::uiFrameOf(object());
}

void RectTransform::setAnchors(Vec2 min, Vec2 max) {
  keepAnchoredPosition();
  min = glm::clamp(min, Vec2(0.0f), Vec2(1.0f));
  max = glm::clamp(max, Vec2(0.0f), Vec2(1.0f));
  // Sorted per axis, so the anchor box never has a negative size: (0.8, 0) and (0.2, 1) become
  // (0.2, 0) and (0.8, 1).
  anchorMin_ = glm::min(min, max);
  anchorMax_ = glm::max(min, max);
}

void RectTransform::setPivot(Vec2 p) {
  keepAnchoredPosition();
  pivot_ = p;
}

void RectTransform::setSizeDelta(Vec2 s) {
  keepAnchoredPosition();
  sizeDelta_ = s;
}

void RectTransform::adoptPosition() {
  anchoredPending_ = false;
  // NaN equals nothing, so the next placePivot takes the local position as moved and derives the
  // anchored one from it.
  written_ = Vec2(std::numeric_limits<float>::quiet_NaN());
}

// Compares the local position with the one last written here to tell who moved. With ref (100, 50)
// and anchored (10, 0) the pivot goes to (110, 50). If game code then sets x to 130, anchored
// becomes (30, 0). If later the parent grows and ref becomes (200, 50), the position is still the
// written one, so the object follows to (230, 50).
Vec2 RectTransform::placePivot(Vec2 ref) const {
  SceneObject& o = object();
  Vec3 lp = o.localPosition();
  const Vec2 at(lp.x, lp.y);
  if (anchoredPending_) {
    anchoredPending_ = false;
  } else if (!(at == written_)) {
    // Game code (or a re-parenting) moved the object: its position is the new truth.
    anchored_ = at - ref;
    written_ = at;
    return at;
  }
  const Vec2 placed = ref + anchored_;
  if (!(placed == at)) {
    lp.x = placed.x;
    lp.y = placed.y;
    o.setLocalPosition(lp);
  }
  written_ = placed;
  return placed;
}

Vec2 RectTransform::anchoredPosition() const {
  (void)detail::uiFrameOf(object());  // brings anchored_ and the local position into step
  return anchored_;
}

// The pending flag makes this value win over the local position. Outside a root canvas the frame
// call does not reach placePivot, so the flag waits until the object is under one.
void RectTransform::setAnchoredPosition(Vec2 p) {
  anchored_ = p;
  anchoredPending_ = true;
  (void)detail::uiFrameOf(object());
}

Vec2 RectTransform::size() const {
  const auto f = detail::uiFrameOf(object());
  return f ? f->size : Vec2(0.0f);
}

ScreenRect RectTransform::screenRect() const {
  const auto f = detail::uiFrameOf(object());
  return f ? detail::screenRectOf(*f) : ScreenRect{};
}

Vec2 RectTransform::screenToLocal(Vec2 screen) const {
  const auto f = detail::uiFrameOf(object());
  if (!f) return Vec2(0.0f);
  const Vec2 d = screen - f->origin;
  // An axis of scale 0 has no inverse and answers 0. With origin 400 and scale 2, pixel 450 is 25
  // units from the pivot.
  return Vec2(f->scale.x != 0.0f ? d.x / f->scale.x : 0.0f, f->scale.y != 0.0f ? d.y / f->scale.y : 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Canvas, group, graphics

void Canvas::onAttach() { world().service<Ui>().addCanvas(*this); }

void Canvas::onDestroy() {
  // The service may already be gone at this point, so it is looked up in the form that can answer
  // null.
  if (Ui* ui = world().findService<Ui>()) ui->removeCanvas(*this);
}

void Canvas::setSortingOrder(int order) {
  const int clamped = std::clamp(order, -32768, 32767);
  if (clamped != order)
    logWarningOnce("canvas.order." + object().path(), "Canvas '%s': sorting order %d is outside -32768..32767; %d used",
                   object().path().c_str(), order, clamped);
  sortingOrder_ = clamped;
}

void Canvas::setScaleFactor(float f) {
  // rootFrame divides by this factor, so zero, negative values and NaN are refused and the old
  // factor stays.
  if (!(f > 0.0f)) {
    logWarningOnce("canvas.scale." + object().path(), "Canvas '%s': scale factor %g refused; it must be above 0",
                   object().path().c_str(), static_cast<double>(f));
    return;
  }
  scaleFactor_ = f;
}

void CanvasGroup::setAlpha(float a) { alpha_ = clamp01(a); }

void Image::setFillAmount(float f) { fillAmount_ = clamp01(f); }

// ---------------------------------------------------------------------------------------------
// Button, input field

void Button::onPointerClick(const PointerEventData&) {
  if (!interactable_) return;
  // Set and noted before the listeners run, so they already see the click and the reset at the end
  // of the frame is arranged whatever they do.
  clicked_ = true;
  world().service<Ui>().noteClicked(*this);
  onClick_.invoke();
}

void InputField::setText(std::string t) {
  // Cut before the comparison, so a text that differs only beyond the limit raises no change
  // event.
  if (characterLimit_ > 0) t.resize(utf8Prefix(t, static_cast<size_t>(characterLimit_)));
  if (t == text_) return;
  text_ = std::move(t);
  onValueChanged_.invoke(text_);
}

void InputField::setCharacterLimit(int n) {
  characterLimit_ = std::max(0, n);
  if (characterLimit_ > 0) setText(text_);
}

// Appends one code point at a time with a change event for each, and checks the limit anew each
// time because a listener may alter the text. With limit 5 and "abc" present, typing "défg" adds
// "d" and "é" and stops. The end-edit event comes even if nothing was added.
bool InputField::type(std::string_view typed) {
  if (!isActiveAndEnabled() || !interactable_) {
    logWarning("InputField '%s': typing refused because the field is %s", object().path().c_str(),
               interactable_ ? "not active" : "not interactable");
    return false;
  }
  size_t i = 0;
  while (i < typed.size()) {
    const size_t len = utf8Prefix(typed.substr(i), 1);
    if (characterLimit_ > 0 && utf8Length(text_) >= static_cast<size_t>(characterLimit_)) break;
    text_.append(typed.substr(i, len));
    onValueChanged_.invoke(text_);
    i += len;
  }
  onEndEdit_.invoke(text_);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Scroll list

void ScrollRect::onAttach() { world().service<Ui>().addScrollRect(*this); }

void ScrollRect::onDestroy() {
  if (Ui* ui = world().findService<Ui>()) ui->removeScrollRect(*this);
}

SceneObject* ScrollRect::addRow(std::string_view resourcePath) {
  SceneObject* content = content_.get();
  if (!content) {
    logWarningOnce("scroll.content." + object().path(), "ScrollRect '%s': no content object to add rows to",
                   object().path().c_str());
    return nullptr;
  }
  SceneObject* row = world().resources().instantiate(resourcePath, content);
  if (row) layoutRows();
  return row;
}

void ScrollRect::clearRows() {
  // Copied because destroying rows may change the child list. Inactive children are destroyed too,
  // although rows() leaves them out.
  if (SceneObject* content = content_.get())
    for (SceneObject* row : std::vector<SceneObject*>(content->children())) world().destroy(row);
}

std::vector<SceneObject*> ScrollRect::rows() const {
  std::vector<SceneObject*> out;
  if (SceneObject* content = content_.get())
    for (SceneObject* row : content->children())
      if (row->activeSelf() && !row->destroyPending()) out.push_back(row);
  return out;
}

// Stacks downwards from the content's top edge, changing only y. With height 200, pivot 0.5, rows
// 40 high with pivot 0.5 and spacing 10, y starts at 100, so the rows' pivots land at 80 and 30.
// The next frame computation adopts these as anchored positions.
void ScrollRect::layoutRows() {
  SceneObject* content = content_.get();
  if (!content) return;
  const auto frame = detail::uiFrameOf(*content);
  if (!frame) return;
  float y = (1.0f - frame->pivot.y) * frame->size.y;  // the content's top edge, from its pivot
  for (SceneObject* row : rows()) {
    const auto rf = detail::uiFrameOf(*row);
    if (!rf) continue;
    const float h = rf->size.y * row->localScale().y;
    Vec3 lp = row->localPosition();
    lp.y = y - (1.0f - rf->pivot.y) * h;
    row->setLocalPosition(lp);
    y -= h + spacing_;
  }
}

// ---------------------------------------------------------------------------------------------
// Event trigger

EventTrigger::EntryId EventTrigger::add(PointerEventKind kind, Callback fn) {
  entries_.push_back({nextId_, kind, std::move(fn)});
  return nextId_++;
}

void EventTrigger::remove(EntryId id) {
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void EventTrigger::run(PointerEventKind kind, const PointerEventData& e) {
  // A callback may add or remove entries while this runs: the copy keeps the loop valid, an entry
  // removed before its turn is skipped, and an added one waits for the next event.
  const std::vector<Entry> snapshot = entries_;
  for (const Entry& entry : snapshot)
    if (entry.kind == kind &&
        std::any_of(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.id == entry.id; }))
      entry.fn(e);
}

}  // namespace eng
