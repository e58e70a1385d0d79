/*
 * Draws the world as coloured boxes and balls made from colliders, mesh bounds, hair and playing
 * effects, with no mesh geometry read. Standing boxes are baked into one vertex buffer; the rest
 * becomes instances of a unit cube or a unit sphere. In each frame draw() refreshes the baked
 * boxes and the part list when the colliders call for it, gathers the instances, uploads them to
 * one shared buffer and then runs drawCamera() for each chosen camera. The buffer's capacity links
 * these steps, because the upload and the sphere draw both work out the spheres' place from it. An
 * OpenGL context must be current from construction to destruction.
 */
#include "window/scene_drawer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "window/gl_util.h"

namespace win {
namespace {

using eng::Color;
using eng::Mat4;
using eng::Vec3;
using eng::Vec4;

// Positions and normals arrive in world space already, baked by rebuildStatic, so no model matrix
// is applied and aPos can serve the fog distance directly.
constexpr char kStaticVs[] = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vNormal = aNormal;
  vColor = vec4(aColor, 1.0);
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// A mat4 attribute takes four locations in a row, here 2 to 5, which is why the colour sits at 6.
// The constructor and drawCamera set their attribute pointers by these numbers. The turned normal
// may not have length 1; the fragment shader normalizes it.
constexpr char kInstancedVs[] = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vec4 world = iModel * vec4(aPos, 1.0);
  vNormal = mat3(iModel) * aNormal;
  vColor = iColor;
  vWorld = world.xyz;
  gl_Position = uViewProj * world;
}
)";

// Half the sun's light wraps round to the unlit side, so boxes read as boxes without shadows.
constexpr char kLitFs[] = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec4 uFog;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float lit = max(dot(n, -uSunDir), 0.0);
  vec3 c = vColor.rgb * (uAmbient + uSunColor * lit);
  if (uFog.w > 0.0) {
    float f = exp(-uFog.w * distance(vWorld, uEye));
    c = mix(uFog.rgb, c, clamp(f, 0.0, 1.0));
  }
  fragColor = vec4(c, vColor.a);
}
)";

constexpr Color kDefaultSky{0.45f, 0.55f, 0.7f, 1.0f};
constexpr Color kSkin{0.96f, 0.80f, 0.69f, 1.0f};
constexpr Color kUniform{0.16f, 0.2f, 0.38f, 1.0f};
constexpr Color kTrousers{0.18f, 0.18f, 0.22f, 1.0f};
constexpr Color kItem{0.55f, 0.5f, 0.45f, 1.0f};
constexpr Color kBlood{0.55f, 0.02f, 0.02f, 1.0f};
constexpr Color kHair{0.18f, 0.11f, 0.07f, 1.0f};

// A face and its normal, as two triangles of the unit cube centred on the origin.
void pushCubeFace(std::vector<float>& out, Vec3 n, Vec3 u, Vec3 v, Vec3 color, bool withColor) {
  // The face lies half a unit out along its normal. With n = x, u = z and v = y, the first corner
  // is (0.5, -0.5, -0.5) and the third (0.5, 0.5, 0.5).
  const Vec3 c = n * 0.5f;
  const Vec3 corners[4] = {c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f, c + u * 0.5f + v * 0.5f, c - u * 0.5f + v * 0.5f};
  // Both triangles share the diagonal from corner 0 to corner 2. That makes 6 vertices a face and
  // 36 a cube, a number that draw and drawCamera rely on.
  for (int i : {0, 1, 2, 0, 2, 3}) {
    out.insert(out.end(), {corners[i].x, corners[i].y, corners[i].z, n.x, n.y, n.z});
    if (withColor) out.insert(out.end(), {color.r, color.g, color.b});
  }
}

