// The capture of a culprit, the attendance of a body and the police alarm on a hand-built cast
// whose own frames are off: walks end when a test says so (isGoal), and only the routines, their
// waits and the delayed shots run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/core/main.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;
using st = Character::st;

// Runs the chase and body-care routines in fixed steps of a sixtieth of a second and checks words,
// goals, states and counters on either side of each wait. A test sets murderNo or deadNo, starts
// the routine with send, lets its wait pass with seconds, then moves a character and ends the walk
// with arrive. Cast members refer to each other by their index in the cast that Main holds
// statically, so the order in which they are created matters.
constexpr double kFrame = 1.0 / 60.0;

struct CaptureFixture : LiveWorldFixture {
  CaptureFixture() : LiveWorldFixture(5) {
    Main::English = true;
    // Speed 1 keeps the waits at full length; the shout, for one, is divided by this value.
    Main::speed4 = 1.0f;
    eng::Audio& audio = world.service<eng::Audio>();
    main->audioSource = &main->object().addComponent<eng::AudioSource>();
    // musicStarts counts plays of this clip from the main object's source, so both have to be in
    // place before a catch.
    main->se20 = audio.clip("se20");
    // 0 and 1 students, 2 the player, all far off to one side.
    for (int i = 0; i < 3; ++i) person(0, Vec3(-40.0f - 3.0f * static_cast<float>(i), 0.0f, -40.0f));
  }

  // A cast member of `type` standing at `at` facing +z, its own frame off.
  Character& person(int type, Vec3 at) {
    Character& c = castMemberAt(at);
    bindBareBody(c);
    c.type = type;
    // castMemberAt has already appended the character, so the last index is its own number. After
    // the three made in the constructor, the next one gets 3.
    c.no = Main::castSize() - 1;
    c.state = st::freetime;
    // -1 stands for nobody, since 0 is a valid cast number.
    c.goalNo = c.murderNo = c.deadNo = c.targetedTeacher = -1;
    c.talkingNo = -1;
    c.hp = c.hpMax = 100.0f;
    c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
    c.fukidasi = &world.createObject("balloon", &c.object()).addComponent<eng::TextMesh>();
    return c;
  }
  // What the balloon of `c` shows now.
  static std::string said(const Character& c) { return c.fukidasi->text(); }
  Character& player() { return *Main::character(Main::playerNo); }
  Character& ch(int n) { return *Main::character(n); }

  // A body of `type` lying at `at`, with a skin to hide.
  Character& body(int type, Vec3 at) {
    Character& b = person(type, at);
    b.isDead = true;
    b.skinRender = &b.object().addComponent<eng::SkinnedMeshRenderer>();
    return b;
  }

  // newGoal picks the routine from the state, so the state is set first, and murderNo or deadNo
  // must be filled in before this call. The routine starts inside the call: its name and first
  // words can be checked before any frame has run.
  void send(Character& c, int state) {
    c.state = state;
    c.newGoal();
  }
  // The frame length is set before each step, so waits don't depend on how fast the test machine
  // runs.
  void frame() {
    world.setNextFrameTime(kFrame);
    world.step();
  }
  // Rounds up to whole frames: 2.9 s is 174 frames. The small slack absorbs the rounding error of
  // the repeated addition, which could otherwise leave the sum just under the target and run one
  // frame too many.
  void seconds(double s) {
    for (double t = 0.0; t < s - 1e-9; t += kFrame) frame();
  }
  // The walk of `c` ends where it stands.
  void arrive(Character& c) {
    c.isGoal = true;
    frame();
  }
  static bool crouched(const Character& c) { return c.anim->getBool("Crouch"); }
  static std::string routineOf(const Character& c) { return std::string(c.routine.name()); }
  int musicStarts() {
    int n = 0;
    for (const auto& p : world.service<eng::Audio>().played())
      if (p.clip == "se20" && p.source == main->object().path()) ++n;
    return n;
  }
};

