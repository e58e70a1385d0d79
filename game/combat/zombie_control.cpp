// A zombie's own frame, in place of the human steps: its posture, no partner, the hold of its
// zombie state, the player's vehicles running it over, the once-a-second refresh and the walk
// along the path its routine planned (zombies.cpp). The walk turns smoothly toward each corner,
// keeps its height changes and crawls at a third of the pace.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/animator_params.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

namespace {

using st = Character::st;

constexpr float kRunOverSpeed = 3.0f;
constexpr float kRunOverM = 1.5f;
constexpr float kRunOverPower = 50.0f, kRunOverDamage = 30.0f;
constexpr float kRefreshS = 1.0f;
constexpr float kNearCameraM = 10.0f;
constexpr float kReplanS = 1.5f;
constexpr float kGoalMovedM = 1.0f;
constexpr float kArrivalM = 0.4f;
constexpr float kCornerM = 0.2f;
constexpr float kTurnRate = 10.0f;
constexpr float kCrawlFactor = 0.3f;
constexpr float kHungerPerPower = 0.1f;
constexpr float kPlayerZombieSpeed = 2.0f;

// The player's line while it lives as a zombie under the NPC logic; written only when it changed.
void zombieStatusLine(Character& c) {
  eng::Text* widget = c.StatusText2.get();
  if (!widget) return;
  char line[128] = "";
  // With vr at 1 the line stays empty, so the comparison below blanks whatever the widget still
  // showed.
  if (Main::vr != 1) {
    const char* format = Main::English ? "情感%.1f HP%.0f/%.0f 饥饿%.0f " : "感情%.1f HP%.0f/%.0f 空腹%.0f ";
    std::snprintf(line, sizeof line, format, static_cast<double>(c.emotion), static_cast<double>(c.hp),
                  static_cast<double>(c.hpMax), static_cast<double>(c.hungry));
  }
  if (widget->text() != std::string_view(line)) widget->setText(line);
}

bool withinArrival(eng::Vec3 at, eng::Vec3 target, float reach) {
  return eng::distance(Character::heightRuled(at, target), target) < reach;
}

}  // namespace

