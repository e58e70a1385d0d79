#pragma once
// The game manager: one component on "/Main", living as long as the game scene. Its statics are
// the shared world state every subsystem reads and writes directly; they outlive a reload of the
// scene, and the start-up sets again only those it assigns (resetSceneStatics). Its instance
// fields hold the clock, the live records, sound and UI references and its own routines.
//
// Member functions are defined in the folder of the subsystem they belong to; this header only
// declares them.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/behaviour.h"
#include "engine/render/material.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/ads/ad_event_pool.h"
#include "game/core/records.h"
#include "game/core/state_codes.h"
#include "game/core/text.h"
#include "game/core/world_tables.h"
#include "game/share/share_client.h"

namespace eng {
class Animator;
class Image;
class InputField;
class Light;
class ParticleSystem;
class Rigidbody;
class SceneObject;
class Text;
}  // namespace eng

namespace game {

class Character;
class Joypad;
class RewardedAdScript;
class Joystick;
class JoystickR;

class Main : public eng::Behaviour {
 public:
  // The records keep the names the game gives them; they are declared in records.h.
  using envData = game::envData;
  using user = game::user;
  using missionData = game::missionData;

  Main();
  ~Main() override;
  void onAttach() override;
  void onDestroy() override;

  // The live manager, null outside a game scene. Static code (the character lookups, the
  // language choice) needs no manager; the live records and the clock do.
  static Main* current();

  // ---------------------------------------------------------------------------------------------
  // Cast and class constants.
  static constexpr int maxPlayer = codes::maxPlayer;  // entries of every stored per-character array
  static constexpr int classMax = 6;
  static constexpr int classStudentMax = codes::classStudentMax;  // class = number / 8 + 1
  static constexpr int TeacherStartNo = codes::TeacherStartNo;    // class k (1..6): 47 + k
  static constexpr int playerNo = codes::playerNo;
  static constexpr int missionMax = 30;        // mission numbers from 30 up are refused
  static constexpr int clubCount = 10;         // entries of `leaders`
  static constexpr int freeSeatCount = 37;
  static constexpr int waypointCount = 15;

  // The one lookup by character number. Answers null for -1, a number past the lists and a slot
  // emptied by a removed zombie (or whose object has gone). Numbers grow past 69 in play.
  static Character* character(int no);
  static eng::SceneObject* characterObject(int no);
  // Count of slots in the cast lists (characters ever spawned and appended).
  static int castSize() { return static_cast<int>(chcc.size()); }
  // Appends a character as the next number; the slot is never reused.
  static int appendCharacter(eng::SceneObject* root, Character* c);
  // Empties both slots of `no` (a removed zombie); later numbers keep theirs.
  static void clearCharacterSlot(int no);

  // ---------------------------------------------------------------------------------------------
  // A new field or static also goes into the world snapshot's writer (game/core/snapshot.cpp).
  // Statics that keep their values over a scene reload (only the start-up's own assignments
  // change them): language and platform, speeds and modes, settings copies, counters.

  // Language, platform and input.
  static inline int Lang = 0;             // 0 English only, 1 neither, 2 both; start applies 2
  static inline bool English = false;     // second text variant (Chinese) instead of Japanese
  static inline bool Spanish = false;     // translation table and third help variant
  static inline bool iOS = false;
  static inline int vr = 0;               // split-screen viewer on (1) or off (0)
  static inline int axis = 0;             // right-stick axis pair, copy of env1.axis
  static inline int footStep = 0;         // footstep loop on audioSource2: 1 walk, 2 run
  static inline bool isDebug = false;

  // Modes kept across a restart, and the settings copies.
  static inline bool Auto = false;        // the player walks by itself like an NPC
  static inline bool BloodOk = true;
  static inline int ZombieSpawn = 1;      // zombies per game hour
  static inline int isCat = 0;
  static inline std::string uuid;
  static inline float speed2 = 1.0f;      // movement factor of characters
  static inline float speed3 = 1.0f;      // clock factor; nothing changes it
  static inline float speed4 = 1.0f;      // game speed chosen in the settings (0.5, 1 to 7)

  // Status-line and measurement counters.
  static inline int zomCount = 0, stuCount = 0, teaCount = 0, polCount = 0;
  static inline int visibleCount = 0, renderCount = 0, meshAnimatorCount = 0;
  static inline int mesure1 = 0, mesure2 = 0;  // -1 free, -2 used by the measuring routine

  // Translation table (rows as read, and text -> translated text).
  static inline std::vector<std::vector<std::string>> qq;
  static inline std::unordered_map<std::string, std::string> MultiLang;

  // The name tables of the cast (shared constant data, see world_tables.h).
  static inline const auto& lnames = tables::lnames;
  static inline const auto& lnamesE = tables::lnamesE;
  static inline const auto& fnames = tables::fnames;
  static inline const auto& fnamesE = tables::fnamesE;

  // Rain particles read by a rain-collision component; nothing assigns them.
  static inline eng::Ref<eng::ParticleSystem> RainInner, RainOuter;

  // ---------------------------------------------------------------------------------------------
  // Statics the start-up sets again at every scene start (resetSceneStatics gives them their
  // start values; the start-up then fills the places from the scene).

