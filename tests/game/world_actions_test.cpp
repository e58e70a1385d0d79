// The world's objects in the player's chain on a hand-built world: the reach and prompts of the
// places, the measurements, the changing room, the ball strikes, the bus, the shop counter,
// boarding, reloading and the pick-ups, and the two rides (the lift and the vaulting horse) with
// what is left when they are stopped. The buttons come from a pad the test holds; the
// characters' own frames are switched off, so only the contexts and what they start act.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/npc/school_places.h"
#include "game/world/chair.h"
#include "game/world/item_records.h"
#include "game/world/point.h"
#include "live_world_fixture.h"
#include "start_up_fixture.h"
#include "pad_buttons.h"

namespace game::testing {
namespace {

using Context = Character::Context;


// Holds a small cast and a set of empty places, so that a test can put the player at an exact
// distance, press a button and call one context directly. A context reads the position and the
// click at the moment it is called. A test therefore steps its frames first, with idle() or
// click(), and calls the context with no further frame between.
struct WorldActionsFixture : LiveWorldFixture {
  PadSource* pad = nullptr;
  Character* player = nullptr;
  Character* clerk = nullptr;
  Character* other = nullptr;

  WorldActionsFixture() : LiveWorldFixture(7) {
    auto source = std::make_unique<PadSource>();
    // The input service takes ownership of the source in the next statement, so the plain pointer
    // is taken before the move. It can be used only as long as the world keeps this source.
    pad = source.get();
    world.service<eng::Input>().setSource(std::move(source));
    clerk = &person("ch0", eng::Vec3(50.0f, 0.0f, 50.0f));
    other = &person("ch1", eng::Vec3(-50.0f, 0.0f, 50.0f));
    eng::SceneObject& self = world.createObject("ch2");
    self.addComponent<eng::CharacterController>();
    player = &personOn(self);
    frame();
    // The shop contexts look for the clerk by number. Naming the first person here lets the
    // counter tests decide whether a clerk is present by moving or killing that one character.
    Main::shopperNo = clerk->no;
    // The characters are switched off, so the references and empty values which the contexts read
    // are filled in by hand. This covers the cast as it stands now: a person added later by a test
    // has to be switched off there too, and gets none of these fields from this loop.
    for (int i = 0; i < Main::castSize(); ++i) {
      Character& c = *Main::character(i);
      c.setEnabled(false);
      eng::SceneObject& o = c.object();
      c.anim = o.getComponent<eng::Animator>();
      c.playerHead = o.find("Head");
      c.playerTorso = o.find("Torso");
      c.playerRightHand = o.find("RightHand");
      // Minus one is the empty value of these fields. They hold character or item numbers, so a
      // zero left in isDrag could be taken for a real character being dragged.
      c.lover = c.LoveMaxNo = c.isDrag = c.isDrag2 = c.isStraddle = c.pickupItem = -1;
      c.distCamera = 1.0f;
    }
    Character& p = *player;
    p.object().setPosition(eng::Vec3(0.0f));
    p.ActionText1 = &world.createObject("ActionText (1)").addComponent<eng::Text>();
    p.ActionText2 = &world.createObject("ActionText (2)").addComponent<eng::Text>();
    p.gameMessage = &world.createObject("Message").addComponent<eng::Text>();
    p.audioSource = &p.object().addComponent<eng::AudioSource>();
    p.cc = p.object().getComponent<eng::CharacterController>();
    eng::Audio& audio = world.service<eng::Audio>();
    main->se9 = audio.clip("se9");
    main->se11 = audio.clip("se11");
    main->se22 = audio.clip("se22");
    main->se27 = audio.clip("se27");
    // The places, each far from the others and from the player's start.
    main->liftStart = &place("liftStart", eng::Vec3(100.0f, 0.0f, 0.0f));
    // The upper station lies 30 m up and 60 m along from the lower one, a way of sqrt(30² + 60²),
    // about 67.1 m. The lift test works out its first step from this.
    main->liftGoal = &place("liftGoal", eng::Vec3(100.0f, 30.0f, 60.0f));
    p.nurse3 = &place("nurse3", eng::Vec3(0.0f, 0.0f, 100.0f));
    p.nurse2 = &place("nurse2", eng::Vec3(0.0f, 0.0f, 120.0f));
    p.dress = &place("myDress", eng::Vec3(0.0f, 0.0f, 140.0f));
    p.principalDesk = &place("principalDesk", eng::Vec3(0.0f, 0.0f, 160.0f));
    p.shop = &place("shop2", eng::Vec3(0.0f, 0.0f, 180.0f));
    Main::busStop = &place("busStop", eng::Vec3(0.0f, 0.0f, 200.0f));
    // The seat is a child of the bus, and the bus stop test finds it again by the path /bus/seat.
    // It has no offset of its own.
    world.createObject("seat", &place("bus", eng::Vec3(0.0f, 0.0f, 220.0f)));
    p.ball = &ballAt("ball", eng::Vec3(-100.0f, 0.5f, 0.0f));
    p.ball2 = &ballAt("ball2", eng::Vec3(-120.0f, 0.5f, 0.0f));
    p.ball3 = &ballAt("ball3", eng::Vec3(-140.0f, 0.5f, 0.0f));
  }
  ~WorldActionsFixture() override {
    // The language flags are static and outlive the world. Without the reset, a test that ends in
    // the second or third text would change the prompts expected by the next one.
    Main::English = false;
    Main::Spanish = false;
  }

  Character& person(const char* name, eng::Vec3 at) {
    eng::SceneObject& o = world.createObject(name);
    o.setPosition(at);
    return personOn(o);
  }
  Character& personOn(eng::SceneObject& o) { return castMember(o); }
  eng::SceneObject& place(const char* name, eng::Vec3 at) {
    eng::SceneObject& o = world.createObject(name);
    o.setPosition(at);
    return o;
  }
  eng::SceneObject& ballAt(const char* name, eng::Vec3 at) {
    eng::SceneObject& o = place(name, at);
    o.addComponent<eng::SphereCollider>();
    // Gravity is off because nothing holds a ball up here. It stays at its height until something
    // strikes or pushes it, so a change in its speed can be put down to the blow.
    o.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.useGravity = false});
    return o;
  }
  // A loose object as the scene has them, noted by the player's pickup trigger. It rests where
  // it is put (there is no floor here to hold it), so it stays in that trigger.
  eng::SceneObject& loose(const char* name, eng::Vec3 at = eng::Vec3(0.0f, 0.5f, 0.5f)) {
    eng::SceneObject& o = place(name, at);
    // As a trigger the collider does not push the player away, even when the object is created
    // almost on top of the player.
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.isTrigger = true});
    o.addComponent<eng::Rigidbody>(eng::RigidbodyDef{.useGravity = false});
    return o;
  }
  void note(eng::SceneObject& o) {
    // Fills in what the contexts need to know about the object within reach: the object itself and
    // the item number that follows from its name. Both are set together, since a number left from
    // an earlier object would give the wrong kind of item.
    player->pickupItemObj = &o;
    player->pickupItem = Character::itemNumber(o.name());
  }
  // Puts the player `d` metres from `o`, along x.
  void standNear(const eng::SceneObject& o, float d) {
    // The player also takes the object's height and z, so the distance is exactly d whether it is
    // measured flat or in space. For a ball at 0.5 m the player stands at 0.5 m too.
    player->object().setPosition(o.position() + eng::Vec3(d, 0.0f, 0.0f));
  }

  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }
  void seconds(double s) {
    // The small margin keeps rounding from adding a frame. For 0.3 s the loop should run 18 times,
    // and a sum that ends a hair below 0.3 would otherwise let a nineteenth through.
    for (double t = 0.0; t < s - 1e-9; t += 1.0 / 60.0) frame();
  }
  // The contexts called next see `button` clicked in this frame.
  void click(const char* button, double dt = 1.0 / 60.0) {
    // Two frames pass, one with the button down and one with it let go, and the context is called
    // within the second. Both use dt, so at a low frame rate a click takes longer: 0.2 s at 10
    // frames a second.
    pad->buttons = {button};
    frame(dt);
    pad->buttons.clear();
    frame(dt);
  }
  // No click pending and the prompt slots empty.
  void idle() {
    // A click made before is still pending until the next frame, and a button still held needs one
    // frame to be let go and another for that to pass. The prompts are emptied last, so a text
    // found later was written by the call under test.
    pad->buttons.clear();
    frame();
    frame();
    player->showActionText1("");
    player->showActionText2("");
  }
  std::string prompt1() const { return player->ActionText1->text(); }
  std::string prompt2() const { return player->ActionText2->text(); }
  bool runs(std::string_view routine) const {
    for (std::string_view n : player->runningRoutineNames())
      if (n == routine) return true;
    return false;
  }
  int played(std::string_view clip) {
    int n = 0;
    for (const eng::AudioPlayRecord& r : world.service<eng::Audio>().played()) n += r.clip == clip ? 1 : 0;
    return n;
  }
  std::vector<std::string> floatingTexts() {
    std::vector<std::string> out;
    // Only objects without a parent are searched, in the order the world lists them. The callers
    // take the last entry as the newest text.
    for (eng::SceneObject* o : world.roots())
      if (const point* p = o->getComponent<point>()) out.push_back(p->text);
    return out;
  }
  // A trigger is read like a bool and stays set until it is used up or reset. Tests that press
  // several times therefore reset it by hand, or an old blow would pass for a new one.
  bool triggered(const Character& c, const char* name) const { return c.anim->getBool(name); }
};

