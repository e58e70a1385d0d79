// The player's chain next to another character and alone: the zombie cure, the corpse (drag and
// injection), a classmate's pistol, the cafe delivery, a sleeper, straddling and the talk
// prompt; the posture cycle, getting off, and the body dragged or led. A hand-built player and
// cast whose own frames are off, buttons from a pad the test holds; the target is fixed as the
// chain fixes it. The last tests run the real school.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/world/item_records.h"
#include "tests/game/live_world_fixture.h"
#include "tests/game/loaded_school_fixture.h"
#include "tests/game/pad_buttons.h"

namespace game::testing {
namespace {

using Context = Character::Context;


constexpr int kSwingLayer = 3;  // the animator layer of the swings and the throws
// The bones a body can be dragged, carried or led by; each has the rigid body the hand joins.
constexpr const char* kBones[] = {"Root_M", "Knee_L", "Knee_R", "LeftFoot", "RightFoot", "Spine", "Torso"};

// The base of most tests here: a small cast in which number 2 is the player and number 1 the
// target. The components are disabled, so nothing runs the chain but the tests, which call its
// contexts directly; world frames still drive the input and the running routines.
struct PeopleFixture : LiveWorldFixture {
  PadSource* pad = nullptr;
  Character* player = nullptr;
  Character* other = nullptr;  // character 1, the target of most tests

  PeopleFixture() : LiveWorldFixture(7) {
    auto source = std::make_unique<PadSource>();
    // The input service takes ownership of the source, so a plain pointer is kept before the move
    // to press buttons through.
    pad = source.get();
    world.service<eng::Input>().setSource(std::move(source));
    // Numbers follow the order of creation, so the calls must stay in this order: 0 is a bystander
    // placed far off, 1 the target, and the third becomes the player.
    person(eng::Vec3(-20.0f, 0.0f, 20.0f));
    person(eng::Vec3(0.0f, 0.0f, 0.5f));
    eng::SceneObject& self = world.createObject("ch2");
    // The player alone gets a controller, which is why its object is made here and not through
    // person().
    self.addComponent<eng::CharacterController>();
    personOn(self);
    // The first frame runs before the fields are filled in, so that the values below are the last
    // ones written.
    frame();
    player = Main::character(Main::playerNo);
    other = Main::character(1);
    for (int i = 0; i < Main::castSize(); ++i) {
      Character& c = *Main::character(i);
      // Without this, each character would run its own frame in world.step() and could move, or
      // use up the click meant for the test.
      c.setEnabled(false);
      eng::SceneObject& o = c.object();
      c.anim = o.getComponent<eng::Animator>();
      c.playerHead = o.find("Head");
      c.playerTorso = o.find("Torso");
      c.playerHipmaster = o.find("Hips");
      c.playerRightHand = o.find("RightHand");
      // Makes the joint on the right hand that bodies are hung from, so the hand has to be bound
      // first.
      c.playerRightHandSetJoint();
      // -1 stands for nobody; 0 would already mean character 0.
      c.isDrag = c.isDrag2 = c.isStraddle = c.lookTarget = -1;
      c.informationNo = -1;
      c.distCamera = 1.0f;
      c.timer2 = -1.0f;
      c.power = 100.0f;
      c.hp = c.hpMax = 100.0f;
      c.audioSource = &o.addComponent<eng::AudioSource>();
    }
    Character& p = *player;
    p.ActionText = &world.createObject("ActionText").addComponent<eng::Text>();
    p.ActionText1 = &world.createObject("ActionText (1)").addComponent<eng::Text>();
    p.ActionText2 = &world.createObject("ActionText (2)").addComponent<eng::Text>();
    p.ActionStatic = &world.createObject("ActionStatic").addComponent<eng::Text>();
    p.Text = &world.createObject("Text").addComponent<eng::Text>();
    // The clips are bound by hand, as is everything else the scene would have supplied to the code
    // under test.
    main->se22 = world.service<eng::Audio>().clip("se22");
    main->se9 = world.service<eng::Audio>().clip("se9");
  }
  // The variant and platform switches are static and outlive the world, so one test's choice would
  // otherwise leak into the next.
  ~PeopleFixture() override {
    Main::English = false;
    Main::Spanish = false;
    Main::iOS = false;
  }

  Character& person(eng::Vec3 at) {
    // castSize() is read before the character is added, so the name carries the number it is about
    // to get.
    eng::SceneObject& o = world.createObject("ch" + std::to_string(Main::castSize()));
    o.setPosition(at);
    return personOn(o);
  }
  Character& personOn(eng::SceneObject& o) {
    // Only the parts the contexts use: the head for the pool, the hips for straddling and the
    // right hand for items and the joint.
    Character& c = castMember(
        o, {{"Head", {0.0f, 1.5f, 0.0f}}, {"Hips", {0.0f, 0.9f, 0.0f}}, {"RightHand", {0.3f, 1.0f, 0.3f}}});
    // The text over the head, which said() reads back.
    c.fukidasi = &world.createObject("FukidasiText", &o).addComponent<eng::TextMesh>();
    return c;
  }
  // Gives character `c` the bones of kBones, held still by their bodies until a hand takes one.
  void bones(Character& c) {
    for (const char* name : kBones) {
      eng::SceneObject& bone = world.createObject(name, &c.object());
      // All bones share one place, as the tests tell them apart by name and not by position.
      bone.setLocalPosition(eng::Vec3(0.0f, 0.5f, 0.0f));
      bone.addComponent<eng::CapsuleCollider>();
      // Frozen bodies neither fall nor turn, so the frames of a click leave the pose as standAt
      // set it.
      bone.addComponent<eng::Rigidbody>().setConstraints(eng::RigidbodyConstraints::FreezeAll);
      if (std::string_view(name) == "Torso") c.playerTorso = &bone;
    }
  }

