// The player's weapons: arming a gun or the helicopter's, the murder mark and the end of every
// pursuit.
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/npc/school_places.h"
#include "game/world/item_records.h"

namespace game {

namespace {

constexpr int kHeliBullets = 300;
constexpr int kHeliBombsAndRockets = 10;
constexpr float kMurderMarkSeconds = 1.0f;  // frame time

// The direct child of `parent` named exactly `name`, active or not.
eng::SceneObject* childNamed(const eng::SceneObject* parent, std::string_view name) {
  if (!parent) return nullptr;
  for (eng::SceneObject* c : parent->children())
    if (c->name() == name) return c;
  return nullptr;
}

}  // namespace

bool Character::isPistol() const {
  const eng::SceneObject* item = holdItem.get();
  if (!item) return false;
  const std::string& n = item->name();
  return n == "flamegun" || n == "Pistol" || n == "Revolver" || n == "SMG";
}

void Character::AimWeaponOn() {
  noteCall(Call::AimWeaponOn, no);
  Main::isGunUse = true;
  if (isMobile && mobileNo == 4) {
    gunfire = FindDeep(Mobile.get(), "gunFire");
    reload = kHeliBullets;
    magazine = kHeliBombsAndRockets;
  } else {
    const bool oneHand = isPistol();
    npc::setBool(*this, "Aim", !oneHand);
    npc::setBool(*this, "AimP", oneHand);
    eng::SceneObject* gun = holdItem.get();
    gunfire = childNamed(gun, "gunFire");
    // A gun without its ammunition record has nothing to fire: the counts of the gun held before
    // are not carried over to it.
    const weapon* w = gun ? gun->getComponent<weapon>() : nullptr;
    static bool toldNoRecord = false;
    if (gun && !w && !toldNoRecord) {
      eng::logWarning("a gun without its ammunition record arms with no bullets");
      toldNoRecord = true;
    }
    reload = w ? w->bullets : 0;
    magazine = w ? w->magazine : 0;
  }
  if (eng::Image* i = crosshair.get()) i->setEnabled(true);
  if (eng::Image* i = crosshair2.get()) i->setEnabled(true);
}

void Character::setNowMurder() {
  noteCall(Call::setNowMurder, no);
  const Main* m = frame::manager(*this);
  if (m && m->isZombie) {
    nowMurder = false;
    nowSwing = false;
    return;
  }
  nowMurder = true;
  // The mark lasts a full second after the latest deed: a reset still pending from an earlier one
  // would end a fresh mark early.
  cancelInvoke("resetMurderSwingFlag");
  invoke("resetMurderSwingFlag", kMurderMarkSeconds, [this] { resetMurderSwingFlag(); });
}

void Character::resetMurderSwingFlag() {
  nowMurder = false;
  nowSwing = false;
}

void Character::clearMurderNo(int no2) {
  noteCall(Call::clearMurderNo, no2);
  if (Character* culprit = Main::character(no2)) {
    culprit->nowMurder = false;
    culprit->nowSwing = false;
  }
  const int count = Main::castSize();
  for (int n = 0; n < count; ++n) {
    Character* c = Main::character(n);
    if (!c || c->isDead || c->isExit) continue;
    if (c->murderNo == no2) c->murderNo = -1;
    // Every chase and every flight ends, whoever it was after. newGoal0 would refuse both
    // states: they are ended here, field by field.
    if (c->state == st::gotoCapture) {
      c->freeze = false;
      c->state = st::freetime;
      c->murderNo = -1;
      c->goalNo = -1;
      c->goal = nullptr;
      c->newGoal();
    } else if (c->state == st::escape) {
      c->state = st::freetime;
      c->murderNo = -1;
      c->newGoal();
    }
  }
}

}  // namespace game
