// The afternoon and evening of the school persons: changing at the changing-room lockers for a
// club or a PE lesson and back again, fetching the bag and changing shoes at 18:00, the walk home
// (the commuters leave the scene there) and the endless life at home until the next morning.
//
// Lockers, doors, flats and spawn points are looked up by path; a missing one is logged once per
// path and the routine does without it: no changing-room locker means a change on the spot, no
// shoe-locker door a shoe change where the character stands, no flat an empty home goal, no spawn
// point a commuter who leaves where it stands.
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/home_spots.h"
#include "game/npc/school_places.h"
#include "game/world/one_room.h"

namespace game {

using frame::manager;

namespace {

using st = Character::st;
using npc::changeInto;
using npc::closeDoor;
using npc::findPlace;
using npc::nameHas;
using npc::setBool;
using npc::isStaff;
using npc::openShoeDoor;
using npc::shoeDoorPath;
using npc::showCostume;
using npc::showsMoving;
using npc::standUp;
using npc::standPoint;
using npc::takeBagBack;

constexpr float kHomeSoon = 10.0f;          // m from home where the character says so
constexpr float kArrival = 0.4f;            // m: a walk's end as the movement counts it
constexpr float kCryBeat = 2.0f;            // s of frame time, at any game speed
constexpr float kOnlookerSight = 10.0f;     // m
constexpr float kReplanEvery = 1.0f;        // s between two plans of the walk back to the seat
constexpr int kAnimationStartFrames = 10;   // frames a trigger gets to show its state
constexpr float kMissingBagEmotion = 50.0f;
constexpr float kLeavingEmotion = 10.0f;
constexpr int kTowel = 4;                   // girls' costume while changing
constexpr int kPajamas = 6;                 // girls' costume shown at home
constexpr eng::Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};

float uniform(const Character& c, float a, float b) { return c.world().random().range(a, b); }
int roll(const Character& c, int a, int b) { return c.world().random().range(a, b); }

// Sits down or lies down: the flag, and the pose at once while the level of detail has the
// animator stopped (far from the camera), whose state would otherwise stay the walk's.
void takePose(const Character& c, std::string_view name) {
  eng::Animator* a = c.anim.get();
  if (!a) return;
  a->setBool(name, true);
  if (!a->enabled()) a->play(name);
}

// ---- lockers and doors -----------------------------------------------------------------------

// ---- costumes --------------------------------------------------------------------------------


constexpr Text kTowelText{"バスタオルにチェンジ", "I changed to bath towel"};
constexpr Text kUniformText{"制服にチェンジ", "I changed to uniform"};

// What a student changes into at the changing-room locker for sport S, and the state it goes on
// in. Girls pass through the towel first.
struct Change {
  int sex;
  int sport;
  int cosNo;
  Text said;
  int state;
};
constexpr Change kChanges[] = {
    {1, 2, 1, {"水着にチェンジ", "换上泳衣"}, st::toSwimmingClub},
    {1, 1, 2, {"体操着にチェンジ", "换上体操服"}, st::toTennisClub},
    {1, 5, 2, {"体操着にチェンジ", "我换上了运动衫"}, st::toBaskeClub},
    // Karate is done in the school uniform.
    {1, 4, 0, kUniformText, st::toKarateClub},
    {0, 1, 5, {"体操着にチェンジ", "I changed to the gym suit"}, st::toTennisClub},
    {0, 5, 5, {"体操着にチェンジ", "I changed to the gym suit"}, st::toBaskeClub},
    {0, 2, 3, {"水着にチェンジ", "I changed to swimsuit"}, st::toSwimmingClub},
    {0, 4, 11, {"空手着にチェンジ", "I changed to karate suit"}, st::toKarateClub},
};

const Change* changeFor(int sex, int sport) {
  for (const Change& k : kChanges)
    if (k.sex == (sex == 1 ? 1 : 0) && k.sport == sport) return &k;
  return nullptr;
}

struct Announcement {
  int sport;
  Text lesson;  // during a PE lesson
  Text club;    // at club time
};
constexpr Announcement kAnnouncements[] = {
    {1, {"テニスの授業です\nロッカーに行きます", "是网球课。\n我要去储物柜那边。"},
     {"テニス部です\nロッカーに行きます", "Tennis club\nI'll goto my locker"}},
    {2, {"水泳の授業です\nロッカーに行きます", "是游泳课。\n我要去储物柜那儿。"},
     {"水泳部です\nロッカーに行きます", "Swimming club\nI'll goto my locker"}},
    {4, {"空手の授業です\nロッカーに行きます", "是空手道课。\n我要去储物柜那儿。"},
     {"空手部です\nロッカーに行きます", "karate club\nI'll goto my locker"}},
    {5, {"バスケの授業です\nロッカーに行きます", "是篮球课。\n我要去储物柜那儿。"},
     {"バスケ部です\nロッカーに行きます", "baske club\nI'll goto my locker"}},
};

bool girlNeedsChangeBack(int cosNo) {
  return cosNo == 2 || cosNo == 3 || cosNo == 4 || cosNo == 5 || cosNo == 6 || cosNo == 7 || cosNo == 11;
}

// ---- the bag ---------------------------------------------------------------------------------

bool isBag(const eng::SceneObject* o) { return o && o->name() == "bag"; }

void putBagDown(Character& c) {
  eng::SceneObject* bag = c.holdItem2.get();
  if (c.type != 0 || !isBag(bag)) return;
  bag->setParent(nullptr, true);
  if (eng::Rigidbody* body = bag->getComponent<eng::Rigidbody>()) body->setKinematic(false);
  c.holdItem2.reset();
  c.isItemHave2 = -1;
}

// ---- waits -----------------------------------------------------------------------------------


// Whether the animation is in state `name`, running or stopped (the frame's cache is kept only
// while the animator runs).
bool shows(const Character& c, std::string_view name) {
  const eng::Animator* a = c.anim.get();
  if (!a) return false;
  return a->enabled() ? c.isAnime(name) : a->currentState().isName(name);
}

// The animator state a trigger or flag asked for, from its first frames until it is over.
eng::Routine waitOutAnimation(int no, std::string_view name) {
  for (int f = 0; f < kAnimationStartFrames && !showsMoving(no, name); ++f) co_await eng::nextFrame();
  co_await eng::until([no, name] { return !showsMoving(no, name); });
}

// ---- home ------------------------------------------------------------------------------------

eng::SceneObject* point(const Character& c, size_t i) {
  const Main* m = manager(c);
  if (!m || i >= m->points.size()) return nullptr;
  return m->points[i].get();
}

eng::SceneObject* homeGoal(Character& c) {
  eng::World& w = c.world();
  switch (c.no) {
    case 0: return point(c, 9);
    case 1: return point(c, 11);
    case 2: return c.home.get();
    case 3: return point(c, 16);
    default: break;
  }
  if (c.no >= 4 && c.no <= 7) {
    const OneRoom* room = flatOf(w, c.no);
    return room ? room->home.get() : nullptr;
  }
  return findPlace(w, roll(c, 0, 10000) <= 4999 ? "/WayPoint/Spawn" : "/WayPoint/Spawn2");
}


float clockOf(const Character& c) {
  const Main* m = manager(c);
  return m ? m->datetime : 0.0f;
}

// Hides the body of a character that has gone home for the day.
void hideBody(Character& c) {
  eng::Renderer* body = c.skinRender.get();
  if (!body) return;
  frame::switchOff(body);
  frame::switchOff(c.myHair.get());
  frame::switchOff(c.myHair2.get());
  frame::switchOff(c.myMegane.get());
  if (eng::SceneObject* b = c.Baloon.get(); b && b->activeSelf()) b->setActive(false);
}

// The onlookers of a student whose bag has gone: every living human present who sees it comes
// over and calls on it, ending a talk first. The player is left alone while not walking by itself,
// and so are those fleeing, attending a body, chasing or fighting.
void callOnlookers(const Character& victim) {
  for (int k = 0; k < Main::castSize(); ++k) {
    Character* o = Main::character(k);
    if (!o || o == &victim || o->type >= 50 || o->isDead || o->isExit) continue;
    if (o->IsPlayer() && !Main::Auto) continue;
    if ((o->state >= st::escape && o->state <= st::gotoCapture) || o->state == st::attack) continue;
    if (!o->lookable(victim.no, kOnlookerSight)) continue;
    if (o->isCommunicate) o->stopTaklingEachOther();
    o->state = st::Call;
    o->goal.reset();
    o->reportNo = victim.no;
    o->goalPos = victim.object().position();
    o->goalNo = -1;
    o->newGoal();
    o->showTalkText(shown(game::Text{"まじで？", "真是的"}));
  }
}

}  // namespace

