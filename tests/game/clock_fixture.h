#pragma once
// A world for the school clock's tests: a game manager driven frame by frame with injected frame
// and real time, a status widget, the arrival points and sky materials, and a cast built by hand.
// The manager's own per-frame step is switched off, so each frame runs exactly the game loop
// (no start-up, no staged loading); the hand-built characters are switched off too, since the
// clock and the status line only read their records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/io/prefs.h"
#include "engine/render/render.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/save_data.h"

namespace game::testing {

inline std::filesystem::path clockAssetRoot() {
  return std::filesystem::path(SCHOOL_ASSET_DIR);
}

struct ClockFixture : ::testing::Test {
  static constexpr double kFrame = 1.0 / 60.0;

  static void SetUpTestSuite() { registerComponents(); }

  static eng::WorldDef worldDef() {
    eng::WorldDef def;
    def.headless = false;  // frame and real time come from setNextFrameTime
    def.seed = 2;
    def.assetRoot = clockAssetRoot();
    return def;
  }

  CallLog calls;
  eng::World world{worldDef()};
  Main* main = nullptr;
  eng::Text* status = nullptr;
  eng::Text* boost = nullptr;
  std::vector<Main::ClockEvent> events;

  ClockFixture() {
    Main::resetAllStatics();
    Main::resetSceneStatics();
    SaveData::attach(world.service<eng::Preferences>());
    Main::English = Main::Spanish = true;  // as the start-up sets them
    Main::ZombieSpawn = 0;                 // arrivals only where a test asks for them

    main = &world.createObject("Main").addComponent<Main>();
    main->setEnabled(false);
    main->loadComplete = true;
    main->nextTime = 0.5f;
    status = &world.createObject("StatusText").addComponent<eng::Text>();
    main->StatusText = status;
    boost = &world.createObject("Timer").addComponent<eng::Text>();
    main->GreenTimerText = boost;

    main->SpawnZ = &world.createObject("SpawnZ");
    main->SpawnZ->setPosition(eng::Vec3(40.0f, 0.0f, 10.0f));
    main->SpawnZ2 = &world.createObject("SpawnZ2");
    main->SpawnZ2->setPosition(eng::Vec3(-40.0f, 0.0f, -10.0f));

    eng::Render& render = world.service<eng::Render>();
    const auto sky = [&render](const char* name) {
      eng::MaterialDef d;
      d.name = name;
      return render.addMaterial(d);
    };
    main->skyboxNight = sky("night");
    main->skyboxMorning = sky("morning");
    main->skyboxDay = sky("day");
    main->skyboxEvening = sky("evening");
    main->rainSkyBox = sky("rain");

    Main::clockWatcher = [this](const Main::ClockEvent& e) { events.push_back(e); };
  }

  ~ClockFixture() override {
    Main::clockWatcher = nullptr;
    SaveData::detach();
    Main::resetAllStatics();
  }

  // One frame of `dt` seconds of frame and real time, then the game loop.
  void frame(double dt = kFrame) {
    world.setNextFrameTime(dt);
    world.step();
    main->gameLoop();
  }
  void frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) frame(dt);
  }

  // Appends one character as the next number.
  Character& person(int type, int sex = 0) {
    auto& o = world.createObject("ch" + std::to_string(Main::castSize()));
    auto& c = o.addComponent<Character>();
    c.setEnabled(false);
    c.type = type;
    c.sex = sex;
    c.hp = c.hpMax = 100.0f;
    Main::appendCharacter(&o, &c);
    main->chIndex = Main::castSize();
    return c;
  }
  // The cast after loading with two police officers: 48 students (the player is 2), six class
  // teachers, clerk, principal, nurse, two crowd characters, two maids, two police: 63.
  void schoolCast() {
    for (int i = 0; i < 48; ++i) person(0);
    for (int i = 0; i < 6; ++i) person(1);
    person(2);
    person(3);
    person(4);
    person(40);
    person(41);
    person(47);
    person(47);
    person(45);
    person(45);
  }

  std::vector<std::string> startedPhases() const {
    std::vector<std::string> out;
    for (const Main::ClockEvent& e : events)
      if (e.kind == Main::ClockEvent::Kind::Phase && e.started) out.emplace_back(e.phase);
    return out;
  }
};

}  // namespace game::testing
