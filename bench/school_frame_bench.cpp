// Frames of the school in the middle of a lesson, with the whole cast loaded (63 characters):
// the baseline cost of a frame of play, with more zombies, with every NPC's fast tick due, after
// a murder that everybody knows of, with twenty witnesses fleeing, and with everyone walking; frames of lunch and of the walk
// home. Each reports, beside Google Benchmark's mean, the median and 99th-percentile frame, the
// heap blocks and dynamic_casts a frame takes (and those of its animation pass and render stage)
// and the physics work of a step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/clock_time.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/world/animals.h"
#include "game/world/doors.h"
#include "game/world/traffic.h"
#include "game/world/water.h"

namespace {

uint64_t allocationsSoFar() { return bench::heapAllocations() + eng::Physics::bulletAllocations(); }

// Counts the heap blocks and casts of the animation pass and the render stage, which run back to
// back: one hook goes before every hook of the animation stage (it is added before the scene
// brings the services), the other after every hook of the render stage.
class LateStageCounts {
 public:
  void addFirstHook(eng::World& world) {
    world.addHook(eng::Stage::Animation, [this](eng::World&) {
      allocationsAtStart_ = allocationsSoFar();
      castsAtStart_ = bench::dynamicCasts();
    });
  }
  void addLastHook(eng::World& world) {
    world.addHook(eng::Stage::Render, [this](eng::World&) {
      allocations += allocationsSoFar() - allocationsAtStart_;
      casts += bench::dynamicCasts() - castsAtStart_;
    });
  }
  uint64_t allocations = 0;
  uint64_t casts = 0;

 private:
  uint64_t allocationsAtStart_ = 0;
  uint64_t castsAtStart_ = 0;
};

constexpr int kSettleFrames = 180;  // 3 s

// The loaded school at 10:10 with `zombies` zombies about, the 10:00 lesson starting; the world
// lives as long as the fixture. With `navigation` paths can be planned; without it every path is
// empty.
class LessonSchool {
 public:
  explicit LessonSchool(int zombies, bool navigation = false)
      : school_("school-bench-", navigation, [this](eng::World& w) { lateStages_.addFirstHook(w); }) {
    if (!school_.ok()) return;
    lateStages_.addLastHook(world());
    game::Main& main = school_.main();
    game::Main::isTopMenu = false;
    if (eng::SceneObject* at = main.SpawnZ.get()) main.spawnZombies(zombies - 1, at->position());
    // The desks, chairs and fish made while loading come to rest within 3 s: a lesson's frame is
    // timed with them asleep.
    world().run(kSettleFrames);
    // 10:10, the counter still at the 09:00 lesson: the 10:00 lesson starts in the next frame.
    main.datetime = 36600.0f;
    main.timeSchedule = 3.0f;
    world().run(120);
    ok_ = true;
  }

  bool ok() const { return ok_; }
  eng::World& world() { return school_.world(); }
  const LateStageCounts& lateStages() const { return lateStages_; }

  // Every NPC's fast tick falls due in the next frame.
  static void dueFastTicks() {
    for (int no = 0; no < game::Main::castSize(); ++no)
      if (game::Character* c = game::Main::character(no); c && no != game::Main::playerNo) c->timerFast = -1.0f;
  }

 private:
  LateStageCounts lateStages_;  // before the school: its first hook is added while that loads
  bench::LoadedSchool school_;
  bool ok_ = false;
};

// Times the frames of a benchmark's loop one by one and counts what they cost: heap blocks (the
// counting operator new and Bullet's allocator) and dynamic_casts per frame, the same for the
// animation pass and render stage, and the physics service's work per step.
class FrameRecorder {
 public:
  FrameRecorder(benchmark::State& state, LessonSchool& school)
      : FrameRecorder(state, school.world(), school.lateStages()) {}
  FrameRecorder(benchmark::State& state, eng::World& world, const LateStageCounts& lateStages)
      : physics_(world.service<eng::Physics>()),
        workBefore_(physics_.work()),
        lateStages_(lateStages),
        lateBefore_(lateStages_) {
    frameUs_.reserve(static_cast<size_t>(state.max_iterations));
  }

  template <class Step>
  void frame(Step&& step) {
    const uint64_t allocationsBefore = allocationsSoFar();
    const uint64_t castsBefore = bench::dynamicCasts();
    const auto start = std::chrono::steady_clock::now();
    step();
    const auto end = std::chrono::steady_clock::now();
    allocations_ += allocationsSoFar() - allocationsBefore;
    casts_ += bench::dynamicCasts() - castsBefore;
    frameUs_.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }

