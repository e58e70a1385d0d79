// The changing-room lockers, the way out of school and home, and life at home, on a hand-built
// school: the lockers, doors, seats, flats and spawn points the routines look up, characters
// with heads that see each other, and only the routines stepped (the characters' own frames are
// switched off, so a walk arrives when a test says so).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/npc/home_spots.h"
#include "game/world/one_room.h"
#include "tests/engine/expect_vec.h"
#include "tests/game/sight_fixture.h"
#include "tests/game/start_up_fixture.h"

namespace {

using eng::testing::expectNear;
using game::Character;
using game::Main;
using st = Character::st;

constexpr double kFrame = 1.0 / 60.0;  // s, the headless frame

// A test sets `state`, calls newGoal() to start that state's routine and then steps the world.
// Arrival is faked by setting `isGoal`, and a walk that ended short by setting `isGoal2`.
class LeavingSchool : public game::testing::SightFixture {
 protected:
  void SetUp() override {
    quiet.silence(true);
    // `speed4` is static and some tests set it to 7. Waits depend on it, so the plain seconds used
    // in most tests hold only when it starts at 1.
    Main::speed4 = 1.0f;
    // The points lie 3 m apart, so a goal position identifies its point. The words "bed" and
    // "sofa" in the names matter to the home tests, where the name of a spot decides who sits
    // there.
    for (int i = 0; i < 24; ++i) {
      eng::SceneObject& p = world.createObject(i == 6 || i == 13 ? "p" + std::to_string(i) + "_bed"
                                               : i == 7 || i == 12 ? "p" + std::to_string(i) + "_sofa"
                                                                   : "p" + std::to_string(i));
      p.setPosition(eng::Vec3(static_cast<float>(i) * 3.0f, 0.0f, -60.0f));
      main->points.emplace_back(&p);
    }
  }

  // The object at `path`, made with its missing parents (at their parents' origins); a new one is
  // placed at `pos` and turned by `yaw` in its parent's frame.
  eng::SceneObject& place(const std::string& path, eng::Vec3 pos = eng::Vec3(0.0f), float yaw = 0.0f) {
    // An object that exists already is returned as it stands, and `pos` and `yaw` are ignored.
    // That lets place() serve as a lookup as well.
    if (eng::SceneObject* o = world.find(path)) return *o;
    // The path must begin with '/', because a cut at 0 is what ends the recursion: "/a/b" first
    // makes "/a", which has no parent.
    const size_t cut = path.rfind('/');
    eng::SceneObject* parent = cut == 0 ? nullptr : &place(path.substr(0, cut));
    eng::SceneObject& o = world.createObject(path.substr(cut + 1), parent);
    o.setLocalPosition(pos);
    o.setLocalEulerAngles(eng::Vec3(0.0f, yaw, 0.0f));
    return o;
  }

  // Character `no` of `type` and `sex` at `pos`, facing +z; the numbers before it are filled
  // with headless bystanders far away.
  Character& person(int no, int type, int sex, eng::Vec3 pos = eng::Vec3(0.0f), bool head = true) {
    while (Main::castSize() < no) bystander();
    // put() adds to the end of the cast, so position and number agree only when numbers are asked
    // for in rising order. Asking for 5 and then 1 leaves a bystander in place 1, and just the
    // `no` field of the new character says 1.
    Character& c = put(type, {pos, 0.0f, head, false});
    c.no = no;
    c.sex = sex;
    // The stack gets its full size here because a test writes into its slots directly.
    c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
    c.setEnabled(false);
    return c;
  }
  void bystander() {
    // The cast size is read before the new one is added, so bystanders stand one metre apart in a
    // row, far outside the 10 m within which the onlookers react.
    Character& c = put(0, {eng::Vec3(900.0f, 0.0f, 900.0f + static_cast<float>(Main::castSize())), 0.0f, false});
    // The bystander is in the cast by now, so its own place is the size minus one.
    c.no = Main::castSize() - 1;
    c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
    c.setEnabled(false);
  }

  // Steps `s` seconds of frames; with `arriving` every walk arrives at once.
  void run(double s, Character* arriving = nullptr) {
    // Rounding keeps whole frame counts despite floating-point error: 0.5 s is 30 frames and 8 s
    // is 480.
    const int frames = static_cast<int>(std::lround(s / kFrame));
    for (int i = 0; i < frames; ++i) {
      // Set again before every frame, so that a further walk started during the run arrives as
      // well.
      if (arriving) arriving->isGoal = true;
      world.step();
    }
  }
  // Steps frames until `done` holds (at most `limit` seconds); the time it took.
  template <class Done>
  double runUntil(Done done, double limit, Character* arriving = nullptr) {
    double t = 0.0;
    // The condition is tested before the first step, so no frame passes if it holds already. A
    // limit of 0.1 s allows about six frames.
    while (!done() && t < limit) {
      if (arriving) arriving->isGoal = true;
      world.step();
      t += kFrame;
    }
    // A timeout is recorded as a failure but does not stop the test, so the lines after the call
    // still run.
    EXPECT_TRUE(done()) << "not within " << limit << " s";
    return t;
  }

  // A new cast for the next case: the last one's routines end and its numbers are free.
  void fresh() {
    // The routines have to be stopped while the cast can still be looked up by number; once the
    // lists are cleared, this loop would find nobody.
    for (int no = 0; no < Main::castSize(); ++no)
      if (Character* c = Main::character(no)) c->stopAll();
    Main::ch.clear();
    Main::chcc.clear();
  }

  // The local turn of `o` is the Euler angles `deg`.
  static bool turnedTo(const eng::SceneObject& o, eng::Vec3 deg) {
    // A quaternion and its negative are the same turn, hence the absolute value. The dot product
    // is the cosine of half the angle between the two turns, so about 1.6 degrees of difference
    // still pass.
    return std::abs(glm::dot(o.localRotation(), eng::euler(deg))) > 0.9999f;
  }
  // A closed door lies at its parent's origin, where place() puts it by default. A door placed
  // elsewhere would count as open from the start.
  static bool isOpen(const eng::SceneObject& door) { return door.localPosition() != eng::Vec3(0.0f); }

