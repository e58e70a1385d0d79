// The action routines on hand-built characters: eating and drinking with their timelines and
// refusals, the pumpkin, dropping, throwing and rolling the hand's object, stopped routines,
// throwing a dragged corpse, joining a bone to the hand and releasing it, the vending machine,
// putting down an aimed gun and the reward weapon's hints. The routines run on a runner object of
// their own, as the item window and the corpse menu start them on the player; the characters'
// own frames are switched off, so nothing but the routines changes their needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/combat/explosives.h"
#include "game/core/main.h"
#include "game/world/point.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

// An empty behaviour whose one use is to carry routines. Stopping it with stopAll ends the routine
// under test without touching the character that the routine acts on.
struct Runner final : eng::Behaviour {};

struct ActionFixture : LiveWorldFixture {
  Runner* runner = nullptr;
  eng::Image* panel = nullptr;

  ActionFixture() : LiveWorldFixture(5) {
    // Numbers 0 and 1, and the player as 2, all within reach of the camera's floating texts.
    for (int i = 0; i < 3; ++i) person(eng::Vec3(2.0f * static_cast<float>(i), 0.0f, 3.0f));
    runner = &world.createObject("Runner").addComponent<Runner>();
    panel = &world.createObject("Panel").addComponent<eng::Image>();
    // One frame passes while the characters are still enabled. The hands, needs and timers are set
    // after it, so this frame cannot change the values the tests start from.
    frame();
    for (int i = 0; i < 3; ++i) {
      Character& c = *Main::character(i);
      eng::SceneObject& hand = world.createObject("RightHand", &c.object());
      hand.setLocalPosition(eng::Vec3(0.3f, 1.0f, 0.3f));
      c.playerRightHand = &hand;
      // Needs playerRightHand, set just above. The body tests later read a CharacterJoint from
      // this hand and check which body it connects.
      c.playerRightHandSetJoint();
      c.playerHead = &world.createObject("Head", &c.object());
      c.playerHead->setLocalPosition(eng::Vec3(0.0f, 1.5f, 0.0f));
      c.audioSource = &c.object().addComponent<eng::AudioSource>();
      // The three characters share one panel. A finished meal leaves it disabled, so a test that
      // checks the closing has to enable it again first.
      c.PanelImage = panel;
      // Full health at a maximum of 100 makes the caps easy to read: a case that starts at 90 and
      // gains 30 must stop at 100.
      c.hp = c.hpMax = 100.0f;
      c.power = 50.0f;
      c.hungry = c.urine = c.emotion = 0.0f;
      c.timer2 = 100.0f;
      // The characters' own frames stay out of it (needs drift, timers): only the routines act.
      c.distCamera = 1.0f;
      c.setEnabled(false);
    }
  }

  Character& player() { return *Main::character(Main::playerNo); }

  // Builds one cast member. The object is named after the cast size before the append, so the
  // first is ch0. The number for the update order is read after the append, and chIndex then
  // counts the new member too.
  void person(eng::Vec3 at) {
    auto& o = world.createObject("ch" + std::to_string(Main::castSize()));
    o.setPosition(at);
    auto& hips = world.createObject("Hips", &o);
    auto& balloon = world.createObject("FukidasiText", &o);
    auto& a = o.addComponent<eng::Animator>();
    auto& c = o.addComponent<Character>();
    c.fukidasi = &balloon.addComponent<eng::TextMesh>();
    c.anim = &a;
    c.playerHipmaster = &hips;
    c.o2 = 100.0f;
    Main::appendCharacter(&o, &c);
    c.setUpdateOrder(c.no);
    main->chIndex = Main::castSize();
  }

