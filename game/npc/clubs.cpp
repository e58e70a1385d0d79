// Club time and physical education: the three ball games (tennis, the pool ball, basketball),
// karate practice and the game club's seats, and the strikes that send the balls flying.
//
// A ball game: every player chases the ball when it is the one nearest to it, waits around the
// gathering point otherwise, and at the ball turns to a receiver (the player three times in ten,
// else a fellow participant) and kicks or punches the ball, the impulse landing with the blow.
// Karate members practise moves on the spot; the game club sits on seven fixed seats.
//
// Waits hold characters by number and look them up again afterwards.
#include <cmath>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/clubs.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

using st = Character::st;
using npc::Arrived;
using npc::findPlace;
using npc::plan;
using npc::setBool;
using npc::trigger;

constexpr float kNearBall = 3.0f;        // m: nearer than this a player goes for the ball itself
constexpr float kAtBall = 0.8f;          // m, level with the ball
constexpr float kNoBall = 9999.0f;       // m, the start of the nearest-player search
constexpr float kRoam = 4.0f;            // m around the gathering point
constexpr float kRoamSpeed = 1.5f;
constexpr float kPassWait = 1.5f;        // s, frame time
constexpr int kPassToPlayerOdds = 300;   // in 1000
constexpr float kLostBelow = -20.0f;     // m: a ball this low has left the grounds for good
constexpr float kDropHeight = 1.0f;      // m above the gathering point where it comes back
constexpr float kKarateStep = 2.0f;      // m around the karate point
constexpr int kStandUpOdds = 3000;       // in 10000, a game-club cycle

constexpr Text kGoGameClub{"ゲーム研究会へ行きます", "我要去\n 游戏俱乐部"};
constexpr Text kGoKarateLesson{"空手の授業へ行きます", "我要去上\n 空手道课"};
constexpr Text kGoKarateClub{"空手部へ行きます", "我要去\n 空手道俱乐部"};
constexpr Text kKiai{"せいや", "喝啊!"};
constexpr Text kFun{"楽しい", "开心!"};

// A pass text: the Japanese puts the name before `ja`, the second variant after `second`.
std::string passText(const Text& t, const std::string& name) {
  return Main::English ? std::string(t.second) + name : name + t.ja;
}

struct BallGame {
  int state;
  int n;  // clubNo / taikuNo of the activity
  std::string_view point;
  eng::Ref<eng::SceneObject> Character::*ball;
  float chaseSpeed;
  std::string_view trigger;
  std::string_view strike;  // the Character method run after `strikeDelay`
  void (Character::*strikeFn)();
  float strikeDelay;
  Text goLesson, goClub, chase, toPlayer, toMember;
};

const BallGame kTennis{st::toTennisClub, 1, "/WayPoint/tennis", &Character::ball, 3.0f, "Kick", "kick",
                       &Character::kick, 0.4f,
                       {"テニスの授業へ行きます", "我要去上\n 网球课"},
                       {"テニス部へ行きます", "我要去\n 网球俱乐部"},
                       {"ボールを追う", "追球"},
                       {"にボールをパス", "把球传给\n "},
                       {"にボールをパス", "把球传给\n"}};
const BallGame kPool{st::toSwimmingClub, 2, "/WayPoint/pool", &Character::ball2, 2.0f, "Punch", "punch",
                     &Character::punch, 0.6f,
                     {"水泳の授業へ行きます", "我要去上\n游泳课"},
                     {"水泳部へ行きます", "我要去\n 游泳俱乐部"},
                     {"ボールを追う", "追球"},
                     {"にボールをパス", "把球传给\n"},
                     {"にボールをパス", "把球传给\n"}};
const BallGame kBasket{st::toBaskeClub, 5, "/WayPoint/baske", &Character::ball3, 3.0f, "Kick", "kick2",
                       &Character::kick2, 0.4f,
                       {"バスケの授業に行きます", "我要去上篮球课。"},
                       {"バスケ部へ行きます", "我要去篮球俱乐部。"},
                       {"ボールを追う", "我会跟着球。"},
                       {"にボールをパス", "传球给\n  "},
                       {"にボールをパス", "传球给\n "}};

