// The maid cafe on a hand-built cast whose own frames are off: the walks end when a test says so
// (isGoal), and only the routines and their waits run. Customers are students, the maids 59 and
// 60; the counter holds a dish of a few foods, and fourteen chairs stand in two rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/world/chair.h"
#include "tests/game/game_fixture.h"

namespace {

using game::Character;
using game::Main;
using st = Character::st;

// A visit is tracked in the customer's cafeState: 1 with a chair reserved, 2 with an order open, 3
// once paid, 4 when ready to leave, 5 after a maid's goodbye, 0 outside the protocol. A maid
// claims an open order through the customer's cafeTargeted, while the chair keeps the customer's
// number in reserveNo. The helpers seated, waiting and sweeping bring one side to a given stage.
// From there a test alternates isGoal with timed runs, in the same order as the routine's walks
// and waits, so a changed wait shifts the checks that follow it.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMaid = 59, kMaid2 = 60;

// One looping state and no transitions: the parameters only have to exist, so that the routines
// can set them and a test can read them back.
constexpr const char* kController = R"({
  "parameters": [{"name": "SitDown", "type": "bool"}, {"name": "SitDown2", "type": "bool"},
                 {"name": "Crouch", "type": "bool"}, {"name": "APPREHENDED", "type": "bool"},
                 {"name": "speed", "type": "float"}, {"name": "Greet", "type": "trigger"},
                 {"name": "HeartInjection", "type": "trigger"}],
  "states": [{"name": "idle", "length": 1.0, "loop": true}]
})";

// The dishes on the counter: foods 0, 2 and 4. No "fish" (10) among them.
constexpr std::string_view kDishes[] = {"Cola", "Cake", "Hambuger"};

class Cafe : public game::testing::GameFixture {
 protected:
  static void SetUpTestSuite() { game::registerComponents(); }

  void SetUp() override {
    Main::speed4 = 1.0f;
    spawnRoutineCast(61);  // 0..60; 2 is the player
    giveStaffRoles();
    for (int no : {kMaid, kMaid2}) {
      ch(no).type = Character::NaokoType;
      ch(no).sex = 0;
    }
    // The defaults let a visit succeed: money above the 150 a dish costs, hunger above the 9 that
    // is refused, and hp and power at half so that a meal can raise them. Standing 100 m or more
    // away keeps a character that no test has placed outside the maids' 5 m.
    for (int no = 0; no < Main::castSize(); ++no) {
      Character& c = ch(no);
      c.object().setPosition(eng::Vec3(0.0f, 0.0f, -100.0f - static_cast<float>(no)));  // far off
      c.money = 1000;
      c.hungry = 15.0f;  // enough for the cafe, too little for free time to send anybody there
      c.hpMax = 100.0f;
      c.hp = 50.0f;
      c.power = 50.0f;
      c.cafeTargeted = -1;
      // Indexed by character number. The tests read entries 59 and 60 for the maids, so the vector
      // has to reach past those.
      c.reputation.assign(70, 0.0f);
      giveAnimator(c);
      giveHead(c);
    }
    for (int k = 0; k < 14; ++k) {
      eng::SceneObject& o = world.createObject("CafeChair");
      // Seven to a row, 2 m apart: chair 9, for example, stands at x 4, z 3.
      o.setPosition(eng::Vec3(2.0f * static_cast<float>(k % 7), 0.0f, k < 7 ? 0.0f : 3.0f));
      o.addComponent<game::chair>();
      main->CafeChair.emplace_back(&o);
    }
    for (size_t k = 0; k < std::size(kDishes); ++k) {
      const std::string name(kDishes[k]);
      eng::SceneObject& d = world.createObject(name);
      // The position feeds a later check: Cake, second on the counter, lies at (1, 1, 10), and the
      // maid fetching it is expected to walk to (1, 0, 10).
      d.setPosition(eng::Vec3(static_cast<float>(k), 1.0f, 10.0f));
      main->CafeFood.emplace_back(&d);
    }
    // Every food gets a resource, also those not on the counter, so an order for "fish" fails for
    // want of a dish and not of a resource.
    for (std::string_view food : Character::foods)
      world.resources().add("foods/" + std::string(food), R"({"components": [{"type": "Rigidbody"}]})");
  }
  // These are statics and outlive the fixture's world; a speed or language left behind would
  // change the waits and lines of the next test.
  void TearDown() override {
    Main::speed4 = 1.0f;
    Main::English = false;
    Main::Auto = false;
  }

