// The on-screen controls and the input functions of the manager, on the game's own canvas: the
// six pad buttons (click pulse, held state, flash), the two touch regions and the floating
// sticks, and how the functions merge them with the game pad.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/game.h"
#include "game/ads/receiver.h"
#include "game/core/main.h"
#include "game/core/snapshot.h"
#include "game/interface/joypad.h"
#include "game/interface/joystick.h"
#include "game/interface/touch_regions.h"

namespace game::testing {
namespace {

// Pad values set by the test, read at the next poll.
struct PadSource final : eng::InputSource {
  // Ordered with std::less<>, which allows lookup by string view or literal without building a
  // std::string.
  std::map<std::string, float, std::less<>> axes;
  std::set<std::string, std::less<>> buttons;
  // Replaces the whole pad state, so an axis or button the test has removed reads as released from
  // the next poll on. The event list is left alone: touches in tests that use this source come
  // from direct calls on the Ui.
  void poll(eng::World&, eng::InputDeviceState& state, std::vector<eng::InputEvent>&) override {
    state.axes = axes;
    state.buttons = buttons;
  }
};

// Records what a reader sees in each stage of each frame.
struct Probe final : eng::Behaviour {
  std::function<bool()> read;
  std::vector<uint64_t> inFixed, inUpdate, inLate;
  // Stores the frame number, not a flag, so a test can tell which frame saw the value, and a frame
  // with two fixed steps would appear twice. With no reader set nothing is recorded.
  void note(std::vector<uint64_t>& where) {
    if (read && read()) where.push_back(world().time().frameCount());
  }
  void fixedUpdate() override { note(inFixed); }
  void update() override { note(inUpdate); }
  void lateUpdate() override { note(inLate); }
};

// Builds a fresh world with the game's canvas for each test. The tests either go through the Ui
// (press, drag, release), feed a source that world.step() polls, or call a region's handlers
// directly to reach states the Ui would not easily give.
struct ControlsTest : ::testing::Test {
  static void SetUpTestSuite() { registerComponents(); }

  eng::World world;
  Main* main = nullptr;
  // Declared after world because members are initialised in declaration order and both references
  // come from the world's services.
  eng::Input& input = world.service<eng::Input>();
  eng::Ui& ui = world.service<eng::Ui>();

  ControlsTest() {
    Main::resetAllStatics();
    // The switch open, as the scene start of a store build leaves it: the attack button shows.
    Receiver::IsShielded = false;
    // The canvas has to be in the world before bindControls below, which ties Main to the sticks
    // and buttons found there.
    eng::loadScene(world, std::filesystem::path(SCHOOL_ASSET_DIR) / "ui" / "canvas.json");
    main = &world.createObject("Main").addComponent<Main>();
    // The tests call Main's input functions themselves, so the component stays disabled while the
    // world steps.
    main->setEnabled(false);
    main->bindControls();
    at("/Canvas/Game")->setActive(true);
    // This is frame 1. The first step in a test body is therefore frame 2, which the frame numbers
    // in the scripts below rely on.
    world.step();  // the controls start
  }
  // Statics outlive the fixture, so they are put back for whichever test runs next. The body runs
  // before the members are destroyed, so the world still exists at this point.
  ~ControlsTest() override {
    Main::resetAllStatics();
    Receiver::IsShielded = true;
  }

