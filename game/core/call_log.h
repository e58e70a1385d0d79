#pragma once
// The call log: what tests read to see which operations of the game ran, and for whom. The game
// notes a call as (operation, character number) with the few arguments a check reads. In a run
// no log is installed: a note is one test of a null pointer, and nothing is stored or allocated.
// A test holds a CallLog, which installs itself for its lifetime (the innermost one wins) and
// puts back the one before when it goes.
//
// Per operation a log keeps a count and the latest note for each character number, and the
// latest kRecent notes in order; it does not grow with the number of frames.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The operations the log takes, with what a note of each carries besides the number.
enum class Call : uint8_t {
  // The frame's calls into the player's and a zombie's control, the crowd, the dead player's
  // screen, the detail level, talks, the bladder, the glance, opinions, lesson calls and food.
  Player,
  Zombie,
  Mob,
  GameOver2,
  LOD,
  talkNearest,
  statePee,
  LookNearestCharacter,
  informationUpdate,
  stateCheckUpdate,
  EatOrDrinkSound,
  // Combat, noted for the character hit or turned. getDamage2: a the attacker, x the attack
  // power, y the damage, text the part hit.
  GameOver,
  getDamage2,
  // The player's weapons. AimWeaponOn and setNowMurder for the caller; clearMurderNo for the
  // character cleared; heliFire: a the weapon number; getBloodFlush for the character painted.
  AimWeaponOn,
  setNowMurder,
  clearMurderNo,
  heliFire,
  getBloodFlush,
  // fire: a the hand's item number; shake for the burning character; SyringeAttack for the
  // victim, a the attacker, b the medicine number. The share requests for -1: webPosSendNow
  // with the name as text, webCmdSend with the command text.
  fire,
  shake,
  SyringeAttack,
  webPosSendNow,
  webCmdSend,
  // Movement: a path planned, a sleeper woken angry, a fall that hurts.
  calcPath,
  wakeAngry,
  fallDamage,
  // A restart of the behaviour: a the state the dispatcher runs, text the path of the goal it
  // was given (empty for none).
  newGoal,
  // Level of detail: one part switched on or off, or the body mesh swapped.
  lodSwitch,
  lodMeshSwap,
  // A sight line cast by the senses of the character.
  sightLine,
  // The manager's. setupHair is noted for the character dressed, a the hair number as asked
  // (before the veto and the clamps); the rest for -1. onButtonClick: a the group, b the number
  // of a press the dispatcher took.
  setupHair,
  setupEnglish,
  setupJapanese,
  makeSnow,
  onButtonClick,
  // Requests to the advertising platform, for -1; ShowRewardedAd: a the mode. ShowAd is the
  // timed hook's call.
  ShowInterstitialAd,
  ShowAd,
  ShowRewardedAd,
  // The advert events: PostEvent of every rewarded video (the weapon's and those of
  // ShowRewardedAd), BaoXiang the treasure box; for -1.
  PostEvent,
  BaoXiang,
  // The share client, for -1: webChat with the line as text (the name is sent with it),
  // ChatUpdateNow a one-shot chat fetch, chatOff the pollers stopped, setupGhostSlot a the slot.
  webChat,
  ChatUpdateNow,
  chatOff,
  setupGhostSlot,
};
inline constexpr int kCallKinds = static_cast<int>(Call::setupGhostSlot) + 1;

// The arguments a call site hands over, written {a, b, x, y, text} (the text is a view: the log
// copies what it keeps).
struct CallArgs {
  CallArgs() = default;
  CallArgs(int a0, int b0 = -1, float x0 = 0.0f, float y0 = 0.0f, std::string_view text0 = {})
      : a(a0), b(b0), x(x0), y(y0), text(text0) {}

  int a = -1, b = -1;
  float x = 0.0f, y = 0.0f;
  std::string_view text;
};

// One note as the log keeps it; a default note (order 0) stands for "none".
struct CallNote {
  int no = -1;
  int a = -1, b = -1;
  float x = 0.0f, y = 0.0f;
  std::string text;
  uint64_t order = 0;  // 1 for the log's first note, then counting up
};

class CallLog {
 public:
  static constexpr size_t kRecent = 64;  // latest notes kept per operation

  CallLog();
  ~CallLog();
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  // The log notes go to; null while no test holds one.
  static CallLog* installed() { return installed_; }

  // Numbers below -1 count only towards the operation's total.
  void note(Call op, int no, const CallArgs& args);

  int count(Call op) const;
  int count(Call op, int no) const;
  // The latest note of `op` (for `no`), a default note when there is none.
  CallNote last(Call op) const;
  CallNote last(Call op, int no) const;
  // The latest notes of `op`, oldest first, at most kRecent.
  std::vector<CallNote> recent(Call op) const;
  // Of `ops`, the one noted last; empty when none of them was.
  std::optional<Call> lastOf(std::initializer_list<Call> ops) const;
  // Forgets every note; the log stays installed.
  void clear();

 private:
  struct PerNumber {
    int count = 0;
    CallNote last;
  };
  struct PerOperation {
    int count = 0;
    std::vector<PerNumber> byNumber;  // index no + 1
    std::vector<CallNote> recent;     // a ring once it holds kRecent notes
    size_t next = 0;                  // where the ring writes next
  };

  const PerOperation& of(Call op) const { return ops_[static_cast<size_t>(op)]; }

  std::vector<PerOperation> ops_;
  uint64_t order_ = 0;
  CallLog* previous_ = nullptr;

  static inline CallLog* installed_ = nullptr;
};

// Notes a call into the installed log, if any.
inline void noteCall(Call op, int no, const CallArgs& args = {}) {
  if (CallLog* log = CallLog::installed()) [[unlikely]]
    log->note(op, no, args);
}

}  // namespace game
