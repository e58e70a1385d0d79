// The reactions of an NPC's frame (murder witness, near miss, game over, zombie sighting, body
// discovery) and the combat operations they and the frame call.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "sight_fixture.h"
#include "start_up_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;
using st = Character::st;

// The player stands 5 m in front of the witnesses, facing them; the witnesses face +z.
struct ReactionsTest : SightFixture {
  // SetUp fills both pointers anew for each test; they belong to the fixture's world, so no test
  // frees them.
  Character* player = nullptr;
  eng::Text* message = nullptr;

  // The player is put before messageLine is called, because the message line is made for that very
  // character. The turn of 180 degrees makes it look back along -z at witnesses standing near the
  // origin.
  void SetUp() override {
    fillTo(2);
    player = &put(0, {Vec3(0.0f, 0.0f, 5.0f), 180.0f});
    message = &messageLine(*player);
  }
  // Each call puts one more character, with fixed first and last name numbers so that getName has
  // something definite to build on. Without a position it stands at the origin, 5 m from the
  // player.
  Character& witness(int type, Vec3 at = Vec3(0.0f)) {
    Character& c = put(type, {at});
    c.fname = 3;
    c.lname = 4;
    return c;
  }
  // The number shown is the character's number plus one: a witness with no 2 is expected as
  // "(#3)". The name comes from the character itself, so a message naming somebody else fails the
  // comparison.
  std::string jaMessage(const Character& c) {
    return c.getName(c.no) + "(#" + std::to_string(c.no + 1) + ")に見られた";
  }
  // The same message in the second text, which the tests expect while Main::English is true.
  std::string zhMessage(const Character& c) {
    return "被" + c.getName(c.no) + "(#" + std::to_string(c.no + 1) + ")看见了";
  }
};

// The rows fill this struct by position, so a field added, removed or moved here shifts the
// meaning of each row in the table below.
struct MurderCase {
  std::string name;
  int type = 0;
  int sex = 0;
  int state = st::freetime;
  bool zombieMode = false;
  // Copied to the player's own flag. With it off, a witness can still react, but only through
  // knowsMurderer.
  bool nowMurder = true;
  // True puts the player's number into murderNo before the call; false puts -1, which stands for
  // nobody known.
  bool knowsMurderer = false;
  bool english = false;
  // Puts a wall between the witness and both the body and the player.
  bool wall = false;
  // Expected.
  int newState = st::freetime;
  // The value witnessMurder has to return. Students who flee return true; staff who take up the
  // chase return false, so further reactions can still run in that frame.
  bool endsFrame = false;
  // The expected start of the spoken text. An empty line means no reaction at all, and the goal,
  // kill count and murderer checks follow from that.
  std::string line;
  bool message = false;
  bool deadNoFromBody = false;  // deadNo becomes the body in front; otherwise it stays 7
};

