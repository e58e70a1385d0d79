#pragma once
// The world: every scene object, the frame loop, routines, delayed calls, the clock and the
// random generator. One world is current at a time (the last one made that still lives); the
// free functions eng::time() and eng::random() read it.
//
// One frame (step()):
//   0. FrameStart hooks (platform services delivering what happened outside the game)
//   1. fixed steps while the accumulated frame time allows: PhysicsStep hooks, then fixedUpdate
//   2. Input hooks
//   3. onStart of behaviours created since the last frame (and active)
//   4. update, in update-order key order (Main first, characters by number, then creation order)
//   5. routines whose waits are due resume; due delayed calls run
//   6. lateUpdate
//   7. Animation hooks (animators advance, IK callbacks)
//   8. Render hooks (visibility, drawing)
//   9. EndOfFrame hooks, then deferred destroys, then a requested scene load
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace eng {

class Resources;

enum class Stage { FrameStart, PhysicsStep, Input, Animation, Render, EndOfFrame };

// An engine service of one world (physics, navigation, audio ...), made on first use by
// World::service<T>(), which calls T(World&). Services outlive every object of their world, so
// components may unregister from them as they go.
class Service {
 public:
  virtual ~Service() = default;
};

struct WorldDef {
  bool headless = true;
  double headlessFrameTime = 1.0 / 60.0;
  uint32_t seed = 0;
  std::filesystem::path assetRoot = "assets";
  std::filesystem::path dataDir;  // preferences and saves; empty: nothing is stored
};

class World {
 public:
  explicit World(WorldDef def = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& current();
  static World* currentOrNull();

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  Resources& resources() { return *resources_; }
  const std::filesystem::path& assetRoot() const { return def_.assetRoot; }
  const std::filesystem::path& dataDir() const { return def_.dataDir; }

  template <class T>
  T& service() {
    if (T* existing = findService<T>()) return *existing;
    auto made = std::make_unique<T>(*this);
    T& ref = *made;
    services_.push_back(std::move(made));
    return ref;
  }
  template <class T>
  T* findService() const {
    // Asked for many times a frame (every ray asks for the physics). A service once found is kept
    // by the type asked for: services live as long as the world and new ones go at the end, so
    // the first one that is a T stays the answer until the world tears its services down.
    if (!servicesClosing_)
      for (const auto& [type, found] : foundServices_)
        if (*type == typeid(T)) return static_cast<T*>(found);
    for (const auto& s : services_)
      if (auto* t = dynamic_cast<T*>(s.get())) {
        if (!servicesClosing_) foundServices_.emplace_back(&typeid(T), t);
        return t;
      }
    return nullptr;
  }

  // Objects. A new object is active, at the origin, and at the root unless a parent is given.
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  // Destroys at the end of this frame (or of the frame in which `delay` seconds have passed);
  // the object and its descendants stay readable until then. Repeated calls are harmless.
  void destroy(SceneObject* object, float delay = 0.0f);
  void destroy(Component* component);
  const std::vector<SceneObject*>& roots() const { return roots_; }
  size_t objectCount() const { return objects_.size(); }

  // Lookup. "/A/B" is an absolute path from a root; "A/B" or "B" matches the end of any path.
  // Only objects active in the hierarchy are found.
  SceneObject* find(std::string_view path) const;
  // Same matching, active or not (windows are shown by name while hidden).
  SceneObject* findIncludingInactive(std::string_view path) const;
  // Active objects with the tag, in hierarchy order.
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  SceneObject* findWithTag(std::string_view tag) const;
  // Every object, depth first from the roots, active or not.
  void forEachObject(const std::function<void(SceneObject&)>& fn) const;

  // Frame loop.
  void step();
  void run(uint64_t frames);
  // The frame step of a windowed run: measured seconds, capped at Time::maxDeltaTime.
  void setNextFrameTime(double seconds) { nextFrameTime_ = seconds; }
  bool inFrame() const { return inFrame_; }

  using Hook = std::function<void(World&)>;
  // Hooks of engine services at the stages of the frame, run in the order added.
  void addHook(Stage stage, Hook hook);

  // Scene: clears every object, then builds the file's objects (see scene_file.h). Loading a
  // scene from inside a frame is deferred to the end of that frame.
  void requestSceneLoad(std::filesystem::path file);
  void destroyAllObjects();
  // A root object kept when a scene is loaded: the load destroys every other object. Only root
  // objects can be kept (a child is logged and refused); the keep lasts until it is destroyed.
  void keepOnLoad(SceneObject& object);
  bool keptOnLoad(const SceneObject& object) const;

  // A message from outside the game (the platform's native side), delivered to every enabled
  // behaviour on the first active object named `objectName` (found as find() finds a bare name)
  // through Behaviour::onMessage. Answers how many behaviours took it; none is logged once per
  // object and message name.
  int sendMessage(std::string_view objectName, std::string_view message, std::string_view text);

  // Behaviours that receive contact events (Behaviour::receivesContacts), in the order they were
  // put on their objects; physics reads them each step.
  const std::vector<Behaviour*>& contactReceivers() const { return contactReceivers_; }
  // Moves on whenever an object's activity or parent changes anywhere in the world.
  uint64_t activityVersion() const { return activityVersion_; }
  // Moves on whenever an object's layer changes.
  uint64_t layerVersion() const { return layerVersion_; }
  // Moves on whenever an object is renamed, changes its parent or is marked for destruction:
  // a look-up of an object by name under another stays good for as long as this stands still.
  uint64_t structureVersion() const { return structureVersion_; }
  // The followed objects (SceneObject::setPoseFollowEntry) whose world pose or layer changed
  // since the last take, each once, in the order of their first change; `out` is replaced.
  void takeMovedObjects(std::vector<SceneObject*>& out);
  // The objects whose activity or parent changed since the last take, each once, in the order of
  // their first change (what changed is each one's whole subtree); `out` is replaced. They are
  // kept only once something takes them: `wide` is set on the first take, and whenever more
  // changed than a short list holds, for the taker to look at everything instead.
  void takeActivityChanges(std::vector<SceneObject*>& out, bool& wide);

  // Runs the start of `b` at once instead of in the next start pass, for a behaviour that must be
  // whole before the frame goes on (one taking over from another in mid-frame). False, and
  // nothing happens, when `b` has started already, belongs to no world's start list or is not
  // active and enabled (it then starts in a later pass, as usual).
  bool startNow(Behaviour& b);

  // The pause gate: while set, no routine resumes (but those started to run while paused), no
  // routine wait advances and no delayed call runs. Read in the routine pass of each frame, so a
  // behaviour's update may set it for the same frame.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

  // Routines (see Behaviour::start); used by RoutineHandle.
  bool routineAlive(uint32_t index, uint32_t generation) const;
  void stopRoutine(uint32_t index, uint32_t generation);
  // The routine's start name while it is alive, else empty. Valid until it ends.
  std::string_view routineName(uint32_t index, uint32_t generation) const;
  // Routines started and neither ended nor stopped, over every behaviour (walks the pool).
  size_t liveRoutineCount() const;

 private:
  friend class Behaviour;
  friend class SceneObject;
  friend uint64_t detail::schedulerFrame(const detail::RoutineSlot&);
  friend double detail::schedulerTime(const detail::RoutineSlot&);

  struct Invoke {
    Behaviour* owner;
    std::string name;
    double dueTime;
    double interval;  // <= 0: once
    uint64_t seq;
    bool cancelled;
    std::function<void()> fn;
  };

  void registerBehaviour(Behaviour& b);
  void unregisterBehaviour(Behaviour& b);
  void addContactReceiver(Behaviour& b);
  void behaviourLostActivity(Behaviour& b);
  RoutineHandle startRoutine(Behaviour& owner, Routine routine, std::string_view name, PauseMode pause);
  // Frame time less the paused frames: the clock of waits and delayed calls.
  double unpausedTime() const { return time_.time_ - pausedTime_; }
  void stopAllRoutines(Behaviour& owner);
  void resumeSlot(uint32_t index);
  void releaseSlot(uint32_t index);
  void markStopped(uint32_t index);
  void addInvoke(Behaviour& owner, std::string_view name, float delay, float interval, std::function<void()> fn);
  void cancelInvokes(const Behaviour& owner, const std::string_view* name);
  bool hasInvoke(const Behaviour& owner, std::string_view name) const;

  void runFixedSteps();
  void runStarts();
  void runUpdates();
  void runRoutines();
  void runInvokes();
  void runLateUpdates();
  void endFrame();
  void runHooks(Stage stage);
  void snapshotBehaviours();
  void destroyNow(SceneObject& object);
  void loadSceneNow(const std::filesystem::path& file);

  WorldDef def_;
  World* previousCurrent_;
  Time time_;
  Random random_;
  std::unique_ptr<Resources> resources_;
  double nextFrameTime_ = 0.0;
  bool inFrame_ = false;

  std::vector<SceneObject*> moved_;  // followed objects that changed, each once; outlives them
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  uint64_t activityVersion_ = 1;  // moves on whenever an object's activity or parent changes
  uint64_t layerVersion_ = 1;
  uint64_t structureVersion_ = 1;
  void noteActivityChange(SceneObject& o);
  static constexpr size_t kActivityListCap = 256;
  std::vector<SceneObject*> activityChanged_;  // each once; outlives them
  bool activityTaken_ = false;                 // something takes the list: keep it
  bool activityOverflow_ = false;              // more changed than the list holds

  std::vector<Behaviour*> behaviours_;  // started, sorted by (updateOrder, creationSeq)
  bool behavioursDirty_ = false;
  std::vector<Behaviour*> pendingStart_;
  // The start pass tests its waiting behaviours again only once one was added or enabled, or
  // some activity changed, since its last look.
  bool startsDirty_ = false;
  uint64_t startsSeenActivity_ = 0;
  std::vector<Behaviour*> snapshot_;
  std::vector<Behaviour*> contactReceivers_;
  std::vector<Behaviour*> enableReceivers_;  // Behaviour::receiveEnable, in registration order
  uint64_t nextCreationSeq_ = 1;

  bool paused_ = false;
  double pausedTime_ = 0.0;  // frame time of the frames whose routine pass was paused

  std::deque<detail::RoutineSlot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<std::pair<uint32_t, uint32_t>> liveSlots_;  // (slot, generation) in start order
  std::vector<std::pair<uint32_t, uint32_t>> slotSnapshot_;

  std::vector<Invoke> invokes_;
  std::vector<uint64_t> dueInvokes_;  // seqs, reused each pass
  uint64_t nextInvokeSeq_ = 1;

  struct PendingDestroy {
    Ref<Object> target;
    bool isObject;
    double dueTime;
  };
  std::vector<PendingDestroy> pendingDestroy_;
  std::filesystem::path pendingScene_;
  std::vector<Ref<SceneObject>> keptOnLoad_;

  std::deque<std::pair<Stage, Hook>> hooks_;  // a deque: a hook may add hooks while it runs
  std::vector<std::unique_ptr<Service>> services_;  // after the objects' owners: freed after them
  mutable std::vector<std::pair<const std::type_info*, void*>> foundServices_;  // by the type asked for
  bool servicesClosing_ = false;
};

}  // namespace eng