// The six faces wound so that each is seen from outside; vertices of position and normal (and
// colour when asked).
void pushUnitCube(std::vector<float>& out, Vec3 color, bool withColor) {
  // In each call below, u cross v points opposite to n. A changed face has to keep that relation
  // to stay wound like the others.
  const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  pushCubeFace(out, x, z, y, color, withColor);
  pushCubeFace(out, -x, -z, y, color, withColor);
  pushCubeFace(out, y, x, z, color, withColor);
  pushCubeFace(out, -y, -x, z, color, withColor);
  pushCubeFace(out, z, -x, y, color, withColor);
  pushCubeFace(out, -z, x, y, color, withColor);
}

// A sphere of diameter 1 in latitude bands.
int pushUnitSphere(std::vector<float>& out) {
  // 8 bands of 12 quads with 6 vertices each give 576 vertices, the count returned for the draw
  // call.
  constexpr int kRings = 8, kSegments = 12;
  int count = 0;
  // Ring 0 is the top pole and ring 8 the bottom one. All segments meet in a point there, so one
  // triangle of each quad touching a pole has no area; it is still counted.
  auto point = [](int ring, int seg) {
    const float th = static_cast<float>(M_PI) * static_cast<float>(ring) / kRings;
    const float ph = 2.0f * static_cast<float>(M_PI) * static_cast<float>(seg) / kSegments;
    return Vec3(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
  };
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      const Vec3 a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1), d = point(r, s + 1);
      for (const Vec3& p : {a, c, b, a, d, c}) {
        // The point has length 1, so it is the normal as it stands, and half of it is the position
        // on a sphere of radius 0.5.
        out.insert(out.end(), {p.x * 0.5f, p.y * 0.5f, p.z * 0.5f, p.x, p.y, p.z});
        ++count;
      }
    }
  return count;
}

// Static boxes by what they are, as a reader of the map sees them.
Vec3 staticColor(const eng::SceneObject& o, Vec3 size) {
  // The tests below look for case-sensitive pieces of the name and the first match wins, so a name
  // holding both Pool and Wall gets the water colour.
  const std::string_view name = o.name();
  auto has = [&](std::string_view w) { return name.find(w) != std::string_view::npos; };
  if (has("Sea") || has("Water") || has("Pool")) return {0.2f, 0.45f, 0.75f};
  if (has("Road")) return {0.3f, 0.3f, 0.32f};
  if (has("Grass") || has("Field") || has("Ground")) return {0.35f, 0.6f, 0.3f};
  if (has("Sand") || has("Beach")) return {0.9f, 0.84f, 0.62f};
  if (has("Wall")) return {0.88f, 0.86f, 0.8f};
  // Height counts here as well as the name: a box lower than 0.5 that matched nothing above is
  // coloured as a floor, before the roof test is reached.
  if (has("Floor") || size.y < 0.5f) return {0.62f, 0.58f, 0.52f};
  if (has("Roof")) return {0.55f, 0.25f, 0.2f};
  // Boxes with no telling name are split by height: above 2.5 they get a pale wall-like colour,
  // below that the brown of furniture.
  if (size.y > 2.5f) return {0.85f, 0.83f, 0.78f};
  return {0.6f, 0.45f, 0.3f};
}

// Bodies by bone: skin on the head, neck, hands and the girls' legs below the knee, the costume on
// the torso and arms, dark trousers or skirt at the hips and thighs.
Color boneColor(std::string_view bone, bool& costume) {
  // Tells gatherInstances whether the material's colour may replace the one returned. It is reset
  // first because only the last case sets it.
  costume = false;
  auto has = [&](std::string_view w) { return bone.find(w) != std::string_view::npos; };
  if (has("Head") || has("Neck") || has("Hand") || has("ForeArm")) return kSkin;
  // Must come before the test for Leg, since a name with UpLeg in it also contains Leg.
  if (has("UpLeg") || has("Hips")) return kTrousers;
  // Scaling darkens the colour but also takes alpha from 1 to 0.8; the added 0.2 brings it back to
  // 1.
  if (has("Leg") || has("Foot")) return kTrousers * 0.8f + Vec4(0, 0, 0, 0.2f);
  costume = true;
  return kUniform;
}

