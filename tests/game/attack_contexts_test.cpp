// The help line, the gift to a ghost, the incinerator and the attacks of the player's chain, on a
// hand-built player next to character 1, with the buttons from a pad the test holds; the
// characters' own frames are switched off, so only the contexts and what they start act. The
// help line is also read in the loaded school, where the start sets both language flags.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/world/incinerator.h"
#include "game/world/item_records.h"
#include "tests/game/share_fixture.h"
#include "tests/game/game_fixture.h"
#include "tests/game/live_world_fixture.h"
#include "tests/game/loaded_school_fixture.h"
#include "tests/game/pad_buttons.h"

namespace game::testing {
namespace {

using Context = Character::Context;


// Shared rig for the context tests. A row usually calls fresh(), equips the hand, places the
// target, produces a button edge with click(), and then calls one context method directly. The
// outcome is read from the return value, the prompt text, the animator triggers, the recorded
// calls and the play log. fresh() comes first because it undoes settings such as timer4 and the
// played state.
struct AttackChain : LiveWorldFixture {
  PadSource* pad = nullptr;
  Character* player = nullptr;
  Character* target = nullptr;  // character 1

  AttackChain() : LiveWorldFixture(5) {
    auto source = std::make_unique<PadSource>();
    // Input takes ownership of the source on the next line, so the fixture keeps a raw pointer to
    // go on changing the buttons. It stays usable as long as Input holds that source.
    pad = source.get();
    world.service<eng::Input>().setSource(std::move(source));
    person(eng::Vec3(0.0f, 0.0f, 30.0f));
    person(eng::Vec3(0.0f, 0.0f, 0.8f));
    eng::SceneObject& self = world.createObject("ch2");
    self.addComponent<eng::CharacterController>();
    personOn(self);
    frame();
    player = Main::character(Main::playerNo);
    target = Main::character(1);
    player->object().setPosition(eng::Vec3(0.0f));
    for (int i = 0; i < Main::castSize(); ++i) {
      Character& c = *Main::character(i);
      bindBareBody(c);
      c.audioSource = &c.object().addComponent<eng::AudioSource>();
    }
    player->ActionText1 = &world.createObject("ActionText (1)").addComponent<eng::Text>();
    player->ActionStatic = &world.createObject("ActionStatic").addComponent<eng::Text>();
    // The attack chain takes its target from this number, so the tests set it by hand instead of
    // relying on a search by the character's own update.
    player->lookableNearestNo = 1;
    eng::Audio& audio = world.service<eng::Audio>();
    // Pairs of member pointer and clip name. Every sound field gets the clip of its own name,
    // which is what lets played("se22") be matched by string against the play log.
    const std::pair<eng::AudioClip Main::*, const char*> clips[] = {
        {&Main::se1, "se1"}, {&Main::se2, "se2"}, {&Main::se22, "se22"}, {&Main::se27, "se27"}, {&Main::se33, "se33"}};
    for (const auto& [field, name] : clips) main->*field = audio.clip(name);
  }
  // These flags are statics of Main and outlive the fixture. Left set, they would change the
  // prompts and help lines of whichever test runs next in the same process.
  ~AttackChain() override {
    Main::English = Main::Spanish = Main::iOS = false;
    Main::vr = 0;
  }

  Character& person(eng::Vec3 at) { return castMemberAt(at); }
  Character& personOn(eng::SceneObject& o) { return castMember(o); }

  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }
  // The next context call sees `button` clicked (released in the latest frame).
  void click(const char* button) { press({button}); }
  // One frame with the buttons down and one with them up, so the release falls in the latest
  // frame, where the contexts look for a click. Several buttons are released together, which the
  // incinerator's A and X row needs. An empty set just passes two frames.
  void press(std::set<std::string, std::less<>> buttons) {
    pad->buttons = std::move(buttons);
    frame();
    pad->buttons.clear();
    frame();
  }
  // Leaves the button down after one frame, so there is no release yet. It stays down through
  // further frames until click(), press() or idle() replaces the pad's set.
  void hold(const char* button) {
    pad->buttons = {button};
    frame();
  }
  // Two frames are needed after hold(): the first one turns the held button into a release, which
  // would still read as a click, and the second lets that edge pass.
  void idle() {
    pad->buttons.clear();
    frame();
    frame();
  }

