// The unlocked cosmetics put on and taken off the player's head, and the reward weapon drawn among
// the loose items of the world, on a hand-built player whose accessories come from the game's
// own resources.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

// Three hand-built characters, a group of loose items and a confirmation window. The tests act on
// the character that Main::playerNo names; the other two fill the cast. Slots and accessories
// start empty, so a test sees just what it put on itself.
struct UnlockFixture : LiveWorldFixture {
  Character* player = nullptr;
  eng::SceneObject* items = nullptr;
  eng::SceneObject* kakunin = nullptr;

  // The order matters: the people are created, one frame lets them start up, and only then are
  // their references and slots written. Written before that frame, the values would be at the
  // mercy of whatever start-up does.
  UnlockFixture() : LiveWorldFixture(9) {
    for (int i = 0; i < 3; ++i) person(i);
    frame();
    player = Main::character(Main::playerNo);
    for (int i = 0; i < 3; ++i) {
      Character& c = *Main::character(i);
      c.setEnabled(false);
      eng::SceneObject& o = c.object();
      c.anim = o.getComponent<eng::Animator>();
      c.playerHead = o.find("Head");
      c.playerTorso = o.find("Torso");
      c.playerRightHand = o.find("RightHand");
      // An empty slot has two halves, the number -1 and a null object. Both are reset together
      // here, and the tests check both.
      c.isItemHave = c.isItemHave2 = -1;
      c.holdItem.reset();
      c.holdItem2.reset();
      c.nekoMimi = c.headphone = 0;
    }
    player->gameMessage = &world.createObject("Message").addComponent<eng::Text>();
    items = &world.createObject("Items");
    main->Items = items;
    eng::SceneObject& canvas = world.createObject("Canvas");
    // Main::canvas is static and points into this fixture's own world, so it is set again for each
    // test.
    Main::canvas = &canvas;
    kakunin = &world.createObject("Kakunin", &canvas);
  }

  void person(int i) {
    eng::SceneObject& o = world.createObject("ch" + std::to_string(i));
    o.setPosition(eng::Vec3(static_cast<float>(i) * 5.0f, 0.0f, 0.0f));
    auto& a = o.addComponent<eng::Animator>();
    a.setController(world.service<eng::Animation>().controller("character"));
    auto& c = o.addComponent<Character>();
    // The three names have to match the ones the constructor looks up with find(), as that is how
    // the head, torso and hand references are filled.
    world.createObject("Head", &o).setLocalPosition(eng::Vec3(0.0f, 1.5f, 0.0f));
    world.createObject("Torso", &o).setLocalPosition(eng::Vec3(0.0f, 1.1f, 0.0f));
    world.createObject("RightHand", &o).setLocalPosition(eng::Vec3(0.3f, 1.0f, 0.3f));
    c.main = main;
    Main::appendCharacter(&o, &c);
    // c.no is read after appendCharacter because it is the character's place in the cast. Using it
    // as the update order makes the characters run in the order of their numbers.
    c.setUpdateOrder(c.no);
    main->chIndex = Main::castSize();
  }
  // The step is fixed at 1/60 s, so delays pass by frame count and not by real time: 40 frames are
  // about 0.67 s.
  void frame() {
    world.setNextFrameTime(1.0 / 60.0);
    world.step();
  }
  // Each call runs in a frame of its own, so the accessories it took off are gone after it.
  void unlock(std::initializer_list<int> entries) {
    for (int b : entries) {
      main->setLockItems(b);
      frame();
    }
  }
  // The names of what the player's head carries.
  std::multiset<std::string> worn() const {
    // A multiset keeps duplicates, so the same accessory put on twice would show up as two names
    // instead of passing as one.
    std::multiset<std::string> out;
    for (const eng::SceneObject* o : player->playerHead->children())
      if (!o->destroyPending()) out.insert(o->name());
    return out;
  }
  // A hat of the game's own resources put on the head as the lock-item window does.
  void wear(const char* resource) {
    eng::SceneObject* o = world.resources().instantiate(resource);
    // Stops before a null object reaches StripClone. A gtest ASSERT leaves just the function it
    // stands in, so the calling test is marked failed but runs on.
    ASSERT_NE(o, nullptr) << resource;
    Tools::StripClone(o);
    player->AcceEquip(o);
  }
  // A loose item of the world, in the item group unless `parent` is given.
  eng::SceneObject* loose(const char* name, eng::SceneObject* parent = nullptr) {
    eng::SceneObject& o = world.createObject(name, parent ? parent : items);
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.isTrigger = true});
    o.addComponent<eng::Rigidbody>();
    return &o;
  }
  // The object starts under a parent outside the item group, so it cannot be mistaken for one
  // lying loose there. itemEquipRightHand fills both halves of the hand slot itself.
  eng::SceneObject* inHand(const char* name) {
    eng::SceneObject* o = loose(name, &world.createObject("elsewhere"));
    player->itemEquipRightHand(o);
    return o;
  }
  // Unlike the hand helper, this one writes the second slot's object and number itself after the
  // equip call.
  eng::SceneObject* onTorso(const char* name) {
    eng::SceneObject* o = loose(name, &world.createObject("elsewhere"));
    player->itemEquipTorso(o);
    player->holdItem2 = o;
    player->isItemHave2 = Character::itemNumber(name);
    return o;
  }
};

