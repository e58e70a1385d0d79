// The school scene's side of the contract: every object the game finds by path and every tag it
// looks for. Patterned families (seats, lockers, way points) are spelt out by loops so the list
// reads like the rules that name them.
#include <string>
#include <vector>

#include "game/core/scene_contract.h"
#include "game/world/one_room.h"

namespace game::scene_contract {

namespace {

// "Name", "Name (1)" ... "Name (n-1)": the editor's numbering of copies.
std::string numbered(const std::string& name, int k) { return k == 0 ? name : name + " (" + std::to_string(k) + ")"; }

// Builds the whole list by value: first the single objects, then the families from loops. The loop
// bounds are part of the contract, so a family that grows in the scene needs its bound raised here
// before the new members are checked.
std::vector<std::string> makeWorldObjects() {
  std::vector<std::string> p = {
      "/Main",
      "/WayPoint/Spawn", "/WayPoint/Spawn2", "/WayPoint/SpawnZ", "/WayPoint/SpawnZ2", "/WayPoint/SpawnZ3",
      "/WayPoint/TopMenu", "/WayPoint/busStop",
      "/WayPoint/nurse", "/WayPoint/nurse2", "/WayPoint/nurse3", "/WayPoint/nurse4",
      "/WayPoint/way", "/WayPoint/way2", "/WayPoint/way3", "/WayPoint/way4", "/WayPoint/way5",
      "/WayPoint/home", "/WayPoint/SpawnP", "/WayPoint/myDress", "/WayPoint/dress", "/WayPoint/shop2",
      "/WayPoint/tennis", "/WayPoint/pool", "/WayPoint/baske", "/WayPoint/karate", "/WayPoint/game",
      "/WayPoint/Gym0", "/WayPoint/Gym1", "/WayPoint/Gym2",
      "/WayPoint/teachers", "/WayPoint/Cafe", "/WayPoint/Sea", "/WayPoint/Fire", "/WayPoint/mob3",
      "/School/Toilet/Toilet01", "/School/Toilet/Toilet02", "/School/Toilet/Toilet03", "/School/Toilet/MirrorCamera",
      "/School/shopChair", "/School/shop2",
      "/SCHOOL_ALL/pool/poolNavMesh", "/SCHOOL_ALL/pool/poolInTrigger", "/SCHOOL_ALL/pool/waterCollider",
      "/SCHOOL_ALL/pool/swimCollider",
      "/SCHOOL_ALL/RESTAURANT/cold", "/SCHOOL_ALL/RESTAURANT/cold2", "/SCHOOL_ALL/RESTAURANT/cold3",
      "/liftStart", "/liftGoal", "/Items", "/ShopItems",
      "/ball", "/ball2", "/ball3",
      "/Mobiles/mountine_bike2", "/Mobiles/Scooter", "/Mobiles/yacht", "/Mobiles/Buggy", "/Mobiles/Heli",
      "/Mobiles/mountine_bike2/PedalPivot", "/Mobiles/mountine_bike2/HandleSet",
      "/Mobiles/mountine_bike2/Cylinder098", "/Mobiles/mountine_bike2/Cylinder105",
      "/Mobiles/Scooter/TireFront", "/Mobiles/Scooter/TireBack",
      "/Mobiles/Buggy/wheel_F_L_LOD2", "/Mobiles/Buggy/wheel_F_R_LOD2", "/Mobiles/Buggy/wheel_B_L_LOD2",
      "/Mobiles/Buggy/wheel_B_R_LOD2",
      "/Mobiles/Heli/Special_Forces_Helicopter_mainrotor8", "/Mobiles/Heli/Special_Forces_Helicopter_backrotor8",
      "/Mobiles/Heli/gunFire", "/Mobiles/Heli/rotor",
      "/bus", "/bus/seat", "/cat", "/cat/cu_cat_mesh", "/Goats/goat", "/Fence2", "/AutoCity/Road",
      "/Incinerator", "/Incinerator/doorL", "/Incinerator/doorR", "/Incinerator/central",
      "/GunTarget", "/Target", "/shadow", "/Directional light", "/Main Camera", "/Main Camera/Camera",
      "/Sea/swimCollider",
  };
  // Five vehicles times six anchors give 30 paths, such as "/Mobiles/Scooter/RightGrip". The check
  // therefore asks for all six anchors on every vehicle.
  for (const char* v : {"mountine_bike2", "Scooter", "yacht", "Buggy", "Heli"})
    for (const char* a : {"RightGrip", "LeftGrip", "gravity", "BikeLookAt", "RightFoot", "LeftFoot"})
      p.push_back(std::string("/Mobiles/") + v + "/" + a);
  // The root is spelt "Waypoint" here, not "WayPoint" as above, and the child names begin with a
  // space: "/Waypoint/ (0)" to "/Waypoint/ (14)".
  for (int k = 0; k < 15; ++k) p.push_back("/Waypoint/ (" + std::to_string(k) + ")");
  // These seats carry a number from the first one on, "Chair (0)" to "Chair (36)", so numbered(),
  // which gives plain "Chair" for 0, does not fit.
  for (int k = 0; k < 37; ++k) p.push_back("/School/FreeSeat/Chair (" + std::to_string(k) + ")");
  for (int r = 0; r < 6; ++r) {
    // Room 0 is "/School/ClassRoom" and room 5 is "/School/ClassRoom (5)".
    const std::string room = "/School/" + numbered("ClassRoom", r);
    for (int k = 0; k < 8; ++k) p.push_back(room + "/" + numbered("Chair", k));
    p.push_back(room + "/Teacher");
  }
  // Seven chairs, "Chair" to "Chair (6)".
  for (int k = 0; k < 7; ++k) p.push_back("/School/TeacherRoom/" + numbered("Chair", k));
  p.push_back("/CLASSROOMS/CLASSROOM/clock01/long");
  p.push_back("/CLASSROOMS/CLASSROOM/clock01/short");
  // Cabinets count from 0 and doors from 1, which makes 9 * 8 = 72 paths.
  for (int l = 0; l <= 8; ++l)
    for (int d = 1; d <= 8; ++d)
      p.push_back("/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker (" + std::to_string(l) + ")/door" + std::to_string(d));
  for (int k = 1; k <= 48; ++k) p.push_back("/SCHOOL_ALL/lockers/locker" + std::to_string(k) + "/door");
  for (int k = 1; k <= 7; ++k) p.push_back("/SCHOOL_ALL/Menslockers/locker" + std::to_string(k) + "/door");
  return p;
}

// The result only points into the strings of `items`, so that vector must outlive it and must not
// change afterwards.
template <class T>
std::vector<std::string_view> views(const std::vector<T>& items) {
  return {items.begin(), items.end()};
}

}  // namespace

// The order of the two statics matters: `list` looks into `paths`, which must be complete first.
// Both are built on the first call and kept, so the span stays valid.
std::span<const std::string_view> worldObjects() {
  static const std::vector<std::string> paths = makeWorldObjects();
  static const std::vector<std::string_view> list = views(paths);
  return list;
}

// Four entries, one for each flat from 4 to 7. The strings own their text, so no second list of
// views is needed.
std::span<const std::array<std::string, 3>> worldObjectChoices() {
  static const std::vector<std::array<std::string, 3>> flats = [] {
    std::vector<std::array<std::string, 3>> f;
    for (int n = 4; n <= 7; ++n) f.push_back(flatPaths(n));
    return f;
  }();
  return flats;
}

// The array must be static, because a plain local one would be gone when the returned span is
// read.
std::span<const std::string_view> worldTags() {
  static constexpr std::string_view kTags[] = {"MainCamera", "Respawn", "CafeChair", "CafeFood"};
  return kTags;
}

}  // namespace game::scene_contract