// ---------------------------------------------------------------------------------------------
// Reach and prompts of the places.

TEST_F(WorldActionsFixture, PlacesPromptWithinTheirReachOnly) {
  // One row for each place. The place is given as a function and looked up at the time of use,
  // while the context is a plain function pointer that captures nothing and receives the player.
  struct Case {
    const char* what;
    std::function<eng::SceneObject*()> place;
    Context (*context)(Character&);
    float reach;
    const char* ja;
    const char* second;
    // The changing room differs from the other rows: without a button it answers GoesOn, so later
    // contexts in the chain still get their turn and may write over its prompt.
    Context answer;  // within reach, without a button
  } cases[] = {
      {"lift", [&] { return main->liftStart.get(); }, [](Character& p) { return p.contextLift(); }, 2.0f, "(A)リフトに乗る", "(A)乘坐电梯",
       Context::EndsFrame},
      {"scale", [&] { return player->nurse3.get(); }, [](Character& p) { return p.contextWeighingScale(); }, 0.6f, "(A)体重測る",
       "(A)测量体重", Context::EndsFrame},
      {"gauge", [&] { return player->nurse2.get(); }, [](Character& p) { return p.contextHeightGauge(); }, 0.6f, "(A)身長測る",
       "(A)测量身高", Context::EndsFrame},
      {"changing room", [&] { return player->dress.get(); }, [](Character& p) { return p.contextChangingRoom(); }, 1.2f, "(A)更换服装",
       "(A)更换服装", Context::GoesOn},
      {"football", [&] { return player->ball.get(); }, [](Character& p) { return p.contextBalls(); }, 0.6f, "(A)踢球", "(A)踢球",
       Context::EndsFrame},
      {"punch ball", [&] { return player->ball2.get(); }, [](Character& p) { return p.contextBalls(); }, 1.0f, "(A)Punch ball",
       "(A)Punch ball", Context::EndsFrame},
      {"kick ball", [&] { return player->ball3.get(); }, [](Character& p) { return p.contextBalls(); }, 1.0f, "(A)Kick ball",
       "(A)Kick ball", Context::EndsFrame},
      {"bus stop", [&] { return Main::busStop.get(); }, [](Character& p) { return p.contextBusStop(); }, 0.6f, "(A)Take the Bus",
       "(A)Take the Bus", Context::EndsFrame},
  };
  for (const Case& c : cases) {
    for (bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (english ? ", second text" : ""));
      Main::English = english;
      // A context out of reach leaves the prompt slot alone. The empty text expected further down
      // holds only because the slot is cleared before each call.
      idle();
      // Each reach is tested 5 cm to either side, so the lift with its 2.0 m is tried at 1.95 and
      // 2.05 m. The place's position is read after idle(), because the frames in there can let the
      // player's body push a ball.
      standNear(*c.place(), c.reach - 0.05f);
      EXPECT_EQ(c.context(*player), c.answer);
      EXPECT_EQ(prompt1(), english ? c.second : c.ja);
      idle();
      standNear(*c.place(), c.reach + 0.05f);
      EXPECT_EQ(c.context(*player), Context::NotApply);
      EXPECT_EQ(prompt1(), "");
    }
  }
}

TEST_F(WorldActionsFixture, BusStopWaitsForTheHandLetGo) {
  standNear(*Main::busStop, 0.3f);
  // A hand that leads another person blocks the bus stop, although the player stands well inside
  // its 0.6 m. Minus one lets the hand go again.
  player->isDrag2 = other->no;
  EXPECT_EQ(player->contextBusStop(), Context::NotApply);
  player->isDrag2 = -1;
  // A dragged body rides along on the seat.
  Character& body = *clerk;
  body.isDead = true;
  // A dragged body is a different field from the led hand and does not block boarding. It is taken
  // along and must end up under the same seat as the player.
  player->isDrag = body.no;
  click(kA);
  EXPECT_EQ(player->contextBusStop(), Context::EndsFrame);
  eng::SceneObject* seat = world.find("/bus/seat");
  ASSERT_NE(seat, nullptr);
  EXPECT_TRUE(player->isBus);
  EXPECT_EQ(player->busName, "bus");
  EXPECT_EQ(player->object().parent(), seat);
  // Being the seat's child is not enough: the player must also be moved onto it. Otherwise the 0.3
  // m to the bus stop and the 20 m from there to the bus would remain as an offset.
  EXPECT_LT(eng::distance(player->object().position(), seat->position()), 1e-4f);
  EXPECT_EQ(body.object().parent(), seat);
}

// ---------------------------------------------------------------------------------------------
// The scale and the height gauge.

