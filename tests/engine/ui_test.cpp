/*
 * Exercises the UI layer from outside, by pressing, dragging, releasing and typing through the Ui
 * service of a World and comparing which listeners, handlers and log lines result. The pointer
 * tests share a fixture that loads a menu scene and records button clicks by path, while small
 * probe behaviours and journals record the raw events. The layout, scroll, input field and event
 * tests build their own objects in code, and the last ones feed scene files to the loader, bad and
 * good. Most expectations are exact, so a change to event order, pixel rounding or frame timing
 * will show here. Screen coordinates grow to the right and upwards.
 */
#include "engine/ui/ui.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"

namespace {

using eng::Button;
using eng::EventTrigger;
using eng::PointerEventData;
using eng::PointerEventKind;
using eng::SceneObject;
using eng::Vec2;

const std::filesystem::path kFixtures = SCHOOL_FIXTURE_DIR;

// Screen points of the fixture's widgets (1280 x 720, canvas centre at 640, 360).
const Vec2 kOnButton1{440, 360};
// Mirrors the point on Button1 about the canvas centre, 200 pixels to the right of it instead of
// to the left.
const Vec2 kOnButton2{840, 360};
const Vec2 kOnGhost{640, 160};
const Vec2 kOnVeil{640, 560};
// Lies on the screen but over no widget, so a release here ends a press without any target beneath
// it.
const Vec2 kOnNothing{640, 700};

// Writes down every pointer event that reaches one element, by name, in order.
struct Journal {
  std::vector<std::string> lines;
  // The listeners keep a pointer to this journal, so it must stay where it is and outlive any
  // event sent to the watched object. Several objects may share one journal, and their lines then
  // interleave in the order of arrival.
  void watch(SceneObject& o) {
    auto& t = o.addComponent<EventTrigger>();
    static constexpr std::pair<PointerEventKind, const char*> kKinds[] = {
        {PointerEventKind::Down, "down"},   {PointerEventKind::Up, "up"},
        {PointerEventKind::Click, "click"}, {PointerEventKind::BeginDrag, "begin"},
        {PointerEventKind::Drag, "drag"},   {PointerEventKind::EndDrag, "end"}};
    for (const auto& [kind, word] : kKinds) {
      // Built once for each kind and copied into the listener, because the loop's own variables
      // are gone by the time an event arrives.
      const std::string line = o.name() + " " + word;
      t.add(kind, [this, line](const PointerEventData&) { lines.push_back(line); });
    }
  }
};

// Member order matters: the log capture is built before the world, so it also catches what the
// world logs while being built and torn down, and ui is a reference into the world, so it must
// come after it.
struct UiTest : ::testing::Test {
  // The component types have to be registered before the scene is loaded, since the file names
  // them by type. The buttons of the hidden Kakunin window get no listener here, so a test that
  // cares about them adds its own.
  void SetUp() override {
    eng::registerUiComponents();
    eng::loadScene(world, kFixtures / "ui" / "menu.json");
    for (const char* path : {"/Canvas/StartMenu/Button1", "/Canvas/StartMenu/Button2", "/Canvas/StartMenu/Ghost",
                             "/Canvas/StartMenu/Covered", "/Overlay/Corner"}) {
      Button* b = button(path);
      ASSERT_NE(b, nullptr) << path;
      // Capturing the bare pointer is enough, since the paths are string literals and live as long
      // as the program.
      b->onClick().addListener([this, path] { clicks.push_back(path); });
    }
  }
  // Searches inactive objects too, so a test can reach a button in a hidden window. Gives null
  // when nothing is at the path.
  Button* button(std::string_view path) {
    SceneObject* o = world.findIncludingInactive(path);
    return o ? o->getComponent<Button>() : nullptr;
  }
  // Press and release happen at one point with no frame stepped between them, so the events have
  // been delivered when this returns.
  void tap(Vec2 at, int id = 0) {
    ui.press(id, at);
    ui.release(id, at);
  }