  // A loose item as the scene has them: a trigger box on a rigid body, taken into the hand with
  // the item number given.
  eng::SceneObject* take(Character& c, const char* name, int itemNo) {
    eng::SceneObject& o = world.createObject(name);
    o.setPosition(eng::Vec3(0.0f, 1.0f, 3.0f));
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.isTrigger = true});
    o.addComponent<eng::Rigidbody>();
    // The number is written after the object is equipped, so a test can pair an object with a
    // number that does not fit it, such as a Cake with -1.
    c.itemEquipRightHand(&o);
    c.isItemHave = itemNo;
    return &o;
  }

  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }
  // Steps whole frames until s is covered, rounding up to the next frame. The small tolerance
  // absorbs the rounding of repeated additions: nine steps of 0.05 can add up to slightly less
  // than 0.45, which would otherwise cost a tenth frame and shift every later check.
  void seconds(double s, double dt = 0.25) {
    for (double t = 0.0; t < s - 1e-9; t += dt) frame(dt);
  }

  // Collects the text of each root object that carries a point component. Texts parented to
  // another object are not seen.
  std::vector<std::string> floatingTexts() {
    std::vector<std::string> out;
    for (eng::SceneObject* o : world.roots())
      if (const point* p = o->getComponent<point>()) out.push_back(p->text);
    return out;
  }
  static std::string balloon(const Character& c) { return c.fukidasi ? c.fukidasi->text() : ""; }
  // A running total for this character's number, so a test takes the count beforehand and compares
  // against it.
  int sounds(const Character& c) { return calls.count(Call::EatOrDrinkSound, c.no); }
};

// ---------------------------------------------------------------------------------------------
// Eating and drinking.

TEST_F(ActionFixture, EatingAndDrinkingRunTheirTimelinesAndFeed) {
  // One meal with the needs before and after it. Both times count from the start of the routine,
  // so the wait between sound and meal is their difference.
  struct Case {
    const char* name;
    const char* food;
    int itemNo;
    bool drinkRoutine;
    double beforeSound, beforeMeal;  // s from the start
    float hungry, power, hp, urine;  // before
    float hungryAfter, powerAfter, hpAfter, emotionAfter, urineAfter;
    const char* hungerText;
  };
  // Eating takes 50 off hunger and adds 30 power, 30 hp and 10 emotion; drinking takes 30 off
  // hunger and adds 30 power and 20 hp. Results stay within 0 and 100: hunger 20 - 50 gives 0,
  // power 90 + 30 gives 100. The hunger text shows the full amount, -50, even where hunger had
  // just 20 to lose.
  const Case cases[] = {
      {"a meal empties hunger down to 0", "Cake", 2, false, 1.5, 5.5, 20.0f, 90.0f, 50.0f, 10.0f, 0.0f, 100.0f, 80.0f,
       10.0f, 10.0f, "-50饥饿"},
      {"hp stops at its maximum", "Waffle", 8, false, 1.5, 5.5, 70.0f, 20.0f, 90.0f, 0.0f, 20.0f, 50.0f, 100.0f, 10.0f,
       0.0f, "-50饥饿"},
      {"a drink eaten fills the bladder, to 93", "Milk", 7, false, 1.5, 5.5, 60.0f, 50.0f, 50.0f, 80.0f, 10.0f, 80.0f,
       80.0f, 10.0f, 93.0f, "-50饥饿"},
      {"drinking leaves the bladder and mood", "Cola", 0, true, 2.0, 5.5, 40.0f, 90.0f, 50.0f, 30.0f, 10.0f, 100.0f,
       70.0f, 0.0f, 30.0f, "-30饥饿"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Character& c = player();
    eng::SceneObject* food = take(c, k.food, k.itemNo);
    c.hungry = k.hungry;
    c.power = k.power;
    c.hp = k.hp;
    c.urine = k.urine;
    c.emotion = 0.0f;
    c.itemWindow = true;
    // Enabled again for each case, since the case before left the panel closed and the final check
    // would then prove nothing.
    panel->setEnabled(true);
    eng::Audio& audio = world.service<eng::Audio>();
    // Empties the list of played clips, so the size of 1 checked for a drink counts this case
    // alone.
    audio.clearPlayed();
    main->se23 = audio.clip("se");
    const int sounded = sounds(c);
    // No frame runs between this start and the checks below, so the routine has to set the eating
    // state and take the number away within start itself.
    runner->start(k.drinkRoutine ? c.stateDrink() : c.stateEat(), "meal");
    EXPECT_TRUE(c.isStateEat);
    EXPECT_EQ(c.isItemHave, -1) << "the hand keeps the food with the number at -1";
    EXPECT_EQ(c.holdItem.get(), food);
    EXPECT_FALSE(c.freeze);
    // Stops one step of 0.25 s short of the sound. For a meal that is five frames, to 1.25 s, and
    // the sixth frame at 1.5 s must play it.
    seconds(k.beforeSound - 0.25);
    EXPECT_EQ(sounds(c), sounded);
    EXPECT_TRUE(audio.played().empty());
    seconds(0.25);
    if (k.drinkRoutine)
      EXPECT_EQ(audio.played().size(), 1u) << "se23 of its own";
    else
      EXPECT_EQ(sounds(c), sounded + 1);
    // Again up to one step before the event. For a meal 3.75 s are added to 1.5 s, giving 5.25 s
    // with hunger untouched; the next step reaches 5.5 s and feeds.
    seconds(k.beforeMeal - k.beforeSound - 0.25);
    EXPECT_FLOAT_EQ(c.hungry, k.hungry) << "not yet fed";
    EXPECT_TRUE(c.isStateEat);
    seconds(0.25);
    EXPECT_FLOAT_EQ(c.hungry, k.hungryAfter);
    EXPECT_FLOAT_EQ(c.power, k.powerAfter);
    EXPECT_FLOAT_EQ(c.hp, k.hpAfter);
    EXPECT_FLOAT_EQ(c.emotion, k.emotionAfter);
    EXPECT_FLOAT_EQ(c.urine, k.urineAfter);
    EXPECT_EQ(balloon(c), "うまい");
    const std::vector<std::string> texts = floatingTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), k.hungerText), texts.end());
    EXPECT_EQ(c.holdItem.get(), nullptr);
    EXPECT_EQ(c.isItemHave, -1);
    EXPECT_FALSE(c.isStateEat);
    EXPECT_FALSE(c.itemWindow);
    EXPECT_FALSE(panel->enabled());
    // The hand is already empty here. The object itself is looked for one frame later, which
    // leaves time for its destruction to take effect.
    frame();
    EXPECT_EQ(world.find(std::string("/") + k.food), nullptr) << "eaten up";
    // Overwrites the balloon, so the next case cannot pass on the line left by this one.
    c.showTalkText("-");
    c.pointTimer = 0.0f;
  }
}

