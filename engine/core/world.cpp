#include "engine/core/world.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_file.h"

namespace eng {
namespace {

World* gCurrent = nullptr;
// Frame times are sums of 1/60 s steps; compare them with a little slack so that a wait of
// 0.5 s ends on frame 30 and not frame 31.
constexpr double kTimeSlack = 1e-7;

// Yields at least one segment, even for an empty path, so callers may use back() freely. Empty
// parts are kept: "a//b" gives "a", "" and "b".
std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> out;
  while (true) {
    const size_t slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return out;
}

// `o` ends with segments[0..n): its own name is the last, its parents' the ones before.
bool endsWith(const SceneObject& o, const std::vector<std::string_view>& segments) {
  // Climbs from the object while going through the segments backwards: for "b/c" it tests its own
  // name against "c", then its parent's against "b". Running out of parents first is a miss.
  const SceneObject* at = &o;
  for (size_t i = segments.size(); i-- > 0;) {
    if (!at || at->name() != segments[i]) return false;
    at = at->parent();
  }
  return true;
}

SceneObject* findIn(const std::vector<SceneObject*>& list, const std::vector<std::string_view>& segments,
                    bool includeInactive) {
  for (SceneObject* o : list) {
    // Skipping an inactive object skips its subtree too, so for a search from the roots the own
    // flag is enough to leave out whatever is inactive in the hierarchy.
    if (!includeInactive && !o->activeSelf()) continue;
    if (o->name() == segments.back() && endsWith(*o, segments)) return o;
    if (SceneObject* hit = findIn(o->children(), segments, includeInactive)) return hit;
  }
  return nullptr;
}

SceneObject* findAbsolute(const std::vector<SceneObject*>& list, const std::vector<std::string_view>& segments,
                          size_t depth, bool includeInactive) {
  for (SceneObject* o : list) {
    if (o->name() != segments[depth] || (!includeInactive && !o->activeSelf())) continue;
    if (depth + 1 == segments.size()) return o;
    // A dead end falls through to the next sibling, so with two roots named "a" of which only the
    // second has a "b", "a/b" is still found.
    if (SceneObject* hit = findAbsolute(o->children(), segments, depth + 1, includeInactive)) return hit;
  }
  return nullptr;
}

// A leading slash ties the path to the roots; without it the path may begin at any depth. "b/c"
// finds /a/b/c, while "/b/c" does not. One trailing slash is ignored.
SceneObject* lookup(const std::vector<SceneObject*>& roots, std::string_view path, bool includeInactive) {
  if (path.empty() || path == "/") return nullptr;
  const bool absolute = path.front() == '/';
  if (absolute) path.remove_prefix(1);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto segments = splitPath(path);
  return absolute ? findAbsolute(roots, segments, 0, includeInactive) : findIn(roots, segments, includeInactive);
}

// Visits a parent before its children and goes through the live lists, so `fn` must not create,
// move or destroy objects; collect them first and act afterwards, as destroyNow does.
void walk(const std::vector<SceneObject*>& list, bool activeOnly, const std::function<void(SceneObject&)>& fn) {
  for (SceneObject* o : list) {
    if (activeOnly && !o->activeSelf()) continue;
    fn(*o);
    walk(o->children(), activeOnly, fn);
  }
}

}  // namespace

Time& time() { return World::current().time(); }
Random& random() { return World::current().random(); }

// ---------------------------------------------------------------------------------------------
// Life of the world

World::World(WorldDef def) : def_(std::move(def)), previousCurrent_(gCurrent), random_(def_.seed) {
  // The world that was current before stays in previousCurrent_, for the destructor to bring back.
  gCurrent = this;
  time_.headless_ = def_.headless;
  time_.deltaTime_ = def_.headlessFrameTime;
  resources_ = std::make_unique<Resources>(*this);
}

World::~World() {
  // Objects go first, while the services and resources that an onDestroy may use still exist.
  destroyAllObjects();
  // Services last but in reverse order of creation, so a later service may lean on an earlier one.
  servicesClosing_ = true;
  foundServices_.clear();
  while (!services_.empty()) services_.pop_back();
  hooks_.clear();
  resources_.reset();
  // If a newer world has become current meanwhile, it stays so.
  if (gCurrent == this) gCurrent = previousCurrent_;
}

World& World::current() {
  if (!gCurrent) throw std::logic_error("no eng::World exists: create one before using the engine");
  return *gCurrent;
}

World* World::currentOrNull() { return gCurrent; }

// ---------------------------------------------------------------------------------------------
// Objects

SceneObject& World::createObject(std::string name, SceneObject* parent) {
  if (parent && &parent->world() != this) {
    logWarning("createObject: parent '%s' belongs to another world; '%s' made at the root", parent->path().c_str(),
               name.c_str());
    parent = nullptr;
  }
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject* o = owned.get();
  // objects_ is the owner; the parent, child and root links are plain pointers into it.
  objects_.push_back(std::move(owned));
  o->parent_ = parent;
  // Set directly, as a new object has no children to pass the value to and no behaviours to
  // notify.
  o->activeHier_ = !parent || parent->activeHier_;
  (parent ? parent->children_ : roots_).push_back(o);
  return *o;
}

void World::takeMovedObjects(std::vector<SceneObject*>& out) {
  out.clear();
  // Swapping hands the list over without copying and leaves the caller's old buffer behind for the
  // next moves. Clearing the flags lets the objects queue again.
  out.swap(moved_);
  for (SceneObject* o : out) o->poseQueued_ = false;
}

void World::noteActivityChange(SceneObject& o) {
  // Nothing is recorded before the first takeActivityChanges, which reports `wide` anyway, nor
  // after an overflow until the next take.
  if (!activityTaken_ || o.activityQueued_ || activityOverflow_) return;
  if (activityChanged_.size() == kActivityListCap) {
    activityOverflow_ = true;
    // The flags must be cleared with the list, or these objects would count as queued and not be
    // recorded again.
    for (SceneObject* q : activityChanged_) q->activityQueued_ = false;
    activityChanged_.clear();
    return;
  }
  o.activityQueued_ = true;
  activityChanged_.push_back(&o);
}

void World::takeActivityChanges(std::vector<SceneObject*>& out, bool& wide) {
  // `wide` tells the caller that single changes were not kept and everything has to be looked at;
  // `out` is empty then.
  wide = !activityTaken_ || activityOverflow_;
  activityTaken_ = true;
  activityOverflow_ = false;
  out.clear();
  out.swap(activityChanged_);
  for (SceneObject* o : out) o->activityQueued_ = false;
  // The swap brought in the caller's buffer, which may be small; reserving here lets
  // noteActivityChange fill the list to its cap without allocating.
  if (activityChanged_.capacity() < kActivityListCap) activityChanged_.reserve(kActivityListCap);
}

void World::destroy(SceneObject* object, float delay) {
  if (!object || object->destroyPending_) return;
  if (delay <= 0.0f) {
    walk({object}, false, [](SceneObject& o) { o.destroyPending_ = true; });
    ++structureVersion_;
  }
  pendingDestroy_.push_back({Ref<Object>(object), true, time_.time_ + std::max(0.0f, delay)});
}

void World::destroy(Component* component) {
  if (!component) return;
  // Components carry no pending mark, so asking twice queues two entries; endFrame skips the
  // second because its reference has become null.
  pendingDestroy_.push_back({Ref<Object>(component), false, time_.time_});
}

void World::destroyNow(SceneObject& object) {
  std::vector<SceneObject*> subtree;
  walk({&object}, false, [&](SceneObject& o) { subtree.push_back(&o); });
  ++structureVersion_;
  for (SceneObject* o : subtree) {
    o->destroyPending_ = true;
    for (const auto& c : o->components_)
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
        stopAllRoutines(*b);
        cancelInvokes(*b, nullptr);
        unregisterBehaviour(*b);
      }
  }
  for (SceneObject* o : subtree)
    for (const auto& c : o->components_) c->onDestroy();
  object.detachFromParent();
  // Children first, so no parent is freed while a child still points at it.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    auto found = std::find_if(objects_.begin(), objects_.end(), [&](const auto& p) { return p.get() == *it; });
    if (found == objects_.end()) continue;
    std::unique_ptr<SceneObject> doomed = std::move(*found);
    *found = std::move(objects_.back());
    objects_.pop_back();
    doomed.reset();
  }
}

