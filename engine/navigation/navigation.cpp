#include "engine/navigation/navigation.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/navigation/internal/nav_cache.h"
#include "engine/core/random.h"

namespace eng {
namespace {

// Part of every cache key and file: bump it whenever the build below changes its output.
constexpr uint32_t kBuildVersion = 1;
constexpr uint32_t kCacheVersion = (kBuildVersion << 16) | static_cast<uint32_t>(DT_NAVMESH_VERSION);

constexpr int kMaxSearchNodes = 8192;
constexpr int kMaxPathPolys = 4096;
constexpr int kRadiusDrawTries = 16;

struct HeightfieldFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContoursFree {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailFree {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
struct NavMeshFree {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct QueryFree {
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct DetourBytesFree {
  void operator()(unsigned char* p) const { dtFree(p); }
};

// Recast reports trouble only through its context; keep the first error for the result.
class BuildContext : public rcContext {
 public:
  BuildContext() : rcContext(true) {}
  std::string firstError;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, static_cast<size_t>(len));
  }
};

// The input as Recast wants it: flat vertices and indices and one Recast area per triangle
// (game area + 1, because Recast's area 0 means "not walkable").
struct Prepared {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  std::vector<float> triBounds;  // min x, min z, max x, max z per triangle
  float bmin[3] = {0, 0, 0};
  float bmax[3] = {0, 0, 0};
};

bool prepare(const NavGeometry& g, const NavBuildSettings& s, Prepared& p, std::string& why) {
  if (g.indices.size() % 3 != 0) {
    why = "index count is not a multiple of 3";
    return false;
  }
  if (!g.areas.empty() && g.areas.size() != g.triangleCount()) {
    why = "area count differs from the triangle count";
    return false;
  }
  p.verts.reserve(g.vertices.size() * 3);
  for (const Vec3& v : g.vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
      why = "a vertex is not finite";
      return false;
    }
    p.verts.insert(p.verts.end(), {v.x, v.y, v.z});
  }
  bool any = false;
  for (size_t t = 0; t < g.triangleCount(); ++t) {
    const uint8_t area = g.areas.empty() ? uint8_t(kNavAreaWalkable) : g.areas[t];
    if (area == kNavAreaIgnored) continue;
    if (area != kNavAreaNotWalkable && area >= kNavAreaCount) {
      why = "triangle " + std::to_string(t) + " has area " + std::to_string(area) + " (0..15 allowed)";
      return false;
    }
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int k = 0; k < 3; ++k) {
      const uint32_t i = g.indices[t * 3 + k];
      if (i >= g.vertices.size()) {
        why = "triangle " + std::to_string(t) + " indexes past the vertices";
        return false;
      }
      p.tris.push_back(static_cast<int>(i));
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], p.verts[i * 3 + a]);
        hi[a] = std::max(hi[a], p.verts[i * 3 + a]);
      }
    }
    p.areas.push_back(area == kNavAreaNotWalkable ? RC_NULL_AREA : static_cast<unsigned char>(area + 1));
    p.triBounds.insert(p.triBounds.end(), {lo[0], lo[2], hi[0], hi[2]});
    for (int a = 0; a < 3; ++a) {
      p.bmin[a] = any ? std::min(p.bmin[a], lo[a]) : lo[a];
      p.bmax[a] = any ? std::max(p.bmax[a], hi[a]) : hi[a];
    }
    any = true;
  }
  if (!any) {
    why = "no triangles to build from";
    return false;
  }
  // Recast rounds span tops up to the next cell height above the origin. An origin one cell
  // under the lowest point and a hair above a whole number of cells puts floors at whole cell
  // heights (0, 0.2, 3.0 m ...) on the mesh exactly instead of up to a cell above.
  p.bmin[1] = (std::floor(p.bmin[1] / s.cellHeight) - 1.0f + 0.01f) * s.cellHeight;
  rcClearUnwalkableTriangles(nullptr, s.agentMaxSlopeDeg, p.verts.data(), static_cast<int>(g.vertices.size()),
                             p.tris.data(), static_cast<int>(p.areas.size()), p.areas.data());
  return true;
}

uint64_t hashInput(const NavGeometry& g, const NavBuildSettings& s) {
  nav::Hasher h;
  h.addValue(kCacheVersion);
  for (float f : {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlopeDeg, s.cellSize, s.cellHeight,
                  s.minRegionArea, s.mergeRegionArea, s.maxEdgeLength, s.maxEdgeError})
    h.addValue(f);
  h.addValue(static_cast<int32_t>(s.tileSizeCells));
  h.addValue(static_cast<uint64_t>(g.vertices.size()));
  h.add(g.vertices.data(), g.vertices.size() * sizeof(Vec3));
  h.addValue(static_cast<uint64_t>(g.indices.size()));
  h.add(g.indices.data(), g.indices.size() * sizeof(uint32_t));
  h.addValue(static_cast<uint64_t>(g.areas.size()));
  h.add(g.areas.data(), g.areas.size());
  return h.value();
}

rcConfig tileConfig(const Prepared& in, const NavBuildSettings& s, int tx, int ty) {
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlopeDeg;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
  cfg.maxSimplificationError = s.maxEdgeError;
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
  cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (cfg.cs * cfg.cs));
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.tileSize = s.tileSizeCells;
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;

  const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  cfg.bmin[0] = in.bmin[0] + static_cast<float>(tx) * tileWorld - border;
  cfg.bmin[1] = in.bmin[1];
  cfg.bmin[2] = in.bmin[2] + static_cast<float>(ty) * tileWorld - border;
  cfg.bmax[0] = in.bmin[0] + static_cast<float>(tx + 1) * tileWorld + border;
  cfg.bmax[1] = in.bmax[1];
  cfg.bmax[2] = in.bmin[2] + static_cast<float>(ty + 1) * tileWorld + border;
  return cfg;
}

bool overlapsTile(const Prepared& in, size_t t, const rcConfig& cfg) {
  const float* b = &in.triBounds[t * 4];
  return !(b[0] > cfg.bmax[0] || b[2] < cfg.bmin[0] || b[1] > cfg.bmax[2] || b[3] < cfg.bmin[2]);
}