// ---- changing for sport ----------------------------------------------------------------------

eng::Routine Character::stateLocker() {
  if (type != 0) {
    state = st::freetime;
    newGoalTanomu = true;
    co_return;
  }
  const bool lesson = taikuNo != 0;
  const int sport = lesson ? taikuNo : clubNo;
  for (const Announcement& a : kAnnouncements)
    if (a.sport == sport) showTalkText(shown(lesson ? a.lesson : a.club));

  eng::SceneObject* locker = findPlace(world(), npc::changingLockerPath(no, sex));
  eng::SceneObject* door = locker ? locker->find("door") : nullptr;
  goal.reset();
  co_await npc::toChangingLocker(no, locker, door, false);

  const Change* change = changeFor(sex, sport);
  if (!change) {
    // Nothing to change into: back to free time rather than visiting the locker for ever.
    state = st::freetime;
  } else {
    if (change->sex == 0) {
      changeInto(*this, kTowel, kTowelText);
      co_await eng::seconds(5.0f / Main::speed4 + 1.0f);
    }
    if (change->sex == 0 || cosNo != change->cosNo) changeInto(*this, change->cosNo, change->said);
    state = change->state;
  }
  closeDoor(door);
  newGoalTanomu = true;
}

eng::Routine Character::stateLocker2() {
  if (type != 0) {
    state = st::freetime;
    newGoalTanomu = true;
    co_return;
  }
  const bool needsChange = sex == 1 ? cosNo != 0 : girlNeedsChangeBack(cosNo);
  if (!needsChange) {
    state = st::gotoGate2;
    newGoalTanomu = true;
    co_return;
  }
  showTalkText(shown(game::Text{"ロッカーに行きます", "I'll goto my locker"}));
  eng::SceneObject* locker = findPlace(world(), npc::changingLockerPath(no, sex));
  eng::SceneObject* door = locker ? locker->find("door") : nullptr;
  goal.reset();
  co_await npc::toChangingLocker(no, locker, door, false);

  if (sex == 1) {
    cosNo = 0;
  } else {
    changeInto(*this, kTowel, kTowelText);
    co_await eng::seconds(5.0f / Main::speed4 + 1.0f);
    setSchoolUniform();
  }
  showCostume(*this, cosNo);
  showTalkText(shown(kUniformText));
  closeDoor(door);
  state = st::gotoGate2;
  newGoalTanomu = true;
}

