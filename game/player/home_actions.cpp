// The rest of the player's own context, once no character is near, nobody is straddled, B did not
// cycle the posture and no body is in hand: the vending machines, the shop and canteen counters,
// getting off the bus, letting go of a hand, the panel on oneself, the doors of home and school,
// the one-time ambush, the furniture points, the second toilet, the free seats, the own locker
// and the hand and torso items. The steps run in this order; the first that applies ends the
// frame, except the bed and the ambush, after which the steps go on.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

using Context = Character::Context;

constexpr int kFoodPrice = 120;          // yen at the shop and the canteen
constexpr float kCounterReach = 0.6f;    // m from the shop counter or the canteen counter
constexpr float kClerkReach = 2.0f;      // m: a clerk farther from the counter is not there
constexpr float kCookReach = 2.5f;       // m from the canteen counter
constexpr float kFoodDrop = 0.5f;        // m above the counter the bought food appears
constexpr float kBusSide = 2.0f;         // m to the bus's right
constexpr float kDoorReach = 1.0f;       // m from the home or school door point
constexpr float kAmbushReach = 1.0f;
constexpr int kAmbushZombies = 10;
constexpr float kFurnitureReach = 1.7f;
constexpr float kBedLoverReach = 3.0f;
constexpr float kBedLoverSide = 0.3f;    // m to the bed's right
constexpr float kBathLoverReach = 4.0f;
constexpr float kEmotionGain = 10.0f;
constexpr float kMostEmotion = 100.0f;
constexpr float kRelief = 20.0f;         // urine above this is relieved on a toilet
constexpr float kToiletReach = 1.0f;
constexpr float kSeatReach = 1.0f;
constexpr float kSeatHolderReach = 3.0f;  // m: a holder farther from its seat loses it
constexpr float kLockerReach = 1.0f;
constexpr int kShopMission = 3;
constexpr int kLastHumanType = 49;
constexpr int kCookNo = Main::classMax + Main::TeacherStartNo + 4;
constexpr int kCounterPoint = 1;          // points[1]: the canteen counter
constexpr int kFirstFurniture = 2;

constexpr eng::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr eng::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

constexpr Text kNoClerk{"店員がいないので\n買えない", "You can't buy\nbecause no clerk"};
constexpr Text kNotEnough{"所持金が足りない(120円)", "Not enough money($1.2)"};
constexpr Text kBuyFood{"(A)食品を買う(120円)", "(A)Buy food($1.2)"};
constexpr Text kPaid{"-120円", "-$1.2"};
constexpr Text kGetOffBefore{"(A)", "(A)Get off "};
constexpr Text kGetOffAfter{"を降りる", ""};
constexpr Text kReleaseHands{"(A)手を離す", "(A)Release my hands"};
constexpr Text kToSchool{"(A)学校へ行く", "(A)上学"};
constexpr Text kToHome{"(A)家に帰る", "(A)回家"};
constexpr Text kSleep{"(A)寝る", "(A)睡觉"};
constexpr Text kBath{"(A)風呂に入る", "(A)Take a bath"};
constexpr Text kFeelGood{"気持ちいい", "It's feel good."};
constexpr Text kSit{"(A)座る", "(A)Sitdown"};
constexpr Text kSitOnToilet{"(A)トイレに座る", "(A)Sitdown"};
constexpr Text kRelieved{"すっきり", "good"};
constexpr Text kItemEquip{"(A)アイテム装備", "(A)Item equip"};
constexpr std::string_view kOpenLocker = "(A)Open MyLocker";
constexpr std::string_view kItemMenu = "(A)Item Menu";
constexpr std::string_view kPlayerBath = "+10 心情";
constexpr std::string_view kLoverBath = "+10 情感";

constexpr std::string_view kBoyLockerDoor = "/SCHOOL_ALL/Menslockers/locker1/door";
const eng::Vec3 kOpenDoorAngles{0.0f, 90.0f, 0.0f};
const eng::Vec3 kOpenDoorPosition{0.015f, 0.0f, 0.523f};
const eng::Vec3 kLoverBathAngles{0.0f, 90.0f, 0.0f};

constexpr eng::AnimatorParameterId kSpeed{"speed"};

float distanceTo(const Character& c, const eng::SceneObject* o) {
  if (!o) return std::numeric_limits<float>::infinity();
  return eng::distance(c.object().position(), o->position());
}

// An empty hand: no object and no item number in the hand slot.
bool handEmpty(const Character& c) { return !c.holdItem && c.isItemHave == -1; }

