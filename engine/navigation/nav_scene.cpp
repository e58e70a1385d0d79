#include "engine/physics/static_geometry.h"
#include "engine/navigation/navigation.h"
#include "engine/core/world.h"

namespace eng {

// Apart from the rest of navigation, so that a program that never builds from a scene does not
// need the physics side that gathers the static triangles.
NavBuildResult Navigation::buildFromScene(const NavBuildDef& def) {
  std::vector<StaticTriangle> triangles;
  collectStaticTriangles(world_, triangles);
  if (!def.cacheDir.empty() || world_.dataDir().empty()) return mesh_.build(triangles, def);
  NavBuildDef inData = def;
  inData.cacheDir = world_.dataDir() / "navcache";
  return mesh_.build(triangles, inData);
}

}  // namespace eng
