#pragma once
// Draws the interface with Dear ImGui's draw lists and its font atlas, over the school: first the
// sprites and text meshes of the world (balloons, marks, floating scores, name labels) facing the
// camera at their place, then every enabled screen canvas in sorting order (equal orders in creation order), each
// depth first: images as quads of their colour (a button's image darkened while pressed, filled
// images cut to their fill), texts in the font, every colour times the alphas of the canvas groups
// above it. World-space canvases are laid out like overlays by the interface and so are not drawn.
// The widgets keep their own event rules: the drawer only reads them.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math.h"

struct ImDrawList;
struct ImFont;

namespace eng {
class Canvas;
class SceneObject;
class Ui;
class World;
}  // namespace eng

namespace win {

struct DrawCounts;

// The first font found that covers Chinese, Japanese and Latin: $SCHOOL_FONT if set, else the
// fonts of the Debian packages fonts-wqy-microhei, fonts-wqy-zenhei and fonts-noto-cjk.
std::optional<std::filesystem::path> findCjkFont();

class UiDrawer {
 public:
  // Needs a current OpenGL 3.3 core context; makes the ImGui context and the font atlas from
  // `font`. Throws std::runtime_error naming the file when it cannot be read.
  explicit UiDrawer(const std::filesystem::path& font);
  ~UiDrawer();
  UiDrawer(const UiDrawer&) = delete;
  UiDrawer& operator=(const UiDrawer&) = delete;

  // Draws into the current framebuffer of `width` x `height` pixels; `dt` seconds since the last.
  void draw(eng::World& world, int width, int height, float dt, DrawCounts& counts);

 private:
  void drawTextMeshes(eng::World& world, ImDrawList& list, int height);
  void drawObject(const eng::SceneObject& object, const eng::Ui& ui, ImDrawList& list, float alpha, int height);

  void buildAtlas();
  void noteGlyphs(const std::string& text);

  std::filesystem::path fontFile_;
  ImFont* font_ = nullptr;
  std::vector<const eng::Canvas*> canvases_;
  std::vector<unsigned short> ranges_;  // the atlas's glyph ranges, alive as long as the atlas
  std::set<unsigned int> asked_;
  bool atlasStale_ = false;
};

}  // namespace win
