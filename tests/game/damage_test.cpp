// The damage model on a bare cast: the body-part factors, the cool-downs, who pays and gains on a
// death, the reactions of the survivors by kind, the zombie side (zombie mode, kill counts and
// missions, crawling) and attackers that name nobody or the victim itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/world/point.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using st = Character::st;
const eng::Vec3 kAt{0.0f, 1.0f, 0.0f};

// Characters stand 2 m apart along x, and number 2 is the player. With 1000 health a typical hit
// is survived, so a test that wants a death lowers hp to 1 first. murderNo -1 stands for no known
// attacker, and reputation gets one entry per possible character so that an attacker's number can
// index it.
struct DamageFixture : LiveWorldFixture {
  explicit DamageFixture(int cast = 5) : LiveWorldFixture(7) {
    Main::BloodOk = true;
    Main::English = true;
    for (int i = 0; i < cast; ++i) {
      Character& c = castMemberAt(eng::Vec3(2.0f * static_cast<float>(i), 0.0f, 0.0f));
      bindBareBody(c);
      c.hp = c.hpMax = 1000.0f;
      c.murderNo = -1;
      c.reputation.assign(static_cast<size_t>(Main::maxPlayer), 0.0f);
    }
    frame();
  }
  Character& ch(int n) { return *Main::character(n); }
  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }
  void seconds(double s, double dt = 1.0 / 60.0) {
    for (double t = 0.0; t < s - 1e-9; t += dt) frame(dt);
  }
  // The floating texts shown so far, oldest first.
  std::vector<std::string> floated() {
    // The order of the texts is the order in which the world lists its root objects, so tests that
    // compare several texts read them from the end of this list.
    std::vector<std::string> out;
    for (eng::SceneObject* o : world.roots())
      if (const point* p = o->getComponent<point>()) out.push_back(p->text);
    return out;
  }
  // A fresh hit: the victim's cool-down and its floating-text throttle cleared.
  void ready(Character& c) {
    // The damage entries leave timer3 at 0.5 or 0.2 and ignore hits until it has run down. No
    // frame passes between two hits in most tests, so without this call the second hit would not
    // count.
    c.timer3 = 0.0f;
    c.pointTimer = 0.0f;
  }
};

TEST_F(DamageFixture, BodyPartsScaleTheBaseDamage) {
  struct Case {
    const char* parts;
    float loss;
  };
  // The base damage is 20, so the losses give the factors: an arm takes 26 (1.3 times), the trunk
  // 39 (1.95 times), head and neck 52 (2.6 times). The last name holds both a head and a trunk
  // word, and the head wins.
  const Case cases[] = {{"Head", 52.0f},        {"Neck", 52.0f},  {"Torso", 39.0f},   {"Hips", 39.0f},
                        {"Spine1", 39.0f},      {"HipMaster", 39.0f}, {"LeftArm", 26.0f},
                        {"HeadTorso", 52.0f}};
  Character& victim = ch(0);
  for (const Case& c : cases) {
    ready(victim);
    victim.hp = 1000.0f;
    victim.getDamage3(1, c.parts, kAt, eng::kForward, 10, 20.0f);
    EXPECT_FLOAT_EQ(1000.0f - victim.hp, c.loss) << c.parts;
  }
}

TEST_F(DamageFixture, CoolDownsCountOneHitUnlessCleared) {
  Character& victim = ch(0);
  // Each counted hit costs 10 * 1.3 = 13, so health goes 1000, 987 and, after the cool-down is
  // cleared by hand, 974.
  victim.getDamage2(1, "LeftArm", kAt, eng::kForward, 1.0f, 10.0f);
  victim.getDamage2(1, "LeftArm", kAt, eng::kForward, 1.0f, 10.0f);
  EXPECT_FLOAT_EQ(victim.hp, 987.0f) << "the second hit fell in the 0.5 s cool-down";
  EXPECT_FLOAT_EQ(victim.timer3, 0.5f);
  victim.timer3 = 0.0f;
  victim.getDamage2b(1, "LeftArm", kAt, eng::kForward, 1.0f, 10.0f);
  EXPECT_FLOAT_EQ(victim.hp, 974.0f) << "a cleared cool-down counts every hit";

  Character& other = ch(1);
  // The blast takes all 1000 health at once and stops at exactly 0, never below. Its cool-down is
  // 0.2 s, shorter than that of a shot.
  other.getDamage(3, "Torso", kAt, eng::kForward, 150, 20.0f);
  EXPECT_TRUE(other.isDead);
  EXPECT_FLOAT_EQ(other.hp, 0.0f);
  EXPECT_FLOAT_EQ(other.timer3, 0.2f);
  // The timer is set to 0 so that a blast that did count would show up as 0.2 again.
  other.timer3 = 0.0f;
  const float before = other.timer3;
  other.getDamage(3, "Torso", kAt, eng::kForward, 150, 20.0f);
  EXPECT_FLOAT_EQ(other.timer3, before) << "a blast ignores a corpse";
}