  void report(benchmark::State& state) {
    if (frameUs_.empty()) return;
    // SCHOOL_BENCH_FRAME_TIMES=file writes each frame's time in order, one a line: the same
    // frames of two builds can then be set side by side.
    if (const char* file = std::getenv("SCHOOL_BENCH_FRAME_TIMES")) {
      std::ofstream out(file);
      for (double us : frameUs_) out << us << '\n';
    }
    std::sort(frameUs_.begin(), frameUs_.end());
    const size_t n = frameUs_.size();
    const auto perFrame = [n](uint64_t count) { return static_cast<double>(count) / static_cast<double>(n); };
    state.counters["medianUs"] = frameUs_[n / 2];
    state.counters["p99Us"] = frameUs_[std::min(n - 1, n * 99 / 100)];
    state.counters["allocations"] = perFrame(allocations_);
    state.counters["dynamicCasts"] = perFrame(casts_);
    state.counters["animRenderAllocations"] = perFrame(lateStages_.allocations - lateBefore_.allocations);
    state.counters["animRenderCasts"] = perFrame(lateStages_.casts - lateBefore_.casts);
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
    state.counters["fullSyncs"] = perStep(w.fullSyncs, workBefore_.fullSyncs);
    state.counters["syncVisits"] = perStep(w.syncVisits, workBefore_.syncVisits);
    state.counters["waitRescans"] = perStep(w.waitRescans, workBefore_.waitRescans);
    state.counters["waitWoken"] = perStep(w.waitWoken, workBefore_.waitWoken);
  }

