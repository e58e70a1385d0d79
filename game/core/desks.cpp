// Seats, desks and classes: the class-room chair and desk of every student, the desk at each
// class teacher's place, and which seat object and class belong to a character number.
#include <string>
#include <string_view>

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

namespace {

eng::SceneObject* furnitureUnder(eng::SceneObject* pa, std::string_view path, eng::Vec3 localPos) {
  eng::SceneObject* o = pa->world().resources().instantiate(path, pa);
  if (!o) return nullptr;
  Tools::StripClone(o);
  o->setRotation(pa->rotation());
  o->setLocalPosition(localPos);
  o->setLocalScale(eng::Vec3(5.0f));
  return o;
}

}  // namespace

void Main::SetDeskChair(eng::SceneObject* pa, int no2) {
  // A student without a class-room seat (the scene lacked it) gets no furniture.
  if (!pa) return;
  eng::SceneObject* chair = furnitureUnder(pa, "Chair", eng::Vec3(0.0f, 0.0f, -1.4f));
  eng::SceneObject* desk = furnitureUnder(pa, "desk02", eng::Vec3(0.0f, 0.02f, -0.5f));
  if (chair) chair->setParent(nullptr, true);
  if (desk) desk->setParent(nullptr, true);
  // From here on the seat mark moves with its chair (a chair pushed about takes the seat along).
  if (chair) pa->setParent(chair, true);
  if (Character* c = character(no2)) {
    c->myChair = chair;
    c->myDesk = desk;
  }
}

void Main::SetTeacherDesk(eng::SceneObject* pa) {
  if (!pa) return;
  furnitureUnder(pa, "desk01", eng::Vec3(0.32f, 0.0f, 2.22f));
}

eng::SceneObject* Main::getMyDesk(int no) const {
  eng::World& w = world();
  if (const Character* c = character(no)) {
    switch (c->type) {
      case 2: return w.find("/School/shopChair");
      case 3: return w.find("/School/TeacherRoom/Chair (6)");
      case 4: return w.find("/WayPoint/nurse");
      default: break;
    }
  }
  if (no >= TeacherStartNo && no < TeacherStartNo + classMax) {
    const int room = no - TeacherStartNo;
    return w.find(room == 0 ? std::string("/School/ClassRoom/Teacher")
                            : "/School/ClassRoom (" + std::to_string(room) + ")/Teacher");
  }
  // Only students have an entry; a number past the list, or a seat the scene lacked, has none.
  if (no < 0 || no >= static_cast<int>(studentChair.size())) return nullptr;
  return studentChair[static_cast<size_t>(no)].get();
}

int Main::getMyClassNo(int no2) {
  if (no2 >= TeacherStartNo && no2 < TeacherStartNo + classMax) return no2 - TeacherStartNo + 1;
  for (int k = 1; k < classMax; ++k)
    if (no2 < k * classStudentMax) return k;
  return classMax;
}

// The character's own view of the same seats, by the type of character no2: the principal's and
// the nurse's places are the ones its start-up bound (principalDesk, nurse).
eng::SceneObject* Character::getMyDesk(int no2) const {
  const Character* c = Main::character(no2);
  switch (c ? c->type : 0) {
    case 1:
      if (no2 >= Main::TeacherStartNo && no2 < Main::TeacherStartNo + Main::classMax) {
        const int room = no2 - Main::TeacherStartNo;
        return object().world().find(room == 0 ? std::string("/School/ClassRoom/Teacher")
                                               : "/School/ClassRoom (" + std::to_string(room) + ")/Teacher");
      }
      return nullptr;
    case 2: return object().world().find("/School/shopChair");
    case 3: return principalDesk.get();
    case 4: return nurse.get();
    default: break;
  }
  if (no2 < 0 || no2 >= static_cast<int>(Main::studentChair.size())) return nullptr;
  return Main::studentChair[static_cast<size_t>(no2)].get();
}

}  // namespace game
