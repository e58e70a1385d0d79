// The item catalogue and the carry slots: item numbers and kinds by object name, the hand and
// torso placements on both rigs, the cart, dropping and deleting, gun aiming off, and the head
// accessories.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/combat/explosives.h"
#include "game/core/main.h"
#include "tests/game/game_fixture.h"

namespace game::testing {
namespace {

// Checks that an item's name and the wearer's rig decide its number, kind and exact pose, and that
// the hand and torso slots stay right through equip, drop, delete and swap. Tests put an item() on
// a person(), and expectPlaced reads back the bone and the local pose. itemEquipRightHand writes
// the hand slot and its number itself; for the torso the caller writes holdItem2 and isItemHave2,
// and itemEquipTorso only places the object. The rig is read from model at the moment of
// equipping. Player-only effects hang on Main::playerNo and the static Main::isGunUse.
struct ItemsTest : GameFixture {
  // A character with the four bones the items hang on and a name label.
  Character& person(int model = 0, int type = 0, int sex = 0) {
    Character& c = spawn(type, sex);
    c.model = model;
    c.main = main;
    eng::SceneObject& o = c.object();
    c.playerTorso = &world.createObject("Spine", &o);
    // Head and hands are children of the spine, and their object names matter: expectPlaced tells
    // by the parent's name which bone an item went to.
    c.playerHead = &world.createObject("Head", c.playerTorso.get());
    c.playerLeftHand = &world.createObject("LeftHand", c.playerTorso.get());
    c.playerRightHand = &world.createObject("RightHand", c.playerTorso.get());
    c.StatusText = &world.createObject("StatusText", &o).addComponent<eng::TextMesh>();
    return c;
  }
  // The body starts free and the box starts as a trigger, the opposite of what equipping and
  // dropping must leave behind. A kinematic body after an equip and a solid box after a drop are
  // thus real changes.
  eng::SceneObject& item(const std::string& name) {
    eng::SceneObject& ob = world.createObject(name);
    ob.addComponent<eng::Rigidbody>();
    ob.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.isTrigger = true});
    return ob;
  }
};

// Compares the local pose, so the result does not depend on where the character stands. The first
// check guards the use of the parent, but it only leaves this helper; the calling test goes on
// after a failure.
void expectPlaced(const eng::SceneObject& ob, const char* bone, eng::Vec3 position, eng::Vec3 rotation) {
  ASSERT_NE(ob.parent(), nullptr);
  EXPECT_EQ(ob.parent()->name(), bone);
  EXPECT_NEAR(glm::length(ob.localPosition() - position), 0.0f, 1e-5f);
  // A rotation and its full extra turn give quaternions of opposite sign, so the size of the dot
  // product is compared. For example -456.829 and -96.829 degrees about one axis are the same
  // turn.
  EXPECT_NEAR(std::abs(glm::dot(ob.localRotation(), eng::euler(rotation))), 1.0f, 1e-5f);
}

// expectPlaced builds its expected rotation with eng::euler too, so a changed axis order or sign
// there could pass unnoticed in the placement tables. This pins the meaning itself: 90 about x
// turns forward to down, 90 about y turns it to +x.
TEST(ItemEuler, AnglesTurnAsThePlacementsExpect) {
  const eng::Vec3 fwd(0.0f, 0.0f, 1.0f);
  EXPECT_NEAR(glm::length(eng::euler(eng::Vec3(90.0f, 0.0f, 0.0f)) * fwd - eng::Vec3(0.0f, -1.0f, 0.0f)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(eng::euler(eng::Vec3(0.0f, 90.0f, 0.0f)) * fwd - eng::Vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-5f);
}

// Every catalogue name: its number, and the swing, food, drink and gun tests with it in the hand.
TEST_F(ItemsTest, CatalogueNumbersAndKinds) {
  // Numbers run from 0 to 15, from 100 to 130 and from 200 to 204. Two names differ only in their
  // first letter and are different items: chair is 101 and can be swung, Chair is 202 and cannot.
  struct Case {
    const char* name;
    int no;
    // Food and drink are asked of the object, swing and gun of the character that holds it. The
    // kinds do not follow the number ranges: medicine, 13, lies among the foods but is not one,
    // and each of the drinks is a food as well.
    bool swing, food, drink, gun;
  } cases[] = {
      {"Cola", 0, false, true, true, false},          {"water_bottle", 1, false, true, true, false},
      {"Cake", 2, false, true, false, false},         {"Donuts", 3, false, true, false, false},
      {"Hambuger", 4, false, true, false, false},     {"HamEgg", 5, false, true, false, false},
      {"IceCream", 6, false, true, false, false},     {"Milk", 7, false, true, true, false},
      {"Waffle", 8, false, true, false, false},       {"conserv", 9, false, true, false, false},
      {"fish", 10, false, true, false, false},        {"Cauldron", 11, false, true, false, false},
      {"Pumpkin", 12, false, true, false, false},     {"medicine", 13, false, false, false, false},
      {"Tuna", 14, false, true, false, false},        {"Shark", 15, false, true, false, false},
      {"Sword", 100, true, false, false, false},      {"chair", 101, true, false, false, false},
      {"Knife", 102, false, false, false, false},     {"Axe", 103, true, false, false, false},
      {"Bat", 104, true, false, false, false},        {"tacticKnife", 105, false, false, false, false},
      {"katana", 106, true, false, false, false},     {"BattleRifle", 107, false, false, false, true},
      {"Pistol", 108, false, false, false, true},     {"Broom", 109, false, false, false, false},
      {"Rock", 110, false, false, false, false},      {"Neko01", 111, false, false, false, false},
      {"Neko02", 112, false, false, false, false},    {"lowball", 113, false, false, false, false},
      {"Lighter", 114, false, false, false, false},   {"Mine", 115, false, false, false, false},
      {"BigMine", 116, false, false, false, false},   {"TimeBomb", 117, false, false, false, false},
      {"BigTimeBomb", 118, false, false, false, false}, {"RocketLauncher", 119, false, false, false, true},
      {"trashbox", 120, true, false, false, false},   {"syringe", 121, false, false, false, false},
      {"FaceMask", 122, false, false, false, false},  {"shield", 123, false, false, false, false},
      {"cart", 124, false, false, false, false},      {"notepc", 125, true, false, false, false},
      {"SMG", 126, false, false, false, true},        {"AssaultRifle", 127, false, false, false, true},
      {"Shotgun", 128, false, false, false, true},    {"Revolver", 129, false, false, false, true},
      {"flamegun", 130, false, false, false, true},   {"vaulting horse", 200, false, false, false, false},
      {"item", 201, false, false, false, false},      {"Chair", 202, false, false, false, false},
      {"Ski", 203, false, false, false, false},       {"bag", 204, false, false, false, false},
      // Names compare exactly.
      {"cola", -1, false, false, false, false},       {"Sword (Clone)", -1, false, false, false, false},
  };
  Character& c = person();
  EXPECT_FALSE(c.isSwingWeapon()) << "an empty hand";
  // A null object is a valid question and is simply not a drink.
  EXPECT_FALSE(Character::isDrink(nullptr));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Character::itemNumber(k.name), k.no);
    eng::SceneObject& ob = item(k.name);
    EXPECT_EQ(Character::isFoods(&ob), k.food);
    EXPECT_EQ(Character::isDrink(&ob), k.drink);
    // The equip call alone fills the slot: it stores the object and looks the number up from its
    // name, -1 for an unlisted one.
    c.itemEquipRightHand(&ob);
    EXPECT_EQ(c.holdItem.get(), &ob);
    EXPECT_EQ(c.isItemHave, k.no) << "the hand names what it holds";
    EXPECT_EQ(c.isSwingWeapon(), k.swing);
    EXPECT_EQ(c.isAimWeapon(), k.gun);
    // itemDelete leaves a hand numbered -1 alone, so the two unlisted names are let go with
    // ItemDrop instead. Either way the next case starts with an empty hand.
    c.itemDelete();
    if (k.no < 0) c.ItemDrop();
  }
}

