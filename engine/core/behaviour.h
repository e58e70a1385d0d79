#pragma once
// Components and behaviours (components with code). A behaviour's hooks run only while it is
// enabled and its object is active in the hierarchy. Frame order: see World::step.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace eng {

class SceneObject;
class World;
class Collider;     // physics
struct Collision;   // physics

class Behaviour;

// The contact hooks a receiver overrides, as bits: physics builds an event only when somebody
// on either side wants its kind (a pair resting in a trigger costs nothing for a receiver that
// reads only the enter).
using ContactHooks = uint8_t;
inline constexpr ContactHooks kTriggerEnter = 1 << 0;
inline constexpr ContactHooks kTriggerStay = 1 << 1;
inline constexpr ContactHooks kTriggerExit = 1 << 2;
inline constexpr ContactHooks kCollisionEnter = 1 << 3;
inline constexpr ContactHooks kCollisionStay = 1 << 4;
inline constexpr ContactHooks kCollisionExit = 1 << 5;
inline constexpr ContactHooks kAllContactHooks = 0x3f;

class Component : public Object {
 public:
  ~Component() override = default;
  SceneObject& object() const { return *owner_; }
  // This component as a behaviour, or null: the per-frame passes ask it of every component
  // without a cast.
  Behaviour* asBehaviour();
  World& world() const;
  // Called once the component sits on its object (object() is valid), before addComponent returns.
  virtual void onAttach() {}
  // Called just before the component is freed (end of frame or world teardown).
  virtual void onDestroy() {}

 private:
  friend class SceneObject;
  SceneObject* owner_ = nullptr;
  bool isBehaviour_ = false;  // set when it is put on its object
};

// Update keys: Main runs first, characters by number, then everything else in creation order.
inline constexpr int64_t kUpdateOrderFirst = INT64_MIN / 2;
inline constexpr int64_t kUpdateOrderDefault = INT64_MAX / 2;

class Behaviour : public Component {
 public:
  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;

  // Lower keys update first; equal keys keep creation order.
  int64_t updateOrder() const { return updateOrder_; }
  void setUpdateOrder(int64_t key);

  // Hooks, called by the world.
  virtual void onStart() {}        // once, before the first update; deferred past creation
  // The frame hooks a behaviour does not override are called once: the empty default marks
  // itself, and the world's passes skip it from then on.
  virtual void update() { defaultUpdate_ = true; }
  virtual void fixedUpdate() { defaultFixedUpdate_ = true; }
  virtual void lateUpdate() { defaultLateUpdate_ = true; }
  virtual void onAnimatorIK(int layer) { (void)layer; }
  virtual void onWillRenderObject() {}  // a camera is about to draw this object
  // Called in the start pass of the frame (step 3) whenever the behaviour has become active and
  // enabled since that pass last looked, the first time just before onStart; only on behaviours
  // that call receiveEnable() in their constructor. Switched off and on again between two passes
  // is no change.
  virtual void onEnable() {}
  // The other side of onEnable, on the same receivers: called in the start pass whenever the
  // behaviour has stopped being active and enabled since that pass last looked (a behaviour
  // destroyed meanwhile gets onDestroy instead).
  virtual void onDisable() {}
  // A message by name from outside the game (World::sendMessage); answers whether it was taken.
  virtual bool onMessage(std::string_view message, std::string_view text) {
    (void)message;
    (void)text;
    return false;
  }
  virtual void onTriggerEnter(Collider& other) { (void)other; }
  virtual void onTriggerStay(Collider& other) { (void)other; }
  virtual void onTriggerExit(Collider& other) { (void)other; }
  virtual void onCollisionEnter(const Collision& c) { (void)c; }
  virtual void onCollisionStay(const Collision& c) { (void)c; }
  virtual void onCollisionExit(const Collision& c) { (void)c; }
  // The contact hooks above (onTrigger*, onCollision*) are called only on behaviours that
  // receive contact events, and physics makes no pair of colliders that nobody receives: a
  // behaviour overriding a contact hook calls receiveContactsOf<Self>() in its constructor.
  bool receivesContacts() const { return receivesContacts_; }
  // The hooks it wants told (what it overrides); the others may be skipped for it.
  ContactHooks contactHooks() const { return contactHooks_; }

