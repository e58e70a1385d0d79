// Witnesses on hand-built characters whose own frames are off (only the routines act, and a test
// says when a walk has arrived): the flight with its stare and cry, the news passed from the
// runner to whoever it meets, the report to staff and police, and the dodge of a vehicle and of a
// zombie. In the school: a stabbing in a lesson, and a zombie in sight of a student.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"
#include "live_world_fixture.h"
#include "loaded_school_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;
using st = Character::st;

// Follows news of a murder or a body from the witness who flees, through the person met on the
// way, to the teacher or officer who acts on it, and also covers dodging vehicles and zombies. In
// the hand-built tests a state is set, newGoal starts its routine, and frames are stepped while
// the test plays the part of movement by setting isGoal. The numbers murderNo, deadNo, goalNo,
// targetNo and reportNo carry the news between characters, with -1 for nobody. The school tests
// run the same routines with real walking and sight, waiting for each stage before they go on.
constexpr int P = Main::playerNo;

// The characters get new numbers in the order they are made, so a test adds its own after the
// three built here. Shared counters in combatCounts() run on, and tests compare them with a value
// read beforehand.
struct MurderNews : LiveWorldFixture {
  Character* player = nullptr;
  eng::Text* message = nullptr;

  MurderNews() : LiveWorldFixture(11) {
    Main::English = true;
    // Numbers 0 and 1 stand beyond anybody's reach; the player, the murderer, is number 2.
    person(0, Vec3(3000.0f, 0.0f, 3000.0f));
    person(0, Vec3(3010.0f, 0.0f, 3000.0f));
    // Must be the third person made: the tests name the murderer as P and expect that number to
    // lead to this character.
    player = &person(0, Vec3(0.0f, 0.0f, 8.0f));
    player->fname = 1;
    message = &world.createObject("gameMessage").addComponent<eng::Text>();
    player->gameMessage = message;
    frame();
  }

