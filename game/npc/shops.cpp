// Shops and eating out: the school shop (state 16), where the clerk serves at the counter and a
// bought food is eaten at a lunch seat, and the town shop (state 26), after which the four
// residents of the houses eat on their home sofa and everyone else carries the food on. Both
// first eat a food already in the hand. A visit that cannot go on ends quietly with the next
// state: free time after the school shop; after the town shop home by number (the houses'
// residents 0-3 their house, the flat residents 4-7 their flat, everyone else free time).
//
// Waits hold characters by number and look them up again afterwards; a character that has gone
// ends its routine.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

using st = Character::st;
using npc::nameHas;
using npc::setBool;
using npc::showsMoving;
using npc::standUp;

constexpr int kPrice = 120;                  // yen, at either shop
constexpr int kCafeMoney = 150;              // yen a visitor needs to try the cafe instead
constexpr int kCafeOdds = 4000;              // in 10000
constexpr float kNotHungry = 15.0f;          // hunger below this refuses food
constexpr float kClerkReach = 2.0f;          // m from the counter at which the clerk serves
constexpr float kCounterPatience = 120.0f;   // s of frame time waiting for the clerk
constexpr float kFoodAboveCounter = 0.5f;    // m
constexpr float kVisitMood = 10.0f;          // setting off, and again on asking for the food
constexpr float kChew = 5.0f;                // s between the eating steps
constexpr float kAfterMeal = 10.0f;          // s
constexpr float kBellyache = 3.0f;           // s after a "Pumpkin", then again until death
constexpr float kSeatedPause = 10.0f;        // s at the lunch seat before eating
constexpr float kSofaPause = 2.0f;           // s, divided by the game speed
constexpr float kPumpkinAttack = 10.0f;
// The home sofas of characters 0 to 3 in Main.points.
constexpr std::array<size_t, 4> kSofaPoint{7, 12, 2, 15};

constexpr Text kNoMoney{"お金がない", "no enough money."};
constexpr Text kNotHungryText{"お腹すいてない", "I'm not hungry."};
constexpr Text kHurryToShop{"購買に急げ", "赶紧去购买"};
constexpr Text kHurryToStore{"お店に急げ", "Hurry to the store."};
constexpr Text kThisPlease{"これください", "请给我这个"};
constexpr Text kItadakimasu{"いただきます！", "Itadakimasu!"};
constexpr Text kGochisosama{"ごちそうさま！", "Gochisosama!"};
// A food eaten from the hand says its thanks and its bellyache differently at either shop.
constexpr Text kHeldThanksSchool{"ごちそうさま！", "多谢款待!"};
constexpr Text kBellyacheSchool{"お腹が痛い", "肚子疼"};
constexpr Text kBellyacheTown{"お腹が痛い", "It's \nstomachache"};
constexpr Text kPaidInTown{"-120円", "-$1.2"};

eng::Random& rng(Character& c) { return c.world().random(); }
float frameTime(Character& c) { return c.world().time().deltaTime(); }
void say(Character& c, const Text& t) { c.showTalkText(shown(t)); }

// The state after the town shop: a house resident goes home, a flat resident to the flat, and
// everyone else (police, the crowd, students from elsewhere) back to free time or patrol.
int afterTownShop(int no) {
  if (no >= 0 && no <= 3) return st::home;
  if (no >= 4 && no <= 7) return st::home2;
  return st::freetime;
}

void endWith(Character& c, int state0) {
  c.state = state0;
  c.newGoalTanomu = true;
}

bool holdsFood(const Character& c) { return c.holdItem && Character::isFoods(c.holdItem.get()); }

// Death by a bad food; the player's death also ends the game, with its music.
void dieOfFood(Character& c) {
  c.kill(c.object().forward(), kPumpkinAttack, 0.0f);
  if (!c.IsPlayer() || Main::isGameOver) return;
  Main::isGameOver = true;
  if (Main* m = frame::manager(c)) m->playBGM(m->se20);
}

void playTill(Character& c) {
  const Main* m = frame::manager(c);
  if (eng::AudioSource* s = c.audioSource.get(); s && m) s->playOneShot(m->se11);
}

// A random food 0 to 10 made at `at`, named without "(Clone)", in the buyer's right hand. A food
// whose model is missing leaves the hand empty.
void takeBoughtFood(Character& c, eng::Vec3 at) {
  const int i = Character::randomFoodNo();
  const std::string path = "foods/" + std::string(Character::foods[static_cast<size_t>(i)]);
  eng::SceneObject* food = c.world().resources().instantiate(path, at, eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!food) return;
  Tools::StripClone(food);
  c.itemEquipRightHand(food);
}

