#pragma once
// The presses the button dispatcher took, as the call log holds them.
#include <utility>
#include <vector>

#include "game/core/call_log.h"

namespace game::testing {

using Press = std::pair<int, int>;  // (group, number)

// Oldest first; the log keeps the latest CallLog::kRecent.
inline std::vector<Press> presses(const CallLog& calls) {
  std::vector<Press> out;
  for (const CallNote& n : calls.recent(Call::onButtonClick)) out.emplace_back(n.a, n.b);
  return out;
}

// The latest press; (-1, -1) when there is none.
inline Press lastPress(const CallLog& calls) {
  const CallNote n = calls.last(Call::onButtonClick);
  return {n.a, n.b};
}

}  // namespace game::testing
