/*
 * Opens an SDL window with an OpenGL 3.3 core context and draws a world into its back buffer.
 * open() builds everything or returns null with an error text; attach() then gives the world an
 * input source and a Render hook that draws the scene and the interface over it. Per frame the
 * caller takes frameSeconds(), steps the world, which draws through the hook, and calls present().
 * Window and input source share one WindowInputShared block for size, quit flag and mouse-touch
 * setting.
 */
#include "window/game_window.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "window/gl_util.h"
#include "window/png_writer.h"
#include "window/scene_drawer.h"
#include "window/ui_drawer.h"
#include "window/window_input.h"

namespace win {

// Needs a current GL context. Returns the program, owned by the caller, or 0 after logging the
// driver's message; `what` only names the program in that log, printed with a length because a
// string_view need not end in a null.
unsigned linkProgram(const char* vertexSource, const char* fragmentSource, std::string_view what) {
  auto compile = [what](GLenum kind, const char* source) -> GLuint {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      eng::logError("window: the %.*s shader does not compile: %s", static_cast<int>(what.size()), what.data(), log);
      glDeleteShader(s);
      return 0;
    }
    return s;
  };
  // Both are compiled before either result is tested, so one run reports the errors of both
  // shaders.
  const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource), fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
  if (!vs || !fs) {
    // One of the two may be 0 here, which glDeleteShader ignores.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion; they go when the program does, so nobody has to
  // keep their names.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    eng::logError("window: the %.*s program does not link: %s", static_cast<int>(what.size()), what.data(), log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Made in the order of use and freed in reverse: the drawers before the context, the context
// before the window, the window before SDL.
struct GameWindow::Impl {
  bool sdlUp = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<SceneDrawer> scene;
  std::unique_ptr<UiDrawer> ui;
  // Held by shared_ptr because the input source given to the world uses it too and may outlive the
  // window.
  std::shared_ptr<WindowInputShared> shared = std::make_shared<WindowInputShared>();
  FrameStats stats;
  // Starts at creation, so the first frameSeconds() also covers the time spent opening the window.
  std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();
  float drawDt = 1.0f / 60.0f;
  bool fullscreen = false;

  // Also cleans up after an open() that failed half way, hence a test for each handle. The drawers
  // go first, while the context their GL objects belong to still exists.
  ~Impl() {
    ui.reset();
    scene.reset();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (sdlUp) SDL_Quit();
  }

  void draw(eng::World& world) {
    SDL_GL_MakeCurrent(window, context);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // With no area to draw on, the frame is skipped and `stats` keeps the counts of the last one
    // drawn.
    if (w < 1 || h < 1) return;
    DrawCounts counts;
    scene->draw(world, w, h, counts);
    ui->draw(world, w, h, drawDt, counts);
    stats.drawCalls = counts.drawCalls;
    stats.instances = counts.instances;
    stats.staticBoxes = counts.staticBoxes;
  }
};

// The window keeps the lasting strong reference, and the Render hook takes one only during a draw,
// so destroying the window frees the Impl.
GameWindow::GameWindow(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
GameWindow::~GameWindow() = default;

std::unique_ptr<GameWindow> GameWindow::open(const WindowDef& def, std::string& error) {
  auto impl = std::make_shared<Impl>();
  // Found first: without a font the interface cannot be read, and nothing else is worth opening.
  const std::optional<std::filesystem::path> font = findCjkFont();
  if (!font) {
    error = "no font for Japanese and Chinese text: install fonts-wqy-microhei (or set SCHOOL_FONT to a .ttf/.ttc file)";
    return nullptr;
  }
  // A person needs a screen; SDL would otherwise settle for a window nobody sees. Pictures may
  // be drawn off screen. A driver named in SDL_VIDEODRIVER is taken as given.
  if (!std::getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, def.hidden ? "x11,wayland,offscreen" : "x11,wayland,kmsdrm");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display to open a window on: ") + SDL_GetError();
    return nullptr;
  }
  // Set only after SDL_Init succeeds; from here each early return lets ~Impl undo what exists so
  // far.
  impl->sdlUp = true;
  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (def.hidden) flags |= SDL_WINDOW_HIDDEN;
  impl->window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width, def.height, flags);
  if (!impl->window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(impl->window, impl->context);
  // With an interval of 1, present() is paced by the display's refresh; with 0 it swaps at once.
  SDL_GL_SetSwapInterval(def.vsync ? 1 : 0);
  int major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Major and minor become one number: 3.3 gives 33 and 4.1 gives 41, which pass, while 3.2 gives
  // 32 and is refused.
  if (major * 10 + minor < 33) {
    error = "no OpenGL 3.3 core context: the driver gives " + std::to_string(major) + "." + std::to_string(minor);
    return nullptr;
  }
  // The drawers are built last because they need the current context; their exceptions become the
  // error text, so the caller has one way to learn of failure.
  try {
    impl->scene = std::make_unique<SceneDrawer>();
    impl->ui = std::make_unique<UiDrawer>(*font);
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  int w = 0, h = 0;
  // Asks for the size in pixels, which on a high-DPI screen can exceed the width and height
  // requested in `def`.
  SDL_GL_GetDrawableSize(impl->window, &w, &h);
  impl->shared->width = w;
  impl->shared->height = h;
  impl->shared->mouseTouch = def.mouseTouch;
  impl->fullscreen = def.fullscreen;
  return std::unique_ptr<GameWindow>(new GameWindow(std::move(impl)));
}

void GameWindow::attach(eng::World& world) {
  // The render service's hook (the visibility pass) must come before the window's in the Render
  // stage, or the window would draw what the previous frame saw.
  world.service<eng::Render>();
  eng::Input& input = world.service<eng::Input>();
  input.setSource(std::make_unique<WindowInput>(impl_->shared));
  input.setResolution(impl_->shared->width, impl_->shared->height, impl_->fullscreen);
  // The hook holds the window weakly: a world that outlives its window draws nothing more.
  std::weak_ptr<Impl> weak = impl_;
  world.addHook(eng::Stage::Render, [weak](eng::World& w) {
    if (auto impl = weak.lock()) impl->draw(w);
  });
}

// Call once per frame, before the world's step: each call restarts the clock, and the value stored
// in drawDt is what the next draw hands to the interface drawer.
double GameWindow::frameSeconds() {
  const auto now = std::chrono::steady_clock::now();
  const double dt = std::chrono::duration<double>(now - impl_->lastFrame).count();
  impl_->lastFrame = now;
  impl_->drawDt = static_cast<float>(dt);
  return dt;
}

void GameWindow::present() { SDL_GL_SwapWindow(impl_->window); }

bool GameWindow::quitRequested() const { return impl_->shared->quit; }
bool GameWindow::mouseTouch() const { return impl_->shared->mouseTouch; }
void GameWindow::setMouseTouch(bool on) { impl_->shared->mouseTouch = on; }
int GameWindow::width() const { return impl_->shared->width; }
int GameWindow::height() const { return impl_->shared->height; }

void GameWindow::resize(int width, int height) { SDL_SetWindowSize(impl_->window, width, height); }

// Returns RGBA bytes, top row first, or an empty vector when the window has no area. Call it after
// drawing and before present(), since a swap leaves the back buffer's content undefined.
std::vector<uint8_t> GameWindow::readPixels() const {
  SDL_GL_MakeCurrent(impl_->window, impl_->context);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  if (px.empty()) return px;
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // OpenGL reads from the bottom row up.
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> line(row);
  // Swaps rows from both ends inwards through `line`. With h = 5, rows 0 and 4 and rows 1 and 3
  // change places, and row 2 stays.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = px.data() + static_cast<size_t>(y) * row;
    uint8_t* b = px.data() + static_cast<size_t>(h - 1 - y) * row;
    std::memcpy(line.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, line.data(), row);
  }
  return px;
}

std::optional<std::string> GameWindow::writeScreenshot(const std::filesystem::path& file) const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return writePng(file, w, h, readPixels());
}

const FrameStats& GameWindow::lastFrame() const { return impl_->stats; }

}  // namespace win