void playClick(Character& c, const Main& m) { c.playSound(m.se22); }

void setSpeed(const Character& c, float v) {
  if (eng::Animator* a = c.anim.get()) a->setFloat(kSpeed, v);
}

// Placed at p: its position and rotation, and the walk's animation stopped.
void placeAt(Character& c, const eng::SceneObject& p) {
  c.object().setPosition(p.position());
  c.object().setRotation(p.rotation());
  setSpeed(c, 0.0f);
}

// The head of a text built around a name; one chain runs at a time, so one buffer serves.
std::string& promptBuffer() {
  static std::string text = [] {
    std::string s;
    s.reserve(96);
    return s;
  }();
  return text;
}

// The shop clerk's distance to the counter; far away when there is no live clerk.
float clerkDistance(const Character& c) {
  const Character* clerk = Main::shopperNo >= 0 ? Main::character(Main::shopperNo) : nullptr;
  if (!clerk || clerk->isDead) return 99.0f;
  return distanceTo(*clerk, c.shop.get());
}

// The shared tail of both counters: a random food 0..10 is made above the shop counter and put
// straight into the hand. The copy is made before anything is paid: null when the resource is
// missing, and then nothing is sold.
eng::SceneObject* makeFood(Character& c, int& food) {
  food = Character::randomFoodNo();
  const eng::SceneObject* counter = c.shop.get();
  const eng::Vec3 at = (counter ? counter->position() : c.object().position()) + eng::Vec3(0.0f, kFoodDrop, 0.0f);
  std::string resource = "foods/";
  resource += Character::foods[static_cast<size_t>(food)];
  eng::SceneObject* copy = c.world().resources().instantiate(resource, at, eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!copy) {
    eng::logWarning("counter: no resource %s, nothing sold", eng::quoted(resource).c_str());
    return nullptr;
  }
  Tools::StripClone(copy);
  return copy;
}

void handOver(Character& c, eng::SceneObject& copy, int food) {
  c.holdItem = &copy;
  c.isItemHave = food;
  c.itemEquipRightHand(&copy);
}

// The counter's refusals and prompt; true when it may sell now.
bool counterOpen(Character& c, bool staffed) {
  if (!staffed) {
    c.showActionText1(shown(kNoClerk));
    return false;
  }
  if (c.money < kFoodPrice) {
    c.showActionText1(shown(kNotEnough));
    return false;
  }
  c.showActionText1(shown(kBuyFood));
  return true;
}

void payAtCounter(Character& c, Main& m) {
  c.playSound(m.se11);
  c.money -= kFoodPrice;
  c.pointText(shown(kPaid), kRed);
}

Context shopFood(Character& c, Main& m) {
  if (distanceTo(c, c.shop.get()) >= kCounterReach || !handEmpty(c)) return Context::NotApply;
  if (!counterOpen(c, clerkDistance(c) <= kClerkReach) || !m.buttonA()) return Context::EndsFrame;
  int food = 0;
  eng::SceneObject* copy = makeFood(c, food);
  if (!copy) return Context::EndsFrame;
  Character* clerk = Main::character(Main::shopperNo);
  if (clerk) npc::trigger(*clerk, "Greet");
  payAtCounter(c, m);
  m.SetMissionComplete(kShopMission);
  if (clerk) clerk->money += kFoodPrice;
  handOver(c, *copy, food);
  return Context::EndsFrame;
}

eng::SceneObject* point(const Main& m, size_t i) { return i < m.points.size() ? m.points[i].get() : nullptr; }

Context canteen(Character& c, Main& m) {
  const eng::SceneObject* counter = point(m, kCounterPoint);
  if (distanceTo(c, counter) >= kCounterReach || !handEmpty(c)) return Context::NotApply;
  const Character* cook = Main::character(kCookNo);
  const bool staffed = cook && !cook->isDead && distanceTo(*cook, counter) <= kCookReach;
  if (!counterOpen(c, staffed) || !m.buttonA()) return Context::EndsFrame;
  int food = 0;
  eng::SceneObject* copy = makeFood(c, food);
  if (!copy) return Context::EndsFrame;
  payAtCounter(c, m);
  handOver(c, *copy, food);
  return Context::EndsFrame;
}

