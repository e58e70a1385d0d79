// Items carried on the body. The torso slot hangs its object on the torso bone, or on the head
// or the left hand for the items that are carried there, placed by the item's name and the rig
// (models 2 and 3 orient their bones differently from the standard rig). The hand slot holds its
// object in the right hand, or on the torso or above the head for the bag, skis, shield and
// rock; the cart is pushed with both hands. Head accessories sit on the head bone, placed for
// the wearer's height and sex, or by a fitted row for the uniformed and the second rig. Dropped
// or thrown, an object falls as a solid body again.
#include <array>
#include <string_view>

#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/player/hand_items.h"
#include "game/character/vocabulary.h"
#include "game/combat/explosives.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

enum class Bone { Torso, Head, LeftHand, RightHand };

struct Placement {
  Bone bone;
  eng::Vec3 position;
  eng::Vec3 rotation;  // Euler degrees
};

struct TorsoRow {
  std::string_view name;
  Placement standard;
  Placement second;
};

constexpr eng::Vec3 v(float x, float y, float z) { return eng::Vec3(x, y, z); }

// First matching name wins; a name without a row takes the last placement (left hand).
const TorsoRow kTorsoRows[] = {
    {"Ski", {Bone::Torso, v(0.001f, 0.082f, -0.245f), v(-99.3f, 60.8f, -52.6f)},
     {Bone::Torso, v(0.126f, -0.263f, -0.054f), v(-180.4f, 98.7f, -4.97f)}},
    // The school bag sits the same on both rigs.
    {"bag", {Bone::Torso, v(0.274f, -0.21f, -0.1f), v(26.9f, -87.6f, -5.36f)},
     {Bone::Torso, v(0.274f, -0.21f, -0.1f), v(26.9f, -87.6f, -5.36f)}},
    {"shield", {Bone::Torso, v(-0.216f, 0.065f, 0.2f), v(0.0f, -39.5f, 0.0f)},
     {Bone::Torso, v(-0.119f, 0.173f, 0.176f), v(-38.4f, -5.31f, -88.14f)}},
    {"FaceMask", {Bone::Head, v(0.0007f, -0.0038f, 0.0042f), v(0.0f, 0.0f, 0.0f)},
     {Bone::Head, v(-0.02f, -0.03f, -0.008f), v(-81.1f, 52.7f, 37.8f)}},
    {"Rock", {Bone::Head, v(0.0f, 1.0f, 0.0f), v(0.0f, 0.0f, 0.0f)},
     {Bone::Head, v(-0.94f, 0.28f, 0.19f), v(0.0f, 0.0f, 90.0f)}},
    {"Bat", {Bone::Torso, v(-0.054f, 0.086f, -0.18f), v(-73.6f, 304.0f, -192.0f)},
     {Bone::Torso, v(-0.068f, -0.235f, -0.045f), v(-178.6f, 93.7f, 30.4f)}},
    {"notepc", {Bone::Torso, v(-0.147f, 0.187f, -0.145f), v(3.85f, -206.5f, -91.6f)},
     {Bone::Torso, v(-0.043f, -0.166f, -0.115f), v(64.76f, 332.7f, -212.0f)}},
    {"Axe", {Bone::Torso, v(-0.054f, 0.086f, -0.18f), v(180.0f, -339.0f, 74.0f)},
     {Bone::Torso, v(-0.063f, -0.194f, -0.03f), v(-75.37f, 26.8f, -198.3f)}},
    {"Sword", {Bone::Torso, v(-0.15f, 0.52f, -0.07f), v(72.0f, 116.0f, -71.0f)},
     {Bone::Torso, v(-0.313f, -0.129f, 0.109f), v(-1.29f, 104.9f, -0.356f)}},
    {"katana", {Bone::Torso, v(-0.15f, 0.52f, -0.07f), v(72.0f, 116.0f, -71.0f)},
     {Bone::Torso, v(-0.515f, -0.09f, 0.1f), v(5.0f, 92.3f, 0.204f)}},
    {"BattleRifle", {Bone::Torso, v(-0.134f, 0.29f, -0.127f), v(70.0f, 78.0f, -15.0f)},
     {Bone::Torso, v(-0.068f, -0.235f, -0.045f), v(-1.4f, -86.3f, -9.94f)}},
    {"AssaultRifle", {Bone::Torso, v(-0.134f, 0.29f, -0.127f), v(70.0f, 78.0f, -15.0f)},
     {Bone::Torso, v(-0.068f, -0.235f, -0.045f), v(-1.4f, -86.3f, -9.94f)}},
    {"Shotgun", {Bone::Torso, v(-0.134f, 0.29f, -0.127f), v(70.0f, 78.0f, -15.0f)},
     {Bone::Torso, v(-0.068f, -0.235f, -0.045f), v(-1.4f, -86.3f, -9.94f)}},
    {"SMG", {Bone::Torso, v(-0.134f, 0.29f, -0.127f), v(70.0f, 78.0f, -15.0f)},
     {Bone::Torso, v(-0.134f, 0.29f, -0.127f), v(70.0f, 78.0f, -15.0f)}},
    {"Pistol", {Bone::Torso, v(0.12f, -0.14f, 0.012f), v(78.0f, 8.6f, 1.91f)},
     {Bone::Torso, v(0.12f, -0.14f, 0.012f), v(78.0f, 8.6f, 1.91f)}},
    // The second rig has no row of its own for this one: it takes the last placement.
    {"Pistol2", {Bone::Torso, v(0.12f, -0.14f, 0.012f), v(78.0f, 8.6f, 1.91f)},
     {Bone::LeftHand, v(0.1f, -0.06f, 0.021f), v(0.0f, 0.0f, 0.0f)}},
    {"Revolver", {Bone::Torso, v(0.1344f, -0.17f, 0.061f), v(-5.49f, -2.9f, 87.86f)},
     {Bone::Torso, v(0.191f, -0.026f, -0.146f), v(-81.0f, 164.26f, 14.5f)}},
    {"syringe", {Bone::Torso, v(0.177f, -0.037f, 0.01f), v(170.0f, 6.66f, -0.4f)},
     {Bone::Torso, v(0.166f, -0.0246f, -0.148f), v(-171.0f, 10.3f, -10.89f)}},
    {"tacticKnife", {Bone::Torso, v(-0.05f, 0.149f, -0.076f), v(3.2f, 0.349f, -80.0f)},
     {Bone::Torso, v(0.257f, -0.058f, -0.217f), v(-4.2f, -185.0f, -135.0f)}},
    {"Knife", {Bone::Torso, v(0.038f, 0.172f, -0.103f), v(3.9f, -19.4f, -77.8f)},
     {Bone::Torso, v(0.227f, -0.07f, -0.132f), v(5.057f, -173.0f, -131.6f)}},
    {"Lighter", {Bone::Torso, v(0.161f, -0.26f, 0.04f), v(12.6f, -100.0f, 3.3f)},
     {Bone::Torso, v(0.095f, -0.118f, 0.026f), v(82.3f, -192.0f, -93.6f)}},
    {"Broom", {Bone::Torso, v(-0.052f, 0.21f, -0.14f), v(-64.0f, -70.7f, -12.0f)},
     {Bone::Torso, v(-0.068f, -0.235f, -0.045f), v(-178.6f, 93.7f, 30.4f)}},
    {"chair", {Bone::Torso, v(0.0f, -0.222f, -0.29f), v(0.0f, 180.0f, 0.0f)},
     {Bone::Torso, v(0.0f, -0.222f, -0.29f), v(0.0f, 180.0f, 0.0f)}},
    {"Chair", {Bone::Torso, v(0.0f, -0.222f, -0.29f), v(0.0f, 180.0f, 0.0f)},
     {Bone::Torso, v(0.0f, -0.222f, -0.29f), v(0.0f, 180.0f, 0.0f)}},
    {"Neko01", {Bone::LeftHand, v(-0.059f, -0.6f, -0.01f), v(0.0f, -65.0f, 0.0f)},
     {Bone::LeftHand, v(0.12f, -0.58f, -0.014f), v(0.0f, 0.0f, 0.0f)}},
    {"Neko02", {Bone::LeftHand, v(-0.059f, -0.6f, -0.01f), v(0.0f, -65.0f, 0.0f)},
     {Bone::LeftHand, v(0.12f, -0.58f, -0.014f), v(0.0f, 0.0f, 0.0f)}},
    {"RocketLauncher", {Bone::Torso, v(0.264f, 0.33f, -0.11f), v(90.0f, 0.0f, 97.0f)},
     {Bone::Torso, v(0.145f, -0.461f, -0.137f), v(-1.4f, -86.3f, -12.6f)}},
};

