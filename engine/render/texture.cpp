/*
 * Stores pixels as packed 32-bit values in one row-by-row array and copies several textures into
 * one atlas. Colours pass through packColor() on the way in and unpackColor() on the way out, so a
 * value read back is clamped and rounded to 8 bits.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace eng {

namespace {

// Clamps first, then rounds to nearest: 0.5 becomes 127.5 and is stored as 128, which reads back
// as about 0.502.
uint32_t channel(float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

uint32_t packColor(Color c) {
  return channel(c.r) | (channel(c.g) << 8) | (channel(c.b) << 16) | (channel(c.a) << 24);
}

Color unpackColor(uint32_t rgba) {
  return Color(static_cast<float>(rgba & 0xffu) / 255.0f, static_cast<float>((rgba >> 8) & 0xffu) / 255.0f,
               static_cast<float>((rgba >> 16) & 0xffu) / 255.0f, static_cast<float>((rgba >> 24) & 0xffu) / 255.0f);
}

Texture2D::Texture2D(std::string name, int width, int height, Color fill) : name_(std::move(name)) {
  if (width < 1 || height < 1)
    logWarning("Texture2D '%s': size %d x %d raised to at least 1 x 1", name_.c_str(), width, height);
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  // Widened before multiplying, so the product is not computed in int.
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), packColor(fill));
}

bool Texture2D::inside(int x, int y, const char* call) const {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) return true;
  logWarningOnce("texture." + name_ + "." + call, "Texture2D '%s': %s(%d, %d) is outside its %d x %d pixels",
                 name_.c_str(), call, x, y, width_, height_);
  return false;
}

Color Texture2D::getPixel(int x, int y) const {
  if (!inside(x, y, "getPixel")) return kClear;
  return unpackColor(pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)]);
}

void Texture2D::setPixel(int x, int y, Color c) {
  if (!inside(x, y, "setPixel")) return;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = packColor(c);
}

std::vector<std::optional<TextureRect>> Texture2D::pack(const std::vector<const Texture2D*>& sources, int padding) {
  padding = std::max(padding, 0);
  std::fill(pixels_.begin(), pixels_.end(), 0u);
  // Runs parallel to the sources; entries skipped below stay empty.
  std::vector<std::optional<TextureRect>> rects(sources.size());
  int x = 0, y = 0, rowHeight = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    const Texture2D* src = sources[i];
    if (!src) continue;
    const int w = src->width(), h = src->height();
    // A texture that does not fit takes no room: the cursor moves only for one that is placed.
    int atX = x, atY = y, atRow = rowHeight;
    // Wraps only when something already stands in the row. With width 10 and padding 1, sources
    // 4x4, 4x2 and 4x3 land at (0, 0), (5, 0) and, since 10 + 4 > 10, at (0, 5), above the
    // tallest.
    if (atX > 0 && atX + w > width_) {
      atX = 0;
      atY += rowHeight + padding;
      atRow = 0;
    }
    // Padding is not counted here, so a texture may end flush with the edge.
    if (atX + w > width_ || atY + h > height_) {
      logWarning("Texture2D '%s': '%s' (%d x %d) does not fit at (%d, %d) of %d x %d; left out", name_.c_str(),
                 src->name().c_str(), w, h, atX, atY, width_, height_);
      continue;
    }
    x = atX;
    y = atY;
    rowHeight = atRow;
    // Both arrays run bottom up, so rows are copied without flipping; w is the source's stride and
    // width_ the atlas's.
    for (int row = 0; row < h; ++row)
      std::copy_n(src->pixels_.begin() + static_cast<ptrdiff_t>(row) * w, w,
                  pixels_.begin() + static_cast<ptrdiff_t>(y + row) * width_ + x);
    const float W = static_cast<float>(width_), H = static_cast<float>(height_);
    rects[i] = TextureRect{static_cast<float>(x) / W, static_cast<float>(y) / H, static_cast<float>(w) / W,
                           static_cast<float>(h) / H};
    x += w + padding;
    rowHeight = std::max(rowHeight, h);
  }
  return rects;
}

}  // namespace eng