void World::destroyAllObjects() {
  // During a frame behaviours may be on the call stack, so the roots are only queued for endFrame.
  // Outside one they go at once, and the loop rereads the list so that objects made at the root by
  // an onDestroy go too.
  if (inFrame_) {
    for (SceneObject* r : std::vector<SceneObject*>(roots_)) destroy(r);
    return;
  }
  while (!roots_.empty()) destroyNow(*roots_.back());
  pendingDestroy_.clear();
}

SceneObject* World::find(std::string_view path) const { return lookup(roots_, path, false); }

SceneObject* World::findIncludingInactive(std::string_view path) const { return lookup(roots_, path, true); }

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  walk(roots_, true, [&](SceneObject& o) {
    if (o.tag() == tag) out.push_back(&o);
  });
  return out;
}

// The first in hierarchy order: parents before children, earlier siblings before later ones.
SceneObject* World::findWithTag(std::string_view tag) const {
  auto all = findAllWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

void World::forEachObject(const std::function<void(SceneObject&)>& fn) const { walk(roots_, false, fn); }

// ---------------------------------------------------------------------------------------------
// Behaviours

void World::registerBehaviour(Behaviour& b) {
  b.registered_ = true;
  b.creationSeq_ = nextCreationSeq_++;
  // It joins behaviours_ only when it starts, so no update can reach it before its onStart.
  pendingStart_.push_back(&b);
  startsDirty_ = true;
  if (b.receivesContacts_) contactReceivers_.push_back(&b);
  if (b.receivesEnable_) enableReceivers_.push_back(&b);
}

void World::addContactReceiver(Behaviour& b) {
  // Kept in creation order, the order of the components on an object.
  auto at = std::find_if(contactReceivers_.begin(), contactReceivers_.end(),
                         [&](const Behaviour* r) { return r->creationSeq_ > b.creationSeq_; });
  // With receivers numbered 2, 5 and 9, a newcomer numbered 6 goes in before 9; without a higher
  // number it goes to the end.
  contactReceivers_.insert(at, &b);
}

void World::unregisterBehaviour(Behaviour& b) {
  if (!b.registered_) return;
  b.registered_ = false;
  std::erase(behaviours_, &b);
  if (b.receivesContacts_) std::erase(contactReceivers_, &b);
  if (b.receivesEnable_) std::erase(enableReceivers_, &b);
  // These two lists may be in the middle of a pass, so the entry is blanked rather than erased;
  // erasing would shift the entries the loop has yet to visit.
  std::replace(pendingStart_.begin(), pendingStart_.end(), &b, static_cast<Behaviour*>(nullptr));
  std::replace(snapshot_.begin(), snapshot_.end(), &b, static_cast<Behaviour*>(nullptr));
}

// The behaviour stays registered and gets its updates again once active, but the routines and
// delayed calls stopped here do not come back.
void World::behaviourLostActivity(Behaviour& b) {
  stopAllRoutines(b);
  cancelInvokes(b, nullptr);
}

void World::snapshotBehaviours() {
  if (behavioursDirty_) {
    std::sort(behaviours_.begin(), behaviours_.end(), [](const Behaviour* a, const Behaviour* b) {
      // Lower updateOrder_ first, then the older behaviour: order 0 with sequence 7 runs before
      // order 1 with sequence 3.
      return a->updateOrder_ != b->updateOrder_ ? a->updateOrder_ < b->updateOrder_ : a->creationSeq_ < b->creationSeq_;
    });
    behavioursDirty_ = false;
  }
  // Passes go through this copy, so behaviours that start during a pass wait for the next
  // snapshot.
  snapshot_.assign(behaviours_.begin(), behaviours_.end());
}

// ---------------------------------------------------------------------------------------------
// Routines

uint64_t detail::schedulerFrame(const RoutineSlot& slot) { return slot.owner->world().time_.frameCount(); }
double detail::schedulerTime(const RoutineSlot& slot) {
  const World& w = slot.owner->world();
  // Has to choose the same clock as the Seconds case in runRoutines, or a wait would be set on one
  // clock and tested on the other.
  return slot.runsWhilePaused ? w.time_.timeAsDouble() : w.unpausedTime();
}

void detail::logRoutineException(const RoutineSlot* slot, const char* what) {
  // startRoutine fills in the promise's slot, so before that there is no name or owner to report.
  if (!slot) {
    logError("routine threw before it was started: %s", what);
    return;
  }
  logError("routine '%s' of '%s' ended by an exception: %s", slot->name.c_str(),
           slot->owner ? slot->owner->object().path().c_str() : "?", what);
}

void detail::RoutinePromise::unhandled_exception() noexcept {
  try {
    // Rethrowing is the way to get at the exception's type here. Both handlers swallow it, so a
    // throwing routine ends alone and the frame goes on.
    throw;
  } catch (const std::exception& e) {
    logRoutineException(slot, e.what());
  } catch (...) {
    logRoutineException(slot, "unknown exception");
  }
}

bool RoutineHandle::alive() const { return world_ && world_->routineAlive(index_, generation_); }

void RoutineHandle::stop() const {
  if (world_) world_->stopRoutine(index_, generation_);
}

bool World::routineAlive(uint32_t index, uint32_t generation) const {
  if (index >= slots_.size()) return false;
  const auto& s = slots_[index];
  // The generation tells a slot's users apart: once slot 3 of generation 4 is released it becomes
  // generation 5, and an old handle (3, 4) reads as dead even if the slot is in use again.
  return s.inUse && s.generation == generation && !s.stopped && !s.finished;
}

std::string_view RoutineHandle::name() const {
  return world_ ? world_->routineName(index_, generation_) : std::string_view();
}

std::string_view World::routineName(uint32_t index, uint32_t generation) const {
  if (!routineAlive(index, generation)) return {};
  // The view points into the slot's own string, which the slot's next routine overwrites; copy it
  // to keep it longer.
  return slots_[index].name;
}

void World::stopRoutine(uint32_t index, uint32_t generation) {
  if (routineAlive(index, generation)) markStopped(index);
}

size_t World::liveRoutineCount() const {
  size_t n = 0;
  for (const auto& s : slots_) n += s.inUse && !s.stopped && !s.finished;
  return n;
}

RoutineHandle World::startRoutine(Behaviour& owner, Routine routine, std::string_view name, PauseMode pause) {
  if (!routine.valid()) return {};
  if (!owner.object().activeInHierarchy()) {
    logWarning("start: routine '%.*s' not started because '%s' is inactive; activate the object first",
               static_cast<int>(name.size()), name.data(), owner.object().path().c_str());
    return {};
  }
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  detail::RoutineSlot& s = slots_[index];
  s.inUse = true;
  s.owner = &owner;
  s.name.assign(name);
  s.stopped = s.finished = false;
  s.running = 0;
  s.runsWhilePaused = pause == PauseMode::RunsWhilePaused;
  s.wait = detail::WaitKind::None;
  s.test = nullptr;
  s.testContext = nullptr;
  // From here on the slot owns the coroutine frame, and releaseSlot destroys it.
  Routine::Handle h = routine.release();
  h.promise().slot = &s;
  s.root = h;
  s.leaf = h;
  // Read before the first resume: a routine that ends right away releases its slot and raises the
  // generation, and the handle returned must then read as dead.
  const uint32_t generation = s.generation;
  owner.routineSlots_.push_back(index);
  liveSlots_.emplace_back(index, generation);
  // Runs the body up to its first wait before the caller gets the handle, so everything that
  // stopping or finishing needs has to be in place by now.
  resumeSlot(index);
  return RoutineHandle(this, index, generation);
}

void World::resumeSlot(uint32_t index) {
  detail::RoutineSlot& s = slots_[index];  // a deque: stays put while routines start others
  // A count above 0 marks the frame as executing, and it must not be destroyed then. markStopped
  // sets only the flag in that case, and the release follows below.
  ++s.running;
  s.leaf.resume();
  --s.running;
  if (s.running == 0 && (s.stopped || s.finished)) releaseSlot(index);
}

void World::markStopped(uint32_t index) {
  detail::RoutineSlot& s = slots_[index];
  if (!s.inUse) return;
  s.stopped = true;
  // A routine on the call stack is freed by whoever resumed it, once it has suspended.
  if (s.running == 0) releaseSlot(index);
}

void World::releaseSlot(uint32_t index) {
  detail::RoutineSlot& s = slots_[index];
  if (!s.inUse) return;
  // Taken out of the slot before anything else, so that a nested release cannot destroy the frame
  // twice.
  std::coroutine_handle<> root = std::exchange(s.root, {});
  if (s.owner) std::erase(s.owner->routineSlots_, index);
  s.inUse = false;
  s.owner = nullptr;
  s.leaf = {};
  s.test = nullptr;
  s.testContext = nullptr;
  // Raised before the slot becomes free, since destroying the frame below may start a new routine
  // in this very slot.
  ++s.generation;
  freeSlots_.push_back(index);
  // Last: the frame's locals may run game code as they go.
  if (root) root.destroy();
}

void World::stopAllRoutines(Behaviour& owner) {
  if (owner.routineSlots_.empty()) return;
  // A copy, because releaseSlot erases from the owner's list while this loop runs.
  const std::vector<uint32_t> current = owner.routineSlots_;
  for (uint32_t index : current) markStopped(index);
}

void World::runRoutines() {
  std::erase_if(liveSlots_, [&](const std::pair<uint32_t, uint32_t>& e) {
    const auto& s = slots_[e.first];
    return !s.inUse || s.generation != e.second;
  });
  // Routines started during the pass join liveSlots_ but not this copy; they have already run to
  // their first wait.
  slotSnapshot_.assign(liveSlots_.begin(), liveSlots_.end());
  // A paused frame's time is taken off the waits' clock, so a wait that spans a pause ends after
  // its own length of unpaused time.
  if (paused_) pausedTime_ += time_.deltaTime_;
  const uint64_t frame = time_.frame_;
  const double now = time_.time_;
  const double unpaused = unpausedTime();
  for (const auto& [index, generation] : slotSnapshot_) {
    detail::RoutineSlot& s = slots_[index];
    // An earlier routine of this pass may have stopped this one or let its slot be reused, so each
    // entry is checked at its turn. One that is on the call stack already must not be resumed
    // again.
    if (!s.inUse || s.generation != generation || s.stopped || s.finished || s.running || frame < s.dueFrame)
      continue;
    if (paused_ && !s.runsWhilePaused) continue;
    bool due = false;
    switch (s.wait) {
      case detail::WaitKind::NextFrame: due = true; break;
      // A 2 s wait begun at 10 s on the unpaused clock is due at 12 s; if a 5 s pause falls in
      // between, the world's time shows 17 s by then.
      case detail::WaitKind::Seconds: due = (s.runsWhilePaused ? now : unpaused) + kTimeSlack >= s.dueTime; break;
      case detail::WaitKind::Until: due = s.test && s.test(s.testContext); break;
      case detail::WaitKind::None:
      case detail::WaitKind::Child: break;
    }
    // The predicate may have stopped or ended this very routine.
    if (due && s.inUse && s.generation == generation && !s.stopped) resumeSlot(index);
  }
}

// ---------------------------------------------------------------------------------------------
// Delayed calls

void World::addInvoke(Behaviour& owner, std::string_view name, float delay, float interval,
                      std::function<void()> fn) {
  if (!owner.object().activeInHierarchy()) {
    logWarning("invoke: '%.*s' dropped because '%s' is inactive", static_cast<int>(name.size()), name.data(),
               owner.object().path().c_str());
    return;
  }
  // Delays run on the unpaused clock, so a pause puts them off by its own length. A negative delay
  // counts as 0.
  invokes_.push_back({&owner, std::string(name), unpausedTime() + std::max(0.0f, delay),
                      static_cast<double>(interval), nextInvokeSeq_++, false, std::move(fn)});
}

void World::cancelInvokes(const Behaviour& owner, const std::string_view* name) {
  // Only marks the entries; runInvokes removes them at its end. A delayed call can thus cancel
  // others, or itself, without moving entries under the running pass. A null name matches all of
  // the owner's calls.
  for (Invoke& inv : invokes_)
    if (inv.owner == &owner && (!name || inv.name == *name)) inv.cancelled = true;
}

// A one-shot call is marked before its function runs, so asking from inside it gives false, while
// a repeating call still gives true.
bool World::hasInvoke(const Behaviour& owner, std::string_view name) const {
  return std::any_of(invokes_.begin(), invokes_.end(),
                     [&](const Invoke& inv) { return !inv.cancelled && inv.owner == &owner && inv.name == name; });
}

void World::runInvokes() {
  if (paused_) return;
  const double now = unpausedTime();
  const uint64_t limit = nextInvokeSeq_;  // calls added during this pass wait for the next frame
  // Collects sequence numbers, not pointers, because a called function may add entries and move
  // the whole vector. Calls run in the order they were added, not by due time.
  dueInvokes_.clear();
  for (const Invoke& inv : invokes_)
    if (!inv.cancelled && inv.seq < limit && inv.dueTime <= now + kTimeSlack) dueInvokes_.push_back(inv.seq);
  auto bySeq = [&](uint64_t seq) -> Invoke* {
    for (Invoke& inv : invokes_)
      if (inv.seq == seq) return &inv;
    return nullptr;
  };
  for (uint64_t seq : dueInvokes_) {
    Invoke* inv = bySeq(seq);
    // A call that ran earlier in this pass may have cancelled this one.
    if (!inv || inv->cancelled) continue;
    // The next due time counts from the last due time and not from now, so lateness does not add
    // up: due at 1.0 with an interval of 0.5 and run at 1.01, it is next due at 1.5. However short
    // the interval, it runs once per pass.
    const bool repeat = inv->interval > 0.0;
    if (repeat)
      inv->dueTime += inv->interval;
    else
      inv->cancelled = true;
    // The function, name and owner are taken out because `inv` may dangle once the call has added
    // entries.
    std::function<void()> fn = std::move(inv->fn);
    const std::string name = inv->name;
    Behaviour* owner = inv->owner;
    try {
      fn();
    } catch (const std::exception& e) {
      logError("delayed call '%s' of '%s' ended by an exception: %s", name.c_str(), owner->object().path().c_str(),
               e.what());
    }
    // Looked up anew for the same reason; if the call cancelled itself, the function is simply
    // dropped.
    if (repeat)
      if (Invoke* again = bySeq(seq); again && !again->cancelled) again->fn = std::move(fn);
  }
  std::erase_if(invokes_, [](const Invoke& inv) { return inv.cancelled; });
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::addHook(Stage stage, Hook hook) { hooks_.emplace_back(stage, std::move(hook)); }

void World::runHooks(Stage stage) {
  for (size_t i = 0; i < hooks_.size(); ++i)
    if (hooks_[i].first == stage) hooks_[i].second(*this);
}

// Frame time is saved up and spent in whole steps. With frames of 0.0167 s and a step of 0.02 s
// the first frame runs none, and the second has 0.0333 s, runs one and keeps 0.0133 s.
void World::runFixedSteps() {
  time_.fixedAccumulator_ += time_.deltaTime_;
  int steps = 0;
  // At most 32 steps a frame, so a tiny step cannot stall it; the unspent time stays for the next
  // frame.
  while (time_.fixedAccumulator_ + kTimeSlack >= time_.fixedDeltaTime_ && steps < 32) {
    time_.fixedAccumulator_ -= time_.fixedDeltaTime_;
    ++steps;
    runHooks(Stage::PhysicsStep);
    // Taken again for each step, as the step before may have started or removed behaviours.
    snapshotBehaviours();
    for (Behaviour* b : snapshot_)
      if (b && !b->defaultFixedUpdate_ && b->isActiveAndEnabled()) b->fixedUpdate();
  }
}

void World::runStarts() {
  if (!startsDirty_ && startsSeenActivity_ == activityVersion_) return;
  // Seen as of the pass's beginning: whatever an onStart below activates, adds or enables is
  // tested again by the next pass if this one has already gone past it.
  startsDirty_ = false;
  startsSeenActivity_ = activityVersion_;
  // Enable hooks first, so a behaviour starting in this pass sees its onEnable before onStart.
  for (size_t i = 0; i < enableReceivers_.size(); ++i) {
    Behaviour* b = enableReceivers_[i];
    const bool on = b->isActiveAndEnabled();
    // enableSeen_ holds the state last reported, so a behaviour switched off and on again between
    // two passes gets no call.
    if (on == b->enableSeen_) continue;
    b->enableSeen_ = on;
    if (on) b->onEnable();
    else b->onDisable();
  }
  // Starting may create more behaviours; they start in this same pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Behaviour* b = pendingStart_[i];
    // Inactive or disabled behaviours keep their entry and start in a later pass, once a change of
    // activity brings one about.
    if (!b || !b->isActiveAndEnabled()) continue;
    // Blanked rather than erased, so the index stays right while onStart adds entries. Doing it
    // before the call also keeps the behaviour from starting twice.
    pendingStart_[i] = nullptr;
    b->started_ = true;
    behaviours_.push_back(b);
    behavioursDirty_ = true;
    b->onStart();
  }
  std::erase(pendingStart_, nullptr);
}

bool World::startNow(Behaviour& b) {
  // A behaviour inside its own onStart already has started_ set, so a nested call returns false
  // instead of starting it again.
  if (b.started_ || !b.registered_ || !b.isActiveAndEnabled()) return false;
  const auto it = std::find(pendingStart_.begin(), pendingStart_.end(), &b);
  if (it == pendingStart_.end()) return false;
  // The empty entry is skipped and dropped by the next start pass.
  *it = nullptr;
  b.started_ = true;
  behaviours_.push_back(&b);
  behavioursDirty_ = true;
  b.onStart();
  return true;
}

void World::runUpdates() {
  snapshotBehaviours();
  // An entry is null if its behaviour was unregistered earlier in the pass; activity is tested at
  // each one's turn, so one just switched off is left out.
  for (Behaviour* b : snapshot_)
    if (b && !b->defaultUpdate_ && b->isActiveAndEnabled()) b->update();
}

void World::runLateUpdates() {
  // A new snapshot, so behaviours started since the updates, by startNow in a routine for example,
  // get their late update in this frame.
  snapshotBehaviours();
  for (Behaviour* b : snapshot_)
    if (b && !b->defaultLateUpdate_ && b->isActiveAndEnabled()) b->lateUpdate();
}

void World::endFrame() {
  runHooks(Stage::EndOfFrame);
  // Destroys that come due; a destroy requested while destroying is done in this same pass.
  for (int round = 0; round < 16; ++round) {
    // Due entries are moved out before anything is destroyed, because an onDestroy may add to
    // pendingDestroy_. Those additions are picked up by the next round, and after 16 rounds the
    // rest waits for the next frame.
    std::vector<PendingDestroy> due;
    for (auto it = pendingDestroy_.begin(); it != pendingDestroy_.end();) {
      if (it->dueTime <= time_.time_ + kTimeSlack) {
        due.push_back(*it);
        it = pendingDestroy_.erase(it);
      } else {
        ++it;
      }
    }
    if (due.empty()) break;
    for (const PendingDestroy& d : due) {
      Object* target = d.target.get();
      // Already gone with an earlier entry, for instance a child whose parent was destroyed first.
      if (!target) continue;
      if (d.isObject) {
        destroyNow(*static_cast<SceneObject*>(target));
      } else {
        auto* c = static_cast<Component*>(target);
        SceneObject& owner = c->object();
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
          stopAllRoutines(*b);
          cancelInvokes(*b, nullptr);
          unregisterBehaviour(*b);
        }
        c->onDestroy();
        // The object owns the component, so erasing it here frees it; nothing may use `c`
        // afterwards.
        std::erase_if(owner.components_, [&](const auto& p) { return p.get() == c; });
      }
    }
  }
  if (!pendingScene_.empty()) {
    const auto file = std::exchange(pendingScene_, {});
    // Lowered before the load, since destroyAllObjects would otherwise only queue the old objects
    // and leave them standing beside the new scene.
    inFrame_ = false;
    loadSceneNow(file);
  }
}