// ---- leaving school --------------------------------------------------------------------------

eng::Routine Character::stateGotoGate2() {
  if (type >= 40) {
    state = st::freetime;
    newGoalTanomu = true;
    co_return;
  }
  const int d = npc::shoeDoorNumber(no);
  goal.reset();
  co_await eng::seconds(uniform(*this, 2.0f, 8.0f) / Main::speed4);

  if (type == 0) {
    if (eng::SceneObject* desk = getMyDesk(no)) {
      goal = desk;
      calcPath();
      double planned = world().time().timeAsDouble();
      isGoal = false;
      isGoal2 = false;
      for (;;) {
        co_await eng::until(npc::Arrived{no});
        if (isGoal) break;
        // A seat out of reach is tried again, but not every frame.
        const double since = world().time().timeAsDouble() - planned;
        if (since < kReplanEvery) co_await eng::seconds(static_cast<float>(kReplanEvery - since));
        calcPath();
        planned = world().time().timeAsDouble();
        isGoal = false;
        isGoal2 = false;
      }
    }

    if (!myBag && !IsPlayer()) {
      showTalkText(shown(game::Text{"カバンが無い！", "没有包；包不见了！"}));
      co_await eng::seconds(kCryBeat);
      setBool(*this, "APPREHENDED", true);
      wait = true;
      co_await eng::seconds(kCryBeat);
      start(EmotionMarkMoving("Namida", -1), "EmotionMarkMoving");
      callOnlookers(*this);
      co_await eng::seconds(12.0f / Main::speed4 + 3.0f);
      wait = false;
      setBool(*this, "APPREHENDED", false);
      emotion -= kMissingBagEmotion;
      pointText("-50情感", kBlue);
    }
    takeBagBack(*this);

    if (const int n = GetNearest(); n >= 0) {
      LookAtNow(n);
      showTalkText(shown(game::Text{"さようなら", "Good bye"}));
      if (eng::Animator* a = anim.get()) a->setTrigger("Greet2");
      co_await waitOutAnimation(no, "Greet2");
      co_await eng::seconds(uniform(*this, 2.0f, 4.0f) / Main::speed4);
    }
  }

  // Outdoor shoes at the shoe locker; the clerk just goes back to the counter.
  goal.reset();
  eng::SceneObject* door = nullptr;
  bool walk = true;
  if (type == 2) {
    if (eng::SceneObject* counter = findPlace(world(), "/School/shopChair")) goalPos = counter->position();
    else walk = false;
  } else {
    door = findPlace(world(), shoeDoorPath(*this));
    if (door) goalPos = standPoint(*door);
    else walk = false;
  }
  if (walk) {
    calcPath();
    standUp(*this);
    isGoal = false;
    isGoal2 = false;
    co_await eng::until(npc::Arrived{no});
    if (isGoal2 && !isGoal) {
      goal.reset();
      goalPos = getEscapePos(4.0f);
      calcPath();
      isGoal = false;
      isGoal2 = false;
      co_await eng::until(npc::Arrived{no});
    }
  }

  personalSpace();
  if (type == 0 || isStaff(type)) {
    if (door) LookAtNow(door);
    openShoeDoor(door, d, type != 0);
    co_await eng::seconds(10.0f / Main::speed4 + 0.5f);
    closeDoor(door);
    showTalkText(shown(game::Text{"上履きをチェンジ", "Shoes change"}));
    shoes = 0;
  }
  state = st::afterSchool;
  newGoalTanomu = true;
}