// The rectangle is in fractions of the window, so (0, 0, 1, 1) passes and (0, 0, 0.5, 1) does not.
// draw uses this to drop second cameras that would cover the whole picture.
bool isFullScreen(eng::ViewportRect r) {
  return r.x <= 0.0f && r.y <= 0.0f && r.x + r.width >= 1.0f && r.y + r.height >= 1.0f;
}

// The renderer that says whether a part of a model shows: on its object, or on a child of the
// nearest ancestor that has one (a body's skinned mesh sits beside its root bone).
eng::Renderer* gateOf(const eng::SceneObject& o) {
  if (auto* r = o.getComponent<eng::Renderer>()) return r;
  // The climb starts with the object's own siblings, and the first level holding a skinned mesh
  // decides. A null answer means that no renderer has a say, and gatherInstances then skips the
  // visibility test.
  for (const eng::SceneObject* up = o.parent(); up; up = up->parent())
    for (const eng::SceneObject* c : up->children())
      if (auto* r = c->getComponent<eng::SkinnedMeshRenderer>()) return r;
  return nullptr;
}

// The head bone holding `o`, as its child or grandchild; null for anything else.
const eng::SceneObject* headAbove(const eng::SceneObject& o) {
  // The search starts at the parent, so the head bone itself is not taken for something worn on
  // it.
  const eng::SceneObject* up = o.parent();
  for (int level = 0; up && level < 2; ++level, up = up->parent())
    if (up->name() == "Head") return up;
  return nullptr;
}

// Gives the matrix that takes the unit cube or the sphere of diameter 1 to the collider's place in
// the world. Read from the right, a vertex is scaled to the shape's size, moved to its centre and
// then carried by the object's own matrix. A sphere of radius 0.25 is therefore scaled by 0.5.
Mat4 shapeMatrix(const eng::Collider& c) {
  const eng::SceneObject& o = c.object();
  const Mat4 world = o.localToWorld();
  switch (c.shape()) {
    case eng::ColliderShape::Box: {
      const auto& b = static_cast<const eng::BoxCollider&>(c);
      return glm::scale(glm::translate(world, b.center()), b.size());
    }
    case eng::ColliderShape::Sphere: {
      const auto& s = static_cast<const eng::SphereCollider&>(c);
      return glm::scale(glm::translate(world, s.center()), Vec3(s.radius() * 2.0f));
    }
    case eng::ColliderShape::Capsule: {
      const auto& k = static_cast<const eng::CapsuleCollider&>(c);
      // A capsule is drawn as a stretched ball. The direction's number is used as the axis index,
      // and a height below the diameter is raised to it: radius 0.1 and height 0.5 along axis 1
      // give (0.2, 0.5, 0.2), while height 0.1 gives a plain ball of 0.2.
      Vec3 size(k.radius() * 2.0f);
      const float length = std::max(k.height(), k.radius() * 2.0f);
      size[static_cast<int>(k.direction())] = length;
      return glm::scale(glm::translate(world, k.center()), size);
    }
    // Mesh and character capsule colliders have no size worked out here; refreshParts leaves both
    // out before they could reach this case.
    default:
      return world;
  }
}

}  // namespace