  // Rounds to the nearest frame, because a float quotient such as 0.15 / (1 / 60) can land just
  // under 9 and would lose a frame if cut off. The extra 0.05 s in many calls is three frames of
  // slack past the end of a wait.
  void runFor(float seconds) { world.run(static_cast<int>(std::lround(seconds / kFrame))); }
  static std::string routineOf(const Character& c) { return std::string(c.routine.name()); }
  static bool boolOf(const Character& c, std::string_view name) { return c.anim && c.anim->getBool(name); }
  void giveAnimator(Character& c) {
    eng::Animator& a = c.object().addComponent<eng::Animator>();
    a.setController(eng::AnimatorController::parse(kController, "test", "character"));
    c.anim = &a;
  }
  void giveHead(Character& c) {
    eng::SceneObject& head = world.createObject("head", &c.object());
    head.setLocalPosition(eng::Vec3(0.0f, 1.5f, 0.0f));
    c.playerHead = &head;
  }
  void giveHeart(Character& c) {
    eng::SceneObject& h = world.createObject("HeartParticle", &c.object());
    h.setLocalPosition(eng::Vec3(0.0f, 1.2f, 0.2f));
    c.heart = &h.addComponent<eng::ParticleSystem>();
  }
  game::chair& chairAt(int k) { return *main->CafeChair[static_cast<size_t>(k)]->getComponent<game::chair>(); }
  // Reports the bare reservation, whether or not its holder is still in the protocol. The slot of
  // a destroyed chair is skipped, and -1 means that the number holds no chair.
  int chairHeldBy(int no) {
    for (size_t k = 0; k < main->CafeChair.size(); ++k) {
      const eng::SceneObject* o = main->CafeChair[k].get();
      const game::chair* c = o ? o->getComponent<game::chair>() : nullptr;
      if (c && c->reserveNo == no) return static_cast<int>(k);
    }
    return -1;
  }
  eng::SceneObject& dishNamed(std::string_view name) { return world.createObject(std::string(name)); }
  // Stands in for a maid's hand-over: the dish goes into the hand and into holdItem, with no
  // payment and no change to cafeState.
  void give(Character& c, std::string_view name) {
    eng::SceneObject& d = dishNamed(name);
    c.itemEquipRightHand(&d);
    c.holdItem = &d;
  }
  // The balloon as shown now (a cleared balloon shows nothing, though the line stays remembered).
  void giveBalloon(Character& c) {
    eng::SceneObject& b = world.createObject("fukidasi", &c.object());
    c.fukidasi = &b.addComponent<eng::TextMesh>();
  }
  // A character without a balloon falls back to the remembered line, so a test that expects
  // silence has to call giveBalloon first.
  static std::string balloonOf(const Character& c) { return c.fukidasi ? c.fukidasi->text() : c.preTalkText; }

  // Customer `no` sent to the cafe and walked to the chair it reserved.
  Character& seated(int no) {
    Character& c = ch(no);
    c.state = st::cafe;
    c.newGoal();
    // The chair is not reserved at once; by the end of this run the routine has picked one and is
    // walking to it, which is when isGoal means an arrival.
    runFor(2.05f);
    EXPECT_EQ(c.cafeState, 1);
    c.isGoal = true;
    world.step();
    return c;
  }
  // Customer `no` seated at chair 0 with `order` open, as the routine leaves it once it has
  // ordered; its routine is not run, so nothing of the customer's side moves.
  Character& waiting(int no, std::string_view order, eng::Vec3 at) {
    Character& c = ch(no);
    c.object().setPosition(at);
    c.state = 99;
    c.cafeState = 2;
    c.cafeOrder = std::string(order);
    c.cafeTargeted = -1;
    // It is always chair 0, so a second waiting customer takes the reservation over from the
    // first.
    chairAt(0).hold(no);
    return c;
  }
  // Maid `no` started and through her first walk, at `at`: sweeping from now on.
  Character& sweeping(int no, eng::Vec3 at) {
    Character& m = ch(no);
    m.object().setPosition(at);
    m.state = st::cafeMaid;
    m.newGoal();
    runFor(2.05f);
    m.isGoal = true;
    world.step();
    // Set again after the arrival, so that the distances a test relies on hold whatever the
    // arrival did to the position. The short run that follows is long enough for a sweep.
    m.object().setPosition(at);
    runFor(0.25f);
    return m;
  }
};