// Times from the start: the meal ends at 5.5 s, the stomach ache shows at 9.5 s and death comes at
// 12 s. Each event is checked one step before and again on its step. The eating state lasts until
// death, though the item window closes with the meal.
TEST_F(ActionFixture, ThePumpkinKillsSixAndAHalfSecondsAfterTheMeal) {
  Main::English = true;
  // Number 0 has to go first. Its death must leave isGameOver false, and the player's death sets
  // that flag, so in the reverse order the check for number 0 would find it already true.
  for (int who : {0, Main::playerNo}) {
    SCOPED_TRACE(who);
    Character& c = *Main::character(who);
    take(c, "Pumpkin", 12);
    c.itemWindow = true;
    runner->start(c.stateEat(), "meal");
    seconds(5.5);
    EXPECT_EQ(balloon(c), "豪赤!");
    EXPECT_FALSE(c.itemWindow) << "the window closes with the meal";
    EXPECT_TRUE(c.isStateEat);
    seconds(3.75);
    EXPECT_NE(balloon(c), "肚子痛");
    seconds(0.25);
    EXPECT_EQ(balloon(c), "肚子痛");
    seconds(2.25);
    EXPECT_FALSE(c.isDead);
    seconds(0.25);
    EXPECT_TRUE(c.isDead);
    EXPECT_FALSE(c.isStateEat);
    EXPECT_EQ(Main::isGameOver, who == Main::playerNo);
  }
}