// The polygons of one tile in the tile's own frame, as Recast made them. Recast works on whole
// voxels from the heightfield on, so tiles with the same voxels get the same polygons wherever
// they lie: such a tile is given an earlier tile's shape, moved to its own place.
struct TileShape {
  bool reusable = false;  // the checks below held when it was made
  int nvp = 0;
  int nverts = 0;
  int npolys = 0;
  std::vector<unsigned short> verts;
  std::vector<unsigned short> polys;
  std::vector<unsigned short> flags;
  std::vector<unsigned char> areas;
  std::vector<unsigned int> detailMeshes;
  std::vector<float> detailVerts;  // before the tile's origin is added
  std::vector<unsigned char> detailTris;
  int detailVertCount = 0;
  int detailTriCount = 0;
};

// The polygon mesh's bounds of tile `cfg`, as Recast derives them: the heightfield's, less the
// border, raised by the agent's height.
void shapeBounds(const rcConfig& cfg, float* bmin, float* bmax) {
  const float pad = static_cast<float>(cfg.borderSize) * cfg.cs;
  bmin[0] = cfg.bmin[0] + pad;
  bmin[1] = cfg.bmin[1];
  bmin[2] = cfg.bmin[2] + pad;
  bmax[0] = cfg.bmax[0] - pad;
  bmax[1] = cfg.bmax[1] + static_cast<float>(cfg.walkableHeight) * cfg.ch;
  bmax[2] = cfg.bmax[2] - pad;
}

// Detail vertices moved from the tile's frame to the world as Recast moves them (one cell up,
// which buildTile takes back off).
void placeDetail(const std::vector<float>& local, const float* orig, float ch, std::vector<float>& world) {
  world.resize(local.size());
  for (size_t i = 0; i + 2 < local.size(); i += 3) {
    world[i + 0] = local[i + 0] + orig[0];
    world[i + 1] = local[i + 1] + (orig[1] + ch);
    world[i + 2] = local[i + 2] + orig[2];
  }
}

// A quick 64-bit digest of a heightfield's spans (not its place) as rasterised: everything after
// depends on these alone, so it keys the tiles that share a shape.
uint64_t voxelKey(const rcHeightfield& hf) {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
  };
  mix((static_cast<uint64_t>(static_cast<uint32_t>(hf.width)) << 32) | static_cast<uint32_t>(hf.height));
  const int cells = hf.width * hf.height;
  for (int i = 0; i < cells; ++i) {
    uint64_t column = 0;
    for (const rcSpan* sp = hf.spans[i]; sp; sp = sp->next) {
      const uint64_t span = sp->smin | (static_cast<uint64_t>(sp->smax) << 13) | (static_cast<uint64_t>(sp->area) << 26);
      column = column * 0x100000001b3ull + span + 1;
    }
    mix(column);
  }
  return h;
}

// The same digest of the voxels left once filtered and packed: tiles whose rasterised spans
// differ may still agree here.
uint64_t voxelKey(const rcCompactHeightfield& chf) {
  uint64_t h = 0xc2b2ae3d27d4eb4full ^ static_cast<uint64_t>(chf.spanCount);
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
  };
  auto words = [&](const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      mix(w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, bytes - i);
    mix(tail ^ (static_cast<uint64_t>(bytes) << 56));
  };
  mix((static_cast<uint64_t>(static_cast<uint32_t>(chf.width)) << 32) | static_cast<uint32_t>(chf.height));
  words(chf.cells, sizeof(rcCompactCell) * static_cast<size_t>(chf.width) * static_cast<size_t>(chf.height));
  words(chf.spans, sizeof(rcCompactSpan) * static_cast<size_t>(chf.spanCount));
  words(chf.areas, static_cast<size_t>(chf.spanCount));
  return h;
}

// Shapes shared by the tiles of one build, by voxel key; threads look up and add under the lock.
class ShapeBook {
 public:
  std::shared_ptr<const TileShape> find(uint64_t key) {
    std::lock_guard lock(mutex_);
    auto it = shapes_.find(key);
    return it == shapes_.end() ? nullptr : it->second;
  }
  void add(uint64_t key, std::shared_ptr<const TileShape> shape) {
    std::lock_guard lock(mutex_);
    shapes_.emplace(key, std::move(shape));
  }

 private:
  std::mutex mutex_;
  std::unordered_map<uint64_t, std::shared_ptr<const TileShape>> shapes_;
};