  // The hand's object, by name; none empties the hand.
  eng::SceneObject* hand(const char* name) {
    // Destroys whatever the last row held and puts the hand back to empty, with isItemHave at -1,
    // before anything new is equipped. The syringe reference is dropped too, since equipping an
    // object by name does not give the player a filled syringe; filledSyringe() sets that
    // afterwards.
    if (eng::SceneObject* held = player->holdItem.get()) world.destroy(held);
    player->holdItem.reset();
    player->isItemHave = -1;
    player->syr.reset();
    if (!name) return nullptr;
    eng::SceneObject& o = world.createObject(name);
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.isTrigger = true});
    o.addComponent<eng::Rigidbody>();
    player->itemEquipRightHand(&o);
    return &o;
  }
  // Steps a frame of its own, so call it before click(): a release made earlier would no longer be
  // in the latest frame when the context runs. The filling has to follow that frame, or the
  // component's start would undo it.
  Syringe& filledSyringe() {
    Syringe& s = hand("syringe")->addComponent<Syringe>();
    frame();  // its start empties it
    s.empty = false;
    s.no = medicine::sleepingDrug;
    player->syr = &s;
    return s;
  }
  // The target stands `d` metres ahead of the player, who faces it.
  void targetAt(float d, bool crouching = false, bool dead = false) {
    // The player goes back to the origin because a syringe or knife attack moves them, and a
    // distance of d would otherwise be measured from the wrong place. With zero angles they face
    // along z, where the target is put. The target's freeze is lifted as well, since a previous
    // attack leaves it set.
    player->object().setPosition(eng::Vec3(0.0f));
    player->object().setEulerAngles(eng::Vec3(0.0f));
    target->object().setPosition(eng::Vec3(0.0f, 0.0f, d));
    target->isDead = dead;
    target->freeze = false;
    target->isCrouch = crouching;
    target->anim->setBool("Crouch", crouching);
    target->anim->setBool("SitDown", crouching);
  }
  void playing(const char* state) {
    // Puts the animator in the state and refreshes the character's cache at once, without stepping
    // the world, so the pad's button edges are left as they were.
    player->anim->play(state);
    player->CacheUpdate();
  }
  std::string prompt1() const { return player->ActionText1->text(); }
  std::string help() const { return player->ActionStatic->text(); }
  bool runs(std::string_view routine) const {
    for (std::string_view n : player->runningRoutineNames())
      if (n == routine) return true;
    return false;
  }
  // Triggers are read back like bools. One raised in an earlier row could still read true later,
  // which is why fresh() lowers them through resetTriggers().
  bool triggered(std::string_view name) const { return player->anim->getBool(name); }
  void resetTriggers() {
    for (const char* t : {"Punch", "Stabbing", "Swing", "Swing2", "Swing3", "Fire", "Kick", "Kick2"})
      player->anim->resetTrigger(t);
  }
  // The plays of `clip` since the last call to sounds().
  int played(std::string_view clip) {
    int n = 0;
    for (const eng::AudioPlayRecord& r : world.service<eng::Audio>().played()) n += r.clip == clip ? 1 : 0;
    return n;
  }
  // Empties the play log, so that played() counts from this point on.
  void sounds() { world.service<eng::Audio>().clearPlayed(); }
  // Ready for the next row: no cool-down, no marks or notes, no prompt, standing.
  void fresh() {
    // The idle frames come first so that anything they record or play is wiped by the lines after
    // them. Hand, positions, target state, bullets, language flags and running routines are not
    // touched here; a row that depends on them has to set them itself.
    idle();
    calls.clear();
    sounds();
    resetTriggers();
    playing("idle");
    player->timer4 = 0.0f;
    player->freeze = false;
    player->isCrouch = false;
    player->kickCombo = 0;
    player->lookableNearestNo = 1;
    player->showActionText1("");
    main->inAttack = main->FirstAttack = false;
    // A value other than zero, so that the swing test can tell an attack that restarts the timer
    // from one that leaves it alone.
    main->attackTimer = 5.0f;
  }
};

// ---------------------------------------------------------------------------------------------
// The help line.

