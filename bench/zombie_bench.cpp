// Frames of the loaded school with zombies at large: twenty zombies hunting among the students
// while ten characters fight them (both police officers, both maids and six students with
// pistols); and the player's zombie-mode check over the whole cast with no zombie near, its
// longest scan. Each reports the heap blocks a frame or a check takes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace {

using game::Character;
using game::Main;

constexpr int kZombies = 20;
constexpr int kArmedStudents = 6;

// Twenty zombies spread among the students ahead of student 10, who stand still where they are
// put; the police, the maids and six students with pistols set on them.
void letZombiesLoose(bench::LoadedSchool& school) {
  Main& main = school.main();
  Main::isTopMenu = false;
  Character* centre = Main::character(10);
  if (!centre) return;
  const eng::Vec3 here = centre->object().position();
  const eng::Vec3 ahead = centre->object().forward();
  for (int k = 0; k < kZombies; ++k) main.spawnZombies(1, here + ahead * (2.0f * static_cast<float>(k % 5)));
  int armed = 0;
  for (int no = 0; no < Main::castSize(); ++no) {
    Character* c = Main::character(no);
    if (!c || c->isDead || c->isExit || no == Main::playerNo) continue;
    const bool fighter = c->type == Character::SakuraType || c->type == Character::NaokoType;
    const bool student = c->type == 0 && armed < kArmedStudents && no >= 20;
    if (!fighter && !student) continue;
    if (student) {
      eng::SceneObject& gun = school.world().createObject("Pistol", &c->object());
      c->holdItem = &gun;
      c->isItemHave = 108;
      c->reload = 1000;
      ++armed;
    }
    c->object().setPosition(here - ahead * 10.0f + c->object().right() * static_cast<float>(no % 7));
    c->state = Character::st::attack;
    c->newGoal();
  }
}

void BM_ZombieFrameTwentyHuntersTenFighters(benchmark::State& state) {
  bench::LoadedSchool school("zombie-bench-", true);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  letZombiesLoose(school);
  // The hunt under way: zombies past their first pause, the fighters on their targets.
  school.world().run(300);
  const uint64_t before = bench::heapAllocations();
  int64_t frames = 0;
  for (auto _ : state) {
    school.world().step();
    ++frames;
  }
  state.counters["allocations"] = static_cast<double>(bench::heapAllocations() - before) / static_cast<double>(frames);
  int hunters = 0, fighters = 0;
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    if (!c || c->isDead) continue;
    if (c->type >= 50) ++hunters;
    if (c->state == Character::st::attack) ++fighters;
  }
  state.counters["huntersLeft"] = hunters;
  state.counters["fightersLeft"] = fighters;
  state.counters["characters"] = static_cast<double>(Main::castSize());
}
BENCHMARK(BM_ZombieFrameTwentyHuntersTenFighters)->Unit(benchmark::kMicrosecond);

void BM_ZombieModeCheckOverTheCast(benchmark::State& state) {
  bench::LoadedSchool school("zombie-mode-bench-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  Main& main = school.main();
  Character* player = Main::character(Main::playerNo);
  if (eng::SceneObject* at = main.SpawnZ.get()) main.spawnZombies(kZombies, at->position());
  // The player far above everybody: every slot is looked at and none is near.
  player->object().setPosition(player->object().position() + eng::Vec3(0.0f, 50.0f, 0.0f));
  const uint64_t before = bench::heapAllocations();
  int64_t checks = 0;
  for (auto _ : state) {
    player->ZombieModeCheck();
    benchmark::DoNotOptimize(main.isZombie);
    ++checks;
  }
  state.counters["allocations"] = static_cast<double>(bench::heapAllocations() - before) / static_cast<double>(checks);
  state.counters["characters"] = static_cast<double>(Main::castSize());
}
BENCHMARK(BM_ZombieModeCheckOverTheCast)->Unit(benchmark::kNanosecond);

}  // namespace
