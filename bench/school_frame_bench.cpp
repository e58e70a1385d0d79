// Frames of the school in the middle of a lesson, with the whole cast loaded (63 characters):
// the baseline cost of a frame of play, with more zombies, with every NPC's fast tick due, after
// a murder that everybody knows of, and with everyone walking. Each reports, beside Google
// Benchmark's mean, the median and 99th-percentile frame, the heap blocks a frame takes and the
// physics work of a step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace {

// The loaded school at 10:10 with `zombies` zombies about, the 10:00 lesson starting; the world
// lives as long as the fixture. With `navigation` paths can be planned; without it every path is
// empty.
class LessonSchool {
 public:
  explicit LessonSchool(int zombies, bool navigation = false) : school_("school-bench-", navigation) {
    if (!school_.ok()) return;
    game::Main& main = school_.main();
    game::Main::isTopMenu = false;
    if (eng::SceneObject* at = main.SpawnZ.get()) main.spawnZombies(zombies - 1, at->position());
    // 10:10, the counter still at the 09:00 lesson: the 10:00 lesson starts in the next frame.
    main.datetime = 36600.0f;
    main.timeSchedule = 3.0f;
    world().run(120);
    ok_ = true;
  }

  bool ok() const { return ok_; }
  eng::World& world() { return school_.world(); }

  // Every NPC's fast tick falls due in the next frame.
  static void dueFastTicks() {
    for (int no = 0; no < game::Main::castSize(); ++no)
      if (game::Character* c = game::Main::character(no); c && no != game::Main::playerNo) c->timerFast = -1.0f;
  }

 private:
  bench::LoadedSchool school_;
  bool ok_ = false;
};

// Times the frames of a benchmark's loop one by one and counts what they cost: heap blocks (the
// counting operator new and Bullet's allocator) per frame, and the physics service's work per step.
class FrameRecorder {
 public:
  FrameRecorder(benchmark::State& state, eng::World& world)
      : physics_(world.service<eng::Physics>()), workBefore_(physics_.work()) {
    frameUs_.reserve(static_cast<size_t>(state.max_iterations));
  }

  template <class Step>
  void frame(Step&& step) {
    const uint64_t allocationsBefore = allocations();
    const auto start = std::chrono::steady_clock::now();
    step();
    const auto end = std::chrono::steady_clock::now();
    allocations_ += allocations() - allocationsBefore;
    frameUs_.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }

  void report(benchmark::State& state) {
    if (frameUs_.empty()) return;
    std::sort(frameUs_.begin(), frameUs_.end());
    const size_t n = frameUs_.size();
    state.counters["medianUs"] = frameUs_[n / 2];
    state.counters["p99Us"] = frameUs_[std::min(n - 1, n * 99 / 100)];
    state.counters["allocations"] = static_cast<double>(allocations_) / static_cast<double>(n);
    const eng::PhysicsWork& w = physics_.work();
    const double steps = static_cast<double>(w.steps - workBefore_.steps);
    if (steps <= 0.0) return;
    auto perStep = [&](uint64_t now, uint64_t before) { return static_cast<double>(now - before) / steps; };
    state.counters["pairs"] = perStep(w.pairs, workBefore_.pairs);
    state.counters["narrowPhases"] = perStep(w.narrowPhases, workBefore_.narrowPhases);
    state.counters["contactsSolved"] = perStep(w.contactsSolved, workBefore_.contactsSolved);
    state.counters["aabbUpdates"] = perStep(w.aabbUpdates, workBefore_.aabbUpdates);
    state.counters["activeObjects"] = perStep(w.activeObjects, workBefore_.activeObjects);
    state.counters["contactEvents"] = perStep(w.contactEvents, workBefore_.contactEvents);
  }

 private:
  static uint64_t allocations() { return bench::heapAllocations() + eng::Physics::bulletAllocations(); }

  eng::Physics& physics_;
  eng::PhysicsWork workBefore_;
  std::vector<double> frameUs_;
  uint64_t allocations_ = 0;
};

void BM_SchoolFrameMidLesson(benchmark::State& state) {
  LessonSchool school(5);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  FrameRecorder rec(state, school.world());
  for (auto _ : state) rec.frame([&] { school.world().step(); });
  rec.report(state);
  state.counters["characters"] = static_cast<double>(game::Main::castSize());
}
BENCHMARK(BM_SchoolFrameMidLesson)->Unit(benchmark::kMicrosecond);

void BM_SchoolFrameTwentyZombies(benchmark::State& state) {
  LessonSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  FrameRecorder rec(state, school.world());
  for (auto _ : state) rec.frame([&] { school.world().step(); });
  rec.report(state);
  state.counters["characters"] = static_cast<double>(game::Main::castSize());
}
BENCHMARK(BM_SchoolFrameTwentyZombies)->Unit(benchmark::kMicrosecond);