  // Modes of the running game.
  static inline bool isTopMenu = false;   // start: true
  static inline bool pause = false;
  static inline bool isGameOver = false;
  static inline bool isGunUse = false;

  // The cast: root object and Character of every number; slots only grow, removed zombies
  // leave empty slots.
  static inline std::vector<eng::Ref<eng::SceneObject>> ch;
  static inline std::vector<eng::Ref<Character>> chcc;
  static inline int shopperNo = -1;
  static inline int nurseNo = -1;
  static inline std::array<bool, classMax> startStudy{};  // per class: its lesson has started

  // Kill counters of the running game.
  static inline int humanKillerCount = 0;
  static inline int teacherKillCount = 0;

  // Places, seats and toilets.
  static inline std::vector<eng::Ref<eng::SceneObject>> waypoint;    // 15 entries
  static inline std::vector<eng::Ref<eng::SceneObject>> freeSeat;    // 37 entries
  static inline std::array<int, freeSeatCount> FreeSeats{};          // holder of each seat, -1
  static inline std::array<int, freeSeatCount> sittingSeat{};        // seated on it, -1
  static inline std::vector<eng::Ref<eng::SceneObject>> studentChair;
  static inline eng::Ref<eng::SceneObject> Toilet01Pos, Toilet02Pos;
  static inline int Toilet01 = -1, Toilet02 = -1;
  static inline std::vector<eng::Ref<eng::SceneObject>> home;
  static inline eng::Ref<eng::SceneObject> busStop;
  static inline std::vector<eng::Ref<eng::SceneObject>> bodyParts;

  // Windows.
  static inline eng::Ref<eng::SceneObject> canvas;                    // "/Canvas"
  static inline std::vector<eng::Ref<eng::SceneObject>> mission;      // mission window rows

  // Gives the statics above their start values: empty cast and places, modes cleared and the
  // title menu up. The start-up calls it first; the statics of the group before keep theirs.
  static void resetSceneStatics();
  // Gives every static its class-initialiser value (a fresh process); for tests.
  static void resetAllStatics();

  // ---------------------------------------------------------------------------------------------
  // Instance fields.

  // Spawning.
  int chIndex = 0;                              // number the next spawned character gets
  std::array<int, clubCount> leaders{};         // per club: its leader, -1 none (start)
  std::unordered_set<std::string> hensu;        // names already given, so none repeats
  eng::Ref<Character> cc;                       // player record as last taken by the buttons
  bool noZombie = false;
  bool isZombie = false;                        // zombie mode: a zombie is near the player
  bool loadComplete = false;
  bool setupWindow = false, missionWindow = false;  // declared; unused

  // Clock, day and weather.
  int state = -1;                               // day phase, a Character::st code
  int day = 0;
  float datetime = 7 * 3600.0f;                 // seconds since midnight (07:00)
  float timeSchedule = 0.0f;                    // period counter 0..9
  int preHour = 0;
  int RandomSeed = 1;                           // declared; unread
  int whether = 0;                              // 0 clear, 1 rain or snow
  eng::Ref<eng::SceneObject> whether1, whether2;
  eng::MaterialPtr rainSkyBox, skyboxMorning, skyboxDay, skyboxEvening, skyboxNight;
  eng::Ref<eng::Light> sun;
  eng::Ref<eng::SceneObject> ClockLong, ClockShort;
  std::array<eng::Ref<eng::SceneObject>, classMax> ClockLong2, ClockShort2;
  std::vector<eng::MaterialPtr> snowMaterials;

  // Status line and once-per-second tick.
  eng::Ref<eng::Text> StatusText, text, fpsText;
  int frameCount = 0;
  float nextTime = 0.0f;                        // real time of the next once-per-second tick
  int BGMmode = 0;                              // 0 se19, 1 se18, 2 se17, 3 se32
  float talkEraseTimer = 0.0f;                  // declared; unused

  // Fixed places of the world.
  std::vector<eng::Ref<eng::SceneObject>> points;  // incinerator at 22, spawning at 23
  eng::Ref<eng::SceneObject> liftStart, liftGoal;
  std::vector<eng::Ref<eng::SceneObject>> CafeChair, CafeFood;
  eng::Ref<eng::SceneObject> Spawn, Spawn2, SpawnZ, SpawnZ2, SpawnZ3;
  bool spawnZ3flag = false;
  eng::Ref<eng::SceneObject> Items;
  eng::Ref<eng::Behaviour> incinerator;
  int xl = 0;                                   // ordinary spawning is refused above 19
  eng::Ref<eng::SceneObject> spawnPos, spawnPos2, spawnP;  // declared; unused
  std::vector<eng::Ref<eng::SceneObject>> houses;          // declared; unused

  // Character model templates, looks and effects.
  eng::Ref<eng::SceneObject> pf, pf2, pf2m, pf2s, pf3, pf4, pf5, pf6, pf7;
  std::vector<eng::MaterialPtr> hairMaterials, NakahairMaterials, hair01, hair02;
  std::vector<eng::MaterialPtr> costuneMaterials, faceMaterials, maleHairFace, maleCos;
  std::vector<eng::MeshPtr> maleMesh, humanoidMeshes, humanoidMeshesLOD, humanoidMeshesLOD2,
      humanoidMeshes2;
  eng::MeshPtr LODMESH_L, LODMESH;
  eng::MaterialPtr LODFaceMat;
  std::vector<eng::MaterialPtr> syringeMat, armBands;
  eng::MaterialPtr black;
  std::string Decal;                            // texture name of the blood decal
  float paintTimer = 0.0f;
  eng::Ref<eng::SceneObject> shadow;

