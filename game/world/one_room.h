#pragma once
// The anchors of a one-room flat, where characters 4 to 7 live: `home` is the object whose
// position is the resident's place at home (where the day starts and the walk home ends),
// `chair` and `bed` are where the resident sits and sleeps (the bed's name contains "bed"),
// `toilet` the flat's toilet. A plain record: the flat does nothing by itself.
#include <array>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace eng {
class SceneObject;
class World;
}

namespace game {

class OneRoom : public eng::Behaviour {
 public:
  eng::Ref<eng::SceneObject> home;
  eng::Ref<eng::SceneObject> chair;
  eng::Ref<eng::SceneObject> bed;
  eng::Ref<eng::SceneObject> toilet;
};

// The three names a flat of character `no` may go by, in the order they are tried:
// "/OneRooms/OneRoomM" + no, "/OneRooms/OneRoomL" + no, "/OneRooms/OneRoomR" + no.
std::array<std::string, 3> flatPaths(int no);

// The flat of character `no`: the OneRoom of the first of flatPaths(no) that exists. Null when
// none exists or the first that exists carries no OneRoom; the first miss of each character is
// logged once. Every user of the flats finds them here.
OneRoom* flatOf(const eng::World& world, int no);

// Makes "OneRoom" known to scene files: {"type": "OneRoom", "home": "<path>", "chair": "<path>",
// "bed": "<path>", "toilet": "<path>"}, each the path of an object of the scene.
void registerOneRoom();

}  // namespace game
