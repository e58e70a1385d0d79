/*
 * Converts points between world, viewport and screen space, builds rays and the world-space
 * frustum, and tests boxes and points against it. World and screen meet in viewport space: each
 * world-to-screen call and its inverse is two steps through it. The conversions and the frustum
 * derive the same half-width and half-height at 1 m from the field of view and aspect, so a change
 * to one must be made in the others. Attaching puts the camera in the render service's list, and
 * detach takes it out once.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/core/scene_object.h"

namespace eng {

namespace {

constexpr float kPlaneEpsilon = 1e-6f;

// Keeps the sign while pushing a depth off zero: -1e-9 becomes -1e-6, and exactly 0 becomes +1e-6.
float safeDepth(float z) {
  if (std::abs(z) >= kPlaneEpsilon) return z;
  return z < 0.0f ? -kPlaneEpsilon : kPlaneEpsilon;
}

Vec4 plane(Vec3 normal, Vec3 through) {
  // With a unit normal, dot(n, p) + d is a distance in metres; `through` itself gives 0.
  const Vec3 n = glm::normalize(normal);
  return {n, -glm::dot(n, through)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frustum

bool Frustum::intersects(const Bounds& box) const {
  const Vec3 c = box.center, e = box.extents();
  for (const Vec4& p : planes) {
    const Vec3 n(p);
    // The corner furthest along the normal decides: if even it is outside, the whole box is.
    if (glm::dot(n, c) + glm::dot(glm::abs(n), e) + p.w < 0.0f) return false;
  }
  return true;
}

bool Frustum::contains(Vec3 point) const {
  for (const Vec4& p : planes)
    if (glm::dot(Vec3(p), point) + p.w < 0.0f) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Camera

Camera::~Camera() { detach(); }

void Camera::onAttach() {
  render_ = &world().service<Render>();
  render_->cameras_.push_back(this);
}

void Camera::onDestroy() { detach(); }

void Camera::detach() {
  if (!render_) return;
  std::erase(render_->cameras_, this);
  render_ = nullptr;
}

void Camera::setFieldOfView(float degrees) { fieldOfView_ = std::clamp(degrees, 0.01f, 179.0f); }

void Camera::setNearClipPlane(float metres) {
  near_ = std::max(metres, 0.01f);
  // Raising near pushes far along: near 2000 with far at 1000 gives far 2000.01.
  far_ = std::max(far_, near_ + 0.01f);
}

void Camera::setFarClipPlane(float metres) { far_ = std::max(metres, near_ + 0.01f); }

void Camera::setAspect(float widthOverHeight) {
  // Negated rather than written as <= 0, so a NaN is refused as well.
  if (!(widthOverHeight > 0.0f)) {
    logWarningOnce("render.aspect." + object().path(), "%s: camera aspect %g refused: it must be above 0",
                   object().path().c_str(), static_cast<double>(widthOverHeight));
    return;
  }
  aspect_ = widthOverHeight;
  aspectSet_ = true;
}

Vec2 Camera::screenSize() const {
  if (!render_) return {1280.0f, 720.0f};  // the render service's own default
  return {static_cast<float>(render_->screenWidth()), static_cast<float>(render_->screenHeight())};
}

float Camera::pixelWidth() const { return rect_.width * screenSize().x; }
float Camera::pixelHeight() const { return rect_.height * screenSize().y; }

float Camera::aspect() const {
  if (aspectSet_) return aspect_;
  const float h = pixelHeight();
  return h > 0.0f ? pixelWidth() / h : 1.0f;
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
  const SceneObject& o = object();
  const Vec3 v = glm::inverse(o.rotation()) * (world - o.position());
  // Half the view's height at 1 m. At 60 degrees it is 0.577, so a point 10 m ahead and 5.77 m up
  // gets y = 0.5 + 5.77 / (2 * 10 * 0.577) = 1, the top edge.
  const float ty = std::tan(glm::radians(fieldOfView_) * 0.5f);
  const float tx = ty * aspect();
  const float z = safeDepth(v.z);
  // The true depth is returned, not the one adjusted for the division.
  return {0.5f + v.x / (2.0f * z * tx), 0.5f + v.y / (2.0f * z * ty), v.z};
}

Vec3 Camera::viewportToWorldPoint(Vec3 viewport) const {
  const SceneObject& o = object();
  const float ty = std::tan(glm::radians(fieldOfView_) * 0.5f);
  const float tx = ty * aspect();
  // At depth 0 every viewport point lands on the camera's position.
  const float z = viewport.z;
  const Vec3 v{(viewport.x - 0.5f) * 2.0f * z * tx, (viewport.y - 0.5f) * 2.0f * z * ty, z};
  return o.position() + o.rotation() * v;
}

Vec3 Camera::viewportToScreenPoint(Vec3 viewport) const {
  const Vec2 s = screenSize();
  return {(rect_.x + viewport.x * rect_.width) * s.x, (rect_.y + viewport.y * rect_.height) * s.y, viewport.z};
}

Vec3 Camera::screenToViewportPoint(Vec3 screen) const {
  const Vec2 s = screenSize();
  // A viewport of no width or height maps every pixel to its corner rather than dividing by zero.
  const float w = std::max(rect_.width * s.x, kPlaneEpsilon), h = std::max(rect_.height * s.y, kPlaneEpsilon);
  return {(screen.x - rect_.x * s.x) / w, (screen.y - rect_.y * s.y) / h, screen.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const { return viewportToScreenPoint(worldToViewportPoint(world)); }

Vec3 Camera::screenToWorldPoint(Vec3 screen) const { return viewportToWorldPoint(screenToViewportPoint(screen)); }

Ray Camera::viewportPointToRay(Vec3 viewport) const {
  // The near distance, at least 0.01, sets this point apart from the eye, which gives the ray its
  // direction.
  const Vec3 origin = viewportToWorldPoint({viewport.x, viewport.y, near_});
  return {origin, glm::normalize(origin - object().position())};
}

Ray Camera::screenPointToRay(Vec3 screen) const { return viewportPointToRay(screenToViewportPoint(screen)); }

Frustum Camera::frustum() const {
  const SceneObject& o = object();
  const Vec3 pos = o.position();
  const Quat rot = o.rotation();
  const float ty = std::tan(glm::radians(fieldOfView_) * 0.5f);
  const float tx = ty * aspect();
  const Vec3 fwd = rot * kForward;
  Frustum f;
  // Side planes pass through the eye; their normals point inwards (view space: left x + tx z >= 0).
  f.planes[0] = plane(rot * Vec3(1.0f, 0.0f, tx), pos);
  // A point on the right edge has x = tx * z, which gives -x + tx * z = 0.
  f.planes[1] = plane(rot * Vec3(-1.0f, 0.0f, tx), pos);
  f.planes[2] = plane(rot * Vec3(0.0f, 1.0f, ty), pos);
  f.planes[3] = plane(rot * Vec3(0.0f, -1.0f, ty), pos);
  // Near and far face each other, so the volume lies between them.
  f.planes[4] = plane(fwd, pos + fwd * near_);
  f.planes[5] = plane(-fwd, pos + fwd * far_);
  return f;
}

}  // namespace eng