  // Sound: music and one-shots on audioSource, the footstep loop on audioSource2.
  eng::Ref<eng::AudioSource> audioSource, audioSource2;
  eng::AudioClip se, se1, se2, se3, se4, se5, se6, se7, se8, se9, se10, se11, se12, se13, se14,
      se15, se16, se17, se18, se19, se20, se21, se22, se23, se24, se25, se26, se27, se28, se29,
      se30, se31, se32, se33, se34, se35;

  // Fight window.
  float attackTimer = 0.0f;
  bool inAttack = false;
  bool FirstAttack = false;
  float safeTimer = 0.0f;

  // Live records: settings as played and as read at start, missions, game slots.
  envData env1;
  envData env2;
  missionData mis1;
  std::optional<user> p1;                       // created by the first slot save
  std::optional<user> p2;                       // as read by a load

  // Timelines: per character the last 20 lines said, oldest first; only numbers below 70.
  static constexpr int timeLineLength = 20;
  std::array<std::array<std::string, timeLineLength>, maxPlayer> timeLine{};
  std::array<int, maxPlayer> timeLineIndex{};   // lines held, 0..20

  // The mission tables as this game shows them: the shared tables, except that the first iOS
  // plays retitle missions 12 to 14 (entries 36, 39 and 42).
  std::array<const char*, 75> missionJ = tables::missionJ;
  std::array<const char*, 75> missionE = tables::missionE;

  // Windows and UI.
  eng::Ref<eng::SceneObject> MobileView, PlayerNameField, LoverNameField;
  eng::Ref<eng::Text> GreenTimerText, ChatText;
  eng::Ref<eng::InputField> ChatNameField, ChatTextField, GhostNameField;
  std::string preChatText;
  std::vector<eng::Ref<eng::Image>> LockItems;
  eng::SpritePtr UnLockSprite, LockSprite;
  int KakuninMode = 0;                          // 1 title, 2 unlock an item, 3 weapon reward
  int KakuninVAR = 0;
  std::string socialText, socialURL;
  eng::Ref<eng::SceneObject> subCamera;
  eng::Ref<eng::Rigidbody> rb;

  // On-screen controls under "/Canvas/Game", bound by bindControls at start; any may be absent.
  eng::Ref<Joystick> _joystickL;
  eng::Ref<JoystickR> _joystickR;
  eng::Ref<Joypad> _joypadA, _joypadB, _joypadX, _joypadY, _joypadL, _joypadR;

  // Online share service.
  static constexpr int ghostCount = 15;
  std::array<eng::Ref<eng::SceneObject>, ghostCount> netGhost, netGhostName, netGhostName2;
  std::array<int, ghostCount> netGhostIsItemHave{};
  std::array<std::string, ghostCount> netGhostKey;  // the whole name the labels show clipped
  eng::RoutineHandle chatRoutine, ghostRoutine, cmdRoutine;
  share::ShareState share;                      // base URL, pollers' progress, last requests

  // Adverts: the timed hook, the rewarded-advert component (set in the scene) and the weapon
  // reward's event, held from the scene's start to its end.
  bool isAdOK = true;
  float appTime = 3600.0f;                      // seconds until the timed hook; -10 once it ran
  eng::Ref<RewardedAdScript> ads;
  AdEvent weapon;

  // ---------------------------------------------------------------------------------------------
  // Settings as used: the stored values stay as the player left them (or as a damaged file
  // brought them), these are clamped to what the game can show.
  int polMaxSetting() const;       // 0..5
  int zombieSpawnSetting() const;  // 0..4
  int ghostMaxSetting() const;     // 3..10
  int chatRoomNoSetting() const;   // 0..4
  int qualitySetting() const;      // 0..2
  int axisSetting() const;         // 0..2
  // The live copy Main::ZombieSpawn, clamped the same way.
  static int zombieSpawnNow();

  // ---------------------------------------------------------------------------------------------
  // Operations (defined with their subsystems).

  // Day phases share the character state codes (state_codes.h).
  using st = codes::st;

  // Start-up, staged loading and the quit step (start_up.cpp, loading.cpp).
  // Makes "Main" known to scene files (its scene values: xl, points, skies, clips, sprites).
  static void registerComponent();
  // The first frame's start runs the scene-start step and then the pre-frame step, once every
  // object of the scene (the canvas included) exists and before any update. A world without the
  // game scene (no "/WayPoint/Spawn") skips both, logged. A game scene that lacks a required
  // object or resource, or whose player is not created, stops the start: the error is logged
  // and kept in startUpError(), and the manager does nothing more (the run should end there).
  void onStart() override;
  const std::string& startUpError() const { return startUpError_; }
  // While loading: one loading step; then the game loop.
  void update() override;
  // Run by onDestroy: the quit step, unless the scene is being reloaded (restartScene).
  void leaveScene();
  void sceneStart();
  void preFrame();
  void loadingStep();
  void endOfLoading();
  // Saves the settings record; runs once, when the application ends the game scene.
  void quitStep();
  // Loads the game scene (and its canvas) again at the end of this frame; statics keep their
  // values and the store is neither saved nor reloaded.
  void restartScene();
  bool startUpDone() const { return startUpDone_; }
  // Frames the current loading step has repeated without creating its character.
  int loadingStallFrames() const { return loadingStall_; }
  static constexpr int loadingStallReportFrames = 300;