// Detour's tile bytes from polygons in the world (verts relative to bmin, detail in the world).
bool createTileData(const NavBuildSettings& s, const rcConfig& cfg, int tx, int ty, const unsigned short* verts,
                    int nverts, const unsigned short* polys, const unsigned short* flags, const unsigned char* areas,
                    int npolys, int nvp, const unsigned int* detailMeshes, const float* detailVerts,
                    int detailVertCount, const unsigned char* detailTris, int detailTriCount, const float* bmin,
                    const float* bmax, BuildContext& ctx, nav::TileBlob& out) {
  dtNavMeshCreateParams params{};
  params.verts = verts;
  params.vertCount = nverts;
  params.polys = polys;
  params.polyAreas = areas;
  params.polyFlags = flags;
  params.polyCount = npolys;
  params.nvp = nvp;
  params.detailMeshes = detailMeshes;
  params.detailVerts = detailVerts;
  params.detailVertsCount = detailVertCount;
  params.detailTris = detailTris;
  params.detailTriCount = detailTriCount;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  params.tileX = tx;
  params.tileY = ty;
  params.tileLayer = 0;
  rcVcopy(params.bmin, bmin);
  rcVcopy(params.bmax, bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* raw = nullptr;
  int rawSize = 0;
  if (!dtCreateNavMeshData(&params, &raw, &rawSize)) {
    ctx.firstError = "Detour refused a tile's polygons";
    return false;
  }
  std::unique_ptr<unsigned char, DetourBytesFree> owned(raw);
  out.x = tx;
  out.y = ty;
  out.data.assign(raw, raw + rawSize);
  return true;
}

// A tile from a shape made for another tile with the same voxels.
bool placeShape(const TileShape& shape, const NavBuildSettings& s, const rcConfig& cfg, int tx, int ty,
                BuildContext& ctx, nav::TileBlob& out) {
  out.reused = true;
  if (shape.npolys == 0) return true;
  float bmin[3], bmax[3];
  shapeBounds(cfg, bmin, bmax);
  std::vector<float> world;
  placeDetail(shape.detailVerts, bmin, cfg.ch, world);
  for (size_t i = 1; i < world.size(); i += 3) world[i] -= cfg.ch;
  return createTileData(s, cfg, tx, ty, shape.verts.data(), shape.nverts, shape.polys.data(), shape.flags.data(),
                        shape.areas.data(), shape.npolys, shape.nvp, shape.detailMeshes.data(), world.data(),
                        shape.detailVertCount, shape.detailTris.data(), shape.detailTriCount, bmin, bmax, ctx, out);
}

// What a tile's build tells the build of the others.
struct TileOutcome {
  bool wantColumns = false;                 // asked: count the spans of alike columns
  uint64_t key = 0;
  bool keyed = false;                       // the voxels were made and keyed
  uint64_t packedKey = 0;
  bool packed = false;                      // ... and packed, and keyed again
  std::shared_ptr<const TileShape> shape;   // made here, for the book (null when not kept)
  int firstColumnSpans = -1;                // spans per column when every column is alike; -1 otherwise
};

// Every column of `hf` holds the same spans as the first one: their count, else -1.
int uniformColumns(const rcHeightfield& hf) {
  const int cells = hf.width * hf.height;
  const rcSpan* first = hf.spans[0];
  int count = 0;
  for (const rcSpan* a = first; a; a = a->next) ++count;
  for (int i = 1; i < cells; ++i) {
    const rcSpan* a = first;
    const rcSpan* b = hf.spans[i];
    for (; a && b; a = a->next, b = b->next)
      if (a->smin != b->smin || a->smax != b->smax || a->area != b->area) return -1;
    if (a || b) return -1;
  }
  return count;
}

// One tile, following Recast's own tiled sample: rasterise with a border, filter, erode by the
// agent radius, watershed regions, contours, polygons, detail heights, Detour tile data.
// Leaves `out.data` empty for a tile with nothing walkable. With a book, a tile whose voxels are
// already in it takes that shape, and a new one's shape is kept in `outcome` for the book.
bool buildTile(const Prepared& in, const NavBuildSettings& s, int tx, int ty, BuildContext& ctx, ShapeBook* book,
               TileOutcome& outcome, nav::TileBlob& out) {
  const rcConfig cfg = tileConfig(in, s, tx, ty);

  std::unique_ptr<rcHeightfield, HeightfieldFree> hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return false;
  bool touched = false;
  const size_t triCount = in.areas.size();
  for (size_t t = 0; t < triCount; ++t) {
    if (!overlapsTile(in, t, cfg)) continue;
    const int* tri = &in.tris[t * 3];
    if (!rcRasterizeTriangle(&ctx, &in.verts[tri[0] * 3], &in.verts[tri[1] * 3], &in.verts[tri[2] * 3], in.areas[t],
                             *hf, cfg.walkableClimb))
      return false;
    touched = true;
  }
  if (!touched) return true;
  if (outcome.wantColumns) outcome.firstColumnSpans = uniformColumns(*hf);
  if (book) {
    outcome.key = voxelKey(*hf);
    outcome.keyed = true;
    if (std::shared_ptr<const TileShape> known = book->find(outcome.key); known && known->reusable)
      return placeShape(*known, s, cfg, tx, ty, ctx, out);
  }

  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

  std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return false;
  hf.reset();
  if (book) {
    outcome.packedKey = voxelKey(*chf);
    outcome.packed = true;
    if (std::shared_ptr<const TileShape> known = book->find(outcome.packedKey); known && known->reusable)
      return placeShape(*known, s, cfg, tx, ty, ctx, out);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
  if (!rcBuildDistanceField(&ctx, *chf)) return false;
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

  auto keep = [&](std::shared_ptr<TileShape> shape) {
    if (book) outcome.shape = std::move(shape);
  };
  std::unique_ptr<rcContourSet, ContoursFree> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
  if (cset->nconts == 0) {
    auto empty = std::make_shared<TileShape>();
    empty->reusable = true;
    keep(std::move(empty));
    return true;
  }

  std::unique_ptr<rcPolyMesh, PolyMeshFree> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
  std::unique_ptr<rcPolyMeshDetail, DetailFree> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return false;
  if (pmesh->npolys == 0) {
    auto empty = std::make_shared<TileShape>();
    empty->reusable = true;
    keep(std::move(empty));
    return true;
  }

  // The shape in the tile's own frame: the detail made again from the origin (one cell down, so
  // that Recast's lift lands on 0), checked to give this tile's own detail when moved back.
  std::shared_ptr<TileShape> shape;
  if (book) {
    shape = std::make_shared<TileShape>();
    const float placed[3] = {pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]};
    pmesh->bmin[0] = 0.0f;
    pmesh->bmin[1] = -cfg.ch;
    pmesh->bmin[2] = 0.0f;
    std::unique_ptr<rcPolyMeshDetail, DetailFree> local(rcAllocPolyMeshDetail());
    const bool made = local && rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                                     cfg.detailSampleMaxError, *local);
    rcVcopy(pmesh->bmin, placed);
    if (!made) return false;
    float bmin[3], bmax[3];
    shapeBounds(cfg, bmin, bmax);
    shape->detailVerts.assign(local->verts, local->verts + static_cast<size_t>(local->nverts) * 3);
    std::vector<float> back;
    placeDetail(shape->detailVerts, bmin, cfg.ch, back);
    shape->reusable = local->nverts == dmesh->nverts && local->ntris == dmesh->ntris &&
                      local->nmeshes == dmesh->nmeshes &&
                      std::memcmp(bmin, pmesh->bmin, sizeof bmin) == 0 &&
                      std::memcmp(bmax, pmesh->bmax, sizeof bmax) == 0 &&
                      std::memcmp(back.data(), dmesh->verts, back.size() * sizeof(float)) == 0 &&
                      std::memcmp(local->tris, dmesh->tris, static_cast<size_t>(dmesh->ntris) * 4) == 0 &&
                      std::memcmp(local->meshes, dmesh->meshes, static_cast<size_t>(dmesh->nmeshes) * 16) == 0;
  }

  // Recast lifts the detail heights one cell above the polygons' own; path corners come from the
  // polygons and nearest points from the detail, so undo the lift to make them agree.
  for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= cfg.ch;
  if (pmesh->nverts >= 0xffff) {
    ctx.firstError = "a tile has more than 65534 vertices; use a smaller tileSizeCells";
    return false;
  }
  for (int i = 0; i < pmesh->npolys; ++i) {
    // Back from Recast's area numbers to the game's; every polygon left is walkable.
    const int area = std::max(1, static_cast<int>(pmesh->areas[i])) - 1;
    pmesh->areas[i] = static_cast<unsigned char>(area);
    pmesh->flags[i] = static_cast<unsigned short>(1u << area);
  }
  if (shape) {
    const auto nv = static_cast<size_t>(pmesh->nverts);
    const auto np = static_cast<size_t>(pmesh->npolys);
    shape->nvp = pmesh->nvp;
    shape->nverts = pmesh->nverts;
    shape->npolys = pmesh->npolys;
    shape->verts.assign(pmesh->verts, pmesh->verts + nv * 3);
    shape->polys.assign(pmesh->polys, pmesh->polys + np * 2 * static_cast<size_t>(pmesh->nvp));
    shape->flags.assign(pmesh->flags, pmesh->flags + np);
    shape->areas.assign(pmesh->areas, pmesh->areas + np);
    shape->detailMeshes.assign(dmesh->meshes, dmesh->meshes + static_cast<size_t>(dmesh->nmeshes) * 4);
    shape->detailTris.assign(dmesh->tris, dmesh->tris + static_cast<size_t>(dmesh->ntris) * 4);
    shape->detailVertCount = dmesh->nverts;
    shape->detailTriCount = dmesh->ntris;
    keep(std::move(shape));
  }
  return createTileData(s, cfg, tx, ty, pmesh->verts, pmesh->nverts, pmesh->polys, pmesh->flags, pmesh->areas,
                        pmesh->npolys, pmesh->nvp, dmesh->meshes, dmesh->verts, dmesh->nverts, dmesh->tris,
                        dmesh->ntris, pmesh->bmin, pmesh->bmax, ctx, out);
}

