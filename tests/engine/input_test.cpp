/*
 * Drives the input service from scripted sources instead of real devices and checks what game code
 * reads from it frame by frame. The ScriptRun tests load a script file, run the world to the end,
 * and only then look up single frames in the readings that a behaviour stored during its updates.
 * The other tests feed short inline scripts to ScriptedInput to check timing, parse errors and
 * quoting, or question the Input service directly about misuse, the gyroscope and mouse button
 * edges. A source takes effect when the world steps, so a test that expects scripted input has to
 * set the source first and step afterwards.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_script.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "engine/core/world.h"

namespace {

using eng::Input;
using eng::ScriptedInput;
using eng::TouchPhase;
using eng::Vec2;

// The frame numbers and positions asserted in the ScriptRun tests come from this script, so the
// script and those tests have to change together.
const std::filesystem::path kScript = std::filesystem::path(SCHOOL_FIXTURE_DIR) / "input" / "title.script";

// What one behaviour reads of the input in its update, frame by frame.
struct Reading {
  uint64_t frame = 0;
  float horizontal = 0, vertical = 0;
  bool aHeld = false, aDown = false, aUp = false;
  bool spaceDown = false;
  int touches = 0;
  TouchPhase phase = TouchPhase::Stationary;
  Vec2 touchDelta{0};
  Vec2 pointer{0};
  bool mouseHeld = false;
  bool clicked = false;
};

// Copies the input state in each update, because the service answers for the current frame and
// edges such as aDown are gone one frame later.
struct Reader : eng::Behaviour {
  std::vector<Reading> readings;
  eng::Button* button = nullptr;
  void update() override {
    const Input& in = world().service<Input>();
    Reading r;
    r.frame = world().time().frameCount();
    r.horizontal = in.getAxis("Horizontal");
    r.vertical = in.getAxis("Vertical");
    r.aHeld = in.getButton("joystick button 0");
    r.aDown = in.getButtonDown("joystick button 0");
    r.aUp = in.getButtonUp("joystick button 0");
    r.spaceDown = in.getKeyDown("Space");
    r.touches = in.touchCount();
    // With no touch down, phase and touchDelta keep their defaults, Stationary and zero, so those
    // two mean something only when touches is above 0.
    if (r.touches > 0) {
      r.phase = in.getTouch(0).phase;
      r.touchDelta = in.getTouch(0).deltaPosition;
    }
    r.pointer = in.mousePosition();
    r.mouseHeld = in.getMouseButton(0);
    // A reader without a button records false here; the null test comes first, so the pointer is
    // not followed.
    r.clicked = button && button->clickedThisFrame();
    readings.push_back(r);
  }
  // Frames count from 1 and one reading is stored per frame, so frame 60 sits at index 59. A frame
  // that was not run, or frame 0, throws std::out_of_range from vector::at.
  const Reading& at(uint64_t frame) const { return readings.at(frame - 1); }
};

struct ScriptRun : ::testing::Test {
  void SetUp() override {
    eng::registerUiComponents();
    // The names nest into the path /Canvas/StartMenu/Button1. A script that clicks by path depends
    // on them, so renaming an object here also means changing the script.
    eng::SceneObject& canvas = world.createObject("Canvas");
    canvas.addComponent<eng::Canvas>();
    eng::SceneObject& menu = world.createObject("StartMenu", &canvas);
    eng::SceneObject& b = world.createObject("Button1", &menu);
    // A width of 200 centred on x = 640 gives the span 540..740 that the pointer test relies on.
    b.addComponent<eng::RectTransform>().setSizeDelta({200, 100});
    b.addComponent<eng::Image>();
    reader.button = &b.addComponent<eng::Button>();
    reader.button->onClick().addListener([this] { clickFrames.push_back(world.time().frameCount()); });
    world.service<Input>().setSource(ScriptedInput::load(kScript));
  }
  // Members are constructed in this order: the capture exists before the world and outlives it,
  // and the reader can only be created once the world is there.
  eng::LogCapture log;
  eng::World world;
  Reader& reader = world.createObject("Reader").addComponent<Reader>();
  std::vector<uint64_t> clickFrames;
};

TEST_F(ScriptRun, HeldValuesStartAtTheirFrameAndEdgesLastOneFrame) {
  world.run(140);
  EXPECT_EQ(reader.at(59).horizontal, 0.0f);
  EXPECT_EQ(reader.at(60).horizontal, 1.0f);
  EXPECT_EQ(reader.at(140).horizontal, 1.0f);
  // @0.5s is frame 30 at 1/60 s, not 31.
  EXPECT_EQ(reader.at(29).vertical, 0.0f);
  EXPECT_EQ(reader.at(30).vertical, -0.5f);

  // The button is down for one frame: held and down in 90, then up in 91. The frame that reports
  // the release no longer reports the button as held, and the frames on either side show that no
  // edge lingers.
  for (uint64_t f = 85; f <= 95; ++f) {
    const Reading& r = reader.at(f);
    EXPECT_EQ(r.aHeld, f == 90) << f;
    EXPECT_EQ(r.aDown, f == 90) << f;
    EXPECT_EQ(r.aUp, f == 91) << f;
  }
  for (uint64_t f = 125; f <= 135; ++f) EXPECT_EQ(reader.at(f).spaceDown, f == 130) << f;
}

TEST_F(ScriptRun, PointerEventsMoveTouchesAndClickWhereTheFingerLifts) {
  world.run(140);
  EXPECT_EQ(reader.at(99).touches, 0);
  EXPECT_EQ(reader.at(100).touches, 1);
  EXPECT_EQ(reader.at(100).phase, TouchPhase::Began);
  EXPECT_EQ(reader.at(101).phase, TouchPhase::Stationary);
  EXPECT_EQ(reader.at(105).phase, TouchPhase::Moved);
  // The finger moves from 640 to 700 within this frame, hence a delta of 60; the next frame must
  // read zero, not the old delta.
  EXPECT_EQ(reader.at(105).touchDelta, Vec2(60, 0));
  EXPECT_EQ(reader.at(106).touchDelta, Vec2(0, 0));
  // The touch is still listed in the frame in which it ends and disappears in the next one. The
  // mouse button that stands for it behaves differently: it already reads as released in frame
  // 110.
  EXPECT_EQ(reader.at(110).phase, TouchPhase::Ended);
  EXPECT_EQ(reader.at(111).touches, 0);
  // The pointer follows the finger; mouse button 0 stands for it while it is down.
  EXPECT_EQ(reader.at(105).pointer, Vec2(700, 360));
  EXPECT_TRUE(reader.at(109).mouseHeld);
  EXPECT_FALSE(reader.at(110).mouseHeld);
  // Pressed on the button (540..740) and lifted at 700, still on it: a click in frame 110, then
  // the scripted click by path in frame 120; each seen by the reader in that frame only.
  EXPECT_EQ(clickFrames, (std::vector<uint64_t>{110, 120}));
  for (uint64_t f = 105; f <= 125; ++f) EXPECT_EQ(reader.at(f).clicked, f == 110 || f == 120) << f;
  // Nothing may be left in the queue after frame 140, which shows that the whole script was
  // played.
  EXPECT_EQ(dynamic_cast<ScriptedInput*>(world.service<Input>().source())->pendingCount(), 0u);
}

TEST(ScriptTiming, EventsWhoseMomentPassedFireAtTheFirstPollInFileOrder) {
  eng::World world;
  world.run(10);
  auto& input = world.service<Input>();
  // The source arrives after frame 10, so its first poll is in frame 11. By then @5 and @0.1s
  // (frame 6 at 60 frames a second) have passed and both fire at once, while @12 waits for its own
  // frame although it stands first in the text.
  input.setSource(std::make_unique<ScriptedInput>("@12 axis Horizontal 0.25\n@5 axis Horizontal -1\n@0.1s screen 800 600\n", "late"));
  world.step();  // frame 11
  EXPECT_EQ(input.getAxis("Horizontal"), -1.0f);
  EXPECT_EQ(input.screenWidth(), 800);
  world.step();
  EXPECT_EQ(input.getAxis("Horizontal"), 0.25f);
}

struct BadLine {
  std::string text;
  std::string message;  // after "bad.script:LINE: "
};

class ScriptErrors : public ::testing::TestWithParam<BadLine> {};

// Compares the whole message, so a change to the parser's wording or to its lists of commands and
// names needs the same change in the table below.
TEST_P(ScriptErrors, NameTheSourceAndTheLine) {
  const BadLine& c = GetParam();
  // The bad line is the third, after a comment and a good line.
  const std::string text = "# intro\n@1 axis Horizontal 1\n" + c.text + "\n@2 key a down\n";
  try {
    // The whole text is parsed in the constructor, so a bad line is reported without a world and
    // before any event plays.
    ScriptedInput s(text, "bad.script");
    ADD_FAILURE() << "parsed: " << c.text;
  } catch (const eng::ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), "bad.script:3: " + c.message);
  }
}

// The rows with nan and inf matter because C number parsing such as strtod accepts those words;
// the script parser has to refuse them itself.
INSTANTIATE_TEST_SUITE_P(
    Input, ScriptErrors,
    ::testing::Values(
        BadLine{"60 axis Horizontal 1", "a line starts with @FRAME or @SECONDSs, got '60'"},
        BadLine{"@0 key a down", "frames count from 1: @0 never comes"},
        BadLine{"@1.5 key a down", "the frame must be a whole number, like @120, or seconds, like @2.5s, got '@1.5'"},
        BadLine{"@-1s key a down", "the time must be seconds at or above 0, like @2.5s, got '@-1s'"},
        BadLine{"@10", "a command must follow '@10'"},
        BadLine{"@10 jump", "unknown command 'jump' (axis, button, key, mouse, press, drag, release, click, type, native, gyro, screen)"},
        BadLine{"@10 axis Horizontal 1.5", "the axis value must be in -1..1, got '1.5'"},
        BadLine{"@10 axis Sideways 1", "no axis 'Sideways' (Horizontal, Vertical, Horizontal2, Vertical2, Horizontal3, Mouse X, Mouse Y, Mouse ScrollWheel)"},
        BadLine{"@10 button joystick button 0 down", "too many words; usage: @WHEN button \"joystick button N\" down|up"},
        BadLine{"@10 button \"joystick button 20\" down", "no pad button 'joystick button 20' (\"joystick button 0\" to \"joystick button 19\")"},
        BadLine{"@10 key Space held", "expected 'down' or 'up', got 'held'"},
        BadLine{"@10 press 1 640", "too few words; usage: @WHEN press POINTER X Y"},
        BadLine{"@10 press one 640 360", "the pointer id must be a whole number, got 'one'"},
        BadLine{"@10 drag 1 x 360", "x must be a number, got 'x'"},
        BadLine{"@10 axis Horizontal nan", "the axis value must be a number, got 'nan'"},
        BadLine{"@10 press 1 inf 360", "x must be a number, got 'inf'"},
        BadLine{"@10 gyro 0 0 0 inf", "w must be a number, got 'inf'"},
        BadLine{"@infs key a down", "the time must be seconds at or above 0, like @2.5s, got '@infs'"},
        BadLine{"@10 type /Canvas/Field \"hello", "a quoted word has no closing '\"'"},
        BadLine{"@10 mouse 3 down", "the mouse button must be in 0..2, got '3'"},
        BadLine{"@10 screen 0 720", "the width must be in 1..100000, got '0'"},
        BadLine{"@10 gyro 0 0 0 0", "the gyroscope attitude must not be zero"},
        BadLine{"@10 native AttackBtnMgr SetShowAttackBtn", "too few words; usage: @WHEN native OBJECT MESSAGE TEXT"}));

TEST(ScriptFile, QuotedWordsKeepSpacesAndEscapes) {
  eng::World world;
  eng::registerUiComponents();
  eng::SceneObject& canvas = world.createObject("Canvas");
  canvas.addComponent<eng::Canvas>();
  auto& field = world.createObject("Text Field", &canvas).addComponent<eng::InputField>();
  world.service<Input>().setSource(
      std::make_unique<ScriptedInput>(R"(@1 type "/Canvas/Text Field" "say \"hi\" \\ ok")", "quotes"));
  world.step();
  EXPECT_EQ(field.text(), R"(say "hi" \ ok)");
}

TEST(ScriptFile, MissingFileIsAnErrorNamingIt) {
  try {
    ScriptedInput::load("/nonexistent/run.script");
    ADD_FAILURE();
  } catch (const eng::ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/run.script"), std::string::npos);
  }
}

TEST(InputService, MisuseIsLoggedOnceAndAnsweredSafely) {
  eng::LogCapture log;
  eng::World world;
  auto& input = world.service<Input>();
  // The misspelt axis name is the input under test. It is asked for twice so that the count below
  // can show that only the first request was logged.
  EXPECT_EQ(input.getAxis("Horizonal"), 0.0f);
  EXPECT_EQ(input.getAxis("Horizonal"), 0.0f);
  EXPECT_FALSE(input.getButton("Fire1"));
  EXPECT_FALSE(input.getMouseButton(7));
  EXPECT_EQ(input.getTouch(0).fingerId, 0);
  int axisLines = 0;
  for (const std::string& l : log.lines()) axisLines += l.find("Horizonal") != std::string::npos;
  EXPECT_EQ(axisLines, 1);
  EXPECT_TRUE(log.contains("Fire1"));
  // Nothing to read without a source: idle, the default screen, the gyroscope at rest.
  world.step();
  EXPECT_EQ(input.screenWidth(), eng::kDefaultScreenWidth);
  EXPECT_EQ(input.screenHeight(), eng::kDefaultScreenHeight);
  // A zero width is refused and the former size stays.
  input.setResolution(0, 10, true);
  EXPECT_EQ(input.screenWidth(), eng::kDefaultScreenWidth);
}

TEST(InputService, GyroscopeReadsOnlyWhileEnabled) {
  eng::World world;
  auto& input = world.service<Input>();
  input.setSource(std::make_unique<ScriptedInput>("@1 gyro 0 0 1 1\n", "gyro"));
  world.step();
  // The attitude has already arrived but reads as identity while the gyroscope is off. Switching
  // it on shows the value without another step; z = w = 1 is a turn of 2 * atan(1/1) = 90 degrees.
  EXPECT_EQ(input.gyroAttitude(), eng::kIdentity);
  input.setGyroEnabled(true);
  EXPECT_NEAR(eng::angle(input.gyroAttitude(), eng::kIdentity), 90.0f, 1e-3f);
}

TEST(InputService, GyroscopeAttitudeOfAnyScaleIsTheSameRotation) {
  // The same rotation at three scales. 3e36 squared overflows a float, and 2e-6 squared is only
  // 4e-12, so a plain normalise would break on the one and a coarse test for zero length would
  // reject the other.
  for (const char* parts : {"0 0 1 1", "0 0 3e36 3e36", "0 0 2e-6 2e-6"}) {
    SCOPED_TRACE(parts);
    eng::World world;
    auto& input = world.service<Input>();
    input.setSource(std::make_unique<ScriptedInput>(std::string("@1 gyro ") + parts + "\n", "gyro"));
    input.setGyroEnabled(true);
    world.step();
    EXPECT_NEAR(eng::angle(input.gyroAttitude(), eng::kIdentity), 90.0f, 1e-3f);
  }
}

TEST(InputService, MouseButtonsHaveEdgesLikePadButtons) {
  eng::World world;
  auto& input = world.service<Input>();
  input.setSource(std::make_unique<ScriptedInput>("@2 mouse 1 down\n@4 mouse 1 up\n", "mouse"));
  std::vector<std::string> seen;
  // Each frame becomes three letters for held, down and up. Down at 2 and up at 4 means held in
  // frames 2 and 3, with each edge in one frame only.
  for (int f = 1; f <= 5; ++f) {
    world.step();
    seen.push_back(std::string(input.getMouseButton(1) ? "H" : "-") + (input.getMouseButtonDown(1) ? "D" : "-") +
                   (input.getMouseButtonUp(1) ? "U" : "-"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"---", "HD-", "H--", "--U", "---"}));
}

}  // namespace
