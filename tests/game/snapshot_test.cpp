// The world snapshot of a dump, on a hand-built cast: the records by their own names, what is on
// the screen, the cameras and the routines.
#include "game/core/snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/combat/blood.h"
#include "game/combat/combat_counts.h"
#include "game/combat/explosives.h"
#include "game/combat/projectiles.h"
#include "game/world/chair.h"
#include "game/world/incinerator.h"
#include "game/world/item_records.h"
#include "game/world/one_room.h"
#include "tests/game/game_fixture.h"

namespace game {
namespace {

using Json = nlohmann::ordered_json;
using testing::GameFixture;

// Sets fields on a hand-built world, turns it into JSON and compares the result with exact values.
// Most tests go through worldSnapshot, which covers the whole world; a few call characterSnapshot
// for one character, and one calls snapshotText for the written form. A snapshot is a finished
// value, so each change to the world needs a new one before it can be seen. The JSON type keeps
// its members in insertion order, which lets the tests check order as well as content. Main's
// statics and the combat counts are shared by the whole process, so tests that rely on them set or
// reset them first.
eng::Routine waitFrames(int frames) {
  for (int k = 0; k < frames; ++k) co_await eng::nextFrame();
}

// The names come out in the order the snapshot wrote them, because ordered_json iterates by
// insertion and not alphabetically. The order checks below rest on this.
std::vector<std::string> keysOf(const Json& record) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  return keys;
}

// Position of `key` among the record's members; -1 when absent.
int placeOf(const std::vector<std::string>& keys, const std::string& key) {
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return static_cast<int>(i);
  // A real position is 0 or more, so -1 sorts before every member that is present.
  return -1;
}

// A set drops repeats, so a name written twice makes it smaller than the list: three keys with one
// repeated give 2 against 3.
void expectUniqueKeys(const Json& record, const std::string& what) {
  const std::vector<std::string> keys = keysOf(record);
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << what << " names a member twice";
}

using SnapshotTest = GameFixture;

// Sets one character's fields directly and reads them back under the same names. Fields left
// unset, such as holdItem, show what an empty reference looks like next to a filled one.
TEST_F(SnapshotTest, CharacterEntryHoldsTheRecordByItsOwnNames) {
  spawnCast(3);
  Character& c = *Main::character(1);
  c.type = 1;
  // 85.5 has an exact binary form, so the float and the double literal compare equal. 0.1 has
  // none, which is why hungry is checked through its printed text instead.
  c.urine = 85.5f;
  c.hungry = 0.1f;
  c.money = 1200;
  c.isDead = true;
  c.cafeOrder = "Tuna";
  c.state = Character::st::gotoClassRoom;
  // The inner call runs first and makes the parent, so the desk's path from the root is
  // /School/Desk. A reference is written as such a path, not as the object's contents.
  c.goal = &world.createObject("Desk", &world.createObject("School"));
  c.holdItem2 = &world.createObject("Bag");
  c.object().setPosition({1.5f, 0.0f, -2.0f});
  c.object().setEulerAngles({0.0f, 90.0f, 0.0f});

  const Json j = characterSnapshot(c);
  EXPECT_EQ(j.at("no"), 1);
  EXPECT_EQ(j.at("type"), 1);
  EXPECT_EQ(j.at("urine"), 85.5);
  // The float's shortest decimal, not 0.10000000149011612.
  EXPECT_EQ(j.at("hungry").dump(), "0.1");
  EXPECT_EQ(j.at("money"), 1200);
  EXPECT_EQ(j.at("isDead"), true);
  EXPECT_EQ(j.at("cafeOrder"), "Tuna");
  // The state stays a number under its own name, and the readable form is a separate member, so a
  // reader can use either without a table.
  EXPECT_EQ(j.at("state"), Character::st::gotoClassRoom);
  EXPECT_EQ(j.at("stateName"), "gotoClassRoom");
  EXPECT_EQ(j.at("goal"), "/School/Desk");
  EXPECT_EQ(j.at("holdItem"), nullptr);
  EXPECT_EQ(j.at("holdItem2"), "/Bag");
  EXPECT_EQ(j.at("name"), c.getName(1));
  EXPECT_FALSE(j.at("name").get<std::string>().empty());
  EXPECT_EQ(j.at("active"), true);
  EXPECT_EQ(j.at("position"), Json::parse("[1.5, 0.0, -2.0]"));
  // Only the turn about the vertical axis is kept for a character, as one number, while cameras
  // and objects give all three angles. The tolerance absorbs rounding in the angle conversion.
  EXPECT_NEAR(j.at("rotation").get<double>(), 90.0, 1e-3);
  // No animator, no running state routine.
  EXPECT_EQ(j.at("anim"), nullptr);
  EXPECT_EQ(j.at("routine"), nullptr);
  expectUniqueKeys(j, "the character entry");

  // The animator is added after j was taken, so j still holds the null anim and a second snapshot
  // is needed to see the playing state.
  eng::Animator& animator = c.object().addComponent<eng::Animator>();
  // Two states are defined so that playing the second one proves that the name follows the state
  // being played and is not simply the first in the list.
  animator.setController(eng::AnimatorController::parse(
      R"({"states": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Walk", "length": 1, "loop": true}]})",
      "test", "walker"));
  animator.play("Walk");
  c.anim = &animator;
  EXPECT_EQ(characterSnapshot(c).at("anim"), "Walk");

  // The members come in the order of character.h, the ones worked out from the object last.
  const std::vector<std::string> keys = keysOf(j);
  // This is a selection and not the full list: other members may stand between two neighbours, as
  // only the relative order is checked.
  const char* inOrder[] = {"mecanim", "type", "no", "hungry", "urine", "goal", "state", "routine", "stackPoint",
                           "timer", "timer5", "isDead", "murderNo", "freeze", "isItemHave", "holdItem",
                           "holdItem2", "fukidasi", "anim", "distCamera", "principalDesk", "name", "stateName",
                           "position", "rotation", "active"};
  // Each name from the second on stands once on the right, where -1 for an absent member can't be
  // greater than the left side. A missing member therefore fails here just like a misplaced one.
  for (size_t i = 1; i < std::size(inOrder); ++i)
    EXPECT_LT(placeOf(keys, inOrder[i - 1]), placeOf(keys, inOrder[i])) << inOrder[i - 1] << " / " << inOrder[i];
}

