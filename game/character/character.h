#pragma once
// The record and behaviour of every person and zombie: the player, students, staff, crowd
// characters, maids, police officers and zombies. One Character sits on the root of each
// character's scene object; Main::ch[no] holds the object and Main::chcc[no] the record. Every
// subsystem reads and writes these fields directly.
//
// Member functions are defined in the folder of the subsystem they belong to; this header only
// declares them. References to objects and components never own them: the scene does, and a
// reference may read empty at any time.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/navigation/navigation.h"
#include "engine/core/object.h"
#include "engine/physics/physics_types.h"
#include "engine/core/routine.h"
#include "game/character/vocabulary.h"
#include "game/core/state_codes.h"

namespace eng {
class AudioClip;
class AudioSource;
class Camera;
class CharacterController;
class Image;
class LineRenderer;
class MeshRenderer;
class NavMeshAgent;
class ParticleSystem;
class Rigidbody;
class SceneObject;
class SkinnedMeshRenderer;
class SpriteRenderer;
class Text;
class TextMesh;
class TrailRenderer;
}  // namespace eng

namespace game {

class Main;
// Components of the world and item subsystems a character points at.
class Medicine;
class chair;
class buy;
class Syringe;

class Character : public eng::Behaviour {
 public:
  // Type codes of the police officer, the maid and their zombie kinds (state_codes.h).
  static constexpr int SakuraType = codes::SakuraType;
  static constexpr int NaokoType = codes::NaokoType;
  static constexpr int ZombieSakuraType = codes::ZombieSakuraType;
  static constexpr int ZombieNaokoType = codes::ZombieNaokoType;

  // State codes (state_codes.h), written st::home; Main::state uses the same codes for the day
  // phase.
  using st = codes::st;

  // One saved state; the talk routines save and restore only `state`.
  struct stateInfo {
    int state = 0;
    eng::Vec3 goalPos{0.0f};
    eng::Ref<eng::SceneObject> goal;
    int goalNo = 0;
  };
  static constexpr int stateStackSize = 80;

  Character();
  ~Character() override;
  void onAttach() override;
  void onStart() override;
  void update() override;

  // ---------------------------------------------------------------------------------------------
  // A new field also goes into the world snapshot's writer (game/core/snapshot.cpp).
  // Identity and looks.
  eng::Ref<eng::SceneObject> mecanim;   // animated model under the root (its animator is anim)
  int type = 0;
  int no = 0;
  int sex = 0;                          // 0 female, 1 male
  int model = 0;                        // 0, 1 standard rig; 2, 3 special rig; 5 model cycle
  int fname = 0;                        // family-name index
  int lname = 0;                        // given-name index
  int character = 0;                    // personality, (fname + 3 lname) mod 100; unread
  int clubNo = 0;                       // 0 none, 1..5 clubs, 100/101/102/110 office holders
  int taikuNo = 0;                      // activity of the current PE lesson (0: the club decides)
  int nekoMimi = 0;
  int headphone = 0;
  int hairNo = 0;
  bool rev = false;
  int hairColor = 0;
  int eyeColor = 0;
  int megane = 0;
  float height = 0.0f;
  int cosNo = 0;
  int shownCosNo = -1;                  // the costume the last costume change shows, -1 before it
  int hatNo = 0;
  eng::Ref<eng::SkinnedMeshRenderer> skinRender;
  eng::Ref<eng::MeshRenderer> armBand;
  eng::Ref<eng::MeshRenderer> myHair;
  eng::Ref<eng::SkinnedMeshRenderer> myHair2;
  eng::Ref<eng::SceneObject> myHairObj;
  eng::Ref<eng::MeshRenderer> myMegane;
  bool isArmBand = false;

  // Needs, social values and opinions.
  float ReputationTransRate = 0.2f;     // unread
  std::vector<float> reputation;        // own opinion of each number; 70 entries from start-up
  float emotion = 0.0f;                 // -100..100
  int money = 0;
  float power = 0.0f;
  float hungry = 0.0f;
  float hp = 0.0f;
  float hpMax = 0.0f;
  float urine = 0.0f;
  float inteli = 0.0f;
  float o2 = 0.0f;
  int lover = -1;
  int LoveMaxNo = -1, HateMaxNo = -1, LovedMaxNo = -1, HatedMaxNo = -1;
  float LoveMax = 0.0f, HateMax = 0.0f, LovedMax = 0.0f, HatedMax = 0.0f;
  float TotalEval = 0.0f, AVGEval = 0.0f;
  int zombieKillCount = 0;

  // State, goal and path.
  eng::Ref<eng::SceneObject> goal;
  eng::Vec3 goalPos{0.0f};
  int goalNo = 0;                       // takes precedence over goal and goalPos
  bool isGoal = false;
  bool isGoal2 = false;
  eng::Vec3 NextPos{0.0f};
  int state = -1;                       // an st code; -1 until the first state is set
  int lastCommunicateNo = 0;
  int targetNo = 0;
  eng::Ref<eng::NavMeshAgent> agent;
  int index = 0;                        // next corner of path
  int length = 0;                       // corners of path
  eng::NavPath path;
  eng::Vec3 goalBias{0.0f};
  eng::RoutineHandle routine;           // the running state routine
  bool newGoalTanomu = false;           // a state routine asks the dispatcher for the next state
  int stackPoint = 0;
  std::vector<stateInfo> stateStack;    // 80 entries from start-up
  int targetedTeacher = 0;

  // Timers, seconds; counted down while 0 or more, so they stop just below 0.
  float timer = 0.0f;
  float timer2 = 0.0f;                  // talk cool-down
  float timer3 = 0.0f;                  // damage cool-down
  float timer4 = 0.0f;
  float ztimer = 0.0f;                  // corpse timer of a dead zombie
  float timer5 = 0.0f;                  // think tick
  float kissTimer = 0.0f;
  float mesTimer = 0.0f;
  float ballonTalkTimer = 0.0f;
  float talkTimer = 0.0f;
  float sleepTimer = 0.0f;
  float pointTimer = 0.0f;
  float timerFast = 0.0f;               // fast tick
  float timerFast2 = 0.0f;              // unread

  // Crime, death and bodies.
  bool isDead = false;
  bool isExit = false;                  // gone home or buried until the next school day
  int isBarabara = 0;                   // never set
  bool nowMurder = false;
  bool nowSwing = false;
  int deadNo = 0;
  int murderNo = 0;
  int reportNo = 0;
  bool isRagDoll = false;               // never set
  int isDrag = 0;
  int isDrag2 = 0;
  std::string dragPart;
  int NPCfireTarget = 0;
  float ragDrag = 1.0f;