  void frame() {
    // A fixed step of a sixtieth of a second makes the frames independent of the machine's speed.
    world.setNextFrameTime(1.0 / 60.0);
    world.step();
  }
  // The next context run sees `button` clicked: held for a frame, released in the one that follows.
  void click(const char* button) {
    pad->buttons = {button};
    frame();
    pad->buttons.clear();
    frame();
  }
  void idle() {
    pad->buttons.clear();
    // Two frames: in the first a button still held would count as released, in the second nothing
    // is left of it.
    frame();
    frame();
  }
  // Context 27 as the chain runs it: the target fixed first, from the look-at slot.
  Context nearest(int t = 1) {
    player->lookableNearestNo = t;
    player->fixChainTarget();
    return player->contextNearestCharacter();
  }
  // `c` stands `d` metres in front of the player (the player at the origin facing +z).
  void standAt(Character& c, float d) {
    player->object().setPosition(eng::Vec3(0.0f));
    player->object().setRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    // An earlier step may have hung the character on the player's hips. It is freed before it is
    // placed, or it would go along with the player later.
    c.object().setParent(nullptr, true);
    c.object().setPosition(eng::Vec3(0.0f, 0.0f, d));
    c.object().setRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  eng::SceneObject* hold(const char* name) {
    eng::SceneObject& o = world.createObject(name);
    // A trigger, so the object in the hand does not push the characters around it.
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.isTrigger = true});
    o.addComponent<eng::Rigidbody>();
    player->itemEquipRightHand(&o);
    return &o;
  }
  void emptyHand() {
    // Destroys the object instead of dropping it, so nothing is left lying near the player for the
    // next case. Both fields are cleared with it, since the contexts may ask either the object or
    // its number.
    if (eng::SceneObject* held = player->holdItem.get()) world.destroy(held);
    player->holdItem.reset();
    player->isItemHave = -1;
  }
  void pose(Character& c, const char* state) {
    c.anim->play(state);
    // With the character's own frames off, the update that follows a change of state has to be
    // called by hand.
    c.CacheUpdate();
  }
  std::string prompt1() const { return player->ActionText1->text(); }
  std::string prompt2() const { return player->ActionText2->text(); }
  std::string said(const Character& c) const { return c.fukidasi->text(); }
  // "#" + number + " " + name, the tail of the prompts about character t.
  std::string tail(int t) const { return std::to_string(t + 1) + " " + player->getName(t); }
  // Tells a routine that was started, even if it has not had a visible effect yet. A routine left
  // running stays true here, hence the stopAll calls at the end of the cases.
  bool runs(std::string_view routine) const {
    for (std::string_view n : player->runningRoutineNames())
      if (n == routine) return true;
    return false;
  }
};

// ---------------------------------------------------------------------------------------------
// The zombie cure and the corpse.

TEST_F(PeopleFixture, TheCureActsOnTurnedCharactersOnlyAndNeverEndsTheFrame) {
  // Types 51, 52 and 53 turn back into 0, 45 and 47. Types 50 and 54 are zombies as well, by the
  // corpse prompts, but the cure does nothing to them.
  struct Case {
    int type;
    bool cured;
    int typeAfter;
  } cases[] = {{51, true, 0}, {52, true, 45}, {53, true, 47}, {50, false, 50}, {54, false, 54}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Half a metre is also within the range of the talk, which the cured character is offered in
    // the same frame.
    standAt(*other, 0.5f);
    other->type = c.type;
    // Frozen beforehand, so the cure has something to undo. A frozen character is offered no talk,
    // so the talk prompt below also depends on the thaw.
    other->freeze = true;
    emptyHand();
    eng::SceneObject* cauldron = hold("Cauldron");
    // A context that does not apply leaves the slot as it is, so the text of the case before has
    // to be cleared.
    player->showActionText1("");
    click(kA);
    const Context answer = nearest();
    EXPECT_EQ(other->type, c.typeAfter);
    EXPECT_EQ(other->freeze, !c.cured);
    EXPECT_EQ(player->holdItem.get() == nullptr, c.cured) << "the cauldron is used up";
    // 11 is the item number of the cauldron while it is still in the hand.
    EXPECT_EQ(player->isItemHave, c.cured ? -1 : 11);
    if (c.cured) {
      // Human again, the same frame goes on to the talk prompt, which takes the slot.
      EXPECT_EQ(answer, Context::EndsFrame);
      EXPECT_TRUE(prompt1().starts_with("(A)話す")) << prompt1();
    } else {
      EXPECT_EQ(answer, Context::NotApply);
      EXPECT_EQ(prompt1(), "");
      world.destroy(cauldron);
    }
  }

  // Not pressed: the prompt shows and the chain goes on.
  standAt(*other, 0.5f);
  other->type = 51;
  emptyHand();
  hold("Cauldron");
  idle();
  // An unpressed cure only shows its prompt and lets the chain continue; contrast the corpse,
  // whose prompt alone ends the frame.
  EXPECT_EQ(nearest(), Context::GoesOn);
  EXPECT_EQ(prompt1(), "(A)ゾンビを人間に戻す");
  EXPECT_EQ(other->type, 51);
}

TEST_F(PeopleFixture, ABodyIsDraggedByTheBoneOfItsTypeGroup) {
  bones(*other);
  other->isDead = true;
  // Without o2 the body leaves no pool, so the repeated takes below do not fill the world with
  // them.
  other->o2 = 0.0f;
  struct Case {
    int type;
    std::set<std::string> bones;
  } cases[] = {
      {0, {"LeftFoot", "RightFoot", "Spine"}},   {1, {"LeftFoot", "RightFoot", "Spine"}},
      {45, {"Root_M", "Knee_L", "Knee_R"}},      {47, {"Root_M", "Knee_L", "Knee_R"}},
      {52, {"Root_M", "Knee_L", "Knee_R"}},      {53, {"Root_M", "Knee_L", "Knee_R"}},
      {54, {"Root_M", "Knee_L", "Knee_R"}},      {50, {"LeftFoot", "RightFoot", "Torso"}},
      {51, {"LeftFoot", "RightFoot", "Spine"}},
  };
  // The joint made in the constructor; it is the same one for every take.
  auto* joint = player->playerRightHand->getComponent<eng::CharacterJoint>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    other->type = c.type;
    std::set<std::string> seen;
    // The bone is drawn at random out of three. If the three are equally likely, the chance that
    // 40 draws miss one of them is about 3 * (2/3)^40, below one in a million.
    for (int draw = 0; draw < 40; ++draw) {
      standAt(*other, 1.5f);
      click(kA);
      ASSERT_EQ(nearest(), Context::EndsFrame);
      ASSERT_EQ(player->isDrag, 1);
      EXPECT_TRUE(player->isCrouch);
      EXPECT_TRUE(player->anim->getBool("Crouch"));
      ASSERT_NE(joint->connectedBody(), nullptr);
      // The name kept in dragPart and the body really joined to the hand must agree, since the
      // release goes by what was taken.
      EXPECT_EQ(joint->connectedBody()->object().name(), player->dragPart);
      seen.insert(player->dragPart);
      // Releases the joint and then clears the fields, because a player who is already dragging is
      // not offered the next body.
      player->dragDisConnect(1);
      player->isDrag = -1;
      player->isCrouch = false;
    }
    EXPECT_EQ(seen, c.bones) << "each of the three, and only those";
  }
}

