// The school shop and the town shop on a hand-built cast whose own frames are off: the walks end
// when a test says so (isGoal), the clerk's animation state is read into her record by the test,
// and only the routines and their waits run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/world/point.h"
#include "tests/game/game_fixture.h"

namespace {

using game::Character;
using game::Main;
using st = Character::st;

// runFor divides by this, so a test's 0.2 s becomes 12 world steps. The waits checked below are
// bracketed by such spans, one ending just before a wait is over and one just after.
constexpr float kFrame = 1.0f / 60.0f;

// "Greet" can be entered from any state by its trigger, blends in over 0.1 s, plays for 2 s and
// then returns to idle. The second-buyer test relies on that length when it expects a wait of more
// than 60 frames.
constexpr const char* kController = R"({
  "parameters": [{"name": "SitDown", "type": "bool"}, {"name": "SitDown2", "type": "bool"},
                 {"name": "speed", "type": "float"}, {"name": "Greet", "type": "trigger"}],
  "states": [{"name": "idle", "length": 1.0, "loop": true}, {"name": "Greet", "length": 2.0}],
  "transitions": [{"anyState": true, "to": "Greet", "conditions": [{"parameter": "Greet"}], "duration": 0.1},
                  {"from": "Greet", "to": "idle", "exitTime": 1.0, "duration": 0.2}]
})";

// Must lie within the cast that SetUp spawns, 0..56, and outside the range from 3 up to
// TeacherStartNo that the cafe test sends out as visitors.
constexpr int kClerk = 54;
const eng::Vec3 kCounterAt{20.0f, 0.0f, -40.0f};

std::string seatPath(int k) { return "/School/FreeSeat/Chair (" + std::to_string(k) + ")"; }

class Shops : public game::testing::GameFixture {
 protected:
  // The "point" resource in SetUp names its component by type string, so the component types have
  // to be registered before a floating text is made from it.
  static void SetUpTestSuite() { game::registerComponents(); }

  void SetUp() override {
    Main::speed4 = 1.0f;
    spawnRoutineCast(Main::TeacherStartNo + 9);  // 0..56; 2 is the player
    giveStaffRoles();
    Main::shopperNo = kClerk;
    counter = &game::testing::objectAtPath(world, "/School/shop2");
    counter->setPosition(kCounterAt);
    // The counter is turned on purpose: a food that took over its rotation would show up in the
    // test that expects an unrotated one.
    counter->setEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
    for (int no = 0; no < Main::castSize(); ++no) {
      Character& c = ch(no);
      c.shop = counter;
      c.reputation.assign(70, 0.0f);
      // The ceiling for the hp a meal gives: in the first meal case 95 plus 30 stops at 100.
      c.hpMax = 100.0f;
    }
    // One metre from the counter is within the clerk's reach; the waiting test shows that two
    // metres still serves and three does not.
    ch(kClerk).object().setPosition(kCounterAt + eng::Vec3(0.0f, 0.0f, 1.0f));
    // Seats stand 2 m apart along x, seat 3 at x = 106, so a sitter's position matches one seat
    // only.
    for (int k = 0; k < Main::freeSeatCount; ++k)
      game::testing::objectAtPath(world, seatPath(k)).setPosition({100.0f + 2.0f * static_cast<float>(k), 0.0f, 50.0f});
    // Seat claims are static and outlive a test's world. Both tables go back to -1 here and in
    // TearDown, so no seat stays taken from one test to the next.
    Main::FreeSeats.fill(-1);
    Main::sittingSeat.fill(-1);
    // Each food gets a minimal model holding just its name, which is enough for the tests to
    // recognise what was sold by the object's name.
    for (const std::string_view food : Character::foods) {
      const std::string name(food);
      world.resources().add("foods/" + name, R"({"name": ")" + name + R"("})");
    }
    world.resources().add("point", R"({"name": "point", "components": [{"type": "TextMesh"}, {"type": "point"}]})");
    eng::Audio& audio = world.service<eng::Audio>();
    main->se11 = audio.clip("se11");
    main->se20 = audio.clip("se20");
    main->se23 = audio.clip("se23");
    main->se24 = audio.clip("se24");
    main->audioSource = &main->object().addComponent<eng::AudioSource>();
  }
  void TearDown() override {
    Main::speed4 = 1.0f;
    Main::English = false;
    Main::isGameOver = false;
    Main::FreeSeats.fill(-1);
    Main::sittingSeat.fill(-1);
  }

