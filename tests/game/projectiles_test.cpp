// The shots in flight on a bare cast with body colliders: straight flight and life by kind, the
// names each shot passes, the hits through the damage entries (the quiet one beyond 30 m from
// where the player stood), one hit per shot and the burst at the next contact, the flame that
// lies and burns, the rocket that flies through a bomb and bursts on a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/character/character.h"
#include "game/combat/projectiles.h"
#include "game/core/main.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;

// Each test gets three npc bodies in a row, places a shot by hand and steps the world until the
// outcome can be read from hp, from bursts() or from a Ref that turns empty once its shot is gone.
// Shots fly along +z at chest height, so every distance in a test is a z offset, and a frame count
// follows from speed / 60 per frame.
struct ShotFixture : LiveWorldFixture {
  Character* player = nullptr;

  ShotFixture() : LiveWorldFixture(11) {
    // The bodies stand at x = -20, -23 and -26, far enough apart that a shot along +z meets only
    // the one whose x it shares.
    for (int i = 0; i < 3; ++i) body("npc", Vec3(-20.0f - 3.0f * static_cast<float>(i), 0.0f, 0.0f));
    player = Main::character(Main::playerNo);
    // The root's name matters: the tests below expect shots to treat an object by what its root is
    // called.
    player->object().setName("f02_h_tomoka");
    frame();
  }

  // With the fixed step 60 frames are one second, so a Bullet at 18 m/s covers 0.3 m per frame.
  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }
  void frames(int n) {
    for (int f = 0; f < n; ++f) frame();
  }

  // A character on a root named `root` at `at`, with a solid torso box and head box.
  Character& body(const std::string& root, Vec3 at, int type = 0) {
    eng::SceneObject& o = world.createObject(root);
    o.setPosition(at);
    Character& c = castMember(o);
    bindBareBody(c);
    c.type = type;
    // Plenty of hp lets a victim outlive several hits, so the damage can be read as 1000 - hp.
    c.hp = c.hpMax = 1000.0f;
    eng::BoxColliderDef torso;
    torso.size = Vec3(0.4f, 0.5f, 0.25f);
    // Torso and Head must exist by now, because the result of find is used directly.
    o.find("Torso")->addComponent<eng::BoxCollider>(torso);
    eng::BoxColliderDef head;
    head.size = Vec3(0.2f, 0.25f, 0.2f);
    head.center = Vec3(0.0f, 0.12f, 0.0f);  // clear of a shot at the chest
    o.find("Head")->addComponent<eng::BoxCollider>(head);
    return c;
  }
  // A bare box named `name` on its own root named `root` (the same when empty).
  eng::SceneObject& box(const std::string& name, Vec3 at, const std::string& root = "") {
    // With no root name the parent is null and the box itself is the root; otherwise a shot sees
    // both names.
    eng::SceneObject* parent = root.empty() ? nullptr : &world.createObject(root);
    if (parent) parent->setPosition(at);
    eng::SceneObject& o = world.createObject(name, parent);
    o.setPosition(at);
    eng::BoxColliderDef d;
    // The thin side lies along the flight. At 0.2 m it is less than the 0.3 m a Bullet covers in
    // one frame.
    d.size = Vec3(1.0f, 2.0f, 0.2f);
    o.addComponent<eng::BoxCollider>(d);
    return o;
  }
  // A shot of resource `path` at `at` flying along +z.
  template <class Shot>
  Shot& shoot(const char* path, Vec3 at, int owner = Main::playerNo) {
    eng::SceneObject* o = world.resources().instantiate(path, at, eng::kIdentity);
    // A fatal ASSERT needs a void function, and this one returns a reference, so the check can
    // only be an EXPECT.
    EXPECT_NE(o, nullptr);
    o->setName(path);
    Shot& s = *o->getComponent<Shot>();
    // Direction and owner are written before the first frame, so the shot already has them when it
    // starts.
    s.fw = eng::kForward;
    s.owner = owner;
    return s;
  }
  bullet& playerShot(Vec3 at, float damage = 20.0f) {
    bullet& b = shoot<bullet>("Bullet", at);
    b.damage = damage;
    return b;
  }
  // Counts the bursts present at this moment, not those ever made, so tests that run several shots
  // compare it with an earlier count.
  int bursts() const {
    int n = 0;
    for (eng::SceneObject* o : world.roots())
      if (o->name() == "Explosion(Clone)") ++n;
    return n;
  }
};