TEST_F(AttackChain, HelpLineByLanguagePostureHandIOSAndVR) {
  // The two language flags pick among three texts: none set, the first alone, or both. The hand
  // decides the word after (X), where a food reads the same as an empty hand. On iOS the (X) line
  // disappears for an empty hand, but stays with a gun or when both flags are set. VR blanks the
  // line whatever else is set.
  struct Case {
    const char* what;
    bool english, spanish, iOS;
    int vr;
    bool crouch;
    const char* hand;
    const char* line;
  } cases[] = {
      {"Japanese, standing", false, false, false, 0, false, nullptr,
       "(B)しゃがむ\n(X)キック\n(Y)呼びかけ\n(R)飛行\n(L)情報"},
      {"Japanese, crouching with a knife", false, false, false, 0, true, "Knife",
       "(B)起立\n(X)斬撃\n(Y)呼びかけ\n(R)飛行\n(L)情報"},
      {"Japanese, a pistol", false, false, false, 0, false, "Pistol",
       "(B)しゃがむ\n(X)射撃\n(Y)呼びかけ\n(R)飛行\n(L)情報"},
      {"second, a katana", true, false, false, 0, false, "katana", "(B)换状态\n(X)攻击\n(Y)消息\n(R)飞\n(L)信息"},
      {"second, an SMG", true, false, false, 0, true, "SMG", "(B)站起来\n(X)射击\n(Y)消息\n(R)飞\n(L)信息"},
      {"second, a food kicks", true, false, false, 0, false, "Cake", "(B)换状态\n(X)踹\n(Y)消息\n(R)飞\n(L)信息"},
      {"translated", true, true, false, 0, false, nullptr, "(B)换状态\n(X)踹\n(Y)消息\n(R)飞起来\n(L)信息"},
      {"translated, crouching", true, true, false, 0, true, "Axe", "(B)站起来\n(X)攻击\n(Y)消息\n(R)飞起来\n(L)信息"},
      {"Japanese on iOS", false, false, true, 0, false, nullptr, "(B)しゃがむ\n(Y)呼びかけ\n(R)飛行\n(L)情報"},
      {"second on iOS", true, false, true, 0, false, nullptr, "(B)换状态\n(Y)消息\n(R)飞\n(L)信息"},
      {"translated on iOS keeps the kick", true, true, true, 0, false, nullptr,
       "(B)换状态\n(X)踹\n(Y)消息\n(R)飞起来\n(L)信息"},
      {"iOS with a gun", false, false, true, 0, false, "Pistol", "(B)しゃがむ\n(X)射撃\n(Y)呼びかけ\n(R)飛行\n(L)情報"},
      {"VR", false, false, false, 1, false, nullptr, ""},
      {"VR, translated", true, true, false, 1, true, "Pistol", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts a known text in the line first, so the VR rows prove that it is actively cleared and
    // not merely left unwritten.
    player->showActionStatic("before");
    Main::English = c.english;
    Main::Spanish = c.spanish;
    Main::iOS = c.iOS;
    Main::vr = c.vr;
    player->isCrouch = c.crouch;
    hand(c.hand);
    EXPECT_EQ(player->contextHelpLine(), Context::GoesOn) << "the help line never ends the frame";
    EXPECT_EQ(help(), c.line);
  }
}

// ---------------------------------------------------------------------------------------------
// The gift to a ghost.

struct GhostGift : AttackChain {
  // The slot the ghost occupies in the parallel netGhost arrays. It lies inside the ghostMax of 3
  // set by the last check of the first test, while slot 12 used there lies outside.
  static constexpr size_t kSlot = 2;
  eng::SceneObject* ghost = nullptr;
  eng::TextMesh* label = nullptr;
  eng::SceneObject* ghostWindow = nullptr;
  eng::SceneObject* chatWindow = nullptr;
  eng::InputField* ghostName = nullptr;
  eng::InputField* chatName = nullptr;

  // Builds one ghost that meets the conditions for a gift: 0.5 m from the player, with a name on
  // its label and nothing in its hand (-1). The other slots are emptied so that no other ghost can
  // answer. Both windows get a name field of their own, because the sender's name depends on which
  // window is open.
  GhostGift() {
    ghost = &world.createObject("netGhost");
    ghost->setPosition(eng::Vec3(0.0f, 0.0f, 0.5f));
    label = &world.createObject("StatusText", ghost).addComponent<eng::TextMesh>();
    label->setText("Taro");
    main->netGhost.fill({});
    main->netGhostIsItemHave.fill(-1);
    main->netGhost[kSlot] = ghost;
    main->netGhostName[kSlot] = &label->object();
    ghostWindow = &objectAtPath(world, "/Canvas/Ghost");
    chatWindow = &objectAtPath(world, "/Canvas/Chat");
    ghostName = &world.createObject("NameField", ghostWindow).addComponent<eng::InputField>();
    chatName = &world.createObject("NameField", chatWindow).addComponent<eng::InputField>();
    main->GhostNameField = ghostName;
    main->ChatNameField = chatName;
    player->object().setPosition(eng::Vec3(0.0f));
  }
};

TEST_F(GhostGift, OnlyNextToALabelledGhostWithAnEmptyHandWhileAFoodIsHeld) {
  struct Case {
    const char* what;
    // The reach includes its limit: 0.7 m still offers the gift and 0.75 m does not. No button is
    // pressed in these rows, so EndsFrame here comes from showing the prompt alone.
    float distance;
    const char* label;
    int ghostHolds;
    const char* hand;
    Context answer;
  } cases[] = {
      {"at 0.5 m", 0.5f, "Taro", -1, "Cake", Context::EndsFrame},
      {"at exactly 0.7 m", 0.7f, "Taro", -1, "Cola", Context::EndsFrame},
      {"at 0.75 m", 0.75f, "Taro", -1, "Cake", Context::NotApply},
      {"a ghost without a name", 0.5f, "", -1, "Cake", Context::NotApply},
      {"a ghost holding something", 0.5f, "Taro", 3, "Cake", Context::NotApply},
      {"a bat in hand", 0.5f, "Taro", -1, "Bat", Context::NotApply},
      {"the medicine is no food", 0.5f, "Taro", -1, "medicine", Context::NotApply},
      {"an empty hand", 0.5f, "Taro", -1, nullptr, Context::NotApply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    ghost->setPosition(eng::Vec3(0.0f, 0.0f, c.distance));
    label->setText(c.label);
    main->netGhostIsItemHave[kSlot] = c.ghostHolds;
    hand(c.hand);
    EXPECT_EQ(player->contextGhostGift(), c.answer);
    EXPECT_EQ(prompt1().empty(), c.answer == Context::NotApply) << prompt1();
  }
  // A ghost in a slot past the slots in use is not offered.
  fresh();
  ghost->setPosition(eng::Vec3(0.0f, 0.0f, 0.5f));
  label->setText("Taro");
  // The same ghost moves from slot 2 to slot 12 with its distance, label, empty hand and the held
  // food all still fitting. With ghostMax at 3, the slot number is the one thing left to explain
  // the refusal.
  main->netGhost[kSlot].reset();
  main->netGhost[12] = ghost;
  main->netGhostName[12] = &label->object();
  main->netGhostIsItemHave[12] = -1;
  main->env1.ghostMax = 3;
  hand("Cake");
  EXPECT_EQ(player->contextGhostGift(), Context::NotApply);
}

TEST_F(GhostGift, PromptNamesTheFoodInEitherVariant) {
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "second" : "Japanese");
    fresh();
    Main::English = english;
    hand("Donuts");
    player->contextGhostGift();
    EXPECT_EQ(prompt1(), english ? "(A)给予 Donuts" : "(A)Donutsを渡す");
  }
}

