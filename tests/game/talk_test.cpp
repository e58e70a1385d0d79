// Talks between characters, the follow and come-here routines and the player's group commands on
// a hand-built cast whose own frames are off: the timers of a talk stand still unless a test
// moves them, walks end when a test says so (isGoal), and only the routines and their waits run.
// Last, the talks of the first morning on the loaded school.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "game/character/character.h"
#include "game/core/clock_time.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/npc/talk.h"
#include "tests/game/game_fixture.h"
#include "tests/game/loaded_school_fixture.h"

namespace {

using game::Character;
using game::Main;
using game::npc::TalkMove;
using st = Character::st;

// Length of one frame in seconds. runFor uses it to turn seconds into frames, and the timing tests
// use it to stop just before or after a deadline.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCast = Main::TeacherStartNo + 15;  // 0..62: staff from 48, crowd 57, 58, maids 59, 60, police 61, 62

// Cooldowns and opinion changes are drawn as whole numbers; a fraction would mean that something
// else had touched the value.
bool whole(float v) { return v == std::floor(v); }

// Fixture for the hand-built cast. Number 2 is the human player, 0 to 47 other than that are
// students. Tests place two characters with pair(), put them back with fresh() between rows, and
// advance time only through runFor().
class Talks : public game::testing::GameFixture {
 protected:
  static void SetUpTestSuite() { game::registerComponents(); }

  // The two group-command tests call this again in the middle of a test to get a new cast, so it
  // cannot count on running once, and references taken from ch() before such a call must not be
  // used after it.
  void SetUp() override {
    Main::speed4 = 1.0f;
    spawnRoutineCast(kCast);
    giveStaffRoles();
    // Set after giveStaffRoles, so these types hold whatever roles it gave out.
    ch(57).type = 40;
    ch(58).type = 41;
    ch(59).type = ch(60).type = Character::NaokoType;
    ch(61).type = ch(62).type = Character::SakuraType;
    for (int no = 0; no < kCast; ++no) {
      Character& c = ch(no);
      // Ends routines that are already running, so the ones found later were started by the test.
      c.stopAll();
      // One entry per character number. A start of a talk is refused when the row is too short for
      // the character's own number, so an empty row would make every talk fail.
      c.reputation.assign(Main::maxPlayer, 0.0f);
      c.lookableNearestNo = -1;
      c.lastCommunicateNo = -1;
      c.reportNo = -1;
      c.murderNo = -1;
      // Everybody far from everybody else, facing +z.
      c.object().setPosition(eng::Vec3(10.0f * static_cast<float>(no), 0.0f, 100.0f));
    }
  }
  // These are static and outlive the fixture; left changed, they would alter the waits and texts
  // of the next test.
  void TearDown() override {
    Main::speed4 = 1.0f;
    Main::English = false;
    Main::Auto = false;
  }