  // Platform hooks (ads/native_hooks.cpp): the content switch's refresh (every root object
  // carrying a character other than the player's made active, its Character enabled as `on`
  // says), the timed hook of the game loop (ShowAd of `ads`, once per scene load), and the
  // weapon reward's event, acquired and released with the switch's listener.
  void SetNPCState(bool on);
  void AdUpdate();
  void acquireWeaponEvent();
  void releaseWeaponEvent();
  // The share service (share/pollers.cpp, share/ghosts.cpp). Every request is a GET of the base
  // URL and a target; posted ones (pos, add, set) are watched for 5 s by HttpGet or HttpGet2 and
  // logged, polls are watched by their poller and used silently. All of them run on through the
  // game's pause. With no base URL no request is made.
  // The pollers, each returned unstarted and kept going across stops (see share::Poller).
  eng::Routine ChatUpdate();
  eng::Routine UserUpdate();
  eng::Routine CmdUpdate();
  // The player's position under the player key of `name`, now.
  void webPosSendNow(std::string_view name);
  void webPosSend(std::string_view name, std::string_view pos);
  // A chat line posted under `name`, then a fetch of the chat text once it was taken.
  void webChat(std::string_view name, std::string_view line);
  void ChatUpdateNow();
  // Stops the pollers (without cancelling what they wait for) and removes every used slot's
  // ghost and labels. Nothing on iOS.
  void chatOff();
  // Slot `slot` gets a ghost at the origin, its two labels and item 0, unless it holds one.
  void setupGhostSlot(int slot);
  // Starts the ghost and command pollers, and the chat poller too when `withChat`; one already
  // running is left as it is.
  void startPollers(bool withChat);
  // A command for another player (the give prompt's "give," + food). Answers whether it was sent:
  // never with an empty own name or while the service is off. `gift`, when given, is the food
  // that left the hand: destroyed once the request went through or timed out, given back (the
  // hand, else the feet) when it definitely failed.
  bool webCmdSend(std::string_view myName, std::string_view targetName, std::string_view command,
                  eng::Ref<eng::SceneObject> gift = {});
  // Fetches nothing: the unset-with-room request, sent and left; nothing starts it.
  eng::Routine CmdUnsetUpdateNow(std::string value);
  // A posted request's run: `target` sent, watched for 5 s, its outcome logged; HttpGet settles
  // a gift with it, HttpGet2 (a chat line) fetches the chat text after a success. CheckTimeOut
  // ends when the request is done or `timeout` seconds have passed, and then gives up on it
  // (cancelled, "webApi error:TimeOut").
  eng::Routine HttpGet(std::string target, eng::Ref<eng::SceneObject> gift);
  eng::Routine HttpGet2(std::string target);
  eng::Routine CheckTimeOut(std::shared_ptr<share::PostWatch> watch, float timeout);
  // The base URL of this run: the --share-url value, else the stored preference (start-up).
  void resolveShareUrl();
  // The handlers of a user-list and a cmd reply (share/ghosts.cpp).
  void placeGhosts(std::string_view reply);
  void handleCommands(std::string_view reply);
  // The player key of a name: the name, ":" and uniqueStr.
  std::string playerKey(std::string_view name) const;
  // Empty: nothing in the game reads or counts through them.
  void webApi(std::string_view act, std::string_view key, std::string_view value);
  void webApiSet(std::string_view key, std::string_view value);
  void webApiInc(std::string_view key, int value);
  void webApiGet(std::string_view key);
  void _share();
  // Snow on the materials of snowMaterials (world/snow.cpp): 0 the plain shader.
  void setSnow(float snow);
  // The snowfall's rise of the snow cover, returned unstarted: every 2 s (plain seconds) the
  // level grows by 0.02 and setSnow shows 0.6 of it, for 50 steps (0.6 after 100 s). Nothing
  // stops it early; a second one raises the cover in turn from its own level.
  eng::Routine makeSnow();
  // The stone fence around "/Fence2": four rows of "StoneFence_Wall_LOD2" sections 3 m apart
  // (166 in all), named without "(Clone)". Both lookups are logged; without either, no fence.
  void setFence();
  // Captions of the windows in one language (interface/captions.cpp), and the translation
  // table read from assets/text/MultiLang.txt: lines of at least three comma-separated fields
  // (key, unused, translation), the first line of a key winning; lines starting with '#' are
  // the table's own notes; shorter lines are skipped with one warning; nothing throws.
  void setupEnglish();
  void setupJapanese();
  void loadMultiLang();
  // The table's reader over the whole text of the file, adding to qq and MultiLang; `source`
  // names the file in the warning.
  static void readMultiLang(std::string_view content, const std::string& source);
  // The settings window's language button: state A (English and Spanish) -> B (English) -> C
  // (neither) -> A, the captions rewritten in the new language, every character's label
  // refreshed and the settings labels put back by setButton; the settings window stays shown.
  void cycleLanguage();
  // The labels of the settings, chat and ghost windows (written only into windows shown), with
  // quality and shadows applied; and the outline shaders of the shared character materials
  // (interface/buttons.cpp).
  void setButton();
  void setOutline();
  // Missions (interface/missions.cpp). loadMission builds the 25 rows of the missions window
  // once at start-up (appended to `mission`, which the start-up empties first) and shows the
  // window; setMissionLang rewrites heading and rows in the current language.
  void loadMission();
  void setMissionLang();
  // The one dispatcher of every wired button as (group, number). Ignores everything until
  // loadComplete. Handles the game screen (0), the confirm window (3), the missions window (4),
  // the title's item list (8), chat (10) and ghosts (11) itself, and hands the title, the phone
  // and the move window to their own handlers.
  void onButtonClick(int a, int b);
  // Closes every pop-up window (phone, settings, move, missions, confirm, chat, ghosts), stops the
  // footstep loop and the share pollers; the game screen is shown again (opacity 1) when the
  // settings or the move window was open. The pause flag is left alone.
  void allWindowFalse();
  // The groups the dispatcher handles itself: the game screen, the confirm window, the item list.
  void onGameButton(int b);
  void onConfirmButton(int b);
  void onItemButton(int b);
  // The game screen's opacity ("/Canvas/Game"'s canvas group); 1 without one.
  float gameAlpha() const;
  void setGameAlpha(float a);
  // The split view for viewers: vr on draws the main camera left and the sub-camera right.
  void setVRmode();
  // The title menu and its editor, group 1 (interface/title_menu.cpp). The new games, (1, 1) and
  // (1, 12): the first-play hint, the player at home, the title exit, the settings saved, every
  // zombie gone without zombies, and the treasure-box request. The continues, (1, 2) and (1, 16):
  // the title exit and the slot restored; a damaged slot keeps the title up and says so.
  void onTitleButton(int b);
  void startGame(bool withoutZombies);
  void continueGame(int slot);
  // The figure at "WayPoint/home", turned to 100 degrees.
  void goHome();
  // The title gives way to the game screen: overlay canvas, windows, pause and title flags, the
  // split view applied.
  void titleExit();
  // Every zombie of type 50 or 54 stopped, destroyed and its slots emptied.
  void removeZombies();
  // The next of the five hats, or none after the fifth; the hat is never saved.
  void nextHat();
  // The settings window, group 2 (interface/setup_window.cpp): auto walk on or off, and every
  // dead or gone human brought back.
  void onSetupButton(int b);
  void toggleAuto();
  void reviveAll();
  // The window groups the dispatcher hands a click to: the move window's buttons (group 12,
  // interface/move_window.cpp), the phone's buttons (group 5) and its rows, (6, c) call, (7, c)
  // timeline and (9, c) delete contact (interface/phone_window.cpp).
  void onMoveButton(int b);
  void onPhoneButton(int b);
  void onPhoneRow(int a, int c);
  // The weather buttons 52 (clear), 53 (thunderstorm), 54 (rain), 55 (sun shower) and 57 (snow):
  // `whether`, the falling effects under the player and the snow on the ground.
  void setWeather(int b);
  // The phone's contacts list: a row per held contact ID, at most 11, in ascending number.
  void makeContactList();
  // Buttons 0, 1 and 2 of a contact row (a "Node2" copy) dispatch (6, c), (7, c) and (9, c).
  void wireContactRow(eng::SceneObject* row, int c);
  // A call to character c from the phone: it comes to the player when free, else says it is busy.
  void callCharacter(int c);

