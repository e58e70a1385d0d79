/*
 * Moves the cat, goats and fish and pushes the ball. The cat splits the work: stateCat() picks a
 * goal and clears isGoal, calcPath() turns the goal into path corners, and update() walks them and
 * sets isGoal on arrival, which walkOrGiveUp() waits for. A goat or fish does both in one routine
 * that tests for arrival, draws a new goal and takes a step. The ball acts only on contacts, and
 * its one timer locks out kicks and passes alike. World objects are looked up in onStart(), and
 * the routines start there.
 */
#include "game/world/animals.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr std::string_view kPlayerTop = "f02_h_tomoka";
constexpr std::string_view kOtherTop = "f02_h_ragdoll";
constexpr eng::LayerMask kDefaultLayer = 1;  // the static world
constexpr int kWalkableArea = 1;             // area mask of plain floor
constexpr eng::AnimatorParameterId kWalk{"Walk"};
constexpr eng::AnimatorParameterId kRun{"Run"};
constexpr eng::AnimatorParameterId kCry{"Cry"};
constexpr std::string_view kGoatWalk = "Arm_goat|walk";
constexpr std::string_view kGoatIdle = "Idle_1.001";

bool isTopName(std::string_view n) { return n == kPlayerTop || n == kOtherTop; }

// The look rotation towards `dir`, or `keep` for a zero direction.
eng::Quat lookOr(eng::Vec3 dir, eng::Quat keep) {
  // A zero vector has no direction to look along, so standing exactly on the target keeps the old
  // rotation.
  return eng::normalizedOrZero(dir) == eng::Vec3(0.0f) ? keep : eng::lookRotation(dir);
}

// Distance to `to` with the height of `to` when the two are level (less than 1.5 m apart in
// height), else with the own height: level points count across the floor only.
float levelDistance(eng::Vec3 from, eng::Vec3 to) {
  // From height 0 to height 1 the difference is under 1.5, so only x and z count; from 0 to 2 the
  // full 3D distance does, which keeps the cat from arriving at a goal one floor above it.
  const float y = std::fabs(from.y - to.y) < cat::sameLevel ? to.y : from.y;
  return eng::distance(eng::Vec3(from.x, y, from.z), to);
}

// Goat::step() calls this every frame, so play() is issued only when another state is current.
void playClip(eng::Animator* a, std::string_view clip) {
  if (a && !a->currentState().isName(clip)) a->play(clip);
}

}  // namespace

// Climbs from the collider to the root and lets later matches overwrite earlier ones, so the
// highest named object wins. A collider on the root has nothing to climb and searches downwards
// instead, trying the player's name first. A collider below the root but under neither name gives
// null, as one outside a character does.
eng::SceneObject* topObject(const eng::Collider& collider) {
  eng::SceneObject* at = &collider.object();
  const Character* c = at->getComponentInParent<Character>();
  if (!c) return nullptr;
  eng::SceneObject* root = &c->object();
  eng::SceneObject* top = nullptr;
  for (eng::SceneObject* o = at; o && o != root; o = o->parent())
    if (isTopName(o->name())) top = o;
  if (top) return top;
  if (at != root) return nullptr;
  if (eng::SceneObject* t = root->findDeep(kPlayerTop)) return t;
  return root->findDeep(kOtherTop);
}

// ---- the cat -------------------------------------------------------------------------------------

eng::SceneObject* cat::player() const { return Main::characterObject(Main::playerNo); }

// Refreshes the two distances that stateCat() and maybeCry() decide by. update() calls it before
// its isGoal return, so they stay current while the cat stands too.
void cat::measure(const eng::SceneObject& p) {
  const eng::Vec3 at = object().position();
  distOwn = eng::distance(at, p.position());
  distHome = eng::distance(at, homePos);
}

void cat::onStart() {
  eng::SceneObject& self = object();
  if (eng::SceneObject* m = world().find("/Main")) main = m->getComponent<Main>();
  // Without Main the cat goes inert silently; a missing home or renderer is logged. In each case
  // the routine is not started and update() returns at once.
  if (!main) {
    inert_ = true;
    return;
  }
  audioSource = self.getComponent<eng::AudioSource>();
  agent = self.getComponent<eng::NavMeshAgent>();
  anim = self.getComponent<eng::Animator>();
  eng::SceneObject* meshObject = self.find("cu_cat_mesh");
  mesh = meshObject ? meshObject->getComponent<eng::Renderer>() : nullptr;
  path = {};
  index = 0;
  goal = nullptr;
  const eng::SceneObject* home = world().find("/WayPoint/home");
  if (!home || !mesh) {
    inert_ = true;
    eng::logWarning("cat %s: no %s; the cat stays where it is", self.path().c_str(),
                    !home ? "home way point \"/WayPoint/home\"" : "renderer on its child \"cu_cat_mesh\"");
    return;
  }
  homePos = home->position();
  // Until the first decision clears isGoal, update() has no goal to walk to.
  isGoal = true;
  start(stateCat(), "stateCat");
  timer2 = retarget;
}