  eng::LogCapture quiet;
};

// ---- changing-room lockers -----------------------------------------------------------------------

TEST_F(LeavingSchool, ChangingRoomLockerByNumberAndSex) {
  struct Case {
    int no, sex;
    std::string_view locker;
  };
  // In these rows a girl gets the locker numbered one above her own number, so 5 gets locker6 and
  // 14 gets locker15. The boys 2, 7, 14, 22, 30 and 45 have lockers 1 to 6, while 9 and 40 share
  // locker7.
  const Case cases[] = {
      {5, 0, "/SCHOOL_ALL/lockers/locker6"},     {2, 1, "/SCHOOL_ALL/Menslockers/locker1"},
      {7, 1, "/SCHOOL_ALL/Menslockers/locker2"}, {14, 1, "/SCHOOL_ALL/Menslockers/locker3"},
      {22, 1, "/SCHOOL_ALL/Menslockers/locker4"}, {30, 1, "/SCHOOL_ALL/Menslockers/locker5"},
      {45, 1, "/SCHOOL_ALL/Menslockers/locker6"}, {9, 1, "/SCHOOL_ALL/Menslockers/locker7"},
      {40, 1, "/SCHOOL_ALL/Menslockers/locker7"}, {14, 0, "/SCHOOL_ALL/lockers/locker15"},
  };
  // Every locker faces its own way, so the stand point tells which one was chosen.
  float yaw = 0.0f;
  for (const Case& k : cases) {
    // The angle also serves as the x position. locker7 comes up twice; the second call returns the
    // first object and leaves its place and turn alone.
    eng::SceneObject& l = place(std::string(k.locker), eng::Vec3(yaw, 0.0f, 40.0f), yaw);
    place(std::string(k.locker) + "/door");
    yaw += 20.0f;
    (void)l;
  }
  Main::Auto = true;  // the player's own locker too
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.locker) + " for " + std::to_string(k.no));
    fresh();
    Character& c = person(k.no, 0, k.sex);
    c.clubNo = 2;
    c.state = st::gotoLocker;
    c.newGoal();
    const eng::SceneObject& l = *world.find(std::string(k.locker));
    // The goal is a point half a metre in front of the locker and not an object, so `goal` has to
    // be empty. The first locker, at z 40 with no turn, gives z 40.5.
    expectNear(c.goalPos, l.position() + 0.5f * l.forward(), 1e-4f);
    EXPECT_FALSE(c.goal);
  }
}

TEST_F(LeavingSchool, ChangesAtTheLockerBySexAndSport) {
  struct Case {
    std::string_view name;
    int sex, taikuNo, clubNo, cosNo;
    float speed;
    int wears;        // costume after the change
    int state;        // state it goes on in
    std::string_view said;
    std::string_view goes;  // the club routine that takes over at once announces where it goes
  };
  // A lesson (`taikuNo`) goes before a club: the tennis lesson boy is also in club 4 and still
  // ends up at tennis. Costume numbers depend on the sex, so the gym suit is 2 for a boy and 5 for
  // a girl. The karate lesson is done in uniform, while the karate club girl gets costume 11.
  const Case cases[] = {
      {"swimming boy", 1, 0, 2, 0, 1.0f, 1, st::toSwimmingClub, "水着にチェンジ", "水泳部へ行きます"},
      {"tennis lesson boy", 1, 1, 4, 0, 1.0f, 2, st::toTennisClub, "体操着にチェンジ", "テニスの授業へ行きます"},
      {"basketball boy", 1, 0, 5, 0, 7.0f, 2, st::toBaskeClub, "体操着にチェンジ", "バスケ部へ行きます"},
      {"karate lesson boy in gym suit", 1, 4, 0, 2, 1.0f, 0, st::toKarateClub, "制服にチェンジ",
       "空手の授業へ行きます"},
      {"swimming girl", 0, 0, 2, 1, 1.0f, 3, st::toSwimmingClub, "水着にチェンジ", "水泳部へ行きます"},
      {"tennis lesson girl", 0, 1, 0, 1, 7.0f, 5, st::toTennisClub, "体操着にチェンジ", "テニスの授業へ行きます"},
      {"basketball girl", 0, 0, 5, 1, 1.0f, 5, st::toBaskeClub, "体操着にチェンジ", "バスケ部へ行きます"},
      {"karate girl", 0, 0, 4, 1, 1.0f, 11, st::toKarateClub, "空手着にチェンジ", "空手部へ行きます"},
      {"game club girl", 0, 0, 3, 1, 1.0f, 1, st::freetime, "", ""},
  };
  // Number 5 uses locker6 as a girl and locker7 as a boy, so these two doors serve every row.
  eng::SceneObject& locker = place("/SCHOOL_ALL/lockers/locker6", eng::Vec3(0.0f, 0.0f, 40.0f));
  eng::SceneObject& door = place("/SCHOOL_ALL/lockers/locker6/door");
  place("/SCHOOL_ALL/Menslockers/locker7", eng::Vec3(5.0f, 0.0f, 40.0f));
  eng::SceneObject& boysDoor = place("/SCHOOL_ALL/Menslockers/locker7/door");
  (void)locker;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    Main::speed4 = k.speed;
    Character& c = person(5, 0, k.sex);
    c.taikuNo = k.taikuNo;
    c.clubNo = k.clubNo;
    c.cosNo = k.cosNo;
    c.state = st::gotoLocker;
    c.newGoal();
    eng::SceneObject& d = k.sex == 1 ? boysDoor : door;
    EXPECT_FALSE(isOpen(d)) << "opened before arriving";
    // Half a second passes without an arrival, which shows that the door waits for the walk to end
    // and not for a timer.
    run(0.5);
    EXPECT_FALSE(isOpen(d));
    runUntil([&] { return isOpen(d); }, 0.1, &c);
    expectNear(d.localPosition(), eng::Vec3(0.015f, 0.0f, 0.523f), 1e-5f);
    EXPECT_TRUE(turnedTo(d, eng::Vec3(0.0f, 90.0f, 0.0f)));

    // One second is fixed and five are divided by the game speed: 6 s at speed 1 and about 1.7 s
    // at speed 7. The costume is checked 0.1 s before and 0.1 s after that moment.
    const double change = 5.0 / k.speed + 1.0;
    run(change - 0.1);
    EXPECT_EQ(c.cosNo, k.cosNo) << "changed before the wait was over";
    run(0.2);
    // Club 3 has nothing to change into. The girl still walks to the locker, opens it and waits,
    // but leaves in her old costume, so the towel checks below do not apply.
    if (k.state == st::freetime) {
      EXPECT_EQ(c.state, st::freetime) << "nothing to change into: no second visit";
      EXPECT_EQ(c.cosNo, k.cosNo);
      EXPECT_FALSE(isOpen(d));
      continue;
    }
    if (k.sex == 0) {
      // The towel first, for as long again.
      EXPECT_EQ(c.cosNo, 4);
      EXPECT_EQ(c.shownCosNo, 4);
      EXPECT_EQ(c.preTalkText, "バスタオルにチェンジ");
      EXPECT_EQ(c.state, st::gotoLocker);
      // At speed 1 the clock stands at 6.1 s. This run ends at 11.8 s, just before the second
      // change at 12 s, and the next one ends at 12.2 s, just after it.
      run(change - 0.3);  // the towel came 0.1 s ago
      EXPECT_EQ(c.cosNo, 4);
      run(0.4);
    }
    EXPECT_EQ(c.cosNo, k.wears);
    EXPECT_EQ(c.shownCosNo, k.wears);
    // `preTalkText` holds only the latest line. The club routine starts in the same moment as the
    // change, so its announcement has already replaced the one about the costume.
    EXPECT_EQ(c.preTalkText, k.goes.empty() ? k.said : k.goes);
    EXPECT_EQ(c.state, k.state);
    EXPECT_FALSE(isOpen(d)) << "the door is closed again";
    EXPECT_TRUE(turnedTo(d, eng::Vec3(0.0f)));
  }
}

