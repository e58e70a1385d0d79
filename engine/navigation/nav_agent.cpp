/*
 * Holds a scene object to the navigation mesh. Each late update looks up the mesh point nearest to
 * wherever the object now stands, remembers it in meshPosition_ and, if enabled, moves and turns
 * the object. Path and ray queries start from that remembered point while onMesh_ is set.
 */
#include "engine/navigation/nav_agent.h"

#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace eng {

void NavMeshAgent::onStart() {
  snap(false);
  lastFrame_ = world().time().frameCount();
}

// If the last late update ran in frame 10, frame 11 passes (11 > 11 is false), while frame 15
// snaps again, without turning.
void NavMeshAgent::update() {
  // Behaviours hear nothing when switched off or on; a frame without a late update means the
  // agent was off, so it is put back on the mesh before the game plans from where it stands.
  if (world().time().frameCount() > lastFrame_ + 1) snap(false);
}

void NavMeshAgent::lateUpdate() {
  snap(true);
  lastFrame_ = world().time().frameCount();
}

void NavMeshAgent::snap(bool turn) {
  SceneObject& o = object();
  const Vec3 at = o.position();
  const NavMesh& mesh = world().service<Navigation>().mesh();
  if (!mesh.ready()) {
    if (!std::exchange(warnedNoMesh_, true))
      logWarning("NavMeshAgent on '%s': no navigation mesh is built; build it at load (Navigation::buildFromScene)",
                 o.path().c_str());
    // Clearing onMesh_ also keeps the next successful snap from turning the agent, as
    // meshPosition_ is then no mesh point.
    onMesh_ = false;
    meshPosition_ = at;
    return;
  }
  const NavHit hit = mesh.nearestPoint(at, snapDistance_, areaMask_);
  if (!hit.found()) {
    if (!std::exchange(warnedOffMesh_, true))
      logWarning("NavMeshAgent on '%s' is more than %.2f m from the navigation mesh at (%.2f, %.2f, %.2f); "
                 "warp it onto the mesh",
                 o.path().c_str(), static_cast<double>(snapDistance_), static_cast<double>(at.x),
                 static_cast<double>(at.y), static_cast<double>(at.z));
    onMesh_ = false;
    meshPosition_ = at;
    return;
  }
  // Has to run before meshPosition_ is overwritten, as the heading is the step from the old point
  // to the new. Height is dropped to keep the agent upright, and steps up to 1 mm (squared, 1e-6)
  // are too short to give a direction.
  if (turn && updateRotation_ && onMesh_) {
    Vec3 step = hit.position - meshPosition_;
    step.y = 0.0f;
    if (glm::dot(step, step) > 1e-6f) o.setRotation(lookRotation(step));
  }
  onMesh_ = true;
  meshPosition_ = hit.position;
  if (updatePosition_) o.setPosition(hit.position);
}

// Moves the object even when updatePosition_ is off; on failure nothing changes. Updating
// meshPosition_ here keeps the next snap from reading the jump as a step to turn along.
bool NavMeshAgent::warp(Vec3 position) {
  const NavHit hit = world().service<Navigation>().nearestPoint(position, snapDistance_, areaMask_);
  if (!hit.found()) return false;
  onMesh_ = true;
  meshPosition_ = hit.position;
  object().setPosition(hit.position);
  return true;
}

NavPath NavMeshAgent::calculatePath(Vec3 target) const {
  return world().service<Navigation>().findPath(onMesh_ ? meshPosition_ : object().position(), target, areaMask_);
}

NavRayHit NavMeshAgent::raycast(Vec3 target) const {
  return world().service<Navigation>().raycast(onMesh_ ? meshPosition_ : object().position(), target, areaMask_);
}

void registerNavigationComponents() {
  registerComponent<NavMeshAgent>("NavMeshAgent", [](NavMeshAgent& a, const FieldReader& f) {
    a.setEnabled(f.boolean("enabled", true));
    a.setUpdatePosition(f.boolean("updatePosition", true));
    a.setUpdateRotation(f.boolean("updateRotation", true));
    const float snap = f.number("snapDistance", 2.0f);
    // The negated test catches NaN as well as zero and negative values.
    if (!(snap > 0.0f)) f.fail("snapDistance", "must be a positive number of metres");
    a.setSnapDistance(snap);
    a.setAreaMask(f.integer("areaMask", kNavAllAreas));
  });
}

}  // namespace eng