TEST_F(ActionFixture, AMealWithoutFittingFoodEndsAtOnceAndClosesTheWindow) {
  struct Case {
    const char* name;
    const char* item;  // none: an empty hand
    int itemNo;
    bool drink;
  };
  // Both the object and its number have to fit. A Cake with -1 is refused for its number, and
  // medicine has 13, one past the food numbers 0 to 12. The knife goes through the drink routine,
  // so both routines are tried.
  const Case cases[] = {
      {"empty hand", nullptr, -1, false},
      {"food without its number", "Cake", -1, false},
      {"medicine is no food", "medicine", 13, false},
      {"a weapon", "Knife", 101, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Character& c = player();
    eng::SceneObject* held = k.item ? take(c, k.item, k.itemNo) : nullptr;
    c.itemWindow = true;
    panel->setEnabled(true);
    // The refusal is checked without a frame in between: the routine must end and close the window
    // inside start, leaving the object and its number as they were.
    runner->start(k.drink ? c.stateDrink() : c.stateEat(), "meal");
    EXPECT_FALSE(c.isStateEat);
    EXPECT_FALSE(c.itemWindow);
    EXPECT_FALSE(panel->enabled());
    EXPECT_EQ(c.holdItem.get(), held);
    EXPECT_EQ(c.isItemHave, k.itemNo);
    // The next case needs a free hand, and the empty-hand number -1 with it.
    if (held) c.ItemDrop();
  }
}

// The hand is judged twice, at the start and again when the meal is due. Here the first check
// passes and the second fails, so nobody is fed. An object still held gets its number back, while
// an emptied hand stays at -1.
TEST_F(ActionFixture, AMealFindingTheHandChangedGivesTheSlotBackOrEmptiesIt) {
  struct Case {
    const char* name;
    bool drink;
    const char* food;
    int itemNo;
    int change;  // 0 nothing, 1 the object renamed to a weapon, 2 the object gone from the hand
    int itemAfter;
    bool objectKept;
  };
  // Cake carries a valid food number, so the drink routine accepts it at first and turns it down
  // at the end without any change to the hand. That is why the third case has change 0 and still
  // expects number 2.
  const Case cases[] = {
      {"eating: the food became a weapon", false, "Cake", 2, 1, 2, true},
      {"eating: the hand emptied", false, "Cake", 2, 2, -1, false},
      {"drinking a food that is no drink", true, "Cake", 2, 0, 2, true},
      {"drinking: the hand emptied", true, "Milk", 7, 2, -1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Character& c = player();
    eng::SceneObject* food = take(c, k.food, k.itemNo);
    c.hungry = 50.0f;
    c.itemWindow = true;
    runner->start(k.drink ? c.stateDrink() : c.stateEat(), "meal");
    // The change falls at 1 s, after the number was taken at the start and before the food is due
    // at 5.5 s. The 5 s that follow run to 6 s, past that moment.
    seconds(1.0);
    if (k.change == 1) food->setName("Knife");
    // Clears the reference alone. The object stays in the world, which is why the case destroys it
    // by its own pointer at the end.
    if (k.change == 2) c.holdItem = nullptr;
    seconds(5.0);
    EXPECT_FLOAT_EQ(c.hungry, 50.0f) << "nothing eaten";
    EXPECT_EQ(c.isItemHave, k.itemAfter);
    EXPECT_EQ(c.holdItem.get(), k.objectKept ? food : nullptr);
    EXPECT_FALSE(c.isStateEat);
    EXPECT_FALSE(c.itemWindow);
    if (c.holdItem) c.ItemDrop();
    world.destroy(food);
    frame();
  }
}

TEST_F(ActionFixture, AStoppedMealStillEndsTheEatingState) {
  Character& c = player();
  take(c, "Cake", 2);
  c.itemWindow = true;
  panel->setEnabled(true);
  runner->start(c.stateEat(), "meal");
  // At 2 s the eating sound is past and the meal at 5.5 s is still to come, so the routine is
  // stopped while it waits. Its normal ending does not run, yet the state, window and panel must
  // still be reset; otherwise the character would stay stuck eating.
  seconds(2.0);
  ASSERT_TRUE(c.isStateEat);
  runner->stopAll();
  frame();
  EXPECT_FALSE(c.isStateEat);
  EXPECT_FALSE(c.itemWindow);
  EXPECT_FALSE(panel->enabled());
}

// ---------------------------------------------------------------------------------------------
// Dropping, throwing and rolling.

TEST_F(ActionFixture, DropThrowAndRollReleaseAtTheirTimesWithTheirImpulses) {
  // The number leaves the slot at once, but the object stays parented to the hand until the
  // release. Losing its parent is what the loop below takes as the moment of release.
  struct Case {
    const char* name;
    int mode;            // 0 drop, 1 throw, 2 roll
    double release;      // s after the start by which the object is free, at frame steps of 0.05 s
    float forward, up;   // velocity just after the release, m/s (mass 1)
  };
  // Forward speed is measured along the character's facing, up along the world's y axis. A roll is
  // pushed down as well as forward, hence the negative figure.
  const Case cases[] = {
      {"drop", 0, 0.05, 0.0f, 0.0f},
      {"throw", 1, 0.5, 10.0f, 3.0f},
      {"roll", 2, 1.0, 25.0f, -4.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Character& c = player();
    eng::SceneObject* ob = take(c, k.mode == 2 ? "lowball" : "Knife", 101);
    eng::Routine r = k.mode == 2 ? c.ItemRolling() : c.ItemDrop(k.mode == 1);
    runner->start(std::move(r), "hand");
    EXPECT_EQ(c.isItemHave, -1) << "the number goes at once";
    EXPECT_EQ(ob->parent(), c.playerRightHand.get());
    double t = 0.0;
    // Counts frames until the object loses its parent. The limit of 2 s ends the loop if no
    // release happens, and the time check after it then fails.
    while (ob->parent() && t < 2.0) {
      frame(0.05);
      t += 0.05;
    }
    // Allows one frame either way plus rounding: a throw due at 0.5 s passes at 0.45, 0.5 or 0.55
    // s.
    EXPECT_NEAR(t, k.release, 0.051);
    EXPECT_EQ(c.holdItem.get(), nullptr);
    // In the hand the item is a kinematic trigger. Once free it must move under physics and
    // collide, or it would hang in the air or fall through the floor.
    EXPECT_FALSE(ob->getComponent<eng::Rigidbody>()->isKinematic());
    EXPECT_FALSE(ob->getComponent<eng::BoxCollider>()->isTrigger());
    const eng::Vec3 v = ob->getComponent<eng::Rigidbody>()->velocity();
    // The margin of 1 m/s leaves room for what the physics does in the release frame; gravity
    // alone takes about 0.5 m/s in 0.05 s.
    EXPECT_NEAR(glm::dot(v, c.object().forward()), k.forward, 1.0f);
    EXPECT_NEAR(v.y, k.up, 1.0f);
    world.destroy(ob);
    frame();
  }
}

TEST_F(ActionFixture, DropAndThrowSetOffBombsAndMinesRollingDoesNot) {
  struct Case {
    const char* name;
    int mode;  // 0 drop, 1 throw, 2 roll
    bool armed;
  };
  // The same item number is used for the four objects, so the expected difference comes from how
  // they leave the hand. Dropping and throwing are tried with one bomb and one mine, rolling with
  // one of each.
  const Case cases[] = {{"TimeBomb", 0, true}, {"BigMine", 1, true}, {"BigTimeBomb", 2, false}, {"Mine", 2, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Character& c = player();
    eng::SceneObject* ob = take(c, k.name, 115);
    // The name decides which component is added and later read: BigTimeBomb contains Bomb and gets
    // a TimeBomb, BigMine does not and gets a Mime.
    const bool bomb = std::string(k.name).find("Bomb") != std::string::npos;
    if (bomb) ob->addComponent<TimeBomb>();
    else ob->addComponent<Mime>();
    runner->start(k.mode == 2 ? c.ItemRolling() : c.ItemDrop(k.mode == 1), "hand");
    // Past the latest release, the roll at 1 s, so the object is free in each mode before its
    // trigger is read.
    seconds(1.5, 0.05);
    ASSERT_EQ(ob->parent(), nullptr);
    EXPECT_EQ(bomb ? ob->getComponent<TimeBomb>()->trigger : ob->getComponent<Mime>()->trigger, k.armed);
    world.destroy(ob);
    frame();
  }
}

TEST_F(ActionFixture, AStoppedThrowOrRollStillDropsTheObject) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Character& c = player();
    eng::SceneObject* ob = take(c, "Knife", 101);
    runner->start(mode == 2 ? c.ItemRolling() : c.ItemDrop(true), "hand");
    // Earlier than either release, 0.5 s for the throw and 1 s for the roll, so the stop catches
    // the object still in the hand. The number is gone by then, and an object left parented would
    // be stuck there.
    seconds(0.25, 0.05);
    ASSERT_EQ(ob->parent(), c.playerRightHand.get());
    runner->stopAll();
    frame();
    EXPECT_EQ(ob->parent(), nullptr);
    EXPECT_EQ(c.holdItem.get(), nullptr);
    EXPECT_EQ(c.isItemHave, -1);
    EXPECT_FALSE(ob->getComponent<eng::Rigidbody>()->isKinematic());
    world.destroy(ob);
    frame();
  }
}

// ---------------------------------------------------------------------------------------------
// Bodies: joining, releasing, throwing.

struct BodyFixture : ActionFixture {
  eng::SceneObject* spine = nullptr;
  BodyFixture() {
    Character& corpse = *Main::character(0);
    // The bone is a child of the hips and its name contains Spine without being equal to it, which
    // the search by containment relies on.
    spine = &world.createObject("Spine1", corpse.playerHipmaster.get());
    spine->setLocalPosition(eng::Vec3(0.0f, 1.2f, 0.0f));
    spine->addComponent<eng::CapsuleCollider>();
    // Frozen at first, so that the release has something to undo: after dragDisConnect the
    // constraints must read None.
    spine->addComponent<eng::Rigidbody>().setConstraints(eng::RigidbodyConstraints::FreezeAll);
    corpse.playerTorso = spine;
    corpse.playerHipmaster->addComponent<eng::Rigidbody>();
    corpse.isDead = true;
  }
};

TEST_F(BodyFixture, DragConnectPutsTheBoneAtTheHandAndDisconnectSolidifiesIt) {
  Character& p = player();
  // A quarter turn keeps the player's facing off the default axis, so a corpse that was not
  // aligned with the player would fail the forward check.
  p.object().setEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
  frame();
  ASSERT_TRUE(p.dragConnect(0, "Spine"));  // by containment when no name matches exactly
  EXPECT_EQ(p.dragPart, "Spine");
  EXPECT_LT(glm::distance(spine->position(), p.playerRightHand->position()), 1e-4f);
  // Half a turn about the forward axis flips up to (0, -1, 0) and leaves forward as it was. Hence
  // the corpse hangs upside down while still facing the player's way.
  const eng::Vec3 turned = Main::characterObject(0)->up();
  EXPECT_NEAR(turned.y, -1.0f, 1e-4f) << "turned by Euler(0, 0, 180) about its own axes";
  EXPECT_NEAR(glm::dot(Main::characterObject(0)->forward(), p.object().forward()), 1.0f, 1e-4f);
  EXPECT_TRUE(spine->getComponent<eng::CapsuleCollider>()->isTrigger());
  // The same joint is read again after the release. Letting go clears its connected body and keeps
  // the component, ready for the next drag.
  auto* joint = p.playerRightHand->getComponent<eng::CharacterJoint>();
  EXPECT_EQ(joint->connectedBody(), spine->getComponent<eng::Rigidbody>());

  p.dragDisConnect(0);
  EXPECT_EQ(joint->connectedBody(), nullptr);
  EXPECT_FALSE(spine->getComponent<eng::CapsuleCollider>()->isTrigger()) << "rests on the floor";
  EXPECT_EQ(spine->getComponent<eng::Rigidbody>()->constraints(), eng::RigidbodyConstraints::None);
}

TEST_F(BodyFixture, DragConnectRefusesWithoutABoneOrItsBody) {
  Character& p = player();
  // This bone can be found but has nothing for the joint to hold. It reaches the second refusal,
  // while Tail stops at the first.
  world.createObject("Neck", spine);  // no rigid body
  struct Case {
    const char* bone;
    const char* line;
  };
  const Case cases[] = {{"Tail", "dragConnect : bone not found"}, {"Neck", "dragConnect : rb=null error"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bone);
    eng::LogCapture log;
    // Joining moves the whole corpse, so an unchanged position shows that the refusal came before
    // anything was moved.
    const eng::Vec3 before = Main::characterObject(0)->position();
    EXPECT_FALSE(p.dragConnect(0, k.bone));
    EXPECT_TRUE(log.contains(k.line));
    EXPECT_EQ(Main::characterObject(0)->position(), before);
    EXPECT_EQ(p.playerRightHand->getComponent<eng::CharacterJoint>()->connectedBody(), nullptr);
  }
}

TEST_F(BodyFixture, DragConnectSearchesTheModelWhenTheCharacterHasOne) {
  Character& corpse = *Main::character(0);
  eng::SceneObject& model = world.createObject("Model", &corpse.object());
  // Two bones now share one name, one under the hips and one under the model. Setting mecanim
  // below must make the search choose the model's.
  eng::SceneObject& arm = world.createObject("Spine1", &model);  // the same name inside the model
  arm.setLocalPosition(eng::Vec3(0.5f, 0.8f, 0.0f));
  arm.addComponent<eng::BoxCollider>();
  arm.addComponent<eng::Rigidbody>();
  corpse.mecanim = &model;
  Character& p = player();
  ASSERT_TRUE(p.dragConnect(0, "Spine1"));
  auto* joint = p.playerRightHand->getComponent<eng::CharacterJoint>();
  EXPECT_EQ(joint->connectedBody(), arm.getComponent<eng::Rigidbody>());
  EXPECT_TRUE(arm.getComponent<eng::BoxCollider>()->isTrigger());
  EXPECT_FALSE(spine->getComponent<eng::CapsuleCollider>()->isTrigger()) << "the bone outside the model is left";
  EXPECT_LT(glm::distance(arm.position(), p.playerRightHand->position()), 1e-4f);
  // Set by hand as a marker. If the release searched for the bone by name and hit this one, it
  // would clear the trigger and the last check would fail.
  spine->getComponent<eng::CapsuleCollider>()->setTrigger(true);
  p.dragDisConnect(0);
  EXPECT_FALSE(arm.getComponent<eng::BoxCollider>()->isTrigger()) << "the joined bone is the one released";
  EXPECT_TRUE(spine->getComponent<eng::CapsuleCollider>()->isTrigger());
}

TEST_F(BodyFixture, BodyThrowReleasesTheCorpseAndHurlsHipAndTorso) {
  Character& p = player();
  ASSERT_TRUE(p.dragConnect(0, "Spine1"));
  // The fixture froze this body, and a frozen body would gain no speed from the throw.
  spine->getComponent<eng::Rigidbody>()->setConstraints(eng::RigidbodyConstraints::None);
  // isDrag holds the number of the corpse being dragged, here 0, and -1 when there is none. Zero
  // is therefore a valid corpse and not an empty value.
  p.isDrag = 0;
  p.isCrouch = true;
  runner->start(p.BodyThrow(), "throw");
  EXPECT_FALSE(p.isCrouch);
  // Nine frames of 0.05 s end at 0.45 s with the corpse still held; the tenth, at 0.5 s, must
  // release it.
  seconds(0.45, 0.05);  // a frame, a frame, then 0.4 s
  EXPECT_EQ(p.isDrag, 0) << "still held in the swing";
  frame(0.05);
  EXPECT_EQ(p.isDrag, -1);
  EXPECT_EQ(p.playerRightHand->getComponent<eng::CharacterJoint>()->connectedBody(), nullptr);
  const eng::Vec3 fw = p.object().forward();
  // Both bodies are checked, since a push on the hip alone would leave the torso to be dragged
  // along by whatever connects them.
  for (eng::SceneObject* part : {Main::character(0)->playerHipmaster.get(), spine}) {
    const eng::Vec3 v = part->getComponent<eng::Rigidbody>()->velocity();
    EXPECT_GT(glm::dot(v, fw), 50.0f);
    EXPECT_GT(v.y, 20.0f);
  }
}

// ---------------------------------------------------------------------------------------------
// The vending machine, the gun put down, the reward weapon.

TEST_F(ActionFixture, TheVendingMachineSellsWithoutAClerkAtTheMachine) {
  Character& p = player();
  p.ActionText1 = &world.createObject("ActionText1").addComponent<eng::Text>();
  eng::SceneObject& machine = world.createObject("jihanki");
  machine.setPosition(p.object().position() + eng::Vec3(0.99f, 0.0f, 0.0f));
  Main::shopperNo = -1;

  // Tries the reach from both sides: exactly 1 m is refused, 0.99 m is accepted.
  machine.setPosition(p.object().position() + eng::Vec3(1.0f, 0.0f, 0.0f));
  EXPECT_FALSE(p.autoBender(&machine, "Cola")) << "1 m is out of reach";
  machine.setPosition(p.object().position() + eng::Vec3(0.99f, 0.0f, 0.0f));

  // One yen short of the price of 120. The call still returns true, because the result tells that
  // the machine is in reach and not that something was sold.
  p.money = 119;
  EXPECT_TRUE(p.autoBender(&machine, "Cola"));
  EXPECT_EQ(p.ActionText1->text(), "所持金が足りない(120円)");

  p.money = 500;
  Main::English = true;
  EXPECT_TRUE(p.autoBender(&machine, "Cola"));
  EXPECT_EQ(p.ActionText1->text(), "(A)Buy Cola");
  Main::English = false;
  EXPECT_TRUE(p.autoBender(&machine, "Cola"));
  EXPECT_EQ(p.ActionText1->text(), "(A)Colaを買う");
  EXPECT_EQ(p.money, 500) << "no sale without A";

  // The pad script holds the button for a few frames. The loop below stops in the first frame in
  // which Main reads it as pressed, so the purchase is tried while A is down.
  world.service<eng::Input>().setSource(std::make_unique<eng::ScriptedInput>(
      "@1 button \"joystick button 0\" down\n@3 button \"joystick button 0\" up\n", "pad"));
  while (!main->buttonA()) frame();
  EXPECT_TRUE(p.autoBender(&machine, "Cola"));
  EXPECT_EQ(p.money, 380);
  eng::SceneObject* drink = world.find("/Cola");
  ASSERT_NE(drink, nullptr) << "named without (Clone)";
  // No frame has run since the sale, so the drink is still exactly where it was created, half a
  // metre above the machine's origin.
  EXPECT_NEAR(glm::distance(drink->position(), machine.position() + eng::Vec3(0.0f, 0.5f, 0.0f)), 0.0f, 1e-4f);
  EXPECT_EQ(p.holdItem.get(), nullptr) << "it falls out of the machine, not into the hand";
  const std::vector<std::string> texts = floatingTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "-120円"), texts.end());

  // A machine whose drink has no resource sells nothing.
  EXPECT_TRUE(p.autoBender(&machine, "NoSuchDrink"));
  // No frame has passed since the sale, so A still counts as pressed and the money would cover
  // another drink. The balance stays at 380, so the missing resource must stop the sale before any
  // payment.
  EXPECT_EQ(p.money, 380);
}

