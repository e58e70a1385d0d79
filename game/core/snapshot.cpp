// The world snapshot (snapshot.h): one plain writer per record, its fields in the order of their
// declaration, so a reader of character.h or main.h finds the same names in the same order.
#include "game/core/snapshot.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/io/net.h"
#include "engine/render/render.h"
#include "engine/render/texture_painter.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "engine/ads/ads.h"
#include "engine/ads/simulated_ads.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/gift_box.h"
#include "game/ads/receiver.h"
#include "game/ads/rest_reminder.h"
#include "game/ads/rewarded_ad_script.h"
#include "game/ads/store_panels.h"
#include "game/camera/fps_camera.h"
#include "game/camera/tps_camera.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/records.h"
#include "game/interface/joypad.h"
#include "game/interface/joystick.h"
#include "game/interface/touch_regions.h"
#include "game/world/cart.h"
#include "game/world/chair.h"
#include "game/combat/armed_extra.h"
#include "game/combat/blood.h"
#include "game/combat/combat_counts.h"
#include "game/combat/explosives.h"
#include "game/combat/hook_wire.h"
#include "game/combat/melee.h"
#include "game/combat/projectiles.h"
#include "game/world/desk.h"
#include "game/world/incinerator.h"
#include "game/world/world_snapshot.h"
#include "game/world/item_getter.h"
#include "game/world/item_records.h"
#include "game/world/one_room.h"
#include "game/testscenes/scene_fields.h"

namespace game {
namespace {

using Json = nlohmann::ordered_json;

// ---- values ----------------------------------------------------------------------------------

Json value(bool v) { return v; }
// Overloads are picked by the static type of the field. An unsigned int or a double matches none
// exactly and is ambiguous, so callers cast to uint64_t or go through Record::add. A plain char
// pointer is the trap: it converts to bool before it converts to std::string, and the text would
// come out as true. That is why such texts are wrapped in std::string or Json first.
Json value(int v) { return v; }
Json value(uint64_t v) { return v; }
Json value(float v) {
  // JSON has no notation for infinity or NaN. Such a number becomes null, so a reader must accept
  // null in a float field, and floatForJson receives finite numbers only.
  if (!std::isfinite(v)) return nullptr;
  return detail::floatForJson(v);
}
Json value(const std::string& v) { return v; }
// Vectors are written as bare arrays, [x, y, z]. Each component goes through the float overload,
// so one broken component becomes null while the others keep their numbers.
Json value(eng::Vec3 v) { return Json::array({value(v.x), value(v.y), value(v.z)}); }
Json value(eng::Vec2 v) { return Json::array({value(v.x), value(v.y)}); }

// A reference is written as the scene path of what it points to. A component gives the path of the
// object that carries it, so a reference to an object and one to its component look alike in the
// output. A null pointer fails both casts and ends as null, as does anything that is neither a
// scene object nor a component.
Json pathOf(const eng::Object* o) {
  if (const auto* so = dynamic_cast<const eng::SceneObject*>(o)) return so->path();
  if (const auto* c = dynamic_cast<const eng::Component*>(o)) return c->object().path();
  return nullptr;
}
template <class T>
Json value(const eng::Ref<T>& r) {
  return pathOf(r.object());
}

// Elements go back through value(), so arrays of references, vectors or numbers need no code of
// their own. An overload for a built-in or standard element type must stand above this template:
// for those types the later lookup at instantiation does not search this namespace.
template <class T, std::size_t N>
Json value(const std::array<T, N>& a) {
  Json out = Json::array();
  for (const T& e : a) out.push_back(value(e));
  return out;
}
// An empty vector is written as [], not null, and the order of the elements is kept, so an index
// in the output is the index in the game.
template <class T>
Json value(const std::vector<T>& v) {
  Json out = Json::array();
  for (const T& e : v) out.push_back(value(e));
  return out;
}

// A record under construction. Members are appended without the duplicate search of
// operator[]: every writer names each field once, and the search would make a record of n
// fields cost n * n string compares.
class Record {
 public:
  // For fields whose type has a value() overload. Everything else, such as a nested record, an
  // explicit null or a string_view, is turned into Json by the caller and goes through add().
  template <class T>
  void operator()(const char* name, const T& v) {
    add(name, value(v));
  }
  // The object type of ordered_json is a vector of pairs, and emplace_back is that vector's own,
  // which checks nothing. Using one name twice would therefore put two members of the same name
  // into the text. get_ref throws when the value is not an object, and take() leaves it moved
  // from, so take() has to be the last call on a record.
  void add(const char* name, Json v) { json_.get_ref<Json::object_t&>().emplace_back(name, std::move(v)); }
  Json take() { return std::move(json_); }

