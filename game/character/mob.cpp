// The crowd characters (types 40 and 41): their own once-a-second refresh, the jump aside from
// the player's vehicle and the walk along the planned path; and the player's skis, pushed every
// physics step along the stick direction.
#include <algorithm>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/animator_params.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

constexpr float kCrowdTick = 1.0f;          // s between the crowd's looks about
constexpr float kCrowdNear = 10.0f;         // m from the camera
constexpr float kVehicleSpeed = 2.0f;       // m/s: a slower vehicle is no danger
constexpr float kVehicleDanger = 1.3f;      // m
constexpr float kNearMissOpinion = -10.0f;  // opinion points
constexpr float kGoalReached = 0.4f;        // m
constexpr float kCornerReached = 0.3f;      // m
constexpr Text kLookOut{"あぶない", "小心!"};

constexpr float kSkiTopSpeed = 3.5f;   // m/s
constexpr float kSkiCapFrom = 3.0f;    // m/s
constexpr float kSkiSlowBelow = 5.0f;  // m/s
constexpr float kSkiPushSlow = 20.0f;  // 1/s: velocity change per second per m/s of speed
constexpr float kSkiPushFast = 4.0f;   // 1/s
constexpr float kSkiTurnRate = 10.0f;  // 1/s: share of the turn toward the heading per second

bool animatorOn(const eng::Animator* a) { return a && a->enabled(); }

// Pad axes come from outside: a non-finite one counts as released, the rest are held to [-1, 1]
// so a faulty pad cannot push the skis harder than a full stick.
float padAxis(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

}  // namespace

float Character::skiSpeed(float ax0, float ay0) {
  const float x = padAxis(ax0), y = padAxis(ay0);
  const float s = kSkiTopSpeed * (x * x + y * y);
  return s >= kSkiCapFrom ? kSkiTopSpeed : s;
}

float Character::skiPush(float skiSpeedNow) { return skiSpeedNow < kSkiSlowBelow ? kSkiPushSlow : kSkiPushFast; }

void Character::Mob() {
  noteCall(Call::Mob, no);
  if (freeze) return;
  eng::Animator* a = anim.get();

  if (timerFast <= 0.0f) {
    umbrellaUpdate();
    if (eng::SceneObject* cam = cameraTransform.get()) distCamera = glm::distance(cam->position(), object().position());
    timerFast = kCrowdTick;
    lookableNearestNo = GetNearest0(0);
    if (distCamera < kCrowdNear) {
      LookNearestCharacter();
      BaloonUpdate();
      LOD();
    }
  }

  if (const Character* player = Main::character(playerNo);
      player && player->isMobile && state != st::escape2 && player->speed > kVehicleSpeed &&
      getDistance(playerNo) < kVehicleDanger) {
    targetNo = playerNo;
    showTalkText(shown(kLookOut));
    setReputation(no, playerNo, kNearMissOpinion);
    state = st::escape2;
    newGoal();
    return;
  }

  if (isGoal && goal && a && isAnime("SitDown")) {
    object().setRotation(goal->rotation());
    return;
  }
  if (animatorOn(a)) a->setFloat(kAnimSpeed, 0.0f);
  if (isGoal || isCommunicate) return;
  if (animatorOn(a) && a->getBool(kAnimSitDown)) return;
  for (const char* playing : {"SitDown", "Greet", "Greet2", "Surprised", "Joy", "damage", "Sad"})
    if (isAnime(playing)) return;
  if (isAnimeTransit("SitDown -> idle")) return;

  if (a) a->setBool(kAnimSitDown, false);
  if (wait) return;
  if (animatorOn(a)) {
    a->setBool(kAnimCrouch, isCrouch);
    a->setBool(kAnimSleep, false);
    a->setBool(kAnimSitDown, false);
    a->setBool(kAnimSitDown2, false);
    a->setFloat(kAnimSpeed, Main::speed4 * speed * Main::speed2);
  }

  const eng::Vec3 at = object().position();
  if (glm::distance(heightRuled(at, goalPos), goalPos) < kGoalReached) {
    object().setPosition(goalPos);
    isGoal = true;
    return;
  }

  if (!path.corners.empty()) {
    const int last = static_cast<int>(path.corners.size()) - 1;
    // A re-planned path may be shorter than the one the index was counting along.
    index = std::clamp(index, 0, last);
    const eng::Vec3 corner = path.corners[static_cast<size_t>(index)];
    const eng::Vec3 from = heightRuled(at, corner);
    if (glm::distance(from, corner) >= kCornerReached) {
      const eng::Vec3 dir = glm::normalize(corner - from);
      eng::Vec3 flat(dir.x, 0.0f, dir.z);
      if (glm::length(flat) > 1e-6f) object().setRotation(eng::lookRotation(flat));
      object().setPosition(at + dir * world().time().deltaTime() * speed * Main::speed2 * Main::speed4);
      return;
    }
    object().setPosition(corner);
    if (index < last) {
      ++index;
      return;
    }
  }

  isGoal2 = true;
  if (animatorOn(a)) a->setFloat(kAnimSpeed, 0.0f);
}

void Character::fixedUpdate() { skiStep(world().time().fixedDeltaTime()); }

void Character::skiStep(float step) {
  eng::Rigidbody* skis = skiRb.get();
  if (no != 2 || !isSki || freeze || !skis || isDead) return;
  skis->setAngularVelocity(eng::Vec3(0.0f));
  object().setLocalPosition(eng::Vec3(0.0f));
  object().setLocalRotation(eng::kIdentity);
  isJump = false;
  if (eng::Animator* a = anim.get()) a->setInteger("FlyMove", 0);

  const float x = padAxis(ax), y = padAxis(ay);
  if (x == 0.0f && y == 0.0f) return;

  eng::SceneObject& base = object().root();
  const eng::SceneObject* cam = cameraTransform.get();
  const eng::Vec3 right = cam ? cam->right() : eng::kRight;
  const eng::Vec3 forward = cam ? cam->forward() : eng::kForward;
  const eng::Vec3 wanted = right * x + forward * y;
  const eng::Vec3 heading(wanted.x, 0.0f, wanted.z);
  // A stick pushed while the camera looks straight down has no heading: keep the current one.
  if (glm::length(heading) > 1e-6f)
    base.setRotation(eng::slerp(base.rotation(), eng::lookRotation(heading), kSkiTurnRate * step));

  speed = skiSpeed(x, y);
  const float push = skiPush(glm::length(skis->velocity()));
  skis->addForce(base.forward() * speed * push * step, eng::ForceMode::VelocityChange);
}

}  // namespace game
