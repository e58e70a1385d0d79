// The two game slots: saving the world into "p1" or "p2" and rebuilding the world from one. A
// load keeps the day, money, opinions, lovers, the dead and the gone and the player's model, and
// starts the day over at 07:00; zombies are nobody's saved state and are left as they stand.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/camera/fps_camera.h"
#include "game/camera/tps_camera.h"
#include "game/character/character.h"
#include "game/core/day_phases.h"
#include "game/core/main.h"
#include "game/core/records.h"
#include "game/core/save_data.h"
#include "game/core/text.h"
#include "game/interface/mod_manager.h"

namespace game {

namespace {

using st = Character::st;

constexpr Text kSaved{"ゲームセーブ", "SAVE GAME"};
constexpr Text kSaveFailed{"セーブできませんでした", "保存失败"};
constexpr Text kLoaded{"ロードゲームでは時間は朝に戻ります\n信頼度や所持金は保存されています。",
                       "在加载游戏时，时间会回到早上，\n而可信度及所持金钱则会被保存下来 。..."};

// The player's name in a loaded game: family and given name by index.
constexpr int kPlayerFname = 23;
constexpr int kPlayerLname = 103;
// Money below this is raised to it by a load.
constexpr int kLoadedMoneyFloor = 1000;
constexpr float kMorning = 7 * 3600.0f;

constexpr int kRecordNumbers = static_cast<int>(kRecordCharacters);

// Members only a slot record has: the settings and mission records share none of them, so a
// text holding none is a record of another kind, whatever else it holds.
constexpr std::array<std::string_view, 11> kSlotOwnMembers = {
    "day", "noZombie", "type", "fname", "lname", "reputation", "isDead", "isExit", "money", "inteli", "lover"};

std::string_view slotKey(int no) { return no == 1 ? "p1" : "p2"; }
int slotNumber(int no) { return no == 1 ? 1 : 2; }

void playerMessage(std::string_view text) {
  if (Character* player = Main::character(Main::playerNo)) player->showMessage(text);
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "\"" : ", \"") + n + "\"";
  return out;
}

// Why a present slot text cannot be loaded, empty when it can. Arrays of another length, missing
// and unknown members are mended by the reader and are no reason.
std::string slotFault(bool object, const RecordReport& r) {
  if (!object) return r.notObject;
  if (!r.wrongType.empty()) return joined(r.wrongType) + " of the wrong type";
  if (!r.badEntries.empty()) return "entries of the wrong type in " + joined(r.badEntries);
  const bool own = std::any_of(r.found.begin(), r.found.end(), [](const std::string& name) {
    return std::find(kSlotOwnMembers.begin(), kSlotOwnMembers.end(), name) != kSlotOwnMembers.end();
  });
  if (!own) return "none of a slot record's own members (a record of another kind)";
  return {};
}

bool isZombieType(int type) { return type >= 50; }

// The character lies limp: the record says so, or its main body is left to the physics.
bool isLimp(const Character& c) {
  if (c.isRagDoll) return true;
  const eng::Rigidbody* body = c.rb.get();
  return body && !body->isKinematic();
}

// The agent moves nothing by itself, so stopping it is switching its updates and itself off.
void stopAgent(eng::NavMeshAgent& a) {
  a.setUpdatePosition(false);
  a.setUpdateRotation(false);
  a.setEnabled(false);
}

}  // namespace

// ---- saving ------------------------------------------------------------------------------------

void Main::playSave(int no) {
  const bool settingsWritten = envSave();
  copyChcc2user();
  SaveData::SetClass(slotKey(no), *p1);
  const bool slotWritten = SaveData::Save().outcome != eng::PrefsSaveResult::Outcome::Failed;
  if (!settingsWritten || !slotWritten)
    eng::logError("playSave: slot %d was not written (see the save store's error above); it is kept in memory "
                  "for the next save",
                  slotNumber(no));
  playerMessage(shown(settingsWritten && slotWritten ? kSaved : kSaveFailed));
}

void Main::copyChcc2user() {
  if (!p1) p1.emplace();
  user& s = *p1;
  s.day = day;
  s.ZombieSpawn = ZombieSpawn;
  s.noZombie = noZombie;
  if (const Character* player = character(playerNo)) {
    copyPlayerLook(s, *player);
    s.model = player->model;
  }
  const int count = std::min(kRecordNumbers, static_cast<int>(ch.size()));
  for (int i = 0; i < count; ++i) {
    const size_t at = static_cast<size_t>(i);
    const Character* c = character(i);
    if (!c || !characterObject(i) || c->type >= 40) {
      s.type[at] = -1;
      continue;
    }
    s.isDead[at] = c->isDead;
    s.isExit[at] = c->isExit;
    s.money[at] = c->money;
    s.inteli[at] = c->inteli;
    const size_t row = at * kRecordCharacters;
    const size_t held = std::min(kRecordCharacters, c->reputation.size());
    for (size_t k = 0; k < held; ++k) s.reputation[row + k] = c->reputation[k];
    s.lover[at] = c->lover;
  }
}