  // A living, idle character at `at` facing +z, its own frame off.
  Character& person(int type, Vec3 at, int fname = 0) {
    Character& c = castMemberAt(at);
    bindBareBody(c);
    c.type = type;
    c.fname = fname;
    c.lname = fname;
    c.state = st::freetime;
    // Zero is a real character number, so unset links have to be -1 and not 0.
    c.murderNo = c.deadNo = c.targetNo = c.goalNo = c.reportNo = -1;
    c.talkingNo = c.lookableNearestNo = c.targetedTeacher = -1;
    c.hp = c.hpMax = 300.0f;
    // One entry for each possible player, so that an index by player number stays in range.
    c.reputation.assign(Main::maxPlayer, 0.0f);
    return c;
  }
  void frame(double dt = 1.0 / 60.0) {
    // The frame time is given before the step that uses it, so timing does not depend on the
    // machine.
    world.setNextFrameTime(dt);
    world.step();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void seconds(double s) {
    // Part of a frame counts as a whole one: 1.975 s is 118.5 frames and runs 119. The small
    // margin keeps rounding in the summed 1/60 from adding a frame when the time is a whole number
    // of them, such as 30 for 0.5 s.
    for (double t = 0.0; t < s - 1e-9; t += 1.0 / 60.0) frame();
  }
  // Starts state 1 or 2 through the dispatcher.
  static void enter(Character& c, int state) {
    // newGoal chooses the routine by the state, so the state has to be in place first.
    c.state = state;
    c.newGoal();
  }
  // Past the surprise, the stare (at most 79 frames) and the cry: the runner walks.
  void pastTheCry() { frames(10 + 80); }
  bool faces(const Character& c, const Character& other) const {
    Vec3 d = other.object().position() - c.object().position();
    // Height is ignored, and 0.99 allows about 8 degrees either way. The two must not stand on the
    // same spot, because a zero vector has no direction.
    d.y = 0.0f;
    return glm::dot(glm::normalize(d), c.object().forward()) > 0.99f;
  }
  // A point 1 m from `c` toward `toward`: the nearest place in its sight once it faces there.
  static Vec3 stepToward(const Character& c, const Character& toward) {
    Vec3 d = toward.object().position() - c.object().position();
    // Flattened before it is normalised, so the point is a full metre away on the ground and at
    // the height of `c`.
    d.y = 0.0f;
    return c.object().position() + glm::normalize(d);
  }
};

TEST_F(MurderNews, AFlightStandsSurprisedStaresCriesRunsAndEndsOnArrival) {
  Character& w = person(0, Vec3(-6.0f, 0.0f, 0.0f));
  w.murderNo = P;
  // Read before the start, because the counter is shared and may already be above zero.
  const uint64_t flights = combatCounts().flights;
  enter(w, st::escape);
  EXPECT_EQ(w.routine.name(), "stateEscape");
  EXPECT_EQ(combatCounts().flights, flights + 1);
  EXPECT_TRUE(w.isGoal) << "it stands while surprised";
  // One frame short of the shortest surprise and stare. With the 60 below that makes 89: 10 of
  // surprise and the longest stare of 79.
  frames(29);
  EXPECT_TRUE(faces(w, *player));
  EXPECT_NE(w.preTalkText, "Oh, my gosh") << "the surprise and the stare last 30 frames at least";
  frames(60);
  EXPECT_EQ(w.preTalkText, "Oh, my gosh");
  EXPECT_FALSE(w.isGoal) << "it runs to its flight goal";
  EXPECT_EQ(w.state, st::escape);

  // With its own frame off the runner never gets anywhere by itself, so the test reports the
  // arrival and gives the routine time to notice.
  w.isGoal = true;
  seconds(0.6);
  EXPECT_EQ(w.state, st::freetime);
  EXPECT_EQ(w.routine.name(), "stateFreeTime");
  EXPECT_EQ(w.murderNo, P) << "the knowledge outlives the flight";
}

TEST_F(MurderNews, AFlightThatKnowsNothingLogsAndEndsAtItsFirstCheck) {
  Character& w = person(0, Vec3(-6.0f, 0.0f, 0.0f));
  const uint64_t flights = combatCounts().flights;
  enter(w, st::escape);
  // Neither a murderer nor a body is known, so the start is logged and not counted as a flight.
  // The routine still goes through the surprise and the cry before it ends.
  EXPECT_TRUE(quiet.contains("stateEscape error"));
  EXPECT_EQ(combatCounts().flights, flights);
  // No arrival is reported afterwards, unlike in the test above: this flight ends without one.
  pastTheCry();
  EXPECT_EQ(w.state, st::freetime);
}

// One meeting: who is met and what that person already knows, then the state both are left in and
// what is said. A row's texts hold placeholders that are filled in once the characters and their
// numbers exist.
struct NewsCase {
  std::string name;
  int type;            // of the one the runner meets
  bool knowsMurderer;  // it knows one already: the runner does not go to it
  // Expected of the one met.
  int state;
  int murderNo;
  // The one to chase. A student who flees keeps -1, since fleeing has no character as its goal.
  int goalNo;
  bool reportedByRunner;
  // Expected of the runner: its line once it arrives, and 4 / speed4 s later the murderer named
  // to staff ("" none).
  std::string firstLine;
  std::string laterLine;
  std::string message;  // on the player's message line ("" untouched)
  float speed4 = 1.0f;
};

TEST_F(MurderNews, TheRunnerPassesOnTheMurdererToWhomeverItMeets) {
  const std::string murderer = player->getName(P);
  // In the teacher row the runner first calls the teacher by name. With speed4 at 2 the murderer
  // is named 4 / 2 = 2 s later, while the teacher is already in gotoCapture with P as both
  // murderer and goal. The officer hears the murderer's name at once, so that row has no later
  // line.
  std::vector<NewsCase> cases = {
      {"a student flees in turn", 0, false, st::escape, P, -1, false, "从" + murderer + "逃离", "",
       "runner 告诉 met 赶紧逃跑."},
      {"a teacher starts the capture", 1, false, st::gotoCapture, P, P, true, "met老师！情况很严重!", murderer + " 被打没了.",
       "met 收到来自 runner#的报告", 2.0f},
      {"an officer starts the capture", Character::SakuraType, false, st::gotoCapture, P, P, true,
       murderer + " 被打没了.", "", "met 收到来自 runner#的报告"},
      {"an extra hears nothing", 40, false, st::freetime, -1, -1, false, "Oh, my gosh", "", ""},
      {"one who knows is left alone", 0, true, st::freetime, 7, -1, false, "Oh, my gosh", "", ""},
  };
  float x = -100.0f;
  for (const NewsCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Characters of earlier rows stay in the world. Each pair stands 100 m further on, at -200,
    // -300 and so on, to keep out of the others' sight.
    x -= 100.0f;
    Main::speed4 = k.speed4;
    Character& runner = person(0, Vec3(x, 0.0f, 0.0f), 2);
    runner.murderNo = P;
    // Number 1 is one of the two far-off people. It serves as the body that is handed on with the
    // murderer.
    runner.deadNo = 1;
    // During the stare the runner turns to the player, so someone one metre off in that direction
    // is in view when the cry ends.
    Character& met = person(k.type, stepToward(runner, *player), 3);
    // Any number other than P will do: it must come through unchanged if the runner leaves this
    // person alone.
    if (k.knowsMurderer) met.murderNo = 7;
    message->setText("");
    const uint64_t reports = combatCounts().reports;
    enter(runner, st::escape);
    pastTheCry();
    // The goal is compared by object, which tells walking to this person from running to a flight
    // goal.
    const bool walksToIt = runner.goal.get() == &met.object();
    EXPECT_EQ(walksToIt, !k.knowsMurderer);
    // Arrival is reported for both kinds of walk. One frame is then enough for the news to pass,
    // or for nothing to happen.
    runner.isGoal = true;
    frame();
    EXPECT_TRUE(faces(runner, met) || !walksToIt);
    EXPECT_EQ(met.state, k.state);
    EXPECT_EQ(met.murderNo, k.murderNo);
    EXPECT_EQ(met.goalNo, k.goalNo);
    // Only a report leaves the messenger's number behind. A student who is told flees but records
    // nobody here.
    EXPECT_EQ(met.reportNo, k.reportedByRunner ? runner.no : -1);
    EXPECT_EQ(combatCounts().reports, reports + (k.reportedByRunner ? 1 : 0));
    if (k.type == 0 && !k.knowsMurderer) {
      EXPECT_EQ(met.deadNo, 1) << "the body goes with the news";
      EXPECT_EQ(met.routine.name(), "stateEscape");
    }
    // "runner" and "met" stand for the names the lines show, "#" for the runner's number + 1.
    const auto named = [&](std::string s, const std::string& metName) {
      // Each placeholder is replaced once, in this order. "#" comes first, so the "#" inside its
      // own replacement, as in "(#5)", is not replaced again.
      for (const auto& [from, to] : {std::pair{std::string("#"), "(#" + std::to_string(runner.no + 1) + ")"},
                                     std::pair{std::string("runner"), runner.getName(runner.no)},
                                     std::pair{std::string("met"), metName}})
        if (const size_t at = s.find(from); at != std::string::npos) s.replace(at, from.size(), to);
      return s;
    };
    EXPECT_EQ(message->text(), named(k.message, met.getName(met.no)));
    // The runner calls the other by getFname, while the message line above uses getName, hence the
    // name passed in.
    EXPECT_EQ(runner.preTalkText, named(k.firstLine, runner.getFname(met.no)));
    if (!k.laterLine.empty()) {
      // The two waits close in on the deadline from both sides. At speed4 2 the old line must
      // still stand after about 1.975 s and be replaced by about 2.025 s, around the 2 s expected.
      seconds(3.95 / k.speed4);
      EXPECT_EQ(runner.preTalkText, named(k.firstLine, runner.getFname(met.no))) << "4 / speed4 s";
      seconds(0.1 / k.speed4);
      EXPECT_EQ(runner.preTalkText, k.laterLine);
    }
    seconds(0.6);
    EXPECT_EQ(runner.state, st::freetime) << "the walk to it has arrived: the flight ends";
  }
}

TEST_F(MurderNews, TheRunnerBringsABodyToStaffAndOfficersOnly) {
  struct Case {
    std::string name;
    int type;       // of the one met
    int bodyType;
    float speed4;
    // Expected.
    int state;
    std::string line;       // the runner's line on arrival
    std::string laterLine;  // 2 / speed4 s later, to staff ("" none)
  };
  // A teacher goes to a student's body, but an officer goes only to one of the officers' own type.
  // In both officer rows the runner speaks the same line, so what differs is whether the officer
  // reacts.
  const std::vector<Case> cases = {
      {"a teacher goes to the body", 1, 0, 2.0f, st::gotoAccident, "met老师！情况很严重!", "victim 被害"},
      {"an officer goes to an officer's body", Character::SakuraType, Character::SakuraType, 1.0f, st::gotoAccident,
       "victim被害!", ""},
      {"an officer leaves a student's body", Character::SakuraType, 0, 1.0f, st::freetime, "victim被害!", ""},
      {"a student is not told of it", 0, 0, 1.0f, st::freetime, "Oh, my gosh", ""},
  };
  float x = -100.0f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    x -= 100.0f;
    Main::speed4 = k.speed4;
    Character& runner = person(0, Vec3(x, 0.0f, 0.0f), 2);
    // The runner is at z 0, the body at -5 and the one met at -1, on the line between them. The
    // runner's murderNo stays -1, so the body is the whole news.
    Character& body = person(k.bodyType, Vec3(x, 0.0f, -5.0f), 4);
    body.isDead = true;
    runner.deadNo = body.no;
    // It faces the body, so the one to meet stands between them.
    Character& met = person(k.type, stepToward(runner, body), 3);
    enter(runner, st::escape);
    pastTheCry();
    runner.isGoal = true;
    frame();
    EXPECT_EQ(met.state, k.state);
    if (k.state == st::gotoAccident) {
      EXPECT_EQ(met.deadNo, body.no);
      EXPECT_EQ(met.reportNo, runner.no);
      // A body is approached as a place, through goalPos. A murderer is followed as a character,
      // through goalNo.
      EXPECT_EQ(met.goalPos, body.object().position());
    }
    EXPECT_EQ(message->text(), "") << "a body's report posts nothing";
    // The person met is called by getFname and the victim by getName, as in the runner's own
    // lines.
    const auto named = [&](std::string s) {
      for (const auto& [from, to] : {std::pair{std::string("met"), runner.getFname(met.no)},
                                     std::pair{std::string("victim"), runner.getName(body.no)}})
        if (const size_t at = s.find(from); at != std::string::npos) s.replace(at, from.size(), to);
      return s;
    };
    EXPECT_EQ(runner.preTalkText, named(k.line));
    // Rows without a second line stop here; the waits below would have nothing to compare.
    if (k.laterLine.empty()) continue;
    // The same two-sided check around 2 / speed4. The teacher row has speed4 2, so the line holds
    // at about 0.95 s and has changed at about 1.05 s.
    seconds(1.9 / k.speed4);
    EXPECT_EQ(runner.preTalkText, named(k.line)) << "not yet";
    seconds(0.2 / k.speed4);
    EXPECT_EQ(runner.preTalkText, named(k.laterLine));
  }
}

