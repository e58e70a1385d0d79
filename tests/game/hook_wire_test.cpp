// The hook wire in a small physics world: a player with a body collider and hips, a floor, and
// things in the wire's way. What it hooks, how fast it reels, where it lets go, and how long a
// wire that catches nothing flies.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/combat/hook_wire.h"
#include "game/core/main.h"
#include "game/core/snapshot.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;

constexpr double kDt = 1.0 / 60.0;

struct HookWire : LiveWorldFixture {
  Character* player = nullptr;
  eng::SceneObject* hips = nullptr;

  HookWire() : LiveWorldFixture(9) {
    for (int i = 0; i < 3; ++i) bindBareBody(castMemberAt(Vec3(-30.0f - 3.0f * static_cast<float>(i), 0.0f, -30.0f)));
    player = Main::character(Main::playerNo);
    eng::SceneObject& p = player->object();
    p.setPosition(Vec3(0.0f));
    p.setName("f02_h_tomoka");
    eng::RigidbodyDef body;
    body.isKinematic = true;
    p.addComponent<eng::Rigidbody>(body);
    eng::CapsuleColliderDef capsule;
    capsule.height = 1.6f;
    capsule.radius = 0.3f;
    capsule.center = Vec3(0.0f, 0.85f, 0.0f);
    capsule.isTrigger = true;
    p.addComponent<eng::CapsuleCollider>(capsule);
    hips = &world.createObject("Hips", &p);
    hips->setLocalPosition(Vec3(0.0f, 0.95f, 0.0f));
    player->playerHipmaster = hips;
    eng::SceneObject& floor = world.createObject("Floor");
    floor.setPosition(Vec3(0.0f, -0.5f, 0.0f));
    eng::BoxColliderDef slab;
    slab.size = Vec3(80.0f, 1.0f, 80.0f);
    floor.addComponent<eng::BoxCollider>(slab);
    frame();
  }

  void frame() {
    world.setNextFrameTime(kDt);
    world.step();
  }
  void frames(int n) {
    for (int f = 0; f < n; ++f) frame();
  }

  // A wire thrown from beside the player's chest along +z.
  Wire& throwWire() {
    eng::SceneObject* o = world.resources().instantiate("Wire", Vec3(0.0f, 1.0f, 0.6f), eng::kIdentity);
    EXPECT_NE(o, nullptr);
    Wire& w = *o->getComponent<Wire>();
    w.fw = eng::kForward;
    w.owner = Main::playerNo;
    return w;
  }
  // The swing item "chair" standing on the floor at z.
  eng::SceneObject& chairAt(float z) {
    eng::SceneObject* o = world.resources().instantiate("chair", Vec3(0.0f, 0.4f, z), eng::kIdentity);
    EXPECT_NE(o, nullptr);
    o->setName("chair");
    return *o;
  }
  // A solid box named `name` under a root named `root`, at z.
  eng::SceneObject& boxUnder(const std::string& root, const std::string& name, float z) {
    eng::SceneObject& r = world.createObject(root);
    r.setPosition(Vec3(0.0f, 0.0f, z));
    eng::SceneObject& o = world.createObject(name, &r);
    o.setLocalPosition(Vec3(0.0f, 0.8f, 0.0f));
    eng::BoxColliderDef d;
    d.size = Vec3(0.5f, 0.5f, 0.5f);
    o.addComponent<eng::BoxCollider>(d);
    eng::RigidbodyDef body;
    body.isKinematic = true;
    r.addComponent<eng::Rigidbody>(body);
    return r;
  }
  static bool kinematic(const eng::SceneObject& o) {
    const eng::Rigidbody* b = o.getComponent<eng::Rigidbody>();
    return b && b->isKinematic();
  }
};

