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

struct ItemsTest : GameFixture {
  // A character with the four bones the items hang on and a name label.
  Character& person(int model = 0, int type = 0, int sex = 0) {
    Character& c = spawn(type, sex);
    c.model = model;
    c.main = main;
    eng::SceneObject& o = c.object();
    c.playerTorso = &world.createObject("Spine", &o);
    c.playerHead = &world.createObject("Head", c.playerTorso.get());
    c.playerLeftHand = &world.createObject("LeftHand", c.playerTorso.get());
    c.playerRightHand = &world.createObject("RightHand", c.playerTorso.get());
    c.StatusText = &world.createObject("StatusText", &o).addComponent<eng::TextMesh>();
    return c;
  }
  eng::SceneObject& item(const std::string& name) {
    eng::SceneObject& ob = world.createObject(name);
    ob.addComponent<eng::Rigidbody>();
    ob.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.isTrigger = true});
    return ob;
  }
};

void expectPlaced(const eng::SceneObject& ob, const char* bone, eng::Vec3 position, eng::Vec3 rotation) {
  ASSERT_NE(ob.parent(), nullptr);
  EXPECT_EQ(ob.parent()->name(), bone);
  EXPECT_NEAR(glm::length(ob.localPosition() - position), 0.0f, 1e-5f);
  EXPECT_NEAR(std::abs(glm::dot(ob.localRotation(), eng::euler(rotation))), 1.0f, 1e-5f);
}

