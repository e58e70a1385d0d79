// The day phases move the whole school: a cast of 48 students (the player among them), six class
// teachers, the shop clerk, the principal and the nurse, with the desks, seats, spawn points,
// flats and shop the phases send them to.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/navigation/nav_agent.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/core/game.h"
#include "game/world/one_room.h"
#include "game/world/point.h"
#include "game_fixture.h"

namespace {

using game::Call;
using game::Character;
using game::Main;
using st = Character::st;

constexpr int kCast = 57;  // 0..47 students, 48..53 class teachers, 54 clerk, 55 principal, 56 nurse
constexpr int kClerk = 54, kPrincipal = 55, kNurse = 56;
// These numbers are spawned with sex 1. The staff are not listed, so the nurse counts as female,
// which the measurement phase depends on.
const std::set<int> kBoys = {7, 14, 22, 30, 34, 36, 40, 45};

// The animator needs these four parameters because the morning phases reset them; one looping
// state is enough, since no test looks at the motion itself.
constexpr const char* kController = R"({
  "parameters": [{"name": "speed", "type": "float"}, {"name": "SitDown", "type": "bool"},
                 {"name": "Crouch", "type": "bool"}, {"name": "APPREHENDED", "type": "bool"}],
  "states": [{"name": "idle", "length": 1.0, "loop": true}]
})";

// Students are type 0, class teachers 1, and the three single posts follow from their number:
// clerk 54 gives 2, principal 55 gives 3, nurse 56 gives 4.
int typeOf(int no) {
  if (no < Main::TeacherStartNo) return 0;
  if (no < kClerk) return 1;
  return no - kClerk + 2;
}

// The tests call a phase of Main directly and then read what each character was told to do. The
// state a phase asked for is read through askedState, and calls counts how often each character
// was given a new goal, so a phase that should do nothing can be told from one that repeats the
// same order.
class DayPhases : public game::testing::GameFixture {
 protected:
  static void SetUpTestSuite() { game::registerComponents(); }

  void SetUp() override {
    controller_ = eng::AnimatorController::parse(kController, "test", "character");
    // The floating texts are created from this resource. Its copies appear in the world as
    // "point(Clone)", the name the study bonus test searches for.
    world.resources().add("point", R"({"name": "point", "components": [{"type": "TextMesh"}, {"type": "point"}]})");

    main->audioSource = &main->object().addComponent<eng::AudioSource>();
    main->se = world.service<eng::Audio>().addClip("chime", 1.0f);

    // Main gets no pointer to the shop, the chairs, the nurse's seat or the flats. Names and
    // parents are the link between them, so renaming an object here breaks the phases that look it
    // up.
    eng::SceneObject& school = world.createObject("School");
    shop2 = &world.createObject("shop2", &school);
    shopChair = &world.createObject("shopChair", &school);
    eng::SceneObject& staffRoom = world.createObject("TeacherRoom", &school);
    // Seven seats, the first without a number: "Chair", "Chair (1)" up to "Chair (6)". The six
    // class teachers use 0 to 5 and the principal uses 6.
    for (int k = 0; k <= 6; ++k)
      staffChairs.push_back(&world.createObject(k == 0 ? "Chair" : "Chair (" + std::to_string(k) + ")", &staffRoom));
    for (int k = 0; k < Main::classMax; ++k) {
      eng::SceneObject& room = world.createObject(k == 0 ? "ClassRoom" : "ClassRoom (" + std::to_string(k) + ")", &school);
      world.createObject("Teacher", &room).setPosition(eng::Vec3(20.0f * k, 0.0f, 30.0f));
    }
    eng::SceneObject& wayPoint = world.createObject("WayPoint");
    home = &world.createObject("home", &wayPoint);
    home->setPosition(eng::Vec3(300.0f, 0.0f, -172.0f));
    nurseSeat = &world.createObject("nurse", &wayPoint);

    // Flats of 4 to 7; 5 lives on the left-hand side, so its "M" flat does not exist.
    eng::SceneObject& rooms = world.createObject("OneRooms");
    for (int n = 4; n <= 7; ++n) {
      eng::SceneObject& flat = world.createObject(std::string(n == 5 ? "OneRoomL" : "OneRoomM") + std::to_string(n), &rooms);
      // The flats stand 12 m apart, number 4 at x = 340 and number 7 at x = 376, so each one has a
      // home position of its own.
      flat.setPosition(eng::Vec3(292.0f + 12.0f * n, 0.0f, -211.0f));
      eng::SceneObject& h = world.createObject("home", &flat);
      h.setPosition(flat.position() + eng::Vec3(0.0f, 0.0f, -2.5f));
      flat.addComponent<game::OneRoom>().home = &h;
    }

    main->Spawn = &world.createObject("Spawn");
    // The two spawn points lie 200 m apart on x. Characters are scattered by 4 m at most around
    // them, so x alone tells which one was used.
    main->Spawn->setPosition(eng::Vec3(100.0f, 0.0f, 0.0f));
    main->Spawn2 = &world.createObject("Spawn2");
    main->Spawn2->setPosition(eng::Vec3(-100.0f, 0.0f, 0.0f));
    for (int i = 0; i < 24; ++i) {
      eng::SceneObject& p = world.createObject("point" + std::to_string(i));
      // Each point has its own x equal to its index, so comparing positions shows exactly which
      // entry of the list a character was given.
      p.setPosition(eng::Vec3(static_cast<float>(i), 0.0f, -50.0f));
      main->points.emplace_back(&p);
    }

    for (int no = 0; no < kCast; ++no) {
      // Characters are spawned in number order, because their type, their sex and the index of
      // their desk all follow from the number.
      Character& c = spawn(typeOf(no), kBoys.count(no) ? 1 : 0);
      c.object().setPosition(eng::Vec3(static_cast<float>(no), 0.0f, 5.0f));
      auto& a = c.object().addComponent<eng::Animator>();
      a.setController(controller_);
      c.anim = &a;
      // The head carries the floating texts.
      c.playerHead = &world.createObject("Head", &c.object());
      c.playerHead->setLocalPosition(eng::Vec3(0.0f, 1.6f, 0.0f));
      // Free time is the idle state from which the phases are allowed to call a character away.
      // The 80 health is the value a morning refill restores, and 2000 money lies above the
      // morning minimum of 1000, so tests that check the top-up must lower it first.
      c.state = st::freetime;
      c.hpMax = 80.0f;
      c.money = 2000;
      if (no < Main::TeacherStartNo) {
        eng::SceneObject& desk = world.createObject("desk" + std::to_string(no));
        desk.setPosition(eng::Vec3(static_cast<float>(no), 0.0f, 40.0f));
        // Desks are appended in number order, which makes the index in studentChair the student's
        // number.
        Main::studentChair.emplace_back(&desk);
      }
    }
    // Announcements appear on the player's message text, so one widget on the player is enough for
    // message() to read them.
    player().gameMessage = &world.createObject("message").addComponent<eng::Text>();
  }

