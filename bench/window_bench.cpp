// The window drawing the loaded school at 1280 x 720: one game frame with its drawing and the
// swap per iteration, after the title's start button, behind the player and from above the campus. Run under a display; `make bench` gives it
// a virtual one with Mesa's software OpenGL (LIBGL_ALWAYS_SOFTWARE=1), so the figures are those
// of a machine without a graphics card. Counters: frames per second, draw calls and instanced
// shapes of the last frame, and the static boxes in the one batch.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/loaded_school.h"
#include "engine/render/render.h"
#include "window/game_window.h"

namespace {

void BM_WindowDrawsTheSchool(benchmark::State& state) {
  win::WindowDef def;
  def.width = 1280;
  def.height = 720;
  def.vsync = false;
  def.hidden = true;
  std::string error;
  std::unique_ptr<win::GameWindow> window = win::GameWindow::open(def, error);
  if (!window) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  bench::LoadedSchool school("window-bench-", true, [&](eng::World& w) { window->attach(w); });
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  school.main().onButtonClick(1, 1);
  school.world().run(60);
  if (state.range(0) == 1) {
    // The whole campus from above: the camera's own behaviours (the orbit) let go of it.
    eng::Camera* camera = school.world().service<eng::Render>().mainCamera();
    for (const auto& c : camera->object().components())
      if (auto* b = dynamic_cast<eng::Behaviour*>(c.get())) b->setEnabled(false);
    camera->object().setPosition(eng::Vec3(230.0f, 140.0f, -130.0f));
    camera->object().lookAt(eng::Vec3(140.0f, 0.0f, -290.0f));
    camera->setFarClipPlane(2000.0f);
    school.world().run(1);
  }
  for (auto _ : state) {
    school.world().step();
    window->present();
  }
  const win::FrameStats& s = window->lastFrame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["instances"] = s.instances;
  state.counters["static_boxes"] = s.staticBoxes;
}
// 0: behind the player, as the game starts; 1: the whole campus from above.
BENCHMARK(BM_WindowDrawsTheSchool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace
