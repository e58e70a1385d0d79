// What an NPC notices in its frame and how it reacts at once: a murder by the player, the
// player's vehicle passing too close, the end of the game, a zombie, a body. The reaction is a
// line, perhaps a witness message on the player's message line, what the character remembers
// (murderNo, deadNo, targetNo) and a new state whose routine does the rest.
#include <string>

#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr float kWitnessRange = 15.0f;  // m

bool zombieMode() {
  const Main* m = Main::current();
  return m && m->isZombie;
}

// A student's or a staff member's line that names the witness on the player's message line.
void witnessMessage(const Character& witness) {
  Character* player = Main::character(Main::playerNo);
  if (!player) return;
  const std::string n = std::to_string(witness.no + 1);
  const std::string name = witness.getName(witness.no);
  player->showMessage(Main::English ? "被" + name + "(#" + n + ")看见了" : name + "(#" + n + ")に見られた");
}

}  // namespace

bool Character::witnessMurder() {
  witnessedMurder = false;
  // The player is the murderer: it neither witnesses its own deed nor flees from itself when it
  // walks by itself.
  if (IsPlayer()) return false;
  const Character* player = Main::character(playerNo);
  const bool murderSeen = player && player->nowMurder && lookable(playerNo, kWitnessRange);
  witnessedMurder = murderSeen && !zombieMode();

  const bool student = type == 0;
  const bool staff = isTeacher(type);
  if (student ? state == st::escape : (!staff || state == st::gotoCapture)) return false;
  // The known murderer is looked for only when no fresh murder already decided it.
  if (!witnessedMurder && !lookable(murderNo, kWitnessRange)) return false;

  Main::humanKillerCount = 0;
  if (student) {
    if (Main::English) {
      showTalkText("哦，天哪！\n我要去告诉老师们");
    } else {
      showTalkText(sex == 0 ? "きゃー\n先生に伝えないと" : "うわ\n先生に言わないと");
    }
  } else {
    showTalkText(Main::English ? "What are you up to?" : "なにやってるの！？");
  }
  if (Main::English || witnessedMurder) witnessMessage(*this);

  if (student) {
    if (witnessedMurder) deadNo = GetNearest0(6);
    murderNo = playerNo;
    goal = Main::characterObject(playerNo);
    state = st::escape;
    newGoal();
    return true;
  }
  murderNo = playerNo;
  goalNo = playerNo;
  goal = Main::characterObject(playerNo);
  state = st::gotoCapture;
  newGoal();
  // Staff go on: the same frame may still see them dodge the player's vehicle.
  return false;
}

bool Character::dodgeNearMiss() {
  if (IsPlayer() || state == st::escape2) return false;
  const Character* player = Main::character(playerNo);
  if (!player || !player->isMobile || !(player->speed > 1.5f)) return false;
  if (!(getDistance(playerNo) < 1.3f)) return false;
  targetNo = playerNo;
  showTalkText(Main::English ? "小心!" : "あぶない");
  setReputation(no, playerNo, -10.0f);
  state = st::escape2;
  newGoal();
  return true;
}

bool Character::witnessGameOver() {
  if (!Main::isGameOver || IsPlayer()) return false;
  if (state == st::gotoAccident || state == st::gotoCapture) return false;
  if (!lookable(playerNo, kWitnessRange)) return false;
  GameOver();
  return true;
}

bool Character::spotZombie() {
  if (!fastTick) return false;
  seenBody = GetNearest0(6);
  if (!lookable(seenBody, kWitnessRange)) seenBody = -1;
  int z = GetNearest0(4);
  if (!lookable(z, kWitnessRange)) z = -1;
  const Character* zombie = Main::character(z);
  if (!zombie) return false;

  auto react = [&](int newState) {
    targetNo = z;
    showTalkText(Main::English ? "zombie!" : "ゾンビだ");
    state = newState;
    newGoal();
    return true;
  };
  // A maid restores those who turned; her attack routine is that gesture.
  if (type == NaokoType && zombie->type >= 51 && state != st::attack) return react(st::attack);
  if (type == SakuraType) return state != st::attack ? react(st::attack) : false;
  if (state == st::attack) return false;
  if (holdItem && isAimWeapon()) return react(st::attack);
  if (state != st::escape2) return react(st::escape2);
  return false;
}

bool Character::discoverBody() {
  if (!fastTick) return false;
  const int d = seenBody;
  const Character* body = Main::character(d);
  if (!body || murderNo >= 0 || d == deadNo || witnessedMurder) return false;

  auto takeCharge = [&] {
    showTalkText(Main::English ? "Oh my!\nThat's horrible!\nWho could have done this!" : "死んでる");
    deadNo = d;
    murderNo = -1;
    state = st::gotoAccident;
    newGoal();
    return true;
  };
  // Staff who find someone already attending the body leave it to them, every fast tick.
  auto takeChargeUnlessAttended = [&] {
    if (body->targetedTeacher == -1) return takeCharge();
    showTalkText(Main::English ? "It’s up to you" : "まかせる");
    return false;
  };
  const bool busyWithBody = state == st::gotoAccident || state == st::gotoCapture;
  if (type == 0 || type == NaokoType) {
    if (state == st::escape || state == st::escape2 || state == st::attack) return false;
    showTalkText(Main::English ? "Oh my gosh!\n What have you done!" : "死んでる");
    deadNo = d;
    murderNo = -1;
    state = st::escape;
    newGoal();
    return true;
  }
  if (type >= 1 && type <= 3) {
    if (busyWithBody || state == st::attack) return false;
    return takeChargeUnlessAttended();
  }
  if (type == 4) return busyWithBody ? false : takeCharge();
  if (type == SakuraType && body->type == SakuraType) {
    if (busyWithBody || state == st::attack) return false;
    return takeChargeUnlessAttended();
  }
  return false;
}

}  // namespace game
