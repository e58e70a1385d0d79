// The action routines: eating and drinking the hand's food, dropping, throwing and rolling the
// hand's object, throwing a dragged corpse, joining a body part to the right hand, the vending
// machines, putting down an aimed gun and the reward weapon.
//
// The routines hold their character by number and look it up again after every wait. While one
// of them holds the hand's object with the number at -1 the hand counts as full; they never
// freeze the character. Their waits are frame seconds. A stopped eating or drinking routine
// still ends the meal (isStateEat, the item window); a stopped drop, throw or roll still lets the
// object fall, so no slot keeps an object with the number -1.
#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/player/hand_items.h"
#include "game/character/frame_helpers.h"
#include "game/combat/explosives.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

constexpr int kPumpkinNo = 12;
constexpr int kPrice = 120;                                  // yen at a vending machine
constexpr float kMachineReach = 1.0f;                        // m
constexpr float kDrinkDrop = 0.5f;                           // m above the machine
constexpr float kEatStart = 1.5f, kEatChew = 4.0f;           // s
constexpr float kDrinkStart = 2.0f, kDrinkGulp = 3.5f;       // s
constexpr float kBellyache = 4.0f, kDeathThroes = 2.5f;      // s
constexpr float kThrowSwing = 0.4f, kRollSwing = 0.9f;       // s from the swing to the release
constexpr float kThrowForward = 10.0f, kThrowUp = 3.0f;      // N·s
constexpr float kRollForward = 25.0f, kRollDown = 4.0f;      // N·s
constexpr float kBodyForward = 150.0f, kBodyUp = 60.0f;      // N·s on hip and torso each
constexpr float kPickupDelay = 0.5f;                         // s to the hand
constexpr float kFoodAttack = 10.0f;
constexpr float kMostPower = 100.0f;
constexpr eng::Color kYellow{1.0f, 1.0f, 0.0f, 1.0f};
constexpr eng::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

constexpr Text kTasty{"うまい", "豪赤!"};
constexpr Text kBellyacheLine{"お腹が痛い", "肚子痛"};
constexpr Text kNotEnough{"所持金が足りない(120円)", "Not enough money($1.2)"};
constexpr Text kBuyBefore{"(A)", "(A)Buy "};
constexpr Text kBuyAfter{"を買う", ""};
constexpr Text kPaid{"-120円", "-$1.2"};
constexpr Text kAxeHint{"斧なら這いずるゾンビを攻撃できる", "你可以用斧头攻击爬行僵尸。"};
constexpr Text kPistolHint{"ピストルを渡せば同級生も戦う", "如果你给同学一把手枪，他们会攻击僵尸。"};
constexpr Text kBulletHint{"追加弾丸は売店で買えます", "你可以在学校商店购买备用子弹。"};

void closeItemWindow(Character& c) {
  c.itemWindow = false;
  if (eng::Image* panel = c.PanelImage.get()) panel->setEnabled(false);
}

eng::Vec3 up() { return eng::Vec3(0.0f, 1.0f, 0.0f); }

// A body just made dynamic is rebuilt at rest by the next physics sync, which would swallow an
// impulse given before it: the sync runs first.
void push(eng::SceneObject* ob, eng::Vec3 impulse) {
  if (!ob) return;
  eng::Rigidbody* body = ob->getComponent<eng::Rigidbody>();
  if (!body) return;
  ob->world().service<eng::Physics>().syncTransforms();
  body->addForce(impulse, eng::ForceMode::Impulse);
}

// Ends the meal however the eating or drinking routine ends.
struct MealGuard {
  int no;
  explicit MealGuard(int no0) : no(no0) {}
  MealGuard(const MealGuard&) = delete;
  MealGuard& operator=(const MealGuard&) = delete;
  ~MealGuard() {
    Character* c = Main::character(no);
    if (!c || c->object().destroyPending()) return;
    c->isStateEat = false;
    closeItemWindow(*c);
  }
};

// Lets the held object fall as a drop when the routine is stopped before its release; a world
// taking the character or the object down is left alone.
struct ReleaseGuard {
  int no;
  eng::Ref<eng::SceneObject> held;
  bool released = false;
  ReleaseGuard(int no0, eng::Ref<eng::SceneObject> held0) : no(no0), held(held0) {}
  ReleaseGuard(const ReleaseGuard&) = delete;
  ReleaseGuard& operator=(const ReleaseGuard&) = delete;
  ~ReleaseGuard() {
    if (released) return;
    Character* c = Main::character(no);
    eng::SceneObject* ob = held.get();
    if (!c || !ob || c->object().destroyPending() || ob->destroyPending()) return;
    if (c->holdItem.get() != ob) return;
    hand::release(*ob);
    c->holdItem = nullptr;
  }
};