TEST_F(ShotFixture, EachShotFliesStraightAtItsSpeedUntilItsLifeIsOut) {
  struct Case {
    const char* path;
    float speed, life;
  };
  for (const Case& k : std::vector<Case>{{"Bullet", 18.0f, 16.0f}, {"NPCBullet", 12.0f, 20.0f},
                                         {"PoliceBullet", 5.0f, 12.0f}, {"Rocket", 15.0f, 20.0f}}) {
    SCOPED_TRACE(k.path);
    // The shot is turned 90 degrees about y while fw stays +z, so a flight that followed its
    // facing would drift in x and fail.
    eng::SceneObject* o = world.resources().instantiate(k.path, Vec3(50.0f, 10.0f, 0.0f), eng::euler(0.0f, 90.0f, 0.0f));
    ASSERT_NE(o, nullptr);
    // The Ref turns false when the object is destroyed; the raw pointer may be used only while the
    // shot is alive.
    const eng::Ref<eng::SceneObject> shot = o;
    if (auto* s = o->getComponent<bullet>()) s->fw = eng::kForward;
    if (auto* s = o->getComponent<NPCbullet>()) s->fw = eng::kForward;
    if (auto* s = o->getComponent<PoliceBullet>()) s->fw = eng::kForward;
    if (auto* s = o->getComponent<Rocket>()) s->fw = eng::kForward;
    frame();  // its start
    // Measured after the starting frame, so the next 60 frames are one full second and the
    // distance equals the speed.
    const Vec3 from = o->position();
    frames(60);
    EXPECT_NEAR(o->position().z - from.z, k.speed, 0.05f) << "along fw, whatever it faces";
    EXPECT_NEAR(o->position().x, 50.0f, 1e-4f);
    // For a life of 16 s this is 898 frames, 959 with the 61 already run: one short of 960. Four
    // more make 963, so the end must fall in that narrow window.
    frames(static_cast<int>((k.life - 1.0f) * 60.0f) - 2);
    EXPECT_TRUE(shot);
    frames(4);
    EXPECT_FALSE(shot);
  }
}

TEST_F(ShotFixture, ABulletHurtsQuietlyBeyondThirtyMetresFromWhereThePlayerStood) {
  struct Case {
    float playerBack;
    bool quiet;
  };
  // The two distances lie one metre either side of the limit.
  for (const Case& k : std::vector<Case>{{29.0f, false}, {31.0f, true}}) {
    SCOPED_TRACE(k.playerBack);
    Character& v = *Main::character(0);
    v.hp = 1000.0f;
    player->object().setPosition(v.object().position() - Vec3(0.0f, 0.0f, k.playerBack));
    // A new capture for each case keeps the lines of the previous one out of the check.
    eng::LogCapture log;
    playerShot(v.object().position() + Vec3(0.0f, 1.1f, -3.0f));  // the muzzle is near the victim
    // This frame lets the shot start while the player still stands at the distance under test;
    // moving the player sooner would put both cases beyond 30 m.
    frame();
    player->object().setPosition(Vec3(100.0f, 0.0f, 0.0f));  // where it stood at the start counts
    // 30 frames carry the bullet up to 9 m, well past the victim 3 m ahead.
    frames(30);
    EXPECT_LT(v.hp, 1000.0f);
    EXPECT_EQ(log.contains("隠密"), k.quiet);
  }
}

TEST_F(ShotFixture, ABulletPassesGunsCasesRidersAndThePlayerAndBurstsOnAShieldOrAWall) {
  struct Case {
    std::string name, root;
    bool riding;  // the victim rides
    bool hit, burst;
  };
  // Two rows use a box called Torso and differ only in the root, which decides whether the bullet
  // passes or bursts. The row without a name has no obstacle, so only the riding victim can
  // explain the miss.
  const std::vector<Case> cases = {
      {"Pistol", "", false, true, false},     {"cartridge", "", false, true, false},
      {"Torso", "m01_h_satosi", false, true, false}, {"swimCollider", "", false, true, false},
      {"", "", true, false, false},           {"shield", "", false, false, true},
      {"Wall", "", false, false, true},       {"Torso", "npc", false, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name + " on " + k.root + (k.riding ? ", the victim riding" : ""));
    Character& v = *Main::character(1);
    v.hp = 1000.0f;
    v.isMobile = k.riding;
    const Vec3 at = v.object().position();
    eng::SceneObject* obstacle = nullptr;
    if (!k.name.empty()) obstacle = &box(k.name, at + Vec3(0.0f, 1.1f, -1.5f), k.root);
    // A burst of an earlier case may still be there, so only an increase counts.
    const int before = bursts();
    const eng::Ref<eng::SceneObject> shot = &playerShot(at + Vec3(0.0f, 1.1f, -3.0f)).object();
    // 12 frames are 3.6 m: past the obstacle at 1.5 m and just past the victim at 3 m.
    frames(12);
    EXPECT_EQ(v.hp < 1000.0f, k.hit);
    EXPECT_EQ(bursts() > before, k.burst);
    if (k.riding) {
      EXPECT_TRUE(shot) << "it flies on";
    }
    // The box may hang under a named root, so the whole tree goes, or it would stand in the way of
    // the next case.
    if (obstacle) world.destroy(&obstacle->root());
    if (shot) world.destroy(shot.get());
    v.isMobile = false;
    // Runs the frame in which the destroyed objects leave the world, before the next case places
    // its own.
    frame();
  }
}