TEST_F(CaptureFixture, ACatchOfThePlayerEndsTheGameAndTheCatcherStaysPut) {
  Character& teacher = person(1, Vec3(0.0f, 0.0f, 0.0f));
  player().object().setPosition(Vec3(0.0f, 0.0f, 10.0f));
  teacher.murderNo = Main::playerNo;
  send(teacher, st::gotoCapture);
  EXPECT_EQ(routineOf(teacher), "stateGotoCapture");
  EXPECT_EQ(teacher.preTalkText, "站在那儿别动 " + teacher.getLname(Main::playerNo));
  EXPECT_TRUE(teacher.isGoal) << "it stands while it shouts";
  // 2.9 s and then 0.2 s more put one check on each side of the three-second shout.
  seconds(2.9);
  EXPECT_EQ(teacher.goalNo, -1) << "still shouting";
  seconds(0.2);
  EXPECT_EQ(teacher.goalNo, Main::playerNo) << "the chase";
  EXPECT_EQ(teacher.emotionFace, 1);
  EXPECT_FALSE(Main::isGameOver);

  // Half a metre from the player. The catch follows from the distance in the next frame, with no
  // arrival needed.
  teacher.object().setPosition(Vec3(0.0f, 0.0f, 9.5f));
  frame();
  EXPECT_EQ(teacher.preTalkText, "I got you!");
  EXPECT_TRUE(Main::isGameOver);
  EXPECT_FLOAT_EQ(teacher.emotion, 50.0f);
  EXPECT_EQ(musicStarts(), 1);
  EXPECT_EQ(teacher.goalNo, -1) << "it steps aside instead of onto the player";
  EXPECT_EQ(combatCounts().captures, 1u);

  arrive(teacher);
  EXPECT_EQ(teacher.lookTarget, Main::playerNo);
  EXPECT_TRUE(crouched(teacher)) << "closer than 2 m";
  // The routine is over but the state stays on the capture and no new goal is requested, which is
  // what keeps the catcher in place.
  EXPECT_FALSE(teacher.routine.alive());
  EXPECT_EQ(teacher.state, st::gotoCapture);
  EXPECT_FALSE(teacher.newGoalTanomu);

  // A second catcher, far enough not to crouch: its own words and mood, the music goes on.
  Character& second = person(2, Vec3(3.0f, 0.0f, 5.0f));
  second.murderNo = Main::playerNo;
  send(second, st::gotoCapture);
  seconds(3.1);
  // About 0.64 m from the player, near enough for a catch. The game is already over, so neither
  // the music nor the capture count moves again.
  second.object().setPosition(Vec3(0.5f, 0.0f, 9.6f));
  frame();
  EXPECT_EQ(second.preTalkText, "I got you too!");
  EXPECT_FLOAT_EQ(second.emotion, 10.0f);
  EXPECT_EQ(musicStarts(), 1);
  EXPECT_EQ(combatCounts().captures, 1u);
  // Moved to about 3 m away before the walk ends, beyond the 2 m within which a catcher crouches.
  second.object().setPosition(Vec3(3.0f, 0.0f, 9.6f));
  arrive(second);
  EXPECT_FALSE(crouched(second));
}

TEST_F(CaptureFixture, TheShoutLastsThreeSecondsDividedByTheGameSpeed) {
  struct Case {
    float speed4;
    double shout;
  };
  // At speed 7 the shout lasts 0.43 s. The first check comes after 23 frames, 0.383 s, still
  // inside it, and the second after 29 frames, 0.483 s, past it.
  for (const Case& k : {Case{1.0f, 3.0}, Case{2.0f, 1.5}, Case{7.0f, 3.0 / 7.0}}) {
    SCOPED_TRACE(k.speed4);
    Main::speed4 = k.speed4;
    // A new teacher for each speed, so goalNo starts from -1 again.
    Character& teacher = person(1, Vec3(10.0f, 0.0f, 0.0f));
    teacher.murderNo = Main::playerNo;
    send(teacher, st::gotoCapture);
    seconds(k.shout - 0.05);
    EXPECT_EQ(teacher.goalNo, -1);
    seconds(0.1);
    EXPECT_EQ(teacher.goalNo, Main::playerNo);
  }
}