// A frame in which every NPC runs its fast tick (nearest-character queries, errands).
void BM_SchoolFrameEveryFastTick(benchmark::State& state) {
  LessonSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  FrameRecorder rec(state, school.world());
  for (auto _ : state) {
    LessonSchool::dueFastTicks();
    rec.frame([&] { school.world().step(); });
  }
  rec.report(state);
}
BENCHMARK(BM_SchoolFrameEveryFastTick)->Unit(benchmark::kMicrosecond);

// A frame after a murder that every NPC knows of: each casts its sight lines to the culprit.
void BM_SchoolFrameEveryoneKnowsTheMurderer(benchmark::State& state) {
  LessonSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  const auto everyoneKnows = [] {
    for (int no = 0; no < game::Main::castSize(); ++no)
      if (game::Character* c = game::Main::character(no); c && no != game::Main::playerNo && c->IsTypeL50())
        c->murderNo = game::Main::playerNo;
  };
  FrameRecorder rec(state, school.world());
  for (auto _ : state) {
    everyoneKnows();
    rec.frame([&] { school.world().step(); });
  }
  rec.report(state);
  // The sight lines of two more seconds of such frames (the senses are paced), counted by a call
  // log outside the timed frames.
  constexpr int kCountedFrames = 120;
  game::CallLog calls;
  for (int f = 0; f < kCountedFrames; ++f) {
    everyoneKnows();
    school.world().step();
  }
  state.counters["sightLinesPerFrame"] =
      static_cast<double>(calls.count(game::Call::sightLine)) / static_cast<double>(kCountedFrames);
}
BENCHMARK(BM_SchoolFrameEveryoneKnowsTheMurderer)->Unit(benchmark::kMicrosecond);

// One physics step of the loaded school with nothing moving: no frame runs between the steps, so
// no figure is animated and no character moves; what is left is the step's fixed cost.
void BM_SchoolPhysicsStepAtRest(benchmark::State& state) {
  LessonSchool school(5);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  auto& physics = school.world().service<eng::Physics>();
  const float dt = school.world().time().fixedDeltaTime();
  physics.step(dt);
  const eng::PhysicsWork before = physics.work();
  const uint64_t allocationsBefore = bench::heapAllocations() + eng::Physics::bulletAllocations();
  for (auto _ : state) physics.step(dt);
  const uint64_t allocations = bench::heapAllocations() + eng::Physics::bulletAllocations() - allocationsBefore;
  const eng::PhysicsWork& after = physics.work();
  const double steps = static_cast<double>(after.steps - before.steps);
  if (steps > 0.0) {
    state.counters["allocations"] = static_cast<double>(allocations) / steps;
    state.counters["pairs"] = static_cast<double>(after.pairs - before.pairs) / steps;
    state.counters["aabbUpdates"] = static_cast<double>(after.aabbUpdates - before.aabbUpdates) / steps;
    state.counters["activeObjects"] = static_cast<double>(after.activeObjects - before.activeObjects) / steps;
  }
}
BENCHMARK(BM_SchoolPhysicsStepAtRest)->Unit(benchmark::kMicrosecond);

// Sends an NPC on a planned walk to a point at least 15 m off.
void sendWalking(game::Character& c) {
  c.goal = nullptr;
  c.goalNo = -1;
  c.goalBias = eng::Vec3(0.0f);
  c.speed = 1.0f;
  c.wait = false;
  c.isGoal = false;
  c.isGoal2 = false;
  c.goalPos = c.getEscapePos(30.0f);
  c.calcPath();
}

// A frame in which every NPC walks a planned path, and is given a new one on arrival.
void BM_SchoolFrameEveryoneWalking(benchmark::State& state) {
  LessonSchool school(20, true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  // Characters are looked up by number every frame: zombies may turn or end some of them.
  auto npc = [](int no) { return no == game::Main::playerNo ? nullptr : game::Main::character(no); };
  for (int no = 0; no < game::Main::castSize(); ++no)
    if (game::Character* c = npc(no)) sendWalking(*c);
  std::vector<eng::Vec3> before;
  std::vector<bool> present;
  before.reserve(256);
  present.reserve(256);
  int64_t moved = 0, frames = 0;
  FrameRecorder rec(state, school.world());
  for (auto _ : state) {
    const int cast = game::Main::castSize();
    before.assign(static_cast<size_t>(cast), eng::Vec3(0.0f));
    present.assign(static_cast<size_t>(cast), false);
    for (int no = 0; no < cast; ++no) {
      game::Character* c = npc(no);
      if (!c) continue;
      if (c->isGoal || c->isGoal2 || c->speed == 0.0f) sendWalking(*c);
      before[static_cast<size_t>(no)] = c->object().position();
      present[static_cast<size_t>(no)] = true;
    }
    rec.frame([&] { school.world().step(); });
    for (int no = 0; no < cast; ++no)
      if (game::Character* c = npc(no); c && present[static_cast<size_t>(no)])
        moved += c->object().position() != before[static_cast<size_t>(no)];
    ++frames;
  }
  rec.report(state);
  state.counters["walkersPerFrame"] = frames ? static_cast<double>(moved) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_SchoolFrameEveryoneWalking)->Unit(benchmark::kMicrosecond);

}  // namespace