TEST_F(PeopleFixture, ABleedingBodyLeavesAPoolUnderItsHeadWhenTaken) {
  bones(*other);
  other->isDead = true;
  Main::BloodOk = true;
  // Pools are counted by the start of their name among the objects without a parent.
  const auto pools = [this] {
    std::vector<eng::Vec3> at;
    for (eng::SceneObject* o : world.roots())
      if (o->name().rfind("Blood", 0) == 0) at.push_back(o->position());
    return at;
  };
  // Only o2 differs between the two rows: 100 leaves one pool and 0 leaves none, though the body
  // is dead in both.
  struct Case {
    float o2;
    bool pool;
  } cases[] = {{100.0f, true}, {0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.o2);
    // Removes the pool of the case before, with a frame after it, so the count below sees this
    // case alone.
    for (eng::SceneObject* o : world.roots())
      if (o->name().rfind("Blood", 0) == 0) world.destroy(o);
    frame();
    other->o2 = c.o2;
    standAt(*other, 1.5f);
    // Read before the click, since taking the body may move its head.
    const eng::Vec3 head = other->playerHead->position();
    click(kA);
    nearest();
    ASSERT_EQ(player->isDrag, 1);
    const std::vector<eng::Vec3> found = pools();
    ASSERT_EQ(found.size(), c.pool ? 1u : 0u);
    if (c.pool) {
      EXPECT_NEAR(glm::distance(found[0], head), 0.0f, 1e-4f) << "where the head lay";
    }
    player->dragDisConnect(1);
    player->isDrag = -1;
  }
}

TEST_F(PeopleFixture, TheCorpsePromptByKindAndWhatItTakes) {
  other->isDead = true;
  struct Case {
    const char* what;
    int type;
    bool english;
    const char* before;  // the prompt is before + name + after, or before alone
    const char* after;
  } cases[] = {
      {"a human body", 0, false, "(A)引っ張る ", "(死体)"},
      {"a human body, second variant", 0, true, "(A)拖 ", "(身体)"},
      {"a zombie's body", 50, false, "(A)死んだゾンビを引っ張る", nullptr},
      {"a zombie's body, second variant", 54, true, "(A)拖曳身体", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main::English = c.english;
    other->type = c.type;
    // Close to the limit of the reach: 1.9 m is accepted here and 2 m is refused below.
    standAt(*other, 1.9f);
    idle();
    // Nothing is pressed, yet the frame ends: the offer of the corpse already keeps later contexts
    // from using the slot.
    EXPECT_EQ(nearest(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), c.after ? c.before + player->getName(1) + c.after : std::string(c.before));
    EXPECT_EQ(player->lookTarget, 1);
  }
  Main::English = false;

  // A body without a bone to hold stays where it is: no drag starts.
  other->type = 0;
  // unused
  standAt(*other, 1.5f);
  // This test never calls bones(), so the hand finds no rigid body to join. The click is used up,
  // but the drag and the crouch that would go with it do not start.
  click(kA);
  EXPECT_EQ(nearest(), Context::EndsFrame);
  EXPECT_EQ(player->isDrag, -1);
  EXPECT_FALSE(player->isCrouch);
  EXPECT_EQ(other->object().position(), eng::Vec3(0.0f, 0.0f, 1.5f));

  // Out of reach, or with a cart, or already dragging: not the corpse's prompt.
  struct Blocked {
    const char* what;
    float d;
    bool cart;
    int dragging;
  } blocked[] = {{"2 m away", 2.0f, false, -1}, {"a cart in hand", 1.0f, true, -1}, {"dragging one", 1.0f, false, 0}};
  for (const Blocked& b : blocked) {
    SCOPED_TRACE(b.what);
    standAt(*other, b.d);
    emptyHand();
    if (b.cart) hold("cart");
    // In the last row the player drags character 0, so the body of 1 is refused although it is
    // within reach.
    player->isDrag = b.dragging;
    // Cleared first, because an empty slot is the only sign here that the prompt was not offered.
    player->showActionText1("");
    idle();
    nearest();
    EXPECT_EQ(prompt1(), "");
  }
  player->isDrag = -1;
}

TEST_F(PeopleFixture, AFilledSyringeTurnsTheCorpsePromptIntoTheInjection) {
  other->isDead = true;
  other->type = 0;
  struct Case {
    const char* what;
    bool filled;
    const char* state;
    bool injects;
  } cases[] = {{"filled", true, "idle", true}, {"empty", false, "idle", false}, {"while punching", true, "Punch", false}};
  // Rows two and three each spoil one condition of the first: the syringe is empty, or the player
  // is in the middle of a punch.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyHand();
    eng::SceneObject* s = hold("syringe");
    Syringe& syringe = s->addComponent<Syringe>();
    frame();  // a new syringe starts empty
    syringe.empty = !c.filled;
    syringe.mname = "medicine";
    // The player reads the syringe through its own field, which is set by hand next to the item in
    // the hand.
    player->syr = &syringe;
    standAt(*other, 1.5f);
    // Has to follow standAt, which turns both characters back to +z.
    player->object().setRotation(eng::euler(0.0f, 90.0f, 0.0f));  // facing +x, the right is -z
    pose(*player, c.state);
    click(kX);
    EXPECT_EQ(nearest(), Context::EndsFrame);
    // Compares two truths: the injection prompt shows exactly when it is expected. In the other
    // rows the slot keeps another text, which is not checked.
    EXPECT_EQ(prompt1() == "(X)注入", c.injects) << prompt1();
    EXPECT_EQ(runs("SyringeAttack"), c.injects);
    if (c.injects) {
      // Half a metre back from the body along the player's forward, a fifth left along its right.
      const eng::Vec3 at = player->object().position();
      // With the body at (0, 0, 1.5) and the player facing +x, the player ends at (-0.5, 0, 1.7):
      // the body is then 0.5 along its forward and 0.2 along its right, which is -z.
      const eng::Vec3 body = other->object().position();
      const eng::Vec3 fw = player->object().forward(), right = player->object().right();
      EXPECT_NEAR(glm::dot(body - at, fw), 0.5f, 1e-4f);
      EXPECT_NEAR(glm::dot(body - at, right), 0.2f, 1e-4f);
      EXPECT_TRUE(syringe.empty);
    }
    // Ends the injection routine, or runs() would still find it in the next case.
    player->stopAll();
  }
}