TEST_F(CaptureFixture, AnotherCulpritSaysSorryAndAForgottenOneEndsTheChase) {
  {
    SCOPED_TRACE("caught");
    Character& teacher = person(1, Vec3(0.0f, 0.0f, 0.0f));
    Character& culprit = ch(0);
    culprit.object().setPosition(Vec3(0.0f, 0.0f, 5.0f));
    // Any state but free time would do here: the later check for free time then proves that the
    // catch changed it.
    culprit.state = st::escape;
    teacher.murderNo = 0;
    send(teacher, st::gotoCapture);
    seconds(3.1);
    culprit.object().setPosition(Vec3(0.0f, 0.0f, 0.5f));
    frame();
    EXPECT_EQ(culprit.preTalkText, "Sorry");
    EXPECT_EQ(culprit.state, st::freetime);
    EXPECT_EQ(said(teacher), "");
    EXPECT_EQ(teacher.state, st::freetime);
    EXPECT_EQ(routineOf(teacher), "stateFreeTime");
    // Catching a student adds to the capture count just as catching the player does, but doesn't
    // end the game.
    EXPECT_FALSE(Main::isGameOver);
    EXPECT_EQ(combatCounts().captures, 1u);
  }
  {
    SCOPED_TRACE("forgotten during the chase");
    Character& teacher = person(1, Vec3(20.0f, 0.0f, 0.0f));
    ch(1).object().setPosition(Vec3(20.0f, 0.0f, 8.0f));
    teacher.murderNo = 1;
    send(teacher, st::gotoCapture);
    seconds(3.1);
    ASSERT_EQ(teacher.goalNo, 1);
    // Cleared between two frames with the chase under way; a single frame is enough for the
    // teacher to drop it and empty its balloon.
    teacher.murderNo = -1;
    frame();
    EXPECT_EQ(said(teacher), "");
    EXPECT_EQ(teacher.state, st::freetime);
    EXPECT_EQ(said(ch(1)), "");
  }
  {
    SCOPED_TRACE("forgotten during the shout");
    Character& teacher = person(3, Vec3(30.0f, 0.0f, 0.0f));
    teacher.murderNo = 1;
    send(teacher, st::gotoCapture);
    // The result is read only once the shout's time is up, so this doesn't pin down the moment at
    // which the teacher gives up.
    teacher.murderNo = -1;
    seconds(3.1);
    EXPECT_EQ(said(teacher), "");
    EXPECT_EQ(teacher.state, st::freetime);
  }
}

TEST_F(CaptureFixture, PoliceShootOnlyAtThePlayerInViewEveryFewSeconds) {
  Character& officer = person(Character::SakuraType, Vec3(0.0f, 0.0f, 0.0f));
  officer.gunfire = &world.createObject("gunFire", &officer.object());
  officer.gunfire->setLocalPosition(Vec3(0.2f, 1.2f, 0.5f));
  player().object().setPosition(Vec3(0.0f, 0.0f, 15.0f));
  // One counter for all officers, so the totals below run on from the first officer to the second.
  const auto shots = [] { return combatCounts().shots[CombatCounts::policeBullet]; };
  officer.murderNo = Main::playerNo;
  send(officer, st::gotoCapture);
  EXPECT_EQ(officer.preTalkText, "停!");
  seconds(3.05);
  // Pulling the trigger loads timer4 with the wait until the next shot, 3 to 6 s. The bullet is
  // counted half a second later, so at 3.05 s the timer is set while the count is still 0.
  EXPECT_GE(officer.timer4, 3.0f) << "the first shot was due at once";
  EXPECT_LE(officer.timer4, 6.0f);
  EXPECT_EQ(shots(), 0u);
  seconds(0.55);
  EXPECT_EQ(shots(), 1u) << "half a second after the trigger";
  // The per-frame update counts timer4 down; here the test does.
  officer.timer4 = 0.0f;
  seconds(0.6);
  EXPECT_EQ(shots(), 2u);
  EXPECT_GE(officer.timer4, 3.0f);

  // Chasing another culprit the officer only chases.
  Character& other = person(Character::SakuraType, Vec3(20.0f, 0.0f, 0.0f));
  other.gunfire = &world.createObject("gunFire", &other.object());
  ch(1).object().setPosition(Vec3(20.0f, 0.0f, 10.0f));
  other.murderNo = 1;
  // Keeps the first officer from firing, so that a change in the shared count could only come from
  // the second.
  officer.timer4 = 100.0f;
  send(other, st::gotoCapture);
  seconds(3.6);
  EXPECT_EQ(other.goalNo, 1);
  // The timer was not loaded, so the trigger was never pulled.
  EXPECT_LE(other.timer4, 0.0f);
  EXPECT_EQ(shots(), 2u);
}