void World::step() {
  inFrame_ = true;
  ++time_.frame_;
  if (def_.headless) {
    time_.deltaTime_ = def_.headlessFrameTime;
    // Multiplied out from the frame count instead of summed, so rounding errors do not gather over
    // long runs.
    time_.time_ = static_cast<double>(time_.frame_) * def_.headlessFrameTime;
    time_.realtime_ = time_.time_;
  } else {
    // A hitch of 1 s moves game time on by maxDeltaTime_ at most, while real time takes the full
    // second.
    time_.deltaTime_ = std::clamp(nextFrameTime_, 0.0, time_.maxDeltaTime_);
    time_.time_ += time_.deltaTime_;
    time_.realtime_ += nextFrameTime_;
  }
  runHooks(Stage::FrameStart);
  runFixedSteps();
  runHooks(Stage::Input);
  // Starts come right before updates, so a behaviour added earlier in the frame gets onStart and
  // its first update in that frame.
  runStarts();
  runUpdates();
  runRoutines();
  runInvokes();
  runLateUpdates();
  runHooks(Stage::Animation);
  runHooks(Stage::Render);
  endFrame();
  inFrame_ = false;
}

void World::run(uint64_t frames) {
  for (uint64_t i = 0; i < frames; ++i) step();
}

// ---------------------------------------------------------------------------------------------
// Scenes