// A tile whose every input triangle is flat and covers the whole heightfield with a cell to
// spare (alone, or with the other half of its axis-aligned rectangle) gets the same spans in
// every column whatever the tile: its "layers", (height, area) pairs, sorted. Tiles with equal
// layers have equal voxels, so only the first of them is built. False for any other tile.
using Layers = std::vector<std::pair<uint32_t, unsigned char>>;

bool halfOfRectangle(const Prepared& in, size_t t, size_t u, float y) {
  const float* b = &in.triBounds[t * 4];
  const float* c = &in.triBounds[u * 4];
  if (std::memcmp(b, c, 4 * sizeof(float)) != 0 || in.areas[t] != in.areas[u]) return false;
  // Each triangle takes three distinct corners of the box around both; the corners they leave
  // out are opposite, so together they cover it.
  auto missing = [&](size_t k) {
    bool seen[4] = {false, false, false, false};
    for (int v = 0; v < 3; ++v) {
      const float* p = &in.verts[static_cast<size_t>(in.tris[k * 3 + static_cast<size_t>(v)]) * 3];
      if (p[1] != y) return -1;
      const bool hx = p[0] == b[2], lx = p[0] == b[0], hz = p[2] == b[3], lz = p[2] == b[1];
      if (!(hx || lx) || !(hz || lz) || b[0] == b[2] || b[1] == b[3]) return -1;
      const int corner = (hx ? 1 : 0) | (hz ? 2 : 0);
      if (seen[corner]) return -1;
      seen[corner] = true;
    }
    for (int k2 = 0; k2 < 4; ++k2)
      if (!seen[k2]) return k2;
    return -1;
  };
  const int mt = missing(t), mu = missing(u);
  return mt >= 0 && mu >= 0 && (mt ^ mu) == 3;
}

bool plainLayers(const Prepared& in, const rcConfig& cfg, Layers& layers) {
  layers.clear();
  const float lo[2] = {cfg.bmin[0] - cfg.cs, cfg.bmin[2] - cfg.cs};
  const float hi[2] = {cfg.bmax[0] + cfg.cs, cfg.bmax[2] + cfg.cs};
  const size_t n = in.areas.size();
  for (size_t t = 0; t < n; ++t) {
    if (!overlapsTile(in, t, cfg)) continue;
    const float* b = &in.triBounds[t * 4];
    if (!(b[0] < lo[0] && b[1] < lo[1] && b[2] > hi[0] && b[3] > hi[1])) return false;
    const int* tri = &in.tris[t * 3];
    const float y = in.verts[static_cast<size_t>(tri[0]) * 3 + 1];
    if (in.verts[static_cast<size_t>(tri[1]) * 3 + 1] != y || in.verts[static_cast<size_t>(tri[2]) * 3 + 1] != y)
      return false;
    const bool paired = (t > 0 && halfOfRectangle(in, t, t - 1, y)) || (t + 1 < n && halfOfRectangle(in, t, t + 1, y));
    if (!paired) return false;
    uint32_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    layers.emplace_back(bits, in.areas[t]);
  }
  std::sort(layers.begin(), layers.end());
  layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
  // Layers closer than a few cells could merge their spans in an order that matters.
  for (size_t i = 1; i < layers.size(); ++i) {
    float a, b;
    std::memcpy(&a, &layers[i - 1].first, sizeof a);
    std::memcpy(&b, &layers[i].first, sizeof b);
    if (std::abs(a - b) <= 4.0f * cfg.ch) return false;
  }
  return true;
}