TEST_F(WorldActionsFixture, MeasurementsBySexModelAndHeight) {
  // The rows mix sex, model and body scale, because each of them can change the figure and not in
  // the same way for both devices. Model 3 leaves the weight of sex 0 at 53.0 kg but brings the
  // height from 158.0 down to 142.2 cm, which is nine tenths.
  struct Case {
    bool gauge;
    int sex, model;
    float height;
    bool english;
    const char* said;
  } cases[] = {
      {false, 0, 0, 1.0f, false, "体重53.0kg"},    {false, 1, 0, 1.0f, false, "体重62.0kg"},
      {false, 1, 1, 1.1f, false, "体重66.8kg"},    {false, 0, 2, 0.9f, true, "体重\n42.9kg"},
      {false, 0, 3, 1.0f, false, "体重53.0kg"},    {true, 0, 0, 1.0f, false, "身長158.0cm"},
      {true, 1, 1, 1.0f, false, "身長161.5cm"},    {true, 1, 2, 1.2f, true, "身高\n183.6cm"},
      {true, 0, 3, 1.0f, false, "身長142.2cm"},
  };
  // The two stations are turned to opposite sides, so the facing check below cannot pass by chance
  // with a player who kept the heading of the other station.
  player->nurse3->setEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
  player->nurse2->setEulerAngles(eng::Vec3(0.0f, -90.0f, 0.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    Main::English = c.english;
    player->sex = c.sex;
    player->model = c.model;
    player->height = c.height;
    // The result is spoken through preTalkText. Clearing it first makes sure the text compared
    // below comes from this measurement and not from the row before.
    player->preTalkText.clear();
    eng::SceneObject& station = c.gauge ? *player->nurse2 : *player->nurse3;
    standNear(station, 0.4f);
    click(kA);
    EXPECT_EQ(c.gauge ? player->contextHeightGauge() : player->contextWeighingScale(), Context::EndsFrame);
    EXPECT_EQ(player->preTalkText, c.said);
    // Measuring also puts the player on the station, from 0.4 m away to its exact position, and
    // turns the player to the station's heading.
    EXPECT_LT(eng::distance(player->object().position(), station.position()), 1e-4f);
    EXPECT_LT(eng::distance(player->object().forward(), station.forward()), 1e-4f);
  }
}

// ---------------------------------------------------------------------------------------------
// The changing room.

TEST_F(WorldActionsFixture, ChangingRoomCyclesCostumesAndOnlyAEndsTheFrame) {
  // The costume numbers form a ring with a gap. For sex 1 it goes from 6 back to 0. For sex 0 it
  // jumps from 12 to 30 and returns to 0 after 31, while a number inside the gap, such as 21,
  // simply goes on to 22.
  struct Case {
    int sex, before, after;
  } cases[] = {{1, 5, 6}, {1, 6, 0}, {0, 11, 12}, {0, 12, 30}, {0, 30, 31}, {0, 31, 0}, {0, 21, 22}};
  standNear(*player->dress, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sex " << c.sex << " from " << c.before);
    player->sex = c.sex;
    player->cosNo = c.before;
    idle();
    // Without a press the context only offers the change: the number stays as it was and the chain
    // goes on. With A the same call steps the costume and ends the frame.
    EXPECT_EQ(player->contextChangingRoom(), Context::GoesOn);
    EXPECT_EQ(player->cosNo, c.before);
    click(kA);
    EXPECT_EQ(player->contextChangingRoom(), Context::EndsFrame);
    EXPECT_EQ(player->cosNo, c.after);
    EXPECT_TRUE(player->anim->applyRootMotion());
    EXPECT_TRUE(triggered(*player, "Roll"));
    EXPECT_TRUE(player->isInvoking("delayedChange"));
    player->anim->resetTrigger("Roll");
    // The change of clothes is set to come later. Left pending, it would fire during the frames of
    // the next rows, so it is cancelled together with the Roll trigger.
    player->cancelInvoke("delayedChange");
  }
}

TEST_F(WorldActionsFixture, ALaterContextReplacesTheChangingRoomPromptButAStillChanges) {
  // A kick ball within reach of the changing point; without a body the player does not bump it.
  player->ball3 = &place("ball3 by the changing point", player->dress->position() + eng::Vec3(0.0f, 0.5f, 1.6f));
  // The player is 1.0 m from the changing point, inside its 1.2 m. The ball is 0.6 m further along
  // z and 0.5 m higher, which makes sqrt(0.36 + 0.25), about 0.78 m, inside the 1.0 m of a kick
  // ball. Both contexts apply at once.
  player->object().setPosition(player->dress->position() + eng::Vec3(0.0f, 0.0f, 1.0f));
  player->sex = 1;
  player->cosNo = 2;
  idle();
  // The whole chain runs here instead of a single context, since the order of the two is what
  // counts. Without a press the changing room lets the chain go on, and the ball, coming later,
  // writes the prompt that remains.
  player->Player2();
  EXPECT_EQ(prompt1(), "(A)Kick ball");
  EXPECT_EQ(player->cosNo, 2);
  click(kA);
  player->Player2();
  EXPECT_EQ(player->cosNo, 3);
  // On a press the changing room ends the frame, so the ball's context is not reached although its
  // prompt was the one on show.
  EXPECT_FALSE(player->isInvoking("kick2")) << "the press went to the changing room";
}

// ---------------------------------------------------------------------------------------------
// The balls.

TEST_F(WorldActionsFixture, BallsTakeTheirBlowAndTheStrikeComesLater) {
  struct Row {
    const char* what;
    std::function<eng::SceneObject*()> ball;
    float d;
    const char* trigger;
    const char* strike;
  } rows[] = {
      {"punch ball", [&] { return player->ball2.get(); }, 0.8f, "Punch", "punch"},
      {"kick ball", [&] { return player->ball3.get(); }, 0.8f, "Kick2", "kick2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    eng::SceneObject& b = *r.ball();
    standNear(b, r.d);
    // The blow has to bring the player out of the crouch, so the flag is set before each press to
    // make that visible.
    player->isCrouch = true;
    click(kA);
    EXPECT_EQ(player->contextBalls(), Context::EndsFrame);
    EXPECT_FALSE(player->isCrouch);
    EXPECT_TRUE(triggered(*player, r.trigger));
    EXPECT_TRUE(player->isInvoking(r.strike));
    player->anim->resetTrigger(r.trigger);
    // The player walks off; the strike still reaches the ball 0.4 s after the press.
    player->object().setPosition(eng::Vec3(0.0f));
    // The position is taken after the press, so the ball must lie still for the next 0.3 s. Any
    // move in that time would mean that the strike came too early.
    const eng::Vec3 before = b.position();
    seconds(0.3);
    EXPECT_TRUE(player->isInvoking(r.strike));
    EXPECT_LT(eng::distance(b.position(), before), 1e-4f);
    // Together with the 0.3 s before, 0.5 s have now passed, beyond the delay of 0.4 s. The call
    // is no longer pending and the ball has gained speed.
    seconds(0.2);
    EXPECT_FALSE(player->isInvoking(r.strike));
    EXPECT_GT(glm::length(b.getComponent<eng::Rigidbody>()->velocity()), 0.1f);
    b.getComponent<eng::Rigidbody>()->setVelocity(eng::Vec3(0.0f));
    b.setPosition(before);
  }
}

TEST_F(WorldActionsFixture, TheFootballPlaysKick2OnAboutThreeInTenPresses) {
  // Held in place: the player's body would push it out of reach.
  player->ball->getComponent<eng::Rigidbody>()->setKinematic(true);
  standNear(*player->ball, 0.3f);
  int kick2 = 0;
  // With three in ten, 400 presses should give about 120, with a usual spread of some 9. The
  // limits of 80 and 160 lie more than four such spreads away, so chance alone hardly ever breaks
  // the test.
  constexpr int presses = 400;
  for (int i = 0; i < presses; ++i) {
    click(kA);
    player->contextBalls();
    const bool second = triggered(*player, "Kick2");
    // The two triggers must differ, so exactly one is set. Neither or both would fail, which also
    // guards the count against a trigger left over from the last press.
    EXPECT_NE(second, triggered(*player, "Kick")) << "one blow per press";
    kick2 += second ? 1 : 0;
    player->anim->resetTrigger("Kick");
    player->anim->resetTrigger("Kick2");
    // The ball stays in reach: the strikes themselves are not what is counted here.
    player->cancelInvoke("kick");
  }
  EXPECT_GT(kick2, presses * 20 / 100);
  EXPECT_LT(kick2, presses * 40 / 100);
}

TEST_F(WorldActionsFixture, Kick2PushesForwardByExactlyThree) {
  eng::SceneObject& b = *player->ball3;
  eng::Rigidbody& body = *b.getComponent<eng::Rigidbody>();
  // The player stays at the origin, far from the ball at x = -140. The strike itself does not look
  // at the distance; the reach is tested when the button is pressed.
  player->object().setEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
  // The upward part varies from one strike to the next, so the kick is repeated to meet different
  // values. The speed is set to zero each time, or the pushes would add up.
  for (int i = 0; i < 20; ++i) {
    body.setVelocity(eng::Vec3(0.0f));
    frame();
    player->kick2();
    frame();
    // The push is compared as speed times mass, so the expected 3 holds whatever the ball weighs.
    const eng::Vec3 momentum = body.velocity() * body.mass();
    // Forward is +x here; the upward part is a whole 2 to 5.
    EXPECT_NEAR(momentum.x, 3.0f, 1e-3f);
    EXPECT_NEAR(momentum.z, 0.0f, 1e-3f);
    EXPECT_GE(momentum.y, 2.0f - 0.1f);
    EXPECT_LE(momentum.y, 5.0f + 0.1f);
  }
}

// ---------------------------------------------------------------------------------------------
// The lift.

TEST_F(WorldActionsFixture, TheLiftAlwaysArrivesAndCarriesSkisKinematically) {
  for (bool onSkis : {false, true}) {
    SCOPED_TRACE(onSkis ? "on skis" : "on foot");
    player->object().setParent(nullptr);
    // At 1.5 m the player is inside the lift's reach of 2 m but not on the station, so the
    // position checked after the press shows that the ride put the player there.
    standNear(*main->liftStart, 1.5f);
    eng::Rigidbody* skis = nullptr;
    if (onSkis) {
      eng::SceneObject& board = loose("Ski", player->object().position());
      skis = board.getComponent<eng::Rigidbody>();
      // With the player as the board's child, the topmost object is the board. The ride has to
      // move that one, or the player would be pulled off the skis.
      player->object().setParent(&board);
      player->skiRb = skis;
      player->isSki = true;
    }
    click(kA);
    EXPECT_EQ(player->contextLift(), Context::EndsFrame);
    EXPECT_TRUE(runs("moveLift"));
    EXPECT_TRUE(player->freeze);
    EXPECT_TRUE(player->anim->getBool("SitDown"));
    eng::SceneObject& body = player->object().root();
    EXPECT_EQ(&body, onSkis ? &skis->object() : &player->object());
    // Set on the lower station, the body has gone 0.3 x the frame time of the way at once.
    const eng::Vec3 from = main->liftStart->position(), to = main->liftGoal->position();
    // One frame of 1/60 s at 0.3 is 0.005 of the way, about 0.34 m of the 67.1 m. The ride thus
    // begins within the context call itself, before any further frame.
    EXPECT_LT(eng::distance(body.position(), from + (to - from) * (0.3f / 60.0f)), 1e-3f);
    if (skis) {
      EXPECT_TRUE(skis->isKinematic());
    }
    // The remaining way shrinks every frame until the 2 m jump onto the goal.
    float left = eng::distance(body.position(), main->liftGoal->position());
    int framesTaken = 0;
    // The limit ends the loop if the ride never arrives. The check after the loop then fails
    // instead of the test hanging.
    while (runs("moveLift") && framesTaken < 2000) {
      frame();
      ++framesTaken;
      const float now = eng::distance(player->object().root().position(), main->liftGoal->position());
      EXPECT_LT(now, left);
      left = now;
      // The skis are checked only while the ride is running. In the frame in which it ends, they
      // are given back to the physics.
      if (skis && runs("moveLift")) {
      EXPECT_TRUE(skis->isKinematic());
    }
    }
    EXPECT_FALSE(runs("moveLift"));
    EXPECT_LT(eng::distance(player->object().root().position(), main->liftGoal->position()), 1e-4f);
    EXPECT_FALSE(player->freeze);
    EXPECT_FALSE(player->anim->getBool("SitDown"));
    if (skis) {
      EXPECT_FALSE(skis->isKinematic());
    }
    // The ski state is cleared by hand because arriving at the top does not end skiing: the player
    // would still count as riding the board.
    player->isSki = false;
    player->skiRb.reset();
  }
}

TEST_F(WorldActionsFixture, StoppedRidesLetThePlayerGo) {
  // Each ride is a function that makes a fresh routine when its row begins, as a routine can be
  // run through only once. Stopping has to undo what the ride set up, though none of its later
  // steps are reached.
  struct Case {
    const char* what;
    std::function<eng::Routine()> ride;
    bool onSkis;
  } cases[] = {{"lift on skis", [&] { return player->moveLift(); }, true},
               {"lift back", [&] { return player->moveLift2(); }, false},
               {"vault", [&] { return player->tobibako(); }, false}};
  eng::SceneObject& box = loose("vaulting horse", eng::Vec3(0.0f, 1.0f, 300.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->object().setParent(nullptr);
    player->object().setPosition(eng::Vec3(0.0f, 1.0f, 250.0f));
    eng::Rigidbody* skis = nullptr;
    if (c.onSkis) {
      eng::SceneObject& board = loose("Ski", player->object().position());
      skis = board.getComponent<eng::Rigidbody>();
      player->object().setParent(&board);
      player->skiRb = skis;
      player->isSki = true;
    }
    // The vault takes no argument and works on the object last noted, so the box must be noted
    // before the routine starts. The two lifts do not need it.
    note(box);
    // The routine is started directly under a name of its own, without a press or a reach. Here
    // runs() has to look for "ride" and not for the name the context would give.
    player->start(c.ride(), "ride");
    frame();
    // The ride must still be under way at this point, or stopAll() would have nothing to stop and
    // the checks after it would prove nothing.
    ASSERT_TRUE(runs("ride"));
    EXPECT_TRUE(player->freeze);
    player->stopAll();
    frame();
    // A player left frozen could not be moved again, and skis left kinematic would no longer
    // answer to the physics. Both have to be released on a stop just as on an arrival.
    EXPECT_FALSE(player->freeze);
    EXPECT_FALSE(player->anim->getBool("SitDown"));
    if (skis) {
      EXPECT_FALSE(skis->isKinematic());
    }
    player->isSki = false;
    player->skiRb.reset();
  }
}

// ---------------------------------------------------------------------------------------------
// The vaulting horse.

TEST_F(WorldActionsFixture, TheVaultRunsItsFramesAndEndsEarlyAtALowRate) {
  // The run-up is counted in frames and not in seconds, so the frame rate changes both the length
  // and the path of the vault. The two rows pin down a fast rate and a slow one.
  struct Case {
    const char* what;
    double dt;
    int frames;          // frames the routine lasts after the one that starts it
    float aboveStart;    // the height it ends at, over the start's
    float tolerance;
    // At 60 frames a second this is (67.5 + 16) / 60, about 1.39 m. At 10 it is (67.5 + 1.6) / 10
    // = 6.91 m, since the 45 frames of the run-up last six times as long and the second phase
    // takes a single step.
    float forward;       // metres gone forward: 1.5 m/s in the run-up, then 1.6 m/s
  } cases[] = {{"60 fps", 1.0 / 60.0, 55, 0.5f, 0.02f, (45 * 1.5f + 10 * 1.6f) / 60.0f},
               {"10 fps: held at the floor, lands in the second phase", 0.1, 45, 0.9f - 1.2f, 1e-4f,
                (45 * 1.5f + 1.6f) / 10.0f}};
  eng::SceneObject& box = loose("vaulting horse", eng::Vec3(0.0f, 1.2f, 300.0f));
  box.getComponent<eng::Rigidbody>()->setKinematic(true);
  // The box faces along x while the player starts with another heading, so the test can tell
  // whether the vault follows the box's axis or the player's.
  box.setEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->object().setPosition(eng::Vec3(0.0f));
    note(box);
    // A stick held over is set on purpose. The start of the vault must clear it, so the player
    // does not go on walking by the old input.
    player->ax = player->ay = 1.0f;
    // The press uses the row's own frame time too, because the first step of the vault is made
    // within the context call and takes the length of the current frame.
    click(kA, c.dt);
    EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), "(A)斗蓬箱");
    EXPECT_TRUE(runs("tobibako"));
    EXPECT_TRUE(player->freeze);
    EXPECT_EQ(player->ax, 0.0f);
    EXPECT_TRUE(triggered(*player, "Tobibako"));
    EXPECT_LT(eng::distance(player->object().forward(), box.forward()), 1e-4f);
    int framesTaken = 0;
    while (runs("tobibako") && framesTaken < 200) {
      frame(c.dt);
      ++framesTaken;
    }
    EXPECT_EQ(framesTaken, c.frames);
    EXPECT_FALSE(player->freeze);
    // The start height is the box's own, 1.2 m. At 60 frames a second the vault ends near 1.7 m;
    // at 10 it has sunk to the floor height of 0.9 m, which is 0.3 m below the start.
    EXPECT_NEAR(player->object().position().y - box.position().y, c.aboveStart, c.tolerance);
    // The run-up starts 1 m behind the box, along the box's own forward axis.
    const eng::Vec3 start = box.position() - box.forward();
    eng::Vec3 gone = player->object().position() - start;
    gone.y = 0.0f;
    // The way along the box's axis and the whole flat way must both equal the expected length.
    // They can agree only if the player did not drift sideways.
    EXPECT_NEAR(glm::dot(gone, box.forward()), c.forward, 1e-3f);
    EXPECT_NEAR(glm::length(gone), c.forward, 1e-3f);
    player->pickupItemObj.reset();
  }
}