// Which rig a model takes: 0, 1 and 5 the standard rows, 2 and 3 the second; parenting keeps
// the scale but for the rifle's.
TEST_F(ItemsTest, HandPlacementByNameAndRig) {
  // The models 1, 5 and 3 are used here because the full table below has only 0 and 2; the poses
  // must be the same within a rig. Cola and trashbox have no placement of their own and get the
  // fallback, the rows called unlisted there.
  struct Case {
    const char* name;
    int model;
    const char* bone;
    eng::Vec3 position, rotation;
  } cases[] = {
      {"bag", 1, "Spine", {0.274f, -0.21f, -0.1f}, {26.9f, -87.6f, -5.36f}},
      {"bag", 3, "Spine", {0.387f, -0.087f, -0.238f}, {5.42f, -172.18f, -88.5f}},
      {"Rock", 3, "Head", {-0.94f, 0.28f, 0.19f}, {0.0f, 0.0f, 90.0f}},
      {"Sword", 5, "RightHand", {0.0724f, -0.0093f, -0.049f}, {0.0f, 0.0f, 191.0f}},
      {"chair", 3, "RightHand", {-0.226f, 0.652f, 0.113f}, {-179.8f, 165.5f, -5.175f}},
      {"trashbox", 3, "RightHand", {-0.0958f, 0.0068f, -0.0094f}, {0.0f, 0.0f, 0.0f}},
      {"Cola", 5, "RightHand", {0.086f, -0.048f, 0.007f}, {0.0f, 0.0f, 0.0f}},
  };
  Character& c = person();
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " model " + std::to_string(k.model));
    // One character serves for both rigs. Changing model is enough, since the placement is chosen
    // anew at each equip and nothing about the rig is kept from the last one.
    c.model = k.model;
    eng::SceneObject& ob = item(k.name);
    c.itemEquipRightHand(&ob);
    EXPECT_TRUE(ob.getComponent<eng::Rigidbody>()->isKinematic());
    expectPlaced(ob, k.bone, k.position, k.rotation);
    EXPECT_NEAR(glm::length(ob.localScale() - eng::Vec3(1.0f)), 0.0f, 1e-5f) << "parenting keeps the scale";
  }
  // One model from each rig. The rifle is the exception to the kept scale: it is set to 0.9 on
  // both.
  for (int model : {0, 2}) {
    c.model = model;
    eng::SceneObject& rifle = item("BattleRifle");
    c.itemEquipRightHand(&rifle);
    EXPECT_NEAR(glm::length(rifle.localScale() - eng::Vec3(0.9f)), 0.0f, 1e-6f);
  }
}