TEST_F(LeavingSchool, AnnouncesTheLessonOrTheClub) {
  struct Case {
    int taikuNo, clubNo;
    bool english;
    std::string_view said;
  };
  // The lesson again wins over the club: lesson 2 with club 5 announces swimming and not
  // basketball. Club 3 needs no kit, so nothing is said.
  const Case cases[] = {
      {1, 0, false, "テニスの授業です\nロッカーに行きます"}, {0, 1, true, "Tennis club\nI'll goto my locker"},
      {2, 5, true, "是游泳课。\n我要去储物柜那儿。"},     {0, 4, false, "空手部です\nロッカーに行きます"},
      {5, 0, false, "バスケの授業です\nロッカーに行きます"}, {0, 3, false, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.said));
    fresh();
    Main::English = k.english;
    Character& c = person(5, 0, 0);
    c.taikuNo = k.taikuNo;
    c.clubNo = k.clubNo;
    c.cosNo = 1;
    c.state = st::gotoLocker;
    c.newGoal();
    // No frame is stepped before this check, so the announcement has to come from newGoal()
    // itself.
    EXPECT_EQ(c.preTalkText, k.said);
  }
}

TEST_F(LeavingSchool, ChangingBackAfterSchool) {
  struct Case {
    std::string_view name;
    int no, sex, cosNo;
    bool changes;
    int wears;
  };
  // The uniform is 0 for boys and 19 for girls. Whoever wears it already skips the locker; any
  // other costume in the table leads back to it.
  const Case cases[] = {
      {"boy in uniform", 9, 1, 0, false, 0},   {"boy in swimwear", 9, 1, 1, true, 0},
      {"boy in gym suit", 9, 1, 2, true, 0},   {"girl in uniform", 5, 0, 19, false, 19},
      {"girl in swimsuit", 5, 0, 3, true, 19}, {"girl in costume 7", 5, 0, 7, true, 19},
      {"girl in karate suit", 5, 0, 11, true, 19},
  };
  place("/SCHOOL_ALL/lockers/locker6", eng::Vec3(0.0f, 0.0f, 40.0f));
  eng::SceneObject& door = place("/SCHOOL_ALL/lockers/locker6/door");
  place("/SCHOOL_ALL/Menslockers/locker7", eng::Vec3(5.0f, 0.0f, 40.0f));
  eng::SceneObject& boysDoor = place("/SCHOOL_ALL/Menslockers/locker7/door");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    Character& c = person(k.no, 0, k.sex);
    c.cosNo = k.cosNo;
    c.state = st::gotoLocker2;
    c.newGoal();
    // newGoal() alone must have moved the student on to the gate, since no frame has been stepped
    // yet.
    if (!k.changes) {
      EXPECT_EQ(c.state, st::gotoGate2);
      EXPECT_EQ(c.routine.name(), "stateGotoGate2");
      continue;
    }
    EXPECT_EQ(c.preTalkText, "ロッカーに行きます");
    eng::SceneObject& d = k.sex == 1 ? boysDoor : door;
    runUntil([&] { return isOpen(d); }, 0.1, &c);
    // At speed 1 each change takes 6 s. A girl goes through the towel here too, so her uniform
    // comes after a second wait of the same length.
    run(6.0 - 0.1);
    EXPECT_EQ(c.cosNo, k.cosNo);
    run(0.2);
    if (k.sex == 0) {
      EXPECT_EQ(c.shownCosNo, 4);
      EXPECT_EQ(c.preTalkText, "バスタオルにチェンジ");
      run(6.0);
    }
    EXPECT_EQ(c.cosNo, k.wears);
    EXPECT_EQ(c.shownCosNo, k.wears);
    EXPECT_EQ(c.preTalkText, "制服にチェンジ");
    EXPECT_FALSE(isOpen(d));
    // The locker rule of the gate does not send the student back.
    EXPECT_EQ(c.state, st::gotoGate2);
    EXPECT_EQ(c.routine.name(), "stateGotoGate2");
  }
}

TEST_F(LeavingSchool, WithoutALockerTheChangeHappensOnTheSpot) {
  Character& c = person(9, 0, 1, eng::Vec3(3.0f, 0.0f, 3.0f));
  c.clubNo = 2;
  c.goalPos = eng::Vec3(1.0f, 2.0f, 3.0f);
  c.state = st::gotoLocker;
  c.newGoal();
  // No locker was placed and no arrival is faked, so the change must neither look for a door nor
  // wait for a walk. The 6.1 s are one full change at speed 1 plus a small margin.
  run(6.1);
  EXPECT_EQ(c.cosNo, 1);
  EXPECT_EQ(c.state, st::toSwimmingClub);
}

// ---- leaving school -----------------------------------------------------------------------------