 private:
  // Starts as an empty object on purpose. A default Json is null, and add() would throw on it; a
  // record without fields is also written as {} this way.
  Json json_ = Json::object();
};

// The live records in the same text form the save store writes.
Json recordJson(const std::string& text) { return Json::parse(text); }

// ---- the manager -----------------------------------------------------------------------------

// What the advert provider and the publisher's hooks hold: the simulated provider's settings and
// request counts, the video under way, the rewards paid and the videos that paid nothing, the
// reward asked for last, the store panel's mask, the rest reminder, the gift boxes, the switch.
void writeAdvertState(const Main& m, Record& r) {
  // The members go into the caller's record, behind those it already holds. Whatever may be
  // missing is written as null instead of being left out, so the set of names is the same with and
  // without a provider, a pending video, a store panel or a reminder.
  eng::World& w = m.world();
  eng::Adverts& service = w.service<eng::Adverts>();
  // Settings and request counts are read from the simulated provider only. When the service has
  // none, both members are null, which a reader can tell apart from a simulated provider with
  // counts of zero.
  if (const eng::SimulatedAdProvider* sim = service.simulated()) {
    const eng::SimulatedAdSettings& s = sim->settings();
    Record p;
    p("videos", std::string(s.videos == eng::SimulatedAdSettings::Videos::Pay    ? "pays"
                            : s.videos == eng::SimulatedAdSettings::Videos::Fail ? "fails"
                                                                                 : "none"));
    // The cast selects the uint64_t overload exactly, whatever integer type the setting has.
    p("videoFrames", static_cast<uint64_t>(s.videoFrames));
    p("storeCode", s.storeCode);
    p("storeLabel", s.storeLabel);
    p("subBrand", s.subBrand);
    r.add("provider", p.take());
    Record counts;
    // One member per request kind, named by the engine, so a new kind appears here without a
    // change. The temporary string lives until the end of the statement, and add() copies the name
    // into the record before that.
    for (int k = 0; k < eng::kAdRequestKinds; ++k) {
      const auto kind = static_cast<eng::AdRequestKind>(k);
      counts.add(std::string(eng::adRequestKindName(kind)).c_str(), sim->count(kind));
    }
    r.add("requests", counts.take());
  } else {
    r.add("provider", nullptr);
    r.add("requests", nullptr);
  }
  // A video under way is written with its event and frame; null means that none is pending.
  if (const auto& pending = AdEventUtils::pending()) {
    Record p;
    p("event", pending->eventId);
    p("frame", pending->frame);
    r.add("pending", p.take());
  } else {
    r.add("pending", nullptr);
  }
  r("paid", AdEventUtils::requests().paid);
  r("failedVideos", AdEventUtils::requests().failedVideos);
  r("refused", AdEventUtils::requests().refused);
  if (const RewardedAdScript* ads = m.ads.get()) r("RewardMode", ads->RewardMode);
  else r.add("RewardMode", nullptr);
  // Two things can be absent here, the store itself and its mask. Both give null, and only an
  // existing mask gives its value.
  const APKManager* store = APKManager::instance();
  if (store && store->mask()) r("storeMask", *store->mask());
  else r.add("storeMask", nullptr);
  if (const EyeManager* eye = EyeManager::Instance.get()) {
    Record e;
    const eng::SceneObject* panel = eye->eyePanel.get();
    // `shown` looks at the panel's own switch. It stays true when a parent of the panel is
    // switched off.
    e("shown", panel != nullptr && panel->activeSelf());
    e("count", eye->shownCount());
    r.add("reminder", e.take());
  } else {
    r.add("reminder", nullptr);
  }
  Json boxes = Json::array();
  // Goes through the component list itself, so two boxes on one object would give two entries with
  // the same path.
  w.forEachObject([&](eng::SceneObject& o) {
    for (const auto& c : o.components()) {
      const auto* box = dynamic_cast<const GiftBoxOnClick*>(c.get());
      if (!box) continue;
      Record b;
      b("path", o.path());
      b("canRotate", box->canRotate);
      // The box on offer is recognised by its address, so at most one entry is true, and none is
      // when nothing is offered.
      b("offering", GiftBoxOnClick::offering() == box);
      boxes.push_back(b.take());
    }
  });
  Record gifts;
  gifts("i", GiftBoxOnClick::i);
  gifts.add("boxes", std::move(boxes));
  r.add("giftBoxes", gifts.take());
  r("IsShielded", Receiver::IsShielded);
}

// These values belong to the class, not to an instance, so mainSnapshot can write them for a scene
// that has no manager. For that reason nothing here may touch a Main object.
void writeMainStatics(Record& f) {
  f("Lang", Main::Lang);
  f("English", Main::English);
  f("Spanish", Main::Spanish);
  f("iOS", Main::iOS);
  f("vr", Main::vr);
  f("axis", Main::axis);
  f("footStep", Main::footStep);
  f("isDebug", Main::isDebug);
  f("Auto", Main::Auto);
  f("BloodOk", Main::BloodOk);
  f("ZombieSpawn", Main::ZombieSpawn);
  f("isCat", Main::isCat);
  f("uuid", Main::uuid);
  f("speed2", Main::speed2);
  f("speed3", Main::speed3);
  f("speed4", Main::speed4);
  f("zomCount", Main::zomCount);
  f("stuCount", Main::stuCount);
  f("teaCount", Main::teaCount);
  f("polCount", Main::polCount);
  f("visibleCount", Main::visibleCount);
  f("renderCount", Main::renderCount);
  f("meshAnimatorCount", Main::meshAnimatorCount);
  f("mesure1", Main::mesure1);
  f("mesure2", Main::mesure2);
  f("RainInner", Main::RainInner);
  f("RainOuter", Main::RainOuter);
  f("isTopMenu", Main::isTopMenu);
  f("pause", Main::pause);
  f("isGameOver", Main::isGameOver);
  f("isGunUse", Main::isGunUse);
  f("castSize", Main::castSize());
  f("shopperNo", Main::shopperNo);
  f("nurseNo", Main::nurseNo);
  f("startStudy", Main::startStudy);
  f("humanKillerCount", Main::humanKillerCount);
  f("teacherKillCount", Main::teacherKillCount);
  f("waypoint", Main::waypoint);
  f("freeSeat", Main::freeSeat);
  f("FreeSeats", Main::FreeSeats);
  f("sittingSeat", Main::sittingSeat);
  f("studentChair", Main::studentChair);
  f("Toilet01Pos", Main::Toilet01Pos);
  f("Toilet02Pos", Main::Toilet02Pos);
  f("Toilet01", Main::Toilet01);
  f("Toilet02", Main::Toilet02);
  f("home", Main::home);
  f("busStop", Main::busStop);
  f("bodyParts", Main::bodyParts);
  f("canvas", Main::canvas);
  f("mission", Main::mission);
}

// Writes the fields of one manager. Most go straight through value(); the snow materials, the
// incinerator, the two saved records and the advert state are put together by hand, because
// value() has no overload for them or would give only a path.
void writeMainFields(Record& f, const Main& m) {
  f("chIndex", m.chIndex);
  f("leaders", m.leaders);
  f("cc", m.cc);
  f("noZombie", m.noZombie);
  f("isZombie", m.isZombie);
  f("loadComplete", m.loadComplete);
  f("setupWindow", m.setupWindow);
  f("missionWindow", m.missionWindow);
  f("state", m.state);
  f("day", m.day);
  f("datetime", m.datetime);
  f("timeSchedule", m.timeSchedule);
  f("preHour", m.preHour);
  f("RandomSeed", m.RandomSeed);
  f("whether", m.whether);
  f("whether1", m.whether1);
  f("whether2", m.whether2);
  f("sun", m.sun);
  f("ClockLong", m.ClockLong);
  f("ClockShort", m.ClockShort);
  f("ClockLong2", m.ClockLong2);
  f("ClockShort2", m.ClockShort2);
  {
    Json snow = Json::array();
    // An empty slot is written as null and not skipped, so entry i of the output remains slot i of
    // the list.
    for (const eng::MaterialPtr& mat : m.snowMaterials) {
      if (!mat) {
        snow.push_back(nullptr);
        continue;
      }
      Record r;
      r("name", mat->name());
      r("shader", mat->shader());
      r("_Snow", mat->getFloat("_Snow"));
      snow.push_back(r.take());
    }
    f.add("snowMaterials", std::move(snow));
  }
  f("StatusText", m.StatusText);
  f("text", m.text);
  f("fpsText", m.fpsText);
  f("frameCount", m.frameCount);
  f("nextTime", m.nextTime);
  f("BGMmode", m.BGMmode);
  f("talkEraseTimer", m.talkEraseTimer);
  f("points", m.points);
  f("liftStart", m.liftStart);
  f("liftGoal", m.liftGoal);
  f("CafeChair", m.CafeChair);
  f("CafeFood", m.CafeFood);
  f("Spawn", m.Spawn);
  f("Spawn2", m.Spawn2);
  f("SpawnZ", m.SpawnZ);
  f("SpawnZ2", m.SpawnZ2);
  f("SpawnZ3", m.SpawnZ3);
  f("spawnZ3flag", m.spawnZ3flag);
  f("Items", m.Items);
  // The member has one of three forms. When the reference leads to an incinerator component it is
  // a record with the path and the running state; when it leads to another object it is just a
  // path; when it leads nowhere it is null.
  if (const auto* in = dynamic_cast<const incinerator*>(m.incinerator.object())) {
    Record r;
    r("path", in->object().path());
    r("state", in->state);
    r("sw", in->sw);
    r("burnTimer", in->burnTimer);
    f.add("incinerator", r.take());
  } else {
    f("incinerator", m.incinerator);
  }
  f("xl", m.xl);
  f("spawnPos", m.spawnPos);
  f("spawnPos2", m.spawnPos2);
  f("spawnP", m.spawnP);
  f("houses", m.houses);
  f("pf", m.pf);
  f("pf2", m.pf2);
  f("pf2m", m.pf2m);
  f("pf2s", m.pf2s);
  f("pf3", m.pf3);
  f("pf4", m.pf4);
  f("pf5", m.pf5);
  f("pf6", m.pf6);
  f("pf7", m.pf7);
  f("Decal", m.Decal);
  f("paintTimer", m.paintTimer);
  f("shadow", m.shadow);
  f("audioSource", m.audioSource);
  f("audioSource2", m.audioSource2);
  f("attackTimer", m.attackTimer);
  f("inAttack", m.inAttack);
  f("FirstAttack", m.FirstAttack);
  f("safeTimer", m.safeTimer);
  // The record is turned into its text and parsed again so that it nests as an object. Passing the
  // text itself would write one long quoted string. Text that is not valid JSON makes the parse
  // throw, and then the whole snapshot fails.
  f.add("env1", recordJson(recordText(m.env1)));
  f.add("mis1", recordJson(recordText(m.mis1)));
  f("MobileView", m.MobileView);
  f("PlayerNameField", m.PlayerNameField);
  f("LoverNameField", m.LoverNameField);
  f("GreenTimerText", m.GreenTimerText);
  f("ChatText", m.ChatText);
  f("ChatNameField", m.ChatNameField);
  f("ChatTextField", m.ChatTextField);
  f("GhostNameField", m.GhostNameField);
  f("preChatText", m.preChatText);
  f("LockItems", m.LockItems);
  f("KakuninMode", m.KakuninMode);
  f("KakuninVAR", m.KakuninVAR);
  f("gameAlpha", m.gameAlpha());
  {
    // These three values are owned by the engine, not by the manager, and are filed under the
    // manager here. The resolution is [width, height].
    eng::World& w = m.world();
    eng::Render& render = w.service<eng::Render>();
    f("resolution", std::vector<int>{render.resolutionWidth(), render.resolutionHeight()});
    f("fixedDeltaTime", w.time().fixedDeltaTime());
    f("resourcesReleased", w.resources().releasedCount());
  }
  {
    // The counters and the state written by writeAdvertState share one record, so the two must not
    // use the same member name.
    const AdEventUtils::Requests& ads = AdEventUtils::requests();
    Record r;
    r("interstitials", ads.interstitial);
    r("treasureBoxes", ads.treasureBox);
    r("events", ads.events);
    r("rewardedModes", ads.rewardedModes);
    writeAdvertState(m, r);
    f.add("adverts", r.take());
  }
  f("socialText", m.socialText);
  f("socialURL", m.socialURL);
  f("subCamera", m.subCamera);
  f("rb", m.rb);
  f("_joystickL", m._joystickL);
  f("_joystickR", m._joystickR);
  f("_joypadA", m._joypadA);
  f("_joypadB", m._joypadB);
  f("_joypadX", m._joypadX);
  f("_joypadY", m._joypadY);
  f("_joypadL", m._joypadL);
  f("_joypadR", m._joypadR);
  f("netGhost", m.netGhost);
  f("netGhostName", m.netGhostName);
  f("netGhostName2", m.netGhostName2);
  f("netGhostIsItemHave", m.netGhostIsItemHave);
  f("netGhostKey", m.netGhostKey);
  f("isAdOK", m.isAdOK);
  f("appTime", m.appTime);
  f("ads", m.ads);
  // Only the id of the weapon is written, not its other fields.
  f("weapon", m.weapon.id);
  f("murderMemoryFrame", m.murderMemoryFrame);
  f("gameStartFrame", m.gameStartFrame);
  f("startUpError", m.startUpError());
}

// Row i is character i's opinion of each number; null for a number without opinions (an empty
// slot, a zombie, a crowd character).
Json reputationMatrix() {
  // The table is square, with maxPlayer rows and at most maxPlayer numbers in each. It uses the
  // fixed limit instead of castSize(), so its size does not change while characters come and go,
  // and rows[a][b] is what character a thinks of character b.
  constexpr std::size_t n = Main::maxPlayer;
  Json rows = Json::array();
  for (int no = 0; no < Main::maxPlayer; ++no) {
    const Character* c = Main::character(no);
    // The size test protects the index loop below. A character with fewer than n opinions gets
    // null for the whole row, never a shortened one.
    if (!c || c->reputation.size() < n) {
      rows.push_back(nullptr);
      continue;
    }
    Json row = Json::array();
    for (std::size_t k = 0; k < n; ++k) row.push_back(value(c->reputation[k]));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The controls as the game reads them at the end of the last frame: the input functions, then
// each on-screen control's own state (null for one the scene lacks).
Json inputSnapshot(const Main& m) {
  // The first members are results of the input functions, the later ones the raw state of the
  // controls those belong to. Seeing both shows whether a press was lost in the control or in the
  // function that reads it.
  Record f;
  f("joystickLx", m.joystickLx());
  f("joystickLy", m.joystickLy());
  f("joystickRx", m.joystickRx());
  f("joystickRy", m.joystickRy());
  f("joystickAxis3", m.joystickAxis3());
  f("buttonAdown", m.buttonAdown());
  f("buttonLdown", m.buttonLdown());
  f("buttonRdown", m.buttonRdown());
  f("buttonXdown", m.buttonXdown());
  f("rightStick", m.rightStick());
  // Both branches of the conditional have to be Json, hence the explicit Json(nullptr). The list
  // of pairs in the other branch becomes an object with two members.
  auto pad = [&f](const char* name, const eng::Ref<Joypad>& r) {
    const Joypad* p = r.get();
    f.add(name, p ? Json{{"onDown", p->onDown}, {"onUp", p->onUp}} : Json(nullptr));
  };
  pad("_joypadA", m._joypadA);
  pad("_joypadB", m._joypadB);
  pad("_joypadX", m._joypadX);
  pad("_joypadY", m._joypadY);
  pad("_joypadL", m._joypadL);
  pad("_joypadR", m._joypadR);
  // Sticks are written by this helper from a plain pointer, so a missing one gives null under its
  // name and the member itself is still there.
  auto stick = [&f](const char* name, const FloatingStick* s) {
    if (!s) {
      f.add(name, nullptr);
      return;
    }
    Record r;
    r("Position", s->Position());
    r("shown", s->shown());
    f.add(name, r.take());
  };
  stick("_joystickL", m._joystickL.get());
  stick("_joystickR", m._joystickR.get());
  auto region = [&f](const char* name, const TouchRegion* t) {
    if (!t) {
      f.add(name, nullptr);
      return;
    }
    Record r;
    r("IsPressing", t->IsPressing());
    r("IsDragging", t->IsDragging());
    r("IsPinching", t->IsPinching());
    f.add(name, r.take());
  };
  const FloatingStick* left = m._joystickL.get();
  const FloatingStick* right = m._joystickR.get();
  // A touch region is reached through its stick. The stick has to be tested first, and a missing
  // stick makes its region null as well.
  region("touchEventHandler", left ? left->touchEventHandler.get() : nullptr);
  region("touchEventHandlerR", right ? right->touchEventHandler.get() : nullptr);
  return f.take();
}

Json mainSnapshot(const Main* m, const SnapshotOptions& options) {
  // With no manager the result still has the static values, but no instance fields and no "input"
  // member. A reader should test for the member, not for null.
  Record f;
  writeMainStatics(f);
  // The instance fields need the manager; without one (no game scene) only the statics are
  // written.
  if (m) {
    writeMainFields(f, *m);
    f.add("input", inputSnapshot(*m));
  }
  // Left out altogether unless asked for. The matrix grows with the square of maxPlayer, which
  // makes it a large part of the text.
  if (options.reputation) f.add("reputation", reputationMatrix());
  return f.take();
}

// ---- a character -----------------------------------------------------------------------------

void writeIdentity(Record& f, const Character& c) {
  // This writer and those that follow fill one flat record, called in turn by characterSnapshot.
  // The grouping does not show in the output, so a field name must be unique across all of them,
  // not just within its group.
  f("mecanim", c.mecanim);
  f("type", c.type);
  f("no", c.no);
  f("sex", c.sex);
  f("model", c.model);
  f("fname", c.fname);
  f("lname", c.lname);
  f("character", c.character);
  f("clubNo", c.clubNo);
  f("taikuNo", c.taikuNo);
  f("nekoMimi", c.nekoMimi);
  f("headphone", c.headphone);
  f("hairNo", c.hairNo);
  f("rev", c.rev);
  f("hairColor", c.hairColor);
  f("eyeColor", c.eyeColor);
  f("megane", c.megane);
  f("height", c.height);
  f("cosNo", c.cosNo);
  f("shownCosNo", c.shownCosNo);
  f("hatNo", c.hatNo);
  f("skinRender", c.skinRender);
  f("armBand", c.armBand);
  f("myHair", c.myHair);
  f("myHair2", c.myHair2);
  f("myHairObj", c.myHairObj);
  f("myMegane", c.myMegane);
  f("isArmBand", c.isArmBand);
}

void writeNeeds(Record& f, const Character& c) {
  f("ReputationTransRate", c.ReputationTransRate);
  // Plain numbers of the character are copied as they stand, with no rounding or clamping here, so
  // a value out of its range shows up in the snapshot.
  f("emotion", c.emotion);
  f("money", c.money);
  f("power", c.power);
  f("hungry", c.hungry);
  f("hp", c.hp);
  f("hpMax", c.hpMax);
  f("urine", c.urine);
  f("inteli", c.inteli);
  f("o2", c.o2);
  f("lover", c.lover);
  f("LoveMaxNo", c.LoveMaxNo);
  f("HateMaxNo", c.HateMaxNo);
  f("LovedMaxNo", c.LovedMaxNo);
  f("HatedMaxNo", c.HatedMaxNo);
  f("LoveMax", c.LoveMax);
  f("HateMax", c.HateMax);
  f("LovedMax", c.LovedMax);
  f("HatedMax", c.HatedMax);
  f("TotalEval", c.TotalEval);
  f("AVGEval", c.AVGEval);
  f("zombieKillCount", c.zombieKillCount);
}

void writeStateAndPath(Record& f, const Character& c) {
  f("goal", c.goal);
  f("goalPos", c.goalPos);
  f("goalNo", c.goalNo);
  f("isGoal", c.isGoal);
  f("isGoal2", c.isGoal2);
  f("NextPos", c.NextPos);
  f("state", c.state);
  f("lastCommunicateNo", c.lastCommunicateNo);
  f("targetNo", c.targetNo);
  f("agent", c.agent);
  f("index", c.index);
  f("length", c.length);
  f("goalBias", c.goalBias);
  // The state routine as its name while it runs.
  const std::string_view routine = c.routine.name();
  // No running routine is written as null, so a reader does not meet an empty string. The name is
  // a string_view, for which value() has no overload, and so it goes through add().
  f.add("routine", routine.empty() ? Json(nullptr) : Json(routine));
  f("newGoalTanomu", c.newGoalTanomu);
  f("stackPoint", c.stackPoint);
  f("targetedTeacher", c.targetedTeacher);
}

void writeTimers(Record& f, const Character& c) {
  f("timer", c.timer);
  f("timer2", c.timer2);
  f("timer3", c.timer3);
  f("timer4", c.timer4);
  f("ztimer", c.ztimer);
  f("timer5", c.timer5);
  f("kissTimer", c.kissTimer);
  f("mesTimer", c.mesTimer);
  f("ballonTalkTimer", c.ballonTalkTimer);
  f("talkTimer", c.talkTimer);
  f("sleepTimer", c.sleepTimer);
  f("pointTimer", c.pointTimer);
  f("timerFast", c.timerFast);
  f("timerFast2", c.timerFast2);
}

void writeCrime(Record& f, const Character& c) {
  f("isDead", c.isDead);
  f("isExit", c.isExit);
  f("isBarabara", c.isBarabara);
  f("nowMurder", c.nowMurder);
  f("nowSwing", c.nowSwing);
  f("deadNo", c.deadNo);
  f("murderNo", c.murderNo);
  f("reportNo", c.reportNo);
  f("isRagDoll", c.isRagDoll);
  f("isDrag", c.isDrag);
  f("isDrag2", c.isDrag2);
  f("dragPart", c.dragPart);
  // Fields that are references come out as paths and those that are numbers come out as numbers,
  // so the type of the member in Character decides what a reader finds here.
  f("NPCfireTarget", c.NPCfireTarget);
  f("ragDrag", c.ragDrag);
}

void writePosture(Record& f, const Character& c) {
  f("isRendere", c.isRendere);
  f("shoes", c.shoes);
  f("isCommunicate", c.isCommunicate);
  f("talkingNo", c.talkingNo);
  f("informationNo", c.informationNo);
  f("sleep", c.sleep);
  f("freeze", c.freeze);
  f("bittenBy", c.bittenBy);
  f("wait", c.wait);
  f("inWater", c.inWater);
  f("isSwim", c.isSwim);
  f("inPool", c.inPool);
  f("sitType", c.sitType);
  f("isCrouch", c.isCrouch);
  f("isSitdown", c.isSitdown);
  f("isSleep", c.isSleep);
  f("isBath", c.isBath);
  f("isJump", c.isJump);
  f("isGround", c.isGround);
  f("isHeartMoving", c.isHeartMoving);
  f("isSakamichi", c.isSakamichi);
  f("isHandShake", c.isHandShake);
  f("isStateEat", c.isStateEat);
}

void writeItems(Record& f, const Character& c) {
  f("kasa", c.kasa);
  f("kickCombo", c.kickCombo);
  f("mobiles", c.mobiles);
  f("isItemHave", c.isItemHave);
  f("isItemHave2", c.isItemHave2);
  f("isMobile", c.isMobile);
  f("isStraddle", c.isStraddle);
  f("isSki", c.isSki);
  f("mobileNo", c.mobileNo);
  f("weaponNo", c.weaponNo);
  f("skiRb", c.skiRb);
  f("cafeOrder", c.cafeOrder);
  f("cafeState", c.cafeState);
  f("cafeTargeted", c.cafeTargeted);
  f("skiTrail", c.skiTrail);
  // The vehicle and its parts are references and appear as paths, or null while nothing is
  // attached. They can be compared with the "path" members of the object list.
  f("Mobile", c.Mobile);
  f("MobileCC", c.MobileCC);
  f("MobileRb", c.MobileRb);
  f("bikeAngle", c.bikeAngle);
  f("BikePedal", c.BikePedal);
  f("BikeHandle", c.BikeHandle);
  f("BikeZenrin", c.BikeZenrin);
  f("BikeKourin", c.BikeKourin);
  f("BikeRightGrip", c.BikeRightGrip);
  f("BikeLeftGrip", c.BikeLeftGrip);
  f("BikeRightFoot", c.BikeRightFoot);
  f("BikeLeftFoot", c.BikeLeftFoot);
  f("gravity", c.gravity);
  f("BikeLookAt", c.BikeLookAt);
  f("CarZenrinL", c.CarZenrinL);
  f("CarZenrinR", c.CarZenrinR);
  f("CarKourinL", c.CarKourinL);
  f("CarKourinR", c.CarKourinR);
  f("gunfire", c.gunfire);
  f("reload", c.reload);
  f("magazine", c.magazine);
  f("dropPositionY", c.dropPositionY);
  f("dropPositionOwner", c.dropPositionOwner);
  f("pickupItem", c.pickupItem);
  f("pickupItemObj", c.pickupItemObj);
  f("pickupMed", c.pickupMed);
  f("pickupChair", c.pickupChair);
  f("pickupBuy", c.pickupBuy);
  f("lastSittingChair", c.lastSittingChair);
  f("isBus", c.isBus);
  f("busName", c.busName);
  // Here the slots are read from the character's side, as the path of the held object.
  // itemsSnapshot gives the same link from the item's side, with the holder's number and "hand"
  // for holdItem or "torso" for holdItem2.
  f("holdItem", c.holdItem);
  f("holdItem2", c.holdItem2);
  f("syr", c.syr);
  f("HandShakeNo", c.HandShakeNo);
  f("myBag", c.myBag);
}

void writeTalkAndHud(Record& f, const Character& c) {
  f("Baloon", c.Baloon);
  // This name and the next differ only in the case of the first letter. They are two fields, so a
  // reader must compare names with case.
  f("fukidasi", c.fukidasi);
  f("Fukidasi", c.Fukidasi);
  f("FukidasiImage", c.FukidasiImage);
  f("SmileTransform", c.SmileTransform);
  f("SmileImage", c.SmileImage);
  f("NamidaTransform", c.NamidaTransform);
  f("NamidaImage", c.NamidaImage);
  f("WarnTransform", c.WarnTransform);
  f("WarnImage", c.WarnImage);
  f("StatusText", c.StatusText);
  f("StatusTextOutline", c.StatusTextOutline);
  f("crosshair", c.crosshair);
  f("crosshair2", c.crosshair2);
  f("ActionText", c.ActionText);
  f("ActionText1", c.ActionText1);
  f("ActionText2", c.ActionText2);
  f("ActionStatic", c.ActionStatic);
  f("Text", c.Text);
  f("StatusText2", c.StatusText2);
  f("speechFlag", c.speechFlag);
  f("gameMessage", c.gameMessage);
  f("messageWindow", c.messageWindow);
  f("informationWindow", c.informationWindow);
  f("setupWindow", c.setupWindow);
  f("lockerWindow", c.lockerWindow);
  f("itemWindow", c.itemWindow);
  f("PanelImage", c.PanelImage);
  f("preAction", c.preAction);
  f("preAction1", c.preAction1);
  f("preAction2", c.preAction2);
  f("preActionStatic", c.preActionStatic);
  f("heart", c.heart);
  f("preTalkText", c.preTalkText);
}

void writeAnimation(Record& f, const Character& c) {
  f("gunTarget", c.gunTarget);
  // The animator as the state it is in; its object is the model's (mecanim) or the root.
  const eng::Animator* a = c.anim.get();
  // `anim` is a reference, but a path would say little, so the current state's name is written
  // instead. A missing animator and a state without a name both end as null.
  const std::string_view animState = a ? a->currentState().name : std::string_view();
  f.add("anim", animState.empty() ? Json(nullptr) : Json(animState));
  f("playerHead", c.playerHead);
  f("playerTorso", c.playerTorso);
  f("playerHipmaster", c.playerHipmaster);
  f("playerRightHand", c.playerRightHand);
  f("playerLeftHand", c.playerLeftHand);
  f("RIK", c.RIK);
  f("LIK", c.LIK);
  f("lookTarget", c.lookTarget);
  f("lookWeight", c.lookWeight);
  f("lookCount", c.lookCount);
  f("eyeRight", c.eyeRight);
  f("eyeLeft", c.eyeLeft);
  f("mayuRight", c.mayuRight);
  f("mayuLeft", c.mayuLeft);
  f("jaw", c.jaw);
  f("emotionFace", c.emotionFace);
  f("lookableNearestNo", c.lookableNearestNo);
  f("chainTarget", c.chainTarget);
  f("chainTargetDistance", c.chainTargetDistance);
  f("RightHandPos", c.RightHandPos);
  f("LeftHandPos", c.LeftHandPos);
}

void writeMotion(Record& f, const Character& c) {
  f("cameraRotateSpeed", c.cameraRotateSpeed);
  f("rb", c.rb);
  f("speed", c.speed);
  f("upspeed", c.upspeed);
  f("audioSource", c.audioSource);
  f("ax", c.ax);
  f("ay", c.ay);
  f("ax2", c.ax2);
  f("ay2", c.ay2);
  f("input", c.input);
  f("useLOD", c.useLOD);
  f("mainCamera", c.mainCamera);
  f("cameraTransform", c.cameraTransform);
  f("transformForward", c.transformForward);
  f("distCamera", c.distCamera);
  f("cc", c.cc);
  f("LR", c.LR);
}

void writeSceneReferences(Record& f, const Character& c) {
  f("ob1", c.ob1);
  f("ob2", c.ob2);
  f("main", c.main);
  f("ps", c.ps);
  f("ps2", c.ps2);
  f("ps3", c.ps3);
  f("playerNo", c.playerNo);
  f("toilet03", c.toilet03);
  f("mirrorCamera", c.mirrorCamera);
  f("drink", c.drink);
  f("drink2", c.drink2);
  f("drink3", c.drink3);
  f("shop", c.shop);
  f("myLocker", c.myLocker);
  f("nurse", c.nurse);
  f("nurse2", c.nurse2);
  f("nurse3", c.nurse3);
  f("nurse4", c.nurse4);
  f("myDesk", c.myDesk);
  f("myChair", c.myChair);
  f("ball", c.ball);
  f("ball2", c.ball2);
  f("ball3", c.ball3);
  f("home", c.home);
  f("spawnp", c.spawnp);
  f("dress", c.dress);
  f("way3", c.way3);
  f("principalDesk", c.principalDesk);
}

// The values the frame works out for its later steps.
void writeFrameValues(Record& f, const Character& c) {
  // These fields are written as the last frame left them, since the snapshot recalculates nothing.
  f("fastTick", c.fastTick);
  f("witnessedMurder", c.witnessedMurder);
  f("seenBody", c.seenBody);
  f("promptsCollecting", c.promptsCollecting);
  f("promptPending", c.promptPending);
}

// What the look shows: the body renderer's mesh and material slots and the hair and glasses
// objects, by name.
void writeLook(Record& f, const Character& c) {
  const eng::SkinnedMeshRenderer* body = c.skinRender.get();
  // Two things can be missing, the renderer and its mesh, and the pointer to the mesh handle keeps
  // them apart. It is null without a renderer, and the handle behind it is tested before the name
  // is read.
  const eng::MeshPtr* mesh = body ? &body->sharedMesh() : nullptr;
  f.add("bodyMesh", mesh && *mesh ? Json((*mesh)->name) : Json(nullptr));
  if (body) {
    Json slots = Json::array();
    // Slots without a material stay in the list as null, so positions match the renderer's slots.
    // A body without slots gives [], and no body at all gives null.
    for (const eng::MaterialPtr& m : body->sharedMaterials()) slots.push_back(m ? Json(m->name()) : Json(nullptr));
    f.add("bodyMaterials", std::move(slots));
  } else {
    f.add("bodyMaterials", nullptr);
  }
  // The hair component is preferred, and its object is what is named. myHairObj is used only when
  // that reference is empty.
  const eng::SceneObject* hair = c.myHair ? &c.myHair->object() : c.myHairObj.get();
  f.add("hair", hair ? Json(hair->name()) : Json(nullptr));
  f.add("glasses", c.myMegane ? Json(c.myMegane->object().name()) : Json(nullptr));
}

// What the record does not hold but a watcher of the day reads off the character.
void writeDerived(Record& f, const Character& c) {
  f("name", c.getName(c.no));
  const std::string_view st = stateName(c.state);
  // A state number that stateName does not know gives null here. The number itself is still in the
  // record as "state", so nothing is lost.
  f.add("stateName", st.empty() ? Json(nullptr) : Json(st));
  const eng::SceneObject& o = c.object();
  f("position", o.position());
  // For a character this is the turn about the vertical axis alone, one number. In the object and
  // camera lists a member of the same name holds three angles.
  f("rotation", o.eulerAngles().y);
  f("active", o.activeSelf());
  // The painter is an optional service, so its absence counts as no paint instead of failing.
  eng::TexturePainter* painter = o.world().findService<eng::TexturePainter>();
  f("paints", painter ? painter->countOn(o) : 0);
  writeLook(f, c);
}

// ---- what is on the screen -------------------------------------------------------------------

struct ScreenParts {
  // Three lists filled by a single walk over the scene. They start as arrays, so a scene without
  // texts or cameras writes [] and not null.
  Json objects = Json::array();
  Json texts = Json::array();
  Json cameras = Json::array();
};

// Texts are kept in a list and not keyed by path, because one object can carry more than one text
// and siblings can share a name.
void addText(ScreenParts& parts, const std::string& path, const std::string& text) {
  Record t;
  t("path", path);
  t("text", text);
  parts.texts.push_back(t.take());
}

// The camera behaviours' fields, in the order of their declaration.
Json orbitCameraJson(const TPSCamera& t) {
  Record f;
  f("cameraRotateSpeed", t.cameraRotateSpeed);
  f("LookAtTarget", t.LookAtTarget);
  f("horizontalAngle", t.horizontalAngle);
  f("verticalAngle", t.verticalAngle);
  f("distance", t.distance);
  f("dist", t.dist);
  f("main", t.main);
  f("Offset", t.Offset);
  f("ax2", t.ax2);
  f("ay2", t.ay2);
  f("pos", t.pos);
  f("angelPerPixel", t.angelPerPixel);
  f("target", t.target);
  return f.take();
}

Json followCameraJson(const FPScamera& c) {
  Record f;
  f("target", c.target);
  f("targetChara", c.targetChara);
  f("targetCharaCC", c.targetCharaCC);
  f("Head", c.Head);
  f("targetNo", c.targetNo);
  f("focus", c.focus);
  f("NGcount", c.NGcount);
  f("cameraSw", c.cameraSw);
  f("main", c.main);
  f("cameraY", c.cameraY);
  f("cameraZ", c.cameraZ);
  f("cameraX", c.cameraX);
  f("speed", c.speed);
  f("speed2", c.speed2);
  f("rotationY", c.rotationY);
  f("alpha", c.alpha);
  f("ax", c.ax);
  f("ay", c.ay);
  f("ax2", c.ax2);
  f("ay2", c.ay2);
  f("offset", c.offset);
  f("layerMask", c.layerMask);
  f("freeTimer", c.freeTimer);
  return f.take();
}

void addCamera(ScreenParts& parts, const std::string& path, const eng::SceneObject& o, const eng::Camera& cam,
               const eng::Camera* mainCamera) {
  Record r;
  r("path", path);
  r("position", o.position());
  r("rotation", o.eulerAngles());
  r("fieldOfView", cam.fieldOfView());
  // Recognised by address. If there is no render service the main camera is null, and then every
  // camera is written with false.
  r("main", &cam == mainCamera);
  // The rectangle is an array in the fixed order x, y, width, height. As a vector of floats it
  // gets the same treatment of non-finite numbers as the other fields.
  r("rect", std::vector<float>{cam.rect().x, cam.rect().y, cam.rect().width, cam.rect().height});
  // The two members for camera behaviours are present only when the object has that behaviour.
  // Unlike most of the snapshot, absence is not written as null here.
  if (const TPSCamera* t = o.getComponent<TPSCamera>()) r.add("TPSCamera", orbitCameraJson(*t));
  if (const FPScamera* f = o.getComponent<FPScamera>()) r.add("FPScamera", followCameraJson(*f));
  parts.cameras.push_back(r.take());
}

// Depth first from the roots, as World::forEachObject goes; the path and the activity are
// carried down instead of being worked out again for every object.
void walk(const eng::SceneObject& o, const std::string& parentPath, bool parentActive, const eng::Camera* mainCamera,
          ScreenParts& parts) {
  // Roots are started with an empty parent path, so a root named Main gets "/Main" and its child
  // Camera gets "/Main/Camera".
  const std::string path = parentPath + "/" + o.name();
  // An object counts as active only when it and all its ancestors are switched on. With the
  // parent's result passed in, one test per object is enough.
  const bool active = parentActive && o.activeSelf();
  Record r;
  r("path", path);
  r("active", o.activeSelf());
  r("activeInHierarchy", active);
  r("position", o.position());
  // Plus zero folds the -0 of an unturned axis into 0.
  r("rotation", o.eulerAngles() + eng::Vec3(0.0f));
  parts.objects.push_back(r.take());
  // Inactive objects are still listed above with their position, but their texts and cameras are
  // not, because they are not on the screen.
  if (active) {
    for (const auto& component : o.components()) {
      const eng::Component* c = component.get();
      // Each component is tested against the three types in turn, and a disabled one is left out.
      // Empty texts are skipped too, so the list holds only what can be read.
      if (const auto* t = dynamic_cast<const eng::Text*>(c)) {
        if (t->enabled() && !t->text().empty()) addText(parts, path, t->text());
      } else if (const auto* m = dynamic_cast<const eng::TextMesh*>(c)) {
        if (m->enabled() && !m->text().empty()) addText(parts, path, m->text());
      } else if (const auto* cam = dynamic_cast<const eng::Camera*>(c)) {
        if (cam->enabled()) addCamera(parts, path, o, *cam, mainCamera);
      }
    }
  }
  // Goes on below inactive objects as well, with `active` false for the whole subtree, so the
  // object list is complete. The recursion is as deep as the nesting of the scene.
  for (const eng::SceneObject* child : o.children()) walk(*child, path, active, mainCamera, parts);
}

// ---- routines --------------------------------------------------------------------------------

Json routineNames(const eng::Behaviour& b) {
  // An object without running routines gives []. Callers write null when there is no object to
  // ask, so the two cases stay apart.
  Json names = Json::array();
  for (std::string_view n : b.runningRoutineNames()) names.push_back(n);
  return names;
}

Json routinesSnapshot(const eng::World& world, const Main* m) {
  Record r;
  r("alive", static_cast<uint64_t>(world.liveRoutineCount()));
  r.add("main", m ? routineNames(*m) : Json(nullptr));
  Json perCharacter = Json::array();
  // The index in this list is the character's number. An empty slot is written as null to keep the
  // later numbers in place; the "characters" list of the whole snapshot follows the same rule.
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    perCharacter.push_back(c ? routineNames(*c) : Json(nullptr));
  }
  r.add("characters", std::move(perCharacter));
  return r.take();
}

}  // namespace

// Translates the number in Character::state to its code name. The names are literals, so the
// returned view stays valid. A number with no case gives an empty view, which the character record
// turns into null; a new state therefore needs a line here to be readable in the snapshot. Two
// states with the same number would not compile.
std::string_view stateName(int state) {
  using st = Character::st;
  switch (state) {
    case st::freetime: return "freetime";
    case st::escape: return "escape";
    case st::escape2: return "escape2";
    case st::gotoAccident: return "gotoAccident";
    case st::gotoCapture: return "gotoCapture";
    case st::gotoLocker: return "gotoLocker";
    case st::gotoLocker2: return "gotoLocker2";
    case st::gotoGate: return "gotoGate";
    case st::gotoGate2: return "gotoGate2";
    case st::toTennisClub: return "toTennisClub";
    case st::toSwimmingClub: return "toSwimmingClub";
    case st::toGameClub: return "toGameClub";
    case st::toKarateClub: return "toKarateClub";
    case st::toBaskeClub: return "toBaskeClub";
    case st::gotoClassRoom: return "gotoClassRoom";
    case st::gotoSchool: return "gotoSchool";
    case st::afterSchool: return "afterSchool";
    case st::finStudy: return "finStudy";
    case st::finStudyAll: return "finStudyAll";
    case st::allSchoolMeetings: return "allSchoolMeetings";
    case st::physicalMeasure: return "physicalMeasure";
    case st::gotoShop: return "gotoShop";
    case st::waitShop: return "waitShop";
    case st::gotoShop2: return "gotoShop2";
    case st::waitShop2: return "waitShop2";
    case st::cafe: return "cafe";
    case st::cafeMaid: return "cafeMaid";
    case st::attack: return "attack";
    case st::actToilet: return "actToilet";
    case st::talking: return "talking";
    case st::FollowMe: return "FollowMe";
    case st::Call: return "Call";
    case st::zombie: return "zombie";
    case st::home: return "home";
    case st::home2: return "home2";
    case st::zombie2: return "zombie2";
    case st::sakura: return "sakura";
    case st::idle: return "idle";
    default: return {};
  }
}

nlohmann::ordered_json characterSnapshot(const Character& c) {
  // All writers share this one record, and the order of the calls is the order of the members in
  // the text. Changing it alters every stored snapshot that is compared as text, although the
  // content is the same. writeDerived comes last because it adds values that are not fields of the
  // character.
  Record f;
  writeIdentity(f, c);
  writeNeeds(f, c);
  writeStateAndPath(f, c);
  writeTimers(f, c);
  writeCrime(f, c);
  writePosture(f, c);
  writeItems(f, c);
  writeTalkAndHud(f, c);
  writeAnimation(f, c);
  writeMotion(f, c);
  writeSceneReferences(f, c);
  writeFrameValues(f, c);
  writeDerived(f, c);
  return f.take();
}

namespace {

// The fields of the records an item carries, by their code names (the "itemComponents" and
// "items" members share them).
Json medicineRecord(const Medicine& c) {
  Record r;
  r("no", c.no);
  r("name", c.name);
  return r.take();
}
Json syringeRecord(const Syringe& c) {
  Record r;
  r("empty", c.empty);
  r("mname", c.mname);
  r("no", c.no);
  return r.take();
}
Json buyRecord(const buy& c) {
  Record r;
  r("itemName", c.itemName);
  r("price", c.price);
  r("no", c.no);
  return r.take();
}
Json weaponRecord(const weapon& c) {
  // weaponRecord, like the other small record writers here, is used for both item lists. A field
  // added to one of them appears in "items" and in "itemComponents" alike.
  Record r;
  r("maxBullets", c.maxBullets);
  r("bullets", c.bullets);
  r("magazine", c.magazine);
  return r.take();
}

// Every object named by the item catalogue, wherever it is: lying about, in a slot, in the cart
// or on a counter. The holder is the character whose hand or torso slot holds the object.
Json itemsSnapshot(const eng::World& world) {
  // The list of held objects is collected once from the cast. Each item is then searched in this
  // short list, instead of going through all characters for every object of the scene. The
  // pointers are only compared and are good for the duration of this call.
  struct Held {
    const eng::SceneObject* object;
    int no;
    const char* slot;
  };
  std::vector<Held> held;
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    if (!c) continue;
    if (const eng::SceneObject* o = c->holdItem.get()) held.push_back({o, no, "hand"});
    if (const eng::SceneObject* o = c->holdItem2.get()) held.push_back({o, no, "torso"});
  }
  Json items = Json::array();
  world.forEachObject([&](eng::SceneObject& o) {
    const int itemNo = Character::itemNumber(o.name());
    // A negative number means that the name is not in the catalogue. The test is by name only, so
    // a renamed item drops out of this list even if it still has its components.
    if (itemNo < 0) return;
    const Held* by = nullptr;
    // The first match wins. The list is ordered by character number with the hand before the
    // torso, so if two slots held the same object, the lower number would be reported.
    for (const Held& h : held)
      if (h.object == &o) {
        by = &h;
        break;
      }
    Record f;
    f("path", o.path());
    f("itemNo", itemNo);
    // For a free item the holder is -1 and the slot is null. Zero cannot stand for nobody, since
    // it is the number of the first character.
    f("holder", by ? by->no : -1);
    f.add("slot", by ? Json(by->slot) : Json(nullptr));
    f("position", o.position());
    // These members exist only for the components the object has, so a plain item ends after its
    // position.
    if (const weapon* c = o.getComponent<weapon>()) f.add("weapon", weaponRecord(*c));
    if (const Syringe* c = o.getComponent<Syringe>()) f.add("Syringe", syringeRecord(*c));
    if (const Medicine* c = o.getComponent<Medicine>()) f.add("Medicine", medicineRecord(*c));
    if (const buy* c = o.getComponent<buy>()) f.add("buy", buyRecord(*c));
    if (const chair* c = o.getComponent<chair>()) {
      Record r;
      r("reserveNo", c->reserveNo);
      f.add("chair", r.take());
    }
    items.push_back(f.take());
  });
  return items;
}

// The number of the character whose hand or torso slot holds `o`, -1 for none.
int holderOf(const eng::SceneObject& o) {
  // Searches the cast in the same order as itemsSnapshot, so both report the same character for
  // the same object. Objects are matched by address, since names and paths need not be unique.
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    if (c && (c->holdItem.get() == &o || c->holdItem2.get() == &o)) return no;
  }
  return -1;
}

template <class Shot>
void addShot(Json& out, const eng::SceneObject& o, const char* kind) {
  // Does nothing for an object without this kind of shot, so combatSnapshot can call it for every
  // kind on every object.
  const Shot* p = o.getComponent<Shot>();
  if (!p) return;
  Record r;
  r.add("kind", Json(kind));
  r("owner", p->owner);
  // Not every shot type has a damage field. The check happens at compile time and drops the line
  // that would not compile, which works only because this is a template. Types without the field
  // write null, so all shot records have the same members.
  if constexpr (requires { p->damage; }) r("damage", p->damage);
  else r.add("damage", nullptr);
  r("firstFlag", p->firstFlag);
  r("timer", p->timer);
  r("position", o.position());
  out.push_back(r.take());
}

Json countsJson() {
  // Each count is picked by its named index and paired with its text here. Reordering the
  // enumerators does not change the output, but a new kind of shot, hit or death stays invisible
  // until it gets its own line.
  const CombatCounts& c = combatCounts();
  Record shots;
  shots("bullet", c.shots[CombatCounts::bulletShot]);
  shots("NPCbullet", c.shots[CombatCounts::npcBullet]);
  shots("PoliceBullet", c.shots[CombatCounts::policeBullet]);
  shots("FireBullet", c.shots[CombatCounts::fireBullet]);
  shots("Rocket", c.shots[CombatCounts::rocket]);
  Record hits;
  hits("getDamage2", c.hits[CombatCounts::getDamage2]);
  hits("getDamage2b", c.hits[CombatCounts::getDamage2b]);
  hits("getDamage3", c.hits[CombatCounts::getDamage3]);
  hits("getDamage", c.hits[CombatCounts::getDamage]);
  Record deaths;
  deaths("kill", c.deaths[CombatCounts::kill]);
  deaths("noBloodkill", c.deaths[CombatCounts::noBloodkill]);
  Record f;
  f.add("shots", shots.take());
  f.add("hits", hits.take());
  f.add("deaths", deaths.take());
  f("blasts", c.blasts);
  f("flights", c.flights);
  f("dodges", c.dodges);
  f("reports", c.reports);
  f("bites", c.bites);
  f("turned", c.turned);
  f("restored", c.restored);
  f("captures", c.captures);
  f("burials", c.burials);
  f("revivals", c.revivals);
  f("gameOvers", c.gameOvers);
  return f.take();
}

// The fighting: shots in flight, blood pools, bombs and mines, and the scene's counts.
Json combatSnapshot(const eng::World& world) {
  Json projectiles = Json::array();
  Json pools = Json::array();
  Json explosives = Json::array();
  // One pass over the scene fills all three lists, so they describe the same moment and share the
  // order of the objects.
  world.forEachObject([&](eng::SceneObject& o) {
    addShot<bullet>(projectiles, o, "bullet");
    addShot<NPCbullet>(projectiles, o, "NPCbullet");
    addShot<PoliceBullet>(projectiles, o, "PoliceBullet");
    addShot<FireBullet>(projectiles, o, "FireBullet");
    addShot<Rocket>(projectiles, o, "Rocket");
    if (const Blood* b = o.getComponent<Blood>()) {
      Record r;
      r("position", o.position());
      r("timer", b->timer);
      r("timer2", b->timer2);
      r("scale", o.localScale());
      pools.push_back(r.take());
    }
    const TimeBomb* bomb = o.getComponent<TimeBomb>();
    const Mime* mine = o.getComponent<Mime>();
    if (bomb || mine) {
      Record r;
      r("path", o.path());
      r("name", o.name());
      // If an object had both components it would be written as a TimeBomb. `mine` is read only
      // when `bomb` is null, and the enclosing test guarantees that it is set then.
      r.add("kind", Json(bomb ? "TimeBomb" : "Mime"));
      r("trigger", bomb ? bomb->trigger : mine->trigger);
      // The countdowns have different names, so "timer" is found on a TimeBomb only and
      // "safetyTimer" on a Mime only.
      if (bomb) r("timer", bomb->timer);
      else r("safetyTimer", mine->safetyTimer);
      r("position", o.position());
      r("holder", holderOf(o));
      explosives.push_back(r.take());
    }
  });
  Record f;
  f.add("projectiles", std::move(projectiles));
  f.add("pools", std::move(pools));
  f.add("explosives", std::move(explosives));
  f.add("counts", countsJson());
  return f.take();
}

}  // namespace