// ---- loading -----------------------------------------------------------------------------------

bool Main::slotDamaged(int no) const {
  const std::string_view key = slotKey(no);
  const std::string* slotText = SaveData::Savedatabase().GetJsonString(key);
  if (!slotText) return false;
  user stored;
  RecordReport report;
  eng::LogCapture quiet;  // the load that follows names the fault
  const bool object = readRecord(*slotText, stored, key, &report);
  return !slotFault(object, report).empty();
}

bool Main::playLoad(int no) {
  const std::string_view key = slotKey(no);
  user stored;
  if (const std::string* slotText = SaveData::Savedatabase().GetJsonString(key)) {
    RecordReport report;
    const bool object = readRecord(*slotText, stored, key, &report);
    const std::string fault = slotFault(object, report);
    if (!fault.empty()) {
      const std::string kept = SaveData::keepAside(key);
      eng::logWarning("playLoad: slot %d (\"%.*s\") is damaged or foreign: %s; nothing was loaded, its text is "
                      "kept under \"%s\"",
                      slotNumber(no), static_cast<int>(key.size()), key.data(), fault.c_str(), kept.c_str());
      const std::string n = std::to_string(slotNumber(no));
      playerMessage(English ? "存档" + n + "已损坏，无法读取" : "セーブ" + n + "のデータが壊れているため読み込めません");
      return false;
    }
    if (report.repaired())
      eng::logInfo("playLoad: slot %d was read with repairs (see the warnings above)", slotNumber(no));
  }
  p2 = std::move(stored);
  p1.emplace();
  userCopy();
  state = st::gotoSchool;
  datetime = kMorning;
  timeSchedule = 0.0f;
  copyUser2chcc();
  playerMessage(shown(kLoaded));
  return true;
}

void Main::userCopy() {
  if (!p2) return;
  if (!p1) p1.emplace();
  const user& from = *p2;
  user& to = *p1;
  to.day = from.day;
  to.ZombieSpawn = from.ZombieSpawn;
  to.noZombie = from.noZombie;
  // Both records hold full-length arrays (the reader fits stored arrays), so the element-by-
  // element copy over the stored length is the whole array.
  to.reputation = from.reputation;
  to.isDead = from.isDead;
  to.isExit = from.isExit;
  to.money = from.money;
  to.inteli = from.inteli;
  to.lover = from.lover;
  to.sex = from.sex;
  to.model = from.model;
  to.cosNo = from.cosNo;
  to.hairNo = from.hairNo;
  to.hairColor = from.hairColor;
  to.megane = from.megane;
  to.eyeColor = from.eyeColor;
  to.rev = from.rev;
  to.clubNo = from.clubNo;
}

Character& Main::replacePlayerObject(eng::SceneObject& fresh, int model, int sex) {
  eng::World& w = world();
  eng::SceneObject* old = characterObject(playerNo);
  if (old) fresh.setPositionAndRotation(old->position(), old->rotation());
  Tools::StripClone(&fresh);
  Character* c = fresh.getComponent<Character>();
  if (!c) c = &fresh.addComponent<Character>();
  c->no = playerNo;
  c->type = 0;
  c->model = model;
  c->sex = sex;
  c->main = this;
  c->setUpdateOrder(playerNo);
  if (old) {
    // Hidden and out of the hierarchy at once, so no search of this frame finds the old model
    // instead of the new; the object itself goes at the end of the frame.
    old->setActive(false);
    old->setParent(nullptr, true);
    w.destroy(old);
  }
  if (ch.size() <= static_cast<size_t>(playerNo)) ch.resize(static_cast<size_t>(playerNo) + 1);
  if (chcc.size() <= static_cast<size_t>(playerNo)) chcc.resize(static_cast<size_t>(playerNo) + 1);
  ch[static_cast<size_t>(playerNo)] = &fresh;
  chcc[static_cast<size_t>(playerNo)] = c;
  fresh.setTag("Player");
  rb = fresh.getComponent<eng::Rigidbody>();
  cc = c;
  w.forEachObject([&](eng::SceneObject& o) {
    if (auto* tps = o.getComponent<TPSCamera>()) tps->LookAtTarget = &fresh;
    if (auto* fps = o.getComponent<FPScamera>(); fps && fps->targetNo == playerNo) {
      fps->targetChara = &fresh;
      fps->targetCharaCC = c;
      fps->Head = FPScamera::FindDeep(&fresh, "Head");
    }
  });
  // Its bones, balloon and HUD are bound before anything of this frame speaks through it.
  w.startNow(*c);
  return *c;
}