SceneDrawer::SceneDrawer() {
  staticProgram_ = linkProgram(kStaticVs, kLitFs, "static boxes");
  instancedProgram_ = linkProgram(kInstancedVs, kLitFs, "instanced shapes");

  glGenVertexArrays(1, &staticVao_);
  glGenBuffers(1, &staticVbo_);
  glBindVertexArray(staticVao_);
  glBindBuffer(GL_ARRAY_BUFFER, staticVbo_);
  // Nine floats a vertex: position, normal, colour. rebuildStatic writes them in this order. The
  // vertex array remembers the layout and the buffer, so a rebuild only has to refill the buffer.
  const GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));

  // Has to exist before makeShape runs, which ties both shapes' instance attributes to it. It gets
  // its storage in draw, once there is something to show.
  glGenBuffers(1, &instanceVbo_);
  auto makeShape = [this](unsigned& vao, unsigned& vbo, const std::vector<float>& verts) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    // glVertexAttribPointer records whichever buffer is bound at the time, so the shape's own
    // buffer is bound for locations 0 and 1 and the instance buffer for the rest.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // The matrix goes in as four columns, one for each location from 2 to 5. The offsets start at
    // zero, so the matrix must stay the first member of Instance.
    for (int col = 0; col < 4; ++col) {
      glEnableVertexAttribArray(2 + col);
      glVertexAttribPointer(2 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(sizeof(Vec4) * col));
      // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
      glVertexAttribDivisor(2 + col, 1);
    }
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, color)));
    glVertexAttribDivisor(6, 1);
  };
  std::vector<float> cube, sphere;
  // No colour is stored with the vertices, which leaves 6 floats each, the stride makeShape uses.
  // The colour comes from the instance.
  pushUnitCube(cube, Vec3(1.0f), false);
  sphereVertices_ = pushUnitSphere(sphere);
  makeShape(cubeVao_, cubeVbo_, cube);
  makeShape(sphereVao_, sphereVbo_, sphere);
  glBindVertexArray(0);
  // These lists are cleared and refilled, and clear() keeps their capacity, so frames within these
  // sizes allocate nothing for them.
  cubes_.reserve(1024);
  spheres_.reserve(512);
  parts_.reserve(2048);
  cameras_.reserve(8);
}

// The context must still be current here. A program that failed to link is 0, which
// glDeleteProgram ignores.
SceneDrawer::~SceneDrawer() {
  const unsigned buffers[] = {staticVbo_, cubeVbo_, sphereVbo_, instanceVbo_};
  glDeleteBuffers(4, buffers);
  const unsigned arrays[] = {staticVao_, cubeVao_, sphereVao_};
  glDeleteVertexArrays(3, arrays);
  glDeleteProgram(staticProgram_);
  glDeleteProgram(instancedProgram_);
}

// Used for clearing both the whole window and each camera's rectangle, so uncovered areas match
// the views' background.
Color SceneDrawer::skyColor(eng::World& world) {
  const eng::RenderSettings& s = world.service<eng::Render>().settings();
  return s.skybox ? s.skybox->color() : kDefaultSky;
}

// Bakes the standing boxes into world-space triangles, so that all of them take one draw call for
// each camera. A box shows where it stood at the last rebuild, which draw starts when the number
// of colliders or the first of them changes.
void SceneDrawer::rebuildStatic(eng::World& world) {
  const auto& colliders = world.service<eng::Physics>().colliders();
  staticSeenColliders_ = colliders.size();
  staticSeenFirst_ = colliders.empty() ? nullptr : colliders.front();
  scratch_.clear();
  int boxes = 0;
  std::vector<float> box;
  for (const eng::Collider* c : colliders) {
    // Triggers and boxes carried by a rigidbody are left to refreshParts, whose instances get a
    // new matrix each frame.
    if (c->shape() != eng::ColliderShape::Box || c->isTrigger() || c->attachedRigidbody()) continue;
    const eng::SceneObject& o = c->object();
    if (!o.activeInHierarchy() || !c->enabled()) continue;
    const auto& b = static_cast<const eng::BoxCollider&>(*c);
    // Only for choosing the colour, which depends on the height in the world; the vertices get
    // their scale from the matrix.
    const Vec3 size = b.size() * o.lossyScale();
    box.clear();
    pushUnitCube(box, staticColor(o, size), true);
    const Mat4 m = shapeMatrix(*c);
    // Holds the scale as well as the rotation. A cube's normals lie along its axes, so scale
    // changes only their length: on a box 0.2 deep the z normal comes out 0.2 long and normalize
    // restores it to 1.
    const glm::mat3 turn(m);
    for (size_t v = 0; v < box.size(); v += 9) {
      const Vec3 p = Vec3(m * Vec4(box[v], box[v + 1], box[v + 2], 1.0f));
      const Vec3 n = glm::normalize(turn * Vec3(box[v + 3], box[v + 4], box[v + 5]));
      scratch_.insert(scratch_.end(), {p.x, p.y, p.z, n.x, n.y, n.z, box[v + 6], box[v + 7], box[v + 8]});
    }
    ++boxes;
  }
  // Nine floats make a vertex and 36 vertices a box, so two boxes are 648 floats and 72 vertices.
  staticVertices_ = static_cast<int>(scratch_.size() / 9);
  glBindBuffer(GL_ARRAY_BUFFER, staticVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_STATIC_DRAW);
  // OpenGL has its own copy by now, so the memory is given back rather than held until the next
  // rebuild.
  scratch_.clear();
  scratch_.shrink_to_fit();
  eng::logDebug("window: %d static boxes in one buffer", boxes);
}

