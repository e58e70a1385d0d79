/*
 * Instantiates JSON resources as live object copies in a world and checks their pose, parent,
 * name, inner links and caching, along with the refusal of bad paths and broken text. Most tests
 * share a fixture whose world reads from the fixture folder and whose log capture shows what a
 * failed call wrote. Component types have to be registered before a resource that uses them is
 * built, so the fixture does this in SetUp. The cache test makes its own folder and worlds
 * instead, because it rewrites a file between two reads.
 */
#include <gtest/gtest.h>

#include "tests/engine/expect_vec.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"

namespace {

using eng::FieldReader;
using eng::SceneObject;
using eng::Vec3;

using eng::testing::expectNear;

struct TestNote : eng::Component {
  std::string note;
};

struct TestLink : eng::Component {
  // Points into the object tree owned by the world; the component does not own it.
  SceneObject* target = nullptr;
};

eng::WorldDef withAssets(const std::filesystem::path& root) {
  eng::WorldDef def;
  def.assetRoot = root;
  return def;
}

// Runs again for each test, so within one process the same type names are registered repeatedly
// and that has to be accepted. Both fields are read without a fallback, which makes them required
// in any resource that uses these types.
void registerTestTypes() {
  eng::registerComponent<TestNote>("TestNote", [](TestNote& n, const FieldReader& f) { n.note = f.string("note"); });
  eng::registerComponent<TestLink>("TestLink", [](TestLink& l, const FieldReader& f) { l.target = &f.object("target"); });
}

struct ResourcesTest : ::testing::Test {
  void SetUp() override { registerTestTypes(); }
  eng::World world{withAssets(SCHOOL_FIXTURE_DIR)};
  // Bound from world while the fixture is constructed, so world must stay declared above it.
  eng::Resources& resources = world.resources();
  eng::LogCapture log;
};

TEST_F(ResourcesTest, CopyIsNamedCloneAndPlacedAtTheGivenWorldPose) {
  const eng::Quat turn = eng::euler(0, 90, 0);
  SceneObject* crate = resources.instantiate("props/Crate", {5, 0, 1}, turn);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->name(), "Crate(Clone)");
  EXPECT_EQ(crate->parent(), nullptr);
  expectNear(crate->position(), {5, 0, 1});
  EXPECT_LT(eng::angle(crate->rotation(), turn), 0.01f);
  // The call gives a position and a rotation but no scale, so the scale still comes from the file.
  expectNear(crate->localScale(), {2, 2, 2});
  // Only the root gets the suffix; children keep their file pose under it.
  SceneObject* lid = crate->find("Lid");
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(lid->path(), "/Crate(Clone)/Lid");
  expectNear(lid->position(), {5, 2, 1});  // one up, doubled by the crate's scale
  EXPECT_NE(crate->find("Slat0"), nullptr);
  expectNear(crate->find("Slat1")->localPosition(), {0, 0.25f, 0});
  ASSERT_NE(lid->getComponent<TestNote>(), nullptr);
  EXPECT_EQ(lid->getComponent<TestNote>()->note, "lid");
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ResourcesTest, CopyUnderAParentKeepsTheGivenWorldPose) {
  SceneObject& shelf = world.createObject("Shelf");
  shelf.setPosition({10, 1, 0});
  shelf.setEulerAngles({0, 180, 0});
  // The pose is in world space even with a parent. Under a shelf at (10, 1, 0) turned half round,
  // the crate's local position has to become (7, -1, -3) for it to stand at (3, 0, 3).
  SceneObject* crate = resources.instantiate("props/Crate", {3, 0, 3}, eng::kIdentity, &shelf);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->parent(), &shelf);
  EXPECT_EQ(crate->path(), "/Shelf/Crate(Clone)");
  expectNear(crate->position(), {3, 0, 3});
  EXPECT_LT(eng::angle(crate->rotation(), eng::kIdentity), 0.01f);
}

