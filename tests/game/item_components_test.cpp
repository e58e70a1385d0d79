// The behaviours that item and furniture objects carry: the player's pickup trigger, the
// medicine and syringe records, the class-room desk, the incinerator, the cart and the gun that
// rides in it. The characters are bare records with their own frames off, so only the behaviour
// under test moves anything; the manager's frame is off too, so the clock stands where a test
// puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/world/cart.h"
#include "game/world/chair.h"
#include "game/world/desk.h"
#include "game/world/incinerator.h"
#include "game/world/item_getter.h"
#include "game/world/item_records.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

// Builds small worlds from bare objects and steps them to see how the pickup, record, desk,
// incinerator and cart behaviours act on characters. ItemWorld gives the common ground: a numbered
// cast, solid things a trigger can see, and a clock moved by frame() and seconds(). The fixtures
// derived from it add the getter, desk, incinerator or cart; a test then writes a field such as sw
// or datetime, steps, and reads the result from the character, the component or the scene tree.
// The cast and the chair list are statics of Main, so numbers follow the order in which characters
// are made.
constexpr double kStep = 0.03;  // one physics step per frame

struct ItemWorld : LiveWorldFixture {
  ItemWorld() : LiveWorldFixture(5) {
    world.time().setFixedDeltaTime(static_cast<float>(kStep));
    main->setEnabled(false);
  }

  // Appends one character to the static cast and gives it the index it landed on: with two already
  // there it is called ch2 and gets no = 2. The place in the cast and the field no must agree,
  // because characters are looked up by number. Health starts full, so a death in a test comes
  // from the behaviour.
  Character& person(int sex, eng::Vec3 at) {
    auto& o = world.createObject("ch" + std::to_string(Main::castSize()));
    o.setPosition(at);
    auto& c = o.addComponent<Character>();
    c.sex = sex;
    c.hp = c.hpMax = 100.0f;
    Main::appendCharacter(&o, &c);
    c.no = Main::castSize() - 1;
    c.setEnabled(false);
    main->chIndex = Main::castSize();
    return c;
  }
  // Numbers 0 and 1 far away, then the player as 2.
  Character& castWithPlayer(eng::Vec3 playerAt = eng::Vec3(0.0f)) {
    // These two take the places 0 and 1, so the cast must be empty when this is called. They stand
    // about 141 m from the origin, out of reach of what the tests set up.
    person(0, eng::Vec3(100.0f, 0.0f, 100.0f));
    person(1, eng::Vec3(-100.0f, 0.0f, 100.0f));
    return person(0, playerAt);
  }
  // A still thing with a body that a trigger sees.
  eng::SceneObject& thing(const std::string& name, eng::Vec3 at, eng::SceneObject* parent = nullptr) {
    // The box is solid because the volume under test is the trigger, and the body is kinematic so
    // that the thing keeps its place instead of falling. The position is a world position, also
    // when a parent is given.
    auto& o = world.createObject(name, parent);
    o.setPosition(at);
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{eng::Vec3(0.1f), eng::Vec3(0.0f), false});
    eng::RigidbodyDef body;
    body.isKinematic = true;
    o.addComponent<eng::Rigidbody>(body);
    return o;
  }
  void frame(double dt = kStep) {
    world.setNextFrameTime(dt);
    world.step();
  }
  // Runs whole frames until at least s seconds are covered: seconds(0.5) takes 17 frames, which is
  // 0.51 s. The 1e-9 absorbs the rounding of the repeated sum, so 2.1 s is 70 frames and not 71.
  void seconds(double s, double dt = kStep) {
    for (double t = 0.0; t < s - 1e-9; t += dt) frame(dt);
  }
};

// ------------------------------------------------------------------------------------------------
// Pickup trigger.

struct PickupWorld : ItemWorld {
  Character* player = nullptr;
  itemGetter* getter = nullptr;

  PickupWorld() {
    player = &castWithPlayer();
    getter = &itemGetter::addTo(*player);
    EXPECT_EQ(&itemGetter::addTo(*player), getter) << "one volume";
    // A floor under the player's feet: it never takes an examination.
    auto& floor = world.createObject("Floor");
    // The box is 1 m thick and centred 0.5 m down, so its top lies at y = 0. If it counted as
    // something to examine, it would shorten the countdown that the timing test measures.
    floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{eng::Vec3(20.0f, 1.0f, 20.0f), eng::Vec3(0.0f, -0.5f, 0.0f), false});
  }
  // Frames until the player has a note (at most 2 s), -1 when none came.
  int framesToNote() {
    // Counts frames rather than seconds so that two runs compare directly. The limit keeps a note
    // that never comes from hanging the test, and the caller's ASSERT_GT turns -1 into a failure.
    for (int n = 1; n <= 70; ++n) {
      frame();
      if (player->pickupItem != -1) return n;
    }
    return -1;
  }
};

