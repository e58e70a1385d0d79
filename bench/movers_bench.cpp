// One frame of the world objects that move by themselves, alone in a bare world: the bus on its
// loop, the bicycle's wheel, the cat going after the player, three goats, nine fish and the ball,
// on a flat navigation mesh. Reports the heap blocks a frame takes (a cat's decision plans a path
// now and then; nothing else should allocate).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/alloc_count.h"
#include "bench/loaded_school.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/world/animals.h"
#include "game/world/traffic.h"

namespace {

using eng::Vec3;

// Running total of two counters, since Bullet's allocator is counted apart from the heap. The
// value means something only as a difference between two calls.
uint64_t allocationsSoFar() { return bench::heapAllocations() + eng::Physics::bulletAllocations(); }

// Appends three characters to Main's static lists, so those must be reset first or the numbers
// would not start at 0.
void buildMovers(eng::World& w) {
  game::Main& main = w.createObject("Main").addComponent<game::Main>();
  main.loadComplete = true;
  game::Main::isTopMenu = false;
  game::Main::isCat = 1;
  for (int i = 0; i < 3; ++i) {
    eng::SceneObject& o = w.createObject("ch" + std::to_string(i));
    o.setPosition(Vec3(12.0f + 2.0f * static_cast<float>(i), 0.0f, 0.0f));
    auto& c = o.addComponent<game::Character>();
    // The characters are there to be found, at x = 12, 14 and 16; switched off, their own frames
    // add nothing to the timing.
    c.setEnabled(false);
    c.main = &main;
    game::Main::appendCharacter(&o, &c);
  }
  eng::NavGeometry floor;
  // Both triangles share the diagonal from (-100, -100) to (100, 100) and wind the same way, with
  // their normals up. Together they make a 200 m square at height 0.
  floor.addTriangle({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100});
  floor.addTriangle({-100, 0, -100}, {100, 0, 100}, {100, 0, -100});
  w.service<eng::Navigation>().build(floor);
  w.createObject("home", &w.createObject("WayPoint"));

  eng::SceneObject& busObject = w.createObject("bus");
  auto& b = busObject.addComponent<game::bus>();
  // The order of these points is the order of the route: a 40 m square.
  for (Vec3 p : {Vec3(0, 0, -50), Vec3(40, 0, -50), Vec3(40, 0, -90), Vec3(0, 0, -90)}) {
    eng::SceneObject& way = w.createObject("Way");
    way.setPosition(p);
    b.way.emplace_back(&way);
  }
  eng::SceneObject& bike = w.createObject("mountine_bike2");
  w.createObject("Cylinder098", &bike);
  w.createObject("PedalPivot", &bike);
  bike.addComponent<game::bikeTear>();

  eng::SceneObject& cat = w.createObject("cat");
  // The components and the mesh child come before game::cat, so they are in place whenever it
  // looks for them.
  cat.addComponent<eng::NavMeshAgent>();
  cat.addComponent<eng::AudioSource>().setPlayOnAwake(false);
  cat.addComponent<eng::Animator>().setController(w.service<eng::Animation>().controller("cat"));
  w.createObject("cu_cat_mesh", &cat).addComponent<eng::SkinnedMeshRenderer>();
  cat.addComponent<game::cat>();

  for (int i = 0; i < 3; ++i) {
    eng::SceneObject& g = w.createObject("goat");
    g.setPosition(Vec3(-40.0f + 6.0f * static_cast<float>(i), 0.0f, 40.0f));
    // The box is 0.8 m high and centred 0.4 m up, so its underside lies at the goat's origin on
    // the ground. The kinematic body is not moved by gravity or pushes.
    g.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.5f, 0.8f, 1.2f), Vec3(0.0f, 0.4f, 0.0f)});
    g.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.mass = 40.0f, .isKinematic = true});
    g.addComponent<eng::Animator>().setController(w.service<eng::Animation>().controller("goat"));
    g.addComponent<game::Goat>();
  }
  for (int i = 0; i < 9; ++i) {
    // Numbers 0 to 5 are Tuna and 6 to 8 are Shark, 5 m apart from x = -60 to x = -20.
    eng::SceneObject& f = w.createObject(i < 6 ? "Tuna" : "Shark");
    f.setPosition(Vec3(-60.0f + 5.0f * static_cast<float>(i), -2.0f, -60.0f));
    f.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.5f, 0.5f, 1.6f)});
    f.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.mass = 60.0f, .useGravity = false});
    f.addComponent<game::fish>();
  }
  eng::SceneObject& ball = w.createObject("ball");
  ball.setPosition(Vec3(5.0f, 0.11f, 5.0f));
  ball.addComponent<eng::SphereCollider>(eng::SphereColliderDef{.radius = 0.11f});
  // The floor above is navigation geometry with no collider, so with gravity on the ball would
  // fall through it.
  ball.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.useGravity = false});
  ball.addComponent<game::ball>();
}

void BM_WorldMoversFrame(benchmark::State& state) {
  game::registerComponents();
  game::Main::resetAllStatics();
  game::Main::resetSceneStatics();
  // The animals' controllers come from the project's assets wherever the benchmark is run from.
  eng::WorldDef def;
  def.assetRoot = bench::assets();
  eng::World world(def);
  buildMovers(world);
  world.run(600);  // settled: the bus under way, the cat past its first decisions
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = allocationsSoFar();
    world.step();
    allocations += allocationsSoFar() - before;
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  game::Main::resetAllStatics();
}
BENCHMARK(BM_WorldMoversFrame)->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace
