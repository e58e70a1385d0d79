// The orbit camera's late step on the loaded school after the start: the goal pose on its orbit
// about the player, one line cast against the first layer and the glide. Heap blocks per step
// (ours and Bullet's) are counted: the step must take none.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/camera/tps_camera.h"
#include "game/core/main.h"

namespace {

void BM_OrbitCameraLateStep(benchmark::State& state) {
  bench::LoadedSchool school("camera-bench-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  eng::World& world = school.world();
  school.main().onButtonClick(1, 1);
  world.run(30);
  eng::SceneObject* cameraObject = world.find("/Main Camera");
  game::TPSCamera* orbit = cameraObject ? cameraObject->getComponent<game::TPSCamera>() : nullptr;
  if (!orbit) {
    state.SkipWithError("no orbit camera on /Main Camera");
    return;
  }
  orbit->lateUpdate();
  const uint64_t before = bench::heapAllocations() + eng::Physics::bulletAllocations();
  for (auto _ : state) {
    // A slow turn keeps the goal and the line cast changing from step to step.
    orbit->horizontalAngle += 0.5f;
    orbit->lateUpdate();
  }
  const uint64_t allocations = bench::heapAllocations() + eng::Physics::bulletAllocations() - before;
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OrbitCameraLateStep)->Unit(benchmark::kMicrosecond);

// Whole frames of the started school with the orbit camera off at the title pose (0), on (1),
// and off where it has brought the view, beside the player (2): the cast does more near the
// camera, so 1 against 2 is the share of the frame the camera's own step takes.
void BM_SchoolFrameWithOrbitCamera(benchmark::State& state) {
  bench::LoadedSchool school("camera-frame-bench-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  eng::World& world = school.world();
  school.main().onButtonClick(1, 1);
  world.run(30);
  eng::SceneObject* cameraObject = world.find("/Main Camera");
  game::TPSCamera* orbit = cameraObject ? cameraObject->getComponent<game::TPSCamera>() : nullptr;
  if (!orbit) {
    state.SkipWithError("no orbit camera on /Main Camera");
    return;
  }
  if (state.range(0) == 2) world.run(300);
  orbit->setEnabled(state.range(0) == 1);
  for (auto _ : state) world.step();
}
BENCHMARK(BM_SchoolFrameWithOrbitCamera)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
