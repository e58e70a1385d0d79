#pragma once
// Renderers: what a camera draws of an object. Headless they hold their state (materials, mesh,
// text, line points) for tests and for the window to come, and take part in the visibility pass
// (render.h): an enabled renderer on an object active in the hierarchy whose world bounds meet a
// camera's view is seen by that camera, which tells the object's behaviours onWillRenderObject().
//
// World bounds: the renderer's local box (from its mesh or sprite asset; a 1 m cube centred on
// the object when it has none) carried through its object's world pose and lossy scale, as the
// axis-aligned box around the eight turned corners. Line renderers bound their points instead.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/render/material.h"
#include "engine/core/object.h"
#include "engine/render/render_types.h"

namespace eng {

class Render;
class SceneObject;

class Renderer : public Component {
 public:
  ~Renderer() override;

  // A disabled renderer is never seen; switching it is cheap (game code checks before writing).
  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  // True when some camera saw it in the last visibility pass (the Render stage of this frame
  // once that ran, else of the previous frame); false before the first pass.
  bool isVisible() const;
  // The world box the visibility pass tests; see the top of this file.
  virtual Bounds bounds() const;

  // The shared material list, slot by slot. Reading it gives the list as held (copy it to edit,
  // then assign it back whole, as the game does).
  const std::vector<MaterialPtr>& sharedMaterials() const { return materials_; }
  void setSharedMaterials(std::vector<MaterialPtr> list);
  // Slot 0, or null without materials. Setting it replaces slot 0 (making the list one long if
  // it was empty).
  MaterialPtr sharedMaterial() const { return materials_.empty() ? nullptr : materials_.front(); }
  void setSharedMaterial(MaterialPtr m);
  // This renderer's own copy of slot 0, named "<name> (Instance)", made on first use and put in
  // slot 0 so that changing it leaves the shared material alone. Null (logged once) without a
  // material.
  MaterialPtr material();
  // Same as setSharedMaterial: the given material is shown as it is, not copied.
  void setMaterial(MaterialPtr m) { setSharedMaterial(std::move(m)); }
  // Own copies of every slot, made as material() makes slot 0's.
  std::vector<MaterialPtr> materials();
  void setMaterials(std::vector<MaterialPtr> list) { setSharedMaterials(std::move(list)); }

  void onAttach() override;
  void onDestroy() override;

 protected:
  Renderer() = default;
  // The box before the pose is applied, in the space of boundsSpace(). Default: a 1 m cube.
  virtual Bounds localBounds() const { return Bounds{Vec3(0.0f), Vec3(1.0f)}; }
  // The object whose pose carries the local box (the root bone for skinned renderers).
  virtual const SceneObject& boundsSpace() const;
  // False when there is nothing to draw (a line with fewer than two points).
  virtual bool drawable() const { return true; }
  // True when the world box follows from localBounds() and the pose of boundsSpace() alone; the
  // visibility pass then makes it again only after one of them changed.
  virtual bool boundsFollowPose() const { return true; }
  // Kinds call it whenever localBounds() may answer something new (a new mesh or sprite).
  void localBoundsChanged() { localBoundsChanged_ = true; }

 private:
  friend class Render;
  void detach();
  MaterialPtr ownCopy(size_t slot);
  // The world box for the pass, made again only when the pose or the local box changed.
  void refreshPassBounds();

  bool enabled_ = true;
  uint64_t seenPass_ = 0;  // the pass that last saw it; 0: never
  uint64_t boundsPass_ = 0;
  Bounds cachedBounds_;
  const SceneObject* boundsSpaceSeen_ = nullptr;  // the space and its pose version of cachedBounds_
  uint64_t boundsPoseSeen_ = 0;
  bool localBoundsChanged_ = true;
  Render* render_ = nullptr;
  std::vector<MaterialPtr> materials_;
  std::vector<const Material*> ownCopies_;  // slots whose material this renderer made for itself
};

class MeshRenderer final : public Renderer {
 public:
  // The mesh shown (the mesh filter's mesh of the platform the game was written for).
  const MeshPtr& mesh() const { return mesh_; }
  void setMesh(MeshPtr mesh) {
    mesh_ = std::move(mesh);
    localBoundsChanged();
  }

 protected:
  Bounds localBounds() const override;

 private:
  MeshPtr mesh_;
};

class SkinnedMeshRenderer final : public Renderer {
 public:
  // Swapping the shared mesh (level of detail, costumes) is seen at once by every reader.
  // A new mesh keeps the weights of the shapes it shares with the old one (by index); further
  // shapes start at 0.
  const MeshPtr& sharedMesh() const { return mesh_; }
  void setSharedMesh(MeshPtr mesh) {
    mesh_ = std::move(mesh);
    weights_.resize(mesh_ ? static_cast<size_t>(mesh_->blendShapeCount) : 0, 0.0f);
    localBoundsChanged();
  }
  // Blend-shape weights, one per shape of the shared mesh (0 to 100 by convention; any value is
  // kept). An index outside 0..blendShapeCount()-1 is logged once with the object's path and
  // ignored (it reads 0).
  int blendShapeCount() const { return static_cast<int>(weights_.size()); }
  float getBlendShapeWeight(int index) const;
  void setBlendShapeWeight(int index, float weight);
  const std::vector<float>& blendShapeWeights() const { return weights_; }
  SkinQuality quality() const { return quality_; }
  void setQuality(SkinQuality q) { quality_ = q; }
  // Bones in the mesh's bone order; entries may read null once their objects are destroyed.
  const std::vector<Ref<SceneObject>>& bones() const { return bones_; }
  void setBones(std::vector<Ref<SceneObject>> bones) { bones_ = std::move(bones); }
  SceneObject* rootBone() const { return rootBone_.get(); }
  void setRootBone(SceneObject* bone) {
    rootBone_ = bone;
    localBoundsChanged();
  }
  // The box around the mesh in the root bone's space (the object's without a root bone): the one
  // set here, else the mesh's, else a 1 m cube.
  Bounds localBounds() const override;
  void setLocalBounds(Bounds b) {
    localBounds_ = b;
    hasLocalBounds_ = true;
    localBoundsChanged();
  }