using Worn = std::multiset<std::string>;

// Rows cover three rules. The same entry twice takes the accessory off. Hats, caps and helmets
// displace one another, while hairband and headphones can be worn together. With one pair of cat
// ears on, the entry of the other pair takes it off instead of swapping it, so {2, 3} ends
// bare-headed.
TEST_F(UnlockFixture, AccessoriesToggleAndReplaceEachOther) {
  struct Case {
    const char* what;
    std::vector<const char*> wornBefore;
    std::vector<int> entries;
    Worn wornAfter;
    // Holds the entry number of the headphones worn, 0 for none. The object names run 15 behind
    // the entries: 18 gives Headphone3 and 21 gives Headphone6.
    int headphone;
    int nekoMimi;
  } cases[] = {
      {"headphones on", {}, {16}, {"Headphone"}, 16, 0},
      {"headphones twice", {}, {16, 16}, {}, 0, 0},
      {"headphones, then a variant", {}, {16, 18}, {"Headphone3"}, 18, 0},
      {"the last variant", {}, {21}, {"Headphone6"}, 21, 0},
      {"cat ears", {}, {2}, {"Neko01"}, 0, 1},
      {"the other cat ears while one is worn", {}, {2, 3}, {}, 0, 0},
      {"police cap over a cowboy hat", {"hats/CowboyHat"}, {30}, {"PoliceCap"}, 0, 0},
      {"police cap twice", {"hats/CowboyHat"}, {30, 30}, {}, 0, 0},
      {"helmet replaces the cap", {}, {30, 23}, {"Soldier_helmet"}, 0, 0},
      {"helmet over two hats", {"hats/ArmyHat", "hats/WinterHat"}, {23}, {"Soldier_helmet"}, 0, 0},
      {"hairband twice", {}, {24, 24}, {}, 0, 0},
      {"hairband with headphones", {}, {24, 16}, {"Hairband", "Headphone"}, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows share one player, so the head is cleared and both fields zeroed first. The frame that
    // follows lets the destroyed objects go before new hats are put on.
    for (eng::SceneObject* o : player->playerHead->children()) world.destroy(o);
    player->headphone = player->nekoMimi = 0;
    frame();
    for (const char* hat : c.wornBefore) wear(hat);
    for (int b : c.entries) unlock({b});
    EXPECT_EQ(worn(), c.wornAfter);
    EXPECT_EQ(player->headphone, c.headphone);
    EXPECT_EQ(player->nekoMimi, c.nekoMimi);
  }
}

// Starting from hair 1 and costume 3, an entry changes one of the two or neither: 4 gives hair 17
// and 5 gives costume 14. The entries 0, 1, 31 and -1 must leave both alone.
TEST_F(UnlockFixture, HairStylesAndCostumesAreSetAndOtherEntriesDoNothing) {
  struct Case {
    int b;
    int hairNo, cosNo;
  } cases[] = {{4, 17, 3},  {5, 1, 14},  {12, 1, 21}, {15, 1, 24}, {22, 19, 3}, {25, 22, 3},
               {26, 23, 3}, {27, 1, 25}, {28, 24, 3}, {29, 25, 3}, {0, 1, 3},   {1, 1, 3},
               {31, 1, 3},  {-1, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    player->hairNo = 1;
    player->cosNo = 3;
    // Cleared for each row, so the count below belongs to this entry alone.
    calls.clear();
    unlock({c.b});
    EXPECT_EQ(player->hairNo, c.hairNo);
    EXPECT_EQ(player->cosNo, c.cosNo);
    // The look is rebuilt once when either value moved. Entry 4 changes 1 to 17 and expects one
    // call; entry 0 keeps 1 and 3 and expects none.
    const bool rebuilt = c.hairNo != 1 || c.cosNo != 3;
    EXPECT_EQ(calls.count(Call::setupHair, Main::playerNo), rebuilt ? 1 : 0);
  }
}

// The held and stored objects bear the names of real cat ears. A search by name through the whole
// body would find them too; the removal has to stay with the head.
TEST_F(UnlockFixture, CatEarsHeldInTheHandAreNotTakenForWornOnes) {
  unlock({2});
  ASSERT_EQ(worn(), Worn{"Neko01"});
  eng::SceneObject* held = inHand("Neko02");
  eng::SceneObject* stored = onTorso("Neko01");
  unlock({3});
  EXPECT_EQ(worn(), Worn{});
  EXPECT_EQ(player->nekoMimi, 0);
  EXPECT_EQ(player->holdItem.get(), held);
  EXPECT_EQ(player->holdItem2.get(), stored);
  EXPECT_FALSE(held->destroyPending());
  EXPECT_FALSE(stored->destroyPending());
}

// Of the four loose objects only the pistol may be drawn, which makes the random choice certain.
// The bag has to leave the hand for the torso before the weapon can take its place.
TEST_F(UnlockFixture, TheRewardMovesTheHandItemToTheTorsoAndPutsTheWeaponInTheHand) {
  eng::SceneObject* bag = inHand("bag");
  eng::SceneObject* pistol = loose("Pistol");
  loose("Chair");
  loose("Ski");
  loose("Cola");
  kakunin->setActive(true);
  main->RewardGetWeapon();
  EXPECT_EQ(player->holdItem2.get(), bag);
  EXPECT_EQ(player->isItemHave2, Character::itemNumber("bag"));
  EXPECT_EQ(bag->parent(), player->playerTorso.get());
  EXPECT_EQ(player->holdItem.get(), pistol);
  EXPECT_EQ(player->isItemHave, 108);
  EXPECT_EQ(pistol->parent(), player->playerRightHand.get()) << "in the hand at once";
  EXPECT_TRUE(kakunin->activeSelf()) << "only the empty-hand reward closes the window";
}

// With an empty hand the reward goes through the pickup: slot number and object are set at once,
// but the axe changes its parent later.
TEST_F(UnlockFixture, TheRewardIntoAnEmptyHandClosesTheConfirmationWindow) {
  eng::SceneObject* axe = loose("Axe");
  kakunin->setActive(true);
  main->RewardGetWeapon();
  EXPECT_EQ(player->isItemHave, 103);
  EXPECT_EQ(player->holdItem.get(), axe);
  EXPECT_EQ(player->pickupItemObj.get(), axe);
  EXPECT_FALSE(kakunin->activeSelf());
  EXPECT_EQ(player->gameMessage->text(), "斧なら這いずるゾンビを攻撃できる");
  // Attached once the pickup's delay has passed.
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(axe->parent(), player->playerRightHand.get());
}

// The full-slots row stands last because its items and its message stay on the player and would
// spoil a row after it.
TEST_F(UnlockFixture, TheRewardGivesNothingWithFullSlotsOrNoWeaponLyingLoose) {
  struct Case {
    const char* what;
    bool fullSlots;
    std::vector<const char*> group;
  } cases[] = {
      {"only chairs, skis and food", false, {"Chair", "Ski", "Cola"}},
      {"an empty group", false, {}},
      {"both slots full", true, {"Pistol", "Axe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (eng::SceneObject* o : items->children()) world.destroy(o);
    frame();
    if (c.fullSlots) {
      inHand("Bat");
      onTorso("Broom");
    }
    for (const char* n : c.group) loose(n);
    player->pickupItem = -1;
    // Taken after the slots were filled, so the comparison shows what the reward itself changed,
    // whichever row runs.
    const int hand = player->isItemHave, torso = player->isItemHave2;
    main->RewardGetWeapon();
    EXPECT_EQ(player->pickupItem, -1);
    EXPECT_EQ(player->isItemHave, hand);
    EXPECT_EQ(player->isItemHave2, torso);
    EXPECT_EQ(player->gameMessage->text(), c.fullSlots ? "物品数量已满，请丢弃后再来哦！！" : "");
  }
}

// Eight draws, since one could miss the knife by luck: at even odds, all eight would do so once in
// 256 runs.
TEST_F(UnlockFixture, TheRewardNeverDrawsTheWeaponThePlayerCarries) {
  eng::SceneObject* own = loose("Knife");
  player->itemEquipTorso(own);
  player->holdItem2 = own;
  player->isItemHave2 = 102;
  own->setParent(items);  // a carried object that still sits in the group
  eng::SceneObject* sword = loose("Sword");
  for (int i = 0; i < 8; ++i) {
    // The hand is emptied for the next draw. No frame runs in between, so the delayed pickup has
    // not yet taken the sword out of the group.
    player->holdItem.reset();
    player->isItemHave = -1;
    main->RewardGetWeapon();
    EXPECT_EQ(player->holdItem.get(), sword);
  }
}

}  // namespace
}  // namespace game::testing