TEST(ItemEuler, AnglesTurnAsThePlacementsExpect) {
  const eng::Vec3 fwd(0.0f, 0.0f, 1.0f);
  EXPECT_NEAR(glm::length(eng::euler(eng::Vec3(90.0f, 0.0f, 0.0f)) * fwd - eng::Vec3(0.0f, -1.0f, 0.0f)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(eng::euler(eng::Vec3(0.0f, 90.0f, 0.0f)) * fwd - eng::Vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-5f);
}

// Every catalogue name: its number, and the swing, food, drink and gun tests with it in the hand.
TEST_F(ItemsTest, CatalogueNumbersAndKinds) {
  struct Case {
    const char* name;
    int no;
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
  EXPECT_FALSE(Character::isDrink(nullptr));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Character::itemNumber(k.name), k.no);
    eng::SceneObject& ob = item(k.name);
    EXPECT_EQ(Character::isFoods(&ob), k.food);
    EXPECT_EQ(Character::isDrink(&ob), k.drink);
    c.itemEquipRightHand(&ob);
    EXPECT_EQ(c.holdItem.get(), &ob);
    EXPECT_EQ(c.isItemHave, k.no) << "the hand names what it holds";
    EXPECT_EQ(c.isSwingWeapon(), k.swing);
    EXPECT_EQ(c.isAimWeapon(), k.gun);
    c.itemDelete();
    if (k.no < 0) c.ItemDrop();
  }
}

// The hand placements: a row per bone kind on both rigs, the rows that leave the hand, the
// fallback rows and the rifle's scale. Model 5 takes the standard rig.
TEST_F(ItemsTest, HandPlacementByNameAndRig) {
  struct Case {
    const char* name;
    int model;
    const char* bone;
    eng::Vec3 position, rotation;
  } cases[] = {
      {"Ski", 0, "Spine", {0.198f, 0.076f, -0.096f}, {-17.837f, 17.4f, -82.5f}},
      {"Ski", 2, "Spine", {0.012f, 0.03f, -0.195f}, {-83.6f, -29.6f, 39.06f}},
      {"bag", 1, "Spine", {0.274f, -0.21f, -0.1f}, {26.9f, -87.6f, -5.36f}},
      {"bag", 3, "Spine", {0.387f, -0.087f, -0.238f}, {5.42f, -172.18f, -88.5f}},
      {"shield", 0, "Spine", {-0.216f, 0.065f, 0.2f}, {0.0f, -39.5f, 0.0f}},
      {"Rock", 0, "Head", {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {"Rock", 3, "Head", {-0.94f, 0.28f, 0.19f}, {0.0f, 0.0f, 90.0f}},
      {"Sword", 5, "RightHand", {0.0724f, -0.0093f, -0.049f}, {0.0f, 0.0f, 191.0f}},
      {"Sword", 2, "RightHand", {-0.062f, -0.049f, -0.015f}, {-81.4f, -131.0f, -74.2f}},
      {"Chair", 0, "RightHand", {0.78f, 0.145f, -0.194f}, {-87.8f, 199.4f, -94.68f}},
      {"chair", 3, "RightHand", {-0.226f, 0.652f, 0.113f}, {-179.8f, 165.5f, -5.175f}},
      {"notepc", 0, "RightHand", {0.442f, 0.003f, 0.217f}, {-43.558f, -456.829f, -37.477f}},
      {"tacticKnife", 2, "RightHand", {-0.091f, 0.106f, -0.06f}, {-26.2f, -189.6f, 76.6f}},
      {"Neko02", 0, "RightHand", {0.101f, -0.6f, 0.0f}, {0.0f, -65.0f, 0.0f}},
      {"Revolver", 2, "RightHand", {-0.1036f, 0.0382f, -0.0071f}, {262.7f, 141.4f, 227.7f}},
      {"syringe", 0, "RightHand", {0.0686f, -0.014f, 0.0181f}, {72.3f, 0.0f, -106.6f}},
      {"Cola", 0, "RightHand", {0.086f, -0.048f, 0.007f}, {0.0f, 0.0f, 0.0f}},
      {"trashbox", 3, "RightHand", {-0.0958f, 0.0068f, -0.0094f}, {0.0f, 0.0f, 0.0f}},
      {"unknown", 1, "RightHand", {0.086f, -0.048f, 0.007f}, {0.0f, 0.0f, 0.0f}},
  };
  Character& c = person();
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " model " + std::to_string(k.model));
    c.model = k.model;
    eng::SceneObject& ob = item(k.name);
    c.itemEquipRightHand(&ob);
    EXPECT_TRUE(ob.getComponent<eng::Rigidbody>()->isKinematic());
    expectPlaced(ob, k.bone, k.position, k.rotation);
    EXPECT_NEAR(glm::length(ob.localScale() - eng::Vec3(1.0f)), 0.0f, 1e-5f) << "parenting keeps the scale";
  }
  for (int model : {0, 2}) {
    c.model = model;
    eng::SceneObject& rifle = item("BattleRifle");
    c.itemEquipRightHand(&rifle);
    EXPECT_NEAR(glm::length(rifle.localScale() - eng::Vec3(0.9f)), 0.0f, 1e-6f);
  }
}

// The same skis go onto the torso at another place from the torso slot; a food from the torso
// slot goes to the left hand.
TEST_F(ItemsTest, TorsoSlotPlacementDiffersFromTheHand) {
  Character& c = person();
  eng::SceneObject& ski = item("Ski");
  c.itemEquipTorso(&ski);
  expectPlaced(ski, "Spine", {0.001f, 0.082f, -0.245f}, {-99.3f, 60.8f, -52.6f});
  c.model = 2;
  eng::SceneObject& cola = item("Cola");
  c.itemEquipTorso(&cola);
  expectPlaced(cola, "LeftHand", {0.1f, -0.06f, 0.021f}, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(c.isItemHave2, -1) << "the caller writes the torso slot";
}

// Taking the cart gets the character off what it stood in and puts both hands on the grips.
TEST_F(ItemsTest, CartIsPushedWithBothGrips) {
  Character& c = person(2);
  eng::SceneObject& cart = item("cart");
  eng::SceneObject& handle = world.createObject("handle", &cart);
  eng::SceneObject& right = world.createObject("cartRightGrip", &handle);
  eng::SceneObject& left = world.createObject("cartLeftGrip", &handle);
  c.object().setParent(&cart, true);
  c.isBus = true;
  c.busName = "cart";
  c.itemEquipRightHand(&cart);
  EXPECT_EQ(c.object().parent(), nullptr);
  EXPECT_FALSE(c.isBus);
  EXPECT_EQ(cart.parent(), &c.object());
  EXPECT_NEAR(glm::length(cart.localPosition() - eng::Vec3(0.0f, -0.022f, 0.81f)), 0.0f, 1e-5f);
  EXPECT_EQ(c.BikeRightGrip.get(), &right);
  EXPECT_EQ(c.BikeLeftGrip.get(), &left);
  EXPECT_NEAR(glm::length(right.localPosition() - eng::Vec3(0.179f, 1.097f, -0.531f)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(left.localPosition() - eng::Vec3(-0.183f, 1.095f, -0.537f)), 0.0f, 1e-5f);
  EXPECT_EQ(c.isItemHave, 124);
}

// Dropping lets the object fall solid where it is; the player's drop of a gun ends aiming.
TEST_F(ItemsTest, DropsFallSolidAndEndAiming) {
  spawnCast(Main::playerNo);
  Character& p = person();
  ASSERT_EQ(p.no, Main::playerNo);
  auto& ui = world.createObject("Canvas");
  p.crosshair = &world.createObject("crosshair", &ui).addComponent<eng::Image>();
  p.crosshair2 = &world.createObject("crosshair2", &ui).addComponent<eng::Image>();
  eng::SceneObject& gun = item("Pistol");
  p.itemEquipRightHand(&gun);
  Main::isGunUse = true;
  const eng::Vec3 at = gun.position();
  p.ItemDrop();
  EXPECT_EQ(gun.parent(), nullptr);
  EXPECT_NEAR(glm::length(gun.position() - at), 0.0f, 1e-5f);
  EXPECT_FALSE(gun.getComponent<eng::Rigidbody>()->isKinematic());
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
  Main::isGunUse = true;
  other.ItemDrop();
  EXPECT_TRUE(Main::isGunUse);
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
  c.itemEquipRightHand(&big);
  EXPECT_FALSE(fuse.trigger) << "carried, not set off";
  c.ItemDrop();
  EXPECT_TRUE(fuse.trigger);

  eng::SceneObject& mine = item("Mine");
  Mime& armed = mine.addComponent<Mime>();
  c.holdItem2 = &mine;
  c.isItemHave2 = 115;
  c.itemEquipTorso(&mine);
  c.ItemDrop2();
  EXPECT_TRUE(armed.trigger);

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
  c.StatusNameUpdate();
  const std::string named = c.StatusText->text();
  eng::SceneObject& mask = item("FaceMask");
  c.holdItem2 = &mask;
  c.isItemHave2 = 122;
  c.itemEquipTorso(&mask);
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
  c.isItemHave = -1;
  c.itemDelete();
  EXPECT_EQ(c.holdItem.get(), &cake);
  c.setEnabled(false);  // only the world's end of frame runs, which would remove a deleted object
  world.step();
  ASSERT_EQ(c.holdItem.get(), &cake) << "still in the world";
  EXPECT_EQ(cake.parent()->name(), "RightHand");
  c.isItemHave = 2;
  eng::Ref<eng::SceneObject> eaten = &cake;
  c.itemDelete();
  EXPECT_EQ(c.holdItem.get(), nullptr);
  EXPECT_EQ(c.isItemHave, -1);
  world.step();
  EXPECT_EQ(eaten.get(), nullptr) << "removed from the world";
}

// The delayed pickup attaches whatever the hand slot holds by then.
TEST_F(ItemsTest, PickupAttachesTheHandObject) {
  Character& c = person();
  eng::SceneObject& bat = item("Bat");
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
  c.holdItem2 = c.holdItem;
  c.itemEquipTorso(c.holdItem2.get());
  c.isItemHave = 103;
  c.holdItem = &axe;
  c.itemEquipRightHand(&axe);
  EXPECT_EQ(c.isItemHave, 103);
  EXPECT_EQ(c.isItemHave2, 108);
  expectPlaced(pistol, "Spine", {0.12f, -0.14f, 0.012f}, {78.0f, 8.6f, 1.91f});
  expectPlaced(axe, "RightHand", {0.095f, 0.009f, 0.315f}, {52.637f, -64.62f, 24.749f});
  EXPECT_TRUE(c.isSwingWeapon());

  // Swap.
  std::swap(c.isItemHave, c.isItemHave2);
  eng::Ref<eng::SceneObject> was = c.holdItem;
  c.holdItem = c.holdItem2;
  c.holdItem2 = was;
  c.itemEquipTorso(c.holdItem2.get());
  c.itemEquipRightHand(c.holdItem.get());
  EXPECT_EQ(c.isItemHave, 108);
  EXPECT_EQ(c.holdItem.get(), &pistol);
  EXPECT_EQ(c.isItemHave2, 103);
  expectPlaced(axe, "Spine", {-0.054f, 0.086f, -0.18f}, {180.0f, -339.0f, 74.0f});
  expectPlaced(pistol, "RightHand", {0.0574f, -0.0114f, 0.0162f}, {-11.385f, 94.729f, 92.856f});
  EXPECT_FALSE(c.isSwingWeapon());
  EXPECT_TRUE(c.isAimWeapon());

  // Stow into an emptied torso.
  c.ItemDrop2();
  c.isItemHave2 = c.isItemHave;
  c.holdItem2 = c.holdItem;
  c.itemEquipTorso(c.holdItem2.get());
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
    int type, model, sex;
    float height;
    eng::Vec3 position, rotation;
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
  Character& c = person(5);
  eng::SceneObject& army = item("ArmyHat");
  c.AcceEquip(&army);
  EXPECT_NEAR(glm::length(army.localScale() - eng::Vec3(1.45f, 1.55f, 1.25f)), 0.0f, 1e-5f);
  eng::SceneObject& other = item("Scarf");
  c.AcceEquip(&other);
  EXPECT_EQ(other.parent(), nullptr) << "an unlisted accessory stays where it is";
}

}  // namespace
}  // namespace game::testing
