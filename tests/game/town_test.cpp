// The town generator: the street pieces, the filling of each cell slot by slot with a scripted
// generator, the invariants of real towns, and what the town costs the physics and the
// navigation mesh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "game/core/game.h"
#include "game/core/snapshot.h"
#include "game/world/auto_city.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// One draw as the generator asked for it.
struct Draw {
  // Keeps the two range overloads apart in a record: ints() stores false and reals() true, so an
  // integer draw never equals a float draw with the same bounds.
  bool real;
  float a, b;
  bool operator==(const Draw&) const = default;
};
// The integer bounds used here go up to 10000, which a float holds exactly, so comparing recorded
// draws with == is reliable.
Draw ints(int a, int b) { return {false, static_cast<float>(a), static_cast<float>(b)}; }
Draw reals(float a, float b) { return {true, a, b}; }

// Answers from `script` in order, then the same answer for every draw of the same kind; keeps
// every draw's bounds.
struct ScriptedDraws final : TownDraws {
  // One queue serves both overloads, so integers and shifts stand in it in the order the generator
  // asks; an integer draw casts its entry from float.
  std::deque<float> script;
  int side = 0;       // draws 0 ... 1
  int draw = 0;       // draws 0 ... 9999
  int terrace = 2;    // two-storey terraces, 2 ... 9
  int terrace3 = 2;   // three-storey terraces, 2 ... 10
  float shift = 0.0f; // -2 ... 2
  std::vector<Draw> drawn;

  int range(int a, int b) override {
    drawn.push_back(ints(a, b));
    // The fallback is chosen by the upper bound alone: 2 gives side, 10000 draw, 10 terrace, and
    // anything else terrace3. A generator that asks with a new bound therefore gets terrace3, and
    // the range check below is what can expose it.
    int v = b == 2 ? side : b == 10000 ? draw : b == 10 ? terrace : terrace3;
    if (!script.empty()) {
      v = static_cast<int>(script.front());
      script.pop_front();
    }
    // Integer draws exclude the upper bound, while float draws below include it. The check is an
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(a <= v && v < b) << v << " outside " << a << " ... " << b - 1;
    return v;
  }
  float range(float a, float b) override {
    drawn.push_back(reals(a, b));
    float v = shift;
    if (!script.empty()) {
      v = script.front();
      script.pop_front();
    }
    EXPECT_TRUE(a <= v && v <= b) << v;
    return v;
  }
};

// The town's own kind of generator, seeded as a test chooses; the first draw of each cell is
// its side.
struct SeededDraws final : TownDraws {
  explicit SeededDraws(uint32_t seed) : random(seed) {}
  eng::Random random;
  // Holds integer draws only, since the float overload passes its result straight on. A test
  // clears it before a cell and then reads the cell's side from the front.
  std::vector<int> intsDrawn;
  int range(int a, int b) override {
    intsDrawn.push_back(random.range(a, b));
    return intsDrawn.back();
  }
  float range(float a, float b) override { return random.range(a, b); }
};

// Holds values and no pointers into the world, so a list of these can still be compared after the
// world it was read from is gone, as the test of two game seeds does.
struct Placed {
  std::string name;  // without "(Clone)"
  eng::Vec3 at;
  eng::Quat rotation;
  bool stoodUp;      // a road piece, pitched -90
};

std::string withoutClone(const std::string& name) {
  const std::string clone = "(Clone)";
  EXPECT_TRUE(name.ends_with(clone)) << name;
  // A name without the suffix fails the test but is returned whole, so the caller still has
  // something to compare and report.
  return name.ends_with(clone) ? name.substr(0, name.size() - clone.size()) : name;
}

// Every copy made under `road` since child `first`, in the order made.
std::vector<Placed> placedUnder(const eng::SceneObject& road, size_t first = 0) {
  std::vector<Placed> out;
  const auto& children = road.children();
  for (size_t k = first; k < children.size(); ++k) {
    const eng::SceneObject* o = children[k];
    const eng::Quat q = o->rotation();
    // A yaw alone leaves the forward vector level, with y at 0, while a pitch of -90 turns it
    // upright, with |y| at 1. The limit of 0.5 separates road pieces from houses without looking
    // at names, and abs makes the sense of the pitch irrelevant.
    out.push_back({withoutClone(o->name()), o->position(), q, std::abs((q * eng::kForward).y) > 0.5f});
  }
  return out;
}

// The world with "/AutoCity/Road" and the component on it, with the real resources.
struct Town : ::testing::Test {
  // Runs once, ahead of the first fixture object, so the component types are registered before a
  // world is built or a scene loaded.
  static void SetUpTestSuite() { registerComponents(); }
  static eng::WorldDef def(uint32_t seed = 0) {
    eng::WorldDef d;
    d.seed = seed;
    d.assetRoot = fs::path(SCHOOL_ASSET_DIR);
    return d;
  }