bool buildTiles(const Prepared& in, const NavBuildSettings& s, nav::MeshBlob& out, int& reused, std::string& why) {
  int gw = 0, gh = 0;
  rcCalcGridSize(in.bmin, in.bmax, s.cellSize, &gw, &gh);
  const int ts = s.tileSizeCells;
  const int tw = std::max(1, (gw + ts - 1) / ts);
  const int th = std::max(1, (gh + ts - 1) / ts);
  const int count = tw * th;

  // Tiles with plain layers: the first of each kind is built, the rest wait for its shape.
  std::vector<int> layersOf(static_cast<size_t>(count), -1);  // index into `kinds`; -1: not plain
  std::vector<Layers> kinds;
  std::vector<int> firstOfKind;
  std::vector<int> order;  // tiles built in the parallel pass
  order.reserve(static_cast<size_t>(count));
  if (s.reuseRepeatedTiles) {
    Layers layers;
    for (int i = 0; i < count; ++i) {
      if (!plainLayers(in, tileConfig(in, s, i % tw, i / tw), layers)) {
        order.push_back(i);
        continue;
      }
      auto kind = static_cast<size_t>(std::find(kinds.begin(), kinds.end(), layers) - kinds.begin());
      if (kind == kinds.size()) {
        kinds.push_back(layers);
        firstOfKind.push_back(i);
        order.push_back(i);
      }
      layersOf[static_cast<size_t>(i)] = static_cast<int>(kind);
    }
  } else {
    for (int i = 0; i < count; ++i) order.push_back(i);
  }

  std::vector<nav::TileBlob> tiles(static_cast<size_t>(count));
  std::vector<TileOutcome> outcomes(static_cast<size_t>(count));
  for (int first : firstOfKind) outcomes[static_cast<size_t>(first)].wantColumns = true;
  ShapeBook book;
  ShapeBook* shared = s.reuseRepeatedTiles ? &book : nullptr;
  const int jobs = static_cast<int>(order.size());
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::mutex errorLock;
  auto fail = [&](int i, const BuildContext& ctx) {
    std::lock_guard lock(errorLock);
    if (!failed.exchange(true))
      why = "tile " + std::to_string(i % tw) + "," + std::to_string(i / tw) + ": " +
            (ctx.firstError.empty() ? "out of memory" : ctx.firstError);
  };
  auto work = [&] {
    BuildContext ctx;
    for (int j = next++; j < jobs && !failed; j = next++) {
      const int i = order[static_cast<size_t>(j)];
      TileOutcome& o = outcomes[static_cast<size_t>(i)];
      if (!buildTile(in, s, i % tw, i / tw, ctx, shared, o, tiles[static_cast<size_t>(i)])) {
        fail(i, ctx);
        continue;
      }
      if (shared && o.keyed && o.shape) shared->add(o.key, o.shape);
      if (shared && o.packed && o.shape) shared->add(o.packedKey, o.shape);
    }
  };
  int threads = s.threads > 0 ? s.threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, std::max(1, std::min(jobs, 16)));
  {
    std::vector<std::jthread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
  }
  if (failed) return false;

  // The other tiles of each plain kind: the first one's shape when its columns came out as its
  // layers foretold, else built like any other tile.
  BuildContext ctx;
  for (int i = 0; i < count; ++i) {
    const int kind = layersOf[static_cast<size_t>(i)];
    if (kind < 0 || firstOfKind[static_cast<size_t>(kind)] == i) continue;
    const TileOutcome& first = outcomes[static_cast<size_t>(firstOfKind[static_cast<size_t>(kind)])];
    const size_t expected = kinds[static_cast<size_t>(kind)].size();
    const bool foretold =
        expected == 0 || (first.firstColumnSpans >= 0 && static_cast<size_t>(first.firstColumnSpans) == expected);
    std::shared_ptr<const TileShape> shape = first.keyed ? book.find(first.key) : nullptr;
    bool ok;
    if (expected == 0) {
      ok = true;  // nothing to rasterise: nothing walkable
    } else if (foretold && shape && shape->reusable) {
      ok = placeShape(*shape, s, tileConfig(in, s, i % tw, i / tw), i % tw, i / tw, ctx, tiles[static_cast<size_t>(i)]);
    } else {
      ok = buildTile(in, s, i % tw, i / tw, ctx, shared, outcomes[static_cast<size_t>(i)], tiles[static_cast<size_t>(i)]);
    }
    if (!ok) {
      fail(i, ctx);
      return false;
    }
  }

  int maxPolys = 1;
  reused = 0;
  for (auto& t : tiles) {
    reused += t.reused;
    if (t.data.empty()) continue;
    const auto* header = reinterpret_cast<const dtMeshHeader*>(t.data.data());
    maxPolys = std::max(maxPolys, header->polyCount);
    out.tiles.push_back(std::move(t));
  }
  if (out.tiles.empty()) {
    why = "nothing walkable in the geometry";
    return false;
  }
  out.origin[0] = in.bmin[0];
  out.origin[1] = in.bmin[1];
  out.origin[2] = in.bmin[2];
  out.tileWidth = out.tileHeight = static_cast<float>(ts) * s.cellSize;
  out.maxTiles = static_cast<int32_t>(dtNextPow2(static_cast<unsigned>(count)));
  out.maxPolys = static_cast<int32_t>(dtNextPow2(static_cast<unsigned>(maxPolys)));
  // Detour packs tile and polygon numbers into 32-bit references and keeps at least 10 bits of salt.
  if (dtIlog2(static_cast<unsigned>(out.maxTiles)) + dtIlog2(static_cast<unsigned>(out.maxPolys)) > 22) {
    why = std::to_string(count) + " tiles of up to " + std::to_string(maxPolys) +
          " polygons overflow Detour's references; use a larger cellSize";
    return false;
  }
  return true;
}

int align4(int64_t n) { return static_cast<int>((n + 3) & ~int64_t(3)); }

// Detour trusts the counts in a tile header and lays its arrays out from them. A damaged cache
// could only pass the checksum by accident, but a tile whose counts disagree with its size is
// never handed over.
bool tileLayoutOk(const nav::TileBlob& t, int maxPolys) {
  if (t.data.size() < sizeof(dtMeshHeader)) return false;
  dtMeshHeader h;
  std::memcpy(&h, t.data.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION || h.x != t.x || h.y != t.y) return false;
  for (int c : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                h.bvNodeCount, h.offMeshConCount})
    if (c < 0 || c > (1 << 24)) return false;
  if (h.polyCount > maxPolys) return false;
  const int64_t expected = int64_t(align4(sizeof(dtMeshHeader))) + align4(int64_t(sizeof(float)) * 3 * h.vertCount) +
                           align4(int64_t(sizeof(dtPoly)) * h.polyCount) +
                           align4(int64_t(sizeof(dtLink)) * h.maxLinkCount) +
                           align4(int64_t(sizeof(dtPolyDetail)) * h.detailMeshCount) +
                           align4(int64_t(sizeof(float)) * 3 * h.detailVertCount) +
                           align4(int64_t(4) * h.detailTriCount) + align4(int64_t(sizeof(dtBVNode)) * h.bvNodeCount) +
                           align4(int64_t(sizeof(dtOffMeshConnection)) * h.offMeshConCount);
  return expected == static_cast<int64_t>(t.data.size());
}