TEST_F(ActionFixture, GunDropPutsDownOnlyAnAimedGun) {
  Character& p = player();
  eng::SceneObject* knife = take(p, "Knife", 101);
  // The Aim flag has not been set here and a knife is held, so the call must leave the hand alone.
  p.gunDrop();
  frame();
  EXPECT_EQ(p.holdItem.get(), knife) << "not an aim weapon";
  p.ItemDrop();
  eng::SceneObject* pistol = take(p, "Pistol", 108);
  // Stands for a player who is aiming. Putting the gun down must also clear this flag, or the
  // character would keep aiming with an empty hand.
  p.anim->setBool("Aim", true);
  p.gunDrop();
  frame();
  frame();
  EXPECT_EQ(p.holdItem.get(), nullptr);
  EXPECT_EQ(pistol->parent(), nullptr);
  EXPECT_FALSE(p.anim->getBool("Aim"));
}

TEST_F(ActionFixture, TheRewardWeaponTakesTheSlotWithItsHint) {
  Character& p = player();
  p.gameMessage = &world.createObject("Message").addComponent<eng::Text>();
  struct Case {
    const char* name;
    int itemNo;
    const char* hint;
  };
  // Each hint belongs to one item number. From the second case on, the previous weapon is still in
  // the hand, so the new one has to replace it in the slot.
  const Case cases[] = {{"Axe", 104, "斧なら這いずるゾンビを攻撃できる"},
                        {"Pistol", 108, "ピストルを渡せば同級生も戦う"},
                        {"Revolver", 107, "追加弾丸は売店で買えます"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    eng::SceneObject& weapon = world.createObject(k.name);
    p.pickupItem = k.itemNo;
    p.pickupItemObj = &weapon;
    // Blanks the message, so the hint found afterwards must come from this pickup and not from the
    // case before.
    p.showMessage("");
    p.GetItemFormBox();
    EXPECT_EQ(p.isItemHave, k.itemNo);
    // The slot and its number change at once, while the object joins the hand later. Until then
    // holdItem points to a weapon without a parent, so code that reads holdItem cannot assume it
    // is attached.
    EXPECT_EQ(p.holdItem.get(), &weapon);
    EXPECT_EQ(p.gameMessage->text(), k.hint);
    EXPECT_EQ(weapon.parent(), nullptr);
    seconds(0.5, 0.05);
    EXPECT_EQ(weapon.parent(), p.playerRightHand.get()) << "in the hand 0.5 s later";
  }
}

}  // namespace
}  // namespace game::testing
