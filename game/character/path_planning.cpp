// Path planning on the school's navigation mesh, the push apart of crowding characters, random
// reachable points and the flight goals of fleeing characters.
//
// The navigation agent is only a switch here: the operations turn it on for their work, as the
// game always has, and every one of them turns it off again before it returns, whatever it was
// before. The per-frame update decides on its own when the agent may stay on.
#include <cmath>

#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/nav_points.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

// The random-point searches keep to the plain floor (area 0), the planner uses every area.
constexpr int kFloorOnly = 1;
constexpr int kEscapeTries = 20;
constexpr float kEscapeMeshReach = 3.0f;  // m

constexpr Text kTeacherCry{"先生！", "Teacher!"};
constexpr Text kHelpCry{"助けて", "Help me"};

void agentOn(eng::NavMeshAgent* a) {
  if (!a || a->enabled()) return;
  a->setUpdatePosition(true);
  a->setUpdateRotation(true);
  a->setEnabled(true);
}

void agentOff(eng::NavMeshAgent* a) {
  if (a && a->enabled()) a->setEnabled(false);
}

}  // namespace

eng::Vec3 Character::heightRuled(eng::Vec3 from, eng::Vec3 to) {
  if (std::fabs(from.y - to.y) < 1.5f) from.y = to.y;
  return from;
}

bool navpoints::snap(eng::World& w, eng::Vec3& p) {
  const eng::Navigation& nav = w.service<eng::Navigation>();
  // Seven radii, 0.1 to 1.9 m: the radius grows by 0.3 while it stays below 2.
  for (int k = 0; k < 7; ++k) {
    const eng::NavHit spot = nav.nearestPoint(p, 0.1f + 0.3f * static_cast<float>(k));
    if (spot.found()) {
      p = spot.position;
      return true;
    }
  }
  return false;
}

bool Character::snapToNavMesh(eng::Vec3& p) const { return navpoints::snap(world(), p); }

void Character::calcPath() {
  noteCall(Call::calcPath, no);
  eng::NavMeshAgent* a = agent.get();
  agentOn(a);
  if (goalNo >= 0 && !goal) {
    if (eng::SceneObject* target = Main::characterObject(goalNo)) {
      goal = target;
      goalPos = target->position();
    }
  }
  if (eng::SceneObject* g = goal.get()) goalPos = g->position();
  // Stored at once: a point goal planned again drifts by goalBias each time, as it always has.
  goalPos += goalBias;
  snapToNavMesh(goalPos);
  // The outcome is not looked at: a failed search leaves no corners, and the walk then ends at
  // once (isGoal2) instead of heading anywhere.
  path = world().service<eng::Navigation>().findPath(object().position(), goalPos);
  index = 1;
  length = static_cast<int>(path.corners.size());
  agentOff(a);
  NextPos = eng::Vec3(0.0f);
  if (path.corners.size() >= 2) NextPos = path.corners[1];
}

void Character::personalSpace() {
  if (Main::ch.empty()) return;
  const float r = state == st::gotoCapture ? 1.2f : 1.1f;
  const eng::Vec3 at = object().position();
  eng::Vec3 sum(0.0f);
  int pushes = 0;
  for (int i = 0; i < static_cast<int>(Main::ch.size()); ++i) {
    eng::SceneObject* other = Main::characterObject(i);
    if (!other || other == &object()) continue;
    const eng::Vec3 away = at - other->position();
    const float d = glm::length(away);
    if (d == 0.0f) {
      sum += -object().forward() * r;
      ++pushes;
    } else if (d <= r) {
      sum += away / d * (r - d);
      ++pushes;
    }
  }
  eng::NavMeshAgent* a = agent.get();
  if (pushes == 0 || !a) return;
  const eng::Vec3 v = sum / static_cast<float>(pushes);
  agentOn(a);
  const eng::Navigation& nav = world().service<eng::Navigation>();
  // Ten radii, 0 to 1.8 m.
  for (int k = 0; k < 10; ++k) {
    const eng::NavHit spot = nav.nearestPoint(at + v, 0.2f * static_cast<float>(k));
    if (spot.found()) {
      object().setPosition(spot.position);
      break;
    }
  }
  agentOff(a);
}

namespace {

// Up to 20 candidates centre + offset(); one at least dis/2 from the centre with floor mesh
// within 3 m gives that mesh point; none gives the centre.
template <class Offset>
eng::Vec3 searchAround(eng::World& w, eng::Vec3 centre, float dis, Offset offset) {
  const eng::Navigation& nav = w.service<eng::Navigation>();
  for (int k = 0; k < kEscapeTries; ++k) {
    const eng::Vec3 candidate = centre + offset();
    if (glm::length(candidate - centre) < dis * 0.5f) continue;
    const eng::NavHit hit = nav.nearestPoint(candidate, kEscapeMeshReach, kFloorOnly);
    if (hit.found()) return hit.position;
  }
  return centre;
}

}  // namespace