TEST_F(DamageFixture, HumanDeathMovesMoneyByEntryAndAttacker) {
  struct Case {
    const char* entry;
    int attacker;
    int attackerGain, victimLeft;
  };
  // The victim starts with 15. Killed through "2" or "3" it keeps 13 and the attacker gains 1;
  // through "2b" no money moves. Attacker 90 is outside the cast and attacker 0 is the victim
  // itself: the victim still ends at 13, but nobody is paid.
  const Case cases[] = {{"2", 1, 1, 13}, {"3", 1, 1, 13}, {"2b", 1, 0, 15}, {"3", 90, 0, 13}, {"2", 0, 0, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " by " + std::to_string(c.attacker));
    Character& victim = ch(0);
    victim.isDead = false;
    victim.hp = 1.0f;
    victim.money = 15;
    ready(victim);
    ch(1).money = 0;
    // The attacker's emotion is not reset between rounds, so the gain of 10 per kill is measured
    // from the value before the shot.
    const float emotion = ch(1).emotion;
    const std::string e = c.entry;
    if (e == "2") victim.getDamage2(c.attacker, "Torso", kAt, eng::kForward, 1.0f, 20.0f);
    if (e == "2b") victim.getDamage2b(c.attacker, "Torso", kAt, eng::kForward, 1.0f, 20.0f);
    if (e == "3") victim.getDamage3(c.attacker, "Torso", kAt, eng::kForward, 1, 20.0f);
    EXPECT_TRUE(victim.isDead);
    EXPECT_EQ(victim.money, c.victimLeft);
    EXPECT_EQ(ch(1).money, c.attacker == 1 ? c.attackerGain : 0);
    if (c.attacker == 1) {
      EXPECT_FLOAT_EQ(ch(1).emotion - emotion, 10.0f);
    }
  }
}

TEST_F(DamageFixture, ThePlayersKillsCountOutsideZombieModeThroughTheLoudAndQuietShots) {
  struct Case {
    const char* entry;
    bool zombieMode;
    int counted;
  };
  // The attacker is the player in each case. The same kill counts through "2" and "2b" but not
  // through "3", and zombie mode stops the counting for "2" as well.
  const Case cases[] = {{"2", false, 1}, {"2b", false, 1}, {"3", false, 0}, {"2", true, 0}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + (c.zombieMode ? " zombie mode" : ""));
    Main::humanKillerCount = 0;
    main->isZombie = c.zombieMode;
    // Two victims take turns, and each is brought back to life by resetting isDead and hp, because
    // a corpse would not die a second time.
    Character& victim = ch(round++ % 2);
    victim.isDead = false;
    victim.hp = 1.0f;
    ready(victim);
    const std::string e = c.entry;
    if (e == "2") victim.getDamage2(2, "Head", kAt, eng::kForward, 1.0f, 20.0f);
    if (e == "2b") victim.getDamage2b(2, "Head", kAt, eng::kForward, 1.0f, 20.0f);
    if (e == "3") victim.getDamage3(2, "Head", kAt, eng::kForward, 1, 20.0f);
    EXPECT_TRUE(victim.isDead);
    EXPECT_EQ(Main::humanKillerCount, c.counted);
  }
  // Four people have died by now without ending the game; it takes the player's own death to do
  // that.
  EXPECT_FALSE(Main::isGameOver);
  Character& player = ch(2);
  player.hp = 1.0f;
  player.getDamage(4, "Torso", kAt, eng::kForward, 150, 20.0f);
  EXPECT_TRUE(Main::isGameOver) << "a dead player loses the game";
}

TEST_F(DamageFixture, SurvivorShowsTheLossInGeneralNotationAndHurtsTheAttackersStanding) {
  Character& victim = ch(0);
  victim.getDamage2(1, "Torso", kAt, eng::kForward, 1.0f, 20.0f);
  ready(victim);
  victim.getDamage2(1, "Spine", kAt, eng::kForward, 1.0f, 5.0f);
  // Clearing the text throttle along with the cool-down matters here: each loss must get a
  // floating text of its own for the three comparisons below.
  ready(victim);
  victim.getDamage2(1, "LeftArm", kAt, eng::kForward, 1.0f, 20.0f);
  const std::vector<std::string> shown = floated();
  ASSERT_GE(shown.size(), 3u);
  // The losses are 20 * 1.95 = 39, 5 * 1.95 = 9.75 and 20 * 1.3 = 26. Whole numbers are shown
  // without a decimal point, and a fraction keeps its digits.
  EXPECT_EQ(shown[shown.size() - 3], "-39hp");
  EXPECT_EQ(shown[shown.size() - 2], "-9.75hp");
  EXPECT_EQ(shown.back(), "-26hp");
  // The victim's opinion of the attacker falls by a quarter of each loss, by 2 at least.
  EXPECT_FLOAT_EQ(victim.reputation[1], -9.75f - 2.4375f - 6.5f);
  EXPECT_EQ(victim.murderNo, 1);
  EXPECT_EQ(victim.state, st::escape);
}

