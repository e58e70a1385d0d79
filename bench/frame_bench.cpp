#include <benchmark/benchmark.h>

#include "engine/core/world.h"

namespace {

struct Idler : eng::Behaviour {
  float value = 0.0f;
  void update() override { value += eng::time().deltaTime(); }

  eng::Routine idle() {
    for (;;) co_await eng::seconds(1.0f);
  }
  eng::Routine tick() {
    for (;;) co_await eng::nextFrame();
  }
};

// One frame of 100 objects, each with a behaviour and a routine waiting on a timer.
void BM_FrameOf100WaitingBehaviours(benchmark::State& state) {
  eng::World world;
  for (int i = 0; i < 100; ++i) {
    auto& b = world.createObject("npc").addComponent<Idler>();
    b.start(b.idle(), "idle");
  }
  world.step();
  for (auto _ : state) world.step();
}
BENCHMARK(BM_FrameOf100WaitingBehaviours);

// Resuming 10,000 routines that each wait one frame at a time.
void BM_Resume10000Routines(benchmark::State& state) {
  eng::World world;
  auto& b = world.createObject("host").addComponent<Idler>();
  for (int i = 0; i < 10000; ++i) b.start(b.tick(), "tick");
  world.step();
  for (auto _ : state) world.step();
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Resume10000Routines);

}  // namespace
