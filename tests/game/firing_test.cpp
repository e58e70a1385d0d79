// The gun shots on a bare cast: what each gun of the player makes of one pull (shots, their
// damage and flight, spent cases, the flash, the ammunition), the helicopter's three weapons,
// the police shot at the player and the armed characters' delayed shot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/combat/explosives.h"
#include "game/combat/projectiles.h"
#include "game/core/main.h"
#include "game/world/item_records.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;

// Stands up a cast of three with bare bodies and puts the player at the origin with a camera and
// an aim target. A test arms the player with gunInHand(), pulls with fire(), and reads the outcome
// from the world's objects by name. Between two guns of one test clearShots() must run, or the
// leftovers of the first are counted with the second.
struct GunFixture : LiveWorldFixture {
  Character* player = nullptr;
  eng::SceneObject* cam = nullptr;
  eng::SceneObject* target = nullptr;

  GunFixture() : LiveWorldFixture(7) {
    for (int i = 0; i < 3; ++i) {
      Character& c = castMemberAt(Vec3(3.0f * static_cast<float>(i), 0.0f, 0.0f));
      bindBareBody(c);
      c.audioSource = &c.object().addComponent<eng::AudioSource>();
    }
    player = Main::character(Main::playerNo);
    player->object().setPosition(Vec3(0.0f));
    main->se2 = world.service<eng::Audio>().clip("se2");
    cam = &world.createObject("followCamera");
    player->cameraTransform = cam;
    target = &world.createObject("gunTarget");
    // Level with the muzzle that gunInHand() puts at y = 1, so an aimed shot flies flat.
    target->setPosition(Vec3(2.0f, 1.0f, 10.0f));
    player->gunTarget = target;
    frame();
  }

  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }

  // A gun named `name` in the player's hand, its muzzle 1 m up and 0.5 m ahead, turned `yaw`.
  eng::SceneObject& gunInHand(const std::string& name, int bullets, float yaw = 0.0f) {
    eng::SceneObject& gun = world.createObject(name, &player->object());
    gun.setLocalPosition(Vec3(0.2f, 1.0f, 0.3f));
    gun.setRotation(eng::euler(0.0f, yaw, 0.0f));
    // At yaw 0 the muzzle ends up 0.3 + 0.2 = 0.5 m ahead. A yaw swings only the last 0.2 m round:
    // at 90 degrees the muzzle is at (0.4, 1, 0.3).
    world.createObject("gunFire", &gun).setLocalPosition(Vec3(0.0f, 0.0f, 0.2f));
    weapon& w = gun.addComponent<weapon>();
    w.maxBullets = 30;
    w.bullets = bullets;
    w.magazine = 2;
    player->holdItem = &gun;
    player->isItemHave = Character::itemNumber(name);
    // Comes last, when the muzzle child, the weapon and the held item are in place: from here on
    // the tests count on player->gunfire as the muzzle and on player->reload as the loaded
    // bullets.
    player->AimWeaponOn();
    return gun;
  }

  // Looks at top-level objects only, so a gun or muzzle parented to a character is not found. The
  // result is a copy, which lets clearShots() destroy objects while walking through it.
  std::vector<eng::SceneObject*> named(const std::string& n) const {
    std::vector<eng::SceneObject*> out;
    for (eng::SceneObject* o : world.roots())
      if (o->name() == n) out.push_back(o);
    return out;
  }
  int count(const std::string& n) const { return static_cast<int>(named(n).size()); }
  // Takes away the shots, cases and flashes of the case before.
  void clearShots() {
    for (const char* n : {"Bullet", "Rocket", "FireBullet", "TimeBomb", "PoliceBullet", "NPCBullet", "cartridge",
                          "GunFire(Clone)", "Explosion(Clone)"})
      for (eng::SceneObject* o : named(n)) world.destroy(o);
    // The gun is a child of the player and not among the roots, so it is removed through holdItem.
    // A gun that arm() gave to another character stays.
    if (player->holdItem) world.destroy(player->holdItem.get());
    frame();
  }
  Vec3 muzzle() const { return player->gunfire->position(); }
};