// Picks the colliders to be drawn as instances and settles each one's gate and base colour, so the
// searches through names and parents are not repeated every frame. Whether a part shows, and
// where, is left to gatherInstances.
void SceneDrawer::refreshParts(eng::World& world) {
  const auto& colliders = world.service<eng::Physics>().colliders();
  partsSeenColliders_ = colliders.size();
  partsSeenFirst_ = colliders.empty() ? nullptr : colliders.front();
  partsSeenLast_ = colliders.empty() ? nullptr : colliders.back();
  // Noting the version and zeroing the counter starts the wait in draw afresh, whatever caused
  // this refresh.
  partsSeenActivity_ = world.activityVersion();
  framesSinceParts_ = 0;
  parts_.clear();
  for (eng::Collider* c : colliders) {
    if (c->shape() == eng::ColliderShape::CharacterCapsule || c->shape() == eng::ColliderShape::Mesh) continue;
    const eng::SceneObject& o = c->object();
    // The static boxes are in the batch; the capsule around a whole walker would hide its body.
    if (!c->attachedRigidbody() && !c->isTrigger() && c->shape() == eng::ColliderShape::Box) continue;
    if (o.getComponent<eng::CharacterController>()) continue;
    eng::Renderer* gate = gateOf(o);
    // Trigger volumes with nothing to show (doorways, water, reach zones) stay invisible.
    if (c->isTrigger() && !c->attachedRigidbody() && !o.getComponent<eng::Renderer>()) continue;
    Part p;
    p.collider = c;
    p.gate = gate;
    const bool body = gate && dynamic_cast<eng::SkinnedMeshRenderer*>(gate);
    // The name decides before the gate does, so a blood part keeps its colour even next to a
    // skinned mesh.
    if (o.name().starts_with("Blood")) p.color = kBlood;
    else if (body) p.color = boneColor(o.name(), p.costume);
    else p.color = kItem;
    parts_.push_back(p);
  }
}