// ---------------------------------------------------------------------------------------------
// The shop counter.

TEST_F(WorldActionsFixture, ShopCounterBuysZombieBodiesOnly) {
  // The price follows from the body's type: 50 and 51 bring 100, 54 brings 200, and type 0 is not
  // bought at all. The second text shows the same sum divided by 100, so 200 reads as $2.
  struct Case {
    const char* what;
    int type;
    bool english;
    const char* prompt;
    int paid;
    const char* floating;
  } cases[] = {
      {"a zombie", 50, false, "(A)ゾンビを売る(+100円)", 100, "+100円"},
      {"the second kind", 54, false, "(A)ゾンビを売る(+200円)", 200, "+200円"},
      {"the second kind, second text", 54, true, "(A)sell zombie(+$2)", 200, "+$2"},
      {"a turned student, second text", 51, true, "(A)sell zombie(+$1)", 100, "+$1"},
      {"a human body", 0, false, "", 0, nullptr},
  };
  clerk->object().setPosition(player->shop->position() + eng::Vec3(1.5f, 0.0f, 0.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main::English = c.english;
    Character& body = person("body", eng::Vec3(0.0f, 0.0f, 180.5f));
    body.type = c.type;
    body.isDead = true;
    // This body joins after the fixture switched the cast off, so it has to be switched off here
    // or its own frames would run.
    body.setEnabled(false);
    player->isDrag = body.no;
    // The number is copied because the sale may remove the character. Looking it up again through
    // Main is safe afterwards, while the reference may no longer be.
    const int bodyNo = body.no;
    player->money = 1000;
    clerk->money = 0;
    player->pointTimer = 0.0f;
    standNear(*player->shop, 0.4f);
    idle();
    // Without a press the counter only shows its offer, and for a human body it does not apply at
    // all. The sale itself is made by the second call, after the click.
    EXPECT_EQ(player->contextShopCounterSales(), c.paid ? Context::EndsFrame : Context::NotApply);
    EXPECT_EQ(prompt1(), c.prompt);
    click(kA);
    player->contextShopCounterSales();
    EXPECT_EQ(player->money, 1000 + c.paid);
    EXPECT_EQ(clerk->money, 0) << "the clerk pays nothing";
    if (c.paid) {
      EXPECT_EQ(player->isDrag, -1);
      const Character* sold = Main::character(bodyNo);
      // Either outcome counts as gone: the number no longer leads to a character, or the character
      // is marked as having left.
      EXPECT_TRUE(!sold || sold->isExit) << "the body leaves the world";
      const std::vector<std::string> texts = floatingTexts();
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts.back(), c.floating);
      EXPECT_TRUE(triggered(*clerk, "Greet"));
      clerk->anim->resetTrigger("Greet");
    } else {
      EXPECT_EQ(player->isDrag, body.no);
      // The refused body is still being dragged. It is let go here so that a row placed after it
      // would start with free hands.
      player->isDrag = -1;
    }
  }
}