// ---- the customer ----------------------------------------------------------------------------

TEST_F(Cafe, ACustomerWithoutMoneyOrHungerLeavesAtOnceAndOnlyMoneySpeaks) {
  struct Case {
    std::string_view why;
    int money;
    float hungry;
    bool english;
    std::string_view said;
  };
  const Case cases[] = {
      {"149 yen", 149, 60.0f, false, "お金がない"},
      {"149 yen, Chinese", 149, 60.0f, true, "没钱了"},
      {"150 yen, hunger 9", 150, 9.0f, false, ""},
  };
  int no = 10;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Main::English = k.english;
    Character& c = ch(no++);
    c.money = k.money;
    c.hungry = k.hungry;
    c.state = st::cafe;
    c.newGoal();
    // No frame has run: newGoal starts the routine, and the check of money and hunger sends the
    // customer to free time within that same call.
    EXPECT_EQ(c.state, st::freetime);
    EXPECT_EQ(routineOf(c), "stateFreeTime");
    EXPECT_EQ(c.preTalkText, k.said);
    EXPECT_EQ(chairHeldBy(c.no), -1);
  }
}

TEST_F(Cafe, ACustomerFindsNoChairWhenAllAreHeldOrThereAreNoneAndAnEmptiedSlotHoldsNothing) {
  for (int k = 0; k < 14; ++k) chairAt(k).hold(30 + k);
  for (int k = 30; k < 44; ++k) ch(k).cafeState = 1;  // live reservations
  Character& c = ch(10);
  c.state = st::cafe;
  c.newGoal();
  runFor(2.05f);
  EXPECT_EQ(c.state, st::freetime);
  EXPECT_EQ(c.cafeState, 0);
  for (int k = 0; k < 14; ++k) EXPECT_EQ(chairAt(k).reserveNo, 30 + k) << "chair " << k;

  // A reservation by a number with no record counts as free.
  chairAt(5).hold(200);
  Character& d = ch(11);
  d.state = st::cafe;
  d.newGoal();
  runFor(2.05f);
  EXPECT_EQ(d.cafeState, 1);
  // The cast ends at 60, so 200 names nobody. The other thirteen chairs are still held, which
  // makes chair 5 the one that can be found.
  EXPECT_EQ(chairAt(5).reserveNo, 11);
  EXPECT_EQ(d.goal.get(), main->CafeChair[5].get());

  main->CafeChair.clear();
  Character& e = ch(12);
  e.state = st::cafe;
  e.newGoal();
  runFor(2.05f);
  EXPECT_EQ(e.state, st::freetime);
}

TEST_F(Cafe, AnArrivalThatFailsGivesUpAndLeavesAnotherReservationAlone) {
  enum class How { Short, Gone, TakenByAnother };
  struct Case {
    std::string_view what;
    How how;
  };
  int no = 10;
  for (const Case& k : {Case{"path ended short", How::Short}, Case{"chair gone", How::Gone},
                        Case{"chair taken by another", How::TakenByAnother}}) {
    SCOPED_TRACE(k.what);
    Character& c = ch(no);
    c.state = st::cafe;
    c.newGoal();
    runFor(2.05f);
    const int k0 = chairHeldBy(no);
    ASSERT_GE(k0, 0);
    eng::SceneObject* seat = main->CafeChair[static_cast<size_t>(k0)].get();
    // isGoal2 reports a walk that ended short of its goal. The other two cases arrive properly
    // through isGoal and fail on the chair itself.
    if (k.how == How::Short) c.isGoal2 = true;
    if (k.how == How::Gone) {
      world.destroy(seat);
      // The step lets the destruction take effect before the arrival looks at the chair.
      world.step();
    }
    if (k.how == How::TakenByAnother) {
      chairAt(k0).hold(40);
      ch(40).cafeState = 1;
    }
    if (k.how != How::Short) c.isGoal = true;
    world.step();
    EXPECT_EQ(c.state, st::freetime);
    EXPECT_EQ(routineOf(c), "stateFreeTime");
    EXPECT_EQ(c.cafeState, 0);
    EXPECT_EQ(chairHeldBy(no), -1);
    EXPECT_FALSE(boolOf(c, "SitDown"));
    if (k.how == How::TakenByAnother) {
      // Giving up may free only the customer's own reservation; clearing the chair without
      // comparing numbers would throw out customer 40.
      EXPECT_EQ(chairAt(k0).reserveNo, 40);
    }
    ++no;
  }
}

