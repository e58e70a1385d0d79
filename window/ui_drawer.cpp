/*
 * Turns the world's sprites, text meshes and interface canvases into one ImGui background draw
 * list per frame and hands it to the OpenGL 3 backend. The constructor makes the ImGui context,
 * the atlas and the backend in that order. What is added to the list later covers what came
 * before, so draw() adds world sprites, then world texts, then the canvases by rising sorting
 * order. Texts pass through noteGlyphs() before they are measured; a character the atlas lacks
 * marks it stale, and the next draw() rebuilds it before its frame begins. Engine screen positions
 * count y from the bottom and ImGui's from the top, so heights are flipped on the way in.
 */
#include "window/ui_drawer.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_widgets.h"
#include "window/scene_drawer.h"

namespace win {
namespace {

// Glyphs are rasterised once at this height and scaled when drawn, so a text of 48 pixels is
// magnified twice.
constexpr float kAtlasPixels = 24.0f;
constexpr float kPressedShade = 0.7f;
constexpr eng::Vec4 kShadow{0.0f, 0.0f, 0.0f, 0.8f};

ImU32 packColor(eng::Vec4 c, float alpha) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alpha, 0.0f, 1.0f)));
}

// Where a text of `size` goes in `min`..`max` (ImGui's y down) for an anchor.
ImVec2 anchored(eng::TextAnchor a, ImVec2 min, ImVec2 max, ImVec2 size) {
  // Anchors are numbered row by row, three to a row from the upper left: value 5 is column 2, row
  // 1, so the text ends at the right edge at middle height. A centred text larger than the box
  // sticks out equally on both sides.
  const int col = static_cast<int>(a) % 3, row = static_cast<int>(a) / 3;
  const float x = col == 0 ? min.x : col == 1 ? (min.x + max.x - size.x) * 0.5f : max.x - size.x;
  const float y = row == 0 ? min.y : row == 1 ? (min.y + max.y - size.y) * 0.5f : max.y - size.y;
  return ImVec2(x, y);
}

}  // namespace

std::optional<std::filesystem::path> findCjkFont() {
  // The overload taking an error code reports a missing or unreadable path as false instead of
  // throwing.
  std::error_code ec;
  // An empty variable counts as unset. One that names no regular file ends the search with no
  // font, and the list below is not tried.
  if (const char* own = std::getenv("SCHOOL_FONT"); own && *own) {
    if (std::filesystem::is_regular_file(own, ec)) return std::filesystem::path(own);
    return std::nullopt;
  }
  for (const char* candidate : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                                "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"})
    if (std::filesystem::is_regular_file(candidate, ec)) return std::filesystem::path(candidate);
  return std::nullopt;
}

UiDrawer::UiDrawer(const std::filesystem::path& font) : fontFile_(font) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Without these names ImGui writes no settings or log file into the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  buildAtlas();
  // The destructor does not run for an object whose constructor throws, so the context has to be
  // destroyed here.
  if (!font_) {
    ImGui::DestroyContext();
    throw std::runtime_error(font.string() + ": the font cannot be read");
  }
  ImGui_ImplOpenGL3_Init("#version 330 core");
  canvases_.reserve(32);
}

void UiDrawer::buildAtlas() {
  ImGuiIO& io = ImGui::GetIO();
  // Frees the old font too, so font_ dangles until the assignment at the end. The texture on the
  // graphics card is not touched here; draw() replaces it after a rebuild.
  io.Fonts->Clear();
  // Latin, kana, the common kanji and the common simplified hanzi, and every character a text of
  // the game has shown that those lack.
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(io.Fonts->GetGlyphRangesJapanese());
  builder.AddRanges(io.Fonts->GetGlyphRangesChineseSimplifiedCommon());
  // The cast loses nothing, since noteGlyphs() lets no character of 0x10000 or above into asked_.
  for (unsigned int c : asked_) builder.AddChar(static_cast<ImWchar>(c));
  ImVector<ImWchar> built;
  builder.BuildRanges(&built);
  // ImGui keeps the pointer to the ranges it is given, so they are copied from the local vector
  // into a member that outlives this call.
  ranges_.assign(built.begin(), built.end());
  ImFontConfig config;
  // One sample per pixel in both directions keeps the texture small for the thousands of glyphs in
  // these ranges.
  config.OversampleH = 1;
  config.OversampleV = 1;
  font_ = io.Fonts->AddFontFromFileTTF(fontFile_.c_str(), kAtlasPixels, &config, ranges_.data());
}