TEST_F(MurderNews, AReportIsHeardByStaffAndPoliceAsTheirStateAllows) {
  // The inputs default to an idle listener who knows nothing, and the expected values to no
  // reaction, so a short row such as the maid's means that the report is ignored.
  struct Case {
    std::string name;
    int type;
    int murderNo2;  // the news: a murderer, or -1 with a body
    int state = st::freetime;
    int knowsMurderer = -1;
    int knowsBody = -1;
    bool animator = true;
    bool policeBody = false;
    bool english = true;
    // Expected.
    int newState = st::freetime;
    bool message = false;
  };
  // A reaction needs three things: a type that cares, a state that is not already busy with such a
  // call, and no earlier knowledge of the same kind. Without an animator the state stays as it
  // was, yet news of a murderer still posts the message.
  const std::vector<Case> cases = {
      {"a teacher told of a murderer chases it", 1, P, st::freetime, -1, -1, true, false, true, st::gotoCapture, true},
      {"the nurse too, message in Japanese", 4, P, st::freetime, -1, -1, true, false, false, st::gotoCapture, true},
      {"a student ignores it", 0, P},
      {"a maid ignores it", Character::NaokoType, P},
      {"a chaser keeps its chase", 1, P, st::gotoCapture, -1, -1, true, false, true, st::gotoCapture, false},
      {"one who knows a murderer keeps it", 1, P, st::freetime, 0},
      {"without an animator only the message", 2, P, st::freetime, -1, -1, false, false, true, st::freetime, true},
      {"a teacher told of a body goes to it", 3, -1, st::freetime, -1, -1, true, false, true, st::gotoAccident},
      {"an officer told of a student's body stays", Character::SakuraType, -1},
      {"an officer told of an officer's body goes", Character::SakuraType, -1, st::freetime, -1, -1, true, true, true,
       st::gotoAccident},
      {"a body while attending another stays", 1, -1, st::gotoAccident, -1, -1, true, false, true, st::gotoAccident},
      {"a body while knowing one stays", 1, -1, st::freetime, -1, 0},
      {"a body without an animator", 1, -1, st::freetime, -1, -1, false},
  };
  const Character& teller = person(0, Vec3(0.0f, 0.0f, 2.0f), 5);
  float x = 0.0f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh listener and body for each row, ten metres along, so what one row learned cannot
    // answer for the next.
    x += 10.0f;
    Main::English = k.english;
    Character& body = person(k.policeBody ? Character::SakuraType : 0, Vec3(x, 0.0f, 20.0f));
    body.isDead = true;
    Character& r = person(k.type, Vec3(x, 0.0f, 0.0f), 6);
    r.state = k.state;
    r.murderNo = k.knowsMurderer;
    r.deadNo = k.knowsBody;
    if (!k.animator) r.anim = nullptr;
    message->setText("");
    const uint64_t reports = combatCounts().reports;
    // Called directly, with no runner in between. The body's number goes along even when the news
    // is a murderer, and deadNo is expected to take it in both cases.
    r.report(k.murderNo2, body.no, teller.no);
    EXPECT_EQ(r.state, k.newState);
    // A change of state is the sign that the report was taken up. The teacher already in
    // gotoCapture ends in the same state and so counts as not having heard.
    const bool heard = k.newState != k.state;
    EXPECT_EQ(combatCounts().reports, reports + (heard ? 1 : 0));
    if (heard) {
      EXPECT_EQ(r.reportNo, teller.no);
      EXPECT_EQ(r.murderNo, k.murderNo2);
      EXPECT_EQ(r.deadNo, body.no);
      // A murderer sets whom to follow, a body sets where to go.
      if (k.murderNo2 >= 0) {
        EXPECT_EQ(r.goalNo, P);
      } else {
        EXPECT_EQ(r.goalPos, body.object().position());
      }
    }
    // Numbers are shown one higher than they are stored, so character 3 reads "(#4)".
    const std::string from = teller.getName(teller.no) + "(#" + std::to_string(teller.no + 1) + ")";
    const std::string said = k.english ? r.getName(r.no) + " 收到来自 " + from + "的报告"
                                       : r.getName(r.no) + "が" + from + "から報告を受けた";
    EXPECT_EQ(message->text(), k.message ? said : "");
  }
}

