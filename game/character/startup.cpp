// A character's start-up, once before its first frame: the scene objects it uses, its per-run
// fields, its opinions and saved states, the player's bones and HUD, and the first state of the
// extras and zombies. Also the record's small operations that belong nowhere else; the
// per-frame update is in update.cpp.
//
// Every lookup is guarded: a missing object leaves its field empty and is logged once per path,
// so a trimmed test scene or a damaged asset costs a warning, never a crash.
#include <string>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/render/camera.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/joint.h"
#include "engine/core/log.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/model_lookup.h"
#include "game/core/main.h"
#include "game/world/item_getter.h"

namespace game {

namespace {

constexpr int kReputationEntries = Main::maxPlayer;

// Returns null when nothing matches, and callers store that null as it is. The warning key is
// built from the path and not the character, so a whole cast that misses the same object produces
// one log line.
eng::SceneObject* findLogged(eng::World& world, std::string_view path) {
  eng::SceneObject* o = world.find(path);
  if (!o) eng::logWarningOnce(std::string("startup:") + std::string(path), "start-up: no object %s", eng::quoted(path).c_str());
  return o;
}

// The player's HUD widgets live under "/Canvas/Game", which the start-up switches on for the
// lookups: path lookups find active objects only.
template <class T>
T* hudWidget(eng::World& world, std::string_view path) {
  eng::SceneObject* o = findLogged(world, path);
  T* w = componentOf<T>(o);
  // Warns only when the object exists without the wanted component, because findLogged has already
  // reported a missing object. The separate key prefix keeps the two warnings from silencing each
  // other for the same path.
  if (o && !w) eng::logWarningOnce(std::string("startup-widget:") + std::string(path), "start-up: no widget on %s", eng::quoted(path).c_str());
  return w;
}

void setTextOf(eng::Text* t, std::string s) {
  if (t) t->setText(std::move(s));
}

// The player's character object, which holds the pen, the chalk, the heart and the special
// rig's bones; the character's own object when the cast list does not have it yet.
eng::SceneObject& playerRoot(Character& c) {
  // Asks the cast list for slot 2 whatever number c has, so the result can be a different object
  // from c's own.
  eng::SceneObject* root = Main::characterObject(2);
  return root ? *root : c.object();
}

}  // namespace

// The order matters. The type is corrected before any step that branches on it; components and the
// agent are looked up before the player steps that switch them; the bones come before the label,
// which is placed at the head. The dead check stays last, since earlier steps switch on the very
// parts it switches off.
void Character::onStart() {
  keepPlayerHuman();
  findAnimator();
  findSchoolPlaces();
  resetRunFields();
  findEffectsAndComponents();
  startAnimated();
  resetPath();
  if (IsPlayerNO()) {
    bindPlayerBones();
    bindPlayerLabel();
    bindPlayerBelongings();
    bindPlayerHud();
    readyPlayerBody();
  }
  sizeOpinions();
  resetSocialAndTalk();
  findFaceBones();
  findShopsAndClearStateStack();
  personalSpace();
  enterFirstState();
  emptyHands();
  lieStillIfDead();
}

// Types from 50 up run as zombies, so a player with type 54 becomes type 0 here. sizeOpinions then
// gives it opinions, findFaceBones looks for its face, and enterFirstState leaves its state alone.
void Character::keepPlayerHuman() {
  if (IsPlayerNO() && type >= 50) type = 0;
}

void Character::findSchoolPlaces() {
  eng::World& w = world();
  HandShakeNo = -1;
  principalDesk = findLogged(w, "/School/TeacherRoom/Chair (6)");
  way3 = findLogged(w, "/WayPoint/way3");
  home = findLogged(w, "/WayPoint/home");
  spawnp = findLogged(w, "/WayPoint/SpawnP");
  dress = findLogged(w, "/WayPoint/myDress");
  ball = findLogged(w, "/ball");
  ball2 = findLogged(w, "/ball2");
  ball3 = findLogged(w, "/ball3");
  nurse = findLogged(w, "/WayPoint/nurse");
  nurse2 = findLogged(w, "/WayPoint/nurse2");
  nurse3 = findLogged(w, "/WayPoint/nurse3");
  nurse4 = findLogged(w, "/WayPoint/nurse4");
  dropPositionY = 0.0f;
  main = componentOf<Main>(findLogged(w, "/Main"));
  // The fallback covers both a missing "/Main" object and one that lacks the component.
  if (!main) main = Main::current();
  isMobile = false;
  inPool = false;
  mainCamera = eng::Camera::main(w);
  // An empty camera here is not final: measureCameraDistance looks again each time it runs while
  // this field is empty.
  cameraTransform = mainCamera ? &mainCamera->object() : nullptr;
  if (!mainCamera) eng::logWarningOnce("startup:camera", "start-up: no main camera");
}

void Character::resetRunFields() {
  useLOD = 0;
  isBus = false;
  goal.reset();
  isJump = false;
  isGround = false;
  shoes = 0;
  zombieKillCount = 0;
  nekoMimi = 0;
  headphone = 0;
  kickCombo = 0;
  // think() switches the navigation agent on only while this is false, so a character starts as
  // one that has already arrived.
  isGoal = true;
  // In the item, drag, goal and target fields -1 means none; 0 would be a real number.
  isItemHave = -1;
  isItemHave2 = -1;
  isDrag = -1;
  isDrag2 = -1;
  goalNo = -1;
  targetedTeacher = -1;
  cafeState = 0;
  sitType = 0;
  sleep = false;
  // Only lets go of the handle and destroys nothing. umbrellaUpdate opens an umbrella only while
  // this is empty.
  kasa.reset();
  cafeOrder.clear();
}

void Character::findEffectsAndComponents() {
  eng::World& w = world();
  eng::SceneObject& self = object();
  // The effects are built from their resource paths when they are played; here only their
  // presence is checked, and the fields stay empty.
  for (const char* effect : {"Eff_Blood_1", "HeartEffect", "GunFire"}) {
    if (!w.resources().exists(effect))
      eng::logWarningOnce(std::string("startup-res:") + effect, "start-up: no resource %s", eng::quoted(effect).c_str());
  }
  audioSource = self.getComponent<eng::AudioSource>();
  rb = self.getComponent<eng::Rigidbody>();
  cc = self.getComponent<eng::CharacterController>();
}

void Character::startAnimated() {
  if (IsPlayerNO() || type == SakuraType || type == NaokoType) restoreRagDoll(no, true, true);
}

// With index at 0 and no corners LineRender draws nothing. The agent found here is the one that
// readyPlayerBody and lieStillIfDead switch off later.
void Character::resetPath() {
  path = eng::NavPath{};
  agent = object().getComponent<eng::NavMeshAgent>();
  index = 0;
}

void Character::bindPlayerBones() {
  eng::SceneObject& self = object();
  eng::SceneObject* root = &playerRoot(*this);
  // A pen or chalk that is already bound is kept. The search starts at the player's root object,
  // not at this character's own.
  if (!ob1) ob1 = FindDeep(root, "writing_implements01_pen");
  if (!ob2) ob2 = FindDeep(root, "chalk01_white");
  if (ob1 && ob1->activeSelf()) ob1->setActive(false);
  if (ob2 && ob2->activeSelf()) ob2->setActive(false);
  if (model < 2) skinRender = componentOf<eng::SkinnedMeshRenderer>(FindDeep(&self, sex == 1 ? "m01_schoolwear_000_h" : "f02_h_Merged"));
  if (!LR) LR = self.getComponent<eng::LineRenderer>();
  if (eng::LineRenderer* lr = LR.get()) {
    lr->setEnabled(true);
    lr->setStartWidth(0.01f);
    lr->setEndWidth(0.01f);
  }
  // Two rigs with different bone names: models 0 and 1 are searched under the character's own
  // object, the others under the player's root. Both branches fill the same five fields, so later
  // code need not know which rig is in use.
  if (model < 2) {
    playerHead = FindDeep(&self, "Head");
    playerTorso = FindDeep(&self, "Spine");
    playerHipmaster = FindDeep(&self, "Hips");
    playerRightHand = FindDeep(&self, "RightHand");
    playerLeftHand = FindDeep(&self, "LeftHand");
  } else {
    playerHead = FindDeep2(root, "Head_M");
    playerTorso = FindDeep2(root, "Spine1_M");
    playerHipmaster = FindDeep2(root, "Root_M");
    playerRightHand = FindDeep2(root, "Wrist_R");
    playerLeftHand = FindDeep2(root, "Wrist_L");
  }
  // These two are the bones whose absence shows: without a head pointText makes no floating text,
  // and without a hip retryModelBinding calls setupNPC again on each update that finds it missing.
  if (!playerHead || !playerHipmaster) eng::logWarningOnce("startup:player-bones", "start-up: the player's model lacks its head or hip bone");
}

void Character::bindPlayerLabel() {
  eng::SceneObject& self = object();
  Baloon = FindDeep(&self, "characterUI");
  Fukidasi = FindDeep(Baloon.get(), "FukidasiImage");
  FukidasiImage = componentOf<eng::SpriteRenderer>(FindDeep(&self, "FukidasiImage"));
  SmileImage = componentOf<eng::SpriteRenderer>(FindDeep(&self, "SmileImage"));
  NamidaImage = componentOf<eng::SpriteRenderer>(FindDeep(&self, "NamidaImage"));
  WarnImage = componentOf<eng::SpriteRenderer>(FindDeep(&self, "WarnImage"));
  // The same objects as the three mark images, kept a second time because EmotionMarkMoving moves
  // the object but switches the renderer.
  SmileTransform = FindDeep(&self, "SmileImage");
  NamidaTransform = FindDeep(&self, "NamidaImage");
  WarnTransform = FindDeep(&self, "WarnImage");
  fukidasi = componentOf<eng::TextMesh>(FindDeep(&self, "FukidasiText"));
  StatusText = componentOf<eng::TextMesh>(FindDeep(&self, "StatusText"));
  StatusTextOutline = componentOf<eng::TextMesh>(FindDeep(&self, "StatusTextOutline"));
  heart = componentOf<eng::ParticleSystem>(FindDeep(&playerRoot(*this), "HeartParticle"));
  if (!Baloon || !fukidasi) eng::logWarningOnce("startup:player-label", "start-up: the player's model lacks its balloon");
  StatusNameUpdate();
  if (eng::TextMesh* t = fukidasi.get()) t->setText("");
  // The marks have to start disabled: EmotionMarkMoving takes an enabled renderer as a bounce
  // already running and ends at once.
  for (eng::SpriteRenderer* s : {FukidasiImage.get(), NamidaImage.get(), SmileImage.get(), WarnImage.get()})
    if (s) s->setEnabled(false);
  if (eng::SceneObject* f = Fukidasi.get()) f->setActive(false);
  // The anchor stays active while the balloon beneath it is hidden, so BaloonUpdate can place it
  // at any time. Until then it sits 0.25 above and 0.25 in front of the head: a head at (0, 1.5,
  // 0) facing (0, 0, 1) puts it at (0, 1.75, 0.25).
  if (eng::SceneObject* b = Baloon.get()) {
    b->setActive(true);
    const eng::Vec3 headAt = playerHead ? playerHead->position() : self.position();
    b->setPosition(headAt + eng::Vec3(0.0f, 0.25f, 0.0f) + self.forward() * 0.25f);
  }
}

void Character::bindPlayerBelongings() {
  eng::World& w = world();
  eng::SceneObject& self = object();
  mirrorCamera = findLogged(w, "School/Toilet/MirrorCamera");
  if (eng::SceneObject* m = mirrorCamera.get()) m->setActive(false);
  if (eng::CharacterController* c = cc.get()) c->setEnabled(true);
  if (sex == 1) {
    myLocker = findLogged(w, "/SCHOOL_ALL/Menslockers/locker1");
  } else {
    // Locker names count from 1, so playerNo 2 gets "locker3". With sex 1 the locker is the same
    // one for every number.
    myLocker = findLogged(w, "/SCHOOL_ALL/lockers/locker" + std::to_string(playerNo + 1));
  }
  gunTarget = findLogged(w, "GunTarget");
  playerRightHandSetJoint();
  // Each vehicle has a fixed index. One that is not found leaves its own slot empty and does not
  // shift the others.
  mobiles = {};
  mobiles[0] = findLogged(w, "/Mobiles/mountine_bike2");
  mobiles[1] = findLogged(w, "/Mobiles/Scooter");
  mobiles[2] = findLogged(w, "/Mobiles/yacht");
  mobiles[3] = findLogged(w, "/Mobiles/Buggy");
  mobiles[4] = findLogged(w, "/Mobiles/Heli");
  RIK = FindDeep(&self, "RIK");
  LIK = FindDeep(&self, "LIK");
}

void Character::bindPlayerHud() {
  eng::World& w = world();
  eng::SceneObject* canvas = Main::canvas.get();
  if (!canvas) canvas = w.find("/Canvas");
  if (!canvas) eng::logWarningOnce("startup:canvas", "start-up: no canvas for the player's HUD");
  // Must come before the lookups below, which would otherwise miss every widget under "Game". The
  // last line of this method switches it off again if the title menu is open.
  SetActive(canvas, "Game", true);
  crosshair = hudWidget<eng::Image>(w, "/Canvas/Game/crosshair");
  crosshair2 = hudWidget<eng::Image>(w, "/Canvas/Game/crosshair2");
  PanelImage = hudWidget<eng::Image>(w, "/Canvas/Game/Panel");
  for (eng::Image* i : {crosshair.get(), crosshair2.get(), PanelImage.get()})
    if (i) i->setEnabled(false);
  Text = hudWidget<eng::Text>(w, "/Canvas/Game/Text");
  ActionText = hudWidget<eng::Text>(w, "/Canvas/Game/ActionText");
  ActionText1 = hudWidget<eng::Text>(w, "/Canvas/Game/ActionText (1)");
  ActionText2 = hudWidget<eng::Text>(w, "/Canvas/Game/ActionText (2)");
  ActionStatic = hudWidget<eng::Text>(w, "/Canvas/Game/ActionStatic");
  StatusText2 = hudWidget<eng::Text>(w, "/Canvas/Game/StatusText2");
  gameMessage = hudWidget<eng::Text>(w, "/Canvas/Game/Message");
  setTextOf(Text.get(), "");
  // Cleared through these calls and not on the widgets, so that the remembered last text is
  // cleared too. A widget blanked directly would leave the old text remembered, and the next
  // identical prompt would be dropped as a repeat.
  showActionText("");
  showActionText1("");
  showActionText2("");
  showActionStatic("");
  showMessage("");
  messageWindow = false;
  if (Main::isTopMenu) SetActive(canvas, "Game", false);
}

void Character::readyPlayerBody() {
  restoreRagDoll(no, true, true);
  if (eng::CharacterController* c = cc.get()) c->setEnabled(true);
  // The player is moved by its control, never by the agent.
  if (eng::NavMeshAgent* a = agent.get()) a->setEnabled(false);
  itemGetter::addTo(*this);
}

// A shorter array is replaced whole by zeros, not extended, so its old values are lost. Types from
// 50 up are left as they are. think() ends a love whose opinion is 0 or less, so a zeroed entry
// for the lover breaks the pair up.
void Character::sizeOpinions() {
  // An array of 70 or more (one read from a save) is kept as it is.
  if (type < 50 && static_cast<int>(reputation.size()) < kReputationEntries)
    reputation.assign(static_cast<size_t>(kReputationEntries), 0.0f);
}

void Character::resetSocialAndTalk() {
  eng::World& w = world();
  emotion = 0.0f;
  nowMurder = false;
  nowSwing = false;
  pointTimer = ztimer = timer4 = kissTimer = mesTimer = ballonTalkTimer = talkTimer = 0.0f;
  talkingNo = deadNo = murderNo = reportNo = -1;
  timer3 = 5.0f;
  // The draw is made for every character so the generator advances the same way for all.
  const int talkDelay = w.random().range(10, 29);
  // Characters 0 to 3 start at zero, the rest with the drawn seconds: a draw of 17 gives number 5
  // a 17 second wait, or 8.5 while the boost doubles the countdown.
  timer2 = no > 3 ? static_cast<float>(talkDelay) : 0.0f;
  timer = 0.0f;
  // A random start spreads the fast ticks over different frames. After the first one rearmFastTick
  // sets 0.4 or 0.7 seconds.
  timerFast = w.random().range(0.0f, 0.4f);
  toilet03 = findLogged(w, "/School/Toilet/Toilet03");
  speechFlag = false;
  routine = eng::RoutineHandle{};
  // Blanks and hides the balloon only if a line is still remembered. With none it returns at once,
  // which is why bindPlayerLabel hides the player's balloon itself.
  showTalkText("");
}

void Character::findFaceBones() {
  if (type > 44) return;
  eng::SceneObject& self = object();
  jaw = FindDeep(&self, "jaw");
  mayuLeft = FindDeep(&self, "eyebrow_b_Left");
  mayuRight = FindDeep(&self, "eyebrow_b_Right");
  eyeLeft = FindDeep(&self, "eye_Right");
  eyeRight = FindDeep(&self, "eye_Left");
}

void Character::findShopsAndClearStateStack() {
  eng::World& w = world();
  drink = findLogged(w, "/SCHOOL_ALL/RESTAURANT/cold");
  drink2 = findLogged(w, "/SCHOOL_ALL/RESTAURANT/cold2");
  drink3 = findLogged(w, "/SCHOOL_ALL/RESTAURANT/cold3");
  shop = findLogged(w, "/School/shop2");
  stackPoint = 0;
  // Position and contents are reset together: every slot becomes a blank entry, so nothing from an
  // earlier run stays in the stack.
  stateStack.assign(static_cast<size_t>(stateStackSize), stateInfo{});
}

void Character::enterFirstState() {
  // Only the extras and zombies: the school's own people get theirs from the binding and the
  // day phases.
  int first = -1;
  // Single types are tested before the broad range, which would also take 54. So 40 gives
  // freetime, 54 gives zombie2 and 52 gives zombie, while type 3 matches nothing and keeps its
  // state without a new goal.
  bool zombie = false;
  if (type == 40 || type == 41 || type == SakuraType) {
    first = st::freetime;
  } else if (type == NaokoType) {
    first = st::cafeMaid;
  } else if (type == 54) {
    first = st::zombie2;
    zombie = true;
  } else if (type >= 50) {
    first = st::zombie;
    zombie = true;
  }
  if (first < 0) return;
  if (zombie) {
    if (eng::Animator* a = anim.get()) a->setBool("Zombie", true);
  }
  // The state is set before newGoal(), the same order think() uses when it changes a state.
  state = first;
  newGoal();
}

// Drops the handles without destroying or hiding the items, in step with the -1 item numbers set
// by resetRunFields.
void Character::emptyHands() {
  holdItem.reset();
  holdItem2.reset();
}

void Character::lieStillIfDead() {
  // A character created dead (from a save) lies still from its first frame.
  if (!isDead) return;
  // lieDead() switches the animator and the agent off again during updates but does not touch the
  // character controller, so that one has to be switched off here.
  stopAll();
  if (eng::Animator* a = anim.get()) a->setEnabled(false);
  if (eng::NavMeshAgent* a = agent.get()) a->setEnabled(false);
  if (eng::CharacterController* c = cc.get()) c->setEnabled(false);
}

// Looks at direct children only and stops at the first match. Going through the parent reaches a
// child that is switched off, which a path lookup would not find. A null parent or an unknown name
// does nothing.
void Character::SetActive(eng::SceneObject* parent, std::string_view name, bool b) {
  if (!parent) return;
  for (eng::SceneObject* c : parent->children()) {
    if (c->name() == name) {
      c->setActive(b);
      return;
    }
  }
}

void Character::delayedChange() {
  Main* m = main ? main.get() : Main::current();
  if (m) m->setupHair(no, hairNo, rev, hairColor, eyeColor, megane, cosNo);
}

void Character::bug(int a) { eng::logDebug("Bug exist %d", a); }

// An empty slot also answers 0, so the result alone does not tell a missing character from one
// with no health left.
float Character::getHP(int no2) const {
  const Character* c = Main::character(no2);
  return c ? c->hp : 0.0f;
}

void Character::LineRender() {
  eng::LineRenderer* lr = LR.get();
  const int n = static_cast<int>(path.corners.size());
  // The index limits guarantee at least one point at the character and one corner still ahead, so
  // two points or more. On an early return the renderer keeps the line it was last given.
  if (!lr || n == 0 || index < 1 || index > n - 1) return;
  // Raises the whole line by half the head's world height: a head at 1.6 lifts it by 0.8. Without
  // a head it stays at the height of the path.
  const float lift = playerHead ? playerHead->position().y * 0.5f : 0.0f;
  std::vector<eng::Vec3> points(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Corners already passed collapse onto the character, so the line starts there and the point
    // count stays n. With 5 corners and index 2, points 0 and 1 lie at the character and points 2
    // to 4 are the corners ahead.
    const eng::Vec3 p = i < index ? object().position() : path.corners[static_cast<size_t>(i)];
    points[static_cast<size_t>(i)] = p + eng::Vec3(0.0f, lift, 0.0f);
  }
  lr->setPositions(std::move(points));
}

}  // namespace game