  // Declared before the world on purpose: members are constructed in this order and destroyed in
  // reverse, so the capture is in place for the world's whole life.
  eng::LogCapture log;
  eng::World world{def()};
  eng::SceneObject* road = nullptr;
  AutoCity* city = nullptr;

  Town() {
    // The inner call makes the parent first, which gives the path "/AutoCity/Road" that build()
    // needs; under another path it makes nothing, as the test of missing parts shows.
    road = &world.createObject("Road", &world.createObject("AutoCity"));
    city = &road->addComponent<AutoCity>();
  }

  std::vector<Placed> placed(size_t first = 0) const { return placedUnder(*road, first); }
  // One cell filled from `draws`.
  std::vector<Placed> fillCell(int i, int j, TownDraws& draws) {
    // The child count is noted before the cell is filled, so the result holds just this cell's
    // copies even though earlier cells stay under the same road. The tests call findParts() once
    // before their first cell.
    const size_t first = road->children().size();
    // Columns run towards +x and rows towards -z. With the town at (-230, 250), cell (2, 2) has
    // its origin at x = -230 + 120 = -110 and z = 250 - 90 = 160.
    city->putHouse(city->topx + AutoCity::cellWidth * j, city->topy - AutoCity::cellDepth * i, draws);
    return placed(first);
  }
};

// `got` is `name` at `at` with the Euler angles (pitch, yaw, 0).
void expectPlaced(const Placed& got, const std::string& name, eng::Vec3 at, float yaw, float pitch = 0.0f) {
  EXPECT_EQ(got.name, name);
  EXPECT_NEAR(got.at.x, at.x, 1e-3f) << name;
  EXPECT_NEAR(got.at.y, at.y, 1e-3f) << name;
  EXPECT_NEAR(got.at.z, at.z, 1e-3f) << name;
  // Rotations are compared by the angle between them, not component by component, against a
  // quaternion rebuilt from the expected pitch and yaw.
  EXPECT_LT(eng::angle(got.rotation, eng::euler(pitch, yaw, 0.0f)), 0.01f) << name << " not at yaw " << yaw;
}

// ---- the streets -------------------------------------------------------------------------------

TEST_F(Town, StreetsAreClassifiedAndEachStreetCellGetsItsPieceStoodUpAtTheCellOrigin) {
  // X crossing, H the 90 m road along x, V the 60 m road along z, T-junctions U, D, L, R.
  const char* const grid[AutoCity::rows] = {
      "---------", "-XHDHDHX-", "-V-V-V-V-", "-UHXHXHL-", "-V-V-V-V-", "-UHXHXHL-",
      "-V-V-V-V-", "-UHXHXHL-", "-V-V-V-V-", "-XHRHRHX-", "---------"};
  // Links a letter of the grid to the class the cell must get and to the model and yaw placed
  // there. The four T-junctions share one model and differ in yaw alone; a null name means that no
  // street piece is expected.
  struct Piece {
    char code;
    AutoCity::st st;
    const char* name;
    float yaw;
  };
  const Piece pieces[] = {{'X', AutoCity::st::crossX, "CrossX", 0.0f},         {'H', AutoCity::st::road90H, "Street1Lane90m", 90.0f},
                          {'V', AutoCity::st::road60V, "Street1Lane60m", 0.0f}, {'U', AutoCity::st::crossTU, "CrossT", 180.0f},
                          {'D', AutoCity::st::crossTD, "CrossT", -90.0f},       {'L', AutoCity::st::crossTL, "CrossT", 0.0f},
                          {'R', AutoCity::st::crossTR, "CrossT", 90.0f},        {'-', AutoCity::st::none, nullptr, 0.0f}};
  city->build();
  ASSERT_TRUE(city->built());

  std::vector<Placed> roads;
  for (const Placed& p : placed())
    if (p.stoodUp) roads.push_back(p);
  // The grid holds 10 X, 10 T-junctions, 16 V and 15 H, together 51. Houses made by the same
  // build() are already filtered out by their upright pose.
  ASSERT_EQ(roads.size(), 51u);
  // Walks the road list in step with the grid, row by row, so the test also fixes the order in
  // which the pieces are made.
  size_t next = 0;
  std::map<std::string, int> byName;
  for (int i = 0; i < AutoCity::rows; ++i) {
    // Runs on to `rows`, past the last column of the grid; the line below reads those cells as
    // '-', so map2 must hold none there too.
    for (int j = 0; j < AutoCity::rows; ++j) {
      SCOPED_TRACE(::testing::Message() << "cell " << i << ", " << j);
      const char code = j < AutoCity::columns ? grid[i][j] : '-';
      const Piece* piece = nullptr;
      for (const Piece& p : pieces)
        if (p.code == code) piece = &p;
      ASSERT_NE(piece, nullptr);
      EXPECT_EQ(city->map2[static_cast<size_t>(i)][static_cast<size_t>(j)], piece->st);
      if (!piece->name || next >= roads.size()) continue;
      // For the first crossing, cell (1, 1), this expects x = -230 + 60 = -170 and z = 250 - 45 =
      // 205, pitched -90.
      expectPlaced(roads[next], piece->name, eng::Vec3(-230.0f + 60.0f * j, 0.0f, 250.0f - 45.0f * i), piece->yaw,
                   -90.0f);
      ++byName[roads[next].name];
      ++next;
    }
  }
  EXPECT_EQ(byName, (std::map<std::string, int>{{"CrossT", 10}, {"CrossX", 10}, {"Street1Lane60m", 16}, {"Street1Lane90m", 15}}));
}

