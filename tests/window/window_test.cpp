// The window on the real school under a virtual display: what it draws where, the events it
// feeds the input service, its pictures, and that drawing changes nothing of the game.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/snapshot.h"
#include "tests/window/virtual_display.h"
#include "window/game_window.h"
#include "window/scene_drawer.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool near(const Rgb& o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
  }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

Rgb toRgb(eng::Vec4 c) {
  auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/school-window-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A hidden 1280 x 720 window and, when asked, the school loaded into a headless world it draws.
class WindowTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1280, kHeight = 720;

  void SetUp() override {
    std::string why;
    if (!school_test::VirtualDisplay::ensure(why)) GTEST_SKIP() << why;
    win::WindowDef def;
    def.width = kWidth;
    def.height = kHeight;
    def.hidden = true;
    def.vsync = false;
    std::string error;
    window_ = win::GameWindow::open(def, error);
    ASSERT_TRUE(window_) << error;
  }

  void TearDown() override {
    world_.reset();
    window_.reset();
  }

  app::RunOptions options(const fs::path& data) const {
    app::RunOptions o;
    o.assetRoot = SCHOOL_ASSET_DIR;
    o.dataDir = data;
    o.seed = 5;
    return o;
  }

  // The school as `school run` opens it, drawn by the window (or not, for the comparison).
  // `feedsInput` false: drawn, but with no input source, like the headless world beside it.
  void openSchool(bool drawn = true, const fs::path& data = {}, bool feedsInput = true) {
    std::ostringstream err;
    world_ = app::openSchool(options(data.empty() ? data_.path() : data), true, err, [&](eng::World& w) {
      if (drawn) window_->attach(w);
      if (drawn && !feedsInput) w.service<eng::Input>().setSource(nullptr);
      w.service<eng::Ui>();
    });
    ASSERT_TRUE(world_) << err.str();
  }

  game::Main& stepUntilLoaded() {
    for (int frame = 0; frame < 3000; ++frame) {
      game::Main* m = game::Main::current();
      if (m && m->loadComplete) return *m;
      world_->step();
    }
    ADD_FAILURE() << "loading did not end";
    return *game::Main::current();
  }

  void steps(int n) {
    for (int i = 0; i < n; ++i) world_->step();
  }

  // A pixel of the last frame, counted from the bottom-left as the engine's screen is.
  Rgb pixel(const std::vector<uint8_t>& px, int x, int y) const {
    const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
    return {px[at], px[at + 1], px[at + 2]};
  }

  static void pushMouse(Uint32 type, int x, int yFromTop) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = yFromTop;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  static void pushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  TempDir data_;
  std::unique_ptr<win::GameWindow> window_;
  std::unique_ptr<eng::World> world_;
};

TEST_F(WindowTest, TitleStartButtonIsDrawnInsideItsRect) {
  openSchool();
  stepUntilLoaded();
  steps(2);
  auto* button = world_->find("/Canvas/StartMenu/Button1");
  ASSERT_NE(button, nullptr);
  const eng::ScreenRect r = button->getComponent<eng::RectTransform>()->screenRect();
  ASSERT_GT(r.size().x, 10.0f);
  const auto px = window_->readPixels();
  // A quarter in from the left edge, clear of the number written in the middle.
  const Rgb inside = pixel(px, static_cast<int>(r.min.x + r.size().x * 0.25f), static_cast<int>(r.center().y));
  const Rgb outside = pixel(px, static_cast<int>(r.min.x) - 4, static_cast<int>(r.center().y));
  EXPECT_TRUE(inside.near(toRgb(button->getComponent<eng::Image>()->color()), 3)) << inside;
  EXPECT_FALSE(inside.near(outside, 10)) << inside << " beside " << outside;
}