  eng::LogCapture log;
  eng::World world;
  eng::Ui& ui = world.service<eng::Ui>();
  std::vector<std::string> clicks;
};

// The frames run afterwards show that the click is not delivered again by a later step.
TEST_F(UiTest, ClickByPathReachesTheListenersOnce) {
  EXPECT_TRUE(ui.click("/Canvas/StartMenu/Button1"));
  EXPECT_EQ(clicks, std::vector<std::string>{"/Canvas/StartMenu/Button1"});
  world.run(3);
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(UiTest, PressAndReleaseOnOneButtonGiveDownUpThenClick) {
  Journal j;
  j.watch(*world.find("/Canvas/StartMenu/Button1"));
  tap(kOnButton1);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"Button1 down", "Button1 up", "Button1 click"}));
  EXPECT_EQ(clicks, std::vector<std::string>{"/Canvas/StartMenu/Button1"});
}

// Uses pointer 3 to show that an id need not be 0. The second button hears nothing, not even an
// up, because the release goes to the object that took the press.
TEST_F(UiTest, PressOnOneButtonReleasedOverAnotherClicksNeitherAndReleasesTheFirst) {
  Journal j;
  j.watch(*world.find("/Canvas/StartMenu/Button1"));
  j.watch(*world.find("/Canvas/StartMenu/Button2"));
  ui.press(3, kOnButton1);
  ui.release(3, kOnButton2);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"Button1 down", "Button1 up"}));
  EXPECT_TRUE(clicks.empty());
  // Released over nothing at all: the same.
  ui.press(3, kOnButton1);
  ui.release(3, kOnNothing);
  EXPECT_TRUE(clicks.empty());
}

// The releases come in the opposite order to the presses, and the clicks follow the releases. If
// the presses shared one slot, the second would overwrite the first and a click would be lost.
TEST_F(UiTest, TwoPointersEachReleaseTheirOwnPress) {
  ui.press(0, kOnButton1);
  ui.press(1, kOnButton2);
  ui.release(1, kOnButton2);
  ui.release(0, kOnButton1);
  EXPECT_EQ(clicks, (std::vector<std::string>{"/Canvas/StartMenu/Button2", "/Canvas/StartMenu/Button1"}));
}

TEST_F(UiTest, TransparentWidgetsStillTakeClicksAndCoverWhatIsBelow) {
  // A button whose own image is fully transparent is clicked like any other.
  tap(kOnGhost);
  // A group at opacity 0 (the game screen while a window is open) does not stop clicks.
  world.find("/Canvas/StartMenu")->addComponent<eng::CanvasGroup>().setAlpha(0.0f);
  tap(kOnButton1);
  EXPECT_EQ(clicks, (std::vector<std::string>{"/Canvas/StartMenu/Ghost", "/Canvas/StartMenu/Button1"}));
  // Alpha never matters to hits, so an invisible image on top takes the press itself.
  EXPECT_EQ(ui.raycast(kOnVeil), world.find("/Canvas/StartMenu/Veil"));
  tap(kOnVeil);
  // Still two clicks, those of Ghost and Button1: the veil took the press and did not pass it down
  // to the Covered button beneath.
  EXPECT_EQ(clicks.size(), 2u);
  // Unless it is told not to be a raycast target.
  world.find("/Canvas/StartMenu/Veil")->getComponent<eng::Image>()->setRaycastTarget(false);
  tap(kOnVeil);
  EXPECT_EQ(clicks.back(), "/Canvas/StartMenu/Covered");
}