// Student 5 (door 6 of shoe locker 0) at its seat; onlookers around it.
class GoingHome : public LeavingSchool {
 protected:
  void SetUp() override {
    LeavingSchool::SetUp();
    seat = &place("/School/ClassRoom/Chair (5)", eng::Vec3(0.0f, 0.0f, 0.0f));
    // Seats are looked up by character number. The loop appends, so the list must be empty
    // beforehand for the seat to land in slot 5.
    for (int no = 0; no < 48; ++no) Main::studentChair.emplace_back(no == 5 ? seat : nullptr);
    // Doors hang closed at their lockers' origins.
    place("/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker (0)", eng::Vec3(40.0f, 0.0f, 0.0f), 90.0f);
    shoeDoor = &place("/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker (0)/door6");
    place("/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker (8)", eng::Vec3(50.0f, 0.0f, 0.0f), -90.0f);
  }
  eng::SceneObject* seat = nullptr;
  eng::SceneObject* shoeDoor = nullptr;
};

TEST_F(GoingHome, TheMissingBagDrawsTheOnlookersWhoSeeIt) {
  Character& victim = person(5, 0, 0, eng::Vec3(0.0f));
  victim.emotion = 20.0f;
  eng::SpriteRenderer* marks[3];
  // The marks start switched off, so finding the tears mark on later proves that the routine
  // turned it on.
  for (eng::SpriteRenderer*& m : marks) {
    m = &world.createObject("mark", &victim.object()).addComponent<eng::SpriteRenderer>();
    m->setEnabled(false);
  }
  victim.SmileImage = marks[0];
  victim.NamidaImage = marks[1];
  victim.WarnImage = marks[2];
  // In front and within 10 m, facing it: they see it (yaw 180 faces -z).
  const auto facing = [&](int no, eng::Vec3 at) -> Character& {
    Character& o = person(no, 0, 0, at);
    o.object().setEulerAngles(eng::Vec3(0.0f, 180.0f, 0.0f));
    o.state = st::freetime;
    return o;
  };
  Character& sees = facing(6, eng::Vec3(0.0f, 0.0f, 6.0f));
  Character& far = facing(7, eng::Vec3(0.0f, 0.0f, 11.0f));
  Character& behindWall = facing(8, eng::Vec3(2.0f, 0.0f, 6.0f));
  // The wall covers x 0.9 to 2.1 at z 3. The line from number 8 to the victim crosses z 3 at x 1
  // and is blocked, while number 6 looks along x 0 and number 13 passes at x 0.6.
  wall(eng::Vec3(1.5f, 1.5f, 3.0f), eng::Vec3(1.2f, 3.0f, 0.2f));
  // Numbers 9, 10 and 13 stand near with a clear view, so only fleeing, being dead and the type
  // can keep them from reacting.
  Character& fleeing = facing(9, eng::Vec3(-1.0f, 0.0f, 5.0f));
  fleeing.state = st::escape;
  Character& dead = facing(10, eng::Vec3(-2.0f, 0.0f, 5.0f));
  dead.isDead = true;
  Character& talking = facing(11, eng::Vec3(-3.0f, 0.0f, 5.0f));
  Character& partner = person(12, 0, 0, eng::Vec3(-30.0f, 0.0f, 30.0f));
  // The two talk to each other by number. The partner stands about 42 m away and cannot see the
  // scene, so its talk can end only because number 11 is called off. Slot 0 of the stack holds the
  // state that number 11 was in before the talk.
  talking.isCommunicate = partner.isCommunicate = true;
  talking.talkingNo = 12;
  partner.talkingNo = 11;
  talking.stateStack[0].state = st::freetime;
  talking.stackPoint = 1;
  Character& zombie = facing(13, eng::Vec3(1.0f, 0.0f, 5.0f));
  zombie.type = 50;

  victim.state = st::gotoGate2;
  victim.newGoal();
  run(8.0);  // the first wait is at most 8 s
  // No arrival was faked during the wait, so the victim is still on its way to the seat.
  EXPECT_EQ(victim.goal.get(), seat);
  // The victim was given no bag and nobody else holds one, so the loss is noticed on arrival at
  // the seat.
  runUntil([&] { return victim.preTalkText == "カバンが無い！"; }, 0.2, &victim);
  // Counted from these words, the crying pose starts at 2 s and the onlookers react at 4 s. The
  // runs stop at 1.9, 2.1, 3.9 and 4.1 s, one on each side of both moments.
  run(2.0 - 0.1);
  EXPECT_FALSE(victim.wait);
  run(0.2);
  EXPECT_TRUE(victim.wait) << "the crying pose holds it in place";
  run(2.0 - 0.2);
  EXPECT_EQ(sees.state, st::freetime);
  run(0.2);

  EXPECT_TRUE(victim.NamidaImage->enabled()) << "the tears mark";
  EXPECT_EQ(sees.state, st::Call);
  EXPECT_EQ(sees.reportNo, 5);
  expectNear(sees.goalPos, victim.object().position(), 1e-4f);
  EXPECT_EQ(sees.preTalkText, "まじで？");
  EXPECT_EQ(talking.state, st::Call);
  EXPECT_FALSE(talking.isCommunicate);
  EXPECT_FALSE(partner.isCommunicate) << "both sides of the talk end";
  for (const Character* o : {&far, &behindWall, &fleeing, &dead, &zombie}) {
    SCOPED_TRACE(o->no);
    EXPECT_NE(o->state, st::Call);
    EXPECT_NE(o->preTalkText, "まじで？");
  }

  // The crying lasts 15 s from the onlookers' reaction. The checks fall at 14.9 and 15.2 s after
  // it, and the mood may drop only at the end.
  run(15.0 - 0.2);
  EXPECT_TRUE(victim.wait);
  EXPECT_FLOAT_EQ(victim.emotion, 20.0f);
  run(0.3);
  EXPECT_FALSE(victim.wait);
  EXPECT_FLOAT_EQ(victim.emotion, -30.0f);
}