  // Posture, surroundings and activity flags.
  bool isRendere = false;               // drawn in the last drawn frame
  int shoes = 0;                        // 0 outdoor, 1 indoor
  bool isCommunicate = false;
  int talkingNo = 0;
  int informationNo = 0;
  bool sleep = false;
  bool freeze = false;
  int bittenBy = -1;                    // the zombie whose bite holds this character, -1 none
  bool wait = false;
  bool inWater = false;
  bool isSwim = false;
  bool inPool = false;
  int sitType = 0;
  bool isCrouch = false;
  bool isSitdown = false;
  bool isSleep = false;
  bool isBath = false;
  bool isJump = false;
  bool isGround = false;
  bool isHeartMoving = false;
  bool isSakamichi = false;
  bool isHandShake = false;
  bool isStateEat = false;

  // Items, vehicles and objects in use. Item numbers: food i, weapon or tool 100 + i, other
  // 200 + i, -1 nothing.
  eng::Ref<eng::SceneObject> kasa;
  int kickCombo = 0;
  std::array<eng::Ref<eng::SceneObject>, 10> mobiles;  // 0 bicycle .. 4 helicopter
  int isItemHave = -1;
  int isItemHave2 = -1;
  bool isMobile = false;
  int isStraddle = -1;
  bool isSki = false;
  int mobileNo = 0;
  int weaponNo = 0;
  eng::Ref<eng::Rigidbody> skiRb;
  std::string cafeOrder;
  int cafeState = 0;
  int cafeTargeted = 0;
  eng::Ref<eng::TrailRenderer> skiTrail;
  eng::Ref<eng::SceneObject> Mobile;
  eng::Ref<eng::CharacterController> MobileCC;
  eng::Ref<eng::Rigidbody> MobileRb;    // unread
  float bikeAngle = 0.0f;
  eng::Ref<eng::SceneObject> BikePedal, BikeHandle, BikeZenrin, BikeKourin;
  eng::Ref<eng::SceneObject> BikeRightGrip, BikeLeftGrip, BikeRightFoot, BikeLeftFoot;
  eng::Ref<eng::SceneObject> gravity, BikeLookAt;
  eng::Ref<eng::SceneObject> CarZenrinL, CarZenrinR, CarKourinL, CarKourinR;
  eng::Ref<eng::SceneObject> gunfire;
  int reload = 0;
  int magazine = 0;
  float dropPositionY = 0.0f;
  // The character whose release set dropPositionY (-1 none): only that body takes the fall.
  int dropPositionOwner = -1;
  int pickupItem = -1;
  eng::Ref<eng::SceneObject> pickupItemObj;
  eng::Ref<Medicine> pickupMed;
  eng::Ref<chair> pickupChair;
  eng::Ref<buy> pickupBuy;
  eng::Ref<chair> lastSittingChair;
  bool isBus = false;
  std::string busName;
  eng::Ref<eng::SceneObject> holdItem;   // right hand
  eng::Ref<eng::SceneObject> holdItem2;  // torso slot
  eng::Ref<Syringe> syr;
  int HandShakeNo = 0;
  eng::Ref<eng::SceneObject> myBag;

  // Talk, labels and HUD references (the HUD ones only on the player).
  eng::Ref<eng::SceneObject> Baloon;     // "characterUI": balloon, marks, name label
  eng::Ref<eng::TextMesh> fukidasi;
  eng::Ref<eng::SceneObject> Fukidasi;
  eng::Ref<eng::SpriteRenderer> FukidasiImage;
  eng::Ref<eng::SceneObject> SmileTransform;
  eng::Ref<eng::SpriteRenderer> SmileImage;
  eng::Ref<eng::SceneObject> NamidaTransform;
  eng::Ref<eng::SpriteRenderer> NamidaImage;
  eng::Ref<eng::SceneObject> WarnTransform;
  eng::Ref<eng::SpriteRenderer> WarnImage;
  eng::Ref<eng::TextMesh> StatusText, StatusTextOutline;
  eng::Ref<eng::Image> crosshair, crosshair2;
  eng::Ref<eng::Text> ActionText, ActionText1, ActionText2, ActionStatic;
  eng::Ref<eng::Text> Text;
  eng::Ref<eng::Text> StatusText2;
  bool speechFlag = false;               // unread
  eng::Ref<eng::Text> gameMessage;
  bool messageWindow = false;
  bool informationWindow = false;
  bool setupWindow = false;              // never set
  bool lockerWindow = false;
  bool itemWindow = false;
  eng::Ref<eng::Image> PanelImage;
  std::string preAction, preAction1, preAction2, preActionStatic;
  eng::Ref<eng::ParticleSystem> heart;
  std::string preTalkText;

  // Animation, bones, look-at and IK.
  eng::Ref<eng::SceneObject> gunTarget;
  eng::Ref<eng::Animator> anim;
  eng::Ref<eng::SceneObject> playerHead, playerTorso, playerHipmaster;
  eng::Ref<eng::SceneObject> playerRightHand, playerLeftHand;
  eng::Ref<eng::SceneObject> RIK, LIK;   // unread
  int lookTarget = 0;
  float lookWeight = 0.0f;
  int lookCount = 0;
  // Face bones; bound, never read. eyeRight holds the bone named "eye_Left" and the other way
  // round, as the models name them.
  eng::Ref<eng::SceneObject> eyeRight, eyeLeft, mayuRight, mayuLeft, jaw;
  int emotionFace = 0;
  int lookableNearestNo = 0;
  // The character the player's chain acts on this frame and its distance: fixed once by
  // fixChainTarget before the attacks, read by the attacks and the actions on the nearest
  // character. chainTarget is -1 with no target.
  int chainTarget = -1;
  float chainTargetDistance = 0.0f;
  eng::AnimatorStateInfo _stateInfo;     // first layer, cached once per frame
  eng::AnimatorTransitionInfo _transitionInfo;
  eng::Vec3 RightHandPos{0.0f}, LeftHandPos{0.0f};