// The item and furniture components of one object by their code names, null when it has none.
Json itemComponentsOf(const eng::SceneObject& o) {
  // The path is written before it is known whether the object has a component to list. `any`
  // records that, and an object with none gives null at the end, which worldSnapshot uses to leave
  // it out.
  Record f;
  f("path", o.path());
  bool any = false;
  // Adds a finished record and marks the object as worth listing. A new component should go
  // through this helper or the next one, because adding to `f` directly would leave `any` false
  // and the entry could be dropped.
  const auto part = [&f, &any](const char* name, Record r) {
    f.add(name, r.take());
    any = true;
  };
  // The same for the writers that already return Json and are shared with the item list.
  const auto record = [&f, &any](const char* name, Json j) {
    f.add(name, std::move(j));
    any = true;
  };
  if (const itemGetter* g = o.getComponent<itemGetter>()) {
    Record r;
    r("timer", g->timer);
    part("itemGetter", std::move(r));
  }
  if (const Medicine* c = o.getComponent<Medicine>()) record("Medicine", medicineRecord(*c));
  if (const Syringe* c = o.getComponent<Syringe>()) record("Syringe", syringeRecord(*c));
  if (const buy* c = o.getComponent<buy>()) record("buy", buyRecord(*c));
  if (const weapon* c = o.getComponent<weapon>()) record("weapon", weaponRecord(*c));
  if (const attack* c = o.getComponent<attack>()) {
    Record r;
    r("main", c->main);
    r("firstFlag", c->firstFlag);
    r("rb", c->rb);
    part("attack", std::move(r));
  }
  if (const desk* c = o.getComponent<desk>()) {
    Record r;
    r("ob1", c->ob1);
    r("ob2", c->ob2);
    r("owner", c->owner);
    r("timer", c->timer);
    r("main", c->main);
    part("desk", std::move(r));
  }
  if (const incinerator* c = o.getComponent<incinerator>()) {
    Record r;
    r("doorL", c->doorL);
    r("doorR", c->doorR);
    r("StartL", c->StartL);
    r("StartR", c->StartR);
    r("EndL", c->EndL);
    r("EndR", c->EndR);
    r("sw", c->sw);
    r("state", c->state);
    r("p1", c->p1);
    r("p2", c->p2);
    r("central", c->central);
    r("burnTimer", c->burnTimer);
    r("timer", c->timer);
    r("main", c->main);
    part("incinerator", std::move(r));
  }
  if (const Cart* c = o.getComponent<Cart>()) {
    Record r;
    r("center", c->center);
    r("main", c->main);
    part("Cart", std::move(r));
  }
  if (const Mob* c = o.getComponent<Mob>()) {
    Record r;
    r("ob", c->ob);
    r("goal", c->goal);
    r("goalPos", c->goalPos);
    r("NextPos", c->NextPos);
    r("goalNo", c->goalNo);
    r("index", c->index);
    r("isGoal", c->isGoal);
    r("isGoal2", c->isGoal2);
    r("length", c->length);
    r("gunfire", c->gunfire);
    r("isCrouch", c->isCrouch);
    r("speed", c->speed);
    r("main", c->main);
    r("lookTarget", c->lookTarget);
    r("lookCount", c->lookCount);
    r("lookWeight", c->lookWeight);
    r("timer", c->timer);
    r("timer2", c->timer2);
    r("timer3", c->timer3);
    // The explicit std::string is needed for these three texts. value() takes no string_view, and
    // a plain char pointer would be written as a bool.
    r("ps3", std::string(c->ps3));
    r("ps", std::string(c->ps));
    r("_stateInfo", std::string(c->_stateInfo.name));
    part("Mob", std::move(r));
  }
  if (const Wire* c = o.getComponent<Wire>()) {
    Record r;
    r("fw", c->fw);
    r("owner", c->owner);
    r("timer", c->timer);
    r("firstFlag", c->firstFlag);
    r("target", c->target);
    r("rev", c->rev);
    part("Wire", std::move(r));
  }
  // A record holding nothing but a path is thrown away here.
  if (!any) return nullptr;
  return f.take();
}