TEST_F(GoingHome, TheBagIsTakenBackFromThePlayerAndTheShoesChanged) {
  Character& player = person(2, 0, 1, eng::Vec3(30.0f, 0.0f, 30.0f), false);
  Character& c = person(5, 0, 0, eng::Vec3(0.0f));
  eng::SceneObject& torso = world.createObject("Torso", &c.object());
  c.playerTorso = &torso;
  eng::SceneObject& bag = world.createObject("bag");
  c.myBag = &bag;
  player.holdItem = &bag;
  // The bag is 214 in the player's hand but 14 in the back slot, so the number has to change when
  // the owner takes it back.
  player.isItemHave = 214;
  c.shoes = 1;

  c.state = st::gotoGate2;
  c.newGoal();
  run(8.0);
  runUntil([&] { return c.holdItem2 == &bag; }, 0.2, &c);
  EXPECT_EQ(c.isItemHave2, 14);
  EXPECT_TRUE(bag.isChildOf(c.object()));
  EXPECT_FALSE(player.holdItem);
  // An emptied slot must lose the object and its number together; -1 stands for nothing held.
  EXPECT_EQ(player.isItemHave, -1);

  // Computed while the door is closed. Opening shifts and turns it, so the same sum afterwards
  // would give a different point. The locker at x 40 faces +x, which puts the stand point at x
  // 40.5.
  const eng::Vec3 stand = shoeDoor->position() + 0.5f * shoeDoor->forward();
  runUntil([&] { return isOpen(*shoeDoor); }, 5.0, &c);
  expectNear(c.goalPos, stand, 1e-4f);
  expectNear(shoeDoor->localPosition(), eng::Vec3(0.203f, 0.0f, 0.196f), 1e-5f);
  EXPECT_TRUE(turnedTo(*shoeDoor, eng::Vec3(0.0f, -90.0f, 0.0f)));
  // The shoe change takes 10.5 s from the opening of the door, checked 0.1 s to either side.
  run(10.5 - 0.1);
  EXPECT_EQ(c.shoes, 1);
  run(0.2);
  EXPECT_EQ(c.shoes, 0);
  EXPECT_FALSE(isOpen(*shoeDoor));
  EXPECT_EQ(c.state, st::afterSchool);
  EXPECT_EQ(c.routine.name(), "stateAfterSchool");
}

TEST_F(GoingHome, TheBagOnThePlayersBackIsTakenBackToo) {
  Character& player = person(2, 0, 1, eng::Vec3(30.0f, 0.0f, 30.0f), false);
  Character& c = person(5, 0, 0, eng::Vec3(0.0f));
  eng::SceneObject& bag = world.createObject("bag", &player.object());
  c.myBag = &bag;
  // Here the bag is in the back slot and not in the hand, so the owner has to search both slots of
  // the player.
  player.holdItem2 = &bag;
  player.isItemHave2 = 14;
  c.state = st::gotoGate2;
  c.newGoal();
  run(8.0);
  runUntil([&] { return c.holdItem2 == &bag; }, 0.2, &c);
  EXPECT_EQ(c.isItemHave2, 14);
  EXPECT_FALSE(player.holdItem2);
  EXPECT_EQ(player.isItemHave2, -1);
}

TEST_F(GoingHome, AWalkBackToTheSeatIsPlannedAgainAtMostOncePerSecond) {
  Character& c = person(5, 0, 0, eng::Vec3(3.0f, 0.0f, 3.0f));
  eng::SceneObject& bag = world.createObject("bag", &c.object());
  c.myBag = &bag;
  // The owner carries its bag already, so nothing but the walk to the seat is being tested.
  c.holdItem2 = &bag;
  c.state = st::gotoGate2;
  c.newGoal();
  run(8.1);
  ASSERT_EQ(c.goal.get(), seat);
  // The first walk has been counted by now; only plans beyond this number are repeats.
  const int planned = calls.count(game::Call::calcPath, c.no);
  for (int f = 0; f < 180; ++f) {  // 3 s of walks that end short
    // A walk that ended short is reported in every frame. Planning on each report would give 180
    // plans, whereas one per second gives two or three, depending on when the second began.
    c.isGoal2 = true;
    world.step();
  }
  const int again = calls.count(game::Call::calcPath, c.no) - planned;
  EXPECT_GE(again, 2);
  EXPECT_LE(again, 3);
  EXPECT_EQ(c.goal.get(), seat) << "still on the way to the seat";
}