Context leaveBus(Character& c, Main& m) {
  if (!c.isBus) return Context::NotApply;
  std::string& prompt = promptBuffer();
  prompt.assign(shown(kGetOffBefore));
  prompt += c.busName;
  prompt += shown(kGetOffAfter);
  c.showActionText2(prompt);
  if (!m.buttonA()) return Context::EndsFrame;
  playClick(c, m);
  c.isBus = false;
  c.object().setParent(nullptr);
  if (c.busName == "bus") {
    if (const eng::SceneObject* bus = c.world().find("/bus"))
      c.object().setPosition(bus->position() + bus->right() * kBusSide);
  }
  return Context::EndsFrame;
}

Context releaseHands(Character& c, Main& m) {
  if (c.HandShakeNo < 0) return Context::NotApply;
  c.showActionText2(shown(kReleaseHands));
  if (!m.buttonA()) return Context::EndsFrame;
  const int partnerNo = c.HandShakeNo;
  c.HandShakeNo = -1;
  npc::trigger(c, "Greet2");
  if (Character* partner = Main::character(partnerNo)) {
    c.LookAtNow(partnerNo);
    npc::trigger(*partner, "Greet2");
    partner->HandShakeNo = -1;
    partner->newGoal();
  }
  return Context::EndsFrame;
}

Context informationOnSelf(Character& c, Main& m) {
  if (!m.buttonL()) return Context::NotApply;
  playClick(c, m);
  c.toggleInformation(c.no);
  return Context::EndsFrame;
}

// The player's navigation agent is switched off, so the walk through a door moves the body.
void goThrough(Character& c, Main& m, const eng::SceneObject* to) {
  playClick(c, m);
  npc::setBool(c, "SitDown", false);
  npc::setBool(c, "Sleep", false);
  if (!to) return;
  eng::NavMeshAgent* agent = c.agent.get();
  if (agent && agent->enabled()) agent->warp(to->position());
  else c.object().setPosition(to->position());
}

Context doors(Character& c, Main& m) {
  const eng::SceneObject* home = c.home.get();
  const eng::SceneObject* school = c.spawnp.get();
  if (distanceTo(c, home) < kDoorReach) {
    c.showActionText1(shown(kToSchool));
    if (m.buttonA()) goThrough(c, m, school);
    return Context::EndsFrame;
  }
  if (distanceTo(c, school) < kDoorReach) {
    c.showActionText1(shown(kToHome));
    if (m.buttonA()) goThrough(c, m, home);
    return Context::EndsFrame;
  }
  return Context::NotApply;
}

void ambush(const Character& c, Main& m) {
  const eng::SceneObject* at = m.SpawnZ3.get();
  if (m.spawnZ3flag || distanceTo(c, at) >= kAmbushReach) return;
  m.spawnZ3flag = true;
  m.spawnZombies(kAmbushZombies, at->position());
}

// The furniture point in reach with the highest index, -1 for none.
int furnitureInReach(const Character& c, const Main& m) {
  for (size_t k = m.points.size(); k-- > kFirstFurniture;)
    if (distanceTo(c, m.points[k].get()) < kFurnitureReach) return static_cast<int>(k);
  return -1;
}

void sitDown(Character& c) {
  setSpeed(c, 0.0f);
  npc::setBool(c, "Crouch", false);
  c.isCrouch = false;
  npc::setBool(c, "SitDown", true);
  npc::setBool(c, "Sleep", false);
  c.isSitdown = true;
}

void toiletSeating(Character& c) {
  sitDown(c);
  if (c.urine <= kRelief) return;
  char text[24];
  std::snprintf(text, sizeof text, "-%ld", std::lround(c.urine));
  c.pointText(text, kWhite);
  c.urine = 0.0f;
  c.showTalkText(shown(kRelieved));
  c.emotion += kEmotionGain;
}

void bed(Character& c, Main& m, const eng::SceneObject& p) {
  if (c.isSleep) return;
  c.showActionText1(shown(kSleep));
  if (!m.buttonA()) return;
  c.gunDrop();
  playClick(c, m);
  placeAt(c, p);
  npc::setBool(c, "Crouch", false);
  npc::setBool(c, "Sleep", true);
  c.isSleep = true;
  Character* l = Main::character(c.lover);
  if (!l || l->isDead || l->type > kLastHumanType || c.getDistance(c.lover) > kBedLoverReach) return;
  l->object().setPosition(p.position() + p.right() * kBedLoverSide);
  l->object().setRotation(p.rotation());
  setSpeed(*l, 0.0f);
  npc::setBool(*l, "Crouch", false);
  npc::setBool(*l, "Sleep", true);
  l->isSleep = true;
  l->showTalkText("");
}

