// Romance on a hand-built cast whose own frames are off: the player (2) confesses to, kisses or
// asks the contact IDs of student 5 with the rolls given by each test; witnesses with a head see
// the player when they face it within 10 m; the status text of the talk window; the lover's look
// after the bath.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/npc/romance.h"
#include "game/world/point.h"
#include "tests/game/game_fixture.h"

namespace {

using game::Call;
using game::Character;
using game::Main;
using st = Character::st;

// runFor divides by this to turn seconds into world steps, so every time bracket below rests on 60
// steps to the second.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kPlayer = 2;
constexpr int kPartner = 5;

// The JSON lists no transitions, so the tests tell states apart by name and read triggers such as
// Greet2 or Sad as flags through getBool. The first state, idle, is what a character is expected
// to return to after a kiss.
constexpr const char* kController = R"({
  "parameters": [{"name": "SitDown", "type": "bool"}, {"name": "Bath", "type": "bool"}, {"name": "APPREHENDED", "type": "bool"},
                 {"name": "Greet", "type": "trigger"}, {"name": "Greet2", "type": "trigger"},
                 {"name": "Sad", "type": "trigger"}, {"name": "Joy", "type": "trigger"}],
  "states": [{"name": "idle", "length": 1.0, "loop": true}, {"name": "Kiss", "length": 1.0, "loop": true}]
})";

// Shared stage for the tests below: everyone but the player and partner is parked far off,
// relations are blank, and the random draw comes from `rolls`. A test sets opinions and rolls
// first, starts a routine on the player, checks what happened at once, then steps the world past
// the waits. Anything a test changes in statics of Main must be undone in TearDown, since the next
// test sees the same statics.
class Romance : public game::testing::GameFixture {
 protected:
  static void SetUpTestSuite() { game::registerComponents(); }

  void SetUp() override {
    Main::speed4 = 1.0f;
    spawnRoutineCast(Main::TeacherStartNo + 9);  // 0..56; 2 is the player
    giveStaffRoles();
    // floating() recognises the floating texts by the `point` component that this prefab carries.
    world.resources().add("point", R"({"name": "point", "components": [{"type": "TextMesh"}, {"type": "point"}]})");
    // The value -1 means nobody in the three number fields. The reputation table has maxPlayer
    // entries, so a character number can index it directly, and equal heights keep the kiss level
    // unless a test changes them.
    for (int no = 0; no < Main::castSize(); ++no) {
      ch(no).reputation.assign(Main::maxPlayer, 0.0f);
      ch(no).lover = -1;
      ch(no).murderNo = -1;
      ch(no).reportNo = -1;
      ch(no).height = 1.0f;
      // About 707 m from the origin, far outside the 10 m of sight, so only characters a test
      // places on purpose can become witnesses.
      ch(no).object().setPosition(eng::Vec3(500.0f, 0.0f, 500.0f));
    }
    // The two face each other 1 m apart: the player looks along +z and the partner, turned by 180
    // degrees, looks back at it.
    place(player(), {0.0f, 0.0f, 0.0f}, 0.0f);
    place(partner(), {0.0f, 0.0f, 1.0f}, 180.0f);
    message = &world.createObject("gameMessage").addComponent<eng::Text>();
    player().gameMessage = message;
    // The range is half open, from a up to but not including b. Rolls are handed out in the order
    // the code draws them, so a test must list them in that order. A draw with nothing left fails
    // the test but still returns a, which lets the routine carry on; an empty list therefore
    // asserts that no draw happens.
    game::npc::romanceDraw = [this](int a, int b) {
      EXPECT_FALSE(rolls.empty()) << "a draw " << a << ".." << b - 1 << " nobody gave";
      if (rolls.empty()) return a;
      const int r = rolls.front();
      rolls.pop_front();
      EXPECT_GE(r, a);
      EXPECT_LT(r, b);
      return r;
    };
  }
  void TearDown() override {
    // The hook captures this fixture by `this`, so it must not outlive it.
    game::npc::romanceDraw = nullptr;
    Main::speed4 = 1.0f;
    Main::English = false;
  }

  Character& player() { return ch(kPlayer); }
  Character& partner() { return ch(kPartner); }