TEST_F(Cafe, ACustomerOrdersThrowsAWrongDishAwayPaysForTheRightOneEatsAndLeaves) {
  Main::speed4 = 4.0f;  // scaled t lasts t / 4 + 1 s, fast t / 4 s
  // Set before seated, because the visit checks hunger when it starts. A meal takes 50, so 60
  // leaves a visible 10 instead of stopping at 0.
  ch(10).hungry = 60.0f;
  Character& c = seated(10);
  const int k0 = chairHeldBy(10);
  ASSERT_GE(k0, 0);
  eng::SceneObject* seat = main->CafeChair[static_cast<size_t>(k0)].get();
  EXPECT_EQ(c.object().position(), seat->position());
  EXPECT_TRUE(boolOf(c, "SitDown"));
  EXPECT_FALSE(c.isCrouch);
  EXPECT_EQ(c.preTalkText, "注文お願いします");

  runFor(1.45f);  // 2 scaled = 1.5 s
  EXPECT_TRUE(c.cafeOrder.empty());
  runFor(0.1f);
  ASSERT_FALSE(c.cafeOrder.empty());
  const std::string order = c.cafeOrder;
  int item = -1;
  // The order is the routine's own pick, so the test looks up its index instead of expecting a
  // fixed food.
  for (size_t i = 0; i < Character::foods.size(); ++i)
    if (Character::foods[i] == order) item = static_cast<int>(i);
  EXPECT_GE(item, 0);
  EXPECT_LE(item, 10);
  EXPECT_EQ(c.cafeState, 2);
  EXPECT_EQ(c.preTalkText, order + "を頂戴");

  // A wrong dish: 1 fast (0.25 s), the complaint, 2 scaled, thrown away, 2 scaled, the order again.
  give(c, order == "Cola" ? "Cake" : "Cola");
  runFor(0.2f);
  EXPECT_EQ(c.preTalkText, order + "を頂戴");
  runFor(0.1f);
  EXPECT_EQ(c.preTalkText, "注文と違う!");
  // This ends 1.7 s after the wrong dish was given, just before it is thrown away at 0.25 + 1.5 =
  // 1.75 s. The 3.3 s after it run past the second 1.5 s, which ends at 3.25 s.
  runFor(1.4f);
  EXPECT_TRUE(c.holdItem) << "still held 1.4 s after the complaint";
  runFor(3.3f);
  EXPECT_FALSE(c.holdItem);
  EXPECT_EQ(c.isItemHave, -1);
  EXPECT_EQ(c.cafeState, 2);
  EXPECT_EQ(c.cafeOrder, order);
  EXPECT_EQ(c.preTalkText, order + "を頂戴");
  EXPECT_EQ(chairAt(k0).reserveNo, 10) << "the chair stays reserved";

  // The right one: paid at once.
  c.money = 400;
  c.emotion = 0.0f;
  give(c, order);
  world.step();
  EXPECT_EQ(c.cafeState, 3);
  EXPECT_TRUE(c.cafeOrder.empty());
  EXPECT_EQ(c.money, 250);
  EXPECT_EQ(c.preTalkText, "ありがとう");
  // Paying does not feed: hunger stays at 60 until the meal is over.
  EXPECT_EQ(c.hungry, 60.0f);

  // At this speed 4 scaled is 2 s and 6 scaled is 2.5 s, so the meal ends 4.5 s after payment. The
  // run stops at 5.1 s, before the next 2.25 s are over at 6.75 s, which is why cafeState is still
  // 3 below.
  runFor(2.5f + 2.5f + 0.1f);  // 4 scaled and 6 scaled
  EXPECT_EQ(c.preTalkText, "おいしかった");
  EXPECT_FALSE(c.holdItem);
  EXPECT_EQ(c.isItemHave, -1);
  // The meal takes 50 from hunger and adds 30 each to emotion, power and hp: 60 to 10, 0 to 30,
  // and 50 to 80 twice.
  EXPECT_FLOAT_EQ(c.hungry, 10.0f);
  EXPECT_FLOAT_EQ(c.emotion, 30.0f);
  EXPECT_FLOAT_EQ(c.power, 80.0f);
  EXPECT_FLOAT_EQ(c.hp, 80.0f);
  EXPECT_EQ(c.cafeState, 3);
  runFor(2.25f);  // 5 scaled
  EXPECT_EQ(c.cafeState, 4);
  EXPECT_EQ(c.state, st::cafe);
  runFor(1.5f);  // 2 scaled
  EXPECT_EQ(c.state, st::freetime);
  EXPECT_EQ(routineOf(c), "stateFreeTime");
  EXPECT_EQ(c.cafeState, 0);
  EXPECT_EQ(chairAt(k0).reserveNo, -1) << "freed by the pass that followed";
}

