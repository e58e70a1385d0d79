#pragma once
// Small value types of rendering: colours, boxes, rays, viewport rectangles and the enums of
// renderers and lights. Text anchors are the interface's (ui_types.h), shared with UI texts.
#include "engine/core/math.h"
#include "engine/ui/ui_types.h"

namespace eng {

// RGBA (.r .g .b .a), each channel nominally 0..1 (values outside are kept); a Vec4 like the
// interface's colours, so one value serves a text mesh and a UI text alike.
using Color = Vec4;
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color kClear{0.0f, 0.0f, 0.0f, 0.0f};

// An axis-aligned box by centre and full edge lengths, metres.
struct Bounds {
  Vec3 center{0.0f};
  Vec3 size{0.0f};
  Vec3 extents() const { return size * 0.5f; }
  Vec3 min() const { return center - extents(); }
  Vec3 max() const { return center + extents(); }
  // Grows the box to hold `p` (a box of size zero holds its centre).
  void encapsulate(Vec3 p) {
    const Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
    center = (lo + hi) * 0.5f;
    size = hi - lo;
  }
  // Touching counts as meeting.
  bool intersects(const Bounds& o) const {
    const Vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    return a0.x <= b1.x && b0.x <= a1.x && a0.y <= b1.y && b0.y <= a1.y && a0.z <= b1.z && b0.z <= a1.z;
  }
  bool contains(Vec3 p) const {
    const Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
  }
};

// A half line; `direction` is unit length when made by a camera.
struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};
  Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

// A rectangle in normalised viewport units (0..1 of the screen), origin bottom left.
struct ViewportRect {
  float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
  bool operator==(const ViewportRect&) const = default;
};

// Bones that move each vertex of a skinned mesh. Auto follows the quality settings (two bones
// headless).
enum class SkinQuality { Auto, Bone1, Bone2, Bone4 };

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

}  // namespace eng
