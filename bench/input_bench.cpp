// The input functions as a frame calls them: 100 calls over the fifteen functions and the
// right-stick rule, on the game's canvas with every on-screen control bound, the left stick held
// half way and the pad moved, so each call takes its longest way (the on-screen value, then the
// pad by name).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "bench/alloc_count.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/ui/ui.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace {

void BM_InputFunctions100Calls(benchmark::State& state) {
  game::registerComponents();
  game::Main::resetAllStatics();
  eng::World world;
  eng::loadScene(world, std::filesystem::path(SCHOOL_ASSET_DIR) / "ui" / "canvas.json");
  game::Main& m = world.createObject("Main").addComponent<game::Main>();
  m.setEnabled(false);
  m.bindControls();
  world.findIncludingInactive("/Canvas/Game")->setActive(true);
  world.service<eng::Input>().setSource(std::make_unique<eng::ScriptedInput>(
      "@1 axis Vertical 0.5\n@1 axis Horizontal2 0.25\n@1 button \"joystick button 2\" down\n", "bench"));
  world.step();
  world.service<eng::Ui>().press(0, eng::Vec2(200, 300));
  world.service<eng::Ui>().drag(0, eng::Vec2(250, 300));
  world.step();

  // The sixteen readings in turn, 100 calls in all.
  using Reading = float (*)(const game::Main&);
  static constexpr Reading kReadings[] = {
      [](const game::Main& g) { return g.joystickLx(); },
      [](const game::Main& g) { return g.joystickLy(); },
      [](const game::Main& g) { return g.joystickRx(); },
      [](const game::Main& g) { return g.joystickRy(); },
      [](const game::Main& g) { return g.joystickAxis3(); },
      [](const game::Main& g) { return g.buttonA() ? 1.0f : 0.0f; },
      [](const game::Main& g) { return g.buttonB() ? 1.0f : 0.0f; },
      [](const game::Main& g) { return g.buttonX() ? 1.0f : 0.0f; },
      [](const game::Main& g) { return g.buttonY() ? 1.0f : 0.0f; },
      [](const game::Main& g) { return g.buttonL() ? 1.0f : 0.0f; },
      [](const game::Main& g) { return g.buttonR() ? 1.0f : 0.0f; },
      [](const game::Main& g) { return g.buttonAdown() ? 1.0f : 0.0f; },
      [](const game::Main& g) { return g.buttonLdown() ? 1.0f : 0.0f; },
      [](const game::Main& g) { return g.buttonRdown() ? 1.0f : 0.0f; },
      [](const game::Main& g) { return g.buttonXdown() ? 1.0f : 0.0f; },
      [](const game::Main& g) { return g.rightStick().x; },
  };
  uint64_t blocks = 0;
  float sink = 0.0f;
  for (auto _ : state) {
    const uint64_t before = bench::heapAllocations();
    for (int k = 0; k < 100; ++k) sink += kReadings[k % 16](m);
    blocks += bench::heapAllocations() - before;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["allocations"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
  game::Main::resetAllStatics();
}
BENCHMARK(BM_InputFunctions100Calls)->Unit(benchmark::kNanosecond);

}  // namespace
