#pragma once
// Particle effects. Headless a system keeps its play state and its clock: the render service
// advances every playing system on an object active in the hierarchy by the frame time in the
// Render stage, and a system that does not loop stops by itself once `duration` seconds have
// run. Nothing is simulated particle by particle.
#include <cstdint>

#include "engine/core/behaviour.h"

namespace eng {

class Render;

class ParticleSystem final : public Component {
 public:
  ~ParticleSystem() override;

  // Starts from time 0, or carries on when already playing. Counted by playCount().
  void play();
  // Ends emission and play; the clock stays where it was.
  void stop();
  // Drops the particles alive now; play state unchanged.
  void clear() { ++clears_; }
  bool isPlaying() const { return playing_; }
  // Playing with emission on.
  bool isEmitting() const { return playing_ && emission_; }
  // Seconds into the current run: a looping system starts again at 0 every `duration`; one that
  // does not loop stops at `duration`.
  float time() const { return time_; }

  // Seconds of one run; at least 0.05.
  float duration() const { return duration_; }
  void setDuration(float seconds);
  bool loop() const { return loop_; }
  void setLoop(bool on) { loop_ = on; }
  // The emission module's switch: off, a playing system keeps playing but emits nothing.
  bool emissionEnabled() const { return emission_; }
  void setEmissionEnabled(bool on) { emission_ = on; }

  // Times play() started the system from rest, and clear() calls: for tests.
  int playCount() const { return plays_; }
  int clearCount() const { return clears_; }

  void onAttach() override;
  void onDestroy() override;

 private:
  friend class Render;
  void advance(float dt);
  void detach();

  bool playing_ = false;
  bool emission_ = true;
  bool loop_ = true;
  float duration_ = 5.0f;
  float time_ = 0.0f;
  int plays_ = 0;
  int clears_ = 0;
  Render* render_ = nullptr;
};

}  // namespace eng