 protected:
  const SceneObject& boundsSpace() const override;

 private:
  bool shapeInRange(int index, const char* call) const;

  MeshPtr mesh_;
  std::vector<float> weights_;
  SkinQuality quality_ = SkinQuality::Auto;
  std::vector<Ref<SceneObject>> bones_;
  Ref<SceneObject> rootBone_;
  Bounds localBounds_;
  bool hasLocalBounds_ = false;
};

class SpriteRenderer final : public Renderer {
 public:
  const SpritePtr& sprite() const { return sprite_; }
  void setSprite(SpritePtr s) {
    sprite_ = std::move(s);
    localBoundsChanged();
  }
  // Tint multiplied with the picture.
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  bool flipX() const { return flipX_; }
  void setFlipX(bool on) { flipX_ = on; }
  bool flipY() const { return flipY_; }
  void setFlipY(bool on) { flipY_ = on; }

 protected:
  // The sprite's size in x and y, no depth; a 1 m cube without a sprite.
  Bounds localBounds() const override;

 private:
  SpritePtr sprite_;
  Color color_ = kWhite;
  bool flipX_ = false;
  bool flipY_ = false;
};

class LineRenderer final : public Renderer {
 public:
  // Points in world space, or in the object's space when useWorldSpace is off. Fewer than two
  // points draw nothing (and are never seen).
  const std::vector<Vec3>& positions() const { return positions_; }
  void setPositions(std::vector<Vec3> points) { positions_ = std::move(points); }
  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Growing adds points at the origin; shrinking drops the last ones. Negative counts as 0.
  void setPositionCount(int n);
  // The point `index`; outside 0..positionCount()-1 it is logged once and reads the origin.
  Vec3 getPosition(int index) const;
  // Outside 0..positionCount()-1 it is logged once and ignored.
  void setPosition(int index, Vec3 p);
  // Widths in metres at the first and last point.
  float startWidth() const { return startWidth_; }
  void setStartWidth(float w) { startWidth_ = w; }
  float endWidth() const { return endWidth_; }
  void setEndWidth(float w) { endWidth_ = w; }
  Color startColor() const { return startColor_; }
  void setStartColor(Color c) { startColor_ = c; }
  Color endColor() const { return endColor_; }
  void setEndColor(Color c) { endColor_ = c; }
  bool useWorldSpace() const { return useWorldSpace_; }
  void setUseWorldSpace(bool on) { useWorldSpace_ = on; }

  // The box around the points, widened by half the larger width.
  Bounds bounds() const override;

 protected:
  bool drawable() const override { return positions_.size() >= 2; }
  bool boundsFollowPose() const override { return false; }

 private:
  std::vector<Vec3> positions_;
  float startWidth_ = 1.0f;
  float endWidth_ = 1.0f;
  Color startColor_ = kWhite;
  Color endColor_ = kWhite;
  bool useWorldSpace_ = true;
};

// A trail left behind a moving object. Headless it holds its settings only; the trail itself
// (the points of the last `time` seconds) is drawn by the window.
class TrailRenderer final : public Renderer {
 public:
  // Seconds a point of the trail lasts.
  float time() const { return time_; }
  void setTime(float seconds) { time_ = seconds; }
  float startWidth() const { return startWidth_; }
  void setStartWidth(float w) { startWidth_ = w; }
  float endWidth() const { return endWidth_; }
  void setEndWidth(float w) { endWidth_ = w; }
  // While off, no new points are added; the old ones fade as usual.
  bool emitting() const { return emitting_; }
  void setEmitting(bool on) { emitting_ = on; }
  // Drops the points laid so far; counts calls for tests.
  void clear() { ++clears_; }
  int clearCount() const { return clears_; }

 private:
  float time_ = 5.0f;
  float startWidth_ = 1.0f;
  float endWidth_ = 1.0f;
  bool emitting_ = true;
  int clears_ = 0;
};

// Text drawn in the world (balloons, floating labels). Its bounds are the default 1 m cube.
class TextMesh final : public Renderer {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  // Points of the font; 0 uses the font's own size.
  int fontSize() const { return fontSize_; }
  void setFontSize(int size) { fontSize_ = size; }
  // Metres per font unit.
  float characterSize() const { return characterSize_; }
  void setCharacterSize(float size) { characterSize_ = size; }
  TextAnchor anchor() const { return anchor_; }
  void setAnchor(TextAnchor a) { anchor_ = a; }

 private:
  std::string text_;
  Color color_ = kWhite;
  int fontSize_ = 0;
  float characterSize_ = 1.0f;
  TextAnchor anchor_ = TextAnchor::UpperLeft;
};

}  // namespace eng