// Every placement row of both slots on both rigs, and the fallback rows for an unlisted name.
TEST_F(ItemsTest, EveryPlacementRowOnBothRigs) {
  struct Case {
    // True goes through itemEquipRightHand, false through itemEquipTorso. The slot does not settle
    // the bone: from the hand slot a bag, Ski or shield goes to the spine and a Rock to the head,
    // while the torso slot puts Neko01 and unlisted names into the left hand.
    bool hand;
    // In the torso slot bag, SMG, Pistol, chair and Chair have one placement for both rigs, the
    // other names one for each. Sword and katana share theirs on model 0 but part on model 2, so
    // the two cannot be merged into one case.
    const char* name;
    int model;
    const char* bone;
    // Angles are kept as they are written in the placement code's terms, also beyond a full turn,
    // as in the -456.829 of notepc. They are compared as rotations, not number by number.
    eng::Vec3 position, rotation;
  } cases[] = {
      {true, "bag", 0, "Spine", {0.274f, -0.21f, -0.1f}, {26.9f, -87.6f, -5.36f}},
      {true, "bag", 2, "Spine", {0.387f, -0.087f, -0.238f}, {5.42f, -172.18f, -88.5f}},
      {true, "Ski", 0, "Spine", {0.198f, 0.076f, -0.096f}, {-17.837f, 17.4f, -82.5f}},
      {true, "Ski", 2, "Spine", {0.012f, 0.03f, -0.195f}, {-83.6f, -29.6f, 39.06f}},
      {true, "shield", 0, "Spine", {-0.216f, 0.065f, 0.2f}, {0.0f, -39.5f, 0.0f}},
      {true, "shield", 2, "Spine", {-0.119f, 0.173f, 0.176f}, {-38.4f, -5.31f, -88.14f}},
      {true, "Rock", 0, "Head", {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {true, "Rock", 2, "Head", {-0.94f, 0.28f, 0.19f}, {0.0f, 0.0f, 90.0f}},
      {true, "notepc", 0, "RightHand", {0.442f, 0.003f, 0.217f}, {-43.558f, -456.829f, -37.477f}},
      {true, "notepc", 2, "RightHand", {-0.235f, 0.293f, 0.237f}, {-4.3f, 155.6f, -8.29f}},
      {true, "Sword", 0, "RightHand", {0.0724f, -0.0093f, -0.049f}, {0.0f, 0.0f, 191.0f}},
      {true, "Sword", 2, "RightHand", {-0.062f, -0.049f, -0.015f}, {-81.4f, -131.0f, -74.2f}},
      {true, "chair", 0, "RightHand", {0.78f, 0.145f, -0.194f}, {-87.8f, 199.4f, -94.68f}},
      {true, "chair", 2, "RightHand", {-0.226f, 0.652f, 0.113f}, {-179.8f, 165.5f, -5.175f}},
      {true, "Chair", 0, "RightHand", {0.78f, 0.145f, -0.194f}, {-87.8f, 199.4f, -94.68f}},
      {true, "Chair", 2, "RightHand", {-0.226f, 0.652f, 0.113f}, {-179.8f, 165.5f, -5.175f}},
      {true, "Knife", 0, "RightHand", {0.1132f, 0.0036f, 0.105f}, {75.0f, -26.763f, 49.873f}},
      {true, "Knife", 2, "RightHand", {-0.1224f, 0.1f, 0.013f}, {-26.2f, -189.6f, 76.6f}},
      {true, "Axe", 0, "RightHand", {0.095f, 0.009f, 0.315f}, {52.637f, -64.62f, 24.749f}},
      {true, "Axe", 2, "RightHand", {-0.197f, 0.24f, -0.04f}, {-6.7f, -200.0f, 75.29f}},
      {true, "Bat", 0, "RightHand", {0.152f, -0.033f, 0.284f}, {3.606f, 199.939f, 257.7f}},
      {true, "Bat", 2, "RightHand", {-0.155f, 0.393f, -0.03f}, {77.15f, 93.2f, -197.1f}},
      {true, "tacticKnife", 0, "RightHand", {0.0673f, -0.0996f, 0.0761f}, {53.932f, -78.283f, -15.862f}},
      {true, "tacticKnife", 2, "RightHand", {-0.091f, 0.106f, -0.06f}, {-26.2f, -189.6f, 76.6f}},
      {true, "katana", 0, "RightHand", {0.036f, 0.008f, -0.252f}, {5.171f, 6.75f, -14.138f}},
      {true, "katana", 2, "RightHand", {-0.0709f, -0.25f, -0.052f}, {-95.7f, 180.0f, 0.0f}},
      {true, "SMG", 0, "RightHand", {0.0283f, -0.0174f, 0.0198f}, {-12.449f, 93.23f, 83.08f}},
      {true, "SMG", 2, "RightHand", {-0.0176f, 0.0177f, -0.0133f}, {4.73f, -96.0f, -9.89f}},
      {true, "Revolver", 0, "RightHand", {0.1046f, -0.0042f, 0.0441f}, {0.133f, 2.19f, 194.79f}},
      {true, "Revolver", 2, "RightHand", {-0.1036f, 0.0382f, -0.0071f}, {262.7f, 141.4f, 227.7f}},
      {true, "Pistol", 0, "RightHand", {0.0574f, -0.0114f, 0.0162f}, {-11.385f, 94.729f, 92.856f}},
      {true, "Pistol", 2, "RightHand", {-0.0513f, 0.0098f, -0.0184f}, {6.12f, -82.9f, -13.06f}},
      {true, "flamegun", 0, "RightHand", {0.163f, -0.02f, -0.053f}, {-17.132f, 100.9f, 91.0f}},
      {true, "flamegun", 2, "RightHand", {-0.129f, -0.0505f, -0.0048f}, {18.0f, -60.45f, 9.98f}},
      {true, "BattleRifle", 0, "RightHand", {0.0441f, -0.0292f, -0.0016f}, {-19.291f, 101.0f, 83.984f}},
      {true, "BattleRifle", 2, "RightHand", {-0.0354f, 0.0093f, -0.0236f}, {22.2f, 289.0f, 6.926f}},
      {true, "AssaultRifle", 0, "RightHand", {0.218f, 0.029f, -0.01f}, {-14.221f, 105.561f, 82.5f}},
      {true, "AssaultRifle", 2, "RightHand", {-0.183f, -0.02f, 0.022f}, {22.2f, -71.0f, 6.926f}},
      {true, "Shotgun", 0, "RightHand", {0.304f, 0.031f, -0.041f}, {-12.0f, 101.6f, 83.7f}},
      {true, "Shotgun", 2, "RightHand", {-0.279f, -0.08f, 0.06f}, {22.2f, -71.0f, 6.926f}},
      {true, "Broom", 0, "RightHand", {0.257f, -0.036f, -0.248f}, {0.0f, -29.0f, 0.0f}},
      {true, "Broom", 2, "RightHand", {-0.094f, -0.0107f, -0.018f}, {-115.0f, 125.9f, -156.2f}},
      {true, "Neko01", 0, "RightHand", {0.101f, -0.6f, 0.0f}, {0.0f, -65.0f, 0.0f}},
      {true, "Neko01", 2, "RightHand", {0.0936f, -0.675f, -0.373f}, {0.0f, 0.0f, 0.0f}},
      {true, "Neko02", 0, "RightHand", {0.101f, -0.6f, 0.0f}, {0.0f, -65.0f, 0.0f}},
      {true, "Neko02", 2, "RightHand", {0.0936f, -0.675f, -0.373f}, {0.0f, 0.0f, 0.0f}},
      {true, "Lighter", 0, "RightHand", {0.052f, -0.03f, -0.109f}, {33.0f, -60.0f, -100.0f}},
      {true, "Lighter", 2, "RightHand", {-0.0806f, -0.093f, -0.09f}, {-24.8f, 161.9f, -9.45f}},
      {true, "RocketLauncher", 0, "RightHand", {0.1756f, 0.0233f, -0.1906f}, {9.98f, 285.0f, -86.0f}},
      {true, "RocketLauncher", 2, "RightHand", {-0.169f, -0.217f, 0.0326f}, {-15.0f, -257.5f, -4.98f}},
      {true, "syringe", 0, "RightHand", {0.0686f, -0.014f, 0.0181f}, {72.3f, 0.0f, -106.6f}},
      {true, "syringe", 2, "RightHand", {-0.089f, 0.1135f, -0.02f}, {4.73f, -29.5f, 6.7f}},
      {true, "unlisted", 0, "RightHand", {0.086f, -0.048f, 0.007f}, {0.0f, 0.0f, 0.0f}},
      {true, "unlisted", 2, "RightHand", {-0.0958f, 0.0068f, -0.0094f}, {0.0f, 0.0f, 0.0f}},
      {false, "Ski", 0, "Spine", {0.001f, 0.082f, -0.245f}, {-99.3f, 60.8f, -52.6f}},
      {false, "Ski", 2, "Spine", {0.126f, -0.263f, -0.054f}, {-180.4f, 98.7f, -4.97f}},
      {false, "bag", 0, "Spine", {0.274f, -0.21f, -0.1f}, {26.9f, -87.6f, -5.36f}},
      {false, "bag", 2, "Spine", {0.274f, -0.21f, -0.1f}, {26.9f, -87.6f, -5.36f}},
      {false, "shield", 0, "Spine", {-0.216f, 0.065f, 0.2f}, {0.0f, -39.5f, 0.0f}},
      {false, "shield", 2, "Spine", {-0.119f, 0.173f, 0.176f}, {-38.4f, -5.31f, -88.14f}},
      {false, "FaceMask", 0, "Head", {0.0007f, -0.0038f, 0.0042f}, {0.0f, 0.0f, 0.0f}},
      {false, "FaceMask", 2, "Head", {-0.02f, -0.03f, -0.008f}, {-81.1f, 52.7f, 37.8f}},
      {false, "Rock", 0, "Head", {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {false, "Rock", 2, "Head", {-0.94f, 0.28f, 0.19f}, {0.0f, 0.0f, 90.0f}},
      {false, "Bat", 0, "Spine", {-0.054f, 0.086f, -0.18f}, {-73.6f, 304.0f, -192.0f}},
      {false, "Bat", 2, "Spine", {-0.068f, -0.235f, -0.045f}, {-178.6f, 93.7f, 30.4f}},
      {false, "notepc", 0, "Spine", {-0.147f, 0.187f, -0.145f}, {3.85f, -206.5f, -91.6f}},
      {false, "notepc", 2, "Spine", {-0.043f, -0.166f, -0.115f}, {64.76f, 332.7f, -212.0f}},
      {false, "Axe", 0, "Spine", {-0.054f, 0.086f, -0.18f}, {180.0f, -339.0f, 74.0f}},
      {false, "Axe", 2, "Spine", {-0.063f, -0.194f, -0.03f}, {-75.37f, 26.8f, -198.3f}},
      {false, "Sword", 0, "Spine", {-0.15f, 0.52f, -0.07f}, {72.0f, 116.0f, -71.0f}},
      {false, "katana", 0, "Spine", {-0.15f, 0.52f, -0.07f}, {72.0f, 116.0f, -71.0f}},
      {false, "Sword", 2, "Spine", {-0.313f, -0.129f, 0.109f}, {-1.29f, 104.9f, -0.356f}},
      {false, "katana", 2, "Spine", {-0.515f, -0.09f, 0.1f}, {5.0f, 92.3f, 0.204f}},
      {false, "BattleRifle", 0, "Spine", {-0.134f, 0.29f, -0.127f}, {70.0f, 78.0f, -15.0f}},
      {false, "BattleRifle", 2, "Spine", {-0.068f, -0.235f, -0.045f}, {-1.4f, -86.3f, -9.94f}},
      {false, "AssaultRifle", 0, "Spine", {-0.134f, 0.29f, -0.127f}, {70.0f, 78.0f, -15.0f}},
      {false, "AssaultRifle", 2, "Spine", {-0.068f, -0.235f, -0.045f}, {-1.4f, -86.3f, -9.94f}},
      {false, "Shotgun", 0, "Spine", {-0.134f, 0.29f, -0.127f}, {70.0f, 78.0f, -15.0f}},
      {false, "Shotgun", 2, "Spine", {-0.068f, -0.235f, -0.045f}, {-1.4f, -86.3f, -9.94f}},
      {false, "SMG", 0, "Spine", {-0.134f, 0.29f, -0.127f}, {70.0f, 78.0f, -15.0f}},
      {false, "SMG", 2, "Spine", {-0.134f, 0.29f, -0.127f}, {70.0f, 78.0f, -15.0f}},
      {false, "Pistol", 0, "Spine", {0.12f, -0.14f, 0.012f}, {78.0f, 8.6f, 1.91f}},
      {false, "Pistol", 2, "Spine", {0.12f, -0.14f, 0.012f}, {78.0f, 8.6f, 1.91f}},
      {false, "Pistol2", 0, "Spine", {0.12f, -0.14f, 0.012f}, {78.0f, 8.6f, 1.91f}},
      {false, "Pistol2", 2, "LeftHand", {0.1f, -0.06f, 0.021f}, {0.0f, 0.0f, 0.0f}},
      {false, "Revolver", 0, "Spine", {0.1344f, -0.17f, 0.061f}, {-5.49f, -2.9f, 87.86f}},
      {false, "Revolver", 2, "Spine", {0.191f, -0.026f, -0.146f}, {-81.0f, 164.26f, 14.5f}},
      {false, "syringe", 0, "Spine", {0.177f, -0.037f, 0.01f}, {170.0f, 6.66f, -0.4f}},
      {false, "syringe", 2, "Spine", {0.166f, -0.0246f, -0.148f}, {-171.0f, 10.3f, -10.89f}},
      {false, "tacticKnife", 0, "Spine", {-0.05f, 0.149f, -0.076f}, {3.2f, 0.349f, -80.0f}},
      {false, "tacticKnife", 2, "Spine", {0.257f, -0.058f, -0.217f}, {-4.2f, -185.0f, -135.0f}},
      {false, "Knife", 0, "Spine", {0.038f, 0.172f, -0.103f}, {3.9f, -19.4f, -77.8f}},
      {false, "Knife", 2, "Spine", {0.227f, -0.07f, -0.132f}, {5.057f, -173.0f, -131.6f}},
      {false, "Lighter", 0, "Spine", {0.161f, -0.26f, 0.04f}, {12.6f, -100.0f, 3.3f}},
      {false, "Lighter", 2, "Spine", {0.095f, -0.118f, 0.026f}, {82.3f, -192.0f, -93.6f}},
      {false, "Broom", 0, "Spine", {-0.052f, 0.21f, -0.14f}, {-64.0f, -70.7f, -12.0f}},
      {false, "Broom", 2, "Spine", {-0.068f, -0.235f, -0.045f}, {-178.6f, 93.7f, 30.4f}},
      {false, "chair", 0, "Spine", {0.0f, -0.222f, -0.29f}, {0.0f, 180.0f, 0.0f}},
      {false, "chair", 2, "Spine", {0.0f, -0.222f, -0.29f}, {0.0f, 180.0f, 0.0f}},
      {false, "Chair", 0, "Spine", {0.0f, -0.222f, -0.29f}, {0.0f, 180.0f, 0.0f}},
      {false, "Chair", 2, "Spine", {0.0f, -0.222f, -0.29f}, {0.0f, 180.0f, 0.0f}},
      {false, "Neko01", 0, "LeftHand", {-0.059f, -0.6f, -0.01f}, {0.0f, -65.0f, 0.0f}},
      {false, "Neko01", 2, "LeftHand", {0.12f, -0.58f, -0.014f}, {0.0f, 0.0f, 0.0f}},
      {false, "Neko02", 0, "LeftHand", {-0.059f, -0.6f, -0.01f}, {0.0f, -65.0f, 0.0f}},
      {false, "Neko02", 2, "LeftHand", {0.12f, -0.58f, -0.014f}, {0.0f, 0.0f, 0.0f}},
      {false, "RocketLauncher", 0, "Spine", {0.264f, 0.33f, -0.11f}, {90.0f, 0.0f, 97.0f}},
      {false, "RocketLauncher", 2, "Spine", {0.145f, -0.461f, -0.137f}, {-1.4f, -86.3f, -12.6f}},
      {false, "unlisted", 0, "LeftHand", {-0.0488f, -0.0629f, 0.0206f}, {0.0f, 0.0f, 0.0f}},
      {false, "unlisted", 2, "LeftHand", {0.1f, -0.06f, 0.021f}, {0.0f, 0.0f, 0.0f}},
  };
  Character& c = person();
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.hand ? "hand " : "torso ") + k.name + " model " + std::to_string(k.model));
    c.model = k.model;
    eng::SceneObject& ob = item(k.name);
    if (k.hand) {
      c.itemEquipRightHand(&ob);
    } else {
      // This call does not touch the slot fields, so the torso rows need no clearing between them.
      c.itemEquipTorso(&ob);
    }
    expectPlaced(ob, k.bone, k.position, k.rotation);
    world.destroy(&ob);
  }
}

// The same skis go onto the torso at another place from the torso slot; a food from the torso
// slot goes to the left hand.
TEST_F(ItemsTest, TorsoSlotPlacementDiffersFromTheHand) {
  Character& c = person();
  eng::SceneObject& ski = item("Ski");
  // Called without filling holdItem2 first: the placement depends only on the object passed in and
  // on the model.
  c.itemEquipTorso(&ski);
  expectPlaced(ski, "Spine", {0.001f, 0.082f, -0.245f}, {-99.3f, 60.8f, -52.6f});
  c.model = 2;
  // Cola has no torso row, so this is the fallback for the second rig, the same pose as unlisted
  // with model 2 in the table above.
  eng::SceneObject& cola = item("Cola");
  c.itemEquipTorso(&cola);
  expectPlaced(cola, "LeftHand", {0.1f, -0.06f, 0.021f}, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(c.isItemHave2, -1) << "the caller writes the torso slot";
}

// Taking the cart gets the character off what it stood in and puts both hands on the grips.
TEST_F(ItemsTest, CartIsPushedWithBothGrips) {
  Character& c = person(2);
  eng::SceneObject& cart = item("cart");
  // The grips sit two levels down, under the handle, and are found by their names; a cart without
  // these children would leave nothing for the hands to take.
  eng::SceneObject& handle = world.createObject("handle", &cart);
  eng::SceneObject& right = world.createObject("cartRightGrip", &handle);
  eng::SceneObject& left = world.createObject("cartLeftGrip", &handle);
  // The character begins as a child of the very cart it is about to push. It has to be detached
  // before the cart is parented to it, or the two would be each other's parent.
  c.object().setParent(&cart, true);
  c.isBus = true;
  c.busName = "cart";
  c.itemEquipRightHand(&cart);
  EXPECT_EQ(c.object().parent(), nullptr);
  EXPECT_FALSE(c.isBus);
  // The cart hangs on the character itself and not on a bone, so it does not swing with the hands.
  EXPECT_EQ(cart.parent(), &c.object());
  EXPECT_NEAR(glm::length(cart.localPosition() - eng::Vec3(0.0f, -0.022f, 0.81f)), 0.0f, 1e-5f);
  EXPECT_EQ(c.BikeRightGrip.get(), &right);
  EXPECT_EQ(c.BikeLeftGrip.get(), &left);
  // Equipping also moves the grips within the handle, to places for this rig; they were created
  // without a position of their own.
  EXPECT_NEAR(glm::length(right.localPosition() - eng::Vec3(0.179f, 1.097f, -0.531f)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(left.localPosition() - eng::Vec3(-0.183f, 1.095f, -0.537f)), 0.0f, 1e-5f);
  EXPECT_EQ(c.isItemHave, 124);
}

// Dropping lets the object fall solid where it is; the player's drop of a gun ends aiming.
TEST_F(ItemsTest, DropsFallSolidAndEndAiming) {
  // Fills the cast up to the player's number, so that the next person() becomes the player. The
  // assertion below guards this, as the rest of the test has no meaning for any other character.
  spawnCast(Main::playerNo);
  Character& p = person();
  ASSERT_EQ(p.no, Main::playerNo);
  auto& ui = world.createObject("Canvas");
  p.crosshair = &world.createObject("crosshair", &ui).addComponent<eng::Image>();
  p.crosshair2 = &world.createObject("crosshair2", &ui).addComponent<eng::Image>();
  eng::SceneObject& gun = item("Pistol");
  p.itemEquipRightHand(&gun);
  Main::isGunUse = true;
  // Taken while the gun hangs in the hand: the drop must clear the parent and yet keep the place
  // in the world, so that the gun falls from where it was held.
  const eng::Vec3 at = gun.position();
  p.ItemDrop();
  EXPECT_EQ(gun.parent(), nullptr);
  EXPECT_NEAR(glm::length(gun.position() - at), 0.0f, 1e-5f);
  EXPECT_FALSE(gun.getComponent<eng::Rigidbody>()->isKinematic());
  // Equipped items are not solid, so the drop has to switch the trigger off, or the gun would fall
  // through the floor.
  EXPECT_FALSE(gun.getComponent<eng::BoxCollider>()->isTrigger());
  EXPECT_EQ(p.holdItem.get(), nullptr);
  EXPECT_EQ(p.isItemHave, -1);
  EXPECT_FALSE(Main::isGunUse);
  EXPECT_FALSE(p.crosshair->enabled());
  EXPECT_FALSE(p.crosshair2->enabled());

  // Another character's drop leaves the player's aiming alone; an empty hand drops nothing.
  Character& other = person();
  eng::SceneObject& pistol = item("Pistol");
  other.itemEquipRightHand(&pistol);
  // Set again because the player's drop has just cleared it. It is a static shared by the cast, so
  // a drop by somebody else that cleared it would end the player's aiming.
  Main::isGunUse = true;
  other.ItemDrop();
  EXPECT_TRUE(Main::isGunUse);
  // The second drop meets an empty hand. It must do nothing and leave the number at -1.
  other.ItemDrop();
  EXPECT_EQ(other.isItemHave, -1);
}

// A dropped bomb starts its fuse and a dropped mine is armed, from a dead hand or the torso too;
// a fuse on an object of another name is left alone.
TEST_F(ItemsTest, DroppedBombsAndMinesAreSetOff) {
  Character& c = person();
  c.isDead = true;
  eng::SceneObject& big = item("BigTimeBomb");
  TimeBomb& fuse = big.addComponent<TimeBomb>();
  // Equipping must not start the fuse. Only the drop does, so a bomb can be carried for any length
  // of time.
  c.itemEquipRightHand(&big);
  EXPECT_FALSE(fuse.trigger) << "carried, not set off";
  c.ItemDrop();
  EXPECT_TRUE(fuse.trigger);

  eng::SceneObject& mine = item("Mine");
  Mime& armed = mine.addComponent<Mime>();
  // The torso slot is written by hand before the placement, as itemEquipTorso leaves it alone. 115
  // is the number of Mine, and ItemDrop2 works from this slot.
  c.holdItem2 = &mine;
  c.isItemHave2 = 115;
  c.itemEquipTorso(&mine);
  c.ItemDrop2();
  EXPECT_TRUE(armed.trigger);

  // The object has a TimeBomb component but not the name of a bomb. The name decides, so the
  // component alone must not be enough to set it off.
  eng::SceneObject& odd = item("lowball");
  TimeBomb& none = odd.addComponent<TimeBomb>();
  c.itemEquipRightHand(&odd);
  c.ItemDrop();
  EXPECT_FALSE(none.trigger);
}

// A mask worn from the torso slot hides the player's name; dropped, the label shows it again.
TEST_F(ItemsTest, TorsoDropOfTheMaskRestoresTheLabel) {
  spawnCast(Main::playerNo);
  Character& c = person();
  ASSERT_EQ(c.no, Main::playerNo);
  // Writes the label once without a mask, to have the text that must come back at the end.
  c.StatusNameUpdate();
  const std::string named = c.StatusText->text();
  eng::SceneObject& mask = item("FaceMask");
  c.holdItem2 = &mask;
  c.isItemHave2 = 122;
  c.itemEquipTorso(&mask);
  // The label has changed without another call of StatusNameUpdate here, so putting the mask on
  // has to refresh it by itself. The drop below has to do the same.
  EXPECT_NE(c.StatusText->text(), named);
  c.ItemDrop2();
  EXPECT_EQ(c.holdItem2.get(), nullptr);
  EXPECT_EQ(c.isItemHave2, -1);
  EXPECT_EQ(mask.parent(), nullptr);
  EXPECT_FALSE(mask.getComponent<eng::Rigidbody>()->isKinematic());
  EXPECT_EQ(c.StatusText->text(), named);
}

// A hand whose number is -1 while it holds an object is in use by a routine: delete leaves it.
TEST_F(ItemsTest, DeleteNeedsANumberedHand) {
  Character& c = person();
  eng::SceneObject& cake = item("Cake");
  c.itemEquipRightHand(&cake);
  // Brings about the state of a hand in use: the object stays in holdItem while the number says
  // empty. Code that clears one without the other gets this protection, whether it means to or
  // not.
  c.isItemHave = -1;
  c.itemDelete();
  EXPECT_EQ(c.holdItem.get(), &cake);
  c.setEnabled(false);  // only the world's end of frame runs, which would remove a deleted object
  world.step();
  // A step has passed, so an object marked for removal would be gone by now and this reference
  // empty.
  ASSERT_EQ(c.holdItem.get(), &cake) << "still in the world";
  EXPECT_EQ(cake.parent()->name(), "RightHand");
  // The number of Cake is put back, and the same call now goes through.
  c.isItemHave = 2;
  eng::Ref<eng::SceneObject> eaten = &cake;
  c.itemDelete();
  // The slot is emptied at once, but the object itself leaves the world only with the next step.
  // Between the two the cake still exists, though no hand refers to it.
  EXPECT_EQ(c.holdItem.get(), nullptr);
  EXPECT_EQ(c.isItemHave, -1);
  world.step();
  EXPECT_EQ(eaten.get(), nullptr) << "removed from the world";
}

// The delayed pickup attaches whatever the hand slot holds by then.
TEST_F(ItemsTest, PickupAttachesTheHandObject) {
  Character& c = person();
  eng::SceneObject& bat = item("Bat");
  // The slot and its number are filled beforehand and the object is still unattached. itemPickup
  // takes no argument and reads the slot, so a slot changed in the meantime changes what is
  // attached.
  c.holdItem = &bat;
  c.isItemHave = 104;
  c.itemPickup();
  expectPlaced(bat, "RightHand", {0.152f, -0.033f, 0.284f}, {3.606f, 199.939f, 257.7f});
  EXPECT_TRUE(c.isSwingWeapon());
}

// The slot moves of the item window as its caller makes them: hand to torso with a new item in
// the hand, the swap, and the stow. Each object moves from bone to bone with its slot number.
TEST_F(ItemsTest, SlotMovesCarryNumberAndObjectTogether) {
  Character& c = person();
  eng::SceneObject& pistol = item("Pistol");
  eng::SceneObject& axe = item("Axe");
  c.itemEquipRightHand(&pistol);
  // Hand full, torso empty: the hand item goes onto the body, the new one into the hand.
  c.isItemHave2 = c.isItemHave;
  // The torso slot takes over the hand's object and number before the hand is overwritten; the
  // other way round the pistol would be lost from both.
  c.holdItem2 = c.holdItem;
  c.itemEquipTorso(c.holdItem2.get());
  c.isItemHave = 103;
  c.holdItem = &axe;
  // Also writes holdItem and isItemHave from the object, so the two lines before it agree with
  // what the call stores: Axe is 103.
  c.itemEquipRightHand(&axe);
  EXPECT_EQ(c.isItemHave, 103);
  EXPECT_EQ(c.isItemHave2, 108);
  expectPlaced(pistol, "Spine", {0.12f, -0.14f, 0.012f}, {78.0f, 8.6f, 1.91f});
  expectPlaced(axe, "RightHand", {0.095f, 0.009f, 0.315f}, {52.637f, -64.62f, 24.749f});
  EXPECT_TRUE(c.isSwingWeapon());

  // Swap.
  std::swap(c.isItemHave, c.isItemHave2);
  // Keeps the axe while the hand slot takes the pistol. Numbers and objects must be exchanged in
  // pairs, or a slot would name one item and hold another.
  eng::Ref<eng::SceneObject> was = c.holdItem;
  c.holdItem = c.holdItem2;
  c.holdItem2 = was;
  // Both objects have to be placed again after the exchange, since changing the slots alone leaves
  // them on their old bones.
  c.itemEquipTorso(c.holdItem2.get());
  c.itemEquipRightHand(c.holdItem.get());
  EXPECT_EQ(c.isItemHave, 108);
  EXPECT_EQ(c.holdItem.get(), &pistol);
  EXPECT_EQ(c.isItemHave2, 103);
  expectPlaced(axe, "Spine", {-0.054f, 0.086f, -0.18f}, {180.0f, -339.0f, 74.0f});
  expectPlaced(pistol, "RightHand", {0.0574f, -0.0114f, 0.0162f}, {-11.385f, 94.729f, 92.856f});
  // Both answers follow the hand: the axe on the back no longer swings, and the pistol, now in the
  // hand, can be aimed.
  EXPECT_FALSE(c.isSwingWeapon());
  EXPECT_TRUE(c.isAimWeapon());

  // Stow into an emptied torso.
  c.ItemDrop2();
  // The axe has just been dropped from the torso, so writing over that slot loses nothing.
  c.isItemHave2 = c.isItemHave;
  c.holdItem2 = c.holdItem;
  c.itemEquipTorso(c.holdItem2.get());
  // The hand is cleared by writing its two fields. ItemDrop would let the pistol fall, though it
  // now hangs on the spine for the torso slot.
  c.isItemHave = -1;
  c.holdItem = nullptr;
  EXPECT_EQ(pistol.parent()->name(), "Spine");
  EXPECT_EQ(axe.parent(), nullptr);
  EXPECT_FALSE(c.isSwingWeapon());
  EXPECT_FALSE(c.isAimWeapon()) << "a gun on the body is not aimed";
}

// Head accessories: the fitted rows for the uniformed and the second rig, else the height rows.
TEST_F(ItemsTest, HeadAccessoriesByWearer) {
  struct Case {
    const char* name;
    // These choose the placement. A type such as 45 or 47, or a model of the second rig, can bring
    // a fitted pose; otherwise sex and height shift the accessory and may change its scale, as
    // PoliceCap shows with 1.1 for sex 1 and 1.0 for sex 0.
    int type, model, sex;
    float height;
    // Some heights are written as sums to keep their parts visible: 0.2 + 0.004 + 0.0708 puts the
    // ArmyHat at 0.2748 for sex 1 and a height of 1.25.
    eng::Vec3 position, rotation;
    // A value of 0 skips the check. The ArmyHat on model 5 needs this, because its scale differs
    // by axis and is checked after the loop.
    float scale;  // the local scale after, from 1
  } cases[] = {
      {"Headphone", 45, 0, 0, 1.0f, {0.0f, 0.215f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f},
      {"Headphone", 0, 3, 0, 1.0f, {-0.21f, -0.0021f, 0.0011f}, {-90.0f, 90.0f, 0.0f}, 1.0f},
      {"Headphone4", 0, 2, 0, 1.0f, {-0.21f, -0.0021f, 0.0011f}, {-90.0f, 90.0f, 0.0f}, 1.0f},
      {"Headphone2", 0, 0, 1, 1.0f, {0.0f, 0.215f + 0.015f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f},
      {"PoliceCap", 0, 0, 1, 1.0f, {0.0f, -2.144f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.1f},
      {"PoliceCap", 0, 0, 0, 1.0f, {0.0f, -1.946f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f},
      {"ArmyHat", 0, 5, 0, 1.0f, {-0.09f, -0.0032f, -0.0003f}, {2.0f, -90.0f, -180.0f}, 0.0f},
      {"ArmyHat", 0, 1, 1, 1.25f, {0.001f, 0.2f + 0.004f + 0.0708f, 0.013f}, {-92.6f, 5.824f, -5.92f}, 1.1f},
      {"CowboyHat", 47, 0, 0, 1.0f, {-0.12f, 0.001f, 0.0052f}, {-3.87f, -90.0f, 5.7f}, 1.0f},
      {"Neko01", 47, 0, 0, 1.0f, {0.385f, -0.0323f, 0.0067f}, {-90.0f, -180.0f, -90.0f}, 1.0f},
      {"Neko02", 0, 0, 0, 0.9f, {0.0f, -0.08f - 0.396f, 0.013f}, {0.0f, 0.0f, 0.0f}, 1.0f},
      {"Soldier_helmet", 0, 0, 1, 1.0f, {0.0f, 0.006f - 1.37f, 0.05f}, {0.0f, 0.0f, 0.0f}, 1.05f},
      {"Hairband", 45, 0, 0, 1.0f, {0.0f, -0.017f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " type " + std::to_string(k.type) + " model " + std::to_string(k.model));
    // Each row gets a new character, because type and sex are given when it is spawned. The height
    // is written before AcceEquip, which reads it for the placement.
    Character& c = person(k.model, k.type, k.sex);
    c.height = k.height;
    eng::SceneObject& hat = item(k.name);
    c.AcceEquip(&hat);
    EXPECT_TRUE(hat.getComponent<eng::Rigidbody>()->isKinematic());
    expectPlaced(hat, "Head", k.position, k.rotation);
    if (k.scale > 0.0f) {
      EXPECT_NEAR(glm::length(hat.localScale() - eng::Vec3(k.scale)), 0.0f, 1e-5f);
    }
  }
  // Model 5 has type 0 here, so the uneven scale comes from the model alone.
  Character& c = person(5);
  eng::SceneObject& army = item("ArmyHat");
  c.AcceEquip(&army);
  EXPECT_NEAR(glm::length(army.localScale() - eng::Vec3(1.45f, 1.55f, 1.25f)), 0.0f, 1e-5f);
  // The call must leave an unknown name without a parent, instead of putting it on the head with
  // some default pose as the hand and torso slots do.
  eng::SceneObject& other = item("Scarf");
  c.AcceEquip(&other);
  EXPECT_EQ(other.parent(), nullptr) << "an unlisted accessory stays where it is";
}

}  // namespace
}  // namespace game::testing