  // Also finds inactive objects, so the constructor can reach Game before switching it on. Callers
  // use the result unchecked, so the path has to exist in the canvas.
  eng::SceneObject* at(std::string_view path) const { return world.findIncludingInactive(path); }
  eng::Vec2 centreOf(std::string_view path) const {
    return at(path)->getComponent<eng::RectTransform>()->screenRect().center();
  }
  void script(const std::string& text) { input.setSource(std::make_unique<eng::ScriptedInput>(text, "test")); }
  // Installs a new source with nothing pressed and returns a reference to it. The reference is
  // taken before the move and stays valid because only the owning pointer moves; it ends when
  // another source is set.
  PadSource& pad() {
    auto source = std::make_unique<PadSource>();
    PadSource& p = *source;
    input.setSource(std::move(source));
    return p;
  }
  // Needs a bound stick that still exists: a test that destroys the stick must not call this
  // afterwards.
  Joystick& left() const { return *main->_joystickL.get(); }
  JoystickR& right() const { return *main->_joystickR.get(); }
  TouchRegion& leftRegion() const { return *at("/Canvas/Game/TouchRegion")->getComponent<TouchEventHandler>(); }
  TouchRegion& rightRegion() const { return *at("/Canvas/Game/TouchRegionR")->getComponent<TouchEventHandlerR>(); }
  // Moves a touch (or the pointer) without any widget being told.
  void touch(eng::InputEvent::Kind kind, int id, eng::Vec2 p) { input.applyPointerEvent({kind, id, p, {}, {}, {}}); }
};

using Kind = eng::InputEvent::Kind;

TEST_F(ControlsTest, StartBindsEveryControlAndHidesTheCursors) {
  ASSERT_NE(main->_joystickL.get(), nullptr);
  ASSERT_NE(main->_joystickR.get(), nullptr);
  for (const eng::Ref<Joypad>* r : {&main->_joypadA, &main->_joypadB, &main->_joypadX, &main->_joypadY,
                                    &main->_joypadL, &main->_joypadR})
    EXPECT_NE(r->get(), nullptr);
  EXPECT_EQ(&left().touchEventHandler.get()->object(), at("/Canvas/Game/TouchRegion"));
  EXPECT_EQ(&right().touchEventHandler.get()->object(), at("/Canvas/Game/TouchRegionR"));
  // The two sticks are different classes, so both are cast to their common base to share one set
  // of checks.
  for (FloatingStick* s : {static_cast<FloatingStick*>(&left()), static_cast<FloatingStick*>(&right())}) {
    ASSERT_TRUE(s->_cursor);
    // A hidden cursor is scaled to zero and not deactivated, so the pointer to it stays usable and
    // showing it is only a change of scale.
    EXPECT_EQ(s->_cursor->localScale(), eng::Vec3(0.0f));
    EXPECT_EQ(s->_stick.get(), at(s->object().path() + "/Stick"));
    EXPECT_FALSE(s->_stick->getComponent<eng::Image>()->raycastTarget()) << "the knob lets touches through";
  }
}

// The screen points the README gives for scripts, at the default 1280 x 720 screen.
TEST_F(ControlsTest, DefaultScreenPointsReachTheirControls) {
  // The last four points probe the split: 40 percent of 1280 is 512, so x = 511 is the last whole
  // pixel of the left region and 512 the first of the right one.
  struct Case {
    eng::Vec2 point;
    const char* path;
  } cases[] = {{{1170, 70}, "/Canvas/Game/Joypad/A"},  {{1250, 150}, "/Canvas/Game/Joypad/B"},
               {{1090, 150}, "/Canvas/Game/Joypad/X"}, {{1170, 230}, "/Canvas/Game/Joypad/Y"},
               {{1010, 260}, "/Canvas/Game/Joypad/L"}, {{1250, 260}, "/Canvas/Game/Joypad/R"},
               {{0, 360}, "/Canvas/Game/TouchRegion"}, {{511, 360}, "/Canvas/Game/TouchRegion"},
               {{512, 360}, "/Canvas/Game/TouchRegionR"}, {{900, 600}, "/Canvas/Game/TouchRegionR"}};
  for (const Case& c : cases) {
    eng::SceneObject* hit = ui.raycast(c.point);
    ASSERT_NE(hit, nullptr) << c.path;
    EXPECT_EQ(hit->path(), c.path) << c.point.x << ", " << c.point.y;
  }
  // The regions follow the screen: the split moves with the width.
  input.setResolution(1000, 600, true);
  // At a width of 1000 the split lies at 400, so 399 and 400 fall on different sides.
  EXPECT_EQ(ui.raycast({399, 300})->path(), "/Canvas/Game/TouchRegion");
  EXPECT_EQ(ui.raycast({400, 300})->path(), "/Canvas/Game/TouchRegionR");
}

TEST_F(ControlsTest, SideTestsSplitTheScreenAtFortyPercent) {
  input.setResolution(1000, 600, true);
  // The right region includes the split line and the right stick does not. At x = 400 the region
  // accepts the touch while the stick refuses it, and from 401 both accept.
  struct Case {
    float x;
    bool left, rightRegion, rightStick;
  } cases[] = {{0, true, false, false}, {399, true, false, false}, {400, false, true, false},
               {401, false, true, true}, {1000, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // Only the pointer moves and no touch is down, so the side tests judge the pointer's position.
    touch(Kind::PointerMove, eng::kMousePointerId, {c.x, 300});
    EXPECT_EQ(sideTouchOk(input, ScreenSide::Left), c.left);
    EXPECT_EQ(sideTouchOk(input, ScreenSide::RightRegion), c.rightRegion);
    EXPECT_EQ(sideTouchOk(input, ScreenSide::RightStick), c.rightStick);
    // The controls must agree with the free function, since each of them applies the test for its
    // own side.
    EXPECT_EQ(leftRegion().isTouchOk(), c.left);
    EXPECT_EQ(left().isTouchOk(), c.left);
    EXPECT_EQ(rightRegion().isTouchOk(), c.rightRegion);
    EXPECT_EQ(right().isTouchOk(), c.rightStick);
  }
}

TEST_F(ControlsTest, TwoFingersEachSideTakesTheFingerOnItsSide) {
  input.setResolution(1000, 600, true);
  // Each side looks at touches 0 and 1, prefers touch 1 when both are on its side, and reads the
  // pointer when neither is. In the last case touches 0 and 1 are at 710 and 800: the right side
  // reads 800, and the left side falls back to the pointer at 710 although touch 2 is at 100.
  struct Case {
    const char* label;
    std::vector<float> downs;  // x of touches 0, 1, ... in the order they go down
    float pointerLast;          // the pointer's last move (touch 0 moves there)
    float leftX, rightX;        // what each side reads
  } cases[] = {
      {"touch 0 left, 1 right", {100, 700}, -1, 100, 700},
      {"touch 0 right, 1 left", {700, 100}, -1, 100, 700},
      {"both left: touch 1 wins, the right side reads the pointer", {100, 300}, -1, 300, 300},
      {"a third touch is never considered", {700, 800, 100}, 710, 710, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Lifts four ids, more than any case puts down, so no touch is carried over from the case
    // before.
    for (int id = 0; id < 4; ++id) touch(Kind::PointerUp, id, {0, 0});
    input.poll();  // lifted touches go
    for (size_t id = 0; id < c.downs.size(); ++id) touch(Kind::PointerDown, static_cast<int>(id), {c.downs[id], 200});
    // A negative value means the pointer makes no further move after the last touch goes down.
    if (c.pointerLast >= 0) touch(Kind::PointerMove, 0, {c.pointerLast, 200});
    EXPECT_EQ(sidePoint(input, ScreenSide::Left).x, c.leftX);
    EXPECT_EQ(sidePoint(input, ScreenSide::RightRegion).x, c.rightX);
  }
}

TEST_F(ControlsTest, LeftStickFollowsTheFingerWithinItsRadiusAndHidesOnRelease) {
  const eng::Vec2 press{200, 300};
  ui.press(0, press);
  EXPECT_TRUE(leftRegion().IsPressing());
  EXPECT_TRUE(left().shown());
  EXPECT_EQ(left().object().localScale(), eng::Vec3(1.0f));
  EXPECT_EQ(centreOf("/Canvas/Game/Joystick"), press) << "the stick comes under the finger";
  EXPECT_EQ(left()._cursor->localScale(), eng::Vec3(0.5f));
  EXPECT_EQ(left().Position(), eng::Vec2(0.0f));

  // The stick's radius is 100 pixels here. From the press at (200, 300), 50 pixels right gives 0.5
  // and 250 pixels right is cut to 1. The finger at (350, 500) is (150, 200) away, a length of
  // 250, so only the direction (0.6, 0.8) is left.
  struct Step {
    eng::Vec2 finger;
    eng::Vec2 position;
  } steps[] = {{{250, 300}, {0.5f, 0}}, {{450, 300}, {1, 0}}, {{350, 500}, {0.6f, 0.8f}}, {{200, 240}, {0, -0.6f}}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.finger.x);
    ui.drag(0, s.finger);
    EXPECT_NEAR(left().Position().x, s.position.x, 1e-5f);
    EXPECT_NEAR(left().Position().y, s.position.y, 1e-5f);
    // The length is limited, not each component, so a diagonal push is no stronger than a straight
    // one. The small margin allows for rounding.
    EXPECT_LE(glm::length(left().Position()), 1.0f + 1e-6f);
    const eng::Vec2 cursor = centreOf("/Canvas/Game/Joystick/Cursor");
    // The cursor is not held within the radius: it stays under the finger even at (450, 300),
    // where Position is already at its limit.
    EXPECT_NEAR(cursor.x, s.finger.x, 1e-3f);
    EXPECT_NEAR(cursor.y, s.finger.y, 1e-3f);
    // No pad source is set, so Main's functions must give exactly the stick's own values.
    EXPECT_EQ(main->joystickLx(), left().Position().x);
    EXPECT_EQ(main->joystickLy(), left().Position().y);
  }
  EXPECT_TRUE(leftRegion().IsDragging());
  EXPECT_FALSE(rightRegion().IsPressing()) << "the other side never hears of it";
  // Passes if the right stick is hidden, and also if it is shown but at rest.
  EXPECT_FALSE(right().shown() && right().Position() != eng::Vec2(0.0f));

  ui.release(0, {200, 240});
  EXPECT_EQ(left().Position(), eng::Vec2(0.0f));
  EXPECT_FALSE(left().shown());
  EXPECT_EQ(left()._cursor->localScale(), eng::Vec3(0.0f));
  EXPECT_FALSE(leftRegion().IsPressing());
  EXPECT_FALSE(leftRegion().IsDragging());
  EXPECT_EQ(main->joystickLy(), 0.0f);
}

TEST_F(ControlsTest, RightStickNeedsATouchRightOfTheSplitLine) {
  input.setResolution(1000, 600, true);
  ui.press(0, {400, 300});  // on the line: the right region takes it, the right stick does not show
  EXPECT_TRUE(rightRegion().IsPressing());
  const eng::Vec3 before = right().object().localPosition();
  EXPECT_EQ(right().object().localPosition(), before);
  ui.release(0, {400, 300});
  ui.press(1, {700, 300});
  EXPECT_TRUE(right().shown());
  // 80 pixels up out of a radius of 100 gives 0.8, on this smaller screen too.
  ui.drag(1, {700, 380});
  EXPECT_NEAR(right().Position().y, 0.8f, 1e-5f);
  EXPECT_NEAR(main->rightStick().y, 0.8f, 1e-5f);
  ui.release(1, {700, 380});
  EXPECT_EQ(main->rightStick(), eng::Vec2(0.0f));
}

TEST_F(ControlsTest, RegionHandlersFollowTheirSideTest) {
  TouchRegion& r = rightRegion();
  int drags = 0, beginDrags = 0, endDrags = 0, endPresses = 0;
  r.onDrag.addListener([&](eng::Vec2) { ++drags; });
  r.onBeginDrag.addListener([&] { ++beginDrags; });
  r.onEndDrag.addListener([&] { ++endDrags; });
  r.onEndPress.addListener([&] { ++endPresses; });
  // The event data says x = 900 throughout. The handlers take the side from the input service, not
  // from this event, so moving the touch with touch() is enough to make them refuse the same event
  // later.
  const eng::PointerEventData e{0, {900, 300}, {5, 0}, {900, 300}};

  touch(Kind::PointerDown, 0, {900, 300});
  r.OnPointerDown(e);
  ASSERT_TRUE(r.IsPressing());
  // A drag step with no drag in progress only begins the drag.
  r.OnDrag(e);
  EXPECT_TRUE(r.IsDragging());
  EXPECT_EQ(beginDrags, 1);
  EXPECT_EQ(drags, 0);
  r.OnDrag(e);
  EXPECT_EQ(drags, 1);
  // The dictionary holds an entry for each pointer that is dragging; it must be empty again once
  // the drag has ended.
  EXPECT_EQ(r._draggingDataDict.size(), 1u);

  // The finger slid to the left side: its steps and its release are refused there ...
  touch(Kind::PointerMove, 0, {100, 300});
  r.OnDrag(e);
  EXPECT_EQ(drags, 1);
  // The refused release leaves the region pressed and fires no end of press, so listeners cannot
  // take this call as the end of the touch.
  r.OnPointerUp(e);
  EXPECT_TRUE(r.IsPressing());
  EXPECT_EQ(endPresses, 0);
  // ... but its drag end is always handled.
  r.OnEndDrag(e);
  EXPECT_FALSE(r.IsDragging());
  EXPECT_EQ(endDrags, 1);
  EXPECT_TRUE(r._draggingDataDict.empty());
}

TEST_F(ControlsTest, DragStepsCarryThePointersMoveAndTheChangeOfTheDragPoint) {
  std::vector<eng::Vec2> moves;
  std::vector<eng::Vec3> changes;
  rightRegion().onDrag.addListener([&](eng::Vec2 d) { moves.push_back(d); });
  rightRegion().onDragIn3D.addListener([&](eng::Vec3 d) { changes.push_back(d); });
  ui.press(0, {800, 300});
  ui.drag(0, {830, 300});  // past the threshold: the drag begins and takes its first step
  ui.drag(0, {830, 320});
  ui.drag(0, {810, 320});
  // The first step carries the full 30 pixels since the press, so the movement spent on reaching
  // the drag threshold is not lost.
  EXPECT_EQ(moves, (std::vector<eng::Vec2>{{30, 0}, {0, 20}, {-20, 0}}));
  // Without a main camera the drag point is the region's own point. The drag begins where the
  // first step is, so that step changes nothing.
  const std::vector<eng::Vec2> expected{{0, 0}, {0, 20}, {-20, 0}};
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t k = 0; k < changes.size(); ++k) {
    EXPECT_NEAR(changes[k].x, expected[k].x, 1e-4f) << k;
    EXPECT_NEAR(changes[k].y, expected[k].y, 1e-4f) << k;
    EXPECT_EQ(changes[k].z, 0.0f) << k;
  }
}

TEST_F(ControlsTest, ARefusedReleaseLeavesTheStickShownUntilTheDragEnds) {
  ui.press(0, {900, 300});
  // Starts the drag whose end is sent by hand below.
  ui.drag(0, {920, 300});
  ASSERT_TRUE(right().shown());
  TouchRegion& r = rightRegion();
  // Both this event and the touch itself are on the left side at x = 100, so the right region
  // refuses the release. The drag end has no such test and is what finally hides the stick.
  const eng::PointerEventData e{0, {100, 300}, {0, 0}, {900, 300}};
  touch(Kind::PointerMove, 0, {100, 300});
  r.OnPointerUp(e);
  EXPECT_TRUE(right().shown());
  r.OnEndDrag(e);
  EXPECT_FALSE(right().shown());
  EXPECT_EQ(right().Position(), eng::Vec2(0.0f));
}

TEST_F(ControlsTest, EventsKeepTheirDefaultHandlerAndUnsubscribeExactly) {
  // Not attached to any object: the default listeners are there from construction on, and firing
  // an event needs no scene.
  TouchEventHandler fresh;
  EXPECT_EQ(fresh.onPress.listenerCount(), 1);
  EXPECT_EQ(fresh.onPinch.listenerCount(), 1);
  fresh.onPress.invoke(true);  // nothing but the default runs

  TouchRegion& r = leftRegion();
  const int before = r.onBeginPress.listenerCount();
  std::vector<int> ran;
  // addListener returns a handle for this one listener. Removing by handle takes out the first
  // lambda and leaves the second, so two added and one removed gives one more than before.
  const auto first = r.onBeginPress.addListener([&] { ran.push_back(1); });
  r.onBeginPress.addListener([&] { ran.push_back(2); });
  r.onBeginPress.removeListener(first);
  r.onBeginPress.invoke();
  EXPECT_EQ(ran, std::vector<int>{2});
  EXPECT_EQ(r.onBeginPress.listenerCount(), before + 1);

  // A stick that goes takes its handlers with it.
  EXPECT_EQ(r.onEndDrag.listenerCount(), 2);  // the default and the left stick's
  // The region outlives the stick, so a handler left behind would be called for an object that is
  // gone. The count must drop from 2 to the default's 1.
  world.destroy(&left().object());
  world.step();
  EXPECT_EQ(r.onEndDrag.listenerCount(), 1);
  EXPECT_EQ(main->joystickLx(), 0.0f) << "a missing stick leaves the pad";
}

TEST_F(ControlsTest, AStickWithoutAKnobMakesOneThatTakesNoHits) {
  eng::SceneObject& base = world.createObject("Bare", at("/Canvas/Game"));
  base.addComponent<eng::RectTransform>();
  // Adding the component does not set it up yet. The knob is made when the stick starts, in the
  // next step of the world.
  Joystick& s = base.addComponent<Joystick>();
  EXPECT_FALSE(s.IsInitialized());
  world.step();
  // An assertion and not an expectation, because the lines below dereference the knob this step
  // creates.
  ASSERT_TRUE(s.IsInitialized());
  EXPECT_EQ(s._stick->parent(), &base);
  EXPECT_EQ(s._stick->name(), "Stick");
  ASSERT_NE(s._stick->getComponent<eng::Image>(), nullptr);
  EXPECT_FALSE(s._stick->getComponent<eng::Image>()->raycastTarget());
}

TEST_F(ControlsTest, PinchBeginsThenMeasuresAndEndsWithOneDraggingFinger) {
  TouchRegion& r = rightRegion();
  std::vector<std::string> seen;
  std::vector<float> changes;
  r.onBeginPinch.addListener([&] { seen.push_back("begin"); });
  r.onPinch.addListener([&](float d) {
    seen.push_back("pinch");
    changes.push_back(d);
  });
  r.onEndPinch.addListener([&] { seen.push_back("end"); });
  // The touches are put down on the right side first, since the region's handlers check the side
  // before they accept an event.
  touch(Kind::PointerDown, 0, {700, 300});
  touch(Kind::PointerDown, 1, {800, 300});
  r.OnBeginDrag({0, {700, 300}, {}, {700, 300}});
  r.OnBeginDrag({1, {800, 300}, {}, {800, 300}});
  // The first call with two dragging fingers only begins the pinch and reports no change;
  // measuring starts with the next call.
  r.OnPinch();
  EXPECT_TRUE(r.IsPinching());
  // Moves finger 1 from 800 to 860 while finger 0 stays at 700. The distance grows from 100 to
  // 160, so the next OnPinch reports 60.
  r.OnDrag({1, {860, 300}, {60, 0}, {800, 300}});
  r.OnPinch();
  EXPECT_EQ(seen, (std::vector<std::string>{"begin", "pinch"}));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_NEAR(changes[0], 60.0f, 1e-4f);
  r.OnPointerUp({0, {700, 300}, {}, {700, 300}});
  EXPECT_TRUE(r.IsPinching()) << "two fingers still drag";
  // Leaves one dragging finger. The same release of finger 0 that changed nothing above now ends
  // the pinch.
  r.OnEndDrag({1, {860, 300}, {}, {800, 300}});
  r.OnPointerUp({0, {700, 300}, {}, {700, 300}});
  EXPECT_FALSE(r.IsPinching());
  EXPECT_EQ(seen.back(), "end");
}

TEST_F(ControlsTest, UnforeseenPointerInputChangesNothingAndLogsNothing) {
  eng::LogCapture log;
  // Each stray input has its own pointer id, so no step can complete or cancel another one's press
  // or drag.
  ui.release(5, {200, 300});   // a lift with no press
  ui.drag(6, {220, 300});      // a move with no press
  ui.press(7, {-50, 900});     // outside the screen
  ui.drag(7, {-20, 900});
  ui.release(7, {-20, 900});
  leftRegion().OnEndDrag({8, {100, 100}, {}, {100, 100}});  // a drag end with no begin
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  for (TouchRegion* r : {&leftRegion(), &rightRegion()}) {
    EXPECT_FALSE(r->IsPressing());
    EXPECT_FALSE(r->IsDragging());
  }
  EXPECT_FALSE(left().shown());
  EXPECT_FALSE(right().shown());
  EXPECT_EQ(main->joystickLx(), 0.0f);
  EXPECT_EQ(main->rightStick(), eng::Vec2(0.0f));
}

// ---- the pad buttons and the input functions ---------------------------------------------------

TEST_F(ControlsTest, AClickIsSeenByEveryReaderOfItsFrameAndNoOther) {
  // The probe reads the button in all three stages, which shows where in the frame a click becomes
  // visible and where it is gone.
  Probe& probe = world.createObject("Probe").addComponent<Probe>();
  probe.read = [this] { return main->buttonA(); };
  script("@4 click /Canvas/Game/Joypad/A\n");
  for (int f = 0; f < 6; ++f) world.step();  // frames 2 to 7
  const uint64_t clickFrame = 4;
  EXPECT_EQ(probe.inUpdate, std::vector<uint64_t>{clickFrame});
  EXPECT_EQ(probe.inLate, std::vector<uint64_t>{clickFrame});
  EXPECT_TRUE(probe.inFixed.empty()) << "the fixed steps come before the input of the frame";

  // Between frames: the click belongs to the next frame, its fixed steps included.
  input.setSource(nullptr);
  ui.click("/Canvas/Game/Joypad/A");
  // The frame in progress must not change its answer: the click is stored for the next frame.
  EXPECT_FALSE(main->buttonA());
  const uint64_t next = world.time().frameCount() + 1;
  world.step();
  // The second step shows that the click lasts one frame; a click that stayed on would add a third
  // entry to the probe's lists.
  world.step();
  EXPECT_EQ(probe.inUpdate.back(), next);
  EXPECT_EQ(probe.inLate.back(), next);
  EXPECT_EQ(probe.inUpdate.size(), 2u);
  EXPECT_FALSE(main->buttonA());
}

TEST_F(ControlsTest, PadButtonsClickAtTheirReleaseAndHoldBefore) {
  using Fn = bool (Main::*)() const;
  struct Case {
    int button;
    Fn click;
    Fn hold;  // null: no held function
  } cases[] = {{0, &Main::buttonA, &Main::buttonAdown}, {1, &Main::buttonB, nullptr},
               {2, &Main::buttonX, &Main::buttonXdown}, {3, &Main::buttonY, nullptr},
               {4, &Main::buttonL, &Main::buttonLdown}, {5, &Main::buttonR, &Main::buttonRdown}};
  // Every function is asked in every frame, not only the expected one, so a button that also
  // answers through another function is caught.
  const Fn clicks[] = {&Main::buttonA, &Main::buttonB, &Main::buttonX, &Main::buttonY, &Main::buttonL, &Main::buttonR};
  const Fn holds[] = {&Main::buttonAdown, &Main::buttonLdown, &Main::buttonRdown, &Main::buttonXdown};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // A new source for each case starts with all buttons up.
    PadSource& p = pad();
    const std::string name = "joystick button " + std::to_string(c.button);
    std::vector<int> clickedAt, heldAt;
    // Two frames at rest, ten with the button held (2 to 11), the release at 12 and one more
    // frame, 13, in which the click must already be gone.
    for (int f = 0; f < 14; ++f) {
      if (f == 2) p.buttons.insert(name);
      if (f == 12) p.buttons.clear();
      world.step();
      for (Fn fn : clicks)
        if ((main->*fn)()) {
          EXPECT_EQ(fn, c.click);
          clickedAt.push_back(f);
        }
      for (Fn fn : holds)
        if ((main->*fn)()) {
          // For B and Y the expected function is null, so any held function that answers true
          // fails here. That is why the list of held frames can be skipped for them below.
          EXPECT_EQ(fn, c.hold);
          heldAt.push_back(f);
        }
    }
    EXPECT_EQ(clickedAt, std::vector<int>{12});
    if (c.hold) {
      EXPECT_EQ(heldAt, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    }
  }
}

TEST_F(ControlsTest, OnScreenButtonHeldThenReleasedOverItClicksOnce) {
  const eng::Vec2 x = centreOf("/Canvas/Game/Joypad/X");
  Joypad& pad = *main->_joypadX.get();
  // The release is 20 pixels above the press but still over the button, so it counts as a click:
  // the finger may move a little.
  script("@3 press 0 " + std::to_string(x.x) + " " + std::to_string(x.y) + "\n@12 release 0 " + std::to_string(x.x) +
         " " + std::to_string(x.y + 20) + "\n");
  std::vector<int> down, clicked;
  // Starts at 2 so that f equals the world's frame number and can be compared with the script's @3
  // and @12.
  for (int f = 2; f <= 14; ++f) {
    world.step();
    if (main->buttonXdown()) down.push_back(f);
    if (main->buttonX()) clicked.push_back(f);
    if (f == 5) {
      EXPECT_EQ(pad.im->color().a, 1.0f) << "a pressed button is drawn opaque";
    }
  }
  // Held from the press up to the frame before the release. In frame 12 the button is no longer
  // down and the click is reported instead, so the two never overlap.
  EXPECT_EQ(down, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(clicked, std::vector<int>{12});
  EXPECT_FALSE(pad.onDown);
  EXPECT_TRUE(pad.onUp);
  EXPECT_EQ(pad.runningRoutines(), 1) << "the click's flash";
}

TEST_F(ControlsTest, APressReleasedOutsideTheButtonIsNoClick) {
  const eng::Vec2 y = centreOf("/Canvas/Game/Joypad/Y");
  Joypad& pad = *main->_joypadY.get();
  // cc and sc hold the colour and scale the button returns to after a flash.
  const eng::Vec4 start = pad.cc;
  ui.press(0, y);
  EXPECT_TRUE(pad.onDown);
  EXPECT_FALSE(pad.onUp);
  ui.drag(0, {700, 500});
  ui.release(0, {700, 500});
  // Clicks show up in the frame after a direct call, so without this step the check of buttonY
  // would pass even if a click had been stored.
  world.step();
  EXPECT_FALSE(pad.onDown);
  EXPECT_FALSE(main->buttonY());
  EXPECT_EQ(pad.runningRoutines(), 0) << "no flash";
  EXPECT_EQ(pad.im->color(), start);
  EXPECT_EQ(pad.object().localScale(), pad.sc);
}

TEST_F(ControlsTest, FlashBrightensGrowsShrinksAndRestoresIn21Frames) {
  Joypad& pad = *main->_joypadB.get();
  // Sets a look with easy numbers. The scale must also be given to the object, because sc is only
  // the value the flash works from.
  pad.cc = eng::Vec4(1, 1, 1, 0.5f);
  pad.sc = eng::Vec3(2.0f);
  pad.object().setLocalScale(pad.sc);
  ui.click("/Canvas/Game/Joypad/B");
  // The flash runs its first step at the click; one step per frame after it.
  std::vector<float> alpha{pad.im->color().a}, scale{pad.object().localScale().x};
  for (int f = 0; f < 21; ++f) {
    world.step();
    alpha.push_back(pad.im->color().a);
    scale.push_back(pad.object().localScale().x);
    // The twentieth step has already restored the look, but the routine ends only in the step
    // after it, the twenty-first.
    if (f == 19) {
      EXPECT_EQ(pad.runningRoutines(), 1);
    }
  }
  EXPECT_EQ(pad.runningRoutines(), 0);
  // Entries 0 to 9 are the growth, 10 to 19 the shrinking and 20 the restored look. The increments
  // 0, 0.1 up to 0.9 add up to 4.5, so alpha goes from 0.5 to 5 and is not limited to 1.
  float a = 0.5f;
  for (int j = 0; j < 10; ++j) {
    a += static_cast<float>(j) / 10.0f;
    EXPECT_NEAR(alpha[j], a, 1e-5f) << "grow " << j;
    EXPECT_NEAR(scale[j], 2.0f * (1.0f + 0.05f * static_cast<float>(j)), 1e-5f) << "grow " << j;
  }
  EXPECT_NEAR(alpha[9], 5.0f, 1e-5f) << "4.5 above the start at the end of the growth";
  for (int j = 0; j < 10; ++j) {
    a -= static_cast<float>(j) / 10.0f;
    EXPECT_NEAR(alpha[10 + j], a, 1e-5f) << "shrink " << j;
    // Shrinking starts at 1.5 times the base, above the last growth step of 1.45, and reaches
    // 1.05. On a base of 2 that is 3.0 down to 2.1.
    EXPECT_NEAR(scale[10 + j], 2.0f * (1.5f - 0.05f * static_cast<float>(j)), 1e-5f) << "shrink " << j;
  }
  // Exact comparison: the last step writes the stored start values back. Counting down alone would
  // leave the scale at 2.1 and could leave a rounding error in alpha.
  EXPECT_EQ(alpha[20], 0.5f);
  EXPECT_EQ(scale[20], 2.0f);
}

TEST_F(ControlsTest, OverlappingFlashesEndOnTheStartLook) {
  Joypad& pad = *main->_joypadL.get();
  const eng::Vec4 start = pad.cc;
  ui.click("/Canvas/Game/Joypad/L");
  for (int f = 0; f < 5; ++f) world.step();
  ui.click("/Canvas/Game/Joypad/L");
  // The first flash is over by now, 24 steps after its click. The second is at its last shrink
  // step, at 1.05 times the base scale; the two steps that follow restore the look and end the
  // routine.
  for (int f = 0; f < 19; ++f) world.step();
  EXPECT_NE(pad.object().localScale(), pad.sc) << "the second flash still runs";
  world.step();
  world.step();
  EXPECT_EQ(pad.im->color(), start);
  EXPECT_EQ(pad.object().localScale(), pad.sc);
  EXPECT_EQ(pad.runningRoutines(), 0);
}

TEST_F(ControlsTest, AHiddenPadTakesNoTouchesAndThePadStillDrives) {
  at("/Canvas/Game/Joypad")->setActive(false);
  // The centre of button A on the default screen, where the right touch region lies beneath it.
  const eng::Vec2 a{1170, 70};
  ui.press(0, a);
  EXPECT_FALSE(main->_joypadA->onDown);
  EXPECT_TRUE(rightRegion().IsPressing()) << "the region under it takes the touch";
  ui.release(0, a);
  PadSource& p = pad();
  p.buttons.insert("joystick button 0");
  world.step();
  EXPECT_TRUE(main->buttonAdown());
  p.buttons.clear();
  world.step();
  EXPECT_TRUE(main->buttonA());
}

TEST_F(ControlsTest, LeftStickComponentsFallBackToThePadOneByOne) {
  // An on-screen component that is not 0 wins, and only a 0 is filled from the pad, separately for
  // x and y. With (0.3, 0) on screen and (-1, 0.4) on the pad the result is (0.3, 0.4). The last
  // case shows that a pad value that is not a number reads as 0 and that 2 is cut to 1.
  struct Case {
    eng::Vec2 onScreen;
    float padX, padY;
    eng::Vec2 read;
  } cases[] = {{{0, 0}, 0.7f, 0, {0.7f, 0}},          {{0.3f, 0}, 0.9f, 0, {0.3f, 0}},
               {{0.3f, 0}, -1, 0.4f, {0.3f, 0.4f}},   {{0, -0.5f}, 0.2f, 1, {0.2f, -0.5f}},
               {{0, 0}, std::numeric_limits<float>::quiet_NaN(), 2, {0, 1}}};
  PadSource& p = pad();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.padX);
    // Position is the offset divided by the radius, so multiplying by the radius here sets exactly
    // the wanted value.
    left()._stickPosition(eng::Vec3(c.onScreen * left()._radius, 0));
    p.axes = {{"Horizontal", c.padX}, {"Vertical", c.padY}};
    // Pad axes are only read at a poll, so they take effect with this step.
    world.step();
    EXPECT_NEAR(main->joystickLx(), c.read.x, 1e-6f);
    EXPECT_NEAR(main->joystickLy(), c.read.y, 1e-6f);
  }
}

TEST_F(ControlsTest, RightStickRuleTakesThePadPairAndFillsZerosFromTheScreen) {
  // Main::axis picks the pad axes. 0 reads Horizontal2 and Vertical2, 1 reads Horizontal3 and
  // Horizontal2, and the other values tried, -1 included, read Horizontal3 and Vertical2.
  struct Case {
    int axis;
    eng::Vec2 onScreen;
    eng::Vec2 read;
  } cases[] = {
      {0, {0, 0}, {0.2f, 0.3f}}, {1, {0, 0}, {0.4f, 0.2f}}, {2, {0, 0}, {0.4f, 0.3f}}, {5, {0, 0}, {0.4f, 0.3f}},
      {-1, {0, 0}, {0.4f, 0.3f}},
  };
  PadSource& p = pad();
  // Three different values, so each result shows which axis it came from.
  p.axes = {{"Horizontal2", 0.2f}, {"Vertical2", 0.3f}, {"Horizontal3", 0.4f}};
  world.step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    Main::axis = c.axis;
    EXPECT_NEAR(main->rightStick().x, c.read.x, 1e-6f);
    EXPECT_NEAR(main->rightStick().y, c.read.y, 1e-6f);
  }
  // With pad y exactly 0 the on-screen right stick fills it in; x stays the pad's.
  Main::axis = 1;
  p.axes = {{"Horizontal3", 0.4f}, {"Horizontal2", 0.0f}};
  // With a radius of 100 this puts the on-screen stick at (-0.5, 0.7). The pad's x of 0.4 still
  // wins, the opposite order of the left stick, where the screen comes first.
  right()._stickPosition(eng::Vec3(-50, 70, 0));
  world.step();
  EXPECT_NEAR(main->rightStick().x, 0.4f, 1e-6f);
  EXPECT_NEAR(main->rightStick().y, 0.7f, 1e-6f);
  // With no axes the pad reads 0 for x as well, so the screen's -0.5 now comes through.
  p.axes.clear();
  world.step();
  EXPECT_NEAR(main->rightStick().x, -0.5f, 1e-6f);
  EXPECT_EQ(main->joystickRx(), 0.0f) << "the right stick reaches the game only through the rule";
}

