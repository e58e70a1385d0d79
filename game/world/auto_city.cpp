/*
 * Builds a town once from a fixed street grid. findParts() checks the parent object and the
 * resources, classify() gives each street cell a piece according to its neighbours, and
 * mapRender() places those pieces and has putHouse() fill the other cells with buildings and
 * houses. The random choices come from one TownDraws in a fixed order, so the same sequence gives
 * the same town, and adding, dropping or moving a draw changes everything placed after it.
 */
#include "game/world/auto_city.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace game {

namespace {

constexpr std::array<const char*, 10> kHouses = {
    "House/cornerterrace1c", "House/cornerterrace1cm", "House/terraced1a",  "House/terraced1am",
    "House/terraced1c",      "House/terraced1cm",      "House/terraced3c",  "House/terraced3cm",
    "House/terraced4a",      "House/terraced4am"};
constexpr std::array<const char*, 11> kHouses3 = {
    "House3/terracedcorner3story1", "House3/modernterrace3story1cm", "House3/modernterrace3story1",
    "House3/modernterrace3story1c", "House3/modernterrace3story1m",  "House3/modernterrace3story2",
    "House3/modernterrace3story2m", "House3/modernterrace3story3",   "House3/modernterrace3story3m",
    "House3/modernterrace3story4b", "House3/modernterrace3story4c"};
constexpr std::array<const char*, 3> kBuildings = {"building/build_1", "building/build_2", "building/build_3"};

// The neighbours (left, right, up, down) that make each piece; a street cell matching none
// stays `none`.
struct Junction {
  // 1 for a street neighbour, 0 for none; all four must match.
  int left, right, up, down;
  AutoCity::st code;
};
// The patterns are all different, so their order does not matter. The five missing ones are the
// cell with no street neighbour and the four dead ends.
constexpr std::array<Junction, 11> kJunctions{{
    {1, 1, 1, 1, AutoCity::st::crossX},
    {0, 0, 1, 1, AutoCity::st::road60V},
    {1, 1, 0, 0, AutoCity::st::road90H},
    {0, 1, 0, 1, AutoCity::st::crossX},  // the four corners of the grid
    {1, 0, 0, 1, AutoCity::st::crossX},
    {0, 1, 1, 0, AutoCity::st::crossX},
    {1, 0, 1, 0, AutoCity::st::crossX},
    {0, 1, 1, 1, AutoCity::st::crossTU},
    {1, 1, 0, 1, AutoCity::st::crossTD},
    {1, 0, 1, 1, AutoCity::st::crossTL},
    {1, 1, 1, 0, AutoCity::st::crossTR},
}};

// The building slots of a cell. Yaw rules: the yaw of kind 1 without a draw, else a draw below
// 3000 gives `drawn` and any other `otherwise`.
struct YawRule {
  float kind1, drawn, otherwise;
};
constexpr YawRule kYawA{180.0f, -90.0f, 0.0f};
constexpr YawRule kYawE{0.0f, -90.0f, 180.0f};
constexpr YawRule kYawF{0.0f, 90.0f, 180.0f};

// r and c are the row (-3 to 3) and column (0 to 7) in putHouse()'s scan of a cell. A threshold of
// 7000 means a 70 percent chance, once needsLastNot1 lets the slot try.
struct BuildingSlot {
  int r, c;
  bool needsLastNot1;  // only while the last building that counts is not of kind 1
  int threshold;       // of a draw 0 ... 9999
  float dx, dz;        // from the cell origin
  YawRule yaw;
  bool updatesLast;
};
// The scan goes row by row, so each slot sees the last building before it. A kind 1 at (3, 0) bars
// a building at (3, 2); a kind 1 at (-2, 0) does so too if (3, 0) gets none.
constexpr std::array<BuildingSlot, 6> kBuildingSlots{{
    {-2, 0, false, 7000, -38.0f, -21.0f, kYawE, true},
    {-2, 2, true, 5000, -17.0f, -21.0f, kYawF, false},
    {3, 0, false, 7000, -38.0f, 31.5f, kYawA, true},
    {3, 2, true, 5000, -17.0f, 31.5f, kYawA, false},
    {3, 4, false, 7000, 14.0f, 31.5f, kYawA, true},
    {3, 6, true, 7000, 40.0f, 31.5f, kYawA, true},
}};

constexpr int kNoBuilding = -1;
constexpr int kDrawTop = 10000;  // draws 0 ... 9999
constexpr float kShift = 2.0f;   // metres a terrace may move along its side's axis

const BuildingSlot* buildingSlotAt(int r, int c) {
  for (const BuildingSlot& s : kBuildingSlots)
    if (s.r == r && s.c == c) return &s;
  return nullptr;
}

// The piece and yaw of a street code; null for none.
struct PieceYaw {
  const AutoCity::Resource* piece;
  float yaw;
};
// One model serves several codes by its yaw, as crossT does for all four T junctions. The pointer
// leads into `a`, so it must not outlive the component.
PieceYaw pieceOf(const AutoCity& a, AutoCity::st code) {
  switch (code) {
    case AutoCity::st::road90V: return {&a.road90, 0.0f};
    case AutoCity::st::road90H: return {&a.road90, 90.0f};
    case AutoCity::st::road60V: return {&a.road60, 0.0f};
    case AutoCity::st::road60H: return {&a.road60, 90.0f};
    case AutoCity::st::road30H: return {&a.road30, 90.0f};
    case AutoCity::st::road30V: return {&a.road30, 0.0f};
    case AutoCity::st::crossTL: return {&a.crossT, 0.0f};
    case AutoCity::st::crossTR: return {&a.crossT, 90.0f};
    case AutoCity::st::crossTU: return {&a.crossT, 180.0f};
    case AutoCity::st::crossTD: return {&a.crossT, -90.0f};
    case AutoCity::st::crossX: return {&a.crossX, 0.0f};
    case AutoCity::st::none: break;
  }
  return {nullptr, 0.0f};
}

// The model index (0 the corner, else the terrace drawn) and the yaw of a house slot; the
// first line that matches decides.
struct HouseModel {
  int index;
  float yaw;
};
HouseModel houseModel(int r, int c, int terrace, bool threeStorey) {
  // The corner tests must come before the plain column tests: slot (3, 0) would otherwise match c
  // == 0 and get a terrace.
  if ((r == -3 || r == 3) && c == 0) return {0, threeStorey ? 0.0f : -90.0f};
  if (r == -3 && c == 7) return {0, 180.0f};
  if (r == 3 && c == 7) return {0, 0.0f};
  if (c == 0) return {terrace, -90.0f};
  if (c == 7) return {terrace, 90.0f};
  switch (r) {
    case -3: return {terrace, 180.0f};
    case 3: return {terrace, 0.0f};
    case -2: return {terrace, 0.0f};
    case 0: return {terrace, 180.0f};
    case 1: return {terrace, 0.0f};
    default: break;
  }
  // Rows -1 and 2: lanes on side 1, so only side 0 comes here; its lanes are columns 2 and 5.
  return {terrace, (c == 1 || c == 4) ? 90.0f : -90.0f};
}

// The component's own generator.
class SeededDraws final : public TownDraws {
 public:
  // A generator of its own keeps the town independent of how often other code draws from the
  // world's generator.
  explicit SeededDraws(uint32_t seed) : random_(seed) {}
  int range(int a, int b) override { return random_.range(a, b); }
  float range(float a, float b) override { return random_.range(a, b); }