// Guards against fields leaking into the dump when records are written by name. The two lists are
// checked separately, since a name such as reputation exists in both records and has to be left
// out of each.
TEST_F(SnapshotTest, CountersKeptForTestsAndBulkArraysStayOut) {
  spawnCast(1);
  const Json j = worldSnapshot(world);
  const Json& c = j.at("characters").at(0);
  for (const char* name : {"frameCalls", "combatCalls", "moveCalls", "newGoalRequests", "lastGoalState", "lodWrites",
                           "sightLineCasts", "reputation", "stateStack", "path"})
    EXPECT_FALSE(c.contains(name)) << name;
  const Json& m = j.at("main");
  for (const char* name : {"buttonLog", "setupEnglishCalls", "setupJapaneseCalls", "setupHairCount", "lastSetupHair",
                           "reputation", "timeLine", "p1", "p2"})
    EXPECT_FALSE(m.contains(name)) << name;
}

// The index in the characters array is the character's number, so a cleared slot must leave a null
// behind. If it were dropped, every later character would shift down by one.
TEST_F(SnapshotTest, CastSlotsKeepTheirNumbersAndEmptiedOnesAreNull) {
  spawnCast(72);  // zombies have pushed the numbers past 69
  Main::clearCharacterSlot(5);
  const Json j = worldSnapshot(world);
  const Json& cast = j.at("characters");
  // The count stays 72 after the clearing, which shows that the slot is kept.
  ASSERT_EQ(cast.size(), 72u);
  for (int no = 0; no < 72; ++no) {
    SCOPED_TRACE(no);
    if (no == 5) {
      EXPECT_TRUE(cast.at(5).is_null());
      // The routine lists use the same numbering. Null here means no character, whereas a living
      // character without routines gets an empty array.
      EXPECT_TRUE(j.at("routines").at("characters").at(5).is_null());
    } else {
      EXPECT_EQ(cast.at(no).at("no"), no);
    }
  }
}