TEST_F(MurderNews, ASpeedingScooterOrBuggyHitsTheOneWhoDodgesIt) {
  struct Case {
    std::string name;
    int vehicle;
    float speed;
    int type;
    bool iOS;
    float loss;  // health
    int state;   // afterwards: the hurt flee from the driver, an officer calls for help instead
  };
  // The rows sit just either side of the limits: 3.1 against 2.9 for the scooter, 2.1 against 1.9
  // for the buggy. Teachers and officers lose an eighth of what a student does: 78 / 8 = 9.75.
  const std::vector<Case> cases = {
      {"a scooter above 3 hits a student", 1, 3.1f, 0, false, 78.0f, st::escape},
      {"and a teacher, lightly", 1, 3.1f, 1, false, 9.75f, st::escape},
      {"and an officer, lightly", 1, 3.1f, Character::SakuraType, false, 9.75f, st::escape2},
      {"a scooter at 2.9 misses", 1, 2.9f, 0, false, 0.0f, st::escape2},
      {"a buggy above 2 hits", 3, 2.1f, 0, false, 78.0f, st::escape},
      {"a buggy at 1.9 misses", 3, 1.9f, 0, false, 0.0f, st::escape2},
      {"a bicycle never hits", 0, 6.0f, 0, false, 0.0f, st::escape2},
      {"nothing hits on iOS", 1, 3.1f, 0, true, 0.0f, st::escape2},
  };
  // The dodger sees the player as a vehicle through this flag together with mobileNo and speed, so
  // nothing has to be driven.
  player->isMobile = true;
  float x = 0.0f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    x += 10.0f;
    Main::iOS = k.iOS;
    player->mobileNo = k.vehicle;
    player->speed = k.speed;
    // A hit sets the mark on the driver. Left over from an earlier row, it would fail the rows
    // that miss.
    player->nowMurder = false;
    Character& c = person(k.type, Vec3(x, 0.0f, 0.0f));
    c.targetNo = P;
    const uint64_t dodges = combatCounts().dodges;
    enter(c, st::escape2);
    // The dodge is counted whether or not the vehicle hits.
    EXPECT_EQ(combatCounts().dodges, dodges + 1);
    EXPECT_NEAR(c.hpMax - c.hp, k.loss, 1e-3f);
    EXPECT_EQ(player->nowMurder, k.loss > 0.0f) << "the driver is caught in the act";
    EXPECT_EQ(c.state, k.state);
    // A student or teacher who is hit learns who the driver was and flees as from a murderer. The
    // officer who is hit stays in escape2 and names nobody.
    EXPECT_EQ(c.murderNo, k.state == st::escape ? P : -1);
    if (k.state == st::escape2) {
      // The officer who was hit is also in escape2 but says something else, so the warning is
      // checked on the misses alone.
      if (k.loss == 0.0f) {
        EXPECT_EQ(c.preTalkText, "Be careful!");
      }
      EXPECT_FALSE(c.isGoal);
      EXPECT_TRUE(faces(c, *player)) << "it faces the vehicle as it sets off";
    }
  }
  // A static flag outlives this fixture. Without the reset, later tests would run with the last
  // row's value.
  Main::iOS = false;
}

