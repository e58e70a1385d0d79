// Fuzz target of the input script reader: any text as a whole script, then eight frames of a
// world with an interface driven by it.
//
// A text is read whole or refused with a ScriptError naming the file and the line; a script
// read puts only values the game can use into the input (axes in -1..1, a unit gyroscope
// attitude, finite pointer positions, a screen of at least one pixel), and every event fires once.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/ui/ui.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

bool finite(eng::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void checkState(const eng::InputDeviceState& s) {
  for (const auto& [name, value] : s.axes)
    fuzz::check(std::isfinite(value) && value >= -1.0f && value <= 1.0f, "axes stay in -1..1");
  const float length = std::sqrt(s.gyroAttitude.x * s.gyroAttitude.x + s.gyroAttitude.y * s.gyroAttitude.y +
                                 s.gyroAttitude.z * s.gyroAttitude.z + s.gyroAttitude.w * s.gyroAttitude.w);
  fuzz::check(std::abs(length - 1.0f) < 1e-3f, "the gyroscope attitude is a unit rotation");
  fuzz::check(s.screenWidth >= 1 && s.screenHeight >= 1, "the screen has pixels");
}

}  // namespace

SCHOOL_FUZZ_TARGET(input_script, 16 * 1024) {
  const std::string_view text = fuzz::text(data, size);
  eng::LogCapture quiet;
  std::unique_ptr<eng::ScriptedInput> script;
  try {
    script = std::make_unique<eng::ScriptedInput>(text, "fuzz.script");
  } catch (const eng::ScriptError& e) {
    const std::string_view what = e.what();
    fuzz::check(what.starts_with("fuzz.script:") && what.size() > 12 && what[12] >= '1' && what[12] <= '9',
                "a script fault names the file and the line");
    return 0;
  }
  const size_t pending = script->pendingCount();
  std::vector<eng::InputEvent> events;
  eng::InputDeviceState state;
  eng::World world{eng::WorldDef{}};
  eng::ScriptedInput& source = *script;
  for (int frame = 0; frame < 8; ++frame) {
    const size_t before = events.size();
    source.poll(world, state, events);
    for (size_t i = before; i < events.size(); ++i)
      if (events[i].kind != eng::InputEvent::Kind::Click && events[i].kind != eng::InputEvent::Kind::Type)
        fuzz::check(finite(events[i].position), "pointer positions are finite");
    checkState(state);
    world.step();
  }
  fuzz::check(source.pendingCount() + events.size() <= pending, "every event fires once");

  // The same script driving a world's input and interface.
  eng::World driven{eng::WorldDef{}};
  driven.service<eng::Ui>();
  driven.service<eng::Input>().setSource(std::move(script));
  for (int frame = 0; frame < 8; ++frame) {
    driven.step();
    checkState(driven.service<eng::Input>().state());
  }
  return 0;
}