TEST_F(GoingHome, StaffChangeShoesAtTheirOwnDoors) {
  struct Case {
    int no, type;
    std::string door;
    eng::Vec3 open;
  };
  // These numbers lie beyond the 48 seat slots. Each door has its own open position, so the offset
  // also tells which door was used.
  const Case cases[] = {
      {50, 1, "/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker (8)/door3", {-0.13f, 0.0f, 0.47f}},
      {55, 3, "/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker (8)/door8", {-0.414f, 0.0f, 0.8f}},
      {56, 4, "/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker (8)/door1", {0.5f, 0.0f, -0.1f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.door);
    fresh();
    eng::SceneObject& door = place(k.door);
    Character& c = person(k.no, k.type, 0);
    c.shoes = 1;
    c.state = st::gotoGate2;
    c.newGoal();
    // The first wait can take 8 s, so the limit lies just above it.
    runUntil([&] { return isOpen(door); }, 8.2, &c);
    expectNear(door.localPosition(), k.open, 1e-5f);
    run(10.6);
    EXPECT_EQ(c.shoes, 0);
    EXPECT_EQ(c.state, st::afterSchool);
  }

  // The clerk goes back to the counter and sets off without a shoe change.
  fresh();
  eng::SceneObject& counter = place("/School/shopChair", eng::Vec3(7.0f, 0.0f, 7.0f));
  Character& clerk = person(54, 2, 0);
  clerk.shoes = 1;
  clerk.state = st::gotoGate2;
  clerk.newGoal();
  // The limit leaves no room for the 10.5 s of a shoe change, so reaching `afterSchool` in time
  // shows that it was skipped.
  runUntil([&] { return clerk.state == st::afterSchool; }, 8.2, &clerk);
  expectNear(clerk.goalPos, counter.position(), 1e-4f);  // it walked to the counter
  EXPECT_EQ(clerk.shoes, 1);
}

TEST_F(GoingHome, AFailedWalkToTheShoeLockerIsReplacedOnce) {
  Character& c = person(50, 1, 0, eng::Vec3(3.0f, 0.0f, 3.0f));
  eng::SceneObject& door = place("/SCHOOL_ALL/SCHOOL_EQUIP/shoesLocker (8)/door3");
  c.state = st::gotoGate2;
  c.newGoal();
  run(8.1);
  // Taken after the first walk was planned, so that exactly one further plan can be demanded
  // below.
  const int planned = calls.count(game::Call::calcPath, c.no);
  c.isGoal2 = true;
  world.step();
  EXPECT_EQ(calls.count(game::Call::calcPath, c.no), planned + 1) << "one walk to a point nearby";
  EXPECT_FALSE(c.isGoal2);
  EXPECT_FALSE(isOpen(door));
  // The second failed walk counts as an arrival, which keeps the character from planning walks
  // without end.
  c.isGoal2 = true;
  world.step();
  EXPECT_EQ(calls.count(game::Call::calcPath, c.no), planned + 1) << "and no second one";
  EXPECT_TRUE(isOpen(door)) << "the shoes are changed where it stands";
}

// ---- the walk home --------------------------------------------------------------------------------

TEST_F(GoingHome, HomeGoalsAndArrivalByNumber) {
  // Flats of 4 to 7; 5 lives on the left-hand side, so its "M" flat does not exist.
  for (int n = 4; n <= 7; ++n) {
    const std::string flat = std::string(n == 5 ? "/OneRooms/OneRoomL" : "/OneRooms/OneRoomM") + std::to_string(n);
    eng::SceneObject& f = place(flat, eng::Vec3(100.0f + 12.0f * static_cast<float>(n), 0.0f, -100.0f));
    game::OneRoom& room = f.addComponent<game::OneRoom>();
    room.home = &place(flat + "/home", eng::Vec3(0.0f, 0.0f, -2.5f));
  }
  eng::SceneObject& spawn = place("/WayPoint/Spawn", eng::Vec3(-50.0f, 0.0f, 0.0f));
  eng::SceneObject& spawn2 = place("/WayPoint/Spawn2", eng::Vec3(-60.0f, 0.0f, 0.0f));
  struct Case {
    int no, sex;
    int then;  // the state at home; -1 leaves the scene
  };
  // Numbers 0, 1 and 3 live in the house and walk to its points, 5 and 6 have a flat each, and 20
  // and 33 have no home here and leave through a spawn point.
  const Case cases[] = {{0, 1, st::home}, {1, 0, st::home}, {3, 0, st::home}, {5, 0, st::home2},
                        {6, 1, st::home2}, {20, 0, -1}, {33, 1, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.no);
    fresh();
    Character& c = person(k.no, 0, k.sex, eng::Vec3(0.0f));
    c.cosNo = 1;
    c.urine = 70.0f;
    c.emotion = 5.0f;
    c.isItemHave2 = 14;
    eng::SceneObject& bag = world.createObject("bag", &c.object());
    // Kinematic while carried, so that the later check proves the routine handed the bag over to
    // physics.
    bag.addComponent<eng::Rigidbody>().setKinematic(true);
    c.holdItem2 = &bag;
    c.skinRender = &c.object().addComponent<eng::SkinnedMeshRenderer>();
    c.state = st::afterSchool;
    c.newGoal();

    // Both values must change in newGoal(), before any frame: the bladder from 70 to 0 and the
    // mood from 5 to 15.
    EXPECT_FLOAT_EQ(c.urine, 0.0f);
    EXPECT_FLOAT_EQ(c.emotion, 15.0f);
    const eng::SceneObject* expected = nullptr;
    switch (k.no) {
      case 0: expected = main->points[9].get(); break;
      case 1: expected = main->points[11].get(); break;
      case 3: expected = main->points[16].get(); break;
      case 5: expected = world.find("/OneRooms/OneRoomL5/home"); break;
      case 6: expected = world.find("/OneRooms/OneRoomM6/home"); break;
      default: break;
    }
    if (expected) {
      EXPECT_EQ(c.goal.get(), expected);
    } else {
      // Either spawn point may be chosen, so the test accepts both.
      EXPECT_TRUE(c.goal == &spawn || c.goal == &spawn2);
    }

    run(0.5);
    EXPECT_EQ(c.state, st::afterSchool) << "still walking";
    // A boy's last words are the greeting. For a girl the pajama line has already replaced it, so
    // the wait ends on whichever of the two is showing.
    runUntil([&] { return c.preTalkText == "ただいま" || c.preTalkText == "パジャマにチェンジ"; }, 0.2, &c);
    EXPECT_EQ(bag.parent(), nullptr) << "the bag is put down";
    EXPECT_FALSE(bag.getComponent<eng::Rigidbody>()->isKinematic());
    EXPECT_FALSE(c.holdItem2);
    EXPECT_EQ(c.isItemHave2, -1);
    if (k.sex == 0) {
      EXPECT_EQ(c.shownCosNo, 6);
      EXPECT_EQ(c.cosNo, 1) << "the pajamas are only shown";
      EXPECT_EQ(c.preTalkText, "パジャマにチェンジ");
      // The pajamas hold a girl in `afterSchool` for 10 s, checked just before and just after the
      // end. A boy needs only one more frame.
      run(10.0 - 0.1);
      EXPECT_EQ(c.state, st::afterSchool);
      EXPECT_FALSE(c.isExit);
      run(0.2);
    } else {
      world.step();
    }
    if (k.then < 0) {
      // A character without a home here is hidden and marked as gone. Its state stays
      // `afterSchool`, and no routine may be left running.
      EXPECT_TRUE(c.isExit);
      EXPECT_FALSE(c.skinRender->enabled());
      EXPECT_EQ(c.state, st::afterSchool);
      EXPECT_TRUE(c.runningRoutineNames().empty());
    } else {
      EXPECT_FALSE(c.isExit);
      EXPECT_TRUE(c.skinRender->enabled());
      EXPECT_EQ(c.state, k.then);
    }
  }
}

TEST_F(GoingHome, SaysItIsNearlyHomeOnceWithinTenMetres) {
  Character& c = person(0, 0, 1, eng::Vec3(0.0f));
  // The goal is 30 m away at first. Moving the character to z 21 leaves 9 m, which is inside the
  // limit of ten.
  main->points[9]->setPosition(eng::Vec3(0.0f, 0.0f, 30.0f));
  c.state = st::afterSchool;
  c.newGoal();
  run(0.5);
  EXPECT_NE(c.preTalkText, "もうすぐ家だ");
  c.object().setPosition(eng::Vec3(0.0f, 0.0f, 21.0f));
  world.step();
  EXPECT_EQ(c.preTalkText, "もうすぐ家だ");
  // Overwriting the line exposes a repeat: if it were said in every frame, it would be back after
  // the half second.
  c.showTalkText("else");
  run(0.5);
  EXPECT_EQ(c.preTalkText, "else") << "said once, not every frame";
}

TEST_F(GoingHome, ACommuterWithoutSpawnPointLeavesWhereItStands) {
  Character& c = person(20, 0, 1, eng::Vec3(0.0f));
  c.state = st::afterSchool;
  c.newGoal();
  // Checked without a step, so a missing spawn point must be handled inside newGoal(). A boy is
  // used because a girl would first spend 10 s in pajamas.
  EXPECT_TRUE(c.isExit);
  EXPECT_EQ(c.preTalkText, "ただいま");
}

// ---- life at home ---------------------------------------------------------------------------------

TEST(HomeSpots, ByTheClockAndTheDraw) {
  using game::home::Spot;
  struct Case {
    int a;
    float at;
    Spot spot;
    int point;
  };
  // `at` is the time of day in seconds and `a` the draw. From 79200 (22:00) until just before
  // 21600 (06:00) the draw is ignored and the spot is B. By day, draws below 200 give A, below 300
  // B, below 600 a point, and the rest wander. The rows sit on both sides of these borders.
  const Case cases[] = {
      {0, 43200.0f, Spot::A, -1},       {199, 43200.0f, Spot::A, -1},    {200, 43200.0f, Spot::B, -1},
      {250, 43200.0f, Spot::B, -1},     {299, 43200.0f, Spot::B, -1},    {300, 43200.0f, Spot::Point, 1},
      {450, 43200.0f, Spot::Point, 20}, {599, 43200.0f, Spot::Point, 21}, {600, 43200.0f, Spot::Wander, -1},
      {999, 43200.0f, Spot::Wander, -1}, {999, 79199.0f, Spot::Wander, -1}, {0, 79200.0f, Spot::B, -1},
      {450, 82800.0f, Spot::B, -1},     {999, 0.0f, Spot::B, -1},        {100, 21599.0f, Spot::B, -1},
      {100, 21600.0f, Spot::A, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.a) + " at " + std::to_string(k.at));
    const game::home::Pick p = game::home::pickSpot(k.a, k.at);
    EXPECT_EQ(p.spot, k.spot);
    // The point number has a meaning only for Spot::Point, so the -1 in the other rows is not
    // compared.
    if (k.spot == Spot::Point) {
      EXPECT_EQ(p.point, k.point);
    }
  }
}