// Foods, the flame gun, the cart, bombs and the rest are held in the left hand.
const TorsoRow kOtherItems = {{}, {Bone::LeftHand, v(-0.0488f, -0.0629f, 0.0206f), v(0.0f, 0.0f, 0.0f)},
                              {Bone::LeftHand, v(0.1f, -0.06f, 0.021f), v(0.0f, 0.0f, 0.0f)}};

const TorsoRow& torsoRow(std::string_view name) {
  for (const TorsoRow& r : kTorsoRows)
    if (r.name == name) return r;
  return kOtherItems;
}


struct HandRow {
  std::string_view name;
  Placement standard;
  Placement second;
};

// First matching name wins; a name without a row takes the last placement (right hand). The
// bag, skis and shield go to the torso even from the hand slot, and the rock is held above the
// head.
const HandRow kHandRows[] = {
    {"bag", {Bone::Torso, v(0.274f, -0.21f, -0.1f), v(26.9f, -87.6f, -5.36f)},
     {Bone::Torso, v(0.387f, -0.087f, -0.238f), v(5.42f, -172.18f, -88.5f)}},
    {"Ski", {Bone::Torso, v(0.198f, 0.076f, -0.096f), v(-17.837f, 17.4f, -82.5f)},
     {Bone::Torso, v(0.012f, 0.03f, -0.195f), v(-83.6f, -29.6f, 39.06f)}},
    {"shield", {Bone::Torso, v(-0.216f, 0.065f, 0.2f), v(0.0f, -39.5f, 0.0f)},
     {Bone::Torso, v(-0.119f, 0.173f, 0.176f), v(-38.4f, -5.31f, -88.14f)}},
    {"Rock", {Bone::Head, v(0.0f, 1.0f, 0.0f), v(0.0f, 0.0f, 0.0f)},
     {Bone::Head, v(-0.94f, 0.28f, 0.19f), v(0.0f, 0.0f, 90.0f)}},
    {"notepc", {Bone::RightHand, v(0.442f, 0.003f, 0.217f), v(-43.558f, -456.829f, -37.477f)},
     {Bone::RightHand, v(-0.235f, 0.293f, 0.237f), v(-4.3f, 155.6f, -8.29f)}},
    {"Sword", {Bone::RightHand, v(0.0724f, -0.0093f, -0.049f), v(0.0f, 0.0f, 191.0f)},
     {Bone::RightHand, v(-0.062f, -0.049f, -0.015f), v(-81.4f, -131.0f, -74.2f)}},
    {"chair", {Bone::RightHand, v(0.78f, 0.145f, -0.194f), v(-87.8f, 199.4f, -94.68f)},
     {Bone::RightHand, v(-0.226f, 0.652f, 0.113f), v(-179.8f, 165.5f, -5.175f)}},
    {"Chair", {Bone::RightHand, v(0.78f, 0.145f, -0.194f), v(-87.8f, 199.4f, -94.68f)},
     {Bone::RightHand, v(-0.226f, 0.652f, 0.113f), v(-179.8f, 165.5f, -5.175f)}},
    {"Knife", {Bone::RightHand, v(0.1132f, 0.0036f, 0.105f), v(75.0f, -26.763f, 49.873f)},
     {Bone::RightHand, v(-0.1224f, 0.1f, 0.013f), v(-26.2f, -189.6f, 76.6f)}},
    {"Axe", {Bone::RightHand, v(0.095f, 0.009f, 0.315f), v(52.637f, -64.62f, 24.749f)},
     {Bone::RightHand, v(-0.197f, 0.24f, -0.04f), v(-6.7f, -200.0f, 75.29f)}},
    {"Bat", {Bone::RightHand, v(0.152f, -0.033f, 0.284f), v(3.606f, 199.939f, 257.7f)},
     {Bone::RightHand, v(-0.155f, 0.393f, -0.03f), v(77.15f, 93.2f, -197.1f)}},
    {"tacticKnife", {Bone::RightHand, v(0.0673f, -0.0996f, 0.0761f), v(53.932f, -78.283f, -15.862f)},
     {Bone::RightHand, v(-0.091f, 0.106f, -0.06f), v(-26.2f, -189.6f, 76.6f)}},
    {"katana", {Bone::RightHand, v(0.036f, 0.008f, -0.252f), v(5.171f, 6.75f, -14.138f)},
     {Bone::RightHand, v(-0.0709f, -0.25f, -0.052f), v(-95.7f, 180.0f, 0.0f)}},
    {"SMG", {Bone::RightHand, v(0.0283f, -0.0174f, 0.0198f), v(-12.449f, 93.23f, 83.08f)},
     {Bone::RightHand, v(-0.0176f, 0.0177f, -0.0133f), v(4.73f, -96.0f, -9.89f)}},
    {"Revolver", {Bone::RightHand, v(0.1046f, -0.0042f, 0.0441f), v(0.133f, 2.19f, 194.79f)},
     {Bone::RightHand, v(-0.1036f, 0.0382f, -0.0071f), v(262.7f, 141.4f, 227.7f)}},
    {"Pistol", {Bone::RightHand, v(0.0574f, -0.0114f, 0.0162f), v(-11.385f, 94.729f, 92.856f)},
     {Bone::RightHand, v(-0.0513f, 0.0098f, -0.0184f), v(6.12f, -82.9f, -13.06f)}},
    {"flamegun", {Bone::RightHand, v(0.163f, -0.02f, -0.053f), v(-17.132f, 100.9f, 91.0f)},
     {Bone::RightHand, v(-0.129f, -0.0505f, -0.0048f), v(18.0f, -60.45f, 9.98f)}},
    {"BattleRifle", {Bone::RightHand, v(0.0441f, -0.0292f, -0.0016f), v(-19.291f, 101.0f, 83.984f)},
     {Bone::RightHand, v(-0.0354f, 0.0093f, -0.0236f), v(22.2f, 289.0f, 6.926f)}},
    {"AssaultRifle", {Bone::RightHand, v(0.218f, 0.029f, -0.01f), v(-14.221f, 105.561f, 82.5f)},
     {Bone::RightHand, v(-0.183f, -0.02f, 0.022f), v(22.2f, -71.0f, 6.926f)}},
    {"Shotgun", {Bone::RightHand, v(0.304f, 0.031f, -0.041f), v(-12.0f, 101.6f, 83.7f)},
     {Bone::RightHand, v(-0.279f, -0.08f, 0.06f), v(22.2f, -71.0f, 6.926f)}},
    {"Broom", {Bone::RightHand, v(0.257f, -0.036f, -0.248f), v(0.0f, -29.0f, 0.0f)},
     {Bone::RightHand, v(-0.094f, -0.0107f, -0.018f), v(-115.0f, 125.9f, -156.2f)}},
    {"Neko01", {Bone::RightHand, v(0.101f, -0.6f, 0.0f), v(0.0f, -65.0f, 0.0f)},
     {Bone::RightHand, v(0.0936f, -0.675f, -0.373f), v(0.0f, 0.0f, 0.0f)}},
    {"Neko02", {Bone::RightHand, v(0.101f, -0.6f, 0.0f), v(0.0f, -65.0f, 0.0f)},
     {Bone::RightHand, v(0.0936f, -0.675f, -0.373f), v(0.0f, 0.0f, 0.0f)}},
    {"Lighter", {Bone::RightHand, v(0.052f, -0.03f, -0.109f), v(33.0f, -60.0f, -100.0f)},
     {Bone::RightHand, v(-0.0806f, -0.093f, -0.09f), v(-24.8f, 161.9f, -9.45f)}},
    {"RocketLauncher", {Bone::RightHand, v(0.1756f, 0.0233f, -0.1906f), v(9.98f, 285.0f, -86.0f)},
     {Bone::RightHand, v(-0.169f, -0.217f, 0.0326f), v(-15.0f, -257.5f, -4.98f)}},
    {"syringe", {Bone::RightHand, v(0.0686f, -0.014f, 0.0181f), v(72.3f, 0.0f, -106.6f)},
     {Bone::RightHand, v(-0.089f, 0.1135f, -0.02f), v(4.73f, -29.5f, 6.7f)}},
};

