// The player's combat operations: arming a gun or the helicopter's, the murder mark and its
// second, the wiping of a murder record, the zombie alarm's distances and the helicopter's
// ammunition. The cast is built by hand; its own frames are off, so only the operation under test
// and the delayed calls move it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/world/item_records.h"
#include "game_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;
using st = Character::st;

// Runs one combat method of the player at a time on a hand-built cast and checks the fields it
// leaves behind. The tests share the player, its animator with two pose switches, two crosshair
// images and the static fields of Main. A helper puts a gun in the player's hand before arming,
// and frames are run where a delayed call has to come due. Tables of cases reuse the same player,
// so the loops put back what an earlier row changed before they call again.
constexpr const char* kController = R"({
  "parameters": [{"name": "Aim", "type": "bool"}, {"name": "AimP", "type": "bool"}],
  "states": [{"name": "idle", "length": 1.0, "loop": true}]
})";

struct AimingTest : GameFixture {
  Character* player = nullptr;
  eng::Animator* anim = nullptr;
  eng::Image* crosshair = nullptr;
  eng::Image* crosshair2 = nullptr;

  AimingTest() {
    spawnRoutineCast(3);
    player = &ch(Main::playerNo);
    anim = &player->object().addComponent<eng::Animator>();
    anim->setController(eng::AnimatorController::parse(kController, "test", "character"));
    player->anim = anim;
    eng::SceneObject& hud = objectAtPath(world, "/Canvas/Game");
    crosshair = &world.createObject("crosshair", &hud).addComponent<eng::Image>();
    crosshair2 = &world.createObject("crosshair2", &hud).addComponent<eng::Image>();
    // Both start switched off, so finding them on after AimWeaponOn proves that the call did it.
    crosshair->setEnabled(false);
    crosshair2->setEnabled(false);
    player->crosshair = crosshair;
    player->crosshair2 = crosshair2;
  }

  // A gun named `name` in the player's hand with its muzzle and, unless `bullets` is negative,
  // its ammunition record.
  eng::SceneObject& gunInHand(const std::string& name, int bullets, int magazines) {
    // Earlier guns stay in the world under their own roots, so a test must look for the muzzle
    // under the returned gun and not by name alone.
    eng::SceneObject& gun = world.createObject(name);
    world.createObject("grip", &gun);
    world.createObject("gunFire", &gun);
    // A negative count leaves the weapon component off altogether, which is a different case from
    // a gun with 0 bullets; `magazines` is then ignored.
    if (bullets >= 0) {
      weapon& w = gun.addComponent<weapon>();
      w.maxBullets = 30;
      w.bullets = bullets;
      w.magazine = magazines;
    }
    player->holdItem = &gun;
    // What the player holds is kept twice, as the object and as an item number, and the two must
    // agree.
    player->isItemHave = Character::itemNumber(name);
    return gun;
  }

  // The frames of `seconds` of frame time.
  void runFor(float seconds) { world.run(static_cast<uint64_t>(seconds * 60.0f + 0.5f)); }
};

TEST_F(AimingTest, ArmingAHeldGunTakesItsPoseMuzzleAndAmmunition) {
  struct Case {
    std::string gun;
    bool oneHand;
  };
  const std::vector<Case> cases = {
      {"Pistol", true}, {"SMG", true}, {"Revolver", true}, {"flamegun", true},
      {"AssaultRifle", false}, {"Shotgun", false}, {"BattleRifle", false}, {"RocketLauncher", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gun);
    // The same player goes through all the rows, so the results of the row before are undone
    // first; otherwise a call that did nothing would still pass.
    Main::isGunUse = false;
    crosshair->setEnabled(false);
    crosshair2->setEnabled(false);
    // The switch set here is the one arming has to clear: for the Pistol, Aim starts true and must
    // end false while AimP becomes true.
    anim->setBool(k.oneHand ? "Aim" : "AimP", true);  // left over from the gun before
    eng::SceneObject& gun = gunInHand(k.gun, 7, 2);

    player->AimWeaponOn();

    EXPECT_TRUE(Main::isGunUse);
    EXPECT_EQ(anim->getBool("AimP"), k.oneHand);
    EXPECT_EQ(anim->getBool("Aim"), !k.oneHand);
    EXPECT_EQ(player->gunfire.get(), gun.find("gunFire"));
    EXPECT_EQ(player->reload, 7);
    EXPECT_EQ(player->magazine, 2);
    EXPECT_TRUE(crosshair->enabled());
    EXPECT_TRUE(crosshair2->enabled());
  }
}

