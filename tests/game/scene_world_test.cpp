// The school scene holds every object and tag the game looks up, in the numbers the game's
// tables expect, at the places the game's rules fix; and people can walk between the places of
// a school day on the navigation mesh built from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/physics/collider.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/core/layers.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/core/game.h"
#include "game/core/scene_contract.h"
#include "game/world/doors.h"
#include "game/world/one_room.h"
#include "game/world/water.h"

namespace {

namespace fs = std::filesystem;

fs::path schoolFile() {
#ifdef SCHOOL_ASSET_DIR
  return fs::path(SCHOOL_ASSET_DIR) / "scenes" / "school.json";
#else
  return fs::path(SCHOOL_ASSET_DIR) / "scenes" / "school.json";
#endif
}

class SchoolScene : public testing::Test {
 protected:
  static void SetUpTestSuite() { game::registerComponents(); }
  void SetUp() override { eng::loadScene(world, schoolFile()); }

  eng::SceneObject& at(const std::string& path) const {
    eng::SceneObject* o = world.findIncludingInactive(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  // Descendants of `path` (any depth, active or not) whose name passes `keep`.
  int countUnder(const std::string& path, const std::function<bool(const std::string&)>& keep) const {
    int n = 0;
    std::function<void(const eng::SceneObject&)> walk = [&](const eng::SceneObject& o) {
      for (const eng::SceneObject* c : o.children()) {
        if (keep(c->name())) ++n;
        walk(*c);
      }
    };
    walk(at(path));
    return n;
  }
  // World-space box of an unrotated object's BoxCollider.
  void boxOf(const std::string& path, eng::Vec3& lo, eng::Vec3& hi) const {
    const eng::SceneObject& o = at(path);
    const auto* b = o.getComponent<eng::BoxCollider>();
    ASSERT_NE(b, nullptr) << path;
    const eng::Vec3 c = o.position() + b->center();
    lo = c - b->size() * 0.5f;
    hi = c + b->size() * 0.5f;
  }

  // The scene's animators find their controllers under the same asset folder.
  eng::World world{[] {
    eng::WorldDef def;
    def.assetRoot = schoolFile().parent_path().parent_path();
    return def;
  }()};
};

TEST_F(SchoolScene, EveryPathTheGameUsesExists) {
  ASSERT_FALSE(game::scene_contract::worldObjects().empty());
  for (std::string_view path : game::scene_contract::worldObjects())
    EXPECT_NE(world.findIncludingInactive(path), nullptr) << path;
  // The canvas is a file of its own.
  EXPECT_EQ(world.findIncludingInactive("/Canvas"), nullptr);
  // Of each group the first that exists is used: it must carry every anchor.
  for (const auto& group : game::scene_contract::worldObjectChoices()) {
    const eng::SceneObject* first = nullptr;
    for (const std::string& path : group)
      if ((first = world.findIncludingInactive(path))) break;
    ASSERT_NE(first, nullptr) << group[0];
    const auto* room = first->getComponent<game::OneRoom>();
    ASSERT_NE(room, nullptr) << first->path();
    for (const auto* anchor : {&room->home, &room->chair, &room->bed, &room->toilet})
      EXPECT_NE(anchor->get(), nullptr) << first->path();
    EXPECT_NE(room->bed->name().find("bed"), std::string::npos);
  }
}

TEST_F(SchoolScene, DoorsHaveZonesThatSightLinesPassAndLeavesThatBlockNobody) {
  int sliding = 0, single = 0, twin = 0;
  world.forEachObject([&](eng::SceneObject& o) {
    std::vector<const eng::SceneObject*> leaves;
    if (const auto* d = o.getComponent<game::DoorOpen>()) {
      leaves = {d->doorL.get(), d->doorR.get()};
      ++sliding;
      for (const eng::SceneObject* l : leaves) {
        ASSERT_NE(l, nullptr) << o.path();
        EXPECT_EQ(l->localPosition().x, 0.0f) << l->path() << ": shut at local x 0";
      }
    } else if (const auto* d2 = o.getComponent<game::DoorOpen2>()) {
      leaves = {d2->door.get()};
      ++single;
    } else if (const auto* d3 = o.getComponent<game::DoorOpen3>()) {
      leaves = {d3->doorL.get(), d3->doorR.get()};
      ++twin;
    } else {
      return;
    }
    SCOPED_TRACE(o.path());
    EXPECT_EQ(o.layer(), eng::layerFromName("Ignore Raycast"));
    const auto* zone = o.getComponent<eng::BoxCollider>();
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->isTrigger());
    // A walker is inside at least a metre before it comes to a leaf, from either side.
    EXPECT_GE(zone->size().z / 2.0f, 1.0f);
    for (const eng::SceneObject* l : leaves) {
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->getComponentInChildren<eng::Collider>(true), nullptr) << l->path();
    }
  });
  EXPECT_EQ(sliding, 1);       // the entrance hall
  EXPECT_EQ(single, 6 + 6);    // the class rooms and the rooms of the north row
  EXPECT_EQ(twin, 1);          // the gym
}

TEST_F(SchoolScene, EveryTagTheGameUsesIsCarried) {
  for (std::string_view tag : game::scene_contract::worldTags())
    EXPECT_FALSE(world.findAllWithTag(tag).empty()) << tag;
}

TEST_F(SchoolScene, CountsMatchTheGamesTables) {
  const auto exactly = [](std::string name) { return [name](const std::string& n) { return n == name; }; };
  const auto startsWith = [](std::string s) { return [s](const std::string& n) { return n.rfind(s, 0) == 0; }; };
  const auto any = [](const std::string&) { return true; };
  struct Row {
    const char* what;
    std::string under;
    std::function<bool(const std::string&)> keep;
    int count;
  };
  const std::vector<Row> rows = {
      {"free seats", "/School/FreeSeat", startsWith("Chair ("), 37},
      {"way points", "/Waypoint", startsWith(" ("), 15},
      {"toilet places", "/School/Toilet", [](const std::string& n) { return n == "Toilet01" || n == "Toilet02"; }, 2},
      {"class-room clocks", "/CLASSROOMS", exactly("clock01"), 6},
      {"clock hands", "/CLASSROOMS", [](const std::string& n) { return n == "long" || n == "short"; }, 12},
      {"staff-room chairs", "/School/TeacherRoom", startsWith("Chair"), 7},
      {"flats", "/OneRooms", startsWith("OneRoomM"), 4},
      {"vending machines", "/SCHOOL_ALL/RESTAURANT", startsWith("cold"), 3},
      {"girls' lockers", "/SCHOOL_ALL/lockers", startsWith("locker"), 48},
      {"boys' lockers", "/SCHOOL_ALL/Menslockers", startsWith("locker"), 7},
      {"shoe-locker doors", "/SCHOOL_ALL/SCHOOL_EQUIP", startsWith("door"), 72},
      {"cafe dishes", "/SCHOOL_ALL/RESTAURANT/Dishes", any, 11},
  };
  for (const Row& r : rows) EXPECT_EQ(countUnder(r.under, r.keep), r.count) << r.what;

  int classChairs = 0, teachers = 0;
  for (int r = 0; r < 6; ++r) {
    const std::string room = r == 0 ? "/School/ClassRoom" : "/School/ClassRoom (" + std::to_string(r) + ")";
    const int chairs = countUnder(room, startsWith("Chair"));
    EXPECT_EQ(chairs, 8) << room;
    classChairs += chairs;
    teachers += countUnder(room, exactly("Teacher"));
  }
  EXPECT_EQ(classChairs, 48);
  EXPECT_EQ(teachers, 6);
  EXPECT_EQ(at("/Mobiles").childCount(), 5);  // vehicles
  EXPECT_GE(countUnder("/Points", any), 24);
  EXPECT_EQ(at("/Points").child(0)->name(), "shop");  // points[0] is sat on by name
}

TEST_F(SchoolScene, CameraLightAndTaggedObjectsAreSetUp) {
  eng::SceneObject* cam = world.findWithTag("MainCamera");
  ASSERT_NE(cam, nullptr);
  EXPECT_NE(cam->getComponent<eng::Camera>(), nullptr);
  EXPECT_GE(cam->getComponents<eng::AudioSource>().size(), 2u);
  eng::SceneObject* sub = cam->find("Camera");
  ASSERT_NE(sub, nullptr);
  EXPECT_FALSE(sub->activeSelf());
  EXPECT_NE(sub->getComponent<eng::Camera>(), nullptr);
  EXPECT_NE(at("/Directional light").getComponent<eng::Light>(), nullptr);
  EXPECT_NE(at("/SCHOOL_ALL/pool/poolNavMesh").getComponent<eng::Renderer>(), nullptr);
  // The cafe's dishes carry the food names the maid orders by.
  for (const char* food : {"Cola", "water_bottle", "Cake", "Donuts", "Hambuger", "HamEgg", "IceCream", "Milk",
                           "Waffle", "conserv", "fish"})
    EXPECT_EQ(at(std::string("/SCHOOL_ALL/RESTAURANT/Dishes/") + food).tag(), "CafeFood") << food;
  // Balls and vehicles move, so none of them is static geometry.
  for (const char* p : {"/ball", "/ball2", "/ball3", "/bus", "/Mobiles/Heli", "/Mobiles/Buggy"})
    EXPECT_NE(at(p).getComponent<eng::Rigidbody>(), nullptr) << p;
}

TEST_F(SchoolScene, WaterSitsWhereTheRulesExpectIt) {
  eng::Vec3 lo, hi;
  // The sea holds the fish drawn at x -200..50, z -478..-267, y -2.5..-0.9.
  boxOf("/Sea/swimCollider", lo, hi);
  EXPECT_TRUE(at("/Sea/swimCollider").getComponent<eng::BoxCollider>()->isTrigger());
  EXPECT_LE(lo.x, -200.0f);
  EXPECT_GE(hi.x, 50.0f);
  EXPECT_LE(lo.z, -478.0f);
  EXPECT_GE(hi.z, -267.0f);
  EXPECT_LE(lo.y, -2.5f);
  EXPECT_GE(hi.y, -0.9f);
  // Pool water lies below -0.4 (the underwater music); the deep end is deeper than a person
  // drowns at (-1.972), the shallow end is not.
  boxOf("/SCHOOL_ALL/pool/swimCollider", lo, hi);
  EXPECT_LE(hi.y, -0.2f);
  eng::Vec3 deepLo, deepHi, shallowLo, shallowHi;
  boxOf("/SCHOOL_ALL/pool/DeepFloor", deepLo, deepHi);
  boxOf("/SCHOOL_ALL/pool/ShallowFloor", shallowLo, shallowHi);
  EXPECT_LT(deepHi.y, -1.972f);
  EXPECT_GT(shallowHi.y, -1.972f);
  EXPECT_LT(shallowHi.y, -0.4f);
  // The pool area holds the water and the water its deep part, so whoever leaves them goes out
  // of the inner one first; each tells the characters' water.
  const char* nested[] = {"/SCHOOL_ALL/pool/swimCollider", "/SCHOOL_ALL/pool/waterCollider", "/SCHOOL_ALL/pool/poolInTrigger"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NE(at(nested[k]).getComponent<game::waterTouch>(), nullptr) << nested[k];
    if (k == 2) break;
    eng::Vec3 innerLo, innerHi, outerLo, outerHi;
    boxOf(nested[k], innerLo, innerHi);
    boxOf(nested[k + 1], outerLo, outerHi);
    for (int a = 0; a < 3; ++a) {
      EXPECT_GE(innerLo[a], outerLo[a]) << nested[k];
      EXPECT_LE(innerHi[a], outerHi[a]) << nested[k];
    }
  }
  // The school shop's clerk sits within 2 m of the counter.
  EXPECT_LT(glm::length(at("/School/shopChair").position() - at("/School/shop2").position()), 2.0f);
}

TEST_F(SchoolScene, AnimalsAnimateWithTheNamesTheirBehavioursUse) {
  using PT = eng::AnimatorParameterType;
  struct Param {
    const char* name;
    PT type;
  };
  struct Row {
    const char* path;
    std::vector<Param> parameters;
    std::vector<const char*> states;
  };
  const std::vector<Row> rows = {
      // The cat's walk sets "Walk" or "Run" by its speed and it miaows with "Cry".
      {"/cat", {{"Walk", PT::Bool}, {"Run", PT::Bool}, {"Cry", PT::Trigger}}, {"idle", "Walk", "Run", "Cry"}},
      // The goat plays its clips by name.
      {"/Goats/goat", {}, {"Idle_1.001", "Arm_goat|walk"}},
  };
  for (const Row& r : rows) {
    const auto* anim = at(r.path).getComponent<eng::Animator>();
    ASSERT_NE(anim, nullptr) << r.path;
    ASSERT_NE(anim->controller(), nullptr) << r.path;
    const eng::AnimatorController& c = *anim->controller();
    for (const Param& p : r.parameters) {
      const int k = c.findParameter(p.name);
      ASSERT_GE(k, 0) << r.path << " " << p.name;
      EXPECT_EQ(c.parameters()[static_cast<size_t>(k)].type, p.type) << r.path << " " << p.name;
    }
    for (const char* s : r.states) EXPECT_GE(c.findState(s), 0) << r.path << " " << s;
  }
  // Every goat, not only the first, carries the goat's animator.
  for (const eng::SceneObject* g : at("/Goats").children()) {
    const auto* anim = g->getComponent<eng::Animator>();
    EXPECT_TRUE(anim && anim->controller() && anim->controller()->findState("Arm_goat|walk") >= 0) << g->name();
  }
}

TEST_F(SchoolScene, PlacesOfASchoolDayAreConnectedOnTheNavigationMesh) {
  const fs::path cache = fs::temp_directory_path() / ("school_world_nav_" + std::to_string(::getpid()));
  fs::remove_all(cache);
  eng::NavBuildDef def;
  def.cacheDir = cache;
  const eng::NavBuildResult built = world.service<eng::Navigation>().buildFromScene(def);
  fs::remove_all(cache);
  ASSERT_TRUE(built.ok()) << built.message;

  std::vector<std::string> places = {
      "/WayPoint/Spawn", "/WayPoint/Spawn2", "/WayPoint/Cafe", "/School/shop2", "/School/Toilet/Toilet01",
      "/School/Toilet/Toilet02", "/WayPoint/Gym1", "/WayPoint/pool", "/School/TeacherRoom/Chair",
      "/School/TeacherRoom/Chair (6)", "/WayPoint/nurse", "/WayPoint/home", "/WayPoint/karate", "/WayPoint/game",
      "/Town/TownCentre"};
  for (int r = 0; r < 6; ++r) {
    const std::string room = r == 0 ? "/School/ClassRoom" : "/School/ClassRoom (" + std::to_string(r) + ")";
    places.push_back(room + "/Chair");
    places.push_back(room + "/Chair (7)");
    places.push_back(room + "/Teacher");
  }
  for (int n = 4; n <= 7; ++n) places.push_back("/OneRooms/OneRoomM" + std::to_string(n) + "/home");

  const eng::Navigation& nav = world.service<eng::Navigation>();
  std::vector<eng::Vec3> onMesh;
  for (const std::string& p : places) {
    const eng::NavHit hit = nav.nearestPoint(at(p).position(), 0.5f);
    EXPECT_TRUE(hit.found()) << p << " is off the walkable floor";
    onMesh.push_back(hit.position);
  }
  for (size_t i = 0; i < places.size(); ++i)
    for (size_t j = i + 1; j < places.size(); ++j) {
      const eng::NavPath path = nav.findPath(onMesh[i], onMesh[j]);
      EXPECT_EQ(path.status, eng::NavStatus::Success) << places[i] << " -> " << places[j];
    }
}

}  // namespace