TEST_F(UiTest, InactiveWidgetsNeverTakeClicks) {
  // By path: logged and refused.
  Button* hidden = button("/Canvas/Kakunin/Button1");
  ASSERT_NE(hidden, nullptr);
  // Counted apart from clicks, because the fixture does not listen to this button.
  int hiddenClicks = 0;
  hidden->onClick().addListener([&] { ++hiddenClicks; });
  EXPECT_FALSE(ui.click("/Canvas/Kakunin/Button1"));
  EXPECT_TRUE(log.contains("/Canvas/Kakunin/Button1"));
  // By pointer: the hidden window is not there, so the press falls through to nothing.
  tap({640, 360});
  EXPECT_EQ(hiddenClicks, 0);
  // A hidden button, or a disabled image, is not hit either.
  world.find("/Canvas/StartMenu/Button1")->setActive(false);
  tap(kOnButton1);
  // Only the image is switched off here, while the object and its Button stay active, so it is the
  // image that makes the button hittable.
  world.find("/Canvas/StartMenu/Button2")->getComponent<eng::Image>()->setEnabled(false);
  tap(kOnButton2);
  EXPECT_TRUE(clicks.empty());
  // Shown again, it works.
  world.findIncludingInactive("/Canvas/Kakunin")->setActive(true);
  EXPECT_TRUE(ui.click("/Canvas/Kakunin/Button1"));
  EXPECT_EQ(hiddenClicks, 1);
}

TEST_F(UiTest, NonInteractableButtonTakesThePressButCallsNobody) {
  // Both ways in are tried, by path and by pointer, and neither may reach the listener or mark the
  // button as clicked in this frame.
  button("/Canvas/StartMenu/Button1")->setInteractable(false);
  EXPECT_FALSE(ui.click("/Canvas/StartMenu/Button1"));
  tap(kOnButton1);
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(button("/Canvas/StartMenu/Button1")->clickedThisFrame());
}

TEST_F(UiTest, TopmostTargetIsByCanvasOrderThenLaterSibling) {
  EXPECT_EQ(ui.raycast({1220, 30}), world.find("/Overlay/Corner"));
  // A text on a button is hit, and its press and click go up to the button.
  EXPECT_EQ(ui.raycast(kOnButton1), world.find("/Canvas/StartMenu/Button1/Text"));
  // Put a full-screen blocker on the first canvas: the higher canvas still wins in its corner.
  SceneObject& blocker = world.createObject("Blocker", world.find("/Canvas"));
  auto& rt = blocker.addComponent<eng::RectTransform>();
  // Anchors at opposite corners with no size delta make the rectangle exactly as large as its
  // parent.
  rt.setAnchors({0, 0}, {1, 1});
  rt.setSizeDelta({0, 0});
  blocker.addComponent<eng::Image>();
  EXPECT_EQ(ui.raycast({1220, 30}), world.find("/Overlay/Corner"));
  EXPECT_EQ(ui.raycast(kOnButton1), &blocker);
  // With its order now below that of the first canvas, the overlay loses even its own corner to
  // the blocker.
  world.find("/Overlay")->getComponent<eng::Canvas>()->setSortingOrder(-1);
  EXPECT_EQ(ui.raycast({1220, 30}), &blocker);
}

// A region that takes drags, like the touch sticks' regions.
struct DragRegion : eng::Behaviour, eng::PointerHandler {
  std::vector<Vec2> deltas;
  int begins = 0, ends = 0;
  // Down, Up and Click are left out of the mask, so presses pass this region by and stay with the
  // button, while drags go up to it.
  uint32_t handledPointerEvents() const override {
    return eng::pointerBit(PointerEventKind::BeginDrag) | eng::pointerBit(PointerEventKind::Drag) |
           eng::pointerBit(PointerEventKind::EndDrag);
  }
  void onBeginDrag(const PointerEventData&) override { ++begins; }
  void onDrag(const PointerEventData& e) override { deltas.push_back(e.delta); }
  void onEndDrag(const PointerEventData&) override { ++ends; }
};