  // Puts `c` at `p` facing `yaw` degrees about y (0 faces +z), with a head 1.6 m up.
  void place(Character& c, eng::Vec3 p, float yaw) {
    c.object().setPosition(p);
    c.object().setEulerAngles(eng::Vec3(0.0f, yaw, 0.0f));
    // Tests place the same character several times; the check keeps it to one head.
    if (!c.playerHead) {
      eng::SceneObject& head = world.createObject("Head", &c.object());
      head.setLocalPosition(eng::Vec3(0.0f, 1.6f, 0.0f));
      c.playerHead = &head;
    }
  }
  void giveAnimator(Character& c) {
    // Call it once per character, as each call adds a component. In Witnesses the player already
    // has its animator from SetUp.
    eng::Animator& a = c.object().addComponent<eng::Animator>();
    a.setController(eng::AnimatorController::parse(kController, "test", "character"));
    c.anim = &a;
  }
  static std::string stateOf(const Character& c) {
    // An empty name for a character without an animator makes a comparison fail cleanly, with no
    // null access.
    return c.anim ? std::string(c.anim->currentState().name) : std::string();
  }
  // The two in a talk, as the talk window leaves them; the partner was in `before` when it began.
  void inTalk(Character& a, Character& b, int before) {
    a.isCommunicate = b.isCommunicate = true;
    a.talkingNo = b.no;
    b.talkingNo = a.no;
    // One saved state lies at index 0 with the stack pointer just above it, so a talk that ends
    // can bring `before` back. Only b gets the talking state; a test that needs it on a sets it
    // itself.
    b.stateStack[0].state = before;
    b.stackPoint = 1;
    b.state = st::talking;
  }
  // Rounding to the nearest step matters because the quotient may fall just below a whole number:
  // 0.1 s must give 6 steps, not 5.
  void runFor(float seconds) { world.run(static_cast<int>(std::lround(seconds / kFrame))); }
  // Every non-zero value counts, so a mission marked 2 reads as done as well.
  bool missionDone(int n) const { return main->mis1.locked[static_cast<size_t>(n)] != 0; }
  // The floating texts shown so far, in the order they were made.
  std::vector<std::string> floating() const {
    std::vector<std::string> texts;
    world.forEachObject([&](eng::SceneObject& o) {
      if (const game::point* p = o.getComponent<game::point>()) texts.push_back(p->text);
    });
    return texts;
  }

  std::deque<int> rolls;
  // The world owns the component; the player's gameMessage points to the same one.
  eng::Text* message = nullptr;
};

// ---- the confession ------------------------------------------------------------------------------