TEST_F(PickupWorld, NotesEachListedNameByItsNumberWithItsRecord) {
  // The number is what pickupItem must read while the object lies in the volume, -1 for a name
  // that is not offered. Names match by case: Knife gives 102, knife gives -1. The number also
  // picks the record to add: 13 Medicine, 201 buy, 202 chair.
  struct Case {
    const char* name;
    int number;
  };
  const Case cases[] = {{"Cola", 0},    {"medicine", 13},  {"Shark", 15}, {"Sword", 100}, {"Knife", 102},
                        {"cart", 124},  {"flamegun", 130}, {"vaulting horse", 200}, {"item", 201},
                        {"Chair", 202}, {"bag", 204},      {"desk02", -1}, {"knife", -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    eng::SceneObject& o = thing(k.name, eng::Vec3(0.2f, 0.1f, 0.0f));
    Medicine* med = k.number == 13 ? &o.addComponent<Medicine>() : nullptr;
    buy* good = k.number == 201 ? &o.addComponent<buy>() : nullptr;
    chair* seat = k.number == 202 ? &o.addComponent<chair>() : nullptr;
    seconds(0.5);
    EXPECT_EQ(player->pickupItem, k.number);
    if (k.number >= 0) {
      EXPECT_EQ(player->pickupItemObj.get(), &o);
    }
    // On an object without a Medicine med is null, so this also catches a record left over from an
    // earlier case. The Chair case does the same for buy, as it comes right after item.
    EXPECT_EQ(player->pickupMed.get(), med);
    EXPECT_EQ(player->pickupBuy.get(), good);
    if (seat) {
      EXPECT_EQ(player->pickupChair.get(), seat);
    }
    // Leaving clears the note (and the medicine with it).
    o.setPosition(eng::Vec3(50.0f, 0.0f, 0.0f));
    seconds(0.1);
    EXPECT_EQ(player->pickupItem, -1);
    EXPECT_FALSE(player->pickupItemObj);
    EXPECT_FALSE(player->pickupMed);
    // The removal takes effect with the next frame, so this object is gone before the next case is
    // put on the same spot.
    world.destroy(&o);
    frame();
  }
}

// One timer serves the whole volume, and a collider inside takes its part off it. Two rocks
// therefore bring the note in half the frames: 12 alone would mean 6 together, give or take one
// for rounding.
TEST_F(PickupWorld, TwoCollidersInsideRunTheOneCountdownTwiceAsFast) {
  thing("Rock", eng::Vec3(0.2f, 0.1f, 0.0f));
  const int alone = framesToNote();
  ASSERT_GT(alone, 0);
  // The first rock is still inside, so the note is wiped by hand; no exit would do it.
  player->pickupItem = -1;
  player->pickupItemObj.reset();
  thing("Rock", eng::Vec3(-0.2f, 0.1f, 0.0f));
  // Starts the countdown at full length again. A part already used up would make the second run
  // look faster than it is.
  getter->timer = itemGetter::interval;
  const int together = framesToNote();
  ASSERT_GT(together, 0);
  EXPECT_NEAR(static_cast<double>(together), alone / 2.0, 1.0) << alone << " alone, " << together << " with two";
}

TEST_F(PickupWorld, AnyObjectOfTheNotedKindLeavingClearsTheNoteAndTheOtherIsNotedAgain) {
  eng::SceneObject& a = thing("Bat", eng::Vec3(0.2f, 0.1f, 0.0f));
  seconds(0.5);
  ASSERT_EQ(player->pickupItem, 104);
  eng::SceneObject& b = thing("Bat", eng::Vec3(-0.2f, 0.1f, 0.0f));
  eng::SceneObject& other = thing("Axe", eng::Vec3(0.0f, 0.1f, 0.2f));
  seconds(0.2);
  other.setPosition(eng::Vec3(50.0f, 0.0f, 0.0f));
  seconds(0.1);
  EXPECT_EQ(player->pickupItem, 104) << "another kind leaving keeps the note";
  // The note may have passed from one bat to the other by now, so its holder is read here and the
  // other one is sent away. That exit clears the note although the noted bat has not moved.
  const eng::SceneObject* noted = player->pickupItemObj.get();
  eng::SceneObject& leaving = noted == &a ? b : a;
  leaving.setPosition(eng::Vec3(-50.0f, 0.0f, 0.0f));
  frame();
  frame();
  EXPECT_EQ(player->pickupItem, -1) << "the note goes by name and number";
  seconds(0.5);
  EXPECT_EQ(player->pickupItem, 104);
  EXPECT_EQ(player->pickupItemObj.get(), noted);
}

TEST_F(PickupWorld, NeverNotesWhatThePlayerCarriesAndDropsANoteWhoseObjectGoesIntoASlot) {
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    eng::SceneObject& knife = thing("Knife", eng::Vec3(0.2f, 0.1f, 0.0f));
    seconds(0.5);
    ASSERT_EQ(player->pickupItemObj.get(), &knife);
    // Taken into a slot while the volume still holds it.
    (slot == 0 ? player->holdItem : player->holdItem2) = &knife;
    // One frame must do: the getter drops a note whose object has turned up in holdItem or
    // holdItem2. Waiting for an exit would not help, as the knife still lies in the volume.
    frame();
    EXPECT_EQ(player->pickupItem, -1);
    EXPECT_FALSE(player->pickupItemObj);
    seconds(0.5);
    EXPECT_EQ(player->pickupItem, -1) << "a carried object is never offered";
    (slot == 0 ? player->holdItem : player->holdItem2).reset();
    // The slot was emptied on the line before and no frame ran in between, so the knife is not
    // offered again before it goes.
    world.destroy(&knife);
    frame();
  }
}