// Foods, the mask, bombs, mines, the bowling ball, the trash box, shop goods and the rest.
const HandRow kHandOther = {{}, {Bone::RightHand, v(0.086f, -0.048f, 0.007f), v(0.0f, 0.0f, 0.0f)},
                            {Bone::RightHand, v(-0.0958f, 0.0068f, -0.0094f), v(0.0f, 0.0f, 0.0f)}};

const HandRow& handRow(std::string_view name) {
  for (const HandRow& r : kHandRows)
    if (r.name == name) return r;
  return kHandOther;
}

bool secondRig(const Character& c) { return c.model == 2 || c.model == 3; }

eng::SceneObject* boneOf(Character& c, Bone b) {
  switch (b) {
    case Bone::Torso: return c.playerTorso.get();
    case Bone::Head: return c.playerHead.get();
    case Bone::LeftHand: return c.playerLeftHand.get();
    case Bone::RightHand: return c.playerRightHand.get();
  }
  return nullptr;
}

// Head accessories: the fitted rows of the uniformed wearers and the second rig, and the rows
// placed for the wearer's height.
struct FittedHat {
  std::string_view name;
  eng::Vec3 position, rotation;
  bool scaled;
  eng::Vec3 scale;
};
const FittedHat kFittedHats[] = {
    {"PoliceCap", v(2.083f, -0.526f, -0.0011f), v(283.0f, 90.0f, 0.0f), true, v(1.11f, 1.1f, 1.1f)},
    {"ArmyHat", v(-0.09f, -0.0032f, -0.0003f), v(2.0f, -90.0f, -180.0f), true, v(1.45f, 1.55f, 1.25f)},
    {"CapHat", v(-0.1023f, -0.0027f, -0.0052f), v(-177.57f, 93.63f, -34.32f), true, v(1.4f, 1.3f, 0.9f)},
    {"CowboyHat", v(-0.12f, 0.001f, 0.0052f), v(-3.87f, -90.0f, 5.7f), false, v(1.0f, 1.0f, 1.0f)},
    {"EarFlapsHat", v(-0.12f, -0.0014f, 0.0f), v(-8.987f, -92.0f, 0.0f), true, v(0.92f, 1.13f, 1.25f)},
    {"WinterHat", v(-0.12f, 0.0f, 0.0f), v(-166.0f, 88.0f, -180.0f), false, v(1.0f, 1.0f, 1.0f)},
};

