// The pool flags and the swimsuit in a real physics world: the three pool volumes (static
// triggers that tell the characters' `water`), characters made like the game's, with a controller,
// a trigger and limbs, walked in and out of the volumes by the test; and mines walked into.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/combat/explosives.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/world/water.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

constexpr float kStep = 0.03f;
const eng::Vec3 kAway(0.0f, 0.0f, -40.0f);
// The volumes, 10 m apart along x; the last is water with a swimming part inside it.
const eng::Vec3 kPoolArea(10.0f, 0.0f, 0.0f), kWater(20.0f, 0.0f, 0.0f), kSwim(30.0f, 0.0f, 0.0f),
    kNested(40.0f, 0.0f, 0.0f), kNestedWaterOnly(42.5f, 0.0f, 0.0f);

struct PoolWorld : LiveWorldFixture {
  PoolWorld() : LiveWorldFixture(3) {
    world.time().setFixedDeltaTime(kStep);
    main->setEnabled(false);
    volume("poolInTrigger", kPoolArea, eng::Vec3(4.0f));
    volume("waterCollider", kWater, eng::Vec3(4.0f));
    volume("swimCollider", kSwim, eng::Vec3(4.0f));
    volume("waterCollider", kNested + eng::Vec3(1.0f, 0.0f, 0.0f), eng::Vec3(6.0f, 4.0f, 4.0f));
    volume("swimCollider", kNested, eng::Vec3(2.0f, 4.0f, 4.0f));
    // Numbers 0 and 1 stand far away, so the next one made is the player.
    castMemberAt(eng::Vec3(0.0f, 0.0f, 300.0f)).setEnabled(false);
    castMemberAt(eng::Vec3(0.0f, 0.0f, 310.0f)).setEnabled(false);
  }

  void volume(const char* name, eng::Vec3 at, eng::Vec3 size) {
    auto& o = world.createObject(name);
    o.setPosition(at);
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{size, eng::Vec3(0.0f, 1.0f, 0.0f), true});
    o.addComponent<waterTouch>();
  }
  // A character the way the models are built: controller, kinematic body, a trigger and its
  // `water` on the root, and `limbs` limbs with bodies and triggers of their own; `parts` solid
  // parts with bodies of their own besides (what it holds, a vehicle's parts).
  Character& person(int type, int sex, int limbs = 2, int parts = 0) {
    auto& o = world.createObject("npc");
    o.setPosition(kAway);
    eng::RigidbodyDef kinematic;
    kinematic.isKinematic = true;
    o.addComponent<eng::Rigidbody>(kinematic);
    eng::CharacterControllerDef body;
    body.height = 1.7f;
    body.radius = 0.25f;
    body.center = eng::Vec3(0.0f, 0.85f, 0.0f);
    o.addComponent<eng::CharacterController>(body);
    eng::CapsuleColliderDef shell;
    shell.height = 1.6f;
    shell.radius = 0.3f;
    shell.center = eng::Vec3(0.0f, 0.85f, 0.0f);
    shell.isTrigger = true;
    o.addComponent<eng::CapsuleCollider>(shell);
    o.addComponent<water>();
    Character& c = castMember(o, {});
    for (int k = 0; k < limbs; ++k) {
      auto& limb = world.createObject("limb" + std::to_string(k), &o);
      limb.setLocalPosition(eng::Vec3(0.0f, 0.1f + 0.3f * static_cast<float>(k), 0.0f));
      limb.addComponent<eng::Rigidbody>(kinematic);
      limb.addComponent<eng::SphereCollider>(eng::SphereColliderDef{0.1f, eng::Vec3(0.0f), true});
    }
    for (int k = 0; k < parts; ++k) {
      auto& part = world.createObject("part" + std::to_string(k), &o);
      part.setLocalPosition(eng::Vec3(0.0f, 0.5f + 0.3f * static_cast<float>(k), 0.0f));
      part.addComponent<eng::Rigidbody>(kinematic);
      part.addComponent<eng::SphereCollider>(eng::SphereColliderDef{0.1f, eng::Vec3(0.0f), false});
    }
    bindBareBody(c);
    c.type = type;
    c.sex = sex;
    c.cosNo = 5;
    c.eyeColor = 2;
    return c;
  }
  void steps(int n) {
    for (int k = 0; k < n; ++k) {
      world.setNextFrameTime(kStep);
      world.step();
    }
  }
  void go(Character& c, eng::Vec3 at) {
    c.object().setPosition(at);
    steps(2);
  }
};

struct Flags {
  bool inPool, inWater, isSwim;
  int shown;  // shownCosNo
};

void expectFlags(const Character& c, Flags f, const char* when) {
  SCOPED_TRACE(when);
  EXPECT_EQ(c.inPool, f.inPool);
  EXPECT_EQ(c.inWater, f.inWater);
  EXPECT_EQ(c.isSwim, f.isSwim);
  EXPECT_EQ(c.shownCosNo, f.shown);
}

