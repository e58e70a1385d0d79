// Its own executable: it replaces the global allocator to count allocations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/core/world.h"

namespace {
size_t gAllocations = 0;
}

void* operator new(size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

struct Walker : eng::Behaviour {
  int steps = 0;
  float speed = 1.0f;
  void update() override { speed += 0.001f; }

  eng::Routine walk(int seed) {
    for (;;) {
      co_await eng::seconds(0.05f * static_cast<float>(seed % 7 + 1));
      co_await eng::nextFrame();
      const int target = steps + 2;
      co_await eng::until([this, target] { return ++steps >= target; });
    }
  }
};

TEST(FrameAllocationTest, SteadyStateFramesWithWaitingRoutinesDoNotAllocate) {
  eng::World world;
  for (int i = 0; i < 100; ++i) {
    auto& w = world.createObject("walker").addComponent<Walker>();
    w.start(w.walk(i), "walk");
  }
  world.run(120);  // warm up: every list has reached its size
  const size_t before = gAllocations;
  ASSERT_GT(before, 0u) << "the counting allocator is not in use";
  world.run(600);
  EXPECT_EQ(gAllocations - before, 0u);
}

}  // namespace