// A meal that finds the hand no longer holding what it started with: the slot gets its number
// back while an object is still in the hand, else both fields are emptied.
void handBack(Character& c, int remembered) {
  if (c.holdItem) {
    c.isItemHave = remembered;
  } else {
    c.holdItem = nullptr;
    c.isItemHave = -1;
  }
}

bool holdsFood(const Character& c) { return c.holdItem && c.isItemHave >= 0 && Character::isFoods(c.holdItem.get()); }

void die(Character& c) {
  c.kill(c.object().forward(), kFoodAttack, 0.0f);
  if (!c.IsPlayer()) return;
  Main::isGameOver = true;
  if (Main* m = frame::manager(c)) m->playBGM(m->se20);
}

}  // namespace

eng::Routine Character::stateEat() {
  if (!holdsFood(*this)) {
    closeItemWindow(*this);
    co_return;
  }
  const int n = no;
  MealGuard guard{n};
  isStateEat = true;
  const int remembered = isItemHave;
  isItemHave = -1;
  npc::trigger(*this, "Eat");
  co_await eng::seconds(kEatStart);
  Character* c = Main::character(n);
  if (!c) co_return;
  c->EatOrDrinkSound();
  co_await eng::seconds(kEatChew);
  if (!(c = Main::character(n))) co_return;
  if (!c->holdItem || !isFoods(c->holdItem.get())) {
    handBack(*c, remembered);
    co_return;
  }
  c->hungry = std::max(c->hungry - 50.0f, 0.0f);
  c->pointText("-50饥饿", eng::kWhite);
  c->emotion += 10.0f;
  c->pointText("+10情感", kYellow);
  c->power = std::min(c->power + 30.0f, kMostPower);
  c->hp = std::min(c->hp + 30.0f, c->hpMax);
  c->showTalkText(shown(kTasty));
  c->isItemHave = remembered;
  c->itemDelete();
  if (remembered != kPumpkinNo) co_return;
  closeItemWindow(*c);
  co_await eng::seconds(kBellyache);
  if (!(c = Main::character(n))) co_return;
  c->showTalkText(shown(kBellyacheLine));
  co_await eng::seconds(kDeathThroes);
  if (!(c = Main::character(n))) co_return;
  die(*c);
}

eng::Routine Character::stateDrink() {
  if (!holdsFood(*this)) {
    closeItemWindow(*this);
    co_return;
  }
  const int n = no;
  MealGuard guard{n};
  isStateEat = true;
  const int remembered = isItemHave;
  isItemHave = -1;
  npc::trigger(*this, "Eat");
  co_await eng::seconds(kDrinkStart);
  Character* c = Main::character(n);
  if (!c) co_return;
  if (const Main* m = frame::manager(*c)) c->playSound(m->se23);
  co_await eng::seconds(kDrinkGulp);
  if (!(c = Main::character(n))) co_return;
  if (!c->holdItem || !isDrink(c->holdItem.get())) {
    handBack(*c, remembered);
    co_return;
  }
  c->hungry = std::max(c->hungry - 30.0f, 0.0f);
  c->pointText("-30饥饿", eng::kWhite);
  c->power = std::min(c->power + 20.0f, kMostPower);
  c->hp = std::min(c->hp + 20.0f, c->hpMax);
  c->showTalkText(shown(kTasty));
  c->isItemHave = remembered;
  c->itemDelete();
}

eng::Routine Character::ItemDrop(bool throwMode) {
  if (isItemHave < 0 || !holdItem) co_return;
  if (no == Main::playerNo && isAimWeapon()) AimWeaponOff();
  isItemHave = -1;
  hand::setOff(*holdItem);
  const int n = no;
  ReleaseGuard guard{n, holdItem};
  co_await eng::nextFrame();
  if (throwMode) {
    if (Character* c = Main::character(n)) npc::trigger(*c, "Swing3");
    co_await eng::nextFrame();
    co_await eng::seconds(kThrowSwing);
  }
  Character* c = Main::character(n);
  if (!c) co_return;
  eng::SceneObject* ob = c->holdItem.get();
  guard.released = true;
  if (!ob) co_return;
  hand::release(*ob);
  if (throwMode) push(ob, c->object().forward() * kThrowForward + up() * kThrowUp);
  c->holdItem = nullptr;
}

