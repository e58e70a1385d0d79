// The seat model. A claimant's opinion counts for its group's seats only while it is not also
// recorded as sitting there under the asker's own number; the mean is over the whole group,
// claimed or not, so a lone disliked neighbour weighs less in a big group.
#include "game/npc/seats.h"

#include <array>
#include <string>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr float kSeatFriendship = 5.0f;  // opinion gained of each neighbour of a seat
constexpr float kLikedSeatMood = 10.0f;  // emotion

struct Group {
  int first, last;
};
constexpr std::array<Group, 7> kGroups{{{0, 3}, {4, 7}, {8, 10}, {11, 14}, {15, 18}, {19, 22}, {23, 26}}};

// The group of seat `sno`, none for seats outside 0..26.
const Group* groupOf(int sno) {
  for (const Group& g : kGroups)
    if (sno >= g.first && sno <= g.last) return &g;
  return nullptr;
}

// The asker's opinion of `other`; a number past the asker's opinion row has no say.
bool opinionOf(const Character& asker, int other, float& out) {
  if (other < 0 || other >= static_cast<int>(asker.reputation.size())) return false;
  out = asker.reputation[static_cast<size_t>(other)];
  return true;
}

}  // namespace

namespace npc {

std::string_view seatPath(int k) {
  static const std::array<std::string, Main::freeSeatCount> paths = [] {
    std::array<std::string, Main::freeSeatCount> p;
    for (int i = 0; i < Main::freeSeatCount; ++i)
      p[static_cast<size_t>(i)] = "/School/FreeSeat/Chair (" + std::to_string(i) + ")";
    return p;
  }();
  if (k < 0 || k >= Main::freeSeatCount) return {};
  return paths[static_cast<size_t>(k)];
}

eng::SceneObject* seatObject(eng::World& w, int k) {
  const std::string_view path = seatPath(k);
  return path.empty() ? nullptr : w.find(path);
}

int claimLikedSeat(Character& c, int tries, int drawEnd) {
  eng::Random& r = c.world().random();
  for (int i = 0; i < tries; ++i) {
    const int k = r.range(0, drawEnd);
    if (k < 0 || k >= Main::freeSeatCount) continue;
    if (Main::FreeSeats[static_cast<size_t>(k)] != -1 || c.isLikeSeat(k) < 0.0f) continue;
    Main::FreeSeats[static_cast<size_t>(k)] = c.no;
    Main::sittingSeat[static_cast<size_t>(k)] = -1;
    return k;
  }
  return -1;
}

}  // namespace npc

float Character::sumSeatEval(int sno, int start, int end) const {
  float sum = 0.0f;
  for (int i = start; i <= end; ++i) {
    if (i == sno || i < 0 || i >= Main::freeSeatCount) continue;
    const int holder = Main::FreeSeats[static_cast<size_t>(i)];
    if (holder < 0 || Main::sittingSeat[static_cast<size_t>(i)] == no) continue;
    float v = 0.0f;
    if (opinionOf(*this, holder, v)) sum += v;
  }
  return sum / static_cast<float>(end - start + 1);
}

float Character::isLikeSeat(int sno) const {
  const Group* g = groupOf(sno);
  if (!g) return -1.0f;
  const float s = sumSeatEval(sno, g->first, g->last);
  return s >= 0.0f ? s : -1.0f;
}

float Character::sumSeatEvalNow(int sno, int start, int end) const {
  float sum = 0.0f;
  for (int i = start; i <= end; ++i) {
    if (i == sno || i < 0 || i >= Main::freeSeatCount) continue;
    const int sitter = Main::sittingSeat[static_cast<size_t>(i)];
    if (sitter < 0 || sitter == no) continue;
    float v = 0.0f;
    if (opinionOf(*this, sitter, v)) sum += v;
  }
  return sum / static_cast<float>(end - start + 1);
}

float Character::isLikeSeatNow(int sno) const {
  const Group* g = groupOf(sno);
  if (!g) return -1.0f;
  const float s = sumSeatEvalNow(sno, g->first, g->last);
  return s >= 0.0f ? s : -1.0f;
}

bool Character::isSitingEnjoySeat() const {
  for (int k = 0; k < Main::freeSeatCount; ++k)
    if (Main::sittingSeat[static_cast<size_t>(k)] == no && isLikeSeatNow(k) > 0.0f) return true;
  return false;
}

void Character::SeatUpdate() {
  for (int k = 0; k < Main::freeSeatCount; ++k) {
    if (Main::FreeSeats[static_cast<size_t>(k)] != no) continue;
    Main::sittingSeat[static_cast<size_t>(k)] = no;
    if (isLikeSeatNow(k) > 0.0f) emotion += kLikedSeatMood;
  }
}

void Character::SeatReputationUpdate(int sno) {
  const Group* g = groupOf(sno);
  if (!g) return;
  for (int k = g->first; k <= g->last; ++k) setReputation(no, Main::FreeSeats[static_cast<size_t>(k)], kSeatFriendship);
}

void Character::getSeat() {
  goal = {};
  const int k = npc::claimLikedSeat(*this, 10 * Main::freeSeatCount, state == st::gotoShop ? 31 : 11);
  eng::SceneObject* seat = k >= 0 ? npc::seatObject(world(), k) : nullptr;
  goal = seat ? seat : getMyDesk(no);
}

}  // namespace game
