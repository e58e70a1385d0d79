// The syringe's medicines, the revival of the dead and what the close attacks hold, on bare cast
// members: each medicine acts on its own patients at its own time and on nobody else; poison and
// the zombie medicine hold their victim still and let go however they end; a sleeper drops from
// its own height; a revived body gets up by its kind, or stays in the player's arms.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/world/item_records.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

// Drives the injection, the revival and the stab from the player's own object, and compares the
// victim's state just before and just after the moment an effect is due. The fixture builds three
// bare characters, puts one refillable syringe in the player's hand and offers inject to start an
// attack. Most tests walk a table of cases on the same victim, so each case first sets back the
// fields it will read. Since the attack routine belongs to the player, stopping or destroying the
// player is how the tests cut an effect short.
struct Blades : LiveWorldFixture {
  eng::SceneObject* syringe = nullptr;

  Blades() : LiveWorldFixture(5) {
    for (int i = 0; i < 3; ++i) {
      eng::SceneObject& o = world.createObject("ch" + std::to_string(i));
      o.setPosition(eng::Vec3(1.0f * static_cast<float>(i), 0.0f, 3.0f));
      auto& body = o.addComponent<eng::CharacterController>();
      Character& c = castMember(o);
      bindBareBody(c);
      c.cc = &body;
      c.hp = c.hpMax = 300.0f;
      // The murderNo of 2 and the targetedTeacher of 48 are marks: the tests watch whether an
      // effect sets them back to -1 or leaves them alone. An isDrag of -1 means that nobody is
      // being carried.
      c.murderNo = 2;
      c.isDrag = -1;
      c.targetedTeacher = 48;
    }
    syringe = &world.createObject("syringe");
    syringe->addComponent<Syringe>();
    player().holdItem = syringe;
    // The expected lines in the tests are those of the English variant; the one test of the other
    // variant switches the flag itself.
    Main::English = true;
    frame();
  }

  Character& ch(int n) { return *Main::character(n); }
  Character& player() { return ch(Main::playerNo); }
  // The animator flag goes up while a medicine holds its victim, and is checked together with
  // wait.
  bool apprehended(Character& c) { return c.anim.get()->getBool("APPREHENDED"); }

  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }
  void seconds(double s, double dt = 0.05) {
    // At 0.05 s a frame, 0.2 s is four frames, fine enough to bracket an effect within 0.1 s on
    // either side.
    for (double t = 0.0; t < s - 1e-9; t += dt) frame(dt);
  }
  // The player injects medicine `medicineNo` into victim 0, both frozen as the control leaves them.
  void inject(int medicineNo, int victim = 0) {
    // The needle empties the syringe, and an empty one does nothing, so it is refilled for each
    // injection.
    Syringe& s = *syringe->getComponent<Syringe>();
    s.empty = false;
    s.no = medicineNo;
    s.mname = "medicine";
    player().freeze = ch(victim).freeze = true;
    // The routine runs on the player and not on the victim: player().stopAll() or destroying the
    // player's object ends it at whatever stage it has reached.
    player().start(player().SyringeAttack(victim), "SyringeAttack");
  }
};

// A victim made up for a medicine: its type and whether it is dead.
void makeUp(Character& v, int type, bool dead) {
  v.type = type;
  v.isDead = dead;
  // The hp of a living victim is left as it was, so a test that depends on it has to set it
  // itself.
  if (dead) v.hp = 0.0f;
}

