// What the frame asks of the level of detail, the balloon and the look-at: the animator cache
// (complete), the detail decision (least: counted, nothing switched), the balloon placement over
// the head, the instant turns and the NPC glance at its nearest character.
#include "engine/animator.h"
#include "engine/math.h"
#include "engine/renderer.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr Text kWow{"わお", "哇"};
constexpr Text kMorning{"おはー", "早上好"};

bool seated(const Character& c) {
  const eng::Animator* a = c.anim.get();
  return a && a->getBool("SitDown");
}

// Turns `who` about the vertical axis only, toward `target`; nothing when they stand together.
void turnToward(eng::SceneObject& who, eng::Vec3 target) {
  eng::Vec3 d = target - who.position();
  d.y = 0.0f;
  if (glm::dot(d, d) <= 0.0f) return;
  who.setRotation(eng::lookRotation(d));
}

}  // namespace

void Character::CacheUpdate() {
  const eng::Animator* a = anim.get();
  if (!a || !a->enabled()) return;
  _transitionInfo = a->currentTransition();
  _stateInfo = a->currentState();
}

void Character::LOD() { ++frameCalls.LOD; }

void Character::BaloonUpdate() {
  eng::SceneObject* b = Baloon.get();
  if (!b) return;
  const eng::SceneObject& self = object();
  const eng::Vec3 headAt = playerHead ? playerHead->position() : self.position() + eng::Vec3(0.0f, 1.6f, 0.0f);
  b->setPosition(headAt + eng::Vec3(0.0f, 0.25f, 0.0f) + self.forward() * 0.25f);
}

void Character::LookAtNow(int no2) {
  if (no2 < 0 || no2 == no) return;
  eng::SceneObject* target = Main::characterObject(no2);
  if (!target) return;
  if (type < 50 && seated(*this)) return;
  turnToward(object(), target->position());
}

void Character::LookAtMe(int no2) {
  if (no2 < 0) return;
  Character* other = Main::character(no2);
  if (!other || seated(*other)) return;
  turnToward(other->object(), object().position());
}

void Character::LookNearestCharacter() {
  ++frameCalls.LookNearestCharacter;
  int n = lookableNearestNo;
  if (n >= 0 && !Main::characterObject(n)) {
    lookableNearestNo = GetNearest0(0);
    n = lookableNearestNo;
  }
  const float dt = world().time().deltaTime();
  const eng::SceneObject* other = Main::characterObject(n);
  if (n < 0 || !other) {
    emotion -= 0.01f * dt;
    return;
  }
  const float d = glm::distance(object().position(), other->position());
  if (d < 10.0f) emotion += 0.01f * dt;
  const Character* player = Main::character(2);
  if (type == 0 && n == 2 && d < 10.0f && sex == 1 && !isCommunicate && state != st::escape &&
      state != st::escape2 && state != st::FollowMe && player && player->cosNo == 4 && player->sex == 0) {
    showTalkText(shown(kWow));
    goal.reset();
    state = st::FollowMe;
    goalNo = 2;
    newGoal();
  }
  if (d >= 8.0f || n == lookTarget) return;
  if (eng::TextMesh* t = fukidasi.get(); t && t->text().empty() && state == st::gotoSchool) showTalkText(shown(kMorning));
  lookTarget = n;
  lookWeight = 0.0f;
  lookCount = 0;
}

}  // namespace game