TEST_F(Cafe, AMealCapsAtTheMaximaAndAnythingReceivedAfterLeavingTheProtocolEndsTheVisit) {
  Character& c = seated(10);
  runFor(3.05f);
  ASSERT_EQ(c.cafeState, 2);
  c.cafeState = 5;  // no longer waiting
  // Even the dish that was ordered is neither paid for nor eaten, because only cafeState 2 accepts
  // one.
  give(c, c.cafeOrder);
  world.step();
  EXPECT_EQ(c.state, st::freetime);
  EXPECT_EQ(c.money, 1000) << "nothing paid";

  Character& d = seated(11);
  d.hungry = 30.0f;
  d.power = 90.0f;
  d.hp = 95.0f;
  runFor(3.05f);
  give(d, d.cafeOrder);
  runFor(5.05f + 7.05f);
  // Unclamped, the values would be 30 - 50 = -20, 90 + 30 = 120 and 95 + 30 = 125.
  EXPECT_FLOAT_EQ(d.hungry, 0.0f);
  EXPECT_FLOAT_EQ(d.power, 100.0f);
  EXPECT_FLOAT_EQ(d.hp, 100.0f);
}

// ---- the maid --------------------------------------------------------------------------------

TEST_F(Cafe, TheMaidWalksInOnceThenGreetsArrivalsWithinFiveMetresOnEverySweep) {
  struct Case {
    int sex;
    bool english;
    std::string_view said;
  };
  const Case cases[] = {
      {0, false, "お帰りなさいませ\nお嬢様"},
      {1, false, "お帰りなさいませ\nご主人様"},
      {0, true, "欢迎回来，小姐!"},
      {1, true, "欢迎回来，主人!"},
  };
  Character& maid = ch(kMaid);
  giveBalloon(maid);
  maid.state = st::cafeMaid;
  maid.newGoal();
  runFor(2.05f);
  ASSERT_TRUE(maid.goal);
  EXPECT_EQ(maid.goal->name(), "CafeChair") << "the first walk goes to a chair";
  // Only this first walk needs isGoal; from then on the maid sweeps from where the test puts her.
  maid.isGoal = true;
  world.step();
  maid.object().setPosition(eng::Vec3(0.0f));
  runFor(0.25f);

  int no = 10;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.said);
    Main::English = k.english;
    Character& c = ch(no++);
    c.sex = k.sex;
    c.cafeState = 1;
    c.object().setPosition(eng::Vec3(0.0f, 0.0f, 4.9f));
    runFor(0.25f);
    EXPECT_EQ(balloonOf(maid), k.said);
    EXPECT_GT(maid.object().forward().z, 0.99f) << "turned to the customer";
    // The greeting's 2 scaled, then every later sweep greets again: a turn and a bow, the same
    // line not shown twice in a row.
    maid.object().setEulerAngles(eng::Vec3(0.0f, 180.0f, 0.0f));
    // Longer than the greeting's 3 s, so a later sweep has come round. The maid was turned away
    // just before, and facing +z again is the sign of a second greeting, since the balloon stays
    // empty.
    runFor(3.5f);
    EXPECT_EQ(balloonOf(maid), "");
    EXPECT_GT(maid.object().forward().z, 0.99f) << "greeted again";
    // Takes this customer out of the protocol, and the run after it lets the current greeting
    // finish, so the next case meets a maid free to greet.
    c.cafeState = 0;
    runFor(3.1f);
  }

  Character& far = ch(20);
  far.cafeState = 1;
  far.object().setPosition(eng::Vec3(0.0f, 0.0f, 5.2f));
  maid.object().setEulerAngles(eng::Vec3(0.0f, 180.0f, 0.0f));
  runFor(0.5f);
  EXPECT_EQ(balloonOf(maid), "");
  EXPECT_LT(maid.object().forward().z, -0.99f) << "beyond 5 m: no greeting";
}

