/*
 * Loads JSON scene files into a world and checks the objects that result, or the error when a file
 * is faulty. Registered test components copy their fields through a FieldReader into plain
 * members, so a test loads a scene and then compares those members with what the world's own
 * lookups find. Faulty scenes come from a table; one parametrised test writes each to a temporary
 * file, loads it and checks the message and that nothing stays live. The layer tests at the end
 * need no world, since the layer functions take none and so share their names across worlds.
 */
#include <gtest/gtest.h>

#include "tests/engine/expect_vec.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"

namespace {

using eng::FieldReader;
using eng::SceneLoadError;
using eng::SceneObject;
using eng::Vec3;

const std::filesystem::path kFixtures = SCHOOL_FIXTURE_DIR;
// Built from the constant above, which works because globals in one source file are initialised in
// order of definition.
const std::filesystem::path kTiny = kFixtures / "scenes" / "tiny.json";

using eng::testing::expectNear;

struct TestMarker : eng::Component {
  std::string note;
};

// Not a component: one entry of the door's list of records.
struct TestState {
  std::string name;
  float seconds = 0;
};

struct TestDoor : eng::Behaviour {
  // Counts the doors in existence across all worlds, so a reload that leaked the old door would
  // show 2.
  static inline int live = 0;
  TestDoor() { ++live; }
  ~TestDoor() override { --live; }
  float speed = 0;
  bool open = false;
  int count = 0;
  std::string label;
  Vec3 axis{0.0f};
  // The object pointers here are not owned; they stay good only while the loaded scene lives.
  SceneObject* target = nullptr;
  TestMarker* targetMarker = nullptr;  // of the target, filled once the whole file is built
  SceneObject* hidden = nullptr;
  std::vector<SceneObject*> stops;
  std::vector<TestState> states;
};

struct TestSeat : eng::Component {
  SceneObject* desk = nullptr;
  std::string label;
};

// The readers decide which fields are required: a read without a fallback fails the load when the
// field is absent, while one with a fallback supplies that value, such as 3 for a missing count.
void registerTestTypes() {
  eng::registerComponent<TestMarker>("TestMarker",
                                     [](TestMarker& m, const FieldReader& f) { m.note = f.string("note", ""); });
  eng::registerComponent<TestDoor>("TestDoor", [](TestDoor& d, const FieldReader& f) {
    d.speed = f.number("speed");
    d.open = f.boolean("open", false);
    d.count = f.integer("count", 3);
    d.label = f.string("label", "door");
    d.axis = f.vec3("axis", eng::kUp);
    d.target = f.optionalObject("target");
    // The target may stand later in the file and not have its components yet, so looking up its
    // marker is put off until the whole file is built. The callback holds a reference to the door,
    // which must therefore stay at its address until then.
    if (d.target)
      f.objectLater("target", [&d](SceneObject& t) { d.targetMarker = t.getComponent<TestMarker>(); });
    d.hidden = f.optionalObject("hidden");
    d.stops = f.objects("stops");
    // Each record gets a reader of its own, which is how an error can name a place such as
    // 'states[1].name'. A record without seconds gets 1.
    for (const FieldReader& s : f.records("states")) d.states.push_back({s.string("name"), s.number("seconds", 1.0f)});
  });
  eng::registerComponent<TestSeat>("TestSeat", [](TestSeat& s, const FieldReader& f) {
    // Taken as a reference, so the path is required and has to name an object in the file.
    s.desk = &f.object("desk");
    s.label = f.string("label");
  });
}

struct SceneFileTest : ::testing::Test {
  void SetUp() override { registerTestTypes(); }
  eng::World world;
};

TEST_F(SceneFileTest, FixtureLoadsWithHierarchyPosesActivityAndLayers) {
  eng::loadScene(world, kTiny);

  ASSERT_EQ(world.roots().size(), 2u);
  SceneObject* school = world.find("/School");
  ASSERT_NE(school, nullptr);
  EXPECT_EQ(school->childCount(), 5);  // Door and four desks
  SceneObject* door = world.find("/School/Door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->tag(), "Door");
  EXPECT_EQ(door->layer(), 8);
  // The built-in numbers end at 7, so these two are layers defined on top of them.
  EXPECT_EQ(eng::layerFromName("Character"), 8);
  EXPECT_EQ(eng::layerFromName("Player"), 9);
  // School at x = 10 turned 90 degrees about y: its local forward is world +x.
  expectNear(door->localPosition(), {0, 0, 5});
  // The door stands 5 along the school's forward axis, so x becomes 10 + 5 = 15.
  expectNear(door->position(), {15, 0, 0});
  expectNear(door->forward(), {1, 0, 0});

  // The plain find skips inactive objects, so the hidden one has to be looked up this way.
  SceneObject* hidden = world.findIncludingInactive("/WayPoint/Hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->activeSelf());
  EXPECT_EQ(hidden->layer(), 9);
  expectNear(hidden->localScale(), {2, 2, 2});
  // Below an inactive parent the child is not found by the plain lookup either.
  EXPECT_EQ(world.find("/WayPoint/Hidden/Inner"), nullptr);
  EXPECT_NE(world.findIncludingInactive("/WayPoint/Hidden/Inner"), nullptr);
  // Tag and layer defaults for an object that sets neither.
  EXPECT_EQ(world.find("/WayPoint/Spawn")->tag(), "Untagged");
  EXPECT_EQ(world.find("/WayPoint/Spawn")->layer(), 0);
}

TEST_F(SceneFileTest, ComponentFieldsAreReadAndObjectPathsResolveWithinTheFile) {
  eng::loadScene(world, kTiny);
  auto* door = world.find("/School/Door")->getComponent<TestDoor>();
  ASSERT_NE(door, nullptr);
  EXPECT_FLOAT_EQ(door->speed, 2.5f);
  EXPECT_TRUE(door->open);
  EXPECT_EQ(door->count, 3);  // fallback
  EXPECT_EQ(door->label, "front door");
  expectNear(door->axis, {0, 1, 0});
  // Later in the file than the door, and inactive: both resolve.
  EXPECT_EQ(door->target, world.find("/WayPoint/Spawn"));
  EXPECT_EQ(door->hidden, world.findIncludingInactive("/WayPoint/Hidden/Inner"));
  ASSERT_NE(door->targetMarker, nullptr);
  EXPECT_EQ(door->targetMarker->note, "spawn");
  // The list keeps the order of the file, and its second path names an object produced by a
  // repeat.
  EXPECT_EQ(door->stops, (std::vector<SceneObject*>{world.find("/WayPoint/Spawn"), world.find("/School/Desk2/Seat2")}));
  ASSERT_EQ(door->states.size(), 2u);
  EXPECT_EQ(door->states[1].name, "open");
  EXPECT_FLOAT_EQ(door->states[1].seconds, 1.5f);
}

TEST_F(SceneFileTest, RepeatExpandsNamesPositionsAndStringFields) {
  eng::loadScene(world, kTiny);
  for (int i = 1; i <= 4; ++i) {
    const std::string desk = "/School/Desk" + std::to_string(i);
    SceneObject* d = world.find(desk);
    ASSERT_NE(d, nullptr) << desk;
    // The copies start at x = -3 and stand 2 apart, so the third is at -3 + 2 * 2 = 1.
    expectNear(d->localPosition(), {-3.0f + 2.0f * static_cast<float>(i - 1), 0, 2});
    SceneObject* seat = world.find(desk + "/Seat" + std::to_string(i));
    ASSERT_NE(seat, nullptr) << desk;
    auto* s = seat->getComponent<TestSeat>();
    ASSERT_NE(s, nullptr);
    // The index is filled in inside path fields too: every seat points to its own desk, not to the
    // first one.
    EXPECT_EQ(s->desk, d);
    EXPECT_EQ(s->label, "seat " + std::to_string(i));
  }
  // The numbering runs from 1 to 4, so the neighbours on both sides must be missing.
  EXPECT_EQ(world.find("/School/Desk0"), nullptr);
  EXPECT_EQ(world.find("/School/Desk5"), nullptr);
}

TEST_F(SceneFileTest, ReloadingTheSameFileRebuildsEveryObject) {
  // Outside a frame the request is carried out at once, so the objects can be counted without a
  // step.
  world.requestSceneLoad(kTiny);
  const size_t count = world.objectCount();
  // A Ref turns empty when its object is destroyed, where a raw pointer would be left dangling.
  // That is what lets the test see the old door go.
  eng::Ref<SceneObject> oldDoor = world.find("/School/Door");
  ASSERT_TRUE(oldDoor);
  EXPECT_EQ(TestDoor::live, 1);

  world.requestSceneLoad(kTiny);
  EXPECT_FALSE(oldDoor);
  EXPECT_EQ(world.objectCount(), count);
  EXPECT_EQ(TestDoor::live, 1);
  EXPECT_EQ(world.roots().size(), 2u);
  auto* door = world.find("/School/Door")->getComponent<TestDoor>();
  // The link has to lead to the new spawn point, not to the one destroyed with the old scene.
  EXPECT_EQ(door->target, world.find("/WayPoint/Spawn"));
}

struct Reloader : eng::Behaviour {
  void update() override {
    // Inside a frame the load is deferred, so this component is still alive when the next line
    // writes to it.
    if (!done) world().requestSceneLoad(kTiny);
    done = true;
  }
  bool done = false;
};

TEST_F(SceneFileTest, ReloadRequestedInsideAFrameHappensAtItsEnd) {
  eng::loadScene(world, kTiny);
  eng::Ref<SceneObject> oldDoor = world.find("/School/Door");
  world.find("/WayPoint")->addComponent<Reloader>();
  // One step covers both the update that makes the request and the load at the end of the frame.
  world.step();
  EXPECT_FALSE(oldDoor);
  ASSERT_NE(world.find("/School/Door"), nullptr);
  EXPECT_EQ(TestDoor::live, 1);
  // The component was added by the test and is not in the file, so its absence shows that the way
  // point was rebuilt and not reused.
  EXPECT_EQ(world.find("/WayPoint")->getComponent<Reloader>(), nullptr);
}

TEST_F(SceneFileTest, RequireObjectsNamesTheFirstMissingPath) {
  eng::loadScene(world, kTiny);
  // Inactive objects count as present, and a path may also be given without the leading slash.
  EXPECT_NO_THROW(eng::requireObjects(world, kTiny, {"/WayPoint/Spawn", "/WayPoint/Hidden/Inner", "Desk3/Seat3"}));
  try {
    // The file name serves only the message here; the world still holds the small fixture scene.
    eng::requireObjects(world, "assets/scenes/school.json", {"/WayPoint/Spawn", "/WayPoint/Gate", "/Canvas"});
    FAIL() << "no error";
  } catch (const SceneLoadError& e) {
    // Only the first missing path in list order is named, though '/Canvas' is missing as well.
    EXPECT_STREQ(e.what(), "assets/scenes/school.json: required object '/WayPoint/Gate' is missing");
  }
}

TEST_F(SceneFileTest, MissingFileNamesTheFile) {
  try {
    eng::loadScene(world, kFixtures / "scenes" / "nope.json");
    FAIL() << "no error";
  } catch (const SceneLoadError& e) {
    EXPECT_NE(std::string(e.what()).find("nope.json: scene file is missing"), std::string::npos) << e.what();
  }
}

// A broken file: its text and what the message must hold beyond the file name.
struct BrokenCase {
  // Becomes the test's name after cleaning, so labels must still differ once other characters are
  // turned into underscores.
  const char* label;
  const char* text;
  // Every one of these pieces has to occur in the message.
  std::vector<std::string> expected;
};

// An object without a usable name is reported by its place, as in /A/children[1], and a repeated
// one by its expanded name. The nested repeat shows the object limit: every A brings itself and
// 1000 children, so A0 to A18 make 19 * 1001 = 19019 objects. A19 is number 19020, and its child
// B980, the 981st, is number 20001 and the first past the limit. In the index case the first copy
// still fits at 2147483647, but the second would pass the largest int.
const BrokenCase kBroken[] = {
    {"syntax", "{\"objects\": [\n  {\"name\": \"A\",,}\n]}", {"JSON syntax error at line 2, column"}},
    {"number too large", R"({"objects": [{"name": "A", "position": [1E400, 0, 0]}]})",
     {"JSON: number overflow parsing '1E400'"}},
    {"top-level key", R"({"objects": [], "object": []})", {"unknown key 'object'"}},
    {"no objects", R"({"layers": {}})", {"'objects' is missing"}},
    {"objects not a list", R"({"objects": {"name": "A"}})", {"'objects' must be an array"}},
    {"object not an object", R"({"objects": [{"name": "A", "children": [3]}]})",
     {"/A/children[0]: an object must be a JSON object, not a number"}},
    {"unknown key", R"({"objects": [{"name": "A", "children": [{"name": "B", "colour": 1}]}]})",
     {"/A/B: unknown key 'colour'"}},
    {"missing name", R"({"objects": [{"name": "A", "children": [{"name": "B"}, {"tag": "T"}]}]})",
     {"/A/children[1]: 'name' is missing"}},
    {"empty name", R"({"objects": [{"name": ""}]})", {"/objects[0]: 'name' is empty"}},
    {"slash in name", R"({"objects": [{"name": "A", "children": [{"name": "B/C"}]}]})",
     {"/A/children[0]: name 'B/C' contains '/'"}},
    {"wrong type", R"({"objects": [{"name": "A", "active": "yes"}]})", {"/A: 'active' must be true or false, not a string"}},
    {"tag not a string", R"({"objects": [{"name": "A", "tag": 5}]})", {"/A: 'tag' must be a string"}},
    {"short vector", R"({"objects": [{"name": "A", "children": [{"name": "B", "position": [1, 2]}]}]})",
     {"/A/B: 'position' must be 3 numbers"}},
    {"vector of strings", R"({"objects": [{"name": "A", "scale": ["1", "2", "3"]}]})", {"/A: 'scale' must be 3 numbers"}},
    {"unknown layer", R"({"objects": [{"name": "A", "layer": "Nowhere"}]})", {"/A: unknown layer 'Nowhere'"}},
    {"layer out of range", R"({"objects": [{"name": "A", "layer": 32}]})", {"/A: 'layer' number must be"}},
    {"layer name taken", R"({"layers": {"Default": 12}, "objects": []})", {"layers: 'Default' is already layer 0"}},
    {"built-in layer number", R"({"layers": {"Low": 3}, "objects": []})", {"layers: 'Low': numbers 0 to 7 are built in"}},
    {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
     {"/A: unknown component type 'Nope'"}},
    {"component without type", R"({"objects": [{"name": "A", "components": [{"speed": 1}]}]})",
     {"/A: components[0]: 'type' is missing"}},
    {"bad repeat count", R"({"objects": [{"name": "D{i}", "repeat": {"count": -1}}]})",
     {"/D0: 'repeat': 'count' must be a whole number"}},
    {"repeat key", R"({"objects": [{"name": "D{i}", "repeat": {"count": 2, "step": 1}}]})",
     {"/D0: 'repeat': unknown key 'step'"}},
    {"repeat not an object", R"({"objects": [{"name": "D{i}", "repeat": 3}]})", {"/D0: 'repeat' must be an object"}},
    {"index outside repeat", R"({"objects": [{"name": "D{i}"}]})", {"/D{i}: name 'D{i}' uses {i} outside a repeat"}},
    {"repeat index past the largest",
     R"({"objects": [{"name": "D{i}", "repeat": {"count": 2, "start": 2147483647}}]})",
     {"/D2147483647: 'repeat': the last copy's index passes 2147483647"}},
    {"nested repeats making too many objects",
     R"({"objects": [{"name": "A{i}", "repeat": {"count": 1000}, "children": [{"name": "B{i}", "repeat": {"count": 1000}}]}]})",
     {"/A19/B980: the file makes more than 20000 objects"}},
    {"field wrong type",
     R"({"objects": [{"name": "School", "children": [{"name": "Desk{i}", "repeat": {"count": 2, "start": 3},
         "components": [{"type": "TestDoor", "speed": "{i}"}]}]}]})",
     {"/School/Desk3: component 'TestDoor': field 'speed' must be a number"}},
    {"field missing", R"({"objects": [{"name": "A", "components": [{"type": "TestDoor"}]}]})",
     {"/A: component 'TestDoor': field 'speed' is missing"}},
    {"field misspelt", R"({"objects": [{"name": "A", "components": [{"type": "TestDoor", "speed": 1, "sped": 2}]}]})",
     {"/A: component 'TestDoor': field 'sped' is unknown to component type 'TestDoor'"}},
    {"integer field", R"({"objects": [{"name": "A", "components": [{"type": "TestDoor", "speed": 1, "count": 1.5}]}]})",
     {"/A: component 'TestDoor': field 'count' must be a whole number"}},
    {"vector field", R"({"objects": [{"name": "A", "components": [{"type": "TestDoor", "speed": 1, "axis": [1]}]}]})",
     {"/A: component 'TestDoor': field 'axis' must be 3 numbers"}},
    {"record field",
     R"({"objects": [{"name": "A", "components": [{"type": "TestDoor", "speed": 1, "states": [{"name": "a"}, {"name": 2}]}]}]})",
     {"/A: component 'TestDoor': field 'states[1].name' must be a string"}},
    {"record field misspelt",
     R"({"objects": [{"name": "A", "components": [{"type": "TestDoor", "speed": 1, "states": [{"nam": "a"}]}]}]})",
     {"field 'states[0].name' is missing"}},
    {"missing object path",
     R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "TestDoor", "speed": 1, "target": "/A/C"}]}]}]})",
     {"/A/B: component 'TestDoor': field 'target' names no object '/A/C' in this file"}},
    {"missing path in a list",
     R"({"objects": [{"name": "A", "components": [{"type": "TestDoor", "speed": 1, "stops": ["/A", "Gone"]}]}]})",
     {"/A: component 'TestDoor': field 'stops' names no object 'Gone' in this file"}},
};