 private:
  eng::Random random_;
};

}  // namespace

// 1 is street. The border of zeros lets classify() read all four neighbours of an inner cell
// without range checks, so a changed map must keep it.
const std::array<std::array<int, AutoCity::columns>, AutoCity::rows> AutoCity::streetMap = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 1, 1, 1, 1, 1, 1, 0},
    {0, 1, 0, 1, 0, 1, 0, 1, 0},
    {0, 1, 1, 1, 1, 1, 1, 1, 0},
    {0, 1, 0, 1, 0, 1, 0, 1, 0},
    {0, 1, 1, 1, 1, 1, 1, 1, 0},
    {0, 1, 0, 1, 0, 1, 0, 1, 0},
    {0, 1, 1, 1, 1, 1, 1, 1, 0},
    {0, 1, 0, 1, 0, 1, 0, 1, 0},
    {0, 1, 1, 1, 1, 1, 1, 1, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
}};

// Fills in the default paths first, so that a scene need name only the sets it replaces.
AutoCity::AutoCity() {
  for (size_t i = 0; i < kHouses.size(); ++i) house[i] = kHouses[i];
  for (size_t i = 0; i < kHouses3.size(); ++i) house3[i] = kHouses3[i];
  for (size_t i = 0; i < kBuildings.size(); ++i) building[i] = kBuildings[i];
}

void AutoCity::build() {
  SeededDraws draws(seed);
  build(draws);
}