  // Spawning, initial set-up, desks and seats (spawning.cpp, cast_setup.cpp, desks.cpp).
  void spawn(int type);
  void spawnNoRandom(int type);
  void spawnZombies(int num, eng::Vec3 pos);
  eng::Vec3 getStartPos(eng::SceneObject* ob, float dis);
  void setCharaStatus();
  void SetDeskChair(eng::SceneObject* pa, int no2);
  void SetTeacherDesk(eng::SceneObject* pa);
  eng::SceneObject* getMyDesk(int no) const;
  static int getMyClassNo(int no2);
  // The eight male students: 7, 14, 22, 30, 34, 36, 40 and 45; everybody else is created female.
  static bool isMaleStudentNo(int no);
  // The end-of-loading steps after setCharaStatus, each callable on its own (cast_setup.cpp), in
  // the order loading runs them:
  //   setFixedHair        hair 15 for 9, 32, 43 and 16 for 11, 16
  //   setupCastPass       0..58: fixed names and colours, labels, desks and chairs, looks, bags
  //   setClubOffices      office holders 43, 28, 23, 33, 4 with their arm bands
  //   setClubLeaders      leaders[c] = first member from the club's start number, arm band
  //   (re-seed from the wall clock)
  //   setStartNeeds       urine of 15 and hunger of 16 at 85
  //   spawnFish           six "foods/Tuna" and three "foods/Shark" in the sea
  void setFixedHair();
  void setupCastPass();
  void setClubOffices();
  void setClubLeaders();
  void setStartNeeds();
  void spawnFish();
  // The whole look of character `no` (looks.cpp): glasses, the boys' body or the hair, then the
  // costume and eyes. Vetoed characters keep their template's look; the values are clamped
  // here and the record keeps what it holds.
  void setupHair(int no, int hairNo, bool rev, int hairColor, int eyeColor, int megane, int cosNo);
  // Body mesh and materials of a costume with eyes (looks.cpp), for character `no` or for a
  // record; the record keeps its numbers, and its shownCosNo becomes cosNo. `lod` 0 takes the
  // full body, 1 and 2 the girls' reduced ones (costumes 2 to 7, 11 and 12 always the full one);
  // any other value keeps the mesh. Vetoed characters and bodies not yet bound keep their look.
  void costumeEyeChange(int no, int cosNo, int eyeColor, int lod);
  void costumeEyeChange2(Character* ob, int cosNo, int eyeColor, int lod);
  // The character editor's look, applied `delay` seconds of frame time from now (at once for 0)
  // from cc's numbers as they are then; the routine lasts 0.4 s more. It runs while the game is
  // paused, since the windows that edit the look pause it.
  eng::RoutineHandle ChangeElements(float delay);
  // Wipes the blood painted on the player's model, while both blood settings are on.
  void fullRestore();
  // The player's look as the settings record holds it (costume, sex, hair, glasses, eyes, club),
  // height 1.
  void dressFromSettings(Character& c) const;
  // A newly arrived zombie's needs and money, moved off its arrival point by up to `spread` m.
  void settleArrivedZombie(Character& z, eng::SceneObject& o, float spread);

