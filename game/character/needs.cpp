// The needs of the per-frame update and the errands they start: hunger, bladder, energy and
// oxygen with drowning (needsAndOxygen), wetting and the toilet (answerBladder), chats
// (startChat), mutterings (mutter) and eating or going for food (satisfyHunger). The last four
// run on the fast tick only.
#include <algorithm>
#include <string>

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/frame_helpers.h"
#include "game/core/call_log.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"

namespace game {

using frame::manager;

namespace {

constexpr Text kHelp{"(助けて)", "(救我!)"};
constexpr Text kCannotBreathe{"(息ができない)", "(我不能呼吸了)"};
constexpr Text kToilet{"トイレに行こう", "I have to pee\nreally bad!"};
constexpr Text kToiletInLesson{"先生\nトイレに\n行ってきます", "Teacher\nI'm going\n to the restroom."};
constexpr Text kOuch{"痛い", "Ouch!"};
constexpr Text kHungry{"腹減ったあ", "I'm hungry."};
constexpr Text kTired{"疲れた", "I'm tired."};
constexpr Text kBursting{"トイレ行きたい", "I'm bursting!"};
constexpr Text kDelicious{"うまい", "delicious"};
constexpr Text kStomachache{"お腹が痛い", "stomachache"};

// Heights of the character's position, m: at or below them it drowns (always, crouching, held).
constexpr float kDrownHeight = -1.972f;     // m
constexpr float kDrownCrouching = -1.0f;    // m
constexpr float kDrownHeld = -0.7f;         // m
constexpr float kEvening = clockTime(18, 0);  // the town shop instead of the school shop

// These are raw state numbers, so renumbering the st constants means changing this list and the 1
// to 4 range in answerBladder too.
bool chatState(int s) {
  switch (s) {
    case 0: case 7: case 8: case 9: case 10: case 12: case 16: case 23: case 24: case 25: case 29:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool Character::needsAndOxygen() {
  const float dt = world().time().deltaTime();
  const bool resting = state == st::afterSchool || state == st::home;
  const float hungerRate = resting ? 0.008f : 0.006f;
  if (sex == 0 && type <= 49 && !resting) urine += 0.02f * dt;
  if (type <= 49) power += 0.1f * dt;
  hungry += hungerRate * dt;
  // Zeroed after the rise, so these types never reach the threshold of satisfyHunger or the hungry
  // line in mutter.
  if (type == 2 || type == 41 || type == NaokoType) hungry = 0.0f;
  if (!isDead) o2 += 10.0f * dt;

  const Character* player = Main::character(playerNo);
  const bool held = player && player->isDrag2 == no;
  const float y = object().position().y;
  // In water, crouching or being held by the player is enough at any height. Elsewhere the height
  // decides: at y = -1.2 a crouching or held character drowns, a free standing one does not.
  const bool drowning = (inWater && isCrouch) || (inWater && held) || (y <= kDrownHeld && held) || y <= kDrownHeight ||
                        (isCrouch && y <= kDrownCrouching);
  if (drowning) {
    // Tested from the lowest level up, so at 8 the cry for help wins over the breathing line.
    if (o2 < 10.0f) showTalkText(shown(kHelp));
    else if (o2 < 30.0f) showTalkText(shown(kCannotBreathe));
    else if (o2 < 40.0f) showTalkText("");
    // The living have already gained 10 per second above, so the net loss is 5: a full 100 lasts
    // 20 seconds, with kCannotBreathe after 14 and kHelp after 18.
    o2 -= 15.0f * dt;
  }

  if (o2 >= 100.0f) {
    o2 = 100.0f;
  } else if (o2 <= 0.0f) {
    o2 = 0.0f;
    Main* m = manager(*this);
    noBloodkill(object().forward(), 10.0f, 0.0f);
    if (IsPlayer()) {
      Main::isGameOver = true;
      if (m) m->playBGM(m->se20);
    } else if (m && !m->isZombie && type < 50) {
      // A drowned zombie is no unseen human kill.
      ++Main::humanKillerCount;
    }
  }

  power = std::clamp(power, 0.0f, 100.0f);
  hungry = std::clamp(hungry, 0.0f, 100.0f);
  // The cap must stay at 100 or above, because answerBladder starts the wetting only at urine >=
  // 100.
  if (urine >= 100.0f) urine = 100.0f;
  emotion = std::clamp(emotion, -100.0f, 100.0f);
  return false;
}

bool Character::answerBladder() {
  if (!fastTick) return false;
  // Tested before the toilet errand, whose threshold of 80 is met here as well. When wait or
  // states 1 to 4 hold the wetting back, control falls through to that errand.
  if (urine >= 100.0f && type <= 49 && !wait && !(state >= 1 && state <= 4)) {
    noteCall(Call::statePee, no);
    start(statePee(), "statePee");
    return true;
  }
  // Leaving out actToilet keeps the errand from restarting on each fast tick, and a fleeing
  // character does not break off its flight.
  if (urine >= 80.0f && state != st::actToilet && state != st::escape && state != st::escape2 && type <= 4 &&
      sex == 0) {
    showTalkText(shown(kToilet));
    if (type == 0 && state == st::gotoClassRoom) {
      // Class numbers count from 1 and startStudy from 0. The range check must come before the
      // cast, which would turn a negative index into a huge one.
      const int cls = getMyClassNo(no) - 1;
      if (cls >= 0 && cls < Main::classMax && Main::startStudy[static_cast<size_t>(cls)])
        showTalkText(shown(kToiletInLesson));
    }
    state = st::actToilet;
    goal = toilet03;
    newGoal();
    return true;
  }
  return false;
}

// Returns false whether or not talkNearest ran, unlike answerBladder, which reports a started
// errand with true.
bool Character::startChat() {
  if (fastTick && timer2 <= 0.0f && chatState(state)) talkNearest();
  return false;
}

bool Character::mutter() {
  if (!fastTick || distCamera >= 15.0f || isCommunicate || (IsPlayer() && !Main::Auto)) return false;
  // The balloon's own text is preferred because showTalkText keeps preTalkText after a clear; the
  // remembered line serves only when there is no balloon text object.
  const bool quiet = fukidasi ? fukidasi->text().empty() : preTalkText.empty();
  // Pain skips the quiet test and replaces whatever line is showing.
  if (isBarabara >= 1) {
    emotion -= world().time().deltaTime();
    showTalkText(shown(kOuch));
  } else if (hungry > 76.0f && quiet) {
    // The complaint starts below the 80 at which satisfyHunger acts: at 0.006 per second, 76 to 80
    // takes about 11 minutes.
    showTalkText(shown(kHungry));
  } else if (power < 15.0f && quiet) {
    showTalkText(shown(kTired));
  } else if (sex == 0 && state != st::actToilet && urine > 79.0f && quiet) {
    showTalkText(shown(kBursting));
  }
  return false;
}

bool Character::satisfyHunger() {
  if (!fastTick || hungry < 80.0f) return false;
  // Both eating and going for food start only from these states, so a character already on its way
  // to a shop does not draw a new destination each tick.
  if (state != st::freetime && state != st::gotoClassRoom && state != st::gotoSchool) return false;
  Main* m = manager(*this);

  if (eng::SceneObject* food = holdItem.get(); food && isFoods(food)) {
    // The name and the sound come from the food in hand; only then does it go, and the hand
    // slot with it, so nothing is left naming an object that no longer exists.
    const bool poisoned = food->name() == "Pumpkin";
    EatOrDrinkSound();
    world().destroy(food);
    isItemHave = -1;
    holdItem.reset();
    pointText("-50饥饿", eng::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    power = std::min(power + 30.0f, 100.0f);
    // Hunger of 90 drops to 40 and power of 85 stops at 100.
    hungry = std::max(hungry - 50.0f, 0.0f);
    hp = std::min(hp + 30.0f, hpMax);
    showTalkText(shown(kDelicious));
    if (poisoned) {
      showTalkText(shown(kStomachache));
      kill(object().forward(), 10.0f, 0.0f);
      if (IsPlayer()) {
        Main::isGameOver = true;
        if (m) m->playBGM(m->se20);
      }
    }
    return false;
  }

  // The money is only checked here; nothing is deducted on setting out.
  if (money < 120) return false;
  if (type == SakuraType) {
    state = st::gotoShop2;
    goal = world().find("/WayPoint/shop2");
    newGoal();
    return true;
  }
  const int r = world().random().range(0, 10000);
  // 18:00 itself counts as evening, and without a manager it counts as daytime.
  const bool evening = m && m->datetime >= kEvening;
  if (evening) {
    if (r <= 4999) {
      state = st::gotoShop2;
      goal = world().find("/WayPoint/shop2");
    } else {
      state = st::cafe;
    }
  } else {
    // By day a missing or dead clerk rules out the school shop, so every draw then leads to the
    // cafe.
    const Character* clerk = Main::character(Main::shopperNo);
    if (r <= 4999 && clerk && !clerk->isDead) {
      state = st::gotoShop;
      goal = shop ? shop.get() : world().find("/School/shop2");
    } else {
      state = st::cafe;
    }
  }
  newGoal();
  return false;
}

}  // namespace game