TEST_F(DamageFixture, ReactionsByKindOfVictim) {
  // A fleeing student keeps the murderer it knows.
  Character& fleeing = ch(0);
  fleeing.state = st::escape;
  fleeing.murderNo = 3;
  fleeing.getDamage2(1, "LeftArm", kAt, eng::kForward, 1.0f, 1.0f);
  EXPECT_EQ(fleeing.state, st::escape);
  EXPECT_EQ(fleeing.murderNo, 3);

  // An extra dodges first and flees from the attacker when hit again while dodging.
  Character& extra = ch(1);
  extra.type = 40;
  // The first hit leaves murderNo at -1, since dodging names no attacker yet. The second one,
  // after the cool-down is cleared, stores 3.
  extra.getDamage2(3, "LeftArm", kAt, eng::kForward, 1.0f, 1.0f);
  EXPECT_EQ(extra.state, st::escape2);
  EXPECT_EQ(extra.murderNo, -1);
  ready(extra);
  extra.getDamage2(3, "LeftArm", kAt, eng::kForward, 1.0f, 1.0f);
  EXPECT_EQ(extra.state, st::escape);
  EXPECT_EQ(extra.murderNo, 3);

  // The player survives as a student would, without a routine outside auto mode.
  Character& player = ch(2);
  player.getDamage2(4, "LeftArm", kAt, eng::kForward, 1.0f, 1.0f);
  EXPECT_EQ(player.state, st::escape);
  EXPECT_EQ(player.murderNo, 4);
}

TEST_F(DamageFixture, AttackerNamingNobodyOrTheVictimStoresNoAttacker) {
  Character& player = ch(2);
  const int state = player.state;
  // Number 90 names no character. The damage counts in full, 20 * 1.95 = 39, but the player's
  // state and murderNo stay as they were.
  player.getDamage3(90, "Torso", kAt, eng::kForward, 1, 20.0f);
  EXPECT_FLOAT_EQ(player.hp, 1000.0f - 39.0f);
  EXPECT_EQ(player.murderNo, -1);
  EXPECT_EQ(player.state, state);

  Character& victim = ch(0);
  const int money = victim.money = 50;
  const float emotion = victim.emotion;
  // The loss is 60 * 1.95 = 117. Victim and attacker are the same character, so any reward for the
  // attacker would show up in the victim's own money or emotion; the checks below expect the bare
  // drop of 30.
  victim.getDamage2(0, "Spine", kAt, eng::kForward, 10.0f, 60.0f);
  EXPECT_FLOAT_EQ(victim.hp, 1000.0f - 117.0f);
  EXPECT_EQ(victim.murderNo, -1) << "it does not flee from itself";
  EXPECT_NE(victim.state, st::escape);
  EXPECT_EQ(victim.money, money);
  EXPECT_FLOAT_EQ(victim.emotion, emotion - 30.0f) << "its own hit gains it nothing";
}

TEST_F(DamageFixture, ThePlayersFirstHitOnAZombieStartsZombieModeAndCallsOffTheChase) {
  Character& zombie = ch(0);
  zombie.type = 50;
  Character& chaser = ch(1);
  // This character is already hunting the player for an earlier deed. The hit on the zombie must
  // make it forget the player and leave the capture state, and must also clear the player's own
  // three flags set below.
  chaser.state = st::gotoCapture;
  chaser.murderNo = 2;
  Character& player = ch(2);
  player.freeze = player.nowMurder = player.nowSwing = true;
  main->isZombie = false;
  zombie.getDamage2(2, "LeftArm", kAt, eng::kForward, 1.0f, 10.0f);
  EXPECT_TRUE(main->isZombie);
  EXPECT_FALSE(player.freeze);
  EXPECT_FALSE(player.nowMurder);
  EXPECT_FALSE(player.nowSwing);
  EXPECT_EQ(chaser.murderNo, -1);
  EXPECT_NE(chaser.state, st::gotoCapture);
  EXPECT_TRUE(zombie.isCrouch) << "a wounded zombie crawls for good";
  EXPECT_FLOAT_EQ(zombie.hp, 1000.0f - 13.0f);
}

