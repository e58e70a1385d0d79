#include <gtest/gtest.h>

#include "tests/engine/expect_vec.h"

#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace {

using eng::SceneObject;
using eng::Vec3;

using eng::testing::expectNear;

struct SceneObjectTest : ::testing::Test {
  eng::World world;
  SceneObject& waypoint = world.createObject("WayPoint");
  SceneObject& spawn = world.createObject("Spawn", &waypoint);
  SceneObject& canvas = world.createObject("Canvas");
  SceneObject& game = world.createObject("Game", &canvas);
  SceneObject& button = world.createObject("Spawn", &game);  // same name deeper down
};

TEST_F(SceneObjectTest, PathLookupFindsActiveObjectsOnly) {
  EXPECT_EQ(world.find("/WayPoint/Spawn"), &spawn);
  EXPECT_EQ(world.find("/Canvas/Game/Spawn"), &button);
  EXPECT_EQ(world.find("Game/Spawn"), &button);
  EXPECT_EQ(world.find("Spawn"), &spawn);  // first in hierarchy order
  EXPECT_EQ(world.find("/Spawn"), nullptr);  // absolute paths start at a root
  EXPECT_EQ(world.find("/WayPoint/Nope"), nullptr);
  EXPECT_EQ(world.find(""), nullptr);

  waypoint.setActive(false);
  EXPECT_EQ(world.find("/WayPoint/Spawn"), nullptr);
  EXPECT_EQ(world.find("Spawn"), &button);
  EXPECT_EQ(world.findIncludingInactive("/WayPoint/Spawn"), &spawn);
  EXPECT_FALSE(spawn.activeInHierarchy());
  EXPECT_TRUE(spawn.activeSelf());
}

// Each change is asked about right after the same objects were asked about before it, so an
// answer kept from before the change would show.
TEST_F(SceneObjectTest, ActivityInTheHierarchyFollowsEveryAncestorAndEveryMove) {
  auto seen = [&] {
    std::string s;
    for (const SceneObject* o : {&waypoint, &spawn, &canvas, &game, &button}) s += o->activeInHierarchy() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(seen(), "11111");
  canvas.setActive(false);
  EXPECT_EQ(seen(), "11000");
  game.setParent(&waypoint, false);  // Game and its Spawn move out from under the inactive Canvas
  EXPECT_EQ(seen(), "11011");
  waypoint.setActive(false);
  EXPECT_EQ(seen(), "00000");
  game.setParent(nullptr, false);
  EXPECT_EQ(seen(), "00011");
  canvas.setActive(true);
  waypoint.setActive(true);
  EXPECT_EQ(seen(), "11111");
  // Made under an inactive parent, an object is inactive until the parent is active again; an
  // inactive object of its own stays so under an active one.
  waypoint.setActive(false);
  SceneObject& late = world.createObject("Late", &spawn);
  SceneObject& off = world.createObject("Off", &late);
  off.setActive(false);
  EXPECT_FALSE(late.activeInHierarchy());
  waypoint.setActive(true);
  EXPECT_TRUE(late.activeInHierarchy());
  EXPECT_FALSE(off.activeInHierarchy());
}

TEST_F(SceneObjectTest, ChildLookupByRelativePathIncludesInactive) {
  game.setActive(false);
  EXPECT_EQ(canvas.find("Game/Spawn"), &button);
  EXPECT_EQ(canvas.find("Game/Missing"), nullptr);
  EXPECT_EQ(&button.root(), &canvas);
  EXPECT_EQ(button.path(), "/Canvas/Game/Spawn");
}

TEST_F(SceneObjectTest, TagLookupSkipsInactiveObjects) {
  spawn.setTag("Respawn");
  button.setTag("Respawn");
  EXPECT_EQ(world.findAllWithTag("Respawn"), (std::vector<SceneObject*>{&spawn, &button}));
  canvas.setActive(false);
  EXPECT_EQ(world.findAllWithTag("Respawn"), (std::vector<SceneObject*>{&spawn}));
}

TEST_F(SceneObjectTest, DestroyIsDeferredToTheEndOfTheFrame) {
  eng::Ref<SceneObject> ref(&game);
  eng::Ref<SceneObject> child(&button);
  world.destroy(&game);
  world.destroy(&game);  // twice is harmless
  EXPECT_TRUE(ref);
  EXPECT_TRUE(game.destroyPending());
  EXPECT_TRUE(button.destroyPending());
  EXPECT_EQ(world.find("/Canvas/Game"), &game);  // still readable in this frame
  world.step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(child);
  EXPECT_EQ(world.find("/Canvas/Game"), nullptr);
  EXPECT_EQ(canvas.childCount(), 0);
}

TEST_F(SceneObjectTest, DestroyAfterDelayWaitsForTheDelay) {
  eng::Ref<SceneObject> ref(&spawn);
  world.destroy(&spawn, 0.5f);
  world.run(29);
  EXPECT_TRUE(ref);
  EXPECT_FALSE(spawn.destroyPending());
  world.step();
  EXPECT_FALSE(ref);
}

TEST_F(SceneObjectTest, HandlesOfDestroyedObjectsStayNullWhenTheSlotIsReused) {
  eng::Ref<SceneObject> ref(&spawn);
  world.destroy(&spawn);
  world.step();
  for (int i = 0; i < 4; ++i) world.createObject("fresh");
  EXPECT_FALSE(ref);
}

TEST_F(SceneObjectTest, ChildPoseFollowsParent) {
  waypoint.setPosition({1, 0, 0});
  waypoint.setEulerAngles({0, 90, 0});
  spawn.setLocalPosition({0, 0, 2});  // 2 m ahead of the parent
  expectNear(spawn.position(), {3, 0, 0});
  expectNear(spawn.forward(), {1, 0, 0});

  spawn.setParent(nullptr, true);
  expectNear(spawn.position(), {3, 0, 0});
  expectNear(spawn.localPosition(), {3, 0, 0});

  spawn.setParent(&canvas, false);
  expectNear(spawn.localPosition(), {3, 0, 0});
}

// The world matrix is the product of the full translation, rotation and scale matrices up the
// chain, to the bit: poses written from it (the physics, the bones) must not drift with the way
// it is composed.
TEST_F(SceneObjectTest, TheWorldMatrixIsTheProductOfTheLocalMatricesExactly) {
  eng::Random random(7);
  auto draw = [&](float a, float b) { return random.range(a, b); };
  std::vector<SceneObject*> chain{&world.createObject("Root")};
  for (int i = 0; i < 5; ++i) chain.push_back(&world.createObject("Bone", chain.back()));
  for (int round = 0; round < 200; ++round) {
    for (SceneObject* o : chain) {
      o->setLocalPosition({draw(-50, 50), draw(-50, 50), draw(-50, 50)});
      o->setLocalEulerAngles({draw(-180, 180), draw(-180, 180), draw(-180, 180)});
      // Some scales are whole or negative, as a mirrored or an enlarged prop's are.
      o->setLocalScale(round % 3 == 0 ? Vec3(1.0f) : Vec3(draw(-5, 5), draw(0.1f, 5), 5.0f));
    }
    eng::Mat4 expected(1.0f);
    for (SceneObject* o : chain) {
      expected = expected * (glm::translate(eng::Mat4(1.0f), o->localPosition()) * glm::mat4_cast(o->localRotation()) *
                             glm::scale(eng::Mat4(1.0f), o->localScale()));
      const eng::Mat4 got = o->localToWorld();
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) ASSERT_EQ(got[c][r], expected[c][r]) << "round " << round << ", column " << c << ", row " << r;
    }
  }
}