  Character& ch(int no) { return *Main::character(no); }
  Character& player() { return ch(Main::playerNo); }
  eng::SceneObject* deskOf(int no) { return main->getMyDesk(no); }
  std::string message() { return player().gameMessage->text(); }
  int chimes() {
    int n = 0;
    // Adds 1 for each played clip named "chime". The list keeps growing until clearPlayed, so the
    // result is the total since then and not the number for the last phase.
    for (const auto& r : world.service<eng::Audio>().played()) n += r.clip == "chime";
    return n;
  }
  // One counter per character. Comparing the whole list before and after a call shows that nobody
  // at all got a new order, not even one that repeats the old state.
  std::vector<int> requests() {
    std::vector<int> r;
    for (int no = 0; no < Main::castSize(); ++no) r.push_back(calls.count(Call::newGoal, no));
    return r;
  }
  // The class with PE in the lesson just started, read from its students' lockers trip.
  int peClassIndex() {
    // Finds the first student on the way to the lockers and turns the class number, which counts
    // from 1, into an index from 0. The player is passed over because no phase moves it while it
    // is played. Students must be back in free time before a lesson starts, or a trip left from
    // the round before would be reported.
    for (int no = 0; no < Main::TeacherStartNo; ++no)
      if (no != Main::playerNo && ch(no).state == st::gotoLocker) return Main::getMyClassNo(no) - 1;
    return -1;
  }
  void moveTo(Character& c, eng::SceneObject* place, eng::Vec3 offset = eng::Vec3(0.0f)) {
    c.object().setPosition(place->position() + offset);
  }

  std::shared_ptr<const eng::AnimatorController> controller_;
  eng::SceneObject *shop2 = nullptr, *shopChair = nullptr, *home = nullptr, *nurseSeat = nullptr;
  std::vector<eng::SceneObject*> staffChairs;
};

// ------------------------------------------------------------------------------------------------
// The start of the school day.

TEST_F(DayPhases, GotoSchoolStartsTheDayForEverySchoolCharacterOnce) {
  // The state must differ from gotoSchool or the call would return at once. The clock is 10 s past
  // 07:00 and the counter is at 1, so both resets become visible.
  main->state = st::finStudy;
  main->datetime = 25210.0f;
  main->timeSchedule = 1.0f;
  Main::startStudy.fill(true);
  // One student below the minimum of 1000 and one above it: 500 is raised to 1000, while 1500 is
  // left alone.
  ch(5).money = 500;
  ch(6).money = 1500;
  ch(9).state = st::escape;
  ch(9).hp = 3.0f;
  // A student and a class teacher carry yesterday's leftovers: sitting, crouching, arrested,
  // asleep, frozen, tired and in the wrong shoes. Any of these surviving the morning would hold
  // them back on their way to the gate.
  for (int no : {5, 50}) {
    ch(no).anim->setFloat("speed", 2.0f);
    ch(no).anim->setBool("SitDown", true);
    ch(no).anim->setBool("Crouch", true);
    ch(no).anim->setBool("APPREHENDED", true);
    ch(no).isCrouch = ch(no).sleep = ch(no).freeze = ch(no).wait = true;
    ch(no).shoes = 1;
    ch(no).power = 10.0f;
  }
  // This one is numbered after the cast, so the loop over kCast below does not cover it and it is
  // checked on its own.
  Character& zombie = spawn(50);
  zombie.state = st::zombie;

  main->GotoSchool();

  EXPECT_EQ(main->state, st::gotoSchool);
  EXPECT_EQ(main->datetime, 25200.0f);
  EXPECT_EQ(main->timeSchedule, 0.0f);
  for (bool f : Main::startStudy) EXPECT_FALSE(f);
  for (int no = 0; no < kCast; ++no) {
    // Number 2 is the player and 9 is fleeing. The rest must be sent exactly once; a second order
    // would start their way over again.
    if (no == Main::playerNo || no == 9) continue;
    EXPECT_EQ(askedState(ch(no)), st::gotoGate) << no;
    EXPECT_EQ(calls.count(Call::newGoal, no), 1) << no;
  }
  // The player is not moved, and one who flees keeps fleeing; both get the morning's refill.
  EXPECT_EQ(askedState(player()), st::freetime);
  EXPECT_EQ(player().money, 2000);
  EXPECT_EQ(askedState(ch(9)), st::escape);
  EXPECT_EQ(ch(9).hp, 80.0f);
  EXPECT_EQ(askedState(zombie), st::zombie);
  EXPECT_EQ(calls.count(Call::newGoal, zombie.no), 0);

  EXPECT_EQ(ch(5).money, 1000);
  EXPECT_EQ(ch(6).money, 1500);
  for (int no : {5, 50}) {
    const Character& c = ch(no);
    EXPECT_EQ(c.anim->getFloat("speed"), 0.0f);
    EXPECT_FALSE(c.anim->getBool("SitDown"));
    EXPECT_FALSE(c.anim->getBool("Crouch"));
    EXPECT_FALSE(c.anim->getBool("APPREHENDED"));
    EXPECT_FALSE(c.isCrouch || c.sleep || c.freeze || c.wait);
    EXPECT_EQ(c.shoes, 0);
    EXPECT_EQ(c.power, 100.0f);
    EXPECT_EQ(c.hp, 80.0f);
  }

  // The loop calls it once more in the next frame: the day has begun already.
  const std::vector<int> before = requests();
  // Money and clock are changed on purpose: a second run of the morning would raise the 10 to 1000
  // and set the clock back to 25200.
  ch(5).money = 10;
  main->datetime = 25201.0f;
  main->GotoSchool();
  EXPECT_EQ(requests(), before);
  EXPECT_EQ(ch(5).money, 10);
  EXPECT_EQ(main->datetime, 25201.0f);
}

