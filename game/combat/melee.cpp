/*
 * Turns a trigger contact into a push or into damage by trying four cases in a fixed order: rotor,
 * kicked prop, thrown object, then swing or kick. Which one fits depends on whether a Character
 * sits on the root of the hit box and of the touched collider, on object names, and on the
 * attacker's animator states. A case that acts returns at once, so one contact has at most one
 * effect. The attack window in `Main` is only read here, while `FirstAttack` is also cleared.
 */
#include "game/combat/melee.h"

#include <array>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr int kKickLayer = 0, kSwingLayer = 3;
constexpr int kHeli = 4;                 // mobileNo of the helicopter
constexpr int kKarateClub = 4;           // clubNo
constexpr int kAtKaratePractice = 25;    // the state in which kicks are only practice
constexpr float kThrownSpeed = 4.0f;     // m/s a thrown object must pass to hurt
constexpr float kPropKick = 5.0f;        // impulse along the kicker's forward, plus one up

struct Hit {
  float power;
  float damage;
};
constexpr Hit kRotor{50.0f, 50.0f};
constexpr Hit kSwingAxe{13.0f, 80.0f};   // "Swing" and "Swing2"
constexpr Hit kSwingBat{13.0f, 70.0f};   // "Swing3"
constexpr Hit kKickIOS{13.0f, 0.0f};     // a kick on iOS against a human: the reaction, no loss
constexpr Hit kKick{16.0f, 3.0f}, kKickKarate{20.0f, 6.0f};
constexpr Hit kKick2{30.0f, 100.0f}, kKick2Karate{30.0f, 150.0f};
constexpr int kThrownPower = 15;
constexpr float kThrownRock = 50.0f, kThrownOther = 5.0f;

constexpr std::array<std::string_view, 5> kKickedProps = {"Cola", "water_bottle", "Pumpkin", "bag", "chair"};

bool isFoot(std::string_view name) { return name == "RightFoot" || name == "Ankle_R"; }

bool isKickedProp(std::string_view name) {
  for (std::string_view p : kKickedProps)
    if (p == name) return true;
  return false;
}

bool isKick(const eng::AnimatorStateInfo& s) { return s.isName("Kick") || s.isName("Kick2"); }

}  // namespace

// Either lookup may come back empty: without Main every contact is ignored, and without a
// rigidbody only the thrown-object case drops out.
void attack::onStart() {
  firstFlag = false;
  eng::SceneObject* m = world().find("/Main");
  main = m ? m->getComponent<Main>() : nullptr;
  rb = object().getComponent<eng::Rigidbody>();
}

void attack::onTriggerEnter(eng::Collider& other) {
  Main* m = main.get();
  if (!m) return;
  eng::SceneObject& hitBox = object();
  eng::SceneObject& touched = other.object();
  eng::SceneObject& root = touched.root();
  // Null when the hit box hangs under no character, which is how a rotor or a thrown object is
  // told from a held weapon or a foot.
  Character* a = hitBox.root().getComponent<Character>();
  Character* v = root.getComponent<Character>();
  const std::string& self = hitBox.name();
  const std::string& part = touched.name();
  const eng::Vec3 at = touched.position();
  const eng::Vec3 push = hitBox.forward();

  // The rotor of the helicopter the player flies.
  if (self == "rotor" && v && !a) {
    // A rotor that fails this test hurts nobody: the thrown case excludes its name and the last
    // case needs an attacker.
    const Character* rider = Main::character(Main::playerNo);
    if (rider && rider->isMobile && rider->mobileNo == kHeli) {
      eng::logDebug("rotoar dead");
      v->getDamage2(Main::playerNo, part, at, push, kRotor.power, kRotor.damage);
      return;
    }
  }

  // A kicked prop: one per kick.
  if (!v && a && m->inAttack && m->FirstAttack && isKickedProp(part)) {
    const eng::Animator* anim = a->anim.get();
    if (anim && isKick(anim->currentState(kKickLayer)) && isFoot(self)) {
      // A prop without a rigidbody stays put but still uses up the kick.
      if (eng::Rigidbody* body = other.attachedRigidbody())
        body->addForce(a->object().forward() * kPropKick + eng::kUp, eng::ForceMode::Impulse);
      m->FirstAttack = false;
      return;
    }
  }

  // A thrown object: an instant death for a standing character other than the player.
  if (!a && v) {
    // Both bodies must exist: the object's has to be moved by physics, the victim's has to be
    // kinematic.
    const eng::Rigidbody* body = rb.get();
    const eng::Rigidbody* victimBody = v->rb.get();
    if (body && !body->isKinematic() && v->no != Main::playerNo && victimBody && victimBody->isKinematic() &&
        self != "rotor" && !isFoot(self)) {
      // The limit itself does not hurt: 4.0 has no effect, 4.1 hits.
      const float speed = glm::length(body->velocity());
      if (speed > kThrownSpeed) {
        std::ostringstream line;
        line << self << " v=" << speed;
        // The text goes in as an argument, so a percent sign in an object's name is not read as a
        // format.
        eng::logDebug("%s", line.str().c_str());
        // The object's root has no character to name as attacker, so the player's number is
        // passed.
        v->getDamage(Main::playerNo, part, at, push, kThrownPower, self == "Rock" ? kThrownRock : kThrownOther);
        return;
      }
    }
  }

  // A swing or a kick of the player inside the attack window.
  if (!a || !v || a == v || !m->inAttack) return;
  const eng::Animator* anim = a->anim.get();
  if (!anim) return;
  const eng::AnimatorStateInfo legs = anim->currentState(kKickLayer);
  // Layer 3 exists only from four layers up; a smaller animator gets a default state instead of a
  // bad index.
  const eng::AnimatorStateInfo arms =
      anim->layerCount() > kSwingLayer ? anim->currentState(kSwingLayer) : eng::AnimatorStateInfo{};
  const bool holds = a->isItemHave >= 0;
  const bool foot = isFoot(self);
  const bool onIOSHuman = Main::iOS && v->IsTypeL50();
  const bool karate = a->clubNo == kKarateClub;
  Hit hit{};
  // `foot` splits the branches: a foot lands only kicks, and any other hit box lands only swings,
  // with an item in hand.
  if (arms.isName("Swing2") && holds && !foot) {
    hit = kSwingAxe;
  } else if (arms.isName("Swing3") && holds && !foot) {
    hit = kSwingBat;
  } else if (legs.isName("Kick") && foot) {
    // Leaves before the blood and the damage, and `FirstAttack` keeps its value.
    if (v->state == kAtKaratePractice) return;
    hit = onIOSHuman ? kKickIOS : karate ? kKickKarate : kKick;
  } else if (legs.isName("Kick2") && foot) {
    if (v->state == kAtKaratePractice) return;
    // The iOS rule outranks the club: a Kick2 on a human there gives 13 and 0 even for a karate
    // member. Otherwise a member deals 30 and 150, anyone else 30 and 100.
    hit = onIOSHuman ? kKickIOS : karate ? kKick2Karate : kKick2;
  } else if (arms.isName("Swing") && holds && !foot) {
    hit = kSwingAxe;
  } else {
    return;
  }
  m->getBloodFlush(at, &root);
  v->getDamage2(a->no, part, at, push, hit.power, hit.damage);
  // Bars a later prop kick. The character case does not test this flag, so one window can hit
  // several characters.
  m->FirstAttack = false;
}

void attack::registerComponent() {
  eng::registerComponent<attack>("attack", [](attack&, const eng::FieldReader&) {});
}

}  // namespace game