TEST_F(Cafe, TheMaidSeesOffOnlyBetweenOneAndFiveMetres) {
  struct Case {
    float distance;
    bool seenOff;
  };
  Character& maid = sweeping(kMaid, eng::Vec3(0.0f));
  int no = 10;
  // Both limits belong to the range: 1.0 and 5.0 are seen off, 0.9 and 5.1 are not.
  for (const Case& k : {Case{0.9f, false}, Case{1.0f, true}, Case{3.0f, true}, Case{5.0f, true}, Case{5.1f, false}}) {
    SCOPED_TRACE(k.distance);
    Character& c = ch(no++);
    c.object().setPosition(eng::Vec3(0.0f, 0.0f, k.distance));
    c.cafeState = 4;
    runFor(0.25f);
    // The step from 4 to 5 marks the goodbye as said; a customer out of range keeps 4.
    EXPECT_EQ(c.cafeState, k.seenOff ? 5 : 4);
    if (k.seenOff) {
      EXPECT_EQ(maid.preTalkText, "行って\nらっしゃいませ!");
    }
    c.cafeState = 0;
    runFor(4.1f);
    maid.showTalkText("");
  }
}

TEST_F(Cafe, TwoMaidsServeAnOrderOnceTheServerEarnsThirtyAndTheHeartRaisesTheOpinion) {
  Character& c = waiting(10, "Cake", eng::Vec3(0.0f, 0.0f, 0.0f));
  c.money = 500;
  Character& maid = sweeping(kMaid, eng::Vec3(3.0f, 0.0f, 0.0f));
  giveHeart(maid);
  sweeping(kMaid2, eng::Vec3(-3.0f, 0.0f, 0.0f));
  world.step();
  // Either maid may claim the order, so the test reads who did and follows that one. The second
  // heart is given only if the other maid is serving.
  const int server = c.cafeTargeted;
  ASSERT_TRUE(server == kMaid || server == kMaid2);
  Character& m = ch(server);
  Character& idle = ch(server == kMaid ? kMaid2 : kMaid);
  if (&m != &maid) giveHeart(m);
  const eng::Vec3 table = c.object().position() + c.object().forward();
  EXPECT_NE(idle.goalPos, table) << "the other maid stays";
  const int before = m.money;

  // To the table: 1 m in front of the customer.
  EXPECT_EQ(m.goalPos, table);
  // Each isGoal ends one walk: to the table, to the counter, back to the table, and last the one
  // before the heart. Between them, at this speed, 2 scaled is 3 s and 1 scaled is 2 s.
  m.isGoal = true;
  runFor(0.15f);
  EXPECT_EQ(m.preTalkText, "オーダーを\nお聞きします");
  runFor(3.0f);  // 2 scaled
  EXPECT_EQ(m.preTalkText, "Cake\nですね");
  runFor(2.05f);  // 1 scaled
  EXPECT_EQ(m.preTalkText, "少々\nお待ちください");
  runFor(2.05f);
  EXPECT_EQ(m.goalPos, eng::Vec3(1.0f, 0.0f, 10.0f)) << "the floor under the dish";
  m.isGoal = true;
  runFor(0.15f);
  ASSERT_TRUE(m.holdItem);
  EXPECT_EQ(m.holdItem->name(), "Cake");
  // The item number is the index in Character::foods, where Cake is 2, not its place on the
  // counter, which is 1.
  EXPECT_EQ(m.isItemHave, 2);

  // Back with it, the hand-over and the heart.
  runFor(1.05f);
  m.isGoal = true;
  runFor(0.15f);
  EXPECT_EQ(m.preTalkText, "お待たせしました");
  runFor(2.05f);
  EXPECT_FALSE(m.holdItem);
  ASSERT_TRUE(c.holdItem);
  EXPECT_EQ(c.holdItem->name(), "Cake");
  EXPECT_EQ(c.isItemHave, 2);
  EXPECT_EQ(m.money, before + 30);
  EXPECT_EQ(c.money, 500) << "a character pays at its own table";
  EXPECT_EQ(idle.cafeTargeted, -1);

  m.isGoal = true;
  world.step();
  EXPECT_TRUE(m.freeze);
  EXPECT_EQ(m.preTalkText, "萌え、\n萌え、\nきゅ～ん！");
  ASSERT_TRUE(m.heart);
  EXPECT_TRUE(m.heart->isPlaying());
  const eng::Vec3 home(0.0f, 1.2f, 0.2f);
  // Twenty frames are half of the first flight. The 80 after them pass the end of the second, as
  // two flights of 40 frames are over at frame 80.
  world.run(20);
  EXPECT_NE(m.heart->object().localPosition(), home) << "flying toward the head";
  world.run(2 * 40);
  EXPECT_FALSE(m.freeze);
  EXPECT_FALSE(m.heart->isPlaying());
  EXPECT_EQ(m.heart->object().localPosition(), home);
  EXPECT_FLOAT_EQ(c.reputation[static_cast<size_t>(server)], 5.0f);
}

