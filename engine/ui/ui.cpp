/*
 * Turns pointer events into calls on the components of UI objects, and works out where those
 * objects lie on the screen. An event enters at dispatch, which lays out the scroll lists and
 * raycasts for a press or release. The hit is then followed upwards to an object taking that kind
 * of event, and the state kept per pointer from press to release decides about drags and clicks.
 * The headless calls join the same path. Frames are computed from the root canvas down on request,
 * and computing one may also update local positions. The last part reads the widgets from scene
 * files.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"

namespace eng {
namespace {

// A canvas is a root only when no ancestor carries a Canvas, enabled or not. A nested canvas takes
// its frame from its parent instead of from the screen.
bool isRootCanvas(const SceneObject& o) {
  if (!o.getComponent<Canvas>()) return false;
  for (const SceneObject* p = o.parent(); p; p = p->parent())
    if (p->getComponent<Canvas>()) return false;
  return true;
}

// Canvas units are pixels divided by the scale factor, and the pivot is the middle of the screen.
// At 1920 x 1080 and factor 2 the size is 960 x 540 units, the origin is pixel (960, 540) and the
// scale is 2.
detail::UiFrame rootFrame(const Canvas& c, Vec2 screen) {
  const float s = c.scaleFactor();
  return {screen / s, Vec2(0.5f), screen * 0.5f, Vec2(s)};
}

// The frame of `o` inside its parent's frame.
detail::UiFrame childFrame(const detail::UiFrame& parent, const SceneObject& o) {
  const auto* rt = o.getComponent<RectTransform>();
  // Without a RectTransform the object hands on its parent's frame unchanged, so its own local
  // position and scale do not count here.
  if (!rt) return parent;
  // The anchors cut a box out of the parent and sizeDelta is added to the size of that box. In an
  // 800 x 600 parent, anchors 0 to 1 with sizeDelta (-20, -20) give 780 x 580; with both anchors
  // at 0.5 the box is a single point and sizeDelta is the whole size.
  const Vec2 parentMin = -parent.pivot * parent.size;
  const Vec2 boxMin = parentMin + rt->anchorMin() * parent.size;
  const Vec2 boxSize = (rt->anchorMax() - rt->anchorMin()) * parent.size;
  detail::UiFrame f;
  f.size = boxSize + rt->sizeDelta();
  f.pivot = rt->pivot();
  // placePivot may write the object's local position, so asking for a frame can move the object.
  // The point it takes and the point it returns are both measured from the parent's pivot, which
  // is why the parent's origin and scale alone map the result to pixels.
  const Vec2 pivotPoint = rt->placePivot(boxMin + boxSize * rt->pivot());
  f.origin = parent.origin + parent.scale * pivotPoint;
  const Vec3 s = o.localScale();
  f.scale = parent.scale * Vec2(s.x, s.y);
  return f;
}

// A component that is no Behaviour has no enabled state to ask, so its event mask alone decides.
// deliver applies the same test, and the two must stay alike, or takerOf would choose targets that
// then receive nothing.
bool handles(const SceneObject& o, PointerEventKind kind) {
  for (const auto& c : o.components())
    if (auto* h = dynamic_cast<PointerHandler*>(c.get()))
      if (h->handledPointerEvents() & pointerBit(kind))
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); !b || b->isActiveAndEnabled()) return true;
  return false;
}

// The nearest object from `hit` upwards with a component taking `kind`.
SceneObject* takerOf(SceneObject* hit, PointerEventKind kind) {
  for (SceneObject* o = hit; o; o = o->parent())
    if (handles(*o, kind)) return o;
  return nullptr;
}

void deliver(SceneObject* target, PointerEventKind kind, const PointerEventData& e) {
  // Callers pass the result of Ref::get() or takerOf unchecked, so a null target is normal here
  // and means nobody is told.
  if (!target) return;
  // Handlers may add components; the ones there now are told.
  std::vector<PointerHandler*> handlers;
  for (const auto& c : target->components())
    if (auto* h = dynamic_cast<PointerHandler*>(c.get()))
      if (h->handledPointerEvents() & pointerBit(kind))
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); !b || b->isActiveAndEnabled()) handlers.push_back(h);
  for (PointerHandler* h : handlers) {
    switch (kind) {
      case PointerEventKind::Down: h->onPointerDown(e); break;
      case PointerEventKind::Up: h->onPointerUp(e); break;
      case PointerEventKind::Click: h->onPointerClick(e); break;
      case PointerEventKind::BeginDrag: h->onBeginDrag(e); break;
      case PointerEventKind::Drag: h->onDrag(e); break;
      case PointerEventKind::EndDrag: h->onEndDrag(e); break;
    }
  }
}

bool takesHits(const SceneObject& o) {
  for (const auto& c : o.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled() && g->raycastTarget()) return true;
  return false;
}

// A candidate of the raycast and the keys that rank it: sorting order first, then the index of the
// root canvas, then the position in the walk. A canvas of order 5 beats one of order 0 whichever
// was created first.
struct Hit {
  SceneObject* object = nullptr;
  int order = 0;
  size_t canvasIndex = 0;
  size_t depthIndex = 0;
  bool above(const Hit& o) const {
    if (!o.object) return true;
    if (order != o.order) return order > o.order;
    if (canvasIndex != o.canvasIndex) return canvasIndex > o.canvasIndex;
    // The walk numbers a parent before its children and earlier siblings before later ones, so
    // with equal orders in one canvas a child covers its parent and a later sibling covers an
    // earlier one.
    return depthIndex > o.depthIndex;
  }
};

// Visits the whole active subtree and keeps the best hit in `best`. depthIndex is a reference
// shared by all levels and all canvases of one raycast, so no two objects get the same number.
void walkHits(SceneObject& o, const detail::UiFrame& frame, int order, size_t canvasIndex, size_t& depthIndex,
              Vec2 point, Hit& best) {
  ++depthIndex;
  if (takesHits(o) && detail::screenRectOf(frame).contains(point)) {
    Hit h{&o, order, canvasIndex, depthIndex};
    if (h.above(best)) best = h;
  }
  // Children are visited even if the point missed this object, because a child's rectangle may
  // reach beyond its parent's.
  for (SceneObject* child : o.children()) {
    if (!child->activeSelf()) continue;
    int childOrder = order;
    // A disabled nested canvas hides its whole subtree from the raycast. An enabled one replaces
    // the inherited order for everything below it, so its objects can rise above or sink below the
    // rest of the root canvas, whose index they keep.
    if (const auto* nested = child->getComponent<Canvas>()) {
      if (!nested->enabled()) continue;
      childOrder = nested->sortingOrder();
    }
    walkHits(*child, childFrame(frame, *child), childOrder, canvasIndex, depthIndex, point, best);
  }
}

}  // namespace

namespace detail {

// Recurses up to the root canvas and applies childFrame on the way back down, so each ancestor's
// RectTransform is settled before those below it. If the chain ends without a canvas the answer is
// null and no position has been touched.
std::optional<UiFrame> uiFrameOf(const SceneObject& object) {
  if (const auto* c = object.getComponent<Canvas>(); c && isRootCanvas(object))
    return rootFrame(*c, object.world().service<Input>().screenSize());
  if (!object.parent()) return std::nullopt;
  const auto parent = uiFrameOf(*object.parent());
  if (!parent) return std::nullopt;
  return childFrame(*parent, object);
}

ScreenRect screenRectOf(const UiFrame& f) {
  const Vec2 a = f.origin + f.scale * (-f.pivot * f.size);
  const Vec2 b = f.origin + f.scale * ((Vec2(1.0f) - f.pivot) * f.size);
  // A negative scale swaps the corners, and min and max put them back in order. On one axis with
  // origin 200, scale -1, pivot 0 and size 100, a is 200 and b is 100, which gives 100 to 200.
  return {glm::min(a, b), glm::max(a, b)};
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// The service

Ui::Ui(World& world) : world_(world), input_(world.service<Input>()) {
  input_.setDispatcher([this](const InputEvent& e) { dispatch(e); });
  world_.addHook(Stage::EndOfFrame, [this](World&) { endOfFrame(); });
}

// The dispatcher captures this object, so the input must let go of it before it is gone.
Ui::~Ui() { input_.setDispatcher(nullptr); }

void Ui::addCanvas(Canvas& c) { canvases_.emplace_back(&c); }

// Erasing keeps the order of the rest, on which the raycast's ranking of equal sorting orders
// rests. Entries whose canvas is already destroyed go too.
void Ui::removeCanvas(Canvas& c) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == &c; });
}

void Ui::addScrollRect(ScrollRect& s) { scrollRects_.emplace_back(&s); }

void Ui::removeScrollRect(ScrollRect& s) {
  std::erase_if(scrollRects_, [&](const Ref<ScrollRect>& r) { return !r || r.get() == &s; });
}

void Ui::noteClicked(Button& b) { clicked_.emplace_back(&b); }

// A button destroyed since its click reads null and is skipped. One clicked twice in the frame is
// listed twice, and clearing its flag again changes nothing.
void Ui::endOfFrame() {
  for (const Ref<Button>& b : clicked_)
    if (Button* button = b.get()) button->clicked_ = false;
  clicked_.clear();
}

void Ui::layout() {
  std::erase_if(scrollRects_, [](const Ref<ScrollRect>& r) { return !r; });
  // The loop runs over a copy, so a scroll list added or removed meanwhile cannot invalidate the
  // iteration; the Ref then tells whether an entry still lives.
  for (const Ref<ScrollRect>& s : std::vector<Ref<ScrollRect>>(scrollRects_))
    if (ScrollRect* list = s.get(); list && list->isActiveAndEnabled()) list->layoutRows();
}

SceneObject* Ui::raycast(Vec2 screen) {
  // Dead entries go first, since the loop below uses each canvas without a null check.
  std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
  const Vec2 screenSize = input_.screenSize();
  Hit best;
  size_t depthIndex = 0;
  for (size_t i = 0; i < canvases_.size(); ++i) {
    Canvas* c = canvases_[i].get();
    SceneObject& o = c->object();
    // Nested canvases are in the list as well, but walkHits reaches them through their root;
    // walking them here too would give them a screen frame that is not theirs. World-space
    // canvases take no part in this screen raycast.
    if (!c->enabled() || c->renderMode() == RenderMode::WorldSpace || !o.activeInHierarchy() || !isRootCanvas(o))
      continue;
    walkHits(o, rootFrame(*c, screenSize), c->sortingOrder(), i, depthIndex, screen, best);
  }
  return best.object;
}

void Ui::dispatch(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::PointerDown:
      // Rows must be stacked before the raycast, or the press would be tested against positions
      // from before the latest change to a list. A move needs neither step, because its targets
      // were fixed at the press.
      layout();
      pointerDown(e.pointerId, e.position, raycast(e.position));
      break;
    case InputEvent::Kind::PointerMove: pointerMove(e.pointerId, e.position); break;
    case InputEvent::Kind::PointerUp:
      layout();
      pointerUp(e.pointerId, e.position, raycast(e.position));
      break;
    case InputEvent::Kind::Click: click(e.path); break;
    case InputEvent::Kind::Type: type(e.path, e.text); break;
    case InputEvent::Kind::Native: break;  // the input service hands these to the world
  }
}

bool Ui::isPressed(const SceneObject& object) const {
  for (const auto& [id, p] : pointers_)
    if (p.press.get() == &object) return true;
  return false;
}

void Ui::pointerDown(int id, Vec2 pos, SceneObject* hit) {
  if (pointers_.contains(id)) {
    logWarningOnce("ui.pointer.twice", "pointer %d pressed again while down; the first press is released", id);
    // With a null hit the old press gets its Up, and its EndDrag if it was dragging, but no click.
    pointerUp(id, pos, nullptr);
  }
  PointerState& p = pointers_[id];
  p.pressPosition = p.lastPosition = pos;
  // The pointer stays recorded even when it hit nothing, with both targets empty, so its later
  // moves and release are matched to this press.
  if (!hit) return;
  SceneObject* press = takerOf(hit, PointerEventKind::Down);
  // An object chosen for its clicks alone still becomes the press target, which the click test in
  // pointerUp needs; the Down below then finds no handler on it.
  if (!press) press = takerOf(hit, PointerEventKind::Click);
  p.press = press;
  p.drag = takerOf(hit, PointerEventKind::Drag);
  p.eligibleForClick = true;
  const PointerEventData data{id, pos, Vec2(0.0f), pos};
  deliver(press, PointerEventKind::Down, data);
}

void Ui::pointerMove(int id, Vec2 pos) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;  // a hovering mouse: no widget listens to hovering
  PointerState& p = it->second;
  const PointerEventData data{id, pos, pos - p.lastPosition, p.pressPosition};
  // Updated before the threshold test, so the delta of BeginDrag covers the latest step only.
  // Pressed at x 100 and moved to 106, then 112, the drag begins at the second move with a delta
  // of 6, not 12.
  p.lastPosition = pos;
  SceneObject* drag = p.drag.get();
  if (!drag) return;
  if (!p.dragging) {
    if (glm::length(pos - p.pressPosition) < kDragThresholdPixels) return;
    p.dragging = true;
    SceneObject* press = p.press.get();
    // Another object takes over the pointer, so the press is cleared before any handler runs;
    // isPressed then answers false and the later release sends no second Up. If press and drag are
    // the same object the press stays, and a release over it still clicks.
    if (press != drag) {
      p.press.reset();
      p.eligibleForClick = false;
    }
    deliver(drag, PointerEventKind::BeginDrag, data);
    if (press && press != drag) deliver(press, PointerEventKind::Up, data);
  }
  // The handlers above run game code, which may have lifted this very pointer.
  it = pointers_.find(id);
  // The move that starts the drag is also its first step, so the target gets BeginDrag and then
  // Drag with the same data.
  if (it != pointers_.end()) deliver(it->second.drag.get(), PointerEventKind::Drag, data);
}

bool Ui::pointerUp(int id, Vec2 pos, SceneObject* hit) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return false;
  // The state is copied and erased before any handler runs, so a handler may press the same
  // pointer id anew without touching this release.
  const PointerState p = it->second;
  pointers_.erase(it);
  const PointerEventData data{id, pos, pos - p.lastPosition, p.pressPosition};
  SceneObject* press = p.press.get();
  deliver(press, PointerEventKind::Up, data);
  bool clicked = false;
  // The click taker must be the press target itself. If a child takes Down but not Click and its
  // parent takes Click, the child holds the press and the parent gets no click.
  if (press && p.eligibleForClick && hit && takerOf(hit, PointerEventKind::Click) == press) {
    deliver(press, PointerEventKind::Click, data);
    clicked = true;
  }
  if (p.dragging) deliver(p.drag.get(), PointerEventKind::EndDrag, data);
  return clicked;
}

bool Ui::click(std::string_view path) {
  // Inactive objects are searched too, so that the log can tell a hidden object from a wrong path.
  SceneObject* target = world_.findIncludingInactive(path);
  if (!target) {
    logWarning("click: no object '%.*s'", static_cast<int>(path.size()), path.data());
    return false;
  }
  if (!target->activeInHierarchy()) {
    logWarning("click: '%s' is not active in the hierarchy, so it takes no click; show its window first",
               target->path().c_str());
    return false;
  }
  // These two cases only warn; the press and release are still delivered, as a real pointer would
  // deliver them.
  if (const auto* b = target->getComponent<Button>(); b && !b->interactable()) {
    logWarning("click: button '%s' is not interactable", target->path().c_str());
  } else if (!takerOf(target, PointerEventKind::Click)) {
    logWarning("click: nothing at or above '%s' takes clicks", target->path().c_str());
  }
  layout();
  const auto frame = detail::uiFrameOf(*target);
  const Vec2 at = frame ? detail::screenRectOf(*frame).center() : Vec2(0.0f);
  // The target itself is passed as the hit, with no raycast, and the driver's own pointer id keeps
  // presses of the mouse and touches undisturbed.
  pointerDown(kDriverPointerId, at, target);
  const bool clicked = pointerUp(kDriverPointerId, at, target);
  const auto* b = target->getComponent<Button>();
  return clicked && (!b || b->interactable());
}

void Ui::press(int pointerId, Vec2 screen) {
  const InputEvent e{InputEvent::Kind::PointerDown, pointerId, screen, {}, {}, {}};
  // The input is updated first, so a handler reading it during the dispatch finds the pointer
  // already in its new state.
  input_.applyPointerEvent(e);
  dispatch(e);
}

void Ui::drag(int pointerId, Vec2 screen) {
  const InputEvent e{InputEvent::Kind::PointerMove, pointerId, screen, {}, {}, {}};
  input_.applyPointerEvent(e);
  dispatch(e);
}

void Ui::release(int pointerId, Vec2 screen) {
  const InputEvent e{InputEvent::Kind::PointerUp, pointerId, screen, {}, {}, {}};
  input_.applyPointerEvent(e);
  dispatch(e);
}

bool Ui::type(std::string_view path, std::string_view text) {
  SceneObject* target = world_.findIncludingInactive(path);
  InputField* field = target ? target->getComponent<InputField>() : nullptr;
  if (!field) {
    logWarning("type: no input field at '%.*s'", static_cast<int>(path.size()), path.data());
    return false;
  }
  return field->type(text);
}

// ---------------------------------------------------------------------------------------------
// Scene files

namespace {

Vec2 vec2(const FieldReader& f, std::string_view field, Vec2 fallback) {
  if (!f.has(field)) return fallback;
  const std::vector<float> v = f.numbers(field);
  // The elements are read right after this check, so it relies on fail not returning.
  if (v.size() != 2) f.fail(field, "must be [x, y]");
  return {v[0], v[1]};
}

Vec4 color(const FieldReader& f, std::string_view field) {
  if (!f.has(field)) return Vec4(1.0f);
  const std::vector<float> v = f.numbers(field);
  if (v.size() != 4) f.fail(field, "must be [r, g, b, a]");
  return {v[0], v[1], v[2], v[3]};
}

void readGraphic(Graphic& g, const FieldReader& f) {
  g.setColor(color(f, "color"));
  g.setRaycastTarget(f.boolean("raycastTarget", true));
}

}  // namespace

void registerUiComponents() {
  registerComponent<Canvas>("Canvas", [](Canvas& c, const FieldReader& f) {
    const std::string mode = f.string("renderMode", "ScreenSpaceOverlay");
    if (mode == "ScreenSpaceOverlay") c.setRenderMode(RenderMode::ScreenSpaceOverlay);
    else if (mode == "ScreenSpaceCamera") c.setRenderMode(RenderMode::ScreenSpaceCamera);
    else if (mode == "WorldSpace") c.setRenderMode(RenderMode::WorldSpace);
    else f.fail("renderMode", "must be \"ScreenSpaceOverlay\", \"ScreenSpaceCamera\" or \"WorldSpace\"");
    const int order = f.integer("sortingOrder", 0);
    // The setter would clamp such a value and go on with a warning; a scene file is rejected
    // instead.
    if (order < -32768 || order > 32767) f.fail("sortingOrder", "must be in -32768..32767");
    c.setSortingOrder(order);
    const float scale = f.number("scaleFactor", 1.0f);
    // Written as a negated comparison so that NaN is refused as well.
    if (!(scale > 0.0f)) f.fail("scaleFactor", "must be above 0");
    c.setScaleFactor(scale);
  });
  registerComponent<CanvasGroup>("CanvasGroup", [](CanvasGroup& g, const FieldReader& f) {
    const float a = f.number("alpha", 1.0f);
    if (a < 0.0f || a > 1.0f) f.fail("alpha", "must be in 0..1");
    g.setAlpha(a);
  });
  registerComponent<RectTransform>("RectTransform", [](RectTransform& r, const FieldReader& f) {
    const Vec2 min = vec2(f, "anchorMin", Vec2(0.5f)), max = vec2(f, "anchorMax", Vec2(0.5f));
    for (float v : {min.x, min.y, max.x, max.y})
      if (v < 0.0f || v > 1.0f) f.fail(f.has("anchorMin") ? "anchorMin" : "anchorMax", "anchors must be in 0..1");
    // Checked here because setAnchors would silently swap the two.
    if (min.x > max.x || min.y > max.y) f.fail("anchorMin", "must not be above anchorMax");
    r.setAnchors(min, max);
    r.setPivot(vec2(f, "pivot", Vec2(0.5f)));
    r.setSizeDelta(vec2(f, "sizeDelta", Vec2(100.0f)));
    // Comes last, since the anchored position is turned into a local one using the anchors and
    // pivot set above. Without the field, the object's position from the scene is kept and the
    // anchored one derived from it.
    if (f.has("anchoredPosition"))
      r.setAnchoredPosition(vec2(f, "anchoredPosition", Vec2(0.0f)));
    else
      r.adoptPosition();
  });
  registerComponent<Image>("Image", [](Image& i, const FieldReader& f) {
    readGraphic(i, f);
    i.setSprite(f.string("sprite", ""));
    const float fill = f.number("fillAmount", 1.0f);
    if (fill < 0.0f || fill > 1.0f) f.fail("fillAmount", "must be in 0..1");
    i.setFillAmount(fill);
  });
  registerComponent<Text>("Text", [](Text& t, const FieldReader& f) {
    static constexpr std::pair<std::string_view, TextAnchor> kAnchors[] = {
        {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight}};
    readGraphic(t, f);
    t.setText(f.string("text", ""));
    const int size = f.integer("fontSize", 14);
    if (size < 1) f.fail("fontSize", "must be at least 1");
    t.setFontSize(size);
    if (f.has("alignment")) {
      const std::string a = f.string("alignment");
      const auto* hit = std::find_if(std::begin(kAnchors), std::end(kAnchors), [&](const auto& e) { return e.first == a; });
      if (hit == std::end(kAnchors)) f.fail("alignment", "must be one of UpperLeft ... LowerRight");
      t.setAlignment(hit->second);
    }
  });
  registerComponent<Button>("Button", [](Button& b, const FieldReader& f) {
    b.setInteractable(f.boolean("interactable", true));
    b.setColor(color(f, "color"));
  });
  registerComponent<InputField>("InputField", [](InputField& i, const FieldReader& f) {
    const int limit = f.integer("characterLimit", 0);
    if (limit < 0) f.fail("characterLimit", "must be 0 (no limit) or more");
    // The limit precedes the text so that setText can cut it: with limit 3, "abcd" is stored as
    // "abc".
    i.setCharacterLimit(limit);
    i.setText(f.string("text", ""));
    i.setInteractable(f.boolean("interactable", true));
  });
  registerComponent<ScrollRect>("ScrollRect", [](ScrollRect& s, const FieldReader& f) {
    s.setSpacing(f.number("spacing", 0.0f));
    if (SceneObject* content = f.optionalObject("content")) s.setContent(content);
  });
  registerComponent<EventTrigger>("EventTrigger", [](EventTrigger&, const FieldReader&) {});
}

}  // namespace eng