TEST_F(WorldActionsFixture, ShopCounterSellsBulletsAtFiveHundred) {
  eng::SceneObject& gun = loose("Pistol");
  weapon& ammo = gun.addComponent<weapon>();
  ammo.magazine = 2;
  player->itemEquipRightHand(&gun);
  // The refusals end the frame as well as the sale, each with its own text. Money is tested at the
  // edge, 499 against 500, and the clerk at 1.0 m and 2.1 m from the counter; a dead clerk counts
  // as none.
  struct Case {
    const char* what;
    float clerkFromCounter;
    bool clerkDead;
    int money;
    bool english;
    const char* prompt;
    bool sold;
  } cases[] = {
      {"499 is not enough", 1.0f, false, 499, false, "所持金が足りない(500円)", false},
      {"499, second text", 1.0f, false, 499, true, "Not enough money($5)", false},
      {"500 buys one magazine", 1.0f, false, 500, false, "(A)弾丸を買う(500円)", true},
      {"second text", 1.0f, false, 800, true, "(A)Buy bullets($5)", true},
      {"the clerk away from the counter", 2.1f, false, 800, false, "店員がいないので\n買えない", false},
      {"a dead clerk", 1.0f, true, 800, true, "You can't buy\nbecause no clerk", false},
  };
  standNear(*player->shop, 0.4f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main::English = c.english;
    clerk->object().setPosition(player->shop->position() + eng::Vec3(0.0f, 0.0f, c.clerkFromCounter));
    clerk->isDead = c.clerkDead;
    clerk->money = 0;
    player->money = c.money;
    // The player and the gun each keep a count of magazines. Both start at 2, and a purchase must
    // raise both to 3, or they would disagree at the next reload.
    player->magazine = 2;
    ammo.magazine = 2;
    click(kA);
    // The click's frames are over, so the prompt is emptied once more. What is read below is then
    // the text of this one call.
    player->showActionText1("");
    EXPECT_EQ(player->contextShopCounterSales(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), c.prompt);
    EXPECT_EQ(player->money, c.money - (c.sold ? 500 : 0));
    // For bullets the money goes to the clerk, unlike the sale of a body, where the clerk's purse
    // is not touched.
    EXPECT_EQ(clerk->money, c.sold ? 500 : 0);
    EXPECT_EQ(player->magazine, c.sold ? 3 : 2);
    EXPECT_EQ(ammo.magazine, c.sold ? 3 : 2);
  }
  // Nothing to sell or buy: the chain goes on.
  player->ItemDrop();
  EXPECT_EQ(player->contextShopCounterSales(), Context::NotApply);
}

// ---------------------------------------------------------------------------------------------
// Boarding and reloading.

TEST_F(WorldActionsFixture, VehiclesBoardWithinTheirReach) {
  const char* names[] = {"mountine_bike2", "Scooter", "yacht", "Buggy", "Heli"};
  const char* second[] = {"(A)骑乘 自行车", "(A)骑乘 摩托车", "(A)开 游艇", "(A)开 越野车", "(A)开 直升机"};
  for (int i = 0; i < 5; ++i)
    player->mobiles[static_cast<size_t>(i)] = &place(names[i], eng::Vec3(40.0f * static_cast<float>(i + 1), 0.0f, -300.0f));
  // The first two vehicles are offered at 1.15 m but no longer at 1.25 and 1.3 m. The larger ones
  // are offered at 1.9 m; the yacht is refused at 2.1 and the helicopter at 2.05 m.
  struct Case {
    int vehicle;
    float d;
    bool offered;
  } cases[] = {{0, 1.15f, true}, {0, 1.25f, false}, {1, 1.15f, true}, {1, 1.3f, false}, {2, 1.9f, true},
               {2, 2.1f, false}, {3, 1.9f, true}, {4, 1.9f, true}, {4, 2.05f, false}};
  for (const Case& c : cases) {
    for (bool english : {false, true}) {
      SCOPED_TRACE(::testing::Message() << names[c.vehicle] << " at " << c.d << (english ? ", second text" : ""));
      Main::English = english;
      idle();
      standNear(*player->mobiles[static_cast<size_t>(c.vehicle)], c.d);
      EXPECT_EQ(player->contextBoarding(), c.offered ? Context::EndsFrame : Context::NotApply);
      // The first text is built from the object's own name, so renaming the object changes the
      // prompt. The second text is fixed for each vehicle and does not depend on the name.
      const std::string ja = std::string("(A)") + names[c.vehicle] + "に乗る";
      EXPECT_EQ(prompt1(), c.offered ? (english ? second[c.vehicle] : ja) : "");
    }
  }
  // A cart in hand, skis, a straddle: nothing is offered.
  standNear(*player->mobiles[2], 1.0f);
  eng::SceneObject& cart = loose("cart");
  // The player is well within the yacht's reach here, so a refusal can only come from the state
  // just set. Each state is taken back before the next is tried.
  player->holdItem = &cart;
  EXPECT_EQ(player->contextBoarding(), Context::NotApply);
  player->holdItem.reset();
  player->isStraddle = 1;
  EXPECT_EQ(player->contextBoarding(), Context::NotApply);
  player->isStraddle = -1;
  // A boards the yacht.
  player->isJump = true;
  click(kA);
  EXPECT_EQ(player->contextBoarding(), Context::EndsFrame);
  EXPECT_TRUE(player->isMobile);
  EXPECT_EQ(player->mobileNo, 2);
  EXPECT_FALSE(player->isJump);
  EXPECT_EQ(player->Mobile.get(), player->mobiles[2].get());
}

