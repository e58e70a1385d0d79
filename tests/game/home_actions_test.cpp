// The player's own context once no character is near: the vending machines, the shop and canteen
// counters, getting off the bus, letting go of a hand, the panel on oneself, the home and school
// doors, the furniture points, the second toilet, the free seats, the own locker and the hand and
// torso items. A hand-built world holds the places (far apart, so each test brings the player to
// the one it needs) and a cast up to the canteen's cook; the characters' own frames are off, and
// each test runs the context after the button it presses.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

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
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/world/point.h"
#include "game_fixture.h"
#include "live_world_fixture.h"
#include "pad_buttons.h"

namespace game::testing {
namespace {

using Context = Character::Context;
using eng::Vec3;

// The highest number the tests need. The fixture's loops run from 0 up to and including it, which
// makes 59 characters.
constexpr int kCook = 58;
constexpr int kClerk = 54;
// Plays the lover, the hand-holding partner and the seat holder in turn. The fixture leaves
// player->lover at -1, so a test that needs a lover sets it.
constexpr int kLover = 1;

// Tests bring the player to a place, run the context through act() and then read the prompts, the
// floating texts and the characters' fields. The characters are disabled after setup, so what
// changes between two checks comes from the context or from what it started.
struct HomeFixture : LiveWorldFixture {
  PadSource* pad = nullptr;
  Character* player = nullptr;
  eng::Image* panel = nullptr;
  eng::SceneObject* shop = nullptr;
  eng::SceneObject* bus = nullptr;
  eng::SceneObject* girlDoor = nullptr;
  std::vector<eng::SceneObject*> points;
  std::vector<eng::SceneObject*> seats;

  HomeFixture() : LiveWorldFixture(5) {
    auto source = std::make_unique<PadSource>();
    pad = source.get();
    world.service<eng::Input>().setSource(std::move(source));
    for (int i = 0; i <= kCook; ++i) person(i);
    // This frame runs with the characters still enabled. The fields are filled in after it, so the
    // values below overrule whatever that frame left in them.
    frame();
    player = Main::character(Main::playerNo);
    for (int i = 0; i <= kCook; ++i) {
      Character& c = *Main::character(i);
      c.setEnabled(false);
      eng::SceneObject& o = c.object();
      c.anim = o.getComponent<eng::Animator>();
      c.playerHead = o.find("Head");
      c.playerTorso = o.find("Torso");
      c.playerRightHand = o.find("RightHand");
      // -1 is the empty value of these number fields. Starting from it keeps hand-holding, an open
      // panel or a carried item from adding prompts that a test did not ask for.
      c.lover = c.LoveMaxNo = c.isDrag = c.isDrag2 = c.isStraddle = c.HandShakeNo = -1;
      c.informationNo = -1;
      c.isItemHave = c.isItemHave2 = -1;
      c.holdItem.reset();
      c.holdItem2.reset();
      c.distCamera = 1.0f;
      c.type = 0;
      // Gives speech a text to land in; said() reads it back.
      c.fukidasi = &world.createObject("balloon", &o).addComponent<eng::TextMesh>();
    }
    player->object().setPosition(Vec3(0.0f));
    player->sex = 0;
    // Makes the clerk the one whose presence the shop checks and who receives its money.
    Main::shopperNo = kClerk;
    // Both helpers write into the player's fields, so they have to follow the lookup of the player
    // above.
    places();
    hud();
  }
  // Main::English is static and would carry over into the next test. Resetting it here also covers
  // a test that stops early at a failed ASSERT.
  ~HomeFixture() override { Main::English = false; }

  void person(int i) {
    eng::SceneObject& o = world.createObject("ch" + std::to_string(i));
    // The row stands at z 500, 3 m apart, hundreds of metres from the places, so nobody counts as
    // near until a test moves them.
    o.setPosition(Vec3(static_cast<float>(i) * 3.0f, 0.0f, 500.0f));
    if (i == Main::playerNo) o.addComponent<eng::CharacterController>();
    auto& a = o.addComponent<eng::Animator>();
    a.setController(world.service<eng::Animation>().controller("character"));
    auto& c = o.addComponent<Character>();
    // The child names must match those the constructor looks up with find() when it fills
    // playerHead, playerTorso and playerRightHand.
    world.createObject("Head", &o).setLocalPosition(Vec3(0.0f, 1.5f, 0.0f));
    world.createObject("Torso", &o).setLocalPosition(Vec3(0.0f, 1.1f, 0.0f));
    world.createObject("RightHand", &o).setLocalPosition(Vec3(0.3f, 1.0f, 0.3f));
    c.main = main;
    Main::appendCharacter(&o, &c);
    c.setUpdateOrder(c.no);
    main->chIndex = Main::castSize();
  }

  // Puts the object at a path into position in world space, creating it if needed. A parent has to
  // be placed before its child, because moving the parent afterwards would carry the child along.
  eng::SceneObject& place(const std::string& path, Vec3 at, float yaw = 0.0f) {
    eng::SceneObject& o = objectAtPath(world, path);
    o.setPosition(at);
    o.setEulerAngles(Vec3(0.0f, yaw, 0.0f));
    return o;
  }

