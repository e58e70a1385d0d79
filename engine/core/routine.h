#pragma once
// Resumable routines: C++20 coroutines returning eng::Routine.
//
//   eng::Routine Character::stateWalk() {
//     co_await eng::seconds(2.0f / Main::speed4);
//     co_await eng::until([no = no] { return Main::isArrived(no); });
//     co_await stateRest();               // a child: runs now, the parent resumes when it ends
//   }
//   start(stateWalk(), "stateWalk");
//
// A routine is created unstarted. Behaviour::start runs it at once up to its first wait; from
// then on the world resumes it once per frame, after the update pass, when its wait is due.
// Traps: no capturing coroutine lambdas, no reference parameters, and `this` may be stale after
// any co_await when the owner can be destroyed meanwhile (the routine dies with its owner).
#include <coroutine>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace eng {

// Whether a routine stops with the world's pause (the default) or runs on through it.
enum class PauseMode : uint8_t { Stops, RunsWhilePaused };

class Behaviour;
class World;
class Routine;

namespace detail {

enum class WaitKind : uint8_t { None, NextFrame, Seconds, Until, Child };

// Scheduling record of one started routine and the children it waits on. Lives in the world's
// routine pool; reused after the routine ends, under a new generation.
struct RoutineSlot {
  uint32_t generation = 1;
  Behaviour* owner = nullptr;
  std::string name;
  std::coroutine_handle<> root;  // owned: destroying it destroys any waiting children too
  std::coroutine_handle<> leaf;  // the innermost frame, the one to resume
  WaitKind wait = WaitKind::None;
  uint64_t dueFrame = 0;   // never resumed before this frame
  double dueTime = 0.0;    // Seconds: resumed once the frame time reaches this
  bool (*test)(void*) = nullptr;  // Until: predicate stored in the waiting frame
  void* testContext = nullptr;
  int running = 0;         // frames of this routine on the call stack
  bool runsWhilePaused = false;  // resumed, and its waits count, while the world is paused
  bool stopped = false;
  bool finished = false;
  bool inUse = false;
};

// The hooks the awaiters need from the scheduler, kept out of this header's includes.
uint64_t schedulerFrame(const RoutineSlot& slot);
double schedulerTime(const RoutineSlot& slot);
void logRoutineException(const RoutineSlot* slot, const char* what);

struct RoutinePromise;

}  // namespace detail

class Routine {
 public:
  using promise_type = detail::RoutinePromise;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  // Gives up ownership of the frame (the scheduler takes it).
  Handle release() { return std::exchange(h_, {}); }

  struct ChildAwaiter;
  ChildAwaiter operator co_await() && noexcept;

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

namespace detail {

struct RoutinePromise {
  RoutineSlot* slot = nullptr;
  std::coroutine_handle<RoutinePromise> parent;  // set while a parent waits on this child

  Routine get_return_object() noexcept { return Routine(Routine::Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept {
      RoutinePromise& p = h.promise();
      if (p.parent) {
        p.slot->leaf = p.parent;
        // A stopped routine is never resumed, not even by its child ending.
        if (p.slot->stopped) return std::noop_coroutine();
        return p.parent;
      }
      if (p.slot) p.slot->finished = true;
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept;
};

inline void suspendOn(RoutineSlot* s, std::coroutine_handle<> h, WaitKind kind) {
  s->leaf = h;
  s->wait = kind;
  s->dueFrame = schedulerFrame(*s) + 1;
}

}  // namespace detail

struct Routine::ChildAwaiter {
  Routine child;
  bool await_ready() const noexcept { return !child.h_ || child.h_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept {
    detail::RoutinePromise& cp = child.h_.promise();
    cp.slot = parent.promise().slot;
    cp.parent = parent;
    cp.slot->leaf = child.h_;
    cp.slot->wait = detail::WaitKind::Child;
    return child.h_;  // the child's first step runs now; it hands control back when it ends
  }
  void await_resume() const noexcept {}
};

inline Routine::ChildAwaiter Routine::operator co_await() && noexcept { return ChildAwaiter{std::move(*this)}; }

// Resumes in the next frame's routine pass.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    detail::suspendOn(h.promise().slot, h, detail::WaitKind::NextFrame);
  }
  void await_resume() const noexcept {}
};
inline NextFrame nextFrame() { return {}; }

// Resumes on the first frame whose time is at least `t` seconds after the wait began, and never
// in the frame it began. `t` is frame time; scale it by game speed at the call site. Paused
// frames (World::setPaused) do not count, unless the routine was started to run while paused.
struct Seconds {
  float t;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    detail::RoutineSlot* s = h.promise().slot;
    detail::suspendOn(s, h, detail::WaitKind::Seconds);
    s->dueTime = detail::schedulerTime(*s) + static_cast<double>(t);
  }
  void await_resume() const noexcept {}
};
inline Seconds seconds(float t) { return {t}; }

// Tests `pred` at once (no wait when it holds), then once per frame in the routine pass.
// The predicate lives in the waiting frame; nothing is allocated.
template <class Pred>
struct Until {
  Pred pred;
  bool await_ready() { return static_cast<bool>(pred()); }
  void await_suspend(Routine::Handle h) noexcept {
    detail::RoutineSlot* s = h.promise().slot;
    detail::suspendOn(s, h, detail::WaitKind::Until);
    s->test = [](void* ctx) { return static_cast<bool>((*static_cast<Pred*>(ctx))()); };
    s->testContext = &pred;
  }
  void await_resume() const noexcept {}
};
template <class Pred>
Until<std::decay_t<Pred>> until(Pred&& pred) {
  return {std::forward<Pred>(pred)};
}

// Weak handle of a started routine.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(World* world, uint32_t index, uint32_t generation)
      : world_(world), index_(index), generation_(generation) {}
  // True while the routine has neither ended nor been stopped.
  bool alive() const;
  // Stops the routine: it is never resumed again. Safe on a dead handle.
  void stop() const;
  // The name it was started with while alive(); empty once it has ended or been stopped.
  std::string_view name() const;

 private:
  World* world_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace eng
