/*
 * Keeps a behaviour's own flags and hands scheduling to the world that its owner belongs to.
 * Changes to enabling or update order only mark the world's lists dirty, so no hook runs inside
 * these setters. Routines and delayed calls live in the world, with the behaviour passed along as
 * their owner.
 */
#include "engine/core/behaviour.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace eng {

World& Component::world() const { return owner_->world(); }

// The guard matters because world() dereferences the owner, which is null until the component is
// attached.
Behaviour::~Behaviour() {
  if (registered_) world().unregisterBehaviour(*this);
}

// Bits are merged before the early return, so a later call can still add hooks: 0x01 then 0x08
// gives 0x09. In a constructor registered_ is still false, so only the flags are set.
void Behaviour::receiveContacts(ContactHooks hooks) {
  contactHooks_ |= hooks;
  if (receivesContacts_) return;
  receivesContacts_ = true;
  if (registered_) world().addContactReceiver(*this);
}

void Behaviour::receiveEnable() {
  if (receivesEnable_) return;
  receivesEnable_ = true;
  if (registered_) world().enableReceivers_.push_back(this);
}

void Behaviour::setEnabled(bool on) {
  // A waiting start and an enable receiver are looked at again by the next start pass; a
  // behaviour that has started and hears no enable hooks has nothing there.
  if (registered_ && on != enabled_ && (receivesEnable_ || (on && !started_))) world().startsDirty_ = true;
  enabled_ = on;
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && object().activeInHierarchy(); }

void Behaviour::setUpdateOrder(int64_t key) {
  if (key == updateOrder_) return;
  updateOrder_ = key;
  if (started_) world().behavioursDirty_ = true;
}

RoutineHandle Behaviour::start(Routine routine, std::string_view name, PauseMode pause) {
  return world().startRoutine(*this, std::move(routine), name, pause);
}

void Behaviour::stopAll() { world().stopAllRoutines(*this); }

// The views point into the world's routine slots, so use them before those slots change.
std::vector<std::string_view> Behaviour::runningRoutineNames() const {
  std::vector<std::string_view> names;
  const World& w = world();
  for (uint32_t index : routineSlots_) {
    const detail::RoutineSlot& s = w.slots_[index];
    if (s.inUse && !s.stopped && !s.finished) names.emplace_back(s.name);
  }
  return names;
}

// The interval of 0 makes the call run once.
void Behaviour::invoke(std::string_view name, float delay, std::function<void()> fn) {
  world().addInvoke(*this, name, delay, 0.0f, std::move(fn));
}

void Behaviour::invokeRepeating(std::string_view name, float delay, float interval, std::function<void()> fn) {
  world().addInvoke(*this, name, delay, interval, std::move(fn));
}

void Behaviour::cancelInvoke(std::string_view name) { world().cancelInvokes(*this, &name); }

void Behaviour::cancelInvoke() { world().cancelInvokes(*this, nullptr); }

bool Behaviour::isInvoking(std::string_view name) const { return world().hasInvoke(*this, name); }

}  // namespace eng