// Statics of Main and fields of the manager object end up side by side in one record, so the test
// sets some of both kinds, along with arrays, references and nested records.
TEST_F(SnapshotTest, MainHoldsStaticsFieldsAndRecordsByName) {
  main->datetime = 30000.0f;
  main->day = 2;
  main->state = Character::st::gotoClassRoom;
  // The field refers to a component, yet the snapshot gives the path of the object that carries
  // it.
  main->StatusText = &world.createObject("Status").addComponent<eng::Text>();
  Main::speed4 = 2.0f;
  Main::pause = true;
  Main::FreeSeats[3] = 17;
  Main::Toilet01 = 4;
  Main::startStudy[2] = true;
  // The list is filled with empty references first, so that seat 0 shows a path and seat 1 shows
  // null in the same array.
  Main::freeSeat.assign(Main::freeSeatCount, {});
  Main::freeSeat[0] = &world.createObject("Seat0");
  // The largest 64-bit value is 18446744073709551615. A double can't hold it exactly, so this
  // passes only if the number is kept as an unsigned integer all the way.
  main->murderMemoryFrame = std::numeric_limits<uint64_t>::max();
  main->nextTime = std::numeric_limits<float>::infinity();

  const Json m = worldSnapshot(world).at("main");
  EXPECT_EQ(m.at("datetime"), 30000.0);
  EXPECT_EQ(m.at("day"), 2);
  EXPECT_EQ(m.at("state"), Character::st::gotoClassRoom);
  EXPECT_EQ(m.at("StatusText"), "/Status");
  EXPECT_EQ(m.at("speed4"), 2.0);
  EXPECT_EQ(m.at("pause"), true);
  EXPECT_EQ(m.at("loadComplete"), false);
  EXPECT_EQ(m.at("FreeSeats").size(), static_cast<size_t>(Main::freeSeatCount));
  EXPECT_EQ(m.at("FreeSeats").at(3), 17);
  EXPECT_EQ(m.at("Toilet01"), 4);
  // Only index 2 was set, so the third of the six entries is true. The literal also fixes the
  // length of the array.
  EXPECT_EQ(m.at("startStudy"), Json::parse("[false, false, true, false, false, false]"));
  EXPECT_EQ(m.at("freeSeat").at(0), "/Seat0");
  EXPECT_TRUE(m.at("freeSeat").at(1).is_null());
  EXPECT_EQ(m.at("murderMemoryFrame"), std::numeric_limits<uint64_t>::max());
  EXPECT_TRUE(m.at("nextTime").is_null());  // not finite: JSON has no number for it
  // Nested records become nested objects. This test sets neither of them, so the two values are
  // the ones they already hold.
  EXPECT_EQ(m.at("env1").at("polMax"), 2);
  EXPECT_EQ(m.at("mis1").at("GP"), 50);
  expectUniqueKeys(m, "the main record");
}

// Uses a bare world with no manager in it, so it shows which parts of the dump come from the scene
// and from statics alone. Statics survive from earlier tests in the same process and are reset
// first.
TEST(SnapshotWithoutGame, SceneWithoutManagerGivesObjectsAndStatics) {
  Main::resetAllStatics();
  eng::World world;
  eng::SceneObject& hall = world.createObject("Hall");
  hall.setPosition({10.0f, 0.0f, 0.0f});
  // The local position is relative to the hall, which stands at x = 10, so the snapshot must give
  // the world position 10 + 1, 2, 3.
  world.createObject("Desk", &hall).setLocalPosition({1.0f, 2.0f, 3.0f});
  // Switching off the parent leaves the desk's own flag true while it is inactive in the
  // hierarchy. The two flags are written separately, and the desk's entry below shows them
  // differing.
  hall.setActive(false);
  world.createObject("Yard").setPosition({0.1f, 0.0f, 0.0f});

  const Json j = worldSnapshot(world);
  // The exact list fixes both the set of sections and their order, so adding, removing or moving a
  // section means changing it here too. Sections with nothing to show are still present.
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{"frame", "time", "objects", "main", "share", "characters", "texts",
                                                 "cameras", "routines", "chairs", "oneRooms", "combat",
                                                 "itemComponents", "items", "world", "behaviours"}));
  EXPECT_TRUE(j.at("share").is_null()) << "the share client lives in the manager";
  EXPECT_EQ(j.at("chairs"), Json::array());
  EXPECT_EQ(j.at("behaviours"), Json::array());
  const Json& objects = j.at("objects");
  ASSERT_EQ(objects.size(), 3u);
  // The hall comes first and its child follows it, so index 1 is the desk and index 2 is the yard.
  EXPECT_EQ(objects[1], Json::parse(R"({"path": "/Hall/Desk", "active": true, "activeInHierarchy": false,
                                        "position": [11.0, 2.0, 3.0], "rotation": [0.0, 0.0, 0.0]})"));
  EXPECT_EQ(objects[2].at("position").dump(), "[0.1,0.0,0.0]");
  const Json& m = j.at("main");
  // speed4 is a static and can be read without a manager. datetime belongs to the manager object,
  // so the member is left out altogether and not written as null.
  EXPECT_TRUE(m.contains("speed4"));
  EXPECT_FALSE(m.contains("datetime"));
  EXPECT_TRUE(j.at("characters").empty());
  EXPECT_TRUE(j.at("routines").at("main").is_null());
}