TEST_F(GoingHome, AtNightEveryCycleGoesToBed) {
  eng::SceneObject& flat = place("/OneRooms/OneRoomM5", eng::Vec3(100.0f, 0.0f, -100.0f));
  game::OneRoom& room = flat.addComponent<game::OneRoom>();
  room.home = &place("/OneRooms/OneRoomM5/home");
  room.chair = &place("/OneRooms/OneRoomM5/chair", eng::Vec3(2.5f, 0.0f, 1.0f), 180.0f);
  room.bed = &place("/OneRooms/OneRoomM5/bed", eng::Vec3(-2.5f, 0.4f, 2.5f), 90.0f);
  Character& resident = person(5, 0, 0, flat.position());
  Character& house = person(1, 0, 1, eng::Vec3(0.0f));
  // 23:00 and 01:00, one on each side of midnight, because the night wraps around the end of the
  // clock.
  for (float clock : {82800.0f, 3600.0f}) {
    SCOPED_TRACE(clock);
    main->datetime = clock;
    resident.state = st::home2;
    resident.newGoal();
    house.state = st::home;
    house.newGoal();
    for (int cycle = 0; cycle < 5; ++cycle) {
      EXPECT_EQ(resident.goal.get(), room.bed.get());
      // Point 13 is one of the two whose name carries "bed", so the house sleeper and the flat's
      // resident are tested on beds of different origin.
      EXPECT_EQ(house.goal.get(), main->points[13].get());
      resident.isGoal = house.isGoal = true;
      world.step();
      // One frame after arrival the sleeper must be exactly on the bed and not just near it.
      expectNear(resident.object().position(), room.bed->position(), 1e-4f);
      expectNear(house.object().position(), main->points[13]->position(), 1e-4f);
      run(20.1);  // the longest sleep of a cycle
    }
  }
}

TEST_F(GoingHome, ByDaySpotsAreSatOnOnlyByTheirWord) {
  // Over many day cycles, number 0 sits only at "sofa" spots and number 5 only at "chair" ones.
  eng::SceneObject& flat = place("/OneRooms/OneRoomM5", eng::Vec3(100.0f, 0.0f, -100.0f));
  game::OneRoom& room = flat.addComponent<game::OneRoom>();
  room.home = &place("/OneRooms/OneRoomM5/home");
  room.chair = &place("/OneRooms/OneRoomM5/chair", eng::Vec3(2.5f, 0.0f, 1.0f));
  room.bed = &place("/OneRooms/OneRoomM5/bed", eng::Vec3(-2.5f, 0.4f, 2.5f));
  main->points[1]->setName("p01_chair");  // a chair word: the flat sits on it, the house does not
  Character& house = person(0, 0, 1, eng::Vec3(0.0f));
  Character& resident = person(5, 0, 0, flat.position());
  // Noon, when the draw decides. At night both would only go to bed.
  main->datetime = 43200.0f;
  house.state = st::home;
  house.newGoal();
  resident.state = st::home2;
  resident.newGoal();
  int houseSat = 0, residentSat = 0;
  // This is 36000 frames, or ten minutes. Every walk arrives at once, so the draw gets many
  // chances to pick each kind of spot.
  for (int f = 0; f < 60 * 60 * 10; ++f) {
    house.isGoal = resident.isGoal = true;
    world.step();
    if (house.isSitdown) {
      ASSERT_TRUE(house.goal);
      EXPECT_NE(house.goal->name().find("sofa"), std::string::npos) << house.goal->name();
      ++houseSat;
    }
    if (resident.isSitdown) {
      ASSERT_TRUE(resident.goal);
      EXPECT_NE(resident.goal->name().find("chair"), std::string::npos) << resident.goal->name();
      ++residentSat;
    }
  }
  // The checks in the loop run only while someone sits. Without these two counts the test would
  // also pass if nobody ever sat down.
  EXPECT_GT(houseSat, 0);
  EXPECT_GT(residentSat, 0);
}