void cat::update() {
  if (inert_ || !main || Main::ch.empty()) return;
  const eng::SceneObject* p = player();
  if (!p || Main::pause || Main::isTopMenu) return;
  eng::Renderer* r = mesh.get();
  // A switched-off cat is hidden and stays where it is; stateCat() makes no new decisions and
  // playSound() is mute on the same flag.
  if (Main::isCat == 0) {
    if (r && r->enabled()) r->setEnabled(false);
    return;
  }
  if (r && !r->enabled()) r->setEnabled(true);
  eng::Animator* a = anim.get();
  // Both flags are cleared each frame and one is set again only at the end of a real step, so each
  // early return below leaves the cat in neither gait.
  if (a) {
    a->setBool(kWalk, false);
    a->setBool(kRun, false);
  }
  measure(*p);
  if (isGoal) return;

  eng::SceneObject& self = object();
  const float dt = world().time().deltaTime();
  const eng::Vec3 pos = self.position();
  const float dGoal = levelDistance(pos, goalPos);
  // The snap puts the cat exactly on the goal. As level distance ignores height, it can also shift
  // the cat up or down by less than 1.5 m.
  if (dGoal < arriveRange) {
    self.setPosition(goalPos);
    isGoal = true;
    return;
  }

  // Only a followed object is looked at again, every 3 s. A new path is worth its cost only if the
  // target point has moved more than 1 m from goalPos. The walking budget is not renewed here, so
  // a player who keeps moving cannot hold the cat in one walk for ever.
  if (timer2 > 0.0f) timer2 -= dt;
  if (timer2 <= 0.0f && goal) {
    timer2 = retarget;
    const eng::Vec3 followed = goal->position() + goalBias;
    if (eng::distance(goalPos, followed) > goalMoved) {
      goalPos = followed;
      calcPath();
      return;
    }
  }

  if (path.corners.empty()) return;
  index = std::clamp(index, 0, static_cast<int>(path.corners.size()) - 1);
  const eng::Vec3 corner = path.corners[static_cast<size_t>(index)];
  // The index stops at the last corner. If that corner is farther than arriveRange from goalPos,
  // the cat stands on it until a new path comes.
  if (levelDistance(pos, corner) < arriveRange) {
    self.setPosition(corner);
    if (index < static_cast<int>(path.corners.size()) - 1) ++index;
    return;
  }
  const eng::Vec3 look = eng::eulerAngles(lookOr(corner - pos, self.rotation()));
  if (look.y != 0.0f) self.setRotation(eng::euler(look.x, look.y, 0.0f));
  // The pace follows the distance left: at 5 m it is 3 times speed4 and the cat runs, at 2 m it is
  // 2 times speed4 and it walks, and below 1 m it drops no further.
  const float v = std::clamp(dGoal, 1.0f, 3.0f);
  self.setPosition(pos + eng::normalizedOrZero(corner - pos) * (dt * Main::speed4 * v));
  if (a) a->setBool(v >= 2.5f ? kRun : kWalk, true);
}

// Replaces the path and restarts at its first corner. The agent is enabled only around the query
// and switched off at the end, so that update() alone moves the cat.
void cat::calcPath() {
  eng::NavMeshAgent* ag = agent.get();
  if (ag && !ag->enabled()) {
    ag->setEnabled(true);
    ag->setUpdatePosition(true);
    ag->setUpdateRotation(true);
  }
  const eng::Navigation& nav = world().service<eng::Navigation>();
  // Tries radii 0.1, 0.4 and so on up to 1.9 m, smallest first, to keep the goal close to the
  // wish. The snapped point is written back to goalPos because update() measures arrival against
  // it. With no hit the goal stays as it was.
  for (float r = 0.1f; r < 2.0f; r += 0.3f) {
    const eng::NavHit hit = nav.nearestPoint(goalPos, r);
    if (hit.found()) {
      goalPos = hit.position;
      break;
    }
  }
  path = nav.findPath(object().position(), goalPos);
  index = 0;
  if (ag) ag->setEnabled(false);
}

