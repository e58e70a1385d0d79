// The school clock's text and what follows the time of day: the calendar turn after midnight,
// the hourly zombie arrivals, the sun, the sky and the hands of the school clocks.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/light.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"
#include "game/ads/receiver.h"

namespace game {

namespace {

constexpr float kDaySeconds = clockTime(24, 0);
constexpr float kNoon = clockTime(12, 0);

void setHand(const eng::Ref<eng::SceneObject>& hand, float degrees) {
  if (eng::SceneObject* o = hand.get()) o->setLocalEulerAngles(eng::Vec3(0.0f, 0.0f, degrees));
}

}  // namespace

std::string Main::timeOfDayText(float seconds) {
  const int t = static_cast<int>(seconds);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t / 3600, (t % 3600) / 60);
  return buf;
}

std::string Main::getDatetime() {
  // Exactly 86400 still shows 24:00; the day turns only once the clock is past it.
  if (datetime > kDaySeconds) {
    ++day;
    envSave();
    datetime -= kDaySeconds;
  }
  const int t = static_cast<int>(datetime);
  const int hour = t / 3600;
  const int minute = (t % 3600) / 60;
  if (hour != preHour) {
    preHour = hour;
    hourlyZombies();
  }

  float a = std::abs(kNoon - datetime) / 36000.0f + 1.0f;
  a = std::min(a * a * -0.25f + 1.33f, 1.0f);
  if (eng::Light* light = sun.get()) {
    light->setIntensity(a);
    light->setBounceIntensity(a);
  }

  if (whether == 1) {
    world().service<eng::Render>().settings().skybox = rainSkyBox;
  } else if (whether == 0) {
    eng::MaterialPtr sky = skyboxNight;
    if (hour == 6) sky = skyboxMorning;
    else if (hour >= 7 && hour <= 16) sky = skyboxDay;
    else if (hour == 17 || hour == 18) sky = skyboxEvening;
    world().service<eng::Render>().settings().skybox = sky;
  }

  // Both hands move in whole minutes.
  const float hourAngle = (static_cast<float>(minute) / 60.0f + static_cast<float>(hour)) * 180.0f / 6.0f;
  const float minuteAngle = static_cast<float>(minute) * 180.0f / 30.0f;
  setHand(ClockShort, hourAngle);
  setHand(ClockLong, minuteAngle);
  // The class-room hands hold what the scene has; a room without a clock leaves its pair empty.
  for (size_t i = 0; i < ClockLong2.size(); ++i) {
    setHand(ClockShort2[i], hourAngle);
    setHand(ClockLong2[i], minuteAngle);
  }

  return timeOfDayText(datetime);
}

void Main::hourlyZombies() {
  // A damaged settings file may carry any count; the game spawns at most four an hour.
  const int perHour = zombieSpawnNow();
  if (perHour < 1 || noZombie) return;

  int present = 0;
  for (int no = 0; no < castSize(); ++no) {
    const Character* c = character(no);
    if (c && !c->isDead && (c->type == 50 || c->type == 54)) ++present;
  }
  const int cap = std::min(3 * day + 5, 20);
  int n = perHour;
  if (present + perHour > cap) n = cap - present;

  eng::Random& rng = world().random();
  for (int i = 0; i < n; ++i) {
    int type = 50;
    if (!(iOS && env1.playCount < 10) && rng.range(0, 10000) < 3001) type = 54;
    const int before = chIndex;
    spawn(type);
    // A refused spawn leaves chIndex where it was, and chIndex - 1 is then somebody else, who
    // must not be moved or have needs and money overwritten. Later tries would be refused alike.
    if (chIndex == before) {
      eng::logWarningOnce("hourlyZombies.refused", "hourlyZombies: spawn(%d) created no zombie; this hour's arrivals skipped", type);
      return;
    }
    const int k = chIndex - 1;
    Character* z = character(k);
    eng::SceneObject* o = characterObject(k);
    if (!z || !o) continue;
    eng::SceneObject* at = rng.range(0, 10000) >= 7001 ? SpawnZ.get() : SpawnZ2.get();
    if (at) o->setPosition(at->position());
    settleArrivedZombie(*z, *o, 1.5f);
    // While the content switch is closed every other character is hidden, and so is a
    // newcomer; it is hidden a frame later, as the loaded cast was, so that its start-up runs.
    if (Receiver::IsShielded) hideCastPending_ = true;
  }
}

}  // namespace game
