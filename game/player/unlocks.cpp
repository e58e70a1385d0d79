// What reaches the player from outside play: the unlocked cosmetics (cat ears, headphones, the
// helmet and the police cap, the hairband, hair styles and costumes) and the reward weapon drawn
// from the loose items of the world.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"

namespace game {

namespace {

constexpr std::string_view kCatEars1 = "Neko01", kCatEars2 = "Neko02";
constexpr std::string_view kHeadphone = "Headphone";
constexpr std::string_view kHelmet = "Soldier_helmet";
constexpr std::string_view kPoliceCap = "PoliceCap";
constexpr std::string_view kPoliceCapResource = "hats/PoliceCap";
constexpr std::string_view kHairband = "Hairband";
constexpr std::string_view kFullMessage = "物品数量已满，请丢弃后再来哦！！";
constexpr int kFirstHeadphone = 16, kLastHeadphone = 21;
constexpr int kFirstCostume = 5, kLastCostume = 15;

// A worn accessory: the first active object under the head, the head included, whose name
// contains `name`. Only the head is searched, so an accessory carried in the hand or on the
// torso is never taken for a worn one; one already removed this frame is passed over.
eng::SceneObject* findWorn(eng::SceneObject* o, std::string_view name) {
  if (!o || !o->activeSelf() || o->destroyPending()) return nullptr;
  if (o->name().find(name) != std::string::npos) return o;
  for (eng::SceneObject* child : o->children())
    if (eng::SceneObject* hit = findWorn(child, name)) return hit;
  return nullptr;
}

eng::SceneObject* worn(const Character& p, std::string_view name) {
  eng::SceneObject* head = p.playerHead.get();
  return head && head->activeInHierarchy() ? findWorn(head, name) : nullptr;
}

// Takes off a worn accessory; answers whether one was worn.
bool takeOff(Character& p, std::string_view name) {
  eng::SceneObject* o = worn(p, name);
  if (!o) return false;
  p.world().destroy(o);
  return true;
}

void putOn(Character& p, std::string_view resource) {
  eng::SceneObject* copy = p.world().resources().instantiate(resource);
  if (!copy) {
    eng::logWarning("setLockItems: no resource %s", eng::quoted(resource).c_str());
    return;
  }
  Tools::StripClone(copy);
  p.AcceEquip(copy);
}

void takeOffHats(Character& p) {
  for (const char* hat : tables::hats) takeOff(p, hat);
}

void catEars(Character& p, std::string_view wear, std::string_view other) {
  if (p.nekoMimi == 1) {
    takeOff(p, kCatEars1);
    takeOff(p, kCatEars2);
    p.nekoMimi = 0;
    return;
  }
  takeOff(p, other);
  p.nekoMimi = 1;
  putOn(p, wear);
}

void headphones(Character& p, int b) {
  takeOff(p, kHeadphone);
  if (p.headphone == b) {
    p.headphone = 0;
    return;
  }
  p.headphone = b;
  std::string resource(kHeadphone);
  if (b > kFirstHeadphone) resource += std::to_string(b - 15);
  putOn(p, resource);
}

// The helmet and the police cap replace each other and every hat; a worn one comes off.
void headGear(Character& p, std::string_view name, std::string_view resource, std::string_view rival) {
  takeOff(p, rival);
  if (takeOff(p, name)) return;
  takeOffHats(p);
  putOn(p, resource);
}

}  // namespace

void Main::setLockItems(int b) {
  Character* p = character(playerNo);
  if (!p) return;
  int hair = -1, costume = -1;
  if (b == 2) catEars(*p, kCatEars1, kCatEars2);
  else if (b == 3) catEars(*p, kCatEars2, kCatEars1);
  else if (b == 4) hair = 17;
  else if (b >= kFirstCostume && b <= kLastCostume) costume = b + 9;
  else if (b >= kFirstHeadphone && b <= kLastHeadphone) headphones(*p, b);
  else if (b == 22) hair = 19;
  else if (b == 23) headGear(*p, kHelmet, kHelmet, kPoliceCap);
  else if (b == 24) {
    if (!takeOff(*p, kHairband)) putOn(*p, kHairband);
  } else if (b == 25) hair = 22;
  else if (b == 26) hair = 23;
  else if (b == 27) costume = 25;
  else if (b == 28) hair = 24;
  else if (b == 29) hair = 25;
  else if (b == 30) headGear(*p, kPoliceCap, kPoliceCapResource, kHelmet);
  if (hair < 0 && costume < 0) return;
  if (hair >= 0) p->hairNo = hair;
  if (costume >= 0) p->cosNo = costume;
  setupHair(playerNo, p->hairNo, p->rev, p->hairColor, p->eyeColor, p->megane, p->cosNo);
}

void Main::HelpMessage() {
  if (Character* p = character(playerNo)) p->showMessage(kFullMessage);
}

void Main::RewardGetWeapon() {
  Character* p = character(playerNo);
  if (!p) return;
  if (!IsCanGetItem()) {
    HelpMessage();
    return;
  }
  // The draw is uniform over the weapons lying loose, so it always ends: with none it gives
  // nothing.
  struct Candidate {
    eng::SceneObject* object;
    int item;
  };
  std::vector<Candidate> candidates;
  if (eng::SceneObject* group = Items.get()) {
    for (eng::SceneObject* child : group->children()) {
      if (child->destroyPending() || child == p->holdItem.get() || child == p->holdItem2.get()) continue;
      const std::string& name = child->name();
      if (name == "Chair" || name == "Ski") continue;
      for (size_t i = 0; i < tables::weapons22.size(); ++i) {
        if (name != tables::weapons22[i]) continue;
        candidates.push_back({child, 100 + static_cast<int>(i)});
        break;
      }
    }
  }
  if (candidates.empty()) {
    eng::logInfo("RewardGetWeapon: no weapon lies in the world, nothing given");
    return;
  }
  const Candidate got = candidates[static_cast<size_t>(world().random().range(0, static_cast<int>(candidates.size())))];
  p->pickupItem = got.item;
  p->pickupItemObj = got.object;
  p->pickupMed.reset();
  p->pickupBuy.reset();
  if (!p->holdItem) {
    p->GetItemFormBox();
    SetActive(canvas.get(), "Kakunin", false);
    return;
  }
  p->isItemHave2 = p->isItemHave;
  p->holdItem2 = p->holdItem;
  p->itemEquipTorso(p->holdItem2.get());
  p->isItemHave = got.item;
  p->holdItem = got.object;
  p->itemEquipRightHand(got.object);
}

}  // namespace game