// Each row builds its own body and witness in one shared world, calls witnessMurder directly and
// compares the result with the row. Since the world and the statics live on between rows, whatever
// a row changes is set again at the start of the next or moved away at the end.
TEST_F(ReactionsTest, MurderWitnessByTypeStateModeAndLanguage) {
  // The Japanese words depend on the witness's sex: 0 expects the girl's line and 1 the boy's.
  const std::string girl = "きゃー\n先生に伝えないと", boy = "うわ\n先生に言わないと";
  const std::string zh = "哦，天哪！\n我要去告诉老师们";
  const std::vector<MurderCase> cases = {
      {"a girl sees a murder", 0, 0, st::freetime, false, true, false, false, false, st::escape,
       true, girl, true, true},
      {"a boy sees a murder, second text", 0, 1, st::freetime, false, true, false, true, false,
       st::escape, true, zh, true, true},
      {"a boy sees a murder", 0, 1, st::freetime, false, true, false, false, false, st::escape, true,
       boy, true, true},
      {"a fleeing student ignores it", 0, 0, st::escape, false, true, false, false, false,
       st::escape, false, "", false, false},
      {"zombie mode: no murder rule", 0, 0, st::freetime, true, true, false, false, false,
       st::freetime, false, "", false, false},
      {"zombie mode: a known murderer in sight still scares", 0, 0, st::freetime, true, true, true,
       false, false, st::escape, true, girl, false, false},
      {"known murderer only, Japanese: no message, deadNo kept", 0, 1, st::freetime, false, false,
       true, false, false, st::escape, true, boy, false, false},
      {"known murderer only, second text: message", 0, 1, st::freetime, false, false, true, true,
       false, st::escape, true, zh, true, false},
      {"behind a wall nobody sees", 0, 0, st::freetime, false, true, true, false, true,
       st::freetime, false, "", false, false},
      {"no murder and nobody known", 0, 0, st::freetime, false, false, false, false, false,
       st::freetime, false, "", false, false},
      // Staff say their words and start the chase at once, whose shout follows in the same call.
      {"a teacher starts the capture and goes on", 1, 0, st::freetime, false, true, false, false,
       false, st::gotoCapture, false, "待てこらー\n", true, false},
      {"the nurse, second text", 4, 0, st::freetime, false, true, false, true, false,
       st::gotoCapture, false, "站在那儿别动 ", true, false},
      {"a police officer", 45, 0, st::freetime, false, true, false, false, false, st::gotoCapture,
       false, "止まりなさい", true, false},
      {"staff already chasing ignore it", 2, 0, st::gotoCapture, false, true, false, false, false,
       st::gotoCapture, false, "", false, false},
      {"a maid does not react", 47, 0, st::cafeMaid, false, true, false, false, false, st::cafeMaid,
       false, "", false, false},
  };
  for (const MurderCase& k : cases) {
    SCOPED_TRACE(k.name);
    // A starting value other than 0 lets the checks tell a count that was reset from one that was
    // left alone: 3 becomes 0 on a reaction and stays 3 otherwise.
    Main::humanKillerCount = 3;
    Main::English = k.english;
    main->isZombie = k.zombieMode;
    player->nowMurder = k.nowMurder;
    // The line keeps its text between rows, so an old message would otherwise fail the next row
    // that expects none.
    message->setText("");
    // The body of an earlier victim lies just in front.
    Character& body = put(0, {Vec3(0.5f, 0.0f, 2.0f)});
    // Lying at z = 2, it is nearer to the witness than the player at z = 5. A student who sees a
    // fresh murder takes this body's number into deadNo.
    body.isDead = true;
    Character& w = witness(k.type);
    w.sex = k.sex;
    w.state = k.state;
    // A marker that stands for "not written". Reactions that rest only on a known murderer, and
    // those of the staff, must leave it at 7.
    w.deadNo = 7;
    w.murderNo = k.knowsMurderer ? Main::playerNo : -1;
    // At z = 1 the wall stands before the body at z = 2 and the player at z = 5, so it hides both
    // from a witness at the origin.
    eng::SceneObject* wl = k.wall ? &wall(Vec3(0.0f, 1.6f, 1.0f), Vec3(4.0f, 3.0f, 0.1f)) : nullptr;
    const bool ends = w.witnessMurder();
    EXPECT_EQ(ends, k.endsFrame);
    EXPECT_EQ(w.state, k.newState);
    // Rows with words are exactly the rows with a reaction, so this one flag drives the checks on
    // goals, kill count and murderer.
    const bool reacted = !k.line.empty();
    // Only the beginning is compared, because a chase that starts in the same call may add its
    // shout after the warning.
    if (reacted) EXPECT_EQ(w.preTalkText.substr(0, k.line.size()), k.line);
    else EXPECT_EQ(w.preTalkText, "");
    // A reaction asks for exactly one new goal. A second one would mean that the state was started
    // twice in the call.
    EXPECT_EQ(calls.count(Call::newGoal, w.no), reacted ? 1 : 0);
    EXPECT_EQ(Main::humanKillerCount, reacted ? 0 : 3);
    EXPECT_EQ(message->text(), k.message ? (k.english ? zhMessage(w) : jaMessage(w)) : "");
    EXPECT_EQ(w.deadNo, k.deadNoFromBody ? body.no : 7);
    // Seeing and reacting are kept apart: the fleeing student, the chasing teacher and the maid
    // have this flag set although they do nothing. It needs a murder in progress, normal mode and
    // a free view; knowing the murderer is not enough.
    EXPECT_EQ(w.witnessedMurder, k.nowMurder && !k.zombieMode && !k.wall);
    if (reacted) {
      // Whatever the type, a witness who reacts remembers the player as murderer and gets the
      // player's object as its goal.
      EXPECT_EQ(w.murderNo, Main::playerNo);
      EXPECT_EQ(w.goal.get(), Main::characterObject(Main::playerNo));
      // The goal number is checked for staff alone, as they are the ones who go after the player.
      if (k.type != 0) {
        EXPECT_EQ(w.goalNo, Main::playerNo);
      }
    }
    // Out of the way of the next case.
    for (Character* c : {&body, &w}) c->isExit = true;
    Main::characterObject(w.no)->setPosition(Vec3(300.0f, 0.0f, 300.0f));
    Main::characterObject(body.no)->setPosition(Vec3(300.0f, 0.0f, 300.0f));
    // A collider left on would block the view in the rows that follow.
    if (wl) wl->getComponent<eng::BoxCollider>()->setEnabled(false);
  }
}