TEST_F(WorldActionsFixture, ReloadFillsTheGunFromASpareMagazine) {
  eng::SceneObject& gun = loose("Pistol");
  weapon& ammo = gun.addComponent<weapon>();
  ammo.maxBullets = 12;
  player->itemEquipRightHand(&gun);
  // The player's count and the gun's own are both needed. With no bullets, 2 and 2 magazines give
  // 12 bullets and leave 1 and 1. With a spare on the player but none in the gun, the prompt
  // appears and yet nothing is filled.
  struct Case {
    const char* what;
    int reload, magazine, gunMagazine;
    Context answer;
    bool reloads;
  } cases[] = {{"an empty clip and a spare", 0, 2, 2, Context::EndsFrame, true},
               {"bullets left", 3, 2, 2, Context::NotApply, false},
               {"no spare", 0, 0, 0, Context::NotApply, false},
               {"the gun's own magazines spent", 0, 1, 0, Context::EndsFrame, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    idle();
    player->reload = c.reload;
    player->magazine = c.magazine;
    ammo.magazine = c.gunMagazine;
    // The player's reload field and the gun's bullets are the same number kept twice, so the test
    // sets both alike and expects them to stay alike.
    ammo.bullets = c.reload;
    click(kA);
    EXPECT_EQ(player->contextReload(), c.answer);
    EXPECT_EQ(prompt2(), c.answer == Context::EndsFrame ? "(A)Reload" : "");
    EXPECT_EQ(player->reload, c.reloads ? 12 : c.reload);
    EXPECT_EQ(ammo.bullets, c.reloads ? 12 : c.reload);
    EXPECT_EQ(player->magazine, c.magazine - (c.reloads ? 1 : 0));
    EXPECT_EQ(ammo.magazine, c.gunMagazine - (c.reloads ? 1 : 0));
  }
}

// ---------------------------------------------------------------------------------------------
// Purchases: cafe food and shop goods.

TEST_F(WorldActionsFixture, CafeFoodIsBoughtAsACopyAndReachesTheHandLater) {
  eng::SceneObject& shown = loose("Cake");
  // The tag makes the object a cafe dish that must be paid for. Without it the same cake would be
  // a loose object to pick up.
  shown.setTag("CafeFood");
  note(shown);
  struct Case {
    const char* what;
    int money;
    bool english;
    const char* prompt;
  } cases[] = {{"119 is not enough", 119, false, ""},
               {"120", 120, false, "(A)Cakeを選ぶ(cafe)"},
               {"second text", 500, true, "(A)选择(咖啡)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main::English = c.english;
    idle();
    player->money = c.money;
    player->pointTimer = 0.0f;
    click(kA);
    player->contextPickUps();
    EXPECT_EQ(prompt1(), c.prompt);
    // An empty prompt marks the row that cannot pay. There the money must stay and the hand must
    // remain empty, and there is no copy to look at.
    if (!*c.prompt) {
      EXPECT_EQ(player->money, c.money);
      EXPECT_EQ(player->holdItem.get(), nullptr);
      continue;
    }
    eng::SceneObject* copy = player->holdItem.get();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &shown) << "the displayed food stays";
    EXPECT_EQ(copy->name(), "Cake");
    EXPECT_EQ(player->isItemHave, 2);
    EXPECT_EQ(player->money, c.money - 120);
    EXPECT_EQ(floatingTexts().back(), c.english ? "-$1.2" : "-120円");
    // The copy counts as held at once, but it is not yet attached to the hand. Code that runs
    // between the two moments must not expect the hand as its parent.
    EXPECT_NE(copy->parent(), player->playerRightHand.get());
    seconds(0.55);
    EXPECT_NE(copy->parent(), nullptr) << "in the hand 0.5 s after the purchase";
    // The copy is dropped and destroyed before the next row, which otherwise would find the hand
    // full. The displayed dish stays noted and can be bought again.
    player->ItemDrop();
    world.destroy(copy);
  }
}

TEST_F(WorldActionsFixture, ShopGoodsShowTheirPriceAndAMissingResourceSellsNothing) {
  eng::SceneObject& goods = loose("item");
  buy& sale = goods.addComponent<buy>();
  player->pickupBuy = &sale;
  note(goods);
  // The price is shown divided by 100 in the second text: 250 as $2.5 and 500 as $5, without a
  // decimal. In the last row the offer is made and the money would do, but no object can be
  // created, so nothing may be charged.
  struct Case {
    const char* what;
    const char* itemName;
    int no, price, money;
    bool english;
    const char* prompt;
    bool sold;
  } cases[] = {
      {"a price of 250 in both texts", "Pistol", 108, 250, 1000, false, "(A)Pistolを買う(250円)", true},
      {"second text", "Pistol", 108, 250, 1000, true, "(A)购买 Pistol($2.5)", true},
      {"whole dollars", "Bat", 101, 500, 1000, true, "(A)购买 Bat($5)", true},
      {"not enough", "Bat", 101, 250, 249, false, "お金が足りない(250円)", false},
      {"not enough, second text", "Bat", 101, 250, 249, true, "钱不够($2.5)", false},
      {"the zombie drug", "medicine", 3, 300, 1000, false, "(A)ゾンビ薬を買う(300円)", true},
      {"the zombie drug, second text", "medicine", 3, 300, 1000, true, "(A)购买 僵尸液体($3)", true},
      {"no such resource", "NoSuchThing", 5, 100, 1000, false, "(A)NoSuchThingを買う(100円)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main::English = c.english;
    sale.itemName = c.itemName;
    sale.no = c.no;
    sale.price = c.price;
    player->money = c.money;
    idle();
    click(kA);
    EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), c.prompt);
    // Payment and object go together: the money falls by the price only where a copy really
    // reached the player.
    EXPECT_EQ(player->money, c.money - (c.sold ? c.price : 0));
    eng::SceneObject* copy = player->holdItem.get();
    EXPECT_EQ(copy != nullptr, c.sold);
    if (!copy) continue;
    EXPECT_EQ(copy->name(), c.itemName);
    if (std::string_view(c.itemName) == "medicine") {
      EXPECT_EQ(player->isItemHave, 13) << "a bottle in the hand is a medicine";
      const Medicine* med = copy->getComponent<Medicine>();
      ASSERT_NE(med, nullptr);
      // For a medicine the sale's number selects the kind and goes into the bottle, while the hand
      // holds the item number 13. For other goods the sale's number is the item number itself.
      EXPECT_EQ(med->no, 3);
    } else {
      EXPECT_EQ(player->isItemHave, c.no);
    }
    // The move into the hand is still pending. It is cancelled before the copy is destroyed, so it
    // cannot act on the next row's object.
    player->cancelInvoke("itemPickup");
    player->holdItem.reset();
    player->isItemHave = -1;
    world.destroy(copy);
  }
}

// ---------------------------------------------------------------------------------------------
// Chairs and skis.

TEST_F(WorldActionsFixture, TheOwnChairPutsTheBagOnTheDeskAndCafeChairsTakeAnOrder) {
  struct Case {
    const char* what;
    bool own, bagInTorso, cafe;
    int money;
    bool orders;
  } cases[] = {{"the own chair with the bag in the torso", true, true, false, 1000, false},
               {"the own chair with the bag in hand", true, false, false, 1000, false},
               {"a cafe chair with 150", false, false, true, 150, true},
               {"a cafe chair with 149", false, false, true, 149, false}};
  eng::SceneObject& desk = place("desk", eng::Vec3(5.0f, 0.0f, 5.0f));
  player->myDesk = &desk;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the missions in every row lets the check below see mission 0 set by this very chair
    // and not by an earlier one.
    main->mis1.locked.fill(0);
    eng::SceneObject& seat = loose("Chair", eng::Vec3(0.0f, 0.0f, 0.4f));
    seat.setEulerAngles(eng::Vec3(0.0f, 180.0f, 0.0f));
    if (c.cafe) seat.setTag("CafeChair");
    chair& ch = seat.addComponent<chair>();
    player->pickupChair = &ch;
    player->myChair = c.own ? &seat : nullptr;
    note(seat);
    eng::SceneObject* bag = nullptr;
    // The bag may be in the hand or in the torso slot, and sitting down has to find it in either.
    // For the torso case the slot's object and number are entered by hand after equipping.
    if (c.own) {
      bag = &loose("bag");
      if (c.bagInTorso) {
        player->itemEquipTorso(bag);
        player->holdItem2 = bag;
        player->isItemHave2 = 204;
      } else {
        player->itemEquipRightHand(bag);
      }
    }
    player->money = c.money;
    player->cafeOrder.clear();
    player->cafeState = 0;
    // The row before left the player seated. The flag, the animation and the cached values are put
    // back, in that order, before the next chair is offered.
    player->isSitdown = false;
    player->anim->play("idle");
    player->CacheUpdate();
    idle();
    EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), "(A)座る");
    click(kA);
    EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
    // The chair remembers who sits on it by number, and the player remembers the chair. Both sides
    // must be set, for the chair is refused to anyone once it is taken.
    EXPECT_EQ(ch.reserveNo, player->no);
    EXPECT_EQ(player->lastSittingChair.get(), &ch);
    EXPECT_TRUE(player->isSitdown);
    EXPECT_TRUE(player->anim->getBool("SitDown") || player->anim->getBool("SitDown2"));
    EXPECT_LT(eng::distance(player->object().position(), seat.position()), 1e-4f);
    EXPECT_EQ(main->mis1.locked[0] != 0, c.own) << "mission 0";
    if (bag) {
      EXPECT_EQ(bag->parent(), &desk);
      // The place on the desk is given in the desk's own space, so the bag follows wherever the
      // desk stands or turns.
      EXPECT_LT(eng::distance(bag->localPosition(), eng::Vec3(0.39f, 0.055f, 0.0018f)), 1e-4f);
      EXPECT_EQ(player->holdItem.get(), nullptr);
      EXPECT_EQ(player->holdItem2.get(), nullptr);
      EXPECT_EQ(player->isItemHave, -1);
      EXPECT_EQ(player->isItemHave2, -1);
    }
    // The cafe chair seats the player with 149 as well as with 150; only the order depends on the
    // money. The order then goes into the spoken text.
    EXPECT_EQ(player->cafeState, c.orders ? 2 : 0);
    EXPECT_EQ(!player->cafeOrder.empty(), c.orders);
    if (c.orders) {
      EXPECT_EQ(player->cafeTargeted, -1);
      EXPECT_EQ(player->preTalkText, player->cafeOrder + "を頂戴");
    }
    // Taken, the chair is offered no more.
    idle();
    // Another prompt may well be shown to a seated player, so the test rules out only the offer to
    // sit.
    EXPECT_NE(prompt1(), "(A)座る");
    // The chair is freed before it is destroyed, and both sitting poses are ended, since either of
    // the two may have been chosen.
    ch.hold(-1);
    npc::setBool(*player, "SitDown", false);
    npc::setBool(*player, "SitDown2", false);
    world.destroy(&seat);
    frame();
  }
}