  // Motion, rendering and input.
  float cameraRotateSpeed = 90.0f;       // pedal crank degrees per second per unit of speed
  eng::Ref<eng::Rigidbody> rb;
  float speed = 0.0f;
  float upspeed = 0.0f;
  eng::Ref<eng::AudioSource> audioSource;
  float ax = 0.0f, ay = 0.0f, ax2 = 0.0f, ay2 = 0.0f;
  eng::Vec3 input{0.0f};
  eng::RaycastHit hit;
  int useLOD = 0;                        // 0 unset, 1 near, 2 middle, 3 hidden
  eng::Ref<eng::Camera> mainCamera;
  eng::Ref<eng::SceneObject> cameraTransform;
  eng::Vec3 transformForward{0.0f};      // unread
  float distCamera = 0.0f;
  eng::Ref<eng::CharacterController> cc;
  eng::Ref<eng::LineRenderer> LR;

  // Scene references.
  eng::Ref<eng::SceneObject> ob1, ob2;   // pen and chalk
  eng::Ref<Main> main;
  eng::Ref<eng::SceneObject> ps, ps2, ps3;  // blood, heart, muzzle-flash resources
  int playerNo = codes::playerNo;
  eng::Ref<eng::SceneObject> toilet03, mirrorCamera;
  eng::Ref<eng::SceneObject> drink, drink2, drink3, shop;
  eng::Ref<eng::SceneObject> myLocker;
  eng::Ref<eng::SceneObject> nurse, nurse2, nurse3, nurse4;
  eng::Ref<eng::SceneObject> myDesk, myChair;
  eng::Ref<eng::SceneObject> ball, ball2, ball3;
  eng::Ref<eng::SceneObject> home, spawnp, dress, way3, principalDesk;

  // Vocabulary: shared constant tables (vocabulary.h), the same for every character.
  static constexpr const auto& foods = vocabulary::foods;          // item names of foods 0..15
  static constexpr const auto& foodsChina = vocabulary::foodsChina;  // their display texts
  static constexpr const auto& foodsValue = vocabulary::foodsValue;
  static constexpr const auto& weapons = vocabulary::weapons;      // object names of 100..125
  static constexpr const auto& weaponsChina = vocabulary::weaponsChina;
  static constexpr const auto& rank = vocabulary::rank;
  static constexpr const auto& rank2 = vocabulary::rank2;
  static constexpr const auto& good = vocabulary::good;
  static constexpr const auto& bad = vocabulary::bad;
  static constexpr const auto& good2 = vocabulary::good2;
  static constexpr const auto& bad2 = vocabulary::bad2;
  static constexpr const auto& goodE = vocabulary::goodE;
  static constexpr const auto& badE = vocabulary::badE;
  static constexpr const auto& good2E = vocabulary::good2E;
  static constexpr const auto& bad2E = vocabulary::bad2E;
  static constexpr const auto& b_good = vocabulary::b_good;
  static constexpr const auto& b_bad = vocabulary::b_bad;
  static constexpr const auto& b_good2 = vocabulary::b_good2;
  static constexpr const auto& b_bad2 = vocabulary::b_bad2;
  static constexpr const auto& teach = vocabulary::teach;
  static constexpr const auto& teachJ = vocabulary::teachJ;
  static constexpr const auto& clubNameJ = vocabulary::clubNameJ;
  static constexpr const auto& clubNameE = vocabulary::clubNameE;
  // A food by its object name; the medicine bottle is not one (vocabulary.cpp).
  static bool isFoods(const eng::SceneObject* ob);
  // The food index a cafe order or a purchase takes: 0..10, never the last five.
  static int randomFoodNo();

  // ---------------------------------------------------------------------------------------------
  // Type and identity predicates.
  bool IsLoverHE0() const { return lover >= 0; }
  bool IsTypeL50() const { return type < 50; }
  bool IsTypeHE50() const { return type >= 50; }
  bool IsTypeHE52() const { return type >= 52; }
  bool IsTypeLE54() const { return type <= 54; }
  bool IsTypeL45() const { return type < 45; }
  bool IsTypeE0() const { return type == 0; }
  bool IsTypeTeacher() const { return type == 1; }
  bool IsTypeShopper() const { return type == 2; }
  bool IsTypeNurse() const { return type == 4; }
  bool IsTypeE40() const { return type == 40; }
  bool IsTypeE41() const { return type == 41; }
  bool IsTypeSakura() const { return type == SakuraType; }
  bool IsTypeNE45() const { return type != SakuraType; }
  bool IsTypeNaoko() const { return type == NaokoType; }
  bool IsTypeNE47() const { return type != NaokoType; }
  bool IsTypeE50() const { return type == 50; }
  bool IsTypeNE50() const { return type != 50; }
  bool IsTypeE51() const { return type == 51; }
  bool IsTypeZombieSakura() const { return type == ZombieSakuraType; }
  bool IsTypeNE52() const { return type != ZombieSakuraType; }
  bool IsTypeZombieNaoko() const { return type == ZombieNaokoType; }
  bool IsTypeNE53() const { return type != ZombieNaokoType; }
  bool IsTypeE54() const { return type == 54; }
  bool IsTypeNE54() const { return type != 54; }
  bool IsModelE2() const { return model == 2; }
  bool IsModelE3() const { return model == 3; }
  bool IsSpecialModel() const { return model > 1; }
  bool IsSex0() const { return sex == 0; }
  bool IsSex1() const { return sex == 1; }
  bool IsPlayer() const { return no == playerNo; }
  bool IsNPlayer() const { return no != playerNo; }
  bool IsPlayerNO() const { return no == 2; }
  bool IsShopperNO() const;
  bool IsNurseNO() const;
  // The characters that attend bodies and chase culprits.
  static bool isTeacher(int type0) { return (type0 >= 1 && type0 <= 4) || type0 == SakuraType; }

  // ---------------------------------------------------------------------------------------------
  // Operations (defined with their subsystems).