// The player is given all that sets off both reactions in others: a murder in progress, and riding
// at 3 m/s, above the 1.5 limit, at no distance from itself. Both calls must still refuse and ask
// for no goal.
TEST_F(ReactionsTest, PlayerDoesNotWitnessItself) {
  Main::Auto = true;
  player->nowMurder = true;
  player->isMobile = true;
  player->speed = 3.0f;
  EXPECT_FALSE(player->witnessMurder());
  EXPECT_FALSE(player->dodgeNearMiss());
  EXPECT_EQ(calls.count(Call::newGoal, player->no), 0);
}

// Both limits are strict. A speed of 1.6 at 1.2 m causes a dodge, while exactly 1.5 at 1.2 m or
// 1.6 at exactly 1.3 m does not.
TEST_F(ReactionsTest, NearMissNeedsSpeedAboveOneAndAHalfWithinOnePointThree) {
  struct Row {
    float speed, distance;
    bool riding;
    int state;
    bool dodges;
  };
  // The last two rows are well inside both limits, so only the state decides: one who is already
  // dodging does not start again, while one in the middle of a capture does.
  const std::vector<Row> rows = {
      {1.6f, 1.2f, true, st::freetime, true},  {1.5f, 1.2f, true, st::freetime, false},
      {1.6f, 1.3f, true, st::freetime, false}, {1.6f, 1.2f, false, st::freetime, false},
      {3.0f, 0.5f, true, st::escape2, false},  {3.0f, 0.5f, true, st::gotoCapture, true},
  };
  player->reputation.assign(Main::maxPlayer, 0.0f);
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.speed << " m/s at " << r.distance << " m, state " << r.state);
    // The player at the origin, so that the distance is exactly the row's.
    Main::characterObject(player->no)->setPosition(Vec3(0.0f));
    // Standing at minus the distance on z and facing +z, the witness has the player straight
    // ahead, not at its back.
    Character& w = witness(45, Vec3(0.0f, 0.0f, -r.distance));
    w.state = r.state;
    player->isMobile = r.riding;
    player->speed = r.speed;
    EXPECT_EQ(w.dodgeNearMiss(), r.dodges);
    // A dodge switches to escape2 with the player as target. Without one, the state given by the
    // row and the fresh witness's target of -1 must both survive.
    EXPECT_EQ(w.state, r.dodges ? st::escape2 : r.state);
    EXPECT_EQ(w.targetNo, r.dodges ? Main::playerNo : -1);
    EXPECT_EQ(w.preTalkText, r.dodges ? "あぶない" : "");
    // A near miss costs the player 10 points in the witness's opinion, counted here from 0.
    EXPECT_FLOAT_EQ(w.reputation[Main::playerNo], r.dodges ? -10.0f : 0.0f);
    w.isExit = true;
    Main::characterObject(w.no)->setPosition(Vec3(300.0f, 0.0f, 300.0f));
  }
}

// Covers the hand-over between two reactions of one frame: witnessMurder returns false for staff,
// so dodgeNearMiss still gets its turn and replaces the state just set.
TEST_F(ReactionsTest, StaffStartTheCaptureAndDodgeInTheSameFrame) {
  Main::English = true;
  // The player is at z = 5, so the gap is 1.1 m, under the limit of 1.3, and the speed of 2 is
  // over the limit of 1.5.
  Character& t = witness(1, Vec3(0.0f, 0.0f, 3.9f));
  player->nowMurder = true;
  player->isMobile = true;
  player->speed = 2.0f;
  // False is what lets the frame go on to the dodge; a fleeing student would have returned true
  // here.
  ASSERT_FALSE(t.witnessMurder());
  ASSERT_EQ(t.state, st::gotoCapture);
  EXPECT_TRUE(t.dodgeNearMiss());
  EXPECT_EQ(t.state, st::escape2);
  EXPECT_EQ(t.preTalkText, "Be careful!") << "the dodge's own line, over the warning";
  // The dodge replaces state and words but not the memory of the murderer.
  EXPECT_EQ(t.murderNo, Main::playerNo);
  // One goal for the capture and one for the dodge.
  EXPECT_EQ(calls.count(Call::newGoal, t.no), 2);
}