TEST_F(CaptureFixture, AnOfficerTreatsAFallenColleagueAndChasesOn) {
  Character& officer = person(Character::SakuraType, Vec3(0.0f, 0.0f, 0.0f));
  // The player beyond shooting range, the colleague on the way.
  player().object().setPosition(Vec3(0.0f, 0.0f, 40.0f));
  Character& fallen = body(Character::SakuraType, Vec3(0.0f, 0.0f, 6.0f));
  // isDrag holds the cast number of the body the player drags, and -1 when there is none.
  player().isDrag = fallen.no;
  officer.murderNo = Main::playerNo;
  send(officer, st::gotoCapture);
  seconds(3.1);
  EXPECT_EQ(officer.goalNo, -1) << "to the colleague's place";
  officer.object().setPosition(Vec3(0.0f, 0.0f, 5.0f));
  arrive(officer);
  EXPECT_EQ(fallen.targetedTeacher, officer.no);
  EXPECT_EQ(player().isDrag, -1) << "taken from the player's hand";
  EXPECT_TRUE(crouched(officer));
  // Counted from the arrival: the words come by 2 s, the revival by 3 s, and by 4 s the officer
  // stands and chases again. At the words the colleague still counts as dead.
  seconds(2.05);
  EXPECT_EQ(officer.preTalkText, "治疗了 " + officer.getName(fallen.no));
  EXPECT_TRUE(fallen.isDead);
  seconds(1.0);
  EXPECT_FALSE(fallen.isDead) << "revived";
  EXPECT_EQ(fallen.targetedTeacher, -1);
  EXPECT_EQ(combatCounts().revivals, 1u);
  seconds(1.0);
  EXPECT_FALSE(crouched(officer));
  EXPECT_EQ(officer.goalNo, Main::playerNo) << "back to the chase";
  EXPECT_EQ(officer.state, st::gotoCapture);

  // A colleague claimed while the officer walked is left to its claimant.
  Character& second = body(Character::SakuraType, Vec3(0.0f, 0.0f, 9.0f));
  officer.isGoal = true;  // the walk to the player ends: the check finds no catch, plans again
  frame();
  frame();
  ASSERT_EQ(officer.goalNo, -1);
  // Claimed only after the officer has set out, so it is the check on arrival that has to notice.
  // 0 is a student's number and counts as a claim, as only -1 means free.
  second.targetedTeacher = 0;
  officer.object().setPosition(Vec3(0.0f, 0.0f, 8.5f));
  arrive(officer);
  EXPECT_EQ(officer.preTalkText, "我就拜托你了");
  EXPECT_TRUE(second.isDead);
  EXPECT_EQ(second.targetedTeacher, 0);
}

