#pragma once
// Vectors and rotations of the world: left-handed, y up, z forward, x right. Angles in degrees.
// Euler angles (x, y, z) apply z first, then x, then y: q = Ry * Rx * Rz.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline const Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

// Rotation of `degrees` about `axis` (need not be normalised; a zero axis gives identity).
Quat angleAxis(float degrees, Vec3 axis);
// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat euler(float xDeg, float yDeg, float zDeg);
inline Quat euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }
// Euler angles in degrees of `q`, each in [0, 360); at x = +-90 the z angle is reported as 0.
Vec3 eulerAngles(Quat q);

// Rotation whose forward is `forward` and whose up is as near `up` as possible. A zero forward
// gives identity; a forward parallel to `up` keeps forward and picks any right angle.
Quat lookRotation(Vec3 forward, Vec3 up = kUp);
// The smallest rotation taking direction `from` to direction `to`.
Quat fromToRotation(Vec3 from, Vec3 to);
// Angle in degrees between two rotations, in [0, 180].
float angle(Quat a, Quat b);
// Angle in degrees between two directions, in [0, 180]; 0 when either is zero.
float angle(Vec3 a, Vec3 b);
// Signed angle in degrees from `a` to `b` about `axis`, in [-180, 180].
float signedAngle(Vec3 a, Vec3 b, Vec3 axis);

// Interpolations; `t` is clamped to [0, 1].
Vec3 lerp(Vec3 a, Vec3 b, float t);
float lerp(float a, float b, float t);
Quat slerp(Quat a, Quat b, float t);
// Normalised linear interpolation along the shorter arc.
Quat nlerp(Quat a, Quat b, float t);
// Steps `current` towards `target` by at most `maxStep`, never past it.
Vec3 moveTowards(Vec3 current, Vec3 target, float maxStep);
float moveTowards(float current, float target, float maxStep);
// Rotates `from` towards `to` by at most `maxDegrees`.
Quat rotateTowards(Quat from, Quat to, float maxDegrees);

float distance(Vec3 a, Vec3 b);
// `v` scaled to length 1, or zero when `v` is (nearly) zero.
Vec3 normalizedOrZero(Vec3 v);
// Smallest difference between two angles in degrees, in (-180, 180].
float deltaAngle(float current, float target);
float clamp01(float v);

}  // namespace eng
