// The manager's life: construction, the live-manager handle, the scene-start resets of its
// statics, the cast accessor and the clamped settings.
#include <algorithm>

#include "engine/core/scene_object.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/gift_box.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/combat/combat_counts.h"

namespace game {

std::string_view shown(const Text& text, bool translated) {
  return text.pick(Main::English, translated && Main::Spanish);
}

Main::Main() {
  setUpdateOrder(eng::kUpdateOrderFirst);
  leaders.fill(-1);
}

Main::~Main() = default;

void Main::onAttach() { current_ = this; }

void Main::onDestroy() {
  leaveScene();
  if (current_.get() == this) current_.reset();
}

Main* Main::current() { return current_.get(); }

void Main::resetSceneStatics() {
  isTopMenu = true;
  pause = false;
  isGameOver = false;
  isGunUse = false;
  ch.clear();
  chcc.clear();
  shopperNo = -1;
  nurseNo = -1;
  startStudy.fill(false);
  humanKillerCount = 0;
  teacherKillCount = 0;
  waypoint.clear();
  freeSeat.clear();
  FreeSeats.fill(-1);
  sittingSeat.fill(-1);
  studentChair.clear();
  Toilet01Pos.reset();
  Toilet02Pos.reset();
  Toilet01 = -1;
  Toilet02 = -1;
  home.clear();
  busStop.reset();
  bodyParts.clear();
  canvas.reset();
  mission.clear();
  isDebug = false;
  combatCounts() = {};
}

void Main::resetAllStatics() {
  ShareOptions::url.reset();
  ShareOptions::offLogged = false;
  AdEventUtils::resetAll();
  GiftBoxOnClick::i = false;
  Lang = 0;
  English = false;
  Spanish = false;
  iOS = false;
  vr = 0;
  axis = 0;
  footStep = 0;
  isDebug = false;
  Auto = false;
  BloodOk = true;
  ZombieSpawn = 1;
  isCat = 0;
  uuid.clear();
  speed2 = speed3 = speed4 = 1.0f;
  zomCount = stuCount = teaCount = polCount = 0;
  visibleCount = renderCount = meshAnimatorCount = 0;
  mesure1 = mesure2 = 0;
  qq.clear();
  MultiLang.clear();
  RainInner.reset();
  RainOuter.reset();
  resetSceneStatics();
  // The class initialiser leaves these at their zero values; only the start-up sets them.
  isTopMenu = false;
  FreeSeats.fill(0);
  sittingSeat.fill(0);
  shopperNo = nurseNo = 0;
  Toilet01 = Toilet02 = 0;
}

Character* Main::character(int no) {
  if (no < 0 || no >= static_cast<int>(chcc.size())) return nullptr;
  return chcc[static_cast<size_t>(no)].get();
}

eng::SceneObject* Main::characterObject(int no) {
  if (no < 0 || no >= static_cast<int>(ch.size())) return nullptr;
  return ch[static_cast<size_t>(no)].get();
}

int Main::appendCharacter(eng::SceneObject* root, Character* c) {
  const int no = static_cast<int>(chcc.size());
  // Both lists share the numbering; a gap between them would shift every later lookup.
  ch.resize(static_cast<size_t>(no));
  ch.emplace_back(root);
  chcc.emplace_back(c);
  if (c) c->no = no;
  return no;
}

void Main::clearCharacterSlot(int no) {
  if (no >= 0 && no < static_cast<int>(ch.size())) ch[static_cast<size_t>(no)].reset();
  if (no >= 0 && no < static_cast<int>(chcc.size())) chcc[static_cast<size_t>(no)].reset();
}

// A damaged or hand-edited settings file may hold any number; the game reads these where it
// uses them so that no table or loop runs out of its range, and the file keeps what it holds.
int Main::polMaxSetting() const { return std::clamp(env1.polMax, 0, 5); }
int Main::zombieSpawnSetting() const { return std::clamp(env1.ZombieSpawn, 0, 4); }
int Main::ghostMaxSetting() const { return std::clamp(env1.ghostMax, 3, 10); }
int Main::chatRoomNoSetting() const { return std::clamp(env1.chatRoomNo, 0, 4); }
int Main::qualitySetting() const { return std::clamp(env1.quality, 0, 2); }
int Main::axisSetting() const { return std::clamp(env1.axis, 0, 2); }
int Main::zombieSpawnNow() { return std::clamp(ZombieSpawn, 0, 4); }

std::string Main::transLang(std::string_view text) {
  if (Spanish) {
    auto it = MultiLang.find(std::string(text));
    if (it != MultiLang.end()) return it->second;
  }
  return std::string(text);
}

}  // namespace game