void Character::Zombie() {
  noteCall(Call::Zombie, no);
  eng::Animator* a = anim.get();
  if (a) {
    // The walk and crawl flags drop at the start of each frame, and only a frame that gets as far
    // as the walk raises one again. Any early return therefore leaves the zombie standing.
    a->setBool(kAnimZombie, true);
    a->setBool(kAnimZomEat, false);
    a->setBool(kAnimZomWalk, false);
    a->setBool(kAnimZomCrawl, false);
  }
  if (lover >= 0) {
    // The partner is released only if it still points back here; one already paired with someone
    // else keeps that pairing.
    if (Character* partner = Main::character(lover); partner && partner->lover == no) partner->lover = -1;
    lover = -1;
  }
  if (IsPlayer() && Main::Auto) {
    zombieStatusLine(*this);
    speed = kPlayerZombieSpeed;
  }
  const float dt = world().time().deltaTime();
  // This gain is taken back at the end by a frame that walks, so walking costs no power net: speed
  // 2 over 0.02 s adds 0.04 here and removes 0.04 there. Frames that return earlier keep it.
  power = std::clamp(power + speed * dt, 0.0f, 100.0f);
  hungry = std::clamp(hungry, 0.0f, 100.0f);

  // Entering the zombie state takes a frame of its own. The state must be set before newGoal
  // restarts the behaviour, and the next frame then finds it set and passes on.
  if (state != st::zombie && state != st::zombie2) {
    stopAll();
    state = type == 54 ? st::zombie2 : st::zombie;
    newGoal();
    return;
  }

  // The player's scooter and buggy knock a zombie down.
  if (const Character* player = Main::character(playerNo); player && player != this && player->isMobile &&
                                                           (player->mobileNo == 1 || player->mobileNo == 3) &&
                                                           player->speed > kRunOverSpeed &&
                                                           getDistance(playerNo) < kRunOverM) {
    const eng::SceneObject* torso = playerTorso.get();
    const eng::Vec3 at = torso ? torso->position() : object().position();
    getDamage2(playerNo, "Spine", at, player->object().forward(), kRunOverPower, kRunOverDamage);
    return;
  }

  // A frozen zombie, such as one in the middle of a bite, still renews its detail level but
  // neither looks about nor walks.
  if (freeze) {
    if (timerFast <= 0.0f) {
      timerFast = kRefreshS;
      LOD();
    }
    return;
  }
  if (timerFast <= 0.0f) {
    if (const eng::SceneObject* cam = cameraTransform.get()) distCamera = eng::distance(cam->position(), object().position());
    timerFast = kRefreshS;
    lookableNearestNo = GetNearest0(0);
    if (distCamera < kNearCameraM) {
      LookNearestCharacter();
      LOD();
    }
  }

  // isGoal holds the walk until the routine clears it, while the upkeep above goes on. isGoal2 is
  // not tested here.
  if (isGoal || isAnime("ZomAttack") || isAnime("ZomEat") || speed == 0.0f) return;

  eng::SceneObject& self = object();
  const eng::SceneObject* target = Main::characterObject(goalNo);
  if (timer <= 0.0f) {
    timer = kReplanS;
    // A goal that has strayed less than a metre from goalPos keeps the old path: 0.6 m changes
    // nothing, 1.2 m moves goalPos and plans again.
    if (const eng::SceneObject* g = goal.get(); g && eng::distance(g->position(), goalPos) >= kGoalMovedM) {
      goalPos = g->position();
      goal.reset();
      calcPath();
    }
  }

  const eng::Vec3 aim = goalNo >= 0 && target ? target->position() : goalPos;
  // A hunted character is measured where it stands now, a plain spot by goalPos. If the character
  // is gone, aim falls back to goalPos but arrival is not granted. On arrival the zombie lands on
  // goalPos, and stateZombie takes isGoal as its cue to try a bite.
  if ((goalNo < 0 || target) && withinArrival(self.position(), aim, kArrivalM)) {
    self.setPosition(goalPos);
    isGoal = true;
    return;
  }

  const std::vector<eng::Vec3>& corners = path.corners;
  // Having no path counts as a finished one: stateZombie2 answers isGoal2 by planning again.
  // Returning here also keeps last from being -1, which would give the clamp below reversed
  // bounds.
  if (corners.empty()) {
    isGoal2 = true;
    if (a) a->setFloat(kAnimSpeed, 0.0f);
    return;
  }
  const int last = static_cast<int>(corners.size()) - 1;
  index = std::clamp(index, 0, last);
  const eng::Vec3 c = corners[static_cast<size_t>(index)];
  // Reaching a corner uses up the frame: the zombie snaps onto it and sets off for the next one a
  // frame later.
  if (withinArrival(self.position(), c, kCornerM)) {
    self.setPosition(c);
    if (index < last) {
      ++index;
      NextPos = corners[static_cast<size_t>(index)];
    } else {
      isGoal2 = true;
    }
    return;
  }
  if (a) {
    a->setBool(kAnimZomWalk, !isCrouch);
    a->setBool(kAnimZomCrawl, isCrouch);
  }
  eng::Vec3 to = c - self.position();
  const eng::Vec3 level(to.x, 0.0f, to.z);
  // A corner straight above or below gives no heading, and normalizing a zero vector would spoil
  // the rotation. Otherwise a 0.02 s frame at speed4 1 closes a fifth of the remaining turn.
  if (glm::dot(level, level) > 1e-10f)
    self.setRotation(eng::slerp(self.rotation(), eng::lookRotation(glm::normalize(level)), dt * kTurnRate * Main::speed4));
  const eng::Vec3 fw = self.forward();
  // The level part comes from the facing, not from the corner, so the zombie curves while it is
  // still turning; only the climb follows the corner.
  const eng::Vec3 dir = eng::normalizedOrZero(eng::Vec3(fw.x, eng::normalizedOrZero(to).y, fw.z));
  float step = dt * speed * Main::speed2 * Main::speed4;
  if (isCrouch) step *= kCrawlFactor;
  self.translate(dir * step);
  power -= speed * dt;
  hungry += speed * dt * kHungerPerPower;
}

}  // namespace game