enum class Fit { Never, Fitted, SecondRig };  // when the fitted row of a height-branch name applies

struct HeadRow {
  std::string_view name;
  float x, dy, dyMale, z;
  eng::Vec3 rotation;
  float maleScale;  // 0: the scale stays
  float maleLift;
  Fit fit;
  eng::Vec3 fittedPosition, fittedRotation;
};
const HeadRow kHeadRows[] = {
    {"PoliceCap", 0.0f, -1.946f, -2.144f, 0.0f, v(0.0f, 0.0f, 0.0f), 1.1f, 0.0f, Fit::Never, {}, {}},
    {"ArmyHat", 0.001f, 0.0708f, 0.0708f, 0.013f, v(-92.6f, 5.824f, -5.92f), 1.1f, 0.004f, Fit::Never, {}, {}},
    {"CapHat", 0.0051f, 0.0961f, 0.0961f, 0.0152f, v(-92.9f, 3.45f, -3.42f), 1.1f, 0.005f, Fit::Never, {}, {}},
    {"CowboyHat", 0.0f, 0.092f, 0.092f, 0.0161f, v(-90.0f, 0.0f, 0.0f), 1.1f, 0.017f, Fit::Never, {}, {}},
    {"EarFlapsHat", 0.0f, 0.0984f, 0.0984f, 0.0136f, v(-90.0f, 0.0f, 0.0f), 1.1f, 0.005f, Fit::Never, {}, {}},
    {"WinterHat", 0.0f, 0.107f, 0.107f, 0.0159f, v(-90.0f, 0.0f, 0.0f), 1.1f, 0.005f, Fit::Never, {}, {}},
    {"Neko01", 0.0f, -0.396f, -0.396f, 0.013f, v(0.0f, 0.0f, 0.0f), 0.0f, 0.015f, Fit::Fitted,
     v(0.385f, -0.0323f, 0.0067f), v(-90.0f, -180.0f, -90.0f)},
    {"Neko02", 0.0f, -0.396f, -0.396f, 0.013f, v(0.0f, 0.0f, 0.0f), 0.0f, 0.015f, Fit::Fitted,
     v(0.385f, -0.0323f, 0.0067f), v(-90.0f, -180.0f, -90.0f)},
    {"Headphone", 0.0f, 0.215f, 0.215f, 0.0f, v(0.0f, 0.0f, 0.0f), 0.0f, 0.015f, Fit::SecondRig,
     v(-0.21f, -0.0021f, 0.0011f), v(-90.0f, 90.0f, 0.0f)},
    {"Hairband", 0.0f, -0.017f, -0.017f, 0.0f, v(0.0f, 0.0f, 0.0f), 0.0f, 0.015f, Fit::SecondRig,
     v(0.0f, 0.0f, 0.0f), v(-90.0f, 90.0f, 0.0f)},
    {"Soldier_helmet", 0.0f, -1.37f, -1.37f, 0.05f, v(0.0f, 0.0f, 0.0f), 1.05f, 0.006f, Fit::SecondRig,
     v(1.34f, 0.0228f, 0.0f), v(-90.0f, 90.0f, 0.0f)},
};

