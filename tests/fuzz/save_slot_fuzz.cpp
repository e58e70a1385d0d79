// Fuzz target of a game slot's load: any text as slot 1 ("p1"), loaded by Main::playLoad into a
// small world (a manager, a message line and five cast members: students, the player, a teacher
// and a zombie), next to a saved slot 2 and saved settings.
//
// A load is refused or done, never half done. Refused: the whole world (the snapshot with every
// opinion) is as it was but for the message line, the store holds the same texts, the slot's text
// is kept aside whole in the preferences and the message names the slot. Done: the world took the
// slot's day and every school character its money (raised to the floor of a load); slot
// 2 and the settings are untouched either way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/io/prefs.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/records.h"
#include "game/core/save_data.h"
#include "game/core/snapshot.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

using game::Character;
using game::Main;
using game::SaveData;

constexpr int kMoneyFloor = 1000;

struct SlotWorld {
  eng::World world;
  Main* main = nullptr;
  eng::Text* message = nullptr;

  static eng::WorldDef def() {
    eng::WorldDef d;
    d.headless = true;
    d.seed = 7;
    d.assetRoot = std::filesystem::path(SCHOOL_ASSET_DIR);
    return d;
  }

  SlotWorld() : world(def()) {
    Main::resetAllStatics();
    Main::resetSceneStatics();
    SaveData::attach(world.service<eng::Preferences>());
    Main::isTopMenu = false;
    Main::English = true;
    main = &world.createObject("Main").addComponent<Main>();
    main->loadComplete = true;
    eng::SceneObject& camera = world.createObject("Camera");
    camera.setTag("MainCamera");
    camera.addComponent<eng::Camera>();
    eng::SceneObject& canvas = world.createObject("Canvas");
    eng::SceneObject& hud = world.createObject("Game", &canvas);
    message = &world.createObject("Message", &hud).addComponent<eng::Text>();
    for (int type : {0, 0, 0, 1, 50}) member(type);
    Main::character(Main::playerNo)->gameMessage = message;
    main->env1.model = 0;
    main->env1.sex = 0;
  }
  ~SlotWorld() {
    SaveData::detach();
    Main::resetAllStatics();
  }

  void member(int type) {
    const int n = Main::castSize();
    eng::SceneObject& o = world.createObject("ch" + std::to_string(n));
    o.setPosition(eng::Vec3(3.0f * static_cast<float>(n), 0.0f, 5.0f));
    auto& a = o.addComponent<eng::Animator>();
    a.setController(world.service<eng::Animation>().controller("character"));
    Character& c = o.addComponent<Character>();
    for (const char* bone : {"Head", "Torso", "RightHand"}) world.createObject(bone, &o);
    c.main = main;
    Main::appendCharacter(&o, &c);
    c.setUpdateOrder(c.no);
    main->chIndex = Main::castSize();
    c.setEnabled(false);
    c.anim = &a;
    c.playerHead = o.find("Head");
    c.playerTorso = o.find("Torso");
    c.playerRightHand = o.find("RightHand");
    c.lover = c.LoveMaxNo = c.isDrag2 = c.isStraddle = -1;
    c.informationNo = -1;
    c.distCamera = 1.0f;
    c.type = type;
    c.reputation.assign(Main::maxPlayer, 1.5f * static_cast<float>(n));
    c.hp = c.hpMax = 80.0f;
    c.money = 1500 + n;
    c.talkingNo = -1;
    c.state = type >= 50 ? Character::st::zombie : Character::st::freetime;
    c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
  }
};

// The world as the snapshot gives it, without the shown texts (the message line says what
// happened) and the frame's own counters.
nlohmann::ordered_json worldState(const eng::World& world) {
  game::SnapshotOptions options;
  options.reputation = true;
  nlohmann::ordered_json state = game::worldSnapshot(world, options);
  state.erase("texts");
  return state;
}

std::vector<std::pair<std::string, std::string>> storeTexts() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& key : SaveData::Keys()) out.emplace_back(key, *SaveData::Savedatabase().GetJsonString(key));
  return out;
}

bool validUtf8(std::string_view text) {
  try {
    (void)nlohmann::json(std::string(text)).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace

SCHOOL_FUZZ_TARGET(save_slot, 32 * 1024) {
  static const bool registered = (game::registerComponents(), true);
  (void)registered;
  const std::string_view text = fuzz::text(data, size);
  // The store reaches the game through the preferences, which hold only valid UTF-8.
  if (!validUtf8(text)) return 0;
  eng::LogCapture quiet;
  SlotWorld w;
  Main& main = *w.main;

  // The other slot and the settings, saved from a day of their own.
  main.day = 3;
  main.playSave(2);
  main.day = 5;
  SaveData::SetString("p1", text);
  const std::string slot2 = *SaveData::Savedatabase().GetJsonString("p2");
  const std::string settings = *SaveData::Savedatabase().GetJsonString("env1");
  const auto textsBefore = storeTexts();
  const nlohmann::ordered_json before = worldState(w.world);
  w.message->setText("");

  const bool loaded = main.playLoad(1);
  fuzz::check(main.loadComplete, "a load ends complete");
  fuzz::check(*SaveData::Savedatabase().GetJsonString("p2") == slot2, "the other slot is untouched");
  fuzz::check(*SaveData::Savedatabase().GetJsonString("env1") == settings, "the settings are untouched");
  fuzz::check(main.slotDamaged(1) == !loaded, "a refused slot is the one called damaged");

  if (!loaded) {
    fuzz::check(worldState(w.world) == before, "a refused slot changes nothing in the world");
    fuzz::check(storeTexts() == textsBefore, "a refused slot changes nothing in the store");
    fuzz::check(w.world.service<eng::Preferences>().getString("Save_Data.p1.damaged") == text,
                "a refused slot is kept aside whole");
    fuzz::check(w.message->text() == "存档1已损坏，无法读取", "the message line names the refused slot");
    fuzz::check(quiet.contains("slot 1 (\"p1\")"), "the warning names the slot");
    return 0;
  }

  game::user stored;
  game::readRecord(text, stored, "p1");
  fuzz::check(main.day == stored.day, "a load takes the slot's day");
  for (int n = 0; n < Main::castSize(); ++n) {
    const Character* c = Main::character(n);
    if (!c || c->type >= 50) continue;
    const size_t at = static_cast<size_t>(n);
    fuzz::check(c->money == std::max(stored.money[at], kMoneyFloor), "a load takes every school character's money");
  }
  const std::string* reloaded = SaveData::Savedatabase().GetJsonString("p1");
  fuzz::check(reloaded && *reloaded == text, "a load leaves the slot's text as it was");
  return 0;
}
