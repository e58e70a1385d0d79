#pragma once
// Navigation meshes: built with Recast from the static walkable geometry, queried with Detour.
// The game sees corner lists, points and statuses; it never sees a Detour type.
//
// Positions are world metres (y up). A mesh is made of square tiles; each tile's polygons carry
// an area, 0..15, and a query takes a bit mask of the areas it may use (bit n: area n).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/static_geometry.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace eng {

class Random;
class SceneObject;

// Areas. The game marks water and the like with its own numbers; 0 is plain floor.
inline constexpr int kNavAreaWalkable = 0;
inline constexpr int kNavAreaCount = 16;
// Input triangles only: blocks like a wall but is never walked on.
inline constexpr uint8_t kNavAreaNotWalkable = 0xFE;
// Input triangles only: left out of the build entirely.
inline constexpr uint8_t kNavAreaIgnored = 0xFF;
inline constexpr int kNavAllAreas = -1;

// The outcome of a query, like Detour's status: Partial means "an answer, but not the one asked
// for" (the goal was not reached, a buffer ran out).
enum class NavStatus { Success, Partial, Failed };
const char* toString(NavStatus status);

// Agent and voxel settings of a build. Chosen for a school: people 1.6 m tall and 0.25 m wide,
// stairs of 0.2 m risers, ramps up to 45 degrees. Recast rounds the radius up to whole cells and
// the climb down to whole cell heights, so the defaults are multiples of them (the walls keep
// people 0.3 m away; doors narrower than 0.6 m + 2 cells are shut).
struct NavBuildSettings {
  float agentRadius = 0.25f;      // metres
  float agentHeight = 1.6f;       // metres of head room needed
  float agentMaxClimb = 0.4f;     // metres: a step up or down this high is walked
  float agentMaxSlopeDeg = 45.0f; // steeper triangles are not walkable
  float cellSize = 0.15f;         // metres across one voxel; the build time goes with 1/cellSize^2
  float cellHeight = 0.05f;       // metres; mesh heights are within about one cell of the floor
  int tileSizeCells = 256;        // voxels along one tile side (38.4 m at the default cell size)
  float minRegionArea = 2.0f;     // m^2: smaller islands are dropped (desk tops, window sills)
  float mergeRegionArea = 20.0f;  // m^2: regions smaller than this merge into neighbours
  float maxEdgeLength = 12.0f;    // metres of polygon edge along a wall
  float maxEdgeError = 1.3f;      // voxels a simplified border may stray from the real one
  int threads = 0;                // tiles built in parallel: 0 = one per core, 1 = this thread only
  // Tiles whose voxels repeat an earlier tile's (open ground, a long wall) take its polygons,
  // moved to their place, instead of being built again; the mesh is the same either way.
  bool reuseRepeatedTiles = true;
};

// Triangle soup in world space: three indices per triangle and, optionally, one area per
// triangle (0..15, kNavAreaNotWalkable or kNavAreaIgnored; empty = all area 0).
struct NavGeometry {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
  std::vector<uint8_t> areas;

  // Appends one triangle.
  void addTriangle(Vec3 a, Vec3 b, Vec3 c, uint8_t area = kNavAreaWalkable);
  size_t triangleCount() const { return indices.size() / 3; }
};

// Area of the triangles of one static object in a scene build (0..15, kNavAreaNotWalkable or
// kNavAreaIgnored). Unset: every object is area 0.
using NavAreaLookup = std::function<uint8_t(const SceneObject&)>;

struct NavBuildDef {
  NavBuildSettings settings;
  // Where built meshes are kept as <hash>.bin (e.g. <data dir>/navcache); empty: no cache.
  std::filesystem::path cacheDir;
  NavAreaLookup areaOf;  // scene builds only
};

struct NavBuildResult {
  NavStatus status = NavStatus::Failed;  // Success, or Failed with a message (mesh unchanged)
  bool loadedFromCache = false;
  bool cacheWritten = false;
  uint64_t hash = 0;      // of the geometry and the settings: the cache key
  int tiles = 0;          // tiles holding polygons
  int polygons = 0;
  int tilesReused = 0;    // tiles, walkable or not, given an earlier tile's polygons
  std::string message;    // why it failed, or why a cache file was not used
  bool ok() const { return status == NavStatus::Success; }
};

struct NavPath {
  NavStatus status = NavStatus::Failed;
  // Corner points: the start on the mesh first, the goal (or the nearest reachable point) last.
  std::vector<Vec3> corners;
  bool found() const { return status != NavStatus::Failed; }
  bool partial() const { return status == NavStatus::Partial; }
  float length() const;  // metres along the corners
};