void SceneDrawer::gatherInstances(eng::World& world) {
  cubes_.clear();
  spheres_.clear();
  for (const Part& p : parts_) {
    const eng::Collider* c = p.collider.get();
    // Asked every frame, because the list may be older than the latest change of activity.
    if (!c || !c->enabled() || !c->object().activeInHierarchy()) continue;
    Color color = p.color;
    if (eng::Renderer* g = p.gate.get()) {
      if (!g->enabled() || !g->isVisible()) continue;
      // Costume parts take the colour of the body's material. Other body parts keep the colour of
      // their bone, and parts gated by another kind of renderer take that renderer's material
      // colour. A material without a main colour changes nothing.
      if (p.costume) {
        if (const eng::MaterialPtr& m = g->sharedMaterial(); m && m->hasProperty(eng::kMainColor)) color = m->color();
      } else if (!dynamic_cast<eng::SkinnedMeshRenderer*>(g)) {
        if (const eng::MaterialPtr& m = g->sharedMaterial(); m && m->hasProperty(eng::kMainColor)) color = m->color();
      }
    }
    const Instance inst{shapeMatrix(*c), color};
    // Capsules go with the spheres, since shapeMatrix has already stretched them.
    if (c->shape() == eng::ColliderShape::Box) cubes_.push_back(inst);
    else spheres_.push_back(inst);
  }
  // Playing effects (fire, blood spray, hearts, explosions) as a ball of their colour, growing
  // over their first second.
  for (const eng::ParticleSystem* ps : world.service<eng::Render>().particleSystems()) {
    if (!ps->isEmitting() || !ps->object().activeInHierarchy()) continue;
    const std::string_view name = ps->object().name();
    auto has = [&](std::string_view w) { return name.find(w) != std::string_view::npos; };
    // The first match decides, so a name with both Blood and Fire in it gets the blood colour;
    // unmatched effects are pale grey.
    const Color color = has("Blood") ? kBlood : has("Heart") ? Color(1.0f, 0.45f, 0.65f, 1.0f)
                        : has("Fire") || has("Explosion") || has("Gun") ? Color(1.0f, 0.55f, 0.1f, 1.0f)
                                                                          : Color(0.85f, 0.85f, 0.9f, 1.0f);
    const float size = has("Explosion") ? 3.0f : 0.3f;
    spheres_.push_back({glm::scale(glm::translate(Mat4(1.0f), ps->object().position()), Vec3(size)), color});
  }
  for (eng::Renderer* r : world.service<eng::Render>().renderers()) {
    // Hair sits on the head bone, the skinned kinds one object further down (its mesh's origin is
    // at the feet): a cap over the head's ball, in the colour of its material. Glasses are left out.
    if (const eng::SceneObject* head = headAbove(r->object())) {
      if (!r->enabled() || !r->object().activeInHierarchy() || r->object().name().starts_with("megane")) continue;
      Color color = kHair;
      if (const eng::MaterialPtr& m = r->sharedMaterial(); m && m->hasProperty(eng::kMainColor)) color = m->color();
      // Built on the head bone's matrix, not the renderer's, so the cap follows the head wherever
      // the hair's own origin is. In the bone's space it is a ball 0.27 wide, 0.25 high and 0.28
      // deep, moved up by 0.035 and back by 0.015.
      const Mat4 cap = glm::scale(glm::translate(head->localToWorld(), Vec3(0.0f, 0.035f, -0.015f)), Vec3(0.27f, 0.25f, 0.28f));
      spheres_.push_back({cap, color});
      // Keeps hair from being drawn a second time as a box by the code below.
      continue;
    }
    // Mesh renderers without a collider of their own show as their box.
    auto* mr = dynamic_cast<eng::MeshRenderer*>(r);
    if (!mr || !mr->enabled() || !mr->isVisible() || !mr->mesh()) continue;
    // An object with a collider is left to the collider's own drawing, so a box is not drawn
    // twice.
    if (mr->object().getComponent<eng::Collider>()) continue;
    const eng::Bounds b = mr->bounds();
    Color color = kItem;
    if (const eng::MaterialPtr& m = mr->sharedMaterial(); m && m->hasProperty(eng::kMainColor)) color = m->color();
    // The bounds are taken as world-space values, hence the identity matrix and no rotation.
    cubes_.push_back({glm::scale(glm::translate(Mat4(1.0f), b.center), b.size), color});
  }
}