// The game club's seats in the order they are taken.
constexpr int kGameSeats[] = {10, 31, 32, 33, 34, 35, 36};

eng::Random& rng(Character& c) { return c.world().random(); }

// Up from a seat: the flags, and the record's seated mark.
void getUp(Character& c) {
  npc::standUp(c);
  c.isSitdown = false;
}

// Arrival, the path running out, or the character gone.

// The opening every club routine shares: the going text, the state, the walk to the gathering
// point and the wait for arrival. A missing point skips the walk: the routine goes on where the
// character stands.
eng::Routine goToGathering(int no, int state0, std::string_view point, std::string said) {
  Character* c = Main::character(no);
  if (!c) co_return;
  c->stackPoint = 0;
  c->showTalkText(said);
  c->goal = {};
  c->state = state0;
  c->goalNo = -1;
  setBool(*c, "SitDown", false);
  setBool(*c, "SitDown2", false);
  eng::SceneObject* at = findPlace(c->world(), point);
  if (!at) {
    c->goalPos = c->object().position();
    co_return;
  }
  c->goalPos = at->position();
  plan(*c);
  co_await eng::until([no] {
    const Character* ch = Main::character(no);
    return !ch || ch->isGoal;
  });
}

}  // namespace

// ---- who plays ---------------------------------------------------------------------------------

bool npc::ballGameParticipant(const Character* c, int n) {
  return c && !c->isDead && !c->isExit && !c->freeze && (c->clubNo == n || c->taikuNo == n);
}

int npc::ballGameCount(const Character& c, int n) {
  int count = 0;
  for (int k = 0; k < Main::castSize(); ++k) {
    const Character* o = Main::character(k);
    if (!o || k == c.no || o->isDead || o->isExit || o->freeze) continue;
    if ((c.taikuNo != 0 ? o->taikuNo : o->clubNo) == n) ++count;
  }
  return count;
}

int npc::ballGameReceiver(const Character& c, int n, int k) {
  for (int i = 0; i < Main::castSize(); ++i) {
    if (i == c.no || !ballGameParticipant(Main::character(i), n)) continue;
    if (k-- == 0) return i;
  }
  return -1;
}

int npc::nearestToBall(eng::Vec3 ballPos, int n) {
  int best = -1;
  float bestDis = kNoBall;
  for (int i = 0; i < Main::castSize(); ++i) {
    const Character* o = Main::character(i);
    if (!ballGameParticipant(o, n)) continue;
    const float d = glm::distance(o->object().position(), ballPos);
    if (d < bestDis) {
      bestDis = d;
      best = i;
    }
  }
  return best;
}

void npc::bringBackLostBall(eng::SceneObject& ball, eng::Vec3 point) {
  if (ball.position().y >= kLostBelow) return;
  ball.setPosition(point + eng::Vec3(0.0f, kDropHeight, 0.0f));
  if (eng::Rigidbody* body = ball.getComponent<eng::Rigidbody>()) {
    body->setVelocity(eng::Vec3(0.0f));
    body->setAngularVelocity(eng::Vec3(0.0f));
  }
}

// ---- the ball games ----------------------------------------------------------------------------

