// Romance between the player (the actor) and another character: the confession, the kiss and the
// exchange of contact IDs, each a routine of a few timed steps run on the actor while both stand
// frozen; the characters who see a confession or a kiss; the lover's look after a shared bath;
// and the status text that tells the talk window when a confession or a kiss can be tried.
//
// The routines look both characters up by number after every wait, and a guard releases both
// freezes however the routine ends: a partner left frozen would wait at its dispatcher for ever.
#include "game/npc/romance.h"

#include <cmath>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"

namespace game {

namespace {

using st = Character::st;
using npc::setBool;
using npc::trigger;

constexpr float kWitnessSight = 10.0f;       // m
constexpr int kWitnessTypeMax = 39;          // school people
constexpr int kConfessFrom = 50;             // own opinion of the partner
constexpr int kContactFrom = 20;
constexpr float kConfessOdds = 25.0f;        // roll points per opinion point
constexpr float kContactOdds = 200.0f;
constexpr int kRollEnd = 10000;              // rolls 0..9999
constexpr int kJealousLossFrom = 40, kJealousLossEnd = 100;  // 40..99
constexpr int kKissGainFrom = 10, kKissGainEnd = 30;         // 10..29
constexpr float kLoversJoy = 30.0f;
constexpr float kRefusalSorrow = 30.0f;
constexpr int kContactJoy = 15;
constexpr float kAnswerWait = 2.0f, kRefusalWait = 4.0f, kThanksWait = 2.0f, kSorrowWait = 5.0f;  // s
constexpr float kKissHold = 3.5f, kKissAfter = 1.5f;  // s, divided by the game speed
constexpr int kConfessMission = 18, kKissMission = 19, kLoversMission = 21;
constexpr int kJealousConfessMission = 22, kJealousKissMission = 23;

constexpr eng::Vec4 kJoyColour{1.0f, 0.5f, 0.5f, 1.0f};
constexpr eng::Vec4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};

constexpr Text kILoveYou{"好きです", "我喜欢你"};
constexpr Text kOfCourse{"ありがとう", "当然!"};
constexpr Text kSorry{"ごめんなさい", "抱歉"};
constexpr Text kSilence{".....", "....."};
constexpr Text kLoversJoin{"と", " 和 "};
constexpr Text kLoversEnd{"は恋人になりました", "成为了恋人"};
constexpr Text kAskContact{"SNSのID交換しよう", "我可以知道你的社交网络账号吗？"};
constexpr Text kContactYes{"いいよ", "当然!"};
constexpr Text kContactMaybe{"うーん\nどうしようかな", "怎么办呐"};
constexpr Text kContactEnd{"はSNSアカウント交換した", "交换了社交网络账号"};
constexpr Text kJealous{"ふざけんな", "别闹!"};
constexpr Text kBrokenUpConfession{"はあなたと別れました", " 不再爱你了"};
constexpr Text kBrokenUpKiss{"はあなたと別れました", "和你分手了"};
constexpr Text kWowConfession{"わお", "哇!!!"};
constexpr Text kWowKiss{"わお", "哇"};
constexpr Text kCaught{"なにやってるの！？", "你在干什么?"};
constexpr Text kCanConfess{" 告白可能 (確率", " 告白概率"};
constexpr Text kConfessIn{" 告白可能まで", "告白间隔"};
constexpr Text kCanKiss{" キス可能", "可能亲吻"};
constexpr Text kKissIn{" キス可能まで", " 亲吻间隔 "};

int draw(const Character& c, int a, int b) {
  if (npc::romanceDraw) return npc::romanceDraw(a, b);
  return c.world().random().range(a, b);
}

// Character `of`'s opinion of `about`; 0 when `about` has no entry in the row.
float opinion(const Character& of, int about) {
  if (about < 0 || about >= static_cast<int>(of.reputation.size())) return 0.0f;
  return of.reputation[static_cast<size_t>(about)];
}

void completeMission(const Character& c, int mission) {
  if (Main* m = frame::manager(c)) m->SetMissionComplete(mission);
}

void toPlayer(std::string_view message) {
  if (Character* player = Main::character(Main::playerNo)) player->showMessage(message);
}

// Releases the freeze of both characters when the routine ends or is stopped.
struct FreezeGuard {
  int a, t;
  FreezeGuard(int a0, int t0) : a(a0), t(t0) {}
  FreezeGuard(const FreezeGuard&) = delete;
  FreezeGuard& operator=(const FreezeGuard&) = delete;
  ~FreezeGuard() {
    for (int n : {a, t})
      if (Character* c = Main::character(n)) c->freeze = false;
  }
};

// A witness in a talk ends it before its new state is set: the end of a talk puts back the
// state saved when the talk began.
void endTalk(Character& c) {
  if (c.isCommunicate) c.stopTaklingEachOther();
}

void jealousLover(Character& lover, Character& actor, bool kissing) {
  completeMission(actor, kissing ? kJealousKissMission : kJealousConfessMission);
  lover.sendEval(actor.no, -static_cast<float>(draw(lover, kJealousLossFrom, kJealousLossEnd)));
  lover.showTalkText(shown(kJealous));
  if (actor.no >= static_cast<int>(lover.reputation.size()) || opinion(lover, actor.no) > 0.0f) return;
  lover.lover = -1;
  toPlayer(actor.getName(lover.no) + std::string(shown(kissing ? kBrokenUpKiss : kBrokenUpConfession)));
}

void onlooker(Character& i, const Character& actor, bool kissing) {
  if (npc::keptFromCalls(i, i.state)) return;
  endTalk(i);
  i.state = st::Call;
  i.goal = {};
  i.reportNo = actor.no;
  i.goalPos = actor.object().position();
  i.goalNo = -1;
  i.newGoal();
  i.showTalkText(shown(kissing ? kWowKiss : kWowConfession));
}

// Staff who see a kiss come to catch the kisser, whatever they were doing.
void catcher(Character& i, Character& actor) {
  endTalk(i);
  i.state = st::gotoCapture;
  i.showTalkText(shown(kCaught));
  i.murderNo = actor.no;
  i.goal = &actor.object();
  i.goalNo = actor.no;
  i.newGoal();
}

// A refusal: the partner answers with `answer` and a bow, the actor falls silent and sad.
void refuse(Character& actor, Character& partner, const Text& answer) {
  partner.LookAtNow(actor.no);
  partner.showTalkText(shown(answer));
  trigger(partner, "Greet");
  actor.LookAtNow(partner.no);
  actor.showTalkText(shown(kSilence));
  trigger(actor, "Sad");
  actor.emotion -= kRefusalSorrow;
  actor.pointText("-30情感", kBlue);
}

// ---- the routines ------------------------------------------------------------------------------

eng::Routine confession(int a, int t) {
  Character* actor = Main::character(a);
  Character* partner = Main::character(t);
  if (!actor || !partner || a == t) co_return;
  FreezeGuard guard{a, t};
  actor->freeze = partner->freeze = true;
  partner->showTalkText("");
  partner->LookAtNow(a);
  completeMission(*actor, kConfessMission);
  actor->LookAtNow(t);
  actor->showTalkText(shown(kILoveYou));
  npc::witnessRomance(a, t, false);
  partner->LookAtNow(a);

  const bool accepted = partner->type == 0 && opinion(*actor, t) >= static_cast<float>(kConfessFrom) &&
                        opinion(*partner, a) * kConfessOdds > static_cast<float>(draw(*actor, 0, kRollEnd));
  co_await eng::seconds(accepted ? kAnswerWait : kRefusalWait);
  if (!(actor = Main::character(a)) || !(partner = Main::character(t))) co_return;

  if (accepted) {
    partner->LookAtNow(a);
    actor->lover = t;
    partner->lover = a;
    completeMission(*actor, kLoversMission);
    partner->showTalkText(shown(kOfCourse));
    trigger(*partner, "Greet2");
    actor->kissTimer = partner->kissTimer = 0.0f;
    co_await eng::seconds(kThanksWait);
    if (!(actor = Main::character(a)) || !(partner = Main::character(t))) co_return;

    // The new lover follows: its talk ends first, or the end of the talk would put back the
    // state it had before.
    partner->stopTaklingEachOther();
    partner->state = st::FollowMe;
    partner->goal = {};
    partner->goalNo = a;
    if (partner->object().activeInHierarchy()) {
      partner->newGoal();
    } else {
      co_await eng::nextFrame();
      if (!(actor = Main::character(a)) || !(partner = Main::character(t))) co_return;
    }
    for (Character* c : {actor, partner}) {
      c->emotion += kLoversJoy;
      c->pointText("+30情感", kJoyColour);
    }
    toPlayer(actor->getName(a) + std::string(shown(kLoversJoin)) + actor->getName(t) + std::string(shown(kLoversEnd)));
  } else {
    refuse(*actor, *partner, kSorry);
    co_await eng::seconds(kSorrowWait);
    if (!(actor = Main::character(a)) || !(partner = Main::character(t))) co_return;
  }
  actor->stopTaklingEachOther();
  actor->freeze = partner->freeze = false;
}

// How far in front of the partner the kisser stands, by the sexes of the two (1 boy, 0 girl).
float kissDistance(int actorSex, int partnerSex) {
  if (actorSex == 1) return partnerSex == 1 ? 0.46f : 0.4f;
  return partnerSex == 1 ? 0.4f : 0.36f;
}

void kissGain(Character& c, int other, int gain) {
  c.emotion += static_cast<float>(gain);
  // Added directly: a kiss may lift an opinion past the range the evaluations keep.
  if (other >= 0 && other < static_cast<int>(c.reputation.size())) c.reputation[static_cast<size_t>(other)] += static_cast<float>(gain / 2);
  std::string text(1, '+');
  text += std::to_string(gain);
  text += "情感";
  c.pointText(text, kJoyColour);
}

void crossFade(const Character& c, std::string_view state) {
  if (eng::Animator* an = c.anim.get()) an->crossFade(state, 0.0f);
}

eng::Routine kissing(int a, int t) {
  Character* actor = Main::character(a);
  Character* partner = Main::character(t);
  if (!actor || !partner || a == t || !actor->anim) co_return;
  actor->stopTaklingEachOther();
  FreezeGuard guard{a, t};
  actor->freeze = partner->freeze = true;
  for (Character* c : {actor, partner}) {
    c->showTalkText("");
    c->isCrouch = false;
    setBool(*c, "SitDown", false);
  }
  actor->LookAtNow(t);
  partner->LookAtNow(a);
  npc::witnessRomance(a, t, true);
  actor->LookAtNow(t);
  partner->LookAtNow(a);

  eng::SceneObject& self = actor->object();
  self.setPosition(partner->object().position() - kissDistance(actor->sex, partner->sex) * self.forward() +
                   2.0f * (partner->height - actor->height) * eng::kUp);
  crossFade(*actor, "Kiss");
  crossFade(*partner, "Kiss");
  completeMission(*actor, kKissMission);
  co_await eng::seconds(kKissHold / Main::speed4);
  if (!(actor = Main::character(a)) || !(partner = Main::character(t))) co_return;

  actor->showTalkText("");
  partner->showTalkText("");
  kissGain(*actor, t, draw(*actor, kKissGainFrom, kKissGainEnd));
  kissGain(*partner, a, draw(*actor, kKissGainFrom, kKissGainEnd));
  co_await eng::seconds(kKissAfter / Main::speed4);
  if (!(actor = Main::character(a)) || !(partner = Main::character(t))) co_return;

  for (Character* c : {actor, partner}) {
    crossFade(*c, "idle");
    c->showTalkText("");
    c->freeze = false;
  }
}

eng::Routine contactIds(int a, int t) {
  Character* actor = Main::character(a);
  Character* partner = Main::character(t);
  if (!actor || !partner || a == t) co_return;
  actor->stopTaklingEachOther();
  FreezeGuard guard{a, t};
  actor->freeze = partner->freeze = true;
  partner->showTalkText("");
  partner->LookAtNow(a);
  completeMission(*actor, kConfessMission);
  actor->LookAtNow(t);
  actor->showTalkText(shown(kAskContact));
  partner->LookAtNow(a);

  const bool accepted = opinion(*actor, t) >= static_cast<float>(kContactFrom) && partner->type >= 0 &&
                        partner->type <= 4 &&
                        opinion(*partner, a) * kContactOdds > static_cast<float>(draw(*actor, 0, kRollEnd));
  co_await eng::seconds(accepted ? kAnswerWait : kRefusalWait);
  if (!(actor = Main::character(a)) || !(partner = Main::character(t))) co_return;

  if (accepted) {
    partner->LookAtNow(a);
    Main* m = frame::manager(*actor);
    if (m && t < static_cast<int>(m->env1.email.size())) m->env1.email[static_cast<size_t>(t)] = 1;
    partner->showTalkText(shown(kContactYes));
    trigger(*partner, "Greet2");
    co_await eng::seconds(kThanksWait);
    if (!(actor = Main::character(a)) || !(partner = Main::character(t))) co_return;
    actor->GetEmotionTogether(t, kContactJoy);
    toPlayer(actor->getName(a) + std::string(shown(kLoversJoin)) + actor->getName(t) + std::string(shown(kContactEnd)));
    if (Main* saver = frame::manager(*actor)) saver->envSave();
  } else {
    refuse(*actor, *partner, kContactMaybe);
    co_await eng::seconds(kSorrowWait);
    if (!(actor = Main::character(a)) || !(partner = Main::character(t))) co_return;
  }
  actor->freeze = partner->freeze = false;
}

eng::Routine afterBath(int l) {
  FreezeGuard guard{l, l};
  co_await eng::until([] {
    const Character* player = Main::character(Main::playerNo);
    return !player || !player->isBath;
  });
  Character* lover = Main::character(l);
  if (!lover) co_return;
  if (Main* m = frame::manager(*lover))
    m->setupHair(l, lover->hairNo, lover->rev, lover->hairColor, lover->eyeColor, lover->megane, lover->cosNo);
  setBool(*lover, "Bath", false);
  lover->freeze = false;
}

}  // namespace