// ---- one cell, slot by slot --------------------------------------------------------------------

// Where each building slot puts its building, from the cell origin.
struct BuildingAt {
  int r, c;
  float dx, dz;
};
// Buildings do not stand at the centre of their slot, hence a table. A house in slot (-2, 0) would
// be at (-44, -20) from the cell origin, but a building there is at (-38, -21).
constexpr BuildingAt kBuildingAt[] = {{-2, 0, -38.0f, -21.0f}, {-2, 2, -17.0f, -21.0f}, {3, 0, -38.0f, 31.5f},
                                      {3, 2, -17.0f, 31.5f},   {3, 4, 14.0f, 31.5f},    {3, 6, 40.0f, 31.5f}};

// A cell filled by every draw answering the same per kind. Each row of `slots` holds the eight
// slots of one slot row, from row -3: "." empty, "B<yaw>" the building, "C<yaw>" the corner
// house, "T<yaw>" the terrace.
struct GridCase {
  const char* what;
  int i, j;
  // Handed to ScriptedDraws as its fallbacks; the script stays empty, so one number answers all
  // draws of its kind in the cell.
  int side, draw, terrace, terrace3;
  float shift;
  const char* building;
  const char* corner;
  const char* terraceName;
  // Indexed by slot row + 3, so entry 0 is row -3 and entry 6 is row 3.
  const char* slots[7];
};