TEST_F(DayPhases, GotoSchoolRevivesDeadStaffButNotDeadStudents) {
  // A class teacher and the nurse killed yesterday, the nurse also buried (gone from school).
  for (int no : {49, kNurse}) {
    // A dead character lies turned over, with its agent and animator switched off. The revival
    // must undo each of these, or the character would be alive but unable to walk.
    Character& c = ch(no);
    c.isDead = true;
    c.hp = 0.0f;
    c.power = 0.0f;
    c.state = st::freetime;
    c.isGoal = c.isGoal2 = true;
    c.object().setRotation(eng::euler(0.0f, 45.0f, 0.0f));
    c.rb = &c.object().addComponent<eng::Rigidbody>();
    c.agent = &c.object().addComponent<eng::NavMeshAgent>();
    c.agent->setEnabled(false);
    c.agent->setUpdatePosition(false);
    c.anim->setEnabled(false);
  }
  ch(kNurse).isExit = true;
  // A student killed in the corridor (its body hidden by the look code) and one buried.
  Character& lying = ch(10);
  // This body and the buried one below are both dead with a hidden skin; the difference that
  // counts is isExit. Only the body still at school is shown again.
  lying.isDead = true;
  lying.hp = 0.0f;
  lying.state = st::freetime;
  lying.skinRender = &lying.object().addComponent<eng::SkinnedMeshRenderer>();
  lying.skinRender->setEnabled(false);
  Character& buried = ch(11);
  buried.isDead = buried.isExit = true;
  buried.state = st::freetime;
  buried.skinRender = &buried.object().addComponent<eng::SkinnedMeshRenderer>();
  buried.skinRender->setEnabled(false);
  buried.Baloon = &world.createObject("balloon11", &buried.object());
  buried.Baloon->setActive(false);
  const eng::Vec3 buriedAt = buried.object().position();

  main->GotoSchool();

  for (int no : {49, kNurse}) {
    const Character& c = ch(no);
    SCOPED_TRACE(no);
    EXPECT_FALSE(c.isDead);
    EXPECT_FALSE(c.isExit);
    EXPECT_FALSE(c.isGoal || c.isGoal2);
    EXPECT_EQ(c.hp, 80.0f);
    EXPECT_EQ(c.power, 100.0f);
    const eng::Vec3 p = c.object().position();
    EXPECT_TRUE(p == main->Spawn->position() || p == main->Spawn2->position());
    // A quaternion and its negative describe the same rotation, so the absolute dot product with
    // the identity is compared with 1. The revived character must stand upright instead of keeping
    // the 45 degree turn.
    EXPECT_NEAR(std::abs(glm::dot(c.object().rotation(), eng::Quat(1.0f, 0.0f, 0.0f, 0.0f))), 1.0f, 1e-5f);
    EXPECT_TRUE(c.agent->enabled());
    EXPECT_TRUE(c.agent->updatePosition());
    EXPECT_TRUE(c.agent->updateRotation());
    EXPECT_TRUE(c.anim->enabled());
    EXPECT_TRUE(c.rb->isKinematic());  // animated body again
    // Revived to free time, then sent to the gate with everyone else.
    EXPECT_EQ(askedState(c), st::gotoGate);
  }

  EXPECT_TRUE(lying.isDead);
  // The refill reaches this body too, since health is restored to 80 without looking at isDead. It
  // stays dead and gets no goal, so hp above 0 does not mean alive.
  EXPECT_EQ(lying.hp, 80.0f);
  EXPECT_TRUE(lying.skinRender->enabled());
  EXPECT_EQ(askedState(lying), st::freetime);
  EXPECT_EQ(calls.count(Call::newGoal, lying.no), 0);

  // A buried student stays buried: no body stood up at home.
  EXPECT_TRUE(buried.isDead);
  EXPECT_TRUE(buried.isExit);
  EXPECT_FALSE(buried.skinRender->enabled());
  EXPECT_FALSE(buried.Baloon->activeSelf());
  EXPECT_EQ(buried.object().position(), buriedAt);
  EXPECT_EQ(calls.count(Call::newGoal, buried.no), 0);
}

TEST_F(DayPhases, GotoSchoolBringsBackThoseWhoWentHome) {
  Character& c = ch(12);
  c.isExit = true;
  c.rb = &c.object().addComponent<eng::Rigidbody>();
  // A new rigidbody must start out non-kinematic; otherwise the check after the phase would pass
  // without the phase having done anything.
  ASSERT_FALSE(c.rb->isKinematic());
  c.anim->setEnabled(false);
  c.skinRender = &c.object().addComponent<eng::SkinnedMeshRenderer>();
  eng::SceneObject& hair = world.createObject("hair", &c.object());
  c.myHair = &hair.addComponent<eng::MeshRenderer>();
  eng::SceneObject& glasses = world.createObject("megane", &c.object());
  c.myMegane = &glasses.addComponent<eng::MeshRenderer>();
  eng::SceneObject& band = world.createObject("band", &c.object());
  c.armBand = &band.addComponent<eng::MeshRenderer>();
  // The arm band has a flag of its own, set here so that its renderer is expected to come back
  // along with body, hair and glasses.
  c.isArmBand = true;
  for (eng::Renderer* r : std::initializer_list<eng::Renderer*>{c.skinRender.get(), c.myHair.get(), c.myMegane.get(), c.armBand.get()})
    r->setEnabled(false);
  c.Baloon = &world.createObject("balloon", &c.object());
  c.Baloon->setActive(false);

  main->GotoSchool();

  EXPECT_FALSE(c.isExit);
  EXPECT_TRUE(c.rb->isKinematic());
  EXPECT_TRUE(c.anim->enabled());
  EXPECT_TRUE(c.skinRender->enabled());
  EXPECT_TRUE(c.myHair->enabled());
  EXPECT_TRUE(c.myMegane->enabled());
  EXPECT_TRUE(c.armBand->enabled());
  EXPECT_TRUE(c.Baloon->activeSelf());
  EXPECT_EQ(askedState(c), st::gotoGate);
}

TEST_F(DayPhases, GotoSchoolTurnsZombifiedStaffBackIntoStaff) {
  // Both ends of the class teacher range and the three single posts. Type 51 overwrites the old
  // type, so the phase has to work it out again from the character's number.
  const std::map<int, int> expected = {{48, 1}, {53, 1}, {kClerk, 2}, {kPrincipal, 3}, {kNurse, 4}};
  for (const auto& [no, type] : expected) {
    ch(no).type = 51;
    ch(no).shoes = 1;
  }
  ch(20).type = 51;  // a student who turned stays a zombie
  ch(20).state = st::zombie;

  main->GotoSchool();

  for (const auto& [no, type] : expected) {
    EXPECT_EQ(ch(no).type, type) << no;
    EXPECT_EQ(ch(no).shoes, 0) << no;
    EXPECT_EQ(askedState(ch(no)), st::gotoGate) << no;
  }
  EXPECT_EQ(ch(20).type, 51);
  EXPECT_EQ(askedState(ch(20)), st::zombie);
  EXPECT_EQ(calls.count(Call::newGoal, 20), 0);
}

// ------------------------------------------------------------------------------------------------
// Lessons.

