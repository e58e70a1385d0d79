#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/render/render.h"
#include "engine/core/world.h"

namespace {

struct Seen : eng::Behaviour {
  bool seen = false;
  void onWillRenderObject() override { seen = true; }
};

// The visibility pass over 300 renderers (a school's worth of bodies, hair and props) seen by one
// camera; about half lie in its view. Only the pass is timed, not the rest of the frame.
void BM_VisibilityPass300Renderers(benchmark::State& state) {
  eng::World world;
  eng::Render& render = world.service<eng::Render>();
  eng::SceneObject& cam = world.createObject("Main Camera");
  cam.setTag("MainCamera");
  cam.addComponent<eng::Camera>();
  for (int i = 0; i < 300; ++i) {
    eng::SceneObject& model = world.createObject("npc");
    const float angle = static_cast<float>(i) * 1.2f;
    model.setPosition({std::sin(angle) * 30.0f, 0.0f, std::cos(angle) * 30.0f + 5.0f});
    eng::SceneObject& body = world.createObject("body", &model);
    body.addComponent<Seen>();
    body.addComponent<eng::SkinnedMeshRenderer>();
  }
  world.step();
  for (auto _ : state) render.visibilityPass();
  state.counters["visible"] = render.visibleCount();
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_VisibilityPass300Renderers);

}  // namespace