TEST_F(SnapshotTest, TextsAreTheShownNonEmptyOnes) {
  // Returns the component by reference so that a caller can go on to switch it off in the same
  // statement.
  auto text = [&](const char* name, const char* shown, eng::SceneObject* parent = nullptr) -> eng::Text& {
    eng::Text& t = world.createObject(name, parent).addComponent<eng::Text>();
    t.setText(shown);
    return t;
  };
  eng::SceneObject& canvas = world.createObject("Canvas");
  text("Status", "07:00\nstudents 48", &canvas);
  text("Empty", "", &canvas);
  text("Disabled", "hidden", &canvas).setEnabled(false);
  // The caption is enabled and has text of its own; it is hidden only because its window is
  // inactive. This separates the check on the hierarchy from the one on the component.
  eng::SceneObject& window = world.createObject("Window", &canvas);
  text("Caption", "closed window", &window);
  window.setActive(false);
  // TextMesh is a different component from Text, and both kinds have to end up in the same list.
  eng::TextMesh& balloon = world.createObject("Balloon").addComponent<eng::TextMesh>();
  balloon.setText("Hello");
  eng::TextMesh& off = world.createObject("Off").addComponent<eng::TextMesh>();
  off.setText("off");
  off.setEnabled(false);

  // In the raw literal the backslash and n are a JSON escape, which parses to the same line break
  // that the C++ string above holds.
  EXPECT_EQ(worldSnapshot(world).at("texts"), Json::parse(R"([{"path": "/Canvas/Status", "text": "07:00\nstudents 48"},
                                                               {"path": "/Balloon", "text": "Hello"}])"));
}

// Four cameras are made and two remain: one drops out because the component is disabled, another
// because its object is inactive although the camera itself is enabled.
TEST_F(SnapshotTest, CamerasAreTheEnabledActiveOnesWithTheMainMarked) {
  eng::SceneObject& head = world.createObject("Main Camera");
  head.setTag("MainCamera");
  head.setPosition({1.0f, 2.0f, 3.0f});
  head.setEulerAngles({10.0f, 180.0f, 0.0f});
  head.addComponent<eng::Camera>().setFieldOfView(50.0f);
  world.createObject("Mirror").addComponent<eng::Camera>();
  world.createObject("Spare").addComponent<eng::Camera>().setEnabled(false);
  eng::SceneObject& hidden = world.createObject("Hidden");
  hidden.addComponent<eng::Camera>();
  hidden.setActive(false);

  const Json cams = worldSnapshot(world).at("cameras");
  ASSERT_EQ(cams.size(), 2u);
  EXPECT_EQ(cams[0].at("path"), "/Main Camera");
  EXPECT_EQ(cams[0].at("position"), Json::parse("[1.0, 2.0, 3.0]"));
  EXPECT_NEAR(cams[0].at("rotation").at(0).get<double>(), 10.0, 1e-3);
  EXPECT_NEAR(cams[0].at("rotation").at(1).get<double>(), 180.0, 1e-3);
  EXPECT_EQ(cams[0].at("fieldOfView"), 50.0);
  EXPECT_EQ(cams[0].at("main"), true);
  EXPECT_EQ(cams[1].at("path"), "/Mirror");
  EXPECT_EQ(cams[1].at("main"), false);
}

