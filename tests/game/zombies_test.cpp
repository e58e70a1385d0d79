// Zombies on an open floor with its own navigation mesh: the hunt of both kinds, the bite and
// its release, turning, the zombie frame, the way back and the armed fight back.
// Characters run their own frames; the floor is flat and bare, so everyone sees everyone ahead.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using st = Character::st;

// Base for the tests below: a flat floor with a baked mesh and three bystanders, numbers 0 to 2. A
// test adds characters with person(), calls settle() so their start-ups run and their records are
// quiet, sets the values it cares about, and then drives time with frame(), seconds() or
// secondsUntil(). Characters stay in the world until the test ends, so table-driven tests retire
// the ones they have used.
struct ZombieWorld : LiveWorldFixture {
  eng::Text* message = nullptr;

  // The floor has to exist before the mesh is built from the scene, and the characters come after
  // that. EXPECT is used because ASSERT returns from the function, which gtest does not allow in a
  // constructor.
  ZombieWorld() : LiveWorldFixture(7) {
    auto& floor = world.createObject("Floor");
    // The box is 1 m thick and centred at -0.5, so its top lies at y = 0 and characters placed at
    // y = 0 stand on it.
    floor.setPosition(eng::Vec3(0.0f, -0.5f, 0.0f));
    floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.size = eng::Vec3(80.0f, 1.0f, 80.0f)});
    const eng::NavBuildResult built = world.service<eng::Navigation>().buildFromScene();
    EXPECT_TRUE(built.ok()) << built.message;
    Main::English = true;
    Main::speed4 = 1.0f;
    combatCounts() = {};
    // Numbers 0 and 1 far off behind everybody, the player 2 likewise.
    for (int i = 0; i < 3; ++i) person(0, eng::Vec3(-30.0f + 3.0f * static_cast<float>(i), 0.0f, -30.0f));
    // Runs the start-ups of the three bystanders before the player's message line is bound by
    // hand.
    frame();
    Character& p = *Main::character(Main::playerNo);
    message = &world.createObject("gameMessage").addComponent<eng::Text>();
    p.gameMessage = message;
  }
  // These values are static and outlive the test, so each is put back here; otherwise a later test
  // would inherit the speed, language or counts.
  ~ZombieWorld() override {
    Main::speed4 = 1.0f;
    Main::English = false;
    Main::Auto = false;
    combatCounts() = {};
  }

  // A character of `type` at `at` facing +z, with a head, a torso, a balloon and a controller,
  // its needs quiet and nobody in its records.
  Character& person(int type, eng::Vec3 at, float yaw = 0.0f) {
    // castSize() is read before the member is added, so the suffix equals the number the character
    // is about to get.
    eng::SceneObject& o = world.createObject("ch" + std::to_string(Main::castSize()));
    o.setPosition(at);
    o.setEulerAngles(eng::Vec3(0.0f, yaw, 0.0f));
    auto& body = o.addComponent<eng::CharacterController>();
    Character& c = castMember(o, {{"Head", {0.0f, 1.5f, 0.0f}}, {"Torso", {0.0f, 1.1f, 0.0f}}, {"Hips", {0.0f, 0.9f, 0.0f}}});
    c.fukidasi = &world.createObject("FukidasiText", &o).addComponent<eng::TextMesh>();
    c.cc = &body;
    c.type = type;
    c.hp = c.hpMax = 100.0f;
    c.o2 = 100.0f;
    c.power = 50.0f;
    // The state has to match the type from the start: 54 is the second kind, the other types from
    // 50 up are ordinary or turned zombies, and anything below lives its free time.
    c.state = type == 54 ? st::zombie2 : type >= 50 ? st::zombie : st::freetime;
    return c;
  }
  // The bones the start-up leaves to the model, bound by hand, and a quiet record.
  void ready(Character& c) {
    eng::SceneObject& o = c.object();
    c.anim = o.getComponent<eng::Animator>();
    c.playerHead = o.find("Head");
    c.playerTorso = o.find("Torso");
    c.playerHipmaster = o.find("Hips");
    // These fields hold character numbers, and 0 is a real character, so "nobody" has to be -1; a
    // zero would point at the first bystander.
    c.lover = c.LoveMaxNo = c.isDrag = c.isDrag2 = c.isStraddle = -1;
    c.murderNo = c.deadNo = c.targetNo = c.goalNo = c.lookableNearestNo = c.targetedTeacher = -1;
    c.hungry = c.urine = 0.0f;
    c.timer2 = 100.0f;  // no chats
  }
  // Runs the start-ups of everybody created since, then readies them.
  void settle() {
    // Readies the whole cast and not just the newcomers. A second call therefore wipes hungry,
    // murderNo, targetNo and the like on earlier characters too, so tests set those after their
    // last settle(). timerFast is not among the fields reset and keeps its value.
    frame();
    for (int i = 0; i < Main::castSize(); ++i)
      if (Character* c = Main::character(i)) ready(*c);
  }
  void frame(double dt = 1.0 / 60.0) {
    // The step length is handed over before each step, so simulated time does not depend on how
    // fast the test runs.
    world.setNextFrameTime(dt);
    world.step();
  }
  void seconds(double s, double dt = 0.05) {
    // The small slack absorbs rounding in the running sum of dt. Without it a sum that falls a
    // hair short of s would add one more frame.
    for (double t = 0.0; t < s - 1e-9; t += dt) frame(dt);
  }
  // Frames of dt until `done` holds or `limit` seconds have passed; the time it took.
  double secondsUntil(const std::function<bool()>& done, double limit, double dt = 0.05) {
    // The condition is tested before the first frame, so the result is 0 if it already holds. On a
    // timeout the result is at least `limit` and nothing fails by itself; the caller has to check
    // the time or the state. Since `done` runs once ahead of each frame, it may also move things
    // about.
    double t = 0.0;
    while (!done() && t < limit) {
      frame(dt);
      t += dt;
    }
    return t;
  }
  Character& player() { return *Main::character(Main::playerNo); }
};

