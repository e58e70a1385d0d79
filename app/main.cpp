#include <cstdio>

#include "engine/world.h"

int main() {
  eng::World world;
  world.run(60);
  std::printf("frames %llu\n", static_cast<unsigned long long>(world.time().frameCount()));
  return 0;
}