// The pose version moves on with every change of the world pose, however it comes: the object's
// own setters, an ancestor's move (again after the first, once the version was read), a parent
// change; a root's own reads, which leave its matrix stale, hide none of its moves.
TEST_F(SceneObjectTest, ThePoseVersionMovesWithEveryChangeOfTheWorldPose) {
  SceneObject& hand = world.createObject("Hand", &spawn);  // WayPoint/Spawn/Hand
  struct Case {
    const char* what;
    SceneObject* watched;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"own position", &hand, [&] { hand.setLocalPosition(hand.localPosition() + Vec3(1, 0, 0)); }},
      {"grandparent moved", &hand, [&] { waypoint.setPosition(waypoint.position() + Vec3(0, 1, 0)); }},
      {"grandparent moved again", &hand, [&] { waypoint.setPosition(waypoint.position() + Vec3(0, 1, 0)); }},
      {"parent turned", &hand, [&] { spawn.setEulerAngles({0, 30, 0}); }},
      {"grandparent scaled", &hand, [&] { waypoint.setLocalScale({2, 2, 2}); }},
      {"put under another parent", &hand, [&] { hand.setParent(&canvas, false); }},
      {"root moved", &waypoint, [&] { waypoint.setPosition({5, 0, 0}); }},
      {"root moved after its own read", &waypoint, [&] {
         (void)waypoint.position();
         waypoint.setPosition({6, 0, 0});
       }},
      {"root moved twice", &waypoint, [&] {
         waypoint.setPosition({7, 0, 0});
         (void)waypoint.rotation();
         waypoint.setPosition({8, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    const uint64_t before = c.watched->poseVersion();
    c.change();
    EXPECT_NE(c.watched->poseVersion(), before) << c.what;
  }
  // Moves elsewhere leave it alone: a child's, a sibling's, an unchanged value.
  const uint64_t before = spawn.poseVersion();
  world.createObject("Sibling", &waypoint).setPosition({1, 2, 3});
  hand.setParent(&spawn, false);
  hand.setLocalPosition({0, 9, 0});
  spawn.setLocalPosition(spawn.localPosition());
  EXPECT_EQ(spawn.poseVersion(), before);
}

TEST_F(SceneObjectTest, SetParentRefusesCycles) {
  eng::LogCapture capture;
  waypoint.setParent(&spawn);
  EXPECT_EQ(waypoint.parent(), nullptr);
  EXPECT_TRUE(capture.contains("/WayPoint"));
}

struct Recorder : eng::Behaviour {
  std::vector<std::string>* log = nullptr;
  std::string label;
  void onStart() override { log->push_back("start " + label); }
  void update() override { log->push_back("update " + label); }
  void lateUpdate() override { log->push_back("late " + label); }
};

Recorder& addRecorder(eng::World& world, std::vector<std::string>& log, const std::string& label,
                      int64_t order = eng::kUpdateOrderDefault) {
  auto& r = world.createObject(label).addComponent<Recorder>();
  r.log = &log;
  r.label = label;
  r.setUpdateOrder(order);
  return r;
}

TEST(FrameOrderTest, MainFirstThenCharactersByNumberThenCreationOrder) {
  eng::World world;
  std::vector<std::string> log;
  addRecorder(world, log, "prop");
  addRecorder(world, log, "ch5", 5);
  addRecorder(world, log, "ch2", 2);
  addRecorder(world, log, "Main", eng::kUpdateOrderFirst);
  addRecorder(world, log, "door");
  world.step();
  const std::vector<std::string> updates(log.begin() + 5, log.begin() + 10);
  EXPECT_EQ(updates, (std::vector<std::string>{"update Main", "update ch2", "update ch5", "update prop",
                                               "update door"}));
  EXPECT_EQ(log[10], "late Main");
}

TEST(FrameOrderTest, StartIsDeferredPastTheCreatorsWritesAndComesBeforeTheFirstUpdate) {
  struct Spawner : eng::Behaviour {
    std::vector<std::string>* log = nullptr;
    bool spawned = false;
    void update() override {
      if (spawned) return;
      spawned = true;
      auto& r = object().world().createObject("child").addComponent<Recorder>();
      r.log = log;  // written after creation, seen by onStart
      r.label = "child";
    }
  };
  eng::World world;
  std::vector<std::string> log;
  world.createObject("spawner").addComponent<Spawner>().log = &log;
  world.step();
  EXPECT_TRUE(log.empty());
  world.step();
  EXPECT_EQ(log, (std::vector<std::string>{"start child", "update child", "late child"}));
}

TEST(FrameOrderTest, StartNowRunsTheStartOnceAndThenTheUsualFrame) {
  eng::World world;
  std::vector<std::string> log;
  auto& r = addRecorder(world, log, "r");
  EXPECT_TRUE(world.startNow(r));
  EXPECT_EQ(log, (std::vector<std::string>{"start r"}));
  EXPECT_FALSE(world.startNow(r)) << "started already";
  world.step();
  EXPECT_EQ(log, (std::vector<std::string>{"start r", "update r", "late r"}));

  // An inactive one waits for the start pass after its activation, as ever.
  auto& idle = addRecorder(world, log, "idle");
  idle.object().setActive(false);
  EXPECT_FALSE(world.startNow(idle));
  idle.object().setActive(true);
  log.clear();
  world.step();
  EXPECT_EQ(log, (std::vector<std::string>{"start idle", "update r", "update idle", "late r", "late idle"}));
}

TEST(FrameOrderTest, InactiveObjectsRunNoHooksAndStartWhenActivated) {
  eng::World world;
  std::vector<std::string> log;
  auto& r = addRecorder(world, log, "r");
  r.object().setActive(false);
  world.run(2);
  EXPECT_TRUE(log.empty());
  r.object().setActive(true);
  world.step();
  EXPECT_EQ(log, (std::vector<std::string>{"start r", "update r", "late r"}));
  r.setEnabled(false);
  world.step();
  EXPECT_EQ(log.size(), 3u);
}

// The start pass skips its waiting behaviours while nothing changed; each way of becoming active
// and enabled after some idle frames must still start the behaviour, in the frame that follows.
TEST(FrameOrderTest, BehavioursThatBecomeActiveAfterIdleFramesStartInTheNextFrame) {
  struct Case {
    const char* name;
    void (*hold)(eng::World&, Recorder&);     // keeps it from starting
    void (*release)(eng::World&, Recorder&);  // lets it start
  };
  const Case cases[] = {
      {"its object activated", [](eng::World&, Recorder& r) { r.object().setActive(false); },
       [](eng::World&, Recorder& r) { r.object().setActive(true); }},
      {"its parent activated",
       [](eng::World& w, Recorder& r) {
         auto& parent = w.createObject("parent");
         r.object().setParent(&parent, false);
         parent.setActive(false);
       },
       [](eng::World&, Recorder& r) { r.object().parent()->setActive(true); }},
      {"moved out from under an inactive parent",
       [](eng::World& w, Recorder& r) {
         auto& parent = w.createObject("parent");
         r.object().setParent(&parent, false);
         parent.setActive(false);
       },
       [](eng::World&, Recorder& r) { r.object().setParent(nullptr, false); }},
      {"enabled", [](eng::World&, Recorder& r) { r.setEnabled(false); },
       [](eng::World&, Recorder& r) { r.setEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::World world;
    std::vector<std::string> log;
    auto& r = addRecorder(world, log, "r");
    c.hold(world, r);
    world.run(3);
    EXPECT_TRUE(log.empty());
    c.release(world, r);
    world.step();
    EXPECT_EQ(log, (std::vector<std::string>{"start r", "update r", "late r"}));
  }
}

// A start that activates a behaviour the same pass has already gone past: it starts in the next
// frame, not never.
TEST(FrameOrderTest, ABehaviourActivatedByAnEarlierPendingOnesStartStartsInTheNextFrame) {
  struct Waker : eng::Behaviour {
    eng::SceneObject* sleeper = nullptr;
    void onStart() override { sleeper->setActive(true); }
  };
  eng::World world;
  std::vector<std::string> log;
  auto& sleeper = addRecorder(world, log, "sleeper");
  sleeper.object().setActive(false);
  world.run(2);
  auto& waker = world.createObject("waker").addComponent<Waker>();
  waker.sleeper = &sleeper.object();
  world.step();
  EXPECT_TRUE(log.empty());
  world.step();
  EXPECT_EQ(log, (std::vector<std::string>{"start sleeper", "update sleeper", "late sleeper"}));
}

// onEnable comes before the first start and again each time the behaviour is found active and
// enabled after it was not, by each way of switching it off and on; a flicker between two start
// passes is no change.
TEST(FrameOrderTest, EnableHooksComeWithTheStartAndAfterEachReturn) {
  struct Watcher : eng::Behaviour {
    std::vector<std::string>* log = nullptr;
    Watcher() { receiveEnable(); }
    void onEnable() override { log->push_back("enable"); }
    void onStart() override { log->push_back("start"); }
  };
  struct Case {
    const char* name;
    void (*off)(Watcher&);
    void (*on)(Watcher&);
  };
  const Case cases[] = {
      {"its object", [](Watcher& w) { w.object().setActive(false); }, [](Watcher& w) { w.object().setActive(true); }},
      {"its parent", [](Watcher& w) { w.object().parent()->setActive(false); },
       [](Watcher& w) { w.object().parent()->setActive(true); }},
      {"the behaviour", [](Watcher& w) { w.setEnabled(false); }, [](Watcher& w) { w.setEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::World world;
    std::vector<std::string> log;
    auto& parent = world.createObject("parent");
    auto& w = world.createObject("w", &parent).addComponent<Watcher>();
    w.log = &log;
    world.run(2);
    EXPECT_EQ(log, (std::vector<std::string>{"enable", "start"}));
    c.off(w);
    world.run(2);
    c.on(w);
    world.step();
    EXPECT_EQ(log, (std::vector<std::string>{"enable", "start", "enable"}));
    c.off(w);
    c.on(w);
    world.run(2);
    EXPECT_EQ(log.size(), 3u);
  }
}

}  // namespace

namespace {

struct Clock : eng::Service {
  explicit Clock(eng::World&) {}
  virtual int ticks() const { return 1; }
};
struct FastClock final : Clock {
  explicit FastClock(eng::World& w) : Clock(w) {}
  int ticks() const override { return 2; }
};
struct Weather final : eng::Service {
  explicit Weather(eng::World&) {}
};

// Lookups are answered from what was found before; the answers must be those of a search of the
// services in creation order every time.
TEST(WorldServiceTest, ALookupFindsTheFirstServiceOfTheTypeAskedForAndNothingBeforeItIsMade) {
  eng::World world;
  EXPECT_EQ(world.findService<Weather>(), nullptr);
  FastClock& fast = world.service<FastClock>();
  EXPECT_EQ(world.findService<Clock>(), &fast) << "found by a base type";
  EXPECT_EQ(world.findService<Weather>(), nullptr) << "not found before stays a search";
  Weather& weather = world.service<Weather>();
  EXPECT_EQ(world.findService<Weather>(), &weather);
  Clock& plain = world.service<Clock>();  // a Clock already exists: the fast one
  EXPECT_EQ(&plain, &fast);
  EXPECT_EQ(world.findService<Clock>()->ticks(), 2);
  EXPECT_EQ(world.findService<FastClock>(), &fast);
}

}  // namespace