TEST_F(MurderNews, AZombieFreezesTheDodgerThenItRunsAndRestsOnArrival) {
  Main::speed4 = 2.0f;
  Character& zombie = person(50, Vec3(-5.0f, 0.0f, 0.0f));
  Character& c = person(0, Vec3(0.0f, 0.0f, 0.0f));
  c.targetNo = zombie.no;
  // A leftover goal, set so that the -1 expected after the freeze shows it being cleared.
  c.goalNo = 1;
  enter(c, st::escape2);
  EXPECT_EQ(c.routine.name(), "stateEscape2");
  EXPECT_EQ(c.preTalkText, "Is that\n a Zombie?!\nRun!");
  EXPECT_TRUE(faces(c, zombie));
  EXPECT_TRUE(c.freeze);
  // With speed4 at 2 the freeze lasts 0.5 s. It must still hold at 0.45 s and be gone by 0.55 s.
  seconds(0.45);
  EXPECT_TRUE(c.freeze) << "1 / speed4 s";
  seconds(0.1);
  EXPECT_FALSE(c.freeze);
  EXPECT_EQ(c.goalNo, -1);
  EXPECT_FALSE(c.isGoal);

  // The path gives out: a new point nearby, planned again.
  c.isGoal2 = true;
  // The routine should pick the flag up and clear it in this time while the dodge goes on: losing
  // the path is not the same as arriving.
  seconds(0.15);
  EXPECT_FALSE(c.isGoal2);
  EXPECT_EQ(c.state, st::escape2);

  c.isGoal = true;
  // Less than the 0.5 s rest, so the state must not have changed yet. The next wait takes the
  // total to 0.65 s.
  seconds(0.15);
  EXPECT_EQ(c.state, st::escape2) << "it rests 1 / speed4 s first";
  seconds(0.5);
  EXPECT_EQ(c.state, st::freetime);
}

