#pragma once
// A capsule that walks: move() slides it along what it meets, climbs steps up to stepOffset and
// walks slopes up to slopeLimit. It always stands upright, is not moved by physics, and is a
// solid for rigid bodies and ray casts; triggers see it like a moving body.
#include "engine/physics/collider.h"

namespace eng {

struct CharacterControllerDef {
  float height = 2.0f;       // end to end; below 2 x radius the capsule is a sphere of that radius
  float radius = 0.5f;
  Vec3 center{0.0f};         // in the object's space
  float stepOffset = 0.3f;   // metres of ledge climbed without jumping
  float slopeLimit = 45.0f;  // degrees; steeper surfaces act as walls
  float skinWidth = 0.01f;   // gap kept to surfaces, metres
};

class CharacterController final : public Collider {
 public:
  explicit CharacterController(CharacterControllerDef def = {});

  // Moves by `delta` (world space, metres) with collide-and-slide and moves the object with it.
  // Horizontal motion may climb a step or follow a walkable slope; a wall keeps the part of the
  // motion along it. Answers what was touched. Disabled or inactive: logged once, nothing moves.
  CollisionFlags move(Vec3 delta);
  // From the last move: standing on a walkable surface.
  bool isGrounded() const { return grounded_; }
  CollisionFlags collisionFlags() const { return flags_; }

  float height() const { return def_.height; }
  void setHeight(float height);
  float radius() const { return def_.radius; }
  void setRadius(float radius);
  Vec3 center() const { return def_.center; }
  void setCenter(Vec3 center);
  float stepOffset() const { return def_.stepOffset; }
  void setStepOffset(float metres) { def_.stepOffset = metres < 0.0f ? 0.0f : metres; }
  float slopeLimit() const { return def_.slopeLimit; }
  void setSlopeLimit(float degrees) { def_.slopeLimit = degrees; }
  float skinWidth() const { return def_.skinWidth; }
  void setSkinWidth(float metres) { def_.skinWidth = metres < 0.001f ? 0.001f : metres; }

  // A controller is never a trigger: asking is logged once and ignored.
  void setTrigger(bool on) override;
  ColliderShape shape() const override { return ColliderShape::CharacterCapsule; }

 private:
  CharacterControllerDef def_;
  bool grounded_ = false;
  CollisionFlags flags_ = CollisionFlags::None;
};

}  // namespace eng
