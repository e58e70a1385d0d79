// The dispatcher and the morning's routines on the loaded school (63 characters, the school's
// navigation mesh): the frame of the 07:00 phase (everyone dispatched, paths planned, the first
// steps run), a mid-lesson frame in which every routine waits (the routine pass timed on its own
// beside the whole frame), and passes of one character's dispatcher.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/character/character.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t allocations() { return bench::heapAllocations() + eng::Physics::bulletAllocations(); }

// The clock just before `seconds` with the phase counter at `counter`: the phase row of that time
// fires in the next frame.
void phaseNext(game::Main& m, float seconds, float counter) {
  m.state = -1;
  m.timeSchedule = counter;
  m.datetime = seconds - 0.01f;
}

void BM_DispatchMorningPhaseFrame(benchmark::State& state) {
  bench::LoadedSchool school("school-dispatch-bench-", true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Main& m = school.main();
  uint64_t blocks = 0;
  int64_t fired = 0;
  for (auto _ : state) {
    state.PauseTiming();
    phaseNext(m, game::clockTime(7, 0), 0.0f);
    const uint64_t before = allocations();
    state.ResumeTiming();
    school.world().step();
    state.PauseTiming();
    blocks += allocations() - before;
    fired += m.state == game::Main::st::gotoSchool ? 1 : 0;
    state.ResumeTiming();
  }
  state.counters["allocations"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
  // 1 when the phase fired in every timed frame.
  state.counters["phaseFired"] = static_cast<double>(fired) / static_cast<double>(state.iterations());
  state.counters["characters"] = static_cast<double>(game::Main::castSize());
}
BENCHMARK(BM_DispatchMorningPhaseFrame)->Unit(benchmark::kMicrosecond);

// Two clocks around the routine pass of a frame: one behaviour updates after every other (the
// pass follows the updates) and one late-updates before every other (late updates follow the
// routines and the delayed calls, of which a lesson has none).
class RoutinePassClock {
 public:
  struct Before : eng::Behaviour {
    RoutinePassClock* clock = nullptr;
    void update() override { clock->begin(); }
  };
  struct After : eng::Behaviour {
    RoutinePassClock* clock = nullptr;
    void lateUpdate() override { clock->end(); }
  };

  explicit RoutinePassClock(eng::World& w) {
    Before& b = w.createObject("routinePassBefore").addComponent<Before>();
    b.clock = this;
    b.setUpdateOrder(eng::kUpdateOrderDefault + 1);
    After& a = w.createObject("routinePassAfter").addComponent<After>();
    a.clock = this;
    a.setUpdateOrder(eng::kUpdateOrderFirst - 1);
  }
  void begin() {
    allocationsAtBegin_ = allocations();
    begin_ = Clock::now();
  }
  void end() {
    if (!recording_) return;
    totalUs_ += std::chrono::duration<double, std::micro>(Clock::now() - begin_).count();
    blocks_ += allocations() - allocationsAtBegin_;
    ++passes_;
  }
  void record(bool on) { recording_ = on; }
  double usPerPass() const { return passes_ ? totalUs_ / static_cast<double>(passes_) : 0.0; }
  double blocksPerPass() const { return passes_ ? static_cast<double>(blocks_) / static_cast<double>(passes_) : 0.0; }

 private:
  Clock::time_point begin_{};
  uint64_t allocationsAtBegin_ = 0;
  double totalUs_ = 0.0;
  uint64_t blocks_ = 0;
  uint64_t passes_ = 0;
  bool recording_ = false;
};

// The 08:00 lesson well under way: every class seated, teachers between board and class, the
// principal on his round, so every routine is waiting.
void BM_DispatchMidLessonEveryRoutineWaiting(benchmark::State& state) {
  bench::LoadedSchool school("school-dispatch-bench-", true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Main& m = school.main();
  game::Main::isTopMenu = false;
  const float speedBefore = game::Main::speed4;
  game::Main::speed4 = 7.0f;
  phaseNext(m, game::clockTime(8, 0), 1.0f);
  school.world().run(900);  // the walk to class and the greeting, at the fastest speed
  game::Main::speed4 = 1.0f;
  school.world().run(60);
  RoutinePassClock pass(school.world());
  std::vector<double> frameUs;
  frameUs.reserve(static_cast<size_t>(state.max_iterations));
  uint64_t blocks = 0;
  pass.record(true);
  for (auto _ : state) {
    const uint64_t before = allocations();
    const auto start = Clock::now();
    school.world().step();
    frameUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    blocks += allocations() - before;
  }
  pass.record(false);
  game::Main::speed4 = speedBefore;
  std::sort(frameUs.begin(), frameUs.end());
  if (!frameUs.empty()) state.counters["medianFrameUs"] = frameUs[frameUs.size() / 2];
  state.counters["routinePassUs"] = pass.usPerPass();
  state.counters["routinePassAllocations"] = pass.blocksPerPass();
  state.counters["frameAllocations"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
  state.counters["liveRoutines"] = static_cast<double>(school.world().liveRoutineCount());
}
BENCHMARK(BM_DispatchMidLessonEveryRoutineWaiting)->Unit(benchmark::kMicrosecond);

// One student's behaviour restarted 1,000 times in free time: each restart stops its routines
// and runs a whole pass (reset, speed, bias, the routine's first step).
void BM_DispatchThousandPassesOfOneCharacter(benchmark::State& state) {
  bench::LoadedSchool school("school-dispatch-bench-", true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Character* c = game::Main::character(10);
  if (!c) {
    state.SkipWithError("no student 10");
    return;
  }
  constexpr int kPasses = 1000;
  uint64_t blocks = 0;
  for (auto _ : state) {
    const uint64_t before = allocations();
    for (int i = 0; i < kPasses; ++i) {
      c->state = game::Character::st::freetime;
      c->newGoal();
    }
    blocks += allocations() - before;
  }
  state.SetItemsProcessed(state.iterations() * kPasses);
  state.counters["allocationsPerPass"] =
      static_cast<double>(blocks) / static_cast<double>(state.iterations() * kPasses);
}
BENCHMARK(BM_DispatchThousandPassesOfOneCharacter)->Unit(benchmark::kMillisecond);

// Lunch with every free seat taken: 50 characters each run the whole seat search (370 draws, all
// rejected) and fall back to their desks.
void BM_SeatSearchOfFiftyWithEverySeatClaimed(benchmark::State& state) {
  bench::LoadedSchool school("school-dispatch-bench-", true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  constexpr int kSearchers = 50;
  std::vector<game::Character*> searchers;
  for (int no = 0; no < game::Main::castSize() && static_cast<int>(searchers.size()) < kSearchers; ++no)
    if (game::Character* c = game::Main::character(no)) searchers.push_back(c);
  std::vector<int> statesBefore;
  for (game::Character* c : searchers) {
    statesBefore.push_back(c->state);
    c->state = game::Character::st::gotoShop;
  }
  const auto claimsBefore = game::Main::FreeSeats;
  game::Main::FreeSeats.fill(69);
  uint64_t blocks = 0;
  for (auto _ : state) {
    const uint64_t before = allocations();
    for (game::Character* c : searchers) c->getSeat();
    blocks += allocations() - before;
  }
  game::Main::FreeSeats = claimsBefore;
  for (size_t i = 0; i < searchers.size(); ++i) searchers[i]->state = statesBefore[i];
  state.counters["searchers"] = static_cast<double>(searchers.size());
  state.counters["allocations"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SeatSearchOfFiftyWithEverySeatClaimed)->Unit(benchmark::kMicrosecond);

// A free-time frame in which every student chooses its next goal (seat claims, way points, the
// loved ones, random reachable points); the claims are cleared between frames.
void BM_FreeTimeGoalOfEveryStudent(benchmark::State& state) {
  bench::LoadedSchool school("school-dispatch-bench-", true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  std::vector<game::Character*> students;
  for (int no = 0; no < game::Main::castSize(); ++no)
    if (game::Character* c = game::Main::character(no); c && c->type == 0) students.push_back(c);
  const auto claimsBefore = game::Main::FreeSeats;
  const auto sittersBefore = game::Main::sittingSeat;
  uint64_t blocks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    game::Main::FreeSeats.fill(-1);
    game::Main::sittingSeat.fill(-1);
    const uint64_t before = allocations();
    state.ResumeTiming();
    for (game::Character* c : students) c->getFreeTimeGoal();
    state.PauseTiming();
    blocks += allocations() - before;
    state.ResumeTiming();
  }
  game::Main::FreeSeats = claimsBefore;
  game::Main::sittingSeat = sittersBefore;
  state.counters["students"] = static_cast<double>(students.size());
  state.counters["allocations"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FreeTimeGoalOfEveryStudent)->Unit(benchmark::kMicrosecond);

// A tennis game of 16 students on the loaded school: every frame all of them arrive at once, so
// each player whose wait is over runs a whole cycle (the nearest-player search over the cast, the
// leg, the path planning, and at the ball the pass with its receiver search).
void BM_BallGameCycleOfSixteen(benchmark::State& state) {
  bench::LoadedSchool school("school-dispatch-bench-", true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Main& m = school.main();
  // Club time, with the clock held so that no later phase cuts in.
  const auto holdClubTime = [&] {
    m.state = game::Main::st::finStudyAll;
    m.timeSchedule = 8.0f;
    m.datetime = game::clockTime(14, 35);
  };
  holdClubTime();
  std::vector<int> players;
  for (int no = 0; no < game::Main::castSize() && players.size() < 16; ++no) {
    game::Character* c = game::Main::character(no);
    if (!c || c->IsPlayer() || c->type != 0) continue;
    c->clubNo = 1;
    c->taikuNo = 0;
    c->newGoal0(game::Character::st::toTennisClub, nullptr);
    players.push_back(no);
  }
  if (players.size() < 16) {
    state.SkipWithError("fewer than 16 students");
    return;
  }
  auto arriveAll = [&] {
    holdClubTime();
    for (int no : players)
      if (game::Character* c = game::Main::character(no)) c->isGoal = true;
  };
  for (int i = 0; i < 120; ++i) {  // at the court, the first cycles run
    arriveAll();
    school.world().step();
  }
  std::vector<double> frameUs;
  frameUs.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    arriveAll();
    const auto start = Clock::now();
    school.world().step();
    frameUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(frameUs.begin(), frameUs.end());
  if (!frameUs.empty()) state.counters["medianFrameUs"] = frameUs[frameUs.size() / 2];
  int playing = 0;
  for (int no : players)
    if (const game::Character* c = game::Main::character(no); c && c->state == game::Character::st::toTennisClub)
      ++playing;
  state.counters["playing"] = playing;
}
BENCHMARK(BM_BallGameCycleOfSixteen)->Unit(benchmark::kMicrosecond);

// Lunch under way: the whole school sent to the shop, at the fastest speed until the queue at the
// counter has formed (buyers walking, waiting for the clerk, sitting with their food), then frames
// at speed 1 with the routine pass timed beside the whole frame.
void BM_DispatchLunchAtTheShop(benchmark::State& state) {
  bench::LoadedSchool school("school-dispatch-bench-", true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  game::Main& m = school.main();
  game::Main::isTopMenu = false;
  const float speedBefore = game::Main::speed4;
  game::Main::speed4 = 7.0f;
  m.lunchTime();
  school.world().run(600);
  game::Main::speed4 = 1.0f;
  school.world().run(60);
  auto shopping = [] {
    int n = 0;
    for (int no = 0; no < game::Main::castSize(); ++no)
      if (const game::Character* c = game::Main::character(no); c && c->state == game::Character::st::gotoShop) ++n;
    return n;
  };
  state.counters["inTheShopStateFirst"] = shopping();
  RoutinePassClock pass(school.world());
  std::vector<double> frameUs;
  frameUs.reserve(static_cast<size_t>(state.max_iterations));
  uint64_t blocks = 0;
  pass.record(true);
  for (auto _ : state) {
    const uint64_t before = allocations();
    const auto start = Clock::now();
    school.world().step();
    frameUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    blocks += allocations() - before;
  }
  pass.record(false);
  game::Main::speed4 = speedBefore;
  std::sort(frameUs.begin(), frameUs.end());
  if (!frameUs.empty()) state.counters["medianFrameUs"] = frameUs[frameUs.size() / 2];
  state.counters["routinePassUs"] = pass.usPerPass();
  state.counters["routinePassAllocations"] = pass.blocksPerPass();
  state.counters["frameAllocations"] = static_cast<double>(blocks) / static_cast<double>(state.iterations());
  state.counters["inTheShopStateLast"] = shopping();
}
// Ten seconds of frames, so that the visits are still under way at the last.
BENCHMARK(BM_DispatchLunchAtTheShop)->Unit(benchmark::kMicrosecond)->Iterations(600)->Repetitions(3);

}  // namespace