void World::requestSceneLoad(std::filesystem::path file) {
  if (inFrame_) {
    // Held until endFrame; a second request in the same frame replaces the first.
    pendingScene_ = std::move(file);
    return;
  }
  loadSceneNow(file);
}

void World::loadSceneNow(const std::filesystem::path& file) {
  // Objects destroyed since they were kept drop out first, so that an empty list really means
  // nothing is to be saved.
  std::erase_if(keptOnLoad_, [](const Ref<SceneObject>& r) { return !r; });
  if (keptOnLoad_.empty()) {
    destroyAllObjects();
  } else {
    // Goes through a copy, because destroyNow takes each object out of roots_.
    for (SceneObject* r : std::vector<SceneObject*>(roots_))
      if (!keptOnLoad(*r)) destroyNow(*r);
    // Destroys asked for earlier of the kept objects still come due.
    std::erase_if(pendingDestroy_, [](const PendingDestroy& d) { return !d.target; });
  }
  loadScene(*this, file);
}

void World::keepOnLoad(SceneObject& object) {
  if (object.parent()) {
    logWarningOnce("keepOnLoad.child", "keepOnLoad: '%s' is not a root object; only root objects are kept over a scene load",
                   object.path().c_str());
    return;
  }
  if (!keptOnLoad(object)) keptOnLoad_.emplace_back(&object);
}

bool World::keptOnLoad(const SceneObject& object) const {
  for (const Ref<SceneObject>& r : keptOnLoad_)
    if (r.get() == &object) return true;
  return false;
}

int World::sendMessage(std::string_view objectName, std::string_view message, std::string_view text) {
  // The name goes through find(), so a path works as well, and inactive objects are not reached.
  SceneObject* target = find(objectName);
  int taken = 0;
  if (target) {
    // The behaviours as they are now: a handler may add or remove components.
    std::vector<Ref<Behaviour>> receivers;
    for (const auto& c : target->components_)
      if (Behaviour* b = c->asBehaviour()) receivers.emplace_back(b);
    for (const Ref<Behaviour>& r : receivers) {
      Behaviour* b = r.get();
      // A receiver destroyed by an earlier handler reads as null and is skipped; only handlers
      // that return true are counted.
      if (b && b->enabled() && b->onMessage(message, text)) ++taken;
    }
  }
  if (taken == 0)
    logWarningOnce("sendMessage." + std::string(objectName) + "." + std::string(message),
                   "message %s to '%s': no active object of that name takes it", std::string(message).c_str(),
                   std::string(objectName).c_str());
  return taken;
}

}  // namespace eng