  // Rounds to the nearest frame instead of truncating, since a quotient such as 4.9 / kFrame can
  // land just under 294 in float arithmetic.
  void runFor(float seconds) { world.run(static_cast<int>(std::lround(seconds / kFrame))); }
  static std::string routineOf(const Character& c) { return std::string(c.routine.name()); }
  eng::Audio& audio() { return world.service<eng::Audio>(); }
  // Looks through all records since the last clearPlayed, so a test that cares about one moment
  // must clear them first. The const_cast is there because audio() is not a const method.
  bool played(std::string_view clip) const {
    for (const eng::AudioPlayRecord& r : const_cast<Shops*>(this)->audio().played())
      if (r.clip == clip) return true;
    return false;
  }
  // The floating texts made so far, oldest first.
  std::vector<game::point*> points() {
    std::vector<game::point*> out;
    for (eng::SceneObject* o : world.roots())
      if (game::point* p = o->getComponent<game::point>()) out.push_back(p);
    return out;
  }
  // Takes away the floating texts shown so far (they last a little over 3 s).
  void clearPoints() {
    // points() returns its own list, so the loop does not walk the world's roots while objects are
    // being destroyed. The step that follows also moves waiting routines on by one frame.
    for (game::point* p : points()) world.destroy(&p->object());
    world.step();
  }
  // A buyer that can be heard and seen: its own sound source, a head for floating texts and a
  // right hand.
  Character& buyer(int no, int money, float hungry) {
    // Table-driven tests call this repeatedly for the same character, so the sound source, head
    // and hand are added only when absent, while money and hunger are set afresh each time.
    Character& c = ch(no);
    c.money = money;
    c.hungry = hungry;
    if (!c.audioSource) c.audioSource = &c.object().addComponent<eng::AudioSource>();
    if (!c.playerHead) {
      eng::SceneObject& head = world.createObject("head", &c.object());
      head.setLocalPosition(eng::Vec3(0.0f, 1.5f, 0.0f));
      c.playerHead = &head;
    }
    if (!c.playerRightHand) c.playerRightHand = &world.createObject("hand", &c.object());
    c.pointTimer = 0.0f;
    return c;
  }
  void giveAnimator(Character& c) {
    eng::Animator& a = c.object().addComponent<eng::Animator>();
    a.setController(eng::AnimatorController::parse(kController, "test", "character"));
    c.anim = &a;
  }
  // The name decides how a visit goes: "Cake" is eaten at once, "Pumpkin" kills, and "Book" is no
  // food and gets dropped at the counter.
  void hold(Character& c, std::string_view name) {
    c.itemEquipRightHand(&world.createObject(std::string(name)));
  }
  // The state routine starts inside newGoal0 and runs up to its first wait, which is why the
  // refusal tests can check the spoken text without stepping the world.
  void sendToShop(Character& c) { c.newGoal0(st::gotoShop, counter); }
  eng::SceneObject* counter = nullptr;
};

// ---- a food already in the hand --------------------------------------------------------------------