// Makes up to 20 draws in a square of `dis` either way, then falls back to pos0. Found points
// return with the agent still enabled; stateCat() calls calcPath() after each use, and that
// switches it off.
eng::Vec3 cat::getEscapePos(eng::Vec3 pos0, float dis) {
  eng::NavMeshAgent* ag = agent.get();
  if (ag && !ag->enabled()) {
    ag->setEnabled(true);
    ag->setUpdatePosition(true);
    ag->setUpdateRotation(true);
  }
  eng::Random& rng = world().random();
  const eng::Navigation& nav = world().service<eng::Navigation>();
  for (int k = 0; k < 20; ++k) {
    eng::Vec3 p = pos0 + eng::kForward * rng.range(-dis, dis);
    p += eng::kRight * rng.range(-dis, dis);
    p += eng::kUp * rng.range(-0.3f, 0.3f);
    // With dis = 2, a draw 0.5 m forward and 0.5 m right is about 0.7 m away, under the 1 m
    // minimum, and is drawn again. The snap that follows may still move the point by up to 3 m.
    if (eng::distance(p, pos0) < dis * 0.5f) continue;
    const eng::NavHit hit = nav.nearestPoint(p, 3.0f, kWalkableArea);
    if (hit.found()) return hit.position;
  }
  if (ag) ag->setEnabled(false);
  return pos0;
}

void cat::playSound(eng::AudioClip clip) {
  if (Main::isCat == 0) return;
  if (eng::AudioSource* s = audioSource.get()) s->playOneShot(clip);
}

void cat::LookAtNow() {
  const eng::SceneObject* p = player();
  if (!p) return;
  eng::SceneObject& self = object();
  eng::Vec3 dir = p->position() - self.position();
  // Dropping the height difference keeps the cat level when the player stands higher or lower.
  dir.y = 0.0f;
  self.setRotation(lookOr(dir, self.rotation()));
}

// The draw is below 100 of 1000 one time in ten. The animation and the turn to the player then
// happen at any distance; only the sound needs the player near.
void cat::maybeCry() {
  if (world().random().range(0, 1000) >= 100) return;
  if (eng::Animator* a = anim.get()) a->setTrigger(kCry);
  if (distOwn < cryRange)
    if (const Main* m = main.get()) playSound(m->se26);
  LookAtNow();
}

// The budget is not refilled on arrival: after a walk of 6 s the next has 4 s left. Only running
// out restores the full 10 s. Giving up leaves isGoal false, so update() goes on along the old
// path until the next decision.
eng::Routine cat::walkOrGiveUp() {
  for (;;) {
    if (isGoal) co_return;
    giveUpTimer -= world().time().deltaTime();
    if (giveUpTimer <= 0.0f) {
      giveUpTimer = giveUp;
      co_return;
    }
    co_await eng::nextFrame();
  }
}

eng::Routine cat::stateCat() {
  giveUpTimer = giveUp;
  eng::Random& rng = world().random();
  for (;;) {
    // Waiting at the head of the loop guarantees that every `continue` below gives up the frame
    // instead of spinning.
    co_await eng::nextFrame();
    eng::SceneObject* p = player();
    if (!p || Main::isCat == 0) continue;
    measure(*p);

    if (distHome < homeRange && distOwn > followFrom && distOwn < followTo) {
      goal = p;
      goalPos = p->position();
      // The first path leads to the player itself. The random offset counts from update()'s next
      // look at the goal, so the cat ends up beside the player.
      goalBias = getEscapePos(p->position(), 2.0f) - p->position();
      isGoal = false;
      calcPath();
      // During this wait isGoal is false and goal is set, so update() may look again and find a
      // path. That is why the corners are tested a second time; if there are still none, the
      // decision falls through to the draw below.
      if (path.corners.empty()) co_await eng::seconds(rng.range(3.0f, 10.0f) / Main::speed4);
      if (!path.corners.empty()) {
        co_await walkOrGiveUp();
        maybeCry();
        co_await eng::seconds(rng.range(1.0f, 3.0f) / Main::speed4);
        continue;
      }
    }

    const int draw = rng.range(0, 1000);
    // A null goal stops update() from re-aiming at the player while the cat walks home (300 draws
    // of 1000) or to a spot nearby.
    goal = nullptr;
    goalPos = draw < 300 ? homePos : getEscapePos(object().position(), 2.0f);
    goalBias = eng::Vec3(0.0f);
    isGoal = false;
    calcPath();
    if (path.corners.empty()) {
      co_await eng::seconds(rng.range(3.0f, 10.0f) / Main::speed4);
      continue;
    }
    co_await walkOrGiveUp();
    maybeCry();
    co_await eng::seconds(rng.range(3.0f, 10.0f) / Main::speed4);
  }
}