std::string hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

thread_local Random* tDraws = nullptr;

float drawForDetour() {
  // Detour wants [0, 1); the engine's value() may give 1 exactly.
  return std::min(tDraws->value(), 0.99999994f);
}

class DrawScope {
 public:
  explicit DrawScope(Random& rng) : previous_(std::exchange(tDraws, &rng)) {}
  ~DrawScope() { tDraws = previous_; }
  DrawScope(const DrawScope&) = delete;
  DrawScope& operator=(const DrawScope&) = delete;

 private:
  Random* previous_;
};

Vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace

const char* toString(NavStatus status) {
  switch (status) {
    case NavStatus::Success: return "success";
    case NavStatus::Partial: return "partial";
    case NavStatus::Failed: return "failed";
  }
  return "?";
}

void NavGeometry::addTriangle(Vec3 a, Vec3 b, Vec3 c, uint8_t area) {
  const auto base = static_cast<uint32_t>(vertices.size());
  if (areas.size() != triangleCount()) areas.resize(triangleCount(), kNavAreaWalkable);
  vertices.insert(vertices.end(), {a, b, c});
  indices.insert(indices.end(), {base, base + 1, base + 2});
  areas.push_back(area);
}

float NavPath::length() const {
  float sum = 0.0f;
  for (size_t i = 1; i < corners.size(); ++i) sum += distance(corners[i - 1], corners[i]);
  return sum;
}

// ---------------------------------------------------------------------------------------------
// NavMesh

struct NavMesh::Impl {
  NavBuildSettings settings;
  // Tile bytes live here, not in Detour: the mesh is freed first (declared after), then them.
  nav::MeshBlob blob;
  std::unique_ptr<dtNavMesh, NavMeshFree> mesh;
  std::unique_ptr<dtNavMeshQuery, QueryFree> query;
  float areaCost[kNavAreaCount];
  std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(kMaxPathPolys);
  std::vector<float> corners = std::vector<float>(kMaxPathPolys * 3);
  // Area-weighted polygons of one area mask for random draws, cumulative; made on first use.
  struct Weighted {
    dtPolyRef ref;
    float upTo;
  };
  std::vector<Weighted> weights;
  int weightsMask = 0;
  bool weightsValid = false;

  Impl() { std::fill(std::begin(areaCost), std::end(areaCost), 1.0f); }

  dtQueryFilter filter(int areaMask) const {
    dtQueryFilter f;
    f.setIncludeFlags(static_cast<unsigned short>(static_cast<uint32_t>(areaMask) & 0xffffu));
    f.setExcludeFlags(0);
    for (int a = 0; a < kNavAreaCount; ++a) f.setAreaCost(a, areaCost[a]);
    return f;
  }
  // The polygon under or nearest to `p` within the end box.
  dtPolyRef endPoly(Vec3 p, const dtQueryFilter& f, float* onMesh) const {
    const float ext[3] = {NavMesh::kEndSearchAcross, settings.agentHeight, NavMesh::kEndSearchAcross};
    dtPolyRef ref = 0;
    const float at[3] = {p.x, p.y, p.z};
    if (dtStatusFailed(query->findNearestPoly(at, ext, &f, &ref, onMesh))) return 0;
    return ref;
  }
  const std::vector<Weighted>& polyWeights(int areaMask);
  // Takes `b` as the new mesh: builds Detour's objects over it; false leaves this unchanged.
  bool adopt(nav::MeshBlob&& b, const NavBuildSettings& s, std::string& why);
};

// Detour's own random point picks a tile first, as if all tiles were alike: a draw limited to
// water then fails whenever it lands on a tile without any. Weighting every polygon of the mesh
// by its area is both fair and reliable.
const std::vector<NavMesh::Impl::Weighted>& NavMesh::Impl::polyWeights(int areaMask) {
  if (weightsValid && weightsMask == areaMask) return weights;
  weights.clear();
  const dtQueryFilter f = filter(areaMask);
  const dtNavMesh& nm = *mesh;
  float sum = 0.0f;
  for (int i = 0; i < nm.getMaxTiles(); ++i) {
    const dtMeshTile* tile = nm.getTile(i);
    if (!tile || !tile->header) continue;
    const dtPolyRef base = nm.getPolyRefBase(tile);
    for (int j = 0; j < tile->header->polyCount; ++j) {
      const dtPoly& poly = tile->polys[j];
      const dtPolyRef ref = base | static_cast<dtPolyRef>(j);
      // The filter's own test is not exported by the library; this is the same flag test.
      if (poly.getType() != DT_POLYTYPE_GROUND || !(poly.flags & f.getIncludeFlags()) ||
          (poly.flags & f.getExcludeFlags()))
        continue;
      float area = 0.0f;
      const float* a = &tile->verts[poly.verts[0] * 3];
      for (int k = 2; k < poly.vertCount; ++k)
        area += std::abs(dtTriArea2D(a, &tile->verts[poly.verts[k - 1] * 3], &tile->verts[poly.verts[k] * 3]));
      if (area <= 0.0f) continue;
      sum += area;
      weights.push_back({ref, sum});
    }
  }
  weightsMask = areaMask;
  weightsValid = true;
  return weights;
}