TEST_F(PickupWorld, ANotedObjectThatLeavesTheWorldFreesTheNote) {
  eng::SceneObject& eaten = thing("Cake", eng::Vec3(0.2f, 0.1f, 0.0f));
  seconds(0.5);
  ASSERT_EQ(player->pickupItemObj.get(), &eaten);
  // A destroyed collider leaves its pairs without an exit.
  world.destroy(&eaten);
  // The first frame removes the cake, the second lets the getter find its reference empty. Without
  // that check the number would stay set, as no exit is coming.
  frame();
  frame();
  EXPECT_EQ(player->pickupItem, -1);
  eng::SceneObject& next = thing("Cake", eng::Vec3(-0.2f, 0.1f, 0.0f));
  seconds(0.5);
  EXPECT_EQ(player->pickupItemObj.get(), &next);
}

TEST_F(PickupWorld, StaysQuietWithoutThePlayer) {
  thing("Knife", eng::Vec3(0.2f, 0.1f, 0.0f));
  // Only the place in the cast is emptied; the volume remains and the knife lies in it. The getter
  // must look the player up before it touches the timer.
  Main::clearCharacterSlot(Main::playerNo);
  seconds(0.5);
  EXPECT_FLOAT_EQ(getter->timer, itemGetter::interval) << "no countdown without the player";
}

// ------------------------------------------------------------------------------------------------
// Medicine and syringe records.

TEST_F(ItemWorld, MedicineTakesTheTextOfItsKindAtStart) {
  struct Case {
    int no;
    const char* ja;
    // Expected while Main::English is true, ja while it is false. The numbers 6 and -1, on either
    // side of the known 0 to 5, share one fallback text.
    const char* second;
  };
  const Case cases[] = {{0, "毒薬", "毒药"},         {1, "蘇生薬", "回复药"},     {2, "睡眠薬", "安眠药"},
                        {3, "ゾンビ薬", "僵尸药"},   {4, "利尿薬", "利便剂"},     {5, "抗ゾンビ薬", "反僵尸药"},
                        {6, "不明の薬", "未知药剂"}, {-1, "不明の薬", "未知药剂"}};
  for (bool english : {false, true}) {
    Main::English = english;
    for (const Case& k : cases) {
      SCOPED_TRACE(k.no);
      auto& m = world.createObject("medicine").addComponent<Medicine>();
      // Set after addComponent but before the first frame, because the start reads no. The
      // left-over name must be overwritten in both languages, for the fallback too.
      m.no = k.no;
      m.name = "left over";
      frame();
      EXPECT_EQ(m.name, english ? k.second : k.ja);
    }
  }
}

// The start sets empty whatever was stored before, so a syringe meant to be full has to be filled
// after its first frame. IsNo2 goes by the number alone on both records; the neighbours 1 and 3
// are refused.
TEST_F(ItemWorld, SyringeStartsEmptyAndTheSleepingDrugIsNumberTwo) {
  auto& s = world.createObject("syringe").addComponent<Syringe>();
  s.empty = false;
  frame();
  EXPECT_TRUE(s.empty);
  auto& good = world.createObject("item").addComponent<buy>();
  for (int no : {0, 1, 2, 3, 5}) {
    s.no = good.no = no;
    EXPECT_EQ(s.IsNo2(), no == 2);
    EXPECT_EQ(good.IsNo2(), no == 2);
  }
}

// ------------------------------------------------------------------------------------------------
// Desk.

