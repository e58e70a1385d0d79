#pragma once
// The clock of the frame loop. Headless, the frame time is fixed (1/60 s by default) and real
// time is simulated as frames x frame time, so runs repeat exactly.
#include <cstdint>
#include <functional>

namespace eng {

// A wall-clock instant broken into calendar fields (UTC).
struct WallClockTime {
  int64_t epochMs = 0;  // milliseconds since 1970-01-01 00:00 UTC
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};
WallClockTime wallClockFromEpochMs(int64_t epochMs);

class Time {
 public:
  // Seconds of the current frame (capped at maxDeltaTime outside headless runs).
  float deltaTime() const { return static_cast<float>(deltaTime_); }
  // Frame time at the start of the current frame, seconds since the world began.
  float time() const { return static_cast<float>(time_); }
  double timeAsDouble() const { return time_; }
  // Seconds since start-up in real time (simulated when headless).
  float realtimeSinceStartup() const { return static_cast<float>(realtime_); }
  uint64_t frameCount() const { return frame_; }

  float fixedDeltaTime() const { return static_cast<float>(fixedDeltaTime_); }
  // The physics step; values <= 0 are refused (logged) and the old step kept.
  void setFixedDeltaTime(float seconds);
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  float maxDeltaTime() const { return static_cast<float>(maxDeltaTime_); }
  void setMaxDeltaTime(float seconds) { maxDeltaTime_ = seconds > 0 ? seconds : maxDeltaTime_; }

  // Wall-clock time: from the injected source if any, else the system clock when not headless,
  // else a fixed start instant plus the simulated real time.
  WallClockTime wallClock() const;
  void setWallClockSource(std::function<int64_t()> epochMsSource) { wallClockSource_ = std::move(epochMsSource); }
  void setWallClockStart(int64_t epochMs) { wallClockStartMs_ = epochMs; }

 private:
  friend class World;
  double deltaTime_ = 1.0 / 60.0;
  double time_ = 0.0;
  double realtime_ = 0.0;
  uint64_t frame_ = 0;
  double fixedDeltaTime_ = 0.02;
  double maxDeltaTime_ = 0.3333;
  double fixedAccumulator_ = 0.0;
  int targetFrameRate_ = -1;
  bool headless_ = true;
  int64_t wallClockStartMs_ = 1767258000000;  // 2026-01-01 09:00:00 UTC
  std::function<int64_t()> wallClockSource_;
};

// The current world's clock (see World::time()).
Time& time();

}  // namespace eng