void cat::registerComponent() {
  eng::registerComponent<cat>("cat", [](cat&, const eng::FieldReader&) {});
}

// ---- goats ---------------------------------------------------------------------------------------

void Goat::onStart() {
  anim = object().getComponent<eng::Animator>();
  eng::Random& rng = world().random();
  const int i = rng.range(-10, 10);
  const int k = rng.range(-10, 10);
  // Offsets are whole metres from -10 to 9. This first goal is taken without the line cast that
  // pickGoal() makes.
  goal = object().position() + eng::Vec3(static_cast<float>(i), 0.0f, static_cast<float>(k));
  start(stateGoat(), "stateGoat");
}

// Redraws until nothing of the static world lies between the goat and the goal. After 100 blocked
// draws the last one is kept untested, so the loop ends even for a goat that is walled in.
void Goat::pickGoal() {
  eng::Random& rng = world().random();
  eng::Physics& physics = world().service<eng::Physics>();
  const eng::Vec3 at = object().position();
  auto draw = [&rng, at] {
    const int i = rng.range(-10, 10);
    const int k = rng.range(-10, 10);
    return at + eng::Vec3(static_cast<float>(i), 0.0f, static_cast<float>(k));
  };
  goal = draw();
  for (int redraws = 0; redraws < maxRedraws; ++redraws) {
    hit = physics.linecast(at, goal, kDefaultLayer);
    if (!hit) return;
    goal = draw();
  }
}

// The goat moves along its own forward, not straight at the goal, and turns by a share dt of the
// remaining angle: at 60 frames a second about 1.7 percent a frame. It therefore walks in curves.
void Goat::step() {
  eng::SceneObject& self = object();
  const float dt = world().time().deltaTime();
  const eng::Quat look = lookOr(goal - self.position(), self.rotation());
  self.setRotation(eng::slerp(self.rotation(), look, dt));
  self.setPosition(self.position() + self.forward() * (speed * dt));
  playClip(anim.get(), kGoatWalk);
}

eng::Routine Goat::stateGoat() {
  co_await eng::nextFrame();
  for (;;) {
    if (eng::distance(goal, object().position()) < arrival) {
      eng::Random& rng = world().random();
      // One arrival in ten idles for 3 to 10 s; the next step() puts the walk clip back.
      if (rng.range(0.0f, 1000.0f) < 100.0f) {
        playClip(anim.get(), kGoatIdle);
        co_await eng::seconds(rng.range(3.0f, 10.0f));
      }
      pickGoal();
    }
    step();
    co_await eng::nextFrame();
  }
}

void Goat::registerComponent() {
  eng::registerComponent<Goat>("Goat", [](Goat& g, const eng::FieldReader& f) { g.speed = f.number("speed", 1.0f); });
}

// ---- fish ----------------------------------------------------------------------------------------

void fish::onStart() {
  eng::Random& rng = world().random();
  const int i = rng.range(-10, 10);
  const int k = rng.range(-10, 10);
  goal = object().position() + eng::Vec3(static_cast<float>(i), 0.0f, static_cast<float>(k));
  rb = object().getComponent<eng::Rigidbody>();
  start(stateMove(), "stateMove");
  timer = arrivalPause;
}

bool fish::heldByPlayer() const {
  const Character* p = Main::character(Main::playerNo);
  if (!p) return false;
  const eng::SceneObject* self = &object();
  return p->holdItem.get() == self || p->holdItem2.get() == self;
}

// Above the water line or in the player's hands the fish is not steered, which leaves its motion
// to physics or the holder.
void fish::swim() {
  eng::SceneObject& self = object();
  if (self.position().y > waterLine || heldByPlayer()) return;
  // A fish dropped or thrown back into the water swims on upright.
  if (eng::Rigidbody* body = rb.get(); body && !body->isKinematic()) {
    // A kinematic body ignores gravity and forces, which would otherwise work against the
    // positions set below.
    body->setKinematic(true);
    self.setRotation(eng::kIdentity);
  }
  const float dt = world().time().deltaTime();
  const eng::Quat look = lookOr(goal - self.position(), self.rotation());
  self.setRotation(eng::slerp(self.rotation(), look, speed * dt));
  self.setPosition(self.position() + self.forward() * (speed * dt));
}