TEST_F(Romance, AConfessionIsAcceptedByTheRollAndTheTwoOpinions) {
  struct Case {
    const char* name;
    int type;
    float own, theirs;
    std::deque<int> rolls;
    bool accepted;
  };
  // Each point of the partner's opinion is worth 25 of the 10000 rolls: 100 gives 2500, so 2499
  // passes and 2500 fails, while 400 covers all 10000. The actor's own opinion must be at least
  // 50. The cases with no rolls are refused before any draw, which the hook would otherwise
  // report.
  const Case cases[] = {
      {"opinion 100: 2500 of 10000 rolls, 0..2499", 0, 50.0f, 100.0f, {2499}, true},
      {"opinion 100, roll 2500", 0, 50.0f, 100.0f, {2500}, false},
      {"opinion 400: the highest roll", 0, 50.0f, 400.0f, {9999}, true},
      {"own opinion 49.9", 0, 49.9f, 400.0f, {}, false},
      {"a teacher, whatever the opinions", 1, 300.0f, 1000.0f, {}, false},
      {"a maid", 47, 300.0f, 1000.0f, {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Character& t = partner();
    t.type = k.type;
    // An accepted case leaves both as lovers, so each case starts by clearing them.
    t.lover = -1;
    player().lover = -1;
    player().reputation[kPartner] = k.own;
    t.reputation[kPlayer] = k.theirs;
    rolls = k.rolls;
    player().start(player().LoveYou(kPartner));
    // Long enough for the slower outcome: a refusal is answered after 4 s and holds both for
    // another 5 s.
    runFor(9.5f);
    EXPECT_TRUE(rolls.empty());
    EXPECT_EQ(t.lover == kPlayer, k.accepted);
    EXPECT_EQ(player().lover == kPartner, k.accepted);
    EXPECT_FALSE(t.freeze);
    EXPECT_FALSE(player().freeze);
  }
}

TEST_F(Romance, AnAcceptedConfessionMakesLoversAndTheNewLoverFollows) {
  Main::English = true;
  Character& t = partner();
  giveAnimator(t);
  player().reputation[kPartner] = 60.0f;
  t.reputation[kPlayer] = 100.0f;
  // A non-zero start shows that acceptance itself sets both kiss timers to 0.
  player().kissTimer = t.kissTimer = 240.0f;
  player().emotion = 10.0f;
  t.emotion = -5.0f;
  // The state saved under the talk is freetime, so a late end of the talk would overwrite the
  // follow with it and show up in the checks at the end.
  inTalk(player(), t, st::freetime);
  rolls = {1200};
  player().start(player().LoveYou(kPartner));

  EXPECT_TRUE(player().freeze);
  EXPECT_TRUE(t.freeze);
  EXPECT_TRUE(missionDone(18));
  EXPECT_EQ(player().preTalkText, "我喜欢你");
  // Steps to 1.9 s and then 2.1 s bracket the accepted answer. The talk is still open at that
  // point; it ends, and the follow begins, by 4.1 s.
  runFor(1.9f);
  EXPECT_EQ(t.lover, -1) << "the answer after 2 s";
  runFor(0.2f);
  EXPECT_EQ(t.lover, kPlayer);
  EXPECT_EQ(player().lover, kPartner);
  EXPECT_TRUE(missionDone(21));
  EXPECT_EQ(t.preTalkText, "当然!");
  EXPECT_TRUE(t.anim->getBool("Greet2"));
  EXPECT_EQ(t.kissTimer, 0.0f);
  EXPECT_EQ(player().kissTimer, 0.0f);
  EXPECT_EQ(t.state, st::talking);

  runFor(2.0f);
  // The talk ended before the follow was set, so the state saved with the talk did not come back.
  EXPECT_EQ(t.state, st::FollowMe);
  EXPECT_EQ(askedState(t), st::FollowMe);
  EXPECT_EQ(t.goalNo, kPlayer);
  EXPECT_FALSE(t.isCommunicate);
  EXPECT_FALSE(player().isCommunicate);
  // Both gain 30: the player goes from 10 to 40 and the partner from -5 to 25.
  EXPECT_FLOAT_EQ(player().emotion, 40.0f);
  EXPECT_FLOAT_EQ(t.emotion, 25.0f);
  // The player's joy comes right after the floating text of the mission for the new lover,
  // inside the spacing of its floating texts: only the partner's shows.
  EXPECT_EQ(floating(), (std::vector<std::string>{"+30情感"}));
  EXPECT_EQ(message->text(), player().getName(kPlayer) + " 和 " + player().getName(kPartner) + "成为了恋人");
  EXPECT_FALSE(t.freeze);
  EXPECT_FALSE(player().freeze);
}

TEST_F(Romance, ARefusedConfessionSaddensTheActor) {
  Character& t = partner();
  giveAnimator(t);
  giveAnimator(player());
  player().reputation[kPartner] = 60.0f;
  t.reputation[kPlayer] = 100.0f;
  player().emotion = 10.0f;
  rolls = {2500};
  player().start(player().LoveYou(kPartner));
  // The confession's mission took the player's floating-text spacing; the player's own frame,
  // which counts it down, does not run here.
  player().pointTimer = 0.0f;
  EXPECT_EQ(player().preTalkText, "好きです");
  // A refusal takes 4 s to come, twice as long as an acceptance, so 3.9 s is still before it and
  // 4.1 s after it.
  runFor(3.9f);
  EXPECT_NE(t.preTalkText, "ごめんなさい") << "the answer after 4 s";
  runFor(0.2f);
  EXPECT_EQ(t.preTalkText, "ごめんなさい");
  EXPECT_TRUE(t.anim->getBool("Greet"));
  EXPECT_EQ(player().preTalkText, ".....");
  EXPECT_TRUE(player().anim->getBool("Sad"));
  EXPECT_FLOAT_EQ(player().emotion, -20.0f);
  EXPECT_EQ(floating(), (std::vector<std::string>{"-30情感"}));
  EXPECT_TRUE(missionDone(18));
  EXPECT_FALSE(missionDone(21));
  EXPECT_EQ(t.lover, -1);
  // This brings the total to 8.9 s, just short of 4 s plus 5 s; the next 0.3 s passes the 9 s
  // mark.
  runFor(4.8f);
  EXPECT_TRUE(t.freeze) << "both stand still 5 s after the answer";
  runFor(0.3f);
  EXPECT_FALSE(t.freeze);
  EXPECT_FALSE(player().freeze);
  EXPECT_NE(t.state, st::FollowMe);
}

// A routine stopped half-way (the actor's new goal, a reload) leaves nobody frozen: a frozen
// partner would wait at its dispatcher for ever.
TEST_F(Romance, EveryRoutineStoppedHalfWayReleasesBothFreezes) {
  // Without an animator on the actor the kiss ends at once, and there would be no freeze to
  // release.
  giveAnimator(player());
  player().reputation[kPartner] = 60.0f;
  partner().reputation[kPlayer] = 400.0f;
  struct Case {
    const char* name;
    eng::Routine (Character::*routine)(int);
    std::deque<int> rolls;
  };
  const Case cases[] = {{"confession", &Character::LoveYou, {0}},
                        {"kiss", &Character::kiss, {10, 10}},
                        {"contact IDs", &Character::GetEmail, {0}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rolls = k.rolls;
    eng::RoutineHandle h = player().start((player().*k.routine)(kPartner));
    // One second lies inside the first wait of each routine, so the stop really comes half-way.
    runFor(1.0f);
    ASSERT_TRUE(h.alive());
    EXPECT_TRUE(partner().freeze);
    EXPECT_TRUE(player().freeze);
    // The checks allow one world step between the stop and the release of the freezes.
    h.stop();
    world.step();
    EXPECT_FALSE(partner().freeze);
    EXPECT_FALSE(player().freeze);
    // A routine stopped this early may leave rolls undrawn, so unlike elsewhere an empty list is
    // not asserted.
    rolls.clear();
  }
}

// ---- the kiss --------------------------------------------------------------------------------------

TEST_F(Romance, TheKissPlacesTheActorByTheSexesAndRaisesBothUnclamped) {
  struct Case {
    int actorSex, partnerSex;
    float d;
  };
  // The distance in metres between the two depends on both sexes: 0.46 for two of sex 1, 0.36 for
  // two of sex 0, and 0.4 for a mixed pair whichever of them acts.
  const Case cases[] = {{1, 0, 0.4f}, {1, 1, 0.46f}, {0, 0, 0.36f}, {0, 1, 0.4f}};
  // Waits are divided by speed4, so every time in this test is half of that at normal speed.
  Main::speed4 = 2.0f;
  giveAnimator(player());
  giveAnimator(partner());
  for (const Case& k : cases) {
    SCOPED_TRACE("actor sex " + std::to_string(k.actorSex) + ", partner sex " + std::to_string(k.partnerSex));
    Character& a = player();
    Character& t = partner();
    // Starting to the side and turned away shows that the kiss moves the actor by itself, wherever
    // it stood. Each case needs this again because the last kiss moved it.
    place(a, {2.0f, 0.0f, 0.0f}, 90.0f);  // facing +x, away from the partner
    place(t, {0.0f, 0.0f, 3.0f}, 0.0f);
    a.sex = k.actorSex;
    t.sex = k.partnerSex;
    a.height = 1.0f;
    t.height = 1.05f;
    a.isCrouch = t.isCrouch = true;
    a.anim->setBool("SitDown", true);
    a.emotion = t.emotion = 0.0f;
    // One start close to the limit of 300 and one below zero, so that clamping at either end would
    // show: 298 + 6 = 304 and -5 + 14 = 9.
    a.reputation[kPartner] = 298.0f;
    t.reputation[kPlayer] = -5.0f;
    // The actor's gain is drawn first, then the partner's. Emotion rises by the full roll and
    // opinion by its integer half: 13 gives 13 and 6, 28 gives 28 and 14.
    rolls = {13, 28};
    player().start(player().kiss(kPartner));

    const eng::Vec3 toPartner = glm::normalize(eng::Vec3(-2.0f, 0.0f, 3.0f));
    // The actor ends k.d short of the partner on the line from where it stood, (2, 0, 0), to the
    // partner at (0, 0, 3). The lift of 0.1 m goes with the partner's height of 1.05 against 1.0.
    const eng::Vec3 want = eng::Vec3(0.0f, 0.0f, 3.0f) - k.d * toPartner + eng::Vec3(0.0f, 0.1f, 0.0f);
    EXPECT_NEAR(glm::distance(a.object().position(), want), 0.0f, 1e-4f);
    EXPECT_FALSE(a.isCrouch);
    EXPECT_FALSE(t.isCrouch);
    EXPECT_FALSE(a.anim->getBool("SitDown"));
    EXPECT_EQ(stateOf(a), "Kiss");
    EXPECT_EQ(stateOf(t), "Kiss");
    EXPECT_TRUE(missionDone(19));
    EXPECT_TRUE(t.freeze);

    // The gains are due at 3.5 / 2 = 1.75 s, between this check at 1.7 s and the next at 1.8 s.
    runFor(1.70f);  // 3.5 s at double speed
    EXPECT_EQ(a.emotion, 0.0f);
    runFor(0.1f);
    EXPECT_EQ(a.emotion, 13.0f);
    EXPECT_EQ(a.reputation[kPartner], 304.0f) << "13 div 2, past the 300 the evaluations keep";
    EXPECT_EQ(t.emotion, 28.0f);
    EXPECT_EQ(t.reputation[kPlayer], 9.0f);
    // Now at 2.4 s both still stand; at 2.6 s they are free, which is between 4.8 and 5.2 s at
    // normal speed.
    runFor(0.6f);
    EXPECT_TRUE(t.freeze);
    runFor(0.2f);
    EXPECT_FALSE(t.freeze);
    EXPECT_FALSE(a.freeze);
    EXPECT_EQ(stateOf(a), "idle");
    EXPECT_EQ(stateOf(t), "idle");
    EXPECT_TRUE(rolls.empty());
  }
}

// The missing animator is noticed before anything changes: no freeze, no mission, no move, and no
// draw either, since `rolls` is empty and the hook would fail.
TEST_F(Romance, AKissWithoutAnAnimatorDoesNothing) {
  const eng::Vec3 from = player().object().position();
  player().start(player().kiss(kPartner));
  EXPECT_FALSE(player().freeze);
  EXPECT_FALSE(partner().freeze);
  EXPECT_FALSE(missionDone(19));
  EXPECT_EQ(player().object().position(), from);
}

// ---- the witnesses ------------------------------------------------------------------------------------

class Witnesses : public Romance {
 protected:
  void SetUp() override {
    Romance::SetUp();
    // The kiss does nothing without an animator on the actor.
    giveAnimator(player());
    // An own opinion of 60 passes the limit of 50 for confessing, and the partner's 0 leaves no
    // winning roll, so a confession here is refused even on a roll of 0.
    player().reputation[kPartner] = 60.0f;
    partner().reputation[kPlayer] = 0.0f;
    // All face the player at the origin, but 12 (its back to it) and 13 (11 m away).
    place(teacher(), {0.0f, 0.0f, 5.0f}, 180.0f);
    place(ch(10), {3.0f, 0.0f, 0.0f}, -90.0f);
    place(lover(), {-3.0f, 0.0f, 0.0f}, 90.0f);
    place(ch(12), {0.0f, 0.0f, -4.0f}, 180.0f);
    place(ch(13), {0.0f, 0.0f, 11.0f}, 180.0f);
    // The bond is set on one side only. Jealousy goes by the witness's own `lover` field, while
    // the player's stays at -1.
    lover().lover = kPlayer;
    lover().reputation[kPlayer] = 60.0f;
  }
  Character& teacher() { return ch(48); }
  Character& lover() { return ch(11); }
};

TEST_F(Witnesses, AKissSeenByATeacherSendsHerToCatchTheKisser) {
  Main::English = true;
  // A known idle state beforehand shows that the chase comes from the kiss.
  teacher().state = st::freetime;
  rolls = {59, 10, 10};  // the lover's loss, then the kiss's gains
  player().start(player().kiss(kPartner));

  Character& t = teacher();
  // No frame has run yet: the witnesses react inside start(), before the routine's first wait.
  EXPECT_EQ(t.state, st::gotoCapture);
  EXPECT_EQ(askedState(t), st::gotoCapture);
  EXPECT_EQ(t.murderNo, kPlayer);
  EXPECT_EQ(t.goalNo, kPlayer);
  // The teacher's words are followed at once by the chase's shout.
  EXPECT_EQ(t.preTalkText, "站在那儿别动 " + t.getLname(kPlayer));
  // The teacher's opening words must not land on the player as if the player had said them.
  EXPECT_NE(player().preTalkText, "你在干什么?");

  Character& onlooker = ch(10);
  EXPECT_EQ(askedState(onlooker), st::Call);
  EXPECT_EQ(onlooker.reportNo, kPlayer);
  // The origin is where the player stood before the kiss moved it up to the partner, so the
  // witnesses are dealt with before that move.
  EXPECT_EQ(onlooker.goalPos, eng::Vec3(0.0f));
  EXPECT_EQ(onlooker.preTalkText, "哇");

  // A loss of 59 leaves the lover at 1: still the player's lover.
  EXPECT_TRUE(missionDone(23));
  EXPECT_EQ(lover().lover, kPlayer);
  EXPECT_FLOAT_EQ(lover().reputation[kPlayer], 1.0f);
  EXPECT_EQ(lover().preTalkText, "别闹!");
  // The player's opinion of the lover drops by the same loss, here from 0 to -59, with no floor at
  // zero.
  EXPECT_FLOAT_EQ(player().reputation[11], -59.0f);

  for (int unseen : {12, 13}) {
    SCOPED_TRACE(unseen);
    EXPECT_EQ(calls.count(Call::newGoal, unseen), 0);
    EXPECT_EQ(ch(unseen).reportNo, -1);
  }
}

TEST_F(Witnesses, AJealousLoverBreaksUpWhenTheLossTakesTheOpinionToZero) {
  struct Case {
    bool kissing;
    int loss;
    bool breaksUp;
    int mission;
    const char* message;
  };
  // From an opinion of 60, a loss of 60 gives 0 and ends the bond, 59 leaves 1 and keeps it, and
  // 99 gives -39. Mission 22 belongs to a confession in front of the lover and 23 to a kiss.
  const Case cases[] = {{false, 60, true, 22, " 不再爱你了"},
                        {false, 59, false, 22, nullptr},
                        {true, 99, true, 23, "和你分手了"}};
  Main::English = true;
  giveAnimator(partner());
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.kissing ? "kiss, loss " : "confession, loss ") + std::to_string(k.loss));
    main->mis1.locked.fill(0);
    // The kiss's own mission, already reported, would announce itself over the break-up.
    main->mis1.locked[19] = 2;
    message->setText("");
    lover().lover = kPlayer;
    lover().reputation[kPlayer] = 60.0f;
    // A kiss in an earlier case would have moved the player away from the spot the witnesses face.
    place(player(), {0.0f, 0.0f, 0.0f}, 0.0f);
    // The lover's loss, then the confession's roll (the partner's opinion 0 refuses it).
    rolls = {k.loss};
    // The kiss's own gains need no rolls, because the routine is stopped below before it gets to
    // draw them.
    if (!k.kissing) rolls.push_back(0);
    eng::RoutineHandle h = player().start(k.kissing ? player().kiss(kPartner) : player().LoveYou(kPartner));
    EXPECT_TRUE(missionDone(k.mission));
    EXPECT_EQ(lover().lover == -1, k.breaksUp);
    EXPECT_EQ(player().lover, -1) << "the actor's own lover stays as it was";
    // Without a break-up the line keeps the mission's announcement.
    EXPECT_EQ(message->text(), k.breaksUp ? player().getName(11) + k.message
                                          : std::string("你完成了 23号任务\"在恋人面前向其他人表白\"\n你可以从校长那里获得奖励"));
    h.stop();
    world.step();
  }
}