// Sits down where the goal is, in its pose.
void sitOnGoal(Character& c, const eng::SceneObject& at) {
  c.object().setPositionAndRotation(at.position(), at.rotation());
  setBool(c, "SitDown", true);
  c.isSitdown = true;
}

// The arrival at the counter: the goal's facing, then out of the others' way.
void faceTheCounter(Character& c) {
  if (const eng::SceneObject* at = c.goal.get()) c.object().setRotation(at->rotation());
  c.personalSpace();
}

// Wait conditions; each looks its character up again, and one that has gone ends the wait.
struct StoodUp {
  int no;
  bool operator()() const { return !showsMoving(no, "SitDown"); }
};
struct ClerkFree {
  bool operator()() const { return !showsMoving(Main::shopperNo, "Greet"); }
};

// The walk to the shop ends on arrival, or short of it when hunger has passed on the way.
struct ShopReachedOrFull {
  int no;
  bool operator()() const {
    const Character* c = Main::character(no);
    return !c || c->isGoal || c->hungry < kNotHungry;
  }
};

// ---- a food already in the hand --------------------------------------------------------------

eng::Routine eatHeldFood(int no, bool town) {
  Character* c = Main::character(no);
  if (!c) co_return;
  c->EatOrDrinkSound();
  co_await eng::seconds(kChew);
  if (!(c = Main::character(no))) co_return;
  npc::eatMeal(*c);
  if (town) {
    co_await eng::seconds(kChew);
    if (!(c = Main::character(no))) co_return;
  }
  const bool bad = c->holdItem && c->holdItem->name() == "Pumpkin";
  if (bad || town) npc::removeHeldFood(*c);
  if (bad) {
    co_await eng::seconds(kBellyache);
    if (!(c = Main::character(no))) co_return;
    say(*c, town ? kBellyacheTown : kBellyacheSchool);
    co_await eng::seconds(kBellyache);
    if (!(c = Main::character(no))) co_return;
    dieOfFood(*c);
    co_return;
  }
  if (!town) {
    co_await eng::seconds(kChew);
    if (!(c = Main::character(no))) co_return;
    npc::removeHeldFood(*c);
  }
  co_await eng::seconds(kAfterMeal);
  if (!(c = Main::character(no))) co_return;
  say(*c, town ? kGochisosama : kHeldThanksSchool);
  npc::removeHeldFood(*c);
  endWith(*c, town ? afterTownShop(no) : st::freetime);
}

// The eating at a seat or a sofa, once seated: thanks, the food, thanks again.
eng::Routine eatSeated(int no) {
  Character* c = Main::character(no);
  if (!c) co_return;
  say(*c, kItadakimasu);
  co_await eng::seconds(kChew);
  if (!(c = Main::character(no))) co_return;
  c->EatOrDrinkSound();
  co_await eng::seconds(kChew);
  if (!(c = Main::character(no))) co_return;
  npc::eatMeal(*c);
  co_await eng::seconds(kChew);
  if (!(c = Main::character(no))) co_return;
  npc::removeHeldFood(*c);
  co_await eng::seconds(kAfterMeal);
  if (!(c = Main::character(no))) co_return;
  say(*c, kGochisosama);
}

// ---- the school shop -------------------------------------------------------------------------

