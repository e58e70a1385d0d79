#pragma once
// The window a person plays in: an SDL2 window with an OpenGL 3.3 core context (vsync), the
// school drawn through its cameras (scene_drawer.h), the interface over it (ui_drawer.h), and
// SDL's events as the world's input source (window_input.h).
//
// attach(world) installs the input source and adds a Render-stage hook: after the visibility
// pass of each frame the window draws into its back buffer; present() shows it. The window only
// reads the world, so a run with the same seed and input plays the same game as headless.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {
class World;
}

namespace win {

struct WindowDef {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  bool hidden = false;      // tests and screenshots: no window shown on the desktop
  bool mouseTouch = false;  // the mouse stands for touch 0 (F2 switches it)
  std::string title = "School";
};

// What the last frame drew.
struct FrameStats {
  int drawCalls = 0;
  int instances = 0;
  int staticBoxes = 0;
};

class GameWindow {
 public:
  // Opens the window. Null, with one line in `error`, when there is no display, no OpenGL 3.3
  // core context or no font for the interface.
  static std::unique_ptr<GameWindow> open(const WindowDef& def, std::string& error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Feeds `world`'s input from this window and draws it each frame from now on. The window must
  // outlive the world's frames (a hook of a closed window does nothing).
  void attach(eng::World& world);
  // Seconds of wall clock since the last call (the first call: since opening).
  double frameSeconds();
  // Shows the frame drawn last.
  void present();

  // True once the person closed the window.
  bool quitRequested() const;
  bool mouseTouch() const;
  void setMouseTouch(bool on);
  // The drawable size in pixels, as the input service reports it after the next poll.
  int width() const;
  int height() const;
  // Asks the window for a new size (the resize event arrives with the next poll).
  void resize(int width, int height);

  // The frame drawn last, read back: width x height RGBA, rows from the top.
  std::vector<uint8_t> readPixels() const;
  // Writes it as a PNG; the reason when it cannot.
  std::optional<std::string> writeScreenshot(const std::filesystem::path& file) const;
  const FrameStats& lastFrame() const;

  struct Impl;

 private:
  explicit GameWindow(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace win