namespace {

// The share client: its base URL, the pollers, the requests, and one entry per ghost slot in use.
Json pollerJson(const share::Poller& p, const eng::RoutineHandle& handle) {
  Record r;
  // The order of the tests matters. An idle phase is reported as idle even if the routine's handle
  // is still alive; for the other phases the handle decides, and a poller whose routine has ended
  // in the middle of its work shows as "stopped".
  const char* state = p.phase == share::PollPhase::Idle ? "idle" : handle.alive() ? "waiting" : "stopped";
  // A phase other than Pause, Reply and Idle is reported as "first frame", so a phase added later
  // would appear under that text until it gets a case.
  const char* step = p.phase == share::PollPhase::Pause   ? "pause"
                     : p.phase == share::PollPhase::Reply ? "reply"
                     : p.phase == share::PollPhase::Idle  ? "none"
                                                          : "first frame";
  r.add("state", state);
  r.add("step", step);
  r.add("request", p.request ? Json(p.request->url()) : Json(nullptr));
  return r.take();
}

Json shareSnapshot(const eng::World& world, const Main* m) {
  // The client's state is held by the manager, so a scene without one has null here and not a
  // record of empty members.
  if (!m) return nullptr;
  Record out;
  out("baseUrl", m->share.baseUrl);
  out("preChatText", m->preChatText);
  out.add("ChatUpdate", pollerJson(m->share.chat, m->chatRoutine));
  out.add("UserUpdate", pollerJson(m->share.user, m->ghostRoutine));
  out.add("CmdUpdate", pollerJson(m->share.cmd, m->cmdRoutine));
  const eng::Http* http = world.findService<eng::Http>();
  // The manager's own transport is asked first and the Http service second, and with neither the
  // count is 0. Transfers open in the service are therefore not counted while a transport is set.
  out.add("openTransfers", m->share.transport ? m->share.transport->openCount() : http ? http->openCount() : 0u);
  Json recent = Json::array();
  // outcomeNow() is called while the snapshot is written, so an unfinished request is reported as
  // it stands at this moment.
  for (const share::RequestNote& n : m->share.recent) recent.push_back(Json{{"target", n.target}, {"outcome", n.outcomeNow()}});
  out.add("requests", std::move(recent));
  Json ghosts = Json::array();
  // The smaller of the setting and the array size limits the loop, so a setting above ghostCount
  // cannot read past the arrays. Slots within the limit are listed even when no ghost is in them,
  // with null for path, position and yaw.
  for (int i = 0; i < std::min(m->ghostMaxSetting(), Main::ghostCount); ++i) {
    const auto slot = static_cast<size_t>(i);
    const eng::SceneObject* ghost = m->netGhost[slot].get();
    // No label object and an object without a TextMesh both give null, while a label that is
    // merely empty gives "". Both name lines use this helper.
    const auto labelOf = [](const eng::Ref<eng::SceneObject>& ref) -> Json {
      const eng::SceneObject* o = ref.get();
      const eng::TextMesh* t = o ? o->getComponent<eng::TextMesh>() : nullptr;
      return t ? Json(t->text()) : Json(nullptr);
    };
    Record g;
    g("slot", i);
    g.add("path", ghost ? Json(ghost->path()) : Json(nullptr));
    g.add("position", ghost ? value(ghost->position()) : Json(nullptr));
    g.add("yaw", ghost ? value(ghost->eulerAngles().y) : Json(nullptr));
    g.add("label", labelOf(m->netGhostName[slot]));
    g.add("label2", labelOf(m->netGhostName2[slot]));
    g("key", m->netGhostKey[slot]);
    g("item", m->netGhostIsItemHave[slot]);
    ghosts.push_back(g.take());
  }
  out.add("ghosts", std::move(ghosts));
  return out.take();
}

}  // namespace