TEST_F(PoolWorld, EachKindOfCharacterGetsTheFlagsAndOnlyStudentsChange) {
  struct Row {
    const char* who;
    int type, sex;
    bool flags;    // a zombie gets none
    int swimsuit;  // -1: keeps its costume
  };
  const Row rows[] = {
      {"the player", 0, 0, true, 3},        // made first: number 2
      {"girl student", 0, 0, true, 3},      {"boy student", 0, 1, true, 1},
      {"teacher", 1, 0, true, -1},          {"shop clerk", 2, 0, true, -1},
      {"maid", Character::NaokoType, 0, true, -1}, {"police officer", Character::SakuraType, 0, true, -1},
      {"zombie", 50, 1, false, -1},         {"running zombie", 54, 0, false, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.who);
    Character& c = person(r.type, r.sex);
    ASSERT_EQ(c.no == Main::playerNo, &r == &rows[0]);
    const bool f = r.flags;
    const int dressed = r.swimsuit, own = r.swimsuit >= 0 ? c.cosNo : -1;
    steps(2);
    go(c, kPoolArea);
    expectFlags(c, {f, false, false, dressed}, "in the pool area");
    go(c, kAway);
    expectFlags(c, {false, false, false, own}, "out of the pool area");
    c.shownCosNo = -1;
    go(c, kWater);
    expectFlags(c, {f, f, false, dressed}, "straight into the water");
    go(c, kAway);
    // Only leaving the pool area ends the pool visit.
    expectFlags(c, {f, false, false, dressed}, "out of the water");
    go(c, kPoolArea);
    go(c, kAway);
    expectFlags(c, {false, false, false, own}, "through the pool area");
    c.shownCosNo = -1;
    go(c, kSwim);
    expectFlags(c, {f, f, f, dressed}, "straight into the deep part");
    go(c, kAway);
    expectFlags(c, {f, f, false, dressed}, "out of the deep part");
    go(c, kNested);
    go(c, kNestedWaterOnly);
    expectFlags(c, {f, f, false, dressed}, "from the deep part into the water around it");
    go(c, kAway);
    expectFlags(c, {f, false, false, dressed}, "out of the water around it");
  }
}

TEST_F(PoolWorld, AStudentInThePoolAreaIsNotDressedAgainInTheWater) {
  // Water inside a pool area of its own.
  const eng::Vec3 around(0.0f, 0.0f, 20.0f);
  volume("poolInTrigger", around, eng::Vec3(8.0f));
  volume("waterCollider", around, eng::Vec3(2.0f));
  Character& c = person(0, 0);
  steps(2);
  go(c, around + eng::Vec3(0.0f, 0.0f, 3.0f));
  ASSERT_TRUE(c.inPool);
  ASSERT_EQ(c.shownCosNo, water::swimsuitGirl);
  c.shownCosNo = 9;  // whatever shows now stays
  go(c, around);
  EXPECT_TRUE(c.inWater);
  EXPECT_EQ(c.shownCosNo, 9);
}

TEST_F(PoolWorld, ManyCollidersOfOneCharacterEnterOnceAndLeaveWithTheLast) {
  Character& c = person(0, 1, 2, 3);
  steps(2);
  go(c, kPoolArea);
  ASSERT_TRUE(c.inPool);
  ASSERT_EQ(c.shownCosNo, water::swimsuitBoy);
  c.shownCosNo = 9;
  eng::SceneObject& last = *c.object().find("part2");
  for (const char* p : {"part0", "part1"}) c.object().find(p)->setLocalPosition(eng::Vec3(0.0f, 0.0f, 50.0f));
  steps(2);
  // The root away, the last part left inside.
  c.object().setPosition(kAway);
  last.setPosition(kPoolArea + eng::Vec3(0.0f, 0.5f, 0.0f));
  steps(2);
  EXPECT_TRUE(c.inPool);
  EXPECT_EQ(c.shownCosNo, 9) << "neither dressed again nor changed back";
  last.setLocalPosition(eng::Vec3(0.0f));
  steps(2);
  EXPECT_FALSE(c.inPool);
  EXPECT_EQ(c.shownCosNo, c.cosNo);
}

TEST_F(PoolWorld, ALimbDestroyedInsideDoesNotKeepTheCharacterInThePool) {
  Character& c = person(0, 0, 0, 2);
  steps(2);
  go(c, kPoolArea);
  ASSERT_TRUE(c.inPool);
  // A body swapped for its ragdoll: the old parts go without leaving.
  world.destroy(c.object().find("part0"));
  world.destroy(c.object().find("part1"));
  steps(2);
  go(c, kAway);
  EXPECT_FALSE(c.inPool);
  EXPECT_EQ(c.shownCosNo, c.cosNo);
}