eng::Routine Character::stateAfterSchool() {
  stackPoint = 0;
  urine = 0.0f;
  emotion += kLeavingEmotion;
  state = st::afterSchool;

  goal = homeGoal(*this);
  const bool walk = goal || no < 8;
  if (walk) calcPath();

  if (const int n = GetNearest(); n >= 0) {
    LookAtNow(n);
    showTalkText(shown(game::Text{"さようなら", "Good bye"}));
    if (eng::Animator* a = anim.get()) a->setTrigger("Greet2");
    co_await waitOutAnimation(no, "Greet2");
    co_await eng::seconds(uniform(*this, 2.0f, 4.0f) / Main::speed4);
  }
  standUp(*this);
  co_await eng::until([no = no] { return !showsMoving(no, "SitDown"); });
  isGoal = false;
  isGoal2 = false;

  if (walk) {
    bool saidSoon = false;
    while (!isGoal) {
      if (!saidSoon && eng::distance(object().position(), goalPos) <= kHomeSoon) {
        showTalkText(shown(game::Text{"もうすぐ家だ", "my home soon"}));
        saidSoon = true;
      }
      co_await eng::nextFrame();
    }
  }

  showTalkText(shown(game::Text{"ただいま", "I'm home."}));
  putBagDown(*this);
  if (sex == 0) {
    showCostume(*this, kPajamas);
    showTalkText(shown(game::Text{"パジャマにチェンジ", "I change to the pajamas"}));
    co_await eng::seconds(10.0f / Main::speed4);
  }

  if (no >= 8) {
    // Gone until the morning phase brings the character back.
    isExit = true;
    hideBody(*this);
    co_return;
  }
  state = no <= 3 ? st::home : st::home2;
  newGoalTanomu = true;
}

