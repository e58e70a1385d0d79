// Opinions and evaluations and the bladder and food sounds of social life. An evaluation that
// someone receives turns the receiver toward the giver; a joyful or a sad one plays its reaction
// and mark once (not again while the reaction still shows) and moves the mood. Talks are
// talk.cpp's, wetting toilet_assembly.cpp's.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "game/character/frame_helpers.h"
#include "game/character/vocabulary.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/npc/school_places.h"

namespace game {

using frame::manager;

namespace {

constexpr float kLoveAbove = 10.0f;                            // opinion points
constexpr float kHateStart = 10000.0f;                         // opinion points
constexpr float kOpinionMin = -100.0f, kOpinionMax = 300.0f;   // opinion points

bool opinionHolder(const Character* c) {
  return c && !c->isDead && c->type < 40 && static_cast<int>(c->reputation.size()) >= Main::maxPlayer;
}

const eng::Vec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const eng::Vec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
const eng::Vec4 kMoodPink(1.0f, 0.5f, 0.5f, 1.0f);

// A change as the floating texts show it: to a whole number, with its sign when negative.
std::string wholeNumber(float v) { return std::to_string(static_cast<long>(std::lround(v))); }

// The text of an evaluation change, white and with a plus when it rises, red when it falls.
void showEvaluation(Character& over, float v) {
  if (v > 0.0f) {
    std::string s(1, '+');
    s += wholeNumber(v);
    s += "评价";
    over.pointText(s, kWhite);
  } else if (v < 0.0f) {
    over.pointText(wholeNumber(v) + "评价", kRed);
  }
}

template <size_t N>
std::string_view anyOf(Character& c, const std::array<std::string_view, N>& lines) {
  return lines[static_cast<size_t>(c.world().random().range(0, static_cast<int>(N)))];
}

}  // namespace

void Character::setReputation(int no2, int no3, float v) {
  const int entries = static_cast<int>(reputation.size());
  if (no2 < 0 || no3 < 0 || no2 >= entries || no3 >= entries || no2 == no3) return;
  Character* holder = Main::character(no2);
  Character* about = Main::character(no3);
  if (!holder || !about || holder->type > 49 || about->type > 49 || holder->isDead || about->isDead) return;
  if (no3 >= static_cast<int>(holder->reputation.size())) return;
  float& opinion = holder->reputation[static_cast<size_t>(no3)];
  if (no2 == no) emotion += v;
  showEvaluation(*about, v);
  opinion = std::clamp(opinion + v, kOpinionMin, kOpinionMax);
}

// The receiver's reaction to an evaluation: "Joy" with the smile mark for a good one, "Sad" with
// tears for a bad one, each only while it does not already show; `speak` adds a spoken reply.
void Character::reactToEvaluation(float value, bool speak) {
  const bool pleased = value > 0.0f;
  if (value == 0.0f || isAnime(pleased ? "Joy" : "Sad")) return;
  emotion += value;
  npc::trigger(*this, pleased ? "Joy" : "Sad");
  start(EmotionMarkMoving(pleased ? "Smile" : "Namida", -1), "EmotionMarkMoving");
  if (!speak) return;
  if (pleased) showTalkText(Main::English ? anyOf(*this, vocabulary::goodE)
                                       : sex == 1 ? anyOf(*this, vocabulary::b_good) : anyOf(*this, vocabulary::good));
  else showTalkText(Main::English ? anyOf(*this, vocabulary::badE)
                                  : sex == 1 ? anyOf(*this, vocabulary::b_bad) : anyOf(*this, vocabulary::bad));
}

void Character::sendEval0(int no2, float value) {
  LookAtNow(no2);
  reactToEvaluation(value, false);
  setReputation(no, no2, value);
}

void Character::sendEval(int no2, float value) {
  LookAtNow(no2);
  reactToEvaluation(value, true);
  setReputation(no, no2, value);
  setReputation(no2, no, value);
}

float Character::getReputation(int no2) const {
  const Character* other = Main::character(no2);
  if (!other || no < 0 || no >= static_cast<int>(other->reputation.size())) return 0.0f;
  return other->reputation[static_cast<size_t>(no)];
}

void Character::GetEmotionTogether(int no2, int pts) {
  std::string text(1, '+');
  text += std::to_string(pts);
  text += "情感";
  emotion += static_cast<float>(pts);
  pointText(text, kMoodPink);
  if (Character* other = Main::character(no2)) {
    other->emotion += static_cast<float>(pts);
    other->pointText(text, kMoodPink);
  }
}

void Main::setAllReputation(int no2, float v) {
  const Character* first = character(0);
  if (no2 < 0 || !first || no2 >= static_cast<int>(first->reputation.size())) return;
  float sum = 0.0f;
  for (int a = 0; a < castSize(); ++a) {
    Character* c = character(a);
    if (a == no2 || !c || c->type >= 40 || c->isDead) continue;
    if (no2 >= static_cast<int>(c->reputation.size())) continue;
    c->reputation[static_cast<size_t>(no2)] += v;
    sum += v;
  }
  if (Character* over = character(no2)) showEvaluation(*over, sum);
}

void Character::informationUpdate() {
  noteCall(Call::informationUpdate, no);
  if (isExit || !opinionHolder(this) || Main::character(no) != this) return;
  LoveMaxNo = HateMaxNo = LovedMaxNo = HatedMaxNo = -1;
  LoveMax = LovedMax = kLoveAbove;
  HateMax = HatedMax = kHateStart;
  float total = 0.0f;
  int count = 0;
  const int n = std::min(Main::castSize(), static_cast<int>(reputation.size()));
  // The own number takes part like any other: a character may love itself most.
  for (int j = 0; j < n; ++j) {
    const Character* c = Main::character(j);
    if (!opinionHolder(c) || static_cast<int>(c->reputation.size()) <= no) continue;
    const float own = reputation[static_cast<size_t>(j)];
    const float theirs = c->reputation[static_cast<size_t>(no)];
    ++count;
    if (own > LoveMax) {
      LoveMax = own;
      LoveMaxNo = j;
    }
    if (theirs > LovedMax) {
      LovedMax = theirs;
      LovedMaxNo = j;
    }
    if (own < HateMax) {
      HateMax = own;
      HateMaxNo = j;
    }
    if (theirs < HatedMax) {
      HatedMax = theirs;
      HatedMaxNo = j;
    }
    total += theirs;
  }
  TotalEval = total;
  AVGEval = count > 0 ? total / static_cast<float>(count) : 0.0f;
}

void Character::EatOrDrinkSound() {
  noteCall(Call::EatOrDrinkSound, no);
  const eng::SceneObject* food = holdItem.get();
  if (!food || !isFoods(food)) return;
  const std::string& name = food->name();
  const bool drinking = name == "Cola" || name == "water_bottle" || name == "Milk";
  if (drinking) urine = std::min(urine + 20.0f, 93.0f);
  const Main* m = manager(*this);
  if (eng::AudioSource* s = audioSource.get(); s && m) s->playOneShot(drinking ? m->se23 : m->se24);
}

}  // namespace game