TEST_F(WorldActionsFixture, SkiBoardsAreRiddenOrPickedUpAndLeft) {
  eng::SceneObject& board = loose("Ski", eng::Vec3(0.0f, 0.0f, 0.5f));
  eng::SceneObject& trailObject = place("SkiTrail", eng::Vec3(0.0f));
  trailObject.setParent(&board);
  eng::TrailRenderer& trail = trailObject.addComponent<eng::TrailRenderer>();
  // The trail starts switched off, so finding it on after the start of the ride shows that riding
  // turned it on.
  trail.setEnabled(false);
  note(board);
  player->object().setEulerAngles(eng::Vec3(0.0f, 45.0f, 0.0f));
  EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
  EXPECT_EQ(prompt1(), "ボード\n(A)乗る (B)拾う");
  click(kA);
  EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
  EXPECT_TRUE(player->isSki);
  EXPECT_EQ(player->skiRb.get(), board.getComponent<eng::Rigidbody>());
  EXPECT_EQ(player->object().parent(), &board);
  EXPECT_TRUE(trail.enabled());
  // The board takes the player's heading of 45 degrees and not the other way round, so the ride
  // sets off where the player was looking.
  EXPECT_LT(eng::distance(board.forward(), eng::euler(eng::Vec3(0.0f, 45.0f, 0.0f)) * eng::kForward), 1e-4f);
  // On the board only the leaving is offered.
  idle();
  EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
  EXPECT_EQ(prompt2(), "(A)ボードを降りる");
  click(kA);
  EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
  EXPECT_FALSE(player->isSki);
  // Leaving must undo the whole ride: the player is no longer the board's child, the reference to
  // its body is gone and the character controller works again. Left attached, the player would be
  // carried along by a sliding board.
  EXPECT_EQ(player->object().parent(), nullptr);
  EXPECT_EQ(player->skiRb.get(), nullptr);
  EXPECT_TRUE(player->cc->enabled());
  // B takes the board into the hand.
  note(board);
  click(kB);
  EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
  // Picked up, the board must not draw its trail in the air.
  EXPECT_FALSE(trail.enabled());
  EXPECT_EQ(player->holdItem.get(), &board);
  EXPECT_EQ(player->isItemHave, 203);
  EXPECT_TRUE(triggered(*player, "Pickup"));
  EXPECT_TRUE(player->isInvoking("itemPickup"));
}

// ---------------------------------------------------------------------------------------------
// Loose objects: pick-up, theft, the syringe, storing.

TEST_F(WorldActionsFixture, LooseObjectsArePickedUpWithTheirPromptsAndHints) {
  // The third text is used when both flags are set, so Spanish alone is not a row. The axe and the
  // cauldron also bring a hint on the message line.
  struct Case {
    const char* name;
    bool english, spanish;
    const char* prompt;
    const char* message;
  } cases[] = {
      {"Bat", false, false, "(A)拾う Bat", ""},
      {"Bat", true, false, "(A)捡起 Bat", ""},
      {"Bat", true, true, "(A)捡起 球棒", ""},
      {"Axe", false, false, "(A)拾う Axe", "斧なら這いずるゾンビを攻撃できる"},
      {"Cauldron", true, false, "(A)捡起 Cauldron", "你可以将僵尸同学恢复为人类"},
      {"Cola", true, true, "(A)捡起 ", ""},
      {"chair", false, false, "(A)拾う chair\n(B)座る", ""},
      {"chair", true, true, "(A)拾取 椅子\n(B)坐下", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << (c.english ? " second" : "") << (c.spanish ? " third" : ""));
    Main::English = c.english;
    Main::Spanish = c.spanish;
    // The hint of the row before would stay on the line, and the rows without a hint could then
    // not expect an empty text.
    player->showMessage("");
    eng::SceneObject& ob = loose(c.name);
    note(ob);
    idle();
    EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), c.prompt);
    EXPECT_EQ(player->holdItem.get(), nullptr);
    click(kA);
    EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
    EXPECT_EQ(player->holdItem.get(), &ob);
    EXPECT_EQ(player->isItemHave, Character::itemNumber(c.name));
    EXPECT_TRUE(triggered(*player, "Pickup"));
    EXPECT_EQ(player->gameMessage->text(), c.message);
    // After 0.55 s the delayed move to the hand is over, and it must not have lost the object.
    seconds(0.55);
    EXPECT_EQ(player->holdItem.get(), &ob);
    // Now in the hand, the object is not offered again.
    idle();
    // The object is still the noted one, so the refusal comes from its being held and not from its
    // being out of reach.
    EXPECT_EQ(player->contextPickUps(), Context::NotApply);
    player->ItemDrop();
    player->anim->resetTrigger("Pickup");
    world.destroy(&ob);
    player->pickupItemObj.reset();
    frame();
  }
  Main::Spanish = false;
  // A theft prompt uses B only; the loose chair's B seats the player in front of it.
  eng::SceneObject& looseChair = loose("chair", eng::Vec3(0.0f, 0.0f, 2.0f));
  note(looseChair);
  click(kB);
  EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
  EXPECT_TRUE(player->isSitdown);
  EXPECT_EQ(player->holdItem.get(), nullptr);
  // The seat is 0.3 m in front of the chair's origin along its own forward axis. The player,
  // starting 2 m away, must be moved exactly there.
  const eng::Vec3 seat = looseChair.position() + looseChair.forward() * 0.3f;
  EXPECT_LT(eng::distance(player->object().position(), seat), 1e-4f);
}