  // Game loop, school clock and status line (game_loop.cpp, clock.cpp, status_line.cpp): the
  // per-frame step runs gameLoop once loading is complete.
  void gameLoop();
  // The clock text "HH:MM"; also turns the calendar after 24:00, brings the hourly zombies and
  // sets sun, sky and clock hands. Its caller is the status line.
  std::string getDatetime();
  // The two-line status line, head counts and music mode.
  void updateStatusText();
  // The hourly arrival of zombies (getDatetime runs it at each change of the hour).
  void hourlyZombies();
  // The fifteen input functions: every reader of buttons and sticks goes through them. The
  // on-screen control first, the pad second: a left-stick component exactly 0 or an on-screen
  // button not clicked (not held) falls back to the pad. Axes are finite and in [-1, 1], each
  // component decided by itself; a click is seen in exactly one frame (Joypad::onClicked).
  float joystickLx() const;
  float joystickLy() const;
  float joystickRx() const;
  float joystickRy() const;
  float joystickAxis3() const;
  bool buttonA() const;
  bool buttonB() const;
  bool buttonX() const;
  bool buttonY() const;
  bool buttonL() const;
  bool buttonR() const;
  bool buttonAdown() const;
  bool buttonLdown() const;
  bool buttonRdown() const;
  bool buttonXdown() const;
  // The right stick as the cameras and the player's movement read it: the pad's pair chosen by
  // `axis` (0: Rx, Ry; 1: Axis3, Rx; else Axis3, Ry), then the on-screen right stick filling in
  // each component that is exactly 0.
  eng::Vec2 rightStick() const;
  // Binds _joystickL ... _joypadR to the components at their places under "/Canvas/Game".
  void bindControls();
  // "HH:MM" of a time of day in seconds (hour 24 at exactly 86400), with no side effect.
  static std::string timeOfDayText(float seconds);
  // What the school clock reports as it runs, for a watcher such as the headless run: each new
  // game hour as the status line first shows it, and each row of the phase table as it fires
  // (after its operation ran). `started` tells a phase that began from a repeat of a break row
  // or a call that did nothing; a watcher printing the day keeps the started ones. Phases the
  // move window's buttons start are not reported. The watcher is kept over a scene reload.
  struct ClockEvent {
    enum class Kind { Hour, Phase };
    Kind kind = Kind::Hour;
    int day = 0;
    float datetime = 0.0f;
    float timeSchedule = 0.0f;
    int state = -1;
    std::string_view phase;  // Phase: the operation ("GotoClassRoom" ..., "" the night row)
    bool started = false;    // Phase: the operation changed the day phase `state`
    std::string status;      // Hour: the status line as composed (even while `vr` hides it)
  };
  static inline std::function<void(const ClockEvent&)> clockWatcher;
  // Frame in which the cast last forgot dead or turned murderers: the first character of a frame
  // to reach the fast-tick steps of its update does it for everybody (update.cpp).
  uint64_t murderMemoryFrame = UINT64_MAX;
  // Frame in which the title menu gave way to the game (startGame): a click of that frame
  // belongs to the title, so the player's chain waits for the next one.
  uint64_t gameStartFrame = UINT64_MAX;