TEST_F(MurderNews, ADodgeStoppedWhileFrozenLetsTheDodgerGo) {
  Character& zombie = person(54, Vec3(-5.0f, 0.0f, 0.0f));
  Character& c = person(0, Vec3(0.0f, 0.0f, 0.0f));
  c.targetNo = zombie.no;
  enter(c, st::escape2);
  // Without a freeze in force here, the check after the stop would prove nothing.
  ASSERT_TRUE(c.freeze);
  seconds(0.3);
  // Starting another routine cuts the dodge off before its own code can lift the freeze. The
  // release therefore has to come with the stop, or the character would stay frozen in freetime.
  enter(c, st::freetime);
  EXPECT_FALSE(c.freeze);
  EXPECT_EQ(c.routine.name(), "stateFreeTime") << "the dispatcher did not wait for a freeze";
}

TEST_F(MurderNews, ADodgeFromNobodyEndsAtOnceAndKeepsItsState) {
  Character& gone = person(0, Vec3(5.0f, 0.0f, 0.0f));
  // Copied first, so that `gone` need not be touched once its slot is cleared.
  const int goneNo = gone.no;
  Main::clearCharacterSlot(goneNo);
  // Three ways of having no threat: none set, a number whose slot is empty, and a number past the
  // end of the cast.
  for (int threat : {-1, goneNo, 500}) {
    SCOPED_TRACE(threat);
    Character& c = person(0, Vec3(0.0f, 0.0f, 0.0f));
    c.targetNo = threat;
    const uint64_t dodges = combatCounts().dodges;
    // Remembering the length shows that the last line was written in this round and is not the
    // equal one from the round before.
    const size_t lines = quiet.lines().size();
    enter(c, st::escape2);
    EXPECT_EQ(c.state, st::escape2);
    // The state stays escape2 although nothing is running any more; the dodge leaves it to others
    // to move the character on.
    EXPECT_FALSE(c.routine.alive());
    EXPECT_EQ(combatCounts().dodges, dodges);
    ASSERT_GT(quiet.lines().size(), lines);
    EXPECT_EQ(quiet.lines().back(), "escape2 target<0");
  }
}

