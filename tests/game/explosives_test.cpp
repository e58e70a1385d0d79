// Time bombs, mines and the blast they share with the rocket, on hand-built characters whose own
// frames are off: who dies and how hard a corpse flies by distance, the fuse, the mine's safety
// time, the object's removal, the smoke and the flame, and the player caught in a blast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/combat/explosives.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;

struct Explosives : LiveWorldFixture {
  Explosives() : LiveWorldFixture(5) {
    eng::Audio& audio = world.service<eng::Audio>();
    main->se20 = audio.clip("se20");
    main->se34 = audio.clip("se34");
    main->audioSource = &main->object().addComponent<eng::AudioSource>();
    // Far from every blast unless a test moves them: 0, 1 and the player 2.
    for (int i = 0; i < 3; ++i) person(Vec3(100.0f + 10.0f * static_cast<float>(i), 0.0f, 0.0f));
    frame();
  }

  Character& person(Vec3 at) {
    Character& c = castMemberAt(at);
    bindBareBody(c);
    c.hp = c.hpMax = 300.0f;
    // A torso body that only the blast moves: no gravity, 1 kg, so its upward speed is the impulse.
    auto& body = c.playerTorso->addComponent<eng::Rigidbody>();
    body.setUseGravity(false);
    return c;
  }
  Character& ch(int n) { return *Main::character(n); }
  static float upSpeed(const Character& c) { return c.playerTorso->getComponent<eng::Rigidbody>()->velocity().y; }

  template <class T>
  T& item(const std::string& name, Vec3 at) {
    eng::SceneObject& o = world.createObject(name);
    o.setPosition(at);
    return o.addComponent<T>();
  }
  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }
  void seconds(double s, double dt = 0.05) {
    for (double t = 0.0; t < s - 1e-9; t += dt) frame(dt);
  }
  int playedHere(const char* clip) {
    int n = 0;
    for (const auto& p : world.service<eng::Audio>().played())
      if (p.clip == clip) ++n;
    return n;
  }
  int effects(const std::string& name) {
    int n = 0;
    world.forEachObject([&](eng::SceneObject& o) {
      if (o.name() == name) ++n;
    });
    return n;
  }
};

// Each blast by distance: a live character dies inside the radius and is untouched past it; a
// corpse there flies up by the base power less 5 per metre.
TEST_F(Explosives, BlastKillsAndThrowsCorpsesByDistanceOnly) {
  struct Case {
    const char* what;
    const Blast* blast;
    float d;
    bool reached;
    float corpseUp;
  };
  const Case cases[] = {
      {"small at 1 m", &kSmallBlast, 1.0f, true, 75.0f},
      {"small at 2 m", &kSmallBlast, 2.0f, true, 70.0f},
      {"small at 2.01 m", &kSmallBlast, 2.01f, false, 0.0f},
      {"big at 6 m", &kBigBlast, 6.0f, true, 50.0f},
      {"big at 6.1 m", &kBigBlast, 6.1f, false, 0.0f},
      {"rocket at 2.5 m", &kRocketBlast, 2.5f, true, 57.5f},
      {"rocket at 2.6 m", &kRocketBlast, 2.6f, false, 0.0f},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec3 at(0.0f, 0.0f, 20.0f * static_cast<float>(n++));
    Character& alive = person(at + Vec3(c.d, 0.0f, 0.0f));
    Character& corpse = person(at + Vec3(0.0f, 0.0f, c.d));
    corpse.isDead = true;
    explode(world, main, at, *c.blast);
    EXPECT_EQ(alive.isDead, c.reached);
    EXPECT_EQ(alive.hp, c.reached ? 0.0f : 300.0f);
    EXPECT_NEAR(upSpeed(corpse), c.corpseUp, 1e-3f);
    EXPECT_NEAR(upSpeed(alive), 0.0f, 1e-6f) << "the kill entry pushes a live victim, not the blast";
  }
  EXPECT_FALSE(Main::isGameOver);
  EXPECT_FALSE(ch(0).isDead);
}

TEST_F(Explosives, BlastSkipsCharactersWithoutATorso) {
  Character& headless = person(Vec3(0.5f, 0.0f, 0.0f));
  headless.playerTorso = nullptr;
  explode(world, main, Vec3(0.0f), kSmallBlast);
  EXPECT_FALSE(headless.isDead);
}

TEST_F(Explosives, BombSmokeAndFlameLastSixSecondsWithTheirSound) {
  TimeBomb& small = item<TimeBomb>("TimeBomb", Vec3(0.0f, 0.0f, 0.0f));
  TimeBomb& big = item<TimeBomb>("BigTimeBomb", Vec3(0.0f, 0.0f, 30.0f));
  frame();
  small.Explore();
  big.Explore();
  std::vector<float> scales;
  world.forEachObject([&](eng::SceneObject& o) {
    if (o.name() == "Explosion(Clone)") scales.push_back(o.localScale().x);
  });
  EXPECT_EQ(scales, (std::vector<float>{4.0f, 7.0f}));
  EXPECT_EQ(effects("Smoke(Clone)"), 2);
  EXPECT_EQ(playedHere("se34"), 2);
  seconds(5.9);
  EXPECT_EQ(effects("Explosion(Clone)"), 2);
  seconds(0.2);
  EXPECT_EQ(effects("Explosion(Clone)"), 0);
  EXPECT_EQ(effects("Smoke(Clone)"), 0);
}

