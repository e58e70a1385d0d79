#pragma once
// Perspective cameras. A camera looks along its object's forward (+z) with up +y (left-handed,
// see math.h); its object's scale is ignored. Screen points are pixels of the render service's
// screen size (Render::setScreenSize, default 1280 x 720) with the origin bottom left, inside
// the camera's viewport rectangle; viewport points are 0..1 across that rectangle. The z of a
// screen or viewport point is the distance in metres along the camera's forward from the camera,
// negative behind it (such points come out mirrored through the centre, as the perspective
// divide gives them).
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/render/render_types.h"

namespace eng {

class Render;
class World;

// The six planes of a camera's view volume in world space; a plane (n, d) keeps the points p with
// dot(n, p) + d >= 0.
struct Frustum {
  Vec4 planes[6];
  // True unless the box lies wholly outside some plane (conservative: a box near a corner of the
  // volume may count as inside).
  bool intersects(const Bounds& box) const;
  bool contains(Vec3 p) const;
};

inline constexpr uint32_t kEverythingMask = 0xFFFFFFFFu;

class Camera final : public Component {
 public:
  ~Camera() override;

  // The enabled camera on an object active in the hierarchy and tagged "MainCamera", first in
  // hierarchy order; null when there is none.
  static Camera* main(World& world);

  // A disabled camera (or one on an inactive object) sees nothing and is never main.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

  // Vertical field of view, degrees; set values are clamped to 0.01..179.
  float fieldOfView() const { return fieldOfView_; }
  void setFieldOfView(float degrees);
  // Clip distances in metres; near is at least 0.01 and far at least near + 0.01.
  float nearClipPlane() const { return near_; }
  void setNearClipPlane(float metres);
  float farClipPlane() const { return far_; }
  void setFarClipPlane(float metres);
  // Part of the screen drawn into, in viewport units (split-screen halves: width 0.5).
  ViewportRect rect() const { return rect_; }
  void setRect(ViewportRect r) { rect_ = r; }
  // Cameras with lower depth draw first (and see first in the visibility pass).
  float depth() const { return depth_; }
  void setDepth(float d) { depth_ = d; }
  // Width over height: the viewport rectangle's in pixels, unless set; resetAspect() returns to
  // that. A rectangle without height counts as aspect 1; setting 0 or less is logged and refused.
  float aspect() const;
  void setAspect(float widthOverHeight);
  void resetAspect() { aspectSet_ = false; }
  // Bit n lets the camera see renderers on layer n (layers.h: layerMask). Default: every layer
  // (kEverythingMask, which also takes objects on layers outside 0..31).
  uint32_t cullingMask() const { return cullingMask_; }
  void setCullingMask(uint32_t mask) { cullingMask_ = mask; }

  // The viewport rectangle in pixels of the current screen size.
  float pixelWidth() const;
  float pixelHeight() const;

  // Conversions; see the top of this file. A point in the camera's own plane (z = 0) is treated
  // as 1e-6 m in front of (or behind) it.
  Vec3 worldToScreenPoint(Vec3 world) const;
  Vec3 worldToViewportPoint(Vec3 world) const;
  // `screen.z` is the distance in front of the camera the world point lies at.
  Vec3 screenToWorldPoint(Vec3 screen) const;
  Vec3 viewportToWorldPoint(Vec3 viewport) const;
  Vec3 screenToViewportPoint(Vec3 screen) const;
  Vec3 viewportToScreenPoint(Vec3 viewport) const;
  // The ray from the near plane through the pixel (z ignored), unit direction.
  Ray screenPointToRay(Vec3 screen) const;
  Ray viewportPointToRay(Vec3 viewport) const;

  Frustum frustum() const;

  void onAttach() override;
  void onDestroy() override;

 private:
  friend class Render;
  void detach();
  Vec2 screenSize() const;

  bool enabled_ = true;
  float fieldOfView_ = 60.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  ViewportRect rect_;
  float depth_ = 0.0f;
  float aspect_ = 16.0f / 9.0f;
  bool aspectSet_ = false;
  uint32_t cullingMask_ = kEverythingMask;
  Render* render_ = nullptr;
};

}  // namespace eng