struct DeskWorld : ItemWorld {
  desk* d = nullptr;
  eng::SceneObject* prop1 = nullptr;
  eng::SceneObject* prop2 = nullptr;

  // Puts a chair for student `no` at `offset` from the desk's spot (1, 0, 1).
  eng::SceneObject& chairOf(int no, eng::Vec3 offset) {
    // Grows the shared list only when it is too short and leaves the skipped places empty, so the
    // search for an owner has to pass over numbers without a chair.
    if (Main::studentChair.size() <= static_cast<size_t>(no)) Main::studentChair.resize(static_cast<size_t>(no) + 1);
    auto& c = world.createObject("Chair");
    c.setPosition(eng::Vec3(1.0f, 0.0f, 1.0f) + offset);
    Main::studentChair[static_cast<size_t>(no)] = &c;
    return c;
  }
  // Chairs have to be put out before this call, because the owner is settled in the one frame it
  // runs and the tests read it straight after. The props are assigned before that frame so that
  // the start can hide them.
  desk& makeDesk() {
    auto& o = world.createObject("desk02");
    o.setPosition(eng::Vec3(1.0f, 0.02f, 1.0f));
    prop1 = &world.createObject("pen", &o);
    prop2 = &world.createObject("note", &o);
    d = &o.addComponent<desk>();
    d->ob1 = prop1;
    d->ob2 = prop2;
    frame();
    return *d;
  }
};

TEST_F(DeskWorld, OwnerIsTheFirstStudentWhoseChairStandsWithinHalfAMetreAcrossTheFloor) {
  chairOf(3, eng::Vec3(0.0f, 0.0f, -0.51f));
  chairOf(5, eng::Vec3(0.0f, 0.0f, -0.5f));  // as the class room places it, 0.02 m below the desk
  chairOf(9, eng::Vec3(0.3f, 0.0f, 0.0f));
  EXPECT_EQ(makeDesk().owner, 5);
  EXPECT_FALSE(prop1->activeSelf()) << "the props start hidden";
  EXPECT_FALSE(prop2->activeSelf());
}

TEST_F(DeskWorld, LessonsStartOnTheSixPeriodsForTheirFirstHalfHour) {
  // Gives seconds since midnight, the unit of datetime: at(8, 29, 59) is 30599.
  const auto at = [](int h, int m, int s = 0) { return static_cast<float>(h * 3600 + m * 60 + s); };
  struct Case {
    float t;
    bool on;
  };
  // The window includes its start and excludes its end: 8:00 is on, 8:30 is off. Periods begin on
  // the hours 8 to 11, 13 and 14, so 12:00 and 15:00 are off.
  const Case cases[] = {{at(7, 59, 59), false}, {at(8, 0), true},   {at(8, 29, 59), true}, {at(8, 30), false},
                        {at(9, 10), true},      {at(10, 0), true},  {at(11, 29), true},    {at(12, 0), false},
                        {at(12, 15), false},    {at(13, 0), true},  {at(14, 29), true},    {at(14, 30), false},
                        {at(15, 0), false},     {at(16, 10), false}};
  for (const Case& k : cases) EXPECT_EQ(desk::lessonStart(k.t), k.on) << k.t;
}

TEST_F(DeskWorld, PropsShowWhileTheOwnerSitsThereInTheLessonsFirstHalfHour) {
  Character& student = person(0, eng::Vec3(1.0f, 0.0f, 0.6f));  // number 0, 0.4 m from the desk
  // The pen hangs on the student, yet the desk switches it along with its own props, through the
  // owner's ob1.
  auto& pen = world.createObject("ownPen", &student.object());
  pen.setActive(false);
  student.ob1 = &pen;
  chairOf(0, eng::Vec3(0.0f, 0.0f, -0.4f));
  makeDesk();
  ASSERT_EQ(d->owner, 0);

  // This is 8:10. The manager's frame is off, so the time stands still while 70 frames pass for
  // the desk to look by itself.
  main->datetime = 8 * 3600.0f + 10 * 60.0f;
  seconds(2.1);
  EXPECT_TRUE(prop1->activeSelf());
  EXPECT_TRUE(prop2->activeSelf());
  EXPECT_TRUE(pen.activeSelf());

  main->datetime = 8 * 3600.0f + 31 * 60.0f;
  seconds(2.1);
  EXPECT_FALSE(prop1->activeSelf());
  EXPECT_FALSE(prop2->activeSelf());
  EXPECT_FALSE(pen.activeSelf());

  // In the lesson but not at the desk, or in physical education.
  main->datetime = 9 * 3600.0f + 5 * 60.0f;
  student.object().setPosition(eng::Vec3(1.0f, 0.0f, 0.3f));
  // From here on check() is called directly, which judges the new position at once without
  // stepping the world.
  d->check();
  EXPECT_FALSE(prop1->activeSelf()) << "0.7 m away";
  student.object().setPosition(eng::Vec3(1.0f, 0.0f, 0.6f));
  student.taikuNo = 2;
  d->check();
  EXPECT_FALSE(prop1->activeSelf()) << "in physical education";
  // With the same place and time and only taikuNo back at 0 the props appear, so the two refusals
  // above came from the distance and from taikuNo.
  student.taikuNo = 0;
  d->check();
  EXPECT_TRUE(prop1->activeSelf());
}

