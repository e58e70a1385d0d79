// Free time (state 0): what every type does between the fixed parts of the day. Students roam
// between the way points, the toilet corridor, the people they love, their desks and the free
// seats; class teachers and the shop clerk sit at their chairs and chat; the nurse walks between
// her posts; the principal takes his chair or strolls once; police officers patrol; the crowd
// wanders or sits in the shop; maids and hungry characters with money leave for the cafe.
//
// Waits hold characters by number and look them up again afterwards.
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"
#include "game/npc/seats.h"
#include "game/world/chair.h"

namespace game {

namespace {

using st = Character::st;
using npc::Arrived;
using npc::findPlace;
using npc::nameHas;
using npc::plan;
using npc::setBool;
using npc::standUp;
using npc::trigger;

constexpr float kClaimReach = 2.0f;       // m: a claim farther from its claimant is released
constexpr float kNursePost = 1.5f;        // m around "/WayPoint/nurse4"
constexpr float kRandomPoint = 5.0f;      // m
constexpr float kPatrolStep = 3.0f;       // m
constexpr float kWanderStep = 10.0f;      // m
constexpr float kTired = 30.0f;           // power
constexpr float kCafeMoney = 150.0f;
constexpr float kCafeHunger = 20.0f;
constexpr int kCafeOdds = 1000;           // in 10000
constexpr int kLoverOdds = 3000;          // in 10000
constexpr float kNoticed = 40.0f;         // LoveMax to walk to where the loved one stands
constexpr float kFollowed = 60.0f;        // LoveMax to walk to the loved one
constexpr int kPatrolOdds = 100;          // in 1000, for each of the two patrol points
constexpr int kGreetOdds = 300;           // in 1000
constexpr float kSideStep = 0.1f;         // m either way along the own right axis
constexpr float kAtCorridor = 0.05f;      // m: the planner snaps goalPos onto the mesh
constexpr float kSeatMood = 15.0f;
constexpr float kPlaceMood = 10.0f;
constexpr float kReplan = 10.0f;          // s, divided by the game speed
constexpr float kChat = 10.0f;            // s, divided by the game speed
constexpr float kRest = 20.0f;            // s, divided by the game speed
constexpr float kChange = 5.0f;           // s, divided by the game speed, then + 1 s
constexpr float kLockerWalkSpeed = 2.0f;
constexpr float kBrightest = 5.0f;        // inteli a named best pupil must exceed
constexpr float kDullest = 10000.0f;      // inteli a named worst pupil must stay below

constexpr Text kLoverText{"好き", "喜欢"};
constexpr Text kTiredText{"疲れたあ", "我累了"};
constexpr Text kNoticedText{"気になる", "很在意"};
constexpr Text kFeelings{"好きかも", "I've feelings"};
constexpr Text kFun{"楽しいね", "It's fun"};
constexpr Text kBreak{"休憩", "I take a break"};
constexpr Text kTowel{"バスタオルにチェンジ", "I changed to bath towel"};
constexpr Text kUniform{"制服にチェンジ", "I changed to uniform"};

constexpr std::string_view kWayPoints[] = {"/WayPoint/way", "/WayPoint/way2", "/WayPoint/way3", "/WayPoint/way4",
                                           "/WayPoint/way5"};

eng::Random& rng(Character& c) { return c.world().random(); }
float frameTime(Character& c) { return c.world().time().deltaTime(); }

// The first leg of a routine's walk: plan, get up from any seat, go.
void setOff(Character& c) {
  c.calcPath();
  standUp(c);
  c.isGoal = false;
  c.isGoal2 = false;
}
void sitAt(Character& c, const eng::SceneObject& at) {
  c.object().setPositionAndRotation(at.position(), at.rotation());
  setBool(c, "SitDown", true);
  c.isSitdown = true;
}
bool named(const eng::SceneObject* o, std::string_view name) { return o && o->name() == name; }
void sideStep(Character& c) {
  eng::SceneObject& o = c.object();
  o.setPosition(o.position() + rng(c).range(-kSideStep, kSideStep) * o.right());
  c.personalSpace();
}
void randomPoint(Character& c) {
  c.goal = {};
  c.goalPos = c.getEscapePos(kRandomPoint);
}
// Scene point `i` of Main.points, none when the list is short or the point is gone.
eng::SceneObject* scenePoint(const Character& c, size_t i) {
  const Main* m = frame::manager(c);
  if (!m || i >= m->points.size()) return nullptr;
  return m->points[i].get();
}

// Wait conditions: each looks its character up again by number, and a character that has gone
// ends the wait.
struct ArrivedOrLeft {
  int no;
  bool operator()() const {
    const Character* c = Main::character(no);
    return !c || c->isGoal || c->isGoal2 || c->state != st::freetime;
  }
};

// The most-loved character `c` would walk to when its love exceeds `threshold`: a living person
// other than itself, and never the murderer it knows.
bool lovedOneQualifies(const Character& c, float threshold) {
  if (c.LoveMaxNo < 0 || c.LoveMax <= threshold || c.LoveMaxNo == c.no || c.murderNo == c.LoveMaxNo) return false;
  const Character* loved = Main::character(c.LoveMaxNo);
  return loved && loved->type <= 49 && !loved->isDead;
}

// The free-seat search of free time: two rounds over the seats, else the own desk.
void seatOrDesk(Character& c) {
  c.goal = {};
  const int k = npc::claimLikedSeat(c, 2 * Main::freeSeatCount, c.state == st::gotoShop ? 27 : 11);
  eng::SceneObject* seat = k >= 0 ? npc::seatObject(c.world(), k) : nullptr;
  c.goal = seat ? seat : c.getMyDesk(c.no);
}

void wayPointOrSeat(Character& c, int r) {
  if (r >= 0 && r <= 4) c.goal = findPlace(c.world(), kWayPoints[r]);
  else if (r == 5 || r == 6) seatOrDesk(c);
  else randomPoint(c);
}

// The teachers' remark on the best or the worst pupil of the school; nothing when nobody fits.
void staffRemark(Character& c, int draw) {
  int best = -1, worst = -1;
  float high = kBrightest, low = kDullest;
  for (int n = 0; n < Main::castSize(); ++n) {
    const Character* o = Main::character(n);
    if (!o || o->isDead) continue;
    if (o->inteli > high) high = o->inteli, best = n;
    if (o->inteli < low) low = o->inteli, worst = n;
  }
  if (draw < 1000 && best >= 0) {
    const std::string name = c.getName(best);
    c.showTalkText(Main::English ? "学力最优秀的（人）是\n" + name : "一番学力優秀なのは\n" + name + "さんですね");
  } else if (worst >= 0) {
    const std::string name = c.getName(worst);
    c.showTalkText(Main::English ? name + " \n是学习能力最差的。" : "一番学力が低いのは\n" + name + "さんですね");
  }
}

// ---- the branches of the routine ---------------------------------------------------------------

eng::Routine patrol(int no) {
  for (;;) {
    Character* c = Main::character(no);
    if (!c) co_return;
    c->goal = {};
    c->goalNo = -1;
    eng::SceneObject* to = nullptr;
    if (rng(*c).range(0, 1000) < kPatrolOdds) to = scenePoint(*c, 23);
    else if (rng(*c).range(0, 1000) < kPatrolOdds && !Main::iOS) to = scenePoint(*c, 20);
    c->goalPos = to ? to->position() : c->getEscapePos(kPatrolStep);
    plan(*c);
    co_await eng::until(ArrivedOrLeft{no});
    if (!(c = Main::character(no))) co_return;
    if (c->isGoal) {
      co_await eng::seconds(rng(*c).range(5.0f, 10.0f) / Main::speed4);
    } else if (!c->isGoal2) {
      co_return;
    }
    co_await eng::nextFrame();
  }
}

eng::Routine shopVisit(int no) {
  Character* c = Main::character(no);
  if (!c) co_return;
  c->showTalkText("");
  c->goalNo = -1;
  eng::Ref<eng::SceneObject> shop = scenePoint(*c, 0);
  if (!shop) co_return;
  c->goal = shop;
  c->goalPos = shop->position();
  plan(*c);
  co_await eng::until(npc::Reached{no});
  if (!(c = Main::character(no))) co_return;
  if (eng::SceneObject* at = shop.get(); named(at, "shop")) sitAt(*c, *at);
}

eng::Routine wander(int no) {
  for (;;) {
    Character* c = Main::character(no);
    if (!c) co_return;
    c->goal = {};
    c->goalNo = -1;
    c->goalPos = c->getEscapePos(kWanderStep);
    plan(*c);
    for (;;) {
      co_await eng::until(Arrived{no});
      if (!(c = Main::character(no))) co_return;
      if (c->isGoal) break;
      co_await eng::seconds(rng(*c).range(3.0f, 5.0f) / Main::speed4);
      if (!(c = Main::character(no))) co_return;
      plan(*c);
    }
    co_await eng::seconds(rng(*c).range(5.0f, 10.0f) / Main::speed4);
  }
}

// The nurse's next post; off to anywhere but the post where she sits, she stands up first (also
// when a walk that ran out is chosen again: she may still sit at the post).
void nextPost(Character& c) {
  c.getFreeTimeGoal();
  c.calcPath();
  if (!named(c.goal.get(), "nurse")) standUp(c);
  c.isGoal = false;
  c.isGoal2 = false;
}

eng::Routine nursePosts(int no) {
  for (;;) {
    Character* c = Main::character(no);
    if (!c) co_return;
    nextPost(*c);
    for (;;) {
      co_await eng::until(Arrived{no});
      if (!(c = Main::character(no))) co_return;
      if (c->isGoal) break;
      co_await eng::seconds(kReplan / Main::speed4);
      if (!(c = Main::character(no))) co_return;
      nextPost(*c);
    }
    if (eng::SceneObject* at = c->goal.get(); named(at, "nurse")) sitAt(*c, *at);
    co_await eng::seconds(rng(*c).range(5.0f, 15.0f) / Main::speed4 + 2.0f);
  }
}

eng::Routine principal(int no) {
  Character* c = Main::character(no);
  if (!c) co_return;
  c->goal = findPlace(c->world(), "/School/TeacherRoom/Chair (6)");
  setOff(*c);
  co_await eng::until(Arrived{no});
  if (!(c = Main::character(no))) co_return;
  if (!c->isGoal) {
    c->getFreeTimeGoal();
    plan(*c);
    co_await eng::until(Arrived{no});
    if (!(c = Main::character(no)) || !c->isGoal) co_return;
  }
  if (eng::SceneObject* at = c->goal.get(); nameHas(at, "Chair")) sitAt(*c, *at);
}

eng::Routine staff(int no) {
  Character* c = Main::character(no);
  if (!c) co_return;
  c->getFreeTimeGoal();
  setOff(*c);
  co_await eng::until(Arrived{no});
  if (!(c = Main::character(no))) co_return;
  if (!c->isGoal) {
    c->getFreeTimeGoal();
    plan(*c);
    co_await eng::until(Arrived{no});
    if (!(c = Main::character(no))) co_return;
  }
  if (eng::SceneObject* at = c->goal.get(); c->isGoal && nameHas(at, "Chair")) sitAt(*c, *at);
  for (;;) {
    co_await eng::seconds(kChat / Main::speed4);
    if (!(c = Main::character(no))) co_return;
    const int draw = rng(*c).range(0, 10000);
    if (draw >= 2000 || c->type != 1) c->showTalkText("");
    else staffRemark(*c, draw);
  }
}

// Out of club, gym or swimming clothes at the changing-room locker; on the spot without one.
eng::Routine changeBack(int no) {
  Character* c = Main::character(no);
  if (!c || c->type != 0) co_return;
  const bool girl = c->sex == 0 && ((c->cosNo >= 3 && c->cosNo <= 6) || c->cosNo == 11);
  const bool boy = c->sex == 1 && c->cosNo == 1;
  if (!girl && !boy) co_return;
  const std::string path = npc::changingLockerPath(no, girl ? 0 : 1);
  eng::Ref<eng::SceneObject> locker = findPlace(c->world(), path);
  eng::Ref<eng::SceneObject> door;
  if (eng::SceneObject* l = locker.get()) door = l->find("door");
  if (girl) c->speed = kLockerWalkSpeed;
  co_await npc::toChangingLocker(no, locker, door, false);
  if (!(c = Main::character(no))) co_return;
  if (girl) {
    npc::changeInto(*c, 4, kTowel);
    co_await eng::seconds(kChange / Main::speed4 + 1.0f);
    if (!(c = Main::character(no))) co_return;
    c->setSchoolUniform();
    npc::changeInto(*c, c->cosNo, kUniform);
  } else {
    npc::changeInto(*c, 0, kUniform);
  }
  npc::closeDoor(door.get());
}

// At the own class-room desk: sits down when its chair is free or already its own (it stays held
// while the student walks about, so a second visit of the same free time finds it so).
void sitAtDesk(Character& c, eng::SceneObject& desk) {
  eng::SceneObject* root = &desk;
  while (root->parent()) root = root->parent();
  chair* seat = root->getComponent<chair>();
  c.lastSittingChair = seat;
  if (!seat || (seat->reserveNo != -1 && seat->reserveNo != c.no)) return;
  seat->hold(c.no);
  c.object().setPositionAndRotation(root->position(), root->rotation());
  setBool(c, "SitDown", true);
  c.isSitdown = true;
}

eng::Routine studentLoop(int no) {
  for (;;) {
    Character* c = Main::character(no);
    if (!c) co_return;
    while (c->isCommunicate) {
      c->emotion += frameTime(*c);
      co_await eng::nextFrame();
      if (!(c = Main::character(no))) co_return;
    }
    c->getFreeTimeGoal();
    setOff(*c);
    for (;;) {
      co_await eng::until(ArrivedOrLeft{no});
      if (!(c = Main::character(no))) co_return;
      if (c->isGoal) break;
      if (c->state != st::freetime) co_return;
      co_await eng::seconds(kReplan / Main::speed4);
      if (!(c = Main::character(no))) co_return;
      c->getFreeTimeGoal();
      plan(*c);
    }

    eng::SceneObject* at = c->goal.get();
    if (nameHas(at, "Chair") && at == c->getMyDesk(no)) {
      sitAtDesk(*c, *at);
    } else if (nameHas(at, "Chair")) {
      sitAt(*c, *at);
      c->SeatUpdate();
      c->emotion += kSeatMood;
      float wait = rng(*c).range(20.0f, 50.0f) / Main::speed4;
      if (c->isSitingEnjoySeat()) {
        c->showTalkText(shown(kFun));
        wait *= 2.0f;
      }
      while (wait > 0.0f) {
        wait -= frameTime(*c);
        if (c->isSitingEnjoySeat()) c->emotion += frameTime(*c);
        co_await eng::nextFrame();
        if (!(c = Main::character(no))) co_return;
      }
    } else {
      if (nameHas(at, "Toilet03") && eng::distance(at->position(), c->goalPos) <= kAtCorridor) {
        c->emotion += kSeatMood;
        c->object().setRotation(at->rotation());
        sideStep(*c);
        co_await eng::seconds(rng(*c).range(10.0f, 30.0f) / Main::speed4);
      } else {
        c->emotion += kPlaceMood;
        sideStep(*c);
        if (c->goalNo >= 0) {
          c->personalSpace();
          c->LookAtNow(c->goalNo);
          if (rng(*c).range(0, 1000) < kGreetOdds) trigger(*c, "Greet");
          else if (rng(*c).range(0, 1000) < kGreetOdds) trigger(*c, "Greet2");
        }
        co_await eng::seconds(rng(*c).range(6.0f, 10.0f) / Main::speed4);
      }
      co_await eng::nextFrame();
      continue;
    }

    if (c->power < kTired) {
      c->showTalkText(shown(kBreak));
      co_await eng::seconds(kRest / Main::speed4);
    }
    co_await eng::nextFrame();
  }
}

}  // namespace

void Character::getFreeTimeGoal() {
  eng::World& w = world();
  for (int k = 0; k < Main::freeSeatCount; ++k) {
    if (Main::FreeSeats[static_cast<size_t>(k)] != no) continue;
    const eng::SceneObject* seat = npc::seatObject(w, k);
    if (seat && eng::distance(seat->position(), object().position()) <= kClaimReach) continue;
    Main::FreeSeats[static_cast<size_t>(k)] = -1;
    Main::sittingSeat[static_cast<size_t>(k)] = -1;
  }

  switch (type) {
    case 1: {
      const int place = no - Main::TeacherStartNo;
      if (place == 0) goal = findPlace(w, "/School/TeacherRoom/Chair");
      else if (place >= 1 && place <= 5)
        goal = findPlace(w, "/School/TeacherRoom/Chair (" + std::to_string(place) + ")");
      return;
    }
    case 2: goal = findPlace(w, "/School/shopChair"); return;
    case 3:
      goal = {};
      wayPointOrSeat(*this, rng(*this).range(0, 9));
      return;
    case 4: {
      const int r = rng(*this).range(0, 10000);
      if (r < 3000) {
        goal = {};
        const eng::SceneObject* post = findPlace(w, "/WayPoint/nurse4");
        goalPos = post ? getEscapePos(post->position(), kNursePost) : object().position();
      } else if (r < 5000) {
        goal = findPlace(w, "/WayPoint/nurse");
      } else {
        randomPoint(*this);
      }
      return;
    }
    default: break;
  }

  goal = {};
  int r = rng(*this).range(0, 14);
  if (sex == 1 && r == 5) r = 11;
  if (lover >= 0 && rng(*this).range(0, 10000) < kLoverOdds) {
    goalNo = lover;
    showTalkText(shown(kLoverText));
    return;
  }
  if (power < kTired) {
    showTalkText(shown(kTiredText));
    seatOrDesk(*this);
    return;
  }
  switch (r) {
    case 5: goal = toilet03; return;
    case 6:
      if (lovedOneQualifies(*this, kNoticed)) {
        goalPos = Main::character(LoveMaxNo)->object().position();
        showTalkText(shown(kNoticedText));
      } else {
        randomPoint(*this);
      }
      return;
    case 7:
      if (lovedOneQualifies(*this, kFollowed)) {
        goalNo = LoveMaxNo;
        showTalkText(shown(kFeelings));
      } else {
        randomPoint(*this);
      }
      return;
    case 8: goal = getMyDesk(no); return;
    case 9:
    case 10: seatOrDesk(*this); return;
    default: break;
  }
  if (r <= 4) goal = findPlace(w, kWayPoints[r]);
  else randomPoint(*this);
}

eng::Routine Character::stateFreeTime() {
  const int self = no;
  stackPoint = 0;
  isCrouch = false;
  if (type < 45 && static_cast<float>(money) >= kCafeMoney && hungry > kCafeHunger &&
      rng(*this).range(0, 10000) < kCafeOdds) {
    state = st::cafe;
    newGoalTanomu = true;
    co_return;
  }
  if (type == NaokoType) {
    state = st::cafeMaid;
    newGoalTanomu = true;
    co_return;
  }
  if (type == SakuraType) {
    co_await patrol(self);
    co_return;
  }
  if (type == 41) {
    co_await shopVisit(self);
    co_return;
  }
  if (type == 40) {
    co_await wander(self);
    co_return;
  }

  co_await eng::seconds(rng(*this).range(1.0f, 4.0f) / Main::speed4);
  Character* c = Main::character(self);
  if (!c) co_return;
  c->isGoal = true;
  if (eng::Animator* an = c->anim.get()) an->setFloat("speed", 0.0f);
  if (c->type == 4) {
    co_await nursePosts(self);
  } else if (c->type == 3) {
    co_await principal(self);
  } else if (c->type >= 1 && c->type <= 39) {
    co_await staff(self);
  } else {
    co_await changeBack(self);
    co_await studentLoop(self);
  }
}

}  // namespace game