TEST_F(Town, ACellIsFilledSlotBySlotByTheDrawsItGets) {
  const GridCase cases[] = {
      {"inner cell on side 0, every draw at its lowest: kind-1 buildings, lanes in columns 2 and 5",
       2, 2, 0, 0, 2, 2, -2.0f, "building/build_2", "House/cornerterrace1c", "House/terraced1a",
       {"C-90 T180 . T180 T180 . T180 C180", "B0 T0 . T0 T0 . T0 T90", "T-90 T90 . T-90 T90 . T-90 T90",
        "T-90 T180 . T180 T180 . T180 T90", "T-90 T0 . T0 T0 . T0 T90", "T-90 T90 . T-90 T90 . T-90 T90",
        "B180 . . T0 B180 . T0 C0"}},
      {"inner cell on side 1, every chance lost: three storeys, lanes in rows -1 and 2",
       4, 4, 1, 9999, 2, 10, 1.25f, "", "House3/terracedcorner3story1", "House3/modernterrace3story4c",
       {"C0 T180 T180 T180 T180 T180 T180 C180", "T-90 T0 T0 T0 T0 T0 T0 T90", ". . . . . . . .",
        "T-90 T180 T180 T180 T180 T180 T180 T90", "T-90 T0 T0 T0 T0 T0 T0 T90", ". . . . . . . .",
        "C0 T0 T0 T0 T0 T0 T0 C0"}},
      {"top ring on side 0, kind 2: a building in the lane of column 2",
       0, 3, 0, 4999, 9, 2, 2.0f, "building/build_3", "House/cornerterrace1c", "House/terraced4am",
       {"C-90 T180 . T180 T180 . T180 C180", "B180 T0 B180 T0 T0 . T0 T90", ". . . . . . . .", ". . . . . . . .",
        ". . . . . . . .", ". . . . . . . .", ". . . . . . . ."}},
      {"bottom ring on side 1, kind 0 with the yaw draw below 3000",
       10, 4, 1, 2999, 3, 2, 1.0f, "building/build_1", "House/cornerterrace1c", "House/terraced1am",
       {". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
        ". . . . . . . .", "B-90 . B-90 T0 B-90 T0 B-90 C0"}},
      {"left ring on side 0, every chance lost", 5, 0, 0, 9999, 2, 7, -1.5f, "", "House3/terracedcorner3story1",
       "House3/modernterrace3story3",
       {". . . . . . T180 C180", ". . . . . . T0 T90", ". . . . . . T-90 T90", ". . . . . . T180 T90",
        ". . . . . . T0 T90", ". . . . . . T-90 T90", ". . . . . . T0 C0"}},
      {"right ring on side 1, kind 1: the building at (3, 0) empties (3, 1)",
       3, 8, 1, 0, 5, 2, 0.75f, "building/build_2", "House/cornerterrace1c", "House/terraced1cm",
       {"C-90 T180 . . . . . .", "B0 T0 . . . . . .", ". . . . . . . .", "T-90 T180 . . . . . .",
        "T-90 T0 . . . . . .", ". . . . . . . .", "B180 . . . . . . ."}},
  };
  city->findParts();
  for (const GridCase& g : cases) {
    SCOPED_TRACE(g.what);
    ScriptedDraws draws;
    draws.side = g.side;
    draws.draw = g.draw;
    draws.terrace = g.terrace;
    draws.terrace3 = g.terrace3;
    draws.shift = g.shift;
    const std::vector<Placed> got = fillCell(g.i, g.j, draws);
    // The origin is worked out here from plain numbers instead of being read from the city, so a
    // changed town position or cell size shows up as a failure.
    const float x = -230.0f + 60.0f * static_cast<float>(g.j), y = 250.0f - 45.0f * static_cast<float>(g.i);
    size_t next = 0;
    for (int r = -3; r <= 3; ++r) {
      std::istringstream row(g.slots[r + 3]);
      for (int c = 0; c < 8; ++c) {
        std::string token;
        row >> token;
        SCOPED_TRACE(::testing::Message() << "slot " << r << ", " << c << " " << token);
        // A row with fewer than eight tokens leaves the token empty; stopping here points at the
        // table rather than at the generator.
        ASSERT_FALSE(token.empty());
        // An empty slot does not advance `next`. A copy placed there by mistake is compared with
        // the following slot or is left over for the count at the end.
        if (token == ".") continue;
        ASSERT_LT(next, got.size());
        const float yaw = std::stof(token.substr(1));
        // Slot columns are 12.5 apart and rows 10. In the first case, with origin (-110, 160),
        // slot (-3, 1) is centred at x = -110 - 37.5 + 6 = -141.5 and z = 130.
        const float hx = x + 12.5f * static_cast<float>(c - 4) + 6.0f, hz = y + 10.0f * static_cast<float>(r);
        // Copies carry the last part of the model path, so "building/build_2" becomes "build_2".
        // Without a slash, rfind gives npos, adding 1 wraps to 0, and the whole name is kept.
        const auto lastOf = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
        if (token[0] == 'B') {
          const BuildingAt* b = nullptr;
          for (const BuildingAt& s : kBuildingAt)
            if (s.r == r && s.c == c) b = &s;
          ASSERT_NE(b, nullptr);
          expectPlaced(got[next], lastOf(g.building), eng::Vec3(x + b->dx, 0.0f, y + b->dz), yaw);
        } else if (token[0] == 'C') {
          expectPlaced(got[next], lastOf(g.corner), eng::Vec3(hx, 0.0f, hz), yaw);
        } else {
          // The side decides the axis of a terrace's shift: z on side 0, x on side 1. In the first
          // case the shift of -2 moves the terrace of slot (-3, 1) from z = 130 to 128.
          const eng::Vec3 at = g.side == 0 ? eng::Vec3(hx, 0.0f, hz + g.shift) : eng::Vec3(hx + g.shift, 0.0f, hz);
          expectPlaced(got[next], lastOf(g.terraceName), at, yaw);
        }
        ++next;
      }
    }
    EXPECT_EQ(got.size(), next) << "more placements than slots expected";
  }
}