// ---- life at home ----------------------------------------------------------------------------

home::Pick home::pickSpot(int a, float datetime) {
  constexpr float kBedFrom = 79200.0f, kBedUntil = 21600.0f;  // 22:00, 06:00
  if (datetime >= kBedFrom || datetime < kBedUntil) return {Spot::B};
  if (a < 200) return {Spot::A};
  if (a < 300) return {Spot::B};
  if (a < 400) return {Spot::Point, 1};
  if (a < 500) return {Spot::Point, 20};
  if (a < 600) return {Spot::Point, 21};
  return {Spot::Wander};
}

namespace {

// The two house spots of a resident of a house (0, 1, the player, 3): A by day, B (the bed) by
// night; other numbers have none.
struct HouseSpots {
  int a = -1;
  int b = -1;
};
HouseSpots houseSpots(int no) {
  switch (no) {
    case 0: return {7, 6};
    case 1: return {12, 13};
    case 2: return {2, 3};
    case 3: return {15, 14};
    default: return {};
  }
}

}  // namespace

eng::Routine Character::homeCycles(bool flat) {
  stackPoint = 0;
  eng::Ref<eng::SceneObject> flatChair, flatBed;
  if (flat) {
    if (const OneRoom* room = flatOf(world(), no)) {
      flatChair = room->chair;
      flatBed = room->bed;
    }
  }
  const HouseSpots house = houseSpots(no);
  const std::string_view seat = flat ? "chair" : "sofa";
  // Set A (day) or B (night) of this resident; a house resident outside the table keeps its goal.
  const auto spot = [&](bool night) -> eng::SceneObject* {
    if (flat) return night ? flatBed.get() : flatChair.get();
    return point(*this, static_cast<size_t>(night ? house.b : house.a));
  };
  const bool hasSpots = flat || house.a >= 0;

  for (;;) {
    showTalkText("");
    const home::Pick pick = home::pickSpot(roll(*this, 0, 1000), clockOf(*this));
    switch (pick.spot) {
      case home::Spot::B:
        standUp(*this);
        isSitdown = false;
        if (hasSpots) goal = spot(true);
        break;
      case home::Spot::A:
        setBool(*this, "Sleep", false);
        if (hasSpots) goal = spot(false);
        break;
      case home::Spot::Point:
      case home::Spot::Wander:
        standUp(*this);
        setBool(*this, "Sleep", false);
        isSitdown = false;
        if (pick.spot == home::Spot::Point) {
          goal = point(*this, static_cast<size_t>(pick.point));
        } else {
          goal.reset();
          goalPos = getEscapePos(object().position(), 4.0f);
        }
        break;
    }

    if (shows(*this, "Sleep") && nameHas(goal.get(), "bed")) {
      co_await eng::seconds(uniform(*this, 20.0f, 30.0f) / Main::speed4);
      continue;
    }

    calcPath();
    isGoal = false;
    isGoal2 = false;
    // The spot it already sits or lies on: the movement holds a seated body, so there is no walk.
    if (eng::distance(heightRuled(object().position(), goalPos), goalPos) < kArrival) isGoal = true;
    co_await eng::until(npc::Arrived{no});

    eng::SceneObject* at = goal.get();
    if (isGoal2 && !isGoal) {
      co_await eng::seconds(uniform(*this, 1.0f, 2.0f) / Main::speed4);
    } else if (nameHas(at, seat)) {
      object().setPositionAndRotation(at->position(), at->rotation());
      takePose(*this, "SitDown");
      isSitdown = true;
      co_await eng::seconds(uniform(*this, 6.0f, 20.0f) / Main::speed4);
    } else if (nameHas(at, "bed")) {
      object().setPositionAndRotation(at->position(), at->rotation());
      takePose(*this, "Sleep");
      co_await eng::seconds(uniform(*this, 10.0f, 20.0f) / Main::speed4);
    } else {
      co_await eng::seconds(uniform(*this, 3.0f, 10.0f) / Main::speed4);
    }
  }
}

eng::Routine Character::stateHome() { return homeCycles(false); }
eng::Routine Character::stateHome2() { return homeCycles(true); }

}  // namespace game