void enjoyBath(Character& c, std::string_view gain) {
  c.hp = c.hpMax;
  c.showTalkText(shown(kFeelGood));
  if (c.emotion < kMostEmotion) {
    c.pointText(gain, kWhite);
    c.emotion += kEmotionGain;
  }
}

int bathCostume(const Character& c) { return c.sex == 1 ? 5 : 4; }

void dressForBath(Main& m, const Character& c) {
  m.setupHair(c.no, c.hairNo, c.rev, c.hairColor, c.eyeColor, c.megane, bathCostume(c));
}

// While the player is not yet in the bath its prompt ends the frame; in it, the steps go on.
Context bath(Character& c, Main& m, const eng::SceneObject& p) {
  if (c.isBath) return Context::NotApply;
  c.showActionText1(shown(kBath));
  if (!m.buttonA()) return Context::EndsFrame;
  c.gunDrop();
  dressForBath(m, c);
  playClick(c, m);
  placeAt(c, p);
  c.isCrouch = false;
  for (std::string_view flag : {"Crouch", "SitDown", "SitDown2"}) npc::setBool(c, flag, false);
  c.isBath = true;
  npc::setBool(c, "Bath", true);
  npc::setBool(c, "Sleep", false);
  enjoyBath(c, kPlayerBath);
  Character* l = Main::character(c.lover);
  // A dead lover stays where it lies.
  if (!l || l->isDead || c.lover == c.isDrag2 || c.getDistance(c.lover) > kBathLoverReach) return Context::EndsFrame;
  dressForBath(m, *l);
  l->ItemDrop();
  l->freeze = true;
  l->state = 0;
  l->goalNo = -1;
  l->goal.reset();
  l->object().setPosition(p.position());
  l->object().setEulerAngles(kLoverBathAngles);
  npc::setBool(*l, "Bath", true);
  enjoyBath(*l, kLoverBath);
  c.start(c.loverAfterBath(c.lover), "loverAfterBath");
  return Context::EndsFrame;
}

Context chairPoint(Character& c, Main& m, const eng::SceneObject& p) {
  c.showActionText1(shown(kSit));
  if (!m.buttonA()) return Context::EndsFrame;
  c.gunDrop();
  playClick(c, m);
  placeAt(c, p);
  sitDown(c);
  return Context::EndsFrame;
}

Context toiletPoint(Character& c, Main& m, const eng::SceneObject& p) {
  c.showActionText1(shown(kSitOnToilet));
  if (!m.buttonA()) return Context::EndsFrame;
  c.gunDrop();
  playClick(c, m);
  placeAt(c, p);
  toiletSeating(c);
  return Context::EndsFrame;
}

Context furniture(Character& c, Main& m) {
  const int k = furnitureInReach(c, m);
  const eng::SceneObject* p = k >= 0 ? m.points[static_cast<size_t>(k)].get() : nullptr;
  if (!p) return Context::NotApply;
  switch (k) {
    case 3:
    case 18:
      bed(c, m, *p);
      return Context::GoesOn;
    case 5:
    case 8:
      return bath(c, m, *p);
    case 2:
    case 4:
    case 17:
      return chairPoint(c, m, *p);
    case 19:
      return toiletPoint(c, m, *p);
    default:
      return Context::NotApply;
  }
}

// The player sits on the second toilet without taking its place from the others.
Context secondToilet(Character& c, Main& m) {
  const eng::SceneObject* p = Main::Toilet02Pos.get();
  if (Main::Toilet02 != -1 || distanceTo(c, p) >= kToiletReach) return Context::NotApply;
  return toiletPoint(c, m, *p);
}

// The nearest free seat in reach, the lowest number among equal distances; -1 for none.
int seatInReach(const Character& c) {
  int best = -1;
  float bestDistance = kSeatReach;
  const size_t n = std::min(Main::freeSeat.size(), Main::FreeSeats.size());
  for (size_t k = 0; k < n; ++k) {
    const float d = distanceTo(c, Main::freeSeat[k].get());
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(k);
    }
  }
  return best;
}

// A holder that has left its seat loses it to the player; a missing holder holds nothing.
void takeSeatFromAbsentHolder(Character& c, size_t k, const eng::SceneObject& seat) {
  const int h = Main::FreeSeats[k];
  if (h == -1 || h == c.no) return;
  Character* holder = Main::character(h);
  if (holder && distanceTo(*holder, &seat) <= kSeatHolderReach) return;
  c.getFreeTimeGoal();
  if (holder) {
    holder->state = 0;
    holder->newGoal();
  }
  Main::FreeSeats[k] = -1;
}

