#pragma once
// A named, tagged, layered object of the scene with a parent, ordered children, a transform and
// components. The world owns every object; an object owns its components.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {

class Component;
class World;

class SceneObject final : public Object {
 public:
  SceneObject(World& world, std::string name);
  ~SceneObject() override;

  World& world() const { return *world_; }

  // Identity.
  const std::string& name() const { return name_; }
  void setName(std::string name);
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer);

  // Activity. Deactivating an object stops the routines and delayed calls of every behaviour
  // that stops being active in the hierarchy.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeHier_; }
  void setActive(bool active);
  // True once destroy() was called on it or an ancestor; it goes at the end of the frame.
  bool destroyPending() const { return destroyPending_; }

  // Hierarchy.
  SceneObject* parent() const { return parent_; }
  // Moves the object under `parent` (null: to the root). With `keepWorldPose` the world position,
  // rotation and (approximately) scale stay; without, the local values stay. Refuses cycles.
  void setParent(SceneObject* parent, bool keepWorldPose = true);
  const std::vector<SceneObject*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  SceneObject* child(int index) const;
  int siblingIndex() const;
  // Descendant by relative path "a/b/c" of child names, active or not; null when absent.
  SceneObject* find(std::string_view relativePath) const;
  // First descendant (depth first, not this object) with the name, active or not.
  SceneObject* findDeep(std::string_view name) const;
  SceneObject& root();
  bool isChildOf(const SceneObject& ancestor) const;
  // "/A/B/C" from the root.
  std::string path() const;

  // Transform: world pose.
  Vec3 position() const;
  void setPosition(Vec3 p);
  Quat rotation() const;
  void setRotation(Quat q);
  Vec3 eulerAngles() const { return eng::eulerAngles(rotation()); }
  void setEulerAngles(Vec3 deg) { setRotation(euler(deg)); }
  // Product of the scales up the hierarchy, ignoring rotation's shear.
  Vec3 lossyScale() const;
  // Moves on with every change of the world pose, an ancestor's included (and with the parent).
  // Reading it brings the world matrix up to date, so that the next move of an ancestor, which
  // stops marking at objects whose matrix is already stale, reaches this object again.
  uint64_t poseVersion() const;
  // A service that follows this object's world pose (the physics) keeps the number of its entry
  // for the object here (-1: nobody follows). While one is set, every change of the world pose,
  // an ancestor's included, and of the layer queues the object once on the world
  // (World::takeMovedObjects).
  int poseFollowEntry() const { return poseFollowEntry_; }
  void setPoseFollowEntry(int entry);
  // Transform: local pose.
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    markWorldDirty();
  }
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q) {
    q = glm::normalize(q);
    if (q == localRotation_) return;
    localRotation_ = q;
    markWorldDirty();
  }
  Vec3 localEulerAngles() const { return eng::eulerAngles(localRotation_); }
  void setLocalEulerAngles(Vec3 deg) {
    localRotation_ = euler(deg);
    markWorldDirty();
  }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) {
    if (s == localScale_) return;
    localScale_ = s;
    markWorldDirty();
  }
  void setPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
  }
  // Directions of the world pose.
  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  // Points and directions between this object's space and the world.
  Mat4 localToWorld() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }
  void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
  // Turns the object about a world axis by `degrees`.
  void rotate(Vec3 axis, float degrees) { setRotation(angleAxis(degrees, axis) * rotation()); }
  void lookAt(Vec3 worldPoint, Vec3 up = kUp) { setRotation(lookRotation(worldPoint - position(), up)); }

  // Components.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first from this object; inactive descendants only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (SceneObject* ch : children_)
      if (includeInactive || ch->activeSelf())
        if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collect<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  template <class T>
  void collect(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (SceneObject* ch : children_) ch->collect<T>(out, includeInactive);
  }
  void attach(std::unique_ptr<Component> c);
  void onHierarchyActivityChanged(bool wasActive);
  void detachFromParent();
  void refreshActivity();

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_ = true;
  // activeInHierarchy(): kept up to date by every change of activity or parent, which passes it
  // down the subtree as far as it changes anything.
  bool activeHier_ = true;
  bool destroyPending_ = false;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  // The world matrix, kept until this object or an ancestor changes its pose or parent. A dirty
  // object's descendants are always dirty too, so marking stops at the first dirty one.
  mutable Mat4 localToWorld_{1.0f};
  mutable Quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable Vec3 worldScale_{1.0f};
  mutable bool worldDirty_ = true;
  uint64_t poseVersion_ = 1;
  int poseFollowEntry_ = -1;
  bool poseQueued_ = false;  // in World::moved_
  bool activityQueued_ = false;  // in World::activityChanged_
  void markWorldDirty();
  void queueForFollower();
  void refreshWorld() const;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace eng
