/*
 * Enters a light in the render service's list on attach, takes it out once on destroy or
 * destruction, and holds both intensities at 0 or above.
 */
#include "engine/render/light.h"

#include <algorithm>

#include "engine/render/render.h"

namespace eng {

Light::~Light() { detach(); }

void Light::onAttach() {
  render_ = &world().service<Render>();
  render_->lights_.push_back(this);
}

void Light::onDestroy() { detach(); }

void Light::detach() {
  if (!render_) return;
  std::erase(render_->lights_, this);
  render_ = nullptr;
}

void Light::setIntensity(float v) { intensity_ = std::max(v, 0.0f); }

void Light::setBounceIntensity(float v) { bounceIntensity_ = std::max(v, 0.0f); }

}  // namespace eng