eng::Routine fish::stateMove() {
  co_await eng::nextFrame();
  for (;;) {
    timer -= world().time().deltaTime();
    const eng::Vec3 at = object().position();
    // The timer runs on every pass, but arrival counts only once it has expired and the fish is in
    // the water, so a fish on land keeps its old goal.
    if (timer <= 0.0f && at.y <= waterLine && eng::distance(goal, at) < arrival) {
      timer = arrivalPause;
      eng::Random& rng = world().random();
      if (rng.range(0.0f, 1000.0f) < 100.0f) co_await eng::seconds(rng.range(0.0f, 1.0f));
      const eng::Vec3 from = object().position();
      goal = from + eng::Vec3(rng.range(-reach, reach), 0.0f, rng.range(-reach, reach));
      eng::Physics& physics = world().service<eng::Physics>();
      // Unlike the goat, the fish waits a frame after each blocked draw, which spreads the casts
      // out. It does not swim meanwhile, and after 100 redraws it takes the last goal untested.
      for (int redraws = 0; redraws < maxRedraws; ++redraws) {
        hit = physics.linecast(object().position(), goal, kDefaultLayer);
        if (!hit) break;
        goal = from + eng::Vec3(rng.range(-reach, reach), 0.0f, rng.range(-reach, reach));
        co_await eng::nextFrame();
      }
    }
    swim();
    co_await eng::nextFrame();
  }
}

void fish::registerComponent() {
  eng::registerComponent<fish>("fish", [](fish& f, const eng::FieldReader& r) { f.speed = r.number("speed", 1.0f); });
}

// ---- the ball ------------------------------------------------------------------------------------

void ball::onStart() { rb = object().getComponent<eng::Rigidbody>(); }

void ball::update() {
  if (timer > 0.0f) timer -= world().time().deltaTime();
}

// Only the player's model kicks. For a level forward, the lift of 0.5 sends the ball up at about
// 27 degrees; normalizing keeps the impulse at 4 whatever the lift.
void ball::onCollisionEnter(const eng::Collision& c) {
  if (timer > 0.0f || !c.collider) return;
  const eng::SceneObject* top = topObject(*c.collider);
  if (!top || top->name() != kPlayerTop) return;
  timer = coolDown;
  if (eng::Rigidbody* body = rb.get())
    body->addForce(eng::normalizedOrZero(top->forward() + lift * eng::kUp) * kickImpulse, eng::ForceMode::Impulse);
}

int ball::receiver(const Character& kicker, eng::Vec3 at) {
  const eng::SceneObject& k = kicker.object();
  const eng::Vec3 from = k.position();
  const eng::Vec3 facing = k.forward();
  int best = -1;
  float bestD = 0.0f;
  for (int j = 0; j < static_cast<int>(Main::ch.size()); ++j) {
    const Character* c = Main::character(j);
    if (!c || c->isDead) continue;
    const eng::Vec3 pos = c->object().position();
    const float d = eng::distance(at, pos);
    // The range is measured from the ball but "ahead" from the kicker. The kicker is 0 m ahead of
    // itself, so it can never be its own receiver.
    if (!(d > passFrom && d < passTo) || glm::dot(facing, pos - from) <= ahead) continue;
    if (best < 0 || d < bestD) {
      best = j;
      bestD = d;
    }
  }
  return best;
}

void ball::onTriggerEnter(eng::Collider& other) {
  if (timer > 0.0f) return;
  const eng::SceneObject* top = topObject(other);
  if (!top || top->name() != kOtherTop) return;
  // The lockout starts before the remaining tests, so a touch that finds no receiver also blocks
  // the ball for 0.4 s.
  timer = coolDown;
  const Character* kicker = other.object().getComponentInParent<Character>();
  if (!kicker || kicker->IsPlayerNO()) return;
  const eng::Vec3 at = object().position();
  const int to = receiver(*kicker, at);
  // With no receiver `to` is -1; the null test below relies on Main::character() giving null for
  // it.
  const Character* r = Main::character(to);
  eng::Rigidbody* body = rb.get();
  if (!r || !body) return;
  // Here the lift is added to the full offset in metres, so passes fly flatter than kicks: about 6
  // degrees for a level receiver 5 m away.
  const eng::Vec3 dir = r->object().position() - at + lift * eng::kUp;
  body->addForce(eng::normalizedOrZero(dir) * passImpulse, eng::ForceMode::Impulse);
}

void ball::registerComponent() {
  // A positive "timer" in the scene keeps the ball from reacting until it has run down.
  eng::registerComponent<ball>("ball", [](ball& b, const eng::FieldReader& f) { b.timer = f.number("timer", 0.0f); });
}

}  // namespace game