eng::Routine schoolShop(int no) {
  Character* c = Main::character(no);
  if (!c) co_return;
  if (holdsFood(*c)) {
    co_await eatHeldFood(no, false);
    co_return;
  }
  if (c->money < kPrice) {
    say(*c, kNoMoney);
    endWith(*c, st::freetime);
    co_return;
  }
  if (c->hungry < kNotHungry) {
    say(*c, kNotHungryText);
    endWith(*c, st::freetime);
    co_return;
  }

  co_await eng::seconds(1.0f + rng(*c).range(0.0f, 8.0f) / Main::speed4);
  if (!(c = Main::character(no))) co_return;
  if (rng(*c).range(0, 10000) < kCafeOdds && c->money >= kCafeMoney) {
    // The cafe runs inside the visit; it ends the way the visit does.
    c->state = st::cafe;
    co_await c->stateCafe();
    if (!(c = Main::character(no))) co_return;
    endWith(*c, st::freetime);
    co_return;
  }

  c->emotion += kVisitMood;
  standUp(*c);
  co_await eng::until(StoodUp{no});
  if (!(c = Main::character(no))) co_return;
  c->isGoal = false;
  c->isGoal2 = false;
  say(*c, kHurryToShop);
  co_await eng::until(ShopReachedOrFull{no});
  if (!(c = Main::character(no))) co_return;
  if (!c->isGoal) {
    endWith(*c, st::freetime);
    co_return;
  }

  faceTheCounter(*c);
  const Character* clerk = Main::character(Main::shopperNo);
  const eng::Ref<eng::SceneObject> counter = c->shop;
  if (!clerk || clerk->isDead || !counter) {
    endWith(*c, st::freetime);
    co_return;
  }
  // The clerk serves only within reach of the counter; the buyer waits for her up to the
  // patience of frame time, whatever the game speed.
  for (float waited = 0.0f;;) {
    waited += frameTime(*c);
    clerk = Main::character(Main::shopperNo);
    if (waited > kCounterPatience || !clerk || clerk->isDead || !counter) {
      endWith(*c, st::freetime);
      co_return;
    }
    if (eng::distance(clerk->object().position(), counter->position()) <= kClerkReach) break;
    co_await eng::nextFrame();
    if (!(c = Main::character(no))) co_return;
  }

  c->ItemDrop();
  c->LookAtNow(Main::shopperNo);
  co_await eng::until(ClerkFree{});
  if (!(c = Main::character(no))) co_return;
  Character* server = Main::character(Main::shopperNo);
  if (!server) {
    endWith(*c, st::freetime);
    co_return;
  }
  say(*c, kThisPlease);
  c->emotion += kVisitMood;
  server->emotion += kVisitMood;
  npc::trigger(*server, "Greet");
  co_await eng::seconds(rng(*c).range(1.0f, 3.0f) / Main::speed4);
  if (!(c = Main::character(no))) co_return;

  playTill(*c);
  if (Character* paid = Main::character(Main::shopperNo)) paid->money += kPrice;
  c->money -= kPrice;
  takeBoughtFood(*c, (counter ? counter->position() : c->object().position()) + kFoodAboveCounter * eng::kUp);

  c->getSeat();
  c->calcPath();
  c->isGoal = false;
  c->isGoal2 = false;
  co_await eng::until(npc::Reached{no});
  if (!(c = Main::character(no))) co_return;
  if (const eng::SceneObject* seat = c->goal.get()) sitOnGoal(*c, *seat);
  co_await eng::until(StoodUp{no});
  co_await eng::seconds(kSeatedPause);
  co_await eatSeated(no);
  if (!(c = Main::character(no))) co_return;
  endWith(*c, st::freetime);
}

// ---- the town shop ---------------------------------------------------------------------------

eng::Routine townShop(int no) {
  Character* c = Main::character(no);
  if (!c) co_return;
  if (holdsFood(*c)) {
    co_await eatHeldFood(no, true);
    co_return;
  }
  const int next = afterTownShop(no);
  // Hunger is asked about before money here.
  if (c->hungry < kNotHungry) {
    say(*c, kNotHungryText);
    endWith(*c, next);
    co_return;
  }
  if (c->money < kPrice) {
    say(*c, kNoMoney);
    endWith(*c, next);
    co_return;
  }

  c->emotion += kVisitMood;
  standUp(*c);
  co_await eng::until(StoodUp{no});
  if (!(c = Main::character(no))) co_return;
  c->isGoal = false;
  c->isGoal2 = false;
  say(*c, kHurryToStore);
  co_await eng::until(ShopReachedOrFull{no});
  if (!(c = Main::character(no))) co_return;
  if (!c->isGoal) {
    endWith(*c, next);
    co_return;
  }

  faceTheCounter(*c);
  c->ItemDrop();
  say(*c, kThisPlease);
  c->emotion += kVisitMood;
  co_await eng::seconds(rng(*c).range(1.0f, 3.0f) / Main::speed4);
  if (!(c = Main::character(no))) co_return;

  playTill(*c);
  c->money -= kPrice;
  c->pointText(shown(kPaidInTown), eng::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
  const eng::SceneObject* counter = c->shop.get();
  takeBoughtFood(*c, (counter ? counter->position() : c->object().position()) + kFoodAboveCounter * eng::kUp);

  if (no >= 0 && no < static_cast<int>(kSofaPoint.size())) {
    const Main* m = frame::manager(*c);
    const size_t i = kSofaPoint[static_cast<size_t>(no)];
    c->goal = m && i < m->points.size() ? m->points[i].get() : nullptr;
  }
  // A missing sofa is not walked to: the food goes home in the hand.
  if (c->goal) {
    npc::plan(*c);
    co_await eng::until(npc::Reached{no});
    if (!(c = Main::character(no))) co_return;
  }
  const eng::SceneObject* sofa = c->goal.get();
  if (!nameHas(sofa, "sofa")) {
    endWith(*c, next);
    co_return;
  }
  sitOnGoal(*c, *sofa);
  co_await eng::seconds(kSofaPause / Main::speed4);
  co_await eatSeated(no);
  if (!(c = Main::character(no))) co_return;
  endWith(*c, next);
}

}  // namespace

eng::Routine Character::stateGotoShop() { return schoolShop(no); }

eng::Routine Character::stateGotoShop2() { return townShop(no); }

}  // namespace game