TEST_F(ResourcesTest, CopyWithoutAPoseTakesTheResourcesOwnPoseAndDefaultName) {
  SceneObject* lamp = resources.instantiate("Lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->name(), "Lamp(Clone)");  // the file has no name: the last path segment
  expectNear(lamp->position(), {1, 2, 3});
  EXPECT_LT(eng::angle(lamp->rotation(), eng::euler(0, 45, 0)), 0.01f);

  SceneObject& post = world.createObject("Post");
  post.setPosition({0, 10, 0});
  // With no pose given, the file's pose counts as local to the parent, so (1, 2, 3) under a post
  // at (0, 10, 0) ends at (1, 12, 3) in the world.
  SceneObject* onPost = resources.instantiate("Lamp", &post);
  ASSERT_NE(onPost, nullptr);
  expectNear(onPost->localPosition(), {1, 2, 3});
  expectNear(onPost->position(), {1, 12, 3});
}

TEST_F(ResourcesTest, ObjectPathsInsideAResourceNameTheSameCopy) {
  SceneObject* a = resources.instantiate("props/Crate", {0, 0, 0}, eng::kIdentity);
  SceneObject* b = resources.instantiate("props/Crate", {4, 0, 0}, eng::kIdentity);
  ASSERT_TRUE(a && b);
  // Both links come from the same path text, yet each has to land on the lid of its own copy; a
  // link resolved once and shared would make b point into a.
  EXPECT_EQ(a->getComponent<TestLink>()->target, a->find("Lid"));
  EXPECT_EQ(b->getComponent<TestLink>()->target, b->find("Lid"));
}

TEST_F(ResourcesTest, ExistsForPresentFilesAndAddedResourcesOnly) {
  EXPECT_TRUE(resources.exists("props/Crate"));
  EXPECT_TRUE(resources.exists("Lamp"));
  EXPECT_FALSE(resources.exists("props/Nope"));
  // The scene tests load a file from that very place in the fixture folder, so the false answer
  // comes from the path rule and not from a missing file.
  EXPECT_FALSE(resources.exists("../scenes/tiny"));
  EXPECT_FALSE(resources.exists("foods/Tuna"));
  // Added text needs no file on disk. It has no root name either, so the copy is named after the
  // last path segment, as with a file.
  resources.add("foods/Tuna", R"({"children": [{"name": "Can"}]})");
  EXPECT_TRUE(resources.exists("foods/Tuna"));
  SceneObject* tuna = resources.instantiate("foods/Tuna", {0, 0, 0}, eng::kIdentity);
  ASSERT_NE(tuna, nullptr);
  EXPECT_EQ(tuna->name(), "Tuna(Clone)");
  EXPECT_NE(tuna->find("Can"), nullptr);
}

TEST_F(ResourcesTest, AddingBadTextThrowsNamingThePathAndObject) {
  try {
    // Text is checked when it is added, not at the first instantiate, so the caller gets the error
    // where the text is supplied.
    resources.add("foods/Bad", R"({"name": "Bad", "children": [{"name": "X", "scale": 2}]})");
    FAIL() << "no error";
  } catch (const eng::SceneLoadError& e) {
    EXPECT_STREQ(e.what(), "resource 'foods/Bad': /Bad/X: 'scale' must be 3 numbers [x, y, z]");
  }
  EXPECT_THROW(resources.add("../Bad", R"({"name": "Bad"})"), eng::SceneLoadError);
  // instantiate hands back a single root object, which a root repeated twice could not provide.
  EXPECT_THROW(resources.add("foods/Rep", R"({"name": "R{i}", "repeat": {"count": 2}})"), eng::SceneLoadError);
}

// Paths that must answer null, and what the log line must say about them.
struct RefusedCase {
  const char* path;
  // A fragment of the expected log line, matched with contains rather than as the whole text.
  const char* logged;
};

class RefusedPathTest : public ResourcesTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPathTest, AnswersNullAndLogsOnce) {
  const RefusedCase& c = GetParam();
  // Both overloads are called with the same path. Each must answer null, but the second failure
  // adds no second line, which keeps a call repeated every frame from flooding the log.
  EXPECT_EQ(resources.instantiate(c.path, {0, 0, 0}, eng::kIdentity), nullptr);
  EXPECT_EQ(resources.instantiate(c.path), nullptr);
  EXPECT_EQ(log.lines().size(), 1u);
  // The check for an empty log comes first because front() on an empty vector is undefined.
  EXPECT_TRUE(log.contains(c.logged)) << (log.lines().empty() ? "" : log.lines().front());
  EXPECT_EQ(world.objectCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPathTest,
                         ::testing::Values(RefusedCase{"props/Missing", "no resource 'props/Missing'"},
                                           RefusedCase{"../scenes/tiny", "may not hold '..'"},
                                           RefusedCase{"props/../../scenes/tiny", "may not hold '..'"},
                                           RefusedCase{"/etc/passwd", "is absolute"},
                                           RefusedCase{"props\\Crate", "backslash"},
                                           RefusedCase{"props//Crate", "empty or '.' segment"},
                                           RefusedCase{"./Lamp", "empty or '.' segment"},
                                           RefusedCase{"", "is empty"}));

TEST_F(ResourcesTest, BrokenFileIsLoggedOnceWithFileAndLine) {
  EXPECT_FALSE(resources.exists("broken/Syntax"));
  // The failure is already known from exists, so the two calls together leave one log line.
  EXPECT_EQ(resources.instantiate("broken/Syntax"), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("broken/Syntax.json: JSON syntax error at line 4")) << log.lines().front();
}

TEST_F(ResourcesTest, ResourceFailingItsComponentFieldsIsLoggedOnceAndLeavesNothingLive) {
  EXPECT_TRUE(resources.exists("broken/BadField"));  // the structure is sound; fields are read when built
  EXPECT_EQ(resources.instantiate("broken/BadField", {0, 0, 0}, eng::kIdentity), nullptr);
  EXPECT_EQ(resources.instantiate("broken/BadField", {0, 0, 0}, eng::kIdentity), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("broken/BadField.json: /BadField/Part: component 'TestNote': field 'note' must be a string"))
      << log.lines().front();
  // The failed build is remembered: the same path that existed above now answers false.
  EXPECT_FALSE(resources.exists("broken/BadField"));
  // Destroyed objects may last until the end of a frame, so one step passes before they are
  // counted.
  world.step();
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST(ResourcesCache, FileIsReadOnceAndCached) {
  registerTestTypes();
  // The process id in the folder name keeps test processes running at the same time out of each
  // other's files.
  const auto root = std::filesystem::temp_directory_path() / ("resources_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "resources");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the world reads it.
  std::ofstream(root / "resources" / "Box.json") << R"({"name": "First"})";
  {
    eng::World world{withAssets(root)};
    EXPECT_EQ(world.resources().instantiate("Box")->name(), "First(Clone)");
    std::ofstream(root / "resources" / "Box.json") << R"({"name": "Second"})";
    // The file now says Second, so First can only come from the text this world has already read.
    EXPECT_EQ(world.resources().instantiate("Box")->name(), "First(Clone)");
  }
  {
    eng::World fresh{withAssets(root)};  // another world reads the file anew
    EXPECT_EQ(fresh.resources().instantiate("Box")->name(), "Second(Clone)");
  }
  std::filesystem::remove_all(root);
}

}  // namespace