TEST_F(AimingTest, AGunWithoutAmmunitionRecordKeepsNoCountsOfTheGunBefore) {
  gunInHand("Pistol", 12, 3);
  player->AimWeaponOn();
  ASSERT_EQ(player->reload, 12);
  // The Pistol left 12 bullets and 3 magazines; with no record on the Revolver both must fall to 0
  // rather than stay.
  gunInHand("Revolver", -1, 0);
  player->AimWeaponOn();
  EXPECT_EQ(player->reload, 0);
  EXPECT_EQ(player->magazine, 0);
}

TEST_F(AimingTest, ArmingWithoutCrosshairsStillArms) {
  // The crosshairs are optional: arming has to pass over null ones and still take the ammunition.
  player->crosshair = nullptr;
  player->crosshair2 = nullptr;
  gunInHand("SMG", 30, 3);
  player->AimWeaponOn();
  EXPECT_TRUE(Main::isGunUse);
  EXPECT_EQ(player->reload, 30);
}

TEST_F(AimingTest, TheHelicopterArmsItsOwnGunWithFreshCounts) {
  eng::SceneObject& heli = world.createObject("helicopter");
  eng::SceneObject& body = world.createObject("body", &heli);
  // The muzzle lies two levels below the helicopter, so a search of its direct children would not
  // find it.
  eng::SceneObject& muzzle = world.createObject("gunFire", &body);
  gunInHand("Pistol", 5, 1);  // a gun still in hand does not count in the helicopter
  player->isMobile = true;
  player->mobileNo = 4;
  player->Mobile = &heli;
  // These leftovers, like the Pistol's 5 and 1, differ from 300 and 10, so the expected counts can
  // come only from arming the helicopter.
  player->reload = 3;
  player->magazine = 0;

  player->AimWeaponOn();

  EXPECT_TRUE(Main::isGunUse);
  EXPECT_EQ(player->gunfire.get(), &muzzle);
  EXPECT_EQ(player->reload, 300);
  EXPECT_EQ(player->magazine, 10);
  EXPECT_FALSE(anim->getBool("Aim"));
  EXPECT_FALSE(anim->getBool("AimP"));
  EXPECT_TRUE(crosshair->enabled());
  EXPECT_TRUE(crosshair2->enabled());
}

TEST_F(AimingTest, TheMurderMarkLastsOneSecondAfterTheLatestDeed) {
  player->setNowMurder();
  EXPECT_TRUE(player->nowMurder);
  runFor(0.5f);
  player->setNowMurder();  // a second shot half-way through
  // The first call's reset would be due at 1.0 s and the check falls at 1.4 s, so the mark
  // survives only if the second call replaced the pending reset.
  runFor(0.9f);
  EXPECT_TRUE(player->nowMurder) << "1.4 s after the first mark, 0.9 s after the second";
  // Set late, without a call of its own, to show that the same reset ends the swing too; 1.6 s is
  // 1.1 s after the second mark.
  player->nowSwing = true;
  runFor(0.2f);
  EXPECT_FALSE(player->nowMurder);
  EXPECT_FALSE(player->nowSwing);
}

TEST_F(AimingTest, TheMurderMarkIsNotSetInZombieModeAndEndsTheOldOne) {
  main->isZombie = true;
  player->nowMurder = true;
  player->nowSwing = true;
  player->setNowMurder();
  EXPECT_FALSE(player->nowMurder);
  EXPECT_FALSE(player->nowSwing);
  // The flags are cleared at once, so no delayed reset may be left waiting.
  EXPECT_FALSE(player->isInvoking("resetMurderSwingFlag"));
}

