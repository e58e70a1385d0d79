// The animation pass of the whole loaded cast (63 characters and more): every animator advances
// and every body runs its IK pass, with each NPC looking at its neighbour, so the look-at step
// does its full work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"

namespace {

namespace fs = std::filesystem;

fs::path ikAssets() {
#ifdef SCHOOL_ASSET_DIR
  return fs::path(SCHOOL_ASSET_DIR);
#else
  return fs::path(__FILE__).parent_path().parent_path() / "assets";
#endif
}

void BM_AnimationPassWholeCast(benchmark::State& state) {
  const fs::path data = fs::temp_directory_path() / ("ik-bench-" + std::to_string(::getpid()));
  eng::setLogThreshold(eng::LogLevel::Error);
  game::registerComponents();
  game::Main::resetAllStatics();
  fs::create_directories(data);
  {
    eng::WorldDef def;
    def.assetRoot = ikAssets();
    def.dataDir = data;
    auto world = std::make_unique<eng::World>(def);
    eng::loadScene(*world, ikAssets() / "scenes" / "school.json");
    eng::loadScene(*world, ikAssets() / "ui" / "canvas.json");
    game::Main* main = world->find("/Main")->getComponent<game::Main>();
    world->run(47);
    if (!main->loadComplete || game::Main::castSize() < 63) {
      state.SkipWithError("the school did not load");
    } else {
      game::Main::isTopMenu = false;
      world->run(10);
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
      eng::Animation& animation = world->service<eng::Animation>();
      for (auto _ : state) {
        for (int no = 0; no < n; ++no)
          if (game::Character* c = game::Main::character(no)) c->lookCount = 0;
        animation.runPass(1.0f / 60.0f);
      }
      state.counters["animators"] = static_cast<double>(animation.animatorCount());
      state.counters["characters"] = static_cast<double>(n);
    }
  }
  game::Main::resetAllStatics();
  std::error_code ignored;
  fs::remove_all(data, ignored);
}
BENCHMARK(BM_AnimationPassWholeCast)->Unit(benchmark::kMicrosecond);

}  // namespace
