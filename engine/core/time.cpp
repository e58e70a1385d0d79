/*
 * Turns epoch milliseconds into UTC calendar fields and picks the wall clock's source: an injected
 * one first, then the system clock, or simulated time when headless.
 */
#include "engine/core/time.h"

#include <chrono>

#include "engine/core/log.h"

namespace eng {

WallClockTime wallClockFromEpochMs(int64_t epochMs) {
  using namespace std::chrono;
  WallClockTime t;
  t.epochMs = epochMs;
  const sys_time<milliseconds> tp{milliseconds(epochMs)};
  // Rounds down rather than towards zero, so instants before 1970 work too: -1 ms becomes
  // 1969-12-31 23:59:59.999.
  const auto dayPoint = floor<days>(tp);
  const year_month_day ymd{dayPoint};
  const hh_mm_ss hms{tp - dayPoint};
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(hms.hours().count());
  t.minute = static_cast<int>(hms.minutes().count());
  t.second = static_cast<int>(hms.seconds().count());
  t.millisecond = static_cast<int>(hms.subseconds().count());
  return t;
}

void Time::setFixedDeltaTime(float seconds) {
  // Written as a negation so that NaN, which fails every comparison, is refused as well.
  if (!(seconds > 0.0f)) {
    logWarning("Time: fixed step %g s refused (must be above 0); keeping %g s", seconds, fixedDeltaTime_);
    return;
  }
  fixedDeltaTime_ = seconds;
}

WallClockTime Time::wallClock() const {
  if (wallClockSource_) return wallClockFromEpochMs(wallClockSource_());
  if (!headless_) {
    using namespace std::chrono;
    return wallClockFromEpochMs(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  }
  // A realtime_ of 1.5 s puts the clock 1500 ms past the start instant.
  return wallClockFromEpochMs(wallClockStartMs_ + static_cast<int64_t>(realtime_ * 1000.0));
}

}  // namespace eng
