// The animation pass of the whole loaded cast (63 characters and more): every animator advances
// and every body runs its IK pass, with each NPC looking at its neighbour, so the look-at step
// does its full work.
#include <benchmark/benchmark.h>

#include "bench/loaded_school.h"

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace {

void BM_AnimationPassWholeCast(benchmark::State& state) {
  bench::LoadedSchool school("ik-bench-");
  if (!school.ok()) {
    state.SkipWithError("the school did not load");
    return;
  }
  eng::World& world = school.world();
  game::Main::isTopMenu = false;
  world.run(10);
  const int n = game::Main::castSize();
  // Each one's neighbour stands 2 m ahead of it: the look window's full path every pass.
  for (int no = 0; no < n; ++no) {
    game::Character* c = game::Main::character(no);
    eng::SceneObject* o = game::Main::characterObject((no + 1) % n);
    if (!c || !o || no == game::Main::playerNo) continue;
    c->lookTarget = (no + 1) % n;
    c->lookCount = 0;
    o->setPosition(c->object().position() + c->object().forward() * 2.0f);
  }
  eng::Animation& animation = world.service<eng::Animation>();
  for (auto _ : state) {
    for (int no = 0; no < n; ++no)
      if (game::Character* c = game::Main::character(no)) c->lookCount = 0;
    animation.runPass(1.0f / 60.0f);
  }
  state.counters["animators"] = static_cast<double>(animation.animatorCount());
  state.counters["characters"] = static_cast<double>(n);
}
BENCHMARK(BM_AnimationPassWholeCast)->Unit(benchmark::kMicrosecond);

}  // namespace