TEST_F(ShotFixture, EveryPelletOnOneTargetCountsAndAHitBulletBurstsAtTheNextContact) {
  Character& one = *Main::character(0);
  Character& four = *Main::character(1);
  one.timer3 = four.timer3 = 0.4f;  // a fresh cool-down stops no pellet
  playerShot(one.object().position() + Vec3(0.0f, 1.1f, -2.0f));
  // The four pellets start on the same spot and arrive together, so none can be lost to another's
  // hit.
  for (int p = 0; p < 4; ++p) playerShot(four.object().position() + Vec3(0.0f, 1.1f, -2.0f));
  // The 2 m take about 7 frames and the 0.2 s after the hit another 12, so by frame 20 the bullets
  // are gone.
  frames(20);
  // The single shot gives the unit of damage, so the test needs no knowledge of how a hit is
  // worked out.
  const float loss = 1000.0f - one.hp;
  ASSERT_GT(loss, 0.0f);
  EXPECT_NEAR(1000.0f - four.hp, 4.0f * loss, 1e-3f);
  EXPECT_EQ(bursts(), 0) << "gone 0.2 s after the hit, no burst with nothing behind";

  Character& v = one;
  box("Wall", v.object().position() + Vec3(0.0f, 1.1f, 1.0f));
  const eng::Ref<eng::SceneObject> shot = &playerShot(v.object().position() + Vec3(0.0f, 1.1f, -2.0f)).object();
  // The victim is hit around frame 7 and the wall, 2.9 m from the start, around frame 10. Running
  // out alone would take until about frame 19, so a shot gone by 13 was stopped by the wall.
  frames(13);  // 0.2 s: the wall is met before its last 0.2 s after the hit are up
  EXPECT_FALSE(shot);
  EXPECT_EQ(bursts(), 1) << "the wall within its last 0.2 s";
}

TEST_F(ShotFixture, AnArmedCharactersBulletHurtsOnlyZombiesThenBurstsAtTheNextContact) {
  Character& human = *Main::character(0);
  // The zombie stands 6 m behind the human in the same lane, so the bullet has to pass the human
  // first.
  Character& zombie = body("npc", Vec3(-20.0f, 0.0f, 6.0f), 50);
  Character& shooter = *Main::character(1);
  const Vec3 at = human.object().position() + Vec3(0.0f, 1.1f, -2.0f);
  box("Wall", zombie.object().position() + Vec3(0.0f, 1.1f, 1.5f));
  const eng::Ref<eng::SceneObject> shot = &shoot<NPCbullet>("NPCBullet", at, shooter.no).object();
  // At 0.2 m per frame the zombie is reached around frame 40 and the wall behind it around frame
  // 47.
  frames(50);
  EXPECT_FLOAT_EQ(human.hp, 1000.0f) << "it passes humans";
  EXPECT_LT(zombie.hp, 1000.0f);
  EXPECT_FALSE(shot);
  EXPECT_EQ(bursts(), 1);

  zombie.hp = 1000.0f;
  shoot<NPCbullet>("NPCBullet", zombie.object().position() + Vec3(0.0f, 1.1f, -2.0f), zombie.no);
  frames(30);
  EXPECT_FLOAT_EQ(zombie.hp, 1000.0f) << "it passes its own shooter";
}