struct BrokenSceneTest : SceneFileTest, ::testing::WithParamInterface<BrokenCase> {
  // The process id keeps test processes running at the same time from sharing the folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("scene_file_test_" + std::to_string(::getpid()));
  void SetUp() override {
    // This override replaces the fixture's SetUp, so without the call the component types would be
    // unregistered and their cases would fail for the wrong reason.
    SceneFileTest::SetUp();
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_P(BrokenSceneTest, FailsNamingFileObjectPathAndFault) {
  const BrokenCase& c = GetParam();
  const std::filesystem::path file = dir / "broken.json";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load opens it.
  std::ofstream(file) << c.text;
  try {
    eng::loadScene(world, file);
    FAIL() << "no error for " << c.label;
  } catch (const SceneLoadError& e) {
    const std::string message = e.what();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the file name.
    EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
    for (const std::string& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
  // Nothing of a broken file stays live.
  world.step();
  // Objects built before the fault was found must be gone too; the step above gives them a frame
  // end to go at.
  EXPECT_EQ(world.objectCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenSceneTest, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenCase>& param) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "top-level key" becomes "top_level_key". The cast matters
                           // because isalnum is undefined for negative char values.
                           std::string name = param.param.label;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(Layers, BuiltInNamesAndMasks) {
  EXPECT_EQ(eng::layerFromName("Default"), 0);
  EXPECT_EQ(eng::layerFromName("Ignore Raycast"), 2);
  EXPECT_EQ(eng::layerFromName("UI"), 5);
  EXPECT_EQ(eng::layerFromName("Nowhere"), -1);
  EXPECT_EQ(eng::layerName(4), "Water");
  // Number 3 lies in the built-in range but has no name, and 40 is no layer at all; both give an
  // empty name.
  EXPECT_EQ(eng::layerName(3), "");
  EXPECT_EQ(eng::layerName(40), "");
  // Unknown names add no bit, so the mask is 1 + 16 = 17.
  EXPECT_EQ(eng::layerMask({"Default", "Water", "Nowhere"}), (1u << 0) | (1u << 4));
  EXPECT_EQ(eng::layerMask({}), 0u);
}

TEST(Layers, DefiningLayersRefusesConflictsAndLogsThem) {
  eng::LogCapture log;
  // Layer names are shared across the process, so the test uses names and high numbers of its own
  // to keep clear of those that scenes define.
  EXPECT_TRUE(eng::defineLayer("LayersTestA", 30));
  EXPECT_TRUE(eng::defineLayer("LayersTestA", 30));  // again, same: harmless
  EXPECT_EQ(eng::layerFromName("LayersTestA"), 30);
  EXPECT_EQ(eng::layerMask({"LayersTestA"}), 1u << 30);
  EXPECT_TRUE(log.lines().empty());

  // Five refusals for different reasons: the number is taken, the name already has another number,
  // 3 is in the built-in range, 32 is past the last layer, and the name is empty. Each writes one
  // log line.
  EXPECT_FALSE(eng::defineLayer("LayersTestB", 30));
  EXPECT_FALSE(eng::defineLayer("LayersTestA", 31));
  EXPECT_FALSE(eng::defineLayer("LayersTestC", 3));
  EXPECT_FALSE(eng::defineLayer("LayersTestC", 32));
  EXPECT_FALSE(eng::defineLayer("", 29));
  EXPECT_EQ(log.lines().size(), 5u);
  EXPECT_TRUE(log.contains("layer 30 is already named 'LayersTestA'"));
  EXPECT_EQ(eng::layerName(30), "LayersTestA");
  // A refused definition changes nothing, so 31 is still without a name.
  EXPECT_EQ(eng::layerName(31), "");
}

}  // namespace
