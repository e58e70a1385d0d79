// The initial state of the whole cast at the end of loading: looks, heights, needs, hit points,
// money, places, clubs and class-room seats (setCharaStatus), then the fixed names and colours,
// desks, looks and bags of the per-character pass, the club office holders and leaders, the
// start needs of two students and the fish of the sea.
//
// The generator still runs from the scene start's seed here, so the cast comes out the same in
// every game; only the fish are drawn after the re-seed.
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"
#include "game/world/one_room.h"

namespace game {

namespace {

// Way marks of the fixed start places.
constexpr int kPointStudent0 = 9;
constexpr int kPointStudent1 = 11;
constexpr int kPointStudent3 = 16;
// Item number of the school bag in the torso slot.
constexpr int kBagItem = 14;
// The fixed name and colour tables hold one pair per number 0..58.
constexpr int kFixedNames = 59;

struct MaleLook {
  int no, megane, clubNo;
};
constexpr MaleLook kMaleLooks[] = {
    {7, 1, 2}, {14, 0, 0}, {22, 0, 3}, {30, 0, 0}, {34, 2, 0}, {36, 1, 2}, {40, 1, 0}, {45, 0, 0},
};

// The club office holders and their codes: president, secretary, treasurer, safety committee.
struct Office {
  int no, clubNo;
};
constexpr Office kOffices[] = {{43, 100}, {28, 101}, {23, 102}, {33, 110}, {4, 110}};
// Per club 1..5, the first number from which its leader is looked for.
constexpr int kLeaderSearchStart[] = {10, 3, 20, 20, 10};

int femaleCosNo(int i) {
  if (i % 20 == 5) return 19;
  if (i % 20 == 3) return 16;
  if (i % 20 == 1) return 14;
  if (i % 4 == 2) return 13;
  if (i % 4 == 0) return 10;
  return 1;
}

// Glasses of a female student or crowd character: the r6 draw wins over r5.
int drawnMegane(int r5, int r6) {
  if (r6 < 1000) return 2;
  if (r5 < 1000) return 1;
  return 0;
}

std::string chairPath(int i) {
  const int k = i % Main::classStudentMax;
  const int r = i / Main::classStudentMax;
  const std::string chair = k == 0 ? std::string("Chair") : "Chair (" + std::to_string(k) + ")";
  const std::string room = r == 0 ? std::string("ClassRoom") : "ClassRoom (" + std::to_string(r) + ")";
  return "/School/" + room + "/" + chair;
}

void scaleTo(eng::SceneObject& o, float h) { o.setLocalScale(eng::Vec3(h)); }

// At `at`, then moved off it by a free random offset of up to `scatter` m.
void placeAt(Main& m, eng::SceneObject& o, eng::SceneObject* at, float scatter) {
  if (!at) return;
  o.setPosition(at->position());
  o.translate(m.getStartPos(&o, scatter));
}

void moveTo(eng::SceneObject& o, eng::SceneObject* at) {
  if (at) o.setPosition(at->position());
}

eng::SceneObject* spawnPoint(Main& m) { return m.Spawn ? m.Spawn.get() : m.world().find("/WayPoint/Spawn"); }

// Spawn or Spawn2, one draw for an even choice.
eng::SceneObject* spawnOrSpawn2(Main& m) {
  return m.world().random().range(0, 10000) <= 4999 ? spawnPoint(m)
                                                    : (m.Spawn2 ? m.Spawn2.get() : m.world().find("/WayPoint/Spawn2"));
}

eng::SceneObject* wayMark(Main& m, int k) {
  const auto at = static_cast<size_t>(k);
  if (k < static_cast<int>(m.points.size()) && m.points[at]) return m.points[at].get();
  eng::SceneObject* all = m.world().find("/Points");
  return all && all->childCount() > k ? all->child(k) : nullptr;
}

// Every student ends the same way: its class-room chair, then needs, hit points and money.
void seatAndNeedsOfStudent(Main& m, int i, Character& c) {
  eng::Random& rng = m.world().random();
  eng::SceneObject* seat = m.world().find(chairPath(i));
  if (!seat) eng::logInfo("studentChairAdd failed");
  // The list stays indexed by number: a missing chair leaves an empty entry, so every later
  // student keeps its own seat.
  auto& chairs = Main::studentChair;
  if (chairs.size() < static_cast<size_t>(i)) chairs.resize(static_cast<size_t>(i));
  if (chairs.size() == static_cast<size_t>(i)) chairs.emplace_back(seat);
  else chairs[static_cast<size_t>(i)] = seat;
  c.hungry = rng.range(0.0f, 30.0f);
  c.urine = rng.range(0.0f, 75.0f);
  c.hp = rng.range(50.0f, 100.0f);
  c.hpMax = c.hp;
  c.money = 1000;
}

}  // namespace

void Main::setCharaStatus() {
  for (int i = 0; i < static_cast<int>(ch.size()); ++i) {
    Character* cp = character(i);
    eng::SceneObject* op = characterObject(i);
    if (!cp || !op) continue;
    Character& c = *cp;
    eng::SceneObject& o = *op;
    noteRoleAndSex(i, c);
    bindBodyRenderer(i, c, o);
    if (c.type == 0 && i == playerNo) setUpPlayerStatus(i, c);
    else if (c.type == 0 && i == 3) setUpStudent3(i, c, o);
    else if (c.type == 0 && c.sex == 1) setUpMaleStudent(i, c, o);
    else if (c.type == 0) setUpFemaleStudent(i, c, o);
    else if (c.type == 1 || c.type == 2) setUpTeacherOrClerk(c, o);
    else if (c.type == 3 || c.type == 4) setUpPrincipalOrNurse(c, o);
    else if (c.type == 50) setUpStartZombie(c, o);
    else if (c.type == 40 || c.type == 41) setUpCrowd(c, o);
    else if (c.type == Character::SakuraType || c.type == Character::NaokoType) setUpPoliceOrMaid(c);
    if (i >= 4 && i <= 7) moveIntoFlat(i, o);
  }
}

void Main::noteRoleAndSex(int i, Character& c) {
  if (c.type == 2) shopperNo = i;
  if (c.type == 4) nurseNo = i;
  c.sex = isMaleStudentNo(i) ? 1 : 0;
}

void Main::bindBodyRenderer(int i, Character& c, eng::SceneObject& o) {
  std::string_view mesh;
  if (c.type == 50) mesh = "U_Char";
  else if (c.type < 45 && i != playerNo && c.sex == 1) mesh = "m01_schoolwear_000_h";
  else if (c.type < 45 && i != playerNo && c.model <= 1) mesh = "f02_h_Merged";
  if (!mesh.empty())
    if (eng::SceneObject* m = FindDeep(&o, mesh)) c.skinRender = m->getComponent<eng::SkinnedMeshRenderer>();
}

void Main::setUpPlayerStatus(int i, Character& c) {
  // Trigger volumes that react to the player alone (the gift box) know it by this tag.
  c.object().setTag("Player");
  dressFromSettings(c);
  seatAndNeedsOfStudent(*this, i, c);
}

void Main::setUpStudent3(int i, Character& c, eng::SceneObject& o) {
  c.sex = 0;
  c.hairNo = 4;
  c.rev = true;
  c.megane = 0;
  c.cosNo = 10;
  c.height = 1.0f;
  scaleTo(o, c.height);
  c.clubNo = 0;
  moveTo(o, wayMark(*this, kPointStudent3));
  seatAndNeedsOfStudent(*this, i, c);
}

void Main::setUpMaleStudent(int i, Character& c, eng::SceneObject& o) {
  eng::Random& rng = world().random();
  int megane = 0, clubNo = 0;
  for (const MaleLook& m : kMaleLooks)
    if (m.no == i) megane = m.megane, clubNo = m.clubNo;
  c.hairNo = 0;
  c.rev = false;
  c.megane = megane;
  c.cosNo = 0;
  c.height = rng.range(1.0f, 1.05f);
  scaleTo(o, c.height);
  placeAt(*this, o, spawnOrSpawn2(*this), 4.0f);
  c.clubNo = clubNo;
  seatAndNeedsOfStudent(*this, i, c);
}

void Main::setUpFemaleStudent(int i, Character& c, eng::SceneObject& o) {
  eng::Random& rng = world().random();
  const int h = rng.range(2, 7);
  c.hairNo = h == 6 ? 14 : h;
  c.rev = rng.range(0, 10000) < 3000;
  const int r5 = rng.range(0, 10000);
  const int r6 = rng.range(0, 10000);
  c.megane = drawnMegane(r5, r6);
  c.cosNo = femaleCosNo(i);
  c.height = rng.range(0.95f, 1.05f);
  scaleTo(o, c.height);
  if (i == 0) moveTo(o, wayMark(*this, kPointStudent0));
  else if (i == 1) moveTo(o, wayMark(*this, kPointStudent1));
  else placeAt(*this, o, spawnOrSpawn2(*this), 4.0f);
  const int g = rng.range(0, 30000);
  c.clubNo = 0;
  if (g < 3000) {
    c.clubNo = 1;
  } else if (g < 6000) {
    c.clubNo = 2;
  } else if (g < 9000) {
    c.clubNo = 3;
    c.megane = 1;
  } else if (g < 12000) {
    c.clubNo = 4;
    c.megane = 0;
  } else if (g < 15000) {
    c.clubNo = 5;
  }
  seatAndNeedsOfStudent(*this, i, c);
}

void Main::setUpTeacherOrClerk(Character& c, eng::SceneObject& o) {
  eng::Random& rng = world().random();
  c.sex = 0;
  c.hairNo = 2;
  c.rev = false;
  if (rng.range(0, 10000) <= 2999) c.rev = true;
  c.megane = rng.range(1, 3);
  c.cosNo = 2;
  c.height = 1.05f;
  scaleTo(o, c.height);
  placeAt(*this, o, spawnOrSpawn2(*this), 4.0f);
  c.clubNo = 0;
  c.hungry = rng.range(0.0f, 30.0f);
  c.urine = rng.range(0.0f, 75.0f);
  c.hp = rng.range(50.0f, 100.0f);
  c.hpMax = c.hp;
  c.money = 2000;
}

void Main::setUpPrincipalOrNurse(Character& c, eng::SceneObject& o) {
  c.sex = 0;
  c.hairNo = 2;
  c.rev = false;
  c.megane = 1;
  c.cosNo = c.type == 3 ? 2 : 12;
  c.height = 1.05f;
  scaleTo(o, c.height);
  placeAt(*this, o, spawnPoint(*this), 4.0f);
  c.clubNo = 0;
  c.hungry = 10.0f;
  c.urine = 10.0f;
  c.hp = 100.0f;
  c.hpMax = c.hp;
  c.money = c.type == 3 ? 4000 : 2000;
}

void Main::setUpStartZombie(Character& c, eng::SceneObject& o) {
  eng::Random& rng = world().random();
  c.sex = 1;
  c.hungry = rng.range(0.0f, 30.0f);
  c.urine = 0.0f;
  c.hp = rng.range(50.0f, 100.0f);
  c.hpMax = c.hp;
  c.money = 300;
  o.translate(getStartPos(&o, 8.0f));
}

void Main::setUpCrowd(Character& c, eng::SceneObject& o) {
  eng::Random& rng = world().random();
  c.sex = 0;
  c.hairNo = rng.range(2, 7);
  c.rev = rng.range(0, 10000) < 3000;
  const int r5 = rng.range(0, 10000);
  const int r6 = rng.range(0, 10000);
  c.megane = drawnMegane(r5, r6);
  c.cosNo = 7;
  c.height = rng.range(1.0f, 1.05f);
  c.hp = rng.range(50.0f, 100.0f);
  c.hpMax = c.hp;
  c.money = 1000;
  c.hungry = rng.range(0.0f, 30.0f);
  c.urine = rng.range(0.0f, 75.0f);
  scaleTo(o, c.height);
  placeAt(*this, o, world().find("WayPoint/mob3"), 0.5f);
}

void Main::setUpPoliceOrMaid(Character& c) {
  eng::Random& rng = world().random();
  c.sex = 0;
  c.hp = c.type == Character::SakuraType ? rng.range(100.0f, 200.0f) : rng.range(50.0f, 100.0f);
  c.hpMax = c.hp;
  c.money = 500;
  c.hungry = rng.range(0.0f, 30.0f);
  c.urine = rng.range(0.0f, 50.0f);
}

void Main::moveIntoFlat(int i, eng::SceneObject& o) {
  // Without a flat the character stays where it was made.
  const OneRoom* room = flatOf(world(), i);
  if (eng::SceneObject* at = room ? room->home.get() : nullptr) o.setPosition(at->position());
}

void Main::setFixedHair() {
  for (int no : {9, 32, 43})
    if (Character* c = character(no)) c->hairNo = 15;
  for (int no : {11, 16})
    if (Character* c = character(no)) c->hairNo = 16;
}

void Main::setupCastPass() {
  eng::World& w = world();
  for (int no = 0; no < kFixedNames; ++no) {
    Character* cp = character(no);
    if (!cp) continue;
    Character& c = *cp;
    if (no != playerNo) {
      c.fname = tables::nameNo[static_cast<size_t>(2 * no)];
      // A male keeps the given name drawn at spawning.
      if (c.sex == 0) c.lname = tables::nameNo[static_cast<size_t>(2 * no + 1)];
      c.hairColor = tables::hairEyeColor[static_cast<size_t>(2 * no)];
      c.eyeColor = tables::hairEyeColor[static_cast<size_t>(2 * no + 1)];
    }
    c.StatusNameUpdate();
    if (c.type == 50 || c.type == Character::SakuraType) continue;
    if (c.type == 1) SetTeacherDesk(getMyDesk(no));
    // A student whose seat the scene lacked keeps no desk.
    if (c.type == 0) SetDeskChair(getMyDesk(no), no);
    setupHair(no, c.hairNo, c.rev, c.hairColor, c.eyeColor, c.megane, c.cosNo);
    if (c.type == 0 && no != playerNo && !c.isDead && !c.isExit) {
      eng::SceneObject* bag = w.resources().instantiate("bag", eng::Vec3(0.0f), eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
      if (!bag) {
        eng::logWarningOnce("setupCastPass.bag", "setupCastPass: the resource \"bag\" could not be made");
        continue;
      }
      Tools::StripClone(bag);
      if (!c.playerTorso) c.setupNPC(no, true);
      c.itemEquipTorso(bag);
      c.isItemHave2 = kBagItem;
      c.holdItem2 = bag;
      c.myBag = bag;
    }
  }
}

void Main::setClubOffices() {
  for (const Office& off : kOffices) {
    if (Character* c = character(off.no)) {
      c->clubNo = off.clubNo;
      c->isArmBand = true;
    }
  }
}

void Main::setClubLeaders() {
  leaders.fill(-1);
  for (int club = 1; club <= 5; ++club) {
    for (int k = kLeaderSearchStart[club - 1]; k < static_cast<int>(ch.size()); ++k) {
      Character* c = character(k);
      if (c && c->clubNo == club) {
        leaders[static_cast<size_t>(club)] = k;
        c->isArmBand = true;
        break;
      }
    }
  }
}

void Main::setStartNeeds() {
  if (Character* c = character(15)) c->urine = 85.0f;
  if (Character* c = character(16)) c->hungry = 85.0f;
}

void Main::spawnFish() {
  eng::World& w = world();
  eng::Random& rng = w.random();
  struct Kind {
    const char* path;
    int count;
    float yLow, yHigh;
  };
  constexpr Kind kinds[] = {{"foods/Tuna", 6, -2.5f, -1.2f}, {"foods/Shark", 3, -1.3f, -0.9f}};
  for (const Kind& k : kinds) {
    for (int n = 0; n < k.count; ++n) {
      eng::SceneObject* fish = w.resources().instantiate(k.path, eng::Vec3(0.0f), eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
      if (!fish) continue;
      Tools::StripClone(fish);
      const float x = rng.range(-200.0f, 50.0f);
      const float y = rng.range(k.yLow, k.yHigh);
      const float z = rng.range(-267.0f, -478.0f);
      fish->setPosition(eng::Vec3(x, y, z));
    }
  }
}

}  // namespace game
