// The player's chain of context actions: what the six buttons do in this frame. Player2 runs the
// prologue (movement, the murder record in zombie mode, the information panel, the end of aiming,
// the zombie model's landing), then the contexts of the chain in their fixed order until one
// ends the frame. This file holds the chain's table and the contexts of its own: the zombie-model
// bite, flight and take-off, the hand-shake flag, the heart effect, the item and locker windows
// and the window guard. The vehicle context is in vehicles.cpp; the talk and message windows in
// talk_window.cpp; the help line, gifts, the incinerator and attacks in attack_contexts.cpp; the
// world's objects in world_actions.cpp; other characters and the player's own posture in
// character_actions.cpp, which hands the rest of its context (counters, home, furniture, the
// own items) to home_actions.cpp.
#include "game/player/context_chain.h"

#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/render/particle_system.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"
#include "game/world/item_records.h"

namespace game {

namespace {

using Context = Character::Context;

constexpr eng::AnimatorParameterId kFlyMove{"FlyMove"};
constexpr eng::AnimatorParameterId kSpeed{"speed"};

constexpr int kFlyLanded = 0, kFlyRising = 1, kFlyFalling = 2;
constexpr float kFallSpeed = -2.0f;    // m/s, the vertical speed the movement step applies
constexpr float kRiseSpeed = 2.0f;
constexpr float kTakeOffLift = 0.6f;   // m
constexpr float kBiteReach = 0.7f;     // m
constexpr float kBiteCoolDown = 2.0f;  // s
constexpr float kHandShakeReach = 0.6f;
constexpr float kHeartReach = 4.0f;
constexpr float kHeartLove = 100.0f;
constexpr float kLockerReach = 1.5f;
constexpr float kRollChange = 1.4f;    // s of frame time: the Roll ends before the look changes

constexpr std::string_view kAttackPrompt = "(X)Attack";
// The item window's prompts by the hand item; the food and drink ones frame the object's name.
constexpr Text kDrinkBefore{"物品 ", "物品 "};
constexpr Text kDrinkAfter{"\n(B)Cancel (A)落とす (L)投げる (R)飲む", "\n(B)取消 (A)丢弃 (L)扔 (R)喝"};
constexpr Text kFoodBefore{"Item ", "物品 "};
constexpr Text kFoodAfter{"\n(B)Cancel (A)落とす (L)投げる (R)食べる", "\n(B)取消 (A)丢弃 (L)扔 (R)吃"};
constexpr Text kChairPrompt{"Item (B)Cancel (A)落とす (L)投げる", "Item (B)Cancel (A)Drop (L)Throw"};
constexpr Text kChangePrompt{"Item (B)Cancel (A)落とす\n(L)投げる (R)交換", "Item (B)Cancel (A)Drop\n(L)Throw (R)Change"};
constexpr Text kStorePrompt{"Item (B)Cancel (A)落とす\n(L)投げる (R)格納", "Item (B)Cancel (A)Drop\n(L)Throw (R)Storage"};
constexpr Text kLockerPrompt{"(A)Cancel (B)服装 (X)髪色 \n(Y)瞳色 (R)髪型 (L)メガネ",
                             "(A)Cancel (B)Costume (X)HairColor\n (Y)EyeColor (R)HairStyle (L)EyeGlasses"};

constexpr std::string_view kBoyLockerDoor = "/SCHOOL_ALL/Menslockers/locker1/door";

// The prompt texts with a name in them are built here, so a frame that shows the same prompt
// again takes no heap block. One chain runs at a time: the player's.
std::string& promptBuffer() {
  static std::string text = [] {
    std::string s;
    s.reserve(160);
    return s;
  }();
  return text;
}

void setFlyMove(const Character& c, int value) {
  if (eng::Animator* a = c.anim.get()) a->setInteger(kFlyMove, value);
}
void setFlag(const Character& c, std::string_view name, bool on) {
  if (eng::Animator* a = c.anim.get()) a->setBool(name, on);
}
void setRootMotion(const Character& c, bool on) {
  if (eng::Animator* a = c.anim.get()) a->setApplyRootMotion(on);
}

bool named(const eng::SceneObject* o, std::string_view name) { return o && o->name() == name; }

// The distance to character no2; a number with no character is out of every reach.
float distanceTo(const Character& c, int no2) {
  if (!Main::character(no2)) return std::numeric_limits<float>::infinity();
  return c.getDistance(no2);
}

void removeUmbrella(Character& c) {
  if (eng::SceneObject* k = c.kasa.get()) {
    c.world().destroy(k);
    c.kasa.reset();
  }
}

void playClick(Character& c) {
  if (Main* m = frame::manager(c)) c.playSound(m->se22);
}

// The window switch for the item and locker windows: the flag and the panel behind it go off.
void closeWindow(Character& c, bool& window) {
  window = false;
  if (eng::Image* panel = c.PanelImage.get()) panel->setEnabled(false);
}

// The door of the player's own changing-room locker: a boy's in the men's room, a girl's numbered
// after her.
eng::SceneObject* lockerDoor(const Character& c) {
  if (c.sex != 0) return c.world().find(kBoyLockerDoor);
  static std::string path;
  path.assign("/SCHOOL_ALL/lockers/locker");
  path += std::to_string(c.no + 1);
  path += "/door";
  return c.world().find(path);
}

void resetDoor(const Character& c) { npc::closeDoor(lockerDoor(c)); }

// The look cycles of the locker window, by sex (0 a girl).
int nextCostume(int sex, int cosNo) {
  ++cosNo;
  if (sex != 0) return cosNo > 6 ? 0 : cosNo;
  if (cosNo > 31) return 0;
  return cosNo > 12 && cosNo < 30 ? 30 : cosNo;
}
int nextHairColor(int sex, int hairColor) {
  ++hairColor;
  return hairColor >= (sex != 0 ? 5 : 10) ? 0 : hairColor;
}
int nextEyeColor(int sex, int eyeColor) {
  ++eyeColor;
  return eyeColor >= (sex != 0 ? 5 : 7) ? 0 : eyeColor;
}
int nextGlasses(int megane) { return megane + 1 > 2 ? 0 : megane + 1; }
int nextHairStyle(int sex, int hairNo) {
  if (sex != 0) return 0;
  ++hairNo;
  return hairNo >= 17 ? 1 : hairNo;
}

// The look is rebuilt by name after `delay` seconds of frame time.
void delayedLookChange(Character& c, float delay) {
  const int n = c.no;
  c.invoke("delayedChange", delay, [n] {
    if (Character* who = Main::character(n)) who->delayedChange();
  });
}

const chain::Steps kChain = {{
    {"zombieModel", [](Character& c) { return c.contextZombieModel(); }},
    {"flight", [](Character& c) { return c.contextFlight(); }},
    {"handShake", [](Character& c) { return c.contextHandShake(); }},
    {"heart", [](Character& c) { return c.contextHeart(); }},
    {"vehicle", [](Character& c) { return c.contextVehicle(); }},
    {"itemWindow", [](Character& c) { return c.contextItemWindow(); }},
    {"lockerWindow", [](Character& c) { return c.contextLockerWindow(); }},
    {"talkWindow", [](Character& c) { return c.contextTalkWindow(); }},
    {"windowGuard", [](Character& c) { return c.contextWindowGuard(); }},
    {"messageWindow", [](Character& c) { return c.contextMessageWindow(); }},
    {"helpLine", [](Character& c) { return c.contextHelpLine(); }},
    {"ghostGift", [](Character& c) { return c.contextGhostGift(); }},
    {"incinerator", [](Character& c) { return c.contextIncinerator(); }},
    {"attacks", [](Character& c) { return c.contextAttacks(); }},
    {"takeOff", [](Character& c) { return c.contextTakeOff(); }},
    {"lift", [](Character& c) { return c.contextLift(); }},
    {"weighingScale", [](Character& c) { return c.contextWeighingScale(); }},
    {"heightGauge", [](Character& c) { return c.contextHeightGauge(); }},
    {"missionReward", [](Character& c) { return c.contextMissionReward(); }},
    {"changingRoom", [](Character& c) { return c.contextChangingRoom(); }},
    {"balls", [](Character& c) { return c.contextBalls(); }},
    {"busStop", [](Character& c) { return c.contextBusStop(); }},
    {"shopCounterSales", [](Character& c) { return c.contextShopCounterSales(); }},
    {"boarding", [](Character& c) { return c.contextBoarding(); }},
    {"reload", [](Character& c) { return c.contextReload(); }},
    {"pickUps", [](Character& c) { return c.contextPickUps(); }},
    {"nearestCharacter", [](Character& c) { return c.contextNearestCharacter(); }},
    {"oneselfAndHome", [](Character& c) { return c.contextOneselfAndHome(); }},
}};

const chain::Steps* substituted = nullptr;

}  // namespace

namespace chain {

const Steps& steps() { return kChain; }
const Steps& inUse() { return substituted ? *substituted : kChain; }

Substitute::Substitute(const Steps& replacement) : previous_(substituted) { substituted = &replacement; }
Substitute::~Substitute() { substituted = previous_; }

}  // namespace chain

void Character::Player2() {
  if (Main::isGameOver) return;
  PlayerControl();
  Main* m = frame::manager(*this);
  if (m && m->isZombie) clearMurderNo(no);
  if (informationWindow && informationNo >= 0) information(informationNo);
  if (Main::isGunUse && (!isAimWeapon() || isCrouch || isMobile || isJump)) AimWeaponOff();
  // A zombie model never reaches the flight context: it lands here.
  if (isJump && type >= 50) {
    if (isGround) {
      isJump = false;
      setFlyMove(*this, kFlyLanded);
    } else {
      upspeed = kFallSpeed;
      setFlyMove(*this, kFlyFalling);
    }
  }
  for (const chain::Step& step : chain::inUse())
    if (step.run(*this) == Context::EndsFrame) return;
}

Character::Context Character::contextZombieModel() {
  if (type < 50) return Context::NotApply;
  const int t = GetNearest0(3);
  Character* target = Main::character(t);
  if (!target) return Context::EndsFrame;
  const float d = getDistance(t);
  if (d > 0.0f && d < kBiteReach && !isAnime("ZomAttack")) {
    showActionText(kAttackPrompt);
    Main* m = frame::manager(*this);
    if (timer4 <= 0.0f && m && m->buttonX()) {
      timer4 = kBiteCoolDown;
      eng::SceneObject& body = target->object();
      const eng::SceneObject* torso = target->playerTorso.get();
      m->getBloodFlush(torso ? torso->position() : body.position(), &body);
      start(ZombieAttack(t), "ZombieAttack");
    }
  }
  return Context::EndsFrame;
}

Character::Context Character::contextFlight() {
  upspeed = kFallSpeed;
  if (!isJump || isMobile || isSki) return Context::GoesOn;
  const Main* m = frame::manager(*this);
  if (m && m->buttonRdown()) {
    setFlyMove(*this, kFlyRising);
    upspeed = kRiseSpeed;
  } else if (ax == 0.0f && ay == 0.0f) {
    if (isGround) {
      isJump = false;
      setFlyMove(*this, kFlyLanded);
    } else {
      setFlyMove(*this, kFlyFalling);
    }
  }
  return Context::GoesOn;
}

Character::Context Character::contextHandShake() {
  isHandShake = no == playerNo && lover >= 0 && distanceTo(*this, lover) <= kHandShakeReach;
  return Context::GoesOn;
}

Character::Context Character::contextHeart() {
  eng::ParticleSystem* effect = heart.get();
  const bool loved = LoveMax >= kHeartLove && LoveMaxNo >= 0;
  const float d = loved ? distanceTo(*this, LoveMaxNo) : 0.0f;
  if (!isHeartMoving && loved && d < kHeartReach && effect) {
    effect->play();
    isHeartMoving = true;
  }
  if (isHeartMoving) {
    const Main* m = frame::manager(*this);
    const bool zombies = m && m->isZombie;
    if ((loved && d > kHeartReach) || !loved || zombies) {
      if (effect) effect->stop();
      isHeartMoving = false;
    }
  }
  return Context::GoesOn;
}

Character::Context Character::contextItemWindow() {
  if (!itemWindow || isItemHave == -1) return Context::NotApply;
  eng::SceneObject* hand = holdItem.get();
  const bool food = isFoods(hand);
  const bool drinking = food && isDrink(hand);
  const bool chair = named(hand, "chair");
  if (food) {
    std::string& prompt = promptBuffer();
    prompt.assign(shown(drinking ? kDrinkBefore : kFoodBefore));
    prompt += hand->name();
    prompt += shown(drinking ? kDrinkAfter : kFoodAfter);
    showActionText1(prompt);
  } else if (chair) {
    showActionText1(shown(kChairPrompt));
  } else {
    showActionText1(shown(holdItem2 ? kChangePrompt : kStorePrompt));
  }

  Main* m = frame::manager(*this);
  if (!m) return Context::GoesOn;
  const bool r = m->buttonR();
  if (food && r) {
    start(drinking ? stateDrink() : stateEat(), drinking ? "stateDrink" : "stateEat");
    closeWindow(*this, itemWindow);
    return Context::EndsFrame;
  }
  // The throw's swing plays "Swing3": a drop asked for meanwhile is not taken.
  if (m->buttonA() && !isAnimeSwing("Swing3")) {
    playClick(*this);
    start(ItemDrop(false), "ItemDrop");
    closeWindow(*this, itemWindow);
    return Context::EndsFrame;
  }
  if (m->buttonL()) {
    playClick(*this);
    if (named(hand, "lowball")) start(ItemRolling(), "ItemRolling");
    else start(ItemDrop(true), "ItemDrop");
    closeWindow(*this, itemWindow);
    return Context::EndsFrame;
  }
  if (m->buttonB()) {
    playClick(*this);
    closeWindow(*this, itemWindow);
    return Context::EndsFrame;
  }
  if (!r || chair) return Context::GoesOn;
  // The cart is pushed with both hands: it is neither swapped nor stored.
  if (named(hand, "cart")) return Context::EndsFrame;
  playClick(*this);
  if (holdItem2) {
    // The mask taken into the hand off the face: the wearer is no longer known as the murderer.
    if (named(holdItem2.get(), "FaceMask")) clearMurderNo(no);
    if (Main::isGunUse) AimWeaponOff();
    std::swap(isItemHave, isItemHave2);
    std::swap(holdItem, holdItem2);
    itemEquipTorso(holdItem2.get());
    itemEquipRightHand(holdItem.get());
    eng::SceneObject* now = holdItem.get();
    if (named(now, "syringe")) syr = now->getComponent<Syringe>();
    if (isAimWeapon()) {
      removeUmbrella(*this);
      AimWeaponOn();
    }
    if (isSwingWeapon()) removeUmbrella(*this);
  } else {
    if (Main::isGunUse) AimWeaponOff();
    isItemHave2 = isItemHave;
    isItemHave = -1;
    holdItem2 = holdItem;
    holdItem.reset();
    itemEquipTorso(holdItem2.get());
  }
  closeWindow(*this, itemWindow);
  return Context::EndsFrame;
}

Character::Context Character::contextLockerWindow() {
  if (!lockerWindow) return Context::NotApply;
  const eng::SceneObject* locker = myLocker.get();
  if (!locker || eng::distance(object().position(), locker->position()) > kLockerReach) {
    setRootMotion(*this, false);
    resetDoor(*this);
    closeWindow(*this, lockerWindow);
    return Context::EndsFrame;
  }
  showActionText1(shown(kLockerPrompt));

  Main* m = frame::manager(*this);
  if (!m) return Context::GoesOn;
  if (m->buttonA()) {
    playClick(*this);
    resetDoor(*this);
    setRootMotion(*this, false);
    closeWindow(*this, lockerWindow);
    return Context::EndsFrame;
  }
  if (m->buttonB()) {
    playClick(*this);
    cosNo = nextCostume(sex, cosNo);
    // The Roll: the body turns with the animation, and the costume changes once it is over.
    setRootMotion(*this, true);
    if (eng::Animator* a = anim.get()) a->setTrigger("Roll");
    delayedLookChange(*this, kRollChange);
    return Context::EndsFrame;
  }
  bool changed = true;
  if (m->buttonX()) hairColor = nextHairColor(sex, hairColor);
  else if (m->buttonY()) eyeColor = nextEyeColor(sex, eyeColor);
  else if (m->buttonL()) megane = nextGlasses(megane);
  else if (m->buttonR()) hairNo = nextHairStyle(sex, hairNo);
  else changed = false;
  if (!changed) return Context::GoesOn;
  playClick(*this);
  delayedLookChange(*this, 0.0f);
  return Context::EndsFrame;
}

Character::Context Character::contextWindowGuard() {
  return itemWindow || lockerWindow ? Context::EndsFrame : Context::NotApply;
}

Character::Context Character::contextTakeOff() {
  if (isMobile || isSki || isStraddle != -1 || isJump) return Context::NotApply;
  const Main* m = frame::manager(*this);
  if (!m || !m->buttonRdown()) return Context::NotApply;
  frame::switchOff(agent.get());
  frame::switchTo(cc.get(), true);
  isCrouch = false;
  for (std::string_view flag : {"Sleep", "SitDown", "SitDown2", "CrouchAim", "Crouch", "Swim", "Aim", "AimP"})
    setFlag(*this, flag, false);
  if (eng::Animator* a = anim.get()) a->setFloat(kSpeed, 0.0f);
  setFlyMove(*this, kFlyRising);
  isJump = true;
  if (eng::CharacterController* controller = cc.get(); controller && controller->enabled())
    controller->move(eng::Vec3(0.0f, kTakeOffLift, 0.0f));
  return Context::GoesOn;
}

}  // namespace game