nlohmann::ordered_json worldSnapshot(const eng::World& world, const SnapshotOptions& options) {
  // Looked up without demanding it, so a world without rendering can still be written. No camera
  // is marked as the main one then.
  const eng::Render* render = world.findService<eng::Render>();
  ScreenParts parts;
  // A single walk gathers objects, texts and cameras. The lists are placed into the output at
  // different points below, and each is moved out only once.
  for (const eng::SceneObject* root : world.roots())
    walk(*root, std::string(), true, render ? render->mainCamera() : nullptr, parts);

  // Everything about the manager hangs on this lookup: the object must exist at the root and carry
  // a Main. Otherwise `m` is null and the writers below fall back to static values or null.
  const eng::SceneObject* mainObject = world.find("/Main");
  const Main* m = mainObject ? mainObject->getComponent<Main>() : nullptr;

  Record out;
  out("frame", world.time().frameCount());
  // Goes through add() because value() has no overload for double. It also keeps the full
  // precision, which a float loses after hours of running.
  out.add("time", world.time().timeAsDouble());
  out.add("objects", std::move(parts.objects));
  out.add("main", mainSnapshot(m, options));
  out.add("share", shareSnapshot(world, m));
  Json characters = Json::array();
  // Position in the list equals character number, with null for an empty slot. This uses
  // castSize(), so the list can be longer or shorter than the reputation matrix, which uses
  // maxPlayer.
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    characters.push_back(c ? characterSnapshot(*c) : Json(nullptr));
  }
  out.add("characters", std::move(characters));
  out.add("texts", std::move(parts.texts));
  out.add("cameras", std::move(parts.cameras));
  out.add("routines", routinesSnapshot(world, m));
  Json chairs = Json::array();
  world.forEachObject([&chairs](eng::SceneObject& o) {
    if (const chair* c = o.getComponent<chair>()) chairs.push_back(Json{{"path", o.path()}, {"reserveNo", c->reserveNo}});
  });
  out.add("chairs", std::move(chairs));
  Json flats = Json::array();
  // The four anchors of each flat are references, so they are paths or null. A null here shows an
  // anchor that was not found.
  world.forEachObject([&flats](eng::SceneObject& o) {
    const OneRoom* r = o.getComponent<OneRoom>();
    if (!r) return;
    Record f;
    f("path", o.path());
    f("home", r->home);
    f("chair", r->chair);
    f("bed", r->bed);
    f("toilet", r->toilet);
    flats.push_back(f.take());
  });
  out.add("oneRooms", std::move(flats));
  out.add("combat", combatSnapshot(world));
  Json itemComponents = Json::array();
  world.forEachObject([&itemComponents](eng::SceneObject& o) {
    // The null test drops the many objects without item or furniture components, so the list has
    // no empty entries.
    if (Json j = itemComponentsOf(o); !j.is_null()) itemComponents.push_back(std::move(j));
  });
  out.add("itemComponents", std::move(itemComponents));
  out.add("items", itemsSnapshot(world));
  // All three functions get the same object, so their results end up side by side under "world"
  // and their member names must not collide.
  Json worldObjects = Json::object();
  snapshotDoors(world, worldObjects);
  snapshotMovers(world, worldObjects);
  snapshotTownAndSnow(world, worldObjects);
  out.add("world", std::move(worldObjects));
  // A scene of its own (no game manager) lists the behaviours of the test scenes.
  if (!m) out.add("behaviours", testscenes::behavioursSnapshot(world));
  return out.take();
}

std::string snapshotText(const eng::World& world, const SnapshotOptions& options) {
  // Indented by two spaces, with characters outside ASCII kept as UTF-8 instead of escapes, so
  // names such as 可乐 stay readable. The last argument concerns broken UTF-8, for example a text
  // cut in the middle of a character: the bad bytes are replaced, whereas the default would throw
  // and lose the whole snapshot.
  return worldSnapshot(world, options).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace game