// Characters outside the atlas are noted; the atlas is made again before the next frame, once
// per new character (one the font itself lacks is asked for once and shown as the fallback).
void UiDrawer::noteGlyphs(const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, p, end);
    if (n <= 0) break;
    p += n;
    // Control characters such as line breaks have no glyph to look for, and those beyond 16 bits
    // do not fit the range table.
    if (c < 0x20 || c >= 0x10000 || font_->FindGlyphNoFallback(static_cast<ImWchar>(c))) continue;
    // The rebuild has to wait: this frame's list already holds texture coordinates of the current
    // atlas. Until then the character shows as the fallback glyph.
    if (asked_.insert(c).second) atlasStale_ = true;
  }
}

UiDrawer::~UiDrawer() {
  // The backend goes first because it keeps its data in the ImGui context, and it needs the OpenGL
  // context still current to free its objects.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
}

void UiDrawer::draw(eng::World& world, int width, int height, float dt, DrawCounts& counts) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  // ImGui expects a time step above zero, so a frame with dt 0 counts as 0.1 ms.
  io.DeltaTime = std::max(dt, 1e-4f);
  // Has to come before NewFrame, which locks the atlas until the frame ends. The texture is remade
  // afterwards from the new glyphs.
  if (atlasStale_) {
    atlasStale_ = false;
    buildAtlas();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImDrawList& list = *ImGui::GetBackgroundDrawList();

  drawTextMeshes(world, list, height);

  if (eng::Ui* ui = world.findService<eng::Ui>()) {
    canvases_.clear();
    for (const eng::Ref<eng::Canvas>& ref : ui->canvases()) {
      const eng::Canvas* c = ref.get();
      if (!c || !c->enabled() || !c->object().activeInHierarchy()) continue;
      if (c->renderMode() == eng::RenderMode::WorldSpace) continue;
      // Nested canvases are drawn with their root's tree.
      const eng::SceneObject* up = c->object().parent();
      while (up && !up->getComponent<eng::Canvas>()) up = up->parent();
      if (up) continue;
      canvases_.push_back(c);
    }
    // Stability keeps canvases of equal order in the sequence the interface lists them.
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const eng::Canvas* a, const eng::Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    for (const eng::Canvas* c : canvases_) drawObject(c->object(), *ui, list, 1.0f, height);
  }

  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  ImGui_ImplOpenGL3_RenderDrawData(data);
  // Each command of a list counts as one draw call.
  for (int i = 0; i < data->CmdListsCount; ++i) counts.drawCalls += data->CmdLists[i]->CmdBuffer.Size;
}

void UiDrawer::drawTextMeshes(eng::World& world, ImDrawList& list, int height) {
  eng::Render& render = world.service<eng::Render>();
  const eng::Camera* camera = render.mainCamera();
  if (!camera) return;
  // At distance z the view is 2 * z * tanHalf metres high. With a field of view of 60 degrees, 720
  // pixels and z = 10 that is 11.55 m, so a metre covers about 62 pixels.
  const float tanHalf = std::tan(camera->fieldOfView() * 0.5f * static_cast<float>(M_PI) / 180.0f);
  const float h = static_cast<float>(height);
  // Pixels a metre covers at distance `z` in front of the camera.
  auto pixelsPerMetre = [&](float z) { return camera->pixelHeight() / (2.0f * z * tanHalf); };
  // Sprites first (the balloons and the marks above the heads), as flat cards facing the camera;
  // the texts go over them.
  for (const eng::Renderer* r : render.renderers()) {
    const auto* sp = dynamic_cast<const eng::SpriteRenderer*>(r);
    if (!sp || !sp->enabled() || !sp->isVisible() || !sp->object().activeInHierarchy()) continue;
    const eng::Vec3 at = camera->worldToScreenPoint(sp->object().position());
    // Skips what lies behind the camera or before its near plane, which also keeps the depth that
    // pixelsPerMetre divides by above zero.
    if (at.z <= camera->nearClipPlane()) continue;
    // A renderer without a sprite is drawn as a card half a metre square, before scaling.
    const eng::Vec2 metres = (sp->sprite() ? sp->sprite()->size : eng::Vec2(0.5f)) * eng::Vec2(sp->object().lossyScale());
    const eng::Vec2 half = metres * 0.5f * pixelsPerMetre(at.z);
    list.AddRectFilled(ImVec2(at.x - half.x, h - at.y - half.y), ImVec2(at.x + half.x, h - at.y + half.y),
                       packColor(sp->color(), 1.0f), std::min(half.x, half.y) * 0.4f);
  }
  for (const eng::Renderer* r : render.renderers()) {
    const auto* t = dynamic_cast<const eng::TextMesh*>(r);
    if (!t || !t->enabled() || !t->isVisible() || t->text().empty() || !t->object().activeInHierarchy()) continue;
    const eng::Vec3 at = camera->worldToScreenPoint(t->object().position());
    if (at.z <= camera->nearClipPlane()) continue;
    // A line of a text mesh is about a tenth of its font size in character sizes, in metres.
    const float metres = static_cast<float>(t->fontSize() > 0 ? t->fontSize() : 13) * t->characterSize() * 0.1f *
                         t->object().lossyScale().y;
    // A font size of 0 counts as 13: with character size 0.1 and scale 1 the line is 0.13 m high,
    // about 8 pixels at 62 pixels a metre. The limits keep far texts readable and near ones from
    // filling the screen.
    const float pixels = std::clamp(metres * pixelsPerMetre(at.z), 6.0f, 96.0f);
    noteGlyphs(t->text());
    const ImVec2 size = font_->CalcTextSizeA(pixels, FLT_MAX, 0.0f, t->text().c_str());
    const ImVec2 p(at.x, h - at.y);
    // Minimum and maximum are the same point, so the anchor decides which part of the text sits on
    // it: a middle one centres the text there, an upper left one lets it run right and down.
    const ImVec2 pos = anchored(t->anchor(), p, p, size);
    list.AddText(font_, pixels, pos, packColor(t->color(), 1.0f), t->text().c_str());
  }
}