void AutoCity::build(TownDraws& draws) {
  if (built_) return;
  // Set before the parts are looked up, so a failed attempt is not repeated and its warning
  // appears once.
  built_ = true;
  if (!findParts()) return;
  classify();
  mapRender(draws);
}

// Does nothing if the afterBuild hook of registerComponent() has built the town already.
void AutoCity::onStart() { build(); }

// Only a missing parent stops the town. A resource that does not load has its path cleared, and
// place() skips empty paths; the draws stay the same, so the town gets gaps but no other house
// changes.
bool AutoCity::findParts() {
  eng::World& w = world();
  pa = w.find(parentPath);
  if (!pa) {
    eng::logWarning("AutoCity on '%s': no %s to build the town under; no town", object().path().c_str(), parentPath);
    return false;
  }
  eng::Resources& res = w.resources();
  auto load = [&](Resource& r) {
    if (r.empty() || res.exists(r)) return;
    eng::logWarning("AutoCity on '%s': resource %s does not load; the town goes without it", object().path().c_str(),
                    eng::quoted(r).c_str());
    r.clear();
  };
  for (Resource* r : {&road30, &road60, &road90, &crossT, &crossX}) load(*r);
  for (Resource& r : house) load(r);
  for (Resource& r : house3) load(r);
  for (Resource& r : building) load(r);
  return true;
}

void AutoCity::classify() {
  map = streetMap;
  // Cells that are not street, and street cells without a matching junction, keep `none`, and
  // mapRender() treats both as building ground.
  for (auto& row : map2) row.fill(st::none);
  for (int i = 1; i <= rows - 2; ++i)
    for (int j = 1; j <= columns - 2; ++j) {
      if (map[i][j] != 1) continue;
      const int left = map[i][j - 1], right = map[i][j + 1], up = map[i - 1][j], down = map[i + 1][j];
      for (const Junction& k : kJunctions)
        if (k.left == left && k.right == right && k.up == up && k.down == down) {
          map2[i][j] = k.code;
          break;
        }
    }
}

void AutoCity::mapRender(TownDraws& draws) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      // Columns run towards +x and rows towards -z, so row 0 is the far edge. `y` is the plan
      // coordinate that put() and putHouse() use as world z.
      const int x = topx + cellWidth * j;
      const int y = topy - cellDepth * i;
      const st code = map2[i][j];
      if (code == st::none) {
        putHouse(x, y, draws);
        continue;
      }
      const PieceYaw p = pieceOf(*this, code);
      // pieceOf() gives null only for `none`, which has been dealt with above. Road pieces are
      // pitched by -90 degrees as well as turned; buildings and houses only get a yaw.
      put(x, y, *p.piece, eng::Vec3(-90.0f, p.yaw, 0.0f));
    }
}

void AutoCity::put(int x, int y, const Resource& piece, eng::Vec3 rot) {
  place(piece, eng::Vec3(static_cast<float>(x), 0.0f, static_cast<float>(y)), rot);
}