// Follows a gift from the click to the reply. The name comes from the ghost window if it is open,
// otherwise from the chat window. An empty name in the open ghost window does not fall back to the
// chat name: the position call is still made, but no give command follows and the food stays in
// the hand.
TEST_F(GhostGift, AHandsTheFoodOverOnlyWhenTheShareClientTakesTheRequest) {
  FakeTransport transport;
  main->share.baseUrl = "http://share.test/";
  main->share.transport = &transport;
  struct Case {
    const char* what;
    bool ghostWindow, chatWindow;
    const char* ghostName;
    const char* chatName;
    int positions;  // webPosSendNow calls
    const char* sender;
    bool given;
  } cases[] = {
      {"the ghost window's name", true, true, "me", "chatter", 1, "me", true},
      {"the chat window's name", false, true, "me", "chatter", 1, "chatter", true},
      {"an empty own name is refused", true, false, "", "chatter", 1, "", false},
      {"neither window open", false, false, "me", "chatter", 0, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    ghostWindow->setActive(c.ghostWindow);
    chatWindow->setActive(c.chatWindow);
    ghostName->setText(c.ghostName);
    chatName->setText(c.chatName);
    eng::SceneObject* food = hand("Cake");
    // A Ref turns null once its object is destroyed, so it can be asked later whether the food
    // still exists, which the raw pointer could not tell.
    const eng::Ref<eng::SceneObject> held = food;
    click(kA);
    EXPECT_EQ(player->contextGhostGift(), Context::EndsFrame);
    EXPECT_EQ(played("se22"), 1);
    EXPECT_EQ(calls.count(Call::webPosSendNow), c.positions);
    if (c.sender) {
      EXPECT_EQ(calls.last(Call::webPosSendNow).text, c.sender);
    }
    EXPECT_EQ(calls.count(Call::webCmdSend), c.given ? 1 : 0);
    if (c.given) {
      // On the wire the food goes by its food-table name.
      EXPECT_EQ(calls.last(Call::webCmdSend).text, "give,蛋糕");
      ASSERT_NE(transport.last("act=set"), nullptr);
      // The ghost's label names the receiver, and the command is percent-encoded: the comma
      // becomes %2c and the two characters of the food name become their six UTF-8 bytes, e8 9b 8b
      // and e7 b3 95.
      EXPECT_NE(transport.last("act=set")->url().find("<>Taro<>give%2c%e8%9b%8b%e7%b3%95"), std::string::npos);
    }
    EXPECT_EQ(player->holdItem.get(), c.given ? nullptr : food);
    EXPECT_EQ(player->isItemHave, c.given ? -1 : Character::itemNumber("Cake"));
    // After this frame a given food is inactive but still exists, because the request has not been
    // answered. It is destroyed only after the reply arrives, within the three frames stepped
    // below; a refused food stays active in the hand.
    frame();
    ASSERT_NE(held.get(), nullptr) << "a food on its way stays until the request settles it";
    EXPECT_EQ(held->activeSelf(), !c.given);
    if (c.given) {
      transport.reply("act=set", "ok");
      for (int i = 0; i < 3; ++i) frame();
      EXPECT_EQ(held.get(), nullptr) << "a food given away leaves the world";
    }
  }
}

TEST_F(GhostGift, OnlyTheFoodsAnotherGameTakesAreOffered) {
  for (const char* food : {"Pumpkin", "Cola", "Tuna", "Shark"}) {
    SCOPED_TRACE(food);
    fresh();
    hand(food);
    // The expectation is worked out from the item number, with 12 as the last one accepted, so the
    // test holds whichever side of the limit a name falls on. The ghost itself is still as the
    // fixture placed it, 0.5 m away with a name and an empty hand.
    const bool giftable = Character::itemNumber(food) <= 12;
    EXPECT_EQ(player->contextGhostGift(), giftable ? Context::EndsFrame : Context::NotApply);
  }
}

// ---------------------------------------------------------------------------------------------
// The incinerator.

struct IncineratorContext : AttackChain {
  incinerator* burner = nullptr;

  IncineratorContext() {
    eng::SceneObject& o = world.createObject("incinerator");
    o.setPosition(eng::Vec3(10.0f, 0.0f, 0.0f));
    burner = &o.addComponent<incinerator>();
    burner->setEnabled(false);  // the requests stay where the context put them
    main->incinerator = burner;
    // Index 22 is the spot from which the distance is measured, so the list needs 23 entries. That
    // point lies at the origin while the incinerator object stands 10 m away on x, which shows
    // that the object's own position does not decide whether the prompt appears.
    main->points.resize(23);
    eng::SceneObject& point = world.createObject("point22");
    point.setPosition(eng::Vec3(0.0f, 0.0f, 0.0f));
    main->points[22] = &point;
  }
};

TEST_F(IncineratorContext, PromptsWhileClosedOrOpenAndAsksForWhatTheButtonsSay) {
  struct Case {
    const char* what;
    // 0 is closed, 1 is open and 2 is burning; while it burns, neither prompt nor request is made.
    int state;
    float distance;
    std::set<std::string, std::less<>> buttons;
    bool english;
    Context answer;
    const char* prompt;
    // 0 means no request, 1 closes, 2 opens and 3 lights. With A and X released together on an
    // open incinerator, A writes 1 and X then overwrites it with 3, yet both sounds play, so that
    // row expects one click and one fire sound.
    int sw;  // the request left for the incinerator
    int clicks, fires;
  } cases[] = {
      {"closed, no button", 0, 0.9f, {}, false, Context::EndsFrame, "(A)焼却炉を開ける\n(X)火をつける", 0, 0, 0},
      {"closed, A opens", 0, 0.9f, {kA}, true, Context::EndsFrame, "(A)打开炉子\n(X)焚烧", 2, 1, 0},
      {"open, A closes", 1, 1.0f, {kA}, false, Context::EndsFrame, "(A)焼却炉を閉める\n(X)火をつける", 1, 1, 0},
      {"open, second variant", 1, 0.5f, {}, true, Context::EndsFrame, "(A)关闭炉子\n(X)烧", 0, 0, 0},
      {"closed, X lights", 0, 0.9f, {kX}, false, Context::EndsFrame, "(A)焼却炉を開ける\n(X)火をつける", 3, 0, 1},
      {"X after A in one frame wins", 1, 0.9f, {kA, kX}, false, Context::EndsFrame,
       "(A)焼却炉を閉める\n(X)火をつける", 3, 1, 1},
      {"burning", 2, 0.9f, {kA}, false, Context::NotApply, "", 0, 0, 0},
      {"1.1 m away", 0, 1.1f, {kA}, false, Context::NotApply, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    Main::English = c.english;
    // The point is at the origin, so standing at minus the distance on z gives exactly that
    // distance. 1.0 m is still in reach and 1.1 m is not.
    player->object().setPosition(eng::Vec3(0.0f, 0.0f, -c.distance));
    burner->state = c.state;
    // The incinerator is disabled and does not consume the request, so the last row's value has to
    // be cleared by hand.
    burner->sw = 0;
    press(c.buttons);
    EXPECT_EQ(player->contextIncinerator(), c.answer);
    EXPECT_EQ(prompt1(), c.prompt);
    EXPECT_EQ(burner->sw, c.sw);
    EXPECT_EQ(played("se22"), c.clicks);
    EXPECT_EQ(played("se33"), c.fires);
  }
}

// ---------------------------------------------------------------------------------------------
// The syringe and the knife.

TEST_F(AttackChain, AFilledSyringeInjectsANearLivingTargetFromHalfAMetreAndALittleLeft) {
  fresh();
  filledSyringe();
  // The target starts out crouching so that the later checks on isCrouch and both animator flags
  // show the attack standing it up.
  targetAt(0.8f, true);
  EXPECT_EQ(player->contextAttacks(), Context::EndsFrame) << "the prompt alone ends the frame";
  EXPECT_EQ(prompt1(), "(X)注入");
  EXPECT_FALSE(runs("SyringeAttack"));

  click(kX);
  EXPECT_EQ(player->contextAttacks(), Context::EndsFrame);
  EXPECT_TRUE(runs("SyringeAttack"));
  EXPECT_EQ(played("se22"), 1);
  EXPECT_FLOAT_EQ(player->timer4, 1.2f);
  EXPECT_TRUE(player->freeze);
  EXPECT_TRUE(target->freeze);
  EXPECT_FALSE(target->isCrouch);
  EXPECT_FALSE(target->anim->getBool("Crouch"));
  EXPECT_FALSE(target->anim->getBool("SitDown"));
  EXPECT_TRUE(triggered("Punch"));
  const eng::Vec3 at = player->object().position();
  // The player is moved to half a metre in front of the target and 0.2 to the side: with the
  // target at z 0.8, that is x -0.2 and z 0.8 - 0.5 = 0.3.
  EXPECT_NEAR(at.x, -0.2f, 1e-4f);
  EXPECT_NEAR(at.y, 0.0f, 1e-4f);
  EXPECT_NEAR(at.z, 0.3f, 1e-4f);
}

// Each row breaks one condition of the injection and keeps the others. X is clicked every time, so
// a kick let through would show up as a Kick trigger or a cool-down above zero.
TEST_F(AttackChain, NoInjectionWithAnEmptySyringeOrForAFarOrDeadTarget) {
  struct Case {
    const char* what;
    bool filled;
    float distance;
    bool dead;
    const char* playingState;
  } cases[] = {
      {"an empty syringe", false, 0.5f, false, "idle"},
      {"a target at 1 m", true, 1.0f, false, "idle"},
      {"a dead target", true, 0.5f, true, "idle"},
      {"while the prick plays", true, 0.5f, false, "Punch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    Syringe& s = filledSyringe();
    s.empty = !c.filled;
    targetAt(c.distance, false, c.dead);
    playing(c.playingState);
    click(kX);
    // The syringe rules the kick out as well: X does nothing.
    EXPECT_EQ(player->contextAttacks(), Context::NotApply);
    EXPECT_EQ(prompt1(), "");
    EXPECT_FALSE(runs("SyringeAttack"));
    EXPECT_FALSE(player->freeze);
    EXPECT_FALSE(target->freeze);
    EXPECT_FLOAT_EQ(player->timer4, 0.0f);
    EXPECT_FALSE(triggered("Kick"));
  }
}

// The prompt ends the frame before any click, but the murder mark, the routine, the cool-down and
// the freeze come only with X. The player ends up at the same offset from the target as with the
// syringe, x -0.2 and z 0.3.
TEST_F(AttackChain, EitherKnifeStabsANearStandingTargetAndMarksTheMurder) {
  for (const char* knife : {"Knife", "tacticKnife"}) {
    SCOPED_TRACE(knife);
    fresh();
    hand(knife);
    targetAt(0.8f);
    EXPECT_EQ(player->contextAttacks(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), "(X)攻击");
    EXPECT_EQ(calls.count(Call::setNowMurder), 0) << "not before X";

    click(kX);
    EXPECT_EQ(player->contextAttacks(), Context::EndsFrame);
    EXPECT_TRUE(runs("KnifeAttack"));
    EXPECT_EQ(calls.count(Call::setNowMurder, Main::playerNo), 1);
    EXPECT_FLOAT_EQ(player->timer4, 1.5f);
    EXPECT_TRUE(triggered("Stabbing"));
    EXPECT_TRUE(player->freeze);
    EXPECT_TRUE(target->freeze);
    const eng::Vec3 at = player->object().position();
    EXPECT_NEAR(at.x, -0.2f, 1e-4f);
    EXPECT_NEAR(at.z, 0.3f, 1e-4f);
    // Ends the running KnifeAttack, so that runs() in the second pass cannot be satisfied by the
    // routine the first knife started.
    player->stopAll();
  }
}

// A knife in hand also rules out the kick, so a refused stab answers NotApply even though X was
// clicked. Unlike the syringe, which takes a crouching target, the knife needs a standing one.
TEST_F(AttackChain, NoKnifeAgainstACrouchingFarOrDeadTargetNorWhileCoolingOrStabbing) {
  struct Case {
    const char* what;
    float distance;
    bool crouching, dead;
    float timer4;
    const char* playingState;
  } cases[] = {
      {"a crouching target", 0.5f, true, false, 0.0f, "idle"},
      {"a target 1.2 m away", 1.2f, false, false, 0.0f, "idle"},
      {"a dead target", 0.5f, false, true, 0.0f, "idle"},
      {"cooling down", 0.5f, false, false, 0.4f, "idle"},
      {"already stabbing", 0.5f, false, false, 0.0f, "Stabbing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    hand("Knife");
    targetAt(c.distance, c.crouching, c.dead);
    playing(c.playingState);
    player->timer4 = c.timer4;
    click(kX);
    EXPECT_EQ(player->contextAttacks(), Context::NotApply);
    EXPECT_EQ(prompt1(), "");
    EXPECT_FALSE(runs("KnifeAttack"));
    EXPECT_EQ(calls.count(Call::setNowMurder), 0);
  }
}

TEST_F(AttackChain, ANearestCharacterNoLongerThereGivesWayToTheNearestLivingOne) {
  fresh();
  hand("Knife");
  targetAt(0.8f);
  // The chain has to cope with a stale number. It picks the character at 0.8 m over the one the
  // fixture put 30 m away, and writes the choice back to lookableNearestNo as well as to
  // chainTarget.
  player->lookableNearestNo = 40;  // a number with no character
  EXPECT_EQ(player->contextAttacks(), Context::EndsFrame);
  EXPECT_EQ(player->chainTarget, 1);
  EXPECT_EQ(player->lookableNearestNo, 1);
  EXPECT_NEAR(player->chainTargetDistance, 0.8f, 1e-4f);
  EXPECT_EQ(prompt1(), "(X)攻击");
}

// ---------------------------------------------------------------------------------------------
// The lighter.

TEST_F(AttackChain, TheLighterSetsANearLivingTargetOnFire) {
  fresh();
  hand("Lighter");
  targetAt(0.6f);
  EXPECT_EQ(player->contextAttacks(), Context::EndsFrame) << "the prompt ends the frame without X";
  EXPECT_EQ(prompt1(), "(X)焚烧");
  EXPECT_FALSE(target->isDead);

  click(kX);
  EXPECT_EQ(player->contextAttacks(), Context::EndsFrame);
  EXPECT_TRUE(target->isDead);
  EXPECT_TRUE(target->freeze);
  EXPECT_EQ(calls.count(Call::shake, target->no), 1);
  EXPECT_EQ(calls.count(Call::setNowMurder, Main::playerNo), 1);
  EXPECT_EQ(played("se33"), 1);
  EXPECT_FLOAT_EQ(player->timer4, 1.0f);
  EXPECT_TRUE(triggered("Punch"));
  // The same click must not fall through to the kick further down the chain.
  EXPECT_FALSE(triggered("Kick"));
  eng::SceneObject* fire = nullptr;
  // The flames are looked for by the start of the name, so any ending the created object's name
  // carries does not matter.
  for (eng::SceneObject* child : target->playerTorso->children())
    if (child->name().starts_with("Eff_Fire_Fix")) fire = child;
  ASSERT_NE(fire, nullptr) << "the flames sit on the torso";
  EXPECT_NEAR(fire->localPosition().x, 0.0f, 1e-5f);
  EXPECT_NEAR(fire->localPosition().y, 0.0f, 1e-5f);
  EXPECT_NEAR(fire->localEulerAngles().y, 90.0f, 1e-3f);
  const eng::Ref<eng::SceneObject> flames = fire;
  // 56 frames of 0.25 s make 14 s, with the flames still there. Five more bring it to 15.25 s,
  // just past the 15 s they last. The Ref shows their destruction by turning null.
  for (int i = 0; i < 56; ++i) frame(0.25);
  EXPECT_NE(flames.get(), nullptr) << "still burning after 14 s";
  for (int i = 0; i < 5; ++i) frame(0.25);
  EXPECT_EQ(flames.get(), nullptr) << "gone after 15 s";
}

// A dead target gives the lighter nothing to do, so without a click the chain answers NotApply,
// and with one it goes on to the kick. No shake is recorded, which tells the kick apart from a
// second burning.
TEST_F(AttackChain, TheLighterNextToADeadTargetLetsTheKickThrough) {
  fresh();
  hand("Lighter");
  targetAt(0.6f, false, true);
  idle();
  EXPECT_EQ(player->contextAttacks(), Context::NotApply) << "no prompt for a body";
  click(kX);
  EXPECT_EQ(player->contextAttacks(), Context::EndsFrame);
  EXPECT_TRUE(triggered("Kick"));
  EXPECT_EQ(calls.count(Call::shake), 0);
}

// ---------------------------------------------------------------------------------------------
// Swings.

TEST_F(AttackChain, SwingsPlayByWeaponAndOnlyTheBatAndTheChairLeaveNoMurderMark) {
  struct Case {
    const char* hand;
    const char* trigger;
    bool murder;
  } cases[] = {
      {"Bat", "Swing3", false},     {"chair", "Swing3", false}, {"trashbox", "Swing3", true},
      {"Axe", "Swing", true},       {"notepc", "Swing", true},  {"katana", "Swing2", true},
      {"Sword", "Swing2", true},
  };
  for (const Case& c : cases) {
    for (bool withTarget : {true, false}) {
      SCOPED_TRACE(std::string(c.hand) + (withTarget ? ", a target 5 m away" : ", nobody"));
      fresh();
      hand(c.hand);
      targetAt(5.0f);
      // -1 means nobody, and the character standing 5 m away is not taken instead. That differs
      // from a number with no character behind it, such as 40, which is replaced by the nearest
      // living one.
      player->lookableNearestNo = withTarget ? 1 : -1;
      player->lookTarget = 0;
      // These starting values differ from what a swing with a target leaves, so the checks below
      // can tell a change from an untouched field.
      player->lookWeight = 0.7f;
      player->isCrouch = true;
      player->anim->setBool("Crouch", true);
      click(kX);
      EXPECT_EQ(player->contextAttacks(), Context::EndsFrame);
      EXPECT_TRUE(triggered(c.trigger));
      EXPECT_EQ(calls.count(Call::setNowMurder), c.murder ? 1 : 0);
      EXPECT_FLOAT_EQ(player->timer4, 1.5f);
      EXPECT_TRUE(main->inAttack);
      EXPECT_TRUE(main->FirstAttack);
      EXPECT_FLOAT_EQ(main->attackTimer, 0.0f);
      EXPECT_FALSE(player->isCrouch);
      EXPECT_FALSE(player->anim->getBool("Crouch"));
      EXPECT_EQ(player->lookTarget, withTarget ? 1 : 0);
      EXPECT_FLOAT_EQ(player->lookWeight, withTarget ? 0.0f : 0.7f);
    }
  }
}

TEST_F(AttackChain, NoSwingWithoutXOrWhileCoolingDown) {
  struct Case {
    const char* what;
    bool x;
    float timer4;
  } cases[] = {{"no X", false, 0.0f}, {"cooling down", true, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    hand("Axe");
    targetAt(5.0f);
    if (c.x) click(kX);
    player->timer4 = c.timer4;
    EXPECT_EQ(player->contextAttacks(), Context::NotApply);
    EXPECT_FALSE(triggered("Swing"));
    EXPECT_FALSE(main->inAttack);
  }
}

// ---------------------------------------------------------------------------------------------
// Guns.

TEST_F(AttackChain, EachGunFiresOncePerClickWithItsCoolDownSoundAndTrigger) {
  struct Case {
    const char* gun;
    float timer4;
    const char* sound;
    bool fireTrigger;
  } cases[] = {
      {"RocketLauncher", 1.5f, "se1", true}, {"AssaultRifle", 0.6f, "se1", true}, {"Shotgun", 2.0f, "se1", true},
      {"BattleRifle", 0.3f, "se1", true},    {"Pistol", 1.3f, "se2", false},      {"Revolver", 1.3f, "se2", false},
      {"flamegun", 1.3f, "se33", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gun);
    fresh();
    hand(c.gun);
    targetAt(5.0f);
    // Bullets left in the gun. With 0 the shot is not fired, which the test for empty guns covers.
    player->reload = 5;
    player->isCrouch = true;
    // Holding first and clicking afterwards makes a single release, so exactly one shot is
    // expected. It shows that these guns react to the release and not to the button being down.
    hold(kX);
    EXPECT_EQ(calls.count(Call::fire), 0);
    EXPECT_EQ(player->contextAttacks(), Context::NotApply) << "held down, it does not fire";
    click(kX);
    EXPECT_EQ(player->contextAttacks(), Context::EndsFrame);
    EXPECT_EQ(calls.count(Call::fire, Main::playerNo), 1);
    EXPECT_EQ(calls.last(Call::fire).a, Character::itemNumber(c.gun));
    EXPECT_EQ(calls.count(Call::setNowMurder), 1);
    EXPECT_EQ(played(c.sound), 1);
    EXPECT_EQ(triggered("Fire"), c.fireTrigger);
    EXPECT_FLOAT_EQ(player->timer4, c.timer4);
    EXPECT_FALSE(player->isCrouch);
    // The next click within the cool-down fires nothing.
    player->timer4 = 0.1f;
    click(kX);
    player->contextAttacks();
    EXPECT_EQ(calls.count(Call::fire), 1);
  }
}

// The SMG reads the button as held, not as released. A shot sets the cool-down to 0.3, a remaining
// 0.2 blocks the next one, and both -0.01 and exactly 0 let it fire, so the four steps give 1, 1,
// 2 and 3 shots.
TEST_F(AttackChain, TheSmgFiresWhileXIsHeldOnceTheCoolDownIsOver) {
  fresh();
  hand("SMG");
  targetAt(5.0f);
  player->reload = 30;
  // The cool-down as the character's update leaves it before each frame's chain.
  struct Step {
    const char* what;
    float timer4;
    Context answer;
    int shots;  // so far
  } steps[] = {
      {"first shot", 0.0f, Context::EndsFrame, 1},
      {"0.1 s later", 0.2f, Context::NotApply, 1},
      {"0.3 s later", -0.01f, Context::EndsFrame, 2},
      {"and again", 0.0f, Context::EndsFrame, 3},
  };
  hold(kX);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    frame();
    // Has to be set before each call, because the previous shot left 0.3 there and the character's
    // own update, which would count it down, is switched off.
    player->timer4 = s.timer4;
    EXPECT_EQ(player->contextAttacks(), s.answer);
    EXPECT_EQ(calls.count(Call::fire, Main::playerNo), s.shots);
    if (s.answer == Context::EndsFrame) {
      EXPECT_FLOAT_EQ(player->timer4, 0.3f);
    }
  }
  EXPECT_EQ(played("se1"), 3);
  EXPECT_EQ(calls.count(Call::setNowMurder), 3);
}

// With reload at 0 the click passes the gun by. What follows depends on the weapon: the SMG and
// the shotgun let the kick through, while the pistol and the rocket launcher rule it out, so the
// chain answers NotApply.
TEST_F(AttackChain, AGunWithoutBulletsFiresNothingHere) {
  struct Case {
    const char* gun;
    bool kicks;  // only the guns past the rocket launcher kick
  } cases[] = {{"Pistol", false}, {"RocketLauncher", false}, {"SMG", true}, {"Shotgun", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gun);
    fresh();
    hand(c.gun);
    targetAt(5.0f);
    player->reload = 0;
    click(kX);
    EXPECT_EQ(player->contextAttacks(), c.kicks ? Context::EndsFrame : Context::NotApply);
    EXPECT_EQ(calls.count(Call::fire), 0);
    EXPECT_EQ(triggered("Kick"), c.kicks);
  }
}

// ---------------------------------------------------------------------------------------------
// The kick.

TEST_F(AttackChain, ThreeKicksPlayKickKickKick2AndEachStrikeSoundsLater) {
  fresh();
  hand(nullptr);
  targetAt(3.0f);
  // Starts above zero so that the check after the first kick shows the kick itself stopping the
  // walk.
  player->anim->setFloat("speed", 2.0f);
  for (const char* expected : {"Kick", "Kick", "Kick2"}) {
    SCOPED_TRACE(expected);
    resetTriggers();
    sounds();
    // The previous kick left 1.5 here and nothing counts it down in this fixture, so without the
    // reset the second click would be refused.
    player->timer4 = 0.0f;
    click(kX);
    EXPECT_EQ(player->contextAttacks(), Context::EndsFrame);
    EXPECT_TRUE(triggered(expected));
    EXPECT_EQ(triggered("Kick"), std::string_view(expected) == "Kick");
    EXPECT_FLOAT_EQ(player->timer4, 1.5f);
    EXPECT_FLOAT_EQ(player->anim->getFloat("speed"), 0.0f);
    EXPECT_TRUE(main->inAttack);
    EXPECT_EQ(player->lookTarget, 1);
    EXPECT_EQ(calls.count(Call::setNowMurder), 0) << "a kick leaves no murder mark";
    // The strike sound is delayed: nothing at 0.3 s and one play by 0.45 s. Clearing the log at
    // the top of the loop keeps the count at one per kick.
    frame(0.3);
    EXPECT_EQ(played("se27"), 0) << "the foot has not landed yet";
    frame(0.15);
    EXPECT_EQ(played("se27"), 1);
  }
  // The combo goes 0, 1, 2 and back to 0 after Kick2, so a fourth kick would begin the series
  // again.
  EXPECT_EQ(player->kickCombo, 0);
}

TEST_F(AttackChain, TheKickIsSkippedOnlyForTheNamedHandItems) {
  struct Case {
    const char* hand;
    bool kicks;
  } cases[] = {
      {nullptr, true},        {"Cake", true},          {"Broom", true},        {"Neko01", true},
      {"Lighter", true},      {"cart", true},          {"bag", true},          {"Revolver", true},
      {"Knife", false},       {"Pistol", false},       {"BattleRifle", false}, {"RocketLauncher", false},
      {"syringe", false},     {"no such thing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hand ? c.hand : "an empty hand");
    fresh();
    hand(c.hand);
    // No bullets and nobody near, so neither a shot nor a prompt can answer before the kick. This
    // is why the revolver, which fires when loaded, kicks here.
    player->reload = 0;
    player->lookableNearestNo = -1;
    targetAt(30.0f);
    click(kX);
    EXPECT_EQ(player->contextAttacks(), c.kicks ? Context::EndsFrame : Context::NotApply);
    EXPECT_EQ(triggered("Kick"), c.kicks);
    EXPECT_EQ(player->kickCombo, c.kicks ? 1 : 0);
  }
  // Nor while cooling down.
  fresh();
  hand(nullptr);
  player->timer4 = 0.2f;
  click(kX);
  EXPECT_EQ(player->contextAttacks(), Context::NotApply);
  EXPECT_FALSE(triggered("Kick"));
}

// ---------------------------------------------------------------------------------------------
// The loaded school.

struct HelpLineInSchool : LoadedSchoolWithMesh {};

// Checks the real start sequence instead of flags set by hand. The expected text is the same as in
// the table's row for both flags with a standing player and an empty hand.
TEST_F(HelpLineInSchool, AtHomeAfterTheStartTheTranslatedHelpLineShows) {
  game.main->onButtonClick(1, 1);
  for (int i = 0; i < 30; ++i) game.world->step();
  // Stops the test here if either flag is missing, since the help line would then be in another
  // variant and the text comparison would point at the wrong cause.
  ASSERT_TRUE(Main::English && Main::Spanish) << "the start sets both language flags";
  const eng::SceneObject* line = game.world->find("/Canvas/Game/ActionStatic");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->getComponent<eng::Text>()->text(), "(B)换状态\n(X)踹\n(Y)消息\n(R)飞起来\n(L)信息");
}

}  // namespace
}  // namespace game::testing