TEST_F(ReactionsTest, GameOverWitnessStandsStillAndTurnsToThePlayer) {
  Main::isGameOver = true;
  Character& s = witness(0);
  Character& other = witness(0, Vec3(3.0f, 0.0f, 0.0f));
  // The two are linked both ways, so that the checks below can show the talk ending on the
  // partner's side too, not just for the witness.
  s.isCommunicate = true;
  s.talkingNo = other.no;
  other.isCommunicate = true;
  other.talkingNo = s.no;
  // Weight and count start away from zero; otherwise their reset would go unnoticed.
  s.lookWeight = 0.7f;
  s.lookCount = 3;
  EXPECT_TRUE(s.witnessGameOver());
  EXPECT_EQ(calls.count(Call::GameOver, s.no), 1);
  // Having arrived at its goal is how the witness is kept standing still.
  EXPECT_TRUE(s.isGoal);
  EXPECT_FALSE(s.isCommunicate);
  EXPECT_FALSE(other.isCommunicate);
  EXPECT_EQ(s.preTalkText, "ひどいよ");
  EXPECT_EQ(s.lookTarget, Main::playerNo);
  EXPECT_EQ(s.lookWeight, 0.0f);
  EXPECT_EQ(s.lookCount, 0);

  // The dead player, second text; staff busy with a body or a capture, and those who do not see
  // the player, carry on.
  player->isDead = true;
  // From here the dead player brings other words: "什么?" in place of the reproach above.
  Main::English = true;
  Character& s2 = witness(0, Vec3(1.0f, 0.0f, 0.0f));
  EXPECT_TRUE(s2.witnessGameOver());
  EXPECT_EQ(s2.preTalkText, "什么?");
  Character& teacher = witness(1, Vec3(-1.0f, 0.0f, 0.0f));
  // The recorded GameOver call, not the return value, shows that the teacher reacted, since no
  // words give it away.
  teacher.witnessGameOver();
  EXPECT_EQ(teacher.preTalkText, "");  // staff say nothing
  EXPECT_EQ(calls.count(Call::GameOver, teacher.no), 1);
  // Both jobs outrank the end of the game: the call must return false and leave no GameOver
  // record.
  for (int busy : {st::gotoAccident, st::gotoCapture}) {
    Character& b = witness(1, Vec3(-2.0f, 0.0f, 0.0f));
    b.state = busy;
    EXPECT_FALSE(b.witnessGameOver());
    EXPECT_EQ(calls.count(Call::GameOver, b.no), 0);
  }
  // At z = 25, facing +z, this witness has the player 20 m behind its back.
  Character& away = witness(0, Vec3(0.0f, 0.0f, 25.0f));
  EXPECT_FALSE(away.witnessGameOver());
  // With the flag off, a witness close to the origin that could see the player must do nothing, so
  // the flag itself is the condition.
  Main::isGameOver = false;
  Character& late = witness(0, Vec3(0.5f, 0.0f, 0.0f));
  EXPECT_FALSE(late.witnessGameOver());
}

// Filled by position like the murder rows, so the order of the fields is part of the table.
struct ZombieCase {
  std::string name;
  int type = 0;
  int state = st::freetime;
  // The case names tell 50, a born zombie, from 51, one who turned. Only the maid treats the two
  // differently here.
  int zombieType = 50;
  std::string item;          // held object name, "" none
  bool fastTick = true;
  bool wall = false;
  // Expected.
  int newState = st::freetime;
  // The expected return value, which also decides whether target, words and goal are checked as
  // changed or untouched.
  bool reacts = false;
};