// A character's state routine is kept in its routine field, while others run beside it. The test
// starts one of each, plus one on the manager, to show that the lists hold all of them but the
// character's own entry names only the state routine.
TEST_F(SnapshotTest, RoutinesAreCountedAndNamedPerCharacter) {
  spawnCast(3);
  Character& c = *Main::character(2);
  // Ten frames of waiting keep the routine alive, since no frame is stepped in this test. The name
  // passed to start is the one the snapshot prints.
  c.routine = c.start(waitFrames(10), "stateWalk");
  const eng::RoutineHandle pee = c.start(waitFrames(10), "statePee");
  main->start(waitFrames(10), "ChatUpdate");

  Json j = worldSnapshot(world);
  // The 3 alive are the manager's one and the two of character 2. The lists keep the order in
  // which the routines were started.
  EXPECT_EQ(j.at("routines"), Json::parse(R"({"alive": 3, "main": ["ChatUpdate"],
                                              "characters": [[], [], ["stateWalk", "statePee"]]})"));
  EXPECT_EQ(j.at("characters").at(2).at("routine"), "stateWalk");

  // A stopped routine is gone from both at once, before its slot is reused.
  c.routine.stop();
  pee.stop();
  j = worldSnapshot(world);
  // Two of the three were stopped, leaving only ChatUpdate.
  EXPECT_EQ(j.at("routines").at("alive"), 1);
  EXPECT_EQ(j.at("routines").at("characters").at(2), Json::array());
  EXPECT_EQ(j.at("characters").at(2).at("routine"), nullptr);
}

// Chairs are listed even when they are inactive, unlike texts and cameras, so a reservation in a
// closed building can still be seen. An unreserved chair shows -1.
TEST_F(SnapshotTest, ChairsShowTheirHolderActiveOrNot) {
  eng::SceneObject& cafe = world.createObject("Cafe");
  world.createObject("Chair", &cafe).addComponent<game::chair>().reserveNo = 4;
  world.createObject("Chair (1)", &cafe).addComponent<game::chair>();
  cafe.setActive(false);
  // The literal needs the extra j delimiter: the path ends in a closing bracket followed by a
  // quote, which would end a plain raw string too early.
  EXPECT_EQ(worldSnapshot(world).at("chairs"), Json::parse(R"j([{"path": "/Cafe/Chair", "reserveNo": 4},
                                                              {"path": "/Cafe/Chair (1)", "reserveNo": -1}])j"));
}

// The chair anchor is left unset on purpose, to show that a missing anchor is written as null and
// not left out.
TEST_F(SnapshotTest, FlatsShowTheirAnchors) {
  eng::SceneObject& rooms = world.createObject("OneRooms");
  eng::SceneObject& flat = world.createObject("OneRoomM4", &rooms);
  auto& room = flat.addComponent<game::OneRoom>();
  room.home = &world.createObject("home", &flat);
  room.bed = &world.createObject("bed", &flat);
  room.toilet = &world.createObject("toilet", &flat);
  EXPECT_EQ(worldSnapshot(world).at("oneRooms"),
            Json::parse(R"j([{"path": "/OneRooms/OneRoomM4", "home": "/OneRooms/OneRoomM4/home", "chair": null,
                              "bed": "/OneRooms/OneRoomM4/bed", "toilet": "/OneRooms/OneRoomM4/toilet"}])j"));
}