  // b stands `d` m in front of a's spot along +x.
  void pair(Character& a, Character& b, float d) {
    b.object().setPosition(a.object().position() + eng::Vec3(d, 0.0f, 0.0f));
  }
  // Rounds instead of cutting off: a quotient that comes out just under 30 for half a second would
  // otherwise lose a frame.
  void runFor(float seconds) { world.run(static_cast<int>(std::lround(seconds / kFrame))); }
  // Names the routine that carries the character's state. It can stay stateFollowMe while the
  // character is talking; use runs() to ask for a routine that runs beside it, such as stateTalk.
  static std::string routineOf(const Character& c) { return std::string(c.routine.name()); }
  static bool runs(const Character& c, std::string_view name) {
    for (std::string_view n : c.runningRoutineNames())
      if (n == name) return true;
    return false;
  }
  // Needed only where a starter has to look for a partner anew; the other tests write
  // lookableNearestNo themselves.
  void giveHead(Character& c) {
    eng::SceneObject& head = world.createObject("head", &c.object());
    head.setLocalPosition(eng::Vec3(0.0f, 1.5f, 0.0f));
    c.playerHead = &head;
  }
  // Puts a character back out of any talk, cooled down, with neutral opinions and mood.
  void fresh(Character& c, int state0 = st::freetime) {
    // Stops the routines first, so a roll still waiting from an earlier talk cannot strike in the
    // next one. Type, sex, position, isDead, freeze and sleep are left alone; a test that changes
    // them has to put them back itself.
    c.stopAll();
    c.isCommunicate = false;
    c.talkingNo = -1;
    c.lastCommunicateNo = -1;
    c.timer2 = 0.0f;
    c.talkTimer = 0.0f;
    c.stackPoint = 0;
    c.state = state0;
    c.emotion = 0.0f;
    c.preTalkText.clear();
    c.reputation.assign(Main::maxPlayer, 0.0f);
  }
  // A talk of a with b already under way, begun in `saved`.
  void inTalk(Character& a, Character& b, int saved) {
    // Sets up both sides directly, without the cooldowns, opening words and roll that startTalk
    // brings.
    for (auto [c, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
      c->state = saved;
      // pushTalk saves the current state, so the state to return to must be set before it and
      // talking only after it. The other way round, the end of the talk would put back talking.
      c->pushTalk();
      c->state = st::talking;
      c->isCommunicate = true;
      c->talkingNo = other->no;
    }
  }
};

// ---- the roll's table ----------------------------------------------------------------------

TEST(TalkRoll, TheThresholdFollowsTheStartersOpinionFirstMatchFirst) {
  struct Row {
    float opinion;
    int threshold;
  };
  // The bounds are uneven: 30 and 10 belong to the lower band, so only an opinion above them
  // lowers the threshold, while -10 and -30 still belong to the milder band. A lower threshold
  // means more compliments.
  for (const Row r : {Row{300.0f, 4000}, Row{30.01f, 4000}, Row{30.0f, 4500}, Row{10.01f, 4500}, Row{10.0f, 5000},
                      Row{0.0f, 5000}, Row{-10.0f, 5000}, Row{-10.01f, 6000}, Row{-30.0f, 6000},
                      Row{-30.01f, 7000}, Row{-100.0f, 7000}}) {
    EXPECT_EQ(game::npc::talkThreshold(r.opinion), r.threshold) << r.opinion;
  }
}

TEST(TalkRoll, AtANeutralOpinionTheTenThousandRollsSplitIntoComplimentInsultAndSilence) {
  std::map<TalkMove, int> moves;
  // Neutral opinion gives threshold 5000. Rolls above it compliment, 5001 to 9999, which is 4999
  // of them; 1001 to 5000 insult, 4000; 0 to 1000 stay silent, 1001.
  for (int r = 0; r < 10000; ++r) ++moves[game::npc::talkMove(r, 0.0f)];
  EXPECT_EQ(moves[TalkMove::Compliment], 4999);
  EXPECT_EQ(moves[TalkMove::Insult], 4000);
  EXPECT_EQ(moves[TalkMove::Silence], 1001);
  // The boundaries, and the sure compliment of staff toward the player and of the principal.
  EXPECT_EQ(game::npc::talkMove(5001, 0.0f), TalkMove::Compliment);
  EXPECT_EQ(game::npc::talkMove(5000, 0.0f), TalkMove::Insult);
  EXPECT_EQ(game::npc::talkMove(1001, 0.0f), TalkMove::Insult);
  EXPECT_EQ(game::npc::talkMove(1000, 0.0f), TalkMove::Silence);
  // 10000 lies outside the rolls 0 to 9999 and above the highest threshold, 7000, so it
  // compliments whatever the opinion.
  EXPECT_EQ(game::npc::talkMove(10000, -100.0f), TalkMove::Compliment);
}

// ---- acceptance --------------------------------------------------------------------------------

TEST_F(Talks, TalkableRefusesEveryListedConditionSilently) {
  Character& a = ch(5);
  Character& b = ch(6);
  struct Row {
    std::string_view name;
    void (*set)(Character& candidate, Character& starter);
    bool accepts;
  };
  // Each row makes one change to a candidate that would accept, so a refusal can only come from
  // that change. The distance limits 0.2 m and 1.0 m are themselves accepted; for height, 0.09 m
  // passes and 0.15 m does not.
  const Row rows[] = {
      {"free and 0.5 m away", [](Character&, Character&) {}, true},
      {"riding", [](Character& c, Character&) { c.isMobile = true; }, false},
      {"dead", [](Character& c, Character&) { c.isDead = true; }, false},
      {"in a talk", [](Character& c, Character&) { c.isCommunicate = true; }, false},
      {"frozen", [](Character& c, Character&) { c.freeze = true; }, false},
      {"asleep", [](Character& c, Character&) { c.sleep = true; }, false},
      {"a zombie", [](Character& c, Character&) { c.type = 50; }, false},
      {"0.15 m higher", [](Character& c, Character&) { c.object().setPosition(c.object().position() + eng::Vec3(0, 0.15f, 0)); }, false},
      {"0.09 m higher", [](Character& c, Character&) { c.object().setPosition(c.object().position() + eng::Vec3(0, 0.09f, 0)); }, true},
      {"no state yet", [](Character& c, Character&) { c.state = -1; }, false},
      {"the last partner", [](Character& c, Character& s) { c.lastCommunicateNo = s.no; }, false},
      {"cooling down", [](Character& c, Character&) { c.timer2 = 0.01f; }, false},
      {"sleeping pose", [](Character& c, Character&) { c._stateInfo.name = "Sleep"; }, false},
      {"0.19 m away", [](Character& c, Character& s) { c.object().setPosition(s.object().position() + eng::Vec3(0.19f, 0, 0)); }, false},
      {"0.2 m away", [](Character& c, Character& s) { c.object().setPosition(s.object().position() + eng::Vec3(0.2f, 0, 0)); }, true},
      {"1.0 m away", [](Character& c, Character& s) { c.object().setPosition(s.object().position() + eng::Vec3(1.0f, 0, 0)); }, true},
      {"1.01 m away", [](Character& c, Character& s) { c.object().setPosition(s.object().position() + eng::Vec3(1.01f, 0, 0)); }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh(b);
    // fresh() does not touch these, and a flag left over from an earlier row would make every
    // later row refuse.
    b.isMobile = b.isDead = b.freeze = b.sleep = false;
    b.type = 0;
    b._stateInfo.name = {};
    // Before the row's own change, because some rows move the candidate again.
    pair(a, b, 0.5f);
    r.set(b, a);
    EXPECT_EQ(b.Talkable(a.no), r.accepts);
    // Talkable decides without speaking; the spoken refusals belong to Talkable2.
    EXPECT_TRUE(b.preTalkText.empty());
  }
  // By state: the busy ones refuse, every other accepts.
  const std::vector<int> busy = {1, 2, 3, 4, 11, 14, 15, 16, 17, 18, 19, 30, 31};
  for (int s = 0; s <= 36; ++s) {
    // Only the state differs from an accepted candidate here, so the outcome depends on the number
    // alone.
    fresh(b, s);
    pair(a, b, 0.5f);
    const bool refused = std::find(busy.begin(), busy.end(), s) != busy.end();
    EXPECT_EQ(b.Talkable(a.no), !refused) << "state " << s;
  }
  EXPECT_FALSE(b.Talkable(kCast + 5)) << "no such starter";
}

TEST_F(Talks, Talkable2SpeaksTheFirstRefusalThatApplies) {
  Character& player = ch(2);
  Character& b = ch(6);
  struct Row {
    std::string_view name;
    bool english;
    int sex;
    void (*set)(Character& addressed, const Character& player);
    std::string_view said;  // empty: accepted, or refused without a word
    bool accepts;
  };
  // The rows fix the order of the checks. Dead, frozen and talking characters refuse silently even
  // with a cooldown running, so those checks come before any words. A recent talk is named before
  // the plain wait unless the opinion is high, as with 60. Seconds are cut, not rounded: 12.7
  // reads 12 and 0.5 reads 0.
  const Row rows[] = {
      {"talked lately, girl", false, 0, [](Character& c, const Character&) { c.lastCommunicateNo = 2; c.timer2 = 12.7f; },
       "さっき話したでしょ\n(12秒)", false},
      {"talked lately, boy", false, 1, [](Character& c, const Character&) { c.lastCommunicateNo = 2; c.timer2 = 12.7f; },
       "さっき話したじゃん\n(12秒)", false},
      {"talked lately, Chinese", true, 0, [](Character& c, const Character&) { c.lastCommunicateNo = 2; c.timer2 = 3.2f; },
       "不好意思\n我们已经交流过了\n(3秒)", false},
      {"talked lately but well liked: only the wait", false, 0,
       [](Character& c, const Character&) { c.lastCommunicateNo = 2; c.timer2 = 12.7f; c.reputation[2] = 60.0f; }, "ちょっと待って\n(12秒)", false},
      {"cooling down, girl", false, 0, [](Character& c, const Character&) { c.timer2 = 0.5f; }, "ちょっと待って\n(0秒)", false},
      {"cooling down, boy", false, 1, [](Character& c, const Character&) { c.timer2 = 5.0f; }, "ちょっと\n待っててよ\n(5秒)", false},
      {"cooling down, Chinese", true, 1, [](Character& c, const Character&) { c.timer2 = 5.0f; }, "等一会儿\n(5秒)", false},
      {"a step higher", false, 0, [](Character& c, const Character&) { c.object().setPosition(c.object().position() + eng::Vec3(0, 0.15f, 0)); },
       "ここでは邪魔になるよ", false},
      {"a step higher, Chinese", true, 0, [](Character& c, const Character&) { c.object().setPosition(c.object().position() + eng::Vec3(0, 0.15f, 0)); },
       "打扰到别人了", false},
      {"tired student, Japanese", false, 0, [](Character& c, const Character&) { c.power = 29.0f; }, "", true},
      {"tired student, Chinese", true, 0, [](Character& c, const Character&) { c.power = 29.0f; }, "对不起,我累了", false},
      {"tired teacher, Chinese", true, 0, [](Character& c, const Character&) { c.power = 29.0f; c.type = 1; }, "", true},
      {"sleeping pose", false, 0, [](Character& c, const Character&) { c._stateInfo.name = "Sleep"; }, "眠い", false},
      {"sleeping pose, Chinese", true, 0, [](Character& c, const Character&) { c._stateInfo.name = "Sleep"; }, "睡着了...", false},
      {"in class: no state is refused", false, 0, [](Character& c, const Character&) { c.state = st::gotoClassRoom; }, "", true},
      {"0.15 m away", false, 0, [](Character& c, const Character& p) { c.object().setPosition(p.object().position() + eng::Vec3(0.15f, 0, 0)); }, "", false},
      {"dead", false, 0, [](Character& c, const Character&) { c.isDead = true; c.timer2 = 5.0f; }, "", false},
      {"frozen", false, 0, [](Character& c, const Character&) { c.freeze = true; c.timer2 = 5.0f; }, "", false},
      {"in a talk", false, 0, [](Character& c, const Character&) { c.isCommunicate = true; c.timer2 = 5.0f; }, "", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh(b);
    b.type = 0;
    // Full strength, since the tired rows lower it to 29 and fresh() does not restore it.
    // Tiredness refuses only students, and only with the English flag set.
    b.power = 100.0f;
    b.isDead = b.freeze = false;
    b._stateInfo.name = {};
    b.sex = r.sex;
    Main::English = r.english;
    pair(player, b, 0.6f);
    r.set(b, player);
    EXPECT_EQ(b.Talkable2(2), r.accepts);
    // An empty text stands for two outcomes, acceptance and a silent refusal, so the return value
    // has to be checked as well.
    EXPECT_EQ(b.preTalkText, r.said);
  }
}

// ---- the two sides of a talk --------------------------------------------------------------------

TEST_F(Talks, BothStartsSaveTheStateLookAtThePartnerAndSetTheCooldowns) {
  Character& a = ch(5);
  Character& b = ch(6);
  pair(a, b, 0.5f);
  // Two different states, so a side that got back the partner's state instead of its own would be
  // noticed.
  a.state = st::gotoGate;
  b.state = st::home;
  a.emotion = b.emotion = 0.0f;
  ASSERT_TRUE(a.startTalk(6, "お話しよう"));
  // The answering side takes no step by itself when the other starts; whoever opens a talk has to
  // call both starts.
  ASSERT_TRUE(b.startTalk2(5, ""));
  struct Side {
    Character* c;
    int other, saved;
  };
  for (const Side s : {Side{&a, 6, st::gotoGate}, Side{&b, 5, st::home}}) {
    SCOPED_TRACE(s.c->no);
    EXPECT_EQ(s.c->state, st::talking);
    EXPECT_EQ(s.c->stackPoint, 1);
    EXPECT_EQ(s.c->stateStack[0].state, s.saved);
    EXPECT_TRUE(s.c->isCommunicate);
    EXPECT_EQ(s.c->talkingNo, s.other);
    EXPECT_EQ(s.c->lastCommunicateNo, s.other);
    EXPECT_EQ(s.c->lookTarget, s.other);
    EXPECT_EQ(s.c->lookWeight, 0.0f);
    EXPECT_EQ(s.c->lookCount, 0);
    EXPECT_GE(s.c->timer2, 40.0f);
    EXPECT_LE(s.c->timer2, 99.0f);
    // No frame has run since the start, so the drawn cooldown is still untouched.
    EXPECT_TRUE(whole(s.c->timer2));
    // Starting a talk adds 1 at the character's own number, which serves as a count of its talks;
    // the opinion of the partner moves only with the roll.
    EXPECT_EQ(s.c->reputation[static_cast<size_t>(s.c->no)], 1.0f) << "the own entry, not the partner's";
    EXPECT_EQ(s.c->reputation[static_cast<size_t>(s.other)], 0.0f);
    EXPECT_EQ(s.c->talkTimer, 20.0f);
  }
  EXPECT_GT(glm::dot(a.object().forward(), eng::Vec3(1, 0, 0)), 0.99f) << "turned to the partner";
  EXPECT_EQ(a.preTalkText, "お話しよう");
  EXPECT_EQ(b.preTalkText, "ひそひそ");
  EXPECT_TRUE(runs(a, "stateTalk"));
  EXPECT_FALSE(runs(b, "stateTalk")) << "the answering side has no roll";

  // The end puts back the saved states; neither takes the other again before its cooldown is over.
  a.stopTaklingEachOther();
  EXPECT_EQ(a.state, st::gotoGate);
  EXPECT_EQ(b.state, st::home);
  EXPECT_FALSE(a.isCommunicate || b.isCommunicate);
  EXPECT_FALSE(b.Talkable(5));
  EXPECT_FALSE(a.Talkable(6));
  // The cooldown and the memory of the last partner are separate barriers. With the first gone the
  // second still refuses, and only clearing both lets the pair talk again.
  a.timer2 = b.timer2 = 0.0f;
  EXPECT_FALSE(b.Talkable(5)) << "still the last partner";
  a.lastCommunicateNo = b.lastCommunicateNo = -1;  // as the frame does once the cooldown runs out
  EXPECT_TRUE(b.Talkable(5));
  EXPECT_TRUE(a.Talkable(6));
}

TEST_F(Talks, AnEmptyOpeningIsAWhisperOfEachSidesOwnWording) {
  struct Row {
    bool english, starting;
    std::string_view said;
  };
  // The two starts differ only with the English flag; in Japanese both whisper the same.
  for (const Row r : {Row{false, true, "ひそひそ"}, Row{false, false, "ひそひそ"}, Row{true, true, "悄悄地"},
                      Row{true, false, "buzz-buzz"}}) {
    Character& a = ch(5);
    fresh(a);
    Main::English = r.english;
    ASSERT_TRUE(r.starting ? a.startTalk(6, "") : a.startTalk2(6, ""));
    EXPECT_EQ(a.preTalkText, r.said) << r.english << r.starting;
  }
}

TEST_F(Talks, ThePlayersSideCoolsDownFasterAndStopsItsSticks) {
  Character& player = ch(2);
  // Pushed sticks would otherwise go on moving the player during the talk, so the start has to
  // zero them.
  player.ax = player.ay = 0.7f;
  ASSERT_TRUE(player.startTalk2(6, ""));
  EXPECT_EQ(player.ax, 0.0f);
  EXPECT_EQ(player.ay, 0.0f);
  // Drawn from 20 to 34, against 40 to 99 for the other characters.
  EXPECT_GE(player.timer2, 20.0f);
  EXPECT_LE(player.timer2, 34.0f);
  EXPECT_EQ(player.stackPoint, 0) << "the human player keeps no talk stack";
  EXPECT_EQ(player.state, st::talking);
}

TEST_F(Talks, InvalidNumbersStartNothing) {
  Character& a = ch(5);
  // A start sets this to at least 20, so finding -1 afterwards shows that the refusal came before
  // any field was changed.
  a.timer2 = -1.0f;
  // Valid partner numbers run from 0 to maxPlayer - 1, so these are the values just outside on
  // both sides and one further out.
  for (int bad : {-1, Main::maxPlayer, Main::maxPlayer + 3}) {
    for (bool starting : {true, false}) {
      EXPECT_FALSE(starting ? a.startTalk(bad, "x") : a.startTalk2(bad, "x")) << bad;
      EXPECT_EQ(a.state, st::freetime);
      EXPECT_FALSE(a.isCommunicate);
      EXPECT_EQ(a.timer2, -1.0f);
      EXPECT_EQ(a.stackPoint, 0);
      EXPECT_TRUE(a.preTalkText.empty());
    }
  }
  // A row too short for the own number: nothing either.
  a.reputation.assign(5, 0.0f);
  EXPECT_FALSE(a.startTalk(3, "x"));
  EXPECT_FALSE(a.isCommunicate);
}

TEST_F(Talks, OnlyCharactersUpToSixtyNineRaiseTheirOwnEntryWhenTheyAnswer) {
  while (Main::castSize() < Main::maxPlayer + 1) spawn();
  // The last number below the limit and the first one at it. Both talks start; only the own count
  // differs.
  for (int no : {Main::maxPlayer - 1, Main::maxPlayer}) {
    Character& c = ch(no);
    c.no = no;
    c.talkingNo = -1;
    c.state = st::freetime;
    // These characters were spawned after SetUp had prepared the cast, so what a talk relies on is
    // set by hand, including room for the saved state.
    c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
    c.setEnabled(false);
    // Long enough for both numbers, so it is the number limit and not a short row that keeps the
    // second entry at 0.
    c.reputation.assign(Main::maxPlayer + 1, 0.0f);
    ASSERT_TRUE(c.startTalk2(5, ""));
    EXPECT_EQ(c.reputation[static_cast<size_t>(no)], no < Main::maxPlayer ? 1.0f : 0.0f) << no;
  }
}

// ---- the search for a partner -------------------------------------------------------------------

TEST_F(Talks, TalkNearestOpensBothSidesWithTheCandidateInView) {
  Character& a = ch(5);
  Character& b = ch(6);
  pair(a, b, 0.6f);
  // With the frames off nobody updates this number, so the test plays the part of the search.
  a.lookableNearestNo = 6;
  a.talkNearest();
  EXPECT_EQ(a.talkingNo, 6);
  EXPECT_EQ(a.state, st::talking);
  EXPECT_EQ(a.preTalkText, "お話しよう");
  EXPECT_TRUE(runs(a, "stateTalk"));
  EXPECT_EQ(b.talkingNo, 5);
  EXPECT_EQ(b.state, st::talking);
  EXPECT_EQ(b.preTalkText, "ひそひそ");
  EXPECT_GT(glm::dot(b.object().forward(), eng::Vec3(-1, 0, 0)), 0.99f) << "the candidate turned to the starter";

  // Both sides must be cleared: the cooldown and the last partner left by the first talk would
  // make the second one fail.
  fresh(a);
  fresh(b);
  Main::English = true;
  a.lookableNearestNo = 6;
  a.talkNearest();
  EXPECT_EQ(a.preTalkText, "咱们聊聊吧?");
  EXPECT_EQ(b.preTalkText, "buzz-buzz");
}

TEST_F(Talks, TalkNearestStartsNothingWhenTheStarterMayNot) {
  Character& a = ch(5);
  Character& b = ch(6);
  struct Row {
    std::string_view name;
    void (*set)(Character& starter, Character& candidate, Main& m);
  };
  // Every row starts from the pair that talks in the test above and spoils one thing. Neither side
  // may change, so the starter's conditions and the candidate's consent have to be settled before
  // anything is written.
  const Row rows[] = {
      {"already talking", [](Character& s, Character&, Main&) { s.isCommunicate = true; }},
      {"cooling down", [](Character& s, Character&, Main&) { s.timer2 = 0.1f; }},
      {"zombie mode", [](Character&, Character&, Main& m) { m.isZombie = true; }},
      {"a police officer", [](Character& s, Character&, Main&) { s.type = Character::SakuraType; }},
      {"a maid", [](Character& s, Character&, Main&) { s.type = Character::NaokoType; }},
      {"nobody in view", [](Character& s, Character&, Main&) { s.lookableNearestNo = -1; }},
      {"the candidate refuses", [](Character&, Character& c, Main&) { c.timer2 = 3.0f; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh(a);
    fresh(b);
    a.type = 0;
    main->isZombie = false;
    pair(a, b, 0.6f);
    a.lookableNearestNo = 6;
    r.set(a, b, *main);
    // Read after the row's change, so the comparison covers what talkNearest does and nothing
    // else.
    const int before = a.state;
    a.talkNearest();
    EXPECT_EQ(a.state, before);
    EXPECT_EQ(b.state, st::freetime);
    EXPECT_FALSE(b.isCommunicate);
    EXPECT_TRUE(a.preTalkText.empty());
  }
}

TEST_F(Talks, AnEmptiedCandidateSlotIsLookedUpAgain) {
  Character& a = ch(5);
  Character& b = ch(6);
  // The look-up replaces the stored number with whoever is in view, and it is the one part of
  // these tests that works with heads.
  giveHead(a);
  giveHead(b);
  pair(a, b, 0.0f);
  // The cast faces +z, so this spot is in view and 0.6 m is a distance the candidate accepts.
  b.object().setPosition(a.object().position() + eng::Vec3(0.0f, 0.0f, 0.6f));  // in front of a
  a.lookableNearestNo = 7;
  // The starter still holds number 7 although the slot is now empty, so the number must be checked
  // before the character behind it is used.
  Main::clearCharacterSlot(7);
  a.talkNearest();
  EXPECT_EQ(a.lookableNearestNo, 6);
  EXPECT_EQ(a.talkingNo, 6);
  EXPECT_EQ(b.talkingNo, 5);

  // Nobody in view after the look-up: nothing.
  fresh(a);
  fresh(b);
  b.object().setPosition(a.object().position() + eng::Vec3(0.0f, 0.0f, -5.0f));  // behind a
  a.lookableNearestNo = 8;
  Main::clearCharacterSlot(8);
  a.talkNearest();
  // The failed look-up also replaces the outdated number, so the next call does not meet the
  // emptied slot again.
  EXPECT_EQ(a.lookableNearestNo, -1);
  EXPECT_FALSE(a.isCommunicate);
}

TEST_F(Talks, ThePlayerIsACandidateOnlyWithAutoTalkAndThenHasNoRoll) {
  Character& a = ch(5);
  Character& player = ch(2);
  pair(a, player, 0.6f);
  a.lookableNearestNo = 2;
  // Without automatic talk the human player is left in peace, even though distance and cooldowns
  // would allow a talk.
  main->env1.autoTalk = false;
  a.talkNearest();
  EXPECT_FALSE(a.isCommunicate);
  EXPECT_FALSE(player.isCommunicate);

  main->env1.autoTalk = true;
  Main::English = true;
  a.talkNearest();
  EXPECT_EQ(a.talkingNo, 2);
  // The opening differs from the one used between other characters, which is 咱们聊聊吧? under the same
  // flag.
  EXPECT_EQ(a.preTalkText, "Can we talk?");
  EXPECT_FALSE(runs(a, "stateTalk")) << "the player's talk window takes over";
  EXPECT_EQ(player.talkingNo, 5);
  EXPECT_EQ(player.preTalkText, "buzz-buzz");
  EXPECT_LE(player.timer2, 34.0f);

  // The shop clerk does not start talks with the player.
  Character& clerk = ch(54);
  // The player still carries the cooldown and partner of the talk before. Cleared, and with
  // autoTalk still on, the player would be a fit partner, so the refusal is the clerk's own.
  fresh(player);
  pair(clerk, player, 0.6f);
  clerk.lookableNearestNo = 2;
  clerk.talkNearest();
  EXPECT_FALSE(clerk.isCommunicate);
  EXPECT_FALSE(player.isCommunicate);

  // Walking by itself the player is an ordinary partner, with the roll.
  Main::Auto = true;
  // Switched off again to show that Auto alone makes the player a partner; the setting matters
  // only while a human steers.
  main->env1.autoTalk = false;
  fresh(player);
  Character& c = ch(7);
  pair(c, player, 0.6f);
  c.lookableNearestNo = 2;
  c.talkNearest();
  EXPECT_EQ(c.talkingNo, 2);
  EXPECT_TRUE(runs(c, "stateTalk"));
  EXPECT_EQ(player.talkingNo, 7);
}

TEST_F(Talks, TheStarterStepsInFrontOfItsPartnerUnlessSeated) {
  // A flat square of 20 m by 20 m made of two triangles. The agent needs a built mesh around the
  // origin, where the rows below place both characters.
  eng::NavGeometry floor;
  floor.addTriangle({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10});
  floor.addTriangle({-10, 0, -10}, {10, 0, 10}, {10, 0, -10});
  ASSERT_TRUE(world.service<eng::Navigation>().build(floor).ok());
  Character& a = ch(5);
  Character& b = ch(6);
  auto& agent = a.object().addComponent<eng::NavMeshAgent>();
  struct Row {
    std::string_view name;
    bool withAgent, seated;
    float lo, hi;  // where along +x the starter ends
  };
  // The partner turns to the starter first, so "in front of it" is on the line between them: the
  // starter 0.3 m away goes to 0.7 m; with an agent its own push then takes it out of the
  // partner's personal space along the same line.
  for (const Row r : {Row{"placed", false, false, 0.65f, 0.75f}, Row{"placed and pushed", true, false, 0.65f, 1.15f},
                      Row{"seated", true, true, 0.3f, 0.3f}}) {
    SCOPED_TRACE(r.name);
    fresh(a);
    fresh(b);
    // Off before each row, so its state afterwards shows what the talk did with it: on for a
    // seated starter, still off for one that was moved.
    agent.setEnabled(false);
    a.agent = r.withAgent ? &agent : nullptr;
    a._stateInfo.name = r.seated ? std::string_view("SitDown") : std::string_view();
    b.object().setPosition(eng::Vec3(0.0f));
    // 0.3 m is close enough to be accepted, yet nearer than the 0.7 m a standing starter is moved
    // to, so the step can be seen in x. The seated one has to stay exactly here.
    a.object().setPosition(eng::Vec3(0.3f, 0.0f, 0.0f));
    a.lookableNearestNo = 6;
    a.talkNearest();
    ASSERT_EQ(a.talkingNo, 6);
    const eng::Vec3 at = a.object().position();
    EXPECT_GE(at.x, r.lo - 1e-3f);
    EXPECT_LE(at.x, r.hi + 1e-3f);
    EXPECT_NEAR(at.z, 0.0f, 0.05f);
    if (r.withAgent) {
      EXPECT_EQ(agent.enabled(), r.seated) << "a seated starter leaves its agent on";
    }
  }
}

// ---- the roll ----------------------------------------------------------------------------------

TEST_F(Talks, TheRollWaitsTenSecondsOrOneTowardThePlayerByTheGameSpeed) {
  struct Row {
    float speed;
    int partner;
    float wait;
  };
  // The wait is 10 s, or 1 s toward the player, divided by speed4: at speed 2 the 10 s become 5,
  // and at speed 7 the player's second becomes 1/7.
  for (const Row r : {Row{1.0f, 6, 10.0f}, Row{2.0f, 6, 5.0f}, Row{1.0f, 2, 1.0f}, Row{7.0f, 2, 1.0f / 7.0f}}) {
    SCOPED_TRACE(std::to_string(r.speed) + " toward " + std::to_string(r.partner));
    Character& a = ch(5);
    fresh(a);
    a.type = 3;  // the principal: the roll always compliments
    Main::speed4 = r.speed;
    ASSERT_TRUE(a.startTalk(r.partner, ""));
    // Stops two frames early, and the next three frames pass the deadline by about one. For 10 s
    // that is 598 frames without a result and 601 with one.
    runFor(r.wait - 2.0f * kFrame);
    EXPECT_EQ(a.emotion, 0.0f);
    runFor(3.0f * kFrame);
    // A compliment lowers emotion to -3, which marks that the roll has happened.
    EXPECT_EQ(a.emotion, -3.0f);
  }
}

TEST_F(Talks, TheRollComplimentsInsultsOrKeepsSilentAndThePartnerAnswers) {
  Main::speed4 = 7.0f;  // the roll 10 / 7 s after the start
  Character& a = ch(5);
  struct Tally {
    int compliments = 0, insults = 0, silences = 0;
  };
  // Plays the same talk once per seed and sorts the outcomes by the starter's emotion afterwards:
  // -3 for a compliment, 20 for an insult, 0 for silence. For each outcome it also checks the
  // opinions, the talk timer and the words.
  const auto talks = [&](float opinion, int type, int partner, int seeds) -> Tally {
    Tally t;
    for (int seed = 1; seed <= seeds; ++seed) {
      SCOPED_TRACE(seed);
      // Seeded before the talk starts, so cooldown and roll follow from the seed and the counts
      // come out the same in every run.
      world.random().setSeed(static_cast<uint32_t>(seed));
      Character& p = ch(partner);
      fresh(a);
      fresh(p);
      a.type = type;
      // After fresh(), which resets the opinions to 0 and would wipe this one.
      a.reputation[static_cast<size_t>(partner)] = opinion;
      pair(a, p, 0.5f);
      EXPECT_TRUE(a.startTalk(partner, ""));
      EXPECT_TRUE(p.startTalk2(5, ""));
      // Half the time the partner's own side has already ended: it answers all the same.
      if (seed % 2 == 0) p.stopTalking();
      // Longer than the 10 / 7 s, about 1.43 s, of the longest wait at this speed, so the roll has
      // been made.
      runFor(1.6f);
      const float given = p.reputation[5];
      // The starting opinion is taken off, because the roll adds to what was there: -40 going to
      // -33 counts as 7.
      const float taken = a.reputation[static_cast<size_t>(partner)] - opinion;
      if (a.emotion == -3.0f) {
        ++t.compliments;
        EXPECT_GE(given, 5.0f);
        EXPECT_LE(given, 14.0f);
        EXPECT_TRUE(whole(given));
        EXPECT_EQ(taken, given) << "both opinions move";
        EXPECT_EQ(a.talkTimer, 20.0f);
        EXPECT_NE(a.preTalkText, "ひそひそ") << "a compliment is said";
      } else if (a.emotion == 20.0f) {
        ++t.insults;
        EXPECT_LE(given, -5.0f);
        EXPECT_GE(given, -14.0f);
        EXPECT_EQ(taken, given);
        EXPECT_EQ(a.talkTimer, 20.0f);
        EXPECT_NE(a.preTalkText, "ひそひそ");
      } else {
        ++t.silences;
        EXPECT_EQ(a.emotion, 0.0f);
        EXPECT_EQ(given, 0.0f);
        // Silence cuts the talk short, leaving 2 s on the timer, where words give it the full 20.
        EXPECT_EQ(a.talkTimer, 2.0f);
        EXPECT_EQ(a.preTalkText, "ひそひそ") << "nothing is said";
      }
    }
    return t;
  };
  constexpr int kSeeds = 300;
  const Tally neutral = talks(0.0f, 0, 6, kSeeds);
  // With 300 seeds a share near one half strays by about 0.03, so 0.08 leaves room without hiding
  // a wrong threshold.
  EXPECT_NEAR(neutral.compliments / double{kSeeds}, 0.50, 0.08);
  EXPECT_NEAR(neutral.insults / double{kSeeds}, 0.40, 0.08);
  EXPECT_NEAR(neutral.silences / double{kSeeds}, 0.10, 0.05);
  // Opinion 40 gives threshold 4000, so rolls 4001 to 9999 compliment, about 60 percent. At -40
  // the threshold is 7000 and about 30 percent remain.
  const Tally fond = talks(40.0f, 0, 6, kSeeds);
  EXPECT_NEAR(fond.compliments / double{kSeeds}, 0.60, 0.08);
  const Tally hostile = talks(-40.0f, 0, 6, kSeeds);
  EXPECT_NEAR(hostile.compliments / double{kSeeds}, 0.30, 0.08);

  // The principal, and staff toward the player walking by itself, always compliment.
  EXPECT_EQ(talks(-100.0f, 3, 6, 30).compliments, 30);
  Main::Auto = true;
  EXPECT_EQ(talks(-100.0f, 1, 2, 30).compliments, 30);
  EXPECT_EQ(talks(-100.0f, Character::SakuraType, 2, 30).compliments, 30);
}

TEST_F(Talks, TheRollEndsWithoutAWordWhenTheStartersTalkHasGone) {
  Character& a = ch(5);
  ASSERT_TRUE(a.startTalk(6, ""));
  a.stopTalking();
  // Just past the ten-second wait, so a roll that had outlived the talk would have changed emotion
  // and opinions by now.
  runFor(10.1f);
  EXPECT_EQ(a.emotion, 0.0f);
  EXPECT_EQ(ch(6).reputation[5], 0.0f);
  EXPECT_FALSE(runs(a, "stateTalk"));
}

// ---- following and coming here ------------------------------------------------------------------

TEST_F(Talks, AFollowerStaysNearItsLeaderFarLongerThanItsCountdownAndCallsOutWhenLeft) {
  Character& player = ch(2);
  Character& f = ch(5);
  // The cast stands 10 m apart and the command reaches 6 m, so only the character moved here can
  // hear it.
  pair(player, f, 1.0f);
  player.sendFollowMe();
  ASSERT_EQ(f.state, st::FollowMe);
  EXPECT_EQ(f.goalNo, 2);
  EXPECT_EQ(routineOf(f), "stateFollowMe");
  EXPECT_EQ(f.preTalkText, "OK");
  EXPECT_EQ(player.preTalkText, "ついてきて");

  player.isCrouch = true;
  runFor(0.5f);
  EXPECT_TRUE(f.isCrouch) << "copies the leader while it walks";
  // Stands in for the end of the walk, which cannot come by itself with the character's frames
  // off. From here the routine counts its stay.
  f.isGoal = true;
  runFor(0.5f);
  player.isCrouch = false;
  runFor(0.5f);
  EXPECT_FALSE(f.isCrouch) << "and while it stays";
  // 70 s hold about 233 checks, and each takes only 1/60 s from the countdown, so less than 4 s of
  // it are used up.
  runFor(70.0f);
  EXPECT_EQ(f.state, st::FollowMe) << "the countdown loses one frame time per 0.3 s check";

  // The leader walks off: the follower plans its walk again and calls out beyond 8 m.
  player.object().setPosition(f.object().position() + eng::Vec3(9.0f, 0.0f, 0.0f));
  runFor(0.5f);
  EXPECT_EQ(f.preTalkText, "待ってよ");
  // The arrival has to be withdrawn for the new walk; otherwise the follower would count as
  // already there.
  EXPECT_FALSE(f.isGoal);
  EXPECT_EQ(f.state, st::FollowMe);

  // Back beside it, the stay lasts at least 30 s worth of frame times: 1800 checks.
  player.object().setPosition(f.object().position() + eng::Vec3(1.0f, 0.0f, 0.0f));
  f.isGoal = true;
  float stayed = 0.0f;
  // At 0.3 s per check, 1800 checks take about 540 s. The limit of 1300 s only keeps the loop from
  // running on if the follower is never released.
  while (f.state == st::FollowMe && stayed < 1300.0f) {
    runFor(10.0f);
    stayed += 10.0f;
  }
  EXPECT_EQ(f.state, st::freetime);
  EXPECT_EQ(routineOf(f), "stateFreeTime");
  EXPECT_GT(stayed, 400.0f);
}

TEST_F(Talks, AFollowerWaitsOutATalkAndGoesOnFollowing) {
  Character& player = ch(2);
  Character& f = ch(5);
  Character& other = ch(6);
  pair(player, f, 1.0f);
  player.sendFollowMe();
  ASSERT_EQ(f.state, st::FollowMe);
  pair(f, other, 0.5f);
  // The talk starts on both sides by hand; the follower's start saves FollowMe on its stack.
  ASSERT_TRUE(other.startTalk(5, ""));
  ASSERT_TRUE(f.startTalk2(6, ""));
  runFor(5.0f);
  EXPECT_EQ(f.state, st::talking);
  // The routine is not ended by the talk. It waits while the state is talking and goes on once the
  // saved state is back.
  EXPECT_EQ(routineOf(f), "stateFollowMe");
  f.stopTaklingEachOther();
  EXPECT_EQ(f.state, st::FollowMe) << "the saved state";
  runFor(1.0f);
  EXPECT_EQ(routineOf(f), "stateFollowMe");
  EXPECT_EQ(f.state, st::FollowMe);
}

TEST_F(Talks, ACalledCharacterWaitsForItsArrivalThenStaysTurnedToTheCaller) {
  Main::English = true;
  Character& player = ch(2);
  Character& c = ch(5);
  pair(player, c, 3.0f);
  // Kept because the player moves later, and the new place is measured from here.
  const eng::Vec3 calledFrom = player.object().position();
  player.sendCall();
  EXPECT_EQ(player.preTalkText, "呼叫");
  ASSERT_EQ(c.state, st::Call);
  EXPECT_EQ(routineOf(c), "stateCall");
  // A called character keeps the caller in reportNo and leaves goalNo at -1, while a follower
  // keeps its leader in goalNo.
  EXPECT_EQ(c.reportNo, 2);
  EXPECT_EQ(c.goalNo, -1);
  EXPECT_FALSE(c.goal);
  runFor(120.0f);
  EXPECT_EQ(c.state, st::Call) << "no limit before the arrival";
  c.isGoal2 = true;  // the walk ended short of the goal: as good as there
  // The caller steps aside after the arrival, so facing it proves that the character keeps turning
  // and did not just stop in the right direction.
  player.object().setPosition(calledFrom + eng::Vec3(0.0f, 0.0f, 5.0f));
  runFor(9.7f);
  EXPECT_EQ(c.state, st::Call);
  const eng::Vec3 toCaller = glm::normalize(player.object().position() - c.object().position());
  EXPECT_GT(glm::dot(c.object().forward(), toCaller), 0.99f);
  // Brings the stay to 30.3 s in all. It may end at any point after the 9.7 s already checked.
  runFor(20.6f);
  EXPECT_EQ(c.state, st::freetime);
  EXPECT_EQ(routineOf(c), "stateFreeTime");
}

// ---- the group commands -------------------------------------------------------------------------

TEST_F(Talks, FollowMeAndComeHereTakeEveryoneWithinSixMetresButTheBusyAndTheGone) {
  struct Row {
    std::string_view who;
    int no;
    float distance;
    void (*set)(Character&);
    bool taken;
  };
  // Taken or not depends on distance, 6.0 m still counting, and on what the character is doing.
  // Work and patrol can be interrupted; flight, capture, an accident and fighting cannot, and
  // nobody is taken away from another leader or caller.
  const Row rows[] = {
      {"student", 5, 3.0f, [](Character&) {}, true},
      {"student at 6 m", 6, 6.0f, [](Character&) {}, true},
      {"student at 6.5 m", 7, 6.5f, [](Character&) {}, false},
      {"teacher", 48, 2.0f, [](Character&) {}, true},
      {"maid at work", 59, 2.0f, [](Character& c) { c.state = st::cafeMaid; }, true},
      {"police on patrol", 61, 2.0f, [](Character&) {}, true},
      {"crowd", 57, 2.0f, [](Character&) {}, true},
      {"police chasing", 62, 2.0f, [](Character& c) { c.state = st::gotoCapture; }, false},
      {"fleeing", 8, 2.0f, [](Character& c) { c.state = st::escape; }, false},
      {"dodging", 9, 2.0f, [](Character& c) { c.state = st::escape2; }, false},
      {"attending a body", 10, 2.0f, [](Character& c) { c.state = st::gotoAccident; }, false},
      {"armed", 11, 2.0f, [](Character& c) { c.state = st::attack; }, false},
      {"dead", 12, 2.0f, [](Character& c) { c.isDead = true; }, false},
      {"gone home", 13, 2.0f, [](Character& c) { c.isExit = true; }, false},
      {"zombie", 14, 2.0f, [](Character& c) { c.type = 50; c.state = st::zombie; }, false},
      {"following another", 15, 2.0f, [](Character& c) { c.state = st::FollowMe; c.goalNo = 30; }, false},
      {"called by another", 16, 2.0f, [](Character& c) { c.state = st::Call; c.reportNo = 30; }, false},
  };
  for (bool follow : {true, false}) {
    SCOPED_TRACE(follow ? "follow me" : "come here");
    SetUp();
    // Fetched inside the loop, since SetUp has just built a new cast.
    Character& player = ch(2);
    for (const Row& r : rows) {
      Character& c = ch(r.no);
      pair(player, c, r.distance);
      r.set(c);
    }
    // Taken after the rows have set their states and before the command, so a character that is
    // passed over can be shown to keep exactly what it was doing.
    const std::map<int, int> before = [&] {
      std::map<int, int> s;
      for (const Row& r : rows) s[r.no] = ch(r.no).state;
      return s;
    }();
    if (follow) player.sendFollowMe();
    else player.sendCall();
    for (const Row& r : rows) {
      SCOPED_TRACE(r.who);
      const Character& c = ch(r.no);
      if (!r.taken) {
        EXPECT_EQ(c.state, before.at(r.no));
        // Together with the next check this shows that no half of the order was written, neither
        // leader nor caller.
        EXPECT_NE(c.goalNo, 2);
        EXPECT_NE(c.reportNo, 2);
      } else if (follow) {
        EXPECT_EQ(c.state, st::FollowMe);
        EXPECT_EQ(c.goalNo, 2);
        EXPECT_EQ(routineOf(c), "stateFollowMe");
      } else {
        EXPECT_EQ(c.state, st::Call);
        EXPECT_EQ(c.reportNo, 2);
        EXPECT_EQ(c.goalNo, -1);
        EXPECT_EQ(routineOf(c), "stateCall");
      }
    }
  }
}

TEST_F(Talks, AGroupCommandEndsATalkBeforeSettingTheState) {
  for (bool follow : {true, false}) {
    SCOPED_TRACE(follow);
    SetUp();
    Character& player = ch(2);
    Character& c = ch(5);
    Character& partner = ch(30);
    pair(player, c, 2.0f);
    // Both sides save toGameClub. If the command set its state first and ended the talk after, the
    // saved state would come back over it. The partner stands far outside the 6 m, so it is only
    // released from the talk.
    inTalk(c, partner, st::toGameClub);
    if (follow) player.sendFollowMe();
    else player.sendCall();
    EXPECT_EQ(c.state, follow ? st::FollowMe : st::Call) << "not the state the talk saved";
    EXPECT_FALSE(c.isCommunicate);
    EXPECT_FALSE(partner.isCommunicate) << "both sides end";
    EXPECT_EQ(partner.state, st::toGameClub);
  }
}

TEST_F(Talks, TheHumanPlayerNeverAnswersAGroupCommand) {
  Character& leader = ch(5);
  Character& player = ch(2);
  pair(leader, player, 1.0f);
  player.state = st::freetime;
  // Here another character gives the order and the player stands 1 m away, so distance is not what
  // spares the player.
  leader.sendFollowMe();
  leader.sendCall();
  EXPECT_EQ(player.state, st::freetime);
  Main::Auto = true;
  leader.sendFollowMe();
  EXPECT_EQ(player.state, st::FollowMe) << "walking by itself it follows like anyone";
}

TEST_F(Talks, ByeByeFreesEveryFollowerAndCalledCharacterAtAnyDistance) {
  Character& player = ch(2);
  Character& near = ch(5);
  Character& far = ch(6);
  Character& chatting = ch(7);
  Character& partner = ch(30);
  Character& idle = ch(8);
  pair(player, near, 2.0f);
  player.sendFollowMe();
  ASSERT_EQ(near.state, st::FollowMe);
  // Set by hand, because a real call would not reach a character 50 m away.
  far.state = st::Call;
  far.reportNo = 2;
  pair(player, far, 50.0f);
  // Its current state is talking and FollowMe lies only on the stack, so the farewell has to end
  // the talk and clear what comes back from it.
  inTalk(chatting, partner, st::FollowMe);
  idle.state = st::home;
  Main::English = true;
  player.sendByeBye();
  EXPECT_EQ(player.preTalkText, "再见");
  for (const Character* c : {&near, &far, &chatting}) {
    SCOPED_TRACE(c->no);
    EXPECT_EQ(c->state, st::freetime);
    EXPECT_EQ(routineOf(*c), "stateFreeTime");
    EXPECT_FALSE(c->isCommunicate);
  }
  // Someone who neither follows nor was called keeps its state.
  EXPECT_EQ(idle.state, st::home);
  EXPECT_FALSE(partner.isCommunicate);
}

}  // namespace

// ---- on the loaded school -----------------------------------------------------------------------

namespace {

// Unlike the tests above, this one runs the real school with its frames on, so walking, looking
// around and talking work together without help.
class TalksOnTheSchool : public game::testing::LoadedSchoolWithMesh {
 protected:
  void TearDown() override { Main::speed4 = 1.0f; }
};

// The first morning at the fastest speed: students who pass each other on the way in stop, open
// both sides of a talk with each other, and the rolls move their opinions of each other.
TEST_F(TalksOnTheSchool, StudentsMeetOnTheWayInAndTalk) {
  Main::speed4 = 7.0f;
  std::set<std::pair<int, int>> pairs;
  // Accepts a null pointer, so empty slots and a talkingNo without a character are passed over.
  // The player is left out, although it may have type 0 as well.
  const auto student = [](const Character* c) { return c && c->type == 0 && c->no != Main::playerNo; };
  // Ends at 07:58 on the game clock or after 3000 frames, whichever comes first, so a clock that
  // stands still cannot hang the test.
  for (int frame = 0; frame < 3000 && game.main->datetime < game::clockTime(7, 58); ++frame) {
    game.world->step();
    for (int no = 0; no < Main::TeacherStartNo; ++no) {
      const Character* c = Main::character(no);
      if (!student(c) || !c->isCommunicate || c->state != st::talking) continue;
      const Character* p = Main::character(c->talkingNo);
      // Counted only when both name each other. The smaller number goes first, so a talk of 12 and
      // 7 seen from either side and over many frames enters the set once, as 7 and 12.
      if (student(p) && p->isCommunicate && p->talkingNo == no) pairs.insert({std::min(no, p->no), std::max(no, p->no)});
    }
  }
  EXPECT_GE(pairs.size(), 3u);
  int moved = 0;
  for (const auto& [a, b] : pairs) {
    const Character& x = *Main::character(a);
    const Character& y = *Main::character(b);
    // One moved opinion is enough. A silent roll leaves both at 0, and a talk can be caught before
    // its roll, so not every pair has to show a change.
    if (x.reputation[static_cast<size_t>(b)] != 0.0f || y.reputation[static_cast<size_t>(a)] != 0.0f) ++moved;
    EXPECT_GE(x.reputation[static_cast<size_t>(a)], 1.0f) << a << " counts its talks";
    EXPECT_GE(y.reputation[static_cast<size_t>(b)], 1.0f) << b << " counts its talks";
  }
  EXPECT_GE(moved, 1);
}

}  // namespace
