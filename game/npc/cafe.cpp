// The maid cafe: the customer (state 34), the maid (state 35) and the heart gesture.
//
// All that passes between a customer and a maid is the customer's cafeState, cafeOrder and
// cafeTargeted and each cafe chair's reserveNo; every dispatcher pass of a character resets its
// three fields and frees the chairs of reservers at cafeState 0. A customer reserves a free chair,
// sits, orders a food 0..10 and waits for a dish in the right hand: the one ordered is paid (150)
// and eaten, any other thrown away and the order repeated. A maid walks to the cafe once, then
// sweeps over every number for ever, greeting arrivals within 5 m, seeing off those who have eaten
// (1 to 5 m away) and serving open orders: she claims one through cafeTargeted, takes it at the
// table, fetches the dish of that name from the counter, hands it over (30 for her when it reaches
// a character's hand), steps aside and sends the heart.
//
// A wait called scaled lasts t / speed + 1 s, a fast one t / speed; the others are frame time.
// Waits hold the other character by number and look it up again afterwards.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_types.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"
#include "game/world/chair.h"

namespace game {

namespace {

using st = Character::st;
using npc::Arrived;
using npc::plan;
using npc::setBool;
using npc::trigger;

constexpr int kPrice = 150;              // yen for a meal
constexpr int kMaidShare = 30;           // yen to the maid for each character served
constexpr float kNotHungry = 10.0f;      // hungry below which a customer does not come in
constexpr float kBeforeSeat = 2.0f;      // s, frame time
constexpr int kChairDraws = 100;
constexpr float kGreetReach = 5.0f;      // m
constexpr float kSeeOffNear = 1.0f;      // m
constexpr float kPoll = 0.1f;            // s, frame time
constexpr float kSweepPause = 0.2f;      // s, frame time
constexpr float kSideStep = 0.6f;        // m
constexpr float kDishReach = 1.2f;       // m along the floor from which the maid takes a dish
constexpr float kDishStand = 0.9f;       // m from a dish to the floor point she fetches it from
constexpr int kDishSides = 8;            // points tried around a dish
constexpr float kFloorStep = 0.5f;       // m of height that still counts as her floor
constexpr float kChairOffset = 1.0f;     // m around the chair the maid first stands at
constexpr int kFlightFrames = 40;
constexpr int kFlights = 2;
constexpr float kHeartPoints = 5.0f;     // opinion points
constexpr eng::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

constexpr Text kNoMoney{"お金がない", "没钱了"};
constexpr Text kPleaseOrder{"注文お願いします", "请点餐"};
constexpr Text kPaid{"-150円", "-$1.5"};
constexpr Text kThanks{"ありがとう", "谢谢你"};
constexpr Text kWrongDish{"注文と違う!", "和点的 不一样。"};
constexpr Text kDelicious{"おいしかった", "好的"};
constexpr Text kWelcomeGirl{"お帰りなさいませ\nお嬢様", "欢迎回来，小姐!"};
constexpr Text kWelcomeBoy{"お帰りなさいませ\nご主人様", "欢迎回来，主人!"};
constexpr Text kSeeOff{"行って\nらっしゃいませ!", "请慢走！"};
constexpr Text kTakeOrder{"オーダーを\nお聞きします", "我来为您点餐?"};
constexpr Text kOneMoment{"少々\nお待ちください", "请稍等一下。"};
constexpr Text kHereYouAre{"お待たせしました", "让您久等了"};
constexpr Text kMoe{"萌え、\n萌え、\nきゅ～ん！", "好可爱呀，好可爱呀，\n哇，心动的感觉！"};

eng::Seconds scaled(float t) { return eng::seconds(t / Main::speed4 + 1.0f); }
eng::Seconds fast(float t) { return eng::seconds(t / Main::speed4); }

eng::Random& rng(Character& c) { return c.world().random(); }

chair* chairOf(const eng::Ref<eng::SceneObject>& seat) {
  eng::SceneObject* o = seat.get();
  return o ? o->getComponent<chair>() : nullptr;
}

// A reservation counts while its holder has a record: one by an emptied slot holds nothing.
bool heldByOther(const chair& c, int no) {
  return c.reserveNo != -1 && c.reserveNo != no && Main::character(c.reserveNo) != nullptr;
}

void resetCafeFields(Character& c) {
  c.cafeState = 0;
  c.cafeOrder.clear();
  c.cafeTargeted = -1;
}

// The end of every customer visit: free time, at once.
void leaveCafe(Character& c) {
  c.state = st::freetime;
  c.newGoalTanomu = true;
}

// A customer who gives up: its own reservation freed, its fields reset, free time.
void giveUp(Character& c, const eng::Ref<eng::SceneObject>& seat) {
  if (chair* ch = chairOf(seat); ch && ch->reserveNo == c.no) ch->hold(-1);
  resetCafeFields(c);
  leaveCafe(c);
}

// Up to kChairDraws draws (with repetition) of a cafe chair; the first free one is held for `c`
// and returned. None when every draw found a held chair or there are no chairs.
eng::SceneObject* reserveChair(Character& c) {
  const Main* m = frame::manager(c);
  if (!m || m->CafeChair.empty()) return nullptr;
  const int count = static_cast<int>(m->CafeChair.size());
  for (int k = 0; k < kChairDraws; ++k) {
    const eng::Ref<eng::SceneObject>& seat = m->CafeChair[static_cast<size_t>(rng(c).range(0, count))];
    chair* ch = chairOf(seat);
    if (!ch || heldByOther(*ch, c.no)) continue;
    ch->hold(c.no);
    return seat.get();
  }
  return nullptr;
}

void playTill(Character& c) {
  if (const Main* m = frame::manager(c)) c.playSound(m->se11);
}

std::string orderLine(const Character& c) {
  return Main::English ? "请给我…… " + c.cafeOrder : c.cafeOrder + "を頂戴";
}

// Wait conditions; each looks its character up again, and one that has gone ends the wait.
struct HandHolds {
  int no;
  bool operator()() const {
    const Character* c = Main::character(no);
    return !c || c->holdItem;
  }
};

// ---- the maid's side -------------------------------------------------------------------------

// Whether customer `c` still waits for its dish: ordered, and the order not yet served.
bool waitsForDish(const Character* c) { return c && c->cafeState == 2 && !c->cafeOrder.empty(); }

// The claim of `maidNo` on customer `custNo`'s order given back.
void release(int custNo, int maidNo) {
  if (Character* c = Main::character(custNo); c && c->cafeTargeted == maidNo) c->cafeTargeted = -1;
}

// The maid's hand emptied of the dish she carries.
void dropCarried(int maidNo) {
  if (Character* maid = Main::character(maidNo)) npc::removeHeldFood(*maid);
}

// Plans the maid's walk to 1 m in front of the customer.
void planInFront(Character& maid, const Character& cust) {
  maid.goal = {};
  maid.goalNo = -1;
  maid.goalPos = cust.object().position();
  maid.goalBias = cust.object().forward();
  plan(maid);
}

struct InFrontOrNotWaiting {
  int maidNo;
  int custNo;
  bool operator()() const {
    const Character* maid = Main::character(maidNo);
    return !maid || maid->isGoal || maid->isGoal2 || !waitsForDish(Main::character(custNo));
  }
};

// The walk to 1 m in front of a waiting customer, checked every 0.1 s: a walk that ends short is
// planned again after `shortPause`. Ends on arrival or once the customer no longer waits.
eng::Routine walkToCustomer(int maidNo, int custNo, bool scaledPause, float shortPause) {
  for (;;) {
    Character* maid = Main::character(maidNo);
    const Character* cust = Main::character(custNo);
    if (!maid || !waitsForDish(cust)) co_return;
    planInFront(*maid, *cust);
    while (!InFrontOrNotWaiting{maidNo, custNo}()) co_await eng::seconds(kPoll);
    maid = Main::character(maidNo);
    if (!maid || maid->isGoal || !waitsForDish(Main::character(custNo))) co_return;
    if (scaledPause) co_await scaled(shortPause);
    else co_await fast(shortPause);
  }
}

// Whether the maid stands within reach of the dish, measured along the floor.
bool withinReach(const Character& maid, const eng::SceneObject& dish) {
  eng::Vec3 d = dish.position() - maid.object().position();
  d.y = 0.0f;
  return glm::length(d) <= kDishReach;
}

// The point to fetch a dish from: of the floor points around it (on the maid's floor, within a
// step of her height), the nearest to her; without any, the floor under the dish.
eng::Vec3 floorBeside(const Character& maid, const eng::SceneObject& dish) {
  const eng::Vec3 here = maid.object().position();
  const eng::Vec3 at = dish.position();
  eng::Vec3 best(at.x, here.y, at.z);
  float nearest = -1.0f;
  for (int k = 0; k < kDishSides; ++k) {
    const float a = glm::radians(360.0f * static_cast<float>(k) / static_cast<float>(kDishSides));
    eng::Vec3 p(at.x + kDishStand * std::cos(a), here.y, at.z + kDishStand * std::sin(a));
    if (!maid.snapToNavMesh(p) || std::abs(p.y - here.y) > kFloorStep) continue;
    const float d = eng::distance(p, here);
    if (nearest < 0.0f || d < nearest) {
      nearest = d;
      best = p;
    }
  }
  return best;
}

// The walk to dish `dish` on the counter, checked every 0.1 s and planned again at once when it
// ends short. Ends on arrival, or once the customer no longer waits or the dish has gone. The
// counter's top is walkable mesh of its own that the floor does not reach: the walk goes to the
// floor under the dish (the nearest floor beside the counter), and ending short within reach of
// the dish is arriving too.
eng::Routine walkToDish(int maidNo, int custNo, eng::Ref<eng::SceneObject> dish) {
  for (;;) {
    Character* maid = Main::character(maidNo);
    eng::SceneObject* d = dish.get();
    if (!maid || !d || !waitsForDish(Main::character(custNo))) co_return;
    maid->goal = {};
    maid->goalNo = -1;
    maid->goalBias = eng::Vec3(0.0f);
    maid->goalPos = floorBeside(*maid, *d);
    plan(*maid);
    for (;;) {
      co_await eng::seconds(kPoll);
      maid = Main::character(maidNo);
      if (!maid || !waitsForDish(Main::character(custNo))) co_return;
      if (maid->isGoal) co_return;
      if (maid->isGoal2) {
        if (const eng::SceneObject* at = dish.get(); at && withinReach(*maid, *at)) co_return;
        break;
      }
    }
  }
}

// The first counter dish named as the order, none when the counter has none.
eng::SceneObject* dishFor(const Character& maid, std::string_view order) {
  const Main* m = frame::manager(maid);
  if (!m) return nullptr;
  for (const eng::Ref<eng::SceneObject>& dish : m->CafeFood)
    if (const eng::SceneObject* d = dish.get(); d && d->name() == order) return dish.get();
  return nullptr;
}

// A copy of the counter dish in the maid's right hand.
void takeDish(Character& maid, const eng::SceneObject& dish) {
  const std::string name = dish.name();
  eng::SceneObject* copy =
      maid.world().resources().instantiate("foods/" + name, dish.position(), eng::kIdentity);
  if (!copy) return;
  Tools::StripClone(copy);
  // Into the hand with its item number, the dish's food number.
  maid.itemEquipRightHand(copy);
}

// The carried dish into the customer's empty right hand. The player pays the maid's bill at once
// (nobody earns it); a character pays at its table, and the maid earns her share. A player short
// of the price gets nothing: the dish goes, and the order stays hers. False when no dish reached
// the customer.
bool handOver(Character& maid, Character& cust) {
  eng::SceneObject* dish = maid.holdItem.get();
  if (!dish || cust.holdItem || (cust.IsPlayer() && cust.money < kPrice)) {
    npc::removeHeldFood(maid);
    return false;
  }
  const int item = maid.isItemHave;
  maid.holdItem.reset();
  maid.isItemHave = -1;
  cust.itemEquipRightHand(dish);
  cust.holdItem = dish;
  cust.isItemHave = item;
  if (cust.IsPlayer()) {
    cust.pointText(shown(kPaid), kRed);
    cust.money -= kPrice;
    cust.cafeOrder.clear();
    playTill(cust);
    cust.cafeState = 3;
    cust.showTalkText(shown(kThanks));
    trigger(cust, "Greet");
  } else {
    maid.money += kMaidShare;
  }
  return true;
}

// What a sweep does for number `i`: greet it (reserved, not yet ordered, within 5 m), see it off
// (eaten, 1 to 5 m away) or serve its order (open and claimed by nobody).
bool greets(const Character& maid, int i) {
  const Character* c = Main::character(i);
  return c && c->cafeState == 1 && maid.getDistance(i) <= kGreetReach;
}
bool seesOff(const Character& maid, int i) {
  const Character* c = Main::character(i);
  if (!c || c->cafeState != 4) return false;
  const float d = maid.getDistance(i);
  return d >= kSeeOffNear && d <= kGreetReach;
}
bool serves(int i) {
  const Character* c = Main::character(i);
  return c && !c->cafeOrder.empty() && c->cafeTargeted == -1 && c->cafeState == 2;
}

struct SteppedAsideOrGone {
  int maidNo;
  int custNo;
  bool operator()() const {
    const Character* maid = Main::character(maidNo);
    const Character* cust = Main::character(custNo);
    return !maid || maid->isGoal || maid->isGoal2 || !cust || cust->cafeState == 0;
  }
};

eng::Routine greet(int maidNo, int custNo) {
  Character* maid = Main::character(maidNo);
  const Character* cust = Main::character(custNo);
  if (!maid || !cust) co_return;
  maid->showTalkText(shown(cust->sex == 0 ? kWelcomeGirl : kWelcomeBoy));
  maid->LookAtNow(custNo);
  trigger(*maid, "Greet");
  co_await scaled(2.0f);
  if ((maid = Main::character(maidNo))) maid->showTalkText("");
}

eng::Routine seeOff(int maidNo, int custNo) {
  Character* maid = Main::character(maidNo);
  Character* cust = Main::character(custNo);
  if (!maid || !cust) co_return;
  maid->showTalkText(shown(kSeeOff));
  maid->LookAtNow(custNo);
  trigger(*maid, "Greet");
  cust->cafeState = 5;
  co_await scaled(3.0f);
  if ((maid = Main::character(maidNo))) maid->showTalkText("");
}

eng::Routine serve(int maidNo, int custNo) {
  Character* maid = Main::character(maidNo);
  Character* cust = Main::character(custNo);
  if (!maid || !cust) co_return;
  cust->cafeTargeted = maidNo;

  // The order, taken at the table.
  co_await walkToCustomer(maidNo, custNo, true, 1.0f);
  if (!(maid = Main::character(maidNo))) co_return;
  if (!waitsForDish(cust = Main::character(custNo))) {
    release(custNo, maidNo);
    co_return;
  }
  maid->personalSpace();
  maid->showTalkText(shown(kTakeOrder));
  maid->LookAtNow(custNo);
  co_await scaled(2.0f);
  if (!(maid = Main::character(maidNo))) co_return;
  if (!waitsForDish(cust = Main::character(custNo))) {
    release(custNo, maidNo);
    co_return;
  }
  const std::string order = cust->cafeOrder;
  maid->showTalkText(order + (Main::English ? "\n可以呀" : "\nですね"));
  co_await scaled(1.0f);
  if (!(maid = Main::character(maidNo))) co_return;
  maid->showTalkText(shown(kOneMoment));
  trigger(*maid, "Greet");
  co_await scaled(1.0f);
  if (!(maid = Main::character(maidNo))) co_return;
  maid->showTalkText("");

  // The dish from the counter. Without one the order stays claimed: no maid tries it again.
  cust = Main::character(custNo);
  if (!cust || cust->cafeState == 0) {
    release(custNo, maidNo);
    co_return;
  }
  const eng::Ref<eng::SceneObject> dish = dishFor(*maid, order);
  if (!dish) co_return;
  co_await walkToDish(maidNo, custNo, dish);
  if (!(maid = Main::character(maidNo))) co_return;
  if (!waitsForDish(Main::character(custNo)) || !dish) {
    release(custNo, maidNo);
    co_return;
  }
  maid->LookAtNow(dish.get());
  takeDish(*maid, *dish);
  co_await fast(1.0f);

  // Back to the table with it.
  co_await walkToCustomer(maidNo, custNo, false, 1.0f);
  if (!(maid = Main::character(maidNo))) co_return;
  if (!waitsForDish(Main::character(custNo))) {
    dropCarried(maidNo);
    release(custNo, maidNo);
    co_return;
  }
  maid->showTalkText(shown(kHereYouAre));
  maid->LookAtNow(custNo);
  trigger(*maid, "Greet");
  co_await scaled(1.0f);
  if (!(maid = Main::character(maidNo))) co_return;
  cust = Main::character(custNo);
  // A customer that left during the bow gets nothing: the dish would reach a hand nobody pays for.
  if (!waitsForDish(cust)) {
    dropCarried(maidNo);
    release(custNo, maidNo);
    co_return;
  }
  if (!handOver(*maid, *cust) && cust->IsPlayer()) co_return;

  // A step aside, and the heart.
  maid->goal = {};
  maid->goalNo = -1;
  maid->goalBias = eng::Vec3(0.0f);
  maid->goalPos = maid->getEscapePos(kSideStep);
  plan(*maid);
  co_await eng::until(SteppedAsideOrGone{maidNo, custNo});
  if (!(maid = Main::character(maidNo))) co_return;
  cust = Main::character(custNo);
  if (!cust || cust->cafeState == 0) co_return;
  maid->LookAtNow(custNo);
  co_await maid->stateHeartAttack(custNo);
}

// The maid's first walk: to a random cafe chair, standing a little off it; a walk that ends short
// tries another chair.
eng::Routine walkIntoCafe(int maidNo) {
  for (;;) {
    Character* maid = Main::character(maidNo);
    const Main* m = maid ? frame::manager(*maid) : nullptr;
    if (!m || m->CafeChair.empty()) co_return;
    const int count = static_cast<int>(m->CafeChair.size());
    const eng::Ref<eng::SceneObject> seat = m->CafeChair[static_cast<size_t>(rng(*maid).range(0, count))];
    if (!seat) {
      co_await eng::nextFrame();
      continue;
    }
    maid->goal = seat;
    maid->goalNo = -1;
    maid->goalBias = maid->getEscapePos(kChairOffset) - maid->object().position();
    plan(*maid);
    co_await eng::until(Arrived{maidNo});
    if (!(maid = Main::character(maidNo))) co_return;
    if (!maid->isGoal) continue;
    if (const eng::SceneObject* s = seat.get()) maid->object().setRotation(s->rotation());
    maid->personalSpace();
    co_await eng::seconds(kSweepPause);
    co_return;
  }
}

// ---- the heart -------------------------------------------------------------------------------

// Puts the performer's heart back and releases its freeze however the gesture ends: a performer
// given a new goal mid-gesture would otherwise wait frozen at its dispatcher for ever.
struct HeartGuard {
  int no;
  eng::Ref<eng::ParticleSystem> heart;
  eng::Vec3 home;  // the heart's local position
  HeartGuard(int no0, eng::Ref<eng::ParticleSystem> heart0, eng::Vec3 home0) : no(no0), heart(heart0), home(home0) {}
  HeartGuard(const HeartGuard&) = delete;
  HeartGuard& operator=(const HeartGuard&) = delete;
  ~HeartGuard() {
    if (eng::ParticleSystem* h = heart.get()) {
      h->stop();
      h->object().setLocalPosition(home);
    }
    if (Character* c = Main::character(no)) c->freeze = false;
  }
};

}  // namespace

// ---- the customer ----------------------------------------------------------------------------

eng::Routine Character::stateCafe() {
  if (money < kPrice) {
    showTalkText(shown(kNoMoney));
    leaveCafe(*this);
    co_return;
  }
  if (hungry < kNotHungry) {
    leaveCafe(*this);
    co_return;
  }
  co_await eng::seconds(kBeforeSeat);
  showTalkText("");
  resetCafeFields(*this);
  speed = rng(*this).range(2.5f, 3.5f);

  const eng::Ref<eng::SceneObject> seat = reserveChair(*this);
  if (!seat) {
    giveUp(*this, seat);
    co_return;
  }
  goal = seat;
  goalNo = -1;
  cafeState = 1;
  plan(*this);
  co_await eng::until(Arrived{no});
  if (isGoal2) {
    giveUp(*this, seat);
    co_return;
  }
  chair* ch = chairOf(seat);
  if (!ch) {
    setBool(*this, "SitDown", false);
    giveUp(*this, seat);
    co_return;
  }
  if (heldByOther(*ch, no)) {
    // Somebody else's reservation stays theirs.
    setBool(*this, "SitDown", false);
    resetCafeFields(*this);
    leaveCafe(*this);
    co_return;
  }
  if (ch->reserveNo != no) ch->hold(no);

  if (holdItem) ItemDrop();
  object().setPositionAndRotation(seat->position(), seat->rotation());
  setBool(*this, "SitDown", true);
  if (eng::Animator* a = anim.get()) a->setFloat("speed", 0.0f);
  setBool(*this, "Crouch", false);
  isCrouch = false;
  showTalkText(shown(kPleaseOrder));
  co_await scaled(2.0f);

  cafeOrder = foods[static_cast<size_t>(randomFoodNo())];
  for (;;) {
    showTalkText(orderLine(*this));
    cafeState = 2;
    co_await eng::until(HandHolds{no});
    if (cafeState != 2) {
      leaveCafe(*this);
      co_return;
    }
    if (holdItem && holdItem->name() == cafeOrder) break;
    co_await fast(1.0f);
    showTalkText(shown(kWrongDish));
    co_await scaled(2.0f);
    co_await ItemDrop(true);
    co_await scaled(2.0f);
  }

  cafeState = 3;
  cafeOrder.clear();
  pointText(shown(kPaid), kRed);
  money -= kPrice;
  playTill(*this);
  showTalkText(shown(kThanks));
  trigger(*this, "Greet");
  co_await scaled(4.0f);

  EatOrDrinkSound();
  co_await scaled(6.0f);
  showTalkText(shown(kDelicious));
  npc::removeHeldFood(*this);
  npc::eatMeal(*this);
  co_await scaled(5.0f);
  cafeState = 4;
  co_await scaled(2.0f);
  leaveCafe(*this);
}

// ---- the maid --------------------------------------------------------------------------------

eng::Routine Character::stateCafeMaid() {
  co_await eng::seconds(kBeforeSeat);
  showTalkText("");
  speed = rng(*this).range(2.5f, 3.5f);
  co_await walkIntoCafe(no);
  for (;;) {
    isGoal = true;
    for (int i = cafeSweepFrom(0); i < Main::castSize(); i = cafeSweepFrom(i + 1)) {
      isGoal = true;
      if (greets(*this, i)) co_await greet(no, i);
      if (seesOff(*this, i)) co_await seeOff(no, i);
      if (serves(i)) co_await serve(no, i);
    }
    co_await eng::seconds(kSweepPause);
  }
}

int Character::cafeSweepFrom(int from) const {
  const int n = Main::castSize();
  for (int i = std::max(from, 0); i < n; ++i)
    if (greets(*this, i) || seesOff(*this, i) || serves(i)) return i;
  return n;
}

// ---- the heart gesture -----------------------------------------------------------------------

eng::Routine Character::stateHeartAttack(int no2) {
  showTalkText("");
  const Character* cust = Main::character(no2);
  if (!cust || cust->cafeState == 0) co_return;
  eng::ParticleSystem* h = heart.get();
  const eng::Vec3 from = h ? h->object().position() : eng::Vec3(0.0f);
  const HeartGuard guard{no, heart, h ? h->object().localPosition() : eng::Vec3(0.0f)};
  freeze = true;
  if (h) h->play();
  trigger(*this, "HeartInjection");
  showTalkText(shown(kMoe));

  for (int flight = 0; flight < kFlights; ++flight) {
    if (flight > 0) {
      cust = Main::character(no2);
      if (!cust || cust->cafeState == 0) break;
      showTalkText(shown(kMoe));
    }
    if (eng::ParticleSystem* p = heart.get()) p->object().setPosition(from);
    for (int f = 0; f < kFlightFrames; ++f) {
      cust = Main::character(no2);
      if (!cust || cust->cafeState == 0) break;
      if (eng::ParticleSystem* p = heart.get(); p && cust->playerHead) {
        eng::SceneObject& o = p->object();
        o.setPosition(eng::lerp(o.position(), cust->playerHead->position(), world().time().deltaTime()));
      }
      LookAtNow(no2);
      co_await eng::nextFrame();
    }
  }

  showTalkText("");
  if (eng::ParticleSystem* p = heart.get()) {
    p->stop();
    p->object().setLocalPosition(guard.home);
  }
  if (Character* c = Main::character(no2); c && c->cafeState != 0) c->sendEval0(no, kHeartPoints);
  freeze = false;
}

}  // namespace game
