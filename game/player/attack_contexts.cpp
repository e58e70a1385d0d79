// The help line, the gift to another player's ghost, the incinerator and the attacks of the
// player's chain.
//
// The attacks act on the chain's target (chainTarget, fixed first by contextAttacks) and try, in
// order: the syringe, the knife, the lighter, a swing, the guns and the kick. A test that does
// not apply lets the next one run; the first that applies ends the frame.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/animator_params.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/world/incinerator.h"
#include "game/world/item_records.h"

namespace game {

namespace {

using Context = Character::Context;

// The help line: B part, X part, the rest; the third variant is shown while Main::Spanish is set.
constexpr Text kHelpStand{"(B)しゃがむ\n", "(B)换状态\n", "(B)换状态\n"};
constexpr Text kHelpCrouch{"(B)起立\n", "(B)站起来\n", "(B)站起来\n"};
constexpr Text kHelpSlash{"(X)斬撃\n", "(X)攻击\n", "(X)攻击\n"};
constexpr Text kHelpShoot{"(X)射撃\n", "(X)射击\n", "(X)射击\n"};
constexpr Text kHelpKick{"(X)キック\n", "(X)踹\n", "(X)踹\n"};
// On iOS only the translated line keeps the kick.
constexpr Text kHelpKickIOS{"", "", "(X)踹\n"};
constexpr Text kHelpRest{"(Y)呼びかけ\n(R)飛行\n(L)情報", "(Y)消息\n(R)飞\n(L)信息", "(Y)消息\n(R)飞起来\n(L)信息"};

constexpr Text kGiveBefore{"(A)", "(A)给予 "};
constexpr Text kGiveAfter{"を渡す", ""};
constexpr std::string_view kGiveCommand = "give,";
constexpr float kGhostReach = 0.7f;  // m
constexpr int kLastGiftFood = 12;    // foods 0..12 travel as gifts

constexpr size_t kIncineratorPoint = 22;
constexpr float kIncineratorReach = 1.0f;  // m
constexpr int kIncineratorClosed = 0, kIncineratorOpen = 1;
constexpr int kRequestClose = 1, kRequestOpen = 2, kRequestIgnite = 3;
constexpr Text kIncineratorClosedPrompt{"(A)焼却炉を開ける\n(X)火をつける", "(A)打开炉子\n(X)焚烧"};
constexpr Text kIncineratorOpenPrompt{"(A)焼却炉を閉める\n(X)火をつける", "(A)关闭炉子\n(X)烧"};

constexpr float kNear = 1.0f;  // m, the reach of the syringe, the knife and the lighter
constexpr std::string_view kInjectPrompt = "(X)注入";
constexpr std::string_view kStabPrompt = "(X)攻击";
constexpr std::string_view kBurnPrompt = "(X)焚烧";
constexpr int kKnife = 102, kTacticKnife = 105, kLighter = 114;

constexpr float kInjectCoolDown = 1.2f;  // s
constexpr float kStabCoolDown = 1.5f;
constexpr float kBurnCoolDown = 1.0f;
constexpr float kSwingCoolDown = 1.5f;
constexpr float kSmgCoolDown = 0.3f;
constexpr float kKickCoolDown = 1.5f;

constexpr float kFireSeconds = 15.0f;   // the flames on a burnt victim
constexpr float kBurnPower = 10.0f, kBurnDelay = 2.0f;
constexpr float kPunchSoundDelay = 0.4f;  // s of frame time: the foot lands
constexpr int kKickCombo = 3;             // every third kick is a "Kick2"

struct Swing {
  std::string_view object;
  std::string_view trigger;
};
constexpr std::array<Swing, 7> kSwings = {{
    {"trashbox", "Swing3"}, {"chair", "Swing3"}, {"Bat", "Swing3"}, {"Axe", "Swing"},
    {"notepc", "Swing"}, {"katana", "Swing2"}, {"Sword", "Swing2"},
}};

struct Shot {
  std::string_view object;
  float coolDown;  // s
  eng::AudioClip Main::*sound;
  bool fireTrigger;
};
constexpr std::array<Shot, 7> kShots = {{
    {"RocketLauncher", 1.5f, &Main::se1, true},
    {"AssaultRifle", 0.6f, &Main::se1, true},
    {"Shotgun", 2.0f, &Main::se1, true},
    {"BattleRifle", 0.3f, &Main::se1, true},
    {"Pistol", 1.3f, &Main::se2, false},
    {"Revolver", 1.3f, &Main::se2, false},
    {"flamegun", 1.3f, &Main::se33, false},
}};

// The texts with a name in them are built here, so a frame that shows the same prompt again
// takes no heap block. One chain runs at a time: the player's.
std::string& lineBuffer() {
  static std::string text = [] {
    std::string s;
    s.reserve(160);
    return s;
  }();
  return text;
}

bool named(const eng::SceneObject* o, std::string_view name) { return o && o->name() == name; }

void setFlag(const Character& c, eng::AnimatorParameterId flag, bool on) {
  if (eng::Animator* a = c.anim.get()) a->setBool(flag, on);
}
void trigger(const Character& c, std::string_view name) {
  if (eng::Animator* a = c.anim.get()) a->setTrigger(name);
}

// An attacker's pose gives way to the attack: standing, awake, not seated.
void standUp(Character& c) {
  for (eng::AnimatorParameterId flag : {kAnimSleep, kAnimCrouch, kAnimSitDown, kAnimSitDown2}) setFlag(c, flag, false);
  c.isCrouch = false;
}

// A victim of the syringe or the knife stands up and is held still for the attack.
void holdVictim(Character& v) {
  v.isCrouch = false;
  setFlag(v, kAnimCrouch, false);
  setFlag(v, kAnimSitDown, false);
  v.freeze = true;
}

// The attacker faces the victim and steps up to it: half a metre short, a little to its own left.
void stabPlacement(Character& c, const Character& victim) {
  c.LookAtNow(victim.no);
  frame::stepUpToStab(c, victim);
}

// The head and body turn to the target of a swing or a kick, whatever its distance.
void faceTarget(Character& c, int target) {
  if (target < 0) return;
  c.LookAtNow(target);
  c.lookTarget = target;
  c.lookWeight = 0.0f;
  c.lookCount = 0;
}

// The melee hit window of the swing and the kick (closed by Main's loop).
void openHitWindow(Main& m) {
  m.inAttack = true;
  m.FirstAttack = true;
  m.attackTimer = 0.0f;
}

// The target as the attacks see it: a character, or none (-1).
struct Target {
  int no = -1;
  Character* who = nullptr;
  float distance = 0.0f;