  // Routines and social life.
  // Restarts the behaviour of the current state (npc/routine_services.cpp): ends a talk and
  // stops the character's routines, and notes the restart with the state it runs (free time
  // while the character has none). The dead, the gone, an inactive character and the player,
  // unless it walks by itself, are left as they are. newGoal0 first sets the state and goal,
  // except while the character flees or attends a body or a culprit.
  void newGoal();
  void newGoal0(int state0, eng::SceneObject* goal0);
  // The talk stack (character_record.cpp): push saves `state` in the next free slot (the top
  // slot over and over once the stack is full), pop takes the last one back (slot 0 again when
  // empty); neither acts on the player while it does not walk by itself.
  void pushTalk();
  void popTalk();
  // The dispatcher (npc/dispatcher.cpp), made unstarted; only newGoal starts it. One pass resets
  // the character, draws its speed and path bias and starts the routine of its state; a routine
  // that ends with newGoalTanomu gets the next pass in the same frame (at most eight passes of
  // one character in one frame, then one frame's wait).
  eng::Routine eventSystem();
  // The state routines the dispatcher starts (npc/state_routines.cpp; the morning and the class
  // room in npc/morning_lessons.cpp; lockers, leaving school and home in npc/leaving_home.cpp;
  // the flight and the dodge in combat/witnesses.cpp; the accident and the capture in
  // combat/capture.cpp), made unstarted.
  eng::Routine stateFreeTime();
  eng::Routine stateEscape();
  eng::Routine stateEscape2();
  eng::Routine stateGotoAccident();
  eng::Routine stateGotoCapture();
  eng::Routine stateLocker();
  eng::Routine stateLocker2();
  eng::Routine stateGotoGate();
  eng::Routine stateGotoGate2();
  eng::Routine stateTennisClub();
  eng::Routine stateSwimmingClub();
  eng::Routine stateGotoClassRoom();
  eng::Routine stateGotoSchool();
  eng::Routine stateAfterSchool();
  eng::Routine stateGotoShop();
  eng::Routine stateGotoToilet();
  eng::Routine stateFollowMe();
  eng::Routine stateCall();
  eng::Routine stateZombie();
  eng::Routine stateGameClub();
  eng::Routine stateHome();
  eng::Routine statekarateClub();
  eng::Routine stateGotoShop2();
  eng::Routine stateAttack();
  eng::Routine stateBaskeClub();
  eng::Routine stateAllSchoolMeetings();
  eng::Routine statePhysicalMeasure();
  eng::Routine stateHome2();
  // The ball strikes (npc/clubs.cpp), run by name a moment after the blow's animation starts:
  // each plays se27, gives its ball an impulse along the own forward axis and clears isCrouch.
  void kick();   // `ball`: forward 5..7 plus up 1..3, whole numbers
  void kick2();  // `ball3`: forward 3 plus up 2..5
  void punch();  // `ball2`: forward 13..17
  // The rides that move the player's body (player/lift_vault.cpp), made unstarted: moveLift from
  // the lift's lower station to its upper one, moveLift2 the way back, tobibako the jump over
  // the vaulting horse in pickupItemObj. Each holds `freeze` while it runs and lets the player
  // go however it ends.
  eng::Routine moveLift();
  eng::Routine moveLift2();
  eng::Routine tobibako();
  // Romance (npc/romance.cpp), run on the actor (the player) with the partner no2 and made
  // unstarted: the confession, the kiss and the exchange of contact IDs hold both characters
  // frozen until they end or are stopped; loverAfterBath restores the lover's look once the
  // player's bath ends. KissAskOutInterval is the talk window's note of when a confession or a
  // kiss with no2 can be tried (empty when neither applies).
  eng::Routine LoveYou(int no2);
  eng::Routine kiss(int no2);
  eng::Routine GetEmail(int no2);
  eng::Routine loverAfterBath(int lover0);
  std::string KissAskOutInterval(int no2) const;
  // The cycles of life at home both home routines run (npc/leaving_home.cpp): a house's sofa and
  // bed, or with `flat` the one-room flat's chair and bed.
  eng::Routine homeCycles(bool flat);
  eng::Routine stateCafe();
  eng::Routine stateCafeMaid();
  // The cafe (npc/cafe.cpp): stateCafe is the customer's routine (also run inside the school
  // shop's), stateCafeMaid the maid's. stateHeartAttack is the heart gesture of a maid or the
  // player toward cafe customer no2, made unstarted: the performer stands frozen while up to two
  // flights of the heart go to the customer's head, then the customer likes it 5 better; the
  // freeze ends with the gesture however it ends.
  eng::Routine stateHeartAttack(int no2);
  // The first number from `from` on that a maid's sweep has business with (a customer to greet,
  // to see off or to serve), the cast's size when none.
  int cafeSweepFrom(int from) const;
  eng::Routine stateZombie2();
  // The next free-time destination by type (npc/free_time.cpp): sets goal, goalPos or goalNo,
  // may claim a free seat and say why; first releases the caller's claims more than 2 m away.
  void getFreeTimeGoal();
  // The seat model (npc/seats.cpp). isLikeSeat and isLikeSeatNow: the mean opinion of the other
  // claimants (sitters) of seat sno's group, -1 when negative or outside seats 0..26; the sums
  // divide by the group's full size. getSeat claims a liked free seat for lunch or takes the own
  // desk. SeatReputationUpdate raises the opinion of every claimant of sno's group.
  float sumSeatEval(int sno, int start, int end) const;
  float isLikeSeat(int sno) const;
  float sumSeatEvalNow(int sno, int start, int end) const;
  float isLikeSeatNow(int sno) const;
  bool isSitingEnjoySeat() const;
  void SeatUpdate();
  void SeatReputationUpdate(int sno);
  void getSeat();
  eng::SceneObject* getMyDesk(int no2) const;
  // Ragdoll switch (ragdoll.cpp: flag true animated, false limp; flag2 true trigger colliders),
  // balloon, message line and floating text (speech.cpp): the texts land in the balloon
  // `fukidasi` and `preTalkText`, the message line `gameMessage` and a "point" text above the
  // head.
  void restoreRagDoll(int no2, bool flag, bool flag2);
  void showTalkText(std::string_view text);
  void showMessage(std::string_view text);
  void pointText(std::string_view text, eng::Vec4 col);
  // The rest of the balloon, marks, faces and own sounds (speech.cpp).
  void stopTalking();
  eng::Routine EmotionMarkMoving(std::string name, int no2);
  void NormalFace() { emotionFace = 0; }
  void AngryFace() { emotionFace = 1; }
  void ScaredFace() { emotionFace = 2; }
  void DeadFace() { emotionFace = 3; }
  void updateEmotionFace() {}
  void NormalFace0() {}
  void AngryFace0() {}
  void ScaredFace0() {}
  void DeadFace0() {}
  void JoyFace(int no2) { (void)no2; }
  void SadFace(int no2) { (void)no2; }
  void playSound(eng::AudioClip au);
  void stopSound();
  bool isAnime(std::string_view name) const { return _stateInfo.isName(name); }
  bool isAnimeTransit(std::string_view name) const { return _transitionInfo.isName(name); }
  // The swings ("Swing", "Swing2", "Swing3", the throws' "Swing3") play on the animator's layer 3,
  // beside the base layer isAnime reads (frame_services.cpp).
  bool isAnimeSwing(std::string_view name) const;

