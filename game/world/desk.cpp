/*
 * Ties a desk to a student by the distance between chair and desk, then polls whether the props
 * should be visible. The owner is looked up once in onStart, so a chair moved later does not
 * change it. update counts down and calls check, which combines the lesson clock with where the
 * student is.
 */
#include "game/world/desk.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

namespace {

float acrossFloor(eng::Vec3 a, eng::Vec3 b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Tested first so that repeated checks do not call setActive on an object already in the wanted
// state.
void show(eng::SceneObject* o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

void desk::onStart() {
  if (eng::SceneObject* m = world().find("/Main")) main = m->getComponent<Main>();
  show(ob1.get(), false);
  show(ob2.get(), false);
  owner = findOwner();
}

int desk::findOwner() const {
  const eng::Vec3 at = object().position();
  // The smaller of the two bounds keeps the index inside the chair table and below TeacherStartNo.
  const int count = std::min(static_cast<int>(Main::studentChair.size()), Main::TeacherStartNo);
  for (int i = 0; i < count; ++i) {
    const eng::SceneObject* seat = Main::studentChair[static_cast<size_t>(i)].get();
    if (seat && acrossFloor(seat->position(), at) <= ownerRange + ownerTolerance) return i;
  }
  return -1;
}

bool desk::lessonStart(float datetime) {
  static constexpr int kHours[] = {8, 9, 10, 11, 13, 14};
  for (int h : kHours) {
    // For hour 9 the window runs from 32400 to just under 34200 seconds.
    const float from = static_cast<float>(h) * 3600.0f;
    if (datetime >= from && datetime < from + 1800.0f) return true;
  }
  return false;
}

void desk::update() {
  timer -= world().time().deltaTime();
  if (timer > 0.0f) return;
  timer = interval;
  check();
}

void desk::check() {
  Character* c = owner >= 0 ? Main::character(owner) : nullptr;
  const Main* m = main.get();
  const bool lesson = m && lessonStart(m->datetime);
  // Nearness alone is not enough: taikuNo must be 0 as well.
  const bool seated =
      c && c->taikuNo == 0 && acrossFloor(c->object().position(), object().position()) <= seatedRange;
  const bool on = lesson && seated;
  show(ob1.get(), on);
  show(ob2.get(), on);
  if (c) show(c->ob1.get(), on);
}

void desk::registerComponent() {
  eng::registerComponent<desk>("desk", [](desk& d, const eng::FieldReader& f) {
    d.ob1 = f.optionalObject("ob1");
    d.ob2 = f.optionalObject("ob2");
  });
}

}  // namespace game