// Builds one or two of each thing that combat leaves in the scene. Values in the expected JSON
// that are not set here, such as the timers 16.0 and 20.0, are the components' own starting
// values.
TEST_F(SnapshotTest, CombatShowsShotsPoolsExplosivesAndCounts) {
  Character& holder = spawn();
  eng::SceneObject& items = world.createObject("Items");
  eng::SceneObject& bomb = world.createObject("BigTimeBomb", &items);
  auto& fuse = bomb.addComponent<game::TimeBomb>();
  fuse.trigger = true;
  fuse.timer = 2.5f;
  world.createObject("Mine", &items).addComponent<game::Mime>();
  // Holding is recorded on the character and not on the bomb, so the bomb's holder has to be found
  // by looking through the cast. The mine is held by nobody and gets -1.
  holder.holdItem = &bomb;
  eng::SceneObject& shot = world.createObject("Bullet");
  shot.setPosition({1.0f, 2.0f, 3.0f});
  auto& b = shot.addComponent<game::bullet>();
  b.owner = 2;
  b.damage = 20.0f;
  // A rocket has no damage figure in its entry, but the member is still written, as null, so both
  // kinds of projectile have the same shape.
  world.createObject("Rocket").addComponent<game::Rocket>().owner = -1;
  eng::SceneObject& pool = world.createObject("Blood");
  pool.setLocalScale({0.03f, 0.001f, 0.02f});
  pool.addComponent<game::Blood>().timer = 4.0f;
  // The counts are one shared record returned by reference. Clearing it first removes whatever
  // earlier tests in this process counted.
  combatCounts() = {};
  ++combatCounts().hits[CombatCounts::getDamage2b];
  combatCounts().flights = 3;

  const Json c = worldSnapshot(world).at("combat");
  EXPECT_EQ(c.at("projectiles"), Json::parse(R"j([
      {"kind": "bullet", "owner": 2, "damage": 20.0, "firstFlag": true, "timer": 16.0, "position": [1.0, 2.0, 3.0]},
      {"kind": "Rocket", "owner": -1, "damage": null, "firstFlag": true, "timer": 20.0, "position": [0.0, 0.0, 0.0]}])j"));
  EXPECT_EQ(c.at("pools"), Json::parse(R"j([{"position": [0.0, 0.0, 0.0], "timer": 4.0, "timer2": 300.0,
                                              "scale": [0.03, 0.001, 0.02]}])j"));
  EXPECT_EQ(c.at("explosives"),
            Json::parse(R"j([{"path": "/Items/BigTimeBomb", "name": "BigTimeBomb", "kind": "TimeBomb", "trigger": true,
                              "timer": 2.5, "position": [0.0, 0.0, 0.0], "holder": 0},
                             {"path": "/Items/Mine", "name": "Mine", "kind": "Mime", "trigger": false,
                              "safetyTimer": 2.0, "position": [0.0, 0.0, 0.0], "holder": -1}])j"));
  const Json& counts = c.at("counts");
  // Every kind of hit is listed, including those at 0, so that a reader can tell none counted from
  // not recorded.
  EXPECT_EQ(counts.at("hits"), Json::parse(R"({"getDamage2": 0, "getDamage2b": 1, "getDamage3": 0, "getDamage": 0})"));
  EXPECT_EQ(counts.at("flights"), 3);
  EXPECT_EQ(counts.at("shots").at("bullet"), 0) << "a shot is counted when it starts, not when it is made";
  Main::resetSceneStatics();
  EXPECT_EQ(combatCounts().flights, 0u) << "a new scene starts its counts from nothing";
}

// Here items are found by the components they carry, whatever the object is called. The
// incinerator appears twice: in this list and, through the manager's reference, in the main
// record.
TEST_F(SnapshotTest, ItemComponentsByTheirFieldsAndTheManagersIncinerator) {
  auto& gun = world.createObject("Pistol");
  auto& w = gun.addComponent<game::weapon>();
  w.maxBullets = 12;
  w.bullets = 5;
  w.magazine = 2;
  auto& bottle = world.createObject("medicine", &gun);
  bottle.addComponent<game::Medicine>().no = 4;
  auto& furnace = world.createObject("Incinerator");
  auto& in = furnace.addComponent<game::incinerator>();
  in.state = 2;
  in.sw = 3;
  in.burnTimer = 12.5f;
  main->incinerator = &in;
  // The bench carries none of these components, so it must not add a fourth entry.
  world.createObject("Bench");
  const Json j = worldSnapshot(world);
  const Json& items = j.at("itemComponents");
  ASSERT_EQ(items.size(), 3u) << "only objects that carry one";
  // The component's fields sit in an object named after its type, next to the path. In the main
  // record below, the incinerator's fields lie directly beside the path instead.
  EXPECT_EQ(items[0], Json::parse(R"({"path": "/Pistol", "weapon": {"maxBullets": 12, "bullets": 5, "magazine": 2}})"));
  EXPECT_EQ(items[1], Json::parse(R"({"path": "/Pistol/medicine", "Medicine": {"no": 4, "name": ""}})"));
  EXPECT_EQ(items[2].at("incinerator").at("burnTimer"), 12.5);
  EXPECT_EQ(j.at("main").at("incinerator"),
            Json::parse(R"({"path": "/Incinerator", "state": 2, "sw": 3, "burnTimer": 12.5})"));
}