void expectNear(Vec3 a, Vec3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The ammunition is counted by pull and not by shot: the shotgun loaded with 1 makes four pellets
// of damage 20 and four cases and ends at 0, where a count by pellet would give -3.
TEST_F(GunFixture, EachGunMakesItsShotsCasesAndFlashAndSpendsOneBullet) {
  struct Case {
    std::string gun;
    bool facingCamera;
    int bullets;  // loaded before the pull
    const char* shot;
    int shots;
    float damage;  // of each "Bullet"
    float startWithin;  // of the muzzle, per axis
    int cases;
  };
  const std::vector<Case> cases = {
      {"Shotgun", false, 1, "Bullet", 4, 20.0f, 0.2f, 4},
      {"SMG", true, 10, "Bullet", 1, 16.0f, 0.1f, 1},
      {"SMG", false, 10, "Bullet", 1, 13.0f, 0.1f, 1},
      {"Pistol", false, 10, "Bullet", 1, 20.0f, 0.0f, 1},
      {"Revolver", false, 10, "Bullet", 1, 40.0f, 0.0f, 0},
      {"Revolver", true, 10, "Bullet", 1, 45.0f, 0.0f, 0},
      {"BattleRifle", false, 10, "Bullet", 1, 40.0f, 0.0f, 1},
      {"AssaultRifle", true, 10, "Bullet", 1, 40.0f, 0.0f, 1},
      {"RocketLauncher", false, 10, "Rocket", 1, 0.0f, 0.0f, 0},
      {"flamegun", false, 10, "FireBullet", 1, 0.0f, 0.0f, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gun + (k.facingCamera ? " facing the camera" : " aimed"));
    clearShots();
    cam->setRotation(eng::euler(0.0f, k.facingCamera ? 180.0f : 0.0f, 0.0f));
    // The yaw of 30 degrees keeps the two possible directions apart. The muzzle is then near (0.3,
    // 1, 0.47); the barrel points along (0.5, 0, 0.87) and the target lies along (0.18, 0, 0.98),
    // so a shot that takes the wrong one fails.
    eng::SceneObject& gun = gunInHand(k.gun, k.bullets, 30.0f);
    const Vec3 from = muzzle();
    // With the camera facing the player the shot follows the barrel, otherwise it goes from the
    // muzzle to the target. Both values are read before fire(), so they do not depend on what the
    // pull changes.
    const Vec3 along = k.facingCamera ? player->gunfire->forward() : glm::normalize(target->position() - from);

    player->fire();

    const std::vector<eng::SceneObject*> shots = named(k.shot);
    ASSERT_EQ(static_cast<int>(shots.size()), k.shots);
    for (eng::SceneObject* s : shots) {
      expectNear(s->position(), from, k.startWithin + 1e-4f);
      // The component tells the kind of shot. Damage is compared for a bullet alone, so the 0 in
      // the rocket and flame rows is not checked.
      if (bullet* b = s->getComponent<bullet>()) {
        EXPECT_FLOAT_EQ(b->damage, k.damage);
        EXPECT_EQ(b->owner, Main::playerNo);
        expectNear(b->fw, along, 1e-4f);
      } else if (Rocket* r = s->getComponent<Rocket>()) {
        expectNear(r->fw, along, 1e-4f);
      } else {
        FireBullet* f = s->getComponent<FireBullet>();
        ASSERT_NE(f, nullptr);
        expectNear(f->fw, along, 1e-4f);
      }
    }
    EXPECT_EQ(count("cartridge"), k.cases);
    EXPECT_EQ(player->reload, k.bullets - 1) << "one bullet, whatever the pellets";
    EXPECT_EQ(gun.getComponent<weapon>()->bullets, k.bullets - 1);
    const std::vector<eng::SceneObject*> flashes = named("GunFire(Clone)");
    ASSERT_EQ(flashes.size(), 1u);
    // The direction has length 1, so the flash belongs 1 m beyond the muzzle.
    expectNear(flashes[0]->position(), from + along, 1e-4f);
  }
}

TEST_F(GunFixture, AnEmptyGunOrAMissingMuzzleFiresNothing) {
  gunInHand("Pistol", 0);
  player->fire();
  EXPECT_EQ(count("Bullet"), 0);
  EXPECT_EQ(player->reload, 0);
  clearShots();
  gunInHand("Pistol", 5);
  // Cleared only after gunInHand(), which sets it. The pull must then leave all 5 bullets in
  // place.
  player->gunfire = nullptr;
  player->fire();
  EXPECT_EQ(count("Bullet"), 0);
  EXPECT_EQ(player->reload, 5);
}

// No frame runs between the pulls, so the starts are compared before the shots move. Equal
// directions show that the aim is taken from the muzzle and not from each scattered start: 0.1 m
// of scatter over the 9.7 m to the target would turn the direction by about 0.01, far above the
// 1e-5 allowed.
TEST_F(GunFixture, TwoSMGBulletsAtOnePointFlyParallelFromDifferentStarts) {
  gunInHand("SMG", 10);
  player->fire();
  player->fire();
  const std::vector<eng::SceneObject*> shots = named("Bullet");
  ASSERT_EQ(shots.size(), 2u);
  expectNear(shots[0]->getComponent<bullet>()->fw, shots[1]->getComponent<bullet>()->fw, 1e-5f);
  EXPECT_GT(glm::distance(shots[0]->position(), shots[1]->position()), 1e-4f);
}

TEST_F(GunFixture, ASpentCaseStartsBehindTheMuzzleByGunAndGoesAfterSixSeconds) {
  struct Case {
    std::string gun;
    float back;
  };
  for (const Case& k : std::vector<Case>{{"Pistol", 0.15f}, {"SMG", 0.15f}, {"BattleRifle", 0.5f}, {"Shotgun", 0.5f}}) {
    SCOPED_TRACE(k.gun);
    clearShots();
    // Turned 90 degrees so that an offset along the world's axes would miss: the pistol's muzzle
    // is at (0.4, 1, 0.3) and its case belongs at (0.25, 1, 0.25).
    gunInHand(k.gun, 10, 90.0f);
    const eng::SceneObject& m = *player->gunfire;
    player->cartridge(player->gunfire.get());
    const std::vector<eng::SceneObject*> shells = named("cartridge");
    ASSERT_EQ(shells.size(), 1u);
    expectNear(shells[0]->position(), m.position() - m.forward() * k.back + m.right() * 0.05f, 1e-4f);
  }
  frame();
  // The last gun's case is still there, because clearShots() runs at the start of a round. It is
  // 301 frames old, about 5.02 s, at the first check and 371 frames, about 6.18 s, at the second.
  const eng::Ref<eng::SceneObject> shell = named("cartridge")[0];
  for (int f = 0; f < 5 * 60; ++f) frame();
  EXPECT_TRUE(shell) << "still there before 6 s";
  for (int f = 0; f < 70; ++f) frame();
  EXPECT_FALSE(shell);
  clearShots();
  gunInHand("Revolver", 10);
  player->cartridge(player->gunfire.get());
  EXPECT_EQ(count("cartridge"), 0);
}

TEST_F(GunFixture, TheHelicopterFiresItsSelectedWeaponWithoutFlashOrCase) {
  eng::SceneObject& heli = world.createObject("helicopter");
  heli.setPosition(Vec3(0.0f, 5.0f, 0.0f));
  world.createObject("gunFire", &heli).setLocalPosition(Vec3(0.0f, 0.0f, 2.0f));
  player->isMobile = true;
  player->mobileNo = 4;
  player->Mobile = &heli;
  // Must follow the three fields above: the player holds no gun, so the muzzle has to come from
  // the helicopter.
  player->AimWeaponOn();
  const Vec3 at = player->gunfire->position();

  player->weaponNo = 0;
  player->heliFire();
  std::vector<eng::SceneObject*> shots = named("Bullet");
  ASSERT_EQ(shots.size(), 1u);
  expectNear(shots[0]->position(), at, 0.5f + 1e-4f);
  EXPECT_FLOAT_EQ(shots[0]->getComponent<bullet>()->damage, 45.0f);
  EXPECT_EQ(player->reload, 299);

  player->weaponNo = 1;
  player->heliFire();
  ASSERT_EQ(count("Rocket"), 1);
  expectNear(named("Rocket")[0]->getComponent<Rocket>()->fw, player->gunfire->forward(), 1e-5f);
  player->weaponNo = 2;
  player->heliFire();
  ASSERT_EQ(count("TimeBomb"), 1);
  EXPECT_TRUE(named("TimeBomb")[0]->getComponent<TimeBomb>()->trigger) << "its fuse runs at once";
  // The rocket and the bomb are counted here, apart from the bullets in reload.
  EXPECT_EQ(player->magazine, 8);
  EXPECT_EQ(count("GunFire(Clone)"), 0);
  EXPECT_EQ(count("cartridge"), 0);
}

// Adds character 0 as a shooter and character 1 as its target. The muzzle hangs on the shooter
// itself and not on a gun, so it can fire with empty hands, as the SakuraType cases do.
struct ArmedFixture : GunFixture {
  Character* shooter = nullptr;
  Character* aim = nullptr;

  ArmedFixture() {
    shooter = Main::character(0);
    aim = Main::character(1);
    world.createObject("gunFire", &shooter->object()).setLocalPosition(Vec3(0.0f, 1.2f, 0.3f));
    shooter->gunfire = shooter->object().find("gunFire");
  }
  // A gun of item `item` in the shooter's hand with `bullets` loaded.
  void arm(const std::string& name, int bullets) {
    eng::SceneObject& gun = world.createObject(name, &shooter->object());
    weapon& w = gun.addComponent<weapon>();
    w.bullets = bullets;
    shooter->holdItem = &gun;
    shooter->isItemHave = Character::itemNumber(name);
    shooter->reload = bullets;
  }
  // NPCfire(target), then the 0.5 s to its shot.
  void shootAt(int no2) {
    shooter->NPCfire(no2);
    // 35 frames are 0.58 s, so the shot of one pull is out before the next pull.
    for (int f = 0; f < 35; ++f) frame();
  }
  // Counts shots by their sound. The log keeps its entries until clearPlayed(), so several pulls
  // add up whatever has become of the bullets, and the source path leaves out other characters.
  int shotsPlayed() {
    int n = 0;
    for (const auto& p : world.service<eng::Audio>().played())
      if (p.clip == "se2" && p.source == shooter->object().path()) ++n;
    return n;
  }
};

TEST_F(ArmedFixture, AnArmedShotFliesAtTheTargetsTorsoHalfASecondLater) {
  shooter->type = Character::SakuraType;
  shooter->NPCfire(1);
  for (int f = 0; f < 25; ++f) frame();
  EXPECT_EQ(count("NPCBullet"), 0) << "not before 0.5 s";
  for (int f = 0; f < 10; ++f) frame();
  const std::vector<eng::SceneObject*> shots = named("NPCBullet");
  ASSERT_EQ(shots.size(), 1u);
  const NPCbullet* b = shots[0]->getComponent<NPCbullet>();
  EXPECT_EQ(b->owner, 0);
  const Vec3 from = shooter->gunfire->position();
  // It has flown a few frames by now: still on the line from the muzzle to the torso.
  const Vec3 toTorso = glm::normalize(aim->playerTorso->position() - from);
  expectNear(b->fw, toTorso, 1e-4f);
  EXPECT_EQ(shotsPlayed(), 1);
  EXPECT_EQ(count("GunFire(Clone)"), 1);
}

// For a type other than SakuraType the loaded bullets limit the shots: one in the pistol gives one
// shot from three pulls. The SMG gives none, although 10 are loaded.
TEST_F(ArmedFixture, PoliceFireWithoutLimitAPistolUntilEmptyAnSMGNever) {
  struct Case {
    int type;
    std::string gun;
    int bullets;
    int pulls, shots;
  };
  const std::vector<Case> cases = {
      {Character::SakuraType, "", 0, 3, 3}, {0, "Pistol", 1, 3, 1}, {0, "BattleRifle", 2, 3, 2},
      {0, "SMG", 10, 2, 0}, {0, "", 0, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << k.type << " " << k.gun);
    clearShots();
    // clearShots() deals with the player's gun only, so what arm() gave the shooter in the case
    // before is taken back here.
    shooter->holdItem = nullptr;
    shooter->isItemHave = -1;
    shooter->reload = 0;
    shooter->type = k.type;
    if (!k.gun.empty()) arm(k.gun, k.bullets);
    world.service<eng::Audio>().clearPlayed();
    for (int p = 0; p < k.pulls; ++p) shootAt(1);
    EXPECT_EQ(shotsPlayed(), k.shots);
    if (k.type == Character::SakuraType) {
      EXPECT_EQ(shooter->reload, 0) << "no ammunition counted";
    }
  }
}

TEST_F(ArmedFixture, ADelayedShotIsDroppedWhenTheShooterDiesOrTheTargetHasNoTorso) {
  shooter->type = Character::SakuraType;
  shooter->NPCfire(1);
  shooter->isDead = true;
  // The delay runs out before the shooter is revived; otherwise the waiting shot could still leave
  // and spoil the checks after it.
  for (int f = 0; f < 40; ++f) frame();
  EXPECT_EQ(count("NPCBullet"), 0);
  shooter->isDead = false;
  aim->playerTorso = nullptr;
  shootAt(1);
  // No one in the cast of three has this number, so the pull must pass without a shot.
  shootAt(99);
  EXPECT_EQ(count("NPCBullet"), 0);
}

TEST_F(ArmedFixture, ThePoliceShotGoesAtThePlayersTorsoWithItsFlash) {
  shooter->type = Character::SakuraType;
  // Unlike NPCfire() this shoots at once, so the bullet and the flash are read before a frame
  // runs. The flash sits on the muzzle, not 1 m ahead as with the player's guns.
  shooter->SakuraFire();
  const std::vector<eng::SceneObject*> shots = named("PoliceBullet");
  ASSERT_EQ(shots.size(), 1u);
  const PoliceBullet* b = shots[0]->getComponent<PoliceBullet>();
  EXPECT_EQ(b->owner, 0);
  expectNear(b->fw, glm::normalize(player->playerTorso->position() - shooter->gunfire->position()), 1e-5f);
  EXPECT_EQ(shotsPlayed(), 1);
  const eng::Ref<eng::SceneObject> flash = named("GunFire(Clone)")[0];
  expectNear(flash->position(), shooter->gunfire->position(), 1e-5f);
  for (int f = 0; f < 33; ++f) frame();
  EXPECT_FALSE(flash) << "gone after 0.5 s";
}

}  // namespace
}  // namespace game::testing


