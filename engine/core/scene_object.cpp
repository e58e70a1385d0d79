/*
 * Implements a node of the scene tree: links to parent and children, activity, a lazily computed
 * world transform, and ownership of components. Setters store local values and mark the subtree
 * stale; reads below a root recompute the world matrix, rotation and scale when they are stale,
 * refreshing stale ancestors first. A root answers pose reads from its local values. Changes also
 * bump version counters in the World and put the object on the World's lists of moved or
 * activity-changed objects, which hold raw pointers.
 */
#include "engine/core/scene_object.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace eng {

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Components go while the object is whole, so their destructors may still read it.
  while (!components_.empty()) components_.pop_back();
  // The World's lists hold bare pointers, so an object still queued must take itself out before
  // its memory goes.
  if (poseQueued_) std::erase(world_->moved_, this);
  if (activityQueued_) std::erase(world_->activityChanged_, this);
}

// Recomputes the cached hierarchy flag from this object's own flag and its parent's cached one, so
// the parent must be up to date first. An unchanged result ends the walk, because the children
// depend on nothing else above them.
void SceneObject::refreshActivity() {
  const bool now = active_ && (!parent_ || parent_->activeHier_);
  if (now == activeHier_) return;
  activeHier_ = now;
  for (SceneObject* ch : children_) ch->refreshActivity();
}

void SceneObject::setActive(bool active) {
  if (active_ == active) return;
  const bool was = activeInHierarchy();
  active_ = active;
  refreshActivity();
  ++world_->activityVersion_;
  world_->noteActivityChange(*this);
  // Only a real loss of activity is passed on: switching off an object already inactive through
  // its parent tells its behaviours nothing.
  if (was && !activeInHierarchy()) onHierarchyActivityChanged(true);
}

void SceneObject::onHierarchyActivityChanged(bool wasActive) {
  if (!wasActive) return;
  for (const auto& c : components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) world_->behaviourLostActivity(*b);
  // A child whose own flag is off was inactive before this change, so its subtree has lost nothing
  // and is skipped.
  for (SceneObject* ch : children_)
    if (ch->active_) ch->onHierarchyActivityChanged(true);
}

void SceneObject::setName(std::string name) {
  name_ = std::move(name);
  ++world_->structureVersion_;
}

// Leaves the object in neither a child list nor the root list; setParent must insert it again
// straight afterwards.
void SceneObject::detachFromParent() {
  ++world_->structureVersion_;
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it != list.end()) list.erase(it);
  parent_ = nullptr;
  refreshActivity();
  ++world_->activityVersion_;
  world_->noteActivityChange(*this);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  // Going under itself or a descendant would close a loop, and the walks up the parent chain would
  // never end.
  if (parent && (parent == this || parent->isChildOf(*this))) {
    logWarning("setParent: '%s' cannot go under its own descendant '%s'; parent left unchanged", path().c_str(),
               parent->path().c_str());
    return;
  }
  if (parent && parent->world_ != world_) {
    logWarning("setParent: '%s' and '%s' belong to different worlds; parent left unchanged", path().c_str(),
               parent->path().c_str());
    return;
  }
  // Activity and world pose must be read before detaching, since afterwards the object reads as a
  // root and its local values would pass for world ones.
  const bool was = activeInHierarchy();
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();
  detachFromParent();
  parent_ = parent;
  refreshActivity();
  ++world_->activityVersion_;
  world_->noteActivityChange(*this);
  (parent ? parent->children_ : world_->roots_).push_back(this);
  markWorldDirty();
  if (keepWorldPose) {
    setPosition(wp);
    setRotation(wr);
    const Vec3 ps = parent ? parent->lossyScale() : Vec3(1.0f);
    // Divides out the new parent's scale per axis: world scale 6 under a parent of 2 stores 3. An
    // axis where the parent's scale is 0 keeps 6, avoiding the division.
    localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    markWorldDirty();
  }
  // Compared only after the move is complete, so the brief spell as a root, which can switch the
  // object on, notifies no behaviour.
  if (was && !activeInHierarchy()) onHierarchyActivityChanged(true);
}