// The four corners of the ring, each with its exact draws: a trimmed slot draws nothing.
TEST_F(Town, RingCornersDrawOnlyForTheirSlotsTowardsTheTownInTheirOrder) {
  struct Expected {
    const char* name;
    eng::Vec3 at;
    float yaw;
  };
  struct Case {
    const char* what;
    int i, j;
    // Floats for both kinds of draw. When the script runs out, the fallbacks of ScriptedDraws
    // answer, which is how the top left case scripts two of its four slots and still expects draws
    // for all.
    std::vector<float> script;
    std::vector<Draw> draws;       // the bounds, in order; empty: not checked
    std::vector<Expected> placed;  // in the order made
  };
  const Draw side = ints(0, 2), n = ints(0, 10000), shift = reals(-2.0f, 2.0f);
  // Both shifts are drawn for every house here, but a terrace uses one: the first on side 0 (0.5
  // moves z from 220 to 220.5), the second on side 1 (-1 moves x from 218.5 to 217.5). Corner
  // houses also draw a model and two shifts and apply neither, so dropping those draws would move
  // all later ones. The yaw draws 2999 and 3000 lie on either side of the limit and give -90 and
  // 180.
  const Case cases[] = {
      {"bottom right (3, 0) and (3, 1): a kind-1 building makes no yaw draw and empties (3, 1)",
       10, 8, {}, {side, n, n, n, n, n},
       {{"build_2", {212.0f, 0.0f, -168.5f}, 180.0f}}},
      {"bottom left (3, 6) and (3, 7): h, m, the chance, the yaw; then D, the model, j1, j2",
       10, 0, {1, 5000, 5000, 6999, 2999, 0, 0, 7000, 5, 1.5f, -1.5f},
       {side, n, n, n, n, n, n, n, ints(2, 11), shift, shift},
       {{"build_3", {-190.0f, 0.0f, -168.5f}, -90.0f}, {"terracedcorner3story1", {-186.5f, 0.0f, -170.0f}, 0.0f}}},
      {"top left (-3, 6), (-3, 7), (-2, 6), (-2, 7) on side 0: terraces move along z, corners stay",
       0, 0, {0, 0, 0, 0, 9, 0.5f, 1.0f, 0, 0, 0, 2, 0, 0},
       {side, n, n, n, ints(2, 10), shift, shift, n, n, n, ints(2, 10), shift, shift, n, n, n, ints(2, 10), shift,
        shift, n, n, n, ints(2, 10), shift, shift},
       {{"terraced4am", {-199.0f, 0.0f, 220.5f}, 180.0f}, {"cornerterrace1c", {-186.5f, 0.0f, 220.0f}, 180.0f},
        {"terraced1a", {-199.0f, 0.0f, 230.0f}, 0.0f}, {"terraced1a", {-186.5f, 0.0f, 230.0f}, 90.0f}}},
      {"top right (-3, 0), (-3, 1), (-2, 0), (-2, 1) on side 1: terraces move along x; a kind-0 building",
       0, 8, {1, 0, 9999, 0, 3, 0, 0, 0, 9999, 9999, 4, 0.5f, -1.0f, 1000, 5000, 6999, 3000},
       {},
       {{"cornerterrace1c", {206.0f, 0.0f, 220.0f}, -90.0f},
        {"modernterrace3story1m", {217.5f, 0.0f, 220.0f}, 180.0f},
        {"build_1", {212.0f, 0.0f, 229.0f}, 180.0f},
        {"terraced1a", {218.5f, 0.0f, 230.0f}, 0.0f}}},
  };
  city->findParts();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScriptedDraws draws;
    draws.script.assign(k.script.begin(), k.script.end());
    const std::vector<Placed> got = fillCell(k.i, k.j, draws);
    // Leftover entries mean that the generator drew less often than the case expects, even if the
    // placements happen to match.
    EXPECT_TRUE(draws.script.empty()) << draws.script.size() << " scripted draws left unused";
    if (!k.draws.empty()) {
      EXPECT_EQ(draws.drawn, k.draws);
    }
    // Stops on a different count, because the loop below indexes both lists with the same number.
    ASSERT_EQ(got.size(), k.placed.size());
    for (size_t p = 0; p < got.size(); ++p) expectPlaced(got[p], k.placed[p].name, k.placed[p].at, k.placed[p].yaw);
  }
}

TEST_F(Town, TheRingCellsKeepOnlyTheirSlotsTowardsTheTownWhereverTheTownStands) {
  struct Kind {
    const char* what;
    int i, j;
    int visits;
  };
  // An inner cell keeps all 7 x 8 = 56 slots. Left and right rings keep two columns (14), the top
  // ring two rows (16), the bottom ring one row (8), and a corner cell the overlap of its two
  // rings: 2 x 2 = 4 at the top, 1 x 2 = 2 at the bottom.
  const Kind kinds[] = {{"inner", 4, 2, 56},      {"left ring", 5, 0, 14},  {"right ring", 3, 8, 14},
                        {"top ring", 0, 4, 16},   {"bottom ring", 10, 1, 8}, {"top left", 0, 0, 4},
                        {"top right", 0, 8, 4},   {"bottom left", 10, 0, 2}, {"bottom right", 10, 8, 2}};
  auto visits = [&](int x, int y) {
    int n = 0;
    for (int r = -3; r <= 3; ++r)
      for (int c = 0; c < 8; ++c) n += city->slotTrimmed(x, y, r, c) ? 0 : 1;
    return n;
  };
  // The second position catches trims tied to fixed world coordinates instead of to topx and topy.
  for (const auto& [topx, topy] : {std::pair{-230, 250}, std::pair{40, -75}}) {
    SCOPED_TRACE(::testing::Message() << "town at " << topx << ", " << topy);
    city->topx = topx;
    city->topy = topy;
    for (const Kind& k : kinds)
      EXPECT_EQ(visits(topx + 60 * k.j, topy - 45 * k.i), k.visits) << k.what;
    int all = 0;
    city->classify();
    for (int i = 0; i < AutoCity::rows; ++i)
      for (int j = 0; j < AutoCity::columns; ++j)
        if (city->map2[static_cast<size_t>(i)][static_cast<size_t>(j)] == AutoCity::st::none)
          all += visits(topx + 60 * j, topy - 45 * i);
    // The sum covers the 48 cells without a street: 12 inner cells give 672, the left and right
    // rings 252, the top ring 112, the bottom ring 56 and the four corners 12. This is the upper
    // limit for houses and buildings that later tests use.
    EXPECT_EQ(all, 1104);
  }
  // The trims follow the town: a cell of the old left ring is an inner cell of the moved one.
  EXPECT_EQ(visits(-230, 25), 56);
}

