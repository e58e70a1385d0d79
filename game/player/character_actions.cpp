// The player's chain next to another character, and the player's own posture and the body in
// hand; the rest of the player's own context is in home_actions.cpp.
//
// Next to a character (the chain's target, fixed before the attacks) the steps are tried in
// order: the zombie cure (which never ends the frame), the corpse, a classmate's pistol in
// zombie mode, the cafe delivery, a sleeper, straddling and the talk prompt. Alone, the player
// gets off a straddled character, cycles the posture on B, or drops or throws the body in hand.
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/world/item_records.h"

namespace game {

namespace {

using Context = Character::Context;

constexpr float kNearFrom = 0.1f, kNearTo = 1.0f;  // m: "near" is strictly between
constexpr float kCureReach = 1.0f;                  // m
constexpr float kCorpseReach = 2.0f;                // m
constexpr float kTalkStand = 0.7f;                  // m before the player
constexpr int kCauldron = 11;                       // the item number of the cure
constexpr int kCafeState = 34, kFollowState = 20;
constexpr int kCafePay = 150;                       // yen for the ordered dish
constexpr int kLastHuman = 49;                      // type codes up to here are human
constexpr int kPostures = 4;
constexpr int kStanding = 0, kCrouching = 1, kFloorSitting = 2, kKneeling = 3;
constexpr eng::Color kYellow{1.0f, 1.0f, 0.0f, 1.0f};

constexpr float kCrouchHeight = 0.15f, kCrouchCentre = 0.2f;  // m, the controller while crouching
constexpr float kStandHeight = 1.2f, kStandCentre = 0.6f;

// The straddled character on the hip, by rig (0 and 1 the standard one).
constexpr eng::Vec3 kStraddleSeat{0.0f, -0.72f, 0.11f};
constexpr eng::Vec3 kStraddleSeat2{0.577f, 0.409f, -0.01f};

// The shield on the arm, by posture.
constexpr eng::Vec3 kShieldCrouchPos{-0.143f, 0.589f, 0.106f}, kShieldCrouchRot{-52.0f, -19.4f, 5.97f};
constexpr eng::Vec3 kShieldStandPos{-0.216f, 0.065f, 0.2f}, kShieldStandRot{0.0f, -39.5f, 0.0f};

constexpr Text kCurePrompt{"(A)ゾンビを人間に戻す", "(A)从僵尸恢复为人类"};
constexpr std::string_view kInjectPrompt = "(X)注入";
constexpr Text kDragHumanBefore{"(A)引っ張る ", "(A)拖 "};
constexpr Text kDragHumanAfter{"(死体)", "(身体)"};
constexpr Text kDragZombie{"(A)死んだゾンビを引っ張る", "(A)拖曳身体"};
constexpr std::string_view kReloadBefore = "(A) ";
constexpr std::string_view kReloadAfter = ") 重新加载";
constexpr std::string_view kReloaded = "重新加载";
constexpr Text kGivePrompt{"(A)渡す (B)注文を確認\n#", "(A)给 (B)重新检查命令\n#"};
constexpr Text kOrderPrompt{"(B)注文を確認\n#", "(B)重新检查订单\n#"};
constexpr Text kOrderSaid{"だよ", ",\n~~~"};
constexpr Text kPaid{"+150円", "+$1.5"};
constexpr Text kSleeperPrompt{"(R)引っ張る (L)情報\n#", "(R)拖 (L)信息.\n#", "(R)拖 (L)信息.\n#"};
constexpr Text kStraddlePrompt{"(A)馬乗り\n#", "(A)跨坐\n#"};
constexpr Text kStraddleRefused{"嫌です", "No!"};
constexpr Text kTalkPrompt{"(A)話す (B)ついてきて\n(R)引っ張る (L)情報\n#", "(A)Talk (B)Follow me\n(R)Drag (L)Info.\n#",
                           "(A)交流 (B)跟我来\n(R)拖曳 (L)信息.\n#"};
constexpr Text kFollowRefused{"嫌です", "不!"};
constexpr Text kFollowMe{"ついてきて", "Follow me"};
constexpr Text kReleaseMe{"放せー", "Release me"};
constexpr Text kGetOffPrompt{"(A)降りる", "(A)下车"};
constexpr Text kCorpseMenu{"死体 (A)離す (L)投げる", "deadbody (A)Drop (L)Throw"};
constexpr Text kDropPrompt{"(A)離す", "(A)Drop"};

// The prompts with a name in them are built in this one kept buffer, which a frame showing the
// same prompt again does not grow. One chain runs at a time: the player's.
std::string& promptBuffer() {
  static std::string text = [] {
    std::string s;
    s.reserve(192);
    return s;
  }();
  return text;
}

// The tail of the prompts about a character: its number counted from 1, a space and its name.
void appendNumberAndName(std::string& out, const Character& self, int t) {
  out += std::to_string(t + 1);
  out += ' ';
  out += self.getName(t);
}

void setFlag(const Character& c, std::string_view name, bool on) {
  if (eng::Animator* a = c.anim.get()) a->setBool(name, on);
}
void crossFade(const Character& c, std::string_view state) {
  if (eng::Animator* a = c.anim.get()) a->crossFade(state, 0.0f);
}
bool named(const eng::SceneObject* o, std::string_view name) { return o && o->name() == name; }

bool isNear(float d) { return d > kNearFrom && d < kNearTo; }
bool human(const Character& t) { return t.type <= kLastHuman; }

void lookAt(Character& p, int t) {
  p.lookTarget = t;
  p.lookWeight = 0.0f;
}

// The bone a dragged body is held by: by its type, and the draw r (0, 1 or 2).
std::string_view dragBone(int type, int r) {
  static constexpr std::string_view kByRootOrKnee[] = {"Root_M", "Knee_L", "Knee_R"};
  static constexpr std::string_view kByFootOrSpine[] = {"LeftFoot", "RightFoot", "Spine"};
  static constexpr std::string_view kByFootOrTorso[] = {"LeftFoot", "RightFoot", "Torso"};
  const auto i = static_cast<size_t>(r);
  switch (type) {
    case 45: case 47: case 52: case 53: case 54: return kByRootOrKnee[i];
    case 50: return kByFootOrTorso[i];
    default: return kByFootOrSpine[i];
  }
}

// Whether dragConnect would join bone `name` of `body` to the player's hand: the same search
// (in the model when there is one, by the exact name, else by one that contains it), a rigid
// body on the bone and the joint on the hand.
bool joinable(const Character& p, Character& body, std::string_view name) {
  eng::SceneObject* rig = body.mecanim ? body.mecanim.get() : &body.object();
  eng::SceneObject* bone = Character::FindDeep2(rig, name);
  if (!bone) bone = Character::FindDeep(rig, name);
  const eng::SceneObject* hand = p.playerRightHand.get();
  return bone && bone->getComponent<eng::Rigidbody>() && hand && hand->getComponent<eng::CharacterJoint>();
}

// A sleeper or a character taken by the hand is held by the root when it is a police officer
// or a maid, by the right foot otherwise.
std::string_view carryBone(int type) { return type == 45 || type == 47 ? "Root_M" : "RightFoot"; }

// The player steps up to character t for a stab or an injection: half a metre back and a fifth
// to the left of it along the player's own axes, and punches unless crouching.
void placeForStab(Character& p, const Character& t) {
  frame::stepUpToStab(p, t);
  if (!p.isCrouch)
    if (eng::Animator* a = p.anim.get()) a->setTrigger("Punch");
}

void removeUmbrella(Character& c) {
  if (eng::SceneObject* k = c.kasa.get()) {
    c.world().destroy(k);
    c.kasa.reset();
  }
}

// ---- context 27: the steps past the cure -----------------------------------------------------

// A dead body within 2 m: the injection with a filled syringe, else the drag.
Context nearCorpse(Character& p, Main& m, int t) {
  Character& target = *Main::character(t);
  const Syringe* s = p.syr.get();
  if (p.isItemHave != -1 && named(p.holdItem.get(), "syringe") && s && !s->empty && !p.isAnime("Punch")) {
    p.showActionText1(kInjectPrompt);
    if (m.buttonX()) {
      p.playSound(m.se22);
      p.LookAtNow(t);
      placeForStab(p, target);
      p.start(p.SyringeAttack(t), "SyringeAttack");
    }
    return Context::EndsFrame;
  }
  if (target.type < 50) {
    std::string& prompt = promptBuffer();
    prompt.assign(shown(kDragHumanBefore));
    prompt += p.getName(t);
    prompt += shown(kDragHumanAfter);
    p.showActionText1(prompt);
  } else {
    p.showActionText1(shown(kDragZombie));
  }
  lookAt(p, t);
  if (!m.buttonA()) return Context::EndsFrame;
  p.playSound(m.se22);
  // The body is taken only when a bone of it can be joined to the hand; without one nothing
  // changes. The blood goes where the head lies before the join moves the body.
  const int r = p.world().random().range(0, 3);
  const std::string_view bone = dragBone(target.type, r);
  if (!joinable(p, target, bone)) return Context::EndsFrame;
  if (target.o2 > 0.0f)
    if (const eng::SceneObject* head = target.playerHead.get()) p.SplashBlood(*head);
  if (!p.dragConnect(t, bone)) return Context::EndsFrame;
  p.isDrag = t;
  p.isCrouch = true;
  setFlag(p, "Crouch", true);
  return Context::EndsFrame;
}

// The pistol in the character's hand with its ammunition record, or null.
weapon* pistolOf(const Character& c) {
  eng::SceneObject* gun = c.holdItem.get();
  return named(gun, "Pistol") ? gun->getComponent<weapon>() : nullptr;
}

// The classmate's empty pistol gets the next magazine.
void reloadPistolOf(Main& m, Character& target, weapon& w) {
  target.pointText(kReloaded, eng::kWhite);
  target.playSound(m.se9);
  target.reload = w.maxBullets;
  w.bullets = target.reload;
  target.magazine -= 1;
  w.magazine -= 1;
  target.showTalkText("");
}

// A cafe customer waiting for its order: A hands over what is in hand, B asks for the order.
Context deliverToCafeCustomer(Character& p, Main& m, int t) {
  Character& target = *Main::character(t);
  lookAt(p, t);
  std::string& prompt = promptBuffer();
  eng::SceneObject* dish = p.holdItem.get();
  prompt.assign(shown(dish ? kGivePrompt : kOrderPrompt));
  appendNumberAndName(prompt, p, t);
  p.showActionText1(prompt);
  if (dish && m.buttonA()) {
    p.playSound(m.se22);
    // Whatever the customer already holds goes down first: one object in one hand.
    if (target.holdItem) target.ItemDrop();
    target.holdItem = dish;
    target.itemEquipRightHand(dish);
    target.isItemHave = p.isItemHave;
    if (target.cafeOrder == dish->name()) {
      p.pointText(shown(kPaid), kYellow);
      p.money += kCafePay;
      p.start(p.stateHeartAttack(t), "stateHeartAttack");
    }
    p.holdItem.reset();
    p.isItemHave = -1;
    return Context::EndsFrame;
  }
  if (m.buttonB()) {
    p.playSound(m.se22);
    std::string said = target.cafeOrder;
    said += shown(kOrderSaid);
    target.showTalkText(said);
  }
  return Context::EndsFrame;
}

// Astride a crouching character: it is held at the player's hip while the player sits.
void straddle(Character& p, Main& m, int t) {
  Character& target = *Main::character(t);
  p.playSound(m.se22);
  if (p.getReputation(t) < 0.0f) {
    target.showTalkText(shown(kStraddleRefused));
    return;
  }
  p.isStraddle = t;
  if (eng::SceneObject* hip = p.playerHipmaster.get()) {
    target.object().setParent(hip, true);
    target.object().setLocalPosition(p.model < 2 ? kStraddleSeat : kStraddleSeat2);
  }
  target.wait = true;
  setFlag(p, "SitDown", true);
}

// Taken by the hand: a sleeper is carried as it lies, anyone awake goes limp and complains.
void takeByTheHand(Character& p, int t) {
  Character& target = *Main::character(t);
  const bool asleep = target.sleep;
  // Limp first: the bone the hand takes belongs to the ragdoll. A body no bone of which can be
  // joined stands up again and nothing else changes.
  if (!asleep) p.restoreRagDoll(t, false, false);
  if (!p.dragConnect(t, carryBone(target.type))) {
    if (!asleep) p.restoreRagDoll(t, true, true);
    return;
  }
  Character* led = Main::character(t);
  if (!led) return;
  led->stopAll();
  if (!asleep) {
    led->showTalkText(shown(kReleaseMe));
    led->freeze = true;
    removeUmbrella(*led);
  }
  p.isDrag2 = t;
}

// The talk prompt: B follow me, A talk, L the panel, R by the hand; it ends the frame.
Context talkPrompt(Character& p, Main& m, int t) {
  Character& target = *Main::character(t);
  std::string& prompt = promptBuffer();
  prompt.assign(shown(kTalkPrompt, true));
  appendNumberAndName(prompt, p, t);
  prompt += p.KissAskOutInterval(t);
  p.showActionText1(prompt);
  lookAt(p, t);

  if (m.buttonB()) {
    p.playSound(m.se22);
    if (p.getReputation(t) < 0.0f) {
      target.showTalkText(shown(kFollowRefused));
    } else {
      p.showTalkText(shown(kFollowMe));
      if (!target.sleep) {
        target.state = kFollowState;
        target.goal.reset();
        target.goalNo = p.no;
        target.newGoal();
      }
    }
  }
  if (m.buttonA() && target.Talkable2(p.no)) {
    p.playSound(m.se22);
    for (std::string_view flag : {"SitDown", "SitDown2", "Sleep"}) setFlag(p, flag, false);
    p.startTalk2(t, "");
    target.startTalk2(p.no, "");
    p.LookAtNow(t);
    if (!target.isAnime("SitDown"))
      target.object().setPosition(p.object().position() + p.object().forward() * kTalkStand);
  }
  if (m.buttonL()) {
    p.playSound(m.se22);
    p.toggleInformation(t);
  }
  if (m.buttonR() && p.isDrag2 == -1 && p.isDrag == -1) {
    p.playSound(m.se22);
    takeByTheHand(p, t);
  }
  return Context::EndsFrame;
}

// ---- context 28: the posture -----------------------------------------------------------------

// B alone: standing, crouching, seated on the floor, kneeling, and round again.
void changePosture(Character& p) {
  p.sitType = p.sitType + 1 >= kPostures ? kStanding : p.sitType + 1;
  if (Main::iOS && p.sitType == kKneeling) p.sitType = kStanding;
  switch (p.sitType) {
    case kStanding:
      p.isCrouch = false;
      setFlag(p, "Bath", false);
      setFlag(p, "Crouch", false);
      crossFade(p, "idle");
      break;
    case kCrouching:
      p.isCrouch = true;
      crossFade(p, "idle");
      setFlag(p, "Crouch", true);
      setFlag(p, "Bath", false);
      break;
    case kFloorSitting:
      p.isCrouch = false;
      crossFade(p, "idle");
      setFlag(p, "Crouch", false);
      // On iOS the third posture kneels: the cycle there is standing, crouching, kneeling.
      if (Main::iOS) crossFade(p, "Seiza");
      else setFlag(p, "Bath", true);
      break;
    default:
      p.isCrouch = false;
      setFlag(p, "Crouch", false);
      setFlag(p, "Bath", false);
      crossFade(p, "Seiza");
      break;
  }
  if (eng::SceneObject* shield = p.holdItem.get(); named(shield, "shield")) {
    shield->setLocalPosition(p.isCrouch ? kShieldCrouchPos : kShieldStandPos);
    shield->setLocalEulerAngles(p.isCrouch ? kShieldCrouchRot : kShieldStandRot);
  }
  if (eng::CharacterController* c = p.cc.get(); c && c->enabled()) {
    setFlag(p, "Crouch", p.isCrouch);
    c->setHeight(p.isCrouch ? kCrouchHeight : kStandHeight);
    c->setCenter(eng::Vec3(0.0f, p.isCrouch ? kCrouchCentre : kStandCentre, 0.0f));
  }
}

}  // namespace

// ---- context 27: the nearest character -----------------------------------------------------

Character::Context Character::contextNearestCharacter() {
  const int t = chainTarget;
  Character* target = Main::character(t);
  if (!target) return Context::NotApply;
  const float d = chainTargetDistance;
  Main* m = frame::manager(*this);
  if (!m) return Context::NotApply;

  // The cure never ends the frame: a later prompt may take its slot, and A still cures.
  Context past = Context::NotApply;
  if (d < kCureReach && isItemHave == kCauldron && target->type >= 51 && target->type <= 53 && !target->isDead) {
    showActionText1(shown(kCurePrompt));
    past = Context::GoesOn;
    if (m->buttonA()) {
      playSound(m->se22);
      RestoreZombie(t);
      target->freeze = false;
      itemDelete();
    }
  }

  if (d < kCorpseReach && isDrag == -1 && isDrag2 == -1 && target->isDead && !named(holdItem.get(), "cart"))
    return nearCorpse(*this, *m, t);

  std::string& prompt = promptBuffer();
  const bool near = isNear(d);
  // A pistol without its ammunition record has no clip size to fill: it is not offered.
  if (weapon* w = m->isZombie && human(*target) && near && !target->isDead ? pistolOf(*target) : nullptr;
      w && target->reload < 1 && target->magazine > 0) {
    prompt.assign(kReloadBefore);
    prompt += getName(t);
    prompt += '(';
    prompt += std::to_string(t);
    prompt += kReloadAfter;
    showActionText1(prompt);
    if (m->buttonA()) reloadPistolOf(*m, *target, *w);
    return Context::EndsFrame;
  }

  if (human(*target) && near && !target->isDead && !target->freeze && target->state == kCafeState &&
      !target->cafeOrder.empty())
    return deliverToCafeCustomer(*this, *m, t);

  if (human(*target) && near && target->sleep) {
    prompt.assign(shown(kSleeperPrompt, true));
    appendNumberAndName(prompt, *this, t);
    showActionText1(prompt);
    lookAt(*this, t);
    if (m->buttonL()) {
      playSound(m->se22);
      toggleInformation(t);
    } else if (m->buttonR() && isDrag2 == -1 && isDrag == -1) {
      playSound(m->se22);
      if (dragConnect(t, carryBone(target->type))) {
        target->stopAll();
        isDrag2 = t;
      }
    }
    return Context::EndsFrame;
  }

  if (isStraddle != -1) return past;
  if (!human(*target) || target->isDead || !near || target->freeze) return past;

  if (target->isAnime("CrouchIdle") || target->isAnime("CrouchWalk")) {
    prompt.assign(shown(kStraddlePrompt));
    appendNumberAndName(prompt, *this, t);
    showActionText1(prompt);
    if (m->buttonA()) straddle(*this, *m, t);
    return Context::EndsFrame;
  }
  return talkPrompt(*this, *m, t);
}

// ---- context 28: oneself ---------------------------------------------------------------------

Character::Context Character::contextOneselfAndHome() {
  Main* m = frame::manager(*this);
  if (!m) return contextHomeAndFurniture();

  if (isStraddle != -1) {
    showActionText2(shown(kGetOffPrompt));
    if (m->buttonA()) {
      playSound(m->se22);
      if (Character* ridden = Main::character(isStraddle)) {
        ridden->object().setParent(nullptr, true);
        ridden->wait = false;
      }
      isStraddle = -1;
      setFlag(*this, "SitDown", false);
    }
    return Context::EndsFrame;
  }

  if (m->buttonB()) {
    changePosture(*this);
    return Context::EndsFrame;
  }

  const Character* led = Main::character(isDrag2);
  const bool ledBodyDead = isDrag == -1 && isDrag2 != -1 && led && led->isDead;
  if (isDrag != -1 || ledBodyDead) {
    showActionText2(shown(kCorpseMenu));
    // A throw in progress plays "Swing3": the body is let go of only by the throw.
    if (m->buttonA() && !isAnimeSwing("Swing3")) {
      playSound(m->se22);
      const int body = isDrag != -1 ? isDrag : isDrag2;
      dragDisConnect(body);
      (isDrag != -1 ? isDrag : isDrag2) = -1;
      isCrouch = false;
      setFlag(*this, "Crouch", false);
    } else if (m->buttonL()) {
      playSound(m->se22);
      start(BodyThrow(), "BodyThrow");
    }
    return Context::EndsFrame;
  }

  if (isDrag2 != -1) {
    showActionText2(shown(kDropPrompt));
    if (m->buttonA()) {
      playSound(m->se22);
      dragDisConnect(isDrag2);
      if (led) {
        dropPositionY = led->object().position().y;
        dropPositionOwner = isDrag2;
      }
      isDrag2 = -1;
    }
    return Context::EndsFrame;
  }

  return contextHomeAndFurniture();
}

}  // namespace game