TEST_F(HookWire, HooksTheFirstChairOrF02hRootItMeetsAndPassesEverythingElse) {
  struct Row {
    const char* name;
    bool chair;        // a swing chair at 6 m, else a box under `root` there
    const char* root;
    const char* part;
    bool hooks;
  };
  const Row rows[] = {
      {"a chair", true, "", "", true},
      {"a body part under an f02_h root", false, "f02_h", "Spine", true},
      {"the class-room Chair", false, "Chair", "Chair", false},
      {"a wall", false, "Wall", "Wall", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    eng::SceneObject& first = r.chair ? chairAt(6.0f) : boxUnder(r.root, r.part, 6.0f);
    eng::SceneObject& second = chairAt(9.0f);
    frames(30);  // the chairs settle on the floor
    Wire& w = throwWire();
    eng::SceneObject* wire = &w.object();
    for (int f = 0; f < 60 && !w.rev; ++f) frame();
    if (r.hooks) {
      ASSERT_TRUE(w.rev);
      EXPECT_FALSE(w.firstFlag);
      EXPECT_EQ(w.target.get(), &first);
      EXPECT_EQ(first.parent(), wire);
      EXPECT_TRUE(kinematic(first));
      EXPECT_EQ(second.parent(), nullptr);
      EXPECT_FALSE(kinematic(second));
      const auto snap = worldSnapshot(world);
      bool listed = false;
      for (const auto& entry : snap["itemComponents"]) {
        if (!entry.contains("Wire")) continue;
        listed = true;
        EXPECT_EQ(entry["Wire"]["rev"], true);
        EXPECT_EQ(entry["Wire"]["target"], first.path());
      }
      EXPECT_TRUE(listed);
    } else {
      // The thing it passed stays; the chair behind is the one it hooks.
      ASSERT_TRUE(w.rev);
      EXPECT_EQ(w.target.get(), &second);
      EXPECT_EQ(first.parent(), nullptr);
    }
    world.destroy(wire);
    world.destroy(&first);
    world.destroy(&second);
    frame();
  }
}

TEST_F(HookWire, ReelsAtFiveTimesTheDistanceAndDropsItOnTouchingAnyPlayerModel) {
  for (const char* root : {"f02_h_tomoka", "f05_h_satomi", "m01_h_satosi", "p_Naoko", "p_Sakura", "npc"}) {
    const bool playerModel = std::string(root) != "npc";
    SCOPED_TRACE(root);
    player->object().setName(root);
    eng::SceneObject& chair = chairAt(12.0f);
    frames(30);
    Wire& w = throwWire();
    eng::Ref<eng::SceneObject> wire = &w.object();
    for (int f = 0; f < 90 && !w.rev; ++f) frame();
    ASSERT_TRUE(w.rev);
    // Every frame of the pull covers d × 5 × the frame time toward the hips.
    int pulls = 0;
    for (int f = 0; f < 120 && wire; ++f) {
      const Vec3 before = wire->position();
      const float d = glm::distance(before, hips->position());
      frame();
      if (!wire || d <= 1.2f) break;
      EXPECT_NEAR(glm::distance(wire->position(), before), d * Wire::kReelPerS * static_cast<float>(kDt), 1e-3f * d);
      ++pulls;
    }
    EXPECT_GT(pulls, 5);
    frames(60);
    if (playerModel) {
      EXPECT_FALSE(wire) << "the wire goes once it lets go";
      EXPECT_EQ(chair.parent(), nullptr);
      EXPECT_FALSE(kinematic(chair)) << "the chair falls";
      world.destroy(&chair);
    } else {
      ASSERT_TRUE(wire);
      EXPECT_EQ(chair.parent(), wire.get()) << "still hooked";
      const float d = glm::distance(wire->position(), hips->position());
      EXPECT_LE(d, Wire::kReelStopM);
      EXPECT_GT(d, 0.85f);
      world.destroy(wire.get());
    }
    frame();
  }
}

TEST_F(HookWire, AWireThatHooksNothingGoesAfterSixtySecondsOfFlight) {
  Wire& w = throwWire();
  eng::Ref<eng::SceneObject> wire = &w.object();
  frames(59 * 60 + 54);  // 59.9 s
  ASSERT_TRUE(wire);
  EXPECT_NEAR(wire->position().z, 0.6f + 59.9f * Wire::kFlightMps, 0.5f);
  frames(12);
  EXPECT_FALSE(wire);
}

}  // namespace
}  // namespace game::testing