TEST_F(AimingTest, WipingAMurderRecordEndsEveryChaseAndFlight) {
  spawnRoutineCast(10);
  eng::SceneObject& culpritMark = world.createObject("culprit");
  struct Who {
    int no;
    int state;
    int murderNo;
    bool dead;
    // Expected.
    int state2;
    int murderNo2;
    // True where one newGoal call is expected for that person; those rows are checked by the state
    // asked for and not by state2.
    bool restarted;
  };
  const int P = Main::playerNo;
  const std::vector<Who> cast = {
      {3, st::gotoCapture, P, false, st::freetime, -1, true},   // chasing the player
      {4, st::escape, P, false, st::freetime, -1, true},        // fleeing from the player
      {5, st::freetime, P, false, st::freetime, -1, false},     // knows, does nothing about it
      {6, st::gotoCapture, 0, false, st::freetime, -1, true},   // chasing somebody else
      {7, st::escape, 0, false, st::freetime, -1, true},        // fleeing from somebody else
      {9, st::freetime, 0, false, st::freetime, 0, false},      // knows another, does nothing
      {8, st::gotoCapture, P, true, st::gotoCapture, P, false},  // the dead keep what they knew
  };
  for (const Who& w : cast) {
    Character& c = ch(w.no);
    c.state = w.state;
    c.murderNo = w.murderNo;
    c.isDead = w.dead;
    // Everybody gets the same freeze and goal, so the checks at the end can tell who was released
    // from who was left alone.
    c.freeze = true;
    c.goalNo = P;
    c.goal = &culpritMark;
  }
  player->nowMurder = true;
  player->nowSwing = true;
  calls.clear();

  // The number passed decides only for those who do nothing about it: 5 forgets P while 9 still
  // knows 0. A living chaser or fugitive is reset whatever number it holds, as 6 and 7 show.
  player->clearMurderNo(P);

  EXPECT_FALSE(player->nowMurder);
  EXPECT_FALSE(player->nowSwing);
  for (const Who& w : cast) {
    SCOPED_TRACE(w.no);
    const Character& c = ch(w.no);
    EXPECT_EQ(c.murderNo, w.murderNo2);
    EXPECT_EQ(calls.count(Call::newGoal, w.no), w.restarted ? 1 : 0);
    if (w.restarted) EXPECT_EQ(askedState(c), st::freetime);
    else EXPECT_EQ(c.state, w.state2);
  }
  // Chasers let go of their culprits; the fleeing keep their flight goals for the dispatcher.
  for (int chaser : {3, 6}) {
    EXPECT_FALSE(ch(chaser).freeze);
    EXPECT_EQ(ch(chaser).goalNo, -1);
    EXPECT_EQ(ch(chaser).goal.get(), nullptr);
  }
  EXPECT_EQ(ch(7).goalNo, P);
  EXPECT_TRUE(ch(7).freeze);
}

TEST_F(AimingTest, WipingTheRecordOfAnEmptiedSlotStillClearsWhoKnewIt) {
  spawnRoutineCast(6);
  ch(4).murderNo = 5;
  ch(4).state = st::escape;
  // Number 5 is emptied in both tables, so the wipe has to work from the number alone, without a
  // character behind it.
  Main::chcc[5].reset();
  Main::ch[5].reset();
  player->clearMurderNo(5);
  EXPECT_EQ(ch(4).murderNo, -1);
  EXPECT_EQ(askedState(ch(4)), st::freetime);
}