TEST_F(Blades, EachMedicineActsOnItsPatientAtItsTime) {
  struct Case {
    const char* name;
    int medicine, type;
    bool dead;
    double actsAt;  // s after the injection
    // The same predicate is asked before and after the due time, so it must be false on a freshly
    // made-up victim and may read the fixture's call log.
    std::function<bool(Blades&, Character&)> acted;
  };
  // The needle is out at 1.6 s. The effects at 6.6 come 5 s after that; poison and the zombie
  // medicine take hold at 6.6 and strike another 5 s later, at 11.6.
  const Case cases[] = {
      {"diuretic on a student", medicine::diuretic, 0, false, 6.6,
       [](Blades&, Character& v) { return v.urine == 60.0f; }},
      {"sleep on a student", medicine::sleepingDrug, 0, false, 6.6,
       [](Blades&, Character& v) { return v.sleep && v.sleepTimer == 180.0f; }},
      {"poison on a teacher", medicine::poison, 1, false, 11.6,
       [](Blades& f, Character& v) {
         // The first of the two hits is the prick and the second the poison, which deals 200 with
         // the victim's own number as the attacker.
         const CallNote hit = f.calls.last(Call::getDamage2, v.no);
         return f.calls.count(Call::getDamage2, v.no) == 2 && hit.y == 200.0f && hit.x == 0.0f && hit.a == v.no;
       }},
      {"zombie medicine on a maid", medicine::zombieDrug, Character::NaokoType, false, 11.6,
       [](Blades&, Character& v) { return v.type == Character::ZombieNaokoType; }},
      {"anti-zombie on a turned student", medicine::antiZombie, 51, false, 6.6,
       [](Blades&, Character& v) { return v.type == 0; }},
      {"anti-zombie on a turned officer", medicine::antiZombie, Character::ZombieSakuraType, false, 6.6,
       [](Blades&, Character& v) { return v.type == Character::SakuraType; }},
      {"revival on a dead student", medicine::revival, 0, true, 6.6,
       [](Blades&, Character& v) { return !v.isDead && v.hp == v.hpMax; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    calls.clear();
    Character& v = ch(0);
    makeUp(v, k.type, k.dead);
    // These starting values differ from the results of 60 urine and 180 s of sleep, so a leftover
    // from an earlier case cannot pass for an effect.
    v.urine = 10.0f;
    v.sleep = false;
    v.sleepTimer = 0.0f;
    inject(k.medicine);
    // For a medicine due at 6.6 s this stops at 6.5, and the next wait reaches 6.7.
    seconds(k.actsAt - 0.1);
    EXPECT_FALSE(k.acted(*this, v)) << "too early";
    seconds(0.2);
    EXPECT_TRUE(k.acted(*this, v));
    // Runs past whatever still follows the effect, such as the cure's 5 s hold, so that the victim
    // is found free at the end and nothing leaks into the next case.
    seconds(6.0);
    player().stopAll();
    EXPECT_FALSE(v.freeze);
    EXPECT_FALSE(v.wait);
    EXPECT_FALSE(player().freeze);
  }
}

TEST_F(Blades, AMedicineWhoseConditionFailsLeavesOnlyThePrick) {
  struct Case {
    const char* name;
    int medicine, type;
    bool dead, asleep;
  };
  const Case cases[] = {
      {"revival on the living", medicine::revival, 0, false, false},
      {"poison on a corpse", medicine::poison, 0, true, false},
      {"sleep on a sleeper", medicine::sleepingDrug, 0, false, true},
      {"sleep on a corpse", medicine::sleepingDrug, 0, true, false},
      {"anti-zombie on a born zombie", medicine::antiZombie, 50, false, false},
      {"anti-zombie on the second kind", medicine::antiZombie, 54, false, false},
      {"anti-zombie on a human", medicine::antiZombie, 0, false, false},
      {"anti-zombie on a dead turned student", medicine::antiZombie, 51, true, false},
      {"diuretic on a crowd character", medicine::diuretic, 40, false, false},
      {"diuretic on a corpse", medicine::diuretic, 0, true, false},
      {"zombie medicine on a zombie", medicine::zombieDrug, 51, false, false},
      {"zombie medicine on a corpse", medicine::zombieDrug, 0, true, false},
      {"no medicine of that number", 9, 0, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    calls.clear();
    Character& v = ch(0);
    makeUp(v, k.type, k.dead);
    // Earlier cases may have hurt the victim or left it at zero, and a living one needs full hp to
    // outlast the prick.
    v.hp = k.dead ? 0.0f : 300.0f;
    v.urine = 10.0f;
    v.sleep = k.asleep;
    // The sleeper starts with a timer of zero, so a second dose that wrongly took effect would
    // show as 180.
    v.sleepTimer = 0.0f;
    // An effect that succeeds may clear this to -1; here the mark has to survive.
    v.murderNo = 2;
    inject(k.medicine);
    // The prick itself may hurt a living victim into a cry; after it, nothing more is said.
    v.preTalkText.clear();
    // Twelve seconds go beyond the slowest medicine's 11.6, so an effect that was merely late
    // would still be caught.
    seconds(12.0);
    EXPECT_EQ(calls.count(Call::getDamage2, 0), 1) << "the prick alone";
    EXPECT_EQ(v.isDead, k.dead);
    EXPECT_EQ(v.type, k.type);
    EXPECT_FLOAT_EQ(v.urine, 10.0f);
    EXPECT_EQ(v.sleep, k.asleep);
    EXPECT_FLOAT_EQ(v.sleepTimer, 0.0f);
    EXPECT_EQ(v.murderNo, 2);
    EXPECT_EQ(calls.count(Call::setupHair), 0);
    EXPECT_TRUE(v.preTalkText.empty());
    EXPECT_FALSE(v.wait);
    EXPECT_FALSE(v.freeze);
    EXPECT_FALSE(player().freeze);
  }
}

TEST_F(Blades, PoisonAndTheZombieMedicineHoldTheirVictimAndLetGoHoweverTheyEnd) {
  struct Case {
    const char* name;
    int medicine;
    int ending;  // 0 runs out, 1 stopped while holding, 2 the attacker's object destroyed
  };
  // The case that destroys the attacker has to stay last, because later cases would have no player
  // left to inject with.
  const Case cases[] = {
      {"poison runs out", medicine::poison, 0},
      {"poison stopped", medicine::poison, 1},
      {"zombie medicine runs out", medicine::zombieDrug, 0},
      {"zombie medicine stopped", medicine::zombieDrug, 1},
      {"zombie medicine, the attacker gone", medicine::zombieDrug, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    calls.clear();
    Character& v = ch(1);
    makeUp(v, 0, false);
    v.hp = 1000.0f;  // the poison's 200 leaves it standing
    v.murderNo = 2;
    inject(k.medicine, 1);
    // This is 0.1 s into the hold that begins at 6.6 s. The needle's freeze has ended long before,
    // and wait with the animator flag now keeps the victim still.
    seconds(6.7);
    EXPECT_TRUE(v.wait);
    EXPECT_TRUE(apprehended(v));
    EXPECT_FALSE(v.freeze) << "the needle is out";
    if (k.ending == 1) player().stopAll();
    if (k.ending == 2) world.destroy(&player().object());
    // If nothing interrupts it, the hold ends at 11.6 s and this runs to 11.7. After a stop or a
    // destruction a few frames have to be enough.
    seconds(k.ending == 0 ? 5.0 : 0.2);
    EXPECT_FALSE(v.wait);
    EXPECT_FALSE(apprehended(v));
    if (k.ending == 0 && k.medicine == medicine::zombieDrug) {
      // Turning also clears murderNo, and a student of type 0 becomes type 51.
      EXPECT_EQ(v.murderNo, -1);
      EXPECT_EQ(v.type, 51);
    }
    if (k.ending != 0) {
      EXPECT_EQ(v.type, 0) << "not turned";
      EXPECT_EQ(calls.count(Call::getDamage2, 1), 1) << "only the prick";
    }
  }
}

TEST_F(Blades, TheNeedleHoldsBothUntilItIsOutAndLetsGoIfStoppedOrTheSyringeIsGone) {
  Character& v = ch(0);
  {
    SCOPED_TRACE("stopped during the 1.6 s");
    inject(medicine::diuretic);
    // One second is still inside the 1.6 s of the needle, when both must be frozen.
    seconds(1.0);
    EXPECT_TRUE(player().freeze);
    EXPECT_TRUE(v.freeze);
    player().stopAll();
    EXPECT_FALSE(player().freeze);
    EXPECT_FALSE(v.freeze);
  }
  {
    SCOPED_TRACE("the syringe gone from the hand");
    inject(medicine::diuretic);
    seconds(1.0);
    // The syringe is looked for again when the needle comes out: the hand is emptied at 1.0 s and
    // the wait runs to 2.0, by when both must be free although the injection cannot be completed.
    player().holdItem = nullptr;
    seconds(1.0);
    EXPECT_FALSE(player().freeze);
    EXPECT_FALSE(v.freeze);
    // This reaches 8.0 s, well past the 6.6 at which the diuretic would have set urine to 60.
    seconds(6.0);
    EXPECT_FLOAT_EQ(v.urine, 0.0f) << "no medicine without its syringe";
  }
  {
    SCOPED_TRACE("the anti-zombie patient's freeze until 5 s after the cure");
    player().holdItem = syringe;
    makeUp(v, 51, false);
    inject(medicine::antiZombie);
    seconds(6.7);
    ASSERT_EQ(v.type, 0) << "cured";
    v.freeze = true;  // the cure holds its patient
    // The cure came at 6.6 s, so its hold ends at 11.6: this wait reaches 11.5 and the next one
    // 11.7.
    seconds(4.8);
    EXPECT_TRUE(v.freeze);
    seconds(0.2);
    EXPECT_FALSE(v.freeze);
    EXPECT_EQ(v.murderNo, -1);
    v.murderNo = 2;
    // The first cure has made the victim a student again, so it must be turned once more before it
    // can be cured a second time.
    makeUp(v, 51, false);
    inject(medicine::antiZombie);
    seconds(6.7);
    v.freeze = true;
    // The stop falls inside the 5 s hold, and no frame follows before the check, so the release
    // belongs to the stop itself.
    player().stopAll();
    EXPECT_FALSE(v.freeze) << "a stopped cure lets its patient go";
  }
}

TEST_F(Blades, TheSleeperDropsWhereItStandsAndItsOwnFallCounts) {
  Character& v = ch(1);
  // A height of 2.5, unlike the floor's 0, shows that the recorded drop position is the sleeper's
  // own.
  v.object().setPosition(eng::Vec3(1.0f, 2.5f, 3.0f));
  inject(medicine::sleepingDrug, 1);
  seconds(6.7);
  EXPECT_TRUE(v.sleep);
  EXPECT_FLOAT_EQ(v.sleepTimer, 180.0f);
  EXPECT_EQ(v.preTalkText, "ZZzzz");
  EXPECT_EQ(v.murderNo, -1);
  // Animator and controller are both off, so neither goes on steering the body while it drops.
  EXPECT_FALSE(v.anim.get()->enabled());
  EXPECT_FALSE(v.cc.get()->enabled());
  // The height is kept on the attacker together with the victim's number, so the fall can be
  // matched to the right body.
  EXPECT_FLOAT_EQ(player().dropPositionY, 2.5f);
  EXPECT_EQ(player().dropPositionOwner, 1);
  EXPECT_FALSE(v.freeze);
  EXPECT_FALSE(player().freeze);
}

TEST_F(Blades, TheRevivedGetUpByTheirKind) {
  struct Case {
    const char* name;
    int type;
    const char* said;  // the English variant; empty: silent
    bool dressed;
    int state;
  };
  const Case cases[] = {
      {"a student", 0, "活过来了", true, 0},
      {"a police officer", Character::SakuraType, "活过来了", false, 0},
      {"a maid", Character::NaokoType, "活过来了", false, 0},
      {"a turned student", 51, "", true, 0},
      {"a zombie", 50, "", false, 22},
      {"a zombie of the second kind", 54, "", false, 36},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    calls.clear();
    Character& v = ch(0);
    // The previous case's revival ran on this same character and may not have finished, so it is
    // stopped before the next one starts.
    v.stopAll();
    makeUp(v, k.type, true);
    v.hp = 0.0f;
    v.o2 = 3.0f;
    v.isExit = true;
    v.targetedTeacher = 48;
    v.murderNo = 2;
    v.state = 5;
    v.preTalkText.clear();
    v.cc.get()->setEnabled(false);
    // The player supplies the routine but the patient runs it. No frame is stepped before the
    // checks, so everything they read has to be done in the routine's first stretch, up to its
    // first wait.
    v.start(player().Heal(0), "Heal");
    EXPECT_FALSE(v.isDead);
    EXPECT_FLOAT_EQ(v.hp, 300.0f);
    EXPECT_FLOAT_EQ(v.o2, 100.0f);
    EXPECT_TRUE(v.cc.get()->enabled()) << "the controller on again";
    EXPECT_EQ(v.preTalkText, k.said);
    EXPECT_EQ(calls.count(Call::setupHair, 0), k.dressed ? 1 : 0);
    EXPECT_FALSE(v.isExit);
    EXPECT_EQ(v.targetedTeacher, -1);
    EXPECT_EQ(v.murderNo, -1);
    ASSERT_EQ(calls.count(Call::newGoal, 0), 1);
    // The mark was state 5. Zombies of type 50 go back to 22 and those of type 54 to 36, while the
    // others, turned students included, start at 0.
    EXPECT_EQ(calls.last(Call::newGoal, 0).a, k.state) << "restarted in the state of its kind";
  }
  {
    SCOPED_TRACE("the Japanese variant");
    Main::English = false;
    Character& v = ch(0);
    makeUp(v, 0, true);
    v.stopAll();
    v.start(player().Heal(0), "Heal");
    EXPECT_EQ(v.preTalkText, "生き返った");
  }
}

TEST_F(Blades, ABodyInThePlayersArmsIsCarriedOnceRevivedAndTheLivingAreLeftAlone) {
  Character& v = ch(1);
  makeUp(v, 0, true);
  v.targetedTeacher = 48;
  v.state = 5;
  // isDrag holds the number of a dragged dead body and isDrag2 that of a living one being carried,
  // so the revival has to move number 1 from the first to the second.
  player().isDrag = 1;
  player().isDrag2 = -1;
  v.start(player().Heal(1), "Heal");
  EXPECT_FALSE(v.isDead);
  EXPECT_EQ(player().isDrag2, 1);
  EXPECT_EQ(player().isDrag, -1);
  // Compare the test above, where a body nobody carries has this reset to -1.
  EXPECT_EQ(v.targetedTeacher, 48) << "a carried body keeps its claimant";
  ASSERT_EQ(calls.count(Call::newGoal, 1), 1);
  EXPECT_EQ(calls.last(Call::newGoal, 1).a, 0);

  calls.clear();
  // An hp of 10 out of 300 would jump to full if the revival acted on the living.
  v.hp = 10.0f;
  v.start(player().Heal(1), "Heal");
  EXPECT_FLOAT_EQ(v.hp, 10.0f) << "the living need no revival";
  EXPECT_EQ(calls.count(Call::newGoal), 0);
  // Numbers outside the cast must end the routine without touching anyone.
  player().start(player().Heal(-1), "Heal");
  player().start(player().Heal(99), "Heal");
}

TEST_F(Blades, AStabWhoseAttackerIsDestroyedStillFreesTheVictim) {
  Character& v = ch(1);
  player().freeze = v.freeze = true;
  player().start(player().KnifeAttack(1), "KnifeAttack");
  seconds(1.0);
  // At 1.0 s the player is still turning, and its routine goes with its object, so the victim's
  // release depends on the routine's cleanup and not on reaching its end.
  world.destroy(&player().object());
  frame();
  EXPECT_FALSE(v.freeze);
  // Together this makes about 4 s, past the 3.4 by which a stab would have landed.
  seconds(3.0);
  EXPECT_EQ(calls.count(Call::getDamage2, 1), 0);
}

}  // namespace
}  // namespace game::testing