TEST_F(DamageFixture, ZombieKillCountsCompleteTheirMissions) {
  struct Case {
    int before;
    std::vector<int> done, notDone;
  };
  // The counter before the kill, then the missions it must and must not complete. The first kill
  // completes 6 alone, the tenth adds 7 and the hundredth adds 8. The hundredth also completes 7
  // again from a cleared table, so a threshold that has been passed counts as reached.
  const Case cases[] = {{9, {7, 6}, {8, 9}}, {99, {7, 8, 6}, {9}}, {0, {6}, {7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    main->mis1.locked.fill(0);
    Character& zombie = ch(0);
    zombie.type = 50;
    zombie.isDead = false;
    zombie.hp = 1.0f;
    zombie.money = 20;
    ready(zombie);
    Character& player = ch(2);
    player.zombieKillCount = c.before;
    player.money = 0;
    main->env1.zombieKillerCount = c.before;
    zombie.getDamage2(2, "Head", kAt, eng::kForward, 1.0f, 20.0f);
    EXPECT_TRUE(zombie.isDead);
    EXPECT_EQ(player.zombieKillCount, c.before + 1);
    EXPECT_EQ(main->env1.zombieKillerCount, c.before + 1);
    // Of the zombie's 20, the killer receives 18 and 2 stay with the body, a far larger share than
    // a human victim yields.
    EXPECT_EQ(player.money, 18);
    EXPECT_EQ(zombie.money, 2);
    for (int m : c.done) EXPECT_EQ(main->mis1.locked[static_cast<size_t>(m)], 1) << m;
    for (int m : c.notDone) EXPECT_EQ(main->mis1.locked[static_cast<size_t>(m)], 0) << m;
  }
}

TEST_F(DamageFixture, CorpseHitsMarkThePlayerAgainOrCallOffThePursuit) {
  Character& body = ch(0);
  body.isDead = true;
  Character& player = ch(2);
  body.getDamage2(2, "Torso", kAt, eng::kForward, 1.0f, 20.0f);
  EXPECT_TRUE(player.nowMurder) << "a human body marks the player again";
  EXPECT_FLOAT_EQ(body.hp, 1000.0f) << "a corpse loses no health";

  Character& zombieBody = ch(1);
  zombieBody.type = 50;
  zombieBody.isDead = true;
  Character& chaser = ch(3);
  chaser.state = st::gotoCapture;
  chaser.murderNo = 2;
  // The flag nowMurder is still set from the hit on the human body above, so this call has
  // something to clear: a zombie's corpse has the opposite effect.
  zombieBody.getDamage2(2, "Torso", kAt, eng::kForward, 1.0f, 20.0f);
  EXPECT_FALSE(player.nowMurder);
  EXPECT_EQ(chaser.murderNo, -1);
}

// Numbers 61 to 63 become officers of type 45. Number 63 is already on a capture with goal 7,
// which shows whether a new call for help overwrites a running one.
struct PoliceFixture : DamageFixture {
  PoliceFixture() : DamageFixture(64) {
    for (int n = 61; n < 64; ++n) ch(n).type = 45;
    ch(63).state = st::gotoCapture;
    ch(63).goalNo = 7;
  }
};

TEST_F(PoliceFixture, AnOfficerHitByThePlayerCallsTheFreeOfficers) {
  // A damage of 1 leaves the officer alive, so the call for help goes out. The free officer takes
  // the attacker as goalNo and murderNo, and the officer who was hit as reportNo.
  ch(61).getDamage2(2, "LeftArm", kAt, eng::kForward, 1.0f, 1.0f);
  EXPECT_NE(ch(61).state, st::gotoCapture) << "the hit officer keeps its state";
  EXPECT_EQ(ch(62).state, st::gotoCapture);
  EXPECT_EQ(ch(62).goalNo, 2);
  EXPECT_EQ(ch(62).murderNo, 2);
  EXPECT_EQ(ch(62).reportNo, 61);
  EXPECT_EQ(ch(63).goalNo, 7) << "an officer already capturing is left alone";
}

TEST_F(PoliceFixture, AnOfficerShotByAnArmedCharacterJoinsTheCaptureItself) {
  // Compared with the player's hit above, the officer who was hit goes after the attacker too,
  // along with the free one.
  ch(61).getDamage3(5, "LeftArm", kAt, eng::kForward, 1, 1.0f);
  EXPECT_EQ(ch(61).state, st::gotoCapture);
  EXPECT_EQ(ch(61).goalNo, 5);
  EXPECT_EQ(ch(62).goalNo, 5);
}

}  // namespace
}  // namespace game::testing