// ---- whole towns ---------------------------------------------------------------------------------

// Bare stand-ins for every model, so that fifty towns cost little; names as the real ones.
void addBareModels(eng::World& world, const AutoCity& city) {
  // Registers a model that has nothing but a name, taken from the last part of its path, so the
  // copies can still be recognised by name. Empty entries of the model lists are skipped.
  auto add = [&](const std::string& path) {
    if (!path.empty()) world.resources().add(path, R"({"name": ")" + path.substr(path.rfind('/') + 1) + R"("})");
  };
  for (const std::string* p : {&city.road30, &city.road60, &city.road90, &city.crossT, &city.crossX}) add(*p);
  for (const std::string& p : city.house) add(p);
  for (const std::string& p : city.house3) add(p);
  for (const std::string& p : city.building) add(p);
}

TEST_F(Town, FiftyTownsKeepSlotOneUnusedCornersInCornersLanesFreeAndBuildingsInPlace) {
  addBareModels(world, *city);
  city->findParts();
  city->classify();
  // Finds which entry of a model list a copy came from, or -1. The index matters because entry 0
  // is the corner house and entry 1 must not be used.
  auto indexIn = [](const std::array<std::string, AutoCity::houseSlots>& set, const std::string& name) {
    for (size_t k = 0; k < set.size(); ++k)
      if (!set[k].empty() && set[k].substr(set[k].rfind('/') + 1) == name) return static_cast<int>(k);
    return -1;
  };
  for (uint32_t seed = 0; seed < 50; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    // One generator runs through all cells of a town, as the draws of one cell set where the next
    // begins. The copies of earlier towns stay under the road; fillCell returns the new ones
    // alone.
    SeededDraws draws(seed);
    size_t total = 0;
    for (int i = 0; i < AutoCity::rows; ++i)
      for (int j = 0; j < AutoCity::columns; ++j) {
        if (city->map2[static_cast<size_t>(i)][static_cast<size_t>(j)] != AutoCity::st::none) continue;
        const int x = city->topx + 60 * j, y = city->topy - 45 * i;
        // Must be cleared before the cell is filled, or front() below would give the side of an
        // earlier cell.
        draws.intsDrawn.clear();
        const std::vector<Placed> got = fillCell(i, j, draws);
        total += got.size();
        const int side = draws.intsDrawn.front();
        std::set<std::pair<int, int>> used, buildings;
        for (const Placed& p : got) {
          SCOPED_TRACE(::testing::Message() << p.name << " in cell " << i << ", " << j);
          EXPECT_EQ(p.at.y, 0.0f);
          int r = 0, c = 0;
          if (p.name.starts_with("build_")) {
            const BuildingAt* b = nullptr;
            for (const BuildingAt& s : kBuildingAt)
              if (std::abs(p.at.x - (static_cast<float>(x) + s.dx)) < 1e-3f &&
                  std::abs(p.at.z - (static_cast<float>(y) + s.dz)) < 1e-3f)
                b = &s;
            ASSERT_NE(b, nullptr) << "a building off its table position";
            r = b->r;
            c = b->c;
            buildings.insert({r, c});
          } else {
            const int two = indexIn(city->house, p.name), three = indexIn(city->house3, p.name);
            const int index = two >= 0 ? two : three;
            ASSERT_GE(index, 0);
            EXPECT_NE(index, 1);
            // Reverses the slot formula: an offset of -31.5 gives (-31.5 - 6) / 12.5 + 4 = 1. A
            // shift of at most 2 is 0.16 of a column or 0.2 of a row, so rounding still finds the
            // right slot.
            const float fc = (p.at.x - static_cast<float>(x) - 6.0f) / 12.5f + 4.0f;
            const float fr = (p.at.z - static_cast<float>(y)) / 10.0f;
            c = static_cast<int>(std::lround(fc));
            r = static_cast<int>(std::lround(fr));
            // What remains after the slot centre is taken away is the shift itself, which is then
            // checked along and across the terrace.
            const float dx = p.at.x - (static_cast<float>(x) + 12.5f * static_cast<float>(c - 4) + 6.0f);
            const float dz = p.at.z - (static_cast<float>(y) + 10.0f * static_cast<float>(r));
            const bool cornerSlot = (r == -3 || r == 3) && (c == 0 || c == 7);
            EXPECT_EQ(index == 0, cornerSlot) << "slot " << r << ", " << c;
            // Applies to houses alone; a building may stand in a lane, as at (-2, 2) on side 0.
            EXPECT_FALSE(side == 0 ? (c == 2 || c == 5) : (r == -1 || r == 2)) << "a house in a lane";
            const float along = side == 0 ? dz : dx, across = side == 0 ? dx : dz;
            EXPECT_NEAR(across, 0.0f, 1e-3f);
            // Terraces may move by up to 2 along their axis, corner houses not at all; the extra
            // 0.001 allows for float rounding.
            EXPECT_LE(std::abs(along), index == 0 ? 1e-3f : 2.0f + 1e-3f);
          }
          EXPECT_TRUE(r >= -3 && r <= 3 && c >= 0 && c <= 7);
          EXPECT_FALSE(city->slotTrimmed(x, y, r, c)) << "slot " << r << ", " << c << " is trimmed";
          // insert() reports false when the slot is already in the set, so two copies in one slot
          // fail here, whether houses or buildings.
          EXPECT_TRUE(used.insert({r, c}).second) << "slot " << r << ", " << c << " filled twice";
        }
        EXPECT_FALSE(buildings.contains({3, 0}) && used.contains({3, 1})) << "a house beside the building at (3, 0)";
      }
    EXPECT_LE(total, 1104u);
  }
}

