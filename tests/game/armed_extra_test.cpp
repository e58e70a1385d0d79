// The armed extra on a bare floor with a navigation mesh: whom it sees and shoots at its first
// look, the pace of its shots and its standing between them, its head turns, and how it stops
// following once the player was far away.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "game/character/character.h"
#include "game/combat/armed_extra.h"
#include "game/combat/combat_counts.h"
#include "game/combat/projectiles.h"
#include "game/core/main.h"
#include "game/core/snapshot.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;

constexpr int kFps = 60;

struct ArmedExtra : LiveWorldFixture {
  Character* player = nullptr;

  ArmedExtra() : LiveWorldFixture(5) {
    for (int i = 0; i < 3; ++i) bindBareBody(castMemberAt(Vec3(-30.0f - 3.0f * static_cast<float>(i), 0.0f, -30.0f)));
    player = Main::character(Main::playerNo);
    player->object().setName("f02_h_tomoka");
    eng::SceneObject& hips = world.createObject("Hips", &player->object());
    hips.setLocalPosition(Vec3(0.0f, 0.95f, 0.0f));
    player->playerHipmaster = &hips;
    main->se2 = world.service<eng::Audio>().clip("se2");
    eng::NavGeometry floor;
    floor.addTriangle({-40, 0, -40}, {-40, 0, 40}, {40, 0, 40});
    floor.addTriangle({-40, 0, -40}, {40, 0, 40}, {40, 0, -40});
    EXPECT_TRUE(world.service<eng::Navigation>().build(floor).ok());
    frame();
  }

  void frame() {
    world.setNextFrameTime(1.0 / kFps);
    world.step();
  }
  void frames(int n) {
    for (int f = 0; f < n; ++f) frame();
  }
  void seconds(float s) { frames(static_cast<int>(std::lround(s * kFps))); }

  Mob& extra(Vec3 at, float yaw = 0.0f) {
    eng::SceneObject* o = world.resources().instantiate("Mob", at, eng::euler(0.0f, yaw, 0.0f));
    EXPECT_NE(o, nullptr);
    return *o->getComponent<Mob>();
  }
  static uint64_t shots() { return combatCounts().shots[CombatCounts::policeBullet]; }
  PoliceBullet* lastShot() const {
    PoliceBullet* found = nullptr;
    for (eng::SceneObject* o : world.roots())
      if (o->name() == "PoliceBullet") found = o->getComponent<PoliceBullet>();
    return found;
  }
  void clearShots() {
    for (eng::SceneObject* o : world.roots())
      if (o->name() == "PoliceBullet" || o->name() == "GunFire(Clone)") world.destroy(o);
  }
  static float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(ArmedExtra, ShootsThePlayerInViewWithinFifteenMetresAtItsFirstLook) {
  struct Row {
    const char* name;
    Vec3 player;
    int wallLayer;  // -1: no wall half-way
    bool muzzle;
    bool hipsStay;  // the player's hips are still there when the shot is due
    bool shoots;
  };
  const Row rows[] = {
      {"14 m ahead", {0, 0, 14}, -1, true, true, true},
      {"14 m to the side", {14, 0, 0}, -1, true, true, true},
      {"16 m ahead", {0, 0, 16}, -1, true, true, false},
      {"14 m behind", {0, 0, -14}, -1, true, true, false},
      {"behind a wall", {0, 0, 14}, 0, true, true, false},
      {"behind a screen off the default layer", {0, 0, 14}, 2, true, true, true},
      {"without a muzzle", {0, 0, 14}, -1, false, true, false},
      {"its target's hips gone before the shot", {0, 0, 14}, -1, true, false, false},
  };
  eng::SceneObject& hips = *player->playerHipmaster;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    player->object().setPosition(r.player);
    eng::SceneObject* wall = nullptr;
    if (r.wallLayer >= 0) {
      wall = &world.createObject("Wall");
      wall->setLayer(r.wallLayer);
      wall->setPosition(r.player * 0.5f + Vec3(0.0f, 1.0f, 0.0f));
      eng::BoxColliderDef d;
      d.size = Vec3(6.0f, 4.0f, 6.0f);
      wall->addComponent<eng::BoxCollider>(d);
    }
    Mob& m = extra(Vec3(0.0f));
    if (!r.muzzle) m.gunfire.reset();
    const uint64_t before = shots();
    frames(3);  // its first look comes in its second frame
    if (!r.hipsStay) player->playerHipmaster.reset();
    frames(40);
    EXPECT_EQ(shots() - before, r.shoots ? 1u : 0u);
    if (r.shoots) {
      const PoliceBullet* b = lastShot();
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->owner, Mob::kShooterNo);
      // It turned to the player and stood; the bullet flies at the hips from the muzzle.
      const Vec3 toPlayer = glm::normalize(Vec3(r.player.x, 0.0f, r.player.z) - Vec3(m.object().position().x, 0.0f, m.object().position().z));
      EXPECT_GT(glm::dot(m.object().forward(), toPlayer), 0.999f);
      EXPECT_GT(glm::dot(b->fw, glm::normalize(hips.position() - m.gunfire->position())), 0.999f);
    }
    world.destroy(&m.object());
    if (wall) world.destroy(wall);
    clearShots();
    player->playerHipmaster = &hips;
    frame();
  }
}