TEST_F(ShotFixture, APoliceBulletPassesOfficersAndTheVictimsOwnItemAndBurstsOnAShield) {
  // Officer and player stand in line at x = 10, away from the row, with the officer nearer the
  // muzzle.
  Character& officer = body("Sakura", Vec3(10.0f, 0.0f, 2.0f), Character::SakuraType);
  player->object().setPosition(Vec3(10.0f, 0.0f, 5.0f));
  player->hp = 1000.0f;
  eng::SceneObject& umbrella = world.createObject("Umbrella", &player->object());
  umbrella.setLocalPosition(Vec3(0.0f, 1.1f, -0.6f));
  eng::BoxColliderDef u;
  u.size = Vec3(0.5f, 0.5f, 0.1f);
  umbrella.addComponent<eng::BoxCollider>(u);
  // Being the held item is what lets the shot through; the shield further down blocks because
  // nobody holds it.
  player->holdItem = &umbrella;
  shoot<PoliceBullet>("PoliceBullet", Vec3(10.0f, 1.1f, 0.0f), 61);
  // At 5 m/s 80 frames cover about 6.7 m, enough to pass the officer at 2 m and the umbrella at
  // 4.4 m and reach the player at 5 m.
  frames(80);
  EXPECT_FLOAT_EQ(officer.hp, 1000.0f);
  EXPECT_LT(player->hp, 1000.0f) << "through its own umbrella";

  const float hp = player->hp;
  eng::SceneObject& shield = box("shield", Vec3(10.0f, 1.1f, 4.0f));
  const int before = bursts();
  shoot<PoliceBullet>("PoliceBullet", Vec3(10.0f, 1.1f, 3.0f), 61);
  frames(60);
  EXPECT_FLOAT_EQ(player->hp, hp);
  EXPECT_EQ(bursts(), before + 1);

  // The extra model a new game starts with is the player's as well.
  world.destroy(&shield);
  player->object().setName("shejing");
  shoot<PoliceBullet>("PoliceBullet", Vec3(10.0f, 1.1f, 3.0f), 61);
  // Unlike the player's pellets above, this hit needs the cool-down to be over; no frame has run
  // since the shot was made, so clearing it here is in time.
  player->timer3 = 0.0f;  // the cool-down of the first hit is over
  frames(60);
  EXPECT_LT(player->hp, hp);
}

TEST_F(ShotFixture, AFlamePassesThePlayerInFlightBurnsOthersAndLiesWhereItTouched) {
  Character& victim = *Main::character(0);
  // The flame starts a metre behind the player and has to cross the player, then the victim,
  // before it meets the wall.
  player->object().setPosition(victim.object().position() + Vec3(0.0f, 0.0f, -2.0f));
  box("Wall", victim.object().position() + Vec3(0.0f, 1.1f, 2.0f));
  FireBullet& flame = shoot<FireBullet>("FireBullet", player->object().position() + Vec3(0.0f, 1.1f, -1.0f));
  frames(30);
  EXPECT_FALSE(player->isDead) << "not on its way out";
  EXPECT_TRUE(victim.isDead);
  EXPECT_TRUE(victim.freeze);
  frames(30);
  EXPECT_FLOAT_EQ(flame.timer, 0.0f) << "stopped by the wall";
  // Taken only once the flame has stopped, so the following second shows whether it stays put.
  const Vec3 lying = flame.object().position();
  frames(60);
  EXPECT_NEAR(glm::distance(flame.object().position(), lying), 0.0f, 1e-5f);
  // Puts the player's chest, 1.1 m above the root, right on the flame.
  player->object().setPosition(lying - Vec3(0.0f, 1.1f, 0.0f));
  frames(3);
  EXPECT_TRUE(player->isDead) << "the lying flame burns the player who walks in";
}

TEST_F(ShotFixture, ARocketFliesThroughABombAndBurstsOnACharacter) {
  Character& v = *Main::character(0);
  eng::SceneObject& bomb = world.createObject("TimeBomb");
  bomb.setPosition(v.object().position() + Vec3(0.0f, 1.1f, -2.0f));
  eng::BoxColliderDef d;
  d.size = Vec3(0.3f, 0.2f, 0.3f);
  // The bomb is a trigger, so the rocket does touch it and must choose to ignore it.
  d.isTrigger = true;
  bomb.addComponent<eng::BoxCollider>(d);
  const eng::Ref<eng::SceneObject> rocket = &shoot<Rocket>("Rocket", v.object().position() + Vec3(0.0f, 1.1f, -4.0f)).object();
  // At 0.25 m per frame 8 frames are 2 m, the middle of the bomb. The 20 that follow reach well
  // past the victim at 4 m.
  frames(8);
  EXPECT_TRUE(rocket) << "past the bomb";
  EXPECT_EQ(bursts(), 0);
  frames(20);
  EXPECT_FALSE(rocket);
  EXPECT_EQ(bursts(), 1);
}

}  // namespace
}  // namespace game::testing