void UiDrawer::drawObject(const eng::SceneObject& object, const eng::Ui& ui, ImDrawList& list, float alpha, int height) {
  // Checking the object's own flag is enough: the walk never goes below an inactive object, and
  // draw() has checked the root's ancestors.
  if (!object.activeSelf()) return;
  // `alpha` is passed by value, so a group fades its own object and everything below it but not
  // its siblings. A group of 0.5 inside another of 0.5 gives 0.25.
  if (const auto* group = object.getComponent<eng::CanvasGroup>()) alpha *= group->alpha();
  if (const auto* rt = object.getComponent<eng::RectTransform>()) {
    const eng::ScreenRect r = rt->screenRect();
    const float h = static_cast<float>(height);
    // The flip swaps the edges: at height 720 a rectangle from y 20 to 60 becomes 660 to 700.
    const ImVec2 min(r.min.x, h - r.max.y), max(r.max.x, h - r.min.y);
    if (const auto* image = object.getComponent<eng::Image>(); image && image->enabled()) {
      eng::Vec4 c = image->color();
      if (const auto* button = object.getComponent<eng::Button>()) {
        c *= button->color();
        if (ui.isPressed(object)) c = eng::Vec4(eng::Vec3(c) * kPressedShade, c.a);
      }
      // The fill is cut from the right: a box 200 pixels wide with an amount of 0.25 is painted
      // over its left 50. A button's outline below still follows the whole box.
      const ImVec2 filled(min.x + (max.x - min.x) * image->fillAmount(), max.y);
      list.AddRectFilled(min, filled, packColor(c, alpha));
      if (object.getComponent<eng::Button>())
        list.AddRect(min, max, packColor(eng::Vec4(eng::Vec3(c) * 0.55f, c.a), alpha));
    }
    if (const auto* text = object.getComponent<eng::Text>(); text && text->enabled() && !text->text().empty()) {
      // Scales the font by the rectangle's height on screen over its height in layout units: size
      // 20 in a box of 100 units shown 150 pixels high becomes 30. A height of zero on either side
      // leaves the size as it is.
      const float pixels = static_cast<float>(std::max(text->fontSize(), 1)) * (r.size().y > 0.0f && rt->size().y > 0.0f ? r.size().y / rt->size().y : 1.0f);
      noteGlyphs(text->text());
      // ImGui takes a wrap width of 0 as no wrapping, hence at least 1. The same width serves for
      // measuring and drawing, so the lines break alike.
      const float wrap = std::max(max.x - min.x, 1.0f);
      const ImVec2 size = font_->CalcTextSizeA(pixels, FLT_MAX, wrap, text->text().c_str());
      const ImVec2 pos = anchored(text->alignment(), min, max, size);
      // A shadow keeps light text legible on the light panels of our placeholder interface.
      list.AddText(font_, pixels, ImVec2(pos.x + 1.0f, pos.y + 1.0f), packColor(kShadow, alpha * text->color().a),
                   text->text().c_str(), nullptr, wrap);
      list.AddText(font_, pixels, pos, packColor(text->color(), alpha), text->text().c_str(), nullptr, wrap);
    }
  }
  // Children come after their parent and so cover it. An object without a RectTransform draws
  // nothing itself but still passes its alpha on.
  for (const eng::SceneObject* child : object.children()) drawObject(*child, ui, list, alpha, height);
}

}  // namespace win