// Draws one frame. Draw calls and instances are added to `counts`, so the caller has to start them
// at zero, while the number of static boxes is set outright.
void SceneDrawer::draw(eng::World& world, int width, int height, DrawCounts& counts) {
  eng::Render& render = world.service<eng::Render>();
  const auto& colliders = world.service<eng::Physics>().colliders();
  const void* first = colliders.empty() ? nullptr : colliders.front();
  if (colliders.size() != staticSeenColliders_ || first != staticSeenFirst_) rebuildStatic(world);
  // Activity changes nearly every frame somewhere in the school; the parts check it themselves
  // as they are drawn, so only a changed set of colliders is looked at at once, and a change of
  // activity (which may have moved an item into a hand) at most every 30th frame.
  const void* last = colliders.empty() ? nullptr : colliders.back();
  // Size, first and last entry stand in for comparing the whole list, which keeps the check cheap.
  const bool newColliders = colliders.size() != partsSeenColliders_ || first != partsSeenFirst_ || last != partsSeenLast_;
  // The counter goes up only when the version differs, because && stops at the first false. The
  // refresh thus comes on the 30th such frame, and refreshParts sets the counter back.
  const bool activityDue = world.activityVersion() != partsSeenActivity_ && ++framesSinceParts_ >= 30;
  if (newColliders || activityDue) refreshParts(world);
  gatherInstances(world);

  // Each shape has its own half of the buffer with instanceCapacity_ places, so the longer list
  // sets the size.
  const size_t needed = std::max(cubes_.size(), spheres_.size());
  if (needed > instanceCapacity_) {
    // Grows at least twofold, so that small increases do not reallocate each time: from 100
    // places, a need of 150 gives 200 and a need of 500 gives 500.
    instanceCapacity_ = std::max(needed, instanceCapacity_ * 2);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // New storage has no defined contents. Both lists are uploaded right below, so nothing is
    // drawn from it before it is filled.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * 2 * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
  }
  if (needed > 0) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(cubes_.size() * sizeof(Instance)), cubes_.data());
    // Spheres start at the middle: with a capacity of 200 the first one is at place 200, however
    // few cubes there are. drawCamera works out the same offset.
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(instanceCapacity_ * sizeof(Instance)),
                    static_cast<GLsizeiptr>(spheres_.size() * sizeof(Instance)), spheres_.data());
  }
  counts.staticBoxes = staticVertices_ / 36;

  const Color sky = skyColor(world);
  // glClear obeys the scissor rectangle, so the test must be off for the whole window to be
  // cleared.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glClearColor(sky.r, sky.g, sky.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  cameras_.clear();
  eng::Camera* mainCamera = render.mainCamera();
  for (eng::Camera* cam : render.cameras()) {
    if (!cam->enabled() || !cam->object().activeInHierarchy()) continue;
    const eng::ViewportRect r = cam->rect();
    if (r.width <= 0.0f || r.height <= 0.0f) continue;
    // The main camera stays whatever its rectangle is; others stay only if they cover part of the
    // window, as an inset view does.
    if (cam == mainCamera || !isFullScreen(r)) cameras_.push_back(cam);
  }
  // A lower depth is drawn earlier, so higher ones paint over it. The stable sort keeps cameras of
  // equal depth in the order they were listed.
  std::stable_sort(cameras_.begin(), cameras_.end(), [](const eng::Camera* a, const eng::Camera* b) { return a->depth() < b->depth(); });
  for (const eng::Camera* cam : cameras_) drawCamera(world, *cam, width, height, counts);
  // drawCamera leaves its own rectangle set, so the full window is restored for whatever is drawn
  // next.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
}