Context freeSeat(Character& c, Main& m) {
  const int found = seatInReach(c);
  if (found < 0) return Context::NotApply;
  const size_t k = static_cast<size_t>(found);
  const eng::SceneObject& seat = *Main::freeSeat[k].get();
  takeSeatFromAbsentHolder(c, k, seat);
  c.showActionText1(shown(kSit));
  if (!m.buttonA()) return Context::EndsFrame;
  c.gunDrop();
  playClick(c, m);
  c.object().setPosition(seat.position());
  sitDown(c);
  npc::setBool(c, "SitDown2", false);
  c.object().setRotation(seat.rotation());
  Main::FreeSeats[k] = c.no;
  Main::sittingSeat[k] = -1;
  c.SeatUpdate();
  return Context::EndsFrame;
}

eng::SceneObject* ownLockerDoor(const Character& c) {
  if (c.sex != 0) return c.world().find(kBoyLockerDoor);
  std::string& path = promptBuffer();
  path.assign("/SCHOOL_ALL/lockers/locker");
  path += std::to_string(c.playerNo + 1);
  path += "/door";
  return c.world().find(path);
}

Context ownLocker(Character& c, Main& m) {
  if (c.lockerWindow || distanceTo(c, c.myLocker.get()) >= kLockerReach) return Context::NotApply;
  c.showActionText1(kOpenLocker);
  if (!m.buttonA()) return Context::EndsFrame;
  c.gunDrop();
  playClick(c, m);
  if (eng::SceneObject* door = ownLockerDoor(c)) {
    door->setLocalEulerAngles(kOpenDoorAngles);
    door->setLocalPosition(kOpenDoorPosition);
  }
  c.lockerWindow = true;
  if (eng::Image* panel = c.PanelImage.get()) panel->setEnabled(true);
  return Context::EndsFrame;
}

// Always ends the frame: the last step of the chain.
Context ownItems(Character& c, Main& m) {
  if (handEmpty(c)) {
    if (c.isItemHave2 < 0 || !c.holdItem2 || c.isStateEat) return Context::EndsFrame;
    c.showActionText2(shown(kItemEquip));
    if (!m.buttonA()) return Context::EndsFrame;
    playClick(c, m);
    eng::SceneObject* torso = c.holdItem2.get();
    // The mask off the face: the wearer is no longer known as the murderer.
    if (torso->name() == "FaceMask") c.clearMurderNo(c.no);
    c.isItemHave = c.isItemHave2;
    c.holdItem = torso;
    c.isItemHave2 = -1;
    c.holdItem2.reset();
    c.itemEquipRightHand(torso);
    if (c.isAimWeapon()) c.AimWeaponOn();
    return Context::EndsFrame;
  }
  // An object on its way into or out of the hand (its number still -1) has no menu: the window
  // would open on nothing and stay open.
  if (c.isItemHave == -1 || c.itemWindow || c.isStateEat) return Context::EndsFrame;
  c.showActionText2(kItemMenu);
  if (!m.buttonA()) return Context::EndsFrame;
  playClick(c, m);
  c.itemWindow = true;
  if (eng::Image* panel = c.PanelImage.get()) panel->setEnabled(true);
  return Context::EndsFrame;
}

}  // namespace

Character::Context Character::contextHomeAndFurniture() {
  Main* m = frame::manager(*this);
  if (!m) return Context::NotApply;
  if (handEmpty(*this)) {
    if (autoBender(drink.get(), "Cola")) return Context::EndsFrame;
    if (handEmpty(*this) && autoBender(drink2.get(), "water_bottle")) return Context::EndsFrame;
    if (handEmpty(*this) && autoBender(drink3.get(), "Cola")) return Context::EndsFrame;
  }
  for (Context (*step)(Character&, Main&) : {&shopFood, &canteen, &leaveBus, &releaseHands, &informationOnSelf, &doors})
    if (step(*this, *m) == Context::EndsFrame) return Context::EndsFrame;
  ambush(*this, *m);
  // Seated, the player is offered neither furniture nor the toilet nor a seat.
  if (!isAnime("SitDown")) {
    for (Context (*step)(Character&, Main&) : {&furniture, &secondToilet, &freeSeat})
      if (step(*this, *m) == Context::EndsFrame) return Context::EndsFrame;
  }
  if (ownLocker(*this, *m) == Context::EndsFrame) return Context::EndsFrame;
  return ownItems(*this, *m);
}

}  // namespace game