eng::Vec3 Character::getEscapePos(float dis) {
  eng::NavMeshAgent* a = agent.get();
  agentOn(a);
  eng::Random& rng = world().random();
  const eng::Vec3 result = searchAround(world(), object().position(), dis, [&] {
    // The draws in this order: forward, right, up.
    const float f = rng.range(-dis, dis);
    const float r = rng.range(-dis, dis);
    const float u = rng.range(-dis, dis);
    return eng::kForward * f + eng::kRight * r + eng::kUp * u;
  });
  agentOff(a);
  return result;
}

eng::Vec3 Character::getEscapePos(eng::Vec3 pos0, float dis) {
  eng::NavMeshAgent* a = agent.get();
  agentOn(a);
  eng::Random& rng = world().random();
  const eng::Vec3 result = searchAround(world(), pos0, dis, [&] {
    const float f = rng.range(-dis, dis);
    const float r = rng.range(-dis, dis);
    const float u = rng.range(-0.3f, 0.3f);
    return eng::kForward * f + eng::kRight * r + eng::kUp * u;
  });
  agentOff(a);
  return result;
}

eng::Vec3 navpoints::aroundInOwnFrame(eng::World& w, const eng::SceneObject& self, float dis) {
  eng::Random& rng = w.random();
  const eng::Vec3 forward = self.forward();
  const eng::Vec3 right = self.right();
  return searchAround(w, self.position(), dis, [&] {
    const float f = rng.range(-dis, dis);
    const float r = rng.range(-dis, dis);
    const float u = rng.range(-dis, dis);
    return forward * f + right * r + eng::kUp * u;
  });
}

eng::Vec3 Character::getZombieNextPos(float dis) {
  eng::NavMeshAgent* a = agent.get();
  agentOn(a);
  const eng::Vec3 result = navpoints::aroundInOwnFrame(world(), object(), dis);
  agentOff(a);
  return result;
}

void Character::getEscapeGoalPos() {
  goal.reset();
  eng::World& w = world();
  int n = w.random().range(0, 10);
  if (sex == 1 && n == 6) n = 10;
  if (n == 7) {
    // The character it likes most, unless that one is the culprit it flees from.
    const Character* friendRec = Main::character(LoveMaxNo);
    const eng::SceneObject* friendObj = Main::characterObject(LoveMaxNo);
    if (LoveMaxNo >= 0 && LoveMaxNo != no && murderNo != LoveMaxNo && friendRec && friendObj &&
        friendRec->type < 50 && !friendRec->isDead) {
      goalPos = friendObj->position();
      showTalkText(shown(kHelpCry));
      return;
    }
    n = 10;
  }
  switch (n) {
    case 0: goal = w.find("/WayPoint/way"); break;
    case 1: goal = w.find("/WayPoint/way2"); break;
    case 2: goal = w.find("/WayPoint/way3"); break;
    case 3: goal = w.find("/WayPoint/way4"); break;
    case 4: goal = w.find("/WayPoint/way5"); break;
    case 5:
      showTalkText(shown(kTeacherCry));
      goal = w.find("/School/TeacherRoom/Chair");
      break;
    case 6: goal = toilet03; break;
    case 8: goal = getMyDesk(no); break;
    case 9: goalPos = getEscapePos(10.0f); break;
    default: goalPos = getEscapePos(20.0f); break;
  }
}

void Character::getEscapeGoal() {
  eng::World& w = world();
  int n = w.random().range(0, 9);
  if ((type == SakuraType || type == NaokoType) && n == 9) n = 8;
  if (sex == 1 && n == 7) n = 0;
  switch (n) {
    case 0: goal = w.find("/School/TeacherRoom/Chair"); break;
    case 1: goal = w.find("/School/shop2"); break;
    case 2: goal = w.find("/WayPoint/way"); break;
    case 3: goal = w.find("/WayPoint/way2"); break;
    case 4: goal = w.find("/WayPoint/way3"); break;
    case 5: goal = w.find("/WayPoint/way4"); break;
    case 6: goal = w.find("/WayPoint/way5"); break;
    case 7: goal = toilet03; break;
    case 8: goal = w.find("/WayPoint/SpawnP"); break;
    default: goal = getMyDesk(no); break;
  }
}

}  // namespace game