  // Day phases (day_phases_*.cpp), called by the clock's phase table and the move window. The
  // ones that set a day phase return at once when it is already the current one (the table
  // calls them more than once); NextDay always runs.
  void GotoSchool();
  void GotoClassRoom();
  void TaikuClass(int classNo, int taikuNo);
  void AllSchoolMeetings();
  void physicalMeasure();
  void setMyState(int no);
  void FreeTime();
  void lunchTime();
  void ClubTime();
  void AfterSchool();
  void checkAfterSchool();
  void NextDay();
  // Mission no2 reached (interface/missions.cpp): marked done with its reward waiting, with
  // sound, row, message and floating text, and both records saved. Ignored while the player
  // walks by itself, for a number without a row and for a mission not open.
  void SetMissionComplete(int no2);
  // Pays the lowest-numbered mission whose reward waits: its money to the player, its points
  // to the record's GP, the mission marked received, the principal's greeting when he is there
  // (interface/missions.cpp). Nothing at all when none waits.
  void GetMissionReward();
  // Everybody living at school changes its opinion of no2 by v, unclamped (npc/social.cpp).
  void setAllReputation(int no2, float v);
  // The police alarm (combat/capture.cpp): every live, present officer not already chasing
  // goes after the player. Nothing in the game calls it; a scene button may.
  void setSakuraAttack();
  // What comes to the player from outside play (player/unlocks.cpp): setLockItems puts on,
  // takes off or sets unlocked cosmetic b (2 to 30; any other does nothing); RewardGetWeapon
  // hands over a weapon drawn among the loose items, or says through HelpMessage that both
  // carry slots are full.
  void setLockItems(int b);
  void RewardGetWeapon();
  void HelpMessage();

  // Records (record_flows.cpp). envSave answers false when the store's write failed (the store
  // logs why); the record stays in memory for the next save.
  void envCopy();
  bool envSave();
  void missionSave();

  // Game slots (save_flows.cpp). playSave(no) saves the world into slot `no` (1 "p1", any other
  // "p2"): the settings first, then the slot; the message line says whether both writes were
  // made. copyChcc2user fills p1 from the world (made fresh when missing). playLoad(no) reads the
  // slot (a fresh record when absent) and rebuilds the world from it at 07:00 of its day;
  // answers true after the load. A damaged or foreign slot text changes nothing: it is logged,
  // kept aside in the preferences, the message line says so and the answer is false. userCopy
  // copies p2 into p1; copyUser2chcc applies p1 to the world (loadComplete is false meanwhile).
  void playSave(int no);
  void copyChcc2user();
  bool playLoad(int no);
  void userCopy();
  void copyUser2chcc();
  // Makes `fresh` (a new player model, not yet a cast member) the player's object at the old
  // object's pose: the old object is hidden and taken out of the hierarchy at once and destroyed
  // at the end of the frame, and every holder of the player's object or record (the cast lists,
  // the cameras, rb, cc) takes the new one, whose record starts at once. Answers the new record.
  Character& replacePlayerObject(eng::SceneObject& fresh, int model, int sex);
  // Whether save slot no holds a text that a load would refuse (damaged, or a record of another
  // kind); an absent slot is not damaged.
  bool slotDamaged(int no) const;

  // Translation: the translated text while Spanish is set and the table has it.
  static std::string transLang(std::string_view text);

  // Timeline and names (timeline.cpp, names.cpp).
  void addTimeline(int no2, int no3, std::string_view said);  // `text` is the message field
  void showTimeline(int b);
  // The rows showTimeline builds, newest line first: the header text, then each line.
  struct TimelineRows {
    std::string header;
    bool headerButtons = false;   // call, open timeline and remove contact (not for the player)
    std::vector<std::string> lines;
  };
  TimelineRows timelineRows(int b) const;
  std::string getName(int no2) const;
  std::string getLname(int no2) const;
  std::string getFname(int no2) const;
  static int getItemNo(std::string_view name);
  // Paints blood onto the player's model, at most once per 0.3 s; where it lands depends on
  // neither argument (combat/death.cpp).
  void getBloodFlush(eng::Vec3 pos, eng::SceneObject* body);
  static std::string getUniqueStr();
  static std::string numberName(int num);

  // Scene, sound and teleport utilities (scene_utils.cpp).
  static eng::SceneObject* FindDeep(eng::SceneObject* self, std::string_view name);
  static eng::SceneObject* FindDeep2(eng::SceneObject* self, std::string_view name);
  static void AllDestroy(eng::SceneObject* o);
  static void SetActive(eng::SceneObject* parent, std::string_view name, bool b);
  static void setGameOn();
  static void setGameOff();
  void playSound(eng::AudioClip clip);
  void playBGM(eng::AudioClip clip);
  void playSoundLoop2(eng::AudioClip clip);
  void stopSound2();
  void warp(Character* c, eng::Vec3 pos);
  bool IsCanGetItem() const;
  static bool IsNoE2(int no) { return no == 2; }
  bool IsPlayer(int no) const { return no == playerNo; }
  static bool IsTypeL50(int type) { return type < 50; }
  std::string imagePath() const;
  bool isAnime(std::string_view name) const;

 private:
  static inline eng::Ref<Main> current_;

  // The share client's steps (share/pollers.cpp).
  enum class SharePoll : uint8_t { Chat, User, Cmd };
  eng::Routine pollShare(SharePoll which);
  eng::Routine chatFetchOnce();
  share::Poller& poller(SharePoll which);
  eng::HttpTransport& shareTransport();
  // Sends base URL + target and notes it; null (nothing sent) while the service is off.
  std::shared_ptr<eng::HttpRequest> shareRequest(const std::string& target);
  bool shareOn();                                // logs "share service off" once when not
  void settleNote(const eng::HttpRequest& request, std::string_view outcome);
  void settleGift(eng::Ref<eng::SceneObject> gift, bool giveBack);
  void showChatReply(const eng::HttpRequest& request);