// The headphones of the unlocked colours, "Headphone2" to "Headphone6", sit as "Headphone" does.
std::string_view headName(std::string_view name) {
  if (name.size() == 10 && name.starts_with("Headphone") && name[9] >= '2' && name[9] <= '6')
    return "Headphone";
  return name;
}

}  // namespace

namespace hand {

void setOff(eng::SceneObject& ob) {
  const std::string& n = ob.name();
  if (n == "TimeBomb" || n == "BigTimeBomb")
    if (TimeBomb* b = ob.getComponent<TimeBomb>()) b->trigger = true;
  if (n == "Mine" || n == "BigMine")
    if (Mime* m = ob.getComponent<Mime>()) m->trigger = true;
}

void release(eng::SceneObject& ob) {
  ob.setParent(nullptr, true);
  if (eng::Rigidbody* body = ob.getComponent<eng::Rigidbody>()) body->setKinematic(false);
  eng::Collider* solid = ob.getComponent<eng::BoxCollider>();
  if (!solid) solid = ob.getComponent<eng::CapsuleCollider>();
  if (!solid) solid = ob.getComponent<eng::SphereCollider>();
  if (solid) solid->setTrigger(false);
}

}  // namespace hand

void Character::itemEquipTorso(eng::SceneObject* ob) {
  if (!ob) return;
  if (eng::Rigidbody* body = ob->getComponent<eng::Rigidbody>()) body->setKinematic(true);
  eng::SceneObject* torso = playerTorso.get();
  if (!torso) return;
  ob->setParent(torso, true);
  const TorsoRow& row = torsoRow(ob->name());
  const Placement& p = (model == 2 || model == 3) ? row.second : row.standard;
  eng::SceneObject* bone = torso;
  if (p.bone == Bone::Head) bone = playerHead.get();
  if (p.bone == Bone::LeftHand) bone = playerLeftHand.get();
  // A rig without that bone keeps the item on the torso rather than dropping it in the world.
  if (bone && bone != torso) ob->setParent(bone, true);
  ob->setLocalPosition(p.position);
  ob->setLocalEulerAngles(p.rotation);
  // A mask worn on the head hides the wearer's name on its label.
  if (ob->name() == "FaceMask") StatusNameUpdate();
}

