#include "engine/render/particle_system.h"

#include <algorithm>

#include "engine/render/render.h"

namespace eng {

ParticleSystem::~ParticleSystem() { detach(); }

void ParticleSystem::onAttach() {
  render_ = &world().service<Render>();
  render_->particles_.push_back(this);
}

void ParticleSystem::onDestroy() { detach(); }

void ParticleSystem::detach() {
  if (!render_) return;
  std::erase(render_->particles_, this);
  render_ = nullptr;
}

void ParticleSystem::play() {
  if (playing_) return;
  playing_ = true;
  time_ = 0.0f;
  ++plays_;
}

void ParticleSystem::stop() { playing_ = false; }

void ParticleSystem::setDuration(float seconds) { duration_ = std::max(seconds, 0.05f); }

void ParticleSystem::advance(float dt) {
  time_ += dt;
  if (loop_) {
    // The clock of a looping system counts within the current run, as the platform reports it.
    while (time_ >= duration_) time_ -= duration_;
  } else if (time_ >= duration_) {
    time_ = duration_;
    playing_ = false;
  }
}

}  // namespace eng