eng::Routine Character::ItemRolling() {
  if (isItemHave < 0 || !holdItem) co_return;
  isItemHave = -1;
  const int n = no;
  ReleaseGuard guard{n, holdItem};
  co_await eng::nextFrame();
  if (Character* c = Main::character(n)) npc::trigger(*c, "Swing3");
  co_await eng::nextFrame();
  co_await eng::seconds(kRollSwing);
  Character* c = Main::character(n);
  if (!c) co_return;
  eng::SceneObject* ob = c->holdItem.get();
  guard.released = true;
  if (!ob) co_return;
  hand::release(*ob);
  push(ob, c->object().forward() * kRollForward - up() * kRollDown);
  c->isItemHave = -1;
  c->holdItem = nullptr;
}

eng::Routine Character::BodyThrow() {
  // The body thrown is the dragged corpse or, with none, the dead body led by the hand.
  if (isDrag < 0 && isDrag2 < 0) co_return;
  isCrouch = false;
  npc::setBool(*this, "Crouch", false);
  const int n = no;
  co_await eng::nextFrame();
  if (Character* c = Main::character(n)) npc::trigger(*c, "Swing3");
  co_await eng::nextFrame();
  co_await eng::seconds(kThrowSwing);
  Character* c = Main::character(n);
  if (!c || (c->isDrag < 0 && c->isDrag2 < 0)) co_return;
  int& held = c->isDrag >= 0 ? c->isDrag : c->isDrag2;
  const int corpse = held;
  c->dragDisConnect(corpse);
  if (const Character* body = Main::character(corpse)) {
    const eng::Vec3 impulse = c->object().forward() * kBodyForward + up() * kBodyUp;
    push(body->playerHipmaster.get(), impulse);
    push(body->playerTorso.get(), impulse);
  }
  held = -1;
}

bool Character::dragConnect(int no2, std::string_view name) {
  dragPart = std::string(name);
  Character* body = Main::character(no2);
  eng::SceneObject* root = Main::characterObject(no2);
  if (!body || !root) {
    eng::logDebug("dragConnect : bone not found");
    return false;
  }
  eng::SceneObject* rig = body->mecanim ? body->mecanim.get() : root;
  eng::SceneObject* bone = FindDeep2(rig, name);
  if (!bone) bone = FindDeep(rig, name);
  if (!bone) {
    eng::logDebug("dragConnect : bone not found");
    return false;
  }
  eng::Rigidbody* boneBody = bone->getComponent<eng::Rigidbody>();
  if (!boneBody) {
    eng::logDebug("dragConnect : rb=null error");
    return false;
  }
  eng::SceneObject* hand = playerRightHand.get();
  auto* joint = hand ? hand->getComponent<eng::CharacterJoint>() : nullptr;
  if (!joint) return false;
  eng::Collider* limb = bone->getComponent<eng::CapsuleCollider>();
  if (!limb) limb = bone->getComponent<eng::BoxCollider>();
  if (limb) limb->setTrigger(true);
  root->setRotation(object().rotation() * eng::euler(0.0f, 0.0f, 180.0f));
  root->setPosition(root->position() + (hand->position() - bone->position()));
  joint->setConnectedBody(boneBody);
  return true;
}

bool Character::autoBender(eng::SceneObject* ob, std::string_view name) {
  if (!ob || glm::distance(object().position(), ob->position()) >= kMachineReach) return false;
  if (money < kPrice) {
    showActionText1(shown(kNotEnough));
    return true;
  }
  // One buffer for the prompt: a machine in reach asks every frame.
  static std::string prompt;
  prompt.assign(shown(kBuyBefore));
  prompt.append(name);
  prompt.append(shown(kBuyAfter));
  showActionText1(prompt);
  Main* m = frame::manager(*this);
  if (!m || !m->buttonA()) return true;
  const std::string resource = "foods/" + std::string(name);
  eng::SceneObject* sold =
      world().resources().instantiate(resource, ob->position() + up() * kDrinkDrop, eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!sold) {
    eng::logWarning("autoBender: no resource %s", eng::quoted(resource).c_str());
    return true;
  }
  Tools::StripClone(sold);
  playSound(m->se11);
  money -= kPrice;
  pointText(shown(kPaid), kRed);
  return true;
}

void Character::gunDrop() {
  if (!holdItem || !isAimWeapon()) return;
  if (const Main* m = frame::manager(*this)) playSound(m->se22);
  start(ItemDrop(false), "ItemDrop");
  npc::setBool(*this, "Aim", false);
  npc::setBool(*this, "AimP", false);
}

void Character::GetItemFormBox() {
  isItemHave = pickupItem;
  holdItem = pickupItemObj;
  invoke("itemPickup", kPickupDelay, [this] { itemPickup(); });
  const eng::SceneObject* got = holdItem.get();
  if (got && got->name() == "Axe")
    showMessage(shown(kAxeHint));
  else if (isItemHave == 108)
    showMessage(shown(kPistolHint));
  else if (isItemHave == 107)
    showMessage(shown(kBulletHint));
}

}  // namespace game
