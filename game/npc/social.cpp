// Opinions, evaluations, lesson calls, talks and the bladder and food sounds of social life, as
// the per-frame update uses them. sendEval0 turns to the other and changes the opinion without a
// face mark; talkNearest starts no talk of its own. Wetting is toilet_assembly.cpp's.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "game/character/frame_helpers.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

using frame::manager;

namespace {

constexpr float kLoveAbove = 10.0f;                            // opinion points
constexpr float kHateStart = 10000.0f;                         // opinion points
constexpr float kOpinionMin = -100.0f, kOpinionMax = 300.0f;   // opinion points

bool opinionHolder(const Character* c) {
  return c && !c->isDead && c->type < 40 && static_cast<int>(c->reputation.size()) >= Main::maxPlayer;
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
  opinion = std::clamp(opinion + v, kOpinionMin, kOpinionMax);
  if (no2 == no) emotion += v;
  const std::string whole = std::to_string(static_cast<long>(std::lround(v)));
  if (v > 0.0f) about->pointText("+" + whole + "评价", eng::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
  else if (v < 0.0f) about->pointText(whole + "评价", eng::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

void Character::sendEval0(int no2, float value) {
  LookAtNow(no2);
  setReputation(no, no2, value);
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

void Character::talkNearest() { noteCall(Call::talkNearest, no); }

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