  // Every place far from the others and from the player at the origin.
  void places() {
    Character& p = *player;
    shop = &place("/School/shop2", Vec3(20.0f, 0.0f, 0.0f));
    p.shop = shop;
    p.drink = &place("/SCHOOL_ALL/RESTAURANT/cold", Vec3(40.0f, 0.0f, 0.0f));
    p.drink2 = &place("/SCHOOL_ALL/RESTAURANT/cold2", Vec3(44.0f, 0.0f, 0.0f));
    p.drink3 = &place("/SCHOOL_ALL/RESTAURANT/cold3", Vec3(48.0f, 0.0f, 0.0f));
    p.home = &place("/WayPoint/home", Vec3(60.0f, 0.0f, 0.0f), 100.0f);
    p.spawnp = &place("/WayPoint/SpawnP", Vec3(60.0f, 0.0f, 40.0f), 180.0f);
    // The bus comes before its seat for that reason: the seat then stays at y 1 above the bus.
    bus = &place("/bus", Vec3(80.0f, 0.0f, 0.0f), -90.0f);
    place("/bus/seat", Vec3(80.0f, 1.0f, 0.0f));
    // Ten metres apart along x, from 100 for point 0 to 330 for point 23, each with its own yaw.
    // What a point offers depends on its index: the tests use 1 as the canteen counter, 3 and 18
    // as beds, 4 as a chair, 5 as a bath and 19 as a toilet.
    for (int k = 0; k < 24; ++k) {
      points.push_back(&place("/Points/p" + std::to_string(k), Vec3(100.0f + 10.0f * static_cast<float>(k), 0.0f, 50.0f),
                              static_cast<float>(k) * 10.0f));
      main->points.emplace_back(points.back());
    }
    Main::Toilet02Pos = &place("/School/Toilet/Toilet02", Vec3(0.0f, 0.0f, -40.0f), 180.0f);
    // -1 marks the second toilet as free; another number is the character holding it.
    Main::Toilet02 = -1;
    // The list is static, so it is emptied before being filled. After the loop seats[k] and
    // Main::freeSeat[k] are the same object, which lets a test use one index for both and for the
    // holder arrays.
    Main::freeSeat.clear();
    for (int k = 0; k < Main::freeSeatCount; ++k) {
      seats.push_back(&place("/School/FreeSeat/Chair (" + std::to_string(k) + ")",
                             Vec3(-100.0f - 3.0f * static_cast<float>(k), 0.0f, 0.0f), 180.0f));
      Main::freeSeat.emplace_back(seats.back());
    }
    // -1 in these arrays means that nobody holds the seat with that index.
    Main::FreeSeats.fill(-1);
    Main::sittingSeat.fill(-1);
    p.myLocker = &place("/SCHOOL_ALL/lockers/locker3", Vec3(0.0f, 0.0f, -60.0f));
    // The door starts at the locker's own position, so its local position is zero until the locker
    // is opened.
    girlDoor = &place("/SCHOOL_ALL/lockers/locker3/door", Vec3(0.0f, 0.0f, -60.0f));
  }

  void hud() {
    Character& p = *player;
    p.ActionText = &world.createObject("ActionText").addComponent<eng::Text>();
    p.ActionText1 = &world.createObject("ActionText (1)").addComponent<eng::Text>();
    p.ActionText2 = &world.createObject("ActionText (2)").addComponent<eng::Text>();
    p.ActionStatic = &world.createObject("ActionStatic").addComponent<eng::Text>();
    p.Text = &world.createObject("Text").addComponent<eng::Text>();
    panel = &world.createObject("Panel").addComponent<eng::Image>();
    // The panel starts hidden, so a test that finds it enabled knows that the context opened it.
    panel->setEnabled(false);
    p.PanelImage = panel;
    p.audioSource = &p.object().addComponent<eng::AudioSource>();
    p.cc = p.object().getComponent<eng::CharacterController>();
    eng::Audio& audio = world.service<eng::Audio>();
    main->se11 = audio.clip("se11");
    main->se22 = audio.clip("se22");
  }