TEST_F(DayPhases, GotoClassRoomPutsOneClassAtPeAndTheRestAtTheirDesks) {
  std::set<int> classesSeen;
  std::map<int, int> sports;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    // Each seed draws another class and sport, and the cast is put back to free time each round so
    // that the orders found afterwards belong to this lesson.
    SCOPED_TRACE(seed);
    world.random().setSeed(seed);
    main->state = st::finStudy;
    // The counter is at 2 because at 3 and 4 an assembly or a measurement may take the place of
    // the lesson.
    main->timeSchedule = 2.0f;
    Main::startStudy.fill(true);
    for (int no = 0; no < kCast; ++no) {
      ch(no).state = st::freetime;
      ch(no).taikuNo = 0;
    }
    // Number 30 is busy with a capture and must keep at it, whether its class has PE or not.
    ch(30).state = st::gotoCapture;
    world.service<eng::Audio>().clearPlayed();

    main->GotoClassRoom();

    ASSERT_EQ(main->state, st::gotoClassRoom);
    EXPECT_EQ(chimes(), 1);
    for (bool f : Main::startStudy) EXPECT_FALSE(f);
    const int c = peClassIndex();
    ASSERT_GE(c, 0);
    ASSERT_LT(c, Main::classMax);
    classesSeen.insert(c);
    // Classes have eight students, so c * 8 + 1 is the second student of class c. That is neither
    // the player (2) nor the busy student (30), so its sport can be trusted to be the one drawn
    // for the class.
    const int sport = ch(c * 8 + 1).taikuNo;
    ++sports[sport];
    for (int no = 0; no < kCast; ++no) {
      const Character& x = ch(no);
      // Class teachers have a class number as well, so they fall under pe with their students. The
      // type test keeps the clerk, the principal and the nurse out.
      const bool pe = Main::getMyClassNo(no) == c + 1 && (x.type == 0 || x.type == 1);
      if (no == 30) {
        EXPECT_EQ(askedState(x), st::gotoCapture);
      } else if (pe && x.type == 0) {
        // The player gets the sport like its classmates but is not sent to the lockers, since the
        // person at the controls decides where it goes.
        EXPECT_EQ(x.taikuNo, sport) << no;
        if (no != Main::playerNo) {
          EXPECT_EQ(askedState(x), st::gotoLocker) << no;
        }
      } else if (pe) {
        // The teacher of the PE class stays in free time and is not sent to the staff room chair.
        EXPECT_EQ(x.state, st::freetime) << no;
      } else {
        EXPECT_EQ(x.taikuNo, 0) << no;
        if (no == Main::playerNo) continue;
        EXPECT_EQ(askedState(x), st::gotoClassRoom) << no;
        // The principal's class-room round takes a free-time spot of its own at once.
        if (x.type == 3) continue;
        EXPECT_EQ(x.goal.get(), deskOf(no)) << no;
        EXPECT_NE(x.goal.get(), nullptr) << no;
      }
    }
  }
  // Sixty draws must reach all six classes. The sports that turn up are 1, 2, 4 and 5; neither 0
  // nor 3 may ever be drawn.
  EXPECT_EQ(classesSeen.size(), 6u);
  EXPECT_EQ(sports.count(3), 0u);
  EXPECT_EQ(sports.count(0), 0u);
  for (int s : {1, 2, 4, 5}) EXPECT_GT(sports[s], 0) << s;
}

TEST_F(DayPhases, PeSportsAreDrawnWithSwimmingTwiceAsLikely) {
  std::map<int, int> sports;
  world.random().setSeed(7);
  for (int i = 0; i < 2000; ++i) {
    main->state = st::finStudy;
    main->timeSchedule = 2.0f;
    // Resetting the students is enough here, since peClassIndex looks at nobody else.
    for (int no = 0; no < Main::TeacherStartNo; ++no) ch(no).state = st::freetime;
    main->GotoClassRoom();
    const int c = peClassIndex();
    ++sports[ch(c * 8 + 1).taikuNo];
  }
  EXPECT_EQ(sports.size(), 4u);
  // Sport 2 is expected in 0.4 of the lessons and 1, 4 and 5 in 0.2 each, together 1. With 2000
  // draws the usual spread is about 0.01, so the tolerances are wide, and the fixed seed makes the
  // result repeatable.
  EXPECT_NEAR(sports[2] / 2000.0, 0.4, 0.05);
  for (int s : {1, 4, 5}) EXPECT_NEAR(sports[s] / 2000.0, 0.2, 0.04) << s;
}

TEST_F(DayPhases, GotoClassRoomDoesNothingWhileALessonAssemblyOrMeasurementRuns) {
  for (int phase : {st::gotoClassRoom, st::allSchoolMeetings, st::physicalMeasure}) {
    main->state = phase;
    main->timeSchedule = 3.0f;
    // The flags are set to true because a lesson start clears them: finding one still true shows
    // that the call returned before it did anything. The counter of 3 would otherwise allow an
    // assembly.
    Main::startStudy.fill(true);
    const std::vector<int> before = requests();
    main->GotoClassRoom();
    EXPECT_EQ(main->state, phase);
    EXPECT_EQ(requests(), before);
    EXPECT_TRUE(Main::startStudy[0]);
    EXPECT_EQ(chimes(), 0);
  }
}

TEST_F(DayPhases, TaikuClassAnnouncesTheSportAndSendsTheClassToTheLockers) {
  struct Case {
    bool english;
    int classNo, sport;
    const char* text;
  };
  // The class index counts from 0 and the message from 1, so index 2 is announced as 3. Despite
  // its name, English selects the Chinese texts here, and false selects the Japanese ones. Sport 3
  // has no name, so its message has a gap.
  const Case cases[] = {
      {true, 2, 1, "3课：网球课"},         {false, 2, 1, "3組はテニスの授業です"},
      {true, 0, 2, "1课：游泳课"},         {false, 5, 4, "6組は空手の授業です"},
      {true, 3, 5, "4课：篮球课"},         {false, 1, 5, "2組はバスケットの授業です"},
      {false, 1, 3, "2組はの授業です"},
  };
  for (const Case& k : cases) {
    Main::English = k.english;
    main->TaikuClass(k.classNo, k.sport);
    EXPECT_EQ(message(), k.text);
  }
  // The language flag is static, so it is put back for whichever test runs next in this process.
  Main::English = false;
}

TEST_F(DayPhases, TaikuClassOfThePlayersClassGivesThePlayerTheSport) {
  Main::startStudy.fill(true);
  // One classmate is already heading for the lockers, and the class teacher is on the way to a
  // lesson. The first must not be sent again; the second must be released to free time.
  ch(4).state = st::gotoLocker;
  ch(48).state = st::gotoClassRoom;
  main->TaikuClass(0, 4);

  // Starting PE clears the lesson flag of this class alone; the other five keep theirs.
  EXPECT_FALSE(Main::startStudy[0]);
  for (int k = 1; k < Main::classMax; ++k) EXPECT_TRUE(Main::startStudy[static_cast<size_t>(k)]);
  EXPECT_EQ(player().taikuNo, 4);
  EXPECT_EQ(askedState(player()), st::freetime);  // not moved while the player plays
  EXPECT_EQ(calls.count(Call::newGoal, player().no), 0);
  // Already on the way to the lockers: no new trip, and the sport is left as it was.
  EXPECT_EQ(calls.count(Call::newGoal, 4), 0);
  for (int no : {0, 1, 3, 5, 6, 7}) {
    EXPECT_EQ(askedState(ch(no)), st::gotoLocker) << no;
    EXPECT_EQ(ch(no).taikuNo, 4) << no;
  }
  EXPECT_EQ(askedState(ch(8)), st::freetime);
  EXPECT_EQ(askedState(ch(48)), st::freetime);
  EXPECT_EQ(calls.count(Call::newGoal, 48), 1);
  // Number 49 teaches the next class, so this lesson does not concern it and it gets no order.
  EXPECT_EQ(calls.count(Call::newGoal, 49), 0);
}