TEST_F(WindowTest, SchoolAfterStartShowsTheSkyOfTheHourAboveAndTheGroundBelow) {
  openSchool();
  game::Main& m = stepUntilLoaded();
  m.onButtonClick(1, 1);
  steps(30);
  const eng::MaterialPtr& sky = world_->service<eng::Render>().settings().skybox;
  ASSERT_TRUE(sky);
  const bool ofTheHour = sky == m.skyboxMorning || sky == m.skyboxDay || sky == m.skyboxEvening || sky == m.skyboxNight;
  EXPECT_TRUE(ofTheHour) << sky->name();
  const Rgb skyColor = toRgb(sky->color());
  const auto px = window_->readPixels();
  int skyAtTop = 0, skyAtBottom = 0;
  for (int x = 0; x < kWidth; x += 8) {
    skyAtTop += pixel(px, x, kHeight - 2).near(skyColor, 1);
    skyAtBottom += pixel(px, x, 1).near(skyColor, 1);
  }
  // The town's tower blocks west of home fill part of the top row.
  EXPECT_GT(skyAtTop, kWidth / 8 / 3) << "of " << kWidth / 8 << " pixels of the top row";
  EXPECT_EQ(skyAtBottom, 0);
}

TEST_F(WindowTest, CharacterInFrontOfTheCameraCoversThePixelsWhereItStands) {
  openSchool();
  game::Main& m = stepUntilLoaded();
  m.onButtonClick(1, 1);
  steps(120);
  // The camera follows the player, who stands in front of it.
  eng::SceneObject* player = m.characterObject(m.playerNo);
  ASSERT_NE(player, nullptr);
  auto* body = player->getComponentInChildren<eng::SkinnedMeshRenderer>();
  ASSERT_NE(body, nullptr);
  const eng::Camera* camera = world_->service<eng::Render>().mainCamera();
  ASSERT_NE(camera, nullptr);
  // The hips and the chest, above the player's feet.
  std::vector<eng::Vec3> points;
  for (float up : {0.95f, 1.25f}) points.push_back(camera->worldToScreenPoint(player->position() + eng::Vec3(0.0f, up, 0.0f)));
  const auto shown = window_->readPixels();
  body->setEnabled(false);
  steps(1);
  const auto hidden = window_->readPixels();
  for (const eng::Vec3& p : points) {
    ASSERT_GT(p.z, 0.0f);
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << ", " << y;
    EXPECT_FALSE(pixel(shown, x, y).near(pixel(hidden, x, y), 6)) << "at " << x << ", " << y << ": " << pixel(shown, x, y);
  }
}

