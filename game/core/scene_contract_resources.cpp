// The resources the game instantiates by path (assets/resources/<path>.json).
#include <array>

#include "game/core/scene_contract.h"

namespace game::scene_contract {

namespace {
// Each entry is the path exactly as a lookup spells it, so "Cola" and "foods/Cola" are two
// resources, and so are "chair" and "Chair". Hair numbers are appended to "Hair00" without
// padding: Hair009 is followed by Hair0010. The size is written by hand and must grow with the
// list. One name more than 195 does not compile, but a size larger than the list does, and the
// unfilled places at the end are then empty names that a check would try to find as resources.
constexpr std::array<std::string_view, 195> kResources = {
    // Character models: complete templates, the shell, the body pairs of the rig families, extras.
    "Sorvane/f02_h_noRag", "Sorvane/f02_h_rag", "Sorvane/m01_h_noRag", "Sorvane/m01_h_rag",
    "Sorvane/ZomOyaji_noRag", "Sorvane/ZomOyaji_rag", "Sorvane/npc", "Sorvane/f02_h_tomoka",
    "Sorvane/f05_h_satomi", "Sorvane/m01_h_satosi", "Mod/shejing", "Sorvane/ZomOyaji", "Sorvane/m01_h",
    "Sorvane/f02_h", "Sorvane/sakura", "Sorvane/naoko", "Sorvane/p_Naoko", "Sorvane/p_Sakura",
    "Sorvane/netGhost", "Sorvane/ArmBand",
    // Foods, by their catalogue names and by the names the gift exchange sends.
    "foods/Cola", "foods/water_bottle", "foods/Cake", "foods/Donuts", "foods/Hambuger", "foods/HamEgg",
    "foods/IceCream", "foods/Milk", "foods/Waffle", "foods/conserv", "foods/fish", "foods/Cauldron",
    "foods/Pumpkin", "foods/medicine", "foods/Tuna", "foods/Shark", "foods/可乐", "foods/水瓶", "foods/蛋糕",
    "foods/甜甜圈", "foods/汉堡", "foods/火腿煎蛋", "foods/冰淇淋", "foods/牛奶", "foods/华夫饼", "foods/罐头", "foods/鱼",
    "foods/锅菜", "foods/南瓜",
    // Hair, glasses and hats, put under the head bone.
    "hairs/megane", "hairs/megane2", "hairs/megane3", "hairs/Hair001", "hairs/Hair002", "hairs/Hair003",
    "hairs/Hair004", "hairs/Hair005", "hairs/Hair006", "hairs/Hair007", "hairs/Hair008", "hairs/Hair009",
    "hairs/Hair0010", "hairs/Hair0011", "hairs/Hair0012", "hairs/Hair0013", "hairs/Hair0014",
    "hairs/Hair0015", "hairs/Hair0016", "hairs/Hair0017", "hairs/Hair0018", "hairs/Hair0019",
    "hairs/Hair0020", "hairs/Hair0021", "hairs/Hair0022", "hairs/Hair0023", "hairs/Hair0024",
    "hairs/Hair0025", "hats/ArmyHat", "hats/CapHat", "hats/CowboyHat", "hats/EarFlapsHat", "hats/WinterHat",
    "hats/PoliceCap",
    // Town pieces of the generator and the fence.
    "StoneFence_Wall_LOD2", "Road/Street1Lane30m", "Road/Street1Lane60m", "Road/Street1Lane90m",
    "Road/CrossT", "Road/CrossX", "House/cornerterrace1c", "House/cornerterrace1cm", "House/terraced1a",
    "House/terraced1am", "House/terraced1c", "House/terraced1cm", "House/terraced3c", "House/terraced3cm",
    "House/terraced4a", "House/terraced4am", "House3/terracedcorner3story1", "House3/modernterrace3story1cm",
    "House3/modernterrace3story1", "House3/modernterrace3story1c", "House3/modernterrace3story1m",
    "House3/modernterrace3story2", "House3/modernterrace3story2m", "House3/modernterrace3story3",
    "House3/modernterrace3story3m", "House3/modernterrace3story4b", "House3/modernterrace3story4c",
    "building/build_1", "building/build_2", "building/build_3",
    // Items, shop goods, accessories, effects, projectiles, weather, floating text and UI rows.
    "Cola", "water_bottle", "Cake", "Donuts", "Hambuger", "HamEgg", "IceCream", "Milk", "Waffle", "conserv",
    "fish", "Cauldron", "Pumpkin", "medicine", "Sword", "chair", "Knife", "Axe", "Bat", "tacticKnife",
    "katana", "BattleRifle", "Pistol", "Broom", "Rock", "Neko01", "Neko02", "lowball", "Lighter", "Mine",
    "BigMine", "TimeBomb", "BigTimeBomb", "RocketLauncher", "trashbox", "syringe", "FaceMask", "shield",
    "cart", "notepc", "SMG", "AssaultRifle", "Shotgun", "Revolver", "flamegun", "vaulting horse", "item",
    "Chair", "Ski", "bag", "desk01", "desk02", "Headphone", "Headphone2", "Headphone3", "Headphone4",
    "Headphone5", "Headphone6", "Soldier_helmet", "Hairband", "Umbrella", "Umbrella2", "Eff_Blood_1",
    "HeartEffect", "GunFire", "Eff_Fire_Fix", "Explosion", "Smoke", "Urine", "Blood", "Bullet", "NPCBullet",
    "PoliceBullet", "FireBullet", "Rocket", "cartridge", "Rain Storm Parent Mobile",
    "Lightning Parent Mobile", "Snow Blizzard Parent Mobile", "point", "Node", "Node2",
};
}  // namespace

// Hands out a view of the constant table itself. The array has static storage and its names are
// string literals, so the span and the names in it stay valid for the whole run and callers may
// keep them. Nothing is built on the first call, unlike the lists for the canvas and the school
// scene, which assemble their paths at run time. The length of the span comes from the array type,
// so a new entry needs no change here.
std::span<const std::string_view> resources() { return kResources; }

}  // namespace game::scene_contract