// ------------------------------------------------------------------------------------------------
// Assembly and measurement.

TEST_F(DayPhases, AboutOneNineOClockLessonInFiveIsAnAssemblyAndOneTenOClockInSevenAMeasurement) {
  // The counter at the start of the lesson, the phase it may turn into and the expected share. One
  // in seven is about 0.143, so both that and the 0.15 given here lie within the tolerance of
  // 0.03.
  for (const auto& [counter, phase, share] : {std::tuple{3.0f, st::allSchoolMeetings, 0.20},
                                              std::tuple{4.0f, st::physicalMeasure, 0.15}}) {
    world.random().setSeed(11);
    int hits = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
      // Put back before each draw, because a phase already running makes GotoClassRoom return
      // without drawing.
      main->state = st::finStudy;
      main->timeSchedule = counter;
      main->GotoClassRoom();
      hits += main->state == phase;
    }
    EXPECT_NEAR(hits / static_cast<double>(n), share, 0.03) << phase;
  }
  // Other lessons are always lessons.
  world.random().setSeed(11);
  for (float counter : {2.0f, 5.0f, 6.0f, 7.0f}) {
    for (int i = 0; i < 200; ++i) {
      main->state = st::finStudy;
      main->timeSchedule = counter;
      main->GotoClassRoom();
      ASSERT_EQ(main->state, st::gotoClassRoom) << counter;
    }
  }
}

TEST_F(DayPhases, AnAssemblyCallsEveryoneButTheClerk) {
  Main::startStudy.fill(true);
  // Number 3 is dealing with an accident, a state the assembly must not interrupt.
  ch(3).state = st::gotoAccident;
  main->AllSchoolMeetings();

  EXPECT_EQ(main->state, st::allSchoolMeetings);
  EXPECT_EQ(message(), "これより全校集会が行われます");
  EXPECT_EQ(chimes(), 1);
  for (bool f : Main::startStudy) EXPECT_FALSE(f);
  for (int no = 0; no < kCast; ++no) {
    if (no == Main::playerNo) continue;
    // The clerk stays in free time, number 3 keeps its accident, and the rest are called.
    const int want = no == kClerk ? st::freetime : no == 3 ? st::gotoAccident : st::allSchoolMeetings;
    EXPECT_EQ(askedState(ch(no)), want) << no;
  }
  // Nobody has PE and nobody goes to a desk while it lasts.
  const std::vector<int> before = requests();
  // A counter of 3 is the hour at which a new assembly could be drawn. With one already running,
  // neither the lesson nor a second assembly may give anybody an order.
  main->timeSchedule = 3.0f;
  main->GotoClassRoom();
  main->AllSchoolMeetings();
  EXPECT_EQ(requests(), before);

  Main::English = true;
  // Without leaving the assembly state first, the second call would be ignored and the message
  // would stay Japanese.
  main->state = st::finStudy;
  main->AllSchoolMeetings();
  EXPECT_EQ(message(), "所有学校会议");
  Main::English = false;
}

TEST_F(DayPhases, TheMeasurementCallsTheGirlsAndTheNurseOnly) {
  main->physicalMeasure();
  EXPECT_EQ(main->state, st::physicalMeasure);
  EXPECT_EQ(message(), "これより身体測定が行われます");
  EXPECT_EQ(chimes(), 1);
  for (int no = 0; no < kCast; ++no) {
    if (no == Main::playerNo) continue;
    // Students not listed in kBoys are called, and the nurse is the one member of staff to join
    // them.
    const bool called = (no < Main::TeacherStartNo && !kBoys.count(no)) || no == kNurse;
    EXPECT_EQ(askedState(ch(no)), called ? st::physicalMeasure : st::freetime) << no;
  }
  // A nurse recorded as male is not sent.
  main->state = st::finStudy;
  ch(kNurse).state = st::freetime;
  // The nurse is picked by number or type but also has to pass the test on sex, so changing sex
  // alone is enough to leave her out.
  ch(kNurse).sex = 1;
  Main::English = true;
  main->physicalMeasure();
  EXPECT_EQ(ch(kNurse).state, st::freetime);
  EXPECT_EQ(message(), "身体检测");
  Main::English = false;
  // Once running, a second call changes nothing.
  const std::vector<int> before = requests();
  main->physicalMeasure();
  EXPECT_EQ(requests(), before);
}

TEST_F(DayPhases, AnAssemblyAndAMeasurementCanFollowOnTheSameMorning) {
  uint32_t seed = 1;
  for (;; ++seed) {
    // Both events must follow each other under one seed. At about 0.2 * 0.15 = 0.03 that takes
    // some 33 seeds on average, so reaching 500 means the second phase is being blocked.
    ASSERT_LT(seed, 500u);
    world.random().setSeed(seed);
    main->state = st::finStudy;
    main->timeSchedule = 3.0f;
    main->GotoClassRoom();
    if (main->state != st::allSchoolMeetings) continue;
    // The break ends the assembly. Without it, GotoClassRoom would find the assembly still running
    // and never draw the measurement.
    main->FreeTime();
    main->timeSchedule = 4.0f;
    main->GotoClassRoom();
    if (main->state == st::physicalMeasure) break;
  }
  // The girls went from the assembly to the measurement; the boys stayed where the assembly
  // put them, since the break moves nobody who is not in a lesson.
  EXPECT_EQ(askedState(ch(0)), st::physicalMeasure);
  EXPECT_EQ(askedState(ch(7)), st::allSchoolMeetings);
}

// ------------------------------------------------------------------------------------------------
// Goals by phase.

