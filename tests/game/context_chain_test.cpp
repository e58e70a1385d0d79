// The player's chain of context actions on a hand-built player: the order of the chain and how
// its contexts end the frame (stand-ins noting their turn), the prologue, the zombie model's bite,
// flight and take-off, the hand-shake flag, the heart effect, the item window, the locker window
// and the window guard. The buttons come from a pad the test holds; the characters' own frames
// are switched off, so only Player2 and the routines it starts act.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/npc/school_places.h"
#include "game/player/context_chain.h"
#include "game/world/item_records.h"
#include "game_fixture.h"
#include "live_world_fixture.h"
#include "start_up_fixture.h"
#include "pad_buttons.h"

namespace game::testing {
namespace {

using Context = Character::Context;


// The turns the chain gave, by context number (1..28), and what each traced real context answered.
std::vector<int> turns;
std::array<Context, chain::kSteps> answers{};

// The slot is a template argument, so each one yields a separate function that knows its own
// number without being handed any data. That lets a table of bare functions report which of them
// ran.
template <size_t I>
Context standIn(Character&) {
  turns.push_back(static_cast<int>(I) + 1);
  return answers[I];
}
template <size_t I>
Context traced(Character& c) {
  // The real context is looked up through chain::steps() at the moment of the call, so that table
  // must keep giving the real contexts while a Substitute is in force; otherwise this would call
  // itself without end. The turn is noted after the context returns, so anything the context
  // itself did comes before its entry in turns.
  const Context r = chain::steps()[I].run(c);
  turns.push_back(static_cast<int>(I) + 1);
  answers[I] = r;
  return r;
}
// A stand-in from step 10 on that would write a prompt into every slot.
template <size_t I>
Context writer(Character& c) {
  turns.push_back(static_cast<int>(I) + 1);
  c.showActionText("late");
  c.showActionText1("late");
  c.showActionText2("late");
  c.showActionStatic("late");
  return Context::GoesOn;
}

template <size_t... I>
chain::Steps standIns(std::index_sequence<I...>) {
  // The pack expands to one row per slot. Each row keeps the real name and replaces just the
  // function, so a substituted table has the same length and order as the real one.
  return {{{chain::steps()[I].name, &standIn<I>}...}};
}
template <size_t... I>
chain::Steps tracedChain(std::index_sequence<I...>) {
  return {{{chain::steps()[I].name, &traced<I>}...}};
}
// The real contexts 1 to 9 (traced), stand-ins that write prompts from 10 on.
template <size_t... I>
chain::Steps writersFromTen(std::index_sequence<I...>) {
  return {{{chain::steps()[I].name, I < 9 ? &traced<I> : &writer<I>}...}};
}
using AllSteps = std::make_index_sequence<chain::kSteps>;

// The expected value of turns when the chain runs from context 1 to `last` without a gap: upTo(3)
// is {1, 2, 3}, and upTo(0) is empty.
std::vector<int> upTo(int last) {
  std::vector<int> out;
  for (int i = 1; i <= last; ++i) out.push_back(i);
  return out;
}

// Builds a cast of four with the player as number 2, then gives the player the texts, panel,
// sound, effect and locker that the contexts read. Tests set fields on the player, bring the pad
// to a known state with click, hold or idle, and then call Player2 or a single context directly.
// The pad helpers step the world, so values a frame might change are best set after them.
struct ChainFixture : LiveWorldFixture {
  // Not owned here: the input service owns the source, and this pointer is kept so the tests can
  // change the buttons.
  PadSource* pad = nullptr;
  Character* player = nullptr;
  eng::Image* panel = nullptr;
  eng::ParticleSystem* heartEffect = nullptr;
  eng::SceneObject* boyDoor = nullptr;
  eng::SceneObject* girlDoor = nullptr;

  ChainFixture() : LiveWorldFixture(3) {
    auto source = std::make_unique<PadSource>();
    // The raw pointer has to be taken before the move in the next step, because `source` is empty
    // afterwards. The object itself stays where it is, so the pointer remains good for as long as
    // the service keeps the source.
    pad = source.get();
    world.service<eng::Input>().setSource(std::move(source));
    // 0, 1 and the player as 2 near the origin, 3 far off.
    person(eng::Vec3(0.0f, 0.0f, 30.0f));
    person(eng::Vec3(3.0f, 0.0f, 30.0f));
    // The player's object is made by hand so that it already carries a CharacterController when it
    // joins the cast; hud() later fetches that component from it.
    eng::SceneObject& self = world.createObject("ch2");
    self.addComponent<eng::CharacterController>();
    personOn(self);
    person(eng::Vec3(-30.0f, 0.0f, 30.0f));
    frame();
    player = Main::character(Main::playerNo);
    // The tests measure distances from here: with the player at the origin, placing another
    // character at (0.5, 0, 0) puts it exactly 0.5 m away.
    player->object().setPosition(eng::Vec3(0.0f));
    for (int i = 0; i < Main::castSize(); ++i) {
      Character& c = *Main::character(i);
      bindBareBody(c);
    }
    hud();
  }
  // Both are globals that outlive the fixture. Turns left over, or the second prompt language left
  // on, would leak into the next test.
  ~ChainFixture() override {
    turns.clear();
    Main::English = false;
  }

  Character& person(eng::Vec3 at) { return castMemberAt(at); }
  Character& personOn(eng::SceneObject& o) { return castMember(o); }
  // The player's HUD, panel, sound, effect and locker.
  void hud() {
    Character& p = *player;
    p.ActionText = &world.createObject("ActionText").addComponent<eng::Text>();
    p.ActionText1 = &world.createObject("ActionText (1)").addComponent<eng::Text>();
    p.ActionText2 = &world.createObject("ActionText (2)").addComponent<eng::Text>();
    p.ActionStatic = &world.createObject("ActionStatic").addComponent<eng::Text>();
    p.Text = &world.createObject("Text").addComponent<eng::Text>();
    panel = &world.createObject("Panel").addComponent<eng::Image>();
    p.PanelImage = panel;
    p.audioSource = &p.object().addComponent<eng::AudioSource>();
    heartEffect = &world.createObject("Heart", &p.object()).addComponent<eng::ParticleSystem>();
    p.heart = heartEffect;
    p.cc = p.object().getComponent<eng::CharacterController>();
    // clicks() recognises a button click by this clip's name, so the two have to agree.
    main->se22 = world.service<eng::Audio>().clip("se22");
    boyDoor = &objectAtPath(world, "/SCHOOL_ALL/Menslockers/locker1/door");
    girlDoor = &objectAtPath(world, "/SCHOOL_ALL/lockers/locker3/door");
    // This is the girl's locker and it stays so whatever sex a test sets. The locker tests
    // therefore measure the distance to this one even when the boy's door is the one expected to
    // close.
    p.myLocker = &objectAtPath(world, "/SCHOOL_ALL/lockers/locker3");
    // One metre from the origin, which is inside the 1.5 m at which the locker window stays open.
    // Tests that leave the player at the origin can thus press buttons without the window closing
    // on them.
    p.myLocker->setPosition(eng::Vec3(1.0f, 0.0f, 0.0f));
  }