// The rows fix an order of choices. No tick, no view or an attack already running means no
// reaction; police attack; a maid attacks only one who turned; others attack if they hold an
// aiming weapon and flee if not. Being armed or in the police overrides a dodge in progress, which
// otherwise blocks a second one.
TEST_F(ReactionsTest, ZombieSightingByTable) {
  const std::vector<ZombieCase> cases = {
      {"a maid flees from a born zombie", 47, st::cafeMaid, 50, "", true, false, st::escape2, true},
      {"a maid goes for one who turned", 47, st::cafeMaid, 51, "", true, false, st::attack, true},
      {"a maid already attacking", 47, st::attack, 51, "", true, false, st::attack, false},
      {"police attack any zombie", 45, st::freetime, 50, "", true, false, st::attack, true},
      {"police already attacking", 45, st::attack, 50, "", true, false, st::attack, false},
      {"police dodging still attack", 45, st::escape2, 52, "", true, false, st::attack, true},
      {"a student flees", 0, st::freetime, 50, "", true, false, st::escape2, true},
      {"a student already dodging", 0, st::escape2, 50, "", true, false, st::escape2, false},
      {"an armed student fights, even while dodging", 0, st::escape2, 50, "Pistol", true, false,
       st::attack, true},
      {"a knife is no aiming weapon", 0, st::freetime, 50, "Knife", true, false, st::escape2, true},
      {"a teacher with a shotgun", 1, st::gotoCapture, 54, "Shotgun", true, false, st::attack, true},
      {"anyone attacking carries on", 0, st::attack, 50, "", true, false, st::attack, false},
      {"not on the fast tick", 0, st::freetime, 50, "", false, false, st::freetime, false},
      {"behind a wall", 0, st::freetime, 50, "", true, true, st::freetime, false},
  };
  for (const ZombieCase& k : cases) {
    SCOPED_TRACE(k.name);
    Character& z = put(k.zombieType, {Vec3(0.0f, 0.0f, 6.0f)});
    Character& w = witness(k.type);
    w.state = k.state;
    w.fastTick = k.fastTick;
    // Only the object is given, without an item number, so its name alone has to decide whether
    // the witness counts as armed: "Pistol" does, "Knife" does not.
    if (!k.item.empty()) w.holdItem = &world.createObject(k.item);
    // Halfway to the zombie at z = 6, and 20 m wide so that there is no looking past it.
    eng::SceneObject* wl = k.wall ? &wall(Vec3(0.0f, 1.6f, 3.0f), Vec3(20.0f, 3.0f, 0.1f)) : nullptr;
    EXPECT_EQ(w.spotZombie(), k.reacts);
    // The state asked for: the attack's routine hands an unarmed character on at once.
    EXPECT_EQ(k.reacts ? calls.last(Call::newGoal, w.no).a : w.state, k.newState);
    // A fresh witness has target -1, so a sighting that is refused must leave it so.
    EXPECT_EQ(w.targetNo, k.reacts ? z.no : -1);
    // A dodge starts in the same call and cries its own line over the sighting's.
    const std::string said = k.newState == st::escape2 ? "ゾンビだー" : "ゾンビだ";
    EXPECT_EQ(w.preTalkText, k.reacts ? said : "");
    // Even when the dodge runs within the same call, only one goal may be asked for.
    EXPECT_EQ(calls.count(Call::newGoal, w.no), k.reacts ? 1 : 0);
    for (Character* c : {&z, &w}) {
      c->isExit = true;
      Main::characterObject(c->no)->setPosition(Vec3(300.0f, 0.0f, 300.0f));
    }
    if (wl) wl->getComponent<eng::BoxCollider>()->setEnabled(false);
  }
}

// Rows are matched by position here too. attendedBy comes before the three flags for knowledge, so
// a missing value shifts them all.
struct BodyCase {
  std::string name;
  int type = 0;
  int state = st::freetime;
  int bodyType = 0;
  int attendedBy = -1;       // the body's targetedTeacher
  bool knowsMurderer = false;
  bool knowsBody = false;
  // Set by hand, because this test does not call witnessMurder.
  bool witnessedMurder = false;
  bool english = false;
  // Expected.
  int newState = st::freetime;
  bool endsFrame = false;
  // Not tied to endsFrame: one who leaves the body to another speaks, yet keeps its state and lets
  // the frame go on.
  std::string line;
};