TEST_F(AimingTest, ZombieAlarmByDistanceHeightDeathAndWhoAsks) {
  spawnRoutineCast(5);
  struct Case {
    std::string name;
    Vec3 at;           // the zombie, the player standing at (0, 10, 0)
    int type;
    bool dead;
    bool alarm;
  };
  // Both limits are exclusive. The offset 12 and 16 gives exactly 20 m and no alarm, while 3 and 4
  // gives 5 m and raises it; a height difference of 3 m is already too much, 2.9 m is not, up or
  // down.
  const std::vector<Case> cases = {
      {"close by", {3.0f, 10.0f, 4.0f}, 50, false, true},
      {"exactly 20 m off", {12.0f, 10.0f, 16.0f}, 50, false, false},
      {"just past 20 m", {12.0f, 10.0f, 16.05f}, 50, false, false},
      {"right above, 20 m up", {0.0f, 30.0f, 0.0f}, 50, false, false},
      {"2.9 m above", {1.0f, 12.9f, 1.0f}, 50, false, true},
      {"2.9 m below", {1.0f, 7.1f, 1.0f}, 50, false, true},
      {"exactly 3 m above", {1.0f, 13.0f, 1.0f}, 50, false, false},
      {"exactly 3 m below", {1.0f, 7.0f, 1.0f}, 50, false, false},
      {"dead", {1.0f, 10.0f, 1.0f}, 50, true, false},
      {"a turned zombie", {1.0f, 10.0f, 1.0f}, 51, false, true},
      {"a zombie police officer", {1.0f, 10.0f, 1.0f}, Character::ZombieSakuraType, false, true},
      {"type 49 is human", {1.0f, 10.0f, 1.0f}, 49, false, false},
  };
  player->object().setPosition({0.0f, 10.0f, 0.0f});
  // The others go far out of range, so the alarm depends on number 4 alone.
  for (int no = 0; no < Main::castSize(); ++no)
    if (no != Main::playerNo) ch(no).object().setPosition({500.0f, 0.0f, 500.0f});
  Character& zombie = ch(4);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    zombie.object().setPosition(k.at);
    zombie.type = k.type;
    zombie.isDead = k.dead;
    // Starting from the opposite of the expected value shows that the check clears the alarm as
    // well as raising it.
    main->isZombie = !k.alarm;
    player->ZombieModeCheck();
    EXPECT_EQ(main->isZombie, k.alarm);
  }
}

TEST_F(AimingTest, TheZombieAlarmIgnoresTheCallerItself) {
  // The caller is a zombie at distance 0 from itself and would raise the alarm if it were counted;
  // the other zombie is 100 m off until it moves to 19 m.
  player->type = 51;
  player->object().setPosition({0.0f, 0.0f, 0.0f});
  ch(0).object().setPosition({100.0f, 0.0f, 0.0f});
  ch(1).object().setPosition({100.0f, 0.0f, 0.0f});
  ch(1).type = 50;
  main->isZombie = true;
  player->ZombieModeCheck();
  EXPECT_FALSE(main->isZombie);
  ch(1).object().setPosition({0.0f, 0.0f, 19.0f});
  player->ZombieModeCheck();
  EXPECT_TRUE(main->isZombie);
}

TEST_F(AimingTest, TheHelicopterSpendsOneShotOfItsWeaponAndNothingWhenEmpty) {
  struct Case {
    // Weapon 0 draws on reload, weapons 1 and 2 on magazine. The count not in use must stay as it
    // was, and an empty one must stay at 0 and not go negative.
    int weaponNo, reload, magazine;
    int reload2, magazine2;
  };
  player->gunfire = &world.createObject("gunFire");  // the helicopter's muzzle
  const std::vector<Case> cases = {
      {0, 300, 10, 299, 10}, {0, 1, 10, 0, 10}, {0, 0, 10, 0, 10},
      {1, 300, 10, 300, 9},  {1, 300, 0, 300, 0}, {2, 300, 1, 300, 0}, {2, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "weapon " << k.weaponNo << ", " << k.reload << " bullets, "
                                      << k.magazine << " rockets or bombs");
    calls.clear();
    player->weaponNo = k.weaponNo;
    player->reload = k.reload;
    player->magazine = k.magazine;
    player->heliFire();
    EXPECT_EQ(player->reload, k.reload2);
    EXPECT_EQ(player->magazine, k.magazine2);
    // The call is expected in the log with its weapon number even in the rows that have nothing
    // left to spend.
    EXPECT_EQ(calls.last(Call::heliFire, Main::playerNo).a, k.weaponNo);
  }
}

}  // namespace
}  // namespace game::testing
