// share_demo [ASSETS]: two headless players, A and B, meet through the loopback share server,
// each run in turn with its own data folder. B posts its place from the ghost window; A sees
// B's ghost, gives it a cola and sends a chat line; B, back again, reads A's line, sees A's
// ghost and finds the cola in its hand. Prints what each saw; exits 0 when all of it happened.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "app/cli.h"
#include "app/run.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tools/share_server/share_server.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxFrames = 60 * 40;  // no step of the demo waits longer than this

struct Player {
  std::unique_ptr<eng::World> world;
  game::Main* main() const { return game::Main::current(); }
  game::Character* me() const { return game::Main::character(game::Main::playerNo); }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world->step();
  }
  bool stepUntil(const std::function<bool()>& done) {
    for (int i = 0; i < kMaxFrames; ++i) {
      if (done()) return true;
      world->step();
    }
    return done();
  }
  void click(const char* path) { world->service<eng::Ui>().click(path); }
  void type(const char* path, const char* text) { world->service<eng::Ui>().type(path, text); }
  // Button A of the pad, down and up a frame apart.
  void pressA() {
    const uint64_t f = world->time().frameCount();
    const std::string script = "@" + std::to_string(f + 1) + " button \"joystick button 0\" down\n@" +
                               std::to_string(f + 3) + " button \"joystick button 0\" up\n";
    world->service<eng::Input>().setSource(std::make_unique<eng::ScriptedInput>(script, "demo"));
    step(4);
  }
  std::string chatText() const {
    const eng::SceneObject* o = world->findIncludingInactive("/Canvas/Chat/Text");
    const eng::Text* t = o ? o->getComponent<eng::Text>() : nullptr;
    return t ? t->text() : std::string();
  }
  std::string ghostLabel(int slot) const {
    const eng::SceneObject* o = main()->netGhostName[static_cast<size_t>(slot)].get();
    const eng::TextMesh* t = o ? o->getComponent<eng::TextMesh>() : nullptr;
    return t ? t->text() : std::string();
  }
};

Player open(const fs::path& assets, const fs::path& data, const std::string& url) {
  app::RunOptions o;
  o.assetRoot = assets;
  o.dataDir = data;
  o.shareUrl = url;
  Player p;
  p.world = app::openSchool(o, true, std::cerr, {});
  if (!p.world) return p;
  // The title menu's start button once loading has ended.
  p.stepUntil([&p] { return p.main() && p.main()->loadComplete; });
  p.step(10);
  p.click("/Canvas/StartMenu/Button1");
  p.step(30);
  return p;
}

int ghostSlotNamed(const Player& p, const std::string& prefix) {
  for (int i = 0; i < game::Main::ghostCount; ++i)
    if (p.main()->netGhostKey[static_cast<size_t>(i)].rfind(prefix, 0) == 0) return i;
  return -1;
}

bool report(bool ok, const char* what) {
  std::printf("  %s %s\n", ok ? "ok  " : "FAIL", what);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path assets = argc > 1 ? fs::path(argv[1]) : fs::path(SCHOOL_ASSET_DIR);
  const fs::path root = fs::temp_directory_path() / ("school-share-demo-" + std::to_string(::getpid()));
  fs::remove_all(root);
  tools::ShareServer server;
  if (server.start(0) < 0) {
    std::fprintf(stderr, "share_demo: the share server could not listen\n");
    return 1;
  }
  std::printf("share server at %s\n", server.baseUrl().c_str());
  bool ok = true;

  // B posts its place from the ghost window and leaves.
  {
    Player b = open(assets, root / "B", server.baseUrl());
    if (!b.world) return 1;
    b.click("/Canvas/Game/Button9");
    b.step();
    b.type("/Canvas/Ghost/NameField", "B");
    b.click("/Canvas/Ghost/Button");
    b.stepUntil([&server] { return server.countOf("pos") >= 1; });
    b.step(30);
    b.click("/Canvas/Ghost/Button (2)");
    b.step();
    std::printf("B posted its place\n");
  }

  // A sees B's ghost, gives it a cola, then chats.
  {
    Player a = open(assets, root / "A", server.baseUrl());
    if (!a.world) return 1;
    a.click("/Canvas/Game/Button9");
    a.step();
    a.type("/Canvas/Ghost/NameField", "A");
    const bool sawB = a.stepUntil([&a] { return ghostSlotNamed(a, "B:") >= 0; });
    std::printf("A saw:\n");
    ok &= report(sawB, "B's ghost");
    if (sawB) {
      const int slot = ghostSlotNamed(a, "B:");
      eng::SceneObject* ghost = a.main()->netGhost[static_cast<size_t>(slot)].get();
      std::printf("  B's ghost \"%s\" in slot %d\n", a.ghostLabel(slot).c_str(), slot);
      // A cola in A's hand, A beside the ghost, and button A.
      game::Character* me = a.me();
      if (me->holdItem) me->itemDelete();
      eng::SceneObject* cola = a.world->resources().instantiate("foods/Cola", me->object().position(), eng::kIdentity);
      game::Tools::StripClone(cola);
      me->itemEquipRightHand(cola);
      a.stepUntil([&a, ghost] {
        a.me()->object().setPosition(ghost->position() + eng::Vec3(0.3f, 0.0f, 0.0f));
        return a.main()->netGhostIsItemHave[static_cast<size_t>(ghostSlotNamed(a, "B:"))] == -1;
      });
      a.me()->object().setPosition(ghost->position() + eng::Vec3(0.3f, 0.0f, 0.0f));
      a.pressA();
      const bool given = a.stepUntil([&server] { return !server.pendingCommands().empty(); });
      ok &= report(given, "the cola given to B's ghost");
      a.step(30);
    }
    a.click("/Canvas/Ghost/Button (2)");
    a.step();
    a.main()->onButtonClick(0, 8);
    a.step();
    a.type("/Canvas/Chat/TextField", "hello from A");
    a.click("/Canvas/Chat/Button");
    a.stepUntil([&server] { return server.countOf("add") >= 1 && server.countOf("pos") >= 3; });
    a.step(60);
    a.click("/Canvas/Chat/Button (1)");
    a.step();
  }

  // B reads A's line, sees A's ghost and receives the cola.
  {
    Player b = open(assets, root / "B", server.baseUrl());
    if (!b.world) return 1;
    b.main()->onButtonClick(0, 8);
    const bool line = b.stepUntil([&b] { return b.chatText().find("A: hello from A") != std::string::npos; });
    const bool sawA = b.stepUntil([&b] { return ghostSlotNamed(b, "A:") >= 0; });
    const bool cola = b.stepUntil([&b] {
      const game::Character* me = b.me();
      return me && me->holdItem && me->holdItem->name() == "Cola";
    });
    b.step(60);
    std::printf("B saw:\n");
    std::printf("  chat text \"%s\"\n", b.chatText().c_str());
    ok &= report(line, "A's chat line");
    ok &= report(sawA, "A's ghost");
    ok &= report(cola, "the cola in B's hand");
    ok &= report(server.pendingCommands().empty(), "the gift acknowledged");
  }

  server.stop();
  std::error_code ignored;
  fs::remove_all(root, ignored);
  std::printf(ok ? "share demo passed\n" : "share demo FAILED\n");
  return ok ? 0 : 1;
}