// ---------------------------------------------------------------------------------------------
// In the school: the real cast, paths and sight.

struct WitnessesInTheSchool : LoadedSchoolWithMesh {
  // speed4 is shared by every test in the process. Resetting it here also covers a test that an
  // ASSERT ends early.
  void TearDown() override { Main::speed4 = 1.0f; }
  // Steps the world until the condition holds, for at most `cap` steps. It asks before each step
  // and once more after the last, so a condition that is already true costs no step. The callers'
  // conditions may also collect results or move characters as they are asked.
  template <class Done>
  bool runUntil(Done done, int cap) {
    for (int i = 0; i < cap; ++i) {
      if (done()) return true;
      game.world->step();
    }
    return done();
  }
};

TEST_F(WitnessesInTheSchool, AStabbingInALessonSendsTheClassFleeingAndARunnerToATeacher) {
  eng::LogCapture quiet;
  Main::English = true;
  Main::speed4 = 7.0f;
  game.main->onButtonClick(1, 1);
  game.frames(2);
  // Just short of 8:00, so the wait below takes in the class going to its room and sitting down.
  game.main->datetime = clockTime(8, 0) - 2.0f;
  Character* player = Main::character(P);
  ASSERT_TRUE(player);
  // The player's class in its seats.
  std::vector<Character*> seated;
  // The list is rebuilt at each call. When the wait ends it holds exactly those who are seated at
  // that moment, four at least.
  const auto classSeated = [&] {
    seated.clear();
    for (int no = 0; no < 8; ++no) {
      Character* c = Main::character(no);
      if (no != P && c && c->isSitdown && c->state == st::gotoClassRoom) seated.push_back(c);
    }
    return seated.size() >= 4;
  };
  ASSERT_TRUE(runUntil(classSeated, 3000));

  // The player stands before the front-most of them, facing it and the class behind it.
  Character* victim = seated.front();
  // One facing is used for the whole class. Each step of the loop moves on to somebody further
  // along it, so in the end nobody sits in front of the victim.
  const Vec3 seatFacing = victim->object().forward();
  for (Character* c : seated)
    if (glm::dot(c->object().position() - victim->object().position(), seatFacing) > 0.0f) victim = c;
  eng::SceneObject& self = player->object();
  self.setPosition(victim->object().position() + seatFacing * 1.0f);
  // The target is taken at the player's own height, so the player turns without tilting.
  self.lookAt(Vec3(victim->object().position().x, self.position().y, victim->object().position().z));
  player->timer4 = 1.5f;
  // The mark goes on before the attack starts, and the wait below counts on witnesses seeing it
  // while it lasts.
  player->setNowMurder();
  player->start(player->KnifeAttack(victim->no), "KnifeAttack");
  std::vector<int> runners;
  // Gathers the students whose flight routine is really running and who hold the player for the
  // murderer. The victim is left out, as it is no witness.
  const auto fled = [&] {
    runners.clear();
    for (int no = 0; no < Main::castSize(); ++no) {
      const Character* c = Main::character(no);
      if (c && no != victim->no && c->type == 0 && c->state == st::escape && c->murderNo == P &&
          c->routine.name() == "stateEscape")
        runners.push_back(no);
    }
    return !runners.empty();
  };
  ASSERT_TRUE(runUntil(fled, 60)) << "within the second the mark lasts";
  ASSERT_TRUE(player->gameMessage);
  const std::string line = player->gameMessage->text();
  // The message line keeps one text, from whichever witness wrote last. The order is not fixed, so
  // a match with any runner or staff member will do.
  bool named = false;
  for (int no : runners)
    named = named || line == "被" + player->getName(no) + "(#" + std::to_string(no + 1) + ")看见了";
  // A staff member who saw it names itself last in the same way.
  for (int no = Main::TeacherStartNo; no < Main::castSize(); ++no)
    named = named || line == "被" + player->getName(no) + "(#" + std::to_string(no + 1) + ")看见了";
  EXPECT_TRUE(named) << line;

  // Once the mark is over, a teacher of another class who saw nothing keeps stepping into the way
  // of a runner on its flight until the runner makes for it.
  // The player makes off home at once, out of reach of the class teacher who gives chase:
  // caught, the player would have every onlooker stop and stare, the runners too.
  const eng::SceneObject* home = game.world->find("/WayPoint/home");
  ASSERT_TRUE(home);
  self.setPosition(home->position());
  // The next part needs a teacher who learns of the murder from the runner, not by seeing the
  // marked player.
  ASSERT_TRUE(runUntil([&] { return !player->nowMurder; }, 120));
  ASSERT_FALSE(Main::isGameOver);
  Character* runner = nullptr;
  // isGoal being false picks someone on the move, not one still standing in surprise. If several
  // qualify, the last in the list is taken.
  ASSERT_TRUE(runUntil([&] {
    for (int no : runners)
      if (Character* c = Main::character(no); c && c->state == st::escape && !c->isGoal) runner = c;
    return runner != nullptr;
  }, 200));
  Character* teacher = Main::character(Main::TeacherStartNo + 4);
  ASSERT_TRUE(teacher);
  // A runner passes by anyone who already knows a murderer, so a teacher with the news would never
  // be approached.
  ASSERT_EQ(teacher->murderNo, -1);
  // A runner that has ended its flight (told someone nearer, or reached its goal) hands the
  // teacher on to another one still fleeing.
  const bool madeFor = runUntil([&] {
    // Asked before the teacher is moved again, so the teacher is left standing once the runner has
    // chosen to go there.
    if (runner->goal.get() == &teacher->object()) return true;
    if (runner->state != st::escape || runner->isGoal)
      for (int no : runners)
        if (Character* c = Main::character(no); c && c->state == st::escape && !c->isGoal) runner = c;
    eng::SceneObject& r = runner->object();
    // Set anew at each step, because the runner moves on and turns; one placement would soon be
    // behind it.
    teacher->object().setPosition(r.position() + r.forward() * 1.0f);
    return false;
  }, 120);
  ASSERT_TRUE(madeFor);
  // From here nothing is moved by hand. The runner walks the rest itself and the handover has to
  // come from that.
  const bool reached = runUntil([&] { return teacher->state == st::gotoCapture; }, 300);
  ASSERT_TRUE(reached);
  EXPECT_EQ(teacher->goalNo, P);
  EXPECT_EQ(teacher->murderNo, P);
  EXPECT_EQ(teacher->reportNo, runner->no) << "the runner brought the news";
}