TEST_F(ArmedExtra, ShotsComeFiveToSixSecondsApartAndItStandsFromEachTriggerUntilItsPauseEnds) {
  player->object().setPosition(Vec3(0.0f, 0.0f, 8.0f));
  Mob& m = extra(Vec3(0.0f));
  std::vector<int> shotFrames;
  std::vector<Vec3> track;
  uint64_t seen = shots();
  for (int f = 0; f < 20 * kFps; ++f) {
    frame();
    track.push_back(m.object().position());
    if (shots() != seen) shotFrames.push_back(f);
    seen = shots();
  }
  ASSERT_GE(shotFrames.size(), 3u);
  for (size_t k = 1; k < shotFrames.size(); ++k) {
    const float gap = static_cast<float>(shotFrames[k] - shotFrames[k - 1]) / kFps;
    EXPECT_GE(gap, 5.0f);
    EXPECT_LE(gap, 6.1f);
  }
  // From the trigger (half a second before the shot) to the end of its 5 s pause it stands.
  const int triggerLead = kFps / 2, pauseFrames = 5 * kFps - 2;
  for (int shot : shotFrames) {
    const int from = shot - triggerLead;
    for (int f = from; f < from + pauseFrames && f < static_cast<int>(track.size()); ++f)
      ASSERT_LT(flatDistance(track[static_cast<size_t>(f)], track[static_cast<size_t>(from)]), 1e-4f) << "frame " << f;
  }
  // Its ticks and its pause run out together: it walks for the few frames between the end of
  // the pause and the next tick.
  EXPECT_GT(flatDistance(track.back(), Vec3(0.0f)), 0.3f) << "it walks between its pauses";
}