void Main::copyUser2chcc() {
  if (!p1) p1.emplace();
  const user& s = *p1;
  loadComplete = false;
  day = s.day;
  ZombieSpawn = s.ZombieSpawn;
  noZombie = s.noZombie;

  // The object on stage was built from the settings' pair; another pair needs another model.
  if ((env1.sex != s.sex || env1.model != s.model) && characterObject(playerNo)) {
    envData pair;
    pair.model = s.model;
    pair.sex = s.sex;
    if (eng::SceneObject* fresh = ModManager::Spawn(pair, *this)) {
      replacePlayerObject(*fresh, s.model, s.sex);
      // The next start builds the same model again and the settings' look stays the object's.
      env1.model = s.model;
      env1.sex = s.sex;
    } else {
      eng::logWarning("playLoad: no player model for model %d, sex %d; the player keeps its object", s.model, s.sex);
    }
  }

  if (Character* player = character(playerNo)) {
    Character& p = *player;
    p.no = playerNo;
    p.fname = kPlayerFname;
    p.lname = kPlayerLname;
    p.type = 0;
    p.model = s.model;
    copyPlayerLook(p, s);
    p.height = 1.0f;
    p.hp = world().random().range(50.0f, 100.0f);
    p.hpMax = p.hp;
    if (!p.skinRender) {
      eng::SceneObject* root = &p.object();
      eng::SceneObject* body = nullptr;
      if (p.sex == 0 && p.model <= 1) body = FindDeep(root, "f02_h_Merged");
      else if (p.sex == 1) body = FindDeep(root, "m01_schoolwear_000_h");
      if (body) p.skinRender = body->getComponent<eng::SkinnedMeshRenderer>();
    }
    setupHair(playerNo, p.hairNo, p.rev, p.hairColor, p.eyeColor, p.megane, p.cosNo);
  }

  const int count = std::min(kRecordNumbers, static_cast<int>(ch.size()));
  for (int n = 0; n < count; ++n) {
    Character* cp = character(n);
    if (!cp || !characterObject(n)) continue;
    Character& c = *cp;
    // A zombie is nobody's saved state: reviving it from the slot's defaults would raise a corpse,
    // and the walk to the gate would stop a live one.
    if (isZombieType(c.type)) continue;
    const size_t at = static_cast<size_t>(n);
    if (c.type == 2) shopperNo = n;
    if (c.type == 4) nurseNo = n;
    c.isDead = s.isDead[at];
    c.isExit = s.isExit[at];
    c.money = std::max(s.money[at], kLoadedMoneyFloor);
    c.inteli = s.inteli[at];
    c.lover = s.lover[at];
    c.stopTaklingEachOther();
    if (c.type >= 1 && c.type <= 4) {
      c.isExit = false;
      c.isDead = false;
    }
    const size_t row = at * kRecordCharacters;
    const size_t held = std::min(kRecordCharacters, c.reputation.size());
    for (size_t k = 0; k < held; ++k) c.reputation[k] = s.reputation[row + k];
    c.StatusNameUpdate();
    eng::Random& rng = world().random();
    c.hungry = rng.range(0.0f, 30.0f);
    c.urine = rng.range(0.0f, 75.0f);
    c.power = 100.0f;
    c.emotion = 0.0f;
    c.o2 = 100.0f;
    c.hp = c.hpMax;

    if (c.isDead) {
      // Its state routine would go on moving the body.
      c.stopAll();
      if (eng::CharacterController* controller = c.cc.get(); controller && controller->enabled())
        controller->setEnabled(false);
      if (eng::Animator* a = c.anim.get(); a && a->enabled()) a->setEnabled(false);
      if (eng::NavMeshAgent* a = c.agent.get(); a && a->enabled()) stopAgent(*a);
      c.restoreRagDoll(n, false, false);
      c.isExit = true;
      continue;
    }
    if (c.isExit) continue;
    if (isLimp(c)) {
      // Alive in the slot but limp on stage (a body the slot does not know as dead): animated
      // again as a revival makes it, or it would be sent to the gate as a heap of limbs.
      c.restoreRagDoll(n, true, true);
      if (n != playerNo) setupHair(n, c.hairNo, c.rev, c.hairColor, c.eyeColor, c.megane, c.cosNo);
      c.isRagDoll = false;
      if (eng::Animator* a = c.anim.get()) a->setEnabled(true);
      // The player is moved by its control, never by the agent.
      if (eng::NavMeshAgent* a = c.agent.get(); a && n != playerNo) {
        a->setEnabled(true);
        a->setUpdatePosition(true);
        a->setUpdateRotation(true);
      }
      if (eng::CharacterController* controller = c.cc.get()) controller->setEnabled(true);
    }
    day_phases::placeAtDayStart(*this, n, c);
    c.state = st::gotoGate;
    c.newGoal();
  }
  loadComplete = true;
}

}  // namespace game