  // Start-up and its small operations (startup.cpp).
  // The first child of `parent` named `name` gets active state `b`; none matching: nothing.
  static void SetActive(eng::SceneObject* parent, std::string_view name, bool b);
  void delayedChange();                  // rebuilds the look from the record (Main::setupHair)
  void spawnSakura() {}
  void bug(int a);
  float getHP(int no2) const;            // 0 for a number with no character
  void LineRender();
  void showActionText(std::string_view text);
  void showActionText1(std::string_view text);
  void showActionText2(std::string_view text);
  void showActionStatic(std::string_view text);
  // The end of a talk (both sides' flags). The player's drag joint on the right hand:
  // ragdoll.cpp. personalSpace: see path_planning.cpp.
  void personalSpace();
  void playerRightHandSetJoint();
  // Ends this character's talk and its partner's, each through stopTalking (npc/dispatcher.cpp).
  void stopTaklingEachOther();
  // Talks between characters and the player's group commands (npc/talk.cpp). Talkable is the
  // silent answer of a candidate to a talk from no2; Talkable2 answers the player no2 and speaks
  // its refusal. startTalk opens the starter's side and starts its roll (stateTalk); startTalk2
  // opens the other side, and both sides of a talk with the human player. Either start answers
  // false and changes nothing for a number outside the own opinion row. sendFollowMe and
  // sendCall send the characters within 6 m into states 20 and 21 toward the caller;
  // sendByeBye sends every follower and called character back to free time.
  bool Talkable(int no2);
  bool Talkable2(int no2);
  bool startTalk(int no2, std::string_view text);
  bool startTalk2(int no2, std::string_view text);
  eng::Routine stateTalk(int no2);
  void sendFollowMe();
  void sendCall();
  void sendByeBye();

  // Scene binding of the model (binding.cpp): the bones, renderers, label and hair of character
  // no2 (the record Main::chcc[no2]), by its rig. Searches by name: FindDeep by containment,
  // FindDeep2 exact, over `self` and its active descendants; neither logs a miss.
  static eng::SceneObject* FindDeep(eng::SceneObject* self, std::string_view name);
  static eng::SceneObject* FindDeep2(eng::SceneObject* self, std::string_view name);
  void setupNPC(int no2, bool flag);
  void setupNPC2(int no2, bool flag);
  void myHairMeganeSetup();