// Every object with a catalogue name is an item, wherever it is: in a hand or a torso slot (the
// holder and the slot), lying about, on a counter; a copy's suffix or another name is not one.
TEST_F(SnapshotTest, ItemsWithHolderSlotPlaceAndRecords) {
  spawnCast(4);
  eng::SceneObject& loose = world.createObject("Items");
  eng::SceneObject& knife = world.createObject("Knife", &Main::character(2)->object());
  // holdItem gives the slot "hand" and holdItem2 the slot "torso". Being a child of the character
  // only decides the path.
  Main::character(2)->holdItem = &knife;
  eng::SceneObject& cola = world.createObject("Cola", &Main::character(3)->object());
  Main::character(3)->holdItem2 = &cola;
  eng::SceneObject& gun = world.createObject("Pistol", &loose);
  gun.setPosition({1.0f, 0.5f, -2.0f});
  auto& w = gun.addComponent<game::weapon>();
  w.maxBullets = 12;
  w.bullets = 5;
  w.magazine = 2;
  auto& s = world.createObject("syringe", &loose).addComponent<game::Syringe>();
  s.empty = false;
  s.mname = "sleep";
  s.no = 2;
  world.createObject("medicine", &loose).addComponent<game::Medicine>().no = 4;
  // The goods on the counter are made before the chair but expected after it: the list follows the
  // hierarchy, so everything under Items comes before Counter.
  auto& good = world.createObject("item", &world.createObject("Counter")).addComponent<game::buy>();
  good.itemName = "medicine";
  good.price = 500;
  good.no = 1;
  world.createObject("Chair", &loose).addComponent<game::chair>().reserveNo = 3;
  world.createObject("Pistol(Clone)", &loose);
  world.createObject("Bench", &loose);

  const Json items = worldSnapshot(world).at("items");
  // The seven are Knife, Cola, Pistol, syringe, medicine, Chair and item. Failing here prints the
  // whole list and stops before the indexed checks.
  ASSERT_EQ(items.size(), 7u) << items.dump();
  EXPECT_EQ(items[0], Json::parse(R"({"path": "/ch2/Knife", "itemNo": 102, "holder": 2, "slot": "hand",
                                      "position": [0.0, 0.0, 0.0]})"));
  EXPECT_EQ(items[1], Json::parse(R"({"path": "/ch3/Cola", "itemNo": 0, "holder": 3, "slot": "torso",
                                      "position": [0.0, 0.0, 0.0]})"));
  EXPECT_EQ(items[2], Json::parse(R"({"path": "/Items/Pistol", "itemNo": 108, "holder": -1, "slot": null,
                                      "position": [1.0, 0.5, -2.0],
                                      "weapon": {"maxBullets": 12, "bullets": 5, "magazine": 2}})"));
  EXPECT_EQ(items[3].at("Syringe"), Json::parse(R"({"empty": false, "mname": "sleep", "no": 2})"));
  EXPECT_EQ(items[3].at("itemNo"), 121);
  EXPECT_EQ(items[4].at("Medicine"), Json::parse(R"({"no": 4, "name": ""})"));
  EXPECT_EQ(items[4].at("itemNo"), 13);
  EXPECT_EQ(items[5].at("path"), "/Items/Chair");
  EXPECT_EQ(items[5].at("chair"), Json::parse(R"({"reserveNo": 3})"));
  EXPECT_EQ(items[6].at("path"), "/Counter/item");
  EXPECT_EQ(items[6].at("buy"), Json::parse(R"({"itemName": "medicine", "price": 500, "no": 1})"));
  EXPECT_EQ(items[6].at("holder"), -1);
}