TEST_F(PoolWorld, AWarpOutOfThePoolPutsAStudentsOwnCostumeBack) {
  Character& student = person(0, 0);
  Character& teacher = person(1, 0);
  steps(2);
  go(student, kPoolArea);
  go(teacher, kPoolArea);
  ASSERT_EQ(student.shownCosNo, water::swimsuitGirl);
  main->warp(&student, kAway);
  main->warp(&teacher, kAway);
  EXPECT_FALSE(student.inPool);
  EXPECT_EQ(student.shownCosNo, student.cosNo);
  EXPECT_EQ(teacher.shownCosNo, -1);
  steps(2);
  EXPECT_EQ(student.shownCosNo, student.cosNo) << "leaving after the warp changes nothing more";
}

TEST_F(PoolWorld, AnyoneButThePlayerSetsOffAnArmedMineOnce) {
  struct Row {
    const char* who;
    int type;
    const char* mine;
    uint64_t blasts;
  };
  const Row rows[] = {{"the player", 0, "Mine", 0},    {"a student", 0, "BigMine", 1},
                      {"a teacher", 1, "Mine", 1},     {"a zombie", 50, "Mine", 1},
                      {"a police officer", 45, "BigMine", 1}};
  float x = 60.0f;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.who);
    Character& c = person(r.type, 0, 3);  // the shell and three limbs touch it
    auto& mine = world.createObject(r.mine);
    mine.setPosition(eng::Vec3(x, 0.3f, 0.0f));
    mine.addComponent<eng::BoxCollider>(eng::BoxColliderDef{eng::Vec3(0.3f, 0.1f, 0.3f)});
    // Held still, so the test's walker does not push it off.
    eng::RigidbodyDef rb;
    rb.isKinematic = true;
    mine.addComponent<eng::Rigidbody>(rb);
    Mime& m = mine.addComponent<Mime>();
    mine.addComponent<waterTouch>();
    m.trigger = true;
    m.safetyTimer = 0.0f;
    steps(2);
    const uint64_t before = combatCounts().blasts;
    go(c, eng::Vec3(x, 0.0f, 0.0f));
    steps(3);
    EXPECT_EQ(combatCounts().blasts - before, r.blasts);
    EXPECT_FALSE(c.inPool);
    EXPECT_EQ(c.shownCosNo, -1);
    c.object().setPosition(kAway + eng::Vec3(x, 0.0f, 0.0f));
    steps(20);  // a blasted mine is gone by now
    x += 10.0f;
  }
}

// Every model a character is made from carries one `water`, on its root; the bodies swapped in
// below a shell carry none, so nobody has two.
TEST(WaterOnModels, EveryCharacterModelCarriesOneOnItsRoot) {
  registerComponents();
  eng::WorldDef def;
  def.assetRoot = std::filesystem::path(SCHOOL_ASSET_DIR);
  eng::World world(def);
  const auto count = [](const eng::SceneObject& root) {
    int n = 0;
    std::vector<const eng::SceneObject*> open = {&root};
    while (!open.empty()) {
      const eng::SceneObject* o = open.back();
      open.pop_back();
      n += static_cast<int>(o->getComponents<water>().size());
      for (const eng::SceneObject* c : o->children()) open.push_back(c);
    }
    return n;
  };
  for (const char* model : {"Sorvane/npc", "Sorvane/f02_h_tomoka", "Sorvane/f05_h_satomi", "Sorvane/m01_h_satosi",
                            "Sorvane/p_Naoko", "Sorvane/p_Sakura", "Mod/shejing", "Sorvane/sakura", "Sorvane/naoko",
                            "Sorvane/f02_h", "Sorvane/m01_h", "Sorvane/ZomOyaji"}) {
    eng::SceneObject* o = world.resources().instantiate(model);
    ASSERT_NE(o, nullptr) << model;
    EXPECT_NE(o->getComponent<water>(), nullptr) << model;
    EXPECT_EQ(count(*o), 1) << model;
  }
  for (const char* body : {"Sorvane/f02_h_noRag", "Sorvane/f02_h_rag", "Sorvane/m01_h_noRag", "Sorvane/m01_h_rag",
                           "Sorvane/ZomOyaji_noRag", "Sorvane/ZomOyaji_rag"}) {
    eng::SceneObject* o = world.resources().instantiate(body);
    ASSERT_NE(o, nullptr) << body;
    EXPECT_EQ(count(*o), 0) << body;
  }
  for (const char* mine : {"Mine", "BigMine"}) {
    eng::SceneObject* o = world.resources().instantiate(mine);
    ASSERT_NE(o, nullptr) << mine;
    EXPECT_NE(o->getComponent<waterTouch>(), nullptr) << mine;
  }
}

}  // namespace
}  // namespace game::testing