TEST_F(ArmedExtra, TurnsItsHeadOnlyOneToFourMetresAheadAndAtMostFourTimes) {
  Main::speed2 = 0.0f;  // it turns toward the player but does not walk up to it
  player->object().setPosition(Vec3(0.0f, 0.0f, 2.5f));
  Mob& m = extra(Vec3(0.0f));
  frames(3);  // its first look: it turns to the player, fires and stands for 5 s
  ASSERT_NE(m.anim.get(), nullptr);
  const eng::Animator& a = *m.anim;
  struct Row {
    const char* name;
    Vec3 at;
    bool turns;
  };
  const Row rows[] = {
      {"2.5 m ahead", {0, 0, 2.5f}, true},
      {"0.5 m ahead", {0, 0, 0.5f}, false},
      {"4.5 m ahead", {0, 0, 4.5f}, false},
      {"2.5 m behind", {0, 0, -2.5f}, false},
      {"2.5 m to the side", {2.5f, 0, 0}, false},
      {"2.5 m ahead and 2.5 m up", {0, 2.5f, 2.5f}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    player->object().setPosition(r.at);
    frames(6);
    EXPECT_EQ(a.lastIK().lookAt.weight > 0.0f, r.turns);
  }
  EXPECT_EQ(m.lookCount, 0);
  int fullTurns = 0;
  for (int k = 0; k < 6; ++k) {
    player->object().setPosition(Vec3(0.0f, 0.0f, 2.5f));
    bool full = false;
    for (int f = 0; f < 70; ++f) {
      frame();
      full = full || a.lastIK().lookAt.weight >= 1.0f;
    }
    fullTurns += full ? 1 : 0;
    player->object().setPosition(Vec3(0.0f, 0.0f, 0.5f));
    frames(3);
  }
  EXPECT_EQ(fullTurns, 4);
  EXPECT_EQ(m.lookCount, 4);
  player->object().setPosition(Vec3(0.0f, 0.0f, 2.5f));
  frames(6);
  EXPECT_EQ(a.lastIK().lookAt.weight, 0.0f) << "no fifth turn";
}

TEST_F(ArmedExtra, OnceThePlayerWasBeyondTenMetresItStaysAfterItsNextArrivalAndStillShoots) {
  Main::speed2 = 3.0f;  // brisk walking keeps the run short
  // A sheet on the default layer just above the floor crosses every line from the extra's feet
  // to a head: while it lies there the extra sees nobody and walks without pausing to shoot.
  eng::SceneObject& sheet = world.createObject("Sheet");
  sheet.setPosition(Vec3(0.0f, 0.1f, 0.0f));
  eng::BoxColliderDef flat;
  flat.size = Vec3(80.0f, 0.05f, 80.0f);
  eng::Collider& blind = sheet.addComponent<eng::BoxCollider>(flat);
  for (const bool wasFar : {true, false}) {
    SCOPED_TRACE(wasFar ? "the player was 10.5 m away" : "the player stayed within 10 m");
    blind.setEnabled(false);
    player->object().setPosition(Vec3(0.0f, 0.0f, wasFar ? 10.5f : 4.0f));
    Mob& m = extra(Vec3(0.0f));
    frames(3);
    EXPECT_EQ(m.lookTarget, wasFar ? -1 : Main::playerNo);
    blind.setEnabled(true);
    // The walk under way goes on to where the player went.
    const Vec3 near(0.0f, 0.0f, 4.0f);
    player->object().setPosition(near);
    for (int f = 0; f < 30 * kFps && !m.isGoal; ++f) frame();
    ASSERT_TRUE(m.isGoal);
    EXPECT_LT(flatDistance(m.object().position(), near), 0.5f);
    seconds(11.0f);  // past its longest rest
    const Vec3 stood = m.object().position();
    const Vec3 away(6.0f, 0.0f, 4.0f);
    player->object().setPosition(away);
    if (wasFar) blind.setEnabled(false);
    const uint64_t before = shots();
    seconds(25.0f);
    if (wasFar) {
      EXPECT_LT(flatDistance(m.object().position(), stood), 1e-3f);
      EXPECT_GT(shots(), before) << "it still shoots";
      const auto snap = worldSnapshot(world);
      bool listed = false;
      for (const auto& entry : snap["itemComponents"]) {
        if (!entry.contains("Mob")) continue;
        listed = true;
        EXPECT_EQ(entry["Mob"]["lookTarget"], -1);
        EXPECT_TRUE(entry["Mob"]["goal"].is_null());
      }
      EXPECT_TRUE(listed);
    } else {
      EXPECT_LT(flatDistance(m.object().position(), away), 0.5f);
    }
    world.destroy(&m.object());
    clearShots();
    frame();
  }
}

TEST_F(ArmedExtra, AGoalWithNoPathToItLeavesItStandingAtTheEndOfItsWalk) {
  player->object().setPosition(Vec3(0.0f, 0.0f, 60.0f));  // 20 m beyond the mesh
  Mob& m = extra(Vec3(1.0f, 0.0f, 2.0f));
  seconds(3.0f);
  EXPECT_TRUE(m.path.corners.empty());
  EXPECT_TRUE(m.isGoal2);
  EXPECT_FALSE(m.isGoal);
  EXPECT_LT(flatDistance(m.object().position(), Vec3(1.0f, 0.0f, 2.0f)), 1e-4f);
}

}  // namespace
}  // namespace game::testing