// Button1 takes both the press and the drag here, so dragging does not cancel the click. The move
// to 20 pixels gives the begin and the first drag together, the next move gives the second drag,
// and at the release the order is up, click, end.
TEST_F(UiTest, DragBeginsPastTheThresholdAndEndsAtTheRelease) {
  Journal j;
  SceneObject& b1 = *world.find("/Canvas/StartMenu/Button1");
  j.watch(b1);
  ui.press(0, kOnButton1);
  ui.drag(0, kOnButton1 + Vec2(5, 0));  // under the threshold: no drag yet
  ui.drag(0, kOnButton1 + Vec2(20, 0));
  ui.drag(0, kOnButton1 + Vec2(30, 5));
  ui.release(0, kOnButton1 + Vec2(30, 5));
  EXPECT_EQ(j.lines, (std::vector<std::string>{"Button1 down", "Button1 begin", "Button1 drag", "Button1 drag",
                                               "Button1 up", "Button1 click", "Button1 end"}));
}

// Takes presses and clicks only, so drags pass it by (an event trigger would take them too).
struct PressWatch : eng::Behaviour, eng::PointerHandler {
  std::vector<std::string> lines;
  uint32_t handledPointerEvents() const override {
    return eng::pointerBit(PointerEventKind::Down) | eng::pointerBit(PointerEventKind::Up) |
           eng::pointerBit(PointerEventKind::Click);
  }
  // The label is fixed, so this watcher suits Button2 alone.
  void onPointerDown(const PointerEventData&) override { lines.push_back("Button2 down"); }
  void onPointerUp(const PointerEventData&) override { lines.push_back("Button2 up"); }
  void onPointerClick(const PointerEventData&) override { lines.push_back("Button2 click"); }
};

// The drag goes to the menu above the button, which takes the press away from it: Button2 hears
// its up as soon as the drag begins, not at the release. Releasing back over the button therefore
// gives neither a second up nor a click.
TEST_F(UiTest, DragTakenByAParentEndsTheButtonsPressWithoutAClick) {
  SceneObject& menu = *world.find("/Canvas/StartMenu");
  auto& region = menu.addComponent<DragRegion>();
  auto& j = world.find("/Canvas/StartMenu/Button2")->addComponent<PressWatch>();
  ui.press(0, kOnButton2);
  ui.drag(0, kOnButton2 + Vec2(0, 12));
  EXPECT_EQ(j.lines, (std::vector<std::string>{"Button2 down", "Button2 up"}));
  ui.drag(0, kOnButton2 + Vec2(0, 20));
  ui.release(0, kOnButton2);
  EXPECT_EQ(j.lines.size(), 2u);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(region.begins, 1);
  EXPECT_EQ(region.ends, 1);
  // The first delta is measured from the press point, 12 - 0, and the second from the previous
  // move, 20 - 12 = 8. The release, though at another point, adds no drag.
  EXPECT_EQ(region.deltas, (std::vector<Vec2>{{0, 12}, {0, 8}}));
}

// Asks in both hooks of a frame and keeps true only if both saw the click, so a click flag that is
// cleared between update and lateUpdate would read as false.
struct ClickReader : eng::Behaviour {
  Button* button = nullptr;
  std::vector<bool> seen;
  void update() override { seen.push_back(button->clickedThisFrame()); }
  void lateUpdate() override { seen.back() = seen.back() && button->clickedThisFrame(); }
};

// The step before the click gives the first false. The click made between frames is seen by the
// first of the three that follow, and by neither of the other two.
TEST_F(UiTest, ClickIsSeenForExactlyOneFrame) {
  auto& reader = world.createObject("Reader").addComponent<ClickReader>();
  reader.button = button("/Canvas/StartMenu/Button1");
  world.step();
  ui.click("/Canvas/StartMenu/Button1");  // between frames: it belongs to the next
  world.run(3);
  EXPECT_EQ(reader.seen, (std::vector<bool>{false, true, false, false}));
}

