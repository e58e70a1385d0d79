#include "game/combat/explosives.h"

#include "engine/core/scene_file.h"

namespace game {

void TimeBomb::registerComponent() {
  eng::registerComponent<TimeBomb>("TimeBomb", [](TimeBomb& b, const eng::FieldReader&) { b.trigger = false; });
}

void Mime::registerComponent() {
  eng::registerComponent<Mime>("Mime", [](Mime& m, const eng::FieldReader&) { m.trigger = false; });
}

}  // namespace game