TEST_F(ControlsTest, SnapshotShowsTheControlsAsRead) {
  PadSource& p = pad();
  p.axes = {{"Vertical2", 0.5f}};
  p.buttons = {"joystick button 5"};
  // Polls the pad before the touch. The press and drag below act at once and need no step of their
  // own before the snapshot.
  world.step();
  ui.press(0, {200, 300});
  // 100 pixels up is the full radius, hence the 1.0 expected for the left stick's y.
  ui.drag(0, {200, 400});
  const auto snap = worldSnapshot(world);
  // Refers into snap, which has to stay alive for as long as this is used.
  const auto& in = snap["main"]["input"];
  EXPECT_EQ(in["joystickLy"], 1.0f);
  EXPECT_EQ(in["joystickRy"], 0.5f);
  EXPECT_EQ(in["buttonRdown"], true);
  EXPECT_EQ(in["rightStick"], nlohmann::ordered_json::array({0.0f, 0.5f}));
  EXPECT_EQ(in["_joystickL"]["shown"], true);
  EXPECT_EQ(in["_joystickL"]["Position"], nlohmann::ordered_json::array({0.0f, 1.0f}));
  EXPECT_EQ(in["touchEventHandler"]["IsPressing"], true);
  EXPECT_EQ(in["touchEventHandler"]["IsDragging"], true);
  EXPECT_EQ(in["touchEventHandlerR"]["IsPressing"], false);
  EXPECT_EQ(in["_joypadA"]["onDown"], false);
}

}  // namespace
}  // namespace game::testing
