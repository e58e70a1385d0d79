// The zombie soak: the loaded school with four zombies an hour at the fastest speed, for
// SCHOOL_SOAK_DAYS game days (two when unset; `make soak DAYS=N` sets it, thirty by default),
// under the sanitizers of the build or optimised with assertions on. Nothing may crash; the live
// objects and routines stay within a bound of what the school holds after its first hour; nobody
// stays frozen for a minute unless asleep, dead, or held by a bite or a heart injection.
//
// At every turn of the calendar it prints the day, the scene objects (and how many of them are
// the characters' own), the live routines, the living and the dead, the zombies (and how many of
// them arrived rather than turned), the cast's numbers and the resident set, and it checks:
//   - at most twenty arrived zombies walk at once, and each one's body goes once its time is up;
//   - the objects that are no character's and the routines stay bounded by the cast: what more
//     there is than at the first day's turn is what the new characters bring;
//   - the player's slot saved at the turn reads back from the file equal to what was saved.
// Too long for `make test`: run it with `make soak`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/io/prefs.h"
#include "engine/navigation/navigation.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/core/main.h"
#include "game/core/records.h"
#include "game/core/save_data.h"
#include "tests/game/nav_school_fixture.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {
namespace {

constexpr double kFrozenLimitS = 60.0;
constexpr double kGrowthAllowed = 1.5;  // live objects and routines, against the first hour's
// Arrived zombies never number more than this at once.
constexpr int kMostArrivedZombies = 20;
// A dead arrived zombie's body lies this long before it goes; a little more is allowed for the
// frames of its going.
constexpr double kZombieCorpseS = 600.0;
constexpr double kCorpseGraceS = 5.0;
// What one more character may bring at most: its shell, body and bones, hair and props, and
// its routines. The objects that are no character's (blood, dropped things, effects) and the
// routines may exceed the first day turn's by a margin and by what new characters bring.
constexpr size_t kWorldObjectsMargin = 300;
constexpr size_t kRoutinesPerCharacter = 6;
constexpr size_t kRoutinesMargin = 100;
// Without the sanitizers the resident set of the last day turn stays within this of the third's.
constexpr double kResidentGrowthAllowed = 1.25;
constexpr size_t kResidentMarginKiB = 64 * 1024;

int soakDays() {
  const char* days = std::getenv("SCHOOL_SOAK_DAYS");
  const int n = days ? std::atoi(days) : 2;
  return n > 0 ? n : 2;
}

size_t residentKiB() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  const int got = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) / 1024 : 0;
}

size_t subtreeSize(const eng::SceneObject& o) {
  size_t n = 1;
  for (int i = 0; i < o.childCount(); ++i)
    if (const eng::SceneObject* c = o.child(i)) n += subtreeSize(*c);
  return n;
}

bool arrivedZombie(const Character& c) { return c.type == 50 || c.type == 54; }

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

// What the school holds at one turn of the calendar.
struct DayCounts {
  int day = 0;
  size_t objects = 0, characterObjects = 0, routines = 0;
  int living = 0, dead = 0, zombies = 0, arrived = 0, present = 0, numbers = 0;
  size_t residentKiB = 0;

  size_t worldObjects() const { return objects - characterObjects; }
};

DayCounts countSchool(const Main& m, const eng::World& w) {
  DayCounts d;
  d.day = m.day;
  d.objects = w.objectCount();
  d.routines = w.liveRoutineCount();
  d.numbers = Main::castSize();
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    if (!c) continue;
    ++d.present;
    if (const eng::SceneObject* o = Main::characterObject(no)) d.characterObjects += subtreeSize(*o);
    if (c->isDead) {
      ++d.dead;
      continue;
    }
    ++d.living;
    if (c->type >= 50) ++d.zombies;
    if (arrivedZombie(*c)) ++d.arrived;
  }
  d.residentKiB = residentKiB();
  return d;
}

void printCounts(const DayCounts& d) {
  std::fprintf(stderr,
               "day %3d  objects %6zu (characters' %6zu)  routines %5zu  living %3d  dead %3d  zombies %3d "
               "(arrived %2d)  numbers %4d  resident %6zu MiB\n",
               d.day, d.objects, d.characterObjects, d.routines, d.living, d.dead, d.zombies, d.arrived, d.numbers,
               d.residentKiB / 1024);
}

// Saves the player's slot as the game does and reads the file back in a store of its own: every
// entry the file holds is the text the game's store holds, and the slot record read from it is
// whole and writes out as the record saved.
void expectSlotSavedWhole(Main& m, const std::filesystem::path& dataDir) {
  m.playSave(1);
  ASSERT_TRUE(m.p1.has_value());
  const eng::Preferences file(dataDir / "prefs.json");
  ASSERT_EQ(file.loadResult().outcome, eng::PrefsLoadResult::Outcome::Loaded) << file.loadResult().reason;
  const SaveEntryParse entry = SaveData::parseEntry(file.getString("Save_Data"));
  ASSERT_EQ(entry.outcome, SaveLoadResult::Outcome::Loaded) << entry.reason;
  ASSERT_EQ(entry.pairs.size(), SaveData::Keys().size());
  const std::string* slotText = nullptr;
  for (const auto& [key, text] : entry.pairs) {
    const std::string* held = SaveData::Savedatabase().GetJsonString(key);
    ASSERT_NE(held, nullptr) << key;
    EXPECT_EQ(text, *held) << key;
    if (key == "p1") slotText = &text;
  }
  ASSERT_NE(slotText, nullptr) << "no slot 1 in the file";
  user read;
  RecordReport report;
  ASSERT_TRUE(readRecord(*slotText, read, "p1", &report));
  EXPECT_FALSE(report.repaired()) << "the slot was read with repairs";
  EXPECT_EQ(recordText(read), recordText(*m.p1));
  EXPECT_FALSE(m.slotDamaged(1));
}

