#pragma once
// Lights. Headless a light holds its settings for the game to read and the window to come; the
// day's sun is one directional light whose intensity follows the clock.
#include "engine/core/behaviour.h"
#include "engine/render/render_types.h"

namespace eng {

class Render;

class Light final : public Component {
 public:
  ~Light() override;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  LightType type() const { return type_; }
  void setType(LightType t) { type_ = t; }
  // Brightness multiplier, 0 and up (set values below 0 become 0).
  float intensity() const { return intensity_; }
  void setIntensity(float v);
  // Strength of the light bounced off surfaces, 0 and up.
  float bounceIntensity() const { return bounceIntensity_; }
  void setBounceIntensity(float v);
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  // Real-time shadows cast by this light.
  LightShadows shadows() const { return shadows_; }
  void setShadows(LightShadows s) { shadows_ = s; }
  // Reach of point and spot lights, metres; spot cone, degrees.
  float range() const { return range_; }
  void setRange(float metres) { range_ = metres; }
  float spotAngle() const { return spotAngle_; }
  void setSpotAngle(float degrees) { spotAngle_ = degrees; }

  void onAttach() override;
  void onDestroy() override;

 private:
  friend class Render;
  void detach();

  bool enabled_ = true;
  LightType type_ = LightType::Point;
  float intensity_ = 1.0f;
  float bounceIntensity_ = 1.0f;
  Color color_ = kWhite;
  LightShadows shadows_ = LightShadows::None;
  float range_ = 10.0f;
  float spotAngle_ = 30.0f;
  Render* render_ = nullptr;
};

}  // namespace eng