bool NavMesh::Impl::adopt(nav::MeshBlob&& b, const NavBuildSettings& s, std::string& why) {
  for (const auto& t : b.tiles)
    if (!tileLayoutOk(t, b.maxPolys)) {
      why = "tile " + std::to_string(t.x) + "," + std::to_string(t.y) + " is malformed";
      return false;
    }
  std::unique_ptr<dtNavMesh, NavMeshFree> m(dtAllocNavMesh());
  dtNavMeshParams params{};
  std::copy(std::begin(b.origin), std::end(b.origin), params.orig);
  params.tileWidth = b.tileWidth;
  params.tileHeight = b.tileHeight;
  params.maxTiles = b.maxTiles;
  params.maxPolys = b.maxPolys;
  if (!m || dtStatusFailed(m->init(&params))) {
    why = "Detour refused the mesh parameters";
    return false;
  }
  for (auto& t : b.tiles)
    if (dtStatusFailed(m->addTile(t.data.data(), static_cast<int>(t.data.size()), 0, 0, nullptr))) {
      why = "Detour refused tile " + std::to_string(t.x) + "," + std::to_string(t.y);
      return false;
    }
  std::unique_ptr<dtNavMeshQuery, QueryFree> q(dtAllocNavMeshQuery());
  if (!q || dtStatusFailed(q->init(m.get(), kMaxSearchNodes))) {
    why = "out of memory for the path search";
    return false;
  }
  // Order matters: the old query and mesh go before the bytes they point into.
  query = std::move(q);
  mesh = std::move(m);
  blob = std::move(b);
  settings = s;
  weightsValid = false;
  return true;
}

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

bool NavMesh::ready() const { return impl_->query != nullptr; }
const NavBuildSettings& NavMesh::settings() const { return impl_->settings; }

NavBuildResult NavMesh::build(const std::vector<StaticTriangle>& triangles, const NavBuildDef& def) {
  NavGeometry g;
  g.vertices.reserve(triangles.size() * 3);
  for (const StaticTriangle& t : triangles)
    g.addTriangle(t.a, t.b, t.c, def.areaOf && t.object ? def.areaOf(*t.object) : uint8_t(kNavAreaWalkable));
  return build(g, def);
}

NavBuildResult NavMesh::build(const NavGeometry& geometry, const NavBuildDef& def) {
  NavBuildResult r;
  const NavBuildSettings& s = def.settings;
  if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f) || s.tileSizeCells < 16 || !(s.agentHeight > 0.0f) ||
      s.agentRadius < 0.0f || s.agentMaxClimb < 0.0f) {
    r.message = "bad build settings (cell sizes and height must be positive, tiles at least 16 cells)";
    return r;
  }
  r.hash = hashInput(geometry, s);
  const std::filesystem::path file =
      def.cacheDir.empty() ? std::filesystem::path() : def.cacheDir / (hex(r.hash) + ".bin");

  auto finish = [&](const nav::MeshBlob& b) {
    r.status = NavStatus::Success;
    r.tiles = static_cast<int>(b.tiles.size());
    for (const auto& t : b.tiles) r.polygons += reinterpret_cast<const dtMeshHeader*>(t.data.data())->polyCount;
  };

  if (!file.empty()) {
    nav::MeshBlob cached;
    std::string why;
    if (nav::readCache(file, kCacheVersion, r.hash, cached, why) && impl_->adopt(std::move(cached), s, why)) {
      r.loadedFromCache = true;
      finish(impl_->blob);
      return r;
    }
    if (!why.empty()) {
      r.message = "cache " + file.string() + " not used: " + why;
      logWarning("navigation: %s; rebuilding", r.message.c_str());
    }
  }

  Prepared in;
  nav::MeshBlob built;
  std::string why;
  if (!prepare(geometry, s, in, why) || !buildTiles(in, s, built, r.tilesReused, why)) {
    r.message = "navigation build failed: " + why;
    return r;
  }
  if (!file.empty()) {
    r.cacheWritten = nav::writeCache(file, kCacheVersion, r.hash, built, why);
    if (!r.cacheWritten) logWarning("navigation: cache not written: %s", why.c_str());
  }
  if (!impl_->adopt(std::move(built), s, why)) {
    r.cacheWritten = false;
    r.message = "navigation build failed: " + why;
    return r;
  }
  finish(impl_->blob);
  return r;
}

void NavMesh::setAreaCost(int area, float cost) {
  if (area < 0 || area >= kNavAreaCount) {
    logWarningOnce("NavMesh.setAreaCost.area", "navigation: setAreaCost(%d): areas are 0..%d; ignored", area,
                   kNavAreaCount - 1);
    return;
  }
  impl_->areaCost[area] = std::max(1.0f, cost);
}

NavPath NavMesh::findPath(Vec3 from, Vec3 to, int areaMask) const {
  NavPath out;
  if (!ready()) return out;
  Impl& m = *impl_;
  const dtQueryFilter f = m.filter(areaMask);
  float startPt[3], endPt[3];
  const dtPolyRef startRef = m.endPoly(from, f, startPt);
  if (!startRef) return out;
  const dtPolyRef endRef = m.endPoly(to, f, endPt);
  if (!endRef) return out;

  int polyCount = 0;
  const dtStatus st = m.query->findPath(startRef, endRef, startPt, endPt, &f, m.polys.data(), &polyCount, kMaxPathPolys);
  if (dtStatusFailed(st) || polyCount == 0) return out;
  bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || m.polys[polyCount - 1] != endRef;
  // A partial corridor ends somewhere else: aim the corners at its last polygon.
  if (m.polys[polyCount - 1] != endRef) m.query->closestPointOnPoly(m.polys[polyCount - 1], endPt, endPt, nullptr);

  int cornerCount = 0;
  const dtStatus sp = m.query->findStraightPath(startPt, endPt, m.polys.data(), polyCount, m.corners.data(), nullptr,
                                                nullptr, &cornerCount, kMaxPathPolys);
  if (dtStatusFailed(sp) || cornerCount == 0) return out;
  partial = partial || dtStatusDetail(sp, DT_BUFFER_TOO_SMALL);
  out.corners.reserve(static_cast<size_t>(cornerCount));
  for (int i = 0; i < cornerCount; ++i) out.corners.push_back(toVec(&m.corners[static_cast<size_t>(i) * 3]));
  out.status = partial ? NavStatus::Partial : NavStatus::Success;
  return out;
}