 private:
  eng::Physics& physics_;
  eng::PhysicsWork workBefore_;
  const LateStageCounts& lateStages_;
  LateStageCounts lateBefore_;
  std::vector<double> frameUs_;
  uint64_t allocations_ = 0;
  uint64_t casts_ = 0;
};

void BM_SchoolFrameMidLesson(benchmark::State& state) {
  LessonSchool school(5);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  FrameRecorder rec(state, school);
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
  FrameRecorder rec(state, school);
  for (auto _ : state) rec.frame([&] { school.world().step(); });
  rec.report(state);
  state.counters["characters"] = static_cast<double>(game::Main::castSize());
}
BENCHMARK(BM_SchoolFrameTwentyZombies)->Unit(benchmark::kMicrosecond);

// The crowded frame with the town standing (1) and with the town taken away before the school
// settles (0): the town's static houses and streets should cost a frame nothing.
void BM_SchoolFrameTownStandingOrGone(benchmark::State& state) {
  LessonSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  if (state.range(0) == 0) {
    if (eng::SceneObject* road = school.world().find("/AutoCity/Road"))
      for (eng::SceneObject* o : road->children()) school.world().destroy(o);
    school.world().run(kSettleFrames);
  }
  FrameRecorder rec(state, school);
  for (auto _ : state) rec.frame([&] { school.world().step(); });
  rec.report(state);
  const eng::SceneObject* road = school.world().find("/AutoCity/Road");
  state.counters["townObjects"] = road ? static_cast<double>(road->childCount()) : 0.0;
}
BENCHMARK(BM_SchoolFrameTownStandingOrGone)->Unit(benchmark::kMicrosecond)->Arg(1)->Arg(0);

// The crowded frame with every world object at work (1) and with them all put out before the
// school settles (0): the doors and the cones taken away, the town's houses and streets too, and
// the behaviours of the bus, the wheel, the animals, the ball and the water switched off, so the
// bus, the cat and the goats stand and the fish lie where they are.
void BM_SchoolFrameWorldObjectsAtWorkOrOut(benchmark::State& state) {
  LessonSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  if (state.range(0) == 0) {
    eng::World& w = school.world();
    for (const char* path : {"/Doors", "/Props"})
      if (eng::SceneObject* o = w.find(path)) w.destroy(o);
    if (eng::SceneObject* road = w.find("/AutoCity/Road"))
      for (eng::SceneObject* o : road->children()) w.destroy(o);
    w.forEachObject([](eng::SceneObject& o) {
      if (auto* b = o.getComponent<game::bus>()) b->setEnabled(false);
      if (auto* b = o.getComponent<game::bikeTear>()) b->setEnabled(false);
      if (auto* b = o.getComponent<game::cat>()) b->setEnabled(false);
      if (auto* b = o.getComponent<game::Goat>()) b->setEnabled(false);
      if (auto* b = o.getComponent<game::fish>()) b->setEnabled(false);
      if (auto* b = o.getComponent<game::ball>()) b->setEnabled(false);
      if (auto* b = o.getComponent<game::water>()) b->setEnabled(false);
      if (auto* b = o.getComponent<game::waterTouch>()) b->setEnabled(false);
    });
    w.run(kSettleFrames);
  }
  FrameRecorder rec(state, school);
  for (auto _ : state) rec.frame([&] { school.world().step(); });
  rec.report(state);
}
BENCHMARK(BM_SchoolFrameWorldObjectsAtWorkOrOut)->Unit(benchmark::kMicrosecond)->Arg(1)->Arg(0);

// A frame in which every NPC runs its fast tick (nearest-character queries, errands).
void BM_SchoolFrameEveryFastTick(benchmark::State& state) {
  LessonSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  FrameRecorder rec(state, school);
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
  FrameRecorder rec(state, school);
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

// A frame with 20 students fleeing from the player on the paths of the school: each stares, runs
// to its flight goal and looks for someone to warn; one whose flight has ended is sent off again
// before the next frame, outside the timed frame.
void BM_SchoolFrameTwentyFleeingWitnesses(benchmark::State& state) {
  LessonSchool school(5, true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  constexpr int kWitnesses = 20;
  std::vector<int> witnesses;
  for (int no = 0; no < game::Main::TeacherStartNo && static_cast<int>(witnesses.size()) < kWitnesses; ++no) {
    const game::Character* c = game::Main::character(no);
    if (c && no != game::Main::playerNo && c->type == 0 && !c->isDead) witnesses.push_back(no);
  }
  const auto keepFleeing = [&] {
    int fleeing = 0;
    for (int no : witnesses) {
      game::Character* c = game::Main::character(no);
      if (!c || c->isDead) continue;
      if (c->state != game::Character::st::escape) {
        c->murderNo = game::Main::playerNo;
        c->state = game::Character::st::escape;
        c->newGoal();
      }
      fleeing += c->state == game::Character::st::escape;
    }
    return fleeing;
  };
  keepFleeing();
  int64_t fleeing = 0, frames = 0;
  FrameRecorder rec(state, school);
  for (auto _ : state) {
    fleeing += keepFleeing();
    rec.frame([&] { school.world().step(); });
    ++frames;
  }
  rec.report(state);
  state.counters["fleeingPerFrame"] = frames ? static_cast<double>(fleeing) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_SchoolFrameTwentyFleeingWitnesses)->Unit(benchmark::kMicrosecond);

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
  FrameRecorder rec(state, school);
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

// Frames of the walk out of school at speed 7, no zombies: from a little after 18:00 the school
// persons change back at the lockers, fetch their bags, change shoes and walk home; each
// iteration is a frame, and the school is loaded again after 2,000 of them so the frames stay in
// the leaving part of the evening.
void BM_SchoolFrameGoingHome(benchmark::State& state) {
  constexpr int kFramesPerEvening = 2000;
  const float speed = game::Main::speed4;
  game::Main::speed4 = 7.0f;
  std::unique_ptr<bench::LoadedSchool> school;
  int left = 0;
  const auto evening = [&](bool inLoop) {
    if (inLoop) state.PauseTiming();
    school.reset();
    school = std::make_unique<bench::LoadedSchool>("school-bench-evening-", true);
    if (school->ok()) {
      game::Main& main = school->main();
      main.onButtonClick(1, 12);  // the game without zombies
      school->world().run(2);
      main.timeSchedule = 8.0f;   // club time, 18:00 next
      main.datetime = 64800.0f - 5.0f;
      school->world().run(60);
    }
    left = kFramesPerEvening;
    if (inLoop) state.ResumeTiming();
  };
  evening(false);
  if (!school->ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  std::vector<double> frameUs;
  frameUs.reserve(static_cast<size_t>(state.max_iterations));
  uint64_t allocated = 0;
  for (auto _ : state) {
    if (left-- == 0) evening(true);
    const uint64_t before = bench::heapAllocations();
    const auto start = std::chrono::steady_clock::now();
    school->world().step();
    const auto end = std::chrono::steady_clock::now();
    allocated += bench::heapAllocations() - before;
    frameUs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(frameUs.begin(), frameUs.end());
  if (!frameUs.empty()) {
    state.counters["medianUs"] = frameUs[frameUs.size() / 2];
    state.counters["p99Us"] = frameUs[std::min(frameUs.size() - 1, frameUs.size() * 99 / 100)];
    state.counters["allocations"] = static_cast<double>(allocated) / static_cast<double>(frameUs.size());
  }
  school.reset();
  game::Main::speed4 = speed;
}
BENCHMARK(BM_SchoolFrameGoingHome)->Unit(benchmark::kMicrosecond)->Iterations(6000);

// Frames of lunch: the school without zombies sent to lunch at 11:30 at the fastest speed, then,
// from 12:00, frames at the benchmark's game speed (the argument) with the clock held between
// 12:00 and 12:40, so every school person stays in what the dispatcher gives it for lunch (the
// errand to the shop and the free time it leads to), the crowd, maids and police in theirs.
void BM_SchoolFrameLunch(benchmark::State& state) {
  const float speedBefore = game::Main::speed4;
  LateStageCounts lateStages;
  bench::LoadedSchool school("school-bench-lunch-", true, [&](eng::World& w) { lateStages.addFirstHook(w); });
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  lateStages.addLastHook(school.world());
  game::Main& main = school.main();
  main.onButtonClick(1, 12);  // the game without zombies
  school.world().run(kSettleFrames);
  // 11:30 in the next frame, the counter at the morning's last lesson.
  game::Main::speed4 = 7.0f;
  main.state = -1;
  main.timeSchedule = 5.0f;
  main.datetime = game::clockTime(11, 30) - 0.01f;
  int settle = 0;
  while (main.datetime < game::clockTime(12, 0) && settle++ < 20000) school.world().step();
  game::Main::speed4 = static_cast<float>(state.range(0));
  const auto holdLunch = [&] {
    if (main.datetime >= game::clockTime(12, 40)) main.datetime = game::clockTime(12, 0);
  };
  FrameRecorder rec(state, school.world(), lateStages);
  for (auto _ : state) {
    holdLunch();
    rec.frame([&] { school.world().step(); });
  }
  rec.report(state);
  int atLunch = 0;
  for (int no = 0; no < game::Main::castSize(); ++no) {
    const game::Character* c = game::Main::character(no);
    if (!c || c->type > 39 || c->isDead || c->isExit) continue;
    atLunch += c->state == game::Character::st::freetime || c->state == game::Character::st::gotoShop;
  }
  state.counters["characters"] = static_cast<double>(game::Main::castSize());
  state.counters["schoolAtLunch"] = atLunch;
  state.counters["liveRoutines"] = static_cast<double>(school.world().liveRoutineCount());
  game::Main::speed4 = speedBefore;
}
BENCHMARK(BM_SchoolFrameLunch)->Unit(benchmark::kMicrosecond)->Arg(1)->Arg(7)->Iterations(6000);

// Frames of the 10:40 break with every NPC's fast tick due and every talk cooled down and ended
// before the frame: each free character looks for a partner, and those who find one step in
// front of it and open both sides of a talk.
void BM_SchoolFrameEveryFastTickTalkSearch(benchmark::State& state) {
  LessonSchool school(20, true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Main* main = game::Main::current();
  if (!main) {
    state.SkipWithError("no game manager");
    return;
  }
  main->datetime = 38400.0f;  // 10:40: the break's phase comes in the next frame
  school.world().run(120);
  const auto readyToTalk = [] {
    for (int no = 0; no < game::Main::castSize(); ++no) {
      game::Character* c = game::Main::character(no);
      if (!c || no == game::Main::playerNo) continue;
      if (c->isCommunicate) c->stopTaklingEachOther();
      c->timer2 = -1.0f;
      c->lastCommunicateNo = -1;
    }
  };
  int64_t talking = 0, frames = 0;
  FrameRecorder rec(state, school);
  for (auto _ : state) {
    readyToTalk();
    LessonSchool::dueFastTicks();
    rec.frame([&] { school.world().step(); });
    for (int no = 0; no < game::Main::castSize(); ++no)
      if (const game::Character* c = game::Main::character(no); c && c->isCommunicate) ++talking;
    ++frames;
  }
  rec.report(state);
  state.counters["talkingPerFrame"] = frames ? static_cast<double>(talking) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_SchoolFrameEveryFastTickTalkSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