SceneObject* SceneObject::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int SceneObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : world_->roots_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Descends one segment per pass, taking the first child of that name without backtracking: with
// two children "A", "A/B" is looked up only under the first. An empty path gives null; a trailing
// slash is ignored.
SceneObject* SceneObject::find(std::string_view relativePath) const {
  const SceneObject* at = this;
  while (!relativePath.empty()) {
    const size_t slash = relativePath.find('/');
    const std::string_view segment = relativePath.substr(0, slash);
    relativePath = slash == std::string_view::npos ? std::string_view{} : relativePath.substr(slash + 1);
    const SceneObject* next = nullptr;
    for (const SceneObject* ch : at->children_)
      if (ch->name_ == segment) {
        next = ch;
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return at == this ? nullptr : const_cast<SceneObject*>(at);
}

// Depth first: a child's whole subtree is searched before its next sibling, so a deep match can
// win over a shallower one. The object itself is not tested.
SceneObject* SceneObject::findDeep(std::string_view name) const {
  for (SceneObject* ch : children_) {
    if (ch->name_ == name) return ch;
    if (SceneObject* hit = ch->findDeep(name)) return hit;
  }
  return nullptr;
}

SceneObject& SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

bool SceneObject::isChildOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

std::string SceneObject::path() const {
  if (!parent_) return "/" + name_;
  return parent_->path() + "/" + name_;
}

// The local matrix is the rotation's columns scaled, then the position; composed with the
// parent's as two affine matrices. This gives the numbers a product of full 4x4 translation,
// rotation and scale matrices gives, at a fraction of the work: the products with the zeros and
// ones of the last row are left out.
void SceneObject::refreshWorld() const {
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  const Vec4 c0(r[0] * localScale_.x, 0.0f), c1(r[1] * localScale_.y, 0.0f), c2(r[2] * localScale_.z, 0.0f);
  if (parent_) {
    // A clean object must never hang below a stale one, since marking stops at stale objects;
    // hence the parent is refreshed first.
    if (parent_->worldDirty_) parent_->refreshWorld();
    const Mat4& p = parent_->localToWorld_;
    localToWorld_[0] = p[0] * c0.x + p[1] * c0.y + p[2] * c0.z;
    localToWorld_[1] = p[0] * c1.x + p[1] * c1.y + p[2] * c1.z;
    localToWorld_[2] = p[0] * c2.x + p[1] * c2.y + p[2] * c2.z;
    localToWorld_[3] = p[0] * localPosition_.x + p[1] * localPosition_.y + p[2] * localPosition_.z + p[3];
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    // A per-axis product that ignores rotation; shear from a rotated child under an unevenly
    // scaled parent shows only in the matrix.
    worldScale_ = parent_->worldScale_ * localScale_;
  } else {
    localToWorld_[0] = c0;
    localToWorld_[1] = c1;
    localToWorld_[2] = c2;
    localToWorld_[3] = Vec4(localPosition_, 1.0f);
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  worldDirty_ = false;
}

Mat4 SceneObject::localToWorld() const {
  if (worldDirty_) refreshWorld();
  return localToWorld_;
}

// An object whose matrix is already stale has stale descendants, and each of them was marked
// (its version moved on, its follower told) when it went stale: the marking stops there. The
// object itself is always marked, because a root's own reads never refresh its matrix.
void SceneObject::markWorldDirty() {
  ++poseVersion_;
  queueForFollower();
  if (worldDirty_) return;
  worldDirty_ = true;
  for (SceneObject* ch : children_) ch->markWorldDirty();
}

void SceneObject::setLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  ++world_->layerVersion_;
  // A layer change reaches the follower through the same queue as a move, but leaves the pose
  // version alone.
  queueForFollower();
}

void SceneObject::queueForFollower() {
  // The flag keeps an object in the list at most once, however often it changes; a negative entry
  // means nothing follows it.
  if (poseFollowEntry_ < 0 || poseQueued_) return;
  poseQueued_ = true;
  world_->moved_.push_back(this);
}

uint64_t SceneObject::poseVersion() const {
  // Refreshing re-arms the marking. Were the object and its parent left stale at version 5, a
  // further move of the parent would stop there and the version would still read 5.
  if (parent_ && worldDirty_) refreshWorld();
  return poseVersion_;
}

void SceneObject::setPoseFollowEntry(int entry) {
  poseFollowEntry_ = entry;
  if (entry < 0 && poseQueued_) {
    std::erase(world_->moved_, this);
    poseQueued_ = false;
  }
}

Vec3 SceneObject::transformPoint(Vec3 local) const { return Vec3(localToWorld() * Vec4(local, 1.0f)); }

// Needs an invertible matrix, so no scale on the chain may be 0; setPosition relies on this for
// objects with a parent.
Vec3 SceneObject::inverseTransformPoint(Vec3 world) const {
  return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1.0f));
}

Vec3 SceneObject::position() const {
  if (!parent_) return localPosition_;
  if (worldDirty_) refreshWorld();
  return Vec3(localToWorld_[3]);
}

void SceneObject::setPosition(Vec3 p) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  markWorldDirty();
}

Quat SceneObject::rotation() const {
  if (!parent_) return localRotation_;
  if (worldDirty_) refreshWorld();
  return worldRotation_;
}

void SceneObject::setRotation(Quat q) {
  // World rotation is parent times local, so the parent's is undone on the left: a parent turned
  // 90 degrees about y and a target of 120 store 30. Normalising stops rounding error from
  // building up.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  markWorldDirty();
}

Vec3 SceneObject::lossyScale() const {
  if (!parent_) return localScale_;
  if (worldDirty_) refreshWorld();
  return worldScale_;
}

// The reference is taken before the move empties the pointer. Owner, list entry and registration
// are all in place before onAttach runs, so it can already use them.
void SceneObject::attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  if (auto* b = dynamic_cast<Behaviour*>(&ref)) {
    ref.isBehaviour_ = true;
    world_->registerBehaviour(*b);
  }
  ref.onAttach();
}

}  // namespace eng