  // Items on the body (player/item_services.cpp): `ob` goes onto the torso (or its row's
  // bone); the caller sets isItemHave2 and holdItem2.
  void itemEquipTorso(eng::SceneObject* ob);
  // The hand slot: itemEquipRightHand takes ob into the right hand (or the bone its row names)
  // and fills holdItem and isItemHave with it; ItemDrop() lets the hand's object fall at once,
  // ItemDrop(true) throws it forward after the swing and ItemDrop(false) drops it, both as
  // routines to await; itemDelete removes the held item from the world.
  void itemEquipRightHand(eng::SceneObject* ob);
  void ItemDrop();
  eng::Routine ItemDrop(bool throwMode);
  void itemDelete();
  // The carried items (player/item_services.cpp). itemNumber is the item number of an object
  // name (foods 0..15, weapons and tools 100..130, other things 200..204, -1 none);
  // isSwingWeapon tests the hand for a weapon that swings; isDrink tests an object's name.
  // itemPickup attaches the hand's object (run by name after the pickup animation); ItemDrop2
  // lets the torso's object fall; AimWeaponOff ends gun aiming; AcceEquip puts a head
  // accessory on the head bone.
  static int itemNumber(std::string_view name);
  bool isSwingWeapon() const;
  static bool isDrink(const eng::SceneObject* ob);
  void itemPickup();
  void ItemDrop2();
  void AimWeaponOff();
  void AcceEquip(eng::SceneObject* ob);
  // The action routines (player/action_routines.cpp, with ItemDrop(bool) above); the first four
  // are created unstarted for the caller to start. stateEat and stateDrink eat or drink the
  // hand's food; ItemRolling rolls the hand's object along the ground; BodyThrow throws the
  // corpse in isDrag (with none, the dead body in isDrag2). dragConnect joins bone `name` of character no2 to the right hand and
  // answers whether it joined. autoBender answers whether the vending machine `ob` selling
  // `name` applies (it then ends the caller's frame). gunDrop puts down an aimed gun;
  // GetItemFormBox takes the rewarded pickupItemObj.
  eng::Routine stateEat();
  eng::Routine stateDrink();
  eng::Routine ItemRolling();
  eng::Routine BodyThrow();
  bool dragConnect(int no2, std::string_view name);
  bool autoBender(eng::SceneObject* ob, std::string_view name);
  void gunDrop();
  void GetItemFormBox();
  // The per-frame update, one call per step in the order update() gives (update.cpp); a step
  // that answers true ends the character's frame. heldStill and holdTalkPose through
  // followCorners move the body (movement.cpp), witnessMurder, dodgeNearMiss, witnessGameOver,
  // spotZombie and discoverBody are the reactions (reactions.cpp), the rest the update's own
  // (update.cpp, needs.cpp). `fastTick` is taken once by beginFastTick and read through
  // satisfyHunger.
  bool fastTick = false;
  bool heldStill();
  bool witnessMurder();
  bool dodgeNearMiss();
  bool witnessGameOver();
  bool spotZombie();
  bool discoverBody();
  bool holdTalkPose();
  bool prepareWalk();
  bool chaseLastMetres();
  bool replan();
  bool arrive();
  bool followCorners();
  // Operations of the neighbouring subsystems the frame calls: the player's and a zombie's
  // frame (player/player_control.cpp, combat/zombie_control.cpp), the crowd's (mob.cpp), deaths
  // (combat/death.cpp), opinions and errands (npc/social.cpp), the talk search (npc/talk.cpp),
  // and the animator cache, detail level, balloon and glances (frame_services.cpp, lod.cpp,
  // speech.cpp, ik.cpp).
  void Player();
  // The player's chain of context actions (player/context_chain.cpp): Player2 runs the
  // prologue, then the 28 contexts in their fixed order; each context answers whether it does
  // not apply, applies and lets the chain go on, or applies and ends the frame's dispatch.
  enum class Context : uint8_t { NotApply, GoesOn, EndsFrame };
  void Player2();
  // The chain's own contexts (player/context_chain.cpp; their order is the chain of
  // player/context_chain.h, context 5 is contextVehicle): the zombie-model bite (1), flight
  // control (2), the lover hand-shake flag (3), the heart effect (4), the item window (6), the
  // locker window (7), the window guard (9) and the flight take-off (15).
  Context contextZombieModel();
  Context contextFlight();
  Context contextHandShake();
  Context contextHeart();
  Context contextItemWindow();
  Context contextLockerWindow();
  Context contextWindowGuard();
  Context contextTakeOff();
  // The other contexts, in chain order: the talk window (8) and the message window (10)
  // (player/talk_window.cpp); the help line (11), the gift to a ghost (12), the incinerator (13)
  // and the attacks (14) (player/attack_contexts.cpp); the lift (16), the weighing scale (17),
  // the height gauge (18), the mission reward (19), the changing room (20), the balls (21), the
  // bus stop (22), the shop counter's sales (23), boarding (24), reloading (25) and the pick-ups
  // (26) (player/world_actions.cpp); the nearest character (27) and oneself (28)
  // (player/character_actions.cpp), whose steps past the posture and the body in hand are
  // contextHomeAndFurniture (player/home_actions.cpp).
  Context contextTalkWindow();
  Context contextMessageWindow();
  Context contextHelpLine();
  Context contextGhostGift();
  Context contextIncinerator();
  Context contextAttacks();
  // Fixes chainTarget (lookableNearestNo; the nearest character when that slot is empty) and
  // its distance, once per frame before the attacks (player/attack_contexts.cpp).
  void fixChainTarget();
  Context contextLift();
  Context contextWeighingScale();
  Context contextHeightGauge();
  Context contextMissionReward();
  Context contextChangingRoom();
  Context contextBalls();
  Context contextBusStop();
  Context contextShopCounterSales();
  Context contextBoarding();
  Context contextReload();
  Context contextPickUps();
  Context contextNearestCharacter();
  Context contextOneselfAndHome();
  Context contextHomeAndFurniture();
  // The player's locomotion from the sticks (player/player_control.cpp): walking, crouching,
  // flying, astride and the zombie walk; in a vehicle it hands over to mobileControl.
  void PlayerControl();
  // The vehicles (player/vehicles.cpp): mobileRide boards vehicle no2 (0 bicycle .. 4
  // helicopter); mobileControl drives the one ridden, once per frame; contextVehicle is the
  // chain's vehicle context (settling, the helicopter's sinking, getting off, its weapons);
  // playSoundLoop loops a clip on the own audio source (the engine sound).
  void mobileRide(int no2);
  void mobileControl();
  Context contextVehicle();
  void playSoundLoop(eng::AudioClip au);
  // Combat operations the player's actions call (combat/aiming.cpp): AimWeaponOn arms the held
  // gun or the helicopter's; setNowMurder marks this character a murderer for 1 s;
  // clearMurderNo ends every flight and capture and makes everyone forget murderer no2 (and
  // clears no2's mark); heliFire fires the helicopter weapon `weaponNo`. ZombieModeCheck sets
  // Main::isZombie from the living zombies near this character (combat/zombie_mode.cpp);
  // ZombieAttack is this zombie's bite on no2, created unstarted (combat/zombies.cpp).
  void AimWeaponOn();
  void setNowMurder();
  void clearMurderNo(int no2);
  // The news of a murder handed to this character by talkNo (combat/witnesses.cpp): staff and
  // police only. A named murderer starts the capture (state 4) unless one is already known or
  // chased, with a line on the player's message line; a body alone (murderNo2 -1) sends an idle
  // one to it (state 3), the police only to a police officer's. Without an animator the news is
  // dropped after its line.
  void report(int murderNo2, int deadNo2, int talkNo);
  void ZombieModeCheck();
  void heliFire();
  eng::Routine ZombieAttack(int no2);
  // The gun shots (combat/firing.cpp): cartridge ejects one spent case from gun; SakuraFire is
  // a police shot at the player; NPCfire(no2) aims a shot at no2 that NPCfire() fires 0.5 s later.
  void cartridge(eng::SceneObject* gun);
  void SakuraFire();
  void NPCfire(int no2);
  void NPCfire();
  // The close attacks and what they leave: fire shoots the held gun (combat/firing.cpp);
  // KnifeAttack and SyringeAttack are the stab and the injection on no2 (combat/attacks.cpp),
  // shake the burning of this character (combat/burning.cpp), each created unstarted;
  // killedVoice is no2's death cry; punchSound plays the strike on this character; SplashBlood
  // leaves a blood pool at tr; makeDeadbodyToExit takes body no2 out of the world (a zombie's
  // slot emptied, anyone else gone home) (combat/attacks.cpp).
  void fire();
  eng::Routine KnifeAttack(int no2);
  eng::Routine SyringeAttack(int no2);
  eng::Routine shake();
  void killedVoice(int no2);
  void punchSound();
  void SplashBlood(const eng::SceneObject& tr);
  void makeDeadbodyToExit(int no2);
  // Heal brings dead character no2 back to life (revival); created unstarted, it runs in one
  // frame but for a frame's wait while a dragged body's object is away.
  eng::Routine Heal(int no2);
  void Zombie();
  void Mob();
  // One frame of the dead player's screen (combat/game_over.cpp).
  void GameOver2();
  void kill(eng::Vec3 fw, float attackpower, float delay);
  void noBloodkill(eng::Vec3 fw, float attackpower, float delay);
  void setReputation(int no2, int no3, float v);
  void sendEval0(int no2, float value);
  void sendEval(int no2, float value);  // with a spoken reply; both opinions change
  void reactToEvaluation(float value, bool speak);
  float getReputation(int no2) const;   // no2's opinion of this character; 0 without one
  void GetEmotionTogether(int no2, int pts);
  void informationUpdate();
  void stateCheckUpdate();
  eng::Routine statePee();  // beside the state routine (npc/toilet_assembly.cpp)
  void talkNearest();
  void EatOrDrinkSound();
  void dragDisConnect(int no2);
  void CacheUpdate();
  void LOD();
  void BaloonUpdate();
  void LookNearestCharacter();
  void LookAtNow(int no2);
  void LookAtMe(int no2);