// ---------------------------------------------------------------------------------------------
// Turning and the way back.

TEST_F(ZombieWorld, TurningSetsTheZombieUpAndSendsItOnTheHunt) {
  Character& student = person(0, eng::Vec3(5.0f, 0.0f, 0.0f));
  Character& teacher = person(1, eng::Vec3(8.0f, 0.0f, 0.0f));
  settle();
  // Everything set here is something turning must clear: the hold, the crouch, the bladder and two
  // animator flags.
  student.freeze = true;
  student.urine = 40.0f;
  student.isCrouch = true;
  student.anim->setBool("Aim", true);
  student.anim->setBool("SitDown", true);
  // makeZombie acts on the number it is given, not on the character it is called on; the teacher
  // is just the caller.
  teacher.makeZombie(student.no);
  EXPECT_EQ(student.type, 51);
  EXPECT_EQ(student.state, st::zombie);
  EXPECT_FALSE(student.freeze);
  EXPECT_FALSE(student.isCrouch);
  EXPECT_FLOAT_EQ(student.hungry, 100.0f);
  EXPECT_FLOAT_EQ(student.urine, 0.0f);
  EXPECT_TRUE(student.anim->getBool("Zombie"));
  EXPECT_FALSE(student.anim->getBool("Aim"));
  EXPECT_FALSE(student.anim->getBool("SitDown"));
  EXPECT_EQ(combatCounts().turned, 1u);
  // Turning sets the type and state at once, but the routine's name is checked after a frame has
  // run.
  frame();
  EXPECT_EQ(student.routine.name(), "stateZombie");

  // A zombie stays as it is.
  student.hungry = 10.0f;
  // Hunger was lowered to 10 beforehand because a second turning would show up by setting it back
  // to 100.
  teacher.makeZombie(student.no);
  EXPECT_FLOAT_EQ(student.hungry, 10.0f);
  EXPECT_EQ(combatCounts().turned, 1u);

  // The player turned by its own bite while playing itself: no longer wanted, the state left to
  // its zombie frame.
  Character& p = player();
  teacher.type = 1;
  teacher.murderNo = Main::playerNo;
  p.state = st::freetime;
  // Caller and victim are the same here. Unlike the student above, whose state became zombie at
  // once, the player keeps freetime, while the teacher's record of it as culprit is dropped.
  p.makeZombie(Main::playerNo);
  EXPECT_EQ(p.type, 51);
  EXPECT_EQ(p.state, st::freetime);
  EXPECT_EQ(teacher.murderNo, -1);
}

TEST_F(ZombieWorld, RestorationGivesTheHumanBackWithMissionAndMessage) {
  // Each row gives the zombie type before and the type expected after: 51 goes back to 0, 52 to 45
  // and 53 to 47. Types 50 and 54 were not turned from anyone, so they are refused and keep their
  // type.
  struct Case {
    const char* what;
    int no;  // -1: a new character, numbered past the player
    int zombieType, human;
    bool refused;
  } cases[] = {
      {"a turned student", 3, 51, 0, false},
      {"a turned officer", 4, 52, 45, false},
      {"a turned maid", 5, 53, 47, false},
      {"the turned player", Main::playerNo, 51, 0, false},
      {"an ordinary zombie", 6, 50, 50, true},
      {"the second kind", 7, 54, 54, true},
  };
  // Creates numbers 3 to 7, which the rows refer to by number; the player's row uses the existing
  // number 2.
  for (int i = 3; i < 8; ++i) person(51, eng::Vec3(2.0f * static_cast<float>(i), 0.0f, 0.0f));
  settle();
  Character& p = player();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Character& z = *Main::character(c.no);
    z.type = c.zombieType;
    z.state = st::zombie;
    z.freeze = false;
    // Switched off beforehand so that the check at the end can tell whether the restoration
    // switched it back on.
    z.cc->setEnabled(false);
    message->setText("");
    // The mission flag and the message are cleared for every row, since a value left by an earlier
    // success would hide a refusal that wrongly set them.
    main->mis1.locked[11] = 0;
    const uint64_t restored = combatCounts().restored;
    p.RestoreZombie(c.no);
    EXPECT_EQ(z.type, c.human);
    EXPECT_EQ(main->mis1.locked[11] != 0, !c.refused);
    EXPECT_EQ(combatCounts().restored, restored + (c.refused ? 0 : 1));
    if (c.refused) {
      EXPECT_EQ(message->text(), "");
      EXPECT_FALSE(z.freeze);
      continue;
    }
    // The message counts from one while the cast counts from zero, so number 3 is announced as
    // "#4".
    EXPECT_EQ(message->text(), "#" + std::to_string(c.no + 1) + " " + p.getName(c.no) + " 恢复了");
    EXPECT_TRUE(z.freeze) << "held for the caller";
    EXPECT_EQ(z.preTalkText, "我怎么了?");
    EXPECT_FALSE(z.anim->getBool("Zombie"));
    // Only the player's own control is left alone and its controller switched back on.
    EXPECT_EQ(z.state, c.no == Main::playerNo ? st::zombie : st::freetime);
    EXPECT_EQ(z.cc->enabled(), c.no == Main::playerNo);
  }
}