// ---- the witnesses -------------------------------------------------------------------------------

void npc::witnessRomance(int actor, int partner, bool kissing) {
  Character* a = Main::character(actor);
  if (!a) return;
  const int count = Main::castSize();
  for (int n = 0; n < count; ++n) {
    if (n == actor || n == partner) continue;
    Character* i = Main::character(n);
    if (!i || i->type > kWitnessTypeMax || i->isDead || i->isExit) continue;
    if (!i->lookable(actor, kWitnessSight)) continue;
    if (i->type == 0) {
      i->LookAtNow(actor);
      if (i->lover == actor) jealousLover(*i, *a, kissing);
      else onlooker(*i, *a, kissing);
    }
    if (kissing && Character::isTeacher(i->type)) catcher(*i, *a);
  }
}

// ---- the operations --------------------------------------------------------------------------------

eng::Routine Character::LoveYou(int no2) { return confession(no, no2); }
eng::Routine Character::kiss(int no2) { return kissing(no, no2); }
eng::Routine Character::GetEmail(int no2) { return contactIds(no, no2); }
eng::Routine Character::loverAfterBath(int lover0) { return afterBath(lover0); }

std::string Character::KissAskOutInterval(int no2) const {
  const Main* m = frame::manager(*this);
  if (m && m->isZombie) return {};
  const Character* t = Main::character(no2);
  if (!t || t->type != 0 || t->isDead || t->freeze || t->isExit) return {};
  const std::string k = std::to_string(static_cast<long>(std::lround(t->kissTimer)));
  if (t->lover == no) {
    if (t->kissTimer <= 0.0f) return std::string(shown(kCanKiss));
    return std::string(shown(kKissIn)) + k + "秒";
  }
  if (opinion(*this, no2) < static_cast<float>(kConfessFrom)) return {};
  if (t->kissTimer > 0.0f) return std::string(shown(kConfessIn)) + k + "秒";
  const int p = static_cast<int>(std::trunc(opinion(*t, no) * 0.25f));
  return std::string(shown(kCanConfess)) + std::to_string(p) + "%)";
}

}  // namespace game
