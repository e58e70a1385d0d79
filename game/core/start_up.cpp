// The game manager's start: the scene-start step, the pre-frame step with the button wiring,
// the per-frame split between loading and the game loop, the quit step and the restart.
//
// Both start steps run in the first frame's start pass: by then every object of the school and
// of its canvas exists (the canvas is a file of its own, loaded after the school), and no
// update has run yet, so frame 1 is the first loading step.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/render/light.h"
#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"
#include "game/world/chair.h"
#include "game/core/save_data.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/platform_options.h"
#include "game/ads/receiver.h"
#include "game/ads/rewarded_ad_script.h"

namespace game {

namespace {

namespace fs = std::filesystem;

// The windows start-up shows so that lookups find what lies in them, then hides again.
constexpr const char* kWindows[] = {"TopMenu", "SetupMenu", "Move",       "Game", "Mission",
                                    "Kakunin", "SmartPhone", "Chat", "Ghost"};
constexpr const char* kHiddenAfterStart[] = {"SetupMenu", "Move",       "Mission", "Game",
                                             "Kakunin",   "SmartPhone", "Chat",    "Ghost"};

// The title editor's unlockable items; button number b = 2 .. 30 is item b - 2.
constexpr const char* kTitleItems[] = {
    "NekoMimi01",    "NekoMimi02",    "SatomiHair01",  "BlackBlue",     "Black",         "BlackPink",
    "BlackWhite",    "PinkBlue",      "Pink",          "GreenPanty",    "PinkPanty",     "SimaPan_B",
    "SimaPan_B&W",   "SkyBlue",       "Headphone",     "Headphone (1)", "Headphone (2)", "Headphone (3)",
    "Headphone (4)", "Headphone (5)", "KohakuHair",    "helmet",        "HairBand",      "SakuraHair",
    "NaokoHair",     "LongSkirt",     "zHair1",        "zHair2",        "PoliceCap"};
constexpr const char* kItemRows = "/Canvas/TopMenu/ScrollView/Content/";

// Model templates of the cast: the manager keeps them by resource path, the engine builds
// copies from the path (player female, male, second female, zombie, male and female student,
// police officer, maid).
constexpr const char* kTemplates[] = {"Sorvane/f02_h_tomoka", "Sorvane/m01_h_satosi", "Sorvane/f05_h_satomi",
                                      "Sorvane/ZomOyaji",     "Sorvane/m01_h",        "Sorvane/f02_h",
                                      "Sorvane/sakura",       "Sorvane/naoko"};

constexpr const char* kChatButtons[] = {"/Canvas/Chat/Button", "/Canvas/Chat/Button (1)", "/Canvas/Chat/Button (2)"};
constexpr const char* kGhostButtons[] = {"/Canvas/Ghost/Button", "/Canvas/Ghost/Button (1)",
                                         "/Canvas/Ghost/Button (2)"};

std::string numbered(std::string_view prefix, int n) { return std::string(prefix) + std::to_string(n); }

// Everything start-up and the end of loading use without a test of their own. Numbered buttons
// are left out: a missing one is skipped by the wiring.
std::vector<std::string> requiredObjects(bool onIOS) {
  std::vector<std::string> p = {
      "/WayPoint/Spawn", "/WayPoint/Spawn2", "/WayPoint/SpawnZ", "/WayPoint/SpawnZ2", "/WayPoint/SpawnZ3",
      "/WayPoint/TopMenu", "/WayPoint/busStop", "/liftStart", "/liftGoal", "/shadow", "/Directional light",
      "/Main Camera", "/Main Camera/Camera", "/School/Toilet/Toilet01", "/School/Toilet/Toilet02",
      "/SCHOOL_ALL/pool/poolNavMesh", "/CLASSROOMS", "/Items", "/ShopItems",
      "/Canvas", "/Canvas/StartMenu", "/Canvas/FPS", "/Canvas/Game/StatusText", "/Canvas/Game/Text",
      "/Canvas/Game/Timer", "/Canvas/SetupMenu/UserName", "/Canvas/SetupMenu/LoverName",
      "/Canvas/SmartPhone/ScrollView/Content", "/Canvas/Mission/Button1",
  };
  for (const char* w : kWindows) p.push_back(std::string("/Canvas/") + w);
  for (int i = 0; i < Main::freeSeatCount; ++i) p.push_back("/School/FreeSeat/Chair (" + std::to_string(i) + ")");
  for (int i = 0; i < Main::waypointCount; ++i) p.push_back("/Waypoint/ (" + std::to_string(i) + ")");
  for (const char* item : kTitleItems) p.push_back(std::string(kItemRows) + item + "/Button");
  if (!onIOS) {
    for (const char* b : kChatButtons) p.emplace_back(b);
    for (const char* b : kGhostButtons) p.emplace_back(b);
    for (const char* f : {"/Canvas/Chat/NameField", "/Canvas/Chat/TextField", "/Canvas/Chat/Text",
                          "/Canvas/Ghost/NameField"})
      p.emplace_back(f);
  }
  return p;
}

std::vector<std::string> requiredResources() {
  std::vector<std::string> r(std::begin(kTemplates), std::end(kTemplates));
  for (const char* extra : {"bag", "foods/Tuna", "foods/Shark"}) r.emplace_back(extra);
  return r;
}

template <class T>
T* componentAt(eng::World& w, std::string_view path) {
  eng::SceneObject* o = w.find(path);
  return o ? o->getComponent<T>() : nullptr;
}

// One scene object by name anywhere in the world (the scene's "Find" by bare name).
eng::SceneObject* findNamed(eng::World& w, std::string_view name) { return w.findIncludingInactive(name); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frame hooks

void Main::onStart() {
  eng::World& w = world();
  if (!w.findIncludingInactive("/WayPoint/Spawn")) {
    eng::logWarningOnce("Main.noGameScene",
                        "%s: no game scene around the manager ('/WayPoint/Spawn' not found): start-up skipped",
                        object().path().c_str());
    return;
  }
  // A reload brings back the school only; its interface is a file of its own.
  const bool reload = std::exchange(reloading_, false);
  // A new game scene counts the advert requests from zero; a reload goes on counting them.
  if (!reload) AdEventUtils::resetRequests();
  if (reload && !w.findIncludingInactive("/Canvas")) {
    const fs::path canvasFile = w.assetRoot() / "ui" / "canvas.json";
    std::error_code ec;
    if (fs::exists(canvasFile, ec)) eng::loadScene(w, canvasFile);
  }
  // The error stays inside the manager: an exception out of the frame would leave the world
  // half way through its start pass.
  try {
    sceneStart();
    preFrame();
  } catch (const std::runtime_error& e) {
    startUpError_ = e.what();
    eng::logError("%s", startUpError_.c_str());
  }
}

void Main::update() {
  // Pause stops everything: the routines, their waits and the delayed calls of every object.
  world().setPaused(pause);
  if (!startUpDone_) return;
  notePlayerLook();
  if (!loadComplete) {
    loadingStep();
    return;
  }
  if (bindCastPending_) bindLoadedCast();
  if (hideCastPending_) hideCastWhileShielded();
  gameLoop();
}

void Main::leaveScene() {
  if (refreshListening_) {
    Receiver::RefreshEvent.removeListener(refreshListener_);
    refreshListening_ = false;
  }
  releaseWeaponEvent();
  if (reloading_) return;  // a restart: the store stays bound and unsaved, as the game left it
  quitStep();
  if (storeAttached_) {
    // The preferences go with the world; a binding left behind would point at freed memory.
    SaveData::detach();
    storeAttached_ = false;
  }
}

void Main::quitStep() {
  // A start that failed (or never ran) has nothing of the player's worth writing.
  if (!startUpDone_ || !storeAttached_) return;
  if (!character(playerNo) && lastPlayerLook_) {
    // The run is ending and the player's object went first: envSave takes the look as the last
    // frame saw it.
    const PlayerLook& l = *lastPlayerLook_;
    env1.clubNo = l.clubNo;
    env1.sex = l.sex;
    env1.hairNo = l.hairNo;
    env1.rev = l.rev;
    env1.hairColor = l.hairColor;
    env1.megane = l.megane;
    env1.eyeColor = l.eyeColor;
    env1.cosNo = l.cosNo;
    if (env1.zombieKillerCount < l.zombieKillCount) env1.zombieKillerCount = l.zombieKillCount;
  }
  envSave();
}

void Main::restartScene() {
  reloading_ = true;
  world().requestSceneLoad(world().assetRoot() / "scenes" / "school.json");
}

void Main::notePlayerLook() {
  const Character* p = character(playerNo);
  if (!p) return;
  lastPlayerLook_ = PlayerLook{p->clubNo, p->sex,    p->hairNo, p->hairColor,      p->megane,
                               p->eyeColor, p->cosNo, p->zombieKillCount, p->rev};
}

// ---------------------------------------------------------------------------------------------
// Scene start

void Main::sceneStart() {
  startUpDone_ = false;
  startPlatform();
  requireSceneContents();
  resetSceneStatics();
  setFrameTiming();
  findCanvasAndShadow();
  bindControls();
  applyStartLanguage();
  loadSettings();
  resetAdvertAndGhosts();
  findSpawnPoints();
  clearTimelines();
  loadMultiLang();
  hideRespawnMarkers();
  findSubCamera();
  resetPlayModes();
  showWindowsAndFindLifts();
  bindShareWindows();
  limitFirstIOSPlays();
  bindPhoneAndNameFields();
  bindLockItems();
  showLockMarks();
  loadMissions();
  setupCaptions();
  findSunAndSounds();
  resetForLoading();
  spawnFirstCharacters();
  dressPlayer();
  findSeatsAndWaypoints();
  findToilets();
  bindFpsCounter();
  resetDayClock();
  resetCastCounters();
  findCafe();
}

void Main::startPlatform() {
  iOS = PlatformOptions::iOS;
  Receiver::deliverStartMessages();
  if (!refreshListening_) {
    refreshListener_ = Receiver::RefreshEvent.addListener([this](bool on) { SetNPCState(on); });
    refreshListening_ = true;
  }
  acquireWeaponEvent();
}

void Main::requireSceneContents() {
  // Everything the start-up uses without a test of its own: all that is missing is named at once.
  eng::World& w = world();
  std::string missing;
  for (const std::string& path : requiredObjects(iOS))
    if (!w.findIncludingInactive(path)) missing += (missing.empty() ? "" : ", ") + eng::quoted(path);
  for (const std::string& res : requiredResources())
    if (!w.resources().exists(res)) missing += (missing.empty() ? "resource " : ", resource ") + eng::quoted(res);
  if (!missing.empty())
    throw std::runtime_error("game start-up: the scene lacks what the game needs: " + missing);
}

void Main::setFrameTiming() {
  world().time().setFixedDeltaTime(0.03f);
  world().time().setTargetFrameRate(60);
}

void Main::findCanvasAndShadow() {
  eng::World& w = world();
  canvas = w.find("/Canvas");
  if (eng::Canvas* c = canvas->getComponent<eng::Canvas>()) c->setRenderMode(eng::RenderMode::ScreenSpaceCamera);
  shadow = findNamed(w, "shadow");
}

void Main::applyStartLanguage() {
  // The start always applies language 2: both flags.
  Lang = 2;
  English = Lang == 0 || Lang == 2;
  Spanish = Lang == 2;
}

void Main::loadSettings() {
  isAdOK = true;
  SaveData::attach(world().service<eng::Preferences>());
  storeAttached_ = true;
  env1 = envData();
  env2 = SaveData::GetClass("env1", envData());
  envCopy();
  eng::logDebug("unique=%s", env1.uniqueStr.c_str());
  axis = env1.axis;
  BloodOk = env1.BloodOK;
  ZombieSpawn = env1.ZombieSpawn;
  uuid = env1.uuid;
  isCat = env1.isCat;
  ++env1.playCount;
}

void Main::resetAdvertAndGhosts() {
  appTime = 3600.0f;
  isZombie = false;
  netGhost.fill({});
  netGhostName.fill({});
  netGhostName2.fill({});
  netGhostIsItemHave.fill(0);
  for (std::string& key : netGhostKey) key.clear();
}

void Main::findSpawnPoints() {
  eng::World& w = world();
  // The templates are kept as resource paths (spawning builds from them); the scene check made
  // sure each exists, so the references stay empty.
  pf2.reset();
  pf2m.reset();
  pf2s.reset();
  pf3.reset();
  pf4.reset();
  pf5.reset();
  pf6.reset();
  pf7.reset();
  Spawn = w.find("/WayPoint/Spawn");
  Spawn2 = w.find("/WayPoint/Spawn2");
  SpawnZ = w.find("/WayPoint/SpawnZ");
  SpawnZ2 = w.find("/WayPoint/SpawnZ2");
  SpawnZ3 = w.find("/WayPoint/SpawnZ3");
  spawnZ3flag = false;
}

void Main::clearTimelines() {
  for (auto& lines : timeLine) lines.fill({});
  timeLineIndex.fill(0);
}

void Main::hideRespawnMarkers() {
  for (eng::SceneObject* marker : world().findAllWithTag("Respawn"))
    if (auto* r = marker->getComponent<eng::MeshRenderer>()) r->setEnabled(false);
}

void Main::findSubCamera() {
  subCamera.reset();
  if (eng::SceneObject* cam = world().findWithTag("MainCamera")) {
    for (eng::SceneObject* c : cam->children())
      if (c->name() == "Camera") {
        subCamera = c;
        break;
      }
  }
  if (subCamera) subCamera->setActive(false);
}

void Main::resetPlayModes() {
  paintTimer = 0.0f;
  isGunUse = false;
  isDebug = false;
  isTopMenu = true;
  pause = false;
}

void Main::showWindowsAndFindLifts() {
  eng::World& w = world();
  // The windows stay on until the pre-frame step, so the lookups of the start find what lies in
  // them.
  for (const char* name : kWindows) SetActive(canvas.get(), name, true);
  liftStart = w.find("/liftStart");
  liftGoal = w.find("/liftGoal");
  SetActive(w.find("/Canvas/SetupMenu"), "Button20", false);
}

void Main::bindShareWindows() {
  eng::World& w = world();
  if (iOS) {
    env1.chatOnOff = false;
    SetActive(w.find("/Canvas/Game"), "Button8", false);
    SetActive(w.find("/Canvas/Game"), "Button9", false);
    SetActive(w.find("/Canvas/SetupMenu"), "Button51", false);
    SetActive(w.find("/Canvas/SetupMenu"), "Button50", false);
  } else {
    ChatNameField = componentAt<eng::InputField>(w, "/Canvas/Chat/NameField");
    ChatTextField = componentAt<eng::InputField>(w, "/Canvas/Chat/TextField");
    ChatText = componentAt<eng::Text>(w, "/Canvas/Chat/Text");
    preChatText.clear();
    GhostNameField = componentAt<eng::InputField>(w, "/Canvas/Ghost/NameField");
    // The pollers' handles name nothing that runs until a window starts them; their progress
    // starts afresh with the scene.
    chatRoutine = {};
    ghostRoutine = {};
    cmdRoutine = {};
    share.chat = {};
    share.user = {};
    share.cmd = {};
    resolveShareUrl();
  }
}

void Main::limitFirstIOSPlays() {
  eng::World& w = world();
  if (iOS && env1.playCount <= 9) {
    BloodOk = false;
    env1.BloodOK2 = false;
    for (const char* path : {"/Items", "/ShopItems", "/Canvas/SetupMenu/Button13", "/Canvas/SetupMenu/Button37",
                             "/Canvas/SetupMenu/Button49"})
      if (eng::SceneObject* o = w.find(path)) o->setActive(false);
    for (auto* table : {&missionJ, &missionE}) {
      (*table)[36] = "1";
      (*table)[39] = "5";
      (*table)[42] = "30";
    }
  } else if (iOS && env1.playCount <= 12) {
    BloodOk = false;
    env1.BloodOK2 = false;
    for (const char* path : {"/Canvas/SetupMenu/Button13", "/Canvas/SetupMenu/Button37", "/Items"})
      if (eng::SceneObject* o = w.find(path)) o->setActive(false);
  }
}

void Main::bindPhoneAndNameFields() {
  eng::World& w = world();
  MobileView = w.find("/Canvas/SmartPhone/ScrollView/Content");
  PlayerNameField = w.find("/Canvas/SetupMenu/UserName");
  LoverNameField = w.find("/Canvas/SetupMenu/LoverName");
  GreenTimerText = componentAt<eng::Text>(w, "/Canvas/Game/Timer");
  if (GreenTimerText) GreenTimerText->setText("");
}

void Main::showLockMarks() {
  eng::logDebug("lockitem=%zu", env1.lockItem.size());
  eng::logDebug("lockitems=%zu", LockItems.size());
  for (size_t i = 0; i < LockItems.size() && i < env1.lockItem.size(); ++i) {
    eng::Image* icon = LockItems[i].get();
    if (!icon) continue;
    const eng::SpritePtr& mark = env1.lockItem[i] == 0 ? LockSprite : env1.lockItem[i] == 1 ? UnLockSprite : nullptr;
    if (mark) icon->setSprite(mark->name);
  }
}

void Main::loadMissions() {
  mission.clear();
  mis1 = SaveData::GetClass("mis1", missionData());
  loadMission();
}

void Main::setupCaptions() {
  if (English)
    setupEnglish();
  else
    setupJapanese();
}

void Main::findSunAndSounds() {
  eng::World& w = world();
  sun = componentAt<eng::Light>(w, "/Directional light");
  audioSource.reset();
  audioSource2.reset();
  if (eng::SceneObject* cam = w.findWithTag("MainCamera")) {
    const std::vector<eng::AudioSource*> sources = cam->getComponents<eng::AudioSource>();
    if (!sources.empty()) audioSource = sources[0];
    if (sources.size() > 1) audioSource2 = sources[1];
  }
}

void Main::resetForLoading() {
  loadComplete = false;
  isGameOver = false;
  hensu.clear();
  chIndex = 0;
}

void Main::spawnFirstCharacters() {
  // Seed 2: the cast comes out the same in every game until the end of loading.
  world().random().setSeed(2);
  for (int k = 0; k < 3; ++k) spawn(0);
  if (!character(playerNo) || chIndex != playerNo + 1)
    throw std::runtime_error(
        "game start-up: the player (character " + std::to_string(playerNo) + ") was not created; " +
        std::to_string(chIndex) + " of the first 3 characters exist. Check the Main component's xl (at most 19) "
        "and the player model resources of the settings' model " + std::to_string(env1.model) + ", sex " +
        std::to_string(env1.sex));
}

void Main::dressPlayer() {
  // The player is dressed from the settings record.
  if (Character* player = character(playerNo)) {
    dressFromSettings(*player);
    player->model = env1.model;
  }
  rb.reset();
  if (eng::SceneObject* po = characterObject(playerNo)) rb = po->getComponent<eng::Rigidbody>();
  notePlayerLook();
}

void Main::findSeatsAndWaypoints() {
  eng::World& w = world();
  freeSeat.clear();
  for (int i = 0; i < freeSeatCount; ++i) freeSeat.emplace_back(w.find("/School/FreeSeat/Chair (" + std::to_string(i) + ")"));
  FreeSeats.fill(-1);
  sittingSeat.fill(-1);
  waypoint.clear();
  for (int i = 0; i < waypointCount; ++i) waypoint.emplace_back(w.find("/Waypoint/ (" + std::to_string(i) + ")"));
}

void Main::findToilets() {
  Toilet01 = Toilet02 = -1;
  Toilet01Pos = world().find("/School/Toilet/Toilet01");
  Toilet02Pos = world().find("/School/Toilet/Toilet02");
}

void Main::bindFpsCounter() {
  fpsText = componentAt<eng::Text>(world(), "/Canvas/FPS");
  frameCount = 0;
  nextTime = world().time().realtimeSinceStartup() + 0.5f;
}

void Main::resetDayClock() {
  startStudy.fill(false);
  state = -1;
  day = 0;
  datetime = clockTime(7, 0);
  timeSchedule = 0.0f;
}

void Main::resetCastCounters() {
  shopperNo = -1;
  nurseNo = -1;
  leaders.fill(-1);
  humanKillerCount = 0;
  teacherKillCount = 0;
  safeTimer = 0.0f;
}

void Main::findCafe() {
  eng::World& w = world();
  CafeChair.clear();
  // Every cafe chair is a chair a customer can hold, whether or not its scene gave it one.
  for (eng::SceneObject* o : w.findAllWithTag("CafeChair")) {
    if (!o->getComponent<chair>()) o->addComponent<chair>();
    CafeChair.emplace_back(o);
  }
  CafeFood.clear();
  for (eng::SceneObject* o : w.findAllWithTag("CafeFood")) CafeFood.emplace_back(o);
}

void Main::bindLockItems() {
  // The lock marks live in the canvas file, which the school scene cannot point into: they are
  // bound here by the item rows, in button order.
  if (!LockItems.empty()) return;
  for (const char* item : kTitleItems) {
    eng::SceneObject* lock = world().findIncludingInactive(std::string(kItemRows) + item + "/Lock");
    LockItems.emplace_back(lock ? lock->getComponent<eng::Image>() : nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Pre-frame step

void Main::preFrame() {
  eng::World& w = world();
  if (Character* p = character(playerNo)) setupHair(playerNo, p->hairNo, p->rev, p->hairColor, p->eyeColor, p->megane, p->cosNo);

  KakuninMode = 0;
  w.service<eng::Render>().settings().skybox = skyboxMorning;
  if (auto* pool = componentAt<eng::MeshRenderer>(w, "/SCHOOL_ALL/pool/poolNavMesh")) pool->setEnabled(false);
  StatusText = componentAt<eng::Text>(w, "/Canvas/Game/StatusText");
  text = componentAt<eng::Text>(w, "/Canvas/Game/Text");
  busStop = w.find("/WayPoint/busStop");

  findClockHands();

  for (const char* name : kWindows) SetActive(canvas.get(), name, true);
  setButton();
  setOutline();
  setSnow(0.0f);
  wireButtons();
  for (const char* name : kHiddenAfterStart) SetActive(canvas.get(), name, false);

  eng::logDebug("是否生成NPC:%s", Receiver::IsShielded ? "False" : "True");
  startUpDone_ = true;
}

void Main::findClockHands() {
  ClockLong2.fill({});
  ClockShort2.fill({});
  eng::SceneObject* rooms = world().find("/CLASSROOMS");
  if (!rooms) return;
  // Each hand goes to the next free entry across all rooms; a scene with more hands than
  // entries keeps the first ones.
  size_t longs = 0, shorts = 0;
  bool tooMany = false;
  for (eng::SceneObject* room : rooms->children()) {
    if (room->name() != "CLASSROOM") continue;
    for (eng::SceneObject* clock : room->children()) {
      if (clock->name() != "clock01") continue;
      for (eng::SceneObject* hand : clock->children()) {
        if (hand->name() == "long") {
          if (longs < ClockLong2.size()) ClockLong2[longs++] = hand;
          else tooMany = true;
        } else if (hand->name() == "short") {
          if (shorts < ClockShort2.size()) ClockShort2[shorts++] = hand;
          else tooMany = true;
        }
      }
    }
  }
  if (tooMany)
    eng::logWarning("'/CLASSROOMS' holds more class-room clock hands than the %zu the clocks turn; the rest stand still",
                    ClockLong2.size());
}

void Main::wireButtons() {
  eng::World& w = world();
  // The listener keeps the manager by handle: a button that outlives it (a canvas kept over a
  // reload) then calls nobody.
  const eng::Ref<Main> self(this);
  auto wire = [&](const std::string& path, int a, int b, bool required, bool interstitial) {
    eng::SceneObject* o = w.find(path);
    eng::Button* button = o ? o->getComponent<eng::Button>() : nullptr;
    if (!button) {
      if (required) eng::logWarning("button wiring: %s is no button; not wired", eng::quoted(path).c_str());
      return;
    }
    button->onClick().addListener([self, a, b, interstitial] {
      if (Main* m = self.get()) m->onButtonClick(a, b);
      if (interstitial) AdEventUtils::ShowInterstitialAd();
    });
  };
  for (int n = 1; n <= 20; ++n) wire(numbered("/Canvas/StartMenu/Button", n), 1, n, false, false);
  for (int n = 1; n <= 20; ++n) wire(numbered("/Canvas/TopMenu/Button", n), 1, n, false, false);
  for (int n = 1; n <= 70; ++n) wire(numbered("/Canvas/SetupMenu/Button", n), 2, n, false, false);
  for (int n = 1; n <= 10; ++n) wire(numbered("/Canvas/Game/Button", n), 0, n, false, false);
  for (int n = 1; n <= 10; ++n) wire(numbered("/Canvas/Kakunin/Button", n), 3, n, false, false);
  wire("/Canvas/Mission/Button1", 4, 1, true, false);
  for (int n = 1; n <= 10; ++n) wire(numbered("/Canvas/SmartPhone/Button", n), 5, n, false, false);
  for (int k = 0; k < static_cast<int>(std::size(kTitleItems)); ++k)
    wire(std::string(kItemRows) + kTitleItems[k] + "/Button", 8, k + 2, true, false);
  if (!iOS) {
    for (int k = 0; k < 3; ++k) wire(kChatButtons[k], 10, k + 1, true, false);
    for (int k = 0; k < 3; ++k) wire(kGhostButtons[k], 11, k + 1, true, false);
  }
  for (int n = 1; n <= 70; ++n) wire(numbered("/Canvas/Move/Button", n), 12, n, false, true);
}

// ---------------------------------------------------------------------------------------------
// Scene values

void Main::registerComponent() {
  eng::registerComponent<Main>("Main", [](Main& m, const eng::FieldReader& f) {
    eng::World& w = m.world();
    m.xl = f.integer("xl", 0);
    m.whether = f.integer("whether", 0);
    m.points.clear();
    for (eng::SceneObject* p : f.objects("points")) m.points.emplace_back(p);
    m.ClockLong = f.optionalObject("ClockLong");
    m.ClockShort = f.optionalObject("ClockShort");
    m.Items = f.optionalObject("Items");
    auto material = [&](std::string_view field) -> eng::MaterialPtr {
      if (!f.has(field)) return nullptr;
      eng::MaterialPtr mat = w.service<eng::Render>().findMaterial(f.string(field));
      if (!mat) f.fail(field, "names no material of the render assets");
      return mat;
    };
    m.skyboxMorning = material("skyboxMorning");
    m.skyboxDay = material("skyboxDay");
    m.skyboxEvening = material("skyboxEvening");
    m.skyboxNight = material("skyboxNight");
    m.rainSkyBox = material("rainSkyBox");
    for (const std::string& name : f.strings("snowMaterials")) {
      eng::MaterialPtr mat = w.service<eng::Render>().findMaterial(name);
      if (!mat) f.fail("snowMaterials", "names no material of the render assets: " + eng::quoted(name));
      m.snowMaterials.push_back(mat);
    }
    // The look tables, in index order; a name the render assets lack is a scene error.
    auto materials = [&](std::string_view field, std::vector<eng::MaterialPtr>& table) {
      table.clear();
      for (const std::string& name : f.strings(field)) {
        eng::MaterialPtr mat = w.service<eng::Render>().findMaterial(name);
        if (!mat) f.fail(field, "names no material of the render assets: " + eng::quoted(name));
        table.push_back(std::move(mat));
      }
    };
    auto meshes = [&](std::string_view field, std::vector<eng::MeshPtr>& table) {
      table.clear();
      for (const std::string& name : f.strings(field)) {
        eng::MeshPtr mesh = w.service<eng::Render>().findMesh(name);
        if (!mesh) f.fail(field, "names no mesh of the render assets: " + eng::quoted(name));
        table.push_back(std::move(mesh));
      }
    };
    auto mesh = [&](std::string_view field) -> eng::MeshPtr {
      if (!f.has(field)) return nullptr;
      eng::MeshPtr found = w.service<eng::Render>().findMesh(f.string(field));
      if (!found) f.fail(field, "names no mesh of the render assets");
      return found;
    };
    materials("hairMaterials", m.hairMaterials);
    materials("NakahairMaterials", m.NakahairMaterials);
    materials("hair01", m.hair01);
    materials("hair02", m.hair02);
    materials("faceMaterials", m.faceMaterials);
    materials("costuneMaterials", m.costuneMaterials);
    materials("maleHairFace", m.maleHairFace);
    materials("maleCos", m.maleCos);
    meshes("maleMesh", m.maleMesh);
    meshes("humanoidMeshes", m.humanoidMeshes);
    meshes("humanoidMeshes2", m.humanoidMeshes2);
    meshes("humanoidMeshesLOD", m.humanoidMeshesLOD);
    meshes("humanoidMeshesLOD2", m.humanoidMeshesLOD2);
    m.LODMESH = mesh("LODMESH");
    m.LODMESH_L = mesh("LODMESH_L");
    m.LODFaceMat = material("LODFaceMat");
    auto sprite = [&](std::string_view field) -> eng::SpritePtr {
      if (!f.has(field)) return nullptr;
      eng::SpritePtr s = w.service<eng::Render>().findSprite(f.string(field));
      if (!s) f.fail(field, "names no sprite of the render assets");
      return s;
    };
    m.LockSprite = sprite("LockSprite");
    m.UnLockSprite = sprite("UnLockSprite");
    m.Decal = f.string("Decal", "");
    if (f.has("ads")) {
      Main* self = &m;
      f.objectLater("ads", [self](eng::SceneObject& o) {
        self->ads = o.getComponent<RewardedAdScript>();
        if (!self->ads)
          eng::logWarning("%s: Main's ads %s carries no RewardedAdScript", self->object().path().c_str(),
                          eng::quoted(o.path()).c_str());
      });
    }
    // Clips by name; a clip without a length of its own lasts 1 s.
    eng::AudioClip* clips[] = {&m.se,   &m.se1,  &m.se2,  &m.se3,  &m.se4,  &m.se5,  &m.se6,  &m.se7,  &m.se8,
                               &m.se9,  &m.se10, &m.se11, &m.se12, &m.se13, &m.se14, &m.se15, &m.se16, &m.se17,
                               &m.se18, &m.se19, &m.se20, &m.se21, &m.se22, &m.se23, &m.se24, &m.se25, &m.se26,
                               &m.se27, &m.se28, &m.se29, &m.se30, &m.se31, &m.se32, &m.se33, &m.se34, &m.se35};
    for (size_t k = 0; k < std::size(clips); ++k) {
      const std::string field = k == 0 ? "se" : "se" + std::to_string(k);
      if (f.has(field)) *clips[k] = w.service<eng::Audio>().clip(f.string(field));
    }
  });
}

}  // namespace game