TEST_F(WitnessesInTheSchool, AStudentInSightOfAZombieDodgesItAndComesBack) {
  eng::LogCapture quiet;
  Main::English = true;
  Main::speed4 = 7.0f;
  game.main->onButtonClick(1, 1);
  game.frames(2);
  Character* student = nullptr;
  // Takes the first living student other than the player who is not dodging already, so that the
  // escape2 seen later is due to this zombie.
  for (int no = 0; no < Main::TeacherStartNo && !student; ++no) {
    Character* c = Main::character(no);
    if (no != P && c && c->type == 0 && !c->isDead && c->state != st::escape2 && c->playerHead) student = c;
  }
  ASSERT_TRUE(student);
  const int before = Main::castSize();
  eng::SceneObject& s = student->object();
  const Vec3 ahead = s.position() + s.forward() * 6.0f;
  game.main->spawnZombies(1, ahead);
  // The new zombie goes at the end of the cast, so its number is the size before the spawn.
  ASSERT_EQ(Main::castSize(), before + 1);
  const int zombieNo = before;
  // Put on the exact point again, so the zombie stands straight ahead of the student wherever the
  // spawn set it down.
  Main::characterObject(zombieNo)->setPosition(ahead);
  game.frames(1);

  int seenState = -1;
  const bool dodged = runUntil([&] {
    // Kept outside the condition so that a timeout can report the state the student was stuck in.
    seenState = student->state;
    return student->state == st::escape2;
  }, 60);
  ASSERT_TRUE(dodged) << "state " << seenState;
  EXPECT_EQ(student->targetNo, zombieNo);
  EXPECT_EQ(student->routine.name(), "stateEscape2");
  EXPECT_EQ(student->preTalkText, "Is that\n a Zombie?!\nRun!");
  // A much longer limit than for noticing the zombie, because the student now has to run, arrive
  // and rest before it is idle again.
  EXPECT_TRUE(runUntil([&] { return student->state == st::freetime; }, 3000));
}

}  // namespace
}  // namespace game::testing
