/*
 * Checks navigation from the bottom up: queries on a built mesh, the build itself with its
 * failures and its cache, then the service, the agent component and building from a scene. Most
 * tests share one hand-made floor plan, schoolFixture, whose measurements explain the coordinates
 * used in the queries. Builds with a cache folder store their result in a file named after a hash
 * of the input, and the cache tests compare those files byte for byte, so they rely on equal input
 * giving equal output. A mesh has to be built before any query can succeed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/core/log.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/internal/nav_cache.h"
#include "engine/navigation/navigation.h"
#include "engine/core/random.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"

namespace {

namespace fs = std::filesystem;
using eng::NavBuildDef;
using eng::NavGeometry;
using eng::NavMesh;
using eng::NavPath;
using eng::NavStatus;
using eng::Vec3;

// Areas are small numbers, and a mask holds one bit per area: water is bit 1 << 3, and kFloorOnly
// leaves that bit out.
constexpr uint8_t kWater = 3;
constexpr int kFloorOnly = 1 << eng::kNavAreaWalkable;

// A solid box as 12 triangles, tops facing up.
void addBox(NavGeometry& g, Vec3 lo, Vec3 hi, uint8_t area = eng::kNavAreaWalkable) {
  // Corners 0 to 3 go round the bottom and 4 to 7 round the top in the same order, so corner i + 4
  // lies above corner i.
  const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                     {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  // The order of the corners sets which way a face points. The top as 4, 7, 6, 5 runs along z
  // first and then along x, which points its normal up; reversed, the normal would point down and
  // the top would not count as ground.
  const int faces[6][4] = {{4, 7, 6, 5}, {0, 1, 2, 3}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
  for (const auto& f : faces) {
    g.addTriangle(c[f[0]], c[f[1]], c[f[2]], area);
    g.addTriangle(c[f[0]], c[f[2]], c[f[3]], area);
  }
}

// Corners of a horizontal quad, wound to face up.
void addQuad(NavGeometry& g, Vec3 a, Vec3 b, Vec3 c, Vec3 d, uint8_t area = eng::kNavAreaWalkable) {
  // The four corners have to go round the quad in order, since both triangles share the diagonal
  // from a to c.
  g.addTriangle(a, b, c, area);
  g.addTriangle(a, c, d, area);
}

// A 40 x 30 m ground floor (top at y = 0) holding:
//   a wall along x = 20 with a 2 m gap at z 24..26;
//   west: a 0.3 m step (x 4..8, z 2..6); a 0.8 m ledge nobody climbs (x 4..8, z 12..16);
//         a second floor (x 0..8, z 22..30, top y = 3) reached by 15 stairs of 0.2 x 0.3 m
//         running along x 8..12.5 at z 26..28;
//   east: a pool of water (x 30..38, z 2..8); a ramp from x 24 (y 0) to a platform at y = 1
//         (x 30..34, z 20..24);
// and an island floor (x 50..54, z 0..4) that nothing joins.
NavGeometry schoolFixture(float wallX = 20.0f) {
  // Moving the wall through wallX gives geometry that differs in nothing else, which the cache
  // tests use to get another hash.
  NavGeometry g;
  addBox(g, {0, -0.2f, 0}, {40, 0, 30});
  addBox(g, {wallX - 0.1f, 0, 0}, {wallX + 0.1f, 3, 24});
  addBox(g, {wallX - 0.1f, 0, 26}, {wallX + 0.1f, 3, 30});
  addBox(g, {4, 0, 2}, {8, 0.3f, 6});
  addBox(g, {4, 0, 12}, {8, 0.8f, 16});
  addBox(g, {0, 2.8f, 22}, {8, 3.0f, 30});
  for (int k = 1; k <= 15; ++k) {
    // The flight rises towards smaller x. Stair 1 starts at 8 + 14 * 0.3 = 12.2 and is 0.2 m high;
    // stair 15 starts at 8 and is 3 m high, level with the second floor it meets.
    const float x0 = 8.0f + static_cast<float>(15 - k) * 0.3f;
    addBox(g, {x0, 0, 26}, {x0 + 0.3f, 0.2f * static_cast<float>(k), 28});
  }
  // The pool is a thin sheet 1 cm over the floor slab, which continues beneath it.
  addQuad(g, {30, 0.01f, 2}, {30, 0.01f, 8}, {38, 0.01f, 8}, {38, 0.01f, 2}, kWater);
  // The ramp climbs 1 m over 6 m, about 9.5 degrees, and meets the platform's top edge at x = 30.
  addQuad(g, {24, 0, 20}, {24, 0, 24}, {30, 1, 24}, {30, 1, 20});
  addBox(g, {30, 0, 20}, {34, 1, 24});
  addBox(g, {50, -0.2f, 0}, {54, 0, 4});
  return g;
}

// Points along the corners every 0.25 m, so a test can ask where a path goes between corners.
std::vector<Vec3> samples(const NavPath& p) {
  std::vector<Vec3> out;
  for (size_t i = 1; i < p.corners.size(); ++i) {
    const Vec3 a = p.corners[i - 1], b = p.corners[i];
    // At least one piece, so a very short leg still gives its two ends and the division below is
    // not by zero. The count is rounded down: a leg of 1.1 m becomes 4 pieces of 0.275 m. Inner
    // corners appear twice, and a path with fewer than two corners gives no samples.
    const int n = std::max(1, static_cast<int>(eng::distance(a, b) / 0.25f));
    for (int k = 0; k <= n; ++k) out.push_back(a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
  }
  return out;
}

// Looks from above and ignores height; points on the border count as outside.
bool inside(Vec3 p, float x0, float x1, float z0, float z1) { return p.x > x0 && p.x < x1 && p.z > z0 && p.z < z1; }

// Horizontal distance only, so differences in floor height do not add to it.
float across(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct NavigationQueryTest : ::testing::Test {
  // Shared by the suite: one real build serves every query.
  static void SetUpTestSuite() {
    // Tests must leave this mesh as they found it, since the others query the same one; a test
    // that changes area costs builds its own.
    mesh = std::make_unique<NavMesh>();
    ASSERT_TRUE(mesh->build(schoolFixture()).ok());
  }
  static void TearDownTestSuite() { mesh.reset(); }
  static inline std::unique_ptr<NavMesh> mesh;
};

TEST_F(NavigationQueryTest, PathAroundTheWallGoesThroughTheGapAndEndsAtTheGoal) {
  const Vec3 from{10, 0, 10}, to{30, 0, 10};
  const NavPath p = mesh->findPath(from, to);
  ASSERT_EQ(p.status, NavStatus::Success);
  ASSERT_GT(p.corners.size(), 2u);
  EXPECT_LT(eng::distance(p.corners.front(), from), 0.1f);
  EXPECT_LT(eng::distance(p.corners.back(), to), 0.1f);
  bool throughGap = false;
  for (Vec3 s : samples(p)) {
    // The window is 0.6 m wide, more than the spacing of the samples on a long leg, so a path
    // through the gap cannot step over it unseen. The check after it uses the wall's real half
    // thickness of 0.1 m.
    if (std::abs(s.x - 20.0f) < 0.3f) throughGap = throughGap || (s.z > 24.0f && s.z < 26.0f);
    EXPECT_FALSE(std::abs(s.x - 20.0f) < 0.1f && (s.z < 24.0f || s.z > 26.0f)) << "through the wall at z " << s.z;
  }
  EXPECT_TRUE(throughGap);
  // The bound is 2 * 18.03 - 1, about 35.1 m, against 20 m in a straight line.
  EXPECT_GT(p.length(), 2.0f * std::hypot(10.0f, 15.0f) - 1.0f);  // via (20, 25), not straight
}

TEST_F(NavigationQueryTest, PathToTheSecondFloorClimbsTheStairs) {
  const Vec3 to{4, 3, 26};
  const NavPath p = mesh->findPath({14, 0, 10}, to);
  ASSERT_EQ(p.status, NavStatus::Success);
  EXPECT_LT(eng::distance(p.corners.back(), to), 0.1f);
  bool onStairs = false;
  // The height limits matter: a sample on the ground or on the upper floor does not count, only
  // one partway up the flight.
  for (Vec3 s : samples(p)) onStairs = onStairs || (inside(s, 8.0f, 12.5f, 26.0f, 28.0f) && s.y > 1.0f && s.y < 2.5f);
  EXPECT_TRUE(onStairs);
}

TEST_F(NavigationQueryTest, StepAndRampAreWalkedButTheLedgeIsNot) {
  const struct {
    const char* name;
    Vec3 from, to;
    NavStatus status;
  } cases[] = {
      {"step 0.3 m", {2, 0, 8}, {6, 0.3f, 4}, NavStatus::Success},
      {"ramp to the 1 m platform", {25, 0, 10}, {32, 1, 22}, NavStatus::Success},
      {"ledge 0.8 m", {2, 0, 8}, {6, 0.8f, 14}, NavStatus::Partial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NavPath p = mesh->findPath(c.from, c.to);
    EXPECT_EQ(p.status, c.status);
    ASSERT_FALSE(p.corners.empty());
    // A partial path still has corners but stops short of the goal, so its end is not compared
    // with it.
    if (c.status == NavStatus::Success) {
      EXPECT_LT(eng::distance(p.corners.back(), c.to), 0.1f);
    }
  }
}

TEST_F(NavigationQueryTest, UnreachableIslandGivesPartialPathToTheNearestReachablePoint) {
  // Both ends lie on the mesh here, which separates this case from a failed query: only the 10 m
  // between the floor and the island has no ground.
  const NavPath p = mesh->findPath({30, 0, 2.5f}, {52, 0, 2});
  ASSERT_EQ(p.status, NavStatus::Partial);
  EXPECT_TRUE(p.partial());
  ASSERT_GE(p.corners.size(), 2u);
  EXPECT_GT(p.corners.back().x, 39.0f);  // the main floor's east edge, eroded by the agent radius
  EXPECT_LT(p.corners.back().x, 40.0f);
}

TEST_F(NavigationQueryTest, StartOrGoalOffTheMeshGivesFailedEmptyPath) {
  const struct {
    const char* name;
    Vec3 from, to;
  } cases[] = {
      {"start far away", {100, 0, 100}, {10, 0, 10}},
      {"start 3 m above the floor", {10, 3, 10}, {12, 0, 10}},
      {"goal far away", {10, 0, 10}, {-50, 0, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NavPath p = mesh->findPath(c.from, c.to);
    EXPECT_EQ(p.status, NavStatus::Failed);
    EXPECT_FALSE(p.found());
    EXPECT_TRUE(p.corners.empty());
  }
}

TEST_F(NavigationQueryTest, AreaMaskAndCostKeepPathsOutOfThePool) {
  const Vec3 from{29, 0, 5}, to{39, 0, 5};
  const NavPath straight = mesh->findPath(from, to);
  ASSERT_EQ(straight.status, NavStatus::Success);
  const float direct = eng::distance(from, to);
  EXPECT_LT(straight.length(), direct + 0.3f);

  // The rectangle is the pool shrunk by 0.2 m on every side, so a path that hugs the shore is not
  // counted as wading.
  auto wades = [](const NavPath& p) {
    for (Vec3 s : samples(p))
      if (inside(s, 30.2f, 37.8f, 2.2f, 7.8f)) return true;
    return false;
  };
  const NavPath dry = mesh->findPath(from, to, kFloorOnly);
  ASSERT_EQ(dry.status, NavStatus::Success);
  EXPECT_FALSE(wades(dry));

  NavMesh costly;
  ASSERT_TRUE(costly.build(schoolFixture()).ok());
  // At ten times the cost the 8 m of water weigh as much as 80 m of floor. The way round along z =
  // 2 is about 3.2 + 8 + 3.2 = 14.3 m, so it wins, and it is clearly longer than the direct 10 m.
  costly.setAreaCost(kWater, 10.0f);
  const NavPath around = costly.findPath(from, to);
  ASSERT_EQ(around.status, NavStatus::Success);
  EXPECT_FALSE(wades(around));
  EXPECT_GT(around.length(), direct + 1.0f);
  // Costs apply to queries, not to the build: the direct route comes back without building again.
  costly.setAreaCost(kWater, 1.0f);
  EXPECT_LT(costly.findPath(from, to).length(), direct + 0.3f);
}

TEST_F(NavigationQueryTest, NearestPointHonoursDistanceAndAreas) {
  const Vec3 above{10, 0.4f, 10};
  // The point hovers 0.4 m over the floor, so a reach of 0.5 m finds the mesh and the 0.1 m below
  // does not.
  const auto near = mesh->nearestPoint(above, 0.5f);
  ASSERT_TRUE(near.found());
  EXPECT_NEAR(near.position.x, 10.0f, 1e-3f);
  EXPECT_NEAR(near.position.z, 10.0f, 1e-3f);
  EXPECT_NEAR(near.position.y, 0.0f, 0.06f);
  EXPECT_EQ(near.area, eng::kNavAreaWalkable);

  const auto tooFar = mesh->nearestPoint(above, 0.1f);
  EXPECT_FALSE(tooFar.found());
  // On a miss the result carries the query point itself, so callers have to test found() before
  // they use the position.
  EXPECT_EQ(tooFar.position, above);

  // A mesh point is found again at distance 0.
  EXPECT_TRUE(mesh->nearestPoint(near.position, 0.0f).found());
  EXPECT_FALSE(mesh->nearestPoint({100, 0, 100}, 3.0f).found());

  const Vec3 pool{34, 0, 5};
  EXPECT_EQ(mesh->nearestPoint(pool, 0.5f).area, kWater);
  // With water masked out nothing is found, so the slab under the pool is not walkable ground in
  // the mesh.
  EXPECT_FALSE(mesh->nearestPoint(pool, 0.5f, kFloorOnly).found());
  // The point is 0.5 m inside the pool's edge at z = 2, so a reach of 1 m gets to the shore.
  const auto shore = mesh->nearestPoint({34, 0, 2.5f}, 1.0f, kFloorOnly);
  ASSERT_TRUE(shore.found());
  EXPECT_EQ(shore.area, eng::kNavAreaWalkable);
  EXPECT_LE(shore.position.z, 2.0f + 1e-3f);
}

TEST_F(NavigationQueryTest, RandomPointsLieOnTheMeshAndRepeatWithTheSeed) {
  eng::Random a(42), b(42);
  std::vector<Vec3> first, second;
  for (int i = 0; i < 40; ++i) {
    // The two generators advance in step, one draw from each per pass, so equal seeds must give
    // equal lists.
    const auto p = mesh->randomPoint(a);
    ASSERT_TRUE(p.found());
    const auto back = mesh->nearestPoint(p.position, 0.05f);
    ASSERT_TRUE(back.found());
    EXPECT_LT(eng::distance(back.position, p.position), 0.02f);
    first.push_back(p.position);
    second.push_back(mesh->randomPoint(b).position);
  }
  EXPECT_EQ(first, second);
  // Not all one point: draws really move.
  EXPECT_GT(eng::distance(first[0], first[1]) + eng::distance(first[1], first[2]), 0.1f);

  std::vector<Vec3> dryPoints;
  // The mask contains only water, so the draws have to land in the pool. The rectangle below is
  // 0.1 m larger on each side to allow for the mesh's border.
  for (int i = 0; i < 40; ++i) dryPoints.push_back(mesh->randomPoint(a, 1 << kWater).position);
  for (Vec3 p : dryPoints) EXPECT_TRUE(inside(p, 29.9f, 38.1f, 1.9f, 8.1f)) << p.x << "," << p.z;
}

TEST_F(NavigationQueryTest, RandomPointAroundStaysWithinTheRadiusOnTheCentresSide) {
  eng::Random rng(7);
  const Vec3 centre{18, 0, 12};  // 2 m west of the wall; the gap is 12 m away
  for (int i = 0; i < 60; ++i) {
    // The circle of 3 m reaches x = 21, beyond the wall. Points there are close in a straight line
    // but far on foot, so none of them may be drawn.
    const auto p = mesh->randomPointAround(rng, centre, 3.0f);
    ASSERT_TRUE(p.found());
    EXPECT_LE(across(p.position, centre), 3.0f + 1e-4f);
    EXPECT_LT(p.position.x, 20.0f);
    EXPECT_TRUE(mesh->nearestPoint(p.position, 0.05f).found());
  }
  // A radius of zero is valid and gives the centre; a negative one fails, as does a centre off the
  // mesh.
  const auto zero = mesh->randomPointAround(rng, centre, 0.0f);
  ASSERT_TRUE(zero.found());
  EXPECT_LT(across(zero.position, centre), 1e-3f);
  EXPECT_FALSE(mesh->randomPointAround(rng, {100, 0, 100}, 3.0f).found());
  EXPECT_FALSE(mesh->randomPointAround(rng, centre, -1.0f).found());
}

// -----------------------------------------------------------------------------------------------
// Builds

TEST(NavigationBuildTest, BadInputFailsWithAReasonAndKeepsThePreviousMesh) {
  NavMesh mesh;
  // A mesh that was never built answers queries with a failure or with nothing found.
  EXPECT_FALSE(mesh.ready());
  EXPECT_EQ(mesh.findPath({1, 0, 1}, {2, 0, 2}).status, NavStatus::Failed);
  EXPECT_FALSE(mesh.nearestPoint({1, 0, 1}, 1.0f).found());
  eng::Random rng(1);
  EXPECT_FALSE(mesh.randomPoint(rng).found());

  ASSERT_TRUE(mesh.build(schoolFixture()).ok());
  NavGeometry badIndex;
  badIndex.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // Three vertices allow the indices 0 to 2, so 3 is one too many.
  badIndex.indices = {0, 2, 3};
  NavGeometry badArea;
  badArea.addTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 20);
  NavGeometry allIgnored;
  // An ignored triangle counts as absent, which is why this case reports no triangles, whereas the
  // not walkable box after it is taken in and only yields no ground.
  addBox(allIgnored, {0, -1, 0}, {10, 0, 10}, eng::kNavAreaIgnored);
  NavGeometry wallsOnly;
  addBox(wallsOnly, {0, -1, 0}, {10, 0, 10}, eng::kNavAreaNotWalkable);
  NavGeometry tooSteep;
  // A rise of 12 over a run of 10 is atan(1.2), about 50.2 degrees.
  addQuad(tooSteep, {0, 0, 0}, {0, 0, 10}, {10, 12, 10}, {10, 12, 0});  // 50 degrees
  NavGeometry ragged;
  ragged.vertices = {{0, 0, 0}, {1, 0, 0}};
  ragged.indices = {0, 1};
  const struct {
    const char* name;
    const NavGeometry* g;
    const char* reason;
  } cases[] = {
      {"empty", nullptr, "no triangles"},
      {"index past the vertices", &badIndex, "indexes past"},
      {"area out of range", &badArea, "area 20"},
      {"every triangle ignored", &allIgnored, "no triangles"},
      {"nothing walkable", &wallsOnly, "nothing walkable"},
      {"slope over 45 degrees", &tooSteep, "nothing walkable"},
      {"index count not a multiple of 3", &ragged, "multiple of 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A null geometry in the table stands for an empty one.
    const auto r = mesh.build(c.g ? *c.g : NavGeometry{});
    EXPECT_EQ(r.status, NavStatus::Failed);
    EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
    // The mesh built before the loop must survive each failed build and still find the way through
    // the gap.
    EXPECT_TRUE(mesh.ready());
    EXPECT_EQ(mesh.findPath({10, 0, 10}, {30, 0, 10}).status, NavStatus::Success);
  }
  eng::NavBuildDef zeroCells;
  // Here the geometry is good and only the settings are wrong, so settings are checked as well.
  zeroCells.settings.cellSize = 0.0f;
  EXPECT_EQ(mesh.build(schoolFixture(), zeroCells).status, NavStatus::Failed);
}

TEST(NavigationBuildTest, OneThreadAndManyBuildTheSameMesh) {
  NavBuildDef one, many;
  one.settings.threads = 1;
  one.settings.tileSizeCells = 64;  // many small tiles, so the threads share the work
  many.settings.tileSizeCells = 64;
  many.settings.threads = 4;
  NavMesh a, b;
  const auto ra = a.build(schoolFixture(), one);
  const auto rb = b.build(schoolFixture(), many);
  ASSERT_TRUE(ra.ok());
  ASSERT_TRUE(rb.ok());
  EXPECT_GT(ra.tiles, 4);
  EXPECT_EQ(ra.tiles, rb.tiles);
  EXPECT_EQ(ra.polygons, rb.polygons);
  EXPECT_EQ(ra.hash, rb.hash);  // threads are not part of the cache key
  // The paths are compared exactly, without a tolerance, so the order in which threads finish
  // tiles must not affect the result.
  const NavPath pa = a.findPath({10, 0, 10}, {4, 3, 26}), pb = b.findPath({10, 0, 10}, {4, 3, 26});
  EXPECT_EQ(pa.status, NavStatus::Success);
  EXPECT_EQ(pa.corners, pb.corners);
}

// -----------------------------------------------------------------------------------------------
// Cache

struct NavigationCacheTest : ::testing::Test {
  // The process id and the test's name keep tests that run at the same time out of each other's
  // folder.
  fs::path dir = fs::temp_directory_path() /
                 ("school_navcache_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  NavBuildDef def;
  NavigationCacheTest() {
    // Clears what an earlier run with the same process id may have left, so the first build of a
    // test finds no cache.
    fs::remove_all(dir);
    def.cacheDir = dir;
  }
  ~NavigationCacheTest() override { fs::remove_all(dir); }
  fs::path fileOf(const eng::NavBuildResult& r) const {
    char name[32];
    // Has to match how the builder names its files: the hash as 16 hex digits, padded with zeros,
    // then .bin. That is 21 characters with the terminator, so 32 are enough.
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(r.hash));
    return dir / name;
  }
  static std::vector<char> readAll(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so callers check the size before they
    // rely on the contents.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void writeAll(const fs::path& f, const std::vector<char>& bytes) {
    std::ofstream out(f, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(NavigationCacheTest, SecondBuildLoadsTheCacheAndChangedGeometryRebuilds) {
  NavMesh first;
  const auto built = first.build(schoolFixture(), def);
  ASSERT_TRUE(built.ok());
  EXPECT_FALSE(built.loadedFromCache);
  EXPECT_TRUE(built.cacheWritten);
  EXPECT_TRUE(fs::exists(fileOf(built)));
  // Only finished .bin files may remain in the folder once the build has returned.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().extension(), ".bin") << "left a temp file";

  NavMesh second;
  const auto loaded = second.build(schoolFixture(), def);
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(loaded.loadedFromCache);
  EXPECT_FALSE(loaded.cacheWritten);
  EXPECT_EQ(loaded.hash, built.hash);
  EXPECT_EQ(loaded.polygons, built.polygons);
  const Vec3 from{10, 0, 10}, to{4, 3, 26};
  // The loaded mesh must give the very corners of the built one, not merely similar ones.
  EXPECT_EQ(second.findPath(from, to).corners, first.findPath(from, to).corners);

  // Moving the wall by one metre changes the hash, so this build gets a file of its own and the
  // old one is not used.
  const auto moved = second.build(schoolFixture(21.0f), def);
  ASSERT_TRUE(moved.ok());
  EXPECT_FALSE(moved.loadedFromCache);
  EXPECT_NE(moved.hash, built.hash);
  EXPECT_TRUE(fs::exists(fileOf(moved)));

  NavBuildDef wider = def;
  // The agent's radius shapes the mesh and therefore belongs to the cache key, unlike the number
  // of threads.
  wider.settings.agentRadius = 0.4f;
  const auto resized = second.build(schoolFixture(), wider);
  EXPECT_FALSE(resized.loadedFromCache);
  EXPECT_NE(resized.hash, built.hash);
}

// Open ground repeats: tiles inside a slab, or along a long straight wall, have the same voxels.
// Built from an earlier tile's polygons they must give the very bytes of a build tile by tile.
TEST_F(NavigationCacheTest, TilesThatRepeatAnEarliersVoxelsGiveTheBytesOfABuildTileByTile) {
  NavGeometry g;
  addBox(g, {0, -3, 0}, {120, 0, 100});              // ground
  addBox(g, {120, -9, 0}, {180, -6, 100});           // a lower sea floor beside it
  addBox(g, {5, 0, 49.9f}, {115, 3, 50.1f});         // a long wall across the ground
  addBox(g, {30, 0, 20}, {42, 1.2f, 31}, kWater);    // a raised platform of another area
  addBox(g, {60, 2.5f, 60}, {72, 2.7f, 72});         // a roof to walk under
  addBox(g, {101.3f, 0, 7.7f}, {103.1f, 0.3f, 9.2f});  // a low step
  struct Case {
    const char* name;
    bool reuse;
    int threads;
  };
  // The first case builds every tile by itself and is the reference that the other two are
  // compared with at the end.
  const Case cases[] = {{"tile by tile", false, 1}, {"reusing, one thread", true, 1}, {"reusing, four threads", true, 4}};
  std::vector<std::vector<char>> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the folder so that each case really builds; a file left by the case before could
    // otherwise be loaded in its place.
    fs::remove_all(dir);
    def.settings.cellSize = 0.3f;
    // A tile is 32 * 0.3 = 9.6 m wide, so the 180 x 100 m ground gives roughly 19 x 11 tiles. Most
    // are plain floor, which makes more than 100 reused ones a fair demand.
    def.settings.tileSizeCells = 32;
    def.settings.reuseRepeatedTiles = c.reuse;
    def.settings.threads = c.threads;
    NavMesh mesh;
    const eng::NavBuildResult r = mesh.build(g, def);
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_TRUE(r.cacheWritten);
    if (c.reuse)
      EXPECT_GT(r.tilesReused, 100) << "of " << r.tiles << " tiles";
    else
      EXPECT_EQ(r.tilesReused, 0);
    files.push_back(readAll(fileOf(r)));
    ASSERT_FALSE(files.back().empty());
    EXPECT_EQ(mesh.findPath({2, 0, 2}, {110, 0, 98}).status, NavStatus::Success);
  }
  for (size_t i = 1; i < files.size(); ++i) EXPECT_TRUE(files[i] == files[0]) << cases[i].name;
}

TEST_F(NavigationCacheTest, DamagedOrStaleCacheFileIsRebuiltNotUsed) {
  NavMesh mesh;
  const auto built = mesh.build(schoolFixture(), def);
  ASSERT_TRUE(built.cacheWritten);
  const fs::path file = fileOf(built);
  const std::vector<char> good = readAll(file);
  // The damage below touches bytes 8 and 16 and cuts the file at fixed places, so the file has to
  // be long enough for that.
  ASSERT_GT(good.size(), 200u);

  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each takes its bytes
    // by value, so the good copy stays intact for the next case.
    std::vector<char> (*damage)(std::vector<char>);
    const char* reason;
  } cases[] = {
      {"byte flipped in the tiles",
       [](std::vector<char> b) {
         b[b.size() / 2] ^= 0x5a;
         return b;
       },
       "checksum"},
      {"truncated to half",
       [](std::vector<char> b) {
         b.resize(b.size() / 2);
         return b;
       },
       "truncated"},
      {"truncated inside the header",
       [](std::vector<char> b) {
         // Ten bytes end before the hash at offset 16, so the header is incomplete.
         b.resize(10);
         return b;
       },
       "truncated"},
      {"empty", [](std::vector<char>) { return std::vector<char>{}; }, "truncated"},
      {"other geometry's file under this name",
       [](std::vector<char> b) {
         b[16] ^= 1;  // the hash in the header
         return b;
       },
       "other geometry"},
      {"another build version",
       [](std::vector<char> b) {
         // The version starts at byte 8; the next test reads it from there too.
         b[8] ^= 1;
         return b;
       },
       "version"},
      {"not a cache file", [](std::vector<char> b) { return std::vector<char>(b.size(), 'x'); }, "not a navigation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeAll(file, c.damage(good));
    NavMesh again;
    eng::LogCapture log;
    const auto r = again.build(schoolFixture(), def);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.loadedFromCache);
    EXPECT_TRUE(r.cacheWritten);
    // The build succeeds, yet its message still tells why the cache file was turned down.
    EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
    EXPECT_TRUE(log.contains(file.string()));
    EXPECT_EQ(again.findPath({10, 0, 10}, {30, 0, 10}).status, NavStatus::Success);
    EXPECT_EQ(readAll(file), good) << "the rebuilt file is the same build";
  }
}

TEST_F(NavigationCacheTest, TileWhoseCountsDisagreeWithItsSizeNeverReachesDetour) {
  NavMesh mesh;
  const auto built = mesh.build(schoolFixture(), def);
  const fs::path file = fileOf(built);
  const std::vector<char> bytes = readAll(file);
  // Takes the version from the file just written, so that the altered file below passes the
  // version check.
  uint32_t version = 0;
  std::memcpy(&version, bytes.data() + 8, sizeof version);
  eng::nav::MeshBlob blob;
  std::string why;
  ASSERT_TRUE(eng::nav::readCache(file, version, built.hash, blob, why)) << why;
  // A well-formed file (checksum and all) around a tile cut short.
  blob.tiles.front().data.resize(blob.tiles.front().data.size() - 64);
  // Writing through writeCache gives the shortened tile a matching checksum, so only a check of
  // the tile's own contents can reject it.
  ASSERT_TRUE(eng::nav::writeCache(file, version, built.hash, blob, why)) << why;

  NavMesh again;
  eng::LogCapture log;
  const auto r = again.build(schoolFixture(), def);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.loadedFromCache);
  EXPECT_NE(r.message.find("malformed"), std::string::npos) << r.message;
  // The rebuild replaces the altered file with the same bytes as the first build.
  EXPECT_EQ(readAll(file), bytes);
}

TEST_F(NavigationCacheTest, UnwritableCacheFolderStillBuilds) {
  // A regular file stands where a folder is needed, so the cache folder cannot be created beneath
  // it.
  std::ofstream(dir.string() + "_file") << "in the way";
  NavBuildDef blocked = def;
  blocked.cacheDir = fs::path(dir.string() + "_file") / "navcache";
  NavMesh mesh;
  eng::LogCapture log;
  const auto r = mesh.build(schoolFixture(), blocked);
  // Removed here because the fixture's destructor deletes only dir, not this file beside it.
  fs::remove(dir.string() + "_file");
  EXPECT_TRUE(r.ok());
  EXPECT_FALSE(r.cacheWritten);
  EXPECT_TRUE(log.contains("cache not written"));
}

// -----------------------------------------------------------------------------------------------
// The service and the agent

struct NavMeshAgentTest : ::testing::Test {
  eng::World world;
  eng::Navigation& nav = world.service<eng::Navigation>();
  eng::SceneObject& walker = world.createObject("Walker");
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow.
  NavMeshAgentTest() { EXPECT_TRUE(nav.build(schoolFixture()).ok()); }
};

TEST_F(NavMeshAgentTest, SwitchingOnAboveTheMeshSnapsOntoItAndHoldsItThere) {
  walker.setPosition({10, 1.0f, 10});
  auto& agent = walker.addComponent<eng::NavMeshAgent>();
  world.step();
  EXPECT_TRUE(agent.isOnNavMesh());
  EXPECT_NEAR(walker.position().y, 0.0f, 0.06f);
  EXPECT_NEAR(walker.position().x, 10.0f, 1e-3f);

  // While the agent is off the game may place the object at any height; switching it on again
  // snaps it back at the next step.
  agent.setEnabled(false);
  walker.setPosition({12, 1.5f, 12});
  world.step();
  EXPECT_FLOAT_EQ(walker.position().y, 1.5f);  // off: left alone
  agent.setEnabled(true);
  world.step();
  EXPECT_NEAR(walker.position().y, 0.0f, 0.06f);

  // The game walks it up the stairs; the agent keeps it on the treads.
  walker.setPosition({10.25f, 1.9f, 27});
  world.step();
  // Tread 8 is at 1.6 m; the mesh smooths the flight into a slope (1.5 m here).
  EXPECT_NEAR(walker.position().y, 1.6f, 0.2f);
}

TEST_F(NavMeshAgentTest, UpdateFlagsDecideWhatTheAgentWrites) {
  walker.setPosition({10, 0, 10});
  auto& agent = walker.addComponent<eng::NavMeshAgent>();
  // This step gives the agent a first position. The facing comes from the movement between steps,
  // so the move along x that follows turns it towards x.
  world.step();
  walker.setPosition({11, 0, 10});
  world.step();
  EXPECT_NEAR(walker.forward().x, 1.0f, 1e-3f) << "turned to face its movement";

  // With rotation off the object moves along z but goes on facing x.
  agent.setUpdateRotation(false);
  walker.setPosition({11, 0, 12});
  world.step();
  EXPECT_NEAR(walker.forward().x, 1.0f, 1e-3f);

  // With position off the object keeps its own height of 0.8 m, while the agent still tracks the
  // matching point on the mesh.
  agent.setUpdatePosition(false);
  walker.setPosition({11, 0.8f, 12});
  world.step();
  EXPECT_FLOAT_EQ(walker.position().y, 0.8f);
  EXPECT_NEAR(agent.meshPosition().y, 0.0f, 0.06f);
  EXPECT_TRUE(agent.isOnNavMesh());
}

TEST_F(NavMeshAgentTest, WarpMovesOntoTheMeshOrRefusesAndPathStartsWhereItStands) {
  auto& agent = walker.addComponent<eng::NavMeshAgent>();
  // Warping works on a disabled agent too, so the height checked below comes from warp itself and
  // not from an update.
  agent.setEnabled(false);
  EXPECT_TRUE(agent.warp({30, 0.5f, 12}));
  EXPECT_NEAR(walker.position().x, 30.0f, 1e-3f);
  EXPECT_NEAR(walker.position().y, 0.0f, 0.06f);

  // A refused warp returns false and leaves the object where the last one put it.
  EXPECT_FALSE(agent.warp({100, 0, 100}));
  EXPECT_NEAR(walker.position().x, 30.0f, 1e-3f);

  const NavPath p = agent.calculatePath({10, 0, 10});
  ASSERT_EQ(p.status, NavStatus::Success);
  EXPECT_LT(eng::distance(p.corners.front(), walker.position()), 0.01f);
}

TEST_F(NavMeshAgentTest, AgentFarFromTheMeshIsLoggedOnceAndLeftWhereItIs) {
  walker.setPosition({100, 5, 100});
  auto& agent = walker.addComponent<eng::NavMeshAgent>();
  eng::LogCapture log;
  world.run(3);
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_EQ(walker.position(), Vec3(100, 5, 100));
  int lines = 0;
  // Adds one for each line that names the object. Three steps without a mesh in reach must give
  // one line, not three.
  for (const auto& l : log.lines()) lines += l.find("/Walker") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST(NavigationServiceTest, QueriesBeforeABuildAreLoggedAndFail) {
  eng::World world;
  auto& nav = world.service<eng::Navigation>();
  // The agent is created before any mesh exists. Its complaint is expected once the world steps,
  // while findPath logs at the call.
  auto& agent = world.createObject("EarlyAgent").addComponent<eng::NavMeshAgent>();
  eng::LogCapture log;
  EXPECT_EQ(nav.findPath({0, 0, 0}, {1, 0, 1}).status, NavStatus::Failed);
  EXPECT_FALSE(nav.randomPoint().found());
  EXPECT_TRUE(log.contains("findPath before a mesh was built"));
  world.step();
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_TRUE(log.contains("/EarlyAgent"));
}

TEST(NavigationServiceTest, RandomDrawsComeFromTheWorldsSeed) {
  auto draws = [](uint32_t seed) {
    eng::WorldDef def;
    def.seed = seed;
    // Every call makes a new world, so its generator starts at the seed again; equal seeds must
    // repeat both kinds of draw, mixed in the same order.
    eng::World world(def);
    auto& nav = world.service<eng::Navigation>();
    EXPECT_TRUE(nav.build(schoolFixture()).ok());
    std::vector<Vec3> out;
    for (int i = 0; i < 10; ++i) {
      out.push_back(nav.randomPoint().position);
      out.push_back(nav.randomPointAround({10, 0, 10}, 2.0f).position);
    }
    return out;
  };
  EXPECT_EQ(draws(5), draws(5));
  EXPECT_NE(draws(5), draws(6));
}

struct NavigationSceneTest : ::testing::Test {
  // Has to be declared before the world, whose initialiser reads it for the data folder.
  fs::path data = fs::temp_directory_path() / ("school_navdata_" + std::to_string(::getpid()));
  eng::World world{[this] {
    eng::WorldDef def;
    def.dataDir = data;
    return def;
  }()};
  NavigationSceneTest() {
    fs::remove_all(data);
    // A box is given by its centre, so -0.1 with a height of 0.2 puts the top of the floor at y =
    // 0.
    box("Floor", {20, -0.1f, 15}, {40, 0.2f, 30});
    box("Wall", {20, 1.5f, 12}, {0.2f, 3, 24});  // open from z 24 to the far edge
    box("Pool", {34, -0.09f, 5}, {8, 0.2f, 6});  // its top 1 cm over the floor
  }
  ~NavigationSceneTest() override { fs::remove_all(data); }
  void box(const char* name, Vec3 centre, Vec3 size) {
    auto& o = world.createObject(name);
    o.setPosition(centre);
    eng::BoxColliderDef def;
    def.size = size;
    o.addComponent<eng::BoxCollider>(def);
  }
  static NavBuildDef areas(uint8_t wall) {
    NavBuildDef def;
    // Captures wall by value because the callback is used after this function has returned.
    def.areaOf = [wall](const eng::SceneObject& o) -> uint8_t {
      if (o.name() == "Pool") return kWater;
      return o.name() == "Wall" ? wall : uint8_t(eng::kNavAreaWalkable);
    };
    return def;
  }
};

TEST_F(NavigationSceneTest, BuildsFromStaticCollidersWithTheirAreasAndCachesInTheDataFolder) {
  auto& nav = world.service<eng::Navigation>();
  const auto built = nav.buildFromScene(areas(eng::kNavAreaNotWalkable));
  ASSERT_TRUE(built.ok()) << built.message;
  EXPECT_TRUE(built.cacheWritten);
  EXPECT_FALSE(fs::is_empty(data / "navcache"));
  const NavPath around = nav.findPath({10, 0, 10}, {30, 0, 10});
  ASSERT_EQ(around.status, NavStatus::Success);
  EXPECT_GT(around.corners.size(), 2u);
  EXPECT_EQ(nav.nearestPoint({34, 0, 5}, 0.5f).area, kWater);

  // The same scene and areas give the same hash, so this build loads the file written above.
  EXPECT_TRUE(nav.buildFromScene(areas(eng::kNavAreaNotWalkable)).loadedFromCache);
  // An ignored wall is left out of the geometry, which changes the hash and opens the straight
  // way: only start and goal remain as corners. Marked not walkable, as before, it blocks.
  const auto noWall = nav.buildFromScene(areas(eng::kNavAreaIgnored));
  ASSERT_TRUE(noWall.ok());
  EXPECT_FALSE(noWall.loadedFromCache);
  EXPECT_EQ(nav.findPath({10, 0, 10}, {30, 0, 10}).corners.size(), 2u);
}

TEST(NavigationSceneFileTest, NavMeshAgentIsMadeFromItsFields) {
  // The component type has to be registered before loadScene meets its name in a file.
  eng::registerNavigationComponents();
  const fs::path dir = fs::temp_directory_path() / ("school_navscene_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path good = dir / "agents.json", bad = dir / "misspelt.json";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(good) << R"({"objects": [
    {"name": "Student", "components": [{"type": "NavMeshAgent"}]},
    {"name": "Teacher", "components": [{"type": "NavMeshAgent", "enabled": false, "updateRotation": false,
                                        "snapDistance": 0.5, "areaMask": 1}]}]})";
  std::ofstream(bad) << R"({"objects": [{"name": "Nurse", "components": [{"type": "NavMeshAgent", "speed": 3}]}]})";

  eng::World world;
  eng::loadScene(world, good);
  auto* student = world.find("/Student")->getComponent<eng::NavMeshAgent>();
  auto* teacher = world.find("/Teacher")->getComponent<eng::NavMeshAgent>();
  ASSERT_NE(student, nullptr);
  ASSERT_NE(teacher, nullptr);
  EXPECT_TRUE(student->enabled());
  EXPECT_TRUE(student->updateRotation());
  // Student sets no fields and shows the defaults; Teacher overrides some of them, and
  // updatePosition, which it leaves out, stays true.
  EXPECT_EQ(student->areaMask(), eng::kNavAllAreas);
  EXPECT_FALSE(teacher->enabled());
  EXPECT_FALSE(teacher->updateRotation());
  EXPECT_TRUE(teacher->updatePosition());
  EXPECT_FLOAT_EQ(teacher->snapDistance(), 0.5f);
  EXPECT_EQ(teacher->areaMask(), 1);

  // A separate world keeps the failed load away from the objects checked above.
  eng::World other;
  try {
    eng::loadScene(other, bad);
    ADD_FAILURE() << "a misspelt field loaded";
  } catch (const eng::SceneLoadError& e) {
    // The error has to name the unknown field, so that a misspelt one can be found in the scene
    // file.
    EXPECT_NE(std::string(e.what()).find("speed"), std::string::npos) << e.what();
  }
  fs::remove_all(dir);
}

}  // namespace