 private:
  // The dispatcher's pass and the frame of a state routine that runs the next pass when the
  // routine asks for it (npc/dispatcher.cpp); `passes` counts the passes of frame `frame`.
  eng::Routine dispatchPass(int passes, uint64_t frame);
  eng::Routine runStateRoutine(eng::Routine inner, int passes, uint64_t frame);
  void releaseSeatsAndVehicles();
  float drawSpeed(int state0) const;
  eng::Vec3 drawBias(int state0);
  eng::Routine routineOfState(int state0, bool& plansPath);
  void finishLesson(bool last, float& pause);
  void clubRule(eng::Routine& chosen);
  void lessonRules(eng::Routine& chosen);
  // The walk of a state routine: toward the planned path (planned first unless `planned`), until
  // the character arrives or the path gives out.
  eng::Routine walkPlannedPath(bool planned);
  eng::Routine standWhileInState(int state0);

  // The update's own steps (update.cpp, needs.cpp); true ends the frame.
  bool retryModelBinding();
  bool findAnimator();
  bool stopsForTitleMenu();
  bool stopsForPause();
  bool stopsWhileLoading();
  bool deadPlayerGameOver();
  bool putAwayExited();
  bool retryHairAndGlasses();
  bool countFastTimers();
  bool lieDead();
  bool countTalkTimers();
  bool cacheAndMeasureCamera();
  void measureCameraDistance();  // finds the main camera once, then distCamera
  bool think();
  bool countTimersAndMurderFlags();
  bool needsAndOxygen();
  bool wakeFromSleep();
  bool branchByKind();
  bool placeBalloon();
  bool beginFastTick();
  bool rearmFastTick();
  bool answerBladder();
  bool startChat();
  bool mutter();
  bool satisfyHunger();
  void removeZombieCorpse();
  void umbrellaUpdate();
  // Opens the umbrella when `mayOpen` and the sky above is open (in the second pose when
  // `secondPose`), or closes it under a roof in the rain or in clear weather; answers whether
  // it opened one. The others' step and the player's tick share it.
  bool umbrellaByWeather(bool mayOpen, bool secondPose, int weather);

  // The start-up's steps, one call each in the order onStart() gives (startup.cpp); it also
  // runs the update's findAnimator and personalSpace.
  void keepPlayerHuman();                // the player never starts as a zombie
  void findSchoolPlaces();               // way marks, balls, the nurse's room, manager, camera
  void resetRunFields();
  void findEffectsAndComponents();
  void startAnimated();                  // the player, the police officer and the maid
  void resetPath();
  void bindPlayerBones();                // pen and chalk, body renderer, path line, five bones
  void bindPlayerLabel();                // balloon, marks and name label above the head
  void bindPlayerBelongings();           // mirror camera, locker, gun target, hand joint, vehicles
  void bindPlayerHud();
  void readyPlayerBody();                // animated, moved by its controller, never by the agent
  void sizeOpinions();                   // one opinion per number for a human
  void resetSocialAndTalk();             // draws the talk delay and the fast-tick phase
  void findFaceBones();
  void findShopsAndClearStateStack();
  void enterFirstState();                // the extras' and zombies' first state
  void emptyHands();
  void lieStillIfDead();