TEST_F(DayPhases, SetMyStateChoosesTheGoalOfThePhase) {
  // It gets number 57. No desk or staff chair belongs to it, so its class-room goal is expected to
  // be null while its state still changes.
  Character& extra = spawn(0);  // a character numbered past the staff
  struct Case {
    int phase, no;
    eng::SceneObject* goal;
  };
  const std::vector<Case> cases = {
      {st::gotoClassRoom, kClerk, shopChair},
      {st::gotoClassRoom, 48, staffChairs[0]},
      {st::gotoClassRoom, 49, staffChairs[1]},
      {st::gotoClassRoom, 53, staffChairs[5]},
      {st::gotoClassRoom, kPrincipal, staffChairs[6]},
      {st::gotoClassRoom, kNurse, nurseSeat},
      {st::gotoClassRoom, extra.no, nullptr},
      {st::gotoClassRoom, 13, Main::studentChair[13].get()},
      {st::gotoSchool, 13, Main::studentChair[13].get()},
      {st::afterSchool, 13, nullptr},  // the home places list is empty
      {st::gotoShop, 13, shop2},
      {st::finStudy, 13, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.phase) + " " + std::to_string(k.no));
    main->state = k.phase;
    Character& c = ch(k.no);
    c.state = st::freetime;
    // The goal is emptied first, so that one left from the case before cannot pass for the right
    // answer.
    c.goal = nullptr;
    const int asked = calls.count(Call::newGoal, c.no);
    main->setMyState(k.no);
    EXPECT_EQ(askedState(c), k.phase);
    // The principal's class-room round takes a free-time spot of its own at once.
    if (!(k.phase == st::gotoClassRoom && c.type == 3)) {
      EXPECT_EQ(c.goal.get(), k.goal);
    }
    EXPECT_EQ(calls.count(Call::newGoal, c.no), asked + 1);
  }
  // A home place, when there is one, is the evening's goal.
  eng::SceneObject& h = world.createObject("home13");
  // The list is indexed by character number, so it needs 14 entries for number 13 to have a place.
  Main::home.resize(14);
  Main::home[13] = &h;
  main->state = st::afterSchool;
  main->setMyState(13);
  EXPECT_EQ(askedGoal(ch(13)), h.path());
  // Numbers below 0 and past the end of the cast must simply return; reading a slot for them would
  // be out of range.
  main->setMyState(-1);
  main->setMyState(500);
}

// ------------------------------------------------------------------------------------------------
// Breaks and the study bonus.

TEST_F(DayPhases, FreeTimeEndsTheLesson) {
  main->state = st::gotoClassRoom;
  Main::startStudy.fill(true);
  for (int no = 0; no < kCast; ++no) ch(no).state = st::gotoClassRoom;
  // Numbers 8 to 15 are the second class, sent to PE. They come back through free time with their
  // sport cleared, while those at their desks move on to finStudy.
  for (int no = 8; no < 16; ++no) {
    ch(no).state = st::gotoLocker;
    ch(no).taikuNo = 2;
  }
  // Neither of these is in a lesson, so the end of the lesson must not move them.
  ch(20).state = st::allSchoolMeetings;
  ch(21).state = st::escape;

  main->FreeTime();

  EXPECT_EQ(main->state, st::finStudy);
  for (bool f : Main::startStudy) EXPECT_FALSE(f);
  EXPECT_EQ(chimes(), 0);
  for (int no = 8; no < 16; ++no) {
    EXPECT_EQ(askedState(ch(no)), st::freetime) << no;
    EXPECT_EQ(ch(no).taikuNo, 0) << no;
  }
  for (int no : {0, 16, 47, 48, 55}) EXPECT_EQ(askedState(ch(no)), st::finStudy) << no;
  EXPECT_EQ(askedState(ch(20)), st::allSchoolMeetings);
  EXPECT_EQ(askedState(ch(21)), st::escape);

  const std::vector<int> before = requests();
  main->FreeTime();
  EXPECT_EQ(requests(), before);
}

TEST_F(DayPhases, TheStudyBonusNeedsThePlayerWithinTwoMetresOfTheDesk) {
  struct Case {
    float away;
    bool automatic;
    bool granted;
  };
  // The limit of 2 m is inclusive: 2.0 earns the bonus and 2.01 does not. The last case is well
  // within reach but fails because the character is playing by itself.
  for (const Case& k : {Case{0.0f, false, true}, Case{2.0f, false, true}, Case{2.01f, false, false},
                        Case{0.5f, true, false}}) {
    SCOPED_TRACE(k.away);
    // The mission table is emptied each round, or the 1 from an earlier success would show up in a
    // case that grants nothing.
    main->mis1 = {};
    Main::Auto = k.automatic;
    player().inteli = 10.0f;
    moveTo(player(), deskOf(Main::playerNo), eng::Vec3(k.away, 0.0f, 0.0f));
    main->state = st::gotoClassRoom;
    main->FreeTime();
    EXPECT_EQ(player().inteli, k.granted ? 15.0f : 10.0f);
    EXPECT_EQ(main->mis1.locked[1], k.granted ? 1 : 0);
    eng::SceneObject* text = world.find("point(Clone)");
    EXPECT_EQ(text != nullptr, k.granted);
    if (text) {
      // The floating text shows what it is given from its first frame on.
      EXPECT_EQ(text->getComponent<game::point>()->text, "+5 智力");
      EXPECT_EQ(text->getComponent<game::point>()->col, eng::kWhite);
      // The search passes over inactive objects, so switching the text off keeps it from being
      // found in the next case, where none is expected.
      text->setActive(false);
    }
    player().pointTimer = -1.0f;  // the next case is not within the floating texts' 0.3 s
  }
  Main::Auto = false;
}

TEST_F(DayPhases, StudyingThroughADayGivesTwentyFiveAndCompletesTheMissions) {
  player().inteli = 80.0f;
  moveTo(player(), deskOf(Main::playerNo), eng::Vec3(1.0f, 0.0f, 0.0f));
  // Each lesson and break adds 5. Mission 1 is completed by the first bonus, while mission 24
  // waits until the total reaches 100.
  for (int i = 0; i < 4; ++i) {
    main->GotoClassRoom();
    main->FreeTime();
    EXPECT_EQ(main->mis1.locked[1], 1) << i;
    // 85, 90, 95, then 100 at the fourth break.
    EXPECT_EQ(main->mis1.locked[24], i < 3 ? 0 : 1) << i;
  }
  EXPECT_EQ(player().inteli, 100.0f);
  // A mission goes from 0 to 1 when completed and to 2 when its reward is taken; the bonus may
  // raise 0 to 1 but must never bring 2 back down.
  main->mis1.locked[1] = 2;  // the reward was taken: a later break does not reopen it
  main->GotoClassRoom();
  main->ClubTime();
  // The fifth bonus takes the value past 100, so there is no upper limit at that point.
  EXPECT_EQ(player().inteli, 105.0f);
  EXPECT_EQ(main->mis1.locked[1], 2);
}

// ------------------------------------------------------------------------------------------------
// Lunch, clubs, the evening and the night.

