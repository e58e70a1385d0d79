#pragma once
// 2D textures as pixels in memory (RGBA, 8 bits a channel), and packing several into one atlas.
// Headless, a texture is its pixels; the window uploads what it draws. Pixel (0, 0) is the
// bottom-left corner, rows go up, as texture coordinates do.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace eng {

// A rectangle in texture coordinates (0..1 of the atlas), origin bottom left.
struct TextureRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  bool operator==(const TextureRect&) const = default;
};

class Texture2D {
 public:
  // A width x height texture, every pixel `fill`; sizes below 1 are raised to 1 (logged).
  Texture2D(std::string name, int width, int height, Color fill = kClear);

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int width() const { return width_; }
  int height() const { return height_; }

  // Pixels as RGBA packed into 0xAABBGGRR, row by row from the bottom. Outside the texture:
  // getPixel reads clear, setPixel is ignored (both logged once).
  Color getPixel(int x, int y) const;
  void setPixel(int x, int y, Color c);
  const std::vector<uint32_t>& pixels() const { return pixels_; }

  // Packs `sources` (null entries take no room) into this texture, in order, left to right in
  // rows from the bottom, `padding` pixels apart; a row that is full starts a new one above the
  // tallest texture of the last. Each source gets its rectangle in texture coordinates, or none
  // when it does not fit (it is logged and the others are still packed); the pixels outside the
  // rectangles are cleared. Nothing is resized.
  std::vector<std::optional<TextureRect>> pack(const std::vector<const Texture2D*>& sources, int padding);

 private:
  bool inside(int x, int y, const char* call) const;

  std::string name_;
  int width_ = 1, height_ = 1;
  std::vector<uint32_t> pixels_;
};

using TexturePtr = std::shared_ptr<Texture2D>;

uint32_t packColor(Color c);
Color unpackColor(uint32_t rgba);

}  // namespace eng
