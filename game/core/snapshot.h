#pragma once
// The world snapshot that `school run --dump` writes: one JSON object whose members come in a
// fixed order, so two runs with the same seed, flags and data folder give the same bytes.
//
//   frame, time   the frame count and the frame time in seconds
//   objects       every object depth first: path, own active flag, activity in the hierarchy,
//                 world position and rotation (Euler degrees)
//   main          the manager's record (statics first, then the instance fields, in the order
//                 of main.h), with the live records env1 and mis1 in the text form the save
//                 store writes, and the snow materials as name, shader and "_Snow";
//                 "reputation" (70 rows of 70 opinions) only when asked for
//   characters    one entry per cast slot, null for an emptied one: the record's fields in the
//                 order of character.h (the state routine `routine` and the animator `anim` as
//                 the names of what they run, null for none), then name, stateName, position,
//                 rotation (yaw), active, paints (blood paints on its model), and the look
//                 shown: bodyMesh, bodyMaterials, hair and glasses by name (null for none)
//   texts         every non-empty text widget and text mesh that is shown: path and text
//   cameras       every enabled camera that is active: path, position, rotation, field of view
//                 and whether it is the main camera
//   routines      how many are alive, the manager's and each character's by name
//   chairs        every chair that one character can hold: its object's path and reserveNo
//   oneRooms      every one-room flat and its anchors
//   combat        shots in flight, blood pools, bombs and mines, and the scene's combat counts
//   itemComponents, items   the item and furniture behaviours, every catalogued item
//   world         the doors, the bus, the wheels, the animals, the ball, the town and the fence
//   behaviours    only without a game manager (a test scene of its own): every behaviour of the
//                 test scenes with its fields and its object's animator (testscenes/scene_fields.h)
//
// Numbers and flags are written as they are, floats by their shortest decimal that reads back
// to the same float (a non-finite one as null), vectors as [x, y, z], references to objects and
// components as the object's path or null. Resources (materials, meshes, clips, sprites), the
// text tables, the timelines, the stored game slots and the counters kept for tests are not in
// it.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace eng {
class World;
}

namespace game {

class Character;

struct SnapshotOptions {
  bool reputation = false;  // write the opinion matrix under "main"
};

// The whole snapshot. A world without the game scene (no "/Main") still gives the objects, the
// statics of Main, the texts and the cameras.
nlohmann::ordered_json worldSnapshot(const eng::World& world, const SnapshotOptions& options = {});

// The snapshot as its file holds it: indented by two spaces, ending in a newline; text that is
// not valid UTF-8 (a typed name) is written with U+FFFD in place of the bad bytes.
std::string snapshotText(const eng::World& world, const SnapshotOptions& options = {});

// One character's entry of "characters".
nlohmann::ordered_json characterSnapshot(const Character& c);

// The name of a Character::st code ("gotoClassRoom" ...); empty for a number that is none.
std::string_view stateName(int state);

}  // namespace game