TEST_F(DayPhases, LunchSendsEveryoneButTheClerkToTheShop) {
  main->state = st::finStudy;
  Main::startStudy.fill(true);
  for (int no = 0; no < kCast; ++no) ch(no).taikuNo = 1;
  // Four ways of being busy that lunch must respect: an accident, a capture, already waiting at
  // the shop, and fleeing.
  ch(3).state = st::gotoAccident;
  ch(4).state = st::gotoCapture;
  ch(5).state = st::waitShop;
  ch(6).state = st::escape;

  main->lunchTime();

  EXPECT_EQ(main->state, st::gotoShop);
  // The clock is set to 41400 s, which is 11:30, whatever it showed before.
  EXPECT_EQ(main->datetime, 41400.0f);
  EXPECT_EQ(main->timeSchedule, 5.0f);
  EXPECT_EQ(chimes(), 1);
  // Unlike the lesson, the break and the club phase, lunch does not touch the lesson flags.
  EXPECT_TRUE(Main::startStudy[3]);
  EXPECT_EQ(ch(kClerk).preTalkText, "忙しくなるわよ");
  EXPECT_EQ(askedState(ch(kClerk)), st::freetime);
  // The clerk is skipped as a whole: only the line to say changes, and even the sport number stays
  // at 1.
  EXPECT_EQ(ch(kClerk).taikuNo, 1);
  for (int no = 0; no < kCast; ++no) {
    if (no == kClerk) continue;
    // The sport is cleared before anyone is passed over, so the player and the four busy students
    // lose theirs too.
    EXPECT_EQ(ch(no).taikuNo, 0) << no;
    if (no == Main::playerNo || (no >= 3 && no <= 6)) continue;
    EXPECT_EQ(askedState(ch(no)), st::gotoShop) << no;
    // The shop hands the principal straight on to free time, which picks a point of its own.
    if (no != kPrincipal) {
      EXPECT_EQ(ch(no).goal.get(), shop2) << no;
    }
  }
  EXPECT_EQ(askedState(ch(3)), st::gotoAccident);
  EXPECT_EQ(askedState(ch(4)), st::gotoCapture);
  EXPECT_EQ(askedState(ch(5)), st::waitShop);
  EXPECT_EQ(askedState(ch(6)), st::escape);

  // The rest of the lunch window does nothing more; a jump back to lunch from another phase
  // replays it.
  const std::vector<int> before = requests();
  main->lunchTime();
  EXPECT_EQ(requests(), before);
  Main::English = true;
  // Any state other than gotoShop opens lunch again, which is how the second text gets written.
  main->state = st::gotoClassRoom;
  main->lunchTime();
  EXPECT_EQ(ch(kClerk).preTalkText, "要变得忙起来了!");
  Main::English = false;
}

TEST_F(DayPhases, ClubTimeSendsEveryoneToTheClubsAndGivesTheBonusWithoutAMission) {
  main->state = st::gotoClassRoom;
  Main::startStudy.fill(true);
  ch(3).state = st::gotoAccident;
  player().inteli = 0.0f;
  // With no offset the player stands right at the desk, so the distance cannot be what decides
  // about the bonus.
  moveTo(player(), deskOf(Main::playerNo));

  main->ClubTime();

  EXPECT_EQ(main->state, st::finStudyAll);
  // The clock is set to 52200 s, 14:30, and the counter to 8.
  EXPECT_EQ(main->datetime, 52200.0f);
  EXPECT_EQ(main->timeSchedule, 8.0f);
  EXPECT_EQ(chimes(), 1);
  for (bool f : Main::startStudy) EXPECT_FALSE(f);
  for (int no = 0; no < kCast; ++no)
    if (no != Main::playerNo && no != 3) {
      EXPECT_EQ(askedState(ch(no)), st::finStudyAll) << no;
    }
  EXPECT_EQ(askedState(ch(3)), st::gotoAccident);
  EXPECT_EQ(player().inteli, 5.0f);
  // The club phase ends a lesson and so pays the 5 points, but completing mission 1 is left to the
  // break.
  EXPECT_EQ(main->mis1.locked[1], 0);
  const std::vector<int> before = requests();
  main->ClubTime();
  EXPECT_EQ(requests(), before);
}

TEST_F(DayPhases, AfterSchoolSendsEveryoneOutThroughTheGate) {
  main->state = st::finStudyAll;
  Main::startStudy.fill(true);
  for (int no = 0; no < kCast; ++no) ch(no).taikuNo = 5;
  main->AfterSchool();
  EXPECT_EQ(main->state, st::afterSchool);
  // The clock is set to 64800 s, 18:00. The counter stays at 8, which lets the clock's phase table
  // call this phase a second time.
  EXPECT_EQ(main->datetime, 64800.0f);
  EXPECT_EQ(main->timeSchedule, 8.0f);
  EXPECT_EQ(chimes(), 1);
  EXPECT_TRUE(Main::startStudy[0]);
  for (int no = 0; no < kCast; ++no) {
    EXPECT_EQ(ch(no).taikuNo, 0) << no;
    if (no != Main::playerNo) {
      EXPECT_EQ(askedState(ch(no)), st::gotoGate2) << no;
    }
  }
  const std::vector<int> before = requests();
  main->AfterSchool();
  EXPECT_EQ(requests(), before);
  EXPECT_EQ(chimes(), 1);
}

TEST_F(DayPhases, IdleCharactersAreSentHomeOnlyAtNight) {
  struct Case {
    float datetime;
    bool sent;
  };
  // The night wraps around midnight: it starts at 68400 s (19:00) and lasts until just before
  // 25200 s (07:00). The cases stand on both sides of each limit, and include midnight itself.
  for (const Case& k : {Case{66600.0f, false}, Case{68399.0f, false}, Case{68400.0f, true}, Case{86000.0f, true},
                        Case{0.0f, true}, Case{25199.0f, true}, Case{25200.0f, false}, Case{40000.0f, false}}) {
    SCOPED_TRACE(k.datetime);
    for (int no = 0; no < kCast; ++no) ch(no).state = st::freetime;
    // Three who must not be sent: one already leaving through the gate, one dead and one gone
    // home.
    ch(10).state = st::gotoGate2;
    ch(11).isDead = true;
    ch(12).isExit = true;
    main->datetime = k.datetime;
    main->checkAfterSchool();
    EXPECT_EQ(ch(0).state, k.sent ? st::afterSchool : st::freetime);
    EXPECT_EQ(ch(kNurse).state, k.sent ? st::afterSchool : st::freetime);
    EXPECT_EQ(askedState(ch(10)), st::gotoGate2);
    EXPECT_EQ(askedState(ch(11)), st::freetime);
    EXPECT_EQ(askedState(ch(12)), st::freetime);
    ch(11).isDead = false;
    ch(12).isExit = false;
  }
}

// ------------------------------------------------------------------------------------------------
// The skip to the next morning.