TEST(UiLayout, RectanglesFollowAnchorsPivotsAndScale) {
  eng::World world;
  SceneObject& canvasObject = world.createObject("Canvas");
  auto& canvas = canvasObject.addComponent<eng::Canvas>();
  canvas.setScaleFactor(2.0f);  // 640 x 360 canvas units on the 1280 x 720 screen
  struct Case {
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
    float scale;
    Vec2 min, max;
  };
  // Take the first case: the canvas centre is at 320, 180 units, the nudge makes it 330, 180, and
  // half of 100 x 50 on each side gives 280 to 380 by 155 to 205, which doubled is 560 to 760 by
  // 310 to 410 pixels. In the last, 30 x 40 units scaled by two are 60 x 80 units, or 120 x 160
  // pixels, all of it growing left and down from the corner at 1280, 720.
  const Case cases[] = {
      // Centred, 100 x 50 units, nudged right: pixels are twice the units.
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, 0}, 1, {560, 310}, {760, 410}},
      // Stretched over the whole canvas, 10 units in on every side.
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, 1, {20, 20}, {1260, 700}},
      // Bottom-left corner, pivot at its own corner.
      {{0, 0}, {0, 0}, {0, 0}, {30, 40}, {5, 5}, 1, {10, 10}, {70, 90}},
      // Top-right corner, pivot top-right, scaled by two about that pivot.
      {{1, 1}, {1, 1}, {1, 1}, {30, 40}, {0, 0}, 2, {1160, 560}, {1280, 720}},
  };
  for (const Case& c : cases) {
    SceneObject& o = world.createObject("W", &canvasObject);
    auto& rt = o.addComponent<eng::RectTransform>();
    rt.setAnchors(c.anchorMin, c.anchorMax);
    rt.setPivot(c.pivot);
    rt.setSizeDelta(c.sizeDelta);
    rt.setAnchoredPosition(c.anchored);
    o.setLocalScale({c.scale, c.scale, 1});
    const eng::ScreenRect r = rt.screenRect();
    EXPECT_EQ(r.min, c.min) << c.sizeDelta.x;
    EXPECT_EQ(r.max, c.max) << c.sizeDelta.x;
  }
}

TEST(UiLayout, PositionWrittenLastWinsAndAnchorsFollowTheScreen) {
  eng::World world;
  auto& input = world.service<eng::Input>();
  SceneObject& canvasObject = world.createObject("Canvas");
  canvasObject.addComponent<eng::Canvas>();
  SceneObject& knob = world.createObject("Knob", &canvasObject);
  auto& rt = knob.addComponent<eng::RectTransform>();
  rt.setAnchors({1, 0}, {1, 0});
  rt.setAnchoredPosition({-50, 50});
  // Local positions are measured from the canvas centre. The bottom-right corner of a 1280 x 720
  // screen is at 640, -360, and adding -50, 50 gives 590, -310.
  EXPECT_EQ(knob.localPosition(), eng::Vec3(590, -310, 0));
  // The screen shrinks: an anchored element keeps its distance from its corner.
  input.setResolution(1000, 600, true);
  // The corner is now at pixel 1000, 0, so the same offset puts the centre at 950, 50.
  EXPECT_EQ(rt.screenRect().center(), Vec2(950, 50));
  // Game code places the element by its local position, as the touch sticks do.
  knob.setLocalPosition({0, 0, 0});
  EXPECT_EQ(rt.screenRect().center(), Vec2(500, 300));
  // Writing the local position also changes the anchored one: the centre at 500, 300 is 500 left
  // of and 300 above the bottom-right anchor.
  EXPECT_EQ(rt.anchoredPosition(), Vec2(-500, 300));
  EXPECT_EQ(rt.screenToLocal({520, 290}), Vec2(20, -10));
  // A zero scale (a hidden stick) reads 0 rather than dividing by it.
  knob.setLocalScale({0, 0, 0});
  EXPECT_EQ(rt.screenToLocal({520, 290}), Vec2(0, 0));
}

