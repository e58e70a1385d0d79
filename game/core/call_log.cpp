/*
 * Files each note under its operation and answers queries from there. Live logs form a chain
 * through previous_, headed by the static installed_; construction adds a log and destruction
 * unlinks it. note() updates the total, the number's slot and the ring together, and the shared
 * order_ lets lastOf compare notes of different operations.
 */
#include "game/core/call_log.h"

namespace game {

CallLog::CallLog() : ops_(static_cast<size_t>(kCallKinds)), previous_(installed_) { installed_ = this; }

CallLog::~CallLog() {
  if (installed_ == this) {
    installed_ = previous_;
    return;
  }
  // Logs usually go in the reverse order of their making; one that goes early leaves the chain
  // of the others intact.
  for (CallLog* l = installed_; l; l = l->previous_) {
    // With A, B and C made in that order, dropping B points C at A; otherwise C would later
    // reinstall a destroyed log.
    if (l->previous_ == this) {
      l->previous_ = previous_;
      return;
    }
  }
}

void CallLog::note(Call op, int no, const CallArgs& args) {
  PerOperation& o = ops_[static_cast<size_t>(op)];
  CallNote n{no, args.a, args.b, args.x, args.y, std::string(args.text), ++order_};
  ++o.count;
  // Slots are shifted by one so that -1 lands in slot 0; number 5 grows the table to 7. The slot
  // copies n before the ring moves it away.
  if (no >= -1) {
    const size_t slot = static_cast<size_t>(no + 1);
    if (slot >= o.byNumber.size()) o.byNumber.resize(slot + 1);
    ++o.byNumber[slot].count;
    o.byNumber[slot].last = n;
  }
  if (o.recent.size() < kRecent) {
    o.recent.push_back(std::move(n));
  } else {
    o.recent[o.next] = std::move(n);
    o.next = (o.next + 1) % kRecent;
  }
}

int CallLog::count(Call op) const { return of(op).count; }

int CallLog::count(Call op, int no) const {
  const PerOperation& o = of(op);
  if (no < -1 || static_cast<size_t>(no + 1) >= o.byNumber.size()) return 0;
  return o.byNumber[static_cast<size_t>(no + 1)].count;
}

CallNote CallLog::last(Call op) const {
  const PerOperation& o = of(op);
  if (o.recent.empty()) return {};
  // In a full ring the newest note sits just before next: with next at 0 that is index 63.
  return o.recent.size() < kRecent ? o.recent.back() : o.recent[(o.next + kRecent - 1) % kRecent];
}

CallNote CallLog::last(Call op, int no) const {
  const PerOperation& o = of(op);
  if (no < -1 || static_cast<size_t>(no + 1) >= o.byNumber.size()) return {};
  return o.byNumber[static_cast<size_t>(no + 1)].last;
}

std::vector<CallNote> CallLog::recent(Call op) const {
  const PerOperation& o = of(op);
  if (o.recent.size() < kRecent) return o.recent;
  std::vector<CallNote> out;
  out.reserve(kRecent);
  for (size_t k = 0; k < kRecent; ++k) out.push_back(o.recent[(o.next + k) % kRecent]);
  return out;
}

std::optional<Call> CallLog::lastOf(std::initializer_list<Call> ops) const {
  std::optional<Call> latest;
  uint64_t latestOrder = 0;
  for (Call op : ops) {
    // An operation without notes yields order 0, which never beats latestOrder.
    const uint64_t order = last(op).order;
    if (order > latestOrder) {
      latestOrder = order;
      latest = op;
    }
  }
  return latest;
}

void CallLog::clear() {
  for (PerOperation& o : ops_) o = {};
  order_ = 0;
}

}  // namespace game