TEST_F(Town, EveryStartBuildsTheSameTownWhateverTheGameSeedAndLeavesTheGameDrawsAlone) {
  std::vector<std::vector<Placed>> towns;
  for (uint32_t seed : {0u, 1u}) {
    SCOPED_TRACE(seed);
    eng::World w(def(seed));
    eng::SceneObject& r = w.createObject("Road", &w.createObject("AutoCity"));
    AutoCity& a = r.addComponent<AutoCity>();
    addBareModels(w, a);
    w.step();  // a town added after the load is built when it starts
    EXPECT_TRUE(a.built());
    // A fresh generator with the same seed must give the same next number as the world's own. If
    // building the town had taken a draw from the world, the two would be out of step.
    eng::Random untouched(seed);
    EXPECT_EQ(w.random().nextU32(), untouched.nextU32());
    towns.push_back(placedUnder(r));
    EXPECT_GT(towns.back().size(), 51u);
    EXPECT_LE(towns.back().size(), 1104u + 51u);
  }
  ASSERT_EQ(towns[0].size(), towns[1].size());
  for (size_t k = 0; k < towns[0].size(); ++k) {
    EXPECT_EQ(towns[0][k].name, towns[1][k].name) << k;
    // Exact equality, without a tolerance: the same draws through the same arithmetic must give
    // identical floats.
    EXPECT_EQ(towns[0][k].at, towns[1][k].at) << k;
    EXPECT_EQ(towns[0][k].rotation, towns[1][k].rotation) << k;
  }
}

TEST_F(Town, MissingPartsLeaveTheTownInertOrWithoutThatModel) {
  // No "/AutoCity/Road": nothing is made, one line says why.
  {
    eng::World w(def());
    eng::SceneObject& elsewhere = w.createObject("Street");
    AutoCity& a = elsewhere.addComponent<AutoCity>();
    // Starts after the objects are made, so the count covers the lines of build() alone.
    eng::LogCapture lines;
    a.build();
    EXPECT_EQ(elsewhere.childCount(), 0);
    EXPECT_EQ(lines.lines().size(), 1u);
    EXPECT_TRUE(lines.contains("/AutoCity/Road"));
  }
  // A piece that does not load: one line, and the rest of the town stands with the same draws.
  addBareModels(world, *city);
  // Changed after the bare models are added, so no model exists under this path.
  city->crossT = "Road/NoSuchCrossing";
  eng::LogCapture lines;
  city->build();
  // Ten T-junctions ask for this model, yet one line is expected, not ten.
  EXPECT_EQ(lines.lines().size(), 1u);
  EXPECT_TRUE(lines.contains("Road/NoSuchCrossing"));
  int roads = 0;
  for (const Placed& p : placed()) roads += p.stoodUp ? 1 : 0;
  // The 51 pieces less the 10 T-junctions.
  EXPECT_EQ(roads, 41);
  // Beyond the 41 road pieces there must be more than one copy for each of the 48 cells without a
  // street, on average.
  EXPECT_GT(road->childCount(), 41 + 48);
}

// ---- the town in the school --------------------------------------------------------------------

struct TownInSchool : ::testing::Test {
  static void SetUpTestSuite() { registerComponents(); }
  eng::LogCapture quiet;
  eng::World world{Town::def()};
  TownInSchool() { eng::loadScene(world, fs::path(SCHOOL_ASSET_DIR) / "scenes" / "school.json"); }
};