  void frame(double dt = 1.0 / 60.0) {
    // The frame time is fixed before each step, so the timing does not depend on the machine
    // running the test. Tests of delays pass their own length, such as 0.1 s.
    world.setNextFrameTime(dt);
    world.step();
  }
  // The next Player2 sees `button` clicked: held for a frame, released in the one that follows.
  void click(const char* button) {
    pad->buttons = {button};
    frame();
    pad->buttons.clear();
    // Nothing is stepped after the release, so the click is still pending when the test calls the
    // context. One more frame here would lose it.
    frame();
  }
  void hold(const char* button) {
    // Replaces the whole set of buttons, so just this one is down. It stays down until click or
    // idle changes the pad.
    pad->buttons = {button};
    frame();
  }
  // Empty hands, torso and windows, no click pending.
  void idle() {
    pad->buttons.clear();
    frame();
    // Two frames are needed: if a button was held, the first one sees its release, which counts as
    // a click, and the second lets that click pass.
    frame();
  }

  // A loose item as the scene has them, taken into the hand (or, with `torso`, the torso slot).
  eng::SceneObject* item(const char* name, bool torso = false) {
    eng::SceneObject& o = world.createObject(name);
    o.setPosition(eng::Vec3(0.0f, 1.0f, 1.0f));
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.isTrigger = true});
    o.addComponent<eng::Rigidbody>();
    if (torso) {
      // The torso slot is filled in by hand, object and number together, because the contexts look
      // at both. For the hand, itemEquipRightHand is enough: tests read holdItem and isItemHave
      // straight after it, for instance 104 for a Bat.
      player->itemEquipTorso(&o);
      player->holdItem2 = &o;
      player->isItemHave2 = Character::itemNumber(name);
    } else {
      player->itemEquipRightHand(&o);
    }
    return &o;
  }
  void openItemWindow(const char* hand, const char* torso = nullptr) {
    item(hand);
    if (torso) item(torso, true);
    // An open window is two things, the flag and the visible panel. Both are set, so that a test
    // can see whether closing it undoes both.
    player->itemWindow = true;
    panel->setEnabled(true);
  }
  std::string prompt1() const { return player->ActionText1->text(); }
  bool runs(std::string_view routine) const {
    // Looks at the routines running on the player at this moment, so it has to be asked before
    // stopAll and before frames in which the routine could end.
    for (std::string_view n : player->runningRoutineNames())
      if (n == routine) return true;
    return false;
  }
  int flyMove() const { return player->anim->getInteger("FlyMove"); }
  // The button clicks (se22) played since the last call.
  int clicks() {
    eng::Audio& audio = world.service<eng::Audio>();
    int n = 0;
    for (const eng::AudioPlayRecord& r : audio.played()) n += r.clip == "se22" ? 1 : 0;
    // Clearing the record makes each call count from the previous one. Tests call this once just
    // before the action to throw away earlier sounds, then once after it to count.
    audio.clearPlayed();
    return n;
  }
};

// ---------------------------------------------------------------------------------------------
// The order of the chain and its endings.

TEST_F(ChainFixture, ContextsRunInOrderUntilTheFirstThatEndsTheFrame) {
  struct Case {
    const char* what;
    // Counted from 1 like the entries in turns, so 0 is free to mean that no context ends the
    // frame.
    int ends;  // the context that ends the frame, 0 for none
  } cases[] = {{"none ends", 0}, {"the zombie model", 1}, {"the item window", 6},
               {"the window guard", 9}, {"the attacks", 14}, {"the last", 28}};
  const chain::Steps table = standIns(AllSteps{});
  // The table is declared before the substitute, so it is still alive when the substitute is
  // destroyed at the end of the test.
  const chain::Substitute substitute(table);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every other context goes on or does not apply, in turn.
    for (int i = 0; i < chain::kSteps; ++i) answers[i] = i % 2 ? Context::GoesOn : Context::NotApply;
    // Overwrites one entry of the alternating pattern. For the item window, ends = 6 changes
    // answers[5] from GoesOn to EndsFrame, and the expected turns are 1 to 6. With ends = 0 the
    // pattern stays whole and all slots get their turn.
    if (c.ends > 0) answers[c.ends - 1] = Context::EndsFrame;
    turns.clear();
    player->Player2();
    EXPECT_EQ(turns, upTo(c.ends > 0 ? c.ends : chain::kSteps));
  }
}