namespace {

eng::Routine ballGame(int no, const BallGame* table) {
  const BallGame& g = *table;  // one of the static tables
  Character* c = Main::character(no);
  if (!c) co_return;
  co_await goToGathering(no, g.state, g.point, std::string(shown(c->taikuNo != 0 ? g.goLesson : g.goClub)));
  c = Main::character(no);
  if (!c) co_return;
  const int clubCount = npc::ballGameCount(*c, g.n);
  c->goalBias = eng::Vec3(0.0f);
  bool flag = false;
  const eng::Vec3 pos2 = c->goalPos;

  for (;;) {
    c = Main::character(no);
    if (!c || c->state != g.state) co_return;
    eng::SceneObject* ball = (c->*g.ball).get();
    if (ball) npc::bringBackLostBall(*ball, pos2);
    const eng::Vec3 at = c->object().position();
    bool walkAway = !ball || flag;
    if (ball && !walkAway && glm::distance(ball->position(), at) > kNearBall) {
      const int nearest = npc::nearestToBall(ball->position(), g.n);
      walkAway = nearest >= 0 && nearest != no;
    }
    if (walkAway) {
      flag = false;
      c->goal = {};
      c->goalPos = c->getEscapePos(pos2, kRoam);
      c->speed = kRoamSpeed;
    } else {
      c->goal = ball;
      c->goalPos = ball->position();
      c->showTalkText(shown(g.chase));
      c->speed = g.chaseSpeed;
    }
    plan(*c);
    co_await eng::until(Arrived{no});
    c = Main::character(no);
    if (!c) co_return;

    ball = (c->*g.ball).get();
    bool atBall = false;
    if (ball && !flag) {
      eng::Vec3 level = c->object().position();
      level.y = ball->position().y;
      atBall = glm::distance(level, ball->position()) <= kAtBall;
    }
    if (!atBall) {
      co_await eng::seconds(rng(*c).range(1.5f, 3.0f) / Main::speed4);
      continue;
    }
    int receiver = c->playerNo;
    if (rng(*c).range(0, 1000) >= kPassToPlayerOdds) {
      const int k = clubCount > 0 ? rng(*c).range(0, clubCount) : 0;
      receiver = npc::ballGameReceiver(*c, g.n, k);
      if (receiver < 0) continue;
    }
    c->LookAtNow(receiver);
    c->isCrouch = false;
    trigger(*c, g.trigger);
    c->invoke(g.strike, g.strikeDelay, [no, fn = g.strikeFn] {
      if (Character* s = Main::character(no)) (s->*fn)();
    });
    if (receiver == c->playerNo) {
      c->showTalkText(passText(g.toPlayer, c->getName(c->playerNo)));
      flag = true;
    } else {
      c->showTalkText(passText(g.toMember, c->getLname(receiver)));
    }
    co_await eng::seconds(kPassWait);
  }
}

}  // namespace

eng::Routine Character::stateTennisClub() { return ballGame(no, &kTennis); }
eng::Routine Character::stateSwimmingClub() { return ballGame(no, &kPool); }
eng::Routine Character::stateBaskeClub() { return ballGame(no, &kBasket); }

// ---- karate ------------------------------------------------------------------------------------

std::string_view npc::karateMove(int r) {
  if (r <= 1000) return "Nage";
  if (r <= 2500) return "Punch";
  if (r <= 4000) return "Kick2";
  if (r <= 5500) return "Kick";
  return {};
}

eng::Routine Character::statekarateClub() {
  const int me = no;
  co_await goToGathering(me, st::toKarateClub, "/WayPoint/karate",
                         std::string(shown(taikuNo != 0 ? kGoKarateLesson : kGoKarateClub)));
  Character* c = Main::character(me);
  if (!c) co_return;
  c->showTalkText("");
  const eng::Vec3 pos0 = c->goalPos;
  for (;;) {
    c = Main::character(me);
    if (!c) co_return;
    setBool(*c, "SitDown", false);
    if (c->state != st::toKarateClub) co_return;
    const int r = rng(*c).range(0, 10000);
    if (const std::string_view move = npc::karateMove(r); !move.empty()) {
      trigger(*c, move);
      c->playSound(Main::current() ? Main::current()->se27 : eng::AudioClip{});
      if (r <= 1000) c->showTalkText(shown(kKiai));
    } else {
      c->showTalkText("");
      c->goalPos = c->getEscapePos(pos0, kKarateStep);
      plan(*c);
      co_await eng::until(Arrived{me});
      c = Main::character(me);
      if (!c) co_return;
      c->personalSpace();
    }
    co_await eng::seconds(rng(*c).range(6.0f, 10.0f) / Main::speed4);
  }
}

