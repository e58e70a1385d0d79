#include "game/world/chair.h"

#include "engine/core/scene_file.h"

namespace game {

void chair::registerComponent() {
  eng::registerComponent<chair>("chair", [](chair& c, const eng::FieldReader&) { c.reserveNo = -1; });
}

}  // namespace game
