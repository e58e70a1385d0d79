/*
 * Finds a character's flat by trying three scene paths in turn, and reads a flat's four anchors
 * from scene files. The search ends at the first path that resolves, so an object there without a
 * OneRoom hides a valid flat under a later path.
 */
#include "game/world/one_room.h"

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace game {

std::array<std::string, 3> flatPaths(int no) {
  const std::string n = std::to_string(no);
  return {"/OneRooms/OneRoomM" + n, "/OneRooms/OneRoomL" + n, "/OneRooms/OneRoomR" + n};
}

OneRoom* flatOf(const eng::World& world, int no) {
  for (const std::string& path : flatPaths(no)) {
    const eng::SceneObject* flat = world.find(path);
    if (!flat) continue;
    if (OneRoom* room = flat->getComponent<OneRoom>()) return room;
    // Shares its key with the warning below, so character 5 logs under "flat.5" whichever way the
    // lookup fails.
    eng::logWarningOnce("flat." + std::to_string(no), "flat: %s carries no OneRoom; character %d has no flat",
                        eng::quoted(path).c_str(), no);
    return nullptr;
  }
  eng::logWarningOnce("flat." + std::to_string(no), "flat: no %s, L%d or R%d; character %d has no flat",
                      eng::quoted(flatPaths(no)[0]).c_str(), no, no, no);
  return nullptr;
}

void registerOneRoom() {
  eng::registerComponent<OneRoom>("OneRoom", [](OneRoom& r, const eng::FieldReader& f) {
    r.home = eng::Ref<eng::SceneObject>(&f.object("home"));
    r.chair = eng::Ref<eng::SceneObject>(&f.object("chair"));
    r.bed = eng::Ref<eng::SceneObject>(&f.object("bed"));
    r.toilet = eng::Ref<eng::SceneObject>(&f.object("toilet"));
  });
}

}  // namespace game
