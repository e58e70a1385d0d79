#include "game/world/one_room.h"

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"

namespace game {

void registerOneRoom() {
  eng::registerComponent<OneRoom>("OneRoom", [](OneRoom& r, const eng::FieldReader& f) {
    r.home = eng::Ref<eng::SceneObject>(&f.object("home"));
    r.chair = eng::Ref<eng::SceneObject>(&f.object("chair"));
    r.bed = eng::Ref<eng::SceneObject>(&f.object("bed"));
  });
}

}  // namespace game