void Character::itemEquipRightHand(eng::SceneObject* ob) {
  if (!ob) return;
  // A character standing in or riding the object gets off it first.
  eng::SceneObject& self = object();
  if (&self.root() == ob) {
    self.setParent(nullptr, true);
    if (isBus && ob->name() == busName) isBus = false;
  }
  if (eng::Rigidbody* body = ob->getComponent<eng::Rigidbody>()) body->setKinematic(true);
  // The slot always names what the hand holds, so a caller that writes the slot first and one
  // that leaves it to this call end the same.
  holdItem = ob;
  isItemHave = itemNumber(ob->name());
  if (ob->name() == "FaceMask") StatusNameUpdate();
  if (ob->name() == "cart") {
    // Pushed with both hands: the hand IK follows the two grips.
    BikeRightGrip = FindDeep(ob, "RightGrip");
    BikeLeftGrip = FindDeep(ob, "LeftGrip");
    ob->setParent(&self, true);
    ob->setLocalPosition(v(0.0f, -0.022f, 0.81f));
    ob->setLocalEulerAngles(v(0.0f, 0.0f, 0.0f));
    if (eng::SceneObject* g = BikeLeftGrip.get()) g->setLocalPosition(v(-0.183f, 1.095f, -0.537f));
    if (eng::SceneObject* g = BikeRightGrip.get()) g->setLocalPosition(v(0.179f, 1.097f, -0.531f));
    return;
  }
  const HandRow& row = handRow(ob->name());
  const Placement& p = secondRig(*this) ? row.second : row.standard;
  // A rig without that bone leaves the object where it is.
  eng::SceneObject* bone = boneOf(*this, p.bone);
  if (!bone) return;
  ob->setParent(bone, true);
  ob->setLocalPosition(p.position);
  ob->setLocalEulerAngles(p.rotation);
  if (ob->name() == "BattleRifle") ob->setLocalScale(v(0.9f, 0.9f, 0.9f));
}