TEST_F(Witnesses, AConfessionSeenByATeacherLeavesHerAlone) {
  teacher().state = st::freetime;
  // Without a jealous lover no loss is drawn, so the single roll goes to the confession.
  lover().lover = -1;
  rolls = {0};
  player().start(player().LoveYou(kPartner));
  EXPECT_EQ(teacher().state, st::freetime);
  EXPECT_EQ(teacher().murderNo, -1);
  EXPECT_EQ(calls.count(Call::newGoal, 48), 0);
  EXPECT_EQ(ch(10).preTalkText, "わお");
}

// Onlookers in a talk end it before they come over; the busy ones stay as they are.
TEST_F(Witnesses, OnlookersInATalkComeOverAndTheBusyStay) {
  // Character 11 is to act as a plain onlooker here, with no jealousy and no extra draw.
  lover().lover = -1;
  inTalk(ch(10), lover(), st::freetime);
  // inTalk puts only its second character into the talking state, so the first is set by hand.
  ch(10).state = st::talking;
  struct Busy {
    int no;
    int state;
    bool dead;
  };
  const Busy busy[] = {{20, st::escape, false}, {21, st::gotoCapture, false}, {22, st::attack, false},
                       {23, st::freetime, true}};
  for (const Busy& b : busy) {
    // From (-2, 0, 2) a yaw of 135 degrees looks straight at the origin about 2.8 m away. These
    // four could see the player, so only their state or death keeps them out.
    place(ch(b.no), {-2.0f, 0.0f, 2.0f}, 135.0f);
    ch(b.no).state = b.state;
    ch(b.no).isDead = b.dead;
  }
  rolls = {0};
  player().start(player().LoveYou(kPartner));
  for (int no : {10, 11}) {
    SCOPED_TRACE(no);
    EXPECT_EQ(ch(no).state, st::Call);
    EXPECT_EQ(askedState(ch(no)), st::Call);
    EXPECT_FALSE(ch(no).isCommunicate);
  }
  for (const Busy& b : busy) {
    SCOPED_TRACE(b.no);
    EXPECT_EQ(ch(b.no).state, b.state);
    EXPECT_EQ(ch(b.no).reportNo, -1);
  }
}

