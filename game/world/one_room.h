#pragma once
// The anchor of a one-room flat: the flats "/OneRooms/OneRoomM4" .. "M7" carry it for the
// characters 4 to 7 who live there. `home` is the object whose position is the resident's place
// at home, the end of the walk home; `chair` and `bed` are where the resident sits and sleeps.
#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace eng {
class SceneObject;
}

namespace game {

class OneRoom : public eng::Behaviour {
 public:
  eng::Ref<eng::SceneObject> home;
  eng::Ref<eng::SceneObject> chair;
  eng::Ref<eng::SceneObject> bed;
};

// Makes "OneRoom" known to scene files: {"type": "OneRoom", "home": "<path>", "chair": "<path>",
// "bed": "<path>"}, each the path of an object of the scene.
void registerOneRoom();

}  // namespace game