  void frame() {
    world.setNextFrameTime(1.0 / 60.0);
    world.step();
  }
  // Runs the context with `button` clicked in this frame (none: no click), the prompts emptied
  // first as the player's step does.
  Context act(const char* button = nullptr) {
    // A click takes two frames, one with the button down and one with it released, and the context
    // then runs in the released state. Without a button a single frame passes. No frame follows
    // the context, so checks see its direct effects before physics or routines move anything on.
    if (button) {
      pad->buttons = {button};
      frame();
    }
    pad->buttons.clear();
    frame();
    // Old prompts would otherwise stay in the texts, and a check could pass on what an earlier run
    // wrote.
    for (auto show : {&Character::showActionText, &Character::showActionText1, &Character::showActionText2,
                       &Character::showActionStatic})
      (player->*show)("");
    return player->contextHomeAndFurniture();
  }
  void moveTo(Character& c, Vec3 at) { c.object().setPosition(at); }
  void moveTo(Vec3 at) { moveTo(*player, at); }
  Vec3 at(const eng::SceneObject* o) const { return o->position(); }
  std::string prompt1() const { return player->ActionText1->text(); }
  std::string prompt2() const { return player->ActionText2->text(); }
  static std::string said(const Character& c) { return c.fukidasi->text(); }
  // The floating texts made since the last call, with their colours; each character may float
  // its next one at once.
  std::vector<std::pair<std::string, eng::Color>> floated() {
    // Returns texts not reported before, so calling it and dropping the result sets a starting
    // point: the next call then holds just what the step in between produced.
    std::vector<std::pair<std::string, eng::Color>> out;
    world.forEachObject([&](eng::SceneObject& o) {
      point* p = o.getComponent<point>();
      // Objects about to be destroyed are skipped as well, since they no longer count as shown.
      if (!p || o.destroyPending() || seenPoints.count(&o)) return;
      seenPoints.insert(&o);
      out.emplace_back(p->text, p->col);
    });
    for (int i = 0; i <= kCook; ++i) Main::character(i)->pointTimer = 0.0f;
    return out;
  }
  // Holds addresses for comparison and is not used to reach the objects, so an entry may outlive
  // its object.
  std::set<const eng::SceneObject*> seenPoints;
  bool flag(const Character& c, const char* name) const { return c.anim->getBool(name); }
  bool runs(std::string_view routine) const {
    for (std::string_view n : player->runningRoutineNames())
      if (n == routine) return true;
    return false;
  }
  // A loose item as the scene has them, taken into the hand (or, with `torso`, the torso slot).
  eng::SceneObject* item(const char* name, bool torso = false) {
    eng::SceneObject& o = world.createObject(name);
    o.setPosition(Vec3(0.0f, 1.0f, 1.0f));
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.isTrigger = true});
    o.addComponent<eng::Rigidbody>();
    // The torso branch fills in the held object and its number itself after the equip call, while
    // the hand branch leaves both to itemEquipRightHand.
    if (torso) {
      player->itemEquipTorso(&o);
      player->holdItem2 = &o;
      player->isItemHave2 = Character::itemNumber(name);
    } else {
      player->itemEquipRightHand(&o);
    }
    return &o;
  }
  // Counts live objects by name, leaving out those waiting to be destroyed.
  int objectsNamed(std::string_view name) const {
    int n = 0;
    world.forEachObject([&](const eng::SceneObject& o) { n += o.name() == name && !o.destroyPending() ? 1 : 0; });
    return n;
  }
};

// Compares axis by axis, so a failure names the coordinate that is off. The default tolerance is a
// millimetre for positions.
void expectNear(Vec3 got, Vec3 want, float tolerance = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// ---------------------------------------------------------------------------------------------
// Counters and machines.

TEST_F(HomeFixture, TheShopSellsAFoodIntoTheHandAndPaysTheClerk) {
  Character& clerk = *Main::character(kClerk);
  // At 1.5 m the clerk is close enough to serve; the refusal test below has the clerk at 2.1 m,
  // which is too far.
  moveTo(clerk, at(shop) + Vec3(1.5f, 0.0f, 0.0f));
  clerk.money = 7;
  // Exactly the price, so the sale also shows that having 120 is enough: the player ends at 0 and
  // the clerk goes from 7 to 127.
  player->money = 120;
  moveTo(at(shop) + Vec3(0.3f, 0.0f, 0.0f));
  EXPECT_EQ(act(), Context::EndsFrame);
  EXPECT_EQ(prompt1(), "(A)食品を買う(120円)");
  EXPECT_EQ(player->money, 120) << "nothing sold without A";

  // Drops the texts made so far, so that the price is the one text found after the purchase.
  floated();
  EXPECT_EQ(act(kA), Context::EndsFrame);
  EXPECT_EQ(floated(), (std::vector<std::pair<std::string, eng::Color>>{{"-120円", eng::Color(1.0f, 0.0f, 0.0f, 1.0f)}}));
  EXPECT_TRUE(flag(clerk, "Greet"));
  EXPECT_EQ(clerk.money, 127);
  EXPECT_EQ(player->money, 0);
  EXPECT_EQ(main->mis1.locked[3], 1);
  // Which food comes out is left open: a number from 0 to 10 is accepted, and the object's name
  // must then match that entry of the food list.
  ASSERT_GE(player->isItemHave, 0);
  ASSERT_LE(player->isItemHave, 10);
  ASSERT_NE(player->holdItem.get(), nullptr);
  EXPECT_EQ(player->holdItem->name(), Character::foods[static_cast<size_t>(player->isItemHave)]);
  EXPECT_EQ(player->holdItem->parent(), player->playerRightHand.get()) << "in the hand at once";

  // With the food in hand the counter is not offered.
  act();
  EXPECT_NE(prompt1(), "(A)食品を買う(120円)");
}

// The refusals sit just past the limits. Staff in the absence cases is too far away or dead while
// the money would do, and in the money cases staff is near but the player is one yen short.
// Nothing may be charged or handed over, although A is pressed.
TEST_F(HomeFixture, TheCountersRefuseWithoutStaffOrMoney) {
  Character& clerk = *Main::character(kClerk);
  Character& cook = *Main::character(kCook);
  struct Case {
    const char* what;
    bool canteen;
    float staffAway;  // m from the counter
    bool staffDead;
    int money;
    const char* prompt;
    const char* english;
  } cases[] = {
      {"shop, clerk 2.1 m away", false, 2.1f, false, 500, "店員がいないので\n買えない", "You can't buy\nbecause no clerk"},
      {"shop, dead clerk", false, 1.0f, true, 500, "店員がいないので\n買えない", "You can't buy\nbecause no clerk"},
      {"shop, 119 yen", false, 1.0f, false, 119, "所持金が足りない(120円)", "Not enough money($1.2)"},
      {"canteen, cook 2.6 m away", true, 2.6f, false, 500, "店員がいないので\n買えない", "You can't buy\nbecause no clerk"},
      {"canteen, 119 yen", true, 2.4f, false, 119, "所持金が足りない(120円)", "Not enough money($1.2)"},
  };
  for (const Case& c : cases) {
    for (bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (english ? ", second variant" : ""));
      Main::English = english;
      const eng::SceneObject* counter = c.canteen ? points[1] : shop;
      Character& staff = c.canteen ? cook : clerk;
      // Both are sent far off first, so that the staff member left over from the previous case
      // cannot serve in this one.
      moveTo(clerk, Vec3(0.0f, 0.0f, 300.0f));
      moveTo(cook, Vec3(10.0f, 0.0f, 300.0f));
      moveTo(staff, at(counter) + Vec3(0.0f, 0.0f, c.staffAway));
      staff.isDead = c.staffDead;
      player->money = c.money;
      moveTo(at(counter) + Vec3(-0.5f, 0.0f, 0.0f));
      EXPECT_EQ(act(kA), Context::EndsFrame);
      EXPECT_EQ(prompt1(), english ? c.english : c.prompt);
      EXPECT_EQ(player->money, c.money);
      EXPECT_EQ(player->holdItem.get(), nullptr);
      // The same two characters serve all the cases, so a death must not reach the next one.
      staff.isDead = false;
    }
  }
}

