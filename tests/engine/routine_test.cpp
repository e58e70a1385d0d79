/*
 * Pins down the exact frame in which a behaviour's coroutines and delayed calls start, resume, end
 * or are dropped. The probe's routines append entries of the form "what@frame" to a list, and the
 * tests advance the world by a known number of frames and compare that list, so order and timing
 * are checked together. Guards inside some coroutines count live frames into an integer of the
 * fixture, which shows when a suspended coroutine is really destroyed. The last tests set the
 * world's pause flag and check which waits stand still and which go on.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

using eng::Routine;

// Counts live frames so a test can see that a frame is destroyed exactly once.
struct FrameGuard {
  // Borrowed counter; it has to outlive every coroutine frame that holds a guard.
  int* live;
  explicit FrameGuard(int* counter) : live(counter) { ++*live; }
  ~FrameGuard() { --*live; }
};

struct Probe : eng::Behaviour {
  std::vector<std::string> events;
  int* liveFrames = nullptr;  // owned by the test, so it outlives the probe

  uint64_t frame() const { return world().time().frameCount(); }
  // Tags the entry with the current frame, so note("end") during frame 30 stores "end@30".
  void note(const std::string& what) { events.push_back(what + "@" + std::to_string(frame())); }

  Routine waitSeconds(float t) {
    note("begin");
    co_await eng::seconds(t);
    note("end");
  }

  // The name is taken by value so that it is stored in the coroutine frame; a reference to the
  // caller's temporary would dangle after the first suspension.
  Routine ticker(std::string name) {
    // The loop has no exit, so this guard's destructor runs only when the suspended frame itself
    // is destroyed. That makes the counter a direct test of stopping.
    FrameGuard guard(liveFrames);
    for (;;) {
      note(name);
      co_await eng::nextFrame();
    }
  }

  Routine stopper() {
    note("stopper-step1");
    co_await eng::nextFrame();
    note("stopper-step2");
    // Stops this very routine while it is executing. Its frame has to stay valid up to the next
    // co_await, because the lines below still use it.
    stopAll();
    start(ticker("survivor"), "survivor");
    note("stopper-after-stop");
    co_await eng::nextFrame();
    note("stopper-resumed");  // must never run
  }

  Routine child(int frames) {
    FrameGuard guard(liveFrames);
    note("child-begin");
    // With frames at 0 the loop body is skipped and the child ends without ever suspending.
    for (int i = 0; i < frames; ++i) co_await eng::nextFrame();
    note("child-end");
  }

  Routine parent(int childFrames) {
    FrameGuard guard(liveFrames);
    note("parent-begin");
    // Waits inside another routine, so two coroutine frames are live for as long as the child
    // runs.
    co_await child(childFrames);
    note("parent-after-child");
    co_await eng::nextFrame();
    note("parent-end");
  }

  Routine thrower() {
    note("thrower");
    co_await eng::nextFrame();
    // Thrown after a suspension, so the exception surfaces while the world steps and not inside
    // the caller's start.
    throw std::runtime_error("bad step");
  }

  // The state-machine pattern: a dispatcher waits on a state routine, and the state routine
  // restarts the dispatcher from inside itself.
  Routine dispatcher(int pass) {
    FrameGuard guard(liveFrames);
    note("dispatch" + std::to_string(pass));
    co_await stateRoutine(pass);
    note("dispatcher-after-state" + std::to_string(pass));  // only for a state that ends normally
  }
  Routine stateRoutine(int pass) {
    FrameGuard guard(liveFrames);
    co_await eng::nextFrame();
    if (pass == 0) {
      // Ends both this routine and the dispatcher waiting on it, while this one is still on the
      // call stack. The new dispatcher then runs its first step inside start, before the next
      // note.
      stopAll();
      start(dispatcher(1), "dispatcher");
      note("state0-step-finished");
      // Ends normally, but the dispatcher that waited for it is already stopped, so
      // "dispatcher-after-state0" must not appear.
      co_return;
    }
    co_await eng::nextFrame();
    note("state1-done");
  }

  Routine parentOfThrower() {
    co_await thrower();
    note("parent-after-thrower");
  }

  // Takes a pointer so that the test can change the flag between frames; the flag has to outlive
  // the wait.
  Routine waitFlag(const bool* flag) {
    note("wait-flag");
    co_await eng::until([flag] { return *flag; });
    note("flag-seen");
  }
};

struct RoutineTest : ::testing::Test {
  eng::World world;
  int liveFrames = 0;
  // Members are initialised in declaration order, so world has to stand above this line for
  // makeProbe to create an object in it.
  Probe& probe = makeProbe();

  Probe& makeProbe() {
    Probe& p = world.createObject("Probe").addComponent<Probe>();
    p.liveFrames = &liveFrames;
    return p;
  }

  std::vector<std::string>& events() { return probe.events; }
};

TEST_F(RoutineTest, FirstStepRunsInsideStart) {
  probe.start(probe.waitSeconds(1.0f), "wait");
  EXPECT_EQ(events(), (std::vector<std::string>{"begin@0"}));
}

TEST_F(RoutineTest, SecondsResumeOnFirstFrameAtOrAfterTheWait) {
  // 1/60 s frames: 0.5 s after frame 0 is frame 30, after frame 10 it is frame 40.
  probe.start(probe.waitSeconds(0.5f), "from-load");
  world.run(10);
  probe.start(probe.waitSeconds(0.5f), "mid-run");
  // Reaches frame 39, one short of the end of the second wait.
  world.run(29);
  EXPECT_EQ(events(), (std::vector<std::string>{"begin@0", "begin@10", "end@30"}));
  world.run(1);
  EXPECT_EQ(events().back(), "end@40");
}

TEST_F(RoutineTest, ZeroSecondWaitStillYieldsOneFrame) {
  // A wait of no length still suspends, so a loop around such a wait cannot hang the frame.
  probe.start(probe.waitSeconds(0.0f), "zero");
  world.step();
  EXPECT_EQ(events(), (std::vector<std::string>{"begin@0", "end@1"}));
}

TEST_F(RoutineTest, RoutineThatStopsItsOwnerFinishesItsStepAndNeverResumes) {
  probe.start(probe.ticker("other"), "other");
  auto stopper = probe.start(probe.stopper(), "stopper");
  world.run(3);
  EXPECT_FALSE(stopper.alive());
  // In frame 1 "other" resumes before the stopper, having started first, and is then stopped. The
  // survivor starts after stopAll, so it is spared and notes its first step in the same frame.
  EXPECT_EQ(events(), (std::vector<std::string>{"other@0", "stopper-step1@0", "other@1", "stopper-step2@1",
                                                "survivor@1", "stopper-after-stop@1", "survivor@2", "survivor@3"}));
  EXPECT_EQ(probe.runningRoutines(), 1);
}

TEST_F(RoutineTest, NamesAreThoseOfLiveRoutinesInStartOrder) {
  using Names = std::vector<std::string_view>;
  const eng::RoutineHandle first = probe.start(probe.ticker("a"), "first");
  // One and a half frames, so the wait is over at the first whole frame after it, frame 2.
  const eng::RoutineHandle brief = probe.start(probe.waitSeconds(1.5f / 60.0f), "brief");
  probe.start(probe.ticker("c"), "third");
  EXPECT_EQ(probe.runningRoutineNames(), (Names{"first", "brief", "third"}));
  EXPECT_EQ(first.name(), "first");

  first.stop();
  EXPECT_EQ(probe.runningRoutineNames(), (Names{"brief", "third"}));
  EXPECT_EQ(first.name(), "");
  // The freed slot is taken again; the old handle does not read the new routine's name.
  const eng::RoutineHandle fourth = probe.start(probe.ticker("d"), "fourth");
  EXPECT_EQ(first.name(), "");
  EXPECT_EQ(fourth.name(), "fourth");

  world.run(2);  // brief ends
  EXPECT_EQ(brief.name(), "");
  EXPECT_EQ(probe.runningRoutineNames(), (Names{"third", "fourth"}));
  EXPECT_EQ(world.liveRoutineCount(), 2u);
  EXPECT_EQ(eng::RoutineHandle().name(), "");
}

TEST_F(RoutineTest, ParentResumesInTheFrameTheChildEnds) {
  probe.start(probe.parent(2), "parent");
  world.run(4);
  // The child waits twice and ends in frame 2. The parent goes on in that same frame, and its own
  // wait ends in frame 3.
  EXPECT_EQ(events(), (std::vector<std::string>{"parent-begin@0", "child-begin@0", "child-end@2",
                                                "parent-after-child@2", "parent-end@3"}));
  EXPECT_EQ(liveFrames, 0);
}

TEST_F(RoutineTest, ChildThatNeverWaitsLetsTheParentGoOnAtOnce) {
  probe.start(probe.parent(0), "parent");
  // The whole chain up to the parent's own wait runs inside start, with no step of the world.
  EXPECT_EQ(events(), (std::vector<std::string>{"parent-begin@0", "child-begin@0", "child-end@0",
                                                "parent-after-child@0"}));
}

TEST_F(RoutineTest, StoppingAParentWaitingOnAChildDestroysBothOnce) {
  auto handle = probe.start(probe.parent(100), "parent");
  world.run(2);
  // One guard in the parent and one in the child it waits on.
  EXPECT_EQ(liveFrames, 2);
  handle.stop();
  // A count below zero here would mean that a frame had been destroyed twice.
  EXPECT_EQ(liveFrames, 0);
  EXPECT_FALSE(handle.alive());
  world.run(3);
  EXPECT_EQ(events().back(), "child-begin@0");
}

TEST_F(RoutineTest, StateRoutineThatRestartsItsDispatcherEndsBothOldFrames) {
  probe.start(probe.dispatcher(0), "dispatcher");
  world.run(3);
  // State 0 resumes in frame 1 and restarts the dispatcher there. State 1 then waits two frames,
  // so it ends in frame 3 and its dispatcher goes on at once.
  EXPECT_EQ(events(), (std::vector<std::string>{"dispatch0@0", "dispatch1@1", "state0-step-finished@1",
                                                "state1-done@3", "dispatcher-after-state1@3"}));
  EXPECT_EQ(liveFrames, 0);
  EXPECT_EQ(world.liveRoutineCount(), 0u);
}

TEST_F(RoutineTest, DestroyingTheObjectDropsRoutinesAndDelayedCalls) {
  auto handle = probe.start(probe.ticker("t"), "ticker");
  int calls = 0;
  probe.invoke("later", 0.1f, [&calls] { ++calls; });
  world.destroy(&probe.object());
  world.step();  // still readable and running during this frame
  EXPECT_FALSE(handle.alive());
  EXPECT_EQ(liveFrames, 0);
  // The call would be due after 0.1 s, which is 6 frames, so 20 frames are enough to show that it
  // was dropped.
  world.run(20);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(world.liveRoutineCount(), 0u);
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsRoutinesAndDropsDelayedCalls) {
  auto handle = probe.start(probe.ticker("t"), "ticker");
  int calls = 0;
  probe.invoke("later", 0.1f, [&calls] { ++calls; });
  probe.object().setActive(false);
  // Deactivation acts at once: the handle is dead and the frame destroyed without a step in
  // between.
  EXPECT_FALSE(handle.alive());
  EXPECT_EQ(liveFrames, 0);
  // Activating the object again brings back neither the routine nor the delayed call.
  probe.object().setActive(true);
  world.run(20);
  EXPECT_EQ(calls, 0);
}

TEST_F(RoutineTest, StartOnAnInactiveObjectIsRefused) {
  eng::LogCapture capture;
  probe.object().setActive(false);
  auto handle = probe.start(probe.ticker("t"), "ticker");
  EXPECT_FALSE(handle.alive());
  // The refusal comes before the first step, which would otherwise have noted "t@0".
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(capture.contains("/Probe"));
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutineAndIsLoggedWithNameAndOwner) {
  eng::LogCapture capture;
  auto bad = probe.start(probe.thrower(), "thrower");
  auto good = probe.start(probe.ticker("good"), "good");
  world.run(3);
  EXPECT_FALSE(bad.alive());
  EXPECT_TRUE(good.alive());
  // The thrower fails in frame 1, ahead of this routine in start order, and the ticker still
  // reaches frame 3.
  EXPECT_EQ(events().back(), "good@3");
  EXPECT_TRUE(capture.contains("'thrower' of '/Probe'"));
  EXPECT_TRUE(capture.contains("bad step"));
}

TEST_F(RoutineTest, ChildThatThrowsEndsAndItsParentGoesOn) {
  eng::LogCapture capture;
  probe.start(probe.parentOfThrower(), "parent");
  world.run(2);
  // The parent resumes in the frame in which the child threw; the exception is logged and not
  // passed on to the parent.
  EXPECT_EQ(events(), (std::vector<std::string>{"thrower@0", "parent-after-thrower@1"}));
  EXPECT_TRUE(capture.contains("bad step"));
}

TEST_F(RoutineTest, UntilIsTestedFirstThenOncePerFrame) {
  bool flag = true;
  probe.start(probe.waitFlag(&flag), "now");
  // A condition that already holds lets the routine go on inside start, without losing a frame.
  EXPECT_EQ(events(), (std::vector<std::string>{"wait-flag@0", "flag-seen@0"}));
  flag = false;
  probe.start(probe.waitFlag(&flag), "later");
  world.run(3);
  flag = true;
  world.step();
  // The flag is set between frames 3 and 4, so the test made in frame 4 is the first to see it.
  EXPECT_EQ(events().back(), "flag-seen@4");
}

TEST_F(RoutineTest, DelayedCallsRunOnceDueAndCanBeCancelled) {
  std::vector<std::string> ran;
  probe.invoke("a", 0.5f, [&] { ran.push_back("a@" + std::to_string(probe.frame())); });
  probe.invoke("b", 0.2f, [&] { ran.push_back("b"); });
  probe.invokeRepeating("r", 0.0f, 0.25f, [&] { ran.push_back("r@" + std::to_string(probe.frame())); });
  EXPECT_TRUE(probe.isInvoking("b"));
  probe.cancelInvoke("b");
  EXPECT_FALSE(probe.isInvoking("b"));
  world.run(31);
  // The repeat counts from its due times, not from when it ran: due at 0 it runs in frame 1, then
  // 0.25 s or 15 frames after 0 it runs in frame 15, not 16. In frame 30 the single call comes
  // first.
  EXPECT_EQ(ran, (std::vector<std::string>{"r@1", "r@15", "a@30", "r@30"}));
  // Without a name this drops every pending call, the repeating one included.
  probe.cancelInvoke();
  world.run(30);
  EXPECT_EQ(ran.size(), 4u);
}

// ---- the pause gate -------------------------------------------------------------------------

TEST_F(RoutineTest, WaitSpanningAPauseEndsAfterItsLengthOfUnpausedTime) {
  // 10.5 s is 630 frames; a 30 s pause (1,800 frames) from frame 60 moves the end to 2,430.
  probe.start(probe.waitSeconds(10.5f), "door");
  world.run(60);
  world.setPaused(true);
  world.run(1800);
  world.setPaused(false);
  // 60 of the 630 frames passed before the pause, which leaves 570; this stops at frame 2429, one
  // short of the end.
  world.run(569);
  EXPECT_EQ(events(), (std::vector<std::string>{"begin@0"}));
  world.run(1);
  EXPECT_EQ(events(), (std::vector<std::string>{"begin@0", "end@2430"}));
}

TEST_F(RoutineTest, PausedWorldResumesNoRoutineAndRunsNoDelayedCall) {
  bool flag = false;
  std::vector<std::string> ran;
  probe.start(probe.ticker("tick"), "tick");
  probe.start(probe.waitFlag(&flag), "flag");
  world.setPaused(true);
  flag = true;
  probe.invoke("later", 0.0f, [&] { ran.push_back("later@" + std::to_string(probe.frame())); });
  world.run(5);
  // Started while paused: its first step runs, its next does not.
  probe.start(probe.waitSeconds(0.0f), "zero");
  world.run(5);
  // Frames are still counted during the pause, hence "begin@5", but none of the waits moves on.
  EXPECT_EQ(events(), (std::vector<std::string>{"tick@0", "wait-flag@0", "begin@5"}));
  EXPECT_TRUE(ran.empty());
  world.setPaused(false);
  world.step();
  // Ten paused frames have passed, so the first unpaused one is 11, and what was held back runs
  // there in start order.
  EXPECT_EQ(events(), (std::vector<std::string>{"tick@0", "wait-flag@0", "begin@5", "tick@11", "flag-seen@11",
                                                "end@11"}));
  EXPECT_EQ(ran, (std::vector<std::string>{"later@11"}));
}

TEST_F(RoutineTest, RoutineThatRunsWhilePausedKeepsFrameTime) {
  // The pause mode belongs to the single routine: the ticker started below on the same probe stays
  // frozen.
  probe.start(probe.waitSeconds(0.5f), "menu", eng::PauseMode::RunsWhilePaused);
  probe.start(probe.ticker("game"), "game");
  world.setPaused(true);
  world.run(30);
  EXPECT_EQ(events(), (std::vector<std::string>{"begin@0", "game@0", "end@30"}));
}

}  // namespace
