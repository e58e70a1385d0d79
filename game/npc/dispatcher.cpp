// The state dispatcher: newGoal and newGoal0 restart a character's behaviour, the dispatch pass
// resets the character and starts the routine of its state, and a routine that ends with
// newGoalTanomu set gets the next pass at once. Also the end of a talk from the dispatcher's side
// and the lesson check of the think tick.
#include <cstdint>
#include <string>
#include <utility>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/render_types.h"
#include "game/character/frame_helpers.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/core/snapshot.h"
#include "game/core/text.h"
#include "game/world/chair.h"

namespace game {

using frame::manager;

namespace {

using st = Character::st;

// Chained passes of one character in one frame before the dispatcher lets a frame go by: states
// whose routines hand the character on in their first step would otherwise hold the frame for
// ever.
constexpr int kPassesPerFrame = 8;
constexpr float kOwnSeatReach = 2.0f;  // m: a student this close to its seat has had the lesson
constexpr float kLessonMarks = 5.0f;   // inteli

float uniform(const Character& c, float a, float b) { return c.world().random().range(a, b); }

// The club a state belongs to, by club number (1 tennis, 2 swimming, 3 game, 4 karate, 5
// basketball): its state and the costumes of its members (-1: any costume).
struct ClubCostume {
  int state;
  int boys;
  int girls;
};
constexpr ClubCostume kClubs[] = {
    {st::toTennisClub, 2, 5},   {st::toSwimmingClub, 1, 3}, {st::toGameClub, -1, -1},
    {st::toKarateClub, 0, 11},  {st::toBaskeClub, 2, 5},
};

const ClubCostume* clubOf(int clubNo) {
  if (clubNo < 1 || clubNo > 5) return nullptr;
  return &kClubs[clubNo - 1];
}

bool wearsClubCostume(const Character& c, const ClubCostume& club) {
  const int wanted = c.sex == 1 ? club.boys : club.girls;
  return wanted < 0 || wanted == c.cosNo;
}

// The name a state's routine runs under (the snapshot's "routine").
std::string_view routineName(int state) {
  switch (state) {
    case st::freetime: return "stateFreeTime";
    case st::escape: return "stateEscape";
    case st::escape2: return "stateEscape2";
    case st::gotoAccident: return "stateGotoAccident";
    case st::gotoCapture: return "stateGotoCapture";
    case st::gotoLocker: return "stateLocker";
    case st::gotoLocker2: return "stateLocker2";
    case st::gotoGate: return "stateGotoGate";
    case st::gotoGate2: return "stateGotoGate2";
    case st::toTennisClub: return "stateTennisClub";
    case st::toSwimmingClub: return "stateSwimmingClub";
    case st::gotoClassRoom: return "stateGotoClassRoom";
    case st::gotoSchool: return "stateGotoSchool";
    case st::afterSchool: return "stateAfterSchool";
    case st::gotoShop: return "stateGotoShop";
    case st::actToilet: return "stateGotoToilet";
    case st::FollowMe: return "stateFollowMe";
    case st::Call: return "stateCall";
    case st::zombie: return "stateZombie";
    case st::toGameClub: return "stateGameClub";
    case st::home: return "stateHome";
    case st::toKarateClub: return "statekarateClub";
    case st::gotoShop2: return "stateGotoShop2";
    case st::attack: return "stateAttack";
    case st::toBaskeClub: return "stateBaskeClub";
    case st::allSchoolMeetings: return "stateAllSchoolMeetings";
    case st::physicalMeasure: return "statePhysicalMeasure";
    case st::home2: return "stateHome2";
    case st::cafe: return "stateCafe";
    case st::cafeMaid: return "stateCafeMaid";
    case st::zombie2: return "stateZombie2";
    default: return "state";
  }
}

}  // namespace

// ---- restarting ------------------------------------------------------------------------------

void Character::newGoal() {
  if (isDead || isExit) return;
  // The player runs its own control unless it walks by itself.
  if (IsPlayer() && !Main::Auto) return;
  if (isCommunicate) stopTaklingEachOther();
  stopAll();
  if (!object().activeInHierarchy()) return;
  // The dispatcher runs free time for a character that has no state yet. The goal is noted as
  // asked: the state routine may choose its own in its first step.
  if (CallLog::installed())
    noteCall(Call::newGoal, no, {state < 0 ? st::freetime : state, -1, 0.0f, 0.0f, goal ? goal->path() : std::string()});
  start(eventSystem(), "eventSystem");
}

void Character::newGoal0(int state0, eng::SceneObject* goal0) {
  if (isDead || isExit) return;
  if (IsPlayer() && !Main::Auto) return;
  // A witness in flight and staff attending a body or chasing a culprit finish that first.
  if (state == st::escape || state == st::gotoAccident || state == st::gotoCapture) return;
  state = state0;
  goal = goal0;
  goalNo = -1;
  newGoal();
}

eng::Routine Character::eventSystem() { return dispatchPass(0, 0); }

// ---- the pass --------------------------------------------------------------------------------

eng::Routine Character::dispatchPass(int passes, uint64_t frame) {
  if (world().time().frameCount() != frame) passes = 0;
  if (passes >= kPassesPerFrame) {
    co_await eng::nextFrame();
    passes = 0;
  }

  wait = false;
  cafeState = 0;
  cafeTargeted = -1;
  cafeOrder.clear();
  releaseSeatsAndVehicles();

  if (type >= 50 && state != st::zombie && state != st::zombie2) co_return;
  if (isDead || isExit) co_return;
  while (freeze) co_await eng::nextFrame();

  // Marks, a routine still running, parent, skis, vehicle and the player's straddle.
  for (eng::SpriteRenderer* mark : {SmileImage.get(), NamidaImage.get(), WarnImage.get()}) frame::switchOff(mark);
  // The crying pose of a scene cut short by the new goal must not stick.
  if (eng::Animator* a = anim.get()) a->setBool("APPREHENDED", false);
  routine.stop();
  routine = {};
  if (object().parent()) object().setParent(nullptr);
  isSki = false;
  if (isMobile) {
    isMobile = false;
    mobileNo = -1;
    if (Character* partner = Main::character(lover)) {
      if (partner->object().parent()) partner->object().setParent(nullptr);
      partner->freeze = false;
      if (eng::Animator* a = partner->anim.get()) a->setBool("SitDown", false);
    }
  }
  if (Character* player = Main::character(playerNo); player && player != this && player->isStraddle == no) {
    player->isStraddle = -1;
    wait = false;
  }

  // The bias belongs to the state before the talk's pop, the speed and routine to the one after.
  goalBias = drawBias(state);
  if (isCommunicate) stopTaklingEachOther();
  speed = drawSpeed(state);
  bool plansPath = false;
  eng::Routine chosen = routineOfState(state, plansPath);
  if (chosen.valid() && plansPath) calcPath();

  if (state == st::finStudy || state == st::finStudyAll) {
    const bool last = state == st::finStudyAll;
    float pause = 0.0f;
    finishLesson(last, pause);
    if (pause > 0.0f) co_await eng::seconds(pause);
    if (last) {
      clubRule(chosen);
    } else {
      state = st::freetime;
      chosen = stateFreeTime();
    }
  }
  lessonRules(chosen);

  newGoalTanomu = false;
  if (!chosen.valid()) {
    eng::logDebug("#%d state%.*s clubNo=%dtype=%d no=%d", no, static_cast<int>(stateName(state).size()),
                  stateName(state).data(), clubNo, type, no);
    co_return;
  }
  const uint64_t now = world().time().frameCount();
  const int counted = (now == frame ? passes : 0) + 1;
  const std::string_view name = routineName(state);
  // A routine that ends in its first step with newGoalTanomu runs the next pass inside this
  // start; that pass then owns `routine`, and only an unclaimed one takes this handle.
  eng::RoutineHandle started = start(runStateRoutine(std::move(chosen), counted, now), name);
  if (!routine.alive()) routine = started;
}

eng::Routine Character::runStateRoutine(eng::Routine inner, int passes, uint64_t frame) {
  co_await std::move(inner);
  if (!newGoalTanomu) co_return;
  start(dispatchPass(passes, frame), "eventSystem");
}

void Character::releaseSeatsAndVehicles() {
  if (Main* m = manager(*this)) {
    for (const eng::Ref<eng::SceneObject>& seat : m->CafeChair) {
      chair* c = seat ? seat->getComponent<chair>() : nullptr;
      if (!c || c->reserveNo == -1) continue;
      // A holder whose slot has gone, or a number past the lists, holds nothing any more.
      const Character* holder = Main::character(c->reserveNo);
      if (!holder || holder->cafeState == 0) c->hold(-1);
    }
  }
  if (chair* own = lastSittingChair.get(); own && own->reserveNo == no) own->hold(-1);
}

eng::Vec3 Character::drawBias(int state0) {
  float r = 0.0f;
  switch (state0) {
    case st::gotoCapture:
    case st::toTennisClub:
    case st::toSwimmingClub:
    case st::FollowMe:
    case st::Call:
    case st::toGameClub:
    case st::toKarateClub:
    case st::toBaskeClub: r = 1.5f; break;
    case st::actToilet: r = 0.3f; break;
    case st::physicalMeasure: r = 0.4f; break;
    case st::freetime:
      if (goalNo >= 0 && !goal) r = 1.0f;
      break;
    default: break;
  }
  if (r <= 0.0f) return eng::Vec3(0.0f);
  return getEscapePos(r) - object().position();
}

float Character::drawSpeed(int state0) const {
  float base = 1.0f;
  switch (state0) {
    case st::freetime: base = uniform(*this, 0.6f, 1.4f); break;
    case st::escape:
    case st::escape2:
    case st::gotoLocker: base = 3.5f; break;
    case st::gotoAccident: base = 4.0f; break;
    case st::gotoCapture: base = type == SakuraType ? 1.5f : 4.0f; break;
    case st::gotoGate:
    case st::gotoGate2: base = uniform(*this, 1.2f, 2.0f); break;
    case st::toTennisClub:
    case st::FollowMe:
    case st::Call: base = 2.5f; break;
    case st::toSwimmingClub: base = 2.0f; break;
    case st::gotoClassRoom: base = type == 0 ? 4.0f : type == 1 ? 4.2f : 1.0f; break;
    case st::gotoShop: base = uniform(*this, 1.0f, 3.6f); break;
    case st::actToilet: base = 2.0f; break;
    case st::toGameClub:
    case st::toKarateClub: base = 1.5f; break;
    case st::gotoShop2: base = uniform(*this, 0.7f, 1.4f); break;
    case st::toBaskeClub: base = 3.0f; break;
    default: break;
  }
  if (type >= 50) base = 0.7f;
  float s = base * uniform(*this, 0.9f, 1.2f);
  if (sex == 1) s *= 1.1f;
  if (isCrouch) s *= 0.5f;
  return s;
}

eng::Routine Character::routineOfState(int state0, bool& plansPath) {
  plansPath = false;
  switch (state0) {
    case st::freetime: return stateFreeTime();
    case st::escape: return stateEscape();
    case st::escape2: return stateEscape2();
    case st::gotoAccident:
      if (!isTeacher(type)) return {};
      plansPath = true;
      return stateGotoAccident();
    case st::gotoCapture:
      if (!isTeacher(type)) return {};
      plansPath = true;
      return stateGotoCapture();
    case st::gotoLocker: return stateLocker();
    case st::gotoLocker2: return stateLocker2();
    case st::gotoGate: return stateGotoGate();
    case st::gotoGate2: return stateGotoGate2();
    case st::toTennisClub: return stateTennisClub();
    case st::toSwimmingClub: return stateSwimmingClub();
    case st::gotoClassRoom: plansPath = true; return stateGotoClassRoom();
    case st::gotoSchool: return stateGotoSchool();
    case st::afterSchool: plansPath = true; return stateAfterSchool();
    case st::gotoShop: plansPath = true; return stateGotoShop();
    case st::actToilet: plansPath = true; return stateGotoToilet();
    case st::FollowMe: plansPath = true; return stateFollowMe();
    case st::Call: plansPath = true; return stateCall();
    case st::zombie: return stateZombie();
    case st::toGameClub: return stateGameClub();
    case st::home: return stateHome();
    case st::toKarateClub: return statekarateClub();
    case st::gotoShop2: plansPath = true; return stateGotoShop2();
    case st::attack: return stateAttack();
    case st::toBaskeClub: return stateBaskeClub();
    case st::allSchoolMeetings: return stateAllSchoolMeetings();
    case st::physicalMeasure: return statePhysicalMeasure();
    case st::home2: return stateHome2();
    case st::cafe: return stateCafe();
    case st::cafeMaid: return stateCafeMaid();
    case st::zombie2: return stateZombie2();
    default: return {};  // 14 and 15 inline, -1 by the rules; 17, 19, 27, 33, 99 have none
  }
}

// ---- the inline states and the rules ----------------------------------------------------------

void Character::finishLesson(bool last, float& pause) {
  if (type == 1) showTalkText(last ? shown(game::Text{"本日の授業はここまで", "That's enough for today."})
                                   : shown(game::Text{"今日はここまで", "I'll finish\n my lecture."}));
  if (type != 0) return;
  const eng::SceneObject* seat = getMyDesk(no);
  if (!seat || eng::distance(seat->position(), object().position()) > kOwnSeatReach) return;
  showTalkText(last ? shown(game::Text{"全部終わったあ！", "We've finished at last."}) : shown(game::Text{"終わったあ", "We've finished."}));
  pointText("+5 智力", eng::kWhite);
  inteli += kLessonMarks;
  if (last) pause = uniform(*this, 2.0f, 5.0f) / Main::speed4;
}

void Character::clubRule(eng::Routine& chosen) {
  const ClubCostume* club = clubOf(clubNo);
  if (!club) {
    state = st::freetime;
  } else if (wearsClubCostume(*this, *club)) {
    state = club->state;
  } else {
    // Karate boys have no kit to change into; everybody else changes at the locker.
    state = clubNo == 4 && sex == 1 ? st::freetime : st::gotoLocker;
  }
  bool plansPath = false;
  chosen = routineOfState(state, plansPath);
}

void Character::lessonRules(eng::Routine& chosen) {
  if (state == st::gotoLocker && taikuNo != 0 && taikuNo != 3) {
    const ClubCostume* sport = clubOf(taikuNo);
    if (sport && wearsClubCostume(*this, *sport)) {
      state = sport->state;
      bool plansPath = false;
      chosen = routineOfState(state, plansPath);
    }
  }
  if (state == st::gotoGate2) {
    const bool boyInKit = sex == 1 && cosNo == 1;
    const bool girlInKit = sex != 1 && (cosNo == 3 || cosNo == 4 || cosNo == 5 || cosNo == 6 || cosNo == 11);
    if (boyInKit || girlInKit) {
      state = st::gotoLocker2;
      chosen = stateLocker2();
    }
  }
  if (state == -1) {
    state = st::freetime;
    chosen = stateFreeTime();
  }
}

// ---- talks -----------------------------------------------------------------------------------

void Character::stopTaklingEachOther() {
  const int partnerNo = talkingNo;
  if (isCommunicate) stopTalking();
  if (Character* partner = Main::character(partnerNo); partner && partner != this && partner->isCommunicate)
    partner->stopTalking();
}

// ---- the lesson check ------------------------------------------------------------------------

void Character::stateCheckUpdate() {
  noteCall(Call::stateCheckUpdate, no);
  if (state != st::freetime || type > 39) return;
  const Main* m = manager(*this);
  if (!m) return;
  static constexpr float kLessonStarts[] = {28800.0f, 32400.0f, 36000.0f, 39600.0f, 46800.0f, 50400.0f};
  constexpr float kFirstHalfHour = 1800.0f;  // s
  bool inLesson = false;
  for (float from : kLessonStarts) inLesson = inLesson || (m->datetime >= from && m->datetime < from + kFirstHalfHour);
  if (!inLesson) return;
  state = st::gotoClassRoom;
  eng::World& w = world();
  const int teacher = Main::TeacherStartNo;
  if (type == 4) goal = w.find("/WayPoint/nurse");
  else if (type == 2) goal = w.find("/School/shopChair");
  else if (no < teacher) goal = getMyDesk(no);
  else if (no == teacher) goal = w.find("/School/TeacherRoom/Chair");
  else if (no <= teacher + 5) goal = w.find("/School/TeacherRoom/Chair (" + std::to_string(no - teacher) + ")");
  else if (no == teacher + 7) goal = w.find("/School/TeacherRoom/Chair (6)");
  goalNo = -1;
  newGoal();
}

}  // namespace game
