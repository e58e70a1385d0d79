// Fuzz target of a canvas file: any text loaded as the interface is (a scene file of widgets),
// then laid out, hit by a grid of pointer presses over the reference screen, every button clicked
// and every input field typed into through the headless driver, and a frame run.
//
// A text is loaded whole or refused with a SceneLoadError that names the file; what the driver
// finds under a point is an object under a canvas; nothing the widgets hold makes a frame fail.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "tests/fuzz/fuzz_target.h"

SCHOOL_FUZZ_TARGET(canvas_file, 32 * 1024) {
  static const bool registered = (game::registerComponents(), true);
  (void)registered;
  const std::string_view text = fuzz::text(data, size);
  eng::LogCapture quiet;
  game::Main::resetAllStatics();
  {
    eng::WorldDef def;
    def.seed = 5;
    def.assetRoot = std::filesystem::path(SCHOOL_ASSET_DIR);
    eng::World world(def);
    eng::Ui& ui = world.service<eng::Ui>();
    try {
      eng::loadSceneText(world, text, "canvas.json");
    } catch (const eng::SceneLoadError& e) {
      fuzz::check(std::string_view(e.what()).starts_with("canvas.json: "), "a canvas fault names the file");
      return 0;
    }
    world.step();
    ui.layout();
    for (float x = 0.0f; x <= 1280.0f; x += 160.0f)
      for (float y = 0.0f; y <= 720.0f; y += 90.0f)
        if (eng::SceneObject* hit = ui.raycast(eng::Vec2(x, y)))
          fuzz::check(eng::detail::uiFrameOf(*hit).has_value(), "a pointer finds only objects under a canvas");
    std::vector<std::string> buttons, fields;
    world.forEachObject([&](eng::SceneObject& o) {
      if (o.getComponent<eng::Button>()) buttons.push_back(o.path());
      if (o.getComponent<eng::InputField>()) fields.push_back(o.path());
    });
    for (const std::string& path : buttons) ui.click(path);
    for (const std::string& path : fields) ui.type(path, "さくら, \"hi\"\n");
    ui.press(0, eng::Vec2(640.0f, 360.0f));
    ui.drag(0, eng::Vec2(700.0f, 300.0f));
    ui.release(0, eng::Vec2(700.0f, 300.0f));
    world.step();
  }
  game::Main::resetAllStatics();
  return 0;
}