TEST_F(DeskWorld, DeskWithoutOwnerOnlyHidesItsProps) {
  makeDesk();
  ASSERT_EQ(d->owner, -1);
  main->datetime = 8 * 3600.0f + 600.0f;
  // Switched on by hand so that the check has something to hide. The time is 8:10, inside a
  // lesson, so only the missing owner can be the reason.
  prop1->setActive(true);
  d->check();
  EXPECT_FALSE(prop1->activeSelf());
  EXPECT_FALSE(prop2->activeSelf());
}

// ------------------------------------------------------------------------------------------------
// Incinerator.

struct IncineratorWorld : ItemWorld {
  // Its sw is the command: 2 opens, 1 shuts, 3 ignites, 0 means nothing is pending. Its state is
  // the outcome: 0 shut, 1 open, 2 burning.
  incinerator* in = nullptr;
  eng::SceneObject* doorL = nullptr;
  eng::SceneObject* doorR = nullptr;
  eng::ParticleSystem* fire = nullptr;
  eng::Text* message = nullptr;
  Character* player = nullptr;

  // Doors, centre, fire and the manager's sounds are in place before the closing frame(), which
  // runs the incinerator's start. The player stands about 14 m away, so a fire reaches the player
  // only when a test moves them together.
  IncineratorWorld() {
    eng::Audio& audio = world.service<eng::Audio>();
    main->se3 = audio.clip("se3");
    main->se4 = audio.clip("se4");
    main->se28 = audio.clip("se28");
    main->se20 = audio.clip("se20");
    main->audioSource = &main->object().addComponent<eng::AudioSource>();
    player = &castWithPlayer(eng::Vec3(20.0f, 0.0f, 0.0f));
    message = &world.createObject("GameMessage").addComponent<eng::Text>();
    player->gameMessage = message;
    player->main = main;

    auto& o = world.createObject("Incinerator");
    o.setPosition(eng::Vec3(10.0f, 0.0f, 10.0f));
    doorL = &world.createObject("doorL", &o);
    doorL->setLocalPosition(eng::Vec3(-1.55f, 1.0f, -0.5f));
    doorR = &world.createObject("doorR", &o);
    doorR->setLocalPosition(eng::Vec3(-1.55f, 1.0f, 0.5f));
    auto& centre = world.createObject("central", &o);
    centre.setLocalPosition(eng::Vec3(0.0f, 1.0f, 0.0f));
    fire = &world.createObject("p1", &o).addComponent<eng::ParticleSystem>();
    in = &o.addComponent<incinerator>();
    in->doorL = doorL;
    in->doorR = doorR;
    in->central = &centre;
    in->p1 = fire;
    frame();
  }
  // Waits for sw to fall back to 0, which tells that the doors have arrived. The limit of 1000
  // frames ends the wait when a command is not carried out, and the test's own check then fails.
  void settleDoors() {
    for (int i = 0; i < 1000 && in->sw != 0; ++i) frame();
  }
  Character& standing(int sex, float fromCentre) {
    Character& c = person(sex, eng::Vec3(10.0f + fromCentre, 0.0f, 10.0f));
    c.audioSource = &c.object().addComponent<eng::AudioSource>();
    return c;
  }
  // Filters the log of played sounds by the path of the character's object. That works because
  // person() gives its characters different names.
  std::vector<std::string> screamsOf(const Character& c) {
    std::vector<std::string> out;
    for (const eng::AudioPlayRecord& r : world.service<eng::Audio>().played())
      if (r.source == c.object().path() && r.oneShot) out.push_back(r.clip);
    return out;
  }
};