TEST_F(Explosives, ArmedBombBlastsSixSecondsLaterAndGoesAfterAThirdOfASecond) {
  Character& victim = ch(0);
  victim.object().setPosition(Vec3(1.0f, 0.0f, 0.0f));
  TimeBomb& bomb = item<TimeBomb>("TimeBomb", Vec3(0.0f));
  frame();
  eng::Ref<eng::SceneObject> bombObject = &bomb.object();
  bomb.trigger = true;
  seconds(5.9);
  EXPECT_FALSE(victim.isDead);
  seconds(0.15);
  EXPECT_TRUE(victim.isDead);
  EXPECT_FALSE(bomb.trigger) << "the blast disarms the fuse";
  seconds(0.2);
  EXPECT_TRUE(bombObject) << "the object stays 0.3 s";
  seconds(0.15);
  EXPECT_FALSE(bombObject);
}

TEST_F(Explosives, UnarmedBombNeverBlastsByItselfButATouchSetsItOff) {
  Character& victim = ch(0);
  victim.object().setPosition(Vec3(1.0f, 0.0f, 0.0f));
  TimeBomb& bomb = item<TimeBomb>("TimeBomb", Vec3(0.0f));
  seconds(10.0);
  EXPECT_FALSE(victim.isDead);
  Character& corpse = person(Vec3(0.0f, 0.0f, 1.0f));
  corpse.isDead = true;
  bomb.Explore();
  EXPECT_TRUE(victim.isDead);
  seconds(0.1);
  bomb.Explore();
  EXPECT_NEAR(upSpeed(corpse), 150.0f, 1e-3f) << "a second blast within 0.3 s throws again";
}

TEST_F(Explosives, MineGoesOffOnlyArmedAndPastItsSafety) {
  struct Case {
    const char* what;
    bool armed;
    double armedFor;      // s of frames after arming
    bool bulletTouched;   // a player's bullet ends the safety time
    bool blasts;
  };
  const Case cases[] = {
      {"unarmed, long lying", false, 5.0, false, false},
      {"unarmed, shot", false, 0.0, true, false},
      {"armed 1.9 s ago", true, 1.9, false, false},
      {"armed 2.1 s ago", true, 2.1, false, true},
      {"armed just now, shot", true, 0.0, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec3 at(0.0f, 0.0f, -20.0f * static_cast<float>(++n));
    Character& victim = person(at + Vec3(1.5f, 0.0f, 0.0f));
    Mime& mine = item<Mime>("Mine", at);
    frame();
    mine.trigger = c.armed;
    seconds(c.armedFor);
    if (c.bulletTouched) mine.safetyTimer = 0.0f;
    mine.Explore();
    EXPECT_EQ(victim.isDead, c.blasts);
    EXPECT_EQ(mine.trigger, c.armed) << "a mine stays armed after its blast";
  }
}

TEST_F(Explosives, MineArmedBeforeItsFirstFrameStaysArmed) {
  Mime& mine = item<Mime>("BigMine", Vec3(0.0f));
  mine.trigger = true;
  seconds(2.1);
  EXPECT_TRUE(mine.trigger);
  Character& victim = ch(0);
  victim.object().setPosition(Vec3(5.5f, 0.0f, 0.0f));
  mine.Explore();
  EXPECT_TRUE(victim.isDead) << "a big mine reaches 6 m";
}

// The player in a blast loses the game and every pursuit of the player is called off; so it is
// when the kill entry lets the hit pass because of the player's cool-down.
TEST_F(Explosives, PlayerCaughtInABlastLoses) {
  for (const bool coolingDown : {false, true}) {
    SCOPED_TRACE(coolingDown ? "in the cool-down" : "open to hits");
    Main::isGameOver = false;
    calls.clear();
    Character& player = ch(Main::playerNo);
    player.isDead = false;
    player.hp = 300.0f;
    player.timer3 = coolingDown ? 0.1f : 0.0f;
    player.object().setPosition(Vec3(1.0f, 0.0f, 0.0f));
    explode(world, main, Vec3(0.0f), kSmallBlast);
    EXPECT_EQ(player.isDead, !coolingDown);
    EXPECT_TRUE(Main::isGameOver);
    EXPECT_EQ(calls.count(Call::clearMurderNo, Main::playerNo), 1);
    EXPECT_EQ(main->audioSource->clip(), main->se20);
    EXPECT_TRUE(main->audioSource->loop());
  }
}

TEST_F(Explosives, DeadPlayerInABlastIsOnlyThrown) {
  Character& player = ch(Main::playerNo);
  player.isDead = true;
  player.object().setPosition(Vec3(1.0f, 0.0f, 0.0f));
  explode(world, main, Vec3(0.0f), kSmallBlast);
  EXPECT_FALSE(Main::isGameOver);
  EXPECT_EQ(calls.count(Call::clearMurderNo), 0);
  EXPECT_NEAR(upSpeed(player), 75.0f, 1e-3f);
}

}  // namespace
}  // namespace game::testing
