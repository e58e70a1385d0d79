#pragma once
// The town north of the south road: a fixed grid of streets, each street cell with its road
// piece, and every other cell filled with terraced houses and now and then a larger building,
// all made once as children of "/AutoCity/Road". The town is built while the scene loads, before
// the navigation mesh, so the mesh runs through the streets and round the houses; it draws from
// its own generator seeded with 2, so it is the same town at every start, whatever the game's
// seed, and the rest of the game draws as if there were no town. Its models are static boxes
// without a renderer (the window draws static boxes from their colliders): a thousand copies
// cost the visibility pass of a frame nothing.
#include <array>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class SceneObject;
}

namespace game {

// Where the town's random numbers come from: the component's own generator, or a script.
class TownDraws {
 public:
  virtual ~TownDraws() = default;
  // An integer a <= n < b.
  virtual int range(int a, int b) = 0;
  // A real between a and b, either bound included.
  virtual float range(float a, float b) = 0;
};

class AutoCity : public eng::Behaviour {
 public:
  static constexpr int rows = 11;
  static constexpr int columns = 9;
  static constexpr int cellWidth = 60;   // metres along x from one grid column to the next
  static constexpr int cellDepth = 45;   // metres along -z from one grid row to the next
  static constexpr int houseSlots = 22;  // entries of each house set
  static constexpr int seed = 2;         // the scene start's seed of the shared generator
  static constexpr const char* parentPath = "/AutoCity/Road";

  // The piece code of a street cell.
  enum class st : int {
    none,
    road90V,
    road90H,
    road60V,
    road60H,
    road30H,
    road30V,
    crossTL,
    crossTR,
    crossTU,
    crossTD,
    crossX,
  };

  // A resource by path; empty when it did not load (nothing is made of it).
  using Resource = std::string;

  int topx = -230;  // world x of grid column 0
  int topy = 250;   // world z of grid row 0
  Resource road30 = "Road/Street1Lane30m";
  Resource road60 = "Road/Street1Lane60m";
  Resource road90 = "Road/Street1Lane90m";
  Resource crossT = "Road/CrossT";
  Resource crossX = "Road/CrossX";
  eng::Ref<eng::SceneObject> pa;  // the parent of everything made
  std::array<std::array<int, columns>, rows> map{};  // 1 street, 0 none; row first
  std::array<std::array<st, rows>, rows> map2{};     // columns 9 and 10 stay none
  // Slot 0 of each house set is the corner house; slot 1 is never placed.
  std::array<Resource, houseSlots> house{};
  std::array<Resource, houseSlots> house3{};
  std::array<Resource, 3> building{};

  AutoCity();

  // The street map of every town: five streets along x (odd rows), four along z (odd columns
  // of the even rows) and a ring of empty cells round them.
  static const std::array<std::array<int, columns>, rows> streetMap;

  // Builds the town once (later calls do nothing): finds the parent, loads the resources,
  // classifies the streets and makes every cell, drawing from a generator seeded with 2, or
  // from `draws`. Without "/AutoCity/Road" the component stays inert, with one log line; a
  // resource that does not load is left out, with one log line, and its draws are still made.
  void build();
  void build(TownDraws& draws);
  bool built() const { return built_; }
  // Builds a town added after the load (the scene's is built while loading).
  void onStart() override;

  // The steps of build, each callable on its own once the parent and the resources are set.
  // findParts: `pa` and every resource slot (false without the parent); classify: `map2` from
  // `map`; mapRender: every cell of the grid, row by row; put: `piece` at world (x, 0, y) with
  // Euler angles `rot` (degrees) under `pa`; putHouse: the houses and buildings of the cell
  // whose origin is world (x, 0, y).
  bool findParts();
  void classify();
  void mapRender(TownDraws& draws);
  void put(int x, int y, const Resource& piece, eng::Vec3 rot);
  void putHouse(int x, int y, TownDraws& draws);
  // True when slot (r, c) of the cell at world (x, 0, y) stays empty without a draw: the ring
  // cells keep only the slots towards the town (compared with topx, topx + 480, topy and
  // topy - 450).
  bool slotTrimmed(int x, int y, int r, int c) const;

  // {"type": "AutoCity", "topx": -230, "topy": 250}; the resource slots may be named too
  // ("road30" ... "crossX", "house", "house3", "building" as arrays of paths).
  static void registerComponent();

 private:
  // Makes `r` at the world pose under `pa`; nothing for an empty slot.
  void place(const Resource& r, eng::Vec3 position, eng::Vec3 euler);
  bool built_ = false;
};

}  // namespace game
