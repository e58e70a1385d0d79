/*
 * Times the physics service on its own, without game code: ray casts, a crowded step and an idle
 * step. Each benchmark seeds its own generator, furnishes a world from it and runs one untimed
 * step before the loop, so the cost of taking in new colliders stays out of the figures. The draws
 * share one sequence, so adding or moving one changes the whole layout after it.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/core/world.h"

namespace {

using eng::Vec3;

// A small fixed generator so every run casts the same rays at the same boxes.
struct Lcg {
  uint32_t s = 12345u;
  float next() {
    // Unsigned overflow wraps, which the sequence relies on. The top 24 bits fit a float exactly,
    // so the result stays below 1: the first call gives s = 87628868, then 342300 / 16777216,
    // about 0.0204.
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

// A 60 m x 60 m floor with `count` static boxes standing on it (desks, lockers, walls).
void furnish(eng::World& world, int count, Lcg& rng) {
  auto& floor = world.createObject("Floor");
  floor.setPosition({0.0f, -0.5f, 0.0f});
  floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{{60.0f, 1.0f, 60.0f}});
  // Starts at 1 because the floor counts as one of the boxes: 500 means the floor and 499 desks.
  for (int i = 1; i < count; ++i) {
    auto& o = world.createObject("Desk");
    // Braces fix the order of the draws from left to right; as plain function arguments their
    // order would be up to the compiler.
    const Vec3 size{rng.range(0.3f, 3.0f), rng.range(0.5f, 2.5f), rng.range(0.3f, 3.0f)};
    // Half the height puts the underside on the floor, whose top is at 0.
    o.setPosition({rng.range(-28.0f, 28.0f), 0.5f * size.y, rng.range(-28.0f, 28.0f)});
    o.setEulerAngles({0.0f, rng.range(0.0f, 90.0f), 0.0f});
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{size});
  }
}

void BM_1000RaycastsAgainst500Colliders(benchmark::State& state) {
  eng::World world;
  Lcg rng;
  furnish(world, 500, rng);
  auto& physics = world.service<eng::Physics>();
  physics.step(0.03f);
  struct Ray {
    Vec3 origin, dir;
  };
  std::vector<Ray> rays;
  for (int i = 0; i < 1000; ++i) {
    const Vec3 o{rng.range(-25.0f, 25.0f), rng.range(0.2f, 1.8f), rng.range(-25.0f, 25.0f)};
    const float a = rng.range(0.0f, 6.2831853f);
    // Level length 1 with a slight tilt: at -0.2 a ray from 1 m up meets the floor after 5 m.
    rays.push_back({o, {std::cos(a), rng.range(-0.2f, 0.1f), std::sin(a)}});
  }
  int hits = 0;
  for (auto _ : state) {
    for (const Ray& r : rays) hits += physics.raycast(r.origin, r.dir, 30.0f).has_value();
  }
  benchmark::DoNotOptimize(hits);
  // Share of rays that hit, from 0 to 1, over all rounds.
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * rays.size());
}
BENCHMARK(BM_1000RaycastsAgainst500Colliders)->Unit(benchmark::kMicrosecond);

// One physics step of a busy school: 500 static boxes, 100 bodies tumbling about, and 70
// walkers each moved once per step.
void BM_StepWith100BodiesAnd70Controllers(benchmark::State& state) {
  eng::World world;
  Lcg rng;
  furnish(world, 500, rng);
  for (int i = 0; i < 100; ++i) {
    auto& o = world.createObject("Ball");
    o.setPosition({rng.range(-25.0f, 25.0f), rng.range(1.0f, 6.0f), rng.range(-25.0f, 25.0f)});
    if (i % 2) o.addComponent<eng::SphereCollider>(eng::SphereColliderDef{0.2f});
    else o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.4f)});
    o.addComponent<eng::Rigidbody>();
  }
  std::vector<eng::CharacterController*> walkers;
  std::vector<float> headings;
  for (int i = 0; i < 70; ++i) {
    auto& o = world.createObject("npc");
    o.setPosition({rng.range(-25.0f, 25.0f), 0.0f, rng.range(-25.0f, 25.0f)});
    eng::CharacterControllerDef def;
    def.height = 1.6f;
    def.radius = 0.3f;
    // Half the height, so the walker's feet are at its origin.
    def.center = {0.0f, 0.8f, 0.0f};
    walkers.push_back(&o.addComponent<eng::CharacterController>(def));
    headings.push_back(rng.range(0.0f, 6.2831853f));
  }
  auto& physics = world.service<eng::Physics>();
  physics.step(0.03f);
  for (auto _ : state) {
    for (size_t i = 0; i < walkers.size(); ++i) {
      // Turning 0.02 rad per 0.045 m step walks a circle of about 2.25 m radius, unless something
      // blocks it, so walkers stay near their start. The downward 0.3 m presses them to the floor.
      headings[i] += 0.02f;
      walkers[i]->move(Vec3(std::cos(headings[i]), 0.0f, std::sin(headings[i])) * 0.045f + Vec3(0.0f, -0.3f, 0.0f));
    }
    physics.step(0.03f);
  }
}
BENCHMARK(BM_StepWith100BodiesAnd70Controllers)->Unit(benchmark::kMicrosecond);

// The fixed cost of a step over static geometry that does not move (the per-step transform
// check of every static collider).
void BM_IdleStepWith2000StaticColliders(benchmark::State& state) {
  eng::World world;
  Lcg rng;
  furnish(world, 2000, rng);
  auto& physics = world.service<eng::Physics>();
  physics.step(0.03f);
  for (auto _ : state) physics.step(0.03f);
}
BENCHMARK(BM_IdleStepWith2000StaticColliders)->Unit(benchmark::kMicrosecond);

}  // namespace