TEST(ZombieSoak, ZombieModeForDaysAtTheFastestSpeed) {
  const auto wallStart = std::chrono::steady_clock::now();
  const int days = soakDays();
#ifdef NDEBUG
  std::fprintf(stderr, "%d game days; this build has its assertions off (make soak builds with them on)\n", days);
#else
  std::fprintf(stderr, "%d game days, assertions on\n", days);
#endif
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
  // How long each dead arrived zombie has lain, by number.
  std::map<int, double> lyingFor;
  double longestFrozen = 0.0;
  int longestNo = -1;
  double longestLying = 0.0;
  int longestLyingNo = -1;
  int mostArrived = 0;
  size_t firstHourObjects = 0, firstHourRoutines = 0, mostObjects = 0, mostRoutines = 0;
  int hours = 0;
  int lastHour = -1;
  int lastDay = game.main->day;
  std::vector<DayCounts> turns;
  while (game.main->day < days) {
    w.step();
    if (Main::isGameOver) {
      // The player's end does not end the soak: a restart goes on with the same school.
      Main::isGameOver = false;
      if (Character* p = Main::character(Main::playerNo); p && p->isDead) p->isDead = false;
    }
    const double dt = w.time().deltaTime();
    int arrivedNow = 0;
    for (int no = 0; no < Main::castSize(); ++no) {
      const Character* c = Main::character(no);
      if (!c) {
        lyingFor.erase(no);
        continue;
      }
      if (arrivedZombie(*c)) {
        if (!c->isDead) {
          ++arrivedNow;
          lyingFor.erase(no);
        } else if (double& lying = lyingFor[no]; (lying += dt) > longestLying) {
          longestLying = lying;
          longestLyingNo = no;
        }
      }
      Seen& was = seen[no];
      const std::string_view routineName = c->routine.name();
      if (was.freeze != c->freeze || was.dead != c->isDead || was.type != c->type || was.state != c->state ||
          was.routine != routineName) {
        std::string running;
        for (std::string_view name : c->runningRoutineNames()) running += std::string(name) + " ";
        char line[512];
        std::snprintf(line, sizeof line, "day %d %.1f s: freeze %d dead %d type %d state %d routine %.*s running [%s]",
                      game.main->day, static_cast<double>(game.main->datetime), c->freeze, c->isDead, c->type,
                      c->state, static_cast<int>(routineName.size()), routineName.data(), running.c_str());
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
    mostArrived = std::max(mostArrived, arrivedNow);

    if (game.main->day != lastDay) {
      lastDay = game.main->day;
      turns.push_back(countSchool(*game.main, w));
      printCounts(turns.back());
      {
        SCOPED_TRACE("the slot saved at the turn to day " + std::to_string(lastDay));
        expectSlotSavedWhole(*game.main, game.dataDir);
      }
      const DayCounts& first = turns.front();
      const DayCounts& now = turns.back();
      const size_t newcomers = now.present > first.present ? static_cast<size_t>(now.present - first.present) : 0;
      EXPECT_LE(now.worldObjects(), first.worldObjects() + kWorldObjectsMargin)
          << "objects that are no character's grew by day " << now.day;
      EXPECT_LE(now.routines, first.routines + kRoutinesPerCharacter * newcomers + kRoutinesMargin)
          << "routines grew beyond what the cast brings by day " << now.day;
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
  const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::fprintf(stderr, "\n%d game days in %.0f s of wall time; the last day turns:\n", days, wallS);
  for (size_t i = turns.size() > 5 ? turns.size() - 5 : 0; i < turns.size(); ++i) printCounts(turns[i]);

  EXPECT_GE(combatCounts().bites, 1u);
  EXPECT_LT(longestFrozen, kFrozenLimitS) << "character " << longestNo;
  EXPECT_LE(mostArrived, kMostArrivedZombies);
  EXPECT_LE(longestLying, kZombieCorpseS + kCorpseGraceS) << "the body of zombie " << longestLyingNo << " stayed";
  ASSERT_GT(firstHourObjects, 0u);
  EXPECT_LE(static_cast<double>(mostObjects), kGrowthAllowed * static_cast<double>(firstHourObjects));
  EXPECT_LE(static_cast<double>(mostRoutines), kGrowthAllowed * static_cast<double>(firstHourRoutines) + 50.0);
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizers keep freed memory aside for a while; the optimised build's resident set is
  // what the game itself holds.
  if (turns.size() >= 4) {
    const size_t third = turns[2].residentKiB, last = turns.back().residentKiB;
    EXPECT_LE(static_cast<double>(last), kResidentGrowthAllowed * static_cast<double>(third) +
                                             static_cast<double>(kResidentMarginKiB))
        << "the resident set grew from " << third / 1024 << " MiB to " << last / 1024 << " MiB";
  }
#endif
}

}  // namespace
}  // namespace game::testing