TEST_F(TownInSchool, TheTownStandsOnceTheSceneIsLoadedAndItsStaticsCostNoPhysicsStep) {
  eng::SceneObject* road = world.find("/AutoCity/Road");
  ASSERT_NE(road, nullptr);
  ASSERT_GT(road->childCount(), 51 + 500);
  EXPECT_LE(road->childCount(), 1104 + 51);
  eng::Physics& physics = world.service<eng::Physics>();
  auto workOfSteps = [&] {
    // Five steps pass uncounted so that leftovers from loading or from switching the town off do
    // not enter the figures. The counters keep running, so the work of the next ten steps is a
    // difference, and `before` is a copy that holds still meanwhile.
    for (int k = 0; k < 5; ++k) physics.step(0.03f);
    const eng::PhysicsWork before = physics.work();
    for (int k = 0; k < 10; ++k) physics.step(0.03f);
    const eng::PhysicsWork& after = physics.work();
    return std::vector<uint64_t>{after.pairs - before.pairs, after.narrowPhases - before.narrowPhases,
                                 after.aabbUpdates - before.aabbUpdates, after.activeObjects - before.activeObjects,
                                 after.syncVisits - before.syncVisits};
  };
  // The snapshot names the town by its parent and shows every copy's world rotation.
  const nlohmann::ordered_json snap = worldSnapshot(world);
  const nlohmann::ordered_json& town = snap.at("world").at("/AutoCity/Road");
  EXPECT_EQ(town.at("kind"), "AutoCity");
  EXPECT_EQ(town.at("roads"), 51);
  EXPECT_EQ(town.at("houses").get<int>() + town.at("buildings").get<int>(), road->childCount() - 51);
  EXPECT_GT(town.at("buildings").get<int>(), 0);
  // Several copies share this path, and the loop stops at the first. In the order of making that
  // is the D junction in cell (1, 3), hence the yaw of -90; other T-junctions have other yaws.
  for (const nlohmann::ordered_json& o : snap.at("objects"))
    if (o.at("path") == "/AutoCity/Road/CrossT(Clone)") {
      const auto e = o.at("rotation").get<std::vector<float>>();
      EXPECT_LT(eng::angle(eng::euler(e[0], e[1], e[2]), eng::euler(-90.0f, -90.0f, 0.0f)), 0.01f);
      break;
    }

  // Measured before the town is switched off. Equal figures afterwards mean that more than 500
  // standing copies add nothing to a step in any of the five counters.
  const std::vector<uint64_t> withTown = workOfSteps();
  road->setActive(false);
  physics.step(0.03f);  // the town's colliders leave
  EXPECT_EQ(withTown, workOfSteps()) << "pairs, narrow phases, bounds, active objects, sync visits";
}

TEST_F(TownInSchool, TheMeshGoesRoundTheHousesAndItsCacheServesEverySeed) {
  // The process id keeps test runs that go on side by side out of each other's cache; clearing the
  // directory first makes the first build start without one.
  const fs::path cache = fs::temp_directory_path() / ("town_nav_" + std::to_string(::getpid()));
  fs::remove_all(cache);
  eng::NavBuildDef def;
  def.cacheDir = cache;
  const eng::NavBuildResult built = world.service<eng::Navigation>().buildFromScene(def);
  ASSERT_TRUE(built.ok()) << built.message;
  const eng::Navigation& nav = world.service<eng::Navigation>();

  // The streets lead round a building, never into it: the mesh inside its walls (a closed box
  // is hollow to the voxels) is an island no walk from the town centre reaches.
  const eng::SceneObject* road = world.find("/AutoCity/Road");
  const eng::SceneObject* block = nullptr;
  // There is no break, so the last building made is the one tested.
  for (const eng::SceneObject* o : road->children())
    if (o->name().starts_with("build_")) block = o;
  ASSERT_NE(block, nullptr);
  const eng::NavHit centre = nav.nearestPoint(world.find("/Town/TownCentre")->position(), 0.5f);
  ASSERT_TRUE(centre.found());
  const eng::NavPath in = nav.findPath(centre.position, block->position());
  EXPECT_NE(in.status, eng::NavStatus::Success) << block->name() << " is walked into";
  // The counterpart to the failed walk: a point 12 further along z is reachable, so the first
  // result comes from the walls and not from a mesh that is cut off as a whole.
  const eng::NavPath past = nav.findPath(centre.position, block->position() + eng::Vec3(0.0f, 0.0f, 12.0f));
  EXPECT_EQ(past.status, eng::NavStatus::Success) << "the street beside " << block->name();

  // Another game seed, the same town: the mesh comes from the cache.
  eng::World other(Town::def(1));
  eng::loadScene(other, fs::path(SCHOOL_ASSET_DIR) / "scenes" / "school.json");
  const eng::NavBuildResult again = other.service<eng::Navigation>().buildFromScene(def);
  // Removed after the second build, which has to read it, and before the checks, so a failed check
  // does not leave it behind.
  fs::remove_all(cache);
  EXPECT_TRUE(again.loadedFromCache) << again.message;
  EXPECT_EQ(again.hash, built.hash);
}

}  // namespace
}  // namespace game