TEST_F(HomeFixture, TheCanteenSellsWithoutGreetingMissionOrPayee) {
  Character& cook = *Main::character(kCook);
  Character& clerk = *Main::character(kClerk);
  // The clerk stands right at the canteen on purpose: being near must not get him the money that
  // the shop would pay him.
  moveTo(clerk, at(points[1]) + Vec3(1.0f, 0.0f, 0.0f));
  moveTo(cook, at(points[1]) + Vec3(0.0f, 0.0f, 2.4f));
  cook.money = clerk.money = 50;
  player->money = 300;
  moveTo(at(points[1]) + Vec3(0.0f, 0.0f, -0.5f));
  EXPECT_EQ(act(kA), Context::EndsFrame);
  // 300 less the price of 120. Neither the cook nor the clerk gains anything from it.
  EXPECT_EQ(player->money, 180);
  EXPECT_EQ(cook.money, 50);
  EXPECT_EQ(clerk.money, 50);
  EXPECT_FALSE(flag(cook, "Greet"));
  EXPECT_EQ(main->mis1.locked[3], 0);
  ASSERT_NE(player->holdItem.get(), nullptr);
  EXPECT_EQ(player->holdItem->name(), Character::foods[static_cast<size_t>(player->isItemHave)]);
}

TEST_F(HomeFixture, EachVendingMachineSellsItsDrinkAboveItselfOnlyWithEnoughMoney) {
  struct Case {
    const eng::SceneObject* machine;
    const char* drink;
  } cases[] = {{player->drink.get(), "Cola"}, {player->drink2.get(), "water_bottle"}, {player->drink3.get(), "Cola"}};
  // The player first has 100, which is refused with the price shown, and then exactly 120, which
  // is accepted and leaves 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine->path());
    moveTo(at(c.machine) + Vec3(0.0f, 0.0f, 0.8f));
    player->money = 100;
    EXPECT_EQ(act(kA), Context::EndsFrame);
    EXPECT_EQ(prompt1(), "所持金が足りない(120円)");
    EXPECT_EQ(player->money, 100);

    player->money = 120;
    // Two of the machines sell Cola and sold drinks stay in the world, so the check is for one
    // more than before and not for a total.
    const int before = objectsNamed(c.drink);
    EXPECT_EQ(act(kA), Context::EndsFrame);
    EXPECT_EQ(player->money, 0);
    EXPECT_EQ(objectsNamed(c.drink), before + 1);
    EXPECT_EQ(player->holdItem.get(), nullptr) << "the drink is not in the hand";
    bool above = false;
    // The drink is looked for 0.5 m above the machine's origin. That holds to a millimetre because
    // no frame has passed since the sale and it has not begun to fall.
    world.forEachObject([&](const eng::SceneObject& o) {
      if (o.name() == c.drink && glm::distance(o.position(), at(c.machine) + Vec3(0.0f, 0.5f, 0.0f)) < 1e-3f)
        above = true;
    });
    EXPECT_TRUE(above);
  }
}

// ---------------------------------------------------------------------------------------------
// The bus, hands, the panel and the doors.

TEST_F(HomeFixture, GettingOffTheBusPutsThePlayerTwoMetresToItsRight) {
  player->isBus = true;
  // The player rides as a child of the seat, with the bus known by name; getting off has to undo
  // the parenting as well as the flag.
  player->busName = "bus";
  player->object().setParent(world.find("/bus/seat"));
  player->object().setLocalPosition(Vec3(0.0f));
  EXPECT_EQ(act(), Context::EndsFrame);
  EXPECT_EQ(prompt2(), "(A)busを降りる");
  EXPECT_TRUE(player->isBus);
  Main::English = true;
  EXPECT_EQ(act(kA), Context::EndsFrame);
  EXPECT_FALSE(player->isBus);
  EXPECT_EQ(player->object().parent(), nullptr);
  // Measured along the bus's own right axis. With the bus at a yaw of -90 that axis lies along
  // world z, so a fixed shift along world x would fail here.
  expectNear(player->object().position(), at(bus) + bus->right() * 2.0f);
  EXPECT_EQ(prompt2(), "(A)Get off bus");
}

