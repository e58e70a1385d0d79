#pragma once
// The rendering state of a World (world.service<Render>()): render assets by name, the screen
// size, the render settings (sky, ambient light, fog), and every camera, renderer, light and
// particle system of the world, which register themselves when added.
//
// Each frame in the Render stage the service
//   1. advances playing particle systems by the frame time (particle_system.h), then
//   2. runs the visibility pass: for every enabled camera on an active object with a non-empty
//      viewport, in depth order (equal depths in creation order), every enabled, drawable
//      renderer in creation order whose object is active in the hierarchy, not waiting to be
//      destroyed, on a layer of the camera's culling mask and whose world bounds meet the
//      camera's frustum is seen: its isVisible() reads true until the next pass, and every enabled
//      behaviour on its object gets onWillRenderObject(), once per camera that sees it (two
//      renderers on one object tell its behaviours twice). Renderers and cameras added during
//      the pass wait for the next one.
//
// Assets: every <asset root>/render/*.json file, read in name order on the first lookup:
//   { "shaders":   ["Mobile/Diffuse", ...],                      "Standard" is always known
//     "meshes":    [ {"name": "desk01", "center": [x,y,z], "size": [x,y,z]} ],   default 1 m cube
//     "materials": [ {"name": "Wood", "shader": "Standard", "colors": {"_Color": [r,g,b,a]},
//                     "floats": {"_Snow": 0}, "mainTexture": "wood"} ],
//     "sprites":   [ {"name": "fukidasi", "size": [w,h]} ],
//     "textures":  [ {"name": "face", "size": [w,h], "color": [r,g,b,a]} ] }         every pixel that colour
// A mesh may also give "vertices" ([x0,y0,z0, ...]), "uv" ([u0,v0, ...], one pair per vertex) and
// "blendShapeCount".
// A name given twice (in one file or two), an unknown shader or a malformed entry is a
// SceneLoadError naming the file and the entry.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/core/world.h"

namespace eng {

// Per world, like the platform's lighting window: what the sky and the unlit parts look like.
struct RenderSettings {
  MaterialPtr skybox;  // null: a plain background
  Color ambientLight{0.212f, 0.227f, 0.259f, 1.0f};
  float ambientIntensity = 1.0f;
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogDensity = 0.01f;
};

class Render final : public Service {
 public:
  explicit Render(World& world);
  ~Render() override;

  // Screen size in pixels that cameras convert to (the window or the input service sets it;
  // 1280 x 720 until then); sizes below 1 are logged once and refused.
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void setScreenSize(int width, int height);
  // The drawing resolution: the screen size until a request sets it; the screen size (the
  // pointer space) never changes by it. Sizes below 1 are logged and refused. The request with
  // a full-screen flag also records that flag (the window reads it); the other keeps it.
  int resolutionWidth() const { return resolutionSet_ ? resolutionWidth_ : screenWidth_; }
  int resolutionHeight() const { return resolutionSet_ ? resolutionHeight_ : screenHeight_; }
  void setResolution(int width, int height);
  void setResolution(int width, int height, bool fullScreen);
  // False until a request asks for full screen.
  bool fullScreen() const { return fullScreen_; }

  RenderSettings& settings() { return settings_; }
  const RenderSettings& settings() const { return settings_; }

  // Assets by name (see the top of this file). The lookups answer the one shared asset; an
  // unknown name answers null, logged once by the plain forms, silently by find*.
  MeshPtr mesh(std::string_view name);
  MeshPtr findMesh(std::string_view name);
  MaterialPtr material(std::string_view name);
  MaterialPtr findMaterial(std::string_view name);
  SpritePtr sprite(std::string_view name);
  SpritePtr findSprite(std::string_view name);
  // Textures are the one asset edited in place (pixels, packing): every holder sees the change.
  TexturePtr texture(std::string_view name);
  TexturePtr findTexture(std::string_view name);
  // Null for an unknown shader name (logged once), so a caller can keep the old shader.
  const Shader* findShader(std::string_view name);
  // In-memory assets (tests, generated content); an existing name is replaced (a material
  // replaced is a new one: renderers holding the old keep it).
  MeshPtr addMesh(Mesh mesh);
  MaterialPtr addMaterial(MaterialDef def);
  SpritePtr addSprite(Sprite sprite);
  TexturePtr addTexture(TexturePtr texture);
  void addShader(std::string name);
  // Reads the asset files now if not yet read (a start-up check); throws SceneLoadError.
  void loadAssets();

  // The enabled main camera (Camera::main).
  Camera* mainCamera() const;
  // In creation order, enabled or not.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<Renderer*>& renderers() const { return renderers_; }
  const std::vector<Light*>& lights() const { return lights_; }
  const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }

  // The Render stage's work (the hook calls it); `dt` in seconds advances particle systems.
  void renderFrame(float dt);
  // Only the visibility pass (see the top of this file).
  void visibilityPass();
  // Passes run so far; the number of the current or last pass.
  uint64_t passCount() const { return pass_; }
  // Renderers seen by the last pass (each counted once however many cameras saw it).
  int visibleCount() const { return visibleCount_; }

 private:
  friend class Renderer;
  friend class Camera;
  friend class Light;
  friend class ParticleSystem;

  template <class T>
  struct Library {
    std::map<std::string, std::shared_ptr<T>, std::less<>> byName;
  };

  void ensureAssets();

  World& world_;
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
  bool resolutionSet_ = false;
  int resolutionWidth_ = 0, resolutionHeight_ = 0;
  bool fullScreen_ = false;
  RenderSettings settings_;

  bool assetsRead_ = false;
  std::map<std::string, Shader, std::less<>> shaders_;  // a map: Shader pointers stay put
  Library<const Mesh> meshes_;
  Library<Material> materials_;
  Library<const Sprite> sprites_;
  Library<Texture2D> textures_;

  std::vector<Camera*> cameras_;
  std::vector<Renderer*> renderers_;
  std::vector<Light*> lights_;
  std::vector<ParticleSystem*> particles_;
  std::vector<Camera*> passCameras_;  // scratch of the pass, kept to spare allocations
  uint64_t pass_ = 0;
  int visibleCount_ = 0;
};

// Scene-file types "MeshRenderer", "SkinnedMeshRenderer", "SpriteRenderer", "LineRenderer",
// "TrailRenderer", "TextMesh", "Light", "ParticleSystem" and "Camera", with fields named as the
// C++ accessors (see render_scene.cpp for the list); asset names must name assets. Call once
// before loading scenes; again is harmless.
void registerRenderComponents();

}  // namespace eng
