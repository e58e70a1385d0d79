/*
 * Reads and writes material properties, keeps renderers listed with the Render service while
 * attached, and works out the world boxes that its visibility pass tests. A box starts as
 * localBounds(), which several kinds override, and the pose of boundsSpace() carries it into the
 * world; refreshPassBounds() keeps the result until one of them changes. Line renderers measure
 * their points instead. Materials stay shared until material() or materials() puts a private copy
 * in the slot, and ownCopies_ remembers which ones are private.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/core/scene_object.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Material

Material::Material(MaterialDef def) : def_(std::move(def)) {}

Color Material::color() const { return getColor(kMainColor); }

Color Material::getColor(std::string_view property) const {
  if (auto it = def_.colors.find(property); it != def_.colors.end()) return it->second;
  // An unset main colour reads white, which leaves whatever it multiplies unchanged; other unset
  // colours read clear.
  return property == kMainColor ? kWhite : kClear;
}

void Material::setColor(std::string_view property, Color c) {
  if (auto it = def_.colors.find(property); it != def_.colors.end())
    it->second = c;
  else
    def_.colors.emplace(std::string(property), c);
}

float Material::getFloat(std::string_view property) const {
  auto it = def_.floats.find(property);
  return it == def_.floats.end() ? 0.0f : it->second;
}

void Material::setFloat(std::string_view property, float value) {
  if (auto it = def_.floats.find(property); it != def_.floats.end())
    it->second = value;
  else
    def_.floats.emplace(std::string(property), value);
}

bool Material::hasProperty(std::string_view property) const {
  return def_.colors.find(property) != def_.colors.end() || def_.floats.find(property) != def_.floats.end();
}

// ---------------------------------------------------------------------------------------------
// Renderer

namespace {

// The axis-aligned world box around the eight corners of `local` carried by `m`.
Bounds transformBounds(const Mat4& m, const Bounds& local) {
  const Vec3 c = Vec3(m * Vec4(local.center, 1.0f));
  const Vec3 e = local.extents();
  // Each world extent is the sum of the absolute columns' contributions, the same as taking the
  // box around the turned corners, without the eight products.
  Vec3 we(0.0f);
  // A quarter turn about z shows the sum: extents (1, 2, 0) with columns (0, 1, 0) and (-1, 0, 0)
  // give 1*(0, 1, 0) + 2*(1, 0, 0) = (2, 1, 0), so the size is (4, 2, 0). Without abs, negative
  // columns would shrink the box.
  for (int axis = 0; axis < 3; ++axis) {
    const Vec3 col = Vec3(m[axis]);
    we += glm::abs(col) * e[axis];
  }
  return {c, we * 2.0f};
}

}  // namespace

Renderer::~Renderer() { detach(); }

void Renderer::onAttach() {
  render_ = &world().service<Render>();
  render_->renderers_.push_back(this);
}

void Renderer::onDestroy() { detach(); }

// Runs from both onDestroy() and the destructor; the cleared render_ turns the second run into a
// no-op, and the service's list keeps no pointer to a dead renderer.
void Renderer::detach() {
  if (!render_) return;
  std::erase(render_->renderers_, this);
  render_ = nullptr;
}

// Zero stands for never seen, so it is ruled out before the comparison; otherwise it would match a
// pass count still at zero.
bool Renderer::isVisible() const { return render_ && seenPass_ != 0 && seenPass_ == render_->passCount(); }

const SceneObject& Renderer::boundsSpace() const { return object(); }

Bounds Renderer::bounds() const { return transformBounds(boundsSpace().localToWorld(), localBounds()); }

void Renderer::refreshPassBounds() {
  if (!boundsFollowPose()) {
    cachedBounds_ = bounds();
    return;
  }
  const SceneObject& space = boundsSpace();
  const uint64_t pose = space.poseVersion();
  // The space is compared as well as its pose version, since two objects may carry equal version
  // numbers. This also catches a root bone that is gone: boundsSpace() then falls back to the
  // renderer's own object, and the box is made again.
  if (!localBoundsChanged_ && &space == boundsSpaceSeen_ && pose == boundsPoseSeen_) return;
  cachedBounds_ = bounds();
  boundsSpaceSeen_ = &space;
  boundsPoseSeen_ = pose;
  localBoundsChanged_ = false;
}

void Renderer::setSharedMaterials(std::vector<MaterialPtr> list) {
  // A slot keeps counting as this renderer's own copy only while it still holds that copy.
  std::erase_if(ownCopies_, [&](const Material* m) {
    return std::none_of(list.begin(), list.end(), [m](const MaterialPtr& p) { return p.get() == m; });
  });
  // Moved only after the filter above has read the list. Dropping replaced copies from ownCopies_
  // matters because it holds bare addresses, and a later material could be given a freed one.
  materials_ = std::move(list);
}

void Renderer::setSharedMaterial(MaterialPtr m) {
  if (materials_.empty()) {
    materials_.push_back(std::move(m));
    return;
  }
  // Edits a copy of the list so that setSharedMaterials() can also forget the private copy that
  // slot 0 may have held.
  std::vector<MaterialPtr> list = materials_;
  list.front() = std::move(m);
  setSharedMaterials(std::move(list));
}

MaterialPtr Renderer::ownCopy(size_t slot) {
  MaterialPtr& held = materials_[slot];
  if (!held) return nullptr;
  // A material already made here is handed back as it is, so repeated calls give the same object
  // and keep earlier edits. Two slots sharing one material end up with separate copies, as each
  // slot is replaced on its own.
  if (std::find(ownCopies_.begin(), ownCopies_.end(), held.get()) != ownCopies_.end()) return held;
  auto copy = std::make_shared<Material>(*held);
  copy->setName(held->name() + " (Instance)");
  held = copy;
  ownCopies_.push_back(copy.get());
  return copy;
}

MaterialPtr Renderer::material() {
  if (materials_.empty() || !materials_.front()) {
    logWarningOnce("render.noMaterial." + object().path(),
                   "%s: the renderer has no material in slot 0; give it one with setSharedMaterial first",
                   object().path().c_str());
    return nullptr;
  }
  return ownCopy(0);
}

std::vector<MaterialPtr> Renderer::materials() {
  // Empty slots stay null. The returned vector is a copy, but its pointers are the materials now
  // in the slots.
  for (size_t i = 0; i < materials_.size(); ++i) ownCopy(i);
  return materials_;
}

// ---------------------------------------------------------------------------------------------
// Kinds

Bounds MeshRenderer::localBounds() const { return mesh_ ? mesh_->bounds : Renderer::localBounds(); }

Bounds SkinnedMeshRenderer::localBounds() const {
  if (hasLocalBounds_) return localBounds_;
  return mesh_ ? mesh_->bounds : Renderer::localBounds();
}

// The count comes from weights_, so a passing index is also valid for the vector access in both
// callers.
bool SkinnedMeshRenderer::shapeInRange(int index, const char* call) const {
  if (index >= 0 && index < blendShapeCount()) return true;
  logWarningOnce("skinned." + object().path() + "." + call + "." + std::to_string(index),
                 "SkinnedMeshRenderer on '%s': %s(%d) but its mesh has %d blend shapes; ignored", object().path().c_str(),
                 call, index, blendShapeCount());
  return false;
}

float SkinnedMeshRenderer::getBlendShapeWeight(int index) const {
  return shapeInRange(index, "getBlendShapeWeight") ? weights_[static_cast<size_t>(index)] : 0.0f;
}

void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
  if (shapeInRange(index, "setBlendShapeWeight")) weights_[static_cast<size_t>(index)] = weight;
}

const SceneObject& SkinnedMeshRenderer::boundsSpace() const {
  const SceneObject* bone = rootBone_.get();
  return bone ? *bone : object();
}

Bounds SpriteRenderer::localBounds() const {
  if (!sprite_) return Renderer::localBounds();
  return {Vec3(0.0f), Vec3(sprite_->size.x, sprite_->size.y, 0.0f)};
}

// Clamped before the cast, as a negative int would become a huge size_t.
void LineRenderer::setPositionCount(int n) { positions_.resize(static_cast<size_t>(std::max(n, 0)), Vec3(0.0f)); }

Vec3 LineRenderer::getPosition(int index) const {
  if (index < 0 || index >= positionCount()) {
    logWarningOnce("render.linePoint." + object().path(), "%s: line point %d asked of a line of %d points; answering the origin",
                   object().path().c_str(), index, positionCount());
    return Vec3(0.0f);
  }
  return positions_[static_cast<size_t>(index)];
}

void LineRenderer::setPosition(int index, Vec3 p) {
  if (index < 0 || index >= positionCount()) {
    logWarningOnce("render.linePoint." + object().path(),
                   "%s: line point %d set on a line of %d points; ignored (setPositionCount first)",
                   object().path().c_str(), index, positionCount());
    return;
  }
  positions_[static_cast<size_t>(index)] = p;
}

Bounds LineRenderer::bounds() const {
  if (positions_.empty()) return {object().position(), Vec3(0.0f)};
  const Mat4 m = useWorldSpace_ ? Mat4(1.0f) : object().localToWorld();
  // Starts at the first point, not at a default box, which would pull the origin into the result.
  Bounds b{Vec3(m * Vec4(positions_.front(), 1.0f)), Vec3(0.0f)};
  for (const Vec3& p : positions_) b.encapsulate(Vec3(m * Vec4(p, 1.0f)));
  // Size is a full edge, so adding the larger width pushes each side out by half of it: widths 1
  // and 3 add 3, or 1.5 a side. It is added after the transform, so the object's scale does not
  // affect it.
  b.size += Vec3(std::max(std::abs(startWidth_), std::abs(endWidth_)));
  return b;
}

}  // namespace eng