TEST_F(Cafe, AnOrderWithoutADishStaysClaimedAndNoMaidTriesAgain) {
  Character& c = waiting(10, "fish", eng::Vec3(0.0f));
  Character& maid = sweeping(kMaid, eng::Vec3(3.0f, 0.0f, 0.0f));
  sweeping(kMaid2, eng::Vec3(-3.0f, 0.0f, 0.0f));
  world.step();
  const int server = c.cafeTargeted;
  ASSERT_TRUE(server == kMaid || server == kMaid2);
  ch(server).isGoal = true;
  // Covers the arrival and the three waits at the table (3, 2 and 2 s), up to the point where the
  // maid would leave for the dish.
  runFor(0.15f + 3.0f + 2.05f + 2.05f);
  EXPECT_EQ(c.cafeTargeted, server);
  EXPECT_EQ(c.cafeState, 2);
  // Keeping the claim is what prevents a loop: a released order would be taken again on a later
  // sweep and fail in the same way.
  runFor(10.0f);
  EXPECT_EQ(c.cafeTargeted, server);
  EXPECT_FALSE(maid.holdItem);
  EXPECT_FALSE(ch(kMaid2).holdItem);
}

TEST_F(Cafe, TheMaidDropsAServingWhenTheCustomerStopsWaiting) {
  struct Case {
    std::string_view when;
    bool carrying;
  };
  int no = 10;
  for (const Case& k : {Case{"on the way to the table", false}, Case{"at the counter and on the way back", true}}) {
    SCOPED_TRACE(k.when);
    Character& c = waiting(no++, "Cola", eng::Vec3(0.0f));
    Character& m = sweeping(kMaid, eng::Vec3(3.0f, 0.0f, 0.0f));
    world.step();
    ASSERT_EQ(c.cafeTargeted, kMaid);
    // The carrying case first ends the walks to the table and the counter, so that the maid holds
    // the dish when the customer stops waiting.
    if (k.carrying) {
      m.isGoal = true;
      runFor(0.15f + 3.0f + 2.05f + 2.05f);
      m.isGoal = true;
      runFor(0.15f);
      ASSERT_TRUE(m.holdItem);
    }
    c.cafeState = 0;
    // With the dish in hand there is a wait of about 1 s before the maid looks at the customer
    // again, hence the longer run.
    runFor(k.carrying ? 1.2f : 0.15f);
    EXPECT_EQ(c.cafeTargeted, -1);
    EXPECT_FALSE(m.holdItem);
    EXPECT_FALSE(c.holdItem);
    // Both routines are replaced before the next case, which uses the same maid and the same
    // chair.
    c.newGoal0(st::freetime, nullptr);
    m.newGoal0(st::freetime, nullptr);
  }
}

TEST_F(Cafe, ServingThePlayerChargesThePlayerAndAPlayerShortOfMoneyGetsNothing) {
  struct Case {
    int money;
    bool served;
  };
  for (const Case& k : {Case{200, true}, Case{149, false}}) {
    SCOPED_TRACE(k.money);
    Character& p = waiting(Main::playerNo, "Cola", eng::Vec3(0.0f));
    p.money = k.money;
    p.holdItem.reset();
    Character& m = sweeping(kMaid, eng::Vec3(3.0f, 0.0f, 0.0f));
    giveHeart(m);
    const int before = m.money;
    world.step();
    ASSERT_EQ(p.cafeTargeted, kMaid);
    m.isGoal = true;
    runFor(0.15f + 3.0f + 2.05f + 2.05f);
    m.isGoal = true;
    runFor(1.2f);
    m.isGoal = true;
    runFor(0.15f + 2.05f);
    // The maid's hand is empty in both cases: a dish that the player cannot pay for is not kept
    // for another try.
    EXPECT_FALSE(m.holdItem);
    EXPECT_EQ(m.money, before) << "the maid earns nothing from the player";
    if (k.served) {
      ASSERT_TRUE(p.holdItem);
      EXPECT_EQ(p.money, 50);
      // No customer routine runs for the player here, so the payment, the new state, the cleared
      // order and the thanks all come from the maid's routine. A character does these steps
      // itself.
      EXPECT_EQ(p.cafeState, 3);
      EXPECT_TRUE(p.cafeOrder.empty());
      EXPECT_EQ(p.preTalkText, "ありがとう");
      m.isGoal = true;
      world.step();
      EXPECT_TRUE(m.freeze) << "the heart follows";
    } else {
      EXPECT_FALSE(p.holdItem);
      EXPECT_EQ(p.money, 149);
      EXPECT_EQ(p.cafeState, 2);
      EXPECT_EQ(p.cafeTargeted, kMaid) << "the order stays hers";
      m.isGoal = true;
      world.step();
      EXPECT_FALSE(m.freeze) << "no heart";
    }
    m.newGoal0(st::freetime, nullptr);
    p.holdItem.reset();
  }
}