  bool near() const { return who && distance < kNear; }
  bool nearAndAlive() const { return near() && !who->isDead; }
};

Context injection(Character& c, Main& m, const Target& t) {
  if (!t.nearAndAlive() || !named(c.holdItem.get(), "syringe")) return Context::NotApply;
  const Syringe* s = c.syr.get();
  if (!s || s->empty || c.isAnime("Punch")) return Context::NotApply;
  c.showActionText1(kInjectPrompt);
  if (!m.buttonX()) return Context::EndsFrame;
  c.playSound(m.se22);
  c.timer4 = kInjectCoolDown;
  c.freeze = true;
  holdVictim(*t.who);
  stabPlacement(c, *t.who);
  if (!c.isCrouch) trigger(c, "Punch");
  c.start(c.SyringeAttack(t.no), "SyringeAttack");
  return Context::EndsFrame;
}

Context knifeStab(Character& c, Main& m, const Target& t) {
  if (c.isItemHave != kKnife && c.isItemHave != kTacticKnife) return Context::NotApply;
  if (c.timer4 > 0.0f || !t.nearAndAlive() || c.isAnime("Stabbing") || t.who->isCrouch) return Context::NotApply;
  c.showActionText1(kStabPrompt);
  if (!m.buttonX()) return Context::EndsFrame;
  c.timer4 = kStabCoolDown;
  c.setNowMurder();
  c.freeze = true;
  holdVictim(*t.who);
  stabPlacement(c, *t.who);
  trigger(c, "Stabbing");
  c.start(c.KnifeAttack(t.no), "KnifeAttack");
  return Context::EndsFrame;
}

Context lighterBurn(Character& c, Main& m, const Target& t) {
  if (c.isItemHave != kLighter || c.timer4 > 0.0f || !t.nearAndAlive()) return Context::NotApply;
  c.showActionText1(kBurnPrompt);
  if (!m.buttonX()) return Context::EndsFrame;
  Character& victim = *t.who;
  c.playSound(m.se33);
  c.timer4 = kBurnCoolDown;
  c.setNowMurder();
  eng::SceneObject* torso = victim.playerTorso.get();
  if (eng::SceneObject* fire =
          c.world().resources().instantiate("Eff_Fire_Fix", torso ? torso : &victim.object())) {
    fire->setLocalPosition(eng::Vec3(0.0f));
    fire->setLocalEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
    c.world().destroy(fire, kFireSeconds);
  }
  victim.freeze = true;
  victim.noBloodkill(c.object().forward(), kBurnPower, kBurnDelay);
  // The death stops the victim's routines; the burning starts after it and survives.
  victim.start(victim.shake(), "shake");
  trigger(c, "Punch");
  c.killedVoice(t.no);
  return Context::EndsFrame;
}

Context meleeSwing(Character& c, Main& m, const Target& t) {
  const eng::SceneObject* hand = c.holdItem.get();
  if (!hand || c.timer4 > 0.0f || !c.isSwingWeapon() || !m.buttonX()) return Context::NotApply;
  c.timer4 = kSwingCoolDown;
  standUp(c);
  openHitWindow(m);
  faceTarget(c, t.no);
  for (const Swing& s : kSwings)
    if (hand->name() == s.object) trigger(c, s.trigger);
  // A bat or a chair is a game, not a murder.
  if (!named(hand, "Bat") && !named(hand, "chair")) c.setNowMurder();
  return Context::EndsFrame;
}

Context gunShot(Character& c, Main& m) {
  const eng::SceneObject* hand = c.holdItem.get();
  if (!hand || !c.isAimWeapon() || c.reload <= 0 || c.timer4 > 0.0f) return Context::NotApply;
  if (named(hand, "SMG") && m.buttonXdown()) {
    c.timer4 = kSmgCoolDown;
    standUp(c);
    c.setNowMurder();
    c.playSound(m.se1);
    c.fire();
    return Context::EndsFrame;
  }
  if (!m.buttonX()) return Context::NotApply;
  standUp(c);
  for (const Shot& s : kShots) {
    if (hand->name() != s.object) continue;
    c.timer4 = s.coolDown;
    c.playSound(m.*(s.sound));
    if (s.fireTrigger) trigger(c, "Fire");
    c.setNowMurder();
    c.fire();
    break;
  }
  return Context::EndsFrame;
}

// The hand items that never kick: nothing known, the melee weapons and the first guns, the
// rocket launcher, the trash box and the syringe.
bool handForbidsKick(const Character& c) {
  if (!c.holdItem) return false;
  const int n = c.isItemHave;
  return n < 0 || (n >= 100 && n <= 108) || (n >= 119 && n <= 121);
}

Context unarmedKick(Character& c, Main& m, const Target& t) {
  if (handForbidsKick(c) || !m.buttonX() || c.timer4 > 0.0f) return Context::NotApply;
  const int self = c.no;
  c.invoke("punchSound", kPunchSoundDelay, [self] {
    if (Character* who = Main::character(self)) who->punchSound();
  });
  c.timer4 = kKickCoolDown;
  faceTarget(c, t.no);
  if (eng::Animator* a = c.anim.get()) a->setFloat(kAnimSpeed, 0.0f);
  standUp(c);
  openHitWindow(m);
  if (++c.kickCombo >= kKickCombo) {
    c.kickCombo = 0;
    trigger(c, "Kick2");
  } else {
    trigger(c, "Kick");
  }
  return Context::EndsFrame;
}

}  // namespace

Character::Context Character::contextHelpLine() {
  if (Main::vr == 1) {
    showActionStatic("");
    return Context::GoesOn;
  }
  std::string& line = lineBuffer();
  line.assign(shown(isCrouch ? kHelpCrouch : kHelpStand, true));
  if (isItemHave >= 100 && isItemHave <= 106) line += shown(kHelpSlash, true);
  else if (isAimWeapon()) line += shown(kHelpShoot, true);
  else line += shown(Main::iOS ? kHelpKickIOS : kHelpKick, true);
  line += shown(kHelpRest, true);
  showActionStatic(line);
  return Context::GoesOn;
}

Character::Context Character::contextGhostGift() {
  eng::SceneObject* hand = holdItem.get();
  Main* m = frame::manager(*this);
  if (!m || !isFoods(hand)) return Context::NotApply;
  // Only the foods another player's game can take: not the medicine, not the sea fish.
  const int food = itemNumber(hand->name());
  if (food < 0 || food > kLastGiftFood) return Context::NotApply;
  const eng::Vec3 here = object().position();
  const int slots = std::min(m->ghostMaxSetting(), Main::ghostCount);
  const eng::TextMesh* label = nullptr;
  int target = -1;
  for (int i = 0; i < slots && !label; ++i) {
    const auto slot = static_cast<size_t>(i);
    const eng::SceneObject* ghost = m->netGhost[slot].get();
    const eng::SceneObject* name = m->netGhostName[slot].get();
    const eng::TextMesh* text = name ? name->getComponent<eng::TextMesh>() : nullptr;
    if (!ghost || !text || text->text().empty()) continue;
    if (eng::distance(here, ghost->position()) > kGhostReach || m->netGhostIsItemHave[slot] != -1) continue;
    label = text;
    target = i;
  }
  if (!label) return Context::NotApply;

  std::string& line = lineBuffer();
  line.assign(shown(kGiveBefore));
  line += hand->name();
  line += shown(kGiveAfter);
  showActionText1(line);
  if (!m->buttonA()) return Context::EndsFrame;
  playSound(m->se22);
  // The own online name is in the window that is open; with neither open there is no sender.
  const eng::InputField* field = nullptr;
  if (world().find("/Canvas/Ghost")) field = m->GhostNameField.get();
  else if (world().find("/Canvas/Chat")) field = m->ChatNameField.get();
  else return Context::EndsFrame;
  const std::string myName = field ? field->text() : std::string();
  m->webPosSendNow(myName);
  // On the wire a food goes by its name in the food table, which every game reads back.
  line.assign(kGiveCommand);
  line += tables::foods[static_cast<size_t>(food)];
  // A request the client refuses gives nothing away: the food stays in the hand. A sent one
  // leaves the hand hidden until the request settles it.
  // Addressed with the whole name the user list gave; the label may show it clipped.
  const std::string& key = m->netGhostKey[static_cast<size_t>(target)];
  const eng::Ref<eng::SceneObject> gift(hand);
  if (m->webCmdSend(myName, key.empty() ? label->text() : key, line, gift)) {
    ItemDrop();
    hand->setActive(false);
  }
  return Context::EndsFrame;
}

Character::Context Character::contextIncinerator() {
  Main* m = frame::manager(*this);
  if (!m || m->points.size() <= kIncineratorPoint) return Context::NotApply;
  const eng::SceneObject* point = m->points[kIncineratorPoint].get();
  if (!point || eng::distance(object().position(), point->position()) > kIncineratorReach) return Context::NotApply;
  // The cast waits for the player at the point: most frames the distance alone answers.
  auto* burner = dynamic_cast<incinerator*>(m->incinerator.get());
  if (!burner) return Context::NotApply;
  if (burner->state != kIncineratorClosed && burner->state != kIncineratorOpen) return Context::NotApply;
  const bool closed = burner->state == kIncineratorClosed;
  showActionText1(shown(closed ? kIncineratorClosedPrompt : kIncineratorOpenPrompt));
  if (m->buttonA()) {
    playSound(m->se22);
    burner->sw = closed ? kRequestOpen : kRequestClose;
  }
  // Lighting it wins over an A of the same frame.
  if (m->buttonX()) {
    playSound(m->se33);
    burner->sw = kRequestIgnite;
  }
  return Context::EndsFrame;
}

void Character::fixChainTarget() {
  int t = lookableNearestNo;
  if (t >= 0 && !Main::character(t)) {
    t = GetNearest0(0);
    lookableNearestNo = t;
  }
  chainTarget = Main::character(t) ? t : -1;
  chainTargetDistance = chainTarget >= 0 ? getDistance(chainTarget) : 0.0f;
}

Character::Context Character::contextAttacks() {
  fixChainTarget();
  Main* m = frame::manager(*this);
  if (!m) return Context::NotApply;
  const Target t{chainTarget, Main::character(chainTarget), chainTargetDistance};
  for (Context (*attack)(Character&, Main&, const Target&) : {&injection, &knifeStab, &lighterBurn, &meleeSwing})
    if (const Context r = attack(*this, *m, t); r != Context::NotApply) return r;
  if (const Context r = gunShot(*this, *m); r != Context::NotApply) return r;
  return unarmedKick(*this, *m, t);
}

}  // namespace game