// The demonstration scene "car" drawn by the window: its camera looks at the car, whose body
// covers the pixels where it stands.
TEST_F(WindowTest, CarSceneShowsTheCarInFrontOfItsCamera) {
  game::registerComponents();
  eng::WorldDef def;
  def.assetRoot = SCHOOL_ASSET_DIR;
  world_ = std::make_unique<eng::World>(def);
  window_->attach(*world_);
  world_->service<eng::Ui>();
  eng::loadScene(*world_, fs::path(SCHOOL_ASSET_DIR) / "scenes" / "car.json");
  steps(120);
  eng::SceneObject* body = world_->find("/Car/Body");
  ASSERT_NE(body, nullptr);
  const eng::Camera* camera = world_->service<eng::Render>().mainCamera();
  ASSERT_NE(camera, nullptr);
  // The back of the body, below the cabin as the camera behind sees it.
  const eng::Vec3 p = camera->worldToScreenPoint(body->transformPoint({0.0f, -0.1f, -1.9f}));
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  ASSERT_TRUE(p.z > 0.0f && x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << ", " << y;
  const auto shown = window_->readPixels();
  body->getComponent<eng::MeshRenderer>()->setEnabled(false);
  steps(1);
  const auto hidden = window_->readPixels();
  EXPECT_FALSE(pixel(shown, x, y).near(pixel(hidden, x, y), 6)) << "at " << x << ", " << y << ": " << pixel(shown, x, y);
}

// Held down, the button shows pressed; released over it, it starts the game.
TEST_F(WindowTest, ClickOnTheStartButtonThroughTheWindowStartsTheGameAsTheRunDoes) {
  openSchool();
  game::Main& m = stepUntilLoaded();
  steps(2);
  ASSERT_TRUE(m.isTopMenu);
  auto* button = world_->find("/Canvas/StartMenu/Button1");
  ASSERT_NE(button, nullptr);
  const eng::Vec2 c = button->getComponent<eng::RectTransform>()->screenRect().center();
  const int x = static_cast<int>(c.x), yFromTop = kHeight - static_cast<int>(c.y);
  // Left of the number in the middle: the button's own face.
  const int faceX = static_cast<int>(button->getComponent<eng::RectTransform>()->screenRect().min.x) + 10;
  const Rgb up = pixel(window_->readPixels(), faceX, static_cast<int>(c.y));
  pushMouse(SDL_MOUSEBUTTONDOWN, x, yFromTop);
  steps(1);
  const Rgb pressed = pixel(window_->readPixels(), faceX, static_cast<int>(c.y));
  EXPECT_LT(pressed.r + pressed.g + pressed.b, up.r + up.g + up.b - 60) << "held down " << pressed << ", up " << up;
  pushMouse(SDL_MOUSEBUTTONUP, x, yFromTop);
  steps(1);
  const uint64_t clickFrame = world_->time().frameCount();
  steps(1);
  EXPECT_FALSE(m.isTopMenu);
  EXPECT_EQ(m.gameStartFrame, clickFrame);
  EXPECT_EQ(world_->find("/Canvas/StartMenu"), nullptr);
  EXPECT_NE(world_->find("/Canvas/Game"), nullptr);
  eng::SceneObject* player = m.characterObject(m.playerNo);
  ASSERT_NE(player, nullptr);
  EXPECT_LT(glm::distance(player->position(), world_->find("WayPoint/home")->position()), 1.0f);
}

// Both runs start from copies of one data folder: a new folder draws the player's share ids
// from outside the seeded generator, and the first start saves settings the next would read.
// Neither takes input (whatever the virtual server sends the window would be input of its own):
// the comparison is of the drawing alone.
TEST_F(WindowTest, WindowPlaysTheSameGameAsHeadless) {
  TempDir first;
  openSchool(false, first.path());
  stepUntilLoaded().onButtonClick(1, 1);
  steps(1);
  world_.reset();
  std::string snapshots[2];
  for (int drawn = 0; drawn < 2; ++drawn) {
    SCOPED_TRACE(drawn ? "drawn" : "headless");
    TempDir data;
    fs::copy(first.path(), data.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    openSchool(drawn == 1, data.path(), false);
    stepUntilLoaded().onButtonClick(1, 1);
    steps(120);
    snapshots[drawn] = game::snapshotText(*world_);
    world_.reset();
  }
  // Compared line by line: a whole-text difference of two snapshots is too big to print.
  std::istringstream headless(snapshots[0]), drawn(snapshots[1]);
  std::string a, b;
  for (int line = 1; std::getline(headless, a); ++line) {
    ASSERT_TRUE(std::getline(drawn, b)) << "the drawn snapshot ends at line " << line;
    ASSERT_EQ(a, b) << "line " << line;
  }
  EXPECT_FALSE(std::getline(drawn, b)) << "the drawn snapshot is longer";
}

// A text mesh of the world faces the camera where it stands, over the sky behind it; a disabled
// one is not drawn.
TEST_F(WindowTest, TextMeshIsDrawnWhereItStandsAndNotWhileDisabled) {
  eng::World world;
  window_->attach(world);
  eng::SceneObject& eye = world.createObject("Eye");
  eye.setTag("MainCamera");
  eye.addComponent<eng::Camera>();
  eng::SceneObject& label = world.createObject("Label");
  label.setPosition(eng::Vec3(0.0f, 0.0f, 4.0f));
  auto& text = label.addComponent<eng::TextMesh>();
  text.setText("名前 Name");
  text.setAnchor(eng::TextAnchor::MiddleCenter);
  text.setCharacterSize(0.1f);
  text.setFontSize(40);
  const Rgb sky = toRgb(win::SceneDrawer::skyColor(world));
  auto textPixels = [&] {
    world.step();
    const auto px = window_->readPixels();
    int differing = 0;
    for (int y = kHeight / 2 - 20; y <= kHeight / 2 + 20; y += 2)
      for (int x = kWidth / 2 - 120; x <= kWidth / 2 + 120; x += 2) differing += !pixel(px, x, y).near(sky, 2);
    return differing;
  };
  EXPECT_GT(textPixels(), 20);
  text.setEnabled(false);
  EXPECT_EQ(textPixels(), 0);
}

// The main camera and a second one each draw into their half of the screen; a second camera
// over the whole screen (a mirror's, which renders into a texture) is not drawn over the main one.
TEST_F(WindowTest, EachSplitScreenCameraDrawsIntoItsViewport) {
  eng::World world;
  window_->attach(world);
  eng::Render& render = world.service<eng::Render>();
  eng::SceneObject& mainEye = world.createObject("Main Camera");
  mainEye.setTag("MainCamera");
  auto& mainCamera = mainEye.addComponent<eng::Camera>();
  eng::SceneObject& otherEye = world.createObject("Other Camera");
  otherEye.setPosition(eng::Vec3(100.0f, 0.0f, 0.0f));
  auto& otherCamera = otherEye.addComponent<eng::Camera>();
  eng::SceneObject& box = world.createObject("Box");
  box.setPosition(eng::Vec3(0.0f, 0.0f, 5.0f));
  auto& renderer = box.addComponent<eng::MeshRenderer>();
  renderer.setMesh(render.addMesh(eng::Mesh{"cube", eng::Bounds{eng::Vec3(0.0f), eng::Vec3(2.0f)}}));
  eng::MaterialDef red;
  red.name = "Red";
  red.colors[std::string(eng::kMainColor)] = eng::Vec4(1.0f, 0.0f, 0.0f, 1.0f);
  renderer.setSharedMaterial(render.addMaterial(red));
  const Rgb sky = toRgb(win::SceneDrawer::skyColor(world));

  struct Case {
    const char* name;
    eng::ViewportRect mainRect, otherRect;
    int boxX;    // where the box is seen
    int emptyX;  // a column that shows only sky
  };
  const Case cases[] = {
      {"halves", {0.0f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.0f, 0.5f, 1.0f}, kWidth / 4, kWidth * 3 / 4},
      {"halves swapped", {0.5f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.5f, 1.0f}, kWidth * 3 / 4, kWidth / 4},
      {"a second full screen", {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, kWidth / 2, kWidth / 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mainCamera.setRect(c.mainRect);
    otherCamera.setRect(c.otherRect);
    world.step();
    const auto px = window_->readPixels();
    EXPECT_FALSE(pixel(px, c.boxX, kHeight / 2).near(sky, 10)) << pixel(px, c.boxX, kHeight / 2);
    EXPECT_GT(pixel(px, c.boxX, kHeight / 2).r, pixel(px, c.boxX, kHeight / 2).g + 40);
    EXPECT_TRUE(pixel(px, c.emptyX, kHeight / 2).near(sky, 1)) << pixel(px, c.emptyX, kHeight / 2);
  }
}

TEST_F(WindowTest, ResizeChangesTheScreenSizeTheInputReports) {
  eng::World world;
  window_->attach(world);
  world.step();
  eng::Input& input = world.service<eng::Input>();
  EXPECT_EQ(input.screenWidth(), kWidth);
  window_->resize(800, 600);
  for (int frame = 0; frame < 600 && input.screenWidth() != 800; ++frame) world.step();
  EXPECT_EQ(input.screenWidth(), 800);
  EXPECT_EQ(input.screenHeight(), 600);
  EXPECT_EQ(world.service<eng::Render>().screenWidth(), 800);
}

// The keyboard's stand-ins for the pad, and the mouse as a finger while the switch is on.
TEST_F(WindowTest, KeysMoveThePadAndTheMouseCanStandForATouch) {
  eng::World world;
  window_->attach(world);
  eng::Input& input = world.service<eng::Input>();
  struct Case {
    SDL_Keycode key;
    const char* axis;  // or a pad button
    float value;
  };
  const Case cases[] = {
      {SDLK_w, "Vertical", 1.0f},     {SDLK_DOWN, "Vertical", -1.0f},  {SDLK_a, "Horizontal", -1.0f},
      {SDLK_RIGHT, "Horizontal", 1.0f}, {SDLK_i, "Vertical2", 1.0f},   {SDLK_j, "Horizontal2", -1.0f},
      {SDLK_SPACE, "joystick button 0", 1}, {SDLK_e, "joystick button 1", 1}, {SDLK_RETURN, "joystick button 7", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    pushKey(SDL_KEYDOWN, c.key);
    world.step();
    if (eng::isAxisName(c.axis)) EXPECT_EQ(input.getAxis(c.axis), c.value);
    else EXPECT_TRUE(input.getButtonDown(c.axis));
    pushKey(SDL_KEYUP, c.key);
    world.step();
    if (eng::isAxisName(c.axis)) EXPECT_EQ(input.getAxis(c.axis), 0.0f);
    else EXPECT_TRUE(input.getButtonUp(c.axis));
  }
  pushKey(SDL_KEYDOWN, SDLK_x);
  world.step();
  EXPECT_TRUE(input.getKeyDown("x"));

  pushMouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  world.step();
  EXPECT_EQ(input.touchCount(), 0);
  pushMouse(SDL_MOUSEBUTTONUP, 100, 100);
  world.step();
  pushKey(SDL_KEYDOWN, SDLK_F2);
  pushMouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  world.step();
  EXPECT_TRUE(window_->mouseTouch());
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.getTouch(0).fingerId, 0);
  EXPECT_EQ(input.getTouch(0).position, eng::Vec2(100.0f, static_cast<float>(kHeight - 100)));
}

TEST_F(WindowTest, ScreenshotWritesAPngOfTheWindowSize) {
  window_.reset();  // the command opens its own
  const fs::path png = data_.path() / "shot.png";
  std::ostringstream out, err;
  ASSERT_EQ(app::runSchool({"play", "--data", (data_.path() / "d").string(), "--size", "640x360", "--frames", "3",
                            "--screenshot", png.string()},
                           out, err),
            app::kExitOk)
      << err.str();
  std::ifstream f(png, std::ios::binary);
  std::vector<unsigned char> head(24);
  f.read(reinterpret_cast<char*>(head.data()), 24);
  ASSERT_TRUE(f);
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(signature, signature + 8, head.begin()));
  EXPECT_EQ(std::string(head.begin() + 12, head.begin() + 16), "IHDR");
  auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
  EXPECT_EQ(be32(16), 640);
  EXPECT_EQ(be32(20), 360);
}

// `school play --scene car` opens the demonstration scene in the window and pictures it (what the
// picture shows is checked above, on the same scene drawn by the window).
TEST_F(WindowTest, PlayOpensADemonstrationSceneByName) {
  window_.reset();
  const fs::path png = data_.path() / "car.png";
  std::ostringstream out, err;
  ASSERT_EQ(app::runSchool({"play", "--scene", "car", "--data", (data_.path() / "d").string(), "--size", "640x360",
                            "--frames", "30", "--screenshot", png.string()},
                           out, err),
            app::kExitOk)
      << err.str();
  EXPECT_GT(fs::file_size(png), 1000u);
}

// The interactive window on the wall clock, closed by its frame count.
TEST_F(WindowTest, PlayOpensTheSchoolAndClosesAfterItsFrames) {
  window_.reset();
  std::ostringstream out, err;
  ASSERT_EQ(app::runSchool({"play", "--data", data_.path().string(), "--size", "800x600", "--frames", "5"}, out, err),
            app::kExitOk)
      << err.str();
  EXPECT_TRUE(out.str().starts_with("school: played 5 frames in a 800 x 600 window, ")) << out.str();
}

// What `school play` cannot do without, each one line and status 2.
TEST_F(WindowTest, PlayWithoutAFontOrADisplayIsOneLineAndStatusTwo) {
  window_.reset();
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  struct Case {
    const char* variable;
    std::string value;
    const char* line;
  };
  const Case cases[] = {
      {"SCHOOL_FONT", (data_.path() / "missing.ttf").string(),
       "school: no font for Japanese and Chinese text: install fonts-wqy-microhei (or set SCHOOL_FONT to a .ttf/.ttc file)\n"},
      {"DISPLAY", ":4321", "school: no display to open a window on: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    ::setenv(c.variable, c.value.c_str(), 1);
    std::ostringstream out, err;
    const int status = app::runSchool({"play", "--data", data_.path().string(), "--frames", "1"}, out, err);
    if (std::string_view(c.variable) == "DISPLAY") ::setenv("DISPLAY", display.c_str(), 1);
    else ::unsetenv(c.variable);
    EXPECT_EQ(status, app::kExitUsage);
    const std::string said = err.str();
    EXPECT_TRUE(said.starts_with(c.line)) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

}  // namespace