void AutoCity::putHouse(int x, int y, TownDraws& draws) {
  // Side 0 keeps the lanes of columns 2 and 5 free and moves terraces along z; side 1 keeps
  // rows -1 and 2 free and moves them along x.
  const int side = draws.range(0, 2);
  int last = kNoBuilding;  // the kind of the last building that counts, in this cell
  bool cornerBuilding = false;  // a building stands at (3, 0)
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  for (int r = -3; r <= 3; ++r)
    for (int c = 0; c <= 7; ++c) {
      // Trimmed slots are skipped before any draw, so they use up none of the sequence.
      if (slotTrimmed(x, y, r, c)) continue;
      // Both numbers are drawn for each slot that is left, even one that can hold no building,
      // which keeps the sequence independent of the slot table.
      const int h = draws.range(0, kDrawTop);
      const int m = draws.range(0, kDrawTop);
      // Kind 1 comes up in 10 percent of cases, kind 2 in 63 (0.9 times 0.7) and kind 0 in 27. For
      // example, m = 500 gives 1 whatever h is, while m = 4000 with h = 2000 gives 0.
      const int kind = m < 1000 ? 1 : h >= 3000 ? 2 : 0;
      // Buildings are tried before the lane test, so one may stand in a lane column. A slot that
      // is barred or fails its draw goes on to the house code below.
      if (const BuildingSlot* b = buildingSlotAt(r, c); b && !(b->needsLastNot1 && last == 1)) {
        if (draws.range(0, kDrawTop) < b->threshold) {
          float yaw = b->yaw.kind1;
          if (kind != 1) yaw = draws.range(0, kDrawTop) < 3000 ? b->yaw.drawn : b->yaw.otherwise;
          place(building[static_cast<size_t>(kind)], eng::Vec3(fx + b->dx, 0.0f, fy + b->dz),
                eng::Vec3(0.0f, yaw, 0.0f));
          if (b->updatesLast) last = kind;
          if (r == 3 && c == 0) cornerBuilding = true;
          continue;
        }
      }

      if (side == 0 ? (c == 2 || c == 5) : (r == -1 || r == 2)) continue;
      // The building at (3, 0) takes the place of the house next to it as well.
      if (r == 3 && c == 1 && cornerBuilding) continue;
      const bool threeStorey = draws.range(0, kDrawTop) >= 7000;
      const auto& set = threeStorey ? house3 : house;
      // The upper bound is exclusive: indices 2 to 10 fit the 11 three-storey models and 2 to 9
      // the 10 others. Changing the size of a set means changing these bounds.
      const int terrace = threeStorey ? draws.range(2, 11) : draws.range(2, 10);
      const HouseModel model = houseModel(r, c, terrace, threeStorey);
      // Both shifts are drawn although only one is used, so either side takes the same number of
      // draws per house.
      const float j1 = draws.range(-kShift, kShift);
      const float j2 = draws.range(-kShift, kShift);
      // Columns are 12.5 m apart, from -44 m at c = 0 to 43.5 m at c = 7; rows are 10 m apart,
      // from -30 to 30 m.
      float hx = fx + 12.5f * static_cast<float>(c - 4) + 6.0f;
      float hz = fy + 10.0f * static_cast<float>(r);
      // Corner models have index 0 and stay put; only terraces are shifted.
      if (model.index > 1) {
        if (side == 0)
          hz += j1;
        else
          hx += j2;
      }
      place(set[static_cast<size_t>(model.index)], eng::Vec3(hx, 0.0f, hz), eng::Vec3(0.0f, model.yaw, 0.0f));
    }
}

// Cells on the edge of the grid keep only the slots that face the town: columns 6 and 7 on the
// left edge, 0 and 1 on the right, rows -3 and -2 at the top and row 3 at the bottom. A grid
// corner must pass both tests, so the top left cell keeps 4 slots.
bool AutoCity::slotTrimmed(int x, int y, int r, int c) const {
  return (x == topx && c < 6) || (x == topx + cellWidth * (columns - 1) && c >= 2) || (y == topy && r >= -1) ||
         (y == topy - cellDepth * (rows - 1) && r <= 2);
}

void AutoCity::place(const Resource& r, eng::Vec3 position, eng::Vec3 euler) {
  eng::SceneObject* parent = pa.get();
  // An empty path is a normal case, left by findParts() or by a short list in the scene; the slot
  // then stays bare.
  if (r.empty() || !parent) return;
  world().resources().instantiate(r, position, eng::euler(euler), parent);
}

void AutoCity::registerComponent() {
  eng::registerComponent<AutoCity>("AutoCity", [](AutoCity& a, const eng::FieldReader& f) {
    a.topx = f.integer("topx", a.topx);
    a.topy = f.integer("topy", a.topy);
    for (auto [field, slot] : {std::pair{"road30", &a.road30}, std::pair{"road60", &a.road60},
                               std::pair{"road90", &a.road90}, std::pair{"crossT", &a.crossT},
                               std::pair{"crossX", &a.crossX}})
      *slot = f.string(field, *slot);
    // A list in the scene replaces the whole set and does not merge with the defaults. With 4
    // paths for "house", slots 4 to 9 are empty and a terrace drawn from them places nothing. A
    // list longer than the set is reported as a failure.
    auto slots = [&](const char* field, auto& into) {
      if (!f.has(field)) return;
      const std::vector<std::string> paths = f.strings(field);
      if (paths.size() > into.size()) f.fail(field, "holds more than " + std::to_string(into.size()) + " paths");
      into.fill({});
      for (size_t i = 0; i < paths.size(); ++i) into[i] = paths[i];
    };
    slots("house", a.house);
    slots("house3", a.house3);
    slots("building", a.building);
    // Built as soon as the whole scene stands, so the navigation mesh built after the load sees
    // the houses.
    f.afterBuild([&a] { a.build(); });
  });
}

}  // namespace game
