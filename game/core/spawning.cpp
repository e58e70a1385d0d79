// Creation of every character: the player, the cast of the school, the police and the maids, and
// the zombies that arrive later; and the free random place around a spawn point.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/interface/mod_manager.h"

namespace game {

namespace {

constexpr std::string_view kShell = "Sorvane/npc";
constexpr std::string_view kMaleBody = "Sorvane/m01_h_noRag";
constexpr std::string_view kFemaleBody = "Sorvane/f02_h_noRag";
// The second zombie kind has no body of its own and wears the first kind's.
constexpr std::string_view kZombieBody = "Sorvane/ZomOyaji_noRag";
// Complete models (the manager's pf6 and pf7), animator on the root and no separate body.
constexpr std::string_view kPoliceModel = "Sorvane/sakura";
constexpr std::string_view kMaidModel = "Sorvane/naoko";
// Police officers and maids arrive at this way mark.
constexpr int kArrivalPoint = 23;
constexpr float kRowSpacing = 0.4f;  // m between neighbours in the spawn row
constexpr int kNameDraws = 10000;
constexpr int kStartPosTries = 20;

// The scene's reference when the start-up filled it, else the object by its path.
eng::SceneObject* placeOf(const eng::Ref<eng::SceneObject>& ref, eng::World& world, std::string_view path) {
  if (ref) return ref.get();
  return world.find(path);
}

// One index of the name table: the first drawn name nobody has yet, which is then taken; after
// every draw hit a taken name, the last drawn one (it occurs twice in the cast).
template <class Table>
int drawName(const Table& table, std::unordered_set<std::string>& taken, eng::Random& rng) {
  int idx = 0;
  for (int t = 0; t < kNameDraws; ++t) {
    idx = rng.range(0, static_cast<int>(table.size()));
    if (taken.insert(table[static_cast<size_t>(idx)]).second) break;
  }
  return idx;
}

bool isZombieType(int type) { return type == 50 || type == 54; }

struct Pose {
  eng::Vec3 position{0.0f};
  eng::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// The pose of `at`; the origin for none.
Pose poseOf(const eng::SceneObject* at) {
  if (!at) return {};
  return {at->position(), at->rotation()};
}

// The row that starts at Spawn2: each number stands kRowSpacing further along x.
Pose rowPose(const eng::SceneObject* spawn2, int no) {
  Pose pose = poseOf(spawn2);
  if (spawn2) pose.position += eng::Vec3(1.0f, 0.0f, 0.0f) * (static_cast<float>(no) * kRowSpacing);
  return pose;
}

// A character shell at `pose` with the body model `bodyPath` inside it at its origin. Null when
// the shell cannot be made; `body` is then null too, and also when only the body cannot.
eng::SceneObject* shellWithBody(eng::Resources& res, const Pose& pose, std::string_view bodyPath,
                                eng::SceneObject*& body) {
  body = nullptr;
  eng::SceneObject* shell = res.instantiate(kShell, pose.position, pose.rotation);
  if (!shell) return nullptr;
  body = res.instantiate(bodyPath, shell);
  if (body) {
    body->setLocalPosition(eng::Vec3(0.0f));
    body->setLocalRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  return shell;
}

// A collider that stops a character walking: static world geometry only. Characters' bones and
// shells are triggers or bodies, doors, balls and vehicles are bodies; a floor or ceiling met by
// a level line only grazes it (the line runs at the height of the feet).
bool blocksWalking(const eng::RaycastHit& hit) {
  if (hit.rigidbody) return false;
  if (hit.object && hit.object->root().getComponent<Character>()) return false;
  return std::abs(hit.normal.y) < 0.7f;
}

}  // namespace

bool Main::isMaleStudentNo(int no) {
  switch (no) {
    case 7: case 14: case 22: case 30: case 34: case 36: case 40: case 45: return true;
    default: return false;
  }
}

void Main::spawn(int type) {
  eng::World& w = world();
  eng::Resources& res = w.resources();
  const int no = chIndex;
  eng::SceneObject* shell = nullptr;
  eng::SceneObject* body = nullptr;

  if (no == playerNo) {
    shell = ModManager::Spawn(env1, *this);
  } else if (type == Character::SakuraType || type == Character::NaokoType) {
    eng::SceneObject* at = kArrivalPoint < static_cast<int>(points.size()) ? points[kArrivalPoint].get() : nullptr;
    if (!at)
      if (eng::SceneObject* all = w.find("/Points"); all && all->childCount() > kArrivalPoint) at = all->child(kArrivalPoint);
    const Pose pose = poseOf(at);
    shell = res.instantiate(type == Character::SakuraType ? kPoliceModel : kMaidModel, pose.position, pose.rotation);
  } else {
    // The shell of every other character; the scene's limit refuses it.
    if (xl > 19) return;
    if (isZombieType(type))
      shell = shellWithBody(res, poseOf(placeOf(SpawnZ, w, "/WayPoint/SpawnZ")), kZombieBody, body);
    else
      shell = shellWithBody(res, rowPose(placeOf(Spawn2, w, "/WayPoint/Spawn2"), no),
                            isMaleStudentNo(no) ? kMaleBody : kFemaleBody, body);
  }
  if (!shell) {
    eng::logWarning("spawn: no character was created for number %d (type %d)", no, type);
    return;
  }

  Character& c = addSpawned(*shell, body, type);
  if (c.no == playerNo) c.model = env1.model;
  if (type <= 49) {
    eng::Random& rng = w.random();
    const bool second = English;
    c.lname = second ? drawName(lnamesE, hensu, rng) : drawName(lnames, hensu, rng);
    c.fname = second ? drawName(fnamesE, hensu, rng) : drawName(fnames, hensu, rng);
    c.character = (c.fname + 3 * c.lname) % 100;
  }
}

void Main::spawnNoRandom(int type) {
  eng::World& w = world();
  const int no = chIndex;
  eng::SceneObject* body = nullptr;
  eng::SceneObject* shell = shellWithBody(w.resources(), rowPose(placeOf(Spawn2, w, "/WayPoint/Spawn2"), no),
                                          isMaleStudentNo(no) ? kMaleBody : kFemaleBody, body);
  if (!shell) {
    eng::logWarning("spawnNoRandom: no character was created for number %d", no);
    return;
  }
  Character& c = addSpawned(*shell, body, type);
  c.hp = 100.0f;
  c.hpMax = c.hp;
  c.money = 0;
}

Character& Main::addSpawned(eng::SceneObject& shell, eng::SceneObject* body, int type) {
  Tools::StripClone(&shell);
  Tools::StripClone(body);
  Character& c = shell.addComponent<Character>();
  const int got = appendCharacter(&shell, &c);
  c.setUpdateOrder(got);
  if (body) c.mecanim = body;
  c.sex = isMaleStudentNo(got) ? 1 : 0;
  c.isArmBand = false;
  c.power = 100.0f;
  c.type = type;
  c.o2 = 100.0f;
  c.isExit = false;
  c.isDead = false;
  c.no = got;
  chIndex = got + 1;
  return c;
}

void Main::dressFromSettings(Character& c) const {
  c.cosNo = env1.cosNo;
  c.sex = env1.sex;
  c.rev = env1.rev;
  c.hairNo = env1.hairNo;
  c.megane = env1.megane;
  c.eyeColor = env1.eyeColor;
  c.hairColor = env1.hairColor;
  c.clubNo = env1.clubNo;
  c.height = 1.0f;
}

void Main::settleArrivedZombie(Character& z, eng::SceneObject& o, float spread) {
  eng::Random& rng = world().random();
  z.hungry = rng.range(0.0f, 30.0f);
  z.urine = 0.0f;
  z.hp = rng.range(50.0f, 100.0f);
  z.hpMax = z.hp;
  z.money = rng.range(250, 600);
  o.translate(getStartPos(&o, spread));
}

void Main::spawnZombies(int num, eng::Vec3 pos) {
  if (noZombie) return;
  for (int n = 0; n < num; ++n) {
    const int before = chIndex;
    spawn(50);
    // A refused spawn leaves chIndex where it was; number chIndex - 1 is then somebody else,
    // who must not be moved or have its needs overwritten. Every further try would be refused
    // the same way.
    if (chIndex == before) {
      eng::logWarning("spawnZombies: spawn created no zombie; %d not created", num - n);
      return;
    }
    const int k = chIndex - 1;
    Character* z = character(k);
    eng::SceneObject* o = characterObject(k);
    if (!z || !o) continue;
    o->setPosition(pos);
    settleArrivedZombie(*z, *o, 2.0f);
  }
}

eng::Vec3 Main::getStartPos(eng::SceneObject* ob, float dis) {
  if (!ob) return eng::Vec3(0.0f);
  eng::World& w = world();
  eng::Random& rng = w.random();
  eng::Physics& physics = w.service<eng::Physics>();
  // The cast has just been moved about by game code.
  physics.syncTransforms();
  const eng::Vec3 p = ob->position();
  for (int t = 0; t < kStartPosTries; ++t) {
    const float dz = rng.range(-dis, dis);
    const float dx = rng.range(-dis, dis);
    const eng::Vec3 c = p + eng::Vec3(0.0f, 0.0f, 1.0f) * dz + eng::Vec3(1.0f, 0.0f, 0.0f) * dx;
    const eng::Vec3 d = c - p;
    const float len = glm::length(d);
    if (len <= 0.0f) return d;
    bool blocked = false;
    for (const eng::RaycastHit& hit : physics.raycastAll(p, d, len, eng::kAllLayers, false)) {
      if (blocksWalking(hit)) {
        blocked = true;
        break;
      }
    }
    if (!blocked) return d;
  }
  return eng::Vec3(0.0f);
}

}  // namespace game