  // Start-up and loading bookkeeping (start_up.cpp, loading.cpp).
  static inline bool reloading_ = false;        // restartScene asked for the reload under way
  bool startUpDone_ = false;                    // both start steps ran to their end
  std::string startUpError_;                    // why the start stopped, empty when it did not
  bool storeAttached_ = false;                  // this manager bound the save store
  bool hideCastPending_ = false;                // the closed switch hides the cast next frame
  bool bindCastPending_ = false;                // the last loading frame's cast is bound next frame
  int loadingStall_ = 0;
  uint32_t refreshListener_ = 0;
  bool refreshListening_ = false;
  // The player's look as last seen by the per-frame step: at the end of a run the player's
  // object goes before the manager's, and the quit step still saves it.
  struct PlayerLook {
    int clubNo = 0, sex = 0, hairNo = 0, hairColor = 0, megane = 0, eyeColor = 0, cosNo = 0;
    int zombieKillCount = 0;
    bool rev = false;
  };
  std::optional<PlayerLook> lastPlayerLook_;
  void notePlayerLook();
  // The steps of ChangeElements (core/looks.cpp), and the costume rules both costume changes share.
  eng::Routine changeElementsSteps(float delay);
  void dressBody(Character* ob, int cosNo, int eyeColor, int lod, bool noteTable);
  void hideCastWhileShielded();
  // The characters of the last loading frame get their models bound (and their first state)
  // before the first day phase, as every student did in its own loading frame.
  void bindLoadedCast();
  void wireButtons();
  void findClockHands();
  void bindLockItems();

  // The scene start's steps, one call each in the order sceneStart() gives (start_up.cpp).
  void startPlatform();                         // store build, start messages, refresh listener
  void requireSceneContents();                  // throws, naming everything the scene lacks
  void setFrameTiming();
  void findCanvasAndShadow();
  void applyStartLanguage();
  void loadSettings();                          // binds the store and reads the settings record
  void resetAdvertAndGhosts();
  void findSpawnPoints();
  void clearTimelines();
  void hideRespawnMarkers();
  void findSubCamera();
  void resetPlayModes();
  void showWindowsAndFindLifts();
  void bindShareWindows();                      // chat and ghost fields; hidden on iOS
  void limitFirstIOSPlays();                    // no blood, fewer items, easier kill missions
  void bindPhoneAndNameFields();
  void showLockMarks();                         // the title items' lock or unlock marks
  void loadMissions();
  void setupCaptions();
  void findSunAndSounds();
  void resetForLoading();
  void spawnFirstCharacters();                  // numbers 0..2 from seed 2; throws without the player
  void dressPlayer();
  void findSeatsAndWaypoints();
  void findToilets();
  void bindFpsCounter();
  void resetDayClock();
  void resetCastCounters();
  void findCafe();

  // setCharaStatus's steps for each character (cast_setup.cpp): one set-up per kind, each with
  // its own draws in a fixed order, so the cast repeats from the seed.
  void noteRoleAndSex(int i, Character& c);    // the clerk's and the nurse's numbers, sex by number
  void bindBodyRenderer(int i, Character& c, eng::SceneObject& o);
  void setUpPlayerStatus(int i, Character& c);  // dressed from the settings record
  void setUpStudent3(int i, Character& c, eng::SceneObject& o);  // a fixed look and place
  void setUpMaleStudent(int i, Character& c, eng::SceneObject& o);
  void setUpFemaleStudent(int i, Character& c, eng::SceneObject& o);
  void setUpTeacherOrClerk(Character& c, eng::SceneObject& o);
  void setUpPrincipalOrNurse(Character& c, eng::SceneObject& o);
  void setUpStartZombie(Character& c, eng::SceneObject& o);
  void setUpCrowd(Character& c, eng::SceneObject& o);
  void setUpPoliceOrMaid(Character& c);
  void moveIntoFlat(int i, eng::SceneObject& o);  // numbers 4..7 start at home in their flat

  // The tail both spawns share (spawning.cpp): the copies lose "(Clone)" and the record is
  // appended as the next number with the values every new character starts with.
  Character& addSpawned(eng::SceneObject& shell, eng::SceneObject* body, int type);

  // What every clock event says of the clock when it is reported (game_loop.cpp).
  ClockEvent clockEventNow(ClockEvent::Kind kind) const;
};

// A small text helper kept beside the manager.
struct Tools {
  // `origin` with every occurrence of `clear` removed (unchanged when it has none or `clear` is
  // empty).
  static std::string T_Replace(std::string_view origin, std::string_view clear);
  // Takes the "(Clone)" that a copied resource's name ends in off `o`'s name; null is ignored.
  static void StripClone(eng::SceneObject* o);
  // `text` cut to at most `maxChars` characters (whole UTF-8 sequences), with "…" where it was
  // cut; for showing a player-typed name, never for storing it.
  static std::string ClipForDisplay(std::string_view text, size_t maxChars);
};

}  // namespace game