// ---- the heart gesture -----------------------------------------------------------------------

TEST_F(Cafe, TheHeartEndsEarlyWhenTheCustomerLeavesAndANewGoalReleasesTheFreeze) {
  Character& c = ch(10);
  c.cafeState = 3;
  Character& m = ch(kMaid);
  giveHeart(m);
  m.object().setPosition(eng::Vec3(2.0f, 0.0f, 0.0f));

  // Nothing for a customer out of the protocol.
  c.cafeState = 0;
  // The routine checks the customer before its first wait, so freeze and particles can be read
  // without running a frame.
  m.start(m.stateHeartAttack(10), "stateHeartAttack");
  EXPECT_FALSE(m.freeze);
  EXPECT_FALSE(m.heart->isPlaying());

  // Two whole flights of 40 frames toward the customer's head, the performer held still for
  // them, then the customer's opinion of the performer 5 better.
  c.cafeState = 3;
  c.object().setPosition(eng::Vec3(0.0f, 0.0f, 3.0f));
  m.start(m.stateHeartAttack(10), "stateHeartAttack");
  ASSERT_TRUE(m.freeze);
  EXPECT_TRUE(m.heart->isPlaying());
  const float start = eng::distance(m.heart->object().position(), c.playerHead->position());
  // Frame 38 is near the end of the first flight. 41 more make 79, still inside the second, and
  // the last 2 pass its end at frame 80.
  world.run(38);
  EXPECT_LT(eng::distance(m.heart->object().position(), c.playerHead->position()), start);
  EXPECT_GT(m.object().forward().z, 0.5f) << "turned to the customer";
  world.run(41);
  EXPECT_TRUE(m.freeze) << "the second flight";
  world.run(2);
  EXPECT_FALSE(m.freeze);
  EXPECT_FALSE(m.heart->isPlaying());
  EXPECT_EQ(m.heart->object().localPosition(), eng::Vec3(0.0f, 1.2f, 0.2f));
  EXPECT_FLOAT_EQ(c.reputation[kMaid], 5.0f);
  // Cleared so that the cut-off flight below, which must leave it at 0, is not judged by the 5
  // just earned.
  c.reputation[kMaid] = 0.0f;

  // A flight cut short: no second flight, no opinion.
  c.cafeState = 3;
  m.start(m.stateHeartAttack(10), "stateHeartAttack");
  EXPECT_TRUE(m.freeze);
  world.run(10);
  // The customer leaves at frame 10 of the first flight. The gesture has to notice this during the
  // flight, since the freeze must be gone two frames later.
  c.cafeState = 0;
  world.run(2);
  EXPECT_FALSE(m.freeze);
  EXPECT_FALSE(m.heart->isPlaying());
  EXPECT_EQ(c.reputation[kMaid], 0.0f);

  // A new goal mid-gesture: the freeze goes with it and the dispatcher starts the maid's routine
  // instead of waiting for the freeze.
  c.cafeState = 3;
  m.start(m.stateHeartAttack(10), "stateHeartAttack");
  ASSERT_TRUE(m.freeze);
  m.state = st::cafeMaid;
  m.newGoal();
  // Replacing the routine partway skips its normal ending, so the release of the freeze and the
  // stop of the particles have to come with the new goal. Otherwise the maid would stay frozen.
  EXPECT_FALSE(m.freeze);
  EXPECT_EQ(routineOf(m), "stateCafeMaid");
  EXPECT_FALSE(m.heart->isPlaying());
}

}  // namespace