// ---- the game club -----------------------------------------------------------------------------

void npc::releaseFreeSeats(int no) {
  for (int k = 0; k < Main::freeSeatCount; ++k) {
    if (Main::FreeSeats[k] == no) Main::FreeSeats[k] = -1;
    if (Main::sittingSeat[k] == no) Main::sittingSeat[k] = -1;
  }
}

int npc::claimGameClubSeat(int no) {
  for (int k : kGameSeats) {
    if (Main::FreeSeats[k] != -1) continue;
    if (k >= static_cast<int>(Main::freeSeat.size()) || !Main::freeSeat[k]) continue;
    Main::FreeSeats[k] = no;
    return k;
  }
  return -1;
}

eng::Routine Character::stateGameClub() {
  const int me = no;
  co_await goToGathering(me, st::toGameClub, "/WayPoint/game", std::string(shown(kGoGameClub)));
  Character* c = Main::character(me);
  if (!c) co_return;
  bool flag = false;
  const eng::Vec3 pos0 = c->goalPos;
  for (;;) {
    c = Main::character(me);
    if (!c || c->state != st::toGameClub) co_return;
    const int r = rng(*c).range(0, 10000);
    int seat = -1;
    if (r >= kStandUpOdds) {
      if (flag) {
        c->showTalkText("");
        co_await eng::seconds(rng(*c).range(6.0f, 10.0f) / Main::speed4);
        continue;
      }
      seat = npc::claimGameClubSeat(me);
    }
    if (seat >= 0) {
      c->goal = Main::freeSeat[seat];
    } else {
      getUp(*c);
      npc::releaseFreeSeats(me);
      flag = false;
      c->goal = {};
      c->goalPos = c->getEscapePos(pos0, kRoam);
    }
    plan(*c);
    co_await eng::until(Arrived{me});
    c = Main::character(me);
    if (!c) co_return;
    if (!c->isGoal) {
      c->personalSpace();
      co_await eng::seconds(rng(*c).range(2.0f, 3.0f) / Main::speed4);
      continue;
    }
    eng::SceneObject* at = c->goal.get();
    if (at && at->name().find("Chair") != std::string::npos) {
      flag = true;
      c->showTalkText(shown(kFun));
      c->object().setPositionAndRotation(at->position(), at->rotation());
      setBool(*c, "SitDown", true);
      c->isSitdown = true;
      co_await eng::seconds(rng(*c).range(20.0f, 50.0f) / Main::speed4);
      continue;
    }
    c->personalSpace();
    c->showTalkText("");
    co_await eng::seconds(rng(*c).range(6.0f, 10.0f) / Main::speed4);
  }
}

// ---- the strikes -------------------------------------------------------------------------------

namespace {

void strike(Character& c, eng::SceneObject* ball, eng::Vec3 impulse) {
  if (Main* m = Main::current()) c.playSound(m->se27);
  if (ball)
    if (eng::Rigidbody* body = ball->getComponent<eng::Rigidbody>()) body->addForce(impulse, eng::ForceMode::Impulse);
  c.isCrouch = false;
}

}  // namespace

void Character::kick() {
  eng::SceneObject& self = object();
  Character& c = *this;
  const float f = static_cast<float>(rng(c).range(5, 8));
  const float u = static_cast<float>(rng(c).range(1, 4));
  strike(c, ball.get(), self.forward() * f + self.up() * u);
}

void Character::kick2() {
  eng::SceneObject& self = object();
  const float u = static_cast<float>(rng(*this).range(2, 6));
  strike(*this, ball3.get(), self.forward() * 3.0f + self.up() * u);
}

void Character::punch() {
  eng::SceneObject& self = object();
  const float f = static_cast<float>(rng(*this).range(13, 18));
  strike(*this, ball2.get(), self.forward() * f);
}

}  // namespace game