TEST_F(WorldActionsFixture, ObjectsHeldByOthersAreStolenWithBButNeverTheirBags) {
  struct Case {
    const char* what;
    const char* name;
    bool torso;
    const char* prompt;
    bool stolen, mission5;
  } cases[] = {
      {"a food in the hand", "Cake", false, "(B)盗む Cake", true, true},
      {"a weapon in the torso slot", "Bat", true, "(B)盗む Bat", true, false},
      {"a bag", "bag", true, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->mis1.locked.fill(0);
    other->object().setPosition(eng::Vec3(0.0f, 0.0f, 1.0f));
    // The list needs an entry for the player's number, and all entries start at zero, so one theft
    // must read exactly -30.
    other->reputation.assign(70, 0.0f);
    eng::SceneObject& ob = loose(c.name);
    if (c.torso) {
      other->itemEquipTorso(&ob);
      other->holdItem2 = &ob;
      other->isItemHave2 = Character::itemNumber(c.name);
    } else {
      other->itemEquipRightHand(&ob);
    }
    note(ob);
    idle();
    EXPECT_EQ(player->contextPickUps(), c.stolen ? Context::EndsFrame : Context::NotApply);
    EXPECT_EQ(prompt1(), c.prompt);
    // A is tried first on the same object. Only when it has taken nothing is B pressed, so a theft
    // can be put down to B alone.
    click(kA);
    player->contextPickUps();
    EXPECT_EQ(player->holdItem.get(), nullptr) << "A takes nothing held by another";
    click(kB);
    player->contextPickUps();
    EXPECT_EQ(player->holdItem.get() == &ob, c.stolen);
    // The object has one holder at a time: after a theft it is gone from both slots of its former
    // owner, and a bag must still be in one of them.
    EXPECT_EQ(other->holdItem.get() == &ob || other->holdItem2.get() == &ob, !c.stolen);
    if (c.stolen) {
      EXPECT_EQ(c.torso ? other->isItemHave2 : other->isItemHave, -1);
      EXPECT_EQ(other->preTalkText, "ゆるせない！");
      EXPECT_FLOAT_EQ(other->reputation[Main::playerNo], -30.0f);
      // A stolen object is attached to the hand in the same call, while an object picked up from
      // the ground gets there only after a delay.
      EXPECT_EQ(ob.parent(), player->playerRightHand.get()) << "in the hand at once";
    }
    // The mission counts only for the stolen food; the weapon taken from the torso slot does not
    // fulfil it.
    EXPECT_EQ(main->mis1.locked[5] != 0, c.mission5) << "mission 5";
    player->ItemDrop();
    other->holdItem.reset();
    other->holdItem2.reset();
    other->isItemHave = other->isItemHave2 = -1;
    other->preTalkText.clear();
    world.destroy(&ob);
    player->pickupItemObj.reset();
    frame();
  }
}

TEST_F(WorldActionsFixture, ASyringeInHandDrawsAMedicineInsteadOfStoringIt) {
  eng::SceneObject& syringe = loose("syringe");
  Syringe& s = syringe.addComponent<Syringe>();
  eng::MeshRenderer& look = syringe.addComponent<eng::MeshRenderer>();
  // Two looks are needed, as the syringe shows a different one when full: the second is expected
  // after drawing. Both exist before the world is stepped with the syringe in it.
  main->syringeMat = {std::make_shared<eng::Material>(), std::make_shared<eng::Material>()};
  frame();
  player->itemEquipRightHand(&syringe);
  player->syr = &s;
  eng::SceneObject& bottle = loose("medicine");
  Medicine& med = bottle.addComponent<Medicine>();
  med.no = 2;
  frame();
  // The medicine has a reference of its own beside the noted object. Both are set, as both would
  // be for a bottle within reach.
  player->pickupMed = &med;
  note(bottle);
  idle();
  EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
  EXPECT_EQ(prompt1(), "(A)吸う " + med.name);
  click(kA);
  EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
  EXPECT_FALSE(s.empty);
  EXPECT_EQ(s.no, 2);
  EXPECT_EQ(s.mname, "睡眠薬");
  EXPECT_EQ(player->preTalkText, "睡眠薬を吸った");
  EXPECT_EQ(look.sharedMaterial(), main->syringeMat[1]);
  EXPECT_EQ(player->holdItem.get(), &syringe);
  // Normally a full hand stores its object to take the new one. With a syringe and a medicine the
  // contents are drawn instead, and the syringe stays where it is.
  EXPECT_EQ(player->holdItem2.get(), nullptr) << "the syringe is not stored";
  EXPECT_EQ(player->pickupItem, -1);
  // The references to the bottle are cleared in the call itself, before the bottle leaves the
  // world, so no later context can act on it.
  EXPECT_EQ(player->pickupMed.get(), nullptr);
  // The bottle is looked for only after one more frame, which gives its removal time to take
  // effect.
  frame();
  EXPECT_EQ(world.find("/medicine"), nullptr);
}

TEST_F(WorldActionsFixture, AFullHandStoresItsObjectToTakeTheNewOne) {
  eng::SceneObject& bat = loose("Bat");
  player->itemEquipRightHand(&bat);
  eng::SceneObject& knife = loose("Knife");
  note(knife);
  // The rows check only the offer, without a press, so the hand still holds the bat each time. The
  // object is taken once, after the loop.
  struct Case {
    const char* what;
    bool english, spanish;
    const char* prompt;
  } cases[] = {{"first", false, false, "(A)拾う Knife"},
               {"second", true, false, "(A)拾取 Knife"},
               {"third", true, true, "(A)拾取 刀"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main::English = c.english;
    Main::Spanish = c.spanish;
    idle();
    EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), c.prompt);
  }
  Main::Spanish = false;
  click(kA);
  EXPECT_EQ(player->contextPickUps(), Context::EndsFrame);
  EXPECT_EQ(player->holdItem2.get(), &bat);
  EXPECT_EQ(player->isItemHave2, Character::itemNumber("Bat"));
  EXPECT_EQ(player->holdItem.get(), &knife);
  EXPECT_EQ(player->isItemHave, Character::itemNumber("Knife"));
  // Both slots full: nothing more is offered.
  eng::SceneObject& axe = loose("Axe");
  note(axe);
  idle();
  EXPECT_EQ(player->contextPickUps(), Context::NotApply);
  // An object in one of the own slots is never offered.
  note(bat);
  // The bat sits in the second slot, and dropping the knife frees the hand. There is room again,
  // so the refusal can only come from the bat's being the player's own.
  player->ItemDrop();
  idle();
  EXPECT_EQ(player->contextPickUps(), Context::NotApply);
}

}  // namespace
}  // namespace game::testing

namespace game::testing {
namespace {

// The principal's desk in the real school: the reward is offered only with the principal near,
// and the principal's distance leaves the chain's target as it was.
TEST(WorldActionsSchool, TheMissionRewardWaitsForThePrincipal) {
  eng::LogCapture quiet;
  StartedGame game;
  auto source = std::make_unique<PadSource>();
  PadSource* pad = source.get();
  // The pad is put in place before the school is loaded, so the game reads its buttons from the
  // test from the start.
  game.world->service<eng::Input>().setSource(std::move(source));
  game.load();
  ASSERT_TRUE(game.main->loadComplete);
  Character* player = Main::character(Main::playerNo);
  Character* principal = Main::character(Main::classMax + Main::TeacherStartNo + 1);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(principal, nullptr);
  ASSERT_NE(player->principalDesk.get(), nullptr);
  Main::Spanish = false;
  Main::English = false;
  const eng::Vec3 desk = player->principalDesk->position();
  // The limit lies between 1.4 and 1.6 m. The distance is set from the player and not from the
  // desk; the player stands half a metre from the desk in both rows.
  struct Case {
    float principalAway;
    bool offered;
  } cases[] = {{1.6f, false}, {1.4f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "principal " << c.principalAway << " m away");
    player->object().setPosition(desk + eng::Vec3(0.5f, 0.0f, 0.0f));
    principal->object().setPosition(player->object().position() + eng::Vec3(0.0f, 0.0f, c.principalAway));
    // The target and its distance are marks chosen to be recognised. Looking for the principal
    // measures a distance as well, and that must not write over what the chain found before.
    player->chainTarget = 7;
    player->chainTargetDistance = 3.0f;
    player->showActionText1("");
    EXPECT_EQ(player->contextMissionReward(), c.offered ? Context::EndsFrame : Context::NotApply);
    EXPECT_EQ(player->ActionText1->text(), c.offered ? "(A)ミッション報酬受け取り" : "");
    EXPECT_EQ(player->chainTarget, 7);
    EXPECT_EQ(player->chainTargetDistance, 3.0f);
  }
  // A one marks a mission that is fulfilled but not yet paid. Taking the reward turns it into a
  // two, so it cannot be paid again, and raises the money.
  game.main->mis1.locked[1] = 1;
  const int before = player->money;
  pad->buttons = {"joystick button 0"};
  game.frames(1);
  pad->buttons.clear();
  game.frames(1);
  // The characters run their own frames in this world and may have moved during the click, so both
  // are put back before the call.
  player->object().setPosition(desk + eng::Vec3(0.5f, 0.0f, 0.0f));
  principal->object().setPosition(player->object().position() + eng::Vec3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(player->contextMissionReward(), Context::EndsFrame);
  EXPECT_EQ(game.main->mis1.locked[1], 2);
  EXPECT_GT(player->money, before);
}

}  // namespace
}  // namespace game::testing

namespace game::testing {
namespace {

// The real school's lift through the player's own frame: A at the lower station starts the ride
// from the chain, the frozen player is carried up and set down on the upper station.
TEST(WorldActionsSchool, TheLiftCarriesThePlayerUpThroughTheChain) {
  eng::LogCapture quiet;
  StartedGame game;
  auto source = std::make_unique<PadSource>();
  PadSource* pad = source.get();
  game.world->service<eng::Input>().setSource(std::move(source));
  game.load();
  ASSERT_TRUE(game.main->loadComplete);
  game.main->startGame(false);
  game.frames(2);
  Character* player = Main::character(Main::playerNo);
  ASSERT_NE(player, nullptr);
  eng::SceneObject* start = game.main->liftStart.get();
  eng::SceneObject* goal = game.main->liftGoal.get();
  ASSERT_NE(start, nullptr);
  ASSERT_NE(goal, nullptr);
  player->object().setPosition(start->position() + eng::Vec3(0.5f, 0.0f, 0.0f));
  pad->buttons = {"joystick button 0"};
  // The press takes one frame down and one frame let go, as on the hand-built world, but here the
  // player's own frame runs the chain and no context is called by the test.
  game.frames(1);
  pad->buttons.clear();
  game.frames(1);
  // On failure the message shows the prompt of that moment, which tells which other context, if
  // any, had the player's attention.
  EXPECT_TRUE(player->freeze) << player->ActionText1->text();
  int frames = 0;
  bool arrived = false;
  // The player stays frozen for the length of the ride, so the release is taken as the arrival.
  // The limit of 3600 frames stops the loop if the ride never ends.
  while (frames < 60 * 60 && !arrived) {
    game.frames(1);
    ++frames;
    arrived = !player->freeze;
  }
  EXPECT_TRUE(arrived);
  // The tolerance of 5 cm is wider than on the hand-built world, since the player's own frames run
  // here and may shift the position slightly.
  EXPECT_LT(eng::distance(player->object().position(), goal->position()), 0.05f);
}

}  // namespace
}  // namespace game::testing