// Who attends a body depends on type and on targetedTeacher. Teachers take charge only while it is
// -1, the nurse in either case, and police only for a police body that nobody attends. Students
// and maids flee. A known murderer, a known body or a murder just seen stops the reaction, as the
// student rows show.
TEST_F(ReactionsTest, BodyDiscoveryByTable) {
  const std::string charge = "Oh my!\nThat's horrible!\nWho could have done this!";
  const std::vector<BodyCase> cases = {
      {"a student finds a body", 0, st::freetime, 0, -1, false, false, false, false, st::escape, true,
       "死んでる"},
      {"a maid finds one, second text", 47, st::cafeMaid, 0, -1, false, false, false, true, st::escape,
       true, "Oh my gosh!\n What have you done!"},
      {"a student attacking ignores it", 0, st::attack, 0, -1, false, false, false, false, st::attack,
       false, ""},
      {"a known murderer blocks it", 0, st::freetime, 0, -1, true, false, false, false, st::freetime,
       false, ""},
      {"a known body causes nothing", 0, st::freetime, 0, -1, false, true, false, false, st::freetime,
       false, ""},
      {"a murder seen this frame comes first", 0, st::freetime, 0, -1, false, false, true, false,
       st::freetime, false, ""},
      {"a teacher takes charge", 1, st::freetime, 0, -1, false, false, false, true, st::gotoAccident,
       true, charge},
      {"a second teacher leaves it to the first", 3, st::freetime, 0, 60, false, false, false, false,
       st::freetime, false, "まかせる"},
      {"second text", 2, st::freetime, 0, 60, false, false, false, true, st::freetime, false,
       "It’s up to you"},
      {"a teacher chasing carries on", 1, st::gotoCapture, 0, -1, false, false, false, false,
       st::gotoCapture, false, ""},
      {"the nurse takes charge even when attended", 4, st::freetime, 0, 60, false, false, false,
       false, st::gotoAccident, true, "死んでる"},
      {"the nurse attacking still takes charge", 4, st::attack, 0, -1, false, false, false, false,
       st::gotoAccident, true, "死んでる"},
      {"police ignore a student's body", 45, st::freetime, 0, -1, false, false, false, false,
       st::freetime, false, ""},
      {"police attend a police body", 45, st::freetime, 45, -1, false, false, false, false,
       st::gotoAccident, true, "死んでる"},
      {"police leave an attended police body", 45, st::freetime, 45, 60, false, false, false, false,
       st::freetime, false, "まかせる"},
  };
  for (const BodyCase& k : cases) {
    SCOPED_TRACE(k.name);
    Main::English = k.english;
    Character& body = put(k.bodyType, {Vec3(0.0f, 0.0f, 4.0f)});
    body.isDead = true;
    body.targetedTeacher = k.attendedBy;
    Character& w = witness(k.type);
    w.state = k.state;
    w.fastTick = true;
    w.murderNo = k.knowsMurderer ? Main::playerNo : -1;
    w.deadNo = k.knowsBody ? body.no : -1;
    // witnessMurder in the same frame worked this out.
    w.witnessedMurder = k.witnessedMurder;
    // This call has to come first: besides looking for zombies it stores the dead character in
    // seenBody, which discoverBody then works from. It returns false because no zombie is about.
    ASSERT_FALSE(w.spotZombie());
    ASSERT_EQ(w.seenBody, body.no);
    EXPECT_EQ(w.discoverBody(), k.endsFrame);
    EXPECT_EQ(w.state, k.newState);
    EXPECT_EQ(w.preTalkText, k.line);
    // Leaving the body to someone else is only words, so it asks for no goal.
    EXPECT_EQ(calls.count(Call::newGoal, w.no), k.endsFrame ? 1 : 0);
    // The finder learns who is dead but not who did it, so murderNo stays -1.
    if (k.endsFrame) {
      EXPECT_EQ(w.deadNo, body.no);
      EXPECT_EQ(w.murderNo, -1);
    }
    for (Character* c : {&body, &w}) {
      c->isExit = true;
      Main::characterObject(c->no)->setPosition(Vec3(300.0f, 0.0f, 300.0f));
    }
  }
}

// spotZombie finds nothing within range and leaves seenBody at -1, and discoverBody must take that
// as nothing to report.
TEST_F(ReactionsTest, ABodyOutOfSightIsNoBody) {
  Character& body = put(0, {Vec3(0.0f, 0.0f, 20.0f)});  // beyond 15 m
  body.isDead = true;
  Character& w = witness(0);
  w.fastTick = true;
  EXPECT_FALSE(w.spotZombie());
  EXPECT_EQ(w.seenBody, -1);
  EXPECT_FALSE(w.discoverBody());
  EXPECT_EQ(w.state, st::freetime);
}

// ---------------------------------------------------------------------------------------------
// Combat operations.

struct CombatServicesTest : SightFixture {};

// A murderer is forgotten when dead, turned into a zombie, or no longer to be found under the
// number. Witnesses who are themselves dead or have left are passed over and keep even a dead
// murderer's number.
TEST_F(CombatServicesTest, UpdateMurderNoForgetsDeadTurnedAndVanishedMurderers) {
  Character& alive = put(0);
  Character& dead = put(0);
  dead.isDead = true;
  Character& turned = put(51);
  Character& vanished = put(50);
  struct Row {
    int murderer;
    bool witnessDead, witnessExit;
    int after;
  };
  // The number is copied now because the slot is cleared before the update runs.
  const int gone = vanished.no;
  const std::vector<Row> rows = {
      {alive.no, false, false, alive.no}, {dead.no, false, false, -1}, {turned.no, false, false, -1},
      {gone, false, false, -1},           {999, false, false, -1},     {dead.no, true, false, dead.no},
      {dead.no, false, true, dead.no},    {-1, false, false, -1},
  };
  // Kept in the order of the rows, so one index finds both a witness and what is expected of it.
  std::vector<Character*> witnesses;
  for (const Row& r : rows) {
    Character& w = put(0);
    w.murderNo = r.murderer;
    w.isDead = r.witnessDead;
    w.isExit = r.witnessExit;
    witnesses.push_back(&w);
  }
  // Cleared only after the last witness is put, so none of them can be given the freed number.
  Main::clearCharacterSlot(gone);
  // One call covers all characters; no witness is passed in.
  Character::updateMurderNo();
  for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(witnesses[k]->murderNo, rows[k].after) << "row " << k;
}