// ---------------------------------------------------------------------------------------------
// The classmate's pistol and the cafe.

TEST_F(PeopleFixture, AClassmatesEmptyPistolIsReloadedOnlyInZombieModeWithASpareMagazine) {
  // Every later row changes one condition of the first, so each refusal has a single cause.
  struct Case {
    const char* what;
    bool zombieMode;
    int reload, magazine;
    bool reloads;
    const char* gunName = "Pistol";
  } cases[] = {{"empty clip, a spare", true, 0, 2, true},
               {"outside zombie mode", false, 0, 2, false},
               {"bullets left", true, 1, 2, false},
               {"no spare magazine", true, 0, 0, false},
               {"a revolver", true, 0, 2, false, "Revolver"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standAt(*other, 0.5f);
    eng::SceneObject& gun = world.createObject(c.gunName);
    weapon& w = gun.addComponent<weapon>();
    w.maxBullets = 12;
    // Empty in all rows, so the row with bullets left is refused because of the character's own
    // reload count and not because of the weapon's.
    w.bullets = 0;
    w.magazine = c.magazine;
    other->itemEquipRightHand(&gun);
    // The character keeps its own copies of the bullets and magazines. They are set after the gun
    // is taken, so that they hold whatever equipping wrote.
    other->reload = c.reload;
    other->magazine = c.magazine;
    main->isZombie = c.zombieMode;
    player->showActionText1("");
    click(kA);
    nearest();
    const std::string prompt = "(A) " + player->getName(1) + "(1) 重新加载";
    EXPECT_EQ(prompt1() == prompt, c.reloads) << prompt1();
    // A reload fills up to maxBullets and takes one magazine: 0 bullets and 2 magazines become 12
    // and 1, in the weapon and in the character alike.
    EXPECT_EQ(other->reload, c.reloads ? 12 : c.reload);
    EXPECT_EQ(w.bullets, c.reloads ? 12 : 0);
    EXPECT_EQ(other->magazine, c.reloads ? c.magazine - 1 : c.magazine);
    EXPECT_EQ(w.magazine, other->magazine);
    // Let go before the gun is destroyed, so the hand is free for the gun of the next row.
    other->ItemDrop();
    world.destroy(&gun);
  }
  main->isZombie = false;
}

TEST_F(PeopleFixture, TheOrderedDishPaysAndStartsTheHeartAnythingElseStaysWithTheCustomer) {
  // These three fields make character 1 a customer waiting for a dish; the order is matched by the
  // name of the object handed over.
  other->state = 34;
  other->cafeOrder = "Cake";
  other->cafeState = 3;
  // The wrong dish changes hands as well. It only brings no money and no heart: 1000 stays 1000,
  // where the cake makes it 1150.
  struct Case {
    const char* dish;
    int pay;
    bool heart;
  } cases[] = {{"Cake", 150, true}, {"Cola", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dish);
    standAt(*other, 0.5f);
    // The customer already holds something: it goes down before the dish goes into the hand.
    eng::SceneObject& before = world.createObject("Milk");
    other->itemEquipRightHand(&before);
    emptyHand();
    eng::SceneObject* dish = hold(c.dish);
    player->money = 1000;
    idle();
    // A first run without a button shows the prompt; the second, after the click, hands the dish
    // over.
    EXPECT_EQ(nearest(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), "(A)渡す (B)注文を確認\n#" + tail(1));
    click(kA);
    EXPECT_EQ(nearest(), Context::EndsFrame);
    EXPECT_EQ(player->money, 1000 + c.pay);
    EXPECT_EQ(runs("stateHeartAttack"), c.heart);
    EXPECT_EQ(player->holdItem.get(), nullptr);
    EXPECT_EQ(player->isItemHave, -1);
    EXPECT_EQ(other->holdItem.get(), dish);
    // The number follows from the object's name, so the item fields of the customer agree with
    // what it holds.
    EXPECT_EQ(other->isItemHave, Character::itemNumber(c.dish));
    EXPECT_EQ(dish->parent(), other->playerRightHand.get()) << "in the customer's hand";
    EXPECT_EQ(before.parent(), nullptr) << "the customer's old object was dropped";
    // The heart routine and the freeze are cleared, so that the second dish is offered to a
    // customer in the same condition as the first.
    player->stopAll();
    other->freeze = false;
    other->ItemDrop();
  }
}

// With nothing to hand over, the prompt has only its B half, and the customer repeats the order
// aloud.
TEST_F(PeopleFixture, WithAnEmptyHandTheCustomerSaysItsOrder) {
  other->state = 34;
  other->cafeOrder = "Cake";
  standAt(*other, 0.5f);
  struct Case {
    bool english;
    const char* prompt;
    const char* said;
  } cases[] = {{false, "(B)注文を確認\n#", "Cakeだよ"}, {true, "(B)重新检查订单\n#", "Cake,\n~~~"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    Main::English = c.english;
    // Cleared so that the words found afterwards come from this click and not from the row before.
    other->showTalkText("");
    click(kB);
    EXPECT_EQ(nearest(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), c.prompt + tail(1));
    EXPECT_EQ(said(*other), c.said);
  }
}

// ---------------------------------------------------------------------------------------------
// A sleeper, straddling and the talk prompt.

TEST_F(PeopleFixture, ASleeperIsCarriedByTheRightFootPoliceAndMaidsByTheRoot) {
  bones(*other);
  // A living sleeper goes through isDrag2, the hand that leads, and not through isDrag as a corpse
  // does.
  other->sleep = true;
  struct Case {
    // The bone is fixed by type here, while a corpse is taken by one of three at random.
    int type;
    const char* bone;
  } cases[] = {{0, "RightFoot"}, {45, "Root_M"}, {47, "Root_M"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    other->type = c.type;
    standAt(*other, 0.5f);
    click(kR);
    EXPECT_EQ(nearest(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), "(R)引っ張る (L)情報\n#" + tail(1));
    EXPECT_EQ(player->isDrag2, 1);
    EXPECT_EQ(player->dragPart, c.bone);
    player->dragDisConnect(1);
    // Cleared by hand after the release, because a hand that still leads someone takes nobody
    // else, as the end of the test shows.
    player->isDrag2 = -1;
  }
  // Already leading someone: R takes nobody else.
  player->isDrag2 = 0;
  standAt(*other, 0.5f);
  // Emptied first, so that any attempt to take the second body would show in it.
  player->dragPart.clear();
  click(kR);
  nearest();
  EXPECT_EQ(player->isDrag2, 0);
  EXPECT_EQ(player->dragPart, "");
  player->isDrag2 = -1;
}

TEST_F(PeopleFixture, LTogglesThePanelOnTheCharacter) {
  standAt(*other, 0.5f);
  // A sleeper and a waking character are offered different prompts, so L is checked in both.
  for (const bool asleep : {true, false}) {
    SCOPED_TRACE(asleep ? "a sleeper" : "awake");
    other->sleep = asleep;
    // Some text to lose: closing the panel has to empty it, not merely hide it.
    player->Text->setText("about 1");
    click(kL);
    nearest();
    EXPECT_TRUE(player->informationWindow);
    EXPECT_EQ(player->informationNo, 1);
    // The same button on the same character closes the panel and sets the number back to -1.
    click(kL);
    nearest();
    EXPECT_FALSE(player->informationWindow);
    EXPECT_EQ(player->informationNo, -1);
    EXPECT_EQ(player->Text->text(), "");
  }
}

TEST_F(PeopleFixture, ACrouchingCharacterWhoDoesNotDislikeThePlayerIsStraddled) {
  struct Case {
    const char* what;
    float opinion;
    int model;
    bool english;
    bool accepted;
    // Where the other character sits in the space of the player's hips; it depends on the player's
    // model.
    eng::Vec3 seat;
  } cases[] = {
      {"opinion 0, standard rig", 0.0f, 0, false, true, {0.0f, -0.72f, 0.11f}},
      {"opinion 0, second rig", 0.0f, 2, false, true, {0.577f, 0.409f, -0.01f}},
      {"opinion -1", -1.0f, 0, false, false, {}},
      {"opinion -1, second variant", -1.0f, 0, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main::English = c.english;
    standAt(*other, 0.5f);
    // Crouching is what brings up this prompt instead of the talk.
    pose(*other, "CrouchIdle");
    // The index is the player's number, so this is what character 1 thinks of the player. The
    // limit is zero: 0 accepts and -1 refuses.
    other->reputation[2] = c.opinion;
    other->showTalkText("");
    player->model = c.model;
    click(kA);
    EXPECT_EQ(nearest(), Context::EndsFrame);
    // The prompt is the same for both outcomes; the refusal only comes after the click.
    EXPECT_EQ(prompt1(), (c.english ? "(A)跨坐\n#" : "(A)馬乗り\n#") + tail(1));
    EXPECT_EQ(player->isStraddle, c.accepted ? 1 : -1);
    EXPECT_EQ(other->wait, c.accepted);
    EXPECT_EQ(player->anim->getBool("SitDown"), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(said(*other), c.english ? "No!" : "嫌です");
      // After a refusal nobody is astride, so there is nothing to get off from.
      continue;
    }
    // The other character becomes a child of the player's hips and follows them from here on, with
    // wait set to hold it.
    EXPECT_EQ(other->object().parent(), player->playerHipmaster.get());
    EXPECT_NEAR(glm::distance(other->object().localPosition(), c.seat), 0.0f, 1e-4f);

    // Astride, the whole of context 28 is getting off.
    click(kB);
    EXPECT_EQ(player->contextOneselfAndHome(), Context::EndsFrame);
    EXPECT_EQ(prompt2(), c.english ? "(A)下车" : "(A)降りる");
    EXPECT_EQ(player->sitType, 0) << "B does not change the posture while astride";
    click(kA);
    EXPECT_EQ(player->contextOneselfAndHome(), Context::EndsFrame);
    // Getting off undoes each part of the straddle: the number, the parent, the wait and the
    // player's seated pose.
    EXPECT_EQ(player->isStraddle, -1);
    EXPECT_EQ(other->object().parent(), nullptr);
    EXPECT_FALSE(other->wait);
    EXPECT_FALSE(player->anim->getBool("SitDown"));
  }
}

// Spanish wins over English: with both set the text is that of the Spanish row, and the English
// text needs English alone.
TEST_F(PeopleFixture, TheTalkPromptByVariantWithTheConfessionNote) {
  standAt(*other, 0.5f);
  struct Case {
    bool english, spanish;
    const char* head;
  } cases[] = {{false, false, "(A)話す (B)ついてきて\n(R)引っ張る (L)情報\n#"},
               {true, false, "(A)Talk (B)Follow me\n(R)Drag (L)Info.\n#"},
               {true, true, "(A)交流 (B)跟我来\n(R)拖曳 (L)信息.\n#"},
               {false, true, "(A)交流 (B)跟我来\n(R)拖曳 (L)信息.\n#"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    Main::English = c.english;
    Main::Spanish = c.spanish;
    idle();
    EXPECT_EQ(nearest(), Context::EndsFrame);
    // The note about the confession comes last and is taken from the same function the prompt
    // uses, so it holds for whatever that returns.
    EXPECT_EQ(prompt1(), c.head + tail(1) + player->KissAskOutInterval(1));
  }
  Main::Spanish = false;
  Main::English = false;

  // Near means between 0.1 m and 1 m; frozen, dead or a zombie: no talk.
  struct Off {
    const char* what;
    float d;
    bool freeze;
    // Both ends of the range are excluded, so exactly 1 m and exactly 0.1 m are already too far
    // and too near.
    int type;
  } off[] = {{"1 m away", 1.0f, false, 0}, {"0.1 m away", 0.1f, false, 0}, {"frozen", 0.5f, true, 0},
             {"a zombie", 0.5f, false, 50}};
  for (const Off& o : off) {
    SCOPED_TRACE(o.what);
    standAt(*other, o.d);
    other->freeze = o.freeze;
    other->type = o.type;
    player->showActionText1("");
    // NotApply leaves the slot untouched, so it was emptied above to make a wrongly shown prompt
    // visible.
    EXPECT_EQ(nearest(), Context::NotApply);
    EXPECT_EQ(prompt1(), "");
  }
  other->freeze = false;
  other->type = 0;
  // Astride someone, nobody else is offered a talk.
  standAt(*other, 0.5f);
  // Character 0 stands for the one being straddled; the target is 1 and in good range, so this
  // alone blocks the talk.
  player->isStraddle = 0;
  EXPECT_EQ(nearest(), Context::NotApply);
  player->isStraddle = -1;
}

// An opinion of 0 is enough to follow. The player speaks only when followed; on a refusal the
// player's bubble stays empty and the other one answers.
TEST_F(PeopleFixture, FollowMeIsRefusedBelowZeroAndSendsTheCharacterAfterThePlayerOtherwise) {
  struct Case {
    float opinion;
    bool english;
    const char* playerSays;
    const char* otherSays;
    bool follows;
  } cases[] = {{0.0f, false, "ついてきて", nullptr, true},
               {0.0f, true, "Follow me", nullptr, true},
               {-1.0f, false, "", "嫌です", false},
               {-1.0f, true, "", "不!", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opinion);
    Main::English = c.english;
    standAt(*other, 0.5f);
    other->reputation[2] = c.opinion;
    // State and goal are reset for each row, so the new goal found below was set by this click.
    other->state = 0;
    other->goalNo = -1;
    player->showTalkText("");
    other->showTalkText("");
    // The call log keeps growing over the rows, so the difference is checked and not the total.
    const int before = calls.count(Call::newGoal, 1);
    click(kB);
    EXPECT_EQ(nearest(), Context::EndsFrame);
    EXPECT_EQ(said(*player), c.playerSays);
    // A follower answers from its own routine; a refusal is said here.
    if (!c.follows) {
      EXPECT_EQ(said(*other), c.otherSays);
    }
    EXPECT_EQ(calls.count(Call::newGoal, 1) - before, c.follows ? 1 : 0);
    if (c.follows) {
      EXPECT_EQ(calls.last(Call::newGoal, 1).a, 20);
      // The goal is the player's own number.
      EXPECT_EQ(other->goalNo, 2);
    }
    // Ends the routine of the follower, which would otherwise go on into the next row and speak
    // there.
    other->stopAll();
  }
}

TEST_F(PeopleFixture, ATalkBringsAnUnseatedPartnerToSevenTenthsOfAMetreBeforeThePlayer) {
  struct Case {
    const char* what;
    const char* state;
    bool moved;
  } cases[] = {{"standing", "idle", true}, {"seated", "SitDown", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standAt(*other, 0.9f);
    // The player is turned by 30 degrees and the partner put on that line, so the 0.7 m must be
    // measured along the player's forward and not along z.
    player->object().setRotation(eng::euler(0.0f, 30.0f, 0.0f));
    other->object().setPosition(player->object().forward() * 0.9f);
    pose(*other, c.state);
    // Both flags are set beforehand, so the talk is seen to bring the player to its feet.
    player->anim->setBool("SitDown", true);
    player->anim->setBool("Sleep", true);
    click(kA);
    EXPECT_EQ(nearest(), Context::EndsFrame);
    EXPECT_TRUE(player->isCommunicate);
    EXPECT_TRUE(other->isCommunicate);
    EXPECT_EQ(player->talkingNo, 1);
    EXPECT_EQ(other->talkingNo, 2);
    EXPECT_FALSE(player->anim->getBool("SitDown"));
    EXPECT_FALSE(player->anim->getBool("Sleep"));
    // A standing partner is drawn in from 0.9 m to 0.7 m; a seated one keeps its place at 0.9 m.
    const float d = glm::distance(other->object().position(), player->object().position());
    EXPECT_NEAR(d, c.moved ? 0.7f : 0.9f, 1e-3f);
    player->stopTaklingEachOther();
    // The marks a finished talk leaves on both are cleared, so the second row starts like the
    // first.
    other->timer2 = player->timer2 = -1.0f;
    other->lastCommunicateNo = player->lastCommunicateNo = -1;
  }
}

TEST_F(PeopleFixture, TakenByTheHandTheCharacterGoesLimpAndComplains) {
  bones(*other);
  // An open umbrella to lose: being taken has to clear the binding.
  eng::SceneObject& umbrella = world.createObject("kasa", &other->object());
  other->kasa = &umbrella;
  standAt(*other, 0.5f);
  click(kR);
  EXPECT_EQ(nearest(), Context::EndsFrame);
  EXPECT_EQ(player->isDrag2, 1);
  EXPECT_EQ(player->dragPart, "RightFoot");
  EXPECT_TRUE(other->freeze);
  EXPECT_EQ(said(*other), "放せー");
  EXPECT_EQ(other->kasa.get(), nullptr);
  EXPECT_FALSE(other->anim->enabled()) << "limp";

  // Led by the hand, context 28 offers to let go; the release height is noted for that body.
  other->object().setPosition(eng::Vec3(0.0f, 1.25f, 0.5f));
  click(kA);
  EXPECT_EQ(player->contextOneselfAndHome(), Context::EndsFrame);
  EXPECT_EQ(prompt2(), "(A)離す");
  EXPECT_EQ(player->isDrag2, -1);
  // The height and the number of the body are kept as a pair, so the later landing can be matched
  // to the one let go.
  EXPECT_FLOAT_EQ(player->dropPositionY, 1.25f);
  EXPECT_EQ(player->dropPositionOwner, 1);
  EXPECT_EQ(player->playerRightHand->getComponent<eng::CharacterJoint>()->connectedBody(), nullptr);
}

// No bones here, so there is nothing the hand could join. Everything the attempt began is taken
// back: no freeze, no complaint, and the animator runs again.
TEST_F(PeopleFixture, ACharacterWithNothingToHoldIsNotTakenByTheHand) {
  standAt(*other, 0.5f);
  click(kR);
  EXPECT_EQ(nearest(), Context::EndsFrame);
  EXPECT_EQ(player->isDrag2, -1);
  EXPECT_FALSE(other->freeze);
  EXPECT_EQ(said(*other), "");
  EXPECT_TRUE(other->anim->enabled()) << "up again";
}

// ---------------------------------------------------------------------------------------------
// The posture and the body in hand.

TEST_F(PeopleFixture, BCyclesThePostureAndSizesTheController) {
  // What the player looks like after one more click of B, starting from sitType 0.
  struct Step {
    int sitType;
    bool crouch, bath;
    const char* state;  // the state the cross-fade went to
  };
  struct Case {
    const char* what;
    bool iOS;
    std::vector<Step> steps;
  } cases[] = {
      {"four postures",
       false,
       {{1, true, false, "idle"}, {2, false, true, "idle"}, {3, false, false, "Seiza"}, {0, false, false, "idle"}}},
      {"iOS kneels third", true, {{1, true, false, "idle"}, {2, false, false, "Seiza"}, {0, false, false, "idle"}}},
  };
  eng::CharacterController& cc = *player->object().getComponent<eng::CharacterController>();
  // The fixture does not bind the controller, and the sizes are read from it below.
  player->cc = &cc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Main::iOS = c.iOS;
    player->sitType = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.sitType);
      click(kB);
      EXPECT_EQ(player->contextOneselfAndHome(), Context::EndsFrame);
      EXPECT_EQ(player->sitType, s.sitType);
      EXPECT_EQ(player->isCrouch, s.crouch);
      EXPECT_EQ(player->anim->getBool("Crouch"), s.crouch);
      EXPECT_EQ(player->anim->getBool("Bath"), s.bath);
      EXPECT_EQ(player->anim->currentState().name, s.state);
      EXPECT_FLOAT_EQ(cc.height(), s.crouch ? 0.15f : 1.2f);
      // Standing, the centre of 0.6 is half the height of 1.2, so the controller begins at the
      // object's own origin. Only the crouch shrinks it; bath and kneeling keep the standing size.
      EXPECT_EQ(cc.center(), eng::Vec3(0.0f, s.crouch ? 0.2f : 0.6f, 0.0f));
    }
  }
}

TEST_F(PeopleFixture, TheShieldIsRePosedByThePosture) {
  eng::SceneObject* shield = hold("shield");
  // Two clicks in a row: the first crouches, and the second goes on to sitType 2, which is no
  // crouch and so takes the standing place of the shield.
  for (const bool crouching : {true, false}) {
    SCOPED_TRACE(crouching ? "crouching" : "standing");
    click(kB);
    player->contextOneselfAndHome();
    ASSERT_EQ(player->isCrouch, crouching);
    const eng::Vec3 at = crouching ? eng::Vec3(-0.143f, 0.589f, 0.106f) : eng::Vec3(-0.216f, 0.065f, 0.2f);
    EXPECT_NEAR(glm::distance(shield->localPosition(), at), 0.0f, 1e-4f);
    const eng::Quat turned = crouching ? eng::euler(-52.0f, -19.4f, 5.97f) : eng::euler(0.0f, -39.5f, 0.0f);
    // Taken absolute, because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(shield->localRotation(), turned)), 1.0f, 1e-4f);
  }
}

TEST_F(PeopleFixture, TheCorpseMenuDropsOrThrowsAndTheThrowKeepsTheBodyUntilItFlies) {
  bones(*other);
  other->isDead = true;
  struct Case {
    const char* what;
    bool led;  // the dead body held by the hand, not dragged
  } cases[] = {{"dragged", false}, {"led by the hand", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A reference to the field in question, so both rows run the same steps: a corpse is released
    // through isDrag2 just as through isDrag.
    int& held = c.led ? player->isDrag2 : player->isDrag;
    standAt(*other, 0.5f);
    // Joined directly and not through a click, which picks the bone by itself. The number and the
    // crouch are then set as a take would leave them.
    ASSERT_TRUE(player->dragConnect(1, "Spine"));
    held = 1;
    player->isCrouch = true;

    idle();
    EXPECT_EQ(player->contextOneselfAndHome(), Context::EndsFrame);
    EXPECT_EQ(prompt2(), "死体 (A)離す (L)投げる");

    // During the throw's swing A lets nothing go; L still throws.
    pose(*player, "Swing3");
    click(kA);
    player->contextOneselfAndHome();
    EXPECT_EQ(held, 1);
    click(kL);
    player->contextOneselfAndHome();
    EXPECT_TRUE(runs("BodyThrow"));
    // Bounded to 40 frames, so a throw that does not end fails the next check instead of hanging
    // the test.
    for (int i = 0; i < 40 && runs("BodyThrow"); ++i) frame();
    // The field is cleared by the routine during the throw, not by the click that started it, so
    // it is read once the routine is over.
    EXPECT_EQ(held, -1) << "thrown";
    EXPECT_EQ(player->playerRightHand->getComponent<eng::CharacterJoint>()->connectedBody(), nullptr);

    // A drops it, once the throw's swing is over.
    standAt(*other, 0.5f);
    ASSERT_TRUE(player->dragConnect(1, "Spine"));
    held = 1;
    player->isCrouch = true;
    pose(*player, "idle");
    // The swing sits on a layer of its own and is not ended by the idle state, so it is emptied
    // separately. Otherwise A would again let nothing go.
    player->anim->play("Empty", kSwingLayer, 0.0f);
    click(kA);
    EXPECT_EQ(player->contextOneselfAndHome(), Context::EndsFrame);
    EXPECT_EQ(held, -1);
    EXPECT_FALSE(player->isCrouch);
    EXPECT_FALSE(player->anim->getBool("Crouch"));
  }
}

// ---------------------------------------------------------------------------------------------
// The real school.

struct PlayerAtHome : LoadedSchoolWithMesh {
  Character* player = nullptr;
  PadSource* pad = nullptr;

  void SetUp() override {
    LoadedSchoolWithMesh::SetUp();
    // The player is looked up only after this click and the two frames that follow.
    game.main->onButtonClick(1, 1);
    game.frames(2);
    player = Main::character(Main::playerNo);
    // Asserted here, so a failed start stops the test before it uses the pointer.
    ASSERT_NE(player, nullptr);
    auto source = std::make_unique<PadSource>();
    pad = source.get();
    // Replaced last, so the frames of the start-up do not depend on the test's pad.
    game.world->service<eng::Input>().setSource(std::move(source));
  }
  void click(const char* button) {
    pad->buttons = {button};
    game.frames(1);
    pad->buttons.clear();
    // In the real game the characters' own frames run the chain. The first frame brings the
    // release, and the second gives what follows from it time to show.
    game.frames(2);
  }
};

TEST_F(PlayerAtHome, BCyclesThePostureWithNobodyNear) {
  // The binding comes from the game's own set-up here, unlike in the hand-built test of the same
  // cycle.
  const eng::CharacterController* cc = player->cc.get();
  ASSERT_NE(cc, nullptr);
  click(kB);
  EXPECT_EQ(player->sitType, 1);
  EXPECT_TRUE(player->isCrouch);
  EXPECT_FLOAT_EQ(cc->height(), 0.15f);
  const eng::Text* help = player->ActionStatic.get();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->text().starts_with("(B)站起来\n")) << help->text();
  // The first click led to 1; three more close the cycle of four postures.
  for (int expected : {2, 3, 0}) {
    click(kB);
    EXPECT_EQ(player->sitType, expected);
  }
  EXPECT_FALSE(player->isCrouch);
  EXPECT_FLOAT_EQ(cc->height(), 1.2f);
}

TEST_F(PlayerAtHome, AClassmateInFrontIsOfferedTheTalkThroughTheWholeChain) {
  Character& mate = *Main::character(5);
  // The classmate must stay where it is put: its frames, its running routines and its navigation
  // agent would each move it away during the 40 frames.
  mate.setEnabled(false);
  mate.stopAll();
  if (eng::NavMeshAgent* a = mate.agent.get()) a->setEnabled(false);
  eng::SceneObject& self = player->object();
  // 0.6 m is inside the range of the talk, which lies between 0.1 m and 1 m.
  mate.object().setPosition(self.position() + self.forward() * 0.6f);
  game.frames(40);  // the player's look-out tick finds the classmate
  const eng::Text* slot = game.at("/Canvas/Game/ActionText (1)")->getComponent<eng::Text>();
  const std::string expected =
      "(A)交流 (B)跟我来\n(R)拖曳 (L)信息.\n#" + std::to_string(6) + " " + player->getName(5);
  // Only the start is compared, since the note about the confession follows the name. The 6 is the
  // number of character 5 as shown, counted from 1.
  EXPECT_TRUE(slot->text().starts_with(expected)) << slot->text();
  // L is pressed before R, while the classmate is still awake and near enough for its panel.
  click(kL);
  EXPECT_TRUE(player->informationWindow);
  EXPECT_EQ(player->informationNo, 5);

  // Taken by the hand: the real model goes limp and its foot is joined to the player's hand.
  click(kR);
  EXPECT_EQ(player->isDrag2, 5);
  EXPECT_EQ(player->dragPart, "RightFoot");
  EXPECT_TRUE(mate.freeze);
  // The joint is fetched once and read again after the release, to see its body go from set to
  // null.
  const auto* joint = player->playerRightHand->getComponent<eng::CharacterJoint>();
  ASSERT_NE(joint, nullptr);
  EXPECT_NE(joint->connectedBody(), nullptr);
  // With someone in hand, A lets go instead of starting the talk it would offer otherwise.
  click(kA);
  EXPECT_EQ(player->isDrag2, -1);
  EXPECT_EQ(joint->connectedBody(), nullptr);
}

}  // namespace
}  // namespace game::testing