 public:
  // Senses (perception.cpp). Numbers are looked up through Main::character; getDistance and
  // getDot answer 0 for a number with no character. The queries write nothing but `hit`.
  float getDistance(int no2) const;
  float getDot(int no2) const;
  float getDot(int no2, int no3) const;
  bool lookable(int no2, float maxDis);
  // The nearest character the mode admits and this one perceives, -1 for none. Modes: 0 alive,
  // 1 dead, 2 staff, 3 humans, 4 zombies, 5 riders, 6 dead humans, 7 everyone.
  int GetNearest0(int type0);
  int GetNearest() { return GetNearest0(0); }
  int GetNearestDead() { return GetNearest0(1); }
  int GetNearestTeacher() { return GetNearest0(2); }
  int GetNearestHuman() { return GetNearest0(3); }
  int GetNearestZombie() { return GetNearest0(4); }
  int GetNearestMobile() { return GetNearest0(5); }
  int GetNearestHumanDead() { return GetNearest0(6); }
  int GetNearestAll() { return GetNearest0(7); }
  // Combat operations the reactions and the frame call (combat/combat_services.cpp).
  // updateMurderNo does not depend on the caller: the frame runs it once for everybody.
  static void updateMurderNo();
  bool isAimWeapon() const;
  void gunLine(eng::Vec3 pos1, eng::Vec3 pos2);
  // Turning and the way back: makeZombie turns human no2 into a zombie (combat/zombies.cpp);
  // RestoreZombie gives turned zombie no2 its human type back and leaves it frozen for the
  // caller to let go; stateHeartAttack2 is a maid's heart injection that ends in that
  // restoration, made unstarted (combat/zombie_mode.cpp).
  void makeZombie(int no2);
  void RestoreZombie(int no2);
  eng::Routine stateHeartAttack2(int no2);
  // On the player one frame of the caught screen, on anyone else the stance of an onlooker
  // (combat/game_over.cpp).
  void GameOver();
  void getDamage2(int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 fw, float attackpower,
                  float damage);
  // The other hit entries and the damage-then-die routine (combat/damage.cpp): getDamage2b the
  // quiet shot from afar, getDamage3 the shots of armed extras and police, getDamage the instant
  // death of a blast or a heavy object.
  void getDamage2b(int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 fw, float attackpower,
                   float damage);
  void getDamage3(int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 fw, int attackpower, float damage);
  void getDamage(int no2, std::string_view parts, eng::Vec3 pos, eng::Vec3 fw, int attackpower, float damage);
  eng::Routine damageMotion(std::string parts);
  // The death routines kill and noBloodkill start, the blood burst at the first child whose name
  // holds `parts`, and the death cry on a given record (combat/death.cpp).
  eng::Routine stateBlood(eng::Vec3 fw, float attackpower, float delay);
  eng::Routine stateNoBlood(eng::Vec3 fw, float attackpower, float delay);
  void splash(std::string_view parts);
  void killedVoice(Character& ch);
  // The shots in flight hurt through the hit entries (combat/projectiles.cpp).
  friend class bullet;
  friend class NPCbullet;
  friend class PoliceBullet;
  friend class FireBullet;
  friend class Rocket;
  // The arming step's helpers (combat/aiming.cpp): isPistol tests the hand for a gun aimed with
  // one hand ("flamegun", "Pistol", "Revolver", "SMG"); resetMurderSwingFlag ends the murder
  // mark, run by name a second after setNowMurder.
  bool isPistol() const;
  void resetMurderSwingFlag();
  // Values a reaction step works out for the later steps of the same frame (reactions.cpp):
  // a murder by the player seen by witnessMurder outside zombie mode, and the body in sight that
  // spotZombie found for discoverBody (-1 none).
  bool witnessedMurder = false;
  int seenBody = -1;
  // Path planning and flight goals (path_planning.cpp). Every operation that switches the
  // navigation agent on switches it off again before it returns. calcPath plans `path` toward
  // goalNo's object, `goal` or `goalPos`, each plus goalBias, snapped onto the mesh first; it sets
  // goalPos, index 1, length and NextPos (corner 1, or zero for fewer than two corners).
  void calcPath();
  // personalSpace (declared with the start-up operations above) pushes the character out of the
  // others' personal radius (1.1 m, 1.2 m in gotoCapture) onto the mesh.
  // The nearest mesh point (all areas) to `p` within 0.1, 0.4 ... 1.9 m, the first radius that
  // finds one; `p` unchanged, and false, when none does.
  bool snapToNavMesh(eng::Vec3& p) const;
  // Random reachable points (area mask 1): dis/2 to about dis around the character or `pos0`;
  // the centre itself when 20 tries find none. getZombieNextPos draws in the character's own
  // frame. BiasPathUpdate does nothing.
  eng::Vec3 getEscapePos(float dis);
  eng::Vec3 getEscapePos(eng::Vec3 pos0, float dis);
  eng::Vec3 getZombieNextPos(float dis);
  void BiasPathUpdate(float dis) { (void)dis; }
  // The flight goal of a fleeing character into goal or goalPos; the caller plans the path.
  // getEscapeGoal is the second choice nothing in the game calls.
  void getEscapeGoalPos();
  void getEscapeGoal();
  // The height rule of walking: `from` with its height replaced by `to`'s when the two lie less
  // than 1.5 m apart vertically, so a slope or a step does not keep a point from being reached.
  static eng::Vec3 heightRuled(eng::Vec3 from, eng::Vec3 to);
  // Ragdoll (ragdoll.cpp): the in-place switch of the joint rig (2) and the special rig (3), the
  // bone switches (containment search; the 2 form exact; the forms with a body or an object
  // argument search by containment, the object one under `pa` and only bones with a body), the
  // bone colliders of the standard rig (nothing calls them) and a joint-limit helper.
  void restoreRagDoll2(int no2, bool flag, bool flag2);
  void restoreRagDoll3(int no2, bool flag, bool flag2);
  void ResetSpring(std::string_view name, bool flag, bool flag2);
  void ResetSpring2(std::string_view name, bool flag, bool flag2);
  void ResetSpring2(std::string_view name, eng::Rigidbody* parent, bool flag, bool flag2);
  void ResetSpring(std::string_view name, eng::SceneObject* pa, bool flag, bool flag2);
  void setCollider(bool flag);
  void setPartsCollider(std::string_view name, eng::Rigidbody* parent, bool flag);
  struct SoftJointLimit {
    float limit = 0.0f, bounciness = 0.0f, contactDistance = 0.0f;
  };
  static SoftJointLimit setJointLimit(SoftJointLimit a, int b);
  // Look-at and hand IK (ik.cpp). onAnimatorIK serves an animator on the root (the special rig);
  // OnAnimatorIK is the character's own pass on `anim`, also reached from the player's body
  // model through its IK component. The SetIk goals act on `anim` and only inside its pass.
  // LookAtNow(int), LookAtMe and LookNearestCharacter are declared with the frame's operations.
  void onAnimatorIK(int layer) override;
  void OnAnimatorIK(int layer);
  void aimPass(eng::Animator& a);
  void SetIk3(eng::AvatarIKGoal ikGoal, eng::Vec3 pos);
  void SetIk2(eng::AvatarIKGoal ikGoal, eng::Vec3 pos, eng::Quat rot);
  void SetIk(eng::AvatarIKGoal ikGoal, eng::Vec3 pos, eng::Quat rot);
  void LookAtNow(const eng::SceneObject* target);  // also the transform turn
  void LookAtNow(eng::Vec3 target);
  void LookAtNow2(eng::Vec3 target);               // also while seated
  void LookAtTarget(int no2);
  // The player's skis (mob.cpp): every physics step while `isSki` is set for number 2. The speed
  // for a pad position (axes clamped, non-finite ones read as 0) and the push factor per m/s
  // of the skis' current speed.
  void fixedUpdate() override;
  void skiStep(float step);
  static float skiSpeed(float ax0, float ay0);
  static float skiPush(float skiSpeedNow);

  // The player's step and locomotion (player/player_step.cpp, player/player_control.cpp). While
  // the step runs, the four prompt slots ActionText, ActionText1, ActionText2 and ActionStatic
  // collect their texts in promptPending, in that order; the step's end writes each widget once,
  // and only when its text changed. The buffers keep their room from frame to frame.
  bool promptsCollecting = false;
  std::array<std::string, 4> promptPending;
  // collectPrompts empties the four pending texts and starts collecting; writePrompts ends it
  // and writes each slot whose pending text differs from its last one (preAction ...).
  void collectPrompts();
  void writePrompts();

 private:
  void promptSlot(int slot, std::string_view text);
  // The rest of the player's step once the prompts are cleared, and its parts (player_step.cpp).
  void playerStepsAfterClear();
  void playerTick();
  void playerUmbrella();
  void playerStatusLine();
  void trackGround();
  void payForMoving();
  void swimmingPose();
  void footsteps();
  // The modes of the locomotion and their turning steps (player_control.cpp).
  void playerWalk();
  void zombieWalk();
  void straddleWalk();
  void turnBy(float x);
  // Faces `input`, the camera-relative stick direction it computes; answers the yaw in degrees.
  float faceInput();
  void leaveSeats();

 public:
  // Names and labels (labels.cpp). The names of any number, whichever character is asked; the
  // labels write StatusText and StatusTextOutline, and nothing without them.
  std::string getName(int no2) const;
  std::string getLname(int no2) const;
  std::string getFname(int no2) const;
  static int getMyClassNo(int no2);
  void StatusNameUpdate();
  void StatusNameUpdate(int no2);

  // Looks (looks.cpp).
  void setSchoolUniform();

  // The information panel (interface/information_panel.cpp), run on the player's record:
  // rewrites the panel text `Text` with character no2 described from its live values. A
  // negative number, a number past the lists, an emptied slot, a zombie or a dead character
  // leaves the text as it is.
  void information(int no2);
  // Opens the panel on character no2, or shuts it (its text emptied, no character) when it
  // already shows no2 (interface/information_panel.cpp).
  void toggleInformation(int no2);
  void closeInformation();
};

}  // namespace game