NavHit NavMesh::nearestPoint(Vec3 p, float maxDistance, int areaMask) const {
  NavHit hit;
  hit.position = p;
  if (!ready()) return hit;
  const float d = std::max(maxDistance, 0.001f);
  const float ext[3] = {d, d, d};
  const float at[3] = {p.x, p.y, p.z};
  const dtQueryFilter f = impl_->filter(areaMask);
  dtPolyRef ref = 0;
  float onMesh[3];
  if (dtStatusFailed(impl_->query->findNearestPoly(at, ext, &f, &ref, onMesh)) || !ref) return hit;
  // The box reaches further into its corners than the distance asked for.
  if (distance(toVec(onMesh), p) > d * 1.0001f) return hit;
  unsigned char area = 0;
  impl_->mesh->getPolyArea(ref, &area);
  hit.status = NavStatus::Success;
  hit.position = toVec(onMesh);
  hit.area = area;
  return hit;
}

NavHit NavMesh::randomPoint(Random& rng, int areaMask) const {
  NavHit hit;
  if (!ready()) return hit;
  Impl& m = *impl_;
  const auto& weights = m.polyWeights(areaMask);
  if (weights.empty()) return hit;
  const float pick = rng.value() * weights.back().upTo;
  auto chosen = std::lower_bound(weights.begin(), weights.end(), pick,
                                 [](const Impl::Weighted& w, float v) { return w.upTo < v; });
  if (chosen == weights.end()) --chosen;
  const dtPolyRef ref = chosen->ref;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  m.mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  float verts[3 * DT_VERTS_PER_POLYGON];
  float triAreas[DT_VERTS_PER_POLYGON];
  for (int k = 0; k < poly->vertCount; ++k) dtVcopy(&verts[k * 3], &tile->verts[poly->verts[k] * 3]);
  const float s = std::min(rng.value(), 0.99999994f);
  const float t = std::min(rng.value(), 0.99999994f);
  float pt[3];
  dtRandomPointInConvexPoly(verts, poly->vertCount, triAreas, s, t, pt);
  float h = pt[1];
  if (dtStatusSucceed(m.query->getPolyHeight(ref, pt, &h))) pt[1] = h;
  const unsigned char area = poly->getArea();
  hit.status = NavStatus::Success;
  hit.position = toVec(pt);
  hit.area = area;
  return hit;
}

NavHit NavMesh::randomPointAround(Random& rng, Vec3 centre, float radius, int areaMask) const {
  NavHit hit;
  hit.position = centre;
  if (!ready() || !(radius >= 0.0f)) return hit;
  Impl& m = *impl_;
  const dtQueryFilter f = m.filter(areaMask);
  float centreOnMesh[3];
  const dtPolyRef startRef = m.endPoly(centre, f, centreOnMesh);
  if (!startRef) return hit;
  dtPolyRef ref = startRef;
  Vec3 chosen = toVec(centreOnMesh);
  DrawScope draws(rng);
  // Detour picks among polygons the circle touches, then anywhere in the polygon: a point of a
  // big polygon may lie well outside the circle. Draw again; the centre itself is the fallback.
  for (int i = 0; i < kRadiusDrawTries && radius > 0.0f; ++i) {
    dtPolyRef r = 0;
    float pt[3];
    if (dtStatusFailed(m.query->findRandomPointAroundCircle(startRef, centreOnMesh, radius, &f, drawForDetour, &r, pt)))
      break;
    const float dx = pt[0] - centre.x, dz = pt[2] - centre.z;
    if (r && dx * dx + dz * dz <= radius * radius) {
      ref = r;
      chosen = toVec(pt);
      break;
    }
  }
  unsigned char area = 0;
  m.mesh->getPolyArea(ref, &area);
  hit.status = NavStatus::Success;
  hit.position = chosen;
  hit.area = area;
  return hit;
}

NavRayHit NavMesh::raycast(Vec3 from, Vec3 to, int areaMask) const {
  NavRayHit out;
  out.position = from;
  if (!ready()) return out;
  Impl& m = *impl_;
  const dtQueryFilter f = m.filter(areaMask);
  float startPt[3];
  const dtPolyRef startRef = m.endPoly(from, f, startPt);
  if (!startRef) return out;
  const float endPt[3] = {to.x, to.y, to.z};
  float t = 0.0f;
  float normal[3];
  int visited = 0;
  const dtStatus st =
      m.query->raycast(startRef, startPt, endPt, &f, &t, normal, m.polys.data(), &visited, kMaxPathPolys);
  if (dtStatusFailed(st)) return out;
  out.status = NavStatus::Success;
  // Detour answers FLT_MAX for a walk that reaches the end point.
  out.blocked = t <= 1.0f;
  const Vec3 start = toVec(startPt);
  out.position = out.blocked ? start + (to - start) * t : to;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Navigation service

Navigation::Navigation(World& world) : world_(world) {}
Navigation::~Navigation() = default;

bool Navigation::checkReady(const char* call) const {
  if (mesh_.ready()) return true;
  if (!std::exchange(warnedNotBuilt_, true))
    logWarning("navigation: %s before a mesh was built; answering failed (call buildFromScene at load)", call);
  return false;
}

NavPath Navigation::findPath(Vec3 from, Vec3 to, int areaMask) const {
  return checkReady("findPath") ? mesh_.findPath(from, to, areaMask) : NavPath{};
}

NavHit Navigation::nearestPoint(Vec3 p, float maxDistance, int areaMask) const {
  if (!checkReady("nearestPoint")) return NavHit{NavStatus::Failed, p, -1};
  return mesh_.nearestPoint(p, maxDistance, areaMask);
}

NavHit Navigation::randomPoint(int areaMask) const {
  return checkReady("randomPoint") ? mesh_.randomPoint(world_.random(), areaMask) : NavHit{};
}

NavRayHit Navigation::raycast(Vec3 from, Vec3 to, int areaMask) const {
  return checkReady("raycast") ? mesh_.raycast(from, to, areaMask) : NavRayHit{NavStatus::Failed, false, from};
}

NavHit Navigation::randomPointAround(Vec3 centre, float radius, int areaMask) const {
  if (!checkReady("randomPointAround")) return NavHit{NavStatus::Failed, centre, -1};
  return mesh_.randomPointAround(world_.random(), centre, radius, areaMask);
}

}  // namespace eng
