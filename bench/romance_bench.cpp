// The witnesses of a kiss on the loaded school: every character of the cast stands in a ring
// 4 m around the player, facing it, so each one is tested for sight and every school person
// reacts (the onlookers come over, the staff come to catch the kisser, a jealous lover).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench/loaded_school.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/npc/romance.h"

namespace {

constexpr int kPlayer = 2;
constexpr int kPartner = 5;
constexpr int kJealous = 9;
constexpr float kRing = 4.0f;  // m

// Puts every character but the player on the ring, facing the player, in free time.
int ringUp() {
  game::Character* player = game::Main::character(kPlayer);
  const eng::Vec3 centre = player->object().position();
  const int count = game::Main::castSize();
  int placed = 0;
  for (int n = 0; n < count; ++n) {
    game::Character* c = game::Main::character(n);
    if (!c || n == kPlayer) continue;
    const float angle = 6.2831853f * static_cast<float>(n) / static_cast<float>(count);
    const eng::Vec3 at = centre + kRing * eng::Vec3(std::sin(angle), 0.0f, std::cos(angle));
    c->object().setPosition(at);
    c->LookAtNow(centre);
    c->state = game::Character::st::freetime;
    c->murderNo = -1;
    ++placed;
  }
  if (game::Character* lover = game::Main::character(kJealous)) {
    lover->lover = kPlayer;
    if (lover->reputation.size() > kPlayer) lover->reputation[kPlayer] = 300.0f;
  }
  return placed;
}

void BM_KissWitnessPassWithTheWholeCastInSight(benchmark::State& state) {
  bench::LoadedSchool school("school-romance-bench-", false);
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  int64_t reacted = 0;
  int placed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    placed = ringUp();
    state.ResumeTiming();
    game::npc::witnessRomance(kPlayer, kPartner, true);
    state.PauseTiming();
    for (int n = 0; n < game::Main::castSize(); ++n) {
      const game::Character* c = game::Main::character(n);
      if (c && (c->state == game::Character::st::Call || c->state == game::Character::st::gotoCapture)) ++reacted;
    }
    state.ResumeTiming();
  }
  state.counters["inRing"] = placed;
  state.counters["reacted"] = static_cast<double>(reacted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KissWitnessPassWithTheWholeCastInSight)->Unit(benchmark::kMicrosecond);

}  // namespace