// The doors start at z = -0.5 and 0.5 and move 0.7 m in opposite directions, to 0.2 and -0.2.
// Exact equality is meant: the last step sets the end position, so repeated opening and shutting
// does not drift.
TEST_F(IncineratorWorld, DoorsSlideOutwardsAndSnapOpenThenShut) {
  EXPECT_EQ(main->incinerator.get(), in);
  const eng::Vec3 shutL = doorL->localPosition(), shutR = doorR->localPosition();
  in->sw = 2;
  frame();
  EXPECT_EQ(in->state, 0) << "still sliding";
  EXPECT_GT(doorL->localPosition().z, shutL.z);
  EXPECT_LT(doorR->localPosition().z, shutR.z);
  settleDoors();
  EXPECT_EQ(in->state, 1);
  EXPECT_EQ(doorL->localPosition(), shutL + eng::Vec3(0.0f, 0.0f, 0.7f)) << "snapped, not crept";
  EXPECT_EQ(doorR->localPosition(), shutR - eng::Vec3(0.0f, 0.0f, 0.7f));

  in->sw = 2;
  frame();
  EXPECT_EQ(in->sw, 2) << "opening an open incinerator does nothing";
  in->sw = 1;
  settleDoors();
  EXPECT_EQ(in->state, 0);
  EXPECT_EQ(doorL->localPosition(), shutL);
  EXPECT_EQ(doorR->localPosition(), shutR);
}

TEST_F(IncineratorWorld, SnapsOnceTheRightDoorIsWithinATenthOfAMetre) {
  // Raises the cap on the length of a frame so that the 0.65 s frames below count in full.
  world.time().setMaxDeltaTime(1.0f);
  in->sw = 2;
  // One long frame takes the door 0.65 of the way: 0.245 m short. The next, 0.65 of that again.
  frame(0.65);
  EXPECT_EQ(in->state, 0);
  frame(0.65);
  EXPECT_EQ(in->state, 1) << "0.086 m short snaps";
  EXPECT_EQ(doorR->localPosition(), in->EndR);
}

// In frames of 0.03 s, 31 frames make 0.93 s with nobody dead, and 38 make 1.14 s, past the first
// check. Bodies 0.3 and 0.5 m from the centre are within reach, one at 1.0 m is not.
TEST_F(IncineratorWorld, FireKillsAtTheCentreAfterOneSecondAndTakesTheBodiesWhenItEnds) {
  Character& girl = standing(0, 0.3f);
  Character& boy = standing(1, -0.5f);
  Character& outside = standing(0, 1.0f);
  in->sw = 3;
  frame();
  ASSERT_EQ(in->state, 2);
  EXPECT_TRUE(fire->isPlaying());
  seconds(0.9);
  EXPECT_FALSE(girl.isDead) << "the first check comes a second after ignition";
  seconds(0.2);
  EXPECT_TRUE(girl.isDead);
  EXPECT_TRUE(boy.isDead);
  EXPECT_FALSE(outside.isDead);
  const std::vector<std::string> girlScreams = screamsOf(girl);
  ASSERT_EQ(girlScreams.size(), 1u);
  EXPECT_TRUE(girlScreams[0] == "se3" || girlScreams[0] == "se4") << girlScreams[0];
  EXPECT_EQ(screamsOf(boy), std::vector<std::string>{"se28"});
  EXPECT_FALSE(Main::isGameOver);

  // Changed during the fire, because the message is rebuilt while it burns. About 2.16 s have
  // gone, and the 27.84 s left show as 28.
  Main::English = true;
  seconds(1.0);
  EXPECT_EQ(message->text(), "燃烧中: 剩余 28秒");
  EXPECT_EQ(screamsOf(girl).size(), 1u) << "the dead scream once";

  // Brings the fire to about 29.7 s, just short of its 30. The next 0.6 s pass the end, and only
  // then do the bodies go.
  seconds(27.5);
  EXPECT_EQ(in->state, 2);
  EXPECT_FALSE(girl.isExit);
  seconds(0.6);
  EXPECT_EQ(in->state, 0);
  EXPECT_EQ(in->sw, 0);
  EXPECT_FALSE(fire->isPlaying());
  EXPECT_EQ(message->text(), "");
  EXPECT_TRUE(girl.isExit) << "her body is gone";
  EXPECT_TRUE(boy.isExit);
  EXPECT_FALSE(outside.isExit);
}

TEST_F(IncineratorWorld, MessageCountsTheSecondsLeftInJapanese) {
  in->sw = 3;
  frame();
  seconds(0.3);
  EXPECT_EQ(message->text(), "焼却中:残り30秒") << "29.7 s left rounds to 30";
  // About 10.35 s have gone and 19.65 are left, shown as 20; cutting off the fraction would show
  // 19.
  seconds(10.0);
  EXPECT_EQ(message->text(), "焼却中:残り20秒");
}