// Three ways lead to an aiming weapon: riding the vehicle numbered 4, an object with one of the
// six names, or one of certain item numbers together with an object in hand.
TEST_F(CombatServicesTest, IsAimWeapon) {
  Character& c = put(0);
  EXPECT_FALSE(c.isAimWeapon());
  c.isMobile = true;
  c.mobileNo = 4;  // the helicopter, empty-handed
  EXPECT_TRUE(c.isAimWeapon());
  c.mobileNo = 1;
  EXPECT_FALSE(c.isAimWeapon());
  c.isMobile = false;
  c.isItemHave = 107;  // a number without an object is nothing in hand
  EXPECT_FALSE(c.isAimWeapon());
  for (const char* n : {"flamegun", "Pistol", "Revolver", "SMG", "AssaultRifle", "Shotgun"}) {
    c.holdItem = &world.createObject(n);
    // 100 does not count by itself, as the renamed pistol below proves, so in this loop the name
    // alone decides.
    c.isItemHave = 100;
    EXPECT_TRUE(c.isAimWeapon()) << n;
  }
  // The name has to match as a whole; a suffix is enough to fail.
  c.holdItem = &world.createObject("Pistol(Clone)");
  EXPECT_FALSE(c.isAimWeapon());
  // The object still has the name that just failed, so now the number alone makes the difference.
  for (int item : {107, 108, 119}) {
    c.isItemHave = item;
    EXPECT_TRUE(c.isAimWeapon()) << item;
  }
  c.isItemHave = 109;
  EXPECT_FALSE(c.isAimWeapon());
}

TEST_F(CombatServicesTest, ZombieTurnAndCureTypeMaps) {
  // RestoreZombie reads the character's number, so the cast must reach up to 59, the highest
  // number used in the rows.
  fillTo(60);
  struct Row {
    int no, before, turned;
  };
  // makeZombie by type; nothing for a zombie.
  for (Row r : std::vector<Row>{{3, 0, 51}, {48, 1, 51}, {56, 4, 51}, {57, 45, 52}, {58, 47, 53},
                                {59, 41, 51}, {5, 50, 50}, {6, 54, 54}, {7, 52, 52}}) {
    Main::character(r.no)->type = r.before;
    // The character called on is not the one changed; the number passed in names the target.
    Main::character(0)->makeZombie(r.no);
    EXPECT_EQ(Main::character(r.no)->type, r.turned) << "type " << r.before;
  }
  // RestoreZombie by type and number; born zombies and humans stay as they are.
  for (Row r : std::vector<Row>{{3, 51, 0}, {47, 51, 0}, {48, 51, 1}, {53, 51, 1}, {54, 51, 2},
                                {55, 51, 3}, {56, 51, 4}, {57, 51, 40}, {58, 51, 41}, {59, 51, 51}, {10, 52, 45},
                                {11, 53, 47}, {12, 50, 50}, {13, 54, 54}, {14, 0, 0}, {15, 45, 45}}) {
    Main::character(r.no)->type = r.before;
    // Types 52 and 53 lead straight back to 45 and 47, but 51 is shared by several types, so the
    // number decides: 47 gives 0, 48 and 53 give 1, 54 gives 2. Number 59 has no entry and stays
    // 51.
    Main::character(0)->RestoreZombie(r.no);
    EXPECT_EQ(Main::character(r.no)->type, r.turned) << "number " << r.no << " type " << r.before;
  }
  // Numbers that name no character; the calls only have to return.
  Main::character(0)->makeZombie(-1);
  Main::character(0)->RestoreZombie(999);
}