// What the costume change shows is the character's shownCosNo, -1 until the first change; the
// record's own costume stays.
TEST_F(SnapshotTest, TheShownCostumeIsNotedApartFromTheRecord) {
  spawnCast(4);
  Character& c = *Main::character(3);
  // The record's costume differs from the one shown later, 10 against 6, so a mix-up of the two
  // fields would be noticed.
  c.cosNo = 10;
  EXPECT_EQ(worldSnapshot(world).at("characters").at(3).at("shownCosNo"), -1);
  main->costumeEyeChange(3, 6, 0, 0);
  const Json entry = worldSnapshot(world).at("characters").at(3);
  EXPECT_EQ(entry.at("shownCosNo"), 6);
  EXPECT_EQ(entry.at("cosNo"), 10);
  EXPECT_EQ(Main::character(2)->shownCosNo, -1) << "only the character named";
  main->costumeEyeChange(99, 6, 0, 0);  // a number with no character changes nothing
}

// The matrix has one row and one column for each possible character number, which makes it large,
// so the default options leave it out.
TEST_F(SnapshotTest, ReputationMatrixOnlyWhenAsked) {
  spawnCast(3);
  Character& c = *Main::character(1);
  c.reputation.assign(Main::maxPlayer, 0.0f);
  c.reputation[2] = 12.5f;

  EXPECT_FALSE(worldSnapshot(world).at("main").contains("reputation"));
  SnapshotOptions options;
  options.reputation = true;
  const Json rows = worldSnapshot(world, options).at("main").at("reputation");
  // The size follows maxPlayer and not the three characters made, so a row's index is always the
  // number of the one who holds the opinion.
  ASSERT_EQ(rows.size(), static_cast<size_t>(Main::maxPlayer));
  // Rows of numbers without opinions (no character, or none held) are null.
  EXPECT_TRUE(rows.at(0).is_null());
  EXPECT_TRUE(rows.at(69).is_null());
  ASSERT_EQ(rows.at(1).size(), static_cast<size_t>(Main::maxPlayer));
  EXPECT_EQ(rows.at(1).at(2), 12.5);
  EXPECT_EQ(rows.at(1).at(3), 0.0);
}

// The test never clears holdItem itself. After the object is destroyed and a frame has passed, the
// reference must read as empty, or the dump would follow it to an object that is gone.
TEST_F(SnapshotTest, ReferenceToADestroyedObjectReadsNull) {
  spawnCast(1);
  Character& c = *Main::character(0);
  eng::SceneObject& item = world.createObject("Knife");
  c.holdItem = &item;
  world.destroy(&item);
  const eng::LogCapture quiet;  // the manager's start-up misses the school
  world.step();
  EXPECT_EQ(characterSnapshot(c).at("holdItem"), nullptr);
}

// The byte 0xff can't occur in UTF-8, and the JSON library throws on such text by default. A
// single bad name must not cost the whole dump, so the byte becomes the replacement character, EF
// BF BD in UTF-8.
TEST_F(SnapshotTest, TextWithBadBytesIsWrittenWithReplacements) {
  spawnCast(1);
  Main::character(0)->busName = std::string("bus\xff");
  const std::string text = snapshotText(world);
  // The text closes with the brace of the outer object and one line break.
  EXPECT_TRUE(text.ends_with("}\n"));
  EXPECT_NE(text.find("\"busName\": \"bus\xef\xbf\xbd\""), std::string::npos);
}

TEST(StateName, NamesEveryStateCode) {
  using st = Character::st;
  // Codes -1 and 37 lie just outside the range on either side. They give an empty name, which is
  // how an unknown code is told from a state.
  struct Case {
    int code;
    const char* name;
  } cases[] = {{st::freetime, "freetime"},         {st::gotoClassRoom, "gotoClassRoom"}, {st::toGameClub, "toGameClub"},
               {st::allSchoolMeetings, "allSchoolMeetings"}, {st::actToilet, "actToilet"},   {st::zombie2, "zombie2"},
               {st::idle, "idle"},                 {-1, ""},                            {37, ""}};
  for (const Case& c : cases) EXPECT_EQ(stateName(c.code), c.name) << c.code;
  // Every code from 0 to 36 is a state.
  for (int code = 0; code <= 36; ++code) EXPECT_FALSE(stateName(code).empty()) << code;
}

}  // namespace
}  // namespace game