TEST(UiScroll, RowsFromAResourceStackTopDown) {
  eng::registerUiComponents();
  eng::World world;
  world.resources().add("Node", R"({"name": "Node", "components": [
      {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "sizeDelta": [200, 30]},
      {"type": "Image"}, {"type": "Button"}]})");
  eng::registerUiComponents();
  SceneObject& canvasObject = world.createObject("Canvas");
  canvasObject.addComponent<eng::Canvas>();
  SceneObject& view = world.createObject("ScrollView", &canvasObject);
  view.addComponent<eng::RectTransform>().setSizeDelta({300, 200});
  SceneObject& content = world.createObject("Content", &view);
  auto& contentRect = content.addComponent<eng::RectTransform>();
  // Anchored along the view's top edge with its pivot there too, the content keeps its top in
  // place and its 400 units reach down past the 200 of the view.
  contentRect.setAnchors({0, 1}, {1, 1});
  contentRect.setPivot({0.5f, 1});
  contentRect.setSizeDelta({0, 400});
  auto& list = view.addComponent<eng::ScrollRect>();
  list.setContent(&content);
  list.setSpacing(5);
  for (int i = 0; i < 3; ++i) ASSERT_NE(list.addRow("Node"), nullptr);
  ASSERT_EQ(list.rows().size(), 3u);
  // The view's top edge is at 360 + 100 pixels; rows are 30 high with 5 between.
  for (int i = 0; i < 3; ++i) {
    const eng::ScreenRect r = list.rows()[static_cast<size_t>(i)]->getComponent<eng::RectTransform>()->screenRect();
    // For the third row, i is 2: its top is at 460 - 70 = 390 and its bottom 30 lower, at 360.
    EXPECT_EQ(r.max.y, 460.0f - 35.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(r.min.y, 430.0f - 35.0f * static_cast<float>(i)) << i;
  }
  // A hidden row takes no room once laid out again.
  list.rows()[0]->setActive(false);
  world.service<eng::Ui>().layout();
  EXPECT_EQ(list.rows()[0]->getComponent<eng::RectTransform>()->screenRect().max.y, 460.0f);
  list.clearRows();
  EXPECT_TRUE(list.rows().empty());
  // The list forgets its rows at once, but the row objects are destroyed only at the end of a
  // frame, so the children are counted after a step.
  world.step();
  EXPECT_EQ(content.childCount(), 0);
}

TEST(UiInputField, TypingCountsCharactersNotBytesAndEndsTheEditOnce) {
  eng::LogCapture log;
  eng::World world;
  SceneObject& canvasObject = world.createObject("Canvas");
  canvasObject.addComponent<eng::Canvas>();
  SceneObject& fieldObject = world.createObject("UserName", &canvasObject);
  auto& field = fieldObject.addComponent<eng::InputField>();
  field.setCharacterLimit(4);
  std::vector<std::string> changes, ends;
  field.onValueChanged().addListener([&](const std::string& t) { changes.push_back(t); });
  field.onEndEdit().addListener([&](const std::string& t) { ends.push_back(t); });
  // Six characters are typed, 18 bytes in UTF-8, against a limit of 4. A limit counted in bytes
  // would let only one whole character through.
  EXPECT_TRUE(world.service<eng::Ui>().type("/Canvas/UserName", "さくら子です"));
  EXPECT_EQ(field.text(), "さくら子");
  // One change is reported for each character accepted and none for the two over the limit.
  EXPECT_EQ(changes, (std::vector<std::string>{"さ", "さく", "さくら", "さくら子"}));
  EXPECT_EQ(ends, std::vector<std::string>{"さくら子"});
  field.setText("ab");
  field.setInteractable(false);
  EXPECT_FALSE(world.service<eng::Ui>().type("/Canvas/UserName", "c"));
  EXPECT_EQ(field.text(), "ab");
  EXPECT_TRUE(log.contains("not interactable"));
}

