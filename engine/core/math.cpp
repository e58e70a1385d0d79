/*
 * Builds, measures and blends rotations and directions on top of glm, taking and returning degrees
 * while glm works in radians. Near-zero lengths are caught before each division by a length, so
 * degenerate input gives identity, zero or the target instead of NaN. Arguments of acos and asin
 * are clamped for the same reason, since rounding can push a cosine slightly past 1.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

constexpr float kDeg = 3.14159265358979323846f / 180.0f;

// fmod keeps the sign of its input: -90 stays -90 and becomes 270. A tiny negative such as
// -0.000001 rounds to exactly 360 after the addition, so the last line turns that into 0.
float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r >= 360.0f ? 0.0f : r;
}

}  // namespace

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Quat angleAxis(float degrees, Vec3 axis) {
  const float len = glm::length(axis);
  if (len < 1e-8f) return kIdentity;
  return glm::angleAxis(degrees * kDeg, axis / len);
}

Quat euler(float xDeg, float yDeg, float zDeg) {
  return angleAxis(yDeg, kUp) * angleAxis(xDeg, kRight) * angleAxis(zDeg, kForward);
}

Vec3 eulerAngles(Quat q) {
  // The conversion to a matrix assumes a unit quaternion.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // glm is column-major: m[col][row]. With R = Ry Rx Rz: R(1,2) = -sin x,
  // R(0,2) = sin y cos x, R(2,2) = cos y cos x, R(1,0) = cos x sin z, R(1,1) = cos x cos z.
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  // asin answers -90 to 90, so a pitch of -30 leaves here as 330 after wrapping.
  const float x = std::asin(sx);
  float y, z;
  // The limit lies about 0.26 degrees from +-90. Beyond it cos x is nearly 0, and both atan2 calls
  // would work on rounding noise.
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: only y +- z is defined; report it all as y.
    y = std::atan2(-m[0][2], m[0][0]);
    // For example x = 90, y = 50, z = 20 comes back as y = 30, z = 0, the same rotation; at x =
    // -90 the sum, 70, is reported.
    z = 0.0f;
  }
  return {wrap360(x / kDeg), wrap360(y / kDeg), wrap360(z / kDeg)};
}

Quat lookRotation(Vec3 forward, Vec3 up) {
  const float len = glm::length(forward);
  if (len < 1e-8f) return kIdentity;
  const Vec3 f = forward / len;
  // The operand order fixes the handedness: up y and forward z give right x. Swapped, the matrix
  // would be a mirror image and no rotation.
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Forward along up: any right perpendicular to forward will do.
    r = glm::cross(std::abs(f.x) < 0.9f ? kRight : kForward, f);
  }
  r = glm::normalize(r);
  // Recomputed rather than taken from the argument, because the given up may lean towards forward
  // and the matrix needs perpendicular columns.
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

Quat fromToRotation(Vec3 from, Vec3 to) {
  const Vec3 a = normalizedOrZero(from), b = normalizedOrZero(to);
  if (a == Vec3(0) || b == Vec3(0)) return kIdentity;
  const float d = glm::dot(a, b);
  if (d > 0.999999f) return kIdentity;
  // Opposite directions have no usable cross product, so any axis perpendicular to a serves for
  // the half turn; kUp steps in when a lies along x.
  if (d < -0.999999f) {
    Vec3 axis = glm::cross(kRight, a);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(kUp, a);
    return angleAxis(180.0f, axis);
  }
  // Normalising (1 + cos, axis * sin) yields the half angle without trigonometry: at 90 degrees w
  // is 1 and the vector has length 1, so w becomes 0.7071, the cosine of 45.
  return glm::normalize(Quat(1.0f + d, glm::cross(a, b)));
}

float angle(Quat a, Quat b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped. The dot is the
  // cosine of half the angle: 0.7071 means 45, doubled to 90.
  const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return 2.0f * std::acos(d) / kDeg;
}

float angle(Vec3 a, Vec3 b) {
  const float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-8f || lb < 1e-8f) return 0.0f;
  return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) / kDeg;
}

float signedAngle(Vec3 a, Vec3 b, Vec3 axis) {
  const float unsignedDeg = angle(a, b);
  // From kForward to kRight about kUp is +90. A zero dot product counts as positive, so opposite
  // directions give 180.
  return glm::dot(axis, glm::cross(a, b)) < 0.0f ? -unsignedDeg : unsignedDeg;
}

Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }

Quat slerp(Quat a, Quat b, float t) { return glm::normalize(glm::slerp(a, b, clamp01(t))); }

Quat nlerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  // Flipping b keeps its rotation but puts it on the near side, so the blend takes the shorter
  // arc.
  if (glm::dot(a, b) < 0.0f) b = -b;
  const Quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  const float len = glm::length(q);
  return len < 1e-8f ? kIdentity : q / len;
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxStep) {
  const Vec3 d = target - current;
  const float len = glm::length(d);
  // Answers the target itself, not a computed sum, so arrival can be tested with ==.
  if (len <= maxStep || len < 1e-8f) return target;
  return current + d / len * maxStep;
}

float moveTowards(float current, float target, float maxStep) {
  if (std::abs(target - current) <= maxStep) return target;
  return current + (target > current ? maxStep : -maxStep);
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
  const float a = angle(from, to);
  // Also guards the division below. With 90 degrees to go and a limit of 30, t is 1/3.
  if (a < 1e-6f) return to;
  return slerp(from, to, std::min(1.0f, maxDegrees / a));
}

float distance(Vec3 a, Vec3 b) { return glm::length(a - b); }

Vec3 normalizedOrZero(Vec3 v) {
  const float len = glm::length(v);
  return len < 1e-8f ? Vec3(0.0f) : v / len;
}

float deltaAngle(float current, float target) {
  // The remainder lies within (-360, 360), so one correction is enough: 350 to 10 gives -340, then
  // 20. A result of -180 becomes 180.
  float d = std::fmod(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

}  // namespace eng