TEST_F(IncineratorWorld, IgnitingAnOpenIncineratorKeepsTheDoorsOpenAndOpeningWhileBurningDoesNothing) {
  in->sw = 2;
  settleDoors();
  const eng::Vec3 openL = doorL->localPosition();
  in->sw = 3;
  frame();
  EXPECT_EQ(in->state, 2);
  seconds(1.0);
  EXPECT_EQ(doorL->localPosition(), openL);
  EXPECT_EQ(in->sw, 3) << "the command stands until the fire ends";
  // Overwrites the standing 3. Once lit, the fire does not need the command, so it goes on
  // burning.
  in->sw = 1;
  seconds(1.0);
  EXPECT_EQ(in->state, 2);
  EXPECT_EQ(doorL->localPosition(), openL) << "closing while burning does nothing";
}

TEST_F(IncineratorWorld, PlayerBurntIsGameOverWithItsMusic) {
  player->object().setPosition(eng::Vec3(10.0f, 0.0f, 10.2f));
  in->sw = 3;
  seconds(1.2);
  EXPECT_TRUE(player->isDead);
  EXPECT_TRUE(Main::isGameOver);
  EXPECT_EQ(main->audioSource->clip(), main->se20);
}

// The place of the bag counts, not that of its owner, who is 30 m away. The loose bag lies nearer
// the centre than the carried one and still stays, because the fire finds bags through a
// character's myBag.
TEST_F(IncineratorWorld, BurnsOnlyOwnedBagsAndEmptiesTheSlotThatCarriedOne) {
  Character& owner = standing(0, 30.0f);
  Character& carrier = standing(1, 0.5f);
  carrier.isDead = true;  // a body lying there, so only the bag rules speak
  auto& bag = world.createObject("bag", &carrier.object());
  bag.setLocalPosition(eng::Vec3(0.0f, 1.0f, 0.0f));
  // This reference turns empty once the bag is removed from the world, which a plain C++ reference
  // could not show.
  const eng::Ref<eng::SceneObject> bagRef = &bag;
  owner.myBag = &bag;
  carrier.holdItem = &bag;
  carrier.isItemHave = 204;
  auto& loose = world.createObject("bag");
  loose.setPosition(eng::Vec3(10.0f, 0.0f, 10.1f));  // nobody's bag
  in->sw = 3;
  seconds(1.2);
  EXPECT_FALSE(owner.myBag);
  EXPECT_FALSE(carrier.holdItem);
  EXPECT_EQ(carrier.isItemHave, -1);
  EXPECT_FALSE(bagRef) << "the bag is gone";
  EXPECT_FALSE(loose.destroyPending()) << "a bag is burnt only as somebody's bag";
}

TEST(IncineratorInert, DoesNothingWithoutTheManager) {
  eng::World world;
  auto& o = world.createObject("Incinerator");
  auto& in = o.addComponent<incinerator>();
  // The ignition is pending from the start, yet with no manager to register with it must be
  // ignored.
  in.sw = 3;
  world.step();
  world.step();
  EXPECT_EQ(in.state, 0);
  EXPECT_FALSE(in.main);
}

// ------------------------------------------------------------------------------------------------
// Cart and guns.

struct CartWorld : ItemWorld {
  Cart* cart = nullptr;
  eng::SceneObject* cartObject = nullptr;
  eng::SceneObject* center = nullptr;
  Character* player = nullptr;

  CartWorld() {
    player = &castWithPlayer(eng::Vec3(30.0f, 0.0f, 0.0f));
    auto& items = world.createObject("Items");
    cartObject = &world.createObject("cart", &items);
    cartObject->setPosition(eng::Vec3(5.0f, 0.0f, 5.0f));
    cartObject->addComponent<eng::BoxCollider>(eng::BoxColliderDef{eng::Vec3(0.8f, 0.6f, 1.0f), eng::Vec3(0.0f, 0.6f, 0.0f), true});
    eng::RigidbodyDef body;
    body.isKinematic = true;
    cartObject->addComponent<eng::Rigidbody>(body);
    center = &world.createObject("center", cartObject);
    center->setLocalPosition(eng::Vec3(0.0f, 0.6f, 0.1f));
    cart = &cartObject->addComponent<Cart>();
    cart->center = center;
    frame();
  }
  // Puts the thing in the middle of the cart's trigger box and allows two frames for the contact
  // to be seen and acted on.
  eng::SceneObject& dropIn(const std::string& name, eng::SceneObject* parent = nullptr) {
    eng::SceneObject& o = thing(name, eng::Vec3(5.0f, 0.6f, 5.0f), parent);
    frame();
    frame();
    return o;
  }
  bool rides(const eng::SceneObject& o) const { return o.parent() == cartObject; }
};