// ---- the contact IDs ------------------------------------------------------------------------------------

TEST_F(Romance, ContactIdsNeedTheOwnOpinionAStaffPartnerAndTheRoll) {
  struct Case {
    const char* name;
    float own;
    int type;
    float theirs;
    std::deque<int> rolls;
    bool accepted;
  };
  // Each point of the partner's opinion is worth 200 of the 10000 rolls: 1 gives 200, so 199
  // passes and 200 fails, and 50 already covers all. The own opinion must reach 20. A low own
  // opinion or a crowd type refuses without a draw.
  const Case cases[] = {
      {"opinion 50: the highest roll", 20.0f, 0, 50.0f, {9999}, true},
      {"own opinion 19", 19.0f, 0, 400.0f, {}, false},
      {"the nurse, opinion 1, roll 199", 20.0f, 4, 1.0f, {199}, true},
      {"the nurse, opinion 1, roll 200", 20.0f, 4, 1.0f, {200}, false},
      {"a crowd character", 100.0f, 40, 400.0f, {}, false},
  };
  Main::English = true;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Character& t = partner();
    main->env1.email.fill(0);
    main->mis1.locked.fill(0);
    message->setText("");
    t.type = k.type;
    player().reputation[kPartner] = k.own;
    t.reputation[kPlayer] = k.theirs;
    player().emotion = t.emotion = 0.0f;
    rolls = k.rolls;
    player().start(player().GetEmail(kPartner));
    // The mission counts for the asking alone, so it is done even when the request is bound to be
    // refused.
    EXPECT_TRUE(missionDone(18));
    EXPECT_EQ(player().preTalkText, "我可以知道你的社交网络账号吗？");
    // A success is over by 4.1 s; a refusal keeps both frozen for longer, up to about 9 s.
    runFor(k.accepted ? 4.1f : 9.1f);
    EXPECT_TRUE(rolls.empty());
    EXPECT_EQ(main->env1.email[kPartner], k.accepted ? 1 : 0);
    EXPECT_FALSE(t.freeze);
    EXPECT_FALSE(player().freeze);
    if (k.accepted) {
      EXPECT_FLOAT_EQ(player().emotion, 15.0f);
      EXPECT_FLOAT_EQ(t.emotion, 15.0f);
      EXPECT_EQ(message->text(), player().getName(kPlayer) + " 和 " + player().getName(kPartner) + "交换了社交网络账号");
    } else {
      EXPECT_EQ(t.preTalkText, "怎么办呐");
      EXPECT_FLOAT_EQ(player().emotion, -30.0f);
      // The text numbers missions from one, so index 18 of `locked` is announced as 19.
      EXPECT_EQ(message->text(), "你完成了 19号任务\"表白\"\n你可以从校长那里获得奖励") << "only the mission's announcement";
    }
  }
}