void Character::itemPickup() { itemEquipRightHand(holdItem.get()); }

int Character::itemNumber(std::string_view name) {
  for (size_t i = 0; i < vocabulary::foods.size(); ++i)
    if (vocabulary::foods[i] == name) return static_cast<int>(i);
  for (size_t i = 0; i < tables::weapons22.size(); ++i)
    if (name == tables::weapons22[i]) return 100 + static_cast<int>(i);
  for (size_t i = 0; i < vocabulary::otherItems.size(); ++i)
    if (vocabulary::otherItems[i] == name) return 200 + static_cast<int>(i);
  return -1;
}

bool Character::isSwingWeapon() const {
  const eng::SceneObject* ob = holdItem.get();
  if (!ob) return false;
  // The two knives stab.
  if (isItemHave == 102 || isItemHave == 105) return false;
  if (ob->name() == "trashbox" || ob->name() == "notepc") return true;
  return isItemHave >= 100 && isItemHave <= 106;
}

bool Character::isDrink(const eng::SceneObject* ob) {
  if (!ob) return false;
  const std::string& n = ob->name();
  return n == "Cola" || n == "water_bottle" || n == "Milk";
}

void Character::ItemDrop() {
  eng::SceneObject* ob = holdItem.get();
  if (!ob) return;
  hand::setOff(*ob);
  hand::release(*ob);
  if (no == Main::playerNo && isAimWeapon()) AimWeaponOff();
  holdItem = nullptr;
  isItemHave = -1;
}

void Character::ItemDrop2() {
  eng::SceneObject* ob = holdItem2.get();
  if (!ob) return;
  hand::setOff(*ob);
  hand::release(*ob);
  holdItem2 = nullptr;
  isItemHave2 = -1;
  // A mask leaving the body shows the wearer's name again.
  StatusNameUpdate();
}

void Character::AimWeaponOff() {
  Main::isGunUse = false;
  npc::setBool(*this, "Aim", false);
  npc::setBool(*this, "AimP", false);
  gunLine(eng::Vec3(0.0f), eng::Vec3(0.0f));
  if (eng::Image* i = crosshair.get()) i->setEnabled(false);
  if (eng::Image* i = crosshair2.get()) i->setEnabled(false);
}

void Character::AcceEquip(eng::SceneObject* ob) {
  if (!ob) return;
  if (eng::Rigidbody* body = ob->getComponent<eng::Rigidbody>()) body->setKinematic(true);
  eng::SceneObject* head = playerHead.get();
  const std::string_view name = headName(ob->name());
  const bool fitted = type == 45 || type == 47 || model > 1;
  if (fitted) {
    for (const FittedHat& h : kFittedHats) {
      if (h.name != name) continue;
      if (!head) return;
      ob->setParent(head, true);
      ob->setLocalPosition(h.position);
      ob->setLocalEulerAngles(h.rotation);
      if (h.scaled) ob->setLocalScale(h.scale);
      return;
    }
  }
  for (const HeadRow& r : kHeadRows) {
    if (r.name != name) continue;
    if (!head) return;
    const bool useFitted = (r.fit == Fit::Fitted && fitted) || (r.fit == Fit::SecondRig && secondRig(*this));
    if (useFitted) {
      ob->setParent(head, true);
      ob->setLocalPosition(r.fittedPosition);
      ob->setLocalEulerAngles(r.fittedRotation);
      return;
    }
    float y0 = (height - 1.0f) * 0.8f;
    float dy = r.dy;
    if (sex == 1) {
      if (r.maleScale > 0.0f) ob->setLocalScale(ob->localScale() * r.maleScale);
      y0 += r.maleLift;
      dy = r.dyMale;
    }
    ob->setParent(head, true);
    ob->setLocalPosition(v(r.x, y0 + dy, r.z));
    ob->setLocalEulerAngles(r.rotation);
    return;
  }
}

void Character::itemDelete() {
  // A hand whose number is -1 while it holds an object belongs to a routine that is using it.
  if (isItemHave < 0) return;
  if (eng::SceneObject* ob = holdItem.get()) world().destroy(ob);
  holdItem = nullptr;
  isItemHave = -1;
}

}  // namespace game