TEST_F(HomeFixture, ReleasingHandsFreesBothAndRestartsThePartner) {
  Character& partner = *Main::character(kLover);
  moveTo(partner, Vec3(0.5f, 0.0f, 0.0f));
  // A held hand is recorded on both sides, each with the other's number, so letting go has to
  // clear two fields.
  partner.HandShakeNo = Main::playerNo;
  player->HandShakeNo = kLover;
  EXPECT_EQ(act(), Context::EndsFrame);
  EXPECT_EQ(prompt2(), "(A)手を離す");
  EXPECT_EQ(player->HandShakeNo, kLover);
  // Forgets earlier restarts, so the single newGoal counted below belongs to the release.
  calls.clear();
  EXPECT_EQ(act(kA), Context::EndsFrame);
  EXPECT_EQ(player->HandShakeNo, -1);
  EXPECT_EQ(partner.HandShakeNo, -1);
  EXPECT_TRUE(flag(partner, "Greet2"));
  EXPECT_TRUE(flag(*player, "Greet2"));
  EXPECT_EQ(calls.count(Call::newGoal, kLover), 1);
}

// The number 2 in the table is the player's own. L opens a closed panel on the player, turns one
// that shows somebody else to the player, and closes it when it already shows the player, setting
// the shown number back to -1.
TEST_F(HomeFixture, LOpensThePanelOnThePlayerSwitchesToItAndClosesIt) {
  player->Text->setText("about someone");
  struct Case {
    const char* what;
    bool openBefore;
    int shownBefore;
    bool openAfter;
    int shownAfter;
  } cases[] = {{"closed", false, -1, true, 2}, {"open on another", true, 5, true, 2}, {"open on the player", true, 2, false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->informationWindow = c.openBefore;
    player->informationNo = c.shownBefore;
    EXPECT_EQ(act(kL), Context::EndsFrame);
    EXPECT_EQ(player->informationWindow, c.openAfter);
    EXPECT_EQ(player->informationNo, c.shownAfter);
  }
  // Read after the loop, because the last case is the one that closes the panel and the text must
  // go with it.
  EXPECT_EQ(player->Text->text(), "");
}

TEST_F(HomeFixture, TheDoorsTakeThePlayerBetweenHomeAndSchool) {
  // Set beforehand so that the trip has something to clear: the player must not arrive still
  // sitting or lying.
  player->anim->setBool("SitDown", true);
  player->anim->setBool("Sleep", true);
  // The two doors have yaws of 100 and 180. Had the player taken on the latter from a yaw of 0,
  // the dot product below would be 0 instead of 1.
  const eng::Quat facing = player->object().rotation();
  moveTo(at(player->home.get()) + Vec3(0.5f, 0.0f, 0.5f));
  Main::English = true;
  EXPECT_EQ(act(), Context::EndsFrame);
  EXPECT_EQ(prompt1(), "(A)上学");
  EXPECT_EQ(act(kA), Context::EndsFrame);
  expectNear(player->object().position(), at(player->spawnp.get()));
  EXPECT_FALSE(flag(*player, "SitDown"));
  EXPECT_FALSE(flag(*player, "Sleep"));
  EXPECT_FLOAT_EQ(glm::dot(player->object().rotation(), facing), 1.0f) << "the rotation stays";
  // The player now stands on the school side, already within reach of the way back, so the
  // opposite prompt appears without a further move.
  EXPECT_EQ(act(), Context::EndsFrame);
  EXPECT_EQ(prompt1(), "(A)回家");
  EXPECT_EQ(act(kA), Context::EndsFrame);
  expectNear(player->object().position(), at(player->home.get()));
  Main::English = false;
  EXPECT_EQ(act(), Context::EndsFrame);
  EXPECT_EQ(prompt1(), "(A)学校へ行く");
}

// ---------------------------------------------------------------------------------------------
// Furniture, toilets and seats.

TEST_F(HomeFixture, TheFurniturePointWithTheHighestIndexInReachWins) {
  struct Case {
    int low, high;
    const char* prompt;
  } cases[] = {{3, 4, "(A)座る"}, {4, 5, "(A)風呂に入る"}, {17, 19, "(A)トイレに座る"}, {2, 3, "(A)寝る"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " and " + std::to_string(c.high));
    const Vec3 spot(0.0f, 0.0f, 80.0f);
    // The points are borrowed from their row and put back after each case, since 3 and 4 appear in
    // more than one pair.
    const Vec3 lowAt = points[static_cast<size_t>(c.low)]->position();
    const Vec3 highAt = points[static_cast<size_t>(c.high)]->position();
    points[static_cast<size_t>(c.low)]->setPosition(spot + Vec3(0.8f, 0.0f, 0.0f));
    points[static_cast<size_t>(c.high)]->setPosition(spot + Vec3(-1.6f, 0.0f, 0.0f));
    moveTo(spot);
    act();
    EXPECT_EQ(prompt1(), c.prompt);
    // Out of reach at 1.7 m: the lower one is offered.
    points[static_cast<size_t>(c.high)]->setPosition(spot + Vec3(-1.7f, 0.0f, 0.0f));
    act();
    EXPECT_NE(prompt1(), c.prompt);
    points[static_cast<size_t>(c.low)]->setPosition(lowAt);
    points[static_cast<size_t>(c.high)]->setPosition(highAt);
  }
}

// The seat and the locker write to the same prompt as the bed and replace its text, whereas the
// item menu uses the second prompt, so there both can be read.
TEST_F(HomeFixture, ABedDoesNotEndTheFrameSoASeatTheLockerAndTheItemsStillPrompt) {
  eng::SceneObject& bed = *points[18];
  struct Case {
    const char* what;
    // Functions rather than values, so the extra offer is set up inside the loop once the player
    // is at the bed. The item case comes last because its bat stays in the hand.
    std::function<void()> ready;
    std::function<bool()> prompted;
  } cases[] = {
      {"a free seat", [&] { seats[7]->setPosition(at(&bed) + Vec3(0.5f, 0.0f, 0.0f)); },
       [&] { return prompt1() == "(A)座る"; }},
      {"the own locker", [&] { player->myLocker->setPosition(at(&bed) + Vec3(0.0f, 0.0f, 0.5f)); },
       [&] { return prompt1() == "(A)Open MyLocker"; }},
      {"the item menu", [&] { item("Bat"); }, [&] { return prompt1() == "(A)寝る" && prompt2() == "(A)Item Menu"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec3 seatAt = seats[7]->position(), lockerAt = player->myLocker->position();
    moveTo(at(&bed) + Vec3(0.3f, 0.0f, 0.0f));
    c.ready();
    EXPECT_EQ(act(), Context::EndsFrame);
    EXPECT_TRUE(c.prompted()) << prompt1() << " / " << prompt2();
    seats[7]->setPosition(seatAt);
    player->myLocker->setPosition(lockerAt);
  }
}

// The distance counts from the bed, not from where the player stood. The player starts 1 m to the
// side, so a lover 3 m from the bed is about 3.16 m from that starting spot and still joins.
TEST_F(HomeFixture, LyingDownPlacesThePlayerAndALoverWithinThreeMetres) {
  eng::SceneObject& bed = *points[3];
  Character& lover = *Main::character(kLover);
  player->lover = kLover;
  struct Case {
    const char* what;
    float loverAway;
    bool joins;
  } cases[] = {{"lover at 3 m", 3.0f, true}, {"lover at 3.1 m", 3.1f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Somebody already asleep is not offered the bed, so both are woken before the next case.
    player->isSleep = lover.isSleep = false;
    moveTo(at(&bed) + Vec3(0.0f, 0.0f, 1.0f));
    moveTo(lover, at(&bed) + Vec3(c.loverAway, 0.0f, 0.0f));
    // Gives the lover something in the balloon, so that its clearing on lying down can be seen.
    lover.showTalkText("hello");
    act(kA);
    EXPECT_TRUE(player->isSleep);
    EXPECT_TRUE(flag(*player, "Sleep"));
    expectNear(player->object().position(), at(&bed));
    // The absolute value is taken because a quaternion and its negative describe the same
    // rotation.
    EXPECT_FLOAT_EQ(std::abs(glm::dot(player->object().rotation(), bed.rotation())), 1.0f);
    EXPECT_EQ(lover.isSleep, c.joins);
    if (c.joins) {
      expectNear(lover.object().position(), at(&bed) + bed.right() * 0.3f);
      EXPECT_TRUE(flag(lover, "Sleep"));
      EXPECT_EQ(said(lover), "");
    }
    // Asleep, the bed is not offered again.
    act();
    EXPECT_NE(prompt1(), "(A)寝る");
  }
}

// The bath fills hp to the bather's own maximum and adds 10 to the player's emotion. A lover near
// enough is placed in the bath too, frozen, with state and goal reset, while loverAfterBath runs
// on the player.
TEST_F(HomeFixture, ABathBringsALoverAtFourMetresButNotAtFourPointOne) {
  eng::SceneObject& bath = *points[5];
  Character& lover = *Main::character(kLover);
  player->lover = kLover;
  // Different maxima show that each is filled to their own: 80 for the player and 60 for the
  // lover, both from 10.
  player->hpMax = 80.0f;
  lover.hpMax = 60.0f;
  struct Case {
    float loverAway;
    bool joins;
  } cases[] = {{4.0f, true}, {4.1f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loverAway);
    // Ends the routines of the previous case, so that a loverAfterBath found running below was
    // started by this one.
    player->stopAll();
    player->isBath = false;
    lover.freeze = false;
    player->hp = lover.hp = 10.0f;
    player->emotion = lover.emotion = 0.0f;
    moveTo(at(&bath) + Vec3(0.0f, 0.0f, 0.5f));
    moveTo(lover, at(&bath) + Vec3(c.loverAway, 0.0f, 0.0f));
    EXPECT_EQ(act(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), "(A)風呂に入る");
    floated();
    EXPECT_EQ(act(kA), Context::EndsFrame);
    std::vector<std::string> texts;
    for (const auto& [text, col] : floated()) texts.push_back(text);
    // With the lover present two texts float, in this order; alone the player gets just the first.
    const std::vector<std::string> want =
        c.joins ? std::vector<std::string>{"+10 心情", "+10 情感"} : std::vector<std::string>{"+10 心情"};
    EXPECT_EQ(texts, want);
    EXPECT_TRUE(player->isBath);
    EXPECT_TRUE(flag(*player, "Bath"));
    EXPECT_FLOAT_EQ(player->hp, 80.0f);
    EXPECT_FLOAT_EQ(player->emotion, 10.0f);
    expectNear(player->object().position(), at(&bath));
    EXPECT_EQ(lover.freeze, c.joins);
    EXPECT_EQ(runs("loverAfterBath"), c.joins);
    EXPECT_FLOAT_EQ(lover.hp, c.joins ? 60.0f : 10.0f);
    if (c.joins) {
      expectNear(lover.object().position(), at(&bath));
      EXPECT_TRUE(flag(lover, "Bath"));
      EXPECT_EQ(lover.state, 0);
      EXPECT_EQ(lover.goalNo, -1);
    }
    // In the bath the steps go on: no bath prompt, nothing else near ends the frame but the items.
    act();
    EXPECT_NE(prompt1(), "(A)風呂に入る");
  }
}

// Relief needs more than 20: at exactly 20 the player sits down but keeps the value, at 21 it
// drops to 0. The second toilet is offered while its slot is -1, and with holder 7 nothing happens
// even at 60.
TEST_F(HomeFixture, TheToiletReliefStartsAboveTwentyAndTheSecondToiletOnlyWhileFree) {
  struct Case {
    const char* what;
    bool second;
    int holder;
    float urine;
    bool offered;
    float urineAfter;
  } cases[] = {
      {"toilet point, urine 20", false, -1, 20.0f, true, 20.0f},
      {"toilet point, urine 21", false, -1, 21.0f, true, 0.0f},
      {"second toilet, free", true, -1, 60.0f, true, 0.0f},
      {"second toilet, taken", true, 7, 60.0f, false, 60.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const eng::SceneObject* toilet = c.second ? Main::Toilet02Pos.get() : points[19];
    Main::Toilet02 = c.holder;
    player->urine = c.urine;
    player->emotion = 0.0f;
    player->isSitdown = false;
    // The remark and the balloon are emptied, so a relieved remark from the case before cannot
    // pass for a new one.
    player->preTalkText.clear();
    player->fukidasi->setText("");
    moveTo(at(toilet) + Vec3(0.0f, 0.0f, 0.5f));
    floated();
    act(kA);
    const auto texts = floated();
    EXPECT_EQ(player->isSitdown, c.offered);
    EXPECT_FLOAT_EQ(player->urine, c.urineAfter);
    // False for two reasons, either no seat was offered or the value was not above 20. Both must
    // leave emotion, balloon and floating texts untouched.
    const bool relieved = c.offered && c.urine > 20.0f;
    EXPECT_FLOAT_EQ(player->emotion, relieved ? 10.0f : 0.0f);
    EXPECT_EQ(said(*player), relieved ? "すっきり" : "");
    if (relieved) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].first, "-" + std::to_string(static_cast<int>(c.urine)));
      EXPECT_EQ(texts[0].second, eng::kWhite);
    } else {
      EXPECT_TRUE(texts.empty());
    }
    if (c.offered) {
      expectNear(player->object().position(), at(toilet));
      EXPECT_TRUE(flag(*player, "SitDown"));
    }
    EXPECT_EQ(Main::Toilet02, c.holder) << "the player never takes the slot";
  }
}

// A holder 3.5 m from the seat loses it as soon as the player is offered it, and is restarted with
// a new goal. At 2 m the holder keeps it through the offer, and the press of A then hands it to
// the player.
TEST_F(HomeFixture, AFreeSeatHolderFarAwayLosesItAndANearOneKeepsItUntilA) {
  Character& holder = *Main::character(kLover);
  struct Case {
    const char* what;
    float holderAway;
    bool freedBeforeA;
  } cases[] = {{"holder 3.5 m away", 3.5f, true}, {"holder 2 m away", 2.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::SceneObject& seat = *seats[12];
    Main::FreeSeats.fill(-1);
    // The seat's holder is recorded in both arrays, so both are filled to make the seat look
    // properly taken.
    Main::FreeSeats[12] = kLover;
    Main::sittingSeat[12] = kLover;
    moveTo(holder, at(&seat) + Vec3(0.0f, 0.0f, c.holderAway));
    moveTo(at(&seat) + Vec3(0.6f, 0.0f, 0.0f));
    calls.clear();
    EXPECT_EQ(act(), Context::EndsFrame);
    EXPECT_EQ(prompt1(), "(A)座る");
    EXPECT_EQ(Main::FreeSeats[12], c.freedBeforeA ? -1 : kLover);
    EXPECT_EQ(calls.count(Call::newGoal, kLover), c.freedBeforeA ? 1 : 0);
    EXPECT_EQ(act(kA), Context::EndsFrame);
    EXPECT_EQ(Main::FreeSeats[12], Main::playerNo);
    EXPECT_TRUE(player->isSitdown);
    expectNear(player->object().position(), at(&seat));
    EXPECT_FLOAT_EQ(std::abs(glm::dot(player->object().rotation(), seat.rotation())), 1.0f);
  }
}

// Seats 4 and 30 are both 0.5 m away and seat 20 is 0.9 m away. Distance rules out 20, and the tie
// goes to the lower number.
TEST_F(HomeFixture, TheNearestSeatInReachIsTaken) {
  const Vec3 spot(0.0f, 0.0f, -120.0f);
  seats[20]->setPosition(spot + Vec3(0.9f, 0.0f, 0.0f));
  seats[4]->setPosition(spot + Vec3(0.0f, 0.0f, 0.5f));
  seats[30]->setPosition(spot + Vec3(-0.5f, 0.0f, 0.0f));
  moveTo(spot);
  act(kA);
  EXPECT_EQ(Main::FreeSeats[4], Main::playerNo) << "the lowest number among equal distances";
  EXPECT_EQ(Main::FreeSeats[30], -1);
  EXPECT_EQ(Main::FreeSeats[20], -1);
}

// A chair point, a free toilet, a free seat and the locker are all put within reach of one spot,
// so the seated run has something of each kind to pass over.
TEST_F(HomeFixture, SeatedThePlayerIsOfferedNoFurnitureToiletOrSeatButTheLocker) {
  const Vec3 spot(0.0f, 0.0f, -140.0f);
  points[4]->setPosition(spot + Vec3(1.0f, 0.0f, 0.0f));
  Main::Toilet02Pos->setPosition(spot + Vec3(0.0f, 0.0f, 0.5f));
  seats[3]->setPosition(spot + Vec3(-0.5f, 0.0f, 0.0f));
  player->myLocker->setPosition(spot + Vec3(0.0f, 0.0f, -0.5f));
  moveTo(spot);
  act();
  EXPECT_EQ(prompt1(), "(A)座る") << "standing, the chair point comes first";
  // Seated is judged by the animator state's name here. isSitdown stays false, which later shows
  // that the press of A did not sit the player down again.
  player->_stateInfo.name = "SitDown";
  act(kA);
  EXPECT_EQ(prompt1(), "(A)Open MyLocker");
  EXPECT_TRUE(player->lockerWindow);
  EXPECT_FALSE(player->isSitdown);
  EXPECT_EQ(Main::FreeSeats[3], -1);
}

// ---------------------------------------------------------------------------------------------
// The own locker and the items.

TEST_F(HomeFixture, TheOwnLockerOpensItsDoorAndTheWindow) {
  moveTo(at(player->myLocker.get()) + Vec3(0.0f, 0.0f, 0.9f));
  EXPECT_EQ(act(), Context::EndsFrame);
  EXPECT_EQ(prompt1(), "(A)Open MyLocker");
  EXPECT_FALSE(player->lockerWindow);
  EXPECT_EQ(act(kA), Context::EndsFrame);
  EXPECT_TRUE(player->lockerWindow);
  EXPECT_TRUE(panel->enabled());
  // Opening moves the door as well as turning it, in the locker's local space. The angles get a
  // wider tolerance, in degrees, than the position.
  expectNear(girlDoor->localPosition(), Vec3(0.015f, 0.0f, 0.523f));
  expectNear(girlDoor->localEulerAngles(), Vec3(0.0f, 90.0f, 0.0f), 1e-2f);
  // Open, the locker is not offered again.
  act();
  EXPECT_NE(prompt1(), "(A)Open MyLocker");
}

TEST_F(HomeFixture, TheMaskFromTheTorsoIntoAnEmptyHandClearsTheMurderRecord) {
  // Goes into the torso slot and leaves the hand empty, which is the state in which the prompt
  // offers to equip it.
  eng::SceneObject* mask = item("FaceMask", true);
  EXPECT_EQ(act(), Context::EndsFrame);
  EXPECT_EQ(prompt2(), "(A)アイテム装備");
  calls.clear();
  EXPECT_EQ(act(kA), Context::EndsFrame);
  EXPECT_EQ(calls.count(Call::clearMurderNo, Main::playerNo), 1);
  // The move has two halves: the hand gets the object, its number and its place as parent, and the
  // torso slot goes back to null and -1.
  EXPECT_EQ(player->holdItem.get(), mask);
  EXPECT_EQ(player->isItemHave, Character::itemNumber("FaceMask"));
  EXPECT_EQ(player->holdItem2.get(), nullptr);
  EXPECT_EQ(player->isItemHave2, -1);
  EXPECT_EQ(mask->parent(), player->playerRightHand.get());
}

// Eating hides both item prompts and an open item window hides the hand item's. An A press during
// the meal must not open the menu either.
TEST_F(HomeFixture, TheItemPromptsWaitForTheMealAndAnOpenWindow) {
  struct Case {
    const char* what;
    bool handItem, torsoItem, eating, window;
    const char* prompt;
  } cases[] = {
      {"nothing carried", false, false, false, false, ""},
      {"torso item", false, true, false, false, "(A)アイテム装備"},
      {"torso item while eating", false, true, true, false, ""},
      {"hand item", true, false, false, false, "(A)Item Menu"},
      {"hand item while eating", true, false, true, false, ""},
      {"hand item, window open", true, false, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.handItem) item("Bat");
    if (c.torsoItem) item("Broom", true);
    player->isStateEat = c.eating;
    player->itemWindow = c.window;
    EXPECT_EQ(act(), Context::EndsFrame);
    EXPECT_EQ(prompt2(), c.prompt);
    // A is tried where a hand item exists and the window is still closed; the window and the panel
    // must then open together, or stay closed together while eating.
    if (c.handItem && !c.window) {
      EXPECT_EQ(act(kA), Context::EndsFrame);
      EXPECT_EQ(player->itemWindow, !c.eating);
      EXPECT_EQ(panel->enabled(), !c.eating);
    }
    // The objects are destroyed before the references are reset, since those references are what
    // leads to them. Slots, window and panel go back to empty so that the next row starts with
    // nothing carried.
    for (eng::SceneObject* o : {player->holdItem.get(), player->holdItem2.get()})
      if (o) world.destroy(o);
    player->holdItem.reset();
    player->holdItem2.reset();
    player->isItemHave = player->isItemHave2 = -1;
    player->itemWindow = false;
    panel->setEnabled(false);
  }
}

}  // namespace
}  // namespace game::testing