  // The contact hooks that Self (or a base between it and Behaviour) overrides, read off its
  // declarations: a hook it does not override is named by Behaviour's own member.
  template <class Self>
  static constexpr ContactHooks overriddenContactHooks() {
    using Trigger = void (Behaviour::*)(Collider&);
    using Contact = void (Behaviour::*)(const Collision&);
    ContactHooks h = 0;
    if (!std::is_same_v<decltype(&Self::onTriggerEnter), Trigger>) h |= kTriggerEnter;
    if (!std::is_same_v<decltype(&Self::onTriggerStay), Trigger>) h |= kTriggerStay;
    if (!std::is_same_v<decltype(&Self::onTriggerExit), Trigger>) h |= kTriggerExit;
    if (!std::is_same_v<decltype(&Self::onCollisionEnter), Contact>) h |= kCollisionEnter;
    if (!std::is_same_v<decltype(&Self::onCollisionStay), Contact>) h |= kCollisionStay;
    if (!std::is_same_v<decltype(&Self::onCollisionExit), Contact>) h |= kCollisionExit;
    return h;
  }

  // Routines. start() runs the routine at once up to its first wait. On an inactive object it
  // logs the misuse and answers a dead handle. `name` appears in the log if the routine throws.
  // While the world is paused a routine is not resumed and its waits do not advance, unless it
  // is started with PauseMode::RunsWhilePaused (an interface that works during the pause).
  RoutineHandle start(Routine routine, std::string_view name = "routine", PauseMode pause = PauseMode::Stops);
  // Stops every routine this behaviour started, including a running one (it finishes its
  // current step and is never resumed). Routines started afterwards are unaffected.
  void stopAll();
  int runningRoutines() const { return static_cast<int>(routineSlots_.size()); }
  // Names of this behaviour's routines that have neither ended nor been stopped, in start
  // order. For inspection (the world snapshot, tests): it allocates, so not for the frame.
  std::vector<std::string_view> runningRoutineNames() const;

  // Delayed named calls, run in the routine pass once `delay` seconds of unpaused frame time have
  // passed (none runs while the world is paused); dropped when the object is deactivated or
  // destroyed.
  void invoke(std::string_view name, float delay, std::function<void()> fn);
  // Like invoke, then again every `interval` seconds (interval <= 0: once).
  void invokeRepeating(std::string_view name, float delay, float interval, std::function<void()> fn);
  void cancelInvoke(std::string_view name);
  void cancelInvoke();
  bool isInvoking(std::string_view name) const;

  bool started() const { return started_; }

 protected:
  // Its contact hooks are to be called; once set it stays, and further calls add hooks. A
  // behaviour already on its object starts receiving at the next physics step.
  void receiveContacts(ContactHooks hooks = kAllContactHooks);
  // Receives exactly the hooks Self overrides.
  template <class Self>
  void receiveContactsOf() {
    receiveContacts(overriddenContactHooks<Self>());
  }
  // Its onEnable is to be called; once set it stays.
  void receiveEnable();

 private:
  friend class World;
  bool receivesContacts_ = false;
  ContactHooks contactHooks_ = 0;
  bool receivesEnable_ = false;
  bool enableSeen_ = false;          // active and enabled when the start pass last looked
  bool enabled_ = true;
  bool started_ = false;
  bool registered_ = false;
  bool defaultUpdate_ = false;       // update() is the empty default
  bool defaultFixedUpdate_ = false;  // fixedUpdate() likewise
  bool defaultLateUpdate_ = false;   // lateUpdate() likewise
  int64_t updateOrder_ = kUpdateOrderDefault;
  uint64_t creationSeq_ = 0;
  std::vector<uint32_t> routineSlots_;  // indices into the world's routine pool
};

inline Behaviour* Component::asBehaviour() { return isBehaviour_ ? static_cast<Behaviour*>(this) : nullptr; }

}  // namespace eng