TEST(UiEvents, ListenerRemovingItselfAndAnotherDuringTheClick) {
  eng::UiEvent<> ev;
  std::vector<int> ran;
  // Declared before the first listener, which captures it by reference, and given its real id only
  // afterwards. Both ids are read when the event is invoked, by which time they are set.
  eng::UiEvent<>::ListenerId second = 0;
  eng::UiEvent<>::ListenerId first = ev.addListener([&] {
    ran.push_back(1);
    ev.removeListener(first);
    ev.removeListener(second);
    ev.addListener([&] { ran.push_back(3); });
  });
  second = ev.addListener([&] { ran.push_back(2); });
  ev.invoke();
  ev.invoke();
  // The first invoke runs listener 1, which removes itself and the second before the second's
  // turn, and the listener added meanwhile waits. The second invoke finds only that new one and
  // gives the 3.
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

// The component is JSON text put into a scene as it stands, and the message is a piece of text
// that the load error must contain.
struct BadUiCase {
  std::string component;
  std::string message;
};

class UiSceneErrors : public ::testing::TestWithParam<BadUiCase> {};

TEST_P(UiSceneErrors, NameTheFileTheObjectAndTheField) {
  eng::registerUiComponents();
  // One file per process: ctest runs the cases side by side.
  const auto file = std::filesystem::temp_directory_path() /
                    ("school-ui-bad-" + std::to_string(::getpid()) + ".json");
  {
    std::FILE* f = std::fopen(file.string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The fault always sits on the object W under Canvas, which is why the error has to name
    // /Canvas/W.
    const std::string text = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "W", "components": [)" + GetParam().component + "]}]}]}";
    std::fputs(text.c_str(), f);
    // Closed before loading, so that the buffered text is really in the file when the loader opens
    // it.
    std::fclose(f);
  }
  eng::LogCapture log;
  eng::World world;
  try {
    eng::loadScene(world, file);
    // Records the failure without leaving the test, so the temporary file is still removed below.
    ADD_FAILURE() << "loaded";
  } catch (const eng::SceneLoadError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(file.filename().string()), std::string::npos) << what;
    EXPECT_NE(what.find("/Canvas/W"), std::string::npos) << what;
    EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
  }
  std::filesystem::remove(file);
}

// Each case has one mistake: an unknown word, a number out of range, a list of the wrong length, a
// misspelt field, anchors the wrong way round, or a reference to an object that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Ui, UiSceneErrors,
    ::testing::Values(BadUiCase{R"({"type": "Canvas", "renderMode": "Screen"})", "renderMode"},
                      BadUiCase{R"({"type": "Canvas", "sortingOrder": 40000})", "sortingOrder"},
                      BadUiCase{R"({"type": "Image", "color": [1, 1, 1]})", "[r, g, b, a]"},
                      BadUiCase{R"({"type": "Image", "colour": [1, 1, 1, 1]})", "colour"},
                      BadUiCase{R"({"type": "RectTransform", "pivot": [0.5]})", "[x, y]"},
                      BadUiCase{R"({"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [0, 1]})", "anchorMin"},
                      BadUiCase{R"({"type": "Text", "alignment": "Middle"})", "alignment"},
                      BadUiCase{R"({"type": "ScrollRect", "content": "Nowhere"})", "Nowhere"}));

TEST(UiAssets, TitleMenuCanvasLoadsAndItsStartButtonClicks) {
  eng::registerUiComponents();
  // The in-game controls are the game's own components: here they are known by name only.
  for (const char* type : {"Joypad", "Joystick", "JoystickR", "TouchEventHandler", "TouchEventHandlerR", "CanvasFix",
                           "BtnShield", "APKManager", "EyeManager"})
    if (!eng::componentTypeRegistered(type))
      eng::registerComponentType(type, [](eng::SceneObject&, const eng::FieldReader& f) {
        // The answers are dropped: the fields are asked for by name only so that the reader has
        // been asked about them, and nothing is built from them.
        for (const char* field : {"touchEventHandler", "_cursor", "_radius", "privacy", "service", "more", "clean",
                                  "eyePanel", "closeButton"})
          (void)f.has(field);
      });
  eng::World world;
  eng::loadScene(world, kFixtures.parent_path().parent_path() / "assets" / "ui" / "canvas.json");
  Button* start = world.find("/Canvas/StartMenu/Button1")->getComponent<Button>();
  int n = 0;
  start->onClick().addListener([&] { ++n; });
  EXPECT_TRUE(world.service<eng::Ui>().click("/Canvas/StartMenu/Button1"));
  EXPECT_EQ(n, 1);
}

}  // namespace