TEST_F(GoingHome, AtNightAHouseGuestKeepsItsGoal) {
  eng::SceneObject& kept = place("/kept", eng::Vec3(5.0f, 0.0f, 5.0f));
  Character& guest = person(9, 0, 1, eng::Vec3(0.0f));
  main->datetime = 82800.0f;
  // Set before newGoal(), because neither that call nor a later night cycle may replace it.
  guest.goal = &kept;
  guest.state = st::home;
  guest.newGoal();
  for (int cycle = 0; cycle < 3; ++cycle) {
    EXPECT_EQ(guest.goal.get(), &kept);
    run(31.0, &guest);
  }
}

TEST_F(GoingHome, AsleepInBedACycleOnlyWaits) {
  // The `Sleep` flag alone moves between the two states. The sitting parameters exist but have no
  // transition, so they cannot pull the character out of its sleep.
  constexpr const char* kController = R"({
    "parameters": [{"name": "Sleep", "type": "bool"}, {"name": "SitDown", "type": "bool"},
                   {"name": "SitDown2", "type": "bool"}],
    "states": [{"name": "idle", "length": 1.0, "loop": true}, {"name": "Sleep", "length": 3.0, "loop": true}],
    "transitions": [{"from": "idle", "to": "Sleep", "conditions": [{"parameter": "Sleep", "mode": "true"}], "duration": 0.1},
                    {"from": "Sleep", "to": "idle", "conditions": [{"parameter": "Sleep", "mode": "false"}], "duration": 0.1}]
  })";
  eng::SceneObject& flat = place("/OneRooms/OneRoomM5", eng::Vec3(100.0f, 0.0f, -100.0f));
  game::OneRoom& room = flat.addComponent<game::OneRoom>();
  room.home = &place("/OneRooms/OneRoomM5/home");
  room.chair = &place("/OneRooms/OneRoomM5/chair", eng::Vec3(2.5f, 0.0f, 1.0f));
  room.bed = &place("/OneRooms/OneRoomM5/bed", eng::Vec3(-2.5f, 0.4f, 2.5f));
  Character& c = person(5, 0, 0, flat.position());
  auto& a = c.object().addComponent<eng::Animator>();
  a.setController(eng::AnimatorController::parse(kController, "test", "character"));
  c.anim = &a;
  main->datetime = 82800.0f;
  c.state = st::home2;
  c.newGoal();
  // The first cycle walks to the bed and lies down.
  c.isGoal = true;
  // Half a second is enough for the 0.1 s blend into the sleep. The character's own frames are
  // switched off, so the test has to call CacheUpdate() itself.
  for (int f = 0; f < 30; ++f) {
    world.step();
    c.CacheUpdate();
  }
  ASSERT_TRUE(c.isAnime("Sleep"));
  // The walk to the bed is included in this count, so any increase is a walk planned while asleep.
  const int planned = calls.count(game::Call::calcPath, c.no);
  // Two minutes cover at least six cycles, as one sleeps for 20 s at the longest.
  for (int f = 0; f < 60 * 120; ++f) {
    world.step();
    c.CacheUpdate();
  }
  EXPECT_EQ(calls.count(game::Call::calcPath, c.no), planned) << "asleep in bed: no walks for two minutes";
  EXPECT_TRUE(c.isAnime("Sleep"));
  expectNear(c.object().position(), room.bed->position(), 1e-4f);
}

// ---- on the real school -----------------------------------------------------------------------

// The loaded school from just before 18:00 at speed 7 for a few game minutes: every school
// person is sent to the gate, the ones in a club costume to the changing room first, and nobody
// is left crying or past the talk stack.
TEST(EveningOnTheRealSchool, EveryoneLeavesForTheGateOrTheLocker) {
  game::testing::StartedGame g;
  g.load();
  Main::speed4 = 7.0f;
  g.main->onButtonClick(1, 12);  // start without zombies
  g.frames(2);
  g.main->timeSchedule = 8.0f;  // club time
  // Twenty seconds before 18:00 on the game clock, so the run passes the moment at which the
  // school empties.
  g.main->datetime = 64800.0f - 20.0f;
  std::vector<int> clubCostume(static_cast<size_t>(Main::castSize()), 0);
  for (int no = 0; no < Main::castSize(); ++no) {
    Character* c = Main::character(no);
    if (!c) continue;
    c->urine = 0.0f;  // nobody's bladder sends it to the toilet on the way out
    const bool boyKit = c->sex == 1 && c->cosNo == 1;
    const bool girlKit = c->sex == 0 && (c->cosNo == 3 || c->cosNo == 4 || c->cosNo == 5 || c->cosNo == 6 || c->cosNo == 11);
    // Noted before the run because costumes change during it. A boy counts only in costume 1, so
    // one in the gym suit falls under the stricter check below.
    clubCostume[static_cast<size_t>(no)] = boyKit || girlKit;
  }
  const int before = g.calls.count(game::Call::newGoal);
  // The frame limit keeps a stopped clock from hanging the test, and the assertion after the loop
  // makes sure that 18:05 was really reached.
  for (int f = 0; f < 200 && g.main->datetime < 64800.0f + 300.0f; ++f) g.frames(1);
  ASSERT_GE(g.main->datetime, 64800.0f + 300.0f);
  EXPECT_GT(g.calls.count(game::Call::newGoal), before);
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    // Types above 39, the player and the dead are not sent home, so they are left out.
    if (!c || c->type > 39 || c->IsPlayer() || c->isDead) continue;
    SCOPED_TRACE(no);
    const game::CallNote asked = g.calls.last(game::Call::newGoal, no);
    // The last request is for the gate even if the student is now on the way to the locker. The
    // detour is therefore made while that request is handled and is not a request of its own.
    EXPECT_EQ(asked.a, st::gotoGate2);
    if (clubCostume[static_cast<size_t>(no)]) {
      // Some may have changed already and moved on, so the later states are accepted as well as
      // the locker.
      EXPECT_TRUE(c->state == st::gotoLocker2 || c->state == st::gotoGate2 || c->state == st::afterSchool) << c->state;
    } else {
      EXPECT_TRUE(c->state == st::gotoGate2 || c->state == st::afterSchool) << c->state;
    }
    EXPECT_GE(c->stackPoint, 0);
    EXPECT_LE(c->stackPoint, 79);
    const eng::Animator* a = c->anim.get();
    // The crying pose is allowed for someone whose bag is really missing, so only the two together
    // are wrong.
    EXPECT_FALSE(a && a->currentState().isName("APPREHENDED") && c->myBag) << "crying with its bag";
  }
}

}  // namespace