TEST_F(ZombieWorld, CrowdCharactersComeBackAsTheCrowdAndOthersWithoutARowAreRefused) {
  while (Main::castSize() < 60) person(51, eng::Vec3(-35.0f, 0.0f, 35.0f));
  // The cast now runs from 0 to 59, so the three numbers in the table exist; settle() starts them
  // all together.
  settle();
  struct Case {
    int no, human;
  } cases[] = {{57, 40}, {58, 41}, {59, 51}};
  // 57 and 58 come back as types 40 and 41. 59 is refused: its type stays 51 and the mission flag
  // stays 0, which is why 51 in the table stands for a refusal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no);
    main->mis1.locked[11] = 0;
    player().RestoreZombie(c.no);
    EXPECT_EQ(Main::character(c.no)->type, c.human);
    EXPECT_EQ(main->mis1.locked[11] != 0, c.human != 51);
  }
}

// ---------------------------------------------------------------------------------------------
// The bite.

TEST_F(ZombieWorld, ABiteKillsEatsAndLeavesANewZombie) {
  // The bite runs in stages: both are held, the kill comes after 3 to 4 s, the victim rises after
  // `eating` seconds more, and it turns half a second later. The rows show that speed4 shortens
  // the eating and that the player goes through the same stages without being marked dead.
  struct Case {
    const char* what;
    bool playerVictim;
    float speed4;
    double eating;  // s from the kill to the rise
  } cases[] = {
      {"a student at speed 1", false, 1.0f, 5.0},
      {"a student at speed 2", false, 2.0f, 3.0},
      {"the player", true, 1.0f, 5.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Main::speed4 = k.speed4;
    Character& biter = person(50, eng::Vec3(0.0f, 0.0f, 10.0f));
    Character& other = person(0, eng::Vec3(1.0f, 0.0f, 11.0f));
    settle();
    other.timerFast = 1e9f;  // never looks round, so it does not dodge the biter
    Character& victim = k.playerVictim ? player() : other;
    victim.object().setPosition(eng::Vec3(0.0f, 0.0f, 11.0f));
    Character& teacher = person(1, eng::Vec3(0.0f, 0.0f, 30.0f));
    // The teacher was created after the first settle() and needs its own start-up. This call also
    // resets the records of the others, so murderNo and hungry are set after it.
    settle();
    teacher.murderNo = victim.no;
    biter.hungry = 80.0f;
    const uint64_t bites = combatCounts().bites;
    // Ends whatever hunt the biter has begun, so the bite started next is the routine being timed.
    biter.stopAll();
    biter.start(biter.ZombieAttack(victim.no), "ZombieAttack");
    EXPECT_TRUE(biter.freeze);
    EXPECT_TRUE(victim.freeze);
    EXPECT_EQ(teacher.murderNo, -1) << "the victim is nobody's culprit any more";
    // The two share one spot during the bite, although they stood 1 m apart before it.
    EXPECT_EQ(biter.object().position(), victim.object().position());

    // The kill is recognised by the bite counter and not by isDead, because a bitten player is not
    // marked dead.
    const double killedAt = secondsUntil([&] { return combatCounts().bites > bites; }, 10.0);
    // The attack clip, then 2 s.
    EXPECT_GT(killedAt, 3.0);
    EXPECT_LT(killedAt, 4.0);
    EXPECT_EQ(victim.isDead, !k.playerVictim);
    EXPECT_FALSE(Main::isGameOver);
    EXPECT_TRUE(biter.anim->getBool("ZomEat"));
    // Hunger falls from 80 to 40 at the kill and is down to 0 by the time the victim has turned.
    EXPECT_NEAR(biter.hungry, 40.0f, 0.1f);

    const double turnedAfter = secondsUntil([&] { return victim.type == 51; }, 10.0);
    // Rise plus half a second: 5.0 + 0.5 = 5.5 s at speed 1 and 3.0 + 0.5 = 3.5 s at speed 2. The
    // tolerance covers about two frames of 0.05 s.
    EXPECT_NEAR(turnedAfter, k.eating + 0.5, 0.11);
    EXPECT_FALSE(victim.isDead);
    EXPECT_FALSE(victim.freeze);
    EXPECT_FALSE(biter.freeze);
    EXPECT_TRUE(victim.cc->enabled());
    EXPECT_NEAR(biter.hungry, 0.0f, 0.1f);
    EXPECT_EQ(victim.state, st::zombie);
    // The cast is kept between rows, so this row's characters are stopped, moved to far corners
    // and marked dead; otherwise they would hunt, or be hunted, in the next row.
    biter.stopAll();
    victim.stopAll();
    biter.object().setPosition(eng::Vec3(35.0f, 0.0f, -35.0f));
    victim.object().setPosition(eng::Vec3(-35.0f, 0.0f, 35.0f));
    victim.isDead = true;
    teacher.isDead = true;
    biter.isDead = true;
  }
}

TEST_F(ZombieWorld, ABiteCutShortLetsGoOfBoth) {
  // The times are chosen around the kill, which falls 3 to 4 s into a bite: 1.0 s lies before it,
  // while 5.0 s lies after it and well before the rise 5 s later.
  struct Case {
    const char* what;
    bool playerVictim;
    double after;      // s into the bite
    bool killBiter;    // else its routines are restarted
    bool victimDead;   // as the bite leaves it
  } cases[] = {
      {"biter shot before the kill", false, 1.0, true, false},
      {"biter's routines restarted before the kill", false, 1.0, false, false},
      {"biter shot while eating a student", false, 5.0, true, true},
      {"biter shot while eating the player", true, 5.0, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& biter = person(50, eng::Vec3(0.0f, 0.0f, 10.0f));
    Character& other = person(0, eng::Vec3(1.0f, 0.0f, 11.0f));
    settle();
    other.timerFast = 1e9f;  // never looks round, so it does not dodge the biter
    Character& victim = k.playerVictim ? player() : other;
    victim.isDead = false;
    victim.type = 0;
    victim.object().setPosition(eng::Vec3(0.0f, 0.0f, 11.0f));
    biter.start(biter.ZombieAttack(victim.no), "ZombieAttack");
    seconds(k.after);
    ASSERT_TRUE(victim.freeze);
    // The bite can end because the biter dies or because its routines are stopped, and both ways
    // must release the victim as well as the biter.
    if (k.killBiter) {
      biter.kill(eng::Vec3(0.0f, 0.0f, 1.0f), 0.0f, 0.5f);
    } else {
      biter.stopAll();
    }
    // One frame is enough for both holds to be gone.
    frame();
    EXPECT_FALSE(victim.freeze);
    EXPECT_FALSE(biter.freeze);
    // A student already killed stays a body, while the player, who is not marked dead by a bite,
    // is simply let go.
    EXPECT_EQ(victim.isDead, k.victimDead);
    EXPECT_EQ(victim.type, 0);
    EXPECT_FALSE(Main::isGameOver);
    if (!k.victimDead) {
      EXPECT_TRUE(victim.cc->enabled());
    }
    // For the rows cut short while eating this reaches 11 s after the bite began, beyond the
    // latest time a full bite would turn the victim: 4 + 5.5 = 9.5 s.
    seconds(6.0);
    EXPECT_EQ(victim.type, 0) << "nobody turns";
    biter.stopAll();
    biter.isDead = true;
    biter.object().setPosition(eng::Vec3(35.0f, 0.0f, -35.0f));
    other.isDead = true;
    other.object().setPosition(eng::Vec3(-35.0f, 0.0f, 35.0f));
  }
}

// A second zombie at a victim already held, or at a body, does not bite: otherwise its kill
// would fall on the risen victim and leave it turned, dead and held for good.
TEST_F(ZombieWorld, OneBiteAtATimeAndTheVictimIsLetGoWhateverBefallsIt) {
  Character& first = person(50, eng::Vec3(0.0f, 0.0f, 10.0f));
  Character& second = person(50, eng::Vec3(1.0f, 0.0f, 10.0f));
  Character& victim = person(0, eng::Vec3(0.0f, 0.0f, 11.0f));
  settle();
  victim.timerFast = 1e9f;
  const uint64_t bites = combatCounts().bites;
  first.start(first.ZombieAttack(victim.no), "ZombieAttack");
  // bittenBy holds the biter's number for as long as the bite lasts and goes back to -1
  // afterwards; it is checked again at the end.
  EXPECT_EQ(victim.bittenBy, first.no);
  second.start(second.ZombieAttack(victim.no), "ZombieAttack");
  EXPECT_FALSE(second.freeze) << "the held victim is not bitten twice";
  // Waits for the kill, so that the second attempt meets a body instead of a living, held victim.
  secondsUntil([&] { return victim.isDead; }, 10.0);
  second.stopAll();
  second.start(second.ZombieAttack(victim.no), "ZombieAttack");
  EXPECT_FALSE(second.freeze) << "nor is a body";
  secondsUntil([&] { return victim.type == 51; }, 10.0);
  frame();
  // The counter rose by one although three bites were started, so the two refused ones did not
  // count.
  EXPECT_EQ(combatCounts().bites, bites + 1);
  EXPECT_FALSE(victim.isDead);
  EXPECT_FALSE(victim.freeze);
  EXPECT_EQ(victim.bittenBy, -1);

  // A victim shot dead between its rise and its turning is not held by the bite after it.
  Character& next = person(0, eng::Vec3(1.0f, 0.0f, 11.0f));
  // Starts the newcomer. The victim's look-round timer is set after it, as in the other bites.
  settle();
  next.timerFast = 1e9f;
  second.stopAll();
  second.object().setPosition(eng::Vec3(1.0f, 0.0f, 10.0f));
  second.start(second.ZombieAttack(next.no), "ZombieAttack");
  ASSERT_TRUE(next.freeze);
  secondsUntil([&] { return next.isDead; }, 10.0);
  // The first wait ends at the kill and this one at the rise. Turning follows half a second after
  // the rise, and the shot has to land in that gap.
  secondsUntil([&] { return !next.isDead; }, 10.0);
  next.kill(eng::Vec3(0.0f, 0.0f, 1.0f), 0.0f, 0.5f);
  // One second outlasts the half second left until turning, so the bite has run to its end when
  // the checks are made.
  seconds(1.0);
  EXPECT_EQ(next.type, 51);
  EXPECT_FALSE(next.freeze) << "a revived body walks";
  EXPECT_EQ(next.bittenBy, -1);
  EXPECT_FALSE(second.freeze);
}

TEST_F(ZombieWorld, NoBiteBeyondTwoPointThreeMetres) {
  Character& biter = person(50, eng::Vec3(0.0f, 0.0f, 10.0f));
  // 12.4 - 10 = 2.4 m, just outside the reach. The 8 s that follow are more than a bite needs to
  // kill, so a bite begun in spite of the distance would show.
  Character& victim = person(0, eng::Vec3(0.0f, 0.0f, 12.4f));
  settle();
  biter.start(biter.ZombieAttack(victim.no), "ZombieAttack");
  seconds(8.0);
  EXPECT_FALSE(biter.freeze);
  EXPECT_FALSE(victim.freeze);
  EXPECT_FALSE(victim.isDead);
  EXPECT_EQ(victim.type, 0);
}

// ---------------------------------------------------------------------------------------------
// The zombie frame.

TEST_F(ZombieWorld, TheZombieFrameKeepsItsStateAndLeavesNoPartner) {
  Character& z = person(50, eng::Vec3(0.0f, 0.0f, 10.0f));
  Character& second = person(54, eng::Vec3(5.0f, 0.0f, 10.0f));
  Character& human = person(0, eng::Vec3(10.0f, 0.0f, 10.0f));
  settle();
  // The link is set on both sides because the zombie frame must clear the human's end as well as
  // its own.
  z.lover = human.no;
  human.lover = z.no;
  for (Character* c : {&z, &second}) {
    // Both are deliberately given a human state and routine. A single frame must put each back on
    // its own kind's state and routine, zombie for type 50 and zombie2 for type 54.
    c->state = st::freetime;
    c->start(c->stateFreeTime(), "stateFreeTime");
  }
  frame();
  EXPECT_EQ(z.state, st::zombie);
  EXPECT_EQ(second.state, st::zombie2);
  EXPECT_EQ(z.routine.name(), "stateZombie");
  EXPECT_EQ(second.routine.name(), "stateZombie2");
  EXPECT_EQ(z.lover, -1);
  EXPECT_EQ(human.lover, -1);
}

TEST_F(ZombieWorld, ThePlayerLivingAsAZombieShowsItsStatusAndGoesAtTwo) {
  Character& p = player();
  auto& line = world.createObject("StatusText2").addComponent<eng::Text>();
  p.StatusText2 = &line;
  p.type = 51;
  p.state = st::zombie;
  // The values have more digits than the line shows: 12.34 is displayed as 12.3 and 70.2 as 70.
  p.emotion = 12.34f;
  p.hp = 50.0f;
  p.hpMax = 100.0f;
  p.hungry = 70.2f;
  p.freeze = true;  // held where it stands
  Main::Auto = true;
  struct Case {
    bool english;
    int vr;
    const char* shows;
  } cases[] = {
      {true, 0, "情感12.3 HP50/100 饥饿70 "},
      {false, 0, "感情12.3 HP50/100 空腹70 "},
      {true, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    Main::English = c.english;
    Main::vr = c.vr;
    // Set anew in each row, so the 2.0 found afterwards comes from this call and not from the row
    // before.
    p.speed = 0.7f;
    // Called directly, not through a world step, so no time passes and the needs shown are exactly
    // those set above.
    p.Zombie();
    EXPECT_EQ(line.text(), c.shows);
    EXPECT_FLOAT_EQ(p.speed, 2.0f);
  }
  // The fixture's destructor does not restore vr, so it has to be put back here or the last row's
  // 1 would reach later tests.
  Main::vr = 0;
}

TEST_F(ZombieWorld, TheZombieFrameWalksItsPathCrawlingAtAThird) {
  Character& z = person(50, eng::Vec3(0.0f, 0.0f, 0.0f));
  settle();
  // The distance is speed times time: 1 x 2 s = 2 m walking, and crawling covers 0.6 m in the same
  // time, a factor of 0.3. Having arrived, being in the attack clip and speed 0 each keep the
  // zombie in place.
  struct Case {
    const char* what;
    bool crouch, arrived, attacking, stopped;
    double s;
    float metres;  // walked at speed 1
  } cases[] = {
      {"walking", false, false, false, false, 2.0, 2.0f},
      {"crawling", true, false, false, false, 2.0, 0.6f},
      {"arrived", false, true, false, false, 2.0, 0.0f},
      {"in the attack clip", false, false, true, false, 1.0, 0.0f},
      {"speed 0", false, false, false, true, 2.0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    z.stopAll();  // no routine: the frame alone moves it
    z.object().setPosition(eng::Vec3(0.0f));
    z.object().setEulerAngles(eng::Vec3(0.0f));
    // With no prey number and no goal object, the path leads to the fixed point given next, 20 m
    // ahead, too far to be reached in any row.
    z.goalNo = -1;
    z.goal.reset();
    z.goalPos = eng::Vec3(0.0f, 0.0f, 20.0f);
    z.calcPath();
    // The flags are set after the path is calculated, so the frames start from the row's values.
    z.isGoal = c.arrived;
    z.isGoal2 = false;
    z.isCrouch = c.crouch;
    z.speed = c.stopped ? 0.0f : 1.0f;
    z.anim->play(c.attacking ? "ZomAttack" : "idle");
    // Keeps the next re-plan far beyond the row's two seconds, so the path stays the same
    // throughout.
    z.timer = 100.0f;
    // The attack row runs for 1 s because the clip itself is short: a kill 3 to 4 s into a bite,
    // less the 2 s after the clip, leaves between 1 and 2 s for it.
    seconds(c.s, 1.0 / 60.0);
    z.anim->play("idle");
    EXPECT_NEAR(glm::length(z.object().position()), c.metres, 0.05f);
  }
}

TEST_F(ZombieWorld, TheFrameArrivesWithinFortyCentimetres) {
  Character& z = person(50, eng::Vec3(0.0f, 0.0f, 0.0f));
  settle();
  z.stopAll();
  z.goalNo = -1;
  z.goalPos = eng::Vec3(0.0f, 0.0f, 3.0f);
  z.calcPath();
  z.isGoal = z.isGoal2 = false;
  z.speed = 1.0f;
  const double took = secondsUntil([&] { return z.isGoal; }, 5.0, 1.0 / 60.0);
  // 3.0 m less the 0.4 m arrival radius is 2.6 m, which takes 2.6 s at speed 1. The finer 1/60 s
  // frames keep the measuring error inside the tolerance.
  EXPECT_NEAR(took, 2.6, 0.05);
  // The rest of the way is not walked: on arrival the zombie is put exactly on the goal.
  EXPECT_EQ(z.object().position(), z.goalPos);
}

TEST_F(ZombieWorld, TheFrameReplansEveryOneAndAHalfSecondsOnceThePreyMovedAMetre) {
  Character& z = person(50, eng::Vec3(0.0f, 0.0f, 0.0f));
  Character& prey = person(0, eng::Vec3(0.0f, 0.0f, 15.0f));
  settle();
  struct Case {
    const char* what;
    float moved;
    bool replans;
  } cases[] = {{"moved 2 m", 2.0f, true}, {"moved 0.5 m", 0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    z.stopAll();
    prey.stopAll();
    prey.freeze = true;
    z.object().setPosition(eng::Vec3(0.0f));
    prey.object().setPosition(eng::Vec3(0.0f, 0.0f, 15.0f));
    z.goal.reset();
    // Following a character by number makes calcPath take goalPos from the prey, so the point
    // planned first is stored for comparison.
    z.goalNo = prey.no;
    z.calcPath();
    const eng::Vec3 planned = z.goalPos;
    z.isGoal = z.isGoal2 = false;
    z.speed = 0.5f;
    // The timer counts down to the re-plan. 1.4 s leaves it just short of due, and the further 0.2
    // s carries it past 1.5 s.
    z.timer = 1.5f;
    prey.object().setPosition(eng::Vec3(c.moved, 0.0f, 15.0f));
    seconds(1.4);
    EXPECT_EQ(z.goalPos, planned) << "not before the re-plan is due";
    seconds(0.2);
    // The limit of 0.4 m lies below both moves, so a re-plan after the 0.5 m move would be noticed
    // as well.
    EXPECT_EQ(glm::length(z.goalPos - planned) > 0.4f, c.replans);
  }
}

TEST_F(ZombieWorld, ThePlayersScooterRunsAZombieDown) {
  Character& z = person(50, eng::Vec3(0.0f, 0.0f, 0.0f));
  settle();
  Character& p = player();
  // The rows put bounds on each condition: mobileNo 1 and 3 hit but 0 does not, speed 4 hits but 3
  // does not, and 1.0 m is near enough while 1.5 m is not.
  struct Case {
    const char* what;
    int mobileNo;
    float speed, distance;
    bool hit;
  } cases[] = {
      {"scooter at 4 within 1 m", 1, 4.0f, 1.0f, true},
      {"buggy at 4 within 1 m", 3, 4.0f, 1.0f, true},
      {"bicycle at 4 within 1 m", 0, 4.0f, 1.0f, false},
      {"scooter at 3", 1, 3.0f, 1.0f, false},
      {"scooter 1.5 m off", 1, 4.0f, 1.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is emptied for each row, so the count below belongs to this row's single frame.
    calls.clear();
    p.isMobile = true;
    p.mobileNo = c.mobileNo;
    p.speed = c.speed;
    p.object().setPosition(eng::Vec3(c.distance, 0.0f, 0.0f));
    z.timer3 = -1.0f;
    z.Zombie();
    EXPECT_EQ(calls.count(Call::getDamage2, z.no), c.hit ? 1 : 0);
    if (c.hit) {
      const CallNote n = calls.last(Call::getDamage2, z.no);
      // The damage is credited to the player as its cause, with 50 and 30 as its two amounts and
      // the spine as the place hit.
      EXPECT_EQ(n.a, Main::playerNo);
      EXPECT_FLOAT_EQ(n.x, 50.0f);
      EXPECT_FLOAT_EQ(n.y, 30.0f);
      EXPECT_EQ(n.text, "Spine");
    }
  }
  p.isMobile = false;
}

// ---------------------------------------------------------------------------------------------
// The hunt.

TEST_F(ZombieWorld, TheOrdinaryKindChasesAtTheSpeedOfTheDayAndNeverThePolice) {
  // The chase speed is drawn between low and high. Day 12 multiplies the day 0 range by 1.9 (0.6
  // to 1.14, 0.8 to 1.52), and club 2 adds a tenth (1.14 to 1.254). Where low equals high the
  // zombie found no prey and wanders, at 0.5 on day 0 and 0.95 on day 12.
  struct Case {
    const char* what;
    int day, zombieType, club, preyType;
    float low, high;  // speed
    bool chases;
  } cases[] = {
      {"day 0", 0, 50, 0, 0, 0.6f, 0.8f, true},
      {"day 12", 12, 50, 0, 0, 1.14f, 1.52f, true},
      {"day 12, a turned swimmer", 12, 51, 2, 0, 1.254f, 1.672f, true},
      {"day 0, only police near", 0, 50, 0, Character::SakuraType, 0.5f, 0.5f, false},
      {"day 12, only a maid near", 12, 50, 0, Character::NaokoType, 0.95f, 0.95f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->day = c.day;
    Character& z = person(c.zombieType, eng::Vec3(0.0f, 0.0f, 0.0f));
    Character& prey = person(c.preyType, eng::Vec3(0.0f, 0.0f, 6.0f));
    settle();
    z.clubNo = c.club;
    z.state = st::zombie;
    z.newGoal();
    seconds(4.1);
    // Without a chase the goal must stay -1, even though the police officer or maid stands just 6
    // m ahead.
    EXPECT_EQ(z.goalNo, c.chases ? prey.no : -1);
    EXPECT_GE(z.speed, c.low - 1e-4f);
    EXPECT_LE(z.speed, c.high + 1e-4f);
    if (c.chases && z.type >= 51) {
      EXPECT_EQ(z.preTalkText, "Uuuuunnnngg");
    }
    z.stopAll();
    // Leaves neither of them as hunter or prey for the next row, whose characters stand on the
    // same spots.
    z.isDead = prey.isDead = true;
  }
}

TEST_F(ZombieWorld, TheOrdinaryKindGivesUpTheSamePreyAfterAboutTwelveSeconds) {
  Character& z = person(50, eng::Vec3(0.0f, 0.0f, 0.0f));
  Character& prey = person(0, eng::Vec3(0.0f, 0.0f, 30.0f));
  settle();
  z.state = st::zombie;
  z.newGoal();
  seconds(4.1);
  ASSERT_EQ(z.goalNo, prey.no);
  // The prey keeps its distance, walking ahead.
  const double gaveUp = secondsUntil(
      [&] {
        // The condition also moves the prey: before each frame it is set 10 m ahead of the zombie,
        // so it stays in view but out of reach and the chase can end only by giving up.
        prey.object().setPosition(z.object().position() + eng::Vec3(0.0f, 0.0f, 10.0f));
        return z.goalNo != prey.no;
      },
      20.0);
  EXPECT_NEAR(gaveUp, 12.0, 0.5);
  // After giving up it has no target and is back at the wandering speed of day 0.
  EXPECT_EQ(z.goalNo, -1);
  EXPECT_FLOAT_EQ(z.speed, 0.5f);
}

TEST_F(ZombieWorld, TheOrdinaryKindBitesItsPreyAndTurnsIt) {
  Character& z = person(50, eng::Vec3(0.0f, 0.0f, 0.0f));
  // At 2 m the prey is already inside the 2.3 m reach, so the hunt can go over to a bite without a
  // long chase.
  Character& prey = person(0, eng::Vec3(0.0f, 0.0f, 2.0f));
  settle();
  prey.timerFast = 1e9f;  // never looks round: a prey that saw the zombie would dodge it
  z.state = st::zombie;
  z.newGoal();
  const double turned = secondsUntil([&] { return prey.type == 51; }, 40.0);
  EXPECT_LT(turned, 40.0);
  EXPECT_EQ(combatCounts().bites, 1u);
  EXPECT_FALSE(z.freeze);
  seconds(1.0);
  // A second after turning, the former prey runs the same hunting routine as an ordinary zombie.
  EXPECT_EQ(prey.routine.name(), "stateZombie");
}

TEST_F(ZombieWorld, TheSecondKindPausesThenStalksAtTwoPointTwo) {
  Character& z = person(54, eng::Vec3(0.0f, 0.0f, 0.0f));
  Character& prey = person(0, eng::Vec3(0.0f, 0.0f, 12.0f));
  Character& officer = person(Character::SakuraType, eng::Vec3(0.0f, 0.0f, 5.0f));
  settle();
  // The officer stands nearer than the prey, at 5 m against 12 m, so a scan that counted bodies
  // would pick the wrong one.
  officer.isDead = true;  // lies in the way, but nobody hunts a body
  // Already walking toward the prey: the first scan sees it, a pause, then the chase.
  z.goalNo = -1;
  z.goalPos = eng::Vec3(0.0f, 0.0f, 10.0f);
  z.calcPath();
  z.isGoal = z.isGoal2 = false;
  z.state = st::zombie2;
  z.newGoal();
  seconds(0.5);
  EXPECT_FLOAT_EQ(z.speed, 0.0f) << "the pause";
  EXPECT_EQ(z.goalNo, -1);
  const double chased = secondsUntil([&] { return z.goalNo == prey.no; }, 4.0);
  // Both bounds are counted from the end of the half second already run, so the chase begins
  // between 1.0 and 3.1 s after newGoal().
  EXPECT_GE(chased, 0.5);
  EXPECT_LE(chased, 2.6);
  EXPECT_FLOAT_EQ(z.speed, 2.2f);
}

// ---------------------------------------------------------------------------------------------
// The fight back.

struct FightBack : ZombieWorld {
  // The fighter under test, whatever its type: the tests also put an armed student and a maid
  // here. Each withZombieAt() call replaces it, so a test has to retire the old one first.
  Character* officer = nullptr;
  eng::SceneObject* muzzle = nullptr;

  // A police officer at the origin with a muzzle, and one ordinary zombie `d` m ahead.
  Character& withZombieAt(float d, int fighterType = Character::SakuraType) {
    officer = &person(fighterType, eng::Vec3(0.0f));
    Character& z = person(50, eng::Vec3(0.0f, 0.0f, d));
    // Comes before the settings below because it resets the records and runs a frame; the attack
    // state and the timers have to be set after it.
    settle();
    muzzle = &world.createObject("gunFire", &officer->object());
    muzzle->setLocalPosition(eng::Vec3(0.0f, 1.2f, 0.5f));
    officer->gunfire = muzzle;
    z.freeze = true;  // stands where it is put
    officer->state = st::attack;
    // A shot leaves a positive wait in timer4, so a negative value lets the fighter fire at its
    // first chance.
    officer->timer4 = -1.0f;
    officer->newGoal();
    return z;
  }
};

TEST_F(FightBack, AnOfficerWalksUpShootsOrFleesByTheDistance) {
  // The distance decides: at 17 m the zombie is ignored and free time resumes, at 12 m the officer
  // walks up at 2.0, at 7 m it shoots, and at 4 m it runs off at 3.5.
  struct Case {
    const char* what;
    float d;
    int state;
    float speed;  // -1: whatever the dispatcher drew
    bool shoots, walksToIt, flees;
  } cases[] = {
      {"17 m", 17.0f, st::freetime, -1.0f, false, false, false},
      {"12 m", 12.0f, st::attack, 2.0f, false, true, false},
      {"7 m", 7.0f, st::attack, -1.0f, true, false, false},
      {"4 m", 4.0f, st::attack, 3.5f, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t shots = combatCounts().shots[CombatCounts::npcBullet];
    Character& z = withZombieAt(c.d);
    // Read after the set-up, so paths planned while starting the officer are not counted against
    // the single plan expected for the walk.
    const int plans = calls.count(Call::calcPath, officer->no);
    seconds(0.9);
    if (c.walksToIt) {
      EXPECT_EQ(calls.count(Call::calcPath, officer->no), plans + 1) << "planned once for its target";
    }
    EXPECT_EQ(officer->state, c.state);
    if (c.speed >= 0.0f) {
      EXPECT_FLOAT_EQ(officer->speed, c.speed);
    }
    EXPECT_EQ(combatCounts().shots[CombatCounts::npcBullet] > shots, c.shoots);
    if (c.shoots) {
      // The wait after a shot is at least 2.5 s, and up to 1 s of it may have run off during the
      // 0.9 s stepped here, hence 1.5 as the lower bound.
      EXPECT_GE(officer->timer4, 2.5f - 1.0f);
      EXPECT_LE(officer->timer4, 5.0f);
    }
    EXPECT_EQ(officer->goalNo == z.no, c.walksToIt);
    // A fleeing officer has no goal number and moves at 3.5; the two together tell flight from
    // walking up and from shooting.
    EXPECT_EQ(c.flees, officer->goalNo == -1 && officer->speed == 3.5f);
    officer->stopAll();
    officer->isDead = z.isDead = true;
  }
}

TEST_F(FightBack, ANearerZombieTakesOverAtTheNextScan) {
  Character& far = withZombieAt(8.0f);
  seconds(0.4);
  EXPECT_EQ(officer->targetNo, far.no);
  // At (2, 6) it is about 6.3 m from the officer, nearer than the first zombie at 8 m.
  Character& near = person(50, eng::Vec3(2.0f, 0.0f, 6.0f));
  settle();
  near.freeze = true;
  seconds(0.35);
  EXPECT_EQ(officer->targetNo, near.no);
}

TEST_F(FightBack, AnArmedStudentWithAnEmptyGunNeverShoots) {
  // 7 m is the distance at which an officer shoots, so the empty gun is what holds the student
  // back.
  Character& z = withZombieAt(7.0f, 0);
  eng::SceneObject& gun = world.createObject("Pistol", &officer->object());
  officer->holdItem = &gun;
  officer->isItemHave = 108;
  // No rounds are left. The student says so and stays in the attack state instead of returning to
  // free time.
  officer->reload = 0;
  const uint64_t shots = combatCounts().shots[CombatCounts::npcBullet];
  seconds(3.0);
  EXPECT_EQ(officer->preTalkText, "没有子弹了");
  EXPECT_EQ(combatCounts().shots[CombatCounts::npcBullet], shots);
  EXPECT_EQ(officer->state, st::attack);
  (void)z;
}

TEST_F(FightBack, AMaidLeavesTheSecondKindAloneAndRestoresTheZombiePlayer) {
  {
    SCOPED_TRACE("the second kind at 7 m");
    Character& z = withZombieAt(7.0f, Character::NaokoType);
    // The type is changed after the set-up, before the maid has scanned. With type 51 at the same
    // 7 m she starts the injection within 0.35 s, as the last test shows.
    z.type = 54;
    seconds(3.0);
    EXPECT_FALSE(officer->freeze) << "no heart injection";
    EXPECT_EQ(officer->state, st::attack);
    officer->stopAll();
    officer->isDead = z.isDead = true;
  }
  SCOPED_TRACE("the zombie player at 3 m");
  // A new maid 20 m to the side, away from the retired pair of the first half. She is set up by
  // hand because her patient is the player and not a zombie placed by withZombieAt().
  officer = &person(Character::NaokoType, eng::Vec3(20.0f, 0.0f, 0.0f));
  settle();
  // The injection plays a particle system, which person() does not create, so one is attached and
  // bound here.
  auto& heart = world.createObject("heart", &officer->object());
  heart.setLocalPosition(eng::Vec3(0.0f, 1.0f, 0.3f));
  officer->heart = &heart.addComponent<eng::ParticleSystem>();
  Character& p = player();
  p.setEnabled(false);  // the player's control stands still
  p.type = 51;
  p.freeze = false;
  p.object().setPosition(eng::Vec3(20.0f, 0.0f, 3.0f));
  officer->state = st::attack;
  officer->timer4 = -1.0f;
  officer->newGoal();
  seconds(0.35);
  EXPECT_TRUE(officer->freeze) << "the injection, not a flight";
  EXPECT_EQ(officer->preTalkText, "好萌呀,心都化了！");
  const double restored = secondsUntil([&] { return p.type == 0; }, 10.0, 1.0 / 60.0);
  // 400 frames at 1/60 s make about 6.67 s, which is why this wait steps in 1/60 s frames and not
  // in the usual 0.05 s.
  EXPECT_NEAR(restored, 400.0 / 60.0, 0.1) << "four flights of 100 frames";
  EXPECT_FALSE(officer->freeze);
  EXPECT_TRUE(p.freeze);
  // The restored patient stays held for about 4 s: still held after 3.9 s, free after 4.1 s.
  seconds(3.9);
  EXPECT_TRUE(p.freeze);
  seconds(0.2);
  EXPECT_FALSE(p.freeze);
}

TEST_F(FightBack, AMaidStoppedMidInjectionLetsGoOfHerselfAndThePatient) {
  Character& z = withZombieAt(7.0f, Character::NaokoType);
  z.type = 51;
  // withZombieAt() leaves its zombie frozen; this one is released so that the maid accepts it as a
  // patient.
  z.freeze = false;
  auto& heart = world.createObject("heart", &officer->object());
  officer->heart = &heart.addComponent<eng::ParticleSystem>();
  seconds(0.35);
  ASSERT_TRUE(officer->freeze);
  // Killed while the hearts are still in flight: the restoration takes over 6 s and only 0.35 s
  // have passed.
  officer->kill(eng::Vec3(0.0f, 0.0f, 1.0f), 0.0f, 0.5f);
  frame();
  EXPECT_FALSE(officer->freeze);
  EXPECT_FALSE(officer->heart->isPlaying());
  // The cure was not completed, so the patient is still a turned zombie.
  EXPECT_EQ(z.type, 51);
}

}  // namespace
}  // namespace game::testing
