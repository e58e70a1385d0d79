// `school play`: the school in a window, frame by frame on the wall clock, until the person
// closes it (or --frames ends it). With --screenshot the frames are the headless ones (1/60 s of
// game time each), so the same seed draws the same picture.
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "app/run.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/core/main.h"
#include "window/game_window.h"

namespace app {

int playGame(const PlayOptions& options, std::ostream& out, std::ostream& err) {
  if (auto problem = unknownSceneProblem(options.run)) {
    err << "school: " << *problem << "\n";
    return kExitUsage;
  }
  const bool picture = !options.screenshot.empty();
  if (picture) {
    if (auto problem = dumpDestinationProblem(options.screenshot)) {
      err << "school: " << *problem << "\n";
      return kExitUsage;
    }
  }
  win::WindowDef def;
  def.width = options.width;
  def.height = options.height;
  def.fullscreen = options.fullscreen;
  def.mouseTouch = options.mouseTouch;
  def.hidden = picture;
  def.vsync = !picture;
  std::string error;
  // Declared before the world, so the world's frames end before the window closes.
  const std::unique_ptr<win::GameWindow> window = win::GameWindow::open(def, error);
  if (!window) {
    err << "school: " << error << "\n";
    return kExitUsage;
  }
  const std::unique_ptr<eng::World> world = openSchool(options.run, picture, err, [&](eng::World& w) {
    window->attach(w);
    w.service<eng::Ui>();
  });
  if (!world) return kExitFailure;

  bool started = false;
  uint64_t frames = 0;
  window->frameSeconds();
  try {
    while (!window->quitRequested() && (options.frames == 0 || frames < options.frames)) {
      if (game::Main* m = game::Main::current()) {
        if (!m->startUpError().empty()) {
          err << "school: " << m->startUpError() << "\n";
          return kExitFailure;
        }
        if (m->loadComplete && !started) {
          started = true;
          if (options.start) m->onButtonClick(1, options.run.noZombies ? 12 : 1);
        }
      }
      const auto frameStart = std::chrono::steady_clock::now();
      world->setNextFrameTime(window->frameSeconds());
      world->step();
      ++frames;
      if (picture && frames == options.frames) {
        if (auto failure = window->writeScreenshot(options.screenshot)) {
          err << "school: " << *failure << "\n";
          return kExitFailure;
        }
      }
      window->present();
      // The application's frame-rate target (a scene may ask for one) paces the window on the
      // wall clock; the frames of a picture keep their fixed game time.
      if (const int fps = world->time().targetFrameRate(); fps > 0 && !picture)
        std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(1.0 / fps));
    }
  } catch (const std::exception& e) {
    err << "school: the game stopped at frame " << world->time().frameCount() << ": " << e.what() << "\n";
    return kExitFailure;
  }
  const win::FrameStats& stats = window->lastFrame();
  out << "school: played " << frames << (frames == 1 ? " frame" : " frames") << " in a " << window->width() << " x "
      << window->height() << " window, " << stats.drawCalls << " draw calls in the last\n";
  if (picture) out << "school: wrote " << options.screenshot.string() << "\n";
  return kExitOk;
}

}  // namespace app