TEST_F(CaptureFixture, TheAlarmSendsEveryFreeOfficerAfterThePlayer) {
  Character& free = person(Character::SakuraType, Vec3(0.0f, 0.0f, 0.0f));
  Character& busy = person(Character::SakuraType, Vec3(5.0f, 0.0f, 0.0f));
  Character& dead = person(Character::SakuraType, Vec3(10.0f, 0.0f, 0.0f));
  Character& gone = person(Character::SakuraType, Vec3(15.0f, 0.0f, 0.0f));
  Character& teacher = person(1, Vec3(20.0f, 0.0f, 0.0f));
  // Each of the others breaks one condition: busy already chases someone, dead and gone are out of
  // play, and the teacher isn't of the police type.
  busy.state = st::gotoCapture;
  busy.murderNo = 0;
  dead.isDead = true;
  gone.isExit = true;
  main->setSakuraAttack();
  EXPECT_EQ(free.state, st::gotoCapture);
  EXPECT_EQ(free.murderNo, Main::playerNo);
  // Set as soon as the alarm returns, whereas a chase started through send leaves goalNo at -1
  // until the shout is over.
  EXPECT_EQ(free.goalNo, Main::playerNo);
  EXPECT_EQ(routineOf(free), "stateGotoCapture");
  EXPECT_EQ(free.preTalkText, "正在攻击目标");
  EXPECT_EQ(busy.murderNo, 0);
  for (const Character* c : {&dead, &gone, &teacher}) {
    EXPECT_EQ(c->state, st::freetime);
    EXPECT_EQ(said(*c), "");
  }
}

// ---- the body --------------------------------------------------------------------------------

TEST_F(CaptureFixture, ATeacherBuriesAStudentsBodyTakenFromThePlayersHand) {
  Character& teacher = person(1, Vec3(0.0f, 0.0f, 0.0f));
  Character& dead = body(0, Vec3(0.0f, 0.0f, 8.0f));
  dead.myHair = &dead.object().addComponent<eng::MeshRenderer>();
  player().isDrag = dead.no;
  // The toilet keeps the number of the body in it, and the burial has to reset it to -1.
  Main::Toilet02 = dead.no;
  teacher.deadNo = dead.no;
  send(teacher, st::gotoAccident);
  EXPECT_EQ(routineOf(teacher), "stateGotoAccident");
  seconds(3.1);
  EXPECT_EQ(teacher.goalNo, dead.no);
  teacher.object().setPosition(Vec3(0.0f, 0.0f, 6.0f));
  arrive(teacher);
  EXPECT_TRUE(crouched(teacher));
  // The care runs on a clock from the arrival: the claim and the cry by 5 s, release from the
  // player's hand and the burial words by 10 s, and the body gone by 16 s. isExit is therefore
  // still false when the words appear.
  seconds(5.05);
  EXPECT_EQ(teacher.preTalkText, "我的天呀\n" + teacher.getName(dead.no) + " 没了!\n");
  EXPECT_EQ(dead.targetedTeacher, teacher.no);
  EXPECT_EQ(player().isDrag, dead.no);
  seconds(5.0);
  EXPECT_EQ(player().isDrag, -1) << "released before the burial";
  EXPECT_EQ(teacher.preTalkText, "I buried the body.");
  EXPECT_FALSE(dead.isExit);
  seconds(6.0);
  EXPECT_TRUE(dead.isExit);
  EXPECT_EQ(dead.targetedTeacher, -1);
  // An exited body keeps its object and cast number, so hiding it means switching off both skin
  // and hair renderers.
  EXPECT_FALSE(dead.skinRender->enabled());
  EXPECT_FALSE(dead.myHair->enabled());
  EXPECT_NE(Main::character(dead.no), nullptr) << "the body stays in the world";
  EXPECT_EQ(Main::Toilet02, -1);
  EXPECT_EQ(combatCounts().burials, 1u);
  EXPECT_EQ(teacher.state, st::freetime);
  EXPECT_EQ(teacher.deadNo, -1);
  EXPECT_FALSE(crouched(teacher));
  EXPECT_EQ(routineOf(teacher), "stateFreeTime");
}