TEST_F(Shops, AHeldFoodIsEatenFirstWithTheMealsValuesAndEachShopsWaits) {
  // A meal takes 50 off hunger, not below 0, and adds 30 to power and to hp, not above 100. The
  // first case hits all three limits: 40 to 0, 90 to 100 and 95 to 100; the second hits none: 80
  // to 30 and 10 to 40 twice.
  struct Case {
    const char* name;
    int state;
    int no;
    bool english;
    float hungry, power, hp;               // before
    float hungryAfter, powerAfter, hpAfter;
    const char* thanks;
    int next;
  };
  // The state after the visit depends on the shop and the character: the school shop leads to
  // freetime, while after the town shop character 1 goes to home, character 5 to home2 and
  // character 12 to freetime.
  const Case cases[] = {
      {"school, clamped", st::gotoShop, 10, false, 40.0f, 90.0f, 95.0f, 0.0f, 100.0f, 100.0f, "ごちそうさま！", st::freetime},
      {"school, Chinese", st::gotoShop, 11, true, 80.0f, 10.0f, 10.0f, 30.0f, 40.0f, 40.0f, "多谢款待!", st::freetime},
      {"town, house resident", st::gotoShop2, 1, true, 90.0f, 0.0f, 50.0f, 40.0f, 30.0f, 80.0f, "Gochisosama!", st::home},
      {"town, flat resident", st::gotoShop2, 5, false, 90.0f, 0.0f, 50.0f, 40.0f, 30.0f, 80.0f, "ごちそうさま！", st::home2},
      {"town, a student from elsewhere", st::gotoShop2, 12, false, 90.0f, 0.0f, 50.0f, 40.0f, 30.0f, 80.0f,
       "ごちそうさま！", st::freetime},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Main::English = k.english;
    Character& c = buyer(k.no, 0, k.hungry);
    c.power = k.power;
    c.hp = k.hp;
    c.emotion = 0.0f;
    hold(c, "Cake");
    eng::SceneObject* cake = c.holdItem.get();
    audio().clearPlayed();
    clearPoints();
    c.newGoal0(k.state, counter);
    EXPECT_TRUE(played("se24")) << "the eating sound first";
    // The checks sit around each wait: the meal counts between 4.9 and 5.1 s, the food vanishes
    // between 9.9 and 10.3 s, and the thanks come between 19.9 and 20.3 s after the start.
    runFor(4.9f);
    EXPECT_FLOAT_EQ(c.hungry, k.hungry);
    runFor(0.2f);
    EXPECT_FLOAT_EQ(c.emotion, 30.0f);
    EXPECT_FLOAT_EQ(c.hungry, k.hungryAfter);
    EXPECT_FLOAT_EQ(c.power, k.powerAfter);
    EXPECT_FLOAT_EQ(c.hp, k.hpAfter);
    const std::vector<game::point*> texts = points();
    ASSERT_EQ(texts.size(), 1u);
    // The text shows the fixed amount, not the real change: in the clamped case hunger drops by
    // only 40 and it still reads -50.
    EXPECT_EQ(texts.back()->text, "-50饥饿");
    EXPECT_EQ(texts.back()->col, eng::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    // Five seconds after the meal the food goes, ten more and the thanks.
    runFor(4.8f);
    EXPECT_EQ(c.holdItem.get(), cake);
    runFor(0.4f);
    EXPECT_FALSE(c.holdItem);
    EXPECT_EQ(c.isItemHave, -1);
    runFor(9.6f);
    EXPECT_EQ(c.state, k.state);
    EXPECT_NE(c.preTalkText, k.thanks);
    runFor(0.4f);
    EXPECT_EQ(c.preTalkText, k.thanks);
    EXPECT_EQ(c.state, k.next);
    EXPECT_FALSE(c.isDead);
  }
}

TEST_F(Shops, APumpkinGivesABellyacheAndKillsTheEaterAndThePlayersDeathEndsTheGame) {
  // Each case uses another character because the eater is dead afterwards.
  struct Case {
    const char* name;
    int state;
    int no;
    bool english;
    const char* bellyache;
    float mealToBellyache;  // s: the school shop takes the food at once, the town 5 s later
  };
  const Case cases[] = {
      {"school", st::gotoShop, 10, true, "肚子疼", 3.0f},
      {"town", st::gotoShop2, 1, true, "It's \nstomachache", 8.0f},
      {"town, Japanese", st::gotoShop2, 12, false, "お腹が痛い", 8.0f},
      {"the player at school", st::gotoShop, 2, false, "お腹が痛い", 3.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Main::English = k.english;
    // This flag is static and the player's death sets it, so it is cleared per case to let the
    // last check compare it with IsPlayer().
    Main::isGameOver = false;
    Character& c = buyer(k.no, 500, 90.0f);
    hold(c, "Pumpkin");
    audio().clearPlayed();
    c.state = k.state;
    c.goal = counter;
    // The player's routines run only when it walks by itself; its state routine is started here.
    if (c.IsPlayer()) c.start(c.stateGotoShop(), "stateGotoShop");
    else c.newGoal();
    EXPECT_TRUE(played("se24"));
    runFor(4.9f);
    EXPECT_FLOAT_EQ(c.hungry, 90.0f);
    runFor(0.2f);
    EXPECT_FLOAT_EQ(c.hungry, 40.0f) << "the meal comes first";
    // The clock stands at 5.1 s here. At school the next two checks fall at 7.8 and 8.2 s, around
    // a bellyache due 3 s after the meal at 5 s; in town they fall at 12.8 and 13.2 s.
    runFor(k.mealToBellyache - 0.3f);
    EXPECT_NE(c.preTalkText, k.bellyache);
    runFor(0.4f);
    EXPECT_FALSE(c.holdItem);
    EXPECT_EQ(c.preTalkText, k.bellyache);
    // Death follows 3 s after the bellyache: the eater still lives 2.8 s after it and is dead at
    // 3.2 s.
    runFor(2.6f);
    EXPECT_FALSE(c.isDead);
    runFor(0.4f);
    EXPECT_TRUE(c.isDead);
    EXPECT_EQ(c.state, k.state) << "a dead eater gets no next state";
    EXPECT_FALSE(c.newGoalTanomu);
    EXPECT_EQ(Main::isGameOver, c.IsPlayer());
    EXPECT_EQ(played("se20"), c.IsPlayer());
  }
}

// ---- refusals ------------------------------------------------------------------------------------

TEST_F(Shops, NoMoneyOrNoHungerEndsTheVisitAndTheTownAsksAboutHungerFirst) {
  // A food costs 120, so 119 is refused, and a hunger of 14 is too low. When both fail, the text
  // tells which check comes first: money at school, hunger in town.
  struct Case {
    const char* name;
    int state;
    int no;
    int money;
    float hungry;
    bool english;
    const char* said;
    int next;
  };
  const Case cases[] = {
      {"school, 119 yen", st::gotoShop, 10, 119, 90.0f, false, "お金がない", st::freetime},
      {"school, 119 yen, Chinese", st::gotoShop, 10, 119, 90.0f, true, "no enough money.", st::freetime},
      {"school, not hungry", st::gotoShop, 10, 500, 14.0f, true, "I'm not hungry.", st::freetime},
      {"school, neither: money first", st::gotoShop, 10, 0, 14.0f, false, "お金がない", st::freetime},
      {"town, neither: hunger first", st::gotoShop2, 10, 0, 14.0f, false, "お腹すいてない", st::freetime},
      {"town, 119 yen, a house resident", st::gotoShop2, 3, 119, 90.0f, false, "お金がない", st::home},
      {"town, not hungry, a flat resident", st::gotoShop2, 7, 500, 14.0f, false, "お腹すいてない", st::home2},
      {"town, 119 yen, a house resident, Chinese", st::gotoShop2, 0, 119, 90.0f, true, "no enough money.", st::home},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Main::English = k.english;
    Character& c = buyer(k.no, k.money, k.hungry);
    // No step follows: the refusal and the change to the next state both happen within this call.
    c.newGoal0(k.state, counter);
    EXPECT_EQ(c.preTalkText, k.said);
    EXPECT_EQ(c.state, k.next);
    EXPECT_EQ(c.money, k.money);
  }
}

TEST_F(Shops, HungerThatPassesOnTheWayEndsTheVisit) {
  for (const int state : {int{st::gotoShop}, int{st::gotoShop2}}) {
    SCOPED_TRACE(state);
    // Character 1 lives in a house, so the two shops end in different states, freetime and home.
    // With 140 the buyer can pay the 120 but stays under the 150 from which the cafe may be
    // chosen.
    Character& c = buyer(1, 140, 90.0f);
    c.newGoal0(state, counter);
    runFor(10.0f);
    ASSERT_EQ(c.state, state);
    EXPECT_EQ(c.preTalkText, state == st::gotoShop ? "購買に急げ" : "お店に急げ");
    // Just under the limit of 15 that the walk still tests: one frame is enough to end the visit,
    // long after the check at its start was passed.
    c.hungry = 14.9f;
    world.step();
    EXPECT_EQ(c.state, state == st::gotoShop ? st::freetime : st::home);
    EXPECT_EQ(c.money, 140);
  }
}

// ---- the school shop -----------------------------------------------------------------------------

TEST_F(Shops, TheClerkSellsAFoodThatIsEatenAtALunchSeat) {
  Character& clerk = ch(kClerk);
  giveAnimator(clerk);
  clerk.money = 1000;
  clerk.emotion = 0.0f;
  // 140 pays for one food and leaves 20, and being below 150 it rules out the random turn to the
  // cafe.
  Character& c = buyer(10, 140, 90.0f);
  c.emotion = 0.0f;
  hold(c, "Book");
  eng::SceneObject* book = c.holdItem.get();
  sendToShop(c);
  runFor(9.1f);
  EXPECT_EQ(c.preTalkText, "購買に急げ");
  EXPECT_FLOAT_EQ(c.emotion, 10.0f);
  EXPECT_EQ(c.holdItem.get(), book);

  audio().clearPlayed();
  clearPoints();
  // Stands in for the walk's arrival, since the cast's own frames are off. The routine sees the
  // flag on its next step and speaks to the clerk.
  c.isGoal = true;
  world.step();
  EXPECT_EQ(c.preTalkText, "これください");
  EXPECT_NE(c.holdItem.get(), book) << "the held object is dropped at the counter";
  EXPECT_EQ(book->parent(), nullptr);
  EXPECT_FLOAT_EQ(c.emotion, 20.0f);
  EXPECT_FLOAT_EQ(clerk.emotion, 10.0f);
  runFor(0.3f);
  // isAnime answers from the clerk's cached animation state, which nothing else refreshes here, so
  // the greeting would go unnoticed without this call.
  clerk.CacheUpdate();
  EXPECT_TRUE(clerk.isAnime("Greet"));
  runFor(2.8f);
  EXPECT_TRUE(played("se11"));
  EXPECT_EQ(clerk.money, 1120);
  EXPECT_EQ(c.money, 20);
  EXPECT_TRUE(points().empty()) << "no money text at the school shop";
  eng::SceneObject* food = c.holdItem.get();
  ASSERT_NE(food, nullptr);
  // The index in the foods list doubles as the item number: the buyer's isItemHave must equal the
  // position of the sold name among entries 0 to 10. Staying at -1 means the name is not one of
  // them.
  int sold = -1;
  for (int i = 0; i <= 10; ++i)
    if (food->name() == Character::foods[static_cast<size_t>(i)]) sold = i;
  EXPECT_GE(sold, 0) << food->name();
  EXPECT_EQ(food->parent(), c.playerRightHand.get());
  EXPECT_EQ(c.isItemHave, sold);

  // The lunch seat: a claimed free seat, walked to and sat on.
  eng::SceneObject* seat = c.goal.get();
  ASSERT_NE(seat, nullptr);
  EXPECT_EQ(seat->name().rfind("Chair (", 0), 0u) << seat->name();
  EXPECT_FALSE(c.isGoal);
  // The arrival flag was cleared with the new goal, so time alone must not seat the buyer; only
  // setting it again does.
  runFor(5.0f);
  EXPECT_FALSE(c.isSitdown);
  c.isGoal = true;
  world.step();
  EXPECT_TRUE(c.isSitdown);
  EXPECT_TRUE(c.anim == nullptr || c.anim->getBool("SitDown"));
  EXPECT_EQ(c.object().position(), seat->position());
  // Counted from sitting down, the words before the meal come at about 10 s, the meal's values by
  // 20 s, the loss of the food by 25 s and the thanks by 35 s. Emotion ends at 50: 20 from the
  // shop visit plus 30 from the meal.
  runFor(9.9f);
  EXPECT_NE(c.preTalkText, "いただきます！");
  runFor(0.2f);
  EXPECT_EQ(c.preTalkText, "いただきます！");
  audio().clearPlayed();
  runFor(5.0f);
  EXPECT_FALSE(audio().played().empty()) << "the eating or drinking sound";
  EXPECT_FLOAT_EQ(c.hungry, 90.0f);
  runFor(5.0f);
  EXPECT_FLOAT_EQ(c.hungry, 40.0f);
  EXPECT_FLOAT_EQ(c.emotion, 50.0f);
  EXPECT_EQ(c.holdItem.get(), food);
  runFor(5.0f);
  EXPECT_FALSE(c.holdItem);
  EXPECT_EQ(c.state, st::gotoShop);
  runFor(10.0f);
  EXPECT_EQ(c.preTalkText, "ごちそうさま！");
  EXPECT_EQ(c.state, st::freetime);
}

TEST_F(Shops, TheFoodIsMadeHalfAMetreAboveTheCounterWithoutARotation) {
  Character& c = buyer(10, 140, 90.0f);
  // Without a hand there is nothing to attach to, so the position and rotation read below are
  // those the food was made with.
  c.playerRightHand.reset();  // no hand bone: the food stays where it was made
  c.object().setEulerAngles(eng::Vec3(0.0f, 45.0f, 0.0f));
  sendToShop(c);
  runFor(9.1f);
  c.isGoal = true;
  runFor(3.1f);
  const eng::SceneObject* food = c.holdItem.get();
  ASSERT_NE(food, nullptr);
  EXPECT_LT(eng::distance(food->position(), kCounterAt + eng::Vec3(0.0f, 0.5f, 0.0f)), 1e-4f);
  // A quaternion and its negative are the same rotation, hence the absolute value. No rotation
  // gives w = 1, while the buyer's 45 degrees would give about 0.92 and the counter's 90 about
  // 0.71.
  EXPECT_GT(std::abs(food->rotation().w), 1.0f - 1e-5f);
  EXPECT_EQ(food->name().find("(Clone)"), std::string::npos);
}

TEST_F(Shops, AtTheCounterTheBuyerWaitsTwoMinutesOfFrameTimeForTheClerk) {
  // The limit is 120 s of frame time at any game speed: the case at speed 7 has to wait as long as
  // the one at speed 1.
  struct Case {
    const char* name;
    float speed;
    float clerkAway;    // m from the counter
    float backAfter;    // s: the clerk comes back within reach then; 0: never
    bool served;
  };
  const Case cases[] = {
      {"away the whole visit", 1.0f, 3.0f, 0.0f, false},
      {"away the whole visit, fastest speed", 7.0f, 3.0f, 0.0f, false},
      {"back after a minute and a half", 7.0f, 3.0f, 90.0f, true},
      {"two metres away serves", 1.0f, 2.0f, 0.0f, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Main::speed4 = k.speed;
    Character& clerk = ch(kClerk);
    clerk.object().setPosition(kCounterAt + eng::Vec3(k.clerkAway, 0.0f, 0.0f));
    clerk.money = 0;
    Character& c = buyer(10, 140, 90.0f);
    sendToShop(c);
    runFor(9.1f);
    c.isGoal = true;
    if (k.backAfter > 0.0f) {
      runFor(k.backAfter);
      EXPECT_EQ(c.state, st::gotoShop);
      clerk.object().setPosition(kCounterAt);
    }
    // Brings the time since arrival to 119 s in every case, for example 90 + 29 for the returning
    // clerk. The further 1.5 s of the unserved cases then crosses the 120 s limit.
    runFor(119.0f - k.backAfter);
    if (!k.served) {
      EXPECT_EQ(c.state, st::gotoShop);
      EXPECT_NE(c.preTalkText, "これください");
      runFor(1.5f);
      EXPECT_EQ(c.state, st::freetime);
      EXPECT_EQ(c.money, 140);
      EXPECT_EQ(clerk.money, 0);
    } else {
      EXPECT_EQ(clerk.money, 120);
      EXPECT_EQ(c.money, 20);
    }
    // A served buyer is still on its way to a lunch seat with the food in hand. Both are ended
    // here, because the next case reuses the character and a held food would be eaten before
    // buying.
    c.newGoal0(st::freetime, nullptr);
    c.itemDelete();
  }
}

TEST_F(Shops, WithoutALivingClerkTheVisitEndsAtTheCounter) {
  for (const bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "a dead clerk" : "no clerk");
    // A missing clerk is a shopperNo of -1. Unlike a clerk who is merely away, a missing or dead
    // one ends the visit on the first frame at the counter, without the two-minute wait.
    Main::shopperNo = dead ? kClerk : -1;
    ch(kClerk).isDead = dead;
    Character& c = buyer(10, 140, 90.0f);
    sendToShop(c);
    runFor(9.1f);
    ASSERT_EQ(c.state, st::gotoShop);
    c.isGoal = true;
    world.step();
    EXPECT_EQ(c.state, st::freetime);
    EXPECT_EQ(c.money, 140);
  }
}

TEST_F(Shops, ASecondBuyerWaitsWhileTheClerkGreetsTheFirst) {
  Character& clerk = ch(kClerk);
  giveAnimator(clerk);
  Character& first = buyer(10, 140, 90.0f);
  Character& second = buyer(11, 140, 90.0f);
  sendToShop(first);
  sendToShop(second);
  runFor(9.1f);
  first.isGoal = true;
  world.step();
  ASSERT_EQ(first.preTalkText, "これください");
  // Twelve frames are 0.2 s, enough for the 0.1 s blend into "Greet", and the cache is refreshed
  // after each one so that the second buyer arrives to a clerk already seen greeting.
  for (int i = 0; i < 12; ++i) {
    world.step();
    clerk.CacheUpdate();
  }
  ASSERT_TRUE(clerk.isAnime("Greet"));
  second.isGoal = true;
  int frames = 0;
  bool askedWhileGreeting = false;
  // The cap of 600 frames, 10 s, keeps a buyer who never gets to ask from hanging the test.
  while (second.preTalkText != "これください" && frames < 600) {
    // The routine reads the clerk's animation as the last frame left it.
    const bool greeting = clerk.isAnime("Greet");
    world.step();
    askedWhileGreeting = askedWhileGreeting || (greeting && second.preTalkText == "これください");
    clerk.CacheUpdate();
    ++frames;
  }
  EXPECT_EQ(second.preTalkText, "これください");
  EXPECT_FALSE(askedWhileGreeting);
  EXPECT_GT(frames, 60) << "the greeting lasts about two seconds";
  runFor(3.1f);
  EXPECT_EQ(clerk.money, 240);
}

TEST_F(Shops, AboutFourInTenVisitorsWithAHundredAndFiftyYenGoToTheCafeInstead) {
  Main::speed4 = 7.0f;
  for (const int money : {150, 149}) {
    SCOPED_TRACE(money);
    int cafe = 0, shop = 0;
    // The second round doubles the sample, which steadies the measured share. Numbers start at 3
    // to leave out the player, number 2.
    for (int round = 0; round < 2; ++round) {
      for (int no = 3; no < Main::TeacherStartNo; ++no) {
        Character& c = ch(no);
        c.money = money;
        c.hungry = 90.0f;
        // The text is what tells the two ways apart below, so words left from the round before
        // must not remain.
        c.preTalkText.clear();
        sendToShop(c);
      }
      runFor(2.5f);
      for (int no = 3; no < Main::TeacherStartNo; ++no) {
        Character& c = ch(no);
        if (c.state == st::gotoShop) {
          EXPECT_EQ(c.preTalkText, "購買に急げ");
          ++shop;
        } else {
          EXPECT_NE(c.preTalkText, "購買に急げ");
          EXPECT_EQ(c.money, money) << "the cafe of the day ends without a sale";
          ++cafe;
        }
      }
    }
    const double share = static_cast<double>(cafe) / static_cast<double>(cafe + shop);
    // The bounds lie widely around 0.4 because the choice is random. At 149 there is no chance
    // involved, so not a single cafe visit is accepted.
    if (money >= 150) {
      EXPECT_GT(share, 0.25);
      EXPECT_LT(share, 0.55);
    } else {
      EXPECT_EQ(cafe, 0);
    }
  }
}

// ---- the town shop -------------------------------------------------------------------------------

TEST_F(Shops, InTownTheHouseResidentsEatOnTheirSofasAndOthersCarryTheFoodOn) {
  // Points 0..15; the sofas of characters 0 to 3 at 7, 12, 2 and 15, the one of 0 not a sofa.
  for (int i = 0; i < 16; ++i) {
    // Only points 12 and 2 get sofa names. Point 7, which belongs to character 0, keeps a plain
    // name, and that is what makes its case one without a sofa.
    std::string name = "point" + std::to_string(i);
    if (i == 12) name = "sofa_house1";
    if (i == 2) name = "sofa_house2";
    eng::SceneObject& p = world.createObject(name);
    p.setPosition(eng::Vec3(-50.0f, 0.0f, static_cast<float>(i)));
    main->points.emplace_back(&p);
  }
  struct Case {
    const char* name;
    int no;
    bool english;
    int sofaPoint;  // -1: no sofa
    int next;
  };
  const Case cases[] = {
      {"character 1 on points[12]", 1, false, 12, st::home},
      {"character 2 on points[2], Chinese", 2, true, 2, st::home},
      {"character 0: its point is no sofa", 0, false, -1, st::home},
      {"character 5 goes home with the food", 5, false, -1, st::home2},
  };
  eng::SceneObject& townShop = world.createObject("shop2");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Main::English = k.english;
    // Character 2 is the player, whose routines run only when it walks by itself, so its case
    // needs this switched on.
    Main::Auto = k.no == 2;
    Character& clerk = ch(kClerk);
    clerk.money = 0;
    Character& c = buyer(k.no, 500, 90.0f);
    c.emotion = 0.0f;
    c.newGoal0(st::gotoShop2, &townShop);
    ASSERT_EQ(c.state, st::gotoShop2);
    runFor(0.1f);
    EXPECT_EQ(c.preTalkText, k.english ? "Hurry to the store." : "お店に急げ");
    audio().clearPlayed();
    clearPoints();
    c.isGoal = true;
    world.step();
    EXPECT_EQ(c.preTalkText, k.english ? "请给我这个" : "これください");
    EXPECT_FLOAT_EQ(c.emotion, 20.0f);
    runFor(3.1f);
    EXPECT_TRUE(played("se11"));
    EXPECT_EQ(c.money, 380);
    EXPECT_EQ(clerk.money, 0) << "the town shop pays no clerk";
    const std::vector<game::point*> texts = points();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.back()->text, k.english ? "-$1.2" : "-120円");
    EXPECT_EQ(texts.back()->col, eng::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    eng::SceneObject* food = c.holdItem.get();
    ASSERT_NE(food, nullptr);
    // Without a sofa the visit ends after the purchase: the next state is reached and the same
    // food object is still held.
    if (k.sofaPoint < 0) {
      c.isGoal = true;
      world.step();
      EXPECT_EQ(c.state, k.next);
      EXPECT_EQ(c.holdItem.get(), food) << "the food goes home in the hand";
    } else {
      eng::SceneObject* sofa = main->points[static_cast<size_t>(k.sofaPoint)].get();
      EXPECT_EQ(c.goal.get(), sofa);
      c.isGoal = true;
      world.step();
      EXPECT_TRUE(c.isSitdown);
      EXPECT_EQ(c.object().position(), sofa->position());
      // In town the words come 2 s after sitting down, not 10 s as at school. The meal is done by
      // 12.1 s, the food gone by 17.1 s and the thanks said by 27.1 s.
      runFor(2.1f);
      EXPECT_EQ(c.preTalkText, k.english ? "Itadakimasu!" : "いただきます！");
      runFor(10.0f);
      EXPECT_FLOAT_EQ(c.hungry, 40.0f);
      runFor(5.0f);
      EXPECT_FALSE(c.holdItem);
      runFor(10.0f);
      EXPECT_EQ(c.preTalkText, k.english ? "Gochisosama!" : "ごちそうさま！");
      EXPECT_EQ(c.state, k.next);
    }
    // Removes the food that the cases without a sofa leave in the hand.
    c.itemDelete();
  }
  // TearDown does not reset this static, so it is put back here for the tests that follow.
  Main::Auto = false;
}

}  // namespace