TEST_F(ChainFixture, EachContextHasItsSlot) {
  // Pins each name to its position. Other tests address contexts by bare number, such as 9 for the
  // window guard or 15 for the take-off, so moving a step in the chain has to show up here first.
  const char* names[chain::kSteps] = {
      "zombieModel", "flight",         "handShake",    "heart",         "vehicle",        "itemWindow",
      "lockerWindow", "talkWindow",    "windowGuard",  "messageWindow", "helpLine",       "ghostGift",
      "incinerator", "attacks",        "takeOff",      "lift",          "weighingScale",  "heightGauge",
      "missionReward", "changingRoom", "balls",        "busStop",       "shopCounterSales", "boarding",
      "reload",      "pickUps",        "nearestCharacter", "oneselfAndHome"};
  for (int i = 0; i < chain::kSteps; ++i) EXPECT_EQ(chain::steps()[i].name, names[i]) << "context " << i + 1;

  // Each row readies the player so that its context acts, and runs that slot alone.
  Main::character(1)->object().setPosition(eng::Vec3(0.5f, 0.0f, 0.0f));
  // `ready` sets the state the context needs, `answer` is what it must return, and `acted` looks
  // for its effect. For slots 1 and 9 the EndsFrame answer is itself the evidence, so their
  // `acted` simply returns true.
  struct Case {
    int slot;
    std::function<void()> ready;
    Context answer;
    std::function<bool()> acted;
  } cases[] = {
      {1, [&] { player->type = 50; }, Context::EndsFrame, [] { return true; }},
      {2, [&] { player->isJump = player->isGround = true; }, Context::GoesOn, [&] { return !player->isJump; }},
      {3, [&] { player->lover = 1; }, Context::GoesOn, [&] { return player->isHandShake; }},
      {4, [&] { player->LoveMaxNo = 1; player->LoveMax = 100.0f; }, Context::GoesOn,
       [&] { return player->isHeartMoving; }},
      {6, [&] { openItemWindow("Bat"); }, Context::GoesOn,
       [&] { return prompt1() == "Item (B)Cancel (A)落とす\n(L)投げる (R)格納"; }},
      {7, [&] { player->lockerWindow = true; }, Context::GoesOn,
       [&] { return prompt1() == "(A)Cancel (B)服装 (X)髪色 \n(Y)瞳色 (R)髪型 (L)メガネ"; }},
      {9, [&] { player->itemWindow = true; }, Context::EndsFrame, [] { return true; }},
      {15, [&] { hold(kR); }, Context::GoesOn, [&] { return player->isJump; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(chain::steps()[c.slot - 1].name);
    idle();
    player->type = 0;
    player->isJump = player->isGround = player->itemWindow = player->lockerWindow = player->isHandShake = false;
    player->isHeartMoving = false;
    // Rows run one after another on the same player, so whatever an earlier row switched on is put
    // back first. Without this, the lover set for slot 3 would still be there in later rows.
    player->lover = player->LoveMaxNo = -1;
    // Rows 6 and 7 both check this prompt; emptying it ensures that the text found was written in
    // the current row.
    player->showActionText1("");
    // Comes after the resets and after idle(), which would otherwise wipe the state or the held
    // button that the row has just set up.
    c.ready();
    EXPECT_EQ(chain::steps()[c.slot - 1].run(*player), c.answer);
    EXPECT_TRUE(c.acted());
  }
}

TEST_F(ChainFixture, FlightHandShakeHeartAndTakeOffGoOnWhileTheyAct) {
  Character& lover = *Main::character(1);
  lover.object().setPosition(eng::Vec3(0.5f, 0.0f, 0.0f));
  // Character 1 serves both contexts: at 0.5 m it is within the 0.6 m of the hand-shake and the 4
  // m of the heart effect, and LoveMax = 100 is just enough for the heart to start.
  player->lover = player->LoveMaxNo = 1;
  player->LoveMax = 100.0f;
  struct Case {
    const char* what;
    bool flying;
  } cases[] = {{"taking off", false}, {"rising", true}};
  const chain::Steps table = tracedChain(AllSteps{});
  const chain::Substitute substitute(table);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The take-off in the first case lifts the player by 0.6 m. Left there, the player would be
    // about 0.78 m from the lover in a straight line, beyond the reach of the hand-shake in the
    // second case.
    player->object().setPosition(eng::Vec3(0.0f));
    // Selects which context reacts to R. On foot the take-off in slot 15 does; already flying, the
    // flight in slot 2 does. Both finish with isJump true and FlyMove 1.
    player->isJump = c.flying;
    player->isHeartMoving = false;
    hold(kR);
    turns.clear();
    player->Player2();
    EXPECT_EQ(turns, upTo(chain::kSteps));
    // Checked as "does not end the frame" and not as GoesOn, because the answer differs between
    // the cases: the take-off answers NotApply when the player is already flying.
    for (int no : {2, 3, 4, 15}) EXPECT_NE(answers[no - 1], Context::EndsFrame) << "context " << no;
    EXPECT_TRUE(player->isJump);
    EXPECT_EQ(flyMove(), 1);
    EXPECT_TRUE(player->isHandShake);
    EXPECT_TRUE(player->isHeartMoving);
  }
}

TEST_F(ChainFixture, AZombieModelNeverGetsPastTheBiteButLandsInThePrologue) {
  struct Case {
    const char* what;
    bool ground;
    bool jumpAfter;
    int flyMove;
  } cases[] = {{"on the ground", true, false, 0}, {"in the air", false, true, 2}};
  const chain::Steps table = tracedChain(AllSteps{});
  const chain::Substitute substitute(table);
  player->type = 50;
  // An open item window with B clicked is the bait: context 6 would close it on that click. That
  // it stays open, with the Bat still in hand, shows the chain never got that far.
  openItemWindow("Bat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->isJump = true;
    player->isGround = c.ground;
    // Zeroed so that the value checked below comes from a single Player2 call: -2 in the air and 0
    // on the ground.
    player->upspeed = 0.0f;
    // Starts in the rising pose, which is neither of the expected results, so both 0 after landing
    // and 2 while falling have to be written by the call.
    player->anim->setInteger("FlyMove", 1);
    click(kB);
    turns.clear();
    player->Player2();
    EXPECT_EQ(turns, std::vector<int>{1});
    EXPECT_EQ(answers[0], Context::EndsFrame);
    EXPECT_EQ(player->isJump, c.jumpAfter);
    EXPECT_EQ(flyMove(), c.flyMove);
    // This differs from contextFlight, where a landing also leaves upspeed at -2. For the zombie
    // model the landing happens in the prologue and upspeed is untouched.
    EXPECT_FLOAT_EQ(player->upspeed, c.ground ? 0.0f : -2.0f);
    EXPECT_TRUE(player->itemWindow) << "B would have closed the item window";
    EXPECT_EQ(player->isItemHave, 104);
  }
}

TEST_F(ChainFixture, WithAWindowOpenNoContextFromTheMessageWindowOnWritesAPrompt) {
  struct Case {
    const char* what;
    bool itemWindow, lockerWindow;
    int lastTurn;
  } cases[] = {{"item window", true, false, 9}, {"locker window", false, true, 9},
               {"both", true, true, 9}, {"no window", false, false, chain::kSteps}};
  const chain::Steps table = writersFromTen(AllSteps{});
  const chain::Substitute substitute(table);
  // The item window context needs something in the hand, not just the open flag. The Bat stays in
  // hand through all rows, so only the two window flags vary.
  item("Bat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->itemWindow = c.itemWindow;
    player->lockerWindow = c.lockerWindow;
    idle();
    turns.clear();
    player->Player2();
    EXPECT_EQ(turns, upTo(c.lastTurn));
    // The window guard is context 9. If the chain stops there no writer has run; in the row
    // without a window it goes on through all 28 and each slot must read "late".
    const bool written = c.lastTurn > 9;
    for (const eng::Ref<eng::Text>* slot : {&player->ActionText, &player->ActionText2, &player->ActionStatic})
      EXPECT_EQ(slot->get()->text() == "late", written);
    // ActionText1 is compared with "late" and not with an empty text, because the item and locker
    // windows write their own prompts into it.
    EXPECT_EQ(prompt1() == "late", written);
    player->showActionText("");
    player->showActionText1("");
    player->showActionText2("");
    player->showActionStatic("");
  }
}

// ---------------------------------------------------------------------------------------------
// The prologue.

TEST_F(ChainFixture, AimingEndsWithoutAnAimWeaponOrWhileCrouchingRidingOrFlying) {
  struct Case {
    const char* what;
    const char* hand;
    bool crouch, mobile, jump;
    bool stillAiming;
  } cases[] = {
      {"a pistol, standing", "Pistol", false, false, false, true},
      {"a bat", "Bat", false, false, false, false},
      {"empty hands", nullptr, false, false, false, false},
      {"crouching", "Pistol", true, false, false, false},
      {"riding", "Pistol", false, true, false, false},
      {"flying", "Pistol", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The object is destroyed as well as the slot emptied, so that the previous row's weapon does
    // not stay in the world. The number is reset too, which is what makes the row with empty hands
    // really empty.
    if (eng::SceneObject* held = player->holdItem.get()) world.destroy(held);
    player->holdItem.reset();
    player->isItemHave = -1;
    if (c.hand) item(c.hand);
    player->isCrouch = c.crouch;
    player->isMobile = c.mobile;
    player->mobileNo = c.mobile ? 0 : -1;
    player->isJump = c.jump;
    player->isGround = true;
    // Aiming is held in two places, the global flag and the animator's "Aim". Both start true in
    // each row, so a row passes only if they end, or survive, together.
    Main::isGunUse = true;
    player->anim->setBool("Aim", true);
    player->Player2();
    EXPECT_EQ(Main::isGunUse, c.stillAiming);
    EXPECT_EQ(player->anim->getBool("Aim"), c.stillAiming);
    idle();
  }
}

TEST_F(ChainFixture, ZombieModeWipesThePlayersMurderRecordEveryFrame) {
  for (bool zombies : {false, true}) {
    SCOPED_TRACE(zombies ? "zombie mode" : "no zombies");
    calls.clear();
    main->isZombie = zombies;
    player->Player2();
    // The second call is the point: two calls must give two clears. A record wiped only when the
    // mode begins would give one.
    player->Player2();
    EXPECT_EQ(calls.count(Call::clearMurderNo, Main::playerNo), zombies ? 2 : 0);
  }
}

TEST_F(ChainFixture, TheGameOverStopsTheWholeStep) {
  const chain::Steps table = standIns(AllSteps{});
  const chain::Substitute substitute(table);
  // No answer ends the frame, so if the chain ran at all, turns would hold every slot. Empty turns
  // can then be put down to the game over alone.
  for (int i = 0; i < chain::kSteps; ++i) answers[i] = Context::NotApply;
  // Zombie mode would make the prologue clear the murder record. Turning it on lets the last check
  // show that the prologue is skipped too, not just the chain.
  main->isZombie = true;
  Main::isGameOver = true;
  turns.clear();
  player->Player2();
  EXPECT_TRUE(turns.empty());
  EXPECT_EQ(calls.count(Call::clearMurderNo), 0);
}

TEST_F(ChainFixture, TheOpenInformationPanelIsRefreshedEveryFrame) {
  Character& other = *Main::character(0);
  other.type = 0;
  other.hp = other.hpMax = 100.0f;
  // Both characters get one reputation entry per possible player, so that the panel can look
  // either of them up by number without running past the end.
  other.reputation.assign(Main::maxPlayer, 0.0f);
  player->reputation.assign(Main::maxPlayer, 0.0f);
  struct Case {
    const char* what;
    bool open;
    int no;
    bool refreshed;
  } cases[] = {{"open on 0", true, 0, true}, {"closed", false, 0, false}, {"open on nobody", true, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A marker that the refreshed panel would not contain, so any change of text shows a refresh.
    // With the panel closed, or open on -1, it must survive.
    player->Text->setText("before");
    player->informationWindow = c.open;
    player->informationNo = c.no;
    player->Player2();
    EXPECT_EQ(player->Text->text() != "before", c.refreshed) << player->Text->text();
  }
}

// ---------------------------------------------------------------------------------------------
// The zombie model's bite.

TEST_F(ChainFixture, TheZombieModelBitesTheNearestHumanWithinReachOnX) {
  // The victim is moved along z from the player at the origin, so each row's distance is the real
  // one. The rows put the reach between 0.5 m and 0.8 m, and show that a running timer4 keeps the
  // prompt but refuses the bite.
  Character& victim = *Main::character(1);
  struct Case {
    const char* what;
    float distance;
    float timer4;
    bool attacking;  // the own animation plays "ZomAttack"
    bool prompt, bite;
  } cases[] = {
      {"within reach", 0.5f, 0.0f, false, true, true},
      {"cooling down", 0.5f, 0.5f, false, true, false},
      {"out of reach", 0.8f, 0.0f, false, false, false},
      {"already biting", 0.5f, 0.0f, true, false, false},
  };
  player->type = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    // A bite from the previous row is still running and holds both characters. It has to be
    // stopped before the freeze flags are cleared, or it could go on acting during the frames of
    // the next click.
    player->stopAll();
    player->freeze = victim.freeze = false;
    player->object().setPosition(eng::Vec3(0.0f));
    player->showActionText("");
    victim.object().setPosition(eng::Vec3(0.0f, 0.0f, c.distance));
    player->anim->play(c.attacking ? "ZomAttack" : "idle");
    // The context goes by the cached animation state. Without this call it would still see the
    // animation of the previous row.
    player->CacheUpdate();
    click(kX);
    // Set after click(), which steps two frames, so that the context reads exactly the row's
    // value.
    player->timer4 = c.timer4;
    EXPECT_EQ(player->contextZombieModel(), Context::EndsFrame);
    EXPECT_EQ(player->ActionText->text(), c.prompt ? "(X)Attack" : "");
    // A bite under way holds the biter and its victim.
    EXPECT_EQ(player->freeze && victim.freeze, c.bite);
    EXPECT_EQ(calls.count(Call::getBloodFlush, victim.no), c.bite ? 1 : 0);
    if (c.bite) {
      // A bite starts its own cool-down of 2, and as the "cooling down" row shows, no new bite is
      // accepted while timer4 is above zero.
      EXPECT_FLOAT_EQ(player->timer4, 2.0f);
    }
  }
  // A human player is not the zombie model.
  player->type = 0;
  EXPECT_EQ(player->contextZombieModel(), Context::NotApply);
}

// ---------------------------------------------------------------------------------------------
// Flight and take-off.

TEST_F(ChainFixture, FlightRisesOnRLandsWithTheStickAtRestAndKeepsThePoseWhileTheStickMoves) {
  // Each row is one call from a known state. R takes priority over everything else and gives +2,
  // even on the ground. Without it upspeed falls to -2 in every row, flying or on foot, and only a
  // flying player with the stick at rest changes pose.
  struct Case {
    const char* what;
    bool jump, ground, holdR;
    float ax, ay;
    bool jumpAfter;
    int flyMove;  // 9: left as it was
    float upspeed;
  } cases[] = {
      {"R held rises", true, false, true, 0.0f, 0.0f, true, 1, 2.0f},
      {"R held rises whatever the stick", true, true, true, 0.4f, 0.0f, true, 1, 2.0f},
      {"at rest on the ground lands", true, true, false, 0.0f, 0.0f, false, 0, -2.0f},
      {"at rest in the air falls", true, false, false, 0.0f, 0.0f, true, 2, -2.0f},
      {"a moving stick changes nothing", true, false, false, 0.0f, -0.3f, true, 9, -2.0f},
      {"on foot only falls", false, true, false, 0.0f, 0.0f, false, 9, -2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both branches step frames, so the pad is settled before the player's fields are set; the
    // fields then reach the context unchanged.
    if (c.holdR) hold(kR);
    else idle();
    player->isJump = c.jump;
    player->isGround = c.ground;
    player->ax = c.ax;
    player->ay = c.ay;
    player->upspeed = 0.0f;
    // 9 is a marker that none of the expected outcomes writes, so finding it afterwards means the
    // context left the pose alone.
    player->anim->setInteger("FlyMove", 9);
    EXPECT_EQ(player->contextFlight(), Context::GoesOn);
    EXPECT_EQ(player->isJump, c.jumpAfter);
    EXPECT_EQ(flyMove(), c.flyMove);
    EXPECT_FLOAT_EQ(player->upspeed, c.upspeed);
  }
}

TEST_F(ChainFixture, TakeOffClearsThePoseAndLiftsTheController) {
  // Added just for this test, so that there is an enabled agent for the take-off to switch off.
  eng::NavMeshAgent& agent = player->object().addComponent<eng::NavMeshAgent>();
  player->agent = &agent;
  const char* flags[] = {"Sleep", "SitDown", "SitDown2", "CrouchAim", "Crouch", "Swim", "Aim", "AimP"};
  for (const char* f : flags) player->anim->setBool(f, true);
  player->anim->setFloat("speed", 3.0f);
  player->isCrouch = true;
  // Switched off beforehand, so that finding it enabled afterwards can only be the work of the
  // take-off.
  player->cc->setEnabled(false);
  hold(kR);
  // Read after hold(), which steps a frame, so the difference measured below is the lift from the
  // context call alone.
  const float y0 = player->object().position().y;
  EXPECT_EQ(player->contextTakeOff(), Context::GoesOn);
  for (const char* f : flags) EXPECT_FALSE(player->anim->getBool(f)) << f;
  EXPECT_FLOAT_EQ(player->anim->getFloat("speed"), 0.0f);
  EXPECT_EQ(flyMove(), 1);
  EXPECT_TRUE(player->isJump);
  EXPECT_FALSE(player->isCrouch);
  EXPECT_FALSE(agent.enabled());
  EXPECT_TRUE(player->cc->enabled());
  EXPECT_NEAR(player->object().position().y - y0, 0.6f, 1e-4f);
}

TEST_F(ChainFixture, NoTakeOffWhileRidingSkiingStraddlingFlyingOrWithoutR) {
  // Each of the first four rows has R held and a single reason to refuse, and the last has no
  // obstacle but no R. A failing row therefore names the condition that broke.
  struct Case {
    const char* what;
    bool mobile, ski;
    int straddle;
    bool jump, holdR;
  } cases[] = {{"riding", true, false, -1, false, true},   {"skiing", false, true, -1, false, true},
               {"straddling", false, false, 5, false, true}, {"flying", false, false, -1, true, true},
               {"R not held", false, false, -1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.holdR) hold(kR);
    else idle();
    player->isMobile = c.mobile;
    player->isSki = c.ski;
    player->isStraddle = c.straddle;
    player->isJump = c.jump;
    // A take-off would set this to 1, so the 0 checked below shows that the pose was not touched.
    player->anim->setInteger("FlyMove", 0);
    const float y0 = player->object().position().y;
    EXPECT_EQ(player->contextTakeOff(), Context::NotApply);
    EXPECT_EQ(player->isJump, c.jump);
    EXPECT_EQ(flyMove(), 0);
    EXPECT_FLOAT_EQ(player->object().position().y, y0);
  }
}

// ---------------------------------------------------------------------------------------------
// The hand-shake flag and the heart effect.

TEST_F(ChainFixture, HandShakeWithTheLoverWithinSixtyCentimetres) {
  struct Case {
    const char* what;
    // The number 40 lies outside the cast of four, so it stands for a lover who is set but cannot
    // be found. That must read as no hand-shake and not fail. The limit itself is inclusive: 0.6 m
    // shakes, 0.61 m does not.
    int lover;
    float distance;
    bool shake;
  } cases[] = {{"0.5 m", 1, 0.5f, true},           {"exactly 0.6 m", 1, 0.6f, true},
               {"0.61 m", 1, 0.61f, false},        {"no lover", -1, 0.5f, false},
               {"a lover with no character", 40, 0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main::character(1)->object().setPosition(eng::Vec3(c.distance, 0.0f, 0.0f));
    player->lover = c.lover;
    // The flag starts as the opposite of what is expected, so a call that leaves it alone fails in
    // every row.
    player->isHandShake = !c.shake;
    EXPECT_EQ(player->contextHandShake(), Context::GoesOn);
    EXPECT_EQ(player->isHandShake, c.shake);
  }
  // Recomputed on the player's record only.
  Character& other = *Main::character(0);
  other.object().setPosition(eng::Vec3(0.3f, 0.0f, 0.0f));
  // Character 0 now stands 0.3 m from its lover, the player at the origin, which would be close
  // enough if it were the player. The call on its record must still turn the flag off.
  other.lover = 2;
  other.isHandShake = true;
  other.contextHandShake();
  EXPECT_FALSE(other.isHandShake);
}

TEST_F(ChainFixture, HeartEffectStartsBelowFourMetresAndStopsAboveOrWhenLoveEnds) {
  // The effect starts below 4 m and stops above 4 m, so at exactly 4 m it keeps the state it had;
  // that is why this distance has two rows. In zombie mode it may start within the call, but the
  // same call stops it again, so it never ends up playing.
  struct Case {
    const char* what;
    float loveMax;
    int loveMaxNo;
    float distance;
    bool zombies;
    bool playing;  // before
    bool after;
  } cases[] = {
      {"starts at 3.9 m", 100.0f, 1, 3.9f, false, false, true},
      {"does not start at exactly 4 m", 100.0f, 1, 4.0f, false, false, false},
      {"kept at exactly 4 m", 100.0f, 1, 4.0f, false, true, true},
      {"kept at 2 m", 100.0f, 1, 2.0f, false, true, true},
      {"stops at 4.1 m", 100.0f, 1, 4.1f, false, true, false},
      {"stops below 100", 99.9f, 1, 2.0f, false, true, false},
      {"does not start below 100", 99.9f, 1, 2.0f, false, false, false},
      {"stops with nobody loved", 100.0f, -1, 2.0f, false, true, false},
      {"stops in zombie mode", 100.0f, 1, 2.0f, true, true, false},
      {"starts and stops at once in zombie mode", 100.0f, 1, 2.0f, true, false, false},
      {"stops when the loved one is gone", 100.0f, 40, 2.0f, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main::character(1)->object().setPosition(eng::Vec3(0.0f, 0.0f, c.distance));
    player->LoveMax = c.loveMax;
    player->LoveMaxNo = c.loveMaxNo;
    main->isZombie = c.zombies;
    // The effect and the flag are put into the same state before the call. The two checks at the
    // end then show that the context changes them together.
    if (c.playing) heartEffect->play();
    else heartEffect->stop();
    player->isHeartMoving = c.playing;
    EXPECT_EQ(player->contextHeart(), Context::GoesOn);
    EXPECT_EQ(player->isHeartMoving, c.after);
    EXPECT_EQ(heartEffect->isPlaying(), c.after);
  }
}

TEST_F(ChainFixture, WithoutAHeartEffectNothingStarts) {
  // With no effect to play, the flag has to stay off as well, even though love, distance and the
  // loved one would all allow a start.
  player->heart.reset();
  Main::character(1)->object().setPosition(eng::Vec3(0.0f, 0.0f, 1.0f));
  player->LoveMax = 100.0f;
  player->LoveMaxNo = 1;
  player->contextHeart();
  EXPECT_FALSE(player->isHeartMoving);
}

// ---------------------------------------------------------------------------------------------
// The item window.

TEST_F(ChainFixture, ItemWindowPromptsByTheHandItem) {
  // The text depends on what R can do with the hand item: eat or drink for food, nothing for a
  // chair, and otherwise swap if the torso slot is taken or store if it is free. The language flag
  // then picks the first or the second set of texts.
  struct Case {
    const char* hand;
    const char* torso;
    bool english;
    const char* prompt;
  } cases[] = {
      {"Cola", nullptr, false, "物品 Cola\n(B)Cancel (A)落とす (L)投げる (R)飲む"},
      {"Milk", nullptr, true, "物品 Milk\n(B)取消 (A)丢弃 (L)扔 (R)喝"},
      {"Cake", nullptr, false, "Item Cake\n(B)Cancel (A)落とす (L)投げる (R)食べる"},
      {"Cake", nullptr, true, "物品 Cake\n(B)取消 (A)丢弃 (L)扔 (R)吃"},
      {"chair", "Knife", false, "Item (B)Cancel (A)落とす (L)投げる"},
      {"chair", nullptr, true, "Item (B)Cancel (A)Drop (L)Throw"},
      {"Bat", "Knife", false, "Item (B)Cancel (A)落とす\n(L)投げる (R)交換"},
      {"Bat", "Knife", true, "Item (B)Cancel (A)Drop\n(L)Throw (R)Change"},
      {"Bat", nullptr, false, "Item (B)Cancel (A)落とす\n(L)投げる (R)格納"},
      {"Bat", nullptr, true, "Item (B)Cancel (A)Drop\n(L)Throw (R)Storage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hand) + (c.torso ? " over " + std::string(c.torso) : "") + (c.english ? " (second)" : ""));
    openItemWindow(c.hand, c.torso);
    Main::English = c.english;
    // Clears any click, so the context just writes its prompt and leaves the window open.
    idle();
    EXPECT_EQ(player->contextItemWindow(), Context::GoesOn) << "no button: the chain goes on";
    EXPECT_EQ(prompt1(), c.prompt);
    EXPECT_TRUE(player->itemWindow);
    EXPECT_TRUE(panel->enabled());
    world.destroy(player->holdItem.get());
    if (player->holdItem2) world.destroy(player->holdItem2.get());
    // The torso slot must be truly empty before the next row. A Bat with something still on the
    // torso would get the swap prompt where the store prompt is expected.
    player->holdItem2.reset();
    player->isItemHave2 = -1;
  }
  // Closed, or with nothing in the hand, the window is not the context.
  openItemWindow("Bat");
  // The object is still in the hand; only the number says otherwise. That is enough for the
  // context not to apply.
  player->isItemHave = -1;
  EXPECT_EQ(player->contextItemWindow(), Context::NotApply);
  // 104 is the Bat's number. With the hand filled again, the closed window is the one reason left
  // for NotApply.
  player->isItemHave = 104;
  player->itemWindow = false;
  EXPECT_EQ(player->contextItemWindow(), Context::NotApply);
}

TEST_F(ChainFixture, ItemWindowButtons) {
  struct Case {
    const char* what;
    const char* hand;
    const char* torso;
    const char* button;
    bool swinging;       // the own animation plays "Swing3"
    Context answer;
    const char* routine;  // started on the player, "" none
    const char* handAfter;
    const char* torsoAfter;
    int clicks;
  } cases[] = {
      {"R eats", "Cake", nullptr, kR, false, Context::EndsFrame, "stateEat", "Cake", "", 0},
      {"R drinks", "Cola", nullptr, kR, false, Context::EndsFrame, "stateDrink", "Cola", "", 0},
      {"A drops", "Bat", nullptr, kA, false, Context::EndsFrame, "ItemDrop", "Bat", "", 1},
      {"A while Swing3 is ignored", "Bat", nullptr, kA, true, Context::GoesOn, "", "Bat", "", 0},
      {"L throws", "Bat", nullptr, kL, false, Context::EndsFrame, "ItemDrop", "Bat", "", 1},
      {"L rolls a lowball", "lowball", nullptr, kL, false, Context::EndsFrame, "ItemRolling", "lowball", "", 1},
      {"B cancels", "Bat", nullptr, kB, false, Context::EndsFrame, "", "Bat", "", 1},
      {"R stores", "Bat", nullptr, kR, false, Context::EndsFrame, "", "", "Bat", 1},
      {"R swaps", "Bat", "Knife", kR, false, Context::EndsFrame, "", "Knife", "Bat", 1},
      {"R leaves a cart", "cart", nullptr, kR, false, Context::EndsFrame, "", "cart", "", 0},
      {"R leaves a cart over a knife", "cart", "Knife", kR, false, Context::EndsFrame, "", "cart", "Knife", 0},
      {"R is not offered for a chair", "chair", "Knife", kR, false, Context::GoesOn, "", "chair", "Knife", 0},
      {"X does nothing", "Bat", nullptr, kX, false, Context::GoesOn, "", "Bat", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openItemWindow(c.hand, c.torso);
    // Both numbers are kept from before the press, since a store or swap is expected to exchange
    // exactly these two.
    const int handNo = player->isItemHave;
    const int torsoNo = player->isItemHave2;
    player->anim->play(c.swinging ? "Swing3" : "idle");
    player->CacheUpdate();
    click(c.button);
    // Throws away sounds recorded while the row was set up, so the next call counts only what the
    // context played.
    clicks();
    EXPECT_EQ(player->contextItemWindow(), c.answer);
    EXPECT_EQ(clicks(), c.clicks);
    // The cart is the exception: R on it ends the frame, yet the window stays open, nothing moves
    // and no click sounds. Every other row that ends the frame closes the window.
    const bool closes = c.answer == Context::EndsFrame && std::string_view(c.hand) != "cart";
    EXPECT_EQ(player->itemWindow, !closes);
    EXPECT_EQ(panel->enabled(), !closes);
    if (*c.routine) {
      EXPECT_TRUE(runs(c.routine)) << c.routine;
    } else {
      EXPECT_TRUE(player->runningRoutineNames().empty());
    }
    // For a drop or a throw the hand still holds the item here, because the routine has just been
    // started and no frame has run since.
    EXPECT_EQ(player->holdItem ? player->holdItem->name() : "", c.handAfter);
    EXPECT_EQ(player->holdItem2 ? player->holdItem2->name() : "", c.torsoAfter);
    if (!*c.routine) {
      // The slots' numbers follow their objects.
      const bool swapped = std::string_view(c.torsoAfter) == c.hand;
      // Storing is a swap with an empty slot. In "R stores" the torso number was -1, so the hand
      // becomes -1 and the torso takes over the Bat's 104.
      EXPECT_EQ(player->isItemHave, swapped ? torsoNo : handNo);
      EXPECT_EQ(player->isItemHave2, swapped ? handNo : torsoNo);
    }
    if (player->holdItem2) {
      EXPECT_EQ(player->holdItem2->parent(), player->playerTorso.get());
    }
    // Routines such as stateEat or ItemDrop may still be using the item, so they are stopped
    // before the objects are destroyed.
    player->stopAll();
    for (eng::Ref<eng::SceneObject>* slot : {&player->holdItem, &player->holdItem2})
      if (eng::SceneObject* o = slot->get()) world.destroy(o);
    player->holdItem.reset();
    player->holdItem2.reset();
    player->isItemHave = player->isItemHave2 = -1;
    // Put back by hand, since a stopped eating or drinking routine can no longer do it and the
    // next row should begin with a player who is not eating.
    player->isStateEat = false;
    idle();
  }
}

TEST_F(ChainFixture, ADropLetsGoAtOnceAThrowHoldsThroughTheSwing) {
  for (const char* button : {kA, kL}) {
    const bool drop = button == kA;
    SCOPED_TRACE(drop ? "drop" : "throw");
    openItemWindow("Bat");
    // Kept separately because a drop empties holdItem, and the object still has to be destroyed at
    // the end of the row.
    eng::SceneObject* bat = player->holdItem.get();
    click(button);
    player->contextItemWindow();
    frame();
    frame();
    // Both buttons start the same ItemDrop routine. Two frames later the drop has let go of the
    // object, while the throw still holds it. The number is already -1 in both, so isItemHave
    // alone does not tell whether the object has left the hand.
    EXPECT_EQ(player->holdItem.get() == nullptr, drop);
    EXPECT_EQ(player->isItemHave, -1);
    player->stopAll();
    world.destroy(bat);
    player->holdItem.reset();
    idle();
  }
}

TEST_F(ChainFixture, SwappingIntoTheHandArmsWeaponsClearsTheMaskAndTakesTheSyringe) {
  // The torso item ends up in the hand, and what follows depends on it: a mask clears the murder
  // record, a Pistol is armed, a syringe is remembered in `syr`. The Pistol and the Bat cost the
  // player the umbrella; the other three leave it.
  struct Case {
    const char* torso;
    bool clearsRecord, arms, umbrellaKept;
  } cases[] = {
      {"FaceMask", true, false, true},
      {"Pistol", false, true, false},
      {"Bat", false, false, false},
      {"Knife", false, false, true},
      {"syringe", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.torso);
    calls.clear();
    eng::SceneObject& umbrella = world.createObject("kasa");
    player->kasa = &umbrella;
    player->syr.reset();
    openItemWindow("Sword");
    // Equipped separately from openItemWindow so that the test has the object itself, to add a
    // component to it and to compare it with the hand afterwards.
    eng::SceneObject* ob = item(c.torso, true);
    // Null in every other row, so the one comparison with `syr` also checks that nothing but a
    // syringe sets it.
    Syringe* syringe = std::string_view(c.torso) == "syringe" ? &ob->addComponent<Syringe>() : nullptr;
    // Starts true even though a Sword is in the hand. It must end up false in every row but the
    // Pistol's, which is armed again after the swap.
    Main::isGunUse = true;
    click(kR);
    EXPECT_EQ(player->contextItemWindow(), Context::EndsFrame);
    EXPECT_EQ(player->holdItem.get(), ob);
    EXPECT_EQ(calls.count(Call::clearMurderNo, Main::playerNo), c.clearsRecord ? 1 : 0);
    EXPECT_EQ(calls.count(Call::AimWeaponOn, Main::playerNo), c.arms ? 1 : 0);
    EXPECT_EQ(Main::isGunUse, c.arms) << "aiming ends before the swap; a gun swapped in is armed again";
    EXPECT_EQ(player->kasa.get() != nullptr, c.umbrellaKept);
    EXPECT_EQ(player->syr.get(), syringe);
    frame();
    if (player->kasa) world.destroy(player->kasa.get());
    for (eng::Ref<eng::SceneObject>* slot : {&player->holdItem, &player->holdItem2})
      if (eng::SceneObject* o = slot->get()) world.destroy(o);
    player->holdItem.reset();
    player->holdItem2.reset();
    player->isItemHave = player->isItemHave2 = -1;
    idle();
  }
}

// ---------------------------------------------------------------------------------------------
// The locker window.

TEST_F(ChainFixture, LockerDoorBySexIsResetOnCancelAndOnWalkingAway) {
  // The window closes on A or when the player is more than 1.5 m from the locker; exactly 1.5 m
  // still counts as near. Either way the door of the player's own sex is put back, along with the
  // panel and the root motion.
  struct Case {
    const char* what;
    int sex;
    float distance;
    const char* button;  // null: none
    bool closes;
  } cases[] = {
      {"a boy cancels", 1, 1.0f, kA, true},
      {"a girl cancels", 0, 1.0f, kA, true},
      {"a girl at exactly 1.5 m stays", 0, 1.5f, nullptr, false},
      {"a girl walks to 1.6 m", 0, 1.6f, nullptr, true},
      {"a boy walks to 1.6 m", 1, 1.6f, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->sex = c.sex;
    // Both doors start open, turned and shifted, so the test can tell which of them was closed and
    // that the other was not touched.
    for (eng::SceneObject* d : {boyDoor, girlDoor}) {
      d->setLocalEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
      d->setLocalPosition(eng::Vec3(0.2f, 0.0f, 0.1f));
    }
    player->object().setPosition(player->myLocker->position() - eng::Vec3(c.distance, 0.0f, 0.0f));
    player->lockerWindow = true;
    panel->setEnabled(true);
    player->anim->setApplyRootMotion(true);
    player->showActionText1("");
    if (c.button) click(c.button);
    else idle();
    clicks();
    EXPECT_EQ(player->contextLockerWindow(), c.closes ? Context::EndsFrame : Context::GoesOn);
    // Walking away closes the window silently. The sound belongs to the button, not to the
    // closing.
    EXPECT_EQ(clicks(), c.button ? 1 : 0) << "only a button clicks";
    EXPECT_EQ(player->lockerWindow, !c.closes);
    EXPECT_EQ(panel->enabled(), !c.closes);
    EXPECT_EQ(player->anim->applyRootMotion(), !c.closes);
    eng::SceneObject* own = c.sex ? boyDoor : girlDoor;
    eng::SceneObject* other = c.sex ? girlDoor : boyDoor;
    // A shut door has a zero local position and no local rotation, so being equal to that has to
    // match exactly whether the row closes the window.
    EXPECT_EQ(own->localPosition() == eng::Vec3(0.0f), c.closes);
    EXPECT_EQ(own->localRotation() == eng::Quat(1.0f, 0.0f, 0.0f, 0.0f), c.closes);
    EXPECT_NE(other->localPosition(), eng::Vec3(0.0f)) << "the other sex's door stays";
    if (!c.closes) {
      EXPECT_EQ(prompt1(), "(A)Cancel (B)服装 (X)髪色 \n(Y)瞳色 (R)髪型 (L)メガネ");
    }
  }
  player->lockerWindow = false;
  EXPECT_EQ(player->contextLockerWindow(), Context::NotApply);
}

TEST_F(ChainFixture, LockerLookCycles) {
  struct Case {
    const char* what;
    int sex;
    const char* button;
    // A pointer to a member lets the same loop drive every look field; the row names the field
    // together with the button that steps it.
    int Character::*field;
    int from, to;
  } cases[] = {
      {"a girl's costume after 12 is 30", 0, kB, &Character::cosNo, 12, 30},
      {"a girl's costume after 31 is 0", 0, kB, &Character::cosNo, 31, 0},
      {"a girl's costume 30 to 31", 0, kB, &Character::cosNo, 30, 31},
      {"a girl's costume 5 to 6", 0, kB, &Character::cosNo, 5, 6},
      {"a boy's costume after 6 is 0", 1, kB, &Character::cosNo, 6, 0},
      {"a boy's costume 5 to 6", 1, kB, &Character::cosNo, 5, 6},
      {"a girl's hair colour after 9 is 0", 0, kX, &Character::hairColor, 9, 0},
      {"a girl's hair colour 4 to 5", 0, kX, &Character::hairColor, 4, 5},
      {"a boy's hair colour after 4 is 0", 1, kX, &Character::hairColor, 4, 0},
      {"a girl's eyes after 6 are 0", 0, kY, &Character::eyeColor, 6, 0},
      {"a girl's eyes 4 to 5", 0, kY, &Character::eyeColor, 4, 5},
      {"a boy's eyes after 4 are 0", 1, kY, &Character::eyeColor, 4, 0},
      {"glasses after 2 are 0", 0, kL, &Character::megane, 2, 0},
      {"glasses 1 to 2", 1, kL, &Character::megane, 1, 2},
      {"a girl's hair style after 16 is 1", 0, kR, &Character::hairNo, 16, 1},
      {"a girl's hair style 3 to 4", 0, kR, &Character::hairNo, 3, 4},
      {"a boy's hair style stays 0", 1, kR, &Character::hairNo, 0, 0},
      {"a boy's hair style returns to 0", 1, kR, &Character::hairNo, 4, 0},
  };
  // The locker is 1 m away, so the window cannot close for distance while the rows press their
  // buttons.
  player->object().setPosition(eng::Vec3(0.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->sex = c.sex;
    player->*c.field = c.from;
    player->lockerWindow = true;
    click(c.button);
    clicks();
    // The rows pin where each cycle wraps. A girl's costumes run 0 to 12, jump to 30 and 31 and
    // return to 0, while a boy's run 0 to 6. A girl's hair styles wrap from 16 to 1 and not to 0;
    // a boy's is forced to 0 whatever it was.
    EXPECT_EQ(player->contextLockerWindow(), Context::EndsFrame);
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(player->*c.field, c.to);
    EXPECT_TRUE(player->lockerWindow) << "the look edits leave the window open";
    // Each edit schedules a delayedChange. It is cancelled here so that it does not fire during
    // the frames of the next row's click.
    player->cancelInvoke();
  }
}

TEST_F(ChainFixture, CostumeRollsAndChangesAfterTheRollTheOthersChangeAtOnce) {
  struct Case {
    const char* button;
    bool roll;
    double change;  // seconds after the press
  } cases[] = {{kB, true, 1.4}, {kX, false, 0.0}, {kY, false, 0.0}, {kL, false, 0.0}, {kR, false, 0.0}};
  player->object().setPosition(eng::Vec3(0.0f));
  player->sex = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    player->lockerWindow = true;
    // Off before the press, so that root motion found on afterwards was switched on for the roll.
    player->anim->setApplyRootMotion(false);
    player->anim->resetTrigger("Roll");
    click(c.button);
    // Cleared after the click and its frames, so that the setupHair calls counted below follow
    // from this press.
    calls.clear();
    player->contextLockerWindow();
    EXPECT_EQ(player->anim->applyRootMotion(), c.roll);
    EXPECT_EQ(player->anim->getBool("Roll"), c.roll);
    // Every button goes through the same delayed call. The costume waits 1.4 s and the others have
    // no delay, so they too change on the next frame and not inside the context.
    EXPECT_TRUE(player->isInvoking("delayedChange"));
    if (c.roll) {
      // Thirteen frames of 0.1 s make 1.3 s, just short of the 1.4 s delay. The fourteenth frame
      // below reaches it and the change must happen there.
      for (int i = 0; i < 13; ++i) frame(0.1);
      EXPECT_EQ(calls.count(Call::setupHair, Main::playerNo), 0) << "not before the Roll ends, 1.4 s on";
      frame(0.1);
    } else {
      frame();
    }
    EXPECT_EQ(calls.count(Call::setupHair, Main::playerNo), 1);
    EXPECT_FALSE(player->isInvoking("delayedChange"));
    idle();
  }
}

// ---------------------------------------------------------------------------------------------
// The loaded school: the locker and its door where the start-up and the scene put them.

TEST(ChainOnTheSchool, WalkingAwayFromTheOpenLockerClosesTheDoorOfTheOwnLocker) {
  // Runs on the loaded game instead of the hand-built fixture, so the lockers and doors have their
  // real places and parents, and closing is checked against positions that the test did not
  // choose.
  StartedGame game;
  game.load();
  ASSERT_TRUE(game.main->loadComplete);
  Character& p = *Main::character(Main::playerNo);
  struct Case {
    int sex;
    const char* locker;
  } cases[] = {{0, "/SCHOOL_ALL/lockers/locker3"}, {1, "/SCHOOL_ALL/Menslockers/locker1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locker);
    eng::SceneObject* locker = game.world->find(c.locker);
    ASSERT_NE(locker, nullptr);
    // Looked up beneath the locker, so this is the door belonging to the same locker the distance
    // is measured from.
    eng::SceneObject* door = locker->find("door");
    ASSERT_NE(door, nullptr);
    p.sex = c.sex;
    // Set together with the sex: the sex selects the door and myLocker gives the distance, so the
    // two have to refer to the same locker here.
    p.myLocker = locker;
    // Opens the door with the routine from the school places, not by setting numbers. The check
    // below that it is away from zero shows that there is something to close.
    npc::openLockerDoor(door);
    p.lockerWindow = true;
    p.object().setPosition(locker->position() + eng::Vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(p.contextLockerWindow(), Context::GoesOn);
    EXPECT_NE(door->localPosition(), eng::Vec3(0.0f)) << "still open within reach";
    // 2 m is beyond the 1.5 m limit and the 1 m before it was within. No button is pressed, so the
    // distance alone closes the window and the door.
    p.object().setPosition(locker->position() + eng::Vec3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(p.contextLockerWindow(), Context::EndsFrame);
    EXPECT_FALSE(p.lockerWindow);
    EXPECT_EQ(door->localPosition(), eng::Vec3(0.0f));
    EXPECT_EQ(door->localRotation(), eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
}

}  // namespace
}  // namespace game::testing