TEST_F(DayPhases, NextDayPutsEveryoneAtTheirMorningPlaces) {
  main->state = st::afterSchool;
  main->datetime = 70000.0f;
  main->timeSchedule = 9.0f;
  main->day = 3;
  for (int no = 0; no < kCast; ++no) {
    ch(no).state = st::afterSchool;
    ch(no).shoes = 1;
  }
  ch(20).anim->setBool("SitDown", true);
  // A dead student and one who has gone home, both still in yesterday's state: the first must be
  // left alone, the second brought back.
  Character& dead = ch(30);
  dead.isDead = true;
  const eng::Vec3 deadAt = dead.object().position();
  Character& away = ch(31);
  away.isExit = true;
  away.anim->setEnabled(false);

  main->NextDay();

  EXPECT_EQ(main->state, st::gotoSchool);
  EXPECT_EQ(main->datetime, 25200.0f);
  EXPECT_EQ(main->timeSchedule, 0.0f);
  EXPECT_EQ(main->day, 4);
  EXPECT_EQ(chimes(), 0);

  // The first students get fixed places on the way to school: 0, 1 and 3 take points 9, 11 and 16.
  // The player is number 2 and starts at home.
  EXPECT_EQ(ch(0).object().position(), main->points[9]->position());
  EXPECT_EQ(ch(1).object().position(), main->points[11]->position());
  EXPECT_EQ(ch(3).object().position(), main->points[16]->position());
  for (int no = 4; no <= 7; ++no) {
    // The flat's name depends on its side of the street, so number 5 must be looked up with an L.
    // Falling back on the M name would find nothing.
    const std::string flat = std::string(no == 5 ? "/OneRooms/OneRoomL" : "/OneRooms/OneRoomM") + std::to_string(no) + "/home";
    EXPECT_EQ(ch(no).object().position(), world.find(flat)->position()) << no;
  }
  EXPECT_EQ(player().object().position(), home->position());
  // The player faces a yaw of 100 degrees; as above, the absolute value allows for the two signs
  // of one rotation.
  EXPECT_NEAR(std::abs(glm::dot(player().object().rotation(), eng::euler(0.0f, 100.0f, 0.0f))), 1.0f, 1e-5f);
  EXPECT_EQ(askedState(player()), st::afterSchool);  // the player who plays is not sent
  EXPECT_EQ(calls.count(Call::newGoal, player().no), 0);
  for (int no = 8; no < kCast; ++no) {
    if (no == 30) continue;
    const eng::Vec3 p = ch(no).object().position();
    // Picks the spawn point the character must belong to: within 4 m of x = 100 it is the first,
    // otherwise it has to be the second. The checks below then hold x and z to a spread of 4 m,
    // and the height to that of the spawn point.
    const eng::Vec3 s = std::abs(p.x - 100.0f) <= 4.0f ? main->Spawn->position() : main->Spawn2->position();
    EXPECT_LE(std::abs(p.x - s.x), 4.0f) << no;
    EXPECT_LE(std::abs(p.z - s.z), 4.0f) << no;
    EXPECT_EQ(p.y, s.y) << no;
  }
  for (int no = 0; no < kCast; ++no) {
    if (no == Main::playerNo || no == 30) continue;
    EXPECT_EQ(askedState(ch(no)), st::gotoGate) << no;
    EXPECT_EQ(calls.count(Call::newGoal, no), 1) << no;
    EXPECT_EQ(ch(no).shoes, 0) << no;
  }
  EXPECT_FALSE(ch(20).anim->getBool("SitDown"));
  EXPECT_FALSE(away.isExit);
  EXPECT_TRUE(away.anim->enabled());

  // The dead stay where they lie, and the daily refill waits for a regular morning.
  EXPECT_TRUE(dead.isDead);
  EXPECT_EQ(dead.object().position(), deadAt);
  // Neither state nor shoes of the dead student are touched, so it keeps yesterday's values.
  EXPECT_EQ(askedState(dead), st::afterSchool);
  EXPECT_EQ(dead.shoes, 1);

  // The morning start of 07:00 then finds the day begun.
  const std::vector<int> before = requests();
  main->GotoSchool();
  EXPECT_EQ(requests(), before);
}

TEST_F(DayPhases, NextDayWithAutoAlsoSendsThePlayerToTheGate) {
  Main::Auto = true;
  player().state = st::afterSchool;
  main->NextDay();
  // With Auto on, the player is a character like the others and gets one order, yet it still
  // starts the day at home.
  EXPECT_EQ(askedState(player()), st::gotoGate);
  EXPECT_EQ(calls.count(Call::newGoal, player().no), 1);
  EXPECT_EQ(player().object().position(), home->position());
  Main::Auto = false;
}

TEST_F(DayPhases, EmptySlotsAreSkippedByEveryPhase) {
  // An empty student slot and an empty staff slot. The phases are then run one after the other,
  // and one that used a slot without testing it would crash here.
  Main::clearCharacterSlot(13);
  Main::clearCharacterSlot(kClerk);
  main->GotoSchool();
  main->timeSchedule = 2.0f;
  main->GotoClassRoom();
  main->FreeTime();
  main->lunchTime();
  main->ClubTime();
  main->AfterSchool();
  main->datetime = 70000.0f;
  main->checkAfterSchool();
  main->NextDay();
  main->physicalMeasure();
  main->AllSchoolMeetings();
  main->setMyState(13);
  // Number 14 comes right after the empty slot, so its order shows that the loop went on past the
  // gap.
  EXPECT_EQ(askedState(ch(14)), st::allSchoolMeetings);
}

}  // namespace

namespace {

// The clock's phase table calls the phases twice at the start and the end of the day; the
// second call must find the phase set and leave the counter where the table put it.
TEST_F(DayPhases, TheLoopsSecondCallAtTheStartAndEndOfTheDayChangesNothing) {
  main->StatusText = &world.createObject("status").addComponent<eng::Text>();
  main->noZombie = true;
  ch(5).money = 500;
  main->NextDay();
  const std::vector<int> afterSkip = requests();
  // The skip left the clock at 07:00 and the counter at 0. The loop therefore calls the morning
  // start, which returns at once, and the counter moves on to 1.
  main->gameLoop();
  EXPECT_EQ(main->timeSchedule, 1.0f);
  EXPECT_EQ(main->state, st::gotoSchool);
  EXPECT_EQ(ch(5).money, 500);  // the regular morning's refill did not run
  EXPECT_EQ(requests(), afterSkip);

  main->state = st::finStudyAll;
  main->datetime = 64800.0f;
  // At 18:00 with the counter at 8 the first pass starts the evening, which sets the counter back
  // to 8. The next pass comes to the same entry, finds the evening running and leaves the counter
  // at 9.
  main->timeSchedule = 8.0f;
  main->gameLoop();
  EXPECT_EQ(main->state, st::afterSchool);
  EXPECT_EQ(main->timeSchedule, 8.0f);  // set back by the evening itself
  const std::vector<int> evening = requests();
  main->gameLoop();
  EXPECT_EQ(main->timeSchedule, 9.0f);
  EXPECT_EQ(requests(), evening);
  // The skip rings no chime and the second evening call returns before ringing, so the first
  // evening call accounts for the single one.
  EXPECT_EQ(chimes(), 1);
}

}  // namespace
