#pragma once
// Draws the school through its cameras with OpenGL 3.3: the sky as the clear colour of the render
// settings' skybox, the static boxes of the scene in one vertex buffer built once, and everything
// that moves (the bones of the bodies, held items, balls, blood, playing effects, boxes of mesh
// renderers) as instanced unit cubes and spheres, lit by the sun (the first enabled directional
// light) and the ambient colour. Cameras: the main one over the whole screen, and each other enabled camera
// whose viewport is part of the screen (the split screen); a full-screen camera other than the
// main one renders into a texture on the platform the game was written for, which the window has
// no use for.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/render_types.h"

namespace eng {
class Camera;
class Collider;
class Renderer;
class World;
}  // namespace eng

namespace win {

struct DrawCounts {
  int drawCalls = 0;
  int instances = 0;
  int staticBoxes = 0;
};

class SceneDrawer {
 public:
  // Needs a current OpenGL 3.3 core context; compiles the shaders and makes the unit shapes.
  SceneDrawer();
  ~SceneDrawer();
  SceneDrawer(const SceneDrawer&) = delete;
  SceneDrawer& operator=(const SceneDrawer&) = delete;

  // Draws the world into the current framebuffer of `width` x `height` pixels; adds what it
  // issued to `counts`.
  void draw(eng::World& world, int width, int height, DrawCounts& counts);

  // The clear colour of the sky: the skybox material's main colour, or a plain grey-blue.
  static eng::Color skyColor(eng::World& world);

 private:
  // One collider drawn as a shape, with what decides whether and how it is drawn.
  struct Part {
    eng::Ref<eng::Collider> collider;
    eng::Ref<eng::Renderer> gate;  // drawn only while this renderer is enabled and seen; none: always
    eng::Color color{1.0f};
    bool costume = false;          // takes the gate's material colour when it has one
  };
  struct Instance {
    eng::Mat4 model;
    eng::Vec4 color;
  };

  void refreshParts(eng::World& world);
  void rebuildStatic(eng::World& world);
  void gatherInstances(eng::World& world);
  void drawCamera(eng::World& world, const eng::Camera& camera, int width, int height, DrawCounts& counts);

  unsigned staticProgram_ = 0, instancedProgram_ = 0;
  unsigned staticVao_ = 0, staticVbo_ = 0;
  unsigned cubeVao_ = 0, cubeVbo_ = 0, sphereVao_ = 0, sphereVbo_ = 0, instanceVbo_ = 0;
  int sphereVertices_ = 0;
  int staticVertices_ = 0;
  size_t instanceCapacity_ = 0;

  // What the static batch and the part list were made from, so each is made again only after a
  // scene load or a collider added or removed (the parts also after a change of activity).
  size_t staticSeenColliders_ = SIZE_MAX;
  const void* staticSeenFirst_ = nullptr;
  size_t partsSeenColliders_ = SIZE_MAX;
  const void* partsSeenFirst_ = nullptr;
  const void* partsSeenLast_ = nullptr;
  uint64_t partsSeenActivity_ = 0;
  int framesSinceParts_ = 0;

  std::vector<Part> parts_;
  std::vector<Instance> cubes_, spheres_;
  std::vector<eng::Camera*> cameras_;
  std::vector<float> scratch_;
};

}  // namespace win
