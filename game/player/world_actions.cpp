// The world's objects in the player's chain: the lift, the scale and the height gauge, the
// mission reward, the changing room, the balls, the bus stop, the shop counter, boarding,
// reloading and the pick-ups. Each context shows its prompt in ActionText1 (the reload and the
// skis' leaving in ActionText2) and ends the frame once its condition holds, unless it says the
// chain goes on. The rides the lift and the vaulting horse start are in lift_vault.cpp.
//
// Money: Japanese texts write yen, the second variant dollars, yen / 100 with one decimal unless
// the amount is a whole number of dollars ("$2.5" for 250, "$5" for 500).
#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/number_text.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"
#include "game/world/chair.h"
#include "game/world/item_records.h"

namespace game {

namespace {

using Context = Character::Context;

constexpr float kLiftReach = 2.0f;        // m
constexpr float kMeasureReach = 0.6f;
constexpr float kDeskReach = 1.2f;
constexpr float kPrincipalReach = 1.5f;
constexpr float kDressReach = 1.2f;
constexpr float kFootballReach = 0.6f;
constexpr float kBallReach = 1.0f;
constexpr float kBusStopReach = 0.6f;
constexpr float kCounterReach = 0.6f;
constexpr float kClerkReach = 2.0f;       // the clerk further than this from the counter is away
constexpr float kNoClerk = 99.0f;
constexpr float kSmallVehicleReach = 1.2f, kLargeVehicleReach = 2.0f;
constexpr float kStrikeDelay = 0.4f;      // s of frame time: the ball moves with the blow
constexpr float kRollChange = 1.4f;       // s: the costume changes once the Roll is over
constexpr float kPickupDelay = 0.5f;      // s to the hand
constexpr int kKick2Odds = 300;           // of 1000 presses at the football
constexpr int kBulletPrice = 500, kCafePrice = 120, kCafeOrderMoney = 150;
constexpr int kZombieBody = 100, kSecondZombieBody = 200;
constexpr int kSecondZombieType = 54;
constexpr float kTheftAnger = -30.0f;
constexpr int kOwnChairMission = 0, kTheftMission = 5;
constexpr int kMedicineHand = 13;         // the item number of a medicine bottle in the hand
constexpr int kSeatOdds = 7000;           // of 10000: "SitDown" rather than "SitDown2"
constexpr float kLooseChairSeat = 0.3f;   // m in front of a loose chair
constexpr eng::Vec3 kBagOnDesk{0.39f, 0.055f, 0.0018f};
constexpr eng::Vec3 kBagOnDeskTurn{0.0f, 90.0f, 0.0f};
constexpr eng::Color kYellow{1.0f, 1.0f, 0.0f, 1.0f};
constexpr eng::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

constexpr Text kLiftPrompt{"(A)リフトに乗る", "(A)乘坐电梯"};
constexpr Text kScalePrompt{"(A)体重測る", "(A)测量体重"};
constexpr Text kWeightSaid{"体重", "体重\n"};
constexpr Text kGaugePrompt{"(A)身長測る", "(A)测量身高"};
constexpr Text kHeightSaid{"身長", "身高\n"};
constexpr Text kRewardPrompt{"(A)ミッション報酬受け取り", "(A)领取任务奖励"};
constexpr std::string_view kDressPrompt = "(A)更换服装";
constexpr std::string_view kFootballPrompt = "(A)踢球";
constexpr std::string_view kPunchBallPrompt = "(A)Punch ball";
constexpr std::string_view kKickBallPrompt = "(A)Kick ball";
constexpr std::string_view kBusPrompt = "(A)Take the Bus";
constexpr Text kNoClerkText{"店員がいないので\n買えない", "You can't buy\nbecause no clerk"};
constexpr Text kSellZombie{"(A)ゾンビを売る(+100円)", "(A)sell zombie(+$1)"};
constexpr Text kSellSecondZombie{"(A)ゾンビを売る(+200円)", "(A)sell zombie(+$2)"};
constexpr Text kClerkThanks{"ありがとう\n買い取りました", "谢谢"};
constexpr Text kZombiePaid{"+100円", "+$1"};
constexpr Text kSecondZombiePaid{"+200円", "+$2"};
constexpr Text kNoBulletMoney{"所持金が足りない(500円)", "Not enough money($5)"};
constexpr Text kBulletPrompt{"(A)弾丸を買う(500円)", "(A)Buy bullets($5)"};
constexpr Text kBulletPaid{"-500円", "-$5"};
constexpr std::string_view kReloadPrompt = "(A)Reload";
constexpr std::string_view kVaultPrompt = "(A)斗蓬箱";
constexpr Text kCartPrompt{"(A)カートを使う", "(A)使用手推车 "};
constexpr Text kCafePaid{"-120円", "-$1.2"};
constexpr Text kChairPrompt{"(A)座る", "(A)Sitdown"};
constexpr Text kOrderAfter{"を頂戴", ""};
constexpr Text kOrderBefore{"", "我想要一份 "};
constexpr Text kLeaveBoard{"(A)ボードを降りる", "(A)从上面下来"};
constexpr Text kBoardPrompt{"ボード\n(A)乗る (B)拾う", "选择\n(A)乘坐 (B)接载"};
constexpr Text kSteal{"(B)盗む ", "(B)偷窃"};
constexpr std::string_view kStealTranslated = "(B)偷窃";
constexpr Text kLooseChair{"(A)拾う ", "(A)捡起 椅子\n(B)坐下", "(A)拾取 椅子\n(B)坐下"};
constexpr std::string_view kLooseChairAfter = "\n(B)座る";
constexpr Text kPickUp{"(A)拾う ", "(A)捡起 "};
constexpr std::string_view kPickUpMedicineTranslated = "(A)捡起 药";
constexpr Text kStore{"(A)拾う ", "(A)拾取 "};
constexpr Text kNeverForgive{"ゆるせない！", "I'll never forgive you"};
constexpr Text kDraw{"(A)吸う ", "(A)吸 "};
constexpr Text kDrawnAfter{"を吸った", ""};
constexpr Text kDrawnBefore{"", "我注射器吸取了 "};
constexpr Text kSyringeHint{"薬液を注射器で吸えば注射できる", "你可以在吸取 解药后注射。"};
constexpr Text kMedicineHint{"薬液を注射器で吸えば注射できる", "你可以在吸取解药后注射。"};
constexpr Text kCauldronHint{"ゾンビ同級生を人間に戻せる", "你可以将僵尸同学恢复为人类"};
constexpr Text kAxeHint{"斧なら這いずるゾンビを攻撃できる", "你可以用斧头攻击爬行僵尸。"};
constexpr Text kPistolHint{"ピストルを渡せば同級生も戦う", "如果你给同学一把手枪，他们会攻击僵尸。"};
constexpr Text kBulletHint{"追加弾丸は売店で買えます", "你可以在学校商店购买备用子弹。"};
constexpr Text kNotEnoughBefore{"お金が足りない(", "钱不够($"};
constexpr Text kNotEnoughAfter{"円)", ")"};
constexpr Text kBuyBefore{"(A)", "(A)购买 "};
constexpr Text kBuyMiddle{"を買う(", "($"};
constexpr Text kBuyAfter{"円)", ")"};
// The medicine goods by kind; another kind has no name.
constexpr std::array<Text, 6> kMedicineGoods{{{"毒薬", "毒药"},
                                              {"蘇生薬", "生存液体"},
                                              {"睡眠薬", "睡眠液体"},
                                              {"ゾンビ薬", "僵尸液体"},
                                              {"利尿薬", "利尿剂"},
                                              {"抗ゾンビ薬", "抗僵尸液体"}}};

// The vehicles' second texts by object name.
struct VehicleName {
  std::string_view name;
  std::string_view second;
};
constexpr std::array<VehicleName, 5> kVehicleNames{{{"mountine_bike2", "(A)骑乘 自行车"},
                                                    {"Scooter", "(A)骑乘 摩托车"},
                                                    {"yacht", "(A)开 游艇"},
                                                    {"Buggy", "(A)开 越野车"},
                                                    {"Heli", "(A)开 直升机"}}};

// Prompts with a name in them are built here, so a frame that shows the same prompt again takes
// no heap block. One chain runs at a time: the player's.
std::string& promptBuffer() {
  static std::string text = [] {
    std::string s;
    s.reserve(160);
    return s;
  }();
  return text;
}

bool named(const eng::SceneObject* o, std::string_view name) { return o && o->name() == name; }

float distanceTo(const Character& c, const eng::SceneObject* o) {
  if (!o) return std::numeric_limits<float>::infinity();
  return eng::distance(c.object().position(), o->position());
}

void playClick(Character& c) {
  if (const Main* m = frame::manager(c)) c.playSound(m->se22);
}

void setFloat(const Character& c, std::string_view name, float value) {
  if (eng::Animator* a = c.anim.get()) a->setFloat(name, value);
}

// A measurement as the player says it: the label, the value with one decimal, the unit.
void sayMeasurement(Character& c, const Text& label, float value, std::string_view unit) {
  std::string& said = promptBuffer();
  said.assign(shown(label));
  numbers::appendF1(said, value);
  said += unit;
  c.showTalkText(said);
}

// The player takes the rotation, then the position, of a measuring station.
void stepOnto(Character& c, const eng::SceneObject& station) {
  c.object().setRotation(station.rotation());
  c.object().setPosition(station.position());
}

// The Chinese display name of the weapon whose object name is `name`, empty for none.
std::string_view weaponDisplayName(std::string_view name) {
  for (size_t i = 0; i < Character::weapons.size(); ++i)
    if (name == Character::weapons[i]) return Character::weaponsChina[i];
  return {};
}

// A prompt of three variants with the object's name: the first text + name, the second + name,
// or, while the translation is on, `translated` + the weapon's display name.
std::string_view namedPrompt(const Text& pair, std::string_view translated, std::string_view name) {
  std::string& prompt = promptBuffer();
  if (Main::Spanish) {
    prompt.assign(translated);
    prompt += weaponDisplayName(name);
  } else {
    prompt.assign(shown(pair));
    prompt += name;
  }
  return prompt;
}

// The changing room's costume cycle: a boy's 0..6; a girl's 0..12, then 30 and 31, back to 0
// (a costume between 13 and 29 steps on by one).
int nextChangingCostume(int sex, int cosNo) {
  ++cosNo;
  if (sex == 1) return cosNo > 6 ? 0 : cosNo;
  if (cosNo == 13) return 30;
  return cosNo > 31 ? 0 : cosNo;
}

// The empty hand: nothing in it and no number for it.
bool emptyHand(const Character& c) { return !c.holdItem && c.isItemHave == -1; }

bool inOwnSlot(const Character& c, const eng::SceneObject* o) {
  return o && (c.holdItem.get() == o || c.holdItem2.get() == o);
}

// Some character other than the player holds `o` in the hand or the torso slot.
bool heldByAnother(const Character& player, const eng::SceneObject* o) {
  for (int i = 0; i < Main::castSize(); ++i) {
    if (i == player.playerNo) continue;
    const Character* c = Main::character(i);
    if (c && (c->holdItem.get() == o || c->holdItem2.get() == o)) return true;
  }
  return false;
}

// A copy of a resource for the hand, at the origin, named without "(Clone)"; none (logged) when
// the resource does not exist.
eng::SceneObject* boughtCopy(Character& c, const std::string& resource) {
  eng::SceneObject* copy =
      c.world().resources().instantiate(resource, eng::Vec3(0.0f), eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!copy) {
    eng::logWarning("purchase: no resource %s; nothing sold", eng::quoted(resource).c_str());
    return nullptr;
  }
  Tools::StripClone(copy);
  return copy;
}

void takeIntoHandLater(Character& c) {
  const int n = c.no;
  c.invoke("itemPickup", kPickupDelay, [n] {
    if (Character* who = Main::character(n)) who->itemPickup();
  });
}

void removeUmbrella(Character& c) {
  if (eng::SceneObject* k = c.kasa.get()) {
    c.world().destroy(k);
    c.kasa.reset();
  }
}

// A ball strike by name after the blow's animation has started.
void strikeLater(Character& c, const char* name, void (Character::*strike)()) {
  const int n = c.no;
  c.invoke(name, kStrikeDelay, [n, strike] {
    if (Character* who = Main::character(n)) (who->*strike)();
  });
}

void ballKick(Character& c, std::string_view trigger, const char* name, void (Character::*strike)()) {
  c.isCrouch = false;
  npc::trigger(c, trigger);
  strikeLater(c, name, strike);
}

// The clerk's distance from the shop counter; out of reach with no living clerk.
float clerkDistance(const Character& c) {
  const Character* clerk = Main::character(Main::shopperNo);
  const eng::SceneObject* counter = c.shop.get();
  if (!clerk || clerk->isDead || !counter) return kNoClerk;
  return eng::distance(clerk->object().position(), counter->position());
}

void sitOnChair(Character& c, chair& seat, eng::SceneObject& ob) {
  playClick(c);
  if (&ob == c.myChair.get()) {
    if (Main* m = frame::manager(c)) m->SetMissionComplete(kOwnChairMission);
    // The bag comes off the hand, else off the torso, onto the own desk.
    eng::Ref<eng::SceneObject>* slot = named(c.holdItem.get(), "bag")    ? &c.holdItem
                                       : named(c.holdItem2.get(), "bag") ? &c.holdItem2
                                                                         : nullptr;
    if (slot)
      if (eng::SceneObject* desk = c.myDesk.get()) {
        eng::SceneObject* bag = slot->get();
        bag->setParent(desk);
        bag->setLocalPosition(kBagOnDesk);
        bag->setLocalEulerAngles(kBagOnDeskTurn);
        (slot == &c.holdItem ? c.isItemHave : c.isItemHave2) = -1;
        slot->reset();
      }
  }
  if (Main::isGunUse) c.AimWeaponOff();
  seat.hold(c.no);
  c.lastSittingChair = &seat;
  c.object().setPosition(ob.position());
  c.object().setRotation(ob.rotation());
  setFloat(c, "speed", 0.0f);
  npc::setBool(c, "Crouch", false);
  c.isCrouch = false;
  npc::setBool(c, c.world().random().range(0, 10000) < kSeatOdds ? "SitDown" : "SitDown2", true);
  c.isSitdown = true;
  if (emptyHand(c) && c.money >= kCafeOrderMoney && ob.tag() == "CafeChair") {
    c.cafeOrder = Character::foods[static_cast<size_t>(Character::randomFoodNo())];
    c.cafeState = 2;
    c.cafeTargeted = -1;
    std::string& said = promptBuffer();
    said.assign(shown(kOrderBefore));
    said += c.cafeOrder;
    said += shown(kOrderAfter);
    c.showTalkText(said);
  }
}

void pickUpLoose(Character& c, eng::SceneObject& ob) {
  playClick(c);
  npc::setBool(c, "SitDown", false);
  npc::trigger(c, "Pickup");
  c.isItemHave = c.pickupItem;
  c.holdItem = &ob;
  takeIntoHandLater(c);
  const std::string& name = ob.name();
  if (name == "syringe") {
    c.syr = ob.getComponent<Syringe>();
    c.showMessage(shown(kSyringeHint));
  } else if (name == "medicine") {
    c.showMessage(shown(kMedicineHint));
  } else if (name == "Cauldron") {
    c.showMessage(shown(kCauldronHint));
  } else if (name == "Axe") {
    c.showMessage(shown(kAxeHint));
  } else if (c.isItemHave == 108) {
    c.showMessage(shown(kPistolHint));
  } else if (c.isItemHave == 107) {
    c.showMessage(shown(kBulletHint));
  }
  if (c.isAimWeapon()) {
    removeUmbrella(c);
    c.AimWeaponOn();
  } else if (c.isSwingWeapon()) {
    removeUmbrella(c);
  }
}

// The first other character, in number order, with `ob` in the hand, else in the torso slot,
// loses it and minds; nobody when nobody holds it any more.
void stealFromOwner(Character& c, const eng::SceneObject& ob) {
  for (int i = 0; i < Main::castSize(); ++i) {
    if (i == c.playerNo) continue;
    Character* victim = Main::character(i);
    if (!victim) continue;
    const bool inHand = victim->holdItem.get() == &ob;
    if (!inHand && victim->holdItem2.get() != &ob) continue;
    victim->showTalkText(shown(kNeverForgive));
    if (c.pickupItem <= 99)
      if (Main* m = frame::manager(c)) m->SetMissionComplete(kTheftMission);
    victim->sendEval0(c.no, kTheftAnger);
    victim->LookAtNow(c.no);
    if (inHand) {
      victim->isItemHave = -1;
      victim->holdItem.reset();
    } else {
      victim->isItemHave2 = -1;
      victim->holdItem2.reset();
    }
    return;
  }
}

// The noted object into the hand at once, after a theft or with the hand's object stored.
void takeOver(Character& c, eng::SceneObject& ob) {
  c.isItemHave = c.pickupItem;
  c.holdItem = &ob;
  c.itemEquipRightHand(&ob);
  if (ob.name() == "syringe") c.syr = ob.getComponent<Syringe>();
  if (c.isAimWeapon()) c.AimWeaponOn();
}

void fillSyringe(Character& c, Medicine& med) {
  Syringe* s = c.syr.get();
  if (!s) s = c.holdItem->getComponent<Syringe>();
  if (s) {
    s->mname = med.name;
    s->no = med.no;
    s->empty = false;
  }
  std::string& said = promptBuffer();
  said.assign(shown(kDrawnBefore));
  said += med.name;
  said += shown(kDrawnAfter);
  c.showTalkText(said);
  const Main* m = frame::manager(c);
  if (eng::Renderer* r = c.holdItem->getComponent<eng::Renderer>(); r && m && m->syringeMat.size() > 1)
    r->setMaterial(m->syringeMat[1]);
  c.world().destroy(&med.object());
  c.pickupItem = -1;
  c.pickupItemObj.reset();
  c.pickupMed.reset();
}

void sitOnLooseChair(Character& c, const eng::SceneObject& ob) {
  playClick(c);
  c.object().setPosition(ob.position() + ob.forward() * kLooseChairSeat);
  c.object().setRotation(ob.rotation());
  setFloat(c, "speed", 0.0f);
  npc::setBool(c, "Crouch", false);
  c.isCrouch = false;
  c.isSitdown = true;
  npc::setBool(c, "SitDown", true);
}

// ---- the pick-up steps -------------------------------------------------------------------------

// What the pick-up trigger noted this frame and the buttons, read once for every step.
struct Noted {
  eng::SceneObject* ob = nullptr;
  std::string_view name;
  bool cafeFood = false;
  bool heldByAnother = false;  // in the hand or torso slot of a character other than the player
  bool a = false, b = false;
};

Noted noted(const Character& c) {
  Noted n;
  const Main* m = frame::manager(c);
  n.a = m && m->buttonA();
  n.b = m && m->buttonB();
  n.ob = c.pickupItemObj.get();
  if (!n.ob) return n;
  n.name = n.ob->name();
  n.cafeFood = n.ob->tag() == "CafeFood";
  n.heldByAnother = n.name != "item" && !n.cafeFood && heldByAnother(c, n.ob);
  return n;
}

// An object the loose-object steps may offer: none of the special ones, and never one already in
// one of the player's own slots.
bool looseObject(const Character& c, const Noted& n) {
  return n.ob && !inOwnSlot(c, n.ob) && n.name != "item" && n.name != "Chair" && n.name != "Ski" && !n.cafeFood;
}

Context vaultingHorse(Character& c, const Noted& n) {
  if (n.name != "vaulting horse") return Context::NotApply;
  c.showActionText1(kVaultPrompt);
  if (n.a) c.start(c.tobibako(), "tobibako");
  return Context::EndsFrame;
}

Context cart(Character& c, const Noted& n) {
  if (!emptyHand(c) || n.name != "cart") return Context::NotApply;
  c.showActionText1(shown(kCartPrompt));
  if (!n.a) return Context::EndsFrame;
  playClick(c);
  c.isItemHave = c.pickupItem;
  c.holdItem = n.ob;
  c.itemEquipRightHand(n.ob);
  return Context::EndsFrame;
}

// The displayed cafe food stays; a copy of it is bought.
Context cafeFood(Character& c, const Noted& n) {
  if (!n.cafeFood || !emptyHand(c) || c.money < kCafePrice) return Context::NotApply;
  std::string& prompt = promptBuffer();
  if (Main::English) {
    prompt.assign("(A)选择(咖啡)");
  } else {
    prompt.assign("(A)");
    prompt += n.name;
    prompt += "を選ぶ(cafe)";
  }
  c.showActionText1(prompt);
  if (!n.a) return Context::EndsFrame;
  playClick(c);
  // The copy comes first: without one nothing is sold.
  eng::SceneObject* copy = boughtCopy(c, "foods/" + std::string(n.name));
  if (!copy) return Context::EndsFrame;
  c.holdItem = copy;
  c.isItemHave = c.pickupItem;
  c.money -= kCafePrice;
  c.pointText(shown(kCafePaid), kRed);
  takeIntoHandLater(c);
  return Context::EndsFrame;
}

Context shopGoods(Character& c, const Noted& n) {
  const buy* goods = c.pickupBuy.get();
  if (n.name != "item" || !emptyHand(c) || !goods) return Context::NotApply;
  const bool medicineGoods = goods->itemName == "medicine";
  std::string_view g = goods->itemName;
  if (medicineGoods)
    g = goods->no >= 0 && goods->no < static_cast<int>(kMedicineGoods.size())
            ? shown(kMedicineGoods[static_cast<size_t>(goods->no)])
            : std::string_view();
  std::string& prompt = promptBuffer();
  const bool enough = c.money >= goods->price;
  if (!enough) {
    prompt.assign(shown(kNotEnoughBefore));
  } else {
    prompt.assign(shown(kBuyBefore));
    prompt += g;
    prompt += shown(kBuyMiddle);
  }
  if (Main::English) numbers::appendPrice(prompt, goods->price);
  else numbers::appendInt(prompt, goods->price);
  prompt += shown(enough ? kBuyAfter : kNotEnoughAfter);
  c.showActionText1(prompt);
  if (!enough || !n.a) return Context::EndsFrame;
  playClick(c);
  const std::string medicineName(g);
  eng::SceneObject* copy = boughtCopy(c, goods->itemName);
  if (!copy) return Context::EndsFrame;
  c.money -= goods->price;
  c.holdItem = copy;
  // A bottle in the hand is a medicine; its kind goes with the bottle.
  c.isItemHave = medicineGoods ? kMedicineHand : goods->no;
  if (medicineGoods)
    if (Medicine* med = copy->getComponent<Medicine>()) {
      med->name = medicineName;
      med->no = goods->no;
    }
  takeIntoHandLater(c);
  return Context::EndsFrame;
}

Context freeChair(Character& c, const Noted& n) {
  chair* seat = c.pickupChair.get();
  if (c.pickupItem < 0 || n.name != "Chair" || c.isAnime("SitDown") || !seat || seat->reserveNo != -1)
    return Context::NotApply;
  c.showActionText1(Main::Spanish || Main::English ? kChairPrompt.second : kChairPrompt.ja);
  if (n.a) sitOnChair(c, *seat, *n.ob);
  return Context::EndsFrame;
}

Context leaveBoard(Character& c, const Noted& n) {
  if (!c.isSki) return Context::NotApply;
  c.showActionText2(shown(kLeaveBoard));
  if (!n.a) return Context::EndsFrame;
  playClick(c);
  c.object().setParent(nullptr);
  c.isSki = false;
  frame::switchTo(c.cc.get(), true);
  c.skiRb.reset();
  return Context::EndsFrame;
}

Context skiBoard(Character& c, const Noted& n) {
  if (n.name != "Ski" || inOwnSlot(c, n.ob) || named(c.holdItem.get(), "Ski") || named(c.holdItem2.get(), "Ski"))
    return Context::NotApply;
  c.showActionText1(shown(kBoardPrompt));
  if (!n.a && !n.b) return Context::EndsFrame;
  eng::SceneObject* trail = Character::FindDeep(n.ob, "SkiTrail");
  eng::TrailRenderer* effect = trail ? trail->getComponent<eng::TrailRenderer>() : nullptr;
  playClick(c);
  if (n.a) {
    setFloat(c, "speed", 0.0f);
    c.skiTrail = effect;
    frame::switchTo(effect, true);
    n.ob->setRotation(c.object().rotation());
    c.object().setParent(n.ob);
    c.object().setLocalPosition(eng::Vec3(0.0f));
    c.object().setLocalRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    c.skiRb = n.ob->getComponent<eng::Rigidbody>();
    c.isSki = true;
  } else {
    frame::switchTo(effect, false);
    npc::setBool(c, "SitDown", false);
    npc::trigger(c, "Pickup");
    c.isItemHave = c.pickupItem;
    c.holdItem = n.ob;
    takeIntoHandLater(c);
  }
  return Context::EndsFrame;
}

// B steals an object another holds; A picks up one lying about (B seats the player on a loose
// chair). Another's bag is neither.
Context takeLoose(Character& c, const Noted& n) {
  if (!looseObject(c, n) || !emptyHand(c) || (n.heldByAnother && n.name == "bag")) return Context::NotApply;
  if (n.heldByAnother) {
    c.showActionText1(namedPrompt(kSteal, kStealTranslated, n.name));
    if (!n.b) return Context::EndsFrame;
    playClick(c);
    stealFromOwner(c, *n.ob);
    takeOver(c, *n.ob);
    return Context::EndsFrame;
  }
  if (n.name == "chair") {
    if (Main::Spanish || Main::English) {
      c.showActionText1(shown(kLooseChair, true));
    } else {
      std::string& prompt = promptBuffer();
      prompt.assign(kLooseChair.ja);
      prompt += n.name;
      prompt += kLooseChairAfter;
      c.showActionText1(prompt);
    }
    if (n.b) {
      sitOnLooseChair(c, *n.ob);
      return Context::EndsFrame;
    }
  } else if (const Medicine* med = c.pickupMed.get(); med && n.name == "medicine") {
    if (Main::Spanish) {
      c.showActionText1(kPickUpMedicineTranslated);
    } else {
      std::string& prompt = promptBuffer();
      prompt.assign(shown(kPickUp));
      prompt += med->name;
      c.showActionText1(prompt);
    }
  } else {
    c.showActionText1(namedPrompt(kPickUp, "(A)捡起 ", n.name));
  }
  if (n.a) pickUpLoose(c, *n.ob);
  return Context::EndsFrame;
}

// A syringe in the hand draws the medicine in rather than storing the syringe.
Context drawIntoSyringe(Character& c, const Noted& n) {
  Medicine* med = c.pickupMed.get();
  if (!named(c.holdItem.get(), "syringe") || n.name != "medicine" || inOwnSlot(c, n.ob) || !med)
    return Context::NotApply;
  std::string& prompt = promptBuffer();
  prompt.assign(shown(kDraw));
  prompt += med->name;
  c.showActionText1(prompt);
  if (!n.a) return Context::EndsFrame;
  playClick(c);
  fillSyringe(c, *med);
  return Context::EndsFrame;
}

// The hand's object goes to the empty torso slot and the noted one into the hand.
Context storeAndTake(Character& c, const Noted& n) {
  if (!looseObject(c, n) || !c.holdItem || c.holdItem2 || named(c.holdItem.get(), "cart") || n.heldByAnother)
    return Context::NotApply;
  c.showActionText1(namedPrompt(kStore, "(A)拾取 ", n.name));
  if (!n.a) return Context::EndsFrame;
  playClick(c);
  if (Main::isGunUse) c.AimWeaponOff();
  c.isItemHave2 = c.isItemHave;
  c.holdItem2 = c.holdItem;
  c.itemEquipTorso(c.holdItem2.get());
  takeOver(c, *n.ob);
  return Context::EndsFrame;
}

}  // namespace

Character::Context Character::contextLift() {
  const Main* m = frame::manager(*this);
  if (!m || distanceTo(*this, m->liftStart.get()) >= kLiftReach) return Context::NotApply;
  showActionText1(shown(kLiftPrompt));
  if (!m->buttonA()) return Context::EndsFrame;
  playClick(*this);
  showActionText1("");
  start(moveLift(), "moveLift");
  return Context::EndsFrame;
}

Character::Context Character::contextWeighingScale() {
  const eng::SceneObject* scale = nurse3.get();
  if (distanceTo(*this, scale) >= kMeasureReach) return Context::NotApply;
  showActionText1(shown(kScalePrompt));
  const Main* m = frame::manager(*this);
  if (!m || !m->buttonA()) return Context::EndsFrame;
  playClick(*this);
  stepOnto(*this, *scale);
  const float base = sex == 1 ? 62.0f : 53.0f;
  float w = base * (height - 1.0f) + base;
  if (model == 2) w *= 0.9f;
  else if (model == 1) w *= 0.98f;
  sayMeasurement(*this, kWeightSaid, w, "kg");
  return Context::EndsFrame;
}

Character::Context Character::contextHeightGauge() {
  const eng::SceneObject* gauge = nurse2.get();
  if (distanceTo(*this, gauge) >= kMeasureReach) return Context::NotApply;
  showActionText1(shown(kGaugePrompt));
  const Main* m = frame::manager(*this);
  if (!m || !m->buttonA()) return Context::EndsFrame;
  playClick(*this);
  stepOnto(*this, *gauge);
  const float base = sex == 1 ? 170.0f : 158.0f;
  float l = base * (height - 1.0f) + base;
  if (model == 2 || model == 3) l *= 0.9f;
  else if (model == 1) l *= 0.95f;
  sayMeasurement(*this, kHeightSaid, l, "cm");
  return Context::EndsFrame;
}

// The principal is measured here on its own: the chain's target and its distance stay as the
// attacks fixed them.
Character::Context Character::contextMissionReward() {
  if (distanceTo(*this, principalDesk.get()) >= kDeskReach) return Context::NotApply;
  constexpr int principal = Main::classMax + Main::TeacherStartNo + 1;
  if (!Main::character(principal) || getDistance(principal) >= kPrincipalReach) return Context::NotApply;
  showActionText1(shown(kRewardPrompt));
  Main* m = frame::manager(*this);
  if (m && m->buttonA()) m->GetMissionReward();
  return Context::EndsFrame;
}

// Only A ends the frame here: without it a ball, a vehicle or a pick-up further on may replace
// the prompt.
Character::Context Character::contextChangingRoom() {
  if (distanceTo(*this, dress.get()) >= kDressReach) return Context::NotApply;
  showActionText1(kDressPrompt);
  const Main* m = frame::manager(*this);
  if (!m || !m->buttonA()) return Context::GoesOn;
  playClick(*this);
  cosNo = nextChangingCostume(sex, cosNo);
  if (eng::Animator* a = anim.get()) {
    a->setApplyRootMotion(true);
    a->setTrigger("Roll");
  }
  const int n = no;
  invoke("delayedChange", kRollChange, [n] {
    if (Character* who = Main::character(n)) who->delayedChange();
  });
  return Context::EndsFrame;
}

Character::Context Character::contextBalls() {
  const Main* m = frame::manager(*this);
  const bool a = m && m->buttonA();
  if (distanceTo(*this, ball.get()) < kFootballReach) {
    showActionText1(kFootballPrompt);
    if (a) ballKick(*this, world().random().range(0, 1000) < kKick2Odds ? "Kick2" : "Kick", "kick", &Character::kick);
    return Context::EndsFrame;
  }
  if (distanceTo(*this, ball2.get()) < kBallReach) {
    showActionText1(kPunchBallPrompt);
    if (a) ballKick(*this, "Punch", "punch", &Character::punch);
    return Context::EndsFrame;
  }
  if (distanceTo(*this, ball3.get()) < kBallReach) {
    showActionText1(kKickBallPrompt);
    if (a) ballKick(*this, "Kick2", "kick2", &Character::kick2);
    return Context::EndsFrame;
  }
  return Context::NotApply;
}

Character::Context Character::contextBusStop() {
  if (isDrag2 != -1 || distanceTo(*this, Main::busStop.get()) >= kBusStopReach) return Context::NotApply;
  showActionText1(kBusPrompt);
  const Main* m = frame::manager(*this);
  if (!m || !m->buttonA()) return Context::EndsFrame;
  playClick(*this);
  eng::SceneObject* seat = world().find("/bus/seat");
  if (!seat) {
    eng::logWarningOnce("bus:seat", "bus stop: no /bus/seat in the scene; the player stays at the stop");
    return Context::EndsFrame;
  }
  isBus = true;
  busName = "bus";
  object().setParent(seat);
  object().setLocalPosition(eng::Vec3(0.0f));
  if (isDrag != -1)
    if (eng::SceneObject* body = Main::characterObject(isDrag)) body->setParent(seat);
  return Context::EndsFrame;
}

Character::Context Character::contextShopCounterSales() {
  if (distanceTo(*this, shop.get()) >= kCounterReach) return Context::NotApply;
  const bool clerkAway = clerkDistance(*this) > kClerkReach;
  Character* clerk = Main::character(Main::shopperNo);
  Main* m = frame::manager(*this);
  const bool a = m && m->buttonA();

  const Character* body = isDrag >= 0 ? Main::character(isDrag) : nullptr;
  if (body && body->type > 49) {
    if (clerkAway || !clerk) {
      showActionText1(shown(kNoClerkText));
      return Context::EndsFrame;
    }
    const bool second = body->type == kSecondZombieType;
    showActionText1(shown(second ? kSellSecondZombie : kSellZombie));
    if (!a) return Context::EndsFrame;
    playSound(m->se11);
    clerk->showTalkText(shown(kClerkThanks));
    npc::trigger(*clerk, "Greet");
    money += second ? kSecondZombieBody : kZombieBody;
    pointText(shown(second ? kSecondZombiePaid : kZombiePaid), kYellow);
    makeDeadbodyToExit(isDrag);
    isDrag = -1;
    return Context::EndsFrame;
  }

  if (holdItem && isAimWeapon()) {
    if (clerkAway || !clerk) {
      showActionText1(shown(kNoClerkText));
      return Context::EndsFrame;
    }
    if (money < kBulletPrice) {
      showActionText1(shown(kNoBulletMoney));
      return Context::EndsFrame;
    }
    showActionText1(shown(kBulletPrompt));
    if (!a) return Context::EndsFrame;
    playSound(m->se11);
    npc::trigger(*clerk, "Greet");
    clerk->money += kBulletPrice;
    money -= kBulletPrice;
    pointText(shown(kBulletPaid), kRed);
    ++magazine;
    if (weapon* gun = holdItem->getComponent<weapon>()) ++gun->magazine;
    return Context::EndsFrame;
  }
  return Context::NotApply;
}

Character::Context Character::contextBoarding() {
  if (isMobile || isSki || isStraddle != -1 || named(holdItem.get(), "cart")) return Context::NotApply;
  for (int i = 0; i < 5; ++i) {
    eng::SceneObject* vehicle = mobiles[static_cast<size_t>(i)].get();
    if (!vehicle) continue;
    if (distanceTo(*this, vehicle) >= (i < 2 ? kSmallVehicleReach : kLargeVehicleReach)) continue;
    if (Main::English) {
      for (const VehicleName& v : kVehicleNames)
        if (vehicle->name() == v.name) showActionText1(v.second);
    } else {
      std::string& prompt = promptBuffer();
      prompt.assign("(A)");
      prompt += vehicle->name();
      prompt += "に乗る";
      showActionText1(prompt);
    }
    const Main* m = frame::manager(*this);
    if (!m || !m->buttonA()) return Context::EndsFrame;
    playClick(*this);
    mobileNo = i;
    isJump = false;
    if (eng::Animator* a = anim.get()) a->setInteger("FlyMove", 0);
    mobileRide(i);
    return Context::EndsFrame;
  }
  return Context::NotApply;
}

Character::Context Character::contextReload() {
  if (reload != 0 || magazine <= 0 || !holdItem || !isAimWeapon()) return Context::NotApply;
  showActionText2(kReloadPrompt);
  const Main* m = frame::manager(*this);
  if (!m || !m->buttonA()) return Context::EndsFrame;
  weapon* gun = holdItem->getComponent<weapon>();
  if (!gun || gun->magazine < 1) return Context::EndsFrame;
  pointText("Reload", eng::kWhite);
  playSound(m->se9);
  reload = gun->maxBullets;
  gun->bullets = reload;
  --magazine;
  --gun->magazine;
  return Context::EndsFrame;
}

Character::Context Character::contextPickUps() {
  const Noted n = noted(*this);
  for (Context (*step)(Character&, const Noted&) : {vaultingHorse, cart, cafeFood, shopGoods, freeChair, leaveBoard,
                                                     skiBoard})
    if (const Context r = step(*this, n); r != Context::NotApply) return r;
  // Without a noted item number no loose-object step applies.
  if (pickupItem < 0) return Context::NotApply;
  for (Context (*step)(Character&, const Noted&) : {takeLoose, drawIntoSyringe, storeAndTake})
    if (const Context r = step(*this, n); r != Context::NotApply) return r;
  return Context::NotApply;
}

}  // namespace game
