// The fighting in the crowded school: a frame with 150 shots in flight over the cast, one blast
// among 100 characters, a frame with 40 blood pools on the floors. Each reports the heap blocks
// a frame (or a blast) takes; a shot in flight must take none.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/character/character.h"
#include "game/combat/explosives.h"
#include "game/combat/projectiles.h"
#include "game/core/main.h"

namespace {

uint64_t allocationsSoFar() { return bench::heapAllocations() + eng::Physics::bulletAllocations(); }

constexpr int kSettleFrames = 180;  // the furniture made while loading comes to rest

// The loaded school mid-morning with `zombies` zombies about, settled.
class FightSchool {
 public:
  explicit FightSchool(int zombies) : school_("combat-bench-") {
    if (!school_.ok()) return;
    game::Main& main = school_.main();
    game::Main::isTopMenu = false;
    if (eng::SceneObject* at = main.SpawnZ.get(); at && zombies > 0) main.spawnZombies(zombies, at->position());
    world().run(kSettleFrames);
    ok_ = true;
  }
  bool ok() const { return ok_; }
  eng::World& world() { return school_.world(); }
  game::Main& main() { return school_.main(); }

 private:
  bench::LoadedSchool school_;
  bool ok_ = false;
};

// Frames timed one by one, with the heap blocks they take.
struct FrameTimes {
  uint64_t allocations = 0;
  uint64_t frames = 0;
  template <class Step>
  void frame(Step&& step) {
    const uint64_t before = allocationsSoFar();
    step();
    allocations += allocationsSoFar() - before;
    ++frames;
  }
  void report(benchmark::State& state) const {
    if (frames > 0) state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(frames);
  }
};

// 150 of the player's bullets, eight metres above the cast and flying level, spread over the
// characters so every part of the school has shots overhead; they fly for as long as the
// benchmark runs.
int fireOverTheCast(eng::World& w) {
  int made = 0;
  for (int i = 0; made < 150; ++i) {
    const int no = i % game::Main::castSize();
    const eng::SceneObject* c = game::Main::characterObject(no);
    if (!c) {
      if (i > 10 * game::Main::castSize()) break;
      continue;
    }
    const float a = 0.7f * static_cast<float>(i);
    const eng::Vec3 fw(std::sin(a), 0.0f, std::cos(a));
    eng::SceneObject* o = w.resources().instantiate("Bullet", c->position() + eng::Vec3(0.0f, 8.0f, 0.0f), eng::kIdentity);
    if (!o) break;
    o->setName("Bullet");
    if (game::bullet* b = o->getComponent<game::bullet>()) {
      b->fw = fw;
      b->owner = game::Main::playerNo;
      b->damage = 20.0f;
      b->timer = 1e9f;
    }
    ++made;
  }
  return made;
}

void BM_CombatFrame150ShotsInFlight(benchmark::State& state) {
  FightSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  const int shots = fireOverTheCast(school.world());
  school.world().run(2);  // the shots start
  FrameTimes times;
  for (auto _ : state) times.frame([&] { school.world().step(); });
  times.report(state);
  int flying = 0;
  school.world().forEachObject([&flying](eng::SceneObject& o) {
    if (o.getComponent<game::bullet>()) ++flying;
  });
  state.counters["shots"] = shots;
  state.counters["shotsAtEnd"] = flying;
  state.counters["characters"] = static_cast<double>(game::Main::castSize());
}
BENCHMARK(BM_CombatFrame150ShotsInFlight)->Unit(benchmark::kMicrosecond);

// The school's frame without the shots, for the ratio.
void BM_CombatFrameNoShots(benchmark::State& state) {
  FightSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  FrameTimes times;
  for (auto _ : state) times.frame([&] { school.world().step(); });
  times.report(state);
}
BENCHMARK(BM_CombatFrameNoShots)->Unit(benchmark::kMicrosecond);

// One small bomb's blast in the middle of 100 characters (the cast and 37 zombies): the loop
// over the cast, the deaths of those in reach and the smoke and flame. A frame runs between two
// blasts, untimed, so the effects and bodies of the last one are settled.
void BM_CombatOneBlastAmongAHundred(benchmark::State& state) {
  FightSchool school(100 - 63);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  eng::World& w = school.world();
  const eng::SceneObject* centre = game::Main::characterObject(10);
  const eng::Vec3 at = centre ? centre->position() : eng::Vec3(0.0f);
  uint64_t allocations = 0;
  uint64_t blasts = 0;
  for (auto _ : state) {
    const uint64_t before = allocationsSoFar();
    game::explode(w, &school.main(), at, game::kSmallBlast);
    allocations += allocationsSoFar() - before;
    ++blasts;
    state.PauseTiming();
    w.step();
    state.ResumeTiming();
  }
  if (blasts > 0) state.counters["allocationsPerBlast"] = static_cast<double>(allocations) / static_cast<double>(blasts);
  state.counters["characters"] = static_cast<double>(game::Main::castSize());
}
BENCHMARK(BM_CombatOneBlastAmongAHundred)->Unit(benchmark::kMicrosecond);

// 40 blood pools beside the characters, growing and then lying; a pool lives 300 s, longer than
// the benchmark runs.
void BM_CombatFrame40Pools(benchmark::State& state) {
  FightSchool school(20);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  eng::World& w = school.world();
  int pools = 0;
  for (int no = 0; no < game::Main::castSize() && pools < 40; ++no) {
    const eng::SceneObject* c = game::Main::characterObject(no);
    if (!c) continue;
    if (w.resources().instantiate("Blood", c->position() + eng::Vec3(1.0f, 0.0f, 0.0f), eng::kIdentity)) ++pools;
  }
  w.run(2);
  FrameTimes times;
  for (auto _ : state) times.frame([&] { w.step(); });
  times.report(state);
  state.counters["pools"] = pools;
}
BENCHMARK(BM_CombatFrame40Pools)->Unit(benchmark::kMicrosecond);

}  // namespace
