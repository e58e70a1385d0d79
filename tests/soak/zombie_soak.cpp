// The zombie soak: the loaded school with four zombies an hour, two game days at the fastest
// speed, under the sanitizers of the build. Nothing may crash; the live objects and routines stay
// within a bound of what the school holds after its first hour; nobody stays frozen for a minute
// unless asleep, dead, or held by a bite or a heart injection. Too long for `make test`: run it
// with `make soak`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/core/main.h"
#include "game/core/records.h"
#include "tests/game/nav_school_fixture.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {
namespace {

constexpr int kDays = 2;
constexpr double kFrozenLimitS = 60.0;
constexpr double kGrowthAllowed = 1.5;  // live objects and routines, against the first hour's

// Held on purpose: a bite (its biter's routine and its victim), a maid's heart injection.
bool heldByDesign(const Character& c) {
  const std::string_view r = c.routine.name();
  if (c.sleep || c.isDead || c.isExit) return true;
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* o = Main::character(no);
    if (!o) continue;
    for (std::string_view name : o->runningRoutineNames())
      if ((name == "ZombieAttack" || name == "stateHeartAttack2") && (o == &c || o->targetNo == c.no)) return true;
  }
  return r == "ZombieAttack";
}

TEST(ZombieSoak, TwoDaysOfZombieModeAtTheFastestSpeed) {
  eng::LogCapture quiet;
  envData env;
  env.ZombieSpawn = 4;
  StartedGame::Options o;
  o.stored = env;
  // Another start instant gives the school other draws: SCHOOL_SOAK_CLOCK_MS=N runs another day.
  if (const char* ms = std::getenv("SCHOOL_SOAK_CLOCK_MS")) o.wallClockMs = std::strtoll(ms, nullptr, 10);
  StartedGame game(o);
  eng::NavBuildDef def;
  def.cacheDir = navCacheDir();
  ASSERT_TRUE(game.world->service<eng::Navigation>().buildFromScene(def).ok());
  game.load();
  ASSERT_TRUE(game.main->loadComplete);
  game.main->onButtonClick(1, 1);
  Main::speed4 = 7.0f;
  eng::World& w = *game.world;

  std::map<int, double> frozenFor;
  // Each character's recent changes of freeze, life, type, state and routine, for the reading of
  // a failure: what held it, and what happened to it while it was held.
  struct Seen {
    bool freeze = false, dead = false;
    int type = -1, state = -1;
    std::string routine;
    std::deque<std::string> history;
  };
  std::map<int, Seen> seen;
  double longestFrozen = 0.0;
  int longestNo = -1;
  size_t firstHourObjects = 0, firstHourRoutines = 0, mostObjects = 0, mostRoutines = 0;
  int hours = 0;
  int lastHour = -1;
  while (game.main->day < kDays) {
    w.step();
    if (Main::isGameOver) {
      // The player's end does not end the soak: a restart goes on with the same school.
      Main::isGameOver = false;
      if (Character* p = Main::character(Main::playerNo); p && p->isDead) p->isDead = false;
    }
    const double dt = w.time().deltaTime();
    for (int no = 0; no < Main::castSize(); ++no) {
      const Character* c = Main::character(no);
      if (!c) continue;
      Seen& was = seen[no];
      const std::string routineName(c->routine.name());
      if (was.freeze != c->freeze || was.dead != c->isDead || was.type != c->type || was.state != c->state ||
          was.routine != routineName) {
        std::string running;
        for (std::string_view name : c->runningRoutineNames()) running += std::string(name) + " ";
        char line[512];
        std::snprintf(line, sizeof line, "day %d %.1f s: freeze %d dead %d type %d state %d routine %s running [%s]",
                      game.main->day, static_cast<double>(game.main->datetime), c->freeze, c->isDead, c->type,
                      c->state, routineName.c_str(), running.c_str());
        was.history.emplace_back(line);
        if (was.history.size() > 16) was.history.pop_front();
        was.freeze = c->freeze;
        was.dead = c->isDead;
        was.type = c->type;
        was.state = c->state;
        was.routine = routineName;
      }
      double& f = frozenFor[no];
      f = c->freeze && !heldByDesign(*c) ? f + dt : 0.0;
      if (f > longestFrozen) {
        if (longestFrozen < kFrozenLimitS && f >= kFrozenLimitS) {
          // The first one held too long: what it was doing, for the failure's reading.
          std::string running;
          for (std::string_view name : c->runningRoutineNames()) running += std::string(name) + " ";
          std::fprintf(stderr, "frozen %.0f s: #%d type %d state %d routine %s running [%s] anim %s\n", f, no, c->type,
                       c->state, std::string(c->routine.name()).c_str(), running.c_str(),
                       c->anim ? std::string(c->anim->currentState().name).c_str() : "-");
          for (const std::string& line : seen[no].history) std::fprintf(stderr, "  %s\n", line.c_str());
        }
        longestFrozen = f;
        longestNo = no;
      }
    }
    const int hour = static_cast<int>(game.main->datetime / 3600.0f);
    if (hour == lastHour) continue;
    lastHour = hour;
    ++hours;
    const size_t objects = w.objectCount(), routines = w.liveRoutineCount();
    if (hours == 2) {
      firstHourObjects = objects;
      firstHourRoutines = routines;
    }
    mostObjects = std::max(mostObjects, objects);
    mostRoutines = std::max(mostRoutines, routines);
    std::fprintf(stderr, "day %d %02d:00  objects %zu  routines %zu  cast %d  bites %llu  turned %llu\n",
                 game.main->day, hour, objects, routines, Main::castSize(),
                 static_cast<unsigned long long>(combatCounts().bites),
                 static_cast<unsigned long long>(combatCounts().turned));
  }
  EXPECT_GE(combatCounts().bites, 1u);
  EXPECT_LT(longestFrozen, kFrozenLimitS) << "character " << longestNo;
  ASSERT_GT(firstHourObjects, 0u);
  EXPECT_LE(static_cast<double>(mostObjects), kGrowthAllowed * static_cast<double>(firstHourObjects));
  EXPECT_LE(static_cast<double>(mostRoutines), kGrowthAllowed * static_cast<double>(firstHourRoutines) + 50.0);
}

}  // namespace
}  // namespace game::testing
