// The move window: teleports, the clock, the day phases and the weather.
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

namespace {

// Turns a button number of the move window into its action. The two clock buttons change
// `datetime`, which counts seconds, and leave the window open; teleports, day phases and weather
// end by closing it and lifting the pause. setWeather replaces the falling effects as a whole, so
// at most one weather hangs on the player at a time.
constexpr float kHour = 3600.0f;

// The places of the window by button, as absolute scene paths.
struct Place {
  int b;
  std::string_view path;
};
constexpr Place kPlaces[] = {
    {3, "/WayPoint/way"},      {4, "/WayPoint/way2"},    {5, "/WayPoint/pool"},      {22, "/School/shop2"},
    {24, "/WayPoint/SpawnP"},  {27, "/WayPoint/home"},   {32, "/WayPoint/game"},     {33, "/WayPoint/karate"},
    {34, "/WayPoint/dress"},   {35, "/WayPoint/teachers"}, {41, "/WayPoint/Gym1"},   {47, "/WayPoint/Cafe"},
    {48, "/WayPoint/nurse4"},  {50, "/WayPoint/Sea"},    {51, "/liftStart"},         {56, "/WayPoint/Fire"},
};

// An empty result means the button is not a teleport, and onMoveButton then tries its other
// actions.
std::string_view placeOf(int b) {
  for (const Place& p : kPlaces)
    if (p.b == b) return p.path;
  return {};
}

// The falling effects of the weather buttons.
constexpr std::string_view kRain = "Rain Storm Parent Mobile";
constexpr std::string_view kLightning = "Lightning Parent Mobile";
constexpr std::string_view kSnow = "Snow Blizzard Parent Mobile";

// Finds a named particle system inside an effect and starts it. A missing effect or child gives
// null, which the caller stores as it is.
eng::ParticleSystem* startedSystem(eng::SceneObject* effect, std::string_view name) {
  eng::SceneObject* o = effect ? effect->findDeep(name) : nullptr;
  eng::ParticleSystem* ps = o ? o->getComponent<eng::ParticleSystem>() : nullptr;
  if (ps) ps->play();
  return ps;
}

}  // namespace

void Main::onMoveButton(int b) {
  eng::World& w = world();
  if (b == 16) {
    datetime += kHour;  // no cap: the calendar catches up a day per second past midnight
    return;
  }
  if (b == 49) {
    // Stops at the start of the day: 5000 becomes 1400, but 1800 becomes 0 instead of going
    // negative.
    datetime = datetime - kHour < 0.0f ? 0.0f : datetime - kHour;
    return;
  }
  // Every other button gives the game screen back its buttons first.
  setGameAlpha(1.0f);

  Character* player = character(playerNo);
  auto close = [&] {
    pause = false;
    if (canvas) SetActive(canvas.get(), "Move", false);
  };
  // The warning's key contains the path, so each missing place is logged once on its own.
  auto goTo = [&](eng::SceneObject* target, std::string_view path) {
    if (!target) {
      eng::logWarningOnce(std::string("Main.onMoveButton:") += path,
                          "move window: no place %s in the scene; nobody moves", eng::quoted(path).c_str());
      return;
    }
    if (!player) return;
    // Sitting and sleeping are ended before the warp, or the player would keep that pose at the
    // new place.
    if (eng::Animator* a = player->anim.get()) {
      a->setBool("SitDown", false);
      a->setBool("Sleep", false);
    }
    warp(player, target->position());
  };

  if (b == 2) {
    // The seat depends on the player, so it is not in the table. Without a player the target is
    // null and the warning names "own seat".
    goTo(player ? getMyDesk(player->no) : nullptr, "own seat");
    close();
    return;
  }
  if (std::string_view path = placeOf(b); !path.empty()) {
    goTo(w.find(path), path);
    close();
    return;
  }
  switch (b) {
    case 28: lunchTime(); break;
    case 29: ClubTime(); break;
    case 30: AfterSchool(); break;
    case 19:
      if (player) player->clearMurderNo(player->no);
      NextDay();
      break;
    case 52: case 53: case 54: case 55: case 57: setWeather(b); break;
    // Does nothing but close the window.
    case 18: break;
    default: return;  // unknown numbers leave the window open
  }
  close();
}

// 52 clears the weather, 53 is rain with lightning, 54 and 55 are rain alone, 57 is snow.
// `whether` becomes 1 for 53, 54 and 57, so 55 shows rain with `whether` at 0.
void Main::setWeather(int b) {
  const bool rain = b >= 53 && b <= 55;
  if (rain) setSnow(0.0f);
  whether = (b == 53 || b == 54 || b == 57) ? 1 : 0;
  eng::World& w = world();
  // The old effects go first; otherwise each press would hang another one on the player.
  if (eng::SceneObject* o = whether1.get()) w.destroy(o);
  if (eng::SceneObject* o = whether2.get()) w.destroy(o);
  whether1.reset();
  whether2.reset();
  // These pointed into the effect just destroyed.
  RainInner.reset();
  RainOuter.reset();
  if (b == 52) return;

  eng::SceneObject* player = characterObject(playerNo);
  eng::Resources& res = w.resources();
  // A missing effect is logged once by the resources; the sky changes without it.
  auto effect = [&](std::string_view path) { return res.instantiate(path, player); };
  // The effect is made as a child of the player, so it moves along with them.
  eng::SceneObject* fall = effect(b == 57 ? kSnow : kRain);
  whether1 = fall;
  if (b == 53) whether2 = effect(kLightning);
  RainInner = startedSystem(fall, b == 57 ? "SnowInner" : "RainInner");
  RainOuter = startedSystem(fall, b == 57 ? "SnowOuter" : "RainOuter");
  if (b == 57) start(makeSnow(), "makeSnow");
}

}  // namespace game