TEST_F(CombatServicesTest, GunLineIsExactlyTwoPoints) {
  Character& c = put(0);
  c.gunLine(Vec3(1.0f), Vec3(2.0f));  // no line renderer: nothing to draw
  auto& lr = world.createObject("line").addComponent<eng::LineRenderer>();
  c.LR = &lr;
  // Three points beforehand show that gunLine sets the count itself and does not just overwrite
  // the first two.
  lr.setPositions({Vec3(0.0f), Vec3(1.0f), Vec3(2.0f)});
  c.gunLine(Vec3(1.0f, 2.0f, 3.0f), Vec3(4.0f, 5.0f, 6.0f));
  ASSERT_EQ(lr.positionCount(), 2);
  EXPECT_EQ(lr.getPosition(0), Vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(lr.getPosition(1), Vec3(4.0f, 5.0f, 6.0f));
  c.gunLine(Vec3(0.0f), Vec3(0.0f));
  EXPECT_EQ(lr.getPosition(0), lr.getPosition(1));
}

TEST_F(CombatServicesTest, GetDamage2LosesHealthAndDiesAtZero) {
  Character& c = put(0);
  c.hp = 10.0f;
  // 4 times 1.95 is 7.8, which leaves 2.2 of the 10 health points, so the character lives.
  c.getDamage2(Main::playerNo, "Spine", Vec3(0.0f), eng::kUp, 13.0f, 4.0f);
  EXPECT_FLOAT_EQ(c.hp, 10.0f - 4.0f * 1.95f);
  EXPECT_FALSE(c.isDead);
  EXPECT_EQ(calls.last(Call::getDamage2, c.no).a, Main::playerNo);
  EXPECT_EQ(calls.last(Call::getDamage2, c.no).text, "Spine");
  EXPECT_FLOAT_EQ(calls.last(Call::getDamage2, c.no).x, 13.0f);
  c.timer3 = 0.0f;  // past the hit cool-down
  // 8 times 1.95 is 15.6, more than the 2.2 left.
  c.getDamage2(Main::playerNo, "Spine", Vec3(0.0f), eng::kUp, 13.0f, 8.0f);
  EXPECT_TRUE(c.isDead);
  const float left = c.hp;
  // With the cool-down cleared again, only being dead can be what keeps the health from changing.
  c.timer3 = 0.0f;
  c.getDamage2(Main::playerNo, "Spine", Vec3(0.0f), eng::kUp, 13.0f, 8.0f);  // a corpse
  EXPECT_EQ(c.hp, left);
  // The hit on the corpse is recorded as well; it merely has no effect.
  EXPECT_EQ(calls.count(Call::getDamage2, c.no), 3);
}

// ---------------------------------------------------------------------------------------------
// In the school: real models, real heads, the whole frame.

TEST(ReactionsInTheSchool, AMurderInSightSendsAStudentFleeingAndATeacherToTheCapture) {
  eng::LogCapture quiet;
  StartedGame g;
  g.load();
  g.main->onButtonClick(1, 1);
  g.frames(2);
  Character* player = Main::character(Main::playerNo);
  Character* student = Main::character(10);
  Character* teacher = Main::character(Main::TeacherStartNo);
  ASSERT_TRUE(player && student && teacher);
  ASSERT_TRUE(student->playerHead && teacher->playerHead && player->playerHead);

  // The two stand in front of the player and face it.
  eng::SceneObject* p = Main::characterObject(Main::playerNo);
  const Vec3 fw = p->forward();
  const Vec3 side = p->right();
  // The point looked at takes the height of the one standing, so the character turns without
  // tilting up or down.
  auto stand = [&](int no, Vec3 at) {
    eng::SceneObject* o = Main::characterObject(no);
    o->setPosition(at);
    o->lookAt(Vec3(p->position().x, at.y, p->position().z));
  };
  // The student stands half a metre to one side and the teacher, a metre further back, half a
  // metre to the other, so neither blocks the other's view.
  stand(student->no, p->position() + fw * 3.0f + side * 0.5f);
  stand(teacher->no, p->position() + fw * 4.0f - side * 0.5f);
  // Checked before the murder, so that a failure here points to the staging and not to the
  // reactions.
  ASSERT_TRUE(student->lookable(Main::playerNo, 15.0f));
  ASSERT_TRUE(teacher->lookable(Main::playerNo, 15.0f));

  player->nowMurder = true;
  player->timer4 = 1.0f;  // the attack that set it is a second ago at most
  Main::humanKillerCount = 4;
  // A single frame has to carry both reactions, from sighting to new state.
  g.frames(1);
  EXPECT_EQ(student->state, Character::st::escape);
  EXPECT_EQ(student->murderNo, Main::playerNo);
  EXPECT_EQ(teacher->state, Character::st::gotoCapture);
  EXPECT_EQ(teacher->goalNo, Main::playerNo);
  EXPECT_EQ(Main::humanKillerCount, 0);
  ASSERT_TRUE(player->gameMessage);
  // The last witness of the frame names itself on the message line.
  EXPECT_NE(player->gameMessage->text().find("(#" + std::to_string(teacher->no + 1) + ")"),
            std::string::npos);
}

}  // namespace
}  // namespace game::testing