// ---- the status text ---------------------------------------------------------------------------------------

TEST_F(Romance, TheStatusTextShowsTheOddsAndTheWaits) {
  struct Case {
    const char* name;
    bool lover;
    float own, theirs, kissTimer;
    const char* ja;
    const char* second;
  };
  // The chance shown is a quarter of the partner's opinion, truncated towards zero: 99.9 / 4 =
  // 24.975 gives 24, and -10 / 4 = -2.5 gives -2. Waits are rounded instead, with 12.5 going up to
  // 13. A timer at or below zero means now. The kiss lines ignore the player's own opinion, here
  // as low as -50, whereas a confession needs 50.
  const Case cases[] = {
      {"confession now, 100 -> 25 %", false, 50.0f, 100.0f, 0.0f, " 告白可能 (確率25%)", " 告白概率25%)"},
      {"confession now, 99.9 truncated", false, 300.0f, 99.9f, -0.01f, " 告白可能 (確率24%)", " 告白概率24%)"},
      {"confession now, -10 truncated", false, 50.0f, -10.0f, 0.0f, " 告白可能 (確率-2%)", " 告白概率-2%)"},
      {"confession later, 12.5 rounded", false, 50.0f, 100.0f, 12.5f, " 告白可能まで13秒", "告白间隔13秒"},
      {"kiss now", true, 0.0f, 0.0f, 0.0f, " キス可能", "可能亲吻"},
      {"kiss later, 239.4 rounded", true, -50.0f, 0.0f, 239.4f, " キス可能まで239秒", " 亲吻间隔 239秒"},
      {"neither: own opinion 49", false, 49.0f, 400.0f, 0.0f, "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Character& t = partner();
    // Character 7 stands for somebody else: a partner who already has another lover still gets the
    // confession line.
    t.lover = k.lover ? kPlayer : 7;
    player().reputation[kPartner] = k.own;
    t.reputation[kPlayer] = k.theirs;
    // Only the partner's timer is set, so the wait shown comes from there and not from the
    // player's.
    t.kissTimer = k.kissTimer;
    Main::English = false;
    EXPECT_EQ(player().KissAskOutInterval(kPartner), k.ja);
    Main::English = true;
    EXPECT_EQ(player().KissAskOutInterval(kPartner), k.second);
  }
}

TEST_F(Romance, TheStatusTextIsEmptyForAnUnfitPartnerAndInZombieMode) {
  Character& t = partner();
  t.lover = kPlayer;
  // The line shows before anything is spoiled, so each empty result below comes from the one thing
  // its case changed.
  ASSERT_EQ(player().KissAskOutInterval(kPartner), " キス可能");
  struct Case {
    const char* name;
    void (*spoil)(Character& t, Main& m);
  };
  const Case cases[] = {
      {"zombie mode", [](Character&, Main& m) { m.isZombie = true; }},
      {"a teacher", [](Character& c, Main&) { c.type = 1; }},
      {"dead", [](Character& c, Main&) { c.isDead = true; }},
      {"frozen", [](Character& c, Main&) { c.freeze = true; }},
      {"gone home", [](Character& c, Main&) { c.isExit = true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.spoil(t, *main);
    EXPECT_EQ(player().KissAskOutInterval(kPartner), "");
    // Each change is undone so that the next case tests its own condition alone.
    main->isZombie = false;
    t.type = 0;
    t.isDead = t.freeze = t.isExit = false;
  }
  // Numbers below zero or past the cast give an empty text and must not be used as an index.
  EXPECT_EQ(player().KissAskOutInterval(-1), "");
  EXPECT_EQ(player().KissAskOutInterval(Main::castSize() + 5), "");
}

// ---- after the bath -------------------------------------------------------------------------------------------

TEST_F(Romance, TheLoverAfterTheBathGetsItsLookBackWhenThePlayerLeavesTheBath) {
  Character& l = ch(9);
  giveAnimator(l);
  // A recognisable hair number, expected back as the argument of the logged setupHair call.
  l.hairNo = 7;
  l.freeze = true;
  l.anim->setBool("Bath", true);
  player().isBath = true;
  player().start(player().loverAfterBath(9));
  // The routine waits on the player's isBath and not on a fixed time: after a full second nothing
  // has changed, and a single step after the flag clears is enough to restore everything.
  runFor(1.0f);
  EXPECT_TRUE(l.freeze);
  EXPECT_TRUE(l.anim->getBool("Bath"));
  EXPECT_EQ(calls.count(Call::setupHair, 9), 0);
  player().isBath = false;
  world.step();
  EXPECT_FALSE(l.freeze);
  EXPECT_FALSE(l.anim->getBool("Bath"));
  EXPECT_EQ(calls.last(Call::setupHair, 9).a, 7);
}

}  // namespace