TEST_F(CartWorld, TargetsAreTheFoodsTheWeaponsButTheCartAChairAndABag) {
  // The list follows the item numbers without the cart. Foods stand at their own number, 100 to
  // 123 at number - 84, so shield is 39, and from 125 on at number - 85, so notepc is 40. A name
  // inserted anywhere shifts those after it.
  const auto& t = Cart::targets();
  EXPECT_EQ(t.front(), "Cola");
  EXPECT_EQ(t[15], "Shark");
  EXPECT_EQ(t[16], "Sword");
  EXPECT_EQ(t[39], "shield");
  EXPECT_EQ(t[40], "notepc");
  EXPECT_EQ(t[45], "flamegun");
  EXPECT_EQ(t[46], "Chair");
  EXPECT_EQ(t[47], "bag");
  for (std::string_view n : t) EXPECT_NE(n, "cart");
}

TEST_F(CartWorld, AKnifeDroppedInRidesNearTheAnchor) {
  eng::SceneObject& knife = dropIn("Knife");
  ASSERT_TRUE(rides(knife));
  EXPECT_TRUE(knife.getComponent<eng::Rigidbody>()->isKinematic());
  EXPECT_TRUE(knife.getComponent<eng::BoxCollider>()->isTrigger());
  const eng::Vec3 off = knife.localPosition() - center->localPosition();
  // The place varies within 0.2 m of the anchor on each axis, so it is bounded here and not
  // compared with a fixed point.
  for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::abs(off[axis]), 0.2f + 1e-5f);
  // Pushed about, the cart takes it along.
  cartObject->setPosition(eng::Vec3(8.0f, 0.0f, 5.0f));
  EXPECT_NEAR(knife.position().x - cartObject->position().x, off.x + center->localPosition().x, 1e-4f);
}

TEST_F(CartWorld, RefusesTheCartItselfUnlistedThingsCafeFoodAndWhatIsHeld) {
  eng::SceneObject& otherCart = dropIn("cart");
  EXPECT_FALSE(rides(otherCart));
  eng::SceneObject& desk = dropIn("desk02");
  EXPECT_FALSE(rides(desk));
  auto& cafe = thing("Cola", eng::Vec3(5.0f, 0.6f, 5.0f));
  // Cola is on the list, so only the tag can keep this one out. It is set before the first frame,
  // while no contact has been seen.
  cafe.setTag("CafeFood");
  frame();
  frame();
  EXPECT_FALSE(rides(cafe));
  // The player's knife in the hand, and a bat in another character's.
  auto& held = thing("Knife", eng::Vec3(30.0f, 1.0f, 0.0f), &player->object());
  player->holdItem = &held;
  held.setPosition(eng::Vec3(5.0f, 0.6f, 5.0f));
  Character& other = person(0, eng::Vec3(5.0f, 0.0f, 4.0f));
  // No slot names this bat; hanging under a character is enough for the cart to refuse it.
  eng::SceneObject& bat = dropIn("Bat", &other.object());
  frame();
  EXPECT_FALSE(rides(held));
  EXPECT_FALSE(rides(bat));
}

TEST_F(CartWorld, ALooseGunTouchingTheCartRidesInItAHeldOneDoesNot) {
  auto& gun = world.createObject("Pistol");
  gun.setPosition(eng::Vec3(5.0f, 0.6f, 5.3f));
  gun.addComponent<eng::BoxCollider>(eng::BoxColliderDef{eng::Vec3(0.1f), eng::Vec3(0.0f), false});
  // A free body, unlike the kinematic ones of thing(), so that the cart making it kinematic can be
  // seen.
  gun.addComponent<eng::Rigidbody>();
  auto& w = gun.addComponent<weapon>();
  w.maxBullets = w.bullets = 12;
  frame();
  frame();
  EXPECT_TRUE(rides(gun));
  EXPECT_TRUE(gun.getComponent<eng::Rigidbody>()->isKinematic());
  EXPECT_EQ(w.bullets, 12);

  // The gun hangs two levels below the player and no slot names it, so the cart has to notice the
  // hand it is parented to.
  auto& hand = world.createObject("hand", &player->object());
  auto& heldGun = world.createObject("SMG", &hand);
  heldGun.setPosition(eng::Vec3(5.0f, 0.6f, 4.8f));
  heldGun.addComponent<eng::BoxCollider>(eng::BoxColliderDef{eng::Vec3(0.1f), eng::Vec3(0.0f), false});
  eng::RigidbodyDef body;
  body.isKinematic = true;
  heldGun.addComponent<eng::Rigidbody>(body);
  heldGun.addComponent<weapon>();
  frame();
  frame();
  EXPECT_EQ(heldGun.parent(), &hand) << "a gun in a hand stays there";
}

}  // namespace
}  // namespace game::testing
