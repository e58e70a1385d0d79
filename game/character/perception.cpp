// The senses of a character: distance, facing, sight and the nearest character of a kind.
// Sight is a line between the two head bones against physics layer 0 only; the character
// models sit on "Ignore Raycast", so bodies never block one another, walls and furniture do.
#include <algorithm>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr eng::LayerMask kSightMask = 1;  // layer 0 only
constexpr float kNoBest = 999.0f;         // m: a candidate at 999 m or more is never found
constexpr float kCloseRange = 1.5f;       // m: seen without a line test

// The sight line: nothing on layer 0 between the two heads. Triggers block too, as every
// collider of that layer does.
std::optional<eng::RaycastHit> sightLine(const Character& asker, eng::Vec3 from, eng::Vec3 to) {
  noteCall(Call::sightLine, asker.no);
  // Only whether the line is clear is asked of a sight line, so the first hit found will do.
  return asker.world().service<eng::Physics>().linecastAny(from, to, kSightMask, true);
}

// Mode admission of a candidate (step 2 of the scan); the dead were already filtered for the
// modes that do not take them.
bool admitted(int mode, const Character& c) {
  switch (mode) {
    case 0: return !c.isDead;
    case 1: return c.isDead;
    case 2: return !c.isDead && Character::isTeacher(c.type);
    case 3: return !c.isDead && c.type < 50;
    case 4: return !c.isDead && c.type >= 50;
    case 5: return !c.isDead && c.isMobile;
    case 6: return c.isDead && c.type < 50;
    case 7: return true;
    default: return false;
  }
}

// The shortcut through the kept nearest character: its type alone decides, so a dead or unseen
// zombie comes back from mode 4 (kept deliberately; the sight test of the caller follows).
bool shortcutFits(int mode, const Character& c) {
  switch (mode) {
    case 2: return c.type >= 1 && c.type <= 3;
    case 3: return c.type < 50;
    case 4: return c.type > 49;
    default: return false;
  }
}

}  // namespace

float Character::getDistance(int no2) const {
  eng::SceneObject* a = Main::characterObject(no);
  eng::SceneObject* b = Main::characterObject(no2);
  if (!a || !b) return 0.0f;
  return eng::distance(a->position(), b->position());
}

float Character::getDot(int no2) const { return getDot(no, no2); }

float Character::getDot(int no2, int no3) const {
  eng::SceneObject* a = Main::characterObject(no2);
  eng::SceneObject* b = Main::characterObject(no3);
  if (!a || !b) return 0.0f;
  return glm::dot(a->forward(), b->position() - a->position());
}

bool Character::lookable(int no2, float maxDis) {
  Character* other = Main::character(no2);
  if (!other || !Main::characterObject(no2) || !Main::characterObject(no)) return false;
  eng::SceneObject* ownHead = playerHead.get();
  eng::SceneObject* otherHead = other->playerHead.get();
  if (!ownHead || !otherHead) return false;
  const float d = getDistance(no2);
  const float f = getDot(no2);
  if (!(d < maxDis && f > -0.15f)) return false;
  return !sightLine(*this, ownHead->position(), otherHead->position()).has_value();
}

int Character::GetNearest0(int type0) {
  if (no != playerNo && (type0 == 2 || type0 == 3 || type0 == 4)) {
    if (Character* kept = Main::character(lookableNearestNo); kept && shortcutFits(type0, *kept))
      return lookableNearestNo;
  }
  eng::SceneObject* self = Main::characterObject(no);
  if (!self) return -1;
  const bool deadModes = type0 == 1 || type0 == 6 || type0 == 7;

  // Scored candidates that passed every test but the line. Taking them in order of (score,
  // number) and stopping at the first that is near or clearly seen gives the same answer as
  // the scan by number with its running best: the scan takes exactly the candidates whose score
  // beats every earlier one, and the last it takes is the lowest-scored acceptable one, ties to
  // the lower number. Only the casts differ, and nothing reads `hit` after a nearest query.
  struct Scored {
    float d;
    int n;
    eng::SceneObject* head;
  };
  // Kept from call to call (the fast tick asks this of every NPC); nothing below calls back here.
  static std::vector<Scored> candidates;
  candidates.clear();
  const int count = static_cast<int>(Main::ch.size());
  const eng::Vec3 at = self->position();
  const eng::Vec3 facing = self->forward();
  for (int n = 0; n < count; ++n) {
    if (n == no) continue;
    eng::SceneObject* obj = Main::characterObject(n);
    Character* c = Main::character(n);
    if (!obj || !c) continue;
    if (c->isExit) continue;
    eng::SceneObject* head = c->playerHead.get();
    if (!head) continue;
    if (c->isDead && !deadModes) continue;
    if (!admitted(type0, *c)) continue;
    const eng::Vec3 there = obj->position();
    float d = eng::distance(at, there);
    if (!c->isGoal) d *= 0.95f;
    const float f = glm::dot(facing, there - at);
    if ((f < -0.2f && d > 3.0f) || (f < -0.4f && d < 3.0f)) continue;
    if (!(d < kNoBest)) continue;
    candidates.push_back({d, n, head});
  }
  std::sort(candidates.begin(), candidates.end(), [](const Scored& a, const Scored& b) {
    return a.d < b.d || (a.d == b.d && a.n < b.n);
  });
  eng::SceneObject* ownHead = playerHead.get();
  for (const Scored& s : candidates) {
    if (s.d < kCloseRange) return s.n;
    if (!ownHead) continue;
    std::optional<eng::RaycastHit> h = sightLine(*this, ownHead->position(), s.head->position());
    if (!h) return s.n;
    // A hit on the blocked line, not always its nearest (see sightLine); nothing reads it.
    hit = *h;
  }
  return -1;
}

}  // namespace game