struct NavHit {
  NavStatus status = NavStatus::Failed;  // Success or Failed
  Vec3 position{0.0f};                   // on the mesh; the query point when Failed
  int area = -1;                         // 0..15; -1 when Failed
  bool found() const { return status == NavStatus::Success; }
};

// A straight walk along the mesh surface (NavMesh::raycast).
struct NavRayHit {
  NavStatus status = NavStatus::Failed;  // Failed: the start has no mesh within the end box
  bool blocked = false;                  // a mesh edge (a wall, a gap) stops the walk short
  Vec3 position{0.0f};                   // where the walk ends: the target's spot, or the edge
  bool found() const { return status != NavStatus::Failed; }
};

// One built navigation mesh and its query object. Queries are cheap (microseconds) but not
// thread-safe; a failed or missing build answers every query with Failed.
class NavMesh {
 public:
  // Path ends (path start and goal, centre of a radius draw) are taken onto the mesh within a box
  // of these half-extents in metres: across, up and down (one agent height), across.
  static constexpr float kEndSearchAcross = 1.0f;

  NavMesh();
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Builds from triangles, or loads the cached build of the same geometry and settings. A cache
  // file that is damaged, truncated or of another build is rebuilt and rewritten, never used.
  // On failure the previous mesh stays.
  NavBuildResult build(const NavGeometry& geometry, const NavBuildDef& def = {});
  // Same from the scene's static colliders (see collectStaticTriangles), areas from def.areaOf.
  NavBuildResult build(const std::vector<StaticTriangle>& triangles, const NavBuildDef& def = {});
  bool ready() const;
  const NavBuildSettings& settings() const;

  // Corners from `from` to `to` over areas in `areaMask`. Failed (no corners) when `from` or
  // `to` has no mesh within the end box; Partial when the goal cannot be reached: the corners then
  // end at the reachable point nearest to it. Very long paths (over 4096 polygons) are Partial too.
  NavPath findPath(Vec3 from, Vec3 to, int areaMask = kNavAllAreas) const;
  // Nearest mesh point at most `maxDistance` metres (0..a few) from `p`, searched in a box of
  // half-extents (d, d, d) and then held to the sphere; d < 1 mm counts as 1 mm.
  NavHit nearestPoint(Vec3 p, float maxDistance, int areaMask = kNavAllAreas) const;
  // A point anywhere on the mesh (islands too), polygons weighted by area; draws from `rng`.
  NavHit randomPoint(Random& rng, int areaMask = kNavAllAreas) const;
  // A point reachable from the mesh near `centre` and at most `radius` metres from it across
  // (horizontally); radius 0, or a place too cramped to draw in, answers the centre's mesh point.
  // Failed when the centre has no mesh within the end box or radius < 0.
  NavHit randomPointAround(Random& rng, Vec3 centre, float radius, int areaMask = kNavAllAreas) const;

  // Walks straight from `from` (taken onto the mesh within the end box) towards `to` over the
  // areas of `areaMask`, along the surface, seen from above: blocked when an edge of those areas
  // comes first. Reaching `to` across (whatever its height) is not blocked.
  NavRayHit raycast(Vec3 from, Vec3 to, int areaMask = kNavAllAreas) const;

  // Cost per metre of walking an area (default 1; water may cost more). Values below 1 would
  // break the path search's estimate and are raised to 1.
  void setAreaCost(int area, float cost);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The world's navigation service: world.service<Navigation>(). Owns the scene's mesh.
class Navigation : public Service {
 public:
  explicit Navigation(World& world);
  ~Navigation() override;

  // Builds (or loads from the cache) the mesh of the world's static colliders. Without a
  // def.cacheDir the cache is <world data dir>/navcache, or none when the world has no data dir.
  NavBuildResult buildFromScene(const NavBuildDef& def = {});
  NavBuildResult build(const NavGeometry& geometry, const NavBuildDef& def = {}) { return mesh_.build(geometry, def); }
  NavMesh& mesh() { return mesh_; }
  const NavMesh& mesh() const { return mesh_; }

  // The NavMesh queries; random draws come from the world's generator, so runs repeat. Asking
  // before a mesh is built is logged once and answers Failed.
  NavPath findPath(Vec3 from, Vec3 to, int areaMask = kNavAllAreas) const;
  NavHit nearestPoint(Vec3 p, float maxDistance, int areaMask = kNavAllAreas) const;
  NavHit randomPoint(int areaMask = kNavAllAreas) const;
  NavHit randomPointAround(Vec3 centre, float radius, int areaMask = kNavAllAreas) const;
  NavRayHit raycast(Vec3 from, Vec3 to, int areaMask = kNavAllAreas) const;

 private:
  bool checkReady(const char* call) const;

  World& world_;
  NavMesh mesh_;
  mutable bool warnedNotBuilt_ = false;  // logged once per world
};

}  // namespace eng