void SceneDrawer::drawCamera(eng::World& world, const eng::Camera& camera, int width, int height, DrawCounts& counts) {
  eng::Render& render = world.service<eng::Render>();
  const eng::ViewportRect r = camera.rect();
  // Fractions become pixels counted from the lower left, as OpenGL does: in a 1280 x 720 window
  // the rectangle (0.75, 0, 0.25, 0.25) gives x 960, y 0 and a size of 320 x 180.
  const int x = static_cast<int>(std::lround(std::clamp(r.x, 0.0f, 1.0f) * static_cast<float>(width)));
  const int y = static_cast<int>(std::lround(std::clamp(r.y, 0.0f, 1.0f) * static_cast<float>(height)));
  const int w = static_cast<int>(std::lround(std::clamp(r.width, 0.0f, 1.0f - r.x) * static_cast<float>(width)));
  const int h = static_cast<int>(std::lround(std::clamp(r.height, 0.0f, 1.0f - r.y) * static_cast<float>(height)));
  if (w <= 0 || h <= 0) return;
  glViewport(x, y, w, h);
  // The viewport does not limit glClear. Without the scissor, clearing for an inset camera would
  // wipe the views already drawn.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  const Color sky = skyColor(world);
  glClearColor(sky.r, sky.g, sky.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const eng::SceneObject& eyeObject = camera.object();
  const Vec3 eye = eyeObject.position();
  // The left-handed form matches a world where forward is +z. The projection below is left-handed
  // too, with depth from -1 to 1 as OpenGL expects by default; changing one without the other
  // would mirror or lose the picture.
  const Mat4 view = glm::lookAtLH(eye, eye + eyeObject.forward(), eyeObject.up());
  const Mat4 proj = glm::perspectiveLH_NO(glm::radians(camera.fieldOfView()), camera.aspect(), camera.nearClipPlane(),
                                          camera.farClipPlane());
  const Mat4 viewProj = proj * view;

  // The sun: the first enabled directional light; without one, light straight down, dimmed.
  Vec3 sunDir(0.0f, -1.0f, 0.0f);
  Vec3 sunColor(0.3f);
  for (const eng::Light* l : render.lights()) {
    if (!l->enabled() || l->type() != eng::LightType::Directional || !l->object().activeInHierarchy()) continue;
    // This is the way the light travels; the shader negates it to get the direction towards the
    // sun.
    sunDir = l->object().forward();
    sunColor = Vec3(l->color()) * l->intensity() * 0.75f;
    break;
  }
  const eng::RenderSettings& s = render.settings();
  const Vec3 ambient = Vec3(s.ambientLight) * s.ambientIntensity * 0.9f;
  // The density travels in w, and 0 turns fog off in the shader. With density 0.01, a point 100
  // units away keeps exp(-1), about 0.37, of its own colour and takes the rest from the fog.
  const Vec4 fog = s.fog ? Vec4(Vec3(s.fogColor), s.fogDensity) : Vec4(0.0f);

  // Both sides of every face are drawn: the shapes are closed, and culling would hang on
  // the winding of a left-handed world.
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  // Uniforms belong to a program, so both get the full set. The instanced program must stay last,
  // because the draws after the loop use whichever one is bound.
  for (unsigned program : {staticProgram_, instancedProgram_}) {
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(glGetUniformLocation(program, "uSunDir"), 1, &sunDir[0]);
    glUniform3fv(glGetUniformLocation(program, "uSunColor"), 1, &sunColor[0]);
    glUniform3fv(glGetUniformLocation(program, "uAmbient"), 1, &ambient[0]);
    glUniform3fv(glGetUniformLocation(program, "uEye"), 1, &eye[0]);
    glUniform4fv(glGetUniformLocation(program, "uFog"), 1, &fog[0]);
    if (program == staticProgram_ && staticVertices_ > 0) {
      glBindVertexArray(staticVao_);
      glDrawArrays(GL_TRIANGLES, 0, staticVertices_);
      ++counts.drawCalls;
    }
  }
  // The instanced program is bound now; each shape reads its instances from its half of the buffer.
  if (!cubes_.empty()) {
    glBindVertexArray(cubeVao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (int col = 0; col < 4; ++col)
      glVertexAttribPointer(2 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(sizeof(Vec4) * col));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offsetof(Instance, color)));
    glDrawArraysInstanced(GL_TRIANGLES, 0, 36, static_cast<GLsizei>(cubes_.size()));
    ++counts.drawCalls;
    // Counted for each camera, so 100 cubes seen by two cameras add 200.
    counts.instances += static_cast<int>(cubes_.size());
  }
  if (!spheres_.empty()) {
    glBindVertexArray(sphereVao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Follows the present capacity, so the pointers are set again for each draw; those from before
    // the buffer grew would point to the wrong place.
    const size_t base = instanceCapacity_ * sizeof(Instance);
    for (int col = 0; col < 4; ++col)
      glVertexAttribPointer(2 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + sizeof(Vec4) * col));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glDrawArraysInstanced(GL_TRIANGLES, 0, sphereVertices_, static_cast<GLsizei>(spheres_.size()));
    ++counts.drawCalls;
    counts.instances += static_cast<int>(spheres_.size());
  }
  // Unbinds the array and the program and turns the depth test off, so later flat drawing is not
  // hidden behind the scene.
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace win
