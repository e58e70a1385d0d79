// Fuzz target of the share client's reply handlers: any text as a user-list reply and as a
// command reply, read by a live manager with its ghost slots set up. The replay tests run the
// seeds of tests/fuzz/corpus/share_replies/ through it.
//
// Beyond "no crash, no sanitizer report" it checks what the game relies on after any reply:
// every used slot still holds its ghost, both labels agree, a ghost stands within the world's
// bounds, nothing but a table food ever lands in the hand, and the text is never read past.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/io/net.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/share/share_client.h"
#include "tests/fuzz/fuzz_target.h"

#ifndef SCHOOL_ASSET_DIR
#error "SCHOOL_ASSET_DIR names the asset folder"
#endif

namespace {


// Takes every request and answers none; the handlers only ever send acknowledgements.
class SilentTransport final : public eng::HttpTransport {
 public:
  std::shared_ptr<eng::HttpRequest> get(std::string url, eng::HttpRequestDef) override {
    auto r = std::make_shared<eng::HttpRequest>(std::move(url));
    r->settle(200, "ok", {});
    return r;
  }
  void cancel(eng::HttpRequest&) override {}
  size_t openCount() const override { return 0; }
};

struct Stage {
  SilentTransport transport;
  std::unique_ptr<eng::World> world;
  game::Main* main = nullptr;
  game::Character* player = nullptr;

  Stage() {
    game::registerComponents();
    eng::WorldDef def;
    def.headless = true;
    def.assetRoot = std::filesystem::path(SCHOOL_ASSET_DIR);
    world = std::make_unique<eng::World>(def);
    game::Main::resetAllStatics();
    game::Main::resetSceneStatics();
    main = &world->createObject("Main").addComponent<game::Main>();
    main->loadComplete = true;
    for (int i = 0; i <= game::Main::playerNo; ++i) {
      eng::SceneObject& o = world->createObject("ch" + std::to_string(i));
      game::Character& c = o.addComponent<game::Character>();
      world->createObject("RightHand", &o);
      c.main = main;
      game::Main::appendCharacter(&o, &c);
      c.setEnabled(false);
      c.playerRightHand = o.find("RightHand");
    }
    player = game::Main::character(game::Main::playerNo);
    main->share.baseUrl = "http://fuzz.test/";
    main->share.transport = &transport;
    main->env1.uniqueStr = "Xy7";
    main->env1.ghostMax = 10;
    eng::SceneObject& field = world->createObject("NameField");
    main->ChatNameField = &field.addComponent<eng::InputField>();
    main->ChatNameField->setText("Bob");
    for (int i = 0; i < 10; ++i) main->setupGhostSlot(i);
    world->step();
  }
};

}  // namespace

// A reply is read within the share service's body cap.
SCHOOL_FUZZ_TARGET(share_replies, 256 * 1024) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::LogCapture quiet;
  Stage s;
  game::Main& m = *s.main;

  m.placeGhosts(text);
  for (size_t i = 0; i < 10; ++i) {
    const eng::SceneObject* ghost = m.netGhost[i].get();
    fuzz::check(ghost != nullptr, "every used slot holds its ghost");
    const eng::Vec3 p = ghost->position();
    for (float v : {p.x, p.y, p.z})
      fuzz::check(std::isfinite(v) && std::fabs(v) <= game::share::kCoordinateLimit, "a ghost stands within bounds");
    const auto* a = m.netGhostName[i]->getComponent<eng::TextMesh>();
    const auto* b = m.netGhostName2[i]->getComponent<eng::TextMesh>();
    fuzz::check(a && b && a->text() == b->text(), "both labels agree");
  }

  m.handleCommands(text);
  if (const eng::SceneObject* held = s.player->holdItem.get()) {
    bool tableFood = false;
    for (size_t k = 0; k <= 12; ++k) tableFood = tableFood || held->name() == game::Character::foods[k];
    fuzz::check(tableFood, "only a table food lands in the hand");
    fuzz::check(s.player->isItemHave >= 0 && s.player->isItemHave <= 12, "the held food is one of the table");
  }
  s.world->step();
  game::Main::resetAllStatics();
  return 0;
}