TEST_F(CaptureFixture, TheNurseAndAnyoneAtAnOfficerOrAMaidReviveTheBody) {
  struct Case {
    const char* name;
    int carer;
    int bodyType;
    bool nurse;
  };
  const Case cases[] = {
      {"the nurse at a student", 4, 0, true},
      {"a teacher at a maid", 1, Character::NaokoType, false},
      {"an officer at an officer", Character::SakuraType, Character::SakuraType, false},
  };
  float x = 0.0f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Character& carer = person(k.carer, Vec3(x, 0.0f, 0.0f));
    Character& dead = body(k.bodyType, Vec3(x, 0.0f, 2.0f));
    // Rows lie 30 m apart, so the people and bodies of one case stay away from the next.
    x += 30.0f;
    // The nurse is known by her cast number and not by her type, so the number is cleared for the
    // other carers.
    Main::nurseNo = k.nurse ? carer.no : -1;
    carer.deadNo = dead.no;
    send(carer, st::gotoAccident);
    seconds(3.1);
    arrive(carer);
    seconds(10.05);
    EXPECT_EQ(carer.preTalkText, "治疗了" + carer.getName(dead.no));
    // The words come a second before the revival, so the body must still be dead here.
    EXPECT_TRUE(dead.isDead);
    seconds(1.0);
    EXPECT_FALSE(dead.isDead);
    EXPECT_FALSE(dead.isExit);
    EXPECT_EQ(carer.state, st::freetime);
  }
}

TEST_F(CaptureFixture, CarersGiveWayToClaimsAndTeachersLeaveFallenOfficers) {
  {
    SCOPED_TRACE("a teacher sees a fallen officer first");
    Character& teacher = person(1, Vec3(0.0f, 0.0f, 0.0f));
    Character& student = body(0, Vec3(0.0f, 0.0f, 12.0f));
    // Lies 4 m away on the line to the student at 12 m. The teacher gives up the whole errand,
    // deadNo included, without tending either body.
    body(Character::SakuraType, Vec3(0.0f, 0.0f, 4.0f));
    teacher.deadNo = student.no;
    send(teacher, st::gotoAccident);
    seconds(3.1);
    EXPECT_EQ(teacher.state, st::freetime);
    EXPECT_EQ(teacher.deadNo, -1);
  }
  {
    SCOPED_TRACE("a claimed body at the choice");
    Character& teacher = person(1, Vec3(30.0f, 0.0f, 0.0f));
    Character& student = body(0, Vec3(30.0f, 0.0f, 4.0f));
    // Claimed before the teacher starts, so the choice after the shout already finds it taken.
    student.targetedTeacher = 0;
    teacher.deadNo = student.no;
    send(teacher, st::gotoAccident);
    seconds(3.1);
    EXPECT_EQ(teacher.preTalkText, "我就拜托你了");
    EXPECT_EQ(teacher.state, st::freetime);
    EXPECT_EQ(student.targetedTeacher, 0);
  }
  {
    SCOPED_TRACE("the nurse's claim at the decision");
    Character& teacher = person(1, Vec3(60.0f, 0.0f, 0.0f));
    Character& nurse = person(4, Vec3(80.0f, 0.0f, 0.0f));
    // Nobody is registered as the nurse; the character made above only lends its number as a rival
    // claimant.
    Main::nurseNo = -1;
    Character& student = body(0, Vec3(60.0f, 0.0f, 2.0f));
    teacher.deadNo = student.no;
    send(teacher, st::gotoAccident);
    seconds(3.1);
    arrive(teacher);
    seconds(5.1);
    ASSERT_EQ(student.targetedTeacher, teacher.no);
    // The teacher claimed the body at about 5 s and decides at about 10 s. Overwriting the claim
    // in between shows that it is read again before the burial.
    student.targetedTeacher = nurse.no;
    seconds(5.0);
    EXPECT_EQ(teacher.preTalkText, "I'll Leave it\n to you");
    EXPECT_FALSE(student.isExit);
    EXPECT_EQ(teacher.state, st::freetime);
  }
}

TEST_F(CaptureFixture, ASoldBodyFreesItsToilet) {
  Character& dead = body(0, Vec3(0.0f, 0.0f, 2.0f));
  Main::Toilet01 = dead.no;
  // Called directly on the player, with no carer or routine involved, yet it frees the toilet and
  // adds to the same burial count.
  player().makeDeadbodyToExit(dead.no);
  EXPECT_TRUE(dead.isExit);
  EXPECT_EQ(Main::Toilet01, -1);
  EXPECT_EQ(combatCounts().burials, 1u);
}

}  // namespace
}  // namespace game::testing
